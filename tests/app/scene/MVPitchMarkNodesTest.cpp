/*
 * Tests the scene nodes that draw a pitch's accidental, its octave dots and its fingering. The
 * tests build a small score, write values straight into the pitch, call the node's update and then
 * compare the cached bounds, the recorded painter calls and the hit test with expected numbers.
 * Update comes before drawing or hit testing, because the bounds, and for the dots also the path,
 * are built there. The stave height is set to 10, so most expected sizes are a fraction of a stave
 * height times 10, and times 6 for grace notes. Y grows downward.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/editor/MVNodeEvents.h"
#include "app/model/MVScore.h"
#include "app/scene/MVNoteNodes.h"
#include "app/layout/MVPathManager.h"
#include "app/scene/MVPitchMarkNodes.h"
#include "app/model/MVTextMeasure.h"
#include "app/tools/MVOperation.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/PathDump.h"
#include "tests/support/RecordingPainter.h"

namespace {

using testsupport::RecordingPainter;

constexpr float kTol = 1e-4f;
// Stave indices in the order the fixture passes the staves to Part; reordering them there means
// changing these too.
constexpr unsigned kStandard = 0;
constexpr unsigned kTablature = 1;
constexpr unsigned kNumbered = 2;

// One laid-out bar: a standard, a tablature and a numbered stave.
struct MVPitchMarkNodesTestScore {
    MVPitchMarkNodesTestScore()
        : score(mvtest::ScoreBuilder()
                    .Part("P", {mvtest::Standard(), mvtest::Tablature(6), mvtest::Numbered()})
                    .Bars(1)
                    .Clef(0, kTablature, MVClefTablature)
                    .Clef(0, kNumbered, MVClefNumbered)
                    .Systems(1)
                    .Build())
    {
        // Set after Build, so it replaces the height the score was built with. A round 10 makes
        // the scales easy to read in the records: 10 for a normal note, 6 for a grace note.
        score->staveHeight = 10.0f;
    }

    // Adds a note to bar 0 and computes its staff positions and layout at once, as the tests query
    // positions without running a full layout. A pitch is given as a step, or as a step with its
    // accidental. Voices count from 0.
    MVNote* Note(unsigned stave, std::vector<mvtest::PitchSpec> pitches, MVNoteType type = MVNoteTypeQuarter,
                 float x = 1.0f, unsigned voice = 0)
    {
        MVNote* note = mvtest::AddNote(*score, 0, stave, voice, x, type, pitches);
        score->ComputePitchStaffPositions(note);
        score->ComputeNoteLayout(note);
        return note;
    }

    std::unique_ptr<MVScore> score;
};

// Looks the path up by glyph file name, so expectations follow the loaded glyph data and not
// copied coordinates. Tests that use it call LoadGlyphs first.
const MVPathManager::Path& MVPitchMarkNodesTestGlyph(const char* file)
{
    return MVPathManager::GetInstance().GetPath(MVPathManager::FindGlyph(file));
}

// The offset comes back as the last two numbers of a TransformReset record: a move by 3 and 4 at
// scale 10 is recorded as 10 0 0 10 3 4.
LMatrix<float> MVPitchMarkNodesTestMove(float dx, float dy)
{
    LMatrix<float> m;
    m.Translate(dx, dy);
    return m;
}


// A view that shows only some voices.
struct MVPitchMarkNodesTestView : LSceneViewRef, MVSceneVoiceFilter {
    void UpdateNode(LSceneNode&) override {}
    void Update(const LBoundingBox2T<int>&) override {}
    LMatrix<float> GetTransform() const override { return {}; }
};

} // namespace

TEST(MVAccidentalNode, GlyphBoundsAndDrawingPerType)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVPitchMarkNodesTestScore fixture;
    MVNote* note = fixture.Note(kStandard, {{38, MVAccidentalSharp}});
    MVPitch* pitch = note->pitches[0];
    struct Case {
        int32_t type;
        const char* glyph; // null: the empty glyph, nothing visible
    } cases[] = {
        {MVAccidentalFlat, "flat.txt"},
        {MVAccidentalNatural, "natural.txt"},
        {MVAccidentalSharp, "sharp.txt"},
        {MVAccidentalDoubleSharp, "doublesharp.txt"},
        {MVAccidentalDoubleFlat, "doubleflat.txt"},
        {MVAccidentalNone, nullptr},
        {6, nullptr},
        {-1, nullptr},
        // The extremes of the byte the accidental is kept in.
        {127, nullptr},
        {-128, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The cast lets values outside the enumeration reach the node, as the byte in the model
        // could hold them.
        pitch->accidental = static_cast<MVAccidentalType>(c.type);
        MVAccidentalNode node(pitch);
        node.UpdateNode();
        const LBoundingBox2T<float> bounds = node.GetBoundingRect();
        RecordingPainter painter;
        node.EvDraw(painter, MVPitchMarkNodesTestMove(3, 4));
        // The node may skip the fill or fill an empty path; both pass. The trailing space in the
        // expected record is what remains when the path dump is empty.
        if (!c.glyph) {
            EXPECT_FALSE(bounds.GetWidth() > 0);
            for (const std::string& r : painter.With("FillPath"))
                EXPECT_EQ(r, "FillPath #000000ff ");
            continue;
        }
        const MVPathManager::Path& glyph = MVPitchMarkNodesTestGlyph(c.glyph);
        ASSERT_GT(glyph.bounds.GetWidth(), 0);
        // Glyph paths are in stave heights and the node's bounds in page units, hence the factor
        // 10. The offset of 3 and 4 is not in the bounds, as it is passed to EvDraw alone.
        EXPECT_NEAR(bounds.left, glyph.bounds.left * 10, kTol);
        EXPECT_NEAR(bounds.top, glyph.bounds.top * 10, kTol);
        EXPECT_NEAR(bounds.right, glyph.bounds.right * 10, kTol);
        EXPECT_NEAR(bounds.bottom, glyph.bounds.bottom * 10, kTol);
        ASSERT_EQ(painter.records.size(), 2u);
        EXPECT_EQ(painter.records[0], "TransformReset 10 0 0 10 3 4");
        EXPECT_EQ(painter.records[1], "FillPath #000000ff " + testsupport::DumpPath(glyph));
    }
    // The double accidentals are other glyphs than the single ones.
    EXPECT_NE(testsupport::DumpPath(MVPitchMarkNodesTestGlyph("doublesharp.txt")),
              testsupport::DumpPath(MVPitchMarkNodesTestGlyph("sharp.txt")));
    // The table above would still pass if two files held the same outline, since it compares the
    // node with whatever was loaded; these two checks close that gap.
    EXPECT_NE(testsupport::DumpPath(MVPitchMarkNodesTestGlyph("doubleflat.txt")),
              testsupport::DumpPath(MVPitchMarkNodesTestGlyph("flat.txt")));
}

TEST(MVAccidentalNode, ChordColumnsGiveDistinctPlaces)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVPitchMarkNodesTestScore fixture;
    MVNote* chord = fixture.Note(kStandard, {{35, MVAccidentalSharp}, {37, MVAccidentalSharp}, {39, MVAccidentalSharp}});
    fixture.score->AutoPlaceAccidentals(chord, nullptr);
    // Placed as the pitch's scene update places them: note head plus the
    // accidental's relative place.
    const float u = fixture.score->staveHeight;
    std::set<float> xs;
    for (MVPitch* pitch : chord->pitches) {
        MVAccidentalNode node(pitch);
        node.UpdateNode();
        EXPECT_GT(node.GetBoundingRect().GetWidth(), 0);
        const float x = pitch->ComputePosition().x + pitch->ComputeAccidentalPositionRelative() * u;
        // The relative place is in stave heights and was scaled by u above, so both sides are page
        // units here. The glyph's left edge must lie left of the head's position.
        EXPECT_LT(x + node.GetBoundingRect().left, pitch->ComputePosition().x);
        xs.insert(x);
    }
    EXPECT_EQ(xs.size(), 3u);
}

// The bounds are measured at the full scale of 10 while the drawing uses 0.6 of it, 10 * 0.6 = 6,
// so the pick area of a grace accidental is larger than its drawn glyph.
TEST(MVAccidentalNode, GraceNoteDrawsSmallerButKeepsFullBounds)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVPitchMarkNodesTestScore fixture;
    MVNote* host = fixture.Note(kStandard, {38});
    MVGraceNote* grace = mvtest::AddGraceNote(*fixture.score, host, {{38, MVAccidentalFlat}});
    MVAccidentalNode node(grace->pitches[0]);
    node.UpdateNode();
    EXPECT_NEAR(node.GetBoundingRect().GetHeight(), MVPitchMarkNodesTestGlyph("flat.txt").bounds.GetHeight() * 10,
                kTol);
    RecordingPainter painter;
    node.EvDraw(painter, LMatrix<float>());
    ASSERT_FALSE(painter.records.empty());
    EXPECT_EQ(painter.records[0], "TransformReset 6 0 0 6 0 0");
}

// Hiding is decided in EvDraw: UpdateNode still measures the glyph, which is why the hit test
// below works on a node that records nothing, not even a transform.
TEST(MVAccidentalNode, TablatureAndPercussionHideButStillHit)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVPitchMarkNodesTestScore fixture;
    MVNote* tab = fixture.Note(kTablature, {{38, MVAccidentalSharp}});
    MVAccidentalNode node(tab->pitches[0]);
    node.UpdateNode();
    RecordingPainter painter;
    node.EvDraw(painter, LMatrix<float>());
    EXPECT_TRUE(painter.records.empty());

    // The box hit test, matrix applied: edges count, outside misses.
    const LBoundingBox2T<float> b = node.GetBoundingRect();
    const LMatrix<float> m = MVPitchMarkNodesTestMove(100, 50);
    EXPECT_EQ(node.IntersectPoint(100 + (b.left + b.right) / 2, 50 + (b.top + b.bottom) / 2, m), &node);
    EXPECT_EQ(node.IntersectPoint(100 + b.right, 50 + b.bottom, m), &node);
    EXPECT_EQ(node.IntersectPoint(100 + b.right + 0.01f, 50 + b.bottom, m), nullptr);
    // The untransformed corner misses, which shows that the matrix was applied.
    EXPECT_EQ(node.IntersectPoint(b.left, b.top, m), nullptr);
    EXPECT_EQ(node.GetPickableType(), kMVPickableTypeAccidental);
    EXPECT_TRUE(node.CanSelect());
    {
        // A click starts the drag of the accidental.
        std::unique_ptr<MVOperation> move(MVNodeClickOperation(node));
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(move->GetOperationType(), kMVOperationMoveAccidental);
    }
    {
        // The node hands out the deletion of its object.
        std::unique_ptr<MVOperation> deletion(MVNodeDeleteOperation(node));
        ASSERT_NE(deletion, nullptr);
        EXPECT_EQ(deletion->GetOperationType(), kMVOperationDeleteAccidental);
    }

    // The stave changes under an already updated node. The painter is the one used before, so an
    // empty list covers both draws.
    fixture.score->GetStave(kTablature)->staffType = MVStaffTypePercussion;
    node.EvDraw(painter, LMatrix<float>());
    EXPECT_TRUE(painter.records.empty());
}

TEST(MVAccidentalNode, MissingPitchOrNoteIsHarmless)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVAccidentalNode empty(nullptr);
    empty.UpdateNode();
    RecordingPainter painter;
    empty.EvDraw(painter, LMatrix<float>());
    EXPECT_EQ(empty.IntersectPoint(0, 0, LMatrix<float>()), nullptr);

    // A pitch that left its note keeps the last bounds and draws nothing.
    MVPitch loose;
    loose.accidental = MVAccidentalSharp;
    MVAccidentalNode node(&loose);
    node.UpdateNode();
    node.EvDraw(painter, LMatrix<float>());
    EXPECT_TRUE(painter.records.empty());
    EXPECT_FALSE(node.GetBoundingRect().GetWidth() > 0);

    // A note in a bar never laid out measures at the default stave height.
    MVNote note;
    note.pitches.Add(&loose);
    loose.note = &note;
    node.UpdateNode();
    // With no score to ask, the scale falls back to 8 and not the fixture's 10, because the
    // fixture's score is not connected to this note.
    EXPECT_NEAR(node.GetBoundingRect().GetWidth(), MVPitchMarkNodesTestGlyph("sharp.txt").bounds.GetWidth() * 8,
                kTol);
    node.EvDraw(painter, LMatrix<float>());
    ASSERT_FALSE(painter.records.empty());
    EXPECT_EQ(painter.records[0], "TransformReset 8 0 0 8 0 0");
    // Both objects live on the stack, so the links are taken apart before their destructors run.
    // The note is declared after the pitch and goes first.
    note.pitches.SetCount(0);
    loose.note = nullptr;
}

// Steps 35 to 41 are the octave without dots. Each octave of seven steps below adds a dot
// downward, each one above adds a dot upward: 34 and 28 have one, 21 has two, and 74 has (74 - 35)
// / 7 = 5, rounded down.
TEST(MVOctaveDotsNode, DotsByOctave)
{
    MVPitchMarkNodesTestScore fixture;
    MVNote* note = fixture.Note(kNumbered, {35});
    MVPitch* pitch = note->pitches[0];
    const float r = 0.0625f * 10;
    const float gap = 0.25f * 10;
    struct Case {
        uint32_t step;
        int count;
        float direction; // +1 dots run down, -1 up
    } cases[] = {
        {28, 1, 1},  {34, 1, 1},  {21, 2, 1}, {0, 5, 1}, {35, 0, 0}, {41, 0, 0},
        {42, 1, -1}, {49, 2, -1}, {74, 5, -1},
        // A corrupt step gets no dots rather than millions.
        {kMVStepCount, 0, 0}, {0xffffffffu, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        pitch->step = c.step;
        MVOctaveDotsNode node(pitch);
        node.UpdateOctaveDots();
        const LBoundingBox2T<float> b = node.GetBoundingRect();
        if (c.count == 0) {
            EXPECT_TRUE(node.GetPath().IsEmpty());
            continue;
        }
        // Centre of the farthest dot, with the first at the origin. Step 21 gives 2.5 * 1 = 2.5,
        // so the box runs from -0.625 to 3.125; step 74 gives -2.5 * 4 = -10, so it runs from
        // -10.625 to 0.625.
        const float far = c.direction * gap * static_cast<float>(c.count - 1);
        EXPECT_NEAR(b.left, -r, kTol);
        EXPECT_NEAR(b.right, r, kTol);
        EXPECT_NEAR(b.top, std::fmin(0.0f, far) - r, kTol);
        EXPECT_NEAR(b.bottom, std::fmax(0.0f, far) + r, kTol);
    }
    EXPECT_EQ(MVOctaveDotsNode(pitch).GetPickableType(), kMVPickableTypeOctaveDots);
    EXPECT_FALSE(MVOctaveDotsNode(pitch).CanSelect());
}

TEST(MVOctaveDotsNode, GraceDotsSmallerAndDrawing)
{
    MVPitchMarkNodesTestScore fixture;
    MVNote* host = fixture.Note(kNumbered, {35});
    MVGraceNote* grace = mvtest::AddGraceNote(*fixture.score, host, {49});
    MVOctaveDotsNode node(grace->pitches[0]);
    node.UpdateOctaveDots();
    const LBoundingBox2T<float> b = node.GetBoundingRect();
    const float s = 6.0f;
    // Step 49 has two dots upward, so the box reaches one gap plus one radius above the origin:
    // -1.5 - 0.375 = -1.875.
    EXPECT_NEAR(b.top, -0.25f * s - 0.0625f * s, kTol);
    EXPECT_NEAR(b.bottom, 0.0625f * s, kTol);

    RecordingPainter painter;
    node.EvDraw(painter, MVPitchMarkNodesTestMove(2, 3));
    ASSERT_EQ(painter.records.size(), 2u);
    // The scale is 1 because UpdateOctaveDots already built the path in page units; the accidental
    // node keeps glyph units and scales when drawing.
    EXPECT_EQ(painter.records[0], "TransformReset 1 0 0 1 2 3");
    EXPECT_EQ(painter.records[1], "FillPath #000000ff " + testsupport::DumpPath(node.GetPath()));
    // Never picked: a hit goes to the digit.
    EXPECT_EQ(node.IntersectPoint(2, 3, LMatrix<float>()), nullptr);

    // Without a score the dots stay as they were.
    grace->pitches[0]->step = 21;
    MVBar* bar = host->voice->cell->bar;
    MVSystem* system = bar->system;
    bar->system = nullptr;
    node.UpdateOctaveDots();
    EXPECT_NEAR(node.GetBoundingRect().top, b.top, kTol);
    bar->system = system;
    MVOctaveDotsNode(nullptr).UpdateOctaveDots();
}

// The argument is 1 for the place above the digit and -1 for the place below, the reverse of the
// direction field in DotsByOctave. Offsets are taken from the quarter's upper place, so the page
// position of the stave drops out.
TEST(MVOctaveDotsNode, BelowDotsGoUnderTheUnderlinesOfShortNotes)
{
    MVPitchMarkNodesTestScore fixture;
    const float u = 10.0f;
    MVNote* quarter = fixture.Note(kNumbered, {28}, MVNoteTypeQuarter, 1.0f);
    const float top = quarter->pitches[0]->ComputeOctaveDotsPositionY(1);
    EXPECT_NEAR(quarter->pitches[0]->ComputeOctaveDotsPositionY(-1) - top, u, kTol);
    // An eighth's dots go below its underline; the shortest note of the
    // voice sets how many underlines they clear.
    MVNote* eighth = fixture.Note(kNumbered, {28}, MVNoteTypeEighth, 2.0f);
    EXPECT_NEAR(eighth->pitches[0]->ComputeOctaveDotsPositionY(-1) - top, u + 0.15625f * u, kTol);
    fixture.Note(kNumbered, {28}, MVNoteTypeSixteenth, 3.0f);
    // The sixteenth now in the voice raises the eighth's clearance to two underlines, 10 + 3.125 =
    // 13.125, though the eighth itself did not change.
    EXPECT_NEAR(eighth->pitches[0]->ComputeOctaveDotsPositionY(-1) - top, u + 2 * 0.15625f * u, kTol);
    EXPECT_NEAR(quarter->pitches[0]->ComputeOctaveDotsPositionY(-1) - top, u, kTol);
    // Grace dots sit higher below, and lower above.
    MVGraceNote* grace = mvtest::AddGraceNote(*fixture.score, quarter, {28}, MVNoteTypeEighth);
    // 7.5 plus one underline at 0.6 scale, 0.9375, makes 8.4375. The sixteenth in the host's voice
    // does not count for the grace note.
    EXPECT_NEAR(grace->pitches[0]->ComputeOctaveDotsPositionY(-1) - top, 0.75f * u + 0.15625f * 0.6f * u, kTol);
    EXPECT_NEAR(grace->pitches[0]->ComputeOctaveDotsPositionY(1) - top, 0.3125f * 0.6f * u, kTol);
}

// Values 1 to 10 are shown as a character, 11 to 13 as a row of one to three dots, and values
// outside 0 to 13 draw nothing. One node is reused, so an update has to replace the bounds of the
// value before it.
TEST(MVFingerPickingNode, TextsDotsAndBounds)
{
    MVPitchMarkNodesTestScore fixture;
    MVNote* note = fixture.Note(kStandard, {38});
    MVPitch* pitch = note->pitches[0];
    const char* const texts[] = {"1", "2", "3", "4", "T", "p", "i", "m", "a", "c"};
    // The font the node is expected to measure with. Its size of 0.32 is relative to the stave
    // height, hence the factor 10 on the measured sizes.
    const LFontAttributes font(MVGetDefaultFontName(), 0.32f, LFontAttributes::kUnitContext, 0, 1.0f);
    MVFingerPickingNode node(pitch);
    for (int v = 1; v <= 10; ++v) {
        SCOPED_TRACE(v);
        pitch->fingering = static_cast<MVFingerPickingType>(v);
        ASSERT_STREQ(node.GetText(), texts[v - 1]);
        node.UpdateNode();
        const MVStringSize size = MVMeasureStringFloat(texts[v - 1], font, false, false);
        ASSERT_GT(size.height, 0);
        const LBoundingBox2T<float> b = node.GetBoundingRect();
        EXPECT_NEAR(b.left, 0, kTol);
        EXPECT_NEAR(b.bottom, 0, kTol);
        EXPECT_NEAR(b.right, size.width * 10, kTol);
        EXPECT_NEAR(b.top, -size.height * 10, kTol);
    }
    RecordingPainter painter;
    node.EvDraw(painter, MVPitchMarkNodesTestMove(1, 2));
    ASSERT_EQ(painter.With("DrawText").size(), 1u);
    // Calling rfind with position 0 tests for a prefix. The value left over from the loop is 10,
    // hence the c; the y after the minus depends on the font and is not compared.
    EXPECT_EQ(painter.With("DrawText")[0].rfind("DrawText #000000ff \"c\" 0 -", 0), 0u);
    EXPECT_EQ(painter.With("TransformReset")[0], "TransformReset 10 0 0 10 1 2");

    const float r = 1.0f / 24.0f;
    for (int v = 11; v <= 13; ++v) {
        SCOPED_TRACE(v);
        pitch->fingering = static_cast<MVFingerPickingType>(v);
        EXPECT_EQ(node.GetText(), nullptr);
        node.UpdateNode();
        const LBoundingBox2T<float> b = node.GetBoundingRect();
        EXPECT_NEAR(b.left, -r * 10, kTol);
        // The last dot sits v - 11 steps to the right of the first: for 13, (2 * 0.09375 + 1/24) *
        // 10 is about 2.29.
        EXPECT_NEAR(b.right, (0.09375f * static_cast<float>(v - 11) + r) * 10, kTol);
        EXPECT_NEAR(b.top, -r * 10, kTol);
        EXPECT_NEAR(b.bottom, r * 10, kTol);
        RecordingPainter dots;
        node.EvDraw(dots, LMatrix<float>());
        ASSERT_EQ(dots.With("FillPath").size(), 1u);
        EXPECT_TRUE(dots.With("DrawText").empty());
    }

    // Value 0 leaves the previous bounds; values out of range measure
    // nothing and draw nothing.
    const LBoundingBox2T<float> before = node.GetBoundingRect();
    pitch->fingering = MVFingerPickingNone;
    node.UpdateNode();
    EXPECT_EQ(node.GetBoundingRect().right, before.right);
    for (int v : {14, -1, 1 << 30}) {
        pitch->fingering = static_cast<MVFingerPickingType>(v);
        EXPECT_EQ(node.GetText(), nullptr);
        node.UpdateNode();
        EXPECT_FALSE(node.GetBoundingRect().GetWidth() > 0);
        RecordingPainter none;
        node.EvDraw(none, LMatrix<float>());
        EXPECT_TRUE(none.With("FillPath").empty());
        EXPECT_TRUE(none.With("DrawText").empty());
    }
}

TEST(MVFingerPickingNode, PickingAndPlacement)
{
    MVPitchMarkNodesTestScore fixture;
    MVNote* chord = fixture.Note(kStandard, {35, 39});
    MVPitch* low = chord->pitches[0];
    MVPitch* high = chord->pitches[1];
    high->fingering = static_cast<MVFingerPickingType>(7);
    low->fingering = static_cast<MVFingerPickingType>(12);
    MVFingerPickingNode letter(high);
    letter.UpdateNode();
    // Letters above the stave top, dots below the lowest head.
    const float u = fixture.score->staveHeight;
    const LPointTemplate<float> above = high->GetSymbolPosition(1);
    const LPointTemplate<float> below = low->GetSymbolPosition(3);
    const float topLine = chord->GetCell()->pageY + fixture.score->ComputePagePosition(0).y;
    // Y grows downward, so above means smaller. The letter keeps at least 0.25 * 10 = 2.5 from the
    // top line.
    EXPECT_LE(above.y, topLine - 0.25f * u + kTol);
    EXPECT_GE(below.y, low->ComputePosition().y + 0.25f * u - kTol);
    // The distance of 12.5 is the stave's own height plus a quarter of it, so the dots clear the
    // whole stave as well as the head.
    EXPECT_GE(below.y, topLine + 1.25f * u - kTol);
    // A left-hand finger stands left of the head.
    EXPECT_LT(low->ComputeLeftPickingPositionRelative().x, 0);

    // The symbol position is where the node's origin goes, the lower left corner of the letter.
    // The top is negative, so half of it lies inside the box.
    const LMatrix<float> m = MVPitchMarkNodesTestMove(above.x, above.y);
    const LBoundingBox2T<float> b = letter.GetBoundingRect();
    EXPECT_EQ(letter.IntersectPoint(above.x + b.right / 2, above.y + b.top / 2, m), &letter);
    EXPECT_EQ(letter.IntersectPoint(above.x - 0.1f, above.y, m), nullptr);
    EXPECT_EQ(letter.GetCell(), chord->GetCell());
    EXPECT_TRUE(letter.CanSelect());
    EXPECT_EQ(letter.GetPickableType(), kMVPickableTypeFingerPicking);
    {
        // The node hands out the deletion of its object.
        std::unique_ptr<MVOperation> deletion(MVNodeDeleteOperation(letter));
        ASSERT_NE(deletion, nullptr);
        EXPECT_EQ(deletion->GetOperationType(), kMVOperationDeleteAccidental);
    }

    MVFingerPickingNode empty(nullptr);
    empty.UpdateNode();
    RecordingPainter painter;
    empty.EvDraw(painter, LMatrix<float>());
    EXPECT_TRUE(painter.records.empty());
    EXPECT_EQ(empty.GetText(), nullptr);
    EXPECT_EQ(empty.GetCell(), nullptr);
    EXPECT_EQ(empty.IntersectPoint(0, 0, LMatrix<float>()), nullptr);
}

// Covers the three node kinds together. Step 49 gives both notes octave dots, so a shown note has
// one accidental, one dots path and one fingering to draw.
TEST(MVPitchMarkNodes, HiddenVoiceIsNeitherDrawnNorHit)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVPitchMarkNodesTestScore fixture;
    MVNote* first = fixture.Note(kStandard, {{49, MVAccidentalSharp}}, MVNoteTypeQuarter, 1.0f, 0);
    MVNote* second = fixture.Note(kNumbered, {{49, MVAccidentalFlat}}, MVNoteTypeQuarter, 1.0f, 1);
    first->pitches[0]->fingering = static_cast<MVFingerPickingType>(2);
    second->pitches[0]->fingering = static_cast<MVFingerPickingType>(12);
    MVPitchMarkNodesTestView view;
    view.bVoiceShown[1] = false;
    for (MVNote* note : {first, second}) {
        const bool shown = note == first;
        SCOPED_TRACE(shown);
        MVPitch* pitch = note->pitches[0];
        MVAccidentalNode accidental(pitch);
        MVOctaveDotsNode dots(pitch);
        MVFingerPickingNode finger(pitch);
        accidental.UpdateNode();
        dots.UpdateOctaveDots();
        finger.UpdateNode();
        // The nodes hang in no scene here, so the view is set on them directly. It is declared
        // outside the loop and outlives them.
        accidental.SetView(&view);
        dots.SetView(&view);
        finger.SetView(&view);
        RecordingPainter painter;
        accidental.EvDraw(painter, LMatrix<float>());
        dots.EvDraw(painter, LMatrix<float>());
        finger.EvDraw(painter, LMatrix<float>());
        // The first note's fingering 2 is a text and the other's 12 a path, so fills and texts are
        // added up before comparing.
        EXPECT_EQ(painter.With("FillPath").size() + painter.With("DrawText").size(), shown ? 3u : 0u);
        const LBoundingBox2T<float> a = accidental.GetBoundingRect();
        const LBoundingBox2T<float> f = finger.GetBoundingRect();
        EXPECT_EQ(accidental.IntersectPoint(a.left, a.top, LMatrix<float>()) != nullptr, shown);
        EXPECT_EQ(finger.IntersectPoint(f.right, f.bottom, LMatrix<float>()) != nullptr, shown);
    }

    // Picking restricted to voice 2 reaches its accidental even though the
    // voice is not shown.
    view.bVoiceOverride = true;
    // Zero-based, so 1 means the second voice; bVoiceShown[1] is still false.
    view.nVoiceOverride = 1;
    MVAccidentalNode accidental(second->pitches[0]);
    accidental.UpdateNode();
    accidental.SetView(&view);
    const LBoundingBox2T<float> a = accidental.GetBoundingRect();
    EXPECT_EQ(accidental.IntersectPoint(a.left, a.top, LMatrix<float>()), &accidental);
}
