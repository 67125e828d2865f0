#pragma once

#include <cstdint>
#include <cstring>

#include "library/core/LCompare.h"
#include "library/core/LDebugObject.h"
#include "library/core/LString.h"

// A list of owned zero-terminated texts; the item array always ends in a
// null pointer.
template <class T>
class LStringListTemplate;

template <>
class LStringListTemplate<char> : public LDebugObject {
public:
    LStringListTemplate();
    LStringListTemplate(const LStringListTemplate&) = delete;
    LStringListTemplate& operator=(const LStringListTemplate&) = delete;
    ~LStringListTemplate();

    // A new empty text of size bytes for the caller to fill.
    char* Add(uint64_t size);
    char* Add(const char* text);
    int64_t Find(const char* text) const;
    void AddUnique(const char* text);
    void Clear();

    uint64_t GetCount() const { return m_count; }
    uint64_t GetCapacity() const { return m_capacity; }
    const char* operator[](uint64_t i) const { return m_items[i]; }
    char* const* GetItems() const { return m_items; }

private:
    bool Reserve();

    char** m_items = nullptr;
    uint64_t m_count = 0;
    uint64_t m_capacity = 0;
};

// A list node carrying one short text.
template <class T>
class LStringListableTemplate;

template <>
class LStringListableTemplate<char> {
public:
    LStringListableTemplate() { m_text[0] = 0; }
    explicit LStringListableTemplate(const char* text);
    LStringListableTemplate(const LStringListableTemplate& other);

    const char* GetString() const { return m_text; }

    LStringListableTemplate* next = nullptr;

private:
    char m_text[260];
};

template <>
int LListArrayComparePtr<LStringListableTemplate<char>*, LStringListableTemplate<char>>(
    LStringListableTemplate<char>* const& a, LStringListableTemplate<char>* const& b);

// Forward-only parser over a text the caller keeps alive. Copy targets are
// 260-byte buffers; characters beyond 259 are skipped.
template <class T>
class LStringParserTemplate;

template <>
class LStringParserTemplate<char> {
public:
    explicit LStringParserTemplate(const char* text) : m_position(text ? text : "") {}

    void GetToWhiteSpaceAndSkip(char* out);
    void GetToEndOfLineAndSkip(char* out);
    void GetToStringAndSkip(const char* delimiter, char* out);
    void SkipToCharacter(const char* set);

    const char* GetPosition() const { return m_position; }
    bool AtEnd() const { return *m_position == 0; }

private:
    const char* m_position;
};
