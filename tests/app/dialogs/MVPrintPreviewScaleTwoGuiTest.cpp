// The print preview over the main window at GDK scale 2: opened with
// Ctrl+Shift+P, the advanced panel opened, screenshots, then Cancel
// leaves the score as it was.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/dialogs/MVPrintPreview.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/gtk/PGtkTestSupport.h"
#include "platform/windows/PWindow.h"
#include "tests/app/dialogs/DialogGuiScript.h"
#include "tests/app/dialogs/MVPrintPreviewWholePage.h"
#include "tests/support/LGtkWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVToolFixtures.h"
#include "tests/support/ScratchHome.h"

namespace {

using D = MVPrintPreviewDialog;

D* ShownPreview()
{
    PWindow* modal = PApplication::Get().GetModalWindow();
    auto* d = modal ? dynamic_cast<D*>(LMacWindow::GetThisProperty(modal->GetContentView())) : nullptr;
    return d && PGtkTestGetDrawCount(modal) > 0 ? d : nullptr;
}

// Starts the main window by hand on a server of its own, because the scale has to be chosen before
// GDK starts.
class MVPrintPreviewScaleTwoGui : public LGtkPrivateServerFixture {
protected:
    void SetUp() override
    {
        // GDK reads the variable when it opens the display, so it is set before the base class
        // does that; set later it would change nothing.
        setenv("GDK_SCALE", "2", 1);
        LGtkPrivateServerFixture::SetUp();
        // A skip or a failed assertion in the base SetUp only returns from that function, so it is
        // asked for here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (PBackendGetMainScreenScale(m_backend.Get()) != 2)
            GTEST_SKIP() << "GDK started at another scale in this process";
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
        m_shots = "MVPrintPreviewGui/scale2";
        std::filesystem::create_directories(m_shots);
        main = new MainDialog;
        ASSERT_TRUE(main->MainWindowInit());
        // The shortcut is sent as a key press and goes to the window with the focus.
        ASSERT_TRUE(GiveFocus(main->GetCocoaWindow()));
    }
    void TearDown() override
    {
        // Null when SetUp stopped early, as on a skip: gtest runs TearDown all the same. The
        // window is destroyed before the dialog object that stands behind it.
        if (main) {
            if (!main->IsMainWindowDestroyed())
                main->MainWindowDestroy();
            delete main;
        }
        m_scratch.Restore();
        LGtkPrivateServerFixture::TearDown();
    }
    void Shot(const char* name)
    {
        // Lets the drawing reach the server first, since the picture is taken of the root window
        // by another program.
        PGtkTestSync();
        std::system(("import -window root '" + m_shots + "/" + name + ".png'").c_str());
    }
    testsupport::ScratchHome m_scratch{"MVPrintPreviewScaleTwoGuiTest."};
    MainDialog* main = nullptr;
    std::string m_shots;
};

TEST_F(MVPrintPreviewScaleTwoGui, OpensWithThePanelAndCancels)
{
    MVScoreWindow* w = main->NewScoreWindow();
    delete w->view.pScore;
    w->view.pScore = mvtest::MakeNamedFixture("small").release();
    w->view.UpdateScene();
    main->SetFocusedScore(w);
    ASSERT_TRUE(Until([&] { return w->view.GetWidth() > 0; }));
    // A copy from before the preview, to compare with once Cancel has run.
    const float pageWidth = w->view.pScore->pageWidth;
    bool opened = false;
    dialoggui::Script script(
        {
            [&] {
                D* d = ShownPreview();
                if (!d)
                    return false;
                opened = true;
                d->EvInterWinMessage(kLTitledMsgCollapse, D::kPanelId, 0);
                return true;
            },
            [&] {
                Shot("advanced");
                return true;
            },
            [&] {
                D* d = ShownPreview();
                // No click is made here to switch the button, so its state is set first and the
                // command then sent for it.
                d->SetCheck(D::kLandscapeId, true);
                d->Command(D::kLandscapeId, 0);
                return true;
            },
            [&] {
                previewgui::ExpectWholePage(*ShownPreview());
                Shot("landscape-actual-size");
                return true;
            },
            [&] {
                D* d = ShownPreview();
                // Applying first gives Cancel something to undo: without it the width and the
                // stack below would be unchanged whatever Cancel did.
                d->Command(D::kApplyId, 0);
                d->GetButton(kCmCancel)->PerformClick();
                return true;
            },
        },
        [] {
            if (D* d = ShownPreview())
                d->Command(kCmCancel, 0);
        });
    ASSERT_EQ(Xdotool("key --clearmodifiers ctrl+shift+p"), 0);
    ASSERT_TRUE(Until([&] { return script.Finished() && !PApplication::Get().GetModalWindow(); }));
    EXPECT_TRUE(opened);
    EXPECT_FLOAT_EQ(w->view.pScore->pageWidth, pageWidth);
    // -1 is the index of a stack with no step done. The applied landscape page must be off the
    // stack's done part as well as out of the score.
    EXPECT_EQ(w->view.commandStack.currentIndex, -1);
}

} // namespace
