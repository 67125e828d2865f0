#include "library/widgets/LTabbedToolBar.h"

#include <string>
#include <vector>

#include "library/core/LSettings.h"
#include "mac/drawing/LPaintContext.h"
#include "platform/drawing/PGC.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

constexpr int kToolBarId = 700;

using Item = LToolBar::ToolBarItem;

// A left group of five buttons with a separator, a flexible space and a
// right group of two. None of the images exist here: captions only.
const Item kEditItems[] = {
    {1, 10, 101, "Cut", "Cut the selection"},
    {1, 11, 102, "Copy", nullptr},
    {6, 0, 0, nullptr, nullptr},
    {7, 20, 103, "Note", nullptr},
    {3, 40, 104, "Zoom", nullptr},
    {16, 41, 105, "Layout", nullptr},
    {5, 0, 0, nullptr, nullptr},
    {1, 50, 106, "Help", nullptr},
    {1, 51, 107, "Info", nullptr},
};
// Separators around hidden items; an item with neither image nor caption.
const Item kViewItems[] = {
    {6, 0, 0, nullptr, nullptr},
    {1, 60, 0, "First", nullptr},
    {6, 0, 0, nullptr, nullptr},
    {1, 61, 0, "Hidden A", nullptr},
    {6, 0, 0, nullptr, nullptr},
    {1, 62, 0, "Hidden B", nullptr},
    {6, 0, 0, nullptr, nullptr},
    {1, 63, 0, "", nullptr},
    {1, 64, 0, "Last", nullptr},
};
const LTabbedToolBarTab kTabs[] = {
    {501, "Edit", kEditItems, 9},
    {502, "View", kViewItems, 9},
    {503, "Notation and Layout", nullptr, 0},
    {504, "Playback", nullptr, 0},
    {0, nullptr, nullptr, 0},
};

class LTabbedToolBarPaintTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        home.UseOwnXdgFolders();
        LUserSettingSetString("Settings", "Runs", "3");
        window.CreateCocoaWindow(1400, 860, PWindowStyleTitled | PWindowStyleResizable, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterScreen, true);
        window.SetCharacterCell(8, 17, 8, 17);
        Drain();
        toolbar.TabbedToolBarInit(window, kTabs, nullptr, 0, kToolBarId);
    }
    void TearDown() override
    {
        window.DestroyCommon();
        LMacWindowFixture::TearDown();
    }
    LTabbedToolBarPrivate& P() { return *toolbar.GetPrivate(); }
    LToolBarItemInternal& ItemOf(int tab, int index) { return P().GetTab(tab).items[index]; }
    // Lays the toolbar out at the width and paints it into a bitmap.
    void Paint(int width, int height = 900)
    {
        int top = 0;
        toolbar.TabbedToolBarLayout(top, width, height);
        Drain();
        P().SetPixelSize(width, top);
        if (gc)
            PGCRelease(gc);
        gc = PGCCreateBitmapContext(nullptr, width, top, uint64_t(width) * 4);
        // Controls paint with y growing downwards.
        PGCTranslateCTM(gc, 0, top);
        PGCScaleCTM(gc, 1, -1);
        LPaintContext context;
        context.graphicsContext = gc;
        context.paintWidth = width;
        context.paintHeight = top;
        P().Prepaint(context);
        PGCFlush(gc);
    }
    uint32_t Pixel(int x, int y) const { return PGCBitmapContextGetPixel(gc, x, y) & 0xFFFFFF; }
    std::vector<int> ShownCommands(int tab)
    {
        std::vector<int> out;
        const LTabbedToolBarTabInternal& t = P().GetTab(tab);
        for (int i = 0; i < t.itemCount; ++i)
            if (t.items[i].command > 0 && toolbar.IsToolbarItemShown(t.items[i].command))
                out.push_back(t.items[i].command);
        return out;
    }

    testsupport::ScratchHome home{"tabbedtoolbarpaint"};
    LRecordingWindow window;
    LTabbedToolBar toolbar;
    PGC* gc = nullptr;

public:
    ~LTabbedToolBarPaintTest() override
    {
        if (gc)
            PGCRelease(gc);
    }
};

} // namespace

TEST_F(LTabbedToolBarPaintTest, AWideRowShowsEveryItemInPlace)
{
    EXPECT_FALSE(toolbar.IsToolbarItemShown(10)); // never painted
    Paint(1400);
    EXPECT_EQ(ShownCommands(1), std::vector<int>({10, 11, 20, 40, 41, 50, 51}));
    const LTabbedToolBarTabInternal& edit = P().GetTab(1);
    // The left group runs on from x 0 without gaps, a separator 10 wide.
    int x = 0;
    for (int i = 0; i <= 6; ++i) {
        EXPECT_EQ(edit.items[i].x, x) << i;
        EXPECT_EQ(edit.items[i].y, 26);
        EXPECT_EQ(edit.items[i].height, 57);
        x += edit.items[i].width;
    }
    EXPECT_EQ(edit.items[2].width, 10);
    // Plain: 32 + 4 characters; split: the arrow takes part of the spare
    // room; whole drop-down: the arrow on top.
    EXPECT_EQ(edit.items[0].width, 64);
    EXPECT_GE(edit.items[4].width, 64 + 15 - 20);
    EXPECT_LT(edit.items[4].width, 64 + 15);
    EXPECT_EQ(edit.items[5].width, 64 + 15);
    // The right group ends at the right edge, after the end marker.
    EXPECT_EQ(edit.items[9].x + edit.items[9].width, 1399);
    EXPECT_EQ(edit.items[8].x + edit.items[8].width, edit.items[9].x);
    EXPECT_EQ(edit.items[7].x + edit.items[7].width, edit.items[8].x);
    EXPECT_FALSE(edit.items[10].shown);
    EXPECT_TRUE(edit.items[10].hidden);

    int bx = 0, by = 0, bw = 0, bh = 0;
    ASSERT_TRUE(toolbar.GetTabbedToolBarControlBounds(11, bx, by, bw, bh));
    EXPECT_EQ(bx, 1 + 64);
    EXPECT_EQ(bw, 64);
    EXPECT_EQ(bh, 59);

    // Strip background, the current tab's white body and the row's top.
    EXPECT_EQ(Pixel(1, 1), 0xD3D5D7u);
    EXPECT_EQ(Pixel(P().GetTab(1).x + 3, 8), 0xFFFFFFu);
    EXPECT_LT(Pixel(0, 25) >> 16, 0xD3u); // the strip's bottom line
    EXPECT_EQ(Pixel(700, 26 + 58), 0x000000u);
}

TEST_F(LTabbedToolBarPaintTest, NarrowRowsMoveTheRightmostLeftItemsIntoTheOverflow)
{
    const int leftButtons[] = {0, 1, 3, 4, 5};
    int previous = 5;
    bool sawEachCount[6] = {};
    for (int width = 700; width >= 150; width -= 5) {
        Paint(width);
        const LToolBarItemInternal& overflow = ItemOf(1, 10);
        // The shown left buttons are a prefix of the left group.
        int count = 0;
        while (count < 5 && ItemOf(1, leftButtons[count]).shown)
            ++count;
        for (int k = count; k < 5; ++k)
            EXPECT_FALSE(ItemOf(1, leftButtons[k]).shown) << width;
        EXPECT_LE(count, previous) << width;
        previous = count;
        sawEachCount[count] = true;
        // Shown buttons end before the right group.
        if (count > 0) {
            const LToolBarItemInternal& last = ItemOf(1, leftButtons[count - 1]);
            EXPECT_LT(last.x + last.width, ItemOf(1, 7).x) << width;
        }
        EXPECT_EQ(overflow.shown, count < 5) << width;
        if (overflow.shown) {
            EXPECT_EQ(overflow.x + overflow.width, width - 1) << width;
            EXPECT_EQ(ItemOf(1, 9).x + ItemOf(1, 9).width, overflow.x) << width;
        }
        EXPECT_TRUE(toolbar.IsToolbarItemShown(50) && toolbar.IsToolbarItemShown(51));
    }
    // The items go one by one.
    for (int count = 0; count <= 5; ++count)
        EXPECT_TRUE(sawEachCount[count]) << count;
    EXPECT_FALSE(ItemOf(1, 0).hot);

    Paint(1400);
    EXPECT_FALSE(ItemOf(1, 10).shown);
    EXPECT_TRUE(toolbar.IsToolbarItemShown(41));
}

TEST_F(LTabbedToolBarPaintTest, SeparatorsNeedAVisibleItemOnEachSide)
{
    toolbar.SetTabToolBarCurSel(2);
    toolbar.HideToolBarItem(61, true);
    toolbar.HideToolBarItem(62, true);
    Paint(1400);
    const LTabbedToolBarTabInternal& view = P().GetTab(2);
    EXPECT_TRUE(view.items[0].hidden); // would lead the row
    EXPECT_TRUE(view.items[2].hidden); // only hidden items up to the next one
    EXPECT_TRUE(view.items[4].hidden); // between two hidden items
    EXPECT_FALSE(view.items[6].hidden);
    EXPECT_EQ(view.items[1].x, 0);
    EXPECT_EQ(view.items[6].x, view.items[1].width);
    // Neither image nor caption: not drawn, not shown.
    EXPECT_FALSE(toolbar.IsToolbarItemShown(63));
    EXPECT_TRUE(toolbar.IsToolbarItemShown(64));
    EXPECT_FALSE(toolbar.IsToolbarItemShown(61));

    toolbar.HideToolBarItem(61, false);
    Paint(1400);
    EXPECT_FALSE(view.items[2].hidden);
    EXPECT_TRUE(view.items[4].hidden);
    EXPECT_FALSE(view.items[6].hidden);
    // The tab that was painted last keeps its flags; tab 1 never was.
    EXPECT_FALSE(toolbar.IsToolbarItemShown(10));
}

TEST_F(LTabbedToolBarPaintTest, TabsShrinkFromTheRightButNotBelowTheirCaption)
{
    Paint(1400);
    const int fullLast = P().GetTab(4).width;
    const int fullThird = P().GetTab(3).width;
    for (int t = 1; t <= 4; ++t)
        EXPECT_EQ(P().GetTab(t).shrink, 0);
    // At 300 pixels the tabs cannot all fit.
    Paint(300);
    LTabbedToolBarTabInternal& last = P().GetTab(4);
    LTabbedToolBarTabInternal& third = P().GetTab(3);
    EXPECT_GT(last.shrink, 0);
    EXPECT_EQ(last.width, fullLast - last.shrink);
    EXPECT_EQ(third.width, fullThird - third.shrink);
    EXPECT_GT(third.shrink, 0);
    // Each tab is at least its caption plus 8 wide, and they sit G apart.
    for (int t = 1; t <= 4; ++t) {
        LTabbedToolBarTabInternal& tab = P().GetTab(t);
        EXPECT_GE(tab.width, 8) << t;
        if (t > 1) {
            EXPECT_EQ(tab.x, P().GetTab(t - 1).x + P().GetTab(t - 1).width + 4);
        }
    }
    EXPECT_EQ(P().GetTab(1).x, 4);
    // Plenty of room again: no shrink.
    Paint(1400);
    EXPECT_EQ(last.shrink, 0);
    EXPECT_EQ(last.width, fullLast);
}

TEST_F(LTabbedToolBarPaintTest, TheShareLinkRowGivesWayToTheTabsAndComesBack)
{
    LToolBarShareLinkBar& bar = P().m_shareLinkBar;
    Paint(1400);
    EXPECT_TRUE(bar.m_shown);
    // Right edge: W - 16 - 2 * 4 - 4; the help icon to its right.
    EXPECT_EQ(bar.m_right, 1400 - 16 - 8 - 4);
    EXPECT_EQ(bar.m_top, 5);
    EXPECT_EQ(P().m_helpButtonX, 1400 - 16 - 8 + 4);
    EXPECT_EQ(P().m_overflowAnchor.x, 1400);
    EXPECT_EQ(P().m_overflowAnchor.y, 26 + 59);

    Paint(400);
    EXPECT_FALSE(bar.m_shown);
    EXPECT_TRUE(P().m_shareLinkBarWanted);
    Paint(1400);
    EXPECT_TRUE(bar.m_shown);

    P().ShareLinkBarHide();
    Paint(1400);
    EXPECT_FALSE(bar.m_shown);
    P().ShareLinkBarShow();
    Paint(1400);
    EXPECT_TRUE(bar.m_shown);
}

TEST_F(LTabbedToolBarPaintTest, CompactWindowsGetTheCollapseButton)
{
    Paint(800);
    ASSERT_TRUE(P().m_compact);
    EXPECT_TRUE(P().m_collapseButtonHasText);
    EXPECT_EQ(P().m_collapseButtonWidth, 136);
    EXPECT_EQ(P().m_collapseButtonHeight, 26 - 8);
    EXPECT_EQ(P().m_collapseButtonX, P().m_helpButtonX + 16 + 4);
    EXPECT_EQ(P().m_collapseButtonY, 4);
    EXPECT_EQ(P().m_tabsRight, 800 - 16 - 8 - 8 - 136);
    EXPECT_EQ(P().m_overflowAnchor.x, 800 - 136);
    EXPECT_TRUE(toolbar.IsToolbarItemShown(10));

    toolbar.EvCollapseExpand();
    ItemOf(1, 0).shown = false;
    Paint(800);
    // Collapsed: the row is not painted.
    EXPECT_FALSE(toolbar.IsToolbarItemShown(10));
    EXPECT_EQ(P().m_overflowAnchor.y, 26);

    // Too narrow for the text: room for the icon only.
    Paint(300);
    EXPECT_FALSE(P().m_collapseButtonHasText);
    EXPECT_EQ(P().m_collapseButtonWidth, 26 - 8);
}
