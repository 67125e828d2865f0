// Drawing a slur and a hairpin on a score of 1,000 bars on 10 staves: 200
// pointer moves each while the tool shows the mark live (rebinding, layout,
// scene rebuild and the paint of the area the view asked for, into a
// 1920 x 1080 image), beside the plain redraw of the same area with
// nothing changed. Goal: p95 of a move under 16 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/edit/EditBenchSupport.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "app/scene/MVSceneNode.h"
#include "app/tools/MVCellBindings.h"
#include "app/tools/MVConnectionOperations.h"
#include "app/tools/MVRangeMarkOperations.h"
#include "mac/drawing/LImagePainter.h"
#include "platform/core/PClock.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVGeneratedScore.h"

namespace {

constexpr unsigned kToolBenchBars = 1000;
constexpr unsigned kToolBenchStaves = 10;
constexpr unsigned kToolBenchMoves = 200;

struct ToolBenchSetup : editbench::Setup<> {
    // The pointer at a page point.
    void PointAt(const LPointTemplate<float>& page)
    {
        const LPointTemplate<float> p = view->mTransform.TransformPoint(page);
        view->ResetCursorPosition(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    void PointAtHead(MVBaseNote& note)
    {
        MVNodeLink::Item* item = note.pitches[0]->links[MVPitch::kNoteHeadLink].Find(view->pRootNode);
        MVSceneNode* node = item ? item->GetNode() : nullptr;
        if (!node)
            return;
        const LBoundingBox2T<float> r = node->GetBoundingRect();
        PointAt({(r.left + r.right) / 2 + node->GetPositionX(), (r.top + r.bottom) / 2 + node->GetPositionY()});
    }
};

// The first bar of a system in the middle of the score, with pitched notes
// on the stave there and in the next bar.
MVBar* ToolBenchPickBar(MVScore& score, unsigned stave)
{
    for (uint32_t b = score.barCount / 2; b + 2 < score.barCount; ++b) {
        MVBar* bar = score.bars[b];
        MVCell* cell = score.GetCell(b, stave);
        MVCell* next = score.GetCell(b + 1, stave);
        if (!cell || !next || !bar->system || bar->system->firstBar != b || score.bars[b + 1]->system != bar->system)
            continue;
        if (cell->voices[0].notes.GetCount() < 2 || next->voices[0].notes.IsEmpty())
            continue;
        MVNote* n = cell->voices[0].notes.GetHead();
        if (n->pitches.GetCount() && n->pitches[0]->velocity != 0)
            return bar;
    }
    return nullptr;
}

struct ToolBenchFigures {
    std::vector<double> moves, paints, plain;
    // Moves after which the mark was shown bound.
    unsigned shown = 0;
    void Report(benchmark::State& state) const
    {
        state.counters["shown"] = shown;
        state.counters["move_p50"] = editbench::Percentile(moves, 0.5);
        state.counters["move_p95"] = editbench::Percentile(moves, 0.95);
        state.counters["paint_p95"] = editbench::Percentile(paints, 0.95);
        state.counters["plain_redraw_p95"] = editbench::Percentile(plain, 0.95);
    }
};

// One move: the operation's own work with the paint it asked for, then the
// same area painted again unchanged.
template <class Move>
void ToolBenchMove(ToolBenchSetup& setup, ToolBenchFigures& figures, Move move)
{
    const editbench::Clock::time_point t0 = editbench::Clock::now();
    move();
    const double work = editbench::Ms(editbench::Clock::now() - t0);
    const double paint = setup.view->PaintAsked();
    figures.moves.push_back(work + paint);
    figures.paints.push_back(paint);
    figures.plain.push_back(setup.view->PaintArea(setup.view->area));
}

void EditToolBenchSlur(benchmark::State& state)
{
    ToolBenchSetup setup;
    if (!setup.Make(state, kToolBenchBars, kToolBenchStaves))
        return;
    MVScore& score = *setup.view->pScore;
    MVBar* bar = ToolBenchPickBar(score, 3);
    if (!bar) {
        state.SkipWithError("no bar to draw in");
        return;
    }
    setup.view->ScrollShowBar(*bar);
    setup.view->UpdateScene();
    // The ends the pointer visits: the notes of the bar and the next.
    std::vector<MVNote*> ends;
    for (uint32_t b = bar->index; b <= bar->index + 1; ++b)
        for (MVNote* n = score.GetCell(b, 3)->voices[0].notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
            ends.push_back(n);
    ToolBenchFigures figures;
    for (auto _ : state) {
        MVCreateSlurOperation op(false);
        op.Init(setup.view.get());
        op.Start();
        setup.PointAtHead(*ends[0]);
        op.EvMouseMove();
        op.EvLButtonUp();
        setup.view->PaintAsked();
        for (unsigned i = 0; i < kToolBenchMoves; ++i) {
            setup.PointAtHead(*ends[1 + i % (ends.size() - 1)]);
            ToolBenchMove(setup, figures, [&] { op.EvMouseMove(); });
            figures.shown += op.pSlur && op.pSlur->start ? 1 : 0;
        }
        op.Cancel();
        setup.view->PaintAsked();
    }
    figures.Report(state);
}

void EditToolBenchHairpin(benchmark::State& state)
{
    ToolBenchSetup setup;
    if (!setup.Make(state, kToolBenchBars, kToolBenchStaves))
        return;
    MVScore& score = *setup.view->pScore;
    MVBar* bar = ToolBenchPickBar(score, 3);
    if (!bar) {
        state.SkipWithError("no bar to draw in");
        return;
    }
    setup.view->ScrollShowBar(*bar);
    setup.view->UpdateScene();
    MVCell* first = score.GetCell(bar->index, 3);
    MVCell* second = score.GetCell(bar->index + 1, 3);
    ToolBenchFigures figures;
    for (auto _ : state) {
        std::unique_ptr<MVOperation> op(MVCreateHairpinTool(0));
        op->Init(setup.view.get());
        op->Start();
        MVCellBinding at;
        at.x = 0.6f;
        at.y = 1.5f;
        setup.PointAt(_ComputeAbsolutionPositionFromCellBinding(at, score, first));
        op->EvMouseMove();
        op->EvLButtonUp();
        setup.view->PaintAsked();
        for (unsigned i = 0; i < kToolBenchMoves; ++i) {
            // Along the first bar and into the next, and back.
            const float f = static_cast<float>(i % 20) / 19.0f;
            MVCellBinding to = at;
            MVCell* cell = f < 0.5f ? first : second;
            to.x = 0.7f + (f < 0.5f ? f : f - 0.5f) * 2 * (cell->bar->bodyWidth - 1.2f);
            setup.PointAt(_ComputeAbsolutionPositionFromCellBinding(to, score, cell));
            ToolBenchMove(setup, figures, [&] { op->EvMouseMove(); });
            const MVHairpin* drawn = score.hairpins.IsEmpty() ? nullptr : score.hairpins[score.hairpins.GetCount() - 1];
            figures.shown += drawn && drawn->GetStart()->cell && drawn->GetEnd()->cell ? 1 : 0;
        }
        op->Cancel();
        setup.view->PaintAsked();
    }
    figures.Report(state);
}

} // namespace

BENCHMARK(EditToolBenchSlur)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EditToolBenchHairpin)->Unit(benchmark::kMillisecond)->Iterations(1);
