/*
 * Inserts, deletes and moves notes and pitches so that each step can be reversed. Before a main
 * note leaves its voice, the marks bound to it are anchored to the cell and recorded together with
 * its tuplets and its pitches' connections; restoring puts back the note, then its pitches, then
 * what was recorded. A detached note or pitch belongs to the command that holds it and is
 * destroyed with it. The move commands instead keep the other position, string or step and
 * exchange it with the current one each time they run.
 */
#include "app/commands/MVNoteCommands.h"

#include <new>

#include "app/model/MVArrayUtil.h"

namespace {

// The mark stays where it is drawn, now anchored to the cell.
template <class Mark>
void MVNoteCmdUnbindFromNote(Mark& mark, const MVBaseNote& note)
{
    mark.binding.x = note.GetBarPosition();
    mark.binding.note = nullptr;
}

// Takes the note's bar position as it is now, so callers put the note back into its voice first.
template <class Mark>
void MVNoteCmdRebindToNote(Mark& mark, MVBaseNote& note)
{
    mark.binding.x = note.GetBarPosition();
    mark.binding.note = &note;
}

// A range mark's nodes hang under systems; the scene finds them from the
// bar of its start.
template <class T>
void MVNoteCmdDirtyRangeMark(T& mark)
{
    // A mark without points has no start to ask for a cell and is treated like one without a bar.
    const MVCell* cell = mark.points.IsEmpty() ? nullptr : mark.GetStart()->cell;
    MVBar* bar = cell ? cell->bar : nullptr;
    if (!bar) {
        mark.DirtyLinks();
        return;
    }
    MVNodeLink::PlacedScope placed;
    mark.DirtyLinks();
    bar->MarkSceneChanged();
}

template <class Mark>
void MVNoteCmdUnbindCellMarks(LList<Mark>& marks, const MVNote& note, LVector<Mark*>& out)
{
    for (Mark* mark = marks.GetHead(); mark; mark = static_cast<Mark*>(mark->next)) {
        // The mark is changed only once it has been recorded, so each mark unbound here can be
        // bound again.
        if (mark->binding.note != &note || !out.Add(mark))
            continue;
        MVNoteCmdUnbindFromNote(*mark, note);
        MVCommandDirtyAtNote(mark->link, &note);
    }
}

template <class Mark>
void MVNoteCmdRebindCellMarks(LVector<Mark*>& marks, MVNote& note)
{
    for (Mark* mark : marks) {
        MVNoteCmdRebindToNote(*mark, note);
        MVCommandDirtyAtNote(mark->link, &note);
    }
    // The emptied list makes a second rebind do nothing and readies the record for the next
    // deletion.
    marks.SetCount(0);
}

template <class T>
void MVNoteCmdUnbindRangeMarks(MVScore& score, const LVector<T*>& registered, const MVNote& note,
                        MVNoteDeletionRecord::RangeMarkEnds<T>& out)
{
    for (T* mark : registered) {
        if (!mark || mark->points.IsEmpty())
            continue;
        auto* start = mark->GetStart();
        auto* end = mark->GetEnd();
        bool changed = false;
        // Both ends can be bound to the same note, so each is tested and recorded by itself. Such
        // a mark stands in both lists but is dirtied once.
        if (start->binding.note == &note && out.starts.Add(mark)) {
            MVNoteCmdUnbindFromNote(*start, note);
            changed = true;
        }
        if (end->binding.note == &note && out.ends.Add(mark)) {
            MVNoteCmdUnbindFromNote(*end, note);
            changed = true;
        }
        if (!changed)
            continue;
        MVNoteCmdDirtyRangeMark(*mark);
        // A layout is asked for only when the mark's start lies in a cell.
        if (start->cell)
            score.bLayoutDirty = true;
    }
}

template <class T>
void MVNoteCmdRebindRangeMarks(MVScore& score, MVNoteDeletionRecord::RangeMarkEnds<T>& marks, MVNote& note)
{
    // Starts first, then ends; a mark recorded in both lists gets one end back in each pass.
    for (int side = 0; side < 2; ++side) {
        LVector<T*>& list = side == 0 ? marks.starts : marks.ends;
        for (T* mark : list) {
            if (mark->points.IsEmpty())
                continue;
            MVNoteCmdRebindToNote(side == 0 ? *mark->GetStart() : *mark->GetEnd(), note);
            MVNoteCmdDirtyRangeMark(*mark);
            if (mark->GetStart()->cell)
                score.bLayoutDirty = true;
        }
        list.SetCount(0);
    }
}

template <class C, class Attach>
void MVNoteCmdAttachConnections(LVector<MVConnectionAttachment<C, MVPitch>>& records, Attach attach)
{
    // Only records with a connection and both of its pitches are attached; the list is emptied
    // whichever were skipped.
    for (const MVConnectionAttachment<C, MVPitch>& record : records)
        if (record.connection && record.start && record.end)
            attach(record);
    records.SetCount(0);
}

// The pitch's voice changed and the layout must look again.
void MVNoteCmdMarkPitchChanged(MVScore& score, MVPitch& pitch)
{
    // A pitch without a note, or whose note is out of its voice, has no voice to mark.
    if (MVVoice* voice = pitch.note ? pitch.note->GetVoice() : nullptr)
        voice->MarkChanged();
    MVCommandDirtyAtNote(pitch.link, pitch.note);
    score.bLayoutDirty = true;
}

// Also false for a null note and for one that has no cell or stave.
bool MVNoteCmdIsTablatureNote(MVBaseNote* note)
{
    const MVCell* cell = note ? note->GetCell() : nullptr;
    return cell && cell->stave && cell->stave->IsTablature();
}

// Tablature shows no accidentals of its own, so a pitch put on or taken off
// a tablature stave spells itself and a later pitch of the bar from the
// bar's context, once.
void MVNoteCmdPlaceTablatureAccidental(MVScore& score, MVPitch& pitch, MVBaseNote* note, bool insertion, bool& pending,
                                MVPitch*& related, MVAccidentalType& relatedAccidental)
{
    // The flag drops after the first computation. Later undos and redos do not compute again but
    // swap the stored accidental through MVNoteCmdExchangeRelatedAccidental.
    if (!pending || !MVNoteCmdIsTablatureNote(note))
        return;
    MVAccidentalRelatedPitches later;
    // An insertion is computed with the pitch's own step, a removal with the marker for no new
    // step; the related pitch is then read from the matching half of the result.
    const uint32_t step = insertion ? pitch.step : kMVNoNewStep;
    pitch.accidental = MVComputeAccidentals(&pitch, step, pitch.accidental, later, true);
    MVNoteCmdMarkPitchChanged(score, pitch);
    // The related pitch is only noted here. Callers exchange its accidental right afterwards,
    // which is when it changes.
    related = insertion ? later.newStepPitch : later.oldStepPitch;
    relatedAccidental = insertion ? later.newStepAccidental : later.oldStepAccidental;
    pending = false;
}

void MVNoteCmdExchangeRelatedAccidental(MVScore& score, MVPitch* related, MVAccidentalType& accidental)
{
    if (!related)
        return;
    // A plain swap, so calling it once per execute and once per undo goes back and forth between
    // the same two accidentals.
    const MVAccidentalType current = related->accidental;
    related->accidental = accidental;
    accidental = current;
    MVNoteCmdMarkPitchChanged(score, *related);
}

// Held notes are out of every voice and chain. A held grace note still
// names its former host, which a newer command may have destroyed already
// (the history is freed newest first).
void MVNoteCmdDestroyIfDetached(MVScore& score, MVBaseNote* note)
{
    if (!note)
        return;
    if (note->GetNoteClassType() == MVNoteClassGraceNote)
        static_cast<MVGraceNote*>(note)->host = nullptr;
    score.DestroyNote(note);
}

// Moves the snapshots into an array that the command owns. The taken count stays 0 when there are
// none or the allocation fails, so the loops over them simply do not run. The count must not
// exceed the length of the source array.
MVMovePitchCommandSnapshot* MVNoteCmdTakeSnapshots(LArray<MVMovePitchCommandSnapshot>& from, unsigned count,
                                            unsigned& taken)
{
    taken = 0;
    MVMovePitchCommandSnapshot* out = nullptr;
    if (count && from.Get()) {
        out = new (std::nothrow) MVMovePitchCommandSnapshot[count];
        if (out) {
            for (unsigned i = 0; i < count; ++i)
                out[i] = static_cast<MVMovePitchCommandSnapshot&&>(from[i]);
            taken = count;
        }
    }
    // The source is released in each case, even when nothing was taken over.
    from.Free();
    return out;
}

// One offset per pitch, in the order of the note's pitches; MVNoteCmdRestoreOffsets matches them
// by that index.
void MVNoteCmdCaptureOffsets(const MVNote& note, LVector<float>& out)
{
    out.SetCount(0);
    for (const MVPitch* pitch : note.pitches)
        out.Add(pitch->accidentalOffset);
}

void MVNoteCmdRestoreOffsets(MVScore& score, MVNote& note, const LVector<float>& offsets)
{
    // Stops at the shorter of the two lists, so pitches beyond the captured ones keep their
    // offsets.
    for (uint64_t i = 0; i < note.pitches.GetCount() && i < offsets.GetCount(); ++i) {
        MVPitch* pitch = note.pitches[i];
        pitch->accidentalOffset = offsets[i];
        MVCommandDirtyAtNote(pitch->link, pitch->note);
        if (pitch->note)
            score.bLayoutDirty = true;
    }
}

} // namespace

// --- The record of a deletion -------------------------------------------------------

void MVNoteDeletionRecord::LoosenNote(MVScore& score, MVNote& note)
{
    // Reads the marks through the note's cell, so it has to run while the note is still in its
    // voice.
    MVCell* cell = note.GetCell();
    if (!cell)
        return;
    MVNoteCmdUnbindCellMarks(cell->cellTexts, note, cellTexts);
    MVNoteCmdUnbindCellMarks(cell->dynamics, note, dynamics);
    if (note.tuplet)
        score.DetachNoteFromTuplet(&note, note.tuplet, tuplets);
    MVNoteCmdUnbindCellMarks(cell->chords, note, chords);
    const MVCellRangeMarks& marks = cell->Marks();
    MVNoteCmdUnbindRangeMarks(score, marks.hairpins, note, hairpins);
    MVNoteCmdUnbindRangeMarks(score, marks.octaveMarks, note, octaveMarks);
    MVNoteCmdUnbindRangeMarks(score, marks.pedalLines, note, pedalLines);
    MVNoteCmdUnbindRangeMarks(score, marks.guitarLines, note, guitarLines);
    MVNoteCmdUnbindRangeMarks(score, marks.vibratos, note, vibratos);
    // The list may hold tempos from before; only the ones added by this call take the note's
    // position. With 2 before and 3 after, only entry 2 is changed.
    const uint64_t before = tempos.GetCount();
    score.UnbindDynamicTempoFromNote(tempos, &note);
    for (uint64_t i = before; i < tempos.GetCount(); ++i)
        tempos[i]->binding.x = note.GetBarPosition();
}

void MVNoteDeletionRecord::RebindNote(MVScore& score, MVNote& note)
{
    MVNoteCmdRebindCellMarks(cellTexts, note);
    MVNoteCmdRebindCellMarks(dynamics, note);
    // Outer tuplets were recorded first: each parent is back before its
    // children.
    for (const MVTupletAttachment& record : tuplets) {
        // Detached first, then attached with the recorded first and last notes and parent, so the
        // tuplet regains its former extent whatever the deletion left of it.
        score.DetachTuplet(record.tuplet);
        score.AttachTuplet(record.tuplet, record.first, record.last, record.parent);
    }
    tuplets.SetCount(0);
    MVNoteCmdRebindCellMarks(chords, note);
    MVNoteCmdRebindRangeMarks(score, hairpins, note);
    MVNoteCmdRebindRangeMarks(score, octaveMarks, note);
    MVNoteCmdRebindRangeMarks(score, pedalLines, note);
    MVNoteCmdRebindRangeMarks(score, guitarLines, note);
    MVNoteCmdRebindRangeMarks(score, vibratos, note);
    MVNoteCmdRebindCellMarks(tempos, note);
}

// Adds to the lists without clearing them, so the connections of several pitches of one note
// gather in a single record.
void MVNoteDeletionRecord::DetachConnections(MVScore& score, MVPitch& pitch)
{
    score.DetachRelatedGlissandoToPitch(&pitch, glissandi);
    score.DetachRelatedShiftSlideToPitch(&pitch, shiftSlides);
    score.DetachRelatedStringArticulationToPitch(&pitch, stringArticulations);
}

// The pitches at both ends must be back on their notes first. Each list is emptied on the way, so
// nothing is left for DestroyDetached after an undo.
void MVNoteDeletionRecord::AttachConnections(MVScore& score)
{
    // A start pitch has nothing of the kind while its connection is cut
    // off, so no connection comes back from the attach.
    MVNoteCmdAttachConnections(glissandi, [&score](const auto& r) {
        if (MVGlissando* had = score.AttachGlissando(r.connection, r.start, r.end))
            score.DestroyGlissando(had);
    });
    MVNoteCmdAttachConnections(shiftSlides, [&score](const auto& r) {
        if (MVShiftSlide* had = score.AttachShiftSlide(r.connection, r.start, r.end)) {
            // A shift slide is taken out of the score's vector by hand before its deletion, so the
            // vector keeps no pointer to it.
            MVVectorRemove(score.shiftSlides, had);
            delete had;
        }
    });
    MVNoteCmdAttachConnections(stringArticulations, [&score](const auto& r) {
        if (MVStringArticulation* had = score.AttachStringArticulation(r.connection, r.start, r.end))
            score.DestroyStringArticulation(had);
    });
    score.bLayoutDirty = true;
}

// For a deletion that is still in force when its command goes away. It runs before the pitches are
// destroyed, since the connections refer to them.
void MVNoteDeletionRecord::DestroyDetached(MVScore& score)
{
    for (const MVTupletAttachment& record : tuplets)
        if (record.bDetached && record.tuplet && !record.tuplet->first)
            delete record.tuplet;
    tuplets.SetCount(0);
    for (const auto& r : glissandi)
        score.DestroyGlissando(r.connection);
    glissandi.SetCount(0);
    for (const auto& r : shiftSlides) {
        // The slide is deleted only if it was found in the vector, so one already gone from there
        // is not deleted again.
        if (r.connection && MVVectorRemove(score.shiftSlides, r.connection))
            delete r.connection;
    }
    shiftSlides.SetCount(0);
    for (const auto& r : stringArticulations)
        score.DestroyStringArticulation(r.connection);
    stringArticulations.SetCount(0);
}

// --- Insert pitch -----------------------------------------------------------------------

MVInsertPitchCommand::MVInsertPitchCommand(MVScore* score, MVPitch* pitch)
    : m_score(score), m_pitch(pitch), m_note(pitch ? pitch->note : nullptr),
      m_voice(m_note ? m_note->GetVoice() : nullptr)
{
}

MVInsertPitchCommand::~MVInsertPitchCommand()
{
    // The pitch goes before the note it belonged to. Both pointers are null while the insertion
    // stands, and then nothing is destroyed.
    if (m_heldPitch)
        m_score->DestroyPitch(m_heldPitch);
    MVNoteCmdDestroyIfDetached(*m_score, m_heldNote);
}

MVCommand* MVInsertPitchUndo(MVScore* score, MVPitch* pitch)
{
    if (!score || !pitch || !pitch->note)
        return nullptr;
    // Built for a pitch that is already in its note, so the first call that has an effect is Undo;
    // Execute does nothing until a pitch is held.
    return new (std::nothrow) MVInsertPitchCommand(score, pitch);
}

void MVInsertPitchCommand::Undo()
{
    if (m_heldPitch || !m_note)
        return;
    m_score->DetachPitch(m_pitch);
    m_heldPitch = m_pitch;
    // The note goes along only when this was its last pitch; a chord of three keeps its other two
    // and stays in the voice.
    if (m_note->pitches.IsEmpty()) {
        if (m_note->GetNoteClassType() == MVNoteClassGraceNote) {
            auto* grace = static_cast<MVGraceNote*>(m_note);
            // The host is read before the detach, because Execute needs it to hang the grace note
            // back.
            m_graceAfter = grace->host;
            m_score->DetachGraceNote(grace);
        } else {
            auto* note = static_cast<MVNote*>(m_note);
            note->tuplet = nullptr;
            m_score->_DetachNote(note);
        }
        m_heldNote = m_note;
    }
    // Before the first redo no related pitch is known and this does nothing; afterwards it gives
    // the later pitch its earlier accidental back.
    ExchangeRelated();
}

void MVInsertPitchCommand::Execute()
{
    if (!m_heldPitch)
        return;
    // The note returns before its pitch. If its host or voice is missing, the early return leaves
    // both held and still owned by the command.
    if (m_heldNote) {
        if (m_heldNote->GetNoteClassType() == MVNoteClassGraceNote) {
            if (!m_graceAfter)
                return;
            m_score->AttachGraceNote(static_cast<MVGraceNote*>(m_heldNote), m_graceAfter);
        } else {
            if (!m_voice)
                return;
            m_score->AttachNote(static_cast<MVNote*>(m_heldNote), m_voice);
        }
        m_heldNote = nullptr;
    }
    m_score->AttachPitch(m_pitch, m_note);
    m_heldPitch = nullptr;
    // Runs after the attach because the accidental is worked out from the bar the pitch now stands
    // in.
    MVNoteCmdPlaceTablatureAccidental(*m_score, *m_pitch, m_note, true, m_accidentalPending, m_relatedPitch,
                               m_relatedAccidental);
    ExchangeRelated();
}

void MVInsertPitchCommand::NotifyEditor(MVEditorView* view)
{
    // A redo brings the note's bar into view.
    MVBaseNote* note = m_pitch ? m_pitch->note : nullptr;
    MVCell* cell = note && note->GetVoice() ? note->GetCell() : nullptr;
    if (cell && cell->bar && m_score && m_score->barCount)
        MVCommandShowBar(view, *cell->bar);
}

void MVInsertPitchCommand::ExchangeRelated()
{
    MVNoteCmdExchangeRelatedAccidental(*m_score, m_relatedPitch, m_relatedAccidental);
}

// --- Delete pitch -----------------------------------------------------------------------

MVDeletePitchCommand::MVDeletePitchCommand(MVScore* score, MVPitch* pitch)
    : m_score(score), m_pitch(pitch), m_note(pitch ? pitch->note : nullptr),
      m_voice(m_note ? m_note->GetVoice() : nullptr)
{
}

MVDeletePitchCommand::~MVDeletePitchCommand()
{
    // Empty after an undo.
    m_record.DestroyDetached(*m_score);
    // Comes after the recorded connections and before the note, so that nothing destroyed later
    // still refers to something already gone.
    if (m_heldPitch)
        m_score->DestroyPitch(m_heldPitch);
    MVNoteCmdDestroyIfDetached(*m_score, m_heldNote);
    delete m_placement;
}

MVCommand* MVDeletePitchExecution(MVScore* score, MVPitch* pitch)
{
    // A pitch out of the score has nothing to be deleted from.
    if (!score || !pitch || !pitch->note || !pitch->note->GetVoice())
        return nullptr;
    return new (std::nothrow) MVDeletePitchCommand(score, pitch);
}

void MVDeletePitchCommand::Execute()
{
    // Does nothing when the pitch is already held, has changed its note, or when its note has left
    // the voice it was in when the command was made.
    if (m_heldPitch || !m_note || m_pitch->note != m_note || !m_voice || m_note->GetVoice() != m_voice)
        return;
    // Has to come before the detach, while the pitch still has its place in the bar's accidental
    // context.
    MVNoteCmdPlaceTablatureAccidental(*m_score, *m_pitch, m_note, false, m_accidentalPending, m_relatedPitch,
                               m_relatedAccidental);
    ExchangeRelated();
    // The connections are cut and recorded while the pitch is still on its note; undo attaches
    // them last.
    m_record.DetachConnections(*m_score, *m_pitch);
    m_score->DetachPitch(m_pitch);
    m_heldPitch = m_pitch;
    if (!m_note->pitches.IsEmpty()) {
        // The new accidental placement is worked out for the pitches that remain, once; a redo
        // runs the same command again. It may be null, and then the offsets stay as they are.
        if (!m_placement)
            m_placement = MVAutoPlaceAccidentalExecution(*m_score, *m_note);
        if (m_placement)
            m_placement->Execute();
        return;
    }
    if (m_note->GetNoteClassType() == MVNoteClassGraceNote) {
        auto* grace = static_cast<MVGraceNote*>(m_note);
        m_graceAfter = grace->host;
        m_score->DetachGraceNote(grace);
    } else {
        auto* note = static_cast<MVNote*>(m_note);
        // Must come before the note is detached, since the bound marks are reached through its
        // cell.
        m_record.LoosenNote(*m_score, *note);
        note->tuplet = nullptr;
        m_score->_DetachNote(note);
    }
    m_heldNote = m_note;
}

void MVDeletePitchCommand::Undo()
{
    if (!m_heldPitch)
        return;
    // Taken back first, while the note still has the same pitches as when the placement was made.
    // It does nothing if the whole note had left.
    if (m_placement)
        m_placement->Undo();
    if (m_heldNote) {
        if (m_heldNote->GetNoteClassType() == MVNoteClassGraceNote) {
            if (!m_graceAfter)
                return;
            m_score->AttachGraceNote(static_cast<MVGraceNote*>(m_heldNote), m_graceAfter);
        } else {
            if (!m_voice)
                return;
            auto* note = static_cast<MVNote*>(m_heldNote);
            m_score->AttachNote(note, m_voice);
            // Follows the attach, because the marks take their positions from the note in its bar.
            m_record.RebindNote(*m_score, *note);
        }
        m_heldNote = nullptr;
    }
    m_score->AttachPitch(m_pitch, m_note);
    m_heldPitch = nullptr;
    // Only now is the pitch back on its note, so connections that start or end at it can return.
    m_record.AttachConnections(*m_score);
    ExchangeRelated();
}

void MVDeletePitchCommand::ExchangeRelated()
{
    MVNoteCmdExchangeRelatedAccidental(*m_score, m_relatedPitch, m_relatedAccidental);
}

// --- Delete note ------------------------------------------------------------------------

MVDeleteNoteCommand::MVDeleteNoteCommand(MVScore& score, MVNote& note)
    : m_score(score), m_note(note), m_voice(note.voice)
{
}

MVDeleteNoteCommand::~MVDeleteNoteCommand()
{
    // While the note is in the score nothing here is owned, so there is nothing to destroy.
    if (!m_deleted)
        return;
    m_record.DestroyDetached(m_score);
    for (MVPitch* pitch : m_pitches)
        m_score.DestroyPitch(pitch);
    m_score.DestroyNote(&m_note);
}

MVCommand* MVDeleteNoteExecution(MVScore& score, MVNote& note)
{
    return new (std::nothrow) MVDeleteNoteCommand(score, note);
}

void MVDeleteNoteCommand::Flip()
{
    // The note's voice, not a stored flag, decides the direction: a note with a voice is deleted,
    // one without is restored.
    if (m_note.voice)
        Delete();
    else
        Restore();
}

void MVDeleteNoteCommand::Delete()
{
    if (!m_note.GetCell())
        return;
    m_record.LoosenNote(m_score, m_note);
    // Copied once, on the first deletion, because DetachPitch shrinks the note's own list. The
    // copy also gives Restore the pitches in their former order.
    if (m_pitches.IsEmpty())
        for (MVPitch* pitch : m_note.pitches)
            m_pitches.Add(pitch);
    // The connections of the whole chord are recorded before its first pitch leaves.
    for (MVPitch* pitch : m_pitches)
        m_record.DetachConnections(m_score, *pitch);
    for (MVPitch* pitch : m_pitches)
        m_score.DetachPitch(pitch);
    m_note.tuplet = nullptr;
    m_score._DetachNote(&m_note);
    m_deleted = !m_deleted;
}

void MVDeleteNoteCommand::Restore()
{
    // A note deleted without pitches is not restored, as there would be nothing to attach to it.
    if (!m_voice || m_pitches.IsEmpty())
        return;
    m_score.AttachNote(&m_note, m_voice);
    for (MVPitch* pitch : m_pitches)
        m_score.AttachPitch(pitch, &m_note);
    // The note is in its voice again by now, so the marks find its bar position; the connections
    // follow because they need the pitches just attached.
    m_record.RebindNote(m_score, m_note);
    m_record.AttachConnections(m_score);
    m_deleted = !m_deleted;
}

// --- Moves ------------------------------------------------------------------------------

void MVMoveNoteCommand::Flip()
{
    const float current = m_note.position;
    m_score.SetNotePosition(&m_note, m_other);
    m_other = current;
}

MVMovePitchCommand::MVMovePitchCommand(MVScore* score, MVPitch* pitch, uint32_t otherStep, int32_t otherRestPosition,
                                       int32_t otherString, LArray<MVMovePitchCommandSnapshot>& snapshots,
                                       unsigned count)
    : m_score(score), m_pitch(pitch), m_otherStep(otherStep), m_otherRestPosition(otherRestPosition),
      m_otherString(otherString)
{
    m_snapshots = MVNoteCmdTakeSnapshots(snapshots, count, m_count);
}

// Captures the present state of each listed note before it changes the first, then applies the
// stored state and keeps the captured one for the next run.
void MVMovePitchCommand::Exchange()
{
    MVMovePitchCommandSnapshot* now = m_count ? new (std::nothrow) MVMovePitchCommandSnapshot[m_count] : nullptr;
    // Failing here, before the score is touched, leaves the score and the stored snapshots as they
    // were.
    if (m_count && !now)
        return;
    for (unsigned i = 0; i < m_count; ++i) {
        const MVMovePitchCommandSnapshot& stored = m_snapshots[i];
        now[i].note = stored.note;
        // The shift changes sign with the direction. A note in bar 7 with a shift of 2 goes to bar
        // 5 and stores -2, and the next run takes it from 5 back to 7.
        now[i].barShift = -stored.barShift;
        if (stored.note) {
            now[i].position = stored.note->position;
            MVNoteCmdCaptureOffsets(*stored.note, now[i].accidentalOffsets);
        }
    }
    // The notes get their positions one at a time, so sorting is switched off until the last has
    // arrived; the voices concerned are sorted once below.
    m_score->bSortVoiceOnMove = false;
    for (unsigned i = 0; i < m_count; ++i) {
        const MVMovePitchCommandSnapshot& stored = m_snapshots[i];
        MVNote* note = stored.note;
        MVCell* cell = note ? note->GetCell() : nullptr;
        if (!cell)
            continue;
        if (stored.barShift != 0 && cell->bar && cell->stave && note->voice) {
            // Computed in 64 bits so that a negative result shows instead of wrapping: bar 1 with
            // a shift of 3 gives -2, no cell is looked up and the note stays in its bar.
            const int64_t target = static_cast<int64_t>(cell->bar->index) - stored.barShift;
            MVCell* to = target >= 0 && target <= UINT32_MAX
                             ? m_score->GetCell(static_cast<uint32_t>(target), cell->stave->index)
                             : nullptr;
            // The note keeps its voice number in the new cell, and the number is checked before it
            // indexes the voices.
            if (to && note->voice->index < MVCell::kVoiceCount)
                m_score->MoveNote(note, &to->voices[note->voice->index], 0);
        }
        m_score->SetNotePosition(note, stored.position);
        MVNoteCmdRestoreOffsets(*m_score, *note, stored.accidentalOffsets);
    }
    if (m_pitch) {
        // A pitch with a velocity exchanges its string and step; one with velocity 0 is treated as
        // a rest and exchanges its staff position.
        if (m_pitch->velocity != 0) {
            const int32_t string = m_pitch->tabPosition;
            m_pitch->tabPosition = m_otherString;
            m_otherString = string;
            if (m_pitch->note)
                m_score->bLayoutDirty = true;
            const uint32_t step = m_pitch->step;
            m_score->SetPitchValue(m_pitch, m_otherStep);
            m_otherStep = step;
        } else {
            const int32_t position = m_pitch->staffPosition;
            m_pitch->staffPosition = m_otherRestPosition;
            m_otherRestPosition = position;
            // A rest sits on no string, so the string is cleared in both directions.
            m_pitch->tabPosition = -1;
            MVNoteCmdMarkPitchChanged(*m_score, *m_pitch);
        }
    }
    m_score->bSortVoiceOnMove = true;
    MVVoice* sorted = nullptr;
    for (unsigned i = 0; i < m_count; ++i) {
        MVNote* note = m_snapshots[i].note;
        MVVoice* voice = note ? note->voice : nullptr;
        // Only the voice sorted last is remembered. Neighbouring notes of one voice cost one sort,
        // while notes in the order A, B, A sort voice A twice with the same result.
        if (!voice || voice == sorted)
            continue;
        voice->SortNotes();
        voice->MarkChanged();
        sorted = voice;
    }
    m_score->bLayoutDirty = true;
    delete[] m_snapshots;
    // The captured state takes the place of the applied one, with the same count and order, so the
    // next run reverses this one.
    m_snapshots = now;
}

MVMovePitchGroupCommand::MVMovePitchGroupCommand(MVScore& score,
                                                 LList<MVPairListable<MVPitch*, MVPitchValueData>>& pitches,
                                                 LArray<MVMovePitchCommandSnapshot>& snapshots, unsigned count)
    : m_score(score)
{
    // Each pair stands alone, so the order they are kept in does not
    // matter.
    LListIterator<MVPairListable<MVPitch*, MVPitchValueData>> it(pitches.GetHead());
    // The loop has no step of its own and relies on Detach to move the iterator on. The pairs
    // themselves are relinked, which empties the caller's list.
    while (it.IsValid())
        if (MVPairListable<MVPitch*, MVPitchValueData>* pair = pitches.Detach(it))
            m_pitches.AddHead(pair);
    m_snapshots = MVNoteCmdTakeSnapshots(snapshots, count, m_count);
}

MVCommand* MVMovePitchGroupUndo(MVScore& score, LList<MVPairListable<MVPitch*, MVPitchValueData>>& pitches,
                                LArray<MVMovePitchCommandSnapshot>& snapshots, unsigned count)
{
    return new (std::nothrow) MVMovePitchGroupCommand(score, pitches, snapshots, count);
}

void MVMovePitchGroupCommand::Flip()
{
    // Exchanges position and accidental offsets in place, so it needs no second array. The
    // snapshots' bar shift is not used here: notes of a group stay in their bars.
    for (unsigned i = 0; i < m_count; ++i) {
        MVMovePitchCommandSnapshot& stored = m_snapshots[i];
        if (!stored.note)
            continue;
        const float position = stored.note->position;
        LVector<float> offsets;
        // The offsets are captured before SetNotePosition and the restore below can alter them.
        MVNoteCmdCaptureOffsets(*stored.note, offsets);
        m_score.SetNotePosition(stored.note, stored.position);
        MVNoteCmdRestoreOffsets(m_score, *stored.note, stored.accidentalOffsets);
        stored.position = position;
        stored.accidentalOffsets = static_cast<LVector<float>&&>(offsets);
    }
    for (auto* pair = m_pitches.GetHead(); pair; pair = pair->next) {
        MVPitch* pitch = pair->first;
        if (!pitch)
            continue;
        MVPitchValueData& other = pair->second;
        // All three values are captured before any is written, although only the string or the
        // staff position is exchanged besides the step. The one left alone is stored as it stands.
        const MVPitchValueData current{pitch->step, pitch->tabPosition, pitch->staffPosition};
        const bool rest = pitch->note && pitch->note->IsRest();
        // A sounding pitch takes the other string, a rest the other staff position; the step is
        // set for both below.
        if (!rest) {
            pitch->tabPosition = other.tabString;
            if (pitch->note)
                m_score.bLayoutDirty = true;
        } else {
            // A rest stands where its staff position puts it.
            pitch->staffPosition = other.staffPosition;
            MVNoteCmdMarkPitchChanged(m_score, *pitch);
        }
        m_score.SetPitchValue(pitch, other.step);
        other = current;
    }
}
