// The unity translation unit of the window-system layer.
#include "mac/LGuiBrushes.cpp"
#include "mac/LImagePainter.cpp"
#include "mac/LLineStyle.cpp"
#include "mac/LPaintContext.cpp"
#include "mac/LPaintRegion.cpp"
#include "mac/LPaintSurface.cpp"
#include "mac/LPaintSurfaceBrushes.cpp"
#include "mac/LPaintSurfaceDraw.cpp"
