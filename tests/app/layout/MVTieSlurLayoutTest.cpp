/*
 * Checks where ties and slurs are placed: the curve solver and the obstacle lift by themselves,
 * then layouts of small scores, then the scene nodes that draw them. A layout test builds a score,
 * attaches ties or slurs, calls CommitChange to lay it out and reads the result from the tie or
 * from the slur's curve points; tests that need nodes in a tree call UpdateScene after that.
 * Layout lengths are in stave heights and y grows downward, so a curve above its notes has the
 * smaller y. Positions in the scene are larger by the factor staveHeight.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/layout/MVSlurCurve.h"
#include "app/model/MVScore.h"
#include "app/scene/MVTieSlurNodes.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVLayoutAudit.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/RecordingPainter.h"

namespace {

// Tolerance for layout values that should agree up to float rounding; sampled or solved curves get
// wider ones where they are compared.
constexpr float kTol = 1e-4f;

float Headers(const MVBar& bar)
{
    return bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin;
}

// The test's own solver: B(t) = value by sign changes on a fine grid,
// each refined by bisection.
std::vector<double> Bisect(const double v[4], double value)
{
    // The cubic in Bernstein form minus the wanted value, so that a root of f is a t at which the
    // curve takes that value.
    auto f = [&](double t) {
        const double s = 1 - t;
        return s * s * s * v[0] + 3 * s * s * t * v[1] + 3 * s * t * t * v[2] + t * t * t * v[3] - value;
    };
    std::vector<double> roots;
    const int steps = 4000;
    for (int i = 0; i < steps; ++i) {
        double lo = static_cast<double>(i) / steps, hi = static_cast<double>(i + 1) / steps;
        // Zero counts as not negative, so a root lying exactly on a grid point where f rises is
        // found in the step ending there and not again in the next one. A curve that merely
        // touches the value, or crosses it twice within 1/4000, shows no change of sign and yields
        // nothing; callers have to keep away from such cases.
        if ((f(lo) < 0) == (f(hi) < 0))
            continue;
        // Sixty halvings of a step of 1/4000 go below the resolution of a double. The end whose
        // sign equals that of the middle is the one replaced, so the root stays between lo and hi.
        for (int k = 0; k < 60; ++k) {
            const double mid = (lo + hi) / 2;
            ((f(lo) < 0) == (f(mid) < 0) ? lo : hi) = mid;
        }
        roots.push_back((lo + hi) / 2);
    }
    return roots;
}

// Collects the nodes of type T, or derived from it, in the subtree, the node itself included:
// parents before children, siblings in order. The pointers belong to the tree, so collect them
// again after an UpdateScene that may remove nodes.
template <class T>
std::vector<T*> NodesOf(LSceneNode& node)
{
    std::vector<T*> out;
    if (T* t = dynamic_cast<T*>(&node))
        out.push_back(t);
    for (LSceneNode* c = node.GetFirstChild(); c; c = c->GetNextSibling())
        for (T* t : NodesOf<T>(*c))
            out.push_back(t);
    return out;
}

} // namespace

TEST(MVSolveCurve, TableOfBranches)
{
    // x control values; y runs 0, 1, 2, 3 so that the other coordinate is 3t.
    struct Case {
        const char* name;
        float x[4];
        float value;
        // Listed in the order in which the solver answers, not sorted, because the loop below
        // compares index by index. The three-root case expects 0.5, 0.1, 0.9.
        std::vector<float> roots;
        float tolerance = 2e-4f;
    };
    // The quadratic rows have x(t) = 1.5 t (1 - t), whose peak is 0.375 at t = 0.5: the value 0.25
    // is met at 0.2113 and 0.7887, 0.375 once and 0.5 not at all. The two cubics with three roots
    // differ in how near the discriminant p^3/27 + q^2/4 is to zero: about -1.5e-4 for roots 0.1,
    // 0.5, 0.9, but -2.7e-5 for 0.2, 0.5, 0.8. Moving their roots can therefore move a case into
    // another branch.
    const std::vector<Case> cases = {
        {"linear", {0, 1.0f / 3, 2.0f / 3, 1}, 0.25f, {0.25f}},
        {"linear, root past the end", {0, 1.0f / 3, 2.0f / 3, 1}, 1.5f, {}},
        {"linear, root on the start is not inside", {0, 1.0f / 3, 2.0f / 3, 1}, 0, {}},
        {"constant: every coefficient zero", {0.5f, 0.5f, 0.5f, 0.5f}, 0.5f, {}},
        {"quadratic, two roots", {0, 0.5f, 0.5f, 0}, 0.25f, {0.2113249f, 0.7886751f}},
        {"quadratic, touching", {0, 0.5f, 0.5f, 0}, 0.375f, {0.5f}},
        {"quadratic, none", {0, 0.5f, 0.5f, 0}, 0.5f, {}},
        {"cubic, one real root", {0, 0.5f, 0.5f, 1}, 0.5f, {0.5f}},
        {"cubic, three roots", {0.455f, 0.6516667f, 0.3483333f, 0.545f}, 0.5f, {0.5f, 0.1f, 0.9f}},
        {"cubic, double root listed twice", {0.446f, 0.596f, 0.346f, 0.696f}, 0.5f, {0.6f, 0.3f, 0.3f}},
        // Roots 0.2, 0.5, 0.8 give a discriminant under the tolerance: the
        // double-root branch answers with the centre three times.
        {"cubic, near-zero discriminant", {0.42f, 0.64f, 0.36f, 0.58f}, 0.5f, {0.5f, 0.5f, 0.5f}, 5e-3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled with -1, which lies outside the range of t, so an entry that is counted but not
        // written fails the comparison.
        float ys[3] = {-1, -1, -1};
        float ts[3] = {-1, -1, -1};
        const uint32_t n = MVSolveCurve(c.value, false, {c.x[0], 0}, {c.x[1], 1}, {c.x[2], 2}, {c.x[3], 3}, ys, ts);
        // Has to stop the test, since the loop below indexes c.roots by the solver's count.
        ASSERT_EQ(n, c.roots.size());
        for (uint32_t i = 0; i < n; ++i) {
            EXPECT_NEAR(ts[i], c.roots[i], c.tolerance);
            // Evenly spaced y values 0, 1, 2, 3 make y(t) = 3t, so an error in t appears three
            // times as large here and the tolerance grows with it.
            EXPECT_NEAR(ys[i], 3 * c.roots[i], 3 * c.tolerance);
        }
    }
    // Vertical: the same curve turned, solving y and answering x.
    float xs[3];
    // Here y(t) = t and x(t) = 3t, so solving y = 0.25 gives t = 0.25 and x = 0.75. The array for
    // the t values is optional and left out.
    ASSERT_EQ(MVSolveCurve(0.25f, true, {0, 0}, {1, 1.0f / 3}, {2, 2.0f / 3}, {3, 1}, xs), 1u);
    EXPECT_NEAR(xs[0], 0.75f, kTol);
    // Non-finite coefficients have no root.
    const float inf = INFINITY;
    // A NaN or an infinity in one control point, or a NaN as the value, has to give a count of
    // zero rather than a root that is itself NaN.
    EXPECT_EQ(MVSolveCurve(0.5f, false, {0, 0}, {NAN, 1}, {1, 2}, {1, 3}, xs), 0u);
    EXPECT_EQ(MVSolveCurve(0.5f, false, {0, 0}, {inf, 1}, {1, 2}, {1, 3}, xs), 0u);
    EXPECT_EQ(MVSolveCurve(NAN, false, {0, 0}, {0.3f, 1}, {0.6f, 2}, {1, 3}, xs), 0u);
}

TEST(MVSolveCurve, RandomCubicsAgreeWithBisection)
{
    // A fixed seed keeps the sequence the same from run to run, so the trial number in a failure
    // message leads back to the same curve.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(-1, 2);
    int compared = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        double v[4];
        // Rounded to float first and then kept as double, so that Bisect and the solver, which
        // takes floats, work on exactly the same curve.
        for (double& x : v)
            x = static_cast<float>(unit(random));
        // Maps [-1, 2) to [-0.25, 1.25), so the wanted value lies inside the range of many of the
        // curves and outside that of others, and both outcomes are met.
        const double value = static_cast<float>(unit(random) * 0.5 + 0.25);
        // The same curve as a t^3 + b t^2 + c t + d, with the wanted value already taken off d.
        // The coefficients serve just to recognise trials near a branch limit.
        const double a = -v[0] + 3 * v[1] - 3 * v[2] + v[3];
        const double b = 3 * v[0] - 6 * v[1] + 3 * v[2];
        const double c = 3 * v[1] - 3 * v[0];
        const double d = v[0] - value;
        // Away from the tolerance bands of the branches.
        if (std::fabs(a) < 0.05)
            continue;
        // Shifting t by b / (3a) removes the square term and leaves u^3 + p u + q. The sign of
        // p^3/27 + q^2/4 then tells one real root from three, and near zero two roots merge, where
        // the grid of Bisect could miss a pair.
        const double p = (3 * a * c - b * b) / (3 * a * a);
        const double q = (2 * b * b * b - 9 * a * b * c + 27 * a * a * d) / (27 * a * a * a);
        if (std::fabs(p * p * p / 27 + q * q / 4) < 1e-3)
            continue;
        std::vector<double> expected = Bisect(v, value);
        // A root within 0.001 of 0 or 1 may fall inside the range in double and outside it in
        // float, so the two counts could differ by rounding alone.
        bool nearEdge = false;
        for (double r : expected)
            nearEdge = nearEdge || r < 1e-3 || r > 1 - 1e-3;
        if (nearEdge)
            continue;
        float ys[3];
        float ts[3];
        const uint32_t n =
            MVSolveCurve(static_cast<float>(value), false, {static_cast<float>(v[0]), 0},
                         {static_cast<float>(v[1]), 0}, {static_cast<float>(v[2]), 0}, {static_cast<float>(v[3]), 0},
                         ys, ts);
        SCOPED_TRACE("trial " + std::to_string(trial));
        ASSERT_EQ(n, expected.size());
        std::vector<float> got(ts, ts + n);
        // The solver does not answer in ascending order, while Bisect walks the grid from 0 to 1
        // and does.
        std::sort(got.begin(), got.end());
        for (uint32_t i = 0; i < n; ++i)
            EXPECT_NEAR(got[i], expected[i], 1e-3);
        ++compared;
    }
    // The filters above skip trials without a word; this makes sure that enough of the 3000 are
    // left for the agreement to mean something.
    EXPECT_GT(compared, 1000);
}

// The lift over random obstacles near random slur-like curves equals the
// one found by solving the curve at the edges of every obstacle, above the
// curve and below it: leaving out obstacles the curve cannot reach loses
// none that it cuts.
TEST(MVCurveObstacleLift, EqualsSolvingEveryObstacle)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0, 1);
    int cut = 0;
    // Even trials bow upward and odd ones downward; side carries the sign, -1 being up.
    for (int trial = 0; trial < 2000; ++trial) {
        const bool below = trial % 2;
        const float side = below ? 1.0f : -1.0f;
        const float length = 0.5f + 6 * unit(random);
        const LPointTemplate<float> p0{0, unit(random) - 0.5f};
        const LPointTemplate<float> p3{length, unit(random) - 0.5f};
        // Inner points over the chord, and now and then behind an end.
        const LPointTemplate<float> p1{length * (unit(random) * 0.6f - 0.1f), side * unit(random)};
        // Mirrors p1: its x runs from 0.5 to 1.1 of the length, as that of p1 runs from -0.1 to
        // 0.5. Inner points beyond an end let the curve swing outside the span of its ends, which
        // a quick rejection by the ends alone would get wrong.
        const LPointTemplate<float> p2{length * (1.1f - unit(random) * 0.6f), side * unit(random)};
        LVector<MVCurveObstacle> obstacles;
        for (int k = 0; k < 8; ++k) {
            // Boxes start between 0.2 of the length before the curve and 0.2 past it, so some are
            // clear of the curve and others are cut.
            const float x = length * (unit(random) * 1.4f - 0.2f);
            const float y = (unit(random) * 3 - 1.5f);
            ASSERT_TRUE(obstacles.Add(MVCurveObstacle{
                nullptr, {x, y, x + 0.1f + 0.5f * unit(random), y + 0.1f + 0.8f * unit(random)}}));
        }
        // Signed the way the curve has to move. Above, a crossing at y = 0.5 of a box from 0.2 to
        // 1.0 gives 0.5 - 0.2 = 0.3, and the largest wins; below, it gives 0.5 - 1.0 = -0.5, and
        // the smallest wins. Zero means that nothing is cut.
        float expected = 0;
        for (const MVCurveObstacle& o : obstacles)
            for (float edge : {o.box.left, o.box.right}) {
                // Crossings are looked for at the left and right edges of the box, and those
                // strictly between top and bottom count. A curve that dips through the top and
                // comes out again between the two edges adds nothing to the expected value.
                float ys[3];
                const uint32_t n = MVSolveCurve(edge, false, p0, p1, p2, p3, ys);
                for (uint32_t j = 0; j < n; ++j)
                    if (ys[j] > o.box.top && ys[j] < o.box.bottom)
                        expected = below ? std::fmin(expected, ys[j] - o.box.bottom)
                                         : std::fmax(expected, ys[j] - o.box.top);
            }
        cut += expected != 0;
        // Compared for exact equality, so the function has to arrive at the very float that this
        // loop finds; a change in the order of its arithmetic can fail here without a visible
        // change in layout.
        EXPECT_EQ(MVCurveObstacleLift(obstacles, nullptr, below, p0, p1, p2, p3), expected) << "trial " << trial;
    }
    // With too few curves meeting a box, the test would mostly compare zero with zero.
    EXPECT_GT(cut, 500);
}

TEST(MVTieLayout, SidesOfSingleNotesVoicesAndChords)
{
    // The first three arguments of Note are bar, stave and voice, as in NoteAt, followed by the
    // position in the bar. Bar 0 holds a lone voice, bar 1 two voices, and bar 2 three chords that
    // share some of their steps.
    auto score = mvtest::ScoreBuilder()
                     .Part("P", {mvtest::Standard()})
                     .Bars(3)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                     .Note(0, 0, 0, 2.0f, MVNoteTypeQuarter, {35})
                     .Note(1, 0, 0, 0.5f, MVNoteTypeQuarter, {42})
                     .Note(1, 0, 0, 2.0f, MVNoteTypeQuarter, {42})
                     .Note(1, 0, 1, 0.5f, MVNoteTypeQuarter, {30})
                     .Note(1, 0, 1, 2.0f, MVNoteTypeQuarter, {30})
                     .Note(2, 0, 0, 0.5f, MVNoteTypeHalf, {37, 39, 41})
                     .Note(2, 0, 0, 0.9f, MVNoteTypeQuarter, {37, 43, 45})
                     .Note(2, 0, 0, 2.5f, MVNoteTypeQuarter, {37, 39, 41, 43, 45})
                     .Build();
    // A stem up ties below; two voices tie away from their stems.
    MVTie* single = mvtest::GiveTestTie(*score, mvtest::NoteAt(*score, 0, 0, 0, 0)->pitches[0]);
    MVTie* upper = mvtest::GiveTestTie(*score, mvtest::NoteAt(*score, 1, 0, 0, 0)->pitches[0]);
    MVTie* lower = mvtest::GiveTestTie(*score, mvtest::NoteAt(*score, 1, 0, 1, 0)->pitches[0]);
    MVNote* c1 = mvtest::NoteAt(*score, 2, 0, 0, 0);
    MVNote* c2 = mvtest::NoteAt(*score, 2, 0, 0, 1);
    std::vector<MVTie*> chord1, chord2;
    for (MVPitch* p : c1->pitches)
        chord1.push_back(mvtest::GiveTestTie(*score, p));
    for (MVPitch* p : c2->pitches)
        chord2.push_back(mvtest::GiveTestTie(*score, p));
    // The ties have no side, offset or length to check until this commit has laid them out.
    score->CommitChange();
    ASSERT_EQ(mvtest::NoteAt(*score, 0, 0, 0, 0)->GetStemOrientation(), MVOrientationUp);
    EXPECT_EQ(single->orientation, MVOrientationDown);
    EXPECT_NEAR(single->yOffset, 0.17f, kTol);
    EXPECT_NEAR(single->xOffset, 0.1f, kTol);
    // The heads are 2.0 - 0.5 = 1.5 apart, and the xOffset of 0.1 is kept free at both ends, which
    // leaves 1.3.
    EXPECT_NEAR(single->length, 1.5f - 0.2f, kTol);
    EXPECT_EQ(single->secondCell, nullptr);
    // secondLength holds a value even though the tie has one piece, so secondCell is what tells
    // whether a second piece exists.
    EXPECT_NEAR(single->secondLength, 0.5f - 0.2f, kTol);
    EXPECT_EQ(upper->orientation, MVOrientationDown);
    EXPECT_EQ(lower->orientation, MVOrientationUp);
    // Beside another voice a single head takes the chord's offsets.
    EXPECT_NEAR(lower->yOffset, -0.1f, kTol);
    EXPECT_NEAR(lower->xOffset, 0.195f, kTol);
    // Positions 0, 2, 4: the top one above; 0, 6, 8: only the lowest below.
    const MVOrientation d = MVOrientationDown, u = MVOrientationUp;
    const std::vector<MVOrientation> want1 = {d, d, u}, want2 = {d, u, u};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(chord1[i]->orientation, want1[i]) << i;
        EXPECT_EQ(chord2[i]->orientation, want2[i]) << i;
        // The offset takes its sign from the side: positive moves the tie down from the head,
        // negative up.
        EXPECT_NEAR(chord1[i]->yOffset, want1[i] == d ? 0.1f : -0.1f, kTol);
        EXPECT_NEAR(chord1[i]->xOffset, 0.195f, kTol);
    }
    // A tie too short is 0.1 long.
    EXPECT_NEAR(chord1[0]->length, 0.1f, kTol);
    // The target is found by pitch and not by index: step 43 is second in its own chord but fourth
    // in the next. The length is 1.6 - 2 * 0.195 = 1.21. Between the first two chords the same sum
    // gives 0.4 - 0.39 = 0.01, which is why the minimum of 0.1 applies above.
    EXPECT_EQ(chord2[1]->to, mvtest::NoteAt(*score, 2, 0, 0, 2)->pitches[3]);
    EXPECT_NEAR(chord2[1]->length, 2.5f - 0.9f - 0.39f, kTol);
    // A user's side stays.
    single->bOrientationSet = true;
    // Written straight into the tie, so the test has to announce the change itself: it hands the
    // tie back to its pitch, marks the voice and sets the layout dirty before committing.
    // Automatic placement would choose down here, as it did above, so the side can stay up just
    // because of bOrientationSet.
    single->orientation = MVOrientationUp;
    score->SetPitchTie(single->from, single);
    mvtest::NoteAt(*score, 0, 0, 0, 0)->voice->MarkChanged();
    score->bLayoutDirty = true;
    score->CommitChange();
    EXPECT_EQ(single->orientation, MVOrientationUp);
    EXPECT_NEAR(single->yOffset, -0.17f, kTol);
}

TEST(MVTieLayout, AcrossABarLineAndAcrossASystemBreak)
{
    // Systems takes the number of bars per system: three bars at two per system make two systems,
    // with bar 2 opening the second.
    auto score = mvtest::ScoreBuilder()
                     .Part("P", {mvtest::Standard()})
                     .Bars(3)
                     .Systems(2)
                     .Note(0, 0, 0, 2.5f, MVNoteTypeHalf, {35})
                     .Note(1, 0, 0, 0.5f, MVNoteTypeHalf, {35})
                     .Note(2, 0, 0, 0.7f, MVNoteTypeHalf, {35})
                     .Build();
    ASSERT_EQ(score->systemCount, 2u);
    MVNote* a = mvtest::NoteAt(*score, 0, 0, 0, 0);
    MVNote* b = mvtest::NoteAt(*score, 1, 0, 0, 0);
    MVNote* c = mvtest::NoteAt(*score, 2, 0, 0, 0);
    MVTie* across = mvtest::GiveTestTie(*score, a->pitches[0]);
    MVTie* broken = mvtest::GiveTestTie(*score, b->pitches[0]);
    score->CommitChange();
    const MVBar& bar0 = *score->bars[0];
    const MVBar& bar1 = *score->bars[1];
    const MVBar& bar2 = *score->bars[2];
    EXPECT_EQ(across->to, b->pitches[0]);
    // Both heads are turned into positions within the system before subtracting, since their own
    // positions count from different bars. The 0.2 is the gap of 0.1 at either end.
    EXPECT_NEAR(across->length,
                (bar1.systemX + Headers(bar1) + 0.5f) - (bar0.systemX + Headers(bar0) + 2.5f) - 0.2f, kTol);
    EXPECT_EQ(across->secondCell, nullptr);
    // Into the next system: up to 0.05 before the system's end, then a
    // second piece in the target's cell.
    EXPECT_EQ(broken->to, c->pitches[0]);
    // ComputeWidth answers in page units, while tie lengths are in stave heights.
    const float width = score->systems[0]->ComputeWidth() / score->staveHeight;
    EXPECT_NEAR(broken->length, width - (bar1.systemX + Headers(bar1) + 0.5f) - 0.05f - 0.2f, kTol);
    EXPECT_EQ(broken->secondCell, bar2.GetCell(0));
    // This length counts from the left edge of the cell and so includes the bar's headers. The
    // drawn piece starts behind them, so the checks further down leave 0.7 - 0.2 = 0.5 stave
    // heights for the curve itself.
    EXPECT_NEAR(broken->secondLength, Headers(bar2) + 0.7f - 0.2f, kTol);

    // Two curves for the broken tie, one for the other.
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVRootSceneNode root;
    score->UpdateScene(&root);
    std::vector<MVTieNode*> nodes = NodesOf<MVTieNode>(root);
    ASSERT_EQ(nodes.size(), 3u);
    const float u = score->staveHeight;
    // Both nodes of the broken tie answer the same GetTie. links[0] leads to the first piece, so
    // the other node has to be the second.
    MVTieNode* second = nullptr;
    for (MVTieNode* n : nodes)
        if (n->GetTie() == broken && n != broken->links[0].Find(&root)->GetNode())
            second = n;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetParent(), bar2.GetCell(0)->link.Find(&root)->GetNode());
    const MVCell& cell2 = *bar2.GetCell(0);
    // The node hangs under the target's cell, yet its position is checked in scene coordinates:
    // page origin, plus the cell's place on the page, plus the offset inside the cell.
    const LPointTemplate<float> page = score->ComputePagePosition(score->systems[1]->page->index);
    EXPECT_NEAR(second->GetPositionX(), page.x + cell2.pageX + (0.2f + Headers(bar2)) * u, 1e-3);
    // It ends at the target's head.
    EXPECT_NEAR(second->GetPositionX() + second->GetCurve()[3].x,
                page.x + cell2.pageX + (Headers(bar2) + 0.7f) * u, 1e-3);
    // Gone with its end: the next commit leaves both curves empty.
    score->_DetachNote(c);
    // From here c and its pitches must not be touched. The tie stays usable because it starts at a
    // pitch of b, and it has to have lost its pointer to the destroyed target after the commit.
    score->DestroyNote(c);
    score->CommitChange();
    score->UpdateScene(&root);
    EXPECT_EQ(broken->to, nullptr);
    EXPECT_TRUE(broken->links[0].IsEmpty());
    EXPECT_TRUE(broken->links[1].IsEmpty());
}

// A tie left without a target after a whole layout finds one in a note
// given its pitch later, or entered before the next note, in another bar.
TEST(MVTieLayout, ATieWithoutTargetFindsOneInALaterEdit)
{
    for (const bool enter : {false, true}) {
        SCOPED_TRACE(enter ? "a note entered between" : "the next note re-pitched");
        // Bar 1 is left empty and the next note has step 37, so the tie from step 35 has nothing
        // to reach at first.
        auto score = mvtest::ScoreBuilder()
                         .Part("P", {mvtest::Standard()})
                         .Bars(3)
                         .Note(0, 0, 0, 2.5f, MVNoteTypeHalf, {35})
                         .Note(2, 0, 0, 0.5f, MVNoteTypeHalf, {37})
                         .Build();
        MVNote* a = mvtest::NoteAt(*score, 0, 0, 0, 0);
        MVTie* tie = mvtest::GiveTestTie(*score, a->pitches[0]);
        score->bLayoutWhole = true;
        score->CommitChange();
        // The later edit proves something only if the tie really had no target before it.
        ASSERT_EQ(tie->to, nullptr);
        MVPitch* target = nullptr;
        if (enter) {
            target = mvtest::AddNote(*score, 1, 0, 0, 0.5f, MVNoteTypeHalf, {35})->pitches[0];
        } else {
            target = mvtest::NoteAt(*score, 2, 0, 0, 0)->pitches[0];
            score->SetPitchValue(target, 35);
            // The voice marked is that of the edited note in bar 2, while the tie starts in bar 0.
            // The layout has to get from the change back to a tie in a bar that was not marked
            // here.
            target->note->GetVoice()->MarkChanged();
        }
        score->CommitChange();
        EXPECT_EQ(tie->to, target);
        // Well above the minimum length of 0.1, so the tie was measured again and not merely given
        // a target.
        EXPECT_GT(tie->length, 0.5f);
    }
}

TEST(MVSlurLayout, PlacementByStemsAndEndsExchanged)
{
    mvtest::ScoreBuilder builder;
    builder.Part("P", {mvtest::Standard()}).Bars(1);
    for (int i = 0; i < 5; ++i)
        builder.Note(0, 0, 0, 0.5f + i * 0.7f, MVNoteTypeQuarter, {33});
    auto score = builder.Build();
    MVNote* first = mvtest::NoteAt(*score, 0, 0, 0, 0);
    MVNote* last = mvtest::NoteAt(*score, 0, 0, 0, 4);
    // Attached the wrong way round: the layout turns it.
    MVSlur* slur = mvtest::AttachTestSlur(*score, last, first);
    score->CommitChange();
    // The ends are put in playing order, so code that reads start and end after a commit may rely
    // on start coming first.
    EXPECT_EQ(slur->start, first);
    EXPECT_EQ(slur->end, last);
    EXPECT_EQ(slur->placement, MVOrientationDown);
    // The curve points come in pairs, a start and an end for each system the slur runs through;
    // two points mean one piece.
    ASSERT_EQ(slur->curves.GetCount(), 2u);
    // One stem down anywhere puts it above.
    MVNote* middle = mvtest::NoteAt(*score, 0, 0, 0, 2);
    score->SetPitchValue(middle->pitches[0], 50);
    score->CommitChange();
    // The premise of the next check: step 50 must have turned this stem down, while the other
    // notes keep step 33.
    ASSERT_EQ(middle->GetStemOrientation(), MVOrientationDown);
    EXPECT_EQ(slur->placement, MVOrientationUp);
}

// A note whose head rises into the arc lifts it by the deepest
// penetration: half by a higher arc, half by moving the ends.
TEST(MVSlurLayout, LiftedOverTheNotesItPasses)
{
    // Outer notes at step 45 with a middle note of the given step. Step 47 stays under the arc and
    // step 52 reaches into it, so the same rules are tried with and without a lift.
    auto build = [](unsigned middleStep) {
        return mvtest::ScoreBuilder()
            .Part("P", {mvtest::Standard()})
            .Bars(1)
            .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {45})
            .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {middleStep})
            .Note(0, 0, 0, 2.5f, MVNoteTypeQuarter, {45})
            .Build();
    };
    ASSERT_TRUE(mvtest::LoadGlyphs());
    for (unsigned step : {47u, 52u}) {
        SCOPED_TRACE(step);
        auto score = build(step);
        MVNote* a = mvtest::NoteAt(*score, 0, 0, 0, 0);
        MVNote* m = mvtest::NoteAt(*score, 0, 0, 0, 1);
        MVNote* b = mvtest::NoteAt(*score, 0, 0, 0, 2);
        MVSlur* slur = mvtest::AttachTestSlur(*score, a, b);
        score->CommitChange();
        ASSERT_EQ(slur->placement, MVOrientationUp);
        ASSERT_EQ(slur->curves.GetCount(), 2u);
        // The arc as it would be without obstacles, by the rules' numbers.
        const float x0 = score->ComputeSlurPointOffsetX(a, MVOrientationUp, true);
        const float y0 = score->ComputeSlurHeightInSystem(a, MVOrientationUp);
        const float x3 = score->ComputeSlurPointOffsetX(b, MVOrientationUp, false);
        const float y3 = score->ComputeSlurHeightInSystem(b, MVOrientationUp);
        // Height of the inner points over the chord: a third of its length, at most 0.6. A chord
        // of 1.2 gives 0.4, and one of 1.8 or longer gives 0.6.
        const float h = std::fmin(0.6f, std::hypot(x3 - x0, y3 - y0) / 3);
        const float dx = x3 - x0, dy = y3 - y0, len = std::hypot(dx, dy);
        // The unit normal on the upper side: for a level chord running right, dx = 2 and dy = 0
        // give (0, -1), which points up.
        const float nx = dy / len, ny = -dx / len;
        const double xs[4] = {x0, x0 + 0.2f * dx + h * nx, x3 - 0.2f * dx + h * nx, x3};
        const double ys[4] = {y0, y0 + 0.2f * dy + h * ny, y3 - 0.2f * dy + h * ny, y3};
        // The middle note: its head and its stem (down), 0.05 taller, and
        // by the curve's half thickness larger all round.
        LBoundingBox2T<float> head;
        m->pitches[0]->ComputeNoteheadPositionRelative(&head);
        // Note offsets bring the head's box, which is relative to the note, into the coordinates
        // of the system, where the slur's points lie.
        const float nxm = score->ComputeNoteOffsetHInSystem(m);
        const float ink = 0.04f;
        const float top = head.top - 0.05f - ink + score->ComputeNoteOffsetVInSystem(m);
        double lift = 0;
        // The curve is solved at the two widened sides of the head, as the lift does with its
        // obstacles, and the deepest point under the top decides. Bisect stands in for the solver
        // so that an error there cannot cancel out.
        for (float edge : {head.left + nxm - ink, head.right + nxm + ink})
            for (double t : Bisect(xs, edge)) {
                const double s = 1 - t;
                const double y = s * s * s * ys[0] + 3 * s * s * t * ys[1] + 3 * s * t * t * ys[2] + t * t * t * ys[3];
                if (y > top)
                    lift = std::fmax(lift, y - top);
            }
        const MVSlurPoint& p0 = *slur->curves[0];
        const MVSlurPoint& p3 = *slur->curves[1];
        // Guards the two cases themselves: should the arc rules change so that step 47 is hit or
        // step 52 is cleared, this fails before the comparisons lose their sense.
        if (step == 47u)
            EXPECT_EQ(lift, 0.0);
        else
            EXPECT_GT(lift, 0.1);
        // A hair past the cut, in one round here.
        if (lift > 0)
            lift += 0.01;
        // The inner points rise by the whole lift over the chord and the ends by half of it. At
        // the middle of a level curve three quarters of the inner height shows, so a lift of 0.2
        // raises it by 0.15 + 0.1 = 0.25.
        EXPECT_NEAR(p0.dy, h + lift, 1e-3);
        EXPECT_NEAR(p3.dy, h + lift, 1e-3);
        EXPECT_NEAR(p0.y, y0 - lift / 2, 1e-3);
        EXPECT_NEAR(p3.y, y3 - lift / 2, 1e-3);
        // dx is a share of the chord and not a distance: 0.2 of the way in from the start, and the
        // same back from the end.
        EXPECT_NEAR(p0.dx, 0.2f, kTol);
        EXPECT_NEAR(p3.dx, -0.2f, kTol);
    }
}

// A slur on the side of its notes' stems starts and ends past their stem
// ends: drawn, it crosses none of the stems and beams, its own notes'
// included (what the layout audit looks at along the curve).
TEST(MVSlurLayout, OnTheStemSideItClearsTheBeamAndTheStems)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    const struct {
        const char* what;
        std::vector<unsigned> steps;
        MVOrientation side;
    } cases[] = {
        {"stems up, slur above", {36, 38, 37, 39}, MVOrientationUp},
        {"stems down, slur below", {46, 44, 45, 43}, MVOrientationDown},
        {"a wide leap, slur above", {35, 40, 36, 39, 35, 38}, MVOrientationUp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mvtest::ScoreBuilder builder;
        builder.Part("P", {mvtest::Standard()}).Bars(1);
        for (size_t i = 0; i < c.steps.size(); ++i)
            builder.Note(0, 0, 0, 0.5f + 0.6f * static_cast<float>(i), MVNoteTypeEighth, {c.steps[i]});
        auto score = builder.Build();
        MVNote* a = mvtest::NoteAt(*score, 0, 0, 0, 0);
        MVNote* b = mvtest::NoteAt(*score, 0, 0, 0, static_cast<unsigned>(c.steps.size() - 1));
        ASSERT_TRUE(a && b);
        MVSlur* slur = mvtest::AttachTestSlur(*score, a, b);
        slur->placement = c.side;
        // Without this flag the layout would choose the side by the stems; the test needs the slur
        // on the stem side, where beams and stems are in its way.
        slur->bPlacementSet = true;
        score->CommitChange();
        // Unbeamed eighths would leave the test without the beam it is about, so this stops the
        // case instead of letting it pass.
        ASSERT_NE(a->beam, nullptr) << "the eighths are beamed";
        ASSERT_EQ(a->GetStemOrientation(), c.side);
        const mvtest::MVLayoutAuditReport report = mvtest::MVLayoutAuditScore(*score);
        // The audit reports other kinds of clash too; here a finding counts as a failure just when
        // its first item is the slur.
        for (const mvtest::MVLayoutAuditFinding& f : report.findings)
            EXPECT_NE(f.kindA, "slur") << f.Line();
    }
}

// Two voices on one stave: a slur goes on its voice's stem side, and,
// sampled along its curve, passes by the other voice's heads, stems and
// beamed stems however they reach into its way. A stem of a chord reaches from
// its far head: the slur clears the stem's drawn end.
TEST(MVSlurLayout, ItClearsTheOtherVoiceAndItsBeams)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    struct Note {
        unsigned voice;
        float at;
        MVNoteType type;
        std::vector<unsigned> steps;
    };
    const struct {
        const char* what;
        std::vector<Note> notes;
        MVOrientation side; // auto: the voice's side is checked
    } cases[] = {
        {"the upper voice's slur by its side",
         {{0, 0.5f, MVNoteTypeQuarter, {39}}, {0, 1.5f, MVNoteTypeQuarter, {40}}, {0, 2.5f, MVNoteTypeQuarter, {39}},
          {1, 0.5f, MVNoteTypeQuarter, {33}}, {1, 1.5f, MVNoteTypeQuarter, {32}}, {1, 2.5f, MVNoteTypeQuarter, {33}}},
         MVOrientationAuto},
        {"over a head and stem of the other voice",
         {{0, 0.5f, MVNoteTypeQuarter, {30}}, {0, 2.5f, MVNoteTypeQuarter, {30}}, {1, 1.5f, MVNoteTypeQuarter, {34}}},
         MVOrientationUp},
        {"over the other voice's beamed eighths",
         {{0, 0.5f, MVNoteTypeQuarter, {30}}, {0, 3.1f, MVNoteTypeQuarter, {30}}, {1, 1.1f, MVNoteTypeEighth, {35}},
          {1, 1.7f, MVNoteTypeEighth, {34}}, {1, 2.3f, MVNoteTypeEighth, {35}}},
         MVOrientationUp},
        {"over a chord's stem from its far head",
         {{0, 0.5f, MVNoteTypeQuarter, {36}}, {0, 1.5f, MVNoteTypeQuarter, {32, 40}}, {0, 2.5f, MVNoteTypeQuarter, {36}}},
         MVOrientationUp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mvtest::ScoreBuilder builder;
        builder.Part("P", {mvtest::Standard()}).Bars(1);
        // Notes per voice, so that the last note of voice 0 can be found whatever the order in the
        // table. The array has two places, which limits the cases to voices 0 and 1.
        unsigned count[2] = {0, 0};
        for (const Note& n : c.notes) {
            std::vector<mvtest::PitchSpec> pitches;
            for (unsigned step : n.steps)
                pitches.push_back(mvtest::PitchSpec(step));
            builder.Note(0, 0, n.voice, n.at, n.type, pitches);
            ++count[n.voice];
        }
        auto score = builder.Build();
        MVNote* a = mvtest::NoteAt(*score, 0, 0, 0, 0);
        MVNote* b = mvtest::NoteAt(*score, 0, 0, 0, count[0] - 1);
        ASSERT_TRUE(a && b);
        MVSlur* slur = mvtest::AttachTestSlur(*score, a, b);
        // An automatic side leaves the choice to the layout, and it is then checked below; any
        // other side is forced as a user or a file would do it.
        if (c.side != MVOrientationAuto) {
            slur->placement = c.side;
            slur->bPlacementSet = true;
        }
        score->CommitChange();
        ASSERT_EQ(slur->curves.GetCount(), 2u);
        if (c.side == MVOrientationAuto)
            EXPECT_EQ(slur->placement, MVOrientationUp) << "the upper voice's stems are up";
        const mvtest::MVLayoutAuditReport report = mvtest::MVLayoutAuditScore(*score);
        for (const mvtest::MVLayoutAuditFinding& f : report.findings)
            EXPECT_NE(f.kindA, "slur") << f.Line();
    }
}

// A slur between the staves with the side a file gives it, whatever the
// notes between: it bends that way from the line joining its ends and
// never reaches more than a stave height past them, so it never loops
// round a stave into the next system.
TEST(MVSlurLayout, AcrossTheStavesKeepsTheFilesSideWithinItsEnds)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    const struct {
        const char* what;
        std::vector<std::pair<unsigned, unsigned>> notes; // stave, step
        MVOrientation side;
    } cases[] = {
        {"below, rising over low notes", {{1, 28}, {1, 18}, {1, 16}, {1, 20}, {0, 37}, {0, 39}}, MVOrientationDown},
        {"above, falling under high notes", {{0, 40}, {0, 50}, {0, 52}, {1, 26}, {1, 24}}, MVOrientationUp},
        {"below, falling", {{0, 39}, {0, 37}, {1, 30}, {1, 18}, {1, 26}}, MVOrientationDown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mvtest::ScoreBuilder builder;
        builder.Part("Piano", {mvtest::Standard(), mvtest::Standard()}).Bars(1).Clef(0, 1, MVClefBass);
        for (size_t i = 0; i < c.notes.size(); ++i)
            builder.Note(0, c.notes[i].first, 0, 0.5f + 1.2f * static_cast<float>(i), MVNoteTypeQuarter,
                         {c.notes[i].second});
        auto score = builder.Build();
        // Turns a place in the case's list into an index within its stave, as NoteAt expects, by
        // counting the earlier notes on the same stave. In the first case entry 5 is on stave 0
        // with one such note before it, so its index is 1.
        auto noteAt = [&](size_t i) {
            unsigned index = 0;
            for (size_t k = 0; k < i; ++k)
                index += c.notes[k].first == c.notes[i].first ? 1 : 0;
            return mvtest::NoteAt(*score, 0, c.notes[i].first, 0, index);
        };
        MVSlur* slur = mvtest::AttachTestSlur(*score, noteAt(0), noteAt(c.notes.size() - 1));
        slur->placement = c.side;
        slur->bPlacementSet = true;
        score->CommitChange();
        ASSERT_EQ(slur->curves.GetCount(), 2u);
        LPointTemplate<float> curve[4];
        // The scale of 1.0 leaves the curve in stave heights, so the limit of one stave height
        // below is simply 1.0.
        MVComputeSlurPieceCurve(*slur->curves[0], *slur->curves[1], 1.0f, curve);
        const float top = std::fmin(curve[0].y, curve[3].y), bottom = std::fmax(curve[0].y, curve[3].y);
        bool bends = false;
        for (int k = 1; k < 100; ++k) {
            const float t = static_cast<float>(k) / 100, u = 1 - t;
            const float py = u * u * u * curve[0].y + 3 * u * u * t * curve[1].y + 3 * u * t * t * curve[2].y +
                             t * t * t * curve[3].y;
            // The joining line is taken at the same t and not at the same x. One sample more than
            // 0.05 to the wanted side is enough for bends, whereas the limits above and below hold
            // for all 99 samples.
            const float chord = curve[0].y + (curve[3].y - curve[0].y) * t;
            EXPECT_LE(py, bottom + 1.0f + 1e-3f) << t;
            EXPECT_GE(py, top - 1.0f - 1e-3f) << t;
            bends = bends || (c.side == MVOrientationDown ? py > chord + 0.05f : py < chord - 0.05f);
        }
        EXPECT_TRUE(bends) << "to the file's side of the line between its ends";
    }
}

// A slur between the two staves of a piano part, as a file gives it: the
// voice runs from one stave into the other. Sampled along its curve it
// passes by every notehead and stem of both staves between its ends, and
// its ends stay at their notes.
TEST(MVSlurLayout, AcrossTheStavesClearsTheNotesOfBoth)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    struct Step {
        unsigned stave;
        unsigned step;
    };
    const struct {
        const char* what;
        std::vector<Step> notes;
    } cases[] = {
        {"rising from the lower stave", {{1, 21}, {1, 25}, {1, 28}, {0, 30}, {0, 32}, {0, 35}, {0, 37}, {0, 39}}},
        {"falling into the lower stave", {{0, 42}, {0, 39}, {0, 37}, {0, 35}, {0, 32}, {1, 30}, {1, 28}, {1, 25}}},
        {"over a high note of the upper stave", {{1, 25}, {1, 28}, {1, 32}, {0, 37}, {0, 47}, {0, 40}, {0, 42}, {0, 39}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mvtest::ScoreBuilder builder;
        builder.Part("Piano", {mvtest::Standard(), mvtest::Standard()}).Bars(1).Clef(0, 1, MVClefBass);
        for (size_t i = 0; i < c.notes.size(); ++i)
            builder.Note(0, c.notes[i].stave, 0, 0.5f + 1.2f * static_cast<float>(i), MVNoteTypeEighth,
                         {c.notes[i].step});
        auto score = builder.Build();
        auto noteAt = [&](size_t i) {
            unsigned index = 0;
            for (size_t k = 0; k < i; ++k)
                index += c.notes[k].stave == c.notes[i].stave ? 1 : 0;
            return mvtest::NoteAt(*score, 0, c.notes[i].stave, 0, index);
        };
        MVNote* a = noteAt(0);
        MVNote* b = noteAt(c.notes.size() - 1);
        ASSERT_TRUE(a && b);
        MVSlur* slur = mvtest::AttachTestSlur(*score, a, b);
        score->CommitChange();
        ASSERT_EQ(slur->curves.GetCount(), 2u);
        // No side is set on this slur, so the expected ends have to follow the side that the
        // layout has chosen.
        const MVOrientation side = slur->placement;
        // At the head, or 0.2 past the stem's end on the side of the stem.
        auto endY = [&](const MVNote* n) {
            const float head = score->ComputeSlurHeightInSystem(n, side);
            if (n->GetStemOrientation() != side)
                return head;
            const bool down = side == MVOrientationDown;
            // Pitches run from low to high, and the stem's length is measured from the head
            // farthest from its tip: the top one for a stem down, the bottom one for a stem up.
            const MVPitch* p = down ? n->pitches[n->pitches.GetCount() - 1] : n->pitches[0];
            const float tip = score->ComputeNoteOffsetVInSystem(n) + p->ComputeNoteheadPositionRelative().y +
                              (down ? n->GetStemLength() : -n->GetStemLength());
            // Takes whichever lies farther out, the usual point at the head or the one 0.2 beyond
            // the stem's tip, so a short stem cannot pull the end inward.
            return down ? std::fmax(head, tip + 0.2f) : std::fmin(head, tip - 0.2f);
        };
        // Unlike the lift within one stave, which moves the ends by half, clearing the notes here
        // must come from the shape of the curve alone.
        EXPECT_NEAR(slur->curves[0]->y, endY(a), 1e-3) << "the start stays";
        EXPECT_NEAR(slur->curves[1]->y, endY(b), 1e-3) << "the end stays";
        LPointTemplate<float> curve[4];
        MVComputeSlurPieceCurve(*slur->curves[0], *slur->curves[1], 1.0f, curve);
        // The first and last notes are left out because the curve starts and ends right beside
        // them.
        for (size_t i = 1; i + 1 < c.notes.size(); ++i) {
            const MVNote* n = noteAt(i);
            ASSERT_NE(n, nullptr);
            LBoundingBox2T<float> box;
            n->pitches[0]->ComputeNoteheadPositionRelative(&box);
            const float y = n->pitches[0]->ComputeNoteheadPositionRelative().y;
            // Stretches the head's box to the tip of the stem, so one box stands for both. It
            // keeps the width of the head all along the stem, which is stricter than the stem's
            // own ink.
            if (n->GetStemOrientation() == MVOrientationDown)
                box.bottom = y + n->GetStemLength();
            else
                box.top = y - n->GetStemLength();
            const float dx = score->ComputeNoteOffsetHInSystem(n);
            const float dy = score->ComputeNoteOffsetVInSystem(n);
            // 401 samples over the curve, tested against a box widened by 0.05 on all sides, so
            // that the thickness of the line and the gaps between samples do not hide a touch.
            for (int k = 0; k <= 400; ++k) {
                const float t = static_cast<float>(k) / 400, u = 1 - t;
                const float px = u * u * u * curve[0].x + 3 * u * u * t * curve[1].x + 3 * u * t * t * curve[2].x +
                                 t * t * t * curve[3].x;
                const float py = u * u * u * curve[0].y + 3 * u * u * t * curve[1].y + 3 * u * t * t * curve[2].y +
                                 t * t * t * curve[3].y;
                // The curve's ink is about 0.05 thick.
                const bool inside = px > box.left + dx - 0.05f && px < box.right + dx + 0.05f &&
                                    py > box.top + dy - 0.05f && py < box.bottom + dy + 0.05f;
                ASSERT_FALSE(inside) << "note " << i << " at t " << t << " (" << px << ", " << py << ")";
            }
        }
    }
}

TEST(MVSlurLayout, AcrossThreeSystemsWithItsPointsPerSystem)
{
    // One bar per system, so bar s is also the first bar of system s, and the slur has to pass
    // through the middle system without a note of its own there.
    auto score = mvtest::ScoreBuilder()
                     .Part("P", {mvtest::Standard()})
                     .Bars(3)
                     .Systems(1)
                     .Note(0, 0, 0, 1.0f, MVNoteTypeQuarter, {45})
                     .Note(1, 0, 0, 1.0f, MVNoteTypeQuarter, {45})
                     .Note(2, 0, 0, 1.0f, MVNoteTypeQuarter, {45})
                     .Build();
    ASSERT_EQ(score->systemCount, 3u);
    MVNote* a = mvtest::NoteAt(*score, 0, 0, 0, 0);
    MVNote* b = mvtest::NoteAt(*score, 2, 0, 0, 0);
    MVSlur* slur = mvtest::AttachTestSlur(*score, a, b);
    score->CommitChange();
    ASSERT_EQ(slur->curves.GetCount(), 6u);
    EXPECT_EQ(slur->placement, MVOrientationUp);
    const float u = score->staveHeight;
    for (unsigned s = 0; s < 3; ++s) {
        const MVSystem* system = score->systems[s];
        // Piece s keeps its start at index 2s and its end at 2s + 1: the middle system uses points
        // 2 and 3.
        const MVSlurPoint& start = *slur->curves[2 * s];
        const MVSlurPoint& end = *slur->curves[2 * s + 1];
        SCOPED_TRACE(s);
        EXPECT_EQ(start.system, system);
        EXPECT_EQ(end.system, system);
        // A quarter stave height above the stave where the slur hangs.
        const float hang = system->staveSpacing[0] - 0.25f;
        // The start in the first system and the end in the last belong to notes. The others are
        // where the slur breaks, and they hang at a fixed height, 0.1 behind the headers on the
        // left and 0.13 before the system's end on the right.
        if (s > 0) {
            EXPECT_NEAR(start.x, Headers(*score->bars[s]) + 0.1f, kTol);
            EXPECT_NEAR(start.y, hang, kTol);
        }
        if (s < 2) {
            EXPECT_NEAR(end.x, system->ComputeWidth() / u - 0.13f, kTol);
            EXPECT_NEAR(end.y, hang, kTol);
        }
    }
    EXPECT_NEAR(slur->curves[0]->x, score->ComputeSlurPointOffsetX(a, MVOrientationUp, true), kTol);
    // One curve node under each system's node.
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVRootSceneNode root;
    score->UpdateScene(&root);
    std::vector<MVSlurCurveNode*> nodes = NodesOf<MVSlurCurveNode>(root);
    ASSERT_EQ(nodes.size(), 3u);
    for (MVSlurCurveNode* n : nodes)
        EXPECT_EQ(n->GetParent(), score->systems[n->GetPiece()]->link.Find(&root)->GetNode());
    // A slur reaching over several bars has no single cell to name. With both ends in one cell, as
    // in the last test, GetCell answers that cell.
    EXPECT_EQ(nodes[0]->GetCell(), nullptr);
    // Shortened to one system: one node.
    score->AttachSlur(slur, a, mvtest::NoteAt(*score, 0, 0, 0, 0));
    score->CommitChange();
    score->UpdateScene(&root);
    // Reattaching has to drop the nodes and points of the systems the slur no longer reaches, not
    // just move the first piece.
    EXPECT_EQ(NodesOf<MVSlurCurveNode>(root).size(), 1u);
    EXPECT_EQ(slur->curves.GetCount(), 2u);
}

TEST(MVTieSlurNodes, CurvesBoundsHitsAndADegenerateLens)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("P", {mvtest::Standard()})
                     .Bars(1)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                     .Note(0, 0, 0, 2.0f, MVNoteTypeQuarter, {35})
                     .Build();
    MVTie* tie = mvtest::GiveTestTie(*score, mvtest::NoteAt(*score, 0, 0, 0, 0)->pitches[0]);
    score->CommitChange();
    // Built on the stack outside a scene, so its curve can be set by hand with round numbers: 10
    // long and 2 high, starting at the origin.
    MVTieNode node(tie);
    // Automatic bows upward as up does.
    node.UpdateCurve(10, 2, MVOrientationAuto);
    // The margins are half of this beyond the ends and one and a half times this above and below.
    // The top is measured from the inner points at -2, not from the peak of the curve at -1.5, so
    // the box is looser than the curve.
    const float c = 0.02f * score->staveHeight;
    const LBoundingBox2T<float> r = node.GetBoundingRect();
    EXPECT_NEAR(r.left, -0.5f * c, kTol);
    EXPECT_NEAR(r.top, -2 - 1.5f * c, kTol);
    EXPECT_NEAR(r.right, 10 + 0.5f * c, kTol);
    EXPECT_NEAR(r.bottom, 1.5f * c, kTol);
    EXPECT_NEAR(node.GetCurve()[1].y, -2, kTol);
    LMatrix<float> identity;
    // Twenty pixels to the millimetre: on the curve (its middle is at three
    // quarters of the height), within the tolerance of it, and inside the
    // box but off the curve.
    LMatrix<float> view;
    view.Scale(20, 20);
    // The tolerance for a hit belongs to the score's size, so it is scaled by 20 like the curve to
    // compare it with pixels.
    const float tolerance = 0.03f * score->staveHeight * 20;
    // The middle of the curve is at x = 5 and y = -2 * 3/4 = -1.5, which the view turns into (100,
    // -30). The point (100, -10) further down lies between the curve and its chord and must miss,
    // although the box contains it.
    EXPECT_EQ(node.IntersectPoint(100, -30, view), &node);
    EXPECT_EQ(node.IntersectPoint(100, -30 + tolerance * 0.5f, view), &node);
    EXPECT_EQ(node.IntersectPoint(100, -30 + tolerance * 2, view), nullptr);
    EXPECT_EQ(node.IntersectPoint(100, -10, view), nullptr);
    EXPECT_EQ(node.IntersectPoint(100, 60, view), nullptr);
    testsupport::RecordingPainter painter;
    node.EvDraw(painter, identity);
    ASSERT_FALSE(painter.records.empty());

    // Coinciding ends: the placements stay unnormalised, nothing is NaN.
    LPointTemplate<float> c1{0.2f, 0.5f};
    LPointTemplate<float> c2{-0.2f, 0.5f};
    // c1 and c2 go in as shares along and across the chord and come back as points. With both ends
    // at (3, 4) the chord has no length, and dividing by it would give NaN; the answer has to be
    // the common point itself.
    MVComputeSlurMidControlPoints({3, 4}, c1, c2, {3, 4});
    EXPECT_FLOAT_EQ(c1.x, 3);
    EXPECT_FLOAT_EQ(c1.y, 4);
    EXPECT_FLOAT_EQ(c2.x, 3);
    // Start and end on the same note is the case in which a whole slur may collapse to a point,
    // and it has to pass through layout, curve and drawing.
    MVSlur* slur = mvtest::AttachTestSlur(*score, mvtest::NoteAt(*score, 0, 0, 0, 0), mvtest::NoteAt(*score, 0, 0, 0, 0));
    score->CommitChange();
    MVSlurCurveNode curve(slur, 0);
    curve.UpdateCurve();
    testsupport::RecordingPainter lens;
    curve.EvDraw(lens, identity);
    // The painter records its calls as text, so a coordinate that is not a number would show up as
    // nan in one of the lines.
    for (const std::string& line : lens.records)
        EXPECT_EQ(line.find("nan"), std::string::npos) << line;
    EXPECT_EQ(curve.GetCell(), score->GetCell(0, 0));
    EXPECT_EQ(curve.GetPickableType(), kMVPickableTypeSlurCurve);
    EXPECT_EQ(node.GetPickableType(), kMVPickableTypeTie);
}
