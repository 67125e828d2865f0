#pragma once

// Field readers shared by the image decoders, for the file and the memory
// input streams: each is false when fewer bytes than asked are there.

#include <cstdint>

template <class S>
bool LImageStreamGet(S& stream, void* data, uint64_t n)
{
    return stream.IsOpen() && stream.Read(data, n) == n;
}

template <class S>
bool LImageStreamGetU8(S& stream, uint8_t& value)
{
    return LImageStreamGet(stream, &value, 1);
}

template <class S>
bool LImageStreamGetLE16(S& stream, uint16_t& value)
{
    unsigned char b[2];
    if (!LImageStreamGet(stream, b, 2))
        return false;
    value = uint16_t(b[0] | b[1] << 8);
    return true;
}

template <class S>
bool LImageStreamGetLE32(S& stream, uint32_t& value)
{
    unsigned char b[4];
    if (!LImageStreamGet(stream, b, 4))
        return false;
    value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

template <class S>
bool LImageStreamGetBE16(S& stream, uint16_t& value)
{
    unsigned char b[2];
    if (!LImageStreamGet(stream, b, 2))
        return false;
    value = uint16_t(b[0] << 8 | b[1]);
    return true;
}

template <class S>
bool LImageStreamGetBE32(S& stream, uint32_t& value)
{
    unsigned char b[4];
    if (!LImageStreamGet(stream, b, 4))
        return false;
    value = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
    return true;
}

// Moves forward by n bytes; false, the position unchanged, when the data
// ends first.
template <class S>
bool LImageStreamSkip(S& stream, uint64_t n)
{
    if (!stream.IsOpen() || n > uint64_t(INT64_MAX) || !stream.HasBytesLeft64(n))
        return false;
    return n == 0 || stream.SeekOffset64(int64_t(n));
}

// Whether at least n bytes remain.
template <class S>
bool LImageStreamHas(S& stream, uint64_t n)
{
    return stream.IsOpen() && stream.HasBytesLeft64(n);
}
