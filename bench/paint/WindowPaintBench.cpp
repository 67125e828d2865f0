// Redraws a paint control that fills a 1920 x 1080 window on the GTK
// backend, beside drawing the same picture into an offscreen image: frames
// per second of each. Needs an X display with room for the window, e.g.
//   xvfb-run -a -s "-screen 0 2560x1440x24" build/release/bench/WindowPaintBench
// Without one the window case reports an error and the offscreen case
// still runs. GDK paces its frames by its frame clock, so the window case
// cannot go above the clock's rate.

#include <benchmark/benchmark.h>

#include "mac/drawing/LImagePainter.h"
#include "mac/windows/LMacWindow.h"
#include "mac/controls/LPaintControl.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/gtk/PGtkBackend.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"
#include "tools/paint-card/PaintCard.h"

namespace {

constexpr int kWindowPaintWidth = 1920;
constexpr int kWindowPaintHeight = 1080;

// The test card stretched over the whole size.
void WindowPaintPicture(LPaintContext& context, int width, int height)
{
    LPaintSurface::TransformScale(context, float(width) / kPaintCardWidth, float(height) / kPaintCardHeight);
    PaintCardDraw(context);
}

class WindowPaintControl : public LPaintControl {
public:
    void Paint(LPaintContext& context) override
    {
        ++paints;
        WindowPaintPicture(context, GetWidth(), GetHeight());
    }
    long paints = 0;
};

class WindowPaintWindow : public LMacWindow {
};

// Turns the main loop until the control painted once more.
bool WindowPaintAwait(WindowPaintControl& control, long before)
{
    for (int turn = 0; turn < 100000 && control.paints == before; ++turn)
        PRunLoopGetMain().RunOnce(10000);
    return control.paints > before;
}

void BM_WindowPaintGtkRedraw(benchmark::State& state)
{
    PRef<PGtkBackend> backend = PRef<PGtkBackend>::Adopt(PGtkBackend::Create());
    if (!backend) {
        state.SkipWithError("no X display");
        return;
    }
    {
        PBackendInstallation install(backend.Get());
        WindowPaintWindow window;
        WindowPaintControl control;
        window.CreateCocoaWindow(kWindowPaintWidth, kWindowPaintHeight, PWindowStyleTitled, false, nullptr);
        window.GetCocoaWindow()->SetFrameOrigin(PPointMake(0, 0));
        window.InitCommon(kLCocoaDialogCenterNone, true);
        PView* view = window.AddViewSurface(1, LPaintControlFlags{});
        control.Init(window, 1);
        const double scale = window.GetBackingScaleFactor();
        view->SetFrame(PRectMake(0, 0, kWindowPaintWidth / scale, kWindowPaintHeight / scale));
        window.ShowWindow(true);
        if (!WindowPaintAwait(control, 0)) {
            state.SkipWithError("the window never drew");
        } else {
            for (auto _ : state) {
                const long before = control.paints;
                control.Update();
                if (!WindowPaintAwait(control, before)) {
                    state.SkipWithError("a redraw did not come");
                    break;
                }
            }
            state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
        }
        window.Close();
        for (int i = 0; i < 20 && PRunLoopGetMain().RunOnce(0) > 0; ++i) {
        }
    }
    PApplication::Get().Reset();
}
BENCHMARK(BM_WindowPaintGtkRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WindowPaintOffscreen(benchmark::State& state)
{
    for (auto _ : state) {
        LImagePainter painter(nullptr);
        painter.CreateContext(kWindowPaintWidth, kWindowPaintHeight);
        LPaintContext& context = painter.GetPaintContext();
        // Smoothed, as a window draws.
        PGCSetShouldAntialias(context.graphicsContext, true);
        context.antiAliasing = true;
        WindowPaintPicture(context, kWindowPaintWidth, kWindowPaintHeight);
        PGCFlush(context.graphicsContext);
        benchmark::DoNotOptimize(context.graphicsContext);
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WindowPaintOffscreen)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
