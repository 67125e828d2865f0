/*
 * Sorts the chunks of clipboard data into vectors of loaded objects and destroys those that no
 * paste has used. MVLoadedSelectionData::Load walks the root chunks, keeps the marker for itself
 * and hands the rest to LoadBaseItem, which picks the reader by chunk id. From then on the records
 * hold raw pointers, which either pass to another collection through Assign or are ended by
 * DestroyMarks. Destruction needs the score, because a loaded object may already be listed or
 * attached there, and what a cell or voice has taken over must survive.
 */
#include "app/files/MVLoadedData.h"

#include <utility>

#include "app/files/MVScoreBars.h"
#include "app/files/MVScoreCellMarks.h"
#include "app/files/MVScoreFields.h"
#include "app/files/MVScoreFileChunks.h"
#include "app/files/MVScoreNotes.h"
#include "app/files/MVScoreRangeMarks.h"
#include "app/model/MVArrayUtil.h"
#include "app/model/MVScore.h"

namespace {

enum : uint16_t {
    kMVLoadedDataMarker = 0x2CF1,
    kMVLoadedDataMarkerKind = 0x2CF2,
    kMVLoadedDataMarkerPosition = 0x2CF3,
};

// A cell mark in no cell is still the record's; one in a cell is the
// score's.
template <class Loaded>
void MVLoadedDataDestroyCellMarks(LVector<Loaded>& records)
{
    for (Loaded& record : records) {
        if (record.mark && !record.mark->cell)
            delete record.mark;
        record.mark = nullptr;
    }
    records.SetCount(0);
}

} // namespace

// True means that a reader was given the chunk, not that it found good data: no reader's outcome
// is passed on. Readers append, so a second chunk of the same kind adds to the first one's
// records.
template <class S>
bool MVLoadedDataBaseCollection::LoadBaseItem(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk)
{
    switch (chunk.GetID()) {
    case kMVChunkLyrics:
        MVReadLyrics(score, reader, chunk, freeLyrics);
        return true;
    // Fills two vectors, the notes and the lyrics that belong to them. Those lyrics stay apart
    // from the freeLyrics of a lyrics chunk, which come without notes.
    case kMVChunkNotes:
        MVReadNotes(score, reader, chunk, notes, lyrics);
        return true;
    case kMVChunkSlurs:
        MVReadSlurs(score, reader, chunk, slurs);
        return true;
    case kMVChunkCellTexts:
        MVReadCellText(score, reader, chunk, cellTexts);
        return true;
    case kMVChunkDynamics:
        MVReadDynamics(score, reader, chunk, dynamics);
        return true;
    case kMVChunkHairpins:
        MVReadHairpins(score, reader, chunk, hairpins);
        return true;
    case kMVChunkTuplets:
        MVReadTuplets(score, reader, chunk, tuplets);
        return true;
    case kMVChunkChords:
        MVReadChord(score, reader, chunk, chords);
        return true;
    case kMVChunkOctaveMarks:
        MVReadOctaveMarks(score, reader, chunk, octaveMarks);
        return true;
    case kMVChunkPedalLines:
        MVReadPedalLines(score, reader, chunk, pedalLines);
        return true;
    case kMVChunkGlissandi:
        MVReadGlissandos(score, reader, chunk, glissandi);
        return true;
    case kMVChunkTempoChanges:
        MVReadDynamicTempos(score, reader, chunk, dynamicTempos);
        return true;
    case kMVChunkShiftSlides:
        MVReadShiftSlides(score, reader, chunk, shiftSlides);
        return true;
    case kMVChunkStringArticulations:
        MVReadStringArticulations(score, reader, chunk, stringArticulations);
        return true;
    case kMVChunkGuitarLines:
        MVReadGuitarLines(score, reader, chunk, guitarLines);
        return true;
    case kMVChunkVibratos:
        MVReadVibratos(score, reader, chunk, vibratos);
        return true;
    case kMVChunkHandbellMarks:
        MVReadHandbellMarks(score, reader, chunk, handbellMarks);
        return true;
    default:
        return false;
    }
}

// Shared by the five range mark kinds. The ends are asked for their cells only when the mark has
// points, since a mark without points has no ends to look at. One end in a cell is enough to need
// detaching. The mark then goes through the score and not a plain delete, because its reader
// already listed it there.
template <class T>
void MVLoadedDataBaseCollection::DestroyRangeMarks(MVScore& score, LVector<MVLoadedRangeMark<T>>& marks)
{
    for (MVLoadedRangeMark<T>& record : marks) {
        T* mark = record.mark;
        if (!mark)
            continue;
        // A cell listing it would keep the freed mark.
        if (!mark->points.IsEmpty() && (mark->GetStart()->cell || mark->GetEnd()->cell))
            score.DetachRangeMark(mark);
        score.DestroyRangeMark(mark);
        record.mark = nullptr;
    }
    marks.SetCount(0);
}

// How an object goes depends on who knows it. Cell marks, tuplets and similes are deleted here
// unless the score has taken them, while slurs, range marks, glissandi and string articulations go
// through the score's own destroy calls. A vector added to the class needs its step here, ahead of
// the notes if its objects can point at them.
void MVLoadedDataBaseCollection::DestroyMarks(MVScore& score)
{
    for (MVLoadedSlur& record : slurs) {
        if (MVSlur* slur = record.slur) {
            // A slur tied at one end only must be detached too, or that end would keep the freed
            // pointer.
            if (slur->start || slur->end)
                score.DetachSlur(slur);
            score.DestroySlur(slur);
        }
        record.slur = nullptr;
    }
    slurs.SetCount(0);
    MVLoadedDataDestroyCellMarks(cellTexts);
    MVLoadedDataDestroyCellMarks(dynamics);
    DestroyRangeMarks(score, hairpins);
    DestroyRangeMarks(score, octaveMarks);
    DestroyRangeMarks(score, pedalLines);
    for (MVLoadedTuplet& record : tuplets) {
        // An attached tuplet belongs to its voices.
        if (record.tuplet && !record.tuplet->first)
            delete record.tuplet;
        record.tuplet = nullptr;
    }
    tuplets.SetCount(0);
    MVLoadedDataDestroyCellMarks(chords);
    for (MVLoadedSimile& record : similes) {
        // A detached simile keeps the cell it had; one its cell shows is
        // the score's.
        MVSimile* simile = record.simile;
        // The link must hold both ways to spare the simile: with its cell set but that cell
        // showing none or another one, it is deleted.
        if (simile && !(simile->cell && simile->cell->simile == simile))
            delete simile;
        record.simile = nullptr;
    }
    similes.SetCount(0);
    for (MVLoadedGlissando& record : glissandi) {
        if (MVGlissando* g = record.connection) {
            score.DetachGlissando(g);
            score.DestroyGlissando(g);
        }
        record.connection = nullptr;
    }
    glissandi.SetCount(0);
    MVLoadedDataDestroyCellMarks(dynamicTempos);
    MVDestroyLoadedLyrics(lyrics);
    MVDestroyLoadedLyrics(freeLyrics);
    for (MVLoadedShiftSlide& record : shiftSlides) {
        if (MVShiftSlide* slide = record.connection) {
            score.DetachShiftSlide(slide);
            // The reader listed the slide in the score, so it leaves that vector before the
            // delete; otherwise the score would keep a freed pointer.
            MVVectorRemove(score.shiftSlides, slide);
            delete slide;
        }
        record.connection = nullptr;
    }
    shiftSlides.SetCount(0);
    for (MVLoadedStringArticulation& record : stringArticulations) {
        score.DestroyStringArticulation(record.connection);
        record.connection = nullptr;
    }
    stringArticulations.SetCount(0);
    DestroyRangeMarks(score, guitarLines);
    DestroyRangeMarks(score, vibratos);
    MVLoadedDataDestroyCellMarks(handbellMarks);
    // Notes go last: the marks above may still point at them. A note that
    // stands in the score is the score's.
    MVDestroyUnplacedNotes(score, notes);
}

// Only the vectors change hands; the objects their records point at are not touched. The marker of
// an MVLoadedSelectionData is not taken over, so whoever needs it must copy it separately. A
// vector added to the class must be moved here as well, or its objects stay behind with other.
void MVLoadedDataBaseCollection::Assign(MVLoadedDataBaseCollection& other)
{
    if (&other == this)
        return;
    notes = std::move(other.notes);
    slurs = std::move(other.slurs);
    cellTexts = std::move(other.cellTexts);
    dynamics = std::move(other.dynamics);
    hairpins = std::move(other.hairpins);
    octaveMarks = std::move(other.octaveMarks);
    pedalLines = std::move(other.pedalLines);
    tuplets = std::move(other.tuplets);
    chords = std::move(other.chords);
    similes = std::move(other.similes);
    glissandi = std::move(other.glissandi);
    dynamicTempos = std::move(other.dynamicTempos);
    lyrics = std::move(other.lyrics);
    freeLyrics = std::move(other.freeLyrics);
    shiftSlides = std::move(other.shiftSlides);
    stringArticulations = std::move(other.stringArticulations);
    guitarLines = std::move(other.guitarLines);
    vibratos = std::move(other.vibratos);
    handbellMarks = std::move(other.handbellMarks);
}

// Counts records, not objects: a record with a null mark still makes this false. A selection that
// brought nothing but a marker is empty here, so markerKind has to be asked separately.
bool MVLoadedDataBaseCollection::IsEmpty() const
{
    return notes.IsEmpty() && slurs.IsEmpty() && cellTexts.IsEmpty() && dynamics.IsEmpty() && hairpins.IsEmpty() &&
           octaveMarks.IsEmpty() && pedalLines.IsEmpty() && tuplets.IsEmpty() && chords.IsEmpty() &&
           similes.IsEmpty() && glissandi.IsEmpty() && dynamicTempos.IsEmpty() && lyrics.IsEmpty() &&
           freeLyrics.IsEmpty() && shiftSlides.IsEmpty() && stringArticulations.IsEmpty() &&
           guitarLines.IsEmpty() && vibratos.IsEmpty() && handbellMarks.IsEmpty();
}

// Nothing is cleared first and no failure is returned: records add to those already held, and the
// state of the reader is left for the caller to ask. Of several markers, a later field replaces
// the value of an earlier one.
template <class S>
void MVLoadedSelectionData::Load(MVScore& score, LSDFReader<S>& reader)
{
    for (LSDFReaderChunkIterator<S> it(reader); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& chunk = it.GetChunk();
        if (chunk.GetID() == kMVChunkBars) {
            chunk.Skip();
            continue;
        }
        if (chunk.GetID() == kMVLoadedDataMarker) {
            // A marker chunk that is no record is passed over, and the marker keeps the values it
            // had.
            if (!MVIsRecord(chunk))
                continue;
            for (LSDFReaderChunkIterator<S> f(reader, chunk); f.IsValid(); f.StartNextChunk()) {
                LSDFReaderChunk<S>& field = f.GetChunk();
                // No bounds are passed for either marker field, so both remain clipboard values
                // that their user has to check.
                if (field.GetID() == kMVLoadedDataMarkerKind)
                    MVReadIntField(field, markerKind);
                else if (field.GetID() == kMVLoadedDataMarkerPosition)
                    MVReadFloatField(field, markerPosition);
                else
                    field.Skip();
            }
            continue;
        }
        if (!LoadBaseItem(score, reader, chunk))
            chunk.Skip();
    }
}

// --- Instances -------------------------------------------------------------

#define MV_LOADED_DATA_READERS(S)                                                                              \
    template bool MVLoadedDataBaseCollection::LoadBaseItem<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&); \
    template void MVLoadedSelectionData::Load<S>(MVScore&, LSDFReader<S>&);
// The template bodies stand in this source file, so other sources can link only against the
// instances named here and below. Another stream type needs its own line here, and another range
// mark kind a line in the list that follows.
MV_LOADED_DATA_READERS(LInputStreamBuffer)
#undef MV_LOADED_DATA_READERS

#define MV_LOADED_DATA_RANGE_MARKS(T)                                                                         \
    template void MVLoadedDataBaseCollection::DestroyRangeMarks<T>(MVScore&, LVector<MVLoadedRangeMark<T>>&);
MV_LOADED_DATA_RANGE_MARKS(MVHairpin)
MV_LOADED_DATA_RANGE_MARKS(MVOctaveMark)
MV_LOADED_DATA_RANGE_MARKS(MVPedalLine)
MV_LOADED_DATA_RANGE_MARKS(MVGuitarLine)
MV_LOADED_DATA_RANGE_MARKS(MVVibrato)
#undef MV_LOADED_DATA_RANGE_MARKS
