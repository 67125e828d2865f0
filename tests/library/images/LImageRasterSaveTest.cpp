// The BMP, PCX, anymap and Sun raster encoders, read back by ImageMagick
// and checked byte by byte where the layout is the point.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/images/LImageRasterSave.h"
#include "tests/library/images/ImageSaveTestSupport.h"

namespace {

using imagetest::BE32;
using imagetest::Fill;
using imagetest::LE16;
using imagetest::LE32;
using imagetest::Pattern;
using imagetest::SaveToMemory;

// Codec ids handed to SaveToMemory to choose the encoder. The readers' side never sees them, it
// works from the written bytes.
constexpr LImageCodecID kBMP = 0, kPCX = 6, kPNM = 9, kRAS = 14;

// The formats the iterators read, with what a stored pixel comes back as.
const pixelformat_t kReadableFormats[] = {kLPFB8G8R8A8, kLPFB8G8R8,   kLPFB5G6R5, kLPFB5G5R5A1,
                                          kLPFB5G5R5X1, kLPFR8G8B8A8, kLPFR8G8B8};

// What a buffer of the format holds of the pixels (through its own store).
std::vector<LPixelColour> Stored(pixelformat_t format, int width, int height, const std::vector<LPixelColour>& pixels)
{
    LImageBuffer buffer;
    // Fill may lose low bits here when the format has 5- or 6-bit channels. Reading the buffer
    // back gives the colours it can really hold, so a later comparison tests the encoder and not
    // the rounding of the format.
    Fill(buffer, format, width, height, pixels);
    std::vector<LPixelColour> out(pixels.size());
    LImageConstIterator(buffer, kLImageScanTopDown).Get(out.data(), int(out.size()));
    return out;
}

// A colour word is alpha, red, green, blue from the top byte down, so this overwrites alpha alone.
LPixelColour Opaque(LPixelColour c) { return c | 0xFF000000u; }

// Replicating the top bits makes full scale reach 255: 5-bit 31 gives 248 | 7 = 255 and 16 gives
// 128 | 4 = 132, while 6-bit 32 gives 128 | 2 = 130. Any value of bits other than 5 is taken as 6.
uint32_t Widen(uint32_t v, int bits) { return bits == 5 ? (v << 3) | (v >> 2) : (v << 2) | (v >> 4); }

// Only the tests that hand a file to ImageMagick use this fixture. The plain TEST cases check
// bytes and run without it.
class LImageRasterSave : public imagetest::ImageMagickTest {};

// --- BMP ---------------------------------------------------------------------

TEST(LImageBMPSave, OnePixelWithTheDefaultsIsA142ByteFileWithItsHeaderPatched)
{
    LImageBuffer image;
    Fill(image, kLPFB8G8R8A8, 1, 1, {0x80102030}, 2835);
    std::string file;
    ASSERT_EQ(SaveToMemory(image, kBMP, file), LProcessResultDone);
    // 14 bytes of file header, 124 of information header and one 4-byte pixel. The sizes at
    // offsets 2 and 34 depend on the pixel data, so they must agree with what was finally written.
    ASSERT_EQ(file.size(), 142u);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(LE32(file, 2), 142u);
    EXPECT_EQ(LE32(file, 6), 0u);
    EXPECT_EQ(LE32(file, 10), 138u);
    // Header size, width and height. The height is positive, which in a BMP means the bottom row
    // comes first.
    const uint32_t dib[] = {124, 1, 1};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(LE32(file, 14 + 4 * i), dib[i]);
    EXPECT_EQ(LE16(file, 26), 1u);  // planes
    EXPECT_EQ(LE16(file, 28), 32u); // bits
    EXPECT_EQ(LE32(file, 30), 3u);  // bit fields
    EXPECT_EQ(LE32(file, 34), 4u);  // image size
    EXPECT_EQ(LE32(file, 38), 2835u);
    EXPECT_EQ(LE32(file, 42), 2835u);
    // The masks for red, green, blue and alpha, read as little-endian words. They match a pixel
    // stored as blue, green, red, alpha, which is the byte order checked at the end of this test.
    EXPECT_EQ(LE32(file, 54), 0x00FF0000u);
    EXPECT_EQ(LE32(file, 58), 0x0000FF00u);
    EXPECT_EQ(LE32(file, 62), 0x000000FFu);
    EXPECT_EQ(LE32(file, 66), 0xFF000000u);
    // The sRGB colour space tag, a 32-bit value whose bytes appear reversed in a little-endian
    // file.
    EXPECT_EQ(file.substr(70, 4), "BGRs");
    EXPECT_EQ(file.substr(74, 64), std::string(64, '\0'));
    EXPECT_EQ(file.substr(138), std::string("\x30\x20\x10\x80", 4));
}

TEST(LImageBMPSave, TwentyFourBitRowsArePaddedToFourBytesAndStoredBottomUp)
{
    LImageBuffer image;
    Fill(image, kLPFB8G8R8, 3, 2, {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112});
    LImageEncodeSettings settings;
    settings.bmp.mode = 1;
    std::string file;
    ASSERT_EQ(SaveToMemory(image, kBMP, file, &settings), LProcessResultDone);
    // Three pixels take 9 bytes and are padded to 12. The headers are 14 + 40 = 54 bytes, as this
    // mode uses the short information header without masks.
    ASSERT_EQ(file.size(), 54u + 2 * 12);
    EXPECT_EQ(LE32(file, 10), 54u);
    EXPECT_EQ(LE32(file, 14), 40u);
    EXPECT_EQ(LE16(file, 28), 24u);
    EXPECT_EQ(LE32(file, 30), 0u);
    EXPECT_EQ(LE32(file, 34), 24u);
    EXPECT_EQ(file.substr(54), std::string("\x0C\x0B\x0A\x0F\x0E\x0D\x12\x11\x10\0\0\0"
                                           "\x03\x02\x01\x06\x05\x04\x09\x08\x07\0\0\0",
                                           24));
}

// Alpha below 255 is laid over the background: c = (c a + (255 - a) k) / 256.
TEST(LImageBMPSave, FlatteningModesLayAlphaOverTheBackground)
{
    LImageBuffer image;
    // The first pixel is half-transparent red, the second opaque. Over white (background -1) red
    // becomes (255 * 128 + 127 * 255) >> 8 = 254, and green and blue 126. The opaque pixel must
    // skip the blend: 0x56 put through the formula would come out as 0x55.
    Fill(image, kLPFB8G8R8A8, 2, 1, {0x80FF0000, 0xFF123456});
    const struct {
        int mode, background;
        std::string pixels; // blue, green, red of both pixels
    } cases[] = {
        {1, -1, std::string("\x7E\x7E\xFE\x56\x34\x12", 6)},
        {1, 0x000000, std::string("\x00\x00\x7F\x56\x34\x12", 6)},
        {1, 0x0000FF, std::string("\x7E\x00\x7F\x56\x34\x12", 6)},
        // 5-6-5 precision, still written at 24 bits.
        {0, -1, std::string("\x7B\x7D\xFF\x52\x34\x10", 6)},
    };
    // In mode 0 the blend comes first and the narrowing after it. Blue 126 falls to 5-bit 15 and
    // widens to 123 (0x7B), green 126 falls to 6-bit 31 and widens to 125 (0x7D).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        LImageEncodeSettings settings;
        settings.bmp.mode = c.mode;
        settings.bmp.backgroundColour = c.background;
        std::string file;
        ASSERT_EQ(SaveToMemory(image, kBMP, file, &settings), LProcessResultDone);
        // Two pixels take 6 bytes, padded to 8. Only the 6 pixel bytes are compared below.
        ASSERT_EQ(file.size(), 54u + 8);
        EXPECT_EQ(file.substr(54, 6), c.pixels);
    }
    // Mode 2 keeps the alpha of a B8G8R8A8 image and makes every other
    // format opaque.
    std::string file;
    ASSERT_EQ(SaveToMemory(image, kBMP, file), LProcessResultDone);
    EXPECT_EQ(uint8_t(file[138 + 3]), 0x80);
    LImageBuffer rgba;
    Fill(rgba, kLPFR8G8B8A8, 1, 1, {0x80FF0000});
    ASSERT_EQ(SaveToMemory(rgba, kBMP, file), LProcessResultDone);
    // Alpha is replaced, not blended: red stays 0xFF, where laying it over white would have given
    // 0xFE.
    EXPECT_EQ(file.substr(138), std::string("\x00\x00\xFF\xFF", 4));
}

TEST_F(LImageRasterSave, BMPOfEveryFormatAndOddWidthsReadsBackAsWritten)
{
    // At 24 bits these widths need 1, 2, 3 and 1 bytes of row padding, so each possible non-zero
    // padding is met.
    for (pixelformat_t format : kReadableFormats)
        for (int width : {1, 2, 3, 5})
            for (int mode : {0, 1, 2}) {
                SCOPED_TRACE(testing::Message() << "format " << format << " width " << width << " mode " << mode);
                const int height = 3;
                // The image is filled with colours that already went through the format once.
                // Widened values narrow back to the same level, so the second Fill loses nothing.
                const std::vector<LPixelColour> stored = Stored(format, width, height, Pattern(width, height, false));
                LImageBuffer image;
                Fill(image, format, width, height, stored);
                LImageEncodeSettings settings;
                settings.bmp.mode = mode;
                std::string file;
                ASSERT_EQ(SaveToMemory(image, kBMP, file, &settings), LProcessResultDone);
                std::vector<LPixelColour> expected;
                for (LPixelColour c : stored) {
                    // Mode 0 narrows to 5-6-5, so the expected colour takes the same trip. A
                    // B5G6R5 source is already at that precision. The 5-5-5 formats are not
                    // exempt: 5-bit green 16 is stored as 132, becomes 6-bit 33 and comes back as
                    // 134.
                    if (mode == 0 && format != kLPFB5G6R5)
                        c = Widen((c & 0xFF) >> 3, 5) | Widen(((c >> 8) & 0xFF) >> 2, 6) << 8 |
                            Widen(((c >> 16) & 0xFF) >> 3, 5) << 16;
                    expected.push_back(Opaque(c));
                }
                EXPECT_EQ(ReadBack(Write("p.bmp", file)), expected);
            }
    // Alpha survives the 32-bit form.
    const std::vector<LPixelColour> translucent = Pattern(5, 2, true);
    LImageBuffer image;
    Fill(image, kLPFB8G8R8A8, 5, 2, translucent);
    std::string file;
    ASSERT_EQ(SaveToMemory(image, kBMP, file), LProcessResultDone);
    const std::string path = Write("a.bmp", file);
    EXPECT_EQ(ReadBack(path), translucent);
}

TEST(LImageBMPSave, AModeWithoutAPixelFormatFailsWithTheSaveError)
{
    LImageBuffer image;
    Fill(image, kLPFB8G8R8A8, 1, 1, {0});
    LImageEncodeSettings settings;
    // The first value past the modes 0 to 2 used above.
    settings.bmp.mode = 3;
    imagetest::RecordingProcess pi;
    std::string file;
    EXPECT_EQ(SaveToMemory(image, kBMP, file, &settings, &pi), LProcessResultFailed);
    // Comparing the whole list also proves that the error is reported once, although the status
    // lines show two stages, BMP and then DIB.
    EXPECT_EQ(pi.m_errors, std::vector<std::string>{"The image could not be saved"});
    EXPECT_EQ(pi.m_status, (std::vector<std::string>{"Encoding BMP image", "Encoding DIB image"}));
}

// --- PCX ---------------------------------------------------------------------

TEST(LPCXRLEEncoder, RunsOfUpTo63AndLiteralsBelow0xC0MakeEvenLines)
{
    // A run is 0xC0 plus its count, then the value, so 100 equal values split into 63 (0xFF) and
    // 37 (0xE5). A single value from 0xC0 up needs a count of 1, or it would read as a count
    // itself. Evenness concerns the number of values, not of encoded bytes: 63 values get an extra
    // 0 and 64 do not. That 0 stands apart from the last run, so three zeros give C3 00 00 and not
    // C4 00.
    const struct {
        std::vector<unsigned char> values;
        std::string encoded;
    } cases[] = {
        {std::vector<unsigned char>(100, 0x41), "\xFF\x41\xE5\x41"},
        {std::vector<unsigned char>(63, 0x41), std::string("\xFF\x41\x00", 3)},
        {std::vector<unsigned char>(64, 0x41), "\xFF\x41\x41"},
        {{0xC5}, std::string("\xC1\xC5\x00", 3)},
        {{0x01, 0x02, 0x02, 0xBF, 0xC0, 0xC0}, "\x01\xC2\x02\xBF\xC2\xC0"},
        {{0x00, 0x00, 0x00}, std::string("\xC3\x00\x00", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values.size());
        LPCXRLEEncoder encoder;
        // In the worst case each value takes two bytes, and the rest leaves room for the 0 added
        // to an odd line.
        ASSERT_TRUE(encoder.Init(2 * c.values.size() + 2));
        for (unsigned char v : c.values)
            encoder.AppendValue(v);
        LSizedArray<unsigned char> bytes;
        LOutputStreamByteArray stream(bytes);
        ASSERT_EQ(encoder.WriteRow(stream), LProcessResultDone);
        EXPECT_EQ(imagetest::Bytes(bytes), c.encoded);
        // Writing a row empties the encoder, so the next line can start without another Init.
        EXPECT_EQ(encoder.GetEncodedSize(), 0u);
    }
    // A buffer too small for the line fails it instead of overrunning.
    LPCXRLEEncoder small;
    // Both values need a count byte, four bytes in all. The appends give no result here, so the
    // failure must be remembered until WriteRow.
    ASSERT_TRUE(small.Init(2));
    for (unsigned char v : {0xC1, 0xC2})
        small.AppendValue(v);
    LSizedArray<unsigned char> bytes;
    LOutputStreamByteArray stream(bytes);
    EXPECT_EQ(small.WriteRow(stream), LProcessResultFailed);
}

TEST(LImagePCXSave, TheHeaderAndThePlaneLinesOfAnOddWidth)
{
    LImageBuffer image;
    Fill(image, kLPFB8G8R8, 5, 1, std::vector<LPixelColour>(5, 0x102030), 2835);
    std::string file;
    ASSERT_EQ(SaveToMemory(image, kPCX, file), LProcessResultDone);
    ASSERT_GE(file.size(), 128u);
    EXPECT_EQ(file.substr(0, 4), "\x0A\x05\x01\x08");
    EXPECT_EQ(LE16(file, 4), 0u);
    // The maxima are inclusive: width 5 gives 4 and height 1 gives 0.
    EXPECT_EQ(LE16(file, 8), 4u);  // x maximum
    EXPECT_EQ(LE16(file, 10), 0u); // y maximum
    // 2835 pixels per metre * 0.0254 is 72 per inch.
    EXPECT_EQ(LE16(file, 12), 72u);
    EXPECT_EQ(LE16(file, 14), 72u);
    EXPECT_EQ(file.substr(16, 49), std::string(49, '\0'));
    EXPECT_EQ(uint8_t(file[65]), 3);
    // Three planes, each with a line of 6 bytes: the width 5 rounded up to even.
    EXPECT_EQ(LE16(file, 66), 6u);
    EXPECT_EQ(LE16(file, 68), 1u);
    EXPECT_EQ(file.substr(70, 58), std::string(58, '\0'));
    // Red, green, blue lines, each five equal values and the 0 that makes
    // six.
    EXPECT_EQ(file.substr(128), std::string("\xC5\x10\x00\xC5\x20\x00\xC5\x30\x00", 9));
}

TEST_F(LImageRasterSave, PCXOfEveryFormatAndOddWidthsReadsBackAsWritten)
{
    for (pixelformat_t format : kReadableFormats)
        for (int width : {1, 4, 5, 130}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " width " << width);
            // Runs, long runs and literals: a striped pattern over a flat band.
            std::vector<LPixelColour> pixels = Pattern(width, 3, false);
            // The middle row holds 0xC8 values, which always need a count byte. At width 130 it
            // has 100 of them, more than one run can hold, and then 30 pixels of another colour.
            for (int x = 0; x < width; ++x)
                pixels[size_t(width + x)] = x < 100 ? 0xFFC8C8C8 : 0xFF0000C0;
            const std::vector<LPixelColour> stored = Stored(format, width, 3, pixels);
            LImageBuffer image;
            Fill(image, format, width, 3, stored);
            std::string file;
            ASSERT_EQ(SaveToMemory(image, kPCX, file), LProcessResultDone);
            std::vector<LPixelColour> expected;
            for (LPixelColour c : stored)
                expected.push_back(Opaque(c));
            EXPECT_EQ(ReadBack(Write("p.pcx", file)), expected);
        }
}

// --- PNM ---------------------------------------------------------------------

TEST_F(LImageRasterSave, EveryAnymapVariantReadsBackAsItsKind)
{
    const int width = 10, height = 3;
    const std::vector<LPixelColour> pixels = Pattern(width, height, false);
    LImageBuffer image;
    Fill(image, kLPFB8G8R8A8, width, height, pixels);
    const struct {
        int variant;
        std::string header;
        const char* type;
    } cases[] = {
        {0, "P1\n10 3\n", "PBM"}, {1, "P2\n10 3\n255\n", "PGM"}, {2, "P3\n10 3\n255\n", "PPM"},
        {3, "P4\n10 3\n", "PBM"}, {4, "P5\n10 3\n255\n", "PGM"}, {5, "P6\n10 3\n255\n", "PPM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        LImageEncodeSettings settings;
        settings.pnm.variant = c.variant;
        settings.pnm.threshold = 120;
        std::string file;
        ASSERT_EQ(SaveToMemory(image, kPNM, file, &settings), LProcessResultDone);
        EXPECT_EQ(file.substr(0, c.header.size()), c.header);
        // Each row starts on a new byte. Ten bits take two bytes, so three rows take 6, where one
        // unbroken stream of 30 bits would take 4.
        if (c.variant == 3) {
            EXPECT_EQ(file.size(), c.header.size() + 2 * height); // two bytes a row
        }
        std::vector<LPixelColour> expected;
        for (LPixelColour p : pixels) {
            // The weights add up to 256, so white stays exactly 255.
            const uint32_t grey = (76 * ((p >> 16) & 0xFF) + 155 * ((p >> 8) & 0xFF) + 25 * (p & 0xFF)) >> 8;
            // Variants 0 and 3 give 1 (bitmap), 1 and 4 give 2 (grey), 2 and 5 give 0 (colour). A
            // grey equal to the threshold counts as white.
            const uint32_t kind = (c.variant + 1) % 3;
            const uint32_t v = kind == 1 ? (grey < 120 ? 0 : 255) : grey;
            expected.push_back(kind == 0 ? Opaque(p) : 0xFF000000u | v * 0x010101u);
        }
        const std::string path = Write("p.pnm", file);
        EXPECT_EQ(ReadBack(path), expected);
        // The pixels alone can't tell the kinds apart for certain, so the type ImageMagick detects
        // is checked too.
        EXPECT_EQ(Identify(path, "%m"), c.type);
    }
}

TEST(LImagePNMSave, TextRowsAndPackedBits)
{
    LImageBuffer image;
    // Black, white, mid grey in the top row; red, green, blue below.
    Fill(image, kLPFB8G8R8, 3, 2, {0x000000, 0xFFFFFF, 0x808080, 0xFF0000, 0x00FF00, 0x0000FF});
    const struct {
        int variant;
        std::string file;
    } cases[] = {
        {0, "P1\n3 2\n1 0 0\n1 0 1\n"},
        {1, "P2\n3 2\n255\n0 255 128\n75 154 24\n"},
        {2, "P3\n3 2\n255\n0 0 0 255 255 255 128 128 128\n255 0 0 0 255 0 0 0 255\n"},
        // The first pixel in the top bit, the rest of the byte zero.
        {3, std::string("P4\n3 2\n\x80\xA0", 9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        LImageEncodeSettings settings;
        settings.pnm.variant = c.variant;
        // Just above the grey of pure red, (76 * 255) >> 8 = 75, so red turns black while green at
        // 154 stays white. A 1 stands for black: the rows are 100 and 101, packed as 0x80 and
        // 0xA0.
        settings.pnm.threshold = 76;
        std::string file;
        ASSERT_EQ(SaveToMemory(image, kPNM, file, &settings), LProcessResultDone);
        EXPECT_EQ(file, c.file);
    }
    // The grey of a pixel does not depend on the buffer's byte order.
    LImageBuffer rgb;
    Fill(rgb, kLPFR8G8B8, 3, 2, {0x000000, 0xFFFFFF, 0x808080, 0xFF0000, 0x00FF00, 0x0000FF});
    LImageEncodeSettings settings;
    settings.pnm.variant = 1;
    std::string file;
    ASSERT_EQ(SaveToMemory(rgb, kPNM, file, &settings), LProcessResultDone);
    EXPECT_EQ(file, cases[1].file);
    // There is no P7 to P0.
    for (int variant : {-1, 6}) {
        settings.pnm.variant = variant;
        EXPECT_EQ(SaveToMemory(image, kPNM, file, &settings), LProcessResultFailed);
        // The string held a complete file from the save before, so it must end up empty, without
        // even a header.
        EXPECT_TRUE(file.empty());
    }
}

// --- Sun raster --------------------------------------------------------------

TEST_F(LImageRasterSave, SunRasterRowsAreEvenAndReadBackAsWritten)
{
    LImageBuffer image;
    Fill(image, kLPFB8G8R8, 3, 1, {0x010203, 0x040506, 0x070809});
    std::string file;
    ASSERT_EQ(SaveToMemory(image, kRAS, file), LProcessResultDone);
    ASSERT_EQ(file.size(), 32u + 10);
    // The data length is filled in: readers refuse a standard file without.
    const uint32_t header[] = {0x59A66A95, 3, 1, 24, 10, 1, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(BE32(file, 4 * i), header[i]) << i;
    EXPECT_EQ(file.substr(32), std::string("\x03\x02\x01\x06\x05\x04\x09\x08\x07\x00", 10));

    for (pixelformat_t format : kReadableFormats)
        for (int width : {1, 2, 3, 4}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " width " << width);
            // The pattern carries alpha here, but the 24-bit file has no place for it. The colours
            // must come back unblended and opaque.
            const std::vector<LPixelColour> stored = Stored(format, width, 3, Pattern(width, 3, true));
            LImageBuffer picture;
            Fill(picture, format, width, 3, stored);
            ASSERT_EQ(SaveToMemory(picture, kRAS, file), LProcessResultDone);
            // Rounds the row up to an even size: width 1 gives 4 bytes, 2 gives 6, 3 gives 10 and
            // 4 gives 12.
            EXPECT_EQ(file.size(), 32u + 3 * ((3 * width + 1) & ~1));
            std::vector<LPixelColour> expected;
            for (LPixelColour c : stored)
                expected.push_back(Opaque(c));
            EXPECT_EQ(ReadBack(Write("p.ras", file)), expected);
        }
}

} // namespace
