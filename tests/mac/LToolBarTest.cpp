/*
 * Builds a toolbar from a table of rows in a real test window and checks what comes out: tooltips,
 * native items and their frames, the stored list of known items, and the commands that clicks
 * send. Control runs from SetToolBarWithHelp through the native toolbar to the window, which
 * records the commands it gets. Rows and native items have different indexes, because a separator
 * has a row but no native item. The bundle id and the user settings are state outside the window,
 * so the fixture sets up and clears the bundle around a test, and the toolbar's name selects its
 * stored list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstring>

#include "library/core/LFile.h"
#include "platform/core/PBundle.h"

#include "library/core/LSettings.h"
#include "mac/menus/LCocoaToolbar.h"
#include "mac/windows/LKey.h"
#include "mac/menus/LToolBar.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/drawing/PTextLayout.h"
#include "tests/support/LMacWindowFixture.h"

// The system toolbar: its rows, tooltips, items and the commands their
// buttons send.

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable | PWindowStyleResizable;
using Item = LToolBar::ToolBarItem;

// One object plays both parts: it is the window that receives the commands and the toolbar that is
// filled, which is why tests pass window to its own SetToolBarWithHelp.
class BarWindow : public LRecordingWindow, public LToolBar {};

class LToolBarTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        // The id is a global buffer that must hold the bundle's name before it is registered.
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.bars");
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR));
    }
    void TearDown() override
    {
        // Unregistering needs the id, so the buffer is emptied only afterwards; the base class is
        // torn down last, in the reverse order of SetUp.
        PBundleUnregister(szBundleIdCurrent);
        szBundleIdCurrent[0] = 0;
        LMacWindowFixture::TearDown();
    }
    // The window must exist before InitCommon, and the name must be set before the rows, since it
    // is the key under which the known item list is stored.
    void Open(BarWindow& window, const char* name = "TestBar")
    {
        window.CreateCocoaWindow(900, 500, kTitled, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterNone, true);
        window.SetToolBarName(name);
    }
    // Leaves out the ready notice, which does not come from a button, and keeps the order of the
    // rest, so tests can compare whole sequences.
    static std::vector<int> Sent(const LRecordingWindow& window)
    {
        std::vector<int> out;
        for (int c : window.commands)
            if (c != kCmWindowReady)
                out.push_back(c);
        return out;
    }
    // A press and release at x, y of the item (its points).
    static void Click(LMacWindow& window, LCocoaToolbarItemImpl* item, double x, double y = 20)
    {
        // Mouse events carry window coordinates; converting to a null view turns the item's own
        // points into these.
        const PPoint at = item->ConvertPointToView(PPointMake(x, y), nullptr);
        for (PEventType type : {PEventType::LeftMouseDown, PEventType::LeftMouseUp}) {
            PRef<PMouseEvent> event = PRef<PMouseEvent>::Adopt(new PMouseEvent(type, window.GetCocoaWindow(), at));
            window.GetCocoaWindow()->SendMouseEvent(event.Get());
        }
    }
};

// The first number is the kind and decides what a row becomes: 0 a plain button, 6 a separator, 3
// a split button, 9 a button that is an arrow as a whole, 10 a check item, and 2 a button left out
// of the known list. The second is the command. The three strings are the label, the tooltip and
// the name in the known list, as "Auto" shows for the row with the long label.
const Item kItems[] = {
    {0, 1002, 329, "Open", "Open Score", "Open"},
    {6, 0, 0, nullptr, nullptr},
    {3, 1004, 328, "Save", "", "Save"},
    {9, 1100, 330, "Export", "Export Score", "Export"},
    {10, 1200, 326, "Auto Format New Notes", "Format", "Auto"},
    {2, 1300, 327, "Hidden", "Left out", "Hidden"},
};
// Save has a key here although its tooltip is empty, to show that a shortcut is not added to an
// empty tooltip.
const LKeyToCommandMap kKeys[] = {{LKey('O' | kLKeyCommand), 1002}, {LKey('S' | kLKeyCommand), 1004}};

} // namespace

TEST_F(LToolBarTest, NoRowsNoToolbarAndNoHelp)
{
    BarWindow window;
    Open(window);
    // The row count of 0 decides, not the table, which is passed and has entries. Without rows, no
    // Help button is added either.
    window.SetToolBarWithHelp(window, kItems, 0, kKeys, 2);
    EXPECT_EQ(window.GetCocoaWindow()->GetToolbar(), nullptr);
    EXPECT_EQ(window.GetItemCount(), 0);
    EXPECT_FALSE(window.HasHelpButton());
    EXPECT_EQ(LToolBar::GetToolBarHeight(window.GetRootView()), 0);
    window.DestroyCommon();
}

TEST_F(LToolBarTest, RowsTooltipsAndTheKnownItemList)
{
    BarWindow window;
    Open(window);
    window.SetToolBarWithHelp(window, kItems, 6, kKeys, 2);
    ASSERT_NE(window.GetCocoaWindow()->GetToolbar(), nullptr);
    EXPECT_GT(LToolBar::GetToolBarHeight(window.GetRootView()), 0);
    // Six rows were passed; the toolbar adds a flexible space as row 6 and Help as row 7.
    ASSERT_EQ(window.GetItemCount(), 8);
    EXPECT_STREQ(window.GetRow(0)->Tooltip(), "Open Score (Ctrl+O)");
    EXPECT_STREQ(window.GetRow(2)->Tooltip(), "") << "an empty tooltip gets no shortcut";
    LStringLongTemplate<char> help;
    // The expected text is built from the key itself, so the test does not depend on how a
    // shortcut is spelled.
    LKey('/' | kLKeyCommand | kLKeyShift).GetDescription(help);
    EXPECT_EQ(std::string(window.GetRow(7)->Tooltip()), std::string("Display the manual (") + help.GetString() + ")");
    LStringLongTemplate<char> known;
    window.GetKnownItemList(known);
    EXPECT_STREQ(known.GetString(), "Open Save Export Auto Help");
    char stored[260];
    // Building the toolbar also saves the list under the window's toolbar name. UpdateToolBar
    // later compares against this stored text.
    LUserSettingGetString("ToolBar", "TestBar", "", stored);
    EXPECT_STREQ(stored, "Open Save Export Auto Help");

    // The separator makes no item and no gap; the flexible space stands
    // before Help, which sits at the band's right end.
    LCocoaToolbarImpl* native = window.GetNativeToolbar();
    // Kind 2 makes a button, though it is no known item.
    ASSERT_EQ(native->GetNativeItemCount(), 7u);
    EXPECT_EQ(native->GetNativeItem(4)->GetCommandID(), 1300);
    LCocoaToolbarItemImpl* open = native->GetNativeItem(0);
    LCocoaToolbarItemImpl* save = native->GetNativeItem(1);
    EXPECT_DOUBLE_EQ(save->GetFrame().origin.x, open->GetFrame().origin.x + open->GetFrame().size.width + kLToolbarItemGap);
    // The flexible space takes up an index but has no item object, so code that walks the native
    // items must expect null.
    EXPECT_EQ(native->GetNativeItem(5), nullptr);
    LCocoaToolbarItemImpl* helpItem = native->GetNativeItem(6);
    EXPECT_EQ(helpItem->GetCommandID(), kCmHelp);
    // The window is 900 points wide, so Help's right edge lies one item gap before that.
    EXPECT_NEAR(helpItem->GetFrame().origin.x + helpItem->GetFrame().size.width, 900 - kLToolbarItemGap, 1);
    EXPECT_STREQ(helpItem->GetToolTip(), window.GetRow(7)->Tooltip());

    // Widths: nominal, or the label + 8.
    EXPECT_EQ(open->GetFrame().size.width, kLToolbarPlainWidth);
    EXPECT_EQ(save->GetFrame().size.width, kLToolbarSplitWidth);
    EXPECT_EQ(native->GetNativeItem(2)->GetFrame().size.width, kLToolbarWholeWidth);
    LCocoaToolbarItemImpl* format = native->GetNativeItem(3);
    // The long label needs more than the nominal width, so this item grows while the short ones
    // keep theirs.
    EXPECT_GT(format->GetFrame().size.width, kLToolbarPlainWidth);
    EXPECT_EQ(format->GetFrame().size.height, kLToolbarButtonHeight + kLToolbarLabelHeight);
    window.DestroyCommon();
}

TEST_F(LToolBarTest, ButtonsSendTheirCommandsAndDisabledOnesNothing)
{
    BarWindow window;
    Open(window);
    window.SetToolBarWithHelp(window, kItems, 6, kKeys, 2);
    LCocoaToolbarImpl* native = window.GetNativeToolbar();
    // Arrow commands are set apart from the rows, and must be in place before the clicks below.
    // Without them the toolbar has no command of its own for an arrow.
    native->SetDropDownCommand(1004, 2004);
    native->SetDropDownCommand(1100, 2100);
    LCocoaToolbarItemImpl* open = native->FindItem(1002);
    LCocoaToolbarItemImpl* save = native->FindItem(1004);
    LCocoaToolbarItemImpl* exportItem = native->FindItem(1100);
    LCocoaToolbarItemImpl* format = native->FindItem(1200);
    Click(window, open, 20);
    // On the 65-point split button the arrow part starts at x 44.
    Click(window, save, 43);
    Click(window, save, 44);
    Click(window, exportItem, 5); // the whole button is its arrow
    // Export sends 2100 and not its own 1100, because it has no part apart from the arrow. The
    // exact order is checked, so a doubled command would fail as well.
    EXPECT_EQ(Sent(window), (std::vector<int>{1002, 1004, 2004, 2100}));
    // A check item shows its on state after a click.
    EXPECT_FALSE(format->IsOn());
    Click(window, format, 20);
    EXPECT_TRUE(format->IsOn());
    // A disabled item ignores clicks until enabled again.
    window.commands.clear();
    native->EnableItem(1002, false);
    EXPECT_FALSE(native->IsItemEnabled(1002));
    Click(window, open, 20);
    EXPECT_TRUE(Sent(window).empty());
    native->EnableItem(1002, true);
    Click(window, open, 20);
    EXPECT_EQ(Sent(window), std::vector<int>{1002});
    // A press released outside sends nothing.
    window.commands.clear();
    // Press and release need separate points here, so the events are built by hand instead of
    // through Click. The second point is 200 points off the item's edge.
    const PPoint inside = open->ConvertPointToView(PPointMake(20, 20), nullptr);
    const PPoint outside = open->ConvertPointToView(PPointMake(20, -200), nullptr);
    PRef<PMouseEvent> down =
        PRef<PMouseEvent>::Adopt(new PMouseEvent(PEventType::LeftMouseDown, window.GetCocoaWindow(), inside));
    PRef<PMouseEvent> up =
        PRef<PMouseEvent>::Adopt(new PMouseEvent(PEventType::LeftMouseUp, window.GetCocoaWindow(), outside));
    window.GetCocoaWindow()->SendMouseEvent(down.Get());
    window.GetCocoaWindow()->SendMouseEvent(up.Get());
    EXPECT_TRUE(Sent(window).empty());
    window.DestroyCommon();
}

TEST_F(LToolBarTest, AChangedKnownItemListRebuildsTheItems)
{
    BarWindow window;
    Open(window);
    window.SetToolBarWithHelp(window, kItems, 6, kKeys, 2);
    LCocoaToolbarImpl* native = window.GetNativeToolbar();
    // Kept only to compare addresses: the same pointer after an update means the items were left
    // alone. After the rebuild below it must not be used as an object.
    LCocoaToolbarItemImpl* first = native->GetNativeItem(0);
    window.UpdateToolBar();
    EXPECT_EQ(native->GetNativeItem(0), first) << "the same list keeps the items";
    // Makes the stored list differ from the toolbar's own, which is the sign for UpdateToolBar to
    // build new items. It then writes its own list back, so a further update finds no difference.
    LUserSettingSetString("ToolBar", "TestBar", "Open Something Else");
    window.UpdateToolBar();
    EXPECT_NE(native->GetNativeItem(0), first);
    EXPECT_EQ(native->GetNativeItemCount(), 7u);
    char stored[260];
    LUserSettingGetString("ToolBar", "TestBar", "", stored);
    EXPECT_STREQ(stored, "Open Save Export Auto Help");

    // Hidden items leave the band and come back at their place.
    native->ShowItem(1004, false);
    EXPECT_FALSE(native->IsItemVisible(1004));
    EXPECT_EQ(native->GetNativeItemCount(), 6u);
    native->ShowItem(1004, true);
    ASSERT_EQ(native->GetNativeItemCount(), 7u);
    EXPECT_EQ(native->GetNativeItem(1)->GetCommandID(), 1004);
    window.DestroyCommon();
}
