/*
 * Checks staves and parts, first alone and then inside a score: line counts, heights and tunings
 * by type, and then attaching, detaching, moving and hiding. The rule behind most tests is that a
 * stave's global index is also its place in every bar's cells and every system's per-stave arrays,
 * so each structural call must shift them all together. Several tests compare text dumps of the
 * score from before and after, which catches changes in fields that no test names. Attaching and
 * detaching hand over ownership, so who deletes a stave, part or cell depends on whether the last
 * call succeeded.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/model/MVArrayUtil.h"
#include "app/model/MVScore.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// Reads through GetStringPitch and not from the pitches array, so the result starts at the
// tuning's own first string.
std::vector<uint8_t> MVStaveTestStrings(const MVStringTuningProps& t)
{
    std::vector<uint8_t> out;
    for (unsigned i = 0; i < t.stringCount; ++i)
        out.push_back(t.GetStringPitch(i));
    return out;
}

} // namespace

TEST(MVStave, CreateStaveByType)
{
    // Requested is what the caller asks for, lines is what it gets: always 5 for a standard stave,
    // at most 12 for tablature and numbered, and for percussion 1 or 3 as asked and otherwise 5. A
    // tablature's height is its distance times (lines - 1) / 4, so 6 lines give 1.5 * 5 / 4 =
    // 1.875. The other rows have height 1 whatever their line count.
    struct Case {
        MVStaffType type;
        unsigned requested;
        unsigned lines;
        float distance;
        float height;
    } cases[] = {
        {MVStaffTypeStandard, 0, 5, 1.0f, 1.0f},     {MVStaffTypeStandard, 3, 5, 1.0f, 1.0f},
        {MVStaffTypeTablature, 0, 6, 1.5f, 1.875f},  {MVStaffTypeTablature, 4, 4, 1.5f, 1.125f},
        {MVStaffTypeTablature, 20, 12, 1.5f, 4.125f}, {MVStaffTypePercussion, 1, 1, 1.0f, 1.0f},
        {MVStaffTypePercussion, 3, 3, 1.0f, 1.0f},   {MVStaffTypePercussion, 4, 5, 1.0f, 1.0f},
        {MVStaffTypePercussion, 2, 5, 1.0f, 1.0f},   {MVStaffTypePercussion, 99, 5, 1.0f, 1.0f},
        {MVStaffTypeNumbered, 1, 1, 1.5f, 1.0f},     {MVStaffTypeNumbered, 4000000000u, 12, 1.5f, 1.0f},
    };
    for (const Case& c : cases) {
        std::unique_ptr<MVStave> stave(MVScore::CreateStave(c.type, c.requested));
        EXPECT_EQ(stave->staffType, c.type) << c.type << "/" << c.requested;
        EXPECT_EQ(stave->lineCount, c.lines) << c.type << "/" << c.requested;
        EXPECT_FLOAT_EQ(stave->lineDistance, c.distance);
        EXPECT_FLOAT_EQ(stave->GetStaveHeight(), c.height);
        // A new stave belongs to no part and has no index until AttachStave gives it both.
        EXPECT_EQ(stave->index, kMVIndexNone);
        EXPECT_EQ(stave->part, nullptr);
        EXPECT_EQ(stave->drumKitMapId, c.type == MVStaffTypePercussion ? 0u : kMVIndexNone);
        EXPECT_EQ(bool(stave->tuning), c.type == MVStaffTypeTablature);
    }
    std::unique_ptr<MVStave> tab(MVScore::CreateStave(MVStaffTypeTablature, 0));
    EXPECT_EQ(MVStaveTestStrings(*tab->tuning), (std::vector<uint8_t>{40, 45, 50, 55, 59, 64}));
    EXPECT_EQ(tab->tuning->highestFret, 21);
    EXPECT_TRUE(tab->tuning->bRising);

    // A type outside the enum falls back to a standard stave, and the 3 lines asked for go with
    // it.
    std::unique_ptr<MVStave> odd(MVScore::CreateStave(static_cast<MVStaffType>(9), 3));
    EXPECT_EQ(odd->staffType, MVStaffTypeStandard);
    EXPECT_EQ(odd->lineCount, 5u);
}

// Positions count upwards from the bottom line while the height is measured down from the top. On
// five lines the result is (8 - position) / 8: position 8 is the top line at 0, position 4 the
// middle at 0.5. A single line gives the middle at position 7, and no lines give 0.
TEST(MVStave, HeightFromPosition)
{
    std::unique_ptr<MVStave> stave(MVScore::CreateStave(MVStaffTypeStandard, 5));
    EXPECT_FLOAT_EQ(stave->GetStaveHeightFromPosition(8), 0.0f);
    EXPECT_FLOAT_EQ(stave->GetStaveHeightFromPosition(0), 1.0f);
    EXPECT_FLOAT_EQ(stave->GetStaveHeightFromPosition(4), 0.5f);
    stave->lineCount = 1;
    EXPECT_FLOAT_EQ(stave->GetStaveHeightFromPosition(7), 0.5f);
    stave->lineCount = 0;
    EXPECT_FLOAT_EQ(stave->GetStaveHeightFromPosition(7), 0.0f);
}

TEST(MVStringTuning, SetTuningAndDefaults)
{
    MVStringTuningProps t = MVStringTuningPresets::GetInitialTuning(24, 5);
    EXPECT_EQ(MVStaveTestStrings(t), (std::vector<uint8_t>{40, 45, 50, 55, 59}));
    // Without pitches the strings already there are kept and new ones are added on top, 5
    // semitones apart: 64, then 69.
    t.SetTuning(7, nullptr);
    EXPECT_EQ(MVStaveTestStrings(t), (std::vector<uint8_t>{40, 45, 50, 55, 59, 64, 69}));
    // Beyond six strings the initial tuning grows downwards instead, by 5 semitones each: 35, then
    // 30.
    EXPECT_EQ(MVStaveTestStrings(MVStringTuningPresets::GetInitialTuning(0, 8)),
              (std::vector<uint8_t>{30, 35, 40, 45, 50, 55, 59, 64}));
    // The string count is held between 1 and 12, and the longest tuning still rises from string to
    // string.
    MVStringTuningProps twelve = MVStringTuningPresets::GetInitialTuning(0, 200);
    EXPECT_EQ(twelve.stringCount, 12);
    EXPECT_TRUE(twelve.bRising);
    EXPECT_EQ(MVStringTuningPresets::GetInitialTuning(0, 0).stringCount, 1);

    // Added strings stop at the highest pitch: 125 + 5 would be 130, so both new ones become 127.
    // A count of 0 is ignored and the three strings stay.
    MVStringTuningProps high;
    const uint8_t top[1] = {125};
    high.SetTuning(1, top);
    high.SetTuning(3, nullptr);
    EXPECT_EQ(MVStaveTestStrings(high), (std::vector<uint8_t>{125, 127, 127}));
    high.SetTuning(0, nullptr);
    EXPECT_EQ(high.stringCount, 3);

    // Equality ignores the instrument and reads from each first-string index.
    MVStringTuningProps a = MVStringTuningPresets::GetInitialTuning(24, 4);
    MVStringTuningProps b = a;
    b.instrument = 33;
    EXPECT_EQ(a, b);
    // The same four pitches are written again from index 2, so the raw arrays differ while the
    // strings they describe are equal.
    b.firstString = 2;
    b.pitches[2] = 40;
    b.pitches[3] = 45;
    b.pitches[4] = 50;
    b.pitches[5] = 55;
    EXPECT_EQ(a, b);
    b.highestFret = 24;
    EXPECT_NE(a, b);
}

// Takes one stave through all four types. The first call must do nothing, because a count of 0
// stands for the type's own number of lines and the stave already has 5; it comes first, while the
// layout is still clean.
TEST(MVStave, SetStaveType)
{
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(2).Build();
    MVStave* stave = score->staves[0];

    score->SetStaveType(stave, MVStaffTypeStandard, 0, true);
    EXPECT_FALSE(score->bLayoutDirty) << "same type and count changes nothing";
    EXPECT_FALSE(score->GetCell(1, 0)->voices[3].bChanged);

    score->SetStaveType(stave, MVStaffTypeTablature, 0, true);
    EXPECT_EQ(stave->lineCount, 6u);
    EXPECT_TRUE(score->bLayoutDirty);
    // The type change reaches every bar, so the check looks at the last bar and the last voice.
    EXPECT_TRUE(score->GetCell(1, 0)->voices[3].bChanged);
    ASSERT_TRUE(stave->tuning);

    // Fewer lines re-tune the kept tuning.
    score->SetStaveType(stave, MVStaffTypeTablature, 4, false);
    EXPECT_EQ(stave->tuning->stringCount, 4);
    score->SetStaveType(stave, MVStaffTypeNumbered, 0, false);
    EXPECT_EQ(stave->lineCount, 1u);
    score->SetStaveType(stave, MVStaffTypePercussion, 4, false);
    EXPECT_EQ(stave->lineCount, 5u);
    EXPECT_EQ(stave->drumKitMapId, 0u);
    // A null stave is ignored.
    score->SetStaveType(nullptr, MVStaffTypeStandard, 5, false);
}

// A stave that grows takes what hangs below it down by as much; what
// stands above stays, and without the flag nothing moves.
TEST(MVStave, MarksBelowAStaveKeepTheirDistanceFromItsFoot)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Bars(2)
                     .Note(1, 0, 0, 0.65f, MVNoteTypeQuarter, {35})
                     .Build();
    MVStave* stave = score->staves[0];
    MVCell* cell = score->GetCell(1, 0);
    // The marks are put at chosen heights by hand, in stave heights from the top of the stave. The
    // dynamics at 1.5 and the lyric at 2.0 lie below its foot at 1, and the cell text at -1 stands
    // above.
    MVDynamics* below = MVScore::CreateDynamics(static_cast<MVDynamicsType>(12));
    ASSERT_NE(below, nullptr);
    below->binding.y = 1.5f;
    below->cell = cell;
    cell->dynamics.AddHead(below);
    MVCellText* above = MVScore::CreateCellText();
    ASSERT_NE(above, nullptr);
    above->binding.y = -1.0f;
    score->AttachCellText(above, cell);
    MVLyric* lyric = score->CreateLyric(0);
    ASSERT_NE(lyric, nullptr);
    MVCellBinding place;
    // The lyric is bound to a note, not just to the cell, so it checks that marks placed through a
    // note move as well.
    place.note = cell->voices[0].notes.GetHead();
    place.y = 2.0f;
    score->SetLyricBinding(*lyric, place);
    score->SetLyricString(*lyric, "la");
    score->AttachLyric(lyric, nullptr);

    const float before = stave->GetStaveHeight();
    score->SetStaveType(stave, MVStaffTypeTablature, 0, true);
    const float grown = stave->GetStaveHeight() - before;
    ASSERT_GT(grown, 0.5f);
    EXPECT_FLOAT_EQ(below->binding.y, 1.5f + grown);
    EXPECT_FLOAT_EQ(above->binding.y, -1.0f);
    EXPECT_FLOAT_EQ(lyric->binding.y, 2.0f + grown);

    // The stave shrinks back to 1 with the flag off, so the dynamics stay at 2.375.
    score->SetStaveType(stave, MVStaffTypeStandard, 0, false);
    EXPECT_FLOAT_EQ(below->binding.y, 1.5f + grown) << "asked not to move the marks";
}

TEST(MVStave, TabTuningSetAndReset)
{
    auto score = mvtest::ScoreBuilder().Part("G", {mvtest::Tablature(6)}).Bars(2).Build();
    MVStave& stave = *score->staves[0];
    MVStringTuningProps bass = MVStringTuningPresets::GetInitialTuning(33, 4);
    const uint8_t notes[4] = {28, 33, 38, 43};
    bass.SetTuning(4, notes);

    score->SetTabStaveTuning(stave, bass, "Bass - 4 String");
    EXPECT_STREQ(stave.tuningName, "Bass - 4 String");
    // The line count follows the string count of the new tuning, from 6 down to 4.
    EXPECT_EQ(stave.lineCount, 4u);
    EXPECT_TRUE(score->bLayoutDirty);
    EXPECT_TRUE(score->GetCell(0, 0)->voices[0].bChanged);

    // Clears bLayoutDirty, so that the next check sees only what the second call does.
    score->CommitChange();
    // The tuning is equal but the name is not: a null name is stored as an empty one, before the
    // comparison ends the call.
    score->SetTabStaveTuning(stave, bass, nullptr);
    EXPECT_FALSE(score->bLayoutDirty) << "an equal tuning stops after storing";
    EXPECT_STREQ(stave.tuningName, "");

    score->ResetTabStaveTuning(stave);
    EXPECT_FALSE(stave.tuning);
    EXPECT_EQ(stave.lineCount, 6u);
    EXPECT_TRUE(score->bLayoutDirty);
}

// Follows parts through the list and out of it. DestroyPart takes only a part that was detached,
// and DetachPart only one without staves, so taking a part out goes: staves first, then detach,
// then destroy. After a refusal the part still belongs to the score, which frees it in the end.
TEST(MVPart, AttachDetachAndDestroy)
{
    MVScore s;
    MVPart* a = MVScore::CreatePart();
    MVPart* b = MVScore::CreatePart();
    MVPart* c = MVScore::CreatePart();
    EXPECT_TRUE(a->visible);
    EXPECT_TRUE(s.AttachPart(a, 0));
    EXPECT_TRUE(s.AttachPart(b, 99)) << "past the end appends";
    // Inserted between the two, so the list reads a, c, b.
    EXPECT_TRUE(s.AttachPart(c, 1));
    EXPECT_EQ(s.GetPart(0), a);
    EXPECT_EQ(s.GetPart(1), c);
    EXPECT_EQ(s.GetPart(2), b);
    EXPECT_FALSE(s.AttachPart(c, 0)) << "a part in the list is not linked twice";
    EXPECT_EQ(s.GetPartCount(), 3u);

    EXPECT_FALSE(s.DestroyPart(c)) << "still in the list";
    EXPECT_TRUE(s.DetachPart(c));
    EXPECT_FALSE(s.DetachPart(c));
    EXPECT_EQ(s.GetPartIndex(c), kMVIndexNone);
    EXPECT_TRUE(s.DestroyPart(c));

    MVStave* stave = MVScore::CreateStave(MVStaffTypeStandard, 5);
    ASSERT_TRUE(s.AttachStave(stave, b, 0, nullptr, nullptr));
    EXPECT_FALSE(s.DetachPart(b)) << "its staves would stay without a part in the list";
    // With c gone b has moved up from 2 to 1, and the refused detach has left it there.
    EXPECT_EQ(s.GetPartIndex(b), 1u);
}

// Parts appended one after another, with moves, detaches and inserts in
// between: the list and the staves' global order stay right, and no part
// is linked twice, whichever way it is attached.
TEST(MVPart, AppendedPartsKeepListAndStaveOrder)
{
    MVScore s;
    std::vector<MVPart*> parts;
    // Adds a part at the end with one stave. The checks inside are non-fatal, so a refusal shows
    // up here and again in the final comparison.
    auto append = [&]() {
        MVPart* p = MVScore::CreatePart();
        EXPECT_TRUE(s.AttachPart(p, kMVIndexNone));
        EXPECT_TRUE(s.AttachStave(MVScore::CreateStave(MVStaffTypeStandard, 5), p, 0, nullptr, nullptr));
        parts.push_back(p);
        return p;
    };
    MVPart* a = append();
    MVPart* b = append();
    EXPECT_FALSE(s.AttachPart(b, kMVIndexNone)) << "the last part";
    EXPECT_FALSE(s.AttachPart(a, kMVIndexNone));
    s.MovePart(a, 1); // b a
    MVPart* c = append();                     // b a c
    // The new stave goes into the middle of the global order, after a's first stave and before
    // c's.
    ASSERT_TRUE(s.AttachStave(MVScore::CreateStave(MVStaffTypeStandard, 5), a, 1, nullptr, nullptr));
    MVPart* d = MVScore::CreatePart();
    ASSERT_TRUE(s.AttachPart(d, 1)); // b d a c
    ASSERT_TRUE(s.AttachStave(MVScore::CreateStave(MVStaffTypeStandard, 5), d, 0, nullptr, nullptr));
    MVPart* e = append(); // b d a c e
    // The part c is no longer last, so its second stave must push e's stave from index 5 to 6.
    ASSERT_TRUE(s.AttachStave(MVScore::CreateStave(MVStaffTypeStandard, 5), c, 1, nullptr, nullptr));
    const MVPart* order[] = {b, d, a, c, e};
    const uint32_t staves[] = {1, 1, 2, 2, 1};
    ASSERT_EQ(s.GetPartCount(), 5u);
    // Counts staves across all parts. It must meet them in part order, and the 1 + 1 + 2 + 2 + 1 =
    // 7 of the table must be all the staves the score has.
    uint32_t g = 0;
    for (uint32_t i = 0; i < 5; ++i) {
        ASSERT_EQ(s.GetPart(i), order[i]) << i;
        ASSERT_EQ(order[i]->staveCount, staves[i]) << i;
        for (uint32_t k = 0; k < staves[i]; ++k, ++g) {
            EXPECT_EQ(s.staves[g]->part, order[i]) << g;
            EXPECT_EQ(s.staves[g]->index, g);
        }
    }
    EXPECT_EQ(g, s.staveCount);
}

// The spacing of the topmost stave is the distance between systems, the others' the distance
// between staves. A stave put at index 0 therefore starts with the system default 3, and the stave
// it pushes down changes from 3 to 2.
TEST(MVStave, AttachAtZeroTakesSystemSpacing)
{
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(4).Systems(2).Build();
    MVStave* old = score->staves[0];
    MVStave* stave = MVScore::CreateStave(MVStaffTypeStandard, 5);
    ASSERT_TRUE(score->AttachStave(stave, score->GetPart(0), 0, nullptr, nullptr));
    EXPECT_EQ(score->staves[0], stave);
    EXPECT_EQ(stave->index, 0u);
    EXPECT_EQ(old->index, 1u);
    EXPECT_EQ(stave->part, score->GetPart(0));
    for (uint32_t j = 0; j < score->systemCount; ++j) {
        MVSystem* system = score->systems[j];
        // Asserted before the spacings are read, as the second entry exists only if the system's
        // arrays have grown.
        ASSERT_EQ(system->perStaveCount, 2u);
        EXPECT_FLOAT_EQ(system->staveSpacing[0], 3.0f);
        EXPECT_FLOAT_EQ(system->staveSpacing[1], 2.0f);
        EXPECT_TRUE(system->link.IsDirty());
    }
    for (uint32_t b = 0; b < score->barCount; ++b) {
        ASSERT_EQ(score->bars[b]->cellCount, 2u);
        // Each bar gets a cell for the new stave at index 0, and the old cells move on to index 1.
        EXPECT_EQ(score->GetCell(b, 0)->stave, stave);
        EXPECT_EQ(score->GetCell(b, 0)->bar, score->bars[b]);
        EXPECT_EQ(score->GetCell(b, 1)->stave, old);
    }
    EXPECT_TRUE(score->bLayoutDirty);
}

// Detaching and re-attaching with what the detach kept gives back the same
// cells, staves and spacings (the dump with kept ids proves identity).
TEST(MVStave, DetachReattachKeepsCellsAndSpacings)
{
    // Takes a stave from the top of the score, one from the end of the first part and one from the
    // second part, so that the shifts start at different places.
    for (unsigned which : {0u, 1u, 3u}) {
        auto score = mvtest::MakeEveryStaffTypeScore(5, 2);
        // Spacings as a layout leaves them: spacing = default + extra / u.
        score->systems[1]->staveSpacing[1] = 2.75f;
        // With a stave height of 8 mm, 6 mm extra gives 2 + 6 / 8 = 2.75 for an inner stave, and 4
        // mm gives 3 + 4 / 8 = 3.5 for the top one.
        score->systems[1]->extraSpacingMM[1] = 6.0f;
        score->systems[0]->staveSpacing[0] = 3.5f;
        score->systems[0]->extraSpacingMM[0] = 4.0f;
        // Both dumps use the same ids, so an object replaced by an equal copy would still show as
        // a difference.
        mvtest::ObjectIds ids;
        const std::string before = mvtest::DumpScore(*score, ids);

        MVStave* stave = score->staves[which];
        MVPart* part = stave->part;
        // Read before the detach, which clears the stave's part and with it the way back to this
        // place.
        const uint32_t place = part->FindStave(stave);
        // One slot for each bar and one for each system. DetachStave fills them and AttachStave
        // takes them back in the same order, so no bar or system may be added or removed in
        // between.
        std::vector<MVCell*> cells(score->barCount, nullptr);
        std::vector<float> spacings(score->systemCount, 0);
        ASSERT_TRUE(score->DetachStave(stave, cells.data(), spacings.data()));
        EXPECT_EQ(stave->index, kMVIndexNone);
        EXPECT_EQ(stave->part, nullptr);
        EXPECT_EQ(score->staveCount, 5u);
        for (uint32_t b = 0; b < score->barCount; ++b) {
            // The detached cell belongs to no bar now, and the array holds it until it is attached
            // again or destroyed.
            EXPECT_EQ(cells[b]->bar, nullptr);
            EXPECT_EQ(score->bars[b]->cellCount, 5u);
        }
        for (uint32_t i = 0; i < score->staveCount; ++i)
            EXPECT_EQ(score->staves[i]->index, i);
        EXPECT_FALSE(score->DestroyStave(score->staves[0])) << "attached staves are not destroyed";

        ASSERT_TRUE(score->AttachStave(stave, part, place, cells.data(), spacings.data()));
        score->CommitChange();
        EXPECT_EQ(mvtest::DumpScore(*score, ids), before) << "stave " << which << "\n" << ids.Map();
    }
}

// Removing the only stave empties the bars' cells, the systems' per-stave data and the part, while
// the part itself stays in the list. The spacings are not wanted here, so null is passed for them.
TEST(MVStave, DetachLastStaveAndDestroyCells)
{
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(3).Systems(3).Build();
    MVStave* stave = score->staves[0];
    std::vector<MVCell*> cells(3, nullptr);
    ASSERT_TRUE(score->DetachStave(stave, cells.data(), nullptr));
    EXPECT_EQ(score->staveCount, 0u);
    EXPECT_EQ(score->staves.Get(), nullptr);
    EXPECT_EQ(score->bars[0]->cellCount, 0u);
    EXPECT_EQ(score->systems[0]->perStaveCount, 0u);
    EXPECT_EQ(score->GetPart(0)->staveCount, 0u);
    // The cells were not attached again, so the caller has to free them. The call also nulls the
    // slots, so the array keeps no dangling pointers.
    MVScore::DestroyDetachedCells(cells.data(), 3);
    EXPECT_EQ(cells[0], nullptr);
    EXPECT_TRUE(score->DestroyStave(stave));
}

// Each refusal must come before the first change, which the final dump checks for all of them at
// once.
TEST(MVStave, RefusedAttachAndDetachChangeNothing)
{
    auto score = mvtest::MakeEveryStaffTypeScore(3, 3);
    const std::string before = mvtest::DumpScore(*score);
    std::vector<MVCell*> cells(score->barCount, nullptr);
    MVPart stray;

    EXPECT_FALSE(score->AttachStave(score->staves[1], score->GetPart(0), 0, nullptr, nullptr)) << "already attached";
    // Held by a unique_ptr because a refused attach leaves the stave with its caller.
    std::unique_ptr<MVStave> loose(MVScore::CreateStave(MVStaffTypeStandard, 5));
    EXPECT_FALSE(score->AttachStave(loose.get(), &stray, 0, nullptr, nullptr)) << "part not in the list";
    EXPECT_FALSE(score->AttachStave(nullptr, score->GetPart(0), 0, nullptr, nullptr));
    EXPECT_FALSE(score->DetachStave(loose.get(), cells.data(), nullptr)) << "not in this score";
    // The cells taken out of the bars would have no owner without this array, so the call is
    // refused.
    EXPECT_FALSE(score->DetachStave(score->staves[0], nullptr, nullptr)) << "no room for the cells";
    // A stave of another score that happens to carry a valid index.
    auto other = mvtest::MakeEveryStaffTypeScore(3);
    // The index 2 is in range here but belongs to a different stave, so the stave itself has to be
    // compared and not just its index.
    EXPECT_FALSE(score->DetachStave(other->staves[2], cells.data(), nullptr));
    EXPECT_EQ(mvtest::DumpScore(*score), before);
}

// A kept cell that went back into a bar is not shared by two bars.
TEST(MVStave, AttachWithCellStillInABarUsesAFreshCell)
{
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(2).Build();
    MVStave* stave = MVScore::CreateStave(MVStaffTypeStandard, 5);
    // The first entry is still in bar 0 and the second is null; in both bars the new stave must
    // get a newly made cell.
    std::vector<MVCell*> cells = {score->GetCell(0, 0), nullptr};
    ASSERT_TRUE(score->AttachStave(stave, score->GetPart(0), 1, cells.data(), nullptr));
    EXPECT_NE(score->GetCell(0, 1), score->GetCell(0, 0));
    EXPECT_EQ(score->GetCell(0, 1)->stave, stave);
    EXPECT_EQ(score->GetCell(1, 1)->bar, score->bars[1]);
}

TEST(MVPart, MovePartClampsAndMovesCells)
{
    auto score = mvtest::MakeEveryStaffTypeScore(3, 3);
    const std::string before = mvtest::DumpScore(*score);
    // Four moves that lead nowhere: the first part up, the last one down, no part, and a distance
    // of 0. None of them may even mark the layout dirty.
    score->MovePart(score->GetPart(0), -1);
    score->MovePart(score->GetPart(3), +1);
    score->MovePart(nullptr, 1);
    score->MovePart(score->GetPart(1), 0);
    EXPECT_EQ(mvtest::DumpScore(*score), before);
    EXPECT_FALSE(score->bLayoutDirty);

    MVPart* piano = score->GetPart(0);
    MVPart* guitar = score->GetPart(1);
    MVStave* piano0 = score->staves[0];
    MVStave* guitarTab = score->staves[3];
    MVCell* tabCell = score->GetCell(2, 3);
    // Hidden flags are kept by stave index, so the flag set here must travel with the guitar's
    // second stave, to index 1 and back to 3.
    score->systems[0]->hidden[3] = true;
    score->MovePart(piano, +1);
    // Each of the two parts has two staves. The guitar's go from 2 and 3 to 0 and 1, and the
    // piano's from 0 and 1 to 2 and 3.
    EXPECT_EQ(score->GetPart(0), guitar);
    EXPECT_EQ(score->GetPart(1), piano);
    EXPECT_EQ(score->staves[1], guitarTab);
    EXPECT_EQ(guitarTab->index, 1u);
    EXPECT_EQ(score->staves[2], piano0);
    EXPECT_EQ(score->GetCell(2, 1), tabCell);
    EXPECT_TRUE(score->systems[0]->hidden[1]);
    EXPECT_TRUE(score->bLayoutDirty);

    score->MovePart(piano, -1);
    EXPECT_TRUE(score->systems[0]->hidden[3]);
    // The flag was not set when the first dump was taken, so it has to go before the comparison.
    score->systems[0]->hidden[3] = false;
    score->CommitChange();
    EXPECT_EQ(mvtest::DumpScore(*score), before);

    // A larger delta walks to the end and stops there.
    score->MovePart(piano, 10);
    // Three steps of the ten are used. The piano ends last of four parts, and its two staves take
    // the indexes 4 and 5 of six.
    EXPECT_EQ(score->GetPartIndex(piano), 3u);
    EXPECT_EQ(score->staves[4], piano0);
    for (uint32_t i = 0; i < score->staveCount; ++i)
        EXPECT_EQ(score->staves[i]->index, i);
}

// A stave moves only among the staves of its part. The distance is cut at either end, so -3 at the
// top does nothing and 100 stops at place 2, in front of part B's stave.
TEST(MVPart, MoveStaveInPartClamps)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard(), mvtest::Standard(), mvtest::Standard()})
                     .Part("B", {mvtest::Standard()})
                     .Bars(2)
                     .Systems(2)
                     .Build();
    MVPart* a = score->GetPart(0);
    MVStave* first = score->staves[0];
    MVCell* cell = score->GetCell(1, 0);
    score->MoveStaveInPart(first, -3);
    EXPECT_FALSE(score->bLayoutDirty) << "already at the top";

    score->MoveStaveInPart(first, 100);
    EXPECT_EQ(a->staves[2], first);
    EXPECT_EQ(score->staves[2], first);
    EXPECT_EQ(first->index, 2u);
    // The stave's cell moves with it in every bar and keeps its identity.
    EXPECT_EQ(score->GetCell(1, 2), cell);
    EXPECT_EQ(score->staves[3]->part, score->GetPart(1)) << "the stave stays in its part";
    EXPECT_TRUE(score->bLayoutDirty);
    score->MoveStaveInPart(first, -1);
    EXPECT_EQ(first->index, 1u);
}

TEST(MVPart, SetPartVisible)
{
    auto score = mvtest::MakeEveryStaffTypeScore(2, 1);
    MVPart* drums = score->GetPart(2);
    // The part is visible already, so this call must leave the layout clean.
    score->SetPartVisible(drums, true);
    EXPECT_FALSE(score->bLayoutDirty) << "unchanged flag";
    score->SetPartVisible(drums, false);
    EXPECT_FALSE(drums->visible);
    EXPECT_TRUE(score->bLayoutDirty);
    EXPECT_TRUE(score->systems[0]->link.IsDirty());
    // Stave 0 belongs to another part than the one hidden, yet its voices are marked: a change of
    // visibility affects all the staves.
    EXPECT_TRUE(score->GetCell(1, 0)->voices[0].bChanged);
}

TEST(MVStave, MarkStaveVoiceChanged)
{
    auto score = mvtest::MakeEveryStaffTypeScore(2);
    // These are global stave indexes. The score has no stave 77, so that entry must be passed
    // over.
    const unsigned list[] = {1, 4, 77};
    // A null list is ignored even with a count of 3, and nothing is marked.
    score->MarkStaveVoiceChanged(nullptr, 3);
    EXPECT_FALSE(score->bLayoutDirty);
    score->MarkStaveVoiceChanged(list, 3);
    EXPECT_TRUE(score->bLayoutDirty);
    EXPECT_TRUE(score->GetCell(1, 4)->voices[2].bChanged);
    EXPECT_FALSE(score->GetCell(1, 0)->voices[2].bChanged);
}

// The array does not know how many items are in use, so each call takes the count and insert and
// remove return the new one, which the caller must carry on. Positions and distances out of range
// are cut back: inserting at 99 appends, and moving the first two items by 10 stops with them at
// the end.
TEST(MVArrayUtil, InsertRemoveMove)
{
    LArray<int> a;
    const int items[] = {1, 2, 3, 4, 5};
    uint32_t n = MVArrayInsert(a, 0, 0, items, 5);
    const int more[] = {9};
    n = MVArrayInsert(a, n, 99, more, 1);
    ASSERT_EQ(n, 6u);
    EXPECT_EQ(a[5], 9);
    MVArrayMove(a, n, 0, 2, 10); // [3 4 5 9 1 2]
    EXPECT_EQ(a[0], 3);
    EXPECT_EQ(a[4], 1);
    EXPECT_EQ(a[5], 2);
    MVArrayMove(a, n, 4, 2, -1); // [3 4 5 1 2 9]
    EXPECT_EQ(a[3], 1);
    EXPECT_EQ(a[5], 9);
    // Already at the front, so the move changes nothing.
    MVArrayMove(a, n, 0, 1, -1);
    EXPECT_EQ(a[0], 3);
    // Only the items after index 1 can go, so a count of 99 leaves one item.
    n = MVArrayRemove(a, n, 1, 99);
    EXPECT_EQ(n, 1u);
    n = MVArrayRemove(a, n, 0, 1);
    EXPECT_EQ(n, 0u);
    // Removing the last item also gives up the storage. Get then returns null, as the stave detach
    // test expects of the score's stave array.
    EXPECT_EQ(a.Get(), nullptr);
}
