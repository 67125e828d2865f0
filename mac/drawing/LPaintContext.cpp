/*
 * Sets up the drawing target of a paint pass and answers questions about its size.
 * BeginPaintInPixels fills in the target, after which the size queries work in pixels.
 */
#include "mac/drawing/LPaintContext.h"

#include "platform/drawing/PGC.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

LPaintContext::LPaintContext() = default;

bool LPaintContext::BeginPaintInPixels(PGC* gc, PView* target, PRect dirty, double scale)
{
    const bool scaled = scale > 1;
    if (scaled) {
        PGCSaveGState(gc);
        PGCScaleCTM(gc, 1 / scale, 1 / scale);
        // At scale 2 a rectangle at 10, 20 of 100 by 50 points becomes 20, 40 of 200 by 100, while
        // the halved transform keeps it in place on screen.
        dirty = PRectMake(dirty.origin.x * scale, dirty.origin.y * scale, dirty.size.width * scale,
                          dirty.size.height * scale);
    }
    graphicsContext = gc;
    view = target;
    paintX = dirty.origin.x;
    paintY = dirty.origin.y;
    paintWidth = dirty.size.width;
    paintHeight = dirty.size.height;
    // Read after the scaling, so that a transform reset returns to pixel units and not to points.
    baseTransform = PGCGetCTM(gc);
    return scaled;
}

LPaintContext::~LPaintContext()
{
    transformStack.Clear();
}

void LPaintContext::GetClientAreaDimensions(int& width, int& height) const
{
    if (!view) {
        width = LPaintTruncate(paintWidth);
        height = LPaintTruncate(paintHeight);
        return;
    }
    const PRect bounds = view->GetBounds();
    width = LPaintTruncate(bounds.size.width);
    height = LPaintTruncate(bounds.size.height);
    const PWindow* window = view->GetWindow();
    const double scale = window ? window->GetBackingScaleFactor() : 1;
    if (scale > 1) {
        width = LPaintTruncate(width * scale);
        height = LPaintTruncate(height * scale);
    }
}

void LPaintContext::GetPaintRegion(LRectangle& region) const
{
    region.left = LPaintTruncate(paintX);
    region.top = LPaintTruncate(paintY);
    // The edge is summed before truncating: x 0.6 and width 1.6 give right 2, not 0 + 1.
    region.right = LPaintTruncate(paintX + paintWidth);
    region.bottom = LPaintTruncate(paintY + paintHeight);
}
