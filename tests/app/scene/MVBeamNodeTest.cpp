#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/editor/MVNodeEvents.h"
#include "app/model/MVScore.h"
#include "app/scene/MVBeamNode.h"
#include "app/scene/MVNoteNodes.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/PathDump.h"
#include "tests/support/RecordingPainter.h"

namespace {

using testsupport::RecordingPainter;

constexpr float kTol = 1e-4f;
constexpr unsigned kStandard = 0;
constexpr unsigned kNumbered = 1;

// One laid-out 4/4 bar on a standard and a numbered stave; the first beat
// holds an eighth and two sixteenths, the second beat a dotted eighth and
// a sixteenth, on both staves.
std::unique_ptr<MVScore> MVBeamNodeTestScore()
{
    mvtest::ScoreBuilder builder;
    builder.Part("P", {mvtest::Standard(), mvtest::Numbered()})
        .Bars(1)
        .Time(0, MVTimeNumbers, 4, 4)
        .Clef(0, kNumbered, MVClefNumbered)
        .Systems(1);
    for (unsigned stave : {kStandard, kNumbered}) {
        builder.Note(0, stave, 0, 0.5f, MVNoteTypeEighth, {38})
            .Note(0, stave, 0, 1.0f, MVNoteTypeSixteenth, {40})
            .Note(0, stave, 0, 1.3f, MVNoteTypeSixteenth, {42})
            .Note(0, stave, 0, 1.6f, MVNoteTypeEighth, {38})
            .Note(0, stave, 0, 2.1f, MVNoteTypeSixteenth, {37});
    }
    std::unique_ptr<MVScore> score = builder.Build();
    score->staveHeight = 10.0f;
    return score;
}

std::vector<MVBeam*> MVBeamNodeTestBeams(MVScore& score, unsigned stave)
{
    std::vector<MVBeam*> out;
    for (MVBeam* b = score.GetCell(0, stave)->voices[0].beams.GetHead(); b; b = b->next)
        out.push_back(b);
    return out;
}

// The band a, a + t, b + t, b as the path dump shows it.
std::string MVBeamNodeTestBand(float ax, float ay, float bx, float by, float t)
{
    LGraphicsPath path;
    path.BeginFigure(ax, ay);
    path.LineTo(ax, ay + t);
    path.LineTo(bx, by + t);
    path.LineTo(bx, by);
    path.CloseFigure();
    return testsupport::DumpPath(path);
}


// A view that shows only some voices.
struct MVBeamNodeTestView : LSceneViewRef, MVSceneVoiceFilter {
    void UpdateNode(LSceneNode&) override {}
    void Update(const LBoundingBox2T<int>&) override {}
    LMatrix<float> GetTransform() const override { return {}; }
};

} // namespace

TEST(MVBeamNode, BandThicknessAndSideByStaffDirectionAndGrace)
{
    std::unique_ptr<MVScore> score = MVBeamNodeTestScore();
    MVNote* standard = score->GetCell(0, kStandard)->voices[0].notes.GetHead();
    MVNote* numbered = score->GetCell(0, kNumbered)->voices[0].notes.GetHead();
    MVGraceNote* grace = mvtest::AddGraceNote(*score, standard, {40});
    MVGraceNote* numberedGrace = mvtest::AddGraceNote(*score, numbered, {40});
    struct Case {
        MVBaseNote* first;
        int32_t orientation;
        float thickness; // signed: positive hangs below the line
    } cases[] = {
        {standard, 0, 1.25f},          {standard, 1, -1.25f},
        {numbered, 0, 0.9375f},        {numbered, 1, -0.9375f},
        {grace, 0, 0.75f},             {grace, 1, -0.75f},
        {numberedGrace, 0, 0.5625f},
        // Any direction but up counts as down.
        {standard, 7, -1.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thickness);
        MVBeam beam;
        beam.firstNote = c.first;
        beam.lastNote = c.first;
        beam.orientation = c.orientation;
        MVBeamNode node(&beam);
        node.SetLine({1, 2}, {11, 4});
        EXPECT_EQ(testsupport::DumpPath(node.GetPath()), MVBeamNodeTestBand(1, 2, 11, 4, c.thickness));
        const LBoundingBox2T<float> b = node.GetBoundingRect();
        EXPECT_NEAR(b.left, 1, kTol);
        EXPECT_NEAR(b.right, 11, kTol);
        EXPECT_NEAR(b.top, c.thickness > 0 ? 2 : 2 + c.thickness, kTol);
        EXPECT_NEAR(b.bottom, c.thickness > 0 ? 4 + c.thickness : 4, kTol);
    }
}

TEST(MVBeamNode, LaidOutBeamsFullHooksAndSecondaries)
{
    std::unique_ptr<MVScore> score = MVBeamNodeTestScore();
    for (unsigned stave : {kStandard, kNumbered}) {
        SCOPED_TRACE(stave);
        const float t = (stave == kNumbered ? 0.09375f : 0.125f) * 10;
        std::vector<MVBeam*> beams = MVBeamNodeTestBeams(*score, stave);
        bool full = false, forward = false, backward = false, secondary = false;
        for (MVBeam* beam : beams) {
            full |= beam->kind == MVBeamFull;
            forward |= beam->kind == MVBeamPartialRight;
            backward |= beam->kind == MVBeamPartialLeft;
            secondary |= beam->kind == MVBeamFull && beam->firstNote->noteType == MVNoteTypeSixteenth;
            // A hook is a short line from its note; the band follows any
            // line the scene passes, on the side of the stems.
            const float ax = beam->kind == MVBeamPartialLeft ? 15.5f : 10;
            const float bx = beam->kind == MVBeamPartialRight ? 14.5f : 20;
            const float ay = beam->firstY * 10, by = beam->lastY * 10;
            MVBeamNode node(beam);
            node.SetLine({ax, ay}, {bx, by});
            const float side = beam->orientation == 0 ? t : -t;
            EXPECT_EQ(testsupport::DumpPath(node.GetPath()), MVBeamNodeTestBand(ax, ay, bx, by, side));
        }
        EXPECT_TRUE(full);
        EXPECT_TRUE(secondary);
        EXPECT_TRUE(forward || backward);
    }
}

TEST(MVBeamNode, DrawingAndPicking)
{
    std::unique_ptr<MVScore> score = MVBeamNodeTestScore();
    std::vector<MVBeam*> beams = MVBeamNodeTestBeams(*score, kStandard);
    ASSERT_FALSE(beams.empty());
    MVBeamNode node(beams[0]);
    node.SetLine({0, 0}, {10, 0});
    LMatrix<float> m;
    m.Translate(5, 6);
    RecordingPainter painter;
    node.EvDraw(painter, m);
    ASSERT_EQ(painter.records.size(), 2u);
    EXPECT_EQ(painter.records[0], "TransformReset 1 0 0 1 5 6");
    EXPECT_EQ(painter.records[1], "FillPath #000000ff " + testsupport::DumpPath(node.GetPath()));

    node.SetState(kMVPickableStateSelected);
    RecordingPainter selected;
    node.EvDraw(selected, m);
    EXPECT_EQ(selected.records[1].rfind("FillPath #0078ffff", 0), 0u);

    // A beam is reached through its notes, and is not selected itself.
    EXPECT_EQ(node.IntersectPoint(10, 6.5f, m), nullptr);
    EXPECT_FALSE(node.CanSelect());
    EXPECT_EQ(MVNodeClickOperation(node), nullptr);
    EXPECT_EQ(MVNodeDeleteOperation(node), nullptr);
    EXPECT_EQ(node.GetPickableType(), kMVPickableTypeBeam);
    MVShowNodeMenu(node);

    // In a view, the first note's voice decides.
    MVBeamNodeTestView view;
    node.SetView(&view);
    RecordingPainter shown;
    node.EvDraw(shown, m);
    EXPECT_EQ(shown.With("FillPath").size(), 1u);
    view.bVoiceShown[0] = false;
    RecordingPainter hidden;
    node.EvDraw(hidden, m);
    EXPECT_TRUE(hidden.records.empty());
}

TEST(MVBeamNode, BrokenBeamsGiveAnEmptyBand)
{
    std::unique_ptr<MVScore> score = MVBeamNodeTestScore();
    MVNote* first = score->GetCell(0, kStandard)->voices[0].notes.GetHead();

    // No beam, no first note.
    MVBeamNode none(nullptr);
    none.SetLine({0, 0}, {1, 1});
    EXPECT_TRUE(none.GetPath().IsEmpty());
    MVBeam beam;
    MVBeamNode node(&beam);
    node.SetLine({0, 0}, {1, 1});
    EXPECT_TRUE(node.GetPath().IsEmpty());
    RecordingPainter painter;
    none.EvDraw(painter, LMatrix<float>());
    node.EvDraw(painter, LMatrix<float>());

    // A first note that lost its voice (and so its cell) clears the band
    // it had.
    beam.firstNote = first;
    beam.lastNote = first;
    node.SetLine({0, 0}, {1, 1});
    EXPECT_FALSE(node.GetPath().IsEmpty());
    MVVoice* voice = first->voice;
    first->voice = nullptr;
    node.SetLine({0, 0}, {1, 1});
    EXPECT_TRUE(node.GetPath().IsEmpty());
    node.EvDraw(painter, LMatrix<float>());
    first->voice = voice;

    // A cell whose bar left the layout.
    MVBar* bar = first->voice->cell->bar;
    MVSystem* system = bar->system;
    bar->system = nullptr;
    node.SetLine({0, 0}, {1, 1});
    EXPECT_TRUE(node.GetPath().IsEmpty());
    bar->system = system;

    // First and last note the same, line of zero length: a flat band.
    node.SetLine({3, 3}, {3, 3});
    EXPECT_EQ(testsupport::DumpPath(node.GetPath()), MVBeamNodeTestBand(3, 3, 3, 3, 1.25f));
}
