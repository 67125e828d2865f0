/*
 * Cut and Copy check that the focused view has a score and something copyable, then leave the work
 * to the editor. Paste looks for the private pasteboard types in a fixed order (bars, selection,
 * staff), checks that the selection suits the type found, and passes on to the matching routine,
 * or to the view's linked paste when the target staff has linked staves. Each paste routine
 * fetches the bytes itself and builds temporary bars or marks against the focused score. These
 * must end up with a command or be destroyed on that same score. The GetCopied methods read the
 * staff type again without pasting.
 */
#include <cstdint>
#include <new>

#include "app/commands/MVDurationCommands.h"
#include "app/commands/MVLinkedGroup.h"
#include "app/commands/MVPasteCommands.h"
#include "app/commands/MVPasteObjectsCommand.h"
#include "app/editor/MVEditorClipboardActions.h"
#include "app/editor/MVEditorPaste.h"
#include "app/editor/MVEditorView.h"
#include "app/files/MVClipboardCopy.h"
#include "app/files/MVClipboardPaste.h"
#include "app/dialogs/MVPasteQuestions.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "mac/dialogs/LAlert.h"
#include "mac/windows/LClipboard.h"

namespace {

constexpr int kMVCommandPaste = 1011;
constexpr int kMVInfoBarNoRoomOption = 1068;
constexpr const char* kMVPasteNoRoom =
    "Insufficient space to paste in the area selected. Please move notes and barlines to create more room.";

void MVPasteAlert(PView* view, const char* text)
{
    LAlert alert(view, text, "Paste");
    alert.Run();
}

// The start is signed and negative when no bars are selected, so it is tested before the count. A
// start of 0 with a count of 0 is not a selection either.
bool MVHasBarSelection(const MVEditorView& view) { return view.nBarSelectionStart >= 0 && view.nBarSelectionCount; }

// The bytes of one private type; false when the pasteboard has none.
bool MVPasteBytes(const char* type, LSizedArray<unsigned char>& bytes)
{
    // The type is tested before the bytes are fetched, and a type that is present but holds no
    // bytes counts as absent, so callers can pass the buffer to a reader without testing its size.
    return LClipboard::HasCustomFormat(type) && LClipboard::PasteCustomFormat(bytes, type) && bytes.GetSize() != 0;
}

} // namespace

namespace {

// A focused score with something to copy; else the prompt or the tip of
// the command.
bool MVClipboardSourceReady(MainDialog& w, const char* tool, int command)
{
    // The score is tested first because CanCopy is asked of the view. Each failure shows its own
    // message here, so a caller simply does nothing on false.
    if (!w.pFocusedView || !w.pFocusedView->pScore) {
        w.ShowDialogOpenScore(tool);
        return false;
    }
    if (!w.pFocusedView->CanCopy()) {
        w.ShowEditButtonInfo(command);
        return false;
    }
    return true;
}

} // namespace

void MainDialog::CmCut()
{
    if (MVClipboardSourceReady(*this, "Cut", 1009))
        MVEditorCutSelection(*pFocusedView);
}

void MainDialog::CmCopy()
{
    if (MVClipboardSourceReady(*this, "Copy", 1010))
        MVEditorCopySelection(*pFocusedView);
}

void MainDialog::CmPaste()
{
    MVEditorView* view = pFocusedView;
    if (!view || !view->pScore) {
        ShowDialogOpenScore("Paste");
        return;
    }
    view->CancelOperation();
    LClipboard clipboard(pView);
    // The first type found decides, so a pasteboard holding both bars and a staff pastes as bars.
    // The later types are not tried if that paste is refused.
    if (LClipboard::HasCustomFormat(kMVClipboardBarsType)) {
        if (!MVHasBarSelection(*view)) {
            MVPasteAlert(pView, "Please select measure(s) to paste onto.");
            return;
        }
        CmBarPaste(clipboard);
    } else if (LClipboard::HasCustomFormat(kMVClipboardSelectionType)) {
        if (!MVHasBarSelection(*view)) {
            // Without a bar range, one selected pitch can name the target: a pitch in bar 4 of
            // staff 1 gives stave 1, start 4, count 1. With any other selection count the pitch is
            // not looked up and the prompt below ends the command.
            MVPitch* pitch = view->nSelectionCount == 1 ? MVEditorHeadPitch(*view) : nullptr;
            const MVCell* cell = pitch ? pitch->note->GetCell() : nullptr;
            if (cell && cell->bar && cell->stave) {
                // The pitch's bar becomes the range to paste into.
                view->nBarSelectionStave = static_cast<int>(cell->stave->index);
                view->nBarSelectionStart = static_cast<int>(cell->bar->index);
                view->nBarSelectionCount = 1;
                view->ComputeSelectionRect();
            }
            // One selected object passes even if no bar range could be made from it. The staff is
            // then taken from the head of the selection list below.
            if (view->nSelectionCount != 1) {
                MVPasteAlert(pView, "Please select(click on) a measure or note before pasting.");
                return;
            }
        }
        MVStave* stave = nullptr;
        // A negative staff index means the bar range is not tied to one staff, so it must not
        // reach the unsigned cast.
        if (view->nBarSelectionStave >= 0) {
            stave = view->pScore->GetStave(static_cast<uint32_t>(view->nBarSelectionStave));
        } else if (const MVListableNodeLink* head = view->lstSelection.GetHead()) {
            MVPickable* node = head->GetNode();
            const MVCell* cell = node ? node->GetCell() : nullptr;
            stave = cell ? cell->stave : nullptr;
        }
        if (!stave)
            return;
        // Only a staff without linked staves takes the plain path. The linked paste reports lack
        // of room by returning false, while CmSelectedPaste shows the same info bar itself.
        if (stave->linkedStaves.IsEmpty())
            CmSelectedPaste(clipboard);
        else if (!view->LinkedPasteSelection(*stave))
            ShowInfoBar(kMVPasteNoRoom, nullptr, kMVInfoBarNoRoomOption);
    } else if (LClipboard::HasCustomFormat(kMVClipboardStaffType)) {
        if (!MVHasBarSelection(*view)) {
            MVPasteAlert(pView, "Please select measure(s) to paste onto.");
            return;
        }
        if (view->nBarSelectionStave < 0) {
            MVPasteAlert(pView, "Please select only one staff or part to paste into.");
            return;
        }
        MVStave* stave = view->pScore->GetStave(static_cast<uint32_t>(view->nBarSelectionStave));
        if (!stave)
            return;
        if (stave->linkedStaves.IsEmpty())
            CmStaffPaste(clipboard);
        else
            view->LinkedPasteStaff();
    } else {
        ShowEditButtonInfo(kMVCommandPaste);
    }
    // The view may have gone with a tab closed by a prompt.
    if (pFocusedView)
        pFocusedView->Deselect(false);
    // The prompts above return before this point, so playback is stopped only once a paste routine
    // has been called or the nothing-to-paste tip shown.
    CmStop();
}

// Turns the copied bars into one command over the selected range. Until that command exists, the
// bars and marks belong to this method, and every failure after reading destroys both. Once it
// exists they are left to it and must not be freed here.
void MainDialog::CmBarPaste(LClipboard& clipboard)
{
    (void)clipboard;
    MVEditorView* view = pFocusedView;
    LSizedArray<unsigned char> bytes;
    if (!view || !view->pScore || !MVPasteBytes(kMVClipboardBarsType, bytes))
        return;
    MVScore& score = *view->pScore;
    LVector<MVBar*> bars;
    MVLoadedDataBaseCollection loaded;
    uint32_t copiedStaves = 0;
    if (!MVReadBarClipboard(score, bytes.Get(), bytes.GetSize(), bars, loaded, copiedStaves)) {
        // A failed read may already have filled part of the bars and marks, so both are released.
        loaded.DestroyMarks(score);
        MVDestroyLoadedBars(score, bars);
        return;
    }
    const int32_t first = view->nBarSelectionStart;
    const uint32_t count = view->nBarSelectionCount;
    MVPasteBarsCommand* command = nullptr;
    // Subtracting keeps the range test from wrapping, as first + count could. With 8 bars and
    // first 3, a count of 5 passes and 6 is refused. The test on first must come before the
    // subtraction, or that itself would wrap.
    if (!bars.IsEmpty() && first >= 0 && count != 0 && static_cast<uint32_t>(first) <= score.barCount &&
        count <= score.barCount - static_cast<uint32_t>(first)) {
        // A copied final bar does not end the score it is pasted into.
        for (MVBar* bar : bars) {
            if (bar->endBarLine == MVBarLineEnd) {
                bar->endBarLine = MVBarLineStandard;
                bar->MarkChanged();
                score.bLayoutDirty = true;
            }
        }
        // The range was copied into first and count above, so clearing the selection cannot change
        // what the command is given.
        view->Deselect(false);
        command = MVPasteBarsExecution(&score, static_cast<uint32_t>(first), count, bars, loaded, copiedStaves);
    }
    if (!command) {
        loaded.DestroyMarks(score);
        MVDestroyLoadedBars(score, bars);
        return;
    }
    view->DoCommand(command);
}

void MainDialog::CmSelectedPaste(LClipboard& clipboard)
{
    (void)clipboard;
    MVEditorView* view = pFocusedView;
    LSizedArray<unsigned char> bytes;
    if (!view || !view->pScore || !MVPasteBytes(kMVClipboardSelectionType, bytes))
        return;
    MVLoadedSelectionData data;
    if (!MVReadSelectionClipboard(*view->pScore, bytes.Get(), bytes.GetSize(), data)) {
        data.DestroyMarks(*view->pScore);
        return;
    }
    MVPasteObjectsCommand* command = MVPasteObjectsCheckViableExecution(view, data);
    // The command is built from the marks first, then they are destroyed whether or not it was
    // made.
    data.DestroyMarks(*view->pScore);
    if (command) {
        // The group joins the paste and the removal of the bar rest under the paste's name, so
        // both commands must run while it is in scope.
        MVLinkedGroup group(view->commandStack, command->GetName());
        // The cell is fetched before DoCommand receives the command, which is not touched
        // afterwards.
        MVCell* cell = command->GetTargetCell();
        view->DoCommand(command);
        // The pasted notes take the place of a whole-bar rest.
        if (cell && MVCellHasBarRestBesideNotes(*cell))
            view->DoCommand(new (std::nothrow) MVBarRestsGiveWayCommand(*view->pScore, *cell));
    } else
        ShowInfoBar(kMVPasteNoRoom, nullptr, kMVInfoBarNoRoomOption);
}

// Reads and checks the staff, asks how many bars to paste and how to treat the clef, then pastes.
// Refusals and a cancelled question go through discard, so nothing read is left behind.
void MainDialog::CmStaffPaste(LClipboard& clipboard)
{
    (void)clipboard;
    MVEditorView* view = pFocusedView;
    LSizedArray<unsigned char> bytes;
    if (!view || !view->pScore || !MVPasteBytes(kMVClipboardStaffType, bytes))
        return;
    MVScore& score = *view->pScore;
    int32_t copiedStave = -1;
    LVector<MVBar*> bars;
    MVLoadedDataBaseCollection loaded;
    const bool read = MVReadStaffClipboard(score, bytes.Get(), bytes.GetSize(), &copiedStave, &bars, &loaded);
    const auto discard = [&] {
        loaded.DestroyMarks(score);
        MVDestroyLoadedBars(score, bars);
    };
    // A stave index the bars do not hold, or a run outside the score, is
    // refused before anything is asked.
    if (!read || MVCheckStaffPaste(score, copiedStave, bars, view->nBarSelectionStave, view->nBarSelectionStart,
                                   view->nBarSelectionCount) != MVStaffPasteCheck::Ok) {
        discard();
        return;
    }
    const uint32_t first = static_cast<uint32_t>(view->nBarSelectionStart);
    const uint32_t target = static_cast<uint32_t>(view->nBarSelectionStave);
    uint32_t newCount = 0;
    uint32_t replaced = 0;
    if (!MVAskStaffPasteCounts(pView, view->nBarSelectionCount, static_cast<uint32_t>(bars.GetCount()), first,
                               score.barCount, newCount, replaced)) {
        discard();
        return;
    }
    // No more bars are used than were copied, nor more than were asked for: with 4 copied, asking
    // for 6 gives 4 and asking for 2 gives 2.
    const uint32_t cloned = newCount < bars.GetCount() ? newCount : static_cast<uint32_t>(bars.GetCount());
    bool overwrite = true;
    bool keepPitch = true;
    MVAskPasteClef(pView, score, bars, static_cast<uint32_t>(copiedStave), target, first, cloned, overwrite,
                   keepPitch);
    MVEditorPasteStaffOnto(*view, bars, static_cast<uint32_t>(copiedStave), target, first, newCount, replaced,
                           overwrite, keepPitch, loaded);
    // Unlike in CmBarPaste, the loaded bars are still owned here after a successful paste and are
    // destroyed.
    MVDestroyLoadedBars(score, bars);
}

// With no score or no staff on the pasteboard the result is the largest unsigned value, so callers
// must test for it before using it as an index.
unsigned MainDialog::GetCopiedStaffIndex() const
{
    LSizedArray<unsigned char> bytes;
    if (!pFocusedView || !pFocusedView->pScore || !MVPasteBytes(kMVClipboardStaffType, bytes))
        return static_cast<unsigned>(-1);
    int32_t stave = -1;
    MVReadStaffClipboard(*pFocusedView->pScore, bytes.Get(), bytes.GetSize(), &stave, nullptr, nullptr);
    return static_cast<unsigned>(stave);
}

void MainDialog::GetCopiedBars(LVector<MVBar*>& bars)
{
    LSizedArray<unsigned char> bytes;
    if (!pFocusedView || !pFocusedView->pScore || !MVPasteBytes(kMVClipboardStaffType, bytes))
        return;
    // Reading into a local list leaves the caller's bars as they were when the read fails or gives
    // none.
    LVector<MVBar*> read;
    if (!MVReadStaffClipboard(*pFocusedView->pScore, bytes.Get(), bytes.GetSize(), nullptr, &read, nullptr) ||
        read.IsEmpty())
        return;
    // The caller's earlier bars are destroyed, not just dropped, so nothing else may still point
    // to them.
    MVDestroyLoadedBars(*pFocusedView->pScore, bars);
    // A bar that cannot be added would have no owner, so it is destroyed at once.
    for (MVBar* bar : read)
        if (!bars.Add(bar))
            pFocusedView->pScore->DestroyBar(bar);
}

void MainDialog::GetCopiedData(MVLoadedDataBaseCollection& loaded)
{
    LSizedArray<unsigned char> bytes;
    if (!pFocusedView || !pFocusedView->pScore || !MVPasteBytes(kMVClipboardStaffType, bytes))
        return;
    // The caller's collection is replaced only after a full read; a failed one leaves it
    // unchanged.
    MVLoadedDataBaseCollection fresh;
    if (MVReadStaffClipboard(*pFocusedView->pScore, bytes.Get(), bytes.GetSize(), nullptr, nullptr, &fresh))
        loaded.Assign(fresh);
}
