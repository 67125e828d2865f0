// Image export from the real main window on an X server: Escape pressed at
// the progress window while the second of three pages is under way stops
// the export there, keeps the first page's file and reports the count.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dialogs/MVExportImageDialog.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVExportImage.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PWindow.h"
#include "tests/support/MVMainWindowGui.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/MVToolFixtures.h"
#include "tests/support/ScratchHome.h"

namespace {

class OkTask : public PRunLoopTask {
public:
    void Run() override
    {
        PWindow* window = PApplication::Get().GetModalWindow();
        auto* dialog =
            window ? dynamic_cast<MVExportImageDialog*>(LMacWindow::GetThisProperty(window->GetContentView())) : nullptr;
        if (dialog)
            dialog->GetButton(kCmOk)->PerformClick();
    }
};

class MVMainDialogExportGui : public mvtest::MainWindowGui {
protected:
    MVMainDialogExportGui() : MainWindowGui("MVMainDialogExportGui") {}
    void TearDown() override
    {
        MVExportImageSetPageHook(nullptr);
        MainWindowGui::TearDown();
    }

    // What the hook saw at the second page.
    static bool s_keySent;
    static bool s_stopSeen;
    static bool s_pageThreeRan;

    // At the second page: Escape goes to the progress window through the
    // X server; the page then waits in its session until the stop arrives.
    static void AtPage(LProcessInterface& pi, uint32_t pageIndex)
    {
        if (pageIndex == 2)
            s_pageThreeRan = true;
        if (pageIndex != 1)
            return;
        PWindow* progress = PApplication::Get().GetModalWindow();
        if (!progress || !GiveFocus(progress))
            return;
        s_keySent = Xdotool("key Escape") == 0;
        for (int i = 0; i < 250 && !pi.IsToStop(); ++i)
            pi.ProcessWait(20);
        s_stopSeen = pi.IsToStop();
    }
};

bool MVMainDialogExportGui::s_keySent = false;
bool MVMainDialogExportGui::s_stopSeen = false;
bool MVMainDialogExportGui::s_pageThreeRan = false;

TEST_F(MVMainDialogExportGui, EscapeAtTheProgressWindowDuringPageTwoOfThreeKeepsPageOne)
{
    MVScoreWindow* w = main->NewScoreWindow();
    delete w->view.pScore;
    w->view.pScore = mvtest::MakeNamedFixture("three-page").release();
    w->view.UpdateScene();
    main->SetFocusedScore(w);
    ASSERT_TRUE(Until([&] { return w->view.GetWidth() > 0; }));
    Settle();
    ASSERT_EQ(w->view.pScore->pageCount, 3u);

    testsupport::ScratchFolder out("export-gui-");
    LUserSettingSetString("Settings", "ImageExportDPI", "40");
    MVExportImageSetPageHook(AtPage);
    PRef<PRunLoopTask> ok = PRef<PRunLoopTask>::Adopt(new OkTask);
    PRunLoopGetMain().Post(ok.Get(), PRunLoopPostDelayed);
    const std::string path = out / "page.png";
    EXPECT_NE(main->Export(path.c_str()), 0);

    EXPECT_TRUE(s_keySent);
    EXPECT_TRUE(s_stopSeen) << "Escape did not reach the progress window";
    EXPECT_FALSE(s_pageThreeRan);
    const std::string first = out / "page (1).png";
    // The first page only: nothing of page two, no temporary file left.
    EXPECT_EQ(out.Entries(), std::vector<std::string>{"page (1).png"});
    EXPECT_TRUE(main->bInfoBarShown);
    EXPECT_STREQ(main->szInfoBarText, "Export stopped: 1 of 3 pages were written.");
    EXPECT_EQ(std::string(main->szLastExportedFile), first);
    // The main window is usable again: no progress window is left.
    EXPECT_EQ(PApplication::Get().GetModalWindow(), nullptr);
}

} // namespace
