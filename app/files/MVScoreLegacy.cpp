/*
 * Loads a score stored in the legacy chunk layout in two stages. The Load functions walk the
 * nested chunks and fill plain records owned by one MVIO2Score, whose damaged flag gathers their
 * failures. The Apply and Convert functions then build the live score from those records, and
 * start only when the stream was read to its exact end and the counts are within bounds. Parts go
 * in before bars, because cells are paired with staves by index. Bars go in before slurs and
 * systems, because slurs find their notes through pointers that the voice conversion leaves in the
 * records. The last step runs after the score is committed and turns positions held as fractions
 * of a bar into distances.
 */
#include "app/files/MVScoreLegacy.h"

#include <cmath>
#include <cstring>

#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "app/model/MVText.h"
#include "library/core/LCharsets.h"

namespace {

// Chunk ids, grouped by the record that holds them. An id has its meaning within its container,
// which is why loaders compare ids at their own level and skip the rest.
enum : uint16_t {
    kMVIO2Globals = 0x1000,
    kMVIO2Parts = 0x1C00,
    kMVIO2Bars = 0x1F00,
    kMVIO2Slurs = 0x2B00,
    kMVIO2Systems = 0x3000,

    kMVIO2Title = 0x1010,
    kMVIO2TitleFamily = 0x1020,
    kMVIO2TitleSize = 0x1030,
    kMVIO2TitleSpacing = 0x1040,
    kMVIO2PageWidth = 0x1100,
    kMVIO2PageHeight = 0x1200,
    kMVIO2StaveHeight = 0x1300,
    kMVIO2PartLabelRepetition = 0x1400,
    kMVIO2PartFamily = 0x1600,
    kMVIO2PartStyle = 0x1700,
    kMVIO2PartSize = 0x1800,
    kMVIO2ClefRepetition = 0x1900,
    kMVIO2KeyRepetition = 0x1A00,
    kMVIO2TimeRepetition = 0x1B00,

    // Shared by part records and stave records; the enclosing record decides whose name it is.
    kMVIO2Name = 0x0001,
    kMVIO2PartRecord = 0x1D00,
    kMVIO2StaveRecord = 0x1E00,
    kMVIO2StaveClef = 0x0E00,

    kMVIO2BarRecord = 0x2000,
    kMVIO2Time = 0x0600,
    kMVIO2TimeBeats = 0x0700,
    kMVIO2TimeUnit = 0x0800,
    kMVIO2BarWidth = 0x2100,
    kMVIO2BarLine = 0x2101,
    kMVIO2CellRecord = 0x2200,
    kMVIO2Key = 0x0900,
    kMVIO2KeySharps = 0x0A00,
    kMVIO2KeyCount = 0x0B00,
    // Voices 2 and 3 have no constant of their own: the four ids are 0x2300, 0x2400, 0x2500 and
    // 0x2600, and MVIO2LoadCell computes the voice index from the high byte.
    kMVIO2Voice1 = 0x2300,
    kMVIO2Voice4 = 0x2600,
    kMVIO2SpaceAfter = 0x2601,
    kMVIO2NoteRecord = 0x2700,
    kMVIO2NoteType = 0x0400,
    kMVIO2NoteDots = 0x0500,
    kMVIO2SpaceBefore = 0x2800,
    kMVIO2PitchRecord = 0x2900,
    kMVIO2PitchStep = 0x0D00,
    kMVIO2PitchAccidental = 0x0F00,
    kMVIO2PitchTied = 0x2A00,
    kMVIO2TextRecord = 0x2A80,
    kMVIO2TextContent = 0x2A90,
    kMVIO2TextFamily = 0x2AA0,
    kMVIO2TextStyle = 0x2AA7,
    kMVIO2TextSize = 0x2AB0,
    kMVIO2TextX = 0x2AC0,
    kMVIO2TextY = 0x2AD0,
    kMVIO2DynamicsRecord = 0x4000,
    kMVIO2DynamicsType = 0x4001,
    kMVIO2DynamicsX = 0x4002,
    kMVIO2DynamicsY = 0x4003,

    kMVIO2SlurRecord = 0x2C00,
    kMVIO2SlurStart = 0x2D00,
    kMVIO2SlurEnd = 0x2D01,
    kMVIO2RefBar = 0x0F01,
    kMVIO2RefStave = 0x0F02,
    kMVIO2RefVoice = 0x0F03,
    kMVIO2RefPosition = 0x0F04,

    kMVIO2SystemRecord = 0x3100,
    kMVIO2SystemLeft = 0x3200,
    kMVIO2SystemRight = 0x3300,
    kMVIO2SystemFirstSpacing = 0x3400,
    kMVIO2SystemStave = 0x3500,
    kMVIO2SystemStaveSpacing = 0x3600,
};

// Bounds of what a score of this layout can hold. Past them a file is
// damage, refused whole, so that no crafted count makes the reader take
// memory or time without end.
constexpr uint64_t kMVIO2MostStaves = 1024;
// Bounds bars times staves in MVIO2Convertible, and by itself the bar records and the system
// records while they are read. With 4 staves a score can have 262144 / 4 = 65536 bars.
constexpr uint64_t kMVIO2MostCells = 1u << 18;
// Counted over the whole file in MVIO2Score::noteCount, not per voice. MVIO2ConvertVoice also
// leans on it: note indexes up to this size are exact as floats.
constexpr uint64_t kMVIO2MostNotes = 1u << 20;
// Per note.
constexpr uint64_t kMVIO2MostPitches = 128;
// Per cell, with texts and dynamics counted apart.
constexpr uint64_t kMVIO2MostCellMarks = 256;
// Lengths, sizes and offsets beyond these are damage; the field keeps its
// default.
constexpr double kMVIO2LargestLength = 10000.0;
// Fractions of the bar: a mark far outside its bar is damage as well.
constexpr double kMVIO2LargestFraction = 1000.0;
// Within this a page has a table size (millimetres).
constexpr double kMVIO2PaperTolerance = 0.0001;
// The answer of MVIO2FindPaperSize when no table size matches; the page then rests on its width
// and height alone.
constexpr LPaperSizeID kMVIO2NoPaperSize = kLPaperSizeCustom;

// Legacy font style index 1-8 to style bits.
const int32_t kMVIO2StyleTable[8] = {1, 2, 3, 4, 8, 5, 6, 7};

int32_t MVIO2Style(int32_t index)
{
    // The order of the table is not the numeric one: index 5 gives 8 and index 6 gives 5. Index 0,
    // negative ones and those above 8 give 0, which is no style bit.
    return index >= 1 && index <= 8 ? kMVIO2StyleTable[index - 1] : 0;
}

// Repetition modes: 1 first system only, 2 each page, else every system.
int32_t MVIO2Repetition(int32_t value)
{
    // The result is never negative. MVIO2ApplyGlobals relies on that, since it takes a negative
    // mode as one the file did not give.
    return value == 1 ? 0 : (value == 2 ? 1 : 2);
}

MVClefType MVIO2Clef(int32_t value)
{
    // Treble is stored as no special case: 1, 0 and unknown numbers all end in the default.
    switch (value) {
    case 2: return MVClefBass;
    case 3: return MVClefAlto;
    case 4: return MVClefTenor;
    default: return MVClefTreble;
    }
}

MVBarLineType MVIO2BarLine(int32_t value)
{
    // Unknown numbers become a plain bar line, so an odd value costs the bar its line type and not
    // the load.
    switch (value) {
    case 1: return MVBarLineDouble;
    case 2: return MVBarLineBeginRepeat;
    case 3: return MVBarLineEndRepeat;
    default: return MVBarLineStandard;
    }
}

MVAccidentalType MVIO2Accidental(int32_t value)
{
    // Unknown numbers read as no accidental.
    switch (value) {
    case 1: return MVAccidentalNatural;
    case 2: return MVAccidentalSharp;
    case 3: return MVAccidentalFlat;
    default: return MVAccidentalNone;
    }
}

// Beats and units the model can draw and time; others fall back to 4/4.
bool MVIO2ValidTime(uint32_t beats, uint32_t unit)
{
    // MVIO2Index turns a stored -1 into 4294967295, so the upper limits here refuse negative
    // values too. 3/4 and 99/64 pass; 3/3, 0/4 and 100/4 do not.
    const bool unitOk = unit == 1 || unit == 2 || unit == 4 || unit == 8 || unit == 16 || unit == 32 || unit == 64;
    return unitOk && beats >= 1 && beats <= 99;
}

// The field readers take a field only when its chunk has the type the
// field is written with; anything else is passed over whole, so that the
// next header is read where it stands.
template <class S>
bool MVIO2Int(LSDFReaderChunk<S>& chunk, int32_t& value)
{
    if (chunk.GetType() != kLSDFTypeInt) {
        chunk.Skip();
        return false;
    }
    return chunk.ReadInt(value);
}

// An index as stored; negative ones become past any count.
template <class S>
bool MVIO2Index(LSDFReaderChunk<S>& chunk, uint32_t& value)
{
    int32_t v = 0;
    if (!MVIO2Int(chunk, v))
        return false;
    // The users of these values test an upper bound only: -1 becomes 4294967295 and fails the same
    // comparison as an index that is too large.
    value = static_cast<uint32_t>(v);
    return true;
}

template <class S>
bool MVIO2Bool(LSDFReaderChunk<S>& chunk, bool& value)
{
    if (chunk.GetType() != kLSDFTypeBool) {
        chunk.Skip();
        return false;
    }
    return chunk.ReadBool(value);
}

template <class S>
bool MVIO2ReadText(LSDFReaderChunk<S>& chunk, LStringLongTemplate<char>& text)
{
    if (chunk.GetType() != kLSDFTypeString) {
        chunk.Skip();
        return false;
    }
    return chunk.ReadString(text);
}

// A family name into a font's 260 bytes, cut at a character boundary.
template <class S>
void MVIO2Family(LSDFReaderChunk<S>& chunk, LFontAttributes& font)
{
    // The name passes through a growing string because the stored one can be longer than the
    // font's field. When the chunk is not a string the font keeps the family it had.
    LStringLongTemplate<char> text;
    if (MVIO2ReadText(chunk, text))
        utf8strlcpy(font.szFamily, text.GetString(), sizeof(font.szFamily));
}

// The older writer's 8-byte IEEE double, whatever type number it gave the
// chunk; only a payload of exactly 8 bytes is one. The value is taken
// when finite and within low..high.
template <class S>
bool MVIO2Double(LSDFReaderChunk<S>& chunk, double& value, double low, double high)
{
    // The type number is not looked at, so the length has to identify the value. A container may
    // be 8 bytes long as well, hence the separate test.
    if (chunk.IsContainer() || chunk.GetLength() != 8) {
        chunk.Skip();
        return false;
    }
    int64_t bits = 0;
    if (!chunk.ReadInt64(bits))
        return false;
    double v = 0;
    // Copying the bytes is the defined way to see the integer's bits as a double:
    // 0x3FF0000000000000 becomes 1.0. A cast would convert the number instead.
    std::memcpy(&v, &bits, sizeof v);
    // The finite test cannot be dropped in favour of the range: NaN compares false with both
    // limits and would get through. The chunk is already consumed here, so no Skip is needed, and
    // the caller's value stays as it was.
    if (!std::isfinite(v) || v < low || v > high)
        return false;
    value = v;
    return true;
}

template <class S>
bool MVIO2Double(LSDFReaderChunk<S>& chunk, float& value, double low, double high)
{
    // Reads into a local double so that a refused value leaves the caller's float at its default.
    // The overload is chosen by the type of the field being filled.
    double v = 0;
    if (!MVIO2Double(chunk, v, low, high))
        return false;
    value = static_cast<float>(v);
    return true;
}

template <class S>
bool MVIO2Record(LSDFReaderChunk<S>& chunk)
{
    // Tells whether a chunk can be iterated. On false it has already been skipped, so the caller
    // must not skip it again; several loops below carry a second id test for just that reason.
    if (chunk.IsContainer())
        return true;
    chunk.Skip();
    return false;
}

// Takes an owned record into a list; false, with the record freed, when
// memory ran out.
template <class T>
bool MVIO2Keep(LVector<T*>& list, T* record)
{
    // A null record is accepted and reported as failure. Callers can therefore pass the result of
    // a nothrow new untested, or pass null on purpose when a limit is reached.
    if (record && list.Add(record))
        return true;
    delete record;
    return false;
}

template <class T>
void MVIO2FreeAll(LVector<T*>& list)
{
    for (T* record : list)
        delete record;
    // The list holds plain pointers; emptying it keeps the freed ones out of reach.
    list.SetCount(0);
}

// Takes the numbers as they are. Whether they form a usable signature depends on the pair, so
// MVIO2ConvertBars judges them together.
template <class S>
void MVIO2LoadTime(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVIO2Bar& bar)
{
    if (!MVIO2Record(chunk))
        return;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        if (it->GetID() == kMVIO2TimeBeats)
            MVIO2Index(it.GetChunk(), bar.beats);
        else if (it->GetID() == kMVIO2TimeUnit)
            MVIO2Index(it.GetChunk(), bar.beatUnit);
        else
            it->Skip();
    }
}

template <class S>
void MVIO2LoadKey(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVIO2Cell& cell)
{
    if (!MVIO2Record(chunk))
        return;
    // The two fields can come in either order, so they are gathered first and combined after the
    // loop.
    bool sharps = false;
    int32_t count = 0;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        if (it->GetID() == kMVIO2KeySharps)
            MVIO2Bool(it.GetChunk(), sharps);
        else if (it->GetID() == kMVIO2KeyCount)
            MVIO2Int(it.GetChunk(), count);
        else
            it->Skip();
    }
    // More than seven accidentals is no key: C stays.
    if (count < 0 || count > 7)
        count = 0;
    // Keys are numbered 0 for C, 1 to 7 for sharps and 8 to 14 for flats: three sharps give 3,
    // three flats give 3 + 7 = 10. Zero needs its own case, because a count of 0 without the
    // sharps flag would otherwise become 7, the key of seven sharps.
    cell.key = static_cast<MVKeyType>(count == 0 ? 0 : (sharps ? count : count + 7));
}

template <class S>
void MVIO2LoadPitch(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVIO2Note& note, MVIO2Score& records)
{
    if (!MVIO2Record(chunk))
        return;
    // Built locally and added after its fields are read; a pitch record without fields still adds
    // a default pitch, which keeps the note from becoming a rest.
    MVIO2Pitch pitch;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        int32_t v = 0;
        switch (it->GetID()) {
        case kMVIO2PitchStep:
            // Steps below the lowest written one are held there, as those
            // above the highest are.
            if (MVIO2Int(it.GetChunk(), v))
                pitch.step = v < 0 ? 0 : (v > static_cast<int32_t>(kMVHighestPitchStep) ? kMVHighestPitchStep
                                                                                       : static_cast<uint32_t>(v));
            break;
        case kMVIO2PitchAccidental:
            if (MVIO2Int(it.GetChunk(), v))
                pitch.accidental = MVIO2Accidental(v);
            break;
        case kMVIO2PitchTied:
            MVIO2Bool(it.GetChunk(), pitch.tied);
            break;
        default:
            it->Skip();
        }
    }
    // One pitch too many marks the whole file as damaged instead of being dropped. The chunk has
    // been read to its end by now, so the iteration can go on.
    if (note.pitches.GetCount() >= kMVIO2MostPitches || !note.pitches.Add(pitch))
        records.damaged = true;
}

template <class S>
void MVIO2LoadNote(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVIO2Voice& voice, MVIO2Score& records)
{
    if (!MVIO2Record(chunk))
        return;
    // Both early exits skip the chunk, so the reader stands at the next header and the rest of the
    // file can still be walked even though it will be refused.
    if (records.noteCount >= kMVIO2MostNotes) {
        records.damaged = true;
        chunk.Skip();
        return;
    }
    MVIO2Note* note = new (std::nothrow) MVIO2Note;
    if (!note) {
        records.damaged = true;
        chunk.Skip();
        return;
    }
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        int32_t v = 0;
        switch (it->GetID()) {
        case kMVIO2NoteType:
            // An unknown type becomes a quarter and an unknown dot count becomes 0, so the note
            // keeps its place in the voice. That place matters: slur references name notes by
            // position.
            if (MVIO2Int(it.GetChunk(), v))
                note->type = v >= MVNoteTypeWhole && v <= MVNoteTypeThirtySecond ? static_cast<MVNoteType>(v)
                                                                                 : MVNoteTypeQuarter;
            break;
        case kMVIO2NoteDots:
            if (MVIO2Int(it.GetChunk(), v))
                note->dots = v >= 0 && v <= 3 ? static_cast<uint32_t>(v) : 0;
            break;
        case kMVIO2SpaceBefore:
            MVIO2Double(it.GetChunk(), note->spaceBefore, -kMVIO2LargestLength, kMVIO2LargestLength);
            break;
        case kMVIO2PitchRecord:
            MVIO2LoadPitch(reader, it.GetChunk(), *note, records);
            break;
        default:
            it->Skip();
        }
    }
    // The note joins its voice only after its fields are read. When the list cannot take it,
    // MVIO2Keep has freed it, so nothing is left to delete here.
    if (MVIO2Keep(voice.notes, note))
        ++records.noteCount;
    else
        records.damaged = true;
}

// A cell text (0x2A80) or a dynamics record (0x4000).
template <class S>
void MVIO2LoadCellMark(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, LVector<MVIO2Text*>& list,
                       MVIO2Score& records)
{
    if (!MVIO2Record(chunk))
        return;
    if (list.GetCount() >= kMVIO2MostCellMarks) {
        records.damaged = true;
        chunk.Skip();
        return;
    }
    MVIO2Text* text = new (std::nothrow) MVIO2Text;
    if (!text) {
        records.damaged = true;
        chunk.Skip();
        return;
    }
    // Both kinds of record fill an MVIO2Text. Each field test below includes the kind, so a
    // dynamics field inside a text record, or the reverse, is passed over.
    const bool dynamics = chunk.GetID() == kMVIO2DynamicsRecord;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& field = it.GetChunk();
        const uint16_t id = field.GetID();
        int32_t v = 0;
        if (dynamics && id == kMVIO2DynamicsType) {
            // The file counts from 1 and the model from 0: 1 becomes 0 and 13 becomes 12, while 0
            // or 14 gives MF.
            if (MVIO2Int(field, v))
                text->dynamicsType = v >= 1 && v <= 13 ? static_cast<MVDynamicsType>(v - 1) : MVDynamicsMF;
        } else if (dynamics && id == kMVIO2DynamicsX) {
            // The x of a mark is a fraction of the bar's width and its y is a length, which is why
            // the two have different limits. MVIO2Rescale later multiplies the x alone.
            MVIO2Double(field, text->x, -kMVIO2LargestFraction, kMVIO2LargestFraction);
        } else if (dynamics && id == kMVIO2DynamicsY) {
            MVIO2Double(field, text->y, -kMVIO2LargestLength, kMVIO2LargestLength);
        } else if (!dynamics && id == kMVIO2TextContent) {
            MVIO2ReadText(field, text->content);
        } else if (!dynamics && id == kMVIO2TextFamily) {
            MVIO2Family(field, text->font);
        } else if (!dynamics && id == kMVIO2TextStyle) {
            if (MVIO2Int(field, v))
                text->font.style = MVIO2Style(v);
        } else if (!dynamics && id == kMVIO2TextSize) {
            MVIO2Double(field, text->font.size, 0.0, kMVIO2LargestLength);
        } else if (!dynamics && id == kMVIO2TextX) {
            MVIO2Double(field, text->x, -kMVIO2LargestFraction, kMVIO2LargestFraction);
        } else if (!dynamics && id == kMVIO2TextY) {
            MVIO2Double(field, text->y, -kMVIO2LargestLength, kMVIO2LargestLength);
        } else {
            field.Skip();
        }
    }
    if (!MVIO2Keep(list, text))
        records.damaged = true;
}

template <class S>
void MVIO2LoadCell(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVIO2Bar& bar, MVIO2Score& records)
{
    if (!MVIO2Record(chunk))
        return;
    // No score holds more staves: the records past them would never be
    // paired with one.
    if (bar.cells.GetCount() >= kMVIO2MostStaves) {
        // Unlike the other limits this one does not mark damage: the surplus cells are passed over
        // and the file can still load.
        chunk.Skip();
        return;
    }
    MVIO2Cell* cell = new (std::nothrow) MVIO2Cell;
    // The bar owns the cell before its fields are read, so the cell is freed with the records
    // whatever happens inside the loop.
    if (!MVIO2Keep(bar.cells, cell)) {
        records.damaged = true;
        chunk.Skip();
        return;
    }
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        // A voice id gives its index by its distance from the first: 0x2500 - 0x2300 = 0x200,
        // shifted right by 8 is 2, the third voice. The low byte must be 0, or an id such as
        // 0x2401 would count as a voice. A voice chunk that comes twice appends its notes to the
        // same list.
        const uint16_t id = it->GetID();
        if (id == kMVIO2Key)
            MVIO2LoadKey(reader, it.GetChunk(), *cell);
        else if (id >= kMVIO2Voice1 && id <= kMVIO2Voice4 && (id & 0xFF) == 0)
            MVIO2LoadVoice(reader, it.GetChunk(), cell->voices[(id - kMVIO2Voice1) >> 8], records);
        else if (id == kMVIO2TextRecord)
            MVIO2LoadCellMark(reader, it.GetChunk(), cell->texts, records);
        else if (id == kMVIO2DynamicsRecord)
            MVIO2LoadCellMark(reader, it.GetChunk(), cell->dynamics, records);
        else
            it->Skip();
    }
}

// --- Conversion ----------------------------------------------------------------

uint64_t MVIO2StaveCount(const MVIO2Score& records)
{
    // Staves are counted through all parts, as the cells of a bar and the stave index of a slur
    // reference are.
    uint64_t n = 0;
    for (const MVIO2Part* part : records.parts)
        n += part->staves.GetCount();
    return n;
}

// What the conversion needs is there and within bounds.
bool MVIO2Convertible(const MVIO2Score& records)
{
    const uint64_t staves = MVIO2StaveCount(records);
    const uint64_t bars = records.bars.GetCount();
    // The order of the tests matters: staves is known to be above 0 before it divides. Dividing
    // the limit, instead of multiplying the two counts, leaves nothing that could overflow.
    return !records.damaged && staves > 0 && bars > 0 && staves <= kMVIO2MostStaves &&
           bars <= kMVIO2MostCells / staves;
}

void MVIO2ApplyGlobals(MVScore& score, const MVIO2Globals& g)
{
    // Values with a flag replace the score's own only when the file gave them. Page size and the
    // two fonts are always applied, and come from the record's defaults when the file is silent.
    if (g.hasTitle) {
        score.title.SetText(g.title.GetString());
        score.title.link.Dirty();
    }
    if (g.hasTitleSpacing)
        score.titleSpacing = g.titleSpacing;
    if (g.hasStaveHeight) {
        score.staveHeight = g.staveHeight;
        score.bPartsDirty = true;
    }
    // The two arrays must keep the same order, since entry i of one is written through entry i of
    // the other. A negative value means the file had no such field.
    int32_t* const modes[] = {&score.partLabelRepetition, &score.clefRepetition, &score.keyRepetition,
                              &score.timeRepetition};
    const int32_t values[] = {g.partLabelRepetition, g.clefRepetition, g.keyRepetition, g.timeRepetition};
    for (int i = 0; i < 4; ++i)
        if (values[i] >= 0)
            *modes[i] = values[i];
    score.SetPageSize(MVIO2FindPaperSize(g.pageWidth, g.pageHeight), static_cast<float>(g.pageWidth),
                      static_cast<float>(g.pageHeight));
    // The fonts are assigned straight to the members, so the title and the layout have to be
    // marked dirty by hand, also when the title's text did not change.
    score.partLabelFont = g.partFont;
    score.title.font = g.titleFont;
    score.title.link.Dirty();
    score.bLayoutDirty = true;
}

// Parts and staves; clefs receives the clef of every stave in stave order.
bool MVIO2ConvertParts(MVScore& score, const MVIO2Score& records, LVector<MVClefType>& clefs)
{
    for (const MVIO2Part* record : records.parts) {
        MVPart* part = MVScore::CreatePart();
        if (!part)
            return false;
        // The part belongs to this function until it is attached, and to the score afterwards. The
        // later failure paths therefore leave it alone and destroy just the stave that found no
        // place.
        if (!score.AttachPart(part, kMVIndexNone)) {
            score.DestroyPart(part);
            return false;
        }
        part->name = record->name;
        // The name was set directly, so the width of the label has to be measured anew.
        part->labelWidthChanged = true;
        score.bLayoutDirty = true;
        for (const MVIO2Stave* staveRecord : record->staves) {
            MVStave* stave = MVScore::CreateStave(MVStaffTypeStandard, 0);
            if (!stave)
                return false;
            if (!score.AttachStave(stave, part, kMVIndexNone, nullptr, nullptr)) {
                score.DestroyStave(stave);
                return false;
            }
            stave->name = staveRecord->name;
            // Added in the same order as the staves are attached, part after part, so that
            // MVIO2ConvertBars can use the cell index as the index of the clef.
            if (!clefs.Add(staveRecord->clef))
                return false;
        }
    }
    return true;
}

// The notes of one voice record, each at its fraction of the bar: the
// running sum of the spaces before the notes over their total with the
// space after the last. Spaces below 0 count as 0; a voice whose total is
// not above 0 spaces its notes evenly, as if every space were 1.
void MVIO2ComputeFractions(MVIO2Voice& voice)
{
    // With spaces 1 and 2 before two notes and 1 after the last, the total is 4 and the fractions
    // are 0.25 and 0.75. With no space after, the last note ends at 1, the end of the bar.
    const uint64_t n = voice.notes.GetCount();
    double total = voice.spaceAfter > 0 ? voice.spaceAfter : 0.0;
    for (const MVIO2Note* note : voice.notes)
        total += note->spaceBefore > 0 ? note->spaceBefore : 0.0;
    double running = 0;
    for (uint64_t i = 0; i < n; ++i) {
        MVIO2Note& note = *voice.notes[i];
        if (total > 0) {
            running += note.spaceBefore > 0 ? note.spaceBefore : 0.0;
            note.fraction = static_cast<float>(running / total);
        } else {
            // Three notes without usable spaces come to 1/4, 2/4 and 3/4. Dividing by n + 1 leaves
            // room at both ends.
            note.fraction = static_cast<float>(static_cast<double>(i + 1) / static_cast<double>(n + 1));
        }
    }
}

MVNote* MVIO2MakeNote(MVScore& score, const MVIO2Note& record)
{
    // A note record without pitches is how the file says rest.
    MVNote* note = record.pitches.IsEmpty() ? MVScore::CreateRest() : MVScore::CreateNote();
    if (!note)
        return nullptr;
    for (const MVIO2Pitch& p : record.pitches) {
        // The step given here is a placeholder that is overwritten below. The real one needs no
        // test, as the loader held it between 0 and kMVHighestPitchStep.
        MVPitch* pitch = MVScore::CreatePitch(35, MVAccidentalNone, kMVDefaultVelocity);
        if (!pitch) {
            delete note;
            return nullptr;
        }
        pitch->step = p.step;
        pitch->accidental = p.accidental;
        pitch->preferredAccidental = p.accidental;
        // The note is in no voice yet, so the voice returned is null.
        score.AttachPitch(pitch, note);
        // The pitch's back pointer tells whether it was attached. The note is in no voice at this
        // point, so a failure is cleaned up with plain deletes.
        if (pitch->note != note) {
            delete pitch;
            delete note;
            return nullptr;
        }
        if (p.tied) {
            // A tie that cannot be made does not fail the note, which simply stays untied. One
            // that the pitch did not take up is destroyed here, as nothing else holds it.
            MVTie* tie = score.CreateTie();
            if (tie && score.SetPitchTie(pitch, tie) == nullptr && pitch->Marks().tie != tie)
                score.DestroyTie(tie);
        }
    }
    note->noteType = record.type;
    note->dots = record.dots;
    return note;
}

// The voice's notes in file order. Each goes in at the head with a
// position below the ones already there, so that no insertion walks the
// list; the fractions are then set on the whole voice at once.
bool MVIO2ConvertVoice(MVScore& score, MVIO2Voice& record, MVVoice& voice)
{
    const uint64_t n = record.notes.GetCount();
    if (n == 0)
        return true;
    // Has to come before the loops below, the second of which copies the fractions into the
    // position array.
    MVIO2ComputeFractions(record);
    LArray<MVNote*> notes;
    LArray<float> positions;
    if (!notes.SetArrayCapacity(n) || !positions.SetArrayCapacity(n))
        return false;
    // Runs from n - 1 down to 0; testing before the decrement keeps the unsigned index from
    // wrapping at 0.
    for (uint64_t i = n; i-- > 0;) {
        MVIO2Note& noteRecord = *record.notes[i];
        MVNote* note = MVIO2MakeNote(score, noteRecord);
        if (!note)
            return false;
        // A temporary position that fixes the order: each note gets a smaller one than those
        // already in the voice. Indexes below 1048576 are exact as floats, so no two notes fall on
        // the same value.
        note->position = static_cast<float>(i);
        score.AttachNote(note, &voice);
        if (note->voice != &voice) {
            delete note;
            return false;
        }
        // The way back from record to note. MVIO2FindNote and MVIO2Rescale depend on it, so the
        // notes made here must stay in the score until the load has finished.
        noteRecord.note = note;
    }
    for (uint64_t i = 0; i < n; ++i) {
        notes[i] = record.notes[i]->note;
        positions[i] = record.notes[i]->fraction;
    }
    // The positions are still fractions of the bar, since the final widths are not known yet;
    // MVIO2Rescale replaces them after the commit.
    score.SetNotePosition(notes, positions, static_cast<uint32_t>(n));
    return true;
}

bool MVIO2ConvertCell(MVScore& score, MVIO2Cell& record, MVCell& cell, MVClefType clef)
{
    score.SetClef(&cell, clef, false, nullptr);
    score.SetKeySignature(&cell, record.key, nullptr);
    for (uint32_t v = 0; v < MVCell::kVoiceCount; ++v)
        if (!MVIO2ConvertVoice(score, record.voices[v], cell.voices[v]))
            return false;
    for (const MVIO2Text* t : record.texts) {
        MVCellText* text = MVScore::CreateCellText();
        if (!text)
            return false;
        score.SetCellTextFont(text, t->font);
        text->binding.x = t->x;
        // The model's y lies 0.5 above the number in the file, so a stored 0 becomes 0.5; dynamics
        // get the same shift. The x is left as a fraction until MVIO2Rescale.
        text->binding.y = t->y + 0.5f;
        text->binding.note = nullptr;
        text->text = t->content;
        score.AttachCellText(text, &cell);
    }
    for (const MVIO2Text* d : record.dynamics) {
        MVDynamics* dynamics = MVScore::CreateDynamics(d->dynamicsType);
        if (!dynamics)
            return false;
        dynamics->binding.x = d->x;
        dynamics->binding.y = d->y + 0.5f;
        score.MoveDynamics(dynamics, &cell, 0);
        // Whether the dynamics found its place is read from its back pointer. If it did not, it
        // still belongs to this function and is deleted.
        if (dynamics->cell != &cell) {
            delete dynamics;
            return false;
        }
    }
    return true;
}

bool MVIO2ConvertBars(MVScore& score, MVIO2Score& records, const LVector<MVClefType>& clefs)
{
    // The new bars stay outside the score until all are built and go in with a single call. On
    // failure the list names what has to be destroyed.
    LVector<MVBar*> bars;
    bool ok = true;
    for (MVIO2Bar* record : records.bars) {
        MVBar* bar = score.CreateBar(record->bodyWidth);
        if (!bar || !bars.Add(bar)) {
            // This bar is not in the list, so the loop at the end would not reach it.
            score.DestroyBar(bar);
            ok = false;
            break;
        }
        MVTimeSignature time;
        time.form = MVTimeNumbers;
        // A signature that does not pass leaves the default of the fresh MVTimeSignature. Beats
        // and unit are taken together or not at all: 6/3 does not become 6/4.
        if (MVIO2ValidTime(record->beats, record->beatUnit)) {
            time.beats = record->beats;
            time.beatUnit = record->beatUnit;
        }
        score.SetTimeSignature(bar, time);
        bar->endBarLine = record->barLine;
        bar->MarkChanged();
        score.bLayoutDirty = true;
        // Cells and staves are paired by index up to the shorter of the two counts. Surplus cells
        // in the file are ignored, and a stave for which the file has no cell keeps what CreateBar
        // gave it.
        for (uint32_t j = 0; ok && j < record->cells.GetCount() && j < bar->cellCount; ++j)
            ok = MVIO2ConvertCell(score, *record->cells[j], *bar->cells[j], clefs[j]);
        if (!ok)
            break;
    }
    // Once this succeeds the score owns the bars and they must not be destroyed here.
    if (ok && score.AttachBars(bars.GetItems(), static_cast<unsigned>(bars.GetCount()), kMVIndexNone))
        return true;
    for (MVBar* bar : bars)
        score.DestroyBar(bar);
    return false;
}

// The note a reference names, through the records of the bars, whose
// notes went into their voices in the same order.
MVNote* MVIO2FindNote(const MVScore& score, const MVIO2Score& records, const MVIO2NoteRef& ref)
{
    // The indexes come unchecked from the file, so each is tested before it is used, against the
    // score as well as against the records. A negative one was stored as a very large number and
    // fails here.
    if (ref.bar >= score.barCount || ref.stave >= score.staveCount || ref.voice >= MVCell::kVoiceCount ||
        ref.bar >= records.bars.GetCount())
        return nullptr;
    const MVIO2Bar& bar = *records.bars[ref.bar];
    if (ref.stave >= bar.cells.GetCount())
        return nullptr;
    const MVIO2Voice& voice = bar.cells[ref.stave]->voices[ref.voice];
    // Positions count from 0 and include rests. Bar 2, stave 0, voice 1, position 3 is the fourth
    // note or rest in the second voice of the first stave of the third bar.
    return ref.position < voice.notes.GetCount() ? voice.notes[ref.position]->note : nullptr;
}

bool MVIO2ConvertSlurs(MVScore& score, const MVIO2Score& records)
{
    for (const MVIO2Slur& record : records.slurs) {
        MVNote* start = MVIO2FindNote(score, records, record.start);
        MVNote* end = MVIO2FindNote(score, records, record.end);
        // A slur needs two notes of the score.
        if (!start || !end || start == end)
            continue;
        MVSlur* slur = new (std::nothrow) MVSlur;
        // Until the slur is in the score's list it is freed with delete; from then on it has to go
        // through DestroySlur.
        if (!slur || !score.slurs.Add(slur)) {
            delete slur;
            return false;
        }
        score.AttachSlur(slur, start, end);
        if (!slur->IsAttached()) {
            score.DestroySlur(slur);
            return false;
        }
    }
    return true;
}

// Spacings in stave heights, as the file has them, become the system's
// extra millimetres over the score's defaults: the layout derives the
// spacing of every stave from those.
void MVIO2ConvertSystems(MVScore& score, const MVIO2Score& records)
{
    // A system holds at least one bar, so records beyond the number of bars can have no system and
    // are ignored.
    for (uint64_t j = 0; j < records.systems.GetCount() && j < score.barCount; ++j) {
        const MVIO2System& record = *records.systems[j];
        MVSystem* system = score.AllocateSystem(static_cast<uint32_t>(j));
        // Not a failure of the load: the remaining systems go without their stored offsets and
        // spacings.
        if (!system)
            break;
        system->leftOffset = record.leftMargin;
        system->rightOffset = record.rightMargin;
        if (score.staveCount > 0 && system->perStaveCount == score.staveCount && system->extraSpacingMM.Get()) {
            // With a default system spacing of 2, a stave height of 7 and a stored 3.5, the extra
            // is (3.5 - 2) * 7 = 10.5 millimetres. A stored value below the default gives a
            // negative extra. The stave height must already be the file's, which MVIO2ApplyGlobals
            // has seen to.
            system->extraSpacingMM[0] = (record.firstSpacing - score.systemSpacing) * score.staveHeight;
            // Starts at 1, because the first stave takes its distance from firstSpacing. Entry 0
            // of the spacings just keeps the indexes in step with the staves.
            for (uint32_t k = 1; k < score.staveCount && k < record.spacings.GetCount(); ++k)
                system->extraSpacingMM[k] = (record.spacings[k] - score.staveSpacing) * score.staveHeight;
        }
        score.bLayoutDirty = true;
    }
}

// The stored fractions times each bar's laid-out width.
bool MVIO2Rescale(MVScore& score, const MVIO2Score& records)
{
    LArray<MVNote*> notes;
    LArray<float> positions;
    uint64_t capacity = 0;
    for (uint32_t b = 0; b < score.barCount && b < records.bars.GetCount(); ++b) {
        MVBar* bar = score.bars[b];
        const MVIO2Bar& barRecord = *records.bars[b];
        // Both parts of the width count; using bodyWidth alone would set the notes too far left in
        // a bar that was given extra width.
        const float width = bar->bodyWidth + bar->extraWidth;
        for (uint32_t j = 0; j < bar->cellCount && j < barRecord.cells.GetCount(); ++j) {
            const MVIO2Cell& cellRecord = *barRecord.cells[j];
            MVCell& cell = *bar->cells[j];
            for (const MVIO2Voice& voice : cellRecord.voices) {
                const uint64_t n = voice.notes.GetCount();
                if (n == 0)
                    continue;
                // The arrays grow to the largest voice met and are reused, so SetNotePosition is
                // told how many entries are current.
                if (n > capacity) {
                    if (!notes.SetArrayCapacity(n) || !positions.SetArrayCapacity(n))
                        return false;
                    capacity = n;
                }
                // Works from the fraction in the record and not from the note's present position,
                // so nothing the commit did to positions matters. A fraction of 0.25 in a bar 80
                // wide gives 20.
                for (uint64_t i = 0; i < n; ++i) {
                    notes[i] = voice.notes[i]->note;
                    positions[i] = voice.notes[i]->fraction * width;
                }
                score.SetNotePosition(notes, positions, static_cast<uint32_t>(n));
            }
            // Unlike the notes, marks are scaled in place from the value they hold. A second run
            // over the same score would multiply their x by the width again.
            for (MVCellText* text = cell.cellTexts.GetHead(); text; text = static_cast<MVCellText*>(text->next)) {
                text->binding.x *= width;
                text->link.Dirty();
            }
            for (MVDynamics* d = cell.dynamics.GetHead(); d; d = static_cast<MVDynamics*>(d->next)) {
                d->binding.x *= width;
                d->link.Dirty();
            }
        }
    }
    score.bLayoutDirty = true;
    return true;
}

} // namespace

// --- Records --------------------------------------------------------------------

MVIO2Part::~MVIO2Part() { MVIO2FreeAll(staves); }
// Frees the note records. The notes they point to belong to the score.
MVIO2Voice::~MVIO2Voice() { MVIO2FreeAll(notes); }
MVIO2Cell::~MVIO2Cell()
{
    MVIO2FreeAll(texts);
    MVIO2FreeAll(dynamics);
}
MVIO2Bar::~MVIO2Bar() { MVIO2FreeAll(cells); }
// The slurs are held by value and need no loop here.
MVIO2Score::~MVIO2Score()
{
    MVIO2FreeAll(parts);
    MVIO2FreeAll(bars);
    MVIO2FreeAll(systems);
}

// A complete font from the start, so a text that stores only a size, say, keeps a valid family and
// style.
MVIO2Text::MVIO2Text() : font(MVGetDefaultFontName(), 3.5f, LFontAttributes::kUnitContext, 0, 1.0f) {}

// These fonts reach the score even when the file names none, since MVIO2ApplyGlobals copies them
// without a test. The first has no style bits, the second has bit value 2 set.
MVIO2Globals::MVIO2Globals()
    : titleFont(MVGetDefaultFontName(), 10.0f, LFontAttributes::kUnitContext, 0, 1.0f),
      partFont(MVGetDefaultFontName(), 0.5f, LFontAttributes::kUnitContext, 2, 1.0f)
{
}

LPaperSizeID MVIO2FindPaperSize(double width, double height)
{
    // The iterator stands before the first size, so it has to be advanced once before it is
    // tested.
    LPaperSizeIterator it;
    for (it.Next(); it.IsValid(); it.Next()) {
        // Sizes of other categories are not considered, even when their dimensions would fit; such
        // a page becomes a custom one.
        const LPaperCategory category = it.GetPaperCategory();
        if (category != LPaperCategoryISOA && category != LPaperCategoryNorthAmerican)
            continue;
        double w = 0;
        double h = 0;
        LPaperSizeGetPhysicalDimensionsMm(it.GetPaperSize(), w, h);
        // A page matches in either orientation: 297 by 210 finds the same size as 210 by 297. The
        // first match ends the search.
        const bool upright = std::fabs(w - width) <= kMVIO2PaperTolerance && std::fabs(h - height) <= kMVIO2PaperTolerance;
        const bool across = std::fabs(h - width) <= kMVIO2PaperTolerance && std::fabs(w - height) <= kMVIO2PaperTolerance;
        if (upright || across)
            return it.GetPaperSize() == 20 ? 21 : it.GetPaperSize();
    }
    return kMVIO2NoPaperSize;
}

// --- Stage 1 ----------------------------------------------------------------------

template <class S>
void MVIO2LoadGlobals(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVIO2Globals& g)
{
    // Fields may come in any order, and one that comes twice replaces its earlier value. A field
    // that cannot be read or is out of range leaves the default and, where there is one, its flag
    // unset.
    if (!MVIO2Record(chunk))
        return;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& field = it.GetChunk();
        int32_t v = 0;
        switch (field.GetID()) {
        case kMVIO2Title:
            if (MVIO2ReadText(field, g.title))
                g.hasTitle = true;
            break;
        case kMVIO2TitleFamily:
            MVIO2Family(field, g.titleFont);
            break;
        case kMVIO2TitleSize:
            MVIO2Double(field, g.titleFont.size, 0.0, kMVIO2LargestLength);
            break;
        case kMVIO2TitleSpacing:
            if (MVIO2Double(field, g.titleSpacing, -kMVIO2LargestLength, kMVIO2LargestLength))
                g.hasTitleSpacing = true;
            break;
        case kMVIO2PageWidth:
            // The lower limit of 1 keeps a page from having no extent.
            MVIO2Double(field, g.pageWidth, 1.0, kMVIO2LargestLength);
            break;
        case kMVIO2PageHeight:
            MVIO2Double(field, g.pageHeight, 1.0, kMVIO2LargestLength);
            break;
        case kMVIO2StaveHeight:
            // The lower limit of 0.1 keeps the height above zero; the spacings of the systems are
            // multiplied by it later.
            if (MVIO2Double(field, g.staveHeight, 0.1, kMVIO2LargestLength))
                g.hasStaveHeight = true;
            break;
        case kMVIO2PartLabelRepetition:
            if (MVIO2Int(field, v))
                g.partLabelRepetition = MVIO2Repetition(v);
            break;
        case kMVIO2ClefRepetition:
            if (MVIO2Int(field, v))
                g.clefRepetition = MVIO2Repetition(v);
            break;
        case kMVIO2KeyRepetition:
            if (MVIO2Int(field, v))
                g.keyRepetition = MVIO2Repetition(v);
            break;
        case kMVIO2TimeRepetition:
            if (MVIO2Int(field, v))
                g.timeRepetition = MVIO2Repetition(v);
            break;
        case kMVIO2PartFamily:
            MVIO2Family(field, g.partFont);
            break;
        case kMVIO2PartStyle:
            if (MVIO2Int(field, v))
                g.partFont.style = MVIO2Style(v);
            break;
        case kMVIO2PartSize:
            MVIO2Double(field, g.partFont.size, 0.0, kMVIO2LargestLength);
            break;
        default:
            field.Skip();
        }
    }
}

template <class S>
void MVIO2LoadParts(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVIO2Score& records)
{
    if (!MVIO2Record(chunk))
        return;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        // MVIO2Record skips a chunk that is no container, so a second Skip is due only for a
        // foreign id. The loops for staves, bars, slurs and systems follow the same pattern.
        if (it->GetID() != kMVIO2PartRecord || !MVIO2Record(it.GetChunk())) {
            if (it->GetID() != kMVIO2PartRecord)
                it->Skip();
            continue;
        }
        MVIO2Part* part = new (std::nothrow) MVIO2Part;
        // Kept before its fields are read, so the part is owned by the records from here on and an
        // early end cannot leak it.
        if (!MVIO2Keep(records.parts, part)) {
            records.damaged = true;
            it->Skip();
            continue;
        }
        for (LSDFReaderChunkIterator<S> f(reader, it.GetChunk()); f.IsValid(); f.StartNextChunk()) {
            if (f->GetID() == kMVIO2Name) {
                MVIO2ReadText(f.GetChunk(), part->name);
                continue;
            }
            if (f->GetID() != kMVIO2StaveRecord || !MVIO2Record(f.GetChunk())) {
                if (f->GetID() != kMVIO2StaveRecord)
                    f->Skip();
                continue;
            }
            // Past the limit the pointer stays null, MVIO2Keep reports failure, and the file
            // counts as damaged by the same path as when memory runs out.
            MVIO2Stave* stave = nullptr;
            if (part->staves.GetCount() < kMVIO2MostStaves)
                stave = new (std::nothrow) MVIO2Stave;
            if (!MVIO2Keep(part->staves, stave)) {
                records.damaged = true;
                f->Skip();
                continue;
            }
            for (LSDFReaderChunkIterator<S> s(reader, f.GetChunk()); s.IsValid(); s.StartNextChunk()) {
                // When the clef's type is wrong, MVIO2Int has skipped the chunk already. The last
                // test of the chain excludes the clef id for that reason, so the chunk is not
                // skipped twice.
                int32_t v = 0;
                if (s->GetID() == kMVIO2Name)
                    MVIO2ReadText(s.GetChunk(), stave->name);
                else if (s->GetID() == kMVIO2StaveClef && MVIO2Int(s.GetChunk(), v))
                    stave->clef = MVIO2Clef(v);
                else if (s->GetID() != kMVIO2StaveClef)
                    s->Skip();
            }
        }
    }
}

template <class S>
void MVIO2LoadVoice(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVIO2Voice& voice, MVIO2Score& records)
{
    if (!MVIO2Record(chunk))
        return;
    // The space after the last note may be stored before or after the notes; it is first used in
    // MVIO2ComputeFractions, when the whole voice is there.
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        if (it->GetID() == kMVIO2SpaceAfter)
            MVIO2Double(it.GetChunk(), voice.spaceAfter, -kMVIO2LargestLength, kMVIO2LargestLength);
        else if (it->GetID() == kMVIO2NoteRecord)
            MVIO2LoadNote(reader, it.GetChunk(), voice, records);
        else
            it->Skip();
    }
}

template <class S>
void MVIO2LoadBars(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVIO2Score& records)
{
    if (!MVIO2Record(chunk))
        return;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        if (it->GetID() != kMVIO2BarRecord || !MVIO2Record(it.GetChunk())) {
            if (it->GetID() != kMVIO2BarRecord)
                it->Skip();
            continue;
        }
        // The count of bars alone is limited here, to bound memory while reading. The product with
        // the staves is tested in MVIO2Convertible, since the parts chunk may come later in the
        // file.
        MVIO2Bar* bar = nullptr;
        if (records.bars.GetCount() < kMVIO2MostCells)
            bar = new (std::nothrow) MVIO2Bar;
        if (!MVIO2Keep(records.bars, bar)) {
            records.damaged = true;
            it->Skip();
            continue;
        }
        for (LSDFReaderChunkIterator<S> f(reader, it.GetChunk()); f.IsValid(); f.StartNextChunk()) {
            LSDFReaderChunk<S>& field = f.GetChunk();
            int32_t v = 0;
            switch (field.GetID()) {
            case kMVIO2Time:
                MVIO2LoadTime(reader, field, *bar);
                break;
            case kMVIO2BarWidth:
                // A width of 0 is accepted; a refused one leaves the record's default.
                MVIO2Double(field, bar->bodyWidth, 0.0, kMVIO2LargestLength);
                break;
            case kMVIO2BarLine:
                if (MVIO2Int(field, v))
                    bar->barLine = MVIO2BarLine(v);
                break;
            case kMVIO2CellRecord:
                MVIO2LoadCell(reader, field, *bar, records);
                break;
            default:
                field.Skip();
            }
        }
    }
}

template <class S>
void MVIO2LoadNoteRef(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVIO2NoteRef& ref)
{
    if (!MVIO2Record(chunk))
        return;
    // The indexes are taken untested, because the bars they refer to need not have been read yet.
    // MVIO2FindNote tests them during conversion.
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        switch (it->GetID()) {
        case kMVIO2RefBar: MVIO2Index(it.GetChunk(), ref.bar); break;
        case kMVIO2RefStave: MVIO2Index(it.GetChunk(), ref.stave); break;
        case kMVIO2RefVoice: MVIO2Index(it.GetChunk(), ref.voice); break;
        case kMVIO2RefPosition: MVIO2Index(it.GetChunk(), ref.position); break;
        default: it->Skip();
        }
    }
}

template <class S>
void MVIO2LoadSlurs(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVIO2Score& records)
{
    if (!MVIO2Record(chunk))
        return;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        if (it->GetID() != kMVIO2SlurRecord || !MVIO2Record(it.GetChunk())) {
            if (it->GetID() != kMVIO2SlurRecord)
                it->Skip();
            continue;
        }
        MVIO2Slur slur;
        for (LSDFReaderChunkIterator<S> f(reader, it.GetChunk()); f.IsValid(); f.StartNextChunk()) {
            if (f->GetID() == kMVIO2SlurStart)
                MVIO2LoadNoteRef(reader, f.GetChunk(), slur.start);
            else if (f->GetID() == kMVIO2SlurEnd)
                MVIO2LoadNoteRef(reader, f.GetChunk(), slur.end);
            else
                f->Skip();
        }
        // The slur is stored by value even when its ends were missing or unreadable;
        // MVIO2ConvertSlurs leaves out those that do not name two different notes.
        if (!records.slurs.Add(slur))
            records.damaged = true;
    }
}

template <class S>
void MVIO2LoadSystems(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVIO2Score& records)
{
    if (!MVIO2Record(chunk))
        return;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        if (it->GetID() != kMVIO2SystemRecord || !MVIO2Record(it.GetChunk())) {
            if (it->GetID() != kMVIO2SystemRecord)
                it->Skip();
            continue;
        }
        // One system holds one bar at least: more records than bars can
        // be is damage.
        MVIO2System* system = nullptr;
        if (records.systems.GetCount() < kMVIO2MostCells)
            system = new (std::nothrow) MVIO2System;
        if (!MVIO2Keep(records.systems, system)) {
            records.damaged = true;
            it->Skip();
            continue;
        }
        for (LSDFReaderChunkIterator<S> f(reader, it.GetChunk()); f.IsValid(); f.StartNextChunk()) {
            LSDFReaderChunk<S>& field = f.GetChunk();
            switch (field.GetID()) {
            case kMVIO2SystemLeft:
                MVIO2Double(field, system->leftMargin, -kMVIO2LargestLength, kMVIO2LargestLength);
                break;
            case kMVIO2SystemRight:
                MVIO2Double(field, system->rightMargin, -kMVIO2LargestLength, kMVIO2LargestLength);
                break;
            case kMVIO2SystemFirstSpacing:
                MVIO2Double(field, system->firstSpacing, 0.0, kMVIO2LargestLength);
                break;
            case kMVIO2SystemStave: {
                if (!MVIO2Record(field))
                    break;
                // A stave record without a readable spacing still adds this default, so entry k of
                // the spacings remains that of stave k.
                float value = 2.0f;
                for (LSDFReaderChunkIterator<S> s(reader, field); s.IsValid(); s.StartNextChunk()) {
                    if (s->GetID() == kMVIO2SystemStaveSpacing)
                        MVIO2Double(s.GetChunk(), value, 0.0, kMVIO2LargestLength);
                    else
                        s->Skip();
                }
                // Values past the most staves a score holds are never used.
                if (system->spacings.GetCount() < kMVIO2MostStaves && !system->spacings.Add(value))
                    records.damaged = true;
                break;
            }
            default:
                field.Skip();
            }
        }
    }
}

template <class S>
bool MVIO2LoadScore(MVScore* score, LSDFReader<S>& reader)
{
    if (!score)
        return false;
    // Owns the records of the first stage; whichever return is taken, its destructor frees them.
    MVIO2Score records;
    // Chunks may come in any order, since nothing is converted until the loop is over. A second
    // parts or bars chunk adds to the lists of the first.
    for (LSDFReaderChunkIterator<S> it(reader); it.IsValid(); it.StartNextChunk()) {
        switch (it->GetID()) {
        case kMVIO2Globals:
            MVIO2LoadGlobals(reader, it.GetChunk(), records.globals);
            break;
        case kMVIO2Parts:
            MVIO2LoadParts(reader, it.GetChunk(), records);
            break;
        case kMVIO2Bars:
            MVIO2LoadBars(reader, it.GetChunk(), records);
            break;
        case kMVIO2Slurs:
            MVIO2LoadSlurs(reader, it.GetChunk(), records);
            break;
        case kMVIO2Systems:
            MVIO2LoadSystems(reader, it.GetChunk(), records);
            break;
        default:
            it->Skip();
        }
    }
    // A file cut short, or whose chunks do not end where the root says,
    // is damaged: nothing of it reaches the score.
    const LSDFReaderChunk<S>& root = reader.GetRootChunk();
    S* stream = reader.GetStream();
    const uint64_t start = root.GetPayloadStart();
    // The length is compared with the room left above start before the two are added, so the sum
    // cannot wrap. With a payload starting at 16 and 100 bytes long, the stream must stand at
    // exactly 116.
    const bool whole = reader.IsHealthy() && stream && root.GetLength() <= UINT64_MAX - start &&
                       stream->Tell64() == start + root.GetLength();
    if (!whole || !MVIO2Convertible(records))
        return false;

    // The score is changed in place from here on and there is no way back: a false from one of the
    // steps below leaves in it what was already attached.
    MVIO2ApplyGlobals(*score, records.globals);
    LVector<MVClefType> clefs;
    if (!MVIO2ConvertParts(*score, records, clefs) || !MVIO2ConvertBars(*score, records, clefs) ||
        !MVIO2ConvertSlurs(*score, records))
        return false;
    MVIO2ConvertSystems(*score, records);
    // The commit has to come between the two stages of positioning: MVIO2Rescale multiplies by the
    // bar widths that hold after it.
    score->CommitChange();
    return MVIO2Rescale(*score, records);
}

// The template bodies live in this source file, so callers elsewhere link against the instances
// made here. A further stream type needs its own use of the macro. The helpers in the unnamed
// namespace are instantiated along with these functions.
#define MV_SCORE_LEGACY_READERS(S)                                                                       \
    template bool MVIO2LoadScore<S>(MVScore*, LSDFReader<S>&);                                         \
    template void MVIO2LoadGlobals<S>(LSDFReader<S>&, LSDFReaderChunk<S>&, MVIO2Globals&);             \
    template void MVIO2LoadParts<S>(LSDFReader<S>&, LSDFReaderChunk<S>&, MVIO2Score&);                 \
    template void MVIO2LoadBars<S>(LSDFReader<S>&, LSDFReaderChunk<S>&, MVIO2Score&);                  \
    template void MVIO2LoadVoice<S>(LSDFReader<S>&, LSDFReaderChunk<S>&, MVIO2Voice&, MVIO2Score&);    \
    template void MVIO2LoadSlurs<S>(LSDFReader<S>&, LSDFReaderChunk<S>&, MVIO2Score&);                 \
    template void MVIO2LoadNoteRef<S>(LSDFReader<S>&, LSDFReaderChunk<S>&, MVIO2NoteRef&);             \
    template void MVIO2LoadSystems<S>(LSDFReader<S>&, LSDFReaderChunk<S>&, MVIO2Score&);
MV_SCORE_LEGACY_READERS(LInputStreamFile)
MV_SCORE_LEGACY_READERS(LInputStreamBuffer)
#undef MV_SCORE_LEGACY_READERS
