/*
 * Stores a drawing path as a linked list of segments and turns it on demand into an outline of
 * verbs and points, or into a bounding box. The Add and To methods end in Append and
 * AppendSegment, which link the new segment at the tail and drop the cached outline. One replay
 * function walks the segments into a sink, and the sink either builds the LCGPath or gathers the
 * exact box. GetCGPath builds the outline at the first request and keeps it until the next change,
 * so whatever edits points in place must call DestroyCachedCGPath itself. Text segments stay out
 * of the outline; they share one text transform, and their boxes are added separately.
 */
#include "library/graphics/LGraphicsPath.h"

#include <cmath>
#include <cstring>
#include <new>

#include "library/core/LMemory.h"

namespace {

constexpr double kLGraphicsPathPi = 3.14159265358979323846;
// Radii at or below this collapse an arc to one point instead of dividing
// by (almost) zero.
constexpr double kLGraphicsPathTinyRadius = 2.220446049250313e-16;

// Accumulates the exact box of an outline: on-curve points and the
// extrema of each cubic, never its control points.
class LGraphicsPathBoundsSink {
public:
    // A move counts towards the box even when nothing is drawn from it.
    void MoveTo(const LPointTemplate<float>& p)
    {
        Include(p.x, p.y);
        m_current = m_start = p;
        m_hasCurrent = true;
    }
    void LineTo(const LPointTemplate<float>& p)
    {
        // The same rule as in LCGPath::LineTo: without a current point a line is only a move. The
        // two must agree, or the box would depend on whether the outline is cached.
        if (!m_hasCurrent) {
            MoveTo(p);
            return;
        }
        Include(p.x, p.y);
        m_current = p;
    }
    void CurveTo(const LPointTemplate<float>& c1, const LPointTemplate<float>& c2, const LPointTemplate<float>& end)
    {
        if (!m_hasCurrent)
            MoveTo(c1);
        const LPointTemplate<float> p0 = m_current;
        // The start point needs no Include: the call that made it current has already counted it.
        Include(end.x, end.y);
        // Four slots are enough: the derivative of a cubic is quadratic, so each axis gives at
        // most two parameters.
        double ts[4];
        int n = Extrema(p0.x, c1.x, c2.x, end.x, ts);
        n += Extrema(p0.y, c1.y, c2.y, end.y, ts + n);
        for (int i = 0; i < n; ++i) {
            const double t = ts[i];
            // Both coordinates are taken at every extremum. The one that is not extreme there
            // still lies on the curve, so it cannot make the box too large.
            Include(Evaluate(p0.x, c1.x, c2.x, end.x, t), Evaluate(p0.y, c1.y, c2.y, end.y, t));
        }
        m_current = end;
    }
    void Close()
    {
        // After a close, drawing goes on from the start of the figure, so a following curve is
        // measured from there.
        if (m_hasCurrent)
            m_current = m_start;
    }

    // Returns false and leaves box untouched when no usable point was seen.
    bool Get(LBoundingBox2T<float>& box) const
    {
        if (!m_have)
            return false;
        box = {static_cast<float>(m_left), static_cast<float>(m_top), static_cast<float>(m_right),
               static_cast<float>(m_bottom)};
        return true;
    }

private:
    void Include(double x, double y)
    {
        // A NaN taken as the first point would stay for good, since every later comparison with it
        // is false.
        if (std::isnan(x) || std::isnan(y))
            return;
        // The first point sets all four sides. Starting from the zero defaults would pull the
        // origin into every box.
        if (!m_have) {
            m_left = m_right = x;
            m_top = m_bottom = y;
            m_have = true;
            return;
        }
        m_left = x < m_left ? x : m_left;
        m_right = x > m_right ? x : m_right;
        m_top = y < m_top ? y : m_top;
        m_bottom = y > m_bottom ? y : m_bottom;
    }

    static double Evaluate(double p0, double p1, double p2, double p3, double t)
    {
        const double u = 1 - t;
        return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
    }

    // Parameters in (0, 1) where the curve's derivative on one axis is 0.
    static int Extrema(double p0, double p1, double p2, double p3, double* ts)
    {
        // A third of the derivative is a * t * t + b * t + c. For the values 0, 1, 1, 0 this gives
        // a = 0, b = -2, c = 1, so the one root is 0.5 and the curve peaks at 0.75, below its
        // control value of 1.
        const double a = -p0 + 3 * p1 - 3 * p2 + p3;
        const double b = 2 * (p0 - 2 * p1 + p2);
        const double c = p1 - p0;
        double roots[2];
        int n = 0;
        // Without a square term the derivative is a line with one root; when b is 0 as well it is
        // constant and has no single turning point.
        if (a == 0) {
            if (b != 0)
                roots[n++] = -c / b;
        } else {
            const double disc = b * b - 4 * a * c;
            if (disc >= 0) {
                const double s = std::sqrt(disc);
                // The root of the discriminant gets the sign of b, so the two are added and never
                // cancel each other. The second root then comes from c / q instead of a
                // subtraction that would lose digits.
                const double q = -0.5 * (b + (b < 0 ? -s : s));
                if (q != 0) {
                    roots[n++] = q / a;
                    roots[n++] = c / q;
                } else {
                    // q is 0 only when b and s are both 0. The double root is then 0, which the
                    // range test below drops.
                    roots[n++] = -b / (2 * a);
                }
            }
        }
        int kept = 0;
        // The ends 0 and 1 are left out because both end points are included anyway. A NaN root
        // fails the test too.
        for (int i = 0; i < n; ++i)
            if (roots[i] > 0 && roots[i] < 1)
                ts[kept++] = roots[i];
        return kept;
    }

    double m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    bool m_have = false;
    LPointTemplate<float> m_current;
    LPointTemplate<float> m_start;
    bool m_hasCurrent = false;
};

// Builds the outline through the named curve helper.
struct LGraphicsPathCGSink {
    // Borrowed: the sink never deletes it, and it must not be null.
    LCGPath* path;
    void MoveTo(const LPointTemplate<float>& p) { path->MoveTo(p); }
    void LineTo(const LPointTemplate<float>& p) { path->LineTo(p); }
    void CurveTo(const LPointTemplate<float>& c1, const LPointTemplate<float>& c2, const LPointTemplate<float>& end)
    {
        LCGPathAddBezier(path, c1, c2, end);
    }
    void Close() { path->Close(); }
};

// Text segments draw nothing here: their outlines are drawn separately.
template <class Sink>
void LGraphicsPathReplaySegments(const LGraphicsPathSegment* segment, Sink& sink)
{
    // The sink needs only MoveTo, LineTo, CurveTo and Close. Point counts are checked before any
    // access, since a segment may hold fewer points than its kind needs.
    for (; segment; segment = segment->next) {
        const LPointTemplate<float>* p = segment->GetPoints();
        const uint64_t n = segment->GetPointCount();
        switch (segment->GetKind()) {
        case LGraphicsPathSegment::kMoveTo:
            if (n >= 1)
                sink.MoveTo(p[0]);
            break;
        case LGraphicsPathSegment::kLineTo:
            if (n >= 1)
                sink.LineTo(p[0]);
            break;
        case LGraphicsPathSegment::kBezier:
            if (n >= 3)
                sink.CurveTo(p[0], p[1], p[2]);
            break;
        case LGraphicsPathSegment::kLines:
            for (uint64_t i = 0; i < n; ++i)
                sink.LineTo(p[i]);
            break;
        case LGraphicsPathSegment::kBeziers:
            // Written as i + 2 < n because n - 2 would wrap around for an unsigned n of 0 or 1. An
            // incomplete last triple is skipped.
            for (uint64_t i = 0; i + 2 < n; i += 3)
                sink.CurveTo(p[i], p[i + 1], p[i + 2]);
            break;
        case LGraphicsPathSegment::kClose:
            sink.Close();
            break;
        default:
            break;
        }
    }
}

// Splits the arc into pieces of at most 45 degrees and appends one cubic for each. Angles are in
// degrees, and a positive sweep goes from the x axis towards the y axis.
void LGraphicsPathAppendArc(LGraphicsPath& path, float left, float top, float width, float height, float start,
                            float sweep, float rotation)
{
    // Infinite angles may pass, because they are clamped below; NaN would slip through every clamp
    // and end up in the points.
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(width) || !std::isfinite(height) ||
        std::isnan(start) || std::isnan(sweep) || std::isnan(rotation))
        return;
    const double sweepDegrees = sweep < -360.0f ? -360.0 : (sweep > 360.0f ? 360.0 : sweep);
    if (sweepDegrees == 0)
        return;
    const double step = sweepDegrees < 0 ? -45.0 : 45.0;
    // The step has the sign of the sweep, so the quotient is positive. A sweep of 100 gives
    // ceil(2.22) = 3 pieces: 0 to 45, 45 to 90 and 90 to 100.
    const int pieces = static_cast<int>(std::ceil(sweepDegrees / step));

    // A negative width or height acts like its absolute value, and the box still extends right and
    // down from left and top: left 10 and width -4 give radius 2 and centre 12.
    const double rx = std::fabs(width / 2.0);
    const double ry = std::fabs(height / 2.0);
    const double cx = left + rx;
    const double cy = top + ry;
    double startDegrees = start;
    if (startDegrees < 0)
        startDegrees += 360;
    startDegrees = startDegrees < 0 ? 0 : (startDegrees > 360 ? 360 : startDegrees);
    double r = rotation < -360.0f ? -360.0 : (rotation > 360.0f ? 360.0 : rotation);
    r *= kLGraphicsPathPi / 180;
    const double cosR = std::cos(r);
    const double sinR = std::sin(r);
    const bool collapse = (rx <= kLGraphicsPathTinyRadius || ry <= kLGraphicsPathTinyRadius);

    // Turns an angle as seen from the centre into the ellipse's own parameter; the two differ
    // unless the radii are equal. With rx 2 and ry 1, 45 degrees becomes about 63.4, and the point
    // there, (0.894, 0.894), does lie in the 45 degree direction. Collapsed arcs use 0 throughout,
    // so all their points coincide.
    auto parameter = [&](double degrees) {
        if (collapse)
            return 0.0;
        const double a = (startDegrees + degrees) * kLGraphicsPathPi / 180;
        return std::atan2(std::sin(a) / ry, std::cos(a) / rx);
    };
    auto point = [&](double h) {
        const double c = std::cos(h);
        const double s = std::sin(h);
        return LPointTemplate<float>{static_cast<float>(cx + rx * c * cosR - ry * s * sinR),
                                     static_cast<float>(cy + rx * c * sinR + ry * s * cosR)};
    };
    // The derivative of point with respect to h, times scale. It has to use the same rotation as
    // point, or the pieces would not join smoothly.
    auto tangent = [&](double h, double scale) {
        const double c = std::cos(h);
        const double s = std::sin(h);
        return LPointTemplate<float>{static_cast<float>(scale * (-rx * s * cosR - ry * c * sinR)),
                                     static_cast<float>(scale * (-rx * s * sinR + ry * c * cosR))};
    };

    for (int i = 0; i < pieces; ++i) {
        const double a0 = i * step;
        double a1 = a0 + step;
        // Cuts the last piece at the end of the sweep: for a sweep of 100 the third piece would
        // otherwise run to 135.
        if (std::fabs(sweepDegrees) < std::fabs(a1))
            a1 = sweepDegrees;
        const double h1 = parameter(a0);
        const double h2 = parameter(a1);
        // atan2 can jump by a full turn between the two ends, making d for example -315 degrees
        // instead of 45. This does no harm: d is used only in tan(d / 2) and sin(d), which are the
        // same for both.
        const double d = h2 - h1;
        const double t = std::tan(d / 2);
        // The length of the control handles in units of the tangent. A 45 degree piece of a circle
        // gives about 0.265; a backward sweep makes it negative, which turns the handles round.
        const double alpha = std::sin(d) * (std::sqrt(4 + 3 * t * t) - 1) / 3;
        const LPointTemplate<float> p1 = point(h1);
        const LPointTemplate<float> p2 = point(h2);
        const LPointTemplate<float> c1 = p1 + tangent(h1, alpha);
        const LPointTemplate<float> c2 = p2 - tangent(h2, alpha);
        // Only the first piece states its start, which begins a figure or draws a joining line to
        // it. The others continue from the previous end point.
        if (i == 0)
            path.AddBezier(p1, c1, c2, p2);
        else
            path.BezierTo(c1, c2, p2);
    }
}

// Moves every point but those of texts, which follow the path's one text
// transform instead; true when the path holds a text.
template <class Map>
bool LGraphicsPathMapPoints(LGraphicsPathSegment* first, Map map)
{
    bool text = false;
    for (LGraphicsPathSegment* s = first; s; s = s->next) {
        if (s->GetKind() == LGraphicsPathSegment::kText) {
            text = true;
            continue;
        }
        LPointTemplate<float>* p = s->GetPoints();
        for (uint64_t i = 0; i < s->GetPointCount(); ++i)
            map(p[i]);
    }
    return text;
}

// A copy, or null for none or when memory ran out.
LCGPath* LGraphicsPathCopyOutline(const LCGPath* outline)
{
    if (!outline)
        return nullptr;
    LCGPath* copy = new (std::nothrow) LCGPath(*outline);
    // A copy with fewer verbs or points than its source is incomplete, so callers get either the
    // whole outline or null.
    if (copy &&
        (copy->GetVerbCount() != outline->GetVerbCount() || copy->GetPointCount() != outline->GetPointCount())) {
        delete copy;
        return nullptr;
    }
    return copy;
}

// Unites a text outline's box, its corner moved by the text transform and
// its size kept, with the running box; the moved box, or false for none.
bool LGraphicsPathUniteTextBox(const LCGPath* outline, const LMatrix<float>& m, bool& have,
                               LBoundingBox2T<float>& box, LBoundingBox2T<float>& moved)
{
    LBoundingBox2T<float> b;
    if (!outline || !outline->GetBoundingBox(b))
        return false;
    // Infinite sides would turn into NaN in the sums below, through infinity times 0 or infinity
    // minus infinity.
    if (!std::isfinite(b.left) || !std::isfinite(b.top) || !std::isfinite(b.right) || !std::isfinite(b.bottom))
        return false;
    const float x = b.left * m.m[0] + b.top * m.m[4] + m.m[12];
    const float y = b.left * m.m[1] + b.top * m.m[5] + m.m[13];
    moved = {x, y, x + (b.right - b.left), y + (b.bottom - b.top)};
    // The first box replaces the running one, whose zero default would otherwise pull in the
    // origin.
    if (!have) {
        box = moved;
        have = true;
        return true;
    }
    box.left = moved.left < box.left ? moved.left : box.left;
    box.top = moved.top < box.top ? moved.top : box.top;
    box.right = moved.right > box.right ? moved.right : box.right;
    box.bottom = moved.bottom > box.bottom ? moved.bottom : box.bottom;
    return true;
}

// Point arrays of up to this many bytes come from the small-object pool.
constexpr uint64_t kLGraphicsPathPooledPointBytes = 256;

// The byte size picks the allocator: at 8 bytes a point, up to 32 points come from the pool and 33
// or more from the array allocation. Returns memory that LGraphicsPathDeletePoints must release.
LPointTemplate<float>* LGraphicsPathNewPoints(uint64_t count)
{
    if (count * sizeof(LPointTemplate<float>) <= kLGraphicsPathPooledPointBytes)
        return static_cast<LPointTemplate<float>*>(LMemorySmallNew(count * sizeof(LPointTemplate<float>)));
    return LMemoryLargeArrayNew<LPointTemplate<float>>(count);
}

// count must be the one used for the allocation, since it alone decides whether the block goes
// back to the pool or to delete[].
void LGraphicsPathDeletePoints(LPointTemplate<float>* points, uint64_t count)
{
    if (!points)
        return;
    if (count * sizeof(LPointTemplate<float>) <= kLGraphicsPathPooledPointBytes)
        LMemorySmallDelete(points, count * sizeof(LPointTemplate<float>));
    else
        delete[] points;
}

} // namespace

// ---- LCGPath ----

void LCGPath::Add(uint8_t verb, const LPointTemplate<float>* points, int count)
{
    // The first failure sticks: later calls add nothing, so the outline never goes on after a gap,
    // and CreateCGPathInt can check once at the end.
    if (m_failed)
        return;
    const uint64_t before = m_points.GetCount();
    for (int i = 0; i < count; ++i) {
        if (!m_points.Add(points[i])) {
            // Points are added before their verb and taken back when either runs out of memory.
            // Each stored verb therefore has all its points, as a replay in step needs.
            m_points.SetCount(before);
            m_failed = true;
            return;
        }
    }
    if (!m_verbs.Add(verb)) {
        m_points.SetCount(before);
        m_failed = true;
    }
}

void LCGPath::MoveTo(const LPointTemplate<float>& p)
{
    Add(kMove, &p, 1);
    m_start = p;
    m_hasCurrent = true;
}

void LCGPath::LineTo(const LPointTemplate<float>& p)
{
    if (!m_hasCurrent) {
        MoveTo(p);
        return;
    }
    Add(kLine, &p, 1);
}

void LCGPath::CurveTo(const LPointTemplate<float>& c1, const LPointTemplate<float>& c2,
                      const LPointTemplate<float>& end)
{
    // Without a current point the curve starts at its own first control point.
    if (!m_hasCurrent)
        MoveTo(c1);
    const LPointTemplate<float> points[3] = {c1, c2, end};
    Add(kCurve, points, 3);
}

void LCGPath::Close()
{
    if (m_hasCurrent)
        Add(kClose, nullptr, 0);
}

bool LCGPath::GetBoundingBox(LBoundingBox2T<float>& box) const
{
    // GetBoundsFlattened feeds the same kind of sink directly from the segments, so both ways
    // treat extrema and NaN alike.
    LGraphicsPathBoundsSink sink;
    Replay(sink);
    return sink.Get(box);
}

void LCGPathAddBezier(LCGPath* path, const LPointTemplate<float>& c1, const LPointTemplate<float>& c2,
                      const LPointTemplate<float>& end)
{
    if (path)
        path->CurveTo(c1, c2, end);
}

// ---- LGraphicsPathSegment ----

LGraphicsPathSegment::~LGraphicsPathSegment()
{
    LGraphicsPathDeletePoints(m_points, m_count);
}

// Stores as many points as the kind can use and returns true only when that was all of them. Seven
// points for a curve kind store six and return false, so callers that accept a shortened list look
// at the point count instead of the result.
bool LGraphicsPathSegment::SetPoints(const LPointTemplate<float>* points, uint64_t count)
{
    // The count is kept in 32 bits; a larger one would be cut off by the cast below.
    if (!points || count == 0 || count > UINT32_MAX)
        return false;
    uint64_t keep = 0;
    bool exact = false;
    switch (m_kind) {
    case kMoveTo:
    case kLineTo:
    case kText:
        keep = 1;
        exact = count == 1;
        break;
    case kBezier:
    case kBeziers:
        keep = count - count % 3;
        exact = count % 3 == 0;
        break;
    case kLines:
        keep = count;
        exact = true;
        break;
    default:
        return false;
    }
    LPointTemplate<float>* stored = nullptr;
    // Fewer than three points for a curve kind leave keep at 0: the old points go and the segment
    // ends up empty.
    if (keep > 0) {
        stored = LGraphicsPathNewPoints(keep);
        if (!stored)
            return false;
        std::memcpy(static_cast<void*>(stored), points, keep * sizeof(LPointTemplate<float>));
    }
    // The old array is freed only after the copy. Running out of memory thus leaves the segment as
    // it was, and points may even lie in the segment's own array.
    LGraphicsPathDeletePoints(m_points, m_count);
    m_points = stored;
    m_count = static_cast<uint32_t>(keep);
    return exact;
}

LGraphicsPathSegment* LGraphicsPathSegment::CreateCopy() const
{
    LGraphicsPathSegment* copy = new (std::nothrow) LGraphicsPathSegment(m_kind);
    if (!copy)
        return nullptr;
    if (m_count > 0) {
        copy->SetPoints(m_points, m_count);
        // The counts are compared because SetPoints also returns false for lists it has partly
        // stored.
        if (copy->m_count != m_count) {
            delete copy;
            return nullptr;
        }
    }
    return copy;
}

void LGraphicsPathSegment::GetTextOutlines(const LCGPath*& glyphs, const LCGPath*& decorations) const
{
    glyphs = decorations = nullptr;
}

// The outlines from GetTextOutlines are only borrowed; the copies made here belong to the caller.
// Either may be null independently of the other.
void LGraphicsPathSegment::CreateTextPaths(LCGPath*& glyphs, LCGPath*& decorations) const
{
    const LCGPath* cachedGlyphs = nullptr;
    const LCGPath* cachedDecorations = nullptr;
    GetTextOutlines(cachedGlyphs, cachedDecorations);
    glyphs = LGraphicsPathCopyOutline(cachedGlyphs);
    decorations = LGraphicsPathCopyOutline(cachedDecorations);
}

// ---- LGraphicsPath ----

LGraphicsPath::LGraphicsPath() = default;

LGraphicsPath::LGraphicsPath(const LGraphicsPath& other)
    : m_fillMode(other.m_fillMode), m_figureOpen(other.m_figureOpen)
{
    Copy(other);
}

LGraphicsPath& LGraphicsPath::operator=(const LGraphicsPath& other)
{
    Copy(other);
    return *this;
}

LGraphicsPath::~LGraphicsPath()
{
    Clear();
}

void LGraphicsPath::Clear()
{
    // Iteratively: a path of millions of segments must not recurse.
    while (m_first) {
        LGraphicsPathSegment* segment = m_first;
        // The link has to be read before the segment holding it is deleted.
        m_first = segment->next;
        delete segment;
    }
    // m_tail is the address of the link that takes the next segment: m_first while the list is
    // empty, otherwise the last segment's next. It must be reset here, or the next append would
    // write into a deleted segment.
    m_tail = &m_first;
    m_last = nullptr;
    m_fillMode = 0;
    m_figureOpen = 0;
    delete m_textTransform;
    m_textTransform = nullptr;
    DestroyCachedCGPath();
}

void LGraphicsPath::Copy(const LGraphicsPath& other)
{
    // Clear would otherwise destroy the source before it is copied.
    if (&other == this)
        return;
    Clear();
    m_fillMode = other.m_fillMode;
    m_figureOpen = other.m_figureOpen;
    if (other.m_textTransform)
        if (LMatrix<float>* m = EditTextTransform())
            *m = *other.m_textTransform;
    for (const LGraphicsPathSegment* s = other.m_first; s; s = s->next)
        AppendSegment(s->CreateCopy());
}

const LMatrix<float>& LGraphicsPath::GetTextTransform() const
{
    // Reading must not allocate, so all paths without a transform of their own share this
    // identity.
    static const LMatrix<float> identity;
    return m_textTransform ? *m_textTransform : identity;
}

// Creates the transform at the first use; null when memory ran out. It leaves the cached outline
// alone, because texts are not part of it.
LMatrix<float>* LGraphicsPath::EditTextTransform()
{
    if (!m_textTransform)
        m_textTransform = new (std::nothrow) LMatrix<float>;
    return m_textTransform;
}

// Ends the life of any pointer GetCGPath has handed out, so such a pointer must not be kept across
// a change to the path.
void LGraphicsPath::DestroyCachedCGPath()
{
    delete m_cachedPath.exchange(nullptr);
}

// Takes ownership of segment. Null is ignored, so the result of CreateCopy can be passed in
// directly.
void LGraphicsPath::AppendSegment(LGraphicsPathSegment* segment)
{
    if (!segment)
        return;
    segment->next = nullptr;
    *m_tail = segment;
    m_tail = &segment->next;
    m_last = segment;
    DestroyCachedCGPath();
}

LGraphicsPathSegment* LGraphicsPath::Append(int32_t kind, const LPointTemplate<float>* points, uint64_t count)
{
    LGraphicsPathSegment* segment = new (std::nothrow) LGraphicsPathSegment(kind);
    if (!segment)
        return nullptr;
    if (count > 0) {
        // The result is ignored on purpose: a list with an incomplete last triple is still useful.
        // Only a segment left with no points at all is given up.
        segment->SetPoints(points, count);
        if (segment->GetPointCount() == 0) {
            // Out of memory: a segment without its points would draw wrongly.
            delete segment;
            return nullptr;
        }
    }
    AppendSegment(segment);
    return segment;
}

bool LGraphicsPath::HasText() const
{
    for (const LGraphicsPathSegment* s = m_first; s; s = s->next)
        if (s->GetKind() == LGraphicsPathSegment::kText)
            return true;
    return false;
}

void LGraphicsPath::BeginFigure(const LPointTemplate<float>& p)
{
    // An earlier figure that is still open is simply left open; no close segment is added for it.
    m_figureOpen = 0;
    Append(LGraphicsPathSegment::kMoveTo, &p, 1);
    m_figureOpen = 1;
}

void LGraphicsPath::LineTo(const LPointTemplate<float>& p)
{
    // With no open figure the point only starts one; no line is drawn.
    if (!m_figureOpen)
        BeginFigure(p);
    else
        Append(LGraphicsPathSegment::kLineTo, &p, 1);
}

void LGraphicsPath::CloseFigure()
{
    if (!m_figureOpen)
        return;
    Append(LGraphicsPathSegment::kClose, nullptr, 0);
    m_figureOpen = 0;
}

void LGraphicsPath::AddLine(float x1, float y1, float x2, float y2)
{
    AddLine(LPointTemplate<float>{x1, y1}, LPointTemplate<float>{x2, y2});
}

void LGraphicsPath::AddLine(const LPointTemplate<float>& p1, const LPointTemplate<float>& p2)
{
    // In an open figure p1 is a line target too, which joins the new line to what came before.
    if (m_figureOpen) {
        const LPointTemplate<float> points[2] = {p1, p2};
        Append(LGraphicsPathSegment::kLines, points, 2);
        return;
    }
    BeginFigure(p1);
    Append(LGraphicsPathSegment::kLineTo, &p2, 1);
}

void LGraphicsPath::AddLines(const LPointTemplate<float>* points, uint64_t count)
{
    if (!points || count < 2)
        return;
    // Four points become a move and a list of three when a figure starts here, but a list of all
    // four in an open figure, where the first one draws the joining line.
    if (!m_figureOpen) {
        BeginFigure(points[0]);
        Append(LGraphicsPathSegment::kLines, points + 1, count - 1);
    } else {
        Append(LGraphicsPathSegment::kLines, points, count);
    }
}

void LGraphicsPath::BezierTo(const LPointTemplate<float>& c1, const LPointTemplate<float>& c2,
                             const LPointTemplate<float>& end)
{
    // No figure is opened here. In the outline the curve starts at the current point, or at c1
    // when there is none.
    const LPointTemplate<float> points[3] = {c1, c2, end};
    Append(LGraphicsPathSegment::kBezier, points, 3);
}

void LGraphicsPath::AddBezier(const LPointTemplate<float>& c1, const LPointTemplate<float>& c2,
                              const LPointTemplate<float>& end)
{
    BezierTo(c1, c2, end);
}

void LGraphicsPath::AddBezier(const LPointTemplate<float>& start, const LPointTemplate<float>& c1,
                              const LPointTemplate<float>& c2, const LPointTemplate<float>& end)
{
    if (m_figureOpen)
        Append(LGraphicsPathSegment::kLineTo, &start, 1);
    else
        BeginFigure(start);
    BezierTo(c1, c2, end);
}

void LGraphicsPath::AddBeziers(const LPointTemplate<float>* points, uint64_t count)
{
    if (!points || count == 0)
        return;
    // The first point is the start, the rest are triples: 8 points give the start and two curves,
    // and the eighth is dropped by SetPoints.
    if (m_figureOpen)
        Append(LGraphicsPathSegment::kLineTo, points, 1);
    else
        BeginFigure(points[0]);
    // Only whole triples; fewer than three points would make an empty curve
    // list.
    if (count - 1 >= 3)
        Append(LGraphicsPathSegment::kBeziers, points + 1, count - 1);
}

void LGraphicsPath::AddRectangle(float left, float top, float width, float height)
{
    // Opening the figure first makes AddLines keep all three corners; the close draws the fourth
    // side.
    BeginFigure(left, top);
    const LPointTemplate<float> corners[3] = {
        {left + width, top}, {left + width, top + height}, {left, top + height}};
    AddLines(corners, 3);
    Append(LGraphicsPathSegment::kClose, nullptr, 0);
    m_figureOpen = 0;
}

void LGraphicsPath::AddEllipse(float cx, float cy, float rx, float ry)
{
    // Makes AddBezier start a new figure instead of drawing a line from the last one to the
    // ellipse.
    m_figureOpen = 0;
    // Handle length as a fraction of the radius for a quarter of the ellipse: with rx 10 the
    // handle is about 5.52 long. The four quarters run from the top over the right, bottom and
    // left sides.
    const float k = 0.5522848f;
    AddBezier(LPointTemplate<float>{cx, cy - ry}, LPointTemplate<float>{cx + k * rx, cy - ry},
              LPointTemplate<float>{cx + rx, cy - k * ry}, LPointTemplate<float>{cx + rx, cy});
    BezierTo({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
    BezierTo({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
    BezierTo({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
    Append(LGraphicsPathSegment::kClose, nullptr, 0);
    m_figureOpen = 0;
}

void LGraphicsPath::AddArc(float left, float top, float width, float height, float start, float sweep)
{
    LGraphicsPathAppendArc(*this, left, top, width, height, start, sweep, 0);
}

void LGraphicsPath::AddArc(float left, float top, float width, float height, float start, float sweep,
                           float rotation)
{
    LGraphicsPathAppendArc(*this, left, top, width, height, start, sweep, rotation);
}

void LGraphicsPath::AddPath(const LGraphicsPath& other, bool connect)
{
    if (&other == this) {
        // Appending to the list being walked would never end.
        LGraphicsPath copy(other);
        AddPath(copy, connect);
        return;
    }
    // Decided before anything is appended, since m_first is no longer null afterwards. Into an
    // empty path the first move is always kept.
    const bool skipFirstMove = connect && m_first != nullptr;
    for (const LGraphicsPathSegment* s = other.m_first; s; s = s->next) {
        const LPointTemplate<float>* p = s->GetPoints();
        const uint64_t n = s->GetPointCount();
        switch (s->GetKind()) {
        case LGraphicsPathSegment::kMoveTo:
            if (n >= 1 && !(skipFirstMove && s == other.m_first))
                BeginFigure(p[0]);
            break;
        case LGraphicsPathSegment::kLineTo:
            if (n >= 1)
                LineTo(p[0]);
            break;
        case LGraphicsPathSegment::kBezier:
            if (n >= 3)
                AddBezier(p[0], p[1], p[2]);
            break;
        case LGraphicsPathSegment::kLines:
            // AddLines ignores a single point; a one-point list is still a
            // line and must not be lost.
            if (n == 1)
                LineTo(p[0]);
            else
                AddLines(p, n);
            break;
        case LGraphicsPathSegment::kBeziers:
            for (uint64_t i = 0; i + 2 < n; i += 3)
                AddBezier(p[i], p[i + 1], p[i + 2]);
            break;
        case LGraphicsPathSegment::kText:
            if (n >= 1) {
                // The text gets a figure of its own, closed right after it, so that later segments
                // are not joined to its anchor.
                BeginFigure(p[0]);
                AppendSegment(s->CreateCopy());
                CloseFigure();
            }
            break;
        case LGraphicsPathSegment::kClose:
            CloseFigure();
            break;
        default:
            break;
        }
    }
    DestroyCachedCGPath();
}

void LGraphicsPath::Translate(float dx, float dy)
{
    const bool text = LGraphicsPathMapPoints(m_first, [&](LPointTemplate<float>& p) {
        p.x += dx;
        p.y += dy;
    });
    // The transform is shared by every text of the path: moved once.
    if (LMatrix<float>* m = text ? EditTextTransform() : nullptr) {
        // Added straight to the translation because the move comes after the text transform.
        // LMatrix::Translate works before it: under a scale of 2, a dx of 5 would shift the text
        // by 10.
        m->m[12] += dx;
        m->m[13] += dy;
    }
    // The points were changed in place without an append, so nothing else drops the outdated
    // outline.
    DestroyCachedCGPath();
}

void LGraphicsPath::Scale(float sx, float sy)
{
    const bool text = LGraphicsPathMapPoints(m_first, [&](LPointTemplate<float>& p) {
        p.x *= sx;
        p.y *= sy;
    });
    if (LMatrix<float>* m = text ? EditTextTransform() : nullptr) {
        // Scales the x and y columns of every row, translation included, so the scaling comes
        // after the transform. LMatrix::Scale would leave the translation as it is.
        for (int r = 0; r < 4; ++r) {
            m->m[4 * r] *= sx;
            m->m[4 * r + 1] *= sy;
        }
    }
    DestroyCachedCGPath();
}

void LGraphicsPath::Rotate(float degrees)
{
    const double a = degrees * kLGraphicsPathPi / 180;
    const double c = std::cos(a);
    const double sn = std::sin(a);
    const bool text = LGraphicsPathMapPoints(m_first, [&](LPointTemplate<float>& p) {
        // Both old coordinates are needed for the new y, after p.x has already been overwritten.
        const double x = p.x;
        const double y = p.y;
        p.x = static_cast<float>(x * c - y * sn);
        p.y = static_cast<float>(x * sn + y * c);
    });
    if (LMatrix<float>* m = text ? EditTextTransform() : nullptr)
        m->Rotate(static_cast<float>(a));
    DestroyCachedCGPath();
}

// Without texts this is the box of all stored points, control points included. It holds every
// curve but can be too large: a curve from (0, 0) over (0, 10) and (10, 10) to (10, 0) gives a
// bottom of 10, while the exact one is 7.5.
LBoundingBox2T<float> LGraphicsPath::GetBoundsFast() const
{
    if (HasText())
        return GetBoundsFlattened();
    LBoundingBox2T<float> box;
    bool have = false;
    for (const LGraphicsPathSegment* s = m_first; s; s = s->next) {
        const LPointTemplate<float>* p = s->GetPoints();
        for (uint64_t i = 0; i < s->GetPointCount(); ++i) {
            if (std::isnan(p[i].x) || std::isnan(p[i].y))
                continue;
            if (!have) {
                box = {p[i].x, p[i].y, p[i].x, p[i].y};
                have = true;
                continue;
            }
            box.left = p[i].x < box.left ? p[i].x : box.left;
            box.right = p[i].x > box.right ? p[i].x : box.right;
            box.top = p[i].y < box.top ? p[i].y : box.top;
            box.bottom = p[i].y > box.bottom ? p[i].y : box.bottom;
        }
    }
    return box;
}

LBoundingBox2T<float> LGraphicsPath::GetBounds() const
{
    return GetBoundsFlattened();
}

// The argument is ignored: curves are measured exactly, not flattened. An empty path gives (0, 0,
// 0, 0).
LBoundingBox2T<float> LGraphicsPath::GetBoundsFlattened(float) const
{
    LBoundingBox2T<float> box;
    bool have = false;
    if (const LCGPath* cached = m_cachedPath.load(std::memory_order_acquire)) {
        have = cached->GetBoundingBox(box);
    } else {
        // The same box straight from the segments: building the outline
        // only for its box would keep one per path that is never drawn.
        LGraphicsPathBoundsSink sink;
        LGraphicsPathReplaySegments(m_first, sink);
        have = sink.Get(box);
    }
    // Texts are missing from both sources above, so their boxes are added here in either case.
    for (const LGraphicsPathSegment* s = m_first; s; s = s->next) {
        if (s->GetKind() != LGraphicsPathSegment::kText)
            continue;
        const LCGPath* glyphs = nullptr;
        const LCGPath* decorations = nullptr;
        s->GetTextOutlines(glyphs, decorations);
        LBoundingBox2T<float> moved;
        if (LGraphicsPathUniteTextBox(glyphs, GetTextTransform(), have, box, moved)) {
            // The room between the anchor and the first glyph's top counts
            // once more below the text.
            const float anchorY = s->GetPointCount() == 1 ? s->GetPoints()[0].y : 0.0f;
            // With the anchor at y 10 and the glyph top at 13, the gap is 3 and the box reaches 3
            // further down. An anchor at practically 0, or glyphs starting at or above the anchor,
            // add nothing.
            const float gap = moved.top - anchorY;
            if (std::fabs(anchorY) > 1.1920929e-7f && gap > 0)
                box.bottom += gap;
        }
        LGraphicsPathUniteTextBox(decorations, GetTextTransform(), have, box, moved);
    }
    if (!have)
        return LBoundingBox2T<float>{0, 0, 0, 0};
    return box;
}

// Builds a new outline that the caller owns; null when memory ran out at any step, never a partial
// one.
LCGPath* LGraphicsPath::CreateCGPathInt() const
{
    LCGPath* path = new (std::nothrow) LCGPath;
    if (!path)
        return nullptr;
    LGraphicsPathCGSink sink{path};
    LGraphicsPathReplaySegments(m_first, sink);
    if (!path->IsValid()) {
        delete path;
        return nullptr;
    }
    return path;
}

// The result belongs to the path and lasts until its next change. Threads may call this together
// on an unchanged path, but not while another one edits it.
const LCGPath* LGraphicsPath::GetCGPath() const
{
    if (LCGPath* cached = m_cachedPath.load(std::memory_order_acquire))
        return cached;
    LCGPath* built = CreateCGPathInt();
    if (!built)
        return nullptr;
    LCGPath* first = nullptr;
    // Several threads may build at once, but only one outline is published. On failure the
    // exchange writes the published pointer into first, so the loser deletes its own and returns
    // the shared one.
    if (m_cachedPath.compare_exchange_strong(first, built, std::memory_order_acq_rel, std::memory_order_acquire))
        return built;
    delete built;
    return first;
}

// Unlike GetCGPath, this gives a copy that the caller owns and that outlives changes to the path.
LCGPath* LGraphicsPath::CreateCGPath() const
{
    const LCGPath* built = GetCGPath();
    if (!built)
        return nullptr;
    LCGPath* copy = new (std::nothrow) LCGPath(*built);
    if (copy && (copy->GetVerbCount() != built->GetVerbCount() || copy->GetPointCount() != built->GetPointCount())) {
        delete copy;
        return nullptr;
    }
    return copy;
}

void LGraphicsPathAddArcWithAngle(LGraphicsPath& path, float left, float top, float width, float height, float start,
                                  float sweep, float rotation)
{
    // Tiny radii collapse here as in AddArc: otherwise 0 / 0 makes NaN
    // points.
    LGraphicsPathAppendArc(path, left, top, width, height, start, sweep, rotation);
}

void LGraphicsPathAddQuadraticBezier(LGraphicsPath& path, const LPointTemplate<float>& p0,
                                     const LPointTemplate<float>& c, const LPointTemplate<float>& p1)
{
    // Each control point lies two thirds of the way from an end point to c, which gives exactly
    // the same curve as a cubic. For (0, 0), (3, 6), (6, 0) they are (2, 4) and (4, 4).
    const LPointTemplate<float> c1 = (p0 + c * 2.0f) / 3.0f;
    const LPointTemplate<float> c2 = (c * 2.0f + p1) / 3.0f;
    path.AddBezier(p0, c1, c2, p1);
}

void LGraphicsPathQuadraticBezierTo(LGraphicsPath& path, const LPointTemplate<float>& c,
                                    const LPointTemplate<float>& p1)
{
    const LGraphicsPathSegment* last = path.GetLastSegment();
    // A close segment has no points, so right after closing a figure there is no start to continue
    // from and nothing is added.
    if (!last || last->GetPointCount() == 0)
        return;
    const LPointTemplate<float> p0 = last->GetPoints()[last->GetPointCount() - 1];
    LGraphicsPathAddQuadraticBezier(path, p0, c, p1);
}
