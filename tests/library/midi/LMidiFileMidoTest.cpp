// The standard MIDI file reader and writer against a second implementation:
// files written by python3-mido load to exactly the events mido reads back
// from them, files we save read back in mido with our events, and times
// agree with mido's tick-to-second conversion within a millisecond.
// Skipped where python3-mido is not installed (tools/install-deps.sh).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "library/midi/LMidiFile.h"
#include "tests/library/midi/LMidiFileFixtures.h"
#include "tests/support/ToolPath.h"

using namespace midifixture;

namespace {

// Prefers the system interpreter, since a distribution's python3-mido package installs for that
// one and another python3 earlier on the PATH may not see it. The bare name is the fallback.
std::string Python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

std::string Script()
{
    // The source tree's root is what stands before the last "/tests/library/midi/" in this file's
    // compiled path, so the build must pass a path with a directory before "tests".
    std::string source(__FILE__);
    return source.substr(0, source.rfind("/tests/library/midi/")) + "/tests/tools/mido_midi.py";
}

struct MidoEvent {
    int track, tick, status, data1, data2;
};
struct MidoMeta {
    int track, tick, type;
    std::string hex;
};
// What the script's dump mode prints, sorted by kind of line. The type stays -1 when no H line
// came, which matches no format the tests expect; seconds pairs a tick with mido's time for it.
struct MidoDump {
    int type = -1, division = 0, tracks = 0;
    std::vector<MidoEvent> events;
    std::vector<MidoMeta> meta;
    std::vector<std::pair<int, double>> seconds;
};

// A failed run is recorded with EXPECT, because ASSERT cannot be used in a function that returns a
// value. The caller then gets whatever was parsed, and its own comparisons go on from there.
MidoDump Dump(const std::string& path)
{
    MidoDump dump;
    const testsupport::ProgramRun run = testsupport::RunProgram({Python(), Script(), "dump", path});
    EXPECT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "H") {
            in >> dump.type >> dump.division >> dump.tracks;
        } else if (kind == "E") {
            MidoEvent e;
            in >> e.track >> e.tick >> e.status >> e.data1 >> e.data2;
            dump.events.push_back(e);
        } else if (kind == "M") {
            // A meta event without data leaves hex empty, which ExpectedMeta reads as zero bytes.
            MidoMeta m;
            in >> m.track >> m.tick >> m.type >> m.hex;
            dump.meta.push_back(m);
        } else if (kind == "S") {
            std::pair<int, double> s;
            in >> s.first >> s.second;
            dump.seconds.push_back(s);
        }
    }
    return dump;
}

// Must stay character for character what DumpEvents prints for one event, leading space included,
// since the tests compare whole strings. The track is left out; callers group by it themselves.
std::string EventText(const MidoEvent& e)
{
    char text[64];
    std::snprintf(text, sizeof text, " %d %02X %d %d;", e.tick, e.status, e.data1, e.data2);
    return text;
}

// What our reader must make of the file: one track per channel for format
// 0, one per chunk with channel messages for format 1.
std::string ExpectedLoadedEvents(const MidoDump& dump)
{
    std::map<int, std::string> byKey;
    std::vector<int> order;
    int highest = -1;
    for (const MidoEvent& e : dump.events) {
        // Format 0 is split by the low four bits of the status, so 0x99 goes to key 9. Otherwise
        // the key is the chunk's number in the file.
        const int key = dump.type == 0 ? (e.status & 0x0F) : e.track;
        if (!byKey.count(key))
            order.push_back(key);
        byKey[key] += EventText(e);
        highest = std::max(highest, key);
    }
    std::string out;
    if (dump.type == 0) {
        // Channels without events below the highest one still give an empty line: events on 0 and
        // 9 alone make ten lines. With no events at all, a single "0:" remains.
        for (int c = 0; c <= std::max(highest, 0); ++c)
            out += std::to_string(c) + ":" + byKey[c] + "\n";
    } else {
        // Tracks are renumbered in the order their chunks first show an event. If chunk 0 has only
        // meta events and chunks 1 and 2 have notes, those two become tracks 0 and 1.
        for (size_t t = 0; t < order.size(); ++t)
            out += std::to_string(t) + ":" + byKey[order[t]] + "\n";
    }
    return out;
}

// Collects the three kinds apart because DumpMeta prints all tempos, then all meters, then all
// keys, whatever their order in the file.
std::string ExpectedMeta(const MidoDump& dump)
{
    std::string tempos, meters, keys;
    char line[96];
    for (const MidoMeta& m : dump.meta) {
        unsigned bytes[4] = {};
        // Takes up to four bytes of two hex digits each; the bound on 2 * i + 1 makes sure both
        // digits are there.
        for (size_t i = 0; i < 4 && 2 * i + 1 < m.hex.size(); ++i)
            bytes[i] = std::stoul(m.hex.substr(2 * i, 2), nullptr, 16);
        if (m.type == 0x51) {
            // The tempo is a big-endian 24-bit number of microseconds per quarter note: 07 A1 20
            // gives 500000.
            std::snprintf(line, sizeof line, "tempo %d %u\n", m.tick, (bytes[0] << 16) | (bytes[1] << 8) | bytes[2]);
            tempos += line;
        } else if (m.type == 0x58) {
            std::snprintf(line, sizeof line, "meter %d %u %u %u %u\n", m.tick, bytes[0], bytes[1], bytes[2], bytes[3]);
            meters += line;
        } else if (m.type == 0x59) {
            // The count of sharps or flats is signed: byte 0xFD is 253 unsigned, and -3, three
            // flats, through int8_t.
            std::snprintf(line, sizeof line, "key %d %d %u\n", m.tick, int(int8_t(bytes[0])), bytes[1]);
            keys += line;
        }
    }
    return tempos + meters + keys;
}

void ExpectTimesAsMido(LMidiSong& song, const MidoDump& dump)
{
    // Without this a dump with no times would pass, as the loop would compare nothing.
    ASSERT_FALSE(dump.seconds.empty());
    for (const auto& [tick, seconds] : dump.seconds) {
        SCOPED_TRACE(tick);
        EXPECT_NEAR(double(song.TicksToNanoSeconds(tick)) / 1e9, seconds, 0.001);
        EXPECT_NEAR(double(song.TicksToMilliSeconds(tick)), seconds * 1000.0, 1.0);
    }
}

class LMidiFileMido : public ::testing::Test {
protected:
    void SetUp() override
    {
        const testsupport::ProgramRun run = testsupport::RunProgram({Python(), Script(), "check"});
        if (run.status != 0)
            GTEST_SKIP() << "python3-mido is not installed (tools/install-deps.sh installs it): " << run.output;
        // mkdtemp writes the folder's real name over the X's, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/LMidiFileMido.XXXXXX";
        m_folder = mkdtemp(pattern);
    }
    void TearDown() override
    {
        // TearDown also runs after a skip in SetUp, when no folder was made and m_folder is still
        // empty.
        if (!m_folder.empty())
            std::system(("rm -rf '" + m_folder + "'").c_str());
    }
    std::string Path(const std::string& name) const { return m_folder + "/" + name; }
    // Writing the same fixture again replaces the earlier file of that name. A failed script is
    // only recorded here; the caller's ASSERT on Load stops the test.
    std::string Written(const char* fixture)
    {
        const std::string path = Path(std::string(fixture) + ".mid");
        const testsupport::ProgramRun run = testsupport::RunProgram({Python(), Script(), "write", fixture, path});
        EXPECT_EQ(run.status, 0) << run.output;
        return path;
    }

    std::string m_folder;
};

const char* const kFixtures[] = {"format0", "format1", "running"};

} // namespace

TEST_F(LMidiFileMido, FilesMidoWritesLoadToTheEventsMidoReads)
{
    for (const char* fixture : kFixtures) {
        SCOPED_TRACE(fixture);
        const std::string path = Written(fixture);
        const MidoDump dump = Dump(path);
        LMidiFile file;
        ASSERT_TRUE(file.Load(path.c_str()));
        EXPECT_EQ(file.format, dump.type);
        EXPECT_EQ(int(file.GetTimeDivision()), dump.division);
        EXPECT_EQ(DumpEvents(file), ExpectedLoadedEvents(dump));
        EXPECT_EQ(DumpMeta(file), ExpectedMeta(dump));
        ExpectTimesAsMido(file, dump);
    }
    LMidiFile file;
    ASSERT_TRUE(file.Load(Written("format1").c_str()));
    EXPECT_STREQ(file.name, "Conductor");
    EXPECT_STREQ(file.GetTrack(0)->name, "Flute");
    // With more than one track, the unnamed one does not take over the song's name.
    EXPECT_STREQ(file.GetTrack(1)->name, "");
    ASSERT_TRUE(file.Load(Written("format0").c_str()));
    // One track for each channel from 0 up to the highest used, which is channel 9 here.
    EXPECT_EQ(file.GetNumTracks(), 10u);
    EXPECT_STREQ(file.GetTrack(0)->name, "Song zero");
}

TEST_F(LMidiFileMido, FilesWeSaveReadBackInMido)
{
    // The fixtures loaded and saved again, and songs made here: one
    // channel a track, then two tracks on one channel and a percussion pair
    // on channel 10, whose second tracks must start with their own status
    // bytes.
    std::vector<std::string> sources;
    for (const char* fixture : kFixtures)
        sources.push_back(Written(fixture));
    const std::vector<std::vector<int>> made = {{0, 1, 2}, {0, 0, 9, 9}};
    // Indexes below sources.size() are files to load, the rest songs to build: with three
    // fixtures, s = 4 builds made[1].
    for (size_t s = 0; s < sources.size() + made.size(); ++s) {
        LMidiFile file;
        if (s < sources.size()) {
            ASSERT_TRUE(file.Load(sources[s].c_str()));
        } else {
            const std::vector<int>& channels = made[s - sources.size()];
            file.SetTimeDivision(384);
            std::strcpy(file.name, "Made here");
            file.AppendTempo(LMidiTempoEvent(0, 700000));
            // The change at tick 1000 makes later times a sum of two stretches. Tick 2100 lies
            // 1000 * 700000 / 384 plus 1100 * 300000 / 384 microseconds in, about 2.682 seconds.
            file.AppendTempo(LMidiTempoEvent(1000, 300000));
            file.timeSignatures.AddTail(new LMidiTimeSignatureEvent(0, 7, 3, 12, 8));
            file.SetNumTracks(static_cast<unsigned>(channels.size()));
            for (int t = 0; t < int(channels.size()); ++t) {
                LMidiTrack* track = file.GetTrack(t);
                const int c = channels[t];
                // The status the track before it (written first) ends with.
                track->AppendEvent(LMidiEvent(0, 0xB0 | c, 7, 100));
                if (c != 9)
                    track->AppendEvent(LMidiEvent(0, 0xC0 | c, 10 + t, 0));
                for (int i = 0; i < 40; ++i) {
                    // Percussion keys run from 35 to 46 and are shifted by the track number, so
                    // the two tracks on channel 10 differ: they start with keys 37 and 38.
                    const int key = c == 9 ? 35 + (i + t) % 12 : 40 + i;
                    // Velocities run from 1 to 40, as a note-on with velocity 0 means a note-off
                    // in MIDI. With t at most 3, each note starts before its end at i * 50 + 40
                    // and ends before the next begins, so ticks never go back.
                    track->AppendEvent(LMidiEvent(i * 50 + t, 0x90 | c, key, 1 + i));
                    track->AppendEvent(LMidiEvent(i * 50 + 40, 0x80 | c, key, 0));
                }
                track->AppendEvent(LMidiEvent(2100, 0xE0 | c, 0, 127));
                track->AppendEvent(LMidiEvent(2100, 0xD0 | c, 99, 0));
                // The gap of 19997900 ticks is more than three 7-bit groups hold (2097151), so
                // this delta time takes four bytes.
                track->AppendEvent(LMidiEvent(20000000, 0xB0 | c, 64, 0));
            }
        }
        SCOPED_TRACE(s);
        const std::string saved = Path("saved" + std::to_string(s) + ".mid");
        ASSERT_TRUE(file.Save(saved.c_str()));
        const MidoDump dump = Dump(saved);
        // Saving gives format 1 even for the song loaded from a format 0 file.
        EXPECT_EQ(dump.type, 1);
        EXPECT_EQ(dump.division, int(file.GetTimeDivision()));
        // Fatal, because the vectors below are sized by dump.tracks and indexed up to the song's
        // own track count.
        ASSERT_EQ(dump.tracks, int(file.GetNumTracks()) + 1);
        // File track j holds our track n - j; the tempo track none.
        std::vector<std::string> ours(dump.tracks), theirs(dump.tracks);
        const int n = int(file.GetNumTracks());
        for (int j = 1; j <= n; ++j) {
            const LMidiTrack* track = file.GetTrack(n - j);
            for (uint64_t i = 0; i < track->count; ++i) {
                const LMidiEvent& e = track->events[i];
                ours[j] += EventText({j, e.tick, e.status, e.data1, e.data2});
            }
        }
        for (const MidoEvent& e : dump.events)
            theirs[e.track] += EventText(e);
        // Entry 0 of ours stays empty, so this also checks that the tempo track holds no channel
        // events.
        EXPECT_EQ(theirs, ours);
        // Our reader makes of it what mido does.
        LMidiFile back;
        ASSERT_TRUE(back.Load(saved.c_str()));
        EXPECT_EQ(DumpEvents(back), ExpectedLoadedEvents(dump));
        // The tempo track: tempos and meters, key signatures not written.
        MidoDump meta = dump;
        std::erase_if(meta.meta, [](const MidoMeta& m) { return m.track != 0 || m.type == 0x59; });
        std::string expected = DumpMeta(file);
        // DumpMeta prints keys last, so cutting at the first "key " drops all of them. When there
        // is none, find returns npos and the whole text stays.
        expected = expected.substr(0, expected.find("key "));
        EXPECT_EQ(ExpectedMeta(meta), expected);
        ExpectTimesAsMido(file, dump);
    }
}
