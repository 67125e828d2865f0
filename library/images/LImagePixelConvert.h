#pragma once

#include <cstdint>

#include "library/images/LImageBuffer.h"

// The pixel types of the direct-colour formats 0-6. All are byte arrays
// (alignment 1), so rows of any stride can be walked; the 16-bit layouts are
// little-endian words read and written byte by byte.
struct LPFB8G8R8A8 {
    uint8_t b, g, r, a;
};
struct LPFB8G8R8 {
    uint8_t b, g, r;
};
struct LPFR8G8B8A8 {
    uint8_t r, g, b, a;
};
struct LPFR8G8B8 {
    uint8_t r, g, b;
};
// The three 16-bit types share their word access and nothing else.
struct LPFWord16 {
    uint8_t lo, hi;
    uint16_t Word() const { return static_cast<uint16_t>(lo | hi << 8); }
    void SetWord(uint16_t w)
    {
        lo = static_cast<uint8_t>(w);
        hi = static_cast<uint8_t>(w >> 8);
    }
};
struct LPFB5G6R5 : LPFWord16 {};
struct LPFB5G5R5A1 : LPFWord16 {};
struct LPFB5G5R5X1 : LPFWord16 {};

static_assert(sizeof(LPFB8G8R8A8) == 4 && sizeof(LPFB8G8R8) == 3 && sizeof(LPFB5G6R5) == 2 &&
              sizeof(LPFB5G5R5A1) == 2 && sizeof(LPFB5G5R5X1) == 2 && sizeof(LPFR8G8B8A8) == 4 &&
              sizeof(LPFR8G8B8) == 3);

// Converts count consecutive pixels; the ranges do not overlap. Channel
// rules: 8 to 5 or 6 bits keeps the top bits, 5 or 6 to 8 bits replicates
// the channel's own bits (0 stays 0, full scale becomes 255); alpha 255 from
// a type without alpha, the alpha bit from alpha >= 128 and back to 0 or
// 255; a B5G5R5X1 destination keeps its bit 15, except from B5G5R5A1, and
// between B5G5R5A1 and B5G5R5X1 the words are copied as they are.
// Instances exist for every ordered pair of two different types except
// B8G8R8A8 from B8G8R8 (ConvertPixelsRGB_To_RGBA), B8G8R8 from R8G8B8,
// R8G8B8 from R8G8B8A8 and B5G5R5X1 from R8G8B8 (the conversion driver
// serves those through the code of a sibling pair).
template <class Dst, class Src>
void ConvertPixels(Dst* out, const Src* in, unsigned long count);

// The three bytes in their order and a fourth byte 255.
void ConvertPixelsRGB_To_RGBA(LPFB8G8R8A8* out, const LPFB8G8R8* in, unsigned long count);

// One whole-image conversion: false when the sizes differ.
using LPFConvertFunc = bool (*)(LImageBuffer& dst, const LImageBuffer& src);

// Converts every pixel of src into dst, which carries the wanted format,
// width and height; a dst without pixels gets a store for its own format
// and stride. Formats 0-6 convert pair by pair; the same format is copied;
// any pair involving 7, 8 or 9 with another format cannot be converted.
// False, with dst as it was, for an invalid src, a dst of another size or
// without a format, or a pair that cannot be converted.
bool LConvertPixelFormat(LImageBuffer& dst, const LImageBuffer& src);

// The whole-image routines of the pairs, walking both buffers row by row.
template <class Dst, class Src>
bool LConvertPixelFormatRGB(LImageBuffer& dst, const LImageBuffer& src);
// B8G8R8 to B8G8R8A8 and R8G8B8 to R8G8B8A8: byte order kept, alpha 255.
bool LConvertPixelFormatRGBtoRGBA(LImageBuffer& dst, const LImageBuffer& src);

// The black-and-white effect: no settings.
struct LImageProcessBlackAndWhite {};

template <class Process>
void LApplyImageProcess(LImageBuffer& image, Process& process);

// Replaces red, green and blue of every pixel of formats 0-6 by the grey
// (76 x red + 155 x green + 25 x blue) / 256 of the 8-bit channels; alpha,
// the alpha bit and the unused bit 15 stay. Other formats stay as they are.
template <>
void LApplyImageProcess<LImageProcessBlackAndWhite>(LImageBuffer& image, LImageProcessBlackAndWhite& process);
