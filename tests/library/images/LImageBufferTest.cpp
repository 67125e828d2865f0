#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "library/images/LCGImageRefReader.h"
#include "library/images/LImageBuffer.h"
#include "platform/PImage.h"

namespace {

TEST(LImageFormat, StrideIsTheRowRoundedUpToFourBytes)
{
    const struct {
        pixelformat_t format;
        int width;
        uint64_t stride;
    } cases[] = {
        {kLPFB8G8R8, 5, 16},  {kLPFB5G6R5, 4, 8},    {kLPFI8, 1, 4},
        {kLPFB8G8R8A8, 3, 12}, {kLPFCode4, 3, 4},     {kLPFB8G8R8, 0, 0},
        {10, 4, 0},            {kLPFNone, 4, 0},
    };
    for (const auto& c : cases) {
        const LImageFormat format(c.format, c.width, 2);
        EXPECT_EQ(format.GetWidthBytes(), c.stride) << c.format << " x " << c.width;
        EXPECT_EQ(format.GetResolutionX(), 0);
    }
    EXPECT_FALSE(LImageFormat().IsValid());
    EXPECT_FALSE(LImageFormat(kLPFB8G8R8A8, 4, 0).IsValid());
    EXPECT_TRUE(LImageFormat(kLPFB8G8R8A8, 4, 1).IsValid());
}

TEST(LImageBuffer, AllocatesAlignedAndReusesStoresOfSimilarSize)
{
    LImageBuffer buffer(LImageFormat(kLPFB8G8R8A8, 100, 100), true);
    ASSERT_TRUE(buffer.IsValid());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.GetData()) % 64, 0u);
    EXPECT_EQ(buffer.GetWidthBytes(), 400u);
    std::memset(buffer.GetData(), 0xAB, 40000);
    const unsigned char* store = buffer.GetData();

    // 24,000 of 40,000 bytes: the same store.
    ASSERT_TRUE(buffer.AllocateNewBuffer(LImageFormat(kLPFB8G8R8A8, 100, 60)));
    EXPECT_EQ(buffer.GetData(), store);
    EXPECT_EQ(buffer.GetHeightPixels(), 60);
    // Less than half, or more: a store of the new size.
    for (int height : {20, 101}) {
        ASSERT_TRUE(buffer.AllocateNewBuffer(LImageFormat(kLPFB8G8R8A8, 100, height)));
        EXPECT_EQ(buffer.GetHeightPixels(), height);
        std::memset(buffer.GetData(), 0, static_cast<size_t>(buffer.GetWidthBytes() * height));
    }
    // An explicit wider stride is kept.
    ASSERT_TRUE(buffer.AllocateNewBufferInternal(LImageFormat(kLPFB8G8R8, 5, 3), 64));
    EXPECT_EQ(buffer.GetWidthBytes(), 64u);
    buffer.ClearBlackTransparent();
    EXPECT_EQ(buffer.GetData()[64 * 3 - 1], 0);
}

TEST(LImageBuffer, FormatsItCannotHoldLeaveItEmpty)
{
    const struct {
        LImageFormat format;
        uint64_t stride;
    } refused[] = {
        {LImageFormat(12, 4, 4), 0},                    // no such pixel format
        {LImageFormat(kLPFB8G8R8A8, 0, 4), 0},          // no width
        {LImageFormat(kLPFB8G8R8A8, 4, -1), 0},         // no height
        {LImageFormat(kLPFB8G8R8A8, 32768, 32768), 0},  // 4 GiB of pixels
        {LImageFormat(kLPFB8G8R8A8, 4, 4), 15},         // rows would overlap
        {LImageFormat(kLPFB8G8R8A8, 1, 2), uint64_t(1) << 40},
    };
    for (const auto& r : refused) {
        LImageBuffer buffer(LImageFormat(kLPFB8G8R8, 2, 2), true);
        ASSERT_TRUE(buffer.IsValid());
        EXPECT_FALSE(buffer.AllocateNewBufferInternal(r.format, r.stride));
        EXPECT_FALSE(buffer.IsValid());
        EXPECT_EQ(buffer.GetData(), nullptr);
        EXPECT_EQ(buffer.GetPixelFormat(), kLPFNone);
        buffer.ClearBlackTransparent();
    }
    // Without allocating, only the format is recorded.
    LImageBuffer deferred(LImageFormat(kLPFB8G8R8A8, 4, 4), false);
    EXPECT_FALSE(deferred.IsValid());
    EXPECT_EQ(deferred.GetWidthPixels(), 4);
    EXPECT_EQ(deferred.GetData(), nullptr);
}

TEST(LImageBuffer, AssignMovesThePixels)
{
    LImageBuffer source(LImageFormat(kLPFB8G8R8, 3, 2), true);
    source.GetData()[0] = 7;
    LImageBuffer target(LImageFormat(kLPFB8G8R8A8, 1, 1), true);
    target.Assign(source);
    EXPECT_TRUE(target.IsValid());
    EXPECT_EQ(target.GetPixelFormat(), kLPFB8G8R8);
    EXPECT_EQ(target.GetData()[0], 7);
    EXPECT_FALSE(source.IsValid());
    EXPECT_EQ(source.GetPixelFormat(), kLPFNone);
    EXPECT_EQ(source.GetWidthPixels(), 0);
    // From an empty buffer nothing changes.
    target.Assign(source);
    EXPECT_EQ(target.GetData()[0], 7);
    target.Assign(target);
    EXPECT_TRUE(target.IsValid());
    target.Destroy();
    EXPECT_FALSE(target.IsValid());
}

// The bridge writes premultiplied 0xAARRGGBB platform pixels, rows top
// first, from the byte layouts of the buffer formats.
TEST(LCGImageRefReader, ConvertsTheBufferFormatsItKnows)
{
    const struct {
        pixelformat_t format;
        bool noAlpha;
        unsigned char bytes[4];
        uint32_t pixel;
    } cases[] = {
        {kLPFB8G8R8A8, false, {0x30, 0x20, 0x10, 0xFF}, 0xFF102030},
        {kLPFB8G8R8A8, false, {0x00, 0x00, 0xFF, 0x80}, 0x80800000},  // premultiplied
        {kLPFB8G8R8A8, false, {0x40, 0x40, 0x40, 0x00}, 0x00000000},
        {kLPFB8G8R8A8, true, {0x00, 0x00, 0xFF, 0x80}, 0xFFFF0000},   // opaque
        {kLPFB8G8R8, false, {0x30, 0x20, 0x10, 0}, 0xFF102030},
        {kLPFB5G5R5X1, false, {0x1F, 0x80, 0, 0}, 0xFF0000FF},  // blue, bit 15 ignored
        {kLPFB5G5R5X1, false, {0x00, 0x7C, 0, 0}, 0xFFFF0000},
        {kLPFB5G5R5X1, false, {0xE0, 0x03, 0, 0}, 0xFF00FF00},
        {kLPFB5G5R5X1, false, {0x10, 0x42, 0, 0}, 0xFF848484},  // 16 of 31 each
    };
    for (const auto& c : cases) {
        // Two rows, the second padded, so that the stride is honoured.
        LImageBuffer buffer;
        ASSERT_TRUE(buffer.AllocateNewBufferInternal(LImageFormat(c.format, 1, 2), 8));
        buffer.ClearBlackTransparent();
        const int bytes = LImageGetBitsPerPixel(c.format) / 8;
        std::memcpy(buffer.GetData() + 8, c.bytes, static_cast<size_t>(bytes));
        PImage* image =
            LCGImageRefReader().CreateImageRefFromImageBufferCorrectOrientation(buffer, c.noAlpha);
        ASSERT_NE(image, nullptr) << c.format;
        EXPECT_EQ(PImageGetWidth(image), 1);
        EXPECT_EQ(PImageGetHeight(image), 2);
        EXPECT_EQ(PImageGetPixel(image, 0, 1), c.pixel) << c.format << std::hex << " " << c.pixel;
        PImageRelease(image);
    }
    for (pixelformat_t other : {kLPFB5G6R5, kLPFB5G5R5A1, kLPFR8G8B8A8, kLPFR8G8B8, kLPFI8}) {
        LImageBuffer buffer(LImageFormat(other, 2, 2), true);
        ASSERT_TRUE(buffer.IsValid());
        EXPECT_EQ(LCGImageRefReader().CreateImageRefFromImageBuffer(buffer, false), nullptr) << other;
    }
    EXPECT_EQ(LCGImageRefReader().CreateImageRefFromImageBuffer(LImageBuffer(), false), nullptr);
    // Sizes the platform refuses.
    LImageBuffer wide(LImageFormat(kLPFB8G8R8, 40000, 1), true);
    ASSERT_TRUE(wide.IsValid());
    EXPECT_EQ(LCGImageRefReader().CreateImageRefFromImageBuffer(wide, false), nullptr);
}

}  // namespace

TEST(LImageBufferCopy, CopiesRowsOnlyBetweenBuffersOfOneFormatAndSize)
{
    LImageBuffer from(LImageFormat(kLPFB8G8R8A8, 3, 2), true);
    LImageBuffer to(LImageFormat(kLPFB8G8R8A8, 3, 2), true);
    ASSERT_TRUE(from.IsValid() && to.IsValid());
    for (uint64_t i = 0; i < from.GetWidthBytes() * 2; ++i)
        from.GetData()[i] = uint8_t(i);
    to.ClearBlackTransparent();
    EXPECT_TRUE(LImageBufferCopy(to, from));
    EXPECT_EQ(std::memcmp(to.GetData(), from.GetData(), size_t(from.GetWidthBytes() * 2)), 0);

    LImageBuffer wider(LImageFormat(kLPFB8G8R8A8, 4, 2), true);
    LImageBuffer other(LImageFormat(kLPFB8G8R8, 3, 2), true);
    LImageBuffer empty;
    wider.ClearBlackTransparent();
    EXPECT_FALSE(LImageBufferCopy(wider, from));
    EXPECT_FALSE(LImageBufferCopy(other, from));
    EXPECT_FALSE(LImageBufferCopy(empty, from));
    EXPECT_FALSE(LImageBufferCopy(to, empty));
    EXPECT_EQ(wider.GetData()[0], 0);
}
