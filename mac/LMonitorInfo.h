#pragma once

#include "mac/LPaintTypes.h"

class PView;

// The monitor of a window.
class LMonitorInfo {
public:
    // The visible frame, in screen pixels, of the monitor that holds the
    // view's window; the primary monitor when the view has no window or
    // its window lies on no screen (a frame kept from a monitor that is
    // gone); all zero without screens.
    static void GetMonitorRect(PView* view, LRectangle& rect);
};
