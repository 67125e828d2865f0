#pragma once

#include <cstdint>
#include <cstring>

// Signatures of what a layout result depends on, so that a pass can tell
// that its inputs did not change without keeping them: FNV-1a over the
// values' bytes.
constexpr uint64_t kMVLayoutSignatureStart = 14695981039346656037ull;

inline uint64_t MVLayoutMix(uint64_t h, uint64_t v)
{
    for (int i = 0; i < 8; ++i) {
        h ^= (v >> (8 * i)) & 0xFF;
        h *= 1099511628211ull;
    }
    return h;
}

inline uint64_t MVLayoutMixFloat(uint64_t h, float f)
{
    uint32_t bits = 0;
    static_assert(sizeof bits == sizeof f);
    std::memcpy(&bits, &f, sizeof bits);
    return MVLayoutMix(h, bits);
}
