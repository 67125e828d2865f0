/*
 * Saves a score's user drum-kit maps as nested records of one chunk and reads them back. Writing
 * goes from the chunk to a record per map to a record per instrument, and reading goes down the
 * same levels. Each reader uses up its whole chunk, by iterating or skipping, so that the next
 * header is found. Maps read from the file belong to a temporary list until the score accepts them
 * or they are deleted.
 */
#include "app/files/MVScoreDrumKits.h"

#include <new>

#include "app/files/MVScoreFields.h"
#include "app/files/MVScoreFileChunks.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVScore.h"
#include "library/core/LCharsets.h"

namespace {

// These values are stored in the file: with a field's number changed, older files would have that
// field skipped as unknown. They are not consecutive, since 0x3005 is unused here and 0x3010 comes
// straight after 0x3009.
enum : uint16_t {
    kMVDrumKitRecord = 0x3001,
    kMVDrumKitId = 0x3002,
    kMVDrumKitName = 0x3003,
    kMVDrumInstrument = 0x3004,
    kMVDrumInstrumentName = 0x3006,
    kMVDrumInstrumentKey = 0x3007,
    kMVDrumInstrumentPosition = 0x3008,
    kMVDrumInstrumentNotehead = 0x3009,
    kMVDrumInstrumentDefault = 0x3010,
};

// Used on both sides: a map with id 255 is not saved and an id of 255 in a file is ignored, while
// 256 passes both.
constexpr int32_t kMVFirstUserDrumKitId = 256;

} // namespace

// The key written is the slot passed in, not the instrument's own soundKey; the reader sets both
// from this one number.
void MVWriteDrumInstrumentProps(LSDFWriter<LOutputStreamByteArray>& writer, unsigned key,
                                const MVUnpitchedInstrument& instrument)
{
    writer.StartContainer(kMVDrumInstrument);
    writer.WriteString(kMVDrumInstrumentName, instrument.name);
    writer.WriteInt(kMVDrumInstrumentKey, static_cast<int32_t>(key));
    writer.WriteInt(kMVDrumInstrumentPosition, instrument.staffPosition);
    writer.WriteInt(kMVDrumInstrumentNotehead, instrument.noteheadGroup);
    writer.WriteBool(kMVDrumInstrumentDefault, instrument.bDefault);
    writer.EndContainer(kMVDrumInstrument);
}

void MVWriteDrumKitMap(const MVDrumKitMap* map, LSDFWriter<LOutputStreamByteArray>& writer)
{
    if (!map)
        return;
    writer.StartContainer(kMVDrumKitRecord);
    writer.WriteString(kMVDrumKitName, map->name);
    writer.WriteInt(kMVDrumKitId, map->id);
    for (unsigned key = 0; key < MVDrumKitMap::kKeyCount; ++key) {
        const MVUnpitchedInstrument& instrument = map->instruments[key];
        if (instrument.soundKey == 255)
            continue;
        // An empty slot is still written if its position or notehead differs from 0, so an unnamed
        // entry at position 3 keeps its place.
        if (instrument.IsEmpty() && instrument.staffPosition == 0 && instrument.noteheadGroup == 0)
            continue;
        MVWriteDrumInstrumentProps(writer, key, instrument);
    }
    writer.EndContainer(kMVDrumKitRecord);
}

void MVWriteDrumKitMaps(const MVScore& score, LSDFWriter<LOutputStreamByteArray>& writer)
{
    writer.StartContainer(kMVChunkDrumKitMaps);
    for (uint64_t i = 0; i < score.drumKitMaps.GetCount(); ++i) {
        const MVDrumKitMap* map = score.drumKitMaps[i];
        // The built-in maps come with the program.
        if (map && map->id >= kMVFirstUserDrumKitId)
            MVWriteDrumKitMap(map, writer);
    }
    writer.EndContainer(kMVChunkDrumKitMaps);
}

template <class S>
void MVReadDrumInstrumentProps(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVDrumKitMap& map)
{
    if (!MVIsRecord(chunk))
        return;
    MVUnpitchedInstrument instrument;
    // Stays -1 when the record has no readable key, which the range check after the loop then
    // rejects.
    int32_t key = -1;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& field = it.GetChunk();
        int32_t v = 0;
        switch (field.GetID()) {
        case kMVDrumInstrumentName:
            MVReadTextField(field, instrument.name);
            break;
        case kMVDrumInstrumentKey:
            if (MVReadIntField(field, v))
                key = v;
            break;
        case kMVDrumInstrumentPosition:
            if (MVReadIntField(field, v))
                instrument.staffPosition = static_cast<int8_t>(v >= -4 && v <= 12 ? v : 0);
            break;
        case kMVDrumInstrumentNotehead:
            if (MVReadIntField(field, v))
                instrument.noteheadGroup = v >= 0 && v <= 8 ? v : 0;
            break;
        case kMVDrumInstrumentDefault:
            if (field.GetType() == kLSDFTypeBool)
                field.ReadBool(instrument.bDefault);
            else
                field.Skip();
            break;
        default:
            field.Skip();
        }
    }
    // Checked only after the loop, because fields may come in any order. Without a valid key there
    // is no slot to fill, so the whole instrument is dropped.
    if (key < 0 || key >= static_cast<int32_t>(MVDrumKitMap::kKeyCount))
        return;
    instrument.soundKey = static_cast<uint8_t>(key);
    map.SetInstrument(static_cast<unsigned char>(key), instrument);
}

template <class S>
MVDrumKitMap* MVReadDrumKitMap(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk)
{
    MVDrumKitMap* map = new (std::nothrow) MVDrumKitMap;
    if (!map) {
        chunk.Skip();
        return nullptr;
    }
    // A child that is not a container still yields a map, as constructed.
    if (!MVIsRecord(chunk))
        return map;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& field = it.GetChunk();
        switch (field.GetID()) {
        case kMVDrumKitName: {
            char name[MVDrumKitMap::kNameSize] = {};
            // Read into a local buffer first, so that a missing or empty name leaves the one the
            // map was constructed with.
            if (MVReadTextField(field, name) && name[0])
                utf8strlcpy(map->name, name, sizeof(map->name));
            break;
        }
        case kMVDrumKitId: {
            int32_t id = -1;
            if (MVReadIntField(field, id) && id >= kMVFirstUserDrumKitId)
                map->id = id;
            break;
        }
        case kMVDrumInstrument:
            MVReadDrumInstrumentProps(reader, field, *map);
            break;
        default:
            field.Skip();
        }
    }
    map->SanitizeEntries();
    return map;
}

template <class S>
void MVReadDrumKitMaps(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, LVector<MVDrumKitMap*>& maps)
{
    if (!MVIsRecord(chunk))
        return;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        MVDrumKitMap* map = MVReadDrumKitMap(reader, it.GetChunk());
        // If the list cannot take the map, nobody else owns it, so it is freed here.
        if (map && !maps.Add(map))
            delete map;
    }
}

template <class S>
void MVLoadDrumKitMaps(MVScore* score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk)
{
    if (!score) {
        chunk.Skip();
        return;
    }
    LVector<MVDrumKitMap*> maps;
    MVReadDrumKitMaps(reader, chunk, maps);
    for (uint64_t i = 0; i < maps.GetCount(); ++i)
        if (!score->AttachCustomizedDrumKitMap(maps[i], true))
            delete maps[i];
}

// The template bodies are visible only in this source file, so every stream type the callers use
// must be instantiated here, or linking fails.
#define MV_SCORE_DRUM_KIT_READERS(S)                                                                  \
    template void MVLoadDrumKitMaps<S>(MVScore*, LSDFReader<S>&, LSDFReaderChunk<S>&);               \
    template void MVReadDrumKitMaps<S>(LSDFReader<S>&, LSDFReaderChunk<S>&, LVector<MVDrumKitMap*>&); \
    template MVDrumKitMap* MVReadDrumKitMap<S>(LSDFReader<S>&, LSDFReaderChunk<S>&);                 \
    template void MVReadDrumInstrumentProps<S>(LSDFReader<S>&, LSDFReaderChunk<S>&, MVDrumKitMap&);
MV_SCORE_DRUM_KIT_READERS(LInputStreamFile)
MV_SCORE_DRUM_KIT_READERS(LInputStreamBuffer)
#undef MV_SCORE_DRUM_KIT_READERS
