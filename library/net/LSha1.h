#pragma once

#include <cstdint>

// SHA-1 (FIPS 180-4) in the record layout of the RFC 3174 reference code.
// Bytes are added with Update; Result pads once and gives the 20-byte
// digest. A corrupted digest (a message of 2^64 bits or more, or bytes
// added after the result) is the caller's to test.
class LSha1 {
public:
    LSha1() { Reset(); }

    void Reset();
    void Update(const void* data, uint64_t length);
    // Pads on the first call; false when the digest is corrupted.
    bool Result(uint8_t digest[20]);

    void PadMessage();
    void ProcessMessageBlock();

    uint32_t m_hash[5];
    uint32_t m_lengthLow;
    uint32_t m_lengthHigh;
    uint16_t m_blockIndex;
    uint8_t m_block[64];
    uint8_t m_computed;
    uint8_t m_corrupted;
};
