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

#include "bench/edit/EditBenchSupport.h"
#include "app/editor/MVEditorPresenter.h"
#include "app/editor/MVEditorView.h"
#include "app/editor/MVLyricTextDialogs.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/tools/MVCellBindings.h"
#include "mac/drawing/LImagePainter.h"
#include "platform/core/PClock.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVGeneratedScore.h"

namespace {

constexpr unsigned kTextBenchBars = 1000;
constexpr unsigned kTextBenchStaves = 10;
constexpr unsigned kTextBenchPlacements = 50;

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

struct TextBenchSetup : editbench::Setup<> {
    TextBenchPresenter presenter;

    bool Make(benchmark::State& state)
    {
        if (!Setup::Make(state, kTextBenchBars, kTextBenchStaves))
            return false;
        view->pPresenter = &presenter;
        // Further out than 100 %, so that 50 free places are in view.
        view->SetScale(60 / 25.4f);
        view->ComputeTransformCentered();
        view->UpdateScene();
        return true;
    }
    // The presenter goes before the view does.
    ~TextBenchSetup()
    {
        if (view)
            view->pPresenter = nullptr;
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
    editbench::RepaintView& view = *setup.view;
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
            view.PaintAsked();
            // Over another object a click would open that one instead.
            if (view.GetLiveNode(view.pFocusLink))
                continue;
            const uint32_t before = view.commandStack.count;
            const editbench::Clock::time_point t0 = editbench::Clock::now();
            view.EvLButtonDown(x, y);
            view.EvLButtonUp(x, y);
            const double edit = editbench::Ms(editbench::Clock::now() - t0);
            // A place no text may take (a simile bar, the margin of a bar)
            // is not a placement.
            if (view.commandStack.count != before + 1) {
                view.PaintAsked();
                continue;
            }
            const bool any = view.any;
            placements.push_back(edit + view.PaintAsked());
            plain.push_back(any ? view.PaintArea(view.area) : 0);
        }
        view.SetTool(kMVToolSelection, 0);
    }
    if (placements.size() < kTextBenchPlacements) {
        state.SkipWithError("too few free places in view");
        return;
    }
    state.counters["place_p50"] = editbench::Percentile(placements, 0.5);
    state.counters["place_p95"] = editbench::Percentile(placements, 0.95);
    state.counters["plain_redraw_p95"] = editbench::Percentile(plain, 0.95);
}

} // namespace

BENCHMARK(EditTextToolBenchPlace)->Unit(benchmark::kMillisecond)->Iterations(1);
