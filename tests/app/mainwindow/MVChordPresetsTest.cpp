// The chord preset files: records written and read back, the checks on what
// a damaged or crafted file holds, the suffix search for a taken name and
// the private file written in one step.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/mainwindow/MVChordPresets.h"
#include "library/core/LSDF.h"
#include "library/core/LStream.h"
#include "tests/support/ScratchHome.h"

namespace {

// Starts from the blank preset, so whatever is not set here, such as the frets past the given ones
// and the barres, keeps its blank value. A name too long for the field is cut by snprintf. The
// copy stops at the end of the frets array, while the string count keeps the full number of frets
// passed in.
MVChordInfo Chord(const char* name, std::vector<uint8_t> frets, uint8_t base, int32_t id)
{
    MVChordInfo c = MVChordPresetBlank();
    std::snprintf(c.name, sizeof c.name, "%s", name);
    c.stringCount = uint8_t(frets.size());
    for (size_t i = 0; i < frets.size() && i < sizeof c.frets; ++i)
        c.frets[i] = frets[i];
    c.baseFret = base;
    c.display = 3;
    c.id = id;
    return c;
}

bool Same(const MVChordInfo& a, const MVChordInfo& b)
{
    // The whole frets array is compared, not just the entries in use, so for a four-string chord
    // the unused entries must also come back with their blank values.
    return !std::strcmp(a.name, b.name) && !std::memcmp(a.frets, b.frets, sizeof a.frets) &&
           a.stringCount == b.stringCount && a.baseFret == b.baseFret && a.barres == b.barres &&
           a.display == b.display && a.id == b.id;
}

// The chunks of the bytes, as "id" per chunk, nested in brackets.
std::string Chunks(const LSizedArray<unsigned char>& bytes)
{
    LInputStreamBuffer stream(bytes.Get(), bytes.GetSize());
    LSDFReader<LInputStreamBuffer> reader;
    if (!reader.Open(stream, kMVChordPresetFileType))
        return "not type 5";
    std::string out;
    // The outer loop walks the records and the inner one the fields inside each record. A field's
    // content is skipped unread, since only the identifiers and their order matter here.
    for (LSDFReaderChunkIterator<LInputStreamBuffer> it(reader); it.IsValid(); it.StartNextChunk()) {
        out += std::to_string(it->GetID()) + "[";
        for (LSDFReaderChunkIterator<LInputStreamBuffer> sub(reader, it.GetChunk()); sub.IsValid();
             sub.StartNextChunk()) {
            out += std::to_string(sub->GetID()) + " ";
            sub->Skip();
        }
        out += "]";
    }
    return out;
}

TEST(MVChordPresets, RecordsRoundTrip)
{
    // The three chords cover a muted string (255), fewer strings than the array can hold, an
    // identifier of -1, one too large for 16 bits (70000) and a base fret above 1.
    const MVChordInfo chords[] = {
        Chord("A", {255, 0, 2, 2, 2, 0}, 1, 1),
        Chord("Am-1", {0, 0, 0, 3}, 1, -1),
        Chord("Barre", {1, 3, 3, 2, 1, 1}, 5, 70000),
    };
    LSizedArray<unsigned char> bytes;
    ASSERT_TRUE(MVEncodeChordPresets(chords, 3, bytes));
    // The base fret is written only above the nut.
    EXPECT_EQ(Chunks(bytes), "11552[11553 11557 11554 11555 11556 11559 ]11552[11553 11557 11554 11555 11556 11559 ]"
                             "11552[11553 11557 11558 11554 11555 11556 11559 ]");
    // The file type takes bytes 6 to 9 of the header and the version bytes 10 and 11. Files
    // already saved depend on these positions.
    EXPECT_EQ(LSDFLoadU32(bytes.Get() + 6), kMVChordPresetFileType);
    EXPECT_EQ(LSDFLoadU16(bytes.Get() + 10), kMVChordPresetFileVersion);
    LVector<MVChordInfo> read;
    ASSERT_TRUE(MVParseChordPresets(bytes.Get(), bytes.GetSize(), read));
    ASSERT_EQ(read.GetCount(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Same(read[i], chords[i])) << i;
    // Encoding what was read must give the same bytes, which also catches a difference in a field
    // that Same does not compare.
    LSizedArray<unsigned char> again;
    ASSERT_TRUE(MVEncodeChordPresets(&read[0], read.GetCount(), again));
    ASSERT_EQ(again.GetSize(), bytes.GetSize());
    EXPECT_EQ(std::memcmp(again.Get(), bytes.Get(), bytes.GetSize()), 0);
}

// A record written by hand: the reader's limits on what it is given.
std::vector<unsigned char> Crafted(int strings, int fretBytes, const std::string& name, bool shortCount)
{
    LSizedArray<unsigned char> bytes;
    LOutputStreamByteArray stream(bytes);
    LSDFWriter<LOutputStreamByteArray> writer;
    writer.Open(stream, kMVChordPresetFileType, kMVChordPresetFileVersion);
    writer.StartContainer(kMVChordChunkRecord);
    writer.WriteString(kMVChordChunkName, name.c_str());
    if (shortCount) {
        // Two bytes are too short for the count. The 9 in them must not be used, and the reader is
        // expected to settle on 6.
        const unsigned char two[2] = {9, 0};
        writer.WriteBlob(kMVChordChunkStrings, two, 2);
    } else {
        writer.WriteInt(kMVChordChunkStrings, strings);
    }
    // Every fret byte is 7, so the caller can tell how many were copied by counting sevens.
    std::vector<unsigned char> frets(size_t(fretBytes), 7);
    writer.WriteBlob(kMVChordChunkFrets, frets.data(), frets.size());
    // An identifier the reader does not know, placed before the last field: it has to be passed
    // over without losing the record.
    writer.WriteInt(999, 5);
    const unsigned char one[1] = {4};
    writer.WriteBlob(kMVChordChunkBaseFret, one, 1);
    writer.EndContainer(kMVChordChunkRecord);
    writer.Close();
    return std::vector<unsigned char>(bytes.Get(), bytes.Get() + bytes.GetSize());
}

TEST(MVChordPresets, CraftedRecordsStayInsideTheDescription)
{
    // Counts are expected to be held between 3 and 12: 200 gives 12 and 0 gives 3. The frets
    // copied are limited by the count, the bytes present and the array. The row with -5 supplies
    // six bytes and expects a full array, so it passes only while the array holds no more than
    // six.
    struct Case {
        int strings, fretBytes;
        bool shortCount;
        unsigned count, fretted;
    } cases[] = {
        {200, 4000, false, 12, sizeof(MVChordInfo::frets)}, // the frets never run past the array
        {0, 2, false, 3, 2},
        {-5, 6, false, 12, sizeof(MVChordInfo::frets)}, // low byte 251
        {4, 12, false, 4, 4},
        {9, 3, true, 6, 3}, // a short count chunk reads as 6
    };
    for (const Case& c : cases) {
        const std::vector<unsigned char> bytes = Crafted(c.strings, c.fretBytes, std::string(100, 'x'), c.shortCount);
        LVector<MVChordInfo> read;
        ASSERT_TRUE(MVParseChordPresets(bytes.data(), bytes.size(), read)) << c.strings;
        ASSERT_EQ(read.GetCount(), 1u);
        const MVChordInfo& info = read[0];
        EXPECT_EQ(info.stringCount, c.count) << c.strings;
        unsigned fretted = 0;
        for (uint8_t f : info.frets)
            fretted += f == 7;
        EXPECT_EQ(fretted, c.fretted) << c.strings;
        // The 100-byte name is cut to 31 bytes, leaving room for the terminating zero in a 32-byte
        // field.
        EXPECT_EQ(std::strlen(info.name), 31u);
        EXPECT_EQ(info.baseFret, 1) << "a short base fret chunk leaves the field";
        // Crafted writes no identifier, so the blank preset's -1 remains.
        EXPECT_EQ(info.id, -1);
    }
    // Not a type-5 container: nothing.
    const unsigned char junk[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    LVector<MVChordInfo> read;
    EXPECT_FALSE(MVParseChordPresets(junk, sizeof junk, read));
    EXPECT_EQ(read.GetCount(), 0u);
    // Cut anywhere: whatever was whole is kept, nothing overruns.
    const std::vector<unsigned char> whole = Crafted(6, 6, "C", false);
    // Starts with empty input and stops one byte short of the full record. The result is not
    // checked, as a cut file may be accepted or refused; at most one record may come out.
    for (uint64_t n = 0; n < whole.size(); ++n) {
        LVector<MVChordInfo> part;
        MVParseChordPresets(whole.data(), n, part);
        EXPECT_LE(part.GetCount(), 1u);
    }
}

TEST(MVChordPresets, SuffixesAlwaysFindAFreeNameWithin31Bytes)
{
    std::vector<std::string> taken = {"Am", "Am-1"};
    // Captures the list by reference, so the later assignment to taken changes what counts as
    // free.
    auto unique = [&](const char* name) {
        for (const std::string& t : taken)
            if (t == name)
                return false;
        return true;
    };
    char name[32] = "Am";
    MVAddChordNameSuffix(name, unique);
    EXPECT_STREQ(name, "Am-2");
    // A full-length name is shortened to make room for the suffix.
    const std::string longName(31, 'L');
    // 29 letters and "-1" fill the 31 bytes exactly, and that name is taken too, so the search
    // must go on to "-2".
    taken = {longName, std::string(29, 'L') + "-1"};
    std::snprintf(name, sizeof name, "%s", longName.c_str());
    MVAddChordNameSuffix(name, unique);
    EXPECT_EQ(std::string(name), std::string(29, 'L') + "-2");
    // Never inside a character: the cut steps back over a two-byte one.
    char out[32];
    // The name is 28 + 2 = 30 bytes, and a two-byte suffix leaves room for 29. Cutting there would
    // split the last character, so 28 are kept.
    MVChordNameWithSuffix((std::string(28, 'a') + "\xc3\xa9").c_str(), 1, out);
    EXPECT_EQ(std::string(out), std::string(28, 'a') + "-1");
    // A null name counts as empty, which leaves the suffix alone.
    MVChordNameWithSuffix(nullptr, 12, out);
    EXPECT_STREQ(out, "-12");
}

TEST(MVChordPresets, TheFilesArePrivateAndReplacedInOneStep)
{
    testsupport::ScratchHome home("MVChordPresetsTest.");
    ASSERT_TRUE(home.Made());
    // Must come before the first load or save, so that the preset paths lead into the scratch
    // folders and the user file is missing at first.
    home.UseOwnXdgFolders();
    LVector<MVChordInfo> none;
    EXPECT_FALSE(MVLoadChordPresets(kMVChordPresetsUser, none)) << "a missing file is no records";
    const MVChordInfo chords[] = {Chord("G7", {3, 2, 0, 0, 0, 1}, 1, -1)};
    ASSERT_TRUE(MVSaveChordPresets(kMVChordPresetsUser, chords, 1));
    char path[260];
    ASSERT_TRUE(MVChordPresetPath(kMVChordPresetsUser, path));
    EXPECT_NE(std::string(path).find("customized.chord"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(path, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The second save finds the file already there and has to replace it; the single record read
    // back shows that nothing was appended.
    ASSERT_TRUE(MVSaveChordPresets(kMVChordPresetsUser, chords, 1));
    LVector<MVChordInfo> read;
    ASSERT_TRUE(MVLoadChordPresets(kMVChordPresetsUser, read));
    ASSERT_EQ(read.GetCount(), 1u);
    EXPECT_TRUE(Same(read[0], chords[0]));
    ASSERT_TRUE(MVChordPresetPath(kMVChordPresetsEdited, path));
    EXPECT_NE(std::string(path).find("cust_pre.chord"), std::string::npos);
    home.Restore();
}

} // namespace
