// Duration, dots, shortening, rests and tuplet ends: every command gives
// back the very same score on undo and the very same objects on redo, and
// is deleted cleanly whether it was left done or undone.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/commands/MVDurationCommands.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVTuplet.h"
#include "tests/support/MVCommandDriver.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using mvtest::AddNote;
using mvtest::AddRest;

// Two staves (treble, bass), three bars of 4/4 and one of 3/4.
std::unique_ptr<MVScore> MakeScore()
{
    // Bars count from zero, so Time(3, ...) turns the fourth bar into 3/4 and leaves bars 0 to 2
    // in 4/4. The bass clef goes on stave 1, and the case that expects a rest on step 29 depends
    // on it.
    auto score = mvtest::ScoreBuilder()
                     .Part("Piano", {mvtest::Standard(), mvtest::Standard()})
                     .Bars(4)
                     .Time(3, MVTimeNumbers, 3, 4)
                     .Clef(0, 1, MVClefBass)
                     .Systems(4)
                     .Build();
    return score;
}

MVVoice& VoiceOf(MVScore& score, unsigned bar, unsigned stave, unsigned voice)
{
    // Nothing is checked on the way: the cell must exist, so callers keep to bars 0 to 3 and
    // staves 0 to 1 of MakeScore.
    return score.GetCell(bar, stave)->voices[voice];
}

// Copies the note pointers in list order. The vector is a snapshot that does not follow later
// edits, so each check calls this again after the command has run. An empty voice gives an empty
// vector, which must not be indexed.
std::vector<MVNote*> Notes(MVVoice& voice)
{
    std::vector<MVNote*> out;
    for (MVNote* n = voice.notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
        out.push_back(n);
    return out;
}

// One row of the table below. The lambdas capture nothing, so a check has to find its notes again
// through the score. It runs more than once on the same score and therefore must only read it.
struct Case {
    const char* name;
    // Builds the notes and returns the command to do.
    std::function<MVCommand*(MVScore&)> make;
    // Checked after the command is done (and again after redo).
    std::function<void(MVScore&)> check;
};

// Puts the notes from first to last under one bracket of three in the time of two. Both notes must
// already be in the score.
MVTuplet* Triplet(MVScore& score, MVNote* first, MVNote* last)
{
    MVTuplet* t = new MVTuplet;
    t->actual = 3;
    t->normal = 2;
    score.AttachTuplet(t, first, last, nullptr);
    return t;
}

// The position in this table is the test parameter, so a new row is picked up without other
// changes, but inserting one shifts the numbers of the rows after it. Durations are counted with a
// quarter as 64, hence 128 for a half and 256 for a whole.
const Case kCases[] = {
    {"set duration",
     [](MVScore& s) {
         MVNote* n = AddNote(s, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {{38}});
         return new MVSetDurationCommand(&s, n, MVNoteTypeHalf);
     },
     [](MVScore& s) { EXPECT_EQ(Notes(VoiceOf(s, 0, 0, 0))[0]->noteType, MVNoteTypeHalf); }},
    {"set dots",
     [](MVScore& s) {
         MVNote* n = AddNote(s, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {{38}});
         return new MVSetDotsCommand(&s, n, 2);
     },
     [](MVScore& s) { EXPECT_EQ(Notes(VoiceOf(s, 0, 0, 0))[0]->dots, 2u); }},
    {"dotted half less a quarter leaves a half and a quarter rest",
     [](MVScore& s) {
         // The trailing 1 is the dot, so the chord lasts 128 + 64 = 192. Taking off 64 leaves 128,
         // a plain half, and the freed 64 becomes a quarter rest.
         MVNote* n = AddNote(s, 0, 0, 0, 0.5f, MVNoteTypeHalf, {{38}, {40}}, 1);
         AddNote(s, 0, 0, 0, 2.5f, MVNoteTypeQuarter, {{41}});
         return MVReduceDurationExecution(s, *n, false, 64, true);
     },
     [](MVScore& s) {
         auto notes = Notes(VoiceOf(s, 0, 0, 0));
         ASSERT_EQ(notes.size(), 3u);
         EXPECT_EQ(notes[0]->noteType, MVNoteTypeHalf);
         EXPECT_EQ(notes[0]->dots, 0u);
         EXPECT_TRUE(notes[1]->IsRest());
         EXPECT_EQ(notes[1]->noteType, MVNoteTypeQuarter);
         EXPECT_FALSE(notes[2]->IsRest());
         // The new rest must lie strictly between the shortened chord and the quarter that was
         // already there, since equal positions would put two notes in one place.
         EXPECT_LT(notes[0]->position, notes[1]->position);
         EXPECT_LT(notes[1]->position, notes[2]->position);
     }},
    {"a whole note less a sixteenth keeps its pitches on every part",
     [](MVScore& s) {
         MVNote* n = AddNote(s, 1, 1, 0, 0.5f, MVNoteTypeWhole, {{26}, {30}});
         // With false as the last argument the remainder is not padded with a rest. The 256 of the
         // whole less 8 leaves 248, which has to be spread over several notes.
         return MVReduceDurationExecution(s, *n, false, 8, false);
     },
     [](MVScore& s) {
         auto notes = Notes(VoiceOf(s, 1, 1, 0));
         uint32_t total = 0;
         // Each part must carry both pitches of the chord, and the parts together must last
         // exactly 248. How the time is split is left open, apart from needing more than one note.
         for (MVNote* n : notes) {
             EXPECT_EQ(n->pitches.GetCount(), 2u);
             total += MVNominalNoteTime(n->noteType, n->dots);
         }
         EXPECT_GT(notes.size(), 1u);
         EXPECT_EQ(total, 248u);
     }},
    {"a whole-bar rest in 3/4 lasts 192",
     [](MVScore& s) {
         MVNote* r = AddRest(s, 3, 0, 0, 0.5f, MVNoteTypeWhole);
         // The true after the rest makes it count as the length of its bar, not as a written
         // whole. In 3/4 that is 192, and 192 - 64 = 128 gives the half rest expected below;
         // starting from 256 would leave 192 instead.
         return MVReduceDurationExecution(s, *r, true, 64, true);
     },
     [](MVScore& s) {
         auto notes = Notes(VoiceOf(s, 3, 0, 0));
         ASSERT_EQ(notes.size(), 2u);
         EXPECT_EQ(notes[0]->noteType, MVNoteTypeHalf);
         EXPECT_TRUE(notes[0]->IsRest());
         EXPECT_EQ(notes[1]->noteType, MVNoteTypeQuarter);
     }},
    {"shortening a tuplet's last note moves its end to the rest",
     [](MVScore& s) {
         MVNote* a = AddNote(s, 2, 0, 0, 0.5f, MVNoteTypeEighth, {{38}});
         AddNote(s, 2, 0, 0, 1.0f, MVNoteTypeEighth, {{39}});
         MVNote* c = AddNote(s, 2, 0, 0, 1.5f, MVNoteTypeEighth, {{40}});
         Triplet(s, a, c);
         // The eighth lasts 32 as written, so taking off 16 leaves a sixteenth and room for a rest
         // after it. That rest becomes the fourth note of the voice.
         return MVReduceDurationExecution(s, *c, false, 16, true);
     },
     [](MVScore& s) {
         auto notes = Notes(VoiceOf(s, 2, 0, 0));
         ASSERT_EQ(notes.size(), 4u);
         MVTuplet* t = notes[0]->tuplet;
         ASSERT_NE(t, nullptr);
         // The bracket has to end on the new rest, because stopping at the shortened note would
         // leave part of the triplet's time outside it. The link is checked from both sides: the
         // tuplet's last note and the rest's own tuplet pointer.
         EXPECT_EQ(t->last, notes[3]);
         EXPECT_TRUE(notes[3]->IsRest());
         EXPECT_EQ(notes[3]->tuplet, t);
     }},
    {"fill with rests: a 64th short gets a 64th rest, empty voices nothing",
     [](MVScore& s) {
         // These add up to 128 + 64 + 32 + 16 + 8 + 4 = 252 of the 256 in a 4/4 bar, so exactly 4,
         // one sixty-fourth, is missing.
         const MVNoteType types[] = {MVNoteTypeHalf, MVNoteTypeQuarter, MVNoteTypeEighth, MVNoteTypeSixteenth,
                                     MVNoteTypeThirtySecond, MVNoteTypeSixtyFourth};
         float x = 0.5f;
         for (MVNoteType t : types)
             AddNote(s, 0, 0, 1, x += 0.4f, t, {{38}});
         AddNote(s, 1, 1, 0, 0.5f, MVNoteTypeHalf, {{26}});
         return MVFillWithRestsCommandExecution(s, 0, 2);
     },
     [](MVScore& s) {
         auto first = Notes(VoiceOf(s, 0, 0, 1));
         ASSERT_EQ(first.size(), 7u);
         EXPECT_TRUE(first[6]->IsRest());
         EXPECT_EQ(first[6]->noteType, MVNoteTypeSixtyFourth);
         // This voice starts with only a half note. The check asks that the bar ends up full
         // without fixing which rests fill it.
         EXPECT_TRUE(s.IsVoiceFull(&VoiceOf(s, 1, 1, 0)));
         // Voices without any notes stay empty, even when another voice in the same bar was
         // filled.
         EXPECT_TRUE(VoiceOf(s, 0, 0, 0).notes.IsEmpty());
         EXPECT_TRUE(VoiceOf(s, 1, 0, 0).notes.IsEmpty());
     }},
    {"a chord becomes a rest on the middle line of a treble stave",
     [](MVScore& s) {
         MVNote* n = AddNote(s, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {{36}, {38}, {40}});
         MVNote* next = AddNote(s, 0, 0, 0, 1.5f, MVNoteTypeQuarter, {{38}});
         // The tie, arpeggio, slide and glissando are there to be removed: a rest can keep none of
         // them, and undo has to bring them all back.
         s.SetPitchTie(n->pitches[1], s.CreateTie());
         s.SetNoteMark(n, MVArpeggioUp);
         s.SetSlideMark(n, MVSlideInAbove, MVLineType(0));
         s.AttachGlissando(s.CreateGlissando(MVGlissandoStraight), n->pitches[2], next->pitches[0]);
         return new MVSetRestCommand(&s, n->pitches[1], true, true);
     },
     [](MVScore& s) {
         MVNote* n = Notes(VoiceOf(s, 0, 0, 0))[0];
         ASSERT_EQ(n->pitches.GetCount(), 1u);
         EXPECT_TRUE(n->IsRest());
         EXPECT_EQ(n->pitches[0]->step, 41u);
         EXPECT_EQ(n->pitches[0]->Marks().tie, nullptr);
         EXPECT_EQ(n->Marks().slideIn, nullptr);
         EXPECT_EQ(n->pitches[0]->Marks().glissando, nullptr);
         // The glissando stays in the score's list and only loses its start, so the count is still
         // one.
         ASSERT_EQ(s.glissandi.GetCount(), 1u);
         EXPECT_EQ(s.glissandi[0]->start, nullptr);
         EXPECT_TRUE(!n->Marks().arpeggio || n->Marks().arpeggio->type == MVArpeggioNone);
     }},
    {"a rest on a bass stave lands on step 29",
     [](MVScore& s) {
         MVNote* n = AddNote(s, 0, 1, 0, 0.5f, MVNoteTypeQuarter, {{20}});
         return new MVSetRestCommand(&s, n->pitches[0], true, true);
     },
     [](MVScore& s) { EXPECT_EQ(Notes(VoiceOf(s, 0, 1, 0))[0]->pitches[0]->step, 29u); }},
    {"a rest turns back into a note",
     [](MVScore& s) {
         MVNote* r = AddRest(s, 1, 0, 0, 0.5f, MVNoteTypeQuarter);
         // A rest still has one entry in pitches, and the command takes that entry to find its
         // note.
         return new MVSetRestCommand(&s, r->pitches[0], false, false);
     },
     [](MVScore& s) { EXPECT_FALSE(Notes(VoiceOf(s, 1, 0, 0))[0]->IsRest()); }},
    {"a tuplet's last note moves",
     [](MVScore& s) {
         MVNote* a = AddNote(s, 2, 0, 0, 0.5f, MVNoteTypeEighth, {{38}});
         MVNote* b = AddNote(s, 2, 0, 0, 1.0f, MVNoteTypeEighth, {{39}});
         AddNote(s, 2, 0, 0, 1.5f, MVNoteTypeEighth, {{40}});
         MVTuplet* t = Triplet(s, a, b);
         // The triplet first covers only the first two eighths. The third is looked up by index
         // and becomes the new last note, so the bracket grows by one.
         return new MVSetTupletNoteCommand(&s, t, Notes(VoiceOf(s, 2, 0, 0))[2], false);
     },
     [](MVScore& s) {
         auto notes = Notes(VoiceOf(s, 2, 0, 0));
         ASSERT_NE(notes[0]->tuplet, nullptr);
         EXPECT_EQ(notes[0]->tuplet->last, notes[2]);
         EXPECT_EQ(notes[2]->tuplet, notes[0]->tuplet);
     }},
};

class MVDurationCommands : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(MVDurationCommands, UndoRestoresAndRedoReusesTheSameObjects)
{
    const Case& c = kCases[std::get<0>(GetParam())];
    SCOPED_TRACE(c.name);
    auto score = MakeScore();
    // The notes are built while the arguments are evaluated, before the round trip begins, so they
    // belong to the state that undo must restore.
    mvtest::ExpectCommandRoundTrip(*score, c.make(*score), c.check, std::get<1>(GetParam()));
}

// Range leaves out its end, so 11 rows give indexes 0 to 10, and the two values of Bool make 22
// tests.
INSTANTIATE_TEST_SUITE_P(All, MVDurationCommands,
                         ::testing::Combine(::testing::Range(0, int(sizeof(kCases) / sizeof(kCases[0]))),
                                            ::testing::Bool()));

TEST(MVSetRestCommand, NamesTheNextDirection)
{
    auto score = MakeScore();
    MVNote* n = AddNote(*score, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {{36}, {38}, {40}});
    mvtest::CommandDriver driver(*score);
    // The raw pointer is kept to read the name after Do and again after Undo, so the command has
    // to outlive both calls.
    auto* command = new MVSetRestCommand(score.get(), n->pitches[0], true, false);
    EXPECT_STREQ(command->GetName(), "Change note to rest");
    ASSERT_TRUE(driver.Do(command));
    EXPECT_STREQ(command->GetName(), "Change rest to note");
    ASSERT_TRUE(driver.Undo());
    // Undo must bring back the whole chord in the same note object, as n is still the pointer from
    // before the change.
    EXPECT_EQ(n->pitches.GetCount(), 3u);
    EXPECT_STREQ(command->GetName(), "Change note to rest");
}

TEST(MVReduceDurationCommand, RefusesAReductionLongerThanTheNote)
{
    auto score = MakeScore();
    MVNote* n = AddNote(*score, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {{38}});
    mvtest::CommandDriver driver(*score);
    mvtest::ObjectIds ids;
    const std::string before = mvtest::DumpScore(*score, ids);
    // A quarter lasts 64, so 128 cannot be taken from it. Do still reports success, but the score
    // must not change, and the undo that follows must leave it alone too.
    ASSERT_TRUE(driver.Do(MVReduceDurationExecution(*score, *n, false, 128, true)));
    EXPECT_EQ(before, mvtest::DumpScore(*score, ids));
    ASSERT_TRUE(driver.Undo());
    EXPECT_EQ(before, mvtest::DumpScore(*score, ids));
}

} // namespace
