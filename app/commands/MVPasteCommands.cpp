/*
 * Puts pasted bars into the score by exchanging a run of its bars for prebuilt ones, either for
 * one stave or for the upper staves. Execute moves the music of the staves the paste leaves alone
 * into the new bars, swaps, and on the first run lets AttachObjects turn the collection's index
 * records into objects in cells. Undo swaps first and then moves that music back, so in both
 * directions the new bars are the held ones while contents move. The two creating functions check
 * their arguments before a constructor empties the caller's bars and collection. A command deleted
 * while not executed frees what it loaded.
 */
#include "app/commands/MVPasteCommands.h"

#include <new>

#include "app/files/MVScoreNotes.h"
#include "app/model/MVArrayUtil.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"

namespace {

bool MVPasteBarInScore(const MVScore& score, const MVBar* bar)
{
    // The index test guards the array read. The pointer comparison then rejects a bar that carries
    // the number of another bar now in that place.
    return bar && bar->index < score.barCount && score.bars[bar->index] == bar;
}

bool MVPastePitchInScore(const MVScore& score, const MVPitch* pitch)
{
    // Follows pitch, note, cell and bar, and gives false at the first null link. Having a cell is
    // not enough, because the cell's bar may be one that has been swapped out.
    const MVBaseNote* note = pitch ? pitch->note : nullptr;
    const MVCell* cell = note ? note->GetCell() : nullptr;
    return cell && MVPasteBarInScore(score, cell->bar);
}

// The connections the last exchange cut off whose two pitches both stand
// in the score again (music of the uncovered staves moved back) are
// joined at once; the others stay held for the next exchange.
template <class C>
void MVPasteRejoinOne(const MVScore& score, LVector<MVConnectionAttachment<C, MVPitch>>& held,
                      LVector<MVConnectionAttachment<C, MVPitch>>& rejoin)
{
    // Compacts the vector in place. kept never passes i, so only entries already read are
    // overwritten: of three records with the middle one rejoined, the third moves to slot 1 and
    // the count becomes 2.
    uint64_t kept = 0;
    for (uint64_t i = 0; i < held.GetCount(); ++i) {
        const MVConnectionAttachment<C, MVPitch> r = held[i];
        // The Add comes last in the condition. A record that could not be added to rejoin falls
        // through and stays held, so the connection is not lost.
        if (MVPastePitchInScore(score, r.start) && MVPastePitchInScore(score, r.end) && rejoin.Add(r))
            continue;
        held[kept++] = r;
    }
    held.SetCount(kept);
}

// Tests where the pitches stand at the moment of the call, so Undo runs it last, when the bars are
// back and the other staves' music has returned to them.
void MVPasteRejoinConnections(MVScore& score, MVNoteDeletionRecord& held)
{
    MVNoteDeletionRecord rejoin;
    MVPasteRejoinOne(score, held.glissandi, rejoin.glissandi);
    MVPasteRejoinOne(score, held.shiftSlides, rejoin.shiftSlides);
    MVPasteRejoinOne(score, held.stringArticulations, rejoin.stringArticulations);
    rejoin.AttachConnections(score);
}

// A detached new cell takes another cell's clef and key as they are: the
// staff-type clefs too, which SetClef keeps for the stave-type change.
void MVPasteTakeClefAndKey(MVScore& score, MVCell& to, const MVCell& from)
{
    score.SetClef(&to, from.clef, false, nullptr);
    // Assigned after the setter, so the cell ends with from's clef whatever the setter left in it.
    // The key below follows the same pattern.
    to.clef = from.clef;
    score.SetKeySignature(&to, from.key, nullptr);
    to.key = from.key;
}

// The usable bars or staves from offset: count, cut at the score's end.
uint32_t MVPasteUsable(uint32_t offset, uint32_t count, uint32_t total)
{
    // Returning early keeps total - offset from wrapping below zero, and comparing count with the
    // difference avoids an overflowing offset + count. With offset 8, count 4 and total 10 the
    // result is 2; with offset 10 it is 0.
    if (offset >= total)
        return 0;
    return count < total - offset ? count : total - offset;
}

// One name for the attach call of five mark types, so that MVPastePlaceCellMark can be a single
// template. Dynamics and chords go in through the score's Move functions.
void MVPasteAttachMark(MVScore& score, MVCellText* mark, MVCell* cell) { score.AttachCellText(mark, cell); }
void MVPasteAttachMark(MVScore& score, MVDynamics* mark, MVCell* cell) { score.MoveDynamics(mark, cell, 0.0f); }
void MVPasteAttachMark(MVScore& score, MVChord* mark, MVCell* cell) { score.MoveChord(mark, cell, 0.0f); }
void MVPasteAttachMark(MVScore& score, MVDynamicTempo* mark, MVCell* cell) { score.AttachDynamicTempo(mark, cell); }
void MVPasteAttachMark(MVScore& score, MVHandbellMark* mark, MVCell* cell) { score.AttachHandbellMark(mark, cell); }

// One cell mark into cell, or into the cell of the placed note its record
// names; false, with the mark still the caller's, when it has no place: no
// cell, a note that was not placed, or a refusal of the model.
template <class Mark>
bool MVPastePlaceCellMark(MVScore& score, Mark* mark, MVCell* cell, uint32_t noteIndex,
                          const LVector<MVLoadedNote>& notes)
{
    // A loaded note overrides the cell passed in: the mark goes where its note stands. An index
    // outside the notes, or an entry without a note, leaves the cell as it was given.
    if (noteIndex < notes.GetCount() && notes[noteIndex].note) {
        MVBaseNote* note = notes[noteIndex].note;
        cell = note->GetCell();
        if (!cell)
            return false;
        // The note is bound before the attach, so the attach already sees the mark with its final
        // binding.
        mark->binding.note = note;
        MVCommandDirtyInCell(mark->link, cell);
    }
    if (!cell)
        return false;
    MVPasteAttachMark(score, mark, cell);
    // The attach widens the bar to fit the mark.
    if (mark->cell == cell)
        return true;
    // The model refused the mark. The binding is taken back so that a mark in no cell does not go
    // on naming a note.
    mark->binding.note = nullptr;
    return false;
}

// Every record's mark placed or deleted; the vector emptied. cellOf gives
// the record's target cell, null when it lies outside the usable range.
template <class Loaded, class CellOf>
void MVPastePlaceCellMarks(MVScore& score, LVector<Loaded>& records, const LVector<MVLoadedNote>& notes,
                           CellOf cellOf)
{
    for (Loaded& record : records) {
        auto* mark = record.mark;
        // Cleared before anything is decided, so the collection does not name a mark that the
        // score now owns or that is deleted below.
        record.mark = nullptr;
        // A mark that already has a cell belongs to that cell and is passed over, not deleted.
        if (!mark || mark->cell)
            continue;
        MVCell* cell = cellOf(record);
        // A null cell ends the mark even when its record names a placed note, so the record's own
        // bar and stave must be in range in either case.
        if (!cell || !MVPastePlaceCellMark(score, mark, cell, record.noteIndex, notes))
            delete mark;
    }
    records.SetCount(0);
}

bool MVPasteIsPlaced(const MVBaseNote* note) { return note && note->GetCell(); }

// The exchange's refusals, before any command takes anything over.
bool MVPasteAcceptsBars(const MVScore& score, uint32_t firstBar, uint32_t barCount, const LVector<MVBar*>& bars)
{
    // The second test keeps the subtraction in the third from wrapping. In a score of 10 bars,
    // first bar 8 takes a count of up to 2, and first bar 10 passes with count 0, which replaces
    // nothing.
    if (bars.IsEmpty() || firstBar > score.barCount || barCount > score.barCount - firstBar)
        return false;
    for (uint64_t i = 0; i < bars.GetCount(); ++i) {
        const MVBar* bar = bars[i];
        // Each bar must be detached and have exactly one cell per stave of the score, since the
        // moves between old and new bars address cells by stave number.
        if (!bar || bar->index != kMVIndexNone || bar->cellCount != score.staveCount)
            return false;
        // A bar given twice would end up at two places in the score, so each bar is compared with
        // those before it.
        for (uint64_t j = 0; j < i; ++j)
            if (bars[j] == bar)
                return false;
    }
    return true;
}

} // namespace

// --- Placing loaded objects ---------------------------------------------------------

template <class T>
void MVAttachLoadedRangeMarks(MVScore& score, LVector<MVLoadedRangeMark<T>>& marks, LVector<MVLoadedNote>& notes,
                              uint32_t barOffset, uint32_t barCount, uint32_t staveOffset, uint32_t staveCount)
{
    for (MVLoadedRangeMark<T>& record : marks) {
        T* mark = record.mark;
        // A mark with either end in a cell is already placed and is left alone. A mark without
        // points passes this test and is destroyed further down, because its cells stay null.
        if (!mark || (!mark->points.IsEmpty() && (mark->GetStart()->cell || mark->GetEnd()->cell)))
            continue;
        MVCell* start = nullptr;
        MVCell* end = nullptr;
        // The record's indices are compared with the usable counts before the offsets are added,
        // so a huge index cannot wrap round into the range.
        if (!mark->points.IsEmpty() && record.startBarIndex < barCount && record.endBarIndex < barCount &&
            record.startStaveIndex < staveCount && record.endStaveIndex < staveCount) {
            start = score.GetCell(barOffset + record.startBarIndex, staveOffset + record.startStaveIndex);
            end = score.GetCell(barOffset + record.endBarIndex, staveOffset + record.endStaveIndex);
        }
        // A note that was not placed is freed below: no point may keep it.
        MVBaseNote* first = MVResolveLoadedNote(notes, record.startNoteIndex);
        MVBaseNote* last = MVResolveLoadedNote(notes, record.endNoteIndex);
        if ((first && !MVPasteIsPlaced(first)) || (last && !MVPasteIsPlaced(last)))
            start = end = nullptr;
        // The note decides the cell: a start bound to a note moves to that note's cell, even if
        // the record named another one.
        if (start && end && first) {
            mark->GetStart()->binding.note = first;
            start = first->GetCell();
        }
        // A true result is relied on to mean that the last note resolved, because last is used
        // without a further test.
        if (start && end && MVRangeMarkApplyLastNote(score, record, notes))
            end = last->GetCell();
        // A mark runs along one stave.
        if (!start || !end || start->stave != end->stave) {
            // GetStart and GetEnd need points, so the bindings are cleared only when there are
            // some.
            if (!mark->points.IsEmpty()) {
                mark->GetStart()->binding.note = nullptr;
                mark->GetEnd()->binding.note = nullptr;
            }
            score.DestroyRangeMark(mark);
            // The record is emptied because the mark is gone. For a mark that is attached the
            // record keeps its pointer, which DetachLoadedRangeMarks needs after an undo.
            record.mark = nullptr;
            continue;
        }
        score.AttachRangeMark(mark, start, end);
        score.bLayoutDirty = true;
    }
}

// The order of the steps matters. Notes and grace notes come first because later steps resolve
// note indices to placed notes, and notes without a place are destroyed last, when no record needs
// them any more.
void MVPasteStaffCommand::AttachObjects(MVScore& score, MVLoadedDataBaseCollection& data, uint32_t barOffset,
                                        uint32_t barCount, uint32_t staveOffset, uint32_t staveCount)
{
    // The counts are cut once, and cellAt and the range marks use the cut values. A paste of 4
    // bars at bar 8 of a 10-bar score has 2 usable bars, so a record for bar index 2 gets no cell.
    const uint32_t bars = MVPasteUsable(barOffset, barCount, score.barCount);
    const uint32_t staves = MVPasteUsable(staveOffset, staveCount, score.staveCount);
    auto cellAt = [&](uint32_t bar, uint32_t stave) -> MVCell* {
        return bar < bars && stave < staves ? score.GetCell(barOffset + bar, staveOffset + stave) : nullptr;
    };
    LVector<MVLoadedNote>& notes = data.notes;

    // 1. Notes into their voices.
    for (MVLoadedNote& entry : notes) {
        MVBaseNote* object = entry.note;
        // Grace notes wait for the next step. A note without pitches or with a voice out of range
        // is passed over and destroyed at the end with the other unplaced ones.
        if (!object || object->GetNoteClassType() != MVNoteClassNote || object->pitches.GetCount() == 0 ||
            entry.voice >= MVCell::kVoiceCount)
            continue;
        MVCell* cell = cellAt(entry.barIndex, entry.staveIndex);
        if (!cell)
            continue;
        MVNote* note = static_cast<MVNote*>(object);
        score.AttachNote(note, &cell->voices[entry.voice]);
        const MVStave* stave = cell->stave;
        // On a percussion stave the values of a chord's pitches are set again from their steps.
        // The voice test leaves out a note the attach did not take.
        if (note->voice && note->pitches.GetCount() >= 2 && stave && stave->staffType == MVStaffTypePercussion) {
            // The loop below walks a copy, so it does not depend on note->pitches staying
            // unchanged while SetPitchValue runs.
            LVector<MVPitch*> pitches;
            for (MVPitch* pitch : note->pitches)
                pitches.Add(pitch);
            for (MVPitch* pitch : pitches)
                score.SetPitchValue(pitch, pitch->step);
        }
    }
    // 2. Grace notes onto the element their record names. Only an earlier
    // entry can be named, so no chain comes back to itself.
    for (uint64_t i = 0; i < notes.GetCount(); ++i) {
        MVBaseNote* object = notes[i].note;
        if (!object || object->GetNoteClassType() != MVNoteClassGraceNote)
            continue;
        MVGraceNote* grace = static_cast<MVGraceNote*>(object);
        const int32_t owner = grace->fileIndex;
        // For a loaded grace note fileIndex holds the entry number of its owner. It is used up
        // here, so the placed note does not keep a number that means nothing in the score.
        grace->fileIndex = -1;
        // Entry 5 may name owner 3, but not 5 or 7. As entries are handled in ascending order, an
        // owner that is itself a grace note has already had its turn.
        if (owner < 0 || static_cast<uint64_t>(owner) >= i)
            continue;
        MVBaseNote* host = notes[static_cast<uint64_t>(owner)].note;
        // A host takes one grace note directly. Further ones form a chain, each naming the one
        // before it; a second claim on the same host is refused.
        if (!MVPasteIsPlaced(host) || host->graceNotes || grace->graceNotes || grace->pitches.GetCount() == 0)
            continue;
        score.AttachGraceNote(grace, host);
    }
    // 3. Note lyrics; 4. slurs.
    MVAttachLoadedLyrics(score, data.lyrics, notes);
    MVBindLoadedSlurs(score, data.slurs, notes);
    // 5. Cell texts, dynamics, chord symbols.
    auto ownCell = [&](const auto& record) { return cellAt(record.barIndex, record.staveIndex); };
    MVPastePlaceCellMarks(score, data.cellTexts, notes, ownCell);
    MVPastePlaceCellMarks(score, data.dynamics, notes, ownCell);
    MVPastePlaceCellMarks(score, data.chords, notes, ownCell);
    // 6. Hairpins, octave marks, pedal lines.
    MVAttachLoadedRangeMarks(score, data.hairpins, notes, barOffset, bars, staveOffset, staves);
    MVAttachLoadedRangeMarks(score, data.octaveMarks, notes, barOffset, bars, staveOffset, staves);
    MVAttachLoadedRangeMarks(score, data.pedalLines, notes, barOffset, bars, staveOffset, staves);
    // 7. Tuplets.
    MVAttachLoadedTuplets(score, data.tuplets, notes);
    // 8. Similes, with room for their span after their bar.
    for (MVLoadedSimile& record : data.similes) {
        MVSimile* simile = record.simile;
        record.simile = nullptr;
        // A simile that its own cell already names is in place and must not be deleted by the test
        // at the end of the loop.
        if (!simile || (simile->cell && simile->cell->simile == simile))
            continue;
        MVCell* cell = cellAt(record.barIndex, record.staveIndex);
        const uint32_t span = simile->type == MVSimileRepeatTwoBars ? 2 : 1;
        // The cell is tested first, which proves the bar index lies below barCount and keeps the
        // subtraction from wrapping. In 10 bars a two-bar simile fits at index 8 (2 left) but not
        // at index 9 (1 left).
        if (cell && score.barCount - (barOffset + record.barIndex) >= span)
            score.AttachSimileMark(simile, cell);
        // Catches a missing cell, too little room and a refusal by the model alike: unless the
        // cell now names the simile, nobody owns it.
        if (!cell || cell->simile != simile)
            delete simile;
    }
    data.similes.SetCount(0);
    // 9. Pitch connections. Once bound they are the score's: a later
    // exchange cuts them off and holds them itself, so the collection lets
    // go of them here.
    MVBindLoadedGlissandos(score, data.glissandi, notes);
    MVBindLoadedShiftSlides(score, data.shiftSlides, notes);
    MVBindLoadedStringArticulations(score, data.stringArticulations, notes);
    data.glissandi.SetCount(0);
    data.shiftSlides.SetCount(0);
    data.stringArticulations.SetCount(0);
    // 10. Tempo changes: the top stave's only, and only in a paste from it;
    // bound only to a note of the top stave.
    for (MVLoadedDynamicTempo& record : data.dynamicTempos) {
        const MVBaseNote* note = MVResolveLoadedNote(notes, record.noteIndex);
        const MVCell* cell = note ? note->GetCell() : nullptr;
        // Without its note index the record falls back to its own bar and stave, which the call
        // below still has to accept.
        if (cell && (!cell->stave || cell->stave->index != 0))
            record.noteIndex = kMVIndexNone;
    }
    MVPastePlaceCellMarks(score, data.dynamicTempos, notes, [&](const MVLoadedDynamicTempo& record) -> MVCell* {
        return staveOffset == 0 && record.staveIndex == 0 ? cellAt(record.barIndex, 0) : nullptr;
    });
    // 11. Guitar lines and vibratos.
    MVAttachLoadedRangeMarks(score, data.guitarLines, notes, barOffset, bars, staveOffset, staves);
    MVAttachLoadedRangeMarks(score, data.vibratos, notes, barOffset, bars, staveOffset, staves);
    // 12. Handbell marks, on the stave they were copied from (counted from
    // the stave the paste starts at).
    MVPastePlaceCellMarks(score, data.handbellMarks, notes, ownCell);
    // Nothing places free lyrics; 13. the notes that were not placed.
    MVDestroyLoadedLyrics(data.freeLyrics);
    // Runs after every step that looks up notes, since the entries it frees could still be named
    // by records until then.
    MVDestroyUnplacedNotes(score, notes);
}

template <class T>
void MVPasteStaffCommand::DetachLoadedRangeMarks(MVScore& score, LVector<MVLoadedRangeMark<T>>& marks)
{
    for (MVLoadedRangeMark<T>& record : marks) {
        T* mark = record.mark;
        // Only a mark with both ends in cells is taken out. The record keeps the pointer, so
        // DestroyMarks can free the mark afterwards.
        if (mark && !mark->points.IsEmpty() && mark->GetStart()->cell && mark->GetEnd()->cell)
            score.DetachRangeMark(mark);
    }
}

// Both destructors call this before DestroyMarks. The held bars belong to the base class, which is
// destroyed later, so their cells must have let go of these objects by then.
void MVPasteStaffCommand::DetachObjects(MVScore& score, MVLoadedDataBaseCollection& data)
{
    for (MVLoadedSlur& record : data.slurs)
        if (record.slur && record.slur->start && record.slur->end)
            score.DetachSlur(record.slur);
    DetachLoadedRangeMarks(score, data.hairpins);
    DetachLoadedRangeMarks(score, data.octaveMarks);
    DetachLoadedRangeMarks(score, data.pedalLines);
    // Guitar lines and vibratos too: a held cell must not keep a freed one.
    DetachLoadedRangeMarks(score, data.guitarLines);
    DetachLoadedRangeMarks(score, data.vibratos);
}

// --- Paste staff ------------------------------------------------------------------------

MVPasteStaffCommand::MVPasteStaffCommand(MVScore* score, uint32_t firstBar, uint32_t replacedCount,
                                         uint32_t targetStave, LVector<MVBar*>& bars,
                                         MVLoadedDataBaseCollection& collection)
    : MVSwapBarsCommand(score, firstBar, replacedCount, bars), m_targetStave(targetStave),
      m_newCount(static_cast<uint32_t>(m_bars.GetCount()))
{
    m_collection.Assign(collection);
    if (!score)
        return;
    MVScore& s = *score;
    // Pairs each new bar with the bar now at its place. New bars that reach past the score's end
    // have no partner and stay as they were built.
    for (uint32_t k = 0; k < m_newCount && firstBar + k < s.barCount; ++k) {
        MVBar* bar = m_bars[k];
        const MVBar* existing = s.bars[firstBar + k];
        // The bar will hold pasted music on one stave and kept music on the others, so it takes
        // the wider body: 12 against 9 gives 12.
        s.SetBarBodyWidth(bar, bar->bodyWidth > existing->bodyWidth ? bar->bodyWidth : existing->bodyWidth);
        s.CopyBarPropertiesExclusive(bar, existing);
        // Comes after the copy of the bar properties so that it has the last word: the final bar
        // line of the score's last bar is not carried into the new bar.
        if (existing->index + 1 == s.barCount && existing->endBarLine == MVBarLineEnd) {
            bar->endBarLine = MVBarLineStandard;
            MVCommandBarChanged(bar);
        }
        for (uint32_t j = 0; j < s.staveCount; ++j) {
            MVCell* cell = bar->GetCell(j);
            const MVCell* from = existing->GetCell(j);
            // The target stave keeps the clef and key of the pasted data; the other staves must
            // match the music that will be moved into them.
            if (j != targetStave && cell && from)
                MVPasteTakeClefAndKey(s, *cell, *from);
        }
        // The repeat mark and the tempo belong to the whole bar, so pasting a single stave leaves
        // them as the score had them.
        bar->repeatMark = existing->repeatMark;
        bar->repeatMarkX = existing->repeatMarkX;
        MVCommandBarChanged(bar);
        s.bLayoutDirty = true;
        s.SetBarTempo(bar, existing->tempo, existing->tempoBeatUnit, existing->bTempoMark, existing->bShowTempoMark,
                      existing->bShowTempoText, existing->tempoText);
    }
}

MVPasteStaffCommand::~MVPasteStaffCommand()
{
    // Covers a command that was never executed as well as one that was undone. After an execution
    // the pasted objects are part of the score and must survive the command.
    if (m_score && !m_executed) {
        DetachObjects(*m_score, m_collection);
        m_collection.DestroyMarks(*m_score);
    }
}

// Execute calls this before Swap and Undo after it. Both times m_bars holds the new bars and the
// score the old ones, so only the direction of the move differs.
void MVPasteStaffCommand::MoveOtherStaves(bool intoNewBars)
{
    MVScore& s = *m_score;
    for (uint32_t k = 0; k < m_newCount && k < m_bars.GetCount() && m_first + k < s.barCount; ++k) {
        MVBar* fresh = m_bars[k];
        MVBar* existing = s.bars[m_first + k];
        for (uint32_t j = 0; j < s.staveCount; ++j) {
            if (j == m_targetStave)
                continue;
            if (intoNewBars)
                s.MoveCellContents(fresh->GetCell(j), existing->GetCell(j));
            else
                s.MoveCellContents(existing->GetCell(j), fresh->GetCell(j));
        }
    }
}

void MVPasteStaffCommand::RestoreOtherSimileMarks()
{
    const uint32_t staves = m_score->staveCount;
    // Restores in two runs around the target stave. With 5 staves and target 2 these are 2 staves
    // from 0 and 2 staves from 3.
    RestoreSimileMarks(0, m_targetStave < staves ? m_targetStave : staves);
    if (m_targetStave < staves)
        RestoreSimileMarks(m_targetStave + 1, staves - m_targetStave - 1);
}

void MVPasteStaffCommand::Execute()
{
    if (!m_score)
        return;
    MVScore& s = *m_score;
    // Must come before Swap, while the old bars are still found through the score.
    MoveOtherStaves(true);
    Swap();
    // The staves the paste leaves keep their similes.
    RestoreOtherSimileMarks();
    if (m_attachPending) {
        // Cells are looked up through the score, so the new bars must already be in place. The
        // stave count of 1 lets through only records for the first copied stave. Later executions
        // skip this, because the bars come back with their contents.
        AttachObjects(s, m_collection, m_first, m_newCount, m_targetStave, 1);
        m_attachPending = false;
    }
    m_executed = true;
}

void MVPasteStaffCommand::Undo()
{
    if (!m_score)
        return;
    MVScore& s = *m_score;
    // The old bars return first. The kept music can then move into them, and the similes and
    // connections are restored on cells that stand in the score again.
    Swap();
    MoveOtherStaves(false);
    RestoreOtherSimileMarks();
    MVPasteRejoinConnections(s, m_connections);
    m_executed = false;
}

MVPasteStaffCommand* MVPasteStaffExecution(MVScore* score, uint32_t firstBar, uint32_t barCount, uint32_t stave,
                                           LVector<MVBar*>& bars, MVLoadedDataBaseCollection& collection)
{
    if (!score || stave >= score->staveCount || !MVPasteAcceptsBars(*score, firstBar, barCount, bars))
        return nullptr;
    // If the allocation fails, the constructor does not run, so bars and collection stay with the
    // caller.
    return new (std::nothrow) MVPasteStaffCommand(score, firstBar, barCount, stave, bars, collection);
}

// --- Paste bars --------------------------------------------------------------------------

MVPasteBarsCommand::MVPasteBarsCommand(MVScore* score, uint32_t firstBar, uint32_t replacedCount,
                                       LVector<MVBar*>& bars, MVLoadedDataBaseCollection& collection,
                                       uint32_t copiedStaveCount)
    : MVSwapBarsCommand(score, firstBar, replacedCount, bars), m_copiedStaveCount(copiedStaveCount),
      m_newCount(static_cast<uint32_t>(m_bars.GetCount()))
{
    m_collection.Assign(collection);
    // When the paste covers all staves no music is kept, and the new bars hold their own widths.
    if (!score || copiedStaveCount >= score->staveCount)
        return;
    for (uint32_t k = 0; k < m_newCount && firstBar + k < score->barCount; ++k) {
        MVBar* bar = m_bars[k];
        const MVBar* existing = score->bars[firstBar + k];
        score->SetBarBodyWidth(bar, bar->bodyWidth > existing->bodyWidth ? bar->bodyWidth : existing->bodyWidth);
    }
}

MVPasteBarsCommand::~MVPasteBarsCommand()
{
    // The same rule as for the staff paste: pasted objects are freed only while they are out of
    // the score.
    if (m_score && !m_executed) {
        MVPasteStaffCommand::DetachObjects(*m_score, m_collection);
        m_collection.DestroyMarks(*m_score);
    }
}

void MVPasteBarsCommand::MoveUncoveredStaves(bool intoNewBars)
{
    MVScore& s = *m_score;
    for (uint32_t k = 0; k < m_newCount && k < m_bars.GetCount() && m_first + k < s.barCount; ++k) {
        MVBar* fresh = m_bars[k];
        MVBar* existing = s.bars[m_first + k];
        for (uint32_t j = m_copiedStaveCount; j < s.staveCount; ++j) {
            MVCell* to = intoNewBars ? fresh->GetCell(j) : existing->GetCell(j);
            MVCell* from = intoNewBars ? existing->GetCell(j) : fresh->GetCell(j);
            if (!to || !from)
                continue;
            // Only the first execution needs this. Afterwards the new cells already carry the clef
            // and key, and the old cells never lost theirs.
            if (intoNewBars && m_attachPending)
                MVPasteTakeClefAndKey(s, *to, *from);
            s.MoveCellContents(to, from);
        }
    }
}

void MVPasteBarsCommand::Execute()
{
    if (!m_score)
        return;
    MVScore& s = *m_score;
    const bool uncovered = m_copiedStaveCount < s.staveCount;
    // The uncovered music has to leave the old bars before Swap takes them out of the score.
    if (uncovered)
        MoveUncoveredStaves(true);
    Swap();
    if (uncovered)
        RestoreSimileMarks(m_copiedStaveCount, s.staveCount - m_copiedStaveCount);
    if (m_attachPending) {
        // The whole stave count is passed, not just the copied staves, so a record is refused only
        // if its stave does not exist in the score.
        MVPasteStaffCommand::AttachObjects(s, m_collection, m_first, m_newCount, 0, s.staveCount);
        m_attachPending = false;
    }
    m_executed = true;
}

void MVPasteBarsCommand::Undo()
{
    if (!m_score)
        return;
    MVScore& s = *m_score;
    Swap();
    if (m_copiedStaveCount < s.staveCount) {
        // Follows Swap, because the music goes back into the old bars at their places in the
        // score.
        MoveUncoveredStaves(false);
        RestoreSimileMarks(m_copiedStaveCount, s.staveCount - m_copiedStaveCount);
    }
    MVPasteRejoinConnections(s, m_connections);
    m_executed = false;
}

MVPasteBarsCommand* MVPasteBarsExecution(MVScore* score, uint32_t firstBar, uint32_t barCount, LVector<MVBar*>& bars,
                                         MVLoadedDataBaseCollection& collection, uint32_t copiedStaveCount)
{
    if (!score || !MVPasteAcceptsBars(*score, firstBar, barCount, bars))
        return nullptr;
    // Cut to the score's staves, so the differences taken from it cannot wrap. With 6 copied
    // staves and a score of 4 the value is 4 and no stave counts as uncovered.
    const uint32_t copied = copiedStaveCount < score->staveCount ? copiedStaveCount : score->staveCount;
    return new (std::nothrow) MVPasteBarsCommand(score, firstBar, barCount, bars, collection, copied);
}

// --- Instances -----------------------------------------------------------------------------

#define MV_PASTE_RANGE_MARKS(T)                                                                                \
    template void MVAttachLoadedRangeMarks<T>(MVScore&, LVector<MVLoadedRangeMark<T>>&, LVector<MVLoadedNote>&, \
                                              uint32_t, uint32_t, uint32_t, uint32_t);                         \
    template void MVPasteStaffCommand::DetachLoadedRangeMarks<T>(MVScore&, LVector<MVLoadedRangeMark<T>>&);
// The template bodies are in this source file only, so other files link against these instances. A
// further range mark type needs its own line here.
MV_PASTE_RANGE_MARKS(MVHairpin)
MV_PASTE_RANGE_MARKS(MVOctaveMark)
MV_PASTE_RANGE_MARKS(MVPedalLine)
MV_PASTE_RANGE_MARKS(MVGuitarLine)
MV_PASTE_RANGE_MARKS(MVVibrato)
#undef MV_PASTE_RANGE_MARKS
