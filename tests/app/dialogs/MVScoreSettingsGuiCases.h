#pragma once

// The "Score Settings" window over the real main window on GTK at a GDK
// scale: each tab drawn (screenshots in the build tree under
// tests/MVScoreSettingsGui/<scale>/ to be looked at), and a stave height
// edited in the layout tab, then Ctrl+Z in the main window gives back the
// layout and the page image of before.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/dialogs/MVScoreSettingsDialog.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "mac/LImagePainter.h"
#include "platform/PGtkTestSupport.h"
#include "platform/PImage.h"
#include "platform/PRunLoop.h"
#include "platform/PWindow.h"
#include "tests/support/LGtkWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVLayoutStateDump.h"
#include "tests/support/MVMainWindowGui.h"
#include "tests/support/ScratchHome.h"

namespace scoresettingsgui {

template <int Scale>
class MVScoreSettingsGui : public LGtkPrivateServerFixture {
protected:
    void SetUp() override
    {
        setenv("GDK_SCALE", std::to_string(Scale).c_str(), 1);
        LGtkPrivateServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (PBackendGetMainScreenScale(m_backend.Get()) != Scale)
            GTEST_SKIP() << "GDK started at another scale in this process";
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
        main = new MainDialog;
        ASSERT_TRUE(main->MainWindowInit());
        ASSERT_TRUE(GiveFocus(main->GetCocoaWindow()));
        m_shots = std::string("MVScoreSettingsGui/") + std::to_string(Scale) + "/" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::system(("mkdir -p '" + m_shots + "'").c_str());
    }
    void TearDown() override
    {
        if (main) {
            if (!main->IsMainWindowDestroyed())
                main->MainWindowDestroy();
            delete main;
        }
        m_scratch.Restore();
        LGtkPrivateServerFixture::TearDown();
    }
    static void Settle()
    {
        for (int i = 0; i < 30; ++i)
            PRunLoopGetMain().RunOnce(10000);
    }
    void Shot(const char* name)
    {
        PGtkTestSync();
        std::system(("import -window root '" + m_shots + "/" + name + ".png'").c_str());
    }
    MVScoreWindow* OpenScore()
    {
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        EXPECT_TRUE(Until([&] { return w->view.GetWidth() > 0; }));
        Settle();
        return w;
    }
    std::string PageImage(MVEditorView& view)
    {
        const std::string path = m_shots + "/page.png";
        LImagePainterImageTarget target;
        {
            LImagePainter image(&target);
            image.CreateContext(view.GetWidth(), view.GetHeight());
            LPaintContext& context = image.GetPaintContext();
            context.paintX = 0;
            context.paintY = 0;
            context.paintWidth = view.GetWidth();
            context.paintHeight = view.GetHeight();
            view.Prepaint(context);
        }
        if (!target.image)
            return "";
        PImageWritePNGFile(target.image, path.c_str());
        target.image->Release();
        target.image = nullptr;
        return mvtest::ReadAll(path);
    }

    void EveryTabAndAStaveHeightUndoneFromTheMainWindow()
    {
        MVScoreWindow* w = OpenScore();
        const std::string dump = mvtest::DumpLayoutState(*w->GetScore());
        const std::string page = PageImage(w->view);
        ASSERT_FALSE(page.empty());

        main->CmScoreSettings();
        auto* d = dynamic_cast<MVScoreSettingsDialog*>(main->pScoreDialog);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(GiveFocus(d->GetCocoaWindow()));
        Settle();
        const char* const names[3] = {"layout", "notation", "watermark"};
        for (unsigned i = 0; i < 3; ++i) {
            d->GetTabBar().SelectTabAtIndex(i);
            d->Command(MVScoreSettingsDialog::kCmSelectTab, 0);
            Settle();
            Shot(names[i]);
        }
        d->GetTabBar().SelectTabAtIndex(0);
        d->Command(MVScoreSettingsDialog::kCmSelectTab, 0);
        Settle();

        // Typed keys do not reach the field under Xvfb without a window
        // manager (the field takes the click and the selection, the keys go
        // to the main window), so the edit enters through the field's own
        // commands; the undo is the main window's Ctrl+Z.
        MVScoreLayoutPanel& layout = d->GetLayoutPanel();
        layout.Command(MVScoreLayoutPanel::kCmStaffHeightFocusSet, 0);
        layout.SetText(MVScoreLayoutPanel::kStaffHeightId + 1, "6.5");
        layout.Command(MVScoreLayoutPanel::kCmStaffHeightChanged, 0);
        Settle();
        EXPECT_FLOAT_EQ(w->GetScore()->staveHeight, 6.5f);
        Shot("typed");
        layout.Command(MVScoreLayoutPanel::kCmStaffHeightFocusLost, 0);
        Settle();
        ASSERT_EQ(w->view.commandStack.count, 1u);
        EXPECT_STREQ(w->view.commandStack.GetCurrent()->GetName(), "Set Stave Height");

        ASSERT_TRUE(GiveFocus(main->GetCocoaWindow()));
        ASSERT_EQ(Xdotool("key --clearmodifiers ctrl+z"), 0);
        Settle();
        EXPECT_FLOAT_EQ(w->GetScore()->staveHeight, 8.0f);
        EXPECT_EQ(mvtest::DumpLayoutState(*w->GetScore()), dump);
        EXPECT_EQ(PageImage(w->view), page);
        Shot("undone");
    }

    testsupport::ScratchHome m_scratch{"MVScoreSettingsGui."};
    MainDialog* main = nullptr;
    std::string m_shots;
};

} // namespace scoresettingsgui
