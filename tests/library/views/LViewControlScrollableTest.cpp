/*
 * Checks how a scrollable control lays out its content, scrolls, paints and shares events with its
 * bars. A Content subclass answers the size questions with chosen numbers and records each call,
 * while the root collects the commands and repaints that reach the parent. Make fills in the sizes
 * and then sends the box message, which sets off the layout. After that a test sends messages or
 * events and compares the records with the control's fields. A message answers 1 when accepted and
 * 6 when its pointer or byte count is wrong.
 */
#include <gtest/gtest.h>

#include <vector>

#include "library/graphics/LGuiBrush.h"
#include "library/views/LViewControlScrollable.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGC.h"
#include "tests/support/LViewTreeFixture.h"

namespace {

using Box = LViewContainer::Box;

// The coordinates are relative to the control, not to the root: in a 200 wide control x = 195 is
// on the vertical bar, wherever its box stands.
LViewEvent Point(uint32_t id, int x, int y)
{
    return LViewEvent(id, uint64_t(int64_t(x)), uint64_t(int64_t(y)));
}

// Content of a requested size whose height grows as the width shrinks,
// like wrapped text; it paints itself red and handles what the bars leave.
class Content : public LViewControlScrollable {
public:
    Content(LViewContainer& owner, int viewId) : LViewControlScrollable(owner, viewId) {}

    // The red strip is 20 wide in content coordinates, so with the box at x = 10 it covers 10 to
    // 30 and leaves the background visible to its right.
    void PaintContent(LPaintContext& context, const Box& area) override
    {
        areas.push_back(area);
        LPaintSurface::FillRect(context, LGuiSolidBrush(LGuiColorAlpha{255, 0, 0, 255}), 0.0f, 0.0f, 20.0f, 2000.0f);
    }
    void GetContentSizeRequested(float& width, float& height) override
    {
        width = requestedWidth;
        height = requestedHeight;
    }
    // Keeps the area constant: 300 x 500 squeezed to a width of 176 becomes 150000 / 176, about
    // 852 high.
    float GetContentHeightForWidth(float width) override
    {
        widthsAsked.push_back(width);
        return requestedHeight * requestedWidth / width;
    }
    // A minimum above the box width stops the content from being squeezed, which is how a test
    // forces the horizontal bar.
    void GetContentSizeMinimum(float& width, float& height) override
    {
        width = minimumWidth;
        height = 0;
    }
    void EvContentSizeSet(float width, float height) override { sizes.push_back({width, height}); }
    // The bars are asked first, and what they take returns before it is recorded. An empty
    // contentEvents therefore proves that the bars handled everything sent.
    int EventHandler(LViewEvent event) override
    {
        if (EventHandleScrollbars(event))
            return 1;
        contentEvents.push_back(event.id);
        return LViewControlScrollable::EventHandler(event);
    }
    int MessageHandler(LViewMessage message) override
    {
        if (message.id == kLViewMsgSetCursor)
            ++cursorMessages;
        return LViewControlScrollable::MessageHandler(message);
    }

    float requestedWidth = 100, requestedHeight = 50;
    float minimumWidth = 0;
    std::vector<Box> areas;
    std::vector<float> widthsAsked;
    std::vector<std::pair<float, float>> sizes;
    std::vector<uint32_t> contentEvents;
    int cursorMessages = 0;
};

// What a shown bar takes from the box, across its own direction: 200 - 24 leaves 176 for the
// content.
constexpr int kT = 24;

class LViewControlScrollableTest : public ::testing::Test {
protected:
    void SetUp() override { root.box = LTestBox(0, 0, 600, 600); }
    void TearDown() override { root.ViewDestroy(); }

    // Created empty, then given a 200 x 100 box at (10, 20).
    Content& Make(float width, float height, float minimumWidth = 0)
    {
        auto& c = root.AddNewChildView<Content>(60, Box{});
        // The sizes must be in place before SetBox, since the layout it causes reads them.
        c.minimumWidth = minimumWidth;
        c.requestedWidth = width;
        c.requestedHeight = height;
        SetBox(c, LTestBox(10, 20, 210, 120));
        return c;
    }
    // The message carries the address of the local copy b, which is valid only until the call
    // returns.
    static int SetBox(Content& c, Box b) { return c.Message(kLViewMsgSetBox, uint64_t(&b), sizeof b); }

    LTestViewRoot root;
};

TEST_F(LViewControlScrollableTest, TallContentIsLaidOutBesideTheVerticalBar)
{
    auto& c = Make(300, 500);
    EXPECT_EQ(c.font.size, 17); // the control's own set-up ran too
    EXPECT_NE(c.verticalBar, nullptr);
    // Guards back() on the next line, which is undefined for an empty vector.
    ASSERT_FALSE(c.widthsAsked.empty());
    EXPECT_EQ(c.widthsAsked.back(), 200 - kT);
    EXPECT_EQ(c.contentExtent, LTestBox(0, 0, 200 - kT, 300.0f * 500 / (200 - kT)));
    EXPECT_TRUE(c.verticalBarShown);
    EXPECT_FALSE(c.horizontalBarShown);
    // Several widths may be tried during one layout, but the final size is reported once.
    ASSERT_EQ(c.sizes.size(), 1u);
    EXPECT_EQ(c.sizes[0].first, 200 - kT);
    // Short content keeps its requested width, and may need the other bar.
    auto& wide = root.AddNewChildView<Content>(70, Box{});
    wide.requestedWidth = 300;
    wide.requestedHeight = 30;
    // The box is 100 high, so the 30 high content still fits above a 24 high horizontal bar and no
    // vertical one is needed.
    SetBox(wide, LTestBox(0, 200, 200, 300));
    EXPECT_EQ(wide.contentExtent.GetWidth(), 300);
    EXPECT_TRUE(wide.horizontalBarShown);
    EXPECT_FALSE(wide.verticalBarShown);
}

TEST_F(LViewControlScrollableTest, TheSameBoxAgainChangesNothingAndBadBoxesAreRefused)
{
    auto& c = Make(100, 50);
    ASSERT_EQ(c.sizes.size(), 1u);
    // Accepted with 1, yet no second size is reported.
    EXPECT_EQ(SetBox(c, LTestBox(10, 20, 210, 120)), 1);
    EXPECT_EQ(c.sizes.size(), 1u);
    Box b = LTestBox(0, 0, 50, 50);
    // First a wrong byte count, then a null pointer with the right count; neither may alter the
    // stored box.
    EXPECT_EQ(c.Message(kLViewMsgSetBox, uint64_t(&b), 8), 6);
    EXPECT_EQ(c.Message(kLViewMsgSetBox, 0, sizeof b), 6);
    EXPECT_EQ(c.box, LTestBox(10, 20, 210, 120));
    // A box without a height is kept but fits nothing.
    EXPECT_EQ(SetBox(c, LTestBox(10, 20, 210, 20)), 1);
    EXPECT_EQ(c.sizes.size(), 1u);
    // An empty control never measured anything.
    auto& empty = root.AddNewChildView<Content>(70, Box{});
    EXPECT_TRUE(empty.sizes.empty());
}

TEST_F(LViewControlScrollableTest, ClientBoxIsInsetAndEndsBeforeTheBars)
{
    struct Case {
        float width, height, minimumWidth;
        Box client;
    };
    // Without bars the client box is the box less 1 pixel on each side. In the second case the
    // minimum of 300 exceeds the 200 available, so both bars show and it ends at 186 and 96.
    const Case cases[] = {
        {100, 50, 0, LTestBox(11, 21, 209, 119)},
        {400, 500, 300, LTestBox(11, 21, 210 - kT, 120 - kT)}, // both bars
    };
    for (const Case& c : cases) {
        auto& control = Make(c.width, c.height, c.minimumWidth);
        Box client;
        ASSERT_EQ(control.Message(kLViewMsgGetClientBox, uint64_t(&client), sizeof client), 1);
        EXPECT_EQ(client, c.client);
        EXPECT_EQ(control.Message(kLViewMsgGetClientBox, uint64_t(&client), 4), 6);
        // Make reuses id 60, so the old control goes first; the reference to it is dead from here
        // on.
        root.ChildrenDestroyAll();
    }
}

TEST_F(LViewControlScrollableTest, CursorMessageOnceForLeavingTheContentAndOnceForComingBack)
{
    auto& c = Make(300, 500);
    c.EventHandler(Point(kLViewEventMouseMove, 50, 50)); // onto the content
    EXPECT_EQ(c.cursorMessages, 1);
    EXPECT_TRUE(c.contentHovered);
    c.EventHandler(Point(kLViewEventMouseMove, 60, 50));
    EXPECT_EQ(c.cursorMessages, 1);
    // x = 195 lies beyond the 176 left for the content.
    c.EventHandler(Point(kLViewEventMouseMove, 200 - 5, 50)); // onto the bar
    EXPECT_EQ(c.cursorMessages, 2);
    EXPECT_FALSE(c.contentHovered);
    EXPECT_TRUE(c.verticalBar->hover);
    c.EventHandler(Point(kLViewEventMouseMove, 200 - 6, 52));
    EXPECT_EQ(c.cursorMessages, 2);
    c.EventHandler(Point(kLViewEventMouseMove, 50, 50));
    EXPECT_EQ(c.cursorMessages, 3);
    EXPECT_FALSE(c.verticalBar->hover);
}

TEST_F(LViewControlScrollableTest, BarsTakeTheirEventsAndTheControlTheRest)
{
    auto& c = Make(300, 500);
    // One arrow click scrolls by 20. Offsets go negative as the view moves down the content.
    c.EventHandler(Point(kLViewEventLButtonDown, 200 - 5, 100 - 5)); // the forward arrow
    c.EventHandler(Point(kLViewEventLButtonUp, 200 - 5, 100 - 5));
    EXPECT_EQ(c.offsetY, -20);
    EXPECT_TRUE(c.contentEvents.empty());
    ASSERT_FALSE(root.commands.empty());
    EXPECT_EQ(root.commands.back(), std::make_pair(60, 1L)); // told as a scroll
    // Drops the scroll commands so that the click below is counted alone.
    root.commands.clear();
    // A click on the content focuses the control and tells the parent.
    c.EventHandler(Point(kLViewEventLButtonDown, 50, 50));
    c.EventHandler(Point(kLViewEventLButtonUp, 50, 50));
    EXPECT_EQ(root.keyboardFocus, c.handle);
    ASSERT_EQ(root.commands.size(), 1u);
    EXPECT_EQ(root.commands[0], std::make_pair(60, 0L));
    // The wheel scrolls.
    LViewEventWheelRecord wheel{50, 50, -30};
    // The record travels by address; its -30 takes the offset from -20 to -50.
    EXPECT_EQ(c.EventHandler(LViewEvent(kLViewEventWheel, uint64_t(&wheel), sizeof wheel)), 1);
    EXPECT_EQ(c.offsetY, -50);
    // While the control holds the capture, the bars are left alone.
    c.MouseCapture(c.handle);
    // The same point scrolled the content earlier, so only the capture can explain the 0.
    LViewEvent press = Point(kLViewEventLButtonDown, 200 - 5, 100 - 5);
    EXPECT_EQ(c.EventHandleScrollbars(press), 0);
    c.MouseRelease();
}

TEST_F(LViewControlScrollableTest, RepaintsOfTheContentAreMovedByTheOffsets)
{
    auto& c = Make(300, 500);
    c.Message(0x0e000102, uint64_t(int64_t(-40)));
    // Scrolling may have asked for repaints itself; only the three calls below should count.
    root.invalidated.clear();
    c.InvalidateView(LTestBox(0, 50, 10, 60));
    c.InvalidateRect(LTestBox(0, 50, 10, 60));
    c.InvalidateView();
    ASSERT_EQ(root.invalidated.size(), 3u);
    // Content y 50 lands at 20 + 50 - 40 = 30, and x 0 at 10. The call without a box covers the
    // whole control and ignores the offset.
    EXPECT_EQ(root.invalidated[0], LTestBox(10, 30, 20, 40));
    EXPECT_EQ(root.invalidated[1], LTestBox(10, 30, 20, 40));
    EXPECT_EQ(root.invalidated[2], c.box);
}

TEST_F(LViewControlScrollableTest, PaintsBackgroundContentBarsAndBorder)
{
    auto& c = Make(300, 500);
    c.Message(0x0e000102, uint64_t(int64_t(-40)));
    PGC* gc = PGCCreateBitmapContext(nullptr, 300, 300, 1200);
    PGCSetShouldAntialias(gc, false);
    // Maps y to 300 - y, so that y runs downwards as in the view boxes. The base transform is read
    // afterwards and so includes the flip.
    PGCConcatCTM(gc, PAffineTransformMake(1, 0, 0, -1, 0, 300));
    LPaintContext context;
    context.graphicsContext = gc;
    context.baseTransform = PGCGetCTM(gc);
    context.paintWidth = 300;
    context.paintHeight = 300;
    root.Paint(context);
    ASSERT_EQ(c.areas.size(), 1u);
    // The 300 x 300 paint area seen from the content: x starts at 0 - 10, and both far edges are
    // 300 further on.
    EXPECT_EQ(c.areas[0], LTestBox(-10, 20, 290, 320)); // 0 - (20 - 40)
    EXPECT_EQ(context.paintWidth, 300);
    auto pixel = [&](int x, int y) { return PGCBitmapContextGetPixel(gc, x, y); };
    // x = 100 is right of the red strip and x = 15 is on it.
    const uint32_t white = pixel(100, 60);
    const uint32_t red = pixel(15, 60);
    EXPECT_NE(white, red);
    EXPECT_NE(white, 0u);
    EXPECT_NE(pixel(10, 60), white); // the border
    EXPECT_NE(pixel(10, 60), red);
    EXPECT_NE(pixel(205, 60), white); // the bar
    EXPECT_EQ(pixel(100, 125), 0u);   // nothing outside
    // Disabled, the background is grey.
    c.Message(kLViewMsgSetEnabled, 0);
    root.Paint(context);
    EXPECT_NE(pixel(100, 60), white);
    // Two distant points off the strip and the bar share one flat colour.
    EXPECT_EQ(pixel(100, 60), pixel(150, 100));
    PGCRelease(gc);
}

} // namespace
