/*
 * Drives the score settings window with real pointer and key input on a private display, at the
 * scale given as the template argument. SetUp prepares the display, scratch folders, picture
 * bundle and main window, in that order, and TearDown undoes them from the main window back. The
 * helpers turn view positions into screen pixels, send them through Xdotool and let the run loop
 * settle before anything is checked. The test body compares the score's layout dump and page image
 * from before an edit with those after its undo, so both are taken before the settings window
 * opens.
 */
#pragma once

// The "Score Settings" window over the real main window on GTK at a GDK
// scale, opened from the Score menu: each tab clicked and drawn with its
// pictures (screenshots in the build tree under
// tests/MVScoreSettingsGui/<scale>/ to be looked at), a stave height typed
// into the layout tab and left with Tab, then Ctrl+Z in the main window
// gives back the layout and the page image of before; Escape in the window
// closes it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/dialogs/MVScoreSettingsDialog.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "library/core/LFile.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/menus/LMainMenu.h"
#include "platform/core/PBundle.h"
#include "platform/gtk/PGtkTestSupport.h"
#include "platform/drawing/PImage.h"
#include "platform/menus/PMenu.h"
#include "platform/menus/PMenuBar.h"
#include "platform/menus/PMenuView.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PWindow.h"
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
        // Set before the base SetUp, since GDK reads GDK_SCALE when it opens its display. A
        // process where GDK already runs at another scale cannot change it, hence the skip below.
        setenv("GDK_SCALE", std::to_string(Scale).c_str(), 1);
        LGtkPrivateServerFixture::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (PBackendGetMainScreenScale(m_backend.Get()) != Scale)
            GTEST_SKIP() << "GDK started at another scale in this process";
        ASSERT_TRUE(m_scratch.Made());
        // Done before the main window is created, so that whatever it reads or writes under the
        // XDG folders lands in the scratch home.
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
        // The panels' pictures come from the build's resources.
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.scoresettings");
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR));
        main = new MainDialog;
        ASSERT_TRUE(main->MainWindowInit());
        ASSERT_TRUE(GiveFocus(main->GetCocoaWindow()));
        m_shots = std::string("MVScoreSettingsGui/") + std::to_string(Scale) + "/" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::system(("mkdir -p '" + m_shots + "'").c_str());
    }
    void TearDown() override
    {
        // TearDown also runs after SetUp has skipped or failed early, when main is still null. The
        // window may already be gone too, and is destroyed only if it is not.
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
    // A fixed thirty turns of the loop, with no condition to wait for. Where a definite state must
    // be reached, the code uses Until instead.
    static void Settle()
    {
        for (int i = 0; i < 30; ++i)
            PRunLoopGetMain().RunOnce(10000);
    }
    void Shot(const char* name)
    {
        // The drawing has to reach the display before the root window is captured. The result of
        // the capture is ignored: a missing screenshot does not fail the test.
        PGtkTestSync();
        std::system(("import -window root '" + m_shots + "/" + name + ".png'").c_str());
    }
    void Click(LMacWindow& window, PView* view)
    {
        ASSERT_TRUE(view);
        int x = 0, y = 0;
        window._GetControlAbsoluteScreenPositionPixels(view, x, y);
        // The control's position is already in pixels but its frame is not, so half the frame is
        // scaled first. A view 100 wide adds 50 at scale 1 and 100 at scale 2.
        const double scale = window.GetBackingScaleFactor();
        x += int(view->GetFrame().size.width * scale / 2);
        y += int(view->GetFrame().size.height * scale / 2);
        ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)), 0);
        Settle();
        ASSERT_EQ(Xdotool("click 1"), 0);
        Settle();
    }
    // A point of a view as xdotool's pointer move: the window draws its own
    // title bar, so the content's corner on the screen is asked for.
    static std::string MoveTo(PView* view, PPoint p)
    {
        PWindow* window = view->GetWindow();
        int x = 0, y = 0;
        if (!window || !PGtkTestGetContentOrigin(window, &x, &y))
            return "";
        // Window coordinates count y up from the bottom, the screen counts down from the top, so y
        // is flipped within the content height. With the content at (10, 20), 400 high, the point
        // (50, 300) becomes (60, 120), and (120, 240) in pixels at scale 2.
        const PPoint w = view->ConvertPointToView(p, nullptr);
        const double height = window->GetContentRect().size.height;
        return "mousemove --sync " + std::to_string(int((x + w.x) * Scale)) + " " +
               std::to_string(int((y + height - w.y) * Scale));
    }
    static PPoint Middle(PRect r) { return PPointMake(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2); }
    static PWindow* ShownMenu()
    {
        // Being visible is not enough: the menu's window must also be mapped and have drawn at
        // least once, or a click could come before it can be hit.
        for (PWindow* w : PApplication::Get().GetWindows())
            if (w->IsVisible() && dynamic_cast<PMenuView*>(w->GetContentView()) && Mapped(w) &&
                PGtkTestGetDrawCount(w) > 0)
                return w;
        return nullptr;
    }
    // The menu bar's title clicked, then its item, as a user picks it; the
    // menu tracks in a loop of its own, so the item is clicked from there.
    void PickMenuItem(const char* menuTitle, const char* itemTitle)
    {
        PMenuBar* bar = LMainMenu::GetMenuBarView();
        PMenu* model = LMainMenu::GetMenuBar();
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(model, nullptr);
        long title = -1;
        for (unsigned long i = 0; i < model->GetItemCount() && title < 0; ++i)
            if (std::strcmp(model->GetItemTitle(i), menuTitle) == 0)
                title = long(i);
        ASSERT_GE(title, 0) << menuTitle;
        bool found = false;
        // Set up before the title is clicked, because that click starts the menu's own loop and
        // the code after it cannot be relied on to run while the menu is open.
        WhenReady pick([] { return ShownMenu() != nullptr; },
                       [&] {
                           auto* view = static_cast<PMenuView*>(ShownMenu()->GetContentView());
                           PMenu* shown = view->GetMenu();
                           for (unsigned long r = 0; shown && r < shown->GetItemCount() && !found; ++r)
                               if (std::strcmp(shown->GetItemTitle(r), itemTitle) == 0) {
                                   found = true;
                                   Xdotool(MoveTo(view, Middle(view->GetItemRect(long(r)))));
                                   Xdotool("click 1");
                               }
                           // Without the item the menu would stay open and the wait below would
                           // run out; Escape closes it, and the missing item is then reported by
                           // name.
                           if (!found)
                               Xdotool("key Escape");
                       });
        const std::string at = MoveTo(bar, Middle(bar->GetTitleRect(title)));
        ASSERT_FALSE(at.empty());
        ASSERT_EQ(Xdotool(at), 0);
        Settle();
        ASSERT_EQ(Xdotool("click 1"), 0);
        ASSERT_TRUE(Until([&] { return pick.Done() && ShownMenu() == nullptr; })) << menuTitle;
        EXPECT_TRUE(found) << itemTitle;
        Settle();
    }
    // A pointer click in the middle of the tab.
    void ClickTab(MVScoreSettingsDialog& d, unsigned index)
    {
        const LTab* tab = d.GetTabBar().GetTabAtIndex(index);
        ASSERT_NE(tab, nullptr);
        int x = 0, y = 0;
        d._GetControlAbsoluteScreenPositionPixels(d.GetControlHandle(MVScoreSettingsDialog::kTabBarId), x, y);
        // The tab's rectangle is added unscaled, unlike the frame in Click: it is taken to be in
        // pixels already.
        x += (tab->tabRect.left + tab->tabRect.right) / 2;
        y += (tab->tabRect.top + tab->tabRect.bottom) / 2;
        ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)), 0);
        Settle();
        ASSERT_EQ(Xdotool("click 1"), 0);
        Settle();
    }
    MVScoreWindow* OpenScore()
    {
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        // PageImage sizes its picture by the view's width and height, so the view must have been
        // laid out first.
        EXPECT_TRUE(Until([&] { return w->view.GetWidth() > 0; }));
        Settle();
        return w;
    }
    // Paints the view into an image of its own size, not from the screen, and returns the bytes of
    // the PNG file, so two pages can be compared as strings. Returns an empty string when no image
    // was made. Each call overwrites page.png.
    std::string PageImage(MVEditorView& view)
    {
        const std::string path = m_shots + "/page.png";
        LImagePainterImageTarget target;
        {
            // The inner block ends the painter's life before target.image is read.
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

        PickMenuItem("Score", "Score Settings...");
        auto* d = dynamic_cast<MVScoreSettingsDialog*>(main->pScoreDialog);
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(main->bScoreDialogClosed);
        ASSERT_TRUE(GiveFocus(d->GetCocoaWindow()));
        Settle();
        const char* const names[3] = {"layout", "notation", "watermark"};
        // Layout comes last, so that its field is on screen for the typing that follows.
        for (unsigned i : {1u, 2u, 0u}) {
            ClickTab(*d, i);
            EXPECT_EQ(d->GetTabBar().GetSelectedTabIndex(), int(i));
            Shot(names[i]);
        }

        // Real keys into the field, then Tab leaves it: one entry.
        MVScoreLayoutPanel& layout = d->GetLayoutPanel();
        Click(layout, layout.GetControlHandle(MVScoreLayoutPanel::kStaffHeightId + 1));
        // Selects the old value so that the typed one replaces it.
        ASSERT_EQ(Xdotool("key --clearmodifiers ctrl+a"), 0);
        ASSERT_EQ(Xdotool("type 6.5"), 0);
        Settle();
        EXPECT_FLOAT_EQ(w->GetScore()->staveHeight, 6.5f);
        // The score follows the typing at once, but the undo entry is made only when the field is
        // left, here with Tab.
        EXPECT_EQ(w->view.commandStack.count, 0u);
        Shot("typed");
        ASSERT_EQ(Xdotool("key Tab"), 0);
        Settle();
        ASSERT_EQ(w->view.commandStack.count, 1u);
        EXPECT_STREQ(w->view.commandStack.GetCurrent()->GetName(), "Set Stave Height");

        // Ctrl+Z must go to the main window, so the focus is moved there first; until now the
        // settings window had it.
        ASSERT_TRUE(GiveFocus(main->GetCocoaWindow()));
        ASSERT_EQ(Xdotool("key --clearmodifiers ctrl+z"), 0);
        Settle();
        EXPECT_FLOAT_EQ(w->GetScore()->staveHeight, 8.0f);
        EXPECT_EQ(mvtest::DumpLayoutState(*w->GetScore()), dump);
        EXPECT_EQ(PageImage(w->view), page);
        // The tab shows the height the score has again.
        EXPECT_FLOAT_EQ(layout.GetUpDownEditValue(MVScoreLayoutPanel::kStaffHeightId), 8.0f);
        Shot("undone");

        // A click on another tab leaves the field before the tab switches:
        // the entry is there once the notation tab shows.
        ASSERT_TRUE(GiveFocus(d->GetCocoaWindow()));
        Click(layout, layout.GetControlHandle(MVScoreLayoutPanel::kStaffHeightId + 1));
        ASSERT_EQ(Xdotool("key --clearmodifiers ctrl+a"), 0);
        ASSERT_EQ(Xdotool("type 7"), 0);
        Settle();
        EXPECT_FLOAT_EQ(w->GetScore()->staveHeight, 7.0f);
        ClickTab(*d, 1);
        EXPECT_EQ(d->GetSelectedPanel(), &d->GetNotationPanel());
        // Still one entry: the undone 6.5 has given way to the 7, which sits at index 0.
        ASSERT_EQ(w->view.commandStack.count, 1u);
        EXPECT_EQ(w->view.commandStack.currentIndex, 0);
        EXPECT_STREQ(w->view.commandStack.GetCurrent()->GetName(), "Set Stave Height");
        Shot("tab-left-field");

        // Escape away from a text field (a field keeps every key).
        Click(*d, d->GetControlHandle(MVScoreSettingsDialog::kTabBarId));
        ASSERT_EQ(Xdotool("key Escape"), 0);
        Settle();
        EXPECT_TRUE(main->bScoreDialogClosed);
        // The dialog object is still used after closing; only its root view goes, and that may
        // take further turns of the loop.
        EXPECT_TRUE(Until([&] { return d->GetRootView() == nullptr; }));
    }

    testsupport::ScratchHome m_scratch{"MVScoreSettingsGui."};
    MainDialog* main = nullptr;
    // A relative path made of scale and test name, such as MVScoreSettingsGui/2/ followed by the
    // name, so runs at different scales do not overwrite each other's pictures.
    std::string m_shots;
};

} // namespace scoresettingsgui
