#pragma once

// Pages drawn into images as the tools, benchmarks and tests draw them:
// page size in pixels, the matrix from scene millimetres to a page's
// pixels, and an image painter set up for engraving.

#include <cmath>
#include <cstdint>

#include "app/model/MVScore.h"
#include "library/graphics/LGeometry.h"
#include "mac/drawing/LImagePainter.h"
#include "platform/drawing/PGC.h"

namespace mvtest {

// Pixels of a page side at the resolution, rounded up as rasterers do.
inline int EngravingPixels(float millimetres, unsigned dpi)
{
    return static_cast<int>(std::ceil(millimetres / 25.4f * static_cast<float>(dpi) - 0.001f));
}

// Scene millimetres of one page to device pixels with the page's corner at
// the origin.
inline LMatrix<float> EngravingPageMatrix(const MVScore& score, uint32_t page, unsigned dpi)
{
    const float scale = static_cast<float>(dpi) / 25.4f;
    const LPointTemplate<float> offset = score.ComputePagePosition(page);
    LMatrix<float> matrix;
    matrix.Scale(scale, scale);
    matrix.Translate(-offset.x, -offset.y);
    return matrix;
}

// The painter's context for a page of width x height pixels, drawn
// smoothed and where it lies: the image painter's defaults (no smoothing,
// lines nudged to pixel centres in user units) suit screen widgets, not a
// scaled page. Null when the context could not be made.
inline LPaintContext* StartEngravingImage(LImagePainter& painter, int width, int height)
{
    painter.CreateContext(width, height);
    LPaintContext& context = painter.GetPaintContext();
    if (!context.graphicsContext)
        return nullptr;
    PGCSetShouldAntialias(context.graphicsContext, true);
    context.antiAliasing = true;
    context.exactCoordinates = true;
    return &context;
}

} // namespace mvtest
