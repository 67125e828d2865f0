// The main window's messages and timers, its on-screen keyboards as MIDI
// input and the placing of floating windows, on the null backend.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/dialogs/MVPartsDialog.h"
#include "app/dialogs/MVScoreSettingsDialog.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVOnscreenKeyboard.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"
#include "mac/windows/LInterWinMessage.h"
#include "mac/windows/LMonitorInfo.h"
#include "mac/drawing/LPaintTypes.h"
#include "platform/core/PClock.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVFloatingPlace.h"
#include "tests/support/MVNoteList.h"
#include "tests/support/ScratchHome.h"

namespace {

int gLiveKeyboards = 0;
int gLivePartsDialogs = 0;
int gLiveScoreDialogs = 0;

class CountedKeyboard : public MVOnscreenKeyboard {
public:
    CountedKeyboard(PView* owner, LViewPianoKeyboardKeyRange* range) : MVOnscreenKeyboard(owner, 11, 12, range, 17)
    {
        ++gLiveKeyboards;
    }
    ~CountedKeyboard() override { --gLiveKeyboards; }
};

class CountedPartsDialog : public MVPartsDialog {
public:
    CountedPartsDialog(MainDialog* owner, MVEditorView* editor) : MVPartsDialog(owner, editor) { ++gLivePartsDialogs; }
    ~CountedPartsDialog() override { --gLivePartsDialogs; }
};

class CountedScoreDialog : public MVScoreSettingsDialog {
public:
    CountedScoreDialog(MainDialog* owner, MVEditorView* editor) : MVScoreSettingsDialog(owner, editor)
    {
        ++gLiveScoreDialogs;
    }
    ~CountedScoreDialog() override { --gLiveScoreDialogs; }
};

class CountingMain : public MainDialog {
public:
    MVOnscreenKeyboard* NewOnscreenKeyboardWindow() override
    {
        ++made;
        if (productKeyboards)
            return MainDialog::NewOnscreenKeyboardWindow();
        return new CountedKeyboard(GetRootView(), &dockedKeyboardRange);
    }
    MVPartsDialog* NewPartsDialog(MVEditorView* editor) override { return new CountedPartsDialog(this, editor); }
    MVScoreSettingsDialog* NewScoreSettingsDialog(MVEditorView* editor) override
    {
        return new CountedScoreDialog(this, editor);
    }
    int made = 0;
    bool productKeyboards = false;
};

class MVMainDialogKeyboardsTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
        gLiveKeyboards = gLivePartsDialogs = gLiveScoreDialogs = 0;
        // The keyboard's stamps read the process clock: the loop's one.
        m_clockInstall = new PClockInstallation(m_clock);
        // No keyboard of the machine's joins in; a test attaches its own.
        PMidiInput::SetMemoryOnly(true);
        main = new CountingMain;
        ASSERT_TRUE(main->MainWindowInit());
        Drain();
        MVCallLog::pLog = &log;
    }
    void TearDown() override
    {
        MVCallLog::pLog = nullptr;
        if (!main->IsMainWindowDestroyed())
            main->MainWindowDestroy();
        delete main;
        PMidiInput::SetMemoryOnly(false);
        PMidiInput::SetMemorySourceCount(0);
        delete m_clockInstall;
        EXPECT_EQ(gLiveKeyboards, 0);
        EXPECT_EQ(gLivePartsDialogs, 0);
        EXPECT_EQ(gLiveScoreDialogs, 0);
        LMacWindowFixture::TearDown();
        m_scratch.Restore();
    }
    void OpenScore()
    {
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        Drain();
        log.Clear();
    }
    // The loop turned until timers due after ms have fired.
    void Pass(int64_t ms)
    {
        m_clock.Advance(ms * 1000);
        for (int i = 0; i < 5; ++i)
            Loop()->RunOnce(0);
    }
    std::vector<std::string> Calls(const char* prefix)
    {
        std::vector<std::string> out;
        for (uint64_t i = 0; i < log.GetCount(); ++i)
            if (std::string(log[i]).rfind(prefix, 0) == 0)
                out.push_back(log[i]);
        return out;
    }
    MVOnscreenKeyboard* Floating() { return dynamic_cast<MVOnscreenKeyboard*>(main->pKeyboardWindow); }
    std::string Setting(const char* name)
    {
        char text[260] = {};
        LUserSettingGetString("Settings", name, "", text);
        return text;
    }

    testsupport::ScratchHome m_scratch{"MVMainDialogKeyboardsTest."};
    CountingMain* main = nullptr;
    PClockInstallation* m_clockInstall = nullptr;
    LStringListTemplate<char> log;
};

TEST_F(MVMainDialogKeyboardsTest, MessagesSetToolAndVoiceAndIgnoreWhatIsNotTheirs)
{
    OpenScore();
    PView* scoreView = main->pFocusedView->GetView();
    ASSERT_NE(scoreView, nullptr);
    PWindow* window = scoreView->GetWindow();
    ASSERT_NE(window, nullptr);
    // A toolbox button took the focus; the tool gives it back to the score.
    window->MakeFirstResponder(nullptr);
    main->EvInterWinMessage(1, 14, 0);
    EXPECT_EQ(main->nToolID, 14u);
    EXPECT_EQ(window->GetFirstResponder(), scoreView);
    main->EvInterWinMessage(14, 2, 0);
    EXPECT_EQ(main->pFocusedView->nActiveVoice, 2u);
    window->MakeFirstResponder(nullptr);

    // Out of range or unknown: nothing changes.
    struct Case {
        int id;
        long a;
    };
    for (const Case& c : {Case{1, -1}, Case{1, 0}, Case{1, 100000}, Case{14, 4}, Case{14, -1}, Case{2, 1},
                          Case{90, 0}, Case{221, 0}, Case{13, 60}}) {
        main->EvInterWinMessage(c.id, c.a, 0);
        EXPECT_EQ(main->nToolID, 14u) << c.id << " " << c.a;
        EXPECT_EQ(main->pFocusedView->nActiveVoice, 2u) << c.id << " " << c.a;
        EXPECT_EQ(window->GetFirstResponder(), nullptr) << c.id << " " << c.a;
    }
    log.Clear();
    for (int id : {4, 1, 2, 5, 6, 7, 55})
        main->EvTimer(id);
    EXPECT_EQ(log.GetCount(), 0u);
    EXPECT_EQ(main->pKeyboardWindow, nullptr);
}

TEST_F(MVMainDialogKeyboardsTest, DockedKeyNotesAreStampedFromTheOpening)
{
    OpenScore();
    main->Command(2078, 0);
    ASSERT_TRUE(main->bKeyboardDocked);
    EXPECT_TRUE(main->bKeyboardShown);
    m_clock.Advance(1'500'000);
    main->EvInterWinMessage(11, 60, 0);
    main->EvInterWinMessage(12, 60, 0);
    main->EvInterWinMessage(11, 300, 0); // no such note
    EXPECT_EQ(Calls("MidiInput"),
              (std::vector<std::string>{"MidiInput 2880 0x91 60 100", "MidiInput 2880 0x81 60 100"}));

    // The tick formula at other tempi and times.
    EXPECT_EQ(MainDialog::KeyboardNoteEvent(60.0f, 1000, true, 61).tick, 960);
    EXPECT_EQ(MainDialog::KeyboardNoteEvent(90.0f, 333, false, 61).tick, 479);
    EXPECT_EQ(MainDialog::KeyboardNoteEvent(120.0f, 0, true, 0).userValue, kMidiUserValueNone);
}

TEST_F(MVMainDialogKeyboardsTest, ClosingTheLastScoreClosesTheDockedKeyboard)
{
    OpenScore();
    main->Command(2078, 0);
    ASSERT_TRUE(main->bKeyboardDocked);
    ASSERT_TRUE(main->pDockedKeyboardWindow->IsWindowVisible());
    main->CloseScoreWindow(main->pFocusedScoreWindow);
    Drain();
    EXPECT_EQ(main->pFocusedScoreWindow, nullptr);
    EXPECT_FALSE(main->bKeyboardDocked);
    EXPECT_FALSE(main->bKeyboardShown);
    EXPECT_FALSE(main->pDockedKeyboardWindow->IsWindowVisible());
    EXPECT_EQ(Setting("szMidiInputDeviceName"), "");
}

TEST_F(MVMainDialogKeyboardsTest, AFloatingKeyboardClosedByHandClearsTheInputDevice)
{
    OpenScore();
    // The keyboard replaces an open MIDI device.
    PMidiInput::SetMemorySourceCount(1);
    ASSERT_TRUE(main->OpenMidiDevice(0, 120));
    PMidiInput::SetMemorySourceCount(0);
    main->Command(2054, 0);
    ASSERT_NE(main->pKeyboardWindow, nullptr);
    EXPECT_FALSE(main->bKeyboardDocked);
    EXPECT_FALSE(main->midiRecorder.IsOpen());
    EXPECT_EQ(Setting("szMidiInputDeviceName"), "Computer Keyboard");
    // Still open at the first watch: nothing changes.
    Pass(3000);
    EXPECT_EQ(Setting("szMidiInputDeviceName"), "Computer Keyboard");
    // The close box.
    Floating()->GetCocoaWindow()->UserClickedCloseBox();
    EXPECT_FALSE(main->pKeyboardWindow->IsOpen());
    Pass(3000);
    EXPECT_EQ(Setting("szMidiInputDeviceName"), "");
    EXPECT_FALSE(main->bKeyboardShown);
    // The watch stopped with it.
    Pass(3000);
    EXPECT_EQ(main->made, 1);

    // Toggling again reopens it.
    main->Command(2054, 0);
    EXPECT_TRUE(main->bKeyboardShown);
    EXPECT_EQ(main->made, 2);
}

TEST_F(MVMainDialogKeyboardsTest, TheFloatingKeyboardIsThePianoBesideTheMainWindow)
{
    main->productKeyboards = true;
    OpenScore();
    main->Command(2054, 0);
    MVOnscreenKeyboard* keyboard = Floating();
    ASSERT_NE(keyboard, nullptr);
    ASSERT_TRUE(keyboard->IsOpen());
    EXPECT_STREQ(keyboard->GetStoredCaption(), "Onscreen Keyboard");
    EXPECT_EQ(keyboard->GetParent(), main);

    // Placed by MoveFloatingWindow, at the right of the main window.
    int kx = -1, ky = -1;
    keyboard->GetWindowPosition(kx, ky);
    EXPECT_EQ(std::make_pair(kx, ky), mvtest::FloatingPlace(*main, *keyboard, kMainDialogKeyboardOffset));

    // Its keys reach the main window as MIDI input, stamped from the
    // opening.
    m_clock.Advance(500'000);
    EXPECT_TRUE(keyboard->EvKeyDown(LKey('A')));
    EXPECT_TRUE(keyboard->EvKeyUp(LKey('A')));
    EXPECT_TRUE(keyboard->EvKeyDown(LKey('W')));
    EXPECT_FALSE(keyboard->EvKeyDown(LKey('Q')));
    EXPECT_EQ(Calls("MidiInput"), (std::vector<std::string>{"MidiInput 960 0x91 60 100", "MidiInput 960 0x81 60 100",
                                                            "MidiInput 960 0x91 61 100"}));

    // Its menu's Dock: the keyboard goes under the scores, the window at
    // the next turn of the loop.
    keyboard->Command(kLViewPianoCmDock, 0);
    EXPECT_EQ(main->pKeyboardWindow, nullptr);
    EXPECT_TRUE(main->bKeyboardDocked);
    EXPECT_FALSE(main->HasTimer(8));
    Pass(0);

    // Floated again and the main window destroyed with a key held down.
    main->EvInterWinMessage(15, 0, 0);
    ASSERT_NE(Floating(), nullptr);
    EXPECT_TRUE(Floating()->EvKeyDown(LKey('S')));
    main->MainWindowDestroy();
    EXPECT_EQ(main->pKeyboardWindow, nullptr);
}

TEST_F(MVMainDialogKeyboardsTest, ANoteOnItsWayFromAKeyboardThatClosedChangesNothing)
{
    OpenScore();
    main->Command(2054, 0);
    MVOnscreenKeyboard* keyboard = Floating();
    ASSERT_NE(keyboard, nullptr);
    LInterWinMessageWindow* receiver = LCocoaWindow::GetThisProperty(main->GetRootView());
    ASSERT_NE(receiver, nullptr);
    const MVScore& score = *main->pFocusedView->pScore;

    // A key pressed, its release on its way from the keyboard: a note.
    EXPECT_TRUE(keyboard->EvKeyDown(LKey('A')));
    m_clock.Advance(500'000);
    ASSERT_TRUE(LIOSEventHandler::Post(receiver, 12, 60, 500, true, keyboard));
    Pass(0);
    const std::string oneNote = mvtest::NoteListText(score);
    ASSERT_NE(oneNote, "");

    // The next release still on its way as the keyboard is closed by hand:
    // input is still on until the watch, yet the score stays as it was.
    EXPECT_TRUE(keyboard->EvKeyDown(LKey('D')));
    m_clock.Advance(500'000);
    ASSERT_TRUE(LIOSEventHandler::Post(receiver, 12, 64, 500, true, keyboard));
    ASSERT_TRUE(LIOSEventHandler::Post(receiver, 11, 65, 0, true, keyboard));
    keyboard->GetCocoaWindow()->UserClickedCloseBox();
    ASSERT_TRUE(main->bMidiInputEnabled);
    log.Clear();
    Pass(0);
    EXPECT_TRUE(Calls("MidiInput").empty());
    EXPECT_EQ(mvtest::NoteListText(score), oneNote);
}

TEST_F(MVMainDialogKeyboardsTest, DockingClosesTheFloatingOneAndStopsTheWatch)
{
    OpenScore();
    main->Command(2054, 0);
    main->OpenOnscreenKeyboard(); // open already: nothing
    EXPECT_EQ(main->made, 1);
    ASSERT_TRUE(main->HasTimer(8));

    main->EvInterWinMessage(17, 0, 0);
    EXPECT_EQ(main->pKeyboardWindow, nullptr);
    EXPECT_FALSE(main->HasTimer(8));
    EXPECT_TRUE(main->bKeyboardDocked);
    EXPECT_TRUE(main->pDockedKeyboardWindow->IsWindowVisible());
    Pass(0);
    EXPECT_EQ(gLiveKeyboards, 0);

    // Floating from the docked keyboard, then docking through the menu.
    main->EvInterWinMessage(15, 0, 0);
    EXPECT_FALSE(main->bKeyboardDocked);
    EXPECT_FALSE(main->pDockedKeyboardWindow->IsWindowVisible());
    ASSERT_NE(main->pKeyboardWindow, nullptr);
    EXPECT_TRUE(main->HasTimer(8));
    main->Command(2078, 0);
    EXPECT_EQ(main->pKeyboardWindow, nullptr);
    EXPECT_FALSE(main->HasTimer(8));
    EXPECT_TRUE(main->bKeyboardDocked);

    // Closing from the docked keyboard.
    main->EvInterWinMessage(16, 0, 0);
    EXPECT_FALSE(main->bKeyboardShown);
    EXPECT_FALSE(main->bKeyboardDocked);
    EXPECT_FALSE(main->pDockedKeyboardWindow->IsWindowVisible());
}

TEST_F(MVMainDialogKeyboardsTest, StepInputEndsWithTheKeyboardUnlessADeviceIsOpen)
{
    OpenScore();
    std::snprintf(main->szMetronomeOutputName, sizeof main->szMetronomeOutputName, "%s",
                  LSoundPlayerLLCA::kVirtualOutput);
    main->bMidiInputMetronome = true;
    main->Command(2054, 0);
    EXPECT_TRUE(main->bMidiInputMetronomeSounding);
    EXPECT_TRUE(main->metronomeSound.IsPlaying());
    EXPECT_STREQ(main->StatusBarGetText(1), "Computer Keyboard: Connected");
    // Docked: the metronome sounds on, not started again.
    const long long heard = main->metronomeSound.GetLayer().GetPositionSample();
    main->EvInterWinMessage(17, 0, 0);
    EXPECT_TRUE(main->metronomeSound.IsPlaying());
    EXPECT_GE(main->metronomeSound.GetLayer().GetPositionSample(), heard);

    // Closed with a device open: that stays the input.
    PMidiInput::SetMemorySourceCount(1);
    main->EvInterWinMessage(16, 0, 0);
    EXPECT_TRUE(main->bMidiInputEnabled);
    EXPECT_TRUE(main->midiRecorder.IsOpen());
    EXPECT_TRUE(main->bMidiInputMetronomeSounding);
    EXPECT_STREQ(main->StatusBarGetText(1), "Memory MIDI Input: Connected");
    EXPECT_EQ(Setting("szMidiInputDeviceName"), "Memory MIDI Input");

    // Without one: no input, no caret, no metronome.
    PMidiInput::SetMemorySourceCount(0);
    main->Command(2078, 0);
    EXPECT_FALSE(main->midiRecorder.IsOpen()) << "the keyboard takes over";
    EXPECT_TRUE(main->bMidiInputEnabled);
    main->pFocusedView->MidiInputEnableCaret();
    main->EvInterWinMessage(16, 0, 0);
    EXPECT_FALSE(main->bMidiInputEnabled);
    EXPECT_FALSE(main->bMidiInputMetronomeSounding);
    EXPECT_FALSE(main->metronomeSound.IsPlaying());
    // Keys of a closed keyboard are no input.
    main->EvInterWinMessage(11, 60, 0);
    EXPECT_TRUE(main->pFocusedView->vecHeldNotes.GetCount() == 0);

    // The floating one found closed by the watch ends it the same way.
    main->Command(2054, 0);
    EXPECT_TRUE(main->bMidiInputMetronomeSounding);
    Floating()->GetCocoaWindow()->UserClickedCloseBox();
    Pass(3000);
    EXPECT_FALSE(main->bMidiInputEnabled);
    EXPECT_FALSE(main->bMidiInputMetronomeSounding);
}

TEST_F(MVMainDialogKeyboardsTest, ToggledKeyboardsAreFreedAtTheNextTurnOfTheLoop)
{
    OpenScore();
    for (int i = 0; i < 1000; ++i) {
        main->Command(2054, 0);
        main->Command(2054, 0);
        Pass(0);
        ASSERT_LE(gLiveKeyboards, 0) << i;
    }
    EXPECT_EQ(main->made, 1000);
}

TEST_F(MVMainDialogKeyboardsTest, WithoutAScoreTheKeyboardOnlyShowsTheTip)
{
    main->Command(2054, 0);
    EXPECT_EQ(main->made, 0);
    EXPECT_FALSE(main->bKeyboardShown);
}

TEST_F(MVMainDialogKeyboardsTest, ThePartsAndSettingsDialogsOpenOnceAndToggle)
{
    main->Command(1021, 0);
    EXPECT_EQ(main->pPartsDialog, nullptr);
    OpenScore();
    main->Command(1021, 0);
    ASSERT_NE(main->pPartsDialog, nullptr);
    EXPECT_FALSE(main->bPartsDialogClosed);
    MVPartsDialog* first = main->pPartsDialog;
    main->Command(1200, 0); // open already: nothing
    EXPECT_EQ(main->pPartsDialog, first);
    main->Command(1021, 0);
    EXPECT_TRUE(main->bPartsDialogClosed);
    main->Command(3001, 0);
    EXPECT_FALSE(main->bPartsDialogClosed);
    main->Command(1021, 0);
    main->Command(1200, 0);
    EXPECT_FALSE(main->bPartsDialogClosed);

    main->Command(1019, 0);
    EXPECT_FALSE(main->bScoreDialogClosed);
    main->Command(1124, 0);
    EXPECT_TRUE(main->bScoreDialogClosed);
    EXPECT_EQ(Calls("PartsDialog.Open").size(), 3u);
    EXPECT_EQ(Calls("ScoreDialog.Open").size(), 1u);
    // Toggled many times, the replaced ones go at the next turn: never
    // more than the one of each kind that is held.
    for (int i = 0; i < 1000; ++i) {
        main->Command(1021, 0);
        main->Command(1019, 0);
        Pass(0);
        ASSERT_EQ(gLivePartsDialogs, 1) << i;
        ASSERT_EQ(gLiveScoreDialogs, 1) << i;
    }
    EXPECT_EQ(Calls("PartsDialog.Open").size(), 503u);
    EXPECT_EQ(Calls("ScoreDialog.Open").size(), 501u);
}

TEST(MVMainDialogFloatingWindow, PlacedBesideTheMainWindowInsideItsScreen)
{
    struct Case {
        double scale;
        LRectangle main;
        int fw, fh, offset;
        bool left;
        int x, y;
    };
    const LRectangle screen{0, 0, 1440, 900};
    const Case cases[] = {
        // Room at the right: gap trunc(4 s), offset trunc(2 s offset) down.
        {1.0, {100, 100, 700, 600}, 200, 150, 98, false, 704, 296},
        {2.0, {100, 100, 700, 400}, 200, 150, 98, false, 708, 492},
        // Would leave the screen to the right: right edge less trunc(6 s).
        {1.0, {100, 100, 1400, 600}, 200, 150, 0, false, 1440 - 6 - 200, 100},
        {2.0, {100, 100, 1400, 600}, 200, 150, 0, false, 1440 - 12 - 200, 100},
        // Left of a main window at the screen's left edge: the left margin.
        {1.0, {0, 100, 700, 600}, 200, 150, 0, true, 6, 100},
        {2.0, {0, 100, 700, 600}, 200, 150, 0, true, 12, 100},
        // Too low: the bottom less the margin; at the top: the margin.
        {1.0, {100, 800, 700, 890}, 200, 150, 10, false, 704, 900 - 6 - 150},
        {2.0, {100, 0, 700, 600}, 200, 150, 0, false, 708, 12},
        // Larger than the screen: the corner stays on it.
        {1.0, {100, 100, 700, 600}, 2000, 1200, 0, false, 6, 6},
    };
    for (const Case& c : cases) {
        int x = 0, y = 0;
        MainDialog::FloatingWindowPlace(c.main, c.fw, c.fh, c.scale, screen, c.offset, c.left, x, y);
        EXPECT_EQ(x, c.x) << c.scale << " " << c.main.left << " " << c.main.right;
        EXPECT_EQ(y, c.y) << c.scale << " " << c.main.top << " " << c.offset;
    }
    // Another screen's origin.
    const LRectangle second{1440, -200, 2880, 700};
    int x = 0, y = 0;
    MainDialog::FloatingWindowPlace({1500, -300, 2000, 300}, 300, 200, 1.0, second, 0, true, x, y);
    EXPECT_EQ(x, 1446);
    EXPECT_EQ(y, -194);
}

} // namespace
