// Copy, delete and paste on the one object a context menu was opened for.

#include "app/editor/MVClipboardCut.h"
#include "app/editor/MVEditorView.h"
#include "app/editor/MVNodeEvents.h"
#include "app/files/MVClipboardCopy.h"
#include "app/editor/MVEditorHost.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/scene/MVPickableIterator.h"
#include "app/tools/MVOperation.h"
#include "mac/windows/LClipboard.h"

namespace {

// The object as a selection of its own, written as copied objects.
void MVCopyOneObject(MVEditorView& view, MVNodeLink* link)
{
    if (!view.pScore || !link)
        return;
    // The iterator runs over a one-entry list built on the stack, so the view's own selection is
    // neither read nor changed. The entry ends with this function, and nothing may keep the
    // iterator beyond it.
    MVListableNodeLink entry(link, view.pRootNode);
    MVSelectedCopy(LClipboardGetOrCreatePasteboard(), *view.pScore, LListIterator<MVListableNodeLink>(&entry));
}

// A null pitch gives a null link, which MVCopyOneObject turns away. The pitch actions below all
// address a pitch through its note head link.
MVNodeLink* MVPitchLink(MVPitch* pitch) { return pitch ? &pitch->links[MVPitch::kNoteHeadLink] : nullptr; }

} // namespace

void MVEditorView::CopyFocused()
{
    if (!pContextItem || !GetLiveNode(pFocusLink))
        return;
    MVCopyOneObject(*this, pFocusLink);
}

void MVEditorView::CopyPitchInFocus()
{
    MVPitch* pitch = GetContextPitch();
    if (!pitch)
        return;
    MVCopyOneObject(*this, MVPitchLink(pitch));
}

// Deleting through the node's own delete operation; true when one started.
bool MVEditorView::DeleteObjectOf(MVNodeLink* link)
{
    MVPickable* node = GetLiveNode(link);
    if (!node)
        return false;
    // The stop and the deselection come before the operation is looked up, so they have taken
    // place even when this returns false for a node without a delete operation.
    if (pMainDialog)
        pMainDialog->CmStop();
    Deselect(link);
    MVOperation* operation = MVNodeDeleteOperation(*node);
    if (!operation)
        return false;
    // The running operation is cancelled once a new one is in hand; a node that offers none leaves
    // it alone.
    CancelOperation();
    StartOperation(operation);
    return true;
}

void MVEditorView::DeleteFocused()
{
    if (!pContextItem || !GetLiveNode(pFocusLink))
        return;
    DeleteObjectOf(pFocusLink);
    // The flag is cleared together with the refresh, so without a main dialog it stays set.
    if (bInfoTextShown && pMainDialog) {
        pMainDialog->UpdateMidiStatus();
        bInfoTextShown = false;
    }
}

void MVEditorView::DeletePitchInFocus()
{
    MVPitch* pitch = GetContextPitch();
    // The selection is validated only if a delete started. The refresh below does not depend on
    // that.
    if (pitch && DeleteObjectOf(MVPitchLink(pitch)))
        ValidateSelection();
    if (bInfoTextShown && pMainDialog)
        pMainDialog->UpdateMidiStatus();
    bInfoTextShown = false;
}

void MVEditorView::CmPasteBefore()
{
    MVPitch* pitch = GetContextPitch();
    if (nContextItemKind != 7 || !pitch || !pMainDialog)
        return;
    // CmPaste takes no arguments, so the target has to be put into the view's bar selection first.
    SetBarSelection(*pitch);
    pMainDialog->CmPaste();
}

void MVEditorView::PitchPasteAfter(MVPitch& pitch)
{
    MVBaseNote* note = pitch.note;
    // The chain from pitch to note, cell, bar and stave may break at each step. It is tested as a
    // whole before the old selection is given up.
    MVCell* cell = note ? note->GetCell() : nullptr;
    if (!cell || !cell->bar || !cell->stave || !pMainDialog)
        return;
    Deselect(true);
    UpdateBarHighlight();
    nBarSelectionStart = static_cast<int>(cell->bar->index);
    nBarSelectionCount = 1;
    nBarSelectionStave = static_cast<int>(cell->stave->index);
    // The highlight follows the new range: an old one would stay painted.
    ComputeSelectionRect();
    UpdateBarHighlight();
    Select(MVPitchLink(&pitch));
    pMainDialog->CmPaste();
}

namespace {

class MVEditorCutAdapter : public MVClipboardCutView {
public:
    // Keeps a reference, so the view must outlive the adapter.
    explicit MVEditorCutAdapter(MVEditorView& view) : m_view(view) {}
    void DeleteSelected() override { m_view.DeleteSelected(); }
    void Deselect() override { m_view.Deselect(false); }
    void DoCommand(MVCommand* command) override { m_view.DoCommand(command); }
    MVCommandStack& GetCommandStack() override { return m_view.commandStack; }

private:
    MVEditorView& m_view;
};

MVClipboardBarSelection MVEditorBarRange(const MVEditorView& view)
{
    // The order is stave, first bar, number of bars.
    return MVClipboardBarSelection{view.nBarSelectionStave, view.nBarSelectionStart, view.nBarSelectionCount};
}

} // namespace

void MVEditorCopySelection(MVEditorView& view)
{
    if (!view.pScore)
        return;
    bool put = false;
    // The put flag is not read afterwards, so the caller does not learn whether anything was
    // copied.
    MVClipboardCopy(LClipboardGetOrCreatePasteboard(), *view.pScore, MVEditorBarRange(view), view.lstSelection, put);
}

void MVEditorCutSelection(MVEditorView& view)
{
    if (!view.pScore)
        return;
    // The cut reaches the view through this adapter for deleting, deselecting and the command
    // stack. It lives on the stack for the length of the call.
    MVEditorCutAdapter adapter(view);
    MVClipboardCut(LClipboardGetOrCreatePasteboard(), *view.pScore, MVEditorBarRange(view), view.lstSelection,
                   adapter);
}
