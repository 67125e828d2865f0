// Dragging notes, MIDI step input and selecting all notes on a score of
// 1,000 bars on 10 staves, each beside the plain road it should stay near:
//
// - one note dragged along its bar 200 times, and one note dragged so far
//   that it pushes notes across three bars: each move reverts, restarts,
//   lays out, rebuilds the scene and paints the area the view asked for
//   (Prepaint into a 1920 x 1080 image); beside it the plain pitch edit
//   (DoCommand) with the paint of its area, in the same run. Goal: p95 of
//   a move under 16 ms.
// - 1,000 MIDI events (500 keys) entered by step input beside the same
//   notes inserted with their pitch commands. Goal: within 2x.
// - SelectAllNotes beside a walk that counts the same pitches. Goal:
//   within 5x.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/commands/MVNoteCommands.h"
#include "app/commands/MVPitchCommands.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "app/tools/MVMovePitchOperation.h"
#include "mac/LImagePainter.h"
#include "platform/PClock.h"
#include "platform/PImage.h"
#include "platform/PRunLoop.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVGeneratedScore.h"

namespace {

constexpr unsigned kDragBenchBars = 1000;
constexpr unsigned kDragBenchStaves = 10;
constexpr unsigned kDragBenchMoves = 200;

using DragBenchClock = std::chrono::steady_clock;
double DragBenchMs(DragBenchClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double DragBenchPercentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

// A view without a window that keeps the union of what it is asked to
// repaint, and paints that into an image of the control's size.
class DragBenchView : public MVEditorView {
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
        const DragBenchClock::time_point t0 = DragBenchClock::now();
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
        return DragBenchMs(DragBenchClock::now() - t0);
    }
    LBoundingBox2T<int> area{0, 0, 0, 0};
    bool any = false;
};

struct DragBenchSetup {
    PManualClock clock;
    PRef<PRunLoop> loop;
    std::unique_ptr<PRunLoopInstallation> installation;
    MainDialog main;
    std::unique_ptr<DragBenchView> view;

    bool Make(benchmark::State& state)
    {
        if (!mvtest::LoadGlyphs()) {
            state.SkipWithError("glyph paths did not load");
            return false;
        }
        clock.SetMonotonicTime(1000, 0);
        loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&clock));
        installation = std::make_unique<PRunLoopInstallation>(loop.Get());
        view = std::make_unique<DragBenchView>(main, "");
        main.pFocusedView = view.get();
        delete view->pScore;
        view->pScore = mvtest::MakeGeneratedScore(kDragBenchBars, kDragBenchStaves, 11).release();
        view->SetPixelSize(1920, 1080);
        view->SetScale(100 / 25.4f);
        view->ComputeTransformCentered();
        view->UpdateScene();
        return true;
    }
    ~DragBenchSetup()
    {
        main.pFocusedView = nullptr;
        view.reset();
    }
};

// A pitched note in the middle of the score with a note after it in its
// bar and notes in the next bars of the system.
MVNote* DragBenchPickNote(MVScore& score, unsigned stave)
{
    for (uint32_t b = score.barCount / 2; b + 1 < score.barCount; ++b) {
        MVCell* cell = score.GetCell(b, stave);
        MVBar* bar = score.bars[b];
        // The first bar of a system, so that the bars after it share it.
        if (!cell || cell->voices[0].notes.IsEmpty() || !bar->system || bar->system->firstBar != b)
            continue;
        MVNote* note = cell->voices[0].notes.GetHead();
        if (note->pitches.GetCount() && note->pitches[0]->velocity != 0)
            return note;
    }
    return nullptr;
}

void DragBenchPlainEdits(DragBenchSetup& setup, MVNote& note, std::vector<double>& plain)
{
    MVScore& score = *setup.view->pScore;
    MVPitch* pitch = note.pitches[0];
    for (unsigned i = 0; i < kDragBenchMoves; ++i) {
        const uint32_t step = pitch->step >= 40 ? pitch->step - 1 : pitch->step + 1;
        const DragBenchClock::time_point t0 = DragBenchClock::now();
        setup.view->DoCommand(new MVSetPitchValueCommand(&score, pitch, step, MVAccidentalNone));
        const double edit = DragBenchMs(DragBenchClock::now() - t0);
        plain.push_back(edit + setup.view->PaintArea());
    }
}

// reach: stave units the pointer goes right at its farthest.
void DragBenchDrag(benchmark::State& state, float reach)
{
    DragBenchSetup setup;
    if (!setup.Make(state))
        return;
    MVScore& score = *setup.view->pScore;
    MVNote* note = DragBenchPickNote(score, 3);
    if (!note) {
        state.SkipWithError("no note to drag");
        return;
    }
    std::vector<double> moves, paints, plain;
    for (auto _ : state) {
        MVMovePitchOperation op(note->pitches[0]);
        op.Init(setup.view.get());
        const MVCell& cell = *note->GetCell();
        const float unit = score.staveHeight;
        const LPointTemplate<float> start{MVMoveBodyStartX(score, cell) + note->position * unit,
                                          MVMoveCellY(score, cell) + MVPitchStaveHeightFromPosition(note->pitches[0]) * unit};
        setup.view->ptCursor = start;
        op.Start();
        setup.view->PaintArea();
        for (unsigned i = 0; i < kDragBenchMoves; ++i) {
            const float f = static_cast<float>(i % 20) / 19.0f;
            setup.view->ptCursor = {start.x + f * reach * unit, start.y - static_cast<float>(i % 3) * 0.125f * unit};
            const DragBenchClock::time_point t0 = DragBenchClock::now();
            op.EvMouseMove();
            const double move = DragBenchMs(DragBenchClock::now() - t0);
            const double paint = setup.view->PaintArea();
            moves.push_back(move + paint);
            paints.push_back(paint);
        }
        op.Cancel();
        setup.view->PaintArea();
        DragBenchPlainEdits(setup, *note, plain);
    }
    state.counters["move_p50"] = DragBenchPercentile(moves, 0.5);
    state.counters["move_p95"] = DragBenchPercentile(moves, 0.95);
    state.counters["paint_p95"] = DragBenchPercentile(paints, 0.95);
    state.counters["plain_edit_p95"] = DragBenchPercentile(plain, 0.95);
}

void EditDragBenchOneNote(benchmark::State& state) { DragBenchDrag(state, 2.0f); }
// Far enough right to push the notes after it over three bar lines.
void EditDragBenchPushAcrossBars(benchmark::State& state) { DragBenchDrag(state, 60.0f); }

// 500 keys as step input, beside the same notes inserted as commands.
void EditDragBenchMidiInput(benchmark::State& state)
{
    DragBenchSetup setup;
    if (!setup.Make(state))
        return;
    MVScore& score = *setup.view->pScore;
    // White keys into the second voice, which the generated score leaves
    // empty: the same work as the plain insertions below, no bars made.
    static const uint8_t kWhite[7] = {48, 50, 52, 53, 55, 57, 59};
    double midi = 0, plain = 0;
    for (auto _ : state) {
        setup.view->bVoiceOverride = true;
        setup.view->nVoiceOverride = 1;
        setup.view->SetBarSelection(score.barCount / 2, 1, 4);
        const DragBenchClock::time_point t0 = DragBenchClock::now();
        for (int i = 0; i < 500; ++i) {
            setup.main.AddMidiInputEvent(LMidiEvent(i * 960, 0x90, kWhite[i % 7], 100));
            setup.main.AddMidiInputEvent(LMidiEvent(i * 960 + 900, 0x80, kWhite[i % 7], 0));
        }
        midi += DragBenchMs(DragBenchClock::now() - t0);

        // The same quarters, one pitch command each, into the bars after.
        const DragBenchClock::time_point t1 = DragBenchClock::now();
        uint32_t bar = score.barCount / 2 + 200;
        float position = 0.65f;
        for (int i = 0; i < 500 && bar < score.barCount; ++i) {
            MVCell* cell = score.GetCell(bar, 4);
            if (!cell)
                break;
            MVNote* note = MVScore::CreateNote();
            note->noteType = MVNoteTypeQuarter;
            score.SetNotePosition(note, position);
            score.AttachNote(note, &cell->voices[1]);
            MVPitch* pitch = MVScore::CreatePitch(static_cast<uint32_t>(28 + i % 7), MVAccidentalNone, 78);
            score.AttachPitch(pitch, note);
            setup.view->AddCommand(MVInsertPitchUndo(&score, pitch));
            score.CommitChange();
            setup.view->UpdateScene();
            position += 1.0f;
            if (i % 4 == 3) {
                ++bar;
                position = 0.65f;
            }
        }
        plain += DragBenchMs(DragBenchClock::now() - t1);
    }
    uint64_t entered = 0;
    for (uint32_t b = 0; b < score.barCount; ++b)
        if (MVCell* cell = score.GetCell(b, 4))
            entered += cell->voices[1].notes.GetCount();
    state.counters["entered"] = static_cast<double>(entered);
    state.counters["midi_ms"] = midi;
    state.counters["plain_ms"] = plain;
    state.counters["ratio"] = plain > 0 ? midi / plain : 0;
}

void EditDragBenchSelectAllNotes(benchmark::State& state)
{
    DragBenchSetup setup;
    if (!setup.Make(state))
        return;
    MVScore& score = *setup.view->pScore;
    MVNote* picked = DragBenchPickNote(score, 0);
    if (!picked) {
        state.SkipWithError("no note to start from");
        return;
    }
    MVPitch* any = picked->pitches[0];
    double select = 0, walk = 0;
    uint64_t counted = 0;
    for (auto _ : state) {
        setup.view->Deselect(false);
        const DragBenchClock::time_point t0 = DragBenchClock::now();
        setup.view->SelectAllNotes(*any, false);
        select += DragBenchMs(DragBenchClock::now() - t0);
        const DragBenchClock::time_point t1 = DragBenchClock::now();
        counted = 0;
        for (uint32_t b = 0; b < score.barCount; ++b)
            for (uint32_t s = 0; s < score.staveCount; ++s)
                if (MVCell* cell = score.GetCell(b, s))
                    for (MVVoice& voice : cell->voices)
                        for (LListIterator<MVNote> it(voice.notes.GetHead()); it.IsValid(); it.Next())
                            if (!it.Get()->IsRest())
                                for (MVPitch* p : it.Get()->pitches)
                                    counted += setup.view->GetLiveNode(&p->links[MVPitch::kNoteHeadLink]) ? 1 : 0;
        walk += DragBenchMs(DragBenchClock::now() - t1);
    }
    state.counters["selected"] = static_cast<double>(setup.view->nSelectionCount);
    state.counters["counted"] = static_cast<double>(counted);
    state.counters["select_ms"] = select;
    state.counters["walk_ms"] = walk;
    state.counters["ratio"] = walk > 0 ? select / walk : 0;
}

} // namespace

BENCHMARK(EditDragBenchOneNote)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EditDragBenchPushAcrossBars)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EditDragBenchMidiInput)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EditDragBenchSelectAllNotes)->Unit(benchmark::kMillisecond)->Iterations(1);
