// Printing the focused score through the print panel, and the print
// preview command.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "app/dialogs/MVPrintPreview.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVExportPDF.h"
#include "app/mainwindow/MVMainDialogDispatch.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "app/scene/MVScorePrinting.h"
#include "app/scene/MVSceneNode.h"
#include "library/core/LFile.h"
#include "mac/dialogs/LAlert.h"
#include "mac/drawing/LPrintSurface.h"

namespace {

MVPrintJob MVPrintJobOfView(MVEditorView& view)
{
    MVPrintJob job;
    job.score = view.pScore;
    job.root = view.pRootNode;
    job.firstPage = view.printSettings.firstPage;
    job.lastPage = view.printSettings.lastPage;
    job.bSkipBlankPages = view.bSkipBlankPages;
    job.printScale = view.fPrintScale;
    job.paperSize = view.printSettings.paperSize;
    job.orientation = view.printSettings.orientation;
    return job;
}

// Where a print to a file goes unless the user picks another file: the
// score's title as a PDF in the export folder, as the PDF export offers.
void MVPrintFileSuggestion(const MVScore& score, char* path)
{
    char folder[260];
    MVExportDefaultFolder(folder);
    char name[260];
    MVExportDefaultName(&score, name);
    // Without a folder, the name alone: never the spool, which goes when
    // the run ends.
    if (!folder[0] || !LFile::_MakeFilePath(path, folder, name, ".pdf"))
        std::snprintf(path, 260, "%.*s.pdf", 255, name); // the extension always fits
}

// Halves away from zero, as the sizes the printer reports are compared.
long MVPrintRoundMm(float millimetres)
{
    return std::lround(millimetres);
}

} // namespace

// The view's printing function: its pages with its print settings.
bool PrintingFunction(LPrintSurface& surface, MVEditorView& view)
{
    MVPrintJob job = MVPrintJobOfView(view);
    return PrintingFunction(surface, job);
}

void MainDialog::TransformPageOnPaper(LMatrix<float>& m, const MVEditorView& view, float pageWidth,
                                      float pageHeight)
{
    MVPrintJob job;
    job.printScale = view.fPrintScale;
    job.paperSize = view.printSettings.paperSize;
    job.orientation = view.printSettings.orientation;
    MVTransformPageOnPaper(m, job, pageWidth, pageHeight);
}

void MainDialog::CmPrint()
{
    MVEditorView* view = pFocusedView;
    if (!view || !view->pScore) {
        ShowTipOpenScore("Print", 1);
        return;
    }
    view->Deselect(false);
    const int mode = TryEnterChordLyricsMode(*view);
    if (mode == 2)
        return;
    const MVScore& score = *view->pScore;
    view->printSettings.paperSize = score.paperSize;
    view->printSettings.orientation = score.pageWidth > score.pageHeight ? 1 : 0;
    // The last run's paper is the printer's answer, not the score's wish.
    view->printSettings.bPaperSizeKnown = false;
    view->printSettings.bPrintableAreaKnown = false;
    view->fPrintScale = 1.0f;
    view->bSkipBlankPages = false;
    Print(pView, *view);
    if (mode == 1)
        LeaveChordLyricsMode(*view);
}

bool MainDialog::Print(PView* parent, MVEditorView& view)
{
    MVScore* score = view.pScore;
    if (!score || !view.pRootNode || score->pageCount == 0)
        return false;
    view.printSettings.firstPage = 1;
    view.printSettings.lastPage = static_cast<int>(score->pageCount);

    const MVWatermarkOption& watermark = score->watermark;
    if (watermark.bShowImage && !LFile::TestFileExists(watermark.szImagePath)) {
        LAlert question(parent, "The watermark image file is not found. Do you want to continue export?",
                        "Confirm Export");
        question.SetButtonText(0, "Yes");
        question.SetButtonText(1, "Cancel");
        if (question.Run() != 1)
            return false;
    }

    // A job for a printer is written to a private file first and handed
    // over from there; a job to a file goes where the panel says.
    LFileTempPath spool;
    if (!spool.IsValid())
        return false;
    LPrintSession session(spool.GetPath());
    char suggestion[260];
    MVPrintFileSuggestion(*score, suggestion);
    session.SetFileSuggestion(suggestion);
    LPrintFunctionTemplate<MVEditorView> function(&view);
    // Printing redraws the scene; that is no edit of the score.
    const bool unmodified = score->bUnmodified;
    const bool printed = LPrinter::PrintToPrinterWithSettingsV(parent, session, view.printSettings, function);
    score->bUnmodified = unmodified;
    unlink(spool.GetPath());
    if (!printed)
        return false;

    char message[260];
    const LPrintSettings& used = view.printSettings;
    const bool same = MVPrintRoundMm(score->pageWidth) == MVPrintRoundMm(used.paperWidth) &&
                      MVPrintRoundMm(score->pageHeight) == MVPrintRoundMm(used.paperHeight);
    std::snprintf(message, sizeof message, "%s",
                  same ? "Print successful"
                       : "The printer is using a different page size than that set in Duveziz Score Settings");
    if (view.bChordLyricMode) {
        const size_t length = std::strlen(message);
        std::snprintf(message + length, sizeof message - length, " %s", "Empty staff is removed in printout.");
    }
    ShowInfoBar(message, nullptr, 0);
    return true;
}

void MainDialog::CmPrintPreview()
{
    MVEditorView* view = pFocusedView;
    if (!view || !view->pScore) {
        ShowTipOpenScore("Print", 1);
        return;
    }
    view->Deselect(false);
    view->CancelOperation();
    MVPrintPreviewDialog preview(*this, *view);
    preview.Run(pView);
}
