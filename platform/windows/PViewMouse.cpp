/*
 * Passes a mouse event that a view does not override up the superview links until an override
 * takes it or the topmost view, which has no superview, lets it drop. Entering and leaving stop at
 * the view that was called. The same views hold their tracking areas in a list with one reference
 * per entry, so adding, removing and clearing must keep list and references in step.
 */
#include <algorithm>

#include "platform/windows/PMouseEvent.h"
#include "platform/windows/PView.h"

// The responder chain of mouse events: up the superviews.
void PView::MouseDown(PEvent* event)
{
    if (m_superview)
        m_superview->MouseDown(event);
}

void PView::MouseUp(PEvent* event)
{
    if (m_superview)
        m_superview->MouseUp(event);
}

void PView::RightMouseDown(PEvent* event)
{
    if (m_superview)
        m_superview->RightMouseDown(event);
}

void PView::RightMouseUp(PEvent* event)
{
    if (m_superview)
        m_superview->RightMouseUp(event);
}

void PView::MouseMoved(PEvent* event)
{
    if (m_superview)
        m_superview->MouseMoved(event);
}

void PView::MouseDragged(PEvent* event)
{
    if (m_superview)
        m_superview->MouseDragged(event);
}

void PView::RightMouseDragged(PEvent* event)
{
    if (m_superview)
        m_superview->RightMouseDragged(event);
}

// Entering and leaving concern the area's owner only.
void PView::MouseEntered(PEvent* event) {}

void PView::MouseExited(PEvent* event) {}

void PView::ScrollWheel(PEvent* event)
{
    if (m_superview)
        m_superview->ScrollWheel(event);
}

void PView::AddTrackingArea(PTrackingArea* area)
{
    // A null or already listed area is ignored, so adding one twice takes one reference and a
    // single removal undoes it.
    if (!area || std::find(m_trackingAreas.begin(), m_trackingAreas.end(), area) != m_trackingAreas.end())
        return;
    area->Retain();
    m_trackingAreas.push_back(area);
}

void PView::RemoveTrackingArea(PTrackingArea* area)
{
    auto it = std::find(m_trackingAreas.begin(), m_trackingAreas.end(), area);
    if (it == m_trackingAreas.end())
        return;
    // The entry goes first, so the list holds no pointer to an area that the release may destroy.
    m_trackingAreas.erase(it);
    area->Release();
}

void PView::ReleaseTrackingAreas()
{
    for (PTrackingArea* area : m_trackingAreas)
        area->Release();
    m_trackingAreas.clear();
}
