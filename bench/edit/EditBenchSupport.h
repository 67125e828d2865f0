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
#include "mac/drawing/LImagePainter.h"
#include "platform/core/PClock.h"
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
    // Paints the box; the milliseconds it took.
    double PaintArea(const LBoundingBox2T<int>& box)
    {
        const Clock::time_point t0 = Clock::now();
        LImagePainterImageTarget target;
        {
            LImagePainter image(&target);
            image.CreateContext(GetWidth(), GetHeight());
            LPaintContext& context = image.GetPaintContext();
            context.paintX = std::max(0, box.left);
            context.paintY = std::max(0, box.top);
            context.paintWidth = std::min(GetWidth(), box.right) - context.paintX;
            context.paintHeight = std::min(GetHeight(), box.bottom) - context.paintY;
            if (context.paintWidth > 0 && context.paintHeight > 0)
                Prepaint(context);
        }
        if (target.image)
            target.image->Release();
        target.image = nullptr;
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
    LBoundingBox2T<int> area{0, 0, 0, 0};
    bool any = false;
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
