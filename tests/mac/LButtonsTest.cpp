/*
 * Drives the button controls of a window without a real pointer: the tests add controls by id,
 * send made-up mouse events through the platform window, and compare the recorded commands, the
 * control states and sometimes the drawn pixels. Open prepares a window, Mouse and Click turn
 * points of a view into window events, and Button looks a control up by its id. The order of
 * commands matters as much as their number, so the tests compare whole lists and clear them
 * between steps. DestroyCommon ends the life of the controls, and pointers to them must not be
 * used after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mac/controls/LControls.h"
#include "mac/drawing/LGuiImage.h"
#include "mac/windows/LMacWindow.h"
#include "mac/windows/LMacWindowManager.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PMouseEvent.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kOk = kLButtonIdOk;
constexpr int kCancel = kLButtonIdCancel;
constexpr int kHelp = kLButtonIdHelp;

class LButtonsTest : public LMacWindowFixture {
protected:
    // Callers add their controls after this, and the controls stay until DestroyCommon, which the
    // last click of the closing window test reaches from inside a command.
    void Open(LRecordingWindow& window, int w = 400, int h = 300)
    {
        window.CreateCocoaWindow(w, h, kTitled, false, nullptr);
        window.GetCocoaWindow()->SetFrameOrigin(PPointMake(100, 100));
        window.InitCommon(kLCocoaDialogCenterNone, true);
    }
    // A mouse event at the point of the view's own coordinates.
    void Mouse(LRecordingWindow& window, PEventType type, PView* view, double x, double y)
    {
        // Converting to a null view gives window coordinates, the ones the event carries. The
        // tests can thus name points relative to a button, wherever it lies, and points beyond its
        // frame as well.
        const PPoint p = view->ConvertPointToView(PPointMake(x, y), nullptr);
        PRef<PMouseEvent> event =
            PRef<PMouseEvent>::Adopt(new PMouseEvent(type, window.GetCocoaWindow(), p));
        window.GetCocoaWindow()->SendMouseEvent(event.Get());
    }
    // Press and release fall on the same point, so no drag comes between them. The default point
    // is 5 in from the view's origin, which lies inside the small controls used here.
    void Click(LRecordingWindow& window, PView* view, double x = 5, double y = 5)
    {
        Mouse(window, PEventType::LeftMouseDown, view, x, y);
        Mouse(window, PEventType::LeftMouseUp, view, x, y);
    }
    // The expectation reports a missing id but does not stop the test: the null pointer still goes
    // back to the caller.
    LCocoaButtonImpl* Button(LMacWindow& window, int id)
    {
        auto* button = window.GetButton(id);
        EXPECT_NE(button, nullptr) << id;
        return button;
    }
    static PGC* Draw(LMacWindow& window) { return DrawContent(window); }
};

// The kind follows from the operation used, from flags.flags and from the id. A plain AddButton
// gives type 7 with bezel 2, and the same call with flags.flags at 1 gives type 1 with that bezel.
TEST_F(LButtonsTest, EachAddOperationMakesItsKindOfButton)
{
    LRecordingWindow window;
    Open(window);
    LButtonFlags toggle;
    toggle.flags = 1;
    window.AddButton(1, "Tool");
    window.AddButton(2, "Toggle", toggle);
    window.AddOk(10, 10, 80);
    window.AddCancel(100, 10, 80);
    window.AddHelp(200, 10);
    window.AddCheckBox(3, "Check");
    window.AddRadioButton(4, "Radio");
    window.AddButton(5, "Drop", LButtonFlags{}, 10, 40, 60, 20, true);
    window.AddPushButton(6, "Push", 10, 70, 60, 20);

    // In each row exactly one of the six kind questions is true. The type alone does not settle
    // the kind: push buttons and the help button share type 0 and differ in the bezel, 1 against
    // 9.
    struct Case {
        int id;
        int type, bezel;
        bool push, cool, check, box, radio, help;
    } const cases[] = {
        {1, 7, 2, false, true, false, false, false, false},
        {2, 1, 2, false, false, true, false, false, false},
        {kOk, 0, 1, true, false, false, false, false, false},
        {kCancel, 0, 1, true, false, false, false, false, false},
        {kHelp, 0, 9, false, false, false, false, false, true},
        {3, 3, 1, false, false, false, true, false, false},
        {4, 4, 1, false, false, false, false, true, false},
        {5, 7, 2, false, true, false, false, false, false},
        {6, 0, 1, true, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        LCocoaButtonImpl* b = Button(window, c.id);
        ASSERT_NE(b, nullptr);
        SCOPED_TRACE(c.id);
        EXPECT_EQ(b->GetButtonType(), c.type);
        EXPECT_EQ(b->GetBezelStyle(), c.bezel);
        EXPECT_EQ(b->IsTypePushButton(), c.push);
        EXPECT_EQ(b->IsTypeCoolButton(), c.cool);
        EXPECT_EQ(b->IsTypeCheckButton(), c.check);
        EXPECT_EQ(b->IsTypeCheckBox(), c.box);
        EXPECT_EQ(b->IsTypeRadioButton(), c.radio);
        EXPECT_EQ(b->IsTypeHelpButton(), c.help);
    }
    // Type and bezel of the drop down button equal those of the plain tool button, so its class is
    // what tells them apart.
    EXPECT_NE(dynamic_cast<LCocoaButtonDropDownImpl*>(window.GetButton(5)), nullptr);
    EXPECT_STREQ(window.GetButton(kOk)->GetKeyEquivalent(), "\r");
    EXPECT_STREQ(window.GetButton(kCancel)->GetKeyEquivalent(), "\x1b");
    EXPECT_STREQ(window.GetButton(1)->GetKeyEquivalent(), "");
    // The positioned forms: the bezel's room around the rectangle, 21 high.
    EXPECT_EQ(window.GetButton(kOk)->GetFrame().origin.x, 8);
    // The room is 2 points on each side: x goes from 10 to 8, the width from 80 to 80 + 2 + 2 =
    // 84, and the height from 21 to 21 + 2 + 2 = 25.
    EXPECT_EQ(window.GetButton(kOk)->GetFrame().size.width, 84);
    EXPECT_EQ(window.GetButton(kOk)->GetFrame().size.height, 25);
    EXPECT_EQ(window.GetButton(kHelp)->GetFrame().size.width, 25);
    // Off-screen until placed.
    EXPECT_EQ(window.GetButton(1)->GetFrame().origin.y, -300);
    EXPECT_EQ(window.GetButton(3)->GetAlignment(), 0);
    window.DestroyCommon();
}

TEST_F(LButtonsTest, HelpComesFromTheIdWhateverTheFlagsSay)
{
    LRecordingWindow window;
    Open(window);
    LButtonFlags toggle;
    toggle.flags = 1;
    // The same flags made a toggle button of id 2 in the test before; here the help id wins over
    // them.
    window.AddButton(kHelp, "", toggle);
    EXPECT_TRUE(Button(window, kHelp)->IsTypeHelpButton());
    EXPECT_FALSE(Button(window, kHelp)->IsTypeCheckButton());
    window.DestroyCommon();

    LRecordingWindow other;
    Open(other);
    // The text given goes to the OK button, while Cancel keeps its default title.
    other.AddOkCancelHelp("Apply");
    other.AddClose(); // a second 'ok  ': the first one is found
    char text[kLButtonTextBytes];
    EXPECT_STREQ(other.GetButtonText(kOk, text), "Apply");
    EXPECT_STREQ(other.GetButtonText(kCancel, text), "Cancel");
    EXPECT_TRUE(Button(other, kHelp)->IsTypeHelpButton());
    other.DestroyCommon();
}

// The image position depends on three things together: the image mode, the placement and whether
// there is a title. Placement 0 aligns the text with 0, the others with 1, but an empty title
// gives 1 even for placement 0. No image is set on these buttons, so the position comes from the
// flags and the title alone.
TEST_F(LButtonsTest, FlagsDecideWhereTheImageAndTheTextGo)
{
    LRecordingWindow window;
    Open(window);
    struct Case {
        int imageMode;
        const char* title;
        int placement;
        int position, alignment;
    } const cases[] = {
        {0, "Text", 1, PImagePositionNone, 1},  // text only
        {0, "Text", 0, PImagePositionNone, 0},  // text only, left: the position stays
        {3, "Text", 2, PImagePositionNone, 1},  // other modes are text only
        {1, "", 2, PImagePositionOnly, 1},      // no title: the image alone
        {2, "", 0, PImagePositionOnly, 1},
        {1, "Text", 2, PImagePositionAbove, 1}, // text below the image
        {1, "Text", 1, PImagePositionLeft, 1},
        {2, "Text", 0, PImagePositionLeft, 0},
    };
    // The ids start at 101, so a failure traced as 104 belongs to the fourth row.
    int id = 100;
    for (const Case& c : cases) {
        LButtonFlags flags;
        flags.imageMode = c.imageMode;
        flags.textPlacement = c.placement;
        window.AddButton(++id, c.title, flags);
        SCOPED_TRACE(id);
        EXPECT_EQ(Button(window, id)->GetImagePosition(), c.position);
        EXPECT_EQ(Button(window, id)->GetAlignment(), c.alignment);
    }
    window.DestroyCommon();
}

TEST_F(LButtonsTest, AClickSendsTheIdOnlyWhenReleasedOverAnEnabledButton)
{
    LRecordingWindow window;
    Open(window);
    window.AddPushButton(7, "Push", 10, 10, 80, 20);
    LCocoaButtonImpl* b = Button(window, 7);
    Click(window, b, 20, 10);
    EXPECT_EQ(window.commands, std::vector<int>{7});
    EXPECT_TRUE(b->GetClickHandled());

    // Pressed, dragged away and released outside: nothing.
    window.commands.clear();
    // The button is about 80 by 20 points, so the drag to 200, 100 leaves it. The highlight
    // follows the pointer during the press, and a release while it is off sends no command.
    Mouse(window, PEventType::LeftMouseDown, b, 20, 10);
    EXPECT_TRUE(b->IsHighlighted());
    Mouse(window, PEventType::LeftMouseDragged, b, 200, 100);
    EXPECT_FALSE(b->IsHighlighted());
    Mouse(window, PEventType::LeftMouseUp, b, 200, 100);
    EXPECT_TRUE(window.commands.empty());

    window.EnableControl(7, false);
    Click(window, b, 20, 10);
    EXPECT_TRUE(window.commands.empty());

    // A check box changes its state by the click; a toggle button also
    // shows its on state in blue.
    window.AddCheckBox(8, "Box", 10, 40, 80, 20);
    // The state flips per click, so two clicks bring the box back to off, and both of them send
    // its id.
    Click(window, Button(window, 8));
    EXPECT_TRUE(window.GetCheck(8));
    Click(window, Button(window, 8));
    EXPECT_FALSE(window.GetCheck(8));
    LButtonFlags toggle;
    toggle.flags = 1;
    window.AddButton(9, "Toggle", toggle, 10, 70, 80, 20, false);
    Click(window, Button(window, 9));
    EXPECT_TRUE(window.GetCheck(9));
    EXPECT_EQ(Button(window, 9)->GetTitleColor().blue, 1);
    // The title colour follows the state and not the click: clearing the check from code takes the
    // blue away too.
    window.SetCheck(9, false);
    EXPECT_EQ(Button(window, 9)->GetTitleColor().blue, 0);
    // Two clicks on 8 and one on 9. The SetCheck call added nothing, so a state set from code
    // sends no command.
    EXPECT_EQ(window.commands, (std::vector<int>{8, 8, 9}));
    window.DestroyCommon();
}

// A down command changes when a button sends. The press sends the down command at once, and the
// release sends the up command and then the button's id, even far outside the frame. A plain
// button, in contrast, stays silent when released outside.
TEST_F(LButtonsTest, PressAndHoldSendsDownOnPressAndUpOnReleaseAnywhere)
{
    LRecordingWindow window;
    Open(window);
    window.AddButton(20, "Hold", LButtonFlags{}, 10, 10, 60, 20, false);
    LCocoaButtonImpl* b = Button(window, 20);
    b->SetCommandDown(21);
    b->SetCommandUp(22);
    Mouse(window, PEventType::LeftMouseDown, b, 10, 10);
    EXPECT_EQ(window.commands, std::vector<int>{21});
    Mouse(window, PEventType::LeftMouseUp, b, 300, 200);
    // The id differs from both: it follows the up command.
    EXPECT_EQ(window.commands, (std::vector<int>{21, 22, 20}));

    // Released over the button: still one up command, not two.
    window.commands.clear();
    Click(window, b, 10, 10);
    EXPECT_EQ(window.commands, (std::vector<int>{21, 22, 20}));

    // Only a down command: that on press, the id on release.
    window.AddButton(30, "Down", LButtonFlags{}, 10, 40, 60, 20, false);
    LCocoaButtonImpl* d = Button(window, 30);
    d->SetCommandDown(31);
    // Next to a down command, -1 does switch the up command off, so the release sends the id
    // alone.
    d->SetCommandUp(-1);
    window.commands.clear();
    Mouse(window, PEventType::LeftMouseDown, d, 10, 10);
    Mouse(window, PEventType::LeftMouseUp, d, 300, 200);
    EXPECT_EQ(window.commands, (std::vector<int>{31, 30}));

    // Without a down command, an up command of -1 is ignored.
    window.AddButton(40, "Plain", LButtonFlags{}, 10, 70, 60, 20, false);
    Button(window, 40)->SetCommandUp(-1);
    // Without an up command of its own the button reports its id, here 40. The -1 must not replace
    // that, or a click would have no command to send.
    EXPECT_EQ(Button(window, 40)->GetCommandUp(), 40);
    window.DestroyCommon();
}

TEST_F(LButtonsTest, TheArrowOfADropDownButtonSendsOnlyItsOwnCommand)
{
    LRecordingWindow window;
    Open(window);
    window.AddButton(50, "Drop", LButtonFlags{}, 10, 10, 76, 20, true);
    auto* b = dynamic_cast<LCocoaButtonDropDownImpl*>(Button(window, 50));
    ASSERT_NE(b, nullptr);
    b->SetCommandDown(51); // the arrow's command
    EXPECT_EQ(b->GetDropDownCommand(), 51);
    // The drop down button takes the down command for its arrow and leaves the ordinary one at -1.
    // Otherwise a press on the main part would send it as well, as with press-and-hold.
    EXPECT_EQ(b->GetCommandDown(), -1);
    // The 76 points asked for grow by 2 on each side to 80. The arrow part then starts at 60, so w
    // - 19 = 61 hits it and w - 21 = 59 just misses it.
    const double w = b->GetFrame().size.width; // 80
    // The rightmost 20 points: at once on press, nothing on release.
    Mouse(window, PEventType::LeftMouseDown, b, w - 19, 10);
    EXPECT_EQ(window.commands, std::vector<int>{51});
    Mouse(window, PEventType::LeftMouseUp, b, w - 19, 10);
    EXPECT_EQ(window.commands, std::vector<int>{51});
    // The arrow press must leave no trace, or the next click on the main part could be taken for
    // the arrow.
    EXPECT_FALSE(b->IsArrowClicked());
    EXPECT_EQ(b->GetState(), PButtonStateOff);
    // Just left of it: the button's own command on release.
    window.commands.clear();
    Mouse(window, PEventType::LeftMouseDown, b, w - 21, 10);
    EXPECT_TRUE(window.commands.empty());
    Mouse(window, PEventType::LeftMouseUp, b, w - 21, 10);
    EXPECT_EQ(window.commands, std::vector<int>{50});
    // Disabled: neither part.
    window.commands.clear();
    window.EnableControl(50, false);
    Click(window, b, w - 5, 10);
    Click(window, b, 5, 10);
    EXPECT_TRUE(window.commands.empty());
    window.DestroyCommon();
}

// Radio buttons added one after the other share a group. SetRadioItem and clicks keep a single
// button on, while SetCheck changes just the button it names, so a caller using it has to clear
// the others itself.
TEST_F(LButtonsTest, RadioButtonsOfAGroupExcludeEachOtherButSetCheckTouchesOnlyOne)
{
    LRecordingWindow window;
    Open(window);
    window.AddRadioButton(10, "Ten", 10, 10, 80, 20);
    window.AddRadioButton(11, "Eleven", 10, 40, 80, 20);
    window.AddRadioButton(12, "Twelve", 10, 70, 80, 20);
    PView* group = Button(window, 10)->GetRadioButtonGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(Button(window, 12)->GetRadioButtonGroup(), group);
    // The group is as wide as the root view, so it can cover controls that are not its children.
    // ButtonsBehindARadioGroupStillTakeClicks tests what that means for clicks.
    EXPECT_EQ(group->GetFrame().size.width, window.GetRootView()->GetBounds().size.width);

    // The arguments are the first id, the last id and the one to check: of 10 to 12, button 11
    // goes on.
    window.SetRadioItem(10, 12, 11);
    EXPECT_EQ((std::vector<bool>{window.GetCheck(10), window.GetCheck(11), window.GetCheck(12)}),
              (std::vector<bool>{false, true, false}));
    window.SetRadioItem(12, 10, 12); // last before first: nothing
    EXPECT_TRUE(window.GetRadioCheck(11));
    EXPECT_FALSE(window.GetRadioCheck(12));
    // This leaves two buttons of one group on, 10 and 11. The click on 12 further down clears
    // both.
    window.SetCheck(10, true);
    EXPECT_TRUE(window.GetCheck(10));
    EXPECT_TRUE(window.GetCheck(11));

    // A click selects one and clears the rest; so does a press released
    // off the button.
    Click(window, Button(window, 12));
    EXPECT_EQ((std::vector<bool>{window.GetCheck(10), window.GetCheck(11), window.GetCheck(12)}),
              (std::vector<bool>{false, false, true}));
    Mouse(window, PEventType::LeftMouseDown, Button(window, 10), 5, 5);
    Mouse(window, PEventType::LeftMouseUp, Button(window, 10), 300, 250);
    EXPECT_EQ((std::vector<bool>{window.GetCheck(10), window.GetCheck(11), window.GetCheck(12)}),
              (std::vector<bool>{true, false, false}));
    // One entry per press and release. The list was not cleared before, so it also shows that
    // SetRadioItem and SetCheck sent nothing.
    EXPECT_EQ(window.commands, (std::vector<int>{12, 10}));

    // A group box starts a new group.
    window.AddGroup(90, "Box", 5, 100, 200, 80);
    window.AddRadioButton(13, "Thirteen", 10, 120, 80, 20);
    EXPECT_NE(Button(window, 13)->GetRadioButtonGroup(), group);
    Click(window, Button(window, 13));
    EXPECT_TRUE(window.GetCheck(13));
    // Button 10 stays on although 13 was clicked, because clearing stops at the border of the
    // group.
    EXPECT_TRUE(window.GetCheck(10));
    window.DestroyCommon();
}

// Disabling a group reaches its children, and enabling it again must not switch on a button that
// was off for its own reasons. Here 61 is disabled first and stays so, while 60 and 62 come back.
TEST_F(LButtonsTest, ARadioGroupRemembersChildrenThatWereAlreadyDisabled)
{
    LRecordingWindow window;
    Open(window);
    window.AddRadioButtonGroup(60, "A");
    window.AddRadioButton(61, "B");
    window.AddRadioButton(62, "C");
    // The id 60 belongs to a button and not to the group, so the group view is reached through
    // that button.
    auto* group = dynamic_cast<LCocoaRadioButtonGroupImpl*>(Button(window, 60)->GetRadioButtonGroup());
    ASSERT_NE(group, nullptr);
    window.EnableControl(61, false);
    group->SetEnabled(false);
    EXPECT_FALSE(window.IsControlEnabled(60));
    EXPECT_FALSE(window.IsControlEnabled(62));
    group->SetEnabled(true);
    EXPECT_TRUE(window.IsControlEnabled(60));
    EXPECT_FALSE(window.IsControlEnabled(61));
    EXPECT_TRUE(window.IsControlEnabled(62));
    window.DestroyCommon();
}

TEST_F(LButtonsTest, ButtonsBehindARadioGroupStillTakeClicks)
{
    LRecordingWindow window;
    Open(window);
    window.AddPushButton(70, "Behind", 200, 10, 80, 20);
    // Added second, this button brings a group view as wide as the window, which lies over the
    // push button. The group has to let a click through where it has no child, or 70 would be
    // missing from the list.
    window.AddRadioButton(71, "Radio", 10, 10, 80, 20);
    Click(window, Button(window, 70), 20, 10);
    Click(window, Button(window, 71));
    EXPECT_EQ(window.commands, (std::vector<int>{70, 71}));
    window.DestroyCommon();
}

TEST_F(LButtonsTest, GroupBoxesLieBehindAndLinesAndIconsTakeTheirFrames)
{
    // The fixture is installed anew at scale 2 before the window is made, so that pixels and
    // points differ and a mix-up of the two shows.
    Uninstall();
    Install(2);
    LRecordingWindow window;
    Open(window);
    window.AddPushButton(1, "First", 10, 10, 80, 20);
    window.AddGroup(80, "Options", 5, 5, 100, 60);
    window.AddHLine(81, 10, 70, 100);
    window.AddVLine(82, 120, 10, 50);
    window.AddHLine(83);
    window.AddIcon(84, 0, 20, 30, 64, 32);
    PView* root = window.GetRootView();
    ASSERT_FALSE(root->GetSubviews().empty());
    // The first subview lies behind the others. The push button was added earlier, so the order of
    // adding alone would have put it here; the group box must be inserted at the back to leave the
    // button visible and clickable.
    EXPECT_EQ(root->GetSubviews().front()->GetTag(), 80);
    auto frame = [&](int id) { return window.GetControlHandle(id)->GetFrame(); };
    EXPECT_EQ(frame(80).size.width, 100);
    // Lines take a length and are 1 point thick across it.
    EXPECT_EQ(frame(81).size.height, 1);
    EXPECT_EQ(frame(82).size.width, 1);
    EXPECT_EQ(frame(82).size.height, 50);
    EXPECT_EQ(frame(83).origin.y, -300);
    // The icon's rectangle is in pixels.
    EXPECT_EQ(frame(84).origin.x, 10);
    // At scale 2 the 20 pixels of x are 10 points, and 64 by 32 pixels are 32 by 16 points. The
    // group box and the lines above took their numbers as points.
    EXPECT_EQ(frame(84).size.width, 32);
    EXPECT_EQ(frame(84).size.height, 16);
    auto* box = dynamic_cast<LCocoaGroupImpl*>(window.GetControlHandle(80));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetTitlePosition(), PBoxAtTop);
    // An empty title also gives up its place at the top of the box, so the position has to be
    // worked out anew whenever the title changes.
    box->SetTitle("");
    EXPECT_EQ(box->GetTitlePosition(), PBoxNoTitle);
    // A group box keeps its look while disabled.
    window.EnableControl(80, false);
    EXPECT_FALSE(window.IsControlEnabled(80));
    window.DestroyCommon();
}

// Id 99 does not exist and id 5 is a line, not a button. Both must get the same harmless answers,
// so callers need not check the kind of a control first.
TEST_F(LButtonsTest, TextsAndChecksOfMissingOrOtherControlsAreEmpty)
{
    LRecordingWindow window;
    Open(window);
    window.AddHLine(5);
    window.AddCheckBox(6, "Check");
    char text[kLButtonTextBytes];
    // The old text shows that the buffer is really overwritten with an empty string and not just
    // left alone.
    strcpy(text, "stale");
    EXPECT_STREQ(window.GetButtonText(99, text), "");
    strcpy(text, "stale");
    EXPECT_STREQ(window.GetButtonText(5, text), "");
    // Setting a check where there is none must be ignored, as the two reads below confirm.
    window.SetCheck(5, true);
    window.SetCheck(99, true);
    EXPECT_FALSE(window.GetCheck(5));
    EXPECT_FALSE(window.GetCheck(99));
    window.SetButtonText(5, "x");
    EXPECT_EQ(window.MeasureButtonWidthPixels(99), 0);
    // A mixed state is not checked.
    Button(window, 6)->SetState(PButtonStateMixed);
    EXPECT_FALSE(window.GetCheck(6));

    // A long title comes back cut to the buffer, never inside a character.
    std::string longText(258, 'a');
    longText += "\xC3\xA9\xC3\xA9"; // two two-byte characters across the end
    window.SetButtonText(6, longText.c_str());
    window.GetButtonText(6, text);
    // The title has 258 + 4 = 262 bytes. The cut falls within the first two-byte character, so
    // that character goes as a whole; keeping its first byte would give 259 bytes and broken
    // UTF-8.
    EXPECT_EQ(strlen(text), 258u);
    window.SetButtonText(6, "\xC3\xA9t\xC3\xA9");
    EXPECT_STREQ(window.GetButtonText(6, text), "\xC3\xA9t\xC3\xA9");
    window.DestroyCommon();
}

TEST_F(LButtonsTest, MeasuredWidthsFollowTheTextAndTheScale)
{
    Uninstall();
    Install(2);
    LRecordingWindow window;
    Open(window);
    ASSERT_EQ(window.GetBackingScaleFactor(), 2);
    window.AddOkCancel();
    // The Cancel button has a least width: 192 pixels are 96 points at scale 2.
    EXPECT_GE(window.MeasureCancelButtonWidthPixels(), 192);
    const int shortWidth = window.MeasureButtonWidthPixels("OK");
    const int longWidth = window.MeasureButtonWidthPixels("A much longer button title");
    EXPECT_GT(shortWidth, 0);
    EXPECT_GT(longWidth, shortWidth + 100);
    // The width is worked out in whole points and then multiplied by the scale, so at scale 2 it
    // is even.
    EXPECT_EQ(shortWidth % 2, 0);
    // The button's own width has 4 points more room than the text's.
    EXPECT_EQ(window.MeasureButtonWidthPixels(kOk), shortWidth + 8);
    window.AddCheckBox(5, "Check box");
    // A check box needs its text and three character widths beside it. Adding 0.5 before the
    // conversion to int rounds that room to the nearest pixel instead of cutting it down.
    EXPECT_EQ(window.MeasureCheckBoxWidthPixels(5),
              window.MeasureTextWidth(5, "Check box") + int(3 * window.GetCharWidthPixels() + 0.5));
    window.DestroyCommon();
}

TEST_F(LButtonsTest, AnImageButtonShowsItsOwnCopyOfTheImage)
{
    LRecordingWindow window;
    Open(window);
    LButtonFlags flags;
    flags.imageMode = 1;
    flags.textPlacement = 2;
    window.AddButton(1, "", flags, 20, 20, 40, 40, false);
    // An opaque red square, one 32-bit value per pixel with alpha in the top byte, and 16 * 4 = 64
    // bytes per row.
    std::vector<uint32_t> red(16 * 16, 0xFFFF0000u);
    PImage* image = PImageCreateWithPixels(16, 16, red.data(), 16 * 4);
    ASSERT_NE(image, nullptr);
    LGuiJPG jpg;
    jpg.AssignAndRetain(image);
    window.SetButtonImage(1, jpg);
    LCocoaButtonImpl* b = Button(window, 1);
    EXPECT_EQ(b->GetImagePosition(), PImagePositionOnly);
    EXPECT_NE(b->GetImage(), nullptr);
    // A different pointer means the button holds a copy, so later changes to the caller's image do
    // not reach it.
    EXPECT_NE(b->GetImage(), image);
    EXPECT_EQ(b->GetImageScaling(), PImageScaleProportionallyDown);
    // An image control without a size takes the image's.
    window.AddIcon(2, 0, 200, 20, 0, 0);
    auto* icon = dynamic_cast<LCocoaImageControlImpl*>(window.GetControlHandle(2));
    ASSERT_NE(icon, nullptr);
    icon->SetImageWithResourceImage(image);
    EXPECT_EQ(icon->GetFrame().size.width, 16);
    EXPECT_EQ(icon->GetFrame().size.height, 16);
    // The test gives up its own reference before anything is drawn, so the controls must hold what
    // they need by now.
    PImageRelease(image);

    PGC* gc = Draw(window);
    const PRect frame = b->GetFrame();
    // Not scaled up: the middle is red, a corner of the face is not.
    const int cx = int(frame.origin.x + frame.size.width / 2), cy = int(frame.origin.y + frame.size.height / 2);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, cx, cy), 0xFFFF0000u);
    // The image reaches 8 points from the middle, so a point 12 away on both axes is off the image
    // but still on the 40 point wide face. An image stretched to fill the face would be red here.
    EXPECT_NE(PGCBitmapContextGetPixel(gc, cx - 12, cy - 12), 0xFFFF0000u);
    // The icon starts at 200, 20 and is 16 wide, so 208, 28 is its middle.
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 208, 28), 0xFFFF0000u);
    PGCRelease(gc);
    window.DestroyCommon();
}

// A window that goes away in the middle of a click.
class LClosingWindow : public LRecordingWindow {
public:
    int closeOn = -1;
    void Command(int id, int extra) override
    {
        // The command is recorded before the window closes, so the closing command itself is in
        // the list.
        LRecordingWindow::Command(id, extra);
        if (id == closeOn)
            DestroyCommon();
    }
};

TEST_F(LButtonsTest, AButtonWhoseCommandClosesTheWindowSendsNothingMore)
{
    LClosingWindow window;
    Open(window);
    window.AddButton(20, "Hold", LButtonFlags{}, 10, 10, 60, 20, false);
    LCocoaButtonImpl* b = Button(window, 20);
    b->SetCommandDown(21);
    b->SetCommandUp(22);
    window.closeOn = 22;
    // Held by a reference of its own, the platform window outlives DestroyCommon, which runs while
    // SendMouseEvent is still at work on the release.
    PRef<PWindow> platform;
    platform.Set(window.GetCocoaWindow());
    // The point is worked out while the button still exists. The release destroys it, so nothing
    // after this line uses b.
    const PPoint p = b->ConvertPointToView(PPointMake(10, 10), nullptr);
    for (PEventType type : {PEventType::LeftMouseDown, PEventType::LeftMouseUp}) {
        PRef<PMouseEvent> event = PRef<PMouseEvent>::Adopt(new PMouseEvent(type, platform.Get(), p));
        platform->SendMouseEvent(event.Get());
    }
    // The id would have followed the up command.
    EXPECT_EQ(window.commands, (std::vector<int>{21, 22}));
}

TEST_F(LButtonsTest, DrawsTheMarkOfACheckedBoxAndTheBezelOfAPushButton)
{
    LRecordingWindow window;
    Open(window);
    window.AddCheckBox(1, "Box", 20, 20, 100, 20);
    window.AddCheckBox(2, "Off", 20, 50, 100, 20);
    window.AddPushButton(3, "Push", 20, 80, 100, 20);
    window.SetCheck(1, true);
    PGC* gc = Draw(window);
    // The checked mark is blue, the empty one light; between them nothing.
    auto at = [&](PView* view, double x, double y) {
        // The bitmap is read in the root view's coordinates, so the target here is the root view
        // and not null as in Mouse.
        const PPoint p = view->ConvertPointToView(PPointMake(x, y), window.GetRootView());
        return PGCBitmapContextGetPixel(gc, int(p.x), int(p.y));
    };
    const uint32_t on = at(Button(window, 1), 8, 5);
    // Blue is the lowest byte, red the third and alpha the top one. High blue alone would also fit
    // white, so the red has to be low too.
    EXPECT_GT(on & 0xFF, 0xC0u) << std::hex << on;          // blue
    EXPECT_LT((on >> 16) & 0xFF, 0x40u) << std::hex << on;  // little red
    const uint32_t off = at(Button(window, 2), 8, 5);
    // A light mark has a high red value, which tells it from the blue one. The full alpha below
    // shows that something was painted at all, since untouched pixels are transparent.
    EXPECT_GT((off >> 16) & 0xFF, 0xE0u) << std::hex << off;
    EXPECT_EQ(off >> 24, 0xFFu);
    // The push button's face is drawn inside its bezel's room.
    LCocoaButtonImpl* push = Button(window, 3);
    // At half height, x 10 is on the face and opaque, while x 2 is still in the room around it,
    // where nothing is drawn and alpha stays 0.
    EXPECT_EQ(at(push, 10, push->GetFrame().size.height / 2) >> 24, 0xFFu);
    EXPECT_EQ(at(push, 2, push->GetFrame().size.height / 2) >> 24, 0u);
    PGCRelease(gc);
    window.DestroyCommon();
}

} // namespace
