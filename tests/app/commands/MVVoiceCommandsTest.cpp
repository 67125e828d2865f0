// Moving a pitch into another voice: a new note or a joined one, the marks,
// lyrics and grace notes of a source note that disappears copied to the
// target, and undo taking every copy back, joined note included.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/MVVoiceCommands.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "tests/support/MVCommandDriver.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using mvtest::AddNote;
using mvtest::AddRest;

// Runs a table of cases against MVSetVoiceNoteExecution, each case on a score of its own. A case
// first fills that score and builds the command, then the round-trip helper gets the command
// together with the case's check of the moved state. Checks look notes up again by voice, because
// they share nothing with the setup but the score. A separate test covers calls that must yield no
// command at all.
std::unique_ptr<MVScore> MakeScore()
{
    return mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(2).Systems(2).Build();
}

// Walks the linked list of one voice in cell (0, 0) only, so a note placed in another cell would
// not be counted. The vector keeps the list's order, which the rest case relies on when it indexes
// the second note.
std::vector<MVNote*> Notes(MVScore& s, unsigned voice)
{
    std::vector<MVNote*> out;
    for (MVNote* n = s.GetCell(0, 0)->voices[voice].notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
        out.push_back(n);
    return out;
}

// A note with a lyric, an accent, an ornament and a grace note.
MVNote* DecoratedNote(MVScore& s, float x, std::vector<mvtest::PitchSpec> pitches)
{
    MVNote* n = AddNote(s, 0, 0, 0, x, MVNoteTypeQuarter, pitches);
    s.SetNoteAccent(n, MVAccentType(1));
    n->ornament = MVOrnamentType(1);
    MVLyric* lyric = s.CreateLyric(0);
    lyric->binding.note = n;
    s.SetLyricString(*lyric, "la");
    s.AttachLyric(lyric, nullptr);
    mvtest::AddGraceNote(s, n, {{40}});
    return n;
}

// make runs once on the fresh score and returns the command; check must rely only on the score it
// is given. check returns void because the ASSERT macros inside it need that, and a failed ASSERT
// leaves only the check, not the calling test.
struct Case {
    const char* name;
    std::function<MVCommand*(MVScore&)> make;
    std::function<void(MVScore&)> check;
};

const Case kCases[] = {
    {"the only pitch of a note moves into an empty voice with its marks",
     [](MVScore& s) {
         MVNote* n = DecoratedNote(s, 1.0f, {{38}});
         // Stays behind in voice 0, so the source voice must end with one note, not none.
         AddNote(s, 0, 0, 0, 2.0f, MVNoteTypeQuarter, {{39}});
         // Bound to the note that goes, at its place as the tools bind
         // them: they let go of it, and undo binds them again.
         MVCellText* text = MVScore::CreateCellText();
         text->text = "dolce";
         text->binding.note = n;
         text->binding.x = n->position;
         s.AttachCellText(text, s.GetCell(0, 0));
         auto* hairpin = s.CreateRangeMark(MVHairpinOpening);
         hairpin->GetStart()->binding.note = n;
         hairpin->GetStart()->binding.x = n->position;
         hairpin->GetEnd()->binding.x = 3.0f;
         s.AttachRangeMark(hairpin, s.GetCell(0, 0), s.GetCell(1, 0));
         return MVSetVoiceNoteExecution(&s, n->pitches[0], 1);
     },
     [](MVScore& s) {
         auto source = Notes(s, 0);
         auto target = Notes(s, 1);
         ASSERT_EQ(source.size(), 1u);
         ASSERT_EQ(target.size(), 1u);
         EXPECT_FLOAT_EQ(target[0]->position, 1.0f);
         EXPECT_EQ(target[0]->pitches[0]->step, 38u);
         EXPECT_EQ(target[0]->lyrics.GetCount(), 1u);
         EXPECT_EQ(target[0]->articulations.GetCount(), 1u);
         EXPECT_NE(target[0]->graceNotes, nullptr);
         EXPECT_EQ(target[0]->ornament, MVOrnamentType(1));
         EXPECT_EQ(s.GetCell(0, 0)->cellTexts.GetHead()->binding.note, nullptr);
         EXPECT_EQ(s.hairpins[0]->GetStart()->binding.note, nullptr);
     }},
    {"a pitch joins a note of the same type at the same place",
     [](MVScore& s) {
         MVNote* n = DecoratedNote(s, 1.0f, {{38}});
         // At 1.1 against the source's 1.0, so the positions need not be equal for the pitch to
         // join. This note starts without decorations, so those found on it afterwards come from
         // the source.
         MVNote* other = AddNote(s, 0, 0, 1, 1.1f, MVNoteTypeQuarter, {{34}});
         (void)other;
         return MVSetVoiceNoteExecution(&s, n->pitches[0], 1);
     },
     [](MVScore& s) {
         EXPECT_TRUE(Notes(s, 0).empty());
         auto target = Notes(s, 1);
         ASSERT_EQ(target.size(), 1u);
         EXPECT_EQ(target[0]->pitches.GetCount(), 2u);
         EXPECT_EQ(target[0]->lyrics.GetCount(), 1u);
         EXPECT_EQ(target[0]->articulations.GetCount(), 1u);
         EXPECT_NE(target[0]->graceNotes, nullptr);
     }},
    {"a pitch of a chord moves and the chord keeps the rest",
     [](MVScore& s) {
         MVNote* n = DecoratedNote(s, 1.0f, {{38}, {42}});
         // Index 1 is the pitch with step 42; the note keeps step 38 and so does not disappear.
         return MVSetVoiceNoteExecution(&s, n->pitches[1], 2);
     },
     [](MVScore& s) {
         ASSERT_EQ(Notes(s, 0).size(), 1u);
         EXPECT_EQ(Notes(s, 0)[0]->pitches.GetCount(), 1u);
         auto target = Notes(s, 2);
         ASSERT_EQ(target.size(), 1u);
         EXPECT_EQ(target[0]->pitches[0]->step, 42u);
         // The source note survives with its own marks, so the new note must not receive a copy of
         // the lyric.
         EXPECT_EQ(target[0]->lyrics.GetCount(), 0u);
     }},
    {"a rest moves as a rest beside an occupied place",
     [](MVScore& s) {
         MVNote* r = AddRest(s, 0, 0, 0, 1.0f, MVNoteTypeQuarter);
         // Occupies the rest's exact place in the target voice. The rest cannot merge into it as a
         // pitch would, so it must land beside it: 1.0 becomes 1.325, after this note in the list.
         AddNote(s, 0, 0, 1, 1.0f, MVNoteTypeQuarter, {{34}});
         return MVSetVoiceNoteExecution(&s, r->pitches[0], 1);
     },
     [](MVScore& s) {
         auto target = Notes(s, 1);
         ASSERT_EQ(target.size(), 2u);
         EXPECT_TRUE(target[1]->IsRest());
         EXPECT_FLOAT_EQ(target[1]->position, 1.325f);
     }},
};

class MVSetVoiceNoteCommandTest : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(MVSetVoiceNoteCommandTest, UndoTakesEveryCopyBackAndRedoReusesTheSameObjects)
{
    const Case& c = kCases[std::get<0>(GetParam())];
    SCOPED_TRACE(c.name);
    auto score = MakeScore();
    // The command is built as an argument, so the score is already filled when the helper starts.
    mvtest::ExpectCommandRoundTrip(*score, c.make(*score), c.check, std::get<1>(GetParam()));
}

// Range excludes its end and takes it from the table's size, so a new row is picked up without a
// change here. Four rows with both bool values give eight tests.
INSTANTIATE_TEST_SUITE_P(All, MVSetVoiceNoteCommandTest,
                         ::testing::Combine(::testing::Range(0, int(sizeof(kCases) / sizeof(kCases[0]))),
                                            ::testing::Bool()));

// The three calls ask for the voice the note is already in, for voice index 4, and for a null
// pitch. Each must give nullptr, so callers have to expect a null command.
TEST(MVSetVoiceNoteCommandTest, NothingToDoGivesNoCommand)
{
    auto score = MakeScore();
    MVNote* n = AddNote(*score, 0, 0, 1, 1.0f, MVNoteTypeQuarter, {{38}});
    EXPECT_EQ(MVSetVoiceNoteExecution(score.get(), n->pitches[0], 1), nullptr);
    EXPECT_EQ(MVSetVoiceNoteExecution(score.get(), n->pitches[0], 4), nullptr);
    EXPECT_EQ(MVSetVoiceNoteExecution(score.get(), nullptr, 0), nullptr);
}

} // namespace
