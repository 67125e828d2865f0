/*
 * Draws text and sets the context's font. The public forms fill in a box and format and pass them
 * to _DrawText; its integer forms convert to float, its UTF-16 form to UTF-8, and they end in one
 * helper that hands the text to a text manager. Text that belongs to a graphics path takes another
 * way: DrawTextPaths turns each text segment's outlines into platform paths and fills or strokes
 * them with the paint already set in the context.
 */
#include <cfloat>

#include "library/core/LFontAttributes.h"
#include "library/core/LThread.h"
#include "library/graphics/LGraphicsPath.h"
#include "mac/drawing/LPaintSurface.h"
#include "mac/drawing/LTextLayout.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PPath.h"

// The text operations of the paint surface: every form ends in _DrawText,
// which hands the text to the text manager of the calling thread.

namespace {

void LPaintSurfaceTextDraw(LPaintContext& context, const char* text, float x, float y, float width,
                           float height, LAlignmentX alignmentX, LAlignmentY alignmentY,
                           LTextWrapping wrapping, LTextTrimming trimming, bool transparent)
{
    // The negated comparisons reject NaN as well as zero and negative sizes, so the manager is not
    // called with an empty box.
    if (!text || !*text || !(width > 0) || !(height > 0))
        return;
    // Must outlive the draw, because the returned text may point into it.
    LStringLongTemplate<char> storage;
    text = LTextLayoutValidText(text, storage);
    if (!*text)
        return;
    const LDrawTextFormat format(alignmentX, alignmentY, wrapping, trimming, true);
    const LBoundingBox2T<float> box{x, y, x + width, y + height};
    // The shared manager is used on the main thread alone; another thread builds its own for the
    // one call.
    if (LIsMainThread()) {
        LCocoaTextManagerImpl::sharedTextManager()->drawTextWithPaintDataTextFormatInRectBackground(
            text, &context, format, box, transparent);
        return;
    }
    LCocoaTextManagerImpl manager(&context);
    manager.drawTextWithPaintDataTextFormatInRectBackground(text, &context, format, box,
                                                            transparent);
}


void LPaintSurfaceTextAddPath(PGC* gc, const LCGPath* outline, bool stroke, PPathDrawingMode fill)
{
    if (!outline)
        return;
    PPath* platformPath = LPaintSurfaceCreatePlatformPath(*outline);
    if (!platformPath)
        return;
    PGCBeginPath(gc);
    PGCAddPath(gc, platformPath);
    if (stroke)
        PGCStrokePath(gc);
    else
        PGCDrawPath(gc, fill);
    // The created path belongs to this function and is released after the stroke and the fill
    // alike.
    PPathRelease(platformPath);
}

} // namespace

void LPaintContext::SetFont(const LFontAttributes& request)
{
    const LFontSelection s = LFontAttributesSelect(
        request, static_cast<float>(PFontGetSystemFontSize()), LMacFontSizeGetRatio());
    LGuiFont created;
    created.CocoaFontCreate(request.GetFamily(), s.pointSize, s.bold, s.italic, 0);
    created.underline = s.underline;
    created.strikeOut = s.strikeOut;
    // The current font has to be saved before the next line overwrites it. Only one step is kept:
    // a second SetFont replaces the stored font with the one from the first.
    previousFont.SetFont(font);
    font.SetFont(created);
}

void LPaintSurface::SetFont(LPaintContext& context, const LFontAttributes& request)
{
    context.SetFont(request);
}

void LPaintSurface::_DrawText(LPaintContext& context, const char* text, float x, float y,
                              float width, float height, LAlignmentX alignmentX,
                              LAlignmentY alignmentY, LTextWrapping wrapping,
                              LTextTrimming trimming, bool transparent)
{
    LPaintSurfaceTextDraw(context, text, x, y, width, height, alignmentX, alignmentY, wrapping,
                          trimming, transparent);
}

void LPaintSurface::_DrawText(LPaintContext& context, const char16_t* text, float x, float y,
                              float width, float height, LAlignmentX alignmentX,
                              LAlignmentY alignmentY, LTextWrapping wrapping,
                              LTextTrimming trimming, bool transparent)
{
    if (!text || !*text)
        return;
    LStringLongTemplate<char> utf8;
    // A failed conversion draws nothing. The converted string is local, so it has to stay alive
    // until the draw below returns.
    if (!LTextLayoutCopyUTF16(text, utf8))
        return;
    LPaintSurfaceTextDraw(context, utf8.GetString(), x, y, width, height, alignmentX, alignmentY,
                          wrapping, trimming, transparent);
}

void LPaintSurface::_DrawText(LPaintContext& context, const char* text, int x, int y, int width,
                              int height, LAlignmentX alignmentX, LAlignmentY alignmentY,
                              LTextWrapping wrapping, LTextTrimming trimming, bool transparent)
{
    // The casts choose the float overload; with plain integers the call would resolve to this same
    // function and recurse without end. Integers beyond 16,777,216 may be rounded in the
    // conversion.
    _DrawText(context, text, static_cast<float>(x), static_cast<float>(y),
              static_cast<float>(width), static_cast<float>(height), alignmentX, alignmentY,
              wrapping, trimming, transparent);
}

void LPaintSurface::_DrawText(LPaintContext& context, const char16_t* text, int x, int y,
                              int width, int height, LAlignmentX alignmentX,
                              LAlignmentY alignmentY, LTextWrapping wrapping,
                              LTextTrimming trimming, bool transparent)
{
    _DrawText(context, text, static_cast<float>(x), static_cast<float>(y),
              static_cast<float>(width), static_cast<float>(height), alignmentX, alignmentY,
              wrapping, trimming, transparent);
}

void LPaintSurface::DrawText(LPaintContext& context, const char* text, int x, int y, int width,
                             int height, LAlignmentX alignmentX, LAlignmentY alignmentY,
                             LTextWrapping wrapping, LTextTrimming trimming)
{
    // Leaves context.textColour alone, unlike the brush forms, so the colour set last applies.
    _DrawText(context, text, x, y, width, height, alignmentX, alignmentY, wrapping, trimming,
              false);
}

void LPaintSurface::DrawText(LPaintContext& context, const char* text,
                             const LBoundingBox2T<float>& box, const LDrawTextFormat& format,
                             const LGuiBrush& brush)
{
    // Only the brush's plain colour reaches the text, and it stays in the context for later text
    // calls.
    context.textColour = brush.GetColour();
    _DrawText(context, text, box.left, box.top, box.right - box.left, box.bottom - box.top,
              format.alignmentX, format.alignmentY, format.wrapping, format.trimming, true);
}

void LPaintSurface::DrawText(LPaintContext& context, const char16_t* text,
                             const LBoundingBox2T<float>& box, const LDrawTextFormat& format,
                             const LGuiBrush& brush)
{
    context.textColour = brush.GetColour();
    _DrawText(context, text, box.left, box.top, box.right - box.left, box.bottom - box.top,
              format.alignmentX, format.alignmentY, format.wrapping, format.trimming, true);
}

void LPaintSurface::DrawTextVertHorzCenter(LPaintContext& context, const char* text, int x, int y,
                                           int width, int height)
{
    _DrawText(context, text, x, y, width, height, kAlignmentXCenter, kAlignmentYCenter,
              kTextWrappingWrap, kTextTrimmingCharacter, false);
}

void LPaintSurface::DrawTextAA(LPaintContext& context, LGuiColorRef colour, const char* text,
                               float x, float y)
{
    context.textColour = LGuiColorAlpha{colour.red, colour.green, colour.blue, 255};
    // The box is practically unlimited, so x and y alone place the text. FLT_MAX also passes the
    // size test, and adding an ordinary x to it rounds back to FLT_MAX instead of overflowing.
    _DrawText(context, text, x, y, FLT_MAX, FLT_MAX, kAlignmentXLeft, kAlignmentYTop,
              kTextWrappingNone, kTextTrimmingNone, true);
}

// Paints the text segments of a path one after another and skips the other kinds. The caller must
// have set the colour or pattern, and for strokes the line style, since none is set here.
void LPaintSurface::DrawTextPaths(LPaintContext& context, const LGraphicsPath& path, bool stroke)
{
    PGC* gc = context.graphicsContext;
    const PPathDrawingMode fill = path.GetFillMode() == LGraphicsPath::kFillWinding
                                      ? PPathDrawingMode::Fill
                                      : PPathDrawingMode::EOFill;
    for (const LGraphicsPathSegment* s = path.GetFirstSegment(); s; s = s->next) {
        if (s->GetKind() != LGraphicsPathSegment::kText)
            continue;
        if (!s->HasText())
            continue;
        // Restores exactly the transform before, also when the path's
        // transform is singular.
        LPaintSurfaceCTMRestoreScope ctm(context);
        // Applied afresh for each segment: the scope above ends with each turn of the loop, so
        // transforms do not pile up.
        Transform(context, path.GetTextTransform());
        // The segment's cached outlines, in the path's coordinates.
        const LCGPath* glyphs = nullptr;
        const LCGPath* decorations = nullptr;
        s->GetTextOutlines(glyphs, decorations);
        const bool before = context.antiAliasing;
        // Glyph edges follow the text setting, not the one for shapes; the context's flag changes
        // with the platform's so that the two agree while painting.
        PGCSetShouldAntialias(gc, context.textAntiAliasing);
        context.antiAliasing = context.textAntiAliasing;
        LPaintSurfaceTextAddPath(gc, glyphs, stroke, fill);
        LPaintSurfaceTextAddPath(gc, decorations, stroke, fill);
        PGCSetShouldAntialias(gc, before);
        context.antiAliasing = before;
    }
}
