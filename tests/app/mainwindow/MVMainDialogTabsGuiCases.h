#pragma once

// The real main window on GTK at a GDK scale with three saved scores open:
// Shift+Tab and Shift+Alt+Tab typed on the keyboard walk the tabs, and a
// click on a tab's close button closes that score without a question. With
// DUVEZIZ_SHOT_DIR set the cases leave screenshots there.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/mainwindow/MainDialog.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PWindow.h"
#include "tests/support/LGtkWindowFixture.h"
#include "tests/support/MVMainDialogFixture.h"

namespace tabsgui {

template <int Scale>
class MVMainDialogTabsGui : public LGtkPrivateServerFixture {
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
        mvtest::Alerts() = mvtest::AlertScript();
        LAlert::SetPresenter(mvtest::AnswerScriptedAlert);
        main = new MainDialog;
        ASSERT_TRUE(main->MainWindowInit());
        ASSERT_TRUE(GiveFocus(main->GetCocoaWindow()));
        // 1200 x 760 points.
        main->MoveWindowPixels(0, 0, 1200 * Scale, 760 * Scale, true);
        Settle();
        // Three saved scores; the last one opened is focused.
        for (const char* name : {"Alpha", "Beta", "Gamma"}) {
            const std::string path = m_scratch.Home() + "/" + name + ".mvd";
            ASSERT_TRUE(mvtest::WriteScoreFile(path, 4, name));
            main->Load(path.c_str());
        }
        Settle();
        ASSERT_EQ(main->tabBar.GetTabs().GetCount(), 3u);
        ASSERT_TRUE(GiveFocus(main->GetCocoaWindow()));
    }
    void TearDown() override
    {
        if (main) {
            if (!main->IsMainWindowDestroyed())
                main->MainWindowDestroy();
            delete main;
        }
        LAlert::SetPresenter(nullptr);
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
                               (std::string(dir) + "/tabs-s" + std::to_string(Scale) + "-" + name + ".png").c_str());
            PImageRelease(image);
        }
    }
    int FocusedIndex() const
    {
        int index = 0;
        for (MVScoreWindow* w = main->scoreWindowPanel.GetFirst(); w; w = w->pNext, ++index)
            if (w == main->GetFocusedScoreWindow())
                return index;
        return -1;
    }
    std::string FocusedCaption() const
    {
        const LTab* tab = main->tabBar.selectedTab;
        return tab ? tab->caption : "";
    }

    // Shift+Tab goes right and wraps; Shift+Alt+Tab goes left and wraps.
    void KeysWalkTheTabs()
    {
        ASSERT_EQ(FocusedIndex(), 2);
        Shot(main->GetCocoaWindow(), "three");
        const struct {
            const char* keys;
            int focused;
        } steps[] = {
            {"shift+Tab", 0}, {"shift+Tab", 1}, {"shift+alt+Tab", 0}, {"shift+alt+Tab", 2}, {"shift+alt+Tab", 1},
        };
        for (const auto& s : steps) {
            ASSERT_EQ(Xdotool(std::string("key ") + s.keys), 0);
            EXPECT_TRUE(Until([&] { return FocusedIndex() == s.focused; })) << s.keys << " to " << s.focused;
            // The selected tab and the shown window go together.
            EXPECT_EQ(main->tabBar.selectedTab ? main->tabBar.selectedTab->dataTag : 0,
                      reinterpret_cast<unsigned long>(main->GetFocusedScoreWindow()));
            EXPECT_TRUE(main->GetFocusedScoreWindow() && main->GetFocusedScoreWindow()->IsWindowVisible());
        }
        Settle();
        Shot(main->GetCocoaWindow(), "second-focused");
    }

    // The pointer on the first tab's cross, a click: it goes at once.
    void TheCloseButtonClosesASavedScore()
    {
        LTab* first = main->tabBar.GetTabAtIndex(0);
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(first->closable);
        // The cross shows on every tab here; its rectangle is laid out.
        ASSERT_GT(first->closeRect.right, first->closeRect.left);
        int vx = 0, vy = 0;
        main->_GetControlAbsoluteScreenPositionPixels(main->tabBar.GetView(), vx, vy);
        const int x = vx + (first->closeRect.left + first->closeRect.right) / 2;
        const int y = vy + (first->closeRect.top + first->closeRect.bottom) / 2;
        ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)), 0);
        Settle();
        Shot(main->GetCocoaWindow(), "close-hover");
        ASSERT_EQ(Xdotool("click 1"), 0);
        EXPECT_TRUE(Until([&] { return main->tabBar.GetTabs().GetCount() == 2; }));
        EXPECT_TRUE(mvtest::Alerts().shown.empty());
        EXPECT_EQ(std::string(main->tabBar.GetTabAtIndex(0)->caption), "Beta");
        // The focused score was not the one closed: it keeps the focus.
        EXPECT_EQ(FocusedCaption(), "Gamma");
        Settle();
        Shot(main->GetCocoaWindow(), "after-close");
    }

    testsupport::ScratchHome m_scratch{"MVMainDialogTabsGui."};
    MainDialog* main = nullptr;
};

} // namespace tabsgui
