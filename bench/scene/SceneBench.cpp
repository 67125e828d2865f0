// Building and drawing the scene of a generated score of at least 100
// pages: the scene is built afresh (UpdateScene on a new root and the
// hierarchy bounds), then every page is drawn into a page image at 100
// dpi, as image export does: one image, kept and cleared between pages.
// The "page" counter gives the time per page over all the score's pages,
// since the build covers them all.
//
// Goal: under 5 ms per page for build plus draw.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/model/MVScore.h"
#include "app/scene/MVPainter.h"
#include "app/scene/MVSceneNode.h"
#include "mac/drawing/LImagePainter.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "tests/support/EngravingImage.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVGeneratedScore.h"

namespace {

constexpr unsigned kSceneBenchPages = 100;
constexpr unsigned kSceneBenchDpi = 100;

// Enough bars for kSceneBenchPages pages of four staves.
MVScore& SceneBenchScore()
{
    static std::unique_ptr<MVScore> score = [] {
        unsigned bars = 400;
        for (;;) {
            auto s = mvtest::MakeGeneratedScore(bars, 4, 3);
            if (s->pageCount >= kSceneBenchPages)
                return s;
            bars += bars / 2;
        }
    }();
    return *score;
}

void SceneBenchBuildAndDraw(benchmark::State& state)
{
    if (!mvtest::LoadGlyphs()) {
        state.SkipWithError("glyph paths did not load");
        return;
    }
    MVScore& score = SceneBenchScore();
    const int width = mvtest::EngravingPixels(score.pageWidth, kSceneBenchDpi);
    const int height = mvtest::EngravingPixels(score.pageHeight, kSceneBenchDpi);
    for (auto _ : state) {
        MVRootSceneNode root;
        score.UpdateScene(&root);
        root.UpdateHierarchyBounds();
        // One page image, kept and cleared for every page.
        LImagePainter painter(nullptr);
        LPaintContext* context = mvtest::StartEngravingImage(painter, width, height);
        if (!context) {
            state.SkipWithError("no page image");
            return;
        }
        for (uint32_t p = 0; p < score.pageCount; ++p) {
            PGCClearRect(context->graphicsContext, PRectMake(0, 0, width, height));
            MVSurfacePainter surface(context, true);
            root.Draw(surface, mvtest::EngravingPageMatrix(score, p, kSceneBenchDpi),
                      LBoundingBox2T<float>{0, 0, static_cast<float>(width), static_cast<float>(height)});
        }
    }
    state.counters["page"] = benchmark::Counter(static_cast<double>(state.iterations()) * score.pageCount,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["pages"] = score.pageCount;
    state.counters["bars"] = score.barCount;
}

} // namespace

BENCHMARK(SceneBenchBuildAndDraw)->Unit(benchmark::kMillisecond)->Iterations(3);
