/*
 * Holds text as UTF-16 units together with the look of each unit. The units and their looks lie in
 * two arrays of equal length, a look being an index into a table of attributes, so an edit that
 * changes the length must splice both arrays over the same range. Editing methods clamp their
 * range and get table indexes from Intern, and readers go from index back to table. Empty text has
 * no unit to carry a look, so one is kept apart for it. The conversions at the end turn UTF-8 into
 * units and back.
 */
#include "platform/controls/PTextStorage.h"
#include "platform/controls/PTextStoragePrivate.h"

#include <algorithm>
#include <cstring>

namespace {

bool PTextSameColor(const PColor& a, const PColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// Expects a code point that is not a surrogate, which PTextUTF8FromUTF16 ensures. Each
// continuation byte carries six bits, highest first: U+20AC becomes E2 82 AC.
void PTextAppendUTF8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Tables grow with every new look; past this many entries the unused ones
// are dropped.
constexpr size_t PTextTableCompactLimit = 512;

} // namespace

void PTextAttributes::SetFamily(const char* name)
{
    // Clearing the whole array also supplies the terminating zero, since at most one byte less
    // than its size is copied below.
    std::memset(family, 0, sizeof family);
    if (!name)
        return;
    size_t n = std::strlen(name);
    if (n >= sizeof family) {
        n = sizeof family - 1;
        // If the first byte left out is a continuation byte, the cut would split a character, so
        // it moves back to that character's start.
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(family, name, n);
}

// A colour counts only when its flag is set, so values left behind in an unused colour don't make
// two looks differ.
bool PTextAttributes::SameCharacterLook(const PTextAttributes& o) const
{
    return std::strcmp(family, o.family) == 0 && size == o.size && bold == o.bold && italic == o.italic &&
           underline == o.underline && strike == o.strike && hasColor == o.hasColor &&
           (!hasColor || PTextSameColor(color, o.color)) && hasBackColor == o.hasBackColor &&
           (!hasBackColor || PTextSameColor(backColor, o.backColor));
}

bool PTextAttributes::SameParagraph(const PTextAttributes& o) const
{
    if (hasParagraph != o.hasParagraph)
        return false;
    // Without paragraph settings on either side the remaining fields are ignored.
    return !hasParagraph || (alignment == o.alignment && firstLineHeadIndent == o.firstLineHeadIndent &&
                             spaceBefore == o.spaceBefore && spaceAfter == o.spaceAfter);
}

PTextStorage::PTextStorage()
{
    // The table starts with the default attributes and is never left empty.
    m_table.push_back(PTextAttributes{});
}

// The length is limited by what remains after the location, so a huge length can't overflow a sum.
// In a text of 10 units {8, 5} becomes {8, 2} and {12, 3} becomes {10, 0}.
PTextRange PTextStorage::Clamp(PTextRange range) const
{
    const uint64_t n = m_text.size();
    const uint64_t location = std::min(range.location, n);
    return PTextRange{location, std::min(range.length, n - location)};
}

bool PTextStorage::GetUTF8(PTextRange range, PBytesSink sink, void* info) const
{
    if (!sink)
        return false;
    // The sink is called once, even for an empty range, and its answer is returned. The bytes live
    // only until it returns, so it must copy what it wants to keep.
    const std::string bytes = PTextStorageCopyUTF8(*this, range);
    return sink(bytes.data(), bytes.size(), info);
}

std::string PTextStorageCopyUTF8(const PTextStorage& text, PTextRange range)
{
    range = text.Clamp(range);
    // A range that starts or ends inside a surrogate pair gives U+FFFD for the half it holds.
    return PTextUTF8FromUTF16(text.GetCharacters() + range.location, range.length);
}

const PTextAttributes& PTextStorage::GetAttributesAt(uint64_t index) const
{
    if (m_text.empty())
        return m_last;
    // An index at or past the end reads the last unit, so a position just after the text takes the
    // look before it.
    if (index >= m_text.size())
        index = m_text.size() - 1;
    return m_table[m_attr[index]];
}

// Grows from the index in both directions while the look stays the same, but not beyond the given
// range. Attributes are compared rather than table indexes, because without the paragraph part two
// different entries can look alike. An index outside the range gives length 0.
PTextRange PTextStorage::GetRunAt(uint64_t index, bool withParagraph, PTextRange within) const
{
    within = Clamp(within);
    if (m_text.empty() || index >= m_text.size() || index < within.location || index >= within.End())
        return PTextRange{index, 0};
    const PTextAttributes& a = m_table[m_attr[index]];
    auto same = [&](uint64_t i) {
        const PTextAttributes& b = m_table[m_attr[i]];
        return withParagraph ? a == b : a.SameCharacterLook(b);
    };
    uint64_t start = index;
    while (start > within.location && same(start - 1))
        --start;
    uint64_t end = index + 1;
    while (end < within.End() && same(end))
        ++end;
    return PTextRange{start, end - start};
}

// Finds equal attributes by a linear search or adds them, so equal looks share an entry.
uint32_t PTextStorage::Intern(const PTextAttributes& attributes)
{
    for (size_t i = 0; i < m_table.size(); ++i)
        if (m_table[i] == attributes)
            return static_cast<uint32_t>(i);
    // The limit only triggers the clean-up and doesn't cap the table: if every entry is in use,
    // the new one is still added.
    if (m_table.size() >= PTextTableCompactLimit) {
        CompactTable();
        for (size_t i = 0; i < m_table.size(); ++i)
            if (m_table[i] == attributes)
                return static_cast<uint32_t>(i);
    }
    m_table.push_back(attributes);
    return static_cast<uint32_t>(m_table.size() - 1);
}

// Rebuilds the table in order of first use and renumbers the units to match. Units with indexes 3,
// 3, 1 become 0, 0, 1, and the new table holds old entries 3 and 1. Both must change together, or
// units would point at the wrong look.
void PTextStorage::CompactTable()
{
    std::vector<uint32_t> map(m_table.size(), UINT32_MAX);
    std::vector<PTextAttributes> table;
    for (uint32_t& index : m_attr) {
        if (map[index] == UINT32_MAX) {
            map[index] = static_cast<uint32_t>(table.size());
            table.push_back(m_table[index]);
        }
        index = map[index];
    }
    if (table.empty())
        table.push_back(PTextAttributes{});
    m_table.swap(table);
}

void PTextStorage::ReplaceWithUTF8(PTextRange range, const char* bytes, uint64_t length,
                                   const PTextAttributes& attributes)
{
    const std::u16string units = PTextUTF16FromUTF8(bytes ? bytes : "", bytes ? length : 0);
    Replace(range, units.data(), units.size(), attributes);
}

void PTextStorage::Replace(PTextRange range, const char16_t* units, uint64_t count, const PTextAttributes& attributes)
{
    range = Clamp(range);
    const uint32_t index = Intern(attributes);
    // Null units count as empty text whatever the count, which makes the call a plain deletion.
    const std::u16string text(units ? units : u"", units ? count : 0);
    m_text.replace(range.location, range.length, text);
    m_attr.erase(m_attr.begin() + static_cast<std::ptrdiff_t>(range.location),
                 m_attr.begin() + static_cast<std::ptrdiff_t>(range.End()));
    // Every inserted unit gets the same index; inserting exactly as many as the text gained keeps
    // the arrays equally long.
    m_attr.insert(m_attr.begin() + static_cast<std::ptrdiff_t>(range.location), text.size(), index);
    // Emptying the text leaves the attributes passed in as the look that GetAttributesAt reports.
    if (m_text.empty())
        m_last = attributes;
}

void PTextStorage::Replace(PTextRange range, const PTextStorage& text)
{
    range = Clamp(range);
    std::vector<uint32_t> indexes;
    indexes.reserve(text.m_attr.size());
    // The other storage's indexes mean nothing in this table, so each entry in use is interned
    // here once and the map reused for its other units.
    std::vector<uint32_t> map(text.m_table.size(), UINT32_MAX);
    for (uint32_t index : text.m_attr) {
        if (map[index] == UINT32_MAX)
            map[index] = Intern(text.m_table[index]);
        indexes.push_back(map[index]);
    }
    m_text.replace(range.location, range.length, text.m_text);
    m_attr.erase(m_attr.begin() + static_cast<std::ptrdiff_t>(range.location),
                 m_attr.begin() + static_cast<std::ptrdiff_t>(range.End()));
    m_attr.insert(m_attr.begin() + static_cast<std::ptrdiff_t>(range.location), indexes.begin(), indexes.end());
    // The result can be empty only if the inserted storage is, so this takes over that storage's
    // kept look.
    if (m_text.empty())
        m_last = text.GetAttributesAt(0);
}

PTextStorage PTextStorage::Substorage(PTextRange range) const
{
    range = Clamp(range);
    PTextStorage out;
    // The default entry is dropped so the copy's table holds just the looks its range uses,
    // numbered in order of appearance.
    out.m_table.clear();
    std::vector<uint32_t> map(m_table.size(), UINT32_MAX);
    out.m_text = m_text.substr(range.location, range.length);
    out.m_attr.reserve(range.length);
    for (uint64_t i = range.location; i < range.End(); ++i) {
        const uint32_t index = m_attr[i];
        if (map[index] == UINT32_MAX) {
            map[index] = static_cast<uint32_t>(out.m_table.size());
            out.m_table.push_back(m_table[index]);
        }
        out.m_attr.push_back(map[index]);
    }
    if (out.m_table.empty())
        out.m_table.push_back(PTextAttributes{});
    // An empty piece still remembers the look at the place it was cut from.
    out.m_last = GetAttributesAt(range.location);
    return out;
}

void PTextStorage::SetAttributes(PTextRange range, const PTextAttributes& attributes)
{
    range = Clamp(range);
    const uint32_t index = Intern(attributes);
    std::fill(m_attr.begin() + static_cast<std::ptrdiff_t>(range.location),
              m_attr.begin() + static_cast<std::ptrdiff_t>(range.End()), index);
}

// Calls change once for each run of equal attributes rather than for each unit, so it must not
// count on being called per character.
void PTextStorage::ModifyAttributes(PTextRange range, void (*change)(PTextAttributes&, void*), void* info)
{
    range = Clamp(range);
    uint64_t i = range.location;
    while (i < range.End()) {
        // Bounding the run by the range keeps units outside it unchanged. The run contains at
        // least i itself, so the loop always advances.
        const PTextRange run = GetRunAt(i, true, range);
        // A copy is edited because the table entry may be shared by units outside the run, and
        // SetAttributes may reallocate the table.
        PTextAttributes a = m_table[m_attr[i]];
        change(a, info);
        SetAttributes(run, a);
        i = run.End();
    }
}

// Widens the range to whole paragraphs, including the closing break. In "ab\ncd\nef" the range {1,
// 2} ends with the first break and gives {0, 3}, while the empty range {3, 0} gives the second
// paragraph, {3, 3}.
PTextRange PTextStorage::GetParagraphRange(PTextRange range) const
{
    range = Clamp(range);
    uint64_t start = range.location;
    while (start > 0 && !PTextIsParagraphBreak(m_text[start - 1]))
        --start;
    // A range that ends just after a break still touches only the
    // paragraphs before it, unless it is empty.
    uint64_t end = range.length ? range.End() - 1 : range.location;
    while (end < m_text.size() && !PTextIsParagraphBreak(m_text[end]))
        ++end;
    // The break belongs to the paragraph it ends; the last paragraph may have none.
    if (end < m_text.size())
        ++end;
    return PTextRange{start, end - start};
}

// Units are judged singly, so a carriage return followed by a line feed counts as two breaks.
bool PTextIsParagraphBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x2029;
}

std::u16string PTextUTF16FromUTF8(const char* text, uint64_t length)
{
    std::u16string out;
    if (!text)
        return out;
    // Enough for any input, as no sequence gives more units than it has bytes.
    out.reserve(length);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    uint64_t i = 0;
    while (i < length) {
        const unsigned char b = s[i];
        uint32_t c = 0xFFFD;
        uint64_t need = 0;
        // The smallest code point allowed for the sequence's length; a lower result is an overlong
        // form and is rejected below.
        uint32_t min = 0;
        if (b < 0x80) {
            c = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            c = b & 0x1F, need = 1, min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            c = b & 0x0F, need = 2, min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            c = b & 0x07, need = 3, min = 0x10000;
        }
        ++i;
        // Stray continuation bytes and bytes that can't start a character give one U+FFFD each.
        if (b >= 0x80 && need == 0) {
            out.push_back(0xFFFD);
            continue;
        }
        uint64_t got = 0;
        // Stops at the first byte that doesn't continue the sequence and leaves it to be decoded
        // afresh: E2 82 41 gives U+FFFD and then "A".
        while (got < need && i < length && (s[i] & 0xC0) == 0x80) {
            c = (c << 6) | (s[i] & 0x3F);
            ++i;
            ++got;
        }
        if (got < need || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(0xFFFD);
            continue;
        }
        if (c >= 0x10000) {
            // The 20 bits left are split in half: U+1F600 leaves F600, which gives D83D and DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 | (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string PTextUTF8FromUTF16(const char16_t* text, uint64_t length)
{
    std::string out;
    if (!text)
        return out;
    out.reserve(length);
    for (uint64_t i = 0; i < length; ++i) {
        uint32_t c = text[i];
        // Only a high surrogate directly followed by a low one forms a pair, and both units are
        // consumed; D83D DE00 gives back U+1F600. A lone half becomes U+FFFD, since UTF-8 can't
        // encode surrogates.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        PTextAppendUTF8(out, c);
    }
    return out;
}
