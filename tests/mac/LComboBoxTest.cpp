/*
 * Drives a combo box with synthetic mouse and key events and checks its text, chosen entry, list
 * window and the commands its window records. A test opens a recording window holding the box and
 * a text input, fills the list as needed, and acts through helpers. These send events straight to
 * a window or, where the list's monitor or a modal session must see them, through the run loop.
 * Two ways of counting run side by side: rows include the separator line, entries leave it out.
 * The recorded commands and the EnableControls count build up, so they are cleared before a step
 * whose effects are measured.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mac/controls/LComboBox.h"
#include "mac/controls/LComboBoxList.h"
#include "mac/controls/LControls.h"
#include "mac/controls/LTooltip.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PMouseEvent.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kBox = 30;
constexpr int kOther = 40;

// Virtual key codes.
constexpr unsigned kReturn = 36;
constexpr unsigned kTab = 48;
constexpr unsigned kEscape = 53;
constexpr unsigned kDown = 125;
constexpr unsigned kUp = 126;

// The helpers keep no state here: each test owns its window and hands it in, so a test may open
// several in turn.
class LComboBoxTest : public LMacWindowFixture {
protected:
    // A window with the box at (10, 10), 200 wide, and a text input below.
    LCocoaComboBoxImpl* Open(LRecordingWindow& window)
    {
        window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
        window.GetCocoaWindow()->SetFrameOrigin(PPointMake(100, 300));
        window.InitCommon(kLCocoaDialogCenterNone, true);
        window.GetCocoaWindow()->MakeKeyAndOrderFront();
        window.AddComboBox(kBox, 10, 10, 200);
        window.AddInput(kOther, LInputFlags{}, 10, 60, 120);
        Drain();
        // The loop is drained before the records are emptied. The other way round, commands still
        // queued from the setup would arrive later and spoil a test's exact comparison of the
        // command list.
        window.commands.clear();
        window.enableCount = 0;
        return window.GetComboBoxImpl(kBox);
    }
    static void Fill(LRecordingWindow& window)
    {
        // This gives the rows A 0, B 1, separator 2, C 3, D 4, but the entries A 0, B 1, C 2, D 3.
        // So C is picked in the list as row 3 and reported by CBGetCurSel as 2. Many numbers in
        // the tests rest on this layout.
        const char* texts[] = {"A", "B", nullptr};
        window.CBFill(kBox, texts);
        window.CBAddSeparator(kBox);
        window.CBAddString(kBox, "C");
        window.CBAddString(kBox, "D");
    }
    static std::string Text(LRecordingWindow& window)
    {
        // Texts are cut to 259 bytes, so 260 leaves room for the terminating zero.
        char buffer[260];
        window.CBGetText(kBox, buffer);
        return buffer;
    }
    static bool Key(LRecordingWindow& window, unsigned keyCode, const char* chars, uint64_t flags = 0)
    {
        PWindow* w = window.GetCocoaWindow();
        PRef<PEvent> event =
            PRef<PEvent>::Adopt(new PKeyEvent(PEventType::KeyDown, w, keyCode, flags, chars, chars, false));
        // The key is offered as a key equivalent first and reaches KeyDown only if that declines,
        // so it is not handled twice. The result is true if either of them took it.
        return w->PerformKeyEquivalent(event.Get()) || w->KeyDown(event.Get());
    }
    static void Type(LRecordingWindow& window, const char* text)
    {
        // One key press goes out per byte, with key code 0 throughout, so the characters carry the
        // meaning. A character of several bytes would be split; keep the texts ASCII.
        for (const char* p = text; *p; ++p) {
            const char one[2] = {*p, 0};
            Key(window, 0, one);
        }
    }
    // A press and release at the point of the view (its coordinates).
    static void ClickAt(PWindow* window, PView* view, PPoint point)
    {
        // The point is converted to window coordinates once, before the press. What the press sets
        // off may move or remove the view, and the release must neither depend on it nor land
        // elsewhere.
        const PPoint p = view->ConvertPointToView(point, nullptr);
        PRef<PEvent> down = PRef<PEvent>::Adopt(new PMouseEvent(PEventType::LeftMouseDown, window, p));
        window->SendMouseEvent(down.Get());
        PRef<PEvent> up = PRef<PEvent>::Adopt(new PMouseEvent(PEventType::LeftMouseUp, window, p));
        window->SendMouseEvent(up.Get());
    }
    static void ClickArrow(LRecordingWindow& window, LCocoaComboBoxImpl* box)
    {
        const PRect b = box->GetBounds();
        // Eight units in from the right edge lies on the arrow: x = 192 in a box 200 wide.
        // ClickText uses x = 20 instead, which lies in the text part.
        ClickAt(window.GetCocoaWindow(), box, PPointMake(b.size.width - 8, b.size.height / 2));
    }
    static void ClickText(LRecordingWindow& window, LCocoaComboBoxImpl* box)
    {
        ClickAt(window.GetCocoaWindow(), box, PPointMake(20, box->GetBounds().size.height / 2));
    }
    static void PickRow(LCocoaComboBoxImpl* box, int row)
    {
        LCocoaComboBoxListWindow* list = box->GetListWindow();
        ASSERT_NE(list, nullptr);
        LCocoaComboBoxListView* view = list->GetListView();
        // The 0.5 aims at the middle of the row and the 1 steps over the strip above the first
        // one. In an unscrolled list, row 3 is pressed at 1 + 3.5 row heights. Subtracting the top
        // row allows for scrolling.
        const double y = 1 + (row - view->GetTopRow() + 0.5) * view->GetRowHeight();
        ClickAt(list, view, PPointMake(20, y));
    }
    // A press through the event funnel, where the list's monitor sees it.
    void QueuedPress(PWindow* window, PView* view, PPoint point)
    {
        // With the application as target, queued events take the route on which monitors and modal
        // sessions act. ClickAt hands its events directly to the window and so cannot test either.
        Loop()->SetEventTarget(PApplicationEventTarget());
        PRef<PEvent> press = PRef<PEvent>::Adopt(
            new PMouseEvent(PEventType::LeftMouseDown, window, view->ConvertPointToView(point, nullptr)));
        Loop()->QueueEvent(press.Get());
        PRef<PEvent> release = PRef<PEvent>::Adopt(
            new PMouseEvent(PEventType::LeftMouseUp, window, view->ConvertPointToView(point, nullptr)));
        Loop()->QueueEvent(release.Get());
        Loop()->DispatchPendingEvents();
    }
};

TEST_F(LComboBoxTest, EntriesAreUniqueAndEntryIndexesSkipSeparators)
{
    LRecordingWindow window;
    Open(window);
    EXPECT_EQ(window.CBAddString(kBox, "A"), 0);
    EXPECT_EQ(window.CBAddString(kBox, "B"), 1);
    // Adding a text that is there already returns its old place and leaves the count at 2.
    EXPECT_EQ(window.CBAddString(kBox, "A"), 0);
    EXPECT_EQ(window.CBGetCount(kBox), 2);

    window.CBAddSeparator(kBox);
    window.CBAddSeparator(kBox); // the same text: one line only
    window.CBAddString(kBox, "C");
    window.CBAddString(kBox, "D");
    EXPECT_EQ(window.CBGetCount(kBox), 4);
    EXPECT_EQ(window.GetComboBoxImpl(kBox)->GetManager()->NumberOfItemsInComboBox(), 5);
    // A, B, the separator, C and D fill rows 0 to 4, so E gets row 5 although its entry index is
    // 4, which the read of entry 4 below confirms.
    EXPECT_EQ(window.CBAddString(kBox, "E"), 5); // a row
    char text[260];
    window.CBGetItemText(kBox, 3, text);
    EXPECT_STREQ(text, "D");
    window.CBGetText(kBox, 4, text);
    EXPECT_STREQ(text, "E");
    window.CBGetItemText(kBox, 5, text);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(window.CBFindString(kBox, "C"), 2);
    EXPECT_EQ(window.CBFindString(kBox, "c"), -1);

    window.CBSetCurSel(kBox, 2);
    EXPECT_EQ(Text(window), "C");
    // Entry 2 is row 3 because the separator takes row 2. The impl answers in rows, the window in
    // entries.
    EXPECT_EQ(window.GetComboBoxImpl(kBox)->GetIndexOfSelectedItem(), 3);
    EXPECT_EQ(window.CBGetCurSel(kBox), 2);
    window.CBSetCurSel(kBox, 9); // no such entry: as it was
    EXPECT_EQ(window.CBGetCurSel(kBox), 2);
    window.CBSetCurSel(kBox, kLComboBoxSeparatorText); // selects the line
    // The separator has a row but no entry index, so choosing it reads as no selection.
    EXPECT_EQ(window.CBGetCurSel(kBox), -1);
    window.CBSetCurSel(kBox, "D");
    EXPECT_EQ(window.CBGetCurSel(kBox), 3);
    // Programmatic choices send nothing.
    EXPECT_TRUE(window.commands.empty());
    EXPECT_EQ(window.enableCount, 0);

    window.CBClear(kBox);
    EXPECT_EQ(window.CBGetCount(kBox), 0);
    EXPECT_EQ(window.CBGetCurSel(kBox), -1);
    EXPECT_EQ(Text(window), "D"); // the text stays
    Fill(window);
    EXPECT_EQ(window.CBGetCount(kBox), 4);

    // Another id: nothing, and empty answers.
    window.CBGetText(kOther, text);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(window.CBAddString(kOther, "X"), -1);
    EXPECT_EQ(window.CBGetCurSel(kOther), -1);
    EXPECT_EQ(window.CBGetCount(kOther), 0);
    EXPECT_EQ(window.CBFindString(kOther, "A"), -1);
    window.DestroyCommon();
}

// Follows the chosen entry while rows are added and removed around it. InsertItem answers with a
// row, while DeleteItemAtIndex takes an entry index, so the two numbers must not be mixed up
// behind a separator.
TEST_F(LComboBoxTest, InsertionsAndDeletionsKeepTheSelectedEntry)
{
    LRecordingWindow window;
    LCocoaComboBoxImpl* box = Open(window);
    Fill(window);
    LCocoaComboBoxManager* manager = box->GetManager();
    window.CBSetCurSel(kBox, 2); // C
    EXPECT_EQ(manager->InsertItem("Z", 0), 0);
    // With Z in front the rows are Z, A, B, separator, C, D. The existing C is reported at row 4
    // and is not moved to the requested 0.
    EXPECT_EQ(manager->InsertItem("C", 0), 4); // there already
    EXPECT_EQ(manager->InsertItem("Y", -1), -1);
    // A position past the end appends: six rows are there, so W becomes row 6. A negative position
    // is refused instead.
    EXPECT_EQ(manager->InsertItem("W", 99), 6);
    EXPECT_EQ(window.CBGetCurSel(kBox), 3);
    EXPECT_EQ(Text(window), "C");
    manager->DeleteItemAtIndex(0); // Z
    EXPECT_EQ(window.CBGetCurSel(kBox), 2);
    // The entries are now A, B, C, D, W, so index 2 means C, while row 2 would be the separator.
    // The count falling from 5 to 4 shows that an entry went. Its selection goes with it and does
    // not pass to a neighbour.
    manager->DeleteItemAtIndex(2); // C itself
    EXPECT_EQ(window.CBGetCurSel(kBox), -1);
    EXPECT_EQ(window.CBGetCount(kBox), 4);
    // The value comes first and the index second. Reading past the end gives 0.
    manager->SetItemData(77, 1);
    EXPECT_EQ(manager->GetItemDataAtIndex(1), 77u);
    EXPECT_EQ(manager->GetItemDataAtIndex(10), 0u);
    // An image position on a box that is not extended is refused.
    EXPECT_EQ(manager->AddItem("I", 0, 1, 1), -1);
    window.DestroyCommon();
}

TEST_F(LComboBoxTest, SetTextPicksTheMatchingEntryAndLeavesTheSelectionForOtherTexts)
{
    LRecordingWindow window;
    LCocoaComboBoxImpl* box = Open(window);
    Fill(window);
    window.CBSetText(kBox, "B");
    EXPECT_EQ(window.CBGetCurSel(kBox), 1);
    window.CBSetText(kBox, "Presto");
    EXPECT_EQ(Text(window), "Presto");
    // Presto matches no entry, so B stays chosen although the box shows another text. Text and
    // selection can differ, and callers must not derive one from the other.
    EXPECT_EQ(window.CBGetCurSel(kBox), 1);
    // The current text again: nothing, not even a new pick.
    box->SelectRow(-1);
    window.CBSetText(kBox, "Presto");
    EXPECT_EQ(window.CBGetCurSel(kBox), -1);
    char trimmed[260];
    window.CBSetText(kBox, "  Largo  ");
    window.CBGetTextAndTrim(kBox, trimmed);
    EXPECT_STREQ(trimmed, "Largo");
    // Long texts are cut to 259 bytes, never inside a character.
    std::string longText(257, 'x');
    // The text has 257 + 2 + 2 = 261 bytes. The cut at 259 keeps the first two-byte character
    // whole and drops the second.
    longText += "\xC3\xA9\xC3\xA9";
    window.CBSetText(kBox, longText.c_str());
    window.CBGetText(kBox, trimmed);
    EXPECT_EQ(std::strlen(trimmed), 259u);
    EXPECT_EQ(std::string(trimmed).substr(257), "\xC3\xA9");
    EXPECT_TRUE(window.commands.empty());
    window.DestroyCommon();
}

TEST_F(LComboBoxTest, TheArrowOpensTheListBelowTheBoxAndAPickSendsTheSelectionCommand)
{
    // The first round leaves the box without a selection command, the second gives it 900. Opening
    // and picking must look the same in both; what is sent after the pick differs.
    for (int command : {-1, 900}) {
        LRecordingWindow window;
        LCocoaComboBoxImpl* box = Open(window);
        Fill(window);
        if (command >= 0)
            window.HandleCBSelChange(kBox, command);
        ClickArrow(window, box);
        LCocoaComboBoxListWindow* list = box->GetListWindow();
        ASSERT_NE(list, nullptr);
        // The dropdown command is -1: only EnableControls.
        EXPECT_TRUE(window.commands.empty());
        EXPECT_EQ(window.enableCount, 1);
        EXPECT_TRUE(box->GetManager()->IsPopupMenuOpen());
        EXPECT_TRUE(list->IsVisible());
        EXPECT_EQ(list->GetParentWindow(), window.GetCocoaWindow());
        // The list must not take the key state: its parent window losing that state dismisses the
        // list, as the keyboard test below shows.
        EXPECT_FALSE(list->CanBecomeKeyWindow());
        const PRect boxScreen =
            window.GetCocoaWindow()->ConvertRectToScreen(box->ConvertRectToView(box->GetBounds(), nullptr));
        // Screen coordinates grow upwards, so the origin plus the height is the top edge of the
        // list. It has to meet the origin of the box, which is the box's bottom edge.
        EXPECT_DOUBLE_EQ(list->GetFrame().origin.y + list->GetFrame().size.height, boxScreen.origin.y);
        EXPECT_DOUBLE_EQ(list->GetFrame().origin.x, boxScreen.origin.x);
        EXPECT_DOUBLE_EQ(list->GetFrame().size.width, boxScreen.size.width);
        EXPECT_EQ(list->GetListView()->GetRowCount(), 5);

        // The row under the pointer shows highlighted.
        LCocoaComboBoxListView* view = list->GetListView();
        // Four and a half rows down is the middle of row 4, the last of the five.
        const PPoint over = view->ConvertPointToView(PPointMake(20, 1 + 4.5 * view->GetRowHeight()), nullptr);
        PRef<PEvent> move = PRef<PEvent>::Adopt(new PMouseEvent(PEventType::MouseMoved, list, over));
        list->SendMouseEvent(move.Get());
        EXPECT_EQ(view->GetHighlightedRow(), 4);

        // A press on the separator picks nothing.
        PickRow(box, 2);
        ASSERT_TRUE(box->IsListOpen());
        // Opening the list has already counted one EnableControls call. Starting from zero again
        // lets the check below see the one that belongs to the pick.
        window.enableCount = 0;
        PickRow(box, 3);
        EXPECT_FALSE(box->IsListOpen());
        EXPECT_FALSE(box->GetManager()->IsPopupMenuOpen());
        EXPECT_EQ(Text(window), "C");
        EXPECT_EQ(window.CBGetCurSel(kBox), 2);
        if (command >= 0) {
            EXPECT_EQ(window.commands, std::vector<int>{command});
        } else {
            // No command, but the controls are brought up to date.
            EXPECT_TRUE(window.commands.empty());
            EXPECT_EQ(window.enableCount, 1);
        }
        window.DestroyCommon();
    }
}

TEST_F(LComboBoxTest, KeysMoveThroughTheOpenListAndEscapeOrAPressOutsideDismissesIt)
{
    LRecordingWindow window;
    LCocoaComboBoxImpl* box = Open(window);
    Fill(window);
    window.HandleCBSelChange(kBox, 900);
    window.CBSetCurSel(kBox, 1); // B

    // Down while editing opens the list at the chosen row.
    ClickText(window, box);
    ASSERT_TRUE(box->IsBeingEdited());
    // This first Down opens the list and does not move the highlight: B, row 1, is still
    // highlighted afterwards.
    EXPECT_TRUE(Key(window, kDown, ""));
    ASSERT_TRUE(box->IsListOpen());
    LCocoaComboBoxListView* view = box->GetListWindow()->GetListView();
    EXPECT_EQ(view->GetHighlightedRow(), 1);
    Key(window, kDown, ""); // over the separator
    EXPECT_EQ(view->GetHighlightedRow(), 3);
    Key(window, kUp, "");
    EXPECT_EQ(view->GetHighlightedRow(), 1);
    // From row 1 the three presses go to row 3, to row 4 and then nowhere, as the highlight does
    // not wrap round to the top.
    Key(window, kDown, "");
    Key(window, kDown, "");
    Key(window, kDown, "");
    EXPECT_EQ(view->GetHighlightedRow(), 4); // stays at the last
    window.commands.clear();
    EXPECT_TRUE(Key(window, kReturn, "\r"));
    EXPECT_FALSE(box->IsListOpen());
    EXPECT_EQ(Text(window), "D");
    EXPECT_EQ(window.commands, std::vector<int>{900});

    // Escape closes without a pick and without closing the dialog.
    window.commands.clear();
    ClickArrow(window, box);
    ASSERT_TRUE(box->IsListOpen());
    EXPECT_TRUE(Key(window, kEscape, "\x1b"));
    EXPECT_FALSE(box->IsListOpen());
    EXPECT_EQ(Text(window), "D");
    EXPECT_TRUE(window.commands.empty());

    // A press elsewhere in the window closes it and goes on to its view.
    ClickArrow(window, box);
    ASSERT_TRUE(box->IsListOpen());
    PView* other = window.GetControlHandle(kOther);
    // This press has to go through the queue. The monitor closes the list and lets the press
    // travel on, so the text input starts editing with the same click.
    QueuedPress(window.GetCocoaWindow(), other, PPointMake(10, 10));
    EXPECT_FALSE(box->IsListOpen());
    EXPECT_TRUE(dynamic_cast<LCocoaTextInputBase*>(other)->IsBeingEdited());

    // A press on the arrow of the open list only closes it.
    ClickArrow(window, box);
    ASSERT_TRUE(box->IsListOpen());
    const PRect b = box->GetBounds();
    // Unlike a press elsewhere, this one must stop at closing the list. If it also counted as a
    // click on the arrow, the list would open again at once.
    QueuedPress(window.GetCocoaWindow(), box, PPointMake(b.size.width - 8, b.size.height / 2));
    EXPECT_FALSE(box->IsListOpen());

    // The window losing the key state, or a press in another
    // application, closes it too.
    ClickArrow(window, box);
    ASSERT_TRUE(box->IsListOpen());
    PApplication::Get().SetKeyWindow(nullptr);
    EXPECT_FALSE(box->IsListOpen());
    // The key state was taken away to close the list, so it is given back before the next case
    // opens one.
    window.GetCocoaWindow()->MakeKeyWindow();
    ClickArrow(window, box);
    ASSERT_TRUE(box->IsListOpen());
    // A press in another application belongs to no window here, hence the null window.
    PRef<PEvent> press =
        PRef<PEvent>::Adopt(new PMouseEvent(PEventType::LeftMouseDown, nullptr, PPointMake(2000, 10)));
    PApplication::Get().UserEventInOtherApplication(press.Get());
    EXPECT_FALSE(box->IsListOpen());
    EXPECT_FALSE(box->GetManager()->IsPopupMenuOpen());
    window.DestroyCommon();
}

TEST_F(LComboBoxTest, TypedTextSendsItsCommandsAndJoinsTheListOnceEditingEnds)
{
    LRecordingWindow window;
    LCocoaComboBoxImpl* box = Open(window);
    Fill(window);
    // Three different numbers let a single comparison check both which notifications came and
    // their order: 700 on gaining focus, 701 on a change, 702 on losing focus.
    window.HandleEditTextFocusSet(kBox, 700);
    window.HandleCBTextChange(kBox, 701);
    window.HandleCBEditTextFocusLost(kBox, 702);
    window.BubbleTipShow(window.GetBubbleTip(), kOther, "Tip", 0, nullptr);
    ASSERT_TRUE(window.GetBubbleTip().tip->IsShown());

    ClickText(window, box);
    Type(window, "Q");
    EXPECT_FALSE(window.GetBubbleTip().tip->IsShown());
    EXPECT_EQ(Text(window), "Q");
    Key(window, kTab, "\t");
    // One typed letter gives one 701, and Tab ends the editing with 702. Q then joins behind A, B,
    // C and D as entry 4.
    EXPECT_EQ(window.commands, (std::vector<int>{700, 701, 702}));
    EXPECT_EQ(window.CBGetCount(kBox), 5);
    EXPECT_EQ(window.CBFindString(kBox, "Q"), 4);
    // Editing and leaving again adds nothing.
    ClickText(window, box);
    Key(window, kTab, "\t");
    EXPECT_EQ(window.CBGetCount(kBox), 5);

    // The end of editing while the list is open sends no focus-lost
    // command; the text joins the list all the same.
    ClickText(window, box);
    Type(window, "R");
    Key(window, kDown, "");
    ASSERT_TRUE(box->IsListOpen());
    window.commands.clear();
    // Giving up the first responder ends the editing without a click or key that might act on the
    // list.
    window.GetCocoaWindow()->MakeFirstResponder(nullptr);
    EXPECT_TRUE(window.commands.empty());
    EXPECT_EQ(window.CBFindString(kBox, "R"), 5);

    // The arrow ends editing first: focus lost, then the list opens.
    box->DismissList();
    // Editing is started afresh and its focus command cleared away, so the comparison after the
    // arrow holds just what the arrow caused.
    ClickText(window, box);
    window.commands.clear();
    ClickArrow(window, box);
    EXPECT_EQ(window.commands, std::vector<int>{702});
    EXPECT_FALSE(box->IsBeingEdited());
    EXPECT_TRUE(box->IsListOpen());
    window.DestroyCommon();
}

TEST_F(LComboBoxTest, TextTypedAtTheEndIsCompletedFromTheFirstMatchingEntry)
{
    LRecordingWindow window;
    LCocoaComboBoxImpl* box = Open(window);
    const char* texts[] = {"Allegro", "Allegretto", "Andante", nullptr};
    window.CBFill(kBox, texts);
    window.HandleCBTextChange(kBox, 701);
    ClickText(window, box);
    // The match ignores case but the typed letters stay as they are: "al" takes "legro" from
    // Allegro and shows "allegro". The five added letters are selected from position 2, so the
    // next key replaces them.
    Type(window, "al");
    EXPECT_EQ(Text(window), "allegro");
    LCocoaTextInputFieldEditor* editor = box->GetFieldEditor();
    EXPECT_EQ(editor->GetSelectionLocation(), 2u);
    EXPECT_EQ(editor->GetSelectionLength(), 5u);
    // Typing on replaces the completion and completes again.
    Type(window, "legre");
    EXPECT_EQ(Text(window), "allegretto");
    // A deletion is never completed.
    Key(window, 51, ""); // Backspace: the completed part
    EXPECT_EQ(Text(window), "allegre");
    Key(window, 51, "");
    EXPECT_EQ(Text(window), "allegr");
    Type(window, "x");
    EXPECT_EQ(Text(window), "allegrx");
    // Every change was reported, with the completed text.
    EXPECT_EQ(window.commands.size(), 10u);
    window.DestroyCommon();
}

TEST_F(LComboBoxTest, AReadOnlyBoxRefusesTypingAndANumericOneShowsTheRefusal)
{
    LRecordingWindow window;
    LCocoaComboBoxImpl* box = Open(window);
    window.CBSetReadOnly(kBox, true);
    ClickText(window, box);
    Type(window, "x");
    EXPECT_EQ(Text(window), "");
    window.CBSetReadOnly(kBox, false);
    ClickText(window, box);
    Type(window, "x");
    EXPECT_EQ(Text(window), "x");

    // The x left over from the previous step is no number, so the box is emptied before it becomes
    // numeric.
    window.CBSetText(kBox, "");
    box->SetIsNumeric(true);
    ClickText(window, box);
    Type(window, "12a");
    // The digits typed before the refused letter stay; the a is dropped without undoing them.
    EXPECT_EQ(Text(window), "12");
    // At once, pointing at the box.
    ASSERT_NE(window.GetBubbleTip().tip, nullptr);
    EXPECT_TRUE(window.GetBubbleTip().tip->IsShown());
    EXPECT_STREQ(window.GetBubbleTip().tip->GetText(), kLFormatterNumberOnlyMessage);
    EXPECT_EQ(window.GetBubbleTip().control, box);
    window.DestroyCommon();
}

TEST_F(LComboBoxTest, ThePromptShowsOnlyWhileTheTextIsEmptyAndTheArrowIsDrawn)
{
    LRecordingWindow window;
    LCocoaComboBoxImpl* box = Open(window);
    window.CBPromptSet(kBox, "Choose");
    // Draws the window afresh and counts matching pixels: middle greys where the prompt's later
    // letters stand, or dark ones in the arrow part. Two pixels are left out at the edges to keep
    // the border of the box from being counted.
    auto count = [&](bool prompt) {
        PGC* gc = DrawContent(window);
        const PRect frame = box->GetFrame();
        int n = 0;
        for (int y = int(frame.origin.y) + 2; y < int(frame.origin.y + frame.size.height) - 2; ++y)
            // The prompt's later letters, right of where a typed W ends.
            for (int x = int(frame.origin.x) + (prompt ? 24 : 2);
                 x < int(frame.origin.x + (prompt ? 50 : frame.size.width - 2)); ++x) {
                if (!prompt && x < int(frame.origin.x + frame.size.width - kLComboBoxArrowWidth + 2))
                    continue;
                const uint32_t p = PGCBitmapContextGetPixel(gc, x, y);
                const int g = int((p >> 8) & 0xFF);
                n += prompt ? (g > 150 && g < 225) : (g < 110);
            }
        // The context belongs to the caller of DrawContent, so each count releases its own.
        PGCRelease(gc);
        return n;
    };
    EXPECT_GT(count(true), 10);
    EXPECT_GT(count(false), 5); // the chevron
    ClickText(window, box);
    Type(window, "W");
    // Editing ends before the count, so what is drawn is the box at rest and not its field editor.
    // With a text present, not one pixel of the prompt may remain.
    window.GetCocoaWindow()->MakeFirstResponder(nullptr);
    EXPECT_EQ(count(true), 0);
    window.DestroyCommon();
}

TEST_F(LComboBoxTest, TheListOfABoxInAModalWindowTakesClicks)
{
    LRecordingWindow window;
    LCocoaComboBoxImpl* box = Open(window);
    Fill(window);
    // The session admits the box's window. The list is a separate window, so it has to be let
    // through as well, or its rows could not be clicked.
    PModalSession* session = Loop()->BeginModalSession(window.GetCocoaWindow());
    ClickArrow(window, box);
    ASSERT_TRUE(box->IsListOpen());
    LCocoaComboBoxListWindow* list = box->GetListWindow();
    LCocoaComboBoxListView* view = list->GetListView();
    QueuedPress(list, view, PPointMake(20, 1 + 1.5 * view->GetRowHeight()));
    EXPECT_FALSE(box->IsListOpen());
    EXPECT_EQ(Text(window), "B");
    // Another window stays shut out.
    PRef<PWindow> other = PRef<PWindow>::Adopt(new PWindow(PRectMake(600, 100, 100, 100), PWindowStyleTitled));
    PRef<PView> content = PRef<PView>::Adopt(new PView(PRectMake(0, 0, 100, 100)));
    other->SetContentView(content.Get());
    other->OrderFront();
    ClickArrow(window, box);
    ASSERT_TRUE(box->IsListOpen());
    // The modal session drops this press before it can count as a press outside the list, so the
    // list stays open.
    QueuedPress(other.Get(), content.Get(), PPointMake(5, 5));
    EXPECT_TRUE(box->IsListOpen());
    Loop()->EndModalSession(session);
    window.DestroyCommon();
    other->Close();
}

TEST_F(LComboBoxTest, ClosingTheWindowFromThePickOrWithTheListOpenIsSafe)
{
    {
        LRecordingWindow window;
        LCocoaComboBoxImpl* box = Open(window);
        Fill(window);
        ClickArrow(window, box);
        ASSERT_TRUE(box->IsListOpen());
        // The reference keeps the list object alive after its window tree is torn down, so that
        // IsClosed can still be asked.
        PRef<PWindow> list;
        list.Set(box->GetListWindow());
        window.DestroyCommon();
        EXPECT_TRUE(list->IsClosed());
    }
    {
        // The pick's command closes the window.
        LRecordingWindow window;
        LCocoaComboBoxImpl* box = Open(window);
        Fill(window);
        window.HandleCBSelChange(kBox, 900);
        ClickArrow(window, box);
        ASSERT_TRUE(box->IsListOpen());
        PRef<PWindow> list;
        list.Set(box->GetListWindow());
        // Set after the list is open, because opening runs EnableControls too. Set earlier, it
        // would close the window at the arrow click, which is the case of the last block.
        window.onEnable = [](LRecordingWindow& w) { w.DestroyCommon(); };
        PickRow(box, 0);
        EXPECT_EQ(window.commands, std::vector<int>{900});
        EXPECT_TRUE(list->IsClosed());
        // Runs whatever was queued before the window went, so that late work meets the destroyed
        // controls inside the test. The box pointer is not used again from the pick on.
        Drain();
    }
    {
        // The dropdown's EnableControls closes it: no list opens.
        LRecordingWindow window;
        LCocoaComboBoxImpl* box = Open(window);
        Fill(window);
        window.onEnable = [](LRecordingWindow& w) { w.DestroyCommon(); };
        ClickArrow(window, box);
        EXPECT_EQ(window.enableCount, 1);
        Drain();
    }
}

} // namespace
