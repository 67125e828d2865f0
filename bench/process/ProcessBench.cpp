// The cost of a long operation's question on the main thread: 1,000,000
// IsToStop calls of an open progress window on an idle loop, beside as
// many bare non-blocking turns of the same loop. Each question turns the
// window's modal session once, so it costs about one turn.
//
// Goal: the questions within 2x of the bare turns ("ratio" on the
// questions' line: their time over the turns' time of the same run).
#include <benchmark/benchmark.h>

#include <chrono>

#include "mac/dialogs/LProgressDialog.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/windows/PRunLoop.h"

namespace {

constexpr int kCalls = 1000000;

class Dialog : public LProgressDialog {
public:
    Dialog() : LProgressDialog("Benchmark") {}
    bool MainFunction() override { return true; }
};

double TurnsSeconds()
{
    PRunLoop& loop = PRunLoopGetMain();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i)
        loop.RunOnce(0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_BareLoopTurns(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(TurnsSeconds());
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_BareLoopTurns)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_IsToStopOnIdleLoop(benchmark::State& state)
{
    Dialog dialog;
    if (!dialog.DirectOpen(nullptr)) {
        state.SkipWithError("the progress window did not open");
        return;
    }
    double questions = 0, turns = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int stops = 0;
        for (int i = 0; i < kCalls; ++i)
            stops += dialog.IsToStop();
        benchmark::DoNotOptimize(stops);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        questions += seconds;
        state.PauseTiming();
        turns += TurnsSeconds();
        state.ResumeTiming();
    }
    dialog.DirectClose(nullptr);
    state.SetItemsProcessed(state.iterations() * kCalls);
    state.counters["ratio"] = turns > 0 ? questions / turns : 0;
}
BENCHMARK(BM_IsToStopOnIdleLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
