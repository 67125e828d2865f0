// A full layout of generated scores of 100, 1,000 and 10,000 bars on 10
// staves: every voice marked changed, so that staff positions, beams and
// note geometry are all computed again, then CommitChange. The score is
// built once per size, outside the timed loop. The "bar" counter gives
// the time per bar.
//
// Goal: 1,000 bars well under 100 ms, and linear: ten times the bars at
// most twelve times the time. The same 1,000 bars with ties, slurs and
// tuplets on a third of the notes, and the same with range marks and
// lyrics on a quarter of the bars: each at most 1.5 times the plain
// score's time per bar. The marks' extra is their own work (2,500 hairpins
// and 15,000 lyrics laid out and checked for a changed look); hashing a
// lyric's look a byte at a time was a tenth of it. In one run at a load of
// 21 on 15 cores: 1.49-1.59x before folding in whole words, 1.44-1.46x
// after. The ties and slurs went from 1.75-1.78x to 1.40-1.47x on a quiet
// machine once obstacles outside a curve's control points were no longer
// solved for.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "app/model/MVScore.h"
#include "bench/support/BenchScores.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVGeneratedScore.h"

namespace {

constexpr unsigned kLayoutBenchStaves = 10;
constexpr unsigned kLayoutBenchSeed = 7;

// One score at a time: the largest holds about a million notes.
// kind 0 plain, 1 connected, 2 with range marks and lyrics.
MVScore& LayoutBenchScore(unsigned bars, int kind)
{
    static std::unique_ptr<MVScore> score;
    static unsigned built = 0;
    static int builtKind = 0;
    if (!score || built != bars || builtKind != kind) {
        score.reset();
        score = mvtest::MakeGeneratedScore(bars, kLayoutBenchStaves, kLayoutBenchSeed);
        if (kind == 1)
            bench::ConnectGroups(*score);
        if (kind == 2)
            bench::SpanBars(*score);
        built = bars;
        builtKind = kind;
    }
    return *score;
}

void LayoutBenchFullLayout(benchmark::State& state)
{
    if (!mvtest::LoadGlyphs()) {
        state.SkipWithError("glyph paths did not load");
        return;
    }
    const unsigned bars = static_cast<unsigned>(state.range(0));
    MVScore& score = LayoutBenchScore(bars, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        for (uint32_t b = 0; b < score.barCount; ++b)
            for (uint32_t s = 0; s < score.bars[b]->cellCount; ++s)
                score.bars[b]->cells[s]->MarkVoicesChanged();
        score.bLayoutDirty = true;
        score.CommitChange();
        benchmark::DoNotOptimize(score.systemCount);
    }

    uint64_t notes = 0, beams = 0;
    for (uint32_t b = 0; b < score.barCount; ++b)
        for (uint32_t s = 0; s < score.bars[b]->cellCount; ++s)
            for (const MVVoice& voice : score.bars[b]->cells[s]->voices) {
                notes += voice.notes.GetCount();
                beams += voice.beams.GetCount();
            }
    state.counters["notes"] = static_cast<double>(notes);
    state.counters["beams"] = static_cast<double>(beams);
    state.counters["systems"] = score.systemCount;
    state.counters["slurs"] = static_cast<double>(score.slurs.GetCount());
    state.counters["hairpins"] = static_cast<double>(score.hairpins.GetCount());
    state.counters["bar"] = benchmark::Counter(static_cast<double>(bars),
                                               benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}

} // namespace

// Bars, then 0 plain, 1 a third of the notes with ties, slurs and tuplets,
// 2 a quarter of the bars with range marks and lyrics.
BENCHMARK(LayoutBenchFullLayout)
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Args({1000, 2})
    ->Unit(benchmark::kMillisecond);
