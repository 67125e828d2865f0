/*
 * Takes a window's mouse events to the views they concern and keeps track of the tracking areas
 * the pointer is in. SendMouseEvent is the way in: a press is hit-tested and its view remembered,
 * and the drags and the release of that button go to the same view. UpdateTrackingAreas compares
 * the areas under the pointer with m_inside and queues the crossings, which come back through
 * SendMouseEvent with their area set. Pairs in m_inside and remembered press views hold references
 * that ReleaseMouseState drops. Key equivalents walk the same view tree.
 */
#include <algorithm>
#include <new>

#include "platform/windows/PApplication.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/windows/PToolTip.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

// The delivery of mouse events and key equivalents inside a window.

namespace {

bool PWindowMouseRectContains(PRect r, PPoint p)
{
    // The near edges belong to the rectangle and the far ones do not, so a point on the border of
    // two adjoining rectangles is in one of them. With origin 0 and width 10, x = 0 is inside and
    // x = 10 is outside.
    return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y &&
           p.y < r.origin.y + r.size.height;
}

// Whether an area reports now, by its activity options.
bool PWindowMouseAreaActive(const PTrackingArea* area, const PWindow* window)
{
    const unsigned options = area->GetOptions();
    // The widest option is tested first: an area that also asks for the key window still reports
    // while the window is not key.
    if (options & (PTrackingActiveAlways | PTrackingActiveInActiveApp))
        return true;
    if (options & PTrackingActiveInKeyWindow)
        return window->IsKeyWindow();
    if (options & PTrackingActiveWhenFirstResponder)
        return window->IsKeyWindow() && window->GetFirstResponder() == area->GetOwner();
    // An area with none of these options does not report at all.
    return false;
}

// Adds the view's own areas before those of its subviews. A hidden view cuts off its whole
// subtree. The pairs are plain pointers without references, good as long as the tree does not
// change.
void PWindowMouseCollectAreas(PView* view, std::vector<std::pair<PView*, PTrackingArea*>>& out)
{
    if (view->IsHidden())
        return;
    for (PTrackingArea* area : view->GetTrackingAreas())
        out.emplace_back(view, area);
    for (PView* child : view->GetSubviews())
        PWindowMouseCollectAreas(child, out);
}

bool PWindowMouseOwnsArea(const PView* view, const PTrackingArea* area)
{
    const std::vector<PTrackingArea*>& areas = view->GetTrackingAreas();
    return std::find(areas.begin(), areas.end(), area) != areas.end();
}

// Entering and leaving are events of their own: they pass the loop's
// monitors (a capture may keep them from other views) before they reach
// the area's owner.
void PWindowMouseQueueCrossing(PWindow* window, PEventType type, PTrackingArea* area, PPoint location)
{
    PMouseEvent* event =
        new (std::nothrow) PMouseEvent(type, window, location, PKeyboardGetCurrentModifierFlags(), 0);
    // Without memory the crossing is dropped, while the caller's record of the areas goes on as
    // usual.
    if (!event)
        return;
    event->SetTrackingArea(area);
    PRunLoopGetMain().QueueEvent(event);
    event->Release();
}

} // namespace

// Asks the subviews from last to first and stops at the first that takes the event. The view
// itself takes nothing here, so false means that nobody below it did.
bool PView::PerformKeyEquivalent(PEvent* event)
{
    if (m_hidden)
        return false;
    // A view asked below may add or remove subviews, which would invalidate iterators into
    // m_subviews, so the loop walks a copy.
    std::vector<PView*> children = m_subviews;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        PRef<PView> keep;
        keep.Set(*it);
        if ((*it)->GetSuperview() == this && (*it)->PerformKeyEquivalent(event))
            return true;
    }
    return false;
}

bool PWindow::PerformKeyEquivalent(PEvent* event)
{
    // The reference keeps the content view alive through the call, even if a handler replaces it.
    // A window without one answers false.
    PRef<PView> content;
    content.Set(m_contentView);
    return content && content->PerformKeyEquivalent(event);
}

// The point stays in window coordinates all the way down and each view converts it for itself.
// Since the bounds are tested before the subviews, a part of a subview that sticks out of its
// parent cannot be hit.
PView* PView::HitTest(PPoint windowPoint)
{
    if (m_hidden || !PWindowMouseRectContains(GetBounds(), ConvertPointFromView(windowPoint, nullptr)))
        return nullptr;
    // The last subview is asked first and so wins where siblings overlap.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it)
        if (PView* hit = (*it)->HitTest(windowPoint))
            return hit;
    return this;
}

void PWindow::SetMouseDownView(PView*& slot, PView* view)
{
    // Retain comes before release because both may be the same view, whose last reference could
    // otherwise go in between.
    if (view)
        view->Retain();
    if (slot)
        slot->Release();
    slot = view;
}

// Lets go of the references without queuing exits. Slots and list are left empty, so a second call
// finds nothing to release.
void PWindow::ReleaseMouseState()
{
    PToolTipWindowClosing(this);
    SetMouseDownView(m_mouseDownView, nullptr);
    SetMouseDownView(m_rightMouseDownView, nullptr);
    for (auto& [view, area] : m_inside) {
        area->Release();
        view->Release();
    }
    m_inside.clear();
}

// With inside false no areas are collected, so the areas held are left, apart from those a drag
// freezes.
void PWindow::UpdateTrackingAreas(PPoint location, bool inside, bool dragging)
{
    std::vector<std::pair<PView*, PTrackingArea*>> areas;
    if (m_contentView && inside)
        PWindowMouseCollectAreas(m_contentView, areas);
    if (inside)
        for (PView* view : m_titleBarViews)
            PWindowMouseCollectAreas(view, areas);
    if (PView* band = GetToolbarView(); band && inside)
        PWindowMouseCollectAreas(band, areas);
    auto contains = [&](PView* view, PTrackingArea* area) {
        if (!PWindowMouseAreaActive(area, this))
            return false;
        // With this option the area's own rectangle is ignored and the part of the view visible
        // now counts instead.
        const PRect rect = (area->GetOptions() & PTrackingInVisibleRect) ? view->GetVisibleRect() : area->GetRect();
        return PWindowMouseRectContains(rect, view->ConvertPointFromView(location, nullptr));
    };
    // Those left first, then those entered, as the pointer goes.
    std::vector<std::pair<PView*, PTrackingArea*>> still;
    for (auto& [view, area] : m_inside) {
        // The view may have changed windows or dropped the area since it was entered. Such a pair
        // is released without an exit event.
        const bool owned = view->GetWindow() == this && PWindowMouseOwnsArea(view, area);
        // During a drag an area without the drag option neither leaves nor enters. Dragging from
        // such an area A to another, B, changes nothing until the release, whose update queues A's
        // exit and then B's entry.
        const bool frozen = dragging && !(area->GetOptions() & PTrackingEnabledDuringMouseDrag);
        if (owned && (frozen || (inside && contains(view, area)))) {
            // The references move along with the pair, so nothing is retained here.
            still.emplace_back(view, area);
            continue;
        }
        if (owned && (area->GetOptions() & PTrackingMouseEnteredAndExited))
            PWindowMouseQueueCrossing(this, PEventType::MouseExited, area, location);
        area->Release();
        view->Release();
    }
    m_inside.swap(still);
    for (auto& [view, area] : areas) {
        if (std::find(m_inside.begin(), m_inside.end(), std::make_pair(view, area)) != m_inside.end())
            continue;
        if (dragging && !(area->GetOptions() & PTrackingEnabledDuringMouseDrag))
            continue;
        if (!contains(view, area))
            continue;
        // These references last until the pair is left, even if the view tree changes before that.
        view->Retain();
        area->Retain();
        m_inside.emplace_back(view, area);
        // An area that does not want crossings is still recorded, since mouse moves are handed out
        // by m_inside.
        if (area->GetOptions() & PTrackingMouseEnteredAndExited)
            PWindowMouseQueueCrossing(this, PEventType::MouseEntered, area, location);
    }
}

void PWindow::SendMouseEvent(PEvent* event)
{
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    if (!mouse || m_ignoresMouse || m_closed)
        return;
    // A handler may close the window and drop its last reference; the members used after the
    // handler need it alive.
    PRef<PWindow> hold;
    hold.Set(this);
    const PPoint location = mouse->GetLocationInWindow();
    // The view that got the press, while it is still in this window.
    auto pressed = [this](PView* view) { return view && view->GetWindow() == this ? view : nullptr; };
    auto under = [&]() -> PView* {
        for (auto it = m_titleBarViews.rbegin(); it != m_titleBarViews.rend(); ++it)
            if (PView* hit = (*it)->HitTest(location))
                return hit;
        if (PView* band = GetToolbarView())
            if (PView* hit = band->HitTest(location))
                return hit;
        return m_contentView ? m_contentView->HitTest(location) : nullptr;
    };
    PRef<PView> target;
    switch (mouse->GetType()) {
    case PEventType::LeftMouseDown:
    case PEventType::RightMouseDown: {
        PToolTipDismiss();
        target.Set(under());
        if (!target)
            return;
        const bool left = mouse->GetType() == PEventType::LeftMouseDown;
        // Each button has its own slot, so both can be down over different views.
        SetMouseDownView(left ? m_mouseDownView : m_rightMouseDownView, target.Get());
        if (left && target->AcceptsFirstResponder() && m_firstResponder != target.Get())
            MakeFirstResponder(target.Get());
        if (left)
            target->MouseDown(event);
        else
            target->RightMouseDown(event);
        return;
    }
    case PEventType::LeftMouseDragged:
        UpdateTrackingAreas(location, true, true);
        // The drag goes to the pressed view even when the pointer is over another one by now.
        target.Set(pressed(m_mouseDownView));
        if (target)
            target->MouseDragged(event);
        return;
    case PEventType::RightMouseDragged:
        UpdateTrackingAreas(location, true, true);
        target.Set(pressed(m_rightMouseDownView));
        if (target)
            target->RightMouseDragged(event);
        return;
    case PEventType::LeftMouseUp:
        target.Set(pressed(m_mouseDownView));
        // The target already holds its own reference, so emptying the slot cannot destroy the view
        // before its handler runs.
        SetMouseDownView(m_mouseDownView, nullptr);
        if (target)
            target->MouseUp(event);
        UpdateTrackingAreas(location, true, false);
        return;
    case PEventType::RightMouseUp:
        target.Set(pressed(m_rightMouseDownView));
        SetMouseDownView(m_rightMouseDownView, nullptr);
        if (target)
            target->RightMouseUp(event);
        UpdateTrackingAreas(location, true, false);
        return;
    case PEventType::MouseMoved: {
        PToolTipPointerMoved(this, under());
        UpdateTrackingAreas(location, true, false);
        // Each view whose area wants moves hears of it once.
        std::vector<PView*> told;
        const std::vector<std::pair<PView*, PTrackingArea*>> inside = m_inside;
        for (const auto& [view, area] : inside) {
            if (!(area->GetOptions() & PTrackingMouseMoved) ||
                std::find(told.begin(), told.end(), view) != told.end() || view->GetWindow() != this)
                continue;
            told.push_back(view);
            PRef<PView> keep;
            keep.Set(view);
            view->MouseMoved(event);
        }
        return;
    }
    case PEventType::MouseEntered:
    case PEventType::MouseExited:
        // An event with an area is a crossing queued by UpdateTrackingAreas. Exits are not looked
        // up in m_inside, because the area was taken out of it when the exit was queued.
        if (PTrackingArea* area = mouse->GetTrackingArea()) {
            // A crossing of one area, for the view of this window that has
            // it now (the area does not keep its owner alive); an entering
            // the pointer has left again meanwhile is stale.
            if (mouse->GetType() == PEventType::MouseEntered &&
                std::none_of(m_inside.begin(), m_inside.end(), [area](const auto& e) { return e.second == area; }))
                return;
            std::vector<std::pair<PView*, PTrackingArea*>> areas;
            if (m_contentView)
                PWindowMouseCollectAreas(m_contentView, areas);
            for (PView* view : m_titleBarViews)
                PWindowMouseCollectAreas(view, areas);
            if (PView* band = GetToolbarView())
                PWindowMouseCollectAreas(band, areas);
            for (const auto& [view, held] : areas)
                if (held == area) {
                    target.Set(view);
                    break;
                }
            if (!target)
                return;
            if (mouse->GetType() == PEventType::MouseEntered)
                target->MouseEntered(event);
            else
                target->MouseExited(event);
            return;
        }
        // The pointer crossed the window's edge.
        if (mouse->GetType() == PEventType::MouseExited)
            PToolTipPointerMoved(this, nullptr);
        // Leaving with a button held counts as a drag, so areas without the drag option stay
        // entered until the release.
        UpdateTrackingAreas(location, mouse->GetType() == PEventType::MouseEntered,
                            PApplication::Get().GetPressedMouseButtons() != 0);
        return;
    case PEventType::ScrollWheel:
        PToolTipDismiss();
        target.Set(under());
        if (target)
            target->ScrollWheel(event);
        return;
    default:
        return;
    }
}
