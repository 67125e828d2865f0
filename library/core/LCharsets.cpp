/*
 * Converts zero-terminated text between UTF-8, UTF-16 and UTF-32, and measures, indexes and cuts
 * UTF-8 by characters. The public functions are built on small decoders and encoders that handle
 * one code point at a time. Decoding UTF-8 is strict and stops at the first ill-formed sequence,
 * whereas lone surrogates and out-of-range values met on the other routes become U+FFFD and the
 * conversion goes on. The converters reserve one place for the terminator and write a character
 * whole or not at all. Counting and cutting look only at lead bytes and lengths, so they also work
 * on ill-formed text.
 */
#include "library/core/LCharsets.h"

#include <cstring>

namespace {
namespace LCharsetsImpl {

constexpr char32_t kReplacement = 0xFFFD;

const unsigned char* Bytes(const char* text)
{
    return reinterpret_cast<const unsigned char*>(text ? text : "");
}

// The sequence length a lead byte announces.
inline uint32_t LeadLength(unsigned char lead)
{
    // A stray continuation byte (0x80 to 0xBF) counts as a character of one byte, so scans always
    // move on. The lengths 5 and 6 matter only for counting and cutting, since DecodeUTF8 refuses
    // leads above 0xF4.
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF8)
        return 4;
    if (lead < 0xFC)
        return 5;
    return 6;
}

// The bytes a character takes, its sequence cut at the terminator.
inline uint64_t CharBytes(const unsigned char* p)
{
    // The caller must have checked that p is not at the terminator, because the result is at least
    // 1 and would step past it. A 0xE2 lead with just one byte after it before the terminator
    // gives 2, not 3.
    const uint32_t n = LeadLength(*p);
    uint64_t i = 1;
    while (i < n && p[i])
        ++i;
    return i;
}

inline bool IsSurrogate(char32_t v) { return v >= 0xD800 && v <= 0xDFFF; }

// Decodes one well-formed UTF-8 sequence at p (not at the terminator) and
// returns its length, or 0 when it is ill-formed. Every following byte is
// checked before the next is read, so a sequence cut by the terminator is
// never read past it. Well-formed sequences exclude surrogates and values
// beyond U+10FFFF by construction.
inline uint32_t DecodeUTF8(const unsigned char* p, char32_t& codePoint)
{
    const unsigned char lead = p[0];
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    // 0x80 to 0xBF cannot start a sequence, 0xC0 and 0xC1 could only start overlong forms, and
    // leads above 0xF4 would pass U+10FFFF.
    if (lead < 0xC2 || lead > 0xF4)
        return 0;
    // Four leads narrow the range of the second byte: 0xE0 and 0xF0 to shut out overlong forms,
    // 0xED to shut out surrogates, 0xF4 to stay within U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead == 0xE0)
        low = 0xA0;
    else if (lead == 0xED)
        high = 0x9F;
    else if (lead == 0xF0)
        low = 0x90;
    else if (lead == 0xF4)
        high = 0x8F;
    if (p[1] < low || p[1] > high)
        return 0;
    const uint32_t n = LeadLength(lead);
    // The mask keeps the payload bits of the lead, 0x0F for n = 3. E2 82 AC runs 0x2, then 0x82,
    // then 0x20AC.
    char32_t v = lead & (0x7F >> n);
    v = (v << 6) | (p[1] & 0x3F);
    for (uint32_t i = 2; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        v = (v << 6) | (p[i] & 0x3F);
    }
    codePoint = v;
    return n;
}

// The UTF-8 form of a code point; surrogates and values from 0x110000 on
// become U+FFFD and set replaced.
inline uint32_t EncodeUTF8(char32_t v, unsigned char* out, bool& replaced)
{
    if (v > 0x10FFFF || IsSurrogate(v)) {
        v = kReplacement;
        replaced = true;
    }
    if (v < 0x80) {
        out[0] = static_cast<unsigned char>(v);
        return 1;
    }
    if (v < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (v >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (v & 0x3F));
        return 2;
    }
    if (v < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (v >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (v & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (v >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((v >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (v & 0x3F));
    return 4;
}

// Reads one code point from UTF-16 at p (not at the terminator) and
// returns the units it took: a high surrogate followed by a low one is a
// pair; any other surrogate unit stands alone as U+FFFD.
inline uint32_t DecodeUTF16(const char16_t* p, char32_t& codePoint)
{
    const char32_t u = p[0];
    if (!IsSurrogate(u)) {
        codePoint = u;
        return 1;
    }
    // Reading p[1] is within the text: p[0] is not the terminator, so p[1] is at worst the
    // terminator, which fails the range test.
    if (u <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
        // The constant takes off both surrogate bases and adds the 0x10000 offset in one step:
        // (0xD800 << 10) + 0xDC00 - 0x10000 = 0x35FDC00. D83D DE00 gives 0x1F600.
        codePoint = (u << 10) + p[1] - 0x35FDC00;
        return 2;
    }
    codePoint = kReplacement;
    return 1;
}

// The UTF-16 form of a code point; surrogates and values beyond U+10FFFF
// become U+FFFD.
inline uint32_t EncodeUTF16(char32_t v, char16_t* out)
{
    if (v > 0x10FFFF || IsSurrogate(v))
        v = kReplacement;
    if (v < 0x10000) {
        out[0] = static_cast<char16_t>(v);
        return 1;
    }
    out[0] = static_cast<char16_t>(0xD800 + ((v - 0x10000) >> 10));
    // No subtraction is needed here, as 0x10000 has its low ten bits clear. U+1F600 becomes D83D
    // DE00.
    out[1] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    return 2;
}

// Shared by the char32_t and wchar_t entry points. A replaced value marks the result ill-formed
// but does not stop the loop; running out of room does stop it and overrides that mark.
template <class U>
uint32_t UTF8FromUTF32(char* out, const U* text, uint64_t capacity)
{
    static constexpr U kNoText = 0;
    if (!text)
        text = &kNoText;
    // With no place even for a terminator nothing is written, and only a non-empty text counts as
    // not fitting.
    if (!out || capacity == 0)
        return *text ? kLCharsetsOutputFull : kLCharsetsAllConverted;
    const uint64_t room = capacity - 1;
    uint64_t n = 0;
    uint32_t status = kLCharsetsAllConverted;
    for (; *text; ++text) {
        unsigned char bytes[4];
        bool replaced = false;
        // A negative wchar_t turns into a value far above 0x10FFFF in this cast and so comes out
        // as U+FFFD.
        const uint32_t length = EncodeUTF8(static_cast<char32_t>(*text), bytes, replaced);
        // n never exceeds room, so the subtraction cannot wrap.
        if (length > room - n) {
            status = kLCharsetsOutputFull;
            break;
        }
        std::memcpy(out + n, bytes, length);
        n += length;
        if (replaced)
            status = kLCharsetsIllFormed;
    }
    out[n] = 0;
    return status;
}

// UTF-16 to UTF-8 into capacity bytes; returns the bytes written.
uint64_t UTF8FromUTF16(char* out, const char16_t* text, uint64_t capacity)
{
    if (!out || capacity == 0)
        return 0;
    const uint64_t room = capacity - 1;
    uint64_t n = 0;
    if (text) {
        while (*text) {
            char32_t codePoint;
            const uint32_t units = DecodeUTF16(text, codePoint);
            unsigned char bytes[4];
            bool replaced = false;
            const uint32_t length = EncodeUTF8(codePoint, bytes, replaced);
            if (length > room - n)
                break;
            std::memcpy(out + n, bytes, length);
            n += length;
            text += units;
        }
    }
    out[n] = 0;
    return n;
}

// UTF-8 to UTF-16 into capacity units, ending at the first ill-formed
// sequence; returns the units written.
uint64_t UTF16FromUTF8(char16_t* out, const char* text, uint64_t capacity)
{
    if (!out || capacity == 0)
        return 0;
    const uint64_t room = capacity - 1;
    uint64_t n = 0;
    for (const unsigned char* p = Bytes(text); *p;) {
        char32_t codePoint;
        const uint32_t length = DecodeUTF8(p, codePoint);
        if (length == 0)
            break;
        char16_t units[2];
        const uint32_t count = EncodeUTF16(codePoint, units);
        // A surrogate pair is never split: with one unit of room left, a character beyond U+FFFF
        // ends the output.
        if (count > room - n)
            break;
        out[n++] = units[0];
        if (count == 2)
            out[n++] = units[1];
        p += length;
    }
    out[n] = 0;
    return n;
}

void UTF16StringFromUTF8(LStringLongTemplate<char16_t>& out, const char* text, uint64_t length)
{
    out.Empty();
    // UTF-8 never takes fewer bytes than UTF-16 takes units (4 bytes give 2 units), so length + 1
    // units are enough. The first test keeps that sum from wrapping to 0.
    if (length == UINT64_MAX || !out.GrowToSize(length + 1))
        return;
    out.SetLength(UTF16FromUTF8(out.GetBuffer(), text, length + 1));
}

// 0xFE and 0xFF are skipped like continuation bytes when walking back, so a cut never takes them
// for a lead.
inline bool IsContinuationForCut(unsigned char b) { return (b >= 0x80 && b <= 0xBF) || b >= 0xFE; }

} // namespace LCharsetsImpl
} // namespace

uint32_t LCopyUTF32FromUTF8Native(char32_t* out, const char* text, uint64_t capacity)
{
    const unsigned char* p = LCharsetsImpl::Bytes(text);
    if (!out || capacity == 0)
        return *p ? kLCharsetsOutputFull : kLCharsetsAllConverted;
    const uint64_t room = capacity - 1;
    uint64_t n = 0;
    uint32_t status = kLCharsetsAllConverted;
    while (*p) {
        // Room is tested before decoding, so a full buffer is reported as full even when the next
        // sequence is ill-formed.
        if (n == room) {
            status = kLCharsetsOutputFull;
            break;
        }
        char32_t codePoint;
        const uint32_t length = LCharsetsImpl::DecodeUTF8(p, codePoint);
        if (length == 0) {
            status = kLCharsetsIllFormed;
            break;
        }
        out[n++] = codePoint;
        p += length;
    }
    out[n] = 0;
    return status;
}

uint32_t LCopyUTF8FromUTF32Native(char* out, const char32_t* text, uint64_t capacity)
{
    return LCharsetsImpl::UTF8FromUTF32(out, text, capacity);
}

uint32_t LCopyUTF8FromUTF32(char* out, const wchar_t* text, uint64_t capacity)
{
    // Keeps the build from passing on platforms where wchar_t is a 16-bit unit, whose surrogate
    // pairs this route would turn into two U+FFFD.
    static_assert(sizeof(wchar_t) == 4, "wchar_t is taken as UTF-32");
    return LCharsetsImpl::UTF8FromUTF32(out, text, capacity);
}

void LCopyUnicodeFromUTF32(char16_t* out, const char32_t* text, uint64_t capacity)
{
    if (!out || capacity == 0)
        return;
    const uint64_t room = capacity - 1;
    uint64_t n = 0;
    for (; text && *text; ++text) {
        char16_t units[2];
        const uint32_t count = LCharsetsImpl::EncodeUTF16(*text, units);
        if (count > room - n)
            break;
        out[n++] = units[0];
        if (count == 2)
            out[n++] = units[1];
    }
    out[n] = 0;
}

void LCopyUTF32FromUnicode(char32_t* out, const char16_t* text, uint64_t capacity)
{
    if (!out || capacity == 0)
        return;
    const uint64_t room = capacity - 1;
    uint64_t n = 0;
    if (text) {
        while (*text && n < room) {
            char32_t codePoint;
            text += LCharsetsImpl::DecodeUTF16(text, codePoint);
            out[n++] = codePoint;
        }
    }
    out[n] = 0;
}

void LCopyUTF8FromUnicode(char* out, const char16_t* text, uint64_t capacity)
{
    LCharsetsImpl::UTF8FromUTF16(out, text, capacity);
}

void LCopyUnicodeFromUTF8(char16_t* out, const char* text, uint64_t capacity)
{
    LCharsetsImpl::UTF16FromUTF8(out, text, capacity);
}

void LCopyUnicodeFromUTF8(LStringLongTemplate<char16_t>& out, const LStringLongTemplate<char>& text)
{
    LCharsetsImpl::UTF16StringFromUTF8(out, text.GetString(), text.GetLength());
}

void LCopyToUnicode(LStringLongTemplate<char16_t>& out, const char* text)
{
    LCharsetsImpl::UTF16StringFromUTF8(out, text, tstrlen(text));
}

void LCopyFromUnicode(LStringLongTemplate<char>& out, const char16_t* text)
{
    out.Empty();
    const uint64_t units = lstrlen(text);
    // Guards the multiplication below against wrapping; 10 units ask for 61 bytes.
    if (units > (UINT64_MAX - 1) / 6)
        return;
    const uint64_t capacity = 6 * units + 1;
    if (!out.GrowToSize(capacity))
        return;
    out.SetLength(LCharsetsImpl::UTF8FromUTF16(out.GetBuffer(), text, capacity));
}

uint64_t utf8strlen(const char* text)
{
    uint64_t count = 0;
    for (const unsigned char* p = LCharsetsImpl::Bytes(text); *p; p += LCharsetsImpl::CharBytes(p))
        ++count;
    return count;
}

uint64_t utf8strlcpy(char* out, const char* text, uint64_t size)
{
    if (!out || size == 0)
        return 0;
    if (!text)
        text = "";
    const unsigned char* bytes = LCharsetsImpl::Bytes(text);
    uint64_t length = 0;
    // The scan stops after size bytes, so a long text is not measured to its end.
    while (length < size && bytes[length])
        ++length;
    if (length < size) {
        // memmove allows text and out to overlap, as when a text is shortened in its own buffer;
        // the terminator is copied along.
        std::memmove(out, text, length + 1);
        return length;
    }
    if (size == 1) {
        out[0] = 0;
        return 0;
    }
    // Room for size - 1 bytes: find the lead of the character holding the
    // last byte that fits.
    const uint64_t last = size - 2;
    uint64_t lead = last;
    while (LCharsetsImpl::IsContinuationForCut(bytes[lead])) {
        // Nothing but continuation bytes back to the start: no character can be kept.
        if (lead == 0) {
            out[0] = 0;
            return 0;
        }
        --lead;
    }
    // The last character stays only if it ends exactly at the last byte that fits. For "aé€" (61
    // C3 A9 E2 82 AC) and size 6, last is 4 and the lead is at 3; it would end at 5, so 3 bytes,
    // "aé", are kept. With size 4 the é ends at last = 2 and also stays.
    const uint64_t kept = lead + LCharsetsImpl::LeadLength(bytes[lead]) - 1 == last ? last + 1 : lead;
    std::memmove(out, text, kept);
    out[kept] = 0;
    // A cut text returns its bytes plus the terminator, 4 in the example above, unlike the uncut
    // case, which returns the length alone.
    return kept ? kept + 1 : 0;
}

uint64_t LCharsetsUTF8CharIndexToByteIndex(const char* text, uint64_t n)
{
    const unsigned char* p = LCharsetsImpl::Bytes(text);
    uint64_t bytes = 0;
    // An index past the last character gives the byte length of the whole text.
    for (uint64_t i = 0; i < n && p[bytes]; ++i)
        bytes += LCharsetsImpl::CharBytes(p + bytes);
    return bytes;
}

uint64_t LCharsetsUTF8ByteIndexToCharIndex(const char* text, uint64_t byteIndex)
{
    const unsigned char* p = LCharsetsImpl::Bytes(text);
    uint64_t bytes = 0;
    uint64_t count = 0;
    // Counts the characters that start before byteIndex, so an index inside a character gives the
    // one after it: in "aé", 1 gives 1 but 2 gives 2.
    while (bytes < byteIndex && p[bytes]) {
        bytes += LCharsetsImpl::CharBytes(p + bytes);
        ++count;
    }
    return count;
}

uint64_t lstrlen(const char16_t* text)
{
    return tstrlen(text);
}

void LUTF8EncodeWriter::AddCodePoint(char32_t codePoint)
{
    unsigned char bytes[4];
    // Needed by the encoder but not passed on: a surrogate is written as EF BF BD without any
    // report to the caller.
    bool replaced = false;
    const uint32_t length = LCharsetsImpl::EncodeUTF8(codePoint, bytes, replaced);
    for (uint32_t i = 0; i < length; ++i)
        AddCharDirect(bytes[i]);
}
