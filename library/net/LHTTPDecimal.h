#pragma once

#include <cstdint>

// The decimal digits at the start of the text as a number without sign;
// false when there are none or when they overflow 64 bits, so that a
// hostile length never wraps around.
inline bool LHTTPParseDecimal(const char* text, uint64_t& value)
{
    value = 0;
    if (*text < '0' || *text > '9')
        return false;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const uint64_t digit = static_cast<uint64_t>(*text - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}
