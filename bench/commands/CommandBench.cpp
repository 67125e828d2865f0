// Note insertion as the editor records it, on a generated score of 1,000
// bars on 10 staves: a note put into a voice (as the note tool does), its
// insert command recorded on the stack, then the layout and the scene
// update; later the same commands undone and redone. 1,000 insertions on
// the middle pages of the score, each step timed with the layout and the
// scene update it needs, beside the layout alone of the same edit.
//
// Goal: p95 under 16 ms per command, undo and redo included.
//
// Beside it, the main window's duration command on the same size of
// score: a note selected, the command id through the window's switch to
// the view's edit, and the page repainted where the view asked; then the
// same change made directly on the view. Same goal, 16 ms at p95.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "app/commands/MVCommand.h"
#include "app/commands/MVNoteCommands.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/scene/MVSceneNode.h"
#include "bench/edit/EditBenchSupport.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVGeneratedScore.h"

namespace {

constexpr unsigned kCommandBenchBars = 1000;
constexpr unsigned kCommandBenchStaves = 10;
constexpr unsigned kCommandBenchEdits = 1000;

using Clock = std::chrono::steady_clock;

double CommandBenchMs(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

double CommandBenchPercentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

// A new quarter note in a free voice of a cell near the middle of the
// score, as the note tool puts it there; null when none is free.
MVNote* CommandBenchInsertNote(MVScore& score, mvtest::GeneratedScoreRandom& random)
{
    for (int attempt = 0; attempt < 64; ++attempt) {
        const uint32_t bar = score.barCount / 2 - 20 + random.Below(40);
        MVCell* cell = score.GetCell(bar, random.Below(score.staveCount));
        if (!cell)
            continue;
        MVVoice& voice = cell->voices[1 + random.Below(3)];
        MVNote* note = MVScore::CreateNote();
        note->noteType = MVNoteTypeSixtyFourth;
        note->position = 0.25f + 0.01f * static_cast<float>(voice.notes.GetCount() + random.Below(8));
        score.AttachPitch(MVScore::CreatePitch(30 + random.Below(12), MVAccidentalNone, kMVDefaultVelocity), note);
        score.AttachNote(note, &voice);
        return note;
    }
    return nullptr;
}

void CommandBenchInsertUndoRedo(benchmark::State& state)
{
    if (!mvtest::LoadGlyphs()) {
        state.SkipWithError("glyph paths did not load");
        return;
    }
    std::unique_ptr<MVScore> score = mvtest::MakeGeneratedScore(kCommandBenchBars, kCommandBenchStaves, 5);
    MVRootSceneNode root;
    score->UpdateScene(&root);
    root.UpdateHierarchyBounds();
    const uint64_t notesBefore = score->CountNotes(UINT32_MAX);
    std::vector<double> insert, undo, redo, layout;
    for (auto _ : state) {
        MVCommandStack stack;
        mvtest::GeneratedScoreRandom random(17);
        insert.clear();
        undo.clear();
        redo.clear();
        layout.clear();
        for (unsigned i = 0; i < kCommandBenchEdits; ++i) {
            auto started = Clock::now();
            MVNote* note = CommandBenchInsertNote(*score, random);
            if (!note)
                break;
            MVCommand* command = MVInsertPitchUndo(score.get(), note->pitches[0]);
            if (!command || !stack.Add(command)) {
                delete command;
                state.SkipWithError("the insertion was not recorded");
                return;
            }
            const auto laying = Clock::now();
            score->CommitChange();
            layout.push_back(CommandBenchMs(laying));
            score->UpdateScene(&root);
            root.UpdateHierarchyBounds();
            insert.push_back(CommandBenchMs(started));
        }
        if (score->CountNotes(UINT32_MAX) != notesBefore + insert.size()) {
            state.SkipWithError("the notes did not all arrive");
            return;
        }
        while (stack.CanUndo()) {
            const auto started = Clock::now();
            stack.entries[stack.currentIndex--]->Undo();
            score->CommitChange();
            score->UpdateScene(&root);
            root.UpdateHierarchyBounds();
            undo.push_back(CommandBenchMs(started));
        }
        while (stack.CanRedo()) {
            const auto started = Clock::now();
            stack.entries[++stack.currentIndex]->Execute();
            score->CommitChange();
            score->UpdateScene(&root);
            root.UpdateHierarchyBounds();
            redo.push_back(CommandBenchMs(started));
        }
        if (score->CountNotes(UINT32_MAX) != notesBefore + insert.size()) {
            state.SkipWithError("redo did not bring every note back");
            return;
        }
        // Back to the score the next round starts from.
        while (stack.CanUndo()) {
            stack.entries[stack.currentIndex--]->Undo();
            score->CommitChange();
        }
        score->UpdateScene(&root);
        root.UpdateHierarchyBounds();
        if (score->CountNotes(UINT32_MAX) != notesBefore) {
            state.SkipWithError("undo did not take every note back");
            return;
        }
    }
    std::vector<double> all = insert;
    all.insert(all.end(), undo.begin(), undo.end());
    all.insert(all.end(), redo.begin(), redo.end());
    state.counters["insert_p50_ms"] = CommandBenchPercentile(insert, 0.5);
    state.counters["insert_p95_ms"] = CommandBenchPercentile(insert, 0.95);
    state.counters["undo_p95_ms"] = CommandBenchPercentile(undo, 0.95);
    state.counters["redo_p95_ms"] = CommandBenchPercentile(redo, 0.95);
    state.counters["all_p95_ms"] = CommandBenchPercentile(all, 0.95);
    state.counters["layout_p50_ms"] = CommandBenchPercentile(layout, 0.5);
    state.counters["layout_p95_ms"] = CommandBenchPercentile(layout, 0.95);
    state.counters["commands"] = static_cast<double>(insert.size());
}
BENCHMARK(CommandBenchInsertUndoRedo)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A note of voice 0 with a pitch near the middle of the score; null when
// none was found.
MVNote* CommandBenchMiddleNote(MVScore& score, mvtest::GeneratedScoreRandom& random)
{
    for (int attempt = 0; attempt < 256; ++attempt) {
        const uint32_t bar = score.barCount / 2 - 20 + random.Below(40);
        MVCell* cell = score.GetCell(bar, random.Below(score.staveCount));
        if (!cell)
            continue;
        MVNote* note = cell->voices[0].notes.GetHead();
        for (uint32_t skip = random.Below(4); note && skip > 0; --skip)
            note = static_cast<MVNote*>(note->next);
        if (note && !note->pitches.IsEmpty())
            return note;
    }
    return nullptr;
}

// viaWindow: the command id through the main window; else the view's own
// edit. Each change halves or doubles the note between quarter and eighth.
void CommandBenchDuration(benchmark::State& state, bool viaWindow)
{
    editbench::Setup<> setup;
    if (!setup.Make(state, kCommandBenchBars, kCommandBenchStaves))
        return;
    editbench::RepaintView& view = *setup.view;
    std::vector<double> times;
    // Pixels repainted over all edits: the changes were on the screen.
    double painted = 0;
    for (auto _ : state) {
        mvtest::GeneratedScoreRandom random(23);
        times.clear();
        for (unsigned i = 0; i < 300; ++i) {
            MVNote* note = CommandBenchMiddleNote(*view.pScore, random);
            if (!note)
                break;
            // The note's page on the screen, so that the change is painted.
            if (MVCell* cell = note->GetCell())
                if (cell->bar)
                    view.ScrollShowBar(*cell->bar);
            view.Deselect(false);
            view.Select(&note->pitches[0]->links[MVPitch::kNoteHeadLink]);
            view.PaintAsked();
            if (view.GetSelectedPitch() != note->pitches[0])
                continue;
            const MVNoteType type = note->noteType == MVNoteTypeEighth ? MVNoteTypeQuarter : MVNoteTypeEighth;
            const uint32_t entries = view.commandStack.count;
            const auto started = editbench::Clock::now();
            if (viaWindow)
                setup.main.Command(2103 + int(type), 0);
            else
                view.SetDuration(*note, type);
            const LBoundingBox2T<int> area = view.area;
            const bool asked = view.any;
            view.PaintAsked();
            times.push_back(editbench::Ms(editbench::Clock::now() - started));
            if (asked)
                painted += double(area.right - area.left) * double(area.bottom - area.top);
            if (view.commandStack.count != entries + 1 || note->noteType != type) {
                state.SkipWithError("the duration did not change as one step");
                return;
            }
        }
    }
    state.counters["p50_ms"] = editbench::Percentile(times, 0.5);
    state.counters["p95_ms"] = editbench::Percentile(times, 0.95);
    state.counters["edits"] = static_cast<double>(times.size());
    state.counters["painted_px"] = static_cast<double>(painted);
}
void CommandBenchDurationFromWindow(benchmark::State& state) { CommandBenchDuration(state, true); }
void CommandBenchDurationOnView(benchmark::State& state) { CommandBenchDuration(state, false); }
BENCHMARK(CommandBenchDurationFromWindow)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(CommandBenchDurationOnView)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
