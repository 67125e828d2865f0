// The tempo dialog and the voice-and-guitar score in the real main window
// on GTK, driven with xdotool: "Add/Edit Tempo..." chosen from the Score
// menu, a tempo of 96 put into its field and the mark drawn on the page; Ctrl+Shift+T
// makes the two-part score. Screenshots go to tempo/<test>/ in the build
// tree.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/dialogs/MVMetronomeMarkDlg.h"
#include "app/dialogs/MVSmallDialogs.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "mac/LButtonKinds.h"
#include "mac/LMainMenu.h"
#include "platform/PApplication.h"
#include "platform/PGtkTestSupport.h"
#include "platform/PImage.h"
#include "platform/PMenu.h"
#include "platform/PMenuBar.h"
#include "platform/PMenuView.h"
#include "tests/support/MVMainWindowGui.h"

namespace {

class MVMainDialogTempoGui : public mvtest::MainWindowGui {
protected:
    MVMainDialogTempoGui() : MainWindowGui("tempo") {}

    static PWindow* MenuWith(const std::string& title, long& index)
    {
        for (PWindow* w : PApplication::Get().GetWindows()) {
            auto* view = w->IsVisible() ? dynamic_cast<PMenuView*>(w->GetContentView()) : nullptr;
            if (!view || PGtkTestGetDrawCount(w) == 0)
                continue;
            PMenu* menu = view->GetMenu();
            for (unsigned long i = 0; i < menu->GetItemCount(); ++i)
                if (menu->GetItemTitle(i) && title == menu->GetItemTitle(i)) {
                    index = long(i);
                    return w;
                }
        }
        return nullptr;
    }
    static std::string MoveTo(PView* view, PPoint p)
    {
        PWindow* window = view->GetWindow();
        int x = 0, y = 0;
        if (!window || !PGtkTestGetContentOrigin(window, &x, &y))
            return "";
        const PPoint w = view->ConvertPointToView(p, nullptr);
        const double height = window->GetContentRect().size.height;
        return "mousemove --sync " + std::to_string(int(x + w.x)) + " " + std::to_string(int(y + height - w.y));
    }
    // Opens the menu bar's menu by its title; the item is clicked once
    // its menu is drawn.
    void ChooseFromMenu(const std::string& title, const std::string& item)
    {
        PMenuBar* bar = LMainMenu::GetMenuBarView();
        PMenu* model = LMainMenu::GetMenuBar();
        ASSERT_TRUE(bar && model);
        long top = -1;
        for (unsigned long i = 0; i < model->GetItemCount(); ++i)
            if (model->GetItemTitle(i) && title == model->GetItemTitle(i))
                top = long(i);
        ASSERT_GE(top, 0) << title;
        const PRect rect = bar->GetTitleRect(top);
        clicked = false;
        // The menu runs after this returns: the step keeps its own copy.
        menuStep = std::make_unique<WhenReady>(
            [item] {
                long index = -1;
                return MenuWith(item, index) != nullptr;
            },
            [this, item] {
                long index = -1;
                auto* view = static_cast<PMenuView*>(MenuWith(item, index)->GetContentView());
                const PRect row = view->GetItemRect(index);
                Xdotool(MoveTo(view, PPointMake(row.origin.x + row.size.width / 2, row.origin.y + row.size.height / 2)));
                Shot("menu");
                clicked = Xdotool("click 1") == 0;
            });
        ASSERT_EQ(Xdotool(MoveTo(bar, PPointMake(rect.origin.x + rect.size.width / 2,
                                                 rect.origin.y + rect.size.height / 2)) +
                          " click 1"),
                  0);
    }
    long DifferentPixels(const PImage* a, const PImage* b)
    {
        MVEditorView& view = *main->pFocusedView;
        int vx = 0, vy = 0, wx = 0, wy = 0;
        main->_GetControlAbsoluteScreenPositionPixels(view.GetView(), vx, vy);
        PGtkTestGetContentOrigin(main->GetCocoaWindow(), &wx, &wy);
        const int left = std::max(0, vx - wx), top = std::max(0, vy - wy);
        const int right = std::min({PImageGetWidth(a), PImageGetWidth(b), left + view.GetWidth()});
        const int bottom = std::min({PImageGetHeight(a), PImageGetHeight(b), top + view.GetHeight()});
        long count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                count += PImageGetPixel(a, x, y) != PImageGetPixel(b, x, y);
        return count;
    }
    PImage* Capture()
    {
        Settle();
        return PGtkTestCaptureWindow(main->GetCocoaWindow());
    }
    std::unique_ptr<WhenReady> menuStep;
    bool clicked = false;
};

TEST_F(MVMainDialogTempoGui, TempoFromTheScoreMenuIsEnteredAndDrawn)
{
    MVInstallScoreDialogs();
    main->MoveWindowPixels(0, 0, 1280, 800, true);
    MVScoreWindow* w = Open(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(4).Tempo(0, 120, 64));
    MVEditorView& view = w->view;
    // The window's presenter shows the dialogs on screen.
    ASSERT_NE(view.pPresenter, nullptr);
    view.Deselect(false);
    PImage* before = Capture();
    ASSERT_NE(before, nullptr);
    bool entered = false;
    std::string caption;
    WhenReady dialogStep(
        [] {
            // The menu's own session is modal too: only the dialog counts.
            PWindow* modal = PApplication::Get().GetModalWindow();
            return modal && PGtkTestGetDrawCount(modal) > 0 &&
                   dynamic_cast<LDialog*>(LMacWindow::GetThisProperty(modal->GetContentView()));
        },
        [&] {
            PWindow* modal = PApplication::Get().GetModalWindow();
            auto* dialog = dynamic_cast<LDialog*>(LMacWindow::GetThisProperty(modal->GetContentView()));
            if (!dialog)
                return;
            caption = dialog->GetStoredCaption();
            dialog->SetText(MVMetronomeMarkDlg::kTempoId + 1, "96");
            entered = true;
            dialog->SetCheck(MVMetronomeMarkDlg::kShowMarkId, true);
            Shot("dialog");
            dialog->GetButton(kCmOk)->PerformClick();
        });
    ChooseFromMenu("Score", "Add/Edit Tempo...");
    ASSERT_TRUE(Until([&] { return dialogStep.Done() && !PApplication::Get().GetModalWindow(); }))
        << "the tempo dialog did not open and close";
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(entered);
    EXPECT_EQ(caption, "Tempo Mark Edit");
    MVBar& bar = *view.pScore->GetBar(0);
    EXPECT_EQ(bar.tempo, 96u);
    EXPECT_TRUE(bar.bShowTempoMark);
    Settle();
    Shot("tempo-96");
    PImage* after = Capture();
    ASSERT_NE(after, nullptr);
    EXPECT_GT(DifferentPixels(before, after), 8) << "the mark was not drawn";
    PImageRelease(before);
    PImageRelease(after);
}

TEST_F(MVMainDialogTempoGui, CtrlShiftTMakesTheVoiceAndGuitarScore)
{
    main->MoveWindowPixels(0, 0, 1280, 800, true);
    Settle();
    ASSERT_EQ(Xdotool("key --clearmodifiers ctrl+shift+t"), 0);
    ASSERT_TRUE(Until([&] { return main->pFocusedView && main->pFocusedView->pScore; }));
    MVScore& score = *main->pFocusedView->pScore;
    std::vector<std::string> names;
    for (MVPart* part = score.parts.GetHead(); part; part = part->next)
        names.push_back(part->name.GetString());
    EXPECT_EQ(names, (std::vector<std::string>{"Voice", "Guitar"}));
    Shot("voice-and-guitar");
}

} // namespace
