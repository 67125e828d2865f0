// The notation commands in the real main window on GTK, driven with
// xdotool: a note selected with a click, then Sharp, One Dot and Staccato
// chosen from the Notation menu's More Symbols and from the ribbon's More
// Symbols drop-down, each drawn and taken back by Ctrl+Z; the page arrangement switched from the View menu and back.
// Screenshots go to notation/<test>/ in the build tree.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "mac/menus/LMainMenu.h"
#include "platform/windows/PApplication.h"
#include "platform/gtk/PGtkTestSupport.h"
#include "platform/drawing/PImage.h"
#include "platform/menus/PMenu.h"
#include "platform/menus/PMenuBar.h"
#include "platform/menus/PMenuView.h"
#include "tests/support/MVMainWindowGui.h"

namespace {

class MVMainDialogNotationGui : public mvtest::MainWindowGui {
protected:
    MVMainDialogNotationGui() : MainWindowGui("notation") {}

    static constexpr int kMoreSymbols = 2095;
    void MarksAreDrawnAndUndone(bool ribbon);

    // The shown menu window with an item of that title; null for none.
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
    static bool AnyMenuShown()
    {
        for (PWindow* w : PApplication::Get().GetWindows())
            if (w->IsVisible() && dynamic_cast<PMenuView*>(w->GetContentView()))
                return true;
        return false;
    }
    // xdotool's move to a point of a view (view coordinates).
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
    // Clicks the menu bar's title, then goes down the submenus by pointing
    // at each item of the path and clicks its last one, as a user does.
    void Choose(const std::vector<std::string>& path)
    {
        PMenuBar* bar = LMainMenu::GetMenuBarView();
        PMenu* model = LMainMenu::GetMenuBar();
        ASSERT_TRUE(bar && model);
        long top = -1;
        for (unsigned long i = 0; i < model->GetItemCount(); ++i)
            if (model->GetItemTitle(i) && path[0] == model->GetItemTitle(i))
                top = long(i);
        ASSERT_GE(top, 0) << path[0];
        const PRect rect = bar->GetTitleRect(top);
        ChooseAfter(MoveTo(bar, PPointMake(rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2)),
                    path);
    }
    // The ribbon's More Symbols button clicked on the tab that holds it,
    // then the path through its drop-down as above.
    void ChooseFromRibbon(const std::vector<std::string>& path)
    {
        int x = 0, y = 0, w = 0, h = 0;
        bool shown = false;
        for (int tab = 1; tab <= 6 && !shown; ++tab) {
            main->SetTabToolBarCurSel(tab);
            Settle();
            shown = main->IsToolbarItemShown(kMoreSymbols) &&
                    main->GetTabbedToolBarControlBounds(kMoreSymbols, x, y, w, h) && w > 0 && h > 0;
        }
        ASSERT_TRUE(shown) << "no ribbon tab shows More Symbols";
        LPoint p;
        p.x = x + w / 2;
        p.y = y + h / 2;
        main->ClientToScreen(main->GetRootView(), &p);
        ChooseAfter("mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y), path);
    }
    // Clicks where the pointer is moved to, then walks path[1...] through
    // the menus that open; each step waits for the menu holding its item.
    void ChooseAfter(const std::string& at, const std::vector<std::string>& path)
    {
        size_t step = 1;
        bool failed = false;
        std::vector<std::unique_ptr<WhenReady>> steps;
        for (size_t s = 1; s < path.size(); ++s)
            steps.push_back(std::make_unique<WhenReady>(
                [&, s] {
                    long index = -1;
                    return step == s && MenuWith(path[s], index) != nullptr;
                },
                [&, s] {
                    long index = -1;
                    PWindow* w = MenuWith(path[s], index);
                    auto* view = static_cast<PMenuView*>(w->GetContentView());
                    const PRect row = view->GetItemRect(index);
                    const std::string move =
                        MoveTo(view, PPointMake(row.origin.x + row.size.width / 2, row.origin.y + row.size.height / 2));
                    failed = failed || Xdotool(move) != 0;
                    // A greyed item closes nothing: the menu goes with Escape.
                    if (!view->IsItemSelectable(index)) {
                        failed = true;
                        Xdotool("key Escape key Escape key Escape key Escape");
                        step = path.size();
                        return;
                    }
                    if (s + 1 == path.size()) {
                        Shot(("menu-" + path.back()).c_str());
                        failed = failed || Xdotool("click 1") != 0;
                    }
                    step = s + 1;
                }));
        ASSERT_EQ(Xdotool(at + " click 1"), 0) << path[0];
        ASSERT_TRUE(Until([&] { return step == path.size() && !AnyMenuShown(); })) << path.back() << " not reached";
        EXPECT_FALSE(failed) << path.back() << " was greyed or not clicked";
        Settle();
    }
    PImage* Capture()
    {
        Settle();
        return PGtkTestCaptureWindow(main->GetCocoaWindow());
    }
    // Inside the score view only: the ribbon's undo and redo buttons
    // change with the history.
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
};

// Sharp, one dot and staccato on a clicked note, each chosen from the
// Notation menu's More Symbols or from the ribbon's More Symbols
// drop-down, drawn, and taken back by Ctrl+Z.
void MVMainDialogNotationGui::MarksAreDrawnAndUndone(bool ribbon)
{
    main->MoveWindowPixels(0, 0, 1280, 800, true);
    MVScoreWindow* w = Open(mvtest::ScoreBuilder()
                                .Part("Piano", {mvtest::Standard()})
                                .Bars(2)
                                .Note(0, 0, 0, 0.65f, MVNoteTypeQuarter, {35})
                                .Note(0, 0, 0, 1.95f, MVNoteTypeQuarter, {37})
                                .Note(0, 0, 0, 3.25f, MVNoteTypeQuarter, {36})
                                .Note(0, 0, 0, 4.55f, MVNoteTypeQuarter, {35}));
    MVEditorView& view = w->view;
    main->Zoom(200);
    view.ScrollShowBar(*view.pScore->GetBar(0));
    Settle();
    MVNote* note = static_cast<MVNote*>(view.pScore->GetCell(0, 0)->voices[0].notes.GetHead()->next);
    MVPitch* pitch = note->pitches[0];
    int x = 0, y = 0;
    HeadPoint(view, *pitch, x, y);
    Click(x, y);
    ASSERT_TRUE(Until([&] { return view.GetSelectedPitch() == pitch; })) << "the click selected no note";
    // An undo rebuilds the note's nodes and so ends the selection: it is
    // made again in code, as a second click on the note would open the
    // radial menu.
    auto select = [&] {
        if (view.GetSelectedPitch() != pitch) {
            view.Deselect(false);
            view.Select(&pitch->links[MVPitch::kNoteHeadLink]);
            view.Update();
        }
        return view.GetSelectedPitch() == pitch;
    };
    Shot("selected");
    PImage* selected = Capture();
    ASSERT_NE(selected, nullptr);

    struct Step {
        std::vector<std::string> path;
        std::function<bool()> applied;
        const char* name;
    };
    const Step steps[] = {
        {{"Accidental", "Sharp"}, [&] { return pitch->accidental == MVAccidentalSharp; }, "sharp"},
        {{"Dots", "One"}, [&] { return note->dots == 1; }, "dotted"},
        {{"Articulations", "Staccato"}, [&] { return note->GetArticulationMark(MVAccentStaccato) != nullptr; },
         "staccato"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(select());
        std::vector<std::string> path = s.path;
        if (ribbon) {
            path.insert(path.begin(), "More Symbols");
            ChooseFromRibbon(path);
        } else {
            path.insert(path.begin(), {"Notation", "More Symbols"});
            Choose(path);
        }
        ASSERT_TRUE(Until(s.applied)) << s.name << " was not applied";
        // The screenshot after the repaint.
        Settle();
        Shot(s.name);
        PImage* changed = Capture();
        ASSERT_NE(changed, nullptr);
        EXPECT_GT(DifferentPixels(selected, changed), 8) << s.name << " was not drawn";
        ASSERT_EQ(Xdotool("key --clearmodifiers ctrl+z"), 0);
        EXPECT_TRUE(Until([&] { return !s.applied(); })) << s.name << " was not undone";
        // Selected again, to compare with the picture before.
        ASSERT_TRUE(select());
        Settle();
        Shot((std::string(s.name) + "-undone").c_str());
        PImage* undone = Capture();
        ASSERT_NE(undone, nullptr);
        EXPECT_LT(DifferentPixels(selected, undone), DifferentPixels(selected, changed) / 4) << s.name;
        PImageRelease(changed);
        PImageRelease(undone);
    }
    PImageRelease(selected);
}

TEST_F(MVMainDialogNotationGui, SharpDotAndStaccatoFromTheNotationMenuAreDrawnAndUndone)
{
    MarksAreDrawnAndUndone(false);
}

TEST_F(MVMainDialogNotationGui, SharpDotAndStaccatoFromTheRibbonAreDrawnAndUndone)
{
    MarksAreDrawnAndUndone(true);
}

TEST_F(MVMainDialogNotationGui, PageArrangementVerticalAndBackFromTheViewMenu)
{
    main->MoveWindowPixels(0, 0, 1280, 800, true);
    MVScoreWindow* w = Open(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(60));
    MVScore& score = *w->GetScore();
    const MVPageAlignmentType start = score.pageAlignment;
    const char* other = start == MVPageAlignmentVertical ? "Horizontal" : "Vertical";
    const char* back = start == MVPageAlignmentVertical ? "Vertical" : "Horizontal";
    Shot("start");
    PImage* before = Capture();
    ASSERT_NE(before, nullptr);
    Choose({"View", "Page Arrangement", other});
    ASSERT_TRUE(Until([&] { return score.pageAlignment != start; }));
    Shot(other);
    PImage* switched = Capture();
    ASSERT_NE(switched, nullptr);
    // The pages stand elsewhere: far more than a few pixels change.
    EXPECT_GT(DifferentPixels(before, switched), 5000);
    PImageRelease(before);
    PImageRelease(switched);
    const uint32_t entries = w->view.commandStack.count;
    Choose({"View", "Page Arrangement", back});
    ASSERT_TRUE(Until([&] { return score.pageAlignment == start; }));
    EXPECT_EQ(w->view.commandStack.count, entries + 1);
    Shot(back);
}

} // namespace
