// The audio output's speed, each beside a reference in the same run:
// (a) the render step of the sound player for 512 stereo frames from a
// filled ring (goal: under 20 us); (b) a 10-minute 16-bit stereo WAV read
// through the WAV source into floats, beside
// `ffmpeg -threads 1 -i f.wav -f f32le -y /dev/null` (goal: no slower).
// (c) a 5-minute generated score, converted to MIDI as playback does,
// rendered to WAV through the synthesizer beside `fluidsynth -ni -F ...`
// on the same file (goal: within 1.15 times the command's time).
// (d) the audio export of a 3-minute score to WAV (convert, write the MIDI
// file, render, move), beside `fluidsynth -ni -F ...` on the MIDI file the
// export writes for the same score (goal: within 1.2 times).
// The counter "x_realtime" is audio seconds per second of wall time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/model/MVScore.h"
#include "app/playback/MVExportSoundData.h"
#include "app/playback/MVScoreToMidi.h"
#include "library/core/LSettings.h"
#include "library/core/LProcess.h"
#include "library/midi/LMidiFile.h"
#include "library/sound/LMIDIFileToWav.h"
#include "library/sound/LSoundFilePCM.h"
#include "library/sound/LSoundPlayer.h"
#include "mac/devices/LMidiPlayer.h"
#include "tests/support/MVGeneratedScore.h"

namespace {

constexpr int kWavSeconds = 600;

std::string gDir;

const std::string& Dir()
{
    if (gDir.empty()) {
        char pattern[] = "/tmp/audiobenchXXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        gDir = pattern;
        const std::string wav = "sox -n -r 44100 -c 2 -b 16 " + gDir + "/long.wav synth " +
                                std::to_string(kWavSeconds) + " sine 300-3000 sine 440 gain -6";
        if (std::system(wav.c_str()) != 0)
            std::abort();
        std::atexit([] { std::system(("rm -rf " + gDir).c_str()); });
    }
    return gDir;
}

class BenchSine : public LSoundSourceBase {
public:
    BenchSine() : LSoundSourceBase(44100, 2, 0.9f) {}
    void Read(float* buffer, long long frames) override
    {
        for (long long i = 0; i < frames; ++i, ++m_position) {
            const float v = static_cast<float>(0.5 * std::sin(m_position * 0.0627));
            buffer[2 * i] = v;
            buffer[2 * i + 1] = -v;
        }
    }
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return 1LL << 40; }
    void Seek(long long frame) override { m_position = frame; }

private:
    long long m_position = 0;
};

void BM_RenderStep512Stereo(benchmark::State& state)
{
    LSignalObject data, ended;
    LSoundPlayerLLCA layer(data, ended);
    layer.SetOutputName(LSoundPlayerLLCA::kVirtualOutput);
    LSoundSource source(new BenchSine);
    if (!layer.Init(source, 0, nullptr))
        std::abort();
    layer.SetPlayVolumeStandard(LdB<signed char>(-6));
    std::vector<int32_t> out(2 * 512);
    for (auto _ : state) {
        state.PauseTiming();
        while (layer.GetBufferedFrames() < 512)
            layer.WriteBuffer(kLSoundBlockFrames);
        state.ResumeTiming();
        benchmark::DoNotOptimize(layer.RenderData(out.data(), 512));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RenderStep512Stereo)->Unit(benchmark::kMicrosecond);

void BM_ReadTenMinuteWav(benchmark::State& state)
{
    const std::string path = Dir() + "/long.wav";
    std::vector<float> buffer(2 * kLSoundBlockFrames);
    for (auto _ : state) {
        LSoundSource source = LWaveFile::OpenSource(path.c_str());
        if (source->GetError())
            std::abort();
        const long long end = source->GetEndSample();
        for (long long at = 0; at < end; at += kLSoundBlockFrames)
            source->Read(buffer.data(), kLSoundBlockFrames);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(kWavSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadTenMinuteWav)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadTenMinuteWavFfmpeg(benchmark::State& state)
{
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        state.SkipWithError("ffmpeg is not installed");
        return;
    }
    const std::string command = "ffmpeg -v quiet -threads 1 -i " + Dir() + "/long.wav -f f32le -y /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            std::abort();
    state.counters["x_realtime"] =
        benchmark::Counter(kWavSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadTenMinuteWavFfmpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr const char* kBenchSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// About 300 s: 155 bars of the generated two-stave score.
const std::string& FiveMinuteMidi(double& seconds)
{
    static std::string path;
    static double length = 0;
    if (path.empty()) {
        std::unique_ptr<MVScore> score = mvtest::MakeGeneratedScore(155, 2, 1);
        LMidiFile file;
        file.SetNumTracks(0);
        LArray<MVMidiEventData> records;
        MVScoreToMidi convert(file, *score, records, false);
        LProcessInterfaceVoid quiet;
        if (convert.Process(quiet) != LProcessResultDone)
            std::abort();
        path = Dir() + "/five.mid";
        if (!file.Save(path.c_str()))
            std::abort();
        length = file.GetEnd() / 1000.0;
    }
    seconds = length;
    return path;
}

void BM_RenderFiveMinuteScore(benchmark::State& state)
{
    double seconds = 0;
    const std::string midi = FiveMinuteMidi(seconds);
    for (auto _ : state) {
        char output[260] = {};
        LMIDIFileToWavData job;
        job.path = midi.c_str();
        job.output = output;
        job.soundFont = kBenchSoundFont;
        LProcessInterfaceVoid quiet;
        if (Process(quiet, job) != LProcessResultDone)
            std::abort();
        unlink(output);
    }
    state.counters["x_realtime"] =
        benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFiveMinuteScore)->Unit(benchmark::kMillisecond)->UseRealTime();

// The synthesizer's command line rendering a MIDI file of that many
// seconds into the scratch folder, once an iteration.
void RunFluidsynth(benchmark::State& state, const std::string& midi, double seconds, const char* output)
{
    if (std::system("command -v fluidsynth >/dev/null 2>&1") != 0) {
        state.SkipWithError("fluidsynth is not installed");
        return;
    }
    const std::string command = "fluidsynth -ni -q -F " + Dir() + "/" + output +
                                " -r 44100 -o synth.reverb.active=0 -o synth.chorus.active=0 " + kBenchSoundFont +
                                " " + midi + " >/dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            std::abort();
    state.counters["x_realtime"] =
        benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RenderFiveMinuteScoreFluidsynth(benchmark::State& state)
{
    double seconds = 0;
    const std::string midi = FiveMinuteMidi(seconds);
    RunFluidsynth(state, midi, seconds, "ref.wav");
}
BENCHMARK(BM_RenderFiveMinuteScoreFluidsynth)->Unit(benchmark::kMillisecond)->UseRealTime();

// About 180 s: 93 bars of the generated two-stave score.
MVScore& ThreeMinuteScore()
{
    static std::unique_ptr<MVScore> score = mvtest::MakeGeneratedScore(93, 2, 1);
    return *score;
}

void BM_ExportThreeMinuteScoreToWav(benchmark::State& state)
{
    LUserSettingSetString(kMidiSoundFontSection, kMidiSoundFontKey, kBenchSoundFont);
    const std::string target = Dir() + "/export.wav";
    double seconds = 0;
    for (auto _ : state) {
        MVExportSoundData job(target.c_str(), &ThreeMinuteScore());
        job.renderWav = LMIDIFileRenderWav;
        LProcessInterfaceVoid quiet;
        if (Process(quiet, job) != LProcessResultDone)
            std::abort();
        seconds = job.GetEnd() / 1000.0;
    }
    state.counters["x_realtime"] =
        benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportThreeMinuteScoreToWav)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportThreeMinuteScoreFluidsynth(benchmark::State& state)
{
    // The MIDI file the export itself writes.
    const std::string midi = Dir() + "/export.mid";
    MVExportSoundData job(midi.c_str(), &ThreeMinuteScore());
    LProcessInterfaceVoid quiet;
    if (Process(quiet, job) != LProcessResultDone)
        std::abort();
    RunFluidsynth(state, midi, job.GetEnd() / 1000.0, "export-ref.wav");
}
BENCHMARK(BM_ExportThreeMinuteScoreFluidsynth)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
