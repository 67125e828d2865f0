/*
 * Checks the iterators that walk a score, a cell or a voice down to notes and pitches, and the
 * searches that start from a bar. Each test builds a small score whose pitch steps differ, so a
 * list of collected steps reads as the order of the visit. The walks share one protocol: test
 * IsValid, read with Get, then move with Next or Prev. Empty voices, missing cells and bar lines
 * are where the walks could stop too early, so most scores here contain gaps.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/model/MVScore.h"
#include "app/model/MVScoreIterator.h"
#include "tests/support/MVScoreFixture.h"

TEST(MVScoreIterator, ScoreNotesInGridOrder)
{
    // Notes only in voice 2 of stave 3 of bar 5.
    auto sparse = mvtest::ScoreBuilder()
                      .Part("A", {mvtest::Standard(), mvtest::Standard(), mvtest::Standard(), mvtest::Standard()})
                      .Bars(7)
                      .Note(5, 3, 2, 1.0f, MVNoteTypeQuarter, {35})
                      .Note(5, 3, 2, 0.5f, MVNoteTypeQuarter, {36})
                      .Build();
    // With four voices in a cell, 5*16 + 3*4 + 2 = 94 empty voices come before the one with notes
    // and 17 after it. The walk must pass the former without ending and add nothing for the
    // latter.
    std::vector<MVNote*> seen;
    for (MVScoreNoteIterator it(*sparse); it.IsValid(); it.Next())
        seen.push_back(it.Get());
    const MVVoice& voice = sparse->GetCell(5, 3)->voices[2];
    EXPECT_EQ(seen, (std::vector<MVNote*>{voice.notes.GetHead(), static_cast<MVNote*>(voice.notes.GetHead()->next)}));

    // Bars, then staves, then voices; total restarts with every voice.
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard(), mvtest::Standard()})
                     .Bars(2)
                     .Note(1, 0, 0, 0.5f, MVNoteTypeQuarter, {40})
                     .Note(0, 1, 0, 0.5f, MVNoteTypeHalf, {39})
                     .Note(0, 0, 3, 0.5f, MVNoteTypeQuarter, {38})
                     .Note(0, 0, 1, 0.5f, MVNoteTypeHalf, {36})
                     .Note(0, 0, 1, 1.0f, MVNoteTypeQuarter, {37})
                     .Build();
    std::vector<std::pair<uint32_t, uint32_t>> order;
    for (MVScoreNoteConstIterator it(*score); it.IsValid(); it.Next())
        order.push_back({it.Get()->pitches[0]->step, it.total});
    // The notes were added out of order, and their steps count up in the expected order. Step 37
    // follows a half note in its voice, so its total is 128; step 38 opens another voice and is
    // back at 0.
    EXPECT_EQ(order, (std::vector<std::pair<uint32_t, uint32_t>>{{36, 0}, {37, 128}, {38, 0}, {39, 0}, {40, 0}}));

    MVScore empty;
    EXPECT_FALSE(MVScoreNoteIterator(empty).IsValid());
    EXPECT_FALSE(MVScoreVoiceConstIterator(empty).IsValid());
}

TEST(MVScoreIterator, CellsAndVoicesSkipMissingSlots)
{
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard(), mvtest::Standard()}).Bars(2).Build();
    // A bar whose second cell is missing still has its slot.
    MVCell* removed = score->bars[1]->cells[1];
    // The slot is emptied directly, so the bar still counts two cells. The pointer is kept and put
    // back at the end, as nothing else holds the cell meanwhile.
    score->bars[1]->cells[1] = nullptr;
    unsigned slots = 0;
    unsigned present = 0;
    for (MVScoreCellIterator it(*score); it.IsValid(); it.Next()) {
        ++slots;
        present += it.Get() != nullptr;
    }
    // Two bars of two staves make four slots, and the empty one is visited too, so a user of the
    // cell iterator has to check Get for null.
    EXPECT_EQ(slots, 4u);
    EXPECT_EQ(present, 3u);
    unsigned voices = 0;
    for (MVScoreVoiceIterator it(*score); it.IsValid(); it.Next())
        ++voices;
    // The voice iterator steps over the missing cell instead: three cells with four voices each.
    EXPECT_EQ(voices, 12u);
    score->bars[1]->cells[1] = removed;
}

TEST(MVScoreIterator, VoiceNoteTotalsAndPitches)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Bars(1)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {})
                     .Note(0, 0, 0, 1.0f, MVNoteTypeEighth, {40, 36})
                     .Note(0, 0, 0, 1.5f, MVNoteTypeHalf, {38})
                     .Build();
    MVVoice& voice = score->GetCell(0, 0)->voices[0];
    MVTuplet triplet;
    MVNote* second = static_cast<MVNote*>(voice.notes.GetHead()->next);
    second->tuplet = &triplet;
    std::vector<uint32_t> totals;
    for (MVVoiceNoteIterator it(&voice); it.IsValid(); it.Next())
        totals.push_back(it.total);
    // The total is the length of the notes before the current one. The quarter adds 64; the eighth
    // would add 32, but in the triplet it adds two thirds of that, a whole 21, giving 85.
    EXPECT_EQ(totals, (std::vector<uint32_t>{0, 64, 85}));
    // The triplet is a local that is destroyed before the score, so the note must not keep
    // pointing at it.
    second->tuplet = nullptr;

    // The first note has no pitches: the walk starts at the second's lowest.
    std::vector<uint32_t> steps;
    for (MVVoicePitchIterator it(&voice); it.IsValid(); it.Next())
        steps.push_back(it.Get()->step);
    EXPECT_EQ(steps, (std::vector<uint32_t>{36, 40, 38}));

    mvtest::AddNote(*score, 0, 0, 2, 0.5f, MVNoteTypeQuarter, {30});
    steps.clear();
    for (MVCellPitchIterator it(score->GetCell(0, 0)); it.IsValid(); it.Next())
        steps.push_back(it.Get()->step);
    // Voices come one after another and pitches are sorted only within a note, so 30 from voice 2
    // comes last although it is the lowest.
    EXPECT_EQ(steps, (std::vector<uint32_t>{36, 40, 38, 30}));
    unsigned notes = 0;
    for (MVCellNoteIterator it(score->GetCell(0, 0)); it.IsValid(); it.Next())
        ++notes;
    // The note without pitches counts here, unlike in the pitch walk.
    EXPECT_EQ(notes, 4u);
    EXPECT_FALSE(MVVoicePitchIterator(nullptr).IsValid());
}

TEST(MVScoreIterator, NoteVoiceAcrossBarLines)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard(), mvtest::Standard()})
                     .Bars(5)
                     .Systems(5)
                     .Note(0, 1, 1, 0.5f, MVNoteTypeQuarter, {30})
                     .Note(1, 1, 1, 0.5f, MVNoteTypeQuarter, {31})
                     .Note(1, 1, 1, 1.0f, MVNoteTypeQuarter, {32})
                     .Note(2, 1, 0, 0.5f, MVNoteTypeQuarter, {99})
                     .Note(3, 1, 1, 0.5f, MVNoteTypeQuarter, {33})
                     .Build();
    MVNote* start = score->GetCell(0, 1)->voices[1].notes.GetHead();
    std::vector<uint32_t> forward;
    for (MVScoreNoteVoiceIterator it(*start, score.get()); it.IsValid(); it.Next())
        forward.push_back(it.Get()->pitches[0]->step);
    EXPECT_EQ(forward, (std::vector<uint32_t>{30, 31, 32, 33})) << "bar 2's voice is empty, other voices ignored";

    MVNote* last = score->GetCell(3, 1)->voices[1].notes.GetHead();
    // The const form finds the score through the bar's system and page.
    MVScoreNoteVoiceConstIterator back(*last, nullptr);
    std::vector<uint32_t> backward;
    // Going back enters a bar at its last note: after 33 comes 32, then 31.
    for (; back.IsValid(); back.Prev())
        backward.push_back(back.Get()->pitches[0]->step);
    EXPECT_EQ(backward, (std::vector<uint32_t>{33, 32, 31, 30}));

    // The forward search includes the bar it is given and goes on past empty ones, here from bar 2
    // to bar 3.
    EXPECT_EQ(MVFindFirstNote(*score, 2, 1, 1), last);
    EXPECT_EQ(MVFindFirstNote(*score, 4, 1, 1), nullptr);
    // Voices run from 0 to 3, so index 4 finds nothing.
    EXPECT_EQ(MVFindFirstNote(*score, 0, 1, 4), nullptr);
    // The backward search leaves out the bar it is given: bar 0 has a note in this voice, but no
    // bar lies before it.
    EXPECT_EQ(MVFindBackwardFirstNote(*score, 0, 1, 1), nullptr);
    EXPECT_EQ(MVFindBackwardFirstNote(*score, 3, 1, 1)->pitches[0]->step, 32u);
    EXPECT_EQ(MVFindBackwardFirstNote(*score, 9, 1, 1), nullptr);

    auto early = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(4).Build();
    mvtest::AddNote(*early, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {30});
    MVNote* lastOfBar0 = mvtest::AddNote(*early, 0, 0, 0, 1.0f, MVNoteTypeQuarter, {31});
    // Despite its name, the backward search returns the last note of the nearest earlier bar that
    // has any, here across the empty bars 2 and 1.
    EXPECT_EQ(MVFindBackwardFirstNote(*early, 3, 0, 0), lastOfBar0);
}
