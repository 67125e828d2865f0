// The parts and score-settings dialogs of the focused score: one of each,
// toggled by their commands. A replaced dialog is freed only once no event
// of its own can still be running.

#include <new>

#include "app/dialogs/MVScoreDialogs.h"
#include "app/mainwindow/MainDialog.h"

void MainDialog::CmParts()
{
    if (bPartsDialogClosed) {
        OpenPartStaveSettings();
        return;
    }
    // The window's destruction marks it closed; the object goes with the
    // next opening.
    if (pPartsDialog && pPartsDialog->GetRootView())
        pPartsDialog->Close();
    bPartsDialogClosed = true;
}

void MainDialog::ShowPartStaveSettings()
{
    if (bPartsDialogClosed)
        OpenPartStaveSettings();
}

void MainDialog::OpenPartStaveSettings()
{
    if (!pFocusedScoreWindow) {
        ShowTipOpenScore("Parts Setup", 1);
        return;
    }
    DeleteChildWindowLater(pPartsDialog);
    pPartsDialog = new (std::nothrow) MVPartsDialog(this, &pFocusedScoreWindow->GetView());
    if (!pPartsDialog)
        return;
    bPartsDialogClosed = false;
    // Made hidden, placed beside the main window, then shown.
    if (pPartsDialog->Open(GetRootView())) {
        MoveFloatingWindow(*pPartsDialog, 0, false);
        pPartsDialog->ShowWindow(true);
    }
    MVStandInLog::Add("PartsDialog.Open");
}

void MainDialog::CmScoreSettings()
{
    if (bScoreDialogClosed)
        OpenScoreSettings();
    else
        bScoreDialogClosed = true;
}

void MainDialog::OpenScoreSettings()
{
    if (!bScoreDialogClosed)
        return;
    if (!pFocusedScoreWindow) {
        ShowTipOpenScore("Settings", 1);
        return;
    }
    DeleteChildWindowLater(pScoreDialog);
    pScoreDialog = new (std::nothrow) MVScoreDialog(pFocusedScoreWindow->GetScore());
    if (!pScoreDialog)
        return;
    MVStandInLog::Add("ScoreDialog.Open");
    bScoreDialogClosed = false;
}
