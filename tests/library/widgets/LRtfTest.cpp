/*
 * Checks the RTF conversion in both directions. LRTFToFormattedText turns RTF into plain text, a
 * list of format commands, and font and colour tables; LRtfControlStreamWriter turns such a text
 * back into RTF. Positions in commands count bytes of the UTF-8 text. The reading tests compare
 * text and commands, the writing tests compare the exact RTF, and the last test sends one text
 * through both.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/widgets/LRtf.h"

namespace {

// The writer's output starts with exactly this string. TextPart skips it by its length, so the two
// must stay in step.
const std::string kHeader = "{\\rtf1\\ansi\\ansicpg1252\\cocoartf1348\\cocoasubrtf170\\cocoascreenfonts1";

struct Cmd {
    int type;
    uint64_t position;
    int32_t value;
    bool operator==(const Cmd& o) const
    {
        return type == o.type && position == o.position && value == o.value;
    }
};

// Lets a failed comparison print the commands in readable form.
std::ostream& operator<<(std::ostream& os, const Cmd& c)
{
    return os << "{" << c.type << " @" << c.position << " =" << c.value << "}";
}

std::vector<Cmd> Commands(const LFormattedText& t)
{
    std::vector<Cmd> out;
    for (const LTextFormatCommand* c = t.commands; c; c = c->next)
        out.push_back({c->type, c->position, c->value});
    return out;
}

std::string Write(const LFormattedText& t)
{
    LStringLongTemplate<char> out;
    LRtfControlStreamWriter(&t, &out).Write();
    return out.GetString();
}

// The document's text part: behind the header and tables, before the end.
std::string TextPart(const std::string& rtf)
{
    size_t at = kHeader.size();
    // One round skips one table group with the groups nested in it. Text beginning with a brace is
    // no danger to this, since it is written with a backslash in front.
    while (at < rtf.size() && rtf[at] == '{') {
        int depth = 0;
        do {
            depth += rtf[at] == '{' ? 1 : rtf[at] == '}' ? -1 : 0;
            ++at;
        } while (depth > 0 && at < rtf.size());
    }
    return rtf.substr(at, rtf.size() - at - 1);
}

} // namespace

TEST(LRtfTest, ReadsTextFormatsAndGroupRestores)
{
    LFormattedText t;
    ASSERT_TRUE(LRTFToFormattedText(
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 Helvetica;}}\\f0\\fs24 Hello\\par{\\b World}}", &t));
    EXPECT_STREQ(t.GetPlainText(), "Hello\nWorld");
    // World covers 6 to 11, where the inner group's end switches bold off. The outer end then puts
    // the size back to its start value of 10. The font is at its start value of 0 already, so no
    // command is added for it.
    EXPECT_EQ(Commands(t), (std::vector<Cmd>{{kTextFormatFont, 0, 0},
                                             {kTextFormatSize, 0, 24},
                                             {kTextFormatBold, 6, 1},
                                             {kTextFormatBold, 11, 0},
                                             {kTextFormatSize, 11, 10}}));
    ASSERT_EQ(t.fonts.GetCount(), 1u);

    // Parameters: none gives the keyword's default, 20 characters count as
    // none, values beyond 32 bits are held at its ends.
    LFormattedText u;
    ASSERT_TRUE(LRTFToFormattedText("{\\b\\fs\\i0\\ul\\ulnone\\cf3 \\fs12345678901234567890 "
                                    "\\b99999999999 \\i-99999999999 x}", &u));
    // The closing brace restores what differs from the start: colour, bold and italic. Size is
    // back at 10 and underline at 0, so they get no command.
    EXPECT_EQ(Commands(u), (std::vector<Cmd>{{kTextFormatBold, 0, 1},
                                             {kTextFormatSize, 0, 10},
                                             {kTextFormatItalic, 0, 0},
                                             {kTextFormatUnderline, 0, 1},
                                             {kTextFormatUnderline, 0, 0},
                                             {kTextFormatColor, 0, 3},
                                             {kTextFormatSize, 0, 10},
                                             {kTextFormatBold, 0, INT32_MAX},
                                             {kTextFormatItalic, 0, INT32_MIN},
                                             {kTextFormatColor, 1, 0},
                                             {kTextFormatBold, 1, 0},
                                             {kTextFormatItalic, 1, 0}}));
    EXPECT_STREQ(u.GetPlainText(), "x");
}

TEST(LRtfTest, CharactersAndEscapes)
{
    struct Case {
        const char* rtf;
        const char* text;
    } cases[] = {
        {"{a\\tab b\\line c\\\nd\\\re}", "a\tb\nc\nd\re"},
        {"{\\lquote\\rquote\\ldblquote\\rdblquote\\{\\}\\\\}", "\u2018\u2019\u201C\u201D{}\\"},
        {"{a\r\nb\\~c\\unknownword d}", "abcd"},
        {"{\\u55357 \\u56832 x}", "\xF0\x9F\x98\x80x"},
        {"{\\u-10179?\\u-8704?x}", "\xF0\x9F\x98\x80x"},   // pairs with fallbacks between
        {"{\\u-3913?x}", "\xEF\x82\xB7x"},
        {"{\\u55357 x}", "x"},                              // a high surrogate alone is dropped
        {"{\\u55357 \\u65 x}", "x"},                        // with the unit read as its partner
        {"{\\u56832 x}", "\xEF\xBF\xBDx"},                  // a low one alone
        {"{\\u233\\u8364 ??}", "\xC3\xA9\xE2\x82\xAC?"},
        {"{\xE9}", "\xC3\xA9"},                             // a byte of the data is taken as a unit
        {"{{\\fonttbl{\\f0\\fcharset0 X;}}\\'e9\\'E9}", "\xC3\xA9\xC3\xA9"},
        {"{{\\fonttbl{\\f0\\fcharset204 X;}}\\'e9}", "\xD0\xB9"},
        {"{{\\fonttbl{\\f1\\fcharset128 X;}}\\f1\\'82\\'a0!}", "\xE3\x81\x82!"},
        {"{{\\fonttbl{\\f0\\fcharset0 X\\'e9;}}{\\*\\'e9}\\'e9}", "\xC3\xA9"},
        {"{\\'e9}", ""},                                    // no font: code page 0
        {"{{\\pict 0123\\'ff abc}x}", "x"},
        {"{\\pict\\u65 }", "A"},
        {"{{\\stylesheet{\\s0 Normal;}}{\\*\\generator W;}x}", "x"},
    };
    for (const Case& c : cases) {
        // Reading appends, so each case needs a fresh text.
        LFormattedText t;
        EXPECT_TRUE(LRTFToFormattedText(c.rtf, &t)) << c.rtf;
        EXPECT_STREQ(t.GetPlainText(), c.text) << c.rtf;
    }
}

TEST(LRtfTest, LongHexRunsKeepEveryCharacterOfTheirCodePage)
{
    auto repeat = [](const std::string& piece, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += piece;
        return out;
    };
    auto document = [](int charset, const std::string& body) {
        return "{{\\fonttbl{\\f1\\fcharset" + std::to_string(charset) + " X;}}\\f1 " + body + "}";
    };
    const std::string hiragana = "\xE3\x81\x82", han = "\xE4\xB8\xAD", hangul = "\xEA\xB0\x80";
    // With \'41 at byte 0, lead bytes fall on odd offsets: the lead at 255 ends the first 256
    // bytes and its trail at 256 opens the next. A decoder that forgets the pending lead byte
    // between steps would damage that character. 128 pairs end just past the first step, and 1000
    // pairs cross several.
    struct Case {
        std::string rtf;
        std::string text;
    } cases[] = {
        // An odd byte first puts a character across every 256-byte step.
        {document(128, "\\'41" + repeat("\\'82\\'a0", 128)), "A" + repeat(hiragana, 128)},
        {document(128, "\\'41" + repeat("\\'82\\'a0", 1000)), "A" + repeat(hiragana, 1000)},
        {document(129, "\\'41" + repeat("\\'b0\\'a1", 300)), "A" + repeat(hangul, 300)},
        {document(134, "\\'41" + repeat("\\'d6\\'d0", 300)), "A" + repeat(han, 300)},
        {document(136, "\\'41" + repeat("\\'a4\\'a4", 300)), "A" + repeat(han, 300)},
        // Writers break long lines, also between a lead byte and its trail.
        {document(128, repeat("\\'82\r\n\\'a0", 200)), repeat(hiragana, 200)},
        // A single-byte run longer than the decoding step.
        {document(0, repeat("\\'e9", 1000)), repeat("\xC3\xA9", 1000)},
        // A lead byte cut short by the end of the run is still shown.
        {document(128, "\\'82\\'a0\\'82 x"), hiragana + "\xEF\xBF\xBD x"},
        // Converters that hold a character back to combine it give it up.
        {document(177, "\\'e0\\'e1"), "\xD7\x90\xD7\x91"},
    };
    for (const Case& c : cases) {
        LFormattedText t;
        EXPECT_TRUE(LRTFToFormattedText(c.rtf.c_str(), &t)) << c.rtf.substr(0, 60);
        EXPECT_EQ(std::string(t.GetPlainText()), c.text) << c.rtf.substr(0, 60);
    }
}

TEST(LRtfTest, FontAndColourTables)
{
    LFormattedText t;
    ASSERT_TRUE(LRTFToFormattedText("{{\\fonttbl{\\f0 Liberation Sans;}{\\f2 DejaVuSerif-Bold;}"
                                    "{\\f3 No Such Font;}{\\f4;}\\f5 LiberationMono;}"
                                    "{\\colortbl;\\red255\\green128\\blue0;\\red999\\blue-4;}x}",
                                    &t));
    // Entries sit at their font number, so numbers up to 5 make six entries, and the unused number
    // 1 is an empty name.
    ASSERT_EQ(t.fonts.GetCount(), 6u);
    EXPECT_STREQ(t.GetFontInTable(0), "Liberation Sans");
    EXPECT_STREQ(t.GetFontInTable(1), "");
    // A PostScript name is turned into its family name. Unknown and missing names become Arial.
    EXPECT_STREQ(t.GetFontInTable(2), "DejaVu Serif");
    EXPECT_STREQ(t.GetFontInTable(3), "Arial");
    EXPECT_STREQ(t.GetFontInTable(4), "Arial");
    EXPECT_STREQ(t.GetFontInTable(5), "Liberation Mono");
    ASSERT_EQ(t.colors.GetCount(), 3u);
    EXPECT_EQ(t.colors[0].red, 0);
    EXPECT_EQ(t.colors[1].red, 0xFF00);
    // The 0 to 255 value goes into the high byte of a 16-bit component: 128 * 256 = 0x8000.
    EXPECT_EQ(t.colors[1].green, 0x8000);
    EXPECT_EQ(t.colors[1].blue, 0);
    EXPECT_EQ(t.colors[2].red, 0xFF00); // held at 255
    EXPECT_EQ(t.colors[2].blue, 0);

    // Font numbers far out grow nothing.
    LFormattedText u;
    EXPECT_TRUE(LRTFToFormattedText("{{\\fonttbl{\\f2000000000\\fcharset0 A;}}\\f2147483647\\'e9 x}", &u));
    // An entry is not created for such a number, so \f selects no font and the hex escape yields
    // no text.
    EXPECT_EQ(u.fonts.GetCount(), 0u);
    EXPECT_STREQ(u.GetPlainText(), " x"); // a hex escape takes no space
}

TEST(LRtfTest, BrokenInputStopsAndKeepsWhatWasRead)
{
    // Reading stops at a lone backslash at the end, at a closing brace with no open group, and at
    // \' without two hex digits. A keyword of 30 letters and a group nested 1001 deep are each one
    // past the limit; the checks below show that 29 and 1000 still pass.
    struct Case {
        std::string rtf;
        const char* text;
    } cases[] = {
        {"{ab\\", "ab"},
        {"{ab\\" + std::string(30, 'x') + " c}", "ab"},
        {"{ab}}c", "ab"},
        {"{ab\\'zz c}", "ab"},
        {"{ab\\'e", "ab"},
        {"{ab\\'\\'e9}", "ab"},
        {std::string(1001, '{') + "x", ""},
    };
    for (const Case& c : cases) {
        LFormattedText t;
        EXPECT_FALSE(LRTFToFormattedText(c.rtf.c_str(), &t)) << c.rtf;
        EXPECT_STREQ(t.GetPlainText(), c.text) << c.rtf;
    }
    // 29 letters are a keyword; unclosed groups are no error.
    LFormattedText t;
    EXPECT_TRUE(LRTFToFormattedText(("{{ab\\" + std::string(29, 'x') + " c").c_str(), &t));
    EXPECT_STREQ(t.GetPlainText(), "abc");
    EXPECT_TRUE(LRTFToFormattedText((std::string(1000, '{') + "x").c_str(), &t));
    EXPECT_FALSE(LRTFToFormattedText(nullptr, &t));
    EXPECT_FALSE(LRTFToFormattedText("{}", nullptr));
    // Reading appends to what the text holds.
    EXPECT_STREQ(t.GetPlainText(), "abcx");
}

TEST(LRtfTest, WritesHeaderTablesAndText)
{
    LFormattedText plain;
    plain.text = "a{b";
    EXPECT_EQ(Write(plain), kHeader + " a\\{b}");

    LFormattedText t;
    t.text = "\xC3\xA9" "1\\";
    t.InsertFormat(0, kTextFormatBold, 1);
    t.InsertFormat(2, kTextFormatSize, -3);
    t.InsertFormat(4, kTextFormatBold, 0); // at the end: not written
    t.SetFont(0, "DejaVu Sans");
    t.SetFont(1, "No Such Family");
    t.SetFont(3, "Liberation Serif");
    t.SetColor(0, LGuiColor{0xFF00, 0x80FF, 0x0100});
    EXPECT_EQ(Write(t), kHeader +
                            "{\\fonttbl{\\f0 DejaVuSans;}{}{}{\\f3 LiberationSerif;}}"
                            "{\\colortbl \\red255\\green128\\blue1;}"
                            "\\b1\\uc0 \\u233 \\fs-3 1\\\\}");

    LFormattedText astral;
    astral.text = "\xF0\x9F\x98\x80" "\xC3\xA9";
    EXPECT_EQ(TextPart(Write(astral)), "\\uc0 \\u55357 \\u56832 \\u233 ");
    // A "?" behind a \u would read as its fallback.
    LFormattedText question;
    question.text = "\xC3\xA9??a?\xC3\xA9\r\n?";
    const std::string rtf = Write(question);
    EXPECT_EQ(TextPart(rtf), "\\uc0 \\u233 \\u63 \\u63 a?\\u233 \\par ?");
    LFormattedText back;
    ASSERT_TRUE(LRTFToFormattedText(rtf.c_str(), &back));
    EXPECT_STREQ(back.GetPlainText(), "\xC3\xA9??a?\xC3\xA9\n?");
    // A line break left out does not part the two.
    question.text = "\xC3\xA9\r\xC3\xA9\n?";
    EXPECT_EQ(TextPart(Write(question)), "\\uc0 \\u233 \\par \\u233 \\u63 ");
}

TEST(LRtfTest, LineBreaksFollowTheFirstKindMet)
{
    // The first CR or LF met decides which of the two counts as a break, and the other is dropped.
    // In the second text that is the line feed, so two \par are written; in the third the line
    // feed goes and b and c join.
    struct Case {
        const char* text;
        const char* written;
    } cases[] = {
        {"a\r\nb", " a\\par b"},
        {"a\n\r\nb", " a\\par \\par b"},
        {"a\rb\nc\rd", " a\\par bc\\par d"},
    };
    for (const Case& c : cases) {
        LFormattedText t;
        t.text = c.text;
        EXPECT_EQ(TextPart(Write(t)), c.written) << c.text;
    }
}

TEST(LRtfTest, WrittenTextReadsBack)
{
    LFormattedText t;
    t.text = "12 Allegro {con} \\ brio \xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5\tend";
    t.InsertFormat(0, kTextFormatFont, 0);
    t.InsertFormat(0, kTextFormatSize, 24);
    t.InsertFormat(3, kTextFormatBold, 1);
    t.InsertFormat(11, kTextFormatColor, 1);
    t.InsertFormat(11, kTextFormatBold, 0);
    // Byte 26 is where the euro sign begins, behind the two-byte letter at 24. A position inside a
    // character would split it.
    t.InsertFormat(26, kTextFormatUnderline, 1);
    t.SetFont(0, "Liberation Sans");
    t.SetFont(1, "DejaVu Serif");
    t.SetColor(0, LGuiColor{});
    // The low bytes are zero, so the colours survive being written as 8-bit values: 0x3400 becomes
    // 52 and then 0x3400 again.
    t.SetColor(1, LGuiColor{0x1200, 0x3400, 0x5600});
    const std::string rtf = Write(t);
    LFormattedText back;
    ASSERT_TRUE(LRTFToFormattedText(rtf.c_str(), &back)) << rtf;
    EXPECT_STREQ(back.GetPlainText(), t.GetPlainText());
    // The outer group's end restores the start values at the text's end.
    std::vector<Cmd> expected = Commands(t);
    // Bold was switched off at 11 and the font is number 0, so neither needs restoring.
    expected.push_back({kTextFormatSize, t.text.GetLength(), 10});
    expected.push_back({kTextFormatColor, t.text.GetLength(), 0});
    expected.push_back({kTextFormatUnderline, t.text.GetLength(), 0});
    EXPECT_EQ(Commands(back), expected) << rtf;
    // The writer drops the spaces from the names, and reading finds the family names again.
    EXPECT_STREQ(back.GetFontInTable(0), "Liberation Sans");
    EXPECT_STREQ(back.GetFontInTable(1), "DejaVu Serif");
    ASSERT_EQ(back.colors.GetCount(), 2u);
    EXPECT_EQ(back.colors[1].green, 0x3400);
}
