// The bar commands of the context menus on a score of 1,000 bars on 10
// staves: "Insert Measure After" and "Delete Measure" chosen on the cell of
// bar 10 and of bar 990, and on 10,000 bars on 10 staves at bars 10 and
// 5,000, each from the chosen id to the repainted view (the command, the
// layout, the scene update and the paint of the area the view asked for,
// Prepaint into a 1920 x 1080 image), each undone untimed, 40 times; beside
// them the plain pitch edit of the same run, and the first insert and
// delete apart. Goals: p95 under 16 ms at 1,000 bars, under 25 ms at
// 10,000.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "bench/edit/EditBenchSupport.h"
#include "app/commands/MVPitchCommands.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"

namespace {

constexpr unsigned kMenuBenchBars = 1000;
constexpr unsigned kMenuBenchStaves = 10;
constexpr unsigned kMenuBenchRounds = 40;

struct MenuBenchSetup : editbench::Setup<> {
    // The id chosen on the cell of the bar, to the repainted view.
    double Choose(unsigned bar, int id)
    {
        view->pContextItem = view->pScore->GetCell(bar, 0);
        view->nContextItemKind = 2;
        const editbench::Clock::time_point t0 = editbench::Clock::now();
        view->PaintControlCommand(id, 0);
        view->PaintAsked();
        return editbench::Ms(editbench::Clock::now() - t0);
    }
    double PitchEdit(unsigned bar, uint32_t step)
    {
        MVCell* cell = view->pScore->GetCell(bar, 2);
        MVNote* note = cell ? cell->voices[0].notes.GetHead() : nullptr;
        while (note && note->IsRest())
            note = static_cast<MVNote*>(note->next);
        if (!note || note->pitches.IsEmpty())
            return 0;
        const editbench::Clock::time_point t0 = editbench::Clock::now();
        view->DoCommand(new (std::nothrow) MVSetPitchValueCommand(view->pScore, note->pitches[0], step, MVAccidentalNone));
        view->PaintAsked();
        return editbench::Ms(editbench::Clock::now() - t0);
    }
};

void EditMenuBenchBarCommands(benchmark::State& state, unsigned bar, unsigned bars = kMenuBenchBars)
{
    MenuBenchSetup setup;
    if (!setup.Make(state, bars, kMenuBenchStaves))
        return;
    setup.view->ScrollShowBar(*setup.view->pScore->GetBar(bar));
    setup.view->UpdateScene();
    setup.view->PaintAll();
    std::vector<double> insert, remove, pitch;
    for (auto _ : state) {
        for (unsigned i = 0; i < kMenuBenchRounds; ++i) {
            insert.push_back(setup.Choose(bar, 109));
            setup.view->Undo();
            setup.view->PaintAsked();
            remove.push_back(setup.Choose(bar, 111));
            setup.view->Undo();
            setup.view->PaintAsked();
            pitch.push_back(setup.PitchEdit(bar, 30 + i % 10));
            setup.view->Undo();
            setup.view->PaintAsked();
        }
    }
    state.counters["insert_p95_ms"] = editbench::Percentile(insert, 0.95);
    state.counters["delete_p95_ms"] = editbench::Percentile(remove, 0.95);
    state.counters["pitch_p95_ms"] = editbench::Percentile(pitch, 0.95);
    // The first of each after the view was shown, which finds nothing
    // kept from an earlier one.
    state.counters["insert_first_ms"] = insert.empty() ? 0 : insert.front();
    state.counters["delete_first_ms"] = remove.empty() ? 0 : remove.front();
    state.counters["insert_p50_ms"] = editbench::Percentile(insert, 0.5);
    state.counters["delete_p50_ms"] = editbench::Percentile(remove, 0.5);
}

void EditMenuBenchBar10(benchmark::State& state) { EditMenuBenchBarCommands(state, 10); }
void EditMenuBenchBar990(benchmark::State& state) { EditMenuBenchBarCommands(state, 990); }
void EditMenuBench10000Bar10(benchmark::State& state) { EditMenuBenchBarCommands(state, 10, 10000); }
void EditMenuBench10000Bar5000(benchmark::State& state) { EditMenuBenchBarCommands(state, 5000, 10000); }

} // namespace

BENCHMARK(EditMenuBenchBar10)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EditMenuBenchBar990)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EditMenuBench10000Bar10)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EditMenuBench10000Bar5000)->Unit(benchmark::kMillisecond)->Iterations(1);
