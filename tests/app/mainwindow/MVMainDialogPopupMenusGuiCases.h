#pragma once

// The ribbon's drop-down menus on the real main window at a GDK scale: the
// window against the screen's right edge and every arrow clicked as a user
// clicks it, each menu whole on the screen; the voice menu's check after
// Ctrl+2; "Append Measure" chosen from the measure menu; a fret guide kept
// over a tool change and closed by its cross. With DUVEZIZ_SHOT_DIR set
// the cases leave screenshots there.

#include <functional>
#include <string>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/model/MVScore.h"
#include "mac/LInfoBar.h"
#include "tests/app/mainwindow/MainDialogMenusGuiCases.h"

namespace popupmenusgui {

template <int Scale>
class PopupMenusGui : public maindialoggui::MainDialogMenusGui<Scale> {
protected:
    using Base = maindialoggui::MainDialogMenusGui<Scale>;
    using Base::main;

    static constexpr int kScreenWidth = 1440; // the private server's, in device pixels
    static constexpr int kScreenHeight = 900;

    // The window's right edge on the screen's; a standard score open.
    MVEditorView& OpenAtRightEdge()
    {
        // Device pixels: narrower than the screen, wide enough for most of
        // the ribbon at either scale.
        const int width = Scale == 1 ? 1100 : 1400;
        main->MoveWindowPixels(kScreenWidth - width, 0, width, Scale == 1 ? 700 : 880, true);
        Base::Settle();
        const PRect frame = main->GetCocoaWindow()->GetFrame();
        EXPECT_NEAR(frame.origin.x + frame.size.width, double(kScreenWidth) / Scale, 2.0);
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        Base::Settle();
        EXPECT_TRUE(Base::GiveFocus(main->GetCocoaWindow()));
        return w->view;
    }
    // A window pixel as xdotool's pointer position.
    std::string At(int x, int y)
    {
        LPoint p;
        p.x = x;
        p.y = y;
        main->ClientToScreen(main->GetRootView(), &p);
        return "mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y);
    }
    // The tab that holds the ribbon item, made current; 0 when none has it.
    int ShowTabOf(int command, int& x, int& y, int& w, int& h)
    {
        for (int tab = 1; tab <= 6; ++tab) {
            main->SetTabToolBarCurSel(tab);
            Base::Settle();
            // An item in the overflow menu has no arrow of its own.
            if (main->IsToolbarItemShown(command) && main->GetTabbedToolBarControlBounds(command, x, y, w, h) &&
                w > 0 && h > 0)
                return tab;
        }
        return 0;
    }
    struct Opened {
        bool shown = false;
        PRect frame{};
        std::vector<std::string> rows; // title, " checked" when checked
        PMenuView* view = nullptr;
    };
    // Clicks at the pointer position and reads the menu that drops down;
    // then step acts on it (Escape when none is given).
    Opened ClickAndRead(const std::string& at, const std::string& shot,
                        std::function<void(PWindow*, PMenuView*)> step = nullptr)
    {
        Opened opened;
        WhenReady read([] { return Base::ShownMenu() != nullptr; }, [&] {
            PWindow* menu = Base::ShownMenu();
            auto* view = static_cast<PMenuView*>(menu->GetContentView());
            opened.shown = true;
            opened.frame = menu->GetFrame();
            PMenu* model = view->GetMenu();
            for (unsigned long i = 0; model && i < model->GetItemCount(); ++i)
                if (!model->IsSeparatorItem(i))
                    opened.rows.push_back(model->GetItemTitle(i) + std::string(model->GetItemState(i) == 1 ? " checked" : ""));
            Base::ScreenShot(shot);
            if (step)
                step(menu, view);
            else
                Base::Xdotool("key Escape");
        });
        EXPECT_EQ(Base::Xdotool(at + " click 1"), 0);
        EXPECT_TRUE(Base::Until([&] { return read.Done() && !Base::AnyMenuShown(); })) << shot;
        Base::Settle();
        return opened;
    }

    // Each arrow of the ribbon, clicked on its tab: the menu lies whole on
    // the screen, also for the buttons near its right edge.
    void EachArrowMenuStaysOnScreen()
    {
        OpenAtRightEdge();
        struct Arrow {
            // More Symbols without a selected note tips instead of opening.
            int item;  // the ribbon item
            bool split; // the arrow is the button's right part
        };
        const Arrow arrows[] = {
            {1150, false}, {2175, true}, {2172, true}, {1106, true}, {1008, true}, {1352, false}, {1350, true},
            {1122, false}, {1340, false}, {1123, false}, {1134, false}, {4004, true}, {2025, false},
            {3100, true},  {2077, false}, {2021, false}, {2166, false}, {1073, true}, {1074, true},
        };
        const double screenWidth = double(kScreenWidth) / Scale, screenHeight = double(kScreenHeight) / Scale;
        int opened = 0;
        for (const Arrow& a : arrows) {
            int x = 0, y = 0, w = 0, h = 0;
            if (!ShowTabOf(a.item, x, y, w, h))
                continue; // not on this ribbon's tabs
            const int px = a.split ? x + w - 4 : x + w / 2;
            const Opened menu = ClickAndRead(At(px, y + h / 2), "arrow-" + std::to_string(a.item));
            EXPECT_TRUE(menu.shown) << a.item;
            if (!menu.shown)
                continue;
            ++opened;
            const PRect& f = menu.frame;
            EXPECT_GE(f.origin.x, 0) << a.item;
            EXPECT_LE(f.origin.x + f.size.width, screenWidth + 0.5) << a.item;
            EXPECT_GE(f.origin.y, 0) << a.item;
            EXPECT_LE(f.origin.y + f.size.height, screenHeight + 0.5) << a.item;
        }
        // Fewer items fit the ribbon at scale 2; the rest sit in its
        // overflow menu.
        EXPECT_GE(opened, Scale == 1 ? 12 : 8);
    }

    // Ctrl+2 selects voice 2: the voice menu shows it checked.
    void TheVoiceMenuFollowsTheKeys()
    {
        OpenAtRightEdge();
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_NE(ShowTabOf(1122, x, y, w, h), 0);
        ASSERT_EQ(Base::Xdotool("key ctrl+2"), 0);
        Base::Settle();
        const Opened menu = ClickAndRead(At(x + w / 2, y + h / 2), "voice-menu");
        ASSERT_TRUE(menu.shown);
        EXPECT_EQ(menu.rows, (std::vector<std::string>{"Select Voice 1", "Select Voice 2 checked", "Select Voice 3",
                                                       "Select Voice 4"}));
    }

    // "Append Measure" clicked in the measure menu adds a bar.
    void AppendMeasureFromTheMenuAddsABar()
    {
        MVEditorView& view = OpenAtRightEdge();
        const uint32_t bars = view.pScore->barCount;
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_NE(ShowTabOf(1340, x, y, w, h), 0);
        const Opened menu = ClickAndRead(At(x + w / 2, y + h / 2), "measure-menu", [&](PWindow*, PMenuView* v) {
            const PRect row = v->GetItemRect(0);
            const std::string at =
                Base::ScreenAt(v, PPointMake(row.origin.x + row.size.width / 2, row.origin.y + row.size.height / 2));
            Base::Xdotool(at + " click 1");
        });
        ASSERT_TRUE(menu.shown);
        EXPECT_EQ(menu.rows.front(), "Append Measure");
        EXPECT_EQ(view.pScore->barCount, bars + 1);
    }

    // The fret guide stays over a tool change; its cross closes it.
    void TheFretGuideStaysUntilItsCross()
    {
        OpenAtRightEdge();
        main->ShowInfoBarFretGuide();
        Base::Settle();
        ASSERT_TRUE(main->infoBar.IsShown());
        main->Command(kMainDialogToolCommandBase + 5, 0);
        Base::Settle();
        EXPECT_TRUE(main->infoBar.IsShown());
        Base::Shot(main->GetCocoaWindow(), "fret-guide");
        int bx = 0, by = 0, bw = 0, bh = 0;
        main->GetControlPixels(kLInfoBarId, bx, by, bw, bh);
        const LRectangle& cross = main->infoBar.GetCloseButton().rect;
        ASSERT_GT(cross.right, cross.left);
        const std::string at = At(bx + (cross.left + cross.right) / 2, by + (cross.top + cross.bottom) / 2);
        ASSERT_EQ(Base::Xdotool(at + " click 1"), 0);
        EXPECT_TRUE(Base::Until([&] { return !main->infoBar.IsShown(); }));
        EXPECT_FALSE(main->bInfoBarFretGuide);
    }
};

} // namespace popupmenusgui
