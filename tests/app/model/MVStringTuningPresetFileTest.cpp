// "user_tuning.prs": the user presets written and read back, the records a
// reader refuses, names kept unique against the built-in list, long names
// cut, and a save that fails leaving the old file as it was.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/model/MVStringTuning.h"
#include "library/core/LSDF.h"
#include "library/core/LStream.h"
#include "library/core/LString.h"

namespace {

// The text puts a space before each note, so expected values start with one: notes 50, 55, 59, 64
// give " D3 G3 B3 E4".
std::string Spn(const MVStringTuningProps& t)
{
    LStringShortTemplate<char> text;
    t.GetNoteSequenceInSPN(text, true);
    return text.GetString();
}

// Follows the list in its own order, which is by name and not by insertion: "b" added before "a"
// comes back as a, b. Expected lists below are therefore written sorted.
std::vector<std::string> UserNames(const MVStringTuningPresets& presets)
{
    std::vector<std::string> names;
    for (const MVStringTuningPreset* p = presets.GetUserPresets(); p; p = p->next)
        names.push_back(p->name);
    return names;
}

// Gives an empty string when the path can't be made, so the callers' later checks fail rather than
// read an unset buffer.
std::string Path()
{
    char path[260];
    return MVStringTuningPresets::GetCustomizedPresetsPath(path) ? path : "";
}

// A file that can't be opened reads as an empty string, so callers that compare contents first
// assert that there are some.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, closed at the end of this statement, so the bytes can be read
    // back as soon as the function returns. It doesn't create folders and reports no failure.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The chunk ids of a file: "id[child child[...]]", nested.
void Dump(LSDFReader<LInputStreamBuffer>& reader, LSDFReaderChunk<LInputStreamBuffer>& chunk, std::string& out)
{
    char id[16];
    std::snprintf(id, sizeof id, "%x", chunk.GetID());
    out += id;
    // A leaf prints as its hex id and a space, a container as its id and brackets with no space
    // after. A name followed by a tuning that holds just a count would be "3482 3400[3403 ]".
    if (!chunk.IsContainer()) {
        chunk.Skip();
        out += " ";
        return;
    }
    out += "[";
    for (LSDFReaderChunkIterator<LInputStreamBuffer> it(reader, chunk); it.IsValid(); it.StartNextChunk())
        Dump(reader, it.GetChunk(), out);
    out += "]";
}

std::string Chunks(const std::string& bytes)
{
    LInputStreamBuffer stream(bytes.data(), bytes.size());
    LSDFReader<LInputStreamBuffer> reader;
    // A refused file gives a text that can't equal a real layout, so a comparison fails with the
    // reason in its message.
    if (!reader.Open(stream, kMVStringTuningFileType))
        return "not type 5";
    std::string out;
    for (LSDFReaderChunkIterator<LInputStreamBuffer> it(reader); it.IsValid(); it.StartNextChunk())
        Dump(reader, it.GetChunk(), out);
    return out;
}

// A chunk of a crafted file.
struct Field {
    enum Kind { Int, Blob, Text };
    uint16_t id;
    Kind kind;
    int32_t value = 0;
    std::string bytes;
};
struct Record {
    std::vector<Field> outer;
    std::vector<Field> tuning;
    // False leaves out the 0x3400 container altogether, which differs from an empty tuning list:
    // that still writes a container with nothing in it.
    bool hasTuning = true;
};

Field Name(const std::string& name) { return {0x3482, Field::Text, 0, name}; }
Field Int(uint16_t id, int32_t value) { return {id, Field::Int, value, ""}; }
Field Notes(std::vector<uint8_t> notes) { return {0x3406, Field::Blob, 0, std::string(notes.begin(), notes.end())}; }

// A tuning the reader accepts: program 24, six strings, 21 frets, notes E2 A2 D3 G3 B3 E4. It has
// no variant (0x3402) and no extra (0x3405), so cases about those must add the field. The count
// stands before the notes, and the reader depends on that.
std::vector<Field> Standard()
{
    return {Int(0x3401, 24), Int(0x3403, 6), Int(0x3404, 21), Notes({40, 45, 50, 55, 59, 64})};
}

void Put(LSDFWriter<LOutputStreamByteArray>& w, const Field& f)
{
    if (f.kind == Field::Int)
        w.WriteInt(f.id, f.value);
    else if (f.kind == Field::Blob)
        w.WriteBlob(f.id, f.bytes.data(), f.bytes.size());
    else
        w.WriteString(f.id, f.bytes.c_str());
}

// Writes the fields exactly in the order and number given, with no checks, so a record can repeat,
// omit or misplace chunks.
std::string File(const std::vector<Record>& records, uint32_t type = kMVStringTuningFileType)
{
    LSizedArray<unsigned char> bytes;
    LOutputStreamByteArray stream(bytes);
    LSDFWriter<LOutputStreamByteArray> w;
    w.Open(stream, type, kMVStringTuningFileVersion);
    w.StartContainer(0x3480);
    for (const Record& r : records) {
        w.StartContainer(0x3481);
        for (const Field& f : r.outer)
            Put(w, f);
        if (r.hasTuning) {
            w.StartContainer(0x3400);
            for (const Field& f : r.tuning)
                Put(w, f);
            w.EndContainer(0x3400);
        }
        w.EndContainer(0x3481);
    }
    w.EndContainer(0x3480);
    // Close must come before bytes is read, because the end of the file is written by then. EXPECT
    // is used since ASSERT can't return from a function with a result.
    EXPECT_TRUE(w.Close());
    return std::string(reinterpret_cast<const char*>(bytes.Get()), bytes.GetSize());
}

// The names are returned even when the read fails, so a caller can see which records were taken in
// before the damage.
std::vector<std::string> Read(const std::string& bytes, bool* ok = nullptr)
{
    MVStringTuningPresets presets;
    const bool read = presets.ReadCustomizedPresets(bytes.data(), bytes.size());
    if (ok)
        *ok = read;
    return UserNames(presets);
}

TEST(MVStringTuningPresetFile, UserPresetsRoundTripInAPrivateFile)
{
    const std::string path = Path();
    ASSERT_NE(path.find("/tuning/user_tuning.prs"), std::string::npos);
    MVStringTuningPresets none;
    // Needs a start with no preset file on disk.
    EXPECT_TRUE(none.LoadCustomizedPresets()) << "no file is no presets";
    EXPECT_TRUE(UserNames(none).empty());

    MVStringTuningPresets first;
    bool exists = false;
    const uint8_t standard[6] = {40, 45, 50, 55, 59, 64};
    ASSERT_TRUE(first.AddPreset("b", MVStringTuningProps(24, 0, 6, 21, 0, standard), exists));
    MVStringTuningProps hidden(25, 1, 6, 17, 3, standard);
    // Narrows six strings to the last four, 50, 55, 59 and 64. Just those four notes reach the
    // file.
    hidden.SetStrings(4);
    ASSERT_TRUE(first.AddPreset("a", hidden, exists));

    const std::string bytes = ReadAll(path);
    // "a" comes first with variant 1 and extra 3, so it has 3402 and 3405. "b" has 0 for both and
    // lacks them.
    EXPECT_EQ(Chunks(bytes), "3480[3481[3482 3400[3401 3402 3403 3404 3405 3406 ]]3481[3482 3400[3401 3403 3404 3406 ]]]")
        << "variant and extra only when not 0, and only the window's notes";
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(std::filesystem::path(path).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the user's own folder";

    MVStringTuningPresets second;
    ASSERT_TRUE(second.Init());
    ASSERT_EQ(UserNames(second), (std::vector<std::string>{"a", "b"}));
    const MVStringTuningPreset* a = second.GetUserPresets();
    // Equality holds although the reread tuning has four notes and hidden was built from six.
    EXPECT_TRUE(a->tuning == hidden);
    EXPECT_EQ(a->tuning.firstString, 0u) << "hidden strings are not kept in the file";
    EXPECT_EQ(Spn(a->tuning), " D3 G3 B3 E4");
    EXPECT_EQ(a->tuning.instrument, 25u);
    EXPECT_EQ(a->tuning.setting, 1u);
    EXPECT_EQ(a->tuning.lowestFret, 3u);
    EXPECT_TRUE(a->tuning.bRising);
    EXPECT_EQ(a->next->tuning.setting, 0u) << "a variant not written reads as 0";
    LSizedArray<unsigned char> again;
    ASSERT_TRUE(second.WriteCustomizedPresets(again));
    // Writing what was read gives the same bytes, so loading and saving again doesn't alter a
    // file.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.Get()), again.GetSize()), bytes);

    // Every change is saved.
    bool builtIn = false;
    // The preset is looked up again under its new name before the update. Once "a" is deleted, "c"
    // is the one left with the four-string tuning, so the last check proves that the update was
    // saved too.
    ASSERT_TRUE(second.RenamePreset(second.FindPreset("b", builtIn), "c"));
    ASSERT_TRUE(second.UpdatePreset(second.FindPreset("c", builtIn), hidden));
    ASSERT_TRUE(second.DeletePreset("a"));
    MVStringTuningPresets third;
    ASSERT_TRUE(third.LoadCustomizedPresets());
    ASSERT_EQ(UserNames(third), (std::vector<std::string>{"c"}));
    EXPECT_EQ(Spn(third.GetUserPresets()->tuning), " D3 G3 B3 E4");
}

TEST(MVStringTuningPresetFile, NamesOfBuiltInOrEarlierPresetsAreDropped)
{
    // Lute and Mandolin are built-in names. The second Theorbo has one string against six, so the
    // string count tells which of the two was kept.
    const std::string bytes = File({{{Name("Lute")}, Standard()},
                                    {{Name("Theorbo")}, Standard()},
                                    {{Name("Theorbo")}, {Int(0x3403, 1), Notes({50})}},
                                    {{Name("Mandolin")}, Standard()}});
    bool ok = false;
    EXPECT_EQ(Read(bytes, &ok), (std::vector<std::string>{"Theorbo"}));
    // Dropping a record for its name doesn't make the read fail.
    EXPECT_TRUE(ok);
    MVStringTuningPresets presets;
    ASSERT_TRUE(presets.ReadCustomizedPresets(bytes.data(), bytes.size()));
    EXPECT_EQ(presets.GetUserPresets()->tuning.stringCount, 6u) << "the first of the name is kept";
    bool builtIn = false;
    const MVStringTuningPreset* lute = presets.FindPreset("Lute", builtIn);
    ASSERT_NE(lute, nullptr);
    EXPECT_TRUE(builtIn);
    // The crafted Lute had 21 frets, so 12 shows that the built-in one wasn't replaced.
    EXPECT_EQ(lute->tuning.highestFret, 12u);
}

TEST(MVStringTuningPresetFile, RecordsTheReaderRefuses)
{
    // Replaces in place, so the order of the chunks stays the same. It does nothing if the id
    // isn't there.
    auto with = [](std::vector<Field> fields, uint16_t id, Field replacement) {
        for (Field& f : fields)
            if (f.id == id)
                f = replacement;
        return fields;
    };
    auto without = [](std::vector<Field> fields, uint16_t id) {
        std::vector<Field> kept;
        for (const Field& f : fields)
            if (f.id != id)
                kept.push_back(f);
        return kept;
    };
    struct Case {
        const char* what;
        Record record;
        bool kept;
    };
    // Thirteen notes to go with a count of 13, so the record is refused for its count and not for
    // a lack of notes.
    const std::vector<uint8_t> thirteen(13, 50);
    // Each case departs from a sound record in one respect. Numbers must fit 0 to 255: variant 255
    // is kept, 256 refused. Chunks may come in another order as long as the count precedes the
    // notes, and a second count is checked as well: 3 after two notes is refused.
    const Case cases[] = {
        {"a sound record", {{Name("x")}, Standard()}, true},
        {"no strings", {{Name("x")}, with(Standard(), 0x3403, Int(0x3403, 0))}, false},
        {"13 strings", {{Name("x")}, with(with(Standard(), 0x3403, Int(0x3403, 13)), 0x3406, Notes(thirteen))}, false},
        {"a negative count", {{Name("x")}, with(Standard(), 0x3403, Int(0x3403, -1))}, false},
        {"no note block", {{Name("x")}, without(Standard(), 0x3406)}, false},
        {"no count", {{Name("x")}, without(Standard(), 0x3403)}, false},
        {"fewer notes than strings", {{Name("x")}, with(Standard(), 0x3406, Notes({40, 45, 50, 55, 59}))}, false},
        {"more notes than strings", {{Name("x")}, with(Standard(), 0x3406, Notes({40, 45, 50, 55, 59, 64, 69}))}, true},
        {"notes before the count", {{Name("x")}, {Notes({40, 45}), Int(0x3403, 2), Int(0x3404, 21)}}, false},
        {"a later count past the notes", {{Name("x")}, {Int(0x3403, 2), Notes({40, 45}), Int(0x3403, 3)}}, false},
        {"another order", {{Name("x")}, {Int(0x3404, 21), Int(0x3403, 2), Notes({40, 45}), Int(0x3401, 24)}}, true},
        {"program 256", {{Name("x")}, with(Standard(), 0x3401, Int(0x3401, 256))}, false},
        {"program -1", {{Name("x")}, with(Standard(), 0x3401, Int(0x3401, -1))}, false},
        {"variant 256", {{Name("x")}, [&] { auto f = Standard(); f.push_back(Int(0x3402, 256)); return f; }()}, false},
        {"variant 255", {{Name("x")}, [&] { auto f = Standard(); f.push_back(Int(0x3402, 255)); return f; }()}, true},
        {"frets 256", {{Name("x")}, with(Standard(), 0x3404, Int(0x3404, 256))}, false},
        {"extra 256", {{Name("x")}, [&] { auto f = Standard(); f.push_back(Int(0x3405, 256)); return f; }()}, false},
        {"notes as a number", {{Name("x")}, with(Standard(), 0x3406, Int(0x3406, 6))}, false},
        {"a count as a block", {{Name("x")}, with(Standard(), 0x3403, Field{0x3403, Field::Blob, 0, std::string("\x06\0\0\0", 4)})}, false},
        {"unknown chunks", {{Name("x"), Int(0x3499, 1)}, [&] { auto f = Standard(); f.insert(f.begin(), Int(0x34aa, 9)); return f; }()}, true},
        {"an empty name", {{Name("")}, Standard()}, false},
        {"no name", {{}, Standard()}, false},
        {"a name as a number", {{Field{0x3482, Field::Int, 7, ""}}, Standard()}, false},
        {"no tuning", {{Name("x")}, {}, false}, false},
    };
    for (const Case& c : cases) {
        // A sound record follows the one under test, so a refusal must neither stop the reading
        // nor make it return false. "ok" sorts before "x" although it is written second.
        const std::string bytes = File({c.record, {{Name("ok")}, Standard()}});
        bool ok = false;
        const std::vector<std::string> names = Read(bytes, &ok);
        EXPECT_TRUE(ok) << c.what;
        const std::vector<std::string> expected = c.kept ? std::vector<std::string>{"ok", "x"} : std::vector<std::string>{"ok"};
        EXPECT_EQ(names, expected) << c.what;
    }

    // What a kept record holds.
    MVStringTuningPresets presets;
    // Count 6 with seven notes: 69 is ignored, and 200 is lowered to 127, which is G9.
    const std::string longer = File({{{Name("x")}, with(Standard(), 0x3406, Notes({40, 45, 50, 55, 59, 200, 69}))}});
    ASSERT_TRUE(presets.ReadCustomizedPresets(longer.data(), longer.size()));
    ASSERT_NE(presets.GetUserPresets(), nullptr);
    EXPECT_EQ(Spn(presets.GetUserPresets()->tuning), " E2 A2 D3 G3 B3 G9") << "the first six, at most note 127";
}

TEST(MVStringTuningPresetFile, LongNamesAreCutAtACharacterBoundary)
{
    // Names hold at most 259 bytes. The two-byte accent would take bytes 259 and 260, so it is
    // dropped whole; cutting at 259 would leave half a UTF-8 character.
    const std::string accented = std::string(258, 'a') + "\xc3\xa9" + "zz";
    const std::string huge(5000, 'b');
    const std::string bytes = File({{{Name(accented)}, Standard()}, {{Name(huge)}, Standard()}});
    const std::vector<std::string> names = Read(bytes);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], std::string(258, 'a')) << "the accent would not fit whole";
    EXPECT_EQ(names[1], std::string(259, 'b'));

    MVStringTuningPresets presets;
    bool exists = false;
    // 257 letters and the two-byte accent make exactly 259 bytes, so nothing is cut. The same
    // limit is tested here through AddPreset.
    ASSERT_TRUE(presets.AddPreset((std::string(257, 'c') + "\xc3\xa9").c_str(), presets.GetBuiltInPresets()->tuning,
                                  exists));
    EXPECT_EQ(std::string(presets.GetUserPresets()->name), std::string(257, 'c') + "\xc3\xa9");
}

TEST(MVStringTuningPresetFile, DamagedOrForeignFilesReadAsFalse)
{
    const std::string good = File({{{Name("x")}, Standard()}});
    // Set to true before each read, so a false left by the previous one can't satisfy the check.
    bool ok = true;
    EXPECT_EQ(Read(good.substr(0, good.size() - 4), &ok), (std::vector<std::string>{"x"}))
        << "what was read before the damage stays";
    EXPECT_FALSE(ok) << "no trailer";
    ok = true;
    // Five bytes fewer than above, and now the record itself is incomplete, so no name is
    // returned.
    EXPECT_TRUE(Read(good.substr(0, good.size() - 9), &ok).empty());
    EXPECT_FALSE(ok) << "cut short";
    ok = true;
    EXPECT_TRUE(Read(File({{{Name("x")}, Standard()}}, 4), &ok).empty());
    EXPECT_FALSE(ok) << "another file type";
    ok = true;
    Read("", &ok);
    EXPECT_FALSE(ok);

    // From disk: a damaged file is false, the built-in presets stay.
    const std::string path = Path();
    WriteAll(path, good.substr(0, good.size() - 4));
    MVStringTuningPresets presets;
    // Also shows that the damaged file was really written, since a missing file would load as
    // true.
    EXPECT_FALSE(presets.Init());
    EXPECT_NE(presets.GetBuiltInPresets(), nullptr);
    // The file must go first, because a folder can't be created over it.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_FALSE(presets.LoadCustomizedPresets()) << "a folder in the file's place";
}

TEST(MVStringTuningPresetFile, AFailedSaveLeavesTheOldFileWhole)
{
    MVStringTuningPresets presets;
    bool exists = false;
    ASSERT_TRUE(presets.AddPreset("kept", presets.GetBuiltInPresets()->tuning, exists));
    const std::string path = Path();
    const std::string before = ReadAll(path);
    ASSERT_FALSE(before.empty());

    // Another reader holds the file: the save is refused at once.
    const int held = open(path.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    // flock locks belong to the open file, not to the process, so this one conflicts with the
    // save's own descriptor even within one program.
    ASSERT_EQ(flock(held, LOCK_SH), 0);
    EXPECT_FALSE(presets.AddPreset("new", presets.GetBuiltInPresets()->tuning, exists));
    // False here tells a failed save from a name already taken, as AddPreset returns false in this
    // case too.
    EXPECT_FALSE(exists);
    EXPECT_EQ(UserNames(presets), (std::vector<std::string>{"kept", "new"})) << "memory keeps the change";
    EXPECT_EQ(ReadAll(path), before);
    // Closing the only descriptor releases the lock, which the save further down needs.
    close(held);
    std::vector<std::string> entries;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        entries.push_back(e.path().filename().string());
    // The order of a directory listing is unspecified, but with a single entry expected it doesn't
    // matter.
    EXPECT_EQ(entries, (std::vector<std::string>{"user_tuning.prs"})) << "no temporary left behind";

    // With the lock gone, a plain save writes the preset that so far was just in memory.
    EXPECT_TRUE(presets.SaveCustomizedPresets());
    MVStringTuningPresets reread;
    ASSERT_TRUE(reread.LoadCustomizedPresets());
    EXPECT_EQ(UserNames(reread), (std::vector<std::string>{"kept", "new"}));
}

} // namespace
