// The main window on the null backend: its start-up, the score windows
// and their tabs, tools chosen by key and command, undo and redo.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/commands/MVBarCommands.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "mac/windows/LKey.h"
#include "platform/windows/PWindow.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/MVHeadlessMainDialog.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/ScratchHome.h"

namespace {

// Drives a headless main dialog through its methods, command numbers and key handler, then reads
// the result back from the dialog, its tabs and the score views. Open builds each score tab and
// leaves it focused, so the latest call or SetFocusedScore decides which score a command or key
// reaches. Superscript and Shown turn tab marks and control visibility into values the tests can
// compare.
class MainDialogTest : public mvtest::HeadlessMainDialog<> {
protected:
    MainDialogTest() : HeadlessMainDialog("MainDialogTest.") {}
    // A blank treble score in a new focused tab named caption.
    MVScoreWindow* Open(const char* caption)
    {
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        // The score is filled first, so that the scene is updated from a score that has content.
        w->view.UpdateScene();
        // The window's address is the tab's data tag, so the pointer finds the tab. The
        // superscripts depend on equal captions and are therefore refreshed after the text is set.
        main->tabBar.SetTabTextWithDataTag(reinterpret_cast<unsigned long>(w), caption);
        main->UpdateTabsSuperscript();
        main->SetFocusedScore(w);
        return w;
    }
    std::string Superscript(unsigned index)
    {
        LTab* tab = main->tabBar.GetTabAtIndex(index);
        // A missing tab gives "?", which cannot pass for the empty superscript of a tab with a
        // unique caption.
        return tab ? tab->superscript : "?";
    }
    bool Shown(int id) { return main->_IsControlVisible(main->GetControlHandle(id)); }
};

TEST_F(MainDialogTest, StartsWithTheBackgroundAtTheWorkAreaWithItsMinimumSize)
{
    PWindow* window = main->GetCocoaWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsVisible());
    EXPECT_STREQ(window->GetTitle(), "Duveziz Music Notation Editor");
    EXPECT_TRUE(Shown(kMainDialogBackgroundId));
    EXPECT_FALSE(Shown(kMainDialogTabBarId));
    int w = 0, h = 0;
    main->GetMinSizePixels(w, h);
    // Adding 0.5 before the cast rounds to the nearest pixel: a character width of 7.3 gives
    // 919.8, then 920.3, and so 920 instead of 919.
    EXPECT_EQ(w, int(126 * main->GetCharWidthPixels() + 0.5f));
    EXPECT_EQ(h, int(40 * main->GetCharHeightPixels() + 0.5f));
    char firstRun[260];
    // The default is empty, so "1" can only come from a stored setting.
    LUserSettingGetString("Settings", "FirstRun", "", firstRun);
    EXPECT_STREQ(firstRun, "1");
}

TEST_F(MainDialogTest, AFocusedScoreShowsItsTabAndClosingTheLastBringsTheBackgroundBack)
{
    MVScoreWindow* w = Open("Song");
    EXPECT_EQ(main->GetFocusedScoreWindow(), w);
    EXPECT_EQ(main->pFocusedView, &w->view);
    EXPECT_TRUE(Shown(kMainDialogTabBarId));
    EXPECT_FALSE(Shown(kMainDialogBackgroundId));
    EXPECT_TRUE(w->IsWindowVisible());
    EXPECT_GT(w->GetScore()->pageCount, 0u);
    EXPECT_TRUE(w->GetScore()->bUnmodified);

    main->CloseScoreWindow(w);
    EXPECT_EQ(main->GetFocusedScoreWindow(), nullptr);
    EXPECT_EQ(main->pFocusedView, nullptr);
    EXPECT_EQ(main->tabBar.GetTabs().GetCount(), 0u);
    EXPECT_TRUE(Shown(kMainDialogBackgroundId));
    EXPECT_FALSE(Shown(kMainDialogTabBarId));
}

TEST_F(MainDialogTest, EqualCaptionsAreNumberedAndClosingMovesTheFocusToTheNeighbour)
{
    MVScoreWindow* a1 = Open("A");
    MVScoreWindow* b = Open("B");
    MVScoreWindow* a2 = Open("A");
    // Tabs keep the order of opening, so indexes 0 and 2 are the two "A" tabs. B stands between
    // them and stays unnumbered.
    EXPECT_EQ(Superscript(0), "1");
    EXPECT_EQ(Superscript(1), "");
    EXPECT_EQ(Superscript(2), "2");

    // The focused last tab gives the focus to the one before it.
    main->CloseScoreWindow(a2);
    EXPECT_EQ(main->GetFocusedScoreWindow(), b);
    EXPECT_EQ(Superscript(0), "");

    // The focused first tab gives it to the one after it.
    main->SetFocusedScore(a1);
    main->CloseScoreWindow(a1);
    EXPECT_EQ(main->GetFocusedScoreWindow(), b);
    // a1 is closed by now, so its pointer is only compared, not followed.
    EXPECT_FALSE(a1 == main->scoreWindowPanel.GetFirst());
}

TEST_F(MainDialogTest, NextAndPreviousTabWrapAround)
{
    MVScoreWindow* a = Open("A");
    Open("B");
    MVScoreWindow* c = Open("C");
    main->Command(1120, 0); // next from the last
    EXPECT_EQ(main->GetFocusedScoreWindow(), a);
    main->Command(1121, 0); // previous from the first
    EXPECT_EQ(main->GetFocusedScoreWindow(), c);
}

TEST_F(MainDialogTest, AutoSavePathsSkipFilesOnDiskAndThoseOfOpenScores)
{
    char folder[260];
    ASSERT_TRUE(LFile::GetUserDataFolderAppSubFolder("Session", folder));
    // The temporary stream closes at the end of this statement, so the file is on disk before Open
    // picks a path.
    std::ofstream(std::string(folder) + "/Unsaved Score 1.mvd") << "x";
    MVScoreWindow* w = Open("A"); // takes 2
    EXPECT_EQ(std::string(w->view.szAutoSavePath), std::string(folder) + "/Unsaved Score 2.mvd");
    char next[260];
    // Number 1 is on disk and 2 belongs to the open score, which leaves 3 as the first free one.
    main->GetUniqueAutoSavePath(next, "Unsaved Score %d");
    EXPECT_EQ(std::string(next), std::string(folder) + "/Unsaved Score 3.mvd");
}

TEST_F(MainDialogTest, KeysAndCommandsChooseTheTools)
{
    MVScoreWindow* w = Open("A");
    const struct {
        unsigned key;
        MVToolID tool;
    } cases[] = {
        {'3', static_cast<MVToolID>(14)},
        {'1', static_cast<MVToolID>(10)},
        {'5' | kLKeyShift, static_cast<MVToolID>(19)},
        {LKeyValueOfCode(kLKeyCodeEscape), kMVToolSelection},
    };
    // The first three cases expect different ids (14, 10, 19), so a key that leaves the tool alone
    // is noticed.
    for (const auto& c : cases) {
        EXPECT_TRUE(main->EvKeyDown(LKey(c.key))) << c.key;
        EXPECT_EQ(w->view.nToolID, c.tool) << c.key;
    }
    main->Command(4016, 0);
    EXPECT_EQ(w->view.nToolID, static_cast<MVToolID>(16));
    // A gap of the tool range selects nothing.
    main->Command(4002, 0);
    EXPECT_EQ(w->view.nToolID, static_cast<MVToolID>(16));
    // The ribbon's Notes button brings the last note tool back.
    main->Command(4003, 0);
    // Command 4003 comes in between so that tool 16 has to be brought back here.
    main->Command(1073, 0);
    EXPECT_EQ(w->view.nToolID, static_cast<MVToolID>(16));
}

TEST_F(MainDialogTest, UndoAndRedoActOnTheFocusedScoreAndFollowItsHistory)
{
    MVScoreWindow* a = Open("A");
    MVScoreWindow* b = Open("B");
    // The command goes straight to A's view, so A gains a history entry and a second bar while B
    // keeps the focus.
    a->view.DoCommand(new MVAppendBarCommand(a->GetScore(), 5.2f, false));
    EXPECT_EQ(a->GetScore()->barCount, 2u);
    // B is focused: its history is empty, A's stays as it is.
    main->Command(1012, 0);
    EXPECT_EQ(a->GetScore()->barCount, 2u);
    EXPECT_TRUE(main->GetPrivate()->FindFirst(1012)->greyed);

    main->SetFocusedScore(a);
    // No command runs after the focus change, so SetFocusedScore itself must refresh the undo
    // item.
    EXPECT_FALSE(main->GetPrivate()->FindFirst(1012)->greyed);
    EXPECT_TRUE(main->EvKeyDown(LKey('Z' | kLKeyCommand)));
    EXPECT_EQ(a->GetScore()->barCount, 1u);
    EXPECT_TRUE(main->EvKeyDown(LKey('Z' | kLKeyCommand | kLKeyShift)));
    EXPECT_EQ(a->GetScore()->barCount, 2u);
    EXPECT_EQ(b->GetScore()->barCount, 1u);
}

TEST_F(MainDialogTest, AutoSavesArePrivateWhateverTheUmask)
{
    MVScoreWindow* w = Open("A");
    w->view.DoCommand(new MVAppendBarCommand(w->GetScore(), 5.2f, false));
    // With a mask of 0 nothing is stripped from the mode at creation, so 0600 has to come from the
    // save itself.
    const mode_t before = umask(0);
    const bool saved = w->view.Save(w->view.szAutoSavePath, false, true);
    // The mask belongs to the whole process. It is restored before the assertion, which returns
    // from the test when it fails.
    umask(before);
    ASSERT_TRUE(saved);
    struct stat info {};
    ASSERT_EQ(stat(w->view.szAutoSavePath, &info), 0);
    // The mask 0777 drops the file type bits: a regular file's 0100600 becomes 0600.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(MainDialogTest, SavingDropsTheAutoSaveThatWasStillDue)
{
    MVScoreWindow* w = Open("A");
    const std::string path = m_scratch.Home() + "/a.mvd";
    std::snprintf(w->GetScore()->szFilePath, sizeof w->GetScore()->szFilePath, "%s", path.c_str());
    w->view.DoCommand(new MVAppendBarCommand(w->GetScore(), 5.2f, false));
    // An auto-save must be due at this point, or its absence at the end would prove nothing.
    ASSERT_TRUE(w->view.bAutoSavePending);
    ASSERT_TRUE(main->CmSave());
    // The test's clock moves only the time; the loop passes below give a timer that is due the
    // chance to run.
    m_clock.Advance(10 * 1000 * 1000);
    for (int i = 0; i < 10; ++i)
        Loop()->RunOnce(0);
    struct stat info {};
    // A result other than 0 means that the auto-save file is not there, while the score's own file
    // must be.
    EXPECT_NE(stat(w->view.szAutoSavePath, &info), 0);
    EXPECT_EQ(stat(path.c_str(), &info), 0);
}

} // namespace
