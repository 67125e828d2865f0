// Inserting, deleting and moving notes and pitches: every command, done,
// undone and redone over one score that binds every kind of mark to the
// notes it deletes, gives back the very same objects; the delete commands
// loosen and put back what refers to a note; commands discarded done or
// undone free exactly what they hold.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "app/commands/MVNoteCommands.h"
#include "app/model/MVPredefinedChords.h"
#include "tests/support/MVCommandDriver.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVToolFixtures.h"

namespace {

using mvtest::NoteAt;

// Indexes count the notes standing in the voice at the time of the call. Once note 0 of a bar is
// deleted, index 0 names the note that followed it, so a pointer needed across a deletion has to
// be fetched beforehand.
MVNote* Voice(MVScore& s, unsigned bar, unsigned i) { return NoteAt(s, bar, 0, 0, i); }
MVNote* Guitar(MVScore& s, unsigned bar, unsigned i) { return NoteAt(s, bar, 1, 0, i); }
// Gives null both for a missing note and for a note without pitches, so nested calls such as
// Low(Voice(s, 1, 2)) don't dereference a failed lookup.
MVPitch* Low(MVNote* n) { return n && !n->pitches.IsEmpty() ? n->pitches[0] : nullptr; }

// The spanners page, with marks bound to the notes the cases delete (each
// at its note's place, as the tools bind them): in bar 0 a text, a
// dynamics mark, a chord symbol and a hairpin that starts and ends on note
// 1 and a tempo change on note 2; tuplets in bars 1, 2 and 4 (nested), a
// chord with accidentals in bar 5, a grace note in bar 6, a slur from bar
// 7 to a note of bar 8 whose pitch starts a tie.
std::unique_ptr<MVScore> MakeDeletionFixture()
{
    std::unique_ptr<MVScore> score = mvtest::MakeSpannersFixture();
    MVScore& s = *score;
    // One note carries the text, the dynamics mark, the chord symbol and both hairpin ends, so a
    // single deletion has to loosen five bindings and a single undo has to restore them.
    MVNote* bound = Voice(s, 0, 1);
    if (MVCellText* text = MVScore::CreateCellText()) {
        text->text = "dolce";
        text->binding.note = bound;
        // The x offset equals the note's own position. That lets a case compare the loosened mark
        // with the saved position of the deleted note.
        text->binding.x = bound->position;
        text->binding.y = -1.2f;
        s.AttachCellText(text, s.GetCell(0, 0));
    }
    if (MVDynamics* d = MVScore::CreateDynamics(MVDynamicsMF)) {
        d->binding.note = bound;
        d->binding.x = bound->position;
        d->binding.y = 1.6f;
        s.MoveDynamics(d, s.GetCell(0, 0), 0);
    }
    MVChordInfo info;
    // The chord symbol exists only if the lookup fills in info. A failed lookup leaves the fixture
    // without one and reports nothing here.
    if (MVFindPredefinedChordData(1, info))
        if (MVChord* chord = s.CreateChord(info)) {
            chord->binding.note = bound;
            chord->binding.x = bound->position;
            chord->binding.y = -1.0f;
            s.MoveChord(chord, s.GetCell(0, 0), 0);
        }
    if (MVHairpin* hairpin = s.CreateRangeMark(MVHairpinOpening)) {
        // Both ends name the same note on purpose: a command that loosened only the first binding
        // it found would leave the other end pointing at the deleted note.
        hairpin->GetStart()->binding.note = bound;
        hairpin->GetEnd()->binding.note = bound;
        hairpin->GetStart()->binding.x = hairpin->GetEnd()->binding.x = bound->position;
        hairpin->GetStart()->binding.y = hairpin->GetEnd()->binding.y = 2.2f;
        s.AttachRangeMark(hairpin, s.GetCell(0, 0), s.GetCell(0, 0));
    }
    if (MVDynamicTempo* rit = MVScore::CreateDynamicTempo(MVDynamicTempoRit, nullptr)) {
        // Bound to note 2 rather than note 1, so the tempo change is exercised by a deletion that
        // touches none of the marks above.
        rit->binding.note = Voice(s, 0, 2);
        rit->binding.x = rit->binding.note->GetBarPosition();
        rit->binding.y = -1.0f;
        s.AttachDynamicTempo(rit, s.GetCell(0, 0));
    }
    // This tuplet spans three notes, 0 to 2, so two remain after its first or last note goes. The
    // one in bar 2 spans only two, and losing either leaves a single note, which dissolves it.
    mvtest::AttachTestTuplet(s, Voice(s, 1, 0), Voice(s, 1, 2), nullptr);
    mvtest::AttachTestTuplet(s, Voice(s, 2, 0), Voice(s, 2, 1), nullptr, 2, 3);
    // Note 0 starts both this tuplet over notes 0 to 3 and the inner one over notes 0 and 1.
    // Deleting it therefore changes the start of two tuplets that are linked as parent and child.
    MVTuplet* outer = mvtest::AttachTestTuplet(s, Voice(s, 4, 0), Voice(s, 4, 3), nullptr, 4, 3);
    mvtest::AttachTestTuplet(s, Voice(s, 4, 0), Voice(s, 4, 1), outer, 2, 3);
    MVNote* chord = Voice(s, 5, 0);
    // These two join the pitch the note already has, which makes the chord of three that the
    // accidental cases count on. Steps 36 and 37 are neighbours with accidentals of their own, so
    // the columns matter.
    s.AttachPitch(MVScore::CreatePitch(36, MVAccidentalSharp, kMVDefaultVelocity), chord);
    s.AttachPitch(MVScore::CreatePitch(37, MVAccidentalFlat, kMVDefaultVelocity), chord);
    // Runs after both pitches are attached, so that the columns are worked out for the whole
    // chord.
    s.AutoPlaceAccidentals(chord, nullptr);
    mvtest::AddGraceNote(s, Voice(s, 6, 0), {mvtest::PitchSpec(41)});
    mvtest::AttachTestSlur(s, Voice(s, 7, 2), Voice(s, 8, 1));
    // The tie starts on the pitch of the very note where the slur ends. Deleting note 1 of bar 8
    // thus cuts one mark at its end and another at its start.
    mvtest::GiveTestTie(s, Low(Voice(s, 8, 1)));
    // The layout is settled before the score is handed out. Work still pending here would
    // otherwise be done at the first command and show up as a difference between the first dump
    // and the one after undo.
    s.bLayoutDirty = true;
    s.CommitChange();
    return score;
}

// The canonical dump with what it leaves out of pitches: accidental
// columns, strings and staff positions.
std::string Dump(const MVScore& s, mvtest::ObjectIds& ids)
{
    std::ostringstream o;
    // The caller keeps the same ids for all dumps of one score. Comparing two dumps then compares
    // object identity as well as values, so an equal but newly made note would not pass.
    o << mvtest::DumpScore(s, ids);
    // Walks bars, cells, voices, notes and pitches in their stored order, so a note put back at
    // the wrong place in its voice changes the text too. Pitches of grace notes are not visited by
    // these loops.
    for (uint32_t b = 0; b < s.barCount; ++b)
        for (uint32_t c = 0; c < s.bars[b]->cellCount; ++c)
            for (const MVVoice& v : s.bars[b]->cells[c]->voices)
                for (const MVNote* n = v.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
                    for (const MVPitch* p : n->pitches)
                        o << ids.Id(p) << " col=" << mvtest::DumpFloat(p->accidentalOffset) << " tab=" << p->tabPosition
                          << " staff=" << p->staffPosition << "\n";
    return o.str();
}

// A command to execute, made on the fixture.
struct ExecutedCase {
    // Serves as the printed parameter and, with its punctuation replaced, as part of the test
    // name, so two cases must not share it.
    const char* name;
    // Builds the command from the score it is given, because the notes and pitches it refers to
    // belong to that one score. Each pass of the test makes a new score and calls this again.
    std::function<MVCommand*(MVScore&)> make;
};

// GoogleTest finds this overload by argument type and prints the case by name instead of dumping
// the bytes of the struct.
void PrintTo(const ExecutedCase& c, std::ostream* out) { *out << c.name; }

// Deletions come in two forms, by note and by pitch. Asking for the only pitch of a note must take
// the note with it, so several situations appear once through each factory.
const ExecutedCase kExecutedCases[] = {
    {"delete the only pitch of a note with bound marks",
     [](MVScore& s) { return MVDeletePitchExecution(&s, Low(Voice(s, 0, 1))); }},
    {"delete a note with bound marks", [](MVScore& s) { return MVDeleteNoteExecution(s, *Voice(s, 0, 1)); }},
    {"delete a note bound to a tempo change", [](MVScore& s) { return MVDeleteNoteExecution(s, *Voice(s, 0, 2)); }},
    {"delete the first note of a tuplet", [](MVScore& s) { return MVDeleteNoteExecution(s, *Voice(s, 1, 0)); }},
    {"delete the last note of a tuplet", [](MVScore& s) { return MVDeletePitchExecution(&s, Low(Voice(s, 1, 2))); }},
    {"delete a note that dissolves a tuplet", [](MVScore& s) { return MVDeleteNoteExecution(s, *Voice(s, 2, 0)); }},
    {"delete the note that starts nested tuplets",
     [](MVScore& s) { return MVDeletePitchExecution(&s, Low(Voice(s, 4, 0))); }},
    {"delete a note between two glissandi", [](MVScore& s) { return MVDeleteNoteExecution(s, *Voice(s, 3, 0)); }},
    {"delete the pitch between two glissandi",
     [](MVScore& s) { return MVDeletePitchExecution(&s, Low(Voice(s, 3, 0))); }},
    {"delete a tablature note ending a hammer-on",
     [](MVScore& s) { return MVDeleteNoteExecution(s, *Guitar(s, 4, 1)); }},
    {"delete a tablature pitch starting a shift slide",
     [](MVScore& s) { return MVDeletePitchExecution(&s, Low(Guitar(s, 4, 2))); }},
    {"delete a tablature note under a palm mute", [](MVScore& s) { return MVDeleteNoteExecution(s, *Guitar(s, 0, 0)); }},
    {"delete one pitch of a three-pitch chord",
     [](MVScore& s) { return MVDeletePitchExecution(&s, Voice(s, 5, 0)->pitches[1]); }},
    {"delete the pitch of a grace note",
     [](MVScore& s) { return MVDeletePitchExecution(&s, Voice(s, 6, 0)->graceNotes->pitches[0]); }},
    {"delete the note that ends a slur and starts a tie",
     [](MVScore& s) { return MVDeleteNoteExecution(s, *Voice(s, 8, 1)); }},
    {"delete the note a tie ends on", [](MVScore& s) { return MVDeletePitchExecution(&s, Low(Voice(s, 8, 2))); }},
    {"move a note", [](MVScore& s) { return new MVMoveNoteCommand(s, *Voice(s, 7, 1), 2.4f); }},
    {"move a pitch with its note to the bar before",
     [](MVScore& s) -> MVCommand* {
         MVNote* note = Voice(s, 8, 0);
         LArray<MVMovePitchCommandSnapshot> snapshots;
         snapshots.SetArrayCapacity(1);
         snapshots[0].note = note;
         // The shift counts bars backwards: a note in bar 8 with a shift of 1 lands in bar 7.
         snapshots[0].barShift = 1;
         snapshots[0].position = 4.6f;
         // One offset is given because the note has one pitch.
         snapshots[0].accidentalOffsets.Add(0.25f);
         return new MVMovePitchCommand(&s, note->pitches[0], 30, 0, 2, snapshots, 1);
     }},
    {"move a group of pitches",
     [](MVScore& s) -> MVCommand* {
         LList<MVPairListable<MVPitch*, MVPitchValueData>> pitches;
         // Adding at the head leaves the list in reverse, with the pitch of note 2 first. The
         // steps asked for are 30, 31 and 32 for notes 0, 1 and 2.
         for (unsigned i = 0; i < 3; ++i)
             pitches.AddHead(new MVPairListable<MVPitch*, MVPitchValueData>(Low(Voice(s, 7, i)),
                                                                            MVPitchValueData{30 + i, -1, 0}));
         LArray<MVMovePitchCommandSnapshot> snapshots;
         // Only notes 0 and 1 get a snapshot, at positions 0.8 and 2.0, although three pitches
         // change. The pitch of note 2 changes its step while its note has no new place recorded.
         snapshots.SetArrayCapacity(2);
         for (unsigned i = 0; i < 2; ++i) {
             snapshots[i].note = Voice(s, 7, i);
             snapshots[i].position = 0.8f + 1.2f * static_cast<float>(i);
             snapshots[i].accidentalOffsets.Add(0.5f);
         }
         // The factory takes over the list nodes and the snapshot array. Both locals must be empty
         // afterwards, as the two checks below confirm; otherwise the nodes or the array would
         // have two owners.
         MVCommand* command = MVMovePitchGroupUndo(s, pitches, snapshots, 2);
         EXPECT_TRUE(pitches.IsEmpty());
         EXPECT_EQ(snapshots.Get(), nullptr);
         return command;
     }},
};

class ExecutedCommand : public ::testing::TestWithParam<ExecutedCase> {};

// Undo gives back the score before, redo the score after, with the same
// objects; the stack deletes the command done (left) or undone.
TEST_P(ExecutedCommand, UndoAndRedoGiveBackTheSameObjects)
{
    // The two passes differ in the state in which the command is destroyed. Done, it holds the
    // deleted objects and must free them; undone, those objects are back in the score and must
    // survive it.
    for (bool leaveUndone : {false, true}) {
        std::unique_ptr<MVScore> score = MakeDeletionFixture();
        mvtest::ObjectIds ids;
        const std::string before = Dump(*score, ids);
        {
            // The inner block ends the life of the driver, and of the command on its stack, while
            // the score is still alive and can be examined.
            mvtest::CommandDriver editor(*score);
            ASSERT_TRUE(editor.Do(GetParam().make(*score)));
            const std::string after = Dump(*score, ids);
            // Without this check a command that did nothing would pass all the comparisons that
            // follow.
            EXPECT_NE(before, after);
            ASSERT_TRUE(editor.Undo());
            EXPECT_EQ(before, Dump(*score, ids)) << ids.Map();
            ASSERT_TRUE(editor.Redo());
            EXPECT_EQ(after, Dump(*score, ids)) << ids.Map();
            if (leaveUndone) {
                ASSERT_TRUE(editor.Undo());
                EXPECT_EQ(before, Dump(*score, ids));
            }
        }
        // The command is gone; the score still holds together.
        score->bLayoutDirty = true;
        // Laying the score out again makes it go through its objects once the command has been
        // destroyed, so a reference to something freed with the command has a chance to show.
        score->CommitChange();
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, so "move a note" becomes
// "move_a_note".
INSTANTIATE_TEST_SUITE_P(NoteCommands, ExecutedCommand, ::testing::ValuesIn(kExecutedCases),
                         [](const auto& info) {
                             std::string name;
                             // The cast to unsigned char is needed because isalnum is undefined
                             // for negative values other than EOF.
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(DeleteNoteCommand, LoosensTheMarksBoundToTheNoteAndRebindsThemOnUndo)
{
    std::unique_ptr<MVScore> score = MakeDeletionFixture();
    MVScore& s = *score;
    MVNote* note = Voice(s, 0, 1);
    // Saved before the deletion, so the expected place of the marks doesn't depend on what the
    // command does to the note.
    const float x = note->position;
    MVCell* cell = s.GetCell(0, 0);
    MVCellText* text = cell->cellTexts.GetHead();
    MVHairpin* hairpin = cell->Marks().hairpins[0];
    mvtest::CommandDriver editor(s);
    ASSERT_TRUE(editor.Do(MVDeleteNoteExecution(s, *note)));
    // The note is out of its voice but still alive, held by the command, which is why it may be
    // read here and compared by address after the undo.
    EXPECT_EQ(note->voice, nullptr);
    // Where it was drawn, now on the cell.
    EXPECT_EQ(text->binding.note, nullptr);
    EXPECT_FLOAT_EQ(text->binding.x, x);
    EXPECT_EQ(text->cell, cell);
    EXPECT_EQ(hairpin->GetStart()->binding.note, nullptr);
    EXPECT_EQ(hairpin->GetEnd()->binding.note, nullptr);
    EXPECT_FLOAT_EQ(hairpin->GetEnd()->binding.x, x);
    ASSERT_TRUE(editor.Undo());
    EXPECT_EQ(text->binding.note, note);
    EXPECT_EQ(hairpin->GetStart()->binding.note, note);
    EXPECT_EQ(hairpin->GetEnd()->binding.note, note);
}

TEST(DeleteNoteCommand, RedoCutsTheGlissandoOffTheOtherNoteAgain)
{
    std::unique_ptr<MVScore> score = MakeDeletionFixture();
    MVScore& s = *score;
    MVPitch* before = Low(Voice(s, 2, 3));
    // Fetched while the note is still at index 1. After the deletion the same note answers to
    // index 0.
    MVPitch* after = Low(Voice(s, 3, 1));
    ASSERT_NE(before->Marks().glissando, nullptr);
    mvtest::CommandDriver editor(s);
    ASSERT_TRUE(editor.Do(MVDeleteNoteExecution(s, *Voice(s, 3, 0))));
    EXPECT_EQ(before->Marks().glissando, nullptr);
    ASSERT_TRUE(editor.Undo());
    EXPECT_NE(before->Marks().glissando, nullptr);
    // The undo joined the glissando to this pitch again, so redo has to cut it a second time and
    // cannot rely on what the first execution left behind.
    ASSERT_TRUE(editor.Redo());
    EXPECT_EQ(before->Marks().glissando, nullptr);
    // Entries with neither a start nor an end may remain in the list and are passed over. An entry
    // with at least one end must not touch either neighbour of the deleted note.
    for (const MVGlissando* g : s.glissandi) {
        if (g->start || g->end) {
            EXPECT_TRUE(g->start != before && g->end != after) << "a glissando still joins the deleted note";
        }
    }
}

TEST(DeletePitchCommand, ADissolvedTupletBelongsToTheCommandOnlyWhileDone)
{
    std::unique_ptr<MVScore> score = MakeDeletionFixture();
    MVScore& s = *score;
    MVTuplet* tuplet = Voice(s, 2, 0)->tuplet;
    ASSERT_NE(tuplet, nullptr);
    const uint32_t tuplets = s.tupletCount;
    {
        mvtest::CommandDriver editor(s);
        ASSERT_TRUE(editor.Do(MVDeletePitchExecution(&s, Low(Voice(s, 2, 0)))));
        // The tuplet can be read here because the command keeps it while done, although the score
        // no longer counts it.
        EXPECT_EQ(tuplet->first, nullptr);
        // Index 0 now names the former second note, which must have lost its tuplet as well.
        EXPECT_EQ(Voice(s, 2, 0)->tuplet, nullptr);
        EXPECT_EQ(s.tupletCount, tuplets - 1);
        // The driver goes out of scope right after this undo, so the command is destroyed at a
        // moment when it must not free the tuplet.
        ASSERT_TRUE(editor.Undo());
    }
    // Discarded undone: the tuplet is the score's again.
    EXPECT_EQ(Voice(s, 2, 0)->tuplet, tuplet);
    EXPECT_EQ(tuplet->last, Voice(s, 2, 1));
    EXPECT_EQ(s.tupletCount, tuplets);
}

TEST(DeletePitchCommand, UndoTakesTheAccidentalPlacementBackBeforeThePitchReturns)
{
    std::unique_ptr<MVScore> score = MakeDeletionFixture();
    MVScore& s = *score;
    MVNote* chord = Voice(s, 5, 0);
    ASSERT_EQ(chord->pitches.GetCount(), 3u);
    MVPitch* low = chord->pitches[0];
    MVPitch* high = chord->pitches[2];
    const float lowColumn = low->accidentalOffset;
    const float highColumn = high->accidentalOffset;
    mvtest::CommandDriver editor(s);
    ASSERT_TRUE(editor.Do(MVDeletePitchExecution(&s, chord->pitches[1])));
    // Two pitches remain, so the chord stays in its voice. Only the loss of the last pitch takes a
    // note out.
    EXPECT_EQ(chord->voice, &s.GetCell(5, 0)->voices[0]);
    ASSERT_EQ(chord->pitches.GetCount(), 2u);
    // Two accidentals, a third apart now: one column.
    EXPECT_FLOAT_EQ(low->accidentalOffset, high->accidentalOffset);
    ASSERT_TRUE(editor.Undo());
    EXPECT_FLOAT_EQ(low->accidentalOffset, lowColumn);
    EXPECT_FLOAT_EQ(high->accidentalOffset, highColumn);
}

// A change a tool made, recorded without executing: undo takes it back,
// redo makes it again, with the same objects.
void CheckRecorded(MVScore& s, const std::function<MVCommand*()>& change)
{
    // Declared before the driver and used for both dumps, so that undo and redo are held to the
    // same objects the tool created.
    mvtest::ObjectIds ids;
    const std::string before = Dump(s, ids);
    mvtest::CommandDriver editor(s);
    // The lambda first edits the score and then builds the command, so the change is already in
    // place when the command comes back.
    MVCommand* command = change();
    ASSERT_NE(command, nullptr);
    s.CommitChange();
    const std::string after = Dump(s, ids);
    // Add puts the command on the stack without running it. Executing it here would insert the
    // pitch a second time.
    ASSERT_TRUE(editor.stack.Add(command));
    ASSERT_TRUE(editor.Undo());
    EXPECT_EQ(before, Dump(s, ids)) << ids.Map();
    ASSERT_TRUE(editor.Redo());
    EXPECT_EQ(after, Dump(s, ids)) << ids.Map();
    // Leaves the score as it was found, which lets the next call start from the same fixture, and
    // lets the driver destroy the command in its undone state.
    ASSERT_TRUE(editor.Undo());
}

TEST(InsertPitchCommand, RecordedInsertionsUndoAndRedo)
{
    // Into a chord, as a new note, as a new grace note; the last command
    // of each is discarded undone, holding its pitch and note.
    std::unique_ptr<MVScore> score = MakeDeletionFixture();
    MVScore& s = *score;
    CheckRecorded(s, [&s] {
        MVPitch* pitch = MVScore::CreatePitch(44, MVAccidentalNone, kMVDefaultVelocity);
        s.AttachPitch(pitch, Voice(s, 7, 0));
        return MVInsertPitchUndo(&s, pitch);
    });
    CheckRecorded(s, [&s] {
        MVNote* note = MVScore::CreateNote();
        note->position = 3.5f;
        note->noteType = MVNoteTypeEighth;
        MVPitch* pitch = MVScore::CreatePitch(40, MVAccidentalSharp, kMVDefaultVelocity);
        // The pitch goes onto the note before the note goes into the voice, so the note already
        // has its pitch when it enters the score.
        s.AttachPitch(pitch, note);
        s.AttachNote(note, &s.GetCell(8, 0)->voices[1]);
        return MVInsertPitchUndo(&s, pitch);
    });
    CheckRecorded(s, [&s] {
        MVGraceNote* grace = MVScore::CreateGraceNote(MVGraceAcciaccatura);
        MVPitch* pitch = MVScore::CreatePitch(39, MVAccidentalNone, kMVDefaultVelocity);
        s.AttachPitch(pitch, grace);
        s.AttachGraceNote(grace, Voice(s, 8, 2));
        return MVInsertPitchUndo(&s, pitch);
    });
    EXPECT_EQ(MVInsertPitchUndo(&s, nullptr), nullptr);
    // A pitch of no note in the score gives no deletion.
    MVPitch* loose = MVScore::CreatePitch(40, MVAccidentalNone, kMVDefaultVelocity);
    EXPECT_EQ(MVDeletePitchExecution(&s, loose), nullptr);
    // No note and no command took this pitch, so the test has to free it.
    s.DestroyPitch(loose);
}

TEST(InsertPitchCommand, OnTablatureTheLaterPitchOfTheStepShowsTheChange)
{
    // C sharp then C in one bar of a tablature stave: a sharp C put in
    // front makes the later C need its natural shown.
    mvtest::ScoreBuilder builder;
    builder.Part("Guitar", {mvtest::Tablature(6)}).Bars(1);
    builder.Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {mvtest::PitchSpec(30)})
        .Note(0, 0, 0, 2.5f, MVNoteTypeQuarter, {mvtest::PitchSpec(35)});
    std::unique_ptr<MVScore> score = builder.Build();
    MVScore& s = *score;
    s.CommitChange();
    MVPitch* later = Low(NoteAt(s, 0, 0, 0, 1));
    const MVAccidentalType shown = later->accidental;
    mvtest::CommandDriver editor(s);
    MVNote* note = MVScore::CreateNote();
    // The new note lies between the two existing ones at 0.5 and 2.5 and shares step 35 with the
    // later one, so its sharp applies to that later pitch.
    note->position = 1.5f;
    MVPitch* pitch = MVScore::CreatePitch(35, MVAccidentalSharp, kMVDefaultVelocity);
    s.AttachPitch(pitch, note);
    s.AttachNote(note, &s.GetCell(0, 0)->voices[0]);
    MVCommand* command = MVInsertPitchUndo(&s, pitch);
    ASSERT_TRUE(editor.stack.Add(command));
    // Recorded done; its accidentals are made at the first execute.
    ASSERT_TRUE(editor.Undo());
    EXPECT_EQ(later->accidental, shown);
    ASSERT_TRUE(editor.Redo());
    const MVAccidentalType changed = later->accidental;
    EXPECT_NE(changed, shown);
    ASSERT_TRUE(editor.Undo());
    EXPECT_EQ(later->accidental, shown);
    // The accidental change is worked out at the first execution. This second redo must arrive at
    // the same result, not at one computed afresh from a changed score.
    ASSERT_TRUE(editor.Redo());
    EXPECT_EQ(later->accidental, changed);
}

TEST(MovePitchCommand, AppliedTwiceLeavesEverythingAsItWas)
{
    std::unique_ptr<MVScore> score = MakeDeletionFixture();
    MVScore& s = *score;
    MVNote* note = Voice(s, 8, 0);
    MVPitch* pitch = note->pitches[0];
    const uint32_t step = pitch->step;
    const float position = note->position;
    LArray<MVMovePitchCommandSnapshot> snapshots;
    snapshots.SetArrayCapacity(1);
    snapshots[0].note = note;
    snapshots[0].barShift = 1;
    snapshots[0].position = 4.6f;
    MVMovePitchCommand command(&s, pitch, 30, 0, 2, snapshots, 1);
    // Execute and Undo are called directly, with no stack and no commit in between, so the checks
    // see what the command itself does.
    command.Execute();
    EXPECT_EQ(note->GetCell(), s.GetCell(7, 0));
    EXPECT_EQ(pitch->step, 30u);
    EXPECT_FLOAT_EQ(note->position, 4.6f);
    command.Undo();
    EXPECT_EQ(note->GetCell(), s.GetCell(8, 0));
    EXPECT_EQ(pitch->step, step);
    EXPECT_FLOAT_EQ(note->position, position);
    // The note must return to the front of its voice, not merely to the right bar.
    EXPECT_EQ(NoteAt(s, 8, 0, 0, 0), note);
}

// The history is freed newest first: the note goes before the grace note
// that was deleted from it earlier, which must not look at it then.
TEST(DeletePitchCommand, AGraceNoteOutlivingItsDeletedHostIsFreedSafely)
{
    auto score = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(1).Build();
    MVScore& s = *score;
    MVNote* note = mvtest::AddNote(s, 0, 0, 0, 1.0f, MVNoteTypeQuarter, {{35}});
    MVGraceNote* grace = mvtest::AddGraceNote(s, note, {{37}});
    s.CommitChange();
    mvtest::CommandDriver editor(s);
    ASSERT_TRUE(editor.Do(MVDeletePitchExecution(&s, grace->pitches[0])));
    // This is the host's only pitch, so the note itself leaves the voice and the stack now holds
    // both the grace note and its former host.
    ASSERT_TRUE(editor.Do(MVDeletePitchExecution(&s, note->pitches[0])));
    EXPECT_TRUE(s.GetCell(0, 0)->voices[0].notes.IsEmpty());
}

} // namespace
