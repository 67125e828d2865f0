/*
 * Computes a SHA-1 digest over a message that arrives in pieces. Update gathers bytes in m_block
 * and runs the compression whenever 64 are there, while a 64-bit count of message bits grows in
 * two 32-bit halves. Result pads the remainder, compresses it and writes out the five state words;
 * after that the object takes no more bytes until Reset.
 */
#include "library/net/LSha1.h"

#include <cstring>

namespace {

uint32_t Sha1Rotate(uint32_t value, int bits)
{
    // bits must lie between 1 and 31, as a shift by 32 is undefined; the callers pass 1, 5 and 30.
    return (value << bits) | (value >> (32 - bits));
}

} // namespace

void LSha1::Reset()
{
    m_hash[0] = 0x67452301u;
    m_hash[1] = 0xEFCDAB89u;
    m_hash[2] = 0x98BADCFEu;
    m_hash[3] = 0x10325476u;
    m_hash[4] = 0xC3D2E1F0u;
    m_lengthLow = m_lengthHigh = 0;
    m_blockIndex = 0;
    std::memset(m_block, 0, sizeof m_block);
    m_computed = 0;
    m_corrupted = 0;
}

void LSha1::Update(const void* data, uint64_t length)
{
    if (length == 0)
        return;
    if (m_computed || m_corrupted || !data) {
        m_corrupted = 1;
        return;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (uint64_t i = 0; i < length && !m_corrupted; ++i) {
        m_block[m_blockIndex++] = bytes[i];
        m_lengthLow += 8;
        // The low half wraps to 0 every 2^32 bits (512 MiB) and carries into the high half; if
        // that wraps too, the length no longer fits the padding.
        if (m_lengthLow == 0 && ++m_lengthHigh == 0)
            m_corrupted = 1;
        if (m_blockIndex == 64)
            ProcessMessageBlock();
    }
}

bool LSha1::Result(uint8_t digest[20])
{
    if (m_corrupted)
        return false;
    // Padding changes the state, so it runs once; later calls read the same m_hash and give the
    // same digest.
    if (!m_computed) {
        PadMessage();
        std::memset(m_block, 0, sizeof m_block);
        m_lengthLow = m_lengthHigh = 0;
        m_computed = 1;
    }
    // Words go out high byte first: for i = 5, m_hash[1] is shifted right by 16.
    for (int i = 0; i < 20; ++i)
        digest[i] = static_cast<uint8_t>(m_hash[i / 4] >> (8 * (3 - i % 4)));
    return true;
}

void LSha1::ProcessMessageBlock()
{
    static const uint32_t kConstants[4] = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xCA62C1D6u};
    uint32_t w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = (static_cast<uint32_t>(m_block[4 * t]) << 24) | (static_cast<uint32_t>(m_block[4 * t + 1]) << 16) |
               (static_cast<uint32_t>(m_block[4 * t + 2]) << 8) | m_block[4 * t + 3];
    for (int t = 16; t < 80; ++t)
        w[t] = Sha1Rotate(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = m_hash[0], b = m_hash[1], c = m_hash[2], d = m_hash[3], e = m_hash[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f;
        if (t < 20)
            f = (b & c) | (~b & d);
        else if (t < 40 || t >= 60)
            f = b ^ c ^ d;
        else
            f = (b & c) | (b & d) | (c & d);
        const uint32_t temp = Sha1Rotate(a, 5) + f + e + w[t] + kConstants[t / 20];
        e = d;
        d = c;
        c = Sha1Rotate(b, 30);
        b = a;
        a = temp;
    }
    m_hash[0] += a;
    m_hash[1] += b;
    m_hash[2] += c;
    m_hash[3] += d;
    m_hash[4] += e;
    m_blockIndex = 0;
}

void LSha1::PadMessage()
{
    // No room for the 8 length bytes after the 0x80: one more block.
    if (m_blockIndex > 55) {
        // With 56 bytes waiting, 0x80 lands at index 56 and zeros fill up to 63.
        // ProcessMessageBlock sets the index back to 0, so the second block is zeros up to the
        // length.
        m_block[m_blockIndex++] = 0x80;
        while (m_blockIndex < 64)
            m_block[m_blockIndex++] = 0;
        ProcessMessageBlock();
        while (m_blockIndex < 56)
            m_block[m_blockIndex++] = 0;
    } else {
        m_block[m_blockIndex++] = 0x80;
        while (m_blockIndex < 56)
            m_block[m_blockIndex++] = 0;
    }
    for (int i = 0; i < 4; ++i) {
        m_block[56 + i] = static_cast<uint8_t>(m_lengthHigh >> (24 - 8 * i));
        m_block[60 + i] = static_cast<uint8_t>(m_lengthLow >> (24 - 8 * i));
    }
    ProcessMessageBlock();
}
