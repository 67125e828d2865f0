/*
 * Drives a tabbed tool bar with direct mouse calls and checks what comes out: the commands its
 * window records, the marks on the items and the view's tooltip. The fixture sets up one bar in a
 * window with a fixed character cell, then lays it out and paints it, so click points can be read
 * from the items' own positions. After a change of width or collapse the bar must be painted again
 * before its positions are used. Posted commands show up only after Drain, sent ones at once, so
 * where a Drain stands decides what a check proves.
 */
#include "library/widgets/LTabbedToolBar.h"

#include <string>
#include <vector>

#include "library/core/LSettings.h"
#include "mac/drawing/LPaintContext.h"
#include "platform/drawing/PGC.h"
#include "platform/menus/PMenu.h"
#include "platform/menus/PMenuPrivate.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

// The first-run test puts a second bar on the same window under the next number, so that one must
// stay free too.
constexpr int kToolBarId = 700;

using Item = LToolBar::ToolBarItem;

// Cut and Copy plain, a separator, two group items, a split and a whole
// drop-down, a checkable item and, after a flexible space, one more.
const Item kEditItems[] = {
    {1, 10, 101, "Cut", "Cut the selection"},
    {1, 11, 102, "Copy", ""},
    {6, 0, 0, nullptr, nullptr},
    {7, 20, 103, "Note", "Enter notes"},
    {14, 21, 104, "Rest", nullptr},
    {6, 0, 0, nullptr, nullptr},
    {3, 40, 105, "Zoom", nullptr},
    {16, 41, 106, "Layout", nullptr},
    {10, 42, 107, "Grid", nullptr},
    {5, 0, 0, nullptr, nullptr},
    {1, 50, 108, "Info", nullptr},
};
// The 11 must match the number of rows in kEditItems, and the row with id 0 closes the list. The
// bar counts its tabs from 1, so "Edit" is GetTab(1) and "View" is GetTab(2).
const LTabbedToolBarTab kTabs[] = {
    {501, "Edit", kEditItems, 11},
    {502, "View", nullptr, 0},
    {0, nullptr, nullptr, 0},
};

class HelpWindow : public LRecordingWindow {
public:
    // Counts instead of calling the base, so a click on the help button has no effect beyond the
    // counter.
    void CmHelp() override { ++helpCalls; }
    int helpCalls = 0;
};

class LTabbedToolBarInputTest : public LMacWindowFixture {
protected:
    // The scratch folders must be in use before the setting is written, and the setting before the
    // bar is initialised: with "Runs" at 0 a new bar starts dimmed. The 8-pixel character cell
    // fixes the distances that the tab test measures.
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
        const LKeyToCommandMap keys[] = {{LKey('X' | kLKeyCommand), 10}, {LKey('Z' | kLKeyCommand), 40}};
        toolbar.TabbedToolBarInitShortCutKeys(keys, 2);
        // Gives item 40 the drop-down command 45. The arrow part and the "Zoom..." entry of the
        // overflow menu yield 45, the button part still 40.
        toolbar.HandleToolBarItemDropdown(window, 40, 45);
        Paint(1400);
        window.commands.clear();
    }
    // Two tests install a tracker that refers to their local variables, so it must not stay in
    // place once the test body has returned.
    void TearDown() override
    {
        PMenu::SetPopUpTracker(nullptr);
        window.DestroyCommon();
        LMacWindowFixture::TearDown();
    }
    LTabbedToolBarPrivate& P() { return *toolbar.GetPrivate(); }
    // The index counts from 0 and follows kEditItems for 0 to 10. The bar's own items come after
    // these; index 12 is the overflow button.
    LToolBarItemInternal& ItemOf(int index) { return P().GetTab(1).items[index]; }
    // Layout turns top from 0 into the bar's height, which then sizes both the control and the
    // bitmap. The translate and the negative scale flip the bitmap, so y runs downwards from the
    // top edge as in the mouse calls.
    void Paint(int width, int height = 900)
    {
        int top = 0;
        toolbar.TabbedToolBarLayout(top, width, height);
        Drain();
        P().SetPixelSize(width, top);
        PGC* gc = PGCCreateBitmapContext(nullptr, width, top, uint64_t(width) * 4);
        PGCTranslateCTM(gc, 0, top);
        PGCScaleCTM(gc, 1, -1);
        LPaintContext context;
        context.graphicsContext = gc;
        P().Prepaint(context);
        PGCRelease(gc);
    }
    // The centre of an item, and a point of its given x offset.
    int MidX(int index) { return ItemOf(index).x + ItemOf(index).width / 2; }
    // A y on the row of items. The tabs are hit at y = 12, and y = 5 is above the row.
    static constexpr int kRowY = 50;
    int TabMidX(int tab) { return P().GetTab(tab).x + P().GetTab(tab).width / 2; }
    void Click(int x, int y)
    {
        P().EvLButtonDown(x, y);
        P().EvLButtonUp(x, y);
        Drain();
    }
    // One turn of the loop per millisecond (1000 clock units), so a repeating or chained timer
    // gets its turn at each step instead of one big jump.
    void RunFor(int ms)
    {
        for (int i = 0; i < ms; ++i) {
            m_clock.Advance(1000);
            Loop()->RunOnce(0);
        }
    }
    // Leaves out numbers outside 1 to 9999, so a command expected here must lie in that range. The
    // record itself stays, and commands add up until window.commands is cleared.
    std::vector<int> Commands()
    {
        std::vector<int> out;
        for (int c : window.commands)
            if (c > 0 && c < 10000)
                out.push_back(c);
        return out;
    }
    std::string ToolTip() { return P().GetView() ? P().GetView()->GetToolTip() : ""; }

    // Members are destroyed in reverse order: the tool bar goes first, then its window, and the
    // scratch folders last.
    testsupport::ScratchHome home{"tabbedtoolbarinput"};
    HelpWindow window;
    LTabbedToolBar toolbar;
};

} // namespace

TEST_F(LTabbedToolBarInputTest, APlainClickPostsOnReleaseInsideOnly)
{
    // Press, leave, release: nothing, and the press look follows the pointer.
    P().EvLButtonDown(MidX(0), kRowY);
    EXPECT_TRUE(ItemOf(0).pressed);
    EXPECT_TRUE(P().IsCaptured());
    P().EvMouseMove(MidX(1), kRowY);
    EXPECT_FALSE(ItemOf(0).pressed);
    P().EvMouseMove(MidX(0), kRowY);
    EXPECT_TRUE(ItemOf(0).pressed);
    P().EvMouseMove(MidX(0), 5); // above the row
    EXPECT_FALSE(ItemOf(0).pressed);
    P().EvLButtonUp(MidX(1), kRowY);
    Drain();
    // Without the Drain before it this would pass even if a command had been posted.
    EXPECT_TRUE(Commands().empty());
    EXPECT_FALSE(ItemOf(0).pressed);
    EXPECT_FALSE(P().IsCaptured());

    // Back over it before releasing: the command is posted, not sent.
    P().EvLButtonDown(MidX(0), kRowY);
    P().EvMouseMove(MidX(1), kRowY);
    P().EvMouseMove(MidX(0), kRowY);
    P().EvLButtonUp(MidX(0), kRowY);
    EXPECT_TRUE(Commands().empty());
    Drain();
    EXPECT_EQ(Commands(), std::vector<int>({10}));
    EXPECT_TRUE(ItemOf(0).clicked);
    EXPECT_FALSE(ItemOf(0).pressed);

    // A greyed item still highlights, presses and posts.
    toolbar.EnableToolBarItem(11, false);
    window.commands.clear();
    P().EvMouseMove(MidX(1), kRowY);
    EXPECT_TRUE(ItemOf(1).hot);
    P().EvLButtonDown(MidX(1), kRowY);
    EXPECT_TRUE(ItemOf(1).pressed);
    P().EvLButtonUp(MidX(1), kRowY);
    Drain();
    EXPECT_EQ(Commands(), std::vector<int>({11}));
}

TEST_F(LTabbedToolBarInputTest, SplitDropDownsActAsButtonsLeftOfTheArrowPart)
{
    const LToolBarItemInternal& zoom = ItemOf(6);
    // The arrow part starts 19 pixels right of the middle. For an item at x = 300 and 60 wide that
    // is 300 + 30 + 19 = 349: 348 still acts as the button, 349 opens the drop-down.
    const int arrowStart = zoom.x + zoom.width / 2 + 19;
    Click(arrowStart - 1, kRowY);
    EXPECT_EQ(Commands(), std::vector<int>({40}));
    window.commands.clear();

    // In the arrow part the drop-down command goes at once, on the press.
    P().EvLButtonDown(arrowStart, kRowY);
    EXPECT_TRUE(zoom.arrowPressed);
    // Nothing is captured, so the release below has no press to complete and adds neither 40 nor a
    // second 45.
    EXPECT_FALSE(P().IsCaptured());
    Drain();
    EXPECT_EQ(Commands(), std::vector<int>({45}));
    P().EvLButtonUp(arrowStart, kRowY);
    Drain();
    EXPECT_EQ(Commands(), std::vector<int>({45}));
    // The timer ends the pressed look.
    EXPECT_TRUE(zoom.arrowPressed);
    RunFor(350);
    EXPECT_FALSE(zoom.arrowPressed);

    // A whole drop-down posts its own command on the press.
    window.commands.clear();
    P().EvLButtonDown(MidX(7), kRowY);
    EXPECT_TRUE(ItemOf(7).pressed);
    EXPECT_FALSE(ItemOf(7).clicked);
    P().EvLButtonUp(MidX(7), kRowY);
    Drain();
    EXPECT_EQ(Commands(), std::vector<int>({41}));
}

TEST_F(LTabbedToolBarInputTest, GroupAndCheckableItemsChangeTheirMarkBeforeTheCommand)
{
    Click(MidX(3), kRowY);
    EXPECT_TRUE(ItemOf(3).checked);
    Click(MidX(4), kRowY);
    EXPECT_TRUE(ItemOf(4).checked);
    EXPECT_FALSE(ItemOf(3).checked);
    Click(MidX(4), kRowY); // a second click keeps it checked
    EXPECT_TRUE(ItemOf(4).checked);
    EXPECT_TRUE(toolbar.GetToolBarItemCheck(21));
    Click(MidX(8), kRowY);
    EXPECT_TRUE(ItemOf(8).checked);
    Click(MidX(8), kRowY);
    EXPECT_FALSE(ItemOf(8).checked);
    // Five clicks give five commands: the second click on 21 changes no mark but is still
    // reported.
    EXPECT_EQ(Commands(), std::vector<int>({20, 21, 21, 42, 42}));
}

TEST_F(LTabbedToolBarInputTest, TabsSwitchOnAReleaseNearThePressedTab)
{
    const LTabbedToolBarTabInternal& view = P().GetTab(2);
    const int y = 12;
    // Hover: the other tab becomes hot, the current one never does.
    P().EvMouseMove(TabMidX(2), y);
    EXPECT_EQ(P().m_hotTab, 2);
    P().EvMouseMove(TabMidX(1), y);
    EXPECT_EQ(P().m_hotTab, -1);

    // Released 8 pixels beyond its edge: no switch.
    P().EvLButtonDown(TabMidX(2), y);
    EXPECT_EQ(P().m_pressedTab, 2);
    // One character unit is 8 pixels here, and the limit itself is outside: 8 beyond the edge
    // misses, 7 still counts.
    P().EvLButtonUp(view.x + view.width + 8, y);
    EXPECT_EQ(toolbar.GetCurrentTab(), 1);
    // Within one character unit: it switches, and the command is sent at once.
    P().EvLButtonDown(TabMidX(2), y);
    P().EvLButtonUp(view.x + view.width + 7, y);
    EXPECT_EQ(toolbar.GetCurrentTab(), 2);
    // No Drain comes before this, which is what shows that the command was sent and not posted.
    EXPECT_EQ(Commands(), std::vector<int>({502}));
}

TEST_F(LTabbedToolBarInputTest, FirstRunDimmingEndsWithTheFirstTabPress)
{
    // Must come before the new bar's init; the fixture's own bar was initialised with "Runs" at 3.
    // Index 0 means the dimming is on, -1 that it is over.
    LUserSettingSetString("Settings", "Runs", "0");
    LTabbedToolBar fresh;
    fresh.TabbedToolBarInit(window, kTabs, nullptr, 0, kToolBarId + 1);
    LTabbedToolBarPrivate& p = *fresh.GetPrivate();
    EXPECT_EQ(p.m_firstRunDimIndex, 0);
    int top = 0, width = 1400, height = 900;
    fresh.TabbedToolBarLayout(top, width, height);
    p.SetPixelSize(1400, top);
    PGC* gc = PGCCreateBitmapContext(nullptr, 1400, top, 1400 * 4);
    LPaintContext context;
    context.graphicsContext = gc;
    p.Prepaint(context);
    PGCRelease(gc);
    p.EvLButtonDown(p.GetTab(1).x + 5, 12);
    EXPECT_EQ(p.m_firstRunDimIndex, -1);
}

TEST_F(LTabbedToolBarInputTest, TheOverflowMenuListsTheCutOffItemsBetweenSeparators)
{
    // Narrow enough that everything from "Note" on is cut off.
    int width = 1400;
    // The step also runs after the last Paint, leaving width 5 below the width painted. If "Note"
    // vanishes at 900, width ends at 895, so the later Paint(width + 5) repeats 900.
    for (; width > 200 && toolbar.IsToolbarItemShown(20); width -= 5)
        Paint(width);
    ASSERT_TRUE(toolbar.IsToolbarItemShown(11));
    ASSERT_TRUE(ItemOf(11).shown == false && ItemOf(12).shown);
    toolbar.SetToolBarItemCheck(42, true);
    toolbar.HideToolBarItem(41, true);
    Paint(width + 5);

    std::vector<std::string> titles;
    std::vector<int> checks;
    // Takes the place of the user: it records the menu's entries and picks "Zoom..." by handing
    // back its index and tag.
    PMenuSetPopUpTracker([&](PMenu* menu) {
        titles.clear();
        checks.clear();
        for (unsigned long i = 0; i < menu->GetItemCount(); ++i) {
            titles.push_back(menu->IsSeparatorItem(i) ? "-" : menu->GetItemTitle(i));
            checks.push_back(menu->GetItemState(i));
        }
        PMenuChoice choice;
        choice.menu = menu;
        for (unsigned long i = 0; i < menu->GetItemCount(); ++i)
            if (std::string(menu->GetItemTitle(i)) == "Zoom...") {
                choice.index = long(i);
                choice.tag = menu->GetItemTag(i);
            }
        return choice;
    });
    const LToolBarItemInternal& overflow = ItemOf(12);
    PClockInstallation useTheTestClock(m_clock);
    // Moves 10 milliseconds on, so the first opening is clear of the 2-millisecond limit checked
    // further down.
    m_clock.Advance(10000);
    P().EvLButtonDown(overflow.x + overflow.width / 2, kRowY);
    // "Layout" is absent because it was hidden above, and no separator leads or ends the menu.
    // "Grid" at index 4 carries the check mark set above.
    EXPECT_EQ(titles, std::vector<std::string>({"Note", "Rest", "-", "Zoom...", "Grid"}));
    ASSERT_EQ(checks.size(), 5u);
    EXPECT_EQ(checks[4], 1);
    EXPECT_FALSE(overflow.pressed);
    Drain();
    EXPECT_EQ(Commands(), std::vector<int>({45}));

    // Opened again at once: not shown twice within 2 milliseconds.
    titles.clear();
    P().EvLButtonDown(overflow.x + overflow.width / 2, kRowY);
    EXPECT_TRUE(titles.empty());
    m_clock.Advance(2000);
    P().EvLButtonDown(overflow.x + overflow.width / 2, kRowY);
    EXPECT_EQ(titles.size(), 5u);
}

TEST_F(LTabbedToolBarInputTest, CollapsedTabClicksExpandAndSwitch)
{
    Paint(800);
    ASSERT_TRUE(P().m_compact);
    toolbar.EvCollapseExpand();
    Paint(800);
    Click(TabMidX(2), 12);
    EXPECT_EQ(toolbar.GetCurrentTab(), 2);
    // The tab's command comes first, then the request to expand, since the click fell on a
    // collapsed bar.
    EXPECT_EQ(Commands(), std::vector<int>({502, kLTabbedToolBarCollapseCommand}));

    // The collapse button posts the same; a press released elsewhere does not.
    window.commands.clear();
    const int cx = P().m_collapseButtonX + 5, cy = P().m_collapseButtonY + 5;
    P().EvLButtonDown(cx, cy);
    EXPECT_TRUE(P().m_pressedLook);
    P().EvMouseMove(cx - 40, cy);
    EXPECT_FALSE(P().m_pressedLook);
    P().EvLButtonUp(cx - 40, cy);
    Click(cx, cy);
    EXPECT_EQ(Commands(), std::vector<int>({kLTabbedToolBarCollapseCommand}));
}

TEST_F(LTabbedToolBarInputTest, TooltipsFollowThePointer)
{
    P().EvMouseMove(MidX(0), kRowY);
    EXPECT_TRUE(ItemOf(0).hot);
    EXPECT_TRUE(ItemOf(0).tooltipSet);
    // Compares only the beginning; the text after the bracket is the key's description, from the
    // shortcut given to command 10 in SetUp.
    EXPECT_EQ(ToolTip().rfind("Cut the selection (", 0), 0u) << ToolTip();
    P().EvMouseMove(MidX(3), kRowY);
    EXPECT_FALSE(ItemOf(0).hot);
    EXPECT_FALSE(ItemOf(0).tooltipSet);
    EXPECT_EQ(ToolTip(), "Enter notes");
    P().EvMouseMove(MidX(1), kRowY); // an empty tooltip
    EXPECT_EQ(ToolTip(), "");

    // The help button: its text and key; a click calls the window's help.
    const int hx = P().m_helpButtonX + 4, hy = P().m_helpButtonY + 4;
    P().EvMouseMove(hx, hy);
    EXPECT_EQ(P().m_hotButton, 1);
    EXPECT_EQ(ToolTip().rfind("Show the program help pages (", 0), 0u) << ToolTip();
    Click(hx, hy);
    EXPECT_EQ(window.helpCalls, 1);
    P().EvMouseMove(hx, 60);
    EXPECT_EQ(P().m_hotButton, 0);
    EXPECT_EQ(ToolTip(), "");

    P().EvMouseMove(MidX(0), kRowY);
    P().EvMouseOut();
    EXPECT_FALSE(ItemOf(0).hot);
    EXPECT_EQ(ToolTip(), "");
}

TEST_F(LTabbedToolBarInputTest, ShareLinkButtonsSendAtOnceAndOfferTheirMenu)
{
    LToolBarShareLinkBar& bar = P().m_shareLinkBar;
    ASSERT_TRUE(bar.m_shown);
    // A point 5 pixels inside the rightmost button: one pitch back from the right edge, then 5
    // forward. With a right edge of 1300 and a pitch of 24 that is 1281.
    const int x = bar.m_right - bar.GetButtonPitch() + 5, y = bar.m_top + 5;
    P().EvMouseMove(x, y);
    EXPECT_EQ(ToolTip(), "Share Duveziz on LinkedIn");
    P().EvLButtonDown(x, y);
    EXPECT_TRUE(P().IsCaptured());
    P().EvLButtonUp(x, y);
    EXPECT_EQ(Commands(), std::vector<int>({kLShareLinkLinkedIn}));

    unsigned long items = 0;
    PMenuSetPopUpTracker([&](PMenu* menu) {
        items = menu->GetItemCount();
        // An empty choice stands for a menu closed without picking anything.
        return PMenuChoice{};
    });
    P().EvRButtonDown(x, y);
    EXPECT_EQ(items, 8u);
    // Reset first, or the 8 from the previous menu would hide that none opens below the buttons.
    items = 0;
    P().EvRButtonDown(x, 60);
    EXPECT_EQ(items, 0u);
}
