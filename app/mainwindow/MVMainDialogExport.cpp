// Export by file type, the output filters, the image and PDF exports, the
// MIDI import and the ribbon's Export menu.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/editor/MVPreviewsOut.h"
#include "app/dialogs/MVExportImageDialog.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVExportImage.h"
#include "app/mainwindow/MVExportPDF.h"
#include "app/mainwindow/MVFileTypeFilters.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "app/playback/MVExportSoundData.h"
#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "library/sound/LMIDIFileToWav.h"
#include "library/sound/LMp3EncodeSink.h"
#include "mac/dialogs/LAlert.h"
#include "mac/dialogs/LProgressDialog.h"
#include "mac/menus/LCocoaMenu.h"

namespace {

// Every failure code here is negative, so CmExport can treat any result of 0 or more as success.
// This value has a twin, kMVFilesExportUnknownFormat in MVMainDialogFiles.cpp, which CmSaveAs
// compares with what Export returns; change both together.
constexpr int kMVExportUnknownFormat = int(0x80010001u);
// Equal to kMVExportCancelled, so a caller of Export cannot tell a save that returned false from a
// cancelled export.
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

// A path without a folder part leaves the stored setting as it was.
void MVExportStoreFolderOf(const char* path)
{
    char folder[260];
    if (LFile::_GetFolderFromPath(folder, path) && folder[0])
        LUserSettingSetString("Settings", "DefaultFolder", folder);
}

// Keeps the score's saved mark as it was: drawing for an export is no edit.
class MVExportKeepSavedMark {
public:
    // A null score is accepted and makes the guard do nothing. Build it before the first step that
    // may touch the score, since it restores the value found here.
    explicit MVExportKeepSavedMark(MVScore* score) : m_score(score), m_unmodified(score && score->bUnmodified) {}
    ~MVExportKeepSavedMark()
    {
        if (m_score)
            m_score->bUnmodified = m_unmodified;
    }

private:
    // Borrowed: the score must outlive the guard.
    MVScore* m_score;
    bool m_unmodified;
};

// True to go on: no image watermark is missing, or the user said "Yes".
bool MVExportWatermarkGoOn(PView* parent, const MVScore& score)
{
    const MVWatermarkOption& watermark = score.watermark;
    if (!watermark.bShowImage || LFile::TestFileExists(watermark.szImagePath))
        return true;
    LAlert question(parent, "The watermark image file is not found. Do you want to continue export?",
                    "Confirm Export");
    question.SetButtonText(0, "Yes");
    question.SetButtonText(1, "Cancel");
    // Run answers with the button's index plus one, so 1 is button 0, "Yes". Any other answer
    // stops the export.
    return question.Run() == 1;
}

// Stops at the first note whose first pitch has a velocity above 0. Later pitches of a chord are
// not looked at, and notes without pitches are passed over. CmExportMenu uses the answer to enable
// the MIDI and audio items.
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
bool MVExportBrowse(MainDialog& main, const char* title, const char* defaultExtension, char* path,
                    const char* onlyFilter = nullptr)
{
    // main.pFocusedView is used below without a test, so each command checks it before calling.
    // The caller's path buffer must hold 260 bytes.
    char folder[260];
    MVExportDefaultFolder(folder);
    char name[260];
    MVExportDefaultName(main.pFocusedView->pScore, name);
    // The panel takes the name up to its last dot as the proposal, so the
    // extension goes on here: a title "Op. 48" stays whole.
    char extension[40] = "";
    // Both "pdf" and ".pdf" become ".pdf". The buffer limits the extension to 39 characters, which
    // the fallback below counts on: 219 bytes of name plus 39 make 258, and the closing zero still
    // fits in 260.
    if (defaultExtension && defaultExtension[0])
        std::snprintf(extension, sizeof extension, "%s%s", defaultExtension[0] == '.' ? "" : ".", defaultExtension);
    // The panel starts in the folder of the name it is given.
    if (!LFile::_MakeFilePath(path, folder, name, extension))
        std::snprintf(path, 260, "%.*s%s", 219, name, extension); // the extension always fits
    // Holds pairs of description and pattern with zeros between them, so it must be handed on
    // through GetString and not copied as an ordinary C string.
    LStringLongTemplate<char> filter;
    if (onlyFilter)
        MainDialog::AppendFilter(filter, onlyFilter);
    else
        main.GetAllOutputFilter(filter);
    return LFile::BrowseSaveFilePathOverwrite(main.pView, path, title, folder, filter.GetString(), defaultExtension);
}

// Leaves the chord-and-lyrics mode an export entered, on every way out.
struct MVExportLeaveMode {
    // Both references must outlive this object. Declare it after the other guards of an export, so
    // that the mode is left while they are still in force.
    const MainDialog& main;
    MVEditorView& view;
    bool entered;
    ~MVExportLeaveMode()
    {
        if (entered)
            main.LeaveChordLyricsMode(view);
    }
};

} // namespace

void MainDialog::CmExport()
{
    // Needed before MVExportBrowse, which reads the focused view's score for the proposed name.
    if (!pFocusedView) {
        ShowTipOpenScore("Export", 1);
        return;
    }
    char extension[260];
    LUserSettingGetString("Settings", "ExportFormat", "mid", extension);
    char path[260];
    // Any format goes out here, MIDI by default: the panel is named after
    // the export, not after the images.
    if (!MVExportBrowse(*this, "Export", extension, path))
        return;
    // Only an unknown format is reported here. A cancelled or failed export passes without a
    // further alert and leaves the stored format alone.
    const int result = Export(path);
    if (result >= 0) {
        char ext[260];
        // Stored without the dot, as the "mid" default is: a file "Song.PDF" stores "PDF", and the
        // next panel proposes that extension.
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
    // A view without a score counts as having nothing to play, which greys out both sound items;
    // image and PDF stay enabled.
    const bool playable = pFocusedView->pScore && MVExportHasSomethingToPlay(*pFocusedView->pScore);
    menu.EnableMenuItem(1007, playable);
    menu.EnableMenuItem(1105, playable);
    ShowPopupMenu(menu, nullptr);
}

void MainDialog::CmExportImage()
{
    if (!pFocusedView) {
        ShowTipOpenScore("Export", 1);
        return;
    }
    char codecText[32];
    // ExportImage writes this setting as a decimal number once its options dialog is accepted.
    // Text that is no number reads as 0 and then has to pass the same CanWrite test.
    LUserSettingGetString("Settings", "DefaultCodec", "8", codecText);
    LImageCodecID codec = static_cast<LImageCodecID>(std::strtol(codecText, nullptr, 10));
    // A codec stored by an older run that cannot be written any more
    // proposes the PNG files instead.
    if (!MVImageCodecCanWrite(codec))
        codec = kMVImageCodecPNG;
    const char* extension = MVImageCodecPreferredExtension(codec);
    char path[260];
    // The leading dot is dropped because this argument also goes to the panel as its default
    // extension, which the other commands give without one.
    if (!MVExportBrowse(*this, "Export Image", extension[0] == '.' ? extension + 1 : extension, path))
        return;
    if (Export(path) == kMVExportUnknownFormat)
        MVExportAlert(pView, "The specified image format is not recognized.", "Error in exporting image",
                      kLAlertError);
}

// Walks a list of alternating descriptions and patterns, ended by an empty string. The comparison
// ignores case and skips the pattern's star: for "a.MID" the extension ".MID" matches a pattern
// "*.mid". A pattern that joins several extensions in one string would match none of them, so each
// needs its own pair.
bool MainDialog::IsAudioFormatForOutput(const char* path)
{
    char ext[260];
    if (!path || !LFile::_GetFileExtensionFromPath(ext, path) || ext[0] != '.' || !ext[1])
        return false;
    // Only the patterns count, whole: a part of a description or of another
    // extension is no format.
    bool pattern = false;
    // The flag starts false because the first string is a description, and it flips after each
    // string that did not match.
    for (const char* p = szFileTypeFilterAudio; *p; p += std::strlen(p) + 1) {
        if (pattern && p[0] == '*' && !strcasecmp(p + 1, ext))
            return true;
        pattern = !pattern;
    }
    return false;
}

// Chooses the export by the path's extension alone, in the order PDF, audio, image, native.
// Returns 0 when done and a negative code otherwise. The unknown-format answer comes without an
// alert, so that callers can word their own.
int MainDialog::Export(const char* path)
{
    // The exports below copy the path into 260-byte buffers, so a longer one is turned away here,
    // before any dialog opens.
    if (!path || !*path || std::strlen(path) >= 260)
        return kMVExportUnknownFormat;
    char ext[260];
    if (!LFile::_GetFileExtensionFromPath(ext, path))
        return kMVExportUnknownFormat;
    const LImageCodecID codec = MVImageCodecFromPath(path);
    if (!strcasecmp(ext, ".pdf")) {
        if (!pFocusedView)
            return kMVExportFailed;
        // With true the PDF page follows the score's own paper and not the view's print settings.
        return ExportPDF(pView, path, *pFocusedView, true);
    }
    if (IsAudioFormatForOutput(path)) {
        // A stopped or failed sound export is not done: Save As keeps the
        // score's own name then.
        switch (ExportAudio(path)) {
        case LProcessResultDone:
            return 0;
        case LProcessResultStopped:
            return kMVExportCancelled;
        default:
            return kMVExportFailed;
        }
    }
    // The range is tested first so that only a listed codec reaches MVImageCodecCanWrite.
    if (codec >= 0 && codec <= kMVImageCodecLast && MVImageCodecCanWrite(codec))
        return ExportImage(path);
    // Goes through SaveAs, so the score takes over this path as its own file, unlike with the
    // other formats.
    if (!strcasecmp(ext, ".mvd"))
        return SaveAs(pFocusedScoreWindow, path) ? 0 : kMVExportFailedSave;
    return kMVExportUnknownFormat;
}

// Overloaded with the version that takes a path. A char pointer selects that one, but a pointer of
// another type would silently convert to bool and open this panel instead.
void MainDialog::ExportAudio(bool midi)
{
    if (!pFocusedView) {
        ShowTipOpenScore("Export", 1);
        return;
    }
    char path[260];
    // The midi flag sets only the title and the proposed extension. Both variants offer the whole
    // audio list, and the extension finally chosen decides what is written.
    if (!MVExportBrowse(*this, midi ? "Export MIDI" : "Export Audio", midi ? "mid" : "wav", path,
                        szFileTypeFilterAudio))
        return;
    if (IsAudioFormatForOutput(path))
        ExportAudio(path);
    else
        MVExportAlert(pView, "The specified audio format is not recognized.", "Error in exporting audio",
                      kLAlertError);
}

// Returns an LProcessResult and not the kMVExport codes; Export translates it. When the first run
// fails for lack of disk space, the user is offered room or another place, and the same job is run
// once more.
int MainDialog::ExportAudio(const char* path)
{
    MVEditorView* view = pFocusedView;
    if (!view || !view->pScore || !path || std::strlen(path) >= 260)
        return LProcessResultFailed;
    MVExportStoreFolderOf(path);
    char target[260];
    std::strcpy(target, path);
    MVExportSoundData job(target, view->pScore);
    job.renderWav = LMIDIFileRenderWav;
    // Without the encoder's library the job says so; nothing is fetched.
    if (LMp3EncoderAvailable())
        job.encodeMp3 = LMp3EncodeWavFile;
    // The job gets the same free-space hook that the check after a failure uses, so both measure
    // alike.
    job.freeSpace = pDriveFreeSpaceBytes;

    LProcessResult result;
    {
        LProcessDialog<MVExportSoundData> progress("Converting to audio", &job);
        // Preset to failed, so that a dialog that ends without setting a result is not taken for a
        // finished export. The other exports do the same.
        progress.SetResult(LProcessResultFailed);
        // True only while Open runs. Open returns when the job has ended, so the result can be
        // read directly afterwards.
        bExportRunning = true;
        progress.Open(pView);
        bExportRunning = false;
        result = progress.GetResult();
    }
    if (result == LProcessResultFailed) {
        // Worked out after the run, from the end of the song the job has made.
        const uint64_t need = MVExportSoundDiskNeed(job.GetEnd());
        char folder[260] = {};
        if (!LFile::_GetFolderFromPath(folder, target) || !folder[0])
            return result;
        const uint64_t free = pDriveFreeSpaceBytes ? pDriveFreeSpaceBytes(folder) : LFile::GetDriveFreeSpaceBytes(folder);
        // Room enough: the job failed for another reason and said which.
        if (free >= need)
            return result;
        char newPath[260] = {};
        // Answers 0 when the user gives up and 3 when newPath holds another target; any other
        // value means the old place now has room.
        const int room = CheckDiskSpaceEnough(pView, target, static_cast<unsigned long>(need), newPath);
        if (room == 0)
            return result;
        if (room == 3 && newPath[0]) {
            // Declining to overwrite the file at the new place ends the export with the first
            // run's failure.
            if (!TestFileOverwritable(pView, newPath))
                return result;
            // Overwrites the buffer the job was built with; the job is not built anew for the
            // second run.
            std::strcpy(target, newPath);
        }
        // The song made by the first run is kept.
        LProcessDialog<MVExportSoundData> again("Converting to audio", &job);
        again.SetResult(LProcessResultFailed);
        bExportRunning = true;
        again.Open(pView);
        bExportRunning = false;
        result = again.GetResult();
    }
    // Names the relocated file if there was one, since target was replaced above.
    if (result == LProcessResultDone)
        ReportSuccessForExport(target, "Export successful.", false);
    return result;
}

// Writes one file per page, reusing a single job. The options come first, then the checks that can
// still cancel without a file written, then the page loop.
int MainDialog::ExportImage(const char* path)
{
    const LImageCodecID codec = MVImageCodecFromPath(path);
    MVExportImageDialog options;
    options.bTransparencyAllowed = codec == kMVImageCodecPNG;
    if (!options.Open(pView))
        return kMVExportCancelled;
    char codecText[32];
    // A codec outside the known range is stored as -1. This is reached only after the options were
    // accepted, so cancelling keeps the earlier choice.
    std::snprintf(codecText, sizeof codecText, "%d", codec >= 0 && codec <= kMVImageCodecLast ? codec : -1);
    LUserSettingSetString("Settings", "DefaultCodec", codecText);

    MVEditorView* view = pFocusedView;
    if (!view || !view->pScore || !view->pRootNode)
        return kMVExportCancelled;
    MVScore* score = view->pScore;
    char target[260];
    std::snprintf(target, sizeof target, "%s", path);
    // Done before the disk-space check, so a target moved there does not change the default
    // folder.
    MVExportStoreFolderOf(target);
    // Declared first of the guards and therefore destroyed last: the mark is put back after the
    // chord-and-lyrics mode has been left and the previews guard is gone.
    MVExportKeepSavedMark savedMark(score);
    view->Deselect(false);
    // No previewed change reaches the files.
    MVPreviewsOut previews(view);

    MVExportImageData job(view->pRootNode, score, options.dpi, options.bTransparent);
    if (!job.IsValid()) {
        MVExportAlert(pView, "Out of memory, please reduce image resolution and try again.", "Export Image",
                      kLAlertError);
        return kMVExportFailed;
    }
    // The answer 2 abandons the export, 1 means the mode was entered and must be left again, and
    // anything else needs no undoing.
    const int mode = TryEnterChordLyricsMode(*view);
    if (mode == 2)
        return kMVExportCancelled;
    MVExportLeaveMode leave{*this, *view, mode == 1};

    if (!MVExportWatermarkGoOn(pView, *score))
        return kMVExportCancelled;

    const uint32_t pages = MVExportPageCount(*score, view->pRootNode);
    // Each page counts as its bitmap bytes plus 2048. Three pages of 1,000,000 bytes ask for 3 ×
    // 1,002,048 = 3,006,144 bytes.
    const uint64_t need = pages * (job.GetPageBytes() + 2048);
    char newPath[260] = {};
    const int room = CheckDiskSpaceEnough(pView, target, static_cast<unsigned long>(need), newPath);
    if (room == 0)
        return kMVExportCancelled;
    if (room == 3 && newPath[0])
        std::snprintf(target, sizeof target, "%s", newPath);

    // Split only now, after a possible move, so that the page number can go between name and
    // extension.
    char folder[260], name[260], extension[260];
    if (!LFile::_GetFolderFromPath(folder, target) || !LFile::_GetFileNameFromPath(name, target) ||
        !LFile::_GetFileExtensionFromPath(extension, target))
        return kMVExportUnknownFormat;

    uint32_t written = 0;
    LProcessResult result = LProcessResultDone;
    char last[260] = {};
    for (uint32_t i = 1; i <= pages; ++i) {
        // Large enough for the longest case: 259 bytes of name, " (", ten digits, ")" and the zero
        // make 273.
        char file[280];
        // A single page keeps the plain name, "Song.png"; three pages become "Song (1).png" to
        // "Song (3).png".
        if (pages == 1)
            std::snprintf(file, sizeof file, "%s", name);
        else
            std::snprintf(file, sizeof file, "%s (%u)", name, i);
        // A path or display name that does not fit ends the export as failed. snprintf returns the
        // length it needed, so a value equal to the buffer size already means the text was cut.
        if (!LFile::_MakeFilePath(job.target, folder, file, extension) ||
            std::snprintf(job.displayName, sizeof job.displayName, "%s%s", file, extension) >=
                int(sizeof job.displayName)) {
            result = LProcessResultFailed;
            break;
        }
        // Zero-based for the job, while the file names count from 1.
        job.pageIndex = i - 1;
        LProcessDialogWithoutPopups<MVExportImageData> progress("Exporting Image", &job);
        progress.SetResult(LProcessResultFailed);
        bExportRunning = true;
        progress.Open(pView);
        bExportRunning = false;
        result = progress.GetResult();
        // The first page that is stopped or fails ends the loop; files of earlier pages stay on
        // disk.
        if (result != LProcessResultDone)
            break;
        ++written;
        // Remembered for the info bar, because job.target may already name a page that was not
        // finished.
        std::snprintf(last, sizeof last, "%s", job.target);
    }

    // Without the test for pages, an empty score would pass as 0 of 0 written. As it is, the loop
    // does not run, the result is not "stopped", and the failure alert below is shown.
    if (pages > 0 && written == pages) {
        ReportSuccessForExport(last, "Export to images successful.", false);
        return 0;
    }
    if (result == LProcessResultStopped) {
        if (written == 0)
            return kMVExportCancelled;
        // The files written are there; the count says the rest is not.
        char message[260];
        std::snprintf(message, sizeof message, "Export stopped: %u of %u pages were written.", written, pages);
        ReportSuccessForExport(last, message, false);
        return kMVExportCancelled;
    }
    MVExportAlert(pView, "Export failed, you may not have enough memory, try smaller dpi.", "Export Image",
                  kLAlertError);
    return kMVExportFailed;
}

// Takes its view and parent from the caller instead of using the focused ones. With scorePage the
// sheet has the score's paper size; without it the page is placed on the paper of the view's print
// settings.
int MainDialog::ExportPDF(PView* parent, const char* path, MVEditorView& view, bool scorePage)
{
    MVScore* score = view.pScore;
    if (!score || !view.pRootNode || !path || std::strlen(path) >= 260)
        return kMVExportFailed;
    MVExportKeepSavedMark savedMark(score);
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

    // Runs after the space check, so the folder of a moved target is the one remembered.
    MVExportStoreFolderOf(target);
    view.Deselect(false);

    // Printing to the view's paper never enters the mode. The 0 used then makes the guard below do
    // nothing.
    const int mode = scorePage ? TryEnterChordLyricsMode(view) : 0;
    if (mode == 2)
        return kMVExportCancelled;
    MVExportLeaveMode leave{*this, view, mode == 1};

    if (!MVExportWatermarkGoOn(parent, *score))
        return kMVExportCancelled;

    LPaperSizeID paper = score->paperSize;
    // A page as wide as it is high counts as portrait.
    LPaperSizeOrientation orientation =
        score->pageWidth > score->pageHeight ? LPaperSizeOrientationLandscape : LPaperSizeOrientationPortrait;
    if (!scorePage) {
        paper = view.printSettings.paperSize;
        orientation = view.printSettings.orientation == 1 ? LPaperSizeOrientationLandscape
                                                          : LPaperSizeOrientationPortrait;
    }
    // Built after the target and paper are final, since it receives both here.
    MVExportPDFData job(target, paper, orientation, view.pRootNode, score);
    if (!scorePage) {
        // Only this case sets a transform and a clip box; for a score page both stay as the job's
        // constructor left them.
        TransformPageOnPaper(job.transform, view, score->pageWidth, score->pageHeight);
        double width = 0, height = 0;
        LPaperSizeGetPhysicalDimensionsMm(paper, width, height);
        // Landscape swaps the sides: 210 by 297 mm becomes 297 by 210, so the clip box covers the
        // turned sheet.
        if (orientation == LPaperSizeOrientationLandscape) {
            const double w = width;
            width = height;
            height = w;
        }
        job.clipBox = LBoundingBox2T<float>{0, 0, static_cast<float>(width) * kMVExportPointsPerMillimetre,
                                            static_cast<float>(height) * kMVExportPointsPerMillimetre};
    }
    LProcessDialog<MVExportPDFData> progress("Exporting PDF", &job);
    progress.SetResult(LProcessResultFailed);
    bExportRunning = true;
    progress.Open(parent);
    bExportRunning = false;
    const LProcessResult result = progress.GetResult();
    if (result == LProcessResultDone) {
        ReportSuccessForExport(target, "Export to PDF successful.", false);
        return 0;
    }
    // A stop by the user is answered without an alert.
    if (result == LProcessResultStopped)
        return kMVExportCancelled;
    MVExportAlert(parent, "Export failed. Please check that the file is not in use by another application.",
                  "Export PDF", kLAlertInformation);
    return kMVExportFailed;
}

// Also called for an image export stopped partway, with a message giving the count, so a call does
// not by itself mean that everything was written.
int MainDialog::ReportSuccessForExport(const char* path, const char* message, bool flag)
{
    (void)flag;
    // Kept beyond the export for the "Open Folder" button, whose command is 2012. A null path
    // leaves it empty.
    std::snprintf(szLastExportedFile, sizeof szLastExportedFile, "%s", path ? path : "");
    ShowInfoBar(message, "Open Folder", 2012);
    return 0;
}

// Copies each string with its zero but not the empty string that ends the list, so lists can
// follow one another: "A", "*.a" and then "B", "*.b" become one list of two pairs. The end mark is
// the zero closing the string itself, which is why CheckDiskSpaceEnough passes GetLength() + 1.
void MainDialog::AppendFilter(LStringLongTemplate<char>& out, const char* list)
{
    if (!list)
        return;
    for (const char* p = list; *p; p += std::strlen(p) + 1) {
        out.Append(p);
        out.Append('\0');
    }
}

// Replaces what out held, where AppendFilter adds to it. The order matters beyond the panel:
// ExtractSingleFilter takes the first pair whose pattern fits.
void MainDialog::GetAllOutputFilter(LStringLongTemplate<char>& out)
{
    out.Empty();
    AppendFilter(out, szFileTypeFilter);
    AppendFilter(out, szFileTypeFilterAudio);
    // The pairs GetImageFilter gives, appended in place: a copy of that
    // string would stop at its first zero.
    MVImageCodecAppendWriteFilter(out);
    AppendFilter(out, szFileTypeFilterPDF);
}

void MainDialog::GetImageFilter(LStringLongTemplate<char>& out)
{
    out.Empty();
    MVImageCodecAppendWriteFilter(out);
}

void MainDialog::CmImportMidi()
{
    char folder[260];
    MVExportDefaultFolder(folder);
    char path[260] = {};
    if (LFile::BrowseReadFilePath(pView, path, "Import MIDI", folder, szFileTypeFilterMidi, ".mid", "Import",
                                  nullptr)) {
        // A typed or vanished name is reported and the command ends there, without loading,
        // storing the folder or saving the session.
        if (!LFile::TestFileExists(path)) {
            char message[400];
            std::snprintf(message, sizeof message, "The File %s is not valid. Please choose another file.", path);
            MVExportAlert(pView, message, "File does not exist", kLAlertError);
            return;
        }
        // The import's options dialog comes with the MIDI import; its
        // defaults meanwhile.
        LoadMidi(path, true);
        MVExportStoreFolderOf(path);
    }
    // Reached after a cancelled panel as well as after a load.
    SaveSession();
}
