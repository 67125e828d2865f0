#pragma once

#include <cstdint>

#include "library/sound/LSoundSource.h"

class LWriteFileRef;

// MOH files: parts of adaptively predicted speech or music, each decoded
// at the open into a raw 16-bit file of the temporary folder, then played
// one after the other as one 11,025 Hz mono source.

// The decoding state of one part.
class LMOHDecompressor {
public:
    static constexpr int kMaxInputBytes = 4096;
    static constexpr int kBatchSamples = 4096;

    // count: the part header's sample count (negative: the 12-bit variant).
    explicit LMOHDecompressor(int32_t count);

    // Decodes what it can of length bytes (at most 4,096) and appends the
    // samples to the part's file; returns the bytes consumed, so that the
    // caller gives back the rest. Once the part's samples and its check
    // byte are in, nothing more is consumed.
    short Ucp(unsigned char* data, short length, LWriteFileRef& out);

    bool IsDone() const { return m_checked; }
    bool HasError() const { return m_error != 0; }
    int GetSamplesLeft() const { return m_samplesLeft; }

private:
    // The next bits, most significant first, pulling bytes from data;
    // false (nothing taken from the buffer) when they ran out.
    bool GetBits(int count, uint32_t& value, const unsigned char* data, int length, int& used);

    uint8_t m_error = 0;
    uint32_t m_bitBuffer = 0;
    uint8_t m_bitCount = 0;
    uint8_t m_groupLeft = 0;
    uint8_t m_width = 0;
    int16_t m_p1 = 0;
    int16_t m_a = 0;
    int16_t m_p2 = 0;
    int16_t m_b = 0;
    uint8_t m_checkSum = 0x7D;
    int m_samplesLeft;
    bool m_eightBit;
    // Whether the check byte after the last sample was read.
    bool m_checked = false;
};

class LMOHSource {
public:
    static constexpr int kHeaderBytes = 22;
    static constexpr int kPartHeaderBytes = 12;
    static constexpr int kRate = 11025;
    // Real files hold a handful of parts; each kept part holds a file open
    // while the source lives, so a hostile file must not hold them all.
    static constexpr unsigned kMaxParts = 256;

    static LSoundSource OpenSource(const char* path);
};
