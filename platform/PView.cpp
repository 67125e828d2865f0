/*
 * Keeps a tree of views in which a parent holds one reference on each child, while the child
 * points back at its parent without owning it. State setters store the new value first and then
 * report a change bit through Changed to the peer, if one is set. Points and rectangles pass
 * between views by way of window coordinates, so ToWindow and FromWindow must stay exact inverses.
 * A keyed side list holds values attached to a view, each entry tagged by kind: 1 a retained
 * object, 2 a plain pointer, 3 a number.
 */
#include "platform/PView.h"

#include <algorithm>

#include "platform/PNotificationCenter.h"
#include "platform/PWindow.h"

const char* const PViewFrameDidChangeNotification = "PViewFrameDidChangeNotification";

PView::PView(PRect frame) : m_frame(frame) {}

PView::~PView()
{
    // A child may outlive this view when someone else holds a reference, so its back pointer is
    // cleared before the parent's reference is given up.
    for (PView* child : m_subviews) {
        child->m_superview = nullptr;
        child->Release();
    }
    m_subviews.clear();
    for (Associated& entry : m_associated)
        ReleaseAssociated(entry);
    ReleaseTrackingAreas();
    delete m_peer;
}

void PView::Changed(unsigned changes)
{
    if (m_peer)
        m_peer->ViewChanged(this, changes);
}

void PView::SetFrame(PRect frame)
{
    // An unchanged frame tells neither the peer nor the observers, so a handler that sets the same
    // frame again does not loop. SetFrameOrigin and SetFrameSize pass through here and share the
    // test.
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
    // IsDescendantOf(view) refuses a view that already contains this one. Such a cycle would make
    // the walks along m_superview endless.
    if (!view || view == this || IsDescendantOf(view))
        return;
    // Retained before it leaves the old parent, whose reference may be the last one. The new
    // reference then belongs to this view. Adding a view that is already a child moves it to the
    // end of the list.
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
    // The window is found through the chain of superviews, so this must happen while the view is
    // still linked. A first responder anywhere in the leaving subtree is given up.
    PWindow* window = GetWindow();
    if (window && window->GetFirstResponder() && window->GetFirstResponder()->IsDescendantOf(this))
        window->MakeFirstResponder(nullptr);
    auto it = std::find(parent->m_subviews.begin(), parent->m_subviews.end(), this);
    if (it != parent->m_subviews.end())
        parent->m_subviews.erase(it);
    m_superview = nullptr;
    parent->Changed(PViewChangeHierarchy);
    Changed(PViewChangeHierarchy);
    // Gives up the parent's reference, which may destroy this view, so no member may be touched
    // afterwards.
    Release();
}

// A view counts as its own descendant; a null ancestor gives false.
bool PView::IsDescendantOf(const PView* ancestor) const
{
    for (const PView* v = this; v; v = v->m_superview)
        if (v == ancestor)
            return true;
    return false;
}

// Only the top view's m_contentWindow is read, so moving a subtree needs no update in the views
// below.
PWindow* PView::GetWindow() const
{
    const PView* v = this;
    while (v->m_superview)
        v = v->m_superview;
    return v->m_contentWindow;
}

// Searches depth first, the view itself before its children, so the first of several equal tags
// wins.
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

// Dirty areas merge into one bounding rectangle, which may cover more than was asked for: (0, 0,
// 10, 10) joined with (20, 5, 10, 10) gives (0, 0, 30, 15). The far edges are origin plus size,
// which is why the rectangle is standardized first.
void PView::SetNeedsDisplayInRect(PRect rect)
{
    rect = PRectStandardize(rect);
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
    // Counts each request, even one inside the area already dirty, and ClearNeedsDisplay does not
    // reset it.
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
    m_toolTip = text ? text : "";
    Changed(PViewChangeToolTip);
}

PPoint PView::ToWindow(PPoint point) const
{
    // Up the chain to the top view, then into window coordinates, where
    // the top view's frame is its place in the content area (y up).
    PPoint p = point;
    const PView* v = this;
    for (;;) {
        const PView* parent = v->m_superview;
        // In a flipped view of frame (10, 20, 100, 50), the point (5, 5) becomes y 45 here. An
        // unflipped parent then gives (15, 65), a flipped one (15, 25).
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
    // The chain starts with this view and ends with the top one, so the walk runs backwards; for a
    // view without a superview it does nothing.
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
    }
    return p;
}

// A null view stands for window coordinates, here and in ConvertPointFromView. Two views need a
// common top view for the result to mean anything.
PPoint PView::ConvertPointToView(PPoint point, const PView* view) const
{
    const PPoint w = ToWindow(point);
    return view ? view->FromWindow(w) : w;
}

PPoint PView::ConvertPointFromView(PPoint point, const PView* view) const
{
    const PPoint w = view ? view->ToWindow(point) : point;
    return FromWindow(w);
}

namespace {
// Flipping can swap the upper and lower corner, so the rectangle is rebuilt from the smaller
// coordinates: corners (0, 50) and (30, 10) give (0, 10, 30, 40).
PRect PViewRectFromCorners(PPoint a, PPoint b)
{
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

// The result points into the list; use it before entries are added or removed.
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
    // Retained before the old value is released, as both may be the same object with no other
    // owner.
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
    return entry && entry->kind == 1 ? entry->object : nullptr;
}

void PView::SetAssociatedPointer(const void* key, void* pointer)
{
    // A null pointer is stored as no entry at all, so HasAssociatedValue then answers false. The
    // number 0 is kept as a real entry.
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
    Associated* entry = FindAssociated(key);
    if (!entry) {
        m_associated.push_back(Associated{});
        entry = &m_associated.back();
    } else {
        ReleaseAssociated(*entry);
    }
    *entry = Associated{key, nullptr, nullptr, number, 3};
}

// The fallback also answers for a key that holds an object or a pointer, since a key has one kind
// at a time.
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

// Takes ownership: the old peer is deleted here and the last one by the destructor. Setting the
// current peer again must return early, or it would be deleted while still in use.
void PView::SetPeer(PViewPeer* peer)
{
    if (peer == m_peer)
        return;
    delete m_peer;
    m_peer = peer;
}
