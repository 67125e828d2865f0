// Playback in the real main window with sound: ALSA's default device and a
// second, listed device are the file plugin (a .asoundrc in the scratch
// home), so the synthesizer's output and the metronome's clicks land in
// files. A two-system score with a repeat plays through: mid-play the
// notes are lit and the view is on system two; Space stops and clears.
// The synthesizer's capture is held against the audio export's renderer on
// the score's exported MIDI (the same level, never clipped), and the clicks
// against the beat times python3-mido reads from that file and against the
// music's peak.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "app/playback/MVScoreToMidi.h"
#include "library/core/LProcess.h"
#include "library/core/LSettings.h"
#include "library/midi/LMidiFile.h"
#include "library/sound/LMIDIFileToWav.h"
#include "library/sound/LSoundPlayDeviceList.h"
#include "platform/sound/PAudioOutput.h"
#include "platform/core/PMainQueue.h"
#include "tests/support/MVMainWindowGui.h"

namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

long long FileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

// Envelopes in 10 ms windows, aligned at the first onset; the clicks'
// onsets against mido's beats. Prints "key value" lines.
const char kAnalysis[] = R"PY(
import sys, wave
import numpy as np
import mido
cap, ref, mid, clk = sys.argv[1:5]
def raw(p):
    a = np.fromfile(p, dtype='<i4').astype(np.float64) / 2.0**31
    a = a[: a.size // 2 * 2]
    return a.reshape(-1, 2).mean(axis=1)
def wav(p):
    w = wave.open(p)
    sw, ch = w.getsampwidth(), w.getnchannels()
    d = np.frombuffer(w.readframes(w.getnframes()), dtype={2: '<i2', 4: '<i4'}[sw]).astype(np.float64)
    return (d / 2.0 ** (8 * sw - 1)).reshape(-1, ch).mean(axis=1)
def env(x):
    n = len(x) // 441
    return np.sqrt((x[: n * 441].reshape(n, 441) ** 2).mean(axis=1))
def onsets(e):
    # A window half as loud again as 30 ms before, above a floor; 100 ms apart.
    floor, out = 0.05 * e.max(), []
    for i in range(3, len(e)):
        if e[i] > floor and e[i] > 1.5 * e[i - 3] + 0.01 * e.max() and (not out or i - out[-1] > 10):
            out.append(i)
    return out
a, b = env(raw(cap)), env(wav(ref))
oa, ob = onsets(a), onsets(b)
n = min(len(a) - oa[0] - 5, len(b) - ob[0], max(oa[-1] - oa[0], ob[-1] - ob[0]) + 100)
# At the first onsets, to the window: the best of the neighbouring windows.
best = max(np.corrcoef(a[oa[0] + s:oa[0] + s + n], b[ob[0]:ob[0] + n])[0, 1] for s in range(-min(5, oa[0]), 6))
print('correlation', best)
print('onsets', len(oa), len(ob))
print('last_ms', abs((oa[-1] - oa[0]) - (ob[-1] - ob[0])) * 10)
# Loudness of what played against the renderer, in dB.
print('level_db', 20 * np.log10(a[oa[0]:oa[0] + n].mean() / b[ob[0]:ob[0] + n].mean()))
def peak_db(p):
    return 20 * np.log10(np.abs(np.fromfile(p, dtype='<i4').astype(np.float64)).max() / 2.0**31)
print('music_peak_db', peak_db(cap))
print('click_peak_db', peak_db(clk))
f = mido.MidiFile(mid)
ticks = []
for track in f.tracks:
    at = 0
    for m in track:
        at += m.time
        ticks.append((at, m))
ticks.sort(key=lambda x: x[0])
end = max(at for at, m in ticks if m.type == 'note_on' and m.velocity > 0)
changes = [(at, m.tempo) for at, m in ticks if m.type == 'set_tempo'] or [(0, 500000)]
def seconds(tick):
    s, prev, cur = 0.0, 0, 500000
    for at, tp in changes:
        if at >= tick:
            break
        s += (at - prev) * cur / 1e6 / f.ticks_per_beat
        prev, cur = at, tp
    return s + (tick - prev) * cur / 1e6 / f.ticks_per_beat
beats = [seconds(k * f.ticks_per_beat) for k in range(end // f.ticks_per_beat + 1)]
c = np.abs(raw(clk))
hits = np.nonzero(c > 0.02)[0]
clicks = []
for h in hits:
    if not clicks or h - clicks[-1] > 441 * 5:
        clicks.append(h)
# The clicks start at the song's position when they start: a first click
# already under way there shows as an onset at the capture's first frame.
first = 1 if clicks and clicks[0] < 441 else 0
clicks = clicks[first:]
k = min(len(clicks), len(beats) - first)
dev = max(abs((clicks[i] - clicks[0]) / 44100.0 - (beats[i + first] - beats[first])) for i in range(k)) * 1000 if k else 1e9
print('beats', len(beats))
print('clicks', len(clicks))
print('click_ms', dev)
)PY";

class MVMainDialogPlaybackGuiTest : public mvtest::MainWindowGui {
protected:
    MVMainDialogPlaybackGuiTest() : MainWindowGui("MVMainDialogPlaybackGui") {}
    void SetUp() override
    {
        if (!Exists(kSoundFont))
            GTEST_SKIP() << "no SoundFont";
        MainWindowGui::SetUp();
    }
    void PressControl(int id)
    {
        PView* view = main->GetControlHandle(id);
        ASSERT_NE(view, nullptr) << id;
        int x = 0, y = 0;
        main->_GetControlAbsoluteScreenPositionPixels(view, x, y);
        const PRect frame = view->GetFrame();
        Click(x + int(frame.size.width / 2), y + int(frame.size.height / 2));
    }
    bool Playing() const { return main->pPlayingScoreWindow != nullptr; }
};

TEST_F(MVMainDialogPlaybackGuiTest, PlaysLitAndFollowedSoundingAsTheSynthesizerAndClickingOnTheBeats)
{
    const std::string root = m_scratch.Root();
    const std::string capture = root + "/synth.raw", clicks = root + "/clicks.raw";
    {
        std::ofstream rc(m_scratch.Home() + "/.asoundrc");
        rc << "pcm.!default { type file slave.pcm \"null\" file \"" << capture << "\" format \"raw\" }\n"
           << "pcm.!jack { type file slave.pcm \"null\" file \"" << clicks << "\" format \"raw\"\n"
           << "  hint { show on description \"Metronome capture\" } }\n";
    }
    PAudioReloadConfiguration();
    ASSERT_GT(LSoundPlayDevice::GetListDeviceIndex("jack"), 0) << "the click device is not listed";
    LUserSettingSetString("Player", "Device", "jack");
    std::snprintf(main->szMetronomeSoundFolder, sizeof main->szMetronomeSoundFolder, "%s/sounds",
                  DUVEZIZ_BUNDLE_DATA_DIR);
    main->bMetronomeEnabled = true;
    if (!main->bPlayRepeats)
        main->CmPlayRepetition();

    // Two bars a system, the second bar ending a repeat: 0 1 0 1 2 3.
    mvtest::ScoreBuilder b;
    b.Part("Piano", {mvtest::Standard()}).Bars(4).Systems(2);
    for (unsigned bar = 0; bar < 4; ++bar)
        for (unsigned beat = 0; beat < 4; ++beat)
            b.Note(bar, 0, 0, beat * 0.25f, MVNoteTypeQuarter, {28 + bar * 2 + (beat & 1)});
    main->MoveWindowPixels(0, 0, 1200, 800, true);
    MVScoreWindow* w = Open(b);
    MVScore& score = *w->GetScore();
    score.bars[1]->endBarLine = MVBarLineEndRepeat;
    w->view.UpdateScene();
    Settle();
    ASSERT_NE(score.bars[2]->system, score.bars[0]->system);

    // The MIDI the synthesizer's command line renders: the same conversion.
    const std::string mid = root + "/score.mid", ref = root + "/reference.wav";
    {
        LMidiSong song;
        LArray<MVMidiEventData> records;
        MVScoreToMidi convert(song, score, records, false);
        convert.playRepeats = 1;
        LProcessInterfaceVoid process;
        ASSERT_EQ(convert.Process(process), 0);
        LMidiFile file;
        file.SetMidiSong(song);
        ASSERT_TRUE(file.Save(mid.c_str()));
    }

    PressControl(kMainDialogPlayId);
    ASSERT_TRUE(Until([&] { return Playing(); }));
    // On the second system, mid-play: lit notes there and the view along.
    bool onTwo = false;
    for (int i = 0; i < 2000 && Playing() && !onTwo; ++i) {
        PRunLoopGetMain().RunOnce(10000);
        // The application's loop delivers the player's notifications; the
        // fixture has none of its own.
        PMainQueue::GetMain().Drain();
        for (uint64_t k = 0; k < main->hotPitches.GetCount(); ++k)
            onTwo = onTwo || main->hotPitches[k]->note->GetCell()->bar->index >= 2;
    }
    ASSERT_TRUE(onTwo);
    // Read as the light comes on: the shot below takes its time, and on a
    // busy machine the clock would run on past the bound meanwhile.
    const std::string timeAtSystemTwo = main->szTimeDisplayText;
    Settle();
    Shot("mid-play-system-two");
    EXPECT_GT(main->hotPitches.GetCount(), 0u);
    EXPECT_GE(main->nLastScrolledPlaybackPosition, 2);
    // Four bars have played (8 s); the player reports the time once a
    // 100 ms window, while it works one output lead ahead of the sound. The
    // lights and the read-out come by different notifications: on a busy
    // machine the read-out was seen 0.6 s behind, never a second.
    EXPECT_GE(timeAtSystemTwo, std::string("0:00:07.0")) << timeAtSystemTwo;
    EXPECT_LT(timeAtSystemTwo, std::string("0:00:08.5")) << timeAtSystemTwo;
    ASSERT_TRUE(Until([&] { return !Playing(); }));
    Settle();
    Shot("after-the-end");
    // Every light is out once the song ends.
    for (uint32_t bar = 0; bar < score.barCount; ++bar)
        for (MVBaseNote* n = score.bars[bar]->cells[0]->voices[0].notes.GetHead(); n; n = n->next)
            EXPECT_FALSE(n->pitches[0]->bHot) << bar;

    // The files, after what the devices held has been written.
    for (int i = 0; i < 50; ++i)
        PRunLoopGetMain().RunOnce(10000);
    const std::string capturedSynth = root + "/synth-copy.raw", capturedClicks = root + "/clicks-copy.raw";
    ASSERT_EQ(std::system(("cp '" + capture + "' '" + capturedSynth + "' && cp '" + clicks + "' '" +
                           capturedClicks + "'")
                              .c_str()),
              0);
    EXPECT_GT(FileSize(capturedClicks), 44100LL * 8 * 5);

    // Play again and stop with Space: the lights go out at once.
    PressControl(kMainDialogPlayId);
    ASSERT_TRUE(Until([&] { return Playing() && main->hotPitches.GetCount() > 0; }));
    Shot("playing-again");
    ASSERT_EQ(Xdotool("key space"), 0);
    ASSERT_TRUE(Until([&] { return !Playing(); }));
    Settle();
    Shot("stopped-with-space");
    EXPECT_EQ(main->hotPitches.GetCount(), 0u);
    for (uint32_t bar = 0; bar < score.barCount; ++bar)
        for (MVBaseNote* n = score.bars[bar]->cells[0]->voices[0].notes.GetHead(); n; n = n->next)
            EXPECT_FALSE(n->pitches[0]->bHot) << bar;
    EXPECT_FALSE(main->metronomeSound.IsPlaying());

    // The audio export's render of the same song.
    {
        LProcessInterfaceVoid process;
        char rendered[260] = {};
        ASSERT_EQ(LMIDIFileRenderWav(process, mid.c_str(), rendered), LProcessResultDone);
        ASSERT_EQ(std::rename(rendered, ref.c_str()), 0) << rendered;
    }
    const std::string script = root + "/analysis.py", report = root + "/analysis.txt";
    std::ofstream(script) << kAnalysis;
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + capturedSynth + "' '" + ref + "' '" + mid + "' '" +
                           capturedClicks + "' > '" + report + "'")
                              .c_str()),
              0);
    std::map<std::string, double> values;
    std::ifstream in(report);
    std::string key;
    double value = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        if (words >> key >> value)
            values[key] = value;
    }
    std::cout << mvtest::ReadAll(report);
    // Kept beside the shots for a look.
    const std::string keep = "cp '" + capturedSynth + "' '" + capturedClicks + "' '" + ref + "' '" + mid + "' '" + m_shots + "/'";
    EXPECT_EQ(std::system(keep.c_str()), 0);
    EXPECT_GT(values["correlation"], 0.9);
    EXPECT_LT(values["last_ms"], 100.0);
    // As loud as the audio export, and never clipped.
    EXPECT_NEAR(values["level_db"], 0.0, 1.0);
    EXPECT_LE(values["music_peak_db"], -0.1);
    EXPECT_GT(values["music_peak_db"], -12.0);
    // The clicks heard against the music: within 6 dB of its peak.
    EXPECT_NEAR(values["click_peak_db"], values["music_peak_db"], 6.0);
    EXPECT_LT(values["click_ms"], 10.0);
    EXPECT_GE(values["beats"], 24.0);
}

} // namespace
