/*
 * Changes the transform, clip and scale of a paint context's graphics context. Transforms are read
 * and stored relative to the context's baseTransform, so a reset returns to that base and a saved
 * matrix is reapplied on top of it. Clips live in the platform's saved graphics states, counted by
 * clipDepth, and popping one puts the current transform back because the restore would undo it.
 * The scale functions work on the whole current transform, base included. Two scope objects at the
 * end put back the transform or the stroke settings when they are destroyed.
 */
#include "mac/drawing/LPaintSurface.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "library/graphics/LGraphicsPath.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PPath.h"

// The surface state: transforms relative to the base, the transform and
// clip stacks, and scaling.

namespace {

PAffineTransform LPaintSurfaceAffine(const LMatrix<float>& m)
{
    // Elements 12 and 13 carry the translation and 0, 1, 4 and 5 the linear part; the rest of the
    // matrix has no place in a 2D affine transform and is dropped.
    return PAffineTransformMake(m.m[0], m.m[1], m.m[4], m.m[5], m.m[12], m.m[13]);
}

void LPaintSurfaceWriteAffine(const PAffineTransform& t, LMatrix<float>& m)
{
    // Only these six elements are written; the others keep what the caller's matrix held.
    m.m[0] = static_cast<float>(t.a);
    m.m[1] = static_cast<float>(t.b);
    m.m[4] = static_cast<float>(t.c);
    m.m[5] = static_cast<float>(t.d);
    m.m[12] = static_cast<float>(t.tx);
    m.m[13] = static_cast<float>(t.ty);
}

// The current transform with the base taken out.
PAffineTransform LPaintSurfaceRelative(const LPaintContext& context)
{
    const PAffineTransform ctm = PGCGetCTM(context.graphicsContext);
    if (PAffineTransformIsIdentity(context.baseTransform))
        return ctm;
    // Since the current transform is the relative one followed by the base, appending the base's
    // inverse leaves the relative part. Concatenating that onto a context reset to the base gives
    // the current transform again.
    return PAffineTransformConcat(ctm, PAffineTransformInvert(context.baseTransform));
}

// Setting the base outright, rather than undoing the current transform
// through its inverse, also recovers from a transform without one.
void LPaintSurfaceResetToBase(LPaintContext& context)
{
    PGCSetCTM(context.graphicsContext, context.baseTransform);
}

struct LPaintSurfacePathSink {
    PPath* path;
    void MoveTo(const LPointTemplate<float>& p) { PPathMoveToPoint(path, nullptr, p.x, p.y); }
    void LineTo(const LPointTemplate<float>& p) { PPathAddLineToPoint(path, nullptr, p.x, p.y); }
    void CurveTo(const LPointTemplate<float>& c1, const LPointTemplate<float>& c2,
                 const LPointTemplate<float>& e)
    {
        PPathAddCurveToPoint(path, nullptr, c1.x, c1.y, c2.x, c2.y, e.x, e.y);
    }
    void Close() { PPathCloseSubpath(path); }
};

} // namespace

PPath* LPaintSurfaceCreatePlatformPath(const LCGPath& outline)
{
    // The caller releases the result, which is null when no path could be created.
    PPath* result = PPathCreateMutable();
    if (result) {
        LPaintSurfacePathSink sink{result};
        outline.Replay(sink);
    }
    return result;
}

namespace {

// A path the platform can clip with; the caller releases it.
PPath* LPaintSurfaceCreatePlatformPath(const LGraphicsPath& path)
{
    const LCGPath* built = path.GetCGPath();
    // A path without a built outline becomes an empty platform path instead of null.
    return built ? LPaintSurfaceCreatePlatformPath(*built) : PPathCreateMutable();
}

bool LPaintSurfaceUsableScale(float s)
{
    // The scales are used as divisors, so zero, infinity and NaN are refused.
    return s != 0 && std::isfinite(s);
}

// The first clip of a paint saves the state that ClipReset restores; the
// path is added to the context's current path.
void LPaintSurfaceAddClipPath(LPaintContext& context, const PPath* path)
{
    // With a clip level already open no new save is made, so the clip belongs to that level and
    // goes when it is popped.
    if (context.clipDepth == 0) {
        PGCSaveGState(context.graphicsContext);
        context.clipDepth = 1;
    }
    PGCAddPath(context.graphicsContext, path);
}

// Where the unit point lies before the scale, and the flip of the flipping
// modes, shared by both ways of giving the scale.
void LPaintSurfaceBeginScale(PGC* gc, LPaintSurface::ScaleMode mode, float& outX, float& outY)
{
    const PAffineTransform t = PGCGetCTM(gc);
    // This is the point (1, 1) put through the transform: with only a translation of 10, 20 it
    // gives 11, 21. It is read before the flip and the scale change anything.
    outX = static_cast<float>(t.a + t.c + t.tx);
    outY = static_cast<float>(t.b + t.d + t.ty);
    if (mode == LPaintSurface::kScaleModeFlipPerAxis || mode == LPaintSurface::kScaleModeFlipUniform) {
        // The flip keeps only the translation and discards earlier scaling or rotation. A point's
        // y then maps to ty - 1 - y: with ty 20, y 0 lands on 19 and y 5 on 14.
        PGCSetCTM(gc, PAffineTransformIdentity());
        PGCTranslateCTM(gc, t.tx, t.ty - 1);
        PGCScaleCTM(gc, 1, -1);
    }
}

} // namespace

LPaintSurface::~LPaintSurface() {}

int LPaintSurface::GetScrollOffsetX() const
{
    return m_scrollX;
}

int LPaintSurface::GetScrollOffsetY() const
{
    return m_scrollY;
}

void LPaintSurface::NativeTransform(LPaintContext& context, const LMatrix<float>& matrix)
{
    PGCConcatCTM(context.graphicsContext, LPaintSurfaceAffine(matrix));
}

void LPaintSurface::Transform(LPaintContext& context, const LMatrix<float>& matrix)
{
    NativeTransform(context, matrix);
}

void LPaintSurface::TransformScale(LPaintContext& context, float sx, float sy)
{
    PGCConcatCTM(context.graphicsContext, PAffineTransformMake(sx, 0, 0, sy, 0, 0));
}

void LPaintSurface::TransformRotate(LPaintContext& context, float degrees)
{
    const double a = degrees * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    // The angle is in degrees: 90 gives c 0 and s 1, which turns the point (1, 0) into (0, 1),
    // clockwise where y runs down.
    PGCConcatCTM(context.graphicsContext, PAffineTransformMake(c, s, -s, c, 0, 0));
}

void LPaintSurface::TransformTranslate(LPaintContext& context, float tx, float ty)
{
    PGCConcatCTM(context.graphicsContext, PAffineTransformMake(1, 0, 0, 1, tx, ty));
}

void LPaintSurface::NativeTransformReset(LPaintContext& context)
{
    LPaintSurfaceResetToBase(context);
}

void LPaintSurface::TransformReset(LPaintContext& context)
{
    LPaintSurfaceResetToBase(context);
}

void LPaintSurface::TransformReset(LPaintContext& context, const LMatrix<float>& matrix)
{
    // The reset comes first so that the matrix replaces the current transform instead of adding to
    // it.
    LPaintSurfaceResetToBase(context);
    NativeTransform(context, matrix);
}

void LPaintSurface::NativeTransformGet(const LPaintContext& context, LMatrix<float>& matrix)
{
    LPaintSurfaceWriteAffine(LPaintSurfaceRelative(context), matrix);
}

void LPaintSurface::TransformGet(const LPaintContext& context, LMatrix<float>& matrix)
{
    NativeTransformGet(context, matrix);
}

void LPaintSurface::TransformStackPush(LPaintContext& context)
{
    LMatrix<float> current;
    NativeTransformGet(context, current);
    // A zero determinant means the transform flattens everything, as a scale of 2 by 0 does, and
    // it is not put on the stack.
    if (current.m[0] * current.m[5] - current.m[1] * current.m[4] == 0)
        return;
    LListableMatrix<float>* entry = new (std::nothrow) LListableMatrix<float>(current);
    if (entry)
        context.transformStack.AddHead(entry);
}

void LPaintSurface::TransformStackPop(LPaintContext& context)
{
    LListIterator<LListableMatrix<float>> top(context.transformStack.GetHead());
    // Detaching hands the entry over, so it is deleted here once its matrix has been applied. With
    // an empty stack the transform stays as it is.
    LListableMatrix<float>* entry = context.transformStack.Detach(top);
    if (!entry)
        return;
    LPaintSurfaceResetToBase(context);
    // The entry was stored relative to the base, so it is applied to a context just reset to the
    // base.
    NativeTransform(context, entry->matrix);
    delete entry;
}

void LPaintSurface::TransformStackClear(LPaintContext& context)
{
    context.transformStack.Clear();
    NativeTransformReset(context);
}

void LPaintSurface::ClipStackPush(LPaintContext& context)
{
    PGCSaveGState(context.graphicsContext);
    ++context.clipDepth;
}

void LPaintSurface::ClipStackPop(LPaintContext& context)
{
    // Without an open level a restore would take back a state saved by someone else, such as the
    // one from BeginPaintInPixels.
    if (context.clipDepth == 0)
        return;
    // Popping a clip never changes the transform.
    const PAffineTransform relative = LPaintSurfaceRelative(context);
    PGCRestoreGState(context.graphicsContext);
    --context.clipDepth;
    // The restore also brought back the transform from the time of the push, so the one read
    // beforehand is rebuilt from the base.
    LPaintSurfaceResetToBase(context);
    PGCConcatCTM(context.graphicsContext, relative);
}

void LPaintSurface::ClipReset(LPaintContext& context)
{
    // Each pop carries the current transform over, so dropping all the clips leaves it in force.
    while (context.clipDepth > 0)
        ClipStackPop(context);
    PGCBeginPath(context.graphicsContext);
}

void LPaintSurface::ClipIntersect(LPaintContext& context, const LGraphicsPath& path)
{
    const PPath* platformPath = LPaintSurfaceCreatePlatformPath(path);
    _ClipIntersect(context, platformPath);
    PPathRelease(platformPath);
}

void LPaintSurface::ClipIntersect(LPaintContext& context, const LPaintRegion& region)
{
    const PPath* platformPath = PPathCreateMutableCopy(region.GetPath());
    // A region without a path to copy is clipped with an empty path.
    if (!platformPath)
        platformPath = PPathCreateMutable();
    _ClipIntersect(context, platformPath);
    PPathRelease(platformPath);
}

void LPaintSurface::_ClipIntersect(LPaintContext& context, const PPath* const& path)
{
    LPaintSurfaceAddClipPath(context, path);
    // The even-odd rule applies: where two parts of the path overlap, the count is two and the
    // overlap is outside the clip.
    PGCEOClip(context.graphicsContext);
}

void LPaintSurface::ClipExclude(LPaintContext& context, const LGraphicsPath& path)
{
    const PPath* platformPath = LPaintSurfaceCreatePlatformPath(path);
    _ClipExclude(context, platformPath);
    PPathRelease(platformPath);
}

void LPaintSurface::_ClipExclude(LPaintContext& context, const PPath* const& path)
{
    LPaintSurfaceAddClipPath(context, path);
    // Under the even-odd rule the infinite rectangle inverts the path: a point outside it counts
    // one and stays visible, a point inside counts two and is cut. Where the path covers a point
    // twice the count is three, so that point stays visible.
    PGCAddRectInfinite(context.graphicsContext);
    PGCEOClip(context.graphicsContext);
}

float LPaintSurface::GetHairlineWidth(const LPaintContext& context)
{
    const PAffineTransform t = LPaintSurfaceRelative(context);
    // These are the lengths of the transformed x and y unit vectors. Taking the smaller makes the
    // line at least one base unit thick both ways: a scale of 2 by 4 gives width 0.5, drawn 1 or 2
    // thick depending on direction.
    const double m = std::min(std::sqrt(t.a * t.a + t.b * t.b), std::sqrt(t.c * t.c + t.d * t.d));
    // A collapsed transform shows nothing whatever the width.
    return m > 0 && std::isfinite(m) ? static_cast<float>(1.0 / m) : 1.0f;
}

void LPaintSurface::SetScale(LPaintContext& context, float sx, float sy, float& outX, float& outY,
                             ScaleMode mode)
{
    // A refused scale leaves outX and outY unwritten as well as the transform.
    if (!LPaintSurfaceUsableScale(sx) || !LPaintSurfaceUsableScale(sy))
        return;
    PGC* gc = context.graphicsContext;
    LPaintSurfaceBeginScale(gc, mode, outX, outY);
    if (mode == kScaleModeFlipUniform || mode == kScaleModeUniform) {
        // The scales divide: 2 and 4 shrink drawing by 0.5 and 0.25 per axis, while a uniform mode
        // uses the smaller, 2, and shrinks both by 0.5.
        const double s = 1.0 / std::min(sx, sy);
        PGCScaleCTM(gc, s, s);
    } else {
        PGCScaleCTM(gc, 1.0 / sx, 1.0 / sy);
    }
}

void LPaintSurface::SetScaleFromLogicalExtents(LPaintContext& context, int extentX, int extentY,
                                               float& outX, float& outY, ScaleMode mode)
{
    // Zero extents would divide by zero; the transform and both outputs are then left alone.
    if (extentX == 0 || extentY == 0)
        return;
    PGC* gc = context.graphicsContext;
    LPaintSurfaceBeginScale(gc, mode, outX, outY);
    if (mode == kScaleModeFlipUniform || mode == kScaleModeUniform) {
        // A surface of 800 by 600 with extents 400 by 200 gives 600 / 400, or 1.5, on both axes;
        // the other modes give 2 and 3. The casts keep the fraction that integer division would
        // lose.
        const double s = static_cast<double>(std::min(m_width, m_height)) /
                         static_cast<double>(std::max(extentX, extentY));
        PGCScaleCTM(gc, s, s);
    } else {
        PGCScaleCTM(gc, static_cast<double>(m_width) / extentX,
                    static_cast<double>(m_height) / extentY);
    }
}

void LPaintSurface::GetScale(LPaintContext& context, float& scaleX, float& scaleY) const
{
    const PAffineTransform t = PGCGetCTM(context.graphicsContext);
    // A sum of 0 has no inverse: report 0 rather than infinity.
    const double x = t.a + t.c, y = t.b + t.d;
    scaleX = x != 0 ? static_cast<float>(1.0 / x) : 0.0f;
    scaleY = y != 0 ? static_cast<float>(1.0 / y) : 0.0f;
}

LPaintSurfaceCTMRestoreScope::LPaintSurfaceCTMRestoreScope(LPaintContext& context)
    : m_context(context), m_saved(PGCGetCTM(context.graphicsContext))
{
}

LPaintSurfaceCTMRestoreScope::~LPaintSurfaceCTMRestoreScope()
{
    // Only the transform is put back, so clips made within the scope remain. The context must
    // outlive the scope.
    PGCSetCTM(m_context.graphicsContext, m_saved);
}

LPaintSurfaceStrokeScope::LPaintSurfaceStrokeScope(PGC* gc) : m_gc(gc)
{
    // When the stroke colour can be read, three settings are remembered and no state is saved.
    // Otherwise the whole graphics state is saved, and its restore also undoes clips and
    // transforms made meanwhile, so code within the scope should not rely on those lasting.
    if (PGCGetStrokeColor(gc, &m_colour)) {
        m_width = PGCGetLineWidth(gc);
        m_antialias = PGCGetShouldAntialias(gc);
        return;
    }
    PGCSaveGState(gc);
    m_saved = true;
}

LPaintSurfaceStrokeScope::~LPaintSurfaceStrokeScope()
{
    if (m_saved) {
        // This restore pairs with the constructor's save, so any saves made within the scope must
        // already be undone.
        PGCRestoreGState(m_gc);
        return;
    }
    PGCSetLineWidth(m_gc, m_width);
    PGCSetStrokeColor(m_gc, m_colour.red, m_colour.green, m_colour.blue, m_colour.alpha);
    // Text outlines of the path switch it.
    if (PGCGetShouldAntialias(m_gc) != m_antialias)
        PGCSetShouldAntialias(m_gc, m_antialias);
}
