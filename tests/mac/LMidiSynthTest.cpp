// The software synthesizer device: a synthesizer source that sounds each
// message at the frame of its due time, played by a sound player of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "library/midi/LMidiSong.h"
#include "mac/devices/LMidiPlayer.h"
#include "platform/sound/PMidiOutput.h"
#include "platform/sound/PSynthRender.h"
#include "tests/support/ScratchHome.h"

namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr int64_t kAnchor = 5000000;

LSRCMidiSynth* NewSynth()
{
    char reason[128];
    PSynthRender* render = PSynthRender::CreateLive(kSoundFont, 44100, 0.5, reason, sizeof(reason));
    EXPECT_NE(render, nullptr) << reason;
    LSRCMidiSynth* synth = new LSRCMidiSynth(render, 44100);
    synth->SetAnchor(kAnchor);
    return synth;
}

std::vector<float> ReadFrames(LSoundSource& source, long long frames)
{
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    for (long long at = 0; at < frames; at += kLSoundBlockFrames)
        source->Read(out.data() + at * 2, std::min(kLSoundBlockFrames, frames - at));
    return out;
}

long long FirstSound(const std::vector<float>& stereo, long long from = 0)
{
    for (size_t i = static_cast<size_t>(from) * 2; i < stereo.size(); ++i)
        if (stereo[i] != 0.0f)
            return static_cast<long long>(i / 2);
    return -1;
}

const uint8_t kNoteOn[3] = {0x90, 60, 100};
const uint8_t kNoteOff[3] = {0x80, 60, 0};

} // namespace

TEST(LSRCMidiSynth, MessagesSoundAtTheFrameOfTheirDueTime)
{
    LSoundSource source(NewSynth());
    auto* synth = static_cast<LSRCMidiSynth*>(source.Get());
    ASSERT_TRUE(source->IsOK());
    // Handed over out of order: the queue keeps due order.
    ASSERT_TRUE(synth->Queue(kNoteOff, 3, kAnchor + 300000));
    ASSERT_TRUE(synth->Queue(kNoteOn, 3, kAnchor + 100000));
    const std::vector<float> out = ReadFrames(source, 44100);
    const long long onset = FirstSound(out);
    EXPECT_GE(onset, 4410) << "nothing before the note's frame";
    EXPECT_LT(onset, 4410 + 16);
    EXPECT_EQ(source->GetPositionSample(), 44100);
    long dummy = 0;
    EXPECT_TRUE(source->ControlMessage(kLSoundControlNoEnd, &dummy));
}

TEST(LSRCMidiSynth, LateMessagesSoundAtTheNextReadAndDroppedOnesNever)
{
    struct Case {
        const char* what;
        int noteChannel;
        int dropChannel; // -1: none
        bool sounds;
    } cases[] = {
        {"kept", 0, -1, true},
        {"dropped", 0, 0, false},
        {"another channel dropped", 1, 0, true},
    };
    for (const Case& c : cases) {
        LSoundSource source(NewSynth());
        auto* synth = static_cast<LSRCMidiSynth*>(source.Get());
        ReadFrames(source, kLSoundBlockFrames); // the synthesizer is past 10 ms now
        const uint8_t on[3] = {static_cast<uint8_t>(0x90 | c.noteChannel), 64, 100};
        ASSERT_TRUE(synth->Queue(on, 3, kAnchor + 10000));
        if (c.dropChannel >= 0)
            synth->DropQueued(c.dropChannel);
        const std::vector<float> out = ReadFrames(source, kLSoundBlockFrames);
        const long long onset = FirstSound(out);
        if (c.sounds) {
            EXPECT_GE(onset, 0) << c.what;
            EXPECT_LT(onset, 16) << c.what;
        } else {
            EXPECT_EQ(onset, -1) << c.what;
        }
    }
}

// The output is the renderer's own, frame for frame (no delay, no limiter
// of its own); the renderer keeps a chord far too loud at its ceiling,
// still loud, and leaves a soft note alone.
TEST(LSRCMidiSynth, TheOutputIsTheRenderersWithinItsCeilingWithoutDelay)
{
    struct Case {
        const char* what;
        double gain;
        int notes;
        bool limited;
    } cases[] = {
        {"soft note", 0.5, 1, false},
        {"loud chord", 10.0, 12, true},
    };
    for (const Case& c : cases) {
        char reason[128];
        PSynthRender* plain = PSynthRender::CreateLive(kSoundFont, 44100, c.gain, reason, sizeof(reason));
        PSynthRender* render = PSynthRender::CreateLive(kSoundFont, 44100, c.gain, reason, sizeof(reason));
        ASSERT_TRUE(plain && render) << reason;
        LSoundSource source(new LSRCMidiSynth(render, 44100));
        auto* synth = static_cast<LSRCMidiSynth*>(source.Get());
        synth->SetAnchor(kAnchor);
        EXPECT_LE(source->GetMaxMagnitude(), kLSoundPeakPCM) << "a player adds no limiter of its own";
        for (int k = 0; k < c.notes; ++k) {
            const uint8_t on[3] = {0x90, static_cast<uint8_t>(48 + 3 * k), 127};
            ASSERT_TRUE(synth->Queue(on, 3, 0));
            plain->Send(on, 3);
        }
        const std::vector<float> out = ReadFrames(source, 22050);
        std::vector<float> reference(out.size());
        ASSERT_TRUE(plain->Render(reference.data(), 22050));
        delete plain;
        EXPECT_EQ(out, reference) << c.what;
        float peak = 0;
        for (float v : out)
            peak = std::max(peak, std::fabs(v));
        EXPECT_LE(peak, PSynthRender::kCeiling) << c.what;
        if (c.limited)
            EXPECT_GT(peak, 0.99f * PSynthRender::kCeiling) << c.what;
        else
            EXPECT_LT(peak, 0.5f * PSynthRender::kCeiling) << c.what;
    }
}

// Paced, a read of many frames renders them piece by piece as the clock
// allows: a message handed over during the read sounds in it, at its frame.
TEST(LSRCMidiSynth, APacedReadTakesMessagesQueuedWhileItRenders)
{
    LSoundSource source(NewSynth());
    auto* synth = static_cast<LSRCMidiSynth*>(source.Get());
    const int64_t now = PMidiNowMicroseconds();
    synth->SetAnchor(now);
    synth->SetPace(20000);
    // 400 ms of frames; the note is handed over 60 ms in, for 300 ms: a
    // read that rendered everything at its start would miss it, and a busy
    // machine has 220 ms to wake the thread in time.
    std::thread late([&] {
        PMidiSleepUntil(now + 60000);
        synth->Queue(kNoteOn, 3, now + 300000);
    });
    std::vector<float> out(2 * 17640);
    source->Read(out.data(), 17640);
    late.join();
    // Within one of the renderer's 64-frame blocks of its frame.
    const long long onset = FirstSound(out);
    EXPECT_GE(onset, 13230);
    EXPECT_LE(onset, 13230 + 64);
}

TEST(LSRCMidiSynth, BadMessagesAndAMissingSynthesizer)
{
    LSoundSource source(NewSynth());
    auto* synth = static_cast<LSRCMidiSynth*>(source.Get());
    EXPECT_FALSE(synth->Queue(kNoteOn, 0, 0));
    EXPECT_FALSE(synth->Queue(kNoteOn, 4, 0));
    EXPECT_FALSE(synth->Queue(nullptr, 3, 0));
    unsigned queued = 0;
    while (synth->Queue(kNoteOff, 3, kAnchor + 1000000000))
        ++queued;
    EXPECT_EQ(queued, LSRCMidiSynth::kQueueCapacity);

    LSRCMidiSynth none(nullptr, 44100);
    EXPECT_EQ(none.GetError(), kLSoundErrorCannotOpen);
    std::vector<float> out(2 * 64, 1.0f);
    none.Read(out.data(), 64);
    EXPECT_EQ(FirstSound(out), -1);
}

// The whole road through the MIDI player and a real ALSA stream: ALSA's
// file plugin takes the sound player's output, no sound card needed.
TEST(LMidiSynthOutput, TheMidiPlayerSoundsThroughASoundPlayer)
{
    testsupport::ScratchFolder folder("midisynth-");
    const std::string wav = folder / "out.wav";
    LMidiSong song;
    song.SetTimeDivision(2048);
    song.AppendTempo(LMidiTempoEvent(0, 500000));
    LMidiTrack track;
    track.AppendEvent(LMidiEvent(0, 0xC0, 0, 0));
    track.AppendEvent(LMidiEvent(2048, 0x90, 60, 100)); // at 0.5 s
    track.AppendEvent(LMidiEvent(4096, 0x80, 60, 0));
    track.Sort();
    song.AppendTrack(track);
    {
        LMidiPlayer player;
        auto* output = new LMidiSynthOutput(kSoundFont, 0.5);
        output->SetOutputName(("file:FILE=" + wav + ",FORMAT=wav").c_str());
        player.SetOutput(output);
        ASSERT_TRUE(player.Open(0));
        // The capture starts with the synthesizer's first frame, made
        // while the output opened: at the latest now.
        const int64_t opened = PMidiNowMicroseconds();
        EXPECT_GT(output->GetLeadMicroseconds(), LMidiSynthOutput::kPaceMicroseconds);
        player.SetSong(song);
        const int64_t started = PMidiNowMicroseconds();
        ASSERT_TRUE(player.Start());
        for (int i = 0; i < 400 && player.GetState() != LMidiPlayer::kStopped; ++i)
            usleep(10000);
        ASSERT_EQ(player.GetState(), LMidiPlayer::kStopped);
        usleep(300000); // the release, through the paced buffer
        // The song starts one lead after Start, so that its first events
        // reach the synthesizer before their frames are rendered.
        const int64_t expected = started - opened + output->GetLeadMicroseconds() + 500000;
        std::ifstream in(wav, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // After the 44-byte header: 32-bit stereo frames.
        ASSERT_GT(bytes.size(), 44u + 8u * 44100);
        long long onset = -1;
        for (size_t at = 44; at + 4 <= bytes.size(); at += 4) {
            int32_t v;
            std::memcpy(&v, &bytes[at], 4);
            if (std::abs(static_cast<long long>(v)) > (1 << 20)) {
                onset = static_cast<long long>((at - 44) / 8);
                break;
            }
        }
        ASSERT_GE(onset, 0) << "the note was not heard";
        // Placed by its due time: the output's start after the first frame,
        // the device's margin and a loaded machine allow some delay, never
        // an early note.
        EXPECT_GE(onset * 1000000 / 44100, expected - 5000);
        EXPECT_LE(onset * 1000000 / 44100, expected + 150000);
    }
}

// Stop is heard when it is made: a held chord of strings (a long release)
// is silent in ALSA's file output 50 ms after Stop, though the output
// renders about 100 ms ahead and the chord's written end is seconds away.
TEST(LMidiSynthOutput, NoNoteSoundsFiftyMillisecondsAfterStop)
{
    testsupport::ScratchFolder folder("midisynth-stop-");
    const std::string wav = folder / "out.wav";
    constexpr int32_t kOnset = 1024; // 0.25 s at 120 a minute
    LMidiSong song;
    song.SetTimeDivision(2048);
    song.AppendTempo(LMidiTempoEvent(0, 500000));
    LMidiTrack track;
    track.AppendEvent(LMidiEvent(0, 0xC0, 48, 0));
    for (uint8_t key : {60, 64, 67}) {
        track.AppendEvent(LMidiEvent(kOnset, 0x90, key, 110));
        track.AppendEvent(LMidiEvent(kOnset + 8 * 2048, 0x80, key, 0));
    }
    track.Sort();
    song.AppendTrack(track);
    int64_t started = 0, stopped = 0, lead = 0;
    {
        LMidiPlayer player;
        auto* output = new LMidiSynthOutput(kSoundFont, 0.5);
        output->SetOutputName(("file:FILE=" + wav + ",FORMAT=wav").c_str());
        player.SetOutput(output);
        ASSERT_TRUE(player.Open(0));
        lead = output->GetLeadMicroseconds();
        player.SetSong(song);
        started = PMidiNowMicroseconds();
        ASSERT_TRUE(player.Start());
        usleep(1200000);
        stopped = PMidiNowMicroseconds();
        ASSERT_TRUE(player.Stop());
        // Stop returns at once, not at the chord's next event.
        EXPECT_LT(PMidiNowMicroseconds() - stopped, 50000);
        usleep(400000);
    }
    std::ifstream in(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 44u + 8u * 44100);
    const size_t frames = (bytes.size() - 44) / 8;
    auto peak = [&](long long from, long long to) {
        long long most = 0;
        for (long long f = std::max(0LL, from); f < to && f < static_cast<long long>(frames); ++f)
            for (int c = 0; c < 2; ++c) {
                int32_t v;
                std::memcpy(&v, &bytes[44 + static_cast<size_t>(f) * 8 + c * 4], 4);
                most = std::max(most, std::abs(static_cast<long long>(v)));
            }
        return most;
    };
    long long onset = -1;
    for (long long f = 0; f < static_cast<long long>(frames) && onset < 0; ++f)
        if (peak(f, f + 1) > (1 << 20))
            onset = f;
    ASSERT_GE(onset, 0) << "the chord was not heard";
    // The file's frames on the clock, placed by the chord's due time.
    const int64_t due = started + lead + 250000;
    auto frameAt = [&](int64_t clock) { return onset + (clock - due) * 44100 / 1000000; };
    const long long stop = frameAt(stopped);
    // The chord sounds up to the stop ...
    EXPECT_GT(peak(stop - 4410, stop), 1 << 24) << "the chord was not sounding at the stop";
    // ... and nothing from 50 ms after it (-60 dB of full scale).
    const long long after = frameAt(stopped + 50000);
    ASSERT_GT(static_cast<long long>(frames), after + 4410) << "the file ends before the stop";
    EXPECT_LT(peak(after, static_cast<long long>(frames)), 2147483647LL / 1000)
        << "still sounding 50 ms after the stop, onset " << onset << ", stop at frame " << stop;
}
