#include "library/net/LJSON.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "library/core/LCharsets.h"

namespace {

bool LJSONIsSpace(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}

bool LJSONIsTokenEnd(char c)
{
    return c == 0 || c == ',' || c == ']' || c == '}' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A text cut to fit is cut before a character, never inside one.
void LJSONCopyLimited(char* out, const char* text, uint64_t limit)
{
    uint64_t n = 0;
    if (text)
        for (; n < limit && text[n]; ++n)
            out[n] = text[n];
    if (text && text[n])
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    out[n] = 0;
}

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF).
bool LJSONIsUTF8(const char* text, uint64_t length)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    uint64_t i = 0;
    while (i < length) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        uint32_t n;
        uint32_t code;
        uint32_t least;
        if ((c & 0xE0) == 0xC0) {
            n = 1, code = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2, code = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3, code = c & 0x07, least = 0x10000;
        } else {
            return false;
        }
        if (length - i <= n)
            return false;
        for (uint32_t k = 1; k <= n; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
            return false;
        i += n + 1;
    }
    return true;
}

// An optional minus and decimal digits; out of range saturates.
int64_t LJSONIntegerFromDigits(const char* text)
{
    const bool negative = *text == '-';
    if (negative)
        ++text;
    uint64_t magnitude = 0;
    const uint64_t limit = negative ? static_cast<uint64_t>(INT64_MAX) + 1 : static_cast<uint64_t>(INT64_MAX);
    for (; *text; ++text) {
        const uint64_t digit = static_cast<uint64_t>(*text - '0');
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (!negative)
        return static_cast<int64_t>(magnitude);
    return magnitude == static_cast<uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<int64_t>(magnitude);
}

} // namespace

// The members of one object while it is read, found by name in a hash
// index once there are more than a few: repeated names merge into one
// member, and walking the list for each name would make a text of many
// members quadratic.
template <class T>
class LJSONMemberTable {
public:
    using Named = LJSONValueNamedTemplate<T>;

    explicit LJSONMemberTable(LList<Named>& list) : m_list(list)
    {
        for (Named* member = list.GetHead(); member; member = member->next) {
            m_tail = member;
            ++m_count;
        }
    }

    Named* Find(const T* name)
    {
        if (m_count <= kLinear) {
            for (Named* member = m_list.GetHead(); member; member = member->next)
                if (std::strcmp(member->GetName(), name) == 0)
                    return member;
            return nullptr;
        }
        if (m_slots.GetCount() == 0 && !Rebuild(64))
            return nullptr;
        const uint64_t mask = m_slots.GetCount() - 1;
        for (uint64_t i = Hash(name) & mask;; i = (i + 1) & mask) {
            Named* member = m_slots[i];
            if (!member)
                return nullptr;
            if (std::strcmp(member->GetName(), name) == 0)
                return member;
        }
    }

    // False without memory.
    bool Append(Named* member)
    {
        if (m_count >= kLinear) {
            const uint64_t size = m_slots.GetCount();
            if ((size == 0 || (m_count + 1) * 2 > size) && !Rebuild(size ? size * 2 : 64))
                return false;
        }
        if (m_tail)
            m_tail->next = member;
        else
            m_list.AddHead(member);
        member->next = nullptr;
        m_tail = member;
        ++m_count;
        if (m_slots.GetCount())
            Insert(member);
        return true;
    }

private:
    static constexpr uint64_t kLinear = 8;

    static uint64_t Hash(const T* name)
    {
        uint64_t h = 1469598103934665603ull;
        for (; *name; ++name)
            h = (h ^ static_cast<unsigned char>(*name)) * 1099511628211ull;
        return h;
    }
    void Insert(Named* member)
    {
        const uint64_t mask = m_slots.GetCount() - 1;
        uint64_t i = Hash(member->GetName()) & mask;
        while (m_slots[i]) {
            // The first of a name stays the one found.
            if (std::strcmp(m_slots[i]->GetName(), member->GetName()) == 0)
                return;
            i = (i + 1) & mask;
        }
        m_slots[i] = member;
    }
    bool Rebuild(uint64_t size)
    {
        LVector<Named*> slots;
        slots.SetArrayCapacityNoCopy(size);
        if (slots.GetCapacity() != size)
            return false;
        slots.SetCount(size);
        for (uint64_t i = 0; i < size; ++i)
            slots[i] = nullptr;
        m_slots = static_cast<LVector<Named*>&&>(slots);
        for (Named* member = m_list.GetHead(); member; member = member->next)
            Insert(member);
        return true;
    }

    LList<Named>& m_list;
    Named* m_tail = nullptr;
    uint64_t m_count = 0;
    LVector<Named*> m_slots;
};


// The value tree.

template <class T>
LJSONValueTemplate<T>::~LJSONValueTemplate() = default;

template <class T>
void LJSONValueTemplate<T>::ClearValue()
{
    m_numberKind = kLJSONNumberNone;
    m_value.integer = 0;
}

template <class T>
void LJSONValueTemplate<T>::SetInteger(int64_t value)
{
    m_type = kLJSONNumber;
    m_numberKind = kLJSONNumberInteger;
    m_value.integer = value;
}

template <class T>
void LJSONValueTemplate<T>::SetReal(double value)
{
    m_type = kLJSONNumber;
    m_numberKind = kLJSONNumberReal;
    m_value.real = value;
}

template <class T>
void LJSONValueTemplate<T>::SetBoolean(bool value)
{
    m_type = kLJSONBoolean;
    m_numberKind = kLJSONNumberNone;
    m_value.integer = 0;
    m_value.boolean = value;
}

template <class T>
bool LJSONValueTemplate<T>::GetNumber(int64_t& value) const
{
    if (m_type != kLJSONNumber)
        return false;
    if (m_numberKind == kLJSONNumberInteger) {
        value = m_value.integer;
        return true;
    }
    if (m_numberKind == kLJSONNumberReal && m_value.real > -9.2e18 && m_value.real < 9.2e18) {
        value = static_cast<int64_t>(m_value.real);
        return true;
    }
    return false;
}

template <class T>
const LJSONValueNamedTemplate<T>* LJSONValueTemplate<T>::GetMember(const T* name) const
{
    if (!name)
        return nullptr;
    for (const LJSONValueNamedTemplate<T>* member = m_members.GetHead(); member; member = member->next)
        if (std::strcmp(member->GetName(), name) == 0)
            return member;
    return nullptr;
}

template <class T>
void LJSONValueTemplate<T>::GetString(const T* name, T* buffer) const
{
    buffer[0] = 0;
    const LJSONValueNamedTemplate<T>* member = GetMember(name);
    if (member && member->m_type == kLJSONString)
        LJSONCopyLimited(buffer, member->m_text.GetString(), 259);
}

template <class T>
LJSONValueTemplate<T>* LJSONValueTemplate<T>::AddChild(LJSONValueTemplate& value)
{
    const uint64_t count = m_elements.GetCount();
    if (count == m_elements.GetCapacity()) {
        const uint64_t capacity = count ? count * 2 : 4;
        m_elements.SetArrayCapacity(capacity);
        if (m_elements.GetCapacity() != capacity)
            return nullptr;
    }
    m_elements.SetCount(count + 1);
    m_elements[count].Assign(value);
    return &m_elements[count];
}

template <class T>
LJSONValueTemplate<T>* LJSONValueTemplate<T>::DetachChild(uint64_t index)
{
    const uint64_t count = m_elements.GetCount();
    if (index >= count)
        return nullptr;
    LJSONValueTemplate* value = new (std::nothrow) LJSONValueTemplate;
    if (!value)
        return nullptr;
    value->Assign(m_elements[index]);
    for (uint64_t i = index; i + 1 < count; ++i)
        m_elements[i].Assign(m_elements[i + 1]);
    // The slot past the end is left empty as a new value.
    m_elements[count - 1].m_type = kLJSONObject;
    m_elements.SetCount(count - 1);
    return value;
}

template <class T>
void LJSONValueTemplate<T>::Assign(LJSONValueTemplate& other)
{
    if (&other == this)
        return;
    m_members.Clear();
    m_elements = LVector<LJSONValueTemplate>();
    m_type = other.m_type;
    m_numberKind = other.m_numberKind;
    m_value = other.m_value;
    m_text = static_cast<LStringLongTemplate<T>&&>(other.m_text);
    other.m_text.Free();
    LJSONValueNamedTemplate<T>* tail = nullptr;
    while (LJSONValueNamedTemplate<T>* member = other.m_members.GetHead()) {
        LListIterator<LJSONValueNamedTemplate<T>> first(member);
        other.m_members.Detach(first);
        if (tail)
            tail->next = member;
        else
            m_members.AddHead(member);
        member->next = nullptr;
        tail = member;
    }
    m_elements = static_cast<LVector<LJSONValueTemplate>&&>(other.m_elements);
    other.ClearValue();
}

template <class T>
void LJSONValueTemplate<T>::Empty()
{
    m_members.Clear();
    m_elements = LVector<LJSONValueTemplate>();
    m_text.Free();
    ClearValue();
    m_type = kLJSONNone;
}

template <class T>
void LJSONValueNamedTemplate<T>::SetName(const T* name)
{
    LJSONCopyLimited(m_name, name, kNameLimit);
}

template <class T>
LProcessResult LJSONValueNamedTemplate<T>::Read(LProcessInterface& process, const T* text)
{
    this->Empty();
    LJSONValueReaderTemplate<T> reader;
    return reader.Read(process, *this, text);
}

// The reader.

template <class T>
void LJSONValueReaderTemplate<T>::SetErrorText(const char* text)
{
    LJSONCopyLimited(m_error, text, sizeof m_error - 1);
}

template <class T>
void LJSONValueReaderTemplate<T>::SkipWhitespace()
{
    while (LJSONIsSpace(*m_p))
        ++m_p;
}

template <class T>
LJSONValueTemplate<T>* LJSONValueReaderTemplate<T>::NewElement(LJSONValueTemplate<T>& container)
{
    if (++m_values > kMaxValues) {
        SetErrorText("Too many values.");
        return nullptr;
    }
    LJSONValueTemplate<T> value;
    LJSONValueTemplate<T>* element = container.AddChild(value);
    if (!element)
        SetErrorText("Out of memory.");
    return element;
}

template <class T>
bool LJSONValueReaderTemplate<T>::UnescapeString(const T* text, uint64_t length, LStringLongTemplate<T>& out)
{
    out.Empty();
    if (!out.GrowToSize(length + 1)) {
        SetErrorText("Out of memory.");
        return false;
    }
    uint64_t i = 0;
    auto hex4 = [&](uint64_t at, unsigned& unit) {
        unit = 0;
        for (uint64_t k = 0; k < 4; ++k) {
            const int digit = at + k < length ? LHexDigitValue(text[at + k]) : -1;
            if (digit < 0)
                return false;
            unit = unit * 16 + static_cast<unsigned>(digit);
        }
        return true;
    };
    while (i < length) {
        const T c = text[i];
        if (c != '\\') {
            out.Append(c);
            ++i;
            continue;
        }
        const T e = i + 1 < length ? text[i + 1] : 0;
        switch (e) {
        case '"':
        case '/':
        case '\\': out.Append(e); break;
        case 'b': out.Append('\b'); break;
        case 'f': out.Append('\f'); break;
        case 'n': out.Append('\n'); break;
        case 'r': out.Append('\r'); break;
        case 't': out.Append('\t'); break;
        case 'u': {
            unsigned unit;
            if (!hex4(i + 2, unit)) {
                SetErrorText("Character isn't in range [0; F]");
                return false;
            }
            char16_t units[3] = {static_cast<char16_t>(unit), 0, 0};
            unsigned low;
            // Only a low surrogate after a high one makes a pair; anything
            // else leaves the high unit alone.
            if (unit >= 0xD800 && unit < 0xDC00 && i + 11 < length && text[i + 6] == '\\' &&
                text[i + 7] == 'u' && hex4(i + 8, low) && low >= 0xDC00 && low < 0xE000) {
                units[1] = static_cast<char16_t>(low);
                i += 6;
            }
            if (unit != 0) {
                char bytes[8];
                LCopyUTF8FromUnicode(bytes, units, sizeof bytes);
                out.Append(bytes);
            }
            i += 6;
            continue;
        }
        default: {
            // An unknown escape drops the backslash and the whole character
            // after it, not just its first byte (the text is valid UTF-8).
            const unsigned lead = static_cast<unsigned char>(e);
            const uint64_t units = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            i += 1 + units;
            continue;
        }
        }
        i += 2;
    }
    return true;
}

template <class T>
bool LJSONValueReaderTemplate<T>::ReadString(LStringLongTemplate<T>& out)
{
    const T* q = m_p + 1;
    for (;;) {
        if (*q == 0) {
            SetErrorText("String isn't delimited by double quote.");
            return false;
        }
        if (*q == '"')
            break;
        if (*q == '\\') {
            const uint64_t step = q[1] == 'u' ? 6 : 2;
            for (uint64_t k = 0; k < step && *q; ++k)
                ++q;
            continue;
        }
        ++q;
    }
    const uint64_t length = static_cast<uint64_t>(q - m_p) + 1;
    if (!LJSONIsUTF8(m_p, length)) {
        SetErrorText("Text isn't valid UTF-8.");
        return false;
    }
    if (!UnescapeString(m_p, length, out))
        return false;
    m_p = q + 1;
    return true;
}

template <class T>
bool LJSONValueReaderTemplate<T>::ReadToken()
{
    uint64_t n = 0;
    while (n < 259 && !LJSONIsTokenEnd(m_p[n])) {
        m_token[n] = m_p[n];
        ++n;
    }
    m_token[n] = 0;
    m_p += n;
    if (n == 0) {
        SetErrorText("");
        return false;
    }
    // A longer token is no value the tree can hold; cut, its rest would
    // read as a second value.
    if (!LJSONIsTokenEnd(*m_p)) {
        SetErrorText("Failed to parse value.");
        return false;
    }
    return true;
}

template <class T>
bool LJSONValueReaderTemplate<T>::ParseValue(const T* text, uint64_t length, LJSONValueTemplate<T>& target)
{
    if (text[0] == '"') {
        if (length > 1 && text[length - 1] != '"') {
            SetErrorText("Text isn't bound by double quotes.");
            return false;
        }
        LStringLongTemplate<T>& out = target.GetTextString();
        out.Empty();
        if (length > 2)
            out.Append(text + 1, length - 2);
        target.SetType(kLJSONString);
        return true;
    }
    if (std::strncmp(text, "true", 4) == 0 || std::strncmp(text, "false", 5) == 0) {
        target.SetBoolean(text[0] == 't');
        return true;
    }
    if (std::strncmp(text, "null", 4) == 0) {
        target.SetType(kLJSONNull);
        return true;
    }
    const T* digits = text[0] == '-' ? text + 1 : text;
    while (*digits >= '0' && *digits <= '9')
        ++digits;
    if (*digits == 0) {
        target.SetInteger(LJSONIntegerFromDigits(text));
        return true;
    }
    char* end = nullptr;
    const double real = std::strtod(text, &end);
    if (end == text) {
        SetErrorText("Failed to parse value.");
        return false;
    }
    // 1e400, inf and nan have no place in the tree.
    if (!std::isfinite(real)) {
        SetErrorText("Number is out of range.");
        return false;
    }
    target.SetReal(real);
    return true;
}

template <class T>
int LJSONValueReaderTemplate<T>::Step(LProcessInterface& process, LJSONValueTemplate<T>& container, bool array,
                                      int depth)
{
    if (depth > kMaxDepth) {
        SetErrorText("Nesting is too deep.");
        return 2;
    }
    if (*m_p == 0)
        return 0;
    LJSONMemberTable<T> members(container.GetMembers());
    T name[264];
    name[0] = 0;
    bool pending = false;
    LStringLongTemplate<T> text;

    // The member of the pending name, or a new element for an empty one.
    auto target = [&]() -> LJSONValueTemplate<T>* {
        if (!name[0])
            return NewElement(container);
        if (LJSONValueNamedTemplate<T>* member = members.Find(name))
            return member;
        if (++m_values > kMaxValues) {
            SetErrorText("Too many values.");
            return nullptr;
        }
        LJSONValueNamedTemplate<T>* member = new (std::nothrow) LJSONValueNamedTemplate<T>;
        if (member)
            member->SetName(name);
        if (!member || !members.Append(member)) {
            delete member;
            SetErrorText("Out of memory.");
            return nullptr;
        }
        return member;
    };

    for (;;) {
        if (process.IsToStop())
            return 1;
        SkipWhitespace();
        const T c = *m_p;
        if (c == ']' || c == '}') {
            ++m_p;
            SkipWhitespace();
            if (*m_p == ',')
                ++m_p;
            return 0;
        }
        if (c == '[' || c == '{') {
            LJSONValueTemplate<T>* child = pending && name[0] ? target() : NewElement(container);
            if (!child)
                return 2;
            child->SetType(c == '[' ? kLJSONArray : kLJSONObject);
            ++m_p;
            const int result = Step(process, *child, c == '[', depth + 1);
            if (result)
                return result;
            pending = false;
            name[0] = 0;
            if (*m_p == 0)
                return 0;
            continue;
        }
        if (c == '"' && !pending) {
            if (!ReadString(text))
                return 2;
            SkipWhitespace();
            if (!array || *m_p == ':') {
                const T* t = text.GetString();
                const uint64_t length = text.GetLength();
                if (length >= 2 && t[0] == '"' && t[length - 1] == '"') {
                    LJSONCopyLimited(name, t + 1, length - 2 < 259 ? length - 2 : 259);
                } else {
                    SetErrorText("Text isn't bound by double quotes.");
                    LJSONCopyLimited(name, t, 259);
                }
                if (*m_p)
                    ++m_p;
                pending = true;
                continue;
            }
            LJSONValueTemplate<T>* element = NewElement(container);
            if (!element || !ParseValue(text.GetString(), text.GetLength(), *element))
                return 2;
        } else {
            LJSONValueTemplate<T>* value = pending ? target() : NewElement(container);
            if (!value)
                return 2;
            if (c == '"') {
                if (!ReadString(text) || !ParseValue(text.GetString(), text.GetLength(), *value))
                    return 2;
                while (!LJSONIsTokenEnd(*m_p))
                    ++m_p;
            } else if (!ReadToken() || !ParseValue(m_token, tstrlen(m_token), *value)) {
                return 2;
            }
        }
        if (*m_p == ',')
            ++m_p;
        pending = false;
        name[0] = 0;
        if (*m_p == 0)
            return 0;
    }
}

template <class T>
LProcessResult LJSONValueReaderTemplate<T>::Read(LProcessInterface& process, LJSONValueTemplate<T>& target,
                                                 const T* text)
{
    m_text = m_p = text ? text : LStringLongTemplate<T>::EmptyText();
    m_values = 0;
    m_error[0] = 0;
    int result = Step(process, target, false, 0);
    if (result == 1)
        return LProcessResultStopped;
    if (result == 0) {
        const uint64_t members = target.GetMemberCount();
        const uint64_t elements = target.GetElementCount();
        if (members + elements == 1 && elements == 1) {
            LJSONValueTemplate<T> root(static_cast<LJSONValueTemplate<T>&&>(*target.GetElement(0)));
            target.Assign(root);
            return LProcessResultDone;
        }
        SetErrorText(members + elements == 1 ? "" : "Must be exactly one root value.");
    }
    int line = 1;
    int column = 0;
    for (const T* p = m_text; p < m_p && *p; ++p) {
        if (*p == '\r' || *p == '\n') {
            if (*p == '\r' && p + 1 < m_p && p[1] == '\n')
                ++p;
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    process.SetErrorF("Error near(%d:%d): %s", line, column, m_error);
    return LProcessResultFailed;
}

template <class T>
LProcessResult LJSONValueReaderTemplate<T>::Read(LProcessInterface& process, LJSONValueNamedTemplate<T>& target,
                                                 const T* text)
{
    target.SetName(LStringLongTemplate<T>::EmptyText());
    return Read(process, static_cast<LJSONValueTemplate<T>&>(target), text);
}

// The writer.

template <class T>
void LJSONWriterTemplate<T>::Open(const T* name, T bracket)
{
    LStringLongTemplateAppender<T> out(m_target);
    if (m_written)
        out.AddChar(',');
    if (name) {
        out.AddChar('"');
        LJSONEscapeStringToWriter(out, name);
        out.AddChar('"');
        out.AddChar(':');
    }
    out.AddChar(bracket);
    out.Finish();
    m_written = false;
}

template <class T>
void LJSONWriterTemplate<T>::Close(T bracket)
{
    LStringLongTemplateAppender<T> out(m_target);
    out.AddChar(bracket);
    out.Finish();
    m_written = true;
}

template <class T>
void LJSONWriterTemplate<T>::BeginObject()
{
    Open(nullptr, '{');
}

template <class T>
void LJSONWriterTemplate<T>::EndObject()
{
    Close('}');
}

template <class T>
void LJSONWriterTemplate<T>::BeginArray(const T* name)
{
    Open(name, '[');
}

template <class T>
void LJSONWriterTemplate<T>::EndArray()
{
    Close(']');
}

template <class T>
void LJSONWriterTemplate<T>::AddString(const T* name, const T* value)
{
    LStringLongTemplateAppender<T> out(m_target);
    if (m_written)
        out.AddChar(',');
    if (name) {
        out.AddChar('"');
        LJSONEscapeStringToWriter(out, name);
        out.AddChar('"');
        out.AddChar(':');
    }
    out.AddChar('"');
    LJSONEscapeStringToWriter(out, value);
    out.AddChar('"');
    out.Finish();
    m_written = true;
}

template class LJSONValueTemplate<char>;
template class LJSONValueNamedTemplate<char>;
template class LJSONValueReaderTemplate<char>;
template class LJSONWriterTemplate<char>;

// The older reader.

JSONPair::~JSONPair()
{
    if (array) {
        array->Clear();
        delete array;
    }
    delete object;
}

void JSONPair::AddPair(const char* pairName, LStringLongTemplate<char>& text)
{
    LJSONCopyLimited(name, pairName, 259);
    value = static_cast<LStringLongTemplate<char>&&>(text);
    text.Free();
}

JSONBlock::~JSONBlock()
{
    Clear();
}

void JSONBlock::Clear()
{
    if (array) {
        array->Clear();
        delete array;
        array = nullptr;
    }
    pairs.Clear();
}

void JSONArray::Clear()
{
    blocks.Clear();
    pairs.Clear();
}

void LJSONreader::SkipWhitespace()
{
    while (LJSONIsSpace(*m_p))
        ++m_p;
}

void LJSONreader::ParseJSONblock(JSONBlock& block)
{
    const char* open = std::strchr(m_p, '{');
    if (!open)
        return;
    m_p = open + 1;
    if (m_depth >= kMaxDepth) {
        m_p += std::strlen(m_p);
        return;
    }
    ++m_depth;
    JSONPair* tail = block.pairs.GetHead();
    while (tail && tail->next)
        tail = tail->next;
    for (;;) {
        SkipWhitespace();
        if (*m_p == '"') {
            JSONPair* pair = new (std::nothrow) JSONPair;
            if (!pair)
                break;
            if (tail)
                tail->next = pair;
            else
                block.pairs.AddHead(pair);
            tail = pair;
            ParseJSONpair(*pair);
        } else if (*m_p == ',') {
            ++m_p;
        } else {
            if (*m_p == '}')
                ++m_p;
            break;
        }
    }
    --m_depth;
}

void LJSONreader::ParseJSONpair(JSONPair& pair)
{
    const char* quote = std::strchr(m_p, '"');
    if (!quote) {
        m_p += std::strlen(m_p);
        return;
    }
    m_p = quote + 1;
    char name[260];
    uint64_t n = 0;
    while (m_p[n] && m_p[n] != '"') {
        if (n < 259)
            name[n] = m_p[n];
        ++n;
    }
    name[n < 259 ? n : 259] = 0;
    m_p += n;
    if (*m_p == '"')
        ++m_p;
    if (!name[0] || !*m_p)
        return;
    SkipWhitespace();
    if (*m_p == ':')
        ++m_p;
    SkipWhitespace();
    LStringLongTemplate<char> text;
    if (*m_p == '{') {
        JSONBlock* block = new (std::nothrow) JSONBlock;
        if (!block)
            return;
        pair.object = block;
        LJSONCopyLimited(pair.name, name, 259);
        ParseJSONblock(*block);
        return;
    }
    if (*m_p == '[') {
        const char* inner = m_p + 1;
        while (LJSONIsSpace(*inner))
            ++inner;
        if (*inner == '[') {
            // An array of arrays stays as its raw text.
            const char* start = m_p + 1;
            const char* q = start;
            int depth = 1;
            for (; *q; ++q) {
                if (*q == '[')
                    ++depth;
                else if (*q == ']' && --depth == 0)
                    break;
            }
            text.Append(start, static_cast<uint64_t>(q - start));
            m_p = *q ? q + 1 : q;
            pair.AddPair(name, text);
            return;
        }
        JSONArray* array = new (std::nothrow) JSONArray;
        if (!array)
            return;
        pair.array = array;
        LJSONCopyLimited(pair.name, name, 259);
        ParseJSONarray(*array);
        return;
    }
    if (*m_p == '"') {
        const char* start = m_p + 1;
        const char* q = start;
        while (*q && !(*q == '"' && q[-1] != '\\'))
            ++q;
        text.Append(start, static_cast<uint64_t>(q - start));
        m_p = *q ? q + 1 : q;
        pair.AddPair(name, text);
        return;
    }
    // The token also ends at a line end and at "]": else the last member
    // of a pretty-printed answer keeps its line break, and a bare last
    // element of an array swallows the array's end.
    const char* start = m_p;
    while (*m_p && *m_p != ' ' && *m_p != '\t' && *m_p != ',' && *m_p != '}' && *m_p != ']' && *m_p != '\r' &&
           *m_p != '\n')
        ++m_p;
    if (m_p > start) {
        text.Append(start, static_cast<uint64_t>(m_p - start));
        pair.AddPair(name, text);
    }
}

void LJSONreader::ParseJSONarray(JSONArray& array)
{
    const char* open = std::strchr(m_p, '[');
    if (!open)
        return;
    m_p = open + 1;
    if (m_depth >= kMaxDepth) {
        m_p += std::strlen(m_p);
        return;
    }
    ++m_depth;
    JSONPair* pairTail = array.pairs.GetHead();
    while (pairTail && pairTail->next)
        pairTail = pairTail->next;
    JSONBlock* blockTail = array.blocks.GetHead();
    while (blockTail && blockTail->next)
        blockTail = blockTail->next;
    for (;;) {
        SkipWhitespace();
        if (*m_p == '"') {
            JSONPair* pair = new (std::nothrow) JSONPair;
            if (!pair)
                break;
            if (pairTail)
                pairTail->next = pair;
            else
                array.pairs.AddHead(pair);
            pairTail = pair;
            ParseJSONpair(*pair);
        } else if (*m_p == '{') {
            JSONBlock* block = new (std::nothrow) JSONBlock;
            if (!block)
                break;
            if (blockTail)
                blockTail->next = block;
            else
                array.blocks.AddHead(block);
            blockTail = block;
            ParseJSONblock(*block);
        } else if (*m_p == ',') {
            ++m_p;
        } else {
            if (*m_p == ']')
                ++m_p;
            break;
        }
    }
    --m_depth;
}

template <class W>
bool LJSONreader::GetItem(const JSONBlock& block, const char* path, W& writer)
{
    const JSONBlock* current = &block;
    if (!path)
        return false;
    for (;;) {
        char segment[260];
        uint64_t n = 0;
        while (path[n] && path[n] != '[' && path[n] != '/') {
            if (n < 259)
                segment[n] = path[n];
            ++n;
        }
        segment[n < 259 ? n : 259] = 0;
        const char* rest = path + n;
        if (*rest == '/') {
            const JSONPair* pair = current->pairs.GetHead();
            while (pair && !(pair->object && std::strcmp(pair->name, segment) == 0))
                pair = pair->next;
            if (!pair)
                return false;
            current = pair->object;
            path = rest + 1;
            continue;
        }
        if (*rest == '[') {
            const int64_t index = ttoi64template(rest + 1);
            const char* close = std::strchr(rest, ']');
            path = close ? close + 1 : rest + std::strlen(rest);
            if (*path == '/')
                ++path;
            const JSONPair* pair = current->pairs.GetHead();
            while (pair && !(pair->array && std::strcmp(pair->name, segment) == 0))
                pair = pair->next;
            if (!pair || index < 0)
                return false;
            const JSONBlock* item = pair->array->blocks.GetHead();
            for (int64_t i = 0; item && i < index; ++i)
                item = item->next;
            if (!item)
                return false;
            current = item;
            continue;
        }
        const JSONPair* pair = current->pairs.GetHead();
        while (pair && std::strcmp(pair->name, segment) != 0)
            pair = pair->next;
        if (!pair)
            return false;
        tplstrcpy(writer, pair->value.GetString());
        writer.Finish();
        return true;
    }
}

template bool LJSONreader::GetItem(const JSONBlock&, const char*, LStringLongTemplateWriter<char>&);
template bool LJSONreader::GetItem(const JSONBlock&, const char*, LFixedLengthStringWriterTemplate<char>&);
