/*
 * Checks the numbers that score layout gives for notes: staff positions, stems, flipped heads,
 * ledger lines, dot and accidental room, and page and system coordinates. Most tests build a
 * one-bar score, add a note through a helper that lays it out at once, and compare the stored or
 * computed geometry with hand-worked values. Results written by the layout stay on the note, so a
 * test that changes a setting or a neighbouring voice lays the note out again before reading.
 * Lengths are in stave heights: on a five-line stave one staff position is 0.125 and y grows
 * downwards from the top line. Tests that read glyph widths load the glyphs first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/model/MVScore.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// Absolute tolerance for computed lengths, since sums and products such as 0.6 x 0.24375 are not
// exact in float. Enumerations, counts and results that must be exactly zero are compared with
// EXPECT_EQ instead.
constexpr float kTol = 1e-4f;

// Stave 0 treble, 1 bass, 2 numbered, 3 tablature; one bar.
std::unique_ptr<MVScore> MVNoteGeometryTestScore()
{
    // Stave 0 gets no Clef call and relies on the builder's default, which the tests read as
    // treble: step 37 (E4) is position 0, the bottom line, and step 41 (B4) is position 4, the
    // middle line.
    return mvtest::ScoreBuilder()
        .Part("P", {mvtest::Standard(), mvtest::Standard(), mvtest::Numbered(), mvtest::Tablature(6)})
        .Bars(1)
        .Clef(0, 1, MVClefBass)
        .Clef(0, 2, MVClefNumbered)
        .Clef(0, 3, MVClefTablature)
        .Build();
}

// Staff positions, then stem and heads, as the layout does for a note.
void MVNoteGeometryTestLayOut(MVScore& score, MVBaseNote* note)
{
    // The order matters: the stem direction, the stem length and the flipped heads are all derived
    // from the staff positions, so these must be fresh before the note layout runs.
    score.ComputePitchStaffPositions(note);
    score.ComputeNoteLayout(note);
}

// Adds a note to bar 0 and lays it out before returning it. The note stays in the score, so it can
// affect the stems of other voices in the same cell; a test that wants it gone calls _DetachNote
// and then DestroyNote. Fields changed after this call need another layout to take effect.
MVNote* MVNoteGeometryTestNote(MVScore& score, unsigned stave, unsigned voice, std::vector<mvtest::PitchSpec> steps,
                               MVNoteType type = MVNoteTypeQuarter, unsigned dots = 0, float x = 1.0f)
{
    MVNote* note = mvtest::AddNote(score, 0, stave, voice, x, type, steps, dots);
    MVNoteGeometryTestLayOut(score, note);
    return note;
}

// Lists the flags in the chord's own pitch order, which in the tests that use it runs from the
// lowest pitch to the highest whichever way the stem points.
std::vector<bool> MVNoteGeometryTestFlips(const MVBaseNote& note)
{
    std::vector<bool> out;
    for (const MVPitch* p : note.pitches)
        out.push_back(p->flipped);
    return out;
}

// Takes the width from the loaded glyph rather than from a constant, so expectations follow the
// glyph data. Call it only after LoadGlyphs has succeeded.
float MVNoteGeometryTestWidth(const char* file)
{
    return MVPathManager::GetInstance().GetPath(MVPathManager::FindGlyph(file)).bounds.GetWidth();
}

} // namespace

TEST(MVNoteGeometry, StaffPositionsByClefAndStaveType)
{
    // The same step is moved through the clefs to isolate the clef's offset. In treble a position
    // is step - 37, so C4 (35) gives -2 and B4 (41) gives 4; the treble clef sounding an octave
    // lower puts C4 seven positions higher, at -2 + 7 = 5. A clef value outside the enumeration
    // must give 0.
    auto score = MVNoteGeometryTestScore();
    struct Case {
        MVClefType clef;
        unsigned step;
        int32_t position;
    } cases[] = {
        {MVClefTreble, 35, -2},   {MVClefBass, 35, 10}, {MVClefAlto, 35, 4},
        {MVClefTenor, 35, 6},     {MVClefTreble8vb, 35, 5},
        {MVClefTreble, 41, 4},    {static_cast<MVClefType>(99), 35, 0},
    };
    for (const Case& c : cases) {
        // The clef is read from the cell when positions are computed, so it has to be set before
        // the helper adds and lays out the note.
        score->GetCell(0, 0)->clef = c.clef;
        MVNote* note = MVNoteGeometryTestNote(*score, 0, 0, {c.step});
        EXPECT_EQ(note->pitches[0]->staffPosition, c.position) << c.clef << " " << c.step;
    }
    // Numbered notation has no vertical pitch axis, so pitches fifteen steps apart both land on 0.
    MVNote* numbered = MVNoteGeometryTestNote(*score, 2, 0, {35, 50});
    EXPECT_EQ(numbered->pitches[0]->staffPosition, 0);
    EXPECT_EQ(numbered->pitches[1]->staffPosition, 0);

    // A rest keeps its middle-line position.
    MVNote* rest = mvtest::AddRest(*score, 0, 0, 1, 2.0f, MVNoteTypeQuarter);
    // Step 60 would be position 23 in treble, so a result of 4 proves that the step of a rest is
    // ignored.
    rest->pitches[0]->step = 60;
    score->ComputePitchStaffPositions(rest);
    EXPECT_EQ(rest->pitches[0]->staffPosition, 4);
}

TEST(MVNoteGeometry, StemDirectionByPitchVoiceAndUser)
{
    auto score = MVNoteGeometryTestScore();
    // C major triad up; B4 alone down (as far above the middle as below).
    MVNote* triad = MVNoteGeometryTestNote(*score, 0, 0, {35, 37, 39});
    EXPECT_EQ(triad->stemOrientation, MVOrientationUp);
    // The triad must leave the voice before B4 is tested, so that each direction is decided by one
    // chord alone. B4 sits exactly on position 4, and this tie goes down.
    score->_DetachNote(triad);
    score->DestroyNote(triad);
    MVNote* b4 = MVNoteGeometryTestNote(*score, 0, 0, {41});
    EXPECT_EQ(b4->stemOrientation, MVOrientationDown);

    // A second voice decides by parity, whatever the pitches.
    MVNote* low = MVNoteGeometryTestNote(*score, 0, 1, {30});
    // Adding a second voice does not update notes that are already laid out. Without this call b4
    // would still hold the downward stem it got while it was alone. The same holds after the
    // second voice is removed below.
    MVNoteGeometryTestLayOut(*score, b4);
    EXPECT_EQ(b4->stemOrientation, MVOrientationUp);
    EXPECT_EQ(low->stemOrientation, MVOrientationDown);
    score->_DetachNote(low);
    score->DestroyNote(low);
    MVNoteGeometryTestLayOut(*score, b4);
    EXPECT_EQ(b4->stemOrientation, MVOrientationDown);

    // The stems-by-voice setting applies to a voice alone.
    MVNote* alone = MVNoteGeometryTestNote(*score, 1, 1, {10});
    EXPECT_EQ(alone->stemOrientation, MVOrientationUp);
    score->bVoiceStemDirections = true;
    MVNoteGeometryTestLayOut(*score, alone);
    EXPECT_EQ(alone->stemOrientation, MVOrientationDown);
    score->bVoiceStemDirections = false;

    // The user's direction wins.
    b4->bStemFixed = true;
    b4->fixedStemOrientation = MVOrientationUp;
    MVNoteGeometryTestLayOut(*score, b4);
    EXPECT_EQ(b4->stemOrientation, MVOrientationUp);
    EXPECT_EQ(b4->GetStemActualOrientation(), MVOrientationUp);

    // Numbered staves always answer down.
    MVNote* numbered = MVNoteGeometryTestNote(*score, 2, 0, {35});
    EXPECT_EQ(numbered->GetStemOrientation(), MVOrientationDown);
    EXPECT_EQ(numbered->GetBeamOrientation(), MVOrientationDown);
    EXPECT_EQ(b4->GetBeamOrientation(), MVOrientationAuto);
    EXPECT_EQ(score->ComputeGraceStemOrientation(numbered), MVOrientationDown);

    // An undecided note falls back on its voice; a grace note stays undecided.
    b4->bStemFixed = false;
    // Written directly, with no layout afterwards, to reach the fallback. Voice 0 gives up
    // although the pitch rule would give down for B4.
    b4->stemOrientation = MVOrientationAuto;
    EXPECT_EQ(b4->GetStemActualOrientation(), MVOrientationUp);
    MVGraceNote* grace = mvtest::AddGraceNote(*score, b4, {41});
    grace->stemOrientation = MVOrientationAuto;
    EXPECT_EQ(grace->GetStemActualOrientation(), MVOrientationAuto);
    // The layout then settles the grace note: up, although the same pitch on a normal note points
    // down, and 0.6 x 0.875 = 0.525 long.
    MVNoteGeometryTestLayOut(*score, grace);
    EXPECT_EQ(grace->stemOrientation, MVOrientationUp);
    EXPECT_NEAR(grace->stemLength, 0.525f, kTol);
}

TEST(MVNoteGeometry, StemLength)
{
    auto score = MVNoteGeometryTestScore();
    // The shortest plain stem is seven positions, 7 x 0.125 = 0.875. An unbeamed stem grows when
    // that would not reach the middle line: from position 14 down to 4 is ten positions, or 1.25.
    // Short note values and tremolo strokes need further length, and the beamed flag removes the
    // stretch to the middle line.
    struct Case {
        unsigned step;
        MVNoteType type;
        int32_t tremolo;
        bool beamed;
        float length;
    } cases[] = {
        {51, MVNoteTypeQuarter, 0, false, 1.25f},          // position 14, down to the middle line
        {51, MVNoteTypeQuarter, 0, true, 0.875f},          // beamed keeps 7 steps
        {41, MVNoteTypeSixtyFourth, 0, false, 1.0f},       // 8 steps
        {41, MVNoteTypeThirtySecond, 0, false, 0.875f},    // 7 steps
        {41, MVNoteTypeQuarter, 3, false, 0.875f},         // 0.5 + 2 x 0.1875
        {41, MVNoteTypeEighth, 3, false, 1.02375f},        // one flag more
        {41, MVNoteTypeEighth, 3, true, 1.0f},             // 0.125 + 0.5 + 0.375
        {41, MVNoteTypeQuarter, 12, false, 0.875f},        // two-note type without partner
    };
    for (const Case& c : cases) {
        MVNote* note = MVNoteGeometryTestNote(*score, 0, 0, {c.step}, c.type);
        // The helper has already laid the note out without a tremolo, so the layout is repeated
        // once the mark is attached. The tremolo points back to its note, and the test hands it to
        // the note's marks without deleting it itself.
        if (c.tremolo) {
            MVTremolo* tremolo = new MVTremolo;
            tremolo->type = static_cast<MVTremoloType>(c.tremolo);
            tremolo->note = note;
            note->EditMarks()->tremolo = tremolo;
        }
        MVNoteGeometryTestLayOut(*score, note);
        EXPECT_NEAR(MVComputeStemLength(note, c.beamed), c.length, kTol) << c.step << " " << c.type;
        // Each case removes its note so that the next one is alone in the cell and its stem is
        // again decided by pitch.
        score->_DetachNote(note);
        score->DestroyNote(note);
    }
    // A low note with the stem up reaches the middle line too.
    MVNote* low = MVNoteGeometryTestNote(*score, 0, 0, {27});
    EXPECT_EQ(low->stemOrientation, MVOrientationUp);
    EXPECT_NEAR(low->stemLength, 1.75f, kTol);
    EXPECT_EQ(low->pitches[0]->staffPosition, -10);

    // Rests and whole notes keep the plain stem.
    MVNote* whole = MVNoteGeometryTestNote(*score, 0, 1, {51}, MVNoteTypeWhole);
    EXPECT_NEAR(whole->stemLength, 0.875f, kTol);
    MVNote* numbered = MVNoteGeometryTestNote(*score, 2, 0, {35});
    EXPECT_NEAR(numbered->stemLength, 0.5f, kTol);
    MVNote* tab = MVNoteGeometryTestNote(*score, 3, 0, {70});
    EXPECT_NEAR(MVComputeStemLength(tab, false), 0.875f, kTol);
}

TEST(MVNoteGeometry, FlippedHeadsInSeconds)
{
    auto score = MVNoteGeometryTestScore();
    // Heads are walked from the end of the chord opposite the stem's tip: upwards from the bottom
    // when the stem is up, downwards from the top when it is down. A head one position from its
    // neighbour flips if that neighbour did not, so clusters alternate. At 6 7 8 9 with the stem
    // down, 9 stays, 8 flips, 7 stays and 6 flips, which reads {true, false, true, false} from the
    // bottom.
    struct Case {
        std::vector<mvtest::PitchSpec> steps;
        unsigned stave;
        std::vector<bool> flipped;
    } cases[] = {
        {{37, 38, 39}, 0, {false, true, false}},             // positions 0 1 2, stem up
        {{37, 38, 39, 40}, 0, {false, true, false, true}},   // 0 1 2 3
        {{43, 44, 45}, 0, {false, true, false}},             // 6 7 8, stem down from the top
        {{43, 44, 45, 46}, 0, {true, false, true, false}},   // 6 7 8 9 down: second and fourth from the top
        {{37, 39, 40}, 0, {false, false, true}},             // a third, then a second
        {{37, 38}, 2, {false, false}},                       // numbered: never
    };
    for (const Case& c : cases) {
        MVNote* note = MVNoteGeometryTestNote(*score, c.stave, 0, c.steps);
        EXPECT_EQ(MVNoteGeometryTestFlips(*note), c.flipped) << c.steps.size() << " on " << c.stave;
        score->_DetachNote(note);
        score->DestroyNote(note);
    }
}

TEST(MVNoteGeometry, LedgerLines)
{
    auto score = MVNoteGeometryTestScore();
    // One buffer is shared by the checks below. As its count must equal that of the latest note
    // alone, each call has to replace the old contents, not append to them.
    LVector<float> lines;
    struct Line {
        float left, right, y;
    };
    // Lines are stored as triples of left, right and y, where left and right are relative to the
    // note and y to the top line. A failed ASSERT in here leaves only the lambda; the test itself
    // goes on.
    auto check = [&](const MVBaseNote* note, std::vector<Line> want) {
        ASSERT_EQ(note->ComputeLedgerLines(lines), want.size());
        ASSERT_EQ(lines.GetCount(), want.size() * 3);
        for (size_t k = 0; k < want.size(); ++k) {
            EXPECT_NEAR(lines[3 * k], want[k].left, kTol) << k;
            EXPECT_NEAR(lines[3 * k + 1], want[k].right, kTol) << k;
            EXPECT_NEAR(lines[3 * k + 2], want[k].y, kTol) << k;
        }
    };
    // Position 13 with the stem down: lines at 10 and 12.
    MVNote* high = MVNoteGeometryTestNote(*score, 0, 0, {50});
    ASSERT_EQ(high->stemOrientation, MVOrientationDown);
    check(high, {{-0.24375f, 0.24375f, -0.25f}, {-0.24375f, 0.24375f, -0.5f}});
    // A grace note's lines are 0.6 as wide (its stem is up).
    MVGraceNote* grace = mvtest::AddGraceNote(*score, high, {50});
    MVNoteGeometryTestLayOut(*score, grace);
    check(grace, {{-0.14625f, 0.14625f, -0.25f}, {-0.14625f, 0.14625f, -0.5f}});
    // Below: C4 and A3.
    MVNote* c4 = MVNoteGeometryTestNote(*score, 0, 1, {35});
    check(c4, {{-0.24375f, 0.24375f, 1.25f}});
    score->_DetachNote(c4);
    score->DestroyNote(c4);
    MVNote* a3 = MVNoteGeometryTestNote(*score, 0, 1, {33});
    check(a3, {{-0.24375f, 0.24375f, 1.25f}, {-0.24375f, 0.24375f, 1.5f}});
    // A second below the stave: the flipped head widens the line to the right.
    MVNote* second = MVNoteGeometryTestNote(*score, 0, 2, {34, 35});
    ASSERT_EQ(MVNoteGeometryTestFlips(*second), (std::vector<bool>{false, true}));
    check(second, {{-0.24375f, 0.56875f, 1.25f}});
    // Inside the stave and on tablature: none.
    EXPECT_EQ(MVNoteGeometryTestNote(*score, 0, 3, {41})->ComputeLedgerLines(lines), 0u);
    EXPECT_EQ(MVNoteGeometryTestNote(*score, 3, 0, {20})->ComputeLedgerLines(lines), 0u);

    // Fourteen lines grow the buffer in blocks of five triples and keep
    // the first lines written.
    LVector<float> grown;
    // Step 74 is position 37, giving lines at 10, 12, up to 36, which is 14 triples or 42 floats.
    // Blocks of 15 floats round that up to a capacity of 45. Index 2 is the y of the first line
    // and index 41 that of the last, 1 - 36 x 0.125 = -3.5.
    MVNote* top = MVNoteGeometryTestNote(*score, 0, 0, {74}, MVNoteTypeQuarter, 0, 3.0f);
    ASSERT_EQ(top->ComputeLedgerLines(grown), 14u);
    EXPECT_EQ(grown.GetCapacity(), 45u);
    EXPECT_NEAR(grown[2], -0.25f, kTol);
    EXPECT_NEAR(grown[41], -3.5f, kTol);
}

TEST(MVNoteGeometry, DotsSpace)
{
    auto score = MVNoteGeometryTestScore();
    // On standard staves one dot takes 0.3125 and each further dot 0.125, so three dots on a half
    // note take 0.5625; a flag on an upward stem adds 0.15. On numbered staves length is shown by
    // dashes of 0.4875 and dots of 0.325. A whole note with three dots lasts 7.5 beats: the digit,
    // six dashes and one dot for the remaining half beat, 6 x 0.4875 + 0.325 = 3.25.
    struct Case {
        unsigned stave;
        bool rest;
        MVNoteType type;
        unsigned dots;
        unsigned step;
        float space;
    } cases[] = {
        {0, false, MVNoteTypeQuarter, 0, 35, 0.0f},
        {0, true, MVNoteTypeQuarter, 1, 0, 0.3125f},
        {0, true, MVNoteTypeWhole, 2, 0, 0.5375f},
        {0, true, MVNoteTypeSixtyFourth, 1, 0, 0.4625f},
        {0, false, MVNoteTypeEighth, 1, 35, 0.4625f},            // stem up: room for the flag
        {0, false, MVNoteTypeEighth, 1, 50, 0.3125f},            // stem down
        {0, false, MVNoteTypeHalf, 3, 35, 0.5625f},
        {2, false, MVNoteTypeHalf, 1, 35, 0.975f},               // two dashes, no dot
        {2, false, MVNoteTypeHalf, 0, 35, 0.4875f},              // one dash
        {2, false, MVNoteTypeWhole, 0, 35, 1.4625f},
        {2, false, MVNoteTypeWhole, 3, 35, 3.25f},               // six dashes and one dot
        {2, false, MVNoteTypeQuarter, 2, 35, 0.65f},
        {2, false, MVNoteTypeQuarter, 4, 35, 0.0f},              // too many dots show none
        {0, false, static_cast<MVNoteType>(9), 1, 35, -0.0375f},
        {0, false, MVNoteTypeDoubleWhole, 1, 35, 0.3125f},
    };
    for (const Case& c : cases) {
        MVNote* note = c.rest ? mvtest::AddRest(*score, 0, c.stave, 0, 1.0f, c.type)
                              : MVNoteGeometryTestNote(*score, c.stave, 0, {c.step}, c.type);
        // The dots are set here for rests and notes alike, and the note is laid out again before
        // the space is read, because the flag's share depends on the stem direction.
        note->dots = c.dots;
        MVNoteGeometryTestLayOut(*score, note);
        EXPECT_NEAR(note->GetDotsSpace(), c.space, kTol) << c.stave << " " << c.type << " " << c.dots;
        score->_DetachNote(note);
        score->DestroyNote(note);
    }
}

TEST(MVNoteGeometry, HorizontalRoom)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = MVNoteGeometryTestScore();
    const float head = MVNoteGeometryTestWidth("note-head-quarter-and-shorter.txt");
    const float sharp = MVNoteGeometryTestWidth("sharp.txt");
    float right = 0;

    // A third or more lies between these heads, so none flips and the column is one head wide,
    // centred on the note's x. The result is the left edge; the right edge comes back through the
    // argument.
    MVNote* plain = MVNoteGeometryTestNote(*score, 0, 0, {35, {39, MVAccidentalSharp}});
    EXPECT_NEAR(plain->GetNoteHeadHorizontalSpace(right), -head / 2, kTol);
    EXPECT_NEAR(right, head / 2, kTol);
    EXPECT_NEAR(plain->GetAccidentalSpace(), sharp, kTol);
    // An accidental moved further left widens the room by exactly its offset.
    plain->pitches[1]->accidentalOffset = 0.25f;
    EXPECT_NEAR(plain->GetAccidentalSpace(), sharp + 0.25f, kTol);
    EXPECT_NEAR(plain->GetStemPositionX(), 0.1525f, kTol);
    // The expected span is the distance in steps plus two: 39 - 35 + 2 = 6 here, and 34 - 33 + 2 =
    // 3 for the second further down.
    EXPECT_EQ(plain->ComputeSpan(), 6u);

    // A second widens the heads on the stem's side of the flipped head.
    MVNote* up = MVNoteGeometryTestNote(*score, 1, 0, {27, 28});
    EXPECT_NEAR(up->GetNoteHeadHorizontalSpace(right), -head / 2, kTol);
    EXPECT_NEAR(right, head / 2 + head - 0.02f, kTol);
    MVNote* down = MVNoteGeometryTestNote(*score, 1, 0, {33, 34}, MVNoteTypeQuarter, 0, 2.0f);
    EXPECT_NEAR(down->GetNoteHeadHorizontalSpace(right), -head / 2 - (head - 0.02f), kTol);
    EXPECT_NEAR(right, head / 2, kTol);
    EXPECT_NEAR(down->GetStemPositionX(), -0.1525f, kTol);
    EXPECT_EQ(down->ComputeSpan(), 3u);

    MVNote* tab = MVNoteGeometryTestNote(*score, 3, 0, {{40, MVAccidentalSharp}});
    EXPECT_NEAR(tab->GetNoteHeadHorizontalSpace(right), -0.1625f, kTol);
    EXPECT_NEAR(right, 0.1625f, kTol);
    // The pitch carries a sharp, but tablature reserves no room for accidentals and has no stem
    // offset.
    EXPECT_EQ(tab->GetAccidentalSpace(), 0.0f);
    EXPECT_EQ(tab->GetStemPositionX(), 0.0f);
    MVNote* numbered = MVNoteGeometryTestNote(*score, 2, 0, {35});
    EXPECT_EQ(numbered->GetStemPositionX(), 0.0f);

    // Grace chain: the sharp of the nearer grace note counts 0.6 times.
    EXPECT_EQ(plain->GetGraceNoteSpace(), 0.0f);
    MVGraceNote* near = mvtest::AddGraceNote(*score, plain, {{36, MVAccidentalSharp}});
    mvtest::AddGraceNote(*score, plain, {36});
    MVNoteGeometryTestLayOut(*score, near);
    // The main note's room adds up the whole chain, while the nearer grace note answers only for
    // what stands beyond it, 0.4095. That number is 0.6 x 0.6825.
    EXPECT_NEAR(plain->GetGraceNoteSpace(), sharp * 0.6f + 0.4095f + 0.6825f, kTol);
    EXPECT_NEAR(near->GetGraceNoteSpace(), 0.4095f, kTol);
    // The grace stem offset has its own value: scaling the normal 0.1525 by 0.6 would give 0.0915,
    // not 0.0875.
    EXPECT_NEAR(near->GetStemPositionX(), 0.0875f, kTol);
}

TEST(MVNoteGeometry, PitchRelativeGeometry)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = MVNoteGeometryTestScore();
    const float head = MVNoteGeometryTestWidth("note-head-quarter-and-shorter.txt");
    const float sharp = MVNoteGeometryTestWidth("sharp.txt");

    MVNote* second = MVNoteGeometryTestNote(*score, 0, 0, {37, {38, MVAccidentalSharp}});
    LBoundingBox2T<float> box;
    LPointTemplate<float> at = second->pitches[1]->ComputeNoteheadPositionRelative(&box);
    // The stem is up, so the upper head of the second flips to the right by 0.305, twice the stem
    // offset of 0.1525. Its position 1 gives y = 1 - 0.125 = 0.875.
    EXPECT_NEAR(at.x, 0.305f, kTol);
    EXPECT_NEAR(at.y, 0.875f, kTol);
    EXPECT_NEAR(box.left, 0.305f - head / 2, kTol);
    EXPECT_NEAR(box.GetWidth(), head, kTol);
    at = second->pitches[0]->ComputeNoteheadPositionRelative();
    EXPECT_NEAR(at.x, 0.0f, kTol);
    EXPECT_NEAR(at.y, 1.0f, kTol);

    const float x = second->pitches[1]->ComputeAccidentalPositionRelative(&box);
    // The accidental is placed from the unflipped column, not from its own head: half a head, a
    // gap of 0.065 and then the width of the sharp. Although this head is shifted right, its sharp
    // stays left of both heads.
    EXPECT_NEAR(x, -(sharp + 0.065f + head * 0.5f), kTol);
    EXPECT_NEAR(box.left, x, kTol);
    EXPECT_NEAR(box.GetWidth(), sharp, kTol);
    const LPointTemplate<float> picking = second->pitches[1]->ComputeLeftPickingPositionRelative();
    // The picking sign goes one further head width to the left of the accidental. For the pitch
    // without an accidental only the sharp's width drops out.
    EXPECT_NEAR(picking.x, -(head * 1.5f + 0.065f + sharp), kTol);
    EXPECT_NEAR(picking.y, 0.1875f, kTol);
    EXPECT_NEAR(second->pitches[0]->ComputeLeftPickingPositionRelative().x, -(head * 1.5f + 0.065f), kTol);

    // Grace notes: 0.6 times the heads and accidentals.
    MVGraceNote* grace = mvtest::AddGraceNote(*score, second, {{38, MVAccidentalSharp}});
    MVNoteGeometryTestLayOut(*score, grace);
    EXPECT_NEAR(grace->pitches[0]->ComputeAccidentalPositionRelative(&box), x * 0.6f, kTol);
    EXPECT_NEAR(box.GetWidth(), sharp * 0.6f, kTol);
    grace->pitches[0]->ComputeNoteheadPositionRelative(&box);
    EXPECT_NEAR(box.GetWidth(), head * 0.6f, kTol);

    // A rest stands half a stave height higher than its position.
    MVNote* rest = mvtest::AddRest(*score, 0, 0, 1, 2.0f, MVNoteTypeQuarter);
    EXPECT_NEAR(rest->pitches[0]->ComputeNoteheadPositionRelative().y, 0.0f, kTol);
    EXPECT_NEAR(MVPitchStaveHeightFromPosition(rest->pitches[0]), 0.5f, kTol);
}

TEST(MVNoteGeometry, PageAndSystemPositions)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::ScoreBuilder()
                     .Part("P", {mvtest::Standard(), mvtest::Numbered()})
                     .Bars(2)
                     .Clef(0, 1, MVClefNumbered)
                     .Systems(2)
                     .Note(1, 0, 0, 1.0f, MVNoteTypeEighth, {{37}, {38}})
                     .Note(1, 1, 0, 1.0f, MVNoteTypeEighth, {35})
                     .Build();
    const MVCell* cell = score->GetCell(1, 0);
    ASSERT_NE(cell->bar->system, nullptr);
    const MVNote* note = cell->voices[0].notes.GetHead();
    ASSERT_NE(note, nullptr);
    // Turns stave heights into page units. Page positions below are scaled by it, while the
    // positions within the system are left in stave heights.
    const float u = score->staveHeight;
    const MVBar* bar = cell->bar;
    // The note's x counts from the end of the bar's leading signs, so their widths are added
    // before the note's own 1.0.
    const float header = bar->clefWidth + bar->keyWidth + bar->timeWidth + bar->repeatMargin;

    const LPointTemplate<float> e4 = note->pitches[0]->ComputePosition();
    const LPointTemplate<float> f4 = note->pitches[1]->ComputePosition();
    EXPECT_NEAR(e4.x, cell->pageX + (header + 1.0f) * u, kTol);
    // E4 is position 0, the bottom line, so it lies one full stave height below the cell's top. F4
    // is one position higher, 0.125 less, and shifted right as the flipped head of the second.
    EXPECT_NEAR(e4.y, cell->pageY + u, kTol);
    EXPECT_NEAR(f4.x - e4.x, 0.305f * u, kTol);
    EXPECT_NEAR(e4.y - f4.y, 0.125f * u, kTol);

    EXPECT_NEAR(score->ComputeNoteOffsetHInSystem(note), bar->systemX + header + 1.0f, kTol);
    const float top = score->ComputeNoteOffsetVInSystem(note);
    EXPECT_NEAR(top, bar->system->ComputeStaveOffset(0), kTol);
    EXPECT_NEAR(score->ComputePitchYPositionInSystem(note->pitches[1]), top + 0.875f, kTol);

    // Right-hand letters above the chord stack from the lowest pitch;
    // the stem is up, so they clear it and then the top line.
    note->pitches[0]->fingering = static_cast<MVFingerPickingType>(6);
    note->pitches[1]->fingering = static_cast<MVFingerPickingType>(7);
    // Smaller y is higher on the page, so fmin picks whichever limit is further up: the tip of the
    // stem or 0.25 above the top line. With a stem of 0.875 from F4 the tip is level with the top
    // line, and the margin decides.
    const float above = std::fmin(f4.y - note->stemLength * u, cell->pageY - 0.25f * u);
    EXPECT_NEAR(note->pitches[0]->GetSymbolPosition(1).y, above, kTol);
    EXPECT_NEAR(note->pitches[1]->GetSymbolPosition(1).y, above - 0.3125f * u, kTol);
    EXPECT_NEAR(note->pitches[1]->GetSymbolPosition(1).x, f4.x, kTol);
    // Dots below: at least 1.25 below the top line.
    EXPECT_NEAR(note->pitches[0]->GetSymbolPosition(3).y, cell->pageY + 1.25f * u, kTol);
    EXPECT_EQ(note->pitches[0]->GetSymbolPosition(2).y, 0.0f);

    // Octave dots of numbered notation go below an eighth's underline.
    const MVCell* numberedCell = score->GetCell(1, 1);
    const MVNote* digit = numberedCell->voices[0].notes.GetHead();
    EXPECT_NEAR(digit->pitches[0]->ComputeOctaveDotsPositionY(1), numberedCell->pageY, kTol);
    EXPECT_NEAR(digit->pitches[0]->ComputeOctaveDotsPositionY(-1), numberedCell->pageY + u + 0.15625f * u, kTol);
}

TEST(MVNoteGeometry, DamagedInputGivesDefinedResults)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    // A pitch without a note.
    MVPitch* lone = MVScore::CreatePitch(35, MVAccidentalSharp, 78);
    // Filled with non-zero values so that the comparison below proves the box is reset and not
    // merely left alone.
    LBoundingBox2T<float> box{1, 1, 2, 2};
    EXPECT_EQ(lone->ComputeNoteheadPositionRelative(&box), (LPointTemplate<float>{}));
    EXPECT_TRUE(box == (LBoundingBox2T<float>{}));
    EXPECT_TRUE(std::isfinite(lone->ComputeAccidentalPositionRelative(&box)));
    EXPECT_EQ(lone->ComputePosition(), (LPointTemplate<float>{}));
    EXPECT_EQ(lone->GetSymbolPosition(1), (LPointTemplate<float>{}));
    EXPECT_EQ(lone->ComputeOctaveDotsPositionY(-1), 0.0f);
    EXPECT_EQ(MVPitchStaveHeightFromPosition(lone), 0.0f);
    EXPECT_EQ(MVPitchStaveHeightFromPosition(nullptr), 0.0f);
    // This pitch was never attached to a note, so the test has to delete it itself.
    delete lone;

    MVScore score;
    // A note without cell, without pitches, of a type outside 0-6.
    MVNote* empty = MVScore::CreateNote();
    score.ComputePitchStaffPositions(empty);
    score.ComputeNoteLayout(empty);
    LVector<float> lines;
    EXPECT_EQ(empty->ComputeLedgerLines(lines), 0u);
    EXPECT_EQ(empty->ComputeSpan(), 0u);
    LArray<float> previous;
    score.AutoPlaceAccidentals(empty, &previous);
    score.AutoPlaceAccidentals(nullptr, &previous);
    EXPECT_EQ(score.ComputeNoteOffsetHInSystem(empty), 0.0f);
    EXPECT_EQ(score.ComputeNoteOffsetVInSystem(nullptr), 0.0f);
    EXPECT_EQ(score.ComputePitchYPositionInSystem(nullptr), 0.0f);
    EXPECT_NEAR(MVComputeStemLength(nullptr, false), 0.875f, kTol);
    delete empty;

    // The range includes both ends of int, which would break a table lookup or a shift by the note
    // type. The minimum is written as a subtraction because 2147483648 does not fit in an int as a
    // literal.
    for (int type : {-5, 7, 1000, -2147483647 - 1, 2147483647}) {
        MVNote* odd = MVScore::CreateNote();
        odd->noteType = static_cast<MVNoteType>(type);
        odd->dots = 2;
        score.AttachPitch(MVScore::CreatePitch(35, MVAccidentalFlat, 78), odd);
        score.ComputePitchStaffPositions(odd);
        score.ComputeNoteLayout(odd);
        float right = 0;
        EXPECT_TRUE(std::isfinite(odd->GetNoteHeadHorizontalSpace(right)));
        EXPECT_TRUE(std::isfinite(right));
        EXPECT_TRUE(std::isfinite(odd->GetDotsSpace()));
        EXPECT_TRUE(std::isfinite(MVComputeStemLength(odd, false)));
        EXPECT_TRUE(std::isfinite(MVComputeStemLength(odd, true)));
        EXPECT_TRUE(std::isfinite(odd->pitches[0]->ComputeAccidentalPositionRelative()));
        EXPECT_TRUE(std::isfinite(odd->pitches[0]->ComputeNoteheadPositionRelative(&box).x));
        // Staff positions were never computed: no ledger lines.
        EXPECT_EQ(odd->ComputeLedgerLines(lines), 0u);
        delete odd;
    }

    // Staves of no and of one line.
    auto built = MVNoteGeometryTestScore();
    MVStave* stave = built->GetStave(0);
    MVNote* note = MVNoteGeometryTestNote(*built, 0, 0, {50});
    MVNote* rest = mvtest::AddRest(*built, 0, 0, 1, 2.0f, MVNoteTypeQuarter);
    // With fewer than two lines there is no spacing to derive a height from, so the position is
    // ignored: step 50 would otherwise be at position 13, far above the stave. The rest keeps its
    // lift of half a stave height, hence 0 - 0.5 = -0.5 and 0.5 - 0.5 = 0.
    struct Case {
        uint32_t lines;
        float noteY;
        float restY;
    } cases[] = {{0, 0.0f, -0.5f}, {1, 0.5f, 0.0f}};
    for (const Case& c : cases) {
        stave->lineCount = c.lines;
        EXPECT_EQ(MVPitchStaveHeightFromPosition(note->pitches[0]), c.noteY);
        EXPECT_EQ(note->pitches[0]->ComputeNoteheadPositionRelative().y, c.noteY);
        EXPECT_EQ(rest->pitches[0]->ComputeNoteheadPositionRelative().y, c.restY);
        EXPECT_TRUE(std::isfinite(built->ComputePitchYPositionInSystem(note->pitches[0])));
    }
}

TEST(MVNoteGeometry, TablatureAndPercussionPositions)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("G", {mvtest::Tablature(6), mvtest::Percussion()})
                     .Bars(1)
                     .Clef(0, 0, MVClefTablature)
                     .Clef(0, 1, MVClefPercussion)
                     .Build();
    const MVStave* tab = score->GetStave(0);
    // The stored string is the preferred one; the position is twice the
    // string the stave picks, and tabPosition follows it. C4 on a guitar:
    // string 4 when free to choose, a playable stored string is kept.
    const int32_t stores[] = {-1, 0, 4, 10};
    const int32_t positions[] = {8, 0, 4, 8};
    for (int i = 0; i < 4; ++i) {
        const int32_t stored = stores[i];
        MVNote* note = mvtest::AddNote(*score, 0, 0, 0, 1.0f, MVNoteTypeQuarter, {35});
        note->pitches[0]->tabPosition = stored;
        score->ComputePitchStaffPositions(note);
        // The string is passed in as a wish and comes back as the stave's choice, with -1 meaning
        // no wish. The literal table and the stave's own answer are both checked, so a failure
        // shows whether the stave or the note's position is off.
        int32_t string = stored < 0 ? -1 : stored / 2;
        tab->GetStringFretFromSemitone(MVComputePitchSemitone(note->pitches[0], 0), string);
        const int32_t want = string < 0 || string >= 6 ? 0 : 2 * string;
        EXPECT_EQ(want, positions[i]) << stored;
        EXPECT_EQ(note->pitches[0]->staffPosition, want) << stored;
        EXPECT_EQ(note->pitches[0]->tabPosition, want) << stored;
        score->_DetachNote(note);
        score->DestroyNote(note);
    }
    // Percussion: the drum kit's place of the sound (bass drum, snare,
    // closed hi-hat); no accidental counts as natural.
    const MVStave* drums = score->GetStave(1);
    const mvtest::PitchSpec sounds[] = {{21}, {22}, {24, MVAccidentalSharp}};
    const int32_t places[] = {1, 5, 9};
    for (int i = 0; i < 3; ++i) {
        const mvtest::PitchSpec& pitch = sounds[i];
        MVNote* note = mvtest::AddNote(*score, 0, 1, 0, 1.0f, MVNoteTypeQuarter, {pitch});
        score->ComputePitchStaffPositions(note);
        // A value that is none of the expected places, so a lookup that finds no match cannot pass
        // by accident.
        int32_t want = -99;
        const MVAccidentalType accidental = pitch.accidental == MVAccidentalNone ? MVAccidentalNatural : pitch.accidental;
        drums->MatchPercussionStavePositionFromSemitone(score.get(), MVNoteSemitone(pitch.step, accidental, 0), want);
        EXPECT_EQ(want, places[i]) << pitch.step;
        EXPECT_EQ(note->pitches[0]->staffPosition, want) << pitch.step;
        score->_DetachNote(note);
        score->DestroyNote(note);
    }
}

// The pitches of a tablature chord never share a string: a pitch keeps a
// playable string it asks for unless an earlier pitch of the chord holds
// it; the others go to the free string with the lowest fret. E4 and F4 on
// a guitar both take the top string (position 10) when free to choose.
TEST(MVNoteGeometry, TablatureChordsTakeOneStringEach)
{
    // A pitch with a playable wish goes before one that is free to choose: with {-1, 10} F4 keeps
    // the top string, and E4, though lower in the chord, moves to position 8. With three free
    // pitches E4 takes the open top string, F4 the next at 8 and G4 the one after at 6.
    struct Case {
        const char* what;
        std::vector<int32_t> asked;    // E4, F4 (and G4)
        std::vector<int32_t> expected; // their positions after the layout
    } const cases[] = {
        {"both free to choose", {-1, -1}, {10, 8}},
        {"both ask the top string", {10, 10}, {10, 8}},
        {"F4 asks the top string, E4 chooses", {-1, 10}, {8, 10}},
        {"each asks its own", {8, 10}, {8, 10}},
        {"three free to choose", {-1, -1, -1}, {10, 8, 6}},
        {"E4 asks a string too low for it", {0, 10}, {8, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new score for each case, so that no string chosen earlier can influence the next
        // layout.
        auto score = mvtest::ScoreBuilder().Part("G", {mvtest::Tablature(6)}).Bars(1).Clef(0, 0, MVClefTablature).Build();
        std::vector<mvtest::PitchSpec> chord = {{37}, {38}};
        if (c.asked.size() > 2)
            chord.push_back({39});
        MVNote* note = mvtest::AddNote(*score, 0, 0, 0, 1.0f, MVNoteTypeQuarter, chord);
        ASSERT_EQ(note->pitches.GetCount(), c.asked.size());
        // The pointers are taken before the layout because it may reorder the pitches in the
        // chord; an index into note->pitches could name another pitch afterwards.
        std::vector<MVPitch*> pitches;
        for (uint64_t i = 0; i < note->pitches.GetCount(); ++i)
            pitches.push_back(note->pitches[i]);
        // By step: the chord's own order follows the strings.
        std::sort(pitches.begin(), pitches.end(), [](const MVPitch* a, const MVPitch* b) { return a->step < b->step; });
        for (size_t i = 0; i < pitches.size(); ++i)
            pitches[i]->tabPosition = c.asked[i];
        // Here the strings are assigned by the full layout, not by the helper used above. The
        // voice is marked as changed and the layout as dirty first, because the wishes were
        // written straight into the pitches.
        note->GetVoice()->MarkChanged();
        score->bLayoutDirty = true;
        score->CommitChange();
        for (size_t i = 0; i < pitches.size(); ++i) {
            EXPECT_EQ(pitches[i]->tabPosition, c.expected[i]) << "step " << pitches[i]->step;
            EXPECT_EQ(pitches[i]->staffPosition, c.expected[i]) << "step " << pitches[i]->step;
        }
    }
}
