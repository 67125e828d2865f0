/*
 * Turns the clipboard's selection, or the staff held by the main dialog, into paste commands for
 * the selected stave and the staves linked to it. Both linked pastes walk the same target list and
 * gather their commands into one group. The selection paste aims through the view: each stave's
 * turn first moves the view's selection there, and only then is the loaded data checked against
 * it. That paste is all or nothing, while a staff paste keeps the staves that worked. Loaded bars
 * and marks that no command takes over are destroyed here.
 */
#include "app/editor/MVEditorPaste.h"

#include <new>

#include "app/commands/MVDurationCommands.h"
#include "app/commands/MVPasteCommands.h"
#include "app/commands/MVPasteObjectsCommand.h"
#include "app/editor/MVEditorView.h"
#include "app/files/MVClipboardCopy.h"
#include "app/files/MVClipboardPaste.h"
#include "app/editor/MVEditorHost.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/scene/MVNoteNodes.h"
#include "mac/windows/LClipboard.h"

MVPasteObjectsCommand* MVPasteObjectsCheckViableExecution(MVEditorView* view, MVLoadedSelectionData& data)
{
    if (!view || !view->pScore)
        return nullptr;
    // The target is worked out from the bar selection and the picked items together, so both must
    // already point at the wanted stave when this is called.
    const MVClipboardBarSelection bars{view->nBarSelectionStave, view->nBarSelectionStart, view->nBarSelectionCount};
    const MVPasteObjectsTarget target = MVGetPasteObjectsTarget(*view->pScore, view->lstSelection, bars);
    return MVPasteObjectsCheckViableExecution(view->pScore, target, data);
}

MVPitch* MVEditorHeadPitch(const MVEditorView& view)
{
    const MVListableNodeLink* head = view.lstSelection.GetHead();
    MVPickable* node = head ? head->GetNode() : nullptr;
    // The type test has to come before the cast below, which checks nothing by itself.
    if (!node || node->GetPickableType() != kMVPickableTypeNoteHead)
        return nullptr;
    MVPitch* pitch = static_cast<MVNoteHeadNode*>(node)->GetPitch();
    // A rest stands for its place as a note does.
    return pitch && pitch->note ? pitch : nullptr;
}

namespace {

// The staves a linked paste covers: the target first, then its links in
// their order.
LVector<unsigned> MVEditorLinkedTargets(const MVStave& stave)
{
    LVector<unsigned> staves;
    staves.Add(stave.index);
    for (const MVStave* other : stave.linkedStaves)
        if (other)
            staves.Add(other->index);
    return staves;
}

} // namespace

void MVEditorView::PopulatePasteBars(LVector<MVBar*>& target, const LVector<MVBar*>& copied, unsigned targetStave,
                                     unsigned copiedStave, bool takeCopiedClef)
{
    MVPopulatePasteBars(*pScore, nBarSelectionStart, target, copied, targetStave, copiedStave, takeCopiedClef);
}

void MVEditorView::AdjustLoadedNotes(LVector<MVLoadedNote>& notes, unsigned targetStave, const LVector<MVBar*>& copied,
                                     unsigned barCount, unsigned copiedStave)
{
    MVAdjustLoadedNotes(*pScore, nBarSelectionStart, notes, targetStave, copied, barCount, copiedStave);
}

// Builds the paste for one stave without running it. The view's selection moves to that stave on
// the way and stays there, so in a linked paste each turn starts from the entry the previous turn
// put at the head.
MVPasteObjectsCommand* MVEditorView::CreatePasteSelectionCommand(unsigned stave)
{
    if (nBarSelectionStart < 0 || stave >= pScore->staveCount)
        return nullptr;
    if (MVPitch* pitch = MVEditorHeadPitch(*this)) {
        MVCell* cell = pScore->GetCell(static_cast<uint32_t>(nBarSelectionStart), stave);
        // The paste position on another stave is the selected note's linked note in the same bar.
        // Without one there is nothing to aim at, and the stave is refused.
        MVNote* linked = cell ? pScore->GetLinkedNote(*pitch->note, *cell) : nullptr;
        if (!linked || linked->pitches.GetCount() == 0 || !linked->pitches[0])
            return nullptr;
        if (linked->pitches[0] != pitch) {
            MVNodeLink* head = &linked->pitches[0]->links[MVPitch::kNoteHeadLink];
            MVListableNodeLink* entry = new (std::nothrow) MVListableNodeLink(head, pRootNode);
            if (!entry)
                return nullptr;
            // Added at the head, because MVEditorHeadPitch reads the head entry. The count is kept
            // by hand and has to follow each addition.
            lstSelection.AddHead(entry);
            ++nSelectionCount;
        }
    }
    Update();
    // Must be set before MVPasteObjectsCheckViableExecution below, which reads the stave from this
    // field.
    nBarSelectionStave = static_cast<int>(stave);
    ComputeSelectionRect();
    Update();

    LSizedArray<unsigned char> bytes;
    if (!LClipboard::HasCustomFormat(kMVClipboardSelectionType) ||
        !LClipboard::PasteCustomFormat(bytes, kMVClipboardSelectionType))
        return nullptr;
    // Read afresh from the clipboard for each stave, since a command takes over what was loaded
    // for it.
    MVLoadedSelectionData data;
    if (!MVReadSelectionClipboard(*pScore, bytes.Get(), bytes.GetSize(), data))
        return nullptr;
    MVPasteObjectsCommand* command = MVPasteObjectsCheckViableExecution(this, data);
    // The command took everything over; this only frees what it could not.
    data.DestroyMarks(*pScore);
    return command;
}

bool MVEditorPasteStaffOnto(MVEditorView& view, const LVector<MVBar*>& copied, unsigned copiedStave,
                            unsigned targetStave, uint32_t first, uint32_t newCount, uint32_t replaced,
                            bool overwrite, bool keepPitch, MVLoadedDataBaseCollection& loaded)
{
    MVScore& score = *view.pScore;
    LVector<MVBar*> bars;
    bool built = true;
    // One null slot for each bar wanted. PopulatePasteBars fills them, and a slot still null
    // afterwards refuses the whole stave.
    for (uint32_t i = 0; i < newCount && built; ++i)
        built = bars.Add(static_cast<MVBar*>(nullptr));
    if (built) {
        view.PopulatePasteBars(bars, copied, targetStave, copiedStave, overwrite);
        for (const MVBar* bar : bars)
            built = built && bar;
    }
    if (built && !keepPitch)
        view.AdjustLoadedNotes(loaded.notes, targetStave, copied, newCount, copiedStave);
    MVPasteStaffCommand* command =
        built && newCount != 0 ? MVPasteStaffExecution(&score, first, replaced, targetStave, bars, loaded) : nullptr;
    if (!command) {
        // Without a command the marks and the bars built so far still belong to this function.
        // Null slots are skipped.
        loaded.DestroyMarks(score);
        for (MVBar* bar : bars)
            if (bar)
                score.DestroyBar(bar);
        return false;
    }
    view.DoCommand(command);
    return true;
}

bool MVEditorView::LinkedPasteSelection(MVStave& stave)
{
    MVGroupCommand* group = new (std::nothrow) MVGroupCommand("Paste Objects");
    if (!group)
        return false;
    bool all = true;
    for (unsigned index : MVEditorLinkedTargets(stave)) {
        MVPasteObjectsCommand* command = CreatePasteSelectionCommand(index);
        if (!command) {
            all = false;
            continue;
        }
        // Asked for while the command is still owned here; after Add it belongs to the group.
        MVCell* cell = command->GetTargetCell();
        if (group->Add(command) == MVGroupCommand::kNotAdded) {
            delete command;
            all = false;
            continue;
        }
        // The pasted notes take the place of a whole-bar rest there.
        MVCommand* room = cell ? new (std::nothrow) MVBarRestsGiveWayCommand(*pScore, *cell) : nullptr;
        if (room && group->Add(room) == MVGroupCommand::kNotAdded)
            delete room;
    }
    // One stave that could not be pasted drops the whole group. No command has run by then, so the
    // score needs no undoing.
    if (!all) {
        delete group;
        return false;
    }
    DoCommand(group);
    return true;
}

void MVEditorView::LinkedPasteStaff()
{
    MVStave* stave = nBarSelectionStave >= 0 ? pScore->GetStave(static_cast<uint32_t>(nBarSelectionStave)) : nullptr;
    if (!stave || nBarSelectionStart < 0)
        return;
    const unsigned copiedStave = pMainDialog->GetCopiedStaffIndex();
    if (copiedStave == static_cast<unsigned>(-1))
        return;
    // The copied bars belong to this method from here on, so each way out below destroys them.
    LVector<MVBar*> copied;
    pMainDialog->GetCopiedBars(copied);
    const uint32_t first = static_cast<uint32_t>(nBarSelectionStart);
    const uint32_t selected = nBarSelectionCount;
    // A stave index the bars do not hold, or a run outside the score,
    // refuses the paste before anything is asked.
    if (copiedStave > static_cast<unsigned>(INT32_MAX) ||
        MVCheckStaffPaste(*pScore, static_cast<int32_t>(copiedStave), copied, nBarSelectionStave, nBarSelectionStart,
                          selected) != MVStaffPasteCheck::Ok) {
        MVDestroyLoadedBars(*pScore, copied);
        return;
    }
    uint32_t newCount = 0;
    uint32_t replaced = 0;
    if (!pMainDialog->AskStaffPasteCounts(selected, copied.GetCount(), first, pScore->barCount, newCount, replaced)) {
        MVDestroyLoadedBars(*pScore, copied);
        return;
    }
    // The copied bars that are really used: 4 copied bars pasted into 6 give 4, pasted into 3 give
    // 3.
    const uint32_t cloned = newCount < copied.GetCount() ? newCount : copied.GetCount();
    bool overwrite = true;
    bool keepPitch = true;
    pMainDialog->AskPasteClef(*pScore, copied, copiedStave, stave->index, first, cloned, overwrite, keepPitch);

    const LVector<unsigned> targets = MVEditorLinkedTargets(*stave);
    commandStack.StartGroup("Paste Staff");
    for (unsigned target : targets) {
        // Each target loads its own collection, because the paste takes the marks over and
        // AdjustLoadedNotes may change the notes for that stave.
        MVLoadedDataBaseCollection loaded;
        pMainDialog->GetCopiedData(loaded);
        MVEditorPasteStaffOnto(*this, copied, copiedStave, target, first, newCount, replaced, overwrite, keepPitch,
                               loaded);
    }
    commandStack.EndGroup();
    MVDestroyLoadedBars(*pScore, copied);
}
