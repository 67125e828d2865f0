/*
 * Edits and parses zero-terminated byte text: the trimming, replacing and lower-casing functions
 * work in place and hand back the pointer they were given, null included. The parsing functions
 * copy the characters before a stop and return how many they passed, so a caller can advance its
 * own pointer by the result. No state is shared between calls.
 */
#include "library/core/LString.h"

template <>
char* LStringTrim<char>(char* text)
{
    if (!text)
        return text;
    // The trailing spaces go first, so a text of spaces alone is already empty here and start
    // cannot pass n.
    uint64_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ')
        text[--n] = 0;
    uint64_t start = 0;
    while (text[start] == ' ')
        ++start;
    // The extra byte moves the terminator along with the text.
    if (start)
        std::memmove(text, text + start, n - start + 1);
    return text;
}

template <>
char* LStringTrimFormatting<char>(char* text)
{
    if (!text)
        return text;
    // Zero is excluded so that the leading scan stops at the terminator; the unsigned cast keeps
    // UTF-8 bytes from 0x80 up out of the range. Spaces are kept.
    auto control = [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return u >= 0x01 && u <= 0x1F;
    };
    uint64_t start = 0;
    while (control(text[start]))
        ++start;
    uint64_t n = std::strlen(text);
    // The bound at start covers a text of control characters only, which ends up empty.
    while (n > start && control(text[n - 1]))
        --n;
    std::memmove(text, text + start, n - start);
    text[n - start] = 0;
    return text;
}

template <>
char* LStringReplaceChar<char>(char* text, char from, char to)
{
    if (!text)
        return text;
    for (char* p = text; *p; ++p)
        if (*p == from)
            *p = to;
    return text;
}

// Lower-cases ASCII letters only: the C locale's rule, whatever the process
// locale, so that UTF-8 sequences are never altered.
char* strlwr(char* text)
{
    if (!text)
        return text;
    for (char* p = text; *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p - 'A' + 'a');
    return text;
}

// The buffer must hold 260 bytes. Only the low 32 bits are formatted, so 4294967295 gives -1 in
// decimal; a radix other than 16 or 8 means decimal.
char* itoa(int64_t value, char* buffer, int radix)
{
    LFixedLengthStringWriterTemplate<char> writer(buffer, 259);
    const int32_t low = static_cast<int32_t>(static_cast<uint64_t>(value) & 0xFFFFFFFFu);
    if (radix == 16)
        tplprintf(writer, "%x", static_cast<uint32_t>(low));
    else if (radix == 8)
        tplprintf(writer, "%o", static_cast<uint32_t>(low));
    else
        tplprintf(writer, "%d", low);
    writer.Finish();
    return buffer;
}

template <>
int64_t ttoi64template<char>(const char* text)
{
    if (!text)
        return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p >= 0x01 && *p <= 0x20)
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        const int digit = *p - '0';
        // Checked before multiplying, so the sum never overflows: 922337203685477580 followed by 7
        // is exactly INT64_MAX, and a larger number stops there.
        if (value < 922337203685477580LL || (value == 922337203685477580LL && digit <= 7)) {
            value = value * 10 + digit;
            ++p;
        } else {
            value = INT64_MAX;
            break;
        }
    }
    return negative ? -value : value;
}

void LStringRemoveAmpersand(char* out, const char* caption, uint64_t size)
{
    if (!out || size == 0)
        return;
    uint64_t n = 0;
    if (caption) {
        for (const char* p = caption; *p && n + 1 < size; ++p) {
            if (*p == '&') {
                // A single ampersand is dropped and a pair yields one: "Save && E&xit" becomes
                // "Save & Exit".
                if (p[1] != '&')
                    continue;
                ++p;
            }
            out[n++] = *p;
        }
    }
    out[n] = 0;
}

// Needs a non-null buffer of 260 bytes. The text is cut at the first tab: "&Open\tCtrl+O" becomes
// "Open".
void LPrepareForMenuItem(char* out, const char* caption)
{
    LStringRemoveAmpersand(out, caption, 260);
    if (char* tab = std::strchr(out, '\t'))
        *tab = 0;
}

template <>
uint64_t LParseGetToCharacters<char>(const char* text, const char* stops, char* out)
{
    uint64_t n = 0;
    uint64_t kept = 0;
    if (text) {
        for (; text[n]; ++n) {
            if (stops && std::strchr(stops, text[n]))
                break;
            // Characters beyond 259 are dropped but still counted, so the result may exceed the
            // length of out.
            if (kept < 259)
                out[kept++] = text[n];
        }
    }
    out[kept] = 0;
    return n;
}

template <>
uint64_t LParseGetToEndOfLine<char>(const char* text, LStringLongTemplate<char>& out)
{
    uint64_t n = 0;
    if (text)
        while (text[n] && text[n] != '\r' && text[n] != '\n')
            ++n;
    // The old buffer is released before the copy, so text must not point into out; an empty line
    // leaves out without buffer.
    out.Free();
    if (n)
        out.Append(text, n);
    return n;
}

uint64_t LParseGetToEndOfLine(const char* text, LStringLongTemplateWriter<char>& out)
{
    uint64_t n = 0;
    if (text)
        for (; text[n] && text[n] != '\r' && text[n] != '\n'; ++n)
            out.AddChar(text[n]);
    out.Finish();
    return n;
}

uint64_t LParseGetToCharacter(const char* text, char stop, LStringLongTemplate<char>& out)
{
    // A stop of zero makes an empty set, and the whole text is taken.
    const char stops[2] = {stop, 0};
    return LParseGetToCharacters(text, stops, out);
}

uint64_t LParseGetToCharacters(const char* text, const char* stops, LStringLongTemplate<char>& out)
{
    out.Empty();
    out.GrowToSize(260);
    uint64_t n = 0;
    if (text)
        while (text[n] && !(stops && *stops && std::strchr(stops, text[n])))
            ++n;
    if (n)
        out.Append(text, n);
    return n;
}
