// The memory of a generated score of 10,000 bars on 10 staves with one
// scene: the score is built and laid out, then its scene is built (a new
// root, UpdateScene, the hierarchy bounds). Counters: the heap bytes of
// the model per note and of the scene per node (malloc's own accounting
// before and after each phase), and the peak resident size of the
// process, which both phases and the layout's temporaries reach.
//
// Goal: peak under 600 MB.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdint>
#include <memory>

#include "app/model/MVScore.h"
#include "app/scene/MVSceneNode.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVGeneratedScore.h"

namespace {

constexpr unsigned kMemoryBenchStaves = 10;
constexpr unsigned kMemoryBenchSeed = 11;

// Bytes the heap has handed out and not taken back, mapped blocks included.
double MemoryBenchHeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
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

void MemoryBenchScoreAndScene(benchmark::State& state)
{
    if (!mvtest::LoadGlyphs()) {
        state.SkipWithError("glyph paths did not load");
        return;
    }
    const unsigned bars = static_cast<unsigned>(state.range(0));
    double modelBytes = 0, sceneBytes = 0;
    uint64_t notes = 0, pitches = 0, nodes = 0;
    for (auto _ : state) {
        const double start = MemoryBenchHeapInUse();
        std::unique_ptr<MVScore> score = mvtest::MakeGeneratedScore(bars, kMemoryBenchStaves, kMemoryBenchSeed);
        const double modelled = MemoryBenchHeapInUse();
        {
            MVRootSceneNode root;
            score->UpdateScene(&root);
            root.UpdateHierarchyBounds();
            sceneBytes = MemoryBenchHeapInUse() - modelled;
            nodes = MemoryBenchCountNodes(root);
        }
        modelBytes = modelled - start;
        notes = pitches = 0;
        for (uint32_t b = 0; b < score->barCount; ++b)
            for (uint32_t s = 0; s < score->bars[b]->cellCount; ++s)
                for (const MVVoice& voice : score->bars[b]->cells[s]->voices)
                    for (const MVNote* note = voice.notes.GetHead(); note;
                         note = static_cast<const MVNote*>(note->next)) {
                        ++notes;
                        pitches += note->pitches.GetCount();
                    }
    }
    state.counters["notes"] = static_cast<double>(notes);
    state.counters["pitches"] = static_cast<double>(pitches);
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["model_MB"] = modelBytes / 1e6;
    state.counters["scene_MB"] = sceneBytes / 1e6;
    state.counters["bytes_per_note"] = notes ? modelBytes / static_cast<double>(notes) : 0;
    state.counters["bytes_per_node"] = nodes ? sceneBytes / static_cast<double>(nodes) : 0;
    state.counters["peak_MB"] = MemoryBenchPeakResident() / 1e6;
}

} // namespace

// Once: the peak is the process's and only grows, and blocks freed by an
// earlier run would be counted again.
BENCHMARK(MemoryBenchScoreAndScene)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
