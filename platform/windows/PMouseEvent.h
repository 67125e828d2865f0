#pragma once

#include <cstdint>

#include "platform/drawing/PGeometry.h"
#include "platform/windows/PKeyboard.h"
#include "platform/core/PObject.h"
#include "platform/windows/PRunLoop.h"

class PView;
class PWindow;

// Tracking-area options.
enum PTrackingAreaOptions : unsigned {
    PTrackingMouseEnteredAndExited = 0x01,
    PTrackingMouseMoved = 0x02,
    PTrackingCursorUpdate = 0x04,
    PTrackingActiveWhenFirstResponder = 0x10,
    PTrackingActiveInKeyWindow = 0x20,
    PTrackingActiveInActiveApp = 0x40,
    PTrackingActiveAlways = 0x80,
    PTrackingAssumeInside = 0x100,
    PTrackingInVisibleRect = 0x200,
    PTrackingEnabledDuringMouseDrag = 0x400,
};

// A region of a view that reports the pointer entering, leaving and
// moving; the owner is the view it reports to (not retained).
class PTrackingArea : public PObject {
public:
    PTrackingArea(PRect rect, unsigned options, PView* owner) : m_rect(rect), m_options(options), m_owner(owner) {}
    PRect GetRect() const { return m_rect; }
    unsigned GetOptions() const { return m_options; }
    PView* GetOwner() const { return m_owner; }

private:
    PRect m_rect;
    unsigned m_options;
    PView* m_owner;
};

// A mouse, drag, enter, exit or scroll-wheel event. The location is in
// the window's coordinates (points, y up from the bottom-left corner of
// the frame; the pointer over a pixel is at the pixel's bottom-left
// corner); without a window it is in screen points.
class PMouseEvent : public PEvent {
public:
    PMouseEvent(PEventType type, PWindow* window, PPoint location, uint64_t modifierFlags = 0, int clickCount = 1);

    // The modifier flags are the event's (GetModifierFlags, the
    // PEventModifierFlag... bits).
    PPoint GetLocationInWindow() const { return m_location; }
    int GetClickCount() const { return m_clickCount; }
    // 0 left, 1 right, 2 and up the others.
    int GetButtonNumber() const;

    // Scroll-wheel deltas in points (precise, from a trackpad) or in lines.
    void SetScrollingDeltas(double dx, double dy, bool precise);
    double GetScrollingDeltaX() const { return m_deltaX; }
    double GetScrollingDeltaY() const { return m_deltaY; }
    bool HasPreciseScrollingDeltas() const { return m_precise; }

    // Entered and exited events: the area that reported them (retained).
    PTrackingArea* GetTrackingArea() const { return m_trackingArea.Get(); }
    void SetTrackingArea(PTrackingArea* area) { m_trackingArea.Set(area); }

private:
    PPoint m_location;
    int m_clickCount;
    double m_deltaX = 0;
    double m_deltaY = 0;
    bool m_precise = false;
    PRef<PTrackingArea> m_trackingArea;
};
