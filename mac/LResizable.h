#pragma once

#include "platform/PGeometry.h"

class LMacWindow;
class PWindow;

// The resize handler of a resizable window, as its window delegate calls
// it. The dialogs that resize give it effect; every hook is harmless here.
class LResizable {
public:
    virtual ~LResizable() = default;
    // Lays the controls out again for the window's client size; false when
    // nothing was laid out.
    virtual bool RelayoutControls(LMacWindow& window) { return false; }
    virtual void EvWindowWillMiniaturize(PWindow* window) {}
    virtual bool EvWindowShouldZoom(PWindow* window, PRect newFrame) { return true; }
    // After a live resize, with the frame before it.
    virtual void EvWindowDidResize(PWindow* window, PRect previousFrame) {}
};
