// Part and stave commands over every kind of stave, with a linked
// tablature, slurs across bars, tempo changes bound to the first stave and
// simile marks: done, undone and redone with the very same objects, and
// deleted done or undone.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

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
    for (unsigned bar : {0u, 1u, 3u}) {
        AddNote(*score, bar, 0, 0, 1, MVNoteTypeQuarter, {{40}, {44}});
        AddNote(*score, bar, 1, 0, 1, MVNoteTypeHalf, {{28}});
        AddNote(*score, bar, 2, 0, 1, MVNoteTypeQuarter, {{37}});
        AddNote(*score, bar, 3, 0, 1, MVNoteTypeQuarter, {{37}});
        AddNote(*score, bar, 4, 0, 1, MVNoteTypeQuarter, {{38}});
        AddNote(*score, bar, 5, 0, 1, MVNoteTypeQuarter, {{35}});
    }
    for (unsigned stave : {0u, 2u})
        mvtest::AttachTestSlur(*score, mvtest::NoteAt(*score, 0, stave, 0, 0), mvtest::NoteAt(*score, 1, stave, 0, 0));

    MVDynamicTempo* bound = MVScore::CreateDynamicTempo(MVDynamicTempoRit, nullptr);
    bound->binding.note = mvtest::NoteAt(*score, 0, 0, 0, 0);
    score->AttachDynamicTempo(bound, score->GetCell(0, 0));
    MVDynamicTempo* free = MVScore::CreateDynamicTempo(MVDynamicTempoATempo, nullptr);
    score->AttachDynamicTempo(free, score->GetCell(1, 1));

    score->AttachSimileMark(MVScore::CreateSimileMark(MVSimileRepeatOneBar, 0), score->GetCell(2, 1));
    score->AttachSimileMark(MVScore::CreateSimileMark(MVSimileRepeatTwoBars, 0), score->GetCell(4, 4));
    score->AttachSimileMark(MVScore::CreateSimileMark(MVSimileRepeatOneBar, 0), score->GetCell(5, 1));
    score->CommitChange();
    return score;
}

MVDynamicTempo* TempoOf(MVScore& s, unsigned bar) { return static_cast<MVDynamicTempo*>(s.bars[bar]->dynamicTempos.GetHead()); }

struct Case {
    const char* name;
    std::function<MVCommand*(MVScore&)> make;
    // Runs on the score before the command, then returns the check of the
    // done score.
    std::function<std::function<void(MVScore&)>(MVScore&)> prepare;
};

std::function<std::function<void(MVScore&)>(MVScore&)> Check(std::function<void(MVScore&)> check)
{
    return [check](MVScore&) { return check; };
}

const Case kCases[] = {
    {"InsertAboveTheFirstStaveTakesTheTempoBindings",
     [](MVScore& s) { return new MVInsertStaveCommand(&s, s.GetPart(0), 0, MVStaffTypeStandard); },
     Check([](MVScore& s) {
         EXPECT_EQ(s.staveCount, 7u);
         EXPECT_EQ(s.GetPart(0)->staveCount, 3u);
         for (unsigned bar : {0u, 1u}) {
             EXPECT_EQ(TempoOf(s, bar)->binding.note, nullptr) << bar;
             EXPECT_EQ(TempoOf(s, bar)->cell, s.GetCell(bar, 0)) << bar;
         }
     })},
    {"InsertTablatureBetweenLinkedStaves",
     [](MVScore& s) { return new MVInsertStaveCommand(&s, s.GetPart(1), 1, MVStaffTypeTablature); },
     Check([](MVScore& s) {
         EXPECT_EQ(s.staves[3]->staffType, MVStaffTypeTablature);
         EXPECT_EQ(s.staves[3]->lineCount, 6u);
         EXPECT_EQ(s.staves[4]->linkedStaves.GetCount(), 1u);
         // The first stave keeps its tempo changes.
         EXPECT_NE(TempoOf(s, 0)->binding.note, nullptr);
     })},
    {"InsertPercussionPastTheEndAppends",
     [](MVScore& s) { return new MVInsertStaveCommand(&s, s.GetPart(3), 7, MVStaffTypePercussion); },
     Check([](MVScore& s) {
         EXPECT_EQ(s.staves[6]->staffType, MVStaffTypePercussion);
         EXPECT_EQ(s.staves[6]->part, s.GetPart(3));
         for (unsigned b = 0; b < s.barCount; ++b)
             EXPECT_EQ(s.bars[b]->cellCount, 7u);
     })},
    {"InsertNumberedWithANegativePositionAppends",
     [](MVScore& s) { return new MVInsertStaveCommand(&s, s.GetPart(2), -1, MVStaffTypeNumbered); },
     Check([](MVScore& s) {
         EXPECT_EQ(s.staves[5]->staffType, MVStaffTypeNumbered);
         EXPECT_EQ(s.GetPart(2)->staveCount, 2u);
     })},
};

class StaveCommands : public ::testing::TestWithParam<Case> {};

TEST_P(StaveCommands, DoneUndoneRedone)
{
    for (bool endUndone : {false, true}) {
        SCOPED_TRACE(endUndone ? "deleted undone" : "deleted done");
        auto score = MakeScore();
        const std::function<void(MVScore&)> check = GetParam().prepare(*score);
        mvtest::ExpectCommandRoundTrip(*score, GetParam().make(*score), check, endUndone);
    }
}

INSTANTIATE_TEST_SUITE_P(All, StaveCommands, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(StaveCommands, InsertedStaveIsTheSameObjectAfterRedo)
{
    auto score = MakeScore();
    mvtest::CommandDriver driver(*score);
    auto* insert = new MVInsertStaveCommand(score.get(), score->GetPart(1), 0, MVStaffTypeStandard);
    ASSERT_TRUE(driver.Do(insert));
    MVStave* stave = insert->GetStave();
    ASSERT_NE(stave, nullptr);
    EXPECT_EQ(score->staves[2], stave);
    MVCell* cell = score->GetCell(3, 2);
    ASSERT_TRUE(driver.Undo());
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

} // namespace
