// Switching score tabs: the real main window on the null backend with two
// open scores of 1,000 bars on 10 staves, each zoomed to its page width.
// One switch is the next-tab command (1120) to the repainted page: the
// focus change with its layout of the window and the panel, the posted
// work the loop then runs, and the paint of the whole newly shown view
// (Prepaint into an image of the view's size). 200 switches, alternating;
// median and p95 in milliseconds.
//
// Goal: p95 under 50 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVMainDialogDocuments.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "mac/drawing/LImagePainter.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/core/PClock.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVGeneratedScore.h"
#include "tests/support/ScratchHome.h"

namespace {

constexpr unsigned kTabsBenchBars = 1000;
constexpr unsigned kTabsBenchStaves = 10;
constexpr unsigned kTabsBenchSwitches = 200;

using TabsBenchClock = std::chrono::steady_clock;

// Takes a copy, so the sort leaves the caller's list in its order. The result is a measured value,
// never an average of two: the index is fraction times count, cut down to a whole number. With 200
// times, 0.95 gives index 190, the 191st smallest; 1.0 gives 200, which the clamp brings back to
// 199, the maximum.
double TabsBenchPercentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

struct TabsBenchSetup {
    testsupport::ScratchHome home{"TabsBench."};
    // Declared before the backend, which is given its address. The timed figures come from the
    // steady clock, not from this one.
    PManualClock clock;
    PRef<PBackend> backend;
    std::unique_ptr<PBackendInstallation> install;
    std::unique_ptr<PRunLoopInstallation> loopInstall;
    std::unique_ptr<MainDialog> main;

    // On false the reason is already in the state, and the destructor clears whatever had been set
    // up by then.
    bool Make(benchmark::State& state)
    {
        if (!home.Made() || !mvtest::LoadGlyphs()) {
            state.SkipWithError("no scratch home or no glyph paths");
            return false;
        }
        home.UseOwnXdgFolders();
        PApplication::Get().Reset();
        const PScreenDescription screens[] = {{PRectMake(0, 0, 1920, 1080), PRectMake(0, 0, 1920, 1055), 1}};
        backend = PRef<PBackend>::Adopt(new PNullBackend(screens, 1, &clock));
        install = std::make_unique<PBackendInstallation>(backend.Get());
        loopInstall = std::make_unique<PRunLoopInstallation>(backend->GetRunLoop());
        main = std::make_unique<MainDialog>();
        if (!main->MainWindowInit()) {
            state.SkipWithError("the main window did not open");
            return false;
        }
        main->MoveWindowPixels(0, 0, 1600, 1000, true);
        // Both scores are laid out, drained and painted once here, so a timed switch never
        // includes a view's first paint. The seeds differ, so each tab gets a score generated from
        // its own seed.
        for (unsigned seed : {11u, 12u}) {
            MVScoreWindow* w = main->NewScoreWindow();
            // The window's own score is freed first, because the pointer is overwritten next;
            // release() then hands the generated score over to the view.
            delete w->view.pScore;
            w->view.pScore = mvtest::MakeGeneratedScore(kTabsBenchBars, kTabsBenchStaves, seed).release();
            w->view.UpdateScene();
            main->SetFocusedScore(w);
            MVZoomToPageWidth(w->view, *w->view.pScore);
            main->UpdateScoreWindow();
            Drain();
            Paint();
        }
        // With exactly two tabs, each next-tab command has to land on the other score.
        if (main->tabBar.GetTabs().GetCount() != 2 || !main->GetFocusedScoreWindow() ||
            main->GetFocusedScoreWindow()->view.GetWidth() <= 0) {
            state.SkipWithError("the two scores are not open");
            return false;
        }
        return true;
    }
    // Also runs after Make gave up early, when main may still be null. Tasks left by closing the
    // window run while the main object, the loop and the backend still exist; after that the parts
    // go in the reverse order of their making.
    ~TabsBenchSetup()
    {
        if (main) {
            if (!main->IsMainWindowDestroyed())
                main->MainWindowDestroy();
            Drain();
            main.reset();
        }
        loopInstall.reset();
        install.reset();
        backend.Reset();
        PApplication::Get().Reset();
    }
    void Drain()
    {
        // At most 100 turns, so tasks that keep posting new ones cannot hang the run; some may
        // then still be pending.
        auto* loop = static_cast<PNullRunLoop*>(backend->GetRunLoop());
        for (int i = 0; i < 100 && loop->GetPendingTaskCount() > 0; ++i)
            loop->RunOnce(0);
    }
    // The focused view drawn whole, as a window shown again is.
    // Returns the number of dark pixels on a grid of every fourth pixel
    // when asked, so that a run shows the page was really drawn.
    unsigned Paint(bool count = false)
    {
        MVScoreWindow* w = main->GetFocusedScoreWindow();
        if (!w || w->view.GetWidth() <= 0 || w->view.GetHeight() <= 0)
            return 0;
        LImagePainterImageTarget target;
        {
            // The painter's scope closes before target.image is read and released below.
            LImagePainter image(&target);
            image.CreateContext(w->view.GetWidth(), w->view.GetHeight());
            LPaintContext& context = image.GetPaintContext();
            context.paintX = 0;
            context.paintY = 0;
            context.paintWidth = w->view.GetWidth();
            context.paintHeight = w->view.GetHeight();
            w->view.Prepaint(context);
        }
        unsigned dark = 0;
        if (count && target.image)
            for (int y = 0; y < PImageGetHeight(target.image); y += 4)
                for (int x = 0; x < PImageGetWidth(target.image); x += 4) {
                    const uint32_t p = PImageGetPixel(target.image, x, y);
                    // Dark means that the three channels add up to less than 288: 0x505050 gives
                    // 240 and counts, 0x606060 gives exactly 288 and does not.
                    dark += ((p >> 16 & 0xff) + (p >> 8 & 0xff) + (p & 0xff)) < 3 * 96;
                }
        if (target.image)
            target.image->Release();
        target.image = nullptr;
        return dark;
    }
    double Switch()
    {
        const TabsBenchClock::time_point t0 = TabsBenchClock::now();
        main->Command(1120, 0);
        Drain();
        // Painted without counting, which keeps the pixel sampling out of the measured time.
        Paint();
        return std::chrono::duration<double, std::milli>(TabsBenchClock::now() - t0).count();
    }
};

void TabsBenchSwitch(benchmark::State& state)
{
    TabsBenchSetup setup;
    if (!setup.Make(state))
        return;
    MVScoreWindow* first = setup.main->scoreWindowPanel.GetFirst();
    std::vector<double> times;
    bool alternated = true;
    for (auto _ : state) {
        for (unsigned i = 0; i < kTabsBenchSwitches; ++i) {
            MVScoreWindow* before = setup.main->GetFocusedScoreWindow();
            times.push_back(setup.Switch());
            // One switch that leaves the focus where it was makes this false for good. Without the
            // check, a command that did nothing would pass as a very fast switch.
            alternated = alternated && setup.main->GetFocusedScoreWindow() != before;
        }
    }
    if (!alternated || !first) {
        state.SkipWithError("a switch did not change the focused score");
        return;
    }
    MVScoreWindow* shown = setup.main->GetFocusedScoreWindow();
    // An extra paint after the timed loop, the only one that counts pixels.
    state.counters["dark_px_sampled"] = double(setup.Paint(true));
    state.counters["pages"] = double(shown->view.pScore->pageCount);
    state.counters["view_w"] = double(shown->view.GetWidth());
    state.counters["view_h"] = double(shown->view.GetHeight());
    state.counters["scale"] = double(shown->view.GetScale());
    state.counters["switch_p50_ms"] = TabsBenchPercentile(times, 0.5);
    state.counters["switch_p95_ms"] = TabsBenchPercentile(times, 0.95);
    state.counters["switch_max_ms"] = TabsBenchPercentile(times, 1.0);
}

} // namespace

// The single iteration holds all 200 switches, so the benchmark's own time column is their total;
// the time of one switch is in the counters.
BENCHMARK(TabsBenchSwitch)->Unit(benchmark::kMillisecond)->Iterations(1);
