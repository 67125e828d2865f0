// The bar commands of the context menus on a score of 1,000 bars on 10
// staves: "Insert Measure After" and "Delete Measure" chosen on the cell of
// bar 10 and of bar 990, each from the chosen id to the repainted view
// (the command, the layout, the scene update and the paint of the area the
// view asked for, Prepaint into a 1920 x 1080 image), each undone untimed;
// beside them the plain pitch edit of the same run. Goal: p95 under 50 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <vector>

#include "app/commands/MVPitchCommands.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "mac/LImagePainter.h"
#include "platform/PClock.h"
#include "platform/PImage.h"
#include "platform/PRunLoop.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVGeneratedScore.h"

namespace {

constexpr unsigned kMenuBenchBars = 1000;
constexpr unsigned kMenuBenchStaves = 10;
constexpr unsigned kMenuBenchRounds = 40;

using MenuBenchClock = std::chrono::steady_clock;
double MenuBenchMs(MenuBenchClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double MenuBenchPercentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

// Keeps the union of the repaints asked for and paints it into an image.
class MenuBenchView : public MVEditorView {
public:
    using MVEditorView::MVEditorView;
    void Update(const LBoundingBox2T<int>& box) override
    {
        if (!bCollectUpdates && box.right > box.left && box.bottom > box.top) {
            area = any ? LBoundingBox2T<int>{std::min(area.left, box.left), std::min(area.top, box.top),
                                             std::max(area.right, box.right), std::max(area.bottom, box.bottom)}
                       : box;
            any = true;
        }
        MVEditorView::Update(box);
    }
    void PaintAsked()
    {
        if (!any)
            return;
        any = false;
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
    }
    LBoundingBox2T<int> area{0, 0, 0, 0};
    bool any = false;
};

struct MenuBenchSetup {
    PManualClock clock;
    PRef<PRunLoop> loop;
    std::unique_ptr<PRunLoopInstallation> installation;
    MainDialog main;
    std::unique_ptr<MenuBenchView> view;

    bool Make(benchmark::State& state)
    {
        if (!mvtest::LoadGlyphs()) {
            state.SkipWithError("glyph paths did not load");
            return false;
        }
        clock.SetMonotonicTime(1000, 0);
        loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&clock));
        installation = std::make_unique<PRunLoopInstallation>(loop.Get());
        view = std::make_unique<MenuBenchView>(main, "");
        main.pFocusedView = view.get();
        delete view->pScore;
        view->pScore = mvtest::MakeGeneratedScore(kMenuBenchBars, kMenuBenchStaves, 11).release();
        view->SetPixelSize(1920, 1080);
        view->SetScale(100 / 25.4f);
        view->ComputeTransformCentered();
        view->UpdateScene();
        return true;
    }
    ~MenuBenchSetup()
    {
        main.pFocusedView = nullptr;
        view.reset();
    }
    // The id chosen on the cell of the bar, to the repainted view.
    double Choose(unsigned bar, int id)
    {
        view->pContextItem = view->pScore->GetCell(bar, 0);
        view->nContextItemKind = 2;
        const MenuBenchClock::time_point t0 = MenuBenchClock::now();
        view->PaintControlCommand(id, 0);
        view->PaintAsked();
        return MenuBenchMs(MenuBenchClock::now() - t0);
    }
    double PitchEdit(unsigned bar, uint32_t step)
    {
        MVCell* cell = view->pScore->GetCell(bar, 2);
        MVNote* note = cell ? cell->voices[0].notes.GetHead() : nullptr;
        while (note && note->IsRest())
            note = static_cast<MVNote*>(note->next);
        if (!note || note->pitches.IsEmpty())
            return 0;
        const MenuBenchClock::time_point t0 = MenuBenchClock::now();
        view->DoCommand(new (std::nothrow) MVSetPitchValueCommand(view->pScore, note->pitches[0], step, MVAccidentalNone));
        view->PaintAsked();
        return MenuBenchMs(MenuBenchClock::now() - t0);
    }
};

void EditMenuBenchBarCommands(benchmark::State& state, unsigned bar)
{
    MenuBenchSetup setup;
    if (!setup.Make(state))
        return;
    setup.view->ScrollShowBar(*setup.view->pScore->GetBar(bar));
    setup.view->UpdateScene();
    setup.view->PaintAsked();
    std::vector<double> insert, remove, pitch;
    for (auto _ : state) {
        for (unsigned i = 0; i < kMenuBenchRounds; ++i) {
            insert.push_back(setup.Choose(bar, 109));
            setup.view->Undo();
            setup.view->PaintAsked();
            remove.push_back(setup.Choose(bar, 111));
            setup.view->Undo();
            setup.view->PaintAsked();
            pitch.push_back(setup.PitchEdit(bar, 30 + i % 10));
            setup.view->Undo();
            setup.view->PaintAsked();
        }
    }
    state.counters["insert_p95_ms"] = MenuBenchPercentile(insert, 0.95);
    state.counters["delete_p95_ms"] = MenuBenchPercentile(remove, 0.95);
    state.counters["pitch_p95_ms"] = MenuBenchPercentile(pitch, 0.95);
    state.counters["insert_p50_ms"] = MenuBenchPercentile(insert, 0.5);
    state.counters["delete_p50_ms"] = MenuBenchPercentile(remove, 0.5);
}

void EditMenuBenchBar10(benchmark::State& state) { EditMenuBenchBarCommands(state, 10); }
void EditMenuBenchBar990(benchmark::State& state) { EditMenuBenchBarCommands(state, 990); }

} // namespace

BENCHMARK(EditMenuBenchBar10)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EditMenuBenchBar990)->Unit(benchmark::kMillisecond)->Iterations(1);
