#pragma once

// The real main window on GTK at a GDK scale: the six ribbon tabs, the
// drawn menu bar against the menu model, each top-level menu opened by a
// click of the pointer, and the playback strip narrowed into its narrow
// form. With DUVEZIZ_SHOT_DIR set the cases leave screenshots there.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/mainwindow/MainDialog.h"
#include "library/core/LFile.h"
#include "mac/menus/LMainMenu.h"
#include "platform/core/PBundle.h"
#include "platform/drawing/PImage.h"
#include "platform/menus/PMenu.h"
#include "platform/menus/PMenuBar.h"
#include "platform/menus/PMenuView.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PWindow.h"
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
        // The ribbon's and the strip's images from the build's resources.
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.maindialog");
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR));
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
        PBundleUnregister(szBundleIdCurrent);
        szBundleIdCurrent[0] = 0;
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

    // The whole screen, a dropped-down menu over the window included.
    static void ScreenShot(const std::string& name)
    {
        const char* dir = std::getenv("DUVEZIZ_SHOT_DIR");
        if (!dir || !*dir)
            return;
        PGtkTestSync();
        const std::string path = std::string(dir) + "/main-s" + std::to_string(Scale) + "-" + name + ".png";
        if (std::system(("import -window root '" + path + "' >/dev/null 2>&1").c_str()) != 0)
            ADD_FAILURE() << "no screenshot " << path;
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

    // A point of a view as xdotool's absolute pointer position. The window
    // draws its own title bar above the content, so the content's corner
    // on the screen is asked for, not the X window's.
    static std::string ScreenAt(PView* view, PPoint p)
    {
        PWindow* window = view->GetWindow();
        int x = 0, y = 0;
        if (!window || !PGtkTestGetContentOrigin(window, &x, &y))
            return "";
        const PPoint w = view->ConvertPointToView(p, nullptr);
        const double height = window->GetContentRect().size.height;
        return "mousemove --sync " + std::to_string(int((x + w.x) * Scale)) + " " +
               std::to_string(int((y + height - w.y) * Scale));
    }
    static PWindow* ShownMenu()
    {
        for (PWindow* w : PApplication::Get().GetWindows())
            if (w->IsVisible() && dynamic_cast<PMenuView*>(w->GetContentView()) && Mapped(w) &&
                PGtkTestGetDrawCount(w) > 0)
                return w;
        return nullptr;
    }
    static bool AnyMenuShown()
    {
        for (PWindow* w : PApplication::Get().GetWindows())
            if (w->IsVisible() && dynamic_cast<PMenuView*>(w->GetContentView()))
                return true;
        return false;
    }

    // Each title of the drawn bar clicked as a user clicks it: its own menu
    // drops down under it, every shown row of the model drawn in order and
    // every hidden one left out; Escape closes it.
    void EachTopLevelMenuOpensByAClick()
    {
        PMenuBar* bar = LMainMenu::GetMenuBarView();
        ASSERT_NE(bar, nullptr);
        PMenu* model = LMainMenu::GetMenuBar();
        ASSERT_NE(model, nullptr);
        int opened = 0;
        for (unsigned long i = 0; i < model->GetItemCount(); ++i) {
            PMenu* expected = model->GetItemSubmenu(i);
            if (!expected)
                continue;
            const std::string title = model->GetItemTitle(i);
            const PRect rect = bar->GetTitleRect(long(i));
            const std::string at =
                ScreenAt(bar, PPointMake(rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2));
            ASSERT_FALSE(at.empty()) << title;
            PMenu* shown = nullptr;
            long openIndex = -1;
            std::vector<long> rows; // the model's index of each drawn row, top to bottom
            PRect frame{};
            WhenReady read([] { return ShownMenu() != nullptr; },
                           [&] {
                               PWindow* menu = ShownMenu();
                               auto* view = static_cast<PMenuView*>(menu->GetContentView());
                               shown = view->GetMenu();
                               openIndex = bar->GetOpenIndex();
                               frame = menu->GetFrame();
                               double bottom = -1;
                               for (long r = 0; r < long(shown->GetItemCount()); ++r) {
                                   const PRect row = view->GetItemRect(r);
                                   if (row.size.height > 0 && row.origin.y >= bottom) {
                                       rows.push_back(r);
                                       bottom = row.origin.y + row.size.height;
                                   }
                               }
                               Shot(menu, "menu-" + std::to_string(i));
                               ScreenShot("menu-open-" + std::to_string(i));
                               Xdotool("key Escape");
                           });
            ASSERT_EQ(Xdotool(at + " click 1"), 0) << title;
            ASSERT_TRUE(Until([&] { return read.Done() && !AnyMenuShown(); })) << "no menu dropped down for " << title;
            ++opened;
            EXPECT_EQ(shown, expected) << title;
            EXPECT_EQ(openIndex, long(i)) << title;
            std::vector<long> visible;
            for (unsigned long r = 0; r < expected->GetItemCount(); ++r)
                if (!expected->IsItemHidden(r))
                    visible.push_back(long(r));
            EXPECT_EQ(rows, visible) << title;
            // Under its own title (screen points): its left edge under the
            // title, or, near the screen's right edge, moved left of it so
            // that the whole menu shows.
            const double left = bar->GetWindow()
                                    ->ConvertRectToScreen(PRectMake(bar->ConvertPointToView(rect.origin, nullptr).x, 0, 0, 0))
                                    .origin.x;
            const bool underTitle = frame.origin.x >= left - 1 && frame.origin.x < left + rect.size.width;
            const bool keptOnScreen = frame.origin.x < left && frame.origin.x >= 0;
            EXPECT_TRUE(underTitle || keptOnScreen) << title << " at " << frame.origin.x << ", title at " << left;
        }
        EXPECT_GE(opened, 10);
    }

    // A score open, the window narrowed step by step until the strip turns
    // narrow: only play, stop and the menu button stay.
    void NarrowedUntilTheStripTurnsNarrow()
    {
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        Settle();
        ASSERT_NE(main->pPlaybackSwapCell, nullptr);
        EXPECT_FALSE(main->pPlaybackSwapCell->bNarrow);
        auto shown = [&](int id) { return main->_IsControlVisible(main->GetControlHandle(id)); };
        EXPECT_TRUE(shown(kMainDialogTempoId));
        EXPECT_FALSE(shown(kMainDialogPlaybackMenuId));
        Shot(main->GetCocoaWindow(), "strip-wide");
        // The strip turns narrow at 60 character widths, below the window's
        // own minimum of 126: the minimum is lowered so that the narrow
        // form can be seen at all.
        main->MinimumSizeSet(200 * Scale, 300 * Scale);
        int width = 1280;
        while (width > 300 && !main->pPlaybackSwapCell->bNarrow) {
            width -= 40;
            main->MoveWindowPixels(0, 0, width * Scale, 800 * Scale, true);
            Settle();
        }
        ASSERT_TRUE(main->pPlaybackSwapCell->bNarrow) << "still wide at " << width;
        std::set<int> strip;
        for (int id : {1041, 1042, 1200, 1104, 1108, 2045, 2046, 1201, 1202, 1210, 7004})
            if (shown(id))
                strip.insert(id);
        EXPECT_EQ(strip, (std::set<int>{1041, 1042, 7004}));
        Shot(main->GetCocoaWindow(), "strip-narrow");
    }

    testsupport::ScratchHome m_scratch{"MainDialogMenusGui."};
    MainDialog* main = nullptr;
};

} // namespace maindialoggui
