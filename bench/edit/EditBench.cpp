// The edit road: one pitch edit on a generated score of 100, 1,000 and
// 10,000 bars on 10 staves, then what an editor does before the next
// frame: CommitChange (the layout), the scene update, the hierarchy
// bounds and the redraw of the invalid area of the kept page images.
// 200 edits per size on notes of the page in the middle of the score; each stage
// is reported apart, median and p95 in milliseconds.
//
// Goal: p95 of the whole road under 16 ms at 1,000 x 10 and under 50 ms
// at 10,000 x 10, growing far slower than the score.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/model/MVScore.h"
#include "app/scene/MVSceneNode.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVGeneratedScore.h"
#include "tests/support/MVPageRedraw.h"

namespace {

constexpr unsigned kEditBenchStaves = 10;
constexpr unsigned kEditBenchEdits = 200;
constexpr unsigned kEditBenchDpi = 100;

double EditBenchPercentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    return values[index];
}

// A pitched note of a bar from first to first + count - 1.
MVPitch* EditBenchPickPitch(MVScore& score, mvtest::GeneratedScoreRandom& random, uint32_t first, uint32_t count)
{
    for (;;) {
        const uint32_t bar = first + random.Below(count);
        MVCell* cell = score.GetCell(std::min(bar, score.barCount - 1), random.Below(score.staveCount));
        if (!cell)
            continue;
        const uint64_t count = cell->voices[0].notes.GetCount();
        if (!count)
            continue;
        MVNote* note = cell->voices[0].notes.GetHead();
        for (uint32_t i = random.Below(static_cast<uint32_t>(count)); i > 0 && note; --i)
            note = static_cast<MVNote*>(note->next);
        if (note && note->pitches.GetCount() && note->pitches[0]->velocity != 0)
            return note->pitches[0];
    }
}

void EditBenchPitchEdit(benchmark::State& state)
{
    if (!mvtest::LoadGlyphs()) {
        state.SkipWithError("glyph paths did not load");
        return;
    }
    const unsigned bars = static_cast<unsigned>(state.range(0));
    std::unique_ptr<MVScore> score = mvtest::MakeGeneratedScore(bars, kEditBenchStaves, 11);
    MVRootSceneNode root;
    mvtest::PageRedrawView view(*score, kEditBenchDpi);
    root.SetView(&view);
    score->UpdateScene(&root);
    root.UpdateHierarchyBounds();
    // The edits fall on the page in the middle of the score, the one page
    // kept as an image, as a view keeps the page on screen.
    const MVBar* middle = score->bars[score->barCount / 2];
    const uint32_t page = middle->system && middle->system->page ? middle->system->page->index : 0;
    const MVPage* shown = score->pages[page];
    const MVSystem* firstSystem = score->systems[shown->firstSystem];
    const MVSystem* lastSystem = score->systems[shown->firstSystem + shown->systemCount - 1];
    const uint32_t firstBar = firstSystem->firstBar;
    const uint32_t barsShown = lastSystem->firstBar + lastSystem->barCount - firstBar;
    view.DrawAll(root, page, 1);

    mvtest::GeneratedScoreRandom random(5);
    std::vector<double> layout, scene, bounds, redraw, total;
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    for (auto _ : state) {
        for (unsigned e = 0; e < kEditBenchEdits; ++e) {
            MVPitch* pitch = EditBenchPickPitch(*score, random, firstBar, barsShown);
            const uint32_t step = pitch->step >= 40 ? pitch->step - 1 : pitch->step + 1;
            const Clock::time_point t0 = Clock::now();
            score->SetPitchValue(pitch, step);
            score->CommitChange();
            const Clock::time_point t1 = Clock::now();
            score->UpdateScene(&root);
            const Clock::time_point t2 = Clock::now();
            root.UpdateHierarchyBounds();
            const Clock::time_point t3 = Clock::now();
            view.Redraw(root);
            const Clock::time_point t4 = Clock::now();
            layout.push_back(ms(t1 - t0));
            scene.push_back(ms(t2 - t1));
            bounds.push_back(ms(t3 - t2));
            redraw.push_back(ms(t4 - t3));
            total.push_back(ms(t4 - t0));
        }
    }
    state.counters["layout_p50"] = EditBenchPercentile(layout, 0.5);
    state.counters["layout_p95"] = EditBenchPercentile(layout, 0.95);
    state.counters["scene_p50"] = EditBenchPercentile(scene, 0.5);
    state.counters["scene_p95"] = EditBenchPercentile(scene, 0.95);
    state.counters["bounds_p50"] = EditBenchPercentile(bounds, 0.5);
    state.counters["bounds_p95"] = EditBenchPercentile(bounds, 0.95);
    state.counters["redraw_p50"] = EditBenchPercentile(redraw, 0.5);
    state.counters["redraw_p95"] = EditBenchPercentile(redraw, 0.95);
    state.counters["total_p50"] = EditBenchPercentile(total, 0.5);
    state.counters["total_p95"] = EditBenchPercentile(total, 0.95);
    state.counters["pages"] = score->pageCount;
}

} // namespace

BENCHMARK(EditBenchPitchEdit)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
