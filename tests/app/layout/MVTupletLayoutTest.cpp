/*
 * Checks how a score lays out tuplets: the side they stand on, whether a bracket and which kind of
 * number they show, their heights, and how they split at a system break. The tests build a small
 * score, attach a tuplet between two of its notes and read the tuplet's fields back after
 * CommitChange, which runs the layout. Expected heights are worked out from the notes' staff
 * positions and stem lengths, so they follow the score instead of being fixed numbers. Later edits
 * to fields need the dirty flag and another commit before new results can be read.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/MVScore.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/MVConnectionFixtures.h"

namespace {

// G4 in the treble clef: staff position 2, stems up.
constexpr unsigned kStepG4 = 39;
// A5: staff position 10, stems down.
constexpr unsigned kStepA5 = 46;

// Only the type is required: {MVNoteTypeEighth} is a sounding G4, and a step given together with
// rest set to true is ignored by MakeScore.
struct Item {
    MVNoteType type;
    unsigned step = kStepG4;
    bool rest = false;
};

// One stave; each bar holds its items one after another from 0.5, 0.5
// apart, in voice 0.
std::unique_ptr<MVScore> MakeScore(const std::vector<std::vector<Item>>& bars, unsigned barsPerSystem = 0,
                                   mvtest::StaveSpec stave = mvtest::Standard())
{
    mvtest::ScoreBuilder builder;
    builder.Part("Piano", {stave}).Bars(static_cast<unsigned>(bars.size()));
    // Zero leaves the builder's own division into systems untouched.
    if (barsPerSystem)
        builder.Systems(barsPerSystem);
    for (unsigned b = 0; b < bars.size(); ++b)
        for (unsigned i = 0; i < bars[b].size(); ++i) {
            // The third item of a bar lands at 0.5 + 0.5 * 2 = 1.5; the Orientation test reuses
            // 0.5 and 1.5 to line up its second voice.
            const float x = 0.5f + 0.5f * static_cast<float>(i);
            if (bars[b][i].rest)
                builder.Rest(b, 0, 0, x, bars[b][i].type);
            else
                builder.Note(b, 0, 0, x, bars[b][i].type, {bars[b][i].step});
        }
    return builder.Build();
}

// Stave heights below the top line of a standard stave.
float HeadY(const MVNote& note, bool lowest)
{
    // Relies on pitches being ordered from the bottom up, and on the note having at least one.
    const MVPitch* p = lowest ? note.pitches[0] : note.pitches[note.pitches.GetCount() - 1];
    // Heights grow downwards: position 8, the top line, gives 0, G4 at position 2 gives 0.75, and
    // A5 at position 10 gives -0.25, above the stave.
    return 1.0f - static_cast<float>(p->staffPosition) / 8.0f;
}

// The tuplet attached, then the score laid out.
MVTuplet* AttachAndLayOut(MVScore& score, MVNote* first, MVNote* last, MVTuplet* parent, uint32_t actual = 3,
                          uint32_t normal = 2)
{
    MVTuplet* t = mvtest::AttachTestTuplet(score, first, last, parent, actual, normal);
    score.CommitChange();
    return t;
}

} // namespace

TEST(MVTupletLayout, BeamedTripletStandsAtTheStemsWithoutBracket)
{
    auto score = MakeScore({{{MVNoteTypeEighth}, {MVNoteTypeEighth}, {MVNoteTypeEighth}}});
    std::vector<MVNote*> n = mvtest::FirstVoiceNotes(*score);
    MVTuplet* t = AttachAndLayOut(*score, n[0], n[2], nullptr);
    // These preconditions are what let the bracket go: the beam spans exactly the tuplet's notes
    // and lies on the stems' side, where the number goes too.
    ASSERT_EQ(n[0]->GetStemOrientation(), MVOrientationUp);
    ASSERT_TRUE(n[0]->beam);
    ASSERT_EQ(n[0]->beam->firstNote, n[0]);
    ASSERT_EQ(n[0]->beam->lastNote, n[2]);
    EXPECT_EQ(t->placement, 0);
    EXPECT_EQ(t->bracketMode, 0);
    EXPECT_EQ(t->numberMode, 1);
    EXPECT_EQ(t->nestingLevel, 1);
    // The number clears the stem's tip by 0.3. With a stem of 0.875, for example, a G4 gives 0.75
    // - 0.875 - 0.3 = -0.425, above the top line.
    EXPECT_NEAR(t->bracketHeights[0], HeadY(*n[0], false) - n[0]->GetStemLength() - 0.3f, 1e-5f);
    EXPECT_NEAR(t->bracketHeights[1], HeadY(*n[2], false) - n[2]->GetStemLength() - 0.3f, 1e-5f);
    EXPECT_EQ(t->points.GetCount(), 2u);
    EXPECT_EQ(t->points[0].cell, score->bars[0]->cells[0]);
    EXPECT_EQ(t->points[1].cell, score->bars[0]->cells[0]);
    EXPECT_EQ(t->points[0].x, 0.0f);
    EXPECT_EQ(t->points[1].x, 0.0f);

    // Fixed below: the heads' side, so the bracket shows; the line clears
    // the heads by 0.25 and stands on the middle line at least.
    t->placement = 1;
    // The flag makes the layout keep the placement given here; on its own it chose 0 for these
    // same notes.
    t->flags = MVTuplet::kPlacementSet;
    // The fields were written directly, so the voice and the layout have to be marked by hand for
    // the commit to work them out again.
    t->first->voice->MarkChanged();
    score->bLayoutDirty = true;
    score->CommitChange();
    EXPECT_EQ(t->placement, 1);
    EXPECT_EQ(t->bracketMode, 1);
    // For G4 this is 0.75 + 0.25 = 1.0, which is past the middle line at 0.5, so the expected
    // height is 1.3.
    const float e = HeadY(*n[0], true) + 0.25f;
    const float expected = (e > 0.5f ? e : 0.5f) + 0.3f;
    EXPECT_NEAR(t->bracketHeights[0], expected, 1e-5f);
    EXPECT_NEAR(t->bracketHeights[1], expected, 1e-5f);
}

TEST(MVTupletLayout, QuarterTripletsAndRestsGetBracketsOnTheSideOfTheirPitches)
{
    struct Case {
        const char* name;
        std::vector<Item> items;
        int placement;
    };
    const Case cases[] = {
        {"low quarters", {{MVNoteTypeQuarter}, {MVNoteTypeQuarter}, {MVNoteTypeQuarter}}, 0},
        {"high quarters",
         {{MVNoteTypeQuarter, kStepA5}, {MVNoteTypeQuarter, kStepA5}, {MVNoteTypeQuarter, kStepA5}},
         1},
        {"rest first", {{MVNoteTypeEighth, kStepG4, true}, {MVNoteTypeEighth}, {MVNoteTypeEighth}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto score = MakeScore({c.items});
        std::vector<MVNote*> n = mvtest::FirstVoiceNotes(*score);
        MVTuplet* t = AttachAndLayOut(*score, n[0], n[2], nullptr);
        EXPECT_EQ(t->placement, c.placement);
        EXPECT_EQ(t->bracketMode, 1);
        // Level, slope-free line on the extreme note, lifted 0.3.
        const bool below = c.placement == 1;
        // Offset of the line from the middle line at 0.5. Starting from 0 keeps the line from ever
        // crossing to the other side of the middle, however far away the notes are.
        float f = 0;
        for (MVNote* note : n) {
            float y = HeadY(*note, below);
            const bool stemOnSide = below ? note->GetStemOrientation() == MVOrientationDown
                                          : note->GetStemOrientation() == MVOrientationUp;
            // A stem pointing to the bracket's side counts in full; otherwise the head alone is
            // cleared by 0.25. A low G4 with a stem of 0.875 gives 0.75 - 0.875 = -0.125, an
            // offset of -0.625, and so an expected height of 0.5 - 0.625 - 0.3 = -0.425.
            const float add = stemOnSide ? note->GetStemLength() : 0.25f;
            y += below ? add : -add;
            const float d = y - 0.5f;
            if (below ? d > f : d < f)
                f = d;
        }
        // With a rest in front only the side and the bracket are checked, not the heights.
        if (n[0]->IsRest())
            continue;
        const float expected = 0.5f + f + (below ? 0.3f : -0.3f);
        EXPECT_NEAR(t->bracketHeights[0], expected, 1e-5f);
        EXPECT_NEAR(t->bracketHeights[1], expected, 1e-5f);
    }
}

TEST(MVTupletLayout, NestedBracketOnTheSameSideStandsNearer)
{
    auto score = MakeScore({std::vector<Item>(6, Item{MVNoteTypeQuarter})});
    std::vector<MVNote*> n = mvtest::FirstVoiceNotes(*score);
    MVTuplet* outer = AttachAndLayOut(*score, n[0], n[5], nullptr, 6, 4);
    // Passing the outer tuplet as parent nests the two. Levels count from the inside out, so this
    // second commit also raises the outer one to 2.
    MVTuplet* inner = AttachAndLayOut(*score, n[0], n[2], outer);
    EXPECT_EQ(inner->nestingLevel, 1);
    EXPECT_EQ(outer->nestingLevel, 2);
    // The sign of the difference below depends on the side, so both must share it. Above the stave
    // the outer line has the smaller height, which makes inner minus outer positive.
    ASSERT_EQ(inner->placement, outer->placement);
    // Both lines are level on the same notes: only the lift differs.
    EXPECT_NEAR(inner->bracketHeights[0] - outer->bracketHeights[0], inner->placement == 0 ? 0.3f : -0.3f, 1e-5f);
    EXPECT_EQ(outer->numberMode, 2) << "6:4 shows the ratio";
}

TEST(MVTupletLayout, NumberModeByRatioUnlessFixed)
{
    struct Case {
        uint32_t actual, normal;
        int32_t flags, mode, expected;
    };
    // Without the flag the mode passed in is replaced by one chosen from the ratio: 3:2 and 5:4
    // give 1, 6:4 and 7:4 give 2. With the flag the given mode stays, even 0.
    const Case cases[] = {
        {3, 2, 0, 0, 1}, {5, 4, 0, 0, 1}, {6, 4, 0, 0, 2}, {7, 4, 0, 0, 2}, {7, 4, MVTuplet::kNumberModeSet, 0, 0},
        {3, 2, MVTuplet::kNumberModeSet, 2, 2},
    };
    for (const Case& c : cases) {
        auto score = MakeScore({std::vector<Item>(3, Item{MVNoteTypeQuarter})});
        std::vector<MVNote*> n = mvtest::FirstVoiceNotes(*score);
        MVTuplet* t = MVScore::CreateTuplet(64);
        t->actual = c.actual;
        t->normal = c.normal;
        t->flags = c.flags;
        t->numberMode = c.mode;
        // The ratio, flags and mode are filled in before attaching, so the first layout already
        // sees them.
        score->AttachTuplet(t, n[0], n[2], nullptr);
        score->CommitChange();
        EXPECT_EQ(t->numberMode, c.expected) << c.actual << ":" << c.normal << " flags " << c.flags;
    }
}

TEST(MVTupletLayout, TupletIntoTheNextSystemGetsTwoPieces)
{
    auto score = MakeScore({{{MVNoteTypeQuarter}, {MVNoteTypeQuarter}}, {{MVNoteTypeQuarter}}}, 1);
    ASSERT_EQ(score->systemCount, 2u);
    std::vector<MVNote*> n = mvtest::FirstVoiceNotes(*score);
    // Runs from the second note of bar 0 to the only note of bar 1, and with one bar to a system
    // that crosses the break.
    MVTuplet* t = AttachAndLayOut(*score, n[1], n[2], nullptr);
    // Two points for each piece: 0 and 1 in the first system, 2 and 3 in the second. The outer
    // ends keep x at 0, while the two at the break get a real x.
    ASSERT_EQ(t->points.GetCount(), 4u);
    const MVSystem& first = *score->systems[0];
    const MVBar& secondStart = *score->bars[1];
    EXPECT_EQ(t->points[0].x, 0.0f);
    // The system's width is divided by the stave height to bring it to the unit of x; 0.13 is the
    // margin for the bar line the bar was built with.
    EXPECT_NEAR(t->points[1].x, first.ComputeWidth() / score->staveHeight - 0.13f, 1e-5f);
    EXPECT_NEAR(t->points[2].x,
                secondStart.clefWidth + secondStart.keyWidth + secondStart.timeWidth + secondStart.repeatMargin + 0.1f,
                1e-5f);
    EXPECT_EQ(t->points[3].x, 0.0f);
    EXPECT_EQ(t->points[0].cell, score->bars[0]->cells[0]);
    EXPECT_EQ(t->points[1].cell, score->bars[0]->cells[0]);
    EXPECT_EQ(t->points[2].cell, score->bars[1]->cells[0]);
    EXPECT_EQ(t->points[3].cell, score->bars[1]->cells[0]);
    EXPECT_TRUE(t->bRelink);

    // Other end bar lines leave other margins.
    struct Case {
        MVBarLineType type;
        float margin;
    };
    for (const Case c : {Case{MVBarLineDouble, 0.25f}, Case{MVBarLineEnd, 0.34f}, Case{MVBarLineEndRepeat, 0.4f},
                         Case{MVBarLineDoubleRepeat, 0.55f}}) {
        // Bar 0 closes the first system, so its end bar line decides where the first piece stops.
        // The width is read again after each commit because the expected value depends on it.
        score->bars[0]->endBarLine = c.type;
        score->bLayoutDirty = true;
        score->CommitChange();
        EXPECT_NEAR(t->points[1].x, score->systems[0]->ComputeWidth() / score->staveHeight - c.margin, 1e-5f)
            << c.type;
    }
}

TEST(MVTupletLayout, Orientation)
{
    auto score = MakeScore({std::vector<Item>(3, Item{MVNoteTypeQuarter})});
    std::vector<MVNote*> n = mvtest::FirstVoiceNotes(*score);
    // Without a first note the answer is 1, the side below.
    EXPECT_EQ(score->ComputeTupletOrientation(nullptr, n[2]), 1);
    EXPECT_EQ(score->ComputeTupletOrientation(n[0], n[2]), 0) << "below the middle line";
    score->bVoiceStemDirections = true;
    EXPECT_EQ(score->ComputeTupletOrientation(n[0], n[2]), 0) << "voice 1 above";
    score->bVoiceStemDirections = false;
    // Voices count from 0 here, so index 1 is the second voice.
    MVNote* second = mvtest::AddNote(*score, 0, 0, 1, 0.5f, MVNoteTypeQuarter, {kStepA5});
    MVNote* secondEnd = mvtest::AddNote(*score, 0, 0, 1, 1.5f, MVNoteTypeQuarter, {kStepA5});
    score->CommitChange();
    EXPECT_EQ(score->ComputeTupletOrientation(second, secondEnd), 1) << "voice 2 below";

    // A5 puts a tuplet below on a standard stave, as the high quarters above show, so a 0 here
    // comes from the numbered stave.
    auto numbered = MakeScore({std::vector<Item>(3, Item{MVNoteTypeEighth, kStepA5})}, 0, mvtest::Numbered());
    std::vector<MVNote*> m = mvtest::FirstVoiceNotes(*numbered);
    EXPECT_EQ(numbered->ComputeTupletOrientation(m[0], m[2]), 0);
    MVTuplet* t = MVScore::CreateTuplet(32);
    t->placement = 1;
    // Even a fixed placement gives way here: the layout writes 0 over the 1.
    t->flags = MVTuplet::kPlacementSet;
    numbered->AttachTuplet(t, m[0], m[2], nullptr);
    numbered->CommitChange();
    EXPECT_EQ(t->placement, 0) << "numbered notation always above";
}
