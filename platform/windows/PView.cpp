/*
 * Keeps a tree of views with their frames, flips and bounds origins, and converts, draws and clips
 * through it. A parent holds one reference to each child, while children point back without one.
 * Setters store the new value first and then report through Changed to the view's own peer or the
 * window's. Damage collects in one dirty rectangle until a display pass draws it. Loops that call
 * overridable code work on a retained copy of the children.
 */
#include "platform/windows/PView.h"

#include "platform/windows/PToolTip.h"

#include <algorithm>
#include <cmath>

#include "platform/drawing/PGC.h"
#include "platform/core/PNotificationCenter.h"
#include "platform/windows/PWindow.h"

const char* const PViewFrameDidChangeNotification = "PViewFrameDidChangeNotification";
const char* const PViewBoundsDidChangeNotification = "PViewBoundsDidChangeNotification";

PView::PView(PRect frame) : m_frame(frame) {}

PView::~PView()
{
    for (PView* child : m_subviews) {
        // The back pointer is cleared before the release, since a child held elsewhere lives on
        // and must not climb into a destroyed parent.
        child->m_superview = nullptr;
        child->Release();
    }
    m_subviews.clear();
    for (Associated& entry : m_associated)
        ReleaseAssociated(entry);
    DiscardCursorRects();
    ReleaseTrackingAreas();
    delete m_peer;
}

void PView::Changed(unsigned changes)
{
    if (m_peer) {
        m_peer->ViewChanged(this, changes);
        return;
    }
    // Views without a peer of their own are drawn by their window's.
    PWindow* const window = GetWindow();
    if (window && window->GetPeer())
        window->GetPeer()->ViewChanged(this, changes);
}

void PView::SetFrame(PRect frame)
{
    // An equal frame is not reported, so an observer that sets the same frame again does not start
    // an endless round of notifications.
    if (frame.origin.x == m_frame.origin.x && frame.origin.y == m_frame.origin.y &&
        frame.size.width == m_frame.size.width && frame.size.height == m_frame.size.height)
        return;
    m_frame = frame;
    Changed(PViewChangeFrame);
    FrameDidChange();
}

void PView::SetFrameOrigin(PPoint origin)
{
    SetFrame(PRect{origin, m_frame.size});
}

void PView::SetFrameSize(PSize size)
{
    SetFrame(PRect{m_frame.origin, size});
}

void PView::FrameDidChange()
{
    PNotificationCenter::GetDefault().Post(PViewFrameDidChangeNotification, this);
}

void PView::AddSubview(PView* view)
{
    // The last test refuses a view that already contains this one; adding it would close a loop
    // and the climbs through m_superview would not end.
    if (!view || view == this || IsDescendantOf(view))
        return;
    // Retained before the removal, which gives up the former parent's reference and could
    // otherwise destroy the view. This reference then becomes the new parent's. Adding a present
    // child again moves it to the end of the list.
    view->Retain();
    view->RemoveFromSuperview();
    view->m_superview = this;
    m_subviews.push_back(view);
    Changed(PViewChangeHierarchy);
    view->Changed(PViewChangeHierarchy);
}

void PView::RemoveFromSuperview()
{
    PView* parent = m_superview;
    if (!parent)
        return;
    // Looked up while still attached, because GetWindow climbs through m_superview. The focus must
    // leave before the subtree does, or the window would keep a first responder that is no longer
    // in it.
    PWindow* window = GetWindow();
    if (window && window->GetFirstResponder() && window->GetFirstResponder()->IsDescendantOf(this))
        window->MakeFirstResponder(nullptr);
    auto it = std::find(parent->m_subviews.begin(), parent->m_subviews.end(), this);
    if (it != parent->m_subviews.end())
        parent->m_subviews.erase(it);
    m_superview = nullptr;
    // The parent is told separately: once detached, this view no longer reaches the window through
    // it.
    parent->Changed(PViewChangeHierarchy);
    Changed(PViewChangeHierarchy);
    // Gives up the parent's reference and may destroy this view, so nothing may follow it.
    Release();
}

// A view counts as its own descendant. A null ancestor gives false.
bool PView::IsDescendantOf(const PView* ancestor) const
{
    for (const PView* v = this; v; v = v->m_superview)
        if (v == ancestor)
            return true;
    return false;
}

PWindow* PView::GetWindow() const
{
    const PView* v = this;
    while (v->m_superview)
        v = v->m_superview;
    // Only the top view's link counts, so a subtree that is not attached to a content view has no
    // window.
    return v->m_contentWindow;
}

// Depth first, with the view itself before its children: the first match in that order wins when
// tags repeat.
PView* PView::FindViewWithTag(int tag)
{
    if (m_tag == tag)
        return this;
    for (PView* child : m_subviews)
        if (PView* found = child->FindViewWithTag(tag))
            return found;
    return nullptr;
}

void PView::SetHidden(bool hidden)
{
    if (m_hidden == hidden)
        return;
    m_hidden = hidden;
    Changed(PViewChangeHidden);
    // The hooks run for this view alone; descendants keep their own flag and learn of it through
    // IsHiddenOrHasHiddenAncestor.
    if (hidden)
        ViewDidHide();
    else
        ViewDidUnhide();
}

bool PView::IsHiddenOrHasHiddenAncestor() const
{
    for (const PView* v = this; v; v = v->m_superview)
        if (v->m_hidden)
            return true;
    return false;
}

void PView::SetNeedsDisplay(bool needs)
{
    if (!needs) {
        ClearNeedsDisplay();
        return;
    }
    SetNeedsDisplayInRect(GetBounds());
}

void PView::SetNeedsDisplayInRect(PRect rect)
{
    rect = PRectStandardize(rect);
    // Grows to the box around both areas, gaps included: (0, 0, 10, 10) and (20, 5, 10, 10) become
    // (0, 0, 30, 15). It is not cut to the bounds here; DisplayRectInContext does that.
    if (m_needsDisplay) {
        const double x0 = std::min(m_dirty.origin.x, rect.origin.x);
        const double y0 = std::min(m_dirty.origin.y, rect.origin.y);
        const double x1 = std::max(m_dirty.origin.x + m_dirty.size.width, rect.origin.x + rect.size.width);
        const double y1 = std::max(m_dirty.origin.y + m_dirty.size.height, rect.origin.y + rect.size.height);
        m_dirty = PRectMake(x0, y0, x1 - x0, y1 - y0);
    } else {
        m_dirty = rect;
    }
    m_needsDisplay = true;
    ++m_displayRequests;
    Changed(PViewChangeDisplay);
}

void PView::ClearNeedsDisplay()
{
    m_needsDisplay = false;
    m_dirty = PRect{};
}

void PView::SetToolTip(const char* text)
{
    const char* now = text ? text : "";
    // The same text again changes nothing, so it does not hide a tooltip that shows or restart its
    // wait.
    if (m_toolTip == now)
        return;
    m_toolTip = now;
    Changed(PViewChangeToolTip);
    PToolTipViewChanged(this);
}

void PView::RegisterForDraggedTypes(const char* const* types, size_t count)
{
    // Replaces the earlier list. Null entries are skipped, so later indices can be lower than in
    // the caller's array, and a null array leaves the list empty.
    m_draggedTypes.clear();
    for (size_t i = 0; types && i < count; ++i)
        if (types[i])
            m_draggedTypes.emplace_back(types[i]);
}

const char* PView::GetRegisteredDraggedType(size_t index) const
{
    return index < m_draggedTypes.size() ? m_draggedTypes[index].c_str() : nullptr;
}

PPoint PView::ToWindow(PPoint point) const
{
    // Up the chain to the top view, then into window coordinates, where
    // the top view's frame is its place in the content area (y up).
    PPoint p = point;
    const PView* v = this;
    for (;;) {
        const PView* parent = v->m_superview;
        // The bounds origin comes off first, because the flip below mirrors within the frame's
        // height and needs a point relative to the frame. Example: in a flipped view with frame
        // (10, 20, 100, 50), directly in an unflipped top view at the origin, (5, 5) becomes (5,
        // 45) and then (15, 65).
        p.x -= v->m_boundsOrigin.x;
        p.y -= v->m_boundsOrigin.y;
        if (v->IsFlipped())
            p.y = v->m_frame.size.height - p.y; // to y up within v
        if (!parent) {
            p.x += v->m_frame.origin.x;
            p.y += v->m_frame.origin.y;
            return p;
        }
        // v's frame is in parent coordinates; p is y up within v.
        if (parent->IsFlipped()) {
            p.x += v->m_frame.origin.x;
            p.y = v->m_frame.origin.y + (v->m_frame.size.height - p.y);
        } else {
            p.x += v->m_frame.origin.x;
            p.y += v->m_frame.origin.y;
        }
        v = parent;
    }
}

PPoint PView::FromWindow(PPoint point) const
{
    // The inverse of ToWindow, from the top view down to this one.
    std::vector<const PView*> chain;
    for (const PView* v = this; v; v = v->m_superview)
        chain.push_back(v);
    const PView* top = chain.back();
    PPoint p{point.x - top->m_frame.origin.x, point.y - top->m_frame.origin.y};
    if (top->IsFlipped())
        p.y = top->m_frame.size.height - p.y;
    p.x += top->m_boundsOrigin.x;
    p.y += top->m_boundsOrigin.y;
    // Each round goes from chain[i] to its child chain[i - 1], undoing the steps of ToWindow in
    // reverse order: (15, 65) from the example there gives (5, 45) and then (5, 5). A top view has
    // a chain of one and skips the loop.
    for (size_t i = chain.size() - 1; i > 0; --i) {
        const PView* parent = chain[i];
        const PView* child = chain[i - 1];
        // p is in parent coordinates; to y up within child.
        p.x -= child->m_frame.origin.x;
        if (parent->IsFlipped())
            p.y = child->m_frame.size.height - (p.y - child->m_frame.origin.y);
        else
            p.y -= child->m_frame.origin.y;
        if (child->IsFlipped())
            p.y = child->m_frame.size.height - p.y;
        p.x += child->m_boundsOrigin.x;
        p.y += child->m_boundsOrigin.y;
    }
    return p;
}

PPoint PView::ConvertPointToView(PPoint point, const PView* view) const
{
    // Goes by way of window coordinates, so the result has meaning only when both views share a
    // top view or window. A null view stands for the window itself.
    const PPoint w = ToWindow(point);
    return view ? view->FromWindow(w) : w;
}

PPoint PView::ConvertPointFromView(PPoint point, const PView* view) const
{
    const PPoint w = view ? view->ToWindow(point) : point;
    return FromWindow(w);
}

namespace {
PRect PViewRectFromCorners(PPoint a, PPoint b)
{
    // A flip swaps which corner is lower, so the origin is taken from the minima. In the ToWindow
    // example the corners (0, 0) and (10, 10) land on (10, 70) and (20, 60), giving (10, 60, 10,
    // 10).
    return PRectMake(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}
} // namespace

PRect PView::ConvertRectToView(PRect rect, const PView* view) const
{
    const PPoint a = ConvertPointToView(rect.origin, view);
    const PPoint b = ConvertPointToView(
        PPointMake(rect.origin.x + rect.size.width, rect.origin.y + rect.size.height), view);
    return PViewRectFromCorners(a, b);
}

PRect PView::ConvertRectFromView(PRect rect, const PView* view) const
{
    const PPoint a = ConvertPointFromView(rect.origin, view);
    const PPoint b = ConvertPointFromView(
        PPointMake(rect.origin.x + rect.size.width, rect.origin.y + rect.size.height), view);
    return PViewRectFromCorners(a, b);
}

// Keys are compared by address, not by content. The result points into the vector and is void
// after an entry is added or removed.
PView::Associated* PView::FindAssociated(const void* key)
{
    for (Associated& entry : m_associated)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

const PView::Associated* PView::FindAssociated(const void* key) const
{
    for (const Associated& entry : m_associated)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

void PView::ReleaseAssociated(Associated& entry)
{
    // Kind 1 is an object, 2 a plain pointer and 3 a number; only an object carries a reference.
    if (entry.kind == 1 && entry.object)
        entry.object->Release();
    entry.object = nullptr;
}

void PView::SetAssociatedObject(const void* key, PObject* object)
{
    if (!object) {
        RemoveAssociatedValue(key);
        return;
    }
    // Retained before the old entry is released, since it may be the very same object with no
    // other reference.
    object->Retain();
    Associated* entry = FindAssociated(key);
    if (!entry) {
        m_associated.push_back(Associated{});
        entry = &m_associated.back();
        entry->key = key;
    } else {
        ReleaseAssociated(*entry);
    }
    *entry = Associated{key, object, nullptr, 0, 1};
}

PObject* PView::GetAssociatedObject(const void* key) const
{
    const Associated* entry = FindAssociated(key);
    // A key that holds another kind of value answers null, as if it were not set.
    return entry && entry->kind == 1 ? entry->object : nullptr;
}

void PView::SetAssociatedPointer(const void* key, void* pointer)
{
    if (!pointer) {
        RemoveAssociatedValue(key);
        return;
    }
    Associated* entry = FindAssociated(key);
    if (!entry) {
        m_associated.push_back(Associated{});
        entry = &m_associated.back();
    } else {
        ReleaseAssociated(*entry);
    }
    *entry = Associated{key, nullptr, pointer, 0, 2};
}

void* PView::GetAssociatedPointer(const void* key) const
{
    const Associated* entry = FindAssociated(key);
    return entry && entry->kind == 2 ? entry->pointer : nullptr;
}

void PView::SetAssociatedNumber(const void* key, int64_t number)
{
    // Zero is stored like any other number, unlike a null object or pointer, which removes the
    // entry.
    Associated* entry = FindAssociated(key);
    if (!entry) {
        m_associated.push_back(Associated{});
        entry = &m_associated.back();
    } else {
        ReleaseAssociated(*entry);
    }
    *entry = Associated{key, nullptr, nullptr, number, 3};
}

int64_t PView::GetAssociatedNumber(const void* key, int64_t fallback) const
{
    const Associated* entry = FindAssociated(key);
    return entry && entry->kind == 3 ? entry->number : fallback;
}

bool PView::HasAssociatedValue(const void* key) const
{
    return FindAssociated(key) != nullptr;
}

void PView::RemoveAssociatedValue(const void* key)
{
    for (auto it = m_associated.begin(); it != m_associated.end(); ++it) {
        if (it->key == key) {
            // Released after the entry is gone, so that a destructor that
            // reaches back into this store sees it consistent.
            Associated dead = *it;
            m_associated.erase(it);
            ReleaseAssociated(dead);
            return;
        }
    }
}

void PView::SetPeer(PViewPeer* peer)
{
    if (peer == m_peer)
        return;
    delete m_peer;
    m_peer = peer;
}

// Drawing of views that paint themselves.

void PView::SetBoundsOrigin(PPoint origin)
{
    // An infinite or NaN origin would spread into every conversion through this view, so the old
    // one stays.
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y))
        return;
    if (origin.x == m_boundsOrigin.x && origin.y == m_boundsOrigin.y)
        return;
    m_boundsOrigin = origin;
    Changed(PViewChangeBounds);
    if (m_postsBoundsChanges)
        PNotificationCenter::GetDefault().Post(PViewBoundsDidChangeNotification, this);
}

void PView::SetOpaque(bool opaque)
{
    if (opaque == m_opaque)
        return;
    m_opaque = opaque;
    Changed(PViewChangeOpaque);
}

namespace {

bool PViewRectIsEmpty(PRect r)
{
    // Written as a negation so that a NaN size counts as empty too.
    return !(r.size.width > 0) || !(r.size.height > 0);
}

// From a parent's coordinates into a child's: the child's frame is in the
// parent's coordinates; the flips differ when one is flipped and the other
// is not.
PAffineTransform PViewChildTransform(const PView* parent, const PView* child)
{
    const PRect f = child->GetFrame();
    const PRect b = child->GetBounds();
    PAffineTransform t = PAffineTransformIdentity();
    // With differing flips y is mirrored within the frame: for the frame (10, 20, 100, 50) a
    // child's y of 5 becomes 70 - 5 = 65. With equal flips the frame's origin is simply added.
    if (parent->IsFlipped() != child->IsFlipped())
        t = PAffineTransformMake(1, 0, 0, -1, f.origin.x, f.origin.y + f.size.height);
    else
        t = PAffineTransformMake(1, 0, 0, 1, f.origin.x, f.origin.y);
    // Then the bounds origin: child point p sits at p - origin of the frame.
    const PAffineTransform shift = PAffineTransformMake(1, 0, 0, 1, -b.origin.x, -b.origin.y);
    // The shift applies first. With a bounds origin of (0, 30), the child point (5, 35) is first
    // moved to (5, 5) and then placed in the frame.
    return PAffineTransformConcat(shift, t);
}

PRect PViewRectToChild(PRect rect, const PView* child)
{
    // Through the inverse of the child transform, as a bounding box.
    const PAffineTransform t = PAffineTransformInvert(PViewChildTransform(child->GetSuperview(), child));
    const PPoint a = PPointApplyAffineTransform(rect.origin, t);
    const PPoint c = PPointApplyAffineTransform(
        PPointMake(rect.origin.x + rect.size.width, rect.origin.y + rect.size.height), t);
    return PRectMake(std::min(a.x, c.x), std::min(a.y, c.y), std::abs(c.x - a.x), std::abs(c.y - a.y));
}
} // namespace

void PView::DisplayRectInContext(PRect rect, PGC* gc)
{
    rect = PRectIntersection(rect, GetBounds());
    if (!gc || m_hidden || PViewRectIsEmpty(rect))
        return;
    PGCSaveGState(gc);
    // The clip holds for this view's own drawing only. Each child sets its own from the part of
    // rect that falls within its bounds.
    PGCClipToRect(gc, rect);
    DrawRect(gc, rect);
    PGCRestoreGState(gc);
    // A copy: drawing may change the hierarchy.
    std::vector<PView*> children = m_subviews;
    for (PView* child : children)
        child->Retain();
    for (PView* child : children) {
        // Checked again, since DrawRect or an earlier sibling may have removed or hidden this
        // child. Its extra reference is released either way. Later children are drawn over earlier
        // ones.
        if (child->m_superview == this && !child->m_hidden) {
            const PRect inChild = PViewRectToChild(rect, child);
            PGCSaveGState(gc);
            PGCConcatCTM(gc, PViewChildTransform(this, child));
            child->ClearNeedsDisplay();
            child->DisplayRectInContext(inChild, gc);
            PGCRestoreGState(gc);
        }
        child->Release();
    }
    ClearNeedsDisplay();
}

void PView::DisplayIfNeeded(PGC* gc)
{
    // A hidden view returns before its damage is cleared, so the dirty area is still there when it
    // is shown again.
    if (!gc || m_hidden)
        return;
    if (m_needsDisplay) {
        // Copied first, because ClearNeedsDisplay empties m_dirty.
        const PRect dirty = m_dirty;
        ClearNeedsDisplay();
        DisplayRectInContext(dirty, gc);
    }
    std::vector<PView*> children = m_subviews;
    for (PView* child : children)
        child->Retain();
    // Visited even when this view had nothing to draw, since a descendant can be dirty on its own.
    for (PView* child : children) {
        if (child->m_superview == this && !child->m_hidden) {
            PGCSaveGState(gc);
            PGCConcatCTM(gc, PViewChildTransform(this, child));
            child->DisplayIfNeeded(gc);
            PGCRestoreGState(gc);
        }
        child->Release();
    }
}

PAffineTransform PView::GetDrawingTransform(double scale) const
{
    // A scale below 1, NaN or infinity counts as 1.
    if (!(scale >= 1) || !std::isfinite(scale))
        scale = 1;
    const PRect b = GetBounds();
    // A flipped view is mirrored in device units: with height 50 and scale 2, y = 5 goes to 100 -
    // 10 = 90.
    PAffineTransform t = IsFlipped()
                             ? PAffineTransformMake(scale, 0, 0, -scale, 0, m_frame.size.height * scale)
                             : PAffineTransformMake(scale, 0, 0, scale, 0, 0);
    return PAffineTransformConcat(PAffineTransformMake(1, 0, 0, 1, -b.origin.x, -b.origin.y), t);
}

void PView::Display()
{
    ++m_immediateDisplays;
    Changed(PViewChangeDisplayNow);
    ClearNeedsDisplay();
}

PRect PView::GetVisibleRect() const
{
    if (!IsInHierarchy() || IsHiddenOrHasHiddenAncestor())
        return PRect{};
    // Up the chain, clipping by each ancestor's bounds in its own
    // coordinates, then back down into this view's.
    std::vector<const PView*> chain;
    // Example without flips: bounds of 100 by 200 in a frame at y = -80 cover -80 to 120 in the
    // parent. Cut to a parent 100 high that leaves 0 to 100, which comes back as 80 to 180 in this
    // view.
    PRect r = GetBounds();
    for (const PView* v = this; v->m_superview; v = v->m_superview) {
        const PAffineTransform t = PViewChildTransform(v->m_superview, v);
        const PPoint a = PPointApplyAffineTransform(r.origin, t);
        const PPoint c =
            PPointApplyAffineTransform(PPointMake(r.origin.x + r.size.width, r.origin.y + r.size.height), t);
        r = PRectIntersection(
            PRectMake(std::min(a.x, c.x), std::min(a.y, c.y), std::abs(c.x - a.x), std::abs(c.y - a.y)),
            v->m_superview->GetBounds());
        if (PViewRectIsEmpty(r))
            return PRect{};
        chain.push_back(v);
    }
    // Runs from the topmost child down to this view, the reverse of the climb.
    for (size_t i = chain.size(); i > 0; --i)
        r = PViewRectToChild(r, chain[i - 1]);
    r = PRectIntersection(r, GetBounds());
    return PViewRectIsEmpty(r) ? PRect{} : r;
}

void PView::ScrollRectBy(PRect rect, PSize delta)
{
    m_lastScrollDelta = delta;
    Changed(PViewChangeScrollRect);
}

bool PView::InLiveResize() const
{
    const PWindow* window = GetWindow();
    return window && window->InLiveResize();
}

void PView::ViewDidEndLiveResizeTree()
{
    // The hook may drop the last outside reference, so the view holds itself until its children
    // are done. Children in the copy are told even if a hook has removed them meanwhile.
    Retain();
    ViewDidEndLiveResize();
    std::vector<PView*> children = m_subviews;
    for (PView* child : children)
        child->Retain();
    for (PView* child : children) {
        child->ViewDidEndLiveResizeTree();
        child->Release();
    }
    Release();
}

void PView::AddCursorRect(PRect rect, PObject* cursor)
{
    if (!cursor)
        return;
    // One reference per entry: a cursor used for two rectangles is retained twice.
    cursor->Retain();
    m_cursorRects.emplace_back(PRectStandardize(rect), cursor);
}

void PView::DiscardCursorRects()
{
    std::vector<std::pair<PRect, PObject*>> dead;
    // The list is emptied before the releases, so a cursor's destructor that reaches back here
    // finds no entry that is about to go.
    dead.swap(m_cursorRects);
    for (auto& entry : dead)
        entry.second->Release();
}

PRect PView::GetCursorRect(unsigned long index) const
{
    return index < m_cursorRects.size() ? m_cursorRects[index].first : PRect{};
}

// The cursor is not retained for the caller and may go with DiscardCursorRects. An index past the
// end gives null.
PObject* PView::GetCursorRectCursor(unsigned long index) const
{
    return index < m_cursorRects.size() ? m_cursorRects[index].second : nullptr;
}
