// tplprintf against snprintf on a typical message, and LVector against
// std::vector for append and iteration. Goals: tplprintf within 1.5x of
// snprintf; LVector within 1.2x of std::vector.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "library/core/LString.h"
#include "library/core/LVector.h"

// The baseline for the two cases below, which format the same three arguments; change the format
// or arguments in all three together, or the ratios compare different work.
static void BM_Snprintf(benchmark::State& state)
{
    char buffer[260];
    int i = 0;
    for (auto _ : state) {
        const int n = std::snprintf(buffer, sizeof(buffer), "%d %s %.2f", i++, "staff", 3.14159);
        // Nothing reads the result, so without these calls the compiler could drop the formatting
        // being timed.
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_Snprintf);

static void BM_TplprintfFixed(benchmark::State& state)
{
    char buffer[260];
    int i = 0;
    for (auto _ : state) {
        // Built anew in each pass, so its construction is timed along with the formatting.
        LFixedLengthStringWriterTemplate<char> writer(buffer, 259);
        const uint64_t n = tplwprintf<LFixedLengthStringWriterTemplate<char>, char>(
            writer, "%d %s %.2f", i++, "staff", 3.14159);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_TplprintfFixed);

static void BM_TplprintfLongString(benchmark::State& state)
{
    // Made once outside the loop, so unlike the writer above its construction is not timed.
    LStringLongTemplate<char> s;
    int i = 0;
    for (auto _ : state) {
        s.sprintf("%d %s %.2f", i++, "staff", 3.14159);
        benchmark::DoNotOptimize(s.GetString());
    }
}
BENCHMARK(BM_TplprintfLongString);

static void BM_StdVectorAppendIterate(benchmark::State& state)
{
    const int64_t n = state.range(0);
    for (auto _ : state) {
        // Starts empty with no reserve, so growth and the final freeing are timed too.
        std::vector<int> v;
        for (int64_t i = 0; i < n; ++i)
            v.push_back(static_cast<int>(i));
        // 64 bits are needed: for n = 100000 the sum is 4,999,950,000, too large for a 32-bit int.
        int64_t sum = 0;
        for (int x : v)
            sum += x;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_StdVectorAppendIterate)->Arg(1000)->Arg(100000);

static void BM_LVectorAppendIterate(benchmark::State& state)
{
    const int64_t n = state.range(0);
    for (auto _ : state) {
        LVector<int> v;
        for (int64_t i = 0; i < n; ++i)
            LAddToVector(v, static_cast<int>(i));
        int64_t sum = 0;
        for (int x : v)
            sum += x;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_LVectorAppendIterate)->Arg(1000)->Arg(100000);
