// The standard MIDI file reader and writer on files spelled out byte by
// byte: how chunks become tracks, running status, the refusals, events cut
// by their chunk's end, and what the writer puts where.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "library/midi/LMidiFile.h"
#include "tests/library/midi/LMidiFileFixtures.h"

using namespace midifixture;

namespace {

std::string Saved(LMidiFile& file)
{
    LMidiFileOutput out;
    EXPECT_TRUE(file.SaveToMemory(out));
    return std::string(reinterpret_cast<const char*>(out.GetBytes()), out.GetSize());
}

class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/LMidiFileTest.XXXXXX";
        m_path = mkdtemp(pattern);
    }
    ~TempFolder() { std::system(("rm -rf '" + m_path + "'").c_str()); }
    std::string Path(const char* name) const { return m_path + "/" + name; }
    int CountEntries() const
    {
        int n = 0;
        if (DIR* dir = opendir(m_path.c_str())) {
            while (dirent* e = readdir(dir))
                n += std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..");
            closedir(dir);
        }
        return n;
    }

private:
    std::string m_path;
};

std::string ReadAll(const std::string& path)
{
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

} // namespace

TEST(LMidiFileRead, ConductorChunkGivesNoTrackButItsNameAndMeta)
{
    const std::string conductor = Meta(0, 3, "Score title") + Meta(0, 0x51, Bytes({0x07, 0xA1, 0x20})) +
                                  Meta(0, 0x58, Bytes({3, 2, 24, 8})) + Meta(0, 0x59, Bytes({0xFD, 1})) +
                                  Meta(0, 2, "(c) notice") + EndOfTrack();
    const std::string notes = Bytes({0x00, 0x91, 60, 100, 0x60, 0x81, 60, 0}) + EndOfTrack();
    {
        LMidiFile file;
        ASSERT_TRUE(LoadExact(file, Header(1, 2, 96) + Chunk(conductor) + Chunk(notes)));
        EXPECT_EQ(file.GetNumTracks(), 1u);
        EXPECT_EQ(DumpEvents(file), "0: 0 91 60 100; 96 81 60 0;\n");
        EXPECT_STREQ(file.name, "Score title");
        EXPECT_STREQ(file.GetTrack(0)->name, "Score title");
        EXPECT_STREQ(file.notice, "(c) notice");
        EXPECT_EQ(file.format, 1);
        EXPECT_EQ(file.GetTimeDivision(), 96u);
        EXPECT_EQ(DumpMeta(file), "tempo 0 500000\nmeter 0 3 2 24 8\nkey 0 -3 1\n");
    }
    {
        LMidiFile file;
        ASSERT_TRUE(LoadExact(file, Header(1, 2, 96) + Chunk(conductor) + Chunk(Meta(0, 3, "Piano") + notes)));
        EXPECT_STREQ(file.name, "Score title");
        EXPECT_STREQ(file.GetTrack(0)->name, "Piano");
    }
}

TEST(LMidiFileRead, FormatZeroBecomesOneTrackPerChannel)
{
    const std::string body = Meta(0, 3, "Zero") + Bytes({0x00, 0x90, 60, 90, 0x00, 0x99, 36, 100, 0x10, 0x89, 36,
                                                         0, 0x00, 0x80, 60, 0}) +
                             EndOfTrack();
    LMidiFile file;
    ASSERT_TRUE(LoadExact(file, Header(0, 1, 480) + Chunk(body)));
    ASSERT_EQ(file.GetNumTracks(), 10u);
    EXPECT_EQ(DumpEvents(file), "0: 0 90 60 90; 16 80 60 0;\n1:\n2:\n3:\n4:\n5:\n6:\n7:\n8:\n9: 0 99 36 100; 16 89 36 0;\n");
    EXPECT_STREQ(file.GetTrack(0)->name, "Zero");
    EXPECT_STREQ(file.name, "Zero");
    EXPECT_EQ(file.format, 0);
}

TEST(LMidiFileRead, RunningStatus)
{
    // Across a meta event, with a first data byte of 0, and for a
    // two-byte message.
    const std::string one = Bytes({0x00, 0x90, 60, 100, 0x05, 62, 101}) + Meta(0, 1, "text") +
                            Bytes({0x05, 0, 0, 0x00, 0xB2, 0, 7, 0x01, 0, 8, 0x01, 0xC2, 5, 0x01, 6}) + EndOfTrack();
    // A new chunk starts without running status: its lone data byte is
    // skipped, not read as a note of the other chunk's status.
    const std::string two = Bytes({0x00, 61, 0x00, 0xC0, 9}) + EndOfTrack();
    LMidiFile file;
    ASSERT_TRUE(LoadExact(file, Header(1, 2, 480) + Chunk(one) + Chunk(two)));
    EXPECT_EQ(DumpEvents(file), "0: 0 90 60 100; 5 90 62 101; 10 90 0 0; 10 B2 0 7; 11 B2 0 8; 12 C2 5 0; 13 C2 6 0;\n"
                                "1: 0 C0 9 0;\n");
}

TEST(LMidiFileRead, ChunkCounts)
{
    const std::string notes = Chunk(Bytes({0x00, 0x90, 60, 1}) + EndOfTrack());
    {
        // Three announced, two there: the two load.
        LMidiFile file;
        EXPECT_TRUE(LoadExact(file, Header(1, 3, 480) + notes + notes));
        EXPECT_EQ(file.GetNumTracks(), 2u);
    }
    {
        // One announced, two there: the second is never read.
        LMidiFile file;
        EXPECT_TRUE(LoadExact(file, Header(1, 1, 480) + notes + notes));
        EXPECT_EQ(file.GetNumTracks(), 1u);
    }
    {
        // Announced chunks cost nothing until they are there.
        LMidiFile file;
        EXPECT_TRUE(LoadExact(file, Header(1, 0xFFFF, 480) + notes));
        EXPECT_EQ(file.GetNumTracks(), 1u);
    }
}

TEST(LMidiFileRead, Refusals)
{
    const std::string notes = Chunk(Bytes({0x00, 0x90, 60, 1}) + EndOfTrack());
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"short header", Header(1, 1, 480).substr(0, 13)},
        {"not a MIDI file", "RIFF" + Header(1, 1, 480).substr(4) + notes},
        {"bytes before the header", Bytes({0}) + Header(1, 1, 480) + notes},
        {"header of length 7", "MThd" + BE32(7) + BE16(1) + BE16(1) + BE16(480) + Bytes({0}) + notes},
        {"format 2", Header(2, 1, 480) + notes},
        {"SMPTE division", Header(1, 1, 0xE728) + notes},
        {"division 0", Header(1, 1, 0) + notes},
        {"division 0, format 0", Header(0, 1, 0) + notes},
        {"other chunk before the tracks", Header(1, 2, 480) + Chunk("abc", "XFIH") + notes},
        {"format 0 without a track chunk", Header(0, 1, 480)},
        {"chunk header of 5 bytes", Header(1, 2, 480) + notes + "MTrk" + Bytes({0})},
        {"chunk longer than the file", Header(1, 1, 480) + "MTrk" + BE32(0xFFFFFFF0) + Bytes({0x00, 0x90, 60, 1})},
        {"format 0 chunk longer than the file", Header(0, 1, 480) + "MTrk" + BE32(100) + Bytes({0x00, 0x90, 60, 1})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LMidiFile file;
        EXPECT_FALSE(LoadExact(file, c.bytes));
        EXPECT_NE(file.loadError[0], 0);
    }
}

TEST(LMidiFileRead, NothingIsReadPastTheChunkEnd)
{
    // Each body is the last bytes of its chunk; what it starts is dropped
    // and the events before it stay. The next chunk is read from where the
    // chunk's length says it ends.
    const std::string before = Bytes({0x00, 0x90, 60, 100});
    // What was lost is told with its track and the byte of the file where
    // the cut event starts (the chunk's data from byte 22, the tail from
    // byte 26).
    const struct {
        const char* what;
        std::string tail;
        std::string told;
    } cases[] = {
        {"note cut after its key", Bytes({0x00, 0x90, 62}), "the channel message at byte 27 is cut off"},
        {"running-status note cut", Bytes({0x00, 62}), "the channel message at byte 27 is cut off"},
        {"delta cut", Bytes({0x81, 0x80}), "the delta time at byte 26 is cut off"},
        {"meta length past the end", Bytes({0x00, 0xFF, 0x03, 0x20}) + "abc",
         "the meta event at byte 27 says 32 bytes, more than its track holds"},
        {"meta length cut", Bytes({0x00, 0xFF, 0x03, 0x81}), "the meta event at byte 27 is cut off"},
        {"meta type cut", Bytes({0x00, 0xFF}), "the meta event at byte 27 is cut off"},
        {"tempo cut", Bytes({0x00, 0xFF, 0x51, 0x03, 0x07}), "the meta event at byte 27 says 3 bytes"},
        {"system exclusive past the end", Bytes({0x00, 0xF0, 0x7F, 1, 2}),
         "the system-exclusive event at byte 27 says 127 bytes"},
        {"system message cut", Bytes({0x00, 0xF2}), "the system message at byte 27 is cut off"},
        {"delta of four bytes cut", Bytes({0xFF, 0xFF, 0xFF, 0xFF}), "the delta time at byte 26 is cut off"},
    };
    const std::string next = Chunk(Bytes({0x00, 0x91, 64, 50}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LMidiFile file;
        ASSERT_TRUE(LoadExact(file, Header(1, 2, 480) + Chunk(before + c.tail) + next));
        EXPECT_EQ(DumpEvents(file), "0: 0 90 60 100;\n1: 0 91 64 50;\n");
        EXPECT_TRUE(file.tempos.IsEmpty());
        EXPECT_EQ(std::string(file.loadWarning).rfind(std::string("track 1: ") + c.told, 0), 0u) << file.loadWarning;
        LMidiFile zero;
        ASSERT_TRUE(LoadExact(zero, Header(0, 1, 480) + Chunk(before + c.tail)));
        EXPECT_EQ(DumpEvents(zero), "0: 0 90 60 100;\n");
        EXPECT_EQ(std::string(zero.loadWarning).rfind(std::string("track 1: ") + c.told, 0), 0u) << zero.loadWarning;
        // Without a note before it the damage is the reason of a refusal.
        LMidiFile empty;
        EXPECT_FALSE(LoadExact(empty, Header(0, 1, 480) + Chunk(c.tail)));
        EXPECT_EQ(std::string(empty.loadError).rfind("track 1: the ", 0), 0u) << empty.loadError;
    }
    // A data byte before any status is skipped, and told; alone it is a
    // refusal.
    LMidiFile stray;
    EXPECT_FALSE(LoadExact(stray, Header(0, 1, 480) + Chunk(Bytes({0x00, 62, 0x00, 0xFF, 0x2F, 0x00}))));
    EXPECT_STREQ(stray.loadError, "track 1: the data byte at byte 23 has no status before it and was skipped");
    // A whole file says nothing.
    LMidiFile whole;
    ASSERT_TRUE(LoadExact(whole, Header(1, 2, 480) + Chunk(before + EndOfTrack()) + next));
    EXPECT_STREQ(whole.loadWarning, "");
}

// Tracks the header announces and the file does not hold: none is a
// refusal, some are read with the count told.
TEST(LMidiFileRead, MissingTracksAreTold)
{
    const std::string notes = Chunk(Bytes({0x00, 0x90, 60, 1}) + EndOfTrack());
    LMidiFile none;
    EXPECT_FALSE(LoadExact(none, Header(1, 3, 480)));
    EXPECT_STREQ(none.loadError, "the file says 3 tracks and holds none");
    LMidiFile some;
    ASSERT_TRUE(LoadExact(some, Header(1, 3, 480) + notes));
    EXPECT_STREQ(some.loadWarning, "the file says 3 tracks and holds 1");
    EXPECT_EQ(some.GetNumTracks(), 1u);
    // A conductor chunk alone holds no note: nothing is left to open.
    LMidiFile conductor;
    EXPECT_FALSE(LoadExact(conductor, Header(1, 3, 480) + Chunk(Bytes({0x00, 0xFF, 0x51, 0x03, 7, 0xA1, 0x20}))));
    EXPECT_STREQ(conductor.loadError, "the file says 3 tracks and holds 1");
}

TEST(LMidiFileRead, ANumberOfMoreThanFourBytesRefusesTheFileWithItsPosition)
{
    // Not clamped and not the end of the track: the events after it would
    // be lost without a word. The position is the number's first byte.
    const std::string before = Bytes({0x00, 0x90, 60, 100});
    const struct {
        const char* what;
        std::string tail;
        size_t into; // the number's offset in the tail
    } cases[] = {
        {"delta of five bytes", Bytes({0x80, 0x80, 0x80, 0x80, 0x00, 0x00, 0x80, 60, 0}), 0},
        {"large delta of five bytes", Bytes({0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x80, 60, 0}), 0},
        {"delta of five bytes at the chunk's end", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 0},
        {"meta length of five bytes", Bytes({0x00, 0xFF, 0x01, 0x80, 0x80, 0x80, 0x80, 0x01, 'x', 0x00, 0x80, 60, 0}),
         3},
        {"system exclusive length of five bytes",
         Bytes({0x00, 0xF0, 0x80, 0x80, 0x80, 0x80, 0x01, 0xF7, 0x00, 0x80, 60, 0}), 2},
    };
    const std::string next = Chunk(Bytes({0x00, 0x91, 64, 50}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // In the second chunk of a format-1 file, and in a format-0 file.
        const std::string first = Chunk(Bytes({0x00, 0x91, 64, 50}));
        const std::string one = Header(1, 2, 480) + first + Chunk(before + c.tail);
        const std::string zero = Header(0, 1, 480) + Chunk(before + c.tail);
        for (const std::string& bytes : {one, zero}) {
            LMidiFile file;
            EXPECT_FALSE(LoadExact(file, bytes));
            const size_t at = bytes.size() - c.tail.size() + c.into;
            EXPECT_STREQ(file.loadError,
                         ("a variable-length number of more than 4 bytes at byte " + std::to_string(at)).c_str());
        }
    }
    LMidiFile good;
    ASSERT_TRUE(LoadExact(good, Header(1, 1, 480) + next));
    EXPECT_STREQ(good.loadError, "");
}

TEST(LMidiFileRead, FourByteNumbersAreTheLongestRead)
{
    LMidiFile file;
    ASSERT_TRUE(LoadExact(file, Header(1, 1, 480) + Chunk(Bytes({0x00, 0x90, 60, 100, 0x81, 0x80, 0x80, 0x00, 0x80, 60, 0}))));
    EXPECT_EQ(DumpEvents(file), "0: 0 90 60 100; 2097152 80 60 0;\n");
}

namespace {

// The bytes this process has read through read(2) and its kin.
uint64_t BytesReadSoFar()
{
    FILE* f = std::fopen("/proc/self/io", "r");
    if (!f)
        return 0;
    char line[128];
    unsigned long long n = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "rchar: %llu", &n) == 1)
            break;
    std::fclose(f);
    return n;
}

} // namespace

TEST(LMidiFileRead, AFileOverTheCapIsRefusedByItsSize)
{
    TempFolder folder;
    const std::string path = folder.Path("huge.mid");
    // Sparse: 8 GiB that take no room, starting as a valid file.
    const std::string start = Header(1, 1, 480) + Chunk(Bytes({0x00, 0x90, 60, 1}));
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(start.data(), 1, start.size(), f);
        std::fclose(f);
    }
    ASSERT_EQ(truncate(path.c_str(), 8ll << 30), 0);
    const uint64_t before = BytesReadSoFar();
    ASSERT_GT(before, 0u) << "no /proc/self/io";
    LMidiFile file;
    EXPECT_FALSE(file.Load(path.c_str()));
    LProcessInterfaceVoid process;
    EXPECT_EQ(file.ProcessLoad(process, path.c_str()), LProcessResultFailed);
    // Not a byte of the file: the reads above are its own and the proc file's.
    EXPECT_LT(BytesReadSoFar() - before, 64u * 1024);
}

TEST(LMidiFileRead, OddEventsAndTexts)
{
    const std::string body =
        Bytes({0x00, 0xF0, 0x03, 1, 2, 0xF7}) +                       // system exclusive, skipped
        Bytes({0x00, 0xF2, 0x10}) +                                    // other system message, two bytes
        Meta(0, 0x51, Bytes({0, 0, 0})) +                              // tempo 0: not kept
        Meta(0, 0x51, Bytes({0x0F})) +                                 // tempo too short: not kept
        Meta(0, 0x58, Bytes({4, 2})) +                                 // meter too short
        Meta(0, 3, std::string("Na\0me", 5)) +                         // up to the zero byte
        Meta(0, 0x7F, "sequencer") +                                   // other meta, skipped
        Bytes({0x00, 0x90, 0x3C, 0xC0}) +                              // a data byte with its top bit set
        Bytes({0x00, 0xE0, 0x00, 0x40}) + EndOfTrack();
    LMidiFile file;
    ASSERT_TRUE(LoadExact(file, Header(1, 1, 480) + Chunk(body)));
    EXPECT_EQ(DumpEvents(file), "0: 0 90 60 64; 0 E0 0 64;\n");
    EXPECT_EQ(DumpMeta(file), "");
    EXPECT_STREQ(file.GetTrack(0)->name, "Na");

    // A text of more than 259 characters is cut there.
    LMidiFile longName;
    ASSERT_TRUE(LoadExact(longName, Header(1, 1, 480) + Chunk(Meta(0, 3, std::string(400, 'x')) +
                                                               Bytes({0x00, 0x90, 60, 1}))));
    EXPECT_EQ(std::string(longName.GetTrack(0)->name), std::string(259, 'x'));
}

TEST(LMidiFileRead, LoadingAgainStartsFromAnEmptySong)
{
    LMidiFile file;
    ASSERT_TRUE(LoadExact(file, Header(1, 1, 480) + Chunk(Meta(0, 0x51, Bytes({1, 2, 3})) +
                                                           Bytes({0x00, 0x90, 60, 1, 0x00, 0x91, 60, 1}))));
    ASSERT_TRUE(LoadExact(file, Header(1, 1, 96) + Chunk(Bytes({0x00, 0x92, 61, 2}))));
    EXPECT_EQ(DumpEvents(file), "0: 0 92 61 2;\n");
    EXPECT_EQ(DumpMeta(file), "");
    EXPECT_EQ(file.GetTimeDivision(), 96u);
}

TEST(LMidiFileRead, ProcessLoadReportsAndStops)
{
    class Process : public LProcessInterfaceVoid {
    public:
        bool IsToStop() override { return ++asked > stopAfter; }
        void SetProgress(double fraction) override { last = fraction; ++reports; }
        int asked = 0;
        int stopAfter = 1000000;
        int reports = 0;
        double last = -1;
    };
    TempFolder folder;
    const std::string path = folder.Path("song.mid");
    std::string events;
    for (int i = 0; i < 50; ++i)
        events += Bytes({0x01, 0x90, 60, 1});
    for (int format : {0, 1}) {
        SCOPED_TRACE(format);
        FILE* f = std::fopen(path.c_str(), "wb");
        const std::string bytes = Header(format, 1, 480) + Chunk(events);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        LMidiFile file;
        Process all;
        EXPECT_EQ(file.ProcessLoad(all, path.c_str()), LProcessResultDone);
        EXPECT_EQ(file.GetTrack(0)->count, 50u);
        EXPECT_GT(all.reports, 0);
        EXPECT_LT(all.last, 1.0);
        Process stop;
        stop.stopAfter = 0;
        EXPECT_EQ(file.ProcessLoad(stop, path.c_str()), LProcessResultStopped);
    }
    LMidiFile file;
    Process process;
    EXPECT_EQ(file.ProcessLoad(process, folder.Path("missing.mid").c_str()), LProcessResultFailed);
    EXPECT_FALSE(file.Load(folder.Path("missing.mid").c_str()));
    EXPECT_FALSE(file.Load(folder.Path("").c_str())); // a folder
}

TEST(LMidiFileWrite, TempoTrackPutsTheMeterBeforeTheTempo)
{
    LMidiFile file;
    file.SetTimeDivision(480);
    file.AppendTempo(LMidiTempoEvent(0, 500000));
    file.timeSignatures.AddTail(new LMidiTimeSignatureEvent(0, 3, 2, 24, 8));
    file.AppendTempo(LMidiTempoEvent(960, 250000));
    file.keySignatures.AddTail(new LMidiKeySignatureEvent(0, 2, 0));
    file.GetTrack(0)->AppendEvent(LMidiEvent(0, 0xC0, 5, 0));
    file.GetTrack(0)->AppendEvent(LMidiEvent(10, 0x90, 60, 100));
    LMidiEvent hidden(20, 0x90, 61, 100);
    hidden.marker = 1;
    file.GetTrack(0)->AppendEvent(hidden);
    file.GetTrack(0)->AppendEvent(LMidiEvent(500, 0x80, 60, 0));
    const std::string tempo = Bytes({0x00, 0xFF, 0x58, 0x04, 3, 2, 24, 8, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                                     0x87, 0x40, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90}) +
                              EndOfTrack();
    // Full status bytes every time, no running status; the marked event
    // is left out.
    const std::string track = Bytes({0x00, 0xC0, 5, 0x0A, 0x90, 60, 100, 0x83, 0x6A, 0x80, 60, 0}) + EndOfTrack();
    EXPECT_EQ(Saved(file), Header(1, 2, 480) + Chunk(tempo) + Chunk(track));
}

TEST(LMidiFileWrite, TextsAndTheirLengths)
{
    LMidiFile file;
    file.SetTimeDivision(96);
    std::strcpy(file.notice, "notice");
    std::strcpy(file.name, "Song");
    const std::string longName(200, 'n');
    std::strcpy(file.GetTrack(0)->name, longName.c_str());
    const std::string bytes = Saved(file);
    EXPECT_EQ(bytes, Header(1, 2, 96) + Chunk(Meta(0, 2, "notice") + Meta(0, 3, "Song") + EndOfTrack()) +
                         Chunk(Bytes({0x00, 0xFF, 0x03, 0x81, 0x48}) + longName + EndOfTrack()));
    LMidiFileOutput empty;
    EXPECT_EQ(LMidiFile::WriteMetaText(empty, 1, ""), 0u);
    EXPECT_EQ(empty.GetSize(), 0u);
    // The conductor chunk names no track of its own: the long name goes
    // back to the one track, the song name stays as it was.
    LMidiFile again;
    ASSERT_TRUE(LoadExact(again, bytes));
    EXPECT_EQ(again.GetNumTracks(), 0u);
    EXPECT_STREQ(again.name, "Song");
    EXPECT_STREQ(again.notice, "notice");
    file.GetTrack(0)->AppendEvent(LMidiEvent(0, 0x90, 60, 1));
    ASSERT_TRUE(LoadExact(again, Saved(file)));
    ASSERT_EQ(again.GetNumTracks(), 1u);
    EXPECT_EQ(std::string(again.GetTrack(0)->name), longName);
}

TEST(LMidiFileWrite, SaveAndLoadReversesTrackNumbersAndDropsKeys)
{
    LMidiFile file;
    file.SetTimeDivision(240);
    file.SetNumTracks(3);
    for (int t = 0; t < 3; ++t) {
        file.GetTrack(t)->AppendEvent(LMidiEvent(t * 10, 0x90 | t, 60 + t, 100));
        std::snprintf(file.GetTrack(t)->name, 260, "track %d", t);
    }
    file.keySignatures.AddTail(new LMidiKeySignatureEvent(0, -2, 0));
    LMidiFile again;
    ASSERT_TRUE(LoadExact(again, Saved(file)));
    EXPECT_EQ(DumpEvents(again), "0: 20 92 62 100;\n1: 10 91 61 100;\n2: 0 90 60 100;\n");
    EXPECT_STREQ(again.GetTrack(0)->name, "track 2");
    EXPECT_TRUE(again.keySignatures.IsEmpty());
}

TEST(LMidiFileWrite, TimesAreKeptWhateverTheOrderAndGap)
{
    LMidiFile file;
    file.SetTimeDivision(480);
    // Tempo lists filled from several chunks are out of order; a gap of
    // more than four bytes of delta still lands on its tick.
    file.AppendTempo(LMidiTempoEvent(960, 400000));
    file.AppendTempo(LMidiTempoEvent(0, 500000));
    file.timeSignatures.AddTail(new LMidiTimeSignatureEvent(480, 2, 2));
    file.GetTrack(0)->AppendEvent(LMidiEvent(0, 0x90, 60, 1));
    file.GetTrack(0)->AppendEvent(LMidiEvent(0x30000000, 0x80, 60, 0));
    file.GetTrack(0)->AppendEvent(LMidiEvent(0x7FFFFFFF, 0x90, 61, 1));
    LMidiFile again;
    ASSERT_TRUE(LoadExact(again, Saved(file)));
    EXPECT_EQ(DumpEvents(again), "0: 0 90 60 1; 805306368 80 60 0; 2147483647 90 61 1;\n");
    EXPECT_EQ(DumpMeta(again), "tempo 0 500000\ntempo 960 400000\nmeter 480 2 2 24 8\n");
}

TEST(LMidiFileWrite, SongsNoReaderCouldTakeAreRefused)
{
    TempFolder folder;
    for (uint32_t division : {0u, 0x8000u, 0x10000u}) {
        SCOPED_TRACE(division);
        LMidiFile file;
        file.SetTimeDivision(division);
        LMidiFileOutput out;
        EXPECT_FALSE(file.SaveToMemory(out));
        EXPECT_FALSE(file.Save(folder.Path("refused.mid").c_str()));
    }
    EXPECT_EQ(folder.CountEntries(), 0);
    LMidiFile file;
    EXPECT_FALSE(file.Save(folder.Path("missing/x.mid").c_str()));
    EXPECT_FALSE(file.Save(static_cast<const char*>(nullptr)));
}

TEST(LMidiFileWrite, FailedWriteLeavesTheOldFileAndNoTemporary)
{
    TempFolder folder;
    const std::string path = folder.Path("song.mid");
    LMidiFile small;
    small.SetTimeDivision(480);
    small.GetTrack(0)->AppendEvent(LMidiEvent(0, 0x90, 60, 1));
    ASSERT_TRUE(small.Save(path.c_str()));
    const std::string before = ReadAll(path);
    ASSERT_FALSE(before.empty());
    LMidiFile other;
    ASSERT_TRUE(other.Load(path.c_str()));
    EXPECT_EQ(DumpEvents(other), "0: 0 90 60 1;\n");

    // A full disk, as a file size limit: every write past it fails.
    LMidiFile large;
    large.SetTimeDivision(480);
    for (int i = 0; i < 20000; ++i)
        large.GetTrack(0)->AppendEvent(LMidiEvent(i, 0x90, 60, 1));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(large.Save(path.c_str()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a save past the size limit reported success";
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(folder.CountEntries(), 1);

    // Through a descriptor: a short write is a failure too.
    const int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        LWriteFileRef full(fd);
        EXPECT_FALSE(large.Save(full));
        close(fd);
    }
}
