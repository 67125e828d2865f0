// The memory of a score of 10,000 bars on 10 staves with one scene, for
// the generated score and for the generated MusicXML score imported
// (tools/gen-musicxml). The score is built or imported and laid out, then
// its scene is built (a new root, UpdateScene, the hierarchy bounds).
// Counters: the heap bytes of the model per note and of the scene per node
// (malloc's own accounting and the small-object pool's slabs, before and
// after each phase), and the peak
// resident size, which both phases and the import's or layout's
// temporaries reach, and the peak before the scene. Each case runs in a process of its own, so that its
// peak is not the one of an earlier case.
//
// Goal: peak under 600 MB for each.
//
// The open cases run render-score on the same two scores as a user opens
// them: the imported file (generated.musicxml) and the generated score,
// each to its first page (one PNG page) and to PDF (every page), the
// process's own peak resident size and CPU time taken from the child.
// Goal: the imported file under 400 MB in both, printed beside the
// generated score's figures of the same run.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/model/MVScore.h"
#include "app/scene/MVSceneNode.h"
#include "library/core/LMemory.h"
#include "bench/support/BenchScores.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVGeneratedScore.h"

namespace {

constexpr unsigned kMemoryBenchStaves = 10;
constexpr unsigned kMemoryBenchSeed = 11;

// Bytes the heap has handed out and not taken back, mapped blocks and the
// small-object pool's slabs included.
double MemoryBenchHeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd) +
           static_cast<double>(LMemorySmallSlabBytes());
}

// The peak resident size of the process so far, in bytes.
double MemoryBenchPeakResident()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

uint64_t MemoryBenchCountNodes(const LSceneNode& node)
{
    uint64_t count = 1;
    for (const LSceneNode* child = node.GetFirstChild(); child; child = child->GetNextSibling())
        count += MemoryBenchCountNodes(*child);
    return count;
}

struct MemoryBenchResult {
    double modelBytes = 0, sceneBytes = 0, peak = 0, modelPeak = 0;
    double notes = 0, pitches = 0, nodes = 0;
    int failed = 0;
};

MemoryBenchResult MemoryBenchMeasure(bool imported, unsigned bars)
{
    MemoryBenchResult result;
    const double start = MemoryBenchHeapInUse();
    std::unique_ptr<MVScore> score = imported ? bench::ImportGeneratedMusicXML(bars, kMemoryBenchStaves, kMemoryBenchSeed)
                                              : mvtest::MakeGeneratedScore(bars, kMemoryBenchStaves, kMemoryBenchSeed);
    if (!score) {
        result.failed = 1;
        return result;
    }
    const double modelled = MemoryBenchHeapInUse();
    result.modelPeak = MemoryBenchPeakResident();
    {
        MVRootSceneNode root;
        score->UpdateScene(&root);
        root.UpdateHierarchyBounds();
        result.sceneBytes = MemoryBenchHeapInUse() - modelled;
        result.nodes = static_cast<double>(MemoryBenchCountNodes(root));
        result.peak = MemoryBenchPeakResident();
    }
    result.modelBytes = modelled - start;
    for (uint32_t b = 0; b < score->barCount; ++b)
        for (uint32_t s = 0; s < score->bars[b]->cellCount; ++s)
            for (const MVVoice& voice : score->bars[b]->cells[s]->voices)
                for (const MVNote* note = voice.notes.GetHead(); note; note = static_cast<const MVNote*>(note->next)) {
                    ++result.notes;
                    result.pitches += note->pitches.GetCount();
                }
    return result;
}

// The case measured in a child process, its result sent back by a pipe.
bool MemoryBenchMeasureApart(bool imported, unsigned bars, MemoryBenchResult& result)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        const MemoryBenchResult measured = MemoryBenchMeasure(imported, bars);
        const ssize_t written = write(fds[1], &measured, sizeof measured);
        _exit(written == static_cast<ssize_t>(sizeof measured) ? 0 : 1);
    }
    close(fds[1]);
    size_t got = 0;
    char* out = reinterpret_cast<char*>(&result);
    while (got < sizeof result) {
        const ssize_t n = read(fds[0], out + got, sizeof result - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got == sizeof result && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !result.failed;
}

void MemoryBenchScoreAndScene(benchmark::State& state, bool imported)
{
    if (!mvtest::LoadGlyphs()) {
        state.SkipWithError("glyph paths did not load");
        return;
    }
    const unsigned bars = static_cast<unsigned>(state.range(0));
    MemoryBenchResult result;
    for (auto _ : state) {
        if (!MemoryBenchMeasureApart(imported, bars, result)) {
            state.SkipWithError(imported ? "the MusicXML score was not generated or imported" : "the case failed");
            return;
        }
    }
    state.counters["notes"] = result.notes;
    state.counters["pitches"] = result.pitches;
    state.counters["nodes"] = result.nodes;
    state.counters["model_MB"] = result.modelBytes / 1e6;
    state.counters["scene_MB"] = result.sceneBytes / 1e6;
    state.counters["bytes_per_note"] = result.notes ? result.modelBytes / result.notes : 0;
    state.counters["bytes_per_node"] = result.nodes ? result.sceneBytes / result.nodes : 0;
    state.counters["peak_MB"] = result.peak / 1e6;
    state.counters["model_peak_MB"] = result.modelPeak / 1e6;
}

void MemoryBenchGenerated(benchmark::State& state)
{
    MemoryBenchScoreAndScene(state, false);
}

void MemoryBenchImported(benchmark::State& state)
{
    MemoryBenchScoreAndScene(state, true);
}

enum MemoryBenchOutput : int64_t {
    kMemoryBenchFirstPage = 0,
    kMemoryBenchPDF = 1,
};

// render-score on the score (the imported file, or its generated fixture)
// to the output, in a private folder; false when it failed.
bool MemoryBenchOpen(bool imported, unsigned bars, MemoryBenchOutput output, struct rusage& usage)
{
    const std::string file =
        imported ? bench::WriteGeneratedMusicXML(bars, kMemoryBenchStaves, kMemoryBenchSeed) : std::string();
    if (imported && file.empty())
        return false;
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-memory-open-XXXXXX";
    if (!mkdtemp(folder.data())) {
        bench::RemoveGeneratedMusicXML(file);
        return false;
    }
    std::vector<std::string> args = {DUVEZIZ_RENDER_SCORE};
    if (imported)
        args.push_back(file);
    else
        args.insert(args.end(), {"--fixture", "generated", "--bars", std::to_string(bars), "--staves",
                                 std::to_string(kMemoryBenchStaves), "--seed", std::to_string(kMemoryBenchSeed)});
    const std::string pdf = folder + "/score.pdf";
    const std::string page = folder + "/page-1.png";
    if (output == kMemoryBenchPDF)
        args.insert(args.end(), {"--pdf", pdf});
    else
        args.insert(args.end(), {"--png", folder, "--pages", "1"});
    const int status = bench::RunQuietly(args, &usage);
    const bool written = access((output == kMemoryBenchPDF ? pdf : page).c_str(), F_OK) == 0;
    unlink(pdf.c_str());
    unlink(page.c_str());
    rmdir(folder.c_str());
    bench::RemoveGeneratedMusicXML(file);
    return status == 0 && written;
}

void MemoryBenchOpenCase(benchmark::State& state, bool imported)
{
    const unsigned bars = static_cast<unsigned>(state.range(0));
    const MemoryBenchOutput output = static_cast<MemoryBenchOutput>(state.range(1));
    struct rusage usage {};
    for (auto _ : state) {
        if (!MemoryBenchOpen(imported, bars, output, usage)) {
            state.SkipWithError("render-score failed (or the MusicXML generator did)");
            return;
        }
    }
    state.SetLabel(output == kMemoryBenchPDF ? "to PDF" : "to the first page");
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e6;
    state.counters["cpu_s"] = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void MemoryBenchOpenImported(benchmark::State& state)
{
    MemoryBenchOpenCase(state, true);
}

void MemoryBenchOpenGenerated(benchmark::State& state)
{
    MemoryBenchOpenCase(state, false);
}

} // namespace

// Once each: a case runs in a process of its own.
BENCHMARK(MemoryBenchGenerated)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MemoryBenchImported)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MemoryBenchOpenImported)
    ->Args({10000, kMemoryBenchFirstPage})
    ->Args({10000, kMemoryBenchPDF})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(MemoryBenchOpenGenerated)
    ->Args({10000, kMemoryBenchFirstPage})
    ->Args({10000, kMemoryBenchPDF})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
