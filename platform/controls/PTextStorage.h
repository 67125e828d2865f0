#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/drawing/PGC.h"
#include "platform/drawing/PTextLayout.h"

// The attributed text of a text view: UTF-16 code units, each carrying the
// attributes it is drawn with. Paragraph attributes travel with the
// characters too; a paragraph is laid out with those of its first
// character. Ranges are UTF-16 units.

struct PTextRange {
    uint64_t location = 0;
    uint64_t length = 0;
    uint64_t End() const { return location + length; }
    bool operator==(const PTextRange& o) const { return location == o.location && length == o.length; }
    bool operator!=(const PTextRange& o) const { return !(*this == o); }
};

// Receives bytes that the platform hands out (in one piece or a few);
// false when it could not take them (memory short), which ends the
// handing out.
using PBytesSink = bool (*)(const char* bytes, uint64_t length, void* info);

inline PTextRange PTextRangeMake(uint64_t location, uint64_t length)
{
    return PTextRange{location, length};
}

// Family names longer than this are cut (at a character's start).
constexpr unsigned PTextFamilyCapacity = 96;

struct PTextAttributes {
    char family[PTextFamilyCapacity] = {}; // empty: the view's default family
    double size = 0;                       // 0: the view's default size
    bool bold = false;
    bool italic = false;
    int underline = 0; // 0 none, 1 single
    int strike = 0;
    bool hasColor = false;
    PColor color{0, 0, 0, 1};
    bool hasBackColor = false;
    PColor backColor{1, 1, 1, 1};
    // The paragraph style; without one the view's defaults hold.
    bool hasParagraph = false;
    PTextAlignment alignment = PTextAlignment::Natural;
    double firstLineHeadIndent = 0;
    double spaceBefore = 0;
    double spaceAfter = 0;

    void SetFamily(const char* name);
    bool SameCharacterLook(const PTextAttributes& other) const;
    bool SameParagraph(const PTextAttributes& other) const;
    bool operator==(const PTextAttributes& other) const
    {
        return SameCharacterLook(other) && SameParagraph(other);
    }
    bool operator!=(const PTextAttributes& other) const { return !(*this == other); }
};

class PTextStorage {
public:
    PTextStorage();

    uint64_t GetLength() const { return m_text.size(); }
    // The UTF-16 units, zero-terminated (GetLength of them).
    const char16_t* GetCharacters() const { return m_text.c_str(); }
    char16_t GetCharacterAt(uint64_t index) const { return index < m_text.size() ? m_text[index] : 0; }
    // The range (cut to the text) as UTF-8, lone surrogates as U+FFFD,
    // into the sink; false when the sink refused it.
    bool GetUTF8(PTextRange range, PBytesSink sink, void* info) const;

    // Index at or before the end; the last character's past it.
    const PTextAttributes& GetAttributesAt(uint64_t index) const;
    // The longest range around the index with attributes equal to the
    // index's (the character look only, or with the paragraph too),
    // limited to within.
    PTextRange GetRunAt(uint64_t index, bool withParagraph, PTextRange within) const;

    // Replaces the range (cut to the text) with characters that all get the
    // attributes.
    void Replace(PTextRange range, const char16_t* units, uint64_t count, const PTextAttributes& attributes);
    // A literal's units, as Replace(range, u"text", attributes).
    template <size_t N>
    void Replace(PTextRange range, const char16_t (&units)[N], const PTextAttributes& attributes)
    {
        Replace(range, units, N - 1, attributes);
    }
    // The same with UTF-8 bytes (ill-formed ones as U+FFFD).
    void ReplaceWithUTF8(PTextRange range, const char* bytes, uint64_t length, const PTextAttributes& attributes);
    // Replaces the range with another storage's text and attributes.
    void Replace(PTextRange range, const PTextStorage& text);
    PTextStorage Substorage(PTextRange range) const;

    void SetAttributes(PTextRange range, const PTextAttributes& attributes);
    // Calls change on every run of the range and stores what it makes.
    void ModifyAttributes(PTextRange range, void (*change)(PTextAttributes& attributes, void* info), void* info);

    // The whole paragraphs the range touches, their final line break
    // included.
    PTextRange GetParagraphRange(PTextRange range) const;

    // Cuts a range to the text.
    PTextRange Clamp(PTextRange range) const;

private:
    uint32_t Intern(const PTextAttributes& attributes);
    void CompactTable();

    std::u16string m_text;
    std::vector<uint32_t> m_attr; // an index into m_table per unit
    std::vector<PTextAttributes> m_table;
    // What an empty text answers for its attributes.
    PTextAttributes m_last;
};

// A paragraph separator: line feed, carriage return, U+2029.
bool PTextIsParagraphBreak(char16_t c);
