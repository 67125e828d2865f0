#include "app/editor/MVMidiInputCaret.h"

#include <cmath>

#include "mac/LPaintSurface.h"

void MVMidiInputCaret::Draw(LPaintContext& context, const LMatrix<float>& transform) const
{
    if (bHidden)
        return;
    LPaintSurface::TransformReset(context);
    const LPointTemplate<float> top = transform.TransformPoint(fX, fY);
    const LPointTemplate<float> bottom = transform.TransformPoint(fX, fY + fHeight);
    const float zoom = std::hypot(transform.m[0], transform.m[1]);
    // A view without scale shows no caret rather than an endless line.
    if (!(zoom > 0))
        return;
    LPaintSurface::DrawLine(context, top, bottom, brush, 2.0f / zoom, nullptr);
}
