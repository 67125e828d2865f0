// Part and stave commands over every kind of stave, with a linked
// tablature, slurs across bars, tempo changes bound to the first stave and
// simile marks: done, undone and redone with the very same objects, and
// deleted done or undone.

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/MVSplitStaffCommand.h"
#include "app/commands/MVStaveCommands.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "tests/support/MVCommandDriver.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using mvtest::AddNote;

// The every-kind fixture over six bars, two to a system, with notes on
// every stave in bars 0, 1 and 3, a slur from bar 0 to bar 1 on staves 0
// and 2, a tempo change bound to the first note of stave 0, one standing
// free in stave 1's cell of bar 1, and simile marks on staves 1 and 4.
std::unique_ptr<MVScore> MakeScore()
{
    auto score = mvtest::MakeEveryStaffTypeScore(6, 2);
    // Bars 2, 4 and 5 get no notes here, which leaves them to the simile marks attached below.
    for (unsigned bar : {0u, 1u, 3u}) {
        // Stave 0 gets a chord of two pitches and the other staves single notes, so a check can
        // tell from the pitch count alone which stave's music sits in a cell after a move.
        AddNote(*score, bar, 0, 0, 1, MVNoteTypeQuarter, {{40}, {44}});
        AddNote(*score, bar, 1, 0, 1, MVNoteTypeHalf, {{28}});
        AddNote(*score, bar, 2, 0, 1, MVNoteTypeQuarter, {{37}});
        AddNote(*score, bar, 3, 0, 1, MVNoteTypeQuarter, {{37}});
        AddNote(*score, bar, 4, 0, 1, MVNoteTypeQuarter, {{38}});
        AddNote(*score, bar, 5, 0, 1, MVNoteTypeQuarter, {{35}});
    }
    // Staves 0 and 2 open parts 0 and 1, so the cases that delete, move or retype these staves
    // meet a slur that spans two bars.
    for (unsigned stave : {0u, 2u})
        mvtest::AttachTestSlur(*score, mvtest::NoteAt(*score, 0, stave, 0, 0), mvtest::NoteAt(*score, 1, stave, 0, 0));

    // The binding is set before the tempo change is attached. It points at a note of stave 0, so a
    // command that removes that stave or puts another above it has to clear the pointer, while the
    // tempo change itself stays in the score.
    MVDynamicTempo* bound = MVScore::CreateDynamicTempo(MVDynamicTempoRit, nullptr);
    bound->binding.note = mvtest::NoteAt(*score, 0, 0, 0, 0);
    score->AttachDynamicTempo(bound, score->GetCell(0, 0));
    // This one has no bound note. It shows that a tempo change held only by its cell also ends up
    // on the first stave when the staves shift.
    MVDynamicTempo* free = MVScore::CreateDynamicTempo(MVDynamicTempoATempo, nullptr);
    score->AttachDynamicTempo(free, score->GetCell(1, 1));

    // The order of attachment matters: the score's list becomes stave 1, stave 4, stave 1.
    // Deleting stave 1 therefore takes out the first and last marks around one that stays, and
    // undo has to put them back on both sides of it.
    score->AttachSimileMark(MVScore::CreateSimileMark(MVSimileRepeatOneBar, 0), score->GetCell(2, 1));
    score->AttachSimileMark(MVScore::CreateSimileMark(MVSimileRepeatTwoBars, 0), score->GetCell(4, 4));
    score->AttachSimileMark(MVScore::CreateSimileMark(MVSimileRepeatOneBar, 0), score->GetCell(5, 1));
    score->CommitChange();
    return score;
}

// Gives the first tempo change of a bar, or null where the bar has none. Callers dereference the
// result, so ask only for a bar that has one: MakeScore puts one in bar 0 and one in bar 1.
MVDynamicTempo* TempoOf(MVScore& s, unsigned bar) { return static_cast<MVDynamicTempo*>(s.bars[bar]->dynamicTempos.GetHead()); }

// One row of the table below: a command to build and what the score must look like once it is
// done. The round trip itself covers undo and redo, so a row describes the done state alone.
struct Case {
    const char* name;
    // Builds the command on the heap for the given score without running it. The round trip takes
    // it from there and deletes it.
    std::function<MVCommand*(MVScore&)> make;
    // Runs on the score before the command, then returns the check of the
    // done score.
    std::function<std::function<void(MVScore&)>(MVScore&)> prepare;
};

// Adapts a plain check to the prepare signature for rows that need nothing from the score as it
// was before. A row that does can supply its own prepare and capture the old values in the
// function it returns.
std::function<std::function<void(MVScore&)>(MVScore&)> Check(std::function<void(MVScore&)> check)
{
    return [check](MVScore&) { return check; };
}

// Staves 0 and 1 belong to part 0, stave 2 and its linked tablature 3 to part 1, the drums on
// stave 4 to part 2 and the numbered stave 5 to part 3. Indexes in a make function are those
// before the command, indexes in a check those after it: with stave 1 deleted, the drums are found
// at 3.
const Case kCases[] = {
    {"InsertAboveTheFirstStaveTakesTheTempoBindings",
     [](MVScore& s) { return new MVInsertStaveCommand(&s, s.GetPart(0), 0, MVStaffTypeStandard); },
     Check([](MVScore& s) {
         EXPECT_EQ(s.staveCount, 7u);
         EXPECT_EQ(s.GetPart(0)->staveCount, 3u);
         // The new stave now holds index 0, so the bound tempo change loses its note, and both
         // tempo changes must sit in the cells of the new top stave.
         for (unsigned bar : {0u, 1u}) {
             EXPECT_EQ(TempoOf(s, bar)->binding.note, nullptr) << bar;
             EXPECT_EQ(TempoOf(s, bar)->cell, s.GetCell(bar, 0)) << bar;
         }
     })},
    {"InsertTablatureBetweenLinkedStaves",
     [](MVScore& s) { return new MVInsertStaveCommand(&s, s.GetPart(1), 1, MVStaffTypeTablature); },
     Check([](MVScore& s) {
         // The position counts within the part: part 1 starts at stave 2, so position 1 lands on
         // score index 3. The old tablature moves on to 4 and must still have its link to the
         // standard stave, although the two are no longer neighbours.
         EXPECT_EQ(s.staves[3]->staffType, MVStaffTypeTablature);
         EXPECT_EQ(s.staves[3]->lineCount, 6u);
         EXPECT_EQ(s.staves[4]->linkedStaves.GetCount(), 1u);
         // The first stave keeps its tempo changes.
         EXPECT_NE(TempoOf(s, 0)->binding.note, nullptr);
     })},
    {"InsertPercussionPastTheEndAppends",
     [](MVScore& s) { return new MVInsertStaveCommand(&s, s.GetPart(3), 7, MVStaffTypePercussion); },
     Check([](MVScore& s) {
         // Part 3 has a single stave, so position 7 is past its end and the new stave goes right
         // after it, at index 6.
         EXPECT_EQ(s.staves[6]->staffType, MVStaffTypePercussion);
         EXPECT_EQ(s.staves[6]->part, s.GetPart(3));
         // A stave needs a cell in each bar. A bar left at six cells would make lookups by stave
         // index go wrong there.
         for (unsigned b = 0; b < s.barCount; ++b)
             EXPECT_EQ(s.bars[b]->cellCount, 7u);
     })},
    {"InsertNumberedWithANegativePositionAppends",
     [](MVScore& s) { return new MVInsertStaveCommand(&s, s.GetPart(2), -1, MVStaffTypeNumbered); },
     Check([](MVScore& s) {
         // A negative position means the end of the part, not of the score: part 2 ends with stave
         // 4, so the new stave takes 5 and the stave of part 3 moves to 6.
         EXPECT_EQ(s.staves[5]->staffType, MVStaffTypeNumbered);
         EXPECT_EQ(s.GetPart(2)->staveCount, 2u);
     })},
    {"AppendATablaturePart", [](MVScore& s) { return new MVAppendPartCommand(&s, MVStaffTypeTablature); },
     Check([](MVScore& s) {
         // The counts are asserted because the lines below index part 4 and stave 6. A failed
         // assertion returns from this check only, not from the whole test.
         ASSERT_EQ(s.GetPartCount(), 5u);
         ASSERT_EQ(s.staveCount, 7u);
         EXPECT_EQ(s.staves[6]->part, s.GetPart(4));
         EXPECT_EQ(s.staves[6]->staffType, MVStaffTypeTablature);
         EXPECT_NE(s.staves[6]->tuning.Get(), nullptr);
     })},
    {"DeleteAStaveTakesOnlyItsOwnSimiles", [](MVScore& s) { return MVDeleteStaveExecution(&s, s.staves[1]); },
     Check([](MVScore& s) {
         EXPECT_EQ(s.staveCount, 5u);
         // The drums' mark stays in the score, on its cells.
         ASSERT_EQ(s.similes.GetCount(), 1u);
         // The mark repeats two bars, so it starts in the drums' cell of bar 4 and the cell of bar
         // 5 points to the same object. Both cells moved from stave 4 to 3 with the deletion.
         EXPECT_EQ(s.similes.GetHead()->cell, s.GetCell(4, 3));
         EXPECT_EQ(s.GetCell(5, 3)->simile, s.similes.GetHead());
         EXPECT_NE(TempoOf(s, 0)->binding.note, nullptr);
     })},
    {"DeleteTheFirstStaveFreesTheTempoBindings", [](MVScore& s) { return MVDeleteStaveExecution(&s, s.staves[0]); },
     Check([](MVScore& s) {
         // The bound note goes away with its stave. The tempo change outlives it without a note,
         // in the cell of the stave that is now first.
         EXPECT_EQ(TempoOf(s, 0)->binding.note, nullptr);
         EXPECT_EQ(TempoOf(s, 0)->cell, s.GetCell(0, 0));
         EXPECT_EQ(TempoOf(s, 1)->cell, s.GetCell(1, 0));
         // The marks are on staves 1 and 4, so deleting stave 0 takes none of the three.
         EXPECT_EQ(s.similes.GetCount(), 3u);
     })},
    {"DeleteALinkedTablature", [](MVScore& s) { return MVDeleteStaveExecution(&s, s.staves[3]); },
     Check([](MVScore& s) { EXPECT_EQ(s.staves[2]->linkedStaves.GetCount(), 0u); })},
    {"DeleteTheStandardStaveOfALink", [](MVScore& s) { return MVDeleteStaveExecution(&s, s.staves[2]); },
     Check([](MVScore& s) {
         // The tablature slides from index 3 to 2 and must no longer point at the deleted stave.
         EXPECT_EQ(s.staves[2]->staffType, MVStaffTypeTablature);
         EXPECT_EQ(s.staves[2]->linkedStaves.GetCount(), 0u);
     })},
    {"DeleteThePartOfTheFirstStave", [](MVScore& s) { return MVDeletePartExecution(&s, s.GetPart(0)); },
     Check([](MVScore& s) {
         EXPECT_EQ(s.GetPartCount(), 3u);
         EXPECT_EQ(s.staveCount, 4u);
         EXPECT_EQ(TempoOf(s, 0)->binding.note, nullptr);
         // Part 0 owns stave 1, so both of its one-bar marks go. The mark of the drums stays, two
         // staves further up: 4 becomes 2.
         ASSERT_EQ(s.similes.GetCount(), 1u);
         EXPECT_EQ(s.similes.GetHead()->cell, s.GetCell(4, 2));
     })},
    {"DeleteTheLinkedGuitarPart", [](MVScore& s) { return MVDeletePartExecution(&s, s.GetPart(1)); },
     Check([](MVScore& s) {
         EXPECT_EQ(s.staveCount, 4u);
         // With staves 2 and 3 gone the drums move up to 2. The first stave is untouched, hence
         // the tempo binding that stays.
         EXPECT_EQ(s.staves[2]->staffType, MVStaffTypePercussion);
         EXPECT_NE(TempoOf(s, 0)->binding.note, nullptr);
     })},
    {"MoveTheFirstPartDown", [](MVScore& s) { return new MVMovePartCommand(&s, s.GetPart(0), 1); },
     Check([](MVScore& s) {
         // The guitar's two staves now come first, so the moved part is part 1 and starts at stave
         // 2. The part order and the stave order of the score have to change together.
         EXPECT_EQ(s.staves[2]->part, s.GetPart(1));
         EXPECT_EQ(s.GetPart(0)->staves[0], s.staves[0]);
         // The bound note still exists, but its stave is no longer the first, and that alone is
         // enough to release the binding.
         EXPECT_EQ(TempoOf(s, 0)->binding.note, nullptr);
         EXPECT_EQ(TempoOf(s, 0)->cell, s.GetCell(0, 0));
     })},
    {"MoveTheDrumsUp", [](MVScore& s) { return new MVMovePartCommand(&s, s.GetPart(2), -1); },
     Check([](MVScore& s) {
         EXPECT_EQ(s.staves[2]->staffType, MVStaffTypePercussion);
         // The guitar staves shift from 2 and 3 to 3 and 4 as a pair, and the link between them is
         // by object, so it must hold at the new indexes.
         EXPECT_EQ(s.staves[4]->linkedStaves[0], s.staves[3]);
         EXPECT_NE(TempoOf(s, 0)->binding.note, nullptr);
     })},
    {"MoveTheFirstStaveDown", [](MVScore& s) { return new MVMoveStaveCommand(&s, s.staves[0], 1); },
     Check([](MVScore& s) {
         // Two pitches identify the chord of the old stave 0. The note that stood at this place on
         // stave 1 has one.
         EXPECT_EQ(s.GetCell(0, 1)->voices[0].notes.GetHead()->pitches.GetCount(), 2u);
         EXPECT_EQ(TempoOf(s, 0)->binding.note, nullptr);
     })},
    {"MoveTheTablatureUp", [](MVScore& s) { return new MVMoveStaveCommand(&s, s.staves[3], -1); },
     Check([](MVScore& s) { EXPECT_EQ(s.staves[2]->staffType, MVStaffTypeTablature); })},
    {"SetPartName", [](MVScore& s) { return MVSetPartNameExecution(&s, s.GetPart(1), "Lute", nullptr); },
     Check([](MVScore& s) {
         EXPECT_EQ(s.GetPart(1)->name, LStringLongTemplate<char>("Lute"));
         // A null short name is stored as an empty string.
         EXPECT_EQ(s.GetPart(1)->shortName, LStringLongTemplate<char>(""));
     })},
    {"SetStaveName", [](MVScore& s) { return MVSetStaveNameExecution(&s, s.staves[4], "Kit"); },
     Check([](MVScore& s) { EXPECT_EQ(s.staves[4]->name, LStringLongTemplate<char>("Kit")); })},
    {"StandardBecomesTablatureOfTheDefaultLines",
     [](MVScore& s) { return new MVSetStaveTypeCommand(&s, s.staves[0], MVStaffTypeTablature, 0); },
     Check([](MVScore& s) {
         // A line count of 0 asks for the default of the kind, which is six for a tablature. The
         // stave had no need of a tuning before and must get one with the change.
         EXPECT_EQ(s.staves[0]->lineCount, 6u);
         EXPECT_NE(s.staves[0]->tuning.Get(), nullptr);
     })},
    {"TablatureOfFourStrings",
     [](MVScore& s) { return new MVSetStaveTypeCommand(&s, s.staves[3], MVStaffTypeTablature, 4); },
     Check([](MVScore& s) { EXPECT_EQ(s.staves[3]->tuning->stringCount, 4u); })},
    {"TablatureBecomesStandardOfFiveLines",
     [](MVScore& s) { return new MVSetStaveTypeCommand(&s, s.staves[3], MVStaffTypeStandard, 0); },
     Check([](MVScore& s) { EXPECT_EQ(s.staves[3]->lineCount, 5u); })},
    {"StandardBecomesPercussion",
     [](MVScore& s) { return new MVSetStaveTypeCommand(&s, s.staves[1], MVStaffTypePercussion, 0); },
     Check([](MVScore& s) {
         EXPECT_EQ(s.staves[1]->staffType, MVStaffTypePercussion);
         EXPECT_EQ(s.staves[1]->drumKitMapId, 0u);
     })},
    {"NumberedOfThreeLines",
     [](MVScore& s) { return new MVSetStaveTypeCommand(&s, s.staves[5], MVStaffTypeNumbered, 3); },
     Check([](MVScore& s) { EXPECT_EQ(s.staves[5]->lineCount, 3u); })},
    {"TuningOfTheTablature",
     [](MVScore& s) {
         // The tuning is a local that ends when this function returns, so the test relies on the
         // command having taken what it needs from it in the constructor.
         MVStringTuningProps drop = MVStringTuningPresets::GetInitialTuning(24, 6);
         drop.pitches[0] = 38;
         return new MVSetTabStaveCommand(&s, s.staves[3], &drop, "Guitar - Drop D");
     },
     Check([](MVScore& s) {
         EXPECT_EQ(s.staves[3]->tuning->GetStringPitch(0), 38u);
         EXPECT_STREQ(s.staves[3]->tuningName, "Guitar - Drop D");
     })},
    {"TuningOfFourStringsNarrowsTheTablature",
     [](MVScore& s) {
         // The stave has six lines before this command. A tuning of four strings must bring the
         // line count down with it, so the two never disagree.
         const MVStringTuningProps bass = MVStringTuningPresets::GetInitialTuning(33, 4);
         return new MVSetTabStaveCommand(&s, s.staves[3], &bass, "Bass");
     },
     Check([](MVScore& s) { EXPECT_EQ(s.staves[3]->lineCount, 4u); })},
    {"TuningOfAStaveWithoutOne",
     [](MVScore& s) {
         // Stave 0 is a standard stave. Setting a tuning on it is accepted and leaves a tuning of
         // five strings there.
         const MVStringTuningProps five = MVStringTuningPresets::GetInitialTuning(24, 5);
         return new MVSetTabStaveCommand(&s, s.staves[0], &five, "Five");
     },
     Check([](MVScore& s) { EXPECT_EQ(s.staves[0]->tuning->stringCount, 5u); })},
    {"TuningRemoved", [](MVScore& s) { return new MVSetTabStaveCommand(&s, s.staves[3], nullptr, nullptr); },
     Check([](MVScore& s) { EXPECT_EQ(s.staves[3]->tuning.Get(), nullptr); })},
    {"PlaybackOff", [](MVScore& s) { return new MVSetStaffPlaybackCommand(&s, 4, false); },
     Check([](MVScore& s) { EXPECT_FALSE(s.staves[4]->bPlayback); })},
    {"Instrument", [](MVScore& s) { return new MVSetStaveInstrumentCommand(&s, s.staves[0], 40); },
     Check([](MVScore& s) { EXPECT_EQ(s.staves[0]->instrument, 40u); })},
    {"Transposition", [](MVScore& s) { return new MVSetInstrumentTranspositionCommand(&s, s.staves[2], 1, false, 14); },
     Check([](MVScore& s) {
         // All three values are applied together. Key 14 is the highest accepted, as 15 is among
         // the values refused in CommandsThatChangeNothing.
         EXPECT_EQ(s.staves[2]->transposeOctaves, 1);
         EXPECT_FALSE(s.staves[2]->bTransposeUp);
         EXPECT_EQ(s.staves[2]->transposeKey, 14);
     })},
};

// Carries a table row to the parameterized test. Its instances run in the suite All/StaveCommands,
// so the plain TEST cases below can use the name StaveCommands without mixing fixtures in one
// suite.
class StaveCommands : public ::testing::TestWithParam<Case> {};

TEST_P(StaveCommands, DoneUndoneRedone)
{
    // Deleting a command frees different objects depending on its state: a deletion that is done
    // holds the removed stave, an insertion that is undone holds the new one. Each row therefore
    // runs once for either ending, on a fresh score.
    for (bool endUndone : {false, true}) {
        SCOPED_TRACE(endUndone ? "deleted undone" : "deleted done");
        auto score = MakeScore();
        // This has to be a statement of its own before the command is made and run, so that
        // prepare sees the untouched score.
        const std::function<void(MVScore&)> check = GetParam().prepare(*score);
        mvtest::ExpectCommandRoundTrip(*score, GetParam().make(*score), check, endUndone);
    }
}

// The row's name becomes part of the test name, so it must be unique in the table and made of
// letters, digits and underscores only, as Google Test requires.
INSTANTIATE_TEST_SUITE_P(All, StaveCommands, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(StaveCommands, InsertedStaveIsTheSameObjectAfterRedo)
{
    auto score = MakeScore();
    mvtest::CommandDriver driver(*score);
    auto* insert = new MVInsertStaveCommand(score.get(), score->GetPart(1), 0, MVStaffTypeStandard);
    ASSERT_TRUE(driver.Do(insert));
    // The pointer is kept over undo and redo. That works because the command holds on to the stave
    // while it is undone instead of destroying it.
    MVStave* stave = insert->GetStave();
    ASSERT_NE(stave, nullptr);
    EXPECT_EQ(score->staves[2], stave);
    // Position 0 in part 1 is score index 2. The cells of the new stave must survive undo and redo
    // as well, and one in a later bar stands for them.
    MVCell* cell = score->GetCell(3, 2);
    ASSERT_TRUE(driver.Undo());
    // An undone stave is out of its part but still alive, so its fields can be read here.
    EXPECT_EQ(stave->part, nullptr);
    EXPECT_EQ(score->staveCount, 6u);
    ASSERT_TRUE(driver.Redo());
    EXPECT_EQ(score->staves[2], stave);
    EXPECT_EQ(score->GetCell(3, 2), cell);
}

TEST(StaveCommands, InsertWithoutScoreOrPartOrWithABadKindDoesNothing)
{
    auto score = MakeScore();
    mvtest::ObjectIds ids;
    const std::string before = mvtest::DumpScore(*score, ids);
    MVInsertStaveCommand noPart(score.get(), nullptr, 0, MVStaffTypeStandard);
    MVInsertStaveCommand noScore(nullptr, score->GetPart(0), 0, MVStaffTypeStandard);
    MVInsertStaveCommand badKind(score.get(), score->GetPart(0), 0, static_cast<MVStaffType>(4));
    // These commands live on the stack and are called directly, without a driver. The second Undo
    // checks that undoing a command with nothing done stays harmless however often it is called.
    for (MVCommand* c : {static_cast<MVCommand*>(&noPart), static_cast<MVCommand*>(&noScore),
                         static_cast<MVCommand*>(&badKind)}) {
        c->Execute();
        c->Undo();
        c->Undo();
    }
    score->CommitChange();
    EXPECT_EQ(before, mvtest::DumpScore(*score, ids));
    EXPECT_STREQ(noPart.GetName(), "Insert Stave");
}

// A flute in D major turning to B flat major at bar 3 beside a clarinet in
// B flat that writes them a tone higher (E major, then C major): a stave
// added in any way carries the concert key of every bar, and a drum stave
// none. Undo leaves the score as it was, redo gives the same keys back.
TEST(StaveCommands, AddedStavesCarryTheKeysOfTheBars)
{
    enum : int { kC = 0, kD = 2, kE = 4, kBb = 9 };
    // Builds the two-part score with the parts in either order. The clarinet's keys are the
    // written ones, E and C, which its transposition turns into the concert keys D and B flat of
    // the flute.
    const auto make = [](bool clarinetFirst) {
        mvtest::ScoreBuilder b;
        if (clarinetFirst)
            b.Part("Clarinet", {mvtest::Standard(71)}).Part("Flute", {mvtest::Standard(73)});
        else
            b.Part("Flute", {mvtest::Standard(73)}).Part("Clarinet", {mvtest::Standard(71)});
        const unsigned flute = clarinetFirst ? 1 : 0, clarinet = 1 - flute;
        auto score = b.Bars(5)
                         .Key(0, kD, flute)
                         .Key(3, kBb, flute)
                         .Key(0, kE, clarinet)
                         .Key(3, kC, clarinet)
                         .Note(0, 0, 0, 0.5f, MVNoteTypeHalf, {35})
                         .Build();
        // The transposition is set on the finished stave, after the keys are in place, so the
        // written keys stay as given above.
        score->staves[clarinet]->transposeKey = kBb;
        score->staves[clarinet]->transposeOctaves = 1;
        score->staves[clarinet]->bTransposeUp = false;
        return score;
    };
    // One key for each of the five bars, with the change at bar 3.
    const std::vector<int> concert = {kD, kD, kD, kBb, kBb};
    // Here stave is the index of the new stave after the command. In the rows with the clarinet
    // first, copying the keys of stave 0 as written would give E, E, E, C, C instead of the
    // concert keys, and the same trap waits for a stave added beside the clarinet in its own part.
    const struct {
        const char* name;
        bool clarinetFirst;
        std::function<MVCommand*(MVScore&)> make;
        unsigned stave;
        std::vector<int> keys;
    } cases[] = {
        {"appended part", false, [](MVScore& s) { return new MVAppendPartCommand(&s, MVStaffTypeStandard); }, 2,
         concert},
        {"appended part after the clarinet", true,
         [](MVScore& s) { return new MVAppendPartCommand(&s, MVStaffTypeStandard); }, 2, concert},
        {"tablature part", false, [](MVScore& s) { return new MVAppendPartCommand(&s, MVStaffTypeTablature); }, 2,
         concert},
        {"drum part", false, [](MVScore& s) { return new MVAppendPartCommand(&s, MVStaffTypePercussion); }, 2,
         {kC, kC, kC, kC, kC}},
        {"stave above the first", false,
         [](MVScore& s) { return new MVInsertStaveCommand(&s, s.GetPart(0), 0, MVStaffTypeStandard); }, 0, concert},
        {"stave in the clarinet's part", false,
         [](MVScore& s) { return new MVInsertStaveCommand(&s, s.GetPart(1), 1, MVStaffTypeStandard); }, 2, concert},
        {"split stave", false, [](MVScore& s) { return new MVSplitStaffCommand(&s, s.staves[0], 60); }, 1, concert},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto score = make(k.clarinetFirst);
        // Captures the row by reference, which holds because the round trip ends within this pass
        // of the loop.
        const auto check = [&](MVScore& s) {
            ASSERT_EQ(s.staveCount, 3u);
            std::vector<int> keys;
            for (uint32_t b = 0; b < s.barCount; ++b)
                keys.push_back(s.GetCell(b, k.stave)->key);
            EXPECT_EQ(keys, k.keys);
        };
        mvtest::ExpectCommandRoundTrip(*score, k.make(*score), check, true);
    }

    // The new stave draws its key signature at the start and at the change.
    auto score = make(false);
    mvtest::CommandDriver driver(*score);
    ASSERT_TRUE(driver.Do(new MVAppendPartCommand(score.get(), MVStaffTypeStandard)));
    // Bar 0 opens the score and bar 3 changes the key, so these are the two bars in which the new
    // stave needs a signature in the driver's view.
    for (unsigned bar : {0u, 3u})
        EXPECT_NE(score->GetCell(bar, 2)->keyLink.Find(&driver.root), nullptr) << bar;
}

} // namespace

namespace {

// Executes and undoes; the score must be as before at both points.
void ExpectNoChange(MVScore& score, MVCommand& command, const char* what)
{
    // The command belongs to the caller and is run directly, not handed to the driver, so the
    // changes have to be committed here before each dump. The same ids go into all three dumps to
    // make them comparable.
    SCOPED_TRACE(what);
    mvtest::CommandDriver driver(score);
    mvtest::ObjectIds ids;
    const std::string before = mvtest::DumpScore(score, ids);
    command.Execute();
    score.CommitChange();
    EXPECT_EQ(before, mvtest::DumpScore(score, ids)) << ids.Map();
    command.Undo();
    score.CommitChange();
    EXPECT_EQ(before, mvtest::DumpScore(score, ids)) << ids.Map();
}

TEST(StaveCommands, CommandsThatChangeNothing)
{
    auto score = MakeScore();
    MVStave* piano = score->staves[0];
    // The same kind and lines again; 0 lines of a standard stave are 5.
    MVSetStaveTypeCommand same(score.get(), piano, MVStaffTypeStandard, 5);
    ExpectNoChange(*score, same, "same kind");
    MVSetStaveTypeCommand standardDefault(score.get(), piano, MVStaffTypeStandard, 0);
    ExpectNoChange(*score, standardDefault, "standard of 0 lines");
    MVSetStaveTypeCommand badKind(score.get(), piano, static_cast<MVStaffType>(7), 0);
    ExpectNoChange(*score, badKind, "kind out of range");

    // Transpositions index tables: out of range they are refused whole.
    piano->transposeOctaves = 1;
    piano->transposeKey = 3;
    struct Transposition {
        int octaves;
        int key;
    };
    // In each pair at least one value is out of range: keys run from 0 to 14, and octaves of -1
    // and 10 are refused. The last pair is the largest int, which would overflow in arithmetic
    // done before the range check.
    for (const Transposition t : {Transposition{0, 15}, Transposition{0, -1}, Transposition{10, 2},
                                  Transposition{-1, 2}, Transposition{2147483647, 0}}) {
        MVSetInstrumentTranspositionCommand c(score.get(), piano, t.octaves, false, t.key);
        ExpectNoChange(*score, c, "transposition out of range");
        // Every command asks for a transposition down, so this fails if the direction were stored
        // before the other two values are checked.
        EXPECT_TRUE(piano->bTransposeUp);
    }

    // The first part cannot go up nor the last stave of a part down, and
    // undoing such a move must not move anything the other way.
    MVMovePartCommand firstUp(score.get(), score->GetPart(0), -1);
    ExpectNoChange(*score, firstUp, "first part up");
    // Stave 3 ends part 1. Stave 4 follows it in the score but belongs to the drums, and a stave
    // moves only within its own part.
    MVMoveStaveCommand lastDown(score.get(), score->staves[3], 1);
    ExpectNoChange(*score, lastDown, "last stave of a part down");

    // Without score, part or stave.
    MVDeleteStaveCommand noStave(score.get(), nullptr);
    ExpectNoChange(*score, noStave, "no stave");
    MVDeletePartCommand noPart(score.get(), nullptr);
    ExpectNoChange(*score, noPart, "no part");
    MVAppendPartCommand noScore(nullptr, MVStaffTypeStandard);
    ExpectNoChange(*score, noScore, "no score");
    // The score has staves 0 to 5, so 6 is the first index past the end.
    MVSetStaffPlaybackCommand noIndex(score.get(), 6, false);
    ExpectNoChange(*score, noIndex, "stave index past the end");
    MVSetTabStaveCommand noTabStave(score.get(), nullptr, nullptr, "x");
    ExpectNoChange(*score, noTabStave, "no tablature stave");
}

TEST(StaveCommands, DeletedStaveKeepsItsSimilesAndTheOthersStay)
{
    auto score = MakeScore();
    MVSimile* own1 = score->GetCell(2, 1)->simile;
    MVSimile* drums = score->GetCell(4, 4)->simile;
    MVSimile* own2 = score->GetCell(5, 1)->simile;
    ASSERT_TRUE(own1 && drums && own2);
    mvtest::CommandDriver driver(*score);
    ASSERT_TRUE(driver.Do(MVDeleteStaveExecution(score.get(), score->staves[1])));
    // The one mark left must be the very object of the drums, with no link still leading to a
    // removed mark.
    EXPECT_EQ(score->similes.GetHead(), drums);
    EXPECT_EQ(drums->next, nullptr);
    ASSERT_TRUE(driver.Undo());
    // In their old order, on their old cells.
    EXPECT_EQ(score->similes.GetHead(), own1);
    EXPECT_EQ(own1->next, drums);
    EXPECT_EQ(drums->next, own2);
    EXPECT_EQ(score->GetCell(2, 1)->simile, own1);
    EXPECT_EQ(score->GetCell(5, 1)->simile, own2);
    // The second bar of the two-bar mark must point to it again as well, not only the bar it
    // starts in.
    EXPECT_EQ(score->GetCell(5, 4)->simile, drums);
}

TEST(StaveCommands, Names)
{
    auto score = MakeScore();
    MVStave* s = score->staves[0];
    MVPart* p = score->GetPart(0);
    // None of these is executed, so the names must be there from construction, even where the
    // arguments leave nothing to do. The rows match the names below by position: add to both lists
    // at the same place.
    const std::unique_ptr<MVCommand> commands[] = {
        std::unique_ptr<MVCommand>(new MVAppendPartCommand(score.get(), MVStaffTypeStandard)),
        std::unique_ptr<MVCommand>(MVDeletePartExecution(score.get(), p)),
        std::unique_ptr<MVCommand>(MVDeleteStaveExecution(score.get(), s)),
        std::unique_ptr<MVCommand>(new MVMovePartCommand(score.get(), p, 1)),
        std::unique_ptr<MVCommand>(new MVMoveStaveCommand(score.get(), s, 1)),
        std::unique_ptr<MVCommand>(MVSetPartNameExecution(score.get(), p, "a", "b")),
        std::unique_ptr<MVCommand>(MVSetStaveNameExecution(score.get(), s, "a")),
        std::unique_ptr<MVCommand>(new MVSetStaveTypeCommand(score.get(), s, MVStaffTypeStandard, 0)),
        std::unique_ptr<MVCommand>(new MVSetTabStaveCommand(score.get(), s, nullptr, nullptr)),
        std::unique_ptr<MVCommand>(MVRenameTabTuningExecution(score.get(), s, nullptr, "a")),
        std::unique_ptr<MVCommand>(MVDeleteTabTuningExecution(score.get(), s, "a")),
        std::unique_ptr<MVCommand>(new MVSetStaffPlaybackCommand(score.get(), 0, false)),
        std::unique_ptr<MVCommand>(new MVSetStaveInstrumentCommand(score.get(), s, 1)),
        std::unique_ptr<MVCommand>(new MVSetInstrumentTranspositionCommand(score.get(), s, 0, true, 0)),
    };
    const char* const names[] = {"Append Part", "Delete Part", "Delete Stave", "Move Part", "Move Stave",
                                 "Set Part Name", "Set Stave Name", "Set stave type and lines",
                                 "Set Tablature staff properties", "Rename Tab Tuning", "Delete Tab Tuning",
                                 "Set Staff Playback", "Set Instrument", "Set instrument transposition"};
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_STREQ(commands[i]->GetName(), names[i]);
}

// The preset store is the process's: each test takes out what it adds.
TEST(StaveCommands, DeletingAUserPresetAndUndoingGivesItsTuningToTheStave)
{
    auto score = MakeScore();
    MVStringTuningPresets& presets = MVStringTuningPresets::GetInstance();
    MVStringTuningProps open = MVStringTuningPresets::GetInitialTuning(24, 6);
    open.pitches[0] = 36;
    // Starts as true so that the check below proves AddPreset wrote to it.
    bool exists = true;
    ASSERT_TRUE(presets.AddPreset("Open C test", open, exists));
    EXPECT_FALSE(exists);
    MVStave* tab = score->staves[3];

    mvtest::CommandDriver driver(*score);
    ASSERT_TRUE(driver.Do(MVDeleteTabTuningExecution(score.get(), tab, "Open C test")));
    bool builtIn = false;
    EXPECT_EQ(presets.FindPreset("Open C test", builtIn), nullptr);
    EXPECT_STREQ(tab->tuningName, "") << "deleting leaves the stave alone";
    // Undo does more than restore the state before: the stave had another tuning when the preset
    // was deleted, and now it gets the tuning of the preset that came back, along with its name. A
    // dump of the score from before would not match here.
    ASSERT_TRUE(driver.Undo());
    const MVStringTuningPreset* back = presets.FindPreset("Open C test", builtIn);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(builtIn);
    EXPECT_TRUE(back->tuning == open);
    EXPECT_STREQ(tab->tuningName, "Open C test");
    EXPECT_EQ(tab->tuning->GetStringPitch(0), 36u);
    // Leaves the preset deleted, which is also what takes it out of the store again. The steps
    // that follow undo only the command for the built-in preset.
    ASSERT_TRUE(driver.Redo());
    EXPECT_EQ(presets.FindPreset("Open C test", builtIn), nullptr);

    // A built-in preset is never deleted.
    ASSERT_TRUE(driver.Do(MVDeleteTabTuningExecution(score.get(), tab, "Guitar - Drop D")));
    EXPECT_NE(presets.FindPreset("Guitar - Drop D", builtIn), nullptr);
    EXPECT_TRUE(builtIn);
    ASSERT_TRUE(driver.Undo());
    EXPECT_NE(presets.FindPreset("Guitar - Drop D", builtIn), nullptr);
}

TEST(StaveCommands, RenamingAUserPresetGivesItToTheStaveUnderEachName)
{
    auto score = MakeScore();
    MVStringTuningPresets& presets = MVStringTuningPresets::GetInstance();
    MVStringTuningProps five = MVStringTuningPresets::GetInitialTuning(24, 5);
    bool exists = false;
    ASSERT_TRUE(presets.AddPreset("Five test", five, exists));
    bool builtIn = false;
    // The pointer is used through all the renames below, so a rename has to change the preset in
    // place and not replace it by a new one.
    const MVStringTuningPreset* preset = presets.FindPreset("Five test", builtIn);
    ASSERT_NE(preset, nullptr);
    MVStave* tab = score->staves[3];

    mvtest::CommandDriver driver(*score);
    ASSERT_TRUE(driver.Do(MVRenameTabTuningExecution(score.get(), tab, preset, "Fifths test")));
    EXPECT_STREQ(preset->name, "Fifths test");
    EXPECT_STREQ(tab->tuningName, "Fifths test");
    // The stave takes the whole tuning with the new name, so its six lines become the five of the
    // preset.
    EXPECT_EQ(tab->lineCount, 5u);
    // The preset gets its old name back, but the stave does not get its old tuning: it keeps the
    // preset's, under the old name.
    ASSERT_TRUE(driver.Undo());
    EXPECT_STREQ(preset->name, "Five test");
    EXPECT_STREQ(tab->tuningName, "Five test");
    ASSERT_TRUE(driver.Redo());
    EXPECT_STREQ(preset->name, "Fifths test");

    // A built-in preset keeps its name and the stave its tuning.
    const MVStringTuningPreset* standard = presets.FindPreset("Guitar - Standard", builtIn);
    ASSERT_NE(standard, nullptr);
    // The command is accepted and runs, but has no effect on the preset or on the stave, which
    // still shows the name left by the redo above.
    ASSERT_TRUE(driver.Do(MVRenameTabTuningExecution(score.get(), tab, standard, "Mine")));
    EXPECT_STREQ(standard->name, "Guitar - Standard");
    EXPECT_STREQ(tab->tuningName, "Fifths test");
    // The preset is removed under the name it bears after the redo. By its first name it would not
    // be found and would stay in the store for later tests.
    EXPECT_TRUE(presets.DeletePreset("Fifths test"));
}

} // namespace
