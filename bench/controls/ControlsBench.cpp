// The control-state pass after one command: the real main window on the
// GTK backend with a score of 1,000 bars on 10 staves, one bar selected.
// Each round undoes or redoes one inserted bar (not timed, with the view's
// own call of the pass held back), then times EnableControls with its
// UpdateControlsFromScore, as the window system runs it after the command. 200 rounds; median and p95 in milliseconds,
// and the control calls a pass made (only items whose state changed reach
// a control).
//
// Goal: p95 under 1 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "mac/dialogs/LAlert.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/gtk/PGtkBackend.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVGeneratedScore.h"
#include "tests/support/ScratchHome.h"

namespace {

constexpr unsigned kControlsBenchBars = 1000;
constexpr unsigned kControlsBenchStaves = 10;
constexpr unsigned kControlsBenchRounds = 200;

using ControlsBenchClock = std::chrono::steady_clock;

class ControlsBenchMainDialog : public MainDialog {
public:
    void UpdateControlsFromScore(MVEditorView* view) override
    {
        if (!bHeld)
            MainDialog::UpdateControlsFromScore(view);
    }
    bool bHeld = false;
};

double ControlsBenchPercentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

void ControlsBenchDrain()
{
    for (int i = 0; i < 200 && PRunLoopGetMain().RunOnce(0) > 0; ++i) {
    }
}

void BM_ControlsAfterOneCommand(benchmark::State& state)
{
    testsupport::ScratchHome home{"ControlsBench."};
    if (!home.Made() || !mvtest::LoadGlyphs()) {
        state.SkipWithError("no scratch home or no glyph paths");
        return;
    }
    home.UseOwnXdgFolders();
    // No one answers: an alert (such as the question after a run that
    // ended abnormally) takes its first button.
    LAlert::SetPresenter([](const LAlert&) { return 1; });
    PRef<PGtkBackend> backend = PRef<PGtkBackend>::Adopt(PGtkBackend::Create());
    if (!backend) {
        state.SkipWithError("no X display");
        return;
    }
    {
        PBackendInstallation install(backend.Get());
        auto main = std::make_unique<ControlsBenchMainDialog>();
        if (!main->MainWindowInit()) {
            state.SkipWithError("the main window did not open");
            return;
        }
        main->MoveWindowPixels(0, 0, 1600, 1000, true);
        MVScoreWindow* w = main->NewScoreWindow();
        delete w->view.pScore;
        w->view.pScore = mvtest::MakeGeneratedScore(kControlsBenchBars, kControlsBenchStaves, 7).release();
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        main->UpdateScoreWindow();
        ControlsBenchDrain();
        MVEditorView& view = w->view;
        if (main->GetFocusedScoreWindow() != w || view.pScore->barCount != kControlsBenchBars) {
            state.SkipWithError("the score is not open");
        } else {
            view.CmInsertBarAfter(*view.pScore->bars[500], false);
            view.nBarSelectionStave = -1;
            view.nBarSelectionStart = 500;
            view.nBarSelectionCount = 1;
            main->EnableControls();
            std::vector<double> times;
            std::vector<double> changes;
            for (auto _ : state) {
                times.clear();
                changes.clear();
                for (unsigned round = 0; round < kControlsBenchRounds; ++round) {
                    // The view's own call of the pass is held back, so that
                    // the timed pass is the one that meets the changes.
                    main->bHeld = true;
                    if (round % 2)
                        view.Redo();
                    else
                        view.Undo();
                    main->bHeld = false;
                    const unsigned long before = main->nControlChanges;
                    const auto start = ControlsBenchClock::now();
                    main->EnableControls();
                    const auto end = ControlsBenchClock::now();
                    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
                    changes.push_back(double(main->nControlChanges - before));
                }
            }
            state.counters["median_ms"] = ControlsBenchPercentile(times, 0.5);
            state.counters["p95_ms"] = ControlsBenchPercentile(times, 0.95);
            state.counters["changed_items"] = ControlsBenchPercentile(changes, 0.5);
            state.counters["changed_items_max"] = ControlsBenchPercentile(changes, 1.0);
        }
        main->MainWindowDestroy();
        ControlsBenchDrain();
        main.reset();
    }
    PApplication::Get().Reset();
    LAlert::SetPresenter(nullptr);
}
BENCHMARK(BM_ControlsAfterOneCommand)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
