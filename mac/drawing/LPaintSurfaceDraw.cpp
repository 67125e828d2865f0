/*
 * Paints shapes, lines, images and clears into the PGC of an LPaintContext. The brush fills and
 * the brush form of DrawPath go through one dispatcher, which picks the overload for a solid,
 * linear, radial or texture brush. Gradient fills paint through a clip made of the shape, while
 * solid and textured fills draw the path itself. The integer line calls draw with whatever colour,
 * width and dash the context holds, so SetPen has to run before them. Lines and triangles share
 * one pixel-alignment rule, which reads the current transform.
 */
#include <cmath>
#include <typeinfo>

#include "library/graphics/LGraphicsPath.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

// The drawing operations: fills and strokes dispatched on the brush kind,
// lines, frames, the integer operations, rounded boxes, images and clears.

namespace {

// 1/255 in single precision, as every colour conversion here does it.
constexpr float kLPaintSurfaceDrawUnit = 0.003921569f;

// Channels are 16 bits wide and only the high byte counts: 0x80FF gives 128, then about 0.502. The
// low byte is dropped, so 0xFF00 and 0xFFFF come out equal.
double LPaintSurfaceDrawChannel(uint16_t channel)
{
    return static_cast<double>((channel >> 8) * kLPaintSurfaceDrawUnit);
}

double LPaintSurfaceDrawAlpha(uint8_t alpha)
{
    return static_cast<double>(alpha * kLPaintSurfaceDrawUnit);
}

void LPaintSurfaceDrawSetFill(PGC* gc, const LGuiColorAlpha& c)
{
    PGCSetFillColor(gc, LPaintSurfaceDrawChannel(c.red), LPaintSurfaceDrawChannel(c.green),
                    LPaintSurfaceDrawChannel(c.blue), LPaintSurfaceDrawAlpha(c.alpha));
}

void LPaintSurfaceDrawSetStroke(PGC* gc, const LGuiColorAlpha& c)
{
    PGCSetStrokeColor(gc, LPaintSurfaceDrawChannel(c.red), LPaintSurfaceDrawChannel(c.green),
                      LPaintSurfaceDrawChannel(c.blue), LPaintSurfaceDrawAlpha(c.alpha));
}

// LGuiColor is stroked fully opaque: alpha is fixed at 1.0 here.
void LPaintSurfaceDrawSetStroke(PGC* gc, const LGuiColor& c)
{
    PGCSetStrokeColor(gc, LPaintSurfaceDrawChannel(c.red), LPaintSurfaceDrawChannel(c.green),
                      LPaintSurfaceDrawChannel(c.blue), 1.0);
}

// Replays the built outline into the context's current path.
struct LPaintSurfaceDrawSink {
    PGC* gc;
    void MoveTo(const LPointTemplate<float>& p) { PGCMoveToPoint(gc, p.x, p.y); }
    void LineTo(const LPointTemplate<float>& p) { PGCAddLineToPoint(gc, p.x, p.y); }
    void CurveTo(const LPointTemplate<float>& c1, const LPointTemplate<float>& c2,
                 const LPointTemplate<float>& e)
    {
        PGCAddCurveToPoint(gc, c1.x, c1.y, c2.x, c2.y, e.x, e.y);
    }
    void Close() { PGCClosePath(gc); }
};

// Only adds geometry: it neither begins a path nor paints, so the caller must follow with a fill,
// stroke or clip. A null context or a path without a built outline adds nothing.
void LPaintSurfaceDrawAddPath(PGC* gc, const LGraphicsPath& path)
{
    if (!gc)
        return;
    const LCGPath* built = path.GetCGPath();
    if (!built)
        return;
    LPaintSurfaceDrawSink sink{gc};
    built->Replay(sink);
}

// Winding maps to Fill and every other mode to EOFill. With even-odd, a shape nested inside
// another of the same direction leaves a hole, where winding would fill it.
PPathDrawingMode LPaintSurfaceDrawFillMode(const LGraphicsPath& path)
{
    return path.GetFillMode() == LGraphicsPath::kFillWinding ? PPathDrawingMode::Fill
                                                             : PPathDrawingMode::EOFill;
}

// The half-pixel rule, in device pixels: a stroke covering an odd number
// of device pixels moves half a device pixel onto their centres, one
// covering an even number stays on its coordinate, so that both keep to
// whole device pixels at any scale. Per axis, in user units, for a stroke
// of the width in user units; a transform that turns the axes gets half a
// unit.
struct LPaintSurfaceDrawShift {
    double x = 0, y = 0;
};

// Width 1 at scale 1 covers 1 pixel, which is odd, so the shift is 0.5; at scale 2 it covers 2 and
// the shift is 0; at scale 3 it covers 3 and the shift is 0.5 / 3, about 0.167 units.
LPaintSurfaceDrawShift LPaintSurfaceDrawOffset(const LPaintContext& context, double width)
{
    if (context.exactCoordinates)
        return {};
    const PAffineTransform t = PGCGetCTM(context.graphicsContext);
    // Off-diagonal terms mean rotation or shear, where a user axis no longer follows a pixel row,
    // so no per-axis pixel count applies.
    if (t.b != 0 || t.c != 0)
        return {0.5, 0.5};
    auto along = [width](double scale) {
        scale = std::fabs(scale);
        // The negated comparison also catches NaN. Without this test a zero scale would reach the
        // division below and put an infinite shift into the coordinates.
        if (!(scale > 0) || !std::isfinite(scale) || !std::isfinite(width))
            return 0.5;
        // Rounding comes before the parity test, so width 1.4 at scale 2 gives 2.8, counts as 3
        // pixels and shifts by 0.25.
        const double pixels = std::round(std::fabs(width) * scale);
        // A stroke thinner than a device pixel still darkens one.
        const bool odd = pixels < 1 || std::fmod(pixels, 2.0) == 1.0;
        return odd ? 0.5 / scale : 0.0;
    };
    return {along(t.a), along(t.d)};
}

// Gradients paint the whole clip, so the shape becomes the clip first.
template <class Shape, class Paint>
void LPaintSurfaceDrawClipped(PGC* gc, Shape addShape, Paint paint)
{
    // A clip can only be narrowed, so the save and restore pair is what brings the old clip back;
    // paint must therefore finish before the restore.
    PGCSaveGState(gc);
    addShape();
    PGCClip(gc);
    paint();
    PGCRestoreGState(gc);
}

// A brush whose kind is not backed by the matching class draws nothing;
// a bare base brush of kind 0 paints its colour.
template <class Solid, class Linear, class Radial, class Texture>
void LPaintSurfaceDrawDispatch(const LGuiBrush& brush, Solid solid, Linear linear, Radial radial,
                               Texture texture)
{
    // The reported kind chooses the case and the class is then checked, so a brush that claims a
    // kind it does not implement is not miscast. In the solid case a base brush is turned into a
    // temporary that ends with the call, so the handlers must not keep a reference.
    switch (brush.GetKind()) {
    case LGuiBrushKindSolid:
        // Nearly every brush is exactly a solid one.
        if (typeid(brush) == typeid(LGuiSolidBrush))
            solid(static_cast<const LGuiSolidBrush&>(brush));
        else if (const LGuiSolidBrush* s = dynamic_cast<const LGuiSolidBrush*>(&brush))
            solid(*s);
        else
            solid(LGuiSolidBrush(brush.GetColour()));
        break;
    case LGuiBrushKindGradientLinear:
        if (const LGuiBrushGradientLinear* g = dynamic_cast<const LGuiBrushGradientLinear*>(&brush))
            linear(*g);
        break;
    case LGuiBrushKindGradientRadial:
        if (const LGuiBrushGradientRadial* g = dynamic_cast<const LGuiBrushGradientRadial*>(&brush))
            radial(*g);
        break;
    case LGuiBrushKindTexture:
        if (const LGuiTextureBrush* t = dynamic_cast<const LGuiTextureBrush*>(&brush))
            texture(*t);
        break;
    default:
        break;
    }
}

} // namespace

void LPaintSurface::FillRect(LPaintContext& context, const LGuiBrush& brush, float x, float y,
                             float width, float height)
{
    // The handlers differ only in their argument type, which selects the matching _FillRect
    // overload. They capture by reference, which holds because the dispatcher calls them before it
    // returns.
    LPaintSurfaceDrawDispatch(
        brush, [&](const LGuiSolidBrush& b) { _FillRect(context, b, x, y, width, height); },
        [&](const LGuiBrushGradientLinear& b) { _FillRect(context, b, x, y, width, height); },
        [&](const LGuiBrushGradientRadial& b) { _FillRect(context, b, x, y, width, height); },
        [&](const LGuiTextureBrush& b) { _FillRect(context, b, x, y, width, height); });
}

void LPaintSurface::_FillRect(LPaintContext& context, const LGuiSolidBrush& brush, float x,
                              float y, float width, float height)
{
    PGC* gc = context.graphicsContext;
    // No state is saved here, so the fill colour stays set in the context after the call.
    LPaintSurfaceDrawSetFill(gc, brush.GetColour());
    PGCFillRect(gc, PRectMake(x, y, width, height));
}

void LPaintSurface::_FillRect(LPaintContext& context, const LGuiBrushGradientLinear& brush,
                              float x, float y, float width, float height)
{
    PGC* gc = context.graphicsContext;
    LPaintSurfaceDrawClipped(
        gc,
        [&] {
            PGCBeginPath(gc);
            PGCAddRect(gc, PRectMake(x, y, width, height));
        },
        [&] { ApplyLinearGradient(context, brush); });
}

void LPaintSurface::_FillRect(LPaintContext& context, const LGuiBrushGradientRadial& brush,
                              float x, float y, float width, float height)
{
    PGC* gc = context.graphicsContext;
    LPaintSurfaceDrawClipped(
        gc,
        [&] {
            PGCBeginPath(gc);
            PGCAddRect(gc, PRectMake(x, y, width, height));
        },
        [&] { ApplyRadialGradient(context, brush); });
}

void LPaintSurface::_FillRect(LPaintContext& context, const LGuiTextureBrush& brush, float x,
                              float y, float width, float height)
{
    PGC* gc = context.graphicsContext;
    // The save and restore keep the pattern that ApplyTexturePattern sets from reaching later
    // fills.
    PGCSaveGState(gc);
    PGCBeginPath(gc);
    PGCAddRect(gc, PRectMake(x, y, width, height));
    ApplyTexturePattern(context, brush);
    PGCFillPath(gc);
    PGCRestoreGState(gc);
}

void LPaintSurface::FillPath(LPaintContext& context, const LGuiBrush& brush,
                             const LGraphicsPath& path)
{
    LPaintSurfaceDrawDispatch(
        brush, [&](const LGuiSolidBrush& b) { _FillPath(context, b, path); },
        [&](const LGuiBrushGradientLinear& b) { _FillPath(context, b, path); },
        [&](const LGuiBrushGradientRadial& b) { _FillPath(context, b, path); },
        [&](const LGuiTextureBrush& b) { _FillPath(context, b, path); });
}

void LPaintSurface::FillPath(LPaintContext& context, LGuiColorRef colour,
                             const LGraphicsPath& path)
{
    _FillPath(context, LGuiSolidBrush(static_cast<const LGuiColor&>(colour)), path);
}

void LPaintSurface::_FillPath(LPaintContext& context, const LGuiSolidBrush& brush,
                              const LGraphicsPath& path)
{
    PGC* gc = context.graphicsContext;
    LPaintSurfaceDrawAddPath(gc, path);
    // The colour must be set before both paints: DrawTextPaths sets none itself and fills the text
    // with what the context holds.
    LPaintSurfaceDrawSetFill(gc, brush.GetColour());
    PGCDrawPath(gc, LPaintSurfaceDrawFillMode(path));
    // Text segments are painted one by one under the path's text transform, apart from the outline
    // drawn above; false asks for a fill rather than a stroke.
    DrawTextPaths(context, path, false);
}

void LPaintSurface::_FillPath(LPaintContext& context, const LGuiBrushGradientLinear& brush,
                              const LGraphicsPath& path)
{
    PGC* gc = context.graphicsContext;
    LPaintSurfaceDrawClipped(
        gc, [&] { LPaintSurfaceDrawAddPath(gc, path); },
        [&] { ApplyLinearGradient(context, brush); });
}

void LPaintSurface::_FillPath(LPaintContext& context, const LGuiBrushGradientRadial& brush,
                              const LGraphicsPath& path)
{
    PGC* gc = context.graphicsContext;
    LPaintSurfaceDrawClipped(
        gc, [&] { LPaintSurfaceDrawAddPath(gc, path); },
        [&] { ApplyRadialGradient(context, brush); });
}

void LPaintSurface::_FillPath(LPaintContext& context, const LGuiTextureBrush& brush,
                              const LGraphicsPath& path)
{
    PGC* gc = context.graphicsContext;
    PGCSaveGState(gc);
    LPaintSurfaceDrawAddPath(gc, path);
    ApplyTexturePattern(context, brush);
    PGCDrawPath(gc, LPaintSurfaceDrawFillMode(path));
    // Runs before the restore because the text is filled with the pattern still set in the
    // context.
    DrawTextPaths(context, path, false);
    PGCRestoreGState(gc);
}

void LPaintSurface::FillEllipse(LPaintContext& context, float x, float y, float width,
                                float height, const LGuiBrush& brush)
{
    LPaintSurfaceDrawDispatch(
        brush, [&](const LGuiSolidBrush& b) { _FillEllipse(context, x, y, width, height, b); },
        [&](const LGuiBrushGradientLinear& b) { _FillEllipse(context, x, y, width, height, b); },
        [&](const LGuiBrushGradientRadial& b) { _FillEllipse(context, x, y, width, height, b); },
        [&](const LGuiTextureBrush& b) { _FillEllipse(context, x, y, width, height, b); });
}

void LPaintSurface::_FillEllipse(LPaintContext& context, float x, float y, float width,
                                 float height, const LGuiSolidBrush& brush)
{
    PGC* gc = context.graphicsContext;
    // Apply and Restore on the brush must stay paired around the fill; they take the place of a
    // saved graphics state.
    brush.Apply(gc);
    PGCBeginPath(gc);
    PGCAddEllipseInRect(gc, PRectMake(x, y, width, height));
    PGCFillPath(gc);
    brush.Restore(gc);
}

void LPaintSurface::_FillEllipse(LPaintContext& context, float x, float y, float width,
                                 float height, const LGuiBrushGradientLinear& brush)
{
    PGC* gc = context.graphicsContext;
    LPaintSurfaceDrawClipped(
        gc,
        [&] {
            PGCBeginPath(gc);
            PGCAddEllipseInRect(gc, PRectMake(x, y, width, height));
        },
        [&] { ApplyLinearGradient(context, brush); });
}

void LPaintSurface::_FillEllipse(LPaintContext& context, float x, float y, float width,
                                 float height, const LGuiBrushGradientRadial& brush)
{
    PGC* gc = context.graphicsContext;
    LPaintSurfaceDrawClipped(
        gc,
        [&] {
            PGCBeginPath(gc);
            PGCAddEllipseInRect(gc, PRectMake(x, y, width, height));
        },
        [&] { ApplyRadialGradient(context, brush); });
}

void LPaintSurface::_FillEllipse(LPaintContext& context, float x, float y, float width,
                                 float height, const LGuiTextureBrush& brush)
{
    PGC* gc = context.graphicsContext;
    PGCSaveGState(gc);
    PGCBeginPath(gc);
    PGCAddEllipseInRect(gc, PRectMake(x, y, width, height));
    ApplyTexturePattern(context, brush);
    PGCFillPath(gc);
    PGCRestoreGState(gc);
}

void LPaintSurface::DrawPath(LPaintContext& context, const LGuiBrush& brush,
                             const LGraphicsPath& path, float width, const LLineStyle* style)
{
    LPaintSurfaceDrawDispatch(
        brush, [&](const LGuiSolidBrush& b) { _DrawPath(context, b, path, width, style); },
        [&](const LGuiBrushGradientLinear& b) { _DrawPath(context, b, path, width, style); },
        [&](const LGuiBrushGradientRadial& b) { _DrawPath(context, b, path, width, style); },
        [&](const LGuiTextureBrush& b) { _DrawPath(context, b, path, width, style); });
}

void LPaintSurface::_DrawPath(LPaintContext& context, const LGuiSolidBrush& brush,
                              const LGraphicsPath& path, float width, const LLineStyle* style)
{
    PGC* gc = context.graphicsContext;
    // Without a style, a scope object stands in for the save and restore pair below. It is created
    // before the line style is applied and ends at the return, after the text has been stroked.
    if (!style) {
        LPaintSurfaceStrokeScope kept(gc);
        ApplyLineStyle(context, width, nullptr);
        LPaintSurfaceDrawSetStroke(gc, brush.GetColour());
        LPaintSurfaceDrawAddPath(gc, path);
        PGCStrokePath(gc);
        DrawTextPaths(context, path, true);
        return;
    }
    PGCSaveGState(gc);
    ApplyLineStyle(context, width, style);
    LPaintSurfaceDrawSetStroke(gc, brush.GetColour());
    LPaintSurfaceDrawAddPath(gc, path);
    PGCStrokePath(gc);
    // True strokes the text outlines with the line style and colour set above, so this too has to
    // precede the restore.
    DrawTextPaths(context, path, true);
    PGCRestoreGState(gc);
}

void LPaintSurface::_DrawPath(LPaintContext& context, const LGuiBrushGradientLinear& brush,
                              const LGraphicsPath& path, float width, const LLineStyle* style)
{
    PGC* gc = context.graphicsContext;
    PGCSaveGState(gc);
    ApplyLineStyle(context, width, style);
    LPaintSurfaceDrawAddPath(gc, path);
    // The outline is left current and unpainted: _StrokeLinearGradient gets only the context and
    // the brush, so it has to find the path and line style there.
    _StrokeLinearGradient(context, brush);
    PGCRestoreGState(gc);
}

void LPaintSurface::_DrawPath(LPaintContext& context, const LGuiBrushGradientRadial& brush,
                              const LGraphicsPath& path, float width, const LLineStyle* style)
{
    PGC* gc = context.graphicsContext;
    PGCSaveGState(gc);
    ApplyLineStyle(context, width, style);
    LPaintSurfaceDrawAddPath(gc, path);
    _StrokeRadialGradient(context, brush);
    PGCRestoreGState(gc);
}

void LPaintSurface::_DrawPath(LPaintContext& context, const LGuiTextureBrush& brush,
                              const LGraphicsPath& path, float width, const LLineStyle* style)
{
    PGC* gc = context.graphicsContext;
    PGCSaveGState(gc);
    ApplyLineStyle(context, width, style);
    LPaintSurfaceDrawAddPath(gc, path);
    ApplyTexturePattern(context, brush);
    PGCStrokePath(gc);
    PGCRestoreGState(gc);
}

void LPaintSurface::DrawLine(LPaintContext& context, float x1, float y1, float x2, float y2,
                             const LGuiBrush& brush, float width, const LLineStyle* style)
{
    PGC* gc = context.graphicsContext;
    // Brush kinds are not dispatched for lines: a gradient or texture brush strokes in its plain
    // GetColour value.
    auto stroke = [&] {
        ApplyLineStyle(context, width, style);
        LPaintSurfaceDrawSetStroke(gc, brush.GetColour());
        // The width is read back after ApplyLineStyle, so the shift follows the width really in
        // force. A horizontal line of width 1 at y 10 and scale 1 moves to 10.5 and fills the row
        // from 10 to 11.
        const LPaintSurfaceDrawShift o = LPaintSurfaceDrawOffset(context, PGCGetLineWidth(gc));
        PGCBeginPath(gc);
        PGCMoveToPoint(gc, x1 + o.x, y1 + o.y);
        PGCAddLineToPoint(gc, x2 + o.x, y2 + o.y);
        PGCStrokePath(gc);
    };
    if (!style) {
        LPaintSurfaceStrokeScope kept(gc);
        stroke();
        return;
    }
    PGCSaveGState(gc);
    stroke();
    PGCRestoreGState(gc);
}

void LPaintSurface::DrawLine(LPaintContext& context, const LPointTemplate<float>& p1,
                             const LPointTemplate<float>& p2, const LGuiBrush& brush, float width,
                             const LLineStyle* style)
{
    DrawLine(context, p1.x, p1.y, p2.x, p2.y, brush, width, style);
}

void LPaintSurface::DrawRectangle(LPaintContext& context, const LBoundingBox2T<float>& box,
                                  const LGuiBrush& brush, float width, const LLineStyle* style)
{
    PGC* gc = context.graphicsContext;
    PGCSaveGState(gc);
    ApplyLineStyle(context, width, style);
    LPaintSurfaceDrawSetStroke(gc, brush.GetColour());
    // The stroke is centred on the box edge with no pixel shift, so half the line width falls
    // outside the box.
    PGCStrokeRect(gc, PRectMake(box.left, box.top, box.right - box.left, box.bottom - box.top));
    PGCRestoreGState(gc);
}

void LPaintSurface::DrawFrameAA(LPaintContext& context, LGuiColorRef colour, float x, float y,
                                float width, float height, float lineWidth)
{
    PGC* gc = context.graphicsContext;
    LPaintSurfaceDrawSetStroke(gc, static_cast<const LGuiColor&>(colour));
    // Colour and line width are set without a save, so both remain in the context after the call.
    PGCSetLineWidth(gc, lineWidth);
    PGCStrokeRect(gc, PRectMake(x, y, width, height));
}

void LPaintSurface::DrawPath(LPaintContext& context, const LGuiColor& colour,
                             const LGraphicsPath& path, float width)
{
    PGC* gc = context.graphicsContext;
    PGCSetLineWidth(gc, width);
    LPaintSurfaceDrawSetStroke(gc, colour);
    LPaintSurfaceDrawAddPath(gc, path);
    PGCStrokePath(gc);
}

void LPaintSurface::DrawFocusRect(LPaintContext& context, int x, int y, int width, int height)
{
    PGC* gc = context.graphicsContext;
    // No system focus colour is known here: the documented fallback.
    PGCSetStrokeColor(gc, 0, 0, 0, 1);
    // Negative sizes are accepted: x 20 and width -10 give a left of 10.5 and a drawn width of 9,
    // the same frame as x 10 and width 10. Widening to double first keeps the sum from overflowing
    // an int.
    const double left = std::min<double>(x, static_cast<double>(x) + width) + 0.5;
    const double top = std::min<double>(y, static_cast<double>(y) + height) + 0.5;
    PGCStrokeRect(gc, PRectMake(left, top, std::fabs(static_cast<double>(width)) - 1,
                                std::fabs(static_cast<double>(height)) - 1));
}

// Loads the pen into the context and leaves it there; the integer DrawLine, MoveToPoint and
// DrawLines read their width from it and set no pen of their own.
void LPaintSurface::SetPen(LPaintContext& context, const LGuiPen& pen)
{
    PGC* gc = context.graphicsContext;
    LPaintSurfaceDrawSetStroke(gc, pen.colour);
    // Contexts of a view paint in backing pixels: the pen keeps its width
    // in points. Off-screen targets have 1.
    const PWindow* window = context.view ? context.view->GetWindow() : nullptr;
    // A pen of width 1 in a window with backing scale 2 gets a line width of 2. A view that is not
    // in a window falls back to 1.
    const double scale = window ? window->GetBackingScaleFactor() : 1.0;
    PGCSetLineWidth(gc, pen.width * scale);
    if (pen.style == LGuiPen::kStyleDashed) {
        const double dash[2] = {3, 2};
        PGCSetLineDash(gc, 0, dash, 2);
    } else {
        // An empty dash resets to solid; otherwise the dashes of an earlier pen would stay in
        // force.
        PGCSetLineDash(gc, 0, nullptr, 0);
    }
}

void LPaintSurface::DrawLine(LPaintContext& context, int x1, int y1, int x2, int y2)
{
    PGC* gc = context.graphicsContext;
    const LPaintSurfaceDrawShift o = LPaintSurfaceDrawOffset(context, PGCGetLineWidth(gc));
    PGCBeginPath(gc);
    PGCMoveToPoint(gc, x1 + o.x, y1 + o.y);
    PGCAddLineToPoint(gc, x2 + o.x, y2 + o.y);
    PGCStrokePath(gc);
}

// Starts a new path, so it has to come before any further points are added. The result is true in
// every case.
bool LPaintSurface::MoveToPoint(LPaintContext& context, int x, int y)
{
    PGC* gc = context.graphicsContext;
    const LPaintSurfaceDrawShift o = LPaintSurfaceDrawOffset(context, PGCGetLineWidth(gc));
    PGCBeginPath(gc);
    PGCMoveToPoint(gc, x + o.x, y + o.y);
    return true;
}

void LPaintSurface::DrawLines(LPaintContext& context, const LPoint* points, uint64_t count)
{
    if (!points || count == 0)
        return;
    PGC* gc = context.graphicsContext;
    // MoveToPoint works out the same shift for the first point, since neither the transform nor
    // the line width changes in between. All points therefore move together and the polyline keeps
    // its shape.
    const LPaintSurfaceDrawShift o = LPaintSurfaceDrawOffset(context, PGCGetLineWidth(gc));
    MoveToPoint(context, points[0].x, points[0].y);
    for (uint64_t i = 1; i < count; ++i)
        PGCAddLineToPoint(gc, points[i].x + o.x, points[i].y + o.y);
    PGCStrokePath(gc);
}

void LPaintSurface::FillTriangle(LPaintContext& context, const LGuiBrush& brush, int x1, int y1,
                                 int x2, int y2, int x3, int y3)
{
    // Width 0 in the call below counts as less than a pixel, so the shift is half a device pixel:
    // 0.5 at scale 1, 0.25 at scale 2.
    PGC* gc = context.graphicsContext;
    // Placed as a one-pixel line's corners would be.
    const LPaintSurfaceDrawShift o = LPaintSurfaceDrawOffset(context, 0);
    brush.Apply(gc);
    PGCBeginPath(gc);
    PGCMoveToPoint(gc, x1 + o.x, y1 + o.y);
    PGCAddLineToPoint(gc, x2 + o.x, y2 + o.y);
    PGCAddLineToPoint(gc, x3 + o.x, y3 + o.y);
    PGCClosePath(gc);
    PGCFillPath(gc);
    brush.Restore(gc);
}

void LPaintSurface::FillRoundedBox(LPaintContext& context, LGuiColorRef colour, float x, float y,
                                   float width, float height, float radius, bool topLeft,
                                   bool topRight, bool bottomLeft, bool bottomRight)
{
    LGraphicsPath path;
    GetRoundedBoxPath(path, x, y, width, height, radius, topLeft, topRight, bottomLeft,
                      bottomRight);
    _FillPath(context, LGuiSolidBrush(static_cast<const LGuiColor&>(colour)), path);
}

// Walks the box along the top, right, bottom and left, shortening each edge by the radius at
// rounded corners and bridging the gap with a quarter arc. With x 0, y 0, size 100 by 50 and
// radius 10, the top edge runs from 10 to 90 and the arc in the square of side 20 at (80, 0) leads
// to (100, 10). The last piece ends where the first began.
void LPaintSurface::GetRoundedBoxPath(LGraphicsPath& path, float x, float y, float width,
                                      float height, float radius, bool topLeft, bool topRight,
                                      bool bottomLeft, bool bottomRight)
{
    // The radius is not clamped: where both corners of a side are round it must not exceed half
    // that side, or the edge between them runs backwards.
    const float r = radius;
    const float right = x + width, bottom = y + height;
    path.AddLine(topLeft ? x + r : x, y, topRight ? right - r : right, y);
    // Angles are in degrees with zero to the right and positive turning towards larger y, so -90
    // is the top of the arc's square.
    if (topRight)
        path.AddArc(right - 2 * r, y, 2 * r, 2 * r, -90, 90);
    path.AddLine(right, topRight ? y + r : y, right, bottomRight ? bottom - r : bottom);
    if (bottomRight)
        path.AddArc(right - 2 * r, bottom - 2 * r, 2 * r, 2 * r, 0, 90);
    path.AddLine(bottomRight ? right - r : right, bottom, bottomLeft ? x + r : x, bottom);
    if (bottomLeft)
        path.AddArc(x, bottom - 2 * r, 2 * r, 2 * r, 90, 90);
    path.AddLine(x, bottomLeft ? bottom - r : bottom, x, topLeft ? y + r : y);
    if (topLeft)
        path.AddArc(x, y, 2 * r, 2 * r, 180, 90);
}

void LPaintSurface::DrawImage(LPaintContext& context, PImage* image, float x, float y,
                              float width, float height, float alpha)
{
    if (!image)
        return;
    PGC* gc = context.graphicsContext;
    LPaintSurfaceCTMRestoreScope ctm(context);
    const float previous = context.alpha;
    // The value replaces the current alpha rather than multiplying it. The copy in the context
    // changes together with the platform's setting, and both go back after the draw.
    context.alpha = alpha;
    PGCSetAlpha(gc, alpha);
    // Flip the rectangle in place: the platform draws images y up.
    PGCTranslateCTM(gc, 0, 2.0 * y + height);
    // Together the two calls map y to 2 * y0 + height - y: for y0 10 and height 20, 10 becomes 30
    // and 30 becomes 10, so the image turns over without leaving its rectangle.
    PGCScaleCTM(gc, 1, -1);
    // The image is only borrowed; its release stays with the caller.
    PGCDrawImage(gc, PRectMake(x, y, width, height), image);
    context.alpha = previous;
    PGCSetAlpha(gc, previous);
}

void LPaintSurface::Clear(LPaintContext& context, const LGuiColorAlpha& colour)
{
    const PRect area = PRectMake(LPaintTruncate(context.paintX), LPaintTruncate(context.paintY),
                                 LPaintTruncate(context.paintWidth),
                                 LPaintTruncate(context.paintHeight));
    // A view is marked for redraw by the window layer; off-screen targets
    // start from transparent.
    if (!context.view)
        PGCClearRect(context.graphicsContext, area);
    // The fill blends over what is there, so on an off-screen target a translucent colour needs
    // the clear above first; otherwise older pixels would show through.
    _FillRect(context, LGuiSolidBrush(colour), area.origin.x, area.origin.y, area.size.width,
              area.size.height);
}
