/*
 * Keeps a growable array of owned strings, fixed-size text nodes with their ordering, and a cursor
 * that cuts a text into pieces. Adding a string goes through Reserve first, and the count rises
 * only once both the slot and the text are allocated, so a failed add leaves the stored texts as
 * they were. The parser's Get methods copy a piece out, then move the shared position past its
 * separator, where the next call resumes.
 */
#include "library/core/LStringList.h"

#include <new>

LStringListTemplate<char>::LStringListTemplate()
{
    m_items = new (std::nothrow) char*[256];
    // On failure the capacity stays 0, and the first Add tries again through Reserve.
    if (m_items) {
        m_items[0] = nullptr;
        m_capacity = 255;
    }
}

LStringListTemplate<char>::~LStringListTemplate()
{
    Clear();
    delete[] m_items;
}

void LStringListTemplate<char>::Clear()
{
    for (uint64_t i = 0; i < m_count; ++i)
        delete[] m_items[i];
    m_count = 0;
    if (m_items)
        m_items[0] = nullptr;
}

// 255 -> 2047 -> 16383 ...: one slot stays for the closing null pointer.
bool LStringListTemplate<char>::Reserve()
{
    if (m_items && m_count < m_capacity)
        return true;
    // 255 texts give 2048 slots and capacity 2047; with no array yet, 0 texts give 8 slots and
    // capacity 7.
    const uint64_t slots = 8 * m_count + 8;
    char** items = new (std::nothrow) char*[slots];
    if (!items)
        return false;
    for (uint64_t i = 0; i < m_count; ++i)
        items[i] = m_items[i];
    items[m_count] = nullptr;
    delete[] m_items;
    m_items = items;
    m_capacity = slots - 1;
    return true;
}

char* LStringListTemplate<char>::Add(uint64_t size)
{
    if (!Reserve())
        return nullptr;
    char* text = new (std::nothrow) char[size ? size : 1];
    if (!text)
        return nullptr;
    text[0] = 0;
    m_items[m_count++] = text;
    m_items[m_count] = nullptr;
    return text;
}

char* LStringListTemplate<char>::Add(const char* text)
{
    const uint64_t n = tstrlen(text);
    char* copy = Add(n + 1);
    // An empty text needs no copy, as the other Add has already written its terminator.
    if (copy && n)
        std::memcpy(copy, text, n + 1);
    return copy;
}

int64_t LStringListTemplate<char>::Find(const char* text) const
{
    const char* t = text ? text : "";
    for (uint64_t i = 0; i < m_count; ++i)
        if (std::strcmp(m_items[i], t) == 0)
            return static_cast<int64_t>(i);
    return -1;
}

void LStringListTemplate<char>::AddUnique(const char* text)
{
    if (Find(text) < 0)
        Add(text);
}

namespace {
void LStringListableCopy(char* out, const char* text)
{
    uint64_t n = 0;
    if (text)
        while (n < 259 && text[n])
            ++n;
    if (n)
        std::memcpy(out, text, n);
    out[n] = 0;
}
} // namespace

LStringListableTemplate<char>::LStringListableTemplate(const char* text)
{
    LStringListableCopy(m_text, text);
}

// The link is not copied: next keeps its null default, so the copy starts outside any chain.
LStringListableTemplate<char>::LStringListableTemplate(const LStringListableTemplate& other)
{
    LStringListableCopy(m_text, other.m_text);
}

template <>
int LListArrayComparePtr<LStringListableTemplate<char>*, LStringListableTemplate<char>>(
    LStringListableTemplate<char>* const& a, LStringListableTemplate<char>* const& b)
{
    // Equal texts give -1, so the result is never 0.
    return std::strcmp(a->GetString(), b->GetString()) <= 0 ? -1 : 1;
}

namespace {
// Copies n characters, keeping at most 259 and the terminator.
void LStringParserCopy(char* out, const char* from, uint64_t n)
{
    const uint64_t kept = n < 259 ? n : 259;
    if (kept)
        std::memcpy(out, from, kept);
    out[kept] = 0;
}
} // namespace

void LStringParserTemplate<char>::GetToWhiteSpaceAndSkip(char* out)
{
    // Read as unsigned, bytes from 0x80 up count as text; as signed char they could be negative
    // and end the word.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(m_position);
    const unsigned char* start = p;
    while (*p > 0x20)
        ++p;
    LStringParserCopy(out, reinterpret_cast<const char*>(start), static_cast<uint64_t>(p - start));
    while (*p >= 0x01 && *p <= 0x20)
        ++p;
    m_position = reinterpret_cast<const char*>(p);
}

void LStringParserTemplate<char>::GetToEndOfLineAndSkip(char* out)
{
    const char* p = m_position;
    while (*p && *p != '\r' && *p != '\n')
        ++p;
    LStringParserCopy(out, m_position, static_cast<uint64_t>(p - m_position));
    // A mixed pair such as "\r\n" ends one line, while "\n\n" ends two, the second coming out
    // empty.
    if (*p == '\r') {
        ++p;
        if (*p == '\n')
            ++p;
    } else if (*p == '\n') {
        ++p;
        if (*p == '\r')
            ++p;
    }
    m_position = p;
}

void LStringParserTemplate<char>::GetToStringAndSkip(const char* delimiter, char* out)
{
    const char* found = (delimiter && *delimiter) ? std::strstr(m_position, delimiter) : nullptr;
    if (!found) {
        const uint64_t n = std::strlen(m_position);
        LStringParserCopy(out, m_position, n);
        m_position += n;
        return;
    }
    LStringParserCopy(out, m_position, static_cast<uint64_t>(found - m_position));
    m_position = found + std::strlen(delimiter);
}

void LStringParserTemplate<char>::SkipToCharacter(const char* set)
{
    // Stops on the character found, not after it. The end is tested first because strchr also
    // matches the terminator; a null set runs to the end.
    while (*m_position && !(set && std::strchr(set, *m_position)))
        ++m_position;
}
