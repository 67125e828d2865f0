// The pitch radial menu and the selection's value and voice changes on a
// score of 1,000 bars on 10 staves:
//
// - 500 leaf previews on a note near the start and on one near the end:
//   each pointer move takes the last preview back, executes the next leaf's
//   command, lays out, rebuilds the scene and paints the area the view
//   asked for (Prepaint into a 1920 x 1080 image); beside it the plain
//   redraw of the same area. Goal: p95 of a preview under 16 ms.
// - the value and the voice of 2,000 selected notes (a bar range), beside
//   one DoCommand of a group holding the same change. Goal: within 5x.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "bench/edit/EditBenchSupport.h"
#include "app/commands/MVDurationCommands.h"
#include "app/commands/MVVoiceCommands.h"
#include "app/editor/MVRadialMenus.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "mac/windows/LKey.h"

namespace {

constexpr unsigned kRadialBenchBars = 1000;
constexpr unsigned kRadialBenchStaves = 10;
constexpr unsigned kRadialBenchPreviews = 500;

using RadialBenchSetup = editbench::Setup<>;

MVNote* RadialBenchNoteFrom(MVScore& score, uint32_t firstBar)
{
    for (uint32_t b = firstBar; b < score.barCount; ++b)
        if (MVCell* cell = score.GetCell(b, 2))
            for (MVNote* n = cell->voices[0].notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
                if (!n->IsRest() && n->pitches.GetCount())
                    return n;
    return nullptr;
}

// Previews of the dots leaves one after the other on the note's menu.
void RadialBenchPreviews(benchmark::State& state, bool nearEnd)
{
    RadialBenchSetup setup;
    if (!setup.Make(state, kRadialBenchBars, kRadialBenchStaves))
        return;
    MVScore& score = *setup.view->pScore;
    MVNote* note = RadialBenchNoteFrom(score, nearEnd ? score.barCount - 20 : 2);
    if (!note) {
        state.SkipWithError("no note");
        return;
    }
    std::vector<double> previews, plain;
    for (auto _ : state) {
        // The view of the note, so that the menu stands on the screen.
        setup.view->ScrollShowBar(*note->GetCell()->bar);
        setup.view->UpdateScene();
        auto* menu = new MVRadialMenuPitch(*setup.view, 90, note->pitches[0]);
        menu->Initialize();
        setup.view->ShowRadialMenu(menu);
        menu->EvKeyDown(LKey(0x80032)); // Option+2: the dots submenu as the ring
        setup.view->PaintAsked();
        const LPointTemplate<float> scene = menu->GetCenterSceneSpace();
        const LPointTemplate<float> c = setup.view->mTransform.TransformPoint(scene.x, scene.y);
        const MVRadialLayout ring =
            MVRadialComputeLayout(menu->radius, menu->sweepAngle, menu->GetExpandedMenu()->GetVisibleItemCount());
        for (unsigned i = 0; i < kRadialBenchPreviews; ++i) {
            const LPointTemplate<float> p = MVRadialItemCenter(c, menu->radius, ring, menu->startAngle, 1 + int(i % 3));
            const editbench::Clock::time_point t0 = editbench::Clock::now();
            menu->EvMouseMove(p, setup.view->mTransform);
            const double move = editbench::Ms(editbench::Clock::now() - t0);
            previews.push_back(move + setup.view->PaintAsked());
            plain.push_back(setup.view->PaintArea(setup.view->area));
        }
        setup.view->CloseRadialMenu();
        setup.view->PaintAsked();
    }
    state.counters["preview_p50"] = editbench::Percentile(previews, 0.5);
    state.counters["preview_p95"] = editbench::Percentile(previews, 0.95);
    state.counters["redraw_p95"] = editbench::Percentile(plain, 0.95);
}

void EditRadialBenchPreviewsNearStart(benchmark::State& state) { RadialBenchPreviews(state, false); }
void EditRadialBenchPreviewsNearEnd(benchmark::State& state) { RadialBenchPreviews(state, true); }

// The bar range from the middle of the score that holds about 2,000 notes.
unsigned RadialBenchRange(MVScore& score, uint32_t first, unsigned wanted)
{
    unsigned count = 0;
    uint32_t b = first;
    for (; b < score.barCount && count < wanted; ++b)
        for (uint32_t s = 0; s < score.staveCount; ++s)
            if (MVCell* cell = score.GetCell(b, s))
                for (MVVoice& voice : cell->voices)
                    count += static_cast<unsigned>(voice.notes.GetCount());
    return b - first;
}

void EditRadialBenchSelectionChanges(benchmark::State& state)
{
    RadialBenchSetup setup;
    if (!setup.Make(state, kRadialBenchBars, kRadialBenchStaves))
        return;
    MVScore& score = *setup.view->pScore;
    const uint32_t first = score.barCount / 2;
    const unsigned bars = RadialBenchRange(score, first, 2000);
    double value = 0, voice = 0, oneValue = 0, oneVoice = 0;
    unsigned notes = 0;
    for (auto _ : state) {
        setup.view->SetBarSelection(first, bars, ~0u);
        editbench::Clock::time_point t0 = editbench::Clock::now();
        setup.view->SetNoteDurationSelected(MVNoteTypeEighth);
        value += editbench::Ms(editbench::Clock::now() - t0);
        setup.view->Undo();

        // One group of the same commands through one DoCommand.
        auto* group = new MVGroupCommand("Change Duration of Selection");
        notes = 0;
        for (uint32_t b = first; b < first + bars; ++b)
            for (uint32_t s = 0; s < score.staveCount; ++s)
                for (MVVoice& v : score.GetCell(b, s)->voices)
                    for (LListIterator<MVNote> it(v.notes.GetHead()); it.IsValid(); it.Next()) {
                        ++notes;
                        if (it.Get()->noteType != MVNoteTypeEighth)
                            group->Add(new MVSetDurationCommand(&score, it.Get(), MVNoteTypeEighth));
                    }
        t0 = editbench::Clock::now();
        setup.view->DoCommand(group);
        oneValue += editbench::Ms(editbench::Clock::now() - t0);
        setup.view->Undo();

        setup.view->SetBarSelection(first, bars, 3);
        t0 = editbench::Clock::now();
        setup.view->SetVoiceSelected(1);
        voice += editbench::Ms(editbench::Clock::now() - t0);
        setup.view->Undo();

        // The voice commands are made one after the other as the score
        // changes, so the group runs them as it takes them.
        LVector<MVPitch*> pitches;
        setup.view->GetSelectedPitchGroup(first, bars, 3, pitches);
        auto* voices = new MVGroupCommand("Change Voice of Selection");
        for (MVPitch* p : pitches)
            if (MVCommand* c = MVSetVoiceNoteExecution(&score, p, 1)) {
                c->Execute();
                voices->Add(c);
            }
        voices->Undo();
        t0 = editbench::Clock::now();
        setup.view->DoCommand(voices);
        oneVoice += editbench::Ms(editbench::Clock::now() - t0);
        setup.view->Undo();
    }
    state.counters["notes"] = notes;
    state.counters["value_ms"] = value;
    state.counters["one_value_ms"] = oneValue;
    state.counters["value_ratio"] = oneValue > 0 ? value / oneValue : 0;
    state.counters["voice_ms"] = voice;
    state.counters["one_voice_ms"] = oneVoice;
    state.counters["voice_ratio"] = oneVoice > 0 ? voice / oneVoice : 0;
}

} // namespace

BENCHMARK(EditRadialBenchPreviewsNearStart)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EditRadialBenchPreviewsNearEnd)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EditRadialBenchSelectionChanges)->Unit(benchmark::kMillisecond)->Iterations(1);
