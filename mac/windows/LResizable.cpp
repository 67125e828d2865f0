/*
 * Reacts to the resizing, zooming and miniaturizing of the window that m_owner points to. A resize
 * can first be offered to the window as a sizing message whose receiver may change the rectangle;
 * then the controls are laid out if the size differs from the last one, and the window is redrawn.
 * Messages, frame changes and layout can all run other code, so the owner is tested again after
 * such steps.
 */
#include "mac/windows/LResizable.h"

#include <cmath>

#include "mac/windows/LMacWindow.h"
#include "mac/windows/LMacWindowManager.h"
#include "mac/windows/LScreenCoordinates.h"
#include "platform/windows/PBackend.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

namespace {

// Exact comparison without tolerance: the smallest difference in any value counts as another
// frame.
bool LResizableSameRect(PRect a, PRect b)
{
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
           a.size.height == b.size.height;
}

// Inside the screen's visible frame where it fits, every edge moved
// inwards onto the screen's pixels.
PRect LResizableFitToScreen(PRect frame, PScreen* screen)
{
    const PRect v = screen->GetVisibleFrame();
    const double vTop = v.origin.y + v.size.height;
    // Only the top edge is brought back: with vTop 875, a frame at y 100 and 800 high moves to y
    // 75. The other sides are not checked against the visible frame.
    if (frame.origin.y + frame.size.height > vTop)
        frame.origin.y = vTop - frame.size.height;
    const double s = LScreenGetScale(screen);
    // At scale 2 a left edge of 10.3 is pixel 20.6 and becomes 21, or 10.5 points, while a right
    // edge of 110.3 becomes 220, or 110. The 1e-9 keeps an edge that is on a pixel but for
    // rounding error from losing a whole one.
    const double x0 = std::ceil(frame.origin.x * s - 1e-9) / s, y0 = std::ceil(frame.origin.y * s - 1e-9) / s;
    const double x1 = std::floor((frame.origin.x + frame.size.width) * s + 1e-9) / s;
    const double y1 = std::floor((frame.origin.y + frame.size.height) * s + 1e-9) / s;
    return PRectMake(x0, y0, x1 - x0, y1 - y0);
}

} // namespace

void LMacWindow::ResizableHandlerSet(LResizable* handler)
{
    if (m_manager)
        m_manager->SetResizableHandler(handler);
}

bool LResizable::IsOwnerWindow(PWindow* window) const
{
    if (!m_owner || !m_owner->GetRootView() || !m_owner->GetRootView()->IsInHierarchy() || m_owner->IsClosing())
        return false;
    return window && window == m_owner->GetCocoaWindow();
}

bool LResizable::RelayoutControls(LMacWindow& window)
{
    if (!window.IsInitialised() || !window.IsWindowValid())
        return false;
    PWindow* platform = window.GetCocoaWindow();
    PScreen* screen = platform ? platform->GetScreen() : nullptr;
    if (!screen)
        return false;
    const PRect fitted = LResizableFitToScreen(platform->GetFrame(), screen);
    // SetFrame can set off another resize, so it is called only for a frame that really changes.
    if (!LResizableSameRect(fitted, platform->GetFrame()))
        platform->SetFrame(fitted, true);
    // The client size is read after the fitting, so the controls get the size the window ended up
    // with.
    int w = 0, h = 0;
    window.GetClientSize(w, h);
    window.SetRelayoutFlag(false);
    const bool laidOut = LayoutControls(w, h);
    window.SetRelayoutFlag(true);
    return laidOut;
}

// With y up, dragging the top or right edge leaves the origin alone, while the bottom or left edge
// moves it. From (100, 100, 400, 300) to (80, 100, 420, 300) the height is the same and the origin
// moved, so the answer is 1. If the height also grows to 320, x and the top moved but the right
// edge stays at 500, which gives 4.
int LResizable::DraggedEdge(PRect f, PRect p)
{
    const bool widthSame = f.size.width == p.size.width, heightSame = f.size.height == p.size.height;
    const bool originSame = f.origin.x == p.origin.x && f.origin.y == p.origin.y;
    if (widthSame)
        return originSame ? 3 : 6;
    if (heightSame)
        return originSame ? 2 : 1;
    const bool xMoved = f.origin.x != p.origin.x, yMoved = f.origin.y != p.origin.y;
    const bool rightMoved = f.origin.x + f.size.width != p.origin.x + p.size.width;
    const bool topMoved = f.origin.y + f.size.height != p.origin.y + p.size.height;
    if (xMoved && yMoved)
        return 7;
    if (rightMoved && yMoved)
        return 8;
    if (xMoved && topMoved)
        return 4;
    if (rightMoved && topMoved)
        return 5;
    return 0;
}

void LResizable::EvWindowDidResize(PWindow* window, PRect previousFrame)
{
    if (!IsOwnerWindow(window) || m_applyingSizing)
        return;
    // The default of -1 sends no message; 0 and above does.
    if (m_sizingMessage >= 0) {
        if (!PBackendGetScreenCount(PBackendGetCurrent()) || !window->GetScreen())
            return;
        const PRect f = window->GetFrame();
        const int edge = DraggedEdge(f, previousFrame);
        const PRect pixels = LScreenRectPointsToPixels(f, nullptr);
        LRectangle rect;
        rect.left = int32_t(pixels.origin.x);
        rect.top = int32_t(pixels.origin.y);
        rect.right = int32_t(pixels.origin.x + pixels.size.width);
        rect.bottom = int32_t(pixels.origin.y + pixels.size.height);
        // The receiver gets the address of a local rectangle, so it can change it during the call
        // but must not keep the pointer.
        LCocoaWindow::SendInterWinMessage(m_owner->GetRootView(), m_sizingMessage, edge,
                                          reinterpret_cast<long>(&rect));
        if (!IsOwnerWindow(window))
            return; // the receiver closed the window
        const PRect wanted = LScreenRectPixelsToPoints(
            PRectMake(rect.left, rect.top, double(rect.right) - rect.left, double(rect.bottom) - rect.top), nullptr);
        if (!LResizableSameRect(wanted, f)) {
            // Setting the frame resizes again: that nested resize is this
            // one and is not sent again, or a receiver that widens would
            // never stop.
            m_applyingSizing = true;
            window->SetFrame(wanted, true);
            m_applyingSizing = false;
            if (!IsOwnerWindow(window))
                return;
        }
    }
    int w = 0, h = 0;
    m_owner->GetWindowSize(w, h);
    // A resize that ends at the last size seen skips the layout but still redraws.
    if (w != m_lastWidth || h != m_lastHeight) {
        RelayoutControls(*m_owner);
        m_lastWidth = w;
        m_lastHeight = h;
    }
    // Laying out runs code of the derived class that can clear m_owner, hence the new test.
    if (m_owner)
        m_owner->RedrawWindow();
}

bool LResizable::EvWindowShouldZoom(PWindow* window, PRect newFrame)
{
    if (!IsOwnerWindow(window))
        return false;
    // The command depends on the state before the zoom. With none set, true lets the window zoom
    // itself.
    const int command = window->IsZoomed() ? m_unzoomCommand : m_zoomCommand;
    if (command <= 0)
        return true;
    m_owner->SendCommand(command);
    return false;
}

void LResizable::EvWindowWillMiniaturize(PWindow* window)
{
    if (IsOwnerWindow(window) && m_miniaturizeCommand > 0)
        m_owner->SendCommand(m_miniaturizeCommand);
}
