// Building and destroying a 1,000-bar, 20-stave score beside allocating and
// freeing as many plain heap objects of the same sizes. Goal: the score
// within 3x of the plain objects.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/model/MVScore.h"

namespace {

constexpr unsigned kModelBenchBars = 1000;
constexpr unsigned kModelBenchParts = 10;
constexpr unsigned kModelBenchStavesPerPart = 2;
constexpr unsigned kModelBenchStaves = kModelBenchParts * kModelBenchStavesPerPart;

void ModelBenchScore(benchmark::State& state)
{
    for (auto _ : state) {
        MVScore* score = new MVScore;
        for (unsigned p = 0; p < kModelBenchParts; ++p) {
            MVPart* part = MVScore::CreatePart();
            score->AttachPart(part, p);
            for (unsigned s = 0; s < kModelBenchStavesPerPart; ++s)
                score->AttachStave(MVScore::CreateStave(MVStaffTypeStandard, 5), part, s, nullptr, nullptr);
        }
        std::vector<MVBar*> bars(kModelBenchBars);
        for (MVBar*& bar : bars)
            bar = score->CreateBar(4.0f);
        score->AttachBars(bars.data(), kModelBenchBars, 0);
        score->CommitChange();
        benchmark::DoNotOptimize(score->barCount);
        delete score;
    }
    state.counters["objects"] = kModelBenchBars * (kModelBenchStaves + 1) + kModelBenchStaves + kModelBenchParts;
}

// The same count of objects of the same sizes, zero-filled, in one vector.
void ModelBenchPlainObjects(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<char*> objects;
        objects.reserve(kModelBenchBars * (kModelBenchStaves + 1) + kModelBenchStaves + kModelBenchParts);
        for (unsigned p = 0; p < kModelBenchParts; ++p)
            objects.push_back(new char[sizeof(MVPart)]());
        for (unsigned s = 0; s < kModelBenchStaves; ++s)
            objects.push_back(new char[sizeof(MVStave)]());
        for (unsigned b = 0; b < kModelBenchBars; ++b) {
            objects.push_back(new char[sizeof(MVBar)]());
            for (unsigned c = 0; c < kModelBenchStaves; ++c)
                objects.push_back(new char[sizeof(MVCell)]());
        }
        benchmark::DoNotOptimize(objects.data());
        for (char* object : objects)
            delete[] object;
    }
}

} // namespace

BENCHMARK(ModelBenchScore)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelBenchPlainObjects)->Unit(benchmark::kMillisecond);
