// Export by file type, the output filters, the PDF export and the ribbon's
// Export menu.

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/editor/MVPreviewsOut.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVExportPDF.h"
#include "app/mainwindow/MVFileTypeFilters.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "mac/LAlert.h"
#include "mac/LProgressDialog.h"
#include "mac/LCocoaMenu.h"

namespace {

constexpr int kMVExportUnknownFormat = int(0x80010001u);
constexpr int kMVExportFailedSave = -65535;
constexpr int kMVExportCancelled = -65535;
constexpr int kMVExportFailed = int(0x80000000u);

// Items of the ribbon's Export drop-down.
const LMenuItem kMVExportMenuItems[] = {
    {1007, "Export MIDI...", 0},
    {1105, "Export Audio...", 0},
    {1006, "Export Image...", 0},
    {1102, "Export PDF...", 0},
};

// "DefaultFolder" of "Settings", else the documents folder.
void MVExportDefaultFolder(char* folder)
{
    LUserSettingGetString("Settings", "DefaultFolder", "", folder);
    if (!folder[0] && !LFile::GetUserDocumentsFolder(folder))
        folder[0] = 0;
}

void MVExportStoreFolderOf(const char* path)
{
    char folder[260];
    if (LFile::_GetFolderFromPath(folder, path) && folder[0])
        LUserSettingSetString("Settings", "DefaultFolder", folder);
}

// The score's title as a file name, else "Filename".
void MVExportDefaultName(const MVScore* score, char* name)
{
    if (!score || !LFile::PreprocessName(score->title.text.GetString(), name))
        std::strcpy(name, "Filename");
}

// The extension with its dot occurs in a description or a pattern of the
// audio list; case matters, and the empty extension is in every entry.
bool MVExportIsAudioExtension(const char* ext)
{
    for (const char* p = szFileTypeFilterAudio; *p; p += std::strlen(p) + 1)
        if (std::strstr(p, ext))
            return true;
    return false;
}

bool MVExportHasSomethingToPlay(const MVScore& score)
{
    for (uint32_t bar = 0; bar < score.barCount; ++bar)
        for (uint32_t stave = 0; stave < score.staveCount; ++stave) {
            const MVCell* cell = score.GetCell(bar, stave);
            if (!cell)
                continue;
            for (const MVVoice& voice : cell->voices)
                for (const MVBaseNote* note = voice.notes.GetHead(); note; note = note->next)
                    if (note->pitches.GetCount() > 0 && note->pitches[0]->velocity > 0)
                        return true;
        }
    return false;
}

void MVExportAlert(PView* view, const char* text, const char* caption, int kind)
{
    LAlert alert(view, text, caption);
    alert.SetKind(kind);
    alert.Run();
}

// The save panel of the export commands; false when cancelled.
bool MVExportBrowse(MainDialog& main, const char* title, const char* defaultExtension, char* path)
{
    char folder[260];
    MVExportDefaultFolder(folder);
    char name[260];
    MVExportDefaultName(main.pFocusedView->pScore, name);
    // The panel starts in the folder of the name it is given.
    if (!LFile::_MakeFilePath(path, folder, name, ""))
        std::strcpy(path, name);
    LStringLongTemplate<char> filter;
    main.GetAllOutputFilter(filter);
    return LFile::BrowseSaveFilePathOverwrite(main.pView, path, title, folder, filter.GetString(), defaultExtension);
}

} // namespace

void MainDialog::CmExport()
{
    if (!pFocusedView) {
        ShowTipOpenScore("Export", 1);
        return;
    }
    char extension[260];
    LUserSettingGetString("Settings", "ExportFormat", "mid", extension);
    char path[260];
    if (!MVExportBrowse(*this, "Export Image", extension, path))
        return;
    const int result = Export(path);
    if (result >= 0) {
        char ext[260];
        if (LFile::_GetFileExtensionFromPath(ext, path) && ext[0] == '.')
            LUserSettingSetString("Settings", "ExportFormat", ext + 1);
    } else if (result == kMVExportUnknownFormat) {
        MVExportAlert(pView, "The specified format is not recognized.", "Error in exporting", kLAlertError);
    }
}

void MainDialog::CmExportPDF()
{
    if (!pFocusedView) {
        ShowTipOpenScore("Export", 1);
        return;
    }
    char path[260];
    if (!MVExportBrowse(*this, "Export PDF", "pdf", path))
        return;
    if (Export(path) == kMVExportUnknownFormat)
        MVExportAlert(pView, "The specified file format is not recognized.", "Error in exporting file",
                      kLAlertError);
}

void MainDialog::CmExportMenu()
{
    if (!pFocusedView) {
        ShowTipOpenScore("Export", 1);
        return;
    }
    LCocoaMenu menu;
    menu.Create(this, "");
    LMenuAddItems(menu, kMVExportMenuItems, 0, sizeof kMVExportMenuItems / sizeof kMVExportMenuItems[0], nullptr,
                  0);
    const bool playable = pFocusedView->pScore && MVExportHasSomethingToPlay(*pFocusedView->pScore);
    menu.EnableMenuItem(1007, playable);
    menu.EnableMenuItem(1105, playable);
    ShowPopupMenu(menu, nullptr);
}

int MainDialog::Export(const char* path)
{
    if (!path || !*path)
        return kMVExportUnknownFormat;
    char ext[260];
    if (!LFile::_GetFileExtensionFromPath(ext, path))
        return kMVExportUnknownFormat;
    if (!strcasecmp(ext, ".pdf")) {
        if (pFocusedView)
            ExportPDF(pView, path, *pFocusedView, true);
        return 0;
    }
    // MIDI, audio and image exports are not built yet: they count as
    // unknown formats until they are.
    if (MVExportIsAudioExtension(ext))
        return kMVExportUnknownFormat;
    if (!strcasecmp(ext, ".mvd"))
        return SaveAs(pFocusedScoreWindow, path) ? 0 : kMVExportFailedSave;
    return kMVExportUnknownFormat;
}

int MainDialog::ExportPDF(PView* parent, const char* path, MVEditorView& view, bool scorePage)
{
    // Only the score's own page size is built; the placing on the print
    // settings' paper comes with printing.
    MVScore* score = view.pScore;
    if (!scorePage || !score || !view.pRootNode || !path || std::strlen(path) >= 260)
        return kMVExportFailed;
    // No previewed change reaches the file.
    MVPreviewsOut previews(&view);
    char target[260];
    std::strcpy(target, path);

    const uint32_t pages = MVExportPageCount(*score, view.pRootNode);
    const uint64_t need = MVExportPDFDiskNeed(*score, pages);
    char newPath[260] = {};
    const int room = CheckDiskSpaceEnough(parent, target, static_cast<unsigned long>(need), newPath);
    if (room == 0)
        return kMVExportCancelled;
    if (room == 3 && newPath[0])
        std::strcpy(target, newPath);

    MVExportStoreFolderOf(target);
    view.Deselect(false);

    const MVWatermarkOption& watermark = score->watermark;
    if (watermark.bShowImage && !LFile::TestFileExists(watermark.szImagePath)) {
        LAlert question(parent, "The watermark image file is not found. Do you want to continue export?",
                        "Confirm Export");
        question.SetButtonText(0, "Yes");
        question.SetButtonText(1, "Cancel");
        if (question.Run() != 1)
            return kMVExportCancelled;
    }

    const LPaperSizeOrientation orientation =
        score->pageWidth > score->pageHeight ? LPaperSizeOrientationLandscape : LPaperSizeOrientationPortrait;
    MVExportPDFData job(target, score->paperSize, orientation, view.pRootNode, score);
    LProcessDialog<MVExportPDFData> progress("Exporting PDF", &job);
    bExportRunning = true;
    progress.Open(parent);
    bExportRunning = false;
    const LProcessResult result = progress.GetResult();
    if (result == LProcessResultDone) {
        ReportSuccessForExport(target, "Export to PDF successful.", false);
        return 0;
    }
    if (result == LProcessResultStopped)
        return kMVExportCancelled;
    MVExportAlert(parent, "Export failed. Please check that the file is not in use by another application.",
                  "Export PDF", kLAlertInformation);
    return kMVExportFailed;
}

int MainDialog::ReportSuccessForExport(const char* path, const char* message, bool flag)
{
    (void)flag;
    std::snprintf(szLastExportedFile, sizeof szLastExportedFile, "%s", path ? path : "");
    ShowInfoBar(message, "Open Folder", 2012);
    return 0;
}

void MainDialog::AppendFilter(LStringLongTemplate<char>& out, const char* list)
{
    if (!list)
        return;
    for (const char* p = list; *p; p += std::strlen(p) + 1) {
        out.Append(p);
        out.Append('\0');
    }
}

void MainDialog::GetAllOutputFilter(LStringLongTemplate<char>& out)
{
    out.Empty();
    AppendFilter(out, szFileTypeFilter);
    AppendFilter(out, szFileTypeFilterAudio);
    // No image codec list exists yet, so no image pairs.
    AppendFilter(out, szFileTypeFilterPDF);
}
