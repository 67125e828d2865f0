// Image files as page sequences: multi-page TIFF read and written through
// the platform and checked against ImageMagick, single-image files through
// the library's own codecs, and hostile TIFF directory chains.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "library/core/LStream.h"
#include "library/images/LImageContainer.h"
#include "platform/drawing/PImagePages.h"
#include "tests/library/images/ImageSaveTestSupport.h"

namespace {

using imagetest::Fill;
using imagetest::Pattern;

// Drives the container readers and writers through files that tests make with Path and Write, and
// compares pages as flat pixel vectors in 0xAARRGGBB form. The calls follow one order: construct
// for a path or stream, Open, then add or fetch pages counted from 1, then Close. Writers are
// checked for what they leave on disk as well as for their results, because a file must not remain
// or replace an older one unless Close succeeded. ImageMagick serves as the second opinion, as the
// source of files in the read tests and as the reader in the write tests.
class LImageContainer : public imagetest::ImageMagickTest {};

// Copies an image row by row from the top, the order in which the expected vectors are built, so
// whole pages compare with one ==. The caller checks the size separately where it matters, since
// the flat vector does not hold it.
std::vector<LPixelColour> Pixels(const LImageBuffer& image)
{
    // Both factors are widened before the product, so the multiplication is done in size_t and not
    // in int.
    std::vector<LPixelColour> pixels(size_t(image.GetWidthPixels()) * size_t(image.GetHeightPixels()));
    LImageConstIterator(image, kLImageScanTopDown).Get(pixels.data(), int(pixels.size()));
    return pixels;
}

// Tests by opening for reading; the temporary stream is gone at the end of the expression, so no
// handle stays on a path that a later step writes or removes.
bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// A little-endian TIFF of directories holding no entries, each pointing at
// the next; the last points at `lastNext` (0 ends the chain).
std::string DirectoryChain(size_t count, uint32_t lastNext)
{
    // The byte order mark, then 42 as a 16-bit value: '*' is 0x2A and the high byte is 0. The zero
    // is appended as a char because a string literal would end at it.
    std::string s = "II*";
    s += '\0';
    // Low byte first, to match the "II" mark: 14 becomes 0E 00 00 00.
    auto put32 = [&s](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s += char(v >> (8 * i));
    };
    // The first directory follows the 8-byte header directly.
    put32(8);
    for (size_t i = 0; i < count; ++i) {
        // An entry count of 0, so a directory is just these two bytes and the four of the next
        // offset, 6 in all.
        s += std::string(2, '\0');
        // Three directories lie at 8, 14 and 20. The first two point to 14 and 20, and the third
        // takes lastNext, which may point back into the chain.
        const uint32_t next = i + 1 == count ? lastNext : uint32_t(8 + (i + 1) * 6);
        put32(next);
    }
    return s;
}

TEST_F(LImageContainer, ReadsEveryPageOfAnImageMagickTIFF)
{
    const std::string path = Path("three.tif");
    // With several images in its list, convert writes them as the pages of one TIFF, in the order
    // given. The sizes differ so that a page fetched under the wrong number shows.
    ASSERT_EQ(testsupport::RunProgram({"convert", "-size", "5x3", "xc:red", "-size", "4x2", "xc:lime", "-size", "7x1",
                                       "xc:blue", path})
                  .status,
              0);
    LImageContainerImageIOReader reader(kLImageCodecTIFF, path.c_str());
    LProcessInterfaceVoid pi;
    ASSERT_EQ(reader.Open(pi), LProcessResultDone);
    // A reader opens once. The refused second call must leave the first one's pages in place,
    // which the count after it confirms.
    EXPECT_EQ(reader.Open(pi), LProcessResultFailed);
    ASSERT_EQ(reader.GetPageCount(), 3u);
    // The iterator starts at 1 and not at 0, like the page numbers below.
    EXPECT_EQ(reader.GetPageIterator(), 1u);

    const struct {
        int width, height;
        LPixelColour colour;
    } pages[] = {{5, 3, 0xFFFF0000u}, {4, 2, 0xFF00FF00u}, {7, 1, 0xFF0000FFu}};
    // Page numbers run from 1 while the table is indexed from 0, hence n - 1 throughout.
    for (unsigned long n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const LImageFormat format = reader.GetPageFormat(n);
        EXPECT_EQ(format.GetWidthPixels(), pages[n - 1].width);
        EXPECT_EQ(format.GetHeightPixels(), pages[n - 1].height);
        EXPECT_GT(reader.GetOriginalBitsPerPixel(n), 0);
        LImageBuffer image;
        ASSERT_EQ(reader.GetPageImageBuffer(pi, image, n), LProcessResultDone);
        EXPECT_EQ(Pixels(image), std::vector<LPixelColour>(size_t(pages[n - 1].width) * pages[n - 1].height,
                                                           pages[n - 1].colour));
    }
    LImageBuffer beyond;
    // Valid numbers are 1 to 3, so both neighbours of that range are asked for. 0 is the one that
    // a conversion to a zero-based index would wrap.
    EXPECT_EQ(reader.GetPageImageBuffer(pi, beyond, 4), LProcessResultFailed);
    EXPECT_EQ(reader.GetPageImageBuffer(pi, beyond, 0), LProcessResultFailed);
    // These two return no process result, so a bad page number shows as an invalid format and as a
    // depth of 0.
    EXPECT_FALSE(reader.GetPageFormat(4).IsValid());
    EXPECT_EQ(reader.GetOriginalBitsPerPixel(4), 0);
    EXPECT_EQ(reader.Close(), LProcessResultDone);
    // Close drops the page list, so the count falls back to what an unopened reader gives.
    EXPECT_EQ(reader.GetPageCount(), 0u);
}

// Pages of different sizes and formats, one with alpha, come back from
// ImageMagick and from our reader as they went in.
TEST_F(LImageContainer, WritesPagesThatImageMagickCountsAndReads)
{
    const std::string path = Path("written.tif");
    LImageBuffer a, b, c;
    // The last argument is in pixels per metre: 300 / 0.0254 is 11811.02, kept as 11811.
    Fill(a, kLPFB8G8R8A8, 6, 4, Pattern(6, 4, false), 11811); // 300 DPI
    Fill(b, kLPFR8G8B8, 3, 5, Pattern(3, 5, false));
    // Half alpha survives libtiff's premultiplied hand-out exactly for
    // these channel values.
    std::vector<LPixelColour> translucent = Pattern(2, 2, false);
    // With alpha 0x80, the channel 0x20 premultiplies to 32 * 128 / 255, about 16, and 16 * 255 /
    // 128 rounds back to 32. In the same way 0x40 goes through 32 and 0x60 through 48. A value
    // that does not return to itself would fail the exact comparisons below.
    translucent[0] = 0x80204060u;
    Fill(c, kLPFB8G8R8A8, 2, 2, translucent);
    {
        LImageContainerImageIOWriter writer(kLImageCodecTIFF, path.c_str());
        LProcessInterfaceVoid pi;
        EXPECT_TRUE(writer.IsSupportMultiplePages());
        ASSERT_EQ(writer.Open(pi), LProcessResultDone);
        for (LImageBuffer* page : {&a, &b, &c})
            ASSERT_EQ(writer.AddPage(pi, *page), LProcessResultDone);
        // Close completes the file, so it has to succeed before ImageMagick or the reader is given
        // the path.
        ASSERT_TRUE(writer.Close());
    }
    ASSERT_TRUE(Exists(path));
    // The format is printed once for a page, so this one string checks the number of pages, their
    // order and their sizes.
    EXPECT_EQ(Identify(path, "%w %h;"), "6 4;3 5;2 2;");
    // 11811 pixels per metre is 299.9994 DPI, and the text form may round it again, hence the
    // tolerance.
    EXPECT_NEAR(std::stod(Identify(path + "[0]", "%x")), 300, 0.05);
    EXPECT_EQ(ReadBack(path + "[0]"), Pattern(6, 4, false));
    EXPECT_EQ(ReadBack(path + "[1]"), Pattern(3, 5, false));
    EXPECT_EQ(ReadBack(path + "[2]"), translucent);

    LImageContainerImageIOReader reader(kLImageCodecTIFF, path.c_str());
    LProcessInterfaceVoid pi;
    ASSERT_EQ(reader.Open(pi), LProcessResultDone);
    ASSERT_EQ(reader.GetPageCount(), 3u);
    const std::vector<LPixelColour> expected[] = {Pattern(6, 4, false), Pattern(3, 5, false), translucent};
    for (unsigned long n = 1; n <= 3; ++n) {
        LImageBuffer image;
        ASSERT_EQ(reader.GetPageImageBuffer(pi, image, n), LProcessResultDone);
        EXPECT_EQ(Pixels(image), expected[n - 1]) << n;
    }
    // Pages 1 and 3 both went in as B8G8R8A8 buffers. The depth in the file follows whether the
    // pixels use alpha, not the format of the buffer.
    EXPECT_EQ(reader.GetOriginalBitsPerPixel(3), 32);
    EXPECT_EQ(reader.GetOriginalBitsPerPixel(1), 24);
}

TEST_F(LImageContainer, WriterFailuresLeaveNoFile)
{
    LProcessInterfaceVoid pi;
    LImageBuffer page;
    Fill(page, kLPFB8G8R8A8, 2, 2, Pattern(2, 2, false));

    const std::string empty = Path("empty.tif");
    {
        LImageContainerImageIOWriter writer(kLImageCodecTIFF, empty.c_str());
        ASSERT_EQ(writer.Open(pi), LProcessResultDone);
        // Closing with no page added has to fail, and the file that Open may have made has to go
        // with it.
        EXPECT_FALSE(writer.Close());
    }
    EXPECT_FALSE(Exists(empty));

    // Another writer holds the lock: the second cannot open, nor truncate.
    const std::string held = Path("held.tif");
    {
        LImageContainerImageIOWriter first(kLImageCodecTIFF, held.c_str());
        ASSERT_EQ(first.Open(pi), LProcessResultDone);
        ASSERT_EQ(first.AddPage(pi, page), LProcessResultDone);
        // The second writer is made while the first is still open with a page in it; the order
        // matters, as the lock lasts only while the first one holds the file.
        LImageContainerImageIOWriter second(kLImageCodecTIFF, held.c_str());
        EXPECT_EQ(second.Open(pi), LProcessResultFailed);
        EXPECT_EQ(second.AddPage(pi, page), LProcessResultFailed);
        // A writer that failed to open refuses pages and Close too, and none of these calls may
        // disturb the first writer, which still closes with success below.
        EXPECT_FALSE(second.Close());
        EXPECT_TRUE(first.Close());
    }
    // The page of the first writer is there whole, so the second neither emptied the file nor
    // removed it as its own.
    EXPECT_EQ(Identify(held, "%w %h"), "2 2");

    // A writer dropped before Close removes what it created.
    const std::string dropped = Path("dropped.tif");
    {
        LImageContainerImageIOWriter writer(kLImageCodecTIFF, dropped.c_str());
        ASSERT_EQ(writer.Open(pi), LProcessResultDone);
        ASSERT_EQ(writer.AddPage(pi, page), LProcessResultDone);
    }
    EXPECT_FALSE(Exists(dropped));

    // Two codecs that this writer does not take, an empty path, and a file name of 304 characters,
    // longer than the 255 that common file systems allow.
    const struct {
        LImageCodecID codec;
        std::string path;
    } refused[] = {{34, Path("x.wbmp")}, {2, Path("x.gif")}, {kLImageCodecTIFF, ""},
                   {kLImageCodecTIFF, "/" + std::string(300, 'a') + ".tif"}};
    for (const auto& r : refused) {
        LImageContainerImageIOWriter writer(r.codec, r.path.c_str());
        // The message gives the length of the path, as one of them is 304 characters long and
        // another is empty.
        EXPECT_EQ(writer.Open(pi), LProcessResultFailed) << r.codec << " " << r.path.size();
        EXPECT_FALSE(writer.Close());
    }
    // A refusal by codec has to come before the file is created.
    EXPECT_FALSE(Exists(Path("x.wbmp")));
}

// Chains that loop or claim absurd page counts are refused at Open, without
// hanging; a file cut anywhere never crashes and never yields a page that
// was not there.
TEST_F(LImageContainer, HostileAndTruncatedTIFFsFailCleanly)
{
    LProcessInterfaceVoid pi;
    // With one directory, an offset of 8 points it at itself. With three, at 8, 14 and 20, an
    // offset of 14 leads from the last to the second, so a check against the first directory alone
    // would miss it. The chain of PImagePagesMaxCount + 1 ends properly and is refused for its
    // length.
    const struct {
        const char* name;
        std::string bytes;
    } hostile[] = {
        {"self-loop", DirectoryChain(1, 8)},
        {"back-loop", DirectoryChain(3, 14)},
        {"too-many", DirectoryChain(PImagePagesMaxCount + 1, 0)},
        {"not-tiff", "II+\0garbage"},
        {"empty", ""},
    };
    for (const auto& h : hostile) {
        LImageContainerImageIOReader reader(kLImageCodecTIFF, Write(std::string(h.name) + ".tif", h.bytes).c_str());
        EXPECT_EQ(reader.Open(pi), LProcessResultFailed) << h.name;
        // A reader that failed to open has no pages, and asking for one fails instead of touching
        // a state that was not set up.
        EXPECT_EQ(reader.GetPageCount(), 0u);
        LImageBuffer image;
        EXPECT_EQ(reader.GetPageImageBuffer(pi, image, 1), LProcessResultFailed);
    }
    LImageContainerImageIOReader missing(kLImageCodecTIFF, Path("missing.tif").c_str());
    EXPECT_EQ(missing.Open(pi), LProcessResultFailed);

    const std::string whole = Path("whole.tif");
    ASSERT_EQ(testsupport::RunProgram({"convert", "-size", "40x30", "plasma:", "-size", "20x20", "xc:red", "-compress",
                                       "lzw", whole})
                  .status,
              0);
    const std::string bytes = imagetest::ReadFile(whole);
    // The cuts fall inside the header, right after it, shortly behind it, inside the data, and 10
    // bytes before the end.
    for (size_t cut : {size_t(4), size_t(8), size_t(20), bytes.size() / 4, bytes.size() / 2, bytes.size() - 10}) {
        SCOPED_TRACE(cut);
        LImageContainerImageIOReader reader(kLImageCodecTIFF,
                                            Write("cut" + std::to_string(cut) + ".tif", bytes.substr(0, cut)).c_str());
        // Refusing a cut file at Open is a correct outcome, and so is opening it with fewer pages
        // or with pages that fail later. The checks below hold just for a reader that did open.
        if (reader.Open(pi) != LProcessResultDone)
            continue;
        // The whole file has two pages, so a higher count would come from bytes misread as a
        // directory.
        EXPECT_LE(reader.GetPageCount(), 2u);
        for (unsigned long n = 1; n <= reader.GetPageCount(); ++n) {
            LImageBuffer image;
            // A page may fail, but one reported as done must come with a usable buffer.
            if (reader.GetPageImageBuffer(pi, image, n) == LProcessResultDone) {
                EXPECT_TRUE(image.IsValid());
            }
        }
    }
}

TEST_F(LImageContainer, SingleImageFilesAreOnePage)
{
    LProcessInterfaceVoid pi;
    LImageBuffer image;
    Fill(image, kLPFB8G8R8A8, 4, 3, Pattern(4, 3, true));
    const std::string path = Path("one.png");
    {
        // The scope ends the writer first and the stream after it, in reverse order of
        // declaration, before the file is read back.
        LOutputStreamFile out;
        ASSERT_TRUE(out.Open(path.c_str(), 1000));
        LImageContainerLegacyWriter<LOutputStreamFile> writer(kLImageCodecPNG, out, nullptr);
        EXPECT_FALSE(writer.IsSupportMultiplePages());
        ASSERT_EQ(writer.Open(pi), LProcessResultDone);
        ASSERT_EQ(writer.AddPage(pi, image), LProcessResultDone);
        // The format holds one image, so a second page is refused. The refusal must not spoil the
        // first: the count stays 1 and Close still succeeds.
        EXPECT_EQ(writer.AddPage(pi, image), LProcessResultFailed);
        EXPECT_EQ(writer.GetPagesWritten(), 1u);
        EXPECT_TRUE(writer.Close());
    }
    EXPECT_EQ(ReadBack(path), Pattern(4, 3, true));

    LInputStreamFile in;
    ASSERT_TRUE(in.Open(path.c_str(), 1000));
    LImageContainerLegacyReader<LInputStreamFile> reader(kLImageCodecPNG, in);
    ASSERT_EQ(reader.Open(pi), LProcessResultDone);
    EXPECT_EQ(reader.Open(pi), LProcessResultFailed);
    EXPECT_EQ(reader.GetPageCount(), 1u);
    EXPECT_EQ(reader.GetPageFormat(1).GetWidthPixels(), 4);
    EXPECT_EQ(reader.GetOriginalBitsPerPixel(1), 32);
    // The second request decodes the file again.
    for (int pass = 0; pass < 2; ++pass) {
        // A new buffer for each pass, so that the second cannot succeed on pixels left from the
        // first.
        LImageBuffer page;
        ASSERT_EQ(reader.GetPageImageBuffer(pi, page, 1), LProcessResultDone) << pass;
        EXPECT_EQ(Pixels(page), Pattern(4, 3, true)) << pass;
    }
    LImageBuffer other;
    EXPECT_EQ(reader.GetPageImageBuffer(pi, other, 2), LProcessResultFailed);
}

// The drawing is rendered at the owner's resolution (an 8 x 4 document
// comes out 8 x 4 at 96 DPI and 16 x 8 at 192, its pixel size rounded),
// and a second request renders it again from the file.
TEST_F(LImageContainer, SVGDocumentsAreOnePageAtTheReadersResolution)
{
    const std::string path = Write("red.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='4'>"
                                              "<rect width='8' height='4' fill='#ff0000'/></svg>");
    LProcessInterfaceVoid pi;
    for (const double dpi : {96.0, 192.9}) {
        SCOPED_TRACE(dpi);
        // At 192.9 DPI the width is 8 * 192.9 / 96 = 16.08 and the height 8.04, which round to 16
        // and 8; rounding up would give 17 and 9.
        const int width = dpi > 100 ? 16 : 8, height = width / 2;
        LInputStreamFile in;
        ASSERT_TRUE(in.Open(path.c_str(), 1000));
        LImageContainerSVGReader<LInputStreamFile> reader(kLImageCodecSVG, in, dpi);
        ASSERT_EQ(reader.Open(pi), LProcessResultDone);
        EXPECT_EQ(reader.Open(pi), LProcessResultFailed);
        EXPECT_EQ(reader.GetPageCount(), 1u);
        EXPECT_EQ(reader.GetOriginalBitsPerPixel(1), 32);
        EXPECT_EQ(reader.GetPageFormat(1).GetWidthPixels(), width);
        for (int pass = 0; pass < 2; ++pass) {
            LImageBuffer page;
            ASSERT_EQ(reader.GetPageImageBuffer(pi, page, 1), LProcessResultDone) << pass;
            // The sizes are asserted before the pixels, because 16 x 8 and 8 x 16 give equal
            // vectors of one colour.
            ASSERT_EQ(page.GetWidthPixels(), width);
            ASSERT_EQ(page.GetHeightPixels(), height);
            EXPECT_EQ(Pixels(page), std::vector<LPixelColour>(size_t(width * height), 0xFFFF0000u)) << pass;
        }
        LImageBuffer other;
        EXPECT_EQ(reader.GetPageImageBuffer(pi, other, 2), LProcessResultFailed);
    }

    LInputStreamFile broken;
    ASSERT_TRUE(broken.Open(Write("broken.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='8'").c_str(), 1000));
    LImageContainerSVGReader<LInputStreamFile> reader(kLImageCodecSVG, broken, 96);
    // The text ends inside the opening tag. The test asks that Open does not succeed, without
    // fixing which other result it gives.
    EXPECT_NE(reader.Open(pi), LProcessResultDone);
    EXPECT_EQ(reader.GetPageCount(), 0u);
}

// The owners pick the container by extension and replace the target only
// with a completed file.
TEST_F(LImageContainer, OwnersChooseByExtensionAndKeepTheTargetUntilComplete)
{
    LProcessInterfaceVoid pi;
    LImageBuffer a, b;
    Fill(a, kLPFB8G8R8A8, 3, 2, Pattern(3, 2, false));
    Fill(b, kLPFB8G8R8A8, 2, 3, Pattern(2, 3, false));
    // An older file stands at the target, so that losing it can be noticed.
    const std::string tif = Write("out.tif", "old");
    {
        // This writer takes a page and then goes out of scope without Close: the new data is
        // dropped together with its ".partial" file, and the target keeps its old content.
        LImageContainerWriterGeneric writer;
        ASSERT_EQ(writer.Open(pi, tif.c_str()), LProcessResultDone);
        ASSERT_EQ(writer.GetWriter()->AddPage(pi, a), LProcessResultDone);
    }
    EXPECT_EQ(imagetest::ReadFile(tif), "old");
    EXPECT_FALSE(Exists(tif + ".partial"));

    const std::string png = Path("out.png");
    // The first pass replaces the file that holds "old", the second creates a new one.
    for (const std::string& path : {tif, png}) {
        SCOPED_TRACE(path);
        LImageContainerWriterGeneric writer;
        ASSERT_EQ(writer.Open(pi, path.c_str()), LProcessResultDone);
        const unsigned long pages = writer.GetWriter()->IsSupportMultiplePages() ? 2 : 1;
        EXPECT_EQ(writer.GetWriter()->AddPage(pi, a), LProcessResultDone);
        // For PNG the refused second page must not stop Close from putting the first in place.
        EXPECT_EQ(writer.GetWriter()->AddPage(pi, b), pages == 2 ? LProcessResultDone : LProcessResultFailed);
        ASSERT_TRUE(writer.Close());
        EXPECT_FALSE(Exists(path + ".partial"));

        LImageContainerReaderGeneric reader;
        ASSERT_EQ(reader.Open(pi, path.c_str()), LProcessResultDone);
        ASSERT_EQ(reader.GetReader()->GetPageCount(), pages);
        LImageBuffer page;
        // The last page is fetched: for TIFF that is page 2, made from b at 2 x 3, for PNG page 1,
        // made from a at 3 x 2.
        ASSERT_EQ(reader.GetReader()->GetPageImageBuffer(pi, page, pages), LProcessResultDone);
        EXPECT_EQ(Pixels(page), pages == 2 ? Pattern(2, 3, false) : Pattern(3, 2, false));
    }

    LImageContainerWriterGeneric unknown;
    EXPECT_EQ(unknown.Open(pi, Path("x.unknown").c_str()), LProcessResultFailed);
    // With no container chosen there is nothing to complete, so Close reports failure instead of
    // success.
    EXPECT_FALSE(unknown.Close());
    LImageContainerReaderGeneric missing;
    EXPECT_EQ(missing.Open(pi, Path("missing.png").c_str()), LProcessResultFailed);
    // GetReader gives null after a failed Open, so callers have to check the result before they
    // use it.
    EXPECT_EQ(missing.GetReader(), nullptr);
}

} // namespace
