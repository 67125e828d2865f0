#pragma once

#include <cstdint>

#include "library/core/LString.h"
#include "library/core/LVector.h"
#include "library/graphics/LGuiBrush.h"
#include "library/widgets/LFormattedText.h"

class LFontsInstalledIterator;

// The properties the reader follows, numbered as the format commands.
enum LRichEditRtfProperty : int32_t {
    kRtfPropertyFont = 0,
    kRtfPropertySize = 1,
    kRtfPropertyColor = 2,
    kRtfPropertyBold = 3,
    kRtfPropertyItalic = 4,
    kRtfPropertyUnderline = 5,
};
constexpr int kRtfPropertyCount = 6;

// Limits on what outside RTF may make the reader build.
constexpr uint64_t kRtfMaxInputBytes = 16u * 1024u * 1024u;
constexpr uint64_t kRtfMaxGroupDepth = 1000;
constexpr uint64_t kRtfMaxCommands = 1000000;
constexpr int64_t kRtfMaxFonts = 4096; // font numbers 0 to 4095

// Reads zero-terminated RTF into the text: its text and commands are
// appended to and its tables filled. False when the reading stopped at an
// error (what was read before stays) or the input is too long to read.
bool LRTFToFormattedText(const char* rtf, LFormattedText* text);

class LRtfControlStreamParser {
public:
    LRtfControlStreamParser(const char* rtf, LFormattedText* text);
    LRtfControlStreamParser(const LRtfControlStreamParser&) = delete;
    LRtfControlStreamParser& operator=(const LRtfControlStreamParser&) = delete;
    ~LRtfControlStreamParser();

    bool Parse();

private:
    enum Destination { kText = 0, kFontTable = 1, kColorTable = 2, kSkipped = 3 };
    struct Group {
        Group* next;
        Destination destination;
        int32_t values[kRtfPropertyCount];
        bool picture;
    };

    bool ControlWord();
    bool Keyword(const char* word, bool hasParameter, int64_t parameter);
    bool UnicodeCharacter(int64_t parameter);
    bool PlainCharacter(uint32_t value);
    bool HexDigit(char c);
    // Decodes the pending bytes; before the end of a run, the bytes of a
    // character not yet complete stay pending.
    void FlushHex(bool endOfRun);
    bool PushGroup();
    bool PopGroup();
    bool AppendCommand(int property, int32_t value);
    void EndFontEntry();
    void CoverFont(int64_t number);
    bool AppendText(const char* bytes, uint64_t count);

    const char* m_rtf;
    uint64_t m_length = 0;
    uint64_t m_pos = 0;
    LFormattedText* m_text;
    LTextFormatCommand* m_tail = nullptr; // the target's last command
    uint64_t m_commandCount = 0;
    Destination m_destination = kText;
    int32_t m_values[kRtfPropertyCount] = {0, 10, 0, 0, 0, 0};
    bool m_picture = false;
    bool m_hexMode = false;
    int m_hexDigits = 0;
    unsigned m_hexByte = 0;
    unsigned char m_hexPending[256];
    uint64_t m_hexPendingCount = 0;
    char m_fontName[260];
    uint64_t m_fontNameLength = 0;
    int64_t m_fontNumber = 0;   // -1: an entry out of range, not stored
    int64_t m_decodingFont = 0;
    LVector<int> m_codePages; // per font number
    LGuiColor m_color;
    uint64_t m_colorCount = 0;
    Group* m_groups = nullptr;
    uint64_t m_depth = 0;
    LFontsInstalledIterator* m_fonts = nullptr; // made for the first font entry
};

// Appends one character in RTF form: \, { and } escaped, other ASCII as
// it is, anything else as its UTF-16 units.
void RtfWriteChar(LStringLongTemplate<char>& out, const char* bytes, bool isAscii, uint64_t count);

class LRtfControlStreamWriter {
public:
    LRtfControlStreamWriter(const LFormattedText* source, LStringLongTemplate<char>* out)
        : m_source(source), m_out(out)
    {
    }

    // Appends the whole document.
    void Write();
    void WriteFontTable();
    void WriteColorTable();
    void WriteText();
    void WriteChar(const char* bytes, bool isAscii, uint64_t count);

private:
    const LFormattedText* m_source;
    LStringLongTemplate<char>* m_out;
    bool m_separatorDue = false;
    char m_lineBreak = 0; // the first of CR and LF met
    bool m_unicodeBefore = false; // the last character went out as \u units
};
