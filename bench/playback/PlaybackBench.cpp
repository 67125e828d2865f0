// Converting the generated 1,000-bar, 10-stave MusicXML score into its MIDI
// song (goal: under 50 ms), beside the standard MIDI file write of that
// song and the second reader (mscore3) exporting the same file to MIDI.
//
// Then the real main window on the null backend with a generated score of
// the same size: the follow timer's handler, one call a tick while the
// score plays in real time on the fake MIDI output (goal: under 4 ms a
// tick), and Play to the first note-on handed to the synthesizer and to
// the first non-silent frame that the sound player writes to ALSA (the
// file plugin into a scratch file, no sound card), median of 20 starts
// (goal: 100 ms), beside the conversion of that score alone. The write is
// timed at the call into ALSA; "file_p50_ms" is when the frame reached the
// capture file, which the file plugin writes a buffer behind.

#include <benchmark/benchmark.h>

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/interchange/MVMusicXMLToScore.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "app/playback/MVScoreToMidi.h"
#include "bench/support/BenchProgram.h"
#include "library/midi/LMidiFile.h"
#include "mac/devices/LMidiPlayer.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/core/PClock.h"
#include "platform/core/PMainQueue.h"
#include "platform/sound/PMidiOutput.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVGeneratedScore.h"
#include "tests/support/ScratchHome.h"

namespace {

// Measures how fast a 1,000-bar score becomes MIDI and how soon it sounds. The conversion, file
// write and export cases share one imported score through Data(), while the follow and first-sound
// cases each build a headless main window with a generated score of its own. For the first sound,
// three times are taken from one start: the synthesizer subclass stamps the first note-on, the
// bench's snd_pcm_writei stamps the first loud buffer, and a polling loop finds the sound in the
// capture file. Both stamps use 0 for "not yet" and have to be cleared before each Play.
struct PlaybackBenchData {
    std::string folder;
    std::string musicxml;
    std::unique_ptr<MVScore> score;

    PlaybackBenchData()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/playback-bench-XXXXXX";
        // mkdtemp replaces the X's in the string itself, so the pattern holds the real folder name
        // only after this call. On failure folder, musicxml and score all stay empty.
        if (!mkdtemp(pattern.data()))
            return;
        folder = pattern;
        // The name is set before the generator runs, so a non-empty musicxml tells that the folder
        // was made; a non-null score tells that the file was also written and imported.
        musicxml = folder + "/generated.musicxml";
        if (bench::RunQuietly({"python3", DUVEZIZ_SOURCE_DIR "/tools/gen-musicxml/gen_musicxml.py", "--bars", "1000",
                               "--staves", "10", "-o", musicxml}) != 0)
            return;
        score = std::make_unique<MVScore>();
        LProcessInterfaceVoid process;
        MVMusicXMLToScore importer(musicxml.c_str(), *score);
        if (importer.ProcessScore(&process) != LProcessResultDone)
            score.reset();
    }
    ~PlaybackBenchData()
    {
        unlink((folder + "/out.mid").c_str());
        unlink((folder + "/ref.mid").c_str());
        unlink(musicxml.c_str());
        // rmdir removes only an empty folder, so each file that a case writes there needs its own
        // unlink above.
        rmdir(folder.c_str());
    }
};

PlaybackBenchData& Data()
{
    // Made at the first call, which each case does ahead of its timed loop, so generating and
    // importing stay out of the times. A run of the window cases alone never starts the generator.
    static PlaybackBenchData data;
    return data;
}

void BM_ScoreToMidi(benchmark::State& state)
{
    PlaybackBenchData& data = Data();
    if (!data.score) {
        state.SkipWithError("the generated score did not import");
        return;
    }
    uint64_t records = 0;
    for (auto _ : state) {
        // Song and records start empty in each pass, so no pass adds to the events of the one
        // before; making and freeing them is part of the measured time.
        LMidiSong song;
        LArray<MVMidiEventData> array;
        MVScoreToMidi convert(song, *data.score, array, false);
        LProcessInterfaceVoid quiet;
        if (convert.Process(quiet) != LProcessResultDone) {
            state.SkipWithError("the conversion failed");
            return;
        }
        records = convert.RecordCount();
        benchmark::DoNotOptimize(song.GetNumTracks());
    }
    state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_ScoreToMidi)->Unit(benchmark::kMillisecond);

void BM_SongSaveSMF(benchmark::State& state)
{
    PlaybackBenchData& data = Data();
    if (!data.score) {
        state.SkipWithError("the generated score did not import");
        return;
    }
    LMidiFile file;
    file.SetNumTracks(0);
    LArray<MVMidiEventData> array;
    // The conversion runs once, ahead of the loop, so that the loop times nothing but Save.
    // LMidiFile takes the place of the plain song as the target here.
    MVScoreToMidi convert(file, *data.score, array, false);
    LProcessInterfaceVoid quiet;
    if (convert.Process(quiet) != LProcessResultDone) {
        state.SkipWithError("the conversion failed");
        return;
    }
    const std::string out = data.folder + "/out.mid";
    for (auto _ : state)
        if (!file.Save(out.c_str()))
            state.SkipWithError("the file was not written");
}
BENCHMARK(BM_SongSaveSMF)->Unit(benchmark::kMillisecond);

// The second reader's whole run: start-up, reading and export.
void BM_SecondReaderExport(benchmark::State& state)
{
    PlaybackBenchData& data = Data();
    if (data.musicxml.empty()) {
        state.SkipWithError("no generated file");
        return;
    }
    // Qt reads this at start-up and then needs no display. The child inherits it, and the last
    // argument 1 replaces a value that the user had set.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string out = data.folder + "/ref.mid";
    for (auto _ : state)
        if (bench::RunQuietly({"mscore3", "-o", out, data.musicxml}) != 0) {
            state.SkipWithError("mscore3 is missing or failed");
            return;
        }
}
// The child's work does not count as processor time of this process, by which the library would
// otherwise choose the number of passes; the fixed count holds it to one run.
BENCHMARK(BM_SecondReaderExport)->Unit(benchmark::kMillisecond)->Iterations(1);

using PlaybackBenchClock = std::chrono::steady_clock;

double PlaybackBenchMs(PlaybackBenchClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double PlaybackBenchPercentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

// The main window headless with one generated 1,000 x 10 score focused.
struct PlaybackWindowSetup {
    testsupport::ScratchHome home{"PlaybackBench."};
    // The backend gets a pointer to this clock, so the clock has to outlive it; the destructor
    // lets the backend go before the members are destroyed.
    PManualClock clock;
    PRef<PBackend> backend;
    std::unique_ptr<PBackendInstallation> install;
    std::unique_ptr<PRunLoopInstallation> loopInstall;
    std::unique_ptr<MainDialog> main;

    // Builds the window step by step and returns false once it has reported an error to the state.
    // The caller then just returns, as the destructor copes with a setup that is only partly made.
    bool Make(benchmark::State& state)
    {
        if (!home.Made() || !mvtest::LoadGlyphs()) {
            state.SkipWithError("no scratch home or no glyph paths");
            return false;
        }
        home.UseOwnXdgFolders();
        // The application object is shared by the whole process, so what an earlier window case
        // left in it is cleared here, before a new backend is installed.
        PApplication::Get().Reset();
        const PScreenDescription screens[] = {{PRectMake(0, 0, 1920, 1080), PRectMake(0, 0, 1920, 1055), 1}};
        backend = PRef<PBackend>::Adopt(new PNullBackend(screens, 1, &clock));
        install = std::make_unique<PBackendInstallation>(backend.Get());
        loopInstall = std::make_unique<PRunLoopInstallation>(backend->GetRunLoop());
        main = std::make_unique<MainDialog>();
        if (!main->MainWindowInit()) {
            state.SkipWithError("the main window did not open");
            return false;
        }
        main->MoveWindowPixels(0, 0, 1600, 1000, true);
        MVScoreWindow* w = main->NewScoreWindow();
        delete w->view.pScore;
        // The view's own score was deleted just above, so release() hands over the new one as a
        // bare pointer for the view to hold. The scene has to be updated next, since it was made
        // before the exchange.
        w->view.pScore = mvtest::MakeGeneratedScore(1000, 10, 11).release();
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        main->UpdateScoreWindow();
        Drain();
        // Checked only after the queued tasks have run, as they may still move the focus.
        // BM_PlayToFirstSound relies on this check when it uses the focused window without testing
        // it for null.
        if (main->GetFocusedScoreWindow() != w) {
            state.SkipWithError("the score is not focused");
            return false;
        }
        return true;
    }
    // Takes things down in the reverse order of Make. Playback stops first and the main queue is
    // emptied while the window still exists to receive what is in it; then the window goes, then
    // the installations that refer to the backend, and the backend last.
    ~PlaybackWindowSetup()
    {
        if (main) {
            main->CmStop();
            PMainQueue::GetMain().Drain();
            if (!main->IsMainWindowDestroyed())
                main->MainWindowDestroy();
            Drain();
            main.reset();
        }
        loopInstall.reset();
        install.reset();
        backend.Reset();
        PApplication::Get().Reset();
    }
    void Drain()
    {
        // The cast holds because Make installs a PNullBackend. The limit of 100 turns ends the
        // loop even when tasks keep queuing new ones.
        auto* loop = static_cast<PNullRunLoop*>(backend->GetRunLoop());
        for (int i = 0; i < 100 && loop->GetPendingTaskCount() > 0; ++i)
            loop->RunOnce(0);
    }
};

// Timer 1's handler every 16 ms over 10 s of real playback; the player's
// notifications are delivered between ticks, as the loop would.
void BM_FollowPlaybackTick(benchmark::State& state)
{
    PlaybackWindowSetup setup;
    if (!setup.Make(state))
        return;
    MainDialog& main = *setup.main;
    main.player.SetOutput(new PMidiFakeOutput);
    std::vector<double> ticks;
    uint64_t lit = 0;
    for (auto _ : state) {
        main.CmPlay();
        if (!main.pPlayingScoreWindow) {
            state.SkipWithError("the score did not play");
            return;
        }
        PlaybackBenchClock::time_point next = PlaybackBenchClock::now();
        // 625 ticks of 16 ms make the 10 seconds; the loop ends sooner if the score stops playing.
        for (int i = 0; i < 625 && main.pPlayingScoreWindow; ++i) {
            // The next tick is counted from the planned time and not from now, so a late tick does
            // not shift those after it: after a 20 ms tick the sleep returns at once and the
            // schedule is caught up.
            next += std::chrono::milliseconds(MainDialog::kMainDialogFollowMs);
            std::this_thread::sleep_until(next);
            PMainQueue::GetMain().Drain();
            const PlaybackBenchClock::time_point t0 = PlaybackBenchClock::now();
            main.FollowPlayback();
            ticks.push_back(PlaybackBenchMs(PlaybackBenchClock::now() - t0));
            // Adds up the lit pitches over all ticks. A sum of 0 means that the handler had
            // nothing to show, and its times are then reported as an error instead of a result.
            lit += main.hotPitches.GetCount();
        }
        main.CmStop();
        PMainQueue::GetMain().Drain();
    }
    if (lit == 0) {
        state.SkipWithError("nothing was lit");
        return;
    }
    state.counters["ticks"] = double(ticks.size());
    state.counters["tick_p50_ms"] = PlaybackBenchPercentile(ticks, 0.5);
    state.counters["tick_p95_ms"] = PlaybackBenchPercentile(ticks, 0.95);
    state.counters["tick_max_ms"] = PlaybackBenchPercentile(ticks, 1.0);
}
BENCHMARK(BM_FollowPlaybackTick)->Unit(benchmark::kMillisecond)->Iterations(1);

// When the first frame that is not silent went into ALSA since the watch
// was set: the bench's own snd_pcm_writei stands before the library's.
std::atomic<bool> gPlaybackBenchWatch{false};
// In ticks of the steady clock since its epoch, the same unit as firstNoteOn, so that both can be
// set against the start time.
std::atomic<int64_t> gPlaybackBenchFirstWrite{0};

} // namespace

// Stands outside the unnamed namespace and has C linkage, so that the sound player's calls by this
// name reach it. It notes the time before passing the call on, because the real function may wait
// for room in the buffer.
extern "C" snd_pcm_sframes_t snd_pcm_writei(snd_pcm_t* pcm, const void* buffer, snd_pcm_uframes_t size)
{
    using Write = snd_pcm_sframes_t (*)(snd_pcm_t*, const void*, snd_pcm_uframes_t);
    // RTLD_NEXT looks past this definition to the library's; a plain call by name would come back
    // here without end. The lookup is done once.
    static const Write next = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "snd_pcm_writei"));
    if (gPlaybackBenchWatch.load() && gPlaybackBenchFirstWrite.load() == 0 && buffer) {
        // The stream writes 32-bit stereo frames.
        const int32_t* samples = static_cast<const int32_t*>(buffer);
        // Two samples a frame, so 2 * size values. The threshold 2^20 is 1/2048 of full scale,
        // about -66 dB, and the sample is widened first because the lowest 32-bit value has no
        // positive counterpart in 32 bits.
        for (snd_pcm_uframes_t i = 0; i < 2 * size; ++i)
            if (std::llabs(static_cast<long long>(samples[i])) > (1 << 20)) {
                gPlaybackBenchFirstWrite = PlaybackBenchClock::now().time_since_epoch().count();
                break;
            }
    }
    return next ? next(pcm, buffer, size) : -ENOSYS;
}

namespace {

// The synthesizer output, noting when the first note-on of a start is
// handed to the synthesizer.
class PlaybackBenchSynth : public LMidiSynthOutput {
public:
    using LMidiSynthOutput::LMidiSynthOutput;
    bool Send(const uint8_t* bytes, unsigned count, int64_t dueMicroseconds) override
    {
        // A note-on has 9 in the upper half of its status byte, whatever the channel, and one with
        // velocity 0 means note-off: 0x93 60 100 counts, 0x93 60 0 does not. The time noted is
        // that of the handing over, not the due time.
        if (count == 3 && (bytes[0] & 0xF0) == 0x90 && bytes[2] > 0 && firstNoteOn.load() == 0)
            firstNoteOn = PlaybackBenchClock::now().time_since_epoch().count();
        return LMidiSynthOutput::Send(bytes, count, dueMicroseconds);
    }
    std::atomic<int64_t> firstNoteOn{0};
};

// The first frame of the capture from byte offset at on that is not
// silent, or -1; at moves on past what was read whole.
long long PlaybackBenchFirstSound(const std::string& path, long long& at)
{
    std::ifstream in(path, std::ios::binary);
    in.seekg(at);
    std::vector<char> bytes(1 << 16);
    // The last block is usually short, which fails the read but still leaves its bytes counted in
    // gcount, so it is searched as well.
    while (in.read(bytes.data(), std::streamsize(bytes.size())) || in.gcount() > 0) {
        // Only whole frames of 8 bytes are used. If 20 bytes are there, 16 are searched and at
        // moves on by 16; the other 4 are read again at the next call, when the frame may be
        // complete.
        const long long got = in.gcount() - in.gcount() % 8;
        for (long long i = 0; i + 4 <= got; i += 4) {
            int32_t v;
            std::memcpy(&v, &bytes[size_t(i)], 4);
            if (std::llabs(static_cast<long long>(v)) > (1 << 20))
                return at + i;
        }
        at += got;
        if (got == 0)
            break;
    }
    return -1;
}

void BM_PlayToFirstSound(benchmark::State& state)
{
    constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (access(kSoundFont, R_OK) != 0) {
        state.SkipWithError("no General MIDI SoundFont");
        return;
    }
    PlaybackWindowSetup setup;
    if (!setup.Make(state))
        return;
    MainDialog& main = *setup.main;
    const std::string wav = setup.home.Home() + "/capture.wav";
    auto* synth = new PlaybackBenchSynth(kSoundFont, 0.5);
    // ALSA's file plugin takes its arguments within the device name. The name has to be set before
    // Open below, which opens the output.
    synth->SetOutputName(("file:FILE=" + wav + ",FORMAT=wav").c_str());
    main.player.SetOutput(synth);
    if (!main.player.Open(0)) {
        state.SkipWithError("the synthesizer's ALSA output did not open");
        return;
    }
    MVScore& score = *main.GetFocusedScoreWindow()->GetScore();
    std::vector<double> convert, noteOn, written, sound;
    for (auto _ : state) {
        for (int start = 0; start < 20; ++start) {
            {
                // The conversion alone, measured before each start for comparison; Play is timed
                // separately below and does not use this song.
                const PlaybackBenchClock::time_point t0 = PlaybackBenchClock::now();
                LMidiSong song;
                LArray<MVMidiEventData> records;
                MVScoreToMidi conversion(song, score, records, false);
                LProcessInterfaceVoid quiet;
                if (conversion.Process(quiet) != LProcessResultDone) {
                    state.SkipWithError("the conversion failed");
                    return;
                }
                convert.push_back(PlaybackBenchMs(PlaybackBenchClock::now() - t0));
            }
            // The last start's release dies out; what the output wrote
            // before this start is passed over.
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            struct stat info {};
            if (stat(wav.c_str(), &info) != 0) {
                state.SkipWithError("no capture");
                return;
            }
            // Skips the 44-byte WAV header and rounds down to a whole frame, so that the search
            // begins on a left sample: a size of 1005 gives 44 + 960 = 1004. A file still shorter
            // than its header gives 44.
            long long at = 44 + (std::max<long long>(info.st_size - 44, 0) / 8) * 8;
            synth->firstNoteOn = 0;
            gPlaybackBenchFirstWrite = 0;
            // Switched on only after both stamps are cleared and before Play, so that a stamp
            // belongs to this start.
            gPlaybackBenchWatch = true;
            const PlaybackBenchClock::time_point t0 = PlaybackBenchClock::now();
            main.CmPlay();
            if (!main.pPlayingScoreWindow) {
                state.SkipWithError("the score did not play");
                return;
            }
            long long found = -1;
            // Looks every half millisecond, for five seconds at most, and goes on from where the
            // last search ended. The time in the file is therefore late by up to one sleep and one
            // read.
            while ((found = PlaybackBenchFirstSound(wav, at)) < 0 &&
                   PlaybackBenchClock::now() - t0 < std::chrono::seconds(5))
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            const PlaybackBenchClock::time_point heard = PlaybackBenchClock::now();
            const int64_t on = synth->firstNoteOn.load();
            const int64_t write = gPlaybackBenchFirstWrite.load();
            gPlaybackBenchWatch = false;
            main.CmStop();
            PMainQueue::GetMain().Drain();
            // All three have to be there, because a stamp still at 0 would turn into a large
            // negative time below.
            if (found < 0 || on == 0 || write == 0) {
                state.SkipWithError("nothing sounded");
                return;
            }
            // The stamp is a count since the clock's epoch, so the start's own count is taken off:
            // 5020 ms less 5000 ms gives 20 ms.
            noteOn.push_back(PlaybackBenchMs(PlaybackBenchClock::duration(on) - t0.time_since_epoch()));
            written.push_back(PlaybackBenchMs(PlaybackBenchClock::duration(write) - t0.time_since_epoch()));
            sound.push_back(PlaybackBenchMs(heard - t0));
        }
    }
    state.counters["convert_p50_ms"] = PlaybackBenchPercentile(convert, 0.5);
    state.counters["note_on_p50_ms"] = PlaybackBenchPercentile(noteOn, 0.5);
    state.counters["note_on_max_ms"] = PlaybackBenchPercentile(noteOn, 1.0);
    state.counters["alsa_write_p50_ms"] = PlaybackBenchPercentile(written, 0.5);
    state.counters["alsa_write_max_ms"] = PlaybackBenchPercentile(written, 1.0);
    state.counters["file_p50_ms"] = PlaybackBenchPercentile(sound, 0.5);
}
// The single pass already holds the 20 starts and their pauses, so the results are in the counters
// and not in the time of the pass.
BENCHMARK(BM_PlayToFirstSound)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
