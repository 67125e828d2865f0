// The control state on a real X server: after one added bar Undo is open
// in the Edit menu, on the ribbon and on the caption strip; Ctrl+Z, typed
// with xdotool into the real main window, takes the bar back and greys all
// three. Screenshots of both states stay under MVMainDialogControlsGui/.

#include <gtest/gtest.h>

#include <string>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/model/MVScore.h"
#include "mac/menus/LCocoaMenu.h"
#include "mac/menus/LMainMenu.h"
#include "platform/windows/PApplication.h"
#include "platform/gtk/PGtkTestSupport.h"
#include "platform/menus/PMenu.h"
#include "platform/menus/PMenuBar.h"
#include "platform/menus/PMenuView.h"
#include "platform/windows/PWindow.h"
#include "tests/support/MVMainWindowGui.h"
#include "tests/support/MVScoreFixture.h"

namespace {

class MVMainDialogControlsGui : public mvtest::MainWindowGui {
protected:
    MVMainDialogControlsGui() : MainWindowGui("MVMainDialogControlsGui") {}
    bool RibbonUndo()
    {
        bool on = false;
        EXPECT_TRUE(main->GetToolBarItemEnabled(1012, on));
        return on;
    }
    static bool MenuUndo() { return LCocoaMenuImpl::IsItemEnabled(LMainMenu::GetMenuBar(), 1012); }
    static PWindow* ShownMenu()
    {
        for (PWindow* w : PApplication::Get().GetWindows())
            if (w->IsVisible() && dynamic_cast<PMenuView*>(w->GetContentView()) && Mapped(w) &&
                PGtkTestGetDrawCount(w) > 0)
                return w;
        return nullptr;
    }
    // Clicks the drawn bar's Edit title and, while the menu is down, takes
    // the screenshot and reads the enabled state of the shown Undo row.
    void OpenEditMenu(const char* shot, int& undoShown)
    {
        undoShown = -1;
        PMenuBar* bar = LMainMenu::GetMenuBarView();
        PMenu* model = LMainMenu::GetMenuBar();
        ASSERT_TRUE(bar && model);
        long edit = -1;
        for (unsigned long i = 0; i < model->GetItemCount(); ++i)
            if (std::string(model->GetItemTitle(i)) == "Edit")
                edit = long(i);
        ASSERT_GE(edit, 0);
        const PRect rect = bar->GetTitleRect(edit);
        PWindow* window = bar->GetWindow();
        int x = 0, y = 0;
        ASSERT_TRUE(window && PGtkTestGetContentOrigin(window, &x, &y));
        const PPoint p = bar->ConvertPointToView(
            PPointMake(rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2), nullptr);
        const double height = window->GetContentRect().size.height;
        WhenReady read([] { return ShownMenu() != nullptr; },
                       [&] {
                           auto* view = static_cast<PMenuView*>(ShownMenu()->GetContentView());
                           PMenu* shown = view->GetMenu();
                           for (unsigned long r = 0; shown && r < shown->GetItemCount(); ++r)
                               if (shown->GetItemTag(r) == 1012)
                                   undoShown = shown->IsItemEnabled(r) ? 1 : 0;
                           Shot(shot);
                           Xdotool("key Escape");
                       });
        ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(int(x + p.x)) + " " +
                          std::to_string(int(y + height - p.y)) + " click 1"),
                  0);
        ASSERT_TRUE(Until([&] { return read.Done() && ShownMenu() == nullptr; }));
        Settle();
    }
};

TEST_F(MVMainDialogControlsGui, CtrlZGreysUndoInTheMenuAndOnTheRibbon)
{
    MVScoreWindow* w = Open(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(3));
    ASSERT_NE(w, nullptr);
    MVEditorView& view = w->view;
    ASSERT_EQ(view.pScore->barCount, 3u);
    main->EnableControls();
    EXPECT_FALSE(MenuUndo());
    EXPECT_FALSE(RibbonUndo());

    view.CmInsertBarAfter(*view.pScore->bars[0], false);
    // The window system's pass after the command.
    main->EnableControls();
    Settle();
    ASSERT_EQ(view.pScore->barCount, 4u);
    EXPECT_TRUE(MenuUndo());
    EXPECT_TRUE(RibbonUndo());
    EXPECT_TRUE(LCocoaMenuImpl::IsItemEnabled(LMainMenu::GetMenuBar(), 1004));
    Shot("1-undo-open");
    int undoShown = -1;
    OpenEditMenu("2-edit-menu-undo-open", undoShown);
    EXPECT_EQ(undoShown, 1);

    ASSERT_EQ(Xdotool("key --clearmodifiers ctrl+z"), 0);
    EXPECT_TRUE(Until([&] { return view.pScore->barCount == 3u; }));
    Settle();
    EXPECT_FALSE(MenuUndo());
    EXPECT_FALSE(RibbonUndo());
    // Redo is open now.
    EXPECT_TRUE(LCocoaMenuImpl::IsItemEnabled(LMainMenu::GetMenuBar(), 1013));
    Shot("3-undo-grey");
    OpenEditMenu("4-edit-menu-undo-grey", undoShown);
    EXPECT_EQ(undoShown, 0);
}

} // namespace
