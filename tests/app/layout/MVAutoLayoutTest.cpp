/*
 * Checks the horizontal spacing of notes in bars, the minimum and even bar widths derived from it,
 * and the height of chord symbols above the stave. Most tests build a small score, ask it for a
 * layout and compare the result with values worked out by hand from the same constants. The
 * per-bar ComputeAutoLayout reports positions in arrays that SetNotePosition then applies, while
 * the whole-score call writes them to the notes. Widths are measured in stave heights, and several
 * checks need CommitChange to have laid the score out first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/layout/MVAutoLayout.h"
#include "app/layout/MVCellMarkPositions.h"
#include "app/model/MVLinkedStaves.h"
#include "app/model/MVScore.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVScoreFixture.h"

using namespace mvtest;

namespace {

// Bundles the output arguments of the per-bar ComputeAutoLayout. The two arrays run in parallel,
// and only their first count entries mean anything. Count and capacity must travel with the arrays
// from call to call, because the callee uses them to append and to grow.
struct Spacing {
    LArray<MVNote*> notes;
    LArray<float> positions;
    unsigned count = 0;
    unsigned capacity = 0;

    // Searches by pointer and returns the first match. A note that got no position yields -1,
    // which none of the expected positions equals.
    float At(const MVNote* note) const
    {
        for (unsigned i = 0; i < count; ++i)
            if (notes[i] == note)
                return positions[i];
        return -1;
    }
};

// One treble stave, 4/4, bars as wide as given.
std::unique_ptr<MVScore> MakeQuarters(unsigned bars = 1)
{
    // Bar b gets four quarters at 0.5, 1.5, 2.5 and 3.5, with pitches rising from 35 to 38, so
    // each note can be found again by its index.
    ScoreBuilder builder;
    builder.Part("P", {Standard()}).Bars(bars).Time(0, MVTimeNumbers, 4, 4);
    for (unsigned b = 0; b < bars; ++b)
        for (unsigned i = 0; i < 4; ++i)
            builder.Note(b, 0, 0, 0.5f + i, MVNoteTypeQuarter, {PitchSpec(35 + i)});
    return builder.Build();
}

} // namespace

TEST(MVAutoLayout, SynchronisedQuartersFillTheWidth)
{
    auto score = MakeQuarters();
    Spacing out;
    score->ComputeAutoLayout(score->bars[0], 12.0f, out.notes, out.positions, out.count, out.capacity, false);
    ASSERT_EQ(out.count, 4u);
    // Of the 12.0 width, 0.4 is margin, which leaves 11.6. The first note sits at 0.425 and the
    // remaining 11.175 is split over four quarters, 2.79375 each, giving 0.425, 3.21875, 6.0125
    // and 8.80625.
    const float h = (11.6f - 0.425f) / 4;
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(out.At(NoteAt(*score, 0, 0, 0, i)), 0.425f + h * static_cast<float>(i)) << i;
    }
    // Applied in one batch.
    score->SetNotePosition(out.notes, out.positions, out.count);
    EXPECT_FLOAT_EQ(NoteAt(*score, 0, 0, 0, 3)->position, 0.425f + 3 * h);
}

TEST(MVAutoLayout, NarrowBarsAreLeftAloneOrSpacedEvenly)
{
    auto score = MakeQuarters();
    Spacing out;
    // Once the 0.4 margin is taken off, these widths leave zero or less, so no note is reported
    // and count stays 0.
    for (float width : {0.4f, 0.1f, -3.0f}) {
        score->ComputeAutoLayout(score->bars[0], width, out.notes, out.positions, out.count, out.capacity, false);
        EXPECT_EQ(out.count, 0u) << width;
    }

    // 0.425 per quarter does not fit in 1.6 - 0.4: strict falls back on
    // even spacing, which starts at the bar margin.
    score->ComputeAutoLayout(score->bars[0], 2.0f, out.notes, out.positions, out.count, out.capacity, true);
    ASSERT_EQ(out.count, 4u);
    // Plain quarters have no lead or dots room: four even steps of 1.6 / 4.
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_NEAR(out.At(NoteAt(*score, 0, 0, 0, i)), 0.4f + 0.4f * float(i), 1e-5f) << "note " << i;
    const MVNote* first = NoteAt(*score, 0, 0, 0, 0);

    // Without strict the same width keeps synchronised spacing.
    Spacing loose;
    score->ComputeAutoLayout(score->bars[0], 2.0f, loose.notes, loose.positions, loose.count, loose.capacity, false);
    // Each quarter now gets only (1.6 - 0.425) / 4 = 0.29375, less than the 0.425 it wants.
    // Without strict that squeeze is accepted, and the first note keeps its usual start.
    EXPECT_FLOAT_EQ(loose.At(first), 0.425f);
}

TEST(MVAutoLayout, VoicesLineUpByTimeAndWholeRestsAreCentred)
{
    // The first stave holds two voices, halves against quarters, and the second stave a single
    // whole rest. The x values passed here are only starting positions; the computed ones must
    // follow from time.
    auto score = ScoreBuilder()
                     .Part("P", {Standard(), Standard()})
                     .Bars(1)
                     .Time(0, MVTimeNumbers, 4, 4)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeHalf, {PitchSpec(38)})
                     .Note(0, 0, 0, 2.5f, MVNoteTypeHalf, {PitchSpec(39)})
                     .Note(0, 0, 1, 0.5f, MVNoteTypeQuarter, {PitchSpec(30)})
                     .Note(0, 0, 1, 1.5f, MVNoteTypeQuarter, {PitchSpec(31)})
                     .Note(0, 0, 1, 2.5f, MVNoteTypeQuarter, {PitchSpec(32)})
                     .Rest(0, 1, 0, 0.5f, MVNoteTypeWhole)
                     .Build();
    Spacing out;
    score->ComputeAutoLayout(score->bars[0], 10.0f, out.notes, out.positions, out.count, out.capacity, false);
    // One entry for each note or rest over both staves: two halves, three quarters and the whole
    // rest.
    ASSERT_EQ(out.count, 6u);
    // The second half and the third quarter both start after two quarters, so both land at 0.425 +
    // 2 x 2.29375 = 5.0125.
    EXPECT_FLOAT_EQ(out.At(NoteAt(*score, 0, 0, 0, 1)), out.At(NoteAt(*score, 0, 0, 1, 2)));
    EXPECT_FLOAT_EQ(out.At(NoteAt(*score, 0, 0, 0, 0)), out.At(NoteAt(*score, 0, 0, 1, 0)));
    const float e = 0.425f;
    // The rest starts at time zero but is not placed at 0.425. It goes to the middle of the usable
    // span, 0.425 + 9.175 / 2 = 5.0125.
    EXPECT_FLOAT_EQ(out.At(NoteAt(*score, 0, 1, 0, 0)), e + (9.6f - e) * 0.5f);

    // A lead accidental moves every voice's start.
    ASSERT_TRUE(LoadGlyphs());
    auto sharpened = ScoreBuilder()
                         .Part("P", {Standard()})
                         .Bars(1)
                         .Time(0, MVTimeNumbers, 4, 4)
                         .Note(0, 0, 0, 0.5f, MVNoteTypeHalf, {PitchSpec(38)})
                         .Note(0, 0, 1, 0.5f, MVNoteTypeQuarter, {PitchSpec(30, MVAccidentalSharp)})
                         .Build();
    const MVNote* sharp = NoteAt(*sharpened, 0, 0, 1, 0);
    // Guards the two checks below: with no accidental space they would pass without any shift
    // having happened.
    ASSERT_GT(sharp->GetAccidentalSpace(), 0.0f);
    Spacing lead;
    sharpened->ComputeAutoLayout(sharpened->bars[0], 10.0f, lead.notes, lead.positions, lead.count, lead.capacity,
                                 false);
    // This voice has no accidental of its own, yet it starts just as far right as the sharpened
    // one. Otherwise notes at the same time would no longer line up.
    EXPECT_FLOAT_EQ(lead.At(NoteAt(*sharpened, 0, 0, 0, 0)), sharp->GetAccidentalSpace() + e);
    EXPECT_FLOAT_EQ(lead.At(sharp), sharp->GetAccidentalSpace() + e);
}

TEST(MVAutoLayout, WholeScoreRespacesEveryBarWithinItsWidth)
{
    auto score = MakeQuarters(3);
    score->CommitChange();
    // This overload takes no bar and no output arrays: the new positions are read straight from
    // the notes below.
    score->ComputeAutoLayout(false);
    for (uint32_t b = 0; b < 3; ++b) {
        const MVBar* bar = score->bars[b];
        // The room for notes counts the extra width as well as the body, less the 0.4 margin.
        // Index 2 is the third quarter, hence two steps past 0.425.
        const float a = bar->bodyWidth + bar->extraWidth - 0.4f;
        const float h = (a - 0.425f) / 4;
        EXPECT_NEAR(NoteAt(*score, b, 0, 0, 2)->position, 0.425f + 2 * h, 1e-4f) << b;
    }
    EXPECT_TRUE(score->bLayoutDirty);
}

// The arrays start at 32 and double, keeping what they hold: 200 entries
// take four allocations (32, 64, 128, 256), not seven of 32 more each.
TEST(MVAutoLayout, PositionArraysDoubleKeepingTheirContents)
{
    auto score = MakeQuarters();
    MVNote* note = NoteAt(*score, 0, 0, 0, 0);
    Spacing out;
    // The same note is added every time. Entries are appended without looking for duplicates, so
    // 40 calls give 40 entries.
    for (unsigned i = 0; i < 40; ++i)
        ASSERT_TRUE(score->SetAutoLayoutNotePosition(*note, static_cast<float>(i), out.notes, out.positions, out.count,
                                                     out.capacity));
    EXPECT_EQ(out.count, 40u);
    // The 33rd entry no longer fits in 32, so the capacity went to 64 once and stayed there.
    EXPECT_EQ(out.capacity, 64u);
    for (unsigned i = 40; i < 200; ++i)
        ASSERT_TRUE(score->SetAutoLayoutNotePosition(*note, static_cast<float>(i), out.notes, out.positions, out.count,
                                                     out.capacity));
    EXPECT_EQ(out.count, 200u);
    // Entry 65 takes the capacity to 128 and entry 129 to 256, which holds all 200.
    EXPECT_EQ(out.capacity, 256u);
    // Reads back every entry, since each growth has to carry over both arrays in step.
    for (unsigned i = 0; i < 200; ++i) {
        EXPECT_EQ(out.positions[i], static_cast<float>(i));
        EXPECT_EQ(out.notes[i], note);
    }
}

TEST(MVAutoLayout, MinimumWidthsAndMeasureTime)
{
    // Count notes of one type fill a 4/4 bar, and expected is the body width they need at least.
    // The eighths and halves need less than 5.2 and are raised to it; the sixteenths exceed it and
    // keep their own sum.
    struct Case {
        MVNoteType type;
        unsigned count;
        float expected;
    } cases[] = {
        {MVNoteTypeEighth, 8, 5.2f},                 // 8 x 0.425 + 0.8 = 4.2, raised
        {MVNoteTypeSixteenth, 16, 16 * 0.57375f + 0.8f}, // 9.98
        {MVNoteTypeHalf, 2, 5.2f},
    };
    for (const Case& c : cases) {
        ScoreBuilder builder;
        // The bar has to belong to a system here: without one the minimum is just the floor,
        // whatever the notes are.
        builder.Part("P", {Standard()}).Bars(1).Time(0, MVTimeNumbers, 4, 4).Systems(1);
        for (unsigned i = 0; i < c.count; ++i)
            builder.Note(0, 0, 0, 0.5f + 0.6f * static_cast<float>(i), c.type, {PitchSpec(36)});
        auto score = builder.Build();
        score->CommitChange();
        ASSERT_NE(score->bars[0]->system, nullptr);
        EXPECT_FLOAT_EQ(score->GetMinimumBodyWidth(*score->bars[0]), c.expected) << c.type;
        const float header = score->bars[0]->clefWidth + score->bars[0]->keyWidth + score->bars[0]->timeWidth +
                             score->bars[0]->repeatMargin;
        // With a single bar in the system, the minimum is that bar's clef, key, time and repeat
        // widths plus its minimum body.
        EXPECT_FLOAT_EQ(score->GetMinimumSystemWidth(*score->systems[0]), header + c.expected);
    }
    // Without a system: the floor.
    auto loose = MakeQuarters();
    loose->bars[0]->system = nullptr;
    EXPECT_FLOAT_EQ(loose->GetMinimumBodyWidth(*loose->bars[0]), 5.2f);

    // A half-filled bar measures its notes; strict mode the signature.
    auto score = ScoreBuilder().Part("P", {Standard()}).Bars(1).Time(0, MVTimeNumbers, 3, 4)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {PitchSpec(36)})
                     .Build();
    // A quarter counts 64 time units, so one quarter in a 3/4 bar measures 64. The signature would
    // give 3 x 64 = 192, which is what strict mode returns below.
    EXPECT_FLOAT_EQ(score->GetMaxMeasureTime(*score->bars[0]), 64.0f);
    score->bStrictMode = true;
    EXPECT_FLOAT_EQ(score->GetMaxMeasureTime(*score->bars[0]), 192.0f);
}

TEST(MVAutoLayout, AvailableSystemWidthLeavesTheMinimum)
{
    auto score = MakeQuarters(2);
    LayOutSystems(*score, 1);
    // The checks below read a second system, so the test stops if the layout produced only one.
    ASSERT_GE(score->systemCount, 2u);
    const MVSystem& system = *score->systems[0];
    // Offsets and brace indent are in page units, so they come off the page width before the
    // division by the stave height.
    const float w = (score->pageWidth - (system.leftOffset + system.rightOffset) - score->braceIndent) /
                    score->staveHeight;
    EXPECT_FLOAT_EQ(score->GetAvailableSystemWidth(system), w - score->GetMinimumSystemWidth(system));
    EXPECT_FLOAT_EQ(score->GetNextSystemMinWidth(system), score->GetMinimumSystemWidth(*score->systems[1]));
    // The last system has no successor, which gives zero.
    EXPECT_EQ(score->GetNextSystemMinWidth(*score->systems[score->systemCount - 1]), 0.0f);
    // Taller staves shrink the width counted in stave heights below the system's minimum. The
    // result is then held at zero and does not go negative.
    score->staveHeight = 60.0f;
    EXPECT_EQ(score->GetAvailableSystemWidth(system), 0.0f);
}

TEST(MVAutoLayout, ReduceBarWidthTakesTheExtraWidthFirst)
{
    auto score = MakeQuarters();
    MVBar* bar = score->bars[0];
    score->SetBarBodyWidth(bar, 12.0f);
    bar->extraWidth = 3.0f;
    // The extra width covers the whole cut, so the body stays at 12. The returned 1 is what is
    // left of the extra width, 3 - 2, not the bar's total.
    EXPECT_FLOAT_EQ(score->ReduceBarWidth(bar, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(bar->bodyWidth, 12.0f);
    bar->extraWidth = 3.0f;
    // The extra width gives 3 and the body the other 2, from 12 to 10. This time the returned
    // value is the new body width.
    EXPECT_FLOAT_EQ(score->ReduceBarWidth(bar, 5.0f), 10.0f);
    EXPECT_FLOAT_EQ(bar->extraWidth, 0.0f);
    EXPECT_FLOAT_EQ(bar->bodyWidth, 10.0f);
    // A negative amount is not treated as widening: it returns 0 and leaves the body alone.
    EXPECT_FLOAT_EQ(score->ReduceBarWidth(bar, -1.0f), 0.0f);
    EXPECT_FLOAT_EQ(bar->bodyWidth, 10.0f);
    // Never below what the notes need.
    const float need = score->ComputeBarBodyWidth(bar);
    EXPECT_FLOAT_EQ(score->ReduceBarWidth(bar, 100.0f), need);
}

TEST(MVAutoLayout, EvenWidthsGiveTheLastSystemAFullSystemsShare)
{
    // Six short bars, four to a system: the last two bars get what a
    // system of four would give each, not half of their room.
    auto score = MakeQuarters(6);
    score->CommitChange();
    LArray<float> widths;
    score->ComputeEvenLayoutBarWidth(widths, 4);
    ASSERT_NE(widths.Get(), nullptr);
    // Width of system j in stave heights, after its offsets and the brace indent.
    const auto room = [&](uint32_t j) {
        const MVSystem& s = *score->systems[j];
        return (score->pageWidth - (s.leftOffset + s.rightOffset) - score->braceIndent) / score->staveHeight;
    };
    // The headers as the distribution saw them: each bar opening a system
    // or following one.
    const auto header = [&](uint32_t b, bool opens) {
        MVBar* bar = score->bars[b];
        // This recomputes and overwrites the bar's header widths, so it has to run after the even
        // widths were taken. A bar that opens a system can have a different header from one that
        // follows another bar.
        score->ComputeBarLayout(bar, b ? score->bars[b - 1] : nullptr, opens, true);
        return bar->clefWidth + bar->keyWidth + bar->timeWidth + bar->repeatMargin;
    };
    float headers0 = 0;
    for (uint32_t b = 0; b < 4; ++b)
        headers0 += header(b, b == 0);
    // Headers come off the room first; only what remains is divided among the four bodies.
    const float share0 = (room(0) - headers0) / 4;
    for (uint32_t b = 0; b < 4; ++b)
        EXPECT_NEAR(widths[b], share0, 1e-4f) << b;
    const float headers1 = header(4, true) + header(5, false);
    // The committed layout may have put all six bars in one system. Then no second system exists
    // to measure, and the score's default offsets stand in for it.
    const float room1 = score->systemCount > 1 ? room(1)
                                               : (score->pageWidth - (score->systemLeftOffset +
                                                                      score->systemRightOffset)) /
                                                     score->staveHeight;
    const float share1 = (room1 - headers1) / 4;
    EXPECT_NEAR(widths[4], share1, 1e-4f);
    EXPECT_NEAR(widths[5], share1, 1e-4f);
    // Dividing by the two bars really present would give twice the share, and the last line would
    // look stretched.
    EXPECT_LT(widths[4], (room1 - headers1) / 2);

    // Nothing for no bars per system.
    LArray<float> none;
    score->ComputeEvenLayoutBarWidth(none, 0);
    EXPECT_EQ(none.Get(), nullptr);
}

TEST(MVAutoLayout, EvenWidthsKeepMinimaAndBreaks)
{
    // A crowded bar keeps its minimum and the others share what is left; a
    // break closes a system early.
    ScoreBuilder builder;
    builder.Part("P", {Standard()}).Bars(4).Time(0, MVTimeNumbers, 4, 4);
    // Thirty-two sixty-fourths fill only half of the 4/4 bar, but their number alone pushes up its
    // minimum width. The other three bars hold one whole note each.
    for (unsigned i = 0; i < 32; ++i)
        builder.Note(0, 0, 0, 0.5f + 0.5f * static_cast<float>(i), MVNoteTypeSixtyFourth, {PitchSpec(36 + i % 7)});
    for (unsigned b = 1; b < 4; ++b)
        builder.Note(b, 0, 0, 0.5f, MVNoteTypeWhole, {PitchSpec(36)});
    auto score = builder.Build();
    score->CommitChange();
    const float crowded = score->ComputeMinBarBodyWidth(score->bars[0]);
    LArray<float> widths;
    score->ComputeEvenLayoutBarWidth(widths, 4);
    const float room = (score->pageWidth - (score->systems[0]->leftOffset + score->systems[0]->rightOffset) -
                        score->braceIndent) /
                       score->staveHeight;
    float headers = 0;
    for (uint32_t b = 0; b < 4; ++b) {
        MVBar* bar = score->bars[b];
        score->ComputeBarLayout(bar, b ? score->bars[b - 1] : nullptr, b == 0, true);
        headers += bar->clefWidth + bar->keyWidth + bar->timeWidth + bar->repeatMargin;
    }
    // The minimum only matters when it exceeds an even quarter of the room. In that case bar 0 is
    // fixed at it, and the other three split the rest in equal parts.
    if (crowded > (room - headers) / 4) {
        EXPECT_FLOAT_EQ(widths[0], crowded);
        EXPECT_NEAR(widths[1], (room - headers - crowded) / 3, 1e-4f);
    }
    // Holds in either case, because bars 1 and 3 have the same content and neither reaches its
    // minimum.
    EXPECT_NEAR(widths[1], widths[3], 1e-5f);

    score->bars[2]->layoutBreak = 1;
    // The same array is filled again. The room and headers used for comparison still describe the
    // four-bar system, so their quarter is a lower bound for the shorter one.
    score->ComputeEvenLayoutBarWidth(widths, 4);
    // Two bars close the first system: each gets more than a quarter.
    EXPECT_GT(widths[1], (room - headers) / 4);
}

TEST(MVAutoLayout, ChordSymbolsRiseAboveHighNotes)
{
    auto score = ScoreBuilder()
                     .Part("P", {Standard()})
                     .Bars(1)
                     .Time(0, MVTimeNumbers, 4, 4)
                     .Systems(1)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {PitchSpec(50)})
                     .Note(0, 0, 0, 2.0f, MVNoteTypeQuarter, {PitchSpec(30)})
                     .Build();
    MVChordInfo info;
    MVChord* high = score->CreateChord(info);
    MVChord* low = score->CreateChord(info);
    MVChord* free = score->CreateChord(info);
    ASSERT_TRUE(high && low && free);
    // Two symbols are tied to notes, one high and one low. The third has no note, only an x
    // position.
    high->binding.note = NoteAt(*score, 0, 0, 0, 0);
    low->binding.note = NoteAt(*score, 0, 0, 0, 1);
    free->binding.x = 3.0f;
    for (MVChord* c : {high, low, free}) {
        // All start at -1.0, so a result of -0.5 cannot be a leftover of the old value.
        c->binding.y = -1.0f;
        score->MoveChord(c, score->GetCell(0, 0), 0);
    }
    // The expected heights below use the cell's page position and the stem, so the layout has to
    // be brought up to date first.
    score->bLayoutDirty = true;
    score->CommitChange();
    LList<MVPairListable<MVChord*, MVCellBinding>> out;
    score->ComputeChordAutoLayout(*score->bars[0], out);
    EXPECT_EQ(out.GetCount(), 3u);
    for (auto* pair = out.GetHead(); pair; pair = pair->next) {
        if (pair->first == high) {
            const MVPitch* p = high->binding.note->pitches[0];
            // Page y grows downwards. The top of the note is its head or, with the stem up, the
            // tip of the stem, which is why the stem length is subtracted.
            const float top = score->GetCell(0, 0)->pageY;
            float h = p->ComputePosition().y;
            if (high->binding.note->GetStemActualOrientation() == MVOrientationUp)
                h -= high->binding.note->GetStemLength() * score->staveHeight;
            // The symbol sits 0.25 stave heights above the note's top. A note reaching 0.5 above
            // the stave would put it at -0.75; the low note and the free symbol stay at the
            // default -0.5.
            EXPECT_FLOAT_EQ(pair->second.y, -((top - h) / score->staveHeight + 0.25f));
            EXPECT_LT(pair->second.y, -0.5f);
        } else {
            EXPECT_FLOAT_EQ(pair->second.y, -0.5f);
        }
        // Only y is recomputed; the note and x come through unchanged.
        EXPECT_EQ(pair->second.note, pair->first->binding.note);
        EXPECT_EQ(pair->second.x, pair->first->binding.x);
    }
    // The chords themselves stay.
    EXPECT_FLOAT_EQ(high->binding.y, -1.0f);
    out.Clear();
    // A bar outside any system has no place on the page, so the list stays empty.
    score->bars[0]->system = nullptr;
    score->ComputeChordAutoLayout(*score->bars[0], out);
    EXPECT_TRUE(out.IsEmpty());
}

TEST(MVAutoLayout, FormatRecords)
{
    auto score = MakeQuarters();
    MVNote* note = NoteAt(*score, 0, 0, 0, 1);
    const MVAutoFormatNote record(note, 5);
    // Matches the 64 units that one quarter counts in the measure times.
    EXPECT_EQ(record.nominalTime, 64);
    EXPECT_EQ(record.value, 5);
    MVAutoFormatNoteData data;
    data.Save(note, true);
    EXPECT_EQ(data.voice, note->voice);
    EXPECT_EQ(data.barPosition, note->position);
    EXPECT_EQ(data.pitches.GetCount(), 1u);

    // A capture only of a laid-out bar; a second one replaces the first.
    MVAutoFormatBarData bar(score->bars[0]);
    // With the layout cleared there is nothing to capture, and layouts stays null.
    ClearLayout(*score);
    bar.SaveLayout(*score);
    EXPECT_EQ(bar.layouts, nullptr);
    score->bLayoutDirty = true;
    score->CommitChange();
    bar.SaveLayout(*score);
    bar.SaveLayout(*score);
    // Two saves leave one layout, not two, with its four quarters.
    ASSERT_EQ(bar.layoutCount, 1u);
    EXPECT_EQ(bar.layouts[0].notes[0].GetCount(), 4u);

    MVAutoLayoutBeatBar beats(score->bars[0]);
    // Hangs a note on a beat and the beat on a bar. Nothing is checked afterwards; the block only
    // runs the construction, the linking and the end of the bar object's scope.
    auto* beat = new MVAutoLayoutBeat(0);
    beat->notes.AddHead(new MVAutoLayoutBeatNote(note));
    beats.beats.AddHead(beat);
}
