#pragma once

// Small text encoders: Base64 both ways, percent-encoding of URI components
// and HTML escaping. All write through the library's writers, so one routine
// fills a growable string or a fixed buffer. The ...ToWriter... routines
// leave Finish to their caller, as the formatter does.

#include <cstdint>

#include "library/core/LString.h"
#include "library/core/LVector.h"

// Base64 flags.
constexpr uint32_t kLBase64NoPadding = 1;    // no '=' filling of the last group
constexpr uint32_t kLBase64NoLineBreaks = 2; // no CR LF after every 76 characters

// Room the Base64 text of count bytes needs; never below the real length.
uint64_t Base64EncodeGetRequiredLength(uint64_t count, uint32_t flags);

// 0-63 for a character of the Base64 alphabet, -1 for every other one.
int DecodeBase64Char(int character);

template <class W, class T>
concept LEncodersWriter = requires(W& writer, T unit) {
    writer.AddChar(unit);
    writer.GetLength();
};

// The Base64 text of the bytes through the writer; the writer's own limit
// applies. A CR LF pair follows every 76 characters unless flag 2 is set.
template <class T, class W>
    requires LEncodersWriter<W, T>
void LBase64Encode(const unsigned char* bytes, uint64_t count, W& writer, uint32_t flags)
{
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (!bytes)
        return;
    const bool breakLines = (flags & kLBase64NoLineBreaks) == 0;
    uint64_t column = 0;
    auto put = [&](char c) {
        writer.AddChar(static_cast<T>(c));
        if (breakLines && ++column == 76) {
            writer.AddChar(static_cast<T>('\r'));
            writer.AddChar(static_cast<T>('\n'));
            column = 0;
        }
    };
    uint64_t i = 0;
    for (; count - i >= 3; i += 3) {
        const uint32_t v = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        put(kAlphabet[(v >> 18) & 63]);
        put(kAlphabet[(v >> 12) & 63]);
        put(kAlphabet[(v >> 6) & 63]);
        put(kAlphabet[v & 63]);
    }
    const uint64_t rest = count - i;
    if (rest == 0)
        return;
    uint32_t v = uint32_t(bytes[i]) << 16;
    if (rest == 2)
        v |= uint32_t(bytes[i + 1]) << 8;
    put(kAlphabet[(v >> 18) & 63]);
    put(kAlphabet[(v >> 12) & 63]);
    if (rest == 2)
        put(kAlphabet[(v >> 6) & 63]);
    if ((flags & kLBase64NoPadding) == 0) {
        if (rest == 1)
            put('=');
        put('=');
    }
}

// Replaces the string by the Base64 text of the bytes.
template <class T>
void LBase64Encode(const unsigned char* bytes, uint64_t count, LStringLongTemplate<T>& string,
                   uint32_t flags);

// The Base64 text into a caller buffer of 260 units: at most 259 characters,
// the rest dropped.
template <class T>
void LBase64Encode(const unsigned char* bytes, uint64_t count, T* buffer, uint32_t flags);

// Decodes at most count characters of text, stopping at a zero byte;
// characters outside the alphabet are skipped. The array's size is the
// number of bytes decoded (0 when memory ran out).
template <class T>
void LBase64Decode(const T* text, uint64_t count, LSizedArray<unsigned char>& bytes);

// Percent-encoding of a URI component, one byte: letters, digits and
// "!-._~" stay, every other byte becomes '%' and two upper-case hexadecimal
// digits.
template <class W>
void LURIEncodeToWriterDirect(W& writer, char c)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '!' || u == '-' ||
        u == '.' || u == '_' || u == '~') {
        writer.AddChar(c);
        return;
    }
    writer.AddChar('%');
    writer.AddChar(kHex[u >> 4]);
    writer.AddChar(kHex[u & 15]);
}

// The same for every byte of a text.
template <class W>
void LURIEncodeToWriterDirect(W& writer, const char* text)
{
    if (text)
        for (; *text; ++text)
            LURIEncodeToWriterDirect(writer, *text);
}

// A hexadecimal digit's value; anything else counts as 0.
inline unsigned LURIDecodeHexDigit(char c)
{
    const int v = LHexDigitValue(c);
    return v < 0 ? 0u : unsigned(v);
}

// Percent-decoding: '+' is a blank, "%hh" a byte (a character that is no
// hexadecimal digit counts as 0; bytes of value 0 are dropped); an escape
// cut short by the end consumes what is there and ends the decoding. The
// stop forms end before the first stop character (tested before each
// character, so a leading one consumes nothing). Returns the number of
// text characters consumed.
template <class W>
uint64_t LURIDecodeToWriterDirect(W& writer, const char* text, const char* stops)
{
    if (!text)
        return 0;
    uint64_t i = 0;
    for (;;) {
        const char c = text[i];
        if (c == 0 || (stops && std::strchr(stops, c)))
            return i;
        if (c == '+') {
            writer.AddChar(' ');
            ++i;
        } else if (c == '%') {
            if (text[i + 1] == 0)
                return i + 1;
            if (text[i + 2] == 0)
                return i + 2;
            const unsigned value = LURIDecodeHexDigit(text[i + 1]) * 16 + LURIDecodeHexDigit(text[i + 2]);
            if (value != 0)
                writer.AddChar(static_cast<char>(value));
            i += 3;
        } else {
            writer.AddChar(c);
            ++i;
        }
    }
}

template <class W>
uint64_t LURIDecodeToWriterDirect(W& writer, const char* text)
{
    return LURIDecodeToWriterDirect(writer, text, static_cast<const char*>(nullptr));
}

template <class W>
uint64_t LURIDecodeToWriterDirect(W& writer, const char* text, char stop)
{
    const char stops[2] = {stop, 0};
    return LURIDecodeToWriterDirect(writer, text, stops);
}

// Escapes '&', '<', '>' and '"' for HTML text; everything else, the
// apostrophe included, passes unchanged.
template <class W>
void LHTMLEncodeToWriterSimple(W& writer, const char* text)
{
    if (!text)
        return;
    for (const char* p = text; *p; ++p) {
        const char* entity = nullptr;
        switch (*p) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '"': entity = "&quot;"; break;
        default: break;
        }
        if (entity) {
            for (; *entity; ++entity)
                writer.AddChar(*entity);
        } else {
            writer.AddChar(*p);
        }
    }
}
