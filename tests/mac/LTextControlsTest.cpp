/*
 * Drives labels, inputs and password inputs in a real window with synthetic keys and clicks, then
 * checks the text, the commands sent, the notifications and the drawn pixels. Typing reaches an
 * input only while it is being edited, which a click or SetFocus starts and Return or Tab ends; a
 * non-null GetInputTextView marks that state. Commands and enable counts add up in the window
 * until a test clears them, so most expectations cover just the steps since the last clear.
 * Drawing is judged by the bounding box of dark pixels inside a rectangle.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/graphics/LGuiBrush.h"
#include "mac/controls/LControls.h"
#include "mac/controls/LTextControls.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PMouseEvent.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;

// Virtual key codes.
constexpr unsigned kReturn = 36;
constexpr unsigned kTab = 48;
constexpr unsigned kBackspace = 51;
constexpr unsigned kLeft = 123;

// Holds the steps the tests share: opening a window, sending keys and clicks, and measuring drawn
// ink.
class LTextControlsTest : public LMacWindowFixture {
protected:
    // The window is made key before the queue is drained, and the counters are reset after that,
    // so nothing from opening shows up in a test's expectations.
    void Open(LRecordingWindow& window)
    {
        window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
        window.GetCocoaWindow()->SetFrameOrigin(PPointMake(100, 100));
        window.InitCommon(kLCocoaDialogCenterNone, true);
        window.GetCocoaWindow()->MakeKeyAndOrderFront();
        Drain();
        window.commands.clear();
        window.enableCount = 0;
    }
    // A key as the event funnel delivers it.
    static bool Key(LRecordingWindow& window, unsigned keyCode, const char* chars, uint64_t flags = 0)
    {
        // The key is offered first as a key equivalent and goes to KeyDown only if that returns
        // false. Command-Z therefore gets its chance before plain typing, and a key that was taken
        // is not handled twice. The result is true when either one took it.
        PWindow* w = window.GetCocoaWindow();
        PRef<PEvent> event =
            PRef<PEvent>::Adopt(new PKeyEvent(PEventType::KeyDown, w, keyCode, flags, chars, chars, false));
        return w->PerformKeyEquivalent(event.Get()) || w->KeyDown(event.Get());
    }
    // Sends one key per byte with key code 0, so only the characters tell the keys apart. A
    // character of several UTF-8 bytes would be split, so the texts typed here are ASCII.
    static void Type(LRecordingWindow& window, const char* text)
    {
        for (const char* p = text; *p; ++p) {
            const char one[2] = {*p, 0};
            // The result is ignored on purpose: some tests type characters that the input has to
            // refuse.
            Key(window, 0, one);
        }
    }
    // Presses and releases at the centre of the view. The release matches the button: a left press
    // gets a left release, any other type a right one.
    static void Click(LRecordingWindow& window, PView* view, PEventType type = PEventType::LeftMouseDown)
    {
        const PRect b = view->GetBounds();
        const PPoint p = view->ConvertPointToView(PPointMake(b.size.width / 2, b.size.height / 2), nullptr);
        PRef<PEvent> down = PRef<PEvent>::Adopt(new PMouseEvent(type, window.GetCocoaWindow(), p));
        window.GetCocoaWindow()->SendMouseEvent(down.Get());
        const PEventType up = type == PEventType::LeftMouseDown ? PEventType::LeftMouseUp : PEventType::RightMouseUp;
        PRef<PEvent> release = PRef<PEvent>::Adopt(new PMouseEvent(up, window.GetCocoaWindow(), p));
        window.GetCocoaWindow()->SendMouseEvent(release.Get());
    }
    // The caller releases the returned context with PGCRelease.
    static PGC* Draw(LMacWindow& window) { return DrawContent(window); }
    // The rows and columns of the rectangle that hold ink darker than the
    // threshold (per channel).
    struct Ink {
        // A value of -1 means no ink was found; all four are set together at the first dark pixel.
        // The bounds are inclusive pixel positions in the bitmap, not relative to the searched
        // rectangle.
        int top = -1, bottom = -1, left = -1, right = -1;
    };
    static Ink InkIn(PGC* gc, PRect r, int threshold = 0x80)
    {
        Ink ink;
        // Rows are visited from top to bottom, so the first hit fixes the top and the latest one
        // the bottom. Left and right have to be compared at each hit, because a later row can
        // reach further out.
        for (int y = int(r.origin.y); y < int(r.origin.y + r.size.height); ++y)
            for (int x = int(r.origin.x); x < int(r.origin.x + r.size.width); ++x) {
                const uint32_t p = PGCBitmapContextGetPixel(gc, x, y);
                // Pixels less than about half opaque are skipped, and of the colours only the
                // green byte is compared. Pure red text therefore counts as ink, since its green
                // is 0.
                if ((p >> 24) < 0x80 || int((p >> 8) & 0xFF) >= threshold)
                    continue;
                if (ink.top < 0)
                    ink.top = y;
                ink.bottom = y;
                if (ink.left < 0 || x < ink.left)
                    ink.left = x;
                if (x > ink.right)
                    ink.right = x;
            }
        return ink;
    }

    int m_changes = 0;
    // Static because the notification centre takes a plain function; the counter comes in through
    // the context pointer, here the address of m_changes.
    static void CountChange(void* context, const char*, PObject*) { ++*static_cast<int*>(context); }
};

// Runs through the four combinations of registered and missing commands. Where none is registered,
// the input sends its own control id, here 20, as the command.
TEST_F(LTextControlsTest, AnInputReportsEverySetAndTypedChangeAndTheEndOfEditing)
{
    struct Case {
        int changeCommand; // -1: none registered
        int lostCommand;
        int expectChange;
        int expectLost;
    } cases[] = {
        {-1, -1, 20, 20},
        {700, -1, 700, 20},
        {-1, 800, 20, 800},
        {700, 800, 700, 800},
    };
    for (const Case& c : cases) {
        // A new window per case, so a command registered in one case cannot leak into the next.
        LRecordingWindow window;
        Open(window);
        auto* input = dynamic_cast<LCocoaTextInputImpl*>(window.AddInput(20, LInputFlags{}, 10, 10, 120));
        ASSERT_NE(input, nullptr);
        // Gives Tab a second input to move to.
        window.AddInput(21, LInputFlags{}, 10, 40, 120);
        if (c.changeCommand >= 0)
            window.HandleCBTextChange(20, c.changeCommand);
        if (c.lostCommand >= 0)
            window.HandleCBEditTextFocusLost(20, c.lostCommand);
        m_changes = 0;
        // The token is kept to remove the observer at the end of the case. Left in place, it would
        // stay registered after this window and its input are gone.
        const uint64_t token =
            PNotificationCenter::GetDefault().AddObserver(kLCocoaTextInputChanged, input, &CountChange, &m_changes);

        window.SetText(20, "Allegro");
        EXPECT_EQ(window.commands, std::vector<int>{c.expectChange});
        EXPECT_EQ(m_changes, 1);
        EXPECT_TRUE(input->GetTextChanged());
        // Reset so that the later check shows typing sets the flag by itself, not that it is left
        // over from SetText.
        input->SetTextChanged(false);

        // Typing: a click starts editing with all selected; each key is a
        // change.
        Click(window, input);
        ASSERT_NE(window.GetInputTextView(20), nullptr);
        EXPECT_TRUE(window.IsControlFocus(20));
        // Drops whatever the click sent, so only the two keys count.
        window.commands.clear();
        Type(window, "Lo");
        EXPECT_EQ(window.commands, (std::vector<int>{c.expectChange, c.expectChange}));
        // One from SetText and two from the typed keys.
        EXPECT_EQ(m_changes, 3);
        EXPECT_TRUE(input->GetTextChanged());
        char buffer[260];
        // The click had selected "Allegro", so "L" replaced all of it and "o" was appended.
        EXPECT_STREQ(window.GetText(20, buffer, sizeof buffer), "Lo");

        // Tab ends editing and edits the next input.
        window.commands.clear();
        Key(window, kTab, "\t");
        // Tab counts as the end of editing and not as a text change, so just one command arrives
        // although both may be registered.
        EXPECT_EQ(window.commands, std::vector<int>{c.expectLost});
        EXPECT_EQ(window.GetInputTextView(20), nullptr);
        EXPECT_NE(window.GetInputTextView(21), nullptr);
        PNotificationCenter::GetDefault().RemoveObserver(token);
        window.DestroyCommon();
    }
}

TEST_F(LTextControlsTest, LabelsAndPasswordInputsReportNoSetTextAndAPasswordOnlyItsOwnCommand)
{
    LRecordingWindow window;
    Open(window);
    window.AddStatic(30, "Tempo", LStaticFlags{}, 10, 10, 100, 20);
    LInputFlags password;
    password.bPassword = 1;
    PView* secret = window.AddInput(31, password, 10, 40, 120);
    // The password flag makes AddInput create a different class, which is why the ordinary text
    // functions below do not treat it as an edit control.
    ASSERT_NE(dynamic_cast<LCocoaTextInputPasswdImpl*>(secret), nullptr);

    window.SetText(30, "Largo");
    window.SetPasswordText(31, "abc");
    EXPECT_TRUE(window.commands.empty());
    EXPECT_EQ(window.enableCount, 0);

    // Typing into the password: no command at all, but the window still
    // updates its controls.
    Click(window, secret);
    // The click may have updated the controls already; from here only the two keys count.
    window.enableCount = 0;
    Type(window, "xy");
    EXPECT_TRUE(window.commands.empty());
    EXPECT_EQ(window.enableCount, 2);
    char buffer[260];
    window.GetPasswordText(31, buffer);
    EXPECT_STREQ(buffer, "xy");
    EXPECT_FALSE(window.IsControlEdit(31));
    EXPECT_FALSE(window.IsControlEdit(30));
    // The password holds "xy", yet the ordinary length function reports 0, as it does for a
    // control that is no plain input.
    EXPECT_EQ(window.GetEditTextLength(31), 0u);

    // With a change command it sends that one.
    window.HandleCBTextChange(31, 900);
    Type(window, "z");
    // The registered command replaces silence here; without one, a password does not fall back to
    // its control id as a plain input does.
    EXPECT_EQ(window.commands, std::vector<int>{900});
    window.DestroyCommon();
}

TEST_F(LTextControlsTest, ReadOnlyInputsStayReadOnlyOnlyWhenMadeWithoutARectangle)
{
    LInputFlags flags;
    flags.bReadOnly = 1;
    LRecordingWindow window;
    Open(window);
    auto* hidden = dynamic_cast<LCocoaTextInputImpl*>(window.AddInput(40, flags));
    auto* placed = dynamic_cast<LCocoaTextInputImpl*>(window.AddInput(41, flags, 10, 10, 100));
    ASSERT_TRUE(hidden && placed);
    // Without a rectangle the input is parked at y -300 with a width of 500 until it is given a
    // frame.
    EXPECT_EQ(hidden->GetFrame().origin.y, -300);
    EXPECT_EQ(hidden->GetFrame().size.width, 500);
    // No height was passed, so the input takes its default of 21.
    EXPECT_EQ(placed->GetFrame().size.height, 21);
    for (auto* input : {hidden, placed})
        EXPECT_FALSE(input->IsEditable());

    // Both go through the same disable and enable. Only the placed input comes out editable, so
    // its read-only state does not outlast being enabled.
    window.EnableControl(40, false);
    window.EnableControl(41, false);
    EXPECT_FALSE(placed->IsSelectable());
    window.EnableControl(40, true);
    window.EnableControl(41, true);
    EXPECT_FALSE(hidden->IsEditable());
    EXPECT_TRUE(placed->IsEditable());
    EXPECT_TRUE(placed->IsSelectable());

    // A read-only input takes no typing.
    hidden->SetFrame(PRectMake(10, 40, 100, 21));
    // Read-only stops the user, not the program: the text can still be set.
    window.SetText(40, "fixed");
    window.SetFocus(40);
    Type(window, "q");
    char buffer[260];
    EXPECT_STREQ(window.GetText(40, buffer, sizeof buffer), "fixed");
    window.DestroyCommon();
}

TEST_F(LTextControlsTest, ACustomLabelColourSurvivesDisablingAndThePlainOneTurnsGrey)
{
    LRecordingWindow window;
    Open(window);
    auto* plain = dynamic_cast<LCocoaTextStaticImpl*>(window.AddStatic(50, "Tempo", LStaticFlags{}, 10, 10, 100, 20));
    auto* red = dynamic_cast<LCocoaTextStaticImpl*>(window.AddStatic(51, "Tempo", LStaticFlags{}, 10, 40, 100, 20));
    ASSERT_TRUE(plain && red);
    window.SetStaticTextColor(51, LGuiColor{0xFF12, 0x0034, 0x0056});
    const PColor custom = red->GetTextColor();
    // The colour parts have 16 bits and the high byte decides: 0xFF12 becomes 0xFF, which is 1.0,
    // and 0x0034 becomes 0.
    EXPECT_DOUBLE_EQ(custom.red, 1.0);
    EXPECT_DOUBLE_EQ(custom.green, 0.0);

    window.EnableControl(50, false);
    window.EnableControl(51, false);
    // The plain label turns grey, 160 of 255, while disabled and goes back to black when enabled.
    // The label with its own colour keeps it throughout.
    EXPECT_DOUBLE_EQ(plain->GetTextColor().red, 160 / 255.0);
    EXPECT_DOUBLE_EQ(red->GetTextColor().red, 1.0);
    window.EnableControl(50, true);
    window.EnableControl(51, true);
    EXPECT_DOUBLE_EQ(plain->GetTextColor().red, 0.0);
    EXPECT_DOUBLE_EQ(red->GetTextColor().red, 1.0);

    // The drawn ink has the label's colour.
    PGC* gc = Draw(window);
    // The low threshold picks strongly coloured pixels and leaves out the pale ones at the glyph
    // edges.
    const Ink ink = InkIn(gc, PRectMake(10, 40, 100, 20), 0x40);
    ASSERT_GE(ink.top, 0);
    // One clearly red pixel is enough, because smoothed edges blend with the background. Both
    // loops stop at the first match.
    bool reddish = false;
    for (int x = ink.left; x <= ink.right && !reddish; ++x)
        for (int y = ink.top; y <= ink.bottom && !reddish; ++y) {
            const uint32_t p = PGCBitmapContextGetPixel(gc, x, y);
            reddish = ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) < 0x40;
        }
    EXPECT_TRUE(reddish);
    PGCRelease(gc);
    window.DestroyCommon();
}

TEST_F(LTextControlsTest, ALowLabelThatFitsIsOneCentredLineAndATallBoxWraps)
{
    LRecordingWindow window;
    Open(window);
    LStaticFlags right;
    // The value 2 aligns to the right; the default used for the other labels is left.
    right.nAlign = 2;
    // The heights lie on both sides of the 24 point limit: this box is just low enough to be
    // centred, while the one of 30 starts at its top.
    window.AddStatic(60, "Tempo", LStaticFlags{}, 10, 10, 200, 24);
    window.AddStatic(61, "Tempo", right, 10, 50, 200, 20);
    window.AddStatic(62, "Tempo", LStaticFlags{}, 10, 100, 200, 30);
    window.AddStatic(63, "", LStaticFlags{}, 10, 150, 60, 20);
    window.AddStatic(64, "Andante con moto", LStaticFlags{}, 10, 200, 60, 40);
    PGC* gc = Draw(window);

    // The searched rectangle is the label's own box. Results are bitmap positions, so the box
    // origin has to be taken off before two labels are compared.
    const Ink centred = InkIn(gc, PRectMake(10, 10, 200, 24));
    ASSERT_GE(centred.top, 0);
    // The glyphs' middle is within a few pixels of the box's.
    EXPECT_NEAR((centred.top + centred.bottom) / 2.0, 10 + 12, 3);
    EXPECT_LT(centred.left, 16); // from the left, 2 points in

    const Ink rightInk = InkIn(gc, PRectMake(10, 50, 200, 20));
    ASSERT_GE(rightInk.right, 0);
    // The box ends at 210 and the text stops 2 points before it, so the last ink may lie from 205
    // to 208. The 3 allow for empty space beside the last glyph.
    EXPECT_GE(rightInk.right, 10 + 200 - 2 - 3);
    EXPECT_LE(rightInk.right, 10 + 200 - 2);

    // A box taller than 24 points: the text starts at its top.
    const Ink tall = InkIn(gc, PRectMake(10, 100, 200, 30));
    ASSERT_GE(tall.top, 0);
    // Each top is taken relative to its own box. Centring pushes the line down by at least 2
    // pixels compared with the text that starts at the top.
    EXPECT_GE((centred.top - 10) - (tall.top - 100), 2);

    // Too wide for one line: wrapped into the box.
    const Ink wrapped = InkIn(gc, PRectMake(10, 200, 60, 40));
    ASSERT_GE(wrapped.top, 0);
    EXPECT_GT(wrapped.bottom - wrapped.top, 14); // more than one line
    EXPECT_LE(wrapped.right, 10 + 60);

    // An empty label draws nothing, not even a background dark enough to count.
    EXPECT_EQ(InkIn(gc, PRectMake(10, 150, 60, 20)).top, -1);
    PGCRelease(gc);
    window.DestroyCommon();
}

TEST_F(LTextControlsTest, SelectionInsertionAndTheTwoLengthsWhileEditing)
{
    LRecordingWindow window;
    Open(window);
    PView* input = window.AddInput(70, LInputFlags{}, 10, 10, 200);
    // The text has 3 + 2 + 1 + 4 + 1 = 11 bytes in UTF-8 and 3 + 1 + 1 + 2 + 1 = 8 units in
    // UTF-16. GetTextLength counts the bytes, GetEditTextLength the units.
    window.SetText(70, "Caf\xC3\xA9 \xF0\x9D\x84\x9E!");
    // e acute is 2 bytes and 1 unit; the clef 4 bytes and 2 units.
    EXPECT_EQ(window.GetTextLength(70), 11u);
    EXPECT_EQ(window.GetEditTextLength(70), 8u);

    // Not edited: inserting and selecting do nothing.
    window.EditTextInsert(70, "X");
    window.SetTextSelection(70, 1);
    char buffer[260];
    EXPECT_STREQ(window.GetText(70, buffer, sizeof buffer), "Caf\xC3\xA9 \xF0\x9D\x84\x9E!");

    // From here the input is being edited, and the same calls that did nothing above take effect.
    Click(window, input);
    auto* editor = dynamic_cast<LCocoaTextInputFieldEditor*>(window.GetInputTextView(70));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetSelectionLength(), 8u); // all selected
    // The position counts UTF-16 units and selects one unit from there. Unit 5 is the first half
    // of the clef, so a selection can begin inside a pair.
    window.SetTextSelection(70, 5);
    EXPECT_EQ(editor->GetSelectionLocation(), 5u);
    EXPECT_EQ(editor->GetSelectionLength(), 1u);
    // Unit 3 is the accented e; the insertion replaces the selected unit instead of being added
    // beside it.
    window.SetTextSelection(70, 3);
    window.EditTextInsert(70, "e");
    EXPECT_STREQ(window.GetText(70, buffer, sizeof buffer), "Cafe \xF0\x9D\x84\x9E!");
    // Backspace takes the whole surrogate pair.
    window.SetTextSelection(70, 7);
    // Position 7 selects the "!", and Left drops that selection and leaves the caret in front of
    // it, right behind the clef. Without this key, Backspace would delete the "!".
    Key(window, kLeft, "");
    Key(window, kBackspace, "\x7f");
    EXPECT_STREQ(window.GetText(70, buffer, sizeof buffer), "Cafe !");
    window.SetTextSelectionAll(70);
    EXPECT_EQ(editor->GetSelectionLength(), 6u);
    // The whole text is selected, so a single space replaces it; the space must stay in the text
    // and not be trimmed.
    Key(window, 0, " ");
    EXPECT_STREQ(window.GetText(70, buffer, sizeof buffer), " ");
    Key(window, kBackspace, "\x7f");
    EXPECT_STREQ(window.GetText(70, buffer, sizeof buffer), "");

    // Return ends editing.
    Key(window, kReturn, "\r");
    EXPECT_EQ(window.GetInputTextView(70), nullptr);
    EXPECT_FALSE(window.IsControlFocus(70));
    window.DestroyCommon();
}

TEST_F(LTextControlsTest, TextIsCutToTheBufferAndWrongIdsGiveEmptyResults)
{
    LRecordingWindow window;
    Open(window);
    std::string longText;
    // Ends at 301 bytes, 43 times 7, which is more than the 260-byte buffers used below.
    while (longText.size() < 300)
        longText += "Adagio ";
    longText.insert(258, "\xC3\xA9"); // a character across the 259-byte cut
    window.AddStatic(80, longText.c_str(), LStaticFlags{}, 10, 10, 100, 20);
    window.AddInput(81, LInputFlags{}, 10, 40, 100);
    window.SetText(81, "  Vivace  ");

    char buffer[260];
    // Filled with a visible character so that a missing end mark would show up in the comparison.
    std::memset(buffer, 'x', sizeof buffer);
    window.GetStaticText(80, buffer);
    // The buffer has room for bytes 0 to 258 and the end mark. The accented letter takes bytes 258
    // and 259, so it is left out whole instead of being cut in half, and 258 bytes remain.
    EXPECT_EQ(std::string(buffer), longText.substr(0, 258));
    // The string class has no such limit and receives the full text.
    LStringLongTemplate<char> whole;
    window.GetStaticText(80, whole);
    EXPECT_EQ(std::string(whole.GetString()), longText);

    char small[4];
    // Four bytes leave room for three characters and the end mark; the leading spaces count
    // because this call does not trim.
    EXPECT_STREQ(window.GetText(81, small, sizeof small), "  V");
    window.GetTextAndTrim(81, buffer);
    EXPECT_STREQ(buffer, "Vivace");

    // The old content makes it visible that a failed lookup empties the buffer and does not just
    // leave it alone.
    std::strcpy(buffer, "stale");
    EXPECT_EQ(window.GetText(999, buffer, sizeof buffer), nullptr);
    EXPECT_STREQ(buffer, "");
    LStringLongTemplate<char> text("stale");
    window.GetText(999, text);
    EXPECT_STREQ(text.GetString(), "");
    std::strcpy(buffer, "stale");
    window.GetStaticText(81, buffer); // an input is no label
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(window.GetTextLength(999), 0u);
    // An existing control of the wrong kind gives the same empty result as an unknown id.
    EXPECT_EQ(window.GetEditTextLength(80), 0u);
    EXPECT_FALSE(window.IsControlEdit(999));
    EXPECT_TRUE(window.IsControlEdit(81));
    // Writing to an unknown id and passing a null text must both be harmless.
    window.SetText(999, "x");
    window.SetStaticText(80, nullptr);
    EXPECT_EQ(window.MeasureStaticTextWidthPixels(999), 0u);
    EXPECT_GT(window.MeasureLongStaticTextWidthPixels(80), window.MeasureStaticTextWidthPixels(80));
    window.DestroyCommon();
}

TEST_F(LTextControlsTest, APromptShowsOnlyInAnEmptyInputAndOnlyInputsTakeOne)
{
    LRecordingWindow window;
    Open(window);
    window.AddStatic(90, "Name", LStaticFlags{}, 10, 10, 100, 20);
    LInputFlags password;
    password.bPassword = 1;
    window.AddInput(91, password, 10, 40, 150);
    auto* input = dynamic_cast<LCocoaTextInputImpl*>(window.AddInput(92, LInputFlags{}, 10, 70, 150));
    // The label and the password input get the same call, which has no effect on them; only the
    // plain input stores the prompt.
    window.TextPromptSet(90, "Search");
    window.TextPromptSet(91, "Search");
    window.TextPromptSet(92, "Search");
    EXPECT_STREQ(input->GetPrompt(), "Search");

    // Light grey ink, 7 points in; gone once there is text.
    PGC* gc = Draw(window);
    // The rectangle lies 2 points inside the input at (10, 70), which keeps its border out of the
    // search. The high threshold is needed because the prompt is too light to count as ink at
    // 0x80.
    const Ink grey = InkIn(gc, PRectMake(12, 72, 140, 17), 0xE0);
    ASSERT_GE(grey.top, 0);
    EXPECT_GE(grey.left, 10 + 7);
    // The same inner area of the password input, 30 points higher, shows no prompt.
    EXPECT_EQ(InkIn(gc, PRectMake(12, 42, 140, 17), 0xE0).top, -1);
    PGCRelease(gc);
    window.SetText(92, "Presto");
    gc = Draw(window);
    const Ink text = InkIn(gc, PRectMake(12, 72, 140, 17), 0x80);
    ASSERT_GE(text.top, 0);
    // Real text starts further left than the prompt's 7 points, so ink found here is not the
    // prompt's.
    EXPECT_LT(text.left, 10 + 7);
    PGCRelease(gc);
    window.DestroyCommon();
}

TEST_F(LTextControlsTest, ClicksFocusAndPasteCommandsOfAnEditedInput)
{
    LRecordingWindow window;
    Open(window);
    PView* input = window.AddInput(100, LInputFlags{}, 10, 10, 150);
    window.HandleEditTextFocusSet(100, 555);
    Click(window, input);
    // The focus command is sent once when the click starts editing, and nothing else comes with
    // it.
    EXPECT_EQ(window.commands, std::vector<int>{555});

    // A click into the text being edited: no command registered, but the
    // window still updates its controls.
    window.commands.clear();
    // Both records are reset, so only the second click is measured.
    window.enableCount = 0;
    Click(window, window.GetInputTextView(100));
    EXPECT_TRUE(window.commands.empty());
    EXPECT_EQ(window.enableCount, 1);

    // A right click sends its command.
    LViewSetCommandIdForKey(input, 556, keyCmdCtrlRightClick);
    // The click goes to the input itself although its editor is open, and its command still
    // arrives.
    Click(window, input, PEventType::RightMouseDown);
    EXPECT_EQ(window.commands, std::vector<int>{556});

    // Space is typed, not taken by the window.
    window.SetText(100, "");
    // Setting the text to empty does not end editing, so the typing below still reaches this
    // input.
    window.SetTextSelectionAll(100);
    Type(window, "a b");
    char buffer[260];
    EXPECT_STREQ(window.GetText(100, buffer, sizeof buffer), "a b");
    // Asked without a window object, as the function is static; it is true while the input is
    // being edited.
    EXPECT_TRUE(LMacWindow::IsEditControlFocus());
    window.DestroyCommon();
}

TEST_F(LTextControlsTest, LimitsAndNumberOnlyInputsRefuseWhatDoesNotFit)
{
    LRecordingWindow window;
    Open(window);
    window.AddInput(110, LInputFlags{}, 10, 10, 150);
    LInputFlags numbers;
    numbers.bNumberOnly = 1;
    window.AddInput(111, numbers, 10, 40, 150);
    // The limit counts what the input holds, so after three letters the rest of "Lento" is
    // refused.
    window.SetTextLimit(110, 3);

    // A refused character is dropped by itself and typing goes on: "12a3" loses only the letter. A
    // minus is accepted at the start, so "-4-5" keeps the first and loses the second.
    struct Case {
        int id;
        const char* typed;
        const char* expected;
    } cases[] = {
        {110, "Lento", "Len"},
        {111, "12a3", "123"},
        {111, "-4-5", "-45"},
    };
    for (const Case& c : cases) {
        // Needed because input 111 is used twice; leftover digits would mix with the next text.
        window.SetText(c.id, "");
        window.SetFocus(c.id);
        Type(window, c.typed);
        char buffer[260];
        EXPECT_STREQ(window.GetText(c.id, buffer, sizeof buffer), c.expected) << c.typed;
        // Return ends editing, so SetFocus starts a new session for the next case.
        Key(window, kReturn, "\r");
    }
    window.DestroyCommon();
}

TEST_F(LTextControlsTest, EachInputUndoesItsOwnChangesATypedRunAsOneStep)
{
    LRecordingWindow window;
    Open(window);
    window.AddInput(130, LInputFlags{}, 10, 10, 150);
    window.AddInput(131, LInputFlags{}, 10, 40, 150);
    auto text = [&](int id) {
        char buffer[260];
        return std::string(window.GetText(id, buffer, sizeof buffer));
    };
    // Undo and redo use the same key code and differ by Shift, which also turns the character into
    // a capital Z.
    auto undo = [&] { Key(window, 6, "z", PEventModifierFlagCommand); };
    auto redo = [&] { Key(window, 6, "Z", PEventModifierFlagCommand | PEventModifierFlagShift); };

    // Gives the second input a change of its own first, so the undo steps below could reach it if
    // the inputs shared one history.
    window.SetFocus(131);
    Type(window, "xy");
    Key(window, kReturn, "\r");
    window.SetFocus(130);
    // Two calls with no selection change between them form one run, so a single undo later removes
    // all of "Largo".
    Type(window, "Lar");
    Type(window, "go");
    // Selecting ends the run. The "P" that replaces the text becomes a second step, which leaves
    // two steps: empty to "Largo", then "Largo" to "P".
    window.SetTextSelectionAll(130);
    Type(window, "P");
    EXPECT_EQ(text(130), "P");
    window.commands.clear();
    undo();
    EXPECT_EQ(text(130), "Largo");
    // No change command is registered, so the input sends its own id.
    EXPECT_EQ(window.commands, std::vector<int>{130}); // an undo is a change too
    undo();
    EXPECT_EQ(text(130), "");
    undo(); // nothing left: the other input's typing is its own
    EXPECT_EQ(text(130), "");
    EXPECT_EQ(text(131), "xy");
    // Redo walks the same two steps forward again, "Largo" first and then "P". The undo that found
    // nothing did not disturb them.
    redo();
    EXPECT_EQ(text(130), "Largo");
    redo();
    EXPECT_EQ(text(130), "P");
    // A change after an undo drops what could be redone. The undo brought
    // back the selection of all the text; Right goes to its end.
    undo();
    // Without this key the "!" would replace the selected "Largo" instead of following it.
    Key(window, 124, "");
    Type(window, "!");
    // The typed "!" has dropped the step to "P", so this redo changes nothing.
    redo();
    EXPECT_EQ(text(130), "Largo!");
    // A text set by the program is not undone.
    window.SetText(130, "Presto");
    // Setting the text also leaves no earlier typing to return to, so the undo has no effect.
    undo();
    EXPECT_EQ(text(130), "Presto");
    window.DestroyCommon();
}

TEST_F(LTextControlsTest, ALabelMadeWithoutRectangleWaitsBelowTheWindowAtTheCharacterHeight)
{
    LRecordingWindow window;
    Open(window);
    LStaticFlags flags;
    // The values 1 and 1 stand for centred text and for truncation in the middle, as the checks
    // below show.
    flags.nAlign = 1;
    flags.nTruncation = 1;
    auto* label = dynamic_cast<LCocoaTextStaticImpl*>(window.AddStatic(120, "Coda", flags));
    ASSERT_NE(label, nullptr);
    const PRect frame = label->GetFrame();
    EXPECT_EQ(frame.origin.y, -300);
    EXPECT_EQ(frame.size.width, 8);
    // The height is 1.23 times the character height, rounded to the nearest whole number: 13 gives
    // 15.99, plus 0.5 is 16.49, cut to 16.
    EXPECT_EQ(frame.size.height, int(window.GetCharHeightPixels() * 1.23 + 0.5));
    EXPECT_EQ(label->GetAlignment(), PTextAlignment::Center);
    EXPECT_EQ(label->GetLineBreakMode(), PLineBreakMode::TruncatingMiddle);
    // The tag holds the control id passed to AddStatic.
    EXPECT_EQ(label->GetTag(), 120);
    // Out of range alignment stays left.
    LStaticFlags odd;
    odd.nAlign = 7;
    auto* other = dynamic_cast<LCocoaTextStaticImpl*>(window.AddStatic(121, odd));
    EXPECT_EQ(other->GetAlignment(), PTextAlignment::Left);
    window.DestroyCommon();
}

} // namespace
