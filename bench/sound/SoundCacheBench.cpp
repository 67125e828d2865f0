// The sound cache's speed, each beside a reference run in the same process
// on the same disk: (a) one hour of stereo 44.1 kHz 16-bit WAV copied into
// a cache item (samples and overview) beside `sox in.wav -t f32 out.raw`;
// (b) a full 2,048-column waveform pass over that item beside numpy's peak
// pass over the same .aud. Goals: (a) within 1.5x of sox; (b) no slower
// than numpy. The counter "ratio" is our time over the reference's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "library/core/LProcess.h"
#include "library/sound/LSoundCache.h"
#include "library/sound/LSoundFilePCM.h"
#include "library/sound/LWaveControl.h"

namespace {

constexpr int kSeconds = 3600;

std::string gDir;

const std::string& Dir()
{
    if (gDir.empty()) {
        // Beside the build tree: the same disk as the cache folder below.
        char pattern[] = "/tmp/soundcachebenchXXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        gDir = pattern;
        const std::string make = "sox -n -r 44100 -c 2 -b 16 " + gDir + "/in.wav synth " +
                                 std::to_string(kSeconds) + " sine 300-3000 sine 440 gain -6";
        if (std::system(make.c_str()) != 0)
            std::abort();
        setenv("XDG_DATA_HOME", (gDir + "/data").c_str(), 1);
        LSoundCacheInit();
        std::atexit([] { std::system(("rm -rf " + gDir).c_str()); });
    }
    return gDir;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double SoxSeconds()
{
    const auto start = std::chrono::steady_clock::now();
    if (std::system(("sox " + Dir() + "/in.wav -t f32 " + Dir() + "/out.raw && sync").c_str()) != 0)
        std::abort();
    const double s = Seconds(start);
    std::remove((Dir() + "/out.raw").c_str());
    return s;
}

// A new item from the file; its number, the caller holding a reference.
unsigned short CopyIn()
{
    LSoundSource source = LWaveFile::OpenSource((Dir() + "/in.wav").c_str());
    const unsigned short item = gLSoundCache.ItemCreateNewAndIncRef();
    long long frames = 0;
    LProcessInterfaceVoid process;
    if (LSoundCacheItemAdd(process, source, item, frames) != LProcessResultDone)
        std::abort();
    return item;
}

void CacheItemAdd(benchmark::State& state)
{
    Dir();
    double ours = 0, sox = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const unsigned short item = CopyIn();
        std::system("sync");
        ours = Seconds(start);
        state.SetIterationTime(ours);
        state.PauseTiming();
        gLSoundCache.DecRef(item);
        sox = SoxSeconds();
        state.ResumeTiming();
    }
    state.counters["sox_s"] = sox;
    state.counters["ratio"] = sox > 0 ? ours / sox : 0;
}
BENCHMARK(CacheItemAdd)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

class BenchWave : public LWaveControl {
protected:
    bool HasNativeView() const override { return true; }
};

const char* kNumpyPeaks = R"(
import sys, time
import numpy as np
t = time.perf_counter()
x = np.fromfile(sys.argv[1], dtype='<f4').reshape(-1, 2)
W = 2048; f = len(x) / W
edges = np.ceil(np.arange(W + 1) * f).astype(np.int64)
peaks = np.maximum.reduceat(np.abs(x).max(axis=1), edges[:-1])
cols = (peaks * np.float32(255)).astype(np.int32)
print(time.perf_counter() - t)
)";

void WaveformPass(benchmark::State& state)
{
    Dir();
    const unsigned short item = CopyIn();
    char path[260];
    gLSoundCache.GetFilePath(item, path, ".aud");
    std::ofstream(Dir() + "/peaks.py") << kNumpyPeaks;
    double numpy = 0;
    {
        FILE* pipe = popen(("/usr/bin/python3 " + Dir() + "/peaks.py " + path).c_str(), "r");
        if (!pipe || std::fscanf(pipe, "%lf", &numpy) != 1)
            std::abort();
        pclose(pipe);
    }
    double ours = 0;
    for (auto _ : state) {
        BenchWave wave;
        LSoundSource source = LSoundCacheSource::OpenSource(path);
        wave.SetSource(source);
        wave.SetBufferSize(2048);
        wave.SetFrame(0, source->GetEndSample());
        const auto start = std::chrono::steady_clock::now();
        wave.ComputeColumns();
        ours = Seconds(start);
        state.SetIterationTime(ours);
    }
    state.counters["numpy_s"] = numpy;
    state.counters["ratio"] = numpy > 0 ? ours / numpy : 0;
    gLSoundCache.DecRef(item);
}
BENCHMARK(WaveformPass)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace
