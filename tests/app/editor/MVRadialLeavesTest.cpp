/*
 * Checks what radial leaves paint by recording their paint calls as text and comparing that with
 * expected text. A test builds a leaf, may set its public fields, and passes it through Draw,
 * which hands back the recorded marks in paint order. A mark's record holds the shape in local
 * units, while its scale and place sit in the mark's transform, so the tests check the two
 * separately, with LeafPoint turning positions back into leaf units. One test paints into a real
 * image instead, because the effect of smoothing shows only in pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/MVRadialLeaves.h"
#include "app/layout/MVPathManager.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/scene/MVSceneNode.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/PathDump.h"
#include "tests/support/RasterCompare.h"
#include "tests/support/RecordingPainter.h"

namespace {

using testsupport::DumpPath;
using testsupport::RecordingPainter;

// Colours as they appear in a record: red, green, blue and alpha in hex. A plain symbol is black
// and a highlighted one red, so a record's colour also tells whether the highlight flag reached
// that paint call.
const std::string kBlack = "#000000ff";
const std::string kRed = "#ff0000ff";

// The leaf at scale 100 around (50, 50).
LMatrix<float> LeafMatrix()
{
    LMatrix<float> m;
    // Elements 0 and 5 are the x and y scales, 12 and 13 the translation. The point (0.5, -1)
    // lands at (100, -50); y grows downwards, so a negative y lies above the leaf's centre.
    m.m[0] = 100;
    m.m[5] = 100;
    m.m[12] = 50;
    m.m[13] = 50;
    return m;
}

// Returns a copy of the marks, since the painter ends with the call. The leaf is taken by
// non-const reference, so a bare temporary cannot be passed.
std::vector<RecordingPainter::Mark> Draw(MVRadialLeaf& leaf, bool highlighted = false)
{
    RecordingPainter painter;
    leaf.DrawSymbol(painter, LeafMatrix(), highlighted);
    return painter.marks;
}

// The expected path comes from the same manager that holds the loaded glyphs, so a match proves
// which glyph and colour were used, not that the glyph's outline is right.
std::string GlyphFill(uint32_t glyph, const std::string& colour = kBlack)
{
    return "FillPath " + colour + " " + DumpPath(MVPathManager::GetInstance().GetPath(glyph));
}

std::string DotFill(float x, float radius)
{
    // The circle is given in local units before any scaling. The colour is fixed to black, so a
    // highlighted dot has to be spelled out by the test itself.
    LGraphicsPath dot;
    dot.AddCircle(x, 0, radius);
    return "FillPath #000000ff " + DumpPath(dot);
}

// Where the unit point (x, y) of a mark lands, back in leaf units.
LPointTemplate<float> LeafPoint(const RecordingPainter::Mark& mark, float x = 0, float y = 0)
{
    // The 50 and 100 undo LeafMatrix and must change together with it. A mark landing at (35.75,
    // 150) gives (-0.1425, 1).
    const LPointTemplate<float> p = mark.At(x, y);
    return {(p.x - 50) / 100, (p.y - 50) / 100};
}

class MVRadialLeaves : public ::testing::Test {
protected:
    // A failed load is fatal here, so the test body is not run. Without glyphs, comparing paths
    // from the manager with each other would prove nothing.
    void SetUp() override { ASSERT_TRUE(mvtest::LoadGlyphs()); }
};

} // namespace

TEST_F(MVRadialLeaves, SixtyFourthStemDownHasFourMirroredFlagsBelowTheHead)
{
    MVRadialNoteLeaf leaf(1, MVNoteTypeSixtyFourth, false);
    leaf.stemDown = true;
    const std::vector<RecordingPainter::Mark> marks = Draw(leaf);
    ASSERT_EQ(marks.size(), 6u);
    EXPECT_EQ(marks[0].record, GlyphFill(23));
    // The stem left of the head, from just above its middle to 1 below.
    EXPECT_EQ(marks[1].record, "FillRect #000000ff -0.1625 -0.05 0.02 1.05");
    // Head and stem are marks 0 and 1, so the flags start at 2. They go from the stem's free end
    // back towards the head, at y 1, 0.85125, 0.7025 and 0.55375, and the one nearest the head has
    // its own glyph.
    for (int i = 0; i < 4; ++i) {
        const RecordingPainter::Mark& flag = marks[2 + i];
        EXPECT_EQ(flag.record, GlyphFill(i == 3 ? 33 : 34)) << i;
        const LPointTemplate<float> origin = LeafPoint(flag);
        // This is the stem's right edge: its left side at -0.1625 plus the width of 0.02. The
        // flags therefore join the stem without a gap.
        EXPECT_NEAR(origin.x, -0.1425f, 1e-5);
        EXPECT_NEAR(origin.y, 1.0f - i * 0.14875f, 1e-5) << i;
        // Mirrored: the glyph's downward y goes up.
        EXPECT_NEAR(flag.transform.m[0], 70, 1e-3);
        EXPECT_NEAR(flag.transform.m[5], -70, 1e-3);
    }

    // Stem up, the flags hang from the top towards the head.
    MVRadialNoteLeaf up(1, MVNoteTypeSixteenth, false);
    // Drawn highlighted, so stem and flags must all turn red. The stem now stands right of the
    // head from -1 to -0.05, and the second flag hangs at -1 + 0.14875 = -0.85125.
    const std::vector<RecordingPainter::Mark> upMarks = Draw(up, true);
    ASSERT_EQ(upMarks.size(), 4u);
    EXPECT_EQ(upMarks[1].record, "FillRect #ff0000ff 0.1425 -1 0.02 0.95");
    EXPECT_EQ(upMarks[2].record, GlyphFill(34, kRed));
    EXPECT_EQ(upMarks[3].record, GlyphFill(33, kRed));
    EXPECT_NEAR(LeafPoint(upMarks[3]).y, -1.0f + 0.14875f, 1e-5);
    EXPECT_NEAR(upMarks[3].transform.m[5], 70, 1e-3);
}

TEST_F(MVRadialLeaves, NoteHeadsStemsAccidentalsAndDots)
{
    // Head kind, note type: the head glyph and where the stem meets it.
    const struct {
        int kind;
        MVNoteType type;
        uint32_t head;
        float stemEnd; // -2: no stem
    } cases[] = {
        {0, MVNoteTypeWhole, 21, -2},       {0, MVNoteTypeHalf, 22, -0.05f},  {0, MVNoteTypeEighth, 23, -0.05f},
        {1, MVNoteTypeHalf, 96, 0},          {1, MVNoteTypeQuarter, 97, -0.08f}, {2, MVNoteTypeQuarter, 99, 0},
        {3, MVNoteTypeQuarter, 101, 0.09375f}, {4, MVNoteTypeWhole, 102, -2},  {4, MVNoteTypeQuarter, 103, -0.09375f},
        {5, MVNoteTypeWhole, 106, -2},      {5, MVNoteTypeHalf, 105, 0},      {5, MVNoteTypeQuarter, 104, -0.08f},
        {6, MVNoteTypeHalf, 108, -0.05f},   {7, MVNoteTypeWhole, 112, -2},    {8, MVNoteTypeQuarter, 113, -0.05f},
    };
    for (const auto& c : cases) {
        MVRadialNoteLeaf leaf(1, c.type, false, c.kind);
        const std::vector<RecordingPainter::Mark> marks = Draw(leaf);
        ASSERT_FALSE(marks.empty());
        EXPECT_EQ(marks[0].record, GlyphFill(c.head)) << c.kind << " " << c.type;
        // The marker -2 is exact in a float, so comparing with == is reliable. A stemless head
        // must be the only mark, which also rules out flags and dots.
        if (c.stemEnd == -2) {
            EXPECT_EQ(marks.size(), 1u) << c.kind << " " << c.type;
            continue;
        }
        // Only a lower bound, because the eighth note in the table adds a flag after its stem.
        ASSERT_GE(marks.size(), 2u);
        char stem[96];
        // The stem starts at -1, so its height is the end plus 1: an end of -0.08 gives 0.92, and
        // 0.09375 gives 1.09375. Records are compared as text, so the number has to be formatted
        // just as the painter writes it.
        std::snprintf(stem, sizeof stem, "FillRect #000000ff 0.1425 -1 0.02 %g", c.stemEnd + 1.0f);
        EXPECT_EQ(marks[1].record, stem) << c.kind << " " << c.type;
    }

    // An accidental left of the head, dots to its right.
    MVRadialNoteLeaf dotted(1, MVNoteTypeEighth, false);
    dotted.accidental = MVAccidentalDoubleFlat;
    dotted.dotCount = 2;
    std::vector<RecordingPainter::Mark> marks = Draw(dotted);
    // Head, stem, one flag, accidental and two dots, painted in that order; the indexes 3, 4 and 5
    // below depend on it.
    ASSERT_EQ(marks.size(), 6u);
    EXPECT_EQ(marks[3].record, GlyphFill(39));
    EXPECT_NEAR(LeafPoint(marks[3]).x, -0.455f, 1e-5);
    EXPECT_EQ(marks[4].record, DotFill(0.5f, 1.0f / 24));
    // Neighbouring dots are 0.125 apart, so the second one is at 0.5 + 0.125.
    EXPECT_EQ(marks[5].record, DotFill(0.625f, 1.0f / 24));
    // Stem down, the dots start at 0.35 whatever the value.
    dotted.stemDown = true;
    dotted.accidental = MVAccidentalNone;
    dotted.dotCount = 1;
    marks = Draw(dotted);
    // Dots are painted last, so back() finds the dot without counting the flag.
    EXPECT_EQ(marks.back().record, DotFill(0.35f, 1.0f / 24));
}

TEST_F(MVRadialLeaves, RestsAreSmallerAndRaised)
{
    // Both tables are indexed by the numeric value of MVNoteType, 0 to 6, so their order has to
    // follow the enum.
    const uint32_t glyphs[7] = {25, 27, 28, 29, 30, 31, 32};
    const float dotX[7] = {0.45f, 0.45f, 0.35f, 0.35f, 0.45f, 0.5f, 0.5f};
    for (int type = 0; type <= 6; ++type) {
        MVRadialNoteLeaf rest(1, static_cast<MVNoteType>(type), true);
        rest.dotCount = 1;
        const std::vector<RecordingPainter::Mark> marks = Draw(rest);
        ASSERT_EQ(marks.size(), 2u) << type;
        EXPECT_EQ(marks[0].record, GlyphFill(glyphs[type]));
        // Three quarters of the leaf's scale of 100. The middle line is 0.5 down in glyph units,
        // so the glyph's origin has to sit 0.375 above the centre for that line to land on it.
        EXPECT_NEAR(marks[0].transform.m[0], 75, 1e-3);
        // The glyph's middle line (0.5 below its top) lands on the centre.
        EXPECT_NEAR(LeafPoint(marks[0], 0, 0.5f).y, 0, 1e-5);
        EXPECT_EQ(marks[1].record, DotFill(dotX[type], 1.0f / 24)) << type;
    }
}

TEST_F(MVRadialLeaves, NoteLeafFromAPitch)
{
    std::unique_ptr<MVScore> score =
        mvtest::ScoreBuilder().Part("A", {mvtest::Standard(), mvtest::Numbered()}).Bars(1).Build();
    ASSERT_TRUE(score);
    MVNote* note = mvtest::AddNote(*score, 0, 0, 0, 0, MVNoteTypeHalf, {{35, MVAccidentalSharp}}, 1);
    MVNote* numbered = mvtest::AddNote(*score, 0, 1, 0, 0, MVNoteTypeEighth, {{35}});
    MVNote* rest = mvtest::AddRest(*score, 0, 0, 1, 0, MVNoteTypeQuarter);
    ASSERT_TRUE(note && numbered && rest);
    // Both notes are set to stem up, so the different stem directions expected below can only come
    // from the stave each one is on.
    note->stemOrientation = MVOrientationUp;
    numbered->stemOrientation = MVOrientationUp;

    MVRadialNoteLeaf a(5, note->pitches[0]);
    EXPECT_EQ(a.commandId, 5);
    EXPECT_EQ(a.noteType, MVNoteTypeHalf);
    EXPECT_EQ(a.dotCount, 1u);
    EXPECT_FALSE(a.stemDown);
    EXPECT_EQ(a.accidental, MVAccidentalSharp);
    EXPECT_FALSE(a.rest);
    // Always down on a numbered stave.
    EXPECT_TRUE(MVRadialNoteLeaf(1, numbered->pitches[0]).stemDown);
    EXPECT_TRUE(MVRadialNoteLeaf(1, rest->pitches[0]).rest);

    // A null pitch is allowed and gives the defaults: an undotted quarter note, stem up, with no
    // accidental.
    MVRadialNoteLeaf plain(1, nullptr);
    EXPECT_EQ(plain.noteType, MVNoteTypeQuarter);
    EXPECT_FALSE(plain.stemDown);
    EXPECT_EQ(plain.dotCount, 0u);
    EXPECT_EQ(plain.accidental, MVAccidentalNone);
    EXPECT_FALSE(plain.rest);
}

TEST_F(MVRadialLeaves, DotsAccentsAccidentalsAndTie)
{
    // Three dots at 1.5 times, centred 1/24 left of the origin.
    MVRadialDotLeaf dots(1, 3);
    std::vector<RecordingPainter::Mark> marks = Draw(dots);
    ASSERT_EQ(marks.size(), 3u);
    // The leftmost centre is -0.125 - 1/24, about -0.1667. With steps of 0.125 the three dots sit
    // near -0.1667, -0.0417 and 0.0833, and the middle one is the 1/24 left of the origin.
    const float first = -(2 * 0.0625f + 1.0f / 24);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(marks[i].record, DotFill(first + i * 0.125f, 1.0f / 24));
        EXPECT_NEAR(marks[i].transform.m[0], 150, 1e-3);
    }
    EXPECT_NEAR((first + (first + 0.25f)) / 2, -1.0f / 24, 1e-6);
    // No dots means no marks at all, not an empty path. Dereferencing the unique_ptr yields the
    // lvalue Draw asks for, and the leaf lives until the end of the full expression.
    EXPECT_TRUE(Draw(*std::make_unique<MVRadialDotLeaf>(1, 0)).empty());

    MVRadialAccentLeaf staccato(1, MVAccentStaccato);
    marks = Draw(staccato, true);
    ASSERT_EQ(marks.size(), 1u);
    // Built by hand because DotFill is always black and this dot is highlighted.
    EXPECT_EQ(marks[0].record, "FillPath #ff0000ff " + DumpPath([] {
                                   LGraphicsPath p;
                                   p.AddCircle(0, 0, 1.0f / 24);
                                   return p;
                               }()));
    EXPECT_NEAR(marks[0].transform.m[0], 200, 1e-3);
    MVRadialAccentLeaf staccatissimo(1, MVAccentStaccatissimo);
    marks = Draw(staccatissimo);
    EXPECT_EQ(marks[0].record, GlyphFill(40));
    EXPECT_NEAR(marks[0].transform.m[0], 200, 1e-3);
    // From type 3 on the glyph follows from the type by adding 38, so 3 gives glyph 41 and 12
    // gives glyph 50.
    for (int type = 3; type <= 12; ++type) {
        MVRadialAccentLeaf accent(1, static_cast<MVAccentType>(type));
        marks = Draw(accent);
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0].record, GlyphFill(type + 38));
        EXPECT_NEAR(LeafPoint(marks[0]).x, 0, 1e-6);
    }

    const uint32_t accidentals[6] = {36, 37, 35, 136, 38, 39};
    for (int type = 0; type <= 5; ++type) {
        MVRadialAccidentalLeaf leaf(1, static_cast<MVAccidentalType>(type));
        marks = Draw(leaf);
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0].record, GlyphFill(accidentals[type]));
        const LBoundingBox2T<float>& b = MVPathManager::GetInstance().GetPath(accidentals[type]).bounds;
        // An accidental is centred by its bounds, not by its origin as the accents above are, so
        // the middle of the box is what must land on x 0.
        EXPECT_NEAR(LeafPoint(marks[0], (b.left + b.right) / 2).x, 0, 1e-5);
    }

    // The tie: a crescent, wider than high, bulging upwards.
    MVRadialTieLeaf tie(1);
    const LBoundingBox2T<float> box = tie.outline.GetBoundsFlattened();
    EXPECT_NEAR(box.left, -0.375f, 1e-5);
    EXPECT_NEAR(box.right, 0.375f, 1e-5);
    EXPECT_NEAR(box.bottom, 0, 1e-5);
    // Negative y is up, so the bulge is the top edge and the ends rest on y 0. The tolerance is
    // looser here because the bounds are taken from the flattened curve.
    EXPECT_NEAR(box.top, -0.24f, 1e-3);
    EXPECT_EQ(Draw(tie).size(), 1u);
}

TEST_F(MVRadialLeaves, ArpeggiosAndTremolos)
{
    const LBoundingBox2T<float>& wave = MVPathManager::GetInstance().GetPath(132).bounds;
    // A wave of three lengths, or two and an arrow head at its end.
    const struct {
        MVArpeggioType type;
        float top, bottom;
    } arpeggios[] = {
        {MVArpeggioNoArrow, wave.top - 0.25f, wave.bottom + 0.25f},
        {MVArpeggioUp, wave.top - 0.25f, wave.bottom + 0.25f},
        {MVArpeggioDown, wave.top - 0.25f, wave.bottom + 0.25f},
    };
    for (const auto& a : arpeggios) {
        MVRadialArpeggioLeaf leaf(1, a.type);
        const LBoundingBox2T<float> box = leaf.outline.GetBoundsFlattened();
        EXPECT_NEAR(box.top, a.top, 1e-4) << a.type;
        EXPECT_NEAR(box.bottom, a.bottom, 1e-4) << a.type;
        const std::vector<RecordingPainter::Mark> marks = Draw(leaf);
        ASSERT_EQ(marks.size(), 1u);
        // The outline is stretched to 1.5 times in width only; its height keeps the leaf's scale.
        EXPECT_NEAR(marks[0].transform.m[0], 150, 1e-3);
        EXPECT_NEAR(marks[0].transform.m[5], 100, 1e-3);
    }
    // The arrow's tip is a point at the middle.
    MVRadialArpeggioLeaf up(1, MVArpeggioUp);
    // With start position 0, rfind can match only at the very beginning, so this is a test that
    // the dump starts with a move.
    EXPECT_EQ(DumpPath(up.outline).rfind("M", 0), 0u);
    EXPECT_NE(DumpPath(up.outline).find("L0," + RecordingPainter::Num(wave.top - 0.25f)), std::string::npos);
    EXPECT_TRUE(MVRadialArpeggioLeaf(1, MVArpeggioNone).outline.IsEmpty());

    // Through the stem: the strokes start 0.25 below the stem's top.
    const struct {
        MVTremoloType type;
        uint32_t strokes;
        float stem;
        uint32_t glyph;
    } tremolos[] = {
        {MVTremoloEighth, 1, 0.875f, 134},
        {MVTremolo32nd, 3, 0.875f, 134},
        {MVTremolo64th, 4, 0.875f + 0.1875f, 134},
        {MVTremoloBuzzRoll, 1, 0.875f, 135},
    };
    for (const auto& t : tremolos) {
        MVRadialTremoloLeaf leaf(1, t.type);
        // The fourth stroke lies 0.1875 below the third, and the stem grows by just that much. It
        // starts at -0.4375, so it ends at 0.4375 for three strokes and 0.625 for four, 0.25 below
        // the last stroke either way.
        EXPECT_NEAR(leaf.stemLength, t.stem, 1e-5) << t.type;
        const std::vector<RecordingPainter::Mark> marks = Draw(leaf);
        ASSERT_EQ(marks.size(), 1 + t.strokes) << t.type;
        EXPECT_EQ(marks[0].record, "FillRect #000000ff -0.01 -0.4375 0.02 " + RecordingPainter::Num(t.stem));
        for (uint32_t i = 0; i < t.strokes; ++i) {
            EXPECT_EQ(marks[1 + i].record, GlyphFill(t.glyph));
            // The first stroke is at -0.4375 + 0.25 = -0.1875, and each further one is 0.1875
            // lower.
            EXPECT_NEAR(LeafPoint(marks[1 + i]).y, -0.1875f + i * 0.1875f, 1e-5);
        }
    }
    // Between two notes: no stem, the strokes centred.
    MVRadialTremoloLeaf between(1, MVTremoloTwoNote32nd);
    const std::vector<RecordingPainter::Mark> marks = Draw(between);
    // Three strokes and nothing else, so mark 0 is already a stroke. They sit at -0.1875, 0 and
    // 0.1875.
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_NEAR(LeafPoint(marks[0]).y, -0.1875f, 1e-5);
    EXPECT_NEAR(LeafPoint(marks[2]).y, 0.1875f, 1e-5);
}

TEST_F(MVRadialLeaves, ValuesOutsideTheTablesDrawNoSymbol)
{
    // Nothing at all, or only the empty glyph.
    std::vector<std::unique_ptr<MVRadialLeaf>> leaves;
    leaves.emplace_back(new MVRadialTremoloLeaf(1, MVTremoloNone));
    leaves.emplace_back(new MVRadialTremoloLeaf(1, static_cast<MVTremoloType>(7)));
    leaves.emplace_back(new MVRadialAccentLeaf(1, MVAccentNone));
    leaves.emplace_back(new MVRadialAccentLeaf(1, static_cast<MVAccentType>(13)));
    leaves.emplace_back(new MVRadialAccidentalLeaf(1, MVAccidentalNone));
    leaves.emplace_back(new MVRadialAccidentalLeaf(1, static_cast<MVAccidentalType>(-4)));
    leaves.emplace_back(new MVRadialPauseMarkLeaf(1, MVPauseMarkNone));
    leaves.emplace_back(new MVRadialPauseMarkLeaf(1, static_cast<MVPauseMarkType>(9)));
    leaves.emplace_back(new MVRadialMarkLeaf<MVOrnamentType>(1, MVOrnamentNone));
    leaves.emplace_back(new MVRadialMarkLeaf<MVOrnamentType>(1, static_cast<MVOrnamentType>(7)));
    leaves.emplace_back(new MVRadialArpeggioLeaf(1, static_cast<MVArpeggioType>(4)));
    leaves.emplace_back(new MVRadialBarLineLeaf(1, static_cast<MVBarLineType>(6)));
    leaves.emplace_back(new MVRadialBarLineLeaf(1, static_cast<MVBarLineType>(-1)));
    leaves.emplace_back(new MVRadialKeySignatureLeaf(1, static_cast<MVKeyType>(15)));
    leaves.emplace_back(new MVRadialNoteLeaf(1, static_cast<MVNoteType>(9), true));
    // Both the note type and the head kind are out of range here, so neither lookup can rely on
    // the other being valid.
    leaves.emplace_back(new MVRadialNoteLeaf(1, static_cast<MVNoteType>(-5), false, 12));
    // A leaf without marks passes by running the inner loop zero times. One that does paint may
    // only fill a path whose dump is empty.
    for (size_t i = 0; i < leaves.size(); ++i)
        for (const RecordingPainter::Mark& m : Draw(*leaves[i]))
            EXPECT_EQ(m.record, "FillPath #000000ff ") << i;
    // A clef type outside the table keeps its staff, without a clef.
    MVRadialClefLeaf clef(1, MVClefNumbered);
    const std::vector<RecordingPainter::Mark> marks = Draw(clef);
    // Five staff lines and then the clef's fill, which is still issued but with an empty path.
    ASSERT_EQ(marks.size(), 6u);
    EXPECT_EQ(marks[5].record, "FillPath #000000ff ");
}

TEST_F(MVRadialLeaves, MarksAndExtraScales)
{
    const struct {
        MVRadialLeaf* leaf;
        uint32_t glyph;
    } marks[] = {
        {new MVRadialPauseMarkLeaf(1, MVPauseMarkBreath), 87},
        {new MVRadialPauseMarkLeaf(1, MVPauseMarkCaesura), 88},
        {new MVRadialMarkLeaf<MVOrnamentType>(1, MVOrnamentTrillWave), 79},
        {new MVRadialMarkLeaf<MVOrnamentType>(1, MVOrnamentInvertedTurn), 84},
    };
    // The leaf pointers in the table are owning, and each leaf is deleted at the end of its own
    // pass. The const reference fixes only the pointer, so Draw can still take the leaf as
    // non-const.
    for (const auto& m : marks) {
        const std::vector<RecordingPainter::Mark> drawn = Draw(*m.leaf);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].record, GlyphFill(m.glyph));
        // Centred on both axes.
        const LBoundingBox2T<float>& b = MVPathManager::GetInstance().GetPath(m.glyph).bounds;
        const LPointTemplate<float> middle = LeafPoint(drawn[0], (b.left + b.right) / 2, (b.top + b.bottom) / 2);
        EXPECT_NEAR(middle.x, 0, 1e-5);
        EXPECT_NEAR(middle.y, 0, 1e-5);
        delete m.leaf;
    }

    // Leaf, then its extra scale at depths 1, 2 and 3.
    const struct {
        std::unique_ptr<MVRadialLeaf> leaf;
        float scales[3];
    } cases[] = {
        {std::make_unique<MVRadialArpeggioLeaf>(1, MVArpeggioUp), {1, 0.8f, 0.8f}},
        {std::make_unique<MVRadialTremoloLeaf>(1, MVTremolo16th), {1, 0.75f, 0.75f}},
        {std::make_unique<MVRadialPauseMarkLeaf>(1, MVPauseMarkCaesura), {1, 0.8f, 0.6f}},
        {std::make_unique<MVRadialPauseMarkLeaf>(1, MVPauseMarkBreath), {1, 1, 1}},
        {std::make_unique<MVRadialNoteLeaf>(1, nullptr), {1, 1, 1}},
        {std::make_unique<MVRadialClefLeaf>(1, MVClefBass), {1, 1, 1}},
        {std::make_unique<MVRadialBarLineLeaf>(1, MVBarLineEnd), {1, 1, 1}},
    };
    // Taken by reference because a row holds a unique_ptr and cannot be copied. Depths count from
    // 1, hence the depth - 1 when reading the scales.
    for (const auto& c : cases)
        for (int depth = 1; depth <= 3; ++depth)
            EXPECT_FLOAT_EQ(c.leaf->GetExtraScale(depth), c.scales[depth - 1]) << depth;
}

TEST_F(MVRadialLeaves, ClefsOnAShortStaff)
{
    const struct {
        MVClefType type;
        uint32_t glyph;
        float scale, dy;
        int lines;
    } cases[] = {
        {MVClefTreble, 0, 0.5f, 0.25f, 5},   {MVClefBass, 1, 0.5f, -0.25f, 5},   {MVClefAlto, 2, 0.5f, 0, 5},
        {MVClefTenor, 2, 0.5f, -0.25f, 5},   {MVClefTreble8vb, 3, 0.5f, 0.25f, 5}, {MVClefTablature, 4, 0.3f, -0.5f, 6},
        {MVClefPercussion, 6, 0.5f, 0, 5},   {MVClefSmallTablature, 5, 0.5f, 0.5f, 5},
    };
    for (const auto& c : cases) {
        MVRadialClefLeaf leaf(1, c.type);
        const std::vector<RecordingPainter::Mark> marks = Draw(leaf, true);
        // One mark for each staff line and one for the clef, which is painted after them.
        ASSERT_EQ(marks.size(), static_cast<size_t>(c.lines + 1)) << c.type;
        for (int i = 0; i < c.lines; ++i) {
            // The lines divide the height from -0.5 to 0.5 evenly: 0.25 apart for five lines, 0.2
            // for the six of the tablature. Taking 0.01 off y below centres the 0.02 thick
            // rectangle on its line.
            const float y = -0.5f + static_cast<float>(i) / (c.lines - 1);
            // The staff stays grey although the leaf is drawn highlighted; only the clef turns
            // red.
            EXPECT_EQ(marks[i].record, "FillRect #808080ff -0.5 " + RecordingPainter::Num(y - 0.01f) + " 1 0.02");
            EXPECT_NEAR(marks[i].transform.m[0], 50, 1e-3);
        }
        const RecordingPainter::Mark& glyph = marks[c.lines];
        EXPECT_EQ(glyph.record, GlyphFill(c.glyph, kRed)) << c.type;
        EXPECT_NEAR(glyph.transform.m[0], 100 * c.scale, 1e-3);
        const LBoundingBox2T<float>& b = MVPathManager::GetInstance().GetPath(c.glyph).bounds;
        const LPointTemplate<float> origin = LeafPoint(glyph, (b.left + b.right) / 2, 0);
        EXPECT_NEAR(origin.x, 0, 1e-5) << c.type;
        // The offset is in glyph units, so it shrinks with the clef: treble gives 0.25 * 0.5 =
        // 0.125 down, tablature -0.5 * 0.3 = 0.15 up.
        EXPECT_NEAR(origin.y, c.dy * c.scale, 1e-5) << c.type;
    }
}

TEST_F(MVRadialLeaves, ClefStaffIsDrawnWithoutSmoothing)
{
    // At a small scale the staff lines are thinner than a pixel: each must
    // still show as one crisp grey row, and smoothing is back on after.
    LImagePainterImageTarget target;
    {
        LImagePainter painter(&target);
        painter.CreateContext(60, 60);
        LPaintContext& context = painter.GetPaintContext();
        // Smoothing is kept both in the graphics context and in the paint context's own flag. Both
        // are set here so that the checks after drawing can tell that both were restored.
        PGCSetShouldAntialias(context.graphicsContext, true);
        context.antiAliasing = true;
        LPaintSurface::FillRect(context, LGuiSolidBrush(LGuiColorAlpha{0xFF00, 0xFF00, 0xFF00, 255}), 0, 0, 60, 60);
        LMatrix<float> m;
        // The staff is drawn at half of this, 40 pixels to the unit, so its lines are 10 pixels
        // apart and 0.02 * 40 = 0.8 pixels thick.
        m.m[0] = m.m[5] = 80;
        m.m[12] = 30;
        m.m[13] = 30;
        MVRadialClefLeaf leaf(1, MVClefPercussion);
        leaf.DrawLeaf(context, m, false);
        EXPECT_TRUE(context.antiAliasing);
        EXPECT_TRUE(PGCGetShouldAntialias(context.graphicsContext));
    }
    // Lines at 10, 20, 30, 40 and 50, from x 10 to 50; left of the clef.
    for (int y : {10, 20, 40, 50}) {
        int rows = 0;
        for (int dy = -2; dy <= 2; ++dy) {
            const uint32_t pixel = PImageGetPixel(target.image, 14, y + dy);
            if (pixel != 0xFFFFFFFFu) {
                // An exact grey is required, since a smoothed edge would blend with the white
                // background and give some other value.
                EXPECT_EQ(pixel, 0xFF808080u) << y << " " << dy;
                ++rows;
            }
        }
        EXPECT_EQ(rows, 1) << y;
    }
}

TEST_F(MVRadialLeaves, KeyTimeAndBarLineSignatures)
{
    // C major: the natural, centred on both axes, at half scale.
    MVRadialKeySignatureLeaf c(1, MVKeyC);
    std::vector<RecordingPainter::Mark> marks = Draw(c);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].record, GlyphFill(37));
    EXPECT_NEAR(marks[0].transform.m[0], 50, 1e-3);

    // Three sharps, four flats: the count right-aligned left of the origin,
    // the accidental starting at it.
    const struct {
        MVKeyType key;
        const char* count;
        uint32_t glyph;
    } keys[] = {{static_cast<MVKeyType>(3), "3", 35}, {static_cast<MVKeyType>(11), "4", 36}};
    for (const auto& k : keys) {
        // Draw returns only the marks, and the SetFont call is counted in the painter's full list
        // of records, so this test keeps the painter itself.
        RecordingPainter painter;
        MVRadialKeySignatureLeaf leaf(1, k.key);
        leaf.DrawSymbol(painter, LeafMatrix(), true);
        EXPECT_EQ(testsupport::CountRecords(painter.records, "SetFont"), 1u);
        ASSERT_EQ(painter.marks.size(), 2u);
        EXPECT_EQ(painter.marks[0].record, std::string("DrawText #ff0000ff \"") + k.count + "\" -1.1 -0.9 0 1");
        EXPECT_NEAR(painter.marks[0].transform.m[0], 50, 1e-3);
        EXPECT_EQ(painter.marks[1].record, GlyphFill(k.glyph, kRed));
        const LBoundingBox2T<float>& b = MVPathManager::GetInstance().GetPath(k.glyph).bounds;
        // The point taken is the middle of the accidental's left edge. It must land on the origin,
        // so the count and the accidental meet there whatever the glyph's width.
        const LPointTemplate<float> corner = LeafPoint(painter.marks[1], b.left, (b.top + b.bottom) / 2);
        EXPECT_NEAR(corner.x, 0, 1e-5);
        EXPECT_NEAR(corner.y, 0, 1e-5);
    }

    // The time signature at half scale, moved up by half its height.
    MVRadialTimeSignatureLeaf time(1, MVTimeSignature{MVTimeNumbers, 3, 4});
    marks = Draw(time);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].record, "FillPath #000000ff " + DumpPath(MVPathManager::GetInstance().CheckNumberPath(3)));
    EXPECT_NEAR(marks[0].transform.m[0], 50, 1e-3);
    EXPECT_NEAR(LeafPoint(marks[1]).y, 0, 1e-5); // the beat unit starts at the middle

    // Bar lines: one filled outline 0.85 high, centred vertically; the
    // number of figures is the rectangles and dots of each type.
    const struct {
        MVBarLineType type;
        int figures;
        float dx;
    } bars[] = {
        {MVBarLineStandard, 1, 0.015f},   {MVBarLineDouble, 2, 0.09f},     {MVBarLineEnd, 2, 0.12f},
        {MVBarLineBeginRepeat, 4, 0.12f}, {MVBarLineEndRepeat, 4, 0.18f}, {MVBarLineDoubleRepeat, 7, 0.195f},
    };
    for (const auto& b : bars) {
        MVRadialBarLineLeaf leaf(1, b.type);
        marks = Draw(leaf);
        ASSERT_EQ(marks.size(), 1u);
        const std::string& r = marks[0].record;
        int figures = 0;
        // Each rectangle or dot begins its own subpath with an M in the dump. The record's prefix,
        // FillPath and the colour, has no capital M, so it adds nothing to the count.
        for (size_t at = r.find('M'); at != std::string::npos; at = r.find('M', at + 1))
            ++figures;
        EXPECT_EQ(figures, b.figures) << b.type;
        const LPointTemplate<float> origin = LeafPoint(marks[0]);
        EXPECT_NEAR(origin.x, b.dx, 1e-5);
        // Half the height of 0.85, upwards, because the outline starts at y 0 and runs down.
        EXPECT_NEAR(origin.y, -0.425f, 1e-5);
    }
    // The standard bar line's rectangle straddles the middle.
    MVRadialBarLineLeaf standard(1, MVBarLineStandard);
    LGraphicsPath expected;
    expected.AddRectangle(-0.03f, 0, 0.03f, 0.85f);
    EXPECT_EQ(Draw(standard)[0].record, "FillPath #000000ff " + DumpPath(expected));
}
