// The edit road: one pitch edit on a score of 100, 1,000 and 10,000 bars
// on 10 staves, then what an editor does before the next frame:
// CommitChange (the layout), the scene update, the hierarchy bounds and
// the redraw of the invalid area of the kept page images. 200 edits per
// size on notes of the page in the middle of the score; each stage is
// reported apart, median and p95 in milliseconds, with the pixels
// repainted per edit.
//
// The scores: the plain generated one; the same with ties, slurs and
// tuplets on a third of the notes and hairpins and lyrics on a quarter of
// the bars; and the generated MusicXML score imported. Each is edited
// once through the model (MVScore::SetPitchValue) and once through the
// command as the editor runs it (MVEditorView::DoCommand on a view without
// a window: execute, layout, scene, bounds; the area the view asks to
// repaint is what it would draw). The model road's page images draw their
// part of the invalid area again in one band across the page, so its
// pixels are not those of the command road, which counts the view's boxes.
// Beside them the hairpins of the connected score's middle page moved in
// their bars through their command, as a drag ends.
//
// Goal for every case: p95 of the whole road under 16 ms at 1,000 x 10 and
// under 50 ms at 10,000 x 10, and the repainted area within twice the
// plain score's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/commands/MVPitchCommands.h"
#include "app/commands/MVRangeMarkCommands.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "app/scene/MVSceneNode.h"
#include "bench/support/BenchScores.h"
#include "platform/core/PClock.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVGeneratedScore.h"
#include "tests/support/MVPageRedraw.h"

namespace {

constexpr unsigned kEditBenchStaves = 10;
constexpr unsigned kEditBenchEdits = 200;
constexpr unsigned kEditBenchDpi = 100;

enum EditBenchKind { kEditBenchPlain, kEditBenchConnected, kEditBenchImported };

// EDIT_BENCH_EDITS asks for fewer edits, for a quick look at a slow road.
unsigned EditBenchEdits()
{
    const char* v = std::getenv("EDIT_BENCH_EDITS");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? static_cast<unsigned>(n) : kEditBenchEdits;
}

double EditBenchPercentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    return values[index];
}

std::unique_ptr<MVScore> EditBenchScore(unsigned bars, int kind)
{
    if (kind == kEditBenchImported)
        return bench::ImportGeneratedMusicXML(bars, kEditBenchStaves, 3);
    std::unique_ptr<MVScore> score = mvtest::MakeGeneratedScore(bars, kEditBenchStaves, 11);
    if (kind == kEditBenchConnected) {
        bench::ConnectGroups(*score);
        bench::SpanBars(*score);
    }
    return score;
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

// The bars of the page in the middle of the score.
void EditBenchMiddlePage(const MVScore& score, uint32_t& page, uint32_t& firstBar, uint32_t& barsShown)
{
    const MVBar* middle = score.bars[score.barCount / 2];
    page = middle->system && middle->system->page ? middle->system->page->index : 0;
    const MVPage* shown = score.pages[page];
    const MVSystem* firstSystem = score.systems[shown->firstSystem];
    const MVSystem* lastSystem = score.systems[shown->firstSystem + shown->systemCount - 1];
    firstBar = firstSystem->firstBar;
    barsShown = lastSystem->firstBar + lastSystem->barCount - firstBar;
}

struct EditBenchTimes {
    std::vector<double> layout, scene, bounds, redraw, total, pixels;

    void Report(benchmark::State& state, const MVScore& score) const
    {
        auto put = [&state](const char* name, const std::vector<double>& v) {
            state.counters[std::string(name) + "_p50"] = EditBenchPercentile(v, 0.5);
            state.counters[std::string(name) + "_p95"] = EditBenchPercentile(v, 0.95);
        };
        put("layout", layout);
        put("scene", scene);
        put("bounds", bounds);
        put("redraw", redraw);
        put("total", total);
        put("pixels", pixels);
        state.counters["pages"] = score.pageCount;
    }
};

using EditBenchClock = std::chrono::steady_clock;

double EditBenchMs(EditBenchClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Through the model, with the page images of an editor.
void EditBenchModelRoad(benchmark::State& state)
{
    if (!mvtest::LoadGlyphs()) {
        state.SkipWithError("glyph paths did not load");
        return;
    }
    const unsigned bars = static_cast<unsigned>(state.range(0));
    std::unique_ptr<MVScore> score = EditBenchScore(bars, static_cast<int>(state.range(1)));
    if (!score || score->barCount == 0) {
        state.SkipWithError("the score could not be made (python3 tools/gen-musicxml/gen_musicxml.py)");
        return;
    }
    MVRootSceneNode root;
    mvtest::PageRedrawView view(*score, kEditBenchDpi);
    root.SetView(&view);
    score->UpdateScene(&root);
    root.UpdateHierarchyBounds();
    // The edits fall on the page in the middle of the score, the one page
    // kept as an image, as a view keeps the page on screen.
    uint32_t page = 0, firstBar = 0, barsShown = 0;
    EditBenchMiddlePage(*score, page, firstBar, barsShown);
    view.DrawAll(root, page, 1);

    mvtest::GeneratedScoreRandom random(5);
    EditBenchTimes times;
    const unsigned edits = EditBenchEdits();
    for (auto _ : state) {
        for (unsigned e = 0; e < edits; ++e) {
            MVPitch* pitch = EditBenchPickPitch(*score, random, firstBar, barsShown);
            const uint32_t step = pitch->step >= 40 ? pitch->step - 1 : pitch->step + 1;
            const EditBenchClock::time_point t0 = EditBenchClock::now();
            score->SetPitchValue(pitch, step);
            score->CommitChange();
            const EditBenchClock::time_point t1 = EditBenchClock::now();
            score->UpdateScene(&root);
            const EditBenchClock::time_point t2 = EditBenchClock::now();
            root.UpdateHierarchyBounds();
            const EditBenchClock::time_point t3 = EditBenchClock::now();
            const uint64_t pixels = view.Redraw(root);
            const EditBenchClock::time_point t4 = EditBenchClock::now();
            times.layout.push_back(EditBenchMs(t1 - t0));
            times.scene.push_back(EditBenchMs(t2 - t1));
            times.bounds.push_back(EditBenchMs(t3 - t2));
            times.redraw.push_back(EditBenchMs(t4 - t3));
            times.total.push_back(EditBenchMs(t4 - t0));
            times.pixels.push_back(static_cast<double>(pixels));
        }
    }
    times.Report(state, *score);
}

// An editor view without a window that counts the pixels it is asked to
// repaint, at 100 dpi as the page images above.
class EditBenchView : public MVEditorView {
public:
    using MVEditorView::MVEditorView;
    void Update(const LBoundingBox2T<int>& box) override
    {
        if (!bCollectUpdates && box.right > box.left && box.bottom > box.top)
            pixels += static_cast<uint64_t>(box.right - box.left) * static_cast<uint64_t>(box.bottom - box.top);
        MVEditorView::Update(box);
    }
    uint64_t pixels = 0;
};

// Through the command and the editor's own road. The layout, scene and
// bounds stages run inside DoCommand: "layout" holds the whole command.
void EditBenchCommandRoad(benchmark::State& state)
{
    if (!mvtest::LoadGlyphs()) {
        state.SkipWithError("glyph paths did not load");
        return;
    }
    const unsigned bars = static_cast<unsigned>(state.range(0));
    std::unique_ptr<MVScore> score = EditBenchScore(bars, static_cast<int>(state.range(1)));
    if (!score || score->barCount == 0) {
        state.SkipWithError("the score could not be made (python3 tools/gen-musicxml/gen_musicxml.py)");
        return;
    }
    PManualClock clock;
    clock.SetMonotonicTime(1000, 0);
    PRef<PRunLoop> loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&clock));
    PRunLoopInstallation installation(loop.Get());
    MainDialog main;
    EditBenchView view(main, "");
    main.pFocusedView = &view;
    delete view.pScore;
    view.pScore = score.release();
    MVScore& s = *view.pScore;
    view.SetPixelSize(1440, 900);
    // Device pixels at 100 dpi, as the page images of the model road.
    view.SetScale(kEditBenchDpi / 25.4f);
    view.ComputeTransformCentered();
    view.UpdateScene();
    uint32_t page = 0, firstBar = 0, barsShown = 0;
    EditBenchMiddlePage(s, page, firstBar, barsShown);

    mvtest::GeneratedScoreRandom random(5);
    EditBenchTimes times;
    const unsigned edits = EditBenchEdits();
    for (auto _ : state) {
        for (unsigned e = 0; e < edits; ++e) {
            MVPitch* pitch = EditBenchPickPitch(s, random, firstBar, barsShown);
            const uint32_t step = pitch->step >= 40 ? pitch->step - 1 : pitch->step + 1;
            view.pixels = 0;
            const EditBenchClock::time_point t0 = EditBenchClock::now();
            view.DoCommand(new MVSetPitchValueCommand(&s, pitch, step, MVAccidentalNone));
            const EditBenchClock::time_point t1 = EditBenchClock::now();
            times.layout.push_back(EditBenchMs(t1 - t0));
            times.total.push_back(EditBenchMs(t1 - t0));
            times.pixels.push_back(static_cast<double>(view.pixels));
        }
    }
    times.Report(state, s);
}

// Hairpins of the middle page moved in their bars through the command, as
// a drag ends: the layout looks again only at what reaches their bars.
void EditBenchHairpinRoad(benchmark::State& state)
{
    if (!mvtest::LoadGlyphs()) {
        state.SkipWithError("glyph paths did not load");
        return;
    }
    std::unique_ptr<MVScore> score = EditBenchScore(static_cast<unsigned>(state.range(0)), kEditBenchConnected);
    PManualClock clock;
    clock.SetMonotonicTime(1000, 0);
    PRef<PRunLoop> loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&clock));
    PRunLoopInstallation installation(loop.Get());
    MainDialog main;
    EditBenchView view(main, "");
    main.pFocusedView = &view;
    delete view.pScore;
    view.pScore = score.release();
    MVScore& s = *view.pScore;
    view.SetPixelSize(1440, 900);
    view.SetScale(kEditBenchDpi / 25.4f);
    view.ComputeTransformCentered();
    view.UpdateScene();
    uint32_t page = 0, firstBar = 0, barsShown = 0;
    EditBenchMiddlePage(s, page, firstBar, barsShown);
    std::vector<MVHairpin*> shown;
    for (MVHairpin* h : s.hairpins) {
        const MVCell* a = h->GetStart()->cell;
        const MVCell* b = h->GetEnd()->cell;
        if (a && b && a == b && a->bar && a->bar->index >= firstBar && a->bar->index < firstBar + barsShown)
            shown.push_back(h);
    }
    if (shown.empty()) {
        state.SkipWithError("no hairpin on the middle page");
        return;
    }
    mvtest::GeneratedScoreRandom random(5);
    EditBenchTimes times;
    const unsigned edits = EditBenchEdits();
    for (auto _ : state) {
        for (unsigned e = 0; e < edits; ++e) {
            MVHairpin* h = shown[random.Below(static_cast<uint32_t>(shown.size()))];
            MVCell* cell = h->GetStart()->cell;
            MVCellBinding start = h->GetStart()->binding;
            MVCellBinding end = h->GetEnd()->binding;
            const float shift = start.x > 0.6f ? -0.2f : 0.2f;
            start.x += shift;
            end.x += shift;
            view.pixels = 0;
            const EditBenchClock::time_point t0 = EditBenchClock::now();
            view.DoCommand(new MVMoveRangeMarkCommand<MVHairpin>(&s, h, start, end, cell, cell, nullptr));
            const EditBenchClock::time_point t1 = EditBenchClock::now();
            times.layout.push_back(EditBenchMs(t1 - t0));
            times.total.push_back(EditBenchMs(t1 - t0));
            times.pixels.push_back(static_cast<double>(view.pixels));
        }
    }
    times.Report(state, s);
}

} // namespace

// Bars, then the score: 0 plain, 1 connected, 2 imported MusicXML.
BENCHMARK(EditBenchModelRoad)
    ->Args({100, kEditBenchPlain})
    ->Args({1000, kEditBenchPlain})
    ->Args({10000, kEditBenchPlain})
    ->Args({1000, kEditBenchConnected})
    ->Args({10000, kEditBenchConnected})
    ->Args({1000, kEditBenchImported})
    ->Args({10000, kEditBenchImported})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(EditBenchCommandRoad)
    ->Args({1000, kEditBenchPlain})
    ->Args({10000, kEditBenchPlain})
    ->Args({1000, kEditBenchConnected})
    ->Args({10000, kEditBenchConnected})
    ->Args({1000, kEditBenchImported})
    ->Args({10000, kEditBenchImported})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(EditBenchHairpinRoad)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
