/*
 * Finds the screen for a view's window and converts that screen's visible frame from points to a
 * rectangle in screen pixels.
 */
#include "mac/LMonitorInfo.h"

#include "mac/LScreenCoordinates.h"
#include "platform/PBackend.h"
#include "platform/PView.h"

void LMonitorInfo::GetMonitorRect(PView* view, LRectangle& rect)
{
    rect = LRectangle{};
    PScreen* screen = LScreenGetForWindow(view ? view->GetWindow() : nullptr);
    if (!screen)
        return;
    rect = LScreenRectangleFromPixels(LScreenRectPointsToPixels(screen->GetVisibleFrame(), screen));
}
