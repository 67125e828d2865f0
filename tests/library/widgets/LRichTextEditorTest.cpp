/*
 * Drives the rich text editor with keys, typed characters, input method events, clipboard commands
 * and its blink timer, and checks the text, caret, anchor and pending format that result. The
 * fixture opens a host window, attaches a Receiver to it and puts an editor on an area that the
 * tests read directly. The editor reports text and caret changes to the window under message
 * numbers given to SetWindow, and Receiver keeps them in order of arrival. Tests that count
 * messages clear that list first.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "library/widgets/LRichTextEditor.h"
#include "mac/windows/LClipboard.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/drawing/LPaintContext.h"
#include "platform/drawing/PGC.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
// The editor is told to send these numbers. They differ so that the recorded list shows which
// change was reported first.
constexpr int kCaretMsg = 501;
constexpr int kTextMsg = 502;
constexpr int kIMEMsg = 503;

struct Receiver : LInterWinMessageHandler {
    void EvInterWinMessage(int id, long a, long b) override
    {
        messages.push_back(id);
        if (id == kIMEMsg) {
            // The first argument carries a pointer to two 32-bit integers, x before y. They are
            // copied during the call, so the array need not live on.
            const int32_t* p = reinterpret_cast<const int32_t*>(a);
            imePosition = {p[0], p[1]};
        }
    }
    std::vector<int> messages;
    std::pair<int, int> imePosition;
};

// For keys named by a code. Character keys are passed as the character itself, such as
// kLKeyCommand | 'A'.
unsigned Code(unsigned code, unsigned modifiers = 0)
{
    return LKeyValueOfCode(code) | modifiers;
}

LKeyIMEEventData Composition(const char* text, bool committed = false)
{
    LKeyIMEEventData d(LKeyIMEEventData::kCompositionString);
    std::strcpy(d.text, text);
    d.length = uint32_t(std::strlen(text));
    d.committed = committed;
    return d;
}

class LRichTextEditorTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        host.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
        host.InitCommon(kLCocoaDialogCenterNone, true);
        receiver.HandleInterWinMessage(host, 100);
        area.alignmentX = LRichTextArea::kAlignLeft;
        editor = new LRichTextEditor(area);
        editor->SetWindow(&host, kCaretMsg, kTextMsg);
        // A width of 1000 keeps the short test texts from wrapping, which the line and column
        // checks rely on.
        editor->SetBounds({0, 0, 1000, 100});
    }
    void TearDown() override
    {
        // The editor goes first, while the area it edits and the window it reports to still exist.
        // The receiver lets go of the window before the base class tears down.
        delete editor;
        receiver.InterWinMessageHandlerDestroy();
        LMacWindowFixture::TearDown();
    }
    // Sends one byte at a time, so it suits ASCII text. A character of several bytes has to reach
    // EvChar in one piece.
    void Type(const char* text)
    {
        for (const char* c = text; *c; ++c) {
            const char one[2] = {*c, 0};
            editor->EvChar(one);
        }
    }
    bool Key(unsigned value) { return editor->EvKeyDown(LKey(value)); }
    int BoldAt(int64_t i) { return area.GetState(i).bold; }

    LRecordingWindow host;
    Receiver receiver;
    LRichTextArea area;
    LRichTextEditor* editor = nullptr;
};

} // namespace

TEST_F(LRichTextEditorTest, KeysEditAndMoveTheCaret)
{
    Type("ab");
    receiver.messages.clear();
    EXPECT_TRUE(Key(Code(kLKeyCodeTab)));
    EXPECT_STREQ(area.GetString(), "ab     ");
    // Tab enters five spaces one by one, and each sends a text message followed by a caret
    // message: 5 * 2 = 10.
    ASSERT_EQ(receiver.messages.size(), 10u);
    for (size_t i = 0; i < 10; i += 2) {
        EXPECT_EQ(receiver.messages[i], kTextMsg);
        EXPECT_EQ(receiver.messages[i + 1], kCaretMsg);
    }

    // Shift+Left from 5 anchors at 5.
    editor->MoveCursor(5);
    EXPECT_TRUE(Key(Code(kLKeyCodeLeft, kLKeyShift)));
    EXPECT_EQ(editor->GetAnchor(), 5);
    EXPECT_EQ(editor->GetCaret(), 4);

    // Command+Delete in the middle of a word deletes back to its start.
    editor->SelectAll();
    editor->AddString("one two");
    editor->MoveCursor(6);
    EXPECT_TRUE(Key(Code(kLKeyCodeDelete, kLKeyCommand)));
    // From 6, between w and o, the word start is at 4, so "tw" goes and the o behind the caret
    // stays.
    EXPECT_STREQ(area.GetString(), "one o");
    EXPECT_EQ(editor->GetCaret(), 4);

    // Return makes "one \no" with the caret at 5, Forward Delete takes the o behind it, and Delete
    // then takes the line feed before it.
    EXPECT_TRUE(Key(Code(kLKeyCodeReturn)));
    EXPECT_TRUE(Key(Code(kLKeyCodeForwardDelete)));
    EXPECT_STREQ(area.GetString(), "one \n");
    EXPECT_TRUE(Key(Code(kLKeyCodeDelete)));
    EXPECT_STREQ(area.GetString(), "one ");
    EXPECT_TRUE(Key(kLKeyCommand | 'A'));
    EXPECT_EQ(editor->GetAnchor(), 0);
    EXPECT_EQ(editor->GetCaret(), 4);

    // Keys the editor leaves to its owner.
    EXPECT_FALSE(Key(' '));
    EXPECT_FALSE(Key(Code(kLKeyCodeEscape)));
    EXPECT_FALSE(Key(Code(kLKeyCodeLeft, kLKeyOption)));
    EXPECT_FALSE(Key(kLKeyCommand | 'Z'));

    // Control characters typed are not text; UTF-8 steps are whole.
    editor->SelectAll();
    editor->EvChar("\t");
    editor->EvChar("\xC3\xA9");
    editor->EvChar("x");
    EXPECT_STREQ(area.GetString(), "\xC3\xA9x");
    // Indexes count bytes: the accented letter takes two, x stands at 2 and the text ends at 3.
    // The caret steps 3, 2, 0 and then back to 2, because 1 would split the letter.
    EXPECT_TRUE(Key(Code(kLKeyCodeLeft)));
    EXPECT_TRUE(Key(Code(kLKeyCodeLeft)));
    EXPECT_EQ(editor->GetCaret(), 0);
    EXPECT_TRUE(Key(Code(kLKeyCodeRight)));
    EXPECT_EQ(editor->GetCaret(), 2);
}

TEST_F(LRichTextEditorTest, WordLineAndVerticalMoves)
{
    editor->AddString("ab cd ef\ngh ij");
    // Words start at 0, 3, 6, 9 and 12, and the line feed is at 8. Command+Right from 6 therefore
    // crosses the line end to 9, while End from 4 stops at 8, before the line feed. Up on the
    // first line and Down on the last leave the caret in place. Vertical moves go by x and not by
    // character count: 14 is five characters into its line, but i and j are narrow, so Up lands at
    // 4.
    struct Case {
        int64_t from;
        unsigned key;
        int64_t to;
    } cases[] = {
        {5, Code(kLKeyCodeLeft, kLKeyCommand), 3},  {3, Code(kLKeyCodeLeft, kLKeyCommand), 0},
        {0, Code(kLKeyCodeLeft, kLKeyCommand), 0},  {0, Code(kLKeyCodeRight, kLKeyCommand), 3},
        {3, Code(kLKeyCodeRight, kLKeyCommand), 6}, {6, Code(kLKeyCodeRight, kLKeyCommand), 9},
        {14, Code(kLKeyCodeRight, kLKeyCommand), 14}, {4, Code(kLKeyCodeHome), 0},
        {4, Code(kLKeyCodeEnd), 8},                 {10, Code(kLKeyCodeEnd, kLKeyCommand), 14},
        {10, Code(kLKeyCodeHome, kLKeyCommand), 0}, {1, Code(kLKeyCodeUp), 1},
        {10, Code(kLKeyCodeDown), 10},              {1, Code(kLKeyCodeDown), 10},
        {14, Code(kLKeyCodeUp), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " key " << std::hex << c.key);
        editor->MoveCursor(uint64_t(c.from));
        EXPECT_TRUE(Key(c.key));
        EXPECT_EQ(editor->GetCaret(), c.to);
        EXPECT_EQ(editor->GetAnchor(), -1);
    }
    // Repeated vertical moves keep their column.
    editor->MoveCursor(13);
    // Up lands at 3, whose own x differs from that of 13. Down gets back to 13 because the x of
    // the first move is remembered. The anchor is 3, where the shifted move began.
    Key(Code(kLKeyCodeUp));
    Key(Code(kLKeyCodeDown, kLKeyShift));
    EXPECT_EQ(editor->GetCaret(), 13);
    EXPECT_EQ(editor->GetAnchor(), 3);
}

TEST_F(LRichTextEditorTest, APendingFormatAppliesToTheNextInsertionOnly)
{
    // The first format ever set survives a caret move.
    editor->SetBold(true);
    Key(Code(kLKeyCodeLeft));
    // a takes the pending format, and b is bold because it follows bold text.
    Type("ab");
    EXPECT_EQ(BoldAt(0), 1);
    EXPECT_EQ(BoldAt(1), 1);

    // A later one is dropped by a move, and does not restyle a selection.
    editor->SetBold(false);
    // The caret is at the end already, but the key still drops the pending format, so c takes its
    // look from b.
    Key(Code(kLKeyCodeRight));
    Type("c");
    EXPECT_EQ(BoldAt(2), 1);
    editor->SetBold(false);
    Type("d");
    EXPECT_EQ(BoldAt(3), 0);
    EXPECT_EQ(BoldAt(2), 1);

    editor->SetFontSize(15.7f);
    editor->SetFont("DejaVu Serif");
    editor->SetItalic(true);
    editor->SetUnderline(true);
    // The setters add to one pending format. Sizes are held in whole half points: 15.7 * 2 = 31.4
    // becomes 31.
    EXPECT_EQ(editor->GetPendingFormat().size, 31);
    Type("e");
    const LFormattedTextStateIndependent e = area.GetStateIndependent(4);
    EXPECT_STREQ(e.fontName, "DejaVu Serif");
    EXPECT_EQ(e.size, 31);
    EXPECT_EQ(e.italic, 1);
    EXPECT_EQ(e.underline, 1);
    EXPECT_EQ(area.GetState(3).italic, 0);
}

TEST_F(LRichTextEditorTest, ClipboardCarriesRtfAndPlainText)
{
    LClipboardCopyText("untouched");
    editor->AddString("plain bold");
    editor->Copy();
    LStringLongTemplate<char> text;
    ASSERT_TRUE(LClipboardPasteText(text));
    EXPECT_STREQ(text.GetString(), "untouched");

    editor->MoveCursor(6);
    // As the first format set in this editor, it lasts through the caret moves below until text is
    // inserted.
    editor->SetBold(true);
    editor->MoveCursor(10);
    // Bold "bold" by retyping it with the first format.
    editor->MoveCursor(6);
    Key(Code(kLKeyCodeEnd, kLKeyShift));
    editor->AddString("bold");
    EXPECT_EQ(BoldAt(7), 1);

    editor->MoveCursor(4);
    for (int i = 0; i < 4; ++i)
        Key(Code(kLKeyCodeRight, kLKeyShift));
    // Four steps from 4 selected "n bo", half of it plain and half bold. The cut leaves "plai" and
    // "ld".
    Key(kLKeyCommand | 'X');
    EXPECT_STREQ(area.GetString(), "plaild");
    ASSERT_TRUE(LClipboardPasteText(text));
    EXPECT_STREQ(text.GetString(), "n bo");
    EXPECT_TRUE(LClipboardHasRTF());

    editor->MoveCursor(0);
    Key(kLKeyCommand | 'V');
    EXPECT_STREQ(area.GetString(), "n boplaild");
    EXPECT_EQ(editor->GetCaret(), 4);
    EXPECT_EQ(BoldAt(0), 0);
    EXPECT_EQ(BoldAt(2), 1);
    EXPECT_EQ(BoldAt(4), 0); // the text behind keeps its look

    editor->PastePlainText();
    EXPECT_STREQ(area.GetString(), "n bon boplaild");
    // Copying plain text replaces the RTF as well, so Paste has to fall back to the text. It goes
    // in at 8, behind the two pasted pieces.
    LClipboardCopyText("x");
    EXPECT_FALSE(LClipboardHasRTF());
    editor->Paste();
    EXPECT_STREQ(area.GetString(), "n bon boxplaild");
}

TEST_F(LRichTextEditorTest, InputMethodCompositionReplacesItsTextWhenCommitted)
{
    Type("abc");
    editor->EvIMEChanged(LKeyIMEEventData(LKeyIMEEventData::kCompositionStart));
    editor->EvIMEChanged(Composition("xy"));
    EXPECT_STREQ(area.GetString(), "abcxy");
    EXPECT_TRUE(editor->IsCompositionPending());
    // The composed text stands in the area itself, and start and end mark its bytes so that the
    // next composition or the commit can replace them.
    EXPECT_EQ(editor->GetCompositionStart(), 3);
    EXPECT_EQ(editor->GetCompositionEnd(), 5);
    EXPECT_FALSE(Key(' '));

    editor->EvIMEChanged(Composition("xyz"));
    EXPECT_STREQ(area.GetString(), "abcxyz");
    EXPECT_EQ(editor->GetCompositionEnd(), 6);

    // The committed character is three bytes long, so the caret moves from 3 to 6.
    LKeyIMEEventData end = Composition("\xE6\x97\xA5");
    end.kind = LKeyIMEEventData::kResultOrEnd;
    end.committed = true;
    editor->EvIMEChanged(end);
    EXPECT_STREQ(area.GetString(), "abc\xE6\x97\xA5");
    EXPECT_FALSE(editor->IsCompositionPending());
    EXPECT_EQ(editor->GetCompositionStart(), -1);
    EXPECT_EQ(editor->GetCaret(), 6);
    // An input method was used: Space is the editor's now.
    EXPECT_TRUE(Key(' '));
    EXPECT_STREQ(area.GetString(), "abc\xE6\x97\xA5 ");

    // Typed text ends a pending composition, dropping its text.
    editor->EvIMEChanged(LKeyIMEEventData(LKeyIMEEventData::kCompositionStart));
    editor->EvIMEChanged(Composition("qq"));
    editor->EvChar("!");
    EXPECT_STREQ(area.GetString(), "abc\xE6\x97\xA5 !");
    // An end that commits nothing keeps what was composed.
    editor->EvIMEChanged(Composition("k"));
    editor->EvIMEChanged(LKeyIMEEventData(LKeyIMEEventData::kResultOrEnd));
    EXPECT_STREQ(area.GetString(), "abc\xE6\x97\xA5 !k");
    // Bytes: 3 for abc, 3 for the committed character, then the space, the exclamation mark and k
    // make 9.
    EXPECT_EQ(editor->GetCaret(), 9);
}

TEST_F(LRichTextEditorTest, PaintDrawsTheCaretSelectionAndReportsTheIMEPosition)
{
    LImagePainter painter(nullptr);
    painter.CreateContext(200, 40);
    LPaintContext& context = painter.GetPaintContext();
    PGC* gc = context.graphicsContext;
    auto dark = [&](int x, int y) {
        const uint32_t p = PGCBitmapContextGetPixel(gc, x, y);
        return (p >> 24) > 200 && (p & 0xff) < 60;
    };
    // A caret on an empty text stands at the centre of a centred area.
    area.alignmentX = LRichTextArea::kAlignCentre;
    area.unitsPerPoint = 1;
    editor->SetBounds({0, 0, 200, 40});
    editor->Paint(context);
    const int middle = int(area.GetVerticalOffset() + area.GetLine(0).bottom / 2);
    EXPECT_TRUE(dark(99, middle) || dark(100, middle) || dark(101, middle));
    EXPECT_FALSE(dark(90, middle));
    EXPECT_EQ(LRichTextEditor::GetScaleX(context), 1.0f);

    // A selection is filled grey, the caret is hidden in the off phase.
    editor->AddString("wwww");
    editor->SelectAll();
    editor->tmntfTimer();
    EXPECT_TRUE(editor->IsBlinkHidden());
    // A new context starts with clear pixels. The pointer must be fetched again, since the old one
    // belongs to the context before.
    painter.CreateContext(200, 40);
    gc = painter.GetPaintContext().graphicsContext;
    editor->Paint(painter.GetPaintContext());
    const LPointTemplate<float> from = area.FindPosition(0), to = area.FindPosition(4);
    const uint32_t inside = PGCBitmapContextGetPixel(gc, int((from.x + to.x) / 2), middle);
    EXPECT_GT(inside >> 24, 100u);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, int(from.x) - 3, middle) >> 24, 0u);

    // A pending composition reports where the candidates go, once.
    editor->SetWindowIMEPositionHandler(kIMEMsg);
    editor->EvIMEChanged(LKeyIMEEventData(LKeyIMEEventData::kCompositionStart));
    editor->EvIMEChanged(Composition("ab"));
    LKeyIMEEventData clauses(LKeyIMEEventData::kClauses);
    clauses.clauses.Add(0);
    clauses.clauses.Add(2);
    editor->EvIMEChanged(clauses);
    receiver.messages.clear();
    painter.CreateContext(200, 40);
    editor->Paint(painter.GetPaintContext());
    editor->Paint(painter.GetPaintContext());
    int reports = 0;
    for (int id : receiver.messages)
        reports += id == kIMEMsg;
    EXPECT_EQ(reports, 1);
    // The composition replaced the selected text, so it ends at 2. The reported x is that end
    // moved right by 18 character widths, rounded.
    const float endX = area.FindPosition(2).x + std::round(18 * host.GetCharWidthPixels());
    EXPECT_EQ(receiver.imePosition.first, int(std::lround(endX)));
    EXPECT_EQ(editor->GetUnderlineThickness(), std::round(host.GetCharHeightPixels() * 0.5f));
}

TEST_F(LRichTextEditorTest, TheCaretBlinksUntilTheOwnerIsGone)
{
    receiver.messages.clear();
    // 500 steps of 1000 make one blink phase of 500000 clock units. The loop runs after each step
    // so that the timer can fire when it is due.
    for (int i = 0; i < 500; ++i) {
        m_clock.Advance(1000);
        Loop()->RunOnce(0);
    }
    EXPECT_TRUE(editor->IsBlinkHidden());
    EXPECT_EQ(receiver.messages, std::vector<int>{kCaretMsg});
    for (int i = 0; i < 500; ++i) {
        m_clock.Advance(1000);
        Loop()->RunOnce(0);
    }
    EXPECT_FALSE(editor->IsBlinkHidden());

    // A caret move shows it again; a click in place keeps the pending format.
    editor->AddString("abc");
    editor->SetBold(true);
    editor->tmntfTimer();
    Key(Code(kLKeyCodeLeft));
    EXPECT_FALSE(editor->IsBlinkHidden());
    editor->SetItalic(true);
    // Left has already put the caret at 2, so this click does not move it and the pending italic
    // stays.
    editor->MoveCursor(area.FindPosition(2), false);
    EXPECT_EQ(editor->GetCaret(), 2);
    EXPECT_TRUE(editor->IsPendingFormatCaptured());

    editor->SetWindow(nullptr, -1, -1);
    const bool hidden = editor->IsBlinkHidden();
    // With the window gone, a timer call must leave the blink phase as it is.
    editor->tmntfTimer();
    EXPECT_EQ(editor->IsBlinkHidden(), hidden);
}
