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
#include "mac/LImagePainter.h"
#include "platform/PClock.h"
#include "platform/PImage.h"
#include "platform/PRunLoop.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVGeneratedScore.h"

namespace {

constexpr unsigned kToolBenchBars = 1000;
constexpr unsigned kToolBenchStaves = 10;
constexpr unsigned kToolBenchMoves = 200;

using ToolBenchClock = std::chrono::steady_clock;
double ToolBenchMs(ToolBenchClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double ToolBenchPercentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

// Keeps the union of what it is asked to repaint and paints it into an
// image of the control's size; the same area can be painted again.
class ToolBenchView : public MVEditorView {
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
    double Paint(const LBoundingBox2T<int>& box)
    {
        const ToolBenchClock::time_point t0 = ToolBenchClock::now();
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
        return ToolBenchMs(ToolBenchClock::now() - t0);
    }
    // The collected area painted; the area it was, for the plain redraw.
    double PaintCollected(LBoundingBox2T<int>& painted)
    {
        painted = area;
        if (!any)
            return 0;
        any = false;
        return Paint(painted);
    }
    LBoundingBox2T<int> area{0, 0, 0, 0};
    bool any = false;
};

struct ToolBenchSetup {
    PManualClock clock;
    PRef<PRunLoop> loop;
    std::unique_ptr<PRunLoopInstallation> installation;
    MainDialog main;
    std::unique_ptr<ToolBenchView> view;

    bool Make(benchmark::State& state)
    {
        if (!mvtest::LoadGlyphs()) {
            state.SkipWithError("glyph paths did not load");
            return false;
        }
        clock.SetMonotonicTime(1000, 0);
        loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&clock));
        installation = std::make_unique<PRunLoopInstallation>(loop.Get());
        view = std::make_unique<ToolBenchView>(main, "");
        main.pFocusedView = view.get();
        delete view->pScore;
        view->pScore = mvtest::MakeGeneratedScore(kToolBenchBars, kToolBenchStaves, 11).release();
        view->SetPixelSize(1920, 1080);
        view->SetScale(100 / 25.4f);
        view->ComputeTransformCentered();
        view->UpdateScene();
        return true;
    }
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
    ~ToolBenchSetup()
    {
        main.pFocusedView = nullptr;
        view.reset();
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
        state.counters["move_p50"] = ToolBenchPercentile(moves, 0.5);
        state.counters["move_p95"] = ToolBenchPercentile(moves, 0.95);
        state.counters["paint_p95"] = ToolBenchPercentile(paints, 0.95);
        state.counters["plain_redraw_p95"] = ToolBenchPercentile(plain, 0.95);
    }
};

// One move: the operation's own work with the paint it asked for, then the
// same area painted again unchanged.
template <class Move>
void ToolBenchMove(ToolBenchSetup& setup, ToolBenchFigures& figures, Move move)
{
    const ToolBenchClock::time_point t0 = ToolBenchClock::now();
    move();
    const double work = ToolBenchMs(ToolBenchClock::now() - t0);
    LBoundingBox2T<int> area;
    const double paint = setup.view->PaintCollected(area);
    figures.moves.push_back(work + paint);
    figures.paints.push_back(paint);
    figures.plain.push_back(setup.view->Paint(area));
}

void EditToolBenchSlur(benchmark::State& state)
{
    ToolBenchSetup setup;
    if (!setup.Make(state))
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
        LBoundingBox2T<int> ignored;
        setup.view->PaintCollected(ignored);
        for (unsigned i = 0; i < kToolBenchMoves; ++i) {
            setup.PointAtHead(*ends[1 + i % (ends.size() - 1)]);
            ToolBenchMove(setup, figures, [&] { op.EvMouseMove(); });
            figures.shown += op.pSlur && op.pSlur->start ? 1 : 0;
        }
        op.Cancel();
        setup.view->PaintCollected(ignored);
    }
    figures.Report(state);
}

void EditToolBenchHairpin(benchmark::State& state)
{
    ToolBenchSetup setup;
    if (!setup.Make(state))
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
        LBoundingBox2T<int> ignored;
        setup.view->PaintCollected(ignored);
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
        setup.view->PaintCollected(ignored);
    }
    figures.Report(state);
}

} // namespace

BENCHMARK(EditToolBenchSlur)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EditToolBenchHairpin)->Unit(benchmark::kMillisecond)->Iterations(1);
