#include "app/files/MVScoreFile.h"

#include <cstring>

#include "app/files/MVScoreBars.h"
#include "app/files/MVScoreCellMarks.h"
#include "app/files/MVScoreConnections.h"
#include "app/files/MVScoreRangeMarks.h"
#include "app/files/MVScoreFileChunks.h"
#include "app/files/MVScoreDrumKits.h"
#include "app/files/MVScoreGlobals.h"
#include "app/files/MVScoreLegacy.h"
#include "app/files/MVScoreNotes.h"
#include "app/files/MVScoreStaves.h"
#include "app/files/MVScoreTuplets.h"
#include "app/files/MVScoreVoltaBrackets.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "library/core/LCharsets.h"

namespace {

using Writer = LSDFWriter<LOutputStreamByteArray>;

// How long a load waits for a writer's lock on the file.
constexpr uint32_t kMVScoreFileLockWait = 3000;

// What no chunk placed in the score goes when the load ends, however it
// ends, and not before: every chunk may name any loaded note.
class MVUnplacedNotesGuard {
public:
    MVUnplacedNotesGuard(MVScore& score, LVector<MVLoadedNote>& loaded) : m_score(score), m_loaded(loaded) {}
    MVUnplacedNotesGuard(const MVUnplacedNotesGuard&) = delete;
    MVUnplacedNotesGuard& operator=(const MVUnplacedNotesGuard&) = delete;
    ~MVUnplacedNotesGuard() { MVDestroyUnplacedNotes(m_score, m_loaded); }

private:
    MVScore& m_score;
    LVector<MVLoadedNote>& m_loaded;
};

} // namespace

void MVSaveScore(MVScore* score, Writer& writer)
{
    if (!score)
        return;
    // Every chunk is written, empty or not, in this order: later chunks
    // name the notes by their place in the walk of the notes chunk.
    MVWriteGlobals(score, writer);
    MVWriteDrumKitMaps(*score, writer);
    writer.StartContainer(kMVChunkParts);
    for (const MVPart* part = score->parts.GetHead(); part; part = part->next)
        MVWritePart(*part, writer);
    writer.EndContainer(kMVChunkParts);
    writer.StartContainer(kMVChunkStaves);
    for (uint32_t i = 0; i < score->staveCount; ++i)
        if (score->staves[i])
            MVWriteStave(*score, *score->staves[i], writer);
    writer.EndContainer(kMVChunkStaves);
    MVWriteBars(*score, writer);
    MVWriteSystems(*score, writer);
    MVWriteNotes(*score, writer);
    MVWriteSlurs(*score, writer);
    MVWriteCellTexts(*score, writer);
    MVWriteDynamicsChunk(*score, writer);
    MVWriteHairpins(*score, writer);
    MVWriteOctaveMarks(*score, writer);
    MVWritePedalLines(*score, writer);
    MVWriteTuplets(*score, writer);
    MVWriteChords(*score, writer);
    MVWriteSimiles(*score, writer);
    MVWriteGlissandos(*score, writer);
    MVWriteDynamicTempos(*score, writer);
    MVWriteShiftSlides(*score, writer);
    MVWriteStringArticulations(*score, writer);
    MVWriteGuitarLines(*score, writer);
    MVWriteVibratos(*score, writer);
    MVWriteLinkedStaves(*score, writer);
    MVWriteHandbellMarks(*score, writer);
    MVWriteVoltaBrackets(*score, writer);
}

void MVLoadScore(MVScore* score, LSDFReader<LInputStreamFile>& reader)
{
    if (!score)
        return;
    // The parts in file order: the stave records name theirs by position.
    LVector<MVPart*> loadedParts;
    // Without staves, or without bars, nothing later has a place: the rest
    // is passed over unread, so that the file is still checked whole.
    bool ended = false;
    // The notes in file order: later chunks name them by position.
    LVector<MVLoadedNote> loadedNotes;
    const MVUnplacedNotesGuard unplaced(*score, loadedNotes);
    for (LSDFReaderChunkIterator<LInputStreamFile> it(reader); it.IsValid(); it.StartNextChunk()) {
        if (ended) {
            it->Skip();
            continue;
        }
        switch (it->GetID()) {
        case kMVChunkGlobals:
            MVLoadGlobals(score, reader, it.GetChunk());
            break;
        case kMVChunkParts:
            MVLoadParts(*score, reader, it.GetChunk(), loadedParts);
            break;
        case kMVChunkStaves:
            MVLoadStaves(*score, reader, it.GetChunk(), loadedParts);
            ended = score->staveCount == 0;
            break;
        case kMVChunkBars:
            MVLoadBars(*score, reader, it.GetChunk());
            ended = score->barCount == 0;
            break;
        case kMVChunkSystems:
            MVLoadSystems(*score, reader, it.GetChunk());
            break;
        case kMVChunkLinkedStaves:
            MVLoadLinkedStaves(*score, reader, it.GetChunk());
            break;
        case kMVChunkDrumKitMaps:
            MVLoadDrumKitMaps(score, reader, it.GetChunk());
            break;
        case kMVChunkNotes:
            MVLoadNotes(*score, reader, it.GetChunk(), loadedNotes);
            break;
        case kMVChunkCellTexts:
            MVLoadCellText(*score, reader, it.GetChunk(), loadedNotes);
            break;
        case kMVChunkDynamics:
            MVLoadDynamics(*score, reader, it.GetChunk(), loadedNotes);
            break;
        case kMVChunkHairpins:
            MVLoadHairpins(*score, reader, it.GetChunk(), loadedNotes);
            break;
        case kMVChunkOctaveMarks:
            MVLoadOctaveMarks(*score, reader, it.GetChunk(), loadedNotes);
            break;
        case kMVChunkPedalLines:
            MVLoadPedalLines(*score, reader, it.GetChunk(), loadedNotes);
            break;
        case kMVChunkChords:
            MVLoadChord(*score, reader, it.GetChunk(), loadedNotes);
            break;
        case kMVChunkTempoChanges:
            MVLoadDynamicTempos(*score, reader, it.GetChunk(), loadedNotes);
            break;
        case kMVChunkGuitarLines:
            MVLoadGuitarLines(*score, reader, it.GetChunk(), loadedNotes);
            break;
        case kMVChunkVibratos:
            MVLoadVibratos(*score, reader, it.GetChunk(), loadedNotes);
            break;
        case kMVChunkHandbellMarks:
            MVLoadHandbellMarks(*score, reader, it.GetChunk(), loadedNotes);
            break;
        case kMVChunkTuplets:
            MVLoadTuplets(*score, reader, it.GetChunk(), loadedNotes);
            break;
        case kMVChunkSimiles:
            MVLoadSimiles(*score, reader, it.GetChunk());
            break;
        case kMVChunkVoltaBrackets:
            MVLoadVoltaBrackets(*score, reader, it.GetChunk());
            break;
        case kMVChunkSlurs:
            MVLoadSlurs(*score, reader, it.GetChunk(), loadedNotes);
            break;
        case kMVChunkGlissandi:
            MVLoadGlissandos(*score, reader, it.GetChunk(), loadedNotes);
            break;
        case kMVChunkShiftSlides:
            MVLoadShiftSlides(*score, reader, it.GetChunk(), loadedNotes);
            break;
        case kMVChunkStringArticulations:
            MVLoadStringArticulations(*score, reader, it.GetChunk(), loadedNotes);
            break;
        default:
            // A chunk of a later version: passed over, not kept.
            it->Skip();
        }
    }
}

int MVLoadScore(MVScore* score, const char* path)
{
    if (!score || !path || !*path)
        return 0;
    LInputStreamFile stream;
    if (!stream.Open(path, kMVScoreFileLockWait))
        return 0;
    LSDFReader<LInputStreamFile> reader;
    if (!reader.Open(stream, kMVScoreFileType))
        return 0;
    // Files of the older layout have a reader of their own, which refuses
    // a damaged file before it changes the score.
    if (reader.GetFileVersion() <= kMVLegacyScoreFileVersion) {
        if (!MVIO2LoadScore(score, reader))
            return 0;
    } else {
        MVLoadScore(score, reader);
    }
    // Damage shows as a reader that failed on a header, a root that does
    // not end where its length says, or a trailer that is not there.
    const LSDFReaderChunk<LInputStreamFile>& root = reader.GetRootChunk();
    const uint64_t start = root.GetPayloadStart();
    const bool whole = reader.IsHealthy() && root.GetLength() <= UINT64_MAX - start &&
                       stream.Tell64() == start + root.GetLength();
    const bool trailer = reader.Close();
    if (!whole || !trailer)
        return 0;
    // A path too long to keep whole is not kept at all: a cut one would
    // name another file.
    if (std::strlen(path) < sizeof(score->szFilePath))
        utf8strlcpy(score->szFilePath, path, sizeof(score->szFilePath));
    else
        score->szFilePath[0] = 0;
    return 1;
}

bool MVSaveScoreToBytes(MVScore* score, LSizedArray<unsigned char>& bytes)
{
    LOutputStreamByteArray stream(bytes);
    Writer writer;
    if (!writer.Open(stream, kMVScoreFileType, kMVScoreFileVersion))
        return false;
    MVSaveScore(score, writer);
    const bool ok = writer.Close();
    stream.Close();
    return ok;
}

bool MVSaveScoreFile(MVScore* score, const char* path)
{
    if (!score || !path || !*path)
        return false;
    LSizedArray<unsigned char> bytes;
    if (!MVSaveScoreToBytes(score, bytes))
        return false;
    return LWriteFileAtomic(path, bytes.Get(), bytes.GetSize());
}
