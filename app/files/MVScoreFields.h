#pragma once

// The field readers of the score file's records. Each takes a field only
// when its chunk has the type the field is written with; anything else is
// passed over whole, so that the next header is read where it stands. A
// value out of the given range, or a float that is not finite, leaves the
// target as it was.

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "library/core/LCharsets.h"
#include "library/core/LSDF.h"
#include "library/graphics/LGuiBrush.h"

template <class S>
bool MVReadIntField(LSDFReaderChunk<S>& chunk, int32_t& value)
{
    if (chunk.GetType() != kLSDFTypeInt) {
        chunk.Skip();
        return false;
    }
    int32_t v = 0;
    if (!chunk.ReadInt(v))
        return false;
    value = v;
    return true;
}

template <class S>
bool MVReadIntField(LSDFReaderChunk<S>& chunk, int32_t& value, int32_t low, int32_t high)
{
    int32_t v = 0;
    if (!MVReadIntField(chunk, v) || v < low || v > high)
        return false;
    value = v;
    return true;
}

template <class S>
bool MVReadFloatField(LSDFReaderChunk<S>& chunk, float& value, float low = -FLT_MAX, float high = FLT_MAX)
{
    if (chunk.GetType() != kLSDFTypeFloat) {
        chunk.Skip();
        return false;
    }
    float v = 0;
    if (!chunk.ReadFloat(v) || !std::isfinite(v) || v < low || v > high)
        return false;
    value = v;
    return true;
}

template <class S>
bool MVReadBoolField(LSDFReaderChunk<S>& chunk, bool& value)
{
    if (chunk.GetType() != kLSDFTypeBool) {
        chunk.Skip();
        return false;
    }
    bool v = false;
    if (!chunk.ReadBool(v))
        return false;
    value = v;
    return true;
}


// Offsets and positions within a stave, in stave heights: beyond this no
// bar or page reaches, and a larger value is damage.
constexpr float kMVLargestOffset = 10000.0f;

template <class S>
bool MVReadOffsetField(LSDFReaderChunk<S>& chunk, float& value)
{
    return MVReadFloatField(chunk, value, -kMVLargestOffset, kMVLargestOffset);
}

// The file keeps eight bits a channel; alpha is dropped.
template <class S>
bool MVReadColorField(LSDFReaderChunk<S>& chunk, LGuiColor& value)
{
    if (chunk.GetType() != kLSDFTypeColorRGBAUInt8) {
        chunk.Skip();
        return false;
    }
    LGuiColorAlpha c;
    if (!chunk.ReadColorRGBAUInt8(c))
        return false;
    value.red = c.red;
    value.green = c.green;
    value.blue = c.blue;
    return true;
}

template <class S>
bool MVReadTextField(LSDFReaderChunk<S>& chunk, LStringLongTemplate<char>& text)
{
    if (chunk.GetType() != kLSDFTypeString) {
        chunk.Skip();
        return false;
    }
    return chunk.ReadString(text);
}

// A text field into a fixed buffer, cut at a character boundary.
template <class S, size_t N>
bool MVReadTextField(LSDFReaderChunk<S>& chunk, char (&buffer)[N])
{
    LStringLongTemplate<char> text;
    if (!MVReadTextField(chunk, text))
        return false;
    utf8strlcpy(buffer, text.GetString(), N);
    return true;
}

// The children of a nested record, or nothing (and the chunk passed over)
// when it is not a container.
template <class S>
bool MVIsRecord(LSDFReaderChunk<S>& chunk)
{
    if (chunk.IsContainer())
        return true;
    chunk.Skip();
    return false;
}
