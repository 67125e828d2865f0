/*
 * Turns a parsed vector picture into pixels, and an SVG file, plain or gzip compressed, into an
 * image buffer. The file loader reads the document, the save function works out a raster size
 * within the pixel limit, and the renderer walks the elements in order and paints each one on a
 * paint context. Most shapes become a path that goes through one common method, which sets clip
 * and transform, fills, strokes and then restores the context. Shapes that reach far beyond the
 * render box are flattened, cut to the box in pixel space and mapped back before they are painted.
 * The helpers depend on the transform the context had when the render started, so that is read
 * before any scaling.
 */
#include "library/images/LVectorImageRender.h"

#include "library/core/LStream.h"
#include "library/images/LSVGReader.h"

#include <cmath>

#include "mac/drawing/LGuiBrushes.h"
#include "mac/drawing/LGuiPen.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/core/PClock.h"
#include "platform/drawing/PGC.h"
#include "platform/files/PGzip.h"
#include "platform/drawing/PImage.h"
#include "platform/drawing/PImageCodecs.h"

namespace {

// Sizes this small count as zero: a viewBox side then falls back to the document's own size, and a
// rectangle with two such radii gets square corners.
constexpr float kRenderEpsilon = 1.1920929e-7f;

// Coordinates the drawing backend would choke on (a hostile document can carry
// 1e39) draw nothing instead.
bool RenderIsFinite(const LBoundingBox2T<float>& box)
{
    // The bound of 1e9 is also what the depth limit for halving curves reckons with, so the two
    // belong together.
    return std::isfinite(box.left) && std::isfinite(box.top) && std::isfinite(box.right) &&
           std::isfinite(box.bottom) && std::fabs(box.left) < 1e9f && std::fabs(box.top) < 1e9f &&
           std::fabs(box.right) < 1e9f && std::fabs(box.bottom) < 1e9f;
}

// Stops in the brush's order, padded with the end colours at 0 and 1.
template <class B>
void RenderSetStops(B& brush, const LBrushInfo& info, bool reversed)
{
    // Two slots more than the stops need, for the padding colours that may go in front and behind.
    LGuiColorAlpha colours[kLBrushInfoMaxStops + 2];
    float positions[kLBrushInfoMaxStops + 2];
    int n = 0;
    // A negative count becomes 0 and one that is too large is cut, so the loops below stay inside
    // both the brush's arrays and the local ones.
    const int count = info.stopCount < 0 ? 0 : (info.stopCount > kLBrushInfoMaxStops ? kLBrushInfoMaxStops
                                                                                     : info.stopCount);
    // Without stops the brush keeps the colours it was constructed with; the end colours below
    // need at least one stop to copy from.
    if (count == 0)
        return;
    auto offset = [&](int i) {
        float o = info.stopOffsets[i];
        o = o < 0 ? 0 : (o > 1 ? 1 : o);
        return o;
    };
    if (offset(0) > 0) {
        colours[n] = info.stopColours[0];
        positions[n++] = 0;
    }
    // Offsets of 0.3, 0.2 and 0.8 come out as 0, 0.3, 0.3, 0.8 and 1: the first colour is repeated
    // at 0, the second stop is held at 0.3, and the last colour is repeated at 1.
    float last = 0;
    for (int i = 0; i < count; ++i) {
        // Offsets never go back.
        const float o = offset(i) < last ? last : offset(i);
        last = o;
        colours[n] = info.stopColours[i];
        positions[n++] = o;
    }
    if (last < 1) {
        colours[n] = info.stopColours[count - 1];
        positions[n++] = 1;
    }
    // Colours and positions are both turned round, then each position is mirrored, so the list
    // rises again. Positions 0, 0.3 and 1 turn into 1, 0.3 and 0, and then into 0, 0.7 and 1.
    if (reversed) {
        for (int i = 0; i < n / 2; ++i) {
            const LGuiColorAlpha c = colours[i];
            colours[i] = colours[n - 1 - i];
            colours[n - 1 - i] = c;
            const float p = positions[i];
            positions[i] = positions[n - 1 - i];
            positions[n - 1 - i] = p;
        }
        for (int i = 0; i < n; ++i)
            positions[i] = 1 - positions[i];
    }
    // The brushes hold at most 20 stops: keep the first 19 and the last.
    if (n > int(LGuiBrushMaxStops)) {
        // The last entry sits at 1 after the padding, reversed or not, so moving it into the last
        // slot lets the shortened gradient still end at 1.
        colours[LGuiBrushMaxStops - 1] = colours[n - 1];
        positions[LGuiBrushMaxStops - 1] = positions[n - 1];
        n = int(LGuiBrushMaxStops);
    }
    brush.ChangeColor(colours, positions, uint64_t(n));
}


// --- Work bounded by the output ---------------------------------------------
//
// A hostile picture asks for strokes wider than the sky, arcs of a
// billion units and dashes finer than a pixel; Cairo would spend minutes
// and gigabytes on them. What the render box can show is drawn instead:
// the picture's pixels are the box (0, 0, width, height) in the space the
// render started in.

// p' = (x a + y c + tx, x b + y d + ty), in double.
struct RenderAffine {
    // The defaults are the identity, so an affine that was never filled in maps points to
    // themselves.
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    void Map(double x, double y, double& X, double& Y) const
    {
        X = x * a + y * c + tx;
        Y = x * b + y * d + ty;
    }
    double Determinant() const { return a * d - b * c; }
    // Gives false when the determinant is zero or not finite, or when an entry overflows; in the
    // last case out has already been written. The result must go to another object, since out.a is
    // stored before a is read for out.d.
    bool Inverse(RenderAffine& out) const
    {
        const double det = Determinant();
        if (!std::isfinite(det) || det == 0)
            return false;
        out.a = d / det;
        out.b = -b / det;
        out.c = -c / det;
        out.d = a / det;
        // Undoing p' = p M + t gives p = p' M^-1 - t M^-1, so the new shift is the old one taken
        // through the inverted matrix and negated.
        out.tx = -(tx * out.a + ty * out.c);
        out.ty = -(tx * out.b + ty * out.d);
        return std::isfinite(out.a) && std::isfinite(out.b) && std::isfinite(out.c) && std::isfinite(out.d) &&
               std::isfinite(out.tx) && std::isfinite(out.ty);
    }
    // The least and the most a unit length is stretched.
    void Stretch(double& least, double& most) const
    {
        // These are the singular values of the matrix: their squares add up to s and their product
        // is the determinant, which gives a quadratic equation. A scale of 3 by 2 has s = 13 and
        // det = 6, so root = sqrt(169 - 144) = 5, least = sqrt(4) = 2 and most = sqrt(9) = 3. The
        // fmax calls stop rounding from putting a negative number under a root.
        const double s = a * a + b * b + c * c + d * d;
        const double det = Determinant();
        const double root = std::sqrt(std::fmax(0.0, s * s - 4 * det * det));
        least = std::sqrt(std::fmax(0.0, (s - root) / 2));
        most = std::sqrt(std::fmax(0.0, (s + root) / 2));
    }
};

// Takes the plane part out of the larger matrix: entries 0, 1, 4 and 5 are the linear part and 12
// and 13 the shift. The other entries are dropped.
RenderAffine RenderAffineOf(const LMatrix<float>& m)
{
    RenderAffine t;
    t.a = m.m[0];
    t.b = m.m[1];
    t.c = m.m[4];
    t.d = m.m[5];
    t.tx = m.m[12];
    t.ty = m.m[13];
    return t;
}

// first, then second.
RenderAffine RenderAffineThen(const RenderAffine& first, const RenderAffine& second)
{
    // The order matters. Scaling by 2 and then shifting by 5 takes x = 3 to 11, while shifting
    // first and scaling second takes it to 16.
    RenderAffine r;
    r.a = first.a * second.a + first.b * second.c;
    r.b = first.a * second.b + first.b * second.d;
    r.c = first.c * second.a + first.d * second.c;
    r.d = first.c * second.b + first.d * second.d;
    r.tx = first.tx * second.a + first.ty * second.c + second.tx;
    r.ty = first.tx * second.b + first.ty * second.d + second.ty;
    return r;
}

struct RenderPoint {
    double x = 0, y = 0;
};

struct RenderBox {
    double left = 0, top = 0, right = 0, bottom = 0;

    RenderBox Grown(double by) const { return {left - by, top - by, right + by, bottom + by}; }
    // The edges count as inside, so a point exactly on the border does not break a contour up.
    bool Holds(const RenderPoint& p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
    double Diagonal() const { return std::hypot(right - left, bottom - top); }
};

// Points one path gives at most once flattened; beyond them the rest is
// left out.
constexpr uint64_t kRenderMaxPoints = 200000;
// Dashes one stroke draws at most; finer patterns are drawn solid.
constexpr double kRenderMaxDashes = 100000;
// Deepest halving of a curve: 2^-60 of a curve of 1e9 units times any
// scale is below a pixel.
constexpr int kRenderMaxCurveDepth = 60;

// A closed contour does not store its start a second time; whoever walks it has to join the last
// point to the first.
struct RenderContour {
    LVector<RenderPoint> points;
    bool closed = false;
};

// The path's outline in pixels: curves halved only where their hull meets
// the guard box, down to a quarter pixel.
class RenderFlattener {
public:
    // Both arguments are copied. The guard box is in pixels, the space that toPixels maps to.
    RenderFlattener(const RenderAffine& toPixels, const RenderBox& guard) : m_map(toPixels), m_guard(guard) {}

    // Appends one contour for each figure to out. False means that a segment kind is not handled
    // or the point limit was passed; the contours gathered until then stay in out. The point count
    // is not set back between calls, so one flattener has one budget. It keeps a pointer to out,
    // which has to live through the call.
    bool Flatten(const LGraphicsPath& path, LVector<RenderContour>& out)
    {
        m_out = &out;
        RenderPoint start, current;
        bool open = false;
        for (const LGraphicsPathSegment* s = path.GetFirstSegment(); s; s = s->next) {
            const LPointTemplate<float>* p = s->GetPoints();
            const uint64_t n = s->GetPointCount();
            switch (s->GetKind()) {
            case LGraphicsPathSegment::kMoveTo:
                if (n >= 1) {
                    current = start = Map(p[0]);
                    Begin(current);
                    open = true;
                }
                break;
            case LGraphicsPathSegment::kLineTo:
            case LGraphicsPathSegment::kLines:
                for (uint64_t i = 0; i < n; ++i) {
                    // After a close no contour is open, but the pen stands on the closed figure's
                    // start. A line that follows without a move begins a new contour from there.
                    if (!open) {
                        start = current;
                        Begin(current);
                        open = true;
                    }
                    current = Map(p[i]);
                    Add(current);
                }
                break;
            case LGraphicsPathSegment::kBezier:
            case LGraphicsPathSegment::kBeziers:
                // Each curve takes three points, two controls and an end; one or two points left
                // over are ignored.
                for (uint64_t i = 0; i + 2 < n; i += 3) {
                    if (!open) {
                        start = current;
                        Begin(current);
                        open = true;
                    }
                    const RenderPoint c1 = Map(p[i]), c2 = Map(p[i + 1]), end = Map(p[i + 2]);
                    // Curve adds just the points between the two ends, so the end is added here.
                    // It is added even when the curve was not halved at all, which makes it a
                    // single chord.
                    Curve(current, c1, c2, end, 0);
                    Add(end);
                    current = end;
                }
                break;
            case LGraphicsPathSegment::kClose:
                // The mark goes on the contour begun last, which is the one being drawn while open
                // is set.
                if (open && !out.IsEmpty())
                    out[out.GetCount() - 1].closed = true;
                current = start;
                open = false;
                break;
            default:
                // Text is never bounded here.
                return false;
            }
        }
        // Add lets the count go one above the limit before it refuses more. Exactly 200000 points
        // therefore still pass, and 200001 show that the outline was cut short.
        return m_points <= kRenderMaxPoints;
    }

private:
    RenderPoint Map(const LPointTemplate<float>& p) const
    {
        RenderPoint r;
        m_map.Map(p.x, p.y, r.x, r.y);
        return r;
    }
    void Begin(const RenderPoint& p)
    {
        if (!m_out->Add(RenderContour()))
            return;
        Add(p);
    }
    void Add(const RenderPoint& p)
    {
        if (m_out->IsEmpty() || m_points > kRenderMaxPoints)
            return;
        ++m_points;
        m_out->operator[](m_out->GetCount() - 1).points.Add(p);
    }
    // The inner points of the curve p0 .. p3.
    void Curve(const RenderPoint& p0, const RenderPoint& c1, const RenderPoint& c2, const RenderPoint& p3, int depth)
    {
        // Unwinds the recursion quickly once the budget is used up, instead of halving on for
        // points that Add would refuse.
        if (m_points > kRenderMaxPoints)
            return;
        const double left = std::fmin(std::fmin(p0.x, c1.x), std::fmin(c2.x, p3.x));
        const double right = std::fmax(std::fmax(p0.x, c1.x), std::fmax(c2.x, p3.x));
        const double top = std::fmin(std::fmin(p0.y, c1.y), std::fmin(c2.y, p3.y));
        const double bottom = std::fmax(std::fmax(p0.y, c1.y), std::fmax(c2.y, p3.y));
        // Outside the guard box the chord stands in: the curve and its
        // chord both lie in the hull, which the box does not meet.
        if (right < m_guard.left || left > m_guard.right || bottom < m_guard.top || top > m_guard.bottom)
            return;
        const double dx = p3.x - p0.x, dy = p3.y - p0.y;
        const double length = std::hypot(dx, dy);
        // Distance of a control point from the line through both ends: the cross product is the
        // area of the parallelogram, and dividing by the chord's length leaves its height. When
        // the ends coincide there is no line, so the distance to that one point is used; a loop is
        // thus still halved.
        auto away = [&](const RenderPoint& c) {
            return length > 0 ? std::fabs((c.x - p0.x) * dy - (c.y - p0.y) * dx) / length
                              : std::hypot(c.x - p0.x, c.y - p0.y);
        };
        // A curve stays in the hull of its four points, so with both controls within a quarter
        // pixel of the chord's line the curve is as well.
        if (depth >= kRenderMaxCurveDepth || (away(c1) <= 0.25 && away(c2) <= 0.25))
            return;
        // De Casteljau's halving at the middle of the curve. For (0,0), (0,4), (4,4), (4,0) it
        // gives a = (0,2), b = (2,4), c = (4,2), then ab = (1,3), bc = (3,3) and middle = (2,3).
        const RenderPoint a{(p0.x + c1.x) / 2, (p0.y + c1.y) / 2}, b{(c1.x + c2.x) / 2, (c1.y + c2.y) / 2},
            c{(c2.x + p3.x) / 2, (c2.y + p3.y) / 2};
        const RenderPoint ab{(a.x + b.x) / 2, (a.y + b.y) / 2}, bc{(b.x + c.x) / 2, (b.y + c.y) / 2};
        const RenderPoint middle{(ab.x + bc.x) / 2, (ab.y + bc.y) / 2};
        // First half, middle, second half: this order is what puts the points into the contour in
        // drawing order.
        Curve(p0, a, ab, middle, depth + 1);
        Add(middle);
        Curve(middle, bc, c, p3, depth + 1);
    }

    RenderAffine m_map;
    RenderBox m_guard;
    LVector<RenderContour>* m_out = nullptr;
    uint64_t m_points = 0;
};

// One closed contour cut to the box, edge by edge (Sutherland-Hodgman):
// inside the box every point keeps its winding number.
void RenderClipPolygon(const LVector<RenderPoint>& in, const RenderBox& box, LVector<RenderPoint>& out)
{
    // Each edge reads from one list and writes to the other. Working on copies leaves the input as
    // it was, and out is filled just once, at the end.
    LVector<RenderPoint> from, to;
    for (const RenderPoint& p : in)
        from.Add(p);
    for (int edge = 0; edge < 4 && !from.IsEmpty(); ++edge) {
        auto inside = [&](const RenderPoint& p) {
            switch (edge) {
            case 0: return p.x >= box.left;
            case 1: return p.x <= box.right;
            case 2: return p.y >= box.top;
            default: return p.y <= box.bottom;
            }
        };
        // Called when one end is inside and the other is not, so the two differ along the axis
        // being cut and the divisor is not zero. Cutting (-2,0)-(2,4) at left = 0 gives t = 2 / 4
        // = 0.5 and the point (0,2).
        auto cross = [&](const RenderPoint& p, const RenderPoint& q) {
            const double at = edge == 0 ? box.left : edge == 1 ? box.right : edge == 2 ? box.top : box.bottom;
            const double t = edge < 2 ? (at - p.x) / (q.x - p.x) : (at - p.y) / (q.y - p.y);
            return RenderPoint{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t};
        };
        to.SetCount(0);
        const uint64_t n = from.GetCount();
        for (uint64_t i = 0; i < n; ++i) {
            const RenderPoint& p = from[i];
            // The index wraps round, so the edge from the last point to the first is cut like the
            // others.
            const RenderPoint& q = from[(i + 1) % n];
            const bool pin = inside(p), qin = inside(q);
            if (pin)
                to.Add(p);
            // A crossing comes after p when p is kept, and stands alone when the edge enters from
            // outside. Since q is left for the next step, no corner is added twice.
            if (pin != qin)
                to.Add(cross(p, q));
        }
        from.SetCount(0);
        for (const RenderPoint& p : to)
            from.Add(p);
    }
    out.SetCount(0);
    for (const RenderPoint& p : from)
        out.Add(p);
}

// The segment p-q cut to the box (Liang-Barsky); false when none of it is
// inside.
bool RenderClipSegment(RenderPoint& p, RenderPoint& q, const RenderBox& box)
{
    // The part of the segment still kept, as fractions of the way from p to q. Each side of the
    // box can raise t0 or lower t1.
    double t0 = 0, t1 = 1;
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double pe[4] = {-dx, dx, -dy, dy};
    const double qe[4] = {p.x - box.left, box.right - p.x, p.y - box.top, box.bottom - p.y};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side: it is either wholly on the outer side or not
        // limited by it, and a division by zero is avoided.
        if (pe[i] == 0) {
            if (qe[i] < 0)
                return false;
            continue;
        }
        // A negative pe means the segment enters through this side, a positive one that it leaves.
        // In a box from 0 to 10, (-5,5)-(15,5) has dx = 20, enters at -5 / -20 = 0.25 and leaves
        // at 15 / 20 = 0.75, which leaves (0,5)-(10,5).
        const double t = qe[i] / pe[i];
        if (pe[i] < 0)
            t0 = std::fmax(t0, t);
        else
            t1 = std::fmin(t1, t);
    }
    if (t0 > t1)
        return false;
    // Both ends are worked out before p is overwritten, since b is measured from the old p. When
    // the function gives false, p and q are unchanged.
    const RenderPoint a{p.x + dx * t0, p.y + dy * t0}, b{p.x + dx * t1, p.y + dy * t1};
    p = a;
    q = b;
    return true;
}

// Pixels back to the shape's own units.
LPointTemplate<float> RenderBack(const RenderAffine& toUser, const RenderPoint& p)
{
    double x = 0, y = 0;
    toUser.Map(p.x, p.y, x, y);
    return {static_cast<float>(x), static_cast<float>(y)};
}

// The fill of the contours, cut to the box, in the shape's units.
void RenderBuildFill(const LVector<RenderContour>& contours, const RenderBox& box, const RenderAffine& toUser,
                     LGraphicsPath& out)
{
    LVector<RenderPoint> cut;
    for (const RenderContour& contour : contours) {
        // Fewer than three points enclose no area. The same test follows the cut, because the box
        // may leave nothing of a contour.
        if (contour.points.GetCount() < 3)
            continue;
        RenderClipPolygon(contour.points, box, cut);
        if (cut.GetCount() < 3)
            continue;
        out.BeginFigure(RenderBack(toUser, cut[0]));
        for (uint64_t i = 1; i < cut.GetCount(); ++i)
            out.LineTo(RenderBack(toUser, cut[i]));
        // Each piece is closed whether or not its contour was, as a fill takes an open figure to
        // be closed anyway.
        out.CloseFigure();
    }
}

// The outline of the contours, cut to the box into open runs; a contour
// wholly inside stays closed.
void RenderBuildStroke(const LVector<RenderContour>& contours, const RenderBox& box, const RenderAffine& toUser,
                       LGraphicsPath& out)
{
    for (const RenderContour& contour : contours) {
        const uint64_t n = contour.points.GetCount();
        if (n == 0)
            continue;
        // Cutting would turn a closed contour into open runs and lose the join at its start, so
        // one that lies wholly inside is copied point by point.
        bool whole = true;
        for (const RenderPoint& p : contour.points)
            whole = whole && box.Holds(p);
        if (whole) {
            out.BeginFigure(RenderBack(toUser, contour.points[0]));
            for (uint64_t i = 1; i < n; ++i)
                out.LineTo(RenderBack(toUser, contour.points[i]));
            // The contour stays open here: StartFigure ends the run so that the next one is not
            // joined to it.
            if (contour.closed)
                out.CloseFigure();
            else
                out.StartFigure();
            continue;
        }
        // A closed contour of n points has n edges, the last leading back to the start; an open
        // one has n - 1.
        const uint64_t edges = contour.closed ? n : n - 1;
        bool running = false;
        for (uint64_t i = 0; i < edges; ++i) {
            RenderPoint p = contour.points[i], q = contour.points[(i + 1) % n];
            // Has to be read before the cut, which moves q onto the border when it lies outside.
            const bool endInside = box.Holds(q);
            if (!RenderClipSegment(p, q, box)) {
                running = false;
                continue;
            }
            // When the last edge ended inside, its end is this edge's start and the line just goes
            // on. Otherwise the run begins where this edge enters the box, or at its own start if
            // that is inside.
            if (!running)
                out.BeginFigure(RenderBack(toUser, p));
            out.LineTo(RenderBack(toUser, q));
            // An edge that left the box ends its run. The next edge that comes in begins a new
            // figure, so no line is drawn along the border between them.
            running = endInside;
            if (!running)
                out.StartFigure();
        }
        out.StartFigure();
    }
}


// The length of the path's control polygon in pixels: no curve is longer.
double RenderPixelLength(const LGraphicsPath& path, const RenderAffine& toPixels)
{
    double length = 0;
    bool have = false;
    RenderPoint last;
    for (const LGraphicsPathSegment* s = path.GetFirstSegment(); s; s = s->next) {
        const LPointTemplate<float>* p = s->GetPoints();
        for (uint64_t i = 0; i < s->GetPointCount(); ++i) {
            RenderPoint q;
            toPixels.Map(p[i].x, p[i].y, q.x, q.y);
            // The jump of a move adds no length, but it does set the point from which the next
            // piece is measured.
            if (have && s->GetKind() != LGraphicsPathSegment::kMoveTo)
                length += std::hypot(q.x - last.x, q.y - last.y);
            last = q;
            have = true;
        }
    }
    return length;
}


// The job, and a time limit on top: a drawing that takes longer stops.
class RenderDeadline : public LProcessInterfaceNested {
public:
    // A limit of 0 ms leaves m_end at 0, which means no limit. The clock is a monotonic one, so
    // setting the system time during a render does not move the end; with 1500 ms the end lies 1.5
    // seconds after construction.
    RenderDeadline(LProcessInterface& parent, unsigned ms) : LProcessInterfaceNested(parent)
    {
        if (!ms)
            return;
        const PClockTime now = PClockGetMonotonicTime();
        m_end = double(now.seconds) + double(now.microseconds) / 1e6 + double(ms) / 1000;
    }
    // The clock is read just when somebody asks. Once the time has passed the answer stays true
    // without another look at the clock, and a stop of the parent job is handed on as well.
    bool IsToStop() override
    {
        if (m_end > 0 && !m_passed) {
            const PClockTime now = PClockGetMonotonicTime();
            m_passed = double(now.seconds) + double(now.microseconds) / 1e6 >= m_end;
        }
        return m_passed || LProcessInterfaceNested::IsToStop();
    }
    // Tells a time that ran out from a stop the parent job asked for; IsToStop gives true for
    // both.
    bool Passed() const { return m_passed; }

private:
    double m_end = 0;
    bool m_passed = false;
};

}  // namespace

// Works out how many pixels one viewBox unit takes. The resolution and the millimetres per pixel
// cancel out, leaving the smaller of wi / wv and hi / hv times width / wi across and height / hi
// down. A 200 by 100 document with a 100 by 50 viewBox, drawn 400 by 200, gets 2 * 400 / 200 = 4
// in both directions.
LVectorImageRender<LPaintContext>::LVectorImageRender(const LVectorImage& image, LPaintContext& context, int width,
                                                      int height, int dpi)
    : m_image(image), m_context(context), m_width(width), m_height(height)
{
    m_originX = image.viewBox[0];
    m_originY = image.viewBox[1];
    const float wi = image.width, hi = image.height;
    float wv = image.viewBox[2], hv = image.viewBox[3];
    if (std::fabs(wv) <= kRenderEpsilon)
        wv = wi;
    if (std::fabs(hv) <= kRenderEpsilon)
        hv = hi;
    float m = image.millimetresPerPixelX < image.millimetresPerPixelY ? image.millimetresPerPixelX
                                                                      : image.millimetresPerPixelY;
    // Written as a negated comparison so that NaN takes the default too. The default is one pixel
    // at 96 to the inch of 25.4 mm.
    if (!(m > 0))
        m = 25.4f / 96.0f;
    // Each of these sizes is a divisor or a factor of the scale; when one is not positive, the
    // scales are not computed here.
    if (!(wv > 0) || !(hv > 0) || width <= 0 || height <= 0 || !(wi > 0) || !(hi > 0))
        return;
    if (dpi <= 0)
        dpi = 96;
    const float rx = wi / wv, ry = hi / hv;
    const float r = rx < ry ? rx : ry;
    const float k = float(double(dpi) / 25.4) * m * r;
    const float nx = float(double(m * wi) / 25.4 * dpi);
    const float ny = float(double(m * hi) / 25.4 * dpi);
    if (!(nx > 0) || !(ny > 0))
        return;
    m_scaleX = k * float(width) / nx;
    m_scaleY = k * float(height) / ny;
}

LVectorImageRender<LPaintContext>::~LVectorImageRender()
{
    // The painter was made on m_measuringImage and is deleted before it. The brushes are usually
    // null by now, as each draw method deletes its own and clears the pointer.
    delete m_measuringPainter;
    delete m_fillBrush;
    delete m_strokeBrush;
}

// The caller owns the brush that comes back. Null stands for no paint, which an unlisted type
// gives, but also for failed memory; the callers treat both alike.
LGuiBrush* LVectorImageRender<LPaintContext>::CreateBrush(const LBrushInfo& info, int32_t spread)
{
    // Only pad spreading is drawn: the surface's gradients extend their end
    // colours.
    (void)spread;
    switch (info.type) {
    case 1:
        return new (std::nothrow) LGuiSolidBrush(info.colour);
    case 2: {
        auto* brush = new (std::nothrow) LGuiBrushGradientLinear;
        if (!brush)
            return nullptr;
        // The gradient's two end points are moved into the shape's coordinates by the gradient's
        // own matrix, because the brush is given just plain points.
        const LPointTemplate<float> a = info.matrix.TransformPoint(info.gradient[0], info.gradient[1]);
        const LPointTemplate<float> b = info.matrix.TransformPoint(info.gradient[2], info.gradient[3]);
        brush->startX = a.x;
        brush->startY = a.y;
        brush->endX = b.x;
        brush->endY = b.y;
        RenderSetStops(*brush, info, false);
        return brush;
    }
    case 3: {
        auto* brush = new (std::nothrow) LGuiBrushGradientRadial;
        if (!brush)
            return nullptr;
        const LPointTemplate<float> c = info.matrix.TransformPoint(info.gradient[0], info.gradient[1]);
        brush->centreX = c.x;
        brush->centreY = c.y;
        // Each radius grows by the length the matrix gives to its axis: a scale of 3 turns 10 into
        // 30, while a quarter turn, with m[0] = 0 and m[1] = 1, leaves it at 10.
        brush->radiusX = info.gradient[2] * std::hypot(info.matrix.m[0], info.matrix.m[1]);
        brush->radiusY = info.gradient[3] * std::hypot(info.matrix.m[4], info.matrix.m[5]);
        // The surface's radial brush runs from the rim (0) to the centre (1).
        RenderSetStops(*brush, info, true);
        return brush;
    }
    default:
        return nullptr;
    }
}

// True means a clip was set and the caller has to reset it when done. An empty clip path counts as
// no clip.
bool LVectorImageRender<LPaintContext>::SetClip(const LVectorImageElement& element)
{
    if (!element.hasClipPath || element.clipPath.IsEmpty())
        return false;
    LMatrix<float> saved;
    LPaintSurface::TransformGet(m_context, saved);
    // The clip path is in the element's own coordinates, so the element's transform is set just
    // for the intersection. It is taken back because the caller applies the same transform itself
    // for drawing.
    LPaintSurface::Transform(m_context, element.transform);
    LPaintSurface::ClipIntersect(m_context, element.clipPath);
    LPaintSurface::TransformReset(m_context, saved);
    return true;
}

// Paints the elements in document order, so later ones cover earlier ones. The scale, shift and
// picture transform remain on the context afterwards, also after a stop, and a second run on that
// context would start from them.
LProcessResult LVectorImageRender<LPaintContext>::Execute(LProcessInterface& job)
{
    // The render box's own space: the pixels every shape is bounded by.
    LPaintSurface::TransformGet(m_context, m_startTransform);
    // The start transform was read before this line on purpose: DrawGraphicsPath inverts it to get
    // back to the render box's pixels. Read any later, it would contain the picture's scale, and
    // sizes would no longer come out in pixels.
    if (m_scaleX != 1 || m_scaleY != 1)
        LPaintSurface::TransformScale(m_context, m_scaleX, m_scaleY);
    if (m_originX != 0 || m_originY != 0)
        LPaintSurface::TransformTranslate(m_context, -m_originX, -m_originY);
    LPaintSurface::Transform(m_context, m_image.transform);
    const uint64_t count = m_image.GetElementCount();
    for (uint64_t i = 0; i < count; ++i) {
        // The job is asked at elements 15, 31, 47 and so on, before they are drawn. An element
        // that has been started is drawn to its end.
        if ((i & 15) == 15 && job.IsToStop())
            return LProcessResultStopped;
        const LVectorImageElement* e = m_image.GetElement(i);
        // The type tag alone decides the cast, so it has to agree with the element's real class.
        // Elements of an unlisted type are passed over.
        switch (e->type) {
        case kLVectorImageCircle:
            DrawCircle(*static_cast<const LVectorImageCircle*>(e));
            break;
        case kLVectorImageEllipse:
            DrawEllipse(*static_cast<const LVectorImageEllipse*>(e));
            break;
        case kLVectorImageLine:
            DrawLine(*static_cast<const LVectorImageLine*>(e));
            break;
        case kLVectorImagePolygon:
            DrawPolygon(*static_cast<const LVectorImagePolygon*>(e));
            break;
        case kLVectorImagePolyline:
            DrawPolyline(*static_cast<const LVectorImagePolyline*>(e));
            break;
        case kLVectorImageRect:
            DrawRect(*static_cast<const LVectorImageRect*>(e));
            break;
        case kLVectorImagePath:
            DrawPath(*static_cast<const LVectorImagePath*>(e));
            break;
        case kLVectorImageText:
            DrawText(*static_cast<const LVectorImageText*>(e));
            break;
        case kLVectorImageImageType:
            DrawImage(*static_cast<const LVectorImageImage*>(e));
            break;
        default:
            break;
        }
    }
    return LProcessResultDone;
}

// Like the other methods for plain shapes, this one builds a path in the shape's own coordinates
// and leaves transform, clip, fill and stroke to DrawGraphicsPath.
void LVectorImageRender<LPaintContext>::DrawCircle(const LVectorImageCircle& circle)
{
    LGraphicsPath path;
    path.AddEllipse(circle.cx.value, circle.cy.value, circle.r.value, circle.r.value);
    DrawGraphicsPath(path, circle);
}

void LVectorImageRender<LPaintContext>::DrawEllipse(const LVectorImageEllipse& ellipse)
{
    LGraphicsPath path;
    path.AddEllipse(ellipse.cx.value, ellipse.cy.value, ellipse.rx.value, ellipse.ry.value);
    DrawGraphicsPath(path, ellipse);
}

void LVectorImageRender<LPaintContext>::DrawLine(const LVectorImageLine& line)
{
    LGraphicsPath path;
    path.AddLine(line.x1.value, line.y1.value, line.x2.value, line.y2.value);
    DrawGraphicsPath(path, line);
}

void LVectorImageRender<LPaintContext>::DrawPolygon(const LVectorImagePolygon& polygon)
{
    LGraphicsPath path;
    path.AddLines(polygon.points.GetItems(), polygon.points.GetCount());
    // The closing edge makes the stroke go all the way round; this is what sets a polygon apart
    // from a polyline.
    if (path.IsFigureOpen())
        path.CloseFigure();
    DrawGraphicsPath(path, polygon);
}

void LVectorImageRender<LPaintContext>::DrawPolyline(const LVectorImagePolyline& polyline)
{
    LGraphicsPath path;
    // The figure is left open: a stroke stops at the last point, though a fill still covers the
    // area as if it were closed.
    path.AddLines(polyline.points.GetItems(), polyline.points.GetCount());
    DrawGraphicsPath(path, polyline);
}

void LVectorImageRender<LPaintContext>::BuildRectPath(LGraphicsPath& path, const LVectorImageRect& rect)
{
    const float x = rect.x.value, y = rect.y.value, w = rect.width.value, h = rect.height.value;
    const float rx = rect.rx.value, ry = rect.ry.value;
    if (std::fabs(rx) <= kRenderEpsilon && std::fabs(ry) <= kRenderEpsilon) {
        path.AddRectangle(x, y, w, h);
        return;
    }
    const float d = 2 * (rx > ry ? rx : ry);
    // The corners go clockwise from the top left, starting at 180, 270, 0 and 90 degrees, with a
    // straight side after each. With x = 0, w = 100 and d = 20 the top side runs from 10 to 90,
    // just where the two arcs end and begin.
    path.AddArc(x, y, d, d, 180, 90);
    path.AddLine(x + d / 2, y, x + w - d / 2, y);
    path.AddArc(x + w - d, y, d, d, 270, 90);
    path.AddLine(x + w, y + d / 2, x + w, y + h - d / 2);
    path.AddArc(x + w - d, y + h - d, d, d, 0, 90);
    path.AddLine(x + w - d / 2, y + h, x + d / 2, y + h);
    path.AddArc(x, y + h - d, d, d, 90, 90);
    path.AddLine(x, y + h - d / 2, x, y + d / 2);
    path.CloseFigure();
}

void LVectorImageRender<LPaintContext>::DrawRect(const LVectorImageRect& rect)
{
    LGraphicsPath path;
    BuildRectPath(path, rect);
    DrawGraphicsPath(path, rect);
}

void LVectorImageRender<LPaintContext>::DrawPath(const LVectorImagePath& element)
{
    LGraphicsPath path;
    element.ConvertToGraphicsPath(path);
    DrawGraphicsPath(path, element);
}

// Paints one shape: clip, transform, an optional cut to the box, fill, then stroke over the fill.
// Once the clip is set, each way out leads through done, which restores the context.
void LVectorImageRender<LPaintContext>::DrawGraphicsPath(LGraphicsPath& path, const LVectorImageShape& shape)
{
    if (path.IsEmpty() || !RenderIsFinite(path.GetBoundsFast()))
        return;
    // The clip comes before the shape's transform, as SetClip applies that transform itself and
    // would otherwise apply it twice.
    const bool clipped = SetClip(shape);
    LPaintSurface::TransformGet(m_context, m_savedTransform);
    LPaintSurface::Transform(m_context, shape.transform);

    // The shape in the render box's pixels.
    LMatrix<float> current;
    LPaintSurface::TransformGet(m_context, current);
    RenderAffine start;
    // A point goes through the current transform to the surface and then back through the start
    // transform, which leaves it in the render box's pixels.
    const bool mapped = RenderAffineOf(m_startTransform).Inverse(start);
    const RenderAffine toPixels = RenderAffineThen(RenderAffineOf(current), start);
    RenderAffine toUser;
    const bool invertible = mapped && toPixels.Inverse(toUser);
    const RenderBox box{0, 0, double(m_width > 0 ? m_width : 1), double(m_height > 0 ? m_height : 1)};
    const double diagonal = box.Diagonal();
    const LBoundingBox2T<float> bounds = path.GetBoundsFast();
    RenderBox extent{INFINITY, INFINITY, -INFINITY, -INFINITY};
    // The two low bits of k pick the corners. All four are mapped, because after a rotation or
    // skew any of them can be the outermost.
    for (int k = 0; k < 4; ++k) {
        RenderPoint p;
        toPixels.Map(k & 1 ? bounds.right : bounds.left, k & 2 ? bounds.bottom : bounds.top, p.x, p.y);
        extent = {std::fmin(extent.left, p.x), std::fmin(extent.top, p.y), std::fmax(extent.right, p.x),
                  std::fmax(extent.bottom, p.y)};
    }
    // Beyond this the shape is cut to the box before it is drawn.
    const RenderBox sane = box.Grown(4 * diagonal + 4096);
    // For a box of 300 by 400 the diagonal is 500, so a shape may stick out by 4 * 500 + 4096 =
    // 6096 pixels on each side before it is cut.
    const bool far = !(extent.left >= sane.left && extent.right <= sane.right && extent.top >= sane.top &&
                       extent.bottom <= sane.bottom);
    // Box and shape taken together, but no larger than the sane box, so cover stays bounded even
    // for an enormous shape.
    const RenderBox reach{std::fmax(std::fmin(extent.left, box.left), sane.left),
                          std::fmax(std::fmin(extent.top, box.top), sane.top),
                          std::fmin(std::fmax(extent.right, box.right), sane.right),
                          std::fmin(std::fmax(extent.bottom, box.bottom), sane.bottom)};
    // A stroke half as wide as this covers all it can of the box.
    const double cover = reach.Diagonal() + 2;
    double least = 0, most = 0;
    toPixels.Stretch(least, most);
    LGraphicsPath cutFill, cutStroke;
    const LGraphicsPath* fillPath = &path;
    const LGraphicsPath* strokePath = &path;
    if (far) {
        // What is cut in pixels has to be mapped back to the shape's units, so without an inverse
        // a far shape is not drawn.
        if (!invertible)
            goto done;
        LVector<RenderContour> contours;
        RenderFlattener flattener(toPixels, box.Grown(cover + 2));
        flattener.Flatten(path, contours);
        // The fill needs just the box and two pixels round it, which keeps the cut edges out of
        // view. The stroke is cut much further out, because a wide pen on a line outside the box
        // can still reach into it, and the ends made by the cut must not show.
        RenderBuildFill(contours, box.Grown(2), toUser, cutFill);
        RenderBuildStroke(contours, box.Grown(cover + 2), toUser, cutStroke);
        fillPath = &cutFill;
        strokePath = &cutStroke;
    }

    m_fillBrush = CreateBrush(shape.fill, shape.spreadMethod);
    if (m_fillBrush) {
        if (!fillPath->IsEmpty()) {
            // The mode goes on both paths, since fillPath can point to either of them.
            cutFill.SetFillMode(shape.fillRule == 0 ? LGraphicsPath::kFillWinding : LGraphicsPath::kFillEvenOdd);
            path.SetFillMode(cutFill.GetFillMode());
            LPaintSurface::FillPath(m_context, *m_fillBrush, *fillPath);
        }
        // Cleared along with the delete, so the destructor does not free it again.
        delete m_fillBrush;
        m_fillBrush = nullptr;
    }

    // A stroke of no width draws nothing (and would divide the dashes by
    // zero).
    if (float width = shape.stroke.width; width > 0 && std::isfinite(width) && least > 0 && !strokePath->IsEmpty()) {
        // The condition also requires least to be positive: a transform that flattens the shape to
        // a line has none, and the widths below are divided by it.
        m_strokeBrush = CreateBrush(shape.stroke.brush, shape.spreadMethod);
        if (!m_strokeBrush)
            goto done;
        // Round or square ends whose half width reaches every corner of
        // the box from the first point fill the box.
        const double half = double(width) / 2 * least;
        RenderPoint first;
        const LGraphicsPathSegment* head = path.GetFirstSegment();
        if (head && head->GetPointCount() > 0)
            toPixels.Map(head->GetPoints()[0].x, head->GetPoints()[0].y, first.x, first.y);
        // The corner furthest from the path's first point. For a box of 300 by 400 and a path that
        // starts at its top left corner this is 500, so a pen with half a width of 500 pixels or
        // more covers the whole box.
        double farthest = 0;
        for (int k = 0; k < 4; ++k)
            farthest = std::fmax(farthest, std::hypot((k & 1 ? box.right : box.left) - first.x,
                                                      (k & 2 ? box.bottom : box.top) - first.y));
        const bool roundEnds = shape.stroke.lineCap != 0 || shape.stroke.lineJoin == 2;
        // The box is filled with the stroke's brush instead of tracing an outline with an enormous
        // pen. The inverse is needed to express the corners in the shape's units.
        if (roundEnds && half >= farthest && invertible && head && head->GetPointCount() > 0) {
            LGraphicsPath whole;
            whole.BeginFigure(RenderBack(toUser, {box.left, box.top}));
            whole.LineTo(RenderBack(toUser, {box.right, box.top}));
            whole.LineTo(RenderBack(toUser, {box.right, box.bottom}));
            whole.LineTo(RenderBack(toUser, {box.left, box.bottom}));
            whole.CloseFigure();
            whole.SetFillMode(LGraphicsPath::kFillWinding);
            LPaintSurface::FillPath(m_context, *m_strokeBrush, whole);
        } else {
            // No wider than what covers the box, and a pen no larger than
            // the box's reach however the picture is stretched.
            if (half > cover)
                width = float(2 * cover / least);
            // An uneven transform can keep least small while most is huge, so the pen's long side
            // has its own limit. With cover at 502 it stays within 64 * 502 = 32128 pixels of half
            // width.
            if (double(width) / 2 * most > 64 * cover)
                width = float(2 * 64 * cover / most);
            LLineStyle style;
            style.cap = shape.stroke.lineCap;
            style.cap2 = shape.stroke.lineCap;
            style.dashCap = 0;
            style.lineJoin = shape.stroke.lineJoin;
            style.dashStyle = shape.stroke.dashStyle;
            style.dashOffset = 0;
            style.miterLimit = shape.stroke.miterLimit;
            if (shape.stroke.dashStyle == LLineStyle::kDashCustom) {
                // Dashes finer than the box can count are drawn solid.
                double period = 0;
                // One round of the pattern, in the shape's units. Dashes of 4 and 2 give 6; at a
                // least stretch of 0.5 that is 3 pixels, so an outline of 600000 pixels would need
                // 200000 rounds and is drawn solid.
                for (float v : shape.stroke.dashes)
                    period += std::fabs(double(v));
                const double length = RenderPixelLength(*strokePath, toPixels);
                // The negated test also catches an empty or all-zero pattern, before its period is
                // used as a divisor.
                if (!(period * least > 0) || length / (period * least) > kRenderMaxDashes) {
                    style.dashStyle = 0;
                } else {
                    // The style takes dash lengths in pen widths: a dash of 6 with a pen of 2 is
                    // stored as 3. The division must use the final width, so it comes after the
                    // limits above; with the old width the dashes would change size.
                    LVector<float> lengths;
                    for (float v : shape.stroke.dashes)
                        lengths.Add(v / width);
                    style.SetCustomDash(lengths.GetItems(), lengths.GetCount());
                }
            }
            LPaintSurface::DrawPath(m_context, *m_strokeBrush, *strokePath, width, &style);
        }
        delete m_strokeBrush;
        m_strokeBrush = nullptr;
    }
// Both brushes are null when control gets here. Just a clip that this call has set is reset.
done:

    LPaintSurface::TransformReset(m_context, m_savedTransform);
    if (clipped)
        LPaintSurface::ClipReset(m_context);
}

void LVectorImageRender<LPaintContext>::DrawImage(const LVectorImageImage& image)
{
    PImage* picture = PImageCreateFromData(image.png.GetItems(), image.png.GetCount());
    // The crop keeps the top left corner. The full picture is released as soon as the cropped one
    // has been made; if cropping gave nothing, the check below skips the drawing.
    if (picture && image.cropWidth > 0 && image.cropHeight > 0) {
        PImage* cropped = PImageCreateWithImageInRect(picture, 0, 0, image.cropWidth, image.cropHeight);
        PImageRelease(picture);
        picture = cropped;
    }
    if (picture && PImageGetWidth(picture) > 0 && PImageGetHeight(picture) > 0) {
        const bool clipped = SetClip(image);
        LPaintSurface::TransformGet(m_context, m_savedTransform);
        // Set after SetClip, which takes its own use of the transform back, so the picture's
        // transform is applied once.
        LPaintSurface::Transform(m_context, image.transform);
        LPaintSurface::DrawImage(m_context, picture, image.x.value, image.y.value, image.width.value,
                                 image.height.value, 1.0f);
        LPaintSurface::TransformReset(m_context, m_savedTransform);
        if (clipped)
            LPaintSurface::ClipReset(m_context);
    }
    PImageRelease(picture);
}

// Makes a one-pixel image whose paint context serves for measuring text and is never shown. On
// failure the painter stays null, and DrawText then draws nothing.
void LVectorImageRender<LPaintContext>::SetupTextMeasuringData()
{
    delete m_measuringPainter;
    m_measuringPainter = nullptr;
    LImageFormat format(kLPFB8G8R8A8, 1, 1);
    format.SetDefaultAlignment();
    if (!m_measuringImage.AllocateNewBuffer(format))
        return;
    m_measuringPainter = new (std::nothrow) LImageBufferPainter(m_measuringImage);
}

void LVectorImageRender<LPaintContext>::DrawText(const LVectorImageText& text)
{
    // Made for the first text and kept for the later ones. The return below comes before the clip
    // and the brushes, so there is nothing to undo.
    if (!m_measuringPainter)
        SetupTextMeasuringData();
    if (!m_measuringPainter)
        return;
    const bool clipped = SetClip(text);
    m_fillBrush = CreateBrush(text.fill, text.spreadMethod);
    m_strokeBrush = CreateBrush(text.stroke.brush, text.spreadMethod);
    LPaintContext& measuring = m_measuringPainter->GetPaintContext();
    LPaintSurface::SetFont(m_context, text.font);
    LPaintSurface::SetFont(measuring, text.font);
    const float ascent = text.font.GetAscent();
    const LDrawTextFormat format;
    for (const LVectorImageTextSegment& segment : text.segments) {
        // Saved and restored for each segment, since each one adds its own shift and rotation that
        // must not carry over to the next.
        LPaintSurface::TransformGet(m_context, m_savedTransform);
        LPaintSurface::Transform(m_context, text.transform);
        float w = 0, h = 0;
        // Measured on the separate context, which has none of the picture's transforms, so w and h
        // come out in the text's own units.
        LPaintSurface::MeasureText(measuring, w, h, segment.text, LBoundingBox2T<float>{0, 0, 1000, 1000}, format);
        // The segment's x is the start, the middle or the end of the text. With x = 200 and w = 80
        // the text begins at 200, at 160 for anchor 1 and at 120 for anchor 2.
        float x = segment.x;
        if (text.anchor == 1)
            x -= w / 2;
        else if (text.anchor == 2)
            x -= w;
        // Puts the baseline on segment.y. The box below reaches from -h to about 0, so its top
        // lies at segment.y - ascent: with h = 12, ascent = 9 and segment.y = 50, y is 53, the top
        // is 41 and the baseline 41 + 9 = 50.
        const float y = h - ascent + segment.y;
        LPaintSurface::TransformTranslate(m_context, x, y);
        LPaintSurface::TransformRotate(m_context, segment.rotation);
        LGuiSolidBrush black(LGuiColorOpaque8(0, 0, 0));
        const LGuiBrush& fill = m_fillBrush ? *m_fillBrush : static_cast<const LGuiBrush&>(black);
        const LBoundingBox2T<float> box{0, -h, w, 0.0001f};
        if (m_strokeBrush)
            LPaintSurface::DrawTextGenericTypographicOutline(m_context, segment.text, box, format, *m_strokeBrush,
                                                             fill, text.stroke.width);
        else
            LPaintSurface::DrawText(m_context, segment.text, box, format, fill);
        LPaintSurface::TransformReset(m_context, m_savedTransform);
    }
    delete m_fillBrush;
    m_fillBrush = nullptr;
    delete m_strokeBrush;
    m_strokeBrush = nullptr;
    if (clipped)
        LPaintSurface::ClipReset(m_context);
}

// Settles the raster size, renders into a buffer of its own and hands that over at the end. On
// failure, stop or time-out the caller's buffer is not assigned.
LProcessResult LVectorImageSaveImageBuffer(LProcessInterface& job, LImageBuffer& buffer, const LVectorImage& image,
                                           const LVectorImageImageBufferSaveData& data)
{
    const int dpi = data.dpi > 0 ? data.dpi : 96;
    float px = image.millimetresPerPixelX, py = image.millimetresPerPixelY;
    if (!(px > 0))
        px = 25.4f / 96.0f;
    if (!(py > 0))
        py = 25.4f / 96.0f;
    const float p = px < py ? px : py;
    // The pixel size asked for, or the document's at this resolution; the
    // raster itself keeps the viewBox's aspect within it.
    double w = data.width, h = data.height;
    // Rounded: a float size of 15.9999 is the document's 16 pixels.
    if (data.width < 1)
        w = std::round(double(image.width * px) / 25.4 * dpi);
    // A side that was not asked for comes from the document: 300 units of 25.4 / 96 mm are 3.125
    // inches, or 600 pixels at 192 dpi.
    if (data.height < 1)
        h = std::round(double(image.height * py) / 25.4 * dpi);
    if (!std::isfinite(w) || !std::isfinite(h))
        return LProcessResultFailed;
    // From here on 0 means that this side sets no bound; the later steps test for it.
    if (!(w > 0))
        w = 0;
    if (!(h > 0))
        h = 0;
    const double maxPixels = double(data.maxPixels > 0 ? data.maxPixels : kLVectorImageMaxRenderPixels);
    if (w * h > maxPixels) {
        // Both sides shrink by the same factor, so the root of the ratio is taken: 4000 by 1000
        // with a limit of 1000000 gives k = 0.5 and 2000 by 500. Truncating keeps the product from
        // going over.
        const double k = std::sqrt(maxPixels / (w * h));
        w = std::trunc(w * k);
        h = std::trunc(h * k);
    }
    float boxWidth = image.viewBox[2], boxHeight = image.viewBox[3];
    if (std::fabs(boxWidth) <= kRenderEpsilon)
        boxWidth = image.width;
    if (std::fabs(boxHeight) <= kRenderEpsilon)
        boxHeight = image.height;
    if (!(boxWidth > 0) || !(boxHeight > 0))
        return LProcessResultFailed;
    const float rx = image.width / boxWidth, ry = image.height / boxHeight;
    // Pixels for one viewBox unit at the document's own size, before it is fitted to the size
    // asked for.
    float s = (rx < ry ? rx : ry) * (float(dpi / 25.4) * p);
    if (w > 0 && h > 0) {
        const float nx = float(double(image.width * p) / 25.4 * dpi);
        const float ny = float(double(image.height * p) / 25.4 * dpi);
        // The smaller ratio wins, so both sides fit. A 200 by 100 document with a 100 by 50
        // viewBox has s = 2 at 96 dpi and the default pixel size; asked for 400 by 400, fx = 2 and
        // fy = 4 make s = 4 and the raster 400 by 200.
        const float fx = float(w) / nx, fy = float(h) / ny;
        s *= fx < fy ? fx : fy;
    }
    if (!std::isfinite(s) || !(s >= 0))
        return LProcessResultFailed;
    double rasterWidth = std::round(double(boxWidth * s)), rasterHeight = std::round(double(boxHeight * s));
    // Within the size asked for, which rounding may pass by a pixel.
    if (w > 0 && rasterWidth > w)
        rasterWidth = w;
    if (h > 0 && rasterHeight > h)
        rasterHeight = h;
    if (!std::isfinite(rasterWidth) || !std::isfinite(rasterHeight))
        return LProcessResultFailed;
    const double limit = maxPixels;
    // A very thin picture can round to nothing, so each side gets at least one pixel.
    if (rasterWidth < 1)
        rasterWidth = 1;
    if (rasterHeight < 1)
        rasterHeight = 1;
    // A viewBox far smaller than the document can still ask for more than
    // the limit.
    if (rasterWidth * rasterHeight > limit) {
        const double k = std::sqrt(limit / (rasterWidth * rasterHeight));
        rasterWidth = std::fmax(1, std::trunc(rasterWidth * k));
        rasterHeight = std::fmax(1, std::trunc(rasterHeight * k));
        // Raising a side to 1 can push the product over the limit again. 10000 by 1 with a limit
        // of 100 gives k = 0.1 and first 1000 by 1; this step then cuts the width to 100 / 1 =
        // 100.
        rasterWidth = std::fmin(rasterWidth, std::floor(limit / rasterHeight));
        rasterHeight = std::fmin(rasterHeight, std::floor(limit / rasterWidth));
    }
    const int width = int(rasterWidth), height = int(rasterHeight);
    LImageBuffer target(LImageFormat(kLPFB8G8R8A8, width, height), true);
    if (!target.IsValid())
        return LProcessResultFailed;
    LImageBufferPainter painter(target);
    LPaintContext& context = painter.GetPaintContext();
    if (!context.graphicsContext)
        return LProcessResultFailed;
    // Smooth edges, as a picture of a document is expected to have.
    PGCSetShouldAntialias(context.graphicsContext, true);
    context.antiAliasing = true;
    LVectorImageRender<LPaintContext> render(image, context, width, height, dpi);
    RenderDeadline deadline(job, data.timeLimitMs);
    const LProcessResult result = render.Execute(deadline);
    // Checked before the result, since a time-out also makes Execute report a stop. This way
    // running out of time counts as a failure, and a stop by the job is passed on as a stop.
    if (deadline.Passed())
        return LProcessResultFailed;
    if (result != LProcessResultDone)
        return result;
    // The painter's image is brought to the target's pixel format before it is copied back into
    // target.
    if (!painter.ConvertContextImagePixelFormat(kLPFB8G8R8A8) || !LImageBufferCopy(target, painter.GetImage()))
        return LProcessResultFailed;
    buffer.Assign(target);
    return LProcessResultDone;
}

// Gives 32 when the picture was drawn and 0 for anything else, a stopped job included. The buffer
// is assigned just before the successful return.
int LVectorImageLoadSVGFile(LProcessInterface& job, LImageBuffer& buffer, const char* path, unsigned int waitMs,
                            int width, int height)
{
    LInputStreamFile file;
    if (!path || !file.Open(path, waitMs))
        return 0;
    LVectorImage image;
    // A compressed document (".svgz") is inflated in memory first.
    unsigned char magic[2] = {0, 0};
    const uint64_t size = file.GetBytesLeft64();
    // The two bytes are read only if the file has them, and reading moves the file on; both
    // branches below make up for that.
    const bool compressed = size >= 2 && file.Read(magic, 2) == 2 && PGzipIsCompressed(magic, 2);
    if (compressed) {
        LSizedArray<unsigned char> packed;
        // The limit is checked before memory is taken for the packed file, and the same limit
        // bounds the inflated text further down.
        unsigned char* block = size <= kLSVGMaxDocumentBytes ? packed.SetArrayCapacityLarge(size) : nullptr;
        if (!block)
            return 0;
        // These bytes have already left the file, so they are put back by hand and the read goes
        // on from the third one.
        block[0] = magic[0];
        block[1] = magic[1];
        if (file.Read(block + 2, size - 2) != size - 2)
            return 0;
        unsigned char* text = nullptr;
        uint64_t length = 0;
        if (!PGzipInflate(block, size, kLSVGMaxDocumentBytes, &text, &length))
            return 0;
        LInputStreamBuffer stream(text, length);
        const LProcessResult read = LVectorImageLoadSVG(job, stream, image, 96, path);
        // Freed once parsing is over and before its result is looked at, so that both outcomes
        // release the text.
        PGzipFree(text);
        if (read != LProcessResultDone)
            return 0;
    } else {
        // Steps back over the two bytes read for the test, as the parser needs the document from
        // its first character.
        file.SeekOffset64(-static_cast<int64_t>(size >= 2 ? 2 : 0));
        if (size < 2 || LVectorImageLoadSVG(job, file, image, 96, path) != LProcessResultDone)
            return 0;
    }
    LImageBuffer rendered;
    LVectorImageImageBufferSaveData box;
    // The size is used when both sides are given; otherwise the picture gets the document's own
    // size.
    if (width > 0 && height > 0) {
        box.width = width;
        box.height = height;
    }
    // Files have their own pixel and time limits, set here in place of the defaults of the save
    // function.
    box.maxPixels = kLVectorImageMaxFileRenderPixels;
    box.timeLimitMs = kLVectorImageFileRenderMs;
    if (LVectorImageSaveImageBuffer(job, rendered, image, box) != LProcessResultDone)
        return 0;
    buffer.Assign(rendered);
    return 32;
}
