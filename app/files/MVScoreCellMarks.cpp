/*
 * Writes the marks that hang on cells (texts, dynamics, chords, tempo changes, handbell marks) as
 * tagged records, and reads them back in two steps. The MVRead functions turn each usable record
 * into a new mark plus the stave, bar and note indexes it named, gathered in a vector whose
 * records hold the marks meanwhile. The MVLoad functions then resolve those indexes against a
 * score whose bars, staves and notes must already be in place, and attach or delete each mark.
 * Texts, dynamics and chords store their indexes as plain fields; tempo changes and handbell marks
 * store a list of binding positions.
 */
#include "app/files/MVScoreCellMarks.h"

#include <cmath>
#include <cstring>

#include "app/files/MVScoreFields.h"
#include "app/files/MVScoreFileChunks.h"
#include "app/files/MVScoreGlobals.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "library/core/LCharsets.h"

namespace {

using Writer = LSDFWriter<LOutputStreamByteArray>;

// These numbers are the stored format: writer and reader meet only through them, so changing one
// makes data already written unreadable for that field. The readers dispatch on the id, so fields
// may come in another order except where a reader says otherwise.
enum : uint16_t {
    kMVFileCellTextRecord = 0x2801,
    kMVFileCellTextStave = 0x2802,
    kMVFileCellTextBar = 0x2803,
    kMVFileCellTextContent = 0x2804,
    kMVFileCellTextFace = 0x2805,
    kMVFileCellTextSize = 0x2806,
    kMVFileCellTextStyle = 0x2807,
    kMVFileCellTextX = 0x2808,
    kMVFileCellTextY = 0x2809,
    kMVFileCellTextDx = 0x280A,
    kMVFileCellTextNote = 0x280B,
    kMVFileCellTextColor = 0x280C,

    kMVFileDynamicsRecord = 0x2901,
    kMVFileDynamicsStave = 0x2902,
    kMVFileDynamicsBar = 0x2903,
    kMVFileDynamicsType = 0x2904,
    kMVFileDynamicsX = 0x2905,
    kMVFileDynamicsY = 0x2906,
    kMVFileDynamicsDx = 0x2907,
    kMVFileDynamicsNote = 0x2908,

    kMVFileChordRecord = 0x2D11,
    kMVFileChordStave = 0x2D12,
    kMVFileChordBar = 0x2D13,
    kMVFileChordX = 0x2D14,
    kMVFileChordY = 0x2D15,
    kMVFileChordDx = 0x2D16,
    kMVFileChordNote = 0x2D17,
    // The chord info is a container of its own inside the chord record, with its own run of ids.
    kMVFileChordInfoRecord = 0x2D20,
    kMVFileChordInfoName = 0x2D21,
    kMVFileChordInfoFrets = 0x2D22,
    kMVFileChordInfoBarres = 0x2D23,
    kMVFileChordInfoDisplay = 0x2D24,
    kMVFileChordInfoStrings = 0x2D25,
    kMVFileChordInfoBaseFret = 0x2D26,
    kMVFileChordInfoId = 0x2D27,
    // The chord and tempo readers both hand a chunk with this id to MVReadFont.
    kMVFileFontRecord = 0x1340,
    kMVFileRecordColor = 0x1354,

    kMVFileTempoRecord = 0x3201,
    kMVFileTempoType = 0x3202,
    kMVFileTempoText = 0x3204,
    kMVFileTempoPercent = 0x3207,
    kMVFileTempoValue = 0x3208,

    kMVFileHandbellRecord = 0x3521,
    kMVFileHandbellType = 0x3522,
};

// The highest style value taken from a file, inclusive.
constexpr int32_t kMVFileCellMarksLastStyle = 15;
// The file's "no type" of dynamics and handbell marks.
constexpr int32_t kMVFileNoDynamicsType = kMVDynamicsTypeCount;
// One past the last valid type, so a record without a type field fails the range check in
// MVReadHandbellMarks.
constexpr int32_t kMVFileNoHandbellType = kMVHandbellMarkTypeCount;
// Inclusive, unlike the handbell count above: the tempo reader refuses with > and the handbell
// reader with >=.
constexpr uint32_t kMVFileLastTempoType = MVDynamicTempoMoltoAccel;

// The model's colours carry no alpha but the file's colour field does, so it is written as 255.
// MVFileCellMarksColor drops the alpha again when reading.
LGuiColorAlpha MVFileCellMarksOpaque(const LGuiColor& colour)
{
    LGuiColorAlpha c;
    c.red = colour.red;
    c.green = colour.green;
    c.blue = colour.blue;
    c.alpha = 255;
    return c;
}

// --- Field helpers: the type is checked before the payload is read ----------

template <class S>
bool MVFileCellMarksFloat(LSDFReaderChunk<S>& chunk, float& value, float low = -kMVLargestOffset)
{
    // The lower bound is the caller's choice: offsets may be negative down to -kMVLargestOffset,
    // while the text size passes 0 so that a negative size is outside the range.
    return MVReadFloatField(chunk, value, low, kMVLargestOffset);
}

// The whole text, or empty when it cannot be read.
template <class S>
void MVFileCellMarksText(LSDFReaderChunk<S>& chunk, LStringLongTemplate<char>& text)
{
    // The type decides before any payload is read; a field of another type is skipped and counts
    // as unreadable.
    if (chunk.GetType() != kLSDFTypeString) {
        chunk.Skip();
        text.Empty();
        return;
    }
    // Whatever a failed read left in the string is dropped, so half a text is never kept.
    if (!chunk.ReadString(text))
        text.Empty();
}

// Cut at a character boundary to fit the buffer.
template <class S, size_t N>
void MVFileCellMarksText(LSDFReaderChunk<S>& chunk, char (&buffer)[N])
{
    // The text is read whole first and cut afterwards. N is deduced from the destination array, so
    // the limit follows the size of the field being filled, such as info.name or props.text.
    LStringLongTemplate<char> text;
    MVFileCellMarksText(chunk, text);
    utf8strlcpy(buffer, text.GetString(), N);
}

// Differs from the number fields: a colour field that is present but unreadable overwrites the
// caller's value with black instead of leaving it.
template <class S>
void MVFileCellMarksColor(LSDFReaderChunk<S>& chunk, LGuiColor& value)
{
    // A colour that cannot be read is black.
    value = LGuiColor{0, 0, 0};
    if (chunk.GetType() != kLSDFTypeColorRGBAUInt8) {
        chunk.Skip();
        return;
    }
    LGuiColorAlpha c;
    if (!chunk.ReadColorRGBAUInt8(c))
        return;
    value.red = c.red;
    value.green = c.green;
    value.blue = c.blue;
}

// Reads into a local first, so a value outside 0 to 15 leaves the caller's default alone. A stored
// 15 is taken; 16 or -1 is not.
template <class S>
void MVFileCellMarksStyle(LSDFReaderChunk<S>& chunk, int32_t& style)
{
    int32_t v = 0;
    if (MVReadIntField(chunk, v) && v >= 0 && v <= kMVFileCellMarksLastStyle)
        style = v;
}

// The one position a tempo change or handbell mark stores: the first of
// the list; false when there is none or it names no bar.
bool MVFileCellMarksFirstPosition(const LVector<MVLoadedBindingPosition>& positions, MVLoadedBindingPosition& first)
{
    // Only -1 is tested, the value of a position without a cell. Other bad bar indexes pass here
    // and are refused when the mark is attached. Positions after the first are ignored.
    if (positions.IsEmpty() || positions[0].barIndex == -1)
        return false;
    first = positions[0];
    return true;
}

// Sets the offsets of a mark that is in no cell yet. The note stays null because the reader knows
// only its index; the attach step binds it once the cell is known. The link is marked dirty after
// the binding has changed.
void MVFileCellMarksPlace(MVCellMark& mark, float x, float y, float dx)
{
    mark.binding.x = x;
    mark.binding.y = y;
    mark.binding.xOffset = dx;
    mark.binding.note = nullptr;
    mark.link.Dirty();
}

// A record that could not be kept frees its mark at once.
template <class Loaded, class Mark>
void MVFileCellMarksAppend(LVector<Loaded>& loaded, uint32_t stave, uint32_t bar, uint32_t note, Mark* mark)
{
    // The indexes arrive as int32_t cast to uint32_t, so a missing one, -1, becomes 4294967295 and
    // fails every comparison with a count.
    Loaded record;
    record.staveIndex = stave;
    record.barIndex = bar;
    record.noteIndex = note;
    record.mark = mark;
    // The record is the only holder of the mark until it is attached; if the vector cannot take
    // it, nothing else would ever free the mark.
    if (!loaded.Add(record))
        delete mark;
}

// Writes no field at all for an unbound mark; the reader's default of -1 then stands for "no
// note". The index is only read here, so fileIndex must already match the note's place among the
// saved notes before any mark is written.
void MVFileCellMarksWriteNote(Writer& writer, uint16_t id, const MVCellBinding& binding)
{
    if (binding.note)
        writer.WriteInt(id, binding.note->fileIndex);
}

// Each cell of the score in bar order, then stave order.
template <class Body>
void MVFileCellMarksEachCell(const MVScore& score, Body body)
{
    // GetCell takes the bar first, but the body receives the stave first, in the order the record
    // writers expect. Places without a cell are passed over.
    for (uint32_t b = 0; b < score.barCount; ++b)
        for (uint32_t s = 0; s < score.staveCount; ++s)
            if (const MVCell* cell = score.GetCell(b, s))
                body(*cell, static_cast<int32_t>(s), static_cast<int32_t>(b));
}

// The records are attached last first: every attach puts its mark at the
// front of its list, so the list comes back in the order it was written.
template <class Loaded, class Attach>
void MVFileCellMarksAttachAll(LVector<Loaded>& loaded, Attach attach)
{
    // The count is tested before it is lowered, so the unsigned index runs from count - 1 down to
    // 0 and an empty vector does nothing. With records A, B, C the attach order is C, B, A, and
    // putting each at the front gives the list A, B, C again.
    for (uint64_t i = loaded.GetCount(); i-- > 0;) {
        Loaded& record = loaded[i];
        // The attach callback returns true only when the score has taken the mark. On false the
        // mark is still ours and is freed here, so a callback must not delete it itself or leave
        // it in a cell.
        if (record.mark && !attach(record))
            delete record.mark;
        // Cleared after either outcome, since the mark now belongs to the score or no longer
        // exists.
        record.mark = nullptr;
    }
}

// Attaches with MVAttachLoadedCellBindingMark; what it refuses is deleted.
template <class Loaded>
void MVFileCellMarksAttachBound(MVScore& score, LVector<Loaded>& loaded, const LVector<MVLoadedNote>& notes)
{
    MVFileCellMarksAttachAll(loaded, [&](Loaded& record) {
        return MVAttachLoadedCellBindingMark(score, record, record.mark, notes);
    });
}

} // namespace

// --- Writing ---------------------------------------------------------------

void MVWriteCellText(const MVCellText* text, Writer& writer, int32_t stave, int32_t bar)
{
    if (!text)
        return;
    // Every StartContainer needs its EndContainer with the same id, and an early return is only
    // possible before the container is opened.
    writer.StartContainer(kMVFileCellTextRecord);
    writer.WriteInt(kMVFileCellTextStave, stave);
    writer.WriteInt(kMVFileCellTextBar, bar);
    // The string may hold no buffer, in which case an empty text is written and the field is still
    // present.
    writer.WriteString(kMVFileCellTextContent, text->text.GetString() ? text->text.GetString() : "");
    writer.WriteString(kMVFileCellTextFace, text->font.szFamily);
    writer.WriteFloat(kMVFileCellTextSize, text->font.size);
    writer.WriteInt(kMVFileCellTextStyle, text->font.style);
    writer.WriteFloat(kMVFileCellTextX, text->binding.x);
    writer.WriteFloat(kMVFileCellTextY, text->binding.y);
    writer.WriteFloat(kMVFileCellTextDx, text->binding.xOffset);
    // Written for every text, black included, so the reader's black default matters only for
    // records that lack the field.
    writer.WriteColorRGBAUInt8(kMVFileCellTextColor, MVFileCellMarksOpaque(text->colour));
    MVFileCellMarksWriteNote(writer, kMVFileCellTextNote, text->binding);
    writer.EndContainer(kMVFileCellTextRecord);
}

// The stave and bar are given by the caller, not looked up from the mark, so the caller decides
// what the stored indexes are relative to.
void MVWriteDynamics(const MVDynamics* mark, Writer& writer, int32_t stave, int32_t bar)
{
    if (!mark)
        return;
    writer.StartContainer(kMVFileDynamicsRecord);
    writer.WriteInt(kMVFileDynamicsStave, stave);
    writer.WriteInt(kMVFileDynamicsBar, bar);
    writer.WriteInt(kMVFileDynamicsType, mark->type);
    writer.WriteFloat(kMVFileDynamicsX, mark->binding.x);
    writer.WriteFloat(kMVFileDynamicsY, mark->binding.y);
    writer.WriteFloat(kMVFileDynamicsDx, mark->binding.xOffset);
    MVFileCellMarksWriteNote(writer, kMVFileDynamicsNote, mark->binding);
    writer.EndContainer(kMVFileDynamicsRecord);
}

// Writes the chart as a nested container, apart from the chord's place and look. The string count
// must come before the frets, because MVReadChordInfo limits the frets by the count it has read so
// far.
void MVWriteChordInfo(const MVChordInfo& info, Writer& writer)
{
    writer.StartContainer(kMVFileChordInfoRecord);
    // Copied and ended by force, so the write stops inside the buffer even if the model's array
    // has no terminator.
    char name[sizeof info.name];
    std::memcpy(name, info.name, sizeof name);
    name[sizeof name - 1] = 0;
    writer.WriteString(kMVFileChordInfoName, name);
    writer.WriteInt(kMVFileChordInfoStrings, info.stringCount);
    // A base fret of 0 or 1 is left out; on reading, the value a fresh MVChordInfo starts with
    // then stays.
    if (info.baseFret > 1)
        writer.WriteInt(kMVFileChordInfoBaseFret, info.baseFret);
    // One byte per string: 4 strings give a blob of 4 bytes. The cap keeps the blob within the
    // table when the count is larger than kMaxStrings, while the count itself is written as it
    // stands.
    const uint32_t strings = info.stringCount < MVChordInfo::kMaxStrings ? info.stringCount : MVChordInfo::kMaxStrings;
    writer.WriteBlob(kMVFileChordInfoFrets, info.frets, strings);
    writer.WriteInt(kMVFileChordInfoBarres, info.barres);
    writer.WriteInt(kMVFileChordInfoDisplay, info.display);
    writer.WriteInt(kMVFileChordInfoId, info.id);
    writer.EndContainer(kMVFileChordInfoRecord);
}

// The chart and the font are written by their own functions as chunks inside this record, so both
// calls must stay between the start and the end of the container.
void MVWriteChord(const MVChord* chord, Writer& writer, int32_t stave, int32_t bar)
{
    if (!chord)
        return;
    writer.StartContainer(kMVFileChordRecord);
    writer.WriteInt(kMVFileChordStave, stave);
    writer.WriteInt(kMVFileChordBar, bar);
    writer.WriteFloat(kMVFileChordX, chord->binding.x);
    writer.WriteFloat(kMVFileChordY, chord->binding.y);
    writer.WriteFloat(kMVFileChordDx, chord->binding.xOffset);
    MVFileCellMarksWriteNote(writer, kMVFileChordNote, chord->binding);
    MVWriteChordInfo(chord->chordInfo, writer);
    MVWriteFont(chord->font, writer);
    writer.WriteColorRGBAUInt8(kMVFileRecordColor, MVFileCellMarksOpaque(chord->colour));
    writer.EndContainer(kMVFileChordRecord);
}

// Unlike a text or a chord, the record has no stave and bar fields: its place is a binding
// position relative to firstBar. The stave offset is 0, so the stave is stored as it is.
void MVWriteDynamicTempoMark(const MVDynamicTempo* mark, Writer& writer, uint32_t firstBar)
{
    if (!mark)
        return;
    const MVDynamicTempoProp& p = mark->properties;
    // As with the chord name, the copy is always terminated before it is treated as a string.
    char text[sizeof p.text];
    std::memcpy(text, p.text, sizeof text);
    text[sizeof text - 1] = 0;
    writer.StartContainer(kMVFileTempoRecord);
    writer.WriteInt(kMVFileTempoType, mark->type);
    writer.WriteString(kMVFileTempoText, text);
    writer.WriteBool(kMVFileTempoPercent, p.bPercent);
    writer.WriteInt(kMVFileTempoValue, p.value);
    MVWriteFont(p.font, writer);
    // The position sits in a list container although there is just one, since the reader looks for
    // this list and takes its first entry.
    writer.StartContainer(kMVChunkBindingPositions);
    MVWriteBindingPosition(writer, mark->GetCell(), mark->binding, kMVChunkBindingPosition, firstBar, 0);
    writer.EndContainer(kMVChunkBindingPositions);
    writer.EndContainer(kMVFileTempoRecord);
}

// The place is stored as for a tempo change, but here the stave can be shifted too. With firstBar
// 8 and staveOffset 2, a mark in bar 12 on stave 3 is stored as bar 4, stave 1.
void MVWriteHandbellMark(const MVHandbellMark* mark, Writer& writer, uint32_t firstBar, uint32_t staveOffset)
{
    if (!mark)
        return;
    writer.StartContainer(kMVFileHandbellRecord);
    writer.WriteInt(kMVFileHandbellType, mark->type);
    writer.StartContainer(kMVChunkBindingPositions);
    MVWriteBindingPosition(writer, mark->GetCell(), mark->binding, kMVChunkBindingPosition, firstBar, staveOffset);
    writer.EndContainer(kMVChunkBindingPositions);
    writer.EndContainer(kMVFileHandbellRecord);
}

// The chunk is written even when the score has no texts, and then holds no records. Each list is
// walked from its head; the reading side relies on that order when it rebuilds the list from the
// back.
void MVWriteCellTexts(const MVScore& score, Writer& writer)
{
    writer.StartContainer(kMVChunkCellTexts);
    MVFileCellMarksEachCell(score, [&](const MVCell& cell, int32_t s, int32_t b) {
        // The next pointer is of a base type, hence the cast; it holds because this list contains
        // cell texts only.
        for (const MVCellText* t = cell.cellTexts.GetHead(); t; t = static_cast<const MVCellText*>(t->next))
            MVWriteCellText(t, writer, s, b);
    });
    writer.EndContainer(kMVChunkCellTexts);
}

void MVWriteDynamicsChunk(const MVScore& score, Writer& writer)
{
    writer.StartContainer(kMVChunkDynamics);
    MVFileCellMarksEachCell(score, [&](const MVCell& cell, int32_t s, int32_t b) {
        for (const MVDynamics* d = cell.dynamics.GetHead(); d; d = static_cast<const MVDynamics*>(d->next))
            MVWriteDynamics(d, writer, s, b);
    });
    writer.EndContainer(kMVChunkDynamics);
}

void MVWriteChords(const MVScore& score, Writer& writer)
{
    writer.StartContainer(kMVChunkChords);
    MVFileCellMarksEachCell(score, [&](const MVCell& cell, int32_t s, int32_t b) {
        for (const MVChord* c = cell.chords.GetHead(); c; c = static_cast<const MVChord*>(c->next))
            MVWriteChord(c, writer, s, b);
    });
    writer.EndContainer(kMVChunkChords);
}

// Tempo changes are kept in a list on the bar and not in the cells, so this walks the bars
// directly. Bars that are null are skipped, and firstBar 0 keeps the bar numbers absolute.
void MVWriteDynamicTempos(const MVScore& score, Writer& writer)
{
    writer.StartContainer(kMVChunkTempoChanges);
    for (uint32_t b = 0; b < score.barCount; ++b) {
        const MVBar* bar = score.bars[b];
        if (!bar)
            continue;
        for (const MVDynamicTempo* t = bar->dynamicTempos.GetHead(); t;
             t = static_cast<const MVDynamicTempo*>(t->next))
            MVWriteDynamicTempoMark(t, writer, 0);
    }
    writer.EndContainer(kMVChunkTempoChanges);
}

void MVWriteHandbellMarks(const MVScore& score, Writer& writer)
{
    writer.StartContainer(kMVChunkHandbellMarks);
    // The stave and bar of the walk are not needed: MVWriteHandbellMark takes the place from the
    // mark's own cell.
    MVFileCellMarksEachCell(score, [&](const MVCell& cell, int32_t, int32_t) {
        for (const MVHandbellMark* h = cell.handbellMarks.GetHead(); h;
             h = static_cast<const MVHandbellMark*>(h->next))
            MVWriteHandbellMark(h, writer, 0);
    });
    writer.EndContainer(kMVChunkHandbellMarks);
}

// --- Reading ---------------------------------------------------------------

template <class S>
void MVReadCellText(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                    LVector<MVLoadedCellText>& loaded)
{
    if (!MVIsRecord(chunk))
        return;
    for (LSDFReaderChunkIterator<S> records(reader, chunk); records.IsValid(); records.StartNextChunk()) {
        LSDFReaderChunk<S>& record = records.GetChunk();
        // All three start as "names nothing". A missing note only leaves the text unbound, while a
        // missing stave or bar means that no cell will be found for it later.
        int32_t stave = -1;
        int32_t bar = -1;
        int32_t note = -1;
        LStringLongTemplate<char> content;
        // Set up anew for each record, so a field missing from one text gets the default and not
        // the value of the text before it.
        LFontAttributes font(MVGetDefaultFontName(), score.defaultCellTextSize, LFontAttributes::kUnitContext, 2,
                             1.0f);
        float x = 0;
        float y = 0;
        float dx = 0;
        LGuiColor colour{0, 0, 0};
        // Any child is a record; one that is no container keeps every default.
        if (MVIsRecord(record)) {
            for (LSDFReaderChunkIterator<S> it(reader, record); it.IsValid(); it.StartNextChunk()) {
                LSDFReaderChunk<S>& field = it.GetChunk();
                switch (field.GetID()) {
                case kMVFileCellTextStave: MVReadIntField(field, stave); break;
                case kMVFileCellTextBar: MVReadIntField(field, bar); break;
                case kMVFileCellTextContent: MVFileCellMarksText(field, content); break;
                case kMVFileCellTextFace: MVFileCellMarksText(field, font.szFamily); break;
                case kMVFileCellTextSize: MVFileCellMarksFloat(field, font.size, 0.0f); break;
                case kMVFileCellTextStyle: MVFileCellMarksStyle(field, font.style); break;
                case kMVFileCellTextX: MVFileCellMarksFloat(field, x); break;
                case kMVFileCellTextY: MVFileCellMarksFloat(field, y); break;
                case kMVFileCellTextDx: MVFileCellMarksFloat(field, dx); break;
                case kMVFileCellTextColor: MVFileCellMarksColor(field, colour); break;
                case kMVFileCellTextNote: MVReadIntField(field, note); break;
                // Fields with an unknown id are passed over, so a record with extra fields still
                // reads.
                default: field.Skip();
                }
            }
        }
        // The text is made even when its stave or bar is missing. It is not sorted out here: the
        // attach step finds no cell for it and deletes it.
        MVCellText* text = MVScore::CreateCellText();
        if (!text)
            continue;
        text->text = content;
        score.SetCellTextFont(text, font);
        text->colour = colour;
        MVFileCellMarksPlace(*text, x, y, dx);
        MVFileCellMarksAppend(loaded, static_cast<uint32_t>(stave), static_cast<uint32_t>(bar),
                          static_cast<uint32_t>(note), text);
    }
}

// Stricter than the reader of cell texts: a child that is no container is dropped, and so is a
// record without a type, a stave or a bar, before any mark is made.
template <class S>
void MVReadDynamics(MVScore&, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, LVector<MVLoadedDynamics>& loaded)
{
    if (!MVIsRecord(chunk))
        return;
    for (LSDFReaderChunkIterator<S> records(reader, chunk); records.IsValid(); records.StartNextChunk()) {
        LSDFReaderChunk<S>& record = records.GetChunk();
        if (!MVIsRecord(record))
            continue;
        int32_t stave = -1;
        int32_t bar = -1;
        int32_t note = -1;
        int32_t type = kMVFileNoDynamicsType;
        float x = 0;
        float y = 0;
        float dx = 0;
        for (LSDFReaderChunkIterator<S> it(reader, record); it.IsValid(); it.StartNextChunk()) {
            LSDFReaderChunk<S>& field = it.GetChunk();
            switch (field.GetID()) {
            case kMVFileDynamicsStave: MVReadIntField(field, stave); break;
            case kMVFileDynamicsBar: MVReadIntField(field, bar); break;
            case kMVFileDynamicsType: MVReadIntField(field, type); break;
            case kMVFileDynamicsX: MVFileCellMarksFloat(field, x); break;
            case kMVFileDynamicsY: MVFileCellMarksFloat(field, y); break;
            case kMVFileDynamicsDx: MVFileCellMarksFloat(field, dx); break;
            case kMVFileDynamicsNote: MVReadIntField(field, note); break;
            default: field.Skip();
            }
        }
        // Catches the defaults only. A stave of -2 gets through, becomes 4294967294 in the record
        // and is refused by the comparison with staveCount in MVLoadDynamics.
        if (type == kMVFileNoDynamicsType || stave == -1 || bar == -1)
            continue;
        // The model refuses a type outside its table: nothing is made.
        MVDynamics* mark = MVScore::CreateDynamics(static_cast<MVDynamicsType>(type));
        if (!mark)
            continue;
        MVFileCellMarksPlace(*mark, x, y, dx);
        MVFileCellMarksAppend(loaded, static_cast<uint32_t>(stave), static_cast<uint32_t>(bar),
                          static_cast<uint32_t>(note), mark);
    }
}

// Changes info in place, field by field; whatever the chunk lacks or cannot give keeps the
// caller's value. Whether the result is a usable chart is left to CreateChord.
template <class S>
void MVReadChordInfo(MVChordInfo& info, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk)
{
    if (!MVIsRecord(chunk))
        return;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& field = it.GetChunk();
        // Numbers go through this local, which is copied only after a successful read, so a bad
        // field does not disturb info.
        int32_t v = 0;
        switch (field.GetID()) {
        case kMVFileChordInfoName:
            MVFileCellMarksText(field, info.name);
            break;
        case kMVFileChordInfoStrings:
            if (MVReadIntField(field, v))
                info.stringCount = static_cast<uint8_t>(v);
            break;
        case kMVFileChordInfoBaseFret:
            if (MVReadIntField(field, v))
                info.baseFret = static_cast<uint8_t>(v);
            break;
        case kMVFileChordInfoFrets: {
            if (field.GetType() != kLSDFTypeBlob) {
                field.Skip();
                break;
            }
            LSizedArray<unsigned char> frets;
            if (!field.ReadData(frets))
                break;
            // No more frets than the strings read so far, nor than the
            // table holds.
            uint64_t n = frets.GetSize();
            // With 4 strings read and a blob of 6 bytes, 4 bytes are copied and the other entries
            // of the table stay. If the frets came before the string count, the count info started
            // with would be the limit, so the writer's order matters.
            if (n > info.stringCount)
                n = info.stringCount;
            if (n > MVChordInfo::kMaxStrings)
                n = MVChordInfo::kMaxStrings;
            // An empty blob may have no data pointer, and memcpy must not be given a null pointer
            // even for zero bytes.
            if (n)
                std::memcpy(info.frets, frets.Get(), n);
            break;
        }
        case kMVFileChordInfoBarres:
            if (MVReadIntField(field, v))
                info.barres = static_cast<uint8_t>(v);
            break;
        case kMVFileChordInfoDisplay:
            if (MVReadIntField(field, v))
                info.display = static_cast<uint8_t>(v);
            break;
        case kMVFileChordInfoId:
            MVReadIntField(field, info.id);
            break;
        default:
            field.Skip();
        }
    }
}

// Builds each chord from defaults of its own, and hands the nested chart and font chunks to their
// own readers. The stave and bar are not checked here; a chord without them is refused when it is
// attached.
template <class S>
void MVReadChord(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, LVector<MVLoadedChord>& loaded)
{
    if (!MVIsRecord(chunk))
        return;
    for (LSDFReaderChunkIterator<S> records(reader, chunk); records.IsValid(); records.StartNextChunk()) {
        LSDFReaderChunk<S>& record = records.GetChunk();
        if (!MVIsRecord(record))
            continue;
        int32_t stave = -1;
        int32_t bar = -1;
        int32_t note = -1;
        float x = 0;
        float y = 0;
        float dx = 0;
        MVChordInfo info;
        LFontAttributes font(MVGetDefaultFontName(), 0.3f, LFontAttributes::kUnitContext, 0, 1.0f);
        LGuiColor colour{0, 0, 0};
        for (LSDFReaderChunkIterator<S> it(reader, record); it.IsValid(); it.StartNextChunk()) {
            LSDFReaderChunk<S>& field = it.GetChunk();
            switch (field.GetID()) {
            case kMVFileChordStave: MVReadIntField(field, stave); break;
            case kMVFileChordBar: MVReadIntField(field, bar); break;
            case kMVFileChordX: MVFileCellMarksFloat(field, x); break;
            case kMVFileChordY: MVFileCellMarksFloat(field, y); break;
            case kMVFileChordDx: MVFileCellMarksFloat(field, dx); break;
            case kMVFileChordNote: MVReadIntField(field, note); break;
            case kMVFileChordInfoRecord: MVReadChordInfo(info, reader, field); break;
            case kMVFileFontRecord: MVReadFont(font, reader, field); break;
            case kMVFileRecordColor: MVFileCellMarksColor(field, colour); break;
            default: field.Skip();
            }
        }
        // A chart the model cannot hold (no strings, more than six, an
        // unknown chart id) makes no chord.
        MVChord* chord = score.CreateChord(info);
        if (!chord)
            continue;
        // The font and colour are no part of the chart, so they are set after CreateChord has
        // accepted it.
        chord->font = font;
        chord->colour = colour;
        MVFileCellMarksPlace(*chord, x, y, dx);
        MVFileCellMarksAppend(loaded, static_cast<uint32_t>(stave), static_cast<uint32_t>(bar),
                          static_cast<uint32_t>(note), chord);
    }
}

template <class S>
void MVReadDynamicTempos(MVScore&, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                         LVector<MVLoadedDynamicTempo>& loaded)
{
    if (!MVIsRecord(chunk))
        return;
    // Shared by all records to reuse its storage, which is why it has to be emptied for each one.
    LVector<MVLoadedBindingPosition> positions;
    for (LSDFReaderChunkIterator<S> records(reader, chunk); records.IsValid(); records.StartNextChunk()) {
        LSDFReaderChunk<S>& record = records.GetChunk();
        if (!MVIsRecord(record))
            continue;
        // MVReadBindingPositions appends. Without this, the first position of the first record
        // would be taken for every later tempo change.
        positions.SetCount(0);
        int32_t type = -1;
        MVDynamicTempoProp props;
        // An empty text and the value 0 are what the test for own properties below treats as "not
        // given", so a record with neither falls back to its type's properties.
        props.text[0] = 0;
        props.bPercent = true;
        props.value = 0;
        for (LSDFReaderChunkIterator<S> it(reader, record); it.IsValid(); it.StartNextChunk()) {
            LSDFReaderChunk<S>& field = it.GetChunk();
            switch (field.GetID()) {
            case kMVFileTempoType: MVReadIntField(field, type); break;
            case kMVFileTempoText: MVFileCellMarksText(field, props.text); break;
            case kMVFileTempoPercent: MVReadBoolField(field, props.bPercent); break;
            case kMVFileTempoValue: MVReadIntField(field, props.value); break;
            case kMVFileFontRecord: MVReadFont(props.font, reader, field); break;
            case kMVChunkBindingPositions: MVReadBindingPositions(reader, field, positions); break;
            default: field.Skip();
            }
        }
        MVLoadedBindingPosition first;
        // The cast folds both ends of the range into one test: the default -1 becomes 4294967295
        // and is refused along with types that are too large.
        if (static_cast<uint32_t>(type) > kMVFileLastTempoType || !MVFileCellMarksFirstPosition(positions, first))
            continue;
        // Without a text to show and a value to aim at, the type's own.
        const bool own = props.text[0] != 0 && props.value >= 1;
        MVDynamicTempo* mark = MVScore::CreateDynamicTempo(static_cast<MVDynamicTempoType>(type), own ? &props : nullptr);
        if (!mark)
            continue;
        MVFileCellMarksPlace(*mark, first.binding.x, first.binding.y, first.binding.dx);
        // A tempo change belongs to the top stave; one stored on another
        // loses its note there.
        const int32_t note = first.staveIndex == 0 ? first.binding.noteIndex : -1;
        // The stave is always stored as 0. A change read from stave 1, bar 5, note 12 becomes
        // stave 0, bar 5 with no note, so it keeps its bar and offsets.
        MVFileCellMarksAppend(loaded, 0u, static_cast<uint32_t>(first.barIndex), static_cast<uint32_t>(note), mark);
    }
}

template <class S>
void MVReadHandbellMarks(MVScore&, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                         LVector<MVLoadedHandbellMark>& loaded)
{
    if (!MVIsRecord(chunk))
        return;
    LVector<MVLoadedBindingPosition> positions;
    for (LSDFReaderChunkIterator<S> records(reader, chunk); records.IsValid(); records.StartNextChunk()) {
        LSDFReaderChunk<S>& record = records.GetChunk();
        // The id is tested first, so a chunk with another id never reaches MVIsRecord and is
        // skipped by the branch below. This chunk accepts only handbell records, where the readers
        // above take any child container.
        if (record.GetID() != kMVFileHandbellRecord || !MVIsRecord(record)) {
            if (record.GetID() != kMVFileHandbellRecord)
                record.Skip();
            continue;
        }
        positions.SetCount(0);
        int32_t type = kMVFileNoHandbellType;
        for (LSDFReaderChunkIterator<S> it(reader, record); it.IsValid(); it.StartNextChunk()) {
            LSDFReaderChunk<S>& field = it.GetChunk();
            switch (field.GetID()) {
            case kMVFileHandbellType: MVReadIntField(field, type); break;
            case kMVChunkBindingPositions: MVReadBindingPositions(reader, field, positions); break;
            default: field.Skip();
            }
        }
        MVLoadedBindingPosition first;
        // The unsigned cast refuses negative types too, and the "no type" default equals the
        // count, so it fails here as well.
        if (static_cast<uint32_t>(type) >= static_cast<uint32_t>(kMVHandbellMarkTypeCount) ||
            !MVFileCellMarksFirstPosition(positions, first))
            continue;
        MVHandbellMark* mark = MVScore::CreateHandbellMark(static_cast<MVHandbellMarkType>(type));
        if (!mark)
            continue;
        MVFileCellMarksPlace(*mark, first.binding.x, first.binding.y, first.binding.dx);
        // The stave comes from the position, unlike a tempo change. If it is missing it goes on as
        // 4294967295 and the attach step refuses the mark.
        MVFileCellMarksAppend(loaded, static_cast<uint32_t>(first.staveIndex), static_cast<uint32_t>(first.barIndex),
                          static_cast<uint32_t>(first.binding.noteIndex), mark);
    }
}

// --- Loading a score file ----------------------------------------------------

void MVLoadCellText(MVScore& score, LSDFReader<LInputStreamFile>& reader, LSDFReaderChunk<LInputStreamFile>& chunk,
                    const LVector<MVLoadedNote>& notes)
{
    // The vector holds plain pointers and does not free the marks, so the attach call must follow
    // every read, even one that stopped early. The notes have to be loaded first, because the
    // records name them by index.
    LVector<MVLoadedCellText> loaded;
    MVReadCellText(score, reader, chunk, loaded);
    MVFileCellMarksAttachBound(score, loaded, notes);
}

void MVLoadDynamics(MVScore& score, LSDFReader<LInputStreamFile>& reader, LSDFReaderChunk<LInputStreamFile>& chunk,
                    const LVector<MVLoadedNote>& notes)
{
    LVector<MVLoadedDynamics> loaded;
    MVReadDynamics(score, reader, chunk, loaded);
    // Dynamics are attached here by hand through MoveDynamics instead of
    // MVAttachLoadedCellBindingMark, but under the same contract: true only if the score now holds
    // the mark.
    MVFileCellMarksAttachAll(loaded, [&](MVLoadedDynamics& record) {
        // Both indexes are unsigned, so this also turns away every negative number read from the
        // file.
        if (record.barIndex >= score.barCount || record.staveIndex >= score.staveCount)
            return false;
        MVCell* cell = score.GetCell(record.barIndex, record.staveIndex);
        if (!cell)
            return false;
        MVDynamics* mark = record.mark;
        // Only a note of this cell: any other could be freed under it.
        MVBaseNote* note = MVResolveLoadedNote(notes, record.noteIndex);
        // A note that does not resolve or stands in another cell is no reason to refuse the mark:
        // it goes into the cell unbound, with the offsets it was read with.
        if (note && note->GetCell() == cell) {
            mark->binding.note = note;
            mark->link.Dirty();
        }
        score.MoveDynamics(mark, cell, 0.0f);
        // No result is taken from MoveDynamics, so the mark's own cell shows whether the move took
        // place.
        if (mark->cell == cell)
            return true;
        // The caller deletes the mark after false, so it is first detached from the note it was
        // bound to above.
        mark->binding.note = nullptr;
        return false;
    });
}

void MVLoadChord(MVScore& score, LSDFReader<LInputStreamFile>& reader, LSDFReaderChunk<LInputStreamFile>& chunk,
                 const LVector<MVLoadedNote>& notes)
{
    LVector<MVLoadedChord> loaded;
    MVReadChord(score, reader, chunk, loaded);
    MVFileCellMarksAttachBound(score, loaded, notes);
}

void MVLoadDynamicTempos(MVScore& score, LSDFReader<LInputStreamFile>& reader,
                         LSDFReaderChunk<LInputStreamFile>& chunk, const LVector<MVLoadedNote>& notes)
{
    // By now each record has stave 0, so every tempo change is resolved against the top stave of
    // its bar.
    LVector<MVLoadedDynamicTempo> loaded;
    MVReadDynamicTempos(score, reader, chunk, loaded);
    MVFileCellMarksAttachBound(score, loaded, notes);
}

void MVLoadHandbellMarks(MVScore& score, LSDFReader<LInputStreamFile>& reader,
                         LSDFReaderChunk<LInputStreamFile>& chunk, const LVector<MVLoadedNote>& notes)
{
    // Staves and bars were not checked against the score while reading; marks that point outside
    // it are deleted in the attach call.
    LVector<MVLoadedHandbellMark> loaded;
    MVReadHandbellMarks(score, reader, chunk, loaded);
    MVFileCellMarksAttachBound(score, loaded, notes);
}

// --- Instances -------------------------------------------------------------

#define MV_SCORE_CELL_MARKS_READERS(S)                                                                       \
    template void MVReadCellText<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&, LVector<MVLoadedCellText>&); \
    template void MVReadDynamics<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&, LVector<MVLoadedDynamics>&); \
    template void MVReadChord<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&, LVector<MVLoadedChord>&);       \
    template void MVReadChordInfo<S>(MVChordInfo&, LSDFReader<S>&, LSDFReaderChunk<S>&);                       \
    template void MVReadDynamicTempos<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&,                        \
                                         LVector<MVLoadedDynamicTempo>&);                                      \
    template void MVReadHandbellMarks<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&,                        \
                                         LVector<MVLoadedHandbellMark>&);
// The template bodies are in this source file only, so other sources can link the readers just for
// the stream types listed here. A reader over another stream needs its own line, and a new reader
// has to be added to the macro.
MV_SCORE_CELL_MARKS_READERS(LInputStreamFile)
MV_SCORE_CELL_MARKS_READERS(LInputStreamBuffer)
#undef MV_SCORE_CELL_MARKS_READERS
