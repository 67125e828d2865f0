/*
 * Holds raster images in memory, copies them, and walks their pixels as 32-bit colours.
 * LImageFormat gives the shape of an image, and LImageBuffer owns a store of that shape, which is
 * made in AllocateNewBufferInternal and released through FreeStore. The iterators copy the
 * pointer, stride and format from a buffer and clip their rectangle once in Start; Get and Set
 * then step through it with RowAt and Advance, converting through LImageReadPixel and
 * LImageWritePixel. They own nothing, so the buffer must outlive them and keep its store while
 * they are in use.
 */
#include "library/images/LImageBuffer.h"

#include <algorithm>
#include <cstring>

#include "library/core/LMemory.h"

namespace {

// Indexed by the format code, so the order must match the enum: entry 2 is B5G6R5 with 16 bits,
// entry 8 the 4-bit code.
constexpr int kLImageBufferBits[10] = {32, 24, 16, 16, 16, 32, 24, 32, 4, 8};
constexpr uint64_t kLImageBufferAlignment = 64;

} // namespace

int LImageGetBitsPerPixel(pixelformat_t format)
{
    // The range test guards the table index. Callers take the 0 as an unknown format.
    return format >= 0 && format <= 9 ? kLImageBufferBits[format] : 0;
}

LImageFormat::LImageFormat(pixelformat_t format, int width, int height)
    : m_pixelFormat(format), m_width(width), m_height(height)
{
    SetDefaultAlignment();
}

void LImageFormat::Set(pixelformat_t format, int width, int height, uint64_t stride)
{
    m_pixelFormat = format;
    m_width = width;
    m_height = height;
    m_stride = stride;
}

uint64_t LImageFormat::GetMinWidthBytes() const
{
    const int bits = LImageGetBitsPerPixel(m_pixelFormat);
    if (bits == 0 || m_width <= 0)
        return 0;
    // Adding 3 and clearing the two low bits rounds up to a multiple of 4: 5 pixels of 24 bits are
    // 15 bytes, 15 + 3 = 18, which gives 16. The width is widened first so that the product is not
    // formed in int.
    return (static_cast<uint64_t>(m_width) * bits / 8 + 3) & ~uint64_t(3);
}

LImageBuffer::LImageBuffer(const LImageFormat& format, bool allocate)
{
    if (allocate)
        AllocateNewBufferInternal(format, 0);
    else
        m_format = format;
}

LImageBuffer::~LImageBuffer()
{
    FreeStore();
}

void LImageBuffer::FreeStore()
{
    // The delete goes to m_block, the address that was allocated; m_data may lie up to 63 bytes
    // further on.
    delete[] m_block;
    m_block = m_data = nullptr;
    m_capacity = 0;
}

void LImageBuffer::Destroy()
{
    m_format = LImageFormat();
    FreeStore();
}

bool LImageBuffer::SetFormat(const LImageFormat& format)
{
    // The m_data test sends a buffer that only has its format recorded on to the allocation. The
    // stride has to match as well, because the existing rows are spaced by it.
    if (m_data && format.IsSamePixelFormat(m_format) && format.IsSameSize(m_format) &&
        format.GetWidthBytes() == m_format.GetWidthBytes()) {
        m_format = format;
        return true;
    }
    return AllocateNewBuffer(format);
}

bool LImageBuffer::AllocateNewBufferInternal(const LImageFormat& format, uint64_t stride)
{
    if (!format.IsValid()) {
        Destroy();
        return false;
    }
    if (stride == 0)
        stride = format.GetWidthBytes() ? format.GetWidthBytes() : format.GetMinWidthBytes();
    // Rows may be padded, never cut: readers take width x bits of each.
    const uint64_t rowBits =
        static_cast<uint64_t>(format.GetWidthPixels()) * LImageGetBitsPerPixel(format.GetPixelFormat());
    // IsValid only rules out code -1, so other codes outside 0-9 are caught here by their 0 bits.
    // For 5 pixels of 24 bits the row needs 15 bytes, and a stride of 14 is refused.
    if (rowBits == 0 || stride < (rowBits + 7) / 8) {
        Destroy();
        return false;
    }
    const uint64_t height = static_cast<uint64_t>(format.GetHeightPixels());
    // Both factors are below 2^32 here, so the product cannot wrap.
    const uint64_t size = stride < kMaxStoreBytes ? height * stride : kMaxStoreBytes;
    // The old state has to be read before m_format is overwritten below.
    const bool hadValidStore = m_data && m_format.IsValid();
    const uint64_t oldSize =
        static_cast<uint64_t>(m_format.GetHeightPixels()) * m_format.GetWidthBytes();
    m_format = format;
    // Only the stride can differ from the given format here; the resolution copied by the
    // assignment above stays.
    m_format.Set(format.GetPixelFormat(), format.GetWidthPixels(), format.GetHeightPixels(), stride);
    // Keeps the store when the new size is between half the old size and the whole of it: after
    // 1000 bytes, 500 to 1000 reuse it and 499 does not. The old size is that of the current
    // format, not the capacity, so once shrunk to 600 a request for 700 allocates anew.
    if (hadValidStore && size <= oldSize && size >= oldSize / 2 && oldSize <= m_capacity)
        return true;
    // The old store goes first, so that the two are not held at the same time. From here on a
    // failure cannot bring the old pixels back.
    FreeStore();
    if (size >= kMaxStoreBytes) {
        Destroy();
        return false;
    }
    // The extra 64 bytes leave room to move the start up to an aligned address.
    unsigned char* block = LMemoryLargeArrayNew<unsigned char>(size + kLImageBufferAlignment);
    if (!block) {
        Destroy();
        return false;
    }
    const uintptr_t at = reinterpret_cast<uintptr_t>(block);
    m_block = block;
    // An address 16 past a multiple of 64 moves on by 48. The outer modulo turns a step of 64 into
    // 0 for a block that is already aligned.
    m_data = block + ((kLImageBufferAlignment - at % kLImageBufferAlignment) % kLImageBufferAlignment);
    // Counts the usable bytes from m_data on, without the alignment reserve.
    m_capacity = size;
    return true;
}

void LImageBuffer::Assign(LImageBuffer& source)
{
    // Without this test FreeStore below would release the very pixels that are to be moved.
    if (&source == this)
        return;
    // A source without pixels may still have a format recorded; Destroy resets that too.
    if (!source.IsValid()) {
        source.Destroy();
        return;
    }
    FreeStore();
    m_format = source.m_format;
    m_block = source.m_block;
    m_data = source.m_data;
    m_capacity = source.m_capacity;
    // Ownership has passed to this buffer; a pointer left in the source would be deleted a second
    // time by its destructor.
    source.m_block = source.m_data = nullptr;
    source.m_capacity = 0;
    source.m_format = LImageFormat();
}

void LImageBuffer::ClearBlackTransparent()
{
    if (!IsValid())
        return;
    // Works on whole strides, so the padding at the row ends is cleared as well.
    std::memset(m_data, 0, static_cast<size_t>(GetWidthBytes() * GetHeightPixels()));
}

bool LImageBufferCopy(LImageBuffer& to, const LImageBuffer& from)
{
    if (!to.IsValid() || !from.IsValid() || !to.GetFormat().IsSamePixelFormat(from.GetFormat()) ||
        !to.GetFormat().IsSameSize(from.GetFormat()))
        return false;
    const uint64_t rowBytes = from.GetFormat().GetMinWidthBytes();
    // A stride may be shorter than the rounded row: 5 pixels of 24 bits are accepted with a stride
    // of 15, while rowBytes is 16. Copying would then run past the end of the last row. The test
    // comes before the loop so that a refusal leaves the target untouched.
    if (rowBytes > to.GetWidthBytes() || rowBytes > from.GetWidthBytes())
        return false;
    // Each side steps by its own stride, so buffers with different row padding can be copied.
    for (int y = 0; y < from.GetHeightPixels(); ++y)
        std::memcpy(to.GetData() + uint64_t(y) * to.GetWidthBytes(),
                    from.GetData() + uint64_t(y) * from.GetWidthBytes(), static_cast<size_t>(rowBytes));
    return true;
}

namespace {

// Full scale stays full scale: the top bits repeat into the low ones.
inline uint32_t LImageWiden5(uint32_t v) { return (v << 3) | (v >> 2); }
// 63 becomes 252 | 3 = 255, and 32 becomes 128 | 2 = 130.
inline uint32_t LImageWiden6(uint32_t v) { return (v << 2) | (v >> 4); }

// Words are put together byte by byte, so p needs no alignment and the result does not depend on
// the byte order of the machine.
LPixelColour LImageReadPixel(const unsigned char* p, pixelformat_t format)
{
    switch (format) {
    case kLPFB8G8R8A8:
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    case kLPFB8G8R8:
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | 0xFF000000u;
    case kLPFB5G6R5: {
        const uint32_t w = uint32_t(p[0]) | uint32_t(p[1]) << 8;
        // The word 0xF800 has red 31 and the rest 0, which gives 0xFFFF0000.
        return LImageWiden5(w & 31) | LImageWiden6((w >> 5) & 63) << 8 | LImageWiden5(w >> 11) << 16 | 0xFF000000u;
    }
    case kLPFB5G5R5A1:
    case kLPFB5G5R5X1: {
        const uint32_t w = uint32_t(p[0]) | uint32_t(p[1]) << 8;
        // Alpha is all or nothing: bit 15 decides it for A1 and is ignored for X1, which is
        // opaque.
        const uint32_t alpha = format == kLPFB5G5R5X1 || (w & 0x8000) ? 0xFF000000u : 0;
        return LImageWiden5(w & 31) | LImageWiden5((w >> 5) & 31) << 8 | LImageWiden5((w >> 10) & 31) << 16 | alpha;
    }
    case kLPFR8G8B8A8:
        return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16 | uint32_t(p[3]) << 24;
    case kLPFR8G8B8:
        return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16 | 0xFF000000u;
    case kLPFI8:
        return p[0];
    default:
        return kLPixelColourUnreadable;
    }
}

void LImageWritePixel(unsigned char* p, pixelformat_t format, LPixelColour c)
{
    const uint32_t b = c & 0xFF, g = (c >> 8) & 0xFF, r = (c >> 16) & 0xFF, a = c >> 24;
    switch (format) {
    case kLPFB8G8R8A8:
        // Only the 32-bit format has a fourth byte. For B8G8R8, p[3] already belongs to the next
        // pixel, so that case enters below this line.
        p[3] = uint8_t(a);
        [[fallthrough]];
    case kLPFB8G8R8:
        p[0] = uint8_t(b);
        p[1] = uint8_t(g);
        p[2] = uint8_t(r);
        break;
    case kLPFB5G6R5: {
        // Narrowing drops the low bits: blue 255, green 128, red 0 give 31 | 32 << 5 = 0x041F,
        // stored as 0x1F, 0x04. A value widened by LImageReadPixel narrows back to the same bits.
        const uint32_t w = (b >> 3) | (g >> 2) << 5 | (r >> 3) << 11;
        p[0] = uint8_t(w);
        p[1] = uint8_t(w >> 8);
        break;
    }
    case kLPFB5G5R5A1:
    case kLPFB5G5R5X1: {
        // Alpha 128 and above sets bit 15, 127 and below clears it; for X1 the bit is written as
        // 0.
        const uint32_t w = (b >> 3) | (g >> 3) << 5 | (r >> 3) << 10 | (format == kLPFB5G5R5A1 && a >= 128 ? 0x8000 : 0);
        p[0] = uint8_t(w);
        p[1] = uint8_t(w >> 8);
        break;
    }
    case kLPFR8G8B8A8:
        p[3] = uint8_t(a);
        [[fallthrough]];
    case kLPFR8G8B8:
        p[0] = uint8_t(r);
        p[1] = uint8_t(g);
        p[2] = uint8_t(b);
        break;
    case kLPFI8:
        p[0] = uint8_t(c);
        break;
    default:
        break;
    }
}

// Bytes per pixel of the formats the iterators walk byte-wise; 0 else.
int LImageIteratorPixelBytes(pixelformat_t format)
{
    // Code 7 has a size although its pixels are not converted, so Get and Set test for it
    // separately. Code 4 gives 0 because its pixels are smaller than a byte.
    switch (format) {
    case kLPFB8G8R8A8:
    case kLPFR8G8B8A8:
    case kLPFCode7:
        return 4;
    case kLPFB8G8R8:
    case kLPFR8G8B8:
        return 3;
    case kLPFB5G6R5:
    case kLPFB5G5R5A1:
    case kLPFB5G5R5X1:
        return 2;
    case kLPFI8:
        return 1;
    default:
        return 0;
    }
}

} // namespace

LImageConstIterator::LImageConstIterator(const LImageBuffer& buffer, LImageScanOrder order)
{
    Start(buffer, 0, 0, buffer.GetWidthPixels(), buffer.GetHeightPixels(), order);
}

LImageConstIterator::LImageConstIterator(const LImageBuffer& buffer, int x, int y, int width, int height,
                                         LImageScanOrder order)
{
    Start(buffer, x, y, width, height, order);
}

void LImageConstIterator::Start(const LImageBuffer& buffer, int x, int y, int width, int height,
                                LImageScanOrder order)
{
    // Returning early leaves m_left at 0, so the iterator is at its end from the start.
    if (!buffer.IsValid() || (order != kLImageScanTopDown && order != kLImageScanBottomUp))
        return;
    // Clip in 64 bits so that no sum of the caller's values can wrap.
    const int64_t x0 = x > 0 ? x : 0, y0 = y > 0 ? y : 0;
    // A negative origin loses the part outside: x = -3 with width 10 in a wide buffer gives
    // columns 0 to 6.
    const int64_t x1 = std::min<int64_t>(int64_t(x) + width, buffer.GetWidthPixels());
    const int64_t y1 = std::min<int64_t>(int64_t(y) + height, buffer.GetHeightPixels());
    if (x1 <= x0 || y1 <= y0)
        return;
    // The pointer is shared with the writing iterator, hence the cast. Only LImageIterator::Set
    // writes through it, and its constructors demand a buffer that is not const.
    m_data = const_cast<unsigned char*>(buffer.GetData());
    m_stride = buffer.GetWidthBytes();
    m_format = buffer.GetPixelFormat();
    m_left0 = int(x0);
    m_top = int(y0);
    m_width = int(x1 - x0);
    m_height = int(y1 - y0);
    m_bottomUp = order == kLImageScanBottomUp;
    m_left = uint64_t(m_width) * uint64_t(m_height);
}

unsigned char* LImageConstIterator::RowAt() const
{
    // With m_top 2 and m_height 3, bottom-up rows 0, 1, 2 are buffer rows 4, 3, 2. The result is
    // the start of the buffer's row, so callers add m_left0 and m_col. It may be used only while
    // m_left is not 0, as m_row has left the rectangle after the last pixel.
    const int y = m_bottomUp ? m_top + m_height - 1 - m_row : m_top + m_row;
    return m_data + uint64_t(y) * m_stride;
}

void LImageConstIterator::Advance()
{
    // Callers must have checked that m_left is not 0, or the unsigned count would wrap.
    --m_left;
    if (++m_col == m_width) {
        m_col = 0;
        ++m_row;
    }
}

int LImageConstIterator::Get(LPixelColour* pixels, int n)
{
    if (!pixels)
        return 0;
    const int bytes = LImageIteratorPixelBytes(m_format);
    int done = 0;
    // A call may cross row ends and the next one carries on from there: in a 4 x 2 rectangle two
    // calls with n = 5 return 5 and then 3. A negative n reads nothing.
    while (done < n && m_left) {
        if (bytes == 0 || m_format == kLPFCode7)
            pixels[done] = kLPixelColourUnreadable;
        else
            pixels[done] = LImageReadPixel(RowAt() + uint64_t(m_left0 + m_col) * bytes, m_format);
        ++done;
        Advance();
    }
    return done;
}

int LImageIterator::Set(const LPixelColour* pixels, int n)
{
    if (!pixels)
        return 0;
    const int bytes = LImageIteratorPixelBytes(m_format);
    int done = 0;
    // Moves the same position as Get, so changing pixels in place takes one iterator for reading
    // and another for writing.
    while (done < n && m_left) {
        if (bytes && m_format != kLPFCode7)
            LImageWritePixel(RowAt() + uint64_t(m_left0 + m_col) * bytes, m_format, pixels[done]);
        ++done;
        Advance();
    }
    return done;
}
