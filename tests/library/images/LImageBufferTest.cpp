/*
 * Checks the image buffer from the bottom up: the row size and validity of a format, the
 * allocation, reuse and moving of pixel stores, the bridge to platform images, the row copy and
 * the pixel iterators. Most tests put known bytes straight into a buffer's memory, go through one
 * layer, and compare the result with values worked out by hand. Padding bytes and strides wider
 * than the row are used on purpose, because code that takes the stride for width times pixel size
 * would still pass on tightly packed rows. Refused input is checked as closely as accepted input,
 * down to the state it leaves behind.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "library/images/LCGImageRefReader.h"
#include "library/images/LImageBuffer.h"
#include "platform/drawing/PImage.h"

namespace {

TEST(LImageFormat, StrideIsTheRowRoundedUpToFourBytes)
{
    // Five B8G8R8 pixels take 15 bytes and round up to 16, while four 5-6-5 pixels fill 8 exactly.
    // A width of 0, the format number 10 and kLPFNone all give a stride of 0.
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
    // A height of 0 makes a format invalid even though its width and pixel format are good.
    EXPECT_FALSE(LImageFormat(kLPFB8G8R8A8, 4, 0).IsValid());
    EXPECT_TRUE(LImageFormat(kLPFB8G8R8A8, 4, 1).IsValid());
}

TEST(LImageBuffer, AllocatesAlignedAndReusesStoresOfSimilarSize)
{
    // 100 x 100 pixels of 4 bytes make the 40,000 bytes that the later sizes are measured against.
    LImageBuffer buffer(LImageFormat(kLPFB8G8R8A8, 100, 100), true);
    ASSERT_TRUE(buffer.IsValid());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.GetData()) % 64, 0u);
    EXPECT_EQ(buffer.GetWidthBytes(), 400u);
    std::memset(buffer.GetData(), 0xAB, 40000);
    // Kept only to compare addresses; a later allocation may free this store, so it must not be
    // read through.
    const unsigned char* store = buffer.GetData();

    // 24,000 of 40,000 bytes: the same store.
    ASSERT_TRUE(buffer.AllocateNewBuffer(LImageFormat(kLPFB8G8R8A8, 100, 60)));
    EXPECT_EQ(buffer.GetData(), store);
    EXPECT_EQ(buffer.GetHeightPixels(), 60);
    // Less than half, or more: a store of the new size.
    for (int height : {20, 101}) {
        ASSERT_TRUE(buffer.AllocateNewBuffer(LImageFormat(kLPFB8G8R8A8, 100, height)));
        EXPECT_EQ(buffer.GetHeightPixels(), height);
        // Writes every byte of the new store, so one allocated too small would be overrun here.
        // Height 20 needs 8,000 bytes, height 101 needs 40,400.
        std::memset(buffer.GetData(), 0, static_cast<size_t>(buffer.GetWidthBytes() * height));
    }
    // An explicit wider stride is kept.
    ASSERT_TRUE(buffer.AllocateNewBufferInternal(LImageFormat(kLPFB8G8R8, 5, 3), 64));
    // Five B8G8R8 pixels would need only 16 bytes per row.
    EXPECT_EQ(buffer.GetWidthBytes(), 64u);
    buffer.ClearBlackTransparent();
    // The last byte of the third row, offset 191, is padding: clearing covers the full stride and
    // not just the pixels.
    EXPECT_EQ(buffer.GetData()[64 * 3 - 1], 0);
}

TEST(LImageBuffer, FormatsItCannotHoldLeaveItEmpty)
{
    // The 4 GiB case is 32768 * 4 * 32768 = 2^32 bytes, which would wrap to 0 in 32 bits and look
    // like a tiny request. A stride of 15 is one byte short of four B8G8R8A8 pixels. The last row
    // pairs a good format with an enormous stride.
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
        // Each case starts from a valid buffer, so the checks show that a refusal also drops the
        // former pixels and format instead of keeping them.
        LImageBuffer buffer(LImageFormat(kLPFB8G8R8, 2, 2), true);
        ASSERT_TRUE(buffer.IsValid());
        EXPECT_FALSE(buffer.AllocateNewBufferInternal(r.format, r.stride));
        EXPECT_FALSE(buffer.IsValid());
        EXPECT_EQ(buffer.GetData(), nullptr);
        EXPECT_EQ(buffer.GetPixelFormat(), kLPFNone);
        // Clearing an empty buffer has to do nothing, as there is no memory to write to.
        buffer.ClearBlackTransparent();
    }
    // Without allocating, only the format is recorded.
    LImageBuffer deferred(LImageFormat(kLPFB8G8R8A8, 4, 4), false);
    // The size can be asked for although the buffer is not valid, so a width above 0 does not
    // prove that there are pixels.
    EXPECT_FALSE(deferred.IsValid());
    EXPECT_EQ(deferred.GetWidthPixels(), 4);
    EXPECT_EQ(deferred.GetData(), nullptr);
}

TEST(LImageBuffer, AssignMovesThePixels)
{
    LImageBuffer source(LImageFormat(kLPFB8G8R8, 3, 2), true);
    source.GetData()[0] = 7;
    // The target starts with another format and size, so the checks show that the format moves
    // along with the pixels.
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
    // Assigning empties its source, so without care a buffer assigned to itself would lose its
    // pixels.
    target.Assign(target);
    EXPECT_TRUE(target.IsValid());
    target.Destroy();
    EXPECT_FALSE(target.IsValid());
}

// The bridge writes premultiplied 0xAARRGGBB platform pixels, rows top
// first, from the byte layouts of the buffer formats.
TEST(LCGImageRefReader, ConvertsTheBufferFormatsItKnows)
{
    // The bytes stand in memory order, blue first in these formats. Red 0xFF at alpha 0x80 is
    // stored as 0x80 once premultiplied, and alpha 0 clears the colours too. A 5-bit 16 widens to
    // 16 << 3 | 16 >> 2 = 132, which is 0x84 in the last case.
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
        // Two bytes for the 5-bit format, three or four for the others; the unused entries of the
        // case are not copied.
        const int bytes = LImageGetBitsPerPixel(c.format) / 8;
        // Offset 8 is the start of the second row. A reader using the natural stride of 4 would
        // fetch the zeros at offset 4 instead and miss the pixel.
        std::memcpy(buffer.GetData() + 8, c.bytes, static_cast<size_t>(bytes));
        PImage* image =
            LCGImageRefReader().CreateImageRefFromImageBufferCorrectOrientation(buffer, c.noAlpha);
        ASSERT_NE(image, nullptr) << c.format;
        EXPECT_EQ(PImageGetWidth(image), 1);
        EXPECT_EQ(PImageGetHeight(image), 2);
        EXPECT_EQ(PImageGetPixel(image, 0, 1), c.pixel) << c.format << std::hex << " " << c.pixel;
        // The test owns the image it was given and releases it in each round.
        PImageRelease(image);
    }
    // The other colour formats go through B8G8R8A8; an index image has no
    // colours to show.
    {
        LImageBuffer rgba(LImageFormat(kLPFR8G8B8A8, 1, 1), true);
        ASSERT_TRUE(rgba.IsValid());
        // Red comes first in this format, so the same colour as in the first case above has its
        // bytes the other way round.
        const unsigned char bytes[4] = {0x10, 0x20, 0x30, 0xFF};
        std::memcpy(rgba.GetData(), bytes, 4);
        PImage* image = LCGImageRefReader().CreateImageRefFromImageBuffer(rgba, false);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(PImageGetPixel(image, 0, 0), 0xFF102030u);
        PImageRelease(image);
    }
    LImageBuffer index(LImageFormat(kLPFI8, 2, 2), true);
    ASSERT_TRUE(index.IsValid());
    EXPECT_EQ(LCGImageRefReader().CreateImageRefFromImageBuffer(index, false), nullptr);
    EXPECT_EQ(LCGImageRefReader().CreateImageRefFromImageBuffer(LImageBuffer(), false), nullptr);
    // Sizes the platform refuses.
    LImageBuffer wide(LImageFormat(kLPFB8G8R8, 40000, 1), true);
    // The buffer itself takes a width of 40000, so the null below comes from the bridge and not
    // from a failed allocation.
    ASSERT_TRUE(wide.IsValid());
    EXPECT_EQ(LCGImageRefReader().CreateImageRefFromImageBuffer(wide, false), nullptr);
}

}  // namespace

TEST(LImageBufferCopy, CopiesRowsOnlyBetweenBuffersOfOneFormatAndSize)
{
    LImageBuffer from(LImageFormat(kLPFB8G8R8A8, 3, 2), true);
    LImageBuffer to(LImageFormat(kLPFB8G8R8A8, 3, 2), true);
    ASSERT_TRUE(from.IsValid() && to.IsValid());
    // Two rows of 12 bytes get the values 0 to 23, all different, so a swapped or shifted row
    // shows in the comparison.
    for (uint64_t i = 0; i < from.GetWidthBytes() * 2; ++i)
        from.GetData()[i] = uint8_t(i);
    to.ClearBlackTransparent();
    EXPECT_TRUE(LImageBufferCopy(to, from));
    EXPECT_EQ(std::memcmp(to.GetData(), from.GetData(), size_t(from.GetWidthBytes() * 2)), 0);

    // Each of these differs from the source in one respect: the width, the pixel format, or having
    // no pixels at all.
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

namespace {

// The iterator is passed by value, so the caller's own position does not move. Get may return
// fewer pixels than asked for and only those are appended; 0 ends the loop. Asking for three at a
// time makes longer images take several calls, which tests that the iterator resumes where it
// stopped.
std::vector<LPixelColour> ReadAll(LImageConstIterator it)
{
    std::vector<LPixelColour> out;
    LPixelColour chunk[3];
    for (int n; (n = it.Get(chunk, 3)) > 0;)
        out.insert(out.end(), chunk, chunk + n);
    return out;
}

} // namespace

// Every format the iterators know: the stored bytes of one pixel, what a
// read yields, and what a write of a full colour leaves.
TEST(LImageIterator, ReadsAndWritesEveryPixelFormatInItsOwnLayout)
{
    // Formats without alpha read as opaque, and the single alpha bit of 5-5-5-1 becomes 0 or 255:
    // 0x401F and 0xC01F differ only in bit 15. An index is returned as the bare number, with no
    // alpha added.
    const struct {
        pixelformat_t format;
        std::vector<unsigned char> stored;
        LPixelColour read;
    } cases[] = {
        {kLPFB8G8R8A8, {0x10, 0x20, 0x30, 0x40}, 0x40302010},
        {kLPFB8G8R8, {0x10, 0x20, 0x30}, 0xFF302010},
        // Blue 31, green 0, red 16: 5 and 6-bit channels widened so that
        // full scale stays 255.
        {kLPFB5G6R5, {0x1F, 0x80}, 0xFF8400FF},
        {kLPFB5G5R5A1, {0x1F, 0x40}, 0x008400FF},
        {kLPFB5G5R5A1, {0x1F, 0xC0}, 0xFF8400FF},
        {kLPFB5G5R5X1, {0x1F, 0x40}, 0xFF8400FF},
        {kLPFR8G8B8A8, {0x30, 0x20, 0x10, 0x40}, 0x40302010},
        {kLPFR8G8B8, {0x30, 0x20, 0x10}, 0xFF302010},
        {kLPFI8, {0x7A}, 0x7A},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        LImageBuffer buffer(LImageFormat(c.format, 1, 1), true);
        ASSERT_TRUE(buffer.IsValid());
        std::memcpy(buffer.GetData(), c.stored.data(), c.stored.size());
        EXPECT_EQ(ReadAll(LImageConstIterator(buffer, kLImageScanTopDown)), std::vector<LPixelColour>{c.read});
        // Writing back what was read stores the same bytes.
        std::memset(buffer.GetData(), 0xAA, c.stored.size());
        // For B5G5R5X1 the colour read has full alpha but the stored bit 15 is 0, so the write
        // must leave that bit clear and not copy the alpha into it.
        LImageIterator(buffer, kLImageScanTopDown).Set(&c.read, 1);
        EXPECT_EQ(std::vector<unsigned char>(buffer.GetData(), buffer.GetData() + c.stored.size()), c.stored);
    }
    // Narrowing keeps the top bits: 8-bit 0xFF, 0x80, 0x07 of blue, green,
    // red become 31, 32 and 0 in 5-6-5.
    LImageBuffer wide(LImageFormat(kLPFB5G6R5, 1, 1), true);
    const LPixelColour colour = 0xFF0780FF;
    LImageIterator(wide, kLImageScanTopDown).Set(&colour, 1);
    // The two bytes are joined low byte first: 31 | 32 << 5 is 0x041F, stored as 0x1F, 0x04.
    EXPECT_EQ(wide.GetData()[0] | wide.GetData()[1] << 8, 31 | 32 << 5);
    // Formats without a reading give the marker; their writes take nothing.
    for (pixelformat_t format : {kLPFCode7, kLPFCode4}) {
        LImageBuffer other(LImageFormat(format, 2, 1), true);
        ASSERT_TRUE(other.IsValid());
        // Rows are rounded up to four bytes, so four may be written whatever the two pixels take.
        std::memset(other.GetData(), 0x11, 4);
        EXPECT_EQ(ReadAll(LImageConstIterator(other, kLImageScanTopDown)),
                  (std::vector<LPixelColour>{kLPixelColourUnreadable, kLPixelColourUnreadable}));
        const LPixelColour two[2] = {0, 0};
        // The writer counts both pixels as taken and moves on, though it stores nothing; the count
        // alone does not show that pixels were written.
        EXPECT_EQ(LImageIterator(other, kLImageScanTopDown).Set(two, 2), 2);
        EXPECT_EQ(other.GetData()[0], 0x11);
    }
}

TEST(LImageIterator, WalksRowsTopDownOrBottomUpWithinAClippedRectangle)
{
    // 3 x 3 index image, pixel value 10 x row + column, in a padded stride.
    LImageBuffer buffer(LImageFormat(kLPFI8, 3, 3), true);
    ASSERT_TRUE(buffer.IsValid());
    // The test indexes the memory with y * 4 + x below, which is right only for this stride.
    ASSERT_EQ(buffer.GetWidthBytes(), 4u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            buffer.GetData()[y * 4 + x] = uint8_t(10 * y + x);
    EXPECT_EQ(ReadAll(LImageConstIterator(buffer, kLImageScanTopDown)),
              (std::vector<LPixelColour>{0, 1, 2, 10, 11, 12, 20, 21, 22}));
    EXPECT_EQ(ReadAll(LImageConstIterator(buffer, kLImageScanBottomUp)),
              (std::vector<LPixelColour>{20, 21, 22, 10, 11, 12, 0, 1, 2}));
    // The arguments are x, y, width and height. From column 1 and row 1, a 5 x 5 rectangle is cut
    // to the 2 x 2 pixels that exist.
    EXPECT_EQ(ReadAll(LImageConstIterator(buffer, 1, 1, 5, 5, kLImageScanTopDown)),
              (std::vector<LPixelColour>{11, 12, 21, 22}));
    // Columns -1 and 0 are asked for and only column 0 exists; of the nine rows from row 2 on,
    // only row 2 does. That leaves the single pixel 20.
    EXPECT_EQ(ReadAll(LImageConstIterator(buffer, -1, 2, 2, 9, kLImageScanBottomUp)),
              (std::vector<LPixelColour>{20}));
    // Nothing for empty rectangles, an empty buffer or an unknown order; a
    // rectangle whose sum would wrap is clipped, not wrapped.
    EXPECT_TRUE(ReadAll(LImageConstIterator(buffer, 3, 0, 1, 1, kLImageScanTopDown)).empty());
    EXPECT_TRUE(ReadAll(LImageConstIterator(buffer, 0, 0, 0, 3, kLImageScanTopDown)).empty());
    EXPECT_TRUE(ReadAll(LImageConstIterator(buffer, 2, 2, INT32_MAX, INT32_MAX, kLImageScanTopDown)).size() == 1);
    EXPECT_TRUE(ReadAll(LImageConstIterator(buffer, 1)).empty());
    // The temporary buffer lives until the end of the full expression, so it is still there while
    // ReadAll runs.
    EXPECT_TRUE(ReadAll(LImageConstIterator(LImageBuffer(), kLImageScanTopDown)).empty());
    // The writer walks the same way and leaves the padding alone.
    buffer.GetData()[3] = 0x55;
    // Bottom-up, the values 1 to 3 go to the last row, so a top-down read starts with 7, 8, 9.
    LImageIterator writer(buffer, kLImageScanBottomUp);
    const LPixelColour nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(writer.Set(nine, 9), 9);
    // After nine pixels the writer is at its end and takes no more.
    EXPECT_EQ(writer.Set(nine, 1), 0);
    EXPECT_EQ(ReadAll(LImageConstIterator(buffer, kLImageScanTopDown)),
              (std::vector<LPixelColour>{7, 8, 9, 4, 5, 6, 1, 2, 3}));
    EXPECT_EQ(buffer.GetData()[3], 0x55);
}
