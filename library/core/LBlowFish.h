#pragma once

// The Blowfish block cipher (16 rounds) with which stored secrets are
// enciphered. Blocks are handled in ECB mode, each 8-byte block read as two
// little-endian 32-bit halves: stored secrets depend on that byte order.

#include <cstdint>

#include "library/core/LDebugObject.h"

class LBlowFish : public LDebugObject {
public:
    // Starts with the standard initial tables, as if keyed with nothing.
    LBlowFish();

    // The key schedule from a zero-terminated phrase; an empty phrase
    // changes nothing.
    void SetKey(const char* phrase);
    // The key schedule from raw key bytes, zero bytes included; the bytes
    // are used cyclically. No bytes change nothing.
    void SetKey(const unsigned char* key, uint64_t count);

    // Enciphers or deciphers count bytes in place, 8 at a time; a trailing
    // part of fewer than 8 bytes is left as it is.
    void Encode(unsigned char* data, uint64_t count);
    void Decode(unsigned char* data, uint64_t count);

    // One block as its two 32-bit halves.
    void Blowfish_encipher(uint32_t& left, uint32_t& right) const;
    void Blowfish_decipher(uint32_t& left, uint32_t& right) const;

private:
    uint32_t F(uint32_t x) const;

    uint32_t m_p[18];
    uint32_t m_s[4][256];
};
