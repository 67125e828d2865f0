/*
 * Checks the tabbed toolbar's state without painting it: the current tab, how a change to a
 * command spreads over the tabs, what happens to check marks and shortcut keys, and how the layout
 * answers the window's width. The fixture tests drive the toolbar's public methods and then read
 * its private items by tab and index. SetUp only makes the window; a test calls Init itself, so
 * the state before it can be tested too. Where a test needs what a paint leaves behind, such as an
 * item's position, it writes those fields by hand.
 */
#include "library/widgets/LTabbedToolBar.h"

#include <algorithm>

#include "library/core/LSettings.h"
#include "mac/windows/LMainWindow.h"
#include "mac/controls/LTooltip.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

constexpr int kToolBarId = 700;

using Item = LToolBar::ToolBarItem;

// Two tabs share command 10 (plain in the first, checkable in the second)
// and 20 (a group item in both); command 30 is checkable only in tab 2.
const Item kEditItems[] = {
    {1, 10, 101, "Cut", "Cut the selection"},
    {6, 0, 0, nullptr, nullptr},
    {7, 20, 102, "Note", "Enter notes"},
    {14, 21, 103, "Rest", "Enter rests"},
    {3, 40, 104, "Zoom", "Zoom"},
};
// Tests address items by index, so the order of both tables matters: command 20 is at index 2 in
// the first tab but at index 1 here, while 10 is at index 0 in both.
const Item kViewItems[] = {
    {10, 10, 105, "Cut", nullptr},
    {7, 20, 106, "Note", nullptr},
    {10, 30, 0, "Grid", nullptr},
    {7, 22, 0, "Other", nullptr},
};
// The item counts are written by hand and must match the tables. The toolbar puts a hidden "File"
// tab at index 0, so "Edit" is tab 1 and "Six" is tab 6; the row of zeros ends the list.
const LTabbedToolBarTab kTabs[] = {
    {501, "Edit", kEditItems, 5},
    {502, "View", kViewItems, 4},
    {503, "Three", nullptr, 0},
    {504, "Four", nullptr, 0},
    {505, "Five", nullptr, 0},
    {506, "Six", nullptr, 0},
    {0, nullptr, nullptr, 0},
};

// Members are destroyed in reverse order, so the toolbar goes before the window it was initialised
// with, and the scratch home goes last.
class LTabbedToolBarTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        // Comes before the window and the toolbar are made, so that the settings they meet belong
        // to this test.
        home.UseOwnXdgFolders();
        window.CreateCocoaWindow(1200, 900, PWindowStyleTitled | PWindowStyleResizable, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterScreen, true);
        Drain();
    }
    void TearDown() override
    {
        window.DestroyCommon();
        LMacWindowFixture::TearDown();
    }
    // Kept out of SetUp so that a test can first look at the bare toolbar or store settings.
    void Init() { toolbar.TabbedToolBarInit(window, kTabs, nullptr, 0, kToolBarId); }
    // Used only after Init.
    LTabbedToolBarPrivate& P() { return *toolbar.GetPrivate(); }
    // The index runs over the tab's own items: the rows of its table in order, then two that the
    // toolbar adds. For "Edit", 0 to 4 come from the table, 5 is the flexible space and 6 the
    // overflow item.
    LToolBarItemInternal& ItemOf(int tab, int index) { return P().GetTab(tab).items[index]; }
    // Keeps the recorded commands from first (inclusive) up to 999, in the order they were sent.
    // With 500 this leaves the tab commands, 501 to 506, and drops whatever else the window
    // received.
    std::vector<int> CommandsAbove(int first)
    {
        std::vector<int> out;
        for (int c : window.commands)
            if (c >= first && c < 1000)
                out.push_back(c);
        return out;
    }

    testsupport::ScratchHome home{"tabbedtoolbar"};
    LRecordingWindow window;
    LTabbedToolBar toolbar;
};

} // namespace

// The position in the array is the item kind. A mask is a sum of bits: kind 7 gives 6, which is 2
// + 4, and kind 9 gives 22, which is 2 + 4 + 16. Kind 10, checkable without a group, has the 2
// alone.
TEST(LToolBarItemInternal, TypeMasksOfEveryKind)
{
    const int expected[] = {1, 1, 1, 8, 1, 64, 32, 6, 14, 22, 2, 8, 1, 1, 6, 2, 16, 10, 18, 1};
    for (int kind = 0; kind < 20; ++kind) {
        const Item item{uint8_t(kind), 1, 0, "", ""};
        EXPECT_EQ(LToolBarItemInternal::TypeMaskGetFromItem(item), expected[kind]) << "kind " << kind;
    }
}

TEST_F(LTabbedToolBarTest, BeforeInitEverythingIsANoOp)
{
    EXPECT_EQ(toolbar.GetCurrentTab(), 0);
    toolbar.HideToolBarItem(10, true);
    toolbar.SetToolBarItemCheck(30, true);
    EXPECT_FALSE(toolbar.GetToolBarItemCheck(30));
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_FALSE(toolbar.GetTabbedToolBarControlBounds(10, x, y, w, h));
    // A layout moves top down past the toolbar. Before Init there is nothing to make room for, so
    // the 5 has to come back unchanged.
    int top = 5, width = 800, height = 600;
    toolbar.TabbedToolBarLayout(top, width, height);
    EXPECT_EQ(top, 5);
}

TEST_F(LTabbedToolBarTest, TabsCountTheHiddenFileTabAndEndWithTheOverflowItem)
{
    Init();
    EXPECT_EQ(toolbar.GetCurrentTab(), 1);
    ASSERT_EQ(P().GetTabCount(), 7);
    EXPECT_STREQ(P().GetTab(0).caption, "File");
    EXPECT_TRUE(P().GetTab(0).hidden);
    // Index 7 is one past the last tab. The end entry can still be read, and its null caption
    // marks it.
    EXPECT_EQ(P().GetTab(7).caption, nullptr);
    const LTabbedToolBarTabInternal& edit = P().GetTab(1);
    EXPECT_STREQ(edit.caption, "Edit");
    ASSERT_EQ(edit.itemCount, 7);
    EXPECT_EQ(edit.items[5].typeMask, kLToolBarItemFlexibleSpace);
    EXPECT_EQ(edit.items[5].command, 0);
    EXPECT_TRUE(edit.items[6].overflowItem);
    EXPECT_TRUE(edit.items[6].hidden);
    EXPECT_STREQ(edit.items[6].tooltip, "Show the hidden options");
    // A tab without a table still gets the flexible space and the overflow item.
    EXPECT_EQ(P().GetTab(3).itemCount, 2);
    // Nothing in the settings: the first run dims every caption.
    EXPECT_EQ(P().m_firstRunDimIndex, 0);
}

TEST_F(LTabbedToolBarTest, LaterRunsAreNotDimmed)
{
    // Stored before Init, because the dim index is checked as soon as Init returns; -1 means no
    // dimming.
    LUserSettingSetString("Settings", "Runs", "3");
    Init();
    EXPECT_EQ(P().m_firstRunDimIndex, -1);
}

TEST_F(LTabbedToolBarTest, SelectingTabsSendsTheirCommandOnlyOnAChange)
{
    Init();
    // Drops what creating the window and Init have sent, so that only the selections count.
    window.commands.clear();
    toolbar.SetTabToolBarCurSel(0); // the hidden tab: only a redraw
    toolbar.SetTabToolBarCurSel(1); // already current
    toolbar.SetTabToolBarCurSel(7); // out of range
    toolbar.SetTabToolBarCurSel(-1);
    EXPECT_TRUE(CommandsAbove(500).empty());
    EXPECT_EQ(toolbar.GetCurrentTab(), 1);
    toolbar.SetTabToolBarCurSel(6);
    EXPECT_EQ(toolbar.GetCurrentTab(), 6);
    EXPECT_EQ(CommandsAbove(500), std::vector<int>({506}));
}

TEST_F(LTabbedToolBarTest, ChangesReachTheFirstItemOfEveryTabQueriesAnswerFromTheFirst)
{
    Init();
    toolbar.HideToolBarItem(10, true);
    EXPECT_TRUE(ItemOf(1, 0).hidden);
    EXPECT_TRUE(ItemOf(2, 0).hidden);
    toolbar.EnableToolBarItem(10, false);
    EXPECT_TRUE(ItemOf(1, 0).greyed && ItemOf(2, 0).greyed);
    toolbar.SetToolBarItemImage(10, 200);
    EXPECT_EQ(ItemOf(1, 0).imageId, 200);
    EXPECT_EQ(ItemOf(2, 0).imageId, 200);
    toolbar.HandleToolBarItemDropdown(window, 40, 41);
    EXPECT_EQ(ItemOf(1, 4).dropdownCommand, 41);
    EXPECT_FALSE(toolbar.IsToolbarItemShown(10));

    // Command 10 is plain in tab 1: no check mark anywhere, also not in tab 2.
    toolbar.SetToolBarItemCheck(10, true);
    // The first item found decides whether a command can be checked. For 10 that is the plain one
    // in tab 1, so the checkable one in tab 2 is never reached.
    EXPECT_FALSE(ItemOf(2, 0).checked);
    // Command 30 only lives in tab 2.
    toolbar.SetToolBarItemCheck(30, true);
    EXPECT_TRUE(toolbar.GetToolBarItemCheck(30));
    toolbar.SetToolBarItemCheck(30, false);
    EXPECT_FALSE(toolbar.GetToolBarItemCheck(30));
    // Unknown commands change nothing.
    toolbar.HideToolBarItem(999, true);
    EXPECT_FALSE(toolbar.GetToolBarItemCheck(999));
}

TEST_F(LTabbedToolBarTest, GroupItemsAreUncheckedOnlyByCheckingAnother)
{
    Init();
    toolbar.SetToolBarItemCheck(20, true);
    EXPECT_TRUE(ItemOf(1, 2).checked);
    EXPECT_TRUE(ItemOf(2, 1).checked);
    // Ignored: once a group has a checked item, switching that item off directly would leave the
    // group without a choice.
    toolbar.SetToolBarItemCheck(20, false);
    EXPECT_TRUE(toolbar.GetToolBarItemCheck(20));
    // 21 exists only in tab 1, so it clears the 20 of that tab alone. One command can therefore be
    // checked in one tab and not in another.
    toolbar.SetToolBarItemCheck(21, true);
    EXPECT_TRUE(ItemOf(1, 3).checked);
    EXPECT_FALSE(ItemOf(1, 2).checked);
    EXPECT_TRUE(ItemOf(2, 1).checked); // another tab keeps its own
}

TEST_F(LTabbedToolBarTest, TheFirstKeyOfACommandIsTheOneKept)
{
    Init();
    const LKeyToCommandMap keys[] = {
        {LKey('X' | kLKeyCommand), 10},
        {LKey('K' | kLKeyCommand), 10},
        {LKey('G' | kLKeyShift), 30},
    };
    // The order of the map decides: X comes before K for command 10, so K is passed over in both
    // tabs.
    toolbar.TabbedToolBarInitShortCutKeys(keys, 3);
    EXPECT_EQ(ItemOf(1, 0).shortcut.GetValue(), unsigned('X' | kLKeyCommand));
    EXPECT_EQ(ItemOf(2, 0).shortcut.GetValue(), unsigned('X' | kLKeyCommand));
    EXPECT_EQ(ItemOf(2, 2).shortcut.GetValue(), unsigned('G' | kLKeyShift));
    EXPECT_NE(ItemOf(1, 0).shortcutText[0], 0);
    EXPECT_EQ(ItemOf(1, 2).shortcutText[0], 0);
}

TEST_F(LTabbedToolBarTest, ANarrowWindowIsCompactAndCollapsesToTheTabStrip)
{
    Init();
    // The widths and heights below are pixels at scale 1.
    ASSERT_EQ(window.GetBackingScaleFactor(), 1.0);
    window.SetCharacterCell(8, 17, 8, 17); // the standard unit: compact below 850
    int top = 0, width = 850, height = 900;
    toolbar.TabbedToolBarLayout(top, width, height);
    EXPECT_FALSE(P().m_compact);
    top = 0;
    width = 849;
    toolbar.TabbedToolBarLayout(top, width, height);
    EXPECT_TRUE(P().m_compact);
    // 26 for the tab strip and 59 for the row of items. Being compact does not change the height;
    // only collapsing does.
    EXPECT_EQ(top, 26 + 59);
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(toolbar.GetTabbedToolBarControlBounds(20, x, y, w, h));
    EXPECT_EQ(h, 59);
    EXPECT_FALSE(toolbar.GetTabbedToolBarControlBounds(30, x, y, w, h)); // not in the current tab

    toolbar.EvCollapseExpand();
    // top goes in as the toolbar's start and comes out as its end, so it is set anew before each
    // layout or the heights would add up.
    top = 10;
    toolbar.TabbedToolBarLayout(top, width, height);
    EXPECT_EQ(top, 10 + 26);
    EXPECT_TRUE(toolbar.GetTabbedToolBarControlBounds(20, x, y, w, h));
    // The item is still found in the current tab, but its row is gone, so the height is 0.
    EXPECT_EQ(h, 0);
    int cx = 0, cy = 0, cw = 0, ch = 0;
    window.GetControlPixels(kToolBarId, cx, cy, cw, ch);
    EXPECT_EQ(cw, 849);
    EXPECT_EQ(ch, 26);

    // Wide again: the flag stays but has no effect; collapsing does nothing.
    top = 0;
    width = 1200;
    toolbar.TabbedToolBarLayout(top, width, height);
    EXPECT_FALSE(P().m_compact);
    EXPECT_EQ(top, 85);
    toolbar.EvCollapseExpand();
    EXPECT_TRUE(P().m_collapsed);
}

namespace {

class TestMainWindow : public LMainWindow {
public:
    void InitDialog() override { m_tabbedToolBar->TabbedToolBarInit(*this, kTabs, nullptr, 0, kToolBarId); }
    using LMainWindow::LayoutControls;
    // The using line is needed because this override would otherwise hide the base class's
    // two-argument LayoutControls, which the test calls.
    void LayoutControls(int x, int y, int w, int h) override
    {
        lastTop = y;
        LMainWindow::LayoutControls(x, y, w, h);
    }
    int lastTop = -1;
};

} // namespace

TEST_F(LTabbedToolBarTest, TheMainWindowAnswersTheCollapseCommand)
{
    TestMainWindow main;
    main.CreateCocoaWindow(800, 600, PWindowStyleTitled | PWindowStyleResizable, false, nullptr);
    main.InitCommon(kLCocoaDialogCenterScreen, true);
    Drain();
    int w = 0, h = 0;
    main.GetClientSize(w, h);
    main.LayoutControls(w, h);
    LTabbedToolBarPrivate& p = *main.GetTabbedToolBar()->GetPrivate();
    EXPECT_TRUE(p.m_compact);
    // Sent as a command, not called on the toolbar, to cover the window's dispatch. No layout call
    // follows, so the new height has to come from the command itself.
    main.Command(kLTabbedToolBarCollapseCommand, 0);
    EXPECT_TRUE(p.m_collapsed);
    int cx = 0, cy = 0, cw = 0, ch = 0;
    main.GetControlPixels(kToolBarId, cx, cy, cw, ch);
    EXPECT_EQ(ch, p.m_tabStripHeight);
    main.DestroyCommon();
}

TEST_F(LTabbedToolBarTest, BubbleTipsPointAtTheItemOrAtTheOverflowButton)
{
    Init();
    int top = 0, width = 1200, height = 900;
    toolbar.TabbedToolBarLayout(top, width, height);
    LMacWindow::BubbleTip& tip = window.GetBubbleTip();

    toolbar.HideToolBarItem(21, true);
    toolbar.TabbedToolBarBubbleTipRun(21, "hidden", nullptr);
    // A tip may not have been made at all yet, so null counts as not visible.
    EXPECT_TRUE(tip.tip == nullptr || !tip.tip->IsVisible());

    // What a paint leaves: "Note" drawn at 300, "Cut" cut off into the
    // overflow menu, whose button is drawn at 300 too.
    LToolBarItemInternal& note = ItemOf(1, 2);
    note.shown = true;
    note.x = 300;
    note.width = 40;
    toolbar.TabbedToolBarBubbleTipRun(20, "at the item", nullptr);
    ASSERT_NE(tip.tip, nullptr);
    EXPECT_STREQ(tip.tip->GetText(), "at the item");
    const PPoint atItem = tip.tip->GetPoint();

    note.shown = false;
    LToolBarItemInternal& overflow = ItemOf(1, 6);
    overflow.shown = true;
    // The overflow item starts hidden, so both flags have to change before it can stand in for the
    // note.
    overflow.hidden = false;
    overflow.x = 300;
    overflow.width = 40;
    toolbar.TabbedToolBarBubbleTipRun(20, "at the overflow button", nullptr);
    EXPECT_STREQ(tip.tip->GetText(), "at the overflow button");
    // The overflow button was given the x and width the note had, so the tip has to point at the
    // same spot.
    EXPECT_EQ(tip.tip->GetPoint().x, atItem.x);
    EXPECT_EQ(tip.tip->GetPoint().y, atItem.y);
}
