// Bars inserted, deleted and replaced by one exchange, multi-measure rests
// and cleared cells, over every kind of stave with linked tablature: done,
// undone and redone with the very same objects, deleted done or undone.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/commands/MVBarExchangeCommands.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/scene/MVSignatureNodes.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVCommandDriver.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/SceneTestSupport.h"

namespace {

using mvtest::AddNote;
using mvtest::NoteAt;

// Ten bars, two to a system, are the ground for score commands that exchange bars, put in
// multi-measure rests or clear cells. MakeScore builds the score with marks that cross bar lines,
// and the case table pairs a command with checks for its done and undone state. One parameterised
// test runs the table and ends each case once done and once undone. The plain tests after it cover
// simile restoring, page places, refused arguments, names and the model operations. Many expected
// indexes and measure numbers are written out for ten bars, so another value here means going
// through them again.
constexpr unsigned kBars = 10;

// Looks in voice 0 only and checks nothing, so the note must exist. In this score index 0 is the
// note at x 1 and index 1 the one at x 4; for the chord on stave 0 it gives the pitch at
// pitches[0].
MVPitch* FirstPitch(MVScore& s, unsigned bar, unsigned stave, unsigned index)
{
    return NoteAt(s, bar, stave, 0, index)->pitches[0];
}

// A text without a note stands at its own x. The binding is filled in before the text is attached
// to its cell.
MVCellText* AddText(MVScore& s, unsigned bar, unsigned stave, float x, const char* text, MVBaseNote* note = nullptr)
{
    MVCellText* mark = MVScore::CreateCellText();
    mark->text = text;
    mark->binding.x = x;
    mark->binding.note = note;
    s.AttachCellText(mark, s.GetCell(bar, stave));
    return mark;
}

// The every-kind fixture (staves 0-1 piano, 2 guitar linked with the
// tablature 3, 4 drums, 5 numbered) over ten bars, two to a system, two
// notes in every cell and the end bar line on the last bar. Marks that
// reach from bar 2 into bar 3: a glissando (stave 0), a shift slide
// (tablature), a slur (stave 1); a slur from bar 0 into 1 (stave 0); a
// string articulation from bar 3 into 4 (stave 2); a volta over bars 3-4
// and one over 6-7; similes in bar 4
// (stave 1) and bars 6-7 (drums); two texts in bar 4 on stave 0, one bound
// to a note, and one on the tablature; a tempo change in bar 2 bound to
// the second note of stave 0 and a free one in bar 1.
std::unique_ptr<MVScore> MakeScore()
{
    // An EXPECT, since the ASSERT macros of GoogleTest return without a value and do not compile
    // in a function that returns one.
    EXPECT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::MakeEveryStaffTypeScore(kBars, 2);
    MVScore& s = *score;
    for (unsigned bar = 0; bar < kBars; ++bar) {
        // Two pitches but one note: NoteCount of this cell is 2, the chord and the single note at
        // x 4.
        AddNote(s, bar, 0, 0, 1, MVNoteTypeQuarter, {{40}, {44}});
        AddNote(s, bar, 0, 0, 4, MVNoteTypeQuarter, {{42}});
        AddNote(s, bar, 1, 0, 1, MVNoteTypeHalf, {{28}});
        AddNote(s, bar, 1, 0, 4, MVNoteTypeQuarter, {{30}});
        for (unsigned stave = 2; stave < 6; ++stave) {
            AddNote(s, bar, stave, 0, 1, MVNoteTypeQuarter, {{37}});
            AddNote(s, bar, stave, 0, 4, MVNoteTypeQuarter, {{39}});
        }
    }
    s.bars[kBars - 1]->endBarLine = MVBarLineEnd;
    // The glissando runs from the last note of bar 2 to the first of bar 3, so taking out bar 3
    // cuts it, while bars put in at 3 only come between its ends.
    s.AttachGlissando(s.CreateGlissando(MVGlissandoStraight), FirstPitch(s, 2, 0, 1), FirstPitch(s, 3, 0, 0));
    s.AttachShiftSlide(s.CreateShiftSlide(true), FirstPitch(s, 2, 3, 1), FirstPitch(s, 3, 3, 0));
    s.AttachStringArticulation(s.CreateStringArticulation(MVStringArticulationHammerOn, true), FirstPitch(s, 3, 2, 1),
                               FirstPitch(s, 4, 2, 0));
    mvtest::AttachTestSlur(s, NoteAt(s, 2, 1, 0, 1), NoteAt(s, 3, 1, 0, 0));
    mvtest::AttachTestSlur(s, NoteAt(s, 0, 0, 0, 1), NoteAt(s, 1, 0, 0, 0));
    for (std::pair<unsigned, unsigned> span : {std::pair{6u, 7u}, std::pair{3u, 4u}}) {
        MVVoltaBracket* volta = s.CreateVoltaBracket(span.first == 3 ? 1 : 2, false);
        volta->startBar = s.bars[span.first];
        volta->endBar = s.bars[span.second];
        // The bracket and its bars point at each other, so both bars need the back pointer as
        // well. The checks after an undo read both directions.
        volta->startBar->voltaBracket = volta;
        volta->endBar->voltaBracket = volta;
    }
    s.AttachSimileMark(MVScore::CreateSimileMark(MVSimileRepeatOneBar, 0), s.GetCell(4, 1));
    s.AttachSimileMark(MVScore::CreateSimileMark(MVSimileRepeatTwoBars, 0), s.GetCell(6, 4));
    AddText(s, 4, 0, 0.5f, "dolce");
    AddText(s, 4, 0, 0, "espr.", NoteAt(s, 4, 0, 0, 1));
    AddText(s, 4, 3, 2, "let ring");
    MVDynamicTempo* rit = MVScore::CreateDynamicTempo(MVDynamicTempoRit, nullptr);
    s.AttachDynamicTempo(rit, s.GetCell(2, 0));
    // The binding is set on the tempo change itself, to a note of the same bar and stave.
    // RestoreDynamicTempoBinding keeps to that rule too, as the last test shows.
    rit->binding.note = NoteAt(s, 2, 0, 0, 1);
    s.AttachDynamicTempo(MVScore::CreateDynamicTempo(MVDynamicTempoATempo, nullptr), s.GetCell(1, 0));
    s.CommitChange();
    return score;
}

// New empty bars with the properties of bar from.
LVector<MVBar*> NewBars(MVScore& s, unsigned count, unsigned from)
{
    // The bars are made by the score but have no place among its bars yet; a swap puts them in.
    // Index from is read now, before a command moves anything.
    LVector<MVBar*> bars;
    for (unsigned i = 0; i < count; ++i) {
        MVBar* bar = s.CreateBar(4.0f);
        s.CopyBarProperties(bar, s.bars[from]);
        bars.Add(bar);
    }
    return bars;
}

// Takes out count bars at first and puts the given ones in their place. With count 0 it is a plain
// insertion before first, with an empty list a plain deletion.
MVCommand* Swap(MVScore& s, unsigned first, unsigned count, LVector<MVBar*> bars)
{
    return MVSwapBarsExecution(&s, first, count, bars);
}

// Counts over all voices; a chord is one note.
unsigned NoteCount(const MVCell& cell)
{
    unsigned n = 0;
    for (const MVVoice& voice : cell.voices)
        n += static_cast<unsigned>(voice.notes.GetCount());
    return n;
}

// Compares addresses along the score's own list and never reads through the given pointer, so it
// can also be asked about a simile that a command has taken out.
bool InScore(const MVScore& s, const MVSimile* simile)
{
    for (const MVSimile* m = s.similes.GetHead(); m; m = m->next)
        if (m == simile)
            return true;
    return false;
}

// The checks run long after prepare has returned, so their lambdas must capture by value. The
// objects they point to belong to one score and its command, so a Checks is of use for that score
// only.
struct Checks {
    std::function<void(MVScore&)> done;
    // On the undone score.
    std::function<void(MVScore&)> undone;
};

// The test calls prepare first, while the old bars, cells and marks can still be found by index,
// and then make. Both run anew for each score.
struct Case {
    // Becomes part of the test's name, so it must be unique and hold nothing but letters, digits
    // and underscores.
    const char* name;
    std::function<MVCommand*(MVScore&)> make;
    // Runs on the score before the command.
    std::function<Checks(MVScore&)> prepare;
};

const Case kCases[] = {
    {"InsertTwoBarsAtThree", [](MVScore& s) { return Swap(s, 3, 0, NewBars(s, 2, 3)); },
     [](MVScore& s) -> Checks {
         MVBar* third = s.bars[3];
         MVVoltaBracket* volta = third->voltaBracket;
         MVPitch* glissandoEnd = FirstPitch(s, 3, 0, 0);
         return {[=](MVScore& d) {
                     // An ASSERT, as the lines below read up to index 11 and must not run past a
                     // shorter score.
                     ASSERT_EQ(d.barCount, kBars + 2);
                     EXPECT_EQ(NoteCount(*d.GetCell(3, 0)), 0u);
                     // The old bar 3 moves up by the two new bars, 3 + 2 = 5, as the same object.
                     EXPECT_EQ(d.bars[5], third);
                     // The bracket follows its bar and is not left at index 3.
                     EXPECT_EQ(volta->startBar, third);
                     // Both ends survive, so the glissando now reaches from bar 2 over the two
                     // empty bars to bar 5.
                     EXPECT_EQ(FirstPitch(d, 2, 0, 1)->Marks().glissando->end, glissandoEnd);
                     EXPECT_EQ(d.bars[11]->measureNumber, 12);
                     EXPECT_EQ(d.bars[11]->endBarLine, MVBarLineEnd);
                 },
                 {}};
     }},
    {"DeleteBarsThreeAndFour", [](MVScore& s) { return Swap(s, 3, 2, {}); },
     [](MVScore& s) -> Checks {
         MVVoltaBracket* volta = s.bars[3]->voltaBracket;
         MVSimile* simile = s.GetCell(4, 1)->simile;
         MVPitch* glissandoStart = FirstPitch(s, 2, 0, 1);
         MVPitch* slideStart = FirstPitch(s, 2, 3, 1);
         return {[=](MVScore& d) {
                     ASSERT_EQ(d.barCount, kBars - 2);
                     // Both bars of this volta are gone. The pointer is still read here, so the
                     // bracket must stay alive while the command is done.
                     EXPECT_EQ(volta->startBar, nullptr);
                     EXPECT_FALSE(InScore(d, simile));
                     // The start note in bar 2 stays in the score, so its link to the lost end in
                     // bar 3 has to be cleared.
                     EXPECT_EQ(glissandoStart->Marks().glissando, nullptr);
                     EXPECT_EQ(slideStart->Marks().shiftSlide, nullptr);
                     // This is the old last bar, now at 10 - 2 - 1 = 7, which brought its bar line
                     // along.
                     EXPECT_EQ(d.bars[7]->endBarLine, MVBarLineEnd);
                 },
                 [=](MVScore& u) {
                     EXPECT_EQ(volta->startBar, u.bars[3]);
                     EXPECT_EQ(u.bars[4]->voltaBracket, volta);
                     EXPECT_EQ(u.GetCell(4, 1)->simile, simile);
                     // The end is looked up afresh in the undone score, which shows that the link
                     // leads to the pitch that is back in bar 3.
                     EXPECT_EQ(glissandoStart->Marks().glissando->end, FirstPitch(u, 3, 0, 0));
                     EXPECT_EQ(slideStart->Marks().shiftSlide->end, FirstPitch(u, 3, 3, 0));
                 }};
     }},
    {"DeleteTheLastTwoBarsKeepsTheEndBarLine", [](MVScore& s) { return Swap(s, 8, 2, {}); },
     [](MVScore&) -> Checks {
         return {[](MVScore& d) {
                     ASSERT_EQ(d.barCount, kBars - 2);
                     // The bar with the end bar line was deleted, so the bar that is now last must
                     // take the line over; undo gives it its standard line back.
                     EXPECT_EQ(d.bars[7]->endBarLine, MVBarLineEnd);
                 },
                 [](MVScore& u) {
                     EXPECT_EQ(u.bars[7]->endBarLine, MVBarLineStandard);
                     EXPECT_EQ(u.bars[9]->endBarLine, MVBarLineEnd);
                 }};
     }},
    {"ReplaceTheLastTwoBarsByOne", [](MVScore& s) { return Swap(s, 8, 2, NewBars(s, 1, 8)); },
     [](MVScore&) -> Checks {
         return {[](MVScore& d) {
                     ASSERT_EQ(d.barCount, kBars - 1);
                     EXPECT_EQ(NoteCount(*d.GetCell(8, 0)), 0u);
                     // The new bar is last, at 10 - 2 + 1 - 1 = 8, and must carry the end bar
                     // line, while bar 7 before it keeps the standard one.
                     EXPECT_EQ(d.bars[8]->endBarLine, MVBarLineEnd);
                     EXPECT_EQ(d.bars[7]->endBarLine, MVBarLineStandard);
                 },
                 {}};
     }},
    {"ReplaceTwoMiddleBarsByOne", [](MVScore& s) { return Swap(s, 6, 2, NewBars(s, 1, 6)); },
     [](MVScore& s) -> Checks {
         // This simile spans exactly the two bars that are replaced, so it has to leave the score
         // with them.
         MVSimile* simile = s.GetCell(6, 4)->simile;
         return {[=](MVScore& d) {
                     ASSERT_EQ(d.barCount, kBars - 1);
                     EXPECT_FALSE(InScore(d, simile));
                     EXPECT_EQ(d.bars[8]->endBarLine, MVBarLineEnd);
                 },
                 {}};
     }},
    {"AppendTwoBarsAtTheEnd", [](MVScore& s) { return Swap(s, kBars, 0, NewBars(s, 2, kBars - 1)); },
     [](MVScore&) -> Checks {
         return {[](MVScore& d) {
                     ASSERT_EQ(d.barCount, kBars + 2);
                     EXPECT_EQ(d.bars[11]->endBarLine, MVBarLineEnd);
                     // The old last bar gives up its end bar line, as two bars now follow it.
                     EXPECT_EQ(d.bars[9]->endBarLine, MVBarLineStandard);
                 },
                 {}};
     }},
    {"DeleteEveryBarLeavesAPlaceholder", [](MVScore& s) { return Swap(s, 0, kBars, {}); },
     [](MVScore&) -> Checks {
         return {[](MVScore& d) {
                     // Taking ten bars from ten would leave none; the score keeps one empty bar
                     // instead, with a cell for each stave and the end bar line.
                     ASSERT_EQ(d.barCount, 1u);
                     EXPECT_FLOAT_EQ(d.bars[0]->bodyWidth, 5.2f);
                     EXPECT_EQ(d.bars[0]->endBarLine, MVBarLineEnd);
                     EXPECT_EQ(d.bars[0]->cellCount, d.staveCount);
                     EXPECT_EQ(NoteCount(*d.GetCell(0, 0)), 0u);
                     EXPECT_TRUE(d.similes.IsEmpty());
                 },
                 [](MVScore& u) { EXPECT_EQ(u.barCount, kBars); }};
     }},
    {"MultiMeasureRestOfFourForTheFifthBar",
     [](MVScore& s) {
         MVBar* rest = s.CreateBar(4.0f);
         s.CopyBarProperties(rest, s.bars[4]);
         // Set before the command is made, so that the command receives a finished rest bar.
         rest->multiRestCount = 4;
         return MVInsertMultiMeasureRestExecution(&s, 4, rest);
     },
     [](MVScore& s) -> Checks {
         MVBar* fifth = s.bars[4];
         MVCellText* first = s.GetCell(4, 0)->cellTexts.GetHead();
         return {[=](MVScore& d) {
                     ASSERT_EQ(d.barCount, kBars);
                     EXPECT_EQ(d.bars[4]->multiRestCount, 4u);
                     EXPECT_EQ(d.bars[4]->measureNumber, 5);
                     // The rest has number 5 and counts as four measures, so the bar at index 5
                     // gets 5 + 4 = 9 and the one at index 9 gets 13.
                     for (unsigned b = 5; b < kBars; ++b)
                         EXPECT_EQ(d.bars[b]->measureNumber, static_cast<int32_t>(b + 4)) << b;
                     EXPECT_EQ(d.GetCell(4, 0)->cellTexts.GetCount(), 2u);
                     EXPECT_EQ(d.GetCell(4, 3)->cellTexts.GetCount(), 1u);
                     // The texts move over to the rest bar as the same objects, and the bar taken
                     // out keeps none of them.
                     EXPECT_EQ(first->cell, d.GetCell(4, 0));
                     EXPECT_EQ(fifth->GetCell(0)->cellTexts.GetCount(), 0u);
                 },
                 [=](MVScore& u) {
                     EXPECT_EQ(u.bars[4], fifth);
                     // The same text must be at the head again, so undo restores the order of the
                     // list and not just its members.
                     EXPECT_EQ(u.GetCell(4, 0)->cellTexts.GetHead(), first);
                     EXPECT_EQ(u.bars[9]->measureNumber, 10);
                 }};
     }},
    {"SetMultiMeasureRestDuration", [](MVScore& s) { return new MVSetMultiMeasureRestCommand(&s, s.bars[6], 3); },
     [](MVScore&) -> Checks {
         return {[](MVScore& d) {
                     // The bar at index 6 has number 7 and now counts as three, so the next is 7 +
                     // 3 = 10 and the last one 12.
                     EXPECT_EQ(d.bars[7]->measureNumber, 10);
                     EXPECT_EQ(d.bars[9]->measureNumber, 12);
                 },
                 [](MVScore& u) { EXPECT_EQ(u.bars[7]->measureNumber, 8); }};
     }},
    {"ClearStaveZeroKeepsTempoChangesUnbound", [](MVScore& s) { return MVDeleteCellsExecution(&s, 1, 3, 0); },
     [](MVScore& s) -> Checks {
         MVDynamicTempo* rit = s.bars[2]->dynamicTempos.GetHead();
         MVBaseNote* note = rit->binding.note;
         MVCell* cell = s.GetCell(2, 0);
         MVPitch* glissandoEnd = FirstPitch(s, 3, 0, 0);
         return {[=](MVScore& d) {
                     for (unsigned b = 1; b < 4; ++b) {
                         EXPECT_EQ(NoteCount(*d.GetCell(b, 0)), 0u) << b;
                         // The other piano stave of the same bars keeps its notes.
                         EXPECT_EQ(NoteCount(*d.GetCell(b, 1)), 2u) << b;
                     }
                     // A clear puts a new cell in place of the old one rather than emptying it, so
                     // undo can bring back the very same cell.
                     EXPECT_NE(d.GetCell(2, 0), cell);
                     // The tempo change hangs in the bar's list and so outlives the cell. Its note
                     // does not, so the binding is dropped and its cell pointer moves to the new
                     // cell.
                     ASSERT_EQ(d.bars[2]->dynamicTempos.GetHead(), rit);
                     EXPECT_EQ(rit->binding.note, nullptr);
                     EXPECT_EQ(rit->cell, d.GetCell(2, 0));
                     EXPECT_EQ(glissandoEnd->Marks().glissandiIn.GetCount(), 0u);
                     EXPECT_EQ(d.GetCell(4, 0)->cellTexts.GetCount(), 2u);
                 },
                 [=](MVScore& u) {
                     EXPECT_EQ(u.GetCell(2, 0), cell);
                     EXPECT_EQ(rit->binding.note, note);
                     EXPECT_EQ(rit->cell, cell);
                 }};
     }},
    {"ClearTheTablature", [](MVScore& s) { return MVDeleteCellsExecution(&s, 3, 2, 3); },
     [](MVScore& s) -> Checks {
         MVPitch* slideStart = FirstPitch(s, 2, 3, 1);
         return {[=](MVScore& d) {
                     EXPECT_EQ(NoteCount(*d.GetCell(3, 3)), 0u);
                     // Clearing the tablature does not spread to the guitar stave linked with it.
                     EXPECT_EQ(NoteCount(*d.GetCell(3, 2)), 2u);
                     // The slide starts in bar 2, before the cleared bars 3 and 4, so its start
                     // has to be released although its own cell stays.
                     EXPECT_EQ(slideStart->Marks().shiftSlide, nullptr);
                     EXPECT_EQ(d.GetCell(4, 3)->cellTexts.GetCount(), 0u);
                 },
                 [=](MVScore& u) { EXPECT_EQ(slideStart->Marks().shiftSlide->end, FirstPitch(u, 3, 3, 0)); }};
     }},
};

class BarExchangeCommands : public ::testing::TestWithParam<Case> {};

TEST_P(BarExchangeCommands, DoneUndoneRedone)
{
    // Each case runs on two fresh scores, because deleting a done command and deleting an undone
    // one leave different objects for it to free.
    for (bool endUndone : {false, true}) {
        SCOPED_TRACE(endUndone ? "left undone" : "left done");
        auto score = MakeScore();
        // Must come before make, as the pointers it stores are those of the untouched score.
        const Checks checks = GetParam().prepare(*score);
        mvtest::ExpectCommandRoundTrip(*score, GetParam().make(*score), checks.done, endUndone,
                                       [&checks](MVScore& s, bool done) {
                                           // The callback is told which state the score is in; the
                                           // extra checks are meant for the undone one only.
                                           if (!done && checks.undone)
                                               checks.undone(s);
                                       });
    }
}

// The prefix makes this suite All/BarExchangeCommands, which keeps it apart from the plain tests
// named BarExchangeCommands. Those do not use the fixture class, and GoogleTest fails a suite that
// mixes two.
INSTANTIATE_TEST_SUITE_P(All, BarExchangeCommands, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A paste over bars puts the similes of the bars it replaced onto the new
// bars; undo takes them home again, redo and a new restore move them back.
TEST(BarExchangeCommands, RestoreSimileMarksForPaste)
{
    auto score = MakeScore();
    MVScore& s = *score;
    MVSimile* simile = s.GetCell(4, 1)->simile;
    mvtest::CommandDriver driver(s);
    mvtest::ObjectIds ids;
    const std::string before = mvtest::DumpScore(s, ids);
    LVector<MVBar*> bars = NewBars(s, 1, 4);
    MVBar* pasted = bars[0];
    // Kept as the concrete type, since RestoreSimileMarks is called on it.
    MVSwapBarsCommand* command = MVSwapBarsExecution(&s, 4, 1, bars);
    ASSERT_NE(command, nullptr);
    // Executed by hand, because the similes can be restored only once the command has taken them
    // out.
    command->Execute();
    EXPECT_FALSE(InScore(s, simile));
    // The arguments are a first stave and a count: staves 2 to 5 here, and the simile is on stave
    // 1.
    command->RestoreSimileMarks(2, 4);
    EXPECT_FALSE(InScore(s, simile)) << "a stave outside the range stays held";
    // The range would include stave 1, but the score has six staves, and a count of seven is
    // refused as a whole rather than cut.
    command->RestoreSimileMarks(0, 7);
    EXPECT_FALSE(InScore(s, simile)) << "more staves than the score has";
    command->RestoreSimileMarks(1, 1);
    EXPECT_EQ(simile->cell, pasted->GetCell(1));
    EXPECT_EQ(pasted->GetCell(1)->simile, simile);
    s.CommitChange();
    ASSERT_TRUE(driver.stack.Add(command));
    ASSERT_TRUE(driver.Undo());
    EXPECT_EQ(before, mvtest::DumpScore(s, ids)) << ids.Map();
    ASSERT_TRUE(driver.Redo());
    // Redo does not repeat the restore. It takes the simile out again, and the caller has to ask
    // for it once more.
    EXPECT_FALSE(InScore(s, simile));
    command->RestoreSimileMarks(0, 6);
    EXPECT_EQ(pasted->GetCell(1)->simile, simile);
    ASSERT_TRUE(driver.Undo());
    EXPECT_EQ(before, mvtest::DumpScore(s, ids)) << ids.Map();
}

// The empty cells that a clear puts in stand where the cleared ones stood:
// the layout leaves a bar that kept its place alone, and the clef that
// starts a system is drawn at its cell's place.
TEST(BarExchangeCommands, ClearedCellsKeepTheirPlaceOnThePage)
{
    auto score = MakeScore();
    MVScore& s = *score;
    mvtest::CommandDriver driver(s);
    struct Place {
        float x, y;
    };
    // Looks the node up through the cell on each call, as a clear replaces the cell and its clef
    // link.
    auto clefPlace = [&]() -> Place {
        const MVClefNode* clef = mvtest::NodeOf<MVClefNode>(s.GetCell(2, 1)->clefLink, &driver.root);
        return clef ? Place{clef->GetPositionX(), clef->GetPositionY()} : Place{-1, -1};
    };
    std::vector<Place> before;
    for (unsigned bar = 2; bar < 4; ++bar)
        for (unsigned stave = 0; stave < 2; ++stave) {
            const MVCell* cell = s.GetCell(bar, stave);
            before.push_back({cell->pageX, cell->pageY});
            // A place of 0 would match a new cell that was never given one, and the comparison
            // would show nothing.
            ASSERT_NE(cell->pageY, 0.0f);
        }
    const Place clef = clefPlace();
    // Also rules out the -1 that stands for a missing node, which would otherwise compare equal to
    // itself later.
    ASSERT_GT(clef.y, 0.0f) << "bar 2 starts a system and shows its clef";
    auto expectPlaces = [&](const char* when) {
        SCOPED_TRACE(when);
        // Counts in the order in which the places were stored, bar by bar: bar 3, stave 0 is entry
        // 2.
        size_t i = 0;
        for (unsigned bar = 2; bar < 4; ++bar)
            for (unsigned stave = 0; stave < 2; ++stave, ++i) {
                const MVCell* cell = s.GetCell(bar, stave);
                // Compared exactly, without a tolerance. Stave 0 is not cleared and shows that its
                // neighbours do not move either.
                EXPECT_EQ(cell->pageX, before[i].x) << "bar " << bar << " stave " << stave;
                EXPECT_EQ(cell->pageY, before[i].y) << "bar " << bar << " stave " << stave;
            }
        EXPECT_EQ(clefPlace().x, clef.x);
        EXPECT_EQ(clefPlace().y, clef.y);
    };
    ASSERT_TRUE(driver.Do(MVDeleteCellsExecution(&s, 2, 2, 1)));
    EXPECT_EQ(NoteCount(*s.GetCell(2, 1)), 0u);
    expectPlaces("cleared");
    ASSERT_TRUE(driver.Undo());
    expectPlaces("undone");
    ASSERT_TRUE(driver.Redo());
    expectPlaces("redone");
}

TEST(BarExchangeCommands, NothingToDo)
{
    auto score = MakeScore();
    MVScore& s = *score;
    LVector<MVBar*> none;
    // Nothing to take out and nothing to put in gives no command at all.
    EXPECT_EQ(MVSwapBarsExecution(&s, 3, 0, none), nullptr);
    EXPECT_EQ(MVSwapBarsExecution(nullptr, 3, 1, none), nullptr);
    // The staves run from 0 to 5, so 6 is the first that does not exist.
    EXPECT_EQ(MVDeleteCellsExecution(&s, 0, 1, 6), nullptr);
    EXPECT_EQ(MVDeleteCellsExecution(&s, kBars, 1, 0), nullptr);
    EXPECT_EQ(MVDeleteCellsExecution(&s, 0, 0, 0), nullptr);
    EXPECT_EQ(MVDeleteCellsExecution(nullptr, 0, 1, 0), nullptr);
    EXPECT_EQ(MVInsertMultiMeasureRestExecution(&s, 0, s.bars[1]), nullptr) << "a bar of the score";
    EXPECT_EQ(MVInsertMultiMeasureRestExecution(&s, 0, nullptr), nullptr);
    // A good rest bar, refused here only for its place behind the last bar. It still belongs to
    // the test, which uses it again below.
    MVBar* rest = s.CreateBar(4.0f);
    EXPECT_EQ(MVInsertMultiMeasureRestExecution(&s, kBars, rest), nullptr);
    // Bars the command could not own are refused and stay the caller's.
    LVector<MVBar*> twice;
    twice.Add(rest);
    twice.Add(rest);
    EXPECT_EQ(MVSwapBarsExecution(&s, 0, 1, twice), nullptr);
    LVector<MVBar*> attached;
    attached.Add(s.bars[2]);
    EXPECT_EQ(MVSwapBarsExecution(&s, 0, 1, attached), nullptr);
    // Made without the score's CreateBar and therefore without cells for the staves.
    MVBar* narrow = new MVBar(4.0f);
    EXPECT_EQ(MVInsertMultiMeasureRestExecution(&s, 0, narrow), nullptr) << "without cells";
    LVector<MVBar*> cellless;
    cellless.Add(narrow);
    EXPECT_EQ(MVSwapBarsExecution(&s, 0, 1, cellless), nullptr);
    // Both bars were refused each time, so no command holds them and the test must destroy them
    // itself.
    s.DestroyBar(narrow);
    s.DestroyBar(rest);

    // A run past the last bar is cut at the score's end; a range past it
    // takes nothing out.
    mvtest::ObjectIds ids;
    const std::string before = mvtest::DumpScore(s, ids);
    {
        mvtest::CommandDriver driver(s);
        // Of the hundred bars asked for, only 8 and 9 exist, and those are cleared.
        ASSERT_TRUE(driver.Do(MVDeleteCellsExecution(&s, 8, 100, 0)));
        EXPECT_EQ(NoteCount(*s.GetCell(9, 0)), 0u);
        ASSERT_TRUE(driver.Undo());
        EXPECT_EQ(before, mvtest::DumpScore(s, ids));
        // A count above 0 gives a command even where the range lies wholly behind the score. It
        // runs and undoes without changing a bar.
        ASSERT_TRUE(driver.Do(MVSwapBarsExecution(&s, 50, 7, none)));
        EXPECT_EQ(s.barCount, kBars);
        ASSERT_TRUE(driver.Undo());
        EXPECT_EQ(before, mvtest::DumpScore(s, ids));
    }
    // Without a score or bar the commands do nothing.
    MVSetMultiMeasureRestCommand set(&s, nullptr, 3);
    // Built directly, as MVDeleteCellsExecution would return null for these arguments.
    MVDeleteCellsCommand clear(nullptr, 0, 1, 0);
    set.Execute();
    clear.Execute();
    set.Undo();
    clear.Undo();
    s.CommitChange();
    EXPECT_EQ(before, mvtest::DumpScore(s, ids));
}

TEST(BarExchangeCommands, Names)
{
    auto score = MakeScore();
    MVScore& s = *score;
    LVector<MVBar*> none;
    std::unique_ptr<MVCommand> swap(MVSwapBarsExecution(&s, 1, 1, none));
    // The command accepts this bar and holds it from here on, so the test does not destroy it.
    std::unique_ptr<MVCommand> rest(MVInsertMultiMeasureRestExecution(&s, 1, s.CreateBar(4.0f)));
    std::unique_ptr<MVCommand> clear(MVDeleteCellsExecution(&s, 1, 1, 0));
    MVSetMultiMeasureRestCommand set(&s, s.bars[1], 2);
    EXPECT_STREQ(swap->GetName(), "Swap Measures");
    EXPECT_STREQ(rest->GetName(), "Insert MultiMeasure Rest");
    EXPECT_STREQ(clear->GetName(), "Clear Cell");
    EXPECT_STREQ(set.GetName(), "Set MultiMeasure Rest Duration");
}

// The model operations the exchange needs.
TEST(BarExchangeModel, MoveBarTextAndRestoreTempoBinding)
{
    auto score = MakeScore();
    MVScore& s = *score;
    MVCell* from = s.GetCell(4, 0);
    MVCellText* first = from->cellTexts.GetHead();
    MVCellText* second = static_cast<MVCellText*>(first->next);
    AddText(s, 5, 0, 1, "own");
    // The target bar comes first, the source second.
    s.MoveBarText(*s.bars[5], *s.bars[4]);
    EXPECT_TRUE(from->cellTexts.IsEmpty());
    MVCell* to = s.GetCell(5, 0);
    // Taken from the front, put at the front: reversed before the own text.
    ASSERT_EQ(to->cellTexts.GetCount(), 3u);
    // From first, second in the source and own in the target, the steps give first, own and then
    // second, first, own.
    EXPECT_EQ(to->cellTexts.GetHead(), second);
    EXPECT_EQ(second->next, first);
    EXPECT_EQ(first->cell, to);
    // The text on the tablature came along, so the move covers the other staves and not only stave
    // 0.
    EXPECT_EQ(s.GetCell(5, 3)->cellTexts.GetCount(), 1u);
    s.MoveBarText(*s.bars[5], *s.bars[5]);
    EXPECT_EQ(to->cellTexts.GetCount(), 3u) << "a bar onto itself";

    MVDynamicTempo* rit = s.bars[2]->dynamicTempos.GetHead();
    MVBaseNote* note = rit->binding.note;
    LVector<MVDynamicTempoBindingNote> records;
    // Unbinds the tempo changes of the bar and records each with the note it had, which is what
    // the restore needs later.
    s.ResetBarDynamicTempoBinding(records, s.bars[2]);
    ASSERT_EQ(records.GetCount(), 1u);
    EXPECT_EQ(rit->binding.note, nullptr);
    // A note of another bar or stave is not bound to.
    LVector<MVDynamicTempoBindingNote> wrong;
    wrong.Add(MVDynamicTempoBindingNote{rit, NoteAt(s, 3, 0, 0, 0)});
    wrong.Add(MVDynamicTempoBindingNote{rit, NoteAt(s, 2, 1, 0, 0)});
    // A record without a tempo change must be passed over, too.
    wrong.Add(MVDynamicTempoBindingNote{nullptr, note});
    s.RestoreDynamicTempoBinding(wrong);
    EXPECT_EQ(rit->binding.note, nullptr);
    // The true records still work after the wrong ones, as the note lies in the same bar and stave
    // as the tempo change.
    s.RestoreDynamicTempoBinding(records);
    EXPECT_EQ(rit->binding.note, note);
    EXPECT_EQ(rit->cell, s.GetCell(2, 0));
}

} // namespace
