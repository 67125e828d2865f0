/*
 * Turns integers into bytes of a fixed order by shifting, so the output is the same on any host,
 * and sends them through LImageStreamPut, where a short write becomes false.
 */
#pragma once

// Field writers shared by the image encoders: each is false when the
// stream has no file or took fewer bytes than given.

#include <cstdint>

template <class S>
bool LImageStreamPut(S& stream, const void* data, uint64_t n)
{
    return stream.IsOpen() && stream.WriteBase(data, n) == n;
}

// Keeps the low 8 bits only: 0x1FF is written as FF.
template <class S>
bool LImageStreamPutU8(S& stream, uint32_t value)
{
    const unsigned char b = static_cast<unsigned char>(value);
    return LImageStreamPut(stream, &b, 1);
}

// Low byte first, the upper 16 bits dropped: 0x4D42 goes out as 42 4D.
template <class S>
bool LImageStreamPutLE16(S& stream, uint32_t value)
{
    const unsigned char b[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    return LImageStreamPut(stream, b, 2);
}

template <class S>
bool LImageStreamPutLE32(S& stream, uint32_t value)
{
    const unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return LImageStreamPut(stream, b, 4);
}

// High byte first: 0x59A66A95 goes out as 59 A6 6A 95.
template <class S>
bool LImageStreamPutBE32(S& stream, uint32_t value)
{
    const unsigned char b[4] = {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                                static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    return LImageStreamPut(stream, b, 4);
}

// The open check comes first, so SeekBase is not called on a stream that is not open.
template <class S>
bool LImageStreamSeek(S& stream, uint64_t position)
{
    return stream.IsOpen() && stream.SeekBase(position);
}
