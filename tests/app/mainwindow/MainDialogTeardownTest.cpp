// The main window's teardown under the sanitizers: the parts and score
// settings windows opened and closed twice, a tab closed from a handler of
// its own window, and the order in which the destructor frees what is left.
// A leak or a second free fails the run through ASan and LSan.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/dialogs/MVPartsDialog.h"
#include "app/dialogs/MVScoreSettingsDialog.h"
#include "app/mainwindow/MVMainDialogMembers.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "app/tools/MVOperation.h"
#include "library/sound/LSoundCache.h"
#include "platform/sound/PMidiInput.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/ScratchHome.h"

namespace {

std::vector<std::string> gFreed;

// What was freed, in the log the stand-ins of the players write to.
void Freed(const char* name)
{
    gFreed.push_back(name);
    MVCallLog::Add(name);
}

class FreedWindow : public MVOwnedWindow {
public:
    explicit FreedWindow(const char* name) : m_name(name) {}
    ~FreedWindow() override { Freed(m_name); }

private:
    const char* m_name;
};

class FreedDockedKeyboard : public LEmbeddedWindow {
public:
    FreedDockedKeyboard() : LEmbeddedWindow(false, false, false) {}
    void InitDialog() override {}
    ~FreedDockedKeyboard() override { Freed("docked keyboard"); }
};

class FreedPartsDialog : public MVPartsDialog {
public:
    ~FreedPartsDialog() override { Freed("parts dialog"); }
};

class FreedScoreDialog : public MVScoreDialog {
public:
    ~FreedScoreDialog() override { Freed("score settings dialog"); }
};

// Closes the tab of its own view from inside the view's message handler,
// which goes on with the view once it returns.
class ClosingOperation : public MVOperation {
public:
    ClosingOperation(MainDialog& main, MVScoreWindow& window) : m_main(main), m_window(window) {}
    int GetOperationType() override { return 0; }
    MVOperationState HandleCommand(int, long, long) override
    {
        m_main.CloseScoreWindow(&m_window);
        return MVOperationFinished;
    }

private:
    MainDialog& m_main;
    MVScoreWindow& m_window;
};

class MainDialogTeardownTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
        gFreed.clear();
        main = new MainDialog;
        ASSERT_TRUE(main->MainWindowInit());
        Drain();
    }
    void TearDown() override
    {
        Quit();
        LMacWindowFixture::TearDown();
        m_scratch.Restore();
    }
    void Quit()
    {
        if (!main)
            return;
        if (!main->IsMainWindowDestroyed())
            main->MainWindowDestroy();
        delete main;
        main = nullptr;
    }
    MVScoreWindow* Open()
    {
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        Drain();
        return w;
    }

    testsupport::ScratchHome m_scratch{"MainDialogTeardownTest."};
    MainDialog* main = nullptr;
};

TEST_F(MainDialogTeardownTest, SettingsAndPartsOpenedAndClosedTwiceThenQuitWithTheSecondOpen)
{
    Open();
    for (int round = 0; round < 2; ++round) {
        main->CmScoreSettings();
        Drain();
        ASSERT_NE(dynamic_cast<MVScoreSettingsDialog*>(main->pScoreDialog), nullptr);
        EXPECT_FALSE(main->bScoreDialogClosed);
        main->CmParts();
        Drain();
        ASSERT_NE(main->pPartsDialog, nullptr);
        EXPECT_FALSE(main->bPartsDialogClosed);
        main->CmScoreSettings();
        main->CmParts();
        Drain();
        EXPECT_TRUE(main->bScoreDialogClosed);
        EXPECT_TRUE(main->bPartsDialogClosed);
    }
    // Open once more: the quit finds both windows up.
    main->CmScoreSettings();
    main->CmParts();
    Drain();
    EXPECT_FALSE(main->bScoreDialogClosed);
    EXPECT_FALSE(main->bPartsDialogClosed);
    Quit();
}

TEST_F(MainDialogTeardownTest, ATabClosedFromItsOwnWindowsHandlerRunsToTheEnd)
{
    MVScoreWindow* a = Open();
    MVScoreWindow* b = Open();
    main->CmScoreSettings();
    Drain();
    b->view.StartOperation(new ClosingOperation(*main, *b));
    ASSERT_NE(b->view.pOperation, nullptr);
    // The handler closes its own tab, then finishes the operation on the
    // closed window's view: the window is still there to finish on.
    b->EvInterWinMessage(1, 0, 0);
    EXPECT_EQ(b->view.pOperation, nullptr);
    EXPECT_EQ(main->scoreWindowPanel.GetFirst(), a);
    EXPECT_EQ(a->pNext, nullptr);
    EXPECT_EQ(main->GetFocusedScoreWindow(), a);
    auto* settings = dynamic_cast<MVScoreSettingsDialog*>(main->pScoreDialog);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetEditor(), &a->view);
    Drain();
    // The last tab closed the same way, then the quit.
    a->view.StartOperation(new ClosingOperation(*main, *a));
    a->EvInterWinMessage(1, 0, 0);
    EXPECT_EQ(main->scoreWindowPanel.GetFirst(), nullptr);
    Quit();
}

TEST_F(MainDialogTeardownTest, TheDestructorFreesWhatIsLeftInItsOrder)
{
    main->MainWindowDestroy();
    // What the window's teardown did not get to: the windows, a recorder
    // still open, a player still playing.
    main->pDockedKeyboardWindow = new FreedDockedKeyboard;
    main->pKeyboardWindow = new FreedWindow("on-screen keyboard");
    main->pTranscriberWindow = new FreedWindow("transcriber");
    main->pPartsDialog = new FreedPartsDialog;
    main->pScoreDialog = new FreedScoreDialog;
    // The recorder is real: it closes its port without a log line.
    PMidiInput::SetMemoryOnly(true);
    ASSERT_TRUE(main->midiRecorder.OpenPort());
    main->midiPlayer.nState = 1;
    LStringListTemplate<char> log;
    MVCallLog::pLog = &log;
    Quit();
    PMidiInput::SetMemoryOnly(false);
    MVCallLog::pLog = nullptr;
    std::vector<std::string> order;
    for (unsigned i = 0; i < log.GetCount(); ++i)
        order.push_back(log[i]);
    EXPECT_EQ(order, (std::vector<std::string>{"docked keyboard", "on-screen keyboard", "transcriber",
                                               "MidiPlayer.Stop", "parts dialog", "score settings dialog"}));
    EXPECT_EQ(gFreed.size(), 5u);
}

uint64_t NoFreeSpace(const char*)
{
    return 0;
}

TEST_F(MainDialogTeardownTest, ATranscriberRunCleansTheSoundCacheOnQuit)
{
    main->CmMusicTranscriber();
    Drain();
    ASSERT_TRUE(main->bTranscriberSoundCacheInitialised);
    const std::string folder = gLSoundCache.GetWorkingFolder();
    ASSERT_FALSE(folder.empty());
    // An item an earlier run left; a full disk lets nothing unreferenced stay.
    const std::string stray = folder + "/7.aud";
    std::ofstream(stray) << "left over";
    ASSERT_EQ(access(stray.c_str(), F_OK), 0);
    gLSoundCache.SetFreeSpaceFunction(&NoFreeSpace);
    main->MainWindowDestroy();
    gLSoundCache.SetFreeSpaceFunction(nullptr);
    EXPECT_NE(access(stray.c_str(), F_OK), 0);
}

} // namespace
