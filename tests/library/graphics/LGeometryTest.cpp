/*
 * Checks the geometry helpers against numbers worked out by hand: boxes, row-vector matrices,
 * matrices kept in a list, points and boxes against segments, and the flattening of cubic curves.
 * Where a test walks a table, it streams the inputs into the failure message to identify the row.
 * Results that pass through sines or square roots are compared with a small tolerance. The curve
 * tests hand over an array, a count and a capacity together; new points go after the count already
 * there, so the three must stay in step between calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "library/core/LList.h"
#include "library/graphics/LGeometry.h"

namespace {

using P = LPointTemplate<float>;
using Box = LBoundingBox2T<float>;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Starts with count and capacity at zero, so the result holds this one curve. The points are
// copied out because the array goes away with the function.
std::vector<P> Flatten(P p0, P c1, P c2, P p3, float tolerance, int32_t depth)
{
    LArray<P> points;
    uint64_t count = 0;
    uint64_t capacity = 0;
    EXPECT_TRUE(MVPolyCurve(p0, c1, c2, p3, tolerance, points, count, capacity, depth));
    EXPECT_LE(count, capacity);
    return std::vector<P>(points.Get(), points.Get() + count);
}

} // namespace

TEST(LBoundingBox2T, EmptinessNeedsPositiveWidthAndHeight)
{
    // Fields run left, top, right, bottom. Comparisons with NaN are false, so emptiness has to
    // mean "not wider than zero"; asking whether the width is at most zero would call the NaN box
    // non-empty.
    const struct {
        Box box;
        bool empty;
    } cases[] = {
        {{0, 0, 1, 1}, false}, {{0, 0, 0, 1}, true},    {{0, 0, 1, 0}, true},
        {{2, 0, 1, 1}, true},  {{0, 0, kNaN, 1}, true}, {{0, 0, 0, 0}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.box.IsEmpty(), c.empty) << c.box.left << " " << c.box.right;
}

TEST(LBoundingBox2T, IntersectionIsTheOverlapOrTheEmptyBox)
{
    const Box a{0, 0, 10, 10};
    // The overlap takes the larger left and top and the smaller right and bottom: for the first
    // row left max(0, 5) = 5, top max(0, -5) = 0, right min(10, 20) = 10, bottom min(10, 4) = 4.
    // Once an axis comes out inverted, as with left 11 and right 10, the result is all zeros.
    const struct {
        Box other;
        Box want;
    } cases[] = {
        {{5, -5, 20, 4}, {5, 0, 10, 4}},
        {{2, 2, 3, 3}, {2, 2, 3, 3}},
        {{10, 2, 12, 3}, {10, 2, 10, 3}}, // touching: zero width, not the empty box
        {{11, 2, 12, 3}, {0, 0, 0, 0}},
        {{-5, 2, -1, 3}, {0, 0, 0, 0}},
        {{2, 11, 3, 12}, {0, 0, 0, 0}},
        {{2, -9, 3, -1}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(a.GetIntersection(c.other), c.want) << c.other.left << " " << c.other.top;
        // Swapping the two boxes must not change the answer.
        EXPECT_EQ(c.other.GetIntersection(a), c.want) << c.other.left << " " << c.other.top;
    }
}

TEST(LMatrix, RowVectorsTranslateScaleRotateAndCompose)
{
    LMatrix<float> m;
    EXPECT_TRUE(m.IsIdentity());
    EXPECT_EQ(m.TransformPoint(3, 4), (P{3, 4}));

    // Translate and Scale act before the existing transform.
    m.Scale(2, 3);
    m.Translate(1, 1);
    // The origin is first moved to (1, 1) and then scaled to (2, 3), which is also what the
    // translation row holds.
    EXPECT_EQ(m.TransformPoint(0, 0), (P{2, 3}));
    EXPECT_EQ(m.m[12], 2);
    EXPECT_EQ(m.m[13], 3);

    // Rotate turns every row, the translation too: it acts after.
    LMatrix<float> r;
    r.Translate(10, 0);
    // The angle is in radians. Pi rounded to float leaves a tiny cosine, hence the tolerances
    // below.
    r.Rotate(static_cast<float>(M_PI / 2));
    const P q = r.TransformPoint(0, 0);
    EXPECT_NEAR(q.x, 0, 1e-5);
    EXPECT_NEAR(q.y, 10, 1e-5);
    // (1, 0) moves to (11, 0), and the quarter turn then takes it to (0, 11).
    const P q2 = r.TransformPoint(1, 0);
    EXPECT_NEAR(q2.x, 0, 1e-5);
    EXPECT_NEAR(q2.y, 11, 1e-5);

    // a.Multiply(b): a first, then b.
    LMatrix<float> a;
    a.Scale(2, 2);
    LMatrix<float> b;
    b.Translate(5, 0);
    LMatrix<float> ab = a;
    ab.Multiply(b);
    // (1, 1) doubles to (2, 2), then moves to (7, 2). In the other order below it moves to (6, 1)
    // first and doubles to (12, 2).
    EXPECT_EQ(ab.TransformPoint(1, 1), (P{7, 2}));
    LMatrix<float> ba = b;
    ba.Multiply(a);
    EXPECT_EQ(ba.TransformPoint(1, 1), (P{12, 2}));
}

TEST(LListableMatrix, TransformStackCopiesAndOwnsMatrices)
{
    LList<LListableMatrix<float>> stack;
    LMatrix<float> m;
    m.Translate(3, 4);
    stack.AddHead(new LListableMatrix<float>(m));
    // The list entry has its own copy of the matrix, so m can be changed and used again for the
    // next entry.
    m.Scale(2, 2);
    stack.AddHead(new LListableMatrix<float>(m));
    EXPECT_EQ(stack.GetHead()->matrix, m);
    m.SetIdentity();
    EXPECT_FALSE(stack.GetHead()->matrix.IsIdentity());

    LList<LListableMatrix<float>> copy;
    LListCopy(copy, stack);
    ASSERT_EQ(copy.GetCount(), 2u);
    EXPECT_EQ(copy.GetHead()->matrix, stack.GetHead()->matrix);
    // Equal matrices in different nodes: the copied list shares no entry with the source.
    EXPECT_NE(copy.GetHead(), stack.GetHead());

    LListDeleteIterator<LListableMatrix<float>> it(stack);
    // Removes the entry the iterator stands on, which takes the count from 2 to 1.
    it.Delete();
    EXPECT_EQ(stack.GetCount(), 1u);
    EXPECT_EQ(stack.GetHead()->matrix.TransformPoint(0, 0), (P{3, 4}));
}

TEST(LGeometry, FullTransformBoundsCoversAllFourCorners)
{
    LMatrix<float> m;
    m.Rotate(static_cast<float>(M_PI / 4));
    Box box{0, 0, 2, 2};
    // The corners land on (0, 0), (h, h), (0, 2h) and (-h, h). Mapping just the top-left and
    // bottom-right corners would give a box of zero width.
    MVFullTransformBounds(m, box);
    const float h = std::sqrt(2.0f);
    EXPECT_NEAR(box.left, -h, 1e-5);
    EXPECT_NEAR(box.right, h, 1e-5);
    EXPECT_NEAR(box.top, 0, 1e-5);
    EXPECT_NEAR(box.bottom, 2 * h, 1e-5);

    LMatrix<float> flip;
    flip.Scale(-1, 1);
    flip.Translate(-1, 0);
    // The transform takes x to 1 - x, so 1 and 3 become 0 and -2. Left and right trade places and
    // must be put back in order.
    Box b2{1, 1, 3, 2};
    MVFullTransformBounds(flip, b2);
    EXPECT_EQ(b2, (Box{-2, 1, 0, 2}));
}

TEST(LGeometry, ClosestPointOnSegment)
{
    // In the last row the projection falls at (0 * 10 + 10 * 10) / 200 = 0.5 of the segment, hence
    // (5, 5). The zero-length row has no direction to project on.
    const struct {
        P p, a, b, expected;
    } cases[] = {
        {{-5, 3}, {0, 0}, {10, 0}, {0, 0}},  // before a
        {{15, 3}, {0, 0}, {10, 0}, {10, 0}}, // beyond b
        {{4, 3}, {0, 0}, {10, 0}, {4, 0}},   // inside
        {{3, 3}, {0, 0}, {4, 4}, {3, 3}},    // on the segment
        {{7, 7}, {2, 2}, {2, 2}, {2, 2}},    // zero length gives a
        {{0, 10}, {0, 0}, {10, 10}, {5, 5}},
    };
    for (const auto& c : cases) {
        const P q = MVClosestPointOnSegment(c.p, c.a, c.b);
        EXPECT_NEAR(q.x, c.expected.x, 1e-5) << c.p.x << "," << c.p.y;
        EXPECT_NEAR(q.y, c.expected.y, 1e-5) << c.p.x << "," << c.p.y;
    }
    // The tolerance is inclusive.
    EXPECT_TRUE(MVIsPointCloseToSegment({5, 2}, {0, 0}, {10, 0}, 2));
    EXPECT_FALSE(MVIsPointCloseToSegment({5, 2.01f}, {0, 0}, {10, 0}, 2));
    // (13, 4) lies beyond the end, so the distance is to (10, 0): 3 across and 4 down make exactly
    // 5.
    EXPECT_TRUE(MVIsPointCloseToSegment({13, 4}, {0, 0}, {10, 0}, 5));
    EXPECT_FALSE(MVIsPointCloseToSegment({13, 4.1f}, {0, 0}, {10, 0}, 5));
}

TEST(LGeometry, SegmentAgainstRectangle)
{
    const Box box{0, 0, 10, 10};
    // The three sloping rows follow y = x + 8, x + 10 and x + 11, so at the left edge they stand
    // at 8, 10 and 11. The last one misses although its bounding box overlaps the rectangle.
    const struct {
        P a, b;
        bool meets;
    } cases[] = {
        {{5, -5}, {5, 2}, true},     // vertical, y ranges overlap
        {{5, 2}, {5, -5}, true},     // the same upside down
        {{5, -5}, {5, -1}, false},   // vertical above the box
        {{5, 11}, {5, 20}, false},   // vertical below the box
        {{5, 10}, {5, 20}, true},    // touching the bottom edge
        {{11, -5}, {11, 20}, false}, // vertical right of the box
        {{2, 2}, {3, 3}, true},      // wholly inside
        {{-5, 5}, {15, 5}, true},    // horizontal through
        {{-5, 3}, {5, 13}, true},    // cuts the bottom-left corner
        {{-5, 5}, {5, 15}, true},    // meets the corner exactly
        {{-5, 6}, {5, 16}, false},   // passes outside the corner
        {{-5, -5}, {-1, 20}, false}, // left of the box
    };
    for (const auto& c : cases)
        EXPECT_EQ(MVIsSegmentIntersectRectangle(c.a, c.b, box), c.meets)
            << c.a.x << "," << c.a.y << " - " << c.b.x << "," << c.b.y;
    EXPECT_FALSE(MVIsSegmentIntersectRectangle({kNaN, 0}, {5, 5}, box));
}

TEST(MVPolyCurve, FlattensIntoMidpointsOfFlatPieces)
{
    // The summed cross products of this curve are 200.
    const P p0{0, 0}, c1{0, 10}, c2{10, 10}, p3{10, 0};
    // The chord is (10, 0) and each control lies 10 off it, giving 100 + 100. A flat piece adds
    // the midpoint of its two controls, here (5, 10), not a point on the curve. One halving gives
    // a left piece (0, 0), (0, 5), (2.5, 7.5), (5, 7.5), whose midpoint is (1.25, 6.25).
    const struct {
        float tolerance;
        int32_t depth;
        std::vector<P> points;
    } cases[] = {
        {1000, 0, {p0, p3}},                                 // no levels: ends only
        {250, 1, {p0, {5, 10}, p3}},                         // flat at once
        {150, 1, {p0, p3}},                                  // not flat, no level left
        {150, 2, {p0, {1.25f, 6.25f}, {8.75f, 6.25f}, p3}},  // one halving
    };
    for (const auto& c : cases) {
        const std::vector<P> got = Flatten(p0, c1, c2, p3, c.tolerance, c.depth);
        ASSERT_EQ(got.size(), c.points.size()) << c.tolerance << " " << c.depth;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i].x, c.points[i].x);
            EXPECT_FLOAT_EQ(got[i].y, c.points[i].y);
        }
    }
    // A straight cubic, controls on the chord, gives one midpoint.
    EXPECT_EQ(Flatten({0, 0}, {1, 1}, {3, 3}, {4, 4}, 0.5f, 8).size(), 3u);

    // A fine flattening stays close to the curve.
    const std::vector<P> fine = Flatten(p0, c1, c2, p3, 0.01f, 8);
    EXPECT_GT(fine.size(), 30u);
    // Measures the distance from the point to the nearest of 1001 samples of the true cubic. Terms
    // whose control coordinate is zero are left out of the formulas.
    for (const P& q : fine) {
        float best = 1e9f;
        for (int i = 0; i <= 1000; ++i) {
            const float t = i / 1000.0f, u = 1 - t;
            const float x = 3 * u * t * t * 10 + t * t * t * 10;
            const float y = 3 * u * u * t * 10 + 3 * u * t * t * 10;
            best = std::fmin(best, std::hypot(q.x - x, q.y - y));
        }
        EXPECT_LT(best, 0.05f);
    }
}

TEST(MVPolyCurve, GrowsByBlocksKeepingEarlierPointsAndClipsDepth)
{
    LArray<P> points;
    uint64_t count = 0;
    uint64_t capacity = 0;
    // Fifteen points leave one free slot in the first block of 16, so the curve has to make the
    // array grow while it is being written.
    for (int i = 0; i < 15; ++i)
        ASSERT_TRUE(AddPoint(points, count, capacity, P{float(i), -1}));
    EXPECT_EQ(capacity, 16u);
    ASSERT_TRUE(MVPolyCurve({0, 0}, {0, 10}, {10, 10}, {10, 0}, 0.01f, points, count, capacity, 8));
    EXPECT_EQ(capacity % 16, 0u);
    EXPECT_GE(capacity, count);
    EXPECT_GT(count, 48u);
    // The marker points have y = -1, which the curve does not reach, so a lost or overwritten one
    // shows up.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(points[i], (P{float(i), -1}));
    EXPECT_EQ(points[15], (P{0, 0}));
    EXPECT_EQ(points[count - 1], (P{10, 0}));

    // A tolerance that never passes and an absurd depth end quickly with
    // the two ends; a generous tolerance stops at the clipped depth.
    EXPECT_EQ(Flatten({0, 0}, {0, 10}, {10, 10}, {10, 0}, kNaN, 1 << 30).size(), 2u);
    EXPECT_EQ(Flatten({0, 0}, {0, 10}, {10, 10}, {10, 0}, 0, 1 << 30).size(), 2u);
    // This curve is straight and would gain a midpoint if one level were allowed. Two points show
    // that a negative depth counts as none.
    EXPECT_EQ(Flatten({0, 0}, {1, 1}, {2, 2}, {3, 3}, 1, -4).size(), 2u);
}
