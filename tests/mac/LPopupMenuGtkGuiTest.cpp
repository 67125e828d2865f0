/*
 * Shows menus in real windows and plays the user with xdotool, then checks which command or list
 * entry comes back. A test builds a Script before it opens a menu, because showing a popup menu
 * does not return until the menu is gone; the timer runs the steps meanwhile, and the test checks
 * the results after the call. Steps look for the menu among the application's windows, so a step
 * that comes too early answers false and is run again. What a step learns, such as the menu's
 * frame, it leaves in locals of the test, as the menu is gone afterwards.
 */
#include "tests/support/LGtkWindowFixture.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "mac/controls/LControls.h"
#include "mac/windows/LMacWindow.h"
#include "mac/menus/LPopupMenu.h"
#include "platform/drawing/PImage.h"
#include "platform/menus/PMenu.h"
#include "platform/menus/PMenuView.h"

// Drawn menus on the GTK backend, on the X server of the process's own:
// a pull-down list's menu and a window's popup menu shown on screen,
// chosen with a click and with keys, dismissed with Escape and with a
// click outside.

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable | PWindowStyleMiniaturizable;
constexpr int kList = 20;

// Steps run one by one from a timer of the main loop, so that they also
// run in the nested loop of a menu being tracked; a step that answers
// false is tried again later. A script that gets stuck presses Escape.
class Script {
public:
    // The timer gets this object's address, so a script has to stay where it was built. The steps
    // capture locals of the test by reference, which therefore have to outlive the script.
    explicit Script(std::vector<std::function<bool()>> steps) : m_steps(std::move(steps))
    {
        m_timer = PRunLoopGetMain().CreateTimer(Fire, this);
        m_timer->SetDelay(20000);
    }
    ~Script()
    {
        m_timer->Invalidate();
        m_timer->Release();
    }
    // Also true for a script that got stuck, since giving up moves m_next to the end; Stuck() has
    // to be asked to tell the two apart.
    bool Finished() const { return m_next == m_steps.size(); }
    bool Stuck() const { return m_stuck; }

private:
    static void Fire(PTimer* timer, void* context)
    {
        auto* script = static_cast<Script*>(context);
        if (script->m_next >= script->m_steps.size())
            return;
        // m_next moves on after the step has returned true, so a step that answers false runs
        // again from its start and has to bear repetition.
        if (script->m_steps[script->m_next]()) {
            ++script->m_next;
            // The count starts over for the next step: it is the 251st failure of one and the same
            // step that gives up, not 251 in the whole script.
            script->m_tries = 0;
        } else if (++script->m_tries > 250) {
            // m_next jumps to the end so that no later step runs; the Escape is there to close the
            // menu, without which the test would hang in the call that shows it.
            script->m_stuck = true;
            script->m_next = script->m_steps.size();
            std::system("xdotool key Escape >/dev/null 2>&1");
        }
        if (script->m_next < script->m_steps.size())
            timer->SetDelay(20000);
    }

    std::vector<std::function<bool()>> m_steps;
    size_t m_next = 0;
    int m_tries = 0;
    bool m_stuck = false;
    PTimer* m_timer;
};

class LPopupMenuGtkGuiTest : public LGtkScaleOneFixture {
protected:
    void Open(LRecordingWindow& window)
    {
        window.CreateCocoaWindow(300, 200, kTitled, false, nullptr);
        window.GetCocoaWindow()->SetFrameOrigin(PPointMake(100, 500));
        window.InitCommon(kLCocoaDialogCenterNone, true);
    }
    // A failed ASSERT leaves just this helper, not the test that called it.
    void Show(LRecordingWindow& window)
    {
        window.ShowWindow(true);
        PWindow* platform = window.GetCocoaWindow();
        ASSERT_TRUE(Until([&] { return Mapped(platform) && PGtkTestGetDrawCount(platform) > 0; }));
    }
    // The shown menu window (the first level), drawn on screen; null
    // before.
    static PWindow* ShownMenu()
    {
        for (PWindow* w : PApplication::Get().GetWindows())
            if (w->IsVisible() && dynamic_cast<PMenuView*>(w->GetContentView()) && Mapped(w) &&
                PGtkTestGetDrawCount(w) > 0)
                return w;
        return nullptr;
    }
    // The shown menu windows, the menu first, then its open submenus.
    static std::vector<PWindow*> MenuWindows()
    {
        // Unlike ShownMenu, this also takes windows that are not yet mapped or drawn; a caller
        // that wants to point at one checks Mapped itself.
        std::vector<PWindow*> out;
        for (PWindow* w : PApplication::Get().GetWindows())
            if (w->IsVisible() && dynamic_cast<PMenuView*>(w->GetContentView()))
                out.push_back(w);
        return out;
    }
    static bool AnyMenuShown()
    {
        for (PWindow* w : PApplication::Get().GetWindows())
            if (w->IsVisible() && dynamic_cast<PMenuView*>(w->GetContentView()))
                return true;
        return false;
    }
    // xdotool moving the pointer to the middle of a row of the shown menu.
    static std::string ToRow(PWindow* menu, long item)
    {
        // The x is 30 in from the row's left edge and the y its middle, cut to whole numbers: a
        // row at y 24 that is 19 high gives 24 + 9.5, so 33. The text is returned unrun, which
        // lets callers append a click.
        const PRect r = static_cast<PMenuView*>(menu->GetContentView())->GetItemRect(item);
        return "mousemove --sync --window " + XId(menu) + " " + std::to_string(int(r.origin.x + 30)) + " " +
               std::to_string(int(r.origin.y + r.size.height / 2));
    }
    static std::vector<int> Sent(const LRecordingWindow& window)
    {
        std::vector<int> out;
        for (int c : window.commands)
            if (c != kCmWindowReady)
                out.push_back(c);
        return out;
    }
};

} // namespace

TEST_F(LPopupMenuGtkGuiTest, APullDownListShowsItsMenuBelowAndChoosesByClickAndByKeys)
{
    LRecordingWindow window;
    Open(window);
    window.AddPullDownList(kList, 20, 20, 200, 24);
    for (const char* t : {"A", "B", "C"})
        window.PDLAddString(kList, t);
    Show(window);
    PWindow* platform = window.GetCocoaWindow();
    PView* list = window.GetRootView()->FindViewWithTag(kList);
    ASSERT_NE(list, nullptr);
    const PRect button = platform->ConvertRectToScreen(list->ConvertRectToView(list->GetBounds(), nullptr));

    PRect shown{};
    bool lit = false;
    Script click({
        [&] {
            PWindow* menu = ShownMenu();
            if (!menu)
                return false;
            shown = menu->GetFrame();
            // Moves without clicking, so that the next step can look at the highlight while the
            // menu is still up.
            return Xdotool(ToRow(menu, 1)) == 0;
        },
        [&] {
            // B highlighted on screen: blue behind it.
            PWindow* menu = ShownMenu();
            PImage* image = menu ? PGtkTestCaptureWindow(menu) : nullptr;
            if (!image)
                return false;
            const PRect r = static_cast<PMenuView*>(menu->GetContentView())->GetItemRect(1);
            // The lowest byte is blue and bits 16 to 23 are red: 0x0A60FF passes with blue 0xFF
            // and red 0x0A, while white, 0xFFFFFF, fails on its red.
            const uint32_t pixel = PImageGetPixel(image, 8, int(r.origin.y + r.size.height / 2));
            // Released before the verdict, as a step that answers false captures a new image on
            // its next try.
            PImageRelease(image);
            lit = (pixel & 0xFF) > 0xC0 && ((pixel >> 16) & 0xFF) < 0x40;
            return lit;
        },
        [&] { return Xdotool("click 1") == 0; },
    });
    ASSERT_EQ(Xdotool("mousemove --sync --window " + XId(platform) + " 60 32 click 1"), 0);
    ASSERT_TRUE(Until([&] { return click.Finished() && window.PDLGetCurSel(kList) == 1; }));
    EXPECT_FALSE(click.Stuck());
    EXPECT_TRUE(lit);
    // Below the button, as wide, its left edge at the button's.
    EXPECT_EQ(shown.origin.x, button.origin.x);
    // Screen y grows upwards, so the menu's top is its origin plus its height, and that meets the
    // button's lower edge.
    EXPECT_EQ(shown.origin.y + shown.size.height, button.origin.y);
    EXPECT_GE(shown.size.width, button.size.width);
    EXPECT_TRUE(Until([&] { return !AnyMenuShown(); }));

    Script keys({
        [&] { return ShownMenu() && Xdotool("key Down Down Down Return") == 0; },
    });
    ASSERT_EQ(Xdotool("mousemove --sync --window " + XId(platform) + " 60 32 click 1"), 0);
    ASSERT_TRUE(Until([&] { return keys.Finished() && window.PDLGetCurSel(kList) == 2; }));
    EXPECT_FALSE(keys.Stuck());
    EXPECT_TRUE(Until([&] { return !AnyMenuShown(); }));
}

TEST_F(LPopupMenuGtkGuiTest, AWindowsPopupMenuSendsTheClickedItemAndIsDismissedByEscapeOrAClickOutside)
{
    LRecordingWindow window;
    Open(window);
    Show(window);
    LPopupMenu menu;
    PMenu* items = menu.GetMenu();
    items->AddItem("Cut", 11);
    items->AddItem("Copy", 12);
    items->AddSeparatorItem();
    items->AddItem("Paste", 13);
    items->AddItem("More", -1);
    PRef<PMenu> more = PRef<PMenu>::Adopt(new PMenu);
    more->AddItem("Deep", 14);
    // Rows count from 0 with the separator included: Paste is 3 and More is 4.
    items->SetItemSubmenu(4, more.Get());
    PWindow* platform = window.GetCocoaWindow();

    // At the pointer, over the window.
    ASSERT_EQ(Xdotool("mousemove --sync --window " + XId(platform) + " 40 30"), 0);
    const PRect frame = platform->GetFrame();
    // xdotool works in another process, so the application may learn of the move later; the
    // position is read once it lies over the window.
    ASSERT_TRUE(Until([&] {
        const PPoint m = PApplication::Get().GetMouseLocation();
        return m.x > frame.origin.x && m.x < frame.origin.x + frame.size.width && m.y > frame.origin.y;
    }));
    const PPoint pointer = PApplication::Get().GetMouseLocation();
    PRect shown{};
    Script click({
        [&] {
            PWindow* m = ShownMenu();
            if (!m)
                return false;
            shown = m->GetFrame();
            return Xdotool(ToRow(m, 3) + " click 1") == 0;
        },
    });
    window.DisplayPopupMenu(menu, false);
    EXPECT_TRUE(click.Finished());
    EXPECT_FALSE(click.Stuck());
    EXPECT_EQ(Sent(window), std::vector<int>{13});
    EXPECT_EQ(shown.origin.x, pointer.x);
    EXPECT_EQ(shown.origin.y + shown.size.height, pointer.y);
    EXPECT_FALSE(AnyMenuShown());

    // Into the submenu that opens beside More.
    Script deep({
        [&] { return ShownMenu() && Xdotool(ToRow(ShownMenu(), 4)) == 0; },
        [&] {
            std::vector<PWindow*> levels = MenuWindows();
            return levels.size() == 2 && Mapped(levels[1]) && Xdotool(ToRow(levels[1], 0) + " click 1") == 0;
        },
    });
    window.DisplayPopupMenuAtPointLeftAlign(menu, LPoint{40, 30});
    EXPECT_TRUE(deep.Finished());
    EXPECT_FALSE(deep.Stuck());
    EXPECT_EQ(Sent(window), (std::vector<int>{13, 14}));

    // A second menu asked for while one is up returns at once; Escape
    // then dismisses the first.
    bool nestedReturned = false;
    Script escape({
        [&] {
            if (!ShownMenu())
                return false;
            // Were this call to wait for its menu, the step would not get to its Escape. The
            // absence of 99 from the sent commands shows that this menu gave no choice.
            LPopupMenu other;
            other.GetMenu()->AddItem("Other", 99);
            window.DisplayPopupMenuAtPointLeftAlign(other, LPoint{80, 60});
            nestedReturned = true;
            return Xdotool("key Escape") == 0;
        },
    });
    window.DisplayPopupMenuAtPointLeftAlign(menu, LPoint{40, 30});
    EXPECT_TRUE(escape.Finished());
    EXPECT_FALSE(escape.Stuck());
    EXPECT_TRUE(nestedReturned);
    EXPECT_EQ(Sent(window), (std::vector<int>{13, 14}));

    Script outside({
        [&] { return ShownMenu() && Xdotool("mousemove --sync 1300 850 click 1") == 0; },
    });
    window.DisplayPopupMenuAtPointLeftAlign(menu, LPoint{40, 30});
    EXPECT_TRUE(outside.Finished());
    EXPECT_FALSE(outside.Stuck());

    // The application stops being active: the menu goes.
    Script inactive({
        [&] {
            if (!ShownMenu())
                return false;
            // Dismisses from inside the tracking, with no key or click; the test sets the
            // application active again once the call has returned.
            PApplication::Get().SetActive(false);
            return true;
        },
    });
    window.DisplayPopupMenuAtPointLeftAlign(menu, LPoint{40, 30});
    EXPECT_TRUE(inactive.Finished());
    PApplication::Get().SetActive(true);
    // Still the two choices from before: Escape, the click outside and the loss of activity sent
    // nothing.
    EXPECT_EQ(Sent(window), (std::vector<int>{13, 14}));
    EXPECT_FALSE(AnyMenuShown());

    // The window takes clicks again afterwards.
    window.AddPushButton(7, "Press", 20, 120, 100, 21);
    ASSERT_TRUE(Until([&] { return PGtkTestGetDrawCount(platform) > 0; }));
    ASSERT_EQ(Xdotool("mousemove --sync --window " + XId(platform) + " 60 130 click 1"), 0);
    EXPECT_TRUE(Until([&] { return Sent(window) == std::vector<int>{13, 14, 7}; }));
}
