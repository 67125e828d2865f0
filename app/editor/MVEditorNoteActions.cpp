// The note edit actions: one property of a pitch, note, tie, slur or
// string articulation, each one undo step through the edit road, repeated
// on linked staves through the linked edits.

#include <new>

#include "app/commands/MVConnectionCommands.h"
#include "app/commands/MVDurationCommands.h"
#include "app/commands/MVGraceNoteCommands.h"
#include "app/commands/MVLinkedGroup.h"
#include "app/commands/MVNoteCommands.h"
#include "app/commands/MVNoteMarkCommands.h"
#include "app/commands/MVPitchCommands.h"
#include "app/commands/MVVoiceCommands.h"
#include "app/editor/MVEditorView.h"
#include "app/editor/MVUsageStats.h"
#include "app/editor/MVEditorHost.h"
#include "app/model/MVBar.h"
#include "app/model/MVLinkedStaves.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreIterator.h"
#include "app/model/MVTiesSlurs.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPickableIterator.h"
#include "mac/windows/LMacWindow.h"

namespace {

constexpr int kMVNoteActionTieTipControl = 4027;

// Returns null for a note that has no cell, so the caller must test the result before reading the
// stave type.
const MVStave* MVNoteActionStave(const MVBaseNote& note)
{
    const MVCell* cell = note.GetCell();
    return cell ? cell->stave : nullptr;
}

// A note without a cell has no stave to ask and counts as not numbered.
bool MVNoteActionIsNumbered(const MVBaseNote& note)
{
    const MVStave* stave = MVNoteActionStave(note);
    return stave && stave->staffType == MVStaffTypeNumbered;
}

// The first pitch answers for the whole note. A note with no pitches counts as unlinked, and its
// edits then go through the plain command instead of the linked one.
bool MVNoteActionIsLinked(const MVBaseNote& note)
{
    return !note.pitches.IsEmpty() && note.pitches[0] && note.pitches[0]->IsLinked();
}

// Accepts null, so callers can pass a pitch's note unchecked. A true result is what makes the
// later casts to MVNote valid, since grace notes and other note classes fail the test.
bool MVNoteActionIsNormal(const MVBaseNote* note)
{
    return note && note->GetNoteClassType() == MVNoteClassNote;
}

// Automatic stays automatic: there is no opposite side to turn to, so flipping a stem the user
// never set leaves it with the layout.
MVOrientation MVNoteActionFlip(MVOrientation o)
{
    if (o == MVOrientationUp)
        return MVOrientationDown;
    if (o == MVOrientationDown)
        return MVOrientationUp;
    return MVOrientationAuto;
}

// A note without a tremolo mark reports MVTremoloNone, so a request for none on an unmarked note
// compares equal and is dropped by SetTremolo.
MVTremoloType MVNoteActionTremoloType(const MVBaseNote& note)
{
    const MVTremolo* tremolo = note.Marks().tremolo;
    return tremolo ? tremolo->type : MVTremoloNone;
}

// The beam's two ends when both are normal notes.
bool MVNoteActionBeamEnds(const MVBeam* beam, MVNote*& first, MVNote*& last)
{
    // On failure the two output pointers are left as they were, so callers set them to null first
    // and must not use them after a false result.
    if (!beam || !MVNoteActionIsNormal(beam->firstNote) || !MVNoteActionIsNormal(beam->lastNote))
        return false;
    first = static_cast<MVNote*>(beam->firstNote);
    last = static_cast<MVNote*>(beam->lastNote);
    return true;
}

} // namespace

// The context item is an untyped pointer whose kind says what it may be cast to; kind 7 is the one
// read as a pitch. With another kind in context this returns null, and the menu actions below that
// start from a pitch then do nothing.
MVPitch* MVEditorView::GetContextPitch() const
{
    return nContextItemKind == 7 ? static_cast<MVPitch*>(pContextItem) : nullptr;
}

// --- Simple setters ------------------------------------------------------

void MVEditorView::SetAccidental(MVPitch& pitch, MVAccidentalType type)
{
    // The branch repeated through these actions: a linked pitch goes to the linked edit, which
    // also reaches its counterparts on linked staves, while an unlinked one needs just the single
    // command. Taking the plain branch for a linked pitch would change one stave and leave the
    // others behind.
    if (pitch.IsLinked())
        SetLinkedAccidental(pitch, type);
    else
        DoCommand(MVSetAccidentalExecution(pScore, &pitch, type));
    LAppUsageStatsSuccess("Accidental");
}

void MVEditorView::SetDuration(MVBaseNote& note, MVNoteType type)
{
    // Duration and dots belong to the note rather than to one pitch, so the link test here goes
    // through the note's first pitch.
    if (MVNoteActionIsLinked(note))
        SetLinkedDuration(note, type);
    else
        DoCommand(new (std::nothrow) MVSetDurationCommand(pScore, &note, type));
}

void MVEditorView::SetDots(MVBaseNote& note, unsigned dots)
{
    if (MVNoteActionIsLinked(note))
        SetLinkedDot(note, dots);
    else
        DoCommand(new (std::nothrow) MVSetDotsCommand(pScore, &note, dots));
    LAppUsageStatsSuccess("Dots");
}

void MVEditorView::SetArpeggio(MVPitch& pitch, MVArpeggioType type)
{
    MVBaseNote* note = pitch.note;
    if (!note)
        return;
    // A note with no arpeggio mark is treated as having type 0. Asking for type 0 on an unmarked
    // note is therefore no change, and returns before a command is made or the usage count is
    // raised.
    const MVArpeggioMark* mark = note->Marks().arpeggio;
    if ((mark ? mark->type : MVArpeggioType(0)) == type)
        return;
    if (pitch.IsLinked())
        SetLinkedArpeggio(*note, type);
    else
        DoCommand(new (std::nothrow) MVSetArpeggioMarkCommand(pScore, note, type));
    LAppUsageStatsSuccess("Arpeggio");
}

void MVEditorView::SetTremolo(MVPitch& pitch, MVTremoloType type)
{
    MVBaseNote* note = pitch.note;
    // The type comparison keeps a repeated choice from adding an undo step that changes nothing.
    // The class test comes first because the tremolo lookup dereferences the note, and a null note
    // fails that test.
    if (!MVNoteActionIsNormal(note) || MVNoteActionTremoloType(*note) == type)
        return;
    if (pitch.IsLinked())
        SetLinkedTremolo(*note, type);
    else
        DoCommand(new (std::nothrow) MVSetTremoloCommand(pScore, type, note));
    LAppUsageStatsSuccess("Tremolo");
}

void MVEditorView::CmSetFingerPicking(MVFingerPickingType type)
{
    MVPitch* pitch = GetContextPitch();
    if (static_cast<int>(type) > 13 || !pitch)
        return;
    if (pitch->IsLinked())
        SetLinkedFingerPicking(*pitch, type);
    else
        DoCommand(new (std::nothrow) MVSetFingerPickingCommand(pScore, pitch, type));
    LAppUsageStatsSuccess("FingerPick");
}

void MVEditorView::CmSetNoteheadParenthesis()
{
    MVPitch* pitch = GetContextPitch();
    if (!pitch)
        return;
    // A toggle: the wanted state is the opposite of this pitch's own flag, and the linked edit
    // receives that same value, so linked pitches end up equal to this one rather than each
    // flipping by itself.
    if (pitch->IsLinked())
        SetLinkedParenthesis(*pitch, !pitch->bParenthesized);
    else
        DoCommand(new (std::nothrow) MVSetAddParenthesisCommand(pScore, pitch, !pitch->bParenthesized));
}

void MVEditorView::CmGhostNote()
{
    MVPitch* pitch = GetContextPitch();
    if (!pitch)
        return;
    if (pitch->IsLinked())
        SetLinkedGhostNote(*pitch, !pitch->bGhostNote);
    else
        DoCommand(new (std::nothrow) MVSetGhostNoteCommand(pScore, pitch, !pitch->bGhostNote));
}

void MVEditorView::SetTieOrientation(MVTie& tie, MVOrientation orientation)
{
    // Unlike the slur and string articulation actions below, choosing the current orientation
    // again does nothing here instead of returning the tie to automatic.
    if (tie.orientation == orientation)
        return;
    DoCommand(new (std::nothrow) MVSetTieOrientationCommand(pScore, &tie, orientation));
}

void MVEditorView::CmChangeSlurOrientation(MVOrientation orientation)
{
    // Kind 17 is what permits the cast to a slur below; the kind and the pointer have to be tested
    // together before it.
    if (nContextItemKind != 17 || !pContextItem || !pScore)
        return;
    auto* slur = static_cast<MVSlur*>(pContextItem);
    // The side the user chose, chosen again, means automatic; the side the
    // layout chose is fixed by it.
    const MVOrientation wanted =
        slur->bPlacementSet && slur->placement == orientation ? MVOrientationAuto : orientation;
    DoCommand(new (std::nothrow) MVSetSlurOrientationCommand(pScore, slur, wanted));
}

void MVEditorView::CmSetStringArticulationPlacement(MVOrientation placement)
{
    if (nContextItemKind != 14 || !pContextItem)
        return;
    auto* articulation = static_cast<MVStringArticulation*>(pContextItem);
    // Works like the slur's side. With a user-set placement of up, choosing up gives automatic and
    // choosing down gives down. If the layout had picked up by itself, bPlacementSet is false, so
    // choosing up makes up the fixed choice.
    const MVOrientation wanted =
        articulation->bPlacementSet && articulation->placement == placement ? MVOrientationAuto : placement;
    DoCommand(new (std::nothrow) MVSetStringArticulationPlacementCommand(pScore, articulation, wanted));
}

void MVEditorView::CmShiftSlideShowSymbol()
{
    if (nContextItemKind != 13 || !pContextItem)
        return;
    DoCommand(new (std::nothrow) MVSetStringSlideShowSymbolCommand(pScore, static_cast<MVShiftSlide*>(pContextItem)));
}

void MVEditorView::CmStringArticulationShowSymbol()
{
    if (nContextItemKind != 14 || !pContextItem || !pScore)
        return;
    DoCommand(new (std::nothrow)
                  MVSetStringArticulationShowSymbolCommand(pScore, static_cast<MVStringArticulation*>(pContextItem)));
}

void MVEditorView::CmAutoBeam()
{
    MVPitch* pitch = GetContextPitch();
    MVBaseNote* note = pitch ? pitch->note : nullptr;
    // Limits the action to note types from eighth to sixty-fourth; longer notes have no flags to
    // join into a beam. The range test relies on the enumerators lying in order of duration.
    if (!note || note->noteType < MVNoteTypeEighth || note->noteType > MVNoteTypeSixtyFourth)
        return;
    // Toggles between 0 and -1: a beamBreak of 0 becomes -1, and whatever other value is present,
    // -1 or a positive one, goes back to 0.
    DoCommand(new (std::nothrow) MVSetNoteBeamBreakCommand(pScore, note, note->beamBreak == 0 ? -1 : 0));
}

void MVEditorView::SetToRest(MVPitch& pitch)
{
    DoCommand(new (std::nothrow) MVSetRestCommand(pScore, &pitch, true, true));
    Update();
}

// --- Slides and glissandi --------------------------------------------------

void MVEditorView::SetIndeterminateSlide(MVPitch& pitch, MVSlideType slide, MVLineType line)
{
    MVBaseNote* note = pitch.note;
    if (!note)
        return;
    // The linked edit gets the request as it is. The test for an identical mark, which turns a
    // second choice into a removal, is made here for unlinked pitches.
    if (pitch.IsLinked()) {
        SetLinkedSlide(*note, slide, line);
    } else {
        // A note has separate marks for sliding in and sliding out. The requested type picks which
        // one to compare, so choosing a slide out never removes an existing slide in.
        const bool in = slide == MVSlideInAbove || slide == MVSlideInBelow;
        MVSlideMark* mark = in ? note->Marks().slideIn : note->Marks().slideOut;
        // The type and the line style must both match for the choice to count as a removal. The
        // same slide with another line style goes to the set command and changes the style.
        if (mark && mark->type == slide && mark->lineType == line)
            DoCommand(new (std::nothrow) MVDeleteNoteMarkCommand<MVSlideMark>(pScore, mark));
        else
            DoCommand(new (std::nothrow) MVSetSlideMarkCommand(pScore, note, slide, line));
    }
    LAppUsageStatsSuccess("IndSlide");
}

// A toggle that looks for an existing slide on the pitch first. With one present it is deleted;
// without one, the score is asked for a target pitch, and if there is none the action ends with no
// command and no usage count.
void MVEditorView::SetShiftSlide(MVPitch& pitch)
{
    if (MVShiftSlide* slide = pitch.Marks().shiftSlide) {
        if (pitch.IsLinked())
            DeleteLinkedShiftSlide(pitch);
        else
            DoCommand(new (std::nothrow) MVDeleteStringSlideCommand(pScore, slide));
    } else {
        MVPitch* target = pScore->FindShiftSlideTargetPitch(pitch);
        if (!target)
            return;
        // Both ends must be linked for the slide to be repeated on the linked staves. If just one
        // of them is, the slide is made between these two pitches alone.
        if (pitch.IsLinked() && target->IsLinked())
            AddLinkedShiftSlide(pitch, *target, bShiftSlideShowSymbol);
        else
            DoCommand(MVCreateShiftSlideExecution(*pScore, bShiftSlideShowSymbol, &pitch, target));
    }
    LAppUsageStatsSuccess("ShiftSlide");
}

void MVEditorView::SetGlissando(MVPitch& pitch, MVGlissandoType type)
{
    MVPitch* target = nullptr;
    if (MVGlissando* glissando = pitch.Marks().glissando) {
        // Stops when the type is already the wanted one, and also when this pitch is not the
        // glissando's start. The mark is reached through the pitch's own marks, so it can be met
        // at a pitch that is not its start, and creating from there would run from the wrong
        // pitch.
        if (glissando->type == type || glissando->start != &pitch)
            return;
        // Changing the type keeps the existing end pitch instead of searching again, so a wavy or
        // straight choice does not move where the glissando lands.
        target = glissando->end;
    } else {
        target = pScore->FindGlissandoTargetPitch(pitch);
    }
    if (!target)
        return;
    if (pitch.IsLinked() && target->IsLinked())
        SetLinkedGlissando(pitch, *target, type);
    else
        DoCommand(MVCreateGlissandoExecution(*pScore, type, &pitch, target));
}

// There is no test for the start pitch here, in contrast to SetGlissando: a pitch whose marks hold
// the glissando is enough to remove it.
void MVEditorView::RemoveGlissando(MVPitch& pitch)
{
    MVGlissando* glissando = pitch.Marks().glissando;
    if (!glissando)
        return;
    if (pitch.IsLinked())
        DeleteLinkedGlissando(pitch, *glissando);
    else
        DoCommand(new (std::nothrow) MVDeleteGlissandoCommand(pScore, glissando));
}

// --- Grace notes -----------------------------------------------------------

bool MVEditorView::IsGraceNoteConvertible(const MVPitch& pitch) const
{
    // The note must be a normal, sounding note with a voice, and a note must follow it, because a
    // grace note needs something to lean on. The last test turns away a following rest that holds
    // pitches, but lets through a following note with no pitches.
    const MVBaseNote* note = pitch.note;
    if (!MVNoteActionIsNormal(note) || note->IsRest() || !note->GetVoice())
        return false;
    const MVBaseNote* next = note->next;
    return next && (next->pitches.IsEmpty() || !next->IsRest());
}

// One convertible head in the selection is enough for true. The conversion itself must still test
// each pitch, since the others may not qualify.
bool MVEditorView::IsSelectedConvertible()
{
    for (MVPickableIterator it(lstSelection, kMVPickableTypeNoteHead, true); it.IsValid(); it.Next()) {
        MVNoteHeadNode* head = it.GetSpecializedPtr<MVNoteHeadNode>();
        if (head && head->GetPitch() && IsGraceNoteConvertible(*head->GetPitch()))
            return true;
    }
    return false;
}

void MVEditorView::SetGraceNote(MVPitch& pitch, MVGraceNoteType type)
{
    MVBaseNote* note = pitch.note;
    if (!MVNoteActionIsNormal(note))
        return;
    // The grace note takes the step of the pitch it was asked for, so in a chord the chosen head
    // decides its height. The final argument asks for an undo group around the linked commands, as
    // no caller has opened one here.
    if (pitch.IsLinked())
        AddLinkedGraceNote(*static_cast<MVNote*>(note), type, pitch.step, true);
    else
        DoCommand(new (std::nothrow) MVAddGraceNoteCommand(pScore, static_cast<MVNote*>(note), pitch.step, type));
}

void MVEditorView::CnvtToGraceNote(MVPitch& pitch, MVGraceNoteType type)
{
    MVBaseNote* note = pitch.note;
    if (!note)
        return;
    // The direction follows from the note's class: a grace note is turned back into a normal note,
    // and the type argument plays no part in that case.
    if (note->GetNoteClassType() == MVNoteClassGraceNote) {
        auto* grace = static_cast<MVGraceNote*>(note);
        if (pitch.IsLinked())
            ConvertLinkedToNote(*grace);
        else
            DoCommand(MVConvertGraceNoteExecution(pScore, *grace));
        return;
    }
    // A grace note leans on the note after it.
    if (!note->GetVoice() || !note->next)
        return;
    if (pitch.IsLinked())
        ConvertLinkedToGraceNote(*static_cast<MVNote*>(note), type, true);
    else
        DoCommand(MVSetGraceNoteExecution(pScore, *static_cast<MVNote*>(note), type));
}

void MVEditorView::ConvertLinkedToGraceNote(MVNote& note, MVGraceNoteType type, bool group)
{
    LList<MVLinked<MVBaseNote>> linked;
    // The linked notes are collected before the first conversion, while the source note is still
    // in the form the lookup was asked about.
    pScore->GetLinkedNotes(note, linked);
    // A null name is passed when the caller, here CmConvertGraceNote, has already opened a group
    // for the whole selection. Called for one note, the group is named here so that the source and
    // its linked notes undo together.
    MVLinkedGroup scope(commandStack, group ? "Set grace note" : nullptr);
    DoCommand(MVSetGraceNoteExecution(pScore, note, type));
    for (LListIterator<MVLinked<MVBaseNote>> it(linked.GetHead()); it.IsValid(); it.Next())
        if (MVNoteActionIsNormal(it.Get()->item))
            DoCommand(MVSetGraceNoteExecution(pScore, *static_cast<MVNote*>(it.Get()->item), type));
}

void MVEditorView::AddLinkedGraceNote(MVNote& note, MVGraceNoteType type, unsigned step, bool group)
{
    LList<MVLinked<MVBaseNote>> linked;
    pScore->GetLinkedNotes(note, linked);
    MVLinkedGroup scope(commandStack, group ? "Add grace note" : nullptr);
    DoCommand(new (std::nothrow) MVAddGraceNoteCommand(pScore, &note, step, type));
    // The same step is used on each linked stave. Linked items that are null or not normal notes
    // are skipped, because the command needs an MVNote.
    for (LListIterator<MVLinked<MVBaseNote>> it(linked.GetHead()); it.IsValid(); it.Next())
        if (MVNoteActionIsNormal(it.Get()->item))
            DoCommand(new (std::nothrow)
                          MVAddGraceNoteCommand(pScore, static_cast<MVNote*>(it.Get()->item), step, type));
}

void MVEditorView::CmAddGraceNote(MVGraceNoteType type)
{
    CloseRadialMenu();
    CancelOperation();
    ResetFocus();
    MVPitch* pitch = GetContextPitch();
    if (!pitch)
        return;
    // The whole selection is used when the context head is part of it and more than one item is
    // selected. A menu opened on an unselected head acts on that head alone and leaves the
    // selection out of it.
    if (IsSelected(&pitch->links[MVPitch::kNoteHeadLink]) && nSelectionCount > 1) {
        MVLinkedGroup group(commandStack, "Add Grace Note");
        for (MVPickableIterator it(lstSelection, kMVPickableTypeNoteHead, true); it.IsValid(); it.Next()) {
            MVNoteHeadNode* head = it.GetSpecializedPtr<MVNoteHeadNode>();
            MVPitch* p = head ? head->GetPitch() : nullptr;
            if (!p || !MVNoteActionIsNormal(p->note))
                continue;
            auto* note = static_cast<MVNote*>(p->note);
            // Each selected head issues its own command with its own step, so two selected heads
            // of one chord ask for two grace notes. The linked helper is told not to open a group
            // because the one above covers the loop.
            if (p->IsLinked())
                AddLinkedGraceNote(*note, type, p->step, false);
            else
                DoCommand(new (std::nothrow) MVAddGraceNoteCommand(pScore, note, p->step, type));
        }
    } else {
        SetGraceNote(*pitch, type);
    }
    LAppUsageStatsSuccess("AddGrace");
}

void MVEditorView::CmConvertGraceNote(MVGraceNoteType type)
{
    CloseRadialMenu();
    CancelOperation();
    ResetFocus();
    MVPitch* pitch = GetContextPitch();
    if (!pitch)
        return;
    if (IsSelected(&pitch->links[MVPitch::kNoteHeadLink]) && nSelectionCount > 1) {
        // Leaves before the group is opened, so a selection with nothing to convert creates no
        // undo group and no usage count.
        if (!IsSelectedConvertible())
            return;
        // The heads first: a converted note's nodes leave the selection.
        LVector<MVPitch*> pitches;
        GetSelectedPitchGroup(pitches);
        MVLinkedGroup group(commandStack, "Create Grace Note");
        for (MVPitch* p : pitches) {
            // Tested again for each pitch at its turn. The selection may mix convertible and
            // unconvertible notes, and an earlier conversion in this loop can change the class or
            // the neighbours of a note still to come.
            if (!IsGraceNoteConvertible(*p))
                continue;
            auto* note = static_cast<MVNote*>(p->note);
            if (p->IsLinked())
                ConvertLinkedToGraceNote(*note, type, false);
            else
                DoCommand(MVSetGraceNoteExecution(pScore, *note, type));
        }
    } else {
        CnvtToGraceNote(*pitch, type);
    }
    LAppUsageStatsSuccess("CnvtGrace");
}

// --- Articulations -----------------------------------------------------------

MVGroupCommand* MVEditorView::CreateSetArticulationCommand(MVBaseNote& note, MVAccentType accent)
{
    // Builds the edit for the note and its linked notes as one group without running it, so the
    // caller can either run it directly or nest it in a larger group. The caller owns the result,
    // and null means there is nothing to change.
    auto* group = new (std::nothrow) MVGroupCommand("Set Accent");
    if (!group)
        return nullptr;
    // A command the group refuses stays with the caller, so it is deleted here; an accepted one
    // belongs to the group and must not be deleted.
    auto add = [&](MVCommand* command) {
        if (group->Add(command) == MVGroupCommand::kNotAdded)
            delete command;
    };
    LList<MVLinked<MVBaseNote>> linked;
    if (MVNoteActionIsLinked(note))
        pScore->GetLinkedNotes(note, linked);
    // Accent 0 means removing all articulations. Other values add one accent: notes that already
    // have it are passed over, and if the source note has it, nothing is added for its linked
    // notes either.
    if (static_cast<int>(accent) == 0) {
        if (!note.articulations.IsEmpty())
            add(new (std::nothrow) MVRemoveArticulationsCommand(pScore, &note));
        for (LListIterator<MVLinked<MVBaseNote>> it(linked.GetHead()); it.IsValid(); it.Next())
            if (it.Get()->item && !it.Get()->item->articulations.IsEmpty())
                add(new (std::nothrow) MVRemoveArticulationsCommand(pScore, it.Get()->item));
    } else if (!note.GetArticulationMark(accent)) {
        add(MVSetAccentExecution(pScore, &note, accent));
        for (LListIterator<MVLinked<MVBaseNote>> it(linked.GetHead()); it.IsValid(); it.Next())
            if (it.Get()->item && !it.Get()->item->GetArticulationMark(accent))
                add(MVSetAccentExecution(pScore, it.Get()->item, accent));
    }
    // An empty group would become an undo step that does nothing, so it is discarded and null is
    // returned instead.
    if (group->GetCount() == 0) {
        delete group;
        return nullptr;
    }
    return group;
}

void MVEditorView::CmSetNoteArticulation(MVAccentType accent)
{
    MVPitch* pitch = GetContextPitch();
    // Accepts 0 to 12, where 0 clears the articulations in CreateSetArticulationCommand.
    if (!pitch || !pitch->note || static_cast<int>(accent) < 0 || static_cast<int>(accent) > 12)
        return;
    LVector<MVBaseNote*> notes;
    // With selected notes, each note's own group is nested in one outer group, giving a single
    // undo step for the selection. Otherwise the context pitch's note is edited alone.
    if (GetSelectedNotes(notes, false)) {
        auto* outer = new (std::nothrow) MVGroupCommand("Set Accent");
        if (!outer)
            return;
        for (MVBaseNote* note : notes) {
            // Null comes back for a note that needs no change, so a mixed selection puts just the
            // changed notes in the outer group.
            MVGroupCommand* inner = CreateSetArticulationCommand(*note, accent);
            if (inner && outer->Add(inner) == MVGroupCommand::kNotAdded)
                delete inner;
        }
        if (outer->GetCount() == 0) {
            delete outer;
            return;
        }
        DoCommand(outer);
        return;
    }
    DoCommand(CreateSetArticulationCommand(*pitch->note, accent));
}

// --- Ties --------------------------------------------------------------------

bool MVEditorView::IsTieEnable(MVPitch* pitch)
{
    if (!pitch || !MVNoteActionIsNormal(pitch->note))
        return false;
    // An existing tie with an end can be taken away, so the action is enabled. One without an end
    // gives false at once, with no search for a new target. An untied pitch depends on whether a
    // target can be found.
    if (const MVTie* tie = pitch->Marks().tie)
        return tie->to != nullptr;
    return MVFindTieTarget(pScore, *pitch) != nullptr;
}

bool MVEditorView::IsTieMultipleEnable(MVPitch* pitch)
{
    if (!pitch || !MVNoteActionIsNormal(pitch->note))
        return false;
    for (MVPitch* p : pitch->note->pitches)
        if (IsTieEnable(p))
            return true;
    return false;
}

// Adds or removes the tie on the pitch and on each linked pitch, by the same command kind
// throughout. Callers that loop over a chord pass false for the group, as they have opened one
// around the loop.
void MVEditorView::SetLinkedTie(MVPitch& pitch, bool add, bool group)
{
    LList<MVLinked<MVPitch>> linked;
    pScore->GetLinkedPitches(pitch, linked);
    MVLinkedGroup scope(commandStack, group ? "Set Tie" : nullptr);
    // Each command is built just before it is run, so the target search for a linked pitch sees
    // the score as the earlier ties left it. Setting a tie with a null target removes it.
    auto make = [&](MVPitch& p) -> MVCommand* {
        return add ? static_cast<MVCommand*>(MVAddTieExecution(pScore, &p))
                   : new (std::nothrow) MVSetTieCommand(pScore, &p, nullptr);
    };
    DoCommand(make(pitch));
    for (LListIterator<MVLinked<MVPitch>> it(linked.GetHead()); it.IsValid(); it.Next())
        if (it.Get()->item)
            DoCommand(make(*it.Get()->item));
}

void MVEditorView::ShowTieHostTip()
{
    if (LMacWindow* window = pMainDialog->GetHostWindow())
        window->BubbleTipShow(window->GetBubbleTip(), kMVNoteActionTieTipControl,
                              "Please select a valid tie host note. A tie connects two notes with the same pitch(es).",
                              0, nullptr);
    // Counted even when there is no host window to show the tip in.
    ++nTieTipCount;
}

// Adding goes before removing. In a chord of three where one pitch is tied and the other two can
// be, the first call ties those two; the next finds nothing left to tie and removes all three. If
// there is neither a pitch to tie nor a finished tie, the user gets the tip.
void MVEditorView::ToggleTieMultiple(MVBaseNote& note)
{
    const uint64_t n = note.pitches.GetCount();
    const bool linked = MVNoteActionIsLinked(note);
    if (n == 0) {
        ShowTieHostTip();
        return;
    }
    // A pitch that already holds a tie is refused even if that tie has no end, so a new tie is
    // never laid over an existing one.
    auto canTie = [&](MVPitch* p) { return p && !p->Marks().tie && MVFindTieTarget(pScore, *p); };
    bool anyToTie = false;
    for (MVPitch* p : note.pitches)
        anyToTie = anyToTie || canTie(p);
    if (anyToTie) {
        // A single pitch needs no group of its own here: the linked helper opens one when linked,
        // and otherwise there is a single command.
        if (n == 1) {
            if (linked)
                SetLinkedTie(*note.pitches[0], true, true);
            else
                DoCommand(MVAddTieExecution(pScore, note.pitches[0]));
            return;
        }
        // The pitches first: a new tie may change what the next test finds.
        LVector<MVPitch*> targets;
        for (MVPitch* p : note.pitches)
            if (canTie(p))
                targets.Add(p);
        MVLinkedGroup group(commandStack, "Add multiple ties");
        for (MVPitch* p : targets) {
            if (linked)
                SetLinkedTie(*p, true, false);
            else
                DoCommand(MVAddTieExecution(pScore, p));
        }
        return;
    }
    bool anyTied = false;
    // Just ties with an end count as something to remove. A note whose ties all lack one therefore
    // leads to the tip.
    for (MVPitch* p : note.pitches)
        anyTied = anyTied || (p && p->Marks().tie && p->Marks().tie->to);
    if (!anyTied) {
        ShowTieHostTip();
        return;
    }
    if (n == 1) {
        if (linked)
            SetLinkedTie(*note.pitches[0], false, true);
        else
            DoCommand(new (std::nothrow) MVSetTieCommand(pScore, note.pitches[0], nullptr));
        return;
    }
    MVLinkedGroup group(commandStack, "Remove multiple ties");
    for (MVPitch* p : note.pitches) {
        // Once removal has been decided, a tie is cleared whether or not it has an end, so an
        // unfinished tie in the chord goes with the others.
        if (!p || !p->Marks().tie)
            continue;
        if (linked)
            SetLinkedTie(*p, false, false);
        else
            DoCommand(new (std::nothrow) MVSetTieCommand(pScore, p, nullptr));
    }
}

// --- Beam breaks ---------------------------------------------------------------

void MVEditorView::SetBeamBreak(unsigned value, MVPitch* pitch)
{
    // Lets -1 travel through the unsigned parameter: 4294967295 turns back into -1, a value the
    // signed beamBreak field can hold and be compared with.
    const int32_t wanted = static_cast<int32_t>(value);
    // A pitch outside the selection is edited alone. With no pitch, or a selected one, the edit
    // goes to the selected heads, and after them to the bar selection.
    if (pitch && !IsSelected(&pitch->links[MVPitch::kNoteHeadLink])) {
        if (!pitch->note || pitch->note->beamBreak == wanted)
            return;
        DoCommand(new (std::nothrow) MVSetNoteBeamBreakCommand(pScore, pitch->note, wanted));
        return;
    }
    LVector<MVBaseNote*> notes;
    bool differs = false;
    for (MVPickableIterator it(lstSelection, kMVPickableTypeNoteHead, true); it.IsValid(); it.Next()) {
        MVNoteHeadNode* head = it.GetSpecializedPtr<MVNoteHeadNode>();
        MVBaseNote* note = head && head->GetPitch() ? head->GetPitch()->note : nullptr;
        if (!note)
            continue;
        // One note that differs is enough to run the edit, and then the command is issued for all
        // collected notes, including those that already have the value.
        differs = differs || note->beamBreak != wanted;
        // Several selected heads can belong to one chord. The search keeps the note in the list
        // once, so it gets one command rather than one for each head.
        bool seen = false;
        for (MVBaseNote* n : notes)
            seen = seen || n == note;
        if (!seen)
            notes.Add(note);
    }
    if (differs) {
        MVLinkedGroup group(commandStack, "Change beam breaks");
        for (MVBaseNote* note : notes)
            DoCommand(new (std::nothrow) MVSetNoteBeamBreakCommand(pScore, note, wanted));
        return;
    }
    // Reached when no selected note differs. A selection that is not empty has then had its
    // answer, so the bars are considered just when the list is empty.
    if (!lstSelection.IsEmpty() || !HasBarSelection())
        return;
    const uint32_t first = static_cast<uint32_t>(nBarSelectionStart);
    // The second test catches wraparound: a start of -1 becomes 4294967295, and adding a count of
    // 2 gives 1, which passes the first test but is smaller than the start.
    if (first + nBarSelectionCount > pScore->barCount || first + nBarSelectionCount < first)
        return;
    auto* group = new (std::nothrow) MVGroupCommand("Change beam breaks");
    if (!group)
        return;
    for (uint32_t b = first; b < first + nBarSelectionCount; ++b)
        for (uint32_t s = 0; s < pScore->staveCount; ++s) {
            // A negative stave means the bar selection covers all staves; otherwise the other
            // staves are skipped.
            if (nBarSelectionStave >= 0 && s != static_cast<uint32_t>(nBarSelectionStave))
                continue;
            MVCell* cell = pScore->GetCell(b, s);
            if (!cell)
                continue;
            for (MVCellNoteIterator it(cell); it.IsValid(); it.Next()) {
                // No comparison with the current value is made in this path, so each note in the
                // chosen bars gets a command.
                auto* command = new (std::nothrow) MVSetNoteBeamBreakCommand(pScore, it.Get(), wanted);
                if (group->Add(command) == MVGroupCommand::kNotAdded)
                    delete command;
            }
        }
    if (group->GetCount() == 0) {
        delete group;
        return;
    }
    DoCommand(group);
}

// --- Stem and beam direction -----------------------------------------------------

// The command that turns the note's stem (or its beam) to the direction;
// null when nothing changes.
MVCommand* MVEditorView::CreateStemOrientationCommand(MVBaseNote& note, MVOrientation wanted)
{
    MVNote* first = nullptr;
    MVNote* last = nullptr;
    // A beamed note's stem follows its beam, so the request is turned into one for the whole beam,
    // given by its two end notes. If an end is not a normal note, nothing is changed.
    if (note.beam) {
        if (!MVNoteActionBeamEnds(note.beam, first, last))
            return nullptr;
        return MVSetNoteBeamOrientationExecution(pScore, first, last, wanted);
    }
    // Numbered staves count as having the stem down whatever the field says, so asking for down
    // there yields null and asking for up yields a command.
    const MVOrientation current = MVNoteActionIsNumbered(note) ? MVOrientationDown : note.stemOrientation;
    if (current == wanted)
        return nullptr;
    return new (std::nothrow) MVSetStemDirectionCommand(pScore, &note, wanted);
}

void MVEditorView::CmStemOrientation(int commandId)
{
    MVPitch* pitch = GetContextPitch();
    if (!pitch || !pitch->note)
        return;
    // Command 159 asks for down; other ids reaching this method mean up.
    const MVOrientation wanted = commandId == 159 ? MVOrientationDown : MVOrientationUp;
    LVector<MVBaseNote*> notes;
    if (GetSelectedNotes(notes, false)) {
        auto* group = new (std::nothrow) MVGroupCommand("Set Stem Direction");
        if (!group)
            return;
        for (MVBaseNote* note : notes) {
            // Null marks a note already turned the right way. Several notes of one beam each
            // produce a command for that beam, as beams are not collected first here.
            MVCommand* command = CreateStemOrientationCommand(*note, wanted);
            if (command && group->Add(command) == MVGroupCommand::kNotAdded)
                delete command;
        }
        if (group->GetCount() == 0) {
            delete group;
            return;
        }
        DoCommand(group);
        return;
    }
    DoCommand(CreateStemOrientationCommand(*pitch->note, wanted));
}

void MVEditorView::CmBeamOrientation(int commandId)
{
    // The beam can come from the context pitch's note or, with kind 10, be the context item
    // itself. A null beam from either path is turned away by MVNoteActionBeamEnds.
    const MVBeam* beam = nullptr;
    if (MVPitch* pitch = GetContextPitch())
        beam = pitch->note ? pitch->note->beam : nullptr;
    else if (nContextItemKind == 10)
        beam = static_cast<const MVBeam*>(pContextItem);
    MVNote* first = nullptr;
    MVNote* last = nullptr;
    if (!MVNoteActionBeamEnds(beam, first, last))
        return;
    // Focus is dropped once the beam is known to be usable, so a request that fails the test
    // leaves the focus alone.
    ResetFocus();
    pFocusLink = nullptr;
    // Command 162 gives up, 163 gives down, and other ids return the beam to automatic.
    const MVOrientation o = commandId == 162 ? MVOrientationUp : commandId == 163 ? MVOrientationDown : MVOrientationAuto;
    DoCommand(MVSetNoteBeamOrientationExecution(pScore, first, last, o));
}

void MVEditorView::CmSelectedChangeOrientation()
{
    if (!pScore || (nSelectionCount == 0 && !HasBarSelection()))
        return;
    LVector<MVBaseNote*> notes;
    LVector<MVSlur*> slurs;
    LVector<MVTie*> ties;
    // Notes, slurs and ties are collected before the first command runs, from either the selected
    // items or the cells of the selected bars, so the edits do not disturb the walk.
    if (!HasBarSelection()) {
        GetListSelectedNotes(notes, false);
        GetListSelectedSlurs(slurs);
        GetListSelectedTies(ties);
    } else {
        const uint32_t first = static_cast<uint32_t>(nBarSelectionStart);
        for (uint32_t b = first; b < first + nBarSelectionCount && b < pScore->barCount; ++b)
            for (uint32_t s = 0; s < pScore->staveCount; ++s) {
                if (nBarSelectionStave >= 0 && s != static_cast<uint32_t>(nBarSelectionStave))
                    continue;
                if (MVCell* cell = pScore->GetCell(b, s)) {
                    GetNotesFromCell(*cell, notes, false);
                    GetSlursFromCell(*cell, slurs);
                    GetTiesFromCell(*cell, ties);
                }
            }
    }
    // Leaves before the undo group opens when the selection holds nothing that can be turned.
    if (notes.IsEmpty() && slurs.IsEmpty() && ties.IsEmpty())
        return;
    MVLinkedGroup group(commandStack, "Change selection orientation");
    LVector<const MVBeam*> beams;
    for (MVBaseNote* note : notes) {
        if (!note->beam) {
            const MVOrientation o =
                MVNoteActionIsNumbered(*note) ? MVOrientationUp : MVNoteActionFlip(note->stemOrientation);
            DoCommand(new (std::nothrow) MVSetStemDirectionCommand(pScore, note, o));
            continue;
        }
        // Notes under one beam share it, so each beam is noted once. Flipping it for each of its
        // notes would turn it back again: two selected notes would leave it where it began.
        bool seen = false;
        for (const MVBeam* b : beams)
            seen = seen || b == note->beam;
        if (!seen)
            beams.Add(note->beam);
    }
    // The directions the user set flip; the layout's own choices (kept in
    // the same fields) stay automatic.
    for (const MVBeam* beam : beams) {
        MVNote* first = nullptr;
        MVNote* last = nullptr;
        // The stored field decides whether the user set the direction, while GetBeamOrientation
        // supplies the one to flip. The beam's first note speaks for the whole beam.
        if (MVNoteActionBeamEnds(beam, first, last) && first->beamOrientation != MVOrientationAuto)
            DoCommand(MVSetNoteBeamOrientationExecution(pScore, first, last,
                                                        MVNoteActionFlip(first->GetBeamOrientation())));
    }
    for (MVTie* tie : ties)
        if (tie->bOrientationSet)
            DoCommand(new (std::nothrow) MVSetTieOrientationCommand(pScore, tie, MVNoteActionFlip(tie->orientation)));
    for (MVSlur* slur : slurs)
        if (slur->bPlacementSet)
            DoCommand(new (std::nothrow) MVSetSlurOrientationCommand(pScore, slur, MVNoteActionFlip(slur->placement)));
}

// --- Voices --------------------------------------------------------------------

void MVEditorView::GetSelectedPitchGroup(LVector<MVPitch*>& pitches)
{
    // Reserves by the number of selected items, which may be more than the number of heads added.
    // Pitches already in the list are kept.
    pitches.SetArrayCapacity(pitches.GetCount() + nSelectionCount);
    for (MVPickableIterator it(lstSelection, kMVPickableTypeNoteHead, true); it.IsValid(); it.Next()) {
        MVNoteHeadNode* head = it.GetSpecializedPtr<MVNoteHeadNode>();
        if (head && head->GetPitch())
            pitches.Add(head->GetPitch());
    }
}

void MVEditorView::GetSelectedPitchGroup(unsigned first, unsigned count, unsigned stave, LVector<MVPitch*>& pitches)
{
    // Checks the last bar, first + count - 1. With 5 bars, first 3 and count 2 give 4, which is
    // accepted; count 3 gives 5, which is refused. The count is tested for 0 beforehand because
    // the subtraction relies on it, and the final comparison catches wraparound.
    if (!pScore || count == 0 || first + count - 1 >= pScore->barCount || first + count - 1 < first)
        return;
    for (unsigned b = first; b < first + count; ++b)
        for (uint32_t s = 0; s < pScore->staveCount; ++s) {
            // All bits set is the value for every stave. It is what a stave of -1 becomes when
            // SetVoiceSelected casts it to unsigned.
            if (stave != ~0u && s != stave)
                continue;
            if (MVCell* cell = pScore->GetCell(b, s))
                for (MVCellPitchIterator it(cell); it.IsValid(); it.Next())
                    pitches.Add(it.Get());
        }
}

void MVEditorView::SetLinkedVoice(MVPitch& pitch, unsigned voice, bool group)
{
    LList<MVLinked<MVPitch>> linked;
    pScore->GetLinkedPitches(pitch, linked);
    // Named when called for one pitch from SetVoiceFocused. SetVoiceSelected passes false because
    // its own group is already open around the loop.
    MVLinkedGroup scope(commandStack, group ? "Change Voice of Selection" : nullptr);
    DoCommand(MVSetVoiceNoteExecution(pScore, &pitch, voice));
    for (LListIterator<MVLinked<MVPitch>> it(linked.GetHead()); it.IsValid(); it.Next())
        if (it.Get()->item)
            DoCommand(MVSetVoiceNoteExecution(pScore, it.Get()->item, voice));
}

void MVEditorView::SetVoiceSelected(unsigned voice)
{
    // Voices are counted from 0, so 0 to 3 are accepted.
    if (voice > 3 || !pScore)
        return;
    // The pitches are copied out of the selection before any voice changes, so the loop below does
    // not depend on the selection staying as it was.
    LVector<MVPitch*> pitches;
    if (!HasBarSelection())
        GetSelectedPitchGroup(pitches);
    else
        GetSelectedPitchGroup(static_cast<unsigned>(nBarSelectionStart), nBarSelectionCount,
                              static_cast<unsigned>(nBarSelectionStave), pitches);
    // A name is needed once more than one command may follow: two or more pitches, or a single
    // linked pitch whose counterparts change with it. One unlinked pitch is a single command and
    // gets a null name.
    const bool grouped = pitches.GetCount() >= 2 || (pitches.GetCount() == 1 && pitches[0]->IsLinked());
    {
        // The inner block fixes the order of closing: the group ends first, then the batch, as
        // locals are destroyed in reverse order, and both are done before the selection is
        // cleared.
        MVBatchRoad batch(*this);
        MVLinkedGroup group(commandStack, grouped ? "Change Voice of Selection" : nullptr);
        for (MVPitch* pitch : pitches) {
            if (pitch->IsLinked())
                SetLinkedVoice(*pitch, voice, false);
            else
                DoCommand(MVSetVoiceNoteExecution(pScore, pitch, voice));
        }
    }
    Deselect(false);
}

// Acts on the context pitch alone and, unlike SetVoiceSelected, leaves the selection in place.
void MVEditorView::SetVoiceFocused(unsigned voice)
{
    MVPitch* pitch = GetContextPitch();
    if (!pitch || voice > 3)
        return;
    if (pitch->IsLinked())
        SetLinkedVoice(*pitch, voice, true);
    else
        DoCommand(MVSetVoiceNoteExecution(pScore, pitch, voice));
}
