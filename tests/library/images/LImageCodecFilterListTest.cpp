// The file panels' image filters: labels and patterns from the codec and
// extension tables, sorted, and the load filter held to what the image
// loader (the platform's reader and the library's own decoders) really
// opens.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/core/LProcess.h"
#include "library/images/LImage.h"
#include "library/images/LImageCodecFilterList.h"
#include "platform/drawing/PImage.h"
#include "platform/drawing/PImageCodecs.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

// A load filter of every codec but SVG; a save filter of every codec with
// the save flag: the tables' own order, whatever this build decodes.
class EveryCodecVetoer : public LImageCodecVetoer {
public:
    bool IsEnabled(LImageCodec codec, LImageIOType type) const override
    {
        if (!codec.IsValid() || codec.id == kLImageCodecSVG)
            return false;
        return type == kLImageIOLoad || (type == kLImageIOSave && codec.HasSaveFlag());
    }
};

class NoCodecVetoer : public LImageCodecVetoer {
public:
    bool IsEnabled(LImageCodec, LImageIOType) const override { return false; }
};

// The label and pattern pairs of a filter string.
std::vector<std::pair<std::string, std::string>> Pairs(const LStringLongTemplate<char>& filter)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    const char* p = filter.GetString();
    const char* end = p + filter.GetLength();
    while (p < end) {
        std::string label = p;
        p += label.size() + 1;
        std::string patterns = p < end ? p : "";
        p += patterns.size() + 1;
        pairs.emplace_back(label, patterns);
    }
    return pairs;
}

std::vector<std::string> Labels(const LStringLongTemplate<char>& filter)
{
    std::vector<std::string> labels;
    for (const auto& pair : Pairs(filter))
        labels.push_back(pair.first);
    return labels;
}

TEST(LImageCodecFilterList, TheLoadFilterOffersWhatThePlatformAndTheLibraryDecode)
{
    LImageCodecFilterList list;
    LStringLongTemplate<char> filter;
    ASSERT_TRUE(list.Init(filter, kLImageIOLoad, LImageCodecVetoer()));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"All images", "*.bmp;*.jpg;*.jpeg;*.jpe;*.jfif;*.pcx;*.png;*.pnm;*.pbm;*.pgm;*.ppm;*.psd;*.ras;*.svg;"
                       "*.svgz;*.tga;*.tif;*.tiff;*.wbmp"},
        {"Adobe Photoshop Document (*.psd)", "*.psd"},
        {"Avid TARGA (*.tga)", "*.tga"},
        {"Joint Photographic Experts Group (*.jpg;*.jpeg;*.jpe;*.jfif)", "*.jpg;*.jpeg;*.jpe;*.jfif"},
        {"Microsoft Bitmap (*.bmp)", "*.bmp"},
        {"Personal Computer Exchange (*.pcx)", "*.pcx"},
        {"Portable Anymap (*.pbm)", "*.pbm"},
        {"Portable Anymap (*.pgm)", "*.pgm"},
        {"Portable Anymap (*.pnm)", "*.pnm"},
        {"Portable Anymap (*.ppm)", "*.ppm"},
        {"Portable Network Graphics (*.png)", "*.png"},
        {"Scalable Vector Graphics (*.svg;*.svgz)", "*.svg;*.svgz"},
        {"Sun Raster (*.ras)", "*.ras"},
        {"Tagged Image File Format (*.tif;*.tiff)", "*.tif;*.tiff"},
        {"Wireless Bitmap (*.wbmp)", "*.wbmp"},
    };
    EXPECT_EQ(Pairs(filter), expected);
    // Each part ends in a zero, the whole in two.
    ASSERT_GT(filter.GetLength(), 0u);
    EXPECT_EQ(filter.GetString()[filter.GetLength() - 1], '\0');
    EXPECT_EQ(list.GetHead()->codec, kLImageCodecNone);
}

TEST(LImageCodecFilterList, ItemsAreSortedByLabelAndCodecsWithoutExtensionsLeftOut)
{
    LImageCodecFilterList list;
    LStringLongTemplate<char> save;
    ASSERT_TRUE(list.Init(save, kLImageIOSave, EveryCodecVetoer()));
    const std::vector<std::string> saved = {
        "Adobe Photoshop Document (*.psd)",
        "Avid TARGA (*.tga)",
        "High Efficiency Image File Format (*.heic;*.heif)",
        "Joint Photographic Experts Group (*.jpg;*.jpeg;*.jpe;*.jfif)",
        "Microsoft Bitmap (*.bmp)",
        "Personal Computer Exchange (*.pcx)",
        "Portable Anymap (*.pbm)",
        "Portable Anymap (*.pgm)",
        "Portable Anymap (*.pnm)",
        "Portable Anymap (*.ppm)",
        "Portable Network Graphics (*.png)",
        "Sun Raster (*.ras)",
        "Tagged Image File Format (*.tif;*.tiff)",
        "Wireless Bitmap (*.wbmp)",
    };
    EXPECT_EQ(Labels(save), saved);
    // JPEG 2000 and the animated PNG have no extension: items without a
    // pattern, kept in the list but not in the filter.
    int empty = 0;
    for (LImageCodecFilterItem* item = list.GetHead(); item; item = item->next)
        if (item->extensions.IsEmpty())
            ++empty;
    EXPECT_EQ(empty, 2);

    LStringLongTemplate<char> load;
    ASSERT_TRUE(list.Init(load, kLImageIOLoad, EveryCodecVetoer()));
    const auto pairs = Pairs(load);
    ASSERT_GE(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].first, "All images");
    EXPECT_EQ(pairs[0].second.find("*.svg"), std::string::npos);
    EXPECT_EQ(pairs[0].second.rfind("*.bmp;*.dng;*.heic;*.heif;*.jpg", 0), 0u);
    EXPECT_EQ(pairs[1].first, "Adobe Photoshop Document (*.psd)");
    EXPECT_EQ(pairs.size(), 32u); // and every codec with extensions but SVG
}

TEST(LImageCodecFilterList, NothingEnabledOrAnUnknownDirectionGivesNoFilter)
{
    LImageCodecFilterList list;
    LStringLongTemplate<char> filter("stale");
    EXPECT_FALSE(list.Init(filter, kLImageIOLoad, NoCodecVetoer()));
    EXPECT_TRUE(filter.IsEmpty());
    EXPECT_EQ(list.GetHead(), nullptr);
    for (LImageIOType type : {0, 1, 4}) {
        EXPECT_FALSE(list.Init(filter, type, LImageCodecVetoer())) << type;
        EXPECT_TRUE(filter.IsEmpty());
    }

    LStringLongTemplate<char> patterns("stale");
    EXPECT_FALSE(LImageCodecFilterList::GetEnabledExtensions(patterns, LImageCodec(1), kLImageIOLoad,
                                                             LImageCodecVetoer()));
    EXPECT_TRUE(patterns.IsEmpty());
    EXPECT_TRUE(LImageCodecFilterList::GetEnabledExtensions(patterns, LImageCodec(kLImageCodecTIFF), kLImageIOSave,
                                                            LImageCodecVetoer()));
    EXPECT_STREQ(patterns.GetString(), "*.tif;*.tiff");
}

// A file of every extension of the table, of its codec's kind, written by
// the convert tool where it can: the file opens exactly when its extension
// is in the load filter.
TEST(LImageCodecFilterList, TheLoadFilterListsExactlyTheFilesTheReaderOpens)
{
    LStringLongTemplate<char> filter;
    LImageCodecFilterList list;
    ASSERT_TRUE(list.Init(filter, kLImageIOLoad, LImageCodecVetoer()));
    const std::string all = ";" + Pairs(filter).at(0).second + ";";
    testsupport::ScratchFolder folder("codec-filter-");
    ASSERT_FALSE(folder.Path().empty());
    int opened = 0;
    for (int row = 0; row < LImageCodec::GetExtensionCount(); ++row) {
        LImageCodecID codec = kLImageCodecNone;
        const std::string extension = LImageCodec::GetExtension(row, &codec);
        const bool listed = all.find(";*" + extension + ";") != std::string::npos;
        const std::string path = folder / ("picture" + extension).c_str();
        const std::string kind = LImageCodec(codec).GetName();
        // ImageMagick writes no SVG: the document is ours, compressed by gzip
        // for ".svgz".
        const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"3\">"
                                "<rect width=\"4\" height=\"3\" fill=\"red\"/></svg>";
        const testsupport::ProgramRun run =
            codec != kLImageCodecSVG
                ? testsupport::RunProgram({"convert", "-size", "4x3", "xc:red", kind + ":" + path})
                : testsupport::RunProgram({"/bin/sh", "-c",
                                           "printf '%s' '" + svg + "' " +
                                               (extension == ".svgz" ? "| gzip -c " : "") + "> '" + path + "'"});
        if (listed)
            ASSERT_EQ(run.status, 0) << extension << ": " << run.output;
        else if (run.status != 0)
            continue;
        LImageBuffer image;
        LProcessInterfaceVoid quiet;
        const int bits = LImage::Load(quiet, image, path.c_str(), 100);
        EXPECT_EQ(bits != 0, listed) << extension;
        if (bits) {
            // The 4 x 3 document comes out at its size, rounded.
            EXPECT_EQ(image.GetWidthPixels(), 4) << extension;
            ++opened;
        }
    }
    EXPECT_EQ(opened, 19);
}

} // namespace
