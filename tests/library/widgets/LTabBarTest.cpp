#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "library/widgets/LTabBar.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PView.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kBarId = 40;
enum : uint16_t { kBefore = 601, kAfter = 602, kClose = 603, kContext = 604 };

// Records the commands with the bar's state at that moment.
class OwnerWindow : public LRecordingWindow {
public:
    void Command(int id, int extra) override
    {
        std::string what = std::to_string(id);
        if (bar && id == kBefore)
            what += " selected " + std::to_string(bar->GetSelectedTabIndex());
        if (bar && id == kAfter)
            what += " selected " + std::to_string(bar->GetSelectedTabIndex());
        if (bar && id == kClose)
            what += std::string(" close ") + (bar->closeRequestTab ? bar->closeRequestTab->caption : "-");
        if (bar && id == kContext)
            what += std::string(" context ") + (bar->contextTab ? bar->contextTab->caption : "-");
        log.push_back(what);
        if (onCommand)
            onCommand(id);
        LRecordingWindow::Command(id, extra);
    }
    LTabBar* bar = nullptr;
    std::vector<std::string> log;
    std::function<void(int)> onCommand;
};

int Round(double v)
{
    return int(std::floor(v + 0.5));
}

std::vector<int> Rect(const LRectangle& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

class LTabBarTest : public LMacWindowFixture {
protected:
    void Open(int width, int height)
    {
        window.CreateCocoaWindow(800, 200, kTitled, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterNone, true);
        window.AddViewSurface(kBarId, LPaintControlFlags{});
        bar.Init(window, kBarId);
        window.bar = &bar;
        bar.beforeSelectCommand = kBefore;
        bar.afterSelectCommand = kAfter;
        bar.closeCommand = kClose;
        bar.contextCommand = kContext;
        Resize(width, height);
    }
    void Resize(int width, int height)
    {
        window.MoveControlPixels(kBarId, 0, 0, width, height);
        ASSERT_EQ(bar.GetWidth(), width);
        ASSERT_EQ(bar.GetHeight(), height);
    }
    void AddFixed(int count, int width)
    {
        bar.fixedWidth = 1;
        bar.fixedTabWidth = width;
        for (int i = 0; i < count; ++i)
            bar.AddTab(("T" + std::to_string(i)).c_str(), 100 + i);
    }
    // Turns the loop on the manual clock for that many milliseconds.
    void RunMs(int ms)
    {
        for (int i = 0; i < ms; ++i) {
            m_clock.Advance(1000);
            Loop()->RunOnce(0);
        }
    }
    void TearDown() override
    {
        bar.DestroyPaintControl();
        LMacWindowFixture::TearDown();
    }
    OwnerWindow window;
    LTabBar bar;
};

} // namespace

TEST_F(LTabBarTest, FixedWidthTabsLayOutFromTheLeftScrollButtonWithTheSelectedTabRaised)
{
    Open(400, 40);
    AddFixed(3, 100);
    bar.ShowCloseButtons(true);
    bar.SetTabSuperscriptTextAtIndex(1, "2");
    bar.SelectTabAtIndex(1);
    EXPECT_EQ(bar.GetSelectedTabIndex(), 1);
    const int cw = bar.MapCharacterUnitsToPixelsX(1.0f);
    ASSERT_GT(cw, 0);
    // H = 40: H/2 = 20, hT = 31, pTop = 6, pSel = 2, pTxt = 4; the close
    // allowance is R(0.2 * 23) + R(0.7 * 23) = 21.
    const LTab* t0 = bar.GetTabAtIndex(0);
    const LTab* t1 = bar.GetTabAtIndex(1);
    EXPECT_EQ(Rect(t0->tabRect), (std::vector<int>{20, 6, 120, 37}));
    EXPECT_EQ(Rect(t1->tabRect), (std::vector<int>{120, 2, 220, 33}));
    EXPECT_EQ(Rect(bar.GetTabAtIndex(2)->tabRect), (std::vector<int>{220, 6, 320, 37}));
    EXPECT_EQ(Rect(t0->captionRect), (std::vector<int>{20 + cw, 10, 20 + cw + 100 - 2 * cw - 21, 33}));
    EXPECT_EQ(Rect(t0->closeRect), (std::vector<int>{120 - 21 - cw, 10, 120 - cw, 33}));
    // The selected caption sits halfway between the raised and the lowered
    // place.
    const int supWidth = bar.GetTextWidth("2", "Arial", bar.MapCharacterUnitsToPixelsY(0.8f)) + 4;
    EXPECT_GT(supWidth, 4);
    const int captionRight = 120 + cw + 100 - 2 * cw - supWidth - 21;
    EXPECT_EQ(Rect(t1->captionRect), (std::vector<int>{120 + cw, 8, captionRight, 29}));
    EXPECT_EQ(Rect(t1->superscriptRect),
              (std::vector<int>{captionRight + 4, 8, captionRight + supWidth, 8 + bar.MapCharacterUnitsToPixelsY(0.8f)}));
    EXPECT_TRUE(bar.selectedTabInView);
    EXPECT_FALSE(bar.CanScrollLeft());
    EXPECT_FALSE(bar.CanScrollRight());
}

TEST_F(LTabBarTest, MeasuredTabsGrowByTheSuperscriptAndCloseButtonOnlyWhileShown)
{
    Open(600, 40);
    LTab* tab = bar.AddTab("Score", 7);
    const int cw = bar.MapCharacterUnitsToPixelsX(1.0f);
    const int caption = bar.GetTextWidth("Score", "Arial", bar.MapCharacterUnitsToPixelsY(1.3f));
    EXPECT_GT(caption, 0);
    EXPECT_EQ(tab->width, cw + caption + cw);
    EXPECT_EQ(tab->captionRect.right, 20 + cw + caption + cw / 2);
    // Closing is not offered, and no room is kept, while the buttons are hidden.
    EXPECT_EQ(bar.MapPointToTabCloseButton(tab->tabRect.right - cw - 5, 20), nullptr);
    bar.SetTabSuperscriptText(*tab, "3");
    const int sup = bar.GetTextWidth("3", "Arial", bar.MapCharacterUnitsToPixelsY(0.8f));
    EXPECT_EQ(tab->width, cw + caption + cw + sup + Round(0.1 * 40));
    bar.ShowCloseButtons(true);
    EXPECT_EQ(tab->width, cw + caption + cw + sup + 4 + 21);
    EXPECT_EQ(bar.MapPointToTabCloseButton(tab->closeRect.left, tab->closeRect.top), tab);
    tab->closable = 0;
    bar.LayoutTabs();
    EXPECT_EQ(tab->width, cw + caption + cw + sup + 4);
    EXPECT_EQ(bar.MapPointToTabCloseButton(tab->closeRect.left, tab->closeRect.top), nullptr);
    bar.ClearTabSuperscriptTextAtIndex(0);
    EXPECT_EQ(tab->width, cw + caption + cw);
    // Without an owner window texts measure nothing.
    LTabBar loose;
    EXPECT_EQ(loose.GetTextWidth("Score", "Arial", 20), 0);
}

TEST_F(LTabBarTest, ZeroSizeLaysNothingOutAndLongTextsAreCut)
{
    Open(0, 40);
    LTab* tab = bar.AddTab(std::string(400, 'x').c_str(), 1);
    EXPECT_EQ(std::strlen(tab->caption), 259u);
    EXPECT_EQ(tab->width, 0);
    EXPECT_EQ(Rect(tab->tabRect), (std::vector<int>{0, 0, 0, 0}));
    // A cut at a character boundary: no half of a two-byte character.
    std::string accents;
    for (int i = 0; i < 200; ++i)
        accents += "\xc3\xa9";
    bar.SetTabText(*tab, accents.c_str());
    EXPECT_EQ(std::strlen(tab->caption), 258u);
    bar.SetTabText(*tab, nullptr);
    EXPECT_STREQ(tab->caption, "");
}

TEST_F(LTabBarTest, TabsThatExactlyFillTheStripDoNotOverflow)
{
    Open(400, 40);
    // Room between the scroll buttons: 400 - 2 * 20 = 360.
    AddFixed(4, 90);
    EXPECT_FALSE(bar.CanScrollLeft());
    EXPECT_FALSE(bar.CanScrollRight());
    EXPECT_EQ(bar.scrollOffset, 0);
    bar.fixedTabWidth = 91;
    bar.LayoutTabs();
    EXPECT_TRUE(bar.CanScrollRight());
    EXPECT_FALSE(bar.CanScrollLeft());
    bar.ScrollRight();
    EXPECT_EQ(bar.scrollOffset, -4);
    EXPECT_TRUE(bar.CanScrollLeft());
    EXPECT_FALSE(bar.CanScrollRight());
    EXPECT_TRUE(bar.IsPointOverScrollButtonLeft(10, 10));
    EXPECT_FALSE(bar.IsPointOverScrollButtonLeft(10, 36)); // on the base line
    EXPECT_EQ(bar.MapPointToTab(10, 10, false), nullptr);
    EXPECT_EQ(bar.MapPointToTab(20, 10, true), bar.GetTabAtIndex(0));
}

TEST_F(LTabBarTest, ClicksSelectCloseAndAskForTheContextThroughTheOwnersCommands)
{
    Open(400, 40);
    AddFixed(3, 100);
    bar.ShowCloseButtons(true);
    bar.SelectTabAtIndex(0);
    EXPECT_TRUE(window.log.empty()); // selecting by call sends nothing

    // A press on another tab: before (old selection), after (new one).
    bar.EvLButtonDown(150, 20);
    EXPECT_EQ(window.log, (std::vector<std::string>{"601 selected 0", "602 selected 1"}));
    EXPECT_EQ(bar.pressedTab, bar.GetTabAtIndex(1));
    bar.EvLButtonUp(150, 20);
    EXPECT_EQ(bar.pressedTab, nullptr);
    // A press on the selected tab sends nothing.
    window.log.clear();
    bar.EvLButtonDown(150, 20);
    bar.EvLButtonUp(150, 20);
    EXPECT_TRUE(window.log.empty());

    // Close: only a release over the close button that was pressed.
    const LTab* t2 = bar.GetTabAtIndex(2);
    const int cx = (t2->closeRect.left + t2->closeRect.right) / 2;
    const int cy = (t2->closeRect.top + t2->closeRect.bottom) / 2;
    bar.EvLButtonDown(cx, cy);
    EXPECT_EQ(bar.pressedCloseButton, t2);
    bar.EvLButtonUp(cx - 40, cy);
    EXPECT_TRUE(window.log.empty());
    EXPECT_EQ(bar.pressedCloseButton, nullptr);
    bar.EvLButtonDown(cx, cy);
    bar.EvLButtonUp(cx, cy);
    EXPECT_EQ(window.log, (std::vector<std::string>{"603 close T2"}));
    EXPECT_EQ(bar.GetTabs().GetCount(), 3u); // the bar leaves closing to the owner

    // The context command on a right release over a tab only.
    window.log.clear();
    bar.EvRButtonDown(30, 20);
    bar.EvRButtonUp(30, 20);
    bar.EvRButtonUp(390, 20);
    EXPECT_EQ(window.log, (std::vector<std::string>{"604 context T0"}));

    // Middle-click closing, when on, closes the tab released over.
    window.log.clear();
    bar.EvMButtonDown(30, 20);
    bar.EvMButtonUp(30, 20);
    EXPECT_TRUE(window.log.empty());
    bar.middleClickCloses = 1;
    bar.EvMButtonDown(30, 20);
    bar.EvMButtonUp(250, 20);
    bar.EvMButtonDown(30, 20);
    bar.EvMButtonUp(30, 20);
    EXPECT_EQ(window.log, (std::vector<std::string>{"603 close T0"}));
    EXPECT_EQ(bar.pressedCloseButton, nullptr);
}

TEST_F(LTabBarTest, AnOwnerThatRemovesTabsWhileTheyAreClickedLeavesNoDanglingState)
{
    Open(400, 40);
    AddFixed(3, 100);
    bar.ShowCloseButtons(true);
    bar.SelectTabAtIndex(0);
    // The owner removes the tab being selected before the bar selects it.
    window.onCommand = [&](int id) {
        if (id == kBefore)
            bar.RemoveTabWithDataTag(101);
    };
    bar.EvLButtonDown(150, 20);
    EXPECT_EQ(bar.GetTabs().GetCount(), 2u);
    EXPECT_EQ(bar.GetSelectedTabIndex(), 0);
    bar.EvLButtonUp(150, 20);

    // The usual close: the owner removes the requested tab.
    window.onCommand = [&](int id) {
        if (id == kClose && bar.closeRequestTab)
            bar.RemoveTab(*bar.closeRequestTab);
    };
    LTab* selected = bar.GetTabAtIndex(0);
    const int cx = (selected->closeRect.left + selected->closeRect.right) / 2;
    const int cy = (selected->closeRect.top + selected->closeRect.bottom) / 2;
    bar.EvMouseMove(cx, cy);
    EXPECT_EQ(bar.hoveredCloseButton, selected);
    bar.EvLButtonDown(cx, cy);
    bar.EvLButtonUp(cx, cy);
    EXPECT_EQ(bar.GetTabs().GetCount(), 1u);
    // Removing the selected tab leaves no selection and no reference to it.
    EXPECT_EQ(bar.GetSelectedTabIndex(), -1);
    EXPECT_EQ(bar.selectedTab, nullptr);
    EXPECT_EQ(bar.closeRequestTab, nullptr);
    EXPECT_EQ(bar.hoveredCloseButton, nullptr);
    EXPECT_EQ(bar.pressedCloseButton, nullptr);
    EXPECT_STREQ(bar.GetTabAtIndex(0)->caption, "T2");
    // Look-ups that find nothing do nothing.
    bar.RemoveTabWithDataTag(999);
    bar.SelectTabAtIndex(5);
    bar.SetTabTextWithDataTag(999, "x");
    EXPECT_EQ(bar.GetTabAtIndex(1), nullptr);
    EXPECT_EQ(bar.GetTabWithDataTag(102), bar.GetTabAtIndex(0));
}

TEST_F(LTabBarTest, HoverShowsTheTabTooltipAndTheCloseTooltipNamesTheShortcutOnTheSelectedTab)
{
    Open(400, 40);
    AddFixed(2, 100);
    bar.ShowCloseButtons(true);
    bar.SelectTabAtIndex(0);
    bar.closeShortcut = LKey(uint32_t('W') | 0x10000u);
    std::strcpy(bar.GetTabAtIndex(1)->tooltip, "/scores/second.dvz");
    PView* view = window.GetControlHandle(kBarId);
    ASSERT_NE(view, nullptr);

    bar.EvMouseMove(150, 20);
    EXPECT_EQ(bar.hoveredTab, bar.GetTabAtIndex(1));
    EXPECT_STREQ(view->GetToolTip(), "/scores/second.dvz");
    bar.EvMouseMove(50, 20);
    EXPECT_EQ(bar.hoveredTab, bar.GetTabAtIndex(0));
    EXPECT_STREQ(view->GetToolTip(), "");

    const LTab* t0 = bar.GetTabAtIndex(0);
    bar.EvMouseMove(t0->closeRect.left + 2, t0->closeRect.top + 2);
    EXPECT_EQ(bar.hoveredCloseButton, t0);
    EXPECT_EQ(bar.hoveredTab, nullptr);
    char key[260] = {};
    bar.closeShortcut.GetDescription(key);
    EXPECT_EQ(view->GetToolTip(), std::string("Close this tab (") + key + ")");
    const LTab* t1 = bar.GetTabAtIndex(1);
    bar.EvMouseMove(t1->closeRect.left + 2, t1->closeRect.top + 2);
    EXPECT_STREQ(view->GetToolTip(), "Close this tab");

    bar.EvMouseOut();
    EXPECT_EQ(bar.hoveredCloseButton, nullptr);
    EXPECT_STREQ(view->GetToolTip(), "");
}

TEST_F(LTabBarTest, AHeldScrollButtonRepeatsEveryTenMillisecondsAndItsReleaseGlidesToTheNeighbour)
{
    Open(400, 40);
    AddFixed(8, 100); // 800 wide in 360: the lowest offset is -440
    bar.scrollOffset = -440;
    bar.LayoutTabs();
    EXPECT_TRUE(bar.CanScrollLeft());
    EXPECT_FALSE(bar.CanScrollRight());

    bar.EvLButtonDown(10, 10);
    EXPECT_EQ(bar.scrollOffset, -430);
    RunMs(10);
    EXPECT_EQ(bar.scrollOffset, -420);
    RunMs(30);
    EXPECT_EQ(bar.scrollOffset, -390);
    bar.EvLButtonUp(10, 10);
    // The next tick glides to the tab before the first one visible by half
    // a fixed tab: 50 steps over 500 ms.
    RunMs(10);
    // At -390 the tabs start at 20 - 390 = -370: tab 3 spans -70..30, tab 4
    // 30..130; the first visible by 50 is tab 4, so the glide shows tab 3.
    const LTab* first = bar.GetTabAtIndex(3);
    EXPECT_EQ(bar.animationSteps, 50u);
    EXPECT_EQ(bar.animationStart, -390);
    EXPECT_EQ(bar.animationTarget, -390 + 20 - (-70));
    RunMs(250);
    EXPECT_GT(bar.scrollOffset, -390);
    EXPECT_LT(bar.scrollOffset, bar.animationTarget);
    RunMs(300);
    EXPECT_EQ(bar.scrollOffset, bar.animationTarget);
    EXPECT_EQ(first->tabRect.left, 20);
    // No further steps run.
    const uint64_t steps = bar.animationStep;
    RunMs(50);
    EXPECT_EQ(bar.animationStep, steps);
    EXPECT_EQ(bar.animationStep, 51u);

    // Held to the end it stops at 0.
    bar.EvLButtonDown(10, 10);
    RunMs(400);
    EXPECT_EQ(bar.scrollOffset, 0);
    bar.EvMouseOut();
    RunMs(20);
    EXPECT_EQ(bar.scrollOffset, 0);
}

TEST_F(LTabBarTest, ClickingTheRightScrollButtonGlidesToShowTheNextTabOrTheLastOneFully)
{
    Open(400, 40);
    AddFixed(8, 100);
    // A click: 10 pixels at once, then the glide on the next tick.
    bar.EvLButtonDown(395, 10);
    EXPECT_EQ(bar.scrollOffset, -10);
    bar.EvLButtonUp(395, 10);
    RunMs(10);
    // At -10 the tabs start at 10; the last visible by 50 is tab 3
    // (310..410), so the glide shows tab 4 (410..510) with its right edge
    // at 380.
    EXPECT_EQ(bar.animationTarget, -10 + 400 - 510 - 20);
    RunMs(600);
    EXPECT_EQ(bar.GetTabAtIndex(4)->tabRect.right, 380);

    // When the last tab is the last one visible, it is shown fully.
    bar.scrollOffset = -400;
    bar.LayoutTabs();
    ASSERT_TRUE(bar.CanScrollRight());
    bar.EvLButtonDown(395, 10);
    bar.EvLButtonUp(395, 10);
    RunMs(600);
    EXPECT_EQ(bar.scrollOffset, -440);
    EXPECT_EQ(bar.GetTabAtIndex(7)->tabRect.right, 380);
}

TEST_F(LTabBarTest, ResizingKeepsTheSelectedTabInViewAndSelectingScrollsToIt)
{
    Open(400, 40);
    AddFixed(8, 100);
    bar.SelectTabAtIndex(6);
    // Selecting scrolls it in at once: its right edge at 380.
    EXPECT_EQ(bar.GetTabAtIndex(6)->tabRect.right, 380);
    EXPECT_TRUE(bar.selectedTabInView);
    Resize(300, 40);
    const LRectangle r = bar.GetTabAtIndex(6)->tabRect;
    EXPECT_GE(r.left, 20);
    EXPECT_LE(r.right, 280);
    // Growing wide enough for every tab takes the offset back to 0.
    Resize(900, 40);
    EXPECT_EQ(bar.scrollOffset, 0);
    EXPECT_EQ(bar.GetTabAtIndex(0)->tabRect.left, 20);
}

TEST_F(LTabBarTest, PaintingDrawsTheBaseLineOnlyWithASelectedTabAndScrollButtonsOnlyWhenOverflowing)
{
    Open(400, 40);
    AddFixed(2, 100);
    window.MoveControlPixels(kBarId, 0, 0, 400, 40);
    auto pixel = [&](int x, int y) {
        PGC* gc = DrawContent(window);
        const uint32_t p = PGCBitmapContextGetPixel(gc, x, y);
        PGCRelease(gc);
        return p;
    };
    // B = 36: without a selection the strip below it is background.
    EXPECT_EQ(pixel(300, 36), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(18, 18), 0xFFFFFFFFu); // no left scroll button
    bar.SelectTabAtIndex(1);
    const uint32_t line = pixel(300, 36);
    EXPECT_NE(line, 0xFFFFFFFFu);
    // The selected tab is green.
    EXPECT_EQ(pixel(170, 20), 0xFF267A2Au);
    bar.fixedTabWidth = 300;
    bar.LayoutTabs();
    bar.scrollOffset = -100;
    bar.LayoutTabs();
    EXPECT_EQ(pixel(18, 18), 0xFFBEBEBEu); // the left button's arrow
}
