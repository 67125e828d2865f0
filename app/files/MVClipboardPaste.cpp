/*
 * Turns clipboard containers back into bars, notes and marks, and works out how a copied stave
 * fits a target stave. The readers walk the chunks of a byte buffer, route each to whatever loads
 * it and skip the rest; a container counts only if the reader is still healthy at the end. The
 * staff reader's stave number and bars are the input of the paste helpers below, which check the
 * target, count bars, build the new ones and shift pitches to suit a different clef. That stave
 * number picks the cell to take from every copied bar.
 */
#include "app/files/MVClipboardPaste.h"

#include "app/files/MVClipboardCopy.h"
#include "app/files/MVScoreBars.h"
#include "app/files/MVScoreFields.h"
#include "app/files/MVScoreFileChunks.h"
#include "app/model/MVScore.h"
#include "library/core/LSDF.h"
#include "library/core/LStream.h"

namespace {

using Reader = LSDFReader<LInputStreamBuffer>;
using Chunk = LSDFReaderChunk<LInputStreamBuffer>;
using ChunkIterator = LSDFReaderChunkIterator<LInputStreamBuffer>;

// The copied stave of the header: kept only when the field has its four
// bytes and is not negative.
void MVReadStaffHeader(Reader& reader, Chunk& chunk, int32_t& stave)
{
    if (!MVIsRecord(chunk))
        return;
    for (ChunkIterator f(reader, chunk); f.IsValid(); f.StartNextChunk()) {
        Chunk& field = f.GetChunk();
        // A field that is unreadable or negative leaves stave untouched, so the caller's -1
        // survives and MVCheckStaffPaste answers NoCopiedStave.
        int32_t value = -1;
        if (field.GetID() == kMVClipboardStaffHeaderStave) {
            if (MVReadIntField(field, value) && value >= 0)
                stave = value;
        } else {
            field.Skip();
        }
    }
}

} // namespace

bool MVReadBarClipboard(MVScore& score, const unsigned char* data, size_t size, LVector<MVBar*>& bars,
                        MVLoadedDataBaseCollection& loaded, uint32_t& copiedStaves)
{
    copiedStaves = 0;
    if (!data || size == 0)
        return false;
    LInputStreamBuffer stream(data, size);
    Reader reader;
    if (!reader.Open(stream, kMVClipboardFileType))
        return false;
    for (ChunkIterator it(reader); it.IsValid(); it.StartNextChunk()) {
        Chunk& chunk = it.GetChunk();
        if (chunk.GetID() == kMVChunkBars) {
            const uint32_t cells = MVReadBars(score, reader, chunk, bars, true, nullptr);
            // With several bar chunks the largest stave count wins, not the last one.
            copiedStaves = cells > copiedStaves ? cells : copiedStaves;
        } else if (!loaded.LoadBaseItem(score, reader, chunk)) {
            chunk.Skip();
        }
    }
    const bool whole = reader.IsHealthy();
    reader.Close();
    if (!whole) {
        loaded.DestroyMarks(score);
        MVDestroyLoadedBars(score, bars);
        copiedStaves = 0;
        return false;
    }
    // The copy may come from a score with more staves: 5 copied staves in a 3-stave score are
    // reported as 3.
    if (copiedStaves > score.staveCount)
        copiedStaves = score.staveCount;
    return true;
}

// Each of the three outputs may be null, and the chunks meant for it are then skipped, so a caller
// can ask for the stave number without building bars or marks.
bool MVReadStaffClipboard(MVScore& score, const unsigned char* data, size_t size, int32_t* copiedStave,
                          LVector<MVBar*>* bars, MVLoadedDataBaseCollection* loaded)
{
    if (copiedStave)
        *copiedStave = -1;
    if (!data || size == 0)
        return false;
    LInputStreamBuffer stream(data, size);
    Reader reader;
    if (!reader.Open(stream, kMVClipboardFileType))
        return false;
    int32_t stave = -1;
    for (ChunkIterator it(reader); it.IsValid(); it.StartNextChunk()) {
        Chunk& chunk = it.GetChunk();
        if (chunk.GetID() == kMVChunkClipboardStaffHeader) {
            if (copiedStave)
                MVReadStaffHeader(reader, chunk, stave);
            else
                chunk.Skip();
        } else if (chunk.GetID() == kMVChunkBars) {
            if (bars)
                MVReadBars(score, reader, chunk, *bars, false, &stream);
            else
                chunk.Skip();
        } else if (!loaded || !loaded->LoadBaseItem(score, reader, chunk)) {
            chunk.Skip();
        }
    }
    // A damaged chunk stops the reading where it is: what came before it
    // would depend on which parts were asked for, so nothing is kept.
    const bool whole = reader.IsHealthy();
    reader.Close();
    if (!whole) {
        if (bars)
            MVDestroyLoadedBars(score, *bars);
        if (loaded)
            loaded->DestroyMarks(score);
        return false;
    }
    // Set only after the health check; on every failure the caller sees -1.
    if (copiedStave)
        *copiedStave = stave;
    return true;
}

bool MVReadSelectionClipboard(MVScore& score, const unsigned char* data, size_t size, MVLoadedSelectionData& loaded)
{
    if (!data || size == 0)
        return false;
    LInputStreamBuffer stream(data, size);
    Reader reader;
    if (!reader.Open(stream, kMVClipboardFileType))
        return false;
    loaded.Load(score, reader);
    const bool whole = reader.IsHealthy();
    reader.Close();
    if (!whole) {
        loaded.DestroyMarks(score);
        return false;
    }
    return true;
}

void MVDestroyLoadedBars(MVScore& score, LVector<MVBar*>& bars)
{
    for (MVBar* bar : bars)
        score.DestroyBar(bar);
    // Emptying the list leaves no pointers to destroyed bars, so a second call finds nothing to
    // destroy.
    bars.SetCount(0);
}

// The first failed test decides the answer, and the copied data is tested before the target. The
// negative test must come first, since the stave is cast to unsigned further down.
MVStaffPasteCheck MVCheckStaffPaste(const MVScore& score, int32_t copiedStave, const LVector<MVBar*>& bars,
                                    int32_t targetStave, int32_t first, uint32_t selected)
{
    if (copiedStave < 0)
        return MVStaffPasteCheck::NoCopiedStave;
    if (bars.GetCount() == 0)
        return MVStaffPasteCheck::NoBars;
    for (const MVBar* bar : bars)
        if (!bar || !bar->GetCell(static_cast<uint32_t>(copiedStave)))
            return MVStaffPasteCheck::StaveOutOfRange;
    // Subtracting instead of adding first and selected avoids overflow, and cannot wrap because
    // first is already known to be below barCount. With 10 bars and first 8, selecting 3 fails
    // because only 2 remain.
    if (targetStave < 0 || static_cast<uint32_t>(targetStave) >= score.staveCount || first < 0 || selected == 0 ||
        static_cast<uint32_t>(first) >= score.barCount || selected > score.barCount - static_cast<uint32_t>(first))
        return MVStaffPasteCheck::TargetOutOfRange;
    return MVStaffPasteCheck::Ok;
}

// newCount is how many bars to put in, replaced how many existing ones they stand for. The answer
// matters only when more bars were copied than selected. With 5 copied, 2 selected, first 6 and 10
// bars, selected-only gives 2 and 2, overwrite 5 and 4, insert-all 5 and 2.
bool MVStaffPasteCounts(int answer, uint32_t selected, uint32_t copied, uint32_t first, uint32_t barCount,
                        uint32_t& newCount, uint32_t& replaced)
{
    newCount = copied > selected ? copied : selected;
    replaced = selected;
    if (copied <= selected)
        return true;
    switch (answer) {
    case kMVStaffPasteSelectedOnly:
        newCount = selected;
        return true;
    case kMVStaffPasteOverwrite: {
        const uint32_t left = first < barCount ? barCount - first : 0;
        replaced = copied < left ? copied : left;
        // Too few bars left in the score can push the figure below the selection, which is always
        // replaced in full.
        if (replaced < selected)
            replaced = selected;
        return true;
    }
    case kMVStaffPasteInsertAll:
        return true;
    default:
        // The outputs already hold counts here, so the caller must go by the return value.
        return false;
    }
}

namespace {

void MVShiftLoadedPitches(MVBaseNote& note, int shift)
{
    for (MVPitch* pitch : note.pitches) {
        // A rest keeps its step: it has no staff line to keep.
        if (!pitch || pitch->step >= kMVRestStep)
            continue;
        // The cast to signed lets a negative shift go below zero and be clamped: step 3 shifted by
        // -5 becomes 0 instead of wrapping.
        int step = static_cast<int>(pitch->step) + shift;
        step = step < 0 ? 0 : (step > 74 ? 74 : step);
        pitch->step = static_cast<uint32_t>(step);
    }
}

} // namespace

// Fills target in place, so its count must be set beforehand. Each clone is a whole copied bar
// whose cell at targetStave then gets its clef and key set.
void MVPopulatePasteBars(MVScore& score, int32_t first, LVector<MVBar*>& target, const LVector<MVBar*>& copied,
                         unsigned targetStave, unsigned copiedStave, bool takeCopiedClef)
{
    for (uint32_t i = 0; i < target.GetCount(); ++i) {
        if (i >= copied.GetCount() || !copied[i]) {
            // Target bars beyond the copied ones become new bars: with 3 copied and 5 wanted,
            // indices 3 and 4.
            target[i] = score.CreateBar(0.0f);
            continue;
        }
        MVBar* clone = score.CloneBar(*copied[i]);
        target[i] = clone;
        const MVCell* source = copied[i]->GetCell(copiedStave);
        MVCell* cell = clone ? clone->GetCell(targetStave) : nullptr;
        if (!source || !cell)
            continue;
        if (takeCopiedClef) {
            score.SetClef(cell, source->clef, false, nullptr);
        } else if (first >= 0) {
            // Reads the clef from the score's present bar at that position, so the bars being
            // replaced must still be in place.
            if (const MVCell* own = score.GetCell(static_cast<uint32_t>(first) + i, targetStave))
                score.SetClef(cell, own->clef, false, nullptr);
        }
        // The key comes from the copied stave even when the clef does not.
        score.SetKeySignature(cell, source->key, nullptr);
    }
}

// Changes the notes in place, so a second run would shift them again. The clef compared is the one
// the score holds at the time of the call.
void MVAdjustLoadedNotes(const MVScore& score, int32_t first, LVector<MVLoadedNote>& notes, unsigned targetStave,
                         const LVector<MVBar*>& copied, unsigned barCount, unsigned copiedStave)
{
    if (first < 0)
        return;
    for (MVLoadedNote& loaded : notes) {
        if (!loaded.note || loaded.staveIndex >= score.staveCount || loaded.barIndex >= barCount ||
            loaded.barIndex >= copied.GetCount() || !copied[loaded.barIndex])
            continue;
        const MVCell* own = score.GetCell(static_cast<uint32_t>(first) + loaded.barIndex, targetStave);
        const MVCell* source = copied[loaded.barIndex]->GetCell(copiedStave);
        if (!own || !source || own->clef == source->clef)
            continue;
        // Step plus clef offset stays constant, which keeps the note on its staff line: with
        // offsets 0 for the source and 12 for the target, step 30 becomes 18.
        MVShiftLoadedPitches(*loaded.note, MVClefStepOffset(source->clef) - MVClefStepOffset(own->clef));
    }
}

