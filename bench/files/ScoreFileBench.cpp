// Saving and opening a score file of 1,000 bars on 10 staves, beside a
// plain write and read of the same bytes: the cost of the chunk walk and
// the model above the file system. Save is the whole in-memory build plus
// the atomic replace; load reads the file into a fresh score (without the
// layout the editor runs afterwards).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/files/MVScoreFile.h"
#include "app/model/MVScore.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVGeneratedScore.h"

namespace {

struct ScoreFileBenchData {
    std::unique_ptr<MVScore> score;
    std::vector<unsigned char> bytes;
    std::string folder;
    std::string path;
    std::string plainPath;
};

// Made once: the score (laid out, as a saved score always is) and its
// file in a scratch folder.
ScoreFileBenchData& ScoreFileBenchFixture()
{
    static ScoreFileBenchData data = [] {
        ScoreFileBenchData d;
        if (!mvtest::LoadGlyphs())
            return d;
        d.score = mvtest::MakeGeneratedScore(1000, 10, 1);
        LSizedArray<unsigned char> array;
        if (!MVSaveScoreToBytes(d.score.get(), array))
            return d;
        d.bytes.assign(array.Get(), array.Get() + array.GetSize());
        char pattern[] = "/tmp/scorefilebench.XXXXXX";
        if (!mkdtemp(pattern))
            return d;
        d.folder = pattern;
        d.path = d.folder + "/score.mvd";
        d.plainPath = d.folder + "/plain.bin";
        if (!MVSaveScoreFile(d.score.get(), d.path.c_str()))
            d.path.clear();
        std::atexit([] {
            ScoreFileBenchData& self = ScoreFileBenchFixture();
            unlink((self.folder + "/score.mvd").c_str());
            unlink(self.plainPath.c_str());
            rmdir(self.folder.c_str());
        });
        return d;
    }();
    return data;
}

bool ScoreFileBenchReady(benchmark::State& state, const ScoreFileBenchData& data)
{
    if (!data.score || data.bytes.empty() || data.path.empty()) {
        state.SkipWithError("the fixture score could not be made or saved");
        return false;
    }
    return true;
}

void ScoreFileBenchCounters(benchmark::State& state, const ScoreFileBenchData& data)
{
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.bytes.size()));
    state.counters["file_MB"] = static_cast<double>(data.bytes.size()) / (1024.0 * 1024.0);
}

void ScoreFileBenchSave(benchmark::State& state)
{
    ScoreFileBenchData& data = ScoreFileBenchFixture();
    if (!ScoreFileBenchReady(state, data))
        return;
    for (auto _ : state)
        if (!MVSaveScoreFile(data.score.get(), data.path.c_str())) {
            state.SkipWithError("the save failed");
            break;
        }
    ScoreFileBenchCounters(state, data);
}
BENCHMARK(ScoreFileBenchSave)->Unit(benchmark::kMillisecond)->UseRealTime();

// The chunks alone, into memory.
void ScoreFileBenchSaveToMemory(benchmark::State& state)
{
    ScoreFileBenchData& data = ScoreFileBenchFixture();
    if (!ScoreFileBenchReady(state, data))
        return;
    for (auto _ : state) {
        LSizedArray<unsigned char> array;
        if (!MVSaveScoreToBytes(data.score.get(), array)) {
            state.SkipWithError("the save failed");
            break;
        }
        benchmark::DoNotOptimize(array.Get());
    }
    ScoreFileBenchCounters(state, data);
}
BENCHMARK(ScoreFileBenchSaveToMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes written as they are, flushed like the save's temporary.
void ScoreFileBenchPlainWrite(benchmark::State& state)
{
    ScoreFileBenchData& data = ScoreFileBenchFixture();
    if (!ScoreFileBenchReady(state, data))
        return;
    for (auto _ : state) {
        const int fd = open(data.plainPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool ok = fd >= 0 && write(fd, data.bytes.data(), data.bytes.size()) ==
                                       static_cast<ssize_t>(data.bytes.size()) && fsync(fd) == 0;
        if (fd >= 0)
            close(fd);
        if (!ok) {
            state.SkipWithError("the plain write failed");
            break;
        }
    }
    ScoreFileBenchCounters(state, data);
}
BENCHMARK(ScoreFileBenchPlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void ScoreFileBenchLoad(benchmark::State& state)
{
    ScoreFileBenchData& data = ScoreFileBenchFixture();
    if (!ScoreFileBenchReady(state, data))
        return;
    for (auto _ : state) {
        auto score = std::make_unique<MVScore>();
        if (!MVLoadScore(score.get(), data.path.c_str()) || score->barCount != data.score->barCount) {
            state.SkipWithError("the load failed");
            break;
        }
        // Freeing the score is not part of opening it.
        state.PauseTiming();
        score.reset();
        state.ResumeTiming();
    }
    ScoreFileBenchCounters(state, data);
}
BENCHMARK(ScoreFileBenchLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void ScoreFileBenchPlainRead(benchmark::State& state)
{
    ScoreFileBenchData& data = ScoreFileBenchFixture();
    if (!ScoreFileBenchReady(state, data))
        return;
    std::vector<unsigned char> buffer(data.bytes.size());
    for (auto _ : state) {
        const int fd = open(data.path.c_str(), O_RDONLY | O_CLOEXEC);
        const bool ok = fd >= 0 && read(fd, buffer.data(), buffer.size()) == static_cast<ssize_t>(buffer.size());
        if (fd >= 0)
            close(fd);
        if (!ok) {
            state.SkipWithError("the plain read failed");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    ScoreFileBenchCounters(state, data);
}
BENCHMARK(ScoreFileBenchPlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
