#pragma once

class LCocoaViewBase;
class LDragDropHandler;
class LDragSource;
class LDropTarget;
class LMouseHandler;
class PEvent;
class PTrackingArea;
class PView;

// What a window-system view does with mouse events: the state its event
// methods keep and the handlers they feed. One per LCocoaViewBase; the
// view passes itself to every call.
class LCocoaViewRouting {
public:
    // The view that owns the routing; the routing goes with it.
    explicit LCocoaViewRouting(PView* owner) : m_owner(owner) {}
    ~LCocoaViewRouting();
    LCocoaViewRouting(const LCocoaViewRouting&) = delete;
    LCocoaViewRouting& operator=(const LCocoaViewRouting&) = delete;

    LMouseHandler* GetMouseHandler() const { return m_mouseHandler; }
    // A different handler replaces the tracking area; a handler gets one
    // and, with the pointer already inside, an immediate entering.
    void SetMouseHandler(LCocoaViewBase* view, LMouseHandler* handler);
    LDragSource* GetDragSource() const { return m_dragSource; }
    void SetDragSource(LDragSource* source) { m_dragSource = source; }
    LDropTarget* GetDropTarget() const { return m_dropTarget; }
    void SetDropTarget(LDropTarget* target) { m_dropTarget = target; }
    LDragDropHandler* GetDragDropHandler() const { return m_dragDropHandler; }
    void SetDragDropHandler(LDragDropHandler* handler) { m_dragDropHandler = handler; }
    PTrackingArea* GetTrackingArea() const { return m_trackingArea; }

    bool IsMouseDown() const { return m_mouseDown; }
    bool IsMouseIn() const { return m_mouseIn; }
    bool IsMouseDragging() const { return m_mouseDragging; }

    // The view that drags now (one for the application), or null.
    static PView* GetDraggedView() { return s_currentDraggedView; }
    static void SetDraggedView(PView* view) { s_currentDraggedView = view; }

    // The event methods; each passes what it does not take to the
    // platform's (PView's) handling.
    void MouseDown(LCocoaViewBase* view, PEvent* event);
    void RightMouseDown(LCocoaViewBase* view, PEvent* event);
    void MouseUp(LCocoaViewBase* view, PEvent* event);
    void RightMouseUp(LCocoaViewBase* view, PEvent* event);
    void MouseDragged(LCocoaViewBase* view, PEvent* event);
    void RightMouseDragged(LCocoaViewBase* view, PEvent* event);
    void MouseMoved(LCocoaViewBase* view, PEvent* event);
    void MouseEntered(LCocoaViewBase* view, PEvent* event);
    void MouseExited(LCocoaViewBase* view, PEvent* event);
    void ScrollWheel(LCocoaViewBase* view, PEvent* event);
    void UpdateTrackingAreas(LCocoaViewBase* view);

private:
    // The view goes away: the handler's platform part is destroyed, every
    // handler forgotten and the tracking area removed.
    void Teardown();
    void ButtonUp(LCocoaViewBase* view, PEvent* event, bool right);
    void Dragged(LCocoaViewBase* view, PEvent* event);
    void EnteredOrExited(LCocoaViewBase* view, PEvent* event, bool entered);
    void ReplaceTrackingArea(PView* view, bool create);

    PView* m_owner;
    LMouseHandler* m_mouseHandler = nullptr;
    LDragSource* m_dragSource = nullptr;
    LDropTarget* m_dropTarget = nullptr;
    LDragDropHandler* m_dragDropHandler = nullptr;
    PTrackingArea* m_trackingArea = nullptr; // one reference
    bool m_mouseDown = false;
    bool m_mouseIn = false;
    bool m_mouseDragging = false;

    static PView* s_currentDraggedView;
};
