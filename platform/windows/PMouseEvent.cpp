/*
 * Builds mouse events and derives their button from the event type.
 */
#include "platform/windows/PMouseEvent.h"

PMouseEvent::PMouseEvent(PEventType type, PWindow* window, PPoint location, uint64_t modifierFlags, int clickCount)
    : PEvent(type, window), m_location(location), m_clickCount(clickCount)
{
    // Mouse events carry an empty string and key code 0; only the modifier flags matter.
    SetKeyInfo("", modifierFlags, 0);
}

// The type alone decides: the other-button types all give 2, and types without a button give 0,
// like the left one.
int PMouseEvent::GetButtonNumber() const
{
    switch (GetType()) {
    case PEventType::LeftMouseDown:
    case PEventType::LeftMouseUp:
    case PEventType::LeftMouseDragged:
        return 0;
    case PEventType::RightMouseDown:
    case PEventType::RightMouseUp:
    case PEventType::RightMouseDragged:
        return 1;
    case PEventType::OtherMouseDown:
    case PEventType::OtherMouseUp:
    case PEventType::OtherMouseDragged:
        return 2;
    default:
        return 0;
    }
}

void PMouseEvent::SetScrollingDeltas(double dx, double dy, bool precise)
{
    m_deltaX = dx;
    m_deltaY = dy;
    m_precise = precise;
}
