/*
 * Puts a tab view into a real window and checks it from outside: through the window's tab
 * operations, through mouse presses and through the pixels it draws. The tests share one path:
 * open a window, add the control under one id, fetch the view by that id, change tabs, then
 * compare what was recorded. Recorded commands pile up until a test clears them, so expectations
 * depend on the last clear. Command order is checked by noting the current tab at the moment a
 * command arrives.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mac/controls/LControls.h"
#include "mac/controls/LTabView.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/controls/PTabViewItem.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
// Control id of the tab view in these tests; the first test also uses the next id, 31, for a
// button.
constexpr int kTabs = 30;
constexpr int kSelecting = 31;
constexpr int kSelected = 32;

class LTabViewTest : public LMacWindowFixture {
protected:
    // The commands are cleared last, after the window has settled, so a test starts with an empty
    // list. The enable counter is not reset here, so tests must compare it with an earlier
    // reading.
    void Open(LRecordingWindow& window)
    {
        window.CreateCocoaWindow(500, 400, kTitled, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterNone, true);
        Drain();
        window.commands.clear();
    }
    // Gives null when the id is unknown or belongs to another kind of control, so callers assert
    // the result before using it.
    LCocoaTabViewImpl* Tabs(LMacWindow& window)
    {
        return dynamic_cast<LCocoaTabViewImpl*>(window.GetControlHandle(kTabs));
    }
    // The point is in the view's own coordinates and is converted to window coordinates, which the
    // events carry. Both events use the same point, so this is a click without a drag.
    void Press(LMacWindow& window, PView* view, PPoint at)
    {
        PWindow* w = window.GetCocoaWindow();
        const PPoint p = view->ConvertPointToView(at, nullptr);
        PRef<PMouseEvent> down = PRef<PMouseEvent>::Adopt(new PMouseEvent(PEventType::LeftMouseDown, w, p));
        w->SendMouseEvent(down.Get());
        PRef<PMouseEvent> up = PRef<PMouseEvent>::Adopt(new PMouseEvent(PEventType::LeftMouseUp, w, p));
        w->SendMouseEvent(up.Get());
    }
    static PPoint Centre(PRect r) { return PPointMake(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2); }
};

// Records the selected tab as each command arrives.
class TabWindow : public LRecordingWindow {
public:
    // The tab is read before the base class handles the command, so an entry shows the state at
    // arrival: "31@2/0" is command 31 with tab 2 current and extra 0.
    void Command(int id, int extra) override
    {
        auto* tabs = dynamic_cast<LCocoaTabViewImpl*>(GetControlHandle(kTabs));
        // The -9 stands for a missing tab view and cannot be mistaken for -1, which an empty view
        // reports as its current tab.
        seen.push_back(std::to_string(id) + "@" + std::to_string(tabs ? tabs->GetCurrentTab() : -9) + "/" +
                       std::to_string(extra));
        LRecordingWindow::Command(id, extra);
    }
    std::vector<std::string> seen;
};

} // namespace

TEST_F(LTabViewTest, WindowOperationsMakeFillCountAndRemoveTabs)
{
    LRecordingWindow window;
    Open(window);
    window.AddTabControl(kTabs, 10, 20, 300, 200, LTabControlFlags{});
    LCocoaTabViewImpl* tabs = Tabs(window);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->GetFrame().origin.x, 10);
    EXPECT_EQ(tabs->GetFrame().size.height, 200);
    EXPECT_EQ(tabs->GetSelectingCmd(), -1);
    EXPECT_EQ(tabs->GetSelectedCmd(), -1);
    EXPECT_EQ(window.TABGetCount(kTabs), 0);

    // Label lists carry no count; the null pointer ends them, so this one holds no labels.
    const char* none[] = {nullptr};
    window.TABInit(kTabs, none);
    EXPECT_EQ(window.TABGetCount(kTabs), 0);
    // Selecting in an empty view does nothing.
    tabs->SelectTab(0);
    EXPECT_EQ(tabs->GetCurrentTab(), -1);

    const char* labels[] = {"General", "Sound", "About", nullptr};
    window.TABInit(kTabs, labels);
    EXPECT_EQ(window.TABGetCount(kTabs), 3);
    // Filling an empty view selects the first tab without a call to SelectTab.
    EXPECT_EQ(window.TABGetCurSel(kTabs), 0);
    EXPECT_STREQ(tabs->GetTabLabel(1), "Sound");
    // An index past the end gives an empty string, not null.
    EXPECT_STREQ(tabs->GetTabLabel(7), "");
    tabs->SetTabLabel(1, "Audio");
    EXPECT_STREQ(tabs->GetTabLabel(1), "Audio");

    // Past the end: the last tab.
    tabs->SelectTab(99);
    EXPECT_EQ(window.TABGetCurSel(kTabs), 2);
    // The selected tab removed: its neighbour takes over.
    window.TABRemoveTab(kTabs, 2);
    EXPECT_EQ(window.TABGetCount(kTabs), 2);
    EXPECT_EQ(window.TABGetCurSel(kTabs), 1);
    // With two tabs left, index 5 matches none and the removal is ignored, unlike SelectTab, which
    // goes to the last tab.
    window.TABRemoveTab(kTabs, 5);
    EXPECT_EQ(window.TABGetCount(kTabs), 2);

    // Half of what lies above and below the content rectangle.
    EXPECT_EQ(tabs->GetTabHeight(), int((200 - tabs->GetContentRect().size.height) * 0.5));

    // Another kind of control under the id: nothing, getters 0.
    window.AddButton(kTabs + 1, "OK");
    window.TABInit(kTabs + 1, labels);
    EXPECT_EQ(window.TABGetCount(kTabs + 1), 0);
    // A result of 0 is also what a real tab view gives for its first tab, so a caller cannot tell
    // the two cases apart by it.
    EXPECT_EQ(window.TABGetCurSel(kTabs + 1), 0);
}

TEST_F(LTabViewTest, AChangeSendsTheSelectingCommandBeforeAndTheSelectedOneAfter)
{
    TabWindow window;
    Open(window);
    window.AddTabControl(kTabs, 10, 20, 300, 200, LTabControlFlags{});
    const char* labels[] = {"One", "Two", "Three", nullptr};
    window.TABInit(kTabs, labels);
    LCocoaTabViewImpl* tabs = Tabs(window);
    ASSERT_NE(tabs, nullptr);

    window.seen.clear();
    // Neither command set: a change sends nothing.
    tabs->SelectTab(1);
    EXPECT_TRUE(window.seen.empty());

    window.HandleTABSelChange(kTabs, kSelected);
    tabs->SelectTab(2);
    // Going from tab 1 to tab 2 is reported with 2 already current, which shows the command goes
    // out after the change.
    EXPECT_EQ(window.seen, (std::vector<std::string>{"32@2/0"}));

    tabs->SetSelectingCmd(kSelecting);
    window.seen.clear();
    // The counter is kept as a base because opening and earlier changes may already have raised
    // it.
    const int enables = window.enableCount;
    // A press on the first tab.
    Press(window, tabs, Centre(tabs->GetTabRect(0)));
    // The selecting command still sees the old tab 2, the selected command already the new tab 0.
    EXPECT_EQ(window.seen, (std::vector<std::string>{"31@2/0", "32@0/0"}));
    EXPECT_GE(window.enableCount, enables + 2);
    // The selected tab again: no change, no command.
    Press(window, tabs, Centre(tabs->GetTabRect(0)));
    // The list was not cleared, so these are the two entries of the first press.
    EXPECT_EQ(window.seen.size(), 2u);
    // A press beside the tabs changes nothing.
    Press(window, tabs, PPointMake(2, 100));
    EXPECT_EQ(tabs->GetCurrentTab(), 0);
}

TEST_F(LTabViewTest, PagesShowOnlyWhileTheirTabIsSelected)
{
    LRecordingWindow window;
    Open(window);
    window.AddTabControl(kTabs, 10, 20, 300, 200, LTabControlFlags{});
    LCocoaTabViewImpl* tabs = Tabs(window);
    ASSERT_NE(tabs, nullptr);
    PRef<PView> first = PRef<PView>::Adopt(new PView(PRectMake(0, 0, 10, 10)));
    PRef<PView> second = PRef<PView>::Adopt(new PView(PRectMake(0, 0, 10, 10)));
    // Only the first page gets a superview beforehand, so both a page that has to move and a loose
    // one are covered.
    window.GetRootView()->AddSubview(first.Get());
    tabs->AddTab("First", first.Get());
    tabs->AddTab("Second", second.Get());
    // The pages left their superview for the tab view's content.
    EXPECT_EQ(first->GetSuperview(), tabs);
    EXPECT_EQ(second->GetSuperview(), tabs);
    const PRect content = tabs->GetContentRect();
    EXPECT_EQ(first->GetFrame().size.width, content.size.width);
    EXPECT_EQ(first->GetFrame().origin.y, content.origin.y);
    // The tab item hangs on its page under this key, so it can be reached from the page alone.
    auto* item = dynamic_cast<PTabViewItem*>(second->GetAssociatedObject(kTabViewItemKey));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetView(), second.Get());
    // The first tab added becomes the selected one, so its page shows and the second waits hidden.
    EXPECT_FALSE(first->IsHidden());
    EXPECT_TRUE(second->IsHidden());
    EXPECT_EQ(item->GetTabState(), PTabStateBackground);

    tabs->SelectTab(1);
    EXPECT_TRUE(first->IsHidden());
    EXPECT_FALSE(second->IsHidden());
    EXPECT_EQ(item->GetTabState(), PTabStateSelected);

    // A larger frame takes the pages along.
    tabs->SetFrame(PRectMake(10, 20, 400, 300));
    EXPECT_EQ(second->GetFrame().size.width, tabs->GetContentRect().size.width);
    // The first page is hidden by now and is resized all the same, so it already fits when its tab
    // is selected again.
    EXPECT_EQ(first->GetFrame().size.height, tabs->GetContentRect().size.height);
}

TEST_F(LTabViewTest, TheSelectedTabIsDrawnDarkerThanTheOthers)
{
    LRecordingWindow window;
    Open(window);
    window.AddTabControl(kTabs, 10, 20, 300, 200, LTabControlFlags{});
    const char* labels[] = {"One", "Two", nullptr};
    window.TABInit(kTabs, labels);
    LCocoaTabViewImpl* tabs = Tabs(window);
    ASSERT_NE(tabs, nullptr);
    // Tab rectangles are in the tab view's coordinates while the bitmap shows the root view, hence
    // the conversion. The lowest byte is one colour channel, enough to compare greys.
    auto grey = [&](PGC* gc, PRect tab) {
        // A point of the tab's fill away from its label.
        const PPoint p = tabs->ConvertPointToView(PPointMake(tab.origin.x + 3, tab.origin.y + 3), window.GetRootView());
        return PGCBitmapContextGetPixel(gc, int(p.x), int(p.y)) & 0xFF;
    };
    PGC* gc = DrawContent(window);
    const unsigned selected = grey(gc, tabs->GetTabRect(0));
    const unsigned other = grey(gc, tabs->GetTabRect(1));
    PGCRelease(gc);
    // The margin is added to the darker side because the values are unsigned and a subtraction
    // could wrap. A selected grey of 150 needs more than 180 for the other tab.
    EXPECT_LT(selected + 30, other);
    tabs->SelectTab(1);
    // The earlier bitmap shows the old selection, so the content is drawn again after the change.
    gc = DrawContent(window);
    EXPECT_GT(grey(gc, tabs->GetTabRect(0)), grey(gc, tabs->GetTabRect(1)) + 30);
    PGCRelease(gc);
}
