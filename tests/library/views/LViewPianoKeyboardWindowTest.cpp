/*
 * Runs the floating keyboard window against a recording owner window, with a manual clock, a
 * replaced help page opener and, for the menu test, a replaced menu tracker. Keys and commands go
 * into the window; what comes out is read from the keyboard view inside its surface, or from the
 * messages that the receiver attached to the owner collects. Opening and closing finish only when
 * pending events are drained, so the tests drain before they look at the result.
 */
#include "library/views/LViewPianoKeyboardWindow.h"

#include <string>
#include <vector>

#include "library/core/LSettings.h"
#include "mac/controls/LControls.h"
#include "mac/services/LHelpPage.h"
#include "mac/windows/LInterWinMessage.h"
#include "platform/core/PClock.h"
#include "platform/menus/PMenu.h"
#include "platform/menus/PMenuPrivate.h"
#include "platform/windows/PView.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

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

// A global because RecordHelp is passed as a plain function and has no fixture to write to. SetUp
// empties it, so pages from one test do not reach the next.
std::vector<std::string> gHelpPages;

void RecordHelp(PView*, const char* page, void*)
{
    gHelpPages.push_back(page);
}

LKey Shifted(unsigned code)
{
    return LKey(LKeyValueOfCode(code) | kLKeyShift);
}

class LViewPianoKeyboardWindowTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        home.UseOwnXdgFolders();
        // The clock starts at 1000 seconds, which the notes report as 1000000 milliseconds. It
        // moves only when a test advances it, so time stamps can be compared exactly.
        clock.SetWallTime(1000, 0);
        owner.CreateCocoaWindow(600, 400, PWindowStyleTitled | PWindowStyleClosable, false, nullptr);
        owner.InitCommon(kLCocoaDialogCenterScreen, true);
        Drain();
        // The receiver is attached once, with the id for a note down, yet it also gets what the
        // window sends under 12, a note up, and 17, the dock request.
        receiver.HandleInterWinMessage(owner, 11);
        range.low = LViewPianoKeyboardNote(kLPianoKeyA, 0);
        range.high = LViewPianoKeyboardNote(kLPianoKeyC, 8);
        range.firstOctavePosition = 4;
        gHelpPages.clear();
        LSetHelpPageOpener(&RecordHelp, nullptr);
    }
    void TearDown() override
    {
        // The tracker refers to local variables of the test that set it, so it must not outlast
        // that test.
        PMenu::SetPopUpTracker(nullptr);
        LSetHelpPageOpener(nullptr, nullptr);
        // The keyboard goes before the owner it was opened on. A test may have closed it already,
        // so only an open window is destroyed, while the object itself is deleted either way.
        if (keyboard) {
            if (keyboard->IsOpen())
                keyboard->DestroyCommon();
            delete keyboard;
        }
        receiver.InterWinMessageHandlerDestroy();
        owner.DestroyCommon();
        LMacWindowFixture::TearDown();
    }
    // The fixture keeps a single pointer and deletes only that one. A test that opens a second
    // keyboard has to destroy and delete the first, or the pointer to it is lost.
    LViewPianoKeyboard& Open(int dockId)
    {
        keyboard = new LViewPianoKeyboard(owner.GetRootView(), 11, 12, &range, dockId);
        keyboard->OpenModeless(owner.GetRootView(), "Onscreen Keyboard", 150, 14, 150, 14);
        Drain();
        return *keyboard;
    }
    // Looks the view up by its handle on each call, since closing the window removes the view and
    // opening it again builds another. Use it only while the window is open; the result of the
    // lookup is not checked.
    LViewPianoKeyboardView& Keys()
    {
        LViewPianoKeyboardSurface& s = keyboard->GetSurface();
        return *static_cast<LViewPianoKeyboardView*>(s.handleTable->Lookup(s.keyboardHandle));
    }

    testsupport::ScratchHome home{"pianowindow"};
    PManualClock clock;
    // Declared after the clock it refers to, so it is destroyed first and the installation ends
    // before the clock does.
    PClockInstallation clockInstall{clock};
    LRecordingWindow owner;
    Receiver receiver;
    LViewPianoKeyboardKeyRange range;
    LViewPianoKeyboard* keyboard = nullptr;
};

} // namespace

TEST_F(LViewPianoKeyboardWindowTest, OpensWithTheSurfaceFillingTheContentAndTheRangeGiven)
{
    LViewPianoKeyboard& k = Open(17);
    ASSERT_TRUE(k.IsOpen());
    EXPECT_STREQ(k.GetStoredCaption(), "Onscreen Keyboard");
    EXPECT_TRUE(k.GetCocoaWindow()->IsMiniaturizeButtonHidden());
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // beginning of the status text and leaves the rest open.
    EXPECT_EQ(std::string(k.StatusBarGetText(0)).rfind("Duveziz ", 0), 0u);
    EXPECT_EQ(Keys().lowKey, kLPianoKeyA);
    EXPECT_EQ(Keys().lowOctave, 0);
    EXPECT_EQ(Keys().highOctave, 8);
    EXPECT_EQ(Keys().octavePosition, 4);

    int x = 0, y = 0, w = 0, h = 0;
    k.GetClientSize(w, h);
    // LayoutBase receives the whole client size and leaves in the four variables the area the
    // surface has to fill. The control's values start at -1 so that a call that fills in nothing
    // cannot pass as a match.
    k.LayoutBase(x, y, w, h);
    int cx = -1, cy = -1, cw = -1, ch = -1;
    k.GetControlPixels(kLViewPianoSurfaceControlId, cx, cy, cw, ch);
    EXPECT_EQ(cx, x);
    EXPECT_EQ(cy, y);
    EXPECT_EQ(cw, w);
    EXPECT_EQ(ch, h);
    EXPECT_EQ(k.GetSurface().box.GetWidth(), float(w));
}

TEST_F(LViewPianoKeyboardWindowTest, ComputerKeysSendTimedNotesToTheOwner)
{
    LViewPianoKeyboard& k = Open(17);
    EXPECT_TRUE(k.HandleKeyDown(LKey('A')));
    clock.Advance(250000);
    EXPECT_TRUE(k.HandleKeyUp(LKey('A')));
    ASSERT_EQ(receiver.messages.size(), 2u);
    // A note down carries the time in milliseconds, a note up the time since that note went down:
    // 250000 microseconds later is 250.
    EXPECT_EQ(receiver.messages[0], (Message{11, 60, 1000000}));
    EXPECT_EQ(receiver.messages[1], (Message{12, 60, 250}));

    // The last key of the row plays the F sharp above the next octave's F.
    receiver.messages.clear();
    // Offsets 18 and 16 from C4, note 60, give 78 and 76.
    EXPECT_TRUE(k.HandleKeyDown(LKey(']')));
    EXPECT_TRUE(k.HandleKeyDown(LKey(';')));
    ASSERT_EQ(receiver.messages.size(), 2u);
    EXPECT_EQ(receiver.messages[0].first, 78);
    EXPECT_EQ(receiver.messages[1].first, 76);

    // The release takes the octave of its own moment.
    receiver.messages.clear();
    EXPECT_TRUE(k.HandleKeyDown(LKey('A')));
    // X moves the octave up while A is held and sends no message itself. The release is therefore
    // note 72, not the 60 that was started, and with no start time for 72 its duration is the
    // whole clock value, 1000000 + 250.
    EXPECT_TRUE(k.HandleKeyDown(LKey('X')));
    EXPECT_TRUE(k.HandleKeyUp(LKey('A')));
    ASSERT_EQ(receiver.messages.size(), 2u);
    EXPECT_EQ(receiver.messages[1].id, 12);
    EXPECT_EQ(receiver.messages[1].first, 72);
    // A note never started is timed from zero.
    EXPECT_EQ(receiver.messages[1].second, 1000250);
}

TEST_F(LViewPianoKeyboardWindowTest, OctaveKeysNeedShiftOnTheArrows)
{
    LViewPianoKeyboard& k = Open(17);
    // The rows build on each other, starting from position 4: each expected position includes the
    // moves of the rows before it, so their order cannot be changed freely.
    const struct {
        LKey key;
        bool used;
        int position;
    } cases[] = {
        {Shifted(kLKeyCodeUp), true, 5},    {LKey(LKeyValueOfCode(kLKeyCodeUp)), false, 5},
        {Shifted(kLKeyCodeRight), true, 6}, {LKey('Z'), true, 5},
        {Shifted(kLKeyCodeDown), true, 4},  {Shifted(kLKeyCodeLeft), true, 3},
        {LKey('Q'), false, 3},              {LKey('A' | kLKeyShift), false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.GetValue());
        EXPECT_EQ(k.HandleKeyDown(c.key), c.used);
        EXPECT_EQ(Keys().octavePosition, c.position);
    }
    EXPECT_FALSE(k.HandleKeyUp(LKey('X')));
    EXPECT_TRUE(receiver.messages.empty());
}

TEST_F(LViewPianoKeyboardWindowTest, TheRightClickMenuDocksOnlyWithADockId)
{
    int popUps = 0;
    std::vector<std::string> titles;
    // Stands in for the user: it records the titles, checks that the key text item is ticked and
    // picks Dock. If the menu has no such item, the choice stays empty.
    PMenuSetPopUpTracker([&](PMenu* menu) {
        ++popUps;
        titles.clear();
        PMenuChoice choice;
        for (unsigned long i = 0; i < menu->GetItemCount(); ++i) {
            titles.push_back(menu->IsSeparatorItem(i) ? "-" : menu->GetItemTitle(i));
            if (menu->GetItemTag(i) == kLViewPianoCmKeyTextShow) {
                EXPECT_EQ(menu->GetItemState(i), 1);
            }
            if (menu->GetItemTag(i) == kLViewPianoCmDock) {
                choice.menu = menu;
                choice.index = long(i);
                choice.tag = kLViewPianoCmDock;
            }
        }
        return choice;
    });
    LViewPianoKeyboard& k = Open(17);
    k.Command(kLViewPianoSurfaceControlId, 0x400);
    EXPECT_EQ(popUps, 1);
    EXPECT_EQ(titles, (std::vector<std::string>{"Move the octave up (X)", "Move the octave down (Z)",
                                                "Increase the key width", "Decrease the key width",
                                                "Set key width to default", "Toggle the display of key texts", "-",
                                                "Dock", "Close"}));
    ASSERT_EQ(receiver.messages.size(), 1u);
    // The dock id given at construction becomes the message id, with both values zero.
    EXPECT_EQ(receiver.messages[0], (Message{17, 0, 0}));

    // Without a dock id: no menu, and the dock command does nothing.
    k.DestroyCommon();
    delete keyboard;
    keyboard = nullptr;
    receiver.messages.clear();
    LViewPianoKeyboard& plain = Open(-1);
    // The menu bit is combined with a note number here, and still no menu may appear, so the
    // pop-up count stays at 1.
    plain.Command(kLViewPianoSurfaceControlId, 0x400 | 60);
    plain.Command(kLViewPianoCmDock, 0);
    EXPECT_EQ(popUps, 1);
    EXPECT_TRUE(receiver.messages.empty());
}

TEST_F(LViewPianoKeyboardWindowTest, SurfaceNotificationsAndMenuCommands)
{
    LViewPianoKeyboard& k = Open(17);
    // The help button opens the page; the bar report and held notes do nothing.
    k.Command(kLViewPianoSurfaceControlId, 0x1000);
    EXPECT_EQ(gHelpPages, std::vector<std::string>{"midiinput"});
    k.Command(kLViewPianoSurfaceControlId, 0x801);
    // 0x180 is the note down bit together with 0x80. With that extra bit the owner must not be
    // told of a new note.
    k.Command(kLViewPianoSurfaceControlId, 0x180 | 60);
    EXPECT_TRUE(receiver.messages.empty());

    const int width = Keys().octaveWidth;
    k.Command(kLViewPianoCmKeyWidthUp, 0);
    EXPECT_GT(Keys().octaveWidth, width);
    k.Command(kLViewPianoCmKeyWidthDefault, 0);
    EXPECT_EQ(Keys().octaveWidth, width);
    k.Command(kLViewPianoCmKeyWidthDown, 0);
    EXPECT_LT(Keys().octaveWidth, width);
    k.Command(kLViewPianoCmOctaveDown, 0);
    EXPECT_EQ(Keys().octavePosition, 3);
    k.Command(kLViewPianoCmOctaveUp, 0);
    EXPECT_EQ(Keys().octavePosition, 4);
    // The texts start out shown because the scratch home holds no setting, so a single toggle
    // turns them off.
    k.Command(kLViewPianoCmKeyTextShow, 0);
    EXPECT_FALSE(Keys().showKeyTexts);
}

TEST_F(LViewPianoKeyboardWindowTest, CloseStoresTheSizeUnderItsName)
{
    LViewPianoKeyboard& k = Open(17);
    k.Command(kLViewPianoCmClose, 0);
    // The close command only asks for closing: the window is still open when Command returns and
    // goes away during Drain.
    EXPECT_TRUE(k.IsOpen());
    Drain();
    EXPECT_FALSE(k.IsOpen());
    char text[260];
    // The settings section is the caption the window was opened with, so another caption would
    // store its size elsewhere.
    LUserSettingGetString("Onscreen Keyboard", "Maximized", "", text);
    EXPECT_STREQ(text, "0");
    EXPECT_TRUE(k.GetSurface().hostWindow == nullptr);
    EXPECT_EQ(k.GetSurface().GetFirstChild(), nullptr);

    // Opened again, the same object builds its keyboard afresh.
    k.OpenModeless(owner.GetRootView(), "Onscreen Keyboard", 150, 14, 150, 14);
    Drain();
    ASSERT_TRUE(k.IsOpen());
    EXPECT_TRUE(k.HandleKeyDown(LKey('A')));
    ASSERT_EQ(receiver.messages.size(), 1u);
    // Note 60 shows that the new keyboard view starts at position 4 of the given range again.
    EXPECT_EQ(receiver.messages[0].first, 60);
}
