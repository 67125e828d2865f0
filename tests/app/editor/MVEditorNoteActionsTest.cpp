// The note edit actions: every action on every stave type done, undone and
// redone to the same canonical dump, linked edits as one step, the group
// names, the toggles, ties on chords, beam breaks, stems of beamed notes,
// grace-note conversion and the use counters.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "app/commands/MVConnectionCommands.h"
#include "app/editor/MVUsageStats.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVTiesSlurs.h"
#include "tests/support/MVEditorFixture.h"
#include "tests/support/MVNoteMarkDump.h"

namespace {

// Every stave type with two notes in bar 0 and one in bar 1 (a chord on
// stave 0); stave 2 is linked with the tablature stave 3.
std::unique_ptr<MVScore> MakeNotesOnEveryStaffType()
{
    auto score = mvtest::MakeEveryStaffTypeScore(3, 1);
    // The notes go into voice 0, the one that the fixture's Note and Pitch read. Bar 2 gets none,
    // so the note in bar 1 has no note after it.
    for (unsigned s = 0; s < score->staveCount; ++s) {
        if (s == 0)
            mvtest::AddNote(*score, 0, s, 0, 0.5f, MVNoteTypeQuarter, {35, 39});
        else
            mvtest::AddNote(*score, 0, s, 0, 0.5f, MVNoteTypeQuarter, {35});
        mvtest::AddNote(*score, 0, s, 0, 1.5f, MVNoteTypeQuarter, {35});
        mvtest::AddNote(*score, 1, s, 0, 0.5f, MVNoteTypeQuarter, {35});
    }
    score->CommitChange();
    return score;
}

class MVEditorNoteActions : public mvtest::EditorFixture<MVEditorView> {
protected:
    MVEditorNoteActions() : EditorFixture("MVEditorNoteActionsTest.") {}
    void SetUp() override
    {
        EditorFixture::SetUp();
        if (!HasFatalFailure())
            UseScore(MakeNotesOnEveryStaffType());
    }
    // Walks voice 0 of the cell and gives null when the index runs past its last note. Most tests
    // dereference the result directly, so they must ask for a note that the score has. A note that
    // changes voice or becomes a grace note drops out of this count, and the indexes after it
    // shift down.
    MVNote* Note(unsigned bar, unsigned stave, unsigned index)
    {
        MVNote* n = view->pScore->GetCell(bar, stave)->voices[0].notes.GetHead();
        for (unsigned i = 0; n && i < index; ++i)
            n = static_cast<MVNote*>(n->next);
        return n;
    }
    // Gives null for a missing note as well as for a pitch index out of range; the note is tested
    // first because the range check reads its pitches.
    MVPitch* Pitch(unsigned bar, unsigned stave, unsigned index, unsigned p = 0)
    {
        MVNote* n = Note(bar, stave, index);
        return n && p < n->pitches.GetCount() ? n->pitches[p] : nullptr;
    }
    // Sets the item that the Cm commands and SetVoiceFocused act on, in place of a real click. The
    // pointer is untyped, so the kind must match it: these tests pass 7 with a pitch and 17 with a
    // slur.
    void Context(void* item, int kind)
    {
        view->pContextItem = item;
        view->nContextItemKind = kind;
    }
    // The canonical dump without its registry line: the score keeps a
    // created connection on its lists, detached, while an undone command
    // still holds it; the per-pitch lines show where connections stand.
    std::string Dump()
    {
        // A fresh id table for each call, so nothing carries over from one dump to the next and
        // equal scores can give equal text.
        mvtest::ObjectIds ids;
        std::istringstream in(mvtest::DumpScoreWithMarks(*view->pScore, ids));
        std::string out;
        // Searching backwards from position 0 can match only at the start of the line, so this
        // drops lines that begin with "lyrics=" and keeps those that merely contain it.
        for (std::string line; std::getline(in, line);)
            if (line.rfind("lyrics=", 0) != 0)
                out += line + "\n";
        return out;
    }
    // The first line where two dumps part, for a short failure message.
    static std::string FirstDifference(const std::string& a, const std::string& b)
    {
        std::istringstream ia(a), ib(b);
        std::string la, lb;
        while (true) {
            // Both reads happen before either result is tested, which keeps the two streams in
            // step. If one text is shorter, its side shows as "<end>": "x, y" against "x" reports
            // y as expected and "<end>" as actual.
            const bool ha = bool(std::getline(ia, la));
            const bool hb = bool(std::getline(ib, lb));
            if (!ha && !hb)
                return "";
            if (!ha || !hb || la != lb)
                return "\n  expected: " + (ha ? la : "<end>") + "\n  actual:   " + (hb ? lb : "<end>");
        }
    }
    // Gives empty text when the stack has no current command, so a name check then fails with a
    // readable message.
    const char* Top() const
    {
        const MVCommand* c = view->commandStack.GetCurrent();
        return c ? c->GetName() : "";
    }
};

// The action gets a pitch; one that works on a whole note reaches it through the pitch's note
// pointer.
struct NoteAction {
    const char* name;
    std::function<void(MVEditorView&, MVPitch&)> run;
};

// Each action on the first note of each stave: it changes the score (or
// leaves it as it was), one undo gives back the dump before, one redo the
// dump after.
TEST_F(MVEditorNoteActions, EveryActionOnEveryStaveTypeUndoesAndRedoesToEqualDumps)
{
    const NoteAction actions[] = {
        {"accidental", [](MVEditorView& v, MVPitch& p) { v.SetAccidental(p, MVAccidentalSharp); }},
        {"duration", [](MVEditorView& v, MVPitch& p) { v.SetDuration(*p.note, MVNoteTypeEighth); }},
        {"dots", [](MVEditorView& v, MVPitch& p) { v.SetDots(*p.note, 1); }},
        {"arpeggio", [](MVEditorView& v, MVPitch& p) { v.SetArpeggio(p, MVArpeggioType(1)); }},
        {"tremolo", [](MVEditorView& v, MVPitch& p) { v.SetTremolo(p, MVTremoloType(2)); }},
        {"slide", [](MVEditorView& v, MVPitch& p) { v.SetIndeterminateSlide(p, MVSlideType(2), MVLineType(0)); }},
        {"shift slide", [](MVEditorView& v, MVPitch& p) { v.SetShiftSlide(p); }},
        {"glissando", [](MVEditorView& v, MVPitch& p) { v.SetGlissando(p, MVGlissandoType(1)); }},
        {"grace note", [](MVEditorView& v, MVPitch& p) { v.SetGraceNote(p, MVGraceAcciaccatura); }},
        {"to grace note", [](MVEditorView& v, MVPitch& p) { v.CnvtToGraceNote(p, MVGraceAppoggiatura); }},
        {"staccato", [](MVEditorView& v, MVPitch& p) { v.DoCommand(v.CreateSetArticulationCommand(*p.note, MVAccentType(1))); }},
        {"tie", [](MVEditorView& v, MVPitch& p) { v.ToggleTieMultiple(*p.note); }},
        {"beam break", [](MVEditorView& v, MVPitch& p) { v.SetBeamBreak(2147483647u, &p); }},
        {"voice", [](MVEditorView& v, MVPitch& p) {
             // This action takes no pitch as an argument but reads the view's context item, so
             // item and kind must be set first. The stem, parenthesis and ghost actions below do
             // the same.
             v.pContextItem = &p;
             v.nContextItemKind = 7;
             v.SetVoiceFocused(1);
         }},
        {"stem", [](MVEditorView& v, MVPitch& p) {
             v.pContextItem = &p;
             v.nContextItemKind = 7;
             v.CmStemOrientation(159);
         }},
        {"parenthesis", [](MVEditorView& v, MVPitch& p) {
             v.pContextItem = &p;
             v.nContextItemKind = 7;
             v.CmSetNoteheadParenthesis();
         }},
        {"ghost", [](MVEditorView& v, MVPitch& p) {
             v.pContextItem = &p;
             v.nContextItemKind = 7;
             v.CmGhostNote();
         }},
        {"to rest", [](MVEditorView& v, MVPitch& p) { v.SetToRest(p); }},
    };
    for (const NoteAction& action : actions)
        for (unsigned s = 0; s < view->pScore->staveCount; ++s) {
            // Commands keep pointers to the score and its objects, so the stack is emptied before
            // the score they refer to is replaced.
            view->commandStack.Reset();
            UseScore(MakeNotesOnEveryStaffType());
            const std::string before = Dump();
            MVPitch* pitch = Pitch(0, s, 0);
            ASSERT_NE(pitch, nullptr);
            // Counted after the new score is in place, so that the difference is due to the action
            // alone.
            const unsigned entries = view->commandStack.count;
            action.run(*view, *pitch);
            const std::string after = Dump();
            // An action may decline a stave type, but then it must leave the score untouched.
            // Stave 0 may not decline, or an action that never does anything would pass the whole
            // test.
            if (view->commandStack.count == entries) {
                EXPECT_NE(s, 0u) << action.name << " did nothing on the piano stave";
                EXPECT_TRUE(after == before)
                    << action.name << " on stave " << s << " changed without a step" << FirstDifference(before, after);
                continue;
            }
            // One entry is required on the linked staves too, where the edit reaches two notes. A
            // group depth other than zero would mean that the action opened a group and did not
            // close it.
            EXPECT_EQ(view->commandStack.count, entries + 1) << action.name << " on stave " << s;
            EXPECT_EQ(view->commandStack.groupDepth, 0u) << action.name;
            view->Undo();
            const std::string undone = Dump();
            // Comparing inside EXPECT_TRUE and adding the first difference keeps a failure to a
            // few lines; EXPECT_EQ would print both dumps whole.
            EXPECT_TRUE(undone == before) << action.name << " undone on stave " << s << FirstDifference(before, undone);
            view->Redo();
            const std::string redone = Dump();
            EXPECT_TRUE(redone == after) << action.name << " redone on stave " << s << FirstDifference(after, redone);
        }
}

TEST_F(MVEditorNoteActions, ALinkedEditIsOneUndoEntryOnBothStaves)
{
    const unsigned entries = view->commandStack.count;
    // Only the note on stave 2 is edited; the change on stave 3 has to come through the link,
    // within the same entry.
    view->SetDots(*Note(0, 2, 0), 2);
    EXPECT_EQ(view->commandStack.count, entries + 1);
    EXPECT_EQ(Note(0, 2, 0)->dots, 2u);
    EXPECT_EQ(Note(0, 3, 0)->dots, 2u);

    Context(Pitch(0, 2, 0), 7);
    view->SetVoiceFocused(1);
    EXPECT_EQ(view->commandStack.count, entries + 2);
    EXPECT_STREQ(Top(), "Change Voice of Selection");
    // The first undo gives back the voice and the second the dots. Both are needed before the
    // check, because Note looks in voice 0 only.
    view->Undo();
    view->Undo();
    EXPECT_EQ(Note(0, 3, 0)->dots, 0u);
}

TEST_F(MVEditorNoteActions, TogglesTakeOffWhatIsThere)
{
    MVPitch& pitch = *Pitch(0, 0, 1);
    view->SetIndeterminateSlide(pitch, MVSlideType(2), MVLineType(0));
    ASSERT_NE(pitch.note->Marks().slideOut, nullptr);
    view->SetIndeterminateSlide(pitch, MVSlideType(2), MVLineType(1));
    ASSERT_NE(pitch.note->Marks().slideOut, nullptr);
    EXPECT_EQ(pitch.note->Marks().slideOut->lineType, MVLineType(1)) << "another line type replaces";
    view->SetIndeterminateSlide(pitch, MVSlideType(2), MVLineType(1));
    EXPECT_EQ(pitch.note->Marks().slideOut, nullptr) << "the same slide twice removes it";

    // Shift slide: on, off; without a next note nothing.
    view->SetShiftSlide(*Pitch(0, 0, 1));
    // The slide starts at the last note of bar 0, so its target is the first note of bar 1: the
    // search for a next note crosses the bar line.
    ASSERT_NE(Pitch(0, 0, 1)->Marks().shiftSlide, nullptr);
    view->SetShiftSlide(*Pitch(0, 0, 1));
    EXPECT_EQ(Pitch(0, 0, 1)->Marks().shiftSlide, nullptr);
    // Read only now, because the successful calls above may have counted; the difference then
    // belongs to the call on the last note alone.
    const int counted = LAppUsageStatsCount("ShiftSlide");
    view->SetShiftSlide(*Pitch(1, 1, 0));
    EXPECT_EQ(Pitch(1, 1, 0)->Marks().shiftSlide, nullptr);
    EXPECT_EQ(LAppUsageStatsCount("ShiftSlide"), counted) << "nothing done, nothing counted";

    // Arpeggio and tremolo of the current type: nothing.
    const unsigned entries = view->commandStack.count;
    view->SetArpeggio(pitch, MVArpeggioType(0));
    view->SetTremolo(pitch, MVTremoloNone);
    EXPECT_EQ(view->commandStack.count, entries);

    // A slur's own orientation means automatic; a tie keeps its own.
    auto* slur = new MVSlur;
    // The slur starts out fixed above, so asking for Up repeats its own side and hands the choice
    // back to the layout.
    slur->placement = MVOrientationUp;
    slur->bPlacementSet = true;
    view->pScore->slurs.Add(slur);
    view->pScore->AttachSlur(slur, Note(0, 1, 0), Note(0, 1, 1));
    view->DoCommand(new MVCreateSlurCommand(view->pScore, slur));
    Context(slur, 17);
    view->CmChangeSlurOrientation(MVOrientationUp);
    EXPECT_FALSE(slur->bPlacementSet) << "automatic: the layout chooses the side";
    view->CmChangeSlurOrientation(MVOrientationDown);
    EXPECT_TRUE(slur->bPlacementSet);
    EXPECT_EQ(slur->placement, MVOrientationDown);
    // Automatic and drawn below: Down fixes it there.
    view->CmChangeSlurOrientation(MVOrientationDown);
    // The slur was fixed below, so the second Down released it. The next request is Down as well,
    // on a slur that already lies below, yet it must fix the slur: the outcome depends on the flag
    // as well as on the side.
    ASSERT_FALSE(slur->bPlacementSet);
    slur->placement = MVOrientationDown; // the side the layout chose
    view->CmChangeSlurOrientation(MVOrientationDown);
    EXPECT_TRUE(slur->bPlacementSet);
    EXPECT_EQ(slur->placement, MVOrientationDown);

    view->ToggleTieMultiple(*Note(0, 1, 0));
    MVTie* tie = Pitch(0, 1, 0)->Marks().tie;
    ASSERT_NE(tie, nullptr);
    view->SetTieOrientation(*tie, MVOrientationDown);
    // Counted after the first call, so only the repeated one is measured. Unlike a slur, a tie
    // asked for the side it already has stays there and adds no entry.
    const unsigned afterSet = view->commandStack.count;
    view->SetTieOrientation(*tie, MVOrientationDown);
    EXPECT_EQ(view->commandStack.count, afterSet);
    EXPECT_EQ(tie->orientation, MVOrientationDown);
}

// A chord of three pitches of which two can be tied: one step ties both;
// then nothing can be tied and the ties go in one step.
TEST_F(MVEditorNoteActions, TyingAndUntyingAChord)
{
    view->commandStack.Reset();
    // The second chord has 35 and 39 but no 37, so the middle pitch of the first chord has nothing
    // to be tied to.
    UseScore(mvtest::ScoreBuilder()
                 .Part("Piano", {mvtest::Standard()})
                 .Bars(1)
                 .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35, 37, 39})
                 .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {35, 39})
                 .Build());
    MVNote& chord = *Note(0, 0, 0);
    view->ToggleTieMultiple(chord);
    EXPECT_STREQ(Top(), "Add multiple ties");
    EXPECT_NE(chord.pitches[0]->Marks().tie, nullptr);
    EXPECT_EQ(chord.pitches[1]->Marks().tie, nullptr);
    EXPECT_NE(chord.pitches[2]->Marks().tie, nullptr);
    // The untied 37 must not count as work left to do, or the second toggle would never turn into
    // a removal.
    view->ToggleTieMultiple(chord);
    EXPECT_STREQ(Top(), "Remove multiple ties");
    for (MVPitch* p : chord.pitches)
        EXPECT_EQ(p->Marks().tie, nullptr);
    EXPECT_EQ(view->nTieTipCount, 0);

    // The last note: nothing to tie and nothing tied: the tip.
    view->ToggleTieMultiple(*Note(0, 0, 1));
    EXPECT_EQ(view->nTieTipCount, 1);

    // One pitch: no group; on a linked stave the group "Set Tie".
    view->commandStack.Reset();
    UseScore(MakeNotesOnEveryStaffType());
    view->ToggleTieMultiple(*Note(0, 1, 0));
    EXPECT_STREQ(Top(), "Set Tie");
    // The single command and the group carry the same name, so only the cast tells them apart.
    EXPECT_EQ(dynamic_cast<MVGroupCommand*>(view->commandStack.GetCurrent()), nullptr);
    view->ToggleTieMultiple(*Note(0, 2, 0));
    auto* group = dynamic_cast<MVGroupCommand*>(view->commandStack.GetCurrent());
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->GetName(), "Set Tie");
    EXPECT_NE(Pitch(0, 3, 0)->Marks().tie, nullptr);
}

TEST_F(MVEditorNoteActions, BeamBreaksOverABarRange)
{
    const unsigned entries = view->commandStack.count;
    // Every note already automatic, no bar range: nothing.
    view->SetBeamBreak(0, nullptr);
    EXPECT_EQ(view->commandStack.count, entries);
    // Bars 0 and 1 of stave 1. With a null pitch SetBeamBreak takes its notes from this range.
    view->SetBarSelection(0, 2, 1);
    view->SetBeamBreak(2147483647u, nullptr);
    EXPECT_STREQ(Top(), "Change beam breaks");
    EXPECT_EQ(Note(0, 1, 0)->beamBreak, 2147483647);
    EXPECT_EQ(Note(0, 1, 1)->beamBreak, 2147483647);
    EXPECT_EQ(Note(1, 1, 0)->beamBreak, 2147483647);
    EXPECT_EQ(Note(0, 0, 0)->beamBreak, 0) << "another stave";
    // A bar range reaching past the end: nothing.
    view->SetBarSelection(2, 5, 1);
    // Five bars from bar 2 would be bars 2 to 6. The request is dropped and not cut down to the
    // bars that exist, so the stack must not grow.
    const unsigned now = view->commandStack.count;
    view->SetBeamBreak(0, nullptr);
    EXPECT_EQ(view->commandStack.count, now);
}

TEST_F(MVEditorNoteActions, StemDownOnABeamedNoteSetsTheBeam)
{
    view->commandStack.Reset();
    // The eighths at 0.5 and 1.0 follow each other directly and share a beam, while the quarter at
    // 2.5 stands alone. That gives one note for each of the two ways in which the stem command
    // works.
    UseScore(mvtest::ScoreBuilder()
                 .Part("Piano", {mvtest::Standard()})
                 .Bars(1)
                 .Systems(1)
                 .Note(0, 0, 0, 0.5f, MVNoteTypeEighth, {35})
                 .Note(0, 0, 0, 1.0f, MVNoteTypeEighth, {36})
                 .Note(0, 0, 0, 2.5f, MVNoteTypeQuarter, {37})
                 .Build());
    MVNote* first = Note(0, 0, 0);
    ASSERT_NE(first->beam, nullptr) << "the two eighths are beamed";
    Context(first->pitches[0], 7);
    view->CmStemOrientation(159);
    // The direction of a beam is kept on its first note, and the stem of the note itself is not
    // marked as fixed. The quarter below has no beam, so there the same command sets the note's
    // own stem and marks it.
    EXPECT_EQ(static_cast<MVNote*>(first->beam->firstNote)->beamOrientation, MVOrientationDown);
    EXPECT_FALSE(first->bStemFixed);

    Context(Note(0, 0, 2)->pitches[0], 7);
    view->CmStemOrientation(159);
    EXPECT_EQ(Note(0, 0, 2)->stemOrientation, MVOrientationDown);
    EXPECT_TRUE(Note(0, 0, 2)->bStemFixed);
}

TEST_F(MVEditorNoteActions, AVoicesLastNoteNeverBecomesAGraceNote)
{
    const std::string before = Dump();
    view->CnvtToGraceNote(*Pitch(0, 1, 1), MVGraceAcciaccatura);
    EXPECT_TRUE(Dump() == before);
    view->CnvtToGraceNote(*Pitch(0, 1, 0), MVGraceAcciaccatura);
    // The first note could be converted because another follows it. It leaves the voice's list,
    // which drops from two notes to one, and hangs on the note after it, which now has index 0.
    ASSERT_EQ(view->pScore->GetCell(0, 1)->voices[0].notes.GetCount(), 1u);
    MVGraceNote* grace = Note(0, 1, 0)->graceNotes;
    ASSERT_NE(grace, nullptr);
    // And back.
    view->CnvtToGraceNote(*grace->pitches[0], MVGraceAcciaccatura);
    EXPECT_EQ(view->pScore->GetCell(0, 1)->voices[0].notes.GetCount(), 2u);

    // Several selected, none convertible: nothing, nothing counted.
    view->Select(&Pitch(0, 1, 1)->links[MVPitch::kNoteHeadLink]);
    // This adds to the selection. Both selected notes are the last of voice 0 in their bar, so
    // neither can be converted.
    view->Select(&Pitch(1, 1, 0)->links[MVPitch::kNoteHeadLink]);
    Context(Pitch(0, 1, 1), 7);
    const int counted = LAppUsageStatsCount("CnvtGrace");
    const unsigned entries = view->commandStack.count;
    view->CmConvertGraceNote(MVGraceAcciaccatura);
    EXPECT_EQ(view->commandStack.count, entries);
    EXPECT_EQ(LAppUsageStatsCount("CnvtGrace"), counted);
}

TEST_F(MVEditorNoteActions, UseCountersCountSuccessfulActions)
{
    // Other tests in the same process may have counted too, so the checks compare against the
    // values read here and not against zero.
    const int dots = LAppUsageStatsCount("Dots");
    const int accidentals = LAppUsageStatsCount("Accidental");
    view->SetDots(*Note(0, 0, 0), 1);
    view->SetDots(*Note(0, 2, 0), 1); // linked path counts too
    view->SetAccidental(*Pitch(0, 0, 0), MVAccidentalFlat);
    // Two calls make two counts: the edit on the linked stave changes two notes but counts once.
    EXPECT_EQ(LAppUsageStatsCount("Dots"), dots + 2);
    EXPECT_EQ(LAppUsageStatsCount("Accidental"), accidentals + 1);
    const int arpeggios = LAppUsageStatsCount("Arpeggio");
    view->SetArpeggio(*Pitch(0, 0, 0), MVArpeggioType(0)); // already none
    EXPECT_EQ(LAppUsageStatsCount("Arpeggio"), arpeggios);
}

// Flipping the selection turns what the user set; ties and slurs left to
// the layout stay automatic, whatever side it drew them on.
TEST_F(MVEditorNoteActions, SelectionOrientationLeavesAutomaticTiesAndSlursAutomatic)
{
    auto* slur = new MVSlur;
    view->pScore->slurs.Add(slur);
    view->pScore->AttachSlur(slur, Note(0, 1, 0), Note(0, 1, 1));
    view->DoCommand(new MVCreateSlurCommand(view->pScore, slur));
    view->ToggleTieMultiple(*Note(0, 1, 0));
    MVTie* tie = Pitch(0, 1, 0)->Marks().tie;
    ASSERT_NE(tie, nullptr);
    for (bool set : {false, true}) {
        SCOPED_TRACE(set);
        // Flags and sides are set by hand on each pass, so the second pass does not depend on what
        // the first one left behind.
        slur->bPlacementSet = tie->bOrientationSet = set;
        slur->placement = MVOrientationUp;
        tie->orientation = MVOrientationUp;
        view->SetBarSelection(0, 1, 1);
        view->CmSelectedChangeOrientation();
        EXPECT_EQ(slur->bPlacementSet, set);
        EXPECT_EQ(tie->bOrientationSet, set);
        // The side is checked only when the user fixed it; for an automatic tie or slur it is the
        // layout's choice, and only the flag has to survive.
        if (set) {
            EXPECT_EQ(slur->placement, MVOrientationDown);
            EXPECT_EQ(tie->orientation, MVOrientationDown);
        }
    }
}

TEST_F(MVEditorNoteActions, SelectionOrientationFlipsAndNumberedStemsGoUp)
{
    // ~0u names no single stave; the selection then reaches as far as stave 5, whose stem is
    // checked below.
    view->SetBarSelection(0, 1, ~0u);
    view->CmSelectedChangeOrientation();
    EXPECT_STREQ(Top(), "Change selection orientation");
    EXPECT_EQ(Note(0, 5, 0)->stemOrientation, MVOrientationUp);
    // The flip is recorded under one name as a single step, so one undo is enough, and it must
    // leave no group open.
    view->Undo();
    EXPECT_EQ(view->commandStack.groupDepth, 0u);
}

} // namespace
