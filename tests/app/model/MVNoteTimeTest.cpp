/*
 * Checks the arithmetic between note values and time, in units where a whole note is 256 and a
 * quarter 64. The tests go from the nominal table through durations scaled by tuplets and tremolos
 * to the way back from a time to note values. On top of these come the sums over a voice: whether
 * it is full, how much is free, and which notes a new length would overlap. Types are small
 * integers where each step up halves the time, so 0 is a whole note and 6 a sixty-fourth of 4
 * units, the shortest value that times are split into.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/model/MVScore.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// Pairs the two parallel outputs by index, as (type, dots). With rest set, the split uses undotted
// values only.
std::vector<std::pair<int, unsigned>> MVNoteTimeSplit(uint32_t time, bool rest)
{
    LVector<MVNoteType> types;
    LVector<uint32_t> dots;
    MVGetNoteType(time, types, dots, rest);
    std::vector<std::pair<int, unsigned>> out;
    for (uint64_t i = 0; i < types.GetCount(); ++i)
        out.push_back({types[i], dots[i]});
    return out;
}

} // namespace

TEST(MVNoteTime, NominalTimeTable)
{
    // Each dot adds half of the part before it: a quarter with three dots is 64 + 32 + 16 + 8 =
    // 120. Integer units drop what falls below 1, so a third dot on a sixty-fourth leaves 7. Type
    // 9 shifts down to 0, and for large negative types the doubling stops at 4096.
    struct Case {
        int type;
        unsigned dots;
        uint32_t time;
    } cases[] = {
        {-1, 0, 512}, {0, 0, 256}, {2, 0, 64}, {2, 1, 96}, {2, 2, 112}, {2, 3, 120},
        {6, 0, 4},    {6, 1, 6},   {6, 2, 7},  {6, 3, 7},  {9, 0, 0},   {-30, 0, 4096},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MVNominalNoteTime(static_cast<MVNoteType>(c.type), c.dots), c.time) << c.type << "/" << c.dots;
    EXPECT_STREQ(arNoteTypeName[2], "Quarter Note");
    // Index 12 is 8 + 4: the dotted names start eight places after the plain ones, and 4 is the
    // sixteenth.
    EXPECT_STREQ(arNoteTypeName[12], "Dotted 16th Note");
    EXPECT_STREQ(arNoteTypeName[7], "");
}

TEST(MVNoteTime, DurationWithTupletsAndTremolo)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Bars(1)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeEighth, {35})
                     .Note(0, 0, 0, 1.0f, MVNoteTypeEighth, {37})
                     .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {39})
                     .Build();
    MVNote* a = score->GetCell(0, 0)->voices[0].notes.GetHead();
    MVNote* b = static_cast<MVNote*>(a->next);
    MVNote* c = static_cast<MVNote*>(b->next);

    // A new tuplet is 3:2 by default, so the eighth lasts 32 * 2 / 3 = 21.333 units.
    MVTuplet triplet;
    a->tuplet = &triplet;
    EXPECT_NEAR(score->ComputeNoteDuration(a), 21.333f, 0.001f);
    // The integer form counts in thirty-seconds of a unit: 21.333 * 32 = 682.67, rounded to 683.
    EXPECT_EQ(MVComputeNoteDuration(a), 683);
    EXPECT_NEAR(a->GetTupletScale(), 2.0f / 3.0f, 1e-6f);

    // A 5:4 inside the triplet; a chain that loops back ends at the repeat.
    MVTuplet outer;
    outer.actual = 5;
    outer.normal = 4;
    triplet.parent = &outer;
    EXPECT_NEAR(score->ComputeNoteDuration(a), 32.0f * 2 / 3 * 4 / 5, 0.001f);
    // This closes a loop between the two tuplets. Each ratio must count once and the walk must
    // end, so the scale equals that of the plain nesting.
    outer.parent = &triplet;
    EXPECT_NEAR(a->GetTupletScale(), 2.0f / 3 * 4 / 5, 1e-6f);
    EXPECT_NEAR(MVComputeActualNoteTimeFloat(a), 32.0f * 2 / 3 * 4 / 5, 0.001f);
    // A tuplet without an actual count does not divide by zero.
    outer.parent = nullptr;
    outer.actual = 0;
    EXPECT_NEAR(score->ComputeNoteDuration(a), 21.333f, 0.001f);
    // The triplet lives on the stack, so the note lets go of it; the tremolo checks below also
    // need the plain 32 units.
    a->tuplet = nullptr;

    // A two-note tremolo between the eighths halves both.
    MVTremolo* tremolo = new MVTremolo;
    tremolo->type = MVTremoloTwoNoteEighth;
    tremolo->note = a;
    a->EditMarks()->tremolo = tremolo;
    // Each half finds the tremolo its own way, a through tremolo and b through partnerTremolo.
    // Both links are needed for both eighths to drop from 32 to 16.
    b->EditMarks()->partnerTremolo = tremolo;
    EXPECT_FLOAT_EQ(score->ComputeNoteDuration(a), 16.0f);
    EXPECT_FLOAT_EQ(score->ComputeNoteDuration(b), 16.0f);
    // A partner of another value makes the pair invalid.
    b->noteType = MVNoteTypeQuarter;
    EXPECT_FLOAT_EQ(score->ComputeNoteDuration(a), 32.0f);
    b->noteType = MVNoteTypeEighth;
    // A single-note tremolo does not shorten.
    tremolo->type = MVTremolo16th;
    EXPECT_FLOAT_EQ(score->ComputeNoteDuration(a), 32.0f);
    EXPECT_FLOAT_EQ(score->ComputeNoteDuration(c), 64.0f);
    EXPECT_FLOAT_EQ(score->ComputeNoteDuration(nullptr), 0.0f);
    EXPECT_EQ(MVComputeNoteDuration(nullptr), 0);
}

TEST(MVNoteTime, WholeBarRestFillsItsBar)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Bars(2)
                     .Time(0, MVTimeNumbers, 3, 4)
                     .Rest(0, 0, 0, 0.5f, MVNoteTypeWhole)
                     .Rest(1, 0, 0, 0.5f, MVNoteTypeWhole)
                     .Note(1, 0, 0, 2.0f, MVNoteTypeQuarter, {35})
                     .Build();
    const MVVoice& alone = score->GetCell(0, 0)->voices[0];
    const MVNote* rest = alone.notes.GetHead();
    // The two functions differ on purpose for a whole-bar rest: the actual time follows the 3/4
    // bar, 3 * 64 = 192, while the duration keeps the nominal 256.
    EXPECT_FLOAT_EQ(MVComputeActualNoteTimeFloat(rest), 192.0f);
    EXPECT_FLOAT_EQ(score->ComputeNoteDuration(rest), 256.0f);
    EXPECT_FLOAT_EQ(score->GetTotalNoteTime(&alone), 192.0f);
    EXPECT_TRUE(score->IsFullRest(&alone));
    // Beside another note a whole-bar rest counts as a whole note.
    const MVVoice& mixed = score->GetCell(1, 0)->voices[0];
    // The rest counts 256 here and the quarter adds 64, giving 320.
    EXPECT_FLOAT_EQ(score->GetTotalNoteTime(&mixed), 320.0f);
    EXPECT_FALSE(score->IsFullRest(&mixed));
    // A detached rest has no bar to fill.
    MVNote* loose = MVScore::CreateRest();
    loose->noteType = MVNoteTypeWhole;
    EXPECT_FLOAT_EQ(MVComputeActualNoteTimeFloat(loose), 0.0f);
    delete loose;
}

TEST(MVNoteTime, NoteTypeFromTime)
{
    // An inexact time goes to the nearest value: 72 is closer to 64 than to 96, and 80, midway
    // between them, takes the dot. 21 becomes a dotted sixteenth of 24. Times below 4 are refused,
    // and 512 is held at the longest value on offer, a whole note with three dots.
    struct Case {
        uint32_t time;
        bool ok;
        int type;
        unsigned dots;
        bool exact;
    } cases[] = {
        {0, false, 0, 0, false},  {3, false, 0, 0, false}, {4, true, 6, 0, true},    {6, true, 6, 1, true},
        {64, true, 2, 0, true},   {72, true, 2, 0, false}, {80, true, 2, 1, false},  {96, true, 2, 1, true},
        {112, true, 2, 2, true},  {120, true, 2, 3, true}, {256, true, 0, 0, true},  {384, true, 0, 1, true},
        {512, true, 0, 3, false}, {21, true, 4, 1, false}, {7, true, 6, 2, true},
    };
    for (const Case& c : cases) {
        MVNoteType type = MVNoteTypeQuarter;
        uint32_t dots = 9;
        EXPECT_EQ(MVNoteTypeFromTime(c.time, type, dots), c.ok) << c.time;
        if (c.ok) {
            EXPECT_EQ(type, c.type) << c.time;
            EXPECT_EQ(dots, c.dots) << c.time;
        }
        EXPECT_EQ(MVTimeHasMatchingNoteType(c.time), c.exact) << c.time;
    }
}

TEST(MVNoteTime, SplitTimeIntoNoteValues)
{
    using V = std::vector<std::pair<int, unsigned>>;
    // The parts come shortest first: 100 is a sixty-fourth of 4 and a dotted quarter of 96.
    EXPECT_EQ(MVNoteTimeSplit(100, false), (V{{6, 0}, {2, 1}}));
    // Without dots the same 96 needs two rests, 32 + 64.
    EXPECT_EQ(MVNoteTimeSplit(96, true), (V{{3, 0}, {2, 0}}));
    EXPECT_EQ(MVNoteTimeSplit(96, false), (V{{2, 1}}));
    EXPECT_EQ(MVNoteTimeSplit(3, false), V{});
    // 256 + 64 + 2: the remainder below a sixty-fourth overshoots by one.
    EXPECT_EQ(MVNoteTimeSplit(322, false), (V{{6, 0}, {2, 0}, {0, 0}}));
    // With dots two values suffice, 480 + 120. As rests the same time takes five: 8 + 16 + 64 +
    // 256 + 256.
    EXPECT_EQ(MVNoteTimeSplit(600, false), (V{{2, 3}, {0, 3}}));
    EXPECT_EQ(MVNoteTimeSplit(600, true), (V{{5, 0}, {4, 0}, {2, 0}, {0, 0}, {0, 0}}));
    LVector<MVNoteType> types;
    MVGetRestNoteType(192, types);
    ASSERT_EQ(types.GetCount(), 2u);
    EXPECT_EQ(types[0], MVNoteTypeQuarter);
    EXPECT_EQ(types[1], MVNoteTypeHalf);
}

TEST(MVNoteTime, VoiceFillAt253And252)
{
    // 4/4: a dotted half (192), a dotted eighth (48) and then 13 or 12
    // units in sixty-fourths and a triplet thirty-second.
    struct Case {
        // The first two rows hold the same notes, 192 + 48 + 3 * 4 = 252; sum then decides whether
        // the last one is stretched. At 252 a sixty-fourth still fits, so the voice is not full.
        // At 253 only 3 units are left, less than the shortest value, so it is. An overfull voice
        // at 320 reports 0 free instead of wrapping below zero.
        std::vector<std::pair<int, unsigned>> values;
        uint32_t sum;
        bool full;
        uint32_t available;
    } cases[] = {
        {{{1, 1}, {3, 1}, {6, 0}, {6, 0}, {6, 0}}, 252, false, 4},
        {{{1, 1}, {3, 1}, {6, 0}, {6, 0}, {6, 0}}, 253, true, 3},
        {{{0, 0}}, 256, true, 0},
        {{{0, 0}, {2, 0}}, 320, true, 0},
        {{{1, 0}}, 128, false, 128},
    };
    for (const Case& c : cases) {
        auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(1).Build();
        float x = 0.5f;
        for (auto [type, dots] : c.values) {
            mvtest::AddNote(*score, 0, 0, 0, x, static_cast<MVNoteType>(type), {35}, dots);
            x += 0.5f;
        }
        MVVoice& voice = score->GetCell(0, 0)->voices[0];
        MVTuplet quintuplet;
        if (c.sum == 253) {
            // The last sixty-fourth becomes 4 x 5/4 = 5 units.
            quintuplet.actual = 4;
            quintuplet.normal = 5;
            MVNote* last = voice.notes.GetHead();
            while (last->next)
                last = static_cast<MVNote*>(last->next);
            last->tuplet = &quintuplet;
        }
        EXPECT_EQ(score->IsVoiceFull(&voice), c.full) << c.sum;
        EXPECT_EQ(score->ComputeAvailableNoteTime(&voice), c.available) << c.sum;
        EXPECT_EQ(score->IsBarFull(score->bars[0]), c.full) << c.sum;
        // The tuplet is declared after the score and so is destroyed first; without this the notes
        // would point to a dead object while the score is torn down.
        for (MVNote* n = voice.notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
            n->tuplet = nullptr;
    }
}

TEST(MVNoteTime, FillQueriesOnMissingParts)
{
    MVVoice loose;
    // The largest 32-bit value stands for no limit: a voice without a bar has no length to fill.
    EXPECT_EQ(MVScore().ComputeAvailableNoteTime(&loose), 4294967295u);
    EXPECT_EQ(MVScore().ComputeAvailableNoteTime(nullptr), 4294967295u);
    EXPECT_FALSE(MVScore().IsVoiceFull(&loose));
    EXPECT_FALSE(MVScore().IsBarFull(nullptr));

    // A bar without a beat unit has length 0: never full, nothing free.
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(1).Build();
    // A bar's length is derived by dividing by the beat unit, so zero has to be caught and taken
    // as length 0.
    score->bars[0]->timeSignature.beatUnit = 0;
    MVVoice& empty = score->GetCell(0, 0)->voices[0];
    EXPECT_FALSE(score->IsVoiceFull(&empty));
    EXPECT_EQ(score->ComputeAvailableNoteTime(&empty), 0u);
    EXPECT_FLOAT_EQ(score->GetMinimumNoteTime(score->bars[0]), 0.0f);
}

TEST(MVNoteTime, MinimumNoteTimeIsAtMostOneBeat)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard(), mvtest::Standard()})
                     .Bars(2)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeHalf, {35})
                     .Note(0, 1, 3, 0.5f, MVNoteTypeSixteenth, {35})
                     .Build();
    // The search has to reach the second staff and its last voice to find the sixteenth of 16
    // units. The empty bar below falls back to one beat, 64.
    EXPECT_FLOAT_EQ(score->GetMinimumNoteTime(score->bars[0]), 16.0f);
    EXPECT_FLOAT_EQ(score->GetMinimumNoteTime(score->bars[1]), 64.0f);
}

TEST(MVNoteTime, OverlapRecords)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Bars(1)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35, 39})
                     .Note(0, 0, 0, 1.0f, MVNoteTypeEighth, {36})
                     .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {37})
                     .Build();
    MVNote* a = score->GetCell(0, 0)->voices[0].notes.GetHead();
    MVNote* b = static_cast<MVNote*>(a->next);
    MVNote* c = static_cast<MVNote*>(b->next);
    LVector<MVAutoFormatNoteData> list;
    // 112 units are laid over the notes from a onwards: a uses 64, b uses 32, and c gets the
    // remaining 16 of its 64. So c is listed with 48 left over, and the overlapped total is 64 +
    // 32 + 16 = 112.
    score->GetOverlapNotes(112, a, list);
    ASSERT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list[0].remainingTime, 0);
    EXPECT_EQ(list[1].remainingTime, 0);
    EXPECT_EQ(list[2].nominalTime, 64);
    EXPECT_EQ(list[2].remainingTime, 48);
    EXPECT_TRUE(score->IsNoteFullOverlapped(list, b));
    EXPECT_FALSE(score->IsNoteFullOverlapped(list, c));
    EXPECT_TRUE(score->IsNoteOverlapped(list, c));
    EXPECT_EQ(score->GetOverlapTotalNoteTime(list), 112);
    EXPECT_TRUE(score->IsNormalOverlap(list));

    // A tuplet cut in two is not a normal overlap.
    MVTuplet t;
    t.first = b;
    t.last = c;
    b->tuplet = c->tuplet = &t;
    EXPECT_FALSE(score->IsNormalOverlap(list)) << "only the first record lacks a tuplet";
    a->tuplet = &t;
    EXPECT_FALSE(score->IsNormalOverlap(list)) << "c is only partly overlapped";
    score->GetOverlapNotes(96, a, list);
    EXPECT_FALSE(score->IsNormalOverlap(list)) << "only the tuplet's first note is in the list";
    // The tuplet is a local object, so the notes drop their links to it before the test ends.
    a->tuplet = b->tuplet = c->tuplet = nullptr;

    // Stores the note's pitches in the record by pointer, not as new pitches, which is why the
    // entry compares equal to the note's own.
    list[0].SavePitch();
    ASSERT_EQ(list[0].pitches.GetCount(), 2u);
    EXPECT_EQ(list[0].pitches[1], a->pitches[1]);
    // A time of 0 overlaps nothing, and the records of the previous call must be gone too.
    score->GetOverlapNotes(0, a, list);
    EXPECT_TRUE(list.IsEmpty());
}
