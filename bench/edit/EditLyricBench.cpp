// Typing a verse with the lyrics tool on a score of 1,000 bars on 10
// staves: 200 syllables, each typed as text and ended with Space, which
// commits it, starts the next lyric on the next note, lays out, rebuilds
// the scene and paints the area the view asked for (Prepaint into a
// 1920 x 1080 image). Beside it the plain redraw of the same area. Goal:
// p95 of a Space under 16 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/edit/EditBenchSupport.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/tools/MVLyricOperations.h"

namespace {

constexpr unsigned kLyricBenchBars = 1000;
constexpr unsigned kLyricBenchStaves = 10;
constexpr unsigned kLyricBenchSyllables = 200;

using LyricBenchSetup = editbench::Setup<>;

void EditLyricBenchTypeVerse(benchmark::State& state)
{
    LyricBenchSetup setup;
    if (!setup.Make(state, kLyricBenchBars, kLyricBenchStaves))
        return;
    MVScore& score = *setup.view->pScore;
    MVNote* first = nullptr;
    for (uint32_t b = score.barCount / 2; b < score.barCount && !first; ++b)
        for (MVNote* n = score.GetCell(b, 3)->voices[0].notes.GetHead(); n && !first; n = static_cast<MVNote*>(n->next))
            if (!n->IsRest())
                first = n;
    if (!first) {
        state.SkipWithError("no note to type under");
        return;
    }
    std::vector<double> spaces, plain;
    for (auto _ : state) {
        MVCellBinding binding;
        binding.note = first;
        binding.y = score.GetDefaultLyricYPos(*first, 1);
        setup.view->StartOperation(MVCreateLyricTextOperation(1, first->GetCell(), binding));
        setup.view->PaintAsked();
        for (unsigned i = 0; i < kLyricBenchSyllables && setup.view->pOperation; ++i) {
            setup.view->EvChar(i % 2 ? "la" : "lu");
            setup.view->PaintAsked();
            const editbench::Clock::time_point t0 = editbench::Clock::now();
            setup.view->EvKeyDown(LKey(' '));
            const double edit = editbench::Ms(editbench::Clock::now() - t0);
            const LBoundingBox2T<int> area = setup.view->area;
            const bool any = setup.view->any;
            spaces.push_back(edit + setup.view->PaintAsked());
            // The same area painted again without an edit.
            setup.view->area = area;
            setup.view->any = any;
            plain.push_back(setup.view->PaintAsked());
        }
        setup.view->CancelOperation();
    }
    state.counters["space_p50"] = editbench::Percentile(spaces, 0.5);
    state.counters["space_p95"] = editbench::Percentile(spaces, 0.95);
    state.counters["plain_redraw_p95"] = editbench::Percentile(plain, 0.95);
}

} // namespace

BENCHMARK(EditLyricBenchTypeVerse)->Unit(benchmark::kMillisecond)->Iterations(1);
