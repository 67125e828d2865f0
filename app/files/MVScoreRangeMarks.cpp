/*
 * Writes hairpins, octave marks, pedal lines, guitar lines and vibratos as score file records and
 * turns such records back into marks. Hairpins have code of their own because each of their points
 * carries an opening; the other four kinds share templates that take their ids from MVLineKind.
 * Writing walks the cells and emits a mark from the cell it starts in. Reading creates marks whose
 * positions are still plain indices, and the MVLoad functions hand that list, with the loaded
 * notes, to MVAttachRangeMarks. Points name notes by fileIndex, so the notes have to be numbered
 * before any mark is written.
 */
#include "app/files/MVScoreRangeMarks.h"

#include <cmath>
#include <initializer_list>
#include <type_traits>

#include "app/files/MVScoreFields.h"
#include "app/files/MVScoreFileChunks.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"

namespace {

using Writer = LSDFWriter<LOutputStreamByteArray>;

// The ids nest: a hairpin record 0x2B01 holds its type and the list 0x2B10, the list holds point
// records 0x2B11, and 0x2B12 to 0x2B18 are the fields of one point. Writer and reader share these
// values, so changing one makes files already saved unreadable in that field.
enum : uint16_t {
    kMVFileHairpinRecord = 0x2B01,
    kMVFileHairpinType = 0x2B02,
    kMVFileHairpinPoints = 0x2B10,
    kMVFileHairpinPointRecord = 0x2B11,
    kMVFileHairpinPointStave = 0x2B12,
    kMVFileHairpinPointBar = 0x2B13,
    kMVFileHairpinPointOpening = 0x2B14,
    kMVFileHairpinPointX = 0x2B15,
    kMVFileHairpinPointY = 0x2B16,
    kMVFileHairpinPointDx = 0x2B17,
    kMVFileHairpinPointNote = 0x2B18,
};

// Where a hairpin point stands without a height of its own: below the
// stave.
constexpr float kMVFileHairpinDefaultY = 2.0f;

// What differs between the four kinds stored as binding positions.
template <class T>
struct MVLineKind;

// The primary template has no definition, so using the shared code with a kind that lacks a
// specialization fails to compile. The record and type ids must differ from kind to kind only as a
// matter of the format; the reader looks at kType but never compares a record's id with kRecord.
template <>
struct MVLineKind<MVOctaveMark> {
    static constexpr uint16_t kChunk = kMVChunkOctaveMarks;
    static constexpr uint16_t kRecord = 0x2F01;
    static constexpr uint16_t kType = 0x2F02;
    static const LVector<MVOctaveMark*>& Of(const MVCellRangeMarks& m) { return m.octaveMarks; }
};
template <>
struct MVLineKind<MVPedalLine> {
    static constexpr uint16_t kChunk = kMVChunkPedalLines;
    static constexpr uint16_t kRecord = 0x2F21;
    static constexpr uint16_t kType = 0x2F22;
    static const LVector<MVPedalLine*>& Of(const MVCellRangeMarks& m) { return m.pedalLines; }
};
// Guitar lines and vibratos sit in one block of ids: 0x3511 and 0x3512 here, 0x3514 and 0x3515 for
// vibratos, with the two chunk ids 0x3510 and 0x3513 between them.
template <>
struct MVLineKind<MVGuitarLine> {
    static constexpr uint16_t kChunk = kMVChunkGuitarLines;
    static constexpr uint16_t kRecord = 0x3511;
    static constexpr uint16_t kType = 0x3512;
    static const LVector<MVGuitarLine*>& Of(const MVCellRangeMarks& m) { return m.guitarLines; }
};
template <>
struct MVLineKind<MVVibrato> {
    static constexpr uint16_t kChunk = kMVChunkVibratos;
    static constexpr uint16_t kRecord = 0x3514;
    static constexpr uint16_t kType = 0x3515;
    static const LVector<MVVibrato*>& Of(const MVCellRangeMarks& m) { return m.vibratos; }
};

// --- Field helpers: the type is checked before the payload is read ----------

// The cell a point names: its own, else its note's; one that has left its
// bar or stave names nothing.
const MVCell* MVFileRangeMarksPointCell(const MVBindingPosition& point)
{
    // The point's own cell wins even when its note sits in another one. The bar and stave are
    // tested because the caller reads an index from both.
    const MVCell* cell = point.cell;
    if (!cell && point.binding.note)
        cell = point.binding.note->GetCell();
    return cell && cell->bar && cell->stave ? cell : nullptr;
}

// Compares the cell by identity and looks only at the start point's own cell, without falling back
// to its note. This is what keeps a mark listed in several cells from being written several times,
// and a mark whose start has no cell is not written by the whole-score walks.
template <class T>
bool MVFileRangeMarksStartsIn(const T* mark, const MVCell& cell)
{
    return mark && mark->GetStart() && mark->GetStart()->cell == &cell;
}

// A record the vector cannot take gives its mark back to the score.
template <class T>
void MVFileRangeMarksAppend(MVScore& score, LVector<MVLoadedRangeMark<T>>& loaded, const MVLoadedRangeMark<T>& record)
{
    if (!loaded.Add(record))
        score.DestroyRangeMark(record.mark);
}

// Stores offsets only. The note is cleared because the file names it by index; that index travels
// in the MVLoadedRangeMark entry until the marks are attached.
void MVFileRangeMarksSetPoint(MVBindingPosition& point, float x, float y, float dx)
{
    point.binding.x = x;
    point.binding.y = y;
    point.binding.xOffset = dx;
    point.binding.note = nullptr;
}

// --- The four kinds stored as binding positions ---------------------------------

template <class T>
void MVWriteLineMark(const T* mark, Writer& writer, uint32_t firstBar, uint32_t staveOffset)
{
    // The null test comes before the container is opened, so a null mark leaves no empty record
    // behind.
    if (!mark)
        return;
    writer.StartContainer(MVLineKind<T>::kRecord);
    writer.WriteInt(MVLineKind<T>::kType, mark->type);
    writer.StartContainer(kMVChunkBindingPositions);
    // The order matters: the reader takes the first position as the start and the last as the end.
    // If one of the two points is null a single position is written, and the reader then uses its
    // indices for both ends.
    for (const MVBindingPosition* point : {mark->GetStart(), mark->GetEnd()})
        if (point)
            MVWriteBindingPosition(writer, point->cell, point->binding, kMVChunkBindingPosition, firstBar,
                                   staveOffset);
    writer.EndContainer(kMVChunkBindingPositions);
    writer.EndContainer(MVLineKind<T>::kRecord);
}

// Opens and closes the kind's chunk whether or not the score has such marks. Bars are the outer
// loop and staves the inner one, so marks come out ordered by the bar they start in, then by
// stave. Offsets of 0 keep the score's own bar and stave numbers.
template <class T>
void MVWriteLineMarks(const MVScore& score, Writer& writer)
{
    writer.StartContainer(MVLineKind<T>::kChunk);
    for (uint32_t b = 0; b < score.barCount; ++b)
        for (uint32_t s = 0; s < score.staveCount; ++s) {
            const MVCell* cell = score.GetCell(b, s);
            if (!cell)
                continue;
            // Pedal lines go through the function that also serves a range of bars. From 0 to
            // UINT32_MAX every real bar index passes its test, yet the test still asks for an end
            // cell in a bar, so a pedal line without one is left out here while the other kinds
            // are written.
            if constexpr (std::is_same_v<T, MVPedalLine>) {
                MVWritePedalLinesFromCell(writer, *cell, 0, UINT32_MAX);
            } else {
                for (const T* mark : MVLineKind<T>::Of(cell->Marks()))
                    if (MVFileRangeMarksStartsIn(mark, *cell))
                        MVWriteLineMark(mark, writer, 0, 0);
            }
        }
    writer.EndContainer(MVLineKind<T>::kChunk);
}

// Collects a record's type and positions first and creates the mark afterwards, so the two fields
// may come in either order and a record without positions never creates a mark. Only the first and
// last positions count; any between them are ignored.
template <class T, class S>
void MVReadLineMarks(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                     LVector<MVLoadedRangeMark<T>>& loaded)
{
    // Appends: a payload may hold a kind's chunk more than once, and the
    // marks of an earlier one are already in the list.
    if (!MVIsRecord(chunk))
        return;
    LVector<MVLoadedBindingPosition> positions;
    for (LSDFReaderChunkIterator<S> records(reader, chunk); records.IsValid(); records.StartNextChunk()) {
        LSDFReaderChunk<S>& record = records.GetChunk();
        if (!MVIsRecord(record))
            continue;
        // The vector is shared by all records of the chunk, so it is emptied for each one;
        // otherwise a record would start at the first position of the record before it.
        positions.SetCount(0);
        int32_t type = 0;
        for (LSDFReaderChunkIterator<S> it(reader, record); it.IsValid(); it.StartNextChunk()) {
            LSDFReaderChunk<S>& field = it.GetChunk();
            if (field.GetID() == kMVChunkBindingPositions)
                MVReadBindingPositions(reader, field, positions);
            else if (field.GetID() == MVLineKind<T>::kType)
                MVReadIntField(field, type);
            else
                field.Skip();
        }
        if (positions.IsEmpty())
            continue;
        // Null for a type outside the kind's table.
        T* mark = score.CreateRangeMark(static_cast<typename T::TypeEnum>(type));
        // Both ends are filled in below through GetStart and GetEnd, so a mark that does not come
        // with at least two points is given back instead of used.
        if (!mark || mark->points.GetCount() < 2) {
            score.DestroyRangeMark(mark);
            continue;
        }
        const MVLoadedBindingPosition& first = positions[0];
        const MVLoadedBindingPosition& last = positions[positions.GetCount() - 1];
        MVFileRangeMarksSetPoint(*mark->GetStart(), first.binding.x, first.binding.y, first.binding.dx);
        // With a single position the end point keeps the offsets it was created with, but its
        // indices below are still taken from that position. One position at stave 2, bar 5 gives a
        // mark that starts and ends at stave 2, bar 5.
        if (positions.GetCount() > 1)
            MVFileRangeMarksSetPoint(*mark->GetEnd(), last.binding.x, last.binding.y, last.binding.dx);
        MVLoadedRangeMark<T> r;
        // The indices are signed in the file and unsigned in the entry, so a -1 turns into
        // 0xFFFFFFFF here rather than into a low index that could name a real stave, bar or note.
        r.startStaveIndex = static_cast<uint32_t>(first.staveIndex);
        r.startBarIndex = static_cast<uint32_t>(first.barIndex);
        r.startNoteIndex = static_cast<uint32_t>(first.binding.noteIndex);
        r.endStaveIndex = static_cast<uint32_t>(last.staveIndex);
        r.endBarIndex = static_cast<uint32_t>(last.barIndex);
        r.endNoteIndex = static_cast<uint32_t>(last.binding.noteIndex);
        r.mark = mark;
        MVFileRangeMarksAppend(score, loaded, r);
    }
}

template <class T>
void MVLoadLineMarks(MVScore& score, LSDFReader<LInputStreamFile>& reader, LSDFReaderChunk<LInputStreamFile>& chunk,
                     const LVector<MVLoadedNote>& notes)
{
    // The list lasts only for this call. The marks it points to belong to the score from the
    // moment they are created, so nothing is freed when it goes out of scope.
    LVector<MVLoadedRangeMark<T>> loaded;
    MVReadLineMarks(score, reader, chunk, loaded);
    // What does not resolve leaves the score there.
    MVAttachRangeMarks(score, loaded, notes, false);
}

// --- Hairpins --------------------------------------------------------------------

struct MVLoadedHairpinPoint {
    // Starting values stand for fields a record does not have: -1 says that the point names no
    // stave, bar or note, matching the writer, which omits those fields when it has no cell or
    // note. A point without a height lands at 2.0.
    int32_t staveIndex = -1;
    int32_t barIndex = -1;
    float opening = 0;
    float x = 0;
    float y = kMVFileHairpinDefaultY;
    float dx = 0;
    int32_t noteIndex = -1;
};

// Fields may come in any order, and if one is repeated the later one is read over the earlier.
// Unknown ids are skipped, so a point with additional fields still reads.
template <class S>
void MVReadHairpinPoint(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVLoadedHairpinPoint& point)
{
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& field = it.GetChunk();
        switch (field.GetID()) {
        case kMVFileHairpinPointStave: MVReadIntField(field, point.staveIndex); break;
        case kMVFileHairpinPointBar: MVReadIntField(field, point.barIndex); break;
        case kMVFileHairpinPointOpening: MVReadOffsetField(field, point.opening); break;
        case kMVFileHairpinPointX: MVReadOffsetField(field, point.x); break;
        case kMVFileHairpinPointY: MVReadOffsetField(field, point.y); break;
        case kMVFileHairpinPointDx: MVReadOffsetField(field, point.dx); break;
        case kMVFileHairpinPointNote: MVReadIntField(field, point.noteIndex); break;
        default: field.Skip();
        }
    }
}

// Adds to points without emptying it, so two lists in one hairpin record run together and the end
// comes from the last point of the second. The caller empties the vector between records.
template <class S>
void MVReadHairpinPoints(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, LVector<MVLoadedHairpinPoint>& points)
{
    if (!MVIsRecord(chunk))
        return;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& child = it.GetChunk();
        if (child.GetID() != kMVFileHairpinPointRecord) {
            child.Skip();
            continue;
        }
        if (!MVIsRecord(child))
            continue;
        MVLoadedHairpinPoint point;
        MVReadHairpinPoint(reader, child, point);
        points.Add(point);
    }
}

} // namespace

// --- Writing ---------------------------------------------------------------

void MVWriteHairpinPoint(const MVHairpinPoint* point, Writer& writer, uint32_t firstBar, uint32_t staveOffset)
{
    if (!point)
        return;
    writer.StartContainer(kMVFileHairpinPointRecord);
    // Without a usable cell both fields are left out and read back as -1; the offsets and the
    // opening are written all the same.
    if (const MVCell* cell = MVFileRangeMarksPointCell(*point)) {
        // A bar before firstBar is held at 0, since the unsigned subtraction would wrap. With
        // firstBar 4, bar 7 is written as 3 and bar 2 as 0. The stave is only shifted: stave 3
        // with an offset of 3 becomes 0.
        const uint32_t bar = cell->bar->index;
        writer.WriteInt(kMVFileHairpinPointStave, static_cast<int32_t>(cell->stave->index - staveOffset));
        writer.WriteInt(kMVFileHairpinPointBar, bar < firstBar ? 0 : static_cast<int32_t>(bar - firstBar));
    }
    writer.WriteFloat(kMVFileHairpinPointOpening, point->opening);
    writer.WriteFloat(kMVFileHairpinPointX, point->binding.x);
    writer.WriteFloat(kMVFileHairpinPointY, point->binding.y);
    writer.WriteFloat(kMVFileHairpinPointDx, point->binding.xOffset);
    // fileIndex is the number the notes chunk gave this note while it was being written, so it has
    // to be current for the same output.
    if (point->binding.note)
        writer.WriteInt(kMVFileHairpinPointNote, point->binding.note->fileIndex);
    writer.EndContainer(kMVFileHairpinPointRecord);
}

void MVWriteHairpin(const MVHairpin* mark, Writer& writer, uint32_t firstBar, uint32_t staveOffset)
{
    if (!mark)
        return;
    writer.StartContainer(kMVFileHairpinRecord);
    writer.WriteInt(kMVFileHairpinType, mark->type);
    writer.StartContainer(kMVFileHairpinPoints);
    // Start before end: the points carry no label saying which is which, only their place in the
    // list.
    MVWriteHairpinPoint(mark->GetStart(), writer, firstBar, staveOffset);
    MVWriteHairpinPoint(mark->GetEnd(), writer, firstBar, staveOffset);
    writer.EndContainer(kMVFileHairpinPoints);
    writer.EndContainer(kMVFileHairpinRecord);
}

// The pointer's type selects the MVLineKind ids, so this and the three functions below differ only
// in the mark they accept.
void MVWriteOctaveMark(const MVOctaveMark* mark, Writer& writer, uint32_t firstBar, uint32_t staveOffset)
{
    MVWriteLineMark(mark, writer, firstBar, staveOffset);
}

void MVWritePedalLine(const MVPedalLine* mark, Writer& writer, uint32_t firstBar, uint32_t staveOffset)
{
    MVWriteLineMark(mark, writer, firstBar, staveOffset);
}

void MVWriteGuitarLine(const MVGuitarLine* mark, Writer& writer, uint32_t firstBar, uint32_t staveOffset)
{
    MVWriteLineMark(mark, writer, firstBar, staveOffset);
}

void MVWriteVibrato(const MVVibrato* mark, Writer& writer, uint32_t firstBar, uint32_t staveOffset)
{
    MVWriteLineMark(mark, writer, firstBar, staveOffset);
}

void MVWritePedalLinesFromCell(Writer& writer, const MVCell& cell, uint32_t firstBar, uint32_t endBar,
                               uint32_t staveOffset)
{
    for (const MVPedalLine* mark : cell.Marks().pedalLines) {
        if (!MVFileRangeMarksStartsIn(mark, cell))
            continue;
        const MVCell* end = mark->GetEnd()->cell;
        // The range is half open and applies to the end of the line alone; the start is settled by
        // the cell passed in. With firstBar 4 and endBar 8, a line ending in bar 7 is written and
        // one ending in bar 8 is not.
        if (!end || !end->bar || end->bar->index < firstBar || end->bar->index >= endBar)
            continue;
        MVWriteLineMark(mark, writer, firstBar, staveOffset);
    }
}

void MVWriteHairpins(const MVScore& score, Writer& writer)
{
    writer.StartContainer(kMVChunkHairpins);
    for (uint32_t b = 0; b < score.barCount; ++b)
        for (uint32_t s = 0; s < score.staveCount; ++s)
            if (const MVCell* cell = score.GetCell(b, s))
                for (const MVHairpin* mark : cell->Marks().hairpins)
                    if (MVFileRangeMarksStartsIn(mark, *cell))
                        MVWriteHairpin(mark, writer, 0);
    writer.EndContainer(kMVChunkHairpins);
}

// The kind has to be spelled out in these four calls, because neither the score nor the writer
// tells the template which one is meant.
void MVWriteOctaveMarks(const MVScore& score, Writer& writer) { MVWriteLineMarks<MVOctaveMark>(score, writer); }
void MVWritePedalLines(const MVScore& score, Writer& writer) { MVWriteLineMarks<MVPedalLine>(score, writer); }
void MVWriteGuitarLines(const MVScore& score, Writer& writer) { MVWriteLineMarks<MVGuitarLine>(score, writer); }
void MVWriteVibratos(const MVScore& score, Writer& writer) { MVWriteLineMarks<MVVibrato>(score, writer); }

// --- Reading ---------------------------------------------------------------

template <class S>
void MVReadHairpins(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                    LVector<MVLoadedRangeMark<MVHairpin>>& loaded)
{
    if (!MVIsRecord(chunk))
        return;
    // Follows the same scheme as MVReadLineMarks, with hairpin points in place of binding
    // positions: gather the record, create the mark, fill its ends, append an entry.
    LVector<MVLoadedHairpinPoint> points;
    for (LSDFReaderChunkIterator<S> records(reader, chunk); records.IsValid(); records.StartNextChunk()) {
        LSDFReaderChunk<S>& record = records.GetChunk();
        if (!MVIsRecord(record))
            continue;
        points.SetCount(0);
        int32_t type = 0;
        for (LSDFReaderChunkIterator<S> it(reader, record); it.IsValid(); it.StartNextChunk()) {
            LSDFReaderChunk<S>& field = it.GetChunk();
            if (field.GetID() == kMVFileHairpinType)
                MVReadIntField(field, type);
            else if (field.GetID() == kMVFileHairpinPoints)
                MVReadHairpinPoints(reader, field, points);
            else
                field.Skip();
        }
        if (points.IsEmpty())
            continue;
        // Null for a type outside the table; a new hairpin has its type's
        // openings.
        MVHairpin* mark = score.CreateRangeMark(static_cast<MVHairpinType>(type));
        if (!mark || mark->points.GetCount() < 2) {
            score.DestroyRangeMark(mark);
            continue;
        }
        const MVLoadedHairpinPoint& first = points[0];
        const MVLoadedHairpinPoint& last = points[points.GetCount() - 1];
        MVFileRangeMarksSetPoint(*mark->GetStart(), first.x, first.y, first.dx);
        mark->GetStart()->opening = first.opening;
        // Unlike the line marks, a hairpin with one point copies that point's offsets to its end
        // as well. Only the opening is held back: the end keeps the one its type gave it, so a
        // single point does not make both ends equally wide.
        MVFileRangeMarksSetPoint(*mark->GetEnd(), last.x, last.y, last.dx);
        if (points.GetCount() > 1)
            mark->GetEnd()->opening = last.opening;
        MVLoadedRangeMark<MVHairpin> r;
        r.startStaveIndex = static_cast<uint32_t>(first.staveIndex);
        r.startBarIndex = static_cast<uint32_t>(first.barIndex);
        r.startNoteIndex = static_cast<uint32_t>(first.noteIndex);
        r.endStaveIndex = static_cast<uint32_t>(last.staveIndex);
        r.endBarIndex = static_cast<uint32_t>(last.barIndex);
        r.endNoteIndex = static_cast<uint32_t>(last.noteIndex);
        r.mark = mark;
        MVFileRangeMarksAppend(score, loaded, r);
    }
}

// This reader and the three after it only give MVReadLineMarks a public name per kind; the element
// type of loaded decides which ids are used.
template <class S>
void MVReadOctaveMarks(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                       LVector<MVLoadedRangeMark<MVOctaveMark>>& loaded)
{
    MVReadLineMarks(score, reader, chunk, loaded);
}

template <class S>
void MVReadPedalLines(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                      LVector<MVLoadedRangeMark<MVPedalLine>>& loaded)
{
    MVReadLineMarks(score, reader, chunk, loaded);
}

template <class S>
void MVReadGuitarLines(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                       LVector<MVLoadedRangeMark<MVGuitarLine>>& loaded)
{
    MVReadLineMarks(score, reader, chunk, loaded);
}

template <class S>
void MVReadVibratos(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                    LVector<MVLoadedRangeMark<MVVibrato>>& loaded)
{
    MVReadLineMarks(score, reader, chunk, loaded);
}

// --- Loading a score file ----------------------------------------------------

void MVLoadHairpins(MVScore& score, LSDFReader<LInputStreamFile>& reader, LSDFReaderChunk<LInputStreamFile>& chunk,
                    const LVector<MVLoadedNote>& notes)
{
    // The marks are read completely before any is attached, so MVAttachRangeMarks gets the chunk's
    // whole list in file order.
    LVector<MVLoadedRangeMark<MVHairpin>> loaded;
    MVReadHairpins(score, reader, chunk, loaded);
    // Hairpins may overlap: a score file keeps them as they were.
    MVAttachRangeMarks(score, loaded, notes, true);
}

// As in the writers, the kind is named explicitly here and in the three functions below, since no
// argument carries it.
void MVLoadOctaveMarks(MVScore& score, LSDFReader<LInputStreamFile>& reader,
                       LSDFReaderChunk<LInputStreamFile>& chunk, const LVector<MVLoadedNote>& notes)
{
    MVLoadLineMarks<MVOctaveMark>(score, reader, chunk, notes);
}

void MVLoadPedalLines(MVScore& score, LSDFReader<LInputStreamFile>& reader, LSDFReaderChunk<LInputStreamFile>& chunk,
                      const LVector<MVLoadedNote>& notes)
{
    MVLoadLineMarks<MVPedalLine>(score, reader, chunk, notes);
}

void MVLoadGuitarLines(MVScore& score, LSDFReader<LInputStreamFile>& reader,
                       LSDFReaderChunk<LInputStreamFile>& chunk, const LVector<MVLoadedNote>& notes)
{
    MVLoadLineMarks<MVGuitarLine>(score, reader, chunk, notes);
}

void MVLoadVibratos(MVScore& score, LSDFReader<LInputStreamFile>& reader, LSDFReaderChunk<LInputStreamFile>& chunk,
                    const LVector<MVLoadedNote>& notes)
{
    MVLoadLineMarks<MVVibrato>(score, reader, chunk, notes);
}

// --- Instances -------------------------------------------------------------

#define MV_SCORE_RANGE_MARKS_READERS(S)                                                                      \
    template void MVReadHairpins<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&,                           \
                                    LVector<MVLoadedRangeMark<MVHairpin>>&);                                 \
    template void MVReadOctaveMarks<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&,                        \
                                       LVector<MVLoadedRangeMark<MVOctaveMark>>&);                           \
    template void MVReadPedalLines<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&,                         \
                                      LVector<MVLoadedRangeMark<MVPedalLine>>&);                             \
    template void MVReadGuitarLines<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&,                        \
                                       LVector<MVLoadedRangeMark<MVGuitarLine>>&);                           \
    template void MVReadVibratos<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&,                           \
                                    LVector<MVLoadedRangeMark<MVVibrato>>&);
// The reader templates are defined in this source file, so other files can link only against the
// stream types instantiated here: a file and a memory buffer. Another stream type needs a line of
// its own.
MV_SCORE_RANGE_MARKS_READERS(LInputStreamFile)
MV_SCORE_RANGE_MARKS_READERS(LInputStreamBuffer)
#undef MV_SCORE_RANGE_MARKS_READERS
