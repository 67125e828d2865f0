// The FLAC decoder's speed: 3 minutes of 16-bit stereo at -5, decoded into
// floats in blocks of 8,192 frames, beside `flac -d` writing the same file
// to /dev/null; and a seek near the end of the same file with and without
// a seek table. Goals: decoding within 3x of the command line; a seek with
// the table under 20 ms. The counter "x_realtime" is audio seconds per
// second of wall time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/sound/LSoundFLAC.h"

namespace {

constexpr int kSeconds = 180;
std::string gDir;

const std::string& Dir()
{
    if (!gDir.empty())
        return gDir;
    char pattern[] = "/tmp/flacbenchXXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    gDir = pattern;
    const std::string wav = gDir + "/in.wav";
    if (std::system(("sox -R -D -n -r 44100 -b 16 -c 2 " + wav + " synth " + std::to_string(kSeconds) +
                     " pinknoise sine 440 gain -3")
                        .c_str()) != 0 ||
        std::system(("flac -s -f -5 -S 1s -o " + gDir + "/table.flac " + wav).c_str()) != 0 ||
        std::system(("flac -s -f -5 --no-seektable -o " + gDir + "/plain.flac " + wav).c_str()) != 0)
        std::abort();
    std::atexit([] { std::system(("rm -rf " + gDir).c_str()); });
    return gDir;
}

template <class F>
double Time(F f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FLACDecodeOurs(benchmark::State& state)
{
    const std::string path = Dir() + "/plain.flac";
    std::vector<float> buffer(2 * 8192);
    for (auto _ : state) {
        const double seconds = Time([&] {
            LSoundSource source = LFLACFile::OpenSource(path.c_str());
            for (long long at = 0; at < source->GetEndSample(); at += 8192)
                source->Read(buffer.data(), 8192);
        });
        state.SetIterationTime(seconds);
        state.counters["x_realtime"] = kSeconds / seconds;
    }
}
BENCHMARK(BM_FLACDecodeOurs)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FLACDecodeCommandLine(benchmark::State& state)
{
    const std::string command = "flac -d -s -f -c " + Dir() + "/plain.flac > /dev/null";
    for (auto _ : state) {
        const double seconds = Time([&] {
            if (std::system(command.c_str()) != 0)
                std::abort();
        });
        state.SetIterationTime(seconds);
        state.counters["x_realtime"] = kSeconds / seconds;
    }
}
BENCHMARK(BM_FLACDecodeCommandLine)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void SeekNearTheEnd(benchmark::State& state, const char* name)
{
    const std::string path = Dir() + name;
    LSoundSource source = LFLACFile::OpenSource(path.c_str());
    float frame[2];
    for (auto _ : state) {
        const double seconds = Time([&] {
            source->Seek(44100LL * (kSeconds - 2) + 123);
            source->Read(frame, 1);
        });
        state.SetIterationTime(seconds);
    }
}
void BM_FLACSeekWithTable(benchmark::State& state) { SeekNearTheEnd(state, "/table.flac"); }
void BM_FLACSeekWithoutTable(benchmark::State& state) { SeekNearTheEnd(state, "/plain.flac"); }
BENCHMARK(BM_FLACSeekWithTable)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FLACSeekWithoutTable)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
