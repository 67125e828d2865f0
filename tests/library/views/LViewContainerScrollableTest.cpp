/*
 * Checks a scrolling container by placing it at (10, 20) under a root that records whatever climbs
 * up to it: scroll requests, repaints, tips and commands. Offsets are zero or negative. Going up,
 * a content position gets the offset and then the container's corner added; going down, a mouse
 * position has the offset taken away before it reaches a child. Bars and offsets are worked out in
 * ScrollbarUpdate, which the tests call after adding children or changing their boxes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "library/graphics/LGuiBrush.h"
#include "library/views/LViewContainerScrollable.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGC.h"
#include "tests/support/LViewTreeFixture.h"

namespace {

using Box = LViewContainer::Box;

// Widens through a signed 64-bit value, so a negative coordinate would keep its sign inside the
// unsigned event parameter.
LViewEvent Point(uint32_t id, int x, int y)
{
    return LViewEvent(id, uint64_t(int64_t(x)), uint64_t(int64_t(y)));
}

// Records the scroll requests and bubble tips that reach the top.
class ScrollRoot : public LTestViewRoot {
public:
    struct Scroll {
        LViewScrollDirection direction;
        int amount;
        Box area;
    };
    // Records the request and moves nothing; the tests look at what the scroller asked for,
    // already in root coordinates.
    void ViewScroll(LViewScrollDirection direction, int amount, Box area) override
    {
        scrolls.push_back({direction, amount, area});
    }
    void BubbleTipRunSystem(const char* text, int x, int y) override { tips.push_back({text, x, y}); }
    std::vector<Scroll> scrolls;
    std::vector<Tip> tips;
};

// The bar thickness is 3 character widths: 24 pixels.
constexpr int kT = 24;

class LViewContainerScrollableTest : public ::testing::Test {
protected:
    // Large enough to hold the scroller whole, and starting at 0, 0, so the scroller's parent
    // coordinates are root coordinates as well.
    void SetUp() override { root.box = LTestBox(0, 0, 600, 600); }
    void TearDown() override { root.ViewDestroy(); }

    // A 200 x 100 scroller at (10, 20) with one child of the given size at
    // the content origin.
    LViewContainerScrollable& Scroller(float contentWidth, float contentHeight)
    {
        auto& s = root.AddNewChildView<LViewContainerScrollable>(50, LTestBox(10, 20, 210, 120));
        leaf = &s.AddNewChildView<LTestLeafView>(1, LTestBox(0, 0, contentWidth, contentHeight));
        s.ScrollbarUpdate();
        return s;
    }
    static int OffsetY(LViewContainerScrollable& s)
    {
        // No offset is positive, so a 99 that comes back shows that the query wrote nothing.
        int value = 99;
        EXPECT_EQ(s.Message(0x0c000102, uint64_t(&value), sizeof value), 1);
        return value;
    }
    static int OffsetX(LViewContainerScrollable& s)
    {
        int value = 99;
        EXPECT_EQ(s.Message(0x0c000103, uint64_t(&value), sizeof value), 1);
        return value;
    }
    // The target offset travels as the parameter itself, not as an address, and is widened with
    // its sign so that -120 arrives as -120. It is a position to go to, not a distance.
    static void ScrollY(LViewContainerScrollable& s, int to) { s.Message(0x0e000102, uint64_t(int64_t(to))); }

    ScrollRoot root;
    LTestLeafView* leaf = nullptr;
};

TEST_F(LViewContainerScrollableTest, BarsShowByTheContentExtentAndTheRoomTheOtherBarLeaves)
{
    // A bar takes 24 pixels, so showing one leaves 176 across or 76 down. At 201 x 90 the
    // horizontal bar leaves 76, too little for 90, and so brings in the vertical one. At 150 x 101
    // the remaining 176 are enough for 150, but at 190 they are not.
    struct Case {
        float width, height;
        bool vertical, horizontal;
    };
    const Case cases[] = {
        {200, 100, false, false}, // exactly the box
        {201, 50, false, true},   // one pixel wider
        {201, 90, true, true},    // fits only while no horizontal bar shows
        {150, 101, true, false},  // taller, narrow enough beside the vertical bar
        {190, 101, true, true},   // taller, too wide beside it
    };
    for (const Case& c : cases) {
        auto& s = Scroller(c.width, c.height);
        EXPECT_EQ(s.verticalBarShown, c.vertical) << c.width << " x " << c.height;
        EXPECT_EQ(s.horizontalBarShown, c.horizontal) << c.width << " x " << c.height;
        EXPECT_EQ(s.verticalBar->visible, c.vertical);
        EXPECT_EQ(s.horizontalBar->visible, c.horizontal);
        EXPECT_EQ(s.cornerBox->visible, c.vertical && c.horizontal);
        Box client;
        ASSERT_EQ(s.Message(kLViewMsgGetClientBox, uint64_t(&client), sizeof client), 1);
        // In the parent's coordinates, and smaller by 24 pixels on each side where a bar shows.
        EXPECT_EQ(client, LTestBox(10, 20, c.vertical ? 210 - kT : 210, c.horizontal ? 120 - kT : 120));
        if (c.vertical && c.horizontal) {
            // These boxes are relative to the scroller. With both bars showing, each stops 24
            // pixels short and the corner box fills the square between them.
            EXPECT_EQ(s.verticalBar->box, LTestBox(200 - kT, 0, 200, 100 - kT));
            EXPECT_EQ(s.horizontalBar->box, LTestBox(0, 100 - kT, 200 - kT, 100));
            EXPECT_EQ(s.cornerBox->box, LTestBox(200 - kT, 100 - kT, 200, 100));
            // Colour channels are 16 bits wide here, with the 8-bit value in the upper byte.
            EXPECT_EQ(s.cornerBox->backgroundColour.red, 225 << 8);
            EXPECT_EQ(s.cornerBox->backgroundColour.blue, 225 << 8);
        }
        // Removes this case's scroller, which has the same id and place as the next one.
        root.ChildrenDestroyAll();
    }
}

TEST_F(LViewContainerScrollableTest, ContentExtentRunsFromTheOriginOverVisibleChildren)
{
    auto& s = root.AddNewChildView<LViewContainerScrollable>(50, LTestBox(10, 20, 210, 120));
    s.AddNewChildView<LTestLeafView>(1, LTestBox(30, 40, 60, 80));
    s.AddNewChildView<LTestLeafView>(2, LTestBox(10, 300, 20, 310)).visible = false;
    s.AddNewChildView<LTestLeafView>(3, LTestBox(500, 10, 500, 20)); // no width
    s.AddNewChildView<LTestLeafView>(4, LTestBox(50, 90, 150, 130));
    s.ContentMeasureSize();
    // Child 4 sets both far edges. The hidden child would have given a bottom of 310 and the one
    // without width a right edge of 500. Although the first child starts at (30, 40), the extent
    // still begins at 0, 0.
    EXPECT_EQ(s.contentExtent, LTestBox(0, 0, 150, 130));
    // The sub-views are no children.
    int count = 0;
    // Walks the plain sibling chain: the bars and the corner box are kept apart from it, so code
    // that loops over children does not meet them.
    for (auto* child = s.GetFirstChild(); child; child = child->next)
        ++count;
    EXPECT_EQ(count, 4);
}

TEST_F(LViewContainerScrollableTest, ScrollingClampsAndScrollsTheClientBox)
{
    auto& s = Scroller(150, 400); // vertical bar only; 300 pixels to scroll
    ScrollY(s, -120);
    EXPECT_EQ(OffsetY(s), -120);
    EXPECT_EQ(s.verticalBar->offset, -120);
    ASSERT_EQ(root.scrolls.size(), 1u);
    EXPECT_EQ(root.scrolls[0].direction, kLViewScrollVertical);
    // The amount is the change, not the new offset. Below, -1000 is held at -300, so coming from
    // -120 the request is for -180.
    EXPECT_EQ(root.scrolls[0].amount, -120);
    EXPECT_EQ(root.scrolls[0].area, LTestBox(10, 20, 210 - kT, 120)); // the root sits at 0, 0
    ScrollY(s, -1000);
    EXPECT_EQ(OffsetY(s), -300);
    EXPECT_EQ(root.scrolls.back().amount, -180);
    // A box from a nested view is moved by the offsets and cut to the
    // client box.
    ScrollY(s, -100);
    // Such a box already includes the scroller's corner, so just the offset is added: 150 - 100 =
    // 50. The next box would reach from 100 to 160 and is cut at the client's bottom, 120.
    s.ViewScroll(kLViewScrollVertical, 3, LTestBox(10, 150, 60, 170));
    EXPECT_EQ(root.scrolls.back().area, LTestBox(10, 50, 60, 70));
    s.ViewScroll(kLViewScrollVertical, 3, LTestBox(10, 200, 60, 260));
    EXPECT_EQ(root.scrolls.back().area, LTestBox(10, 100, 60, 120));
    ScrollY(s, 50);
    // A positive target would show space before the content, so it is held at 0.
    EXPECT_EQ(OffsetY(s), 0);
    // Nothing to scroll across.
    s.Message(0x0e000103, uint64_t(int64_t(-10)));
    // The content is 150 wide and 176 remain beside the bar, so the range across is zero.
    EXPECT_EQ(OffsetX(s), 0);
    // Disabled vertical scrolling ignores the order, and so the wheel.
    s.ScrollVEnabledSet(false);
    ScrollY(s, -50);
    EXPECT_EQ(OffsetY(s), 0);
    LViewEventWheelRecord wheel{30, 30, -40};
    // The wheel event counts as handled even while scrolling is disabled; the offset alone shows
    // the difference.
    EXPECT_EQ(s.EventHandler(LViewEvent(kLViewEventWheel, uint64_t(&wheel), sizeof wheel)), 1);
    EXPECT_EQ(OffsetY(s), 0);
    s.ScrollVEnabledSet(true);
    EXPECT_EQ(s.EventHandler(LViewEvent(kLViewEventWheel, uint64_t(&wheel), sizeof wheel)), 1);
    EXPECT_EQ(OffsetY(s), -40);
    // The record arrives by address and its size is checked first. Neither 8 nor 30 is that size,
    // so both answer 6, and the 30 passed as the first value is not followed as an address.
    EXPECT_EQ(s.EventHandler(LViewEvent(kLViewEventWheel, uint64_t(&wheel), 8)), 6);
    EXPECT_EQ(s.EventHandler(Point(kLViewEventWheel, 30, 30)), 6);
    EXPECT_EQ(OffsetY(s), -40);
}

// Presses land on the different parts of the vertical bar in turn, each one starting from the
// offset the press before it left.
TEST_F(LViewContainerScrollableTest, BarPressesScrollByArrowStepPageAndThumb)
{
    auto& s = Scroller(150, 400);
    // Includes the release, so the bar gives the mouse back before the next press.
    auto press = [&](int x, int y) {
        s.EventHandler(Point(kLViewEventLButtonDown, x, y));
        s.EventHandler(Point(kLViewEventLButtonUp, x, y));
    };
    const int barX = 200 - kT / 2;
    press(barX, 100 - 5); // the forward arrow
    EXPECT_EQ(OffsetY(s), -20);
    ASSERT_FALSE(root.commands.empty());
    // The parent sees the scroller's own id, 50, not the bar's. Which part caused the command has
    // to be asked for with the query below, and that answers 5 if the buffer is too small.
    EXPECT_EQ(root.commands.back(), std::make_pair(50, 1L));
    int32_t source[2] = {0, 0};
    ASSERT_EQ(s.Message(0x10000401, uint64_t(source), sizeof source), 1);
    EXPECT_EQ(source[0], 1);
    EXPECT_EQ(source[1], 51);
    EXPECT_EQ(s.Message(0x10000401, uint64_t(source), 4), 5);
    press(barX, 5); // the back arrow
    EXPECT_EQ(OffsetY(s), 0);
    press(barX, 100 - kT - 2); // the page area after the thumb
    // A page is the full visible height of 100 pixels, against 20 for an arrow.
    EXPECT_EQ(OffsetY(s), -100);
    press(barX, kT + 1); // before it
    EXPECT_EQ(OffsetY(s), 0);
    for (int i = 0; i < 5; ++i)
        press(barX, 100 - kT - 2);
    // Five pages would be -500; the range is 400 - 100 = 300.
    EXPECT_EQ(OffsetY(s), -300); // clamped to the end
    // Dragging the thumb to the start maps onto the range.
    const Box thumb = s.verticalBar->thumbBox;
    const int thumbY = int((thumb.top + thumb.bottom) / 2);
    s.EventHandler(Point(kLViewEventLButtonDown, barX, thumbY));
    // Pressing the thumb captures the mouse, so the drag goes on even where the pointer is no
    // longer over the thumb.
    EXPECT_TRUE(s.MouseIsCaptured(s.verticalBarHandle));
    s.EventHandler(Point(kLViewEventMouseMove, barX, 0)); // reaches the bar through the capture
    EXPECT_EQ(OffsetY(s), 0);
    s.EventHandler(Point(kLViewEventLButtonUp, barX, 0));
    EXPECT_FALSE(s.captureFlag);
    // A command of a child goes up unchanged.
    s.Command(1, 7);
    EXPECT_EQ(root.commands.back(), std::make_pair(1, 7L));
    ASSERT_EQ(s.Message(0x10000401, uint64_t(source), sizeof source), 1);
    // A command passed on from a child overwrites the source left by the bar: first value 0
    // instead of 1, then the child's id.
    EXPECT_EQ(source[0], 0);
    EXPECT_EQ(source[1], 1);
}

TEST_F(LViewContainerScrollableTest, ABarThatGoesAwayTakesItsOffsetBackToTheStart)
{
    auto& s = Scroller(500, 400);
    ScrollY(s, -100);
    s.Message(0x0e000103, uint64_t(int64_t(-150)));
    // The range across is 500 - 176 = 324, so -150 stands.
    EXPECT_EQ(OffsetX(s), -150);
    // Writing the box directly tells the scroller nothing, so each change below needs its own
    // ScrollbarUpdate.
    leaf->box = LTestBox(0, 0, 150, 400);
    s.ScrollbarUpdate();
    EXPECT_FALSE(s.horizontalBarShown);
    EXPECT_EQ(OffsetX(s), 0);
    // Losing one bar leaves the other direction alone: with 400 pixels of content, -100 is still
    // in range.
    EXPECT_EQ(OffsetY(s), -100);
    // Shrinking the content clamps the remaining offset.
    leaf->box = LTestBox(0, 0, 150, 150);
    s.ScrollbarUpdate();
    // 150 pixels of content in a box of 100 leave a range of 50, so -100 is pulled back to -50.
    EXPECT_EQ(OffsetY(s), -50);
    leaf->box = LTestBox(0, 0, 150, 50);
    s.ScrollbarUpdate();
    EXPECT_FALSE(s.verticalBarShown);
    EXPECT_EQ(OffsetY(s), 0);
}

TEST_F(LViewContainerScrollableTest, ClicksReachChildrenOnTheContentPlane)
{
    auto& s = Scroller(150, 400);
    auto& lower = s.AddNewChildView<LTestLeafView>(2, LTestBox(0, 200, 150, 230));
    s.ScrollbarUpdate();
    ScrollY(s, -180);
    s.EventHandler(Point(kLViewEventLButtonDown, 40, 30)); // content y 210
    ASSERT_EQ(lower.events.size(), 1u);
    // The child starts at content y 200, so content y 210 is 10 in its own coordinates.
    EXPECT_EQ(lower.events[0], (LTestLeafView::Event{kLViewEventLButtonDown, 40, 10}));
    // A captured child gets its events on the content plane.
    s.MouseCapture(lower.handle);
    s.EventHandler(Point(kLViewEventMouseMove, 5, 5));
    // Capture changes who gets the event, not how it is mapped: 5 + 180 - 200 = -15, outside the
    // child and still delivered.
    EXPECT_EQ(lower.events.back(), (LTestLeafView::Event{kLViewEventMouseMove, 5, -15}));
    s.MouseRelease();
    // Over the bar the content does not hear the press.
    const size_t before = lower.events.size();
    // Now that the capture is released, position decides again, and x 197 lies in the bar from 176
    // to 200.
    s.EventHandler(Point(kLViewEventLButtonDown, 200 - 3, 30));
    s.EventHandler(Point(kLViewEventLButtonUp, 200 - 3, 30));
    EXPECT_EQ(lower.events.size(), before);
}

TEST_F(LViewContainerScrollableTest, WheelGoesToChildrenFirstWhenAsked)
{
    auto& s = Scroller(150, 400);
    ScrollY(s, -100);
    // Switches the order in which the wheel is offered; without it the scroller moves itself, as
    // the earlier wheel test shows.
    EXPECT_EQ(s.Message(0x1a000102, 1), 1);
    LViewEventWheelRecord wheel{30, 10, -40};
    EXPECT_EQ(s.EventHandler(LViewEvent(kLViewEventWheel, uint64_t(&wheel), sizeof wheel)), 1);
    ASSERT_EQ(leaf->events.size(), 1u);
    // The child hears the wheel at 10 + 100 = 110. The position is shifted in a copy, which is why
    // the caller's record still says 10.
    EXPECT_EQ(leaf->events[0], (LTestLeafView::Event{kLViewEventWheel, 30, 110}));
    EXPECT_EQ(wheel.y, 10); // the caller's record is kept
    EXPECT_EQ(OffsetY(s), -100); // the child took it
}

// Fills far beyond its box: the scroller's clip keeps it to what is shown.
struct Filler : LTestLeafView {
    using LTestLeafView::LTestLeafView;
    // Fills from -1000 over 3000 pixels each way, so whatever stays unpainted was held back by the
    // clip. The recorded region also shows whether Paint ran and in which coordinates.
    void Paint(LPaintContext& context) override
    {
        LPaintSurface::FillRect(context, LGuiSolidBrush(LGuiColorAlpha{255, 0, 0, 255}), -1000.0f, -1000.0f, 3000.0f,
                                3000.0f);
        LRectangle region;
        context.GetPaintRegion(region);
        regions.push_back(region);
    }
    std::vector<LRectangle> regions;
};

TEST_F(LViewContainerScrollableTest, PaintsChildrenShiftedByTheOffsetsAndClippedToTheBox)
{
    auto& s = root.AddNewChildView<LViewContainerScrollable>(50, LTestBox(10, 20, 210, 120));
    auto& top = s.AddNewChildView<Filler>(1, LTestBox(0, 0, 150, 50));
    auto& lower = s.AddNewChildView<Filler>(2, LTestBox(0, 150, 150, 400));
    s.ScrollbarUpdate();
    ScrollY(s, -200);
    // 300 pixels of 4 bytes make the row length of 1200.
    PGC* gc = PGCCreateBitmapContext(nullptr, 300, 300, 1200);
    // Without smoothing each pixel is either painted or not, so the edges can be checked to the
    // pixel.
    PGCSetShouldAntialias(gc, false);
    // Turns the y axis over so that y runs down from the top as in the views. The base transform
    // is read afterwards and so includes the turn.
    PGCConcatCTM(gc, PAffineTransformMake(1, 0, 0, -1, 0, 300));
    LPaintContext context;
    context.graphicsContext = gc;
    context.baseTransform = PGCGetCTM(gc);
    context.paintWidth = 300;
    context.paintHeight = 300;
    root.Paint(context);
    // Its rows 0 to 50 move to -200 to -150, above the box, so Paint is not called at all.
    EXPECT_TRUE(top.regions.empty()); // scrolled out of sight
    ASSERT_EQ(lower.regions.size(), 1u);
    // The region is given on the scroller's content plane, not relative to the child: 0 - 10
    // across and 0 - 20 + 200 = 180 down.
    EXPECT_EQ(lower.regions[0].left, -10);
    EXPECT_EQ(lower.regions[0].top, 180); // -20 - (-200)
    EXPECT_EQ(context.paintWidth, 300);
    auto pixel = [&](int x, int y) { return PGCBitmapContextGetPixel(gc, x, y); };
    const uint32_t red = pixel(20, 30);
    EXPECT_NE(red, 0u);
    // The child ends at x 160 and the box at y 120, so this is the last pixel inside both.
    EXPECT_EQ(pixel(10 + 149, 119), red);
    EXPECT_EQ(pixel(10 + 151, 30), 0u);    // beyond the child
    EXPECT_EQ(pixel(20, 121), 0u);         // below the box
    EXPECT_EQ(pixel(20, 19), 0u);          // above it
    // The child is too narrow to reach the bar, but its fill is not; the pixel must be painted and
    // not red.
    EXPECT_NE(pixel(210 - 5, 30), red);    // the bar on top
    EXPECT_NE(pixel(210 - 5, 30), 0u);
    PGCRelease(gc);
}

TEST_F(LViewContainerScrollableTest, RepaintsAreMovedByTheOffsetsAndCutToTheBox)
{
    auto& s = Scroller(150, 400);
    ScrollY(s, -100);
    // Drops what setting up and scrolling may have recorded, leaving the repaints asked for below.
    root.invalidated.clear();
    s.InvalidateRect(LTestBox(0, 110, 50, 130));
    ASSERT_EQ(root.invalidated.size(), 1u);
    // 110 - 100 + 20 = 30, and 10 is added across for the scroller's corner.
    EXPECT_EQ(root.invalidated[0], LTestBox(10, 30, 60, 50));
    s.InvalidateRect(LTestBox(0, 0, 50, 30)); // out of sight
    s.InvalidateRect(LTestBox(0, 190, 50, 260));
    ASSERT_EQ(root.invalidated.size(), 2u);
    // The box would run from 110 to 180; the part below the scroller's bottom at 120 is dropped.
    // The hidden box before it produced no call at all.
    EXPECT_EQ(root.invalidated[1], LTestBox(10, 110, 60, 120));
}

TEST_F(LViewContainerScrollableTest, BubbleTipScrollsAHiddenChildIntoViewButNotAPartlyVisibleOne)
{
    auto& s = Scroller(150, 50);
    s.AddNewChildView<LTestLeafView>(2, LTestBox(10, 300, 60, 320));
    s.AddNewChildView<LTestLeafView>(3, LTestBox(10, 90, 60, 130));
    // Repeated because the two new children stretch the content from 50 to 320 pixels, which gives
    // a range of 220 to scroll.
    s.ScrollbarUpdate();
    s.BubbleTipRun(3, "half");
    // The child covers 90 to 130 and the view ends at 100: ten visible pixels are enough to leave
    // the offset alone, even though the tip's point, the child's centre at 110, lies below the
    // edge.
    EXPECT_EQ(OffsetY(s), 0);
    ASSERT_EQ(root.tips.size(), 1u);
    EXPECT_EQ(root.tips[0].x, 10 + 35);
    EXPECT_EQ(root.tips[0].y, 20 + 110);
    s.BubbleTipRun(2, "far");
    // The child's bottom comes to the client's bottom.
    EXPECT_EQ(OffsetY(s), -220);
    ASSERT_EQ(root.tips.size(), 2u);
    EXPECT_EQ(root.tips[1].text, "far");
    EXPECT_EQ(root.tips[1].x, 10 + 35);
    EXPECT_EQ(root.tips[1].y, 20 + 310 - 220);
    // An id that matches no child is ignored: no tip and no scrolling.
    s.BubbleTipRun(99, "none");
    EXPECT_EQ(root.tips.size(), 2u);
}

TEST_F(LViewContainerScrollableTest, HoverMovesBetweenContentAndBars)
{
    auto& s = Scroller(150, 400);
    s.EventHandler(Point(kLViewEventMouseMove, 40, 30));
    EXPECT_TRUE(leaf->hover);
    // x 195 is over the bar. The leaf must hear that the mouse has left even though the pointer is
    // still inside the scroller.
    s.EventHandler(Point(kLViewEventMouseMove, 200 - 5, 50));
    EXPECT_FALSE(leaf->hover);
    EXPECT_TRUE(s.verticalBar->hover);
    EXPECT_EQ(leaf->events.back().id, kLViewEventMouseOut);
    s.EventHandler(Point(kLViewEventMouseMove, 40, 30));
    EXPECT_FALSE(s.verticalBar->hover);
    EXPECT_TRUE(leaf->hover);
    s.EventHandler(Point(kLViewEventMouseMove, 200 - 5, 50));
    // Leaving the scroller altogether also has to clear the bars, which are not among its
    // children.
    s.EventHandler(LViewEvent(kLViewEventMouseOut, 0, 0));
    EXPECT_FALSE(s.verticalBar->hover);
}

TEST_F(LViewContainerScrollableTest, NestedOffsetsAddUpAndTipsMoveToTheParentFrame)
{
    auto& s = Scroller(150, 400);
    ScrollY(s, -100);
    // The root adds no offset of its own, so the sum is just this scroller's -100.
    EXPECT_EQ(s.ScrollOffsetGetY(), -100);
    EXPECT_EQ(s.ScrollOffsetGetX(), 0);
    s.BubbleTipRunSystem("t", 5, 150);
    // 5 + 10 across, and 150 - 100 + 20 = 70 down.
    EXPECT_EQ(root.tips.back().x, 15);
    EXPECT_EQ(root.tips.back().y, 70);
}

TEST_F(LViewContainerScrollableTest, DestroyingFreesTheSubViewsAndTheirHandles)
{
    auto& s = Scroller(500, 400);
    // Copied before destruction, which clears the pointers, so the old handle can be looked up
    // afterwards.
    const LViewHandle bar = s.verticalBarHandle;
    EXPECT_EQ(s.handleTable->Lookup(bar), s.verticalBar);
    std::vector<int> destroyed;
    leaf->destroyed = &destroyed;
    s.ViewDestroy();
    EXPECT_EQ(s.verticalBar, nullptr);
    // A stale handle leads to an error view instead of freed memory, so code that kept the handle
    // can find out.
    EXPECT_TRUE(LViewError::IsViewError(s.handleTable->Lookup(bar)));
    EXPECT_EQ(destroyed, std::vector<int>{1});
    // Without sub-views nothing runs.
    LPaintContext context;
    s.Paint(context);
    s.ScrollbarUpdate();
    // The scroller object itself outlives ViewDestroy and may be destroyed again; the fixture's
    // TearDown still runs over it too.
    s.ViewDestroy();
}

} // namespace
