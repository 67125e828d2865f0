/*
 * Turns bars and systems into tagged chunk records and back. Writing walks the score's arrays in
 * order and gives even a null entry an empty record, because position in the chunk is what
 * identifies a bar or a system. Reading bars has two stages: MVReadBars makes unattached bars
 * within a budget tied to the chunk's size, then MVLoadBars attaches them and builds volta
 * brackets from the fields they brought along. Systems are filled in one pass, by record number.
 * The score's stave count has to be set before the readers run, since it sizes the cells, the
 * budget and the per-stave entries.
 */
#include "app/files/MVScoreBars.h"

#include <cmath>
#include <type_traits>

#include "app/files/MVScoreFields.h"
#include "app/files/MVScoreFileChunks.h"
#include "app/model/MVBar.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "library/core/LCharsets.h"

namespace {

using Writer = LSDFWriter<LOutputStreamByteArray>;

// These numbers are the file format: the readers pick a field by its id and skip an id they do not
// know, so a new number can be added while changing one would make existing files read wrongly.
// The old layout control, the two volta fields and the old system spacing are read below but not
// written.
enum : uint16_t {
    kMVBarRecord = 0x2201,
    kMVBarBodyWidth = 0x2202,
    kMVBarEndLine = 0x2203,
    kMVBarTimeForm = 0x2204,
    kMVBarTimeBeats = 0x2205,
    kMVBarTimeUnit = 0x2206,
    kMVBarOldLayoutControl = 0x2207,
    kMVBarRepeatMark = 0x2208,
    kMVBarRepeatMarkX = 0x2209,
    kMVBarMultiRest = 0x220A,
    kMVBarVoltaNumber = 0x220B,
    kMVBarVoltaType = 0x220C,
    kMVBarTempo = 0x220D,
    kMVBarTempoBeatUnit = 0x220E,
    kMVBarTempoMark = 0x220F,
    kMVBarTempoMarkX = 0x2210,
    kMVBarTempoMarkY = 0x2211,
    kMVBarShowTempoText = 0x2212,
    kMVBarTempoText = 0x2213,
    kMVBarLayoutControl = 0x2214,
    kMVBarShowTempoMark = 0x2215,
    kMVBarStartLine = 0x2216,
    kMVBarMeasureNumberX = 0x2217,
    kMVBarMeasureNumberY = 0x2218,
    kMVBarCells = 0x2300,
    kMVCellRecord = 0x2301,
    kMVCellClef = 0x2302,
    kMVCellKey = 0x2303,
    kMVSystemRecord = 0x2A01,
    kMVSystemLeft = 0x2A02,
    kMVSystemRight = 0x2A03,
    kMVSystemOldSpacing = 0x2A04,
    kMVSystemExtraSpacing = 0x2A05,
    kMVSystemHidden = 0x2A06,
};

// Beyond any page, bar or tempo a score can use: a larger or non-finite
// value in a file is damage, and the field keeps its default.
constexpr float kMVBarChunkLargestLength = 10000.0f;
// Bounds the tempo and its beat unit alike; they share one case in the reader, with a least value
// of 1.
constexpr int32_t kMVBarChunkLargestTempo = 10000;
// What the editor lets a user enter.
constexpr int32_t kMVBarChunkLargestMultiRest = 999;
// Limits both numbers of a time signature, the beats and the beat unit.
constexpr int32_t kMVBarChunkLargestBeats = 99;
constexpr int32_t kMVBarChunkLargestLayoutControl = 4;
// Four flag bits, of which MVLoadBars tests 2, 4 and 8.
constexpr int32_t kMVBarChunkLargestVoltaType = 15;
// Cells a bar of clipboard data may claim: far more staves than any score
// has, and a bound on what a crafted record makes the reader allocate.
constexpr uint32_t kMVBarChunkLargestCellCount = 4096;
// What a bars chunk may make: a bar and each of its cells stand for at
// least a chunk header's worth of the file (every writer writes a cell
// record per cell), or, for small files, this many in all. More is a
// crafted chunk, refused whole rather than allocated.
constexpr uint64_t kMVBarChunkLeastObjectBudget = 1u << 16;
// The tempo mark's vertical offset of a record that has none.
constexpr float kMVBarChunkTempoMarkYMM = 2.0f;

// Millimetres in the file, stave heights in the model.
float MVBarChunkStaveHeight(const MVScore& score)
{
    // The readers divide by this result, so a zero, negative, infinite or NaN height must not get
    // through; NaN already fails the first comparison. 8 takes its place, for writing and reading
    // alike.
    return score.staveHeight > 0 && std::isfinite(score.staveHeight) ? score.staveHeight : 8.0f;
}

// The cell records of a bar record, counted without being applied; the
// stream is put back where the record's fields start. For bars of single
// staves, whose records say how many cells the bar had.
template <class S>
uint32_t MVBarChunkCountCells(LSDFReader<S>& reader, LSDFReaderChunk<S>& record, LInputStreamBuffer& stream)
{
    // Several cells containers in one record add up here, while MVBarChunkReadBar starts each of
    // them at cell 0 again. The count can then be larger than the number of cells filled, never
    // smaller.
    uint32_t count = 0;
    for (LSDFReaderChunkIterator<S> it(reader, record); it.IsValid(); it.StartNextChunk()) {
        if (it->GetID() != kMVBarCells || !it->IsContainer()) {
            it->Skip();
            continue;
        }
        for (LSDFReaderChunkIterator<S> cell(reader, it.GetChunk()); cell.IsValid(); cell.StartNextChunk()) {
            // At the cap the count stands still but the walk goes on, so the rest of the record is
            // still passed over.
            if (cell->GetID() == kMVCellRecord && count < kMVBarChunkLargestCellCount)
                ++count;
            cell->Skip();
        }
    }
    // Goes back by the distance walked: with the fields starting at 120 and the stream now at 200,
    // the offset is -80 and the caller can iterate the record afresh. The guard keeps the unsigned
    // subtraction from wrapping when there is nothing to go back over.
    const uint64_t at = stream.Tell64();
    const uint64_t start = record.GetPayloadStart();
    if (at > start)
        stream.SeekOffset64(-static_cast<int64_t>(at - start));
    return count;
}

// A cell record: its clef and key applied to the cell (none: read and
// dropped).
template <class S>
void MVBarChunkReadCell(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& record, MVCell* cell)
{
    if (!MVIsRecord(record))
        return;
    for (LSDFReaderChunkIterator<S> it(reader, record); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& field = it.GetChunk();
        int32_t v = 0;
        switch (field.GetID()) {
        case kMVCellClef:
            // The staff-type clefs among these are refused by SetClef.
            if (MVReadIntField(field, v, MVClefTreble, MVClefSmallTablature) && cell)
                score.SetClef(cell, static_cast<MVClefType>(v), false, nullptr);
            break;
        case kMVCellKey:
            // The read stands before the test for a cell, as for the clef: a field has to be
            // consumed even when its value is dropped.
            if (MVReadIntField(field, v, MVKeyC, MVKeyLastFlat) && cell)
                score.SetKeySignature(cell, static_cast<MVKeyType>(v), nullptr);
            break;
        default:
            field.Skip();
        }
    }
}

// The fields of one bar record into a new bar; the cells container goes
// to cell k from 0 on. Returns the cell records applied.
template <class S>
uint32_t MVBarChunkReadBar(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& record, MVBar& bar,
                           bool cellsPerStave)
{
    // These locals hold what cannot be applied field by field: the offsets wait for the division
    // by the stave height, and the time signature needs form, beats and unit together, in whatever
    // order they come. Their starting values are what a missing field leaves: 4/4 in numbers, no
    // offsets, and the tempo mark at its default height.
    const float unit = MVBarChunkStaveHeight(score);
    MVTimeSignature time;
    int32_t form = MVTimeNumbers;
    int32_t beats = 4;
    int32_t beatUnit = 4;
    float tempoX = 0;
    float tempoY = kMVBarChunkTempoMarkYMM;
    float numberX = 0;
    float numberY = 0;
    uint32_t applied = 0;
    for (LSDFReaderChunkIterator<S> it(reader, record); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& field = it.GetChunk();
        int32_t v = 0;
        float f = 0;
        bool b = false;
        switch (field.GetID()) {
        case kMVBarBodyWidth:
            if (MVReadFloatField(field, f, 0.0f, kMVBarChunkLargestLength))
                score.SetBarBodyWidth(&bar, f);
            break;
        case kMVBarEndLine:
        case kMVBarStartLine:
            if (MVReadIntField(field, v, MVBarLineStandard, MVBarLineDoubleRepeat)) {
                (field.GetID() == kMVBarEndLine ? bar.endBarLine : bar.startBarLine) = static_cast<MVBarLineType>(v);
                bar.MarkChanged();
            }
            break;
        case kMVBarTimeForm:
            // The result can be ignored: a refused value leaves the local as it was, and the local
            // is looked at only after the loop.
            MVReadIntField(field, form, MVTimeCommon, MVTimeNone);
            break;
        case kMVBarTimeBeats:
            // Zero is read, and then keeps the bar's own time signature.
            MVReadIntField(field, beats, 0, kMVBarChunkLargestBeats);
            break;
        case kMVBarTimeUnit:
            // A zero unit acts like zero beats: no time signature is set for the bar.
            MVReadIntField(field, beatUnit, 0, kMVBarChunkLargestBeats);
            break;
        case kMVBarLayoutControl:
            if (MVReadIntField(field, v, 0, kMVBarChunkLargestLayoutControl)) {
                bar.layoutBreak = v;
                bar.MarkChanged();
            }
            break;
        case kMVBarOldLayoutControl:
            // The whole integer range is accepted because only the value 2 is told apart: 2
            // becomes a layoutBreak of 1, anything else 0. In a record with both the old and the
            // present field, the later valid one wins.
            if (MVReadIntField(field, v, INT32_MIN, INT32_MAX)) {
                bar.layoutBreak = v == 2 ? 1 : 0;
                bar.MarkChanged();
            }
            break;
        case kMVBarRepeatMark:
            if (MVReadIntField(field, v, MVBarRepeatNone, MVBarRepeatToCoda)) {
                bar.repeatMark = static_cast<MVBarLineRepeat>(v);
                bar.MarkChanged();
            }
            break;
        case kMVBarRepeatMarkX:
            if (MVReadFloatField(field, f, -kMVBarChunkLargestLength, kMVBarChunkLargestLength)) {
                bar.repeatMarkX = f;
                bar.MarkChanged();
            }
            break;
        case kMVBarMultiRest:
            if (MVReadIntField(field, v, 0, kMVBarChunkLargestMultiRest)) {
                bar.multiRestCount = static_cast<uint32_t>(v);
                bar.MarkChanged();
            }
            break;
        // The cast keeps the bits: -3 is stored as 0xFFFFFFFD, which is not zero, so MVLoadBars
        // takes it for a volta number and passes it to the bracket unchanged.
        case kMVBarVoltaNumber:
            // Negative numbers are sets of passes.
            if (MVReadIntField(field, v, INT32_MIN, INT32_MAX))
                bar.voltaNumber = static_cast<uint32_t>(v);
            break;
        // Number and type are only parked on the bar. A bracket needs its first and last bar, so
        // MVLoadBars makes it once all bars are attached.
        case kMVBarVoltaType:
            if (MVReadIntField(field, v, 0, kMVBarChunkLargestVoltaType))
                bar.voltaType = static_cast<uint32_t>(v);
            break;
        case kMVBarTempo:
        case kMVBarTempoBeatUnit:
            // The least value of 1 keeps a zero from the file out of both fields; the bar then
            // stays at the value it was created with.
            if (MVReadIntField(field, v, 1, kMVBarChunkLargestTempo)) {
                (field.GetID() == kMVBarTempo ? bar.tempo : bar.tempoBeatUnit) = static_cast<uint32_t>(v);
                bar.MarkChanged();
            }
            break;
        case kMVBarTempoMark:
        case kMVBarShowTempoText:
        case kMVBarShowTempoMark:
            if (MVReadBoolField(field, b)) {
                const uint16_t id = field.GetID();
                (id == kMVBarTempoMark ? bar.bTempoMark : id == kMVBarShowTempoText ? bar.bShowTempoText
                                                                                     : bar.bShowTempoMark) = b;
                bar.MarkChanged();
            }
            break;
        case kMVBarTempoText:
            // A field of another type under this id is passed over. The size of the array bounds
            // the copy, so a text longer than bar.tempoText does not run past it.
            if (field.GetType() == kLSDFTypeString) {
                LStringLongTemplate<char> text;
                if (field.ReadString(text)) {
                    utf8strlcpy(bar.tempoText, text.GetString(), sizeof(bar.tempoText));
                    bar.MarkChanged();
                }
            } else {
                field.Skip();
            }
            break;
        case kMVBarTempoMarkX:
            MVReadFloatField(field, tempoX, -kMVBarChunkLargestLength, kMVBarChunkLargestLength);
            break;
        case kMVBarTempoMarkY:
            MVReadFloatField(field, tempoY, -kMVBarChunkLargestLength, kMVBarChunkLargestLength);
            break;
        case kMVBarMeasureNumberX:
            MVReadFloatField(field, numberX, -kMVBarChunkLargestLength, kMVBarChunkLargestLength);
            break;
        case kMVBarMeasureNumberY:
            MVReadFloatField(field, numberY, -kMVBarChunkLargestLength, kMVBarChunkLargestLength);
            break;
        case kMVBarCells: {
            if (!MVIsRecord(field))
                break;
            // k is the place of a child in its container, and child k goes to cell k; no stave
            // number is stored. Any child takes a place, whatever its id.
            uint32_t k = 0;
            for (LSDFReaderChunkIterator<S> cell(reader, field); cell.IsValid(); cell.StartNextChunk()) {
                // Records past the staves have no cell to go to.
                if ((cellsPerStave && k >= score.staveCount) || k >= kMVBarChunkLargestCellCount) {
                    cell->Skip();
                    continue;
                }
                // A null cell is allowed: the record is then read and dropped, and k still moves
                // on.
                MVBarChunkReadCell(score, reader, cell.GetChunk(), bar.GetCell(k));
                ++k;
            }
            // Keeps the largest container rather than the sum, as each one fills the cells from 0
            // again.
            if (k > applied)
                applied = k;
            break;
        }
        default:
            field.Skip();
        }
    }
    // Runs whether or not the record had these fields. With a stave height of 8, a record without
    // a tempo mark Y gives 2 / 8 = 0.25 stave heights.
    bar.tempoMarkX = tempoX / unit;
    bar.tempoMarkY = tempoY / unit;
    bar.measureNumberX = numberX / unit;
    bar.measureNumberY = numberY / unit;
    // Set once, after all fields are in, so their order in the record does not matter. A zero in
    // either number leaves the signature the bar was created with.
    if (beats != 0 && beatUnit != 0) {
        time.form = form;
        time.beats = static_cast<uint32_t>(beats);
        time.beatUnit = static_cast<uint32_t>(beatUnit);
        // The symbols stand for fixed signatures.
        if (form == MVTimeCommon || form == MVTimeFree) {
            time.beats = 4;
            time.beatUnit = 4;
        } else if (form == MVTimeCut) {
            // The symbol overrules the stored numbers: a cut-time record that says 4 beats of 4
            // still comes out as 2 of 2.
            time.beats = 2;
            time.beatUnit = 2;
        }
        score.SetTimeSignature(&bar, time);
    }
    score.bLayoutDirty = true;
    return applied;
}

// The bars free again, when the score would not take them.
void MVBarChunkDestroy(MVScore& score, LVector<MVBar*>& bars)
{
    for (uint64_t i = 0; i < bars.GetCount(); ++i)
        score.DestroyBar(bars[i]);
    // Emptied so that no freed pointer stays behind in the caller's vector.
    bars.SetCount(0);
}

} // namespace

// --- Writing -------------------------------------------------------------------

void MVWriteCell(const MVCell& cell, Writer& writer)
{
    // Clef and key go out as the numeric values of their enums and are cast back on reading, so
    // reordering MVClefType or MVKeyType would change what existing files say.
    writer.StartContainer(kMVCellRecord);
    writer.WriteInt(kMVCellClef, cell.clef);
    writer.WriteInt(kMVCellKey, cell.key);
    writer.EndContainer(kMVCellRecord);
}

// The counterpart of MVBarChunkReadBar: a field added here needs its case there. Only the tempo
// mark and measure number offsets are scaled by the stave height, so with a height of 8 a
// tempoMarkY of 0.25 is written as 2. Body width and repeatMarkX pass unscaled in both directions.
// The volta fields are left out.
void MVWriteBar(const MVScore& score, const MVBar& bar, Writer& writer)
{
    const float unit = MVBarChunkStaveHeight(score);
    writer.StartContainer(kMVBarRecord);
    writer.WriteFloat(kMVBarBodyWidth, bar.bodyWidth);
    writer.WriteInt(kMVBarEndLine, bar.endBarLine);
    writer.WriteInt(kMVBarTimeForm, bar.timeSignature.form);
    writer.WriteInt(kMVBarTimeBeats, static_cast<int32_t>(bar.timeSignature.beats));
    writer.WriteInt(kMVBarTimeUnit, static_cast<int32_t>(bar.timeSignature.beatUnit));
    writer.WriteInt(kMVBarLayoutControl, bar.layoutBreak);
    writer.WriteInt(kMVBarRepeatMark, bar.repeatMark);
    writer.WriteFloat(kMVBarRepeatMarkX, bar.repeatMarkX);
    writer.WriteInt(kMVBarMultiRest, static_cast<int32_t>(bar.multiRestCount));
    writer.WriteInt(kMVBarTempo, static_cast<int32_t>(bar.tempo));
    writer.WriteInt(kMVBarTempoBeatUnit, static_cast<int32_t>(bar.tempoBeatUnit));
    writer.WriteBool(kMVBarTempoMark, bar.bTempoMark);
    writer.WriteFloat(kMVBarTempoMarkX, bar.tempoMarkX * unit);
    writer.WriteFloat(kMVBarTempoMarkY, bar.tempoMarkY * unit);
    writer.WriteBool(kMVBarShowTempoText, bar.bShowTempoText);
    // An empty text gets no field, and the bar made on reading keeps the text it was created with.
    if (bar.tempoText[0])
        writer.WriteString(kMVBarTempoText, bar.tempoText);
    writer.WriteBool(kMVBarShowTempoMark, bar.bShowTempoMark);
    writer.WriteInt(kMVBarStartLine, bar.startBarLine);
    writer.WriteFloat(kMVBarMeasureNumberX, bar.measureNumberX * unit);
    writer.WriteFloat(kMVBarMeasureNumberY, bar.measureNumberY * unit);
    writer.StartContainer(kMVBarCells);
    // Cells go out in stave order, because the reader knows a cell only by its place in the
    // container.
    for (uint32_t i = 0; i < score.staveCount; ++i)
        if (const MVCell* cell = bar.GetCell(i))
            MVWriteCell(*cell, writer);
    writer.EndContainer(kMVBarCells);
    writer.EndContainer(kMVBarRecord);
}

void MVWriteSystem(const MVSystem& system, Writer& writer)
{
    writer.StartContainer(kMVSystemRecord);
    writer.WriteFloat(kMVSystemLeft, system.leftOffset);
    writer.WriteFloat(kMVSystemRight, system.rightOffset);
    // The flag has to come before the spacing: neither names its stave, and the reader moves on to
    // the next stave after a spacing. Swapped, each flag would land one stave too far.
    for (uint32_t i = 0; i < system.perStaveCount; ++i) {
        writer.WriteBool(kMVSystemHidden, system.hidden[i]);
        writer.WriteFloat(kMVSystemExtraSpacing, system.extraSpacingMM[i]);
    }
    writer.EndContainer(kMVSystemRecord);
}

void MVWriteBars(const MVScore& score, Writer& writer)
{
    writer.StartContainer(kMVChunkBars);
    // Every bar, placed on a page or not: the notes name their bar by its
    // position in this chunk. A missing one still takes its place.
    for (uint32_t i = 0; i < score.barCount; ++i) {
        if (const MVBar* bar = score.bars[i]) {
            MVWriteBar(score, *bar, writer);
        } else {
            // Read back, an empty record makes a bar with default fields. With the bars A, null, C
            // the notes of C still find it at index 2.
            writer.StartContainer(kMVBarRecord);
            writer.EndContainer(kMVBarRecord);
        }
    }
    writer.EndContainer(kMVChunkBars);
}

void MVWriteSystems(const MVScore& score, Writer& writer)
{
    writer.StartContainer(kMVChunkSystems);
    // Record i is read back as system i, so none is left out.
    for (uint32_t j = 0; j < score.systemCount && j < score.systemCapacity; ++j) {
        if (const MVSystem* system = score.systems[j]) {
            MVWriteSystem(*system, writer);
        } else {
            // An empty record uses up its number like any other, so the systems after it keep
            // theirs.
            writer.StartContainer(kMVSystemRecord);
            writer.EndContainer(kMVSystemRecord);
        }
    }
    writer.EndContainer(kMVChunkSystems);
}

// --- Reading -------------------------------------------------------------------

template <class S>
uint32_t MVReadBars(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, LVector<MVBar*>& bars,
                    bool everyStave, LInputStreamBuffer* buffer)
{
    if (!MVIsRecord(chunk))
        return 0;
    // Only a buffer the reader reads from can be gone over twice.
    LInputStreamBuffer* counted = nullptr;
    // Counting ahead means seeking back, which works only on the very stream the reader is using.
    // The pointer comparison makes sense for the buffer instance alone, hence the compile-time
    // test; in the file instance counted stays null and each bar gets the score's stave count of
    // cells.
    if constexpr (std::is_same_v<S, LInputStreamBuffer>)
        counted = !everyStave && buffer && buffer == reader.GetStream() ? buffer : nullptr;
    (void)buffer;
    // The vector may come with bars in it. A refusal destroys from this index on and leaves the
    // earlier ones alone.
    const uint64_t kept = bars.GetCount();
    const uint64_t perHeader = chunk.GetLength() / kLSDFChunkHeaderSize;
    // The budget counts objects, not bytes. A small chunk gets 65536: with 4 staves a bar costs 5,
    // so 13107 bars use up 65535 and the next one refuses the chunk.
    const uint64_t budget = perHeader > kMVBarChunkLeastObjectBudget ? perHeader : kMVBarChunkLeastObjectBudget;
    uint64_t used = 0;
    bool refused = false;
    uint32_t most = 0;
    bool first = true;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& record = it.GetChunk();
        if (!MVIsRecord(record))
            continue;
        // After a refusal the remaining records are skipped one by one, so the chunk is still
        // walked to its end.
        if (refused) {
            record.Skip();
            continue;
        }
        uint32_t cells = score.staveCount;
        if constexpr (std::is_same_v<S, LInputStreamBuffer>)
            if (counted)
                cells = MVBarChunkCountCells(reader, record, *counted);
        // The larger count is charged, as a bar gets at least one cell per stave however few its
        // record holds. The sum is made in 64 bits and cannot wrap.
        const uint64_t cost = 1 + static_cast<uint64_t>(cells > score.staveCount ? cells : score.staveCount);
        // Written as a subtraction because used never passes budget, so the right side cannot
        // wrap.
        if (cost > budget - used) {
            refused = true;
            record.Skip();
            continue;
        }
        used += cost;
        MVBar* bar = score.CreateBar(static_cast<unsigned>(cells));
        if (!bar) {
            record.Skip();
            continue;
        }
        // Done before the record is applied, so a time signature in the file is set on top of this
        // timing. The flag is cleared by a bar made, not by a record seen: when the first bar
        // cannot be created, the next one takes its turn.
        if (first)
            score.UpdateBarTiming(bar);
        first = false;
        // The last argument goes by the bar that was made, not by everyStave. A bar with exactly
        // the score's number of cells drops the records past the staves; a wider one is offered
        // them as well.
        const uint32_t applied = MVBarChunkReadBar(score, reader, record, *bar, bar->cellCount == score.staveCount);
        // A bar that did not get into the vector has no owner, so it is destroyed here and does
        // not count towards the result.
        if (!bars.Add(bar)) {
            score.DestroyBar(bar);
            continue;
        }
        if (applied > most)
            most = applied;
    }
    if (refused) {
        for (uint64_t i = kept; i < bars.GetCount(); ++i)
            score.DestroyBar(bars[i]);
        bars.SetCount(kept);
        return 0;
    }
    return most;
}

template <class S>
void MVLoadBars(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk)
{
    if (!MVIsRecord(chunk))
        return;
    // Bars need staves to hold their cells.
    if (score.staveCount == 0) {
        chunk.Skip();
        return;
    }
    LVector<MVBar*> bars;
    // With everyStave set and no buffer nothing is counted ahead: the bars all get one cell per
    // stave, and the returned maximum is not needed.
    MVReadBars(score, reader, chunk, bars, true, nullptr);
    if (bars.GetCount() == 0)
        return;
    // The count is tested first, since the cast to unsigned would cut a larger one short. Until
    // AttachBars succeeds the bars belong to this function, so a failure has to free them.
    if (bars.GetCount() > UINT32_MAX ||
        !score.AttachBars(bars.GetItems(), static_cast<unsigned>(bars.GetCount()), kMVIndexNone)) {
        MVBarChunkDestroy(score, bars);
        return;
    }
    // Older files mark voltas bar by bar: a first bar, a last bar and the
    // number of the run between.
    uint32_t start = kMVIndexNone;
    uint32_t end = kMVIndexNone;
    uint32_t flag = 0;
    // start, end and flag collect one volta until a bar with a number closes it. Say bar 2 has
    // type 2, and bar 3 has type 4 and number 1: at i = 3 start is 2 and end is 3, a bracket over
    // both is made and all three are reset.
    for (uint32_t i = 0; i < score.barCount; ++i) {
        MVBar* bar = score.bars[i];
        // The loop covers all bars of the score, not just the new ones. A bar that already has a
        // bracket answers through it, and the fields parked on the bar count only without one.
        const MVVoltaBracket* own = bar->voltaBracket;
        const uint32_t type = own ? bar->GetVoltaType() : bar->voltaType;
        if (type & 2)
            start = i;
        if (type & 4)
            end = i;
        // Gathered over the run, so bit 8 counts on whichever bar since the last reset carried it.
        flag |= type & 8;
        const uint32_t number = own ? own->passes : bar->voltaNumber;
        // An end before the start is left over from an unfinished run: type 4 at bar 1 and type 2
        // at bar 5 give end 1 and start 5, and nothing is made until a later bar brings a new end.
        if (number == 0 || start == kMVIndexNone || end == kMVIndexNone || end < start)
            continue;
        MVVoltaBracket* bracket = score.CreateVoltaBracket(number, flag != 0);
        if (bracket) {
            bracket->startBar = score.bars[start];
            bracket->endBar = score.bars[end];
            // Both end bars share one bracket. In a volta of a single bar start equals end, and
            // the second assignment repeats the first.
            score.bars[start]->voltaBracket = bracket;
            score.bars[end]->voltaBracket = bracket;
            score.bLayoutDirty = true;
        }
        // Reset even when no bracket could be created, so that the next volta does not take over
        // the ends of this one.
        start = kMVIndexNone;
        end = kMVIndexNone;
        flag = 0;
    }
}

template <class S>
void MVLoadSystems(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk)
{
    if (!MVIsRecord(chunk))
        return;
    // As for bars: a system and its per-stave entries stand for a chunk
    // header's worth of the file each; the records past that are passed
    // over.
    const uint64_t perHeader = chunk.GetLength() / kLSDFChunkHeaderSize;
    const uint64_t budget = perHeader > kMVBarChunkLeastObjectBudget ? perHeader : kMVBarChunkLeastObjectBudget;
    const uint64_t cost = 1 + static_cast<uint64_t>(score.staveCount);
    uint64_t used = 0;
    uint32_t i = 0;
    // i moves on in the loop header, so a child that is skipped or is no record still uses up its
    // number and the next record reaches its own system.
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk(), ++i) {
        LSDFReaderChunk<S>& record = it.GetChunk();
        if (!MVIsRecord(record))
            continue;
        // The cost is the same for each record, so once this test fails it fails for the rest.
        // Systems already filled stay, unlike the bars of a refused chunk.
        if (cost > budget - used) {
            record.Skip();
            continue;
        }
        used += cost;
        MVSystem* system = score.AllocateSystem(i);
        if (!system) {
            record.Skip();
            continue;
        }
        // The stave that the next flag or spacing belongs to. For two staves the fields run flag,
        // spacing, flag, spacing and see j as 0, 0, 1, 1.
        uint32_t j = 0;
        for (LSDFReaderChunkIterator<S> f(reader, record); f.IsValid(); f.StartNextChunk()) {
            LSDFReaderChunk<S>& field = f.GetChunk();
            // Past either limit a field is still read, to move the stream on, but stored nowhere.
            const bool known = j < score.staveCount && j < system->perStaveCount;
            float v = 0;
            bool hidden = false;
            switch (field.GetID()) {
            case kMVSystemLeft:
            case kMVSystemRight:
                if (MVReadFloatField(field, v, -kMVBarChunkLargestLength, kMVBarChunkLargestLength)) {
                    (field.GetID() == kMVSystemLeft ? system->leftOffset : system->rightOffset) = v;
                    score.bLayoutDirty = true;
                }
                break;
            case kMVSystemHidden:
                if (MVReadBoolField(field, hidden) && known)
                    system->hidden[j] = hidden;
                break;
            case kMVSystemExtraSpacing:
            case kMVSystemOldSpacing: {
                // The old field holds the whole distance in stave heights, the present one only
                // the extra in millimetres. An old 3.0 at stave 0, with a systemSpacing of 2.5 and
                // a stave height of 8, becomes (3.0 - 2.5) * 8 = 4.
                const bool older = field.GetID() == kMVSystemOldSpacing;
                if (MVReadFloatField(field, v, -kMVBarChunkLargestLength, kMVBarChunkLargestLength) && known) {
                    // Stave heights of spacing, of which the default is
                    // the globals' part.
                    if (older)
                        v = (v - (j == 0 ? score.systemSpacing : score.staveSpacing)) *
                            MVBarChunkStaveHeight(score);
                    system->extraSpacingMM[j] = v;
                    score.bLayoutDirty = true;
                }
                // Outside the test on purpose: a refused spacing still stands for its stave, and
                // without this step the later ones would move up by one.
                ++j;
                break;
            }
            default:
                field.Skip();
            }
        }
    }
}

// The template bodies are in this source file, so other sources can link only to the instances
// made here. A further stream type needs its own line below.
#define MV_SCORE_BARS_READERS(S)                                                                              \
    template uint32_t MVReadBars<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&, LVector<MVBar*>&, bool,   \
                                    LInputStreamBuffer*);                                                     \
    template void MVLoadBars<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&);                              \
    template void MVLoadSystems<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&);
MV_SCORE_BARS_READERS(LInputStreamFile)
MV_SCORE_BARS_READERS(LInputStreamBuffer)
#undef MV_SCORE_BARS_READERS
