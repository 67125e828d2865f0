// The main window's command dispatch (its keys: MVMainDialogKeys.cpp).
// The rows of the switch are in MVMainDialogDispatch.cpp and
// MVMainDialogCallLog.cpp.

#include "app/dialogs/MVScoreDialogs.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/mainwindow/MVMainDialogDispatch.h"

void MainDialog::Command(int id, int extra)
{
    // Becoming the key window hands the score the keyboard, and nothing
    // more: a transient message stays.
    if (id == 1133) {
        if (pFocusedScoreWindow && pFocusedView && pFocusedView->GetView())
            _SetFocus(pFocusedView->GetView());
        return;
    }
    // A transient message goes with every other command; a sticky hint
    // stays until its own button ends it.
    if (!bInfoBarFretGuide && !bInfoBarAutoFormat && !bInfoBarSemitone && !bInfoBarRadialMenu) {
        infoBar.Hide();
        bInfoBarShown = false;
    }
    if (const MVMainDialogCommandRow* row = MVMainDialogFindCommandRow(id)) {
        if ((row->flags & kMVCommandNeedsView) && !pFocusedView)
            return;
        row->run(*this, id);
        return;
    }
    int count = 0;
    const MVMainDialogCommandDecoder* decoders = MVMainDialogCommandDecoders(count);
    for (int i = 0; i < count; ++i)
        if (decoders[i].decode(*this, id))
            break;
    // The base sees every id of the default branch, also a decoded one.
    BaseCommand(id, extra);
    const MVMainDialogCommandRange* ranges = MVMainDialogCommandRanges(count);
    for (int i = 0; i < count; ++i)
        if (id >= ranges[i].first && id <= ranges[i].last) {
            ranges[i].run(*this, id);
            break;
        }
}

void MainDialog::BaseCommand(int id, int extra)
{
    LMainWindow::Command(id, extra);
}

// The application menu's settings: the options dialog at its first page.
void MainDialog::CmSettings()
{
    CmAudioOptions(0);
}

void MainDialog::CmUndo()
{
    if (!pFocusedView) {
        ShowDialogOpenScore("Undo");
        return;
    }
    if (!pFocusedView->commandStack.CanUndo()) {
        ShowEditButtonInfo(1012);
        return;
    }
    pFocusedView->Undo();
    // The song that plays is the score before the change.
    CmStop();
    // The settings window shows the score's values, not the undone ones.
    if (pScoreDialog && !bScoreDialogClosed)
        pScoreDialog->UpdateFromScore();
}

void MainDialog::CmRedo()
{
    if (!pFocusedView) {
        ShowDialogOpenScore("Redo");
        return;
    }
    if (!pFocusedView->commandStack.CanRedo()) {
        ShowEditButtonInfo(1013);
        return;
    }
    pFocusedView->Redo();
    CmStop();
    if (pScoreDialog && !bScoreDialogClosed)
        pScoreDialog->UpdateFromScore();
}
