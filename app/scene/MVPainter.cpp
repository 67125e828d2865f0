/*
 * Passes a scene's drawing calls to one of two targets, a paint context or a PDF writer, so the
 * caller draws the same way for both. The surface painter hands its calls to LPaintSurface with
 * its context. The PDF painter mostly does likewise with the writer's context, but sends resets to
 * the writer, tries filled paths as stored glyphs first, and issues the PGC calls for rectangles
 * and lines itself. The methods store nothing in the painter, so order matters: transforms and
 * font must be set before the drawing that depends on them.
 */
#include "app/scene/MVPainter.h"

#include "app/layout/MVPathManager.h"
#include "library/graphics/LGraphicsPath.h"
#include "library/images/LImageBuffer.h"
#include "mac/drawing/LPDFWriter.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGC.h"

// Surface painter: every operation is the paint surface's, with a solid
// brush of the colour made for the one call.

void MVSurfacePainter::Transform(const LMatrix<float>& m)
{
    if (m_context)
        LPaintSurface::Transform(*m_context, m);
}

void MVSurfacePainter::TransformReset(const LMatrix<float>& m)
{
    if (m_context)
        LPaintSurface::TransformReset(*m_context, m);
}

void MVSurfacePainter::TransformTranslate(float dx, float dy)
{
    if (m_context)
        LPaintSurface::TransformTranslate(*m_context, dx, dy);
}

void MVSurfacePainter::DrawPath(const LGuiColorAlpha& colour, const LGraphicsPath& path, float width,
                                const LLineStyle* style)
{
    // The brush is a temporary destroyed at the end of this statement, so nothing may hold on to
    // it after the call.
    if (m_context)
        LPaintSurface::DrawPath(*m_context, LGuiSolidBrush(colour), path, width, style);
}

void MVSurfacePainter::FillPath(const LGuiColorAlpha& colour, const LGraphicsPath& path)
{
    if (m_context)
        LPaintSurface::FillPath(*m_context, LGuiSolidBrush(colour), path);
}

void MVSurfacePainter::FillRect(const LGuiColorAlpha& colour, float x, float y, float width, float height)
{
    if (m_context)
        LPaintSurface::FillRect(*m_context, LGuiSolidBrush(colour), x, y, width, height);
}

void MVSurfacePainter::DrawLine(float x1, float y1, float x2, float y2, const LGuiColorAlpha& colour,
                                float width)
{
    if (m_context)
        LPaintSurface::DrawLine(*m_context, x1, y1, x2, y2, LGuiSolidBrush(colour), width, nullptr);
}

void MVSurfacePainter::DrawLine(const LPointTemplate<float>& from, const LPointTemplate<float>& to,
                                const LGuiColorAlpha& colour, float width)
{
    if (m_context)
        LPaintSurface::DrawLine(*m_context, from, to, LGuiSolidBrush(colour), width, nullptr);
}

void MVSurfacePainter::SetFont(const LFontAttributes& font)
{
    if (m_context)
        LPaintSurface::SetFont(*m_context, font);
}

void MVSurfacePainter::DrawText(const LGuiColorAlpha& colour, const char* text, const LDrawTextFormat& format,
                                const LBoundingBox2T<float>& box)
{
    // A null text is dropped here; an empty string still goes through to the paint surface.
    if (m_context && text)
        LPaintSurface::DrawText(*m_context, text, box, format, LGuiSolidBrush(colour));
}

void MVSurfacePainter::DrawImage(const LImageBuffer& image, float x, float y, float width, float height)
{
    if (m_context)
        LPaintSurface::DrawImage(*m_context, image, x, y, width, height, 1.0f, LImageInterpolationMode(1));
}

// PDF painter: the writer is a paint surface whose base transform is the
// page flip, so its context takes the same calls; rectangles and lines go
// out as paths.

void MVPDFPainter::Transform(const LMatrix<float>& m)
{
    // A relative change is multiplied onto the current transform, page flip included, so it can go
    // to the context directly.
    if (m_writer)
        LPaintSurface::Transform(m_writer->GetPaintContext(), m);
}

void MVPDFPainter::TransformReset(const LMatrix<float>& m)
{
    // Setting m on the context directly would replace the page flip along with everything else, so
    // the writer has to do the reset.
    if (m_writer)
        m_writer->TransformReset(m);
}

void MVPDFPainter::TransformTranslate(float dx, float dy)
{
    if (!m_writer)
        return;
    // Relies on a new matrix being the identity, as just the two offsets are filled in: a move by
    // (10, 5) sets m[12] to 10 and m[13] to 5.
    LMatrix<float> translation;
    translation.m[12] = dx;
    translation.m[13] = dy;
    LPaintSurface::Transform(m_writer->GetPaintContext(), translation);
}

void MVPDFPainter::DrawPath(const LGuiColorAlpha& colour, const LGraphicsPath& path, float width,
                            const LLineStyle* style)
{
    if (m_writer)
        LPaintSurface::DrawPath(m_writer->GetPaintContext(), LGuiSolidBrush(colour), path, width, style);
}

void MVPDFPainter::FillPath(const LGuiColorAlpha& colour, const LGraphicsPath& path)
{
    if (!m_writer)
        return;
    // A glyph of the store goes into the document once and is referred to
    // wherever it stands.
    const uint32_t glyph = MVPathManager::GetInstance().GetStoredIndex(path);
    // The kNotStored test comes first so that this marker never reaches the writer as an index.
    // When FillGlyph returns true the shape is done, and going on would paint it twice; when it
    // returns false the path is filled like one outside the store.
    if (glyph != MVPathManager::kNotStored && m_writer->FillGlyph(glyph, path, colour))
        return;
    LPaintSurface::FillPath(m_writer->GetPaintContext(), LGuiSolidBrush(colour), path);
}

// Rectangles and lines go straight to the context, with the points, rule
// and colours the paint surface would give their paths, without building
// the paths: a page holds hundreds of stems and staff lines.

void MVPDFPainter::FillRect(const LGuiColorAlpha& colour, float x, float y, float width, float height)
{
    if (!m_writer)
        return;
    PGC* gc = m_writer->GetPaintContext().graphicsContext;
    // With x 10, y 20, width 30 and height 5, the corners run (10, 20), (40, 20), (40, 25), (10,
    // 25).
    const float right = x + width, bottom = y + height;
    PGCBeginPath(gc);
    PGCMoveToPoint(gc, x, y);
    PGCAddLineToPoint(gc, right, y);
    PGCAddLineToPoint(gc, right, bottom);
    PGCAddLineToPoint(gc, x, bottom);
    PGCClosePath(gc);
    // The fill colour has to be in the context before the path is painted.
    LGuiSolidBrush(colour).Apply(gc);
    PGCDrawPath(gc, PPathDrawingMode::EOFill);
}

void MVPDFPainter::DrawLine(float x1, float y1, float x2, float y2, const LGuiColorAlpha& colour, float width)
{
    if (!m_writer)
        return;
    LPaintContext& context = m_writer->GetPaintContext();
    PGC* gc = context.graphicsContext;
    // 1/255 in single precision, as the paint surface converts colours.
    const float unit = 0.003921569f;
    // Lives until the function returns, so it spans the line style, the colour and the stroke. It
    // needs its name: an unnamed temporary would be destroyed at the end of this statement.
    LPaintSurfaceStrokeScope kept(gc);
    LPaintSurface::ApplyLineStyle(context, width, nullptr);
    // The colour channels carry their 8-bit value in the high byte, hence the shift, while alpha
    // is already 0 to 255. A red of 120 << 8 becomes 120, then about 0.47. The product is taken in
    // float and widened afterwards, which keeps the single-precision rounding.
    PGCSetStrokeColor(gc, static_cast<double>((colour.red >> 8) * unit), static_cast<double>((colour.green >> 8) * unit),
                      static_cast<double>((colour.blue >> 8) * unit), static_cast<double>(colour.alpha * unit));
    PGCBeginPath(gc);
    PGCMoveToPoint(gc, x1, y1);
    PGCAddLineToPoint(gc, x2, y2);
    PGCStrokePath(gc);
}

void MVPDFPainter::DrawLine(const LPointTemplate<float>& from, const LPointTemplate<float>& to,
                            const LGuiColorAlpha& colour, float width)
{
    // The overload taking coordinates makes the null check, so none is needed here.
    DrawLine(from.x, from.y, to.x, to.y, colour, width);
}

void MVPDFPainter::SetFont(const LFontAttributes& font)
{
    if (m_writer)
        LPaintSurface::SetFont(m_writer->GetPaintContext(), font);
}

void MVPDFPainter::DrawText(const LGuiColorAlpha& colour, const char* text, const LDrawTextFormat& format,
                            const LBoundingBox2T<float>& box)
{
    // Returns before the graphics state is saved, so no save is left without its restore.
    if (!m_writer || !text)
        return;
    LPaintContext& context = m_writer->GetPaintContext();
    // Translucent text changes the file's graphics state; keep it local.
    const bool translucent = colour.alpha < 255;
    if (translucent)
        PGCSaveGState(context.graphicsContext);
    LPaintSurface::DrawText(context, text, box, format, LGuiSolidBrush(colour));
    // Tests the same flag as the save, so the two stay paired: alpha 254 does both, 255 neither.
    if (translucent)
        PGCRestoreGState(context.graphicsContext);
}

void MVPDFPainter::DrawImage(const LImageBuffer& image, float x, float y, float width, float height)
{
    if (m_writer)
        LPaintSurface::DrawImage(m_writer->GetPaintContext(), image, x, y, width, height, 1.0f,
                                 LImageInterpolationMode(1));
}
