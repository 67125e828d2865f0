// The metronome's click tracks from click files the test writes: each file
// a steady level of its own, so that every click in the track tells which
// file it came from. Accents of the metres, subdivisions, a missing beat
// file, the playback track's tempo changes and master level, and the
// generated clicks of tools/metronome-sounds.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"
#include "library/sound/LSoundFilePCM.h"
#include "mac/dialogs/LAlert.h"
#include "platform/sound/PMidiOutput.h"
#include "tests/support/MVHeadlessMainDialog.h"
#include "tests/support/MVScoreFixture.h"

namespace {

constexpr int kRate = 44100;

void WriteLevelWave(const std::string& path, double level, int frames)
{
    std::vector<uint8_t> out;
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put(36 + frames * 2, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(kRate, 4);
    put(kRate * 2, 4);
    put(2, 2);
    put(16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(frames * 2, 4);
    for (int i = 0; i < frames; ++i)
        put(uint32_t(int16_t(std::lround(level * 32767))) & 0xFFFF, 2);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

struct Click {
    long long frame;
    float level;
};

// Onsets and their levels in a mono track.
std::vector<Click> Clicks(LSoundSource& source, long long frames)
{
    std::vector<float> buffer(size_t(frames) * source->GetChannels());
    source->Read(buffer.data(), frames);
    std::vector<Click> out;
    bool in = false;
    for (long long i = 0; i < frames; ++i) {
        const float v = std::fabs(buffer[size_t(i) * source->GetChannels()]);
        if (v > 0.01f && !in)
            out.push_back({i, v});
        in = v > 0.01f;
    }
    return out;
}

class MVMainDialogMetronomeTest : public mvtest::HeadlessMainDialog<MainDialog> {
protected:
    MVMainDialogMetronomeTest() : HeadlessMainDialog("MVMainDialogMetronomeTest.") {}
    void SetUp() override
    {
        HeadlessMainDialog::SetUp();
        m_folder = m_scratch.Root() + "/sounds";
        std::filesystem::create_directories(m_folder);
        WriteLevelWave(m_folder + "/accent.wav", 0.8, 200);
        WriteLevelWave(m_folder + "/beat.wav", 0.4, 200);
        WriteLevelWave(m_folder + "/subbeat.wav", 0.2, 100);
        std::snprintf(main->szMetronomeSoundFolder, sizeof main->szMetronomeSoundFolder, "%s", m_folder.c_str());
        for (const char* key : {"MetronomeAccentVolume", "MetronomeBeatVolume", "MetronomeClickVolume",
                                "MetronomeMasterVolume"})
            LUserSettingSetString("Settings", key, "0");
        LUserSettingSetString("Settings", "MetronomeTempo", "120");
    }
    void OpenScore(unsigned beats = 4)
    {
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        main->SetFocusedScore(w);
        w->GetScore()->bars[0]->timeSignature.beats = beats;
    }
    std::string m_folder;
};

// Which beats of a bar of n carry the accent's level.
std::vector<int> AccentedBeats(const std::vector<Click>& clicks, int beats, long long framesPerBeat)
{
    std::vector<int> out;
    for (const Click& c : clicks)
        if (c.frame % framesPerBeat == 0 && c.frame / framesPerBeat < beats && std::fabs(c.level - 0.8f) < 0.01f)
            out.push_back(int(c.frame / framesPerBeat));
    return out;
}

TEST_F(MVMainDialogMetronomeTest, TheMetresAccentTheirBeatsAndSubdivisionsFillBetween)
{
    OpenScore();
    const struct {
        const char* metre;
        int beats;
        std::vector<int> accents;
    } cases[] = {
        // "4", "5(2+3)", "5(3+2)", "6", "7(4+3)".
        {"2", 4, {0}}, {"4", 5, {0, 2}}, {"5", 5, {0, 3}}, {"6", 6, {0}}, {"9", 7, {0, 4}},
    };
    const long long beat = kRate / 2; // 120 bpm
    for (const auto& c : cases) {
        LUserSettingSetString("Settings", "MetronomeBeatsPerBar", c.metre);
        LUserSettingSetString("Settings", "MetronomeSubdivisions", "1");
        LSoundSource track = main->OpenMetronomeSource(kRate, 1, INT64_MAX / 4);
        ASSERT_TRUE(track->IsOK()) << c.metre;
        const auto clicks = Clicks(track, beat * c.beats * 2);
        EXPECT_EQ(clicks.size(), size_t(c.beats * 2)) << c.metre;
        EXPECT_EQ(AccentedBeats(clicks, c.beats, beat), c.accents) << c.metre;
    }
    // Three subdivisions: two soft clicks between the beats, evenly spaced.
    LUserSettingSetString("Settings", "MetronomeBeatsPerBar", "2");
    LUserSettingSetString("Settings", "MetronomeSubdivisions", "3");
    LSoundSource track = main->OpenMetronomeSource(kRate, 1, INT64_MAX / 4);
    const auto clicks = Clicks(track, beat * 2);
    ASSERT_EQ(clicks.size(), 6u);
    for (int i : {1, 2, 4, 5}) {
        EXPECT_NEAR(clicks[size_t(i)].level, 0.2f, 0.01f) << i;
        EXPECT_NEAR(double(clicks[size_t(i)].frame), double(beat) * i / 3.0, 2.0) << i;
    }
}

TEST_F(MVMainDialogMetronomeTest, WithoutTheBeatFileTheBeatsAreSilentAndTheRestSounds)
{
    OpenScore();
    std::filesystem::remove(m_folder + "/beat.wav");
    LUserSettingSetString("Settings", "MetronomeBeatsPerBar", "2");
    LUserSettingSetString("Settings", "MetronomeSubdivisions", "2");
    LSoundSource track = main->OpenMetronomeSource(kRate, 1, INT64_MAX / 4);
    ASSERT_TRUE(track->IsOK());
    const long long beat = kRate / 2;
    const auto clicks = Clicks(track, beat * 4);
    // Accents at beats 0 and 4, a sub-beat after every beat, no beat clicks.
    std::vector<long long> at;
    for (const Click& c : clicks)
        at.push_back(c.frame);
    EXPECT_EQ(at, (std::vector<long long>{0, beat / 2, beat + beat / 2, 2 * beat + beat / 2, 3 * beat + beat / 2}));
    // No score: an error source.
    main->CloseScoreWindow(main->GetFocusedScoreWindow());
    EXPECT_FALSE(main->OpenMetronomeSource(kRate, 1, 1000)->IsOK());
}

TEST_F(MVMainDialogMetronomeTest, ThePlaybackTrackFollowsTheSongsTemposAtItsMasterLevel)
{
    OpenScore(3);
    main->playSong.SetTimeDivision(2048);
    main->playSong.AppendTempo(LMidiTempoEvent(0, 500000));      // 120
    main->playSong.AppendTempo(LMidiTempoEvent(3 * 2048 + 100, 1000000)); // 60 from beat 3
    main->BuildMetronomeTempoList();
    ASSERT_EQ(main->metronomeTempos.GetCount(), 2u);
    EXPECT_EQ(main->metronomeTempos.GetHead()->next->position, 3.0);
    LUserSettingSetString("Settings", "MetronomeMasterVolume", "-6");
    LSoundSource track = main->OpenMetronomePlaybackSource(kRate, 2, INT64_MAX / 4, main->metronomeTempos);
    ASSERT_TRUE(track->IsOK());
    const auto clicks = Clicks(track, kRate * 4);
    std::vector<long long> at;
    for (const Click& c : clicks)
        at.push_back(c.frame);
    const long long half = kRate / 2;
    EXPECT_EQ(at, (std::vector<long long>{0, half, 2 * half, 3 * half, 3 * half + kRate, 3 * half + 2 * kRate}));
    const float master = std::pow(10.0f, -6.0f / 20.0f);
    EXPECT_NEAR(clicks[0].level, 0.8f * master, 0.01f);
    EXPECT_NEAR(clicks[1].level, 0.4f * master, 0.01f);
    EXPECT_NEAR(clicks[3].level, 0.8f * master, 0.01f); // bar of three
    EXPECT_EQ(MainDialog::MetronomeLevelGain(-127), 0.0f);
    EXPECT_EQ(MainDialog::MetronomeLevelGain(-200), 0.0f);
    EXPECT_NEAR(MainDialog::MetronomeLevelGain(0), 1.0f, 1e-6);
}


// The test song's beat times in frames: 250 ms apart for four, then 500.
long long MetronomeBeatFrame(int beat)
{
    const long long ms = beat < 4 ? 250LL * beat : 1000 + 500LL * (beat - 4);
    return ms * kRate / 1000;
}

// The alerts shown, as "title: text".
std::vector<std::string>& ShownAlerts()
{
    static std::vector<std::string> shown;
    return shown;
}

int RecordAlert(const LAlert& alert)
{
    ShownAlerts().push_back(std::string(alert.GetCaption()) + ": " + alert.GetText());
    return 1;
}

// Plays a song of quarter notes, four at 240 bpm and then at 120, on the
// fake MIDI output in real time, the clicks going to the virtual audio
// output that the test renders itself.
class MetronomePlaybackTest : public MVMainDialogMetronomeTest {
protected:
    void SetUp() override
    {
        MVMainDialogMetronomeTest::SetUp();
        ShownAlerts().clear();
        LAlert::SetPresenter(RecordAlert);
        main->player.SetOutput(new PMidiFakeOutput);
        std::snprintf(main->szMetronomeOutputName, sizeof main->szMetronomeOutputName, "%s",
                      LSoundPlayerLLCA::kVirtualOutput);
    }
    void TearDown() override
    {
        main->CmStop();
        LAlert::SetPresenter(nullptr);
        MVMainDialogMetronomeTest::TearDown();
    }
    void StartSong()
    {
        OpenScore(4);
        LMidiSong& song = main->playSong;
        song.SetTimeDivision(2048);
        song.AppendTempo(LMidiTempoEvent(0, 250000));
        song.AppendTempo(LMidiTempoEvent(4 * 2048, 500000));
        LMidiTrack track;
        for (int beat = 0; beat < 12; ++beat) {
            track.AppendEvent(LMidiEvent(beat * 2048, 0x90, 60, 90));
            track.AppendEvent(LMidiEvent(beat * 2048 + 500, 0x80, 60, 0));
        }
        song.AppendTrack(track);
        main->BuildMetronomeTempoList();
        main->player.SetSong(song);
        main->pPlayingScoreWindow = main->GetFocusedScoreWindow();
        ASSERT_TRUE(main->player.Start());
    }
    // Renders frames from the virtual output as the device would, never
    // faster than the writer fills it; the clicks of channel 0 as source
    // frames counted from first.
    std::vector<Click> Render(long long first, long long frames)
    {
        LSoundPlayerLLCA& layer = main->metronomeSound.GetLayer();
        std::vector<int32_t> out(2 * 512);
        std::vector<Click> clicks;
        bool in = false;
        for (long long done = 0; done < frames;) {
            if (layer.GetBufferedFrames() < 4096) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            const int n = layer.RenderData(out.data(), int(std::min<long long>(512, frames - done)));
            for (int i = 0; i < n; ++i) {
                const float v = std::fabs(float(out[size_t(2 * i)]) / 2147483648.0f);
                if (v > 0.01f && !in)
                    clicks.push_back({first + done + i, v});
                in = v > 0.01f;
            }
            done += n;
        }
        return clicks;
    }
};

// The clicks against the song's beats in [from, to): one on each, none
// else; beats 0, 4 and 8 (bar starts) accented; levels times gain, or
// times either gain where the level changed inside the span.
void ExpectOnBeats(const std::vector<Click>& got, long long from, long long to, std::vector<float> gains)
{
    std::vector<long long> want, at;
    for (int beat = 0; beat < 40; ++beat)
        if (MetronomeBeatFrame(beat) >= from && MetronomeBeatFrame(beat) < to)
            want.push_back(MetronomeBeatFrame(beat));
    for (const Click& c : got)
        at.push_back(c.frame);
    EXPECT_EQ(at, want);
    for (const Click& c : got) {
        int beat = 0;
        while (beat < 40 && MetronomeBeatFrame(beat) != c.frame)
            ++beat;
        const float level = beat % 4 == 0 ? 0.8f : 0.4f;
        bool matched = false;
        for (float g : gains)
            matched = matched || std::fabs(c.level - level * g) < 0.02f;
        EXPECT_TRUE(matched) << "beat " << beat << " level " << c.level;
    }
}

TEST_F(MetronomePlaybackTest, SwitchedOnDuringPlayTheClicksStartThereInTimeAndALevelChangeLeavesNoGap)
{
    StartSong();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    main->bMetronomeEnabled = true;
    const int64_t before = main->player.GetPlayingPosition();
    main->CmMetronomePlayback(true);
    const int64_t after = main->player.GetPlayingPosition();
    ASSERT_TRUE(main->metronomeSound.IsPlaying());
    EXPECT_EQ(main->nMetronomeMixerId, 1);
    EXPECT_TRUE(ShownAlerts().empty());
    // The clicks begin where the song is, not at its start.
    const long long start = main->metronomeSound.GetLayer().GetPositionSample();
    EXPECT_GE(start, before * kRate / 1000 - kRate / 100);
    EXPECT_LE(start, after * kRate / 1000 + kRate / 100);
    ASSERT_GT(start, MetronomeBeatFrame(1));
    ASSERT_LT(start, MetronomeBeatFrame(4));

    // Every click lies on a beat of the song, across its tempo change.
    const long long mid = MetronomeBeatFrame(6) - 100;
    ExpectOnBeats(Render(start, mid - start), start, mid, {1.0f});

    // A lower master level: the clicks are rebuilt while they sound and go
    // on from where the device is, none lost and none twice.
    LUserSettingSetString("Settings", "MetronomeMasterVolume", "-6");
    main->MetronomeAdjustMasterVolume();
    const float lower = std::pow(10.0f, -6.0f / 20.0f);
    const long long end = MetronomeBeatFrame(10) - 100;
    const std::vector<Click> later = Render(mid, end - mid);
    ExpectOnBeats(later, mid, end, {1.0f, lower});
    // What the device held keeps the old level; the rest has the new one.
    ASSERT_FALSE(later.empty());
    EXPECT_NEAR(later.back().level, 0.4f * lower, 0.02f);

    // Off stops only the clicks.
    main->CmMetronomePlayback(false);
    EXPECT_FALSE(main->metronomeSound.IsPlaying());
    EXPECT_EQ(main->player.GetState(), LMidiPlayer::kPlaying);
}

TEST_F(MetronomePlaybackTest, ClicksThatCannotStartAreReportedAndTheSongPlaysOn)
{
    std::snprintf(main->szMetronomeOutputName, sizeof main->szMetronomeOutputName, "%s", "no_such_pcm_device");
    StartSong();
    main->bMetronomeEnabled = true;
    main->CmMetronomePlayback(true);
    EXPECT_FALSE(main->metronomeSound.IsPlaying());
    EXPECT_EQ(main->nMetronomeMixerId, -1);
    ASSERT_EQ(ShownAlerts().size(), 1u);
    EXPECT_EQ(ShownAlerts()[0].rfind("MIDI Error: Playback is not working. Please check", 0), 0u) << ShownAlerts()[0];
    EXPECT_EQ(main->player.GetState(), LMidiPlayer::kPlaying);
    // Nothing playing: on does nothing.
    main->CmStop();
    main->pPlayingScoreWindow = nullptr;
    main->CmMetronomePlayback(true);
    EXPECT_EQ(ShownAlerts().size(), 1u);
}

// Step input: command 2045 toggles clicks at the settings' tempo and metre,
// at the master level of the sound player's volume.
TEST_F(MetronomePlaybackTest, StepInputClicksStartAndStopWithTheCommand)
{
    OpenScore(4);
    LUserSettingSetString("Settings", "MetronomeTempo", "240");
    LUserSettingSetString("Settings", "MetronomeBeatsPerBar", "1"); // "3"
    LUserSettingSetString("Settings", "MetronomeMasterVolume", "-6");
    main->bMidiInputEnabled = true;
    main->midiRecorder.SetBPM(100);
    main->Command(2045, 0);
    ASSERT_TRUE(main->metronomeSound.IsPlaying());
    EXPECT_TRUE(main->bMidiInputMetronomeSounding);
    EXPECT_EQ(main->nMetronomeMixerId, -1);
    EXPECT_DOUBLE_EQ(main->midiRecorder.GetBPM(), 240.0);
    EXPECT_TRUE(ShownAlerts().empty());

    const long long beat = kRate / 4;
    const std::vector<Click> clicks = Render(0, 5 * beat - 100);
    std::vector<long long> at;
    for (const Click& c : clicks)
        at.push_back(c.frame);
    EXPECT_EQ(at, (std::vector<long long>{0, beat, 2 * beat, 3 * beat, 4 * beat}));
    const float lower = std::pow(10.0f, -6.0f / 20.0f);
    for (size_t i = 0; i < clicks.size(); ++i)
        EXPECT_NEAR(clicks[i].level, (i % 3 == 0 ? 0.8f : 0.4f) * lower, 0.02f) << "click " << i;

    main->Command(2045, 0);
    EXPECT_FALSE(main->metronomeSound.IsPlaying());
    EXPECT_FALSE(main->bMidiInputMetronomeSounding);
    EXPECT_FALSE(main->bMetronomeEnabled);
    EXPECT_EQ(main->midiRecorder.GetBPM(), main->GetMidiRecorderTempo());
    EXPECT_TRUE(ShownAlerts().empty());
}

TEST_F(MetronomePlaybackTest, StepInputClicksThatCannotStartGiveTheMetronomeError)
{
    std::snprintf(main->szMetronomeOutputName, sizeof main->szMetronomeOutputName, "%s", "no_such_pcm_device");
    main->bMidiInputEnabled = true;
    // Without a score there are no clicks to start, and nothing is said.
    main->Command(2045, 0);
    main->Command(2045, 0);
    EXPECT_TRUE(ShownAlerts().empty());
    OpenScore(4);
    main->Command(2045, 0);
    EXPECT_TRUE(main->bMetronomeEnabled);
    EXPECT_FALSE(main->metronomeSound.IsPlaying());
    EXPECT_FALSE(main->bMidiInputMetronomeSounding);
    ASSERT_EQ(ShownAlerts().size(), 1u);
    EXPECT_EQ(ShownAlerts()[0], "Metronome Error: Playback is not working. Please check that you have selected the "
                                "correct sound player device using Audio Options");
}

TEST_F(MetronomePlaybackTest, StepInputClicksComeBackAfterPlayback)
{
    main->bMidiInputEnabled = true;
    main->bMetronomeEnabled = true;
    main->bMidiInputMetronome = true;
    StartSong();
    main->bPlaying = true;
    main->CmStop();
    main->mpntfStop(false); // the player's notice of the stop
    EXPECT_EQ(main->pPlayingScoreWindow, nullptr);
    EXPECT_TRUE(main->metronomeSound.IsPlaying());
    EXPECT_TRUE(main->bMidiInputMetronomeSounding);
    EXPECT_EQ(main->nMetronomeMixerId, -1);
    EXPECT_TRUE(ShownAlerts().empty());
}

// Step input over a change of focus: without the metronome the recorder
// takes the new score's tempo and tempo detection starts over; with it the
// clicks sound on, and stop when no score is left.
TEST_F(MetronomePlaybackTest, StepInputFollowsTheFocusedScore)
{
    main->bMidiInputEnabled = true;
    OpenScore(4);
    MVScoreWindow* first = main->GetFocusedScoreWindow();
    OpenScore(4);
    MVScoreWindow* second = main->GetFocusedScoreWindow();
    ASSERT_TRUE(second->GetScore()->SetBarTempo(second->GetScore()->bars[0], 90, 64, true, true, false, ""));
    main->SetFocusedScore(first);
    const double before = main->midiRecorder.GetBPM();
    main->bMidiTempoMode = true;
    main->SetFocusedScore(second);
    EXPECT_DOUBLE_EQ(main->midiRecorder.GetBPM(), 90.0);
    EXPECT_NE(before, 90.0);
    EXPECT_FALSE(main->bMidiTempoMode);

    main->Command(2045, 0);
    ASSERT_TRUE(main->metronomeSound.IsPlaying());
    main->SetFocusedScore(first);
    EXPECT_TRUE(main->metronomeSound.IsPlaying());
    EXPECT_TRUE(main->bMidiInputMetronomeSounding);
    EXPECT_DOUBLE_EQ(main->midiRecorder.GetBPM(), 120.0) << "the metronome's tempo";

    main->bMidiTempoMode = true;
    main->SetFocusedScore(nullptr);
    EXPECT_FALSE(main->metronomeSound.IsPlaying());
    EXPECT_FALSE(main->bMidiInputMetronomeSounding);
    EXPECT_FALSE(main->bMidiTempoMode);
    // A score again: the clicks come back.
    main->SetFocusedScore(second);
    EXPECT_TRUE(main->metronomeSound.IsPlaying());
    EXPECT_TRUE(ShownAlerts().empty());
}

TEST_F(MVMainDialogMetronomeTest, TheGeneratedClicksAreShortDecayingWaves)
{
    const std::string folder = std::string(DUVEZIZ_BUNDLE_DATA_DIR) + "/sounds";
    for (const char* name : {"beat.wav", "accent.wav", "subbeat.wav"}) {
        LSoundSource s = LWaveFile::OpenSource((folder + "/" + name).c_str());
        ASSERT_FALSE(s.IsErrorSource()) << name;
        ASSERT_TRUE(s->IsOK()) << name;
        EXPECT_EQ(s->GetSampleRate(), kRate);
        const long long n = s->GetEndSample();
        EXPECT_GT(n, kRate / 100) << name;
        EXPECT_LT(n, kRate / 10) << name;
        std::vector<float> b(size_t(n) * s->GetChannels());
        s->Read(b.data(), n);
        float head = 0, tail = 0;
        for (long long i = 0; i < n; ++i) {
            if (i < n / 4)
                head = std::max(head, std::fabs(b[size_t(i)]));
            else if (i >= n / 2)
                tail = std::max(tail, std::fabs(b[size_t(i)]));
        }
        EXPECT_GT(head, 0.2f) << name;
        EXPECT_LT(tail, head / 4) << name;
    }
}

} // namespace
