/*
 * Drives a rich edit view inside a real window and checks what comes back: its text, selection,
 * attributes, undo stack and the command ids recorded by the window. Tests open a window, add the
 * view under one shared control id, then act on it through the window's text calls, the view's own
 * methods, or synthetic key and mouse events sent to the window. Opening must come first, because
 * it also empties the recorded commands, and typing reaches the view only once it has the focus.
 * Click timing depends on the fixture's clock, which the tests advance by hand before running the
 * loop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "mac/windows/LClipboard.h"
#include "mac/controls/LControls.h"
#include "mac/controls/LTextControls.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/controls/PRTF.h"
#include "platform/controls/PScrollView.h"
#include "platform/controls/PTextStoragePrivate.h"
#include "platform/windows/PTextInputContext.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr unsigned kReturn = 36;
constexpr unsigned kTab = 48;
constexpr unsigned kBackspace = 51;
constexpr unsigned kLeft = 123;
constexpr unsigned kRight = 124;
constexpr unsigned kEnd = 119;
constexpr unsigned kKeyZ = 6;

// The id the helpers below use. It is also what the window records when the text changes and no
// other command was set, so ids chosen in a test must differ from it.
constexpr int kEdit = 40;

// Holds no state of its own: the window is passed to the helpers, so a test can open several in a
// row. The clock and the run loop come from the base fixture.
class LEditViewTest : public LMacWindowFixture {
protected:
    // Shows the window and makes it key, then drains the loop before clearing the commands, so
    // that whatever opening recorded cannot be mistaken for a result of the test.
    void Open(LRecordingWindow& window)
    {
        window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
        window.GetCocoaWindow()->SetFrameOrigin(PPointMake(100, 100));
        window.InitCommon(kLCocoaDialogCenterNone, true);
        window.GetCocoaWindow()->MakeKeyAndOrderFront();
        Drain();
        window.commands.clear();
    }
    // AddEdit puts the edit view inside a scroll view. This returns the inner view, while
    // GetControlHandle with the same id gives the outer scroll view.
    LCocoaEditViewImpl* Add(LRecordingWindow& window, const LEditFlags& flags, int width = 200, int height = 80)
    {
        window.AddEdit(kEdit, flags, 10, 10, width, height);
        return window.ScrollableControlGetImplById<LCocoaEditViewImpl>(kEdit);
    }
    static void Focus(LRecordingWindow& window, PView* view) { window.GetCocoaWindow()->MakeFirstResponder(view); }
    // Offers the event as a shortcut first and as a plain key press only if nobody took it, which
    // is how Command+Z reaches undo without being typed. The result is true when either route
    // handled the key, even if the text did not change.
    static bool Key(LRecordingWindow& window, unsigned keyCode, const char* chars, uint64_t flags = 0)
    {
        PWindow* w = window.GetCocoaWindow();
        PRef<PEvent> event =
            PRef<PEvent>::Adopt(new PKeyEvent(PEventType::KeyDown, w, keyCode, flags, chars, chars, false));
        return w->PerformKeyEquivalent(event.Get()) || w->KeyDown(event.Get());
    }
    // Sends one event per byte, so it suits ASCII only: a two-byte UTF-8 character would arrive as
    // two broken halves. The key code is 0 throughout; the characters carry the meaning.
    static void Type(LRecordingWindow& window, const char* text)
    {
        for (const char* p = text; *p; ++p) {
            const char one[2] = {*p, 0};
            Key(window, 0, one);
        }
    }
    // A press (and release) at a point of the view, with a click count.
    static void Click(LRecordingWindow& window, PView* view, PPoint at, int clicks = 1,
                      PEventType type = PEventType::LeftMouseDown)
    {
        // The point is given in the view's coordinates, but mouse events carry window coordinates;
        // converting to a null view yields those.
        const PPoint p = view->ConvertPointToView(at, nullptr);
        PRef<PEvent> down = PRef<PEvent>::Adopt(new PMouseEvent(type, window.GetCocoaWindow(), p, 0, clicks));
        window.GetCocoaWindow()->SendMouseEvent(down.Get());
        // Any press other than the left one is released as a right button, so only left and right
        // presses may be passed in.
        const PEventType up = type == PEventType::LeftMouseDown ? PEventType::LeftMouseUp : PEventType::RightMouseUp;
        PRef<PEvent> release = PRef<PEvent>::Adopt(new PMouseEvent(up, window.GetCocoaWindow(), p, 0, clicks));
        window.GetCocoaWindow()->SendMouseEvent(release.Get());
    }
    // The middle of the character's box.
    static PPoint PointOf(LCocoaEditViewImpl* edit, uint64_t index)
    {
        // Averages the caret positions before and after the character. Both carets must lie on the
        // same line, so the index must not be that of a line break or of the last character before
        // a wrap.
        const PRect a = edit->GetCaretRect(index);
        const PRect b = edit->GetCaretRect(index + 1);
        return PPointMake((a.origin.x + b.origin.x) / 2, a.origin.y + a.size.height / 2);
    }
    static std::string Text(LRecordingWindow& window)
    {
        // GetString may give null, which must not reach the std::string constructor; it is read as
        // empty text.
        LStringLongTemplate<char> text;
        window.GetText(kEdit, text);
        return text.GetString() ? text.GetString() : "";
    }
};

} // namespace

TEST_F(LEditViewTest, TheWindowFindsTheEditViewAndItsTextOperationsReachIt)
{
    LRecordingWindow window;
    Open(window);
    LEditFlags flags;
    flags.bVScroll = 1;
    LCocoaEditViewImpl* edit = Add(window, flags);
    ASSERT_NE(edit, nullptr);
    auto* scroll = dynamic_cast<PScrollView*>(window.GetControlHandle(kEdit));
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->HasVerticalScroller());
    EXPECT_FALSE(scroll->HasHorizontalScroller());
    EXPECT_TRUE(window.IsControlEdit(kEdit));

    window.SetText(kEdit, "Andante\ncon moto");
    EXPECT_EQ(Text(window), "Andante\ncon moto");
    // Five bytes hold four characters and the terminator, so the copy is cut to "Anda" and still
    // ends properly.
    char small[5];
    EXPECT_STREQ(window.GetText(kEdit, small, sizeof small), "Anda");
    // 7 for "Andante", 1 for the line break and 8 for "con moto" make 16.
    EXPECT_EQ(window.GetTextLength(kEdit), 16u);
    window.SetText(kEdit, "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(window.GetTextLength(kEdit), 5u);     // UTF-8 bytes
    EXPECT_EQ(window.GetEditTextLength(kEdit), 3u); // UTF-16 units
    // A single position selects the one unit that starts there, giving {1, 1}, rather than placing
    // a caret.
    window.SetTextSelection(kEdit, 1);
    EXPECT_EQ(edit->GetSelectedRange(), (PTextRange{1, 1}));
    window.SetTextSelectionAll(kEdit);
    EXPECT_EQ(edit->GetSelectedRange(), (PTextRange{0, 3}));
    // The insertion replaces the selection. Everything is selected at this point, so "x" is all
    // that remains.
    window.EditTextInsert(kEdit, "x");
    EXPECT_EQ(Text(window), "x");
    window.SetTextLimit(kEdit, 3);
    EXPECT_EQ(edit->GetMaximumTextLength(), 3u);

    // A resizable view follows its scroll view; a plain one keeps its size.
    LEditFlags resizable;
    resizable.bResizable = 1;
    resizable.bVScroll = 1;
    window.AddEdit(kEdit + 1, resizable, 10, 100, 150, 60);
    auto* grown = window.ScrollableControlGetImplById<LCocoaEditViewImpl>(kEdit + 1);
    auto* outer = dynamic_cast<PScrollView*>(window.GetControlHandle(kEdit + 1));
    // Resizing the outer view must carry the inner one along: the width is compared with the
    // content width, which can be less than the 250 set here, while the height is the full 100.
    outer->SetFrameSize(PSizeMake(250, 100));
    EXPECT_EQ(grown->GetFrame().size.width, outer->GetContentSize().width);
    EXPECT_EQ(grown->GetFrame().size.height, 100);
    const double plainWidth = edit->GetFrame().size.width;
    scroll->SetFrameSize(PSizeMake(300, 100));
    EXPECT_EQ(edit->GetFrame().size.width, plainWidth);

    // Numbers are stored as text and parsed from its start: "7 bars" reads as 7, and text with no
    // leading number reads as 0.
    edit->SetInt(-42);
    EXPECT_EQ(edit->GetInt(), -42);
    edit->SetText("7 bars");
    EXPECT_EQ(edit->GetInt(), 7);
    edit->SetText("none");
    EXPECT_EQ(edit->GetInt(), 0);
}

TEST_F(LEditViewTest, SingleLineModeJoinsLinesSwallowsReturnAndTabAndStopsAtItsLimit)
{
    LRecordingWindow window;
    Open(window);
    LEditFlags flags;
    // Single-line mode wins over the vertical scroller asked for on the next line: the scroll view
    // ends up with neither scroller.
    flags.bSingleLine = 1;
    flags.bVScroll = 1;
    LCocoaEditViewImpl* edit = Add(window, flags, 200, 22);
    auto* scroll = dynamic_cast<PScrollView*>(window.GetControlHandle(kEdit));
    EXPECT_FALSE(scroll->HasVerticalScroller());
    EXPECT_FALSE(scroll->HasHorizontalScroller());
    window.SetText(kEdit, "Allegro\nvivace");
    EXPECT_EQ(Text(window), "Allegro vivace");
    Focus(window, edit);
    // The caret sits just before the space that replaced the line break. Return and Tab both
    // report true, meaning the keys were consumed, yet neither inserts anything nor replaces text.
    edit->SetSelectedRange(PTextRange{7, 0});
    EXPECT_TRUE(Key(window, kReturn, "\r"));
    EXPECT_TRUE(Key(window, kTab, "\t"));
    EXPECT_EQ(Text(window), "Allegro vivace");

    const int kMax = 900;
    LViewSetCommandIdForKey(edit, kMax, keyCmdTextMaximumLength);
    // No limit is set here, so the view's own applies. From 32765 characters the "b" fits and
    // makes 32766; the "c" is refused and sends the limit command instead.
    window.SetText(kEdit, std::string(32765, 'a').c_str());
    edit->SetSelectedRange(PTextRange{32765, 0});
    window.commands.clear();
    Type(window, "bc");
    EXPECT_EQ(edit->GetLength(), 32766u);
    // Only the last command is compared, since the accepted "b" is a text change and may have
    // recorded one before it.
    EXPECT_EQ(window.commands.back(), kMax);
}

TEST_F(LEditViewTest, FiltersConvertTypedAndPastedTextAndTheLimitLeavesRoomForOneLess)
{
    // The three flags are copied into the edit flags as they stand; typed and expect are UTF-8.
    // The digits case drops letters and the slash, so "4a/4b2" leaves "442".
    struct Case {
        uint8_t upper, lower, digits;
        const char* typed;
        const char* expect;
    } cases[] = {
        {1, 0, 0, "fine \xC3\xA9t\xC3\xA9", "FINE \xC3\x89T\xC3\x89"},
        {0, 1, 0, "Da Capo", "da capo"},
        {0, 0, 1, "4a/4b2", "442"},
        {0, 0, 0, "Coda", "Coda"},
    };
    // The filters are fixed by the flags given when the view is created, so every case needs a
    // window and view of its own.
    for (const Case& c : cases) {
        LRecordingWindow window;
        Open(window);
        LEditFlags flags;
        flags.bUppercase = c.upper;
        flags.bLowercase = c.lower;
        flags.bNumberOnly = c.digits;
        LCocoaEditViewImpl* edit = Add(window, flags);
        Focus(window, edit);
        // Typed one character at a time (bytes of one character together).
        std::string typed = c.typed;
        for (size_t i = 0; i < typed.size();) {
            size_t n = 1;
            // UTF-8 continuation bytes have the form 10xxxxxx. For C3 A9 the second byte masked
            // with C0 is 80, so n grows to 2 and both bytes go in one key event; sent apart, they
            // could not be converted to upper case.
            while (i + n < typed.size() && (static_cast<unsigned char>(typed[i + n]) & 0xC0) == 0x80)
                ++n;
            Key(window, 0, typed.substr(i, n).c_str());
            i += n;
        }
        EXPECT_EQ(Text(window), c.expect) << c.typed;
        // Pasted: the same conversion.
        window.SetText(kEdit, "");
        // The unconverted text goes on the clipboard, so the expected result can come only from a
        // filter applied while pasting.
        LClipboardCopyText(c.typed);
        EXPECT_TRUE(edit->PerformEditAction(LEditAction::Paste));
        EXPECT_EQ(Text(window), c.expect) << c.typed;
    }

    LRecordingWindow window;
    Open(window);
    LCocoaEditViewImpl* edit = Add(window, LEditFlags{});
    // With a limit of 10 the view accepts nine characters: "0" to "8" go in, and "9", "A" and "B"
    // are dropped.
    edit->SetMaximumTextLength(10);
    Focus(window, edit);
    Type(window, "0123456789AB");
    EXPECT_EQ(Text(window), "012345678");
}

TEST_F(LEditViewTest, TextAndRtfFromFilesAndWhatCannotBeRead)
{
    LRecordingWindow window;
    Open(window);
    LEditFlags flags;
    flags.bRichText = 1;
    LCocoaEditViewImpl* edit = Add(window, flags);
    // mkdtemp overwrites the six X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/edit-view-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string text = std::string(folder) + "/notes.txt";
    const std::string rtf = std::string(folder) + "/notes.rtf";
    FILE* f = fopen(text.c_str(), "wb");
    fputs("Adagio\n\xC3\xA9", f);
    fclose(f);
    f = fopen(rtf.c_str(), "wb");
    // The space after the control word ends it and is not text, so the result is the five
    // characters of "Dolce", all italic.
    fputs("{\\rtf1 \\i Dolce}", f);
    fclose(f);
    edit->SetTextFromFile(text.c_str());
    EXPECT_EQ(Text(window), "Adagio\n\xC3\xA9");
    edit->SetRTFTextFromFile(rtf.c_str());
    EXPECT_EQ(Text(window), "Dolce");
    // The range covers the whole text, so one character without italic would make this false.
    EXPECT_TRUE(edit->GetItalicForRange(PTextRange{0, 5}));
    // A folder, a missing file and a text file read as RTF change nothing.
    edit->SetTextFromFile(folder);
    edit->SetTextFromFile((std::string(folder) + "/missing").c_str());
    edit->SetRTFTextFromFile(text.c_str());
    EXPECT_EQ(Text(window), "Dolce");
    // The files go first because rmdir removes only an empty folder.
    std::remove(text.c_str());
    std::remove(rtf.c_str());
    rmdir(folder);
}

TEST_F(LEditViewTest, SelectionRangeAndLineArithmetic)
{
    LRecordingWindow window;
    Open(window);
    LCocoaEditViewImpl* edit = Add(window, LEditFlags{});
    // A caret is widened to the character before it, so {3, 0} gives {2, 1}. At the start there is
    // none before, so the one after is taken; empty text gives an empty range. A real selection is
    // returned unchanged.
    struct Case {
        const char* text;
        PTextRange selection;
        PTextRange expect;
    } cases[] = {
        {"abcdef", {3, 0}, {2, 1}},
        {"abcdef", {0, 0}, {0, 1}},
        {"", {0, 0}, {0, 0}},
        {"abcdef", {1, 3}, {1, 3}},
    };
    for (const Case& c : cases) {
        edit->SetText(c.text);
        edit->SetSelectedRange(c.selection);
        EXPECT_EQ(edit->GetSelectionRange(), c.expect) << c.text;
    }

    // Eight units in two lines: the closing line break ends the second line and does not count as
    // starting a third.
    edit->SetText("abc\ndef\n");
    EXPECT_EQ(edit->GetNumberOfLinesBasedOnLineBreaks(), 2u);
    EXPECT_EQ(edit->GetNumberOfLinesWrappedText(), 2u);
    EXPECT_EQ(edit->GetCharIndexOfLine(0), 0u);
    EXPECT_EQ(edit->GetCharIndexOfLine(1), 4u);
    EXPECT_EQ(edit->GetCharIndexOfLine(2), 0u);
    // Index 5 is the "e" in the second line. Its length is 4 because the line break counts,
    // whereas the laid-out ranges below leave it out and give 3.
    EXPECT_EQ(edit->GetLineLength(5), 4u);
    EXPECT_EQ(edit->GetLineFromCharIndex(5), 1u);
    EXPECT_EQ(edit->GetLineFromCharIndex(50), 0u);
    // The laid-out lines and the rectangles of a range, as many as the
    // caller has room for; the count is all of them.
    PTextRange lines[3] = {{9, 9}, {9, 9}, {9, 9}};
    // With room for one entry the second keeps its {9, 9} marker, which shows that nothing is
    // written beyond the given size although the count returned is 2.
    EXPECT_EQ(edit->GetLineFragmentRanges(lines, 1), 2u);
    EXPECT_EQ(lines[0], (PTextRange{0, 3}));
    EXPECT_EQ(lines[1], (PTextRange{9, 9}));
    EXPECT_EQ(edit->GetLineFragmentRanges(lines, 3), 2u);
    EXPECT_EQ(lines[1], (PTextRange{4, 3}));
    // Units 2 to 5 are "c", the line break, "d" and "e", which lie on two lines. A null array with
    // size 0 just asks for the count.
    EXPECT_EQ(edit->GetRectsForRange(PTextRange{2, 4}, nullptr, 0), 2u);
    PRect rects[2] = {};
    EXPECT_EQ(edit->GetRectsForRange(PTextRange{2, 4}, rects, 2), 2u);
    EXPECT_LT(rects[0].origin.y, rects[1].origin.y);
    edit->SetText("");
    EXPECT_EQ(edit->GetNumberOfLinesBasedOnLineBreaks(), 0u);
    EXPECT_EQ(edit->GetNumberOfLinesWrappedText(), 0u);
    // A long paragraph wraps inside the view's width.
    edit->SetText("one two three four five six seven eight nine ten eleven twelve thirteen");
    EXPECT_EQ(edit->GetNumberOfLinesBasedOnLineBreaks(), 1u);
    EXPECT_GT(edit->GetNumberOfLinesWrappedText(), 1u);
}

TEST_F(LEditViewTest, CharacterAttributesReadBackAndUndo)
{
    LRecordingWindow window;
    Open(window);
    LEditFlags flags;
    flags.bRichText = 1;
    LCocoaEditViewImpl* edit = Add(window, flags);
    edit->SetText("Andante");
    PUndoManager* undo = edit->GetUndoManagerOfView();

    // The getters that answer yes or no demand the attribute on the entire range: {0, 3} is bold,
    // but {0, 6} is mixed and reads false.
    edit->SetBoldRange(true, PTextRange{0, 3});
    EXPECT_TRUE(edit->GetBoldForRange(PTextRange{0, 3}));
    EXPECT_FALSE(edit->GetBoldForRange(PTextRange{0, 6}));
    edit->SetSelectedRange(PTextRange{0, 6});
    EXPECT_FALSE(edit->IsSelectionSameCharProperties());
    edit->SetSelectedRange(PTextRange{0, 3});
    EXPECT_TRUE(edit->IsSelectionSameCharProperties());
    // Beyond the end: nothing, and no undo.
    edit->SetBoldRange(true, PTextRange{5, 5});
    EXPECT_FALSE(edit->GetBoldForRange(PTextRange{5, 2}));
    // One undo takes back the first bold and leaves the stack empty, which shows that neither
    // SetText nor the refused range recorded a step.
    undo->Undo();
    EXPECT_FALSE(edit->GetBoldForRange(PTextRange{0, 1}));
    EXPECT_FALSE(undo->CanUndo());
    undo->Redo();
    EXPECT_TRUE(edit->GetBoldForRange(PTextRange{0, 3}));

    // The ranges overlap on purpose of the checks below: setting one attribute must leave the
    // others on the same characters alone. Their order matters too, as the undo calls further down
    // rely on it.
    edit->SetItalicRange(true, PTextRange{1, 2});
    edit->SetUnderlineRange(true, PTextRange{2, 2});
    edit->SetStrikeOutRange(true, PTextRange{0, 7});
    edit->SetFontSizeRange(20, PTextRange{0, 2});
    edit->SetFontRange("Liberation Serif", PTextRange{3, 4});
    const PColor red{1, 0, 0, 1};
    edit->SetFontColorRange(&red, PTextRange{0, 1});
    const PColor yellow{1, 1, 0, 1};
    edit->SetBackColorRange(&yellow, PTextRange{6, 1});
    EXPECT_TRUE(edit->GetItalicForRange(PTextRange{1, 2}));
    EXPECT_TRUE(edit->GetUnderlineForRange(PTextRange{2, 2}));
    EXPECT_FALSE(edit->GetUnderlineForRange(PTextRange{1, 3}));
    EXPECT_TRUE(edit->GetStrikeOutForRange(PTextRange{0, 7}));
    EXPECT_EQ(edit->GetFontSizeForRange(PTextRange{1, 1}), 20);
    char family[260];
    EXPECT_TRUE(edit->GetFontForRangeFontFamily(PTextRange{3, 4}, family));
    EXPECT_STREQ(family, "Liberation Serif");
    // Units 2 to 4 mix the default family with the new one that starts at 3. The result is false
    // and the buffer is emptied, so the name from the previous call does not linger.
    EXPECT_FALSE(edit->GetFontForRangeFontFamily(PTextRange{2, 3}, family));
    EXPECT_STREQ(family, "");
    EXPECT_EQ(edit->GetFontColorForRange(PTextRange{0, 1}).red, 1);
    EXPECT_EQ(edit->GetFontColorForRange(PTextRange{1, 1}).red, 0);
    PColor back;
    EXPECT_TRUE(edit->GetBackColorForRange(PTextRange{6, 1}, &back));
    EXPECT_EQ(back.blue, 0);
    EXPECT_FALSE(edit->GetBackColorForRange(PTextRange{5, 1}, &back));

    // Undo walks back every change in turn.
    undo->Undo(); // background
    EXPECT_FALSE(edit->GetBackColorForRange(PTextRange{6, 1}, &back));
    undo->Undo(); // colour
    EXPECT_EQ(edit->GetFontColorForRange(PTextRange{0, 1}).red, 0);
    undo->Undo(); // family
    EXPECT_TRUE(edit->GetFontForRangeFontFamily(PTextRange{0, 7}, family));
    undo->Undo(); // size
    EXPECT_NE(edit->GetFontSizeForRange(PTextRange{1, 1}), 20);

    // An empty range sets what is typed next, without undo.
    const bool couldUndo = undo->CanUndo();
    // The range is empty and at the end, so there is no character to change; the attributes are
    // kept for the next insertion. The last letter is not italic, so the italic "x" below can only
    // have got it from here.
    edit->SetBoldRange(false, PTextRange{7, 0});
    edit->SetItalicRange(true, PTextRange{7, 0});
    EXPECT_TRUE(edit->GetItalicForRange(PTextRange{7, 0}));
    EXPECT_EQ(undo->CanUndo(), couldUndo);
    Focus(window, edit);
    edit->SetSelectedRange(PTextRange{7, 0});
    Type(window, "x");
    EXPECT_TRUE(edit->GetItalicForRange(PTextRange{7, 1}));
    EXPECT_FALSE(edit->GetBoldForRange(PTextRange{7, 1}));
}

TEST_F(LEditViewTest, ParagraphAttributesCoverTheTouchedParagraphsAndUndo)
{
    LRecordingWindow window;
    Open(window);
    LCocoaEditViewImpl* edit = Add(window, LEditFlags{});
    edit->SetText("one\ntwo\nthree");
    EXPECT_EQ(edit->GetAlignmentX(PTextRange{0, 0}), -1); // no style yet
    // Units 2 to 4 reach from the "e" of "one" to the "t" of "two", so both paragraphs are aligned
    // in full. "three" starts at 8, is not touched and still reads -1.
    edit->SetAlignmentXRange(2, PTextRange{2, 3});
    EXPECT_EQ(edit->GetAlignmentX(PTextRange{0, 1}), 2);
    EXPECT_EQ(edit->GetAlignmentX(PTextRange{5, 1}), 2);
    EXPECT_EQ(edit->GetAlignmentX(PTextRange{9, 1}), -1);
    // Right-aligned lines end near the view's right edge.
    const PRect right = edit->GetCaretRect(3);
    EXPECT_GT(right.origin.x, edit->GetBounds().size.width - 15);
    edit->GetUndoManagerOfView()->Undo();
    // Undo brings the alignment back to 0 and not to the -1 read before any style was set.
    EXPECT_EQ(edit->GetAlignmentX(PTextRange{5, 1}), 0);
    EXPECT_LT(edit->GetCaretRect(3).origin.x, 40);

    // An empty range still stands for the paragraph around it: position 9 lies in "three", so the
    // values read back from 8 and 10 as well.
    edit->SetFirstLineHeadIndentRange(12, PTextRange{9, 0});
    edit->SetParagraphSpaceBeforeRange(4, PTextRange{9, 0});
    edit->SetParagraphSpaceAfterRange(6, PTextRange{0, 0});
    EXPECT_EQ(edit->GetFirstLineHeadIndent(PTextRange{10, 0}), 12);
    EXPECT_EQ(edit->GetParagraphSpaceBefore(PTextRange{8, 1}), 4);
    EXPECT_EQ(edit->GetParagraphSpaceAfter(PTextRange{1, 0}), 6);
    EXPECT_EQ(edit->GetParagraphSpaceAfter(PTextRange{5, 0}), 0);
    // Units 8 and 0 are the first of their lines, so the distance between their carets is exactly
    // the first-line indent.
    EXPECT_NEAR(edit->GetCaretRect(8).origin.x - edit->GetCaretRect(0).origin.x, 12, 0.5);
    edit->SetText("");
    // Empty text has no paragraph to hold the style: the call has no effect and the alignment
    // reads 0.
    edit->SetAlignmentXRange(1, PTextRange{0, 0});
    EXPECT_EQ(edit->GetAlignmentX(PTextRange{0, 0}), 0);
}

TEST_F(LEditViewTest, KeysEditMoveAndUndo)
{
    LRecordingWindow window;
    Open(window);
    LCocoaEditViewImpl* edit = Add(window, LEditFlags{});
    Focus(window, edit);
    Type(window, "Lento");
    EXPECT_TRUE(Key(window, kReturn, "\r"));
    Type(window, "x");
    EXPECT_EQ(Text(window), "Lento\nx");
    // The caret moves from 7 to 5, just after the "o" of "Lento", so Backspace removes that letter
    // and leaves the caret at 4.
    Key(window, kLeft, "");
    Key(window, kLeft, "");
    Key(window, kBackspace, "\x7F");
    EXPECT_EQ(Text(window), "Lent\nx");
    Key(window, kRight, "", PEventModifierFlagShift);
    EXPECT_EQ(edit->GetSelectedRange(), (PTextRange{4, 1}));
    // End goes to the end of the moving end's line.
    Key(window, kEnd, "");
    EXPECT_EQ(edit->GetSelectedRange(), (PTextRange{6, 0}));
    // Ctrl+Z takes back the typed text one step at a time.
    Key(window, kKeyZ, "z", PEventModifierFlagCommand);
    EXPECT_EQ(Text(window), "Lento\nx");
    // Shift with the same key redoes, removing the "o" again.
    Key(window, kKeyZ, "Z", PEventModifierFlagCommand | PEventModifierFlagShift);
    EXPECT_EQ(Text(window), "Lent\nx");
    // A typed run goes back in one step; typing elsewhere starts another.
    edit->SetSelectedRange(PTextRange{0, 0});
    Type(window, "Piu ");
    // Moving the caret closes the typed run. "!" and "Piu " therefore become two undo steps, taken
    // back one at a time below.
    edit->SetSelectedRange(PTextRange{edit->GetLength(), 0});
    Type(window, "!");
    EXPECT_EQ(Text(window), "Piu Lent\nx!");
    Key(window, kKeyZ, "z", PEventModifierFlagCommand);
    EXPECT_EQ(Text(window), "Piu Lent\nx");
    Key(window, kKeyZ, "z", PEventModifierFlagCommand);
    EXPECT_EQ(Text(window), "Lent\nx");
    Key(window, kKeyZ, "Z", PEventModifierFlagCommand | PEventModifierFlagShift);
    EXPECT_EQ(Text(window), "Piu Lent\nx");
    // Takes "Piu " out again, so the copy below works on the six units "Lent\nx".
    Key(window, kKeyZ, "z", PEventModifierFlagCommand);
    // Copy and paste through the clipboard.
    window.SetTextSelectionAll(kEdit);
    EXPECT_TRUE(edit->PerformEditAction(LEditAction::Copy));
    // Without moving the caret to the end, the paste would replace the selected text with itself
    // and the result would not show it.
    edit->SetSelectedRange(PTextRange{edit->GetLength(), 0});
    EXPECT_TRUE(edit->PerformEditAction(LEditAction::Paste));
    EXPECT_EQ(Text(window), "Lent\nxLent\nx");
    // A read-only view types nothing.
    edit->SetReadonly(true);
    Type(window, "q");
    EXPECT_EQ(Text(window), "Lent\nxLent\nx");
}

TEST_F(LEditViewTest, RichTextInAndOutThroughRtfAndTheClipboard)
{
    LRecordingWindow window;
    Open(window);
    LEditFlags flags;
    flags.bRichText = 1;
    LCocoaEditViewImpl* edit = Add(window, flags);
    // In RTF \qc centres the paragraph, read back as alignment 1, \fs counts half points, so 28
    // gives size 14, and \par becomes the line break.
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\pard\\qc\\f0\\fs28 Fine \\b bold\\b0\\par tail}";
    edit->SetRTFTextLength(rtf.data(), rtf.size());
    EXPECT_EQ(Text(window), "Fine bold\ntail");
    EXPECT_TRUE(edit->GetBoldForRange(PTextRange{5, 4}));
    EXPECT_EQ(edit->GetAlignmentX(PTextRange{0, 1}), 1);
    EXPECT_EQ(edit->GetFontSizeForRange(PTextRange{0, 1}), 14);
    // A rich view reports programmatic changes.
    EXPECT_TRUE(edit->IsTextChanged());

    // Broken RTF changes nothing.
    edit->SetRTFTextLength("{\\rtf1 {", 8);
    EXPECT_EQ(Text(window), "Fine bold\ntail");

    LStringLongTemplate<char> out;
    edit->GetRTFTextLong(out);
    // The view's output is parsed into separate storage, so the round trip is checked without the
    // view's own state. Unit 6 is the "o" of "bold".
    PTextStorage back;
    ASSERT_EQ(PRTFRead(out.GetString(), out.GetLength(), PTextAttributes{}, back), PRTFError::None);
    EXPECT_EQ(PTextStorageCopyUTF8(back), "Fine bold\ntail");
    EXPECT_TRUE(back.GetAttributesAt(6).bold);

    // Copied as RTF, pasted with its attributes.
    edit->SetSelectedRange(PTextRange{5, 4});
    EXPECT_TRUE(edit->PerformEditAction(LEditAction::Copy));
    EXPECT_TRUE(LClipboardHasRTF());
    // The text is 14 units long, so the pasted word lands at 14 to 17, after the plain "tail". Its
    // bold can only come from the clipboard.
    edit->SetSelectedRange(PTextRange{14, 0});
    EXPECT_TRUE(edit->PerformEditAction(LEditAction::Paste));
    EXPECT_EQ(Text(window), "Fine bold\ntailbold");
    EXPECT_TRUE(edit->GetBoldForRange(PTextRange{14, 4}));
    // Broken RTF on the clipboard: its plain text goes in.
    LClipboardCopyRTF("{\\rtf1 {\\b broken", "plain");
    EXPECT_TRUE(edit->PerformEditAction(LEditAction::Paste));
    EXPECT_EQ(Text(window), "Fine bold\ntailboldplain");
}

TEST_F(LEditViewTest, CommandsForChangesFocusSelectionAndClicks)
{
    LRecordingWindow window;
    Open(window);
    LCocoaEditViewImpl* edit = Add(window, LEditFlags{});
    // A second control for the focus to move to later on.
    window.AddInput(41, LInputFlags{}, 10, 200, 100);
    // Without focus a plain view reports nothing for a programmatic change.
    window.SetText(kEdit, "Largo maestoso");
    EXPECT_TRUE(window.commands.empty());
    EXPECT_FALSE(edit->IsTextChanged());

    // Distinct ids let the recorded list tell which event fired and in what order.
    window.HandleEditTextFocusSet(kEdit, 501);
    window.HandleCBEditTextFocusLost(kEdit, 502);
    LViewSetCommandIdForKey(edit, 503, keyCmdTextSelectionChanged);
    LViewSetCommandIdForKey(edit, 504, keyCmdTextClick);
    LViewSetCommandIdForKey(edit, 505, keyCmdTextDoubleClick);
    LViewSetCommandIdForKey(edit, 506, keyCmdCtrlRightClick);

    // One click: the click command only after the interval.
    Click(window, edit, PointOf(edit, 2));
    // The focus is reported before the selection change. The click command is held back because a
    // second press could still turn this into a double click.
    EXPECT_EQ(window.commands, (std::vector<int>{501, 503}));
    window.commands.clear();
    // Moves the test clock past that interval; the loop must then run once for the waiting command
    // to be sent.
    m_clock.Advance(600000);
    Loop()->RunOnce(0);
    EXPECT_EQ(window.commands, std::vector<int>{504});
    window.commands.clear();

    // A double click selects the word and sends only its own command.
    Click(window, edit, PointOf(edit, 8), 1);
    // The second press comes before the clock moves, so it cancels the click command still waiting
    // from the first. Unit 8 lies in "maestoso", hence the selection {6, 8}.
    Click(window, edit, PointOf(edit, 8), 2);
    m_clock.Advance(600000);
    Loop()->RunOnce(0);
    EXPECT_EQ(edit->GetSelectedRange(), (PTextRange{6, 8}));
    // Counts are used because selection changes record commands in the same list.
    EXPECT_EQ(std::count(window.commands.begin(), window.commands.end(), 504), 0);
    EXPECT_EQ(std::count(window.commands.begin(), window.commands.end(), 505), 1);
    window.commands.clear();

    // Typing reports the change: the default is the control id.
    Key(window, kRight, "");
    Type(window, "!");
    EXPECT_EQ(window.commands.back(), kEdit);
    EXPECT_TRUE(edit->IsTextChanged());
    edit->SetTextChanged(false);

    // The focus leaves with a word selected; a click inside the word
    // brings it back and keeps the word selected.
    edit->SetSelectedRange(PTextRange{0, 5});
    // Cleared after selecting, since that can record a selection command; what follows must be the
    // lost focus alone.
    window.commands.clear();
    Focus(window, window.GetControlHandle(41));
    EXPECT_EQ(window.commands, std::vector<int>{502});
    Click(window, edit, PointOf(edit, 2));
    EXPECT_EQ(edit->GetSelectedRange(), (PTextRange{0, 5}));
    // The next click places the caret.
    Click(window, edit, PointOf(edit, 2));
    EXPECT_EQ(edit->GetSelectedRange().length, 0u);

    window.commands.clear();
    Click(window, edit, PointOf(edit, 2), 1, PEventType::RightMouseDown);
    EXPECT_EQ(window.commands, std::vector<int>{506});

    // A disabled view ignores presses and refuses edits.
    edit->SetEnabled(false);
    window.commands.clear();
    Click(window, edit, PointOf(edit, 4));
    EXPECT_TRUE(window.commands.empty());
    Type(window, "z");
    EXPECT_EQ(Text(window), "Largo maestoso!");
    // Lets any click interval still running end while the window and the view exist.
    m_clock.Advance(600000);
    Drain();
}

TEST_F(LEditViewTest, MouseDragSelectsAndInputMethodTextComposesInPlace)
{
    LRecordingWindow window;
    Open(window);
    LCocoaEditViewImpl* edit = Add(window, LEditFlags{});
    window.SetText(kEdit, "presto agitato");
    Focus(window, edit);
    PWindow* w = window.GetCocoaWindow();
    // Both points are the middles of characters and resolve to positions 1 and 9, so the drag
    // selects the 8 units between them.
    const PPoint from = edit->ConvertPointToView(PointOf(edit, 1), nullptr);
    const PPoint to = edit->ConvertPointToView(PointOf(edit, 9), nullptr);
    PRef<PEvent> down = PRef<PEvent>::Adopt(new PMouseEvent(PEventType::LeftMouseDown, w, from));
    w->SendMouseEvent(down.Get());
    // Press, drag and release are sent one by one because the Click helper releases at the point
    // it pressed.
    PRef<PEvent> drag = PRef<PEvent>::Adopt(new PMouseEvent(PEventType::LeftMouseDragged, w, to));
    w->SendMouseEvent(drag.Get());
    PRef<PEvent> up = PRef<PEvent>::Adopt(new PMouseEvent(PEventType::LeftMouseUp, w, to));
    w->SendMouseEvent(up.Get());
    EXPECT_EQ(edit->GetSelectedRange(), (PTextRange{1, 8}));

    edit->SetSelectedRange(PTextRange{6, 0});
    PTextInputContext* context = edit->GetTextInputContext();
    // The composition calls below act through this context, so it must be the active one, which
    // follows from the view having the focus.
    ASSERT_TRUE(context->IsCurrent());
    context->UserSetMarkedText("\xE3\x81\x8B", 1, 0);
    EXPECT_TRUE(edit->HasMarkedText());
    EXPECT_EQ(Text(window), "presto\xE3\x81\x8B agitato");
    // The second composition replaces the first instead of adding to it, and the inserted text in
    // turn replaces the composition, which then is no longer marked.
    context->UserSetMarkedText("\xE3\x81\x8B\xE3\x81\xAA", 2, 0);
    context->UserInsertText("\xE4\xBB\xAE\xE5\x90\x8D");
    EXPECT_FALSE(edit->HasMarkedText());
    EXPECT_EQ(Text(window), "presto\xE4\xBB\xAE\xE5\x90\x8D agitato");
    // The composition is not an undo step; the committed text is.
    edit->GetUndoManagerOfView()->Undo();
    EXPECT_EQ(Text(window), "presto agitato");
    m_clock.Advance(600000);
    Drain();
}

TEST_F(LEditViewTest, PromptShowsInLightGreyUntilTextIsTypedAndSelectionStaysVisibleUnfocused)
{
    LRecordingWindow window;
    Open(window);
    LCocoaEditViewImpl* edit = Add(window, LEditFlags{}, 200, 60);
    edit->SetPrompt("Title");
    // Counts the pixels in the view's 200 by 60 area at (10, 10) that are at least half opaque and
    // not nearly white, judged by the green byte. The darkest value found is handed back and
    // starts at 255, so it stays there when nothing is drawn.
    auto inkIn = [&](PGC* gc, int& darkest) {
        int count = 0;
        darkest = 255;
        for (int y = 10; y < 70; ++y)
            for (int x = 10; x < 210; ++x) {
                const uint32_t p = PGCBitmapContextGetPixel(gc, x, y);
                const int g = int((p >> 8) & 0xFF);
                if ((p >> 24) >= 0x80 && g < 0xF0) {
                    ++count;
                    darkest = std::min(darkest, g);
                }
            }
        return count;
    };
    // The drawing is a snapshot that the test must release; it has to be made again after a change
    // to the view.
    PGC* gc = DrawContent(window);
    int darkest = 0;
    EXPECT_GT(inkIn(gc, darkest), 10);
    EXPECT_GT(darkest, 0x80); // light grey, never black
    PGCRelease(gc);

    Focus(window, edit);
    Type(window, "W");
    // Takes the focus away, showing that the prompt stays hidden because there is text and not
    // because the view is being edited.
    window.GetCocoaWindow()->MakeFirstResponder(nullptr);
    gc = DrawContent(window);
    EXPECT_GT(inkIn(gc, darkest), 0);
    EXPECT_LT(darkest, 0x60); // the typed letter in black
    PGCRelease(gc);

    // Unfocused, the selection still shows in the selected-text colour.
    edit->SetText("Wwwwwwww");
    edit->SetSelectedRange(PTextRange{0, 8});
    gc = DrawContent(window);
    PRect r{};
    EXPECT_GE(edit->GetRectsForRange(PTextRange{0, 8}, &r, 1), 1u);
    // Samples just inside the corner of the selection's first rectangle, converted to the root
    // view's coordinates, which match the bitmap's.
    const PPoint p = edit->ConvertPointToView(PPointMake(r.origin.x + 1, r.origin.y + 1), window.GetRootView());
    const uint32_t pixel = PGCBitmapContextGetPixel(gc, int(p.x), int(p.y));
    // Blue is the low byte and red the third. White, grey or black would have them equal, so a
    // lead of more than 30 shows a blue tint without fixing the exact colour.
    EXPECT_GT(int(pixel & 0xFF), int((pixel >> 16) & 0xFF) + 30) << std::hex << pixel; // bluish
    PGCRelease(gc);
}
