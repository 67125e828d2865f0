#pragma once

#include <concepts>
#include <cstdint>
#include <cstring>
#include <new>

#include "library/core/LDebugObject.h"

// Units before the terminating zero.
template <class T>
inline uint64_t tstrlen(const T* text)
{
    if (!text)
        return 0;
    const T* p = text;
    while (*p)
        ++p;
    return static_cast<uint64_t>(p - text);
}
template <>
inline uint64_t tstrlen<char>(const char* text)
{
    return text ? std::strlen(text) : 0;
}

template <class T>
struct LStringEmptyText {
    static constexpr T value[1] = {0};
};

// The growable zero-terminated string: UTF-8 bytes for char, UTF-16 units
// for char16_t. A string without buffer reads as the empty text.
template <class T>
class LStringLongTemplate : public LDebugObject {
public:
    LStringLongTemplate() = default;
    LStringLongTemplate(const T* text) { AssignText(text, tstrlen(text)); }
    template <std::integral I>
    explicit LStringLongTemplate(I capacity)
    {
        if (capacity > 0)
            GrowToSize(static_cast<uint64_t>(capacity));
    }
    // The part of text from unit start, at most count units.
    LStringLongTemplate(const T* text, uint64_t start, uint64_t count)
    {
        const uint64_t n = tstrlen(text);
        if (start >= n || count == 0)
            return;
        const uint64_t rest = n - start;
        AssignText(text + start, count < rest ? count : rest);
    }
    LStringLongTemplate(const LStringLongTemplate& other)
    {
        if (other.m_buffer)
            AssignText(other.m_buffer, other.m_length);
    }
    LStringLongTemplate(LStringLongTemplate&& other) noexcept
        : m_buffer(other.m_buffer), m_length(other.m_length), m_capacity(other.m_capacity)
    {
        other.m_buffer = nullptr;
        other.m_length = other.m_capacity = 0;
    }
    ~LStringLongTemplate() { delete[] m_buffer; }

    // An empty source leaves the target without buffer.
    LStringLongTemplate& operator=(const LStringLongTemplate& other)
    {
        if (this == &other)
            return *this;
        if (!other.m_buffer || other.m_buffer[0] == 0) {
            Free();
            return *this;
        }
        T* buffer = new (std::nothrow) T[other.m_length + 1];
        if (!buffer)
            return *this;
        std::memcpy(buffer, other.m_buffer, (other.m_length + 1) * sizeof(T));
        delete[] m_buffer;
        m_buffer = buffer;
        m_length = other.m_length;
        m_capacity = other.m_length + 1;
        return *this;
    }
    LStringLongTemplate& operator=(LStringLongTemplate&& other) noexcept
    {
        if (this != &other) {
            delete[] m_buffer;
            m_buffer = other.m_buffer;
            m_length = other.m_length;
            m_capacity = other.m_capacity;
            other.m_buffer = nullptr;
            other.m_length = other.m_capacity = 0;
        }
        return *this;
    }
    // Plain text always gets a buffer of its length + 1.
    LStringLongTemplate& operator=(const T* text)
    {
        if (m_buffer && text >= m_buffer && text < m_buffer + m_capacity) {
            LStringLongTemplate copy(text);
            return *this = static_cast<LStringLongTemplate&&>(copy);
        }
        Free();
        AssignText(text, tstrlen(text));
        return *this;
    }

    // Grows to exactly n units when smaller, keeping the text.
    bool GrowToSize(uint64_t n)
    {
        if (m_capacity >= n)
            return true;
        T* buffer = new (std::nothrow) T[n];
        if (!buffer)
            return false;
        // The whole old buffer: a writer may have filled it past length.
        if (m_buffer)
            std::memcpy(buffer, m_buffer, m_capacity * sizeof(T));
        else
            buffer[0] = 0;
        delete[] m_buffer;
        m_buffer = buffer;
        m_capacity = n;
        return true;
    }

    void Append(const T* text) { AppendUnits(text ? text : NoText(), tstrlen(text)); }
    void Append(const T* text, uint64_t count)
    {
        if (!text)
            text = NoText();
        uint64_t n = 0;
        while (n < count && text[n])
            ++n;
        AppendUnits(text, n);
    }
    void Append(const LStringLongTemplate& other)
    {
        if (other.m_length == 0)
            return;
        if (&other == this) {
            LStringLongTemplate copy(other);
            AppendUnits(copy.m_buffer, copy.m_length);
            return;
        }
        AppendUnits(other.m_buffer, other.m_length);
    }
    void Append(T unit)
    {
        if (m_length + 2 > m_capacity && !Grow(m_length + 2))
            return;
        m_buffer[m_length++] = unit;
        m_buffer[m_length] = 0;
    }

    template <class... A>
    uint64_t sprintf(const char* format, const A&... args)
        requires std::same_as<T, char>;
    template <class... A>
    uint64_t tsprintfappend(const char* format, const A&... args)
        requires std::same_as<T, char>;

    const T* GetString() const { return m_buffer ? m_buffer : NoText(); }
    operator const T*() const { return GetString(); }
    T* GetBuffer() { return m_buffer; }
    const T* GetBuffer() const { return m_buffer; }
    uint64_t GetLength() const { return m_length; }
    uint64_t GetCapacity() const { return m_capacity; }
    bool IsEmpty() const { return m_length == 0; }

    // Sets the length after the buffer was filled in place; writes the
    // terminator.
    void SetLength(uint64_t n)
    {
        if (!m_buffer)
            return;
        if (n >= m_capacity)
            n = m_capacity - 1;
        m_length = n;
        m_buffer[n] = 0;
    }
    // Empties the text, keeping the buffer.
    void Empty()
    {
        m_length = 0;
        if (m_buffer)
            m_buffer[0] = 0;
    }
    void Free()
    {
        delete[] m_buffer;
        m_buffer = nullptr;
        m_length = m_capacity = 0;
    }

    static const T* EmptyText() { return NoText(); }

private:
    static const T* NoText() { return LStringEmptyText<T>::value; }

    void AssignText(const T* text, uint64_t n)
    {
        T* buffer = new (std::nothrow) T[n + 1];
        if (!buffer)
            return;
        if (n)
            std::memcpy(buffer, text, n * sizeof(T));
        buffer[n] = 0;
        m_buffer = buffer;
        m_length = n;
        m_capacity = n + 1;
    }
    bool Grow(uint64_t needed)
    {
        uint64_t n = m_capacity + needed;
        if (n < 260)
            n = 260;
        return GrowToSize(n);
    }
    void AppendUnits(const T* text, uint64_t n)
    {
        if (m_length + n + 1 > m_capacity) {
            // The text may live in our own buffer.
            if (m_buffer && text >= m_buffer && text < m_buffer + m_capacity) {
                LStringLongTemplate copy(text, 0, n);
                if (!Grow(m_length + n + 1))
                    return;
                if (n && copy.GetBuffer())
                    std::memcpy(m_buffer + m_length, copy.GetBuffer(), n * sizeof(T));
                m_length += n;
                m_buffer[m_length] = 0;
                return;
            }
            if (!Grow(m_length + n + 1))
                return;
        }
        if (n)
            std::memmove(m_buffer + m_length, text, n * sizeof(T));
        m_length += n;
        m_buffer[m_length] = 0;
    }

    T* m_buffer = nullptr;
    uint64_t m_length = 0;
    uint64_t m_capacity = 0;
};

// Byte-wise comparison and equality, a string without buffer being empty.
template <class T>
inline bool operator==(const LStringLongTemplate<T>& a, const LStringLongTemplate<T>& b)
{
    return a.GetLength() == b.GetLength() &&
           std::memcmp(a.GetString(), b.GetString(), a.GetLength() * sizeof(T)) == 0;
}

// Wraps the format handed to the formatting constructor of the short
// string, so that it is not taken for plain text.
template <class T>
class LStringPrintFormatTemplate {
public:
    explicit LStringPrintFormatTemplate(const T* format) : m_format(format) {}
    const T* GetFormat() const { return m_format; }

private:
    const T* m_format;
};

// The fixed string of 260 characters: at most 259 and the terminator.
template <class T>
class LStringShortTemplate;

template <>
class LStringShortTemplate<char> {
public:
    static constexpr uint64_t kLimit = 259;

    LStringShortTemplate() { m_text[0] = 0; }
    LStringShortTemplate(const char* text) { Set(text); }
    LStringShortTemplate(const LStringShortTemplate& other) { std::memcpy(m_text, other.m_text, sizeof(m_text)); }
    LStringShortTemplate& operator=(const LStringShortTemplate& other)
    {
        std::memmove(m_text, other.m_text, sizeof(m_text));
        return *this;
    }
    LStringShortTemplate& operator=(const char* text)
    {
        Set(text);
        return *this;
    }

    template <class... A>
    LStringShortTemplate(const LStringPrintFormatTemplate<char>& format, const A&... args);

    template <class... A>
    uint64_t sprintf(const char* format, const A&... args);
    template <class... A>
    uint64_t tsprintfappend(const char* format, const A&... args);

    const char* GetString() const { return m_text; }
    operator const char*() const { return m_text; }
    char* GetBuffer() { return m_text; }
    uint64_t GetLength() const { return std::strlen(m_text); }

private:
    void Set(const char* text)
    {
        uint64_t n = 0;
        if (text)
            while (n < kLimit && text[n])
                ++n;
        if (n)
            std::memmove(m_text, text, n);
        m_text[n] = 0;
    }

    char m_text[260];
};

// Writers: the formatter and the text encoders write one unit at a time
// through these. None stores the terminator as it goes; Finish writes it.

// Appends to a growable string, growing by four; a string that cannot grow
// beyond 512 Mi units drops what does not fit.
template <class T>
class LStringLongTemplateAppender {
public:
    explicit LStringLongTemplateAppender(LStringLongTemplate<T>& target) : m_target(target)
    {
        if (m_target.GetCapacity() < 260)
            m_target.GrowToSize(260);
        m_length = m_target.GetLength();
    }
    void AddChar(T unit)
    {
        T* buffer = m_target.GetBuffer();
        if (!buffer)
            return;
        buffer[m_length++] = unit;
        if (m_length == m_target.GetCapacity()) {
            const uint64_t capacity = m_target.GetCapacity();
            if (capacity > 0x20000000 || !m_target.GrowToSize(capacity * 4))
                --m_length;
        }
    }
    uint64_t GetLength() const { return m_length; }
    void Finish() { m_target.SetLength(m_length); }

private:
    LStringLongTemplate<T>& m_target;
    uint64_t m_length;
};

template <class T>
class LStringLongTemplateWriter : public LStringLongTemplateAppender<T> {
public:
    using LStringLongTemplateAppender<T>::LStringLongTemplateAppender;
};

// Writes into a caller buffer of limit + 1 units, dropping what does not fit.
template <class T>
class LFixedLengthStringWriterTemplate {
public:
    LFixedLengthStringWriterTemplate(T* buffer, uint64_t limit, uint64_t length = 0)
        : m_buffer(buffer), m_length(length), m_limit(limit)
    {
    }
    void AddChar(T unit)
    {
        if (m_length < m_limit)
            m_buffer[m_length++] = unit;
    }
    uint64_t GetLength() const { return m_length; }
    bool HasRoom() const { return m_length < m_limit; }
    void Finish()
    {
        if (m_buffer)
            m_buffer[m_length] = 0;
    }

private:
    T* m_buffer;
    uint64_t m_length;
    uint64_t m_limit;
};

template <class T>
class LStringShortTemplateAppender : public LFixedLengthStringWriterTemplate<T> {
public:
    LStringShortTemplateAppender(T* buffer, uint64_t length)
        : LFixedLengthStringWriterTemplate<T>(buffer, 259, length < 259 ? length : 259)
    {
    }
};

// Copies text through a writer.
template <class W>
uint64_t tplstrcpy(W& writer, const char* text)
{
    if (text)
        for (; *text; ++text)
            writer.AddChar(*text);
    return writer.GetLength();
}

// The value of a hexadecimal digit of either case; -1 for any other
// character.
inline int LHexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Free text functions on zero-terminated UTF-8 text, in place.
template <class T>
T* LStringTrim(T* text);
template <class T>
T* LStringTrimFormatting(T* text);
template <class T>
T* LStringReplaceChar(T* text, T from, T to);
char* strlwr(char* text);
char* itoa(int64_t value, char* buffer, int radix);
template <class T>
int64_t ttoi64template(const T* text);
void LStringRemoveAmpersand(char* out, const char* caption, uint64_t size);
void LPrepareForMenuItem(char* out, const char* caption);
template <class T>
uint64_t LParseGetToCharacters(const T* text, const T* stops, T* out);
// Replaces the string by the text up to the first CR, LF or zero byte.
template <class T>
uint64_t LParseGetToEndOfLine(const T* text, LStringLongTemplate<T>& out);

// The char forms, declared so that no caller instantiates the templates
// before the definitions in LString.cpp are seen.
template <>
char* LStringTrim<char>(char* text);
template <>
char* LStringTrimFormatting<char>(char* text);
template <>
char* LStringReplaceChar<char>(char* text, char from, char to);
template <>
int64_t ttoi64template<char>(const char* text);
template <>
uint64_t LParseGetToCharacters<char>(const char* text, const char* stops, char* out);
template <>
uint64_t LParseGetToEndOfLine<char>(const char* text, LStringLongTemplate<char>& out);

// The string forms: each empties the string and copies the characters
// before the stop (a line end, one character, a set), returning their count.
uint64_t LParseGetToEndOfLine(const char* text, LStringLongTemplateWriter<char>& out);
uint64_t LParseGetToCharacter(const char* text, char stop, LStringLongTemplate<char>& out);
uint64_t LParseGetToCharacters(const char* text, const char* stops, LStringLongTemplate<char>& out);

// JSON string escaping through any writer.
template <class W>
void LJSONEscapeStringToWriter(W& writer, const char* text)
{
    static const char kHex[] = "0123456789ABCDEF";
    if (!text)
        return;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const unsigned char c = *p;
        switch (c) {
        case 0x08: writer.AddChar('\\'); writer.AddChar('b'); continue;
        case 0x09: writer.AddChar('\\'); writer.AddChar('t'); continue;
        case 0x0A: writer.AddChar('\\'); writer.AddChar('n'); continue;
        case 0x0C: writer.AddChar('\\'); writer.AddChar('f'); continue;
        case 0x0D: writer.AddChar('\\'); writer.AddChar('r'); continue;
        case '"': writer.AddChar('\\'); writer.AddChar('"'); continue;
        case '\\': writer.AddChar('\\'); writer.AddChar('\\'); continue;
        default: break;
        }
        if (c < 0x20) {
            writer.AddChar('\\');
            writer.AddChar('u');
            writer.AddChar('0');
            writer.AddChar('0');
            writer.AddChar(kHex[c >> 4]);
            writer.AddChar(kHex[c & 15]);
        } else {
            writer.AddChar(static_cast<char>(c));
        }
    }
}

#include "library/core/LFormat.h"
