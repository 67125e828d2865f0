#include "library/widgets/LRtf.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "library/core/LCharsets.h"
#include "library/core/LString.h"
#include "library/widgets/LFontList.h"
#include "platform/controls/PRTFScan.h"

namespace {

enum LRtfKeywordKind {
    kRtfKindProperty,
    kRtfKindHex,
    kRtfKindUnicode,
    kRtfKindDestination,
    kRtfKindCodePage,
    kRtfKindPicture,
    kRtfKindColorComponent,
    kRtfKindCharacter,
};

struct LRtfKeyword {
    const char* word;
    LRtfKeywordKind kind;
    int32_t index;    // property, destination, colour component or character
    int32_t fallback; // a property's value without a parameter
};

// Control symbols are one-character words; a backslash before a line feed
// or carriage return is one too.
const LRtfKeyword kLRtfKeywords[] = {
    {"f", kRtfKindProperty, kRtfPropertyFont, 0},
    {"fs", kRtfKindProperty, kRtfPropertySize, 10},
    {"cf", kRtfKindProperty, kRtfPropertyColor, 0},
    {"b", kRtfKindProperty, kRtfPropertyBold, 1},
    {"i", kRtfKindProperty, kRtfPropertyItalic, 1},
    {"ul", kRtfKindProperty, kRtfPropertyUnderline, 1},
    {"ulnone", kRtfKindProperty, kRtfPropertyUnderline, 0},
    {"'", kRtfKindHex, 0, 0},
    {"u", kRtfKindUnicode, 0, 0},
    {"fonttbl", kRtfKindDestination, 1, 0},
    {"colortbl", kRtfKindDestination, 2, 0},
    {"*", kRtfKindDestination, 3, 0},
    {"stylesheet", kRtfKindDestination, 3, 0},
    {"fcharset", kRtfKindCodePage, 0, 0},
    {"pict", kRtfKindPicture, 0, 0},
    {"red", kRtfKindColorComponent, 0, 0},
    {"green", kRtfKindColorComponent, 1, 0},
    {"blue", kRtfKindColorComponent, 2, 0},
    {"par", kRtfKindCharacter, 10, 0},
    {"line", kRtfKindCharacter, 10, 0},
    {"\n", kRtfKindCharacter, 10, 0},
    {"\r", kRtfKindCharacter, 13, 0},
    {"tab", kRtfKindCharacter, 9, 0},
    {"lquote", kRtfKindCharacter, 0x2018, 0},
    {"rquote", kRtfKindCharacter, 0x2019, 0},
    {"ldblquote", kRtfKindCharacter, 0x201C, 0},
    {"rdblquote", kRtfKindCharacter, 0x201D, 0},
    {"{", kRtfKindCharacter, '{', 0},
    {"}", kRtfKindCharacter, '}', 0},
    {"\\", kRtfKindCharacter, '\\', 0},
};

// The writer's keyword of each format type.
const char* const kLRtfFormatKeywords[kTextFormatTypeCount] = {
    "f", "fs", "cf", "b", "i", "ul", "hl", "pict", "picw", "pich", "picwgoal", "pichgoal", "highlight",
};

constexpr uint64_t kLRtfMaxKeywordLetters = 29;
constexpr uint64_t kLRtfMaxParameterChars = 19;

int32_t LRtfClampToInt32(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

void LRtfAppendNumber(LStringLongTemplate<char>& out, const char* format, long long value)
{
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, format, value);
    if (n > 0)
        out.Append(buffer, static_cast<uint64_t>(n));
}

// One UTF-16 unit or a surrogate pair as UTF-8 (a lone surrogate comes out
// as U+FFFD through the core conversion).
uint64_t LRtfUTF8FromUnits(char* out, char16_t first, char16_t second)
{
    const char16_t units[3] = {first, second, 0};
    LCopyUTF8FromUnicode(out, units, 8);
    return std::strlen(out);
}

} // namespace

bool LRTFToFormattedText(const char* rtf, LFormattedText* text)
{
    if (!rtf || !text)
        return false;
    LRtfControlStreamParser parser(rtf, text);
    return parser.Parse();
}

LRtfControlStreamParser::LRtfControlStreamParser(const char* rtf, LFormattedText* text)
    : m_rtf(rtf ? rtf : ""), m_text(text)
{
    m_fontName[0] = 0;
    // Only as far as the limit: a longer text is refused before reading.
    while (m_length <= kRtfMaxInputBytes && m_rtf[m_length])
        ++m_length;
}

LRtfControlStreamParser::~LRtfControlStreamParser()
{
    while (m_groups) {
        Group* g = m_groups;
        m_groups = g->next;
        delete g;
    }
    delete m_fonts;
}

bool LRtfControlStreamParser::Parse()
{
    if (!m_text || m_length > kRtfMaxInputBytes)
        return false;
    m_tail = m_text->commands;
    while (m_tail && m_tail->next)
        m_tail = m_tail->next;
    for (const LTextFormatCommand* c = m_text->commands; c; c = c->next)
        ++m_commandCount;
    while (m_pos < m_length) {
        const char c = m_rtf[m_pos];
        if (m_hexMode) {
            // Exactly two hex digits follow the escape.
            ++m_pos;
            if (!HexDigit(c))
                return false;
            continue;
        }
        if (c == '\\') {
            ++m_pos;
            if (!ControlWord())
                return false;
        } else if (c == '{') {
            ++m_pos;
            if (!PushGroup())
                return false;
        } else if (c == '}') {
            ++m_pos;
            if (!PopGroup())
                return false;
        } else if (c == '\r' || c == '\n') {
            ++m_pos;
        } else {
            ++m_pos;
            if (m_picture)
                continue;
            if (!PlainCharacter(static_cast<unsigned char>(c)))
                return false;
        }
    }
    // An escape cut short by the end is as broken as one with a bad digit.
    return !m_hexMode;
}

bool LRtfControlStreamParser::ControlWord()
{
    if (m_pos >= m_length)
        return false;
    const char first = m_rtf[m_pos];
    const bool letter = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
    if (!letter) {
        ++m_pos;
        const char word[2] = {first, 0};
        return Keyword(word, false, 0);
    }
    PRTFControlWord word;
    PRTFScanControlWord(m_rtf, m_length, m_pos, word);
    if (word.letters > kLRtfMaxKeywordLetters)
        return false;
    const bool hasParameter = word.hasParameter && word.parameterChars <= kLRtfMaxParameterChars;
    return Keyword(word.word, hasParameter, hasParameter ? word.parameter : 0);
}

bool LRtfControlStreamParser::Keyword(const char* word, bool hasParameter, int64_t parameter)
{
    const LRtfKeyword* keyword = nullptr;
    for (const LRtfKeyword& k : kLRtfKeywords)
        if (std::strcmp(k.word, word) == 0) {
            keyword = &k;
            break;
        }
    if (!keyword)
        return true;
    switch (keyword->kind) {
    case kRtfKindProperty: {
        if (m_destination == kText) {
            const int32_t value = hasParameter ? LRtfClampToInt32(parameter) : keyword->fallback;
            m_values[keyword->index] = value;
            if (keyword->index == kRtfPropertyFont) {
                m_decodingFont = value;
                CoverFont(value);
            }
            return AppendCommand(keyword->index, value);
        }
        if (m_destination == kFontTable && keyword->index == kRtfPropertyFont && hasParameter) {
            m_fontNumber = parameter >= 0 && parameter < kRtfMaxFonts ? parameter : -1;
            m_decodingFont = parameter;
            CoverFont(parameter);
        }
        return true;
    }
    case kRtfKindHex:
        // Bytes inside a picture are not text.
        if (m_picture) {
            m_pos += m_pos + 2 <= m_length ? 2 : m_length - m_pos;
            return true;
        }
        m_hexMode = true;
        m_hexDigits = 0;
        m_hexByte = 0;
        return true;
    case kRtfKindUnicode:
        return hasParameter ? UnicodeCharacter(parameter) : true;
    case kRtfKindDestination:
        m_destination = static_cast<Destination>(keyword->index);
        return true;
    case kRtfKindCodePage:
        if (m_fontNumber >= 0 && hasParameter) {
            CoverFont(m_fontNumber);
            if (static_cast<uint64_t>(m_fontNumber) < m_codePages.GetCount())
                m_codePages[static_cast<uint64_t>(m_fontNumber)] = PRTFCodePageForCharset(parameter);
        }
        return true;
    case kRtfKindPicture:
        m_picture = true;
        return true;
    case kRtfKindColorComponent: {
        const int64_t v = parameter < 0 ? 0 : parameter > 255 ? 255 : parameter;
        const uint16_t component = static_cast<uint16_t>(v * 256);
        if (keyword->index == 0)
            m_color.red = component;
        else if (keyword->index == 1)
            m_color.green = component;
        else
            m_color.blue = component;
        return true;
    }
    case kRtfKindCharacter:
        return PlainCharacter(static_cast<uint32_t>(keyword->index));
    }
    return true;
}

bool LRtfControlStreamParser::UnicodeCharacter(int64_t parameter)
{
    // A negative parameter stands for the unit plus 65536.
    const int64_t v = parameter < 0 ? parameter + 65536 : parameter;
    const char16_t unit = v >= 0 && v <= 0xFFFF ? static_cast<char16_t>(v) : 0xFFFD;
    bool ok = true;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        // Its partner must be the very next \u; without one it is dropped.
        // Writers that give each unit a fallback put a "?" between the two.
        uint64_t at = m_pos < m_length && m_rtf[m_pos] == '?' ? m_pos + 1 : m_pos;
        if (at + 2 < m_length && m_rtf[at] == '\\' && m_rtf[at + 1] == 'u') {
            ++at;
            PRTFControlWord next;
            PRTFScanControlWord(m_rtf, m_length, at, next);
            if (std::strcmp(next.word, "u") == 0 && next.letters == 1 && next.hasParameter &&
                next.parameterChars <= kLRtfMaxParameterChars) {
                m_pos = at;
                const int64_t w = next.parameter < 0 ? next.parameter + 65536 : next.parameter;
                if (w >= 0xDC00 && w <= 0xDFFF && m_destination == kText) {
                    char bytes[8];
                    const uint64_t n = LRtfUTF8FromUnits(bytes, unit, static_cast<char16_t>(w));
                    ok = AppendText(bytes, n);
                }
            }
        }
    } else {
        ok = PlainCharacter(unit);
    }
    // One fallback character.
    if (m_pos < m_length && m_rtf[m_pos] == '?')
        ++m_pos;
    return ok;
}

bool LRtfControlStreamParser::PlainCharacter(uint32_t value)
{
    switch (m_destination) {
    case kText: {
        if (value < 128) {
            const char byte = static_cast<char>(value);
            return AppendText(&byte, 1);
        }
        char bytes[8];
        const uint64_t n = LRtfUTF8FromUnits(bytes, static_cast<char16_t>(value), 0);
        return AppendText(bytes, n);
    }
    case kFontTable:
        if (value == ';')
            EndFontEntry();
        else if (value < 256 && m_fontNameLength < 259)
            m_fontName[m_fontNameLength++] = static_cast<char>(value);
        return true;
    case kColorTable:
        if (value == ';') {
            m_text->SetColor(m_colorCount, m_color);
            if (m_colorCount < kFormattedTextMaxTableEntries)
                ++m_colorCount;
            m_color = LGuiColor{};
        }
        return true;
    case kSkipped:
        return true;
    }
    return true;
}

bool LRtfControlStreamParser::HexDigit(char c)
{
    const int v = LHexDigitValue(c);
    if (v < 0)
        return false;
    m_hexByte = m_hexByte * 16 + static_cast<unsigned>(v);
    if (++m_hexDigits < 2)
        return true;
    m_hexMode = false;
    m_hexPending[m_hexPendingCount++] = static_cast<unsigned char>(m_hexByte);
    // Consecutive escapes decode together, as double-byte code pages need;
    // the line breaks writers put between them do not end the run.
    uint64_t next = m_pos;
    while (next < m_length && (m_rtf[next] == '\r' || m_rtf[next] == '\n'))
        ++next;
    const bool more = next + 1 < m_length && m_rtf[next] == '\\' && m_rtf[next + 1] == '\'';
    if (!more)
        FlushHex(true);
    else if (m_hexPendingCount == sizeof m_hexPending)
        FlushHex(false);
    return true;
}

void LRtfControlStreamParser::FlushHex(bool endOfRun)
{
    const int codePage = m_decodingFont >= 0 && static_cast<uint64_t>(m_decodingFont) < m_codePages.GetCount()
                             ? m_codePages[static_cast<uint64_t>(m_decodingFont)]
                             : 0;
    char decoded[PRTFDecodedCapacity(sizeof m_hexPending)];
    uint64_t used = m_hexPendingCount;
    // Within a run, a character cut by the full buffer waits for the rest
    // of its bytes.
    const uint64_t n = PRTFDecodeCodePage(codePage, m_hexPending, m_hexPendingCount, decoded, sizeof decoded,
                                          endOfRun ? nullptr : &used);
    if (used == 0 || used > m_hexPendingCount)
        used = m_hexPendingCount;
    std::memmove(m_hexPending, m_hexPending + used, m_hexPendingCount - used);
    m_hexPendingCount -= used;
    if (m_destination == kText)
        AppendText(decoded, n);
}

bool LRtfControlStreamParser::PushGroup()
{
    if (m_depth >= kRtfMaxGroupDepth)
        return false;
    Group* g = new (std::nothrow) Group;
    if (!g)
        return false;
    g->next = m_groups;
    g->destination = m_destination;
    std::memcpy(g->values, m_values, sizeof m_values);
    g->picture = m_picture;
    m_groups = g;
    ++m_depth;
    return true;
}

bool LRtfControlStreamParser::PopGroup()
{
    Group* g = m_groups;
    if (!g)
        return false;
    m_groups = g->next;
    --m_depth;
    bool ok = true;
    for (int p = 0; p < kRtfPropertyCount && ok; ++p)
        if (g->values[p] != m_values[p])
            ok = AppendCommand(p, g->values[p]);
    m_destination = g->destination;
    std::memcpy(m_values, g->values, sizeof m_values);
    m_picture = g->picture;
    delete g;
    return ok;
}

bool LRtfControlStreamParser::AppendCommand(int property, int32_t value)
{
    if (m_commandCount >= kRtfMaxCommands)
        return false;
    // Linked behind the last one directly: the list is not walked for each.
    LTextFormatCommand* command = new (std::nothrow) LTextFormatCommand;
    if (!command)
        return false;
    command->type = static_cast<LTextFormatType>(property);
    command->position = m_text->text.GetLength();
    command->value = value;
    if (m_tail)
        m_tail->next = command;
    else
        m_text->commands = command;
    m_tail = command;
    ++m_commandCount;
    return true;
}

void LRtfControlStreamParser::CoverFont(int64_t number)
{
    if (number < 0 || number >= kRtfMaxFonts)
        return;
    const uint64_t old = m_codePages.GetCount();
    if (static_cast<uint64_t>(number) < old)
        return;
    m_codePages.SetSize(static_cast<uint64_t>(number) + 1);
    for (uint64_t i = old; i < m_codePages.GetCount(); ++i)
        m_codePages[i] = 0;
}

void LRtfControlStreamParser::EndFontEntry()
{
    m_fontName[m_fontNameLength] = 0;
    if (m_fontNumber >= 0) {
        const char* name = "Arial";
        if (m_fontNameLength > 0) {
            if (!m_fonts)
                m_fonts = new (std::nothrow) LFontsInstalledIterator;
            // An installed family keeps its name; a PostScript name gives
            // its face's family.
            if (m_fonts && m_fonts->GetPostScriptName(m_fontName))
                name = m_fontName;
            else if (const char* family = m_fonts ? m_fonts->GetFontName(m_fontName) : nullptr)
                name = family;
        }
        m_text->SetFont(static_cast<uint64_t>(m_fontNumber), name);
        m_fontNumber = m_fontNumber + 1 < kRtfMaxFonts ? m_fontNumber + 1 : -1;
    }
    m_fontNameLength = 0;
    m_fontName[0] = 0;
}

bool LRtfControlStreamParser::AppendText(const char* bytes, uint64_t count)
{
    if (count)
        m_text->text.Append(bytes, count);
    return true;
}

void RtfWriteChar(LStringLongTemplate<char>& out, const char* bytes, bool isAscii, uint64_t count)
{
    if (!bytes || count == 0)
        return;
    if (isAscii) {
        const char c = bytes[0];
        if (c == '\\' || c == '{' || c == '}')
            out.Append('\\');
        out.Append(c);
        return;
    }
    char sequence[8] = {};
    std::memcpy(sequence, bytes, count < 7 ? count : 7);
    char16_t units[4] = {};
    LCopyUnicodeFromUTF8(units, sequence, 4);
    // An ill-formed sequence writes the replacement character.
    if (!units[0])
        units[0] = 0xFFFD;
    for (int i = 0; i < 3 && units[i]; ++i)
        LRtfAppendNumber(out, "\\u%llu ", static_cast<long long>(units[i]));
}

void LRtfControlStreamWriter::Write()
{
    if (!m_source || !m_out)
        return;
    m_out->Append("{\\rtf1\\ansi\\ansicpg1252\\cocoartf1348\\cocoasubrtf170\\cocoascreenfonts1");
    // Without a table behind it the header's last keyword would take a
    // leading digit or space of the text as its own.
    m_separatorDue = m_source->fonts.IsEmpty() && m_source->colors.IsEmpty();
    WriteFontTable();
    WriteColorTable();
    WriteText();
    m_out->Append('}');
}

void LRtfControlStreamWriter::WriteFontTable()
{
    if (m_source->fonts.IsEmpty())
        return;
    LFontsInstalledIterator installed;
    m_out->Append("{\\fonttbl");
    for (uint64_t i = 0; i < m_source->fonts.GetCount(); ++i) {
        const char* family = m_source->GetFontInTable(i);
        const char* ps = *family ? installed.GetPostScriptName(family) : nullptr;
        if (!ps || !*ps) {
            m_out->Append("{}");
            continue;
        }
        m_out->Append('{');
        LRtfAppendNumber(*m_out, "\\f%llu ", static_cast<long long>(i));
        // Characters that would end the entry or the group stay out.
        for (const char* p = ps; *p; ++p)
            if (*p != ';' && *p != '{' && *p != '}' && *p != '\\')
                m_out->Append(*p);
        m_out->Append(";}");
    }
    m_out->Append('}');
}

void LRtfControlStreamWriter::WriteColorTable()
{
    if (m_source->colors.IsEmpty())
        return;
    m_out->Append("{\\colortbl ");
    for (const LGuiColor& c : m_source->colors) {
        LRtfAppendNumber(*m_out, "\\red%lld", c.red >> 8);
        LRtfAppendNumber(*m_out, "\\green%lld", c.green >> 8);
        LRtfAppendNumber(*m_out, "\\blue%lld", c.blue >> 8);
        m_out->Append(';');
    }
    m_out->Append('}');
}

void LRtfControlStreamWriter::WriteText()
{
    LFormattedTextCharIterator it(*m_source);
    const LTextFormatCommand* command = m_source->commands;
    bool unicodeCountWritten = false;
    while (!it.AtEnd()) {
        for (; command && command->position <= it.position; command = command->next) {
            if (command->type < 0 || command->type >= kTextFormatTypeCount)
                continue;
            m_out->Append('\\');
            m_out->Append(kLRtfFormatKeywords[command->type]);
            LRtfAppendNumber(*m_out, "%lld", command->value);
            m_separatorDue = true;
        }
        if (!it.isAscii && !unicodeCountWritten) {
            m_out->Append("\\uc0");
            m_separatorDue = true;
            unicodeCountWritten = true;
        }
        WriteChar(it.bytes, it.isAscii, it.count);
        it.Next();
    }
}

void LRtfControlStreamWriter::WriteChar(const char* bytes, bool isAscii, uint64_t count)
{
    if (m_separatorDue) {
        m_out->Append(' ');
        m_separatorDue = false;
    }
    if (isAscii && (bytes[0] == '\r' || bytes[0] == '\n')) {
        // CR LF pairs make one break: the first kind met decides.
        if (!m_lineBreak)
            m_lineBreak = bytes[0];
        if (bytes[0] == m_lineBreak) {
            m_out->Append("\\par ");
            m_unicodeBefore = false;
        }
        return;
    }
    // The reader takes a "?" behind a \u as its fallback and drops it.
    if (isAscii && bytes[0] == '?' && m_unicodeBefore)
        m_out->Append("\\u63 ");
    else
        RtfWriteChar(*m_out, bytes, isAscii, count);
    m_unicodeBefore = !isAscii || (bytes[0] == '?' && m_unicodeBefore);
}
