/*
 * Splitting runs in two phases: the first Execute inserts a stave and walks the old one, only
 * recording what each note gives up and what replaces it. The records are then applied by
 * attaching new notes, moving tuplet ends and detaching old notes. Undo applies the same records
 * with the two lists exchanged, and a later Execute reuses them without walking the music again. A
 * note or pitch in the records belongs to the score while attached and to the command while
 * detached, which decides what the destructor frees.
 */
#include "app/commands/MVSplitStaffCommand.h"

#include <new>

#include "app/commands/MVStaveCommands.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVTuplet.h"

void MVSplitStaffData::AddPitchData(MVPitch* pitch)
{
    if (pitch)
        pitches.Add(pitch);
}

MVSplitStaffCommand::MVSplitStaffCommand(MVScore* score, MVStave* stave, uint32_t splitPoint)
    : m_score(score), m_stave(stave), m_splitPoint(splitPoint)
{
}

// Held notes go before m_insert, since the notes in m_added point to voices of the stave that
// m_insert destroys. Deleting a record frees only the record, not its note or pitches.
MVSplitStaffCommand::~MVSplitStaffCommand()
{
    // What is out of the score in the present state is the command's.
    DestroyHeld(m_executed ? m_removed : m_added);
    for (MVSplitStaffData* record : m_added)
        delete record;
    for (MVSplitStaffData* record : m_removed)
        delete record;
    // Deleted undone, it destroys the stave it holds.
    delete m_insert;
}

void MVSplitStaffCommand::DestroyHeld(LVector<MVSplitStaffData*>& records)
{
    if (!m_score)
        return;
    for (MVSplitStaffData* record : records) {
        // A pitch with a note is in use in the score and is left alone, so only detached ones are
        // destroyed.
        for (MVPitch* pitch : record->pitches)
            if (pitch && !pitch->note)
                m_score->DestroyPitch(pitch);
        record->pitches.SetCount(0);
        // A note that only gave or took pitches stays in the score.
        if (record->voice && record->note && !record->note->voice)
            m_score->DestroyNote(record->note);
        record->note = nullptr;
    }
}

void MVSplitStaffCommand::Execute()
{
    if (!m_score || !m_stave)
        return;
    // Only the first run builds records. A redo brings the inserted stave back and relies on the
    // voices the records point to.
    if (!m_insert) {
        MVPart* part = m_stave->part;
        const uint32_t place = part ? part->FindStave(m_stave) : kMVIndexNone;
        if (place == kMVIndexNone)
            return;
        m_insert = new (std::nothrow)
            MVInsertStaveCommand(m_score, part, static_cast<int>(place + 1), MVStaffTypeStandard);
        if (!m_insert)
            return;
        m_insert->Execute();
        MVStave* made = place + 1 < part->staveCount ? part->staves[place + 1] : nullptr;
        if (!made || made == m_stave)
            return;
        SpliStaff(m_stave, made);
    } else {
        m_insert->Execute();
    }
    // Additions come first so that the rests already stand in their voices when UpdateTuplets
    // makes them tuplet ends. Removal comes last, when no recorded tuplet still ends on a leaving
    // note.
    AddSplitNotes(m_added);
    UpdateTuplets();
    RemoveSplitNotes(m_removed);
    m_executed = true;
}

void MVSplitStaffCommand::Undo()
{
    // Without a completed Execute there is nothing to take back. The stave leaves last, after its
    // notes have been detached from its voices.
    if (!m_score || !m_insert || !m_executed)
        return;
    AddSplitNotes(m_removed);
    UpdateTuplets();
    RemoveSplitNotes(m_added);
    m_insert->Undo();
    m_executed = false;
}

void MVSplitStaffCommand::SpliStaff(MVStave* stave, MVStave* newStave)
{
    for (uint32_t b = 0; b < m_score->barCount; ++b) {
        MVCell* cell = m_score->GetCell(b, stave->index);
        MVCell* newCell = m_score->GetCell(b, newStave->index);
        if (!cell || !newCell)
            continue;
        if (b == 0)
            m_score->SetClef(newCell, MVClefBass, false, nullptr);
        // SplitNote attaches and detaches nothing, so the list being walked, and its next
        // pointers, stay unchanged.
        for (uint32_t v = 0; v < MVCell::kVoiceCount; ++v)
            for (MVNote* note = cell->voices[v].notes.GetHead(); note; note = static_cast<MVNote*>(note->next))
                SplitNote(note, &cell->voices[v], &newCell->voices[v]);
    }
}

// On success m_added owns the record. On failure both objects are deleted and null is returned, so
// callers must test the result before using its note.
MVSplitStaffData* MVSplitStaffCommand::AddRest(const MVNote& note, MVVoice* voice)
{
    MVSplitStaffData* record = new (std::nothrow) MVSplitStaffData;
    MVNote* rest = record ? MVScore::CreateRest() : nullptr;
    if (!rest || !m_added.Add(record)) {
        delete rest;
        delete record;
        return nullptr;
    }
    rest->noteType = note.noteType;
    rest->dots = note.dots;
    rest->position = note.position;
    // A hidden rest's copy stays hidden; the rest left for a note is shown.
    rest->bInvisible = note.IsInvisibleRest();
    record->note = rest;
    record->voice = voice;
    return record;
}

void MVSplitStaffCommand::SplitNote(MVNote* note, MVVoice* voice, MVVoice* newVoice)
{
    if (!note)
        return;
    if (note->IsRest()) {
        AddRest(*note, newVoice);
        return;
    }
    MVSplitStaffData* removed = new (std::nothrow) MVSplitStaffData;
    if (!removed)
        return;
    removed->note = note;
    MVSplitStaffData* added = nullptr;
    uint64_t moved = 0;
    for (MVPitch* pitch : note->pitches) {
        // The split point itself stays: with 60, pitches 48 and 55 move and 60 and 64 remain.
        if (!pitch || MVComputePitchSemitone(pitch, 0) >= m_splitPoint)
            continue;
        // The new stave gets a copy while the original pitch is kept in the removed record, so
        // undo reattaches the very same object.
        MVPitch* copy = MVScore::CreatePitch(pitch->step, pitch->accidental, kMVDefaultVelocity);
        if (!copy)
            continue;
        // The new note is made at the first low pitch, and further low pitches of the chord join
        // it.
        if (!added) {
            added = new (std::nothrow) MVSplitStaffData;
            MVNote* made = added ? MVScore::CreateNote() : nullptr;
            if (!made || !m_added.Add(added)) {
                delete made;
                delete added;
                added = nullptr;
                m_score->DestroyPitch(copy);
                break;
            }
            made->noteType = note->noteType;
            made->dots = note->dots;
            made->position = note->position;
            added->note = made;
            added->voice = newVoice;
        }
        added->AddPitchData(copy);
        removed->AddPitchData(pitch);
        ++moved;
    }
    // Nothing moved, so the new stave gets a rest of the same length to fill the note's time.
    if (moved == 0) {
        delete removed;
        AddRest(*note, newVoice);
        return;
    }
    // A chord of 48 and 55 split at 60 moves 2 of 2 and leaves its voice. With 64 added it moves 2
    // of 3, and the record's voice stays null, so only the pitches leave.
    if (moved == note->pitches.GetCount()) {
        // The whole note leaves; a rest keeps its time and its place in
        // its tuplets.
        removed->voice = voice;
        if (MVSplitStaffData* rest = AddRest(*note, voice)) {
            CheckTupletFirstNote(note, rest->note);
            CheckTupletLastNote(note, rest->note);
        }
    }
    if (!m_removed.Add(removed)) {
        // Out of memory the note keeps its pitches; the copies still go.
        delete removed;
    }
}

void MVSplitStaffCommand::CheckTupletFirstNote(MVNote* note, MVNote* rest)
{
    LVector<MVTuplet*> tuplets;
    m_score->GetTupletHierarchy(*note, tuplets, true);
    for (MVTuplet* tuplet : tuplets)
        if (tuplet && tuplet->last)
            m_tuplets.Add(TupletBoundary{tuplet, rest, tuplet->last});
}

// A tuplet may lose both end notes, so an entry made by CheckTupletFirstNote is completed instead
// of adding a second one. If A and C of a triplet A B C leave, the entry goes from {rest A, C} to
// {rest A, rest C}.
void MVSplitStaffCommand::CheckTupletLastNote(MVNote* note, MVNote* rest)
{
    LVector<MVTuplet*> tuplets;
    m_score->GetTupletHierarchy(*note, tuplets, false);
    for (MVTuplet* tuplet : tuplets) {
        if (!tuplet || !tuplet->first)
            continue;
        bool found = false;
        for (TupletBoundary& boundary : m_tuplets)
            if (boundary.tuplet == tuplet) {
                boundary.last = rest;
                found = true;
            }
        if (!found)
            m_tuplets.Add(TupletBoundary{tuplet, tuplet->first, rest});
    }
}

void MVSplitStaffCommand::AddSplitNotes(LVector<MVSplitStaffData*>& records)
{
    for (MVSplitStaffData* record : records) {
        if (!record->note)
            continue;
        // Pitches and notes already attached are skipped. A record without a voice gets only its
        // pitches back, as its note never left.
        for (MVPitch* pitch : record->pitches)
            if (pitch && !pitch->note)
                m_score->AttachPitch(pitch, record->note);
        if (record->voice && !record->note->voice) {
            m_score->AttachNote(record->note, record->voice);
            m_score->RestoreConnections(static_cast<MVBaseNote*>(record->note));
        }
    }
}

void MVSplitStaffCommand::RemoveSplitNotes(LVector<MVSplitStaffData*>& records)
{
    for (MVSplitStaffData* record : records) {
        if (!record->note)
            continue;
        for (MVPitch* pitch : record->pitches)
            if (pitch && pitch->note == record->note)
                m_score->DetachPitch(pitch);
        if (record->voice && record->note->voice == record->voice) {
            // The tuplet pointer is cleared before detaching, so a held note keeps no link to a
            // tuplet that may since have changed.
            record->note->tuplet = nullptr;
            m_score->_DetachNote(record->note);
        }
    }
}

// Each pass swaps the recorded ends with the current ones, so the same call serves Execute and
// Undo. For a tuplet from A to C with the entry {rest, C}, the tuplet then runs from rest to C and
// the entry holds {A, C}.
void MVSplitStaffCommand::UpdateTuplets()
{
    LVector<TupletBoundary> previous;
    for (const TupletBoundary& boundary : m_tuplets) {
        MVTuplet* tuplet = boundary.tuplet;
        if (!tuplet || !boundary.first || !boundary.last)
            continue;
        previous.Add(TupletBoundary{tuplet, tuplet->first, tuplet->last});
        // The parent is read before detaching so that it can be passed on again. A tuplet that is
        // its own parent counts as having none.
        MVTuplet* parent = tuplet->parent == tuplet ? nullptr : tuplet->parent;
        m_score->DetachTuplet(tuplet);
        m_score->AttachTuplet(tuplet, boundary.first, boundary.last, parent);
    }
    m_tuplets = previous;
}

MVCommand* MVSplitStaffExecution(MVScore* score, MVStave* stave, uint32_t splitPoint)
{
    // The split point may be any number: 0 moves no pitch and gives the new stave only rests. Null
    // is also returned when memory runs out.
    if (!score || !stave || !stave->part || stave->staffType != MVStaffTypeStandard)
        return nullptr;
    return new (std::nothrow) MVSplitStaffCommand(score, stave, splitPoint);
}
