// Reads arbitrary bytes as clipboard data into a loaded-data collection,
// as a bar paste, as a staff paste and as selection data. The bar paste,
// the staff paste and the paste of the selected objects run, are undone,
// redone and deleted; the selection data is also freed unused. A staff
// paste the checks let through has the copied stave's cell in every
// copied bar. Nothing may crash, overrun or leak, and freeing what
// was read leaves the score's lists as they were.

#include <cstddef>
#include <cstdint>

#include "app/commands/MVPasteCommands.h"
#include "app/commands/MVPasteObjectsCommand.h"
#include "app/files/MVClipboardPaste.h"
#include "app/files/MVLoadedData.h"
#include "app/model/MVScore.h"
#include "tests/fuzz/FuzzFiles.h"
#include "tests/support/MVScoreFixture.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

uint64_t ListedCount(const MVScore& s)
{
    return s.slurs.GetCount() + s.glissandi.GetCount() + s.hairpins.GetCount() + s.octaveMarks.GetCount() +
           s.pedalLines.GetCount() + s.shiftSlides.GetCount() + s.stringArticulations.GetCount() +
           s.guitarLines.GetCount() + s.vibratos.GetCount();
}

void RunAndDelete(MVScore& score, MVCommand* command)
{
    command->Execute();
    score.CommitChange();
    command->Undo();
    score.CommitChange();
    command->Execute();
    score.CommitChange();
    delete command;
}

void Selection(MVScore& score, const uint8_t* data, size_t size)
{
    const uint64_t listed = ListedCount(score);
    MVLoadedSelectionData selection;
    if (!MVReadSelectionClipboard(score, data, size, selection))
        return;
    selection.DestroyMarks(score);
    Check(selection.IsEmpty());
    Check(ListedCount(score) == listed);
}

// The selection pasted at the start of bar 1 on the top stave, viable or
// not.
void PasteSelection(MVScore& score, const uint8_t* data, size_t size)
{
    MVLoadedSelectionData selection;
    if (!MVReadSelectionClipboard(score, data, size, selection))
        return;
    LList<MVListableNodeLink> none;
    const MVPasteObjectsTarget target = MVGetPasteObjectsTarget(score, none, {0, 1, 1});
    MVPasteObjectsCommand* command = new MVPasteObjectsCommand(&score, target, selection);
    Check(selection.IsEmpty());
    RunAndDelete(score, command);
}

// The staff data pasted onto bars 1 and 2 of stave 1, every answer of the
// options dialog taken in turn by the input's length, the pitches moved
// for the clefs.
void PasteStaff(MVScore& score, const uint8_t* data, size_t size)
{
    int32_t stave = -1;
    LVector<MVBar*> bars;
    MVLoadedDataBaseCollection loaded;
    if (!MVReadStaffClipboard(score, data, size, &stave, &bars, &loaded))
        return;
    int32_t headerOnly = -2;
    Check(MVReadStaffClipboard(score, data, size, &headerOnly, nullptr, nullptr));
    Check(headerOnly == stave);
    const uint32_t first = 1;
    const uint32_t selected = 2;
    uint32_t newCount = 0;
    uint32_t replaced = 0;
    if (MVCheckStaffPaste(score, stave, bars, 1, first, selected) != MVStaffPasteCheck::Ok ||
        !MVStaffPasteCounts(static_cast<int>(size % 4), selected, static_cast<uint32_t>(bars.GetCount()), first,
                            score.barCount, newCount, replaced) ||
        newCount > 64) {
        loaded.DestroyMarks(score);
        MVDestroyLoadedBars(score, bars);
        return;
    }
    for (MVBar* bar : bars)
        Check(bar->GetCell(static_cast<uint32_t>(stave)) != nullptr);
    Check(replaced >= selected && first + replaced <= score.barCount);
    LVector<MVBar*> made;
    for (uint32_t i = 0; i < newCount; ++i)
        Check(made.Add(static_cast<MVBar*>(nullptr)));
    MVPopulatePasteBars(score, first, made, bars, 1, static_cast<uint32_t>(stave), size % 2 == 0);
    MVAdjustLoadedNotes(score, first, loaded.notes, 1, bars, newCount, static_cast<uint32_t>(stave));
    MVDestroyLoadedBars(score, bars);
    MVCommand* command = MVPasteStaffExecution(&score, first, replaced, 1, made, loaded);
    if (!command) {
        loaded.DestroyMarks(score);
        MVDestroyLoadedBars(score, made);
        return;
    }
    RunAndDelete(score, command);
}

} // namespace

// The layout measures texts through fontconfig, whose process-wide
// configuration lives until exit by design.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzFilesUseOwnHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto score = mvtest::MakeEveryStaffTypeScore(3);
    Selection(*score, data, size);
    PasteSelection(*score, data, size);

    {
        auto staffScore = mvtest::MakeEveryStaffTypeScore(3);
        PasteStaff(*staffScore, data, size);
    }

    LVector<MVBar*> bars;
    MVLoadedDataBaseCollection loaded;
    uint32_t cells = 0;
    if (!MVReadBarClipboard(*score, data, size, bars, loaded, cells))
        return 0;
    Check(cells <= score->staveCount);
    for (MVBar* bar : bars)
        Check(bar->cellCount == score->staveCount);
    MVCommand* command = MVPasteBarsExecution(score.get(), 1, 1, bars, loaded, cells);
    if (!command) {
        loaded.DestroyMarks(*score);
        MVDestroyLoadedBars(*score, bars);
        return 0;
    }
    RunAndDelete(*score, command);
    return 0;
}
