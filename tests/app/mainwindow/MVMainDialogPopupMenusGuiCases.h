#pragma once

// The ribbon's drop-down menus on the real main window at a GDK scale: the
// window against the screen's right edge and every arrow clicked as a user
// clicks it (through the overflow menu when its button does not fit),
// each menu whole on the screen; the voice menu's check after
// Ctrl+2; "Append Measure" chosen from the measure menu; a fret guide kept
// over a tool change and closed by its cross. With DUVEZIZ_SHOT_DIR set
// the cases leave screenshots there.

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/model/MVScore.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVNote.h"
#include "library/widgets/LTabbedToolBar.h"
#include "mac/controls/LInfoBar.h"
#include "tests/app/mainwindow/MainDialogMenusGuiCases.h"
#include "tests/support/MVScoreFixture.h"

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
    // The current tab's copy of the ribbon item; null when it has none.
    const LToolBarItemInternal* RibbonItem(int command)
    {
        const LTabbedToolBarPrivate* ribbon = main->GetTabbedToolBar()->GetPrivate();
        const LTabbedToolBarTabInternal* tab = ribbon ? ribbon->GetCurrentTabRecord() : nullptr;
        for (int i = 0; tab && i < tab->itemCount; ++i)
            if (!tab->items[i].overflowItem && tab->items[i].command == command)
                return &tab->items[i];
        return nullptr;
    }
    // The tab that shows the ribbon item, made current; 0 when none has it.
    // With inOverflow, a tab that puts the item in its overflow menu also
    // counts when no tab shows it (a hidden item counts nowhere).
    int ShowTabOf(int command, int& x, int& y, int& w, int& h, bool* inOverflow = nullptr)
    {
        for (int pass = 0; pass < (inOverflow ? 2 : 1); ++pass)
            for (int tab = 1; tab <= 6; ++tab) {
                main->SetTabToolBarCurSel(tab);
                Base::Settle();
                const LToolBarItemInternal* item = RibbonItem(command);
                if (!item || item->hidden || !main->GetTabbedToolBarControlBounds(command, x, y, w, h))
                    continue;
                const bool shown = main->IsToolbarItemShown(command) && w > 0 && h > 0;
                if (shown == (pass == 0)) {
                    if (inOverflow)
                        *inOverflow = !shown;
                    return tab;
                }
            }
        return 0;
    }
    // The current tab's overflow button, in the window's pixels; false when
    // every item fits.
    bool OverflowButton(int& x, int& y, int& w, int& h)
    {
        const LTabbedToolBarPrivate* ribbon = main->GetTabbedToolBar()->GetPrivate();
        const LTabbedToolBarTabInternal* tab = ribbon ? ribbon->GetCurrentTabRecord() : nullptr;
        for (int i = 0; tab && i < tab->itemCount; ++i) {
            const LToolBarItemInternal& item = tab->items[i];
            if (!item.overflowItem || item.hidden || item.width <= 0)
                continue;
            int cx = 0, cy = 0, cw = 0, ch = 0;
            main->GetControlPixels(kMainDialogRibbonId, cx, cy, cw, ch);
            x = cx + item.x;
            y = cy + item.y;
            w = item.width;
            h = item.height;
            return true;
        }
        return false;
    }
    // The focused window's score becomes one percussion stave with a bass
    // drum, and the drum's head is selected: the drum arrows and More
    // Symbols act on a selected note.
    MVPitch* SelectADrumNote(MVEditorView& view)
    {
        delete view.pScore;
        view.pScore = mvtest::ScoreBuilder()
                          .Part("Drums", {mvtest::Percussion()})
                          .Bars(2)
                          .Note(0, 0, 0, 0.65f, MVNoteTypeQuarter, {35})
                          .Build()
                          .release();
        MVPitch* pitch = view.pScore->GetCell(0, 0)->voices[0].notes.GetHead()->pitches[0];
        // On the built-in kit's bass drum line, where its instruments list.
        pitch->staffPosition = mapDefaultDrumKit.instruments[36].staffPosition;
        EXPECT_GT(mapDefaultDrumKit.GetSharedInstruments(pitch->staffPosition).GetCount(), 0u);
        view.pScore->CommitChange();
        view.UpdateScene();
        Base::Settle();
        view.Deselect(false);
        view.Select(&pitch->links[MVPitch::kNoteHeadLink]);
        EXPECT_EQ(view.GetSelectedPitch(), pitch);
        return pitch;
    }
    struct Opened {
        bool shown = false;
        PRect frame{};
        std::vector<std::string> rows; // title, " checked" when checked
        PMenuView* view = nullptr;
    };
    static bool HasTag(const PMenu* model, int tag)
    {
        for (unsigned long i = 0; model && i < model->GetItemCount(); ++i)
            if (model->GetItemTag(i) == tag)
                return true;
        return false;
    }
    static Opened Read(PWindow* menu)
    {
        Opened opened;
        auto* view = static_cast<PMenuView*>(menu->GetContentView());
        opened.shown = true;
        opened.frame = menu->GetFrame();
        opened.view = view;
        PMenu* model = view->GetMenu();
        for (unsigned long i = 0; model && i < model->GetItemCount(); ++i)
            if (!model->IsSeparatorItem(i))
                opened.rows.push_back(model->GetItemTitle(i) + std::string(model->GetItemState(i) == 1 ? " checked" : ""));
        return opened;
    }
    // Clicks at the pointer position and reads the menu that drops down;
    // then step acts on it (Escape when none is given).
    Opened ClickAndRead(const std::string& at, const std::string& shot,
                        std::function<void(PWindow*, PMenuView*)> step = nullptr)
    {
        Opened opened;
        WhenReady read([] { return Base::ShownMenu() != nullptr; }, [&] {
            PWindow* menu = Base::ShownMenu();
            auto* view = static_cast<PMenuView*>(menu->GetContentView());
            opened = Read(menu);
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

    // Each arrow of the ribbon, clicked on its tab, or chosen from the
    // tab's overflow menu when its button does not fit: the menu lies whole
    // on the screen, also for the buttons near its right edge.
    void EachArrowMenuStaysOnScreen()
    {
        MVEditorView& view = OpenAtRightEdge();
        // Every item of the six tabs with an arrow that this build shows,
        // once: whole drop-downs open on a click anywhere, split ones on
        // their right part.
        struct Arrow {
            int item;    // the ribbon item
            int menu;    // the command that opens its menu
            bool split;  // the arrow is the button's right part
            bool onDrum; // needs the selected drum note
        };
        std::vector<Arrow> arrows;
        const LTabbedToolBarPrivate* ribbon = main->GetTabbedToolBar()->GetPrivate();
        ASSERT_NE(ribbon, nullptr);
        for (int t = 1; t <= 6 && t < ribbon->m_tabCount; ++t) {
            const LTabbedToolBarTabInternal& tab = ribbon->m_tabs[t];
            for (int i = 0; i < tab.itemCount; ++i) {
                const LToolBarItemInternal& item = tab.items[i];
                const bool whole = item.typeMask & kLToolBarItemWholeDropDown;
                const bool split = !whole && (item.typeMask & kLToolBarItemSplitDropDown) && item.dropdownCommand > 0;
                if (item.overflowItem || item.hidden || item.command <= 0 || (!whole && !split))
                    continue;
                bool seen = false;
                for (const Arrow& a : arrows)
                    seen = seen || a.item == item.command;
                if (seen)
                    continue;
                const int c = item.command;
                const bool onDrum = c == 2095 || c == 2039 || c == 2057 || c == 2066;
                arrows.push_back({c, split ? item.dropdownCommand : c, split, onDrum});
            }
        }
        // A change of the ribbon's records must not empty the list (Open,
        // Save, the fretboard and the drums' second New Blank are hidden in
        // this build).
        for (int needed : {1150, 1106, 1008, 1350, 1122, 1340, 4004, 1123, 2095, 2039, 2057, 2066, 2021, 2025}) {
            bool listed = false;
            for (const Arrow& a : arrows)
                listed = listed || a.item == needed;
            EXPECT_TRUE(listed) << needed;
        }
        // The drum arrows and More Symbols last, on the drum score.
        std::stable_partition(arrows.begin(), arrows.end(), [](const Arrow& a) { return !a.onDrum; });
        const double screenWidth = double(kScreenWidth) / Scale, screenHeight = double(kScreenHeight) / Scale;
        MVPitch* drum = nullptr;
        int overflowed = 0;
        for (const Arrow& a : arrows) {
            SCOPED_TRACE(a.item);
            if (a.onDrum && !drum)
                drum = SelectADrumNote(view);
            if (drum) {
                view.Deselect(false);
                view.Select(&drum->links[MVPitch::kNoteHeadLink]);
            }
            int x = 0, y = 0, w = 0, h = 0;
            bool inOverflow = false;
            ASSERT_NE(ShowTabOf(a.item, x, y, w, h, &inOverflow), 0);
            const std::string name = "arrow-" + std::to_string(a.item);
            Opened menu;
            if (!inOverflow) {
                const int px = a.split ? x + w - 4 : x + w / 2;
                menu = ClickAndRead(At(px, y + h / 2), name);
            } else {
                // As a user reaches it: the overflow button, then its
                // entry; the ribbon opens that menu at most every 2 s.
                ++overflowed;
                std::this_thread::sleep_for(std::chrono::milliseconds(2100));
                int ox = 0, oy = 0, ow = 0, oh = 0;
                ASSERT_TRUE(OverflowButton(ox, oy, ow, oh));
                bool chosen = false;
                WhenReady second(
                    [&] {
                        PWindow* m = Base::ShownMenu();
                        return chosen && m && !HasTag(static_cast<PMenuView*>(m->GetContentView())->GetMenu(), a.menu);
                    },
                    [&] {
                        menu = Read(Base::ShownMenu());
                        Base::ScreenShot(name);
                        Base::Xdotool("key Escape");
                    });
                const Opened list =
                    ClickAndRead(At(ox + ow / 2, oy + oh / 2), "overflow-" + std::to_string(a.item),
                                 [&](PWindow*, PMenuView* v) {
                                     PMenu* model = v->GetMenu();
                                     for (unsigned long i = 0; model && i < model->GetItemCount(); ++i) {
                                         if (model->GetItemTag(i) != a.menu)
                                             continue;
                                         const PRect row = v->GetItemRect(long(i));
                                         const PPoint mid = PPointMake(row.origin.x + row.size.width / 2,
                                                                       row.origin.y + row.size.height / 2);
                                         chosen = true;
                                         Base::Xdotool(Base::ScreenAt(v, mid) + " click 1");
                                         return;
                                     }
                                     Base::Xdotool("key Escape");
                                 });
                ASSERT_TRUE(list.shown);
                ASSERT_TRUE(chosen) << "no overflow entry";
                EXPECT_TRUE(Base::Until([&] { return second.Done() && !Base::AnyMenuShown(); }));
                Base::Settle();
            }
            ASSERT_TRUE(menu.shown);
            EXPECT_FALSE(menu.rows.empty());
            const PRect& f = menu.frame;
            EXPECT_GE(f.origin.x, 0);
            EXPECT_LE(f.origin.x + f.size.width, screenWidth + 0.5);
            EXPECT_GE(f.origin.y, 0);
            EXPECT_LE(f.origin.y + f.size.height, screenHeight + 0.5);
        }
        // At scale 2 the window is too narrow for every button.
        if (Scale == 2) {
            EXPECT_GT(overflowed, 0);
        }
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
