#pragma once

#include <cstdint>

#include "library/graphics/LGeometry.h"
#include "library/graphics/LGuiBrush.h"
#include "mac/drawing/LGuiBrushes.h"
#include "mac/drawing/LDrawTextFormat.h"
#include "mac/drawing/LGuiPen.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintTypes.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PGeometry.h"

class LCGPath;
class LGraphicsPath;
class LImageBuffer;
enum LImageInterpolationMode : int32_t;
class PImage;
class PPath;

// The base of every drawing target, and the drawing operations, which act
// on the paint context given to them. Transforms are relative to the
// context's base transform. Nothing here reports failure: bad input draws
// nothing.
// A new platform path holding the built outline; the caller releases it.
PPath* LPaintSurfaceCreatePlatformPath(const LCGPath& outline);

class LPaintSurface {
public:
    // 0 and 2 flip y; 2 and 3 scale both axes alike.
    enum ScaleMode : int32_t {
        kScaleModeFlipPerAxis = 0,
        kScaleModePerAxis = 1,
        kScaleModeFlipUniform = 2,
        kScaleModeUniform = 3,
    };

    LPaintSurface() = default;
    LPaintSurface(const LPaintSurface&) = delete;
    LPaintSurface& operator=(const LPaintSurface&) = delete;
    virtual ~LPaintSurface();

    virtual int GetScrollOffsetX() const;
    virtual int GetScrollOffsetY() const;
    // The image of (1, 1) under the transform before the change goes to
    // outX, outY. Nothing happens for a zero (or not finite) scale.
    virtual void SetScale(LPaintContext& context, float sx, float sy, float& outX, float& outY,
                          ScaleMode mode);
    virtual void SetScaleFromLogicalExtents(LPaintContext& context, int extentX, int extentY,
                                            float& outX, float& outY, ScaleMode mode);
    virtual void GetScale(LPaintContext& context, float& scaleX, float& scaleY) const;

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    // Transforms.
    static void NativeTransform(LPaintContext& context, const LMatrix<float>& matrix);
    static void Transform(LPaintContext& context, const LMatrix<float>& matrix);
    static void TransformScale(LPaintContext& context, float sx, float sy);
    // Degrees.
    static void TransformRotate(LPaintContext& context, float degrees);
    static void TransformTranslate(LPaintContext& context, float tx, float ty);
    static void NativeTransformReset(LPaintContext& context);
    static void TransformReset(LPaintContext& context);
    static void TransformReset(LPaintContext& context, const LMatrix<float>& matrix);
    // Writes a, b, c, d, tx, ty; the other elements stay as they were.
    static void NativeTransformGet(const LPaintContext& context, LMatrix<float>& matrix);
    static void TransformGet(const LPaintContext& context, LMatrix<float>& matrix);
    // A singular transform is not pushed.
    static void TransformStackPush(LPaintContext& context);
    static void TransformStackPop(LPaintContext& context);
    static void TransformStackClear(LPaintContext& context);

    // Clips. A clip made at depth 0 saves the state first, so that
    // ClipReset undoes it.
    static void ClipStackPush(LPaintContext& context);
    static void ClipStackPop(LPaintContext& context);
    static void ClipReset(LPaintContext& context);
    static void ClipIntersect(LPaintContext& context, const LGraphicsPath& path);
    static void ClipIntersect(LPaintContext& context, const LPaintRegion& region);
    static void _ClipIntersect(LPaintContext& context, const PPath* const& path);
    static void ClipExclude(LPaintContext& context, const LGraphicsPath& path);
    static void _ClipExclude(LPaintContext& context, const PPath* const& path);

    // One unit of the base coordinate system in current units.
    static float GetHairlineWidth(const LPaintContext& context);

    // Fills and strokes with a brush.
    static void FillRect(LPaintContext& context, const LGuiBrush& brush, float x, float y,
                         float width, float height);
    static void FillPath(LPaintContext& context, const LGuiBrush& brush, const LGraphicsPath& path);
    static void FillPath(LPaintContext& context, LGuiColorRef colour, const LGraphicsPath& path);
    static void FillEllipse(LPaintContext& context, float x, float y, float width, float height,
                            const LGuiBrush& brush);
    static void DrawPath(LPaintContext& context, const LGuiBrush& brush, const LGraphicsPath& path,
                         float width, const LLineStyle* style);

    // Lines, rectangles, frames.
    static void DrawLine(LPaintContext& context, float x1, float y1, float x2, float y2,
                         const LGuiBrush& brush, float width, const LLineStyle* style);
    static void DrawLine(LPaintContext& context, const LPointTemplate<float>& p1,
                         const LPointTemplate<float>& p2, const LGuiBrush& brush, float width,
                         const LLineStyle* style);
    static void DrawRectangle(LPaintContext& context, const LBoundingBox2T<float>& box,
                              const LGuiBrush& brush, float width, const LLineStyle* style);
    static void DrawFrameAA(LPaintContext& context, LGuiColorRef colour, float x, float y,
                            float width, float height, float lineWidth);
    static void DrawPath(LPaintContext& context, const LGuiColor& colour, const LGraphicsPath& path,
                         float width);
    static void DrawFocusRect(LPaintContext& context, int x, int y, int width, int height);

    // Integer operations, drawn with the state SetPen left.
    static void SetPen(LPaintContext& context, const LGuiPen& pen);
    static void DrawLine(LPaintContext& context, int x1, int y1, int x2, int y2);
    static bool MoveToPoint(LPaintContext& context, int x, int y);
    static void DrawLines(LPaintContext& context, const LPoint* points, uint64_t count);
    static void FillTriangle(LPaintContext& context, const LGuiBrush& brush, int x1, int y1, int x2,
                             int y2, int x3, int y3);

    // Shapes built from paths.
    static void FillRoundedBox(LPaintContext& context, LGuiColorRef colour, float x, float y,
                               float width, float height, float radius, bool topLeft,
                               bool topRight, bool bottomLeft, bool bottomRight);
    static void GetRoundedBoxPath(LGraphicsPath& path, float x, float y, float width,
                                  float height, float radius, bool topLeft, bool topRight,
                                  bool bottomLeft, bool bottomRight);

    // Text. Nothing is drawn for empty text or a box without width or
    // height. The font, colours and outline come from the context; with
    // transparent false the text's background is drawn too.
    static void _DrawText(LPaintContext& context, const char* text, float x, float y, float width,
                          float height, LAlignmentX alignmentX, LAlignmentY alignmentY,
                          LTextWrapping wrapping, LTextTrimming trimming, bool transparent);
    static void _DrawText(LPaintContext& context, const char16_t* text, float x, float y,
                          float width, float height, LAlignmentX alignmentX,
                          LAlignmentY alignmentY, LTextWrapping wrapping, LTextTrimming trimming,
                          bool transparent);
    static void _DrawText(LPaintContext& context, const char* text, int x, int y, int width,
                          int height, LAlignmentX alignmentX, LAlignmentY alignmentY,
                          LTextWrapping wrapping, LTextTrimming trimming, bool transparent);
    static void _DrawText(LPaintContext& context, const char16_t* text, int x, int y, int width,
                          int height, LAlignmentX alignmentX, LAlignmentY alignmentY,
                          LTextWrapping wrapping, LTextTrimming trimming, bool transparent);
    static void DrawText(LPaintContext& context, const char* text, int x, int y, int width,
                         int height, LAlignmentX alignmentX, LAlignmentY alignmentY,
                         LTextWrapping wrapping, LTextTrimming trimming);
    // The brush's colour becomes the context's text colour.
    static void DrawText(LPaintContext& context, const char* text, const LBoundingBox2T<float>& box,
                         const LDrawTextFormat& format, const LGuiBrush& brush);
    static void DrawText(LPaintContext& context, const char16_t* text,
                         const LBoundingBox2T<float>& box, const LDrawTextFormat& format,
                         const LGuiBrush& brush);
    static void DrawTextVertHorzCenter(LPaintContext& context, const char* text, int x, int y,
                                       int width, int height);
    // Unbounded from the point: never wraps.
    static void DrawTextAA(LPaintContext& context, LGuiColorRef colour, const char* text, float x,
                           float y);
    // The outlines of the path's text segments, filled with the path's fill
    // rule or stroked, in the current paint.
    static void DrawTextPaths(LPaintContext& context, const LGraphicsPath& path, bool stroke);
    static void SetFont(LPaintContext& context, const LFontAttributes& request);
    // The size the text needs in the box (a box without width or height is
    // unbounded); 0 x 0 for empty text.
    static void MeasureText(const LPaintContext& context, float& width, float& height,
                            const char* text, const LBoundingBox2T<float>& box,
                            const LDrawTextFormat& format);
    static void MeasureText(const LPaintContext& context, float& width, float& height,
                            const char16_t* text, const LBoundingBox2T<float>& box,
                            const LDrawTextFormat& format);
    // Filled with the fill brush and, for a width above 0, outlined with the
    // outline brush; the context's outline settings are as before after.
    static void DrawTextGenericTypographicOutlineShadow(
        LPaintContext& context, const char* text, const LBoundingBox2T<float>& box,
        const LDrawTextFormat& format, const LGuiBrush& outline, const LGuiBrush& fill,
        const LGuiBrush& shadow, float outlineWidth, float shadowX, float shadowY);
    static void DrawTextGenericTypographicOutline(LPaintContext& context, const char* text,
                                                  const LBoundingBox2T<float>& box,
                                                  const LDrawTextFormat& format,
                                                  const LGuiBrush& outline, const LGuiBrush& fill,
                                                  float outlineWidth);

    // The platform image upright in the rectangle, at the given opacity.
    static void DrawImage(LPaintContext& context, PImage* image, float x, float y, float width,
                          float height, float alpha);
    // The image buffer upright in the rectangle; the interpolation mode
    // does not change the drawing. An empty or unconvertible buffer draws
    // nothing.
    static void DrawImage(LPaintContext& context, const LImageBuffer& image, float x, float y,
                          float width, float height, float alpha, LImageInterpolationMode mode);
    // At (x, y), one buffer pixel on one device pixel whatever the scale
    // of the current transform, upright, opacity 1.
    static void DrawImageNoTransform(LPaintContext& context, const LImageBuffer& image, int x,
                                     int y);

    // Whole-area operations.
    static void Clear(LPaintContext& context, const LGuiColorAlpha& colour);
    static void _FillRectGradient(LPaintContext& context, const LGuiColorAlpha& from,
                                  const LGuiColorAlpha& to, bool vertical, int x, int y,
                                  int width, int height);

    // Paints of the brushes, for an area already clipped or a path already
    // added.
    static void ApplyLinearGradient(LPaintContext& context, const LGuiBrushGradientLinear& brush);
    static void ApplyRadialGradient(LPaintContext& context, const LGuiBrushGradientRadial& brush);
    static void ApplyTexturePattern(LPaintContext& context, const LGuiTextureBrush& brush);
    // Width 0 is the hairline; without a style only the width is set.
    static void ApplyLineStyle(const LPaintContext& context, float width, const LLineStyle* style);

    // Evaluation of the 20-entry stop table (red, green, blue, alpha,
    // position per entry) and of a two-colour table.
    static void _GradientStopCallback(void* info, const double* in, double* out);
    static void _ReleaseGradientStopCallback(void* info);
    static void _GradientCallback(void* info, const double* in, double* out);
    static void _ReleaseGradientCallback(void* info);
    static void _DrawTexturePattern(void* info, PGC* context);
    static void _ReleaseTexturePattern(void* info);

protected:
    int m_width = 0;
    int m_height = 0;
    int m_scrollX = 0;
    int m_scrollY = 0;

private:
    // The gradient painted through the stroke of the current path.
    static void _StrokeLinearGradient(LPaintContext& context, const LGuiBrushGradientLinear& brush);
    static void _StrokeRadialGradient(LPaintContext& context, const LGuiBrushGradientRadial& brush);

    static void _FillRect(LPaintContext& context, const LGuiSolidBrush& brush, float x, float y,
                          float width, float height);
    static void _FillRect(LPaintContext& context, const LGuiBrushGradientLinear& brush, float x,
                          float y, float width, float height);
    static void _FillRect(LPaintContext& context, const LGuiBrushGradientRadial& brush, float x,
                          float y, float width, float height);
    static void _FillRect(LPaintContext& context, const LGuiTextureBrush& brush, float x, float y,
                          float width, float height);
    static void _FillPath(LPaintContext& context, const LGuiSolidBrush& brush,
                          const LGraphicsPath& path);
    static void _FillPath(LPaintContext& context, const LGuiBrushGradientLinear& brush,
                          const LGraphicsPath& path);
    static void _FillPath(LPaintContext& context, const LGuiBrushGradientRadial& brush,
                          const LGraphicsPath& path);
    static void _FillPath(LPaintContext& context, const LGuiTextureBrush& brush,
                          const LGraphicsPath& path);
    static void _FillEllipse(LPaintContext& context, float x, float y, float width, float height,
                             const LGuiSolidBrush& brush);
    static void _FillEllipse(LPaintContext& context, float x, float y, float width, float height,
                             const LGuiBrushGradientLinear& brush);
    static void _FillEllipse(LPaintContext& context, float x, float y, float width, float height,
                             const LGuiBrushGradientRadial& brush);
    static void _FillEllipse(LPaintContext& context, float x, float y, float width, float height,
                             const LGuiTextureBrush& brush);
    static void _DrawPath(LPaintContext& context, const LGuiSolidBrush& brush,
                          const LGraphicsPath& path, float width, const LLineStyle* style);
    static void _DrawPath(LPaintContext& context, const LGuiBrushGradientLinear& brush,
                          const LGraphicsPath& path, float width, const LLineStyle* style);
    static void _DrawPath(LPaintContext& context, const LGuiBrushGradientRadial& brush,
                          const LGraphicsPath& path, float width, const LLineStyle* style);
    static void _DrawPath(LPaintContext& context, const LGuiTextureBrush& brush,
                          const LGraphicsPath& path, float width, const LLineStyle* style);
};

// Keeps the stroke paint, line width and anti-aliasing across strokes
// drawn without a line style: when the paint is a colour those alone are
// put back, which costs far less than a state save; otherwise the state
// is saved.
class LPaintSurfaceStrokeScope {
public:
    explicit LPaintSurfaceStrokeScope(PGC* gc);
    LPaintSurfaceStrokeScope(const LPaintSurfaceStrokeScope&) = delete;
    LPaintSurfaceStrokeScope& operator=(const LPaintSurfaceStrokeScope&) = delete;
    ~LPaintSurfaceStrokeScope();

private:
    PGC* m_gc;
    PColor m_colour;
    double m_width = 0;
    bool m_antialias = false;
    bool m_saved = false;
};

// Restores exactly the transform in force when it was made, leaving the
// rest of the graphics state alone.
class LPaintSurfaceCTMRestoreScope {
public:
    explicit LPaintSurfaceCTMRestoreScope(LPaintContext& context);
    LPaintSurfaceCTMRestoreScope(const LPaintSurfaceCTMRestoreScope&) = delete;
    LPaintSurfaceCTMRestoreScope& operator=(const LPaintSurfaceCTMRestoreScope&) = delete;
    ~LPaintSurfaceCTMRestoreScope();

private:
    LPaintContext& m_context;
    PAffineTransform m_saved;
};
