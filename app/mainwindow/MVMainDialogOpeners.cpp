// The parts and score-settings dialogs of the focused score: one of each,
// toggled by their commands. A replaced dialog is freed only once no event
// of its own can still be running.

#include <new>

#include "app/dialogs/MVScoreDialogs.h"
#include "app/mainwindow/MainDialog.h"

void MainDialog::CmParts()
{
    if (bPartsDialogClosed)
        OpenPartStaveSettings();
    else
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
    pPartsDialog = new (std::nothrow) MVPartsDialog(pFocusedScoreWindow->GetScore());
    if (!pPartsDialog)
        return;
    MVStandInLog::Add("PartsDialog.Open");
    bPartsDialogClosed = false;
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
