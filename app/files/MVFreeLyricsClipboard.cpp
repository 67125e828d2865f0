/*
 * Packs copied lyric syllables into a tagged-chunk container and reads them back from clipboard
 * bytes. Writing numbers the source notes through their fileIndex as it goes, and a container that
 * received no syllable is thrown away. Reading takes two passes: FreeLyricsCheckPayload walks the
 * bytes without creating score objects, its nested walkers sharing one FreeLyricsCheck, and only
 * if it accepts them does MVReadFreeLyricsClipboard open them again and let MVReadLyrics build the
 * lyrics. MVHasFreeLyrics merely looks for the record's id.
 */
#include "app/files/MVFreeLyricsClipboard.h"

#include <cmath>
#include <cstdint>

#include "app/files/MVClipboardCopy.h"
#include "app/files/MVScoreBindings.h"
#include "app/files/MVScoreFields.h"
#include "app/model/MVNote.h"
#include "app/model/MVScoreElements.h"

namespace {

using Reader = LSDFReader<LInputStreamBuffer>;
using Chunk = LSDFReaderChunk<LInputStreamBuffer>;
using ChunkIterator = LSDFReaderChunkIterator<LInputStreamBuffer>;

// The voice id is written and checked here, the others are only matched by the check walk. A field
// whose id has no case there is skipped unread, so a new lyric field needs both an id and a case.
enum : uint16_t {
    kFreeLyricsFreeVoice = 0x2404,
    kFreeLyricsLyricVerse = 0x1363,
    kFreeLyricsLyricText = 0x1353,
    kFreeLyricsLyricHyphen = 0x1372,
    kFreeLyricsLyricExtender = 0x1373,
    kFreeLyricsLyricFont = 0x1340,
    kFreeLyricsLyricFontFamily = 0x1341,
    kFreeLyricsLyricFontSize = 0x1342,
    kFreeLyricsLyricFontStyle = 0x1343,
    kFreeLyricsLyricColour = 0x1354,
};

// A syllable is short; a longer text is no lyric of ours.
constexpr uint64_t kFreeLyricsLongestText = 4096;
constexpr uint64_t kFreeLyricsLongestFamily = 260;
constexpr float kFreeLyricsLargestFontSize = 1000.0f;
constexpr int32_t kFreeLyricsLastStyle = 15;

// What the check walk learnt so far.
struct FreeLyricsCheck {
    // Once false it stays false: the loops stop on it, and the assignments inside them run only
    // while it is true.
    bool ok = true;
    uint64_t records = 0;
    // Stays -1 while no binding names a note, so a record without children passes the final test
    // with -1 + 1 = 0 against 0 records.
    int32_t highestNote = -1;
};

// The value is dropped, as in the integer and flag checks below: only the verdict counts here, and
// the second pass reads the field again.
bool FreeLyricsCheckFloat(Chunk& field, float low, float high)
{
    float v = 0;
    return MVReadFloatField(field, v, low, high);
}

bool FreeLyricsCheckInt(Chunk& field, int32_t low, int32_t high)
{
    int32_t v = 0;
    return MVReadIntField(field, v, low, high);
}

bool FreeLyricsCheckString(Chunk& field, uint64_t longest)
{
    // Type and length are tested before the read, so an overlong text is never loaded. With
    // longest 4096 a field of 4097 bytes is still read, while one of 4098 is skipped and refused.
    if (field.GetType() != kLSDFTypeString || field.GetLength() > longest + 1) {
        field.Skip();
        return false;
    }
    LStringLongTemplate<char> text;
    return field.ReadString(text);
}

bool FreeLyricsCheckBool(Chunk& field)
{
    bool v = false;
    return MVReadBoolField(field, v);
}

// The note number can only be held to 0 or more here, because the record count is not known until
// the walk ends. The highest one is kept for FreeLyricsCheckPayload to compare.
void FreeLyricsCheckBinding(Reader& reader, Chunk& chunk, FreeLyricsCheck& check)
{
    if (!MVIsRecord(chunk)) {
        check.ok = false;
        return;
    }
    for (ChunkIterator it(reader, chunk); it.IsValid() && check.ok; it.StartNextChunk()) {
        Chunk& field = it.GetChunk();
        switch (field.GetID()) {
        case kMVCellBindingX:
        case kMVCellBindingY:
        case kMVCellBindingDx:
            check.ok = FreeLyricsCheckFloat(field, -kMVLargestOffset, kMVLargestOffset);
            break;
        case kMVCellBindingNote: {
            int32_t index = -1;
            check.ok = MVReadIntField(field, index, 0, INT32_MAX);
            if (check.ok && index > check.highestNote)
                check.highestNote = index;
            break;
        }
        default:
            field.Skip();
        }
    }
}

void FreeLyricsCheckFont(Reader& reader, Chunk& chunk, FreeLyricsCheck& check)
{
    if (!MVIsRecord(chunk)) {
        check.ok = false;
        return;
    }
    for (ChunkIterator it(reader, chunk); it.IsValid() && check.ok; it.StartNextChunk()) {
        Chunk& field = it.GetChunk();
        switch (field.GetID()) {
        case kFreeLyricsLyricFontFamily:
            check.ok = FreeLyricsCheckString(field, kFreeLyricsLongestFamily);
            break;
        case kFreeLyricsLyricFontSize:
            // The lower bound lies just above zero, so a size of 0 or less is refused.
            check.ok = FreeLyricsCheckFloat(field, 1e-3f, kFreeLyricsLargestFontSize);
            break;
        case kFreeLyricsLyricFontStyle:
            check.ok = FreeLyricsCheckInt(field, 0, kFreeLyricsLastStyle);
            break;
        default:
            field.Skip();
        }
    }
}

// Only the verse is required; other known fields may be missing but must pass when present. The
// binding and font walkers report through the same check, so a bad font size ends the loops all
// the way up.
void FreeLyricsCheckLyric(Reader& reader, Chunk& chunk, FreeLyricsCheck& check)
{
    if (!MVIsRecord(chunk)) {
        check.ok = false;
        return;
    }
    bool verse = false;
    for (ChunkIterator it(reader, chunk); it.IsValid() && check.ok; it.StartNextChunk()) {
        Chunk& field = it.GetChunk();
        switch (field.GetID()) {
        case kFreeLyricsLyricVerse:
            check.ok = verse = FreeLyricsCheckInt(field, 0, 5);
            break;
        case kFreeLyricsLyricText:
            check.ok = FreeLyricsCheckString(field, kFreeLyricsLongestText);
            break;
        case kFreeLyricsLyricHyphen:
        case kFreeLyricsLyricExtender:
            check.ok = FreeLyricsCheckBool(field);
            break;
        case kMVChunkCellBinding:
            FreeLyricsCheckBinding(reader, field, check);
            break;
        case kFreeLyricsLyricFont:
            FreeLyricsCheckFont(reader, field, check);
            break;
        case kFreeLyricsLyricColour: {
            LGuiColor c;
            check.ok = MVReadColorField(field, c);
            break;
        }
        default:
            field.Skip();
        }
    }
    // The loop may have ended on a bad field, so ok is combined with verse, not replaced by it: a
    // good verse followed by a bad colour still fails.
    check.ok = check.ok && verse;
}

// The voice is required but the lyric is not, since a syllable with empty text is written as its
// voice alone.
void FreeLyricsCheckFreeLyric(Reader& reader, Chunk& chunk, FreeLyricsCheck& check)
{
    if (!MVIsRecord(chunk)) {
        check.ok = false;
        return;
    }
    ++check.records;
    bool voice = false;
    for (ChunkIterator it(reader, chunk); it.IsValid() && check.ok; it.StartNextChunk()) {
        Chunk& field = it.GetChunk();
        if (field.GetID() == kFreeLyricsFreeVoice)
            check.ok = voice = FreeLyricsCheckInt(field, 0, 3);
        else if (field.GetID() == kMVChunkLyric)
            FreeLyricsCheckLyric(reader, field, check);
        else
            field.Skip();
    }
    check.ok = check.ok && voice;
}

// Walks every free-lyrics record; unknown top-level records are passed
// over.
bool FreeLyricsCheckPayload(const unsigned char* data, size_t size, bool& found)
{
    // Told apart from the result: a container of other objects can pass with found false, and a
    // bad lyrics record can fail with found true.
    found = false;
    if (!data || size == 0)
        return false;
    LInputStreamBuffer stream(data, size);
    Reader reader;
    if (!reader.Open(stream, kMVClipboardFileType))
        return false;
    FreeLyricsCheck check;
    for (ChunkIterator it(reader); it.IsValid() && check.ok; it.StartNextChunk()) {
        Chunk& chunk = it.GetChunk();
        if (chunk.GetID() != kMVChunkLyrics) {
            chunk.Skip();
            continue;
        }
        found = true;
        if (!MVIsRecord(chunk)) {
            check.ok = false;
            break;
        }
        for (ChunkIterator c(reader, chunk); c.IsValid() && check.ok; c.StartNextChunk()) {
            Chunk& child = c.GetChunk();
            if (child.GetID() == kMVChunkFreeLyric)
                FreeLyricsCheckFreeLyric(reader, child, check);
            else
                child.Skip();
        }
    }
    // The trailer too: a payload cut short is not taken.
    const bool healthy = reader.IsHealthy() && reader.Close();
    // Notes are numbered once each from 0: a number past the records
    // cannot come from a copy.
    return check.ok && healthy && uint64_t(check.highestNote + 1) <= check.records;
}

// The class type is tested first because static_cast checks nothing itself; a null note or one of
// another class gives null.
MVNote* FreeLyricsPlainNote(MVBaseNote* note)
{
    return note && note->GetNoteClassType() == MVNoteClassNote ? static_cast<MVNote*>(note) : nullptr;
}

} // namespace

uint64_t MVWriteFreeLyrics(const LVector<MVFreeLyricEntry>& entries, LSDFWriter<LOutputStreamByteArray>& writer)
{
    if (entries.GetCount() == 0)
        return 0;
    int32_t next = 0;
    uint64_t written = 0;
    writer.StartContainer(kMVChunkLyrics);
    for (const MVFreeLyricEntry& e : entries) {
        MVNote* note = e.lyric ? FreeLyricsPlainNote(e.lyric->binding.note) : nullptr;
        // Left out before a number is given, so each new number comes with a written record and
        // the highest stays below the record count, as the check on reading demands.
        if (!note || e.voice > 3)
            continue;
        // A note met again keeps its number: syllables of notes A, B, A get 0, 1, 0. An index left
        // over from an earlier write would be taken for one of these, hence the caller's reset to
        // -1.
        if (note->fileIndex == -1)
            note->fileIndex = next++;
        writer.StartContainer(kMVChunkFreeLyric);
        writer.WriteInt(kFreeLyricsFreeVoice, static_cast<int32_t>(e.voice));
        // Without text the lyric record is left out (the writer skips it).
        MVWriteLyric(e.lyric, writer);
        writer.EndContainer(kMVChunkFreeLyric);
        ++written;
    }
    writer.EndContainer(kMVChunkLyrics);
    return written;
}

bool MVFreeLyricsBytes(const LVector<MVFreeLyricEntry>& entries, LSizedArray<unsigned char>& out)
{
    out.SetSize(0);
    LSizedArray<unsigned char>& bytes = out;
    uint64_t written = 0;
    bool closed = false;
    {
        // The scope ends the writer and the stream before out may be emptied below, because the
        // stream writes into that array.
        LOutputStreamByteArray stream(bytes);
        LSDFWriter<LOutputStreamByteArray> writer;
        if (writer.Open(stream, kMVClipboardFileType, kMVClipboardFileVersion)) {
            written = MVWriteFreeLyrics(entries, writer);
            closed = writer.Close();
        }
        stream.Close();
    }
    if (!closed || written == 0) {
        out.SetSize(0);
        return false;
    }
    return true;
}

bool MVHasFreeLyrics(const unsigned char* data, size_t size)
{
    if (!data || size == 0)
        return false;
    LInputStreamBuffer stream(data, size);
    Reader reader;
    if (!reader.Open(stream, kMVClipboardFileType))
        return false;
    bool found = false;
    for (ChunkIterator it(reader); it.IsValid() && !found; it.StartNextChunk()) {
        Chunk& chunk = it.GetChunk();
        found = chunk.GetID() == kMVChunkLyrics;
        // The matching record is skipped too, because StartNextChunk runs once more before the
        // loop tests found.
        chunk.Skip();
    }
    reader.Close();
    return found;
}

bool MVReadFreeLyricsClipboard(MVScore& score, const unsigned char* data, size_t size,
                               LVector<MVLoadedFreeLyric>& out)
{
    // Lyrics from an earlier read are destroyed even if the new data is then refused; a caller
    // that still needs them must take them out first.
    MVDestroyLoadedLyrics(out);
    bool found = false;
    if (!FreeLyricsCheckPayload(data, size, found) || !found)
        return false;
    LInputStreamBuffer stream(data, size);
    Reader reader;
    if (!reader.Open(stream, kMVClipboardFileType))
        return false;
    LVector<MVLoadedFreeLyric>& read = out;
    for (ChunkIterator it(reader); it.IsValid(); it.StartNextChunk()) {
        Chunk& chunk = it.GetChunk();
        if (chunk.GetID() == kMVChunkLyrics)
            MVReadLyrics(score, reader, chunk, read);
        else
            chunk.Skip();
    }
    const bool healthy = reader.IsHealthy() && reader.Close();
    // A failure this late can follow lyrics already built, so they are destroyed to keep out empty
    // on false.
    if (!healthy) {
        MVDestroyLoadedLyrics(read);
        return false;
    }
    return true;
}
