// The sound engine's speed, each beside a reference run in the same
// process: (a) 3 minutes of stereo resampled from 44.1 to 48 kHz, beside
// `sox in.wav -t f32 /dev/null rate 48000` and libsamplerate's
// SRC_SINC_FASTEST; (b) 64 voices of 3 minutes from mono float files as raw
// sources, each made stereo with a gain, summed per block, limited, into a
// null sink, beside `sox -m` of the same files. Goals: (a) no slower than
// sox; (b) at least 50x real time and 2x faster than sox -m.
// The counter "x_realtime" is audio seconds per second of wall time.
#include <benchmark/benchmark.h>

#include <samplerate.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/sound/LSoundConvertChannels.h"
#include "library/sound/LSoundConvertRate.h"
#include "library/sound/LSoundEffects.h"
#include "library/sound/LSoundFilePCM.h"

namespace {

constexpr int kSeconds = 180;
// Also the number of inputs given to sox, so both mixes do the same count of voices.
constexpr int kVoices = 64;
// Distinct voice files; each is opened kVoices / kFiles times, so that the
// fixture stays at a few hundred megabytes.
constexpr int kFiles = 8;

std::string gDir;

// Makes the stereo WAV and the mono voice files on the first call, and later calls only return the
// folder. A failed sox aborts the whole run, as no benchmark here can do without its input.
const std::string& Dir()
{
    if (gDir.empty()) {
        char pattern[] = "/tmp/soundbenchXXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        gDir = pattern;
        const std::string stereo = "sox -n -r 44100 -c 2 -b 16 " + gDir + "/in.wav synth " +
                                   std::to_string(kSeconds) + " sine 300-3000 sine 440 gain -6";
        if (std::system(stereo.c_str()) != 0)
            std::abort();
        // Each voice file is a steady sine, from 200 Hz for file 0 to 550 Hz for file 7. At 44,100
        // four-byte samples a second, 180 seconds take about 32 MB, so eight files take about 254
        // MB where 64 would need 2 GB.
        for (int i = 0; i < kFiles; ++i) {
            const std::string voice = "sox -n -r 44100 -c 1 -t f32 " + gDir + "/voice" + std::to_string(i) +
                                      ".raw synth " + std::to_string(kSeconds) + " sine " +
                                      std::to_string(200 + 50 * i) + " gain -3";
            if (std::system(voice.c_str()) != 0)
                std::abort();
        }
        // Registered after gDir was constructed, so the handler runs before that string is
        // destroyed and can still read it.
        std::atexit([] { std::system(("rm -rf " + gDir).c_str()); });
    }
    return gDir;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Hands the measured time to the benchmark, which is needed because the callers use manual time.
// The counter is overwritten on each iteration, so it shows the last one: 0.5 seconds would give
// 360.
void Report(benchmark::State& state, double seconds)
{
    state.SetIterationTime(seconds);
    state.counters["x_realtime"] = kSeconds / seconds;
}

void BM_ResampleEngine(benchmark::State& state)
{
    // Calling Dir() here, ahead of the loop, keeps the making of the fixture out of the measured
    // time.
    const std::string in = Dir() + "/in.wav";
    std::vector<float> block(2 * kLSoundBlockFrames);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        LSoundSource source = LWaveFile::OpenSource(in.c_str());
        LSPConvertRate rate(48000);
        LSoundSource converted = rate.OpenSource(source);
        // The end is asked of the converted source, not the input, because the loop below counts
        // frames after conversion.
        const long long end = converted->GetEndSample();
        for (long long at = 0; at < end; at += kLSoundBlockFrames)
            converted->Read(block.data(), std::min<long long>(kLSoundBlockFrames, end - at));
        benchmark::DoNotOptimize(block.data());
        Report(state, Seconds(start));
    }
}
BENCHMARK(BM_ResampleEngine)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The time covers the shell, the start of sox and its reading of the WAV as well as the
// conversion.
void BM_ResampleSox(benchmark::State& state)
{
    const std::string command = "sox " + Dir() + "/in.wav -t f32 /dev/null rate 48000";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("sox failed");
        Report(state, Seconds(start));
    }
}
BENCHMARK(BM_ResampleSox)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ResampleLibsamplerateFastest(benchmark::State& state)
{
    const std::string in = Dir() + "/in.wav";
    // The output holds two frames for each input frame, ample for a ratio of about 1.088.
    std::vector<float> input(2 * kLSoundBlockFrames), output(2 * 2 * kLSoundBlockFrames);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        LSoundSource source = LWaveFile::OpenSource(in.c_str());
        int error = 0;
        // One converter serves the whole file, because it carries filter history from block to
        // block; a new one per block would break the signal at each boundary.
        SRC_STATE* src = src_new(SRC_SINC_FASTEST, 2, &error);
        const long long end = source->GetEndSample();
        for (long long at = 0; at < end; at += kLSoundBlockFrames) {
            const long long n = std::min<long long>(kLSoundBlockFrames, end - at);
            source->Read(input.data(), n);
            SRC_DATA data = {};
            data.data_in = input.data();
            data.data_out = output.data();
            data.input_frames = n;
            data.output_frames = 2 * kLSoundBlockFrames;
            // libsamplerate takes output rate over input rate, here about 1.0884.
            data.src_ratio = 48000.0 / 44100.0;
            // True only for the block that reaches the end, which tells the converter to flush the
            // frames it still holds back.
            data.end_of_input = at + n >= end;
            src_process(src, &data);
            benchmark::DoNotOptimize(output.data());
        }
        src_delete(src);
        Report(state, Seconds(start));
    }
}
BENCHMARK(BM_ResampleLibsamplerateFastest)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Sums its voices block by block.
class VoiceMix : public LSoundSourceBase {
public:
    // Takes over the list of voices, which must deliver stereo at 44.1 kHz. The peak is passed as
    // unknown, since it depends on how the voices add up.
    explicit VoiceMix(std::vector<LSoundSource> voices)
        : LSoundSourceBase(44100, 2, kLSoundPeakUnknown), m_voices(std::move(voices)), m_block(2 * kLSoundBlockFrames)
    {
    }
    // Clears the output, then has each voice fill m_block and adds that in, so all voices advance
    // by the same number of frames. A call may ask for at most kLSoundBlockFrames, the size of
    // m_block.
    void Read(float* buffer, long long frames) override
    {
        LSoundClear(buffer, frames, 2);
        for (LSoundSource& voice : m_voices) {
            voice->Read(m_block.data(), frames);
            for (long long i = 0; i < 2 * frames; ++i)
                buffer[i] += m_block[i];
        }
        m_position += frames;
    }
    long long GetPositionSample() const override { return m_position; }
    // The first voice speaks for all, which holds because the voice files are made equally long;
    // an empty mix has length 0.
    long long GetEndSample() const override { return m_voices.empty() ? 0 : m_voices[0]->GetEndSample(); }

private:
    std::vector<LSoundSource> m_voices;
    // Scratch for one voice's stereo block, allocated once so that Read() allocates nothing
    // itself.
    std::vector<float> m_block;
    long long m_position = 0;
};

// Opening the 64 chains is timed along with the mixing, as sox also opens its inputs within its
// time.
void BM_MixVoicesEngine(benchmark::State& state)
{
    std::vector<float> block(2 * kLSoundBlockFrames);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<LSoundSource> voices;
        for (int v = 0; v < kVoices; ++v) {
            // Voices 1, 9, 17 and so on share voice1.raw, but each opens a source of its own and
            // so keeps its own read position.
            const std::string path = Dir() + "/voice" + std::to_string(v % kFiles) + ".raw";
            // The files have no header, so the format, rate and channel count must repeat what
            // Dir() asked sox to write.
            LSoundSource raw = LSoundOpenRawSource(path.c_str(), kLSampleF32, 44100, 1);
            LSPConvChannels stereo(2);
            LSoundSource wide = stereo.OpenSource(raw);
            // Gains rise from 0.05 for voice 0 to 0.113 for voice 63 and add up to 5.216, so the
            // sum can pass 1.0 and give the limiter real work.
            LSPGain gain(0.05f + 0.001f * v);
            voices.push_back(gain.OpenSource(wide));
        }
        LSoundSource mix(new VoiceMix(std::move(voices)));
        LSPPeakLimit limit(kLSoundPeakPCM);
        LSoundSource limited = limit.OpenSource(mix);
        const long long end = limited->GetEndSample();
        for (long long at = 0; at < end; at += kLSoundBlockFrames)
            limited->Read(block.data(), std::min<long long>(kLSoundBlockFrames, end - at));
        benchmark::DoNotOptimize(block.data());
        Report(state, Seconds(start));
    }
}
BENCHMARK(BM_MixVoicesEngine)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// The format options are repeated before each input, because sox applies them only to the file
// that follows. Each voice gets the same volume of 0.05.
void BM_MixVoicesSox(benchmark::State& state)
{
    std::string command = "sox -m";
    for (int v = 0; v < kVoices; ++v)
        command += " -t f32 -r 44100 -c 1 -v 0.05 " + Dir() + "/voice" + std::to_string(v % kFiles) + ".raw";
    command += " -t f32 -c 2 /dev/null 2>/dev/null";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("sox failed");
        Report(state, Seconds(start));
    }
}
BENCHMARK(BM_MixVoicesSox)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
