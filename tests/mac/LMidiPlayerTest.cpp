// The MIDI player on the manual clock with the recording output: due
// times across a tempo change, same-tick events back to back, two-byte
// program changes, All Notes Off while paused, Stop while paused.

#include <gtest/gtest.h>

#include <unistd.h>

#include "mac/LMidiPlayer.h"
#include "platform/PClock.h"
#include "platform/PMidiOutput.h"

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
    LMidiPlayer synth;
    synth.SetSoundFont("/nonexistent/none.sf2");
    EXPECT_FALSE(synth.Open(1000));
}

} // namespace
