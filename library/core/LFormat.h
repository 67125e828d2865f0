/*
 * Turns a format string and typed arguments into characters that go one by one to a writer. The
 * entry points wrap each argument in a tagged LFormatArg, and tplvprintf walks the format, handles
 * plain text, %s and %J itself and hands the other conversions to LFormatConversion. The string
 * members first check whether an argument points into their own storage; if so, they format into a
 * temporary string before touching the target. The string members and tplwprintf call Finish on
 * the writer after the last character, while tplprintf and tplvprintf leave that to their caller.
 */
#pragma once

// The library's printf-style formatter. Arguments are packed with their
// own types, so an int is never read as 64 bits and a mismatched
// conversion gets a defined result. Included by LString.h.

#include <cstdint>
#include <type_traits>

#include "library/core/LString.h"

// The kind tells which union member was set. The getters do not check it, so read GetKind first.
// Text and pointers are held by address and not copied, so they must stay valid until formatting
// ends.
class LFormatArg {
public:
    enum Kind : uint8_t { kNone, kSigned, kUnsigned, kDouble, kLongDouble, kText, kPointer };

    // Closes the packed arrays below, so that a call without arguments still declares an array of
    // one element. It is not included in the count passed on.
    LFormatArg() : m_kind(kNone), m_bits(0), m_u(0) {}
    LFormatArg(const char* text) : m_kind(kText), m_bits(64), m_text(text) {}
    // Without this overload a char* would match the pointer template exactly and be packed as
    // kPointer, which %s skips.
    LFormatArg(char* text) : m_kind(kText), m_bits(64), m_text(text) {}
    LFormatArg(std::nullptr_t) : m_kind(kText), m_bits(64), m_text(nullptr) {}
    LFormatArg(bool v) : m_kind(kUnsigned), m_bits(8), m_u(v ? 1 : 0) {}
    // Going through signed char gives the same value where plain char is unsigned: the byte 0xE9
    // is stored as -23 on every platform.
    LFormatArg(char v) : m_kind(kSigned), m_bits(8), m_i(static_cast<signed char>(v)) {}
    // The value is widened to 64 bits while m_bits keeps the width it came with, so an int of -1
    // is stored as a 64-bit -1 marked 32.
    template <class I>
        requires(std::is_integral_v<I> && std::is_signed_v<I>)
    LFormatArg(I v) : m_kind(kSigned), m_bits(sizeof(I) * 8), m_i(static_cast<int64_t>(v))
    {
    }
    template <class I>
        requires(std::is_integral_v<I> && std::is_unsigned_v<I>)
    LFormatArg(I v) : m_kind(kUnsigned), m_bits(sizeof(I) * 8), m_u(static_cast<uint64_t>(v))
    {
    }
    // An enum takes the sign and width of its underlying type: one based on uint8_t becomes
    // kUnsigned with 8 bits.
    template <class E>
        requires std::is_enum_v<E>
    LFormatArg(E v) : LFormatArg(static_cast<std::underlying_type_t<E>>(v))
    {
    }
    LFormatArg(float v) : m_kind(kDouble), m_bits(64), m_d(v) {}
    LFormatArg(double v) : m_kind(kDouble), m_bits(64), m_d(v) {}
    LFormatArg(long double v) : m_kind(kLongDouble), m_bits(80), m_ld(v) {}
    template <class P>
    LFormatArg(P* p) : m_kind(kPointer), m_bits(64), m_p(p)
    {
    }

    Kind GetKind() const { return m_kind; }
    int GetBits() const { return m_bits; }
    int64_t GetSigned() const { return m_i; }
    uint64_t GetUnsigned() const { return m_u; }
    double GetDouble() const { return m_d; }
    long double GetLongDouble() const { return m_ld; }
    const char* GetText() const { return m_text; }
    const void* GetPointer() const { return m_p; }

private:
    Kind m_kind;
    uint8_t m_bits;
    union {
        int64_t m_i;
        uint64_t m_u;
        double m_d;
        long double m_ld;
        const char* m_text;
        const void* m_p;
    };
};

// One numeric conversion into a scratch area of 272 bytes (at most 271
// characters). spec holds the characters collected between '%' and the
// conversion. Returns the number of characters, 0 when the conversion is
// refused (%n, an unknown conversion, ill-formed options or an
// argument that cannot serve it).
uint64_t LFormatConversion(char* scratch, const char* spec, uint64_t specLength, char conversion,
                           const LFormatArg* arg);

// True when a text argument points into [begin, end): formatting over it
// in place would read what is being overwritten.
bool LFormatArgsOverlap(const LFormatArg* args, uint64_t count, const void* begin, const void* end);

// Returns the writer's length, which includes whatever the writer already counted before the call.
// A null format returns 0 and leaves the writer alone. A conversion without a usable argument
// prints nothing, and the text around it still comes out.
template <class W>
uint64_t tplvprintf(W& writer, const char* format, const LFormatArg* args, uint64_t count)
{
    if (!format)
        return 0;
    uint64_t next = 0;
    char spec[258];
    char scratch[272];
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            writer.AddChar(*p++);
            continue;
        }
        ++p;
        uint64_t specLength = 0;
        uint64_t specSeen = 0;
        // Only digits, the dot and the size letters are collected. Another character ends the
        // options and is taken as the conversion, so in "%-5d" that is the '-'.
        while (*p == '.' || (*p >= '0' && *p <= '9') || *p == 'l' || *p == 'L' || *p == 'z') {
            // Characters beyond 257 are dropped but still counted in specSeen. With 300 digits,
            // 257 are stored, specSeen is 300 and the conversion prints nothing, instead of using
            // a shortened width.
            if (specLength < 257)
                spec[specLength++] = *p;
            ++specSeen;
            ++p;
        }
        spec[specLength] = 0;
        const char conversion = *p;
        // A format that ends inside a conversion, such as "50%", prints "50" and stops here,
        // before p could step past the terminator.
        if (conversion == 0)
            break;
        ++p;
        if (conversion == '%') {
            writer.AddChar('%');
            continue;
        }
        const LFormatArg* arg = next < count ? &args[next] : nullptr;
        // The argument is used up even when its conversion is refused, so later ones stay aligned:
        // "%s %d" with 5 and 7 prints nothing for %s and still 7 for %d.
        ++next;
        if (!arg)
            continue;
        if (conversion == 's' || conversion == 'J') {
            if (arg->GetKind() != LFormatArg::kText || !arg->GetText())
                continue;
            if (conversion == 'J') {
                LJSONEscapeStringToWriter(writer, arg->GetText());
            } else {
                for (const char* t = arg->GetText(); *t; ++t)
                    writer.AddChar(*t);
            }
            continue;
        }
        const uint64_t n =
            specSeen > 257 ? 0 : LFormatConversion(scratch, spec, specLength, conversion, arg);
        for (uint64_t i = 0; i < n; ++i)
            writer.AddChar(scratch[i]);
    }
    return writer.GetLength();
}

template <class W, class... A>
uint64_t tplprintf(W& writer, const char* format, const A&... args)
{
    const LFormatArg packed[] = {LFormatArg(args)..., LFormatArg()};
    return tplvprintf(writer, format, packed, sizeof...(A));
}

// Formats into any caller buffer through a fixed-length writer.
template <class W, class T, class... A>
uint64_t tplwprintf(W& writer, const T* format, const A&... args)
{
    tplprintf(writer, format, args...);
    writer.Finish();
    return writer.GetLength();
}

template <class T>
template <class... A>
uint64_t LStringLongTemplate<T>::sprintf(const char* format, const A&... args)
    requires std::same_as<T, char>
{
    const LFormatArg packed[] = {LFormatArg(args)..., LFormatArg()};
    if (m_buffer && LFormatArgsOverlap(packed, sizeof...(A), m_buffer, m_buffer + m_capacity)) {
        LStringLongTemplate copy;
        // The target is untouched until the assignment below, so arguments that point into it
        // remain readable while the copy is built.
        copy.sprintf(format, args...);
        *this = static_cast<LStringLongTemplate&&>(copy);
        return m_length;
    }
    // Must follow the overlap check, because an argument could be the very text that is emptied
    // here.
    Empty();
    LStringLongTemplateAppender<char> writer(*this);
    tplvprintf(writer, format, packed, sizeof...(A));
    writer.Finish();
    return m_length;
}

template <class T>
template <class... A>
uint64_t LStringLongTemplate<T>::tsprintfappend(const char* format, const A&... args)
    requires std::same_as<T, char>
{
    const LFormatArg packed[] = {LFormatArg(args)..., LFormatArg()};
    // Appending also needs the detour: the first added character can replace the terminator that
    // ends the argument's text. With "ab" appended to itself the copy holds "ab" and the result is
    // "abab".
    if (m_buffer && LFormatArgsOverlap(packed, sizeof...(A), m_buffer, m_buffer + m_capacity)) {
        LStringLongTemplate copy;
        copy.sprintf(format, args...);
        Append(copy);
        return m_length;
    }
    LStringLongTemplateAppender<char> writer(*this);
    tplvprintf(writer, format, packed, sizeof...(A));
    writer.Finish();
    return m_length;
}

template <class... A>
uint64_t sprintf(LStringLongTemplate<char>& target, const char* format, const A&... args)
{
    return target.sprintf(format, args...);
}
template <class... A>
uint64_t tsprintfappend(LStringLongTemplate<char>& target, const char* format, const A&... args)
{
    return target.tsprintfappend(format, args...);
}

template <class... A>
LStringShortTemplate<char>::LStringShortTemplate(const LStringPrintFormatTemplate<char>& format,
                                                 const A&... args)
{
    m_text[0] = 0;
    sprintf(format.GetFormat(), args...);
}

template <class... A>
uint64_t LStringShortTemplate<char>::sprintf(const char* format, const A&... args)
{
    const LFormatArg packed[] = {LFormatArg(args)..., LFormatArg()};
    // The whole array counts as overlap, not just the text in use. The temporary has its own
    // array, so the nested call does not come back here.
    if (LFormatArgsOverlap(packed, sizeof...(A), m_text, m_text + sizeof(m_text))) {
        LStringShortTemplate copy;
        copy.sprintf(format, args...);
        *this = copy;
        return GetLength();
    }
    LStringShortTemplateAppender<char> writer(m_text, 0);
    tplvprintf(writer, format, packed, sizeof...(A));
    writer.Finish();
    return writer.GetLength();
}

template <class... A>
uint64_t LStringShortTemplate<char>::tsprintfappend(const char* format, const A&... args)
{
    const LFormatArg packed[] = {LFormatArg(args)..., LFormatArg()};
    if (LFormatArgsOverlap(packed, sizeof...(A), m_text, m_text + sizeof(m_text))) {
        LStringShortTemplate copy;
        copy.sprintf(format, args...);
        LStringShortTemplateAppender<char> writer(m_text, GetLength());
        // The finished text is appended as plain characters. Using it as a format would interpret
        // a '%' that came from an argument a second time.
        tplstrcpy(writer, copy.GetString());
        writer.Finish();
        return writer.GetLength();
    }
    LStringShortTemplateAppender<char> writer(m_text, GetLength());
    tplvprintf(writer, format, packed, sizeof...(A));
    writer.Finish();
    return writer.GetLength();
}

template <class T, class... A>
uint64_t sprintf(LStringShortTemplate<T>& target, const char* format, const A&... args)
{
    return target.sprintf(format, args...);
}
