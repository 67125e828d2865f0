#include <cmath>

#include "library/images/LCGImageRefReader.h"
#include "library/images/LImageBuffer.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PImage.h"

void LPaintSurface::DrawImage(LPaintContext& context, const LImageBuffer& image, float x, float y,
                              float width, float height, float alpha, LImageInterpolationMode mode)
{
    PImage* platformImage =
        LCGImageRefReader().CreateImageRefFromImageBufferCorrectOrientation(image, false);
    if (!platformImage)
        return;
    DrawImage(context, platformImage, x, y, width, height, alpha);
    PImageRelease(platformImage);
}

void LPaintSurface::DrawImageNoTransform(LPaintContext& context, const LImageBuffer& image, int x,
                                         int y)
{
    PGC* gc = context.graphicsContext;
    const PAffineTransform t = PGCGetCTM(gc);
    // One buffer pixel on one device pixel, from where the point lands:
    // the scale goes, the directions of the axes stay, so that a flipped
    // target still shows the buffer upright.
    const double sx = std::hypot(t.a, t.b), sy = std::hypot(t.c, t.d);
    if (!(sx > 0) || !(sy > 0) || !std::isfinite(sx) || !std::isfinite(sy))
        return;
    const double atX = t.a * x + t.c * y + t.tx, atY = t.b * x + t.d * y + t.ty;
    PGCSaveGState(gc);
    PGCSetCTM(gc, PAffineTransformMake(t.a / sx, t.b / sx, t.c / sy, t.d / sy, atX, atY));
    DrawImage(context, image, 0.0f, 0.0f, static_cast<float>(image.GetWidthPixels()),
              static_cast<float>(image.GetHeightPixels()), 1.0f, LImageInterpolationMode(1));
    PGCRestoreGState(gc);
}
