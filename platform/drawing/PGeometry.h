#pragma once

#include <cmath>

// Plain geometry values of the platform's drawing model: points, sizes,
// rectangles (origin and size, y up in device space) and affine transforms
// in row-vector form: (x, y) maps to (a x + c y + tx, b x + d y + ty).

struct PPoint {
    double x = 0, y = 0;
};

struct PSize {
    double width = 0, height = 0;
};

struct PRect {
    PPoint origin;
    PSize size;
};

struct PAffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

inline PPoint PPointMake(double x, double y)
{
    return PPoint{x, y};
}

inline PSize PSizeMake(double width, double height)
{
    return PSize{width, height};
}

inline PRect PRectMake(double x, double y, double width, double height)
{
    return PRect{PPoint{x, y}, PSize{width, height}};
}

// A rectangle larger than any drawing target; clipping with it and a path
// under the even-odd rule leaves the outside of the path.
inline PRect PRectInfinite()
{
    return PRectMake(-8.0e6, -8.0e6, 1.6e7, 1.6e7);
}

// The empty result of bounds queries.
inline PRect PRectNull()
{
    return PRectMake(INFINITY, INFINITY, 0, 0);
}

inline bool PRectIsNull(const PRect& r)
{
    return std::isinf(r.origin.x) || std::isinf(r.origin.y);
}

// The same rectangle with a non-negative size.
inline PRect PRectStandardize(const PRect& r)
{
    PRect s = r;
    if (s.size.width < 0) {
        s.origin.x += s.size.width;
        s.size.width = -s.size.width;
    }
    if (s.size.height < 0) {
        s.origin.y += s.size.height;
        s.size.height = -s.size.height;
    }
    return s;
}

// The common part of two rectangles (standardised first); the zero
// rectangle when they do not overlap.
inline PRect PRectIntersection(PRect a, PRect b)
{
    a = PRectStandardize(a);
    b = PRectStandardize(b);
    const double x0 = a.origin.x > b.origin.x ? a.origin.x : b.origin.x;
    const double y0 = a.origin.y > b.origin.y ? a.origin.y : b.origin.y;
    const double ax1 = a.origin.x + a.size.width, bx1 = b.origin.x + b.size.width;
    const double ay1 = a.origin.y + a.size.height, by1 = b.origin.y + b.size.height;
    const double x1 = ax1 < bx1 ? ax1 : bx1;
    const double y1 = ay1 < by1 ? ay1 : by1;
    if (!(x1 > x0) || !(y1 > y0))
        return PRect{};
    return PRectMake(x0, y0, x1 - x0, y1 - y0);
}

inline double PRectIntersectionArea(PRect a, PRect b)
{
    const PRect r = PRectIntersection(a, b);
    return r.size.width * r.size.height;
}

inline PAffineTransform PAffineTransformMake(double a, double b, double c, double d, double tx,
                                             double ty)
{
    return PAffineTransform{a, b, c, d, tx, ty};
}

inline PAffineTransform PAffineTransformIdentity()
{
    return PAffineTransform{};
}

inline bool PAffineTransformIsIdentity(const PAffineTransform& t)
{
    return t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 && t.tx == 0 && t.ty == 0;
}

inline bool PAffineTransformEqualToTransform(const PAffineTransform& s, const PAffineTransform& t)
{
    return s.a == t.a && s.b == t.b && s.c == t.c && s.d == t.d && s.tx == t.tx && s.ty == t.ty;
}

// First t1, then t2.
inline PAffineTransform PAffineTransformConcat(const PAffineTransform& t1,
                                               const PAffineTransform& t2)
{
    return PAffineTransform{t1.a * t2.a + t1.b * t2.c,
                            t1.a * t2.b + t1.b * t2.d,
                            t1.c * t2.a + t1.d * t2.c,
                            t1.c * t2.b + t1.d * t2.d,
                            t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                            t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

inline double PAffineTransformDeterminant(const PAffineTransform& t)
{
    return t.a * t.d - t.b * t.c;
}

// A singular or non-finite transform is returned unchanged.
inline PAffineTransform PAffineTransformInvert(const PAffineTransform& t)
{
    const double det = PAffineTransformDeterminant(t);
    if (det == 0 || !std::isfinite(det))
        return t;
    const double a = t.d / det, b = -t.b / det, c = -t.c / det, d = t.a / det;
    return PAffineTransform{a, b, c, d, -(t.tx * a + t.ty * c), -(t.tx * b + t.ty * d)};
}

inline PPoint PPointApplyAffineTransform(const PPoint& p, const PAffineTransform& t)
{
    return PPoint{t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}
