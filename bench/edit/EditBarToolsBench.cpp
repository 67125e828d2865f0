// The key tool's hover preview and a bar-line drag on a score of 1,000
// bars on 10 staves:
//
// - key and time-signature previews at bars 10, 500 and 990 (the new key
//   or time holds to the end of the score): each pointer move takes the
//   last preview back, changes the key (on every stave) or the time of the
//   bar under the pointer, lays out, rebuilds the scene and paints the area
//   the view asked for. The pointer goes back and forth between two
//   neighbouring bars; at the end a click keeps the preview, which then
//   changes the whole run ("commit"). Goals: p95 under 50 ms at every bar,
//   under 16 ms at bar 990.
// - 200 moves of a bar-line drag in the middle of the score, each one a
//   new width of the two bars with layout, scene and paint. Goal: p95 under
//   16 ms.
// Each beside the plain redraw of the same area.
#include <benchmark/benchmark.h>

#include <type_traits>
#include <vector>

#include "bench/edit/EditBenchSupport.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "app/tools/MVBarLevelOperations.h"
#include "app/tools/MVCellPropertyOperations.h"

namespace {

constexpr unsigned kBarToolsBenchBars = 1000;
constexpr unsigned kBarToolsBenchStaves = 10;
constexpr unsigned kBarToolsBenchMoves = 200;

using BarToolsBenchSetup = editbench::Setup<>;

// The middle of the bar's body on stave 0, in score units.
LPointTemplate<float> BarToolsBenchPoint(MVScore& score, MVBar& bar, float x)
{
    const LPointTemplate<float> origin = score.ComputePagePosition(bar.system->page->index);
    const float u = score.staveHeight;
    const float headers = bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin;
    return {origin.x + bar.pageX + (headers + x) * u, origin.y + bar.cells[0]->pageY + 0.5f * u};
}

template <class T>
void BarToolsBenchPreviews(benchmark::State& state, unsigned barIndex, T value)
{
    BarToolsBenchSetup setup;
    if (!setup.Make(state, kBarToolsBenchBars, kBarToolsBenchStaves))
        return;
    MVScore& score = *setup.view->pScore;
    setup.view->bKeySingleStaffOnly = false;
    std::vector<double> previews, plain, commits;
    for (auto _ : state) {
        MVBar* bars[2] = {score.GetBar(barIndex), score.GetBar(barIndex + 1)};
        if (!bars[0] || !bars[1]) {
            state.SkipWithError("no bar");
            return;
        }
        setup.view->ScrollShowBar(*bars[0]);
        setup.view->UpdateScene();
        setup.view->PaintAsked();
        auto* op = new MVSetCellPropertyOperation<T>(value);
        op->Init(setup.view.get());
        for (unsigned i = 0; i < kBarToolsBenchMoves; ++i) {
            MVBar& bar = *score.GetBar(barIndex + (i & 1));
            setup.view->ptCursor = BarToolsBenchPoint(score, bar, bar.bodyWidth * 0.5f);
            const editbench::Clock::time_point t0 = editbench::Clock::now();
            op->EvMouseMove();
            const double move = editbench::Ms(editbench::Clock::now() - t0);
            previews.push_back(move + setup.view->PaintAsked());
            plain.push_back(setup.view->PaintArea(setup.view->area));
        }
        op->Cancel();
        delete op;
        setup.view->PaintAsked();
        // A preview kept: the whole run is changed, then taken back.
        if constexpr (std::is_same_v<T, MVTimeSignature>) {
            auto* keep = new MVSetCellPropertyOperation<T>(value);
            keep->Init(setup.view.get());
            setup.view->ptCursor = BarToolsBenchPoint(score, *bars[0], bars[0]->bodyWidth * 0.5f);
            keep->EvMouseMove();
            setup.view->PaintAsked();
            const editbench::Clock::time_point t0 = editbench::Clock::now();
            keep->EvLButtonUp();
            commits.push_back(editbench::Ms(editbench::Clock::now() - t0) + setup.view->PaintAsked());
            delete keep;
            setup.view->Undo();
            setup.view->PaintAsked();
        }
    }
    state.counters["preview_p50"] = editbench::Percentile(previews, 0.5);
    state.counters["preview_p95"] = editbench::Percentile(previews, 0.95);
    state.counters["redraw_p95"] = editbench::Percentile(plain, 0.95);
    if (!commits.empty())
        state.counters["commit"] = commits[0];
}

void EditBarToolsBenchKeyAtBar10(benchmark::State& state) { BarToolsBenchPreviews(state, 10, MVKeyType(3)); }
void EditBarToolsBenchKeyAtBar500(benchmark::State& state) { BarToolsBenchPreviews(state, 500, MVKeyType(3)); }
void EditBarToolsBenchKeyAtBar990(benchmark::State& state) { BarToolsBenchPreviews(state, 990, MVKeyType(3)); }

MVTimeSignature BarToolsBenchThreeFour()
{
    MVTimeSignature t;
    t.beats = 3;
    t.beatUnit = 4;
    return t;
}

void EditBarToolsBenchTimeAtBar10(benchmark::State& state) { BarToolsBenchPreviews(state, 10, BarToolsBenchThreeFour()); }
void EditBarToolsBenchTimeAtBar500(benchmark::State& state)
{
    BarToolsBenchPreviews(state, 500, BarToolsBenchThreeFour());
}
void EditBarToolsBenchTimeAtBar990(benchmark::State& state)
{
    BarToolsBenchPreviews(state, 990, BarToolsBenchThreeFour());
}

void EditBarToolsBenchBarLineDrag(benchmark::State& state)
{
    BarToolsBenchSetup setup;
    if (!setup.Make(state, kBarToolsBenchBars, kBarToolsBenchStaves))
        return;
    MVScore& score = *setup.view->pScore;
    std::vector<double> moves, plain;
    for (auto _ : state) {
        // A bar whose next bar shares its system.
        MVBar* bar = nullptr;
        for (uint32_t b = score.barCount / 2; b + 1 < score.barCount && !bar; ++b)
            if (score.GetBar(b + 1)->system == score.GetBar(b)->system)
                bar = score.GetBar(b);
        if (!bar) {
            state.SkipWithError("no bar inside a system");
            return;
        }
        setup.view->ScrollShowBar(*bar);
        setup.view->UpdateScene();
        setup.view->PaintAsked();
        MVMoveBarLineOperation op(bar);
        op.Init(setup.view.get());
        if (op.Start() != MVOperationContinue) {
            state.SkipWithError("the drag did not start");
            return;
        }
        const float width = bar->bodyWidth;
        for (unsigned i = 0; i < kBarToolsBenchMoves; ++i) {
            // Out and back by up to a stave unit in small steps.
            const float step = float(i % 20 < 10 ? i % 10 : 10 - i % 10) * 0.1f;
            setup.view->ptCursor = BarToolsBenchPoint(score, *bar, width + step + 0.05f);
            const editbench::Clock::time_point t0 = editbench::Clock::now();
            op.EvMouseMove();
            const double move = editbench::Ms(editbench::Clock::now() - t0);
            moves.push_back(move + setup.view->PaintAsked());
            plain.push_back(setup.view->PaintArea(setup.view->area));
        }
        op.Cancel();
        setup.view->PaintAsked();
    }
    state.counters["move_p50"] = editbench::Percentile(moves, 0.5);
    state.counters["move_p95"] = editbench::Percentile(moves, 0.95);
    state.counters["redraw_p95"] = editbench::Percentile(plain, 0.95);
}

} // namespace

BENCHMARK(EditBarToolsBenchKeyAtBar10)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EditBarToolsBenchKeyAtBar500)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EditBarToolsBenchKeyAtBar990)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EditBarToolsBenchTimeAtBar10)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EditBarToolsBenchTimeAtBar500)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EditBarToolsBenchTimeAtBar990)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EditBarToolsBenchBarLineDrag)->Unit(benchmark::kMillisecond)->Iterations(1);
