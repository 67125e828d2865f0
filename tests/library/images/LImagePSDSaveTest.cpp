// The Photoshop document encoder: the flat writer's file layout, the
// PackBits rows, the layered writer's order of calls, and ImageMagick
// reading the merged image and the layers back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/images/LImagePSDSave.h"
#include "tests/library/images/ImageSaveTestSupport.h"

namespace {

using imagetest::BE32;
using imagetest::Fill;
using imagetest::Pattern;
using imagetest::SaveToMemory;

constexpr LImageCodecID kPSD = 13;

uint32_t BE16(const std::string& s, size_t at) { return uint8_t(s[at]) << 8 | uint8_t(s[at + 1]); }

class LImagePSDSave : public imagetest::ImageMagickTest {};

TEST(LImagePSDSaveLayout, OnePixelIsA186ByteDocumentOfOneRawLayer)
{
    LImageBuffer image;
    Fill(image, kLPFB8G8R8A8, 1, 1, {0x80102030});
    std::string file;
    ASSERT_EQ(SaveToMemory(image, kPSD, file), LProcessResultDone);
    ASSERT_EQ(file.size(), 186u);
    EXPECT_EQ(file.substr(0, 4), "8BPS");
    EXPECT_EQ(BE16(file, 4), 1u);
    EXPECT_EQ(file.substr(6, 6), std::string(6, '\0'));
    EXPECT_EQ(BE16(file, 12), 4u);
    EXPECT_EQ(BE32(file, 14), 1u);
    EXPECT_EQ(BE32(file, 18), 1u);
    EXPECT_EQ(BE16(file, 22), 8u);
    EXPECT_EQ(BE16(file, 24), 3u);
    EXPECT_EQ(BE32(file, 26), 0u);
    EXPECT_EQ(BE32(file, 30), 0u);
    EXPECT_EQ(BE32(file, 34), 142u);
    EXPECT_EQ(BE32(file, 38), 138u);
    EXPECT_EQ(BE16(file, 42), 1u);
    // The record: bounds, four channels of 1 + 2 bytes, blend mode.
    const uint32_t bounds[] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(BE32(file, 44 + 4 * i), bounds[i]);
    EXPECT_EQ(BE16(file, 60), 4u);
    const uint32_t ids[] = {0, 1, 2, 0xFFFF};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(BE16(file, 62 + 6 * i), ids[i]);
        EXPECT_EQ(BE32(file, 64 + 6 * i), 3u);
    }
    EXPECT_EQ(file.substr(86, 12), std::string("8BIMnorm\xFF\0\0\0", 12));
    EXPECT_EQ(BE32(file, 98), 45u + 7 + 0 + 14);
    EXPECT_EQ(BE32(file, 102), 0u);
    EXPECT_EQ(BE32(file, 106), 0u);
    EXPECT_EQ(file.substr(110, 8), "\x07Layer 0");
    EXPECT_EQ(file.substr(118, 8), "8BIMluni");
    EXPECT_EQ(BE32(file, 126), 18u);
    EXPECT_EQ(BE32(file, 130), 7u);
    EXPECT_EQ(file.substr(134, 14), std::string("\0L\0a\0y\0e\0r\0 \0" "0", 14));
    EXPECT_EQ(file.substr(148, 20), std::string("8BIMlclr\0\0\0\x08", 12) + std::string(8, '\0'));
    // Channel data, each raw: red, green, blue, alpha.
    EXPECT_EQ(file.substr(168, 12), std::string("\0\0\x10\0\0\x20\0\0\x30\0\0\x80", 12));
    // The merged image, raw.
    EXPECT_EQ(file.substr(180), std::string("\0\0\x10\x20\x30\x80", 6));
}

TEST(LImagePSDSaveLayout, PackBitsRowsAndTheirBudget)
{
    using Writer = LLayeredPSDSave<LOutputStreamByteArray>;
    const struct {
        std::string plane;
        int width;
        LProcessResult result;
        std::string packed; // row table and rows
    } cases[] = {
        {"AAAAAABC", 8, LProcessResultDone, std::string("\0\x05\xFB" "A\x01" "BC", 7)},
        {"ABBCD", 5, LProcessResultFailed, ""}, // 6 bytes over a budget of 3
        {"ABCCCABBCDAAAAAEEEEEEEEEEEEEEEEEEEEEEEEE", 5, LProcessResultDone,
         std::string("\0\x05\0\x06\0\x02\0\x02\0\x02\0\x02\0\x02\0\x02", 16) +
             "\x01" "AB\xFE" "C\x04" "ABBCD\xFC" "A\xFC" "E\xFC" "E\xFC" "E\xFC" "E\xFC" "E"},
        // Equal bytes up to 128 a run, a literal up to 128 bytes.
        {std::string(130, 'Z'), 130, LProcessResultDone, std::string("\0\x04\x81Z\xFFZ", 6)},
        {"ABCD", 4, LProcessResultFailed, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plane);
        std::vector<unsigned char> out(c.plane.size() + 16, 0xEE);
        int64_t length = -1;
        LProcessInterfaceVoid quiet;
        const int height = int(c.plane.size()) / c.width;
        EXPECT_EQ(Writer::CompressChannel(quiet, reinterpret_cast<const unsigned char*>(c.plane.data()), c.width,
                                          height, out.data(), length),
                  c.result);
        if (c.result == LProcessResultDone) {
            ASSERT_EQ(length, int64_t(c.packed.size()));
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), size_t(length)), c.packed);
        }
    }
    std::string literal;
    for (int i = 0; i < 200; ++i)
        literal += char(i);
    std::vector<unsigned char> out(400);
    int64_t length = 0;
    LProcessInterfaceVoid quiet;
    std::string twoRows = literal + std::string(200, 'Q');
    ASSERT_EQ(Writer::CompressChannel(quiet, reinterpret_cast<const unsigned char*>(twoRows.data()), 200, 2,
                                      out.data(), length),
              LProcessResultDone);
    EXPECT_EQ(BE16(std::string(out.begin(), out.begin() + 4), 0), 202u);
    EXPECT_EQ(out[4], 127);
    EXPECT_EQ(out[4 + 129], 71);
}

// Flat areas pack, busy ones stay raw; ImageMagick reads the layer as it
// was, and the merged image's colours (with a positive layer count its
// fourth channel is an extra one, not the merged transparency).
TEST_F(LImagePSDSave, EveryFormatTheWriterTakesReadsBackMergedAndAsTheLayer)
{
    for (pixelformat_t format : {kLPFB8G8R8A8, kLPFB8G8R8, kLPFB5G6R5, kLPFB5G5R5A1, kLPFR8G8B8A8, kLPFR8G8B8})
        for (int width : {1, 5, 13}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " width " << width);
            const int height = 7;
            std::vector<LPixelColour> pixels = Pattern(width, height, true);
            for (int i = 0; i < width * 3; ++i)
                pixels[size_t(i)] = 0xC0406080;
            LImageBuffer image;
            Fill(image, format, width, height, pixels);
            std::vector<LPixelColour> stored(pixels.size());
            LImageConstIterator(image, kLImageScanTopDown).Get(stored.data(), int(stored.size()));
            std::string file;
            ASSERT_EQ(SaveToMemory(image, kPSD, file), LProcessResultDone);
            const std::string path = Write("p.psd", file);
            std::vector<LPixelColour> opaque;
            for (LPixelColour c : stored)
                opaque.push_back(c | 0xFF000000u);
            EXPECT_EQ(ReadBack(path + "[0]"), opaque);
            EXPECT_EQ(ReadBack(path + "[1]"), stored);
        }
}

TEST_F(LImagePSDSave, LayersAreReservedThenWrittenInOrderThenMerged)
{
    LImageBuffer first, second, canvas, other;
    Fill(first, kLPFB8G8R8A8, 6, 4, Pattern(6, 4, true));
    Fill(second, kLPFB8G8R8, 3, 2, std::vector<LPixelColour>(6, 0xFF00FF00));
    Fill(canvas, kLPFB8G8R8A8, 6, 4, std::vector<LPixelColour>(24, 0xFF2040C0));
    Fill(other, kLPFB8G8R8A8, 6, 4, std::vector<LPixelColour>(24, 0xFF000000));
    LSizedArray<unsigned char> bytes;
    LOutputStreamByteArray stream(bytes);
    LProcessInterfaceVoid quiet;
    {
        LLayeredPSDSave<LOutputStreamByteArray> psd(&stream);
        psd.SetCanvasSize(6, 4);
        EXPECT_EQ(psd.WriteLayer(quiet, first), LProcessResultFailed); // nothing reserved
        ASSERT_EQ(psd.ReserveLayer(quiet, first, "Stimme \xC3\xA9"), LProcessResultDone);
        ASSERT_EQ(psd.ReserveLayer(quiet, second, nullptr), LProcessResultDone);
        EXPECT_EQ(psd.WriteFinalRender(quiet, canvas), LProcessResultFailed); // layers first
        ASSERT_EQ(psd.WriteLayer(quiet, first), LProcessResultDone);
        EXPECT_EQ(psd.ReserveLayer(quiet, second, nullptr), LProcessResultFailed); // writing has begun
        EXPECT_EQ(psd.WriteFinalRender(quiet, canvas), LProcessResultFailed);
        EXPECT_EQ(psd.WriteLayer(quiet, other), LProcessResultFailed); // not what was reserved
        ASSERT_EQ(psd.WriteLayer(quiet, second), LProcessResultDone);
        EXPECT_EQ(psd.WriteLayer(quiet, second), LProcessResultFailed); // all written
        ASSERT_EQ(psd.WriteFinalRender(quiet, canvas), LProcessResultDone);
        EXPECT_EQ(psd.WriteFinalRender(quiet, canvas), LProcessResultFailed);
    }
    const std::string path = Write("layers.psd", imagetest::Bytes(bytes));
    EXPECT_EQ(Identify(path, "%[scene] %wx%h %l|"), "0 6x4 |1 6x4 Stimme \xC3\xA9|2 3x2 Layer 1|");
    EXPECT_EQ(ReadBack(path + "[0]"), std::vector<LPixelColour>(24, 0xFF2040C0));
    EXPECT_EQ(ReadBack(path + "[1]"), Pattern(6, 4, true));
    EXPECT_EQ(ReadBack(path + "[2]"), std::vector<LPixelColour>(6, 0xFF00FF00));
}

TEST_F(LImagePSDSave, RefusesFormatsSizesAndNamesItCannotHold)
{
    std::string file;
    for (pixelformat_t format : {kLPFB5G5R5X1, kLPFI8, kLPFCode7}) {
        LImageBuffer image;
        ASSERT_TRUE(image.AllocateNewBuffer(LImageFormat(format, 2, 2)));
        EXPECT_EQ(SaveToMemory(image, kPSD, file), LProcessResultFailed) << format;
        EXPECT_TRUE(file.empty());
    }
    LImageBuffer wide;
    ASSERT_TRUE(wide.AllocateNewBuffer(LImageFormat(kLPFB8G8R8, 30001, 1)));
    EXPECT_EQ(SaveToMemory(wide, kPSD, file), LProcessResultFailed);
    // A name longer than its length byte is cut at a character boundary.
    std::string name;
    for (int i = 0; i < 150; ++i)
        name += "\xC3\xA9";
    LImageBuffer image;
    Fill(image, kLPFB8G8R8A8, 2, 2, Pattern(2, 2, true));
    LSizedArray<unsigned char> bytes;
    LOutputStreamByteArray stream(bytes);
    LProcessInterfaceVoid quiet;
    {
        LLayeredPSDSave<LOutputStreamByteArray> psd(&stream);
        psd.SetCanvasSize(2, 2);
        ASSERT_EQ(psd.ReserveLayer(quiet, image, name.c_str()), LProcessResultDone);
        ASSERT_EQ(psd.WriteLayer(quiet, image), LProcessResultDone);
        ASSERT_EQ(psd.WriteFinalRender(quiet, image), LProcessResultDone);
    }
    file = imagetest::Bytes(bytes);
    ASSERT_GT(file.size(), 111u);
    EXPECT_EQ(uint8_t(file[110]), 254);
    EXPECT_EQ(file.substr(111, 254), name.substr(0, 254));
    EXPECT_EQ(Identify(Write("long.psd", file), "%[scene] %l|"), "0 |1 " + name.substr(0, 254) + "|");
}

} // namespace
