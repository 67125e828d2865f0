/*
 * Checks how a score keeps its bars in order: creating, attaching, detaching and cloning them,
 * swapping their cells, and changing clef, key, time signature and tempo. The tests build a small
 * score with the fixture, call MVScore and then read the public fields of bars, cells and notes. A
 * bar from CreateBar or CloneBar starts outside the score, with index kMVIndexNone, and gets its
 * index and measure number from AttachBars; DestroyBar takes it only while it is detached. Clef
 * and key changes run along one stave over laid-out bars, so several tests set up or clear the
 * layout first. CommitChange between two edits resets the voices' change marks, so that later
 * checks see the marks of the last edit alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "app/model/MVScore.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// Returns the measure numbers in bar order and checks on the way that each bar's index equals its
// place in the array. A comparison of numbers through this helper is therefore also a check of the
// indices after an attach or detach.
std::vector<int> MVBarTestNumbers(const MVScore& s)
{
    std::vector<int> out;
    for (uint32_t b = 0; b < s.barCount; ++b) {
        EXPECT_EQ(s.bars[b]->index, b);
        out.push_back(s.bars[b]->measureNumber);
    }
    return out;
}

// The bars come back detached, so the caller has to attach them to a score or destroy them.
std::vector<MVBar*> MVBarTestNewBars(MVScore& s, unsigned n)
{
    std::vector<MVBar*> out;
    for (unsigned i = 0; i < n; ++i)
        out.push_back(s.CreateBar(2.0f));
    return out;
}

} // namespace

// Reading through Marks() on an untouched cell gives empty lists, while EditMarks() makes the
// cell's own lists once and returns the same object afterwards.
TEST(MVBar, CellRangeMarksAreMadeOnFirstEdit)
{
    // The marks live on the stack outside the loop, so they outlive each cell whose lists point at
    // them.
    MVHairpin hairpin;
    MVOctaveMark octave;
    MVPedalLine pedal;
    MVGuitarLine guitar;
    MVVibrato vibrato;
    // Each kind alone counts as an attachment.
    for (int kind = 0; kind < 5; ++kind) {
        // A new cell for each kind, so that a mark added in an earlier round cannot make
        // HasAttachment() true.
        MVCell cell;
        const MVCellRangeMarks& none = cell.Marks();
        EXPECT_TRUE(none.hairpins.IsEmpty() && none.octaveMarks.IsEmpty() && none.pedalLines.IsEmpty() &&
                    none.guitarLines.IsEmpty() && none.vibratos.IsEmpty());
        EXPECT_FALSE(cell.HasAttachment());
        MVCellRangeMarks* marks = cell.EditMarks();
        ASSERT_NE(marks, nullptr);
        EXPECT_EQ(cell.EditMarks(), marks);
        EXPECT_EQ(&cell.Marks(), marks);
        // Having the marks object is not enough: with its lists still empty, the cell has no
        // attachment.
        EXPECT_FALSE(cell.HasAttachment());
        switch (kind) {
        case 0: marks->hairpins.Add(&hairpin); break;
        case 1: marks->octaveMarks.Add(&octave); break;
        case 2: marks->pedalLines.Add(&pedal); break;
        case 3: marks->guitarLines.Add(&guitar); break;
        default: marks->vibratos.Add(&vibrato); break;
        }
        EXPECT_TRUE(cell.HasAttachment()) << kind;

        // A copy takes the clef and key only.
        MVCell copy(cell);
        EXPECT_FALSE(copy.HasAttachment()) << kind;
        // The copy makes lists of its own. If it shared them, a mark added to the copy would
        // appear in the source cell too.
        EXPECT_NE(copy.EditMarks(), marks);
    }
}

TEST(MVBar, CreateBarDefaults)
{
    auto score = mvtest::MakeEveryStaffTypeScore(0);
    // CreateBar is overloaded on the argument's type: a float is the body width, an unsigned
    // number is the wanted cell count. The f and u suffixes in this test choose between them.
    MVBar* bar = score->CreateBar(3.5f);
    EXPECT_FLOAT_EQ(bar->bodyWidth, 3.5f);
    EXPECT_EQ(bar->index, kMVIndexNone);
    EXPECT_EQ(bar->measureNumber, -1);
    EXPECT_EQ(bar->tempo, 120u);
    EXPECT_EQ(bar->tempoBeatUnit, 64u);
    EXPECT_FLOAT_EQ(bar->tempoMarkY, 2.0f);
    EXPECT_EQ(bar->repeatPlayCount, 2);
    EXPECT_EQ(bar->timeSignature, (MVTimeSignature{MVTimeNumbers, 4, 4}));
    // One cell for each of the score's six staves.
    ASSERT_EQ(bar->cellCount, 6u);
    for (uint32_t i = 0; i < 6; ++i) {
        MVCell* cell = bar->cells[i];
        EXPECT_EQ(cell->bar, bar);
        EXPECT_EQ(cell->stave, score->staves[i]);
        EXPECT_EQ(cell->clef, MVClefTreble);
        for (uint32_t v = 0; v < 4; ++v) {
            EXPECT_EQ(cell->voices[v].cell, cell);
            EXPECT_EQ(cell->voices[v].index, v);
            EXPECT_TRUE(cell->voices[v].bChanged);
        }
    }
    // The bar was never attached, so DestroyBar accepts it.
    EXPECT_TRUE(score->DestroyBar(bar));

    MVBar* wide = score->CreateBar(9u);
    EXPECT_EQ(wide->cellCount, 9u);
    // Cells past the sixth have no stave to belong to, so their stave pointer is null.
    EXPECT_EQ(wide->cells[8]->stave, nullptr);
    EXPECT_FLOAT_EQ(wide->bodyWidth, 0);
    MVBar* narrow = score->CreateBar(2u);
    // The stave count is the lower limit: asking for 2 cells still gives 6.
    EXPECT_EQ(narrow->cellCount, 6u);
    MVBar* list[] = {wide};
    EXPECT_FALSE(score->AttachBars(list, 1, 0)) << "a bar needs exactly one cell per stave";
    // The refused attach left the wide bar outside the score, so the test still has to destroy
    // both bars itself.
    score->DestroyBar(wide);
    score->DestroyBar(narrow);
}

TEST(MVBar, MeasureNumbersWithMultiMeasureRest)
{
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(2).MultiRest(0, 4).Build();
    // Bar 0 is a rest over 4 measures with number 1, so it covers 1 to 4 and the next bar is
    // number 5.
    EXPECT_EQ(MVBarTestNumbers(*score), (std::vector<int>{1, 5}));

    std::vector<MVBar*> three = MVBarTestNewBars(*score, 3);
    ASSERT_TRUE(score->AttachBars(three.data(), 3, 0));
    // The three new bars take 1 to 3, the rest moves to 4, and the bar after it becomes 4 + 4 = 8.
    EXPECT_EQ(MVBarTestNumbers(*score), (std::vector<int>{1, 2, 3, 4, 8}));
    EXPECT_TRUE(score->bLayoutDirty);

    // A bar without a number yet counts from its index.
    score->bars[1]->measureNumber = -1;
    std::vector<MVBar*> one = MVBarTestNewBars(*score, 1);
    ASSERT_TRUE(score->AttachBars(one.data(), 1, 2));
    // Numbering starts again at the attached bar. Its neighbour in front has no number, so the new
    // bar at index 2 gets 2 + 1 = 3; the bars behind follow with 4, 5 for the rest and 5 + 4 = 9.
    // Bar 1 lies before the insertion and keeps -1.
    EXPECT_EQ(MVBarTestNumbers(*score), (std::vector<int>{1, -1, 3, 4, 5, 9}));

    MVBar* rest = score->bars[4];
    ASSERT_TRUE(score->DetachBars(rest, 1));
    EXPECT_EQ(rest->index, kMVIndexNone);
    // With the rest gone, the last bar follows number 4 directly and falls from 9 to 5.
    EXPECT_EQ(MVBarTestNumbers(*score), (std::vector<int>{1, -1, 3, 4, 5}));
    // Past the end: clamped to the bar count.
    ASSERT_TRUE(score->AttachBars(&rest, 1, 99));
    // Position 99 becomes 5, the bar count, so the rest lands at the end with number 6.
    EXPECT_EQ(MVBarTestNumbers(*score), (std::vector<int>{1, -1, 3, 4, 5, 6}));
    EXPECT_EQ(score->bars[5], rest);
}

TEST(MVBar, DetachBarsClampsAndRefuses)
{
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard(), mvtest::Standard()}).Bars(5).Systems(2).Build();
    MVBar* third = score->bars[2];
    MVSystem* system = third->system;
    // The pointers are copied before the detach, because afterwards the score's array no longer
    // holds these bars.
    std::vector<MVBar*> removed(score->bars.Get() + 2, score->bars.Get() + 5);
    // Only three bars remain from index 2 on, so a count of 100 takes those three and still
    // succeeds.
    ASSERT_TRUE(score->DetachBars(third, 100));
    EXPECT_EQ(score->barCount, 2u);
    // The system must not keep the index of a bar that has left the score.
    EXPECT_EQ(system->firstBar, kMVIndexNone);
    for (MVBar* bar : removed)
        EXPECT_EQ(bar->index, kMVIndexNone);

    EXPECT_FALSE(score->DetachBars(third, 1)) << "already detached";
    EXPECT_FALSE(score->DetachBars(nullptr, 1));
    EXPECT_FALSE(score->DestroyBar(score->bars[0])) << "attached bars are not destroyed";
    // The same bar twice in one list would stand at two places with a single index field, so the
    // whole call is refused.
    MVBar* twice[] = {removed[0], removed[0]};
    EXPECT_FALSE(score->AttachBars(twice, 2, 0));
    MVBar* attached[] = {score->bars[0]};
    EXPECT_FALSE(score->AttachBars(attached, 1, 0));
    // None of the refused calls may have changed the score halfway.
    EXPECT_EQ(score->barCount, 2u);

    // Attached again in their old order, the bars get their old numbers, and none is left for the
    // test to destroy.
    ASSERT_TRUE(score->AttachBars(removed.data(), 3, 2));
    EXPECT_EQ(MVBarTestNumbers(*score), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(score->bars[2], third);
}

TEST(MVBar, CloneBarCopiesSettingsNotPlace)
{
    // The source belongs to a score with one stave and the clone is made by another with more, so
    // CloneBar must fit the cells to the score that makes the copy.
    auto small = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(2).Build();
    MVBar* source = small->bars[1];
    source->GetCell(0)->clef = MVClefBass;
    source->GetCell(0)->key = static_cast<MVKeyType>(9);
    // A text hung on the source cell, to show below that cell contents are not cloned.
    source->GetCell(0)->cellTexts.AddHead(new MVCellText);
    source->endBarLine = MVBarLineEnd;
    source->repeatMark = MVBarRepeatFine;
    source->bShowTempoMark = true;
    source->multiRestCount = 3;
    source->voltaNumber = 2;
    source->showMeasureNumber = true;
    source->measureNumberX = 1.5f;
    std::strcpy(source->tempoText, "Largo");

    auto score = mvtest::MakeEveryStaffTypeScore(1);
    MVBar* copy = score->CloneBar(*source);
    ASSERT_EQ(copy->cellCount, score->staveCount);
    EXPECT_EQ(copy->index, kMVIndexNone);
    EXPECT_EQ(copy->measureNumber, -1);
    EXPECT_EQ(copy->system, nullptr);
    EXPECT_EQ(copy->endBarLine, MVBarLineEnd);
    EXPECT_EQ(copy->repeatMark, MVBarRepeatFine);
    EXPECT_STREQ(copy->tempoText, "Largo");
    EXPECT_FLOAT_EQ(copy->measureNumberX, 1.5f);
    // From here on come the settings that a clone does not take over: the show flags, the
    // multi-measure rest and the volta number fall back to their defaults, although the source
    // sets each of them.
    EXPECT_FALSE(copy->bShowTempoMark);
    EXPECT_FALSE(copy->showMeasureNumber);
    EXPECT_EQ(copy->multiRestCount, 0u);
    EXPECT_EQ(copy->voltaNumber, 0u);
    EXPECT_EQ(copy->cells[0]->clef, MVClefBass);
    EXPECT_EQ(copy->cells[0]->key, 9);
    EXPECT_TRUE(copy->cells[0]->cellTexts.IsEmpty());
    // Each cell must point to the new bar and to a stave of the new score; pointers kept from the
    // source would lead into the other score.
    for (uint32_t i = 0; i < copy->cellCount; ++i) {
        EXPECT_EQ(copy->cells[i]->bar, copy);
        EXPECT_EQ(copy->cells[i]->stave, score->staves[i]);
        EXPECT_TRUE(copy->cells[i]->voices[0].notes.IsEmpty());
    }
    EXPECT_EQ(copy->cells[3]->clef, MVClefTreble) << "missing staves get new empty cells";
    // Attaching succeeds only if the cell count matches the staves, and it places the clone in the
    // score.
    ASSERT_TRUE(score->AttachBars(&copy, 1, 0));
}

// ReplaceBarCell exchanges the cell at a stave index with the one passed by reference, and the
// cell taken out comes back in the same variable.
TEST(MVBar, ReplaceBarCell)
{
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard(), mvtest::Standard()}).Bars(2).Build();
    MVBar* bar = score->bars[1];
    MVCell* old = bar->cells[1];
    old->clef = MVClefAlto;
    old->key = static_cast<MVKeyType>(3);
    MVCell* cell = nullptr;
    // A null cell asks for a new one, which takes clef and key from the cell it replaces.
    ASSERT_TRUE(score->ReplaceBarCell(bar, 1, cell));
    EXPECT_EQ(cell, old);
    // The cell taken out no longer names a bar. That marks it as free, which is what lets it go
    // back in below.
    EXPECT_EQ(old->bar, nullptr);
    MVCell* fresh = bar->cells[1];
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->clef, MVClefAlto);
    EXPECT_EQ(fresh->key, 3);
    EXPECT_EQ(fresh->bar, bar);
    EXPECT_EQ(fresh->stave, score->staves[1]);

    // Swap back: the old cell returns, the fresh one comes out.
    ASSERT_TRUE(score->ReplaceBarCell(bar, 1, cell));
    EXPECT_EQ(bar->cells[1], old);
    EXPECT_EQ(cell, fresh);
    MVCell* inBar = score->bars[0]->cells[0];
    EXPECT_FALSE(score->ReplaceBarCell(bar, 1, inBar)) << "a cell of another bar is not shared";
    // The score has two staves, so index 7 is refused and the variable still holds the fresh cell.
    EXPECT_FALSE(score->ReplaceBarCell(bar, 7, cell));
    // The fresh cell is outside any bar after the swap back, so the test has to free it.
    delete cell;
}

TEST(MVBar, SetClef)
{
    // Clef runs: stave 0 treble in bars 0-3, bass from bar 4.
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard(), mvtest::Standard()}).Bars(6).Clef(4, 0, MVClefBass).Systems(3).Build();
    // SetClef changes cells of one stave from the given cell on. It returns the cell where the run
    // stopped, or null when the run reached the last bar or the change was refused.
    MVCell* first = score->GetCell(0, 0);

    // Four refusals: a percussion clef on this stave, the clef the cell already has, a value that
    // is no clef, and no cell. The layout flag below tells them from a run to the last bar, which
    // also returns null.
    EXPECT_EQ(score->SetClef(first, MVClefPercussion, true, nullptr), nullptr);
    EXPECT_EQ(score->SetClef(first, MVClefTreble, true, nullptr), nullptr);
    EXPECT_EQ(score->SetClef(first, static_cast<MVClefType>(42), true, nullptr), nullptr);
    EXPECT_EQ(score->SetClef(nullptr, MVClefBass, true, nullptr), nullptr);
    EXPECT_FALSE(score->bLayoutDirty);

    EXPECT_EQ(score->SetClef(first, MVClefAlto, false, nullptr), score->GetCell(4, 0)) << "stops at another clef";
    for (uint32_t b = 0; b < 4; ++b) {
        EXPECT_EQ(score->GetCell(b, 0)->clef, MVClefAlto);
        // The voices are marked as changed even though this call does not move pitches.
        EXPECT_TRUE(score->GetCell(b, 0)->voices[3].bChanged);
    }
    EXPECT_EQ(score->GetCell(0, 1)->clef, MVClefTreble) << "other staves keep theirs";
    EXPECT_TRUE(score->bLayoutDirty);
    // Clears the marks of the run above, which included bar 2. Otherwise the check that the stop
    // cell stays unmarked could not hold.
    score->CommitChange();

    MVCell* stop = score->GetCell(2, 0);
    // The stop cell is exclusive: bars 0 and 1 become tenor, bar 2 keeps its alto clef and is
    // returned.
    EXPECT_EQ(score->SetClef(first, MVClefTenor, true, stop), stop);
    EXPECT_EQ(score->GetCell(1, 0)->clef, MVClefTenor);
    EXPECT_EQ(stop->clef, MVClefAlto);
    EXPECT_FALSE(stop->voices[0].bChanged);
    EXPECT_EQ(score->SetClef(stop, MVClefTreble, true, stop), stop) << "starting at stop changes nothing";
    EXPECT_EQ(stop->clef, MVClefAlto);

    EXPECT_EQ(score->SetClef(score->GetCell(4, 0), MVClefTreble8vb, true, nullptr), nullptr) << "runs to the last bar";
    EXPECT_EQ(score->GetCell(5, 0)->clef, MVClefTreble8vb);
    EXPECT_EQ(score->SetClef(score->GetCell(5, 1), MVClefSmallTablature, false, nullptr), nullptr);
    EXPECT_EQ(score->GetCell(5, 1)->clef, MVClefSmallTablature);

    // The pitch shift between clefs.
    EXPECT_EQ(MVClefStepOffset(MVClefTreble) - MVClefStepOffset(MVClefBass), -12);
    EXPECT_EQ(MVClefStepOffset(MVClefTreble8vb), 5);
    EXPECT_EQ(MVClefStepOffset(MVClefNumbered), 0);
}

TEST(MVBar, SetClefMovesPitchesOfTheRun)
{
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(3).Clef(2, 0, MVClefBass).Systems(1).Build();
    // The second pitch lies lower than the 12-step shift, to reach the clamp at 0.
    MVNote* chord = mvtest::AddNote(*score, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {{40}, {5}});
    MVGraceNote* grace = mvtest::AddGraceNote(*score, chord, {{30}});
    MVNote* rest = mvtest::AddRest(*score, 0, 0, 1, 0.5f, MVNoteTypeQuarter);
    MVNote* second = mvtest::AddNote(*score, 1, 0, 3, 0.5f, MVNoteTypeHalf, {{20}});
    MVNote* outside = mvtest::AddNote(*score, 2, 0, 0, 0.5f, MVNoteTypeHalf, {{33}});
    ASSERT_TRUE(chord && grace && rest && second && outside);
    score->CommitChange();

    // Treble to bass: -12 steps, clamped at 0; the run stops at the bass bar.
    EXPECT_EQ(score->SetClef(score->GetCell(0, 0), MVClefBass, true, nullptr), score->GetCell(2, 0));
    // The steps become 40 - 12 = 28 and 5 - 12 = -7, clamped to 0. Comparing the sum leaves open
    // in which order the chord keeps its pitches.
    EXPECT_EQ(chord->pitches[0]->step + chord->pitches[1]->step, 28u + 0u);
    // Grace notes hanging on the chord move with it: 30 - 12 = 18.
    EXPECT_EQ(grace->pitches[0]->step, 18u);
    // A rest carries a fixed marker step, which must not be shifted like a pitch.
    EXPECT_EQ(rest->pitches[0]->step, kMVRestStep);
    EXPECT_EQ(second->pitches[0]->step, 8u);
    EXPECT_EQ(outside->pitches[0]->step, 33u) << "the bar that had the new clef already is not in the run";

    // Without moving, the steps stay.
    score->CommitChange();
    score->SetClef(score->GetCell(0, 0), MVClefAlto, false, nullptr);
    EXPECT_EQ(second->pitches[0]->step, 8u);
    // Upward moves are clamped at the top of the written range.
    MVNote* high = mvtest::AddNote(*score, 0, 0, 2, 0.5f, MVNoteTypeQuarter, {{72}});
    score->CommitChange();
    // The run is in alto since the call before, so the shift is the one from alto to treble. It
    // would carry step 72 past the limit, and the note ends at 74.
    score->SetClef(score->GetCell(0, 0), MVClefTreble, true, nullptr);
    EXPECT_EQ(high->pitches[0]->step, 74u);
}

TEST(MVBar, SetClefAndKeyOnBarsNotLaidOut)
{
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(3).Build();
    // Without a layout there is no run to follow: the call changes the given cell and returns
    // null, even though the next bar has the same old clef.
    mvtest::ClearLayout(*score);
    EXPECT_EQ(score->SetClef(score->GetCell(0, 0), MVClefBass, true, nullptr), nullptr);
    EXPECT_EQ(score->GetCell(0, 0)->clef, MVClefBass);
    EXPECT_EQ(score->GetCell(1, 0)->clef, MVClefTreble) << "only this cell until laid out";
    EXPECT_EQ(score->SetKeySignature(score->GetCell(1, 0), static_cast<MVKeyType>(4), nullptr), nullptr);
    EXPECT_EQ(score->GetCell(1, 0)->key, 4);
    EXPECT_EQ(score->GetCell(2, 0)->key, 0);

    // A detached bar keeps its system pointer but is not laid out.
    mvtest::LayOutSystems(*score, 3);
    MVBar* bar = score->bars[1];
    ASSERT_TRUE(score->DetachBars(bar, 1));
    // Makes sure of the case under test: the bar has left the score but still has a system, so
    // that pointer alone does not tell whether a bar is laid out.
    ASSERT_NE(bar->system, nullptr);
    EXPECT_EQ(score->SetClef(bar->cells[0], MVClefAlto, false, nullptr), nullptr);
    EXPECT_EQ(bar->cells[0]->clef, MVClefAlto);
    // Index 1 now holds the former bar 2, which the change to the detached bar must not reach.
    EXPECT_EQ(score->GetCell(1, 0)->clef, MVClefTreble);
    bar->system = nullptr;
    EXPECT_TRUE(score->DestroyBar(bar));
}

TEST(MVBar, SetKeySignature)
{
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard(), mvtest::Standard()}).Bars(5).Systems(5).Build();
    EXPECT_EQ(score->SetKeySignature(score->GetCell(0, 0), static_cast<MVKeyType>(2), nullptr), nullptr)
        << "a stave all in C changes to the end";
    // Stave 0 changes in each of the five bars, crossing the system breaks, while stave 1 stays as
    // it was.
    for (uint32_t b = 0; b < 5; ++b) {
        EXPECT_EQ(score->GetCell(b, 0)->key, 2);
        EXPECT_TRUE(score->GetCell(b, 0)->keyLink.IsDirty());
        EXPECT_FALSE(score->GetCell(b, 0)->voices[0].bChanged) << "voices are not marked";
        EXPECT_EQ(score->GetCell(b, 1)->key, 0);
    }
    EXPECT_TRUE(score->bLayoutDirty);

    MVCell* stop = score->GetCell(3, 0);
    // As with clefs, the stop cell is exclusive: bars 1 and 2 take key 9, bar 3 keeps key 2.
    EXPECT_EQ(score->SetKeySignature(score->GetCell(1, 0), static_cast<MVKeyType>(9), stop), stop);
    EXPECT_EQ(score->GetCell(2, 0)->key, 9);
    EXPECT_EQ(stop->key, 2);

    // Back to C: the cell where the run ends, in C, loses its key node.
    score->GetCell(4, 1)->keyLink.Dirty();
    score->GetCell(4, 1)->key = MVKeyC;
    score->GetCell(2, 1)->key = static_cast<MVKeyType>(5);
    score->GetCell(3, 1)->key = static_cast<MVKeyType>(5);
    // Bars 2 and 3 hold key 5 and turn to C; the run ends at bar 4, which has another key and is
    // returned. Bar 4 was in C already, so there is no key change left to show there and its key
    // node goes.
    EXPECT_EQ(score->SetKeySignature(score->GetCell(2, 1), MVKeyC, nullptr), score->GetCell(4, 1));
    EXPECT_FALSE(score->GetCell(4, 1)->keyLink.IsDirty());
    // Value 15 is refused, so bar 0 keeps the key 2 from the first call.
    EXPECT_EQ(score->SetKeySignature(score->GetCell(0, 0), static_cast<MVKeyType>(15), nullptr), nullptr);
    EXPECT_EQ(score->GetCell(0, 0)->key, 2);
}

TEST(MVBar, TimeSignatureMarksLaidOutBarsOnly)
{
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(2).Build();
    mvtest::ClearLayout(*score);
    // The value is stored even without a layout, but neither the score nor the voices are marked.
    score->SetTimeSignature(score->bars[0], MVTimeSignature{MVTimeCut, 2, 2});
    EXPECT_EQ(score->bars[0]->timeSignature, (MVTimeSignature{MVTimeCut, 2, 2}));
    EXPECT_FALSE(score->bLayoutDirty);
    EXPECT_FALSE(score->GetCell(0, 0)->voices[0].bChanged);
    mvtest::LayOutSystems(*score, 2);
    score->SetTimeSignature(score->bars[1], MVTimeSignature{MVTimeNumbers, 6, 8});
    EXPECT_TRUE(score->bLayoutDirty);
    EXPECT_TRUE(score->GetCell(1, 0)->voices[1].bChanged);
}

TEST(MVBar, TempoAndTiming)
{
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(5).Build();
    // A tempo of 0 or a beat unit of 0 is refused, and the bar keeps its default of 120.
    EXPECT_FALSE(score->SetBarTempo(score->bars[1], 0, 64, true, true, false, nullptr));
    EXPECT_FALSE(score->SetBarTempo(score->bars[1], 90, 0, true, true, false, nullptr));
    EXPECT_EQ(score->bars[1]->tempo, 120u);

    // With no tempo mark at or before the bar, it takes the score's own tempo and beat unit.
    score->UpdateBarTiming(score->bars[3]);
    EXPECT_EQ(score->bars[3]->tempo, 120u);
    EXPECT_EQ(score->bars[3]->tempoBeatUnit, 64u);

    ASSERT_TRUE(score->SetBarTempo(score->bars[1], 90, 96, true, true, true, "Andante"));
    EXPECT_TRUE(score->bars[1]->links[0].IsDirty());
    EXPECT_EQ(score->tempo, 120u) << "only bar 0 sets the score's tempo";
    score->UpdateBarTiming(score->bars[3]);
    EXPECT_EQ(score->bars[3]->tempo, 90u);
    EXPECT_EQ(score->bars[3]->tempoBeatUnit, 96u);
    EXPECT_STREQ(score->bars[3]->tempoText, "Andante");
    EXPECT_TRUE(score->bars[3]->bShowTempoText);
    // Bar 3 takes over tempo, beat unit and text from the mark in bar 1 but does not become a mark
    // itself. Otherwise it would hide later changes to bar 1 from the bars behind it.
    EXPECT_FALSE(score->bars[3]->bTempoMark);

    // Sets no mark, yet bar 0 still passes its tempo and beat unit on to the score.
    ASSERT_TRUE(score->SetBarTempo(score->bars[0], 60, 32, false, false, false, nullptr));
    EXPECT_EQ(score->tempo, 60u);
    EXPECT_EQ(score->tempoBeatUnit, 32u);
    score->UpdateBarTiming(score->bars[0]);
    EXPECT_EQ(score->bars[0]->tempo, 60u);
    // A null bar must be tolerated; returning from the call is the whole check.
    score->UpdateBarTiming(nullptr);
}

// Bar by bar, then after edits at, before and after the bars already looked
// up: each bar takes the tempo of the nearest mark at or before it.
TEST(MVBar, TimingFollowsEditsBetweenLookUps)
{
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(8).Build();
    // Walks from the first bar to the last, so each look-up follows one of the bar before. A
    // failed ASSERT_EQ leaves only this lambda, and the test goes on.
    auto expectTempi = [&](std::vector<unsigned> tempi, const char* step) {
        ASSERT_EQ(score->barCount, tempi.size()) << step;
        for (uint32_t b = 0; b < score->barCount; ++b) {
            score->UpdateBarTiming(score->bars[b]);
            EXPECT_EQ(score->bars[b]->tempo, tempi[b]) << step << ", bar " << b;
        }
    };
    ASSERT_TRUE(score->SetBarTempo(score->bars[2], 90, 64, true, true, false, nullptr));
    expectTempi({120, 120, 90, 90, 90, 90, 90, 90}, "one mark");

    // Looked up once more from the end, without the full walk in between.
    ASSERT_TRUE(score->SetBarTempo(score->bars[5], 70, 64, true, true, false, nullptr));
    // The walk above ended at this bar with 90, so an answer remembered from then would miss the
    // new mark in bar 5.
    score->UpdateBarTiming(score->bars[7]);
    EXPECT_EQ(score->bars[7]->tempo, 70u) << "a mark set before the bar looked up last";
    // The first flag is false here and removes the mark in bar 5, so bar 7 falls back to the mark
    // in bar 2 with 90, although 70 is passed again.
    ASSERT_TRUE(score->SetBarTempo(score->bars[5], 70, 64, false, true, false, nullptr));
    score->UpdateBarTiming(score->bars[7]);
    EXPECT_EQ(score->bars[7]->tempo, 90u) << "a mark taken away";
    score->UpdateBarTiming(score->bars[1]);
    EXPECT_EQ(score->bars[1]->tempo, 120u) << "a bar before the one looked up last";

    // A bar with a mark attached in front of the bars looked up.
    MVBar* marked = score->CreateBar(4.0f);
    ASSERT_NE(marked, nullptr);
    // The mark is written straight into the detached bar, not through SetBarTempo, so the attach
    // alone must make later look-ups notice it.
    marked->tempo = 60;
    marked->bTempoMark = true;
    MVBar* inserted[] = {marked};
    ASSERT_TRUE(score->AttachBars(inserted, 1, 1));
    expectTempi({120, 60, 60, 90, 90, 90, 90, 90, 90}, "attached mark");

    // Detaching the bar that holds the mark last found.
    score->UpdateBarTiming(score->bars[8]);
    MVBar* gone = score->bars[3];
    ASSERT_TRUE(score->DetachBars(gone, 1));
    ASSERT_TRUE(score->DestroyBar(gone));
    expectTempi({120, 60, 60, 60, 60, 60, 60, 60}, "detached mark");
    // Bar 1 is the marked bar inserted above, so the pointer kept from then is the one to destroy.
    ASSERT_TRUE(score->DetachBars(score->bars[1], 1));
    ASSERT_TRUE(score->DestroyBar(marked));
    score->UpdateBarTiming(score->bars[6]);
    EXPECT_EQ(score->bars[6]->tempo, 120u) << "no mark left";
}

TEST(MVBar, CopyBarProperties)
{
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard(), mvtest::Standard()}).Bars(3).Systems(3).Build();
    MVBar* from = score->bars[0];
    MVBar* to = score->bars[2];
    from->timeSignature = MVTimeSignature{MVTimeNumbers, 5, 8};
    from->tempo = 77;
    from->endBarLine = MVBarLineEndRepeat;
    from->voltaNumber = 1;
    from->cells[1]->clef = MVClefBass;
    from->cells[0]->key = static_cast<MVKeyType>(8);
    // Without a source bar the call must do nothing harmful; the real copy follows.
    score->CopyBarPropertiesExclusive(to, nullptr);
    score->CopyBarProperties(to, from);
    EXPECT_EQ(to->timeSignature.beats, 5u);
    EXPECT_EQ(to->tempo, 77u);
    EXPECT_EQ(to->endBarLine, MVBarLineEndRepeat);
    EXPECT_EQ(to->voltaNumber, 1u);
    EXPECT_EQ(to->cells[1]->clef, MVClefBass);
    EXPECT_EQ(to->cells[0]->key, 8);
    // The copied clef stays in the target bar. It does not run along the stave as SetClef would
    // do.
    EXPECT_EQ(score->bars[1]->cells[1]->clef, MVClefTreble);
}

// Bars attached one at a time, as the file readers do, move the bar array
// a few times as it doubles, not once per bar: the attach is linear.
TEST(MVBar, AttachingOneAtATimeMovesTheBarArrayRarely)
{
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(1).Build();
    std::set<MVBar* const*> blocks;
    for (unsigned k = 0; k < 4000; ++k) {
        MVBar* bar = score->CreateBar(4.0f);
        // Every third bar goes to the front and moves the others up, the rest go to the end, so
        // both kinds of attach are covered.
        ASSERT_TRUE(score->AttachBars(&bar, 1, k % 3 == 0 ? 0 : score->barCount));
        // Collects the distinct addresses of the bar array; a new one means that the array has
        // moved.
        blocks.insert(score->bars.Get());
    }
    // Doubling from one place reaches 4096 after 12 steps, enough for 4001 bars, so 16 leaves some
    // room. Growing by one bar at a time could give far more addresses.
    EXPECT_LE(blocks.size(), 16u);
    ASSERT_EQ(score->barCount, 4001u);
    for (uint32_t i = 0; i < score->barCount; ++i)
        ASSERT_EQ(score->bars[i]->index, i);
    // Without multi-measure rests the number is the index plus one, also after more than a
    // thousand attaches at the front.
    EXPECT_EQ(score->bars[4000]->measureNumber, 4001);
}
