/*
 * Turns RTF bytes into attributed text and back. Reading is one forward pass: Read saves the
 * current state at an opening brace, restores it at the closing one and hands backslashes to
 * ControlSymbol, which passes letter words on to ControlWord. Text reaches the result through
 * Emit, while the font and colour tables fill lists that later words look up by number. Paragraph
 * style is applied by FinishParagraph once the paragraph's end is known. Writing builds the body
 * first and then puts the tables it turned out to need in front of it.
 */
#include "platform/controls/PRTF.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "platform/controls/PRTFScan.h"
#include "platform/controls/PTextStoragePrivate.h"

namespace {

// Plain text bytes and \'hh escapes both come through here, so both are read as Windows-1252.
char16_t PRTFFromCodePage(unsigned byte)
{
    return PRTFWindows1252ToUnicode(static_cast<unsigned char>(byte));
}

// Sizes and distances read from the data stay within these.
constexpr double kPRTFMaxFontSize = 1638;
constexpr double kPRTFMaxDistance = 10000;

// Where the characters of the current group go: into the text, nowhere, or into one of the two
// tables.
enum class PRTFDestination { Text, Skip, FontTable, ColorTable };

// What a group inherits and what its closing brace undoes. Anything that must outlive a group,
// such as the tables or the pending skip count, is a member of the reader instead.
struct PRTFState {
    PRTFDestination destination = PRTFDestination::Text;
    PTextAttributes attributes;
    int unicodeSkip = 1;
};

// Serves a single Read, since nothing resets the position, tables or text. The data and the base
// attributes are referenced, not copied, so both must outlive the reader.
class PRTFReader {
public:
    PRTFReader(const char* data, uint64_t length, const PTextAttributes& base)
        : m_data(data), m_length(length), m_base(base)
    {
    }

    // The text is collected in m_text and moved to out only on success; after any error out is as
    // it was.
    PRTFError Read(PTextStorage& out)
    {
        if (m_length < 5 || std::memcmp(m_data, "{\\rtf", 5) != 0)
            return PRTFError::NotRTF;
        PRTFState state;
        state.attributes = m_base;
        std::vector<PRTFState> stack;
        bool opened = false;
        while (m_pos < m_length) {
            const char c = m_data[m_pos];
            if (c == '{') {
                ++m_pos;
                if (opened && stack.empty())
                    break; // text after the document's group
                opened = true;
                // Each open group keeps a full copy of the state, so the depth limit also bounds
                // the memory that a run of opening braces can take.
                if (stack.size() >= static_cast<size_t>(PRTFMaxDepth))
                    return PRTFError::TooDeep;
                // Saved before \* is looked at, so that Skip applies to the new group and ends
                // with it.
                stack.push_back(state);
                // An ignorable destination: {\* ...}.
                if (m_pos + 1 < m_length && m_data[m_pos] == '\\' && m_data[m_pos + 1] == '*') {
                    m_pos += 2;
                    state.destination = PRTFDestination::Skip;
                }
            } else if (c == '}') {
                ++m_pos;
                if (stack.empty())
                    return PRTFError::Unbalanced;
                // Keeps a font name that had no closing semicolon. After a semicolon the number is
                // already -1 and this only clears the name.
                if (state.destination == PRTFDestination::FontTable)
                    EndFontEntry();
                // The last paragraph takes the style in force at the end.
                if (stack.size() == 1)
                    FinishParagraph(state, m_text.GetLength());
                // Must follow FinishParagraph: the outer state knows nothing of an alignment set
                // inside the group.
                state = stack.back();
                stack.pop_back();
                if (stack.empty())
                    break; // the document's group closed
            } else if (c == '\\') {
                const PRTFError error = ControlSymbol(state);
                if (error != PRTFError::None)
                    return error;
            } else if (c == '\r' || c == '\n') {
                // Bare line breaks only lay out the file; a paragraph break in the text comes from
                // \par and its like.
                ++m_pos;
            } else {
                ++m_pos;
                // The fallback characters of a \u character.
                if (m_skipPending > 0 && state.destination == PRTFDestination::Text) {
                    --m_skipPending;
                    continue;
                }
                const PRTFError error = Character(state, static_cast<unsigned char>(c));
                if (error != PRTFError::None)
                    return error;
            }
        }
        // Groups still open here mean the data ended too early.
        if (!stack.empty() || !opened)
            return PRTFError::Unbalanced;
        FinishParagraph(state, m_text.GetLength());
        out = std::move(m_text);
        return PRTFError::None;
    }

private:
    PRTFError Character(PRTFState& state, unsigned byte)
    {
        switch (state.destination) {
        case PRTFDestination::Text:
            return Emit(state, PRTFFromCodePage(byte));
        case PRTFDestination::FontTable:
            // The semicolon ends the entry and is not part of the name. Names stop growing at 256
            // bytes, but the rest is still consumed.
            if (byte == ';')
                EndFontEntry();
            else if (m_fontName.size() < 256)
                m_fontName.push_back(static_cast<char>(byte));
            return PRTFError::None;
        case PRTFDestination::ColorTable:
            if (byte == ';') {
                // An entry without components gets alpha -1 as a mark for ColorAt. In
                // {\colortbl;\red255\green0\blue0;} the first semicolon stores such a mark as
                // entry 0 and the second stores red as entry 1, so \cf1 means red.
                if (m_colors.size() < 65536)
                    m_colors.push_back(m_colorSet ? m_color : PColor{-1, -1, -1, -1});
                m_color = PColor{};
                m_colorSet = false;
            }
            return PRTFError::None;
        case PRTFDestination::Skip:
            return PRTFError::None;
        }
        return PRTFError::None;
    }

    PRTFError Emit(PRTFState& state, char16_t c)
    {
        // Checked here as well as in Character, because symbols such as \~ call Emit directly, in
        // a table or a skipped group too.
        if (state.destination != PRTFDestination::Text)
            return PRTFError::None;
        if (m_text.GetLength() >= PRTFMaxCharacters)
            return PRTFError::TooLong;
        // A zero-length range at the end makes the replacement an append.
        m_text.Replace(PTextRange{m_text.GetLength(), 0}, &c, 1, state.attributes);
        // Called after the append, so the break itself belongs to the paragraph it ends.
        if (c == u'\n')
            FinishParagraph(state, m_text.GetLength());
        return PRTFError::None;
    }

    // The paragraph attributes in force at its end apply to the whole
    // paragraph.
    void FinishParagraph(const PRTFState& state, uint64_t end)
    {
        // Without new characters there is nothing to style, so calling this twice at the same end
        // changes nothing.
        if (end > m_paragraphStart) {
            struct Job {
                const PTextAttributes* from;
            } job{&state.attributes};
            // The callback captures nothing and gets the state through the info pointer. It copies
            // the paragraph fields one by one, because assigning the whole struct would wipe out
            // the fonts and colours of the single runs.
            m_text.ModifyAttributes(PTextRange{m_paragraphStart, end - m_paragraphStart},
                                    [](PTextAttributes& a, void* info) {
                                        const PTextAttributes& p = *static_cast<Job*>(info)->from;
                                        a.hasParagraph = p.hasParagraph;
                                        a.alignment = p.alignment;
                                        a.firstLineHeadIndent = p.firstLineHeadIndent;
                                        a.spaceBefore = p.spaceBefore;
                                        a.spaceAfter = p.spaceAfter;
                                    },
                                    &job);
        }
        m_paragraphStart = end;
    }

    void EndFontEntry()
    {
        // -1 means that no \f has started an entry, and then the collected name is dropped.
        if (m_fontNumber >= 0) {
            while (!m_fontName.empty() && (m_fontName.back() == ' ' || m_fontName.back() == ';'))
                m_fontName.pop_back();
            size_t start = 0;
            while (start < m_fontName.size() && m_fontName[start] == ' ')
                ++start;
            // At 4096 fonts new numbers are ignored, while a known number can still be given
            // another name.
            if (m_fonts.size() < 4096 || m_fonts.count(m_fontNumber))
                m_fonts[m_fontNumber] = m_fontName.substr(start);
        }
        m_fontName.clear();
        m_fontNumber = -1;
    }

    PRTFError ControlSymbol(PRTFState& state)
    {
        ++m_pos; // the backslash
        // A backslash as the very last byte has nothing to escape.
        if (m_pos >= m_length)
            return PRTFError::Unbalanced;
        const char c = m_data[m_pos];
        // A backslash before anything but a letter is a one-character symbol without a parameter;
        // only \' reads on, for its hex digits.
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            ++m_pos;
            switch (c) {
            case '\\':
            case '{':
            case '}':
                return Character(state, static_cast<unsigned char>(c));
            case '~':
                // A no-break space; the next case is the non-breaking hyphen.
                return Emit(state, 0x00A0);
            case '_':
                return Emit(state, 0x2011);
            case '\'': {
                unsigned value = 0;
                int digits = 0;
                while (digits < 2 && m_pos < m_length && std::isxdigit(static_cast<unsigned char>(m_data[m_pos]))) {
                    const char h = m_data[m_pos++];
                    // Setting bit 0x20 turns A-F into a-f. For \'e9 the value becomes 14 and then
                    // 14 * 16 + 9 = 233, which is é in Windows-1252.
                    value = value * 16 + static_cast<unsigned>(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
                    ++digits;
                }
                // The whole escape counts as one fallback character. Its digits are consumed
                // first, so they cannot turn up as text.
                if (m_skipPending > 0) {
                    --m_skipPending;
                    return PRTFError::None;
                }
                return digits ? Character(state, value) : PRTFError::None;
            }
            case '\n':
            case '\r':
                // A backslash at the end of a line stands for \par.
                return Emit(state, u'\n');
            default:
                return PRTFError::None; // \- \* and the rest
            }
        }
        PRTFControlWord word;
        PRTFScanControlWord(m_data, m_length, m_pos, word);
        // Parameters beyond ten digits are noise; keep them in a long's range.
        const int64_t limit = 9999999999;
        const int64_t parameter = word.parameter > limit ? limit : word.parameter < -limit ? -limit : word.parameter;
        return ControlWord(state, word.word, word.hasParameter, static_cast<long>(parameter));
    }

    static bool Is(const char* word, const char* name) { return std::strcmp(word, name) == 0; }

    PRTFError ControlWord(PRTFState& state, const char* w, bool hasP, long p)
    {
        PTextAttributes& a = state.attributes;
        // Switches such as \b are on without a parameter or with a nonzero one; \b0 turns them
        // off.
        const bool on = !hasP || p != 0;
        // Destinations.
        static const char* const kSkipped[] = {
            "stylesheet", "info", "pict", "header", "footer", "headerl", "headerr", "headerf", "footerl",
            "footerr", "footerf", "object", "fldinst", "themedata", "colorschememapping", "latentstyles",
            "datastore", "xmlnstbl", "listtable", "listoverridetable", "rsidtbl", "generator", "filetbl",
            "revtbl", "footnote", "annotation", "bkmkstart", "bkmkend", "xe", "tc", "private", "nonshppict",
            "shp", "expandedcolortbl", "mmathPr", "pgdsctbl", "userprops", "fonttbl_"};
        // Destination words are tested before the current destination, so the word that opens a
        // table or a skipped group takes effect at once.
        if (Is(w, "fonttbl")) {
            state.destination = PRTFDestination::FontTable;
            m_fontNumber = -1;
            m_fontName.clear();
            return PRTFError::None;
        }
        if (Is(w, "colortbl")) {
            state.destination = PRTFDestination::ColorTable;
            m_colors.clear();
            return PRTFError::None;
        }
        for (const char* skipped : kSkipped)
            if (Is(w, skipped)) {
                state.destination = PRTFDestination::Skip;
                return PRTFError::None;
            }
        if (state.destination == PRTFDestination::FontTable) {
            if (Is(w, "f") && hasP) {
                // Stores a previous entry that lacked its semicolon before its number is
                // overwritten.
                EndFontEntry();
                m_fontNumber = p;
            }
            return PRTFError::None;
        }
        if (state.destination == PRTFDestination::ColorTable) {
            // Components are limited to 0..255 and scaled to 0..1, so \red300 counts as 255 and
            // gives 1.0.
            const double v = std::fmin(std::fmax(static_cast<double>(p), 0.0), 255.0) / 255.0;
            if (Is(w, "red"))
                m_color.red = v, m_colorSet = true;
            else if (Is(w, "green"))
                m_color.green = v, m_colorSet = true;
            else if (Is(w, "blue"))
                m_color.blue = v, m_colorSet = true;
            return PRTFError::None;
        }
        if (state.destination == PRTFDestination::Skip)
            return PRTFError::None;
        if (Is(w, "u") && hasP) {
            // A signed 16-bit value, then the fallback characters to skip.
            const long v = p < 0 ? p + 65536 : p;
            m_skipPending = state.unicodeSkip;
            const PRTFError error = Emit(state, static_cast<char16_t>(v >= 0 && v < 65536 ? v : 0xFFFD));
            return error;
        }
        // Any other control word in text ends the fallback early, so the text after it is not
        // swallowed.
        if (m_skipPending > 0)
            m_skipPending = 0;
        if (Is(w, "uc")) {
            // The count belongs to the group's state. Counts outside 0..8 fall back to 1, which
            // keeps a wild value from swallowing the text that follows.
            state.unicodeSkip = hasP && p >= 0 && p <= 8 ? static_cast<int>(p) : 1;
        } else if (Is(w, "par") || Is(w, "line") || Is(w, "sect") || Is(w, "row")) {
            return Emit(state, u'\n');
        } else if (Is(w, "tab") || Is(w, "cell")) {
            return Emit(state, u'\t');
        } else if (Is(w, "emdash")) {
            return Emit(state, 0x2014);
        } else if (Is(w, "endash")) {
            return Emit(state, 0x2013);
        } else if (Is(w, "bullet")) {
            return Emit(state, 0x2022);
        } else if (Is(w, "lquote")) {
            return Emit(state, 0x2018);
        } else if (Is(w, "rquote")) {
            return Emit(state, 0x2019);
        } else if (Is(w, "ldblquote")) {
            return Emit(state, 0x201C);
        } else if (Is(w, "rdblquote")) {
            return Emit(state, 0x201D);
        } else if (Is(w, "b")) {
            a.bold = on;
        } else if (Is(w, "i")) {
            a.italic = on;
        } else if (Is(w, "ul")) {
            a.underline = on ? 1 : 0;
        } else if (Is(w, "ulnone")) {
            a.underline = 0;
        } else if (Is(w, "strike")) {
            a.strike = on ? 1 : 0;
        } else if (Is(w, "plain")) {
            // \plain resets character formatting only, so the paragraph fields are carried across
            // the reset.
            const PTextAttributes keep = a;
            a = m_base;
            a.hasParagraph = keep.hasParagraph;
            a.alignment = keep.alignment;
            a.firstLineHeadIndent = keep.firstLineHeadIndent;
            a.spaceBefore = keep.spaceBefore;
            a.spaceAfter = keep.spaceAfter;
        } else if (Is(w, "f") && hasP) {
            // A number missing from the font table gives the base family, not the one in use
            // before.
            const auto found = m_fonts.find(p);
            a.SetFamily(found != m_fonts.end() ? found->second.c_str() : m_base.family);
        } else if (Is(w, "fs") && hasP) {
            // The parameter is in half points: \fs25 is 12.5. Zero and negative sizes leave the
            // current size alone.
            if (p > 0)
                a.size = std::fmin(p / 2.0, kPRTFMaxFontSize);
        } else if (Is(w, "cf") && hasP) {
            // \cf0 or an unknown index turns the colour off again, back to the automatic one.
            a.hasColor = ColorAt(p, a.color);
        } else if (Is(w, "cb") || Is(w, "highlight") || Is(w, "chcbpat")) {
            // Without a parameter this removes the background colour.
            a.hasBackColor = hasP && ColorAt(p, a.backColor);
        } else if (Is(w, "pard")) {
            // The counterpart of \plain: paragraph fields return to the base, and character
            // formatting stays.
            a.hasParagraph = m_base.hasParagraph;
            a.alignment = m_base.alignment;
            a.firstLineHeadIndent = m_base.firstLineHeadIndent;
            a.spaceBefore = m_base.spaceBefore;
            a.spaceAfter = m_base.spaceAfter;
        } else if (Is(w, "ql") || Is(w, "qj")) {
            // Justified text is kept as left-aligned.
            a.hasParagraph = true;
            a.alignment = PTextAlignment::Left;
        } else if (Is(w, "qc")) {
            a.hasParagraph = true;
            a.alignment = PTextAlignment::Center;
        } else if (Is(w, "qr")) {
            a.hasParagraph = true;
            a.alignment = PTextAlignment::Right;
        } else if (Is(w, "fi") && hasP) {
            a.hasParagraph = true;
            a.firstLineHeadIndent = Twips(p);
        } else if (Is(w, "sb") && hasP) {
            a.hasParagraph = true;
            // A first-line indent may be negative, but spacing may not and is raised to 0.
            a.spaceBefore = std::fmax(Twips(p), 0.0);
        } else if (Is(w, "sa") && hasP) {
            a.hasParagraph = true;
            a.spaceAfter = std::fmax(Twips(p), 0.0);
        }
        return PRTFError::None;
    }

    static double Twips(long p)
    {
        // A twip is a twentieth of a point: \fi720 gives 36.
        return std::fmin(std::fmax(p / 20.0, -kPRTFMaxDistance), kPRTFMaxDistance);
    }

    // Entry 0 and entries left empty are the automatic colour.
    bool ColorAt(long index, PColor& out) const
    {
        // The size test comes before the lookup, so an index past the table never reads it. A
        // negative alpha is the mark set for an empty entry.
        if (index <= 0 || static_cast<size_t>(index) >= m_colors.size() || m_colors[index].alpha < 0)
            return false;
        out = m_colors[index];
        return true;
    }

    const char* m_data;
    uint64_t m_length;
    uint64_t m_pos = 0;
    const PTextAttributes& m_base;
    PTextStorage m_text;
    // Where the unfinished paragraph begins in m_text; FinishParagraph moves it on.
    uint64_t m_paragraphStart = 0;
    int m_skipPending = 0;
    std::map<long, std::string> m_fonts;
    long m_fontNumber = -1;
    std::string m_fontName;
    std::vector<PColor> m_colors;
    PColor m_color;
    bool m_colorSet = false;
};

// Adds no delimiter after the number, so the caller must follow it with a backslash, a space or
// another character that is not a digit.
void PRTFAppendNumber(std::string& out, const char* word, long value)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "\\%s%ld", word, value);
    out += buffer;
}

long PRTFRound(double v)
{
    // The limits keep the value inside what lround can return as a long. A NaN becomes the lower
    // limit, as fmax returns its other operand.
    return static_cast<long>(std::lround(std::fmin(std::fmax(v, -1.0e7), 1.0e7)));
}

int PRTFColorIndex(std::vector<PColor>& colors, const PColor& c)
{
    // Colours are compared as written, in 8-bit steps and without alpha, so shades that round
    // alike share one entry.
    const long r = PRTFRound(c.red * 255), g = PRTFRound(c.green * 255), b = PRTFRound(c.blue * 255);
    for (size_t i = 0; i < colors.size(); ++i) {
        const PColor& o = colors[i];
        // Answers count from 1, because the written table starts with the empty automatic entry 0.
        if (PRTFRound(o.red * 255) == r && PRTFRound(o.green * 255) == g && PRTFRound(o.blue * 255) == b)
            return static_cast<int>(i + 1);
    }
    colors.push_back(c);
    return static_cast<int>(colors.size());
}

} // namespace

PRTFError PRTFRead(const char* data, uint64_t length, const PTextAttributes& base, PTextStorage& out)
{
    if (!data)
        return PRTFError::NotRTF;
    PRTFReader reader(data, length, base);
    return reader.Read(out);
}

const char* PRTFErrorText(PRTFError error)
{
    // The answers are string literals, so the caller frees nothing.
    switch (error) {
    case PRTFError::None: return "";
    case PRTFError::NotRTF: return "The data is no RTF text.";
    case PRTFError::Unbalanced: return "The RTF text's groups do not match.";
    case PRTFError::TooDeep: return "The RTF text nests its groups too deeply.";
    case PRTFError::TooLong: return "The RTF text is too long.";
    }
    return "The RTF text cannot be read.";
}

bool PRTFWrite(const PTextStorage& text, const char* defaultFamily, double defaultSize, PBytesSink sink, void* info)
{
    if (!sink)
        return false;
    // The sink gets the whole text in one call, and the bytes live only until this function
    // returns. Its answer is passed on as the result.
    const std::string rtf = PRTFWriteString(text, defaultFamily, defaultSize);
    return sink(rtf.data(), rtf.size(), info);
}

std::string PRTFWriteString(const PTextStorage& text, const char* defaultFamily, double defaultSize)
{
    const char16_t* chars = text.GetCharacters();
    const uint64_t n = text.GetLength();
    const std::string fallback = defaultFamily && *defaultFamily ? defaultFamily : "Helvetica";
    // The fallback family is always entry 0, which is the font that \deff0 names in the header.
    std::vector<std::string> fonts{fallback};
    std::vector<PColor> colors;
    // Answers the family's place in the font table and adds it on first use. Runs without a family
    // use entry 0.
    auto fontIndex = [&](const PTextAttributes& a) {
        const std::string family = a.family[0] ? a.family : fallback;
        for (size_t i = 0; i < fonts.size(); ++i)
            if (fonts[i] == family)
                return static_cast<long>(i);
        fonts.push_back(family);
        return static_cast<long>(fonts.size() - 1);
    };
    std::string body;
    uint64_t i = 0;
    bool paragraphStart = true;
    while (i < n) {
        const PTextRange run = text.GetRunAt(i, true, PTextRange{i, n - i});
        const PTextAttributes& a = text.GetAttributesAt(i);
        // Paragraph style is written once per paragraph, from the attributes of its first
        // character. \pard comes first so that nothing carries over from the paragraph before.
        if (paragraphStart) {
            body += "\\pard";
            if (a.hasParagraph) {
                body += a.alignment == PTextAlignment::Center  ? "\\qc"
                        : a.alignment == PTextAlignment::Right ? "\\qr"
                                                               : "\\ql";
                if (a.firstLineHeadIndent != 0)
                    PRTFAppendNumber(body, "fi", PRTFRound(a.firstLineHeadIndent * 20));
                if (a.spaceBefore != 0)
                    PRTFAppendNumber(body, "sb", PRTFRound(a.spaceBefore * 20));
                if (a.spaceAfter != 0)
                    PRTFAppendNumber(body, "sa", PRTFRound(a.spaceAfter * 20));
            }
            paragraphStart = false;
        }
        // Each run starts from \plain and then names only what is switched on, so no words are
        // needed to end the bold or colour of the previous run.
        body += "\\plain";
        PRTFAppendNumber(body, "f", fontIndex(a));
        const double size = a.size > 0 ? a.size : (defaultSize > 0 ? defaultSize : 12);
        // Sizes go out in half points, so 12 becomes \fs24.
        PRTFAppendNumber(body, "fs", PRTFRound(size * 2));
        if (a.bold)
            body += "\\b";
        if (a.italic)
            body += "\\i";
        if (a.underline)
            body += "\\ul";
        if (a.strike)
            body += "\\strike";
        if (a.hasColor)
            PRTFAppendNumber(body, "cf", PRTFColorIndex(colors, a.color));
        if (a.hasBackColor)
            PRTFAppendNumber(body, "cb", PRTFColorIndex(colors, a.backColor));
        // This space ends the last control word and is not text. Without it, a run starting with
        // "5" after \fs24 would be read as \fs245.
        body += ' ';
        // The run ends at a paragraph break, so that the next paragraph
        // writes its own style.
        uint64_t end = run.End();
        for (uint64_t k = i; k < end; ++k) {
            char16_t c = chars[k];
            if (PTextIsParagraphBreak(c)) {
                body += "\\par\n";
                // Cuts the run just after the break. The rest of the run is taken up by the next
                // pass of the outer loop, now with paragraphStart set.
                end = k + 1;
                paragraphStart = true;
                break;
            }
            // These three would otherwise be read as RTF syntax.
            if (c == u'\\' || c == u'{' || c == u'}') {
                body += '\\';
                body += static_cast<char>(c);
            } else if (c == u'\t') {
                body += "\\tab ";
            } else if (c >= 0x20 && c < 0x80) {
                body += static_cast<char>(c);
            } else if (c < 0x20) {
                // Other control characters carry nothing.
            } else {
                PRTFAppendNumber(body, "u", c >= 0x8000 ? static_cast<long>(c) - 65536 : static_cast<long>(c));
                body += '?';
            }
        }
        i = end;
    }
    // Put together only now, because the font and colour lists were filled while the body was
    // written. An empty text still gives a complete document with one font.
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0{\\fonttbl";
    for (size_t f = 0; f < fonts.size(); ++f) {
        out += "{";
        PRTFAppendNumber(out, "f", static_cast<long>(f));
        out += "\\fnil ";
        // A semicolon would end the entry and the other three would break the group structure, so
        // they are left out of the name.
        for (char c : fonts[f])
            if (c != ';' && c != '{' && c != '}' && c != '\\')
                out += c;
        out += ";}";
    }
    out += "}";
    if (!colors.empty()) {
        // The semicolon right after the word is the empty entry 0, which makes the first colour in
        // the list \cf1.
        out += "{\\colortbl;";
        for (const PColor& c : colors) {
            PRTFAppendNumber(out, "red", PRTFRound(std::fmin(std::fmax(c.red, 0.0), 1.0) * 255));
            PRTFAppendNumber(out, "green", PRTFRound(std::fmin(std::fmax(c.green, 0.0), 1.0) * 255));
            PRTFAppendNumber(out, "blue", PRTFRound(std::fmin(std::fmax(c.blue, 0.0), 1.0) * 255));
            out += ';';
        }
        out += "}";
    }
    out += "\n";
    out += body;
    out += "}";
    return out;
}
