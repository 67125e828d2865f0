#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/drawing/PGeometry.h"
#include "platform/core/PItems.h"
#include "platform/core/PObject.h"

class PDraggingInfo;
class PEvent;
class PGC;
class PTrackingArea;
class PView;
class PWindow;

// What changed on a view, for the backend that mirrors it.
enum PViewChange : unsigned {
    PViewChangeFrame = 1,
    PViewChangeHidden = 2,
    PViewChangeHierarchy = 4,
    PViewChangeDisplay = 8,
    PViewChangeEnabled = 16,
    PViewChangeToolTip = 32,
    // Drawing and scrolling of views that paint themselves.
    PViewChangeBounds = 64,
    PViewChangeDisplayNow = 128,
    PViewChangeScrollRect = 256,
    PViewChangeOpaque = 512,
};

// The backend's side of a view; the view owns it and tells it what
// changed. Null in the null backend.
class PViewPeer {
public:
    virtual ~PViewPeer() = default;
    virtual void ViewChanged(PView* view, unsigned changes) = 0;
};

// The name of the notification a view posts on the default centre when its
// frame changes (the view is the object).
extern const char* const PViewFrameDidChangeNotification;
// Posted when the bounds origin moves (a clip view scrolling).
extern const char* const PViewBoundsDidChangeNotification;

// A rectangle of a window's content: its frame is in its superview's
// coordinates. Views are flipped (y grows downwards from the top-left of
// the bounds) unless a subclass says otherwise. A view retains its
// subviews; the superview and window links are weak.
class PView : public PObject {
public:
    explicit PView(PRect frame = PRect{});

    // Geometry.
    PRect GetFrame() const { return m_frame; }
    // Posts PViewFrameDidChangeNotification and calls FrameDidChange when
    // the frame is different.
    void SetFrame(PRect frame);
    void SetFrameOrigin(PPoint origin);
    void SetFrameSize(PSize size);
    PRect GetBounds() const
    {
        return PRectMake(m_boundsOrigin.x, m_boundsOrigin.y, m_frame.size.width, m_frame.size.height);
    }
    virtual bool IsFlipped() const { return true; }
    // Called after the frame changed, and by whoever needs a view to
    // behave as if it had.
    virtual void FrameDidChange();

    // Hierarchy.
    PView* GetSuperview() const { return m_superview; }
    // Back to front; the run changes with the next subview added or
    // removed.
    PItems<PView*> GetSubviews() const { return m_subviews; }
    // Retains the view and removes it from its former superview first.
    void AddSubview(PView* view);
    void RemoveFromSuperview();
    bool IsDescendantOf(const PView* ancestor) const;
    // The window whose content holds this view; null outside one.
    PWindow* GetWindow() const;
    // True when the view is the content view of a window or below one.
    bool IsInHierarchy() const { return GetWindow() != nullptr; }
    // The first view in this subtree (this one included), depth first,
    // with the tag.
    PView* FindViewWithTag(int tag);

    int GetTag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    bool IsHidden() const { return m_hidden; }
    void SetHidden(bool hidden);
    bool IsHiddenOrHasHiddenAncestor() const;

    // Redisplay requests; the count is for tests.
    void SetNeedsDisplay(bool needs = true);
    void SetNeedsDisplayInRect(PRect rect);
    bool GetNeedsDisplay() const { return m_needsDisplay; }
    PRect GetDirtyRect() const { return m_dirty; }
    uint64_t GetDisplayRequestCount() const { return m_displayRequests; }
    void ClearNeedsDisplay();

    // The enabled capability: views that have an enabled state answer true
    // from RespondsToEnabled and override the pair.
    virtual bool RespondsToEnabled() const { return false; }
    virtual bool IsEnabled() const { return true; }
    virtual void SetEnabled(bool enabled) {}

    // Keyboard focus.
    virtual bool AcceptsFirstResponder() const { return false; }
    virtual bool BecomeFirstResponder() { return true; }
    virtual bool ResignFirstResponder() { return true; }
    // Views that edit text (fields, text views) answer true: panels
    // swallow key equivalents while one of them has the focus.
    virtual bool IsTextEditingView() const { return false; }
    // A key for the window's key equivalents (a button's Return): the
    // shown subviews in turn, front first; true when one took it.
    virtual bool PerformKeyEquivalent(PEvent* event);

    // Empty, never null, without a tip.
    const char* GetToolTip() const { return m_toolTip.c_str(); }
    void SetToolTip(const char* text);

    // Conversion between this view and another of the same window; a null
    // view means the window's coordinates (points, y up, origin at the
    // bottom-left corner of the content area).
    PPoint ConvertPointToView(PPoint point, const PView* view) const;
    PPoint ConvertPointFromView(PPoint point, const PView* view) const;
    PRect ConvertRectToView(PRect rect, const PView* view) const;
    PRect ConvertRectFromView(PRect rect, const PView* view) const;

    // Mouse events (PMouseEvent.h). A view that does not take one passes
    // it to its superview.
    virtual void MouseDown(PEvent* event);
    virtual void MouseUp(PEvent* event);
    virtual void RightMouseDown(PEvent* event);
    virtual void RightMouseUp(PEvent* event);
    virtual void MouseMoved(PEvent* event);
    virtual void MouseDragged(PEvent* event);
    virtual void RightMouseDragged(PEvent* event);
    virtual void MouseEntered(PEvent* event);
    virtual void MouseExited(PEvent* event);
    virtual void ScrollWheel(PEvent* event);
    // Tracking areas (retained) report entering, leaving and moving.
    void AddTrackingArea(PTrackingArea* area);
    void RemoveTrackingArea(PTrackingArea* area);
    const std::vector<PTrackingArea*>& GetTrackingAreas() const { return m_trackingAreas; }
    // The deepest shown view of this subtree under the point (window
    // coordinates), the frontmost subview first; null outside the bounds.
    PView* HitTest(PPoint windowPoint);
    // Called when the visible part changed; areas are made again here.
    virtual void UpdateTrackingAreas() {}
    void ReleaseTrackingAreas();

    // The associated-object store: values under an address key. An object
    // is retained; a pointer is not; a number is a plain value. Setting a
    // key replaces what was under it; a null object or pointer removes it.
    void SetAssociatedObject(const void* key, PObject* object);
    PObject* GetAssociatedObject(const void* key) const;
    void SetAssociatedPointer(const void* key, void* pointer);
    void* GetAssociatedPointer(const void* key) const;
    void SetAssociatedNumber(const void* key, int64_t number);
    // The fallback when nothing is stored.
    int64_t GetAssociatedNumber(const void* key, int64_t fallback = 0) const;
    bool HasAssociatedValue(const void* key) const;
    void RemoveAssociatedValue(const void* key);

    // The backend's peer (owned).
    PViewPeer* GetPeer() const { return m_peer; }
    void SetPeer(PViewPeer* peer);

    // Dragging destination: the backend calls these on the view under a
    // drag of a type the view registered. The operations are PDragOperation
    // bits; a plain view takes nothing.
    // Replaces the types registered before; null entries are skipped.
    void RegisterForDraggedTypes(const char* const* types, size_t count);
    void UnregisterDraggedTypes() { m_draggedTypes.clear(); }
    size_t GetRegisteredDraggedTypeCount() const { return m_draggedTypes.size(); }
    // Null past the end.
    const char* GetRegisteredDraggedType(size_t index) const;
    virtual unsigned DraggingEntered(PDraggingInfo* info) { return 0; }
    virtual unsigned DraggingUpdated(PDraggingInfo* info) { return 0; }
    virtual void DraggingExited(PDraggingInfo* info) {}
    virtual void DraggingEnded(PDraggingInfo* info) {}
    virtual bool PrepareForDragOperation(PDraggingInfo* info) { return false; }
    virtual bool PerformDragOperation(PDraggingInfo* info) { return false; }

    // Called by the window when the view becomes or stops being its
    // content view.
    void SetContentWindow(PWindow* window) { m_contentWindow = window; }
    PWindow* GetContentWindow() const { return m_contentWindow; }

    // Drawing of views that paint themselves. The bounds origin is the
    // point of this view's coordinates at the frame's top-left (flipped)
    // or bottom-left corner; a clip view scrolls by moving it. Moving it
    // posts PViewBoundsDidChangeNotification when the view posts them.
    void SetBoundsOrigin(PPoint origin);
    bool GetPostsBoundsChangedNotifications() const { return m_postsBoundsChanges; }
    void SetPostsBoundsChangedNotifications(bool posts) { m_postsBoundsChanges = posts; }
    virtual bool IsOpaque() const { return m_opaque; }
    virtual void SetOpaque(bool opaque);
    bool GetWantsLayer() const { return m_wantsLayer; }
    void SetWantsLayer(bool wants) { m_wantsLayer = wants; }
    // The view's own content. The context's CTM maps this view's
    // coordinates (points) and its clip is the dirty rectangle.
    virtual void DrawRect(PGC* gc, PRect dirty) {}
    // Draws this view in the rectangle (its coordinates) and every shown
    // subview that the rectangle meets; the context's CTM maps this view's
    // coordinates. The graphics state is as before afterwards.
    void DisplayRectInContext(PRect rect, PGC* gc);
    // Draws what is marked for display in this tree and clears the marks;
    // the CTM as for DisplayRectInContext.
    void DisplayIfNeeded(PGC* gc);
    // The CTM that maps this view's coordinates into a bitmap of its frame
    // size times the scale (device y up).
    PAffineTransform GetDrawingTransform(double scale) const;
    // Redraws at once: the backend draws before returning. Counted for
    // tests; the null backend has nothing to draw into.
    void Display();
    uint64_t GetImmediateDisplayCount() const { return m_immediateDisplays; }
    // The part of the bounds that no ancestor clips away; empty outside a
    // window and while hidden.
    PRect GetVisibleRect() const;
    // Moves the pixels drawn in the rectangle by the offset (the backend
    // copies them); the last request is kept for tests.
    void ScrollRectBy(PRect rect, PSize delta);
    PSize GetLastScrollDelta() const { return m_lastScrollDelta; }
    // Called when the view's own hidden flag changes.
    virtual void ViewDidHide() {}
    virtual void ViewDidUnhide() {}
    // True while the view's window is being resized by the user; at the
    // end the window calls ViewDidEndLiveResize on its whole content tree.
    bool InLiveResize() const;
    virtual void ViewDidEndLiveResize() {}
    void ViewDidEndLiveResizeTree();
    // Cursor rectangles: the cursor (retained) shown over parts of the
    // view. The window asks a view to make them again through
    // ResetCursorRects when they became invalid.
    virtual void ResetCursorRects() {}
    void AddCursorRect(PRect rect, PObject* cursor);
    void DiscardCursorRects();
    unsigned long GetCursorRectCount() const { return static_cast<unsigned long>(m_cursorRects.size()); }
    PRect GetCursorRect(unsigned long index) const;
    PObject* GetCursorRectCursor(unsigned long index) const;

protected:
    ~PView() override;
    void Changed(unsigned changes);

private:
    struct Associated {
        const void* key = nullptr;
        PObject* object = nullptr;
        void* pointer = nullptr;
        int64_t number = 0;
        int kind = 0; // 1 object, 2 pointer, 3 number
    };
    Associated* FindAssociated(const void* key);
    const Associated* FindAssociated(const void* key) const;
    void ReleaseAssociated(Associated& entry);
    // The offset and flip of this view's coordinates in the window's.
    PPoint ToWindow(PPoint point) const;
    PPoint FromWindow(PPoint point) const;

    PRect m_frame;
    PView* m_superview = nullptr;
    PWindow* m_contentWindow = nullptr;
    std::vector<PView*> m_subviews;
    int m_tag = 0;
    bool m_hidden = false;
    bool m_needsDisplay = false;
    PRect m_dirty{};
    uint64_t m_displayRequests = 0;
    std::string m_toolTip;
    std::vector<Associated> m_associated;
    PViewPeer* m_peer = nullptr;
    // Drawing of views that paint themselves.
    PPoint m_boundsOrigin{};
    bool m_postsBoundsChanges = false;
    bool m_opaque = false;
    bool m_wantsLayer = false;
    uint64_t m_immediateDisplays = 0;
    PSize m_lastScrollDelta{};
    std::vector<std::pair<PRect, PObject*>> m_cursorRects;
    std::vector<PTrackingArea*> m_trackingAreas;
    std::vector<std::string> m_draggedTypes;
};
