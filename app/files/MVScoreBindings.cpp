/*
 * Saves and restores where marks sit: offsets, an optional note, and a bar and stave. The readers
 * only fill loaded records with numbers; the attach functions turn those into pointers, so they
 * have to run once the bars, staves and notes are in the score. A note is bound only while it
 * stands in a cell, as one outside the score would be freed under the mark. When attaching fails,
 * a mark of a single cell stays with the caller, while a range mark is destroyed and its record
 * set to null.
 */
#include "app/files/MVScoreBindings.h"

#include <cmath>
#include <type_traits>

#include "app/files/MVScoreFields.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVRangeMarkSplit.h"
#include "app/model/MVScore.h"

namespace {

// Offsets below this are noise of the editor's arithmetic, not a shift.
constexpr float kMVBindingsSmallestDx = 0.0001f;
// The cell a position names: its own, else its note's; a cell that has
// left its bar or stave names nothing.
const MVCell* MVBindingsPositionCell(const MVCell* cell, const MVCellBinding& binding)
{
    // A cell passed in wins over the note's. Both bar and stave must be set, because
    // MVWriteBindingPosition reads an index from each.
    if (!cell && binding.note)
        cell = binding.note->GetCell();
    return cell && cell->bar && cell->stave ? cell : nullptr;
}

// The loaded note of index when it stands in cell. A note of another cell,
// or one the load left outside the score, would be freed while the mark
// still pointed at it.
MVBaseNote* MVBindingsNoteIn(const LVector<MVLoadedNote>& notes, uint32_t index, const MVCell* cell)
{
    MVBaseNote* note = MVResolveLoadedNote(notes, index);
    return note && cell && note->GetCell() == cell ? note : nullptr;
}

// One name for the four kinds of mark, so that MVAttachLoadedCellBindingMark can be written once
// and the mark's type picks the score's call. None of them reports a failure; the caller looks at
// mark->cell afterwards.
void MVBindingsAttach(MVScore& score, MVCellText* text, MVCell* cell)
{
    score.AttachCellText(text, cell);
}

void MVBindingsAttach(MVScore& score, MVChord* chord, MVCell* cell)
{
    // A chord in no cell moves by nothing into the cell: the attach of the
    // other kinds.
    score.MoveChord(chord, cell, 0.0f);
}

void MVBindingsAttach(MVScore& score, MVDynamicTempo* tempo, MVCell* cell)
{
    score.AttachDynamicTempo(tempo, cell);
}

void MVBindingsAttach(MVScore& score, MVHandbellMark* mark, MVCell* cell)
{
    score.AttachHandbellMark(mark, cell);
}

// The unnamed pointer only selects the overload by its type. Hairpins have none, which is why the
// call below sits under a compile-time test.
LVector<MVOctaveMark*>& MVBindingsMarksOf(MVScore& score, MVOctaveMark*) { return score.octaveMarks; }
LVector<MVPedalLine*>& MVBindingsMarksOf(MVScore& score, MVPedalLine*) { return score.pedalLines; }
LVector<MVGuitarLine*>& MVBindingsMarksOf(MVScore& score, MVGuitarLine*) { return score.guitarLines; }
LVector<MVVibrato*>& MVBindingsMarksOf(MVScore& score, MVVibrato*) { return score.vibratos; }

// The cut of the marks that mark overlaps on its stave. Marks the cut takes
// out of the score are deleted; the records before index done that held
// one lose it.
template <class T>
void MVBindingsResolveOverlaps(MVScore& score, T* mark, LVector<MVLoadedRangeMark<T>>& loaded, uint64_t done)
{
    // For a hairpin the records stay empty, so nothing is cut and hairpins may overlap.
    LVector<MVRangeMarkSplitData<T>> records;
    if constexpr (!std::is_same_v<T, MVHairpin>)
        MVSplitRangeMark(score, MVBindingsMarksOf(score, mark), mark, records);
    MVApplySplitRangeMark(score, records);
    // This loop has to stand between the apply and the clear: after the apply it is settled which
    // marks are still in a cell, and after the clear the pointers compared here would be dangling.
    for (const MVRangeMarkSplitData<T>& r : records) {
        // What the clear below deletes: owned and in no cell.
        if (!r.bOwned || !r.mark)
            continue;
        const auto* start = r.mark->GetStart();
        const auto* end = r.mark->GetEnd();
        // One end in a cell is enough for the mark to stay, and then its record keeps the pointer.
        if ((start && start->cell) || (end && end->cell))
            continue;
        // done is the index of the mark being attached: with 3, records 0 to 2 are searched.
        for (uint64_t i = 0; i < done; ++i)
            if (loaded[i].mark == r.mark)
                loaded[i].mark = nullptr;
    }
    MVClearSplitRangeMark(score, records);
}

} // namespace

// --- Writing ---------------------------------------------------------------

void MVWriteCellBinding(LSDFWriter<LOutputStreamByteArray>& writer, const MVCellBinding& binding, uint16_t id)
{
    writer.StartContainer(id);
    writer.WriteFloat(kMVCellBindingX, binding.x);
    writer.WriteFloat(kMVCellBindingY, binding.y);
    // The size is tested, not the sign: 0.00005 is left out, -0.5 is written. Without the field
    // the reader's dx stays as it was.
    if (std::fabs(binding.xOffset) >= kMVBindingsSmallestDx)
        writer.WriteFloat(kMVCellBindingDx, binding.xOffset);
    // On loading, MVResolveLoadedNote looks this number up among the notes in file order, so
    // fileIndex has to be the note's position in that order by now.
    if (binding.note)
        writer.WriteInt(kMVCellBindingNote, binding.note->fileIndex);
    writer.EndContainer(id);
}

void MVWriteBindingPosition(LSDFWriter<LOutputStreamByteArray>& writer, const MVCell* cell,
                            const MVCellBinding& binding, uint16_t id, uint32_t firstBar, uint32_t staveOffset)
{
    writer.StartContainer(id);
    MVWriteCellBinding(writer, binding, kMVChunkCellBinding);
    // A mark that is in no cell gets neither field, and on reading its position keeps the indices
    // it started with.
    if (const MVCell* at = MVBindingsPositionCell(cell, binding)) {
        const uint32_t bar = at->bar->index;
        // Bar and stave are stored relative to the first ones written. With firstBar 10, bar 12
        // becomes 2, and bar 7 is held at 0 because the unsigned 7 - 10 would wrap. Stave 3 with a
        // staveOffset of 2 becomes 1.
        writer.WriteInt(kMVBindingPositionBar, bar < firstBar ? 0 : static_cast<int32_t>(bar - firstBar));
        writer.WriteInt(kMVBindingPositionStave, static_cast<int32_t>(at->stave->index - staveOffset));
    }
    writer.EndContainer(id);
}

// --- Reading ---------------------------------------------------------------

template <class S>
void MVReadCellBinding(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVLoadedCellBinding& binding)
{
    if (!MVIsRecord(chunk))
        return;
    // Fields may come in any order, and a missing one leaves the value the binding came with.
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& field = it.GetChunk();
        switch (field.GetID()) {
        case kMVCellBindingX:
            MVReadOffsetField(field, binding.x);
            break;
        case kMVCellBindingY:
            MVReadOffsetField(field, binding.y);
            break;
        case kMVCellBindingDx:
            MVReadOffsetField(field, binding.dx);
            break;
        case kMVCellBindingNote:
            // No range is checked, as there is no list of notes here to check against. An index
            // that names no entry is turned away when the mark is attached.
            MVReadIntField(field, binding.noteIndex);
            break;
        default:
            field.Skip();
        }
    }
}

template <class S>
void MVReadBindingPosition(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVLoadedBindingPosition& position)
{
    if (!MVIsRecord(chunk))
        return;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& field = it.GetChunk();
        switch (field.GetID()) {
        case kMVChunkCellBinding:
            MVReadCellBinding(reader, field, position.binding);
            break;
        // Taken as stored, relative to the writer's first bar; nothing is added back here, nor for
        // the stave below.
        case kMVBindingPositionBar:
            MVReadIntField(field, position.barIndex);
            break;
        case kMVBindingPositionStave:
            MVReadIntField(field, position.staveIndex);
            break;
        default:
            field.Skip();
        }
    }
}

template <class S>
void MVReadBindingPositions(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                            LVector<MVLoadedBindingPosition>& positions)
{
    if (!MVIsRecord(chunk))
        return;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& child = it.GetChunk();
        if (child.GetID() != kMVChunkBindingPosition || !MVIsRecord(child)) {
            // Only a child of another id is skipped here. For one with the right id MVIsRecord has
            // been asked, and no reader here skips a chunk after that has turned it down.
            if (child.GetID() != kMVChunkBindingPosition)
                child.Skip();
            continue;
        }
        // A new record for each child, so that a field missing from one does not take over the
        // value of the child before.
        MVLoadedBindingPosition position;
        MVReadBindingPosition(reader, child, position);
        positions.Add(position);
    }
}

// --- Attaching -------------------------------------------------------------

template <class Loaded, class Mark>
bool MVAttachLoadedCellBindingMark(MVScore& score, Loaded& loaded, Mark* mark, const LVector<MVLoadedNote>& notes)
{
    // The result says who has the mark: true means it is in a cell of the score, false that it is
    // still the caller's.
    if (!mark)
        return false;
    // Already in a cell: the score's, never the caller's to delete.
    if (mark->cell)
        return true;
    // Tested before the lookup, since both numbers come straight from a file.
    if (loaded.barIndex >= score.barCount || loaded.staveIndex >= score.staveCount)
        return false;
    MVCell* cell = score.GetCell(loaded.barIndex, loaded.staveIndex);
    if (!cell)
        return false;
    // A missing note is no failure: a mark whose note is unknown or stands in another cell goes
    // into the cell without one.
    MVBaseNote* note = MVBindingsNoteIn(notes, loaded.noteIndex, cell);
    if (note) {
        mark->binding.note = note;
        mark->link.Dirty();
    }
    MVBindingsAttach(score, mark, cell);
    // mark->cell was null on the way in, so it equals cell only if this attach took the mark.
    if (mark->cell == cell)
        return true;
    // Refused (a handbell type outside its table): the mark goes back to
    // its caller as it came.
    if (note)
        mark->binding.note = nullptr;
    return false;
}

template <class T>
MVBaseNote* MVRangeMarkApplyLastNote(MVScore& score, const MVLoadedRangeMark<T>& loaded,
                                     const LVector<MVLoadedNote>& notes)
{
    T* mark = loaded.mark;
    MVBaseNote* note = MVResolveLoadedNote(notes, loaded.endNoteIndex);
    // A note outside the score would be freed under the point.
    if (!mark || mark->points.IsEmpty() || !note || !note->GetCell())
        return nullptr;
    // Any cell will do for the note here. MVAttachRangeMarks makes the stricter test, that it is
    // the end cell, before it calls.
    mark->GetEnd()->binding.note = note;
    // A mark that is in no cell yet has no place in the layout, so there is nothing to redo for
    // it.
    if (mark->GetStart()->cell)
        score.bLayoutDirty = true;
    return note;
}

template <class T>
void MVAttachRangeMarks(MVScore& score, LVector<MVLoadedRangeMark<T>>& loaded, const LVector<MVLoadedNote>& notes,
                        bool withoutOverlap)
{
    for (uint64_t i = 0; i < loaded.GetCount(); ++i) {
        MVLoadedRangeMark<T>& record = loaded[i];
        T* mark = record.mark;
        // One in a cell already is attached: a second registration would
        // list it twice.
        if (!mark || (!mark->points.IsEmpty() && (mark->GetStart()->cell || mark->GetEnd()->cell)))
            continue;
        // Both stay null if an index is out of range or the staves differ. The end stave needs no
        // bound of its own, as it must equal the start stave, which has one.
        MVCell* startCell = nullptr;
        MVCell* endCell = nullptr;
        // A mark runs along one stave: ends on two are damage.
        if (record.startBarIndex < score.barCount && record.startStaveIndex < score.staveCount &&
            record.endBarIndex < score.barCount && record.endStaveIndex == record.startStaveIndex) {
            startCell = score.GetCell(record.startBarIndex, record.startStaveIndex);
            endCell = score.GetCell(record.endBarIndex, record.endStaveIndex);
        }
        if (!startCell || !endCell || mark->points.IsEmpty()) {
            // In no cell the mark is neither drawn nor written again: it
            // would only wait in the score's vector for the score's end.
            score.DestroyRangeMark(mark);
            // The record outlives the mark, and neither the overlap search nor the caller may meet
            // the freed pointer.
            record.mark = nullptr;
            continue;
        }
        // A note in the wrong cell costs the mark only its note; the mark is still attached, by
        // its cells.
        if (MVBaseNote* note = MVBindingsNoteIn(notes, record.startNoteIndex, startCell)) {
            mark->GetStart()->binding.note = note;
            if (mark->GetStart()->cell)
                score.bLayoutDirty = true;
        }
        if (MVBindingsNoteIn(notes, record.endNoteIndex, endCell))
            MVRangeMarkApplyLastNote(score, record, notes);
        // Overlaps are settled after each attach rather than at the end, so a later record cuts
        // the earlier ones: record 2 cuts into 0 and 1. The cut can delete an earlier mark, so
        // callers must expect null marks afterwards.
        score.AttachRangeMark(mark, startCell, endCell);
        if (!withoutOverlap)
            MVBindingsResolveOverlaps(score, mark, loaded, i);
    }
}

// --- Instances -------------------------------------------------------------

#define MV_SCORE_BINDINGS_READERS(S)                                                                         \
    template void MVReadCellBinding<S>(LSDFReader<S>&, LSDFReaderChunk<S>&, MVLoadedCellBinding&);           \
    template void MVReadBindingPosition<S>(LSDFReader<S>&, LSDFReaderChunk<S>&, MVLoadedBindingPosition&);   \
    template void MVReadBindingPositions<S>(LSDFReader<S>&, LSDFReaderChunk<S>&,                              \
                                            LVector<MVLoadedBindingPosition>&);
MV_SCORE_BINDINGS_READERS(LInputStreamFile)
MV_SCORE_BINDINGS_READERS(LInputStreamBuffer)
#undef MV_SCORE_BINDINGS_READERS

template bool MVAttachLoadedCellBindingMark<MVLoadedCellText, MVCellText>(MVScore&, MVLoadedCellText&, MVCellText*,
                                                                         const LVector<MVLoadedNote>&);
// Each loaded type is paired with its mark type. A further kind needs an instance here and an
// MVBindingsAttach overload above.
template bool MVAttachLoadedCellBindingMark<MVLoadedChord, MVChord>(MVScore&, MVLoadedChord&, MVChord*,
                                                                   const LVector<MVLoadedNote>&);
template bool MVAttachLoadedCellBindingMark<MVLoadedDynamicTempo, MVDynamicTempo>(MVScore&, MVLoadedDynamicTempo&,
                                                                                 MVDynamicTempo*,
                                                                                 const LVector<MVLoadedNote>&);
template bool MVAttachLoadedCellBindingMark<MVLoadedHandbellMark, MVHandbellMark>(MVScore&, MVLoadedHandbellMark&,
                                                                                 MVHandbellMark*,
                                                                                 const LVector<MVLoadedNote>&);

// A further range mark type needs a line below and, unless it may overlap as hairpins do, an
// MVBindingsMarksOf overload.
#define MV_SCORE_BINDINGS_RANGE_MARKS(T)                                                                     \
    template MVBaseNote* MVRangeMarkApplyLastNote<T>(MVScore&, const MVLoadedRangeMark<T>&,                  \
                                                     const LVector<MVLoadedNote>&);                          \
    template void MVAttachRangeMarks<T>(MVScore&, LVector<MVLoadedRangeMark<T>>&, const LVector<MVLoadedNote>&, \
                                        bool);
MV_SCORE_BINDINGS_RANGE_MARKS(MVHairpin)
MV_SCORE_BINDINGS_RANGE_MARKS(MVOctaveMark)
MV_SCORE_BINDINGS_RANGE_MARKS(MVPedalLine)
MV_SCORE_BINDINGS_RANGE_MARKS(MVGuitarLine)
MV_SCORE_BINDINGS_RANGE_MARKS(MVVibrato)
#undef MV_SCORE_BINDINGS_RANGE_MARKS
