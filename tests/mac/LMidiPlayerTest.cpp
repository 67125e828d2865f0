// The MIDI player on the manual clock with the recording output: due
// times across a tempo change, same-tick events back to back, two-byte
// program changes, All Notes Off while paused, Stop while paused; the due
// times against python3-mido's tick-to-second of the song's exported file.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "library/midi/LMidiFile.h"
#include "mac/devices/LMidiPlayer.h"
#include "platform/core/PClock.h"
#include "platform/sound/PMidiOutput.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

struct Recorder : LMidiPlayerNotify {
    int stops = 0;
    bool lastFinished = true;
    void mpntfStop(bool finished) override
    {
        ++stops;
        lastFinished = finished;
    }
};

LMidiSong TwoTempoSong()
{
    LMidiSong song;
    song.SetTimeDivision(2048);
    song.AppendTempo(LMidiTempoEvent(0, 500000));
    song.AppendTempo(LMidiTempoEvent(4096, 1000000));
    LMidiTrack track;
    track.AppendEvent(LMidiEvent(0, 0xC0, 5, 0));
    const int32_t ticks[] = {0, 2048, 4096, 4096, 6144};
    for (int32_t t : ticks) {
        track.AppendEvent(LMidiEvent(t, 0x90, 60, 90));
        track.AppendEvent(LMidiEvent(t + 1000, 0x80, 60, 0));
    }
    track.Sort();
    song.AppendTrack(track);
    return song;
}

bool WaitForState(const LMidiPlayer& player, int state)
{
    for (int i = 0; i < 500; ++i) {
        if (player.GetState() == state)
            return true;
        usleep(10000);
    }
    return false;
}

TEST(LMidiPlayer, EventsLeaveAtTheirDueTimesAcrossATempoChange)
{
    PManualClock clock;
    clock.SetMonotonicTime(1000, 0);
    PClockInstallation installed(clock);
    PMidiFakeOutput* output = new PMidiFakeOutput;
    LMidiPlayer player;
    player.SetOutput(output);
    ASSERT_TRUE(player.Open(0));
    LMidiSong song = TwoTempoSong();
    player.SetSong(song);
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(WaitForState(player, LMidiPlayer::kStopped));

    std::vector<PMidiFakeOutput::Sent> sent = output->GetSent();
    std::vector<PMidiFakeOutput::Sent> notes;
    bool programSeen = false;
    for (const auto& s : sent) {
        if ((s.bytes[0] & 0xF0) == 0xC0) {
            EXPECT_EQ(s.count, 2u);
            programSeen = true;
        }
        if ((s.bytes[0] & 0xF0) == 0x90)
            notes.push_back(s);
    }
    EXPECT_TRUE(programSeen);
    ASSERT_EQ(notes.size(), 5u);
    // 120 BPM for two quarters, then 60: 0, 0.5, 1.0, 1.0, 2.0 seconds.
    const int64_t expected[] = {0, 500000, 1000000, 1000000, 2000000};
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_NEAR(notes[i].due - notes[0].due, expected[i], 1000) << i;
        EXPECT_EQ(notes[i].handedOver, notes[i].due) << i;
    }
    // The same tick: handed over back to back, no wait between them.
    EXPECT_EQ(notes[2].handedOver, notes[3].handedOver);
}

std::string MidoScript()
{
    std::string source(__FILE__);
    return source.substr(0, source.rfind("/tests/mac/")) + "/tests/tools/mido_midi.py";
}

// Seconds of every channel message as mido plays the file; exit 77 of the
// script (no mido) leaves it empty and sets skipped.
std::vector<double> MidoSeconds(const std::string& path, bool& skipped)
{
    const std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    const testsupport::ProgramRun run = testsupport::RunProgram({python, MidoScript(), "dump", path});
    skipped = run.status == 77;
    std::vector<double> seconds;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string kind;
        int tick;
        double s;
        if (in >> kind && kind == "S" && in >> tick >> s)
            seconds.push_back(s);
    }
    return seconds;
}

TEST(LMidiPlayer, DueTimesAreMidosSecondsOfTheExportedFile)
{
    // Tempo changes between events, on an event and off the beat, and
    // events sharing ticks across tracks and across the 100 ms windows.
    LMidiSong song;
    song.SetTimeDivision(2048);
    const std::pair<int32_t, int32_t> tempos[] = {{0, 500000}, {3000, 1000000}, {4096, 300000}, {7001, 750000}, {9999, 433333}};
    for (const auto& [tick, tempo] : tempos)
        song.AppendTempo(LMidiTempoEvent(tick, tempo));
    LMidiTrack melody;
    melody.AppendEvent(LMidiEvent(0, 0xC0, 40, 0));
    const int32_t ticks[] = {0, 700, 2048, 2999, 3000, 4096, 5000, 7001, 8191, 9999, 12000, 15000};
    for (int32_t t : ticks) {
        melody.AppendEvent(LMidiEvent(t, 0x90, 60, 90));
        melody.AppendEvent(LMidiEvent(t + 511, 0x80, 60, 0));
    }
    melody.Sort();
    LMidiTrack bass;
    bass.AppendEvent(LMidiEvent(0, 0xC1, 33, 0));
    for (int32_t t : {0, 4096, 8191, 12000}) {
        bass.AppendEvent(LMidiEvent(t, 0x91, 40, 80));
        bass.AppendEvent(LMidiEvent(t + 2000, 0x81, 40, 0));
    }
    bass.Sort();
    song.AppendTrack(melody);
    song.AppendTrack(bass);

    testsupport::ScratchFolder folder("midi-player-");
    const std::string path = folder / "song.mid";
    LMidiFile file;
    file.SetMidiSong(song);
    ASSERT_TRUE(file.Save(path.c_str()));
    bool skipped = false;
    std::vector<double> expected = MidoSeconds(path, skipped);
    if (skipped)
        GTEST_SKIP() << "python3-mido is not installed";
    ASSERT_EQ(expected.size(), 2u + 2 * std::size(ticks) + 8);

    PManualClock clock;
    clock.SetMonotonicTime(5000, 0);
    PClockInstallation installed(clock);
    PMidiFakeOutput* output = new PMidiFakeOutput;
    LMidiPlayer player;
    player.SetOutput(output);
    ASSERT_TRUE(player.Open(0));
    player.SetSong(song);
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(WaitForState(player, LMidiPlayer::kStopped));

    std::vector<int64_t> due;
    for (const auto& s : output->GetSent())
        if (!((s.bytes[0] & 0xF0) == 0xB0 && s.bytes[1] == 123))
            due.push_back(s.due);
    ASSERT_EQ(due.size(), expected.size());
    std::sort(due.begin(), due.end());
    std::sort(expected.begin(), expected.end());
    for (size_t i = 0; i < due.size(); ++i)
        EXPECT_NEAR((due[i] - due[0]) / 1e6, expected[i] - expected[0], 0.001) << i;
}

TEST(LMidiPlayer, PausedCyclesSilenceEveryChannelAndStopReportsNotFinished)
{
    PManualClock clock;
    PClockInstallation installed(clock);
    PMidiFakeOutput* output = new PMidiFakeOutput;
    Recorder recorder;
    LMidiPlayer player;
    player.SetNotify(&recorder);
    player.SetOutput(output);
    ASSERT_TRUE(player.Open(0));
    // The manual clock lets the thread run through a song at once: one
    // note far away keeps it playing until the pause.
    LMidiSong song = TwoTempoSong();
    LMidiTrack far;
    far.AppendEvent(LMidiEvent(2048 * 3600 * 10, 0x90, 62, 90));
    far.AppendEvent(LMidiEvent(2048 * 3600 * 10 + 1000, 0x80, 62, 0));
    song.AppendTrack(far);
    player.SetSong(song);
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.Pause());
    output->ClearSent();
    usleep(250000);
    std::vector<PMidiFakeOutput::Sent> sent = output->GetSent();
    int allNotesOff[16] = {};
    for (const auto& s : sent)
        if ((s.bytes[0] & 0xF0) == 0xB0 && s.bytes[1] == 123)
            ++allNotesOff[s.bytes[0] & 0x0F];
    for (int c = 0; c < 16; ++c)
        EXPECT_GE(allNotesOff[c], 1) << c;
    ASSERT_TRUE(player.Stop());
    EXPECT_EQ(recorder.stops, 1);
    EXPECT_FALSE(recorder.lastFinished);
    EXPECT_EQ(player.GetPosition(), 0);
    EXPECT_FALSE(player.Stop());
}

TEST(LMidiPlayer, AnOutputThatCannotOpenIsReported)
{
    PMidiFakeOutput* output = new PMidiFakeOutput;
    output->SetCanOpen(false);
    LMidiPlayer player;
    player.SetOutput(output);
    EXPECT_FALSE(player.Open(0));
    EXPECT_FALSE(player.Put(LMidiEvent(0, 0x90, 60, 100)));
    // Refused twice in a row: a refusal must not keep the send lock, or
    // the second would hang and the player's end destroy a held mutex.
    EXPECT_FALSE(player.PutPrepare());
    EXPECT_FALSE(player.PutPrepare());
    // Nothing to play to: Start fails rather than playing into the void.
    LMidiSong song = TwoTempoSong();
    player.SetSong(song);
    EXPECT_FALSE(player.Start());
    EXPECT_EQ(player.GetState(), LMidiPlayer::kStopped);
    LMidiPlayer synth;
    synth.SetSoundFont("/nonexistent/none.sf2");
    EXPECT_FALSE(synth.Open(1000));
}

} // namespace
