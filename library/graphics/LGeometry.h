#pragma once

#include <cmath>
#include <cstdint>

#include "library/core/LVector.h"

// Plain 2-D values of the drawing code. Coordinates are y-down, as on a
// page.

template <class T>
struct LPointTemplate {
    T x = 0;
    T y = 0;

    constexpr LPointTemplate operator+(const LPointTemplate& o) const { return {x + o.x, y + o.y}; }
    constexpr LPointTemplate operator-(const LPointTemplate& o) const { return {x - o.x, y - o.y}; }
    constexpr LPointTemplate operator*(T s) const { return {x * s, y * s}; }
    constexpr LPointTemplate operator/(T s) const { return {x / s, y / s}; }
    constexpr bool operator==(const LPointTemplate& o) const { return x == o.x && y == o.y; }
};

// The point at t (0 to 1) of the cubic Bezier p0, p1, p2, p3.
template <typename T>
constexpr LPointTemplate<T> LCubicPoint(const LPointTemplate<T>& p0, const LPointTemplate<T>& p1,
                                        const LPointTemplate<T>& p2, const LPointTemplate<T>& p3, T t)
{
    const T u = 1 - t;
    return {u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
            u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y};
}

// left, top, right, bottom. A box without positive width and height is
// empty; NaN sides count as empty too.
template <class T>
struct LBoundingBox2T {
    T left = 0;
    T top = 0;
    T right = 0;
    T bottom = 0;

    constexpr T GetWidth() const { return right - left; }
    constexpr T GetHeight() const { return bottom - top; }
    constexpr bool IsEmpty() const { return !(right - left > 0 && bottom - top > 0); }
    constexpr bool operator==(const LBoundingBox2T& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    // The overlap of both boxes; (0, 0, 0, 0) when they are apart. Boxes
    // that only touch give a box of zero width or height.
    constexpr LBoundingBox2T GetIntersection(const LBoundingBox2T& o) const
    {
        if (o.left > right || left > o.right || o.top > bottom || top > o.bottom)
            return LBoundingBox2T{};
        return LBoundingBox2T{left > o.left ? left : o.left, top > o.top ? top : o.top,
                              right < o.right ? right : o.right, bottom < o.bottom ? bottom : o.bottom};
    }
};

// A 4 x 4 row-major matrix used as a 2-D affine transform with row vectors:
// (x, y) maps to x * row 0 + y * row 1 + row 3 (first two components).
// Elements 0, 1, 4, 5, 12 and 13 act on points; the others are carried.
template <class T>
class LMatrix {
public:
    LMatrix() { SetIdentity(); }

    void SetIdentity()
    {
        for (int i = 0; i < 16; ++i)
            m[i] = (i % 5 == 0) ? T(1) : T(0);
    }
    bool IsIdentity() const
    {
        for (int i = 0; i < 16; ++i)
            if (m[i] != ((i % 5 == 0) ? T(1) : T(0)))
                return false;
        return true;
    }

    // Points are moved by (dx, dy) before this transform.
    void Translate(T dx, T dy)
    {
        for (int c = 0; c < 4; ++c)
            m[12 + c] += dx * m[c] + dy * m[4 + c];
    }
    // Points are scaled before this transform.
    void Scale(T sx, T sy)
    {
        for (int c = 0; c < 4; ++c) {
            m[c] *= sx;
            m[4 + c] *= sy;
        }
    }
    // Radians. Rotates every row, translation included: the rotation about
    // the origin comes after this transform.
    void Rotate(T angle)
    {
        const double c = std::cos(static_cast<double>(angle));
        const double s = std::sin(static_cast<double>(angle));
        for (int r = 0; r < 4; ++r) {
            const double x = m[4 * r];
            const double y = m[4 * r + 1];
            m[4 * r] = static_cast<T>(x * c - y * s);
            m[4 * r + 1] = static_cast<T>(x * s + y * c);
        }
    }
    // This transform followed by other.
    void Multiply(const LMatrix& other)
    {
        T result[16];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                T sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += m[4 * r + k] * other.m[4 * k + c];
                result[4 * r + c] = sum;
            }
        for (int i = 0; i < 16; ++i)
            m[i] = result[i];
    }

    // Inverts in place through the adjugate; false, and unchanged, for a
    // singular matrix (a determinant of exactly 0).
    bool Invert()
    {
        const T* a = m;
        T inv[16];
        inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
                 a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
        inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
                 a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
        inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
                 a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
        inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
                  a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
        inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
                 a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
        inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
                 a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
        inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
                 a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
        inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
                  a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
        inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
                 a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
        inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
                 a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
        inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
                  a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
        inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
                  a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
        inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
                 a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
        inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
                 a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
        inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
                  a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
        inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
                  a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
        const T det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
        if (det == T(0))
            return false;
        for (int i = 0; i < 16; ++i)
            m[i] = inv[i] / det;
        return true;
    }

    LPointTemplate<T> TransformPoint(const LPointTemplate<T>& p) const
    {
        return {p.x * m[0] + p.y * m[4] + m[12], p.x * m[1] + p.y * m[5] + m[13]};
    }
    LPointTemplate<T> TransformPoint(T x, T y) const { return TransformPoint(LPointTemplate<T>{x, y}); }

    bool operator==(const LMatrix& o) const
    {
        for (int i = 0; i < 16; ++i)
            if (m[i] != o.m[i])
                return false;
        return true;
    }

    T m[16];
};

// An element of LList<LListableMatrix<T>> transform stacks; the link sits
// behind the matrix.
template <class T>
class LListableMatrix {
public:
    LListableMatrix() = default;
    explicit LListableMatrix(const LMatrix<T>& m) : matrix(m) {}
    LListableMatrix(const LListableMatrix& other) : matrix(other.matrix) {}
    LListableMatrix& operator=(const LListableMatrix& other)
    {
        matrix = other.matrix;
        return *this;
    }
    virtual ~LListableMatrix() = default;

    LMatrix<T> matrix;
    LListableMatrix* next = nullptr;
};

// Replaces the box by the axis-aligned box of its four corners after the
// transform.
template <class T>
void MVFullTransformBounds(const LMatrix<T>& matrix, LBoundingBox2T<T>& box)
{
    const LPointTemplate<T> corners[4] = {
        matrix.TransformPoint(box.left, box.top), matrix.TransformPoint(box.right, box.top),
        matrix.TransformPoint(box.right, box.bottom), matrix.TransformPoint(box.left, box.bottom)};
    LBoundingBox2T<T> out{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (int i = 1; i < 4; ++i) {
        out.left = std::fmin(out.left, corners[i].x);
        out.right = std::fmax(out.right, corners[i].x);
        out.top = std::fmin(out.top, corners[i].y);
        out.bottom = std::fmax(out.bottom, corners[i].y);
    }
    box = out;
}

// The point of segment a-b nearest to p; a for a segment of zero length.
LPointTemplate<float> MVClosestPointOnSegment(const LPointTemplate<float>& p, const LPointTemplate<float>& a,
                                              const LPointTemplate<float>& b);

// True when p lies within tolerance of segment a-b.
bool MVIsPointCloseToSegment(const LPointTemplate<float>& p, const LPointTemplate<float>& a,
                             const LPointTemplate<float>& b, float tolerance);

// True when segment a-b meets the box (touching counts).
bool MVIsSegmentIntersectRectangle(const LPointTemplate<float>& a, const LPointTemplate<float>& b,
                                   const LBoundingBox2T<float>& box);

// Deeper flattening is clipped to this: the work doubles with every level,
// and a zero or NaN tolerance never ends a branch early.
constexpr int32_t kMVPolyCurveMaxDepth = 12;

// Appends p to an array of count points with room for capacity, growing it
// by 16 points when full. False when memory ran out (nothing appended).
bool AddPoint(LArray<LPointTemplate<float>>& points, uint64_t& count, uint64_t& capacity,
              const LPointTemplate<float>& p);

// Flattens a cubic Bezier: appends p0, one point per flat piece (the middle
// of its two control points), then p3. A piece is flat when the tolerance
// exceeds the summed cross products of its control points with each end
// point; pieces are halved at most depth times (clipped to
// kMVPolyCurveMaxDepth). False when memory ran out.
bool MVPolyCurve(const LPointTemplate<float>& p0, const LPointTemplate<float>& c1, const LPointTemplate<float>& c2,
                 const LPointTemplate<float>& p3, float tolerance, LArray<LPointTemplate<float>>& points,
                 uint64_t& count, uint64_t& capacity, int32_t depth);

// The recursion of MVPolyCurve: appends only the inner points.
bool _PolyCurveRecursive(const LPointTemplate<float>& p0, const LPointTemplate<float>& c1,
                         const LPointTemplate<float>& c2, const LPointTemplate<float>& p3, float tolerance,
                         LArray<LPointTemplate<float>>& points, uint64_t& count, uint64_t& capacity,
                         int32_t depth);
