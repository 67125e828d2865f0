// The bridge from platform images to image buffers over every stored
// layout, and back from buffers.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "library/images/LCGImageRefReader.h"
#include "library/images/LImageBuffer.h"
#include "platform/drawing/PImage.h"
#include "platform/drawing/PImageIO.h"

namespace {

// Platform images of every stored layout come back as B8G8R8A8 with the
// alpha as stored: the 32-bit layouts of either byte order and alpha
// place, 24-bit RGB, CMYK and grey.
TEST(LCGImageRefReader, ReadsEveryStoredLayoutIntoBGRA)
{
    // With this flag the alpha place describes a 32-bit value stored low byte first, so "first"
    // puts alpha last in memory: 30 20 10 80. Without it the same place means 80 10 20 30.
    const uint32_t little = kPImageByteOrder32Little;
    const struct {
        int bitsPerPixel;
        uint32_t bitmapInfo;
        int colorModel;
        // The single pixel's bytes in memory order.
        std::vector<unsigned char> stored;
        // Colours of premultiplied layouts are expected unchanged: 30 20 10 at alpha 80 stays so,
        // where dividing by alpha would give about 60 40 20. In the layouts that skip alpha, the
        // stored 00 is filler and must become FF.
        std::vector<unsigned char> bgra;
    } cases[] = {
        {32, little | kPImageAlphaFirst, kPImageColorModelRGB, {0x30, 0x20, 0x10, 0x80}, {0x30, 0x20, 0x10, 0x80}},
        {32, little | kPImageAlphaPremultipliedFirst, kPImageColorModelRGB, {0x30, 0x20, 0x10, 0x80},
         {0x30, 0x20, 0x10, 0x80}},
        {32, little | kPImageAlphaNoneSkipFirst, kPImageColorModelRGB, {0x30, 0x20, 0x10, 0x00},
         {0x30, 0x20, 0x10, 0xFF}},
        {32, little | kPImageAlphaLast, kPImageColorModelRGB, {0x80, 0x30, 0x20, 0x10}, {0x30, 0x20, 0x10, 0x80}},
        {32, little | kPImageAlphaNoneSkipLast, kPImageColorModelRGB, {0x00, 0x30, 0x20, 0x10},
         {0x30, 0x20, 0x10, 0xFF}},
        {32, kPImageAlphaLast, kPImageColorModelRGB, {0x10, 0x20, 0x30, 0x80}, {0x30, 0x20, 0x10, 0x80}},
        {32, kPImageAlphaPremultipliedLast, kPImageColorModelRGB, {0x10, 0x20, 0x30, 0x80}, {0x30, 0x20, 0x10, 0x80}},
        {32, kPImageAlphaNoneSkipLast, kPImageColorModelRGB, {0x10, 0x20, 0x30, 0x00}, {0x30, 0x20, 0x10, 0xFF}},
        {32, kPImageAlphaFirst, kPImageColorModelRGB, {0x80, 0x10, 0x20, 0x30}, {0x30, 0x20, 0x10, 0x80}},
        {32, kPImageAlphaNoneSkipFirst, kPImageColorModelRGB, {0x00, 0x10, 0x20, 0x30}, {0x30, 0x20, 0x10, 0xFF}},
        {24, kPImageAlphaNone, kPImageColorModelRGB, {0x10, 0x20, 0x30}, {0x30, 0x20, 0x10, 0xFF}},
        // No ink is white; full cyan leaves green and blue; full black ink
        // is black.
        {32, kPImageAlphaNone, kPImageColorModelCMYK, {0x00, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF, 0xFF}},
        {32, kPImageAlphaNone, kPImageColorModelCMYK, {0xFF, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0x00, 0xFF}},
        {32, kPImageAlphaNone, kPImageColorModelCMYK, {0x00, 0x00, 0x00, 0xFF}, {0x00, 0x00, 0x00, 0xFF}},
        {8, kPImageAlphaNone, kPImageColorModelMonochrome, {0x40}, {0x40, 0x40, 0x40, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitsPerPixel << " bits, info 0x" << std::hex << c.bitmapInfo
                                        << ", model " << c.colorModel);
        PImageLayout layout;
        layout.bitsPerComponent = 8;
        layout.bitsPerPixel = c.bitsPerPixel;
        // The image is one pixel wide and one row high, so the stored bytes are the whole row,
        // without padding.
        layout.bytesPerRow = c.stored.size();
        layout.bitmapInfo = c.bitmapInfo;
        layout.colorModel = c.colorModel;
        // The bytes belong to the case table, which outlives the image released at the end of each
        // round.
        PImage* image = PImageCreateWithLayout(1, 1, layout, c.stored.data(), nullptr, nullptr);
        ASSERT_NE(image, nullptr);
        LImageBuffer buffer;
        EXPECT_TRUE(LCGImageRefReader().GetImageBufferFromImageRef(buffer, image));
        // Fatal, because the next line reads four bytes and relies on this layout.
        ASSERT_EQ(buffer.GetPixelFormat(), kLPFB8G8R8A8);
        EXPECT_EQ(std::vector<unsigned char>(buffer.GetData(), buffer.GetData() + 4), c.bgra);
        PImageRelease(image);
    }
}

// A buffer made into a platform image and read back keeps its colours,
// straight alpha included.
TEST(LCGImageRefReader, BuffersComeBackFromTheirPlatformImages)
{
    const struct {
        pixelformat_t format;
        // One pixel in the buffer's own layout. In the 16-bit case the bytes 1F 00 form 0x001F:
        // the low five bits are blue at its full 31, which widens to 255, and the spare bit does
        // not count as alpha, so the result is opaque.
        std::vector<unsigned char> bytes;
        std::vector<unsigned char> bgra;
    } cases[] = {
        {kLPFB8G8R8A8, {0x30, 0x20, 0x10, 0x80}, {0x30, 0x20, 0x10, 0x80}},
        {kLPFB8G8R8, {0x30, 0x20, 0x10}, {0x30, 0x20, 0x10, 0xFF}},
        {kLPFR8G8B8A8, {0x10, 0x20, 0x30, 0x80}, {0x30, 0x20, 0x10, 0x80}},
        {kLPFB5G5R5X1, {0x1F, 0x00}, {0xFF, 0x00, 0x00, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        LImageBuffer buffer(LImageFormat(c.format, 3, 2), true);
        ASSERT_TRUE(buffer.IsValid());
        // Fills all six pixels with the same colour. Rows are reached through GetWidthBytes, since
        // a row can be longer than its pixels: three of B8G8R8 take only 9 bytes.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                std::memcpy(buffer.GetData() + y * buffer.GetWidthBytes() + x * c.bytes.size(), c.bytes.data(),
                            c.bytes.size());
        PImage* image = LCGImageRefReader().CreateImageRefFromImageBuffer(buffer, false);
        ASSERT_NE(image, nullptr);
        LImageBuffer back;
        ASSERT_TRUE(LCGImageRefReader().GetImageBufferFromImageRef(back, image));
        // Released before the result is examined, so the buffer has to hold pixels of its own.
        PImageRelease(image);
        ASSERT_EQ(back.GetWidthPixels(), 3);
        ASSERT_EQ(back.GetHeightPixels(), 2);
        // One row down and 8 bytes in is the third pixel of the second row, the last of the 3 x 2
        // image, where a wrong row length or a missed row would show.
        const unsigned char* last = back.GetData() + back.GetWidthBytes() + 8;
        EXPECT_EQ(std::vector<unsigned char>(last, last + 4), c.bgra);
    }
}

// The job form sees a stop first; the row copy stops before the row where
// it is asked to and refuses a buffer of another size.
TEST(LCGImageRefReader, TheCopyStopsWhenAsked)
{
    class StopAfter : public LProcessInterfaceVoid {
    public:
        explicit StopAfter(int tests) : m_left(tests) {}
        // Says no as many times as the constructor was told and yes from then on: with 3 the
        // counter reads 3, 2, 1 and then 0, which stops at the fourth question. With 0 the first
        // question already stops.
        bool IsToStop() override { return m_left-- <= 0; }

    private:
        int m_left;
    };
    // Eight rows are more than the three questions answered with no, so the copy below is
    // interrupted partway.
    PImage* image = PImageCreate(4, 8);
    ASSERT_NE(image, nullptr);
    // The row copy fills an existing buffer, so this one is allocated beforehand with the image's
    // exact size.
    LImageBuffer buffer(LImageFormat(kLPFB8G8R8A8, 4, 8), true);
    // Each counter is used up by its run, so the two calls need objects of their own.
    StopAfter atOnce(0), afterThree(3);
    EXPECT_EQ(LCGImageRefReader().GetImageBufferFromImageRef(atOnce, buffer, image), LProcessResultStopped);
    EXPECT_EQ(CopyRGBAImageToBGRAImageBuffer(afterThree, buffer, image), LProcessResultStopped);
    LProcessInterfaceVoid never;
    // The same buffer and image now run to the end, which shows that the stop above came from the
    // interface and not from the arguments.
    EXPECT_EQ(CopyRGBAImageToBGRAImageBuffer(never, buffer, image), LProcessResultDone);
    // Valid and in the right format, so only its size can be the reason for the failure.
    LImageBuffer small(LImageFormat(kLPFB8G8R8A8, 2, 2), true);
    EXPECT_EQ(CopyRGBAImageToBGRAImageBuffer(never, small, image), LProcessResultFailed);
    PImageRelease(image);
}

} // namespace
