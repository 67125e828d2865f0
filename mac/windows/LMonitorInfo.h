#pragma once

#include "mac/drawing/LPaintTypes.h"

class PView;

// The monitor of a window.
class LMonitorInfo {
public:
    // The visible frame, in screen pixels, of the monitor that holds the
    // view's window; the primary monitor when the view has no window or
    // its window lies on no screen (a frame kept from a monitor that is
    // gone); all zero without screens.
    static void GetMonitorRect(PView* view, LRectangle& rect);
    // The full frame, in screen pixels, of screen index - 1 (index 0 is
    // the first screen); with more than one screen index 0 gives the union
    // of every screen that mirrors no other one. Empty for an index out of
    // range.
    static void GetMonitorRect(int index, LRectangle& rect);
};
