// The TGA encoder's choice of form and its run-length packets, and the
// WBMP encoder's bits, read back by ImageMagick and checked byte by byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library/images/LImageTGASave.h"
#include "tests/library/images/ImageSaveTestSupport.h"

namespace {

using imagetest::Fill;
using imagetest::LE16;
using imagetest::Pattern;
using imagetest::SaveToMemory;

constexpr LImageCodecID kTGA = 32, kWBMP = 34;

struct TGAHeader {
    int mapType, imageType, mapLength, mapEntry, width, height, depth, descriptor;
    bool operator==(const TGAHeader&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TGAHeader& h)
{
    return out << "{map " << h.mapType << ", type " << h.imageType << ", entries " << h.mapLength << " x "
               << h.mapEntry << ", " << h.width << " x " << h.height << ", depth " << h.depth << ", descriptor "
               << h.descriptor << "}";
}

TGAHeader Header(const std::string& file)
{
    if (file.size() < 18)
        return {};
    return {uint8_t(file[1]), uint8_t(file[2]), int(LE16(file, 5)), uint8_t(file[7]),
            int(LE16(file, 12)), int(LE16(file, 14)), uint8_t(file[16]), uint8_t(file[17])};
}

class LImageTGASave : public imagetest::ImageMagickTest {};

// A flat colour: one palette entry beats three bytes a pixel, and each
// row is a run of nine and the last pixel on its own.
TEST_F(LImageTGASave, OneColourIsColourMappedAndRunLengthEncoded)
{
    LImageBuffer image;
    Fill(image, kLPFB8G8R8A8, 10, 10, std::vector<LPixelColour>(100, 0xFF336699));
    std::string file;
    ASSERT_EQ(SaveToMemory(image, kTGA, file), LProcessResultDone);
    EXPECT_EQ(Header(file), (TGAHeader{1, 9, 1, 24, 10, 10, 8, 0x20}));
    EXPECT_EQ(LE16(file, 3), 0u);
    EXPECT_EQ(file.substr(18, 3), "\x99\x66\x33");
    std::string rows;
    for (int y = 0; y < 10; ++y)
        rows += std::string("\x88\x00\x00\x00", 4);
    EXPECT_EQ(file.substr(21), rows);
    EXPECT_EQ(ReadBack(Write("a.tga", file)), std::vector<LPixelColour>(100, 0xFF336699));

    // White is grey: one byte a pixel beats the palette.
    Fill(image, kLPFB8G8R8, 10, 10, std::vector<LPixelColour>(100, 0xFFFFFFFF));
    ASSERT_EQ(SaveToMemory(image, kTGA, file), LProcessResultDone);
    EXPECT_EQ(Header(file), (TGAHeader{0, 11, 0, 0, 10, 10, 8, 0x20}));
    rows.clear();
    for (int y = 0; y < 10; ++y)
        rows += std::string("\x88\xFF\x00\xFF", 4);
    EXPECT_EQ(file.substr(18), rows);
}

// Chunks of at most 128 pixels; a run takes the pixels that follow its
// first, the last of a stretch opening the next packet.
TEST(LImageTGASavePackets, RunsAndRawPacketsWithinChunksOf128)
{
    const struct {
        std::vector<LPixelColour> row;
        std::string data;
    } cases[] = {
        {std::vector<LPixelColour>(5, 0xFF336699), std::string("\x83\x00\x00\x00", 4)},
        {std::vector<LPixelColour>(300, 0xFF336699), std::string("\xFE\x00\xFE\x00\xAC\x00\x00\x00", 8)},
        // Two equal pixels are no run; three are.
        {{0xFF000001, 0xFF000002, 0xFF000002, 0xFF000003, 0xFF000003, 0xFF000003, 0xFF000004},
         std::string("\x02\x00\x01\x01\x81\x02\x01\x02\x03", 9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.size());
        LImageBuffer image;
        Fill(image, kLPFB8G8R8A8, int(c.row.size()), 1, c.row);
        std::string file;
        ASSERT_EQ(SaveToMemory(image, kTGA, file), LProcessResultDone);
        const TGAHeader header = Header(file);
        ASSERT_EQ(header.imageType, 9);
        EXPECT_EQ(file.substr(18 + 3 * size_t(header.mapLength)), c.data);
    }
    // The palette is sorted by value: the index bytes above follow it.
    std::vector<LPixelColour> row;
    for (int i = 0; i < 4; ++i)
        row.insert(row.end(), {0xFF000003, 0xFF000001, 0xFF000002});
    LImageBuffer three;
    Fill(three, kLPFB8G8R8A8, 12, 1, row);
    std::string file;
    ASSERT_EQ(SaveToMemory(three, kTGA, file), LProcessResultDone);
    EXPECT_EQ(Header(file), (TGAHeader{1, 9, 3, 24, 12, 1, 8, 0x20}));
    EXPECT_EQ(file.substr(18), std::string("\x01\0\0\x02\0\0\x03\0\0\x0B\x02\0\x01\x02\0\x01\x02\0\x01\x02\0\x01", 22));
}

TEST(LImageTGASavePackets, TheAnalysisFindsPaletteGreyAndAlpha)
{
    LArray<unsigned int> palette;
    ASSERT_TRUE(palette.SetArrayCapacity(256));
    bool alpha = true, grey = false;
    LImageBuffer image;
    Fill(image, kLPFB8G8R8A8, 3, 1, {0xFF050505, 0x7F050505, 0xFF050505});
    EXPECT_EQ(LProcessTGASave<LOutputStreamFile>::GetPalette(image, palette, alpha, grey), 2u);
    EXPECT_TRUE(alpha);
    EXPECT_TRUE(grey);
    EXPECT_EQ(palette[0], 0x7F050505u);
    EXPECT_EQ(palette[1], 0xFF050505u);
    std::vector<LPixelColour> many;
    for (uint32_t i = 0; i < 257; ++i)
        many.push_back(0xFF000000 | i << 8);
    Fill(image, kLPFB8G8R8, 257, 1, many);
    EXPECT_EQ(LProcessTGASave<LOutputStreamFile>::GetPalette(image, palette, alpha, grey), 0xFFFFFFFFu);
    EXPECT_FALSE(alpha);
    EXPECT_FALSE(grey);
    many.pop_back();
    Fill(image, kLPFB8G8R8, 256, 1, many);
    EXPECT_EQ(LProcessTGASave<LOutputStreamFile>::GetPalette(image, palette, alpha, grey), 256u);
    EXPECT_EQ(LProcessTGASave<LOutputStreamFile>::GetPalette(LImageBuffer(), palette, alpha, grey), 0u);
}

// The smallest form for each kind of picture, the run-length data dropped
// where it would not be smaller, and ImageMagick reading each back.
TEST_F(LImageTGASave, EachKindOfPictureTakesItsSmallestFormAndReadsBack)
{
    const int width = 17, height = 19;
    std::vector<LPixelColour> greys, fewColours, fewTranslucent, greyTranslucent;
    for (int i = 0; i < width * height; ++i) {
        const uint32_t v = (i * 7) & 0xFF;
        greys.push_back(0xFF000000 | v * 0x010101);
        fewColours.push_back(0xFF000000 | ((i / 9) % 5) * 0x203040);
        fewTranslucent.push_back(uint32_t((i / 9) % 3 * 0x40 + 0x3F) << 24 | 0x102030);
        greyTranslucent.push_back(uint32_t(i & 0xFF) << 24 | 0x808080);
    }
    const struct {
        const char* name;
        pixelformat_t format;
        std::vector<LPixelColour> pixels;
        TGAHeader header;
    } cases[] = {
        {"grey", kLPFB8G8R8, greys, {0, 3, 0, 0, width, height, 8, 0x20}},
        {"few colours", kLPFB8G8R8, fewColours, {1, 9, 5, 24, width, height, 8, 0x20}},
        {"few translucent", kLPFB8G8R8A8, fewTranslucent, {1, 9, 3, 32, width, height, 8, 0x28}},
        {"grey translucent", kLPFB8G8R8A8, greyTranslucent, {0, 3, 0, 0, width, height, 16, 0x28}},
        {"many colours", kLPFB8G8R8, Pattern(width, height, false), {0, 2, 0, 0, width, height, 24, 0x20}},
        {"many translucent", kLPFR8G8B8A8, Pattern(width, height, true), {0, 2, 0, 0, width, height, 32, 0x28}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LImageBuffer image;
        Fill(image, c.format, width, height, c.pixels);
        std::string file;
        ASSERT_EQ(SaveToMemory(image, kTGA, file), LProcessResultDone);
        EXPECT_EQ(Header(file), c.header);
        // ImageMagick reads any 16-bit pixel as 5-5-5 colour; the grey and
        // alpha pairs are checked by their bytes instead.
        if (c.header.depth == 16) {
            std::string pairs;
            for (LPixelColour p : c.pixels)
                pairs += {char(p >> 16), char(p >> 24)};
            EXPECT_EQ(file.substr(18), pairs);
            continue;
        }
        EXPECT_EQ(ReadBack(Write("p.tga", file)), c.pixels);
    }
    // 300 colours without alpha: 24-bit true colour, uncompressed.
    std::vector<LPixelColour> three00;
    for (uint32_t i = 0; i < 300; ++i)
        three00.push_back(0xFF000000 | ((i * 0x10101) ^ 0x00A000));
    LImageBuffer image;
    Fill(image, kLPFB8G8R8A8, 20, 15, three00);
    std::string file;
    ASSERT_EQ(SaveToMemory(image, kTGA, file), LProcessResultDone);
    EXPECT_EQ(Header(file), (TGAHeader{0, 2, 0, 0, 20, 15, 24, 0x20}));
    EXPECT_EQ(file.size(), 18u + 900);
    // One pixel: its packet would fill the 3 bytes the raw data takes.
    Fill(image, kLPFB5G6R5, 1, 1, {0xFF0000FF});
    ASSERT_EQ(SaveToMemory(image, kTGA, file), LProcessResultDone);
    EXPECT_EQ(Header(file), (TGAHeader{0, 2, 0, 0, 1, 1, 24, 0x20}));
    EXPECT_EQ(file.substr(18), std::string("\xFF\0\0", 3));
}

TEST(LImageTGASavePackets, SidesBeyondTheHeaderFieldsAreRefused)
{
    LImageBuffer wide;
    Fill(wide, kLPFI8, 65536, 1, std::vector<LPixelColour>(65536, 0));
    std::string file;
    EXPECT_EQ(SaveToMemory(wide, kTGA, file), LProcessResultFailed);
    EXPECT_TRUE(file.empty());
}

// --- WBMP --------------------------------------------------------------------

TEST_F(LImageTGASave, WBMPWhiteAndBlackRowsAndMultiByteSides)
{
    LImageBuffer image;
    Fill(image, kLPFB8G8R8A8, 9, 2, std::vector<LPixelColour>(18, 0xFFFFFFFF));
    std::string file;
    ASSERT_EQ(SaveToMemory(image, kWBMP, file), LProcessResultDone);
    EXPECT_EQ(file, std::string("\x00\x00\x09\x02\xFF\x80\xFF\x80", 8));
    EXPECT_EQ(ReadBack(Write("w.wbmp", file)), std::vector<LPixelColour>(18, 0xFFFFFFFF));
    Fill(image, kLPFB8G8R8, 9, 2, std::vector<LPixelColour>(18, 0xFF101010));
    ASSERT_EQ(SaveToMemory(image, kWBMP, file), LProcessResultDone);
    EXPECT_EQ(file, std::string("\x00\x00\x09\x02\x00\x00\x00\x00", 8));

    Fill(image, kLPFB8G8R8, 200, 1, std::vector<LPixelColour>(200, 0xFFFFFFFF));
    ASSERT_EQ(SaveToMemory(image, kWBMP, file), LProcessResultDone);
    EXPECT_EQ(file.substr(0, 5), std::string("\x00\x00\x81\x48\x01", 5));
    EXPECT_EQ(file.size(), 5u + 25);
    EXPECT_EQ(Identify(Write("w.wbmp", file), "%m %w %h"), "WBMP 200 1");
}

// Mid tones come out as a share of white pixels that follows their
// luminance L: half the pixels take the ordered pattern (W white of every
// W + K), half compare L with a threshold spread over 0.25 to 0.75.
TEST_F(LImageTGASave, WBMPDitherFollowsTheLuminance)
{
    for (uint32_t level : {0x40u, 0x80u, 0xC0u}) {
        SCOPED_TRACE(level);
        LImageBuffer image;
        Fill(image, kLPFB8G8R8A8, 64, 64, std::vector<LPixelColour>(64 * 64, 0xFF000000 | level * 0x010101));
        std::string file;
        ASSERT_EQ(SaveToMemory(image, kWBMP, file), LProcessResultDone);
        const std::vector<LPixelColour> pixels = ReadBack(Write("d.wbmp", file));
        ASSERT_EQ(pixels.size(), 64u * 64);
        int white = 0;
        for (LPixelColour p : pixels)
            white += p == 0xFFFFFFFF;
        const double luminance = level / 255.0;
        const double ordered = luminance; // W / (W + K) in both halves
        const double random = std::clamp((luminance - 0.25) / 0.5, 0.0, 1.0);
        EXPECT_NEAR(white / 4096.0, (ordered + random) / 2, 0.05);
    }
}

} // namespace
