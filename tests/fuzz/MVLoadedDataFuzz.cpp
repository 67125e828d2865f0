// Reads arbitrary bytes as clipboard data into a loaded-data collection,
// as a bar paste and as selection data. The bar paste and the paste of the
// selected objects run, are undone, redone and deleted; the selection data
// is also freed unused. Nothing may crash, overrun or leak, and freeing what
// was read leaves the score's lists as they were.

#include <cstddef>
#include <cstdint>

#include "app/commands/MVPasteCommands.h"
#include "app/commands/MVPasteObjectsCommand.h"
#include "app/files/MVLoadedData.h"
#include "app/model/MVScore.h"
#include "tests/support/MVLoadedDataFixtures.h"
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

void Selection(MVScore& score, const uint8_t* data, size_t size)
{
    LInputStreamBuffer stream(data, size);
    LSDFReader<LInputStreamBuffer> reader;
    if (!reader.Open(stream, mvtest::clip::kClipboardType))
        return;
    const uint64_t listed = ListedCount(score);
    MVLoadedSelectionData selection;
    selection.Load(score, reader);
    reader.Close();
    selection.DestroyMarks(score);
    Check(selection.IsEmpty());
    Check(ListedCount(score) == listed);
}

// The selection pasted at the start of bar 1 on the top stave, viable or
// not.
void PasteSelection(MVScore& score, const uint8_t* data, size_t size)
{
    LInputStreamBuffer stream(data, size);
    LSDFReader<LInputStreamBuffer> reader;
    if (!reader.Open(stream, mvtest::clip::kClipboardType))
        return;
    MVLoadedSelectionData selection;
    selection.Load(score, reader);
    reader.Close();
    LList<MVListableNodeLink> none;
    const MVPasteObjectsTarget target = MVGetPasteObjectsTarget(score, none, {0, 1, 1});
    MVPasteObjectsCommand* command = new MVPasteObjectsCommand(&score, target, selection);
    Check(selection.IsEmpty());
    command->Execute();
    score.CommitChange();
    command->Undo();
    score.CommitChange();
    command->Execute();
    score.CommitChange();
    delete command;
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

    const mvtest::clip::Bytes bytes(data, data + size);
    LVector<MVBar*> bars;
    MVLoadedDataBaseCollection loaded;
    const uint32_t cells = mvtest::clip::Read(*score, bytes, bars, loaded);
    MVCommand* command = MVPasteBarsExecution(score.get(), 1, 1, bars, loaded, cells);
    if (!command) {
        loaded.DestroyMarks(*score);
        mvtest::clip::DestroyBars(*score, bars);
        return 0;
    }
    command->Execute();
    score->CommitChange();
    command->Undo();
    score->CommitChange();
    command->Execute();
    score->CommitChange();
    delete command;
    return 0;
}
