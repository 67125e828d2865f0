/*
 * Draws image buffers by turning each one into a platform image that lives for a single call and
 * handing it to the DrawImage overload for platform images.
 */
#include "library/images/LCGImageRefReader.h"
#include "library/images/LImageBuffer.h"
#include "mac/LPaintSurface.h"
#include "platform/PImage.h"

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
    // The size is the image's own pixel count, so a 40 by 20 image covers 40 by 20 units at full
    // opacity.
    DrawImage(context, image, static_cast<float>(x), static_cast<float>(y),
              static_cast<float>(image.GetWidthPixels()), static_cast<float>(image.GetHeightPixels()),
              1.0f, LImageInterpolationMode(1));
}
