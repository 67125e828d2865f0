/*
 * Turns chord presets into tagged-chunk bytes and back, and keeps them in two files in the user
 * data folder. Loading finds the path, reads the whole file up to a size limit and parses each
 * record over a blank preset; saving encodes everything in memory before the file is replaced. The
 * reader accepts a record's chunks in any order, yet the order in which the writer emits them
 * matters for chords of more than six strings. A separate helper builds numbered names that fit
 * the fixed name field.
 */
#include "app/mainwindow/MVChordPresets.h"

#include <cstdio>
#include <cstring>

#include "app/mainwindow/MVRecentFiles.h"
#include "library/core/LFile.h"
#include "library/core/LSDF.h"
#include "library/core/LStream.h"

namespace {

// The low byte of a 32-bit value chunk; false for a short one.
bool MVChordPresetByte(LSDFReaderChunk<LInputStreamBuffer>& chunk, uint8_t& out)
{
    int32_t value = 0;
    if (!chunk.ReadInt(value))
        return false;
    // 300 becomes 44. On the failed read above, out is not written, so callers keep whatever
    // default they put there.
    out = static_cast<uint8_t>(value & 0xFF);
    return true;
}

// Cuts the text to at most max bytes without splitting a UTF-8 character.
void MVChordPresetCut(char* text, uint64_t max)
{
    uint64_t n = std::strlen(text);
    if (n <= max)
        return;
    n = max;
    // Looks at the first byte to be dropped; while it is a continuation byte, the cut moves back
    // to the character's start. For bytes 61 C3 A9 and max 2, n goes from 2 to 1 and only the 61
    // stays.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    text[n] = 0;
}

void MVReadChordRecord(LSDFReader<LInputStreamBuffer>& reader, LSDFReaderChunk<LInputStreamBuffer>& record,
                       MVChordInfo& info)
{
    // The string count assumed until its chunk is read; a frets chunk that comes earlier is cut to
    // it.
    unsigned stringCount = 6;
    for (LSDFReaderChunkIterator<LInputStreamBuffer> sub(reader, record); sub.IsValid(); sub.StartNextChunk()) {
        switch (sub->GetID()) {
        case kMVChordChunkName: {
            char text[kLSDFStringBufferSize + 1] = {};
            if (sub->ReadString(text)) {
                // Cut to one byte less than the field, so the copy below fits with its terminator.
                MVChordPresetCut(text, sizeof info.name - 1);
                std::memcpy(info.name, text, std::strlen(text) + 1);
            }
            break;
        }
        case kMVChordChunkStrings: {
            uint8_t count = 6;
            if (!MVChordPresetByte(sub.GetChunk(), count))
                count = 6;
            // A count outside 3..12 is no chord the panel shows.
            stringCount = count < 3 ? 3 : count > 12 ? 12 : count;
            // The local copy limits a frets chunk read later, while this one drives the muting
            // after the loop.
            info.stringCount = static_cast<uint8_t>(stringCount);
            break;
        }
        case kMVChordChunkFrets: {
            LSizedArray<unsigned char> frets;
            if (!sub->ReadData(frets))
                break;
            // Never more than the record's strings, nor than the array holds.
            uint64_t n = frets.GetSize();
            // A block shorter than the count is fine: the remaining strings stay muted from the
            // blank preset.
            if (n > stringCount)
                n = stringCount;
            if (n > sizeof info.frets)
                n = sizeof info.frets;
            // An empty block has no buffer to copy from.
            if (n)
                std::memcpy(info.frets, frets.Get(), n);
            break;
        }
        case kMVChordChunkBaseFret:
            // The result can be ignored here and in the two cases below, since a failed read
            // leaves the blank preset's value.
            MVChordPresetByte(sub.GetChunk(), info.baseFret);
            break;
        case kMVChordChunkBarre:
            MVChordPresetByte(sub.GetChunk(), info.barres);
            break;
        case kMVChordChunkDisplay:
            MVChordPresetByte(sub.GetChunk(), info.display);
            break;
        case kMVChordChunkId: {
            int32_t id = 0;
            if (sub->ReadInt(id))
                info.id = id;
            break;
        }
        default:
            // Unknown chunks are passed over, so a file with extra fields still loads.
            sub->Skip();
            break;
        }
    }
    // Strings past the count are unplayed, whichever chunk came first: the
    // frets may have been read before the count that cuts them.
    for (unsigned s = info.stringCount; s < sizeof info.frets; ++s)
        info.frets[s] = MVChordInfo::kFretMuted;
    // The chart starts at the first fret at the lowest; the writer leaves
    // the first fret out.
    if (info.baseFret < 1)
        info.baseFret = 1;
}

} // namespace

MVChordInfo MVChordPresetBlank()
{
    MVChordInfo info;
    std::memset(info.name, 0, sizeof info.name);
    // Each string takes one byte, so a byte fill sets every entry.
    std::memset(info.frets, MVChordInfo::kFretMuted, sizeof info.frets);
    info.stringCount = 6;
    info.baseFret = 1;
    info.barres = 0;
    info.display = 0;
    info.id = -1;
    return info;
}

bool MVParseChordPresets(const void* data, uint64_t size, LVector<MVChordInfo>& out)
{
    LInputStreamBuffer stream(data, size);
    LSDFReader<LInputStreamBuffer> reader;
    if (!reader.Open(stream, kMVChordPresetFileType))
        return false;
    for (LSDFReaderChunkIterator<LInputStreamBuffer> it(reader); it.IsValid(); it.StartNextChunk()) {
        MVChordInfo info = MVChordPresetBlank();
        if (it->IsContainer())
            MVReadChordRecord(reader, it.GetChunk(), info);
        else
            it->Skip();
        // A record during which the reader failed is dropped rather than added half read. The
        // records before it stay in out and the result is still true; false means only that the
        // container could not be opened.
        if (!reader.IsHealthy())
            break;
        if (!out.Add(info))
            break;
    }
    return true;
}

bool MVEncodeChordPresets(const MVChordInfo* chords, uint64_t count, LSizedArray<unsigned char>& bytes)
{
    LOutputStreamByteArray stream(bytes);
    LSDFWriter<LOutputStreamByteArray> writer;
    if (!writer.Open(stream, kMVChordPresetFileType, kMVChordPresetFileVersion))
        return false;
    // A null chords pointer writes a container without records, whatever count says.
    for (uint64_t i = 0; chords && i < count; ++i) {
        const MVChordInfo& c = chords[i];
        char name[sizeof c.name];
        std::memcpy(name, c.name, sizeof name);
        // The copy is terminated by force, as a name that fills its field would otherwise be read
        // past its end.
        name[sizeof name - 1] = 0;
        unsigned strings = c.stringCount;
        if (strings > sizeof c.frets)
            strings = sizeof c.frets;
        writer.StartContainer(kMVChordChunkRecord);
        writer.WriteString(kMVChordChunkName, name);
        // The count must precede the frets. If a 7-string chord's frets came first, the reader
        // would cut them to six and the seventh string would load as muted.
        writer.WriteInt(kMVChordChunkStrings, c.stringCount);
        if (c.baseFret > 1)
            writer.WriteInt(kMVChordChunkBaseFret, c.baseFret);
        writer.WriteBlob(kMVChordChunkFrets, c.frets, strings);
        writer.WriteInt(kMVChordChunkBarre, c.barres);
        writer.WriteInt(kMVChordChunkDisplay, c.display);
        writer.WriteInt(kMVChordChunkId, c.id);
        writer.EndContainer(kMVChordChunkRecord);
    }
    return writer.Close();
}

bool MVChordPresetPath(MVChordPresetFile which, char (&path)[260])
{
    char folder[260];
    return LFile::GetUserDataFolderApp(folder) &&
           LFile::_MakeFilePath(path, folder, which == kMVChordPresetsEdited ? "cust_pre.chord" : "customized.chord",
                                "");
}

bool MVLoadChordPresets(MVChordPresetFile which, LVector<MVChordInfo>& out)
{
    char path[260];
    // On each failure before parsing, out is left untouched.
    if (!MVChordPresetPath(which, path) || !LFile::TestFileExists(path))
        return false;
    LSizedArray<unsigned char> bytes;
    if (!MVReadSmallFile(path, kMVChordPresetMaxBytes, bytes))
        return false;
    return MVParseChordPresets(bytes.Get(), bytes.GetSize(), out);
}

bool MVSaveChordPresets(MVChordPresetFile which, const MVChordInfo* chords, uint64_t count)
{
    char path[260];
    LSizedArray<unsigned char> bytes;
    // Encoding is complete before the file is touched, so a failure here leaves the saved presets
    // alone.
    if (!MVChordPresetPath(which, path) || !MVEncodeChordPresets(chords, count, bytes))
        return false;
    // Mode 0600 lets only the owner read and write the file.
    return LWriteFileAtomic(path, bytes.Get(), bytes.GetSize(), 0600);
}

void MVChordNameWithSuffix(const char* base, int n, char (&out)[32])
{
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%d", n);
    char cut[32] = {};
    // base is copied before out is written, so the two may be the same buffer; null counts as an
    // empty name.
    std::snprintf(cut, sizeof cut, "%s", base ? base : "");
    // For a base of 31 letters and n = 12, the suffix takes 3 bytes and room is 28, giving 31
    // bytes plus the terminator. A character split by the 31-byte copy above lies past room and is
    // cut away whole.
    const uint64_t room = sizeof out - 1 - std::strlen(suffix);
    MVChordPresetCut(cut, room);
    const uint64_t kept = std::strlen(cut);
    std::memcpy(out, cut, kept);
    std::memcpy(out + kept, suffix, std::strlen(suffix) + 1);
}
