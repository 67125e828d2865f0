#pragma once

#include <cstdint>

#include "library/core/LList.h"
#include "library/core/LProcess.h"
#include "library/core/LString.h"
#include "library/core/LVector.h"

// The JSON support of the web clients: a value tree filled by a lenient
// recursive reader, a streaming writer, and the older flat reader of token
// answers. Text is UTF-8 throughout.

enum LJSONType : int32_t {
    kLJSONNone = 0, // a root before reading
    kLJSONNull = 1,
    kLJSONNumber = 2,
    kLJSONString = 3,
    kLJSONBoolean = 4,
    kLJSONArray = 5,
    kLJSONObject = 6,
};

enum LJSONNumberKind : int32_t {
    kLJSONNumberNone = 0,
    kLJSONNumberReal = 1,
    kLJSONNumberInteger = 2,
};

template <class T>
class LJSONValueNamedTemplate;

// One value. A child written with a non-empty name is a member, any other
// child an element, whatever the parent's type.
template <class T>
class LJSONValueTemplate {
public:
    LJSONValueTemplate() = default;
    LJSONValueTemplate(const LJSONValueTemplate&) = delete;
    LJSONValueTemplate& operator=(const LJSONValueTemplate&) = delete;
    // Moving is Assign: the source is left empty.
    LJSONValueTemplate(LJSONValueTemplate&& other) noexcept { Assign(other); }
    LJSONValueTemplate& operator=(LJSONValueTemplate&& other) noexcept
    {
        if (this != &other)
            Assign(other);
        return *this;
    }
    ~LJSONValueTemplate();

    int32_t GetType() const { return m_type; }
    int32_t GetNumberKind() const { return m_numberKind; }
    int64_t GetInteger() const { return m_value.integer; }
    double GetReal() const { return m_value.real; }
    bool GetBoolean() const { return m_value.boolean; }
    const T* GetText() const { return m_text.GetString(); }
    // The number of a number value (a real truncated toward zero when it
    // fits); false for other types.
    bool GetNumber(int64_t& value) const;

    // The first member of that name, or null.
    const LJSONValueNamedTemplate<T>* GetMember(const T* name) const;
    const LJSONValueNamedTemplate<T>* GetFirstMember() const { return m_members.GetHead(); }
    uint64_t GetMemberCount() const { return m_members.GetCount(); }
    uint64_t GetElementCount() const { return m_elements.GetCount(); }
    // Null past the end.
    const LJSONValueTemplate* GetElement(uint64_t index) const
    {
        return index < m_elements.GetCount() ? &m_elements[index] : nullptr;
    }
    LJSONValueTemplate* GetElement(uint64_t index)
    {
        return index < m_elements.GetCount() ? &m_elements[index] : nullptr;
    }

    // The first member of that name: its text (at most 259 units) when it
    // is a string, else the empty text; the buffer holds 260 units.
    void GetString(const T* name, T* buffer) const;

    // Appends the value as a new element (the argument is left empty);
    // null when memory ran out.
    LJSONValueTemplate* AddChild(LJSONValueTemplate& value);
    // Takes the element at the index out (the rest move up); null past
    // the end or without memory. The caller owns the result.
    LJSONValueTemplate* DetachChild(uint64_t index);
    // Takes over the other's type, value, text, members and elements; the
    // other keeps its type and is otherwise left empty.
    void Assign(LJSONValueTemplate& other);
    // Frees the children and the text; the type becomes none.
    void Empty();

    void SetType(int32_t type) { m_type = type; }
    void SetInteger(int64_t value);
    void SetReal(double value);
    void SetBoolean(bool value);
    LStringLongTemplate<T>& GetTextString() { return m_text; }
    LList<LJSONValueNamedTemplate<T>>& GetMembers() { return m_members; }
    LVector<LJSONValueTemplate>& GetElements() { return m_elements; }

private:
    void ClearValue();

    int32_t m_type = kLJSONObject;
    int32_t m_numberKind = kLJSONNumberNone;
    // The integer, the real or the boolean, by the type and number kind.
    union {
        int64_t integer;
        double real;
        bool boolean;
    } m_value = {0};
    LStringLongTemplate<T> m_text;
    LList<LJSONValueNamedTemplate<T>> m_members;
    LVector<LJSONValueTemplate> m_elements;
};

template <class T>
class LJSONValueNamedTemplate : public LJSONValueTemplate<T> {
public:
    static constexpr uint64_t kNameLimit = 259;

    LJSONValueNamedTemplate() { m_name[0] = 0; }

    // Empties the value, sets type none and reads the whole text into it.
    LProcessResult Read(LProcessInterface& process, const T* text);

    const T* GetName() const { return m_name; }
    // Cut at 259 units.
    void SetName(const T* name);

    LJSONValueNamedTemplate* next = nullptr;

private:
    T m_name[264];
};

// The recursive reader. It accepts what the services send rather than the
// strict grammar; a failure leaves what was read in the target.
template <class T>
class LJSONValueReaderTemplate {
public:
    // Deeper nesting fails instead of exhausting the stack.
    static constexpr int kMaxDepth = 256;
    // More values in one text fail instead of exhausting memory.
    static constexpr uint64_t kMaxValues = 1u << 20;

    LJSONValueReaderTemplate() { m_error[0] = 0; }

    // 0 read, 1 stopped, 2 failed with "Error near(line:column): text" set
    // on the process interface.
    LProcessResult Read(LProcessInterface& process, LJSONValueTemplate<T>& target, const T* text);
    // The same; the target's name is cleared.
    LProcessResult Read(LProcessInterface& process, LJSONValueNamedTemplate<T>& target, const T* text);

    const char* GetError() const { return m_error; }

private:
    int Step(LProcessInterface& process, LJSONValueTemplate<T>& container, bool array, int depth);
    bool ReadString(LStringLongTemplate<T>& out);
    bool ReadToken();
    bool ParseValue(const T* text, uint64_t length, LJSONValueTemplate<T>& target);
    bool UnescapeString(const T* text, uint64_t length, LStringLongTemplate<T>& out);
    LJSONValueTemplate<T>* NewElement(LJSONValueTemplate<T>& container);
    void SetErrorText(const char* text);
    void SkipWhitespace();

    const T* m_text = nullptr;
    const T* m_p = nullptr;
    uint64_t m_values = 0;
    T m_token[260];
    char m_error[64];
};

// Writes JSON without spaces or line breaks to the end of a string.
template <class T>
class LJSONWriterTemplate {
public:
    explicit LJSONWriterTemplate(LStringLongTemplate<T>& target) : m_target(target) {}

    void BeginObject();
    void EndObject();
    // A null name writes none.
    void BeginArray(const T* name);
    void EndArray();
    void AddString(const T* name, const T* value);

private:
    void Open(const T* name, T bracket);
    void Close(T bracket);

    LStringLongTemplate<T>& m_target;
    bool m_written = false;
};

// The older flat reader of token answers: it never fails; what it cannot
// read is missing.
struct JSONArray;
struct JSONBlock;

struct JSONPair {
    JSONPair() { name[0] = 0; }
    JSONPair(const JSONPair&) = delete;
    JSONPair& operator=(const JSONPair&) = delete;
    ~JSONPair();

    // Stores the name and takes over the text's buffer.
    void AddPair(const char* pairName, LStringLongTemplate<char>& text);

    JSONPair* next = nullptr;
    char name[260];
    LStringLongTemplate<char> value;
    JSONArray* array = nullptr;  // owned
    JSONBlock* object = nullptr; // owned
};

struct JSONBlock {
    JSONBlock() = default;
    JSONBlock(const JSONBlock&) = delete;
    JSONBlock& operator=(const JSONBlock&) = delete;
    ~JSONBlock();
    void Clear();

    JSONBlock* next = nullptr;
    JSONArray* array = nullptr; // owned; the parser leaves it null
    LList<JSONPair> pairs;
};

struct JSONArray {
    void Clear();

    LList<JSONBlock> blocks;
    LList<JSONPair> pairs;
};

class LJSONreader {
public:
    // Nesting deeper than this is left out.
    static constexpr int kMaxDepth = 256;

    explicit LJSONreader(const char* text) : m_p(text ? text : "") {}

    void ParseJSONblock(JSONBlock& block);
    void ParseJSONpair(JSONPair& pair);
    void ParseJSONarray(JSONArray& array);

    // Appends the value text found at the path ("name", "name/rest",
    // "name[index]/rest") to the writer; false when the path leads nowhere.
    template <class W>
    static bool GetItem(const JSONBlock& block, const char* path, W& writer);

    const char* GetPosition() const { return m_p; }

private:
    void SkipWhitespace();

    const char* m_p;
    int m_depth = 0;
};

extern template class LJSONValueTemplate<char>;
extern template class LJSONValueNamedTemplate<char>;
extern template class LJSONValueReaderTemplate<char>;
extern template class LJSONWriterTemplate<char>;
extern template bool LJSONreader::GetItem(const JSONBlock&, const char*, LStringLongTemplateWriter<char>&);
extern template bool LJSONreader::GetItem(const JSONBlock&, const char*, LFixedLengthStringWriterTemplate<char>&);
