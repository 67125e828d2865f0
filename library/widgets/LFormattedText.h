#pragma once

#include <cstdint>

#include "library/core/LFontAttributes.h"
#include "library/core/LString.h"
#include "library/core/LVector.h"
#include "library/graphics/LGuiBrush.h"
#include "mac/drawing/LDrawTextFormat.h"
#include "mac/drawing/LImagePainter.h"

// The property a format command switches. Only font to underline are ever
// made here; the rest exist for the RTF keyword table, and per-type
// bookkeeping keeps a slot for each.
enum LTextFormatType : int32_t {
    kTextFormatFont = 0,      // index into the font table
    kTextFormatSize = 1,      // half points
    kTextFormatColor = 2,     // index into the colour table
    kTextFormatBold = 3,      // 1 on, 0 off
    kTextFormatItalic = 4,
    kTextFormatUnderline = 5,
    kTextFormatHl = 6,
    kTextFormatPict = 7,
    kTextFormatPicw = 8,
    kTextFormatPich = 9,
    kTextFormatPicwgoal = 10,
    kTextFormatPichgoal = 11,
    kTextFormatHighlight = 12,
};
constexpr int kTextFormatTypeCount = 13;

// One command: from position on, the property has the value, up to the
// next command of the same type. Of several at one position the later in
// the list wins.
struct LTextFormatCommand {
    LTextFormatCommand* next = nullptr;
    LTextFormatType type = kTextFormatFont;
    uint64_t position = 0; // byte offset into the text
    int32_t value = 0;
};

// The tables grow only this far: their indexes come from outside data.
constexpr uint64_t kFormattedTextMaxTableEntries = 65536;

// A UTF-8 text with a list of format commands sorted by position and the
// font and colour tables they index.
class LFormattedText {
public:
    LFormattedText() = default;
    LFormattedText(const LFormattedText&) = delete;
    LFormattedText& operator=(const LFormattedText&) = delete;
    ~LFormattedText();

    // A command at the text's end, last in the list.
    LTextFormatCommand* AppendFormat(LTextFormatType type, int32_t value);
    // Behind every command not beyond position.
    LTextFormatCommand* InsertFormat(uint64_t position, LTextFormatType type, int32_t value);

    // Grows the table to index + 1 (empty slots) and stores a copy of the
    // name (259 bytes at most); false for an index past the table limit.
    bool SetFont(uint64_t index, const char* name);
    // Grows the table to index + 1 (black entries); false past the limit.
    bool SetColor(uint64_t index, const LGuiColor& colour);
    // The first slot with exactly this name, else a new one; -1 when the
    // table is full.
    int64_t LocateFont(const char* name);
    // The first entry with the same three channels, else a new one; -1
    // when the table is full.
    int64_t LocateColor(const LGuiColor& colour);
    // "" outside the table or for an empty slot.
    const char* GetFontInTable(uint64_t index) const;
    // Black outside the table: commands read from outside data may name
    // colours that were never defined.
    LGuiColor GetColorInTable(uint64_t index) const;

    const char* GetPlainText() const { return text.GetString(); }
    uint64_t GetTextLength() const { return text.GetLength(); }

    // Drops the commands in [from, to) for deleted text; the text from to
    // on keeps the format it had.
    void RemoveCommands(uint64_t from, uint64_t to);
    // Moves the commands behind a replacement at position of removed by
    // inserted bytes.
    void OffsetCommands(uint64_t position, uint64_t removed, uint64_t inserted);
    // Every command, the text and both tables.
    void Clear();

    LStringLongTemplate<char> text;
    LTextFormatCommand* commands = nullptr; // owned, sorted by position
    LVector<char*> fonts;                   // owned 260-byte names; slots may be null
    LVector<LGuiColor> colors;
};

// The format in force at a position; a property is on only when it is 1.
struct LFormattedTextState {
    int32_t font = 0;
    int32_t size = 0; // half points
    int32_t bold = 0;
    int32_t italic = 0;
    int32_t underline = 0;
    int32_t color = 0;

    // Commands of the six kept types change their field; others nothing.
    void Apply(const LTextFormatCommand& command);
};

// The same format with the table entries resolved, to travel between
// formatted texts, and the alignment of the rich text area it came from.
struct LFormattedTextStateIndependent {
    LFormattedTextStateIndependent() { fontName[0] = 0; }
    LFormattedTextStateIndependent(const LFormattedTextStateIndependent& other) { *this = other; }
    LFormattedTextStateIndependent& operator=(const LFormattedTextStateIndependent& other);

    char fontName[260];
    int32_t size = 0;
    int32_t bold = 0;
    int32_t italic = 0;
    int32_t underline = 0;
    LGuiColor color;
    int32_t alignmentX = 0;
    int32_t alignmentY = 0;
};

// Walks the text one UTF-8 character at a time.
class LFormattedTextCharIterator {
public:
    explicit LFormattedTextCharIterator(const LFormattedText& source);

    // Decodes the character at the position; its length comes from the
    // lead byte, cut at the text's end.
    void Update();
    // On to the next character; false at the end.
    bool Next();
    bool AtEnd() const { return position >= length; }

    const LTextFormatCommand* command = nullptr;
    const char* text = nullptr;
    char bytes[7] = {};
    bool isAscii = false;
    uint64_t position = 0;
    uint64_t length = 0;
    uint64_t count = 0; // bytes of the current character
};

// Walks the runs: stretches between consecutive command positions.
class LFormattedTextFormatRangeIterator {
public:
    explicit LFormattedTextFormatRangeIterator(const LFormattedText& source)
        : text(&source), nextCommand(source.commands)
    {
    }

    // The next run; false when the next one would start at or past the
    // text's end.
    bool Next();
    // The format of the current run: every command before its end, in
    // list order.
    LFormattedTextState GetState() const;

    const LFormattedText* text;
    const LTextFormatCommand* nextCommand;
    const LTextFormatCommand* runCommand = nullptr; // first command of the run
    uint64_t start = 0;
    uint64_t end = 0;
};

// Measures text off screen in one font.
class LTextMeasurement {
public:
    LTextMeasurement();
    LTextMeasurement(const LTextMeasurement&) = delete;
    LTextMeasurement& operator=(const LTextMeasurement&) = delete;

    void SetFont(const LFontAttributes& attributes);
    const LFontAttributes& GetFont() const { return m_font; }
    // The first count characters (not bytes) of the text.
    void MeasureText(float& width, float& height, const char* text, uint64_t count);

    // One for the process, made on first use.
    static LTextMeasurement& GetDefaultMeasurer();

private:
    LImagePainter m_painter; // on a 1 x 1 image
    LDrawTextFormat m_format;
    LFontAttributes m_font;
};
