// The grace-note commands: a note made a grace note of the next one (out
// of a tuplet and back), a grace note made a note of its voice with the
// grace notes left of it, and grace notes added two values shorter than
// their note. Each one executes, undoes and redoes to the same objects and
// frees what it holds, done or undone.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/commands/MVGraceNoteCommands.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/model/MVTiesSlurs.h"
#include "tests/support/MVCommandDriver.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// Runs grace-note commands on a small score built afresh for each run and compares text dumps of
// that score before, after, undone and redone. A case supplies an optional change to the score, a
// function that makes the command, and optional checks for the done and undone states. These
// functions share one Fixture, whose pointers let a check ask for a particular object and not just
// an equal one. Each case runs twice, so the command is left done once and undone once. A second
// test covers command names, refused input and the fallback for an unknown grace type.
struct Fixture {
    // The raw pointers below lead into this score. They stay good when a Fixture is returned by
    // value, because the score itself stays where it is on the heap.
    std::unique_ptr<MVScore> score;
    // Stave 0, bar 0: eighths e[0..3], a triplet over e[0..2], a slur from
    // e[0] to e[1]; e[3] carries grace notes g1 (next to it) and g2.
    MVNote* e[4] = {};
    MVTuplet* triplet = nullptr;
    MVSlur* slur = nullptr;
    MVGraceNote* g1 = nullptr;
    MVGraceNote* g2 = nullptr;
    // Stave 0, bar 1: a half note and a quarter.
    MVNote* half = nullptr;
    MVNote* quarter = nullptr;
    // Made by a case's setup.
    MVNote* extra = nullptr;
    // Not always nested: one case puts it inside the triplet, another beside it over e[3] and
    // extra.
    MVTuplet* inner = nullptr;
};

Fixture MakeFixture()
{
    Fixture f;
    f.score = mvtest::MakeEveryStaffTypeScore(4, 2);
    MVScore& s = *f.score;
    // Places the eighths at 0.5, 1.0, 1.5 and 2.0 with steps 39, 40, 41 and 42. The checks below
    // tell moved pitches apart by these steps, so e[2] is known by 41 and e[3] by 42.
    for (unsigned i = 0; i < 4; ++i)
        f.e[i] = mvtest::AddNote(s, 0, 0, 0, 0.5f + 0.5f * i, MVNoteTypeEighth, {39u + i});
    f.triplet = mvtest::AttachTestTuplet(s, f.e[0], f.e[2], nullptr);
    f.slur = mvtest::AttachTestSlur(s, f.e[0], f.e[1]);
    // The order of these two calls sets the chain: e[3]->graceNotes is g1 and g1->graceNotes is
    // g2. A grace note's host is thus its right neighbour, either the note or another grace note.
    f.g1 = mvtest::AddGraceNote(s, f.e[3], {41});
    f.g2 = mvtest::AddGraceNote(s, f.e[3], {40});
    f.half = mvtest::AddNote(s, 1, 0, 0, 0.5f, MVNoteTypeHalf, {37});
    f.quarter = mvtest::AddNote(s, 1, 0, 0, 2.5f, MVNoteTypeQuarter, {38});
    s.CommitChange();
    return f;
}

struct Case {
    const char* name;
    // Before the state the command must come back to.
    std::function<void(Fixture&)> setup;
    std::function<MVCommand*(Fixture&)> make;
    // Runs after the first execution and again after the redo, so it must only look at the score
    // and must hold for both states.
    std::function<void(Fixture&)> done;
    std::function<void(Fixture&)> undone;
};

// Takes one case through do, undo and redo, with one more undo if endUndone is set. A failed
// ASSERT here leaves this function only, so the caller's loop goes on with the next run.
void ExpectCommand(const Case& c, bool endUndone)
{
    SCOPED_TRACE(std::string(c.name) + (endUndone ? " (ends undone)" : " (ends done)"));
    Fixture f = MakeFixture();
    MVScore& s = *f.score;
    if (c.setup) {
        c.setup(f);
        s.CommitChange();
    }
    // Declared after the fixture and so destroyed before it: the driver goes while the score still
    // exists.
    mvtest::CommandDriver driver(s);
    // One id map serves all the dumps of a run, so objects are numbered alike and the dumps can be
    // compared as strings.
    mvtest::ObjectIds ids;
    const std::string before = mvtest::DumpScore(s, ids);
    MVCommand* command = c.make(f);
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(driver.Do(command));
    const std::string after = mvtest::DumpScore(s, ids);
    // Without this a command that changes nothing would pass the comparisons that follow.
    EXPECT_NE(before, after);
    if (c.done)
        c.done(f);
    ASSERT_TRUE(driver.Undo());
    EXPECT_EQ(before, mvtest::DumpScore(s, ids)) << ids.Map();
    if (c.undone)
        c.undone(f);
    ASSERT_TRUE(driver.Redo());
    EXPECT_EQ(after, mvtest::DumpScore(s, ids)) << ids.Map();
    if (c.done)
        c.done(f);
    if (endUndone) {
        ASSERT_TRUE(driver.Undo());
        EXPECT_EQ(before, mvtest::DumpScore(s, ids)) << ids.Map();
    }
}

} // namespace

TEST(MVGraceNoteCommands, ExecuteUndoRedo)
{
    const Case cases[] = {
        {"the note that ends a triplet", nullptr,
         [](Fixture& f) { return MVSetGraceNoteExecution(f.score.get(), *f.e[2], MVGraceAppoggiatura); },
         [](Fixture& f) {
             // The note leaves its voice and its pitches go over to the new grace note. The step
             // 41 checked below is e[2]'s own, 39 + 2.
             EXPECT_EQ(f.e[2]->voice, nullptr);
             EXPECT_TRUE(f.e[2]->pitches.IsEmpty());
             EXPECT_EQ(f.triplet->last, f.e[1]) << "the end moves back";
             // The next note e[3] already has the chain g1, g2, so the new grace note hangs on g2.
             const MVGraceNote* grace = f.g2->graceNotes;
             ASSERT_NE(grace, nullptr) << "at the far end of the next note's chain";
             EXPECT_EQ(grace->graceType, MVGraceAppoggiatura);
             // The converted note keeps its own value, unlike an added grace note, whose value is
             // derived from its host.
             EXPECT_EQ(grace->noteType, MVNoteTypeEighth);
             ASSERT_EQ(grace->pitches.GetCount(), 1u);
             EXPECT_EQ(grace->pitches[0]->step, 41u);
         },
         [](Fixture& f) {
             EXPECT_EQ(f.triplet->last, f.e[2]);
             EXPECT_EQ(f.e[2]->tuplet, f.triplet);
             EXPECT_EQ(f.g2->graceNotes, nullptr);
         }},
        {"a two-note span leaves the triplet detached",
         [](Fixture& f) {
             // The triplet over e[0..1] only, so that e[1] leaving ends it.
             f.score->DetachTuplet(f.triplet);
             f.score->AttachTuplet(f.triplet, f.e[0], f.e[1], nullptr);
         },
         [](Fixture& f) {
             return MVSetGraceNoteExecution(f.score.get(), *f.e[1], MVGraceAcciaccatura);
         },
         [](Fixture& f) {
             // With e[1] gone one note would remain under the triplet, so it is detached and its
             // first note becomes null. Undo has to attach the same object again.
             EXPECT_EQ(f.triplet->first, nullptr);
             EXPECT_EQ(f.e[0]->tuplet, nullptr);
         },
         [](Fixture& f) {
             EXPECT_EQ(f.triplet->first, f.e[0]);
             EXPECT_EQ(f.triplet->last, f.e[1]);
         }},
        {"the note that ends a tuplet and the tuplet inside it",
         [](Fixture& f) { f.inner = mvtest::AttachTestTuplet(*f.score, f.e[1], f.e[2], f.triplet, 2, 3); },
         [](Fixture& f) { return MVSetGraceNoteExecution(f.score.get(), *f.e[2], MVGraceAcciaccatura); },
         [](Fixture& f) {
             EXPECT_EQ(f.triplet->last, f.e[1]);
             EXPECT_EQ(f.inner->first, nullptr) << "one note is no tuplet";
             // Once the inner tuplet is detached, e[1] belongs directly to the outer one, which
             // still spans e[0] and e[1].
             EXPECT_EQ(f.e[1]->tuplet, f.triplet);
         },
         [](Fixture& f) {
             EXPECT_EQ(f.inner->first, f.e[1]);
             EXPECT_EQ(f.inner->last, f.e[2]);
             EXPECT_EQ(f.inner->parent, f.triplet);
             EXPECT_EQ(f.triplet->last, f.e[2]);
             EXPECT_EQ(f.e[2]->tuplet, f.inner);
         }},
        {"a tuplet's end moves beside another tuplet of the voice",
         [](Fixture& f) {
             f.extra = mvtest::AddNote(*f.score, 0, 0, 0, 3.0f, MVNoteTypeEighth, {38});
             // The second tuplet starts on e[3], the very note that e[2] will lead into. Undo must
             // give e[2] back to the triplet and leave e[3] as the other tuplet's start.
             f.inner = mvtest::AttachTestTuplet(*f.score, f.e[3], f.extra, nullptr, 2, 3);
         },
         [](Fixture& f) { return MVSetGraceNoteExecution(f.score.get(), *f.e[2], MVGraceAcciaccatura); },
         [](Fixture& f) { EXPECT_EQ(f.triplet->last, f.e[1]); },
         [](Fixture& f) {
             EXPECT_EQ(f.triplet->last, f.e[2]);
             EXPECT_EQ(f.inner->first, f.e[3]);
         }},
        {"a slurred note with the triplet's start", nullptr,
         [](Fixture& f) { return MVSetGraceNoteExecution(f.score.get(), *f.e[0], MVGraceAcciaccatura); },
         [](Fixture& f) {
             // Two notes, e[1] and e[2], are left, which is enough for the triplet to stay
             // attached.
             EXPECT_EQ(f.triplet->first, f.e[1]);
             const MVGraceNote* grace = f.e[1]->graceNotes;
             ASSERT_NE(grace, nullptr);
             EXPECT_EQ(f.slur->start, grace) << "the slur goes with the content";
         },
         [](Fixture& f) {
             EXPECT_EQ(f.slur->start, f.e[0]);
             EXPECT_EQ(f.triplet->first, f.e[0]);
         }},
        {"a note with grace notes of its own",
         [](Fixture& f) { f.extra = mvtest::AddNote(*f.score, 0, 0, 0, 3.0f, MVNoteTypeQuarter, {38}); },
         [](Fixture& f) { return MVSetGraceNoteExecution(f.score.get(), *f.e[3], MVGraceAcciaccatura); },
         [](Fixture& f) {
             const MVGraceNote* grace = f.extra->graceNotes;
             ASSERT_NE(grace, nullptr);
             EXPECT_EQ(grace->pitches[0]->step, 42u);
             // The whole chain moves along: extra leads to the new grace note, then g1, then g2.
             EXPECT_EQ(grace->graceNotes, f.g1) << "its own grace notes stay left of it";
             EXPECT_EQ(f.g1->host, grace);
             EXPECT_EQ(f.e[3]->graceNotes, nullptr);
         },
         [](Fixture& f) {
             EXPECT_EQ(f.extra->graceNotes, nullptr);
             EXPECT_EQ(f.e[3]->graceNotes, f.g1);
             EXPECT_EQ(f.g1->host, f.e[3]);
         }},
        {"a grace note with one left of it becomes a note", nullptr,
         [](Fixture& f) { return MVConvertGraceNoteExecution(f.score.get(), *f.g1); },
         [](Fixture& f) {
             // Both grace notes leave e[3]: g1 turns into a note and g2 goes with it.
             EXPECT_EQ(f.e[3]->graceNotes, nullptr);
             // The voice had the four eighths, so the new note makes five.
             EXPECT_EQ(f.e[0]->voice->notes.GetCount(), 5u);
             MVNote* made = nullptr;
             // The command creates the note, so the fixture has no pointer to it. It is found by
             // the grace note that now hangs on it.
             for (MVNote* n = f.e[0]->voice->notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
                 if (n->graceNotes == f.g2)
                     made = n;
             ASSERT_NE(made, nullptr) << "g2 leads into the new note";
             EXPECT_EQ(f.g2->host, made);
             ASSERT_EQ(made->pitches.GetCount(), 1u);
             EXPECT_EQ(made->pitches[0]->step, 41u);
             EXPECT_TRUE(f.g1->pitches.IsEmpty());
         },
         [](Fixture& f) {
             EXPECT_EQ(f.e[3]->graceNotes, f.g1);
             EXPECT_EQ(f.g1->graceNotes, f.g2);
             EXPECT_EQ(f.g2->host, f.g1);
         }},
        {"the leftmost grace note becomes a note", nullptr,
         [](Fixture& f) { return MVConvertGraceNoteExecution(f.score.get(), *f.g2); },
         [](Fixture& f) {
             // Nothing stands left of g2, so just the end of the chain is cut and g1 stays on
             // e[3].
             EXPECT_EQ(f.g1->graceNotes, nullptr);
             EXPECT_EQ(f.e[0]->voice->notes.GetCount(), 5u);
         },
         [](Fixture& f) { EXPECT_EQ(f.g1->graceNotes, f.g2); }},
        {"a grace note on a half note is an eighth", nullptr,
         [](Fixture& f) -> MVCommand* { return new MVAddGraceNoteCommand(f.score.get(), f.half, 40, MVGraceAcciaccatura); },
         [](Fixture& f) {
             const MVGraceNote* grace = f.half->graceNotes;
             ASSERT_NE(grace, nullptr);
             // Two values shorter than a half: half, quarter, eighth.
             EXPECT_EQ(grace->noteType, MVNoteTypeEighth);
             ASSERT_EQ(grace->pitches.GetCount(), 1u);
             EXPECT_EQ(grace->pitches[0]->step, 40u);
             EXPECT_EQ(grace->pitches[0]->accidental, MVAccidentalNone);
             EXPECT_EQ(grace->pitches[0]->velocity, kMVDefaultVelocity);
         },
         [](Fixture& f) { EXPECT_EQ(f.half->graceNotes, nullptr); }},
        {"a grace note on an eighth is a thirty-second, left of the others", nullptr,
         [](Fixture& f) -> MVCommand* { return new MVAddGraceNoteCommand(f.score.get(), f.e[3], 44, MVGraceAppoggiatura); },
         [](Fixture& f) {
             const MVGraceNote* grace = f.g2->graceNotes;
             ASSERT_NE(grace, nullptr);
             // Counted from the host's eighth, not from g1 or g2: eighth, sixteenth,
             // thirty-second.
             EXPECT_EQ(grace->noteType, MVNoteTypeThirtySecond);
             EXPECT_EQ(grace->graceType, MVGraceAppoggiatura);
         },
         [](Fixture& f) { EXPECT_EQ(f.g2->graceNotes, nullptr); }},
        {"a grace note on a quarter is a sixteenth", nullptr,
         [](Fixture& f) -> MVCommand* { return new MVAddGraceNoteCommand(f.score.get(), f.quarter, 90, MVGraceAcciaccatura); },
         [](Fixture& f) {
             ASSERT_NE(f.quarter->graceNotes, nullptr);
             EXPECT_EQ(f.quarter->graceNotes->noteType, MVNoteTypeSixteenth);
             // The requested step 90 is brought down to the highest allowed one.
             EXPECT_EQ(f.quarter->graceNotes->pitches[0]->step, kMVHighestPitchStep);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        ExpectCommand(c, false);
        ExpectCommand(c, true);
    }
}

TEST(MVGraceNoteCommands, LabelsAndRefusals)
{
    Fixture f = MakeFixture();
    MVScore* s = f.score.get();
    // These three commands are never executed. They are held just to read their names and are
    // deleted before the score, which was declared first.
    std::unique_ptr<MVCommand> set(MVSetGraceNoteExecution(s, *f.e[0], MVGraceAcciaccatura));
    std::unique_ptr<MVCommand> convert(MVConvertGraceNoteExecution(s, *f.g1));
    std::unique_ptr<MVCommand> add(new MVAddGraceNoteCommand(s, f.half, 40, MVGraceAcciaccatura));
    ASSERT_NE(set, nullptr);
    ASSERT_NE(convert, nullptr);
    EXPECT_STREQ(set->GetName(), "Set grace note");
    EXPECT_STREQ(convert->GetName(), "Convert grace note");
    EXPECT_STREQ(add->GetName(), "Add grace note");

    // Nothing follows the last note of a voice; the type must be known.
    EXPECT_EQ(MVSetGraceNoteExecution(s, *f.quarter, MVGraceAcciaccatura), nullptr);
    // Value 2 is outside the known grace types, and here the result is null rather than a
    // fallback.
    EXPECT_EQ(MVSetGraceNoteExecution(s, *f.e[0], static_cast<MVGraceNoteType>(2)), nullptr);
    std::unique_ptr<MVNote> loose(MVScore::CreateNote());
    // Gives a note that is in no voice a following note, so the refusal can't come from a missing
    // next note.
    loose->next = f.e[1];
    EXPECT_EQ(MVSetGraceNoteExecution(s, *loose, MVGraceAcciaccatura), nullptr);
    // Cleared again so that the loose note no longer points at a note of the score when it is
    // deleted.
    loose->next = nullptr;
    // This grace note has no host, so there is no voice in which it could become a note.
    std::unique_ptr<MVGraceNote> free(MVScore::CreateGraceNote(MVGraceAcciaccatura));
    EXPECT_EQ(MVConvertGraceNoteExecution(s, *free), nullptr);

    // An unknown type is taken as an acciaccatura.
    mvtest::CommandDriver driver(*s);
    ASSERT_TRUE(driver.Do(new MVAddGraceNoteCommand(s, f.half, 40, static_cast<MVGraceNoteType>(-4))));
    ASSERT_NE(f.half->graceNotes, nullptr);
    EXPECT_EQ(f.half->graceNotes->graceType, MVGraceAcciaccatura);
}
