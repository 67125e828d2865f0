#include "mac/LPaintContext.h"

LPaintContext::LPaintContext() = default;

LPaintContext::~LPaintContext()
{
    transformStack.Clear();
}

void LPaintContext::GetClientAreaDimensions(int& width, int& height) const
{
    // Views come with the window layer; until then every context is
    // measured by its paint rectangle.
    width = LPaintTruncate(paintWidth);
    height = LPaintTruncate(paintHeight);
}

void LPaintContext::GetPaintRegion(LRectangle& region) const
{
    region.left = LPaintTruncate(paintX);
    region.top = LPaintTruncate(paintY);
    region.right = LPaintTruncate(paintX + paintWidth);
    region.bottom = LPaintTruncate(paintY + paintHeight);
}
