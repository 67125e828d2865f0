/*
 * Turns the two ends of a slur piece and their chord-relative handles into the four points of a
 * cubic curve. Placements are resolved first and the finished points scaled last, so the whole
 * curve grows evenly with unit.
 */
#include "app/layout/MVSlurCurve.h"

#include <cmath>

#include "app/model/MVScoreElements.h"

void MVComputeSlurMidControlPoints(const LPointTemplate<float>& p0, LPointTemplate<float>& c1,
                                   LPointTemplate<float>& c2, const LPointTemplate<float>& p3)
{
    const float dx = p3.x - p0.x;
    const float dy = p3.y - p0.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    // A quarter turn of the chord: from (0,0) to (4,0) it gives (0,-1), one unit upward on the
    // page.
    float nx = dy;
    float ny = -dx;
    // A zero chord keeps its normal undivided: zero, not NaN.
    if (len > 0) {
        nx /= len;
        ny /= len;
    }
    const LPointTemplate<float> a = c1;
    const LPointTemplate<float> b = c2;
    c1 = {p0.x + a.x * dx + a.y * nx, p0.y + a.x * dy + a.y * ny};
    // Measured from p3, so an inner point needs a negative fraction: -0.2 on a chord of 4 lands
    // 0.8 before the end.
    c2 = {p3.x + b.x * dx + b.y * nx, p3.y + b.x * dy + b.y * ny};
}

void MVComputeSlurPieceCurve(const MVSlurPoint& a, const MVSlurPoint& b, float unit, LPointTemplate<float> out[4])
{
    const LPointTemplate<float> p0{a.x, a.y};
    const LPointTemplate<float> p3{b.x, b.y};
    LPointTemplate<float> c1{a.dx, a.dy};
    LPointTemplate<float> c2{b.dx, b.dy};
    MVComputeSlurMidControlPoints(p0, c1, c2, p3);
    out[0] = {p0.x * unit, p0.y * unit};
    out[1] = {c1.x * unit, c1.y * unit};
    out[2] = {c2.x * unit, c2.y * unit};
    out[3] = {p3.x * unit, p3.y * unit};
}
