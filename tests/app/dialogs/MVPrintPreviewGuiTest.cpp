// The print preview in the real main window on an X server: Ctrl+Shift+P
// opens it; paging, landscape, fit, the advanced panel; "Print..." goes
// through the GTK print dialog to a file and the changes are kept.
// Screenshots of each step and of the smallest size go to the test's
// folder.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/dialogs/MVPrintPreview.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "mac/dialogs/LAlert.h"
#include "mac/controls/LButtonKinds.h"
#include "platform/windows/PApplication.h"
#include "platform/gtk/PGtkTestSupport.h"
#include "platform/windows/PWindow.h"
#include "tests/app/dialogs/DialogGuiScript.h"
#include "tests/app/dialogs/MVPrintPreviewWholePage.h"
#include "tests/support/MVMainWindowGui.h"
#include "tests/support/MVToolFixtures.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

using D = MVPrintPreviewDialog;

// Captions in the order the alerts came. The test compares the whole vector with a single "Keep
// changes", so a missing question, a second one or an error alert all fail it.
std::vector<std::string> gQuestions;

// Answers at once in place of a window, so no second modal window waits for a click during the
// script. 1 is the answer that keeps the changes.
int KeepChanges(const LAlert& alert)
{
    gQuestions.push_back(alert.GetCaption());
    return 1;
}

// Null until the modal window is a preview and has drawn at least once, so that no step acts on,
// or takes a picture of, a window still empty.
D* ShownPreview()
{
    PWindow* modal = PApplication::Get().GetModalWindow();
    auto* d = modal ? dynamic_cast<D*>(LMacWindow::GetThisProperty(modal->GetContentView())) : nullptr;
    return d && PGtkTestGetDrawCount(modal) > 0 ? d : nullptr;
}

class MVPrintPreviewGui : public mvtest::MainWindowGui {
protected:
    MVPrintPreviewGui() : MainWindowGui("MVPrintPreviewGui") {}
    void TearDown() override
    {
        // The presenter is set for the whole process, so it is taken out before the base class
        // closes the main window.
        LAlert::SetPresenter(nullptr);
        MainWindowGui::TearDown();
    }
    testsupport::ScratchFolder m_out{"preview-gui-"};
};

TEST_F(MVPrintPreviewGui, CtrlShiftPPagesFitsAndPrintsKeepingTheChanges)
{
    main->MoveWindowPixels(0, 0, 1400, 880, true);
    MVScoreWindow* w = main->NewScoreWindow();
    // pScore is a raw pointer: the score the window came with is deleted by hand, and release()
    // hands the fixture's score over. UpdateScene follows so that the view no longer shows the
    // deleted one.
    delete w->view.pScore;
    w->view.pScore = mvtest::MakeNamedFixture("three-page").release();
    w->view.UpdateScene();
    main->SetFocusedScore(w);
    ASSERT_TRUE(Until([&] { return w->view.GetWidth() > 0; }));
    Settle();
    // Read again after the preview has closed, so the test counts on the preview changing this
    // score in place and not putting another in the view.
    MVScore& score = *w->view.pScore;
    ASSERT_EQ(score.pageCount, 3u);
    LAlert::SetPresenter(KeepChanges);
    const std::string printed = m_out / "printed.pdf";

    std::string pageText, caption;
    float fitScale = 0;
    bool landscape = false;
    // False while there is no drawn preview or no such button, true once the button was clicked.
    const auto click = [](int id) {
        D* d = ShownPreview();
        if (!d || !d->GetButton(id))
            return false;
        d->GetButton(id)->PerformClick();
        return true;
    };
    dialoggui::Script script(
        {
            [&] {
                D* d = ShownPreview();
                if (!d)
                    return false;
                caption = d->GetStoredCaption();
                Shot("opened");
                return true;
            },
            [&] { return click(D::kNextId); },
            [&] { return click(D::kLastId); },
            [&] {
                D* d = ShownPreview();
                char text[64];
                d->GetStaticText(D::kPageTextId, text);
                pageText = text;
                return true;
            },
            [&] { return click(D::kLandscapeId); },
            [&] {
                // At actual size the portrait page stands out of the
                // landscape paper, whole.
                previewgui::ExpectWholePage(*ShownPreview());
                Shot("landscape-actual-size");
                return true;
            },
            [&] { return click(D::kFitId); },
            [&] {
                // Copied out now, because the preview is closed by the time the expectations below
                // the script run.
                D* d = ShownPreview();
                landscape = d->bLandscape;
                fitScale = d->view.GetOutputScale();
                d->EvInterWinMessage(kLTitledMsgCollapse, D::kPanelId, 0);
                return true;
            },
            [&] {
                Shot("landscape-fit-advanced");
                return true;
            },
            [&] {
                D* d = ShownPreview();
                // The smallest size the window takes.
                d->SizeDialogPixels(int(std::lround(100 * d->GetCharWidthPixels())),
                                    int(std::lround(46 * d->GetCharHeightPixels())));
                return true;
            },
            [&] {
                Shot("minimum");
                return true;
            },
            [&] { return click(D::kApplyId); },
            [&] {
                // The answer has to be waiting before the click, since the click is what leads to
                // the print dialog.
                PGtkTestAnswerNextPrintDialog(printed.c_str());
                return click(kCmOk);
            },
        },
        [] {
            // Looks the preview up again, and so does nothing when it has closed by itself.
            if (D* d = ShownPreview())
                d->Command(kCmCancel, 0);
        });
    // The script exists before the key is pressed, because its steps have to work while the
    // preview is modal.
    ASSERT_EQ(Xdotool("key --clearmodifiers ctrl+shift+p"), 0);
    // Both are needed: the last step only clicks "Print...", and the preview may still be up when
    // the steps are through.
    ASSERT_TRUE(Until([&] { return script.Finished() && !PApplication::Get().GetModalWindow(); }))
        << "the preview did not open and close";
    Settle();
    Shot("after");
    EXPECT_EQ(caption, "Print Preview");
    EXPECT_EQ(pageText, "Page 3 / 3");
    EXPECT_TRUE(landscape);
    // A4 across: 297 / 210 down over a page 297 high.
    EXPECT_NEAR(fitScale, 210.0f / 297.0f, 1e-4);
    EXPECT_EQ(PGtkTestPrintDialogAnswer(), 1);
    struct stat st;
    EXPECT_EQ(stat(printed.c_str(), &st), 0);
    EXPECT_EQ(gQuestions, std::vector<std::string>{"Keep changes"});
    // The landscape paper went to the score, and stays as one undo step.
    EXPECT_GT(score.pageWidth, score.pageHeight);
    // The index is -1 with nothing done, so 0 means one step: the page size set by Apply. The
    // print itself adds none.
    EXPECT_EQ(w->view.commandStack.currentIndex, 0);
}

} // namespace
