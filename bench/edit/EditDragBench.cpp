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
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/edit/EditBenchSupport.h"
#include "app/commands/MVNoteCommands.h"
#include "app/commands/MVPitchCommands.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "app/tools/MVMovePitchOperation.h"

namespace {

constexpr unsigned kDragBenchBars = 1000;
constexpr unsigned kDragBenchStaves = 10;
constexpr unsigned kDragBenchMoves = 200;

using DragBenchSetup = editbench::Setup<>;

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
        const editbench::Clock::time_point t0 = editbench::Clock::now();
        setup.view->DoCommand(new MVSetPitchValueCommand(&score, pitch, step, MVAccidentalNone));
        const double edit = editbench::Ms(editbench::Clock::now() - t0);
        plain.push_back(edit + setup.view->PaintAsked());
    }
}

// reach: stave units the pointer goes right at its farthest.
void DragBenchDrag(benchmark::State& state, float reach)
{
    DragBenchSetup setup;
    if (!setup.Make(state, kDragBenchBars, kDragBenchStaves))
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
        setup.view->PaintAsked();
        for (unsigned i = 0; i < kDragBenchMoves; ++i) {
            const float f = static_cast<float>(i % 20) / 19.0f;
            setup.view->ptCursor = {start.x + f * reach * unit, start.y - static_cast<float>(i % 3) * 0.125f * unit};
            const editbench::Clock::time_point t0 = editbench::Clock::now();
            op.EvMouseMove();
            const double move = editbench::Ms(editbench::Clock::now() - t0);
            const double paint = setup.view->PaintAsked();
            moves.push_back(move + paint);
            paints.push_back(paint);
        }
        op.Cancel();
        setup.view->PaintAsked();
        DragBenchPlainEdits(setup, *note, plain);
    }
    state.counters["move_p50"] = editbench::Percentile(moves, 0.5);
    state.counters["move_p95"] = editbench::Percentile(moves, 0.95);
    state.counters["paint_p95"] = editbench::Percentile(paints, 0.95);
    state.counters["plain_edit_p95"] = editbench::Percentile(plain, 0.95);
}

void EditDragBenchOneNote(benchmark::State& state) { DragBenchDrag(state, 2.0f); }
// Far enough right to push the notes after it over three bar lines.
void EditDragBenchPushAcrossBars(benchmark::State& state) { DragBenchDrag(state, 60.0f); }

// 500 keys as step input, beside the same notes inserted as commands.
void EditDragBenchMidiInput(benchmark::State& state)
{
    DragBenchSetup setup;
    if (!setup.Make(state, kDragBenchBars, kDragBenchStaves))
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
        const editbench::Clock::time_point t0 = editbench::Clock::now();
        for (int i = 0; i < 500; ++i) {
            setup.main.AddMidiInputEvent(LMidiEvent(i * 960, 0x90, kWhite[i % 7], 100));
            setup.main.AddMidiInputEvent(LMidiEvent(i * 960 + 900, 0x80, kWhite[i % 7], 0));
        }
        midi += editbench::Ms(editbench::Clock::now() - t0);

        // The same quarters, one pitch command each, into the bars after.
        const editbench::Clock::time_point t1 = editbench::Clock::now();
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
        plain += editbench::Ms(editbench::Clock::now() - t1);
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
    if (!setup.Make(state, kDragBenchBars, kDragBenchStaves))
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
        const editbench::Clock::time_point t0 = editbench::Clock::now();
        setup.view->SelectAllNotes(*any, false);
        select += editbench::Ms(editbench::Clock::now() - t0);
        const editbench::Clock::time_point t1 = editbench::Clock::now();
        counted = 0;
        for (uint32_t b = 0; b < score.barCount; ++b)
            for (uint32_t s = 0; s < score.staveCount; ++s)
                if (MVCell* cell = score.GetCell(b, s))
                    for (MVVoice& voice : cell->voices)
                        for (LListIterator<MVNote> it(voice.notes.GetHead()); it.IsValid(); it.Next())
                            if (!it.Get()->IsRest())
                                for (MVPitch* p : it.Get()->pitches)
                                    counted += setup.view->GetLiveNode(&p->links[MVPitch::kNoteHeadLink]) ? 1 : 0;
        walk += editbench::Ms(editbench::Clock::now() - t1);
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
