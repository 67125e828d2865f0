/*
 * Covers the path from RTF to styled text and back, the text storage underneath it, and the undo
 * manager. RTF tests parse a literal with PRTFRead and look at characters and attributes by index,
 * where an index counts UTF-16 units. The round trip writes a storage out, reads it in again and
 * compares the two. Sink tests check that the streaming calls deliver the same bytes as the string
 * forms and pass a refusal on. The undo test uses a setter that registers its own reverse, so undo
 * and redo run through the same code.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/controls/PRTF.h"
#include "platform/controls/PTextStorage.h"
#include "platform/controls/PTextStoragePrivate.h"
#include "platform/controls/PTextView.h"
#include "platform/core/PUndoManager.h"

namespace {

PTextStorage Read(const std::string& rtf, PRTFError expect = PRTFError::None)
{
    PTextStorage out;
    // The outcome is checked here for all callers; with no error named, the input has to parse.
    EXPECT_EQ(PRTFRead(rtf.data(), rtf.size(), PTextAttributes{}, out), expect) << rtf;
    return out;
}

PTextStorage Plain(const char* text, const PTextAttributes& a = PTextAttributes{})
{
    PTextStorage s;
    // An empty range in an empty storage makes the replacement an insertion.
    s.ReplaceWithUTF8(PTextRange{}, text, std::strlen(text), a);
    return s;
}

bool SameStorage(const PTextStorage& a, const PTextStorage& b)
{
    // Comparing text first also settles that the lengths match, so the loop below stays within
    // both storages.
    if (std::u16string(a.GetCharacters(), a.GetLength()) != std::u16string(b.GetCharacters(), b.GetLength()))
        return false;
    // Goes character by character, so it doesn't matter how either storage splits its runs.
    for (uint64_t i = 0; i < a.GetLength(); ++i)
        if (a.GetAttributesAt(i) != b.GetAttributesAt(i))
            return false;
    return true;
}

} // namespace

TEST(PRTFTest, ReadsCharacterAndParagraphAttributes)
{
    // RTF gives font sizes in half points and distances in twentieths of a point: \fs24 is 12
    // points, \fi360 is 18, \sb120 is 6 and \sa240 is 12. The raw line ends in the source add no
    // text; only \par makes a break, here at index 8.
    const PTextStorage s = Read("{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Helvetica;}{\\f1\\froman Times New Roman;}}"
                                "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\n"
                                "\\pard\\qc\\fi360\\sb120\\sa240 \\f0\\fs24 a\\b b\\b0\\i c\\i0 \\ul d\\ulnone "
                                "\\strike e\\strike0 \\f1\\fs36 f\\cf1 g\\cf0 \\cb2 h\\par\n"
                                "\\pard\\qr i\\tab j}");
    EXPECT_EQ(PTextStorageCopyUTF8(s), "abcdefgh\ni\tj");
    struct Case {
        uint64_t index;
        bool bold, italic;
        int underline, strike;
        const char* family;
        double size;
    } cases[] = {
        {0, false, false, 0, 0, "Helvetica", 12}, {1, true, false, 0, 0, "Helvetica", 12},
        {2, false, true, 0, 0, "Helvetica", 12},  {3, false, false, 1, 0, "Helvetica", 12},
        {4, false, false, 0, 1, "Helvetica", 12}, {5, false, false, 0, 0, "Times New Roman", 18},
    };
    for (const Case& c : cases) {
        const PTextAttributes& a = s.GetAttributesAt(c.index);
        EXPECT_EQ(a.bold, c.bold) << c.index;
        EXPECT_EQ(a.italic, c.italic) << c.index;
        EXPECT_EQ(a.underline, c.underline) << c.index;
        EXPECT_EQ(a.strike, c.strike) << c.index;
        EXPECT_STREQ(a.family, c.family) << c.index;
        EXPECT_EQ(a.size, c.size) << c.index;
    }
    const PTextAttributes& g = s.GetAttributesAt(6);
    EXPECT_TRUE(g.hasColor);
    // Colour parts of 0 to 255 are stored as 0 to 1, so 255 reads as 1.
    EXPECT_EQ(g.color.red, 1);
    EXPECT_EQ(g.color.blue, 0);
    // \cf0 is the automatic colour.
    EXPECT_FALSE(s.GetAttributesAt(7).hasColor);
    EXPECT_TRUE(s.GetAttributesAt(7).hasBackColor);
    EXPECT_EQ(s.GetAttributesAt(7).backColor.blue, 1);
    // Paragraph attributes cover their whole paragraph, break included.
    for (uint64_t i = 0; i <= 8; ++i) {
        const PTextAttributes& a = s.GetAttributesAt(i);
        EXPECT_TRUE(a.hasParagraph);
        EXPECT_EQ(a.alignment, PTextAlignment::Center);
        EXPECT_EQ(a.firstLineHeadIndent, 18);
        EXPECT_EQ(a.spaceBefore, 6);
        EXPECT_EQ(a.spaceAfter, 12);
    }
    // Index 9 is the first character after the break, where \pard has cleared the indent and \qr
    // set a new alignment.
    EXPECT_EQ(s.GetAttributesAt(9).alignment, PTextAlignment::Right);
    EXPECT_EQ(s.GetAttributesAt(9).firstLineHeadIndent, 0);
}

TEST(PRTFTest, ReadsEscapesUnicodeAndSkipsOtherDestinations)
{
    const PTextStorage s = Read("{\\rtf1\\ansi\\uc1{\\*\\generator Writer;}{\\stylesheet{\\s0 Normal;}}"
                                "{\\info{\\title Secret}}a\\{b\\}c\\\\ \\'e9\\'80 \\u8364?\\u-10179?\\u-8704?"
                                "{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}\\~z}");
    EXPECT_EQ(PTextStorageCopyUTF8(s), "a{b}c\\ \xC3\xA9\xE2\x82\xAC \xE2\x82\xAC\xF0\x9F\x98\x80link\xC2\xA0z");
}

TEST(PRTFTest, RefusesBrokenInputAndLeavesTheTarget)
{
    // The last case is balanced, one brace plus 300 more against 301 closing ones, so only its
    // depth can be the reason for refusal.
    struct Case {
        std::string rtf;
        PRTFError error;
    } cases[] = {
        {"", PRTFError::NotRTF},
        {"plain text", PRTFError::NotRTF},
        {"{\\rtf1 open", PRTFError::Unbalanced},
        {"{\\rtf1 {\\b x}", PRTFError::Unbalanced},
        {"{\\rtf1 x\\", PRTFError::Unbalanced},
        {"{\\rtf1 " + std::string(300, '{') + std::string(301, '}'), PRTFError::TooDeep},
    };
    for (const Case& c : cases) {
        // Starts with text of its own, so a reader that clears or half fills the target before it
        // fails is caught.
        PTextStorage out = Plain("keep");
        EXPECT_EQ(PRTFRead(c.rtf.data(), c.rtf.size(), PTextAttributes{}, out), c.error) << c.rtf;
        EXPECT_EQ(PTextStorageCopyUTF8(out), "keep");
        EXPECT_STRNE(PRTFErrorText(c.error), "");
    }
    // Text after the document's group is ignored; huge parameters stay
    // within bounds.
    const PTextStorage s = Read("{\\rtf1\\fs99999999999999 x\\fi-99999999999}tail");
    EXPECT_EQ(PTextStorageCopyUTF8(s), "x");
    // The size has to be capped, not wrapped or taken as it stands.
    EXPECT_LE(s.GetAttributesAt(0).size, 1638);
}

TEST(PRTFTest, WrittenTextReadsBackTheSame)
{
    // The values fit RTF's units exactly, which is what lets the comparison be strict: 15 points
    // is 30 half points, 3 points is 60 twentieths, and colour parts of 0 and 1 are 0 and 255.
    PTextAttributes bold;
    bold.SetFamily("Liberation Serif");
    bold.size = 15;
    bold.bold = true;
    bold.hasColor = true;
    bold.color = PColor{1, 0, 0, 1};
    bold.hasParagraph = true;
    bold.alignment = PTextAlignment::Right;
    bold.spaceAfter = 3;
    PTextAttributes plain;
    plain.SetFamily("DejaVu Sans");
    plain.size = 12;
    plain.underline = 1;
    plain.strike = 1;
    plain.italic = true;
    plain.hasBackColor = true;
    plain.backColor = PColor{0, 0, 1, 1};
    // Braces and the backslash are RTF syntax, so they survive only if the writer escapes them.
    PTextStorage text = Plain("Title {\\}\n", bold);
    // Appends at the end. This second paragraph sets no paragraph attributes, so the right
    // alignment of the title must not carry over to it.
    text.Replace(PTextRange{text.GetLength(), 0}, u"Caf\u00e9 \u20ac\U0001F600\tend", plain);
    const std::string rtf = PRTFWriteString(text, "DejaVu Sans", 12);
    PTextStorage back;
    ASSERT_EQ(PRTFRead(rtf.data(), rtf.size(), PTextAttributes{}, back), PRTFError::None) << rtf;
    EXPECT_TRUE(SameStorage(text, back)) << rtf;
}

TEST(PTextStorageTest, ParagraphRangesRunsAndClamping)
{
    PTextStorage s = Plain("abc\ndef\n");
    // A break belongs to the paragraph it ends: {3, 1} stays in {0, 4}, while {3, 2} reaches the
    // "d" and takes both. Position 8, after the last break, is an empty paragraph, and a range
    // beyond the end is clamped to it.
    struct Case {
        PTextRange in, out;
    } cases[] = {
        {{0, 0}, {0, 4}}, {{1, 1}, {0, 4}}, {{3, 1}, {0, 4}}, {{3, 2}, {0, 8}}, {{4, 0}, {4, 4}}, {{8, 0}, {8, 0}},
        {{20, 5}, {8, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.GetParagraphRange(c.in), c.out) << c.in.location << "," << c.in.length;
    PTextAttributes b;
    b.bold = true;
    s.SetAttributes(PTextRange{2, 3}, b);
    // The bold run covers 2 to 4. The last argument limits the answer, so the next call gets only
    // the part inside {3, 1}.
    EXPECT_EQ(s.GetRunAt(3, false, PTextRange{0, 8}), (PTextRange{2, 3}));
    EXPECT_EQ(s.GetRunAt(3, false, PTextRange{3, 1}), (PTextRange{3, 1}));
    // A length past the end is cut to what is there, 7 characters.
    EXPECT_EQ(PTextStorageCopyUTF8(s.Substorage(PTextRange{1, 100})), "bc\ndef\n");
    // Ill-formed UTF-8 becomes U+FFFD, a lone surrogate too on the way back.
    EXPECT_EQ(PTextUTF16FromUTF8("a\xC0\xAF" "b\xED\xA0\x80", 7), u"a\uFFFD\uFFFDb\uFFFD");
    // The array has no terminator, so the length passed below is all that bounds it.
    const char16_t lone[] = {u'x', 0xD800};
    EXPECT_EQ(PTextUTF8FromUTF16(lone, 2), "x\xEF\xBF\xBD");
}

// The sinks hand out what the string forms give, in full; a sink that
// refuses is reported, and a missing one too.
TEST(PTextStorageTest, SinksHandOutTheWholeTextOrReportTheRefusal)
{
    PTextAttributes bold;
    bold.bold = true;
    PTextStorage text = Plain("Caf\xC3\xA9 {x}\n", bold);
    text.Replace(PTextRange{text.GetLength(), 0}, u"\U0001F600 end", PTextAttributes{});
    // Appends instead of assigning, so text handed out in several pieces still adds up. The info
    // pointer carries the target string.
    auto append = [](const char* bytes, uint64_t length, void* info) {
        static_cast<std::string*>(info)->append(bytes, length);
        return true;
    };
    auto refuse = [](const char*, uint64_t, void*) { return false; };
    std::string utf8, part, rtf, upper;
    EXPECT_TRUE(text.GetUTF8(PTextRange{0, text.GetLength()}, append, &utf8));
    EXPECT_EQ(utf8, PTextStorageCopyUTF8(text));
    // Starts at the accented letter, one UTF-16 unit but two bytes of UTF-8; the length is clamped
    // to the text.
    EXPECT_TRUE(text.GetUTF8(PTextRange{3, 1000}, append, &part));
    EXPECT_EQ(part, "\xC3\xA9 {x}\n\xF0\x9F\x98\x80 end");
    EXPECT_TRUE(PRTFWrite(text, "DejaVu Sans", 12, append, &rtf));
    EXPECT_EQ(rtf, PRTFWriteString(text, "DejaVu Sans", 12));
    EXPECT_TRUE(PTextChangeCase("caf\xC3\xA9", true, append, &upper));
    EXPECT_EQ(upper, "CAF\xC3\x89");
    EXPECT_FALSE(text.GetUTF8(PTextRange{0, 4}, refuse, nullptr));
    EXPECT_FALSE(PRTFWrite(text, "DejaVu Sans", 12, refuse, nullptr));
    EXPECT_FALSE(PTextChangeCase("a", false, refuse, nullptr));
    // A missing sink must be reported as a failure, not called.
    EXPECT_FALSE(text.GetUTF8(PTextRange{0, 4}, nullptr, nullptr));
    EXPECT_FALSE(PRTFWrite(text, "DejaVu Sans", 12, nullptr, nullptr));
}

TEST(PUndoManagerTest, UndoAndRedoSwapTheirRegistrations)
{
    PRef<PUndoManager> undo = PRef<PUndoManager>::Adopt(new PUndoManager);
    int value = 0;
    // Declared before it is assigned because the lambda refers to itself through this variable.
    std::function<void(int)> set;
    set = [&](int v) {
        const int old = value;
        // Registers the old value before changing it. When called during an undo, the same line
        // supplies the step for redo.
        undo->RegisterUndoWith([&set, old]() { set(old); });
        value = v;
    };
    set(1);
    undo->BeginUndoGrouping();
    set(2);
    set(3);
    // The group holds "back to 1" and "back to 2". Undo has to run them latest first, since the
    // other order would end at 2.
    undo->EndUndoGrouping();
    EXPECT_EQ(value, 3);
    undo->Undo();
    EXPECT_EQ(value, 1); // the group goes as one
    undo->Redo();
    EXPECT_EQ(value, 3);
    undo->Undo();
    // The second undo takes back the very first change, which was made outside the group.
    undo->Undo();
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(undo->CanUndo());
    undo->Redo();
    EXPECT_EQ(value, 1);
    // A new change drops what could be redone.
    set(5);
    EXPECT_FALSE(undo->CanRedo());
    undo->Undo();
    EXPECT_EQ(value, 1);
    // The registered actions refer to set, which is destroyed before undo, so they are dropped
    // while it still exists.
    undo->RemoveAllActions();
}
