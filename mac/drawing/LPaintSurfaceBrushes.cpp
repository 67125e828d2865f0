/*
 * Turns gradient and texture brushes into paint on a graphics context, and sets line width, caps,
 * dashes and joins from a line style. A gradient's stops are copied into a heap table that travels
 * as the info pointer of a function object; a shading built on that function is drawn or stroked
 * and then released. The matching release callback frees the table, and a texture's retained image
 * is handled the same way. The brush routines paint into the clip or path already in place, while
 * _FillRectGradient sets its own clip and restores the state.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "platform/drawing/PShading.h"

// The paints behind the brushes (gradient tables and shadings, texture
// patterns) and the stroke styles.

namespace {

// Maps an 8-bit channel to the range 0 to 1: 255 gives 1, 128 gives about 0.502.
constexpr float kLPaintSurfaceBrushesUnit = 0.003921569f;
constexpr int kLPaintSurfaceBrushesEntries = 20;
constexpr int kLPaintSurfaceBrushesEntrySize = 5;

// The 20-entry table of a brush: its stops, the last one repeated to the
// end. Null when the brush holds no usable stops, so nothing is drawn.
float* LPaintSurfaceBrushesCreateTable(const LGuiBrushGradientStops& stops)
{
    if (stops.stopCount < 1 || stops.stopCount > LGuiBrushMaxStops)
        return nullptr;
    float* table =
        new (std::nothrow) float[kLPaintSurfaceBrushesEntries * kLPaintSurfaceBrushesEntrySize];
    if (!table)
        return nullptr;
    for (int i = 0; i < kLPaintSurfaceBrushesEntries; ++i) {
        // With 3 stops, entries 3 to 19 all repeat stop 2, so the callback can search a fixed
        // number of entries without knowing the stop count.
        const uint64_t s = i < static_cast<int>(stops.stopCount) ? i : stops.stopCount - 1;
        const LGuiColorAlpha& c = stops.stopColours[s];
        float* e = table + i * kLPaintSurfaceBrushesEntrySize;
        // Colour channels are wider than 8 bits and lose their low byte here: 0x8000 becomes 128.
        // Alpha is scaled without a shift.
        e[0] = (c.red >> 8) * kLPaintSurfaceBrushesUnit;
        e[1] = (c.green >> 8) * kLPaintSurfaceBrushesUnit;
        e[2] = (c.blue >> 8) * kLPaintSurfaceBrushesUnit;
        e[3] = c.alpha * kLPaintSurfaceBrushesUnit;
        e[4] = stops.stopPositions[s];
    }
    return table;
}

// The caller owns the returned shading and must release it; null means there was no table.
PShading* LPaintSurfaceBrushesLinearShading(const LGuiBrushGradientLinear& brush)
{
    float* table = LPaintSurfaceBrushesCreateTable(brush);
    if (!table)
        return nullptr;
    // From here the function object owns the table, which must not be deleted directly.
    PFunction* f = PFunctionCreate(table, &LPaintSurface::_GradientStopCallback,
                                   &LPaintSurface::_ReleaseGradientStopCallback);
    PShading* shading = PShadingCreateAxial(PPointMake(brush.startX, brush.startY),
                                            PPointMake(brush.endX, brush.endY), f, true);
    // Drops only the local reference; the shading keeps the function, and with it the table, until
    // it is released itself.
    PFunctionRelease(f);
    return shading;
}

// The shading of a radial brush in a space that a vertical scale by the
// returned ratio maps to user space: circles there, the brush's ellipse
// here. A ratio of 0 (no horizontal radius) shows nothing.
PShading* LPaintSurfaceBrushesRadialShading(const LGuiBrushGradientRadial& brush, double& ratio)
{
    const float rx = brush.radiusX, ry = brush.radiusY;
    float r = 0, cy = 0;
    // A radius of 40 by 20 with centreY 30 gives ratio 0.5 and cy 60; scaling y by 0.5 brings the
    // centre back to 30 and squashes the circle of 40 to a height of 20. A zero vertical radius
    // gives ratio 0, so the division for cy is skipped.
    if (!(std::fabs(rx) < FLT_EPSILON)) {
        r = ry / rx;
        cy = r != 0 ? brush.centreY / r : 0;
    }
    ratio = r;
    float* table = LPaintSurfaceBrushesCreateTable(brush);
    if (!table)
        return nullptr;
    PFunction* f = PFunctionCreate(table, &LPaintSurface::_GradientStopCallback,
                                   &LPaintSurface::_ReleaseGradientStopCallback);
    const PPoint centre = PPointMake(brush.centreX, cy);
    // The full circle comes first and the point second, so stop position 0 lies on the rim and 1
    // at the centre. A negative radiusX only changes the sign of the ratio, hence the absolute
    // value.
    PShading* shading = PShadingCreateRadial(centre, std::fabs(rx), centre, 0, f, true);
    PFunctionRelease(f);
    return shading;
}

void LPaintSurfaceBrushesCopyEntry(const float* e, double* out)
{
    for (int k = 0; k < 4; ++k)
        out[k] = e[k];
}

} // namespace

void LPaintSurface::_GradientStopCallback(void* info, const double* in, double* out)
{
    const float* table = static_cast<const float*>(info);
    const double t = in[0];
    auto entry = [table](int i) { return table + i * kLPaintSurfaceBrushesEntrySize; };
    if (t <= entry(0)[4]) {
        LPaintSurfaceBrushesCopyEntry(entry(0), out);
        return;
    }
    int k = 1;
    // The negated test also steps over a position that is not a number, and a t that is not a
    // number runs to the end and takes the last colour.
    while (k < kLPaintSurfaceBrushesEntries && !(entry(k)[4] >= t))
        ++k;
    if (k == kLPaintSurfaceBrushesEntries) {
        LPaintSurfaceBrushesCopyEntry(entry(kLPaintSurfaceBrushesEntries - 1), out);
        return;
    }
    const float* hi = entry(k);
    const float* lo = entry(k - 1);
    // The search ensured hi[4] >= t, so this is an exact hit. Where two stops share a position, t
    // equal to it takes the first one's colour and anything just above starts from the second,
    // which gives a hard edge.
    if (t >= hi[4]) {
        LPaintSurfaceBrushesCopyEntry(hi, out);
        return;
    }
    const double span = static_cast<double>(hi[4]) - lo[4];
    // Avoids dividing by a tiny span between nearly coincident stops; the lower colour is used
    // instead.
    const double u = std::fabs(span) < FLT_EPSILON ? 0.0 : (t - lo[4]) / span;
    for (int c = 0; c < 4; ++c)
        out[c] = lo[c] + u * (hi[c] - lo[c]);
}

void LPaintSurface::_ReleaseGradientStopCallback(void* info)
{
    delete[] static_cast<float*>(info);
}

// The info block holds two colours of four floats each; t = 0 gives the first, t = 1 the second.
void LPaintSurface::_GradientCallback(void* info, const double* in, double* out)
{
    const float* colours = static_cast<const float*>(info);
    const double t = in[0];
    for (int c = 0; c < 4; ++c)
        out[c] = colours[c] * (1 - t) + colours[4 + c] * t;
}

void LPaintSurface::_ReleaseGradientCallback(void* info)
{
    delete[] static_cast<float*>(info);
}

void LPaintSurface::ApplyLinearGradient(LPaintContext& context, const LGuiBrushGradientLinear& brush)
{
    PShading* shading = LPaintSurfaceBrushesLinearShading(brush);
    PGCDrawShading(context.graphicsContext, shading);
    PShadingRelease(shading);
}

void LPaintSurface::ApplyRadialGradient(LPaintContext& context, const LGuiBrushGradientRadial& brush)
{
    double ratio = 0;
    PShading* shading = LPaintSurfaceBrushesRadialShading(brush, ratio);
    if (!shading)
        return;
    // The scale must affect the shading alone. Restoring just the transform leaves the caller's
    // clip and other state as they were.
    LPaintSurfaceCTMRestoreScope ctm(context);
    PGCScaleCTM(context.graphicsContext, 1, ratio);
    PGCDrawShading(context.graphicsContext, shading);
    PShadingRelease(shading);
}

void LPaintSurface::_StrokeLinearGradient(LPaintContext& context,
                                          const LGuiBrushGradientLinear& brush)
{
    PShading* shading = LPaintSurfaceBrushesLinearShading(brush);
    PGCStrokePathWithShading(context.graphicsContext, shading, nullptr);
    PShadingRelease(shading);
}

void LPaintSurface::_StrokeRadialGradient(LPaintContext& context,
                                          const LGuiBrushGradientRadial& brush)
{
    double ratio = 0;
    PShading* shading = LPaintSurfaceBrushesRadialShading(brush, ratio);
    // The ratio is passed as a matrix for the shading instead of being applied to the context,
    // whose own transform stays unchanged for the stroke.
    const PAffineTransform toUser = PAffineTransformMake(1, 0, 0, ratio, 0, 0);
    PGCStrokePathWithShading(context.graphicsContext, shading, &toUser);
    PShadingRelease(shading);
}

// Paints one cell at the pattern's origin, filling exactly the bounds given when the pattern was
// created.
void LPaintSurface::_DrawTexturePattern(void* info, PGC* context)
{
    PImage* image = static_cast<PImage*>(info);
    PGCDrawImage(context, PRectMake(0, 0, PImageGetWidth(image), PImageGetHeight(image)), image);
}

void LPaintSurface::_ReleaseTexturePattern(void* info)
{
    PImageRelease(static_cast<PImage*>(info));
}

void LPaintSurface::ApplyTexturePattern(LPaintContext& context, const LGuiTextureBrush& brush)
{
    PImage* image = brush.GetImage();
    const double w = PImageGetWidth(image), h = PImageGetHeight(image);
    // The pattern gets its own reference to the image, given back by _ReleaseTexturePattern, so it
    // does not depend on the brush staying alive. The steps equal the image size, so tiles meet
    // without gaps or overlap.
    PPattern* pattern = PPatternCreate(
        PImageRetain(image), PRectMake(0, 0, w, h),
        PAffineTransformMake(brush.a, brush.b, brush.c, brush.d, brush.tx, brush.ty), w, h,
        &LPaintSurface::_DrawTexturePattern, &LPaintSurface::_ReleaseTexturePattern);
    const double components[4] = {1, 1, 1, 1};
    // Strokes take the pattern too: a stroked outline is painted with it.
    PGCSetFillPattern(context.graphicsContext, pattern, components);
    PGCSetStrokePattern(context.graphicsContext, pattern, components);
    PPatternRelease(pattern);
}

void LPaintSurface::ApplyLineStyle(const LPaintContext& context, float width, const LLineStyle* style)
{
    PGC* gc = context.graphicsContext;
    const float w = width == 0 ? GetHairlineWidth(context) : width;
    PGCSetLineWidth(gc, w);
    // Cap, dash and join then stay as the context already had them.
    if (!style)
        return;

    PLineCap cap = style->cap == LLineStyle::kCapSquare  ? PLineCap::Square
                   : style->cap == LLineStyle::kCapRound ? PLineCap::Round
                                                         : PLineCap::Butt;
    // A dash cap of 1 overrides the line's cap, but only on dashed lines.
    if (style->dashStyle != LLineStyle::kDashSolid && style->dashCap == 1)
        cap = PLineCap::Round;
    PGCSetLineCap(gc, cap);
    // Square and round caps extend each dash by half a width at both ends, so the capped patterns
    // below use shorter dashes and longer gaps. At width 4, a dash of 8 and gap of 8 show as 12
    // and 4, the same as the uncapped 3w and w.
    const bool capped = cap != PLineCap::Butt;

    double dash[LGuiBrushMaxStops];
    unsigned long count = 0;
    double phase = style->dashOffset;
    auto add = [&](double v) { dash[count++] = v; };
    switch (style->dashStyle) {
    case LLineStyle::kDashDash:
        if (capped) {
            add(2 * w), add(2 * w);
            // Moves the pattern half a width along the path, so that the first dash's cap begins
            // at the path's start instead of before it.
            phase = style->dashOffset - w / 2;
        } else {
            add(3 * w), add(w);
        }
        break;
    case LLineStyle::kDashDot:
        if (capped) {
            // A dash of length 0 is drawn by its caps alone, giving a dot one width long.
            add(0), add(2 * w);
            phase = style->dashOffset - w / 2;
        } else {
            add(w), add(w);
            phase = w;
        }
        break;
    case LLineStyle::kDashDashDot:
        if (capped) {
            add(2 * w), add(2 * w), add(0), add(2 * w);
            phase = style->dashOffset - w / 2;
        } else {
            add(3 * w), add(w), add(w), add(w);
        }
        break;
    case LLineStyle::kDashDashDotDot:
        if (capped) {
            add(2 * w), add(2 * w), add(0), add(2 * w), add(0), add(2 * w);
            phase = style->dashOffset - w / 2;
        } else {
            add(3 * w), add(w), add(w), add(w), add(w), add(w);
        }
        break;
    case LLineStyle::kDashCustom: {
        const float* lengths = style->GetCustomDash();
        // The limit is the size of the dash array; further custom lengths are ignored.
        const uint64_t n = lengths ? std::min<uint64_t>(style->GetCustomDashCount(), LGuiBrushMaxStops) : 0;
        for (uint64_t i = 0; i < n; ++i) {
            double v = lengths[i] * w;
            // Caps add half a width at each end of a dash: make room.
            if (capped)
                v = i % 2 == 0 ? std::max(v - w, 0.0) : v + w;
            add(v);
        }
        break;
    }
    default:
        break;
    }
    // Also called with no entries, for a solid line, to clear a dash pattern set earlier on the
    // context.
    PGCSetLineDash(gc, phase, count ? dash : nullptr, count);

    if (style->lineJoin == LLineStyle::kJoinRound) {
        PGCSetLineJoin(gc, PLineJoin::Round);
    } else if (style->lineJoin == LLineStyle::kJoinBevel) {
        PGCSetLineJoin(gc, PLineJoin::Bevel);
    } else {
        PGCSetLineJoin(gc, PLineJoin::Miter);
        // The limit matters only for miter joins, so the other joins leave it alone.
        PGCSetMiterLimit(gc, style->miterLimit);
    }
}

void LPaintSurface::_FillRectGradient(LPaintContext& context, const LGuiColorAlpha& from,
                                      const LGuiColorAlpha& to, bool vertical, int x, int y,
                                      int width, int height)
{
    float* colours = new (std::nothrow) float[8];
    if (!colours)
        return;
    const LGuiColorAlpha* ends[2] = {&from, &to};
    for (int i = 0; i < 2; ++i) {
        colours[4 * i + 0] = (ends[i]->red >> 8) * kLPaintSurfaceBrushesUnit;
        colours[4 * i + 1] = (ends[i]->green >> 8) * kLPaintSurfaceBrushesUnit;
        colours[4 * i + 2] = (ends[i]->blue >> 8) * kLPaintSurfaceBrushesUnit;
        colours[4 * i + 3] = ends[i]->alpha * kLPaintSurfaceBrushesUnit;
    }
    PFunction* f = PFunctionCreate(colours, &LPaintSurface::_GradientCallback,
                                   &LPaintSurface::_ReleaseGradientCallback);
    const PPoint start = PPointMake(x, y);
    // The sum is done in double so that large int coordinates cannot overflow.
    const PPoint end = vertical ? PPointMake(x, static_cast<double>(y) + height)
                                : PPointMake(static_cast<double>(x) + width, y);
    PShading* shading = PShadingCreateAxial(start, end, f, false);
    PFunctionRelease(f);
    PGC* gc = context.graphicsContext;
    PGCSaveGState(gc);
    // Set before the clip so that the rectangle's edges are not softened; the save and restore
    // around it undo both.
    PGCSetShouldAntialias(gc, false);
    PGCClipToRect(gc, PRectMake(x, y, width, height));
    PGCDrawShading(gc, shading);
    PGCRestoreGState(gc);
    PShadingRelease(shading);
}
