/*
 * Answers distance and overlap questions about line segments and flattens cubic Bezier curves into
 * point lists. The closeness test measures from the closest-point result; the rectangle test
 * stands alone. Flattening adds the start point, halves the curve recursively for the inner
 * points, then adds the end point. All of them go through one append routine, which shares the
 * array, count and capacity with the caller, and a failed append ends the whole run.
 */
#include "library/graphics/LGeometry.h"

#include <cstring>
#include <new>

namespace {

float LGeometryCross(const LPointTemplate<float>& a, const LPointTemplate<float>& b)
{
    return a.x * b.y - a.y * b.x;
}

} // namespace

LPointTemplate<float> MVClosestPointOnSegment(const LPointTemplate<float>& p, const LPointTemplate<float>& a,
                                              const LPointTemplate<float>& b)
{
    const LPointTemplate<float> d = b - a;
    const float t = (p.x - a.x) * d.x + (p.y - a.y) * d.y;
    // Also catches a == b, where t is 0, so the division below never sees a zero length.
    if (t <= 0)
        return a;
    const float length2 = d.x * d.x + d.y * d.y;
    if (t > length2)
        return b;
    // t is still scaled by the squared length: for a (0,0), b (4,0), p (1,3) it is 4 of 16, giving
    // (1,0).
    return a + d * (t / length2);
}

bool MVIsPointCloseToSegment(const LPointTemplate<float>& p, const LPointTemplate<float>& a,
                             const LPointTemplate<float>& b, float tolerance)
{
    const LPointTemplate<float> q = MVClosestPointOnSegment(p, a, b);
    const float dx = p.x - q.x;
    const float dy = p.y - q.y;
    return dx * dx + dy * dy <= tolerance * tolerance;
}

bool MVIsSegmentIntersectRectangle(const LPointTemplate<float>& a, const LPointTemplate<float>& b,
                                   const LBoundingBox2T<float>& box)
{
    // fmin and fmax would quietly drop a NaN end.
    if (std::isnan(a.x) || std::isnan(a.y) || std::isnan(b.x) || std::isnan(b.y))
        return false;
    // Clips the segment's x range to the box, then compares the y range over that part. Touching
    // an edge counts as a hit.
    const float lo = std::fmax(box.left, std::fmin(a.x, b.x));
    const float hi = std::fmin(box.right, std::fmax(a.x, b.x));
    if (!(lo <= hi))
        return false;
    float y1 = a.y;
    float y2 = b.y;
    // A nearly vertical segment keeps its full y range, as the slope would divide by almost zero.
    if (std::fabs(b.x - a.x) >= 0.0001f) {
        const float slope = (b.y - a.y) / (b.x - a.x);
        y1 = a.y + (lo - a.x) * slope;
        y2 = a.y + (hi - a.x) * slope;
    }
    return std::fmax(box.top, std::fmin(y1, y2)) <= std::fmin(box.bottom, std::fmax(y1, y2));
}

bool AddPoint(LArray<LPointTemplate<float>>& points, uint64_t& count, uint64_t& capacity,
              const LPointTemplate<float>& p)
{
    if (count > capacity)
        count = capacity;
    if (count == capacity || !points.Get()) {
        const uint64_t grown = capacity + 16;
        LPointTemplate<float>* kept = nullptr;
        if (count > 0 && points.Get()) {
            // The points are set aside and copied back, so growing does not rely on
            // SetArrayCapacity keeping them. If this allocation fails, the array stays as it was;
            // if SetArrayCapacity fails, count and capacity drop to 0.
            kept = new (std::nothrow) LPointTemplate<float>[count];
            if (!kept)
                return false;
            std::memcpy(static_cast<void*>(kept), points.Get(), count * sizeof(LPointTemplate<float>));
        } else {
            count = 0;
        }
        if (!points.SetArrayCapacity(grown)) {
            delete[] kept;
            count = capacity = 0;
            return false;
        }
        if (kept)
            std::memcpy(static_cast<void*>(points.Get()), kept, count * sizeof(LPointTemplate<float>));
        delete[] kept;
        capacity = grown;
    }
    points[count++] = p;
    return true;
}

bool _PolyCurveRecursive(const LPointTemplate<float>& p0, const LPointTemplate<float>& c1,
                         const LPointTemplate<float>& c2, const LPointTemplate<float>& p3, float tolerance,
                         LArray<LPointTemplate<float>>& points, uint64_t& count, uint64_t& capacity,
                         int32_t depth)
{
    if (depth <= 0)
        return true;
    if (depth > kMVPolyCurveMaxDepth)
        depth = kMVPolyCurveMaxDepth;
    // Sums two doubled triangle areas, so tolerance is compared with an area, not a distance.
    const float flatness = std::fabs(LGeometryCross(c1 - p0, c2 - p0)) + std::fabs(LGeometryCross(c1 - p3, c2 - p3));
    const LPointTemplate<float> m = (c1 + c2) * 0.5f;
    if (tolerance > flatness)
        return AddPoint(points, count, capacity, m);
    const LPointTemplate<float> q0 = (p0 + c1) * 0.5f;
    const LPointTemplate<float> r1 = (c2 + p3) * 0.5f;
    const LPointTemplate<float> q1 = (q0 + m) * 0.5f;
    const LPointTemplate<float> r0 = (m + r1) * 0.5f;
    // The curve's point at its middle: (0,0), (0,4), (4,4), (4,0) give m (2,4), q1 (1,3), r0 (3,3)
    // and s (2,3).
    const LPointTemplate<float> s = (q1 + r0) * 0.5f;
    // The first half goes first to keep the points in curve order.
    return _PolyCurveRecursive(p0, q0, q1, s, tolerance, points, count, capacity, depth - 1) &&
           _PolyCurveRecursive(s, r0, r1, p3, tolerance, points, count, capacity, depth - 1);
}

bool MVPolyCurve(const LPointTemplate<float>& p0, const LPointTemplate<float>& c1, const LPointTemplate<float>& c2,
                 const LPointTemplate<float>& p3, float tolerance, LArray<LPointTemplate<float>>& points,
                 uint64_t& count, uint64_t& capacity, int32_t depth)
{
    // Appends after the points already counted; with depth 0 only the two ends are added.
    return AddPoint(points, count, capacity, p0) &&
           _PolyCurveRecursive(p0, c1, c2, p3, tolerance, points, count, capacity, depth) &&
           AddPoint(points, count, capacity, p3);
}
