/*
 * Checks where a menu's choice is sent, without a screen: a pop-up tracker installed by the test
 * takes the user's place and answers at once with a row of the menu it is given. Showing a menu
 * calls the tracker, and the chosen command has reached its receiver when the showing returns, so
 * the tests look at the recorded commands straight after the call. The tracker stays installed for
 * later menus until it is replaced or TearDown removes it, and it may write to locals of the test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mac/controls/LControls.h"
#include "mac/controls/LPaintControl.h"
#include "mac/menus/LPopupMenu.h"
#include "platform/windows/PApplication.h"
#include "platform/menus/PMenu.h"
#include "platform/menus/PMenuPrivate.h"
#include "platform/menus/PMenuView.h"
#include "platform/windows/PMouseEvent.h"
#include "tests/support/LMacWindowFixture.h"

// Where the chosen item of a popup menu goes: the window that showed it, or
// the paint control that showed it, before the showing returns.

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kSurface = 10;

class CommandControl : public LPaintControl {
public:
    void Paint(LPaintContext&) override {}
    void PaintControlCommand(int id, int extra) override { commands.push_back(id); }
    std::vector<int> commands;
};

class LPopupMenuTest : public LMacWindowFixture {
protected:
    void TearDown() override
    {
        // The tracker is shared by the whole process and may hold references to locals of the
        // finished test, so it must not stay for the next one.
        PMenu::SetPopUpTracker(nullptr);
        LMacWindowFixture::TearDown();
    }
    void Open(LRecordingWindow& window)
    {
        window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterNone, true);
    }
    // Cut (11), Copy (12, disabled), a separator, Paste (-1: no command).
    static void Fill(LPopupMenu& menu)
    {
        PMenu* m = menu.GetMenu();
        // Rows count from 0 with the separator: Cut 0, Copy 1, separator 2, Paste 3.
        m->AddItem("Cut", 11);
        m->AddItem("Copy", 12);
        m->SetItemEnabled(1, false);
        m->AddSeparatorItem();
        m->AddItem("Paste", -1);
    }
    // The user picks the item at the index of the shown menu.
    static void Pick(long index, LMacWindow** seen = nullptr)
    {
        PMenuSetPopUpTracker([index, seen](PMenu* menu) {
            // Read here because the tests expect it to be null again once the showing has
            // returned.
            if (seen)
                *seen = LPopupMenu::GetCurrentPopupMenuWindow();
            // A negative index gives a choice without a menu, which stands for a dismissed one.
            return PMenuChoice{index < 0 ? nullptr : menu, index, 0};
        });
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

TEST_F(LPopupMenuTest, TheChosenCommandReachesTheWindowBeforeTheShowingReturns)
{
    LRecordingWindow window;
    Open(window);
    LPopupMenu menu;
    Fill(menu);
    LMacWindow* current = nullptr;
    Pick(0, &current);
    const int enables = window.enableCount;
    window.DisplayPopupMenu(menu, false);
    EXPECT_EQ(Sent(window), std::vector<int>{11});
    EXPECT_GT(window.enableCount, enables);
    EXPECT_EQ(current, &window);
    EXPECT_EQ(LPopupMenu::GetCurrentPopupMenuWindow(), nullptr);

    // Nothing for a dismissed menu, a disabled item, a separator or an item
    // without a command; the window's own routing is back afterwards.
    for (long index : {-1L, 1L, 2L, 3L, 9L}) {
        // Row 9 lies past the four rows. The list still holds the 11 from above, so a command sent
        // by mistake would show as a second entry.
        Pick(index);
        window.DisplayPopupMenuAtPointLeftAlign(menu, LPoint{20, 20});
        EXPECT_EQ(Sent(window), std::vector<int>{11}) << index;
        EXPECT_EQ(LPopupMenu::GetCurrentPopupMenuWindow(), nullptr);
    }
    window.DestroyCommon();
}

TEST_F(LPopupMenuTest, AMenuOfAPaintControlSendsToTheControlOnly)
{
    LRecordingWindow window;
    Open(window);
    window.AddViewSurface(kSurface, LPaintControlFlags{});
    CommandControl control;
    control.Init(window, kSurface);
    LPopupMenu menu;
    Fill(menu);
    // Starts out non-null, so that the null expected below proves that the tracker ran and found
    // no window.
    LMacWindow* current = &window;
    Pick(0, &current);
    control.DisplayPopupMenuLeft(menu);
    EXPECT_EQ(control.commands, std::vector<int>{11});
    EXPECT_TRUE(Sent(window).empty());
    EXPECT_EQ(current, nullptr);
    EXPECT_EQ(LPopupMenu::GetPaintControlParent(), nullptr);
    // The next menu of the window goes to the window again.
    window.DisplayPopupMenu(menu, true);
    EXPECT_EQ(Sent(window), std::vector<int>{11});
    EXPECT_EQ(control.commands.size(), 1u);
    window.DestroyCommon();
}

TEST_F(LPopupMenuTest, AWindowWithoutAPlatformWindowShowsNothing)
{
    LRecordingWindow window;
    LPopupMenu menu;
    Fill(menu);
    // Would choose Cut if the menu were shown, so the empty command list means something.
    Pick(0);
    menu.ShowPopupMenu(window, nullptr, PPointMake(10, 10), true);
    EXPECT_EQ(menu.GetMenu()->GetPopUpCount(), 0u);
    EXPECT_TRUE(window.commands.empty());
}

TEST_F(LPopupMenuTest, AMenuAskedForDuringARightClickInAnotherWindowOpensOverThatWindow)
{
    LRecordingWindow window, other;
    Open(window);
    Open(other);
    LPopupMenu menu;
    Fill(menu);
    Pick(0);
    PRef<PMouseEvent> release = PRef<PMouseEvent>::Adopt(
        new PMouseEvent(PEventType::RightMouseUp, other.GetCocoaWindow(), PPointMake(5, 5)));
    // The current event decides which window the menu opens over: the view passed in belongs to
    // the first window, yet the view used is that of the window clicked.
    PApplication::Get().SetCurrentEvent(release.Get());
    menu.ShowPopupMenu(window, window.GetRootView(), PPointMake(5, 5), false);
    EXPECT_EQ(menu.GetMenu()->GetLastPopUpView(), other.GetCocoaWindow()->GetContentView());
    // The command still goes to the window that asked.
    EXPECT_EQ(Sent(window), std::vector<int>{11});
    EXPECT_TRUE(Sent(other).empty());
    // A right click in the same window, or a left one elsewhere, changes
    // nothing.
    PRef<PMouseEvent> left = PRef<PMouseEvent>::Adopt(
        new PMouseEvent(PEventType::LeftMouseUp, other.GetCocoaWindow(), PPointMake(5, 5)));
    PApplication::Get().SetCurrentEvent(left.Get());
    // No view is passed, and the window's root view is used.
    menu.ShowPopupMenu(window, nullptr, PPointMake(5, 5), false);
    EXPECT_EQ(menu.GetMenu()->GetLastPopUpView(), window.GetRootView());
    PApplication::Get().SetCurrentEvent(nullptr);
    window.DestroyCommon();
    other.DestroyCommon();
}

TEST_F(LPopupMenuTest, AMenuAtAScreenEdgeOpensWholeTenPointsIn)
{
    LRecordingWindow window;
    Open(window);
    LPopupMenu menu;
    Fill(menu);
    Pick(-1);
    const PSize size = PMenuMeasureSize(menu.GetMenu());
    // The primary screen's frame is 0, 0, 1440 x 900 (y up).
    const struct {
        // The point is the menu's top left corner with y up, and the menu is kept 10 in from the
        // edges. At the right it moves to 1440 - 10 - width. Asked for at y 20, a menu 80 high
        // would reach down to -60, so its top goes up to 10 + 80 = 90. From 899 the top comes down
        // to 900 - 10 = 890, and an x of -50 becomes 10.
        PPoint asked;
        PPoint shown;
    } cases[] = {
        {PPointMake(1435, 500), PPointMake(1430 - size.width, 500)},
        {PPointMake(300, 20), PPointMake(300, 10 + size.height)},
        {PPointMake(-50, 500), PPointMake(10, 500)},
        {PPointMake(300, 899), PPointMake(300, 890)},
        {PPointMake(300, 500), PPointMake(300, 500)},
    };
    for (const auto& c : cases) {
        menu.ShowPopupMenu(window, nullptr, c.asked, true);
        const PPoint at = menu.GetMenu()->GetLastPopUpLocation();
        EXPECT_DOUBLE_EQ(at.x, c.shown.x) << c.asked.x << "," << c.asked.y;
        EXPECT_DOUBLE_EQ(at.y, c.shown.y) << c.asked.x << "," << c.asked.y;
        EXPECT_TRUE(menu.GetMenu()->GetLastPopUpInScreenCoordinates());
    }
    EXPECT_TRUE(Sent(window).empty());
    window.DestroyCommon();
}

TEST_F(LPopupMenuTest, APopupAskedForWhileOneIsUpIsRefused)
{
    LRecordingWindow window, other;
    Open(window);
    Open(other);
    LPopupMenu menu, inner;
    Fill(menu);
    Fill(inner);
    // Starts true, so that the test fails if the tracker does not get to the inner menu.
    bool nestedShown = true;
    PMenuSetPopUpTracker([&](PMenu* shown) {
        // The same tracker serves both menus; the check keeps the inner one, shown at the end,
        // from asking for itself again.
        if (shown == menu.GetMenu()) {
            inner.ShowPopupMenu(other, nullptr, PPointMake(20, 20), false);
            nestedShown = inner.GetMenu()->GetPopUpCount() > 0;
        }
        return PMenuChoice{shown, 0, 0};
    });
    menu.ShowPopupMenu(window, nullptr, PPointMake(20, 20), false);
    EXPECT_FALSE(nestedShown);
    EXPECT_EQ(Sent(window), std::vector<int>{11});
    EXPECT_TRUE(Sent(other).empty());
    EXPECT_FALSE(LPopupMenu::IsTracking());
    // Afterwards the other window's menus show again.
    inner.ShowPopupMenu(other, nullptr, PPointMake(20, 20), false);
    EXPECT_EQ(Sent(other), std::vector<int>{11});
    window.DestroyCommon();
    other.DestroyCommon();
}
