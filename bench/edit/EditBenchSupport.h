#pragma once

// What the edit benchmarks share: timing, percentiles, a view without a
// window that paints what it was asked to repaint, and the generated
// score of the given size in it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "platform/core/PClock.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVGeneratedScore.h"

namespace editbench {

using Clock = std::chrono::steady_clock;
inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

inline double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

// Keeps the union of what it is asked to repaint and paints it into an
// image of the control's size (Prepaint, as the window would).
class RepaintView : public MVEditorView {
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
    // Paints the box; the milliseconds it took. The picture is kept from
    // paint to paint, as a window keeps its surface: only the box is
    // painted again.
    double PaintArea(const LBoundingBox2T<int>& box)
    {
        const Clock::time_point t0 = Clock::now();
        const int width = GetWidth(), height = GetHeight();
        if (width <= 0 || height <= 0)
            return 0;
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        if (surface.size() != count || surfaceWidth != width) {
            surface.assign(count, 0);
            surfaceWidth = width;
        }
        LPaintContext context;
        PGC* gc = PGCCreateBitmapContext(surface.data(), width, height, static_cast<uint64_t>(width) * 4);
        if (!gc)
            return 0;
        PGCSetShouldAntialias(gc, false);
        context.antiAliasing = false;
        PGCTranslateCTM(gc, 0, height);
        PGCScaleCTM(gc, 1, -1);
        context.baseTransform = PGCGetCTM(gc);
        context.graphicsContext = gc;
        context.paintX = std::max(0, box.left);
        context.paintY = std::max(0, box.top);
        context.paintWidth = std::min(width, box.right) - context.paintX;
        context.paintHeight = std::min(height, box.bottom) - context.paintY;
        if (context.paintWidth > 0 && context.paintHeight > 0)
            Prepaint(context);
        PGCFlush(gc);
        PGCRelease(gc);
        return Ms(Clock::now() - t0);
    }
    // Paints what was asked for since the last call (kept in area); the
    // milliseconds it took, 0 when nothing was asked.
    double PaintAsked()
    {
        if (!any)
            return 0;
        any = false;
        return PaintArea(area);
    }
    // Paints the whole control, as a window shows it before the first
    // command; what was asked so far is taken with it.
    double PaintAll()
    {
        any = false;
        return PaintArea(LBoundingBox2T<int>{0, 0, GetWidth(), GetHeight()});
    }
    LBoundingBox2T<int> area{0, 0, 0, 0};
    bool any = false;
    std::vector<uint32_t> surface;
    int surfaceWidth = 0;
};

// A main dialog on a null run loop with the generated score of bars x
// staves in a 1920 x 1080 view at 100 pixels an inch.
template <class View = RepaintView>
struct Setup {
    PManualClock clock;
    PRef<PRunLoop> loop;
    std::unique_ptr<PRunLoopInstallation> installation;
    MainDialog main;
    std::unique_ptr<View> view;

    bool Make(benchmark::State& state, unsigned bars, unsigned staves)
    {
        if (!mvtest::LoadGlyphs()) {
            state.SkipWithError("glyph paths did not load");
            return false;
        }
        clock.SetMonotonicTime(1000, 0);
        loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&clock));
        installation = std::make_unique<PRunLoopInstallation>(loop.Get());
        view = std::make_unique<View>(main, "");
        main.pFocusedView = view.get();
        delete view->pScore;
        view->pScore = mvtest::MakeGeneratedScore(bars, staves, 11).release();
        view->SetPixelSize(1920, 1080);
        view->SetScale(100 / 25.4f);
        view->ComputeTransformCentered();
        view->UpdateScene();
        return true;
    }
    ~Setup()
    {
        main.pFocusedView = nullptr;
        view.reset();
    }
};

}  // namespace editbench
