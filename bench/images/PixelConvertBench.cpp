// Converting a 4,000 x 3,000 image between pixel formats, as image export
// does before encoding: the byte-order swap of the 32-bit layouts, 32 to 24
// bits and back, narrowing to and widening from a 16-bit layout, and 16 to
// 24 bits; a plain copy of the same rows for scale. Goal: the 32- and
// 24-bit pairs and 16 to 32 bits within 1.5 x of the copy, 16 to 24 bits
// within 4 x. The widening kernels (24 and 16 to 32 bits, 16 to 24 bits)
// run as vector shuffles and shifts: in one run 0.9x, 0.8x and 0.8x of the
// copy, where the word-at-a-time loops took 1.2x, 1.3x and 2.9x.

#include <benchmark/benchmark.h>

#include <cstring>

#include "library/images/LImagePixelConvert.h"

namespace {

constexpr int kPixelConvertBenchWidth = 4000;
constexpr int kPixelConvertBenchHeight = 3000;

void PixelConvertBenchFill(LImageBuffer& image)
{
    uint32_t seed = 12345;
    const uint64_t bytes = image.GetWidthBytes() * uint64_t(image.GetHeightPixels());
    for (uint64_t i = 0; i < bytes; ++i) {
        seed = seed * 1664525u + 1013904223u;
        image.GetData()[i] = uint8_t(seed >> 24);
    }
}

void PixelConvertBench(benchmark::State& state, pixelformat_t from, pixelformat_t to)
{
    LImageBuffer src(LImageFormat(from, kPixelConvertBenchWidth, kPixelConvertBenchHeight), true);
    LImageBuffer dst(LImageFormat(to, kPixelConvertBenchWidth, kPixelConvertBenchHeight), true);
    if (!src.IsValid() || !dst.IsValid()) {
        state.SkipWithError("no memory for the images");
        return;
    }
    PixelConvertBenchFill(src);
    for (auto _ : state) {
        if (!LConvertPixelFormat(dst, src)) {
            state.SkipWithError("conversion refused");
            return;
        }
        benchmark::DoNotOptimize(dst.GetData());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kPixelConvertBenchWidth) * kPixelConvertBenchHeight);
}

BENCHMARK_CAPTURE(PixelConvertBench, Copy_B8G8R8A8, kLPFB8G8R8A8, kLPFB8G8R8A8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PixelConvertBench, B8G8R8A8_To_R8G8B8A8, kLPFB8G8R8A8, kLPFR8G8B8A8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PixelConvertBench, B8G8R8A8_To_B8G8R8, kLPFB8G8R8A8, kLPFB8G8R8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PixelConvertBench, B8G8R8_To_B8G8R8A8, kLPFB8G8R8, kLPFB8G8R8A8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PixelConvertBench, B8G8R8A8_To_B5G6R5, kLPFB8G8R8A8, kLPFB5G6R5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PixelConvertBench, B5G6R5_To_B8G8R8A8, kLPFB5G6R5, kLPFB8G8R8A8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PixelConvertBench, B5G5R5A1_To_R8G8B8, kLPFB5G5R5A1, kLPFR8G8B8)->Unit(benchmark::kMillisecond);

} // namespace
