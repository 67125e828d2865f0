/*
 * Checks a single titled panel: how it divides its area, what its title bar paints, and how the
 * bar answers clicks and mouse moves. Open gives the panel 300 by 120 pixels and registers a
 * receiver with the host. A click goes from the title bar to the panel, which counts it and, where
 * it asks for something, sends a message on to the receiver. Hover tests read the cursor and the
 * bar's tooltip instead.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "library/widgets/LEmbeddedWindowTitled.h"
#include "mac/drawing/LGuiCursor.h"
#include "platform/windows/PCursor.h"
#include "platform/drawing/PGC.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kBarId = 300;
constexpr int kContentId = 310;

using Message = std::tuple<int, long, long>;

struct Receiver : LInterWinMessageHandler {
    void EvInterWinMessage(int id, long a, long b) override { messages.emplace_back(id, a, b); }
    std::vector<Message> messages;
};

class Panel : public LEmbeddedWindowTitled {
public:
    explicit Panel(const char* title = "Notes") : LEmbeddedWindowTitled(kBarId, title, false, false, false, true) {}
    void InitPanel() override { AddButton(kContentId, "Go"); }
    // Each layout overwrites the last one, so placed holds the latest area given to the content.
    void LayoutPanelControls(int x, int y, int w, int h) override { placed = PRectMake(x, y, w, h); }
    void EvTitleClicked() override { ++titleClicks; }
    PRect placed{};
    int titleClicks = 0;
};

class LEmbeddedWindowTitledTest : public LMacWindowFixture {
protected:
    void Open(LRecordingWindow& host, Panel& panel)
    {
        host.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
        host.InitCommon(kLCocoaDialogCenterNone, true);
        receiver.HandleInterWinMessage(host, 100);
        panel.Init(host, 300, 120);
        Drain();
    }
    static void Click(LEmbeddedWindowTitleBar& bar, int x)
    {
        bar.EvLButtonDown(x, 5);
        bar.EvLButtonUp(x, 5);
    }
    Receiver receiver;
};

} // namespace

TEST_F(LEmbeddedWindowTitledTest, TheTitleBarTakesTheTopAndThePanelTheRest)
{
    LRecordingWindow host;
    Panel panel;
    Open(host, panel);
    // For a character height of 16 the bar is 32 pixels high, which leaves 88 of the 120 for the
    // content.
    const int title = int(std::floor(2 * panel.GetCharHeightPixels() + 0.5));
    EXPECT_EQ(panel.GetTitleBarHeight(), title);
    EXPECT_NE(panel.GetControlHandle(LEmbeddedWindowTitled::kSeparatorId1), nullptr);
    EXPECT_NE(panel.GetControlHandle(LEmbeddedWindowTitled::kSeparatorId2), nullptr);
    int x, y, w, h;
    panel.GetControlPixels(kBarId, x, y, w, h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, title);
    EXPECT_DOUBLE_EQ(panel.placed.origin.y, title);
    EXPECT_DOUBLE_EQ(panel.placed.size.height, 120 - title);
    EXPECT_EQ(panel.GetTitleBar().GetOwner(), &panel);
    EXPECT_TRUE(panel.IsCollapsed());
    EXPECT_STREQ(panel.GetCollapseToolTip(), "Collapse/Expand");

    // Hidden controls leave the title bar.
    panel.ShowControls(false);
    EXPECT_TRUE(panel.GetControlHandle(kContentId)->IsHidden());
    EXPECT_TRUE(panel.GetControlHandle(LEmbeddedWindowTitled::kSeparatorId1)->IsHidden());
    // The title bar has to survive hiding, since it carries the arrow that opens the panel again.
    EXPECT_FALSE(panel.GetControlHandle(kBarId)->IsHidden());
    panel.ShowControls(true);
    EXPECT_FALSE(panel.GetControlHandle(kContentId)->IsHidden());

    // Painted without image resources: an opaque bar with a white title.
    PGC* gc = DrawContent(host);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 150, 1) >> 24, 0xFFu);
    // Counts white pixels in the title's part of the bar, ignoring alpha. A low bound proves that
    // text was drawn without depending on the exact glyph shapes.
    int white = 0;
    for (int py = 0; py < title; ++py)
        for (int px = panel.GetTitleBar().TitleX(); px < 100; ++px)
            white += (PGCBitmapContextGetPixel(gc, px, py) & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_GT(white, 10);
    PGCRelease(gc);
    panel.Destroy();
    host.DestroyCommon();
}

TEST_F(LEmbeddedWindowTitledTest, ClicksTravelUpAsMessagesWithTheRequestedState)
{
    LRecordingWindow host;
    Panel panel;
    Open(host, panel);
    LEmbeddedWindowTitleBar& bar = panel.GetTitleBar();
    const int collapse = bar.Margin() + 5;
    Click(bar, collapse);
    // The click only asked for the change, so the test makes it; the next click then finds an
    // expanded panel and asks for the opposite.
    panel.SetCollapsed(false);
    Click(bar, collapse);
    // The move buttons only when shown and allowed.
    Click(bar, bar.MoveUpX() + 2);
    panel.SetRearrange(true, false, true);
    Click(bar, bar.MoveUpX() + 2);
    Click(bar, bar.MoveDownX() + 2);
    panel.SetRearrange(true, true, false);
    Click(bar, bar.MoveUpX() + 2);
    Click(bar, bar.MoveDownX() + 2);
    // A release without a press under capture does nothing.
    bar.EvLButtonUp(collapse, 5);
    // The last value is the state asked for: 0 to expand the collapsed panel, 1 to collapse the
    // expanded one. For message 102 it is the direction, 0 for down and 1 for up. The clicks on
    // hidden or forbidden move buttons left nothing.
    EXPECT_EQ(receiver.messages, (std::vector<Message>{{100, kBarId, 0},
                                                       {100, kBarId, 1},
                                                       {102, kBarId, 0},
                                                       {102, kBarId, 1}}));
    // All seven calls of Click count as title clicks, even those on a dead button; the lone
    // release adds none.
    EXPECT_EQ(panel.titleClicks, 7);

    // The title message goes on with the panel's id.
    receiver.messages.clear();
    // The panel puts its title bar id in place of the first argument, so the receiver can tell who
    // sent 101. It doesn't pass 150 on.
    panel.EvInterWinMessage(101, 0, 0);
    panel.EvInterWinMessage(150, 0, 0);
    EXPECT_EQ(receiver.messages, std::vector<Message>{Message(101, kBarId, 0)});
    panel.Destroy();
    host.DestroyCommon();
}

TEST_F(LEmbeddedWindowTitledTest, WithoutCollapsingTheArrowAreaIsDeadAndTheTitleMovesLeft)
{
    LRecordingWindow host;
    Panel panel;
    Open(host, panel);
    LEmbeddedWindowTitleBar& bar = panel.GetTitleBar();
    // Margin, arrow, margin, then the title. Without the arrow a single margin remains.
    EXPECT_EQ(bar.TitleX(), bar.IconWidth() + 2 * bar.Margin());
    // Disabling it on a collapsed panel expands the panel.
    panel.EnableCollapse(false);
    EXPECT_FALSE(panel.IsCollapsed());
    EXPECT_EQ(bar.TitleX(), bar.Margin());
    // The same spot now belongs to the title: it still counts as a title click but sends no
    // message.
    Click(bar, bar.Margin() + 5);
    EXPECT_TRUE(receiver.messages.empty());
    EXPECT_EQ(panel.titleClicks, 1);
    bar.EvMouseMove(bar.Margin() + 5, 5);
    EXPECT_FALSE(bar.IsCollapseHover());
    panel.Destroy();
    host.DestroyCommon();
}

TEST_F(LEmbeddedWindowTitledTest, HoveringShowsTheCursorAndTheTipOfTheArea)
{
    LRecordingWindow host;
    Panel panel;
    Open(host, panel);
    LEmbeddedWindowTitleBar& bar = panel.GetTitleBar();
    PView* view = panel.GetControlHandle(kBarId);
    // Reads the cursor afresh at each call, so one lambda serves all the checks below.
    const auto cursor = [] { return PCursorGetCurrent(LGuiCursor::GetBackend()); };

    bar.EvMouseMove(bar.Margin() + 5, 5);
    EXPECT_TRUE(bar.IsCollapseHover());
    EXPECT_STREQ(view->GetToolTip(), "Collapse/Expand");
    EXPECT_EQ(cursor(), PCursorGetPointingHand());
    // Over the margin: the arrow and no tip.
    bar.EvMouseMove(1, 5);
    EXPECT_FALSE(bar.IsCollapseHover());
    // Leaving an area and entering the next are checked in two steps: the first move must drop the
    // old hover, and cursor, tip or new hover are read after a second one. The step from the up to
    // the down button below works the same way.
    bar.EvMouseMove(2, 5);
    EXPECT_EQ(cursor(), PCursorGetArrow());
    EXPECT_STREQ(view->GetToolTip(), "");

    panel.SetRearrange(true, true, true);
    bar.EvMouseMove(bar.MoveUpX() + 2, 5);
    EXPECT_TRUE(bar.IsMoveUpHover());
    EXPECT_STREQ(view->GetToolTip(), "Move Up");
    bar.EvMouseMove(bar.MoveDownX() + 2, 5);
    EXPECT_FALSE(bar.IsMoveUpHover());
    bar.EvMouseMove(bar.MoveDownX() + 2, 5);
    EXPECT_TRUE(bar.IsMoveDownHover());
    EXPECT_STREQ(view->GetToolTip(), "Move Down");

    bar.EvMouseOut();
    EXPECT_FALSE(bar.IsMoveDownHover());
    EXPECT_STREQ(view->GetToolTip(), "");
    EXPECT_EQ(cursor(), PCursorGetArrow());
    panel.Destroy();
    host.DestroyCommon();
}
