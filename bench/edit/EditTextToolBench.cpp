// Placing bar texts with the text tool on a score of 1,000 bars on 10
// staves: 50 placements, each a guide under the mouse, then the click that
// creates the text (matching its font against every text of every cell),
// confirms the dialog, records the command, lays out, rebuilds the scene
// and paints the area the view asked for (Prepaint into a 1920 x 1080
// image). Beside it the plain redraw of the same area. Goal: p95 of a
// placement under 16 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/editor/MVEditorPresenter.h"
#include "app/editor/MVEditorView.h"
#include "app/editor/MVLyricTextDialogs.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/tools/MVCellBindings.h"
#include "mac/LImagePainter.h"
#include "platform/PClock.h"
#include "platform/PImage.h"
#include "platform/PRunLoop.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVGeneratedScore.h"

namespace {

constexpr unsigned kTextBenchBars = 1000;
constexpr unsigned kTextBenchStaves = 10;
constexpr unsigned kTextBenchPlacements = 50;

using TextBenchClock = std::chrono::steady_clock;
double TextBenchMs(TextBenchClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double TextBenchPercentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

// Confirms every text dialog with a word.
class TextBenchPresenter : public MVEditorPresenter {
public:
    bool RequestName(MVRequestName&) override { return false; }
    int Alert(const MVEditorAlert&) override { return -1; }
    bool EditBend(MVBendInfo&) override { return false; }
    bool Present(MVCellTextDialog& dialog) override
    {
        dialog.text = "dolce";
        return true;
    }
};

// A view without a window that keeps the union of what it is asked to
// repaint, and paints that into an image of the control's size.
class TextBenchView : public MVEditorView {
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
        const TextBenchClock::time_point t0 = TextBenchClock::now();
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
        return TextBenchMs(TextBenchClock::now() - t0);
    }
    LBoundingBox2T<int> area{0, 0, 0, 0};
    bool any = false;
};

struct TextBenchSetup {
    PManualClock clock;
    PRef<PRunLoop> loop;
    std::unique_ptr<PRunLoopInstallation> installation;
    MainDialog main;
    TextBenchPresenter presenter;
    std::unique_ptr<TextBenchView> view;

    bool Make(benchmark::State& state)
    {
        if (!mvtest::LoadGlyphs()) {
            state.SkipWithError("glyph paths did not load");
            return false;
        }
        clock.SetMonotonicTime(1000, 0);
        loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&clock));
        installation = std::make_unique<PRunLoopInstallation>(loop.Get());
        view = std::make_unique<TextBenchView>(main, "");
        main.pFocusedView = view.get();
        delete view->pScore;
        view->pScore = mvtest::MakeGeneratedScore(kTextBenchBars, kTextBenchStaves, 11).release();
        view->pPresenter = &presenter;
        view->SetPixelSize(1920, 1080);
        // Further out than 100 %, so that 50 free places are in view.
        view->SetScale(60 / 25.4f);
        view->ComputeTransformCentered();
        view->UpdateScene();
        return true;
    }
    ~TextBenchSetup()
    {
        main.pFocusedView = nullptr;
        view.reset();
    }
};

// Device points above the shown notes of a stave.
std::vector<LPointTemplate<float>> TextBenchPoints(MVEditorView& view, unsigned stave)
{
    std::vector<LPointTemplate<float>> points;
    MVScore& score = *view.pScore;
    for (uint32_t b = 0; b < score.barCount; ++b) {
        for (MVNote* n = score.GetCell(b, stave)->voices[0].notes.GetHead(); n; n = static_cast<MVNote*>(n->next)) {
            MVCellBinding binding;
            binding.note = n;
            binding.y = -0.8f;
            const LPointTemplate<float> page = _ComputeAbsolutionPositionFromCellBinding(binding, score, n->GetCell());
            const LPointTemplate<float> p = view.mTransform.TransformPoint(page.x, page.y);
            if (p.x >= 0 && p.y >= 0 && p.x < float(view.GetWidth()) && p.y < float(view.GetHeight()))
                points.push_back(p);
        }
    }
    return points;
}

void EditTextToolBenchPlace(benchmark::State& state)
{
    TextBenchSetup setup;
    if (!setup.Make(state))
        return;
    TextBenchView& view = *setup.view;
    // Above the notes in view, stave by stave.
    std::vector<LPointTemplate<float>> points;
    for (unsigned stave = 0; stave < kTextBenchStaves; ++stave) {
        const std::vector<LPointTemplate<float>> more = TextBenchPoints(view, stave);
        points.insert(points.end(), more.begin(), more.end());
    }

    std::vector<double> placements, plain;
    for (auto _ : state) {
        view.SetTool(34, 0);
        for (const LPointTemplate<float>& p : points) {
            if (placements.size() == kTextBenchPlacements)
                break;
            const int x = int(p.x), y = int(p.y);
            view.EvMouseMove(x, y);
            view.PaintArea();
            // Over another object a click would open that one instead.
            if (view.GetLiveNode(view.pFocusLink))
                continue;
            const uint32_t before = view.commandStack.count;
            const TextBenchClock::time_point t0 = TextBenchClock::now();
            view.EvLButtonDown(x, y);
            view.EvLButtonUp(x, y);
            const double edit = TextBenchMs(TextBenchClock::now() - t0);
            // A place no text may take (a simile bar, the margin of a bar)
            // is not a placement.
            if (view.commandStack.count != before + 1) {
                view.PaintArea();
                continue;
            }
            const LBoundingBox2T<int> area = view.area;
            const bool any = view.any;
            placements.push_back(edit + view.PaintArea());
            view.area = area;
            view.any = any;
            plain.push_back(view.PaintArea());
        }
        view.SetTool(kMVToolSelection, 0);
    }
    if (placements.size() < kTextBenchPlacements) {
        state.SkipWithError("too few free places in view");
        return;
    }
    state.counters["place_p50"] = TextBenchPercentile(placements, 0.5);
    state.counters["place_p95"] = TextBenchPercentile(placements, 0.95);
    state.counters["plain_redraw_p95"] = TextBenchPercentile(plain, 0.95);
}

} // namespace

BENCHMARK(EditTextToolBenchPlace)->Unit(benchmark::kMillisecond)->Iterations(1);
