/*
 * Drags a group of pitches with the mouse: sideways it moves the clicked note and pushes its
 * neighbours in the voice, up and down it shifts the pitches of the group. Start records the
 * positions and pitch values that the later steps rely on, so it has to run first. EvMouseMove
 * edits the score live; it works out the horizontal result afresh from those records, but applies
 * vertical movement as a difference from the current state. Finish turns the result into undoable
 * commands and carries it over to linked pitches and notes, while Cancel writes the recorded
 * values back.
 */
#include "app/tools/MVMoveMultiplePitchOperation.h"

#include <cmath>
#include <new>

#include "app/commands/MVLinkedGroup.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/model/MVTranspose.h"
#include "app/tools/MVToolHost.h"
#include "mac/windows/LKeyHandler.h"

namespace {

// Stores one offset per pitch, with 0 for a null pitch, so that an index in the list matches the
// same index in note.pitches when GroupRestore reads it back.
void GroupCaptureOffsets(const MVBaseNote& note, LVector<float>& out)
{
    out.SetCount(0);
    for (const MVPitch* p : note.pitches)
        out.Add(p ? p->accidentalOffset : 0.0f);
}

// Puts a note back at its recorded position and accidental offsets. The loop stops at the shorter
// of the two lists, so a differing pitch count can't read past either one.
void GroupRestore(MVScore& score, MVMovePitchOperation::NoteRecord& record)
{
    MVNote& note = *record.note;
    score.SetNotePosition(&note, record.startX);
    for (uint64_t i = 0; i < note.pitches.GetCount() && i < record.accidentalOffsets.GetCount(); ++i)
        if (MVPitch* p = note.pitches[i]) {
            p->accidentalOffset = record.accidentalOffsets[i];
            p->link.Dirty();
            score.bLayoutDirty = true;
        }
}

} // namespace

// Returns null when memory runs out. The constructor has not run in that case, so the caller's
// list still holds its pitches.
MVOperation* MVCreateMovePitchGroupOperation(LVector<MVPitch*>& pitches, MVPitch* clicked)
{
    return new (std::nothrow) MVMoveMultiplePitchOperation(pitches, clicked);
}

MVMoveMultiplePitchOperation::MVMoveMultiplePitchOperation(LVector<MVPitch*>& selected, MVPitch* clicked)
    : pitches(static_cast<LVector<MVPitch*>&&>(selected)), clickedPitch(clicked)
{
    // The caller's list has been moved from; zeroing its count leaves it empty whatever the move
    // left behind.
    selected.SetCount(0);
}

// Measures where the note was grabbed and records the whole voice, not just the clicked note,
// because a sideways drag can push any of its neighbours.
MVOperationState MVMoveMultiplePitchOperation::Start()
{
    if (!pView || !pView->GetScore() || !clickedPitch || !clickedPitch->note || !clickedPitch->note->GetVoice())
        return MVOperationCancelled;
    MVScore& score = *pView->GetScore();
    MVBaseNote& note = *clickedPitch->note;
    MVCell* cell = note.GetCell();
    if (!cell || !cell->bar || !cell->stave)
        return MVOperationCancelled;
    const float unit = score.staveHeight;
    // The distance from cursor to note in stave heights, added back on each move so the note
    // doesn't jump to the cursor. With the note at 2.0 and the cursor at 2.1 it is -0.1; a cursor
    // at 2.6 then gives a target of 2.5.
    grabOffsetX = note.GetBarPosition() - (pView->GetCursor().x - MVMoveBodyStartX(score, *cell)) / unit;
    grabOffsetY =
        MVPitchStaveHeightFromPosition(clickedPitch) - (pView->GetCursor().y - MVMoveCellY(score, *cell)) / unit;
    records.SetCount(0);
    dragRecord = 0;
    for (LListIterator<MVNote> it(note.GetVoice()->notes.GetHead()); it.IsValid(); it.Next()) {
        MVMovePitchOperation::NoteRecord record;
        record.note = it.Get();
        record.startX = it.Get()->position;
        GroupCaptureOffsets(*it.Get(), record.accidentalOffsets);
        // The dragged note counts as changed from the outset, so its record is restored and saved
        // even if the drag turns out to be purely vertical.
        if (it.Get() == &note) {
            record.changed = true;
            dragRecord = records.GetCount();
        }
        records.Add(record);
    }
    // A clicked grace note has no record of its own to drag, so the index is set one past the end.
    if (note.GetNoteClassType() != MVNoteClassNote)
        dragRecord = records.GetCount();
    // These are the values from before the drag; Cancel restores from them and Finish hands them
    // to the undo command.
    pitchValues.Clear();
    for (MVPitch* pitch : pitches) {
        if (!pitch)
            continue;
        auto* entry = new (std::nothrow) MVPairListable<MVPitch*, MVPitchValueData>(
            pitch, MVPitchValueData{pitch->step, pitch->tabPosition, pitch->staffPosition});
        if (entry)
            pitchValues.AddTail(entry);
    }
    return MVOperationContinue;
}

MVOperationState MVMoveMultiplePitchOperation::EvMouseMove()
{
    if (!pView || !pView->GetScore() || !clickedPitch || !clickedPitch->note)
        return MVOperationCancelled;
    MVScore& score = *pView->GetScore();
    MVBaseNote& note = *clickedPitch->note;
    MVCell* cell = note.GetCell();
    if (!cell || !cell->stave)
        return MVOperationCancelled;
    const float unit = score.staveHeight;
    const float x = (pView->GetCursor().x - MVMoveBodyStartX(score, *cell)) / unit;
    const float y = (pView->GetCursor().y - MVMoveCellY(score, *cell)) / unit;
    ChangeXPosition(note, x);
    const MVStave& stave = *cell->stave;
    const int target = MVMoveTargetPosition(stave, y + grabOffsetY);
    // Measured from the clicked pitch's present staff position, not the one at the start, so each
    // move passes on only the step still to be made.
    const int delta = target - clickedPitch->staffPosition;
    bool vertical = false;
    // On a standard stave one position is enough to move. On tablature a string spans two
    // positions, so a difference of 1 is ignored, and the clicked pitch must be playable at the
    // new place before the group moves.
    if (stave.staffType == MVStaffTypeStandard)
        vertical = target != clickedPitch->staffPosition;
    else if (stave.staffType == MVStaffTypeTablature)
        vertical = std::abs(delta) >= 2 &&
                   MVIsPitchValidOnTabStavePosition(clickedPitch, clickedPitch->tabPosition + delta);
    if (vertical) {
        moved = true;
        ChangeYPosition(delta);
    }
    // Once set, moved stays set for the rest of the drag, so coming back to the starting point
    // still commits and redraws the restored positions.
    if (moved) {
        score.CommitChange();
        pView->UpdateScene();
    }
    return MVOperationContinue;
}

// Places the dragged note under the cursor and keeps at least 0.425 between it and the neighbours
// it meets, pushing them along and then sliding the row back if it leaves the bar.
void MVMoveMultiplePitchOperation::ChangeXPosition(MVBaseNote& base, float cursorX)
{
    MVScore& score = *pView->GetScore();
    // Every move starts again from the recorded positions. Without this, neighbours pushed by an
    // earlier move would stay displaced when the cursor comes back.
    for (MVMovePitchOperation::NoteRecord& record : records)
        if (record.changed && record.note)
            GroupRestore(score, record);
    if (base.GetNoteClassType() != MVNoteClassNote)
        return; // a grace note keeps its place
    MVNote& note = static_cast<MVNote&>(base);
    MVCell* cell = note.GetCell();
    if (!cell || !cell->bar || !note.voice)
        return;
    const float target = cursorX + grabOffsetX;
    if (std::fabs(target - note.position) < 0.0001f)
        return;
    moved = true;
    const float rightLimit = cell->bar->bodyWidth + cell->bar->extraWidth - 0.4f;
    // The new places are worked out in a separate list and written to the score only at the end,
    // so the comparisons use the positions as restored above.
    LVector<MVNote*> notes;
    LVector<float> positions;
    for (LListIterator<MVNote> it(note.voice->notes.GetHead()); it.IsValid(); it.Next()) {
        notes.Add(it.Get());
        positions.Add(it.Get()->position);
    }
    const uint64_t count = notes.GetCount();
    uint64_t h = 0;
    while (h < count && notes[h] != &note)
        ++h;
    if (h == count)
        return;
    // Flags a pushed neighbour so that the next move restores it and Finish includes its starting
    // position in the undo data.
    auto mark = [&](uint64_t k) {
        for (MVMovePitchOperation::NoteRecord& record : records)
            if (record.note == notes[k])
                record.changed = true;
    };
    // Rightward, with notes at 1.0, 2.0 and 2.3: dragging the first to 1.8 pushes the second to
    // 2.225 and the third to 2.65.
    if (target > positions[h]) {
        positions[h] = target;
        for (uint64_t k = h + 1; k < count; ++k)
            if (positions[k] < positions[k - 1] + 0.425f) {
                positions[k] = positions[k - 1] + 0.425f;
                mark(k);
            }
        // If the limit is 2.6 and the last note reached 2.65, the shift is 0.0501, giving 1.7499,
        // 2.1749 and 2.5999. Notes before the dragged one are left alone.
        if (positions[count - 1] > rightLimit) {
            const float shift = positions[count - 1] - (rightLimit - 0.0001f);
            for (uint64_t k = h; k < count; ++k) {
                positions[k] -= shift;
                mark(k);
            }
        }
    } else {
        positions[h] = target;
        // Walks from the left neighbour down to index 0; testing before the decrement keeps the
        // unsigned counter from wrapping inside the loop.
        for (uint64_t k = h; k-- > 0;)
            if (positions[k] > positions[k + 1] - 0.425f) {
                positions[k] = positions[k + 1] - 0.425f;
                mark(k);
            }
        // With notes at 0.5, 1.0 and 2.0, dragging the last to 1.2 pushes the others to 0.775 and
        // 0.35. The first is below 0.4, so all three slide right by 0.0501 to 0.4001, 0.8251 and
        // 1.2501.
        if (positions[0] < 0.4f) {
            const float shift = 0.4001f - positions[0];
            for (uint64_t k = 0; k <= h; ++k) {
                positions[k] += shift;
                mark(k);
            }
        }
    }
    for (uint64_t k = 0; k < count; ++k)
        score.SetNotePosition(notes[k], positions[k]);
}

// Applies the clicked pitch's delta to each pitch by the rules of its own stave and clef. Rests
// and pitches that can't take the new string are passed over while the others still move.
void MVMoveMultiplePitchOperation::ChangeYPosition(int delta)
{
    MVScore& score = *pView->GetScore();
    for (MVPitch* pitch : pitches) {
        if (!pitch || !pitch->note || pitch->note->IsRest())
            continue;
        const MVCell* cell = pitch->note->GetCell();
        if (!cell || !cell->stave)
            continue;
        if (cell->stave->staffType == MVStaffTypeTablature) {
            if (std::abs(delta) <= 1)
                continue;
            const int p = pitch->tabPosition + delta;
            // Two positions make one string, so position 4 moved by 2 is 6, string index 3, which
            // needs at least four lines. The test for p >= 0 is needed as well, since -1 / 2 is 0
            // and would pass the line test.
            if (p >= 0 && static_cast<uint32_t>(p / 2) < cell->stave->lineCount &&
                MVIsPitchValidOnTabStavePosition(pitch, p)) {
                pitch->tabPosition = p;
                score.bLayoutDirty = true;
                // The step is passed back unchanged: on tablature the drag changes the string, not
                // the pitch.
                score.SetPitchValue(pitch, pitch->step);
            }
        } else if (cell->stave->staffType == MVStaffTypeStandard) {
            // Turns a staff position into a step by taking out the clef's offset, then holds it
            // within 0 to 74; a result of 80 becomes 74.
            int step = pitch->staffPosition + delta - MVClefStepOffset(cell->clef) + 35;
            step = step < 0 ? 0 : step > 74 ? 74 : step;
            score.SetPitchValue(pitch, static_cast<uint32_t>(step));
        }
    }
}

// Restores pitches first, then the notes flagged as changed. It also serves Finish when no command
// could be made. The drag state is dropped only if something had moved.
void MVMoveMultiplePitchOperation::Cancel()
{
    if (!pView || !pView->GetScore())
        return;
    MVScore& score = *pView->GetScore();
    for (auto* entry = pitchValues.GetHead(); entry; entry = entry->next) {
        MVPitch* pitch = entry->first;
        if (!pitch)
            continue;
        pitch->tabPosition = entry->second.tabString;
        score.SetPitchValue(pitch, entry->second.step);
    }
    for (MVMovePitchOperation::NoteRecord& record : records)
        if (record.changed && record.note)
            GroupRestore(score, record);
    score.bLayoutDirty = true;
    score.CommitChange();
    pView->UpdateScene();
    if (moved) {
        moved = false;
        clickedPitch = nullptr;
        pitches.SetCount(0);
        pitchValues.Clear();
    }
}

// Pairs each linked pitch of the group with its counterparts elsewhere. Counterparts that are
// themselves selected are left out, because the drag has already moved them.
void MVMoveMultiplePitchOperation::GetMovePitchPair(MVScore& score, LList<MVPairListable<MVPitch*, MVPitch*>>& pairs)
{
    for (MVPitch* pitch : pitches) {
        if (!pitch || !pitch->IsLinked())
            continue;
        LList<MVLinked<MVPitch>> linked;
        score.GetLinkedPitches(*pitch, linked);
        for (MVLinked<MVPitch>* entry = linked.GetHead(); entry; entry = entry->next) {
            bool selected = false;
            for (MVPitch* p : pitches)
                selected = selected || p == entry->item;
            if (!selected && entry->item)
                if (auto* pair = new (std::nothrow) MVPairListable<MVPitch*, MVPitch*>(pitch, entry->item))
                    pairs.AddTail(pair);
        }
    }
}

// Pairs the notes the drag moved or pushed with their counterparts on linked staves. Only entries
// of the plain note class are taken, which is what makes the cast to MVNote valid.
void MVMoveMultiplePitchOperation::GetMoveNotePair(MVScore& score, LList<MVPairListable<MVNote*, MVNote*>>& pairs)
{
    for (const MVMovePitchOperation::NoteRecord& record : records) {
        const MVCell* cell = record.changed && record.note ? record.note->GetCell() : nullptr;
        if (!cell || !cell->stave || cell->stave->linkedStaves.IsEmpty())
            continue;
        LList<MVLinked<MVBaseNote>> linked;
        score.GetLinkedNotes(*record.note, linked);
        for (MVLinked<MVBaseNote>* entry = linked.GetHead(); entry; entry = entry->next)
            if (entry->item && entry->item->GetNoteClassType() == MVNoteClassNote)
                if (auto* pair = new (std::nothrow)
                        MVPairListable<MVNote*, MVNote*>(record.note, static_cast<MVNote*>(entry->item)))
                    pairs.AddTail(pair);
    }
}

// Copies the new steps and positions to the linked items as a command of its own. It reads them
// from the first of each pair, so the drag must be in effect in the score when this runs.
void MVMoveMultiplePitchOperation::MoveLinkedPairs(LList<MVPairListable<MVPitch*, MVPitch*>>& pitchPairs,
                                                   LList<MVPairListable<MVNote*, MVNote*>>& notePairs)
{
    MVScore& score = *pView->GetScore();
    PitchValues values;
    for (auto* pair = pitchPairs.GetHead(); pair; pair = pair->next) {
        MVPitch* linked = pair->second;
        auto* entry = new (std::nothrow) MVPairListable<MVPitch*, MVPitchValueData>(
            linked, MVPitchValueData{linked->step, linked->tabPosition, linked->staffPosition});
        // A pitch whose old value couldn't be stored is skipped, so no linked pitch changes
        // without an undo entry. The snapshot array below follows the same rule: if it can't be
        // allocated, no linked note moves.
        if (!entry)
            continue;
        values.AddTail(entry);
        score.SetPitchValue(linked, pair->first->step);
        // No staff position is a string: the layout finds the one it plays on.
        linked->tabPosition = -1;
        score.bLayoutDirty = true;
    }
    unsigned count = 0;
    for (auto* pair = notePairs.GetHead(); pair; pair = pair->next)
        ++count;
    LArray<MVMovePitchCommandSnapshot> snapshots;
    if (count && !snapshots.SetArrayCapacity(count))
        count = 0;
    unsigned at = 0;
    for (auto* pair = notePairs.GetHead(); pair && at < count; pair = pair->next) {
        MVMovePitchCommandSnapshot& snapshot = snapshots.Get()[at++];
        snapshot.note = pair->second;
        snapshot.position = pair->second->position;
        GroupCaptureOffsets(*pair->second, snapshot.accidentalOffsets);
        score.SetNotePosition(pair->second, pair->first->position);
    }
    pView->AddCommand(MVMovePitchGroupUndo(score, values, snapshots, at));
}

// Ends the drag. Without movement it only adjusts the selection and adds no command; otherwise it
// records the move for undo and clears the drag state.
void MVMoveMultiplePitchOperation::Finish()
{
    if (!pView || !pView->GetScore())
        return;
    MVScore& score = *pView->GetScore();
    if (!moved) {
        // A click: the clicked head alone, unless Control keeps the group.
        if (LKeyHandler::IsKeyPressed(LKey(kLKeyControl)))
            return;
        if (pView->HasSelectedNodes() || (pView->GetBarSelectionStart() != -1 && pView->GetBarSelectionCount()))
            pView->Deselect(false);
        pView->UpdateFocus();
        if (pView->GetLiveNode(pView->GetFocusLink()))
            pView->Select(pView->GetFocusLink());
        else if (clickedPitch)
            pView->Select(&clickedPitch->links[MVPitch::kNoteHeadLink]);
        return;
    }
    unsigned changed = 0;
    for (const MVMovePitchOperation::NoteRecord& record : records)
        changed += record.changed && record.note ? 1 : 0;
    LArray<MVMovePitchCommandSnapshot> snapshots;
    if (changed && !snapshots.SetArrayCapacity(changed))
        changed = 0;
    unsigned at = 0;
    for (MVMovePitchOperation::NoteRecord& record : records) {
        if (!record.changed || !record.note || at >= changed)
            continue;
        MVMovePitchCommandSnapshot& snapshot = snapshots.Get()[at++];
        snapshot.note = record.note;
        // ChangeXPosition keeps the notes inside their bar, so there is no bar shift to record.
        snapshot.barShift = 0;
        snapshot.position = record.startX;
        snapshot.accidentalOffsets = static_cast<LVector<float>&&>(record.accidentalOffsets);
    }
    // Built while the score still shows the moved state, with the starting values passed in.
    MVCommand* command = MVMovePitchGroupUndo(score, pitchValues, snapshots, at);
    if (!command) {
        Cancel();
        return;
    }
    // The links are looked up with the score back in its state from before the drag. Execute then
    // replays the move, so MoveLinkedPairs reads the new values through the stored pointers.
    command->Undo();
    LList<MVPairListable<MVPitch*, MVPitch*>> pitchPairs;
    LList<MVPairListable<MVNote*, MVNote*>> notePairs;
    GetMovePitchPair(score, pitchPairs);
    GetMoveNotePair(score, notePairs);
    command->Execute();
    if (!pitchPairs.IsEmpty() || !notePairs.IsEmpty()) {
        // The group object has to exist before the first command is added and last until the
        // linked one is in, so that both are added within its scope, the drag first.
        MVLinkedGroup group(pView->GetCommandStack(), command->GetName());
        pView->AddCommand(command);
        MoveLinkedPairs(pitchPairs, notePairs);
    } else {
        pView->AddCommand(command);
    }
    if (pView->GetBarSelectionStart() != -1 && pView->HasSelectedNodes())
        pView->Deselect(true);
    score.CommitChange();
    pView->UpdateScene();
    clickedPitch = nullptr;
    pitches.SetCount(0);
    pitchValues.Clear();
    moved = false;
}
