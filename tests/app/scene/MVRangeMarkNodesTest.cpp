/*
 * Tests how range marks, such as hairpins, octave and pedal lines, guitar lines and vibratos,
 * become scene nodes, with one node per system the mark crosses. Scene holds a score and a node
 * tree: Add creates a mark, binds and attaches its ends, commits the layout and updates the scene,
 * and Node then finds a given piece through the mark's links. The tests compare point counts,
 * positions, hits and recorded painter calls. CommitChange comes before UpdateScene, because the
 * scene is built from the laid-out pieces.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "app/scene/MVRangeMarkNodes.h"
#include "app/scene/MVSceneNode.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/RecordingPainter.h"
#include "tests/support/SceneTestSupport.h"

namespace {

using testsupport::CountRecords;
using testsupport::DrawRecords;
using testsupport::RecordingPainter;

// Six bars at two per system give three systems by default, so a mark from bar 0 to bar 3 has two
// pieces and one to bar 5 has three. The root is declared after the score and is therefore
// destroyed first, before the model its nodes were built from.
struct Scene {
    explicit Scene(unsigned bars = 6, unsigned perSystem = 2)
    {
        score = mvtest::ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(bars).Systems(perSystem).Build();
    }
    // x0 and x1 are offsets in stave heights from the position of their cell, and y is shared by
    // both ends, with negative values above the stave. The bindings are set before the mark is
    // attached, so the layout run by CommitChange already sees them.
    template <class T, class Type>
    T* Add(Type type, unsigned bar0, float x0, unsigned bar1, float x1, float y = -0.5f)
    {
        T* mark = score->CreateRangeMark(type);
        mark->GetStart()->binding = {x0, y, 0, nullptr};
        mark->GetEnd()->binding = {x1, y, 0, nullptr};
        score->AttachRangeMark(mark, score->GetCell(bar0, 0), score->GetCell(bar1, 0));
        score->CommitChange();
        score->UpdateScene(&root);
        return mark;
    }
    // Returns null when the mark has no piece i as well as when that piece has no node under the
    // root, so a test can assert that a piece is gone.
    template <class N, class T>
    N* Node(const T& mark, unsigned i) const
    {
        return i < mark.links.GetCount() && mark.links[i] ? mvtest::NodeOf<N>(*mark.links[i], &root) : nullptr;
    }
    MVSceneNode* SystemNode(unsigned i) const { return mvtest::NodeOf<MVSceneNode>(score->systems[i]->link, &root); }

    std::unique_ptr<MVScore> score;
    MVRootSceneNode root;
};


bool Has(const std::vector<std::string>& records, const std::string& part)
{
    for (const std::string& r : records)
        if (r.find(part) != std::string::npos)
            return true;
    return false;
}

class MVRangeMarkNodes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { mvtest::LoadGlyphs(); }
};

TEST_F(MVRangeMarkNodes, HairpinOverASystemBreakHasOneNodePerSystem)
{
    Scene scene;
    MVHairpin* h = scene.Add<MVHairpin>(MVHairpinOpening, 0, 0.5f, 3, 1.0f, 1.5f);
    MVHairpinNode* first = scene.Node<MVHairpinNode>(*h, 0);
    MVHairpinNode* second = scene.Node<MVHairpinNode>(*h, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetParent(), scene.SystemNode(0));
    EXPECT_EQ(second->GetParent(), scene.SystemNode(1));
    EXPECT_EQ(first->GetPositionX(), scene.SystemNode(0)->GetPositionX());
    EXPECT_EQ(first->GetPointCount(), 3u) << "the closed start";
    EXPECT_EQ(second->GetPointCount(), 4u) << "open at both ends";
    EXPECT_EQ(first->GetPickableType(), kMVPickableTypeHairpin);
    EXPECT_EQ(first->GetCell(), nullptr) << "spans two bars";

    const std::vector<std::string> wedge = DrawRecords(*first);
    ASSERT_EQ(CountRecords(wedge, "DrawPath"), 1u);
    // The stave height here is the default 8, so 0.03 * 8 = 0.24.
    EXPECT_TRUE(Has(wedge, "w0.24 styled")) << "0.03 stave heights, round caps";
    const std::vector<std::string> lines = DrawRecords(*second);
    // Two figures: two unconnected lines.
    EXPECT_EQ(std::count(lines.back().begin(), lines.back().end(), 'M'), 2);

    // The apex lies on the start point, the two lines 2 x 0.0875 apart at
    // the break.
    const LPointTemplate<float> apex = first->GetPoints()[1];
    const float u = scene.score->staveHeight;
    const LPointTemplate<float> cell = h->GetStart()->GetCellPosition();
    EXPECT_NEAR(apex.x, (cell.x + 0.5f) * u, 1e-3f);
    EXPECT_NEAR(apex.y, (cell.y + 1.5f) * u, 1e-3f);
    const LPointTemplate<float> a = first->GetPoints()[0];
    const LPointTemplate<float> b = first->GetPoints()[2];
    EXPECT_NEAR(std::hypot(a.x - b.x, a.y - b.y), 2 * 0.0875f * u, 1e-3f);

    // A hit on a line; none in the open middle.
    EXPECT_EQ(first->IntersectPoint(a.x, a.y, LMatrix<float>()), first);
    // Halfway between the open ends the nearest line is about 0.7 away, beyond the hit distance.
    EXPECT_EQ(first->IntersectPoint((a.x + b.x) / 2, (a.y + b.y) / 2, LMatrix<float>()), nullptr);
}

TEST_F(MVRangeMarkNodes, PiecesAreRebuiltOnlyWhenTheLayoutChangedThem)
{
    Scene scene;
    MVHairpin* h = scene.Add<MVHairpin>(MVHairpinOpening, 0, 0.5f, 3, 1.0f);
    MVHairpinNode* first = scene.Node<MVHairpinNode>(*h, 0);
    EXPECT_FALSE(h->bSegmentsChanged);
    // Forces another layout run although nothing in the mark changed; pointer equality then shows
    // that the node was kept.
    scene.score->bLayoutDirty = true;
    scene.score->CommitChange();
    scene.score->UpdateScene(&scene.root);
    EXPECT_EQ(scene.Node<MVHairpinNode>(*h, 0), first) << "nothing changed: same node";

    // The end moves within the same bar, so the mark still crosses one break and keeps two pieces.
    h->GetEnd()->binding.x = 0.5f;
    h->DirtyLinks();
    scene.score->bLayoutDirty = true;
    scene.score->CommitChange();
    scene.score->UpdateScene(&scene.root);
    EXPECT_EQ(scene.Node<MVHairpinNode>(*h, 0), first) << "a moved end keeps the pieces";

    // All six bars now fit in one system, leaving two points, the start and the end, and a single
    // piece.
    mvtest::LayOutSystems(*scene.score, 6);
    scene.score->UpdateScene(&scene.root);
    ASSERT_EQ(h->points.GetCount(), 2u);
    EXPECT_NE(scene.Node<MVHairpinNode>(*h, 0), nullptr);
    EXPECT_EQ(scene.Node<MVHairpinNode>(*h, 1), nullptr) << "the second piece is gone";
}

// The first piece draws its label as a glyph path, the later ones as bracketed text, so FillPath
// and DrawText records tell them apart. The dashes are one DrawPath and the hook of the last piece
// is another.
TEST_F(MVRangeMarkNodes, OctaveLineOverThreeSystemsContinuesInBrackets)
{
    Scene scene;
    MVOctaveMark* m = scene.Add<MVOctaveMark>(MVOctaveMark8va, 0, 0.5f, 5, 1.0f, -1.0f);
    std::vector<MVOctaveMarkNode*> nodes;
    for (unsigned i = 0; i < 3; ++i) {
        nodes.push_back(scene.Node<MVOctaveMarkNode>(*m, i));
        ASSERT_NE(nodes.back(), nullptr);
        EXPECT_EQ(nodes.back()->GetParent(), scene.SystemNode(i));
    }
    LStringShortTemplate<char> text;
    nodes[1]->GetContinuedText(text);
    EXPECT_STREQ(text, "(8va)");
    const std::vector<std::string> start = DrawRecords(*nodes[0]);
    const std::vector<std::string> middle = DrawRecords(*nodes[1]);
    const std::vector<std::string> last = DrawRecords(*nodes[2]);
    EXPECT_EQ(CountRecords(start, "FillPath"), 1u) << "the 8va glyph";
    EXPECT_TRUE(Has(middle, "DrawText #000000ff \"(8va)\""));
    EXPECT_TRUE(Has(last, "\"(8va)\""));
    EXPECT_EQ(CountRecords(start, "DrawPath"), 1u) << "dashes, no hook";
    EXPECT_EQ(CountRecords(middle, "DrawPath"), 1u);
    EXPECT_EQ(CountRecords(last, "DrawPath"), 2u) << "dashes and the end hook";
    EXPECT_TRUE(Has(last, "styled"));
    EXPECT_FALSE(nodes[0]->IsBelow());
    EXPECT_EQ(nodes[0]->GetPickableType(), kMVPickableTypeOctaveMark);

    // Below the stave an 8va hooks upward.
    MVOctaveMark* low = scene.Add<MVOctaveMark>(MVOctaveMark8va, 0, 0.5f, 1, 1.0f, 1.5f);
    // The side follows from the y of the binding: -1 lies above the stave, 1.5 below its height of
    // 1.
    EXPECT_TRUE(scene.Node<MVOctaveMarkNode>(*low, 0)->IsBelow());
}

TEST_F(MVRangeMarkNodes, ShortOctavePieceDrawsOnlyItsLabel)
{
    Scene scene;
    // A length of 0.05 stave heights leaves no room beside the label for dashes.
    MVOctaveMark* m = scene.Add<MVOctaveMark>(MVOctaveMark15mb, 0, 0.5f, 0, 0.55f);
    MVOctaveMarkNode* node = scene.Node<MVOctaveMarkNode>(*m, 0);
    ASSERT_NE(node, nullptr);
    const std::vector<std::string> records = DrawRecords(*node);
    EXPECT_EQ(CountRecords(records, "FillPath"), 1u);
    EXPECT_EQ(CountRecords(records, "DrawPath"), 0u);
    const LBoundingBox2T<float> label = node->GetLabelRect();
    // The label rectangle is in stave heights, so it is multiplied by the scale to get a hit
    // point; 2 added to its right edge is two stave heights away.
    const float u = node->GetScale();
    EXPECT_EQ(node->IntersectPoint((label.left + label.right) / 2 * u, (label.top + label.bottom) / 2 * u,
                                   LMatrix<float>()),
              node);
    EXPECT_EQ(node->IntersectPoint((label.right + 2) * u, label.bottom * u, LMatrix<float>()), nullptr);
}

TEST_F(MVRangeMarkNodes, PedalLinesByType)
{
    Scene scene;
    // Type 1 over two systems: the pedal glyph, then the release glyph.
    MVPedalLine* noLine = scene.Add<MVPedalLine>(MVPedalLineNoLine, 0, 0.5f, 3, 1.0f, 1.5f);
    const std::vector<std::string> a = DrawRecords(*scene.Node<MVPedalLineNode>(*noLine, 0));
    const std::vector<std::string> b = DrawRecords(*scene.Node<MVPedalLineNode>(*noLine, 1));
    EXPECT_EQ(CountRecords(a, "FillPath"), 1u);
    EXPECT_EQ(CountRecords(a, "DrawPath"), 0u);
    EXPECT_EQ(CountRecords(b, "FillPath"), 1u);
    EXPECT_EQ(CountRecords(b, "DrawPath"), 0u);
    EXPECT_FALSE(scene.Node<MVPedalLineNode>(*noLine, 1)->GetEndRect().IsEmpty());

    // Type 0 over two systems: glyph and line, then the bracketed glyph and
    // a line ending in a hook.
    MVPedalLine* line = scene.Add<MVPedalLine>(MVPedalLineWithLine, 0, 0.5f, 3, 2.0f, 1.5f);
    MVPedalLineNode* first = scene.Node<MVPedalLineNode>(*line, 0);
    MVPedalLineNode* second = scene.Node<MVPedalLineNode>(*line, 1);
    // Two points are a plain line; the third in the next piece is the tip of the hook.
    EXPECT_EQ(first->GetPointCount(), 2u);
    EXPECT_EQ(second->GetPointCount(), 3u);
    // These points are in stave heights, unlike the hairpin's, so the hook of 1/3 needs no factor.
    // A smaller y means it points up.
    const LPointTemplate<float>* p = second->GetPoints();
    EXPECT_NEAR(p[2].y, p[1].y - 1.0f / 3.0f, 1e-5f) << "vertical end hook";
    EXPECT_EQ(p[2].x, p[1].x);

    // Type 3 in one system: a lift at both ends, no glyph.
    MVPedalLine* lift = scene.Add<MVPedalLine>(MVPedalLineLiftAgain, 0, 0.5f, 0, 2.0f, 1.5f);
    MVPedalLineNode* node = scene.Node<MVPedalLineNode>(*lift, 0);
    // Two line ends plus the tip of a lift at either end.
    EXPECT_EQ(node->GetPointCount(), 4u);
    const std::vector<std::string> records = DrawRecords(*node);
    EXPECT_EQ(CountRecords(records, "FillPath"), 0u);
    EXPECT_EQ(CountRecords(records, "DrawPath"), 1u);
}

TEST_F(MVRangeMarkNodes, GuitarLinesShowTheirTextAndContinueInBrackets)
{
    Scene scene;
    MVGuitarLine* m = scene.Add<MVGuitarLine>(MVGuitarLinePalmMute, 0, 0.5f, 3, 1.0f);
    const std::vector<std::string> first = DrawRecords(*scene.Node<MVGuitarLineNode>(*m, 0));
    const std::vector<std::string> second = DrawRecords(*scene.Node<MVGuitarLineNode>(*m, 1));
    EXPECT_TRUE(Has(first, "\"P.M.\""));
    EXPECT_TRUE(Has(second, "\"(P.M.)\""));
    EXPECT_EQ(CountRecords(first, "DrawPath"), 1u) << "dashes only";
    EXPECT_EQ(CountRecords(second, "DrawPath"), 2u) << "dashes and the end hook";

    // Value 7 has no text, and the mark stays in one system, so its single piece draws both the
    // dashes and the end hook.
    MVGuitarLine* plain = scene.Add<MVGuitarLine>(static_cast<MVGuitarLineType>(7), 0, 0.5f, 1, 1.0f);
    const std::vector<std::string> records = DrawRecords(*scene.Node<MVGuitarLineNode>(*plain, 0));
    EXPECT_EQ(CountRecords(records, "DrawText"), 0u);
    EXPECT_EQ(CountRecords(records, "DrawPath"), 2u);
}

TEST_F(MVRangeMarkNodes, VibratoRepeatsItsWave)
{
    struct Case {
        float length;
        size_t glyphs;
    };
    // The wave is drawn as a row of glyphs whose number grows with the length in stave heights:
    // 0.3 gives one, 0.44 two and 1.0 four. A new scene per case keeps the marks apart.
    for (const Case c : {Case{0.3f, 1}, Case{0.44f, 2}, Case{1.0f, 4}}) {
        SCOPED_TRACE(c.length);
        Scene scene;
        MVVibrato* m = scene.Add<MVVibrato>(MVVibratoWave, 0, 0.5f, 0, 0.5f + c.length);
        const std::vector<std::string> records = DrawRecords(*scene.Node<MVVibratoNode>(*m, 0));
        EXPECT_EQ(CountRecords(records, "FillPath"), c.glyphs);
    }
}

// The mark is attached and committed on a tablature stave as on any other; what is missing is a
// node for its links under the root.
TEST_F(MVRangeMarkNodes, OctaveAndPedalLinesShowOnlyOnStandardStaves)
{
    auto score = mvtest::ScoreBuilder().Part("G", {mvtest::Tablature(6)}).Bars(2).Systems(2).Build();
    MVOctaveMark* m = score->CreateRangeMark(MVOctaveMark8va);
    score->AttachRangeMark(m, score->GetCell(0, 0), score->GetCell(1, 0));
    score->CommitChange();
    MVRootSceneNode root;
    score->UpdateScene(&root);
    for (MVNodeLink* link : m->links)
        EXPECT_EQ(link->Find(&root), nullptr);
}

} // namespace
