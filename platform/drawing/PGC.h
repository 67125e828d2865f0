#pragma once

#include <cstdint>

#include "platform/drawing/PGeometry.h"
#include "platform/core/PObject.h"

class PImage;
class PPath;
class PShading;
class PPattern;

// A drawing context. Its device space has the origin at the bottom-left
// corner of the target and y growing upwards, one unit per pixel; the
// current transform (CTM) maps user space into it. The current path is
// kept in device space and is not part of the graphics state; the state
// saved and restored covers the CTM, the clip, the fill and stroke paints,
// the line settings, the global alpha and anti-aliasing.
//
// Every call tolerates a missing context: setters do nothing and queries
// answer the failure value named beside them. A transform that cannot be
// inverted (a scale by 0) is kept, but nothing is drawn through it until a
// state restore or PGCSetCTM replaces it. Coordinates that are not finite
// are dropped; device coordinates are clipped to +-PGCMaxCoordinate.

constexpr double PGCMaxCoordinate = 4194304.0;

struct PColor {
    double red = 0, green = 0, blue = 0, alpha = 1;
};

enum class PLineCap : int { Butt = 0, Round = 1, Square = 2 };
enum class PLineJoin : int { Miter = 0, Round = 1, Bevel = 2 };
enum class PPathDrawingMode : int { Fill = 0, EOFill = 1, Stroke = 2, FillStroke = 3, EOFillStroke = 4 };

class PGC : public PObject {
public:
    struct Impl;
    explicit PGC(Impl* impl) : m_impl(impl) {}
    Impl* GetImpl() const { return m_impl; }

protected:
    ~PGC() override;

private:
    Impl* m_impl;
};

// A bitmap context over width x height pixels of PImage's format
// (premultiplied 0xAARRGGBB words, rows from the top of the picture). With
// data null the context owns its pixels, cleared to transparent; otherwise
// the caller's buffer of bytesPerRow x height bytes (bytesPerRow a multiple
// of 4, at least width x 4) must outlive the context. Null for sizes that
// PImage refuses or a failed allocation.
PGC* PGCCreateBitmapContext(void* data, int width, int height, uint64_t bytesPerRow);
PGC* PGCRetain(PGC* gc);
void PGCRelease(const PGC* gc);

int PGCBitmapContextGetWidth(const PGC* gc);   // 0
int PGCBitmapContextGetHeight(const PGC* gc);  // 0
// The pixel in row y from the top; 0 outside.
uint32_t PGCBitmapContextGetPixel(const PGC* gc, int x, int y);
// A copy of the pixels as they are now; null without a context.
PImage* PGCBitmapContextCreateImage(PGC* gc);
// Finishes pending drawing into the target's memory.
void PGCFlush(PGC* gc);

// Graphics state.
void PGCSaveGState(PGC* gc);
// Without a matching save, nothing happens.
void PGCRestoreGState(PGC* gc);
int PGCGetGStateDepth(const PGC* gc);  // 0
void PGCConcatCTM(PGC* gc, PAffineTransform transform);
void PGCSetCTM(PGC* gc, PAffineTransform transform);
PAffineTransform PGCGetCTM(const PGC* gc);  // identity
void PGCTranslateCTM(PGC* gc, double tx, double ty);
void PGCScaleCTM(PGC* gc, double sx, double sy);
void PGCRotateCTM(PGC* gc, double radians);

void PGCSetFillColor(PGC* gc, double red, double green, double blue, double alpha);
void PGCSetStrokeColor(PGC* gc, double red, double green, double blue, double alpha);
bool PGCGetFillColor(const PGC* gc, PColor* colour);    // false, also while a pattern fills
bool PGCGetStrokeColor(const PGC* gc, PColor* colour);  // false
// Coloured patterns; components[3] is the pattern's alpha.
void PGCSetFillPattern(PGC* gc, PPattern* pattern, const double components[4]);
void PGCSetStrokePattern(PGC* gc, PPattern* pattern, const double components[4]);
void PGCSetAlpha(PGC* gc, double alpha);
double PGCGetAlpha(const PGC* gc);  // 0
void PGCSetShouldAntialias(PGC* gc, bool antialias);
bool PGCGetShouldAntialias(const PGC* gc);  // false
void PGCSetLineWidth(PGC* gc, double width);
double PGCGetLineWidth(const PGC* gc);  // 0
void PGCSetLineCap(PGC* gc, PLineCap cap);
PLineCap PGCGetLineCap(const PGC* gc);  // butt
void PGCSetLineJoin(PGC* gc, PLineJoin join);
PLineJoin PGCGetLineJoin(const PGC* gc);  // miter
void PGCSetMiterLimit(PGC* gc, double limit);
// Lengths in user units at stroke time; a count of 0 gives a solid line,
// and so does a pattern that is all zeros or holds a negative length.
void PGCSetLineDash(PGC* gc, double phase, const double* lengths, unsigned long count);
// The dash in force; at most capacity lengths are written. 0.
unsigned long PGCGetLineDash(const PGC* gc, double* phase, double* lengths, unsigned long capacity);

// The current path.
void PGCBeginPath(PGC* gc);
void PGCMoveToPoint(PGC* gc, double x, double y);
void PGCAddLineToPoint(PGC* gc, double x, double y);
void PGCAddCurveToPoint(PGC* gc, double c1x, double c1y, double c2x, double c2y, double x,
                        double y);
void PGCAddQuadCurveToPoint(PGC* gc, double cx, double cy, double x, double y);
void PGCClosePath(PGC* gc);
void PGCAddRect(PGC* gc, PRect rect);
void PGCAddEllipseInRect(PGC* gc, PRect rect);
// A closed rectangle with quarter-circle corners of the radius (at most
// half the shorter side; 0 gives square corners).
void PGCAddRoundedRect(PGC* gc, PRect rect, double radius);
void PGCAddPath(PGC* gc, const PPath* path);
// A rectangle beyond every device point; with a path and the even-odd
// rule it makes the outside of the path.
void PGCAddRectInfinite(PGC* gc);
bool PGCIsPathEmpty(const PGC* gc);  // true
// The current path's box in user space; PRectNull when empty.
PRect PGCGetPathBoundingBox(const PGC* gc);

// Painting; each consumes the current path.
void PGCDrawPath(PGC* gc, PPathDrawingMode mode);
void PGCFillPath(PGC* gc);
void PGCEOFillPath(PGC* gc);
void PGCStrokePath(PGC* gc);
void PGCFillRect(PGC* gc, PRect rect);
void PGCStrokeRect(PGC* gc, PRect rect);
void PGCFillEllipseInRect(PGC* gc, PRect rect);
// Makes the area transparent, whatever the paints.
void PGCClearRect(PGC* gc, PRect rect);
// Intersects the clip with the current path.
void PGCClip(PGC* gc);
void PGCEOClip(PGC* gc);
void PGCClipToRect(PGC* gc, PRect rect);
// In user space; PRectNull when nothing can be painted.
PRect PGCGetClipBoundingBox(const PGC* gc);
// Paints the shading over the clip.
void PGCDrawShading(PGC* gc, PShading* shading);
// Paints the shading through the stroke of the current path; the optional
// transform maps the shading's space into user space.
void PGCStrokePathWithShading(PGC* gc, PShading* shading, const PAffineTransform* shadingToUser);
// The image upright in the rectangle: its top row at the rectangle's
// largest y.
void PGCDrawImage(PGC* gc, PRect rect, PImage* image);
