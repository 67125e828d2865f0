/*
 * Checks what a score answers about its layout and content: which staves, systems and pages are
 * empty, how tall a system is, which bar or cell comes before another, and which note lies next to
 * a position. Each test builds a small score and keeps plain pointers into it, so the score has to
 * outlive them. Most tests then change the score in place and ask again, so their checks depend on
 * the order of the lines. In the height checks a stave is 1 high, and the expected sums add the
 * spacing above each visible stave.
 */
#include <gtest/gtest.h>

#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "tests/support/MVScoreFixture.h"

// The bars are split two and two, so the rest on stave 1 of bar 2 belongs to the second system,
// and what is added to bars 0 and 1 below belongs to the first.
TEST(MVSystem, EmptinessOfStavesSystemsAndPages)
{
    // Two systems of two bars; notes only in bar 2 (the second system).
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard(), mvtest::Standard()})
                     .Bars(4)
                     .Systems(2)
                     .Rest(2, 1, 0, 0.5f, MVNoteTypeWhole)
                     .Build();
    MVSystem* first = score->systems[0];
    MVSystem* second = score->systems[1];
    EXPECT_TRUE(first->IsSystemEmpty());
    EXPECT_TRUE(second->IsStaffEmpty(0));
    EXPECT_FALSE(second->IsStaffEmpty(1)) << "a rest is content";
    EXPECT_FALSE(second->IsSystemEmpty());
    // A stave the score does not have is reported as not empty. MVCheckStaveEmptyStatus answers
    // the other way round for a stave past the score.
    EXPECT_FALSE(second->IsStaffEmpty(7));
    score->GetCell(0, 1)->cellTexts.AddHead(new MVCellText);
    EXPECT_FALSE(first->IsStaffEmpty(1)) << "a cell text is content";
    // A tempo change hangs on the bar and not on a cell, so it has to be charged to one stave.
    score->bars[1]->dynamicTempos.AddHead(new MVDynamicTempo);
    EXPECT_FALSE(first->IsStaffEmpty(0)) << "tempo changes count on stave 0";

    // A page blank while its systems are: split the systems over pages.
    MVPage* page = score->pages[0];
    page->systemCount = 1;
    // Only the cell text goes; the tempo change in bar 1 stays. The page is still expected to be
    // blank, so IsBlank does not follow IsStaffEmpty(0) here.
    score->GetCell(0, 1)->cellTexts.Clear();
    EXPECT_TRUE(page->IsBlank()) << "the next page's notes do not count";
    page->systemCount = 2;
    EXPECT_FALSE(page->IsBlank());
    EXPECT_TRUE(MVPage(nullptr).IsBlank());
    MVSystem detached(score.get(), 2);
    EXPECT_FALSE(detached.IsSystemEmpty()) << "without page there is no answer";

    // These look from the given bar to the end, that bar included. From bar 1 the rest in bar 2 is
    // still ahead, from bar 3 nothing is. Stave 0 is empty from bar 0 although bar 1 has a tempo
    // change.
    EXPECT_FALSE(score->IsEmptyStaffFromCell(*score->GetCell(1, 1)));
    EXPECT_TRUE(score->IsEmptyStaffFromCell(*score->GetCell(3, 1)));
    EXPECT_TRUE(score->IsEmptyStaffFromCell(*score->GetCell(0, 0)));
    EXPECT_FALSE(score->IsEmptyFromBar(*score->bars[2]));
    EXPECT_TRUE(score->IsEmptyFromBar(*score->bars[3]));
}

TEST(MVSystem, CheckStaveEmptyStatus)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard(), mvtest::Standard(), mvtest::Standard()})
                     .Bars(3)
                     .Rest(1, 0, 0, 0.5f, MVNoteTypeWhole)
                     .Note(2, 2, 3, 0.5f, MVNoteTypeQuarter, {35})
                     .Build();
    struct Case {
        const char* name;
        // The last bar is part of the range: the note in bar 2 is found from 2 to 99, and staves 1
        // and up are empty from 0 to 1 only because that note lies outside.
        uint32_t firstBar, lastBar, firstStave, staveCount;
        bool sounding, ignoreMarks, expected;
    } cases[] = {
        {"nothing to look at", 0, 2, 0, 0, false, false, true},
        {"a rest counts", 0, 2, 0, 1, false, false, false},
        {"sounding only: rests do not", 0, 2, 0, 1, true, false, true},
        {"stave 1 is empty", 0, 2, 1, 1, false, false, true},
        {"last bar past the score", 2, 99, 2, 1, false, false, false},
        {"staves past the score are cut", 0, 1, 1, 99, false, false, true},
        {"stave past the score", 0, 2, 9, 1, false, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MVCheckStaveEmptyStatus(*score, c.firstBar, c.lastBar, nullptr, c.firstStave, c.staveCount, c.sounding,
                                          c.ignoreMarks),
                  c.expected)
            << c.name;

    // Dynamics are marks: they fill stave 1 unless ignoreMarks is set.
    score->GetCell(0, 1)->dynamics.AddHead(new MVDynamics);
    EXPECT_FALSE(MVCheckStaveEmptyStatus(*score, 0, 2, nullptr, 1, 1, false, false));
    EXPECT_TRUE(MVCheckStaveEmptyStatus(*score, 0, 2, nullptr, 1, 1, false, true));

    // One flag per stave, cleared where content is found. Stave 0 has the rest and stave 2 the
    // note, so the scan must go on after the first stave with content; stave 1 has only the
    // ignored dynamics.
    bool flags[3] = {true, true, true};
    EXPECT_FALSE(MVCheckStaveEmptyStatus(*score, 0, 2, flags, 0, 3, false, true));
    EXPECT_FALSE(flags[0]);
    EXPECT_TRUE(flags[1]);
    EXPECT_FALSE(flags[2]);
}

TEST(MVSystem, PartLabelsAndHeights)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("Piano", {mvtest::Standard(), mvtest::Standard()})
                     .Part("Flute", {mvtest::Standard()})
                     .Bars(1)
                     .Systems(1)
                     .Build();
    MVSystem* system = score->systems[0];
    MVPart* piano = score->GetPart(0);
    // Mode 0 shows no label, 1 the full name and 2 the short name, with the full one standing in
    // while no short name is set.
    system->partLabelMode = 0;
    EXPECT_EQ(system->GetDisplayPartName(*piano), nullptr);
    system->partLabelMode = 1;
    EXPECT_STREQ(system->GetDisplayPartName(*piano), "Piano");
    system->partLabelMode = 2;
    EXPECT_STREQ(system->GetDisplayPartName(*piano), "Piano") << "no abbreviation: the full label";
    piano->shortName = "Pno.";
    EXPECT_STREQ(system->GetDisplayPartName(*piano), "Pno.");

    // Spacings above the staves: 3 for the first, 2 for the others.
    EXPECT_FLOAT_EQ(system->GetPartHeight(*piano, false), 1.0f + 2.0f + 1.0f);
    float bottom = 0;
    // Returns the top line and writes the bottom one: the first stave begins at 3 and the last
    // ends at 10.
    EXPECT_FLOAT_EQ(system->GetStaveLinesYRange(bottom), 3.0f);
    EXPECT_FLOAT_EQ(bottom, 3 + 1 + 2 + 1 + 2 + 1);
    // A hidden stave takes away its height and the spacing above it. Stave 1 keeps its own 2, as
    // the spacing is not worked out again, so the range runs from 2 to 8.
    system->hidden[0] = true;
    EXPECT_FLOAT_EQ(system->GetPartHeight(*piano, false), 1.0f);
    EXPECT_FLOAT_EQ(system->GetStaveLinesYRange(bottom), 2.0f);
    EXPECT_FLOAT_EQ(bottom, 2 + 1 + 2 + 1);
    score->SetPartVisible(score->GetPart(1), false);
    EXPECT_FLOAT_EQ(system->GetStaveLinesYRange(bottom), 2.0f);
    EXPECT_FLOAT_EQ(bottom, 3.0f);
    EXPECT_FLOAT_EQ(system->leftOffset, score->systemLeftOffset);
}

TEST(MVSystem, NavigationAndNoteQueries)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard(), mvtest::Percussion()})
                     .Bars(6)
                     .MultiRest(1, 4)
                     .Systems(6)
                     .Build();
    // Bar 1 stands for 4 measures. Going back 3 from bar 2 ends inside it, 3 - 4 = -1; 4 reach its
    // start, 5 reach bar 0 and 6 leave the score. Zero measures stay on the bar, and a start past
    // the last bar finds none.
    struct Case {
        uint32_t bar, measures, result;
        int32_t remainder;
    } cases[] = {
        {2, 3, 1, -1}, {2, 4, 1, 0}, {2, 5, 0, 0}, {2, 6, kMVIndexNone, 0}, {3, 0, 3, 0}, {9, 1, kMVIndexNone, 0},
    };
    for (const Case& c : cases) {
        // No case expects 7, so the remainder is shown to be written even when no bar is found.
        int32_t remainder = 7;
        EXPECT_EQ(MVGetBackwardBar(*score, c.bar, c.measures, remainder), c.result) << c.bar << "/" << c.measures;
        EXPECT_EQ(remainder, c.remainder) << c.bar << "/" << c.measures;
    }

    EXPECT_EQ(MVGetPreviousCell(score.get(), *score->GetCell(2, 1)), score->GetCell(1, 1));
    EXPECT_EQ(MVGetPreviousCell(score.get(), *score->GetCell(0, 1)), nullptr);
    EXPECT_EQ(MVGetPreviousCell(nullptr, *score->GetCell(2, 1)), nullptr);

    // A key on the percussion stave does not count.
    score->GetCell(3, 0)->key = static_cast<MVKeyType>(2);
    EXPECT_TRUE(score->bars[3]->HasSameKeySignature(static_cast<MVKeyType>(2)));
    EXPECT_FALSE(score->bars[2]->HasSameKeySignature(static_cast<MVKeyType>(2)));

    // Clef guesses: high notes treble, low bass, 60 keeps the previous.
    score->GetCell(3, 0)->clef = MVClefBass;
    // The pitch 35 decides nothing, so the bass clef set in bar 3 carries on until 42 is added.
    // Cell 0 has neither notes nor a bar before it and comes out as treble; it must be asked
    // before notes are added to it below.
    mvtest::AddNote(*score, 4, 0, 0, 0.5f, MVNoteTypeQuarter, {35});
    EXPECT_EQ(MVEstimateCellClef(*score->GetCell(4, 0), score.get(), 0), MVClefBass);
    mvtest::AddNote(*score, 4, 0, 1, 0.5f, MVNoteTypeQuarter, {42});
    EXPECT_EQ(MVEstimateCellClef(*score->GetCell(4, 0), score.get(), 0), MVClefTreble);
    mvtest::AddNote(*score, 5, 0, 0, 0.5f, MVNoteTypeQuarter, {28});
    EXPECT_EQ(MVEstimateCellClef(*score->GetCell(5, 0), score.get(), 0), MVClefBass);
    EXPECT_EQ(MVEstimateCellClef(*score->GetCell(0, 0), score.get(), 0), MVClefTreble);

    MVNote* up = mvtest::AddNote(*score, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {35});
    MVNote* down = mvtest::AddNote(*score, 0, 0, 1, 0.5f, MVNoteTypeEighth, {33});
    MVNote* drum = mvtest::AddNote(*score, 0, 1, 0, 0.5f, MVNoteTypeQuarter, {33});
    up->stemOrientation = MVOrientationUp;
    EXPECT_TRUE(MVMayShareNoteHeadPosition(up, down));
    down->dots = 1;
    EXPECT_FALSE(MVMayShareNoteHeadPosition(up, down));
    EXPECT_FALSE(MVMayShareNoteHeadPosition(up, up));
    EXPECT_TRUE(MVIsNoteOnSameStaff(*up, *down));
    EXPECT_FALSE(MVIsNoteOnSameStaff(*up, *drum));
    // The bar plays no part: this note is in bar 4 but on the same stave.
    EXPECT_TRUE(MVIsNoteOnSameStaff(*up, *score->GetCell(4, 0)->voices[0].notes.GetHead()));
}

TEST(MVSystem, FindNoteBeforeAndAfter)
{
    // Voice 0: quarters at 1, 2, 3; voice 1: a half at 1.5 and an eighth
    // at 2.5 (fine time: a quarter is 2048).
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Bars(1)
                     .Note(0, 0, 0, 1.0f, MVNoteTypeQuarter, {35})
                     .Note(0, 0, 0, 2.0f, MVNoteTypeQuarter, {36})
                     .Note(0, 0, 0, 3.0f, MVNoteTypeQuarter, {37})
                     .Note(0, 0, 1, 1.5f, MVNoteTypeHalf, {30})
                     .Note(0, 0, 1, 2.5f, MVNoteTypeEighth, {31})
                     .Build();
    const MVCell& cell = *score->GetCell(0, 0);
    MVNote* v0 = cell.voices[0].notes.GetHead();
    uint32_t time = 1;
    // At 2.4 voice 0 has passed its quarter at 2.0 and voice 1 its half at 1.5. Both end at 4096,
    // which is the time returned.
    EXPECT_EQ(cell.FindNoteBefore(2.4f, time), static_cast<MVNote*>(v0->next)) << "equal starts: the first voice";
    EXPECT_EQ(time, 4096u);
    EXPECT_EQ(cell.FindNoteBefore(0.5f, time), nullptr);
    EXPECT_EQ(time, 0u);
    EXPECT_EQ(cell.FindNoteBefore(9.0f, time), nullptr);
    // Null comes back both before the first note and past the last one; the time tells them apart,
    // 0 for the first and all bits set for the second.
    EXPECT_EQ(time, 0xFFFFFFFFu);

    EXPECT_EQ(cell.FindNoteAfter(1.2f, 2048), v0->next) << "equal ends: the first voice";
    // The quarter at 3.0 and the eighth at 2.5 both start at 4096. The eighth ends at 5120, the
    // quarter at 6144, and the earlier end wins.
    EXPECT_EQ(cell.FindNoteAfter(2.2f, 2048), cell.voices[1].notes.GetHead()->next);
    EXPECT_EQ(cell.FindNoteAfter(9.0f, 0), nullptr);
}

TEST(MVSystem, StaveQueriesSkipAMissingStave)
{
    // A stave slot left empty (a part's staves half built) takes no room
    // and is never read through.
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard(), mvtest::Standard(), mvtest::Standard()})
                     .Bars(1)
                     .Systems(1)
                     .Build();
    MVSystem* system = score->systems[0];
    MVStave* kept = score->staves[0];
    score->staves[0] = nullptr;
    float bottom = 0;
    // Stave 1 still has the spacing of 2 it was given as second stave; it becomes 3 only when
    // UpdateSystemStaveSpacing runs.
    EXPECT_FLOAT_EQ(system->GetStaveLinesYRange(bottom), 2.0f);
    EXPECT_FLOAT_EQ(bottom, 2 + 1 + 2 + 1);
    score->UpdateSystemStaveSpacing(system);
    EXPECT_FLOAT_EQ(system->staveSpacing[1], 3.0f) << "the first stave there is takes the top spacing";
    EXPECT_FLOAT_EQ(system->ComputeStaveOffset(2), 3 + 1 + 2);
    EXPECT_GT(system->ComputeHeight(*score), 0);
    // Put back before the score is destroyed, so that it is taken down with the stave it was built
    // with.
    score->staves[0] = kept;
}
