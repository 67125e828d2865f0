/*
 * Drives a scroll bar with messages, pointer events and a hand-turned clock, and checks its thumb,
 * states, commands, repaints and pixels. Content length and scroll offset go in, and the bar
 * derives the thumb from them; presses beside the thumb and drags of it come out as commands in
 * the root's log. Events use coordinates inside the bar, while repaint boxes arrive in the root's
 * frame, shifted by the bar's corner. Arrow repeats depend on the run loop, which runs only when a
 * test advances the clock.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "library/views/LViewScrollbar.h"
#include "mac/drawing/LPaintContext.h"
#include "platform/core/PClock.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/LViewTreeFixture.h"

namespace {

using Box = LViewContainer::Box;

// The casts through int64_t keep the sign, so -3 reads back as -3. The press left of the bar and
// the drag above it rely on that.
LViewEvent Point(uint32_t id, int x, int y)
{
    return LViewEvent(id, uint64_t(int64_t(x)), uint64_t(int64_t(y)));
}

struct Status {
    int32_t state;
    float contentLength, barLength, offset, position;
};

// The bars repaint without scroll adjustment; the root records that too.
class ScrollbarRoot : public LTestViewRoot {
public:
    void InvalidateRectNoScroll(Box area) override { invalidated.push_back(area); }
};

class LViewScrollbarTest : public ::testing::Test {
protected:
    void SetUp() override { root.box = LTestBox(0, 0, 400, 400); }
    void TearDown() override { root.ViewDestroy(); }
    // Moves the clock by 1000 microseconds and runs the loop after each step, so a repeating timer
    // gets its turn at the right millisecond. One jump of 120 ms would run the loop only once.
    void AdvanceMs(int ms)
    {
        for (int i = 0; i < ms; ++i) {
            clock.Advance(1000);
            loop->RunOnce(0);
        }
    }
    static void SetContent(LViewScrollbar& bar, float length)
    {
        EXPECT_EQ(bar.Message(0x1e000101, uint64_t(&length), sizeof(length)), 1);
    }
    // Reads the status through a raw buffer: bytes 0 to 3 hold the state, bytes 4 to 19 the four
    // floats in the order of Status. Changing the order of those fields would mix up the values.
    static Status GetStatus(LViewScrollbar& bar)
    {
        unsigned char bytes[20];
        EXPECT_EQ(bar.Message(0x10000103, uint64_t(bytes), sizeof(bytes)), 1);
        Status s;
        std::memcpy(&s.state, bytes, 4);
        std::memcpy(&s.contentLength, bytes + 4, 16);
        return s;
    }
    // A vertical bar 16 x 200 at (100, 50); the arrows are 24 long.
    LViewScrollbarVertical& Vertical(float content)
    {
        auto& bar = root.AddNewChildView<LViewScrollbarVertical>(11, LTestBox(100, 50, 116, 250));
        SetContent(bar, content);
        return bar;
    }

    // Members are destroyed in reverse order: the root goes first, then the installation, the loop
    // and last the clock that the loop points to. Keep this order.
    PManualClock clock;
    PRef<PRunLoop> loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&clock));
    PRunLoopInstallation installation{loop.Get()};
    ScrollbarRoot root;
};

// The thumb is the track times bar length over content length, and the track is the bar less two
// arrows of 24. For 200 and 400 that is 152 * 0.5 = 76, so the thumb ends at 24 + 76 = 100. A
// vertical thumb is raised to at least 24, then held to the track: at length 60 the share is 6,
// the minimum 24 and the track 12, which gives 12.
TEST_F(LViewScrollbarTest, TheThumbTakesTheVisibleShareOfTheTrackWithAMinimumOnlyWhenVertical)
{
    struct Case {
        bool horizontal;
        float length, content;
        Box thumb;
        float fraction;
    };
    const Case cases[] = {
        // Twice the bar: half of the 152-pixel track.
        {false, 200, 400, {0, 24, 16, 100}, 0.5f},
        // A 12-pixel track, shorter than the arrows: the thumb fills it.
        {false, 60, 120, {0, 24, 16, 36}, 1.0f},
        // Very long content: never shorter than the arrow when vertical...
        {false, 200, 100000, {0, 24, 16, 48}, 24.0f / 152},
        // ... while the horizontal thumb shrinks with the visible share.
        {true, 200, 100000, {24, 0, 24 + 0.304f, 16}, 0.002f},
        {true, 200, 400, {24, 0, 100, 16}, 0.5f},
    };
    for (const Case& c : cases) {
        LViewScrollbar* bar;
        if (c.horizontal)
            bar = &root.AddNewChildView<LViewScrollbarHorizontal>(12, LTestBox(0, 0, c.length, 16));
        else
            bar = &root.AddNewChildView<LViewScrollbarVertical>(11, LTestBox(0, 0, 16, c.length));
        root.invalidated.clear();
        SetContent(*bar, c.content);
        EXPECT_NEAR(bar->thumbBox.left, c.thumb.left, 1e-3) << c.content;
        EXPECT_NEAR(bar->thumbBox.top, c.thumb.top, 1e-3) << c.content;
        EXPECT_NEAR(bar->thumbBox.right, c.thumb.right, 1e-3) << c.content;
        EXPECT_NEAR(bar->thumbBox.bottom, c.thumb.bottom, 1e-3) << c.content;
        EXPECT_NEAR(bar->thumbFraction, c.fraction, 1e-5) << c.content;
        EXPECT_FALSE(bar->canScrollBack);
        // Scrolling depends on the content, not on the thumb: in the second case the thumb fills
        // its track, yet 60 of the 120 pixels are out of sight, so the bar can still go forward.
        EXPECT_TRUE(bar->canScrollForward);
        ASSERT_EQ(root.invalidated.size(), 1u);
        EXPECT_EQ(root.invalidated[0], bar->box);
    }
    // No content: the arrows follow the box, the thumb stays, nothing repaints.
    auto& bar = root.AddNewChildView<LViewScrollbarVertical>(11, LTestBox(0, 0, 16, 100));
    root.invalidated.clear();
    SetContent(bar, 0);
    EXPECT_EQ(bar.forwardArrowBox, LTestBox(0, 76, 16, 100));
    EXPECT_TRUE(bar.thumbBox.IsEmpty());
    EXPECT_TRUE(root.invalidated.empty());
    EXPECT_EQ(bar.Message(0x1e000101, 0, 4), 6);
}

TEST_F(LViewScrollbarTest, APositionUpdateMovesTheThumbAndRepaintsWhatChanged)
{
    auto& bar = Vertical(400);
    root.invalidated.clear();
    // Scrolling forward makes the offset negative. Content of 400 in a bar of 200 leaves 200 to
    // scroll, so -100 is position 0.5. The thumb has 152 - 76 = 76 of travel and moves by half of
    // it, from 24 to 62.
    EXPECT_EQ(bar.Message(0x0e000101, uint64_t(int64_t(-100))), 1);
    EXPECT_FLOAT_EQ(bar.position, 0.5f);
    EXPECT_EQ(bar.thumbBox, LTestBox(0, 62, 16, 138));
    EXPECT_TRUE(bar.canScrollBack);
    EXPECT_TRUE(bar.canScrollForward);
    // Old and new thumb, and the back arrow that became active, one pixel
    // taller, in the parent's frame.
    ASSERT_EQ(root.invalidated.size(), 1u);
    // Inside the bar the union runs from the back arrow's top at 0 to the new thumb's end at 138.
    // The extra pixel makes that 139, and the bar's corner shifts it to 50 through 189.
    EXPECT_EQ(root.invalidated[0], LTestBox(100, 50, 116, 189));
    // At the end: the forward arrow goes inactive; the thumb stops at it.
    bar.PositionUpdate(-200);
    EXPECT_EQ(bar.thumbBox, LTestBox(0, 100, 16, 176));
    EXPECT_FALSE(bar.canScrollForward);
    Status s = GetStatus(bar);
    EXPECT_EQ(s.state, 0);
    EXPECT_EQ(s.contentLength, 400);
    EXPECT_EQ(s.barLength, 200);
    EXPECT_EQ(s.offset, -200);
    EXPECT_EQ(s.position, 1);
    unsigned char small[16];
    EXPECT_EQ(bar.Message(0x10000103, uint64_t(small), sizeof(small)), 6);
    EXPECT_EQ(bar.Message(0x10000103, 0, 20), 6);
    EXPECT_EQ(bar.Message(0x06000102), 1);
    s = GetStatus(bar);
    EXPECT_EQ(s.offset, 0);
    EXPECT_EQ(s.position, 0);
}

// State 1 is a held thumb, 2 and 4 the back and forward arrows, 6 and 8 a page back and forward.
// Only the thumb captures the mouse, and pressing it sends no command; the other presses send one
// at once. At position 0 the back arrow is inactive, yet a press on it still gives state 2 and a
// command.
TEST_F(LViewScrollbarTest, PressesGiveTheirStatesAndCommandTheParentOnce)
{
    auto& bar = Vertical(400);
    // Thumb (0, 24, 16, 100); the track after it runs to 176.
    struct Case {
        int x, y, state;
    };
    const Case cases[] = {
        {8, 60, 1}, {0, 24, 1}, {16, 100, 1}, // the thumb's edges count
        {8, 10, 2}, {8, 190, 4}, {8, 130, 8},
        // Left of the bar: neither on the thumb nor before it.
        {-3, 60, 8},
    };
    for (const Case& c : cases) {
        root.commands.clear();
        root.MouseRelease();
        EXPECT_EQ(bar.EventHandler(Point(kLViewEventLButtonDown, c.x, c.y)), 1);
        EXPECT_EQ(bar.state, c.state) << c.x << " " << c.y;
        EXPECT_EQ(root.captureFlag, c.state == 1) << c.x << " " << c.y;
        EXPECT_EQ(root.commands.size(), c.state == 1 ? 0u : 1u) << c.x << " " << c.y;
        bar.EventHandler(Point(kLViewEventLButtonUp, c.x, c.y));
        EXPECT_EQ(bar.state, 0);
        EXPECT_FALSE(root.captureFlag);
    }
    // A press before the thumb: page back.
    bar.PositionUpdate(-100);
    // The thumb now covers 62 to 138, so y 40 lies in the track between the back arrow and the
    // thumb.
    bar.EventHandler(Point(kLViewEventLButtonDown, 8, 40));
    EXPECT_EQ(bar.state, 6);
    bar.EventHandler(Point(kLViewEventLButtonUp, 8, 40));
    // The right button and the pointer entering change nothing.
    root.commands.clear();
    EXPECT_EQ(bar.EventHandler(Point(kLViewEventRButtonDown, 8, 40)), 0);
    EXPECT_EQ(bar.EventHandler(Point(kLViewEventMouseEnter, 8, 40)), 1);
    EXPECT_EQ(bar.state, 0);
    EXPECT_TRUE(root.commands.empty());
}

// The position is measured from the press at y 50 over the thumb's travel of 76 and clamped to 0
// through 1: y 88 gives 38 / 76 = 0.5. The last case follows a move far out of range and still
// gives 19 / 76 = 0.25, which adding up the single moves would not.
TEST_F(LViewScrollbarTest, DraggingTheThumbSetsThePositionWithinTheTrackAndWaitsForTheContainer)
{
    auto& bar = Vertical(400);
    bar.EventHandler(Point(kLViewEventLButtonDown, 8, 50));
    root.commands.clear();
    struct Case {
        int y;
        float position;
    };
    const Case cases[] = {{88, 0.5f}, {500, 1.0f}, {-300, 0.0f}, {69, 0.25f}};
    for (const Case& c : cases) {
        bar.EventHandler(Point(kLViewEventMouseMove, 8, c.y));
        EXPECT_FLOAT_EQ(bar.position, c.position) << c.y;
    }
    EXPECT_EQ(root.commands.size(), 4u);
    EXPECT_EQ(root.commands[0], (std::pair<int, long>{11, 0}));
    // The drag changes position alone; the thumb box stays where it was until a position update
    // comes in.
    EXPECT_EQ(bar.thumbBox, LTestBox(0, 24, 16, 100));
    bar.EventHandler(Point(kLViewEventLButtonUp, 8, 69));
    EXPECT_FALSE(root.captureFlag);
    EXPECT_EQ(root.commands.size(), 4u);

    // A thumb that fills its track does not divide by zero.
    auto& full = root.AddNewChildView<LViewScrollbarVertical>(21, LTestBox(0, 0, 16, 200));
    SetContent(full, 100);
    full.EventHandler(Point(kLViewEventLButtonDown, 8, 50));
    // Content of 100 in a bar of 200 leaves the thumb a travel of 0, so the 10 pixels moved have
    // nothing to be divided by.
    full.EventHandler(Point(kLViewEventMouseMove, 8, 60));
    EXPECT_EQ(full.position, 0);
}

// The press commands at once, the second command comes after 500 ms and the next ones 40 ms apart,
// so another 120 ms bring three more and the count to 5.
TEST_F(LViewScrollbarTest, AHeldArrowRepeatsAfterHalfASecondThenEvery40MsUntilReleasedOrLeft)
{
    auto& bar = Vertical(4000);
    bar.EventHandler(Point(kLViewEventLButtonDown, 8, 190));
    EXPECT_EQ(root.commands.size(), 1u);
    AdvanceMs(499);
    EXPECT_EQ(root.commands.size(), 1u);
    AdvanceMs(1);
    EXPECT_EQ(root.commands.size(), 2u);
    AdvanceMs(120);
    EXPECT_EQ(root.commands.size(), 5u);
    bar.EventHandler(LViewEvent(kLViewEventMouseOut, 0, 0));
    AdvanceMs(200);
    EXPECT_EQ(root.commands.size(), 5u);
    EXPECT_EQ(bar.state, 4); // until the release
    bar.EventHandler(Point(kLViewEventLButtonUp, 8, 190));
    EXPECT_EQ(bar.state, 0);

    // Released: no more; page presses never repeat.
    bar.EventHandler(Point(kLViewEventLButtonDown, 8, 10));
    bar.EventHandler(Point(kLViewEventLButtonUp, 8, 10));
    // With content of 4000 the thumb has its minimum length, 24 to 48, so y 150 is a page press.
    // It adds one command to the six before it, and a full second of waiting adds none.
    bar.EventHandler(Point(kLViewEventLButtonDown, 8, 150));
    AdvanceMs(1000);
    EXPECT_EQ(root.commands.size(), 7u);
}

TEST_F(LViewScrollbarTest, HoverRepaintsTheOldAndNewPartAndLeavingRepaintsTheBar)
{
    auto& bar = Vertical(400);
    root.invalidated.clear();
    bar.EventHandler(Point(kLViewEventMouseMove, 8, 10));
    EXPECT_EQ(bar.hoveredPart, 1);
    ASSERT_EQ(root.invalidated.size(), 1u);
    EXPECT_EQ(root.invalidated[0], LTestBox(100, 50, 116, 74));
    bar.EventHandler(Point(kLViewEventMouseMove, 8, 60));
    EXPECT_EQ(bar.hoveredPart, 0);
    ASSERT_EQ(root.invalidated.size(), 2u);
    // The union of the arrow just left, 0 to 24, and the thumb just entered, 24 to 100.
    EXPECT_EQ(root.invalidated[1], LTestBox(100, 50, 116, 150));
    bar.EventHandler(Point(kLViewEventMouseMove, 8, 61));
    EXPECT_EQ(root.invalidated.size(), 2u);
    bar.EventHandler(LViewEvent(kLViewEventMouseOut, 0, 0));
    EXPECT_EQ(bar.hoveredPart, 3);
    ASSERT_EQ(root.invalidated.size(), 3u);
    EXPECT_EQ(root.invalidated[2], bar.box);
}

TEST_F(LViewScrollbarTest, PaintShowsInactiveAndActiveArrowsAndTheThumbInTheirGreys)
{
    auto& bar = Vertical(400);
    PGC* gc = PGCCreateBitmapContext(nullptr, 200, 300, 800);
    PGCConcatCTM(gc, PAffineTransformMake(1, 0, 0, -1, 0, 300)); // y down
    LPaintContext context;
    context.graphicsContext = gc;
    context.paintWidth = 200;
    context.paintHeight = 300;
    auto grey = [](int level) { return 0xFF000000u | uint32_t(level) << 16 | uint32_t(level) << 8 | uint32_t(level); };
    // Centres: back arrow (108, 62), forward arrow (108, 238); the thumb
    // runs from y 74 to 150 between x 102 and 114.
    bar.Paint(context);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 108, 62), grey(164));
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 108, 238), grey(80));
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 108, 110), grey(170));
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 100, 110), grey(225)); // the inset
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 102, 238), grey(225));
    EXPECT_TRUE(context.antiAliasing);

    // Held forward arrow, hovered thumb after a scroll.
    bar.PositionUpdate(-100);
    bar.EventHandler(Point(kLViewEventLButtonDown, 8, 190));
    // The hover follows the pointer even while an arrow is held. After the scroll the thumb runs
    // from 62 to 138 in the bar, which is 112 to 188 in the bitmap, so the pixel at y 150 lies on
    // it.
    bar.EventHandler(Point(kLViewEventMouseMove, 8, 100));
    bar.Paint(context);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 108, 62), grey(80));
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 108, 238), grey(48));
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 102, 238), grey(120));
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 108, 150), grey(150));
    bar.EventHandler(Point(kLViewEventLButtonUp, 8, 190));

    // Nothing to scroll: no thumb.
    auto& idle = root.AddNewChildView<LViewScrollbarHorizontal>(12, LTestBox(0, 280, 200, 296));
    // Content of 100 fits into the bar of 200, so its middle shows the bare track and the back
    // arrow is drawn inactive.
    SetContent(idle, 100);
    idle.Paint(context);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 100, 288), grey(225));
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 13, 288), grey(164));
    PGCRelease(gc);
}

} // namespace
