/*
 * Writes and loads a score's parts, its staves with their string tunings, and the links between
 * staves. The chunks depend on one another in order: staves name their part by its place in the
 * list MVLoadParts fills, and linked staves are looked up by index among staves already loaded.
 * Each loader gathers a record's fields into locals with defaults, checks them, and only then
 * touches the score. A part or stave the score does not accept is destroyed on the spot, and
 * loading goes on with the next record.
 */
#include "app/files/MVScoreStaves.h"

#include "app/files/MVScoreFields.h"
#include "app/files/MVScoreFileChunks.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/model/MVStringTuning.h"

namespace {

// Ids of records and their fields, shared by writers and loaders and fixed by files already saved.
// The tuning name 0x3482 is a field of the stave record, next to the tuning record 0x3400 and not
// inside it.
enum : uint16_t {
    kMVPartRecord = 0x2001,
    kMVPartName = 0x2002,
    kMVPartShortName = 0x2003,
    kMVStaveRecord = 0x2101,
    kMVStaveName = 0x2102,
    kMVStavePart = 0x2103,
    kMVStaveInstrument = 0x2104,
    kMVStaveType = 0x2106,
    kMVStaveDrumKit = 0x2107,
    kMVStaveLines = 0x2108,
    kMVStaveOctaves = 0x2109,
    kMVStaveUp = 0x210A,
    kMVStaveKey = 0x210B,
    kMVTuningRecord = 0x3400,
    kMVTuningInstrument = 0x3401,
    kMVTuningSetting = 0x3402,
    kMVTuningStrings = 0x3403,
    kMVTuningFrets = 0x3404,
    kMVTuningLowestFret = 0x3405,
    kMVTuningPitches = 0x3406,
    kMVTuningName = 0x3482,
    kMVLinkedStave = 0x1801,
    kMVLinkedTo = 0x1802,
};

// More lines than any staff type draws, and transpositions beyond any
// instrument: damage, and the field keeps its default.
constexpr int32_t kMVLargestLineCount = 12;
// Applied in both directions, to octaves and key alike: -127 to 127 is accepted, while 128 leaves
// the value at 0.
constexpr int32_t kMVLargestTransposition = 127;

} // namespace

// --- Parts -------------------------------------------------------------------

void MVWritePart(const MVPart& part, LSDFWriter<LOutputStreamByteArray>& writer)
{
    // No index is written. A part is known by its position in the score's chain, which is what
    // MVWriteStave stores for each stave.
    writer.StartContainer(kMVPartRecord);
    writer.WriteString(kMVPartName, part.name.GetString());
    writer.WriteString(kMVPartShortName, part.shortName.GetString());
    writer.EndContainer(kMVPartRecord);
}

// A chunk that is not a record returns early and leaves loaded as it was. Otherwise loaded is
// rebuilt at the end from the score's whole chain, so it also holds parts that were there before
// this call.
template <class S>
void MVLoadParts(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, LVector<MVPart*>& loaded)
{
    if (!MVIsRecord(chunk))
        return;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        if (!MVIsRecord(it.GetChunk()))
            continue;
        LStringLongTemplate<char> name;
        LStringLongTemplate<char> shortName;
        for (LSDFReaderChunkIterator<S> field(reader, it.GetChunk()); field.IsValid(); field.StartNextChunk()) {
            if (field->GetID() == kMVPartName)
                MVReadTextField(field.GetChunk(), name);
            else if (field->GetID() == kMVPartShortName)
                MVReadTextField(field.GetChunk(), shortName);
            else
                field->Skip();
        }
        MVPart* part = MVScore::CreatePart();
        if (!part)
            continue;
        part->name = name;
        part->shortName = shortName;
        // The names are assigned directly to the fields, so the flag that the label width has
        // changed is raised by hand.
        part->labelWidthChanged = true;
        if (!score.AttachPart(part, kMVIndexNone)) {
            score.DestroyPart(part);
            continue;
        }
        score.bLayoutDirty = true;
    }
    loaded.SetCount(0);
    // Entry n has to be the nth part of the chain, because staves use it as an index. Stopping at
    // the first failed Add keeps that true for the entries already in, where skipping one would
    // shift all that follow.
    for (MVPart* part = score.parts.GetHead(); part; part = part->next)
        if (!loaded.Add(part))
            break;
}

// --- String tunings ------------------------------------------------------------

void MVWriteStringTuning(const MVStringTuningProps& tuning, LSDFWriter<LOutputStreamByteArray>& writer)
{
    writer.StartContainer(kMVTuningRecord);
    writer.WriteInt(kMVTuningInstrument, tuning.instrument);
    // Setting and lowest fret are left out when they are 0. The highest fret is written even then.
    if (tuning.setting)
        writer.WriteInt(kMVTuningSetting, tuning.setting);
    // The string count must precede the pitches, since the loader checks the length of the blob
    // against a count it has already read. Six strings give a count of 6 and a blob of 6 bytes.
    writer.WriteInt(kMVTuningStrings, tuning.stringCount);
    writer.WriteInt(kMVTuningFrets, tuning.highestFret);
    if (tuning.lowestFret)
        writer.WriteInt(kMVTuningLowestFret, tuning.lowestFret);
    uint8_t pitches[MVStringTuningProps::kMaxStrings] = {};
    const unsigned count =
        tuning.stringCount < MVStringTuningProps::kMaxStrings ? tuning.stringCount : MVStringTuningProps::kMaxStrings;
    for (unsigned i = 0; i < count; ++i)
        pitches[i] = tuning.GetStringPitch(i);
    writer.WriteBlob(kMVTuningPitches, pitches, count);
    writer.EndContainer(kMVTuningRecord);
}

// Works on a local copy and assigns tuning only at the very end, so a false result leaves the
// caller's tuning untouched. After a bad field the loop carries on to the end of the record but
// the result stays false.
template <class S>
bool MVLoadStringTuning(MVStringTuningProps& tuning, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk)
{
    if (!MVIsRecord(chunk))
        return false;
    MVStringTuningProps read;
    // Cleared so that a record without a fret field gives 0 and not the value a new tuning starts
    // with.
    read.highestFret = 0;
    // -1 marks the count as not read yet, which makes a pitch blob that comes before it fail the
    // range test below.
    int32_t count = -1;
    bool ok = true;
    bool strings = false;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& field = it.GetChunk();
        int32_t value = 0;
        switch (field.GetID()) {
        case kMVTuningInstrument:
        case kMVTuningSetting:
        case kMVTuningFrets:
        case kMVTuningLowestFret:
            // These four end up in single bytes, so the range is tested before the cast. Without
            // the test 300 would be stored as 44.
            if (!MVReadIntField(field, value) || value < 0 || value > 255) {
                ok = false;
                break;
            }
            if (field.GetID() == kMVTuningInstrument)
                read.instrument = static_cast<uint8_t>(value);
            else if (field.GetID() == kMVTuningSetting)
                read.setting = static_cast<uint8_t>(value);
            else if (field.GetID() == kMVTuningFrets)
                read.highestFret = static_cast<uint8_t>(value);
            else
                read.lowestFret = static_cast<uint8_t>(value);
            break;
        case kMVTuningStrings:
            if (!MVReadIntField(field, count))
                ok = false;
            break;
        case kMVTuningPitches: {
            // Exactly the count read before, one byte per string.
            if (field.GetType() != kLSDFTypeBlob || count < 1 || count > MVStringTuningProps::kMaxStrings ||
                field.GetLength() != static_cast<uint64_t>(count)) {
                field.Skip();
                ok = false;
                break;
            }
            LSizedArray<unsigned char> bytes;
            if (!field.ReadData(bytes) || bytes.GetSize() != static_cast<uint64_t>(count)) {
                ok = false;
                break;
            }
            uint8_t pitches[MVStringTuningProps::kMaxStrings] = {};
            // Pitches above 127 are lowered to 127 instead of refusing the tuning: a byte of 200
            // is stored as 127.
            for (int32_t i = 0; i < count; ++i)
                pitches[i] = bytes[i] > 127 ? 127 : bytes[i];
            read.stringCount = 0;
            read.SetTuning(static_cast<unsigned>(count), pitches);
            strings = true;
            break;
        }
        default:
            field.Skip();
        }
    }
    // Pitches are required, the other fields are not: a record that has only an instrument and
    // frets is refused.
    if (!ok || !strings)
        return false;
    // The first string is not part of the file, so it starts at 0, and UpdateRising runs once the
    // pitches are in place.
    read.firstString = 0;
    read.UpdateRising();
    tuning = read;
    return true;
}

// --- Staves --------------------------------------------------------------------

void MVWriteStave(const MVScore& score, const MVStave& stave, LSDFWriter<LOutputStreamByteArray>& writer)
{
    writer.StartContainer(kMVStaveRecord);
    writer.WriteString(kMVStaveName, stave.name.GetString());
    writer.WriteInt(kMVStavePart, static_cast<int32_t>(score.GetPartIndex(stave.part)));
    writer.WriteInt(kMVStaveInstrument, stave.instrument);
    writer.WriteInt(kMVStaveType, stave.staffType);
    // The name is written only along with a tuning, and only if it is not empty. The loader
    // likewise uses a name only when a tuning was read.
    if (stave.tuning) {
        if (stave.tuningName[0])
            writer.WriteString(kMVTuningName, stave.tuningName);
        MVWriteStringTuning(*stave.tuning, writer);
    }
    // Other staff types leave the drum kit out, and the loader then falls back to -1.
    if (stave.staffType == MVStaffTypePercussion)
        writer.WriteInt(kMVStaveDrumKit, static_cast<int32_t>(stave.drumKitMapId));
    writer.WriteInt(kMVStaveLines, static_cast<int32_t>(stave.lineCount));
    writer.WriteInt(kMVStaveOctaves, stave.transposeOctaves);
    writer.WriteBool(kMVStaveUp, stave.bTransposeUp);
    writer.WriteInt(kMVStaveKey, stave.transposeKey);
    writer.EndContainer(kMVStaveRecord);
}

template <class S>
void MVLoadStaves(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, const LVector<MVPart*>& loaded)
{
    if (!MVIsRecord(chunk))
        return;
    // A stave needs a part to be attached to, so with no parts the whole chunk is skipped at once.
    if (loaded.GetCount() == 0) {
        chunk.Skip();
        return;
    }
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        if (!MVIsRecord(it.GetChunk()))
            continue;
        LStringLongTemplate<char> name;
        LStringLongTemplate<char> tuningName;
        // -1 means that no part was named. It has no usable fallback, and the record is dropped
        // after its fields are read.
        int32_t partIndex = -1;
        int32_t instrument = 0;
        int32_t type = MVStaffTypeStandard;
        int32_t lines = 0;
        int32_t drumKit = -1;
        int32_t octaves = 0;
        int32_t key = 0;
        bool up = true;
        MVStringTuningProps tuning;
        bool hasTuning = false;
        for (LSDFReaderChunkIterator<S> f(reader, it.GetChunk()); f.IsValid(); f.StartNextChunk()) {
            LSDFReaderChunk<S>& field = f.GetChunk();
            int32_t v = 0;
            switch (field.GetID()) {
            case kMVStaveName:
                MVReadTextField(field, name);
                break;
            case kMVStavePart:
                if (MVReadIntField(field, v) && v >= 0)
                    partIndex = v;
                break;
            case kMVStaveInstrument:
                if (MVReadIntField(field, v))
                    instrument = v & 0xFF;
                break;
            case kMVStaveType:
                if (MVReadIntField(field, v) && v >= MVStaffTypeStandard && v <= MVStaffTypeNumbered)
                    type = v;
                break;
            case kMVTuningName:
                MVReadTextField(field, tuningName);
                break;
            case kMVTuningRecord: {
                MVStringTuningProps one;
                // Each tuning record is read into a fresh object, so one that is refused does not
                // disturb an earlier one that was accepted.
                if (MVLoadStringTuning(one, reader, field)) {
                    tuning = one;
                    hasTuning = true;
                }
                break;
            }
            case kMVStaveDrumKit:
                MVReadIntField(field, drumKit);
                break;
            case kMVStaveLines:
                if (MVReadIntField(field, v) && v >= 0 && v <= kMVLargestLineCount)
                    lines = v;
                break;
            case kMVStaveOctaves:
                if (MVReadIntField(field, v) && v >= -kMVLargestTransposition && v <= kMVLargestTransposition)
                    octaves = v;
                break;
            case kMVStaveUp:
                if (field.GetType() == kLSDFTypeBool)
                    field.ReadBool(up);
                else
                    field.Skip();
                break;
            case kMVStaveKey:
                if (MVReadIntField(field, v) && v >= -kMVLargestTransposition && v <= kMVLargestTransposition)
                    key = v;
                break;
            default:
                field.Skip();
            }
        }
        // With two parts loaded, 0 and 1 pass and 2 drops the stave. The sign is tested first
        // because the cast would turn -1 into a huge number.
        if (partIndex < 0 || static_cast<uint64_t>(partIndex) >= loaded.GetCount())
            continue;
        // Created as a plain standard stave and attached first; the type and line count read from
        // the file are applied through SetStaveType once it is in the score.
        MVStave* stave = MVScore::CreateStave(MVStaffTypeStandard, 0);
        if (!stave)
            continue;
        if (!score.AttachStave(stave, loaded[partIndex], kMVIndexNone, nullptr, nullptr)) {
            score.DestroyStave(stave);
            continue;
        }
        stave->name = name;
        stave->instrument = static_cast<uint8_t>(instrument);
        score.SetStaveType(stave, static_cast<MVStaffType>(type), static_cast<unsigned>(lines), false);
        // Comes after SetStaveType, so the tuning is set on a stave that already has its final
        // type.
        if (hasTuning)
            score.SetTabStaveTuning(*stave, tuning, tuningName.GetString());
        // A missing drum kit is stored as 0xFFFFFFFF, which the cast in MVWriteStave turns back
        // into -1.
        stave->drumKitMapId = static_cast<uint32_t>(drumKit);
        stave->transposeOctaves = octaves;
        stave->bTransposeUp = up;
        stave->transposeKey = key;
    }
}

// --- Linked staves ---------------------------------------------------------------

void MVWriteLinkedStaves(const MVScore& score, LSDFWriter<LOutputStreamByteArray>& writer)
{
    // Each stave with links gets a chunk of its own, naming itself first and then its partners. A
    // link between staves 0 and 2 is therefore written twice, once from either side. Staves
    // without links write nothing.
    for (uint32_t i = 0; i < score.staveCount; ++i) {
        const MVStave* stave = score.staves[i];
        if (!stave || stave->linkedStaves.GetCount() == 0)
            continue;
        writer.StartContainer(kMVChunkLinkedStaves);
        writer.WriteInt(kMVLinkedStave, static_cast<int32_t>(i));
        for (uint64_t k = 0; k < stave->linkedStaves.GetCount(); ++k)
            writer.WriteInt(kMVLinkedTo, static_cast<int32_t>(stave->linkedStaves[k]->index));
        writer.EndContainer(kMVChunkLinkedStaves);
    }
}

template <class S>
void MVLoadLinkedStaves(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk)
{
    if (!MVIsRecord(chunk))
        return;
    // The stave that the following link fields apply to. A link that comes before any valid stave
    // field is ignored, and so is one after an index the score does not have, because GetStave's
    // result replaces the selection.
    MVStave* selected = nullptr;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        int32_t v = -1;
        if (it->GetID() == kMVLinkedStave) {
            if (MVReadIntField(it.GetChunk(), v) && v >= 0)
                selected = score.GetStave(static_cast<uint32_t>(v));
        } else if (it->GetID() == kMVLinkedTo) {
            if (MVReadIntField(it.GetChunk(), v) && v >= 0 && selected) {
                MVStave* other = score.GetStave(static_cast<uint32_t>(v));
                // Links go both ways, whatever a damaged file lists.
                if (other && selected->AddLinkedStave(*other))
                    other->AddLinkedStave(*selected);
            }
        } else {
            it->Skip();
        }
    }
}

#define MV_SCORE_STAVES_READERS(S)                                                                        \
    template void MVLoadParts<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&, LVector<MVPart*>&);     \
    template void MVLoadStaves<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&, const LVector<MVPart*>&); \
    template bool MVLoadStringTuning<S>(MVStringTuningProps&, LSDFReader<S>&, LSDFReaderChunk<S>&);     \
    template void MVLoadLinkedStaves<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&);
// The loaders are templates defined in this source file, so they can be linked only for the stream
// types listed here, a file and a memory buffer.
MV_SCORE_STAVES_READERS(LInputStreamFile)
MV_SCORE_STAVES_READERS(LInputStreamBuffer)
#undef MV_SCORE_STAVES_READERS
