#pragma once

#include <cstdint>

#include "library/core/LProcess.h"
#include "library/core/LString.h"
#include "library/core/LVector.h"

// A JSON value tree. Strings are UTF-8; numbers without a fraction or an
// exponent that fit 64 bits are integers, all others reals. Objects keep
// their members in the order of the text.

enum LJSONType : int {
    kLJSONNull = 0,
    kLJSONBoolean = 1,
    kLJSONInteger = 2,
    kLJSONString = 3,
    kLJSONReal = 4,
    kLJSONArray = 5,
    kLJSONObject = 6,
};

class LJSONValueNamedTemplate;

class LJSONValueTemplate {
public:
    LJSONValueTemplate() = default;
    LJSONValueTemplate(const LJSONValueTemplate&) = delete;
    LJSONValueTemplate& operator=(const LJSONValueTemplate&) = delete;
    virtual ~LJSONValueTemplate() { Clear(); }

    void Clear();

    int GetType() const { return m_type; }
    const char* GetText() const { return m_text.GetString(); }
    // The number of an integer or a real (truncated); false for others.
    bool GetInteger(int64_t& value) const;

    // The first member of that name; null when none or not an object.
    const LJSONValueTemplate* GetMember(const char* name) const;
    uint64_t GetMemberCount() const { return m_members.GetCount(); }
    uint64_t GetElementCount() const { return m_elements.GetCount(); }
    // Null past the end.
    const LJSONValueTemplate* GetElement(uint64_t index) const
    {
        return index < m_elements.GetCount() ? m_elements[index] : nullptr;
    }
    // The named member's text into 260 bytes (cut at a character
    // boundary); empty when the member is missing or not a string.
    void GetString(const char* name, char* buffer) const;

    int m_type = kLJSONNull;
    LStringLongTemplate<char> m_text;
    int64_t m_integer = 0;
    double m_real = 0;
    bool m_boolean = false;
    LVector<LJSONValueNamedTemplate*> m_members; // owned
    LVector<LJSONValueTemplate*> m_elements;     // owned
};

class LJSONValueNamedTemplate : public LJSONValueTemplate {
public:
    // Arrays and objects nested deeper than this are refused.
    static constexpr int kMaxDepth = 64;

    // Parses the whole text into this value, clearing what it held; 2 for
    // text that is no single JSON value (or runs out of memory), 1 when a
    // stop was asked for.
    LProcessResult Read(LProcessInterface& process, const char* text);

    LStringLongTemplate<char> m_name;
};
