#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Signatures of what a layout result depends on, so that a pass can tell
// that its inputs did not change without keeping them. Each value is
// scrambled and folded in by steps that are one-to-one in the running
// value, so a change to any single value always changes the signature; a
// whole word per step, where a byte-wise hash spent eight dependent
// multiplies on it (a score's lyrics alone are hashed by the ten thousand
// at every layout).
constexpr uint64_t kMVLayoutSignatureStart = 14695981039346656037ull;

inline uint64_t MVLayoutMix(uint64_t h, uint64_t v)
{
    v *= 0x87c37b91114253d5ull;
    v = v << 31 | v >> 33;
    v *= 0x4cf5ad432745937full;
    h ^= v;
    h = h << 27 | h >> 37;
    return h * 5 + 0x52dce729;
}

inline uint64_t MVLayoutMixFloat(uint64_t h, float f)
{
    uint32_t bits = 0;
    static_assert(sizeof bits == sizeof f);
    std::memcpy(&bits, &f, sizeof bits);
    return MVLayoutMix(h, bits);
}

// The bytes eight at a time, then their count.
inline uint64_t MVLayoutMixBytes(uint64_t h, const char* s, size_t n)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, s + i, 8);
        h = MVLayoutMix(h, w);
    }
    if (i < n) {
        uint64_t w = 0;
        std::memcpy(&w, s + i, n - i);
        h = MVLayoutMix(h, w);
    }
    return MVLayoutMix(h, n);
}
