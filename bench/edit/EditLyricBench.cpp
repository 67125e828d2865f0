// Typing a verse with the lyrics tool on a score of 1,000 bars on 10
// staves: 200 syllables, each typed as text and ended with Space, which
// commits it, starts the next lyric on the next note, lays out, rebuilds
// the scene and paints the area the view asked for (Prepaint into a
// 1920 x 1080 image). Beside it the plain redraw of the same area. Goal:
// p95 of a Space under 16 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/tools/MVLyricOperations.h"
#include "mac/LImagePainter.h"
#include "platform/PClock.h"
#include "platform/PImage.h"
#include "platform/PRunLoop.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVGeneratedScore.h"

namespace {

constexpr unsigned kLyricBenchBars = 1000;
constexpr unsigned kLyricBenchStaves = 10;
constexpr unsigned kLyricBenchSyllables = 200;

using LyricBenchClock = std::chrono::steady_clock;
double LyricBenchMs(LyricBenchClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double LyricBenchPercentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

// A view without a window that keeps the union of what it is asked to
// repaint, and paints that into an image of the control's size.
class LyricBenchView : public MVEditorView {
public:
    using MVEditorView::MVEditorView;
    void Update(const LBoundingBox2T<int>& box) override
    {
        if (!bCollectUpdates && box.right > box.left && box.bottom > box.top) {
            if (!any)
                area = box;
            else
                area = {std::min(area.left, box.left), std::min(area.top, box.top), std::max(area.right, box.right),
                        std::max(area.bottom, box.bottom)};
            any = true;
        }
        MVEditorView::Update(box);
    }
    double PaintArea()
    {
        if (!any)
            return 0;
        const LyricBenchClock::time_point t0 = LyricBenchClock::now();
        LImagePainterImageTarget target;
        {
            LImagePainter image(&target);
            image.CreateContext(GetWidth(), GetHeight());
            LPaintContext& context = image.GetPaintContext();
            context.paintX = std::max(0, area.left);
            context.paintY = std::max(0, area.top);
            context.paintWidth = std::min(GetWidth(), area.right) - context.paintX;
            context.paintHeight = std::min(GetHeight(), area.bottom) - context.paintY;
            if (context.paintWidth > 0 && context.paintHeight > 0)
                Prepaint(context);
        }
        if (target.image)
            target.image->Release();
        target.image = nullptr;
        any = false;
        return LyricBenchMs(LyricBenchClock::now() - t0);
    }
    LBoundingBox2T<int> area{0, 0, 0, 0};
    bool any = false;
};

struct LyricBenchSetup {
    PManualClock clock;
    PRef<PRunLoop> loop;
    std::unique_ptr<PRunLoopInstallation> installation;
    MainDialog main;
    std::unique_ptr<LyricBenchView> view;

    bool Make(benchmark::State& state)
    {
        if (!mvtest::LoadGlyphs()) {
            state.SkipWithError("glyph paths did not load");
            return false;
        }
        clock.SetMonotonicTime(1000, 0);
        loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&clock));
        installation = std::make_unique<PRunLoopInstallation>(loop.Get());
        view = std::make_unique<LyricBenchView>(main, "");
        main.pFocusedView = view.get();
        delete view->pScore;
        view->pScore = mvtest::MakeGeneratedScore(kLyricBenchBars, kLyricBenchStaves, 11).release();
        view->SetPixelSize(1920, 1080);
        view->SetScale(100 / 25.4f);
        view->ComputeTransformCentered();
        view->UpdateScene();
        return true;
    }
    ~LyricBenchSetup()
    {
        main.pFocusedView = nullptr;
        view.reset();
    }
};

void EditLyricBenchTypeVerse(benchmark::State& state)
{
    LyricBenchSetup setup;
    if (!setup.Make(state))
        return;
    MVScore& score = *setup.view->pScore;
    MVNote* first = nullptr;
    for (uint32_t b = score.barCount / 2; b < score.barCount && !first; ++b)
        for (MVNote* n = score.GetCell(b, 3)->voices[0].notes.GetHead(); n && !first; n = static_cast<MVNote*>(n->next))
            if (!n->IsRest())
                first = n;
    if (!first) {
        state.SkipWithError("no note to type under");
        return;
    }
    std::vector<double> spaces, plain;
    for (auto _ : state) {
        MVCellBinding binding;
        binding.note = first;
        binding.y = score.GetDefaultLyricYPos(*first, 1);
        setup.view->StartOperation(MVCreateLyricTextOperation(1, first->GetCell(), binding));
        setup.view->PaintArea();
        for (unsigned i = 0; i < kLyricBenchSyllables && setup.view->pOperation; ++i) {
            setup.view->EvChar(i % 2 ? "la" : "lu");
            setup.view->PaintArea();
            const LyricBenchClock::time_point t0 = LyricBenchClock::now();
            setup.view->EvKeyDown(LKey(' '));
            const double edit = LyricBenchMs(LyricBenchClock::now() - t0);
            const LBoundingBox2T<int> area = setup.view->area;
            const bool any = setup.view->any;
            spaces.push_back(edit + setup.view->PaintArea());
            // The same area painted again without an edit.
            setup.view->area = area;
            setup.view->any = any;
            plain.push_back(setup.view->PaintArea());
        }
        setup.view->CancelOperation();
    }
    state.counters["space_p50"] = LyricBenchPercentile(spaces, 0.5);
    state.counters["space_p95"] = LyricBenchPercentile(spaces, 0.95);
    state.counters["plain_redraw_p95"] = LyricBenchPercentile(plain, 0.95);
}

} // namespace

BENCHMARK(EditLyricBenchTypeVerse)->Unit(benchmark::kMillisecond)->Iterations(1);
