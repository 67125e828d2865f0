#pragma once

// The real main window on GTK at a GDK scale: the six ribbon tabs and the
// drawn menu bar against the menu model. With DUVEZIZ_SHOT_DIR set the cases leave screenshots there.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/mainwindow/MainDialog.h"
#include "mac/LMainMenu.h"
#include "platform/PImage.h"
#include "platform/PMenu.h"
#include "platform/PMenuBar.h"
#include "platform/PRunLoop.h"
#include "platform/PWindow.h"
#include "tests/support/LGtkWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/ScratchHome.h"

namespace maindialoggui {

template <int Scale>
class MainDialogMenusGui : public LGtkPrivateServerFixture {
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
        // 1280 x 800 points.
        main->MoveWindowPixels(0, 0, 1280 * Scale, 800 * Scale, true);
        Settle();
        ASSERT_TRUE(GiveFocus(main->GetCocoaWindow()));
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
    static void Shot(const PWindow* window, const std::string& name)
    {
        const char* dir = std::getenv("DUVEZIZ_SHOT_DIR");
        if (!dir || !*dir)
            return;
        if (PImage* image = PGtkTestCaptureWindow(window)) {
            PImageWritePNGFile(image,
                               (std::string(dir) + "/main-s" + std::to_string(Scale) + "-" + name + ".png").c_str());
            PImageRelease(image);
        }
    }

    // Each ribbon tab in turn, drawn.
    void EachRibbonTab()
    {
        // The tabs count from 1.
        for (int tab = 1; tab <= 6; ++tab) {
            main->SetTabToolBarCurSel(tab);
            Settle();
            EXPECT_EQ(main->GetCurrentTab(), tab);
            Shot(main->GetCocoaWindow(), "ribbon-" + std::to_string(tab));
        }
    }

    // The drawn bar shows the model's top-level menus, titles left to
    // right, each title finding its own menu again.
    void TheBarShowsTheModel()
    {
        PMenuBar* bar = LMainMenu::GetMenuBarView();
        ASSERT_NE(bar, nullptr);
        PMenu* model = LMainMenu::GetMenuBar();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(bar->GetMenu(), model);
        ASSERT_GE(model->GetItemCount(), 10u); // application, 7 of the table, Window, Help
        double right = 0;
        for (unsigned long i = 0; i < model->GetItemCount(); ++i) {
            const PRect rect = bar->GetTitleRect(long(i));
            EXPECT_GT(rect.size.width, 0) << model->GetItemTitle(i);
            EXPECT_GE(rect.origin.x, right) << model->GetItemTitle(i);
            right = rect.origin.x + rect.size.width;
            EXPECT_EQ(bar->TitleAtPoint(PPointMake(rect.origin.x + rect.size.width / 2,
                                                   rect.origin.y + rect.size.height / 2)),
                      long(i));
        }
        Shot(main->GetCocoaWindow(), "menubar");
    }

    testsupport::ScratchHome m_scratch{"MainDialogMenusGui."};
    MainDialog* main = nullptr;
};

} // namespace maindialoggui
