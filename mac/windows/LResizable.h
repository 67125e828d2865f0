#pragma once

#include "platform/drawing/PGeometry.h"

class LMacWindow;
class PWindow;

// The resize handler of a resizable window, as its window delegate calls
// it: it lays the controls out again when the size changes, can pass each
// live resize to the window as a sizing message, and can turn zooming and
// miniaturising into commands. The classes that use it set the messages
// and commands.
class LResizable {
public:
    LResizable() = default;
    virtual ~LResizable() = default;
    // Lays the controls out for a client area of w x h pixels.
    virtual bool LayoutControls(int w, int h) = 0;
    virtual void EvBoundsChanged() {}
    virtual void GetMinSizePixels(int& w, int& h) const
    {
        w = m_minWidth;
        h = m_minHeight;
    }

    // Fits the window into its screen and lays the controls out for its
    // client size; false when nothing was laid out.
    virtual bool RelayoutControls(LMacWindow& window);
    // A miniaturize command above 0 goes to the owner.
    virtual void EvWindowWillMiniaturize(PWindow* window);
    // False when a zoom or un-zoom command took the zoom's place.
    virtual bool EvWindowShouldZoom(PWindow* window, PRect newFrame);
    // After a live resize, with the frame before it.
    virtual void EvWindowDidResize(PWindow* window, PRect previousFrame);

    // The edge being dragged, from the new and the previous frame (y up):
    // 1 left, 2 right, 3 top, 6 bottom, 4 top-left, 5 top-right,
    // 7 bottom-left, 8 bottom-right, 0 none of them.
    static int DraggedEdge(PRect frame, PRect previous);

    LMacWindow* GetOwner() const { return m_owner; }

protected:
    bool IsOwnerWindow(PWindow* window) const;

    LMacWindow* m_owner = nullptr;
    int m_lastWidth = 0;
    int m_lastHeight = 0;
    int m_sizingMessage = -1;
    int m_zoomCommand = -1;
    int m_unzoomCommand = -1;
    int m_miniaturizeCommand = -1;
    int m_minWidth = 0;
    int m_minHeight = 0;
    bool m_applyingSizing = false;
};
