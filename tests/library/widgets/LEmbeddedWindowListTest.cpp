/*
 * Checks a scrolling list of titled panels inside a container with an optional caption bar. Open
 * builds host, container and panels with title bar ids from 300 up; the tests then act on the list
 * or click a title bar and read back panel positions, order, scroll offset and the messages that
 * reached the receiver. A click just sends a request upwards, and the test carries it out through
 * the list. Containers are destroyed before their host.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "library/widgets/LEmbeddedWindowList.h"
#include "mac/controls/LScrollView.h"
#include "platform/drawing/PGC.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;

using Message = std::tuple<int, long, long>;

// Keeps the messages in order of arrival as tuples, so a test can compare the whole sequence, and
// an unexpected extra message fails too.
struct Receiver : LInterWinMessageHandler {
    void EvInterWinMessage(int id, long a, long b) override { messages.emplace_back(id, a, b); }
    std::vector<Message> messages;
};

// The fixed content height of 100 makes an expanded panel exactly its title bar plus 100 pixels
// high. Button 1 is there to show whether the content is hidden.
class Panel : public LEmbeddedWindowTitled {
public:
    explicit Panel(int id) : LEmbeddedWindowTitled(id, "Panel", false, false, false, false) { SetContentHeight(100); }
    void InitPanel() override { AddButton(1, "Go"); }
    void LayoutPanelControls(int, int, int, int) override {}
};

class LEmbeddedWindowListTest : public LMacWindowFixture {
protected:
    void Open(LRecordingWindow& host, LEmbeddedWindowTitledContainer& container, int panels)
    {
        host.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
        host.InitCommon(kLCocoaDialogCenterNone, true);
        receiver.HandleInterWinMessage(host, 100);
        container.Init(host, 250, 200);
        for (int i = 0; i < panels; ++i)
            container.GetList().AddPanel(new Panel(300 + i), true);
        Drain();
    }
    // The frame is relative to the view that holds the panels, so the caption's height isn't part
    // of it.
    static double Top(LEmbeddedWindowList& list, int index)
    {
        return list.GetPanelAtIndex(index)->GetRootView()->GetFrame().origin.y;
    }
    // Follows the links from panel to panel instead of the indexes, so a move that leaves the
    // chain broken shows up here.
    static std::vector<int> Order(LEmbeddedWindowList& list)
    {
        std::vector<int> ids;
        for (LEmbeddedWindowTitled* p = list.GetFirstPanel(); p; p = p->GetNextPanel())
            ids.push_back(p->GetTitleBarId());
        return ids;
    }
    // The origin of the content view's bounds is the scroll offset. A scroll view of another class
    // gives -1, which matches none of the expected offsets.
    static double ScrollY(LEmbeddedWindowList& list)
    {
        auto* scroll = dynamic_cast<LCustomCocoaScrollView*>(list.GetScrollPart().GetScrollView());
        return scroll ? scroll->GetContentView()->GetBounds().origin.y : -1;
    }
    // A member, so it is new for each test and outlives the host and container, which are locals
    // of the test body.
    Receiver receiver;
};

} // namespace

TEST_F(LEmbeddedWindowListTest, PanelsStackUnderTheCaptionByTheirHeights)
{
    LRecordingWindow host;
    LEmbeddedWindowTitledContainer container("Tools", true, true, true, false);
    Open(host, container, 3);
    LEmbeddedWindowList& list = container.GetList();
    // For a character height of 16 this gives floor(19.68 + 0.5) + 8 = 28.
    const int caption = int(std::floor(1.23 * container.GetCharHeightPixels() + 0.5)) + 8;
    EXPECT_EQ(container.GetCaptionBarHeight(), caption);
    int x, y, w, h;
    container.GetControlPixels(LEmbeddedWindowTitledContainer::kCaptionBarId, x, y, w, h);
    EXPECT_EQ(h, caption);
    EXPECT_EQ(w, 250);
    EXPECT_DOUBLE_EQ(list.GetScrollPart().GetScrollView()->GetFrame().origin.y, caption);

    // The caption strip: a light gradient in the window frame colour's
    // outline.
    PGC* gc = DrawContent(host);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 100, 0), 0xFF545454u);
    // Rows 1 and caption - 2 lie just inside the outline. The lowest byte is enough to compare
    // brightness, and the bound of 200 keeps even the darker end light.
    const uint32_t top = PGCBitmapContextGetPixel(gc, 200, 1) & 0xFF, bottom = PGCBitmapContextGetPixel(gc, 200, caption - 2) & 0xFF;
    EXPECT_GT(top, bottom);
    EXPECT_GE(bottom, 200u);
    PGCRelease(gc);

    const int bar = list.GetPanelAtIndex(0)->GetTitleBarHeight();
    EXPECT_EQ(list.GetPanelCount(), 3);
    // The panels start collapsed, so each takes just its title bar.
    EXPECT_DOUBLE_EQ(Top(list, 1), bar);
    EXPECT_DOUBLE_EQ(Top(list, 2), 2 * bar);
    int cw = 0, ch = 0;
    list.GetContentSize(cw, ch);
    EXPECT_EQ(ch, 3 * bar);

    // An invisible panel takes no room.
    EXPECT_TRUE(list.SetPanelVisible(1, false));
    // Index 3 is one past the last panel. Panel 1, hidden above, gives up its space but keeps its
    // index, so title bar 302 is still found at index 2.
    EXPECT_FALSE(list.SetPanelVisible(3, false));
    EXPECT_TRUE(list.GetPanelAtIndex(1)->GetRootView()->IsHidden());
    EXPECT_DOUBLE_EQ(Top(list, 2), bar);
    list.GetContentSize(cw, ch);
    EXPECT_EQ(ch, 2 * bar);
    EXPECT_EQ(list.GetPanelIndexFromTitleBarId(302), 2);
    EXPECT_EQ(list.GetPanelIndexFromTitleBarId(999), -1);
    EXPECT_EQ(list.GetPanelAtIndex(-1), nullptr);
    container.Destroy();
    host.DestroyCommon();
}

TEST_F(LEmbeddedWindowListTest, ATitleClickReachesTheOwnerAndSingleOpenKeepsOnePanelExpanded)
{
    LRecordingWindow host;
    LEmbeddedWindowTitledContainer container("Tools", true, false, true, false);
    Open(host, container, 3);
    LEmbeddedWindowList& list = container.GetList();
    LEmbeddedWindowTitleBar& second = list.GetPanelAtIndex(1)->GetTitleBar();
    // Press and release fall on the collapse arrow. The 0 in the message is the collapsed state
    // asked for: the panel is collapsed, so the click asks to expand it.
    second.EvLButtonDown(second.Margin() + 5, 5);
    second.EvLButtonUp(second.Margin() + 5, 5);
    EXPECT_EQ(receiver.messages, std::vector<Message>{Message(100, 301, 0)});

    list.SetActivePanelByTitleBarId(301, false);
    const int bar = list.GetPanelAtIndex(0)->GetTitleBarHeight();
    for (int i = 0; i < 3; ++i) {
        LEmbeddedWindowTitled* p = list.GetPanelAtIndex(i);
        EXPECT_EQ(p->IsCollapsed(), i != 1) << i;
        EXPECT_EQ(p->GetTitleBar().IsActive(), i == 1) << i;
        // The open panel can't be collapsed by its own arrow, so one panel stays open.
        EXPECT_EQ(p->IsCollapseEnabled(), i != 1) << i;
        EXPECT_EQ(p->GetControlHandle(1)->IsHidden(), i != 1) << i;
    }
    EXPECT_DOUBLE_EQ(Top(list, 2), 2 * bar + 100);

    // Activating the expanded panel again changes nothing.
    list.GetPanelAtIndex(0)->GetTitleBar().SetActive(true);
    list.SetActivePanelByTitleBarId(301, true);
    EXPECT_TRUE(list.GetPanelAtIndex(0)->GetTitleBar().IsActive());
    EXPECT_FALSE(list.GetPanelAtIndex(1)->IsCollapsed());

    // Another one: the rest collapse, only it is active.
    list.SetActivePanelByTitleBarId(302, false);
    EXPECT_TRUE(list.GetPanelAtIndex(1)->IsCollapsed());
    EXPECT_FALSE(list.GetPanelAtIndex(0)->GetTitleBar().IsActive());
    EXPECT_TRUE(list.GetPanelAtIndex(2)->GetTitleBar().IsActive());
    EXPECT_FALSE(list.GetPanelAtIndex(2)->IsCollapsed());
    container.Destroy();
    host.DestroyCommon();
}

TEST_F(LEmbeddedWindowListTest, ScrollingToAPanelCountsOnlyVisiblePanelsAbove)
{
    LRecordingWindow host;
    LEmbeddedWindowTitledContainer container("", false, false, true, false);
    Open(host, container, 5);
    LEmbeddedWindowList& list = container.GetList();
    // Without a title the list has the whole area.
    EXPECT_EQ(container.GetControlHandle(LEmbeddedWindowTitledContainer::kCaptionBarId), nullptr);
    EXPECT_DOUBLE_EQ(list.GetScrollPart().GetScrollView()->GetFrame().origin.y, 0);
    EXPECT_EQ(list.GetClientAreaHeight(), 200);

    // Not single-open: each panel on its own.
    list.SetActivePanelByTitleBarId(300, false);
    list.SetActivePanelByTitleBarId(302, false);
    EXPECT_FALSE(list.GetPanelAtIndex(0)->IsCollapsed());
    EXPECT_FALSE(list.GetPanelAtIndex(2)->IsCollapsed());
    EXPECT_FALSE(list.GetPanelAtIndex(0)->GetTitleBar().IsActive());
    const int bar = list.GetPanelAtIndex(0)->GetTitleBarHeight();

    // Expanding 303 adds content below panel 2, so the list can scroll far enough to bring that
    // panel to the top. With panel 1 hidden, panel 2 runs from bar + 100 to 2 * bar + 200, past
    // the 200 visible pixels.
    list.SetActivePanelByTitleBarId(303, false);
    list.SetPanelVisible(1, false);
    // Panel 2 starts below the expanded panel 0 alone and ends out of view.
    list.ScrollToShowPanel(2);
    EXPECT_DOUBLE_EQ(ScrollY(list), bar + 100);
    // Wholly in view now: stays.
    list.ScrollToShowPanel(2);
    EXPECT_DOUBLE_EQ(ScrollY(list), bar + 100);
    list.ScrollToShowPanel(0);
    EXPECT_DOUBLE_EQ(ScrollY(list), 0);
    list.ScrollToShowPanel(9);
    EXPECT_DOUBLE_EQ(ScrollY(list), 0);
    container.Destroy();
    host.DestroyCommon();
}

TEST_F(LEmbeddedWindowListTest, PanelsMoveUpAndDownWithinTheList)
{
    LRecordingWindow host;
    LEmbeddedWindowTitledContainer container("Tools", false, false, false, false);
    Open(host, container, 3);
    LEmbeddedWindowList& list = container.GetList();
    // The first panel can't go up nor the last one down, and index 7 doesn't exist: all four calls
    // leave the order alone.
    list.MovePanelUp(0);
    list.MovePanelDown(2);
    list.MovePanelUp(7);
    list.MovePanelDown(7);
    EXPECT_EQ(Order(list), (std::vector<int>{300, 301, 302}));
    list.MovePanelUp(2);
    EXPECT_EQ(Order(list), (std::vector<int>{300, 302, 301}));
    list.MovePanelDown(0);
    EXPECT_EQ(Order(list), (std::vector<int>{302, 300, 301}));
    list.MovePanelUp(1);
    EXPECT_EQ(Order(list), (std::vector<int>{300, 302, 301}));

    // A move click travels up, and the list lays the new order out.
    LEmbeddedWindowTitled* last = list.GetPanelAtIndex(2);
    // The flags show the move buttons, allow up and forbid down. The panel is 301, last after the
    // moves above.
    last->SetRearrange(true, true, false);
    LEmbeddedWindowTitleBar& bar = last->GetTitleBar();
    list.MovePanelUp(2);
    bar.EvLButtonDown(bar.MoveUpX() + 2, 5);
    bar.EvLButtonUp(bar.MoveUpX() + 2, 5);
    // The final 1 asks for a move up. The panel is still at index 1 afterwards, where MovePanelUp
    // had put it, so the click alone moves nothing.
    EXPECT_EQ(receiver.messages, std::vector<Message>{Message(102, 301, 1)});
    EXPECT_DOUBLE_EQ(Top(list, 1), last->GetTitleBarHeight());
    EXPECT_EQ(list.GetPanelAtIndex(1), last);
    container.Destroy();
    host.DestroyCommon();
}
