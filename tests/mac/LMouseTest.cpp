/*
 * Follows mouse events from a window or the run loop through a view to its handler, and checks
 * positions, buttons, wheel deltas, tracking areas, dragging and the capture. Tests build events
 * by hand in window points, with y running upwards, and compare the handler's log, whose positions
 * are view pixels with y running downwards. Some call the handler's entry points directly, others
 * go through the view, and the capture tests also queue events on the loop. The capture and the
 * dragged view are shared by the whole process, so a test must not leave them behind. Handlers are
 * normally detached before their window is destroyed.
 */
#include "tests/support/LMacWindowFixture.h"

#include <cmath>

#include "mac/controls/LControls.h"
#include "mac/windows/LMouse.h"
#include "mac/menus/LToolBar.h"
#include "platform/windows/PMouseEvent.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;

// A handler that logs every call with its arguments.
struct RecordingHandler : LMouseHandler {
    std::vector<std::string> log;
    bool take = true;
    // The call is logged before it is answered, so a declined one shows in the log too. The value
    // of take is what the caller sees as handled or not.
    bool Note(const std::string& what)
    {
        log.push_back(what);
        return take;
    }
    static std::string At(const char* name, int x, int y) { return std::string(name) + " " + std::to_string(x) + "," + std::to_string(y); }
    bool EvMouseIn() override { return Note("in"); }
    bool EvMouseOut() override { return Note("out"); }
    bool EvLButtonDown(int x, int y) override { return Note(At("ldown", x, y)); }
    bool EvDoubleClick(int x, int y) override { return Note(At("double", x, y)); }
    bool EvLButtonUp(int x, int y) override { return Note(At("lup", x, y)); }
    bool EvRButtonUp(int x, int y) override { return Note(At("rup", x, y)); }
    bool EvRButtonDown(int x, int y) override { return Note(At("rdown", x, y)); }
    bool EvMouseMove(int x, int y) override { return Note(At("move", x, y)); }
    // The position is left out of the log. Declaring this name here hides the base class's version
    // that takes an event, so tests call that one through a reference to the base.
    bool EvMouseWheel(int x, int y, int d) override { return Note("wheel " + std::to_string(d)); }
    bool EvMouseHWheel(int x, int y, int d) override { return Note("hwheel " + std::to_string(d)); }
};

// Without a window the position is taken in screen points, as for a click in another application.
PRef<PMouseEvent> Mouse(PEventType type, PWindow* window, double x, double y, uint64_t flags = 0, int clicks = 1)
{
    return PRef<PMouseEvent>::Adopt(new PMouseEvent(type, window, PPointMake(x, y), flags, clicks));
}

// Records what reaches the end of the event funnel.
struct FunnelEnd : PRunLoopEventTarget {
    std::vector<PEventType> types;
    // The event is not passed on, so the list holds just what got through to the end.
    void DispatchEvent(PEvent* event) override { types.push_back(event->GetType()); }
};

class LMouseTest : public LMacWindowFixture {
protected:
    void TearDown() override
    {
        // The capture is one object for the whole process, and a test that stops at a failed
        // ASSERT skips its own clean-up. Releasing it here keeps it from taking the next test's
        // events.
        LCocoaMouseCaptureImpl::SharedMouseCapture().ReleaseCapture();
        LMacWindowFixture::TearDown();
    }
    // A window of 400 x 300 points; content y in window coordinates runs
    // from 0 (bottom) to 300 (top).
    void Open(LRecordingWindow& window)
    {
        window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterNone, true);
        Drain();
    }
    // The parent keeps its own reference, so the one from new is given back at once. The returned
    // pointer is borrowed and stays good while the view is in its parent. Without a parent the
    // view goes into the window's root view.
    LCocoaViewBase* AddView(LRecordingWindow& window, PRect frame, PView* parent = nullptr)
    {
        auto* view = new LCocoaViewBase(frame, &window);
        (parent ? parent : window.GetRootView())->AddSubview(view);
        view->Release();
        return view;
    }
    LCocoaViewBase* Root(LRecordingWindow& window) { return static_cast<LCocoaViewBase*>(window.GetRootView()); }
};

} // namespace

TEST_F(LMouseTest, PositionsArePixelsOfTheViewWithTheToolbarBandOnTheContentView)
{
    LRecordingWindow window;
    Open(window);
    PWindow* platform = window.GetCocoaWindow();
    RecordingHandler onRoot, onChild;
    onRoot.MouseHandlerInit(window, Root(window));
    LCocoaViewBase* child = AddView(window, PRectMake(20, 30, 100, 50));
    onChild.MouseHandlerInit(window, child);

    int x = 0, y = 0;
    // Window point (25, 265) is root (25, 35) and child (5, 5); y is taken
    // one point up.
    PRef<PMouseEvent> event = Mouse(PEventType::LeftMouseDown, platform, 25, 265);
    // The content is 300 high, so 265 from the bottom is 35 from the top, and one less gives 34.
    // The child starts at (20, 30), which leaves x 5 and y 35 - 30 - 1 = 4.
    ASSERT_TRUE(onRoot.MousePositionGet(event.Get(), x, y));
    EXPECT_EQ((std::vector<int>{x, y}), (std::vector<int>{25, 34}));
    ASSERT_TRUE(onChild.MousePositionGet(event.Get(), x, y));
    EXPECT_EQ((std::vector<int>{x, y}), (std::vector<int>{5, 4}));

    // A 40-point toolbar takes the top of the content: the root view gets
    // its y offset by the band, and a point in the band is refused.
    PRef<PToolbar> toolbar = PRef<PToolbar>::Adopt(new PToolbar(40));
    // The toolbar leaves 260 points for the root view, so the same window point now lies 40 higher
    // in it.
    platform->SetToolbar(toolbar.Get());
    ASSERT_EQ(LToolBar::GetToolBarHeight(window.GetRootView()), 40);
    PRef<PMouseEvent> below = Mouse(PEventType::LeftMouseDown, platform, 25, 250);
    ASSERT_TRUE(onRoot.MousePositionGet(below.Get(), x, y));
    // 260 - 250 is 10 in the root view; adding the band of 40 and taking one off gives 49.
    EXPECT_EQ((std::vector<int>{x, y}), (std::vector<int>{25, 49}));
    // At 280 the point is above the root view's top at 260, hence inside the band.
    PRef<PMouseEvent> inBand = Mouse(PEventType::LeftMouseDown, platform, 25, 280);
    EXPECT_FALSE(onRoot.MousePositionGet(inBand.Get(), x, y));
    EXPECT_FALSE(onRoot.EvMouseDown(inBand.Get()));
    // Other views never add the band.
    ASSERT_TRUE(onChild.MousePositionGet(below.Get(), x, y));
    // The child gets no band: 10 - 30 - 1 = -21. A point outside the view still has a position,
    // here a negative one.
    EXPECT_EQ((std::vector<int>{x, y}), (std::vector<int>{5, -21}));
    EXPECT_TRUE(onRoot.log.empty());
    onChild.MouseHandlerDestroy();
    onRoot.MouseHandlerDestroy();
    window.DestroyCommon();
}

TEST_F(LMouseTest, TheDocumentOfAScrollViewMeasuresFromTheScrollView)
{
    LRecordingWindow window;
    Open(window);
    auto* scroll = new LCustomCocoaScrollView(PRectMake(50, 50, 100, 100));
    window.GetRootView()->AddSubview(scroll);
    scroll->Release();
    // The document begins 100 points above the scroll view's top, as if scrolled down by that
    // much.
    auto* document = new LCocoaViewBase(PRectMake(0, -100, 100, 400), &window);
    scroll->SetDocumentView(document);
    document->Release();
    RecordingHandler handler;
    handler.MouseHandlerInit(window, document);
    int x = 0, y = 0;
    PRef<PMouseEvent> event = Mouse(PEventType::LeftMouseDown, window.GetCocoaWindow(), 60, 240); // root (60, 60)
    ASSERT_TRUE(handler.MousePositionGet(event.Get(), x, y));
    // The scroll view starts at root (50, 50), which gives 60 - 50 = 10 and 60 - 50 - 1 = 9.
    // Measured from the document itself, y would have been 109.
    EXPECT_EQ((std::vector<int>{x, y}), (std::vector<int>{10, 9}));
    handler.MouseHandlerDestroy();
    window.DestroyCommon();
}

TEST_F(LMouseTest, ButtonsControlClickAndDoubleClicksReachTheirEntryPoints)
{
    LRecordingWindow window;
    Open(window);
    PWindow* platform = window.GetCocoaWindow();
    RecordingHandler handler;
    handler.MouseHandlerInit(window, AddView(window, PRectMake(0, 0, 200, 200)));
    // Each row names the entry point to call, so the handler is tested without the view in
    // between. A double click counts as such with the plain left button and exactly two clicks; a
    // third is an ordinary press again, and with Control held two clicks are still a right press.
    struct Case {
        PEventType type;
        uint64_t flags;
        int clicks;
        bool (LMouseHandler::*entry)(PEvent*);
        const char* expected;
    } cases[] = {
        {PEventType::LeftMouseDown, 0, 1, &LMouseHandler::EvMouseDown, "ldown 10,9"},
        {PEventType::LeftMouseDown, 0, 2, &LMouseHandler::EvMouseDown, "double 10,9"},
        {PEventType::LeftMouseDown, 0, 3, &LMouseHandler::EvMouseDown, "ldown 10,9"},
        {PEventType::LeftMouseUp, 0, 1, &LMouseHandler::EvMouseUp, "lup 10,9"},
        // Control-click is the right button, down and up.
        {PEventType::LeftMouseDown, PEventModifierFlagControl, 1, &LMouseHandler::EvMouseDown, "rdown 10,9"},
        {PEventType::LeftMouseDown, PEventModifierFlagControl, 2, &LMouseHandler::EvMouseDown, "rdown 10,9"},
        {PEventType::LeftMouseUp, PEventModifierFlagControl, 1, &LMouseHandler::EvMouseUp, "rup 10,9"},
        {PEventType::RightMouseDown, 0, 1, &LMouseHandler::EvRightMouseDown, "rdown 10,9"},
        {PEventType::RightMouseUp, 0, 1, &LMouseHandler::EvRightMouseUp, "rup 10,9"},
        {PEventType::MouseMoved, PEventModifierFlagShift, 1, &LMouseHandler::EvMouseMoved, "move 10,9"},
    };
    for (const Case& c : cases) {
        handler.log.clear();
        // Window point (10, 290) is 10 from the top, so each row expects 10,9.
        PRef<PMouseEvent> event = Mouse(c.type, platform, 10, 290, c.flags, c.clicks);
        EXPECT_TRUE((handler.*c.entry)(event.Get())) << c.expected;
        EXPECT_EQ(handler.log, std::vector<std::string>{c.expected});
    }
    // What the handler declines is not handled.
    handler.take = false;
    PRef<PMouseEvent> down = Mouse(PEventType::LeftMouseDown, platform, 10, 290);
    EXPECT_FALSE(handler.EvMouseDown(down.Get()));
    handler.MouseHandlerDestroy();
    window.DestroyCommon();
}

// A line (a notch) is eight; a smooth scroll's fraction of one keeps its
// eighths, rounded away from zero so that the smallest still moves.
TEST_F(LMouseTest, WheelDeltasRoundAwayFromZeroAndLineDeltasCountEight)
{
    LRecordingWindow window;
    Open(window);
    RecordingHandler handler;
    handler.MouseHandlerInit(window, AddView(window, PRectMake(0, 0, 200, 200)));
    // Line deltas are multiplied by eight and then rounded: -1.2 gives -9.6 and so -10, and 0.05
    // gives 0.4 and so 1. Precise deltas are rounded as they are: 0.3 gives 1 and 3.0 stays 3. NaN
    // is not zero, so it is still delivered, as a delta of 0, while two zero deltas are not
    // handled at all.
    struct Case {
        double dx, dy;
        bool precise;
        const char* expected; // null: not handled
    } cases[] = {
        {0, 0.3, true, "wheel 1"},
        {0, -0.3, true, "wheel -1"},
        {0, 1.0, false, "wheel 8"},
        {0, -2.5, false, "wheel -20"},
        {0, 0.05, false, "wheel 1"},
        {0, 3.0, true, "wheel 3"},
        {0.3, 0, true, "hwheel 1"},
        {-1.2, 0, false, "hwheel -10"},
        {2.0, -0.1, true, "wheel -1"}, // both: only the vertical wheel
        {0, NAN, true, "wheel 0"},
        {0, 0, true, nullptr},
    };
    for (const Case& c : cases) {
        handler.log.clear();
        PRef<PMouseEvent> event = Mouse(PEventType::ScrollWheel, window.GetCocoaWindow(), 10, 290);
        event->SetScrollingDeltas(c.dx, c.dy, c.precise);
        // The handler's own three-argument EvMouseWheel hides the version that takes an event; the
        // reference to the base class brings it back.
        EXPECT_EQ(static_cast<LMouseHandler&>(handler).EvMouseWheel(event.Get()), c.expected != nullptr) << c.dx << " " << c.dy;
        EXPECT_EQ(handler.log, c.expected ? std::vector<std::string>{c.expected} : std::vector<std::string>{})
            << c.dx << " " << c.dy;
    }
    handler.MouseHandlerDestroy();
    window.DestroyCommon();
}

TEST_F(LMouseTest, AHandlerThatWasNeverAttachedTakesNothing)
{
    LRecordingWindow window;
    Open(window);
    RecordingHandler handler;
    // With no view to attach to, the handler stays without a window as well.
    handler.MouseHandlerInit(window, nullptr);
    EXPECT_EQ(handler.GetWindow(), nullptr);
    PRef<PMouseEvent> event = Mouse(PEventType::LeftMouseDown, window.GetCocoaWindow(), 10, 290);
    // A real delta is set so that the wheel is refused for want of a view and not because nothing
    // moved.
    event->SetScrollingDeltas(0, 1, true);
    int x = 0, y = 0;
    EXPECT_FALSE(handler.MousePositionGet(event.Get(), x, y));
    // EvMouseWheel has two forms, so the cast is needed to pick the one that takes an event.
    for (auto entry : {&LMouseHandler::EvMouseDown, &LMouseHandler::EvMouseUp, &LMouseHandler::EvRightMouseDown,
                       &LMouseHandler::EvRightMouseUp, &LMouseHandler::EvMouseMoved,
                       static_cast<bool (LMouseHandler::*)(PEvent*)>(&LMouseHandler::EvMouseWheel)})
        EXPECT_FALSE((handler.*entry)(event.Get()));
    EXPECT_TRUE(handler.log.empty());
    window.DestroyCommon();
}

TEST_F(LMouseTest, AttachingMakesATrackingAreaAndReportsAPointerAlreadyInside)
{
    LRecordingWindow window;
    Open(window);
    PWindow* platform = window.GetCocoaWindow();
    LCocoaViewBase* view = AddView(window, PRectMake(20, 30, 100, 50));
    // The pointer in screen points at root (25, 35): inside the view.
    const PRect frame = platform->GetFrame();
    // The pointer has to be in place before the handler is attached, because attaching is when its
    // position is looked at.
    PApplication::Get().SetMouseLocation(PPointMake(frame.origin.x + 25, frame.origin.y + 265));

    RecordingHandler handler;
    handler.MouseHandlerInit(window, view);
    EXPECT_EQ(view->GetMouseHandler(), &handler);
    ASSERT_EQ(view->GetTrackingAreas().size(), 1u);
    PTrackingArea* area = view->GetTrackingAreas()[0];
    EXPECT_EQ(area->GetOptions(), 0x743u);
    // The view owns the area, so entering and leaving are reported to the view, which tells its
    // handler.
    EXPECT_EQ(area->GetOwner(), view);
    // No event was sent: attaching alone reports the pointer as inside.
    EXPECT_EQ(handler.log, std::vector<std::string>{"in"});
    EXPECT_TRUE(view->GetRouting().IsMouseIn());
    EXPECT_TRUE(view->AcceptsFirstResponder());

    // A new area when the view's visible part changes; none after detaching.
    // The old one is held so that the new one cannot take its address.
    PRef<PTrackingArea> old;
    old.Set(area);
    view->UpdateTrackingAreas();
    ASSERT_EQ(view->GetTrackingAreas().size(), 1u);
    EXPECT_NE(view->GetTrackingAreas()[0], area);
    handler.MouseHandlerDestroy();
    EXPECT_EQ(view->GetMouseHandler(), nullptr);
    EXPECT_TRUE(view->GetTrackingAreas().empty());
    // The view may still be asked to update its areas after the handler is gone, and must not make
    // a new one then.
    view->UpdateTrackingAreas();
    EXPECT_TRUE(view->GetTrackingAreas().empty());
    window.DestroyCommon();
}

TEST_F(LMouseTest, TheViewOffersPressesOnlyWhenEnabledAndReleasesOnlyAfterAPress)
{
    LRecordingWindow window;
    Open(window);
    PWindow* platform = window.GetCocoaWindow();
    LCocoaViewBase* view = AddView(window, PRectMake(0, 0, 200, 200));
    RecordingHandler handler;
    handler.MouseHandlerInit(window, view);
    // Attaching can log an "in" of its own, depending on where the pointer is; the comparisons
    // below must start from an empty log.
    handler.log.clear();

    PRef<PMouseEvent> up = Mouse(PEventType::LeftMouseUp, platform, 10, 290);
    // No press came before this release, so the handler is not told of it.
    view->MouseUp(up.Get());
    EXPECT_TRUE(handler.log.empty());
    PRef<PMouseEvent> down = Mouse(PEventType::LeftMouseDown, platform, 10, 290);
    view->MouseDown(down.Get());
    EXPECT_TRUE(view->GetRouting().IsMouseDown());
    view->MouseUp(up.Get());
    EXPECT_FALSE(view->GetRouting().IsMouseDown());
    EXPECT_EQ(handler.log, (std::vector<std::string>{"ldown 10,9", "lup 10,9"}));

    // A drag that ends outside the view ends with leaving.
    handler.log.clear();
    // The whole drag gives ldown, move, lup and then out. The point (300, 100) is 200 from the
    // top, so the move is logged as 300,199 although the view is 200 wide and high: a drag is
    // followed outside its view.
    view->MouseDown(down.Get());
    PRef<PMouseEvent> drag = Mouse(PEventType::LeftMouseDragged, platform, 300, 100);
    view->MouseDragged(drag.Get());
    // Leaving while dragging is told only when the button comes up.
    PRef<PMouseEvent> exited = Mouse(PEventType::MouseExited, platform, 300, 100);
    view->MouseExited(exited.Get());
    EXPECT_EQ(LCocoaViewRouting::GetDraggedView(), view);
    // Another view hears nothing of entering while this one drags.
    LCocoaViewBase* other = AddView(window, PRectMake(250, 150, 100, 100));
    RecordingHandler otherHandler;
    otherHandler.MouseHandlerInit(window, other);
    otherHandler.log.clear();
    PRef<PMouseEvent> entered = Mouse(PEventType::MouseEntered, platform, 300, 100);
    other->MouseEntered(entered.Get());
    EXPECT_TRUE(otherHandler.log.empty());
    view->MouseUp(up.Get());
    // The leaving held back during the drag comes after the release, so the handler sees the
    // button come up before it loses the pointer.
    EXPECT_EQ(handler.log, (std::vector<std::string>{"ldown 10,9", "move 300,199", "lup 10,9", "out"}));
    EXPECT_EQ(LCocoaViewRouting::GetDraggedView(), nullptr);
    EXPECT_FALSE(view->GetRouting().IsMouseDragging());

    // A disabled window root offers nothing.
    handler.log.clear();
    RecordingHandler rootHandler;
    rootHandler.MouseHandlerInit(window, Root(window));
    rootHandler.log.clear();
    window.EnableControl(window.GetRootView(), false);
    // Enabling is asked of the window's root view, and both buttons are refused while it is off.
    Root(window)->MouseDown(down.Get());
    Root(window)->RightMouseDown(down.Get());
    EXPECT_TRUE(rootHandler.log.empty());
    window.EnableControl(window.GetRootView(), true);
    Root(window)->RightMouseDown(down.Get());
    // The event has the type of a left press; the method it is passed to decides that it is
    // reported as a right one.
    EXPECT_EQ(rootHandler.log, std::vector<std::string>{"rdown 10,9"});
    otherHandler.MouseHandlerDestroy();
    rootHandler.MouseHandlerDestroy();
    handler.MouseHandlerDestroy();
    window.DestroyCommon();
}

TEST_F(LMouseTest, AHandledWheelGoesOnOnlyToAnEnclosingScrollView)
{
    // Both local classes count a wheel event and do not pass it on, so a count shows exactly what
    // the view inside them forwarded.
    struct Scroller : LCustomCocoaScrollView {
        using LCustomCocoaScrollView::LCustomCocoaScrollView;
        int wheels = 0;
        void ScrollWheel(PEvent*) override { ++wheels; }
    };
    struct Plain : PView {
        using PView::PView;
        int wheels = 0;
        void ScrollWheel(PEvent*) override { ++wheels; }
    };
    LRecordingWindow window;
    Open(window);
    auto* scroll = new Scroller(PRectMake(0, 0, 100, 100));
    auto* plain = new Plain(PRectMake(100, 0, 100, 100));
    window.GetRootView()->AddSubview(scroll);
    window.GetRootView()->AddSubview(plain);
    scroll->Release();
    plain->Release();
    auto* document = new LCocoaViewBase(PRectMake(0, 0, 100, 300), &window);
    scroll->SetDocumentView(document);
    document->Release();
    LCocoaViewBase* inPlain = AddView(window, PRectMake(0, 0, 50, 50), plain);
    RecordingHandler a, b;
    a.MouseHandlerInit(window, document);
    b.MouseHandlerInit(window, inPlain);

    PRef<PMouseEvent> wheel = Mouse(PEventType::ScrollWheel, window.GetCocoaWindow(), 10, 290);
    wheel->SetScrollingDeltas(0, 1, true);
    // Both handlers take the event. The document passes it on all the same, because a scroll view
    // encloses it; the view in the plain parent keeps it.
    document->ScrollWheel(wheel.Get());
    inPlain->ScrollWheel(wheel.Get());
    EXPECT_EQ(scroll->wheels, 1);
    EXPECT_EQ(plain->wheels, 0);
    // Once its handler declines, the view lets the event go on to a plain parent too.
    b.take = false;
    inPlain->ScrollWheel(wheel.Get());
    EXPECT_EQ(plain->wheels, 1);
    a.MouseHandlerDestroy();
    b.MouseHandlerDestroy();
    window.DestroyCommon();
}

TEST_F(LMouseTest, MovesWhileAnotherWindowIsModalReachOnlyItsChildren)
{
    LRecordingWindow main, modal, child;
    Open(main);
    Open(modal);
    Open(child);
    // The child has to be tied to the modal window, or its moves would be held back like those of
    // the main window.
    child.SetParent(&modal);
    RecordingHandler onMain, onChild;
    onMain.MouseHandlerInit(main, Root(main));
    onChild.MouseHandlerInit(child, Root(child));
    onMain.log.clear();
    onChild.log.clear();

    PModalSession* session = PApplication::Get().BeginModalSession(modal.GetCocoaWindow());
    modal.GetCocoaWindow()->MakeKeyWindow();
    ASSERT_TRUE(modal.GetCocoaWindow()->IsKeyWindow());
    PRef<PMouseEvent> moveMain = Mouse(PEventType::MouseMoved, main.GetCocoaWindow(), 10, 290);
    PRef<PMouseEvent> moveChild = Mouse(PEventType::MouseMoved, child.GetCocoaWindow(), 10, 290);
    // The views are called directly, so it is their own check of the modal window that holds the
    // event back, not the application's dispatch.
    Root(main)->MouseMoved(moveMain.Get());
    Root(child)->MouseMoved(moveChild.Get());
    PRef<PMouseEvent> entered = Mouse(PEventType::MouseEntered, main.GetCocoaWindow(), 10, 290);
    Root(main)->MouseEntered(entered.Get());
    EXPECT_TRUE(onMain.log.empty());
    EXPECT_EQ(onChild.log, std::vector<std::string>{"move 10,9"});
    PApplication::Get().EndModalSession(session);

    // The same event that was dropped before passes once the session has ended.
    Root(main)->MouseMoved(moveMain.Get());
    EXPECT_EQ(onMain.log, std::vector<std::string>{"move 10,9"});
    onMain.MouseHandlerDestroy();
    onChild.MouseHandlerDestroy();
    // The link is undone before either window is destroyed, so the child does not keep a parent
    // that is gone.
    child.SetParent(nullptr);
    child.DestroyCommon();
    modal.DestroyCommon();
    main.DestroyCommon();
}

TEST_F(LMouseTest, TheCaptureTakesEveryMouseEventOfTheApplication)
{
    LRecordingWindow window, other;
    Open(window);
    Open(other);
    FunnelEnd end;
    // Standing in for the usual target, it receives what the capture lets through.
    Loop()->SetEventTarget(&end);
    LCocoaViewBase* view = AddView(window, PRectMake(0, 0, 200, 200));
    RecordingHandler handler;
    handler.MouseHandlerInit(window, view);
    handler.log.clear();
    LCocoaMouseCaptureImpl& capture = LCocoaMouseCaptureImpl::SharedMouseCapture();
    capture.SetCaptureCocoaView(&handler, view);
    EXPECT_EQ(capture.GetCapture(), &handler);

    // A drag over the other window reaches the capturing view, in its own
    // pixels.
    const PRect a = window.GetCocoaWindow()->GetFrame();
    const PRect b = other.GetCocoaWindow()->GetFrame();
    const double dx = b.origin.x - a.origin.x, dy = b.origin.y - a.origin.y;
    // The point is the capturing window's (10, 290) written in the other window's coordinates: dx
    // and dy are the distance between the two frames. Measured from the capturing view it is
    // therefore 10,9 again.
    PRef<PMouseEvent> drag = Mouse(PEventType::LeftMouseDragged, other.GetCocoaWindow(), 10 - dx, 290 - dy);
    Loop()->QueueEvent(drag.Get());
    PRef<PMouseEvent> up = Mouse(PEventType::LeftMouseUp, other.GetCocoaWindow(), 10 - dx, 290 - dy);
    Loop()->QueueEvent(up.Get());
    // Entering and leaving pass only for the capturing view's own area.
    PRef<PMouseEvent> ownEnter = Mouse(PEventType::MouseEntered, window.GetCocoaWindow(), 10, 290);
    // The tracking area is what tells the two entering events apart; the other one has none set.
    ownEnter->SetTrackingArea(view->GetTrackingAreas()[0]);
    PRef<PMouseEvent> foreignEnter = Mouse(PEventType::MouseEntered, other.GetCocoaWindow(), 10, 290);
    PRef<PMouseEvent> cursor = Mouse(PEventType::CursorUpdate, other.GetCocoaWindow(), 10, 290);
    PRef<PMouseEvent> wheel = Mouse(PEventType::ScrollWheel, other.GetCocoaWindow(), 10, 290);
    for (PMouseEvent* e : {ownEnter.Get(), foreignEnter.Get(), cursor.Get(), wheel.Get()})
        Loop()->QueueEvent(e);
    Loop()->DispatchPendingEvents();
    EXPECT_EQ(handler.log, (std::vector<std::string>{"move 10,9", "lup 10,9"}));
    // The drag and the release went to the handler, and the foreign entering and the cursor update
    // were dropped. The wheel is not captured and goes through.
    EXPECT_EQ(end.types, (std::vector<PEventType>{PEventType::MouseEntered, PEventType::ScrollWheel}));
    EXPECT_TRUE(window.IsCaptured() == false); // the view is not the root view

    // A click in another application reaches the capturing view.
    handler.log.clear();
    // With no window the position is in screen points, so the frame's origin is added to reach
    // (10, 290) in the capturing window.
    PRef<PMouseEvent> elsewhere = Mouse(PEventType::LeftMouseDown, nullptr, a.origin.x + 10, a.origin.y + 290);
    PApplication::Get().UserEventInOtherApplication(elsewhere.Get());
    EXPECT_EQ(handler.log, std::vector<std::string>{"ldown 10,9"});

    // Released: events go their way again.
    capture.ReleaseCapture();
    handler.log.clear();
    end.types.clear();
    // The same two events as before: the drag now reaches the end of the funnel, and the click
    // elsewhere is heard by no handler.
    Loop()->QueueEvent(drag.Get());
    Loop()->DispatchPendingEvents();
    PApplication::Get().UserEventInOtherApplication(elsewhere.Get());
    EXPECT_TRUE(handler.log.empty());
    EXPECT_EQ(end.types, std::vector<PEventType>{PEventType::LeftMouseDragged});
    // The target is a local object and the loop lives on, so it has to be taken out before the
    // test returns.
    Loop()->SetEventTarget(nullptr);
    handler.MouseHandlerDestroy();
    other.DestroyCommon();
    window.DestroyCommon();
}

TEST_F(LMouseTest, TheCaptureMovesBetweenHandlersAndEndsWithItsHandler)
{
    LRecordingWindow window;
    Open(window);
    LCocoaMouseCaptureImpl& capture = LCocoaMouseCaptureImpl::SharedMouseCapture();
    RecordingHandler onRoot;
    onRoot.MouseHandlerInit(window, Root(window));
    capture.SetCaptureCocoaView(&onRoot, Root(window));
    // The window counts as captured when its root view holds the capture; a capture by another of
    // its views does not count, as the next block shows.
    EXPECT_TRUE(window.IsCaptured());

    LCocoaViewBase* view = AddView(window, PRectMake(0, 0, 50, 50));
    {
        RecordingHandler shortLived;
        shortLived.MouseHandlerInit(window, view);
        // Setting a new capture replaces the old one without a release in between.
        capture.SetCaptureCocoaView(&shortLived, view);
        EXPECT_EQ(capture.GetCapture(), &shortLived);
        EXPECT_EQ(capture.GetCaptureView(), view);
        EXPECT_FALSE(window.IsCaptured());
    }
    // The handler went away and took the capture with it.
    EXPECT_EQ(capture.GetCapture(), nullptr);
    EXPECT_EQ(capture.GetCaptureView(), nullptr);
    EXPECT_EQ(view->GetMouseHandler(), nullptr);

    // While captured, an unhandled click elsewhere is swallowed.
    capture.SetCaptureCocoaView(&onRoot, Root(window));
    struct Counting : PView {
        using PView::PView;
        int downs = 0;
        void MouseDown(PEvent*) override { ++downs; }
    };
    auto* holder = new Counting(PRectMake(0, 0, 100, 100));
    window.GetRootView()->AddSubview(holder);
    holder->Release();
    // This view has no handler, so it leaves a press unhandled and would normally pass it to its
    // parent.
    LCocoaViewBase* inner = AddView(window, PRectMake(0, 0, 10, 10), holder);
    PRef<PMouseEvent> down = Mouse(PEventType::LeftMouseDown, window.GetCocoaWindow(), 5, 295);
    inner->MouseDown(down.Get());
    EXPECT_EQ(holder->downs, 0);
    capture.ReleaseCapture();
    // With the capture released the same press reaches the parent, which shows that the capture
    // alone had stopped it.
    inner->MouseDown(down.Get());
    EXPECT_EQ(holder->downs, 1);
    onRoot.MouseHandlerDestroy();
    window.DestroyCommon();
}

TEST_F(LMouseTest, ThePointerGivesScreenPixelsAndATipRectangle)
{
    LRecordingWindow window;
    Open(window);
    // The primary screen is 900 points high: y 800 up is 100 pixels down.
    PApplication::Get().SetMouseLocation(PPointMake(100, 800));
    LPoint point;
    LMouseGetPosition(point);
    EXPECT_EQ((std::vector<int>{point.x, point.y}), (std::vector<int>{100, 100}));
    LRectangle rect;
    // Without a view the rectangle is in screen pixels. It starts at the pointer and is 11 wide
    // and 17 high: 100 to 111 and 100 to 117.
    LMouseGetRect(rect, nullptr);
    EXPECT_EQ((std::vector<int>{rect.left, rect.top, rect.right, rect.bottom}),
              (std::vector<int>{100, 100, 111, 117}));

    // In a view: its own coordinates at the pointer.
    LCocoaViewBase* view = AddView(window, PRectMake(20, 30, 100, 50));
    const PRect frame = window.GetCocoaWindow()->GetFrame();
    PApplication::Get().SetMouseLocation(PPointMake(frame.origin.x + 25, frame.origin.y + 265));
    LMouseGetRect(rect, view);
    // The pointer is at root (25, 35) and the view starts at (20, 30), which gives 5, 5. Unlike
    // the position of a mouse event, y is not taken one point up.
    EXPECT_EQ((std::vector<int>{rect.left, rect.top, rect.right, rect.bottom}), (std::vector<int>{5, 5, 16, 22}));
    // A view outside a window leaves the rectangle alone.
    PRef<PView> loose = PRef<PView>::Adopt(new PView);
    LMouseGetRect(rect, loose.Get());
    EXPECT_EQ(rect.left, 5);
    window.DestroyCommon();
}

TEST_F(LMouseTest, AViewThatGoesAwayDetachesItsHandler)
{
    LRecordingWindow window;
    Open(window);
    // The test keeps the reference from new, so that it can decide when the last one goes.
    auto* view = new LCocoaViewBase(PRectMake(0, 0, 50, 50), &window);
    window.GetRootView()->AddSubview(view);
    RecordingHandler handler;
    handler.MouseHandlerInit(window, view);
    PRef<PMouseEvent> down = Mouse(PEventType::LeftMouseDown, window.GetCocoaWindow(), 5, 295);
    PRef<PMouseEvent> drag = Mouse(PEventType::LeftMouseDragged, window.GetCocoaWindow(), 6, 294);
    // A press and a drag make this the dragged view, a pointer shared by the process that has to
    // be cleared when the view is destroyed.
    view->MouseDown(down.Get());
    view->MouseDragged(drag.Get());
    ASSERT_EQ(LCocoaViewRouting::GetDraggedView(), view);
    view->RemoveFromSuperview();
    view->Release(); // the last reference
    EXPECT_EQ(handler.GetView(), nullptr);
    EXPECT_EQ(handler.GetWindow(), nullptr);
    EXPECT_EQ(LCocoaViewRouting::GetDraggedView(), nullptr);
    // The handler outlives its view. Detached, it refuses events, so it needs no
    // MouseHandlerDestroy before the window goes.
    EXPECT_FALSE(handler.EvMouseDown(down.Get()));
    window.DestroyCommon();
}

TEST_F(LMouseTest, TheCaptureEndsWhenItsWindowStopsBeingKeyOrIsDestroyed)
{
    LCocoaMouseCaptureImpl& capture = LCocoaMouseCaptureImpl::SharedMouseCapture();
    LRecordingWindow window, other;
    Open(window);
    Open(other);
    RecordingHandler handler;
    handler.MouseHandlerInit(window, Root(window));
    // The window must be key first, as the capture ends when it stops being so.
    window.GetCocoaWindow()->MakeKeyWindow();
    capture.SetCaptureCocoaView(&handler, Root(window));
    ASSERT_TRUE(window.IsCaptured());
    other.GetCocoaWindow()->MakeKeyWindow();
    EXPECT_EQ(capture.GetCapture(), nullptr);

    capture.SetCaptureCocoaView(&handler, Root(window));
    // Detaching the handler and attaching it again leaves the capture in place, unlike destroying
    // the handler.
    handler.MouseHandlerDestroy();
    handler.MouseHandlerInit(window, Root(window));
    ASSERT_TRUE(window.IsCaptured());
    // Destroying the window ends the capture although the handler itself is still alive.
    window.DestroyCommon();
    EXPECT_EQ(capture.GetCapture(), nullptr);
    other.DestroyCommon();
}
