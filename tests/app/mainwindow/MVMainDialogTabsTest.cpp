// The main window's score tabs on the null backend: numbered auto-save
// paths, superscripts on equal captions, where the focus goes when a tab
// closes, scores without pages, the tab commands, and what a score keeps
// or loses when it stops being the focused one.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/commands/MVBarCommands.h"
#include "app/dialogs/MVScoreDialogs.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "library/core/LFile.h"
#include "tests/support/MVMainDialogFixture.h"

namespace {

// Drives a real MainDialog by calling its methods and command ids directly, then reads the outcome
// back from the tab bar, the score window panel and the focused window. A score window's address
// serves as its tab's data tag, which ties the two lists together. TabsMainDialog and the two
// recording dialogs count the calls that leave no other trace, while the fixture opens scores with
// or without pages. The alert script, alert presenter and call log are shared by the whole
// process, so SetUp installs them before the dialog exists and TearDown takes the presenter and
// the log away after it is deleted.
class TabsMainDialog : public MainDialog {
public:
    // Does not call the base, so a test can name a played score with no playback running and still
    // see the stop request.
    void CmStop() override { ++stops; }
    using MainDialog::SaveSession;
    // Counts and then runs the real save. The using line above keeps base overloads of this name
    // callable, which the override would otherwise hide.
    bool SaveSession() override
    {
        ++sessionSaves;
        return MainDialog::SaveSession();
    }
    int stops = 0;
    unsigned sessionSaves = 0;
};

class RecordingPartsDialog : public MVPartsDialog {
public:
    // Packs the flag into one sum: an update with staves adds 1, one without adds 100. A total of
    // 1 therefore proves exactly one update, with staves; one of each kind would give 101.
    void UpdateFromScore(bool staves) override { updates += staves ? 1 : 100; }
    int updates = 0;
};

class RecordingScoreDialog : public MVScoreDialog {
public:
    void UpdateFromScore() override { ++updates; }
    int updates = 0;
};

class MVMainDialogTabsTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        ASSERT_TRUE(m_scratch.Made());
        // Must come before the dialog is made, so that the session folder it uses lies in the
        // scratch home.
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
        mvtest::Alerts() = mvtest::AlertScript();
        LAlert::SetPresenter(mvtest::AnswerScriptedAlert);
        MVCallLog::pLog = &m_log;
        main = new TabsMainDialog;
        ASSERT_TRUE(main->MainWindowInit());
        // Drained before the counter is zeroed, so that session saves made during start-up are not
        // counted.
        Drain();
        // Only the tab commands' saves count.
        main->sessionSaves = 0;
    }
    void TearDown() override
    {
        // A destroyed window must not be destroyed twice, but the object is deleted in either
        // case.
        if (!main->IsMainWindowDestroyed())
            main->MainWindowDestroy();
        delete main;
        // The log is a member of this fixture and dies with it, so the global pointer is cleared,
        // and only after the dialog, whose closing may still write to it, is gone.
        MVCallLog::pLog = nullptr;
        LAlert::SetPresenter(nullptr);
        LMacWindowFixture::TearDown();
        m_scratch.Restore();
    }
    // A blank score in a new focused tab named caption.
    MVScoreWindow* Open(const char* caption)
    {
        // The new window has a tab but no focus yet. It gets its content and layout first, because
        // SetFocusedScore closes a score without pages instead of showing it.
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        w->view.UpdateScene();
        main->tabBar.SetTabTextWithDataTag(reinterpret_cast<unsigned long>(w), caption);
        // Superscripts depend on the captions of all tabs, so they are worked out again once the
        // caption is in place.
        main->UpdateTabsSuperscript();
        main->SetFocusedScore(w);
        return w;
    }
    // A tab whose score was never laid out: it has no pages.
    MVScoreWindow* OpenPageless(const char* caption)
    {
        // Skips the empty score setup and UpdateScene that Open does, which leaves pageCount at 0.
        // The tab stays unfocused, since focusing it would close it.
        MVScoreWindow* w = main->NewScoreWindow();
        main->tabBar.SetTabTextWithDataTag(reinterpret_cast<unsigned long>(w), caption);
        main->UpdateTabsSuperscript();
        return w;
    }
    std::vector<std::string> Superscripts() const
    {
        std::vector<std::string> out;
        for (const LTab* tab = main->tabBar.GetTabs().GetHead(); tab; tab = tab->next)
            out.push_back(tab->superscript);
        return out;
    }
    std::vector<std::string> Captions() const
    {
        std::vector<std::string> out;
        for (const LTab* tab = main->tabBar.GetTabs().GetHead(); tab; tab = tab->next)
            out.push_back(tab->caption);
        return out;
    }
    bool Shown(int id) const { return main->_IsControlVisible(main->GetControlHandle(id)); }
    unsigned Logged(const char* call) const
    {
        unsigned n = 0;
        for (uint64_t i = 0; i < m_log.GetCount(); ++i)
            n += std::string(m_log[i]) == call;
        return n;
    }
    MVScoreWindow* Focused() const { return main->GetFocusedScoreWindow(); }
    // Makes the change through the view's own command path, so the score counts as having unsaved
    // changes when its tab is closed.
    static void Modify(MVScoreWindow* w) { w->view.DoCommand(new MVAppendBarCommand(w->GetScore(), 5.2f, false)); }

    testsupport::ScratchHome m_scratch{"MVMainDialogTabsTest."};
    LStringListTemplate<char> m_log;
    TabsMainDialog* main = nullptr;
};

using Strings = std::vector<std::string>;

TEST_F(MVMainDialogTabsTest, ANewScoreSkipsNumbersOnDiskAndNumbersOfOpenScores)
{
    char folder[260];
    ASSERT_TRUE(LFile::GetUserDataFolderAppSubFolder("Session", folder));
    const std::string session = folder;
    // Only the file's name matters here: it occupies number 1, so the first score opened gets 2
    // and the next gets 3.
    std::ofstream(session + "/Unsaved Score 1.mvd") << "x";
    MVScoreWindow* second = Open("A");
    EXPECT_EQ(std::string(second->view.szAutoSavePath), session + "/Unsaved Score 2.mvd");
    MVScoreWindow* third = main->NewScoreWindow();
    EXPECT_EQ(std::string(third->view.szAutoSavePath), session + "/Unsaved Score 3.mvd");
    EXPECT_EQ(Captions().back(), "Unsaved Score");
    // A new window stays hidden until it is focused.
    EXPECT_FALSE(third->IsWindowVisible());
    EXPECT_EQ(Focused(), second);
    // Once 2 is closed, its number is free again.
    main->CloseScoreWindow(second);
    char next[260];
    // Asks for a path without opening a window. Number 1 is still on disk and 3 still belongs to
    // an open score, so 2 is the lowest one free.
    main->GetUniqueAutoSavePath(next, "Unsaved Score %d");
    EXPECT_EQ(std::string(next), session + "/Unsaved Score 2.mvd");
}

TEST_F(MVMainDialogTabsTest, EqualCaptionsAreNumberedInTabOrder)
{
    // Each caption is counted separately, and one that occurs once gets no number. In A, B, B, A
    // both first occurrences get 1 and both second ones get 2.
    const struct {
        Strings captions;
        Strings superscripts;
    } cases[] = {
        {{"A", "B", "A"}, {"1", "", "2"}},
        {{"Song", "Song", "Song"}, {"1", "2", "3"}},
        // Exact comparison: case and a trailing space make captions differ.
        {{"Song", "song", "Song "}, {"", "", ""}},
        {{"A", "B", "B", "A"}, {"1", "1", "2", "2"}},
    };
    for (const auto& c : cases) {
        // Every close hands the focus to a remaining tab, so the loop ends when no score is left
        // and each case starts with an empty tab bar.
        while (Focused())
            main->CloseScoreWindow(Focused());
        for (const std::string& caption : c.captions)
            Open(caption.c_str());
        EXPECT_EQ(Superscripts(), c.superscripts) << c.captions[0] << " " << c.captions.size();
    }
}

TEST_F(MVMainDialogTabsTest, ClosingTheFirstOfTwoEqualCaptionsClearsTheirNumbers)
{
    MVScoreWindow* first = Open("A");
    Open("B");
    Open("A");
    ASSERT_EQ(Superscripts(), (Strings{"1", "", "2"}));
    // The remaining A had the number 2. It is now the only one of its name, so its number is
    // cleared and not lowered to 1.
    main->CloseScoreWindow(first);
    EXPECT_EQ(Captions(), (Strings{"B", "A"}));
    EXPECT_EQ(Superscripts(), (Strings{"", ""}));
}

TEST_F(MVMainDialogTabsTest, ClosingTheFocusedTabFocusesItsNeighbour)
{
    MVScoreWindow* a = Open("A");
    MVScoreWindow* b = Open("B");
    MVScoreWindow* c = Open("C");
    // The last of three: the middle one.
    main->CloseScoreWindow(c);
    EXPECT_EQ(Focused(), b);
    EXPECT_TRUE(b->IsWindowVisible());
    EXPECT_EQ(main->tabBar.selectedTab->dataTag, reinterpret_cast<unsigned long>(b));

    // The tabs are now A, B, D, so closing A at the left end has to pass the focus to the right,
    // to B.
    MVScoreWindow* d = Open("D");
    // The first: the second.
    main->SetFocusedScore(a);
    main->CloseScoreWindow(a);
    EXPECT_EQ(Focused(), b);
    // A tab that is not focused goes without moving the focus.
    main->CloseScoreWindow(d);
    EXPECT_EQ(Focused(), b);
    EXPECT_EQ(Captions(), (Strings{"B"}));
    // Only the focused window is visible, always.
    for (MVScoreWindow* w = main->scoreWindowPanel.GetFirst(); w; w = w->pNext)
        EXPECT_EQ(w->IsWindowVisible(), w == Focused());
}

TEST_F(MVMainDialogTabsTest, ClosingTheLastScoreShowsTheStartBackground)
{
    MVScoreWindow* w = Open("A");
    EXPECT_TRUE(main->noteToolbox.IsWindowVisible());
    EXPECT_TRUE(main->toolboxGroup.IsWindowVisible());
    EXPECT_TRUE(main->scoreWindowPanel.IsWindowVisible());
    main->CloseScoreWindow(w);
    EXPECT_EQ(Focused(), nullptr);
    // The view belongs to the window just closed, so this pointer has to be cleared along with the
    // focus.
    EXPECT_EQ(main->pFocusedView, nullptr);
    EXPECT_TRUE(Shown(kMainDialogBackgroundId));
    EXPECT_FALSE(Shown(kMainDialogTabBarId));
    EXPECT_FALSE(main->noteToolbox.IsWindowVisible());
    EXPECT_FALSE(main->toolboxGroup.IsWindowVisible());
    EXPECT_FALSE(main->scoreWindowPanel.IsWindowVisible());
    EXPECT_EQ(main->tabBar.GetTabs().GetCount(), 0u);
}

TEST_F(MVMainDialogTabsTest, AScoreWithoutPagesClosesWhenFocused)
{
    MVScoreWindow* a = Open("A");
    MVScoreWindow* empty = OpenPageless("Empty");
    ASSERT_EQ(empty->GetScore()->pageCount, 0u);
    // Asking for the focus closes the pageless tab instead, and A, focused before, has it again
    // afterwards.
    main->SetFocusedScore(empty);
    EXPECT_EQ(Focused(), a);
    EXPECT_EQ(Captions(), (Strings{"A"}));
    EXPECT_EQ(main->scoreWindowPanel.GetCount(), 1u);

    // A neighbour without pages cannot take the focus of a closing tab
    // either: it goes too, and the next one takes it.
    OpenPageless("Empty");
    // The order is now A, Empty, C. Closing A reaches Empty first, drops it for having no pages,
    // and settles on C.
    MVScoreWindow* c = Open("C");
    main->SetFocusedScore(a);
    main->CloseScoreWindow(a);
    EXPECT_EQ(Focused(), c);
    EXPECT_EQ(Captions(), (Strings{"C"}));

    // With only scores without pages left, the start background shows.
    OpenPageless("Empty");
    main->CloseScoreWindow(c);
    EXPECT_EQ(Focused(), nullptr);
    EXPECT_EQ(main->scoreWindowPanel.GetCount(), 0u);
    EXPECT_TRUE(Shown(kMainDialogBackgroundId));
    EXPECT_FALSE(Shown(kMainDialogTabBarId));
}

TEST_F(MVMainDialogTabsTest, LeavingAScoreWithTheHandToolLeavesItOnSelection)
{
    MVScoreWindow* a = Open("A");
    MVScoreWindow* b = Open("B");
    // A tool command is the base plus the tool's id and acts on the focused score, so this gives B
    // tool 14.
    main->Command(kMainDialogToolCommandBase + 14, 0); // b: quarter note
    main->SetFocusedScore(a);
    main->Command(kMainDialogToolCommandBase + 5, 0); // a: the hand
    ASSERT_EQ(a->view.nToolID, static_cast<MVToolID>(5));
    main->SetFocusedScore(b);
    // The hand is reset when the score loses the focus, so coming back to A below finds selection,
    // not the hand.
    EXPECT_EQ(a->view.nToolID, kMVToolSelection);
    // The window's tool follows the focused score's.
    EXPECT_EQ(b->view.nToolID, static_cast<MVToolID>(14));
    EXPECT_EQ(main->nToolID, static_cast<MVToolID>(14));
    main->SetFocusedScore(a);
    EXPECT_EQ(main->nToolID, kMVToolSelection);
    // Other tools stay with their score.
    EXPECT_EQ(b->view.nToolID, static_cast<MVToolID>(14));
}

TEST_F(MVMainDialogTabsTest, SelectingATabFocusesItsScoreAndSavesTheSession)
{
    MVScoreWindow* a = Open("A");
    Open("B");
    main->ShowInfoBar("A passing hint", "Got It", -1);
    ASSERT_TRUE(main->bInfoBarShown);
    // Moves the selection in the tab bar; command 1043 then makes the dialog follow it. The single
    // save counted afterwards covers both steps.
    main->tabBar.SelectTabAtIndex(0);
    main->Command(1043, 0);
    EXPECT_EQ(Focused(), a);
    EXPECT_FALSE(main->bInfoBarShown);
    EXPECT_EQ(main->sessionSaves, 1u);
    // Selecting the focused tab again changes nothing but saves again.
    main->Command(1043, 0);
    EXPECT_EQ(Focused(), a);
    EXPECT_EQ(main->sessionSaves, 2u);
}

TEST_F(MVMainDialogTabsTest, NextAndPreviousWalkTheTabsRoundAndStandStillWithOne)
{
    MVScoreWindow* a = Open("A");
    // With one tab both commands return without a session save, which is why the count at the end
    // of this test is 6, one for each step below.
    main->Command(1120, 0);
    main->Command(1121, 0);
    EXPECT_EQ(Focused(), a);
    EXPECT_EQ(main->sessionSaves, 0u);

    MVScoreWindow* b = Open("B");
    MVScoreWindow* c = Open("C");
    // The walk starts on C, the last tab opened. 1120 goes right and wraps to A, then B and C;
    // 1121 goes left to B and A and wraps to C.
    const struct {
        int command;
        MVScoreWindow* focused;
    } steps[] = {{1120, a}, {1120, b}, {1120, c}, {1121, b}, {1121, a}, {1121, c}};
    for (const auto& s : steps) {
        main->Command(s.command, 0);
        EXPECT_EQ(Focused(), s.focused) << s.command;
    }
    EXPECT_EQ(main->sessionSaves, 6u);
}

TEST_F(MVMainDialogTabsTest, ATabsCloseButtonAsksOnlyAboutUnsavedChanges)
{
    MVScoreWindow* a = Open("A");
    MVScoreWindow* b = Open("B");
    MVScoreWindow* c = Open("C");
    // Unchanged, not focused: closed at once, the focus stays.
    main->tabBar.closeRequestTab = main->tabBar.GetTabAtIndex(0);
    main->Command(1044, 0);
    EXPECT_TRUE(mvtest::Alerts().shown.empty());
    EXPECT_EQ(Captions(), (Strings{"B", "C"}));
    EXPECT_EQ(Focused(), c);
    EXPECT_EQ(main->sessionSaves, 1u);
    (void)a;

    // Changed: focused, then asked; Cancel keeps it open.
    Modify(b);
    // Answers count the buttons from 1 in the order shown: 2 is Cancel and 3 is Don't Save.
    mvtest::Alerts().answers = {2};
    main->tabBar.closeRequestTab = main->tabBar.GetTabAtIndex(0);
    main->Command(1044, 0);
    ASSERT_EQ(mvtest::Alerts().shown.size(), 1u);
    EXPECT_EQ(mvtest::Alerts().shown[0].buttons, (Strings{"Save", "Cancel", "Don't Save"}));
    // The score is brought to the front for the question, and it keeps the focus even though the
    // close was cancelled.
    EXPECT_EQ(Focused(), b);
    EXPECT_EQ(Captions(), (Strings{"B", "C"}));

    // Don't Save on the selected tab (Ctrl+W) closes it.
    mvtest::Alerts().answers = {3};
    // Works on the selected tab, which is B since the cancelled close focused it.
    main->Command(1119, 0);
    // The list of shown alerts is not cleared between the steps, so 2 means one more question than
    // before.
    EXPECT_EQ(mvtest::Alerts().shown.size(), 2u);
    EXPECT_EQ(Captions(), (Strings{"C"}));
    EXPECT_EQ(Focused(), c);

    // Without a tab to close nothing happens.
    main->tabBar.closeRequestTab = nullptr;
    main->Command(1044, 0);
    EXPECT_EQ(Captions(), (Strings{"C"}));
}

TEST_F(MVMainDialogTabsTest, ClosingThePlayedScoreStopsPlaybackFirst)
{
    MVScoreWindow* a = Open("A");
    MVScoreWindow* b = Open("B");
    // Set by hand, as nothing is playing. Closing B must leave playback alone; only closing A, the
    // played score, may stop it and clear the pointer.
    main->pPlayedScoreWindow = a;
    main->CloseScoreWindow(b);
    EXPECT_EQ(main->stops, 0);
    main->CloseScoreWindow(a);
    EXPECT_EQ(main->stops, 1);
    EXPECT_EQ(main->pPlayedScoreWindow, nullptr);
}

TEST_F(MVMainDialogTabsTest, TheScoreDialogsFollowTheFocusAndCloseWithTheLastScore)
{
    MVScoreWindow* a = Open("A");
    MVScoreWindow* b = Open("B");
    // Both dialogs are handed to the main window as if open, pointing at the focused score, B.
    // After the last score closes, the test looks only at the main window's pointers and the log,
    // no longer at these objects.
    auto* parts = new RecordingPartsDialog;
    parts->pScore = b->GetScore();
    auto* settings = new RecordingScoreDialog;
    settings->pScore = b->GetScore();
    main->pPartsDialog = parts;
    main->bPartsDialogClosed = false;
    main->pScoreDialog = settings;
    main->bScoreDialogClosed = false;

    main->SetFocusedScore(a);
    EXPECT_EQ(parts->pScore, a->GetScore());
    EXPECT_EQ(parts->updates, 1); // with the staves
    EXPECT_EQ(settings->pScore, a->GetScore());
    EXPECT_EQ(settings->updates, 1);

    main->CloseScoreWindow(b);
    EXPECT_EQ(parts->updates, 1); // the focus did not move
    main->CloseScoreWindow(a);
    EXPECT_EQ(main->pPartsDialog, nullptr);
    EXPECT_EQ(main->pScoreDialog, nullptr);
    EXPECT_TRUE(main->bPartsDialogClosed);
    EXPECT_TRUE(main->bScoreDialogClosed);
    // A count of exactly 1 shows that each dialog was closed through its Close call, and not
    // twice.
    EXPECT_EQ(Logged("PartsDialog.Close"), 1u);
    EXPECT_EQ(Logged("ScoreDialog.Close"), 1u);
}

} // namespace
