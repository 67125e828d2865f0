// The MP3 decoder's speed, beside mpg123 on the same file: (a) a 5-minute
// 44.1 kHz joint-stereo VBR file decoded through the source into floats,
// beside `mpg123 -q -s f.mp3 > /dev/null`; (b) 50 seeks across the same
// file, each followed by a block read (the frame cache warm after the first
// pass). No goal is set; the counter "x_realtime" is audio seconds per second
// of wall time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "library/sound/LSoundMP3.h"

namespace {

constexpr int kSeconds = 300;

std::string gDir;

const std::string& File()
{
    static std::string path;
    if (path.empty()) {
        char pattern[] = "/tmp/mp3benchXXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        gDir = pattern;
        const std::string wav = gDir + "/long.wav";
        path = gDir + "/long.mp3";
        const std::string make = "sox -n -r 44100 -c 2 -b 16 " + wav + " synth " + std::to_string(kSeconds) +
                                 " sine 100-12000 sine 440 tremolo 3 60 && ffmpeg -v quiet -y -i " + wav +
                                 " -c:a libmp3lame -q:a 2 " + path;
        if (std::system(make.c_str()) != 0)
            std::abort();
        std::atexit([] { std::system(("rm -rf " + gDir).c_str()); });
    }
    return path;
}

void BM_DecodeFiveMinuteMP3(benchmark::State& state)
{
    const std::string& path = File();
    std::vector<float> buffer(2 * kLSoundBlockFrames);
    for (auto _ : state) {
        LMP3Source source(path.c_str(), false, true);
        if (source.GetError())
            std::abort();
        const long long end = source.GetEndSample();
        for (long long at = 0; at < end; at += kLSoundBlockFrames)
            source.Read(buffer.data(), kLSoundBlockFrames);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeFiveMinuteMP3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeFiveMinuteMP3Mpg123(benchmark::State& state)
{
    if (std::system("command -v mpg123 >/dev/null 2>&1") != 0) {
        state.SkipWithError("mpg123 is not installed");
        return;
    }
    const std::string command = "mpg123 -q -s " + File() + " > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            std::abort();
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeFiveMinuteMP3Mpg123)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SeekAcrossMP3(benchmark::State& state)
{
    LMP3Source source(File().c_str(), false, true);
    if (source.GetError())
        std::abort();
    std::vector<float> buffer(2 * kLSoundBlockFrames);
    const long long end = source.GetEndSample();
    for (long long at = 0; at < end; at += kLSoundBlockFrames)
        source.Read(buffer.data(), kLSoundBlockFrames);
    for (auto _ : state)
        for (int i = 0; i < 50; ++i) {
            source.Seek((end / 50) * ((i * 17) % 50));
            source.Read(buffer.data(), kLSoundBlockFrames);
            benchmark::DoNotOptimize(buffer.data());
        }
}
BENCHMARK(BM_SeekAcrossMP3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
