// The main window as the host of the dialogs, the editor view and its
// tools: the calls of their interfaces on the window's own state.

#include "app/dialogs/MVPartsDialog.h"
#include "app/dialogs/MVPasteQuestions.h"
#include "app/dialogs/MVScoreDialogs.h"
#include "app/mainwindow/MainDialog.h"

PView* MainDialog::GetHostView() const { return pView; }

PView* MainDialog::GetHostRootView() const { return GetRootView(); }

LMacWindow* MainDialog::GetHostWindow() const { return pWindow; }

MVEditorView* MainDialog::GetFocusedView() const { return pFocusedView; }

bool MainDialog::IsAutoFormatNewNotesOn() const { return bAutoFormatNewNotes; }

void MainDialog::MoveIMECompositionWindow(const LPointTemplate<int>& point, PView* view)
{
    EvIMECompositionWindowMoved(point, view);
}

// Asks the bar itself, not the bInfoBarShown flag that HideArrowKeyHint relies on.
bool MainDialog::IsInfoBarShown() const { return infoBar.IsShown(); }

void MainDialog::HideArrowKeyHint()
{
    // Either flag is enough. mvguidance::Show sets bInfoBarShown for each hint, so this hides
    // whichever one is up, not just the arrow key hint.
    if (!bInfoBarShown && !bArrowKeyHint)
        return;
    infoBar.Hide();
    // Both flags are cleared, so further calls return at once until another hint is shown.
    bInfoBarShown = false;
    bArrowKeyHint = false;
}

void MainDialog::SetStatusText(const char* text, int part) { StatusBarSetText(text, part); }

bool MainDialog::IsMidiInputMetronomeOn() const { return bMidiInputMetronome; }

bool MainDialog::IsMidiTempoModeOn() const { return bMidiTempoMode; }

void MainDialog::EndMidiTempoMode() { bMidiTempoMode = false; }

bool MainDialog::KeepsMidiCaret() const { return bKeepMidiCaret; }

bool MainDialog::AskStaffPasteCounts(uint32_t selected, uint32_t copied, uint32_t first, uint32_t barCount,
                                     uint32_t& newCount, uint32_t& replaced)
{
    // The view only supplies the parent for the question; the answers come back through newCount
    // and replaced.
    return MVAskStaffPasteCounts(pView, selected, copied, first, barCount, newCount, replaced);
}

void MainDialog::AskPasteClef(const MVScore& score, const LVector<MVBar*>& copied, uint32_t copiedStave,
                              uint32_t targetStave, uint32_t first, uint32_t count, bool& overwrite, bool& keepPitch)
{
    MVAskPasteClef(pView, score, copied, copiedStave, targetStave, first, count, overwrite, keepPitch);
}

void MainDialog::RefreshPartsDialog()
{
    // The pointer can outlast the dialog's closing, so bPartsDialogClosed decides whether it may
    // be used. A busy dialog is skipped, and this refresh is not repeated later.
    if (MVPartsDialog* parts = !bPartsDialogClosed ? pPartsDialog : nullptr)
        if (!parts->bBusy)
            parts->UpdateFromScore(true);
}

void MainDialog::RefreshScoreDialog()
{
    if (MVScoreDialog* settings = pScoreDialog)
        if (!settings->bBusy)
            settings->UpdateFromScore();
}

// The view is compared by address and never dereferenced, so a caller can ask about a pointer
// whose window may be gone.
bool MainDialog::HasScoreView(const MVEditorView* view) const
{
    for (MVScoreWindow* w = scoreWindowPanel.GetFirst(); w; w = w->pNext)
        if (&w->view == view)
            return true;
    return false;
}

MVEditorView* MainDialog::FindScoreView(const MVScore* score) const
{
    // The loop does not stop at a match: if several windows show the same score, the last one in
    // the list is returned. A null score gives null.
    MVEditorView* found = nullptr;
    for (MVScoreWindow* w = scoreWindowPanel.GetFirst(); w && score; w = w->pNext)
        if (w->GetScore() == score)
            found = &w->view;
    return found;
}

void MainDialog::SuspendKeyHandling(bool on) { bKeyHandlingSuspended = on; }

void MainDialog::MarkPartsDialogClosed(const MVPartsDialog* dialog)
{
    // A notice from a dialog that is no longer the current one is ignored, so it can't mark its
    // successor closed. The pointer itself is kept.
    if (pPartsDialog == dialog)
        bPartsDialogClosed = true;
}

MVScoreDialog* MainDialog::GetScoreDialog() const { return pScoreDialog; }

bool MainDialog::IsScoreDialogClosed() const { return bScoreDialogClosed; }

void MainDialog::MarkScoreDialogClosed() { bScoreDialogClosed = true; }
