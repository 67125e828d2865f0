#pragma once

#include <cstdint>

#include "library/core/LDebugObject.h"

// Pixel formats by their fixed codes; -1 is no format (an empty buffer).
using pixelformat_t = int;

enum : pixelformat_t {
    kLPFNone = -1,
    kLPFB8G8R8A8 = 0,  // bytes blue, green, red, alpha (straight)
    kLPFB8G8R8 = 1,    // bytes blue, green, red
    kLPFB5G6R5 = 2,    // little-endian word: blue 0-4, green 5-10, red 11-15
    kLPFB5G5R5A1 = 3,  // little-endian word: blue 0-4, green 5-9, red 10-14, alpha 15
    kLPFB5G5R5X1 = 4,  // as 3, bit 15 unused
    kLPFR8G8B8A8 = 5,  // bytes red, green, blue, alpha
    kLPFR8G8B8 = 6,    // bytes red, green, blue
    kLPFCode7 = 7,     // a bare code of 32 bits per pixel
    kLPFCode4 = 8,     // a bare code of 4 bits per pixel
    kLPFI8 = 9,        // one byte, an index value
};

// 0 for a code outside 0-9.
int LImageGetBitsPerPixel(pixelformat_t format);

// How an image is sampled when it is scaled; codes 1 and 4 are in use.
enum LImageInterpolationMode : int32_t {};

// The shape of a raster image: pixel format, size in pixels, resolution in
// pixels per metre (0 unknown) and the distance in bytes between the starts
// of two rows.
class LImageFormat {
public:
    LImageFormat() = default;
    // Zero resolution and the default stride.
    LImageFormat(pixelformat_t format, int width, int height);

    // The resolutions stay as they are.
    void Set(pixelformat_t format, int width, int height, uint64_t stride);
    void SetDefaultAlignment() { m_stride = GetMinWidthBytes(); }
    // A row's bytes rounded up to a multiple of 4; 0 for an unknown format
    // or a width below 1.
    uint64_t GetMinWidthBytes() const;
    void SetResolution(int x, int y)
    {
        m_resolutionX = x;
        m_resolutionY = y;
    }

    pixelformat_t GetPixelFormat() const { return m_pixelFormat; }
    int GetWidthPixels() const { return m_width; }
    int GetHeightPixels() const { return m_height; }
    uint64_t GetWidthBytes() const { return m_stride; }
    int GetResolutionX() const { return m_resolutionX; }
    int GetResolutionY() const { return m_resolutionY; }
    // A format other than -1 and both sides above 0.
    bool IsValid() const { return m_pixelFormat != kLPFNone && m_width > 0 && m_height > 0; }
    bool IsSameSize(const LImageFormat& other) const
    {
        return m_width == other.m_width && m_height == other.m_height;
    }
    bool IsSamePixelFormat(const LImageFormat& other) const
    {
        return m_pixelFormat == other.m_pixelFormat;
    }

private:
    pixelformat_t m_pixelFormat = kLPFNone;
    int m_width = 0;
    int m_height = 0;
    int m_resolutionX = 0;
    int m_resolutionY = 0;
    uint64_t m_stride = 0;
};

// A raster image: a format and an owned pixel store of height x stride
// bytes, row 0 at the lowest address being the top row, 64-byte aligned.
// Allocation failures leave the buffer empty; callers test IsValid().
class LImageBuffer : public LDebugObject {
public:
    // Stores of this size or more are never made.
    static constexpr uint64_t kMaxStoreBytes = uint64_t(1) << 32;

    LImageBuffer() = default;
    // With allocate false only the format is recorded: the buffer has no
    // pixels and is not valid until it is allocated.
    LImageBuffer(const LImageFormat& format, bool allocate);
    LImageBuffer(const LImageBuffer&) = delete;
    LImageBuffer& operator=(const LImageBuffer&) = delete;
    ~LImageBuffer();

    bool IsValid() const { return m_data && m_format.IsValid(); }
    const LImageFormat& GetFormat() const { return m_format; }
    pixelformat_t GetPixelFormat() const { return m_format.GetPixelFormat(); }
    int GetWidthPixels() const { return m_format.GetWidthPixels(); }
    int GetHeightPixels() const { return m_format.GetHeightPixels(); }
    uint64_t GetWidthBytes() const { return m_format.GetWidthBytes(); }
    // Null without pixels.
    unsigned char* GetData() { return m_data; }
    const unsigned char* GetData() const { return m_data; }

    bool AllocateNewBuffer(const LImageFormat& format) { return AllocateNewBufferInternal(format, 0); }
    // The stride is the given one, else the format's, else the minimum; one
    // shorter than a row's pixels leaves the buffer empty. A store between
    // half of and the whole new size is kept (its bytes then undefined).
    bool AllocateNewBufferInternal(const LImageFormat& format, uint64_t stride);
    // A format of the same pixel format, size and stride only replaces the
    // format (a change of resolution keeps the pixels); any other gets a new
    // store as AllocateNewBuffer does. False when that fails.
    bool SetFormat(const LImageFormat& format);
    // Empty: the invalid format and no pixels.
    void Destroy();
    // Moves the source's pixels and format here and leaves it empty; an
    // empty source leaves this buffer as it is.
    void Assign(LImageBuffer& source);
    // Zero bytes: black, and transparent where the format has alpha.
    void ClearBlackTransparent();

private:
    void FreeStore();

    LImageFormat m_format;
    unsigned char* m_block = nullptr;
    unsigned char* m_data = nullptr;
    uint64_t m_capacity = 0;
};

// Copies the pixels row by row; false (and nothing copied) unless both
// buffers have pixels of the same format and size.
bool LImageBufferCopy(LImageBuffer& to, const LImageBuffer& from);

// A pixel as the iterators hand it over: blue in bits 0-7, green 8-15, red
// 16-23, alpha 24-31; for index images (kLPFI8) the index in bits 0-7.
using LPixelColour = uint32_t;
// What a read of a format the iterators cannot read yields.
constexpr LPixelColour kLPixelColourUnreadable = 0xFFFF00FFu;

// The order in which the iterators walk a buffer.
using LImageScanOrder = int;
constexpr LImageScanOrder kLImageScanTopDown = 0;  // rows from the top, each left to right
constexpr LImageScanOrder kLImageScanBottomUp = 5; // rows from the bottom, each left to right

// Walks the pixels of a buffer, or of a rectangle of it (clipped to the
// buffer), in a scan order. An empty buffer, an empty rectangle or an
// unknown scan order gives no pixels at all.
class LImageConstIterator {
public:
    LImageConstIterator(const LImageBuffer& buffer, LImageScanOrder order);
    LImageConstIterator(const LImageBuffer& buffer, int x, int y, int width, int height, LImageScanOrder order);

    // Reads up to n pixels and advances; the count read (0 at the end).
    // Formats 0-6 give straight colours (alpha 255 where the format has
    // none; 5 and 6-bit channels widened so that full scale stays 255),
    // kLPFI8 its index, any other format kLPixelColourUnreadable.
    int Get(LPixelColour* pixels, int n);
    bool IsAtEnd() const { return m_left == 0; }
    // The pixels not read yet.
    uint64_t GetPixelsLeft() const { return m_left; }

protected:
    void Start(const LImageBuffer& buffer, int x, int y, int width, int height, LImageScanOrder order);
    // The row's first byte and the column at the current position.
    unsigned char* RowAt() const;
    void Advance();

    unsigned char* m_data = nullptr;
    uint64_t m_stride = 0;
    pixelformat_t m_format = kLPFNone;
    int m_left0 = 0, m_top = 0, m_width = 0, m_height = 0;
    int m_col = 0, m_row = 0; // within the rectangle, in walking order
    bool m_bottomUp = false;
    uint64_t m_left = 0;
};

// The writable counterpart: each value is stored in the buffer's format
// (8-bit channels narrowed to 5 or 6 bits for the 16-bit formats, the low
// byte for kLPFI8); formats it cannot write take nothing, but the position
// still advances.
class LImageIterator : public LImageConstIterator {
public:
    LImageIterator(LImageBuffer& buffer, LImageScanOrder order) : LImageConstIterator(buffer, order) {}
    LImageIterator(LImageBuffer& buffer, int x, int y, int width, int height, LImageScanOrder order)
        : LImageConstIterator(buffer, x, y, width, height, order)
    {
    }

    // Writes up to n pixels and advances; the count taken.
    int Set(const LPixelColour* pixels, int n);
};
