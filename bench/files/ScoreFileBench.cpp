// Saving and opening a score file of 1,000 bars on 10 staves, beside a
// plain write and read of the same bytes: the cost of the chunk walk and
// the model above the file system. Save is the whole in-memory build plus
// the atomic replace; load reads the file into a fresh score (without the
// layout the editor runs afterwards).
//
// Opening scores of 500 and 5,000 octave marks (two staves, one mark in
// each cell, 250 and 2,500 bars); the counter gives the time per mark.
// Goal: linear, the time per mark at 5,000 within 3x of that at 500 (each
// loaded mark looking at every mark of its kind for the ones it cuts
// makes it grow with the mark count).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/files/MVScoreFile.h"
#include "app/model/MVRangeMark.h"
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

// A saved score of two staves with an octave mark in each cell, in a file
// of its own; empty path when it could not be made.
std::string ScoreFileBenchOctaveFile(unsigned marks)
{
    ScoreFileBenchData& data = ScoreFileBenchFixture();
    if (data.folder.empty())
        return {};
    const unsigned barCount = marks / 2;
    std::unique_ptr<MVScore> score = mvtest::MakeGeneratedScore(barCount, 2, 1);
    for (unsigned b = 0; b < barCount; ++b)
        for (unsigned s = 0; s < 2; ++s) {
            MVOctaveMark* mark = score->CreateRangeMark(s == 0 ? MVOctaveMark8va : MVOctaveMark8vb);
            if (!mark)
                return {};
            mark->GetStart()->binding.x = 0.5f;
            mark->GetEnd()->binding.x = 2.5f;
            score->AttachRangeMark(mark, score->GetCell(b, s), score->GetCell(b, s));
        }
    score->CommitChange();
    const std::string path = data.folder + "/octaves" + std::to_string(marks) + ".mvd";
    if (!MVSaveScoreFile(score.get(), path.c_str()))
        return {};
    return path;
}

void ScoreFileBenchLoadOctaveMarks(benchmark::State& state)
{
    const unsigned marks = static_cast<unsigned>(state.range(0));
    const std::string path = ScoreFileBenchOctaveFile(marks);
    if (path.empty()) {
        state.SkipWithError("the octave-mark score could not be made or saved");
        return;
    }
    for (auto _ : state) {
        auto score = std::make_unique<MVScore>();
        if (!MVLoadScore(score.get(), path.c_str()) || score->octaveMarks.GetCount() != marks) {
            state.SkipWithError("the load failed");
            break;
        }
        state.PauseTiming();
        score.reset();
        state.ResumeTiming();
    }
    unlink(path.c_str());
    state.counters["per_mark"] = benchmark::Counter(static_cast<double>(marks),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(ScoreFileBenchLoadOctaveMarks)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
