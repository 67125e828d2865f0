// "user_tuning.prs": the user's tuning presets as a tagged-chunk container
// of file type 5, one 0x3481 record per preset inside 0x3480.

#include <cstring>
#include <new>

#include "app/model/MVStringTuning.h"
#include "library/core/LCharsets.h"
#include "library/core/LFile.h"
#include "library/core/LSDF.h"
#include "library/core/LStream.h"

namespace {

// These ids are stored in the files, and the readers skip ids they do not know, so changing one
// loses that data from existing files.
enum : uint16_t {
    kMVPresetFileList = 0x3480,
    kMVPresetFileRecord = 0x3481,
    kMVPresetFileName = 0x3482,
    kMVPresetFileTuning = 0x3400,
    kMVPresetFileProgram = 0x3401,
    kMVPresetFileVariant = 0x3402,
    kMVPresetFileStrings = 0x3403,
    kMVPresetFileFrets = 0x3404,
    kMVPresetFileExtra = 0x3405,
    kMVPresetFileNotes = 0x3406,
};

using MVPresetReader = LSDFReader<LInputStreamBuffer>;
using MVPresetChunk = LSDFReaderChunk<LInputStreamBuffer>;
using MVPresetIterator = LSDFReaderChunkIterator<LInputStreamBuffer>;

// A byte-sized value chunk: a 32-bit integer of 0 to 255.
bool MVPresetFileByte(MVPresetChunk& chunk, uint8_t& out)
{
    int32_t value = 0;
    // A chunk of the wrong kind is skipped whole, and out keeps its old value on any failure.
    if (chunk.GetType() != kLSDFTypeInt || chunk.GetLength() != 4) {
        chunk.Skip();
        return false;
    }
    if (!chunk.ReadInt(value) || value < 0 || value > 255)
        return false;
    out = static_cast<uint8_t>(value);
    return true;
}

// The 0x3400 record; false for any value out of range, a count outside 1
// to 12, a note block missing, shorter than the count or ahead of the
// count.
bool MVPresetFileTuning(MVPresetReader& reader, MVPresetChunk& chunk, MVStringTuningProps& out)
{
    // The writer leaves out a variant or extra of 0, so these starting values are what a missing
    // field means.
    uint8_t program = 0, variant = 0, frets = 0, extra = 0;
    // Stays negative until the count is read, which is how a note block ahead of it is noticed.
    int32_t count = -1;
    bool ok = true;
    bool notesRead = false;
    uint64_t noteBytes = 0;
    uint8_t notes[MVStringTuningProps::kMaxStrings] = {};
    for (MVPresetIterator it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        MVPresetChunk& field = it.GetChunk();
        switch (field.GetID()) {
        case kMVPresetFileProgram:
            // The read stands before "&& ok" so that the field is still consumed after an earlier
            // one has failed.
            ok = MVPresetFileByte(field, program) && ok;
            break;
        case kMVPresetFileVariant:
            ok = MVPresetFileByte(field, variant) && ok;
            break;
        case kMVPresetFileFrets:
            ok = MVPresetFileByte(field, frets) && ok;
            break;
        case kMVPresetFileExtra:
            ok = MVPresetFileByte(field, extra) && ok;
            break;
        case kMVPresetFileStrings:
            if (field.GetType() != kLSDFTypeInt || field.GetLength() != 4) {
                field.Skip();
                ok = false;
            } else if (!field.ReadInt(count)) {
                ok = false;
            }
            break;
        case kMVPresetFileNotes: {
            // The count must be known when the notes come.
            if (count < 0 || field.GetType() != kLSDFTypeBlob) {
                field.Skip();
                ok = false;
                break;
            }
            LSizedArray<unsigned char> bytes;
            if (!field.ReadData(bytes)) {
                ok = false;
                break;
            }
            noteBytes = bytes.GetSize();
            // The full block size is kept in noteBytes for the check against the count, while at
            // most 12 notes are copied.
            const uint64_t kept = noteBytes < sizeof notes ? noteBytes : sizeof notes;
            for (uint64_t i = 0; i < kept; ++i)
                notes[i] = bytes[i] > 127 ? 127 : bytes[i];
            notesRead = true;
            break;
        }
        default:
            // Unknown fields do not spoil the record.
            field.Skip();
        }
    }
    // A count of 6 with 5 note bytes is refused; with 8 note bytes the first 6 are used. The out
    // tuning is written only after all checks pass.
    if (!reader.IsHealthy() || !ok || !notesRead || count < 1 || count > MVStringTuningProps::kMaxStrings ||
        static_cast<uint64_t>(count) > noteBytes)
        return false;
    out = MVStringTuningProps(program, variant, static_cast<uint8_t>(count), frets, extra, notes);
    return true;
}

// The score file writes its staves' tunings in the same record.
void MVPresetFileWriteTuning(const MVStringTuningProps& tuning, LSDFWriter<LOutputStreamByteArray>& writer)
{
    writer.StartContainer(kMVPresetFileTuning);
    writer.WriteInt(kMVPresetFileProgram, tuning.instrument);
    if (tuning.setting)
        writer.WriteInt(kMVPresetFileVariant, tuning.setting);
    // Must go out before the notes, since MVPresetFileTuning refuses a note block that comes
    // first.
    writer.WriteInt(kMVPresetFileStrings, tuning.stringCount);
    writer.WriteInt(kMVPresetFileFrets, tuning.highestFret);
    if (tuning.lowestFret)
        writer.WriteInt(kMVPresetFileExtra, tuning.lowestFret);
    // Notes are gathered through GetStringPitch, from the bottom visible string up. Hidden strings
    // are therefore not saved, and a tuning read back starts at firstString 0.
    uint8_t notes[MVStringTuningProps::kMaxStrings] = {};
    const unsigned count =
        tuning.stringCount < MVStringTuningProps::kMaxStrings ? tuning.stringCount : MVStringTuningProps::kMaxStrings;
    for (unsigned i = 0; i < count; ++i)
        notes[i] = tuning.GetStringPitch(i);
    writer.WriteBlob(kMVPresetFileNotes, notes, count);
    writer.EndContainer(kMVPresetFileTuning);
}

} // namespace

bool MVStringTuningPreset::Load(LSDFReader<LInputStreamBuffer>& reader, LSDFReaderChunk<LInputStreamBuffer>& chunk)
{
    if (!chunk.IsContainer()) {
        chunk.Skip();
        return false;
    }
    char text[kLSDFStringBufferSize + 1] = {};
    // named and tuned follow the latest field of their kind, but bad stays set: a damaged tuning
    // spoils the record even when a good one comes after it.
    bool named = false;
    bool tuned = false;
    bool bad = false;
    // Filled instead of the member, so a record refused in the check after the loop leaves this
    // preset as it was.
    MVStringTuningProps read;
    for (MVPresetIterator it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        MVPresetChunk& field = it.GetChunk();
        if (field.GetID() == kMVPresetFileName) {
            if (field.GetType() != kLSDFTypeString) {
                field.Skip();
                bad = true;
            } else {
                // Cleared first so that a second name field cannot keep characters of the one
                // before.
                std::memset(text, 0, sizeof text);
                named = field.ReadString(text) && text[0];
            }
        } else if (field.GetID() == kMVPresetFileTuning && field.IsContainer()) {
            tuned = MVPresetFileTuning(reader, field, read);
            if (!tuned)
                bad = true;
        } else {
            field.Skip();
        }
    }
    // The loop ending does not prove the record was whole, so the reader's health is asked as
    // well.
    if (!reader.IsHealthy() || bad || !named || !tuned)
        return false;
    std::memset(name, 0, sizeof name);
    // The text read can be longer than the name, which holds 259 bytes and a terminator.
    utf8strlcpy(name, text, sizeof name);
    tuning = read;
    return name[0] != 0;
}

bool MVStringTuningPreset::Save(LSDFWriter<LOutputStreamByteArray>& writer) const
{
    // The name is a public array, so a copy is given a forced terminator before it is written as a
    // string.
    char text[sizeof name];
    std::memcpy(text, name, sizeof text);
    text[sizeof text - 1] = 0;
    writer.StartContainer(kMVPresetFileRecord);
    writer.WriteString(kMVPresetFileName, text);
    MVPresetFileWriteTuning(tuning, writer);
    return writer.EndContainer(kMVPresetFileRecord);
}

bool MVStringTuningPresets::ReadCustomizedPresets(const void* data, uint64_t size)
{
    LInputStreamBuffer stream(data, size);
    MVPresetReader reader;
    // A container that does not open, or has another file type, returns before the user list is
    // touched.
    if (!reader.Open(stream, kMVStringTuningFileType))
        return false;
    // Points at the link where the next preset goes, so records are appended in file order without
    // walking the list.
    MVStringTuningPreset** tail = &m_user;
    for (MVPresetIterator it(reader); it.IsValid(); it.StartNextChunk()) {
        if (it->GetID() != kMVPresetFileList || !it->IsContainer()) {
            it->Skip();
            continue;
        }
        // With several lists in one file the last one wins. The tail must go back to the head
        // here, as it may point into a preset just freed. Pointers to user presets obtained
        // earlier do not survive this.
        FreeList(m_user);
        tail = &m_user;
        for (MVPresetIterator sub(reader, it.GetChunk()); sub.IsValid(); sub.StartNextChunk()) {
            if (sub->GetID() != kMVPresetFileRecord) {
                sub->Skip();
                continue;
            }
            MVStringTuningPreset* preset = new (std::nothrow) MVStringTuningPreset;
            bool builtIn = false;
            // The new preset is not linked yet, so FindPreset sees just the built-ins and the
            // records accepted before it. Of two records with the same name the first stays; a
            // rejected record is deleted and reading goes on.
            if (!preset || !preset->Load(reader, sub.GetChunk()) || FindPreset(preset->name, builtIn)) {
                delete preset;
                continue;
            }
            *tail = preset;
            tail = &preset->next;
        }
    }
    // Done even when the reader has failed, so the presets kept from a damaged file are in name
    // order too.
    SortUser();
    return reader.IsHealthy() && reader.Close();
}

bool MVStringTuningPresets::WriteCustomizedPresets(LSizedArray<unsigned char>& bytes) const
{
    LOutputStreamByteArray stream(bytes);
    LSDFWriter<LOutputStreamByteArray> writer;
    if (!writer.Open(stream, kMVStringTuningFileType, kMVStringTuningFileVersion))
        return false;
    // Written for an empty user list too; reading that file back then clears the list, where a
    // file without this container would leave it alone.
    writer.StartContainer(kMVPresetFileList);
    for (const MVStringTuningPreset* p = m_user; p; p = p->next)
        p->Save(writer);
    writer.EndContainer(kMVPresetFileList);
    return writer.Close();
}

bool MVStringTuningPresets::GetCustomizedPresetsPath(char (&path)[260])
{
    // The user's own folder (0700), not one open to every user: presets
    // planted there would be loaded by everyone.
    char folder[260];
    // Emptied before the folder lookup, so a failure there leaves an empty path. The path is built
    // only once the folder is known.
    path[0] = 0;
    return LFile::GetSharedDataFolderAppSubFolder("tuning", folder) &&
           LFile::_MakeFilePath(path, folder, "user_tuning.prs", "");
}

bool MVStringTuningPresets::LoadCustomizedPresets()
{
    char path[260];
    if (!GetCustomizedPresetsPath(path))
        return false;
    // No file simply means that nothing has been saved, which is not an error.
    if (!LFile::TestFileExists(path))
        return true;
    LReadFile file;
    if (!file.Open(path, 3000))
        return false;
    const uint64_t size = file.GetSize64();
    // Checked before the allocation, which also keeps size + 1 from overflowing.
    if (size > kMVStringTuningFileMaxBytes)
        return false;
    LSizedArray<unsigned char> bytes;
    // One byte more than the size: a file that grew meanwhile is refused.
    unsigned char* block = bytes.SetArrayCapacityLarge(size + 1);
    // The count must match exactly, so a file that shrank since its size was taken is refused as
    // well.
    if (!block || file.Read(block, size + 1) != size)
        return false;
    return ReadCustomizedPresets(block, size);
}

bool MVStringTuningPresets::SaveCustomizedPresets() const
{
    char path[260];
    LSizedArray<unsigned char> bytes;
    // The complete contents are built in memory first, so a failure here leaves the existing file
    // untouched.
    if (!GetCustomizedPresetsPath(path) || !WriteCustomizedPresets(bytes))
        return false;
    // Mode 0600 lets only the owner read and write the file.
    return LWriteFileAtomic(path, bytes.Get(), bytes.GetSize(), 0600);
}
