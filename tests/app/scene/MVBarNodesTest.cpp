/*
 * Checks the shape, hit boxes, placement and painting of the nodes a bar adds to the scene: bar
 * lines, time signature, repeat marks and multi-measure rests. A test builds a small score, then
 * either drives one node directly or lets the score's UpdateScene build the tree under a root and
 * looks the nodes up through the bar's links. Outlines are split back into rectangles and dots by
 * Figures, whose result the other helpers filter and measure, while painting is compared as text
 * records. Expected places are written in stave heights or thin-line widths and scaled by kU or
 * kB, with y growing downwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/model/MVScore.h"
#include "app/scene/MVBarNodes.h"
#include "app/layout/MVPathManager.h"
#include "app/model/MVTextMeasure.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/RecordingPainter.h"

namespace {

using testsupport::RecordingPainter;

constexpr float kU = 8.0f;      // the default stave height, mm
constexpr float kB = 0.03f * kU; // a thin bar line
// Absolute slack, used both for lengths already scaled by kU and for the unscaled rows from
// DotRows.
constexpr float kTol = 1e-4f;

// One closed figure of an outline: a rectangle or a dot.
struct Figure {
    // Set as soon as one segment of the figure is a curve; figures made of straight segments stay
    // rectangles.
    bool dot;
    // Spans the figure's points, control points of curves included. For a circle built from
    // quarter arcs those points do not reach past the curve, so the box is still the circle's true
    // extent.
    LBoundingBox2T<float> box;
    float cx() const { return (box.left + box.right) / 2; }
    float cy() const { return (box.top + box.bottom) / 2; }
    float r() const { return (box.right - box.left) / 2; }
};

// Walks the path's segment list and turns each closed run of points into one Figure, in drawing
// order. A run that is never closed is left out, so a missing close shows up in the tests as a
// missing figure.
std::vector<Figure> Figures(const LGraphicsPath& path)
{
    std::vector<Figure> out;
    Figure current{};
    bool open = false;
    for (const LGraphicsPathSegment* s = path.GetFirstSegment(); s; s = s->next) {
        // A close with no points since the last one adds nothing, so doubled closes do not produce
        // empty figures.
        if (s->GetKind() == LGraphicsPathSegment::kClose) {
            if (open)
                out.push_back(current);
            open = false;
            continue;
        }
        const bool curve =
            s->GetKind() == LGraphicsPathSegment::kBezier || s->GetKind() == LGraphicsPathSegment::kBeziers;
        for (uint64_t i = 0; i < s->GetPointCount(); ++i) {
            const LPointTemplate<float> p = s->GetPoints()[i];
            // EXPECT is needed here because the ASSERT macros return without a value and cannot be
            // used in a function that returns a vector.
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
            // The first point seeds the box on all four sides. Starting from a zero box instead
            // would stretch every figure to the origin.
            if (!open) {
                current = Figure{false, {p.x, p.y, p.x, p.y}};
                open = true;
            }
            // Once a curve has been met the flag stays, even if straight segments follow before
            // the close.
            current.dot = current.dot || curve;
            current.box.left = std::fmin(current.box.left, p.x);
            current.box.right = std::fmax(current.box.right, p.x);
            current.box.top = std::fmin(current.box.top, p.y);
            current.box.bottom = std::fmax(current.box.bottom, p.y);
        }
    }
    return out;
}

// Keeps the order of the input, which the rectangle checks rely on when they compare by index.
std::vector<Figure> Only(const std::vector<Figure>& figures, bool dots)
{
    std::vector<Figure> out;
    for (const Figure& f : figures)
        if (f.dot == dots)
            out.push_back(f);
    return out;
}

// Dot centres below the system's top, in stave heights, one column.
std::vector<float> DotRows(const LGraphicsPath& path, float column)
{
    // The column is given in thin-line widths: 3 means centres at 3 * 0.24 = 0.72 mm right of the
    // line. The radius is checked for all dots of the path, also those in other columns, but only
    // the dots of the asked column are returned, as y divided by kU.
    std::vector<float> out;
    for (const Figure& f : Only(Figures(path), true)) {
        EXPECT_NEAR(f.r(), 0.045f * kU, kTol);
        if (std::fabs(f.cx() - column * kB) < kTol)
            out.push_back(f.cy() / kU);
    }
    return out;
}

void ExpectRows(const std::vector<float>& actual, const std::vector<float>& expected)
{
    // Guards the indexing below. A failed ASSERT leaves only this helper, so the calling test
    // carries on with its next check.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], kTol) << i;
}

// One bar in one system; spacing 1 above the first stave and 2 above the
// others, every stave shown.
std::unique_ptr<MVScore> MakeScore(mvtest::ScoreBuilder builder)
{
    // The spacings are written after the layout so that the tests can rely on round numbers.
    // Standard staves then span 1 to 2, 4 to 5 and 7 to 8 stave heights: each starts 2 below the
    // end of the one before.
    std::unique_ptr<MVScore> score = builder.Bars(1).Build();
    mvtest::LayOutSystems(*score, 1);
    MVSystem* system = score->systems[0];
    for (uint32_t i = 0; i < system->perStaveCount; ++i) {
        system->staveSpacing[i] = i == 0 ? 1.0f : 2.0f;
        system->hidden[i] = false;
    }
    return score;
}

// Shorthand for a score whose staves all belong to a single part.
std::unique_ptr<MVScore> MakeScore(std::vector<mvtest::StaveSpec> staves)
{
    return MakeScore(mvtest::ScoreBuilder().Part("P", staves));
}

// Finds the node a link holds for the given root, or null if it holds none there. Null passes
// through the dynamic_casts of the callers, so they check the result once.
MVSceneNode* NodeOf(const MVNodeLink& link, const MVSceneNode* root)
{
    const MVNodeLink::Item* item = link.Find(root);
    return item ? item->GetNode() : nullptr;
}

// Looks at direct children only, by address; a deeper descendant or a null parent gives false.
bool IsChildOf(const LSceneNode* child, const LSceneNode* parent)
{
    if (!parent)
        return false;
    for (const LSceneNode* c = parent->GetFirstChild(); c; c = c->GetNextSibling())
        if (c == child)
            return true;
    return false;
}

} // namespace

// --- Bar lines ----------------------------------------------------------------

TEST(MVBarNodesTest, EveryKindHasItsRectanglesDotsAndHitBox)
{
    struct Edges {
        float left, right;
    };
    // Rectangles are listed in the order they are drawn, since the test compares them index by
    // index.
    struct Case {
        int kind;
        std::vector<Edges> rects; // thin-line widths from the line
        std::vector<float> columns;
        Edges hit;
    };
    // The dots widen the hit box. Their radius of 0.045 stave heights is 1.5 thin lines, so a
    // column at 3 reaches to 4.5, one at -11 to -12.5 and one at -15 to -16.5. Kind 9 stands for a
    // value with no drawing of its own.
    const Case cases[] = {
        {0, {{-1, 0}}, {}, {-1, 0}},
        {1, {{-1, 0}, {-5, -4}}, {}, {-5, 0}},
        {2, {{-4, 0}, {-8, -7}}, {}, {-8, 0}},
        {3, {{-8, -4}, {-1, 0}}, {3}, {-8, 4.5f}},
        {4, {{-4, 0}, {-8, -7}}, {-11}, {-12.5f, 0}},
        {5, {{-12, -11}, {-8, -4}, {-1, 0}}, {3, -15}, {-16.5f, 4.5f}},
        {9, {}, {}, {0, 0}},
    };
    std::unique_ptr<MVScore> score = MakeScore({mvtest::Standard()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        MVBarLineNode node(score->bars[0], false);
        node.UpdatePath(static_cast<MVBarLineType>(c.kind));
        const std::vector<Figure> figures = Figures(node.GetOutline());
        const std::vector<Figure> rects = Only(figures, false);
        ASSERT_EQ(rects.size(), c.rects.size());
        for (size_t i = 0; i < rects.size(); ++i) {
            EXPECT_NEAR(rects[i].box.left, c.rects[i].left * kB, kTol);
            EXPECT_NEAR(rects[i].box.right, c.rects[i].right * kB, kTol);
            // The lines reach 0.01 stave heights past the outer stave lines, here 1 and 2, at both
            // ends.
            EXPECT_NEAR(rects[i].box.top, 0.99f * kU, kTol);
            EXPECT_NEAR(rects[i].box.bottom, 2.01f * kU, kTol);
        }
        // Dots of radius 0.045 u in the second and third spaces.
        EXPECT_EQ(Only(figures, true).size(), 2 * c.columns.size());
        for (float column : c.columns)
            ExpectRows(DotRows(node.GetOutline(), column), {1.375f, 1.625f});

        // There is one hit box for each drawn part, and this score has one part. An unknown kind
        // still leaves that box, but it is empty.
        ASSERT_EQ(node.GetHitBoxCount(), 1u);
        const LBoundingBox2T<float> hit = node.GetHitBox(0);
        if (c.kind == 9) {
            EXPECT_EQ(hit, (LBoundingBox2T<float>{}));
            EXPECT_TRUE(node.GetOutline().IsEmpty());
            continue;
        }
        EXPECT_NEAR(hit.left, c.hit.left * kB, kTol);
        EXPECT_NEAR(hit.right, c.hit.right * kB, kTol);
        EXPECT_NEAR(hit.top, 0.99f * kU, kTol);
        EXPECT_NEAR(hit.bottom, 2.01f * kU, kTol);
    }
    EXPECT_TRUE(MVBarLineNode(score->bars[0], false).CanSelect());
    EXPECT_EQ(MVBarLineNode(score->bars[0], false).GetPickableType(), kMVPickableTypeBarLine);
}

TEST(MVBarNodesTest, PartsAndStavesThatDrawDots)
{
    struct Case {
        const char* name;
        std::vector<std::vector<mvtest::StaveSpec>> parts;
        std::vector<uint32_t> hidden;
        // Per drawn part, newest (lowest) first: top and bottom of the
        // rectangles, stave heights.
        std::vector<std::pair<float, float>> lines;
        std::vector<float> dots; // the end-repeat column, top to bottom
    };
    using mvtest::Standard;
    using mvtest::Tablature;
    // A hidden stave takes neither its height nor its spacing. With stave 0 hidden, stave 1 starts
    // at its own spacing of 2, so the line runs from 1.99 to 3.01. In the tablature case the
    // strings span 5 * 0.375 = 1.875, so the standard stave starts at 1 + 1.875 + 2 = 4.875 and
    // the line ends at 5.885.
    const Case cases[] = {
        {"one hidden stave of two",
         {{Standard(), Standard()}},
         {0},
         {{2 - 0.01f, 3.01f}},
         {2.375f, 2.625f}},
        // The part below an all-hidden one starts at its own spacing.
        {"all staves of a part hidden",
         {{Standard()}, {Standard()}},
         {0},
         {{2 - 0.01f, 3.01f}},
         {2.375f, 2.625f}},
        // Six strings 1.5 apart (0.375 u): dots 1.5 and 3.5 gaps below the
        // top line; the standard stave after it keeps its own places.
        {"tablature then standard",
         {{Tablature(6), Standard()}},
         {},
         {{1 - 0.01f, 1 + 1.875f + 2 + 1 + 0.01f}},
         {1 + 1.5f * 0.375f, 1 + 3.5f * 0.375f, 4.875f + 0.375f, 4.875f + 0.625f}},
        {"two parts",
         {{Standard()}, {Standard(), Standard()}},
         {},
         {{1 + 1 + 2 - 0.01f, 4 + 1 + 2 + 1 + 0.01f}, {1 - 0.01f, 2.01f}},
         {1.375f, 1.625f, 4.375f, 4.625f, 7.375f, 7.625f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mvtest::ScoreBuilder builder;
        for (const auto& part : c.parts)
            builder.Part("P", part);
        std::unique_ptr<MVScore> score = MakeScore(builder);
        // Set after MakeScore, which shows every stave. The index counts staves through the whole
        // score, not within a part.
        for (uint32_t i : c.hidden)
            score->systems[0]->hidden[i] = true;
        MVBarLineNode node(score->bars[0], false);
        node.UpdatePath(MVBarLineEndRepeat);
        ASSERT_EQ(node.GetHitBoxCount(), c.lines.size());
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_NEAR(node.GetHitBox(i).top, c.lines[i].first * kU, kTol) << i;
            EXPECT_NEAR(node.GetHitBox(i).bottom, c.lines[i].second * kU, kTol) << i;
        }
        // Column -11 is where an end repeat has its only dots, so the rows list each dotted stave
        // once, from the top stave down.
        ExpectRows(DotRows(node.GetOutline(), -11), c.dots);
    }
}

TEST(MVBarNodesTest, DotPlacesInStaveHeights)
{
    struct Case {
        MVStaffType type;
        uint32_t lines;
        float lineDistance;
        bool collapsed;
        // The first value is measured from the stave's top line, the second from the first dot.
        // The standard stave gives 0.375 and 0.25, hence dots at 0.375 and 0.625.
        float first, second;
    };
    // The tablature values are counted in half gaps, one half gap being lineDistance / 8. Six
    // strings 1.5 apart give 3 and 4 halves of 0.1875, so the dots lie 1.5 and 3.5 gaps below the
    // top line. A collapsed tablature uses 0.01 for the half gap whatever its line distance.
    const Case cases[] = {
        {MVStaffTypeStandard, 5, 1.0f, false, 0.375f, 0.25f},
        {MVStaffTypeTablature, 6, 1.5f, false, 3 * 0.1875f, 4 * 0.1875f},
        {MVStaffTypeTablature, 5, 1.5f, false, 3 * 0.1875f, 2 * 0.1875f},
        {MVStaffTypeTablature, 4, 1.0f, false, 1 * 0.125f, 4 * 0.125f},
        {MVStaffTypeTablature, 6, 1.5f, true, 3 * 0.01f, 4 * 0.01f},
        // No gap between lines: no dot places rather than a division by 0.
        {MVStaffTypeTablature, 1, 1.5f, false, 0, 0},
        {MVStaffTypeTablature, 0, 1.5f, false, 0, 0},
        {MVStaffTypeStandard, 1, 1.0f, true, 0, 0},
    };
    // No bar is needed, because the dot places are worked out from the stave passed in.
    MVBarLineNode node(nullptr, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.lines));
        MVStave stave;
        stave.staffType = c.type;
        stave.lineCount = c.lines;
        stave.lineDistance = c.lineDistance;
        stave.bCollapsed = c.collapsed;
        EXPECT_NEAR(node.GetFirstDotY(stave), c.first, 1e-6f);
        EXPECT_NEAR(node.GetSecondDotY(stave), c.second, 1e-6f);
    }
}

TEST(MVBarNodesTest, BrokenModelsDrawWhatTheyCan)
{
    // A one-string tablature has no gaps: no dots, and the stave below is
    // dotted one stave height further down.
    {
        std::unique_ptr<MVScore> score = MakeScore({mvtest::Tablature(6), mvtest::Standard()});
        // Changed after the layout, so the node meets a line count the layout never saw. The
        // dotted rows put the second stave at 1 + 1 + 2 = 4, the one-string stave taking one full
        // stave height.
        score->staves[0]->lineCount = 1;
        MVBarLineNode node(score->bars[0], false);
        node.UpdatePath(MVBarLineDoubleRepeat);
        ExpectRows(DotRows(node.GetOutline(), 3), {4.375f, 4.625f});
        ExpectRows(DotRows(node.GetOutline(), -15), {4.375f, 4.625f});
    }
    // A stave beyond the score's staves, and a system whose arrays stop
    // short of the staves, count as not shown.
    {
        std::unique_ptr<MVScore> score = MakeScore({mvtest::Standard(), mvtest::Standard()});
        // Only the first stave falls out; the second keeps index 1 and starts at its own spacing
        // of 2, giving rows at 2.375 and 2.625.
        score->staves[0]->index = 7;
        MVBarLineNode node(score->bars[0], false);
        node.UpdatePath(MVBarLineBeginRepeat);
        ASSERT_EQ(node.GetHitBoxCount(), 1u);
        ExpectRows(DotRows(node.GetOutline(), 3), {2.375f, 2.625f});
        score->staves[0]->index = 0;

        // Now the second stave is the one beyond the arrays, so the dots move back to the first
        // stave at 1. With a count of 0 no stave is left, and the same node must also drop the box
        // and outline of its earlier update.
        score->systems[0]->perStaveCount = 1;
        node.UpdatePath(MVBarLineBeginRepeat);
        ExpectRows(DotRows(node.GetOutline(), 3), {1.375f, 1.625f});
        score->systems[0]->perStaveCount = 0;
        node.UpdatePath(MVBarLineBeginRepeat);
        EXPECT_EQ(node.GetHitBoxCount(), 0u);
        EXPECT_TRUE(node.GetOutline().IsEmpty());
    }
    // Without its chain a line is empty.
    {
        std::unique_ptr<MVScore> score = MakeScore({mvtest::Standard()});
        MVBarLineNode node(score->bars[0], false);
        node.UpdatePath(MVBarLineStandard);
        ASSERT_EQ(node.GetHitBoxCount(), 1u);
        // The first update succeeds on purpose: it leaves a box and an outline behind, and losing
        // the page must clear both.
        score->systems[0]->page = nullptr;
        node.UpdatePath(MVBarLineStandard);
        EXPECT_EQ(node.GetHitBoxCount(), 0u);
        EXPECT_TRUE(node.GetOutline().IsEmpty());
        MVBarLineNode orphan(nullptr, true);
        orphan.UpdatePath(MVBarLineDoubleRepeat);
        EXPECT_TRUE(orphan.GetOutline().IsEmpty());
    }
}

// The pick width is fixed in view units and does not grow with the zoom, so a thin line stays easy
// to hit when it is drawn small.
TEST(MVBarNodesTest, AThinLineIsPickedFiveUnitsWide)
{
    std::unique_ptr<MVScore> score = MakeScore({mvtest::Standard()});
    MVBarLineNode node(score->bars[0], false);
    node.UpdatePath(MVBarLineStandard);
    const LMatrix<float> identity;
    // The line covers -0.24 to 0, so its middle is -0.12. Hits count up to and including 2.5 on
    // either side of it, and 2.6 misses.
    const float middle = -0.5f * kB;
    EXPECT_EQ(node.IntersectPoint(middle + 2.5f, 12, identity), &node);
    EXPECT_EQ(node.IntersectPoint(middle - 2.5f, 12, identity), &node);
    EXPECT_EQ(node.IntersectPoint(middle + 2.6f, 12, identity), nullptr);
    // The widening is sideways only: 0.98 stave heights is just above the line's top end at 0.99
    // and misses.
    EXPECT_EQ(node.IntersectPoint(0, 0.98f * kU, identity), nullptr);
    // Zoomed in, the line is wider than 5 and only itself answers.
    LMatrix<float> zoom;
    // Points are given after the transform. The line is now 24 wide, from -24 to 0, so its middle
    // is at -12, and x = 1 misses although it is within 2.5 of the edge.
    zoom.Scale(100, 100);
    EXPECT_EQ(node.IntersectPoint(-0.5f * kB * 100, 1200, zoom), &node);
    EXPECT_EQ(node.IntersectPoint(1, 1200, zoom), nullptr);

    RecordingPainter painter;
    node.EvDraw(painter, identity);
    ASSERT_EQ(painter.records.size(), 2u);
    EXPECT_EQ(painter.records[0], "TransformReset 1 0 0 1 0 0");
    // Finding the text at position 0 is a prefix test; it pins the colour and the start of the
    // path and leaves the coordinates to the outline tests.
    EXPECT_EQ(painter.records[1].rfind("FillPath #000000ff M", 0), 0u);
    node.SetState(kMVPickableStateSelected);
    // A fresh painter, so that record 1 is again the fill of this one drawing.
    RecordingPainter selected;
    node.EvDraw(selected, identity);
    EXPECT_EQ(selected.records[1].rfind("FillPath #0078ffff", 0), 0u);
}

// --- The bar's scene update ---------------------------------------------------

TEST(MVBarNodesTest, ARepeatClosingASystemShowsItsEndThere)
{
    auto score = mvtest::ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(4).Build();
    score->bars[1]->endBarLine = MVBarLineDoubleRepeat; // closes system 0
    score->bars[2]->endBarLine = MVBarLineDoubleRepeat; // inside system 1
    score->bars[3]->endBarLine = MVBarLineBeginRepeat;  // the score's last
    score->bars[0]->endBarLine = MVBarLineBeginRepeat;
    mvtest::LayOutSystems(*score, 2);
    ASSERT_EQ(score->systemCount, 2u);
    ASSERT_EQ(score->bars[1]->system, score->systems[0]);
    ASSERT_EQ(score->bars[2]->system, score->systems[1]);

    MVRootSceneNode root;
    score->UpdateScene(&root);
    // Looks the node up anew on each call and gives null when the link is empty or holds another
    // type.
    auto line = [&](uint32_t bar, unsigned link) {
        return dynamic_cast<MVBarLineNode*>(NodeOf(score->bars[bar]->links[link], &root));
    };
    struct Case {
        uint32_t bar;
        float hitLeft, hitRight;
    };
    // The hit box tells which shape was chosen. Bar 1 closes a system, so its double repeat is
    // reduced to the end half, -12.5 to 0. Bar 2 lies inside a system and keeps the full -16.5 to
    // 4.5. Begin repeats keep their shape, even at the end of the score.
    const Case cases[] = {{0, -8, 4.5f}, {1, -12.5f, 0}, {2, -16.5f, 4.5f}, {3, -8, 4.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        MVBarLineNode* node = line(c.bar, MVBar::kLinkEndBarLine);
        ASSERT_NE(node, nullptr);
        EXPECT_FALSE(node->IsStartRepeat());
        // End lines hang under the system's node, not under the bar's own node, though their x is
        // still worked out from the bar.
        EXPECT_TRUE(IsChildOf(node, NodeOf(score->bars[c.bar]->system->link, &root)));
        ASSERT_EQ(node->GetHitBoxCount(), 1u);
        EXPECT_NEAR(node->GetHitBox(0).left, c.hitLeft * kB, kTol);
        EXPECT_NEAR(node->GetHitBox(0).right, c.hitRight * kB, kTol);
        const MVBar& bar = *score->bars[c.bar];
        const MVSceneNode* own = NodeOf(bar.links[MVBar::kLinkOwn], &root);
        // The node stands at the bar's full width, so a plain line, drawn from -1 to 0 thin lines,
        // has its right edge exactly on the bar's end.
        const float full =
            bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.bodyWidth + bar.extraWidth + bar.repeatMargin;
        EXPECT_NEAR(node->GetPositionX(), own->GetPositionX() + full * kU, kTol);
        EXPECT_EQ(node->GetPositionY(), own->GetPositionY());
        // The update must leave the link clean, or the line would be rebuilt on the next pass
        // without a change.
        EXPECT_FALSE(score->bars[c.bar]->links[MVBar::kLinkEndBarLine].IsDirty());
    }

    // The start of the repeat moves after the next system's header.
    ASSERT_TRUE(score->bars[2]->showStartRepeat);
    MVBarLineNode* start = line(2, MVBar::kLinkStartRepeat);
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->IsStartRepeat());
    // A left edge of -8 is that of the begin repeat shape, the half that bar 1's end line left
    // out.
    EXPECT_NEAR(start->GetHitBox(0).left, -8 * kB, kTol);
    const MVBar& bar = *score->bars[2];
    // The body and extra widths are missing from this sum: the start repeat stands after clef,
    // key, time and repeat margin, where the bar's music begins.
    EXPECT_NEAR(start->GetPositionX(),
                NodeOf(bar.links[MVBar::kLinkOwn], &root)->GetPositionX() +
                    (bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin) * kU,
                kTol);
    for (uint32_t b : {0u, 1u, 3u})
        EXPECT_TRUE(score->bars[b]->links[MVBar::kLinkStartRepeat].IsEmpty()) << b;

    // The first bar's time signature hangs under the bar, after its clef
    // and key.
    const MVBar& first = *score->bars[0];
    ASSERT_TRUE(first.showTime);
    const MVSceneNode* firstOwn = NodeOf(first.links[MVBar::kLinkOwn], &root);
    MVSceneNode* time = NodeOf(first.links[MVBar::kLinkTimeSignature], &root);
    ASSERT_NE(time, nullptr);
    EXPECT_TRUE(IsChildOf(time, firstOwn));
    // The signature is set 0.2 stave heights, here 1.6 mm, after the clef and key.
    EXPECT_NEAR(time->GetPositionX(), firstOwn->GetPositionX() + (first.clefWidth + first.keyWidth + 0.2f) * kU, kTol);
    EXPECT_TRUE(score->bars[1]->links[MVBar::kLinkTimeSignature].IsEmpty());

    // A point on a line finds its node through the tree.
    root.UpdateHierarchyBounds();
    MVBarLineNode* end = line(1, MVBar::kLinkEndBarLine);
    // Half a thin line left of the node lies inside the end repeat's thick rectangle, which spans
    // -4 to 0. The y below is the middle of the first stave.
    const float x = end->GetPositionX() - 0.5f * kB;
    const float y = end->GetPositionY() + score->systems[0]->staveSpacing[0] * kU + 0.5f * kU;
    EXPECT_EQ(root.IntersectPoint(x, y, LMatrix<float>()), end);

    // Once the flag goes, so does the node.
    score->bars[2]->showStartRepeat = false;
    // The flag is a plain field, so writing it tells the scene nothing; the bar has to be marked
    // before the next update looks at it again.
    score->bars[2]->MarkSceneChanged();
    score->UpdateScene(&root);
    EXPECT_TRUE(score->bars[2]->links[MVBar::kLinkStartRepeat].IsEmpty());
}

// The two nodes have different parents: the mark hangs under the system, the rest under the bar's
// own node at the same position.
TEST(MVBarNodesTest, RepeatMarkAndRestNodesFollowTheirBar)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(2).Systems(2).Build();
    MVBar& bar = *score->bars[1];
    bar.repeatMark = MVBarRepeatSegno;
    bar.multiRestCount = 3;
    MVRootSceneNode root;
    score->UpdateScene(&root);
    const MVSceneNode* own = NodeOf(bar.links[MVBar::kLinkOwn], &root);
    const MVSceneNode* system = NodeOf(bar.system->link, &root);

    MVSceneNode* mark = NodeOf(bar.links[MVBar::kLinkRepeatMark], &root);
    ASSERT_NE(dynamic_cast<MVBarLineRepeatNode*>(mark), nullptr);
    EXPECT_TRUE(IsChildOf(mark, system));
    const float t = bar.system->GetTopStaveSpacing();
    EXPECT_NEAR(mark->GetPositionX(), own->GetPositionX() + 0.4f * kU, kTol);
    // The mark's origin lies one stave height above the top stave, wherever that stave's spacing
    // puts it.
    EXPECT_NEAR(mark->GetPositionY(), own->GetPositionY() + (t - 1) * kU, kTol);

    MVSceneNode* rest = NodeOf(bar.links[MVBar::kLinkMultiMeasureRest], &root);
    ASSERT_NE(dynamic_cast<MVMultiMeasureRestNode*>(rest), nullptr);
    EXPECT_TRUE(IsChildOf(rest, own));
    EXPECT_EQ(rest->GetPositionX(), own->GetPositionX());
    EXPECT_EQ(rest->GetPositionY(), own->GetPositionY());
    EXPECT_FALSE(static_cast<MVMultiMeasureRestNode*>(rest)->GetBox().IsEmpty());

    // A mark placed past the bar's end is kept inside it.
    bar.repeatMarkX = 1000;
    // Only this link is marked, since only the mark moves. The pointer taken earlier is read again
    // below, so the test also relies on the update moving the existing node instead of making a
    // new one.
    bar.links[MVBar::kLinkRepeatMark].Dirty();
    score->UpdateScene(&root);
    const float limit =
        bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.bodyWidth + bar.extraWidth + bar.repeatMargin - 0.4f;
    EXPECT_NEAR(mark->GetPositionX(), own->GetPositionX() + limit * kU, kTol);

    bar.repeatMark = MVBarRepeatNone;
    bar.multiRestCount = 0;
    // Both links are empty after the next update, so the mark and rest pointers must not be used
    // from here on.
    bar.MarkSceneChanged();
    score->UpdateScene(&root);
    EXPECT_TRUE(bar.links[MVBar::kLinkRepeatMark].IsEmpty());
    EXPECT_TRUE(bar.links[MVBar::kLinkMultiMeasureRest].IsEmpty());
}

// --- Repeat marks -------------------------------------------------------------

TEST(MVBarNodesTest, RepeatMarksDrawTheirGlyphOrText)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    std::unique_ptr<MVScore> score = MakeScore({mvtest::Standard()});
    MVBar& bar = *score->bars[0];
    // The slots do not follow the marks at a fixed distance: mark 7 uses 72, between those of
    // marks 2 and 3. Mark 10 is written as text, and 0 or values outside the known marks draw
    // nothing.
    const struct {
        int mark;
        uint32_t slot; // 0: none, 1: the text
    } cases[] = {{0, 0},   {1, 70}, {2, 71}, {3, 73}, {4, 74}, {5, 75}, {6, 76},
                 {7, 72},  {8, 77}, {9, 78}, {10, 1}, {11, 0}, {-1, 0}, {1000, 0}};
    const MVPathManager& paths = MVPathManager::GetInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mark);
        bar.repeatMark = static_cast<MVBarLineRepeat>(c.mark);
        // Built after the mark is set and anew for each case, so nothing measured for an earlier
        // mark can carry over.
        MVBarLineRepeatNode node(&bar);
        const LBoundingBox2T<float> rect = node.GetBoundingRect();
        RecordingPainter painter;
        node.EvDraw(painter, LMatrix<float>());
        if (c.slot == 0) {
            EXPECT_EQ(rect, (LBoundingBox2T<float>{}));
            EXPECT_TRUE(painter.records.empty());
            continue;
        }
        ASSERT_FALSE(rect.IsEmpty());
        ASSERT_GE(painter.records.size(), 2u);
        // Glyphs and text are drawn in stave heights and scaled by 8 through the transform,
        // whereas the bounding rectangle is already in mm.
        EXPECT_EQ(painter.records[0], "TransformReset 8 0 0 8 0 0");
        if (c.slot == 1) {
            const MVStringSize size = MVMeasureStringFloat(
                "To Coda", LFontAttributes(MVGetDefaultFontName(), 0.6f, LFontAttributes::kUnitContext, 2, 1.0f),
                true, true);
            // The text starts at x = 0 and is centred on the node's y, half its height above and
            // half below.
            EXPECT_EQ(rect, (LBoundingBox2T<float>{0, -size.height / 2 * kU, size.width * kU, size.height / 2 * kU}));
            EXPECT_EQ(painter.records[1], "SetFont");
            ASSERT_EQ(painter.records.size(), 3u);
            EXPECT_EQ(painter.records[2], "DrawText #000000ff \"To Coda\" " +
                                              RecordingPainter::Nums({0, -size.height / 2, size.width,
                                                                      size.height / 2}));
            EXPECT_TRUE(painter.With("FillPath").empty());
        } else {
            const LBoundingBox2T<float>& glyph = paths.GetPath(c.slot).bounds;
            EXPECT_EQ(rect, (LBoundingBox2T<float>{glyph.left * kU, glyph.top * kU, glyph.right * kU,
                                                   glyph.bottom * kU}));
            EXPECT_EQ(painter.records[1], "FillPath #000000ff " + testsupport::DumpPath(paths.GetPath(c.slot)));
        }
        const float cx = (rect.left + rect.right) / 2;
        const float cy = (rect.top + rect.bottom) / 2;
        EXPECT_EQ(node.IntersectPoint(cx, cy, LMatrix<float>()), &node);
        // Unlike a thin bar line, a mark is not widened for picking: 0.01 past its right edge
        // already misses.
        EXPECT_EQ(node.IntersectPoint(rect.right + 0.01f, cy, LMatrix<float>()), nullptr);
    }
    MVBarLineRepeatNode node(&bar);
    EXPECT_EQ(node.GetCell(), bar.GetCell(0));
    EXPECT_TRUE(node.CanSelect());
    EXPECT_EQ(node.GetPickableType(), kMVPickableTypeBarLineRepeat);
    MVBarLineRepeatNode orphan(nullptr);
    EXPECT_EQ(orphan.GetCell(), nullptr);
    EXPECT_EQ(orphan.GetBoundingRect(), (LBoundingBox2T<float>{}));
}

// --- Multi-measure rests ------------------------------------------------------

TEST(MVBarNodesTest, ANarrowRestKeepsItsCentre)
{
    struct Case {
        float body, extra;
        float width, shift;
    };
    // The rest takes body plus extra less a margin of 0.4 at each side, but at least 0.75. For 1.0
    // + 0.2 that leaves 0.4; it is raised to 0.75 and moved by (0.4 - 0.75) / 2 = -0.175, so the
    // centre stays put. In an empty bar -0.8 is left, and the shift is (-0.8 - 0.75) / 2 = -0.775.
    const Case cases[] = {
        {1.0f, 0.2f, 0.75f, -0.175f},
        {4.0f, 0.5f, 3.7f, 0},
        {0, 0, 0.75f, -0.775f},
    };
    MVBar bar;
    bar.clefWidth = 1;
    bar.keyWidth = 0.5f;
    bar.timeWidth = 0.25f;
    bar.repeatMargin = 0.125f;
    // The last 0.4 is the left margin; the sum, 2.275, is where a rest that needs no shift begins.
    const float header = 1 + 0.5f + 0.25f + 0.125f + 0.4f;
    for (const Case& c : cases) {
        bar.bodyWidth = c.body;
        bar.extraWidth = c.extra;
        MVMultiMeasureRestNode node(&bar);
        // Starting at -1 shows whether ComputePosition writes both results, as neither is -1 in
        // any case; without a bar it must still write zeros.
        float width = -1;
        float x = -1;
        node.ComputePosition(width, x);
        EXPECT_NEAR(width, c.width, 1e-6f) << c.body;
        EXPECT_NEAR(x, header + c.shift, 1e-6f) << c.body;
    }
    MVMultiMeasureRestNode orphan(nullptr);
    float width = -1;
    float x = -1;
    orphan.ComputePosition(width, x);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(orphan.MeasureTextDimension().width, 0);
}

TEST(MVBarNodesTest, RestDrawsOnEveryShownStave)
{
    std::unique_ptr<MVScore> score = MakeScore({mvtest::Standard(), mvtest::Standard(), mvtest::Standard()});
    score->systems[0]->hidden[1] = true;
    MVBar& bar = *score->bars[0];
    bar.multiRestCount = 12;
    // With no header widths the rest begins at its margin of 0.4 and is 3 - 0.8 = 2.2 wide, which
    // gives the box edges 0.4 and 2.6.
    bar.clefWidth = bar.keyWidth = bar.timeWidth = bar.repeatMargin = 0;
    bar.bodyWidth = 3;
    bar.extraWidth = 0;
    MVMultiMeasureRestNode node(&bar);
    // Measures the count and fills the box. It has to run again whenever the count or the system
    // changes, as it does further down.
    node.UpdateNodeInfo();
    const MVStringSize size = MVMeasureStringFloat("12", score->tupletNumberFont, true, true);
    EXPECT_EQ(node.GetTextWidth(), size.width);
    EXPECT_EQ(node.GetTextHeight(), size.height);
    const float th = size.height;
    // The shown staves' lines: 1 to 2, then 4 to 5 (the hidden one skipped).
    float bottom = 0;
    // Returns the top and writes the bottom through the reference. The box starts one text height
    // above this top because the count stands over the stave.
    const float top = score->systems[0]->GetStaveLinesYRange(bottom);
    EXPECT_NEAR(node.GetBox().left, 0.4f, kTol);
    EXPECT_NEAR(node.GetBox().top, top - th, kTol);
    EXPECT_NEAR(node.GetBox().right, 2.6f, kTol);
    EXPECT_NEAR(node.GetBox().bottom, bottom, kTol);
    EXPECT_EQ(bottom, 5);

    RecordingPainter painter;
    node.EvDraw(painter, LMatrix<float>());
    const std::string x = RecordingPainter::Num(0.4f * kU);
    const std::string width = RecordingPainter::Num(2.2f);
    // Each shown stave gets its figure and then its count. The figure's transform moves to the
    // stave's top, 8 or 32 mm, so its rectangles repeat unchanged, with the 0.2 thick beam centred
    // at 0.5. The count's transform stays at 0, so the text rectangle itself carries the stave's
    // top, 1 or 4.
    const std::vector<std::string> expected = {
        "TransformReset 8 0 0 8 " + x + " 8",
        "FillRect #000000ff 0 0.4 " + width + " 0.2",
        "FillRect #000000ff 0 0.25 0.04 0.5",
        "FillRect #000000ff " + RecordingPainter::Num(2.2f - 0.04f) + " 0.25 0.04 0.5",
        "SetFont",
        "TransformReset 8 0 0 8 " + x + " 0",
        "DrawText #000000ff \"12\" " + RecordingPainter::Nums({0, 1 - th, 2.2f, 1}),
        "TransformReset 8 0 0 8 " + x + " 32",
        "FillRect #000000ff 0 0.4 " + width + " 0.2",
        "FillRect #000000ff 0 0.25 0.04 0.5",
        "FillRect #000000ff " + RecordingPainter::Num(2.2f - 0.04f) + " 0.25 0.04 0.5",
        "SetFont",
        "TransformReset 8 0 0 8 " + x + " 0",
        "DrawText #000000ff \"12\" " + RecordingPainter::Nums({0, 4 - th, 2.2f, 4}),
    };
    // Comparing the whole list also fixes the drawing order and proves that the hidden stave adds
    // no record.
    EXPECT_EQ(painter.records, expected);

    // The count answers at every stave's place, hidden staves counted; the
    // figure itself does not.
    const float c = (0.4f + 2.6f) / 2 * kU;
    const LMatrix<float> identity;
    EXPECT_EQ(node.IntersectPoint(c, (1 - th / 2) * kU, identity), &node);
    EXPECT_EQ(node.IntersectPoint(c, (1 + 1 + 2 - th / 2) * kU, identity), &node);
    // The middle of the first stave lies on the beam, yet only the count can be picked.
    EXPECT_EQ(node.IntersectPoint(c, 1.5f * kU, identity), nullptr);
    EXPECT_FALSE(node.CanSelect());
    EXPECT_EQ(node.GetPickableType(), kMVPickableTypeMultiMeasureRest);

    // A count past seven digits is cut, never written past its buffer;
    // staves beyond the system's arrays are left out.
    bar.multiRestCount = 4294967295u;
    // Only the first stave is left inside the arrays, so a single count is drawn and the lower
    // place that answered before now misses.
    score->systems[0]->perStaveCount = 1;
    node.UpdateNodeInfo();
    RecordingPainter huge;
    node.EvDraw(huge, identity);
    // Stops the test before the first record is read from an empty list.
    ASSERT_EQ(huge.With("DrawText").size(), 1u);
    EXPECT_EQ(huge.With("DrawText")[0].rfind("DrawText #000000ff \"4294967\"", 0), 0u);
    EXPECT_EQ(node.IntersectPoint(c, (1 + 1 + 2 - th / 2) * kU, identity), nullptr);
}
