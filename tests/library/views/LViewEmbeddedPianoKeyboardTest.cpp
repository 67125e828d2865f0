/*
 * Drives an embedded piano keyboard inside a recording window and checks its layout, its stored
 * settings and the messages it sends to its owner. The fixture attaches a receiver to the window
 * before a keyboard is built, so even the reports made during building are caught. A test normally
 * calls Open, which builds, sizes and drains the keyboard and clears those first reports, then
 * issues commands or keys and compares the recorded messages as one ordered list. Time comes from
 * a manual clock and menus from an installed tracker, so neither depends on real input.
 */
#include "library/views/LViewEmbeddedPianoKeyboard.h"

#include <cstring>
#include <string>
#include <vector>

#include "library/core/LSettings.h"
#include "mac/windows/LInterWinMessage.h"
#include "platform/core/PClock.h"
#include "platform/menus/PMenu.h"
#include "platform/menus/PMenuPrivate.h"
#include "platform/windows/PView.h"
#include "library/core/LFile.h"
#include "platform/core/PBundle.h"
#include "platform/controls/PButton.h"
#include "platform/drawing/PImage.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LViewTreeFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

// Equality over all three fields lets a test compare whole vectors, so a missing, extra or
// reordered message fails as surely as a wrong value.
struct Message {
    int id;
    long first;
    long second;
    bool operator==(const Message& o) const { return id == o.id && first == o.first && second == o.second; }
};

class Receiver : public LInterWinMessageHandler {
public:
    void EvInterWinMessage(int id, long first, long second) override { messages.push_back({id, first, second}); }
    std::vector<Message> messages;
};

// The keyboard is a raw pointer owned by the fixture: it stays null until a test builds one, and
// TearDown destroys and deletes it.
class LViewEmbeddedPianoKeyboardTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        // Redirected before a keyboard exists, because the surface reads its stored choices while
        // it is constructed.
        home.UseOwnXdgFolders();
        // The button images the build draws.
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.piano");
        // A fatal failure here skips the test body, but gtest still runs TearDown, which is one
        // reason it checks keyboard for null.
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR));
        // 50 seconds of wall time appear in the note messages as 50000, that is, in milliseconds.
        clock.SetWallTime(50, 0);
        host.CreateCocoaWindow(1300, 500, PWindowStyleTitled | PWindowStyleClosable, false, nullptr);
        host.InitCommon(kLCocoaDialogCenterNone, true);
        Drain();
        receiver.HandleInterWinMessage(host, 11);
        // From A0 to C8 the piano is wider than 1200 pixels, which forces the horizontal bar that
        // Open expects. Position 4 puts the computer keys' lowest note at 12 x (4 + 1) = 60.
        range.low = LViewPianoKeyboardNote(kLPianoKeyA, 0);
        range.high = LViewPianoKeyboardNote(kLPianoKeyC, 8);
        range.firstOctavePosition = 4;
    }
    void TearDown() override
    {
        // Trackers installed by the tests capture locals of the test body by reference. Those
        // locals are gone by now, so the tracker must not outlive the test.
        PMenu::SetPopUpTracker(nullptr);
        if (keyboard) {
            // The keyboard was built on the host's root view, so it goes before the host is
            // destroyed.
            keyboard->Destroy();
            delete keyboard;
        }
        receiver.InterWinMessageHandlerDestroy();
        host.DestroyCommon();
        PBundleUnregister(szBundleIdCurrent);
        // Cleared after the unregistering, which still needs the id. The buffer is global and
        // would otherwise carry the id into the next test.
        szBundleIdCurrent[0] = 0;
        LMacWindowFixture::TearDown();
    }
    // Call it at most once in a test: a second call would overwrite the pointer and leak the first
    // keyboard. A layoutId of -1 means that the owner wants no layout messages, so no report is
    // expected then.
    LViewEmbeddedPianoKeyboard& Open(int layoutId = 18)
    {
        LEmbeddedPianoEventMessage ids(11, 12, 15, 16);
        ids.layout = layoutId;
        keyboard = new LViewEmbeddedPianoKeyboard(host.GetRootView(), ids, &range);
        keyboard->Init(host, 1200, 300);
        Drain();
        // The full range is wider than the keys' room: the bar's report.
        if (layoutId != -1) {
            // In a layout message the first value tells the kind, 0 for the caption bar and 1 for
            // the scroll bar, and the second tells whether it is now shown.
            EXPECT_EQ(receiver.messages, (std::vector<Message>{{18, 1, 1}}));
        }
        receiver.messages.clear();
        return *keyboard;
    }
    LViewEmbeddedPianoKeyboardSurface& Surface() { return keyboard->GetSurface(); }
    // Views are looked up by handle on each call rather than kept, so a test sees what the surface
    // holds at that moment. The casts in Keys and Panel are unchecked and rely on the handle
    // naming a view of that type.
    LView& View(LViewEmbeddedPianoKeyboardSurface::Handle h) { return *Surface().handleTable->Lookup(h); }
    LViewPianoKeyboardView& Keys() { return static_cast<LViewPianoKeyboardView&>(View(Surface().keyboardHandle)); }
    LViewContainer& Panel() { return static_cast<LViewContainer&>(View(Surface().panelHandle)); }
    // Reads the stored value instead of the surface's field, so a test can tell that a choice was
    // really saved.
    std::string Setting(const char* key)
    {
        char text[260];
        LUserSettingGetString("VPKSettings", key, "", text);
        return text;
    }
    void ControlRect(int id, int& x, int& y, int& w, int& h) { keyboard->GetControlPixels(id, x, y, w, h); }

    testsupport::ScratchHome home{"pianodocked"};
    PManualClock clock;
    // Declared after clock because it is built from it. Members are destroyed in reverse order, so
    // the installation ends before the clock does.
    PClockInstallation clockInstall{clock};
    LRecordingWindow host;
    Receiver receiver;
    LViewPianoKeyboardKeyRange range;
    LViewEmbeddedPianoKeyboard* keyboard = nullptr;
};

} // namespace

// The expected pixels are worked out from the host's character size rather than written as
// numbers, so the test holds for whatever font the window uses.
TEST_F(LViewEmbeddedPianoKeyboardTest, TheCaptionRowSitsAboveTheKeysWithShortKeysAndTheRange)
{
    LViewEmbeddedPianoKeyboard& k = Open();
    char caption[260] = {0};
    k.GetStaticText(LViewEmbeddedPianoKeyboard::kCaptionId, caption);
    EXPECT_STREQ(caption, "Onscreen Keyboard");
    ASSERT_NE(k.GetControlHandle(LViewEmbeddedPianoKeyboard::kUndockId), nullptr);
    ASSERT_NE(k.GetControlHandle(LViewEmbeddedPianoKeyboard::kCloseId), nullptr);
    EXPECT_STREQ(k.GetControlHandle(LViewEmbeddedPianoKeyboard::kUndockId)->GetToolTip(),
                 "Undock into an independent window");
    EXPECT_STREQ(k.GetControlHandle(LViewEmbeddedPianoKeyboard::kCloseId)->GetToolTip(), "Close");
    EXPECT_TRUE(Keys().shortKeys);
    EXPECT_EQ(Keys().lowKey, kLPianoKeyA);
    // The images scaled to 8 and 4 pixels less than the caption's height.
    const int side = int(1.6f * k.GetCharHeightPixels() + 0.5);
    // With a character height of 17, for example, side is int(27.2 + 0.5) = 27, giving a 19-pixel
    // undock image and a 23-pixel close image.
    const struct {
        int id;
        int size;
    } images[] = {{LViewEmbeddedPianoKeyboard::kUndockId, side - 8}, {LViewEmbeddedPianoKeyboard::kCloseId, side - 4}};
    for (const auto& i : images) {
        SCOPED_TRACE(i.id);
        auto* button = dynamic_cast<PButton*>(k.GetControlHandle(i.id));
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->GetImage(), nullptr);
        EXPECT_EQ(PImageGetWidth(button->GetImage()), i.size);
    }
    EXPECT_EQ(Keys().octavePosition, 4);

    // The caption row takes b pixels at the top and the surface takes the remaining 300 - b, so
    // the two fill the height without a gap or an overlap.
    const int b = int(1.6f * k.GetCharHeightPixels() + 0.5);
    int x, y, w, h;
    ControlRect(kLViewPianoSurfaceControlId, x, y, w, h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, b);
    EXPECT_EQ(w, 1200);
    EXPECT_EQ(h, 300 - b);
    // The buttons at the right end, the close button last before its gap.
    int ux, uy, uw, uh, cx, cy, cw, chh;
    ControlRect(LViewEmbeddedPianoKeyboard::kUndockId, ux, uy, uw, uh);
    ControlRect(LViewEmbeddedPianoKeyboard::kCloseId, cx, cy, cw, chh);
    const int gap = int(1.25f * k.GetCharWidthPixels() + 0.5);
    // Native buttons keep a bezel inset around the cell.
    const int inset = (cw - (b - 4)) / 2;
    EXPECT_GE(inset, 0);
    EXPECT_EQ(uw, cw);
    // Read from the right edge: a gap, the close button's cell of b - 4, another gap, then the
    // undock button's cell. Both cells have the same size although the undock image is 4 pixels
    // smaller, which is why the same inset serves for both.
    EXPECT_EQ(cx + inset + (b - 4) + gap, 1200);
    EXPECT_EQ(ux + inset + (b - 4) + gap, cx + inset);
}

// Builds the keyboard by hand instead of through Open, which would give it its full size at once
// and never pass through the narrow state.
TEST_F(LViewEmbeddedPianoKeyboardTest, TheCaptionComesBackWhenATinyKeyboardIsWidened)
{
    // The main window embeds it at 1 x 1, where the narrow row hides the
    // caption, and only later gives it its room.
    LEmbeddedPianoEventMessage ids(11, 12, 15, 16);
    ids.layout = 18;
    keyboard = new LViewEmbeddedPianoKeyboard(host.GetRootView(), ids, &range);
    keyboard->Init(host, 1, 1);
    Drain();
    PView* caption = keyboard->GetControlHandle(LViewEmbeddedPianoKeyboard::kCaptionId);
    ASSERT_NE(caption, nullptr);
    keyboard->MovePixels(0, 0, 1200, 300);
    Drain();
    ASSERT_NE(keyboard->GetCaptionRow(), nullptr);
    // The narrow state has to be worked out again on each resize; if it stuck from the 1 x 1 size,
    // the caption would stay hidden.
    EXPECT_FALSE(keyboard->GetCaptionRow()->bNarrow);
    EXPECT_TRUE(keyboard->_IsControlVisible(caption));

    // Hidden with its bar and shown again with it.
    keyboard->Command(kLViewPianoCmCaptionShow, 0);
    EXPECT_FALSE(keyboard->_IsControlVisible(caption));
    keyboard->Command(kLViewPianoCmCaptionShow, 0);
    EXPECT_TRUE(keyboard->_IsControlVisible(caption));

    // Too narrow for it: gone again.
    keyboard->MovePixels(0, 0, 40, 300);
    Drain();
    EXPECT_FALSE(keyboard->_IsControlVisible(caption));
}

// Beside the keys the panel is a grid of two columns and three rows, and hiding it must hand its
// width to the scroller.
TEST_F(LViewEmbeddedPianoKeyboardTest, ThePanelIsAGridBesideTheKeysAndCanBeHidden)
{
    LViewEmbeddedPianoKeyboard& k = Open();
    const float p2 = float(2 * Surface().MapCharacterUnitsToPixelsY(3.6f));
    const float panelHeight = float(Surface().MapCharacterUnitsToPixelsY(11.5f));
    EXPECT_EQ(Panel().box, LTestBox(0, 0, p2, panelHeight));
    LView& scroller = View(Surface().scrollerHandle);
    EXPECT_EQ(scroller.box.left, p2);

    const float m = float(Surface().MapCharacterUnitsToPixelsX(0.8f));
    const float v = float(Surface().MapCharacterUnitsToPixelsY(0.4f));
    // Two margins of m and a 2-pixel space between the columns are taken from the panel's width
    // and the rest is halved, so m + s + 2 + s + m is p2 again.
    const float s = (p2 - (2 * m + 2)) * 0.5f;
    // Rows start at the panel's top edge and advance by s + v. The lowering button of each pair,
    // 2102 and 2104, stands in the left column.
    const struct {
        int id;
        float x, y;
    } grid[] = {{2102, m, 0},
                {2101, m + s + 2, 0},
                {2104, m, s + v},
                {2103, m + s + 2, s + v},
                {2105, m, 2 * (s + v)},
                {2106, m + s + 2, 2 * (s + v)}};
    for (const auto& g : grid) {
        SCOPED_TRACE(g.id);
        EXPECT_EQ(Panel().FindChild(g.id)->box, LTestBox(g.x, g.y, g.x + s, g.y + s));
    }
    // The help button gets no cell in the grid; its empty box keeps it from covering another
    // button.
    EXPECT_TRUE(Panel().FindChild(2107)->box.IsEmpty());

    k.Command(kLViewPianoCmPanelShow, 0);
    EXPECT_EQ(Setting("bShowPanel"), "0");
    EXPECT_TRUE(Panel().box.IsEmpty());
    EXPECT_EQ(scroller.box.left, 0);
    EXPECT_EQ(scroller.box.GetWidth(), Surface().box.GetWidth());
    EXPECT_TRUE(Keys().shortKeys);

    k.Command(kLViewPianoCmPanelShow, 0);
    EXPECT_EQ(Setting("bShowPanel"), "1");
    EXPECT_EQ(Panel().FindChild(2106)->box, LTestBox(m + s + 2, 2 * (s + v), m + 2 * s + 2, 2 * (s + v) + s));
    EXPECT_EQ(scroller.box.left, p2);

    // The choice outlives the keyboard.
    LUserSettingSetString("VPKSettings", "bShowPanel", "0");
    LViewEmbeddedPianoKeyboardSurface next;
    // The surface is never initialised here, so the value can come only from the stored setting
    // read during construction.
    EXPECT_FALSE(next.showPanel);
}

// Each toggle does two things: it lays the keyboard out again, with the surface taking the whole
// 300 pixels while the bar is hidden, and it reports the new state to the owner.
TEST_F(LViewEmbeddedPianoKeyboardTest, TheCaptionBarTogglesAndTellsTheOwner)
{
    LViewEmbeddedPianoKeyboard& k = Open();
    k.Command(kLViewPianoCmCaptionShow, 0);
    EXPECT_FALSE(k.IsCaptionShown());
    int x, y, w, h;
    ControlRect(kLViewPianoSurfaceControlId, x, y, w, h);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(h, 300);
    EXPECT_FALSE(k._IsControlVisible(k.GetControlHandle(LViewEmbeddedPianoKeyboard::kUndockId)));
    k.Command(kLViewPianoCmCaptionShow, 0);
    EXPECT_TRUE(k._IsControlVisible(k.GetControlHandle(LViewEmbeddedPianoKeyboard::kCloseId)));
    ControlRect(kLViewPianoSurfaceControlId, x, y, w, h);
    EXPECT_GT(y, 0);
    EXPECT_EQ(receiver.messages, (std::vector<Message>{{18, 0, 0}, {18, 0, 1}}));

    // The scroller's report, as the layout message's second kind.
    receiver.messages.clear();
    // 0x801 and 0x800 are what the surface sends when the scroll bar appears and disappears; they
    // arrive as state 1 and state 0.
    k.Command(kLViewPianoSurfaceControlId, 0x801);
    k.Command(kLViewPianoSurfaceControlId, 0x800);
    EXPECT_EQ(receiver.messages, (std::vector<Message>{{18, 1, 1}, {18, 1, 0}}));
}

TEST_F(LViewEmbeddedPianoKeyboardTest, WithoutALayoutIdTheCaptionReportAndMenuDoNothing)
{
    int popUps = 0;
    // Stands in for showing a menu: it counts the attempts and returns an empty choice, so a menu
    // opened by mistake fails the count below.
    PMenuSetPopUpTracker([&](PMenu*) {
        ++popUps;
        return PMenuChoice{};
    });
    LViewEmbeddedPianoKeyboard& k = Open(-1);
    // Without a layout id the toggle is ignored altogether, not just left unreported, so the
    // caption must still be shown at the end.
    k.Command(kLViewPianoCmCaptionShow, 0);
    k.Command(kLViewPianoSurfaceControlId, 0x801);
    k.Command(kLViewPianoSurfaceControlId, 0x400);
    EXPECT_TRUE(k.IsCaptionShown());
    EXPECT_EQ(popUps, 0);
    EXPECT_TRUE(receiver.messages.empty());
}

TEST_F(LViewEmbeddedPianoKeyboardTest, NotesUndockAndCloseReachTheOwner)
{
    LViewEmbeddedPianoKeyboard& k = Open();
    // Octave 4 makes A the note 60. Z then lowers the octave to 3, whose lowest note is 12 x (3 +
    // 1) = 48, and W lies one semitone above it, hence 49 in the second message.
    EXPECT_TRUE(k.HandleKeyDown(LKey('A')));
    // The clock advances in microseconds: 120000 is 120 ms, so the next message carries 50120.
    clock.Advance(120000);
    EXPECT_TRUE(k.HandleKeyDown(LKey('Z')));
    EXPECT_TRUE(k.HandleKeyUp(LKey('W')));
    EXPECT_FALSE(k.HandleKeyUp(LKey('Z')));
    k.Command(LViewEmbeddedPianoKeyboard::kUndockId, 0);
    k.Command(LViewEmbeddedPianoKeyboard::kCloseId, 0);
    // The close button and the close command end in the same message, so 16 is expected twice.
    k.Command(kLViewPianoCmClose, 0);
    EXPECT_EQ(receiver.messages, (std::vector<Message>{
                                     {11, 60, 50000}, {12, 49, 50120}, {15, 0, 0}, {16, 0, 0}, {16, 0, 0}}));
}

TEST_F(LViewEmbeddedPianoKeyboardTest, TheMenuShowsTheStateAndItsChoicesComeBackAsCommands)
{
    std::vector<std::string> titles;
    std::vector<int> checked;
    int choose = kLViewPianoCmPanelShow;
    // Both lists are rebuilt on each pop-up and so describe the latest menu. The returned choice
    // is the item whose tag equals choose, which the test changes between pop-ups.
    PMenuSetPopUpTracker([&](PMenu* menu) {
        titles.clear();
        checked.clear();
        PMenuChoice choice;
        for (unsigned long i = 0; i < menu->GetItemCount(); ++i) {
            titles.push_back(menu->IsSeparatorItem(i) ? "-" : menu->GetItemTitle(i));
            if (menu->GetItemState(i) == 1)
                checked.push_back(menu->GetItemTag(i));
            if (menu->GetItemTag(i) == choose)
                choice = PMenuChoice{menu, long(i), choose};
        }
        return choice;
    });
    LViewEmbeddedPianoKeyboard& k = Open();
    k.Command(kLViewPianoSurfaceControlId, 0x400);
    EXPECT_EQ(titles, (std::vector<std::string>{"Move the octave up (X)", "Move the octave down (Z)",
                                                "Increase the key width", "Decrease the key width",
                                                "Set key width to default", "Toggle the display of key texts", "-",
                                                "Show caption bar", "Show control panel", "-", "Undock", "Close"}));
    // The tracker runs before its choice is carried out, so this first menu still shows the panel
    // ticked. The choice then hides the panel, and 6007 is missing from the second menu's ticks.
    EXPECT_EQ(checked, (std::vector<int>{6005, 6006, 6007}));
    EXPECT_FALSE(Surface().showPanel);

    choose = LViewEmbeddedPianoKeyboard::kUndockId;
    k.Command(kLViewPianoSurfaceControlId, 0x400);
    EXPECT_EQ(checked, (std::vector<int>{6005, 6006}));
    // One message for two choices: hiding the panel stays inside the keyboard, while undocking is
    // passed to the owner.
    EXPECT_EQ(receiver.messages, (std::vector<Message>{{15, 0, 0}}));
}
