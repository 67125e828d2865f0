/*
 * Turns platform mouse events into handler calls with integer pixel positions, and lets one
 * handler at a time capture the mouse. The event methods taking a PEvent get the position from
 * MousePositionGet and pass it to the virtual x, y methods, whose answer goes back to the caller.
 * During a capture, event monitors feed events to the captured view's own mouse methods. The
 * shared capture object holds a bare handler pointer but a counted view, and ReleaseCapture drops
 * both along with the monitors. The functions at the end read the current pointer without any
 * event.
 */
#include "mac/windows/LMouse.h"

#include <cmath>

#include "mac/controls/LControlKinds.h"
#include "mac/windows/LMacWindow.h"
#include "mac/windows/LMacWindowManager.h"
#include "mac/menus/LToolBar.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

// The handler.

LMouseHandler::~LMouseHandler()
{
    // A handler that goes away cannot keep the capture.
    LCocoaMouseCaptureImpl& capture = LCocoaMouseCaptureImpl::SharedMouseCapture();
    // The capture keeps a plain pointer to its handler, which would dangle after this destructor.
    // A capture held by another handler is left alone.
    if (capture.GetCapture() == this)
        capture.ReleaseCapture();
    MouseHandlerDestroy();
}

void LMouseHandler::MouseHandlerInit(LWindow& window, LCocoaViewBase* view)
{
    m_view = view;
    if (!view)
        return;
    m_window = &window;
    view->SetMouseHandler(this);
}

void LMouseHandler::MouseHandlerDestroy()
{
    SetEventMonitor(nullptr);
    if (m_view) {
        // m_view is cleared before the view is called, and the view's handler is reset only if it
        // is still this one, so a handler attached later keeps its place. A second call finds
        // nothing left to do.
        LCocoaViewBase* view = m_view;
        m_view = nullptr;
        if (view->GetMouseHandler() == this)
            view->SetMouseHandler(nullptr);
    }
    m_window = nullptr;
}

void LMouseHandler::SetEventMonitor(PObject* monitor)
{
    // Setting the same monitor again must stop here, or the code below would release the reference
    // that is still being kept.
    if (monitor == m_eventMonitor)
        return;
    if (m_eventMonitor) {
        PRunLoopGetMain().RemoveEventMonitor(m_eventMonitor);
        m_eventMonitor->Release();
    }
    // The caller's reference is taken over without a Retain; it is released when another monitor
    // or null is set.
    m_eventMonitor = monitor;
}

namespace {

// The enclosing scroll view whose document the view is, or null.
PView* EnclosingScrollViewOfDocument(PView* view)
{
    // The nearest scroll view decides: if the view is merely somewhere inside its document, the
    // answer is null and outer scroll views are not tried.
    for (PView* v = view->GetSuperview(); v; v = v->GetSuperview())
        if (auto* scroll = dynamic_cast<LCustomCocoaScrollView*>(v))
            return scroll->GetDocumentView() == view ? scroll : nullptr;
    return nullptr;
}

} // namespace

// Brings the event's location into the view's window, then into the view or its scroll view, and
// last into pixels. The callers send nothing on when it returns false.
bool LMouseHandler::MousePositionGet(PEvent* event, int& x, int& y)
{
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    if (!m_window || !m_view || !mouse)
        return false;
    PWindow* viewWindow = m_view->GetWindow();
    PPoint location = mouse->GetLocationInWindow();
    // Window coordinates mean nothing in another window, so the location goes through the screen.
    // An event without a window is taken to be in screen coordinates already; a view without a
    // window gives (0, 0).
    if (mouse->GetWindow() != viewWindow) {
        // Through the screen into the view's window.
        const PPoint screen = mouse->GetWindow()
                                  ? mouse->GetWindow()->ConvertRectToScreen(PRect{location, PSize{}}).origin
                                  : location;
        location = viewWindow ? viewWindow->ConvertRectFromScreen(PRect{screen, PSize{}}).origin : PPoint{};
    }
    const bool contentView = viewWindow && viewWindow->GetContentView() == m_view;
    // For the document of a scroll view the position is relative to the scroll view, so it does
    // not shift with the scrolled content. The window's content view is measured directly.
    PView* target = m_view;
    if (!contentView)
        if (PView* scroll = EnclosingScrollViewOfDocument(m_view))
            target = scroll;
    const PPoint p = target->ConvertPointFromView(location, nullptr);
    const double scale = m_window->GetBackingScaleFactor();
    x = LPaintTruncate(p.x * scale);
    // One point comes off y before scaling, not one pixel: at scale 2 a y of 10 gives 18.
    y = LPaintTruncate((p.y - 1) * scale);
    if (contentView) {
        // The tool bar height is added after scaling, so it counts in pixels. The test below uses
        // the unshifted p.y, and x and y are already written when it returns false.
        y += LToolBar::GetToolBarHeight(m_view);
        return p.y >= 0;
    }
    return true;
}

bool LMouseHandler::EvMouseDown(PEvent* event)
{
    int x = 0, y = 0;
    if (!MousePositionGet(event, x, y))
        return false;
    // Control-click is the right click of one-button mice.
    if (event->GetModifierFlags() & PEventModifierFlagControl)
        return EvRButtonDown(x, y);
    // The cast relies on MousePositionGet having accepted only a PMouseEvent. The second press of
    // a double click arrives as EvDoubleClick in place of EvLButtonDown; a third press, with count
    // 3, is a plain button down again.
    if (static_cast<PMouseEvent*>(event)->GetClickCount() == 2)
        return EvDoubleClick(x, y);
    return EvLButtonDown(x, y);
}

bool LMouseHandler::EvMouseUp(PEvent* event)
{
    int x = 0, y = 0;
    if (!MousePositionGet(event, x, y))
        return false;
    if (event->GetModifierFlags() & PEventModifierFlagControl)
        return EvRButtonUp(x, y);
    return EvLButtonUp(x, y);
}

bool LMouseHandler::EvRightMouseDown(PEvent* event)
{
    int x = 0, y = 0;
    return MousePositionGet(event, x, y) && EvRButtonDown(x, y);
}

bool LMouseHandler::EvRightMouseUp(PEvent* event)
{
    int x = 0, y = 0;
    return MousePositionGet(event, x, y) && EvRButtonUp(x, y);
}

bool LMouseHandler::EvMouseMoved(PEvent* event)
{
    int x = 0, y = 0;
    return MousePositionGet(event, x, y) && EvMouseMove(x, y);
}

namespace {

// Away from zero to a whole number; a delta that is not a number gives 0.
int RoundAwayFromZero(double delta)
{
    return LPaintTruncate(delta > 0 ? std::ceil(delta) : std::floor(delta));
}

} // namespace

bool LMouseHandler::EvMouseWheel(PEvent* event)
{
    int x = 0, y = 0;
    if (!MousePositionGet(event, x, y))
        return false;
    auto* mouse = static_cast<PMouseEvent*>(event);
    // Line deltas are much coarser than point deltas.
    const int factor = mouse->HasPreciseScrollingDeltas() ? 1 : kWheelNotchDelta;
    // A touchpad's smooth scroll comes in fractions of a notch: they are
    // kept to an eighth of one, and the smallest still moves.
    const double dy = mouse->GetScrollingDeltaY();
    // One event gives one call, and vertical movement wins: dx is read only when dy is 0. A line
    // delta of 0.3 becomes 2.4 and then 3, a precise delta of 0.4 becomes 1, and -0.4 becomes -1.
    if (dy != 0)
        return EvMouseWheel(x, y, RoundAwayFromZero(dy * factor));
    const double dx = mouse->GetScrollingDeltaX();
    if (dx != 0)
        return EvMouseHWheel(x, y, RoundAwayFromZero(dx * factor));
    return false;
}

// The capture.

LCocoaMouseCaptureImpl& LCocoaMouseCaptureImpl::SharedMouseCapture()
{
    // Created on first use and not deleted, so a handler destroyed during program exit can still
    // ask it for the capture.
    static LCocoaMouseCaptureImpl* shared = new LCocoaMouseCaptureImpl;
    return *shared;
}

void LCocoaMouseCaptureImpl::SetCaptureCocoaView(LMouseHandler* handler, PView* view)
{
    // An earlier holder is released first, which also removes its monitors; they are added afresh
    // below.
    if (m_mouseHandler)
        ReleaseCapture();
    m_mouseHandler = handler;
    // Retain comes before Release, so passing the view that is already held cannot drop its last
    // reference in between.
    if (view)
        view->Retain();
    if (m_view)
        m_view->Release();
    m_view = view;
    if (!m_lclEvMonitor) {
        PRunLoop& loop = PRunLoopGetMain();
        m_lclEvMonitor = loop.AddEventMonitor(kLMouseCaptureEventMask, &m_local);
        if (m_lclEvMonitor) {
            // The loop is kept with a reference because the monitor must later be removed from the
            // loop it was added to.
            loop.Retain();
            m_monitorLoop = &loop;
        }
    }
    if (!m_glbEvMonitor)
        m_glbEvMonitor =
            PApplication::Get().AddGlobalEventMonitor(PEventMaskOf(PEventType::LeftMouseDown), &m_global);
}

void LCocoaMouseCaptureImpl::ReleaseCapture()
{
    // m_monitorLoop is set exactly when the local monitor is, so it needs no null test of its own.
    // Calling this without a capture does nothing.
    if (m_lclEvMonitor) {
        m_monitorLoop->RemoveEventMonitor(m_lclEvMonitor);
        m_monitorLoop->Release();
        m_monitorLoop = nullptr;
        m_lclEvMonitor->Release();
        m_lclEvMonitor = nullptr;
    }
    if (m_glbEvMonitor) {
        PApplication::Get().RemoveGlobalEventMonitor(m_glbEvMonitor);
        m_glbEvMonitor->Release();
        m_glbEvMonitor = nullptr;
    }
    m_mouseHandler = nullptr;
    if (m_view) {
        // m_view is cleared before the release, so code that runs while the view goes away already
        // finds no captured view.
        PView* view = m_view;
        m_view = nullptr;
        view->Release();
    }
}

PEvent* LCocoaMouseCaptureImpl::LocalMonitor::HandleEvent(PEvent* event)
{
    LCocoaMouseCaptureImpl& capture = SharedMouseCapture();
    // A handler reached from here may call ReleaseCapture, which clears m_view and gives up its
    // reference. The rest of the method therefore works with this local view.
    PRef<PView> view;
    view.Set(capture.m_view);
    if (!view)
        return event;
    // Events handed to the view end here with null; returning the event lets it go on its usual
    // way.
    switch (event->GetType()) {
    case PEventType::LeftMouseDown:
        view->MouseDown(event);
        return nullptr;
    case PEventType::LeftMouseUp:
        view->MouseUp(event);
        return nullptr;
    case PEventType::RightMouseDown:
        view->RightMouseDown(event);
        return nullptr;
    case PEventType::RightMouseUp:
        view->RightMouseUp(event);
        return nullptr;
    case PEventType::MouseMoved:
        view->MouseMoved(event);
        return nullptr;
    case PEventType::LeftMouseDragged:
        view->MouseDragged(event);
        return nullptr;
    case PEventType::RightMouseDragged:
        view->RightMouseDragged(event);
        return nullptr;
    case PEventType::MouseEntered:
    case PEventType::MouseExited: {
        // Only the capturing view hears of entering and leaving.
        auto* mouse = dynamic_cast<PMouseEvent*>(event);
        PTrackingArea* area = mouse ? mouse->GetTrackingArea() : nullptr;
        return area && area->GetOwner() == view.Get() ? event : nullptr;
    }
    // Cursor updates are dropped for the whole capture, the captured view's own included.
    case PEventType::CursorUpdate:
        return nullptr;
    default:
        return event;
    }
}

PEvent* LCocoaMouseCaptureImpl::GlobalMonitor::HandleEvent(PEvent* event)
{
    PRef<PView> view;
    view.Set(SharedMouseCapture().m_view);
    if (view && event->GetType() == PEventType::LeftMouseDown)
        view->MouseDown(event);
    return event;
}

// True only if the capture belongs to the root view's handler; one held by a handler of another
// view in the window does not count.
bool LMacWindow::IsCaptured() const
{
    LMouseHandler* holder = LCocoaMouseCaptureImpl::SharedMouseCapture().GetCapture();
    auto* root = dynamic_cast<LCocoaViewBase*>(m_rootView);
    return holder && root && root->GetMouseHandler() == holder;
}

// The pointer.

void LMouseGetPosition(LPoint& point)
{
    // The 1 x 1 point rectangle whose top edge is at the pointer.
    const PPoint mouse = PApplication::Get().GetMouseLocation();
    const PRect pixels = LMacWindow::ConvertScreenRectPointsToPixels(PRectMake(mouse.x, mouse.y - 1, 1, 1), nullptr);
    if (pixels.size.width <= 0 || pixels.size.height <= 0) {
        point.x = point.y = 0;
        return;
    }
    point.x = LPaintTruncate(std::lround(pixels.origin.x));
    point.y = LPaintTruncate(std::lround(pixels.origin.y));
}

bool LMouseGetLocationInView(PView* view, PPoint& inView, PPoint& inWindow)
{
    PWindow* window = view ? view->GetWindow() : nullptr;
    if (!window)
        return false;
    const PPoint screen = PApplication::Get().GetMouseLocation();
    // A rectangle of zero size carries the point, as the window converts rectangles. The result is
    // also the input for the view's conversion, where a null view stands for window coordinates.
    inWindow = window->ConvertRectFromScreen(PRect{screen, PSize{}}).origin;
    inView = view->ConvertPointFromView(inWindow, nullptr);
    return true;
}

void LMouseGetRect(LRectangle& rect, PView* view)
{
    int left = 0, top = 0;
    if (view) {
        PPoint p, inWindow;
        if (!LMouseGetLocationInView(view, p, inWindow))
            return;
        const double scale = LMacWindow::GetBackingScaleFactor(view);
        left = LPaintTruncate(p.x * scale);
        top = LPaintTruncate(p.y * scale);
    } else {
        LPoint point;
        LMouseGetPosition(point);
        left = point.x;
        top = point.y;
    }
    rect.left = left;
    rect.top = top;
    rect.right = left + 11;
    rect.bottom = top + 17;
}
