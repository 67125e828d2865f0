// Automatic bar formatting: an overflowing last bar gets a new bar, a note
// crossing the bar line is cut and continued by a tied note, a short voice
// takes back its tied continuation and is filled with rests, and undo
// brings back every note, bar, width and bar line, also of the later bars
// that the formatting re-spaced; redo reuses the same objects.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/MVAutoFormatCommands.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreElements.h"
#include "tests/support/MVCommandDriver.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using mvtest::AddNote;

// Four bars: two of 4/4, two of 3/4; the last one ends the score.
std::unique_ptr<MVScore> MakeScore()
{
    auto score = mvtest::ScoreBuilder()
                     .Part("Flute", {mvtest::Standard()})
                     .Bars(4)
                     .Time(2, MVTimeNumbers, 3, 4)
                     .Systems(4)
                     .Build();
    // The first case checks that this line moves on to the bar that formatting adds.
    score->bars[3]->endBarLine = MVBarLineEnd;
    return score;
}

// Gives the notes in list order. Rests are in the same list, so they count in the sizes checked
// below.
std::vector<MVNote*> Notes(MVScore& s, unsigned bar, unsigned voice = 0)
{
    std::vector<MVNote*> out;
    for (MVNote* n = s.GetCell(bar, 0)->voices[voice].notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
        out.push_back(n);
    return out;
}

// Time is counted with 64 to a quarter, so a full 4/4 voice gives 256 and a full 3/4 voice 192.
uint32_t Total(MVScore& s, unsigned bar, unsigned voice = 0)
{
    return static_cast<uint32_t>(s.GetTotalNoteTime(&s.GetCell(bar, 0)->voices[voice]));
}

// Ties the first pitch alone, so the note must have one. No target is named here.
void Tie(MVScore& s, MVNote* note)
{
    s.SetPitchTie(note->pitches[0], s.CreateTie());
}

// The make function puts the notes into a fresh score and returns the command not yet executed;
// check looks at the score with the command done.
struct Case {
    const char* name;
    std::function<MVCommand*(MVScore&)> make;
    std::function<void(MVScore&)> check;
};

const Case kCases[] = {
    {"an overflowing last bar gets a new bar with its bar line",
     [](MVScore& s) {
         // Bar 3 starts as 3/4. As 4/4 it holds 256, which the whole note fills, so the half note
         // moves over uncut.
         s.SetTimeSignature(s.bars[3], MVTimeSignature{MVTimeNumbers, 4, 4});
         AddNote(s, 3, 0, 0, 0.5f, MVNoteTypeWhole, {{38}});
         AddNote(s, 3, 0, 0, 1.5f, MVNoteTypeHalf, {{40}});
         return MVAutoFormatExecution(s, 3, 1, false);
     },
     [](MVScore& s) {
         ASSERT_EQ(s.barCount, 5u);
         // The old last bar gets a plain line, since the end line belongs to the score's last bar.
         EXPECT_EQ(s.bars[3]->endBarLine, MVBarLineStandard);
         EXPECT_EQ(s.bars[4]->endBarLine, MVBarLineEnd);
         auto moved = Notes(s, 4);
         ASSERT_EQ(moved.size(), 1u);
         EXPECT_EQ(moved[0]->noteType, MVNoteTypeHalf);
         EXPECT_EQ(moved[0]->pitches[0]->step, 40u);
         EXPECT_EQ(Total(s, 3), 256u);
         EXPECT_TRUE(s.bStrictMode);
     }},
    {"a dotted half on beat 4 is cut at the bar line and tied on",
     [](MVScore& s) {
         AddNote(s, 0, 0, 0, 0.5f, MVNoteTypeHalf, {{38}});
         AddNote(s, 0, 0, 0, 1.5f, MVNoteTypeQuarter, {{39}});
         // Half and quarter take 128 + 64 = 192, which leaves 64 of 256 for a dotted half of 192.
         // A quarter stays, and the other 128 become a half note in the next bar.
         AddNote(s, 0, 0, 0, 2.0f, MVNoteTypeHalf, {{41}}, 1);
         return MVAutoFormatExecution(s, 0, 1, false);
     },
     [](MVScore& s) {
         auto first = Notes(s, 0);
         ASSERT_EQ(first.size(), 3u);
         EXPECT_EQ(first[2]->noteType, MVNoteTypeQuarter);
         EXPECT_EQ(first[2]->dots, 0u);
         ASSERT_NE(first[2]->pitches[0]->Marks().tie, nullptr);
         auto next = Notes(s, 1);
         ASSERT_EQ(next.size(), 1u);
         EXPECT_EQ(next[0]->noteType, MVNoteTypeHalf);
         EXPECT_EQ(next[0]->pitches[0]->step, 41u);
         // The tie must point at the very pitch of the continuation, not just at an equal one.
         EXPECT_EQ(first[2]->pitches[0]->Marks().tie->to, next[0]->pitches[0]);
         EXPECT_EQ(Total(s, 0), 256u);
     }},
    {"a short 3/4 voice takes back its tied continuation and fills with rests",
     [](MVScore& s) {
         // The half note's 128 are 64 short of a 3/4 bar. The tied half in bar 3 gives up a
         // quarter to fill it, keeps a quarter, and one rest of 128 brings bar 3 back to 192.
         MVNote* a = AddNote(s, 2, 0, 0, 0.5f, MVNoteTypeHalf, {{38}});
         AddNote(s, 3, 0, 0, 0.5f, MVNoteTypeHalf, {{38}});
         Tie(s, a);
         s.CommitChange();
         // The two cases that expect rests pass true as the last argument, the others false.
         return MVAutoFormatExecution(s, 2, 2, true);
     },
     [](MVScore& s) {
         auto bar = Notes(s, 2);
         ASSERT_EQ(bar.size(), 2u);
         EXPECT_EQ(Total(s, 2), 192u);
         EXPECT_EQ(bar[1]->noteType, MVNoteTypeQuarter);
         EXPECT_EQ(bar[1]->pitches[0]->step, 38u);
         EXPECT_NE(bar[1]->pitches[0]->Marks().tie, nullptr);
         auto next = Notes(s, 3);
         ASSERT_EQ(next.size(), 2u);
         EXPECT_EQ(next[0]->noteType, MVNoteTypeQuarter);
         EXPECT_TRUE(next[1]->IsRest());
         EXPECT_EQ(Total(s, 3), 192u);
     }},
    {"a voice a 64th short gets a 64th rest, a full or empty voice nothing",
     [](MVScore& s) {
         AddNote(s, 0, 0, 1, 0.5f, MVNoteTypeWhole, {{38}});
         // The triple-dotted half lasts 128 + 64 + 32 + 16 = 240. With the 8 and 4 of the next two
         // notes that makes 252, so one 64th of 4 is missing.
         AddNote(s, 1, 0, 0, 0.5f, MVNoteTypeHalf, {{38}}, 3);
         AddNote(s, 1, 0, 0, 1.5f, MVNoteTypeThirtySecond, {{39}});
         AddNote(s, 1, 0, 0, 2.0f, MVNoteTypeSixtyFourth, {{40}});
         return MVAutoFormatExecution(s, 0, 2, true);
     },
     [](MVScore& s) {
         EXPECT_EQ(Notes(s, 0, 1).size(), 1u);
         // An empty voice stays empty and does not get a bar of rests, even with filling on.
         EXPECT_TRUE(Notes(s, 0, 0).empty());
         auto b = Notes(s, 1);
         ASSERT_EQ(b.size(), 4u);
         EXPECT_TRUE(b[3]->IsRest());
         EXPECT_EQ(b[3]->noteType, MVNoteTypeSixtyFourth);
     }},
    {"a run that ends early still re-spaces the later bars",
     [](MVScore& s) {
         AddNote(s, 0, 0, 0, 0.5f, MVNoteTypeWhole, {{38}});
         // A dotted half fills this 3/4 bar exactly, so nothing has to be cut. Just the width of
         // 12 is too large, and the bar lies behind the one bar that is formatted.
         AddNote(s, 2, 0, 0, 0.5f, MVNoteTypeHalf, {{38}}, 1);
         s.SetBarBodyWidth(s.bars[2], 12.0f);
         s.CommitChange();
         return MVAutoFormatExecution(s, 0, 1, false);
     },
     [](MVScore& s) { EXPECT_LT(s.bars[2]->bodyWidth, 12.0f); }},
};

// The parameters are an index into kCases and whether the round trip ends with the command undone.
class MVAutoFormatCommandTest : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(MVAutoFormatCommandTest, UndoRestoresEverythingAndRedoReusesTheSameObjects)
{
    const Case& c = kCases[std::get<0>(GetParam())];
    SCOPED_TRACE(c.name);
    auto score = MakeScore();
    // The notes are added before the round trip starts, so undo has to bring back the score with
    // them in it.
    MVCommand* command = c.make(*score);
    ASSERT_NE(command, nullptr);
    EXPECT_STREQ(command->GetName(), "Auto format score");
    mvtest::ExpectCommandRoundTrip(*score, command, c.check, std::get<1>(GetParam()),
                                   [](MVScore& s, bool done) {
                                       if (!done) {
                                           // Doing the command turns strict mode on, as the first
                                           // case checks, so undo must turn it off again.
                                           EXPECT_FALSE(s.bStrictMode);
                                       }
                                   });
}

// The range comes from the table's size, so a new case runs in both variants without a change
// here.
INSTANTIATE_TEST_SUITE_P(All, MVAutoFormatCommandTest,
                         ::testing::Combine(::testing::Range(0, int(sizeof(kCases) / sizeof(kCases[0]))),
                                            ::testing::Bool()));

} // namespace
