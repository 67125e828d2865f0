/*
 * Builds small scores in memory, connects or bends their notes, and checks the scene nodes that
 * result: their parents, what they draw, and where a point hits them. Each test adds notes and a
 * connection to the model first, then calls Update, which lays the score out and brings the node
 * tree in line with it; nodes are looked up only after that, through the links kept in the model.
 * Drawing is checked as text records from a recording painter. Expected coordinates are taken from
 * the points the layout stored, so the tests check how nodes use the layout and not the layout's
 * own numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/MVNodeEvents.h"
#include "app/model/MVScore.h"
#include "app/scene/MVBendNode.h"
#include "app/layout/MVPathManager.h"
#include "app/scene/MVPitchConnectionNodes.h"
#include "app/scene/MVSceneNode.h"
#include "app/scene/MVTieSlurNodes.h"
#include "app/model/MVTextMeasure.h"
#include "app/tools/MVOperation.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/RecordingPainter.h"
#include "tests/support/SceneTestSupport.h"

namespace {

using mvtest::AddNote;
using testsupport::CountRecords;
using testsupport::DrawRecords;
using testsupport::RecordingPainter;

// Scale from layout units to drawn units: a model point at x = 2 is drawn and hit at 16. Points
// stored in the model are unscaled, so the tests multiply by this before comparing with drawn or
// hit coordinates.
constexpr float kU = 8.0f;
constexpr float kTol = 1e-3f;

// Connections join pitches, not notes, so the tests need a pitch from each note. The note must
// have at least one; the notes made here have exactly one.
MVPitch* Low(MVBaseNote* note) { return note->pitches[0]; }

// Holds a one-part score together with the root of its node tree. Construction only builds the
// score; no node can be looked up until Update has run.
struct Scene {
    explicit Scene(unsigned bars = 2, unsigned perSystem = 0, mvtest::StaveSpec stave = mvtest::Standard())
    {
        // EXPECT is used because ASSERT returns from the function, which a constructor does not
        // allow. A failed load is reported, but the test still runs on.
        EXPECT_TRUE(mvtest::LoadGlyphs());
        mvtest::ScoreBuilder builder;
        builder.Part("P", {stave}).Bars(bars);
        if (perSystem)
            builder.Systems(perSystem);
        score = builder.Build();
    }
    // Must be called after each change to the model that the nodes should show. The order matters:
    // the change is committed first, the nodes are then updated from the committed score, and the
    // bounds come last because they depend on where the nodes ended up.
    void Update()
    {
        score->CommitChange();
        score->UpdateScene(&root);
        root.UpdateHierarchyBounds();
    }
    template <class N, class C>
    N* Piece(const C& c, unsigned i) const
    {
        // The index is checked before the link is read, so asking for a piece that does not exist
        // gives null instead of reading past the end. Tests use this to show that a connection has
        // no second piece.
        return i < c.links.GetCount() && c.links[i] ? mvtest::NodeOf<N>(*c.links[i], &root) : nullptr;
    }
    MVSceneNode* SystemNode(unsigned i) const { return mvtest::NodeOf<MVSceneNode>(score->systems[i]->link, &root); }

    std::unique_ptr<MVScore> score;
    // Declared after the score, so it is destroyed first, while the model its nodes were made from
    // still exists.
    MVRootSceneNode root;
};


TEST(MVPitchConnectionNodes, GlissandoDrawsItsLineAndLabel)
{
    Scene scene;
    MVNote* a = AddNote(*scene.score, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {30});
    MVNote* b = AddNote(*scene.score, 1, 0, 0, 2.5f, MVNoteTypeQuarter, {37});
    MVGlissando* g = scene.score->CreateGlissando(MVPortamento);
    scene.score->AttachGlissando(g, Low(a), Low(b));
    scene.Update();

    MVGlissandoNode* node = scene.Piece<MVGlissandoNode>(*g, 0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetParent(), scene.SystemNode(0));
    EXPECT_EQ(node->GetPositionX(), scene.SystemNode(0)->GetPositionX());
    // The update has used up the flag, so the pieces count as current until something sets it
    // again.
    EXPECT_FALSE(g->bSegmentsChanged);
    EXPECT_TRUE(node->IsLabelShown());
    const MVSystemPoint& s = *g->points[0];
    const MVSystemPoint& e = *g->points[1];
    const std::vector<std::string> records = DrawRecords(*node);
    ASSERT_EQ(CountRecords(records, "DrawLine"), 1u);
    // The stroke is the second record, at index 1, as one other record comes before it. Its width
    // is 0.02 of a unit, so 0.16 once scaled by 8.
    EXPECT_EQ(records[1], "DrawLine #000000ff w" + RecordingPainter::Num(0.02f * kU) + " " +
                              RecordingPainter::Nums({s.x * kU, s.y * kU, e.x * kU, e.y * kU}));
    EXPECT_EQ(CountRecords(records, "DrawText #000000ff \"port.\""), 1u);

    // Hit on the line, not far off it; the label's own area counts too.
    const LPointTemplate<float> mid{(s.x + e.x) / 2 * kU, (s.y + e.y) / 2 * kU};
    EXPECT_EQ(node->IntersectPoint(mid.x, mid.y, LMatrix<float>()), node);
    // Five units is 40 after scaling, far enough to miss both the line and its label.
    EXPECT_EQ(node->IntersectPoint(mid.x, mid.y + 5 * kU, LMatrix<float>()), nullptr);

    // The wavy kind repeats the wave glyph, one per quarter stave height.
    g->type = MVGlissandoWavy;
    // Writing the type straight into the field announces nothing, so the test marks the
    // connection, the voice and the score as changed by hand. This makes the next update lay the
    // glissando out again.
    g->bSegmentsChanged = true;
    g->layoutSerial = 0;
    Low(a)->note->GetVoice()->MarkChanged();
    scene.score->bLayoutDirty = true;
    scene.Update();
    // The node is looked up again because the update may have replaced the earlier one.
    node = scene.Piece<MVGlissandoNode>(*g, 0);
    ASSERT_NE(node, nullptr);
    const float length = std::hypot(e.x - s.x, e.y - s.y);
    // Counts half-waves first, then drops an odd one by integer division. A length of 3.4 gives
    // 27.2, cut to 27, and so 13 waves.
    const size_t waves = static_cast<size_t>(std::floor(length * 8)) / 2;
    EXPECT_EQ(CountRecords(DrawRecords(*node), "FillPath"), waves);
    EXPECT_EQ(CountRecords(DrawRecords(*node), "DrawText #000000ff \"gliss.\""), 1u);
}

TEST(MVPitchConnectionNodes, ShortGlissandoHasNoLabelButOneWave)
{
    Scene scene(1);
    MVNote* a = AddNote(*scene.score, 0, 0, 0, 1, MVNoteTypeQuarter, {35});
    // The end lies just 0.3 after the start and on the same pitch, which leaves a line too short
    // for the label.
    MVNote* b = AddNote(*scene.score, 0, 0, 0, 1.3f, MVNoteTypeQuarter, {35});
    MVGlissando* g = scene.score->CreateGlissando(MVGlissandoWavy);
    scene.score->AttachGlissando(g, Low(a), Low(b));
    scene.Update();
    MVGlissandoNode* node = scene.Piece<MVGlissandoNode>(*g, 0);
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->IsLabelShown());
    const std::vector<std::string> records = DrawRecords(*node);
    // A wavy line keeps one wave even when it is this short, so it does not vanish.
    EXPECT_EQ(CountRecords(records, "FillPath"), 1u);
    EXPECT_EQ(CountRecords(records, "DrawText"), 0u);
}

TEST(MVPitchConnectionNodes, ConnectionOverTwoSystemsHasOnePiecePerSystemAndLeavesWithItsEnd)
{
    // One bar per system puts the two notes on different systems, which is what splits the
    // connection.
    Scene scene(2, 1);
    MVNote* a = AddNote(*scene.score, 0, 0, 0, 2, MVNoteTypeQuarter, {30});
    MVNote* b = AddNote(*scene.score, 1, 0, 0, 1, MVNoteTypeQuarter, {37});
    MVGlissando* g = scene.score->CreateGlissando(MVGlissandoStraight);
    scene.score->AttachGlissando(g, Low(a), Low(b));
    scene.Update();
    // Each piece has a start and an end point of its own, so two pieces make four.
    ASSERT_EQ(g->points.GetCount(), 4u);
    MVGlissandoNode* first = scene.Piece<MVGlissandoNode>(*g, 0);
    MVGlissandoNode* second = scene.Piece<MVGlissandoNode>(*g, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetParent(), scene.SystemNode(0));
    EXPECT_EQ(second->GetParent(), scene.SystemNode(1));
    // A glissando piece hangs from its system and belongs to no single cell.
    EXPECT_EQ(first->GetCell(), nullptr);

    // The end note leaves the score: no piece is shown; back, both are.
    scene.score->_DetachNote(b);
    scene.Update();
    EXPECT_EQ(scene.Piece<MVGlissandoNode>(*g, 0), nullptr);
    EXPECT_EQ(scene.Piece<MVGlissandoNode>(*g, 1), nullptr);
    // The same note goes back into the first voice of bar 1, where it came from. Detaching took it
    // out of the score without deleting it, and the glissando kept its ends, so both pieces return
    // without attaching it again.
    scene.score->AttachNote(b, &scene.score->GetCell(1, 0)->voices[0]);
    scene.Update();
    EXPECT_NE(scene.Piece<MVGlissandoNode>(*g, 0), nullptr);
    EXPECT_NE(scene.Piece<MVGlissandoNode>(*g, 1), nullptr);
}

// A click on a connection that crosses a system selects all of its pieces;
// within one system it starts nothing, so the click selects the piece and
// the pointer goes on finding nodes.
TEST(MVPitchConnectionNodes, AClickSelectsAConnectionOnlyWhenItCrossesASystem)
{
    enum Kind { kSlur, kGlissando, kShiftSlide, kStringArticulation };
    for (const Kind kind : {kSlur, kGlissando, kShiftSlide, kStringArticulation}) {
        for (const bool crossing : {false, true}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << (crossing ? ", two systems" : ", one system"));
            // Each combination gets a fresh score, so nothing carries over from the one before.
            // One bar per system forces the crossing; 0 leaves the system breaks to the builder,
            // and both bars then share a system.
            Scene scene(2, crossing ? 1 : 0);
            MVNote* a = AddNote(*scene.score, 0, 0, 0, 2, MVNoteTypeQuarter, {30});
            MVNote* b = AddNote(*scene.score, 1, 0, 0, 1, MVNoteTypeQuarter, {31});
            std::vector<MVPickable*> pieces;
            uint64_t points = 0;
            // Generic because each kind has its own node class. Null is skipped, so the size of
            // the list is the number of pieces that really exist, and each case can ask for pieces
            // 0 and 1 whether or not it crosses.
            auto take = [&](auto* node) {
                if (node)
                    pieces.push_back(node);
            };
            switch (kind) {
            case kSlur: {
                MVSlur* slur = mvtest::AttachTestSlur(*scene.score, a, b);
                ASSERT_NE(slur, nullptr);
                scene.Update();
                // A slur has curves in place of points, but their count follows the same rule: two
                // for each piece.
                points = slur->curves.GetCount();
                take(scene.Piece<MVSlurCurveNode>(*slur, 0));
                take(scene.Piece<MVSlurCurveNode>(*slur, 1));
                break;
            }
            case kGlissando: {
                MVGlissando* g = scene.score->CreateGlissando(MVGlissandoStraight);
                scene.score->AttachGlissando(g, Low(a), Low(b));
                scene.Update();
                points = g->points.GetCount();
                take(scene.Piece<MVGlissandoNode>(*g, 0));
                take(scene.Piece<MVGlissandoNode>(*g, 1));
                break;
            }
            case kShiftSlide: {
                MVShiftSlide* slide = scene.score->CreateShiftSlide(true);
                scene.score->AttachShiftSlide(slide, Low(a), Low(b));
                scene.Update();
                points = slide->points.GetCount();
                take(scene.Piece<MVShiftSlideNode>(*slide, 0));
                take(scene.Piece<MVShiftSlideNode>(*slide, 1));
                break;
            }
            case kStringArticulation: {
                MVStringArticulation* art =
                    scene.score->CreateStringArticulation(MVStringArticulationHammerOn, true);
                scene.score->AttachStringArticulation(art, Low(a), Low(b));
                scene.Update();
                points = art->points.GetCount();
                take(scene.Piece<MVStringArticulationNode>(*art, 0));
                take(scene.Piece<MVStringArticulationNode>(*art, 1));
                break;
            }
            }
            // Guards the loop below, which would pass without checking anything if no piece had
            // been found. A failure here ends the whole test, not just this combination.
            ASSERT_EQ(points, crossing ? 4u : 2u);
            ASSERT_EQ(pieces.size(), crossing ? 2u : 1u);
            for (MVPickable* piece : pieces) {
                // The caller owns the operation that is returned, hence the unique_ptr. Null means
                // that the click starts no operation.
                std::unique_ptr<MVOperation> click(MVNodeClickOperation(*piece));
                if (!crossing) {
                    EXPECT_EQ(click, nullptr);
                    continue;
                }
                ASSERT_NE(click, nullptr);
                EXPECT_EQ(click->GetOperationType(), kMVOperationSelectConnection);
            }
        }
    }
}

TEST(MVPitchConnectionNodes, ShiftSlideOnTablatureSlantsFromFretToFret)
{
    Scene scene(1, 0, mvtest::Tablature(6));
    MVNote* a = AddNote(*scene.score, 0, 0, 0, 1, MVNoteTypeQuarter, {30});
    MVNote* b = AddNote(*scene.score, 0, 0, 0, 3, MVNoteTypeQuarter, {31});
    // Both notes are put on the same string before the update, so that the layout already sees
    // their strings. The points then lie level, and the slant has to come from the node.
    Low(a)->tabPosition = 2;
    Low(b)->tabPosition = 2;
    MVShiftSlide* slide = scene.score->CreateShiftSlide(true);
    scene.score->AttachShiftSlide(slide, Low(a), Low(b));
    scene.Update();
    MVShiftSlideNode* node = scene.Piece<MVShiftSlideNode>(*slide, 0);
    ASSERT_NE(node, nullptr);
    const MVSystemPoint& s = *slide->points[0];
    const MVSystemPoint& e = *slide->points[1];
    const std::vector<std::string> records = DrawRecords(*node);
    // Up to a higher fret: starts below the string line, ends above it.
    ASSERT_EQ(CountRecords(records, "DrawLine"), 1u);
    // y grows downwards, so adding 0.125 starts the line lower and subtracting it ends the line
    // higher. At a scale of 8 that is 1 down and 1 up.
    EXPECT_EQ(records[1], "DrawLine #000000ff w" + RecordingPainter::Num(0.02f * kU) + " " +
                              RecordingPainter::Nums({s.x * kU, (s.y + 0.125f) * kU, e.x * kU, (e.y - 0.125f) * kU}));
    EXPECT_EQ(CountRecords(records, "DrawText #000000ff \"sl.\""), 1u);

    // On different strings it runs between the points unchanged.
    Low(b)->tabPosition = 3;
    // Refreshes this node alone, without a new layout, so the stored points s and e stay as they
    // were and can still be compared.
    node->UpdateNodeInfo();
    EXPECT_EQ(DrawRecords(*node)[1], "DrawLine #000000ff w" + RecordingPainter::Num(0.02f * kU) + " " +
                                  RecordingPainter::Nums({s.x * kU, s.y * kU, e.x * kU, e.y * kU}));
    // Without its symbol the slide is 0.02 thick (turned with the line).
    slide->bShowSymbol = false;
    // A separate node for the same piece, outside the tree, whose box is computed with the symbol
    // already off. The notes are still on different strings, so no slant is added to the height.
    MVShiftSlideNode bare(slide, 0);
    bare.UpdateNodeInfo();
    const LBoundingBox2T<float> box = bare.GetBoundingRect();
    const float angle = std::atan2(e.y - s.y, e.x - s.x);
    const float length = std::hypot(e.x - s.x, e.y - s.y);
    // The height of a thin turned bar is its length times the sine plus its thickness times the
    // cosine. A level line would give just 0.02 * 8 = 0.16.
    EXPECT_NEAR(box.bottom - box.top, (length * std::fabs(std::sin(angle)) + 0.02f * std::cos(angle)) * kU, kTol);
}

TEST(MVPitchConnectionNodes, StringArticulationDrawsALensAndItsLetter)
{
    Scene scene(1);
    MVNote* a = AddNote(*scene.score, 0, 0, 0, 1, MVNoteTypeQuarter, {30});
    MVNote* b = AddNote(*scene.score, 0, 0, 0, 3, MVNoteTypeQuarter, {31});
    MVStringArticulation* art = scene.score->CreateStringArticulation(MVStringArticulationHammerOn, true);
    scene.score->AttachStringArticulation(art, Low(a), Low(b));
    scene.Update();
    MVStringArticulationNode* node = scene.Piece<MVStringArticulationNode>(*art, 0);
    ASSERT_NE(node, nullptr);
    // The letter's expected place below depends on this side, so the test stops here if the layout
    // chose the other one.
    ASSERT_EQ(art->placement, MVOrientationDown);
    const std::vector<std::string> records = DrawRecords(*node);
    EXPECT_EQ(CountRecords(records, "FillPath"), 1u);
    EXPECT_EQ(CountRecords(records, "DrawPath #000000ff w" + RecordingPainter::Num(0.02f * kU) + " styled"), 1u);
    EXPECT_EQ(CountRecords(records, "DrawText #000000ff \"H\""), 1u);
    // Below the arc the letter stands 0.35 under the lower control point.
    RecordingPainter painter;
    // Drawn with a painter of its own because the matrix it was last given is needed, not only the
    // records. Element 13 is the vertical shift, which is where the letter stands.
    node->EvDraw(painter, LMatrix<float>());
    const LPointTemplate<float>* curve = node->GetCurve();
    // The larger y is the lower of the two control points, and 0.35 units add 2.8 to it.
    EXPECT_NEAR(painter.lastReset.m[13], std::fmax(curve[1].y, curve[2].y) + 0.35f * kU, kTol);
    const LPointTemplate<float> top = curve[0];
    EXPECT_EQ(node->IntersectPoint(top.x, top.y, LMatrix<float>()), node);

    art->type = MVStringArticulationPullOff;
    // No update comes between the change and the drawing, so the letter follows the current type
    // and is not stored at layout time.
    EXPECT_EQ(CountRecords(DrawRecords(*node), "DrawText #000000ff \"P\""), 1u);
}

TEST(MVPitchConnectionNodes, BendNodeDrawsEveryKindOfStroke)
{
    Scene scene(1);
    MVNote* a = AddNote(*scene.score, 0, 0, 0, 1, MVNoteTypeQuarter, {35});
    MVBendInfo info;
    for (int8_t& v : info.values)
        v = -1;
    // Reads as a path: from 0 up to 4, back to 0, then up to 2. That gives three strokes, and the
    // remaining values stay at -1, which leaves those points out.
    info.values[0] = 0;
    info.values[1] = 4;
    info.values[2] = 0;
    info.values[3] = 2;
    MVBend* bend = MVScore::CreateBend(info);
    scene.score->SetPitchBend(Low(a), bend);
    scene.Update();
    MVBendNode* node = mvtest::NodeOf<MVBendNode>(bend->link, &scene.root);
    ASSERT_NE(node, nullptr);
    // The bend's node is a child of its note's node, unlike the glissando pieces, which hang from
    // the system.
    EXPECT_EQ(node->GetParent(), mvtest::NodeOf<MVSceneNode>(a->links[MVBaseNote::kOwnLink], &scene.root));

    // Sets the rise by hand, so that the expected numbers do not depend on the layout.
    node->UpdateData(0.75f);
    const MVBendData* up = node->GetSegments().GetHead();
    ASSERT_NE(up, nullptr);
    const MVBendData* release = up->next;
    ASSERT_NE(release, nullptr);
    const MVBendData* again = release->next;
    ASSERT_NE(again, nullptr);
    // Up by the rise, then the release 0.105 above that end, down 0.5;
    // the second bend up rises 0.5, not the rise.
    EXPECT_NEAR(up->end.x, 0.4875f, kTol);
    EXPECT_NEAR(up->end.y, -0.75f, kTol);
    // The gap of 0.105 lies beyond the last end in the direction just travelled. The ends run
    // -0.75, then from -0.855 to -0.355, then from -0.25 to -0.75.
    EXPECT_NEAR(release->start.y, -0.75f - 0.105f, kTol);
    EXPECT_NEAR(release->end.y, -0.855f + 0.5f, kTol);
    EXPECT_NEAR(again->start.y, -0.355f + 0.105f, kTol);
    EXPECT_NEAR(again->end.y, again->start.y - 0.5f, kTol);
    const float w = MVMeasureStringFloat("full", LFontAttributes(MVGetDefaultFontName(), 0.32f,
                                                                 LFontAttributes::kUnitContext, 0, 1.0f),
                                         true, true)
                        .width;
    // The text is centred on the end of its stroke, so its left edge is half the measured width
    // before 0.4875. Its bottom is at -0.925, above the tip.
    EXPECT_NEAR(up->textRect.left, -w / 2 + 0.4875f, kTol);
    EXPECT_NEAR(up->textRect.bottom, -0.75f - 0.125f - 0.05f, kTol);
    EXPECT_TRUE(release->textRect.IsEmpty());

    const std::vector<std::string> records = DrawRecords(*node);
    // The width is recorded as plain 0.02, not multiplied by the scale as it is for the glissando
    // line.
    EXPECT_EQ(CountRecords(records, "DrawPath #000000ff w0.02 solid"), 3u);
    EXPECT_EQ(CountRecords(records, "FillPath"), 3u);
    EXPECT_EQ(CountRecords(records, "DrawText #000000ff \"full\""), 1u);
    EXPECT_EQ(CountRecords(records, "DrawText #000000ff \"1/2\""), 1u);
    // Three strokes but two texts: the release has none.
    EXPECT_EQ(CountRecords(records, "DrawText"), 2u);

    // A pre-bend is one straight stroke of the rise.
    for (int8_t& v : bend->info.values)
        v = -1;
    // Starting at 2 and staying there makes a pre-bend, whereas the first stroke above started at
    // 0 and climbed.
    bend->info.values[0] = 2;
    bend->info.values[1] = 2;
    node->UpdateData(0.5f);
    const MVBendData* pre = node->GetSegments().GetHead();
    ASSERT_NE(pre, nullptr);
    EXPECT_EQ(pre->type, MVPreBend);
    EXPECT_EQ(pre->next, nullptr);
    EXPECT_NEAR(pre->end.y - pre->start.y, -0.5f, kTol);
    EXPECT_NEAR(pre->end.x, pre->start.x, kTol);
    EXPECT_EQ(CountRecords(DrawRecords(*node), "DrawText #000000ff \"1/2\""), 1u);
    // Its arrow and text are the hit targets.
    const LPointTemplate<float> tip{pre->end.x * kU, (pre->end.y - 0.06f) * kU};
    EXPECT_EQ(node->IntersectPoint(tip.x, tip.y, LMatrix<float>()), node);

    // Every point left out: nothing drawn, nothing hit.
    for (int8_t& v : bend->info.values)
        v = -1;
    node->UpdateData(0.5f);
    EXPECT_TRUE(node->GetSegments().IsEmpty());
    EXPECT_TRUE(node->GetRect().IsEmpty());
    // One record may remain even when there is nothing to draw, so the test allows for it.
    EXPECT_TRUE(DrawRecords(*node).size() <= 1u);
    EXPECT_EQ(node->IntersectPoint(0, 0, LMatrix<float>()), nullptr);
}

TEST(MVPitchConnectionNodes, BendOfAHiddenVoiceIsNeitherDrawnNorHit)
{
    Scene scene(1);
    // The third number puts the note in voice 1, the voice that is hidden below.
    MVNote* a = AddNote(*scene.score, 0, 0, 1, 1, MVNoteTypeQuarter, {35});
    MVBendInfo info;
    info.values[1] = 4;
    MVBend* bend = MVScore::CreateBend(info);
    scene.score->SetPitchBend(Low(a), bend);
    scene.Update();
    MVBendNode* node = mvtest::NodeOf<MVBendNode>(bend->link, &scene.root);
    ASSERT_NE(node, nullptr);
    // Shows that the bend is drawn while its voice is visible; without this, the count of zero
    // below would prove nothing.
    EXPECT_GT(CountRecords(DrawRecords(*node), "DrawPath"), 0u);

    mvtest::FilterView view;
    view.bVoiceShown[1] = false;
    scene.root.SetView(&view);
    EXPECT_EQ(CountRecords(DrawRecords(*node), "DrawPath"), 0u);
    const LBoundingBox2T<float> box = node->GetBoundingRect();
    // The middle of the node's own box would be the likeliest place for a hit, so a miss here
    // comes from the hidden voice and not from a badly chosen point.
    EXPECT_EQ(node->IntersectPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2, LMatrix<float>()),
              nullptr);
    // The view is destroyed before the scene, being declared later, so the root must let go of it
    // first.
    scene.root.SetView(nullptr);
}

} // namespace
