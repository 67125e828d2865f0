#pragma once

#include "mac/drawing/LPaintTypes.h"
#include "platform/drawing/PGeometry.h"
#include "platform/windows/PRunLoop.h"

class LCocoaViewBase;
class LMacWindow;
class PEvent;
class PView;

using LWindow = LMacWindow;

// Mouse input of a view in integer pixels relative to the view. The view
// turns platform events into the Ev... calls below; each answers whether
// it took the event (the defaults do not).
class LMouseHandler {
public:
    static constexpr int kWheelNotchDelta = 8;

    LMouseHandler() = default;
    LMouseHandler(const LMouseHandler&) = delete;
    LMouseHandler& operator=(const LMouseHandler&) = delete;
    virtual ~LMouseHandler();

    virtual bool EvMouseIn() { return false; }
    virtual bool EvMouseOut() { return false; }
    virtual bool EvLButtonDown(int x, int y) { return false; }
    virtual bool EvDoubleClick(int x, int y) { return false; }
    virtual bool EvLButtonUp(int x, int y) { return false; }
    virtual bool EvRButtonUp(int x, int y) { return false; }
    virtual bool EvRButtonDown(int x, int y) { return false; }
    virtual bool EvMouseMove(int x, int y) { return false; }
    virtual bool EvMouseHover(int x, int y) { return false; }
    // delta is in pixels; one notch of a wheel that turns in lines gives
    // kWheelNotchDelta.
    virtual bool EvMouseWheel(int x, int y, int delta) { return false; }
    virtual bool EvMouseHWheel(int x, int y, int delta) { return false; }

    // Attaches the handler to the view; without a view nothing is kept but
    // the null view.
    void MouseHandlerInit(LWindow& window, LCocoaViewBase* view);
    // Removes the event monitor and detaches from the view.
    void MouseHandlerDestroy();
    LWindow* GetWindow() const { return m_window; }
    LCocoaViewBase* GetView() const { return m_view; }
    // An event monitor of the main loop owned by the handler (one
    // reference), removed at teardown.
    PObject* GetEventMonitor() const { return m_eventMonitor; }
    void SetEventMonitor(PObject* monitor);

    // The event's position in the view's pixels; false when the handler
    // is not attached or the point lies above a content view.
    bool MousePositionGet(PEvent* event, int& x, int& y);

    // Entry points of the view's event methods.
    bool EvMouseDown(PEvent* event);
    bool EvMouseUp(PEvent* event);
    bool EvRightMouseDown(PEvent* event);
    bool EvRightMouseUp(PEvent* event);
    bool EvMouseMoved(PEvent* event);
    bool EvMouseWheel(PEvent* event);

private:
    LWindow* m_window = nullptr;
    LCocoaViewBase* m_view = nullptr;
    PObject* m_eventMonitor = nullptr;
};

// The one mouse capture of the application: while a handler holds it,
// every mouse event goes to the capturing view wherever the pointer is,
// and a click in another application reaches it too.
class LCocoaMouseCaptureImpl {
public:
    static LCocoaMouseCaptureImpl& SharedMouseCapture();

    // Moves the capture to the handler and its view (retained while held).
    void SetCaptureCocoaView(LMouseHandler* handler, PView* view);
    LMouseHandler* GetCapture() const { return m_mouseHandler; }
    PView* GetCaptureView() const { return m_view; }
    void ReleaseCapture();

private:
    LCocoaMouseCaptureImpl() = default;
    ~LCocoaMouseCaptureImpl() = default;

    // The local monitor: mouse events go to the capturing view.
    class LocalMonitor : public PEventMonitorHandler {
    public:
        PEvent* HandleEvent(PEvent* event) override;
    };
    // The global monitor: clicks in other applications.
    class GlobalMonitor : public PEventMonitorHandler {
    public:
        PEvent* HandleEvent(PEvent* event) override;
    };

    LMouseHandler* m_mouseHandler = nullptr;
    PView* m_view = nullptr;              // one reference while captured
    PObject* m_lclEvMonitor = nullptr;    // one reference
    PRunLoop* m_monitorLoop = nullptr;    // where the local monitor is; one reference
    PObject* m_glbEvMonitor = nullptr;    // one reference
    LocalMonitor m_local;
    GlobalMonitor m_global;
};

// The event mask of the capture's local monitor: buttons, moves, drags,
// entering, leaving and cursor updates.
constexpr uint64_t kLMouseCaptureEventMask = 0x203FE;

// The pointer in screen pixels; (0, 0) without screens.
void LMouseGetPosition(LPoint& point);
// An 11 x 17 pixel rectangle at the pointer: in the view's pixels for a
// view in a window, in screen pixels without a view; unchanged for a view
// outside a window.
void LMouseGetRect(LRectangle& rect, PView* view);
// The pointer in the view's coordinates (points) and in its window's;
// false when the view is in no window.
bool LMouseGetLocationInView(PView* view, PPoint& inView, PPoint& inWindow);
