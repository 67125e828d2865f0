/*
 * Moves and scales the view in answer to the mouse. A pan lives between button press and release:
 * the press stores the pointer in device pixels, and each move while dragging hands the view the
 * step since the last one. A zoom happens when the left button is released, its direction taken
 * from a flag that key events keep in step with Control.
 */
#include "app/tools/MVPanZoomOperations.h"

#include "app/tools/MVToolAppHost.h"
#include "app/tools/MVToolHost.h"
#include "mac/drawing/LGuiCursor.h"
#include "mac/windows/LKeyHandler.h"

namespace {

void MVShowCursor(int resource) { LGuiCursor::SetResource(resource, -1, -1); }

bool MVControlHeld() { return LKeyHandler::IsKeyPressed(LKey(kLKeyControl)); }

} // namespace

MVOperationState MVPanOperation::EvLButtonDown(bool& handled)
{
    bDragging = true;
    ptLastX = static_cast<int>(pView->GetCursorDevice().x);
    ptLastY = static_cast<int>(pView->GetCursorDevice().y);
    MVShowCursor(kMVCursorClosedHand);
    handled = true;
    return MVOperationContinue;
}

MVOperationState MVPanOperation::EvMouseMove()
{
    if (!bDragging)
        return MVOperationContinue;
    const int x = static_cast<int>(pView->GetCursorDevice().x);
    const int y = static_cast<int>(pView->GetCursorDevice().y);
    // Last minus current, so a pointer going from x 100 to 130 gives dx -30. Keeping the truncated
    // position as the next start stops rounding errors from adding up over a long drag.
    const int dx = ptLastX - x;
    const int dy = ptLastY - y;
    ptLastX = x;
    ptLastY = y;
    pView->PanDevice(dx, dy);
    return MVOperationContinue;
}

MVOperationState MVPanOperation::EvLButtonUp()
{
    bDragging = false;
    MVShowCursor(kMVCursorOpenHand);
    return MVOperationContinue;
}

bool MVPanOperation::ChangeCursor()
{
    MVShowCursor(bDragging ? kMVCursorClosedHand : kMVCursorOpenHand);
    return true;
}

MVOperationState MVZoomOperation::EvLButtonUp()
{
    pView->Zoom(bZoomOut ? 0.7f : 1.3f, pView->GetCursor().x, pView->GetCursor().y);
    if (pView->GetMainDialog())
        pView->GetMainDialog()->UpdateScoreWindow();
    return MVOperationContinue;
}

MVOperationState MVZoomOperation::EvKeyDown(LKey key, bool& handled)
{
    (void)key;
    // Asks whether Control is down instead of looking at the key argument, so another key pressed
    // while it is held sets the flag too.
    if (MVControlHeld()) {
        bZoomOut = true;
        MVShowCursor(kMVCursorZoomOut);
    }
    handled = false;
    return MVOperationContinue;
}

MVOperationState MVZoomOperation::EvKeyUp(LKey key)
{
    (void)key;
    if (!MVControlHeld()) {
        bZoomOut = false;
        MVShowCursor(kMVCursorZoomIn);
    }
    return MVOperationContinue;
}

// The view zooms on every wheel event itself; only the cursor follows the
// direction here.
MVOperationState MVZoomOperation::EvMouseWheel(int delta)
{
    if (delta > 0 && bZoomOut)
        MVShowCursor(kMVCursorZoomIn);
    else if (delta < 0)
        MVShowCursor(kMVCursorZoomOut);
    return MVOperationContinue;
}

bool MVZoomOperation::ChangeCursor()
{
    MVShowCursor(bZoomOut ? kMVCursorZoomOut : kMVCursorZoomIn);
    return true;
}
