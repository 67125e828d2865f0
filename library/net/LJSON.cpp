#include "library/net/LJSON.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

class LJSONParser {
public:
    LJSONParser(LProcessInterface& process, const char* text) : m_process(process), m_p(text) {}

    // 0 done, 1 stopped, 2 bad text.
    int Value(LJSONValueTemplate& value, int depth)
    {
        if (depth >= LJSONValueNamedTemplate::kMaxDepth)
            return 2;
        if ((++m_steps & 0xFFF) == 0 && m_process.IsToStop())
            return 1;
        Space();
        switch (*m_p) {
        case '{': return Object(value, depth);
        case '[': return Array(value, depth);
        case '"':
            value.m_type = kLJSONString;
            return String(value.m_text);
        case 't': return Word("true", value, kLJSONBoolean, true);
        case 'f': return Word("false", value, kLJSONBoolean, false);
        case 'n': return Word("null", value, kLJSONNull, false);
        default: return Number(value);
        }
    }

    bool AtEnd()
    {
        Space();
        return *m_p == 0;
    }

private:
    void Space()
    {
        while (*m_p == ' ' || *m_p == '\t' || *m_p == '\r' || *m_p == '\n')
            ++m_p;
    }

    int Word(const char* word, LJSONValueTemplate& value, int type, bool truth)
    {
        const size_t n = std::strlen(word);
        if (std::strncmp(m_p, word, n) != 0)
            return 2;
        m_p += n;
        value.m_type = type;
        value.m_boolean = truth;
        return 0;
    }

    int Object(LJSONValueTemplate& value, int depth)
    {
        value.m_type = kLJSONObject;
        ++m_p;
        Space();
        if (*m_p == '}') {
            ++m_p;
            return 0;
        }
        for (;;) {
            Space();
            if (*m_p != '"')
                return 2;
            LJSONValueNamedTemplate* member = new (std::nothrow) LJSONValueNamedTemplate;
            if (!member)
                return 2;
            if (!value.m_members.Add(member)) {
                delete member;
                return 2;
            }
            int result = String(member->m_name);
            if (result)
                return result;
            Space();
            if (*m_p++ != ':')
                return 2;
            result = Value(*member, depth + 1);
            if (result)
                return result;
            Space();
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p++ != '}')
                return 2;
            return 0;
        }
    }

    int Array(LJSONValueTemplate& value, int depth)
    {
        value.m_type = kLJSONArray;
        ++m_p;
        Space();
        if (*m_p == ']') {
            ++m_p;
            return 0;
        }
        for (;;) {
            LJSONValueTemplate* element = new (std::nothrow) LJSONValueTemplate;
            if (!element)
                return 2;
            if (!value.m_elements.Add(element)) {
                delete element;
                return 2;
            }
            const int result = Value(*element, depth + 1);
            if (result)
                return result;
            Space();
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p++ != ']')
                return 2;
            return 0;
        }
    }


    bool Hex4(unsigned& unit)
    {
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = LHexDigitValue(m_p[i]);
            if (digit < 0)
                return false;
            unit = unit * 16 + static_cast<unsigned>(digit);
        }
        m_p += 4;
        return true;
    }

    static void AppendUtf8(LStringLongTemplate<char>& out, unsigned code)
    {
        char bytes[4];
        int n;
        if (code < 0x80) {
            bytes[0] = static_cast<char>(code);
            n = 1;
        } else if (code < 0x800) {
            bytes[0] = static_cast<char>(0xC0 | (code >> 6));
            bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
            n = 2;
        } else if (code < 0x10000) {
            bytes[0] = static_cast<char>(0xE0 | (code >> 12));
            bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
            n = 3;
        } else {
            bytes[0] = static_cast<char>(0xF0 | (code >> 18));
            bytes[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes[3] = static_cast<char>(0x80 | (code & 0x3F));
            n = 4;
        }
        out.Append(bytes, static_cast<uint64_t>(n));
    }

    int String(LStringLongTemplate<char>& out)
    {
        ++m_p;
        out.Empty();
        const char* run = m_p;
        for (;;) {
            const char c = *m_p;
            if (c == 0 || static_cast<unsigned char>(c) < 0x20)
                return 2;
            if (c == '"' || c == '\\') {
                if (m_p > run)
                    out.Append(run, static_cast<uint64_t>(m_p - run));
                ++m_p;
                if (c == '"')
                    return 0;
                const char e = *m_p++;
                switch (e) {
                case '"': out.Append('"'); break;
                case '\\': out.Append('\\'); break;
                case '/': out.Append('/'); break;
                case 'b': out.Append('\b'); break;
                case 'f': out.Append('\f'); break;
                case 'n': out.Append('\n'); break;
                case 'r': out.Append('\r'); break;
                case 't': out.Append('\t'); break;
                case 'u': {
                    unsigned unit;
                    if (!Hex4(unit))
                        return 2;
                    if (unit >= 0xD800 && unit < 0xDC00 && m_p[0] == '\\' && m_p[1] == 'u') {
                        const char* back = m_p;
                        m_p += 2;
                        unsigned low;
                        if (Hex4(low) && low >= 0xDC00 && low < 0xE000)
                            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                        else
                            m_p = back;
                    }
                    // A lone surrogate stands as the replacement character.
                    AppendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
                    break;
                }
                default: return 2;
                }
                run = m_p;
                continue;
            }
            ++m_p;
        }
    }

    int Number(LJSONValueTemplate& value)
    {
        const char* start = m_p;
        bool integer = true;
        if (*m_p == '-')
            ++m_p;
        if (*m_p < '0' || *m_p > '9')
            return 2;
        while (*m_p >= '0' && *m_p <= '9')
            ++m_p;
        if (*m_p == '.') {
            integer = false;
            ++m_p;
            if (*m_p < '0' || *m_p > '9')
                return 2;
            while (*m_p >= '0' && *m_p <= '9')
                ++m_p;
        }
        if (*m_p == 'e' || *m_p == 'E') {
            integer = false;
            ++m_p;
            if (*m_p == '+' || *m_p == '-')
                ++m_p;
            if (*m_p < '0' || *m_p > '9')
                return 2;
            while (*m_p >= '0' && *m_p <= '9')
                ++m_p;
        }
        // strtod and strtoll stop where the grammar above stopped.
        if (integer) {
            errno = 0;
            char* end = nullptr;
            const long long n = std::strtoll(start, &end, 10);
            if (errno == 0 && end == m_p) {
                value.m_type = kLJSONInteger;
                value.m_integer = n;
                value.m_real = static_cast<double>(n);
                return 0;
            }
        }
        char* end = nullptr;
        value.m_real = std::strtod(start, &end);
        value.m_type = kLJSONReal;
        return end == m_p ? 0 : 2;
    }

    LProcessInterface& m_process;
    const char* m_p;
    unsigned m_steps = 0;
};

} // namespace

void LJSONValueTemplate::Clear()
{
    for (LJSONValueNamedTemplate* member : m_members)
        delete member;
    for (LJSONValueTemplate* element : m_elements)
        delete element;
    m_members.SetArrayCapacity(0);
    m_elements.SetArrayCapacity(0);
    m_type = kLJSONNull;
    m_text.Empty();
    m_integer = 0;
    m_real = 0;
    m_boolean = false;
}

bool LJSONValueTemplate::GetInteger(int64_t& value) const
{
    if (m_type == kLJSONInteger) {
        value = m_integer;
        return true;
    }
    if (m_type == kLJSONReal && m_real > -9.2e18 && m_real < 9.2e18) {
        value = static_cast<int64_t>(m_real);
        return true;
    }
    return false;
}

const LJSONValueTemplate* LJSONValueTemplate::GetMember(const char* name) const
{
    if (m_type != kLJSONObject || !name)
        return nullptr;
    for (const LJSONValueNamedTemplate* member : m_members)
        if (std::strcmp(member->m_name.GetString(), name) == 0)
            return member;
    return nullptr;
}

void LJSONValueTemplate::GetString(const char* name, char* buffer) const
{
    buffer[0] = 0;
    const LJSONValueTemplate* member = GetMember(name);
    if (!member || member->m_type != kLJSONString)
        return;
    const char* text = member->m_text.GetString();
    size_t n = std::strlen(text);
    if (n > 259) {
        n = 259;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

LProcessResult LJSONValueNamedTemplate::Read(LProcessInterface& process, const char* text)
{
    Clear();
    if (!text)
        return LProcessResultFailed;
    LJSONParser parser(process, text);
    const int result = parser.Value(*this, 0);
    if (result == 1)
        return LProcessResultStopped;
    if (result != 0 || !parser.AtEnd()) {
        Clear();
        return LProcessResultFailed;
    }
    return LProcessResultDone;
}
