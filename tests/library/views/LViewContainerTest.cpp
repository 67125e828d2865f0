/*
 * Tests how a view container passes things between its parent and its children. Mouse events,
 * focus moves and painting go down, with coordinates reduced by each box's corner; repaints,
 * capture and tooltips go up with the corner added, and the test root records what arrives.
 * Destroying children during an event is put off until the handler has returned. Time comes from a
 * manual clock and a run loop that turns when AdvanceMs is called, so tooltip delays are exact.
 */
#include <gtest/gtest.h>

#include <vector>

#include "library/graphics/LGuiBrush.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/core/PClock.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/LViewTreeFixture.h"

namespace {

using Box = LBoundingBox2T<float>;
using Event = LTestLeafView::Event;

// A press unless another event id is given. Coordinates are widened with their sign, so that
// negative ones would survive the unsigned parameters.
LViewEvent Click(int x, int y, uint32_t id = kLViewEventLButtonDown)
{
    return LViewEvent(id, uint64_t(int64_t(x)), uint64_t(int64_t(y)));
}

class LViewContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.SetMonotonicTime(1000, 0);
        root.box = LTestBox(0, 0, 400, 300);
    }
    // Moves on one millisecond at a time (1000 clock units) and turns the loop after each, so a
    // timer is seen in the step in which it falls due and a repeating one gets every turn. One
    // large jump could hide when or how often it fired.
    void AdvanceMs(int ms)
    {
        for (int i = 0; i < ms; ++i) {
            clock.Advance(1000);
            loop->RunOnce(0);
        }
    }

    // The order of these members matters: the loop uses the clock and the installation uses the
    // loop. The root comes last and so is destroyed first, while any timers of its views still
    // have a loop.
    PManualClock clock;
    PRef<PRunLoop> loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&clock));
    PRunLoopInstallation installation{loop.Get()};
    LTestViewRoot root;
};

TEST_F(LViewContainerTest, TheLaterOfTwoOverlappingChildrenGetsTheClickAndPaintsOnTop)
{
    std::vector<int> painted;
    auto& a = root.AddNewChildView<LTestLeafView>(1, LTestBox(10, 10, 60, 60));
    auto& b = root.AddNewChildView<LTestLeafView>(2, LTestBox(40, 40, 90, 90));
    a.log = b.log = &painted;
    EXPECT_EQ(root.EventHandler(Click(50, 50)), 1);
    EXPECT_TRUE(a.events.empty());
    ASSERT_EQ(b.events.size(), 1u);
    // Both children contain (50, 50), and the later one wins. Its corner at (40, 40) is taken
    // away, which leaves (10, 10).
    EXPECT_EQ(b.events[0], (Event{kLViewEventLButtonDown, 10, 10}));
    // Edges count as inside.
    EXPECT_EQ(root.EventHandler(Click(10, 10)), 1);
    EXPECT_EQ(a.events.back(), (Event{kLViewEventLButtonDown, 0, 0}));

    // 100 pixels of 4 bytes give rows of 400 bytes. The paint size below covers both children, so
    // neither is skipped as out of sight.
    PGC* gc = PGCCreateBitmapContext(nullptr, 100, 100, 400);
    LPaintContext context;
    context.graphicsContext = gc;
    context.paintWidth = 100;
    context.paintHeight = 100;
    root.Paint(context);
    // Painting runs from first to last and hit testing favours the last, so the child seen on top
    // is also the one clicked.
    EXPECT_EQ(painted, (std::vector<int>{1, 2}));
    // An invisible child is neither hit nor painted.
    b.visible = false;
    painted.clear();
    root.Paint(context);
    EXPECT_EQ(painted, (std::vector<int>{1}));
    // Inside the hidden child alone, and too far from the other to count as a near miss.
    EXPECT_EQ(root.EventHandler(Click(85, 85)), 0);
    PGCRelease(gc);
}

TEST_F(LViewContainerTest, AClickInAGapReachesAChildWithinHalfACharacter)
{
    // Half a character is 4 pixels here.
    auto& a = root.AddNewChildView<LTestLeafView>(1, LTestBox(10, 10, 20, 20));
    auto& b = root.AddNewChildView<LTestLeafView>(2, LTestBox(28, 10, 38, 20));
    // 3 pixels from the first child and 5 from the second. The event keeps its true position, so x
    // 13 lies outside the child's width of 10; a child must cope with that.
    EXPECT_EQ(root.EventHandler(Click(23, 15)), 1);
    ASSERT_EQ(a.events.size(), 1u);
    EXPECT_EQ(a.events[0], (Event{kLViewEventLButtonDown, 13, 5}));
    // Equally far from both: the later child.
    EXPECT_EQ(root.EventHandler(Click(24, 15)), 1);
    EXPECT_EQ(b.events.size(), 1u);
    // Diagonally: 2 and 2 is within 4, 2 and 4 is not.
    EXPECT_EQ(root.EventHandler(Click(22, 22)), 1);
    EXPECT_EQ(a.events.size(), 2u);
    // The two distances are combined: 2 and 4 would each pass alone, as the 4 pixel gap above
    // shows, but together they are too far.
    EXPECT_EQ(root.EventHandler(Click(22, 24)), 0);
    EXPECT_EQ(root.EventHandler(Click(100, 100)), 0);
    // Two hits on the first child and one on the second; the two misses delivered nothing.
    EXPECT_EQ(a.events.size() + b.events.size(), 3u);
}

TEST_F(LViewContainerTest, TheCapturedChildGetsEveryMouseEventInItsOwnCoordinates)
{
    auto& panel = root.AddNewChildView<LViewContainer>(5, LTestBox(100, 100, 200, 200));
    auto& inner = panel.AddNewChildView<LTestLeafView>(6, LTestBox(10, 20, 30, 40));
    auto& other = root.AddNewChildView<LTestLeafView>(7, LTestBox(0, 0, 50, 50));
    // Asked of the innermost view, the request climbs to the root. Each container notes its own
    // direct child, so the root holds the panel's handle and not the inner view's.
    EXPECT_TRUE(inner.MouseCapture(inner.handle));
    // The path is recorded in every container up to the root.
    EXPECT_TRUE(panel.MouseIsCaptured(inner.handle));
    EXPECT_TRUE(root.MouseIsCaptured(panel.handle));

    EXPECT_EQ(root.EventHandler(Click(5, 5)), 1);
    EXPECT_EQ(root.EventHandler(Click(300, 250, kLViewEventMouseMove)), 1);
    LViewEventWheelRecord wheel{120, 130, -1};
    EXPECT_EQ(root.EventHandler(LViewEvent(kLViewEventWheel, uint64_t(&wheel), sizeof wheel)), 1);
    EXPECT_TRUE(other.events.empty());
    ASSERT_EQ(inner.events.size(), 3u);
    // The inner view's corner is at (110, 120) in the root, so (5, 5) becomes (-105, -115). The
    // other child lies under that point and hears nothing.
    EXPECT_EQ(inner.events[0], (Event{kLViewEventLButtonDown, -105, -115}));
    EXPECT_EQ(inner.events[1], (Event{kLViewEventMouseMove, 190, 130}));
    // The wheel's position sits inside the record and is shifted in the same way: 120 - 110 and
    // 130 - 120.
    EXPECT_EQ(inner.events[2], (Event{kLViewEventWheel, 10, 10}));

    // Releasing climbs the same path and clears each flag; a second release finds nothing captured
    // and answers false.
    EXPECT_TRUE(inner.MouseRelease());
    EXPECT_FALSE(panel.captureFlag);
    EXPECT_FALSE(root.captureFlag);
    EXPECT_FALSE(panel.MouseRelease());
    EXPECT_EQ(root.EventHandler(Click(5, 5)), 1);
    EXPECT_EQ(other.events.size(), 1u);
    // A capture flag without a handle answers 6.
    panel.captureFlag = true;
    panel.capturedChild = LViewHandle();
    EXPECT_EQ(panel.PropagateEventWithPositionToCapturedChild(Click(1, 1)), 6);
}

// A click handler may remove the very view it runs in. Removed children go to a pending list first
// and are freed once the event has been handled.
TEST_F(LViewContainerTest, ChildrenDestroyedByAClickHandlerDieAfterItReturns)
{
    std::vector<int> destroyed;
    auto& dialog = root.AddNewChildView<LViewContainer>(5, LTestBox(100, 100, 300, 200));
    auto& button = dialog.AddNewChildView<LTestLeafView>(1, LTestBox(10, 10, 50, 30));
    auto& text = dialog.AddNewChildView<LTestLeafView>(2, LTestBox(60, 10, 90, 30));
    button.destroyed = text.destroyed = &destroyed;
    // Copied now, because the views holding them will be gone when the handles are looked up.
    const LViewHandle buttonHandle = button.handle, textHandle = text.handle;
    bool aliveDuringHandler = false;
    button.onEvent = [&](LViewEvent&) {
        dialog.ChildrenDestroyAll();
        // Inside the handler the dialog already looks empty, yet the button still exists and its
        // handle still finds it. The result is noted here and checked after the event.
        aliveDuringHandler = destroyed.empty() && dialog.GetFirstChild() == nullptr &&
                             LViewHandleTable::GetInstance().Lookup(buttonHandle) == &button;
        button.events.clear(); // the handler still runs on a live object
    };
    root.invalidated.clear();
    // (120, 115) is (20, 15) in the dialog, inside the button.
    EXPECT_EQ(root.EventHandler(Click(120, 115)), 1);
    EXPECT_TRUE(aliveDuringHandler);
    EXPECT_EQ(destroyed, (std::vector<int>{2, 1})); // the pending list is taken front first
    EXPECT_EQ(dialog.GetFirstPending(), nullptr);
    LViewHandleTable& table = LViewHandleTable::GetInstance();
    // The handle of a freed view leads to the table's null view, so a caller holding it gets an
    // object and not a dangling pointer.
    EXPECT_EQ(table.Lookup(buttonHandle), table.GetNullView());
    EXPECT_EQ(table.Lookup(textHandle), table.GetNullView());
    // The union of both boxes is repainted, in root coordinates.
    ASSERT_FALSE(root.invalidated.empty());
    // Together the boxes span (10, 10) to (90, 30) in the dialog, and its corner adds 100 each
    // way.
    EXPECT_EQ(root.invalidated.back(), LTestBox(110, 110, 190, 130));

    // Outside a handler the children go at once.
    auto& again = dialog.AddNewChildView<LTestLeafView>(3, LTestBox(0, 0, 5, 5));
    again.destroyed = &destroyed;
    // No event is under way, so there is nothing to wait for and the pending list stays empty.
    dialog.ChildrenDestroyAll();
    EXPECT_EQ(destroyed.back(), 3);
    EXPECT_EQ(dialog.GetFirstPending(), nullptr);
}

// A panel of views for the focus tests: [a, box(x, y), c] with a
// container whose first child is not focusable.
class LViewFocusTest : public LViewContainerTest {
protected:
    void SetUp() override
    {
        LViewContainerTest::SetUp();
        for (LTestLeafView* view : {&a, &c, &x, &y}) {
            view->focusable = true;
            view->control = true;
            view->showsFocusRect = true;
        }
        // Comes after the loop, which made all four focusable; this one exception is what the Tab
        // test turns on.
        x.focusable = false;
    }
    // These run while the fixture is constructed, after the base class has made the root and
    // before SetUp. Their order of declaration is the sibling order, and so the order in which
    // focus moves.
    LTestLeafView& a = root.AddNewChildView<LTestLeafView>(1, LTestBox(0, 0, 10, 10));
    LViewContainer& box = root.AddNewChildView<LViewContainer>(2, LTestBox(20, 0, 60, 10));
    LTestLeafView& x = box.AddNewChildView<LTestLeafView>(21, LTestBox(0, 0, 10, 10));
    LTestLeafView& y = box.AddNewChildView<LTestLeafView>(22, LTestBox(20, 0, 30, 10));
    LTestLeafView& c = root.AddNewChildView<LTestLeafView>(3, LTestBox(70, 0, 80, 10));
};

TEST_F(LViewFocusTest, TabSkipsAContainerWhoseFirstChildIsNotFocusableAndWraps)
{
    root.keyboardFocus = a.handle;
    // The first argument is the direction, the second tells arrows from Tab. Going forward from
    // the first view, the container is next, but its first child refuses focus, so the whole
    // container is passed over.
    EXPECT_EQ(root.EvFocusMove(true, false), 1);
    EXPECT_EQ(root.keyboardFocus, c.handle); // y is never reached
    EXPECT_TRUE(root.focusCuesShown);
    EXPECT_EQ(root.EvFocusMove(true, false), 1);
    EXPECT_EQ(root.keyboardFocus, a.handle); // wrapped
    EXPECT_EQ(root.EvFocusMove(false, false), 1);
    EXPECT_EQ(root.keyboardFocus, c.handle); // backwards wrap
    // From inside the container the walk climbs out to the next sibling.
    root.keyboardFocus = y.handle;
    EXPECT_EQ(root.EvFocusMove(true, false), 1);
    EXPECT_EQ(root.keyboardFocus, c.handle);
    root.keyboardFocus = y.handle;
    EXPECT_EQ(root.EvFocusMove(false, false), 1);
    EXPECT_EQ(root.keyboardFocus, a.handle);
}

TEST_F(LViewFocusTest, ArrowsStopAtTheEndAndTheFirstPressOnlyShowsTheFocusRing)
{
    root.keyboardFocus = c.handle;
    root.invalidated.clear();
    // Arrows do not wrap as Tab does. At the end the answer is 0, yet the first press has an
    // effect: it turns the focus cues on and repaints the focused view.
    EXPECT_EQ(root.EvFocusMove(true, true), 0);
    EXPECT_EQ(root.keyboardFocus, c.handle);
    EXPECT_TRUE(root.focusCuesShown);
    ASSERT_EQ(root.invalidated.size(), 1u);
    EXPECT_EQ(root.invalidated[0], c.box);
    EXPECT_EQ(root.EvFocusMove(true, true), 0);
    // The cues are already showing, so the second press repaints nothing more.
    EXPECT_EQ(root.invalidated.size(), 1u);
    // Arrows pass over views that are not controls.
    root.focusCuesShown = false;
    a.control = false;
    y.control = false;
    root.keyboardFocus = c.handle;
    // No other view counts as a control now, so the walk finds no target and focus stays. Once the
    // first view is a control again, the same call reaches it.
    EXPECT_EQ(root.EvFocusMove(false, true), 0);
    EXPECT_EQ(root.keyboardFocus, c.handle);
    a.control = true;
    EXPECT_EQ(root.EvFocusMove(false, true), 1);
    EXPECT_EQ(root.keyboardFocus, a.handle);
}

// A move needs a focused view to start from. Without one, each kind of move answers 0 and does not
// even turn the focus cues on.
TEST_F(LViewFocusTest, WithNoViewFocusedNothingMovesAndKeysGoNowhere)
{
    EXPECT_EQ(root.EvFocusMove(true, false), 0);
    EXPECT_EQ(root.EvFocusMove(true, true), 0);
    EXPECT_EQ(root.EvFocusMove(false, false), 0);
    EXPECT_TRUE(root.keyboardFocus.IsNull());
    EXPECT_FALSE(root.focusCuesShown);
    EXPECT_EQ(root.EventHandler(LViewEvent(kLViewEventKeyDown, 36, 0)), 0);
    root.keyboardFocus = c.handle;
    // The same key is handled once a view has the focus, so the 0 above came from the missing
    // target and not from the key.
    EXPECT_EQ(root.EventHandler(LViewEvent(kLViewEventKeyDown, 36, 0)), 1);
    ASSERT_EQ(c.events.size(), 1u);
    EXPECT_EQ(c.events[0].id, uint32_t(kLViewEventKeyDown));
    // The focus box and the forwarded focus queries.
    Box focusBox;
    // 16 bytes is the size of a box of four floats, and the answer is in the root's coordinates.
    // The next query wants a bool, hence size 1.
    EXPECT_EQ(root.MessageHandler(LViewMessage(kLViewMsgGetFocusBox, uint64_t(&focusBox), 16)), 1);
    EXPECT_EQ(focusBox, c.box);
    bool isControl = false;
    EXPECT_EQ(root.MessageHandler(LViewMessage(kLViewMsgFocusIsControl, uint64_t(&isControl), 1)), 1);
    EXPECT_TRUE(isControl);
}

TEST_F(LViewContainerTest, ChildQueriesCheckTheirBufferAndMessagesFindChildrenById)
{
    uint64_t h = 99;
    // An empty container still answers 1 and writes 0: having no child is a result, not a failure.
    // The 99 set before shows that the value was really written.
    EXPECT_EQ(root.MessageHandler(LViewMessage(kLViewMsgGetFirstChild, uint64_t(&h), 8)), 1);
    EXPECT_EQ(h, 0u);
    auto& a = root.AddNewChildView<LTestLeafView>(1, LTestBox(0, 0, 10, 10));
    // Has the same id as the first on purpose, to show which of the two a message by id reaches.
    auto& b = root.AddNewChildView<LTestLeafView>(1, LTestBox(0, 0, 10, 10));
    EXPECT_EQ(root.MessageHandler(LViewMessage(kLViewMsgGetFirstChild, uint64_t(&h), 8)), 1);
    EXPECT_EQ(h, a.handle.GetIndex());
    EXPECT_EQ(root.MessageHandler(LViewMessage(kLViewMsgGetLastChild, uint64_t(&h), 8)), 1);
    EXPECT_EQ(h, b.handle.GetIndex());
    // A wrong size and a null address both answer 4, and nothing is written. With the order flag
    // set, the query is a different message and goes unhandled.
    EXPECT_EQ(root.MessageHandler(LViewMessage(kLViewMsgGetLastChild, uint64_t(&h), 4)), 4);
    EXPECT_EQ(root.MessageHandler(LViewMessage(kLViewMsgGetLastChild, 0, 8)), 4);
    EXPECT_EQ(root.MessageHandler(LViewMessage(kLViewMsgGetLastChild | LViewMessage::kOrder, uint64_t(&h), 8)), 0);

    // The first child with the id gets it.
    EXPECT_EQ(root.MessageChildSetBool(1, kLViewMsgSetVisible, false), 1);
    EXPECT_FALSE(a.visible);
    EXPECT_TRUE(b.visible);
    // With no child of that id the result is 0, so a caller can tell a missing child from a
    // handled message.
    EXPECT_EQ(root.MessageChildSetBool(77, kLViewMsgSetVisible, false), 0);
    EXPECT_EQ(root.MessageChildSetStringLong(77, kLViewMsgSetText, LStringLongTemplate<char>()), 0);
}

struct LayoutCounter : LViewContainer {
    using LViewContainer::LViewContainer;
    // Counts the calls in place of arranging anything, so the children's boxes stay as the test
    // set them.
    void Layout() override { ++layouts; }
    int layouts = 0;
};

TEST_F(LViewContainerTest, ANewSizeLaysTheContainerOutAndEnablingReachesEveryChild)
{
    auto& panel = root.AddNewChildView<LayoutCounter>(4, LTestBox(0, 0, 100, 100));
    struct Enabled : LTestLeafView {
        using LTestLeafView::LTestLeafView;
        // Takes the enabling message before the base class sees it and notes the value; other
        // messages go on as usual.
        int MessageHandler(LViewMessage message) override
        {
            if (message.id == kLViewMsgSetEnabled) {
                enabled = message.BoolGet();
                return 1;
            }
            return LTestLeafView::MessageHandler(message);
        }
        bool enabled = true;
    };
    auto& one = panel.AddNewChildView<Enabled>(1, LTestBox(0, 0, 10, 10));
    auto& two = panel.AddNewChildView<Enabled>(2, LTestBox(0, 0, 10, 10));
    Box moved = LTestBox(50, 50, 150, 150);
    EXPECT_EQ(panel.MessageHandler(LViewMessage(kLViewMsgSetBox, uint64_t(&moved), 16)), 1);
    // The box moved but is still 100 by 100. Children are placed relative to the container, so a
    // move alone needs no new layout; the wider box of 120 does.
    EXPECT_EQ(panel.layouts, 0);
    Box wider = LTestBox(50, 50, 170, 150);
    EXPECT_EQ(panel.MessageHandler(LViewMessage(kLViewMsgSetBox, uint64_t(&wider), 16)), 1);
    EXPECT_EQ(panel.layouts, 1);
    // A first parameter of 0 means disable. Both children have to hear it, not just the first.
    EXPECT_EQ(panel.MessageHandler(LViewMessage(kLViewMsgSetEnabled, 0, 0)), 1);
    EXPECT_FALSE(one.enabled);
    EXPECT_FALSE(two.enabled);
}

TEST_F(LViewContainerTest, InvalidationIsCutToAClippingContainer)
{
    auto& panel = root.AddNewChildView<LViewContainer>(4, LTestBox(100, 100, 200, 150));
    root.invalidated.clear();
    // The panel is 100 wide and 50 high, so x 200 is outside. The box after it has no width, and
    // neither may reach the root.
    panel.InvalidateRect(LTestBox(200, 0, 250, 40)); // entirely outside
    panel.InvalidateRect(LTestBox(10, 10, 10, 20));  // empty
    EXPECT_TRUE(root.invalidated.empty());
    panel.InvalidateRect(LTestBox(80, 40, 150, 90));
    ASSERT_EQ(root.invalidated.size(), 1u);
    // Cut to (80, 40)-(100, 50) first and then moved by the panel's corner of (100, 100).
    EXPECT_EQ(root.invalidated[0], LTestBox(180, 140, 200, 150));
    panel.ChildrenClipSet(false);
    EXPECT_FALSE(root.clipChildren); // passed up
    panel.InvalidateRect(LTestBox(200, 0, 250, 40));
    // The box that was dropped earlier now goes up uncut, because neither the panel nor the root
    // clips any more.
    ASSERT_EQ(root.invalidated.size(), 2u);
    EXPECT_EQ(root.invalidated[1], LTestBox(300, 100, 350, 140));
}

// Events go straight to the panel here, so their positions are relative to it and not to the root.
TEST_F(LViewContainerTest, HoverEnterLeaveAndTheDelayedTooltip)
{
    auto& panel = root.AddNewChildView<LViewContainer>(4, LTestBox(100, 100, 200, 200));
    auto& tipped = panel.AddNewChildView<LTestLeafView>(1, LTestBox(10, 10, 30, 30));
    auto& plain = panel.AddNewChildView<LTestLeafView>(2, LTestBox(50, 10, 70, 30));
    tipped.tip = "Tip text";
    EXPECT_EQ(panel.EventHandler(Click(15, 20, kLViewEventMouseMove)), 1);
    EXPECT_TRUE(tipped.hover);
    EXPECT_EQ(tipped.cursorSets, 1);
    ASSERT_EQ(tipped.events.size(), 2u);
    // Entering is reported before the move that caused it, both at (15, 20) less the child's
    // corner at (10, 10).
    EXPECT_EQ(tipped.events[0], (Event{kLViewEventMouseEnter, 5, 10}));
    EXPECT_EQ(tipped.events[1], (Event{kLViewEventMouseMove, 5, 10}));
    EXPECT_EQ(panel.tooltipOwner, 1);
    EXPECT_EQ(panel.mouseX, 15);
    panel.EventHandler(Click(17, 21, kLViewEventMouseMove));
    EXPECT_EQ(tipped.cursorSets, 1); // entered once
    // No time passed during the two moves, so this stops just short of the half second; the next 2
    // milliseconds cross it.
    AdvanceMs(499);
    EXPECT_TRUE(root.tooltips.empty());
    AdvanceMs(2);
    ASSERT_EQ(root.tooltips.size(), 1u);
    EXPECT_EQ(root.tooltips[0].text, "Tip text");
    // Mouse at (17, 21) in the panel, plus 1.5 characters, plus the panel.
    EXPECT_EQ(root.tooltips[0].x, 100 + 17 + 12);
    EXPECT_EQ(root.tooltips[0].y, 100 + 21 + 26);
    AdvanceMs(500);
    EXPECT_EQ(root.tooltips.size(), 2u); // shown again while it runs

    // Moving onto the other child leaves the first and stops the tip.
    panel.EventHandler(Click(55, 15, kLViewEventMouseMove));
    EXPECT_FALSE(tipped.hover);
    EXPECT_TRUE(plain.hover);
    EXPECT_EQ(tipped.events.back().id, uint32_t(kLViewEventMouseOut));
    // Three times the delay, and still no tip: the new child has none and the old timer was
    // stopped.
    AdvanceMs(1500);
    EXPECT_EQ(root.tooltips.size(), 2u);
    // A move over no child clears every hover, and the mouse leaving does
    // too.
    panel.EventHandler(Click(90, 90, kLViewEventMouseMove));
    EXPECT_FALSE(plain.hover);
    panel.EventHandler(Click(55, 15, kLViewEventMouseMove));
    EXPECT_TRUE(plain.hover);
    panel.EventHandler(LViewEvent(kLViewEventMouseOut, 0, 0));
    EXPECT_FALSE(plain.hover);
    EXPECT_EQ(plain.events.back().id, uint32_t(kLViewEventMouseOut));
}

TEST_F(LViewContainerTest, AnInvisibleContainerShowsNoTooltip)
{
    auto& panel = root.AddNewChildView<LViewContainer>(4, LTestBox(100, 100, 200, 200));
    auto& tipped = panel.AddNewChildView<LTestLeafView>(1, LTestBox(10, 10, 30, 30));
    tipped.tip = "Hidden";
    // Starts the delay while the panel is still visible, so visibility has to be looked at when
    // the tip is due and not just at the start.
    panel.EventHandler(Click(15, 15, kLViewEventMouseMove));
    panel.visible = false;
    AdvanceMs(2000);
    EXPECT_TRUE(root.tooltips.empty());

    // Shown at once for a control, and closed after five seconds.
    panel.visible = true;
    // The point is relative to the child: 10 + 2 = 12 and 10 + 3 = 13 in the panel, before the
    // panel's corner and the usual 12 and 26 are added.
    panel.TooltipShowForControl(1, 2, 3);
    ASSERT_EQ(root.tooltips.size(), 1u);
    EXPECT_EQ(root.tooltips[0].x, 100 + 12 + 12);
    EXPECT_EQ(root.tooltips[0].y, 100 + 13 + 26);
    // Noted first, because the earlier steps may have closed tips already; what counts is the
    // increase after five seconds.
    const int closes = root.tooltipCloses;
    AdvanceMs(4990);
    EXPECT_EQ(root.tooltipCloses, closes);
    AdvanceMs(20);
    EXPECT_GT(root.tooltipCloses, closes);
    // With no child of this id there is nothing to describe, and the count stays at 1.
    panel.TooltipShowForControl(99, 0, 0);
    EXPECT_EQ(root.tooltips.size(), 1u);
}

// Fills its whole paint rectangle and far beyond: the container's clip
// keeps it inside its box.
struct Filler : LTestLeafView {
    using LTestLeafView::LTestLeafView;
    // Paints 3000 pixels each way from -1000, so any pixel left blank proves the clip. An empty
    // region list means that Paint was not called.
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

// The panel's corner at (20, 10) puts the first child at (25, 15) to (35, 35) on the bitmap; the
// pixel checks below test both sides of these edges.
TEST_F(LViewContainerTest, ChildrenPaintInTheContainersCoordinatesClippedToTheirBoxes)
{
    auto& panel = root.AddNewChildView<LViewContainer>(4, LTestBox(20, 10, 80, 60));
    auto& child = panel.AddNewChildView<Filler>(1, LTestBox(5, 5, 15, 25));
    auto& away = panel.AddNewChildView<Filler>(2, LTestBox(40, 40, 50, 50));
    PGC* gc = PGCCreateBitmapContext(nullptr, 100, 100, 400);
    // Turned off so that no half-covered pixels blur the edges under test.
    PGCSetShouldAntialias(gc, false);
    // Makes y run downwards from the top, as the views expect; the base transform below is read
    // after it and so contains it.
    PGCConcatCTM(gc, PAffineTransformMake(1, 0, 0, -1, 0, 100));
    LPaintContext context;
    context.graphicsContext = gc;
    context.baseTransform = PGCGetCTM(gc);
    context.paintX = 0;
    context.paintY = 0;
    context.paintWidth = 60;
    context.paintHeight = 40; // the panel's y 0 to 30: the second child lies outside
    root.Paint(context);
    ASSERT_EQ(child.regions.size(), 1u);
    // Given in the panel's coordinates, not the child's: the painted area starts at the root's 0,
    // 0, which is (-20, -10) from the panel.
    EXPECT_EQ(child.regions[0].left, -20);
    EXPECT_EQ(child.regions[0].top, -10);
    // At (60, 50) on the bitmap, beyond the painted 60 by 40, so it is skipped before any drawing.
    EXPECT_TRUE(away.regions.empty());
    EXPECT_EQ(context.paintWidth, 60); // restored
    auto painted = [&](int x, int y) { return PGCBitmapContextGetPixel(gc, x, y) != 0; };
    EXPECT_TRUE(painted(25, 15));
    // The last pixel inside the child, since the right and bottom edges at 35 are not painted
    // themselves.
    EXPECT_TRUE(painted(34, 34));
    EXPECT_FALSE(painted(24, 15));
    EXPECT_FALSE(painted(25, 14));
    EXPECT_FALSE(painted(35, 20));
    EXPECT_FALSE(painted(30, 35));
    EXPECT_FALSE(painted(65, 55));
    PGCRelease(gc);
}

} // namespace
