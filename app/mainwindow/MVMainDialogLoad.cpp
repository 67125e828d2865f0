// Documents reaching the main window: one dispatcher by extension, the
// loaders of native score files, MIDI and MusicXML files and score images,
// the examples and samples, the recovery of an auto-save file, and the
// test for a file that is open already.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/commands/MVTextCommands.h"
#include "app/editor/MVEditorView.h"
#include "app/files/MVScoreFile.h"
#include "app/files/MVScoreFileChunks.h"
#include "app/files/MVScoreLegacy.h"
#include "app/dialogs/MVMidiImportDialog.h"
#include "app/dialogs/MVScoreTemplates.h"
#include "app/dialogs/MVSmallDialogs.h"
#include "app/interchange/MVMidiImport.h"
#include "app/interchange/MVMusicXMLToScore.h"
#include "app/mainwindow/MVMainDialogDocuments.h"
#include "app/mainwindow/MVMainDialogLoad.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "library/core/LCharsets.h"
#include "library/core/LFile.h"
#include "library/core/LSDF.h"
#include "library/core/LSettings.h"
#include "library/core/LStream.h"
#include "library/midi/LMidiFile.h"
#include "library/net/LIPConnect.h"
#include "library/net/LOnlineConversion.h"
#include "mac/dialogs/LAlert.h"
#include "mac/windows/LAppDelegate.h"
#include "mac/dialogs/LProgressDialog.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PWindow.h"

namespace {

constexpr const char* kMVLoadAppName = "Duveziz";
// How long a load waits for a writer's lock on a score file.
constexpr uint32_t kMVLoadLockWait = 3000;
// The info bar's close command.
constexpr int kMVLoadInfoBarClose = 1068;
// Imports with more staves than this suggest the parts dialog.
constexpr uint32_t kMVLoadManyStaves = 10;
// During the first runs a start without any score shows the samples.
constexpr int kMVLoadSampleRuns = 2;

// Extensions of sound and video files, which the editor never converts.
const char* const kMVLoadAudioExtensions[] = {
    ".wav",  ".mp3", ".flac", ".mp1", ".mp2", ".mpga", ".aif", ".aiff", ".aifc", ".au",  ".aup",
    ".gsm",  ".vox", ".qcp",  ".raw", ".dct", ".amr",  ".dart", ".mpg", ".mpeg", ".avi", ".m4r",
    ".voc",  ".wma", ".aac",  ".m4a", ".mp4", ".ra",   ".ram", ".rm",   ".rmj",  ".caf", ".ds2",
    ".act",  ".rcd", ".rec",  ".shn", ".mpc", ".wmv",  ".asf", ".ape",  ".spx",  ".cda", ".wv",
    ".mid",  ".midi", ".smf", ".moh", ".mov", ".opus", ".dss", ".oga",  ".ogg",  ".mpc", ".3gp",
    ".3g2",  ".3gpp", ".mod", ".flv", ".mkv", ".aud",
};

// The steps that present a loaded score, as bits.
enum MVLoadStep : unsigned {
    // The values are bits to be combined, and their order says nothing about the order of the
    // work: MVLoadPresent zooms after it has given the focus, although the zoom has the lower bit.
    kMVLoadStepPath = 1,
    kMVLoadStepTab = 2,
    kMVLoadStepRecent = 4,
    kMVLoadStepFront = 8,
    kMVLoadStepZoom = 16,
    kMVLoadStepFocus = 32,
};

// Returns what the alert reports; the callers here take 1 as the first button. Leaving out the
// second or third text leaves that button unset.
int MVLoadAlert(PView* view, int kind, const char* caption, const char* text, const char* first,
                const char* second = nullptr, const char* third = nullptr)
{
    LAlert alert(view, text, caption);
    alert.SetKind(kind);
    alert.SetButtonText(0, first);
    if (second)
        alert.SetButtonText(1, second);
    if (third)
        alert.SetButtonText(2, third);
    return alert.Run();
}

// The path may be one that was refused for its length, so the text is cut to the buffer instead of
// overrunning it.
void MVLoadCannotOpen(PView* view, const char* path)
{
    char text[600];
    std::snprintf(text, sizeof text, "File %s can not be opened.", path);
    MVLoadAlert(view, kLAlertError, "Error", text, "OK");
}

// Case does not count, so ".MVD" is taken like ".mvd".
bool MVLoadExtensionIs(const char* extension, const char* wanted)
{
    return strcasecmp(extension, wanted) == 0;
}

bool MVLoadIsAudioExtension(const char* extension)
{
    for (const char* audio : kMVLoadAudioExtensions)
        if (MVLoadExtensionIs(extension, audio))
            return true;
    return false;
}

bool MVLoadIsImageExtension(const char* extension)
{
    // The service's test lower-cases its text: the caller's stays as it is.
    char lower[260];
    utf8strlcpy(lower, extension, sizeof lower);
    return ZUdivezEdirizozImageToMusicXMLIsFormatSupported(lower);
}

// A score file opened for reading: regular files only, without blocking,
// a reader's shared lock waited for at most kMVLoadLockWait.
bool MVLoadOpenScoreFile(const char* path, LInputStreamFile& stream, LSDFReader<LInputStreamFile>& reader)
{
    // The order matters: opening a FIFO could block, so the file's type is tested before the
    // stream is opened, and the reader needs an open stream. A missing file passes the first test
    // and fails at Open. Both objects belong to the caller, which keeps them for as long as it
    // reads.
    return !MVPathIsNotRegularFile(path) && stream.Open(path, kMVLoadLockWait) &&
           reader.Open(stream, kMVScoreFileType);
}

// "examples/<name>" in the shared data folder; false when it does not fit.
bool MVLoadExamplePath(const char* name, char* out)
{
    char shared[260];
    if (!LFile::GetSharedDataFolderApp(shared))
        return false;
    // snprintf returns the length it needed, so a result below 260 means the path and its closing
    // zero fitted. The caller's buffer must hold 260 bytes.
    return std::snprintf(out, 260, "%s/examples/%s", shared, name) < 260;
}

// Every miniaturised window comes back, the main window goes to the
// front and a hidden application is shown and made active.
void MVLoadBringForward(MainDialog& main)
{
    for (PWindow* window : PApplication::Get().GetWindows())
        if (window && window->IsMiniaturized())
            window->Deminiaturize();
    if (PWindow* window = main.GetCocoaWindow())
        window->OrderFront();
    LApplication::ShowApplication();
}

// False when the window could not take the focus (a score without pages
// is closed by it).
bool MVLoadPresent(MainDialog& main, MVScoreWindow& window, const char* path, unsigned steps)
{
    // The window must have a score; it is not tested here.
    MVScore& score = *window.GetScore();
    // A null path is allowed and empties the score's own path, as LoadExample wants. The score
    // counts as unmodified from here on, so any commit belonging to the load has to come earlier.
    if (steps & kMVLoadStepPath) {
        utf8strlcpy(score.szFilePath, path ? path : "", sizeof score.szFilePath);
        score.bUnmodified = true;
    }
    if ((steps & kMVLoadStepTab) && path) {
        char name[260];
        LFile::_GetFileNameFromPath(name, path);
        // A tab is found by the address of its score window, which serves as its tag.
        main.tabBar.SetTabTextWithDataTag(reinterpret_cast<unsigned long>(&window), name);
        main.UpdateTabsSuperscript();
    }
    if ((steps & kMVLoadStepRecent) && path && *path)
        main.RecentFileListAdd(path);
    if (steps & kMVLoadStepFront)
        MVLoadBringForward(main);
    // The view has its size only once its window is on screen, so the
    // page-width zoom follows the focus and the window is laid out again.
    if (steps & kMVLoadStepFocus) {
        // Taking the focus can close the window, so the result is tested by asking which window
        // has it now. After false the caller must not touch the window or its score, because both
        // may be gone.
        main.SetFocusedScore(&window);
        if (main.GetFocusedScoreWindow() != &window)
            return false;
    }
    if (steps & kMVLoadStepZoom)
        MVZoomToPageWidth(window.view, score);
    if (steps & kMVLoadStepFocus)
        main.UpdateScoreWindow();
    return true;
}

// An empty family stands for the default font, which is always there.
bool MVLoadFontMissing(const LFontAttributes& font)
{
    return font.szFamily[0] && !MVIsFontInstalled(font);
}

// The fonts of the cell texts and of the lyrics that override their
// verse's font; true at the first one missing.
bool MVLoadCellHasMissingFont(const MVCell& cell)
{
    // Walks the cell's own texts first, then every lyric of every note in each voice, and stops at
    // the first missing font.
    for (const MVCellText* text = cell.cellTexts.GetHead(); text; text = static_cast<const MVCellText*>(text->next))
        if (MVLoadFontMissing(text->font))
            return true;
    // A lyric that overrides none of these uses its verse's font, so its own font field says
    // nothing and is passed over.
    constexpr uint8_t fontOverrides = MVLyric::kOverrideFamily | MVLyric::kOverrideSize | MVLyric::kOverrideStyle;
    for (const MVVoice& voice : cell.voices)
        for (const MVNote* note = voice.notes.GetHead(); note; note = static_cast<const MVNote*>(note->next))
            for (const MVLyric* lyric = note->lyrics.GetHead(); lyric; lyric = lyric->next)
                if ((lyric->overrides & fontOverrides) && MVLoadFontMissing(lyric->font))
                    return true;
    return false;
}

} // namespace

// Gives a file one spelling, so that paths can be compared as text to find a score that is already
// open. The output must hold 260 bytes, and it is empty whenever the result is false. It tries the
// whole path first, then the folder with the name put back, and at last takes the path as given.
bool MVCanonicalFilePath(const char* path, char* out)
{
    out[0] = 0;
    if (!path || !*path)
        return false;
    // With a null buffer realpath allocates the result itself, so it is freed on both outcomes.
    // The longest path accepted is 259 bytes plus the closing zero.
    if (char* real = realpath(path, nullptr)) {
        const size_t length = std::strlen(real);
        const bool fits = length < 260;
        if (fits)
            std::memcpy(out, real, length + 1);
        std::free(real);
        // A file that exists but whose real path is too long is refused here; the fallbacks below
        // are for paths that could not be resolved.
        return fits;
    }
    const size_t length = std::strlen(path);
    if (length >= 260)
        return false;
    // Nothing there yet (a file about to be saved): its folder is resolved.
    char folder[260], name[260];
    // On macOS "/tmp" is a link to "/private/tmp", so a new "/tmp/a.mvd" becomes
    // "/private/tmp/a.mvd", the spelling it will also have once it exists.
    if (LFile::_GetFolderFromPath(folder, path) && LFile::_GetFileFromPath(name, path) > 0) {
        // A bare file name has no folder, so it is resolved against the current directory.
        if (char* real = realpath(folder[0] ? folder : ".", nullptr)) {
            const bool fits = LFile::_MakeFilePath(out, real, name, "");
            std::free(real);
            if (fits)
                return true;
        }
    }
    // The folder cannot be resolved either. The path is kept as written, and the length test above
    // guarantees that it fits.
    std::memcpy(out, path, length + 1);
    return true;
}

// True only for something that exists and is not a regular file. A null or missing path gives
// false, so callers must still expect the opening to fail. stat follows links, so a link to a
// regular file is accepted.
bool MVPathIsNotRegularFile(const char* path)
{
    struct stat st;
    return path && stat(path, &st) == 0 && !S_ISREG(st.st_mode);
}

void MVZoomToPageWidth(MVEditorView& view, const MVScore& score)
{
    const float w = float(view.GetWidth());
    const float p = score.pageWidth;
    const float s = view.GetScale();
    // Written as negations so that a NaN is refused along with zero and negative sizes, before
    // anything is divided.
    if (!(w > 0) || !(p > 0) || !(s > 0))
        return;
    view.Zoom(w / p / s, -view.GetTranslationX(), -view.GetTranslationY());
}

// Tests the score's five text fonts first, as that is cheap, and then every cell. It stops at the
// first missing font, so only a score with all its fonts pays for the full walk.
bool MVScoreHasMissingFont(const MVScore& score)
{
    for (const LFontAttributes* font : {&score.title.font, &score.composerText.font, &score.lyricistText.font,
                                        &score.copyrightText.font, &score.partLabelFont})
        if (MVLoadFontMissing(*font))
            return true;
    for (uint32_t b = 0; b < score.barCount; ++b)
        for (uint32_t s = 0; s < score.staveCount; ++s)
            if (const MVCell* cell = score.GetCell(b, s))
                if (MVLoadCellHasMissingFont(*cell))
                    return true;
    return false;
}

// Picks a loader by the file's extension, after the path has been made canonical and anything but
// a regular file refused. A null or empty path is ignored silently, while one that cannot be made
// canonical is reported.
void MainDialog::Load(const char* path)
{
    char file[260];
    if (!MVCanonicalFilePath(path, file)) {
        if (path && *path)
            MVLoadCannotOpen(pView, path);
        return;
    }
    // A folder or a FIFO named like a score would only fail later, or
    // block the reader.
    if (MVPathIsNotRegularFile(file)) {
        MVLoadCannotOpen(pView, file);
        return;
    }
    char extension[260];
    LFile::_GetFileExtensionFromPath(extension, file);
    if (MVLoadExtensionIs(extension, ".mvd")) {
        LoadDuveziz(file);
    } else if (MVLoadIsImageExtension(extension)) {
        // Tested before the MIDI and MusicXML extensions, so a format the conversion service
        // accepts goes to it first.
        LoadImageFile(file);
    } else if (MVLoadExtensionIs(extension, ".mid")) {
        LoadMidi(file, true);
        // The info bar is up, for instance, when LoadMidi has found the file open already; the
        // remembered path is then left as it was.
        if (!bInfoBarShown)
            utf8strlcpy(szLastExportedFile, file, sizeof szLastExportedFile);
    } else if (MVLoadExtensionIs(extension, ".musicxml") || MVLoadExtensionIs(extension, ".xml") ||
               MVLoadExtensionIs(extension, ".mxl")) {
        LoadMusicXML(file, true);
    } else {
        // Nothing else happens for an unknown file, so the window is brought forward for the
        // message to be seen.
        MVLoadBringForward(*this);
        if (MVLoadIsAudioExtension(extension))
            ShowInfoBar("Unable to load the audio file.", "", kMVLoadInfoBarClose);
        else
            ShowInfoBar("Unable to load the given file(s)", "", -1);
    }
}

// Opens a native score: one that is open already is focused, an old format is backed up, and the
// file is read into a new window that is presented only after it has proved complete. Until the
// window exists, each way out leaves the tabs as they were.
void MainDialog::LoadDuveziz(const char* path)
{
    char file[260];
    if (!MVCanonicalFilePath(path, file)) {
        if (path && *path)
            MVLoadCannotOpen(pView, path);
        return;
    }
    // True means there is nothing left to do: the score is in front, or the user chose to keep the
    // changed one. After "Reload" the old window has been closed and false lets the load go on.
    if (LoadAlreadyLoaded(file, true))
        return;

    // The descriptor closes with the stream on every way out.
    LInputStreamFile stream;
    // Declared after the stream, so it is destroyed before the stream it reads from.
    LSDFReader<LInputStreamFile> reader;
    if (!MVLoadOpenScoreFile(file, stream, reader)) {
        MVLoadCannotOpen(pView, file);
        return;
    }

    // The version is known as soon as the reader is open, so the user can still cancel before a
    // window is created.
    const bool legacy = reader.GetFileVersion() <= kMVLegacyScoreFileVersion;
    if (legacy) {
        char text[700];
        std::snprintf(text, sizeof text,
                      "File %s is saved by a previous version of Duveziz. \nDo you want to make a backup and continue?",
                      file);
        if (MVLoadAlert(pView, kLAlertInformation, "Backup", text, "Yes", "Cancel") != 1)
            return;
        char folder[260], name[260], extension[260], stem[260], backup[260];
        LFile::_GetFolderFromPath(folder, file);
        LFile::_GetFileNameFromPath(name, file);
        LFile::_GetFileExtensionFromPath(extension, file);
        // "Song.mvd" is backed up as "Song.old.mvd" in the same folder. A name that snprintf had
        // to cut is refused, since the backup would otherwise get a wrong name.
        if (std::snprintf(stem, sizeof stem, "%s.old", name) >= int(sizeof stem) ||
            !LFile::_MakeFilePath(backup, folder, stem, extension)) {
            MVLoadCannotOpen(pView, file);
            return;
        }
        if (!TestFileOverwritable(pView, backup))
            return;
        LFile::CopyFile(file, backup);
    }

    // From here on a failure has to close this window again, or an empty tab would be left behind.
    MVScoreWindow* window = NewScoreWindow();
    MVScore* score = window->GetScore();
    // The legacy loader reports success itself. The current one returns nothing, so for it the
    // checks below are what tells a complete file.
    bool read = true;
    if (legacy)
        read = MVIO2LoadScore(score, reader);
    else
        MVLoadScore(score, reader);
    // A file cut short or damaged inside counts as corrupted too: what was
    // read of it would be saved back over the whole file.
    const LSDFReaderChunk<LInputStreamFile>& root = reader.GetRootChunk();
    // A complete read ends exactly at the end of the root chunk: with the payload starting at 12
    // and a length of 1000, the stream must stand at 1012. The length is compared with UINT64_MAX
    // - start first, so that a damaged length cannot make the sum wrap round and match by chance.
    const uint64_t start = root.GetPayloadStart();
    const bool whole = read && reader.IsHealthy() && root.GetLength() <= UINT64_MAX - start &&
                       stream.Tell64() == start + root.GetLength();
    // Closed only after the position has been taken, and its own result counts as well. The reader
    // is closed before the stream beneath it.
    const bool trailer = reader.Close();
    stream.Close();
    // A score without bars or staves is treated as corrupted too, even if the file was read to its
    // end.
    if (!whole || !trailer || score->barCount == 0 || score->staveCount == 0) {
        char text[600];
        std::snprintf(text, sizeof text, "The score '%s' is corrupted and cannot be opened.", file);
        MVLoadAlert(pView, kLAlertError, "Error", text, "OK");
        // Destroys the partly read score, so neither window nor score may be used after this.
        CloseScoreWindow(window);
        return;
    }

    // Committed before the presentation, because MVLoadPresent marks the score unmodified and that
    // mark has to come last.
    score->CommitChange();
    window->view.UpdateScene();
    // On false the window may already be closed, so the checks below, which read the score, must
    // not run.
    if (!MVLoadPresent(*this, *window, file,
                       kMVLoadStepPath | kMVLoadStepTab | kMVLoadStepRecent | kMVLoadStepFront | kMVLoadStepZoom |
                           kMVLoadStepFocus))
        return;

    const MVWatermarkOption& watermark = score->watermark;
    // A missing picture does not stop the load; the user is only told. An empty path means that
    // none was chosen.
    if (watermark.bShowImage && watermark.szImagePath[0] && !LFile::TestFileExists(watermark.szImagePath)) {
        char text[600];
        std::snprintf(text, sizeof text, "Cannot find watermark image file '%s'.", watermark.szImagePath);
        ShowInfoBar(text, "Close", kMVLoadInfoBarClose);
    }
    if (MVScoreHasMissingFont(*score))
        ShowInfoBar("The project has a font that is not on this computer, a substitute font has been used.", "Close",
                    kMVLoadInfoBarClose);
}

// The imports as jobs of a progress window.
struct MVLoadMidiJob {
    // These are borrowed: the converter, the song and the name live in LoadMidi, which reads the
    // results from them after the progress window is done.
    MVMidiToScore* job;
    LMidiFile* song;
    const char* name;
};

// Runs the conversion for the progress window, which finds this overload through the job's type.
// The title starts as the file's name, and TakeSongTitle may put the song's own in its place.
LProcessResult Process(LProcessInterface& pi, MVLoadMidiJob& load)
{
    char title[260] = {};
    utf8strlcpy(title, load.name ? load.name : "", sizeof(title));
    MVMidiImport::TakeSongTitle(*load.song, title);
    return MVMidiImport::ProcessSong(pi, *load.job, *load.song, title);
}

struct MVLoadMusicXMLJob {
    // Borrowed from LoadMusicXML, which asks the importer for its warnings or error text
    // afterwards.
    MVMusicXMLToScore* importer;
};

// The reader gives no fraction while it reads the parts, the longest
// stretch of a large file: the bar runs indeterminate until it does.
class MVLoadMusicXMLProgress : public LProcessInterfaceNested {
public:
    // Switches the parent's bar to indeterminate at once; from then on m_indeterminate tells
    // whether this object still has to switch it back.
    explicit MVLoadMusicXMLProgress(LProcessInterface& parent) : LProcessInterfaceNested(parent)
    {
        parent.SetProgressIndeterminateOn();
    }
    ~MVLoadMusicXMLProgress()
    {
        // An import that fails before any positive fraction arrives still hands the bar back as it
        // was.
        if (m_indeterminate)
            GetParent().SetProgressIndeterminateOff();
    }
    void SetStatus(const char* text, int line) override { GetParent().SetStatus(text, line); }
    void SetProgress(double fraction) override
    {
        // A fraction of 0 says nothing about progress and keeps the bar indeterminate. The first
        // positive one ends that state, and later ones only move the bar.
        if (fraction > 0 && m_indeterminate) {
            m_indeterminate = false;
            GetParent().SetProgressIndeterminateOff();
        }
        GetParent().SetProgress(fraction);
    }
    void SetProgressIndeterminateOn() override { GetParent().SetProgressIndeterminateOn(); }
    void SetProgressIndeterminateOff() override { GetParent().SetProgressIndeterminateOff(); }

private:
    bool m_indeterminate = true;
};

LProcessResult Process(LProcessInterface& pi, MVLoadMusicXMLJob& load)
{
    // Lives as long as the import, so the bar is restored on return whatever the result.
    MVLoadMusicXMLProgress progress(pi);
    return load.importer->ProcessScore(&progress);
}

// Returns true only when a new score is on screen. False covers a failure, a cancelled dialog and
// a file that is open already.
bool MainDialog::LoadMidi(const char* path, bool addToRecent)
{
    char file[260];
    if (!MVCanonicalFilePath(path, file)) {
        if (path && *path)
            MVLoadCannotOpen(pView, path);
        return false;
    }
    if (LoadAlreadyLoaded(file, true))
        return false;

    // In the program the options dialog loads the file and tells of one it
    // cannot read; that and Cancel both leave no tab behind. Without the
    // dialogs (headless runs) the file imports with the defaults.
    char text[800];
    // Tested before the options are made, since both ways below open the file.
    if (MVPathIsNotRegularFile(file)) {
        std::snprintf(text, sizeof text, "%s could not open '%s', the file might be corrupt.", kMVLoadAppName, file);
        MVLoadAlert(pView, kLAlertError, "Import Failed", text, "OK");
        return false;
    }
    MVMidiImportDialog options(file);
    if (MVScoreDialogsInstalled()) {
        // Cancel and an unreadable file both end here; the dialog has told the user by then, so no
        // second message follows.
        if (!options.Open(pView))
            return false;
    } else if (!options.LoadWithDefaults()) {
        if (options.GetMidiFile().loadError[0])
            std::snprintf(text, sizeof text, "%s could not open '%s': %s.", kMVLoadAppName, file,
                          options.GetMidiFile().loadError);
        else
            std::snprintf(text, sizeof text, "%s could not open '%s', the file might be corrupt.", kMVLoadAppName,
                          file);
        MVLoadAlert(pView, kLAlertError, "Import Failed", text, "OK");
        return false;
    }
    // The song belongs to the options object, which therefore has to outlive the conversion and
    // the reading of the song's warning.
    LMidiFile& song = options.GetMidiFile();

    MVScoreWindow* window = NewScoreWindow();
    MVMidiToScore job;
    utf8strlcpy(job.path, file, sizeof job.path);
    job.score = window->GetScore();
    // 0 is also the code for the general message, so a failure that sets no code is still
    // reported.
    job.errorCode = 0;
    job.config = options.GetConfig();
    char name[260];
    if (!LFile::_GetFileNameFromPath(name, file))
        name[0] = 0;
    MVLoadMidiJob importJob{&job, &song, name};
    LProcessDialog<MVLoadMidiJob> progress("Importing MIDI", &importJob);
    progress.Open(pView);
    const LProcessResult result = progress.GetResult();

    if (result == LProcessResultDone) {
        window->GetScore()->CommitChange();
        window->view.UpdateScene();
        unsigned steps = kMVLoadStepPath | kMVLoadStepTab | kMVLoadStepFront | kMVLoadStepZoom | kMVLoadStepFocus;
        if (addToRecent)
            steps |= kMVLoadStepRecent;
        // The window may be gone, so its stave count must not be read after this.
        if (!MVLoadPresent(*this, *window, file, steps))
            return false;
        // What the reader found damaged or missing is told, never lost
        // unseen.
        if (song.loadWarning[0]) {
            char warning[400];
            std::snprintf(warning, sizeof warning, "The file is damaged: %s.", song.loadWarning);
            MVLoadAlert(pView, int(kLAlertStyleWarning), "MIDI Import", warning, "OK");
        }
        // The parts dialog follows the warning, where the user can remove
        // parts at once.
        if (window->GetScore()->staveCount > kMVLoadManyStaves) {
            // Reached from 11 staves on, as the limit itself is still accepted.
            MVLoadAlert(pView, int(kLAlertStyleWarning), "MIDI Import",
                        "The imported MIDI file contains a large number of instruments. Please use the parts dialog "
                        "to remove some parts.",
                        "OK");
            // A parts dialog that is already open is left as it is.
            if (bPartsDialogClosed)
                CmParts();
        }
        return true;
    }
    // Only a failure is explained. A user who stopped the import gets no message, but the
    // unfinished window is closed in both cases.
    if (result == LProcessResultFailed) {
        const char* caption = nullptr;
        // The converter's reason, when it gave one, follows the text.
        const char* why = job.error[0] ? job.error : "";
        const char* gap = job.error[0] ? " " : "";
        // Codes 0 and 1 share one text. Code 3 always has the converter's reason built into its
        // text, so it needs no gap, and an unknown code leaves the caption null and shows nothing.
        if (job.errorCode == 0 || job.errorCode == 1) {
            std::snprintf(text, sizeof text, "%s could not open '%s', the file might be corrupt.%s%s", kMVLoadAppName,
                          file, gap, why);
            caption = "Import Failed";
        } else if (job.errorCode == 2) {
            std::snprintf(text, sizeof text,
                          "%s could not open '%s', the file has too many tracks, and so is unlikely to be a musical "
                          "score.%s%s",
                          kMVLoadAppName, file, gap, why);
            caption = "Import Failed: Too Many MIDI Tracks";
        } else if (job.errorCode == 3) {
            std::snprintf(text, sizeof text, "%s could not open '%s'. %s", kMVLoadAppName, file, job.error);
            caption = "Import Failed: MIDI Song Too Long";
        }
        if (caption)
            MVLoadAlert(pView, kLAlertError, caption, text, "OK");
    }
    // Failed and stopped imports both end here, and the window goes with all that was converted so
    // far.
    CloseScoreWindow(window);
    return false;
}

// With document true the file becomes a named tab and a recent file. LoadImageFile passes false
// for its temporary file and sets both from the picture instead. The score gets the path in either
// case, which is how LoadImageFile finds the window again.
void MainDialog::LoadMusicXML(const char* path, bool document)
{
    char file[260];
    if (!MVCanonicalFilePath(path, file)) {
        if (path && *path)
            MVLoadCannotOpen(pView, path);
        return;
    }
    MVScoreWindow* window = NewScoreWindow();
    // The importer writes straight into the window's score, so the window must not be closed while
    // the import runs.
    MVMusicXMLToScore importer(file, window->GetScore());
    MVLoadMusicXMLJob importJob{&importer};
    LProcessDialog<MVLoadMusicXMLJob> progress("Importing File", &importJob);
    progress.Open(pView);
    const LProcessResult result = progress.GetResult();
    if (result == LProcessResultDone) {
        window->GetScore()->CommitChange();
        window->view.UpdateScene();
        unsigned steps = kMVLoadStepPath | kMVLoadStepZoom | kMVLoadStepFocus;
        if (document)
            steps |= kMVLoadStepTab | kMVLoadStepRecent;
        // The window may be closed after false. The warnings are then dropped along with the score
        // they belong to.
        if (!MVLoadPresent(*this, *window, file, steps))
            return;
        // Notes the model could not take are told, never lost unseen.
        char warning[800];
        if (importer.GetWarningText(warning, sizeof warning))
            MVLoadAlert(pView, int(kLAlertStyleWarning), "MusicXML Import", warning, "OK");
        return;
    }
    // As with MIDI, a stopped import closes its window without a message.
    if (result == LProcessResultFailed) {
        char text[800];
        std::snprintf(text, sizeof text, "%s could not open '%s'. %s.", kMVLoadAppName, file,
                      importer.GetErrorText());
        MVLoadAlert(pView, kLAlertError, "MusicXML Import Failed", text, "OK");
    }
    CloseScoreWindow(window);
}

// True tells the caller to stop, false to load the file. An open, unmodified score is focused and
// gives true. A changed one gives false when askReload is false; otherwise "Reload" closes it and
// gives false, and "Cancel" keeps it and gives true.
bool MainDialog::LoadAlreadyLoaded(const char* path, bool askReload)
{
    char file[260];
    if (!MVCanonicalFilePath(path, file))
        return false;
    // Compared by canonical path, the form in which the loaders store it, so another spelling or a
    // link leads to the same window.
    MVScoreWindow* window = scoreWindowPanel.GetScoreWindowOfFile(file);
    if (!window || !window->GetScore())
        return false;
    SetFocusedScore(window);
    RecentFileListAdd(file);
    if (window->GetScore()->bUnmodified) {
        ShowInfoBar("The file is already opened", "", -1);
        return true;
    }
    if (!askReload)
        return false;
    if (MVLoadAlert(pView, kLAlertInformation, "Warning",
                    "The file is already opened and changed. If you reload it, the change will be lost. Do you want "
                    "to reload it?",
                    "Reload", "Cancel") == 1) {
        // The old window goes before the caller makes a new one, so the file is not open twice.
        CloseScoreWindow(window);
        return false;
    }
    return true;
}

// --- Score images -----------------------------------------------------------------------

bool MVWritePrivateTempFile(const uint8_t* bytes, uint64_t size, char* path)
{
    // The path buffer must hold 260 bytes. On success it names a complete file which the caller
    // has to delete; on every failure it is empty and nothing is left on the disk.
    path[0] = 0;
    char folder[260];
    // mkostemp needs the six X at the very end and replaces them in place, so a path that was cut
    // short is refused before the call.
    if (!LFile::GetTempFolder(folder) || std::snprintf(path, 260, "%s/0XXXXXX", folder) >= 260) {
        path[0] = 0;
        return false;
    }
    // mkostemp makes the file 0600 whatever the umask; it is never widened,
    // so no other user can read or replace the answer before it is read.
    const int fd = mkostemp(path, O_CLOEXEC);
    if (fd < 0) {
        path[0] = 0;
        return false;
    }
    bool whole = true;
    uint64_t done = 0;
    // write may take fewer bytes than asked: of 10000 bytes it may take 4096, and the next round
    // goes on from there. An interrupted call is repeated, and any other failure or a result of 0
    // ends the loop.
    while (whole && done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            whole = false;
        else
            done += uint64_t(n);
    }
    // Some write errors are reported only on closing, so this result counts too.
    if (close(fd) != 0)
        whole = false;
    // Part of an answer is worse than none, so an incomplete file is removed.
    if (!whole) {
        unlink(path);
        path[0] = 0;
    }
    return whole;
}

// Runs the conversion for the progress window and hands the service's result on. A job without a
// path or an answer buffer fails before the service is asked.
LProcessResult Process(LProcessInterface& process, MVLoadImageFileData& job)
{
    if (!job.path || !job.answer)
        return LProcessResultFailed;
    process.SetStatus("This may take a while...", 0);
    return ZUdivezEdirizozImageToMusicXML(process, job.path, *job.answer);
}

bool MainDialog::IsInternetConnected()
{
    return LInternetNetworkingConnected();
}

LProcessResult MainDialog::RecognizeImage(MVLoadImageFileData& job)
{
    LProcessDialog<MVLoadImageFileData> progress("Converting image to score...", &job);
    // Set before the window opens, so a run that ends without a result of its own counts as
    // failed.
    progress.SetResult(LProcessResultFailed);
    progress.Open(pView);
    return progress.GetResult();
}

// Turns a picture or PDF into a score by way of the online service: its MusicXML answer goes into
// a private temporary file, which LoadMusicXML reads like any other. The connection and the file
// size are checked first, before the user has to wait.
void MainDialog::LoadImageFile(const char* path)
{
    if (!path || !*path)
        return;
    if (!IsInternetConnected()) {
        MVLoadAlert(pView, kLAlertError, "Internet Connection Required",
                    "Turning a score image into a score needs a connection to the Internet. Please connect and try "
                    "again.",
                    "OK");
        return;
    }
    if (ZUdivezEdirizozImageToMusicXMLIsFileSizeTooLarge(path)) {
        MVLoadAlert(pView, kLAlertError, "File too large",
                    "The PDF file is too large to process. Try reducing the number of pages in the PDF file.", "OK");
        return;
    }
    LVector<uint8_t> answer;
    MVLoadImageFileData job{path, &answer};
    // The answer vector is filled through the job and has to stay alive until it is written out
    // below.
    const LProcessResult result = RecognizeImage(job);
    if (result == LProcessResultStopped)
        return;
    char temp[260];
    // The parts are tested in this order so that the temporary file is written only for a
    // finished, non-empty answer. Past this test the file exists and has to be deleted.
    if (result != LProcessResultDone || answer.GetCount() == 0 ||
        !MVWritePrivateTempFile(answer.GetItems(), answer.GetCount(), temp)) {
        MVLoadAlert(pView, kLAlertError, "Image Import Failed",
                    "Unable to import image as music score. Please confirm the image contains valid sheet music and "
                    "try again.",
                    "OK");
        return;
    }
    LoadMusicXML(temp, false);
    char canonical[260];
    // LoadMusicXML returns nothing, so success shows only in a window that holds the temporary
    // file's canonical path. Without one the tab's name is left alone.
    if (MVCanonicalFilePath(temp, canonical))
        if (MVScoreWindow* window = scoreWindowPanel.GetScoreWindowOfFile(canonical)) {
            char name[260];
            LFile::_GetFileNameFromPath(name, path);
            // The tab gets the picture's name; the temporary name would mean nothing to the user.
            tabBar.SetTabTextWithDataTag(reinterpret_cast<unsigned long>(window), name);
            UpdateTabsSuperscript();
        }
    // The score keeps the temporary path, so saving it asks for a name.
    unlink(temp);
    // The recent files get the picture, since the temporary file no longer exists.
    RecentFileListAdd(path);
}

// --- Examples and samples -----------------------------------------------------------------

const char* const kMVExampleStandard = "Dance of the Sugar Plum Fairy.mvd";
const char* const kMVExampleTablature = "Greensleeves (What Child is This).mvd";
const char* const kMVExamplePercussion = "Grooving.mvd";
const char* const kMVExampleRailroad = "Working on the Railroad.mvd";

// Loads a native file as an unnamed score: the tab shows the example's name, but the score gets no
// path, so saving cannot write back to the example.
void MainDialog::LoadExample(const char* path, bool front)
{
    if (!path || !*path)
        return;
    // With false there is no question about reloading: an unmodified score under this path is
    // focused and the load ends, while a changed one stays open beside the new copy.
    if (LoadAlreadyLoaded(path, false))
        return;
    LInputStreamFile stream;
    LSDFReader<LInputStreamFile> reader;
    if (!MVLoadOpenScoreFile(path, stream, reader)) {
        MVLoadCannotOpen(pView, path);
        return;
    }
    MVScoreWindow* window = NewScoreWindow();
    MVScore* score = window->GetScore();
    MVLoadScore(score, reader);
    reader.Close();
    // Only read: the example's own file is never written.
    stream.Close();
    MVResetMetronomePositionY(*score);
    bool blanked = false;
    for (MVText* text : {&score->lyricistText, &score->composerText, &score->copyrightText})
        if (text->text.GetLength() == 0) {
            // An empty text is given a single space, and the score's layout is then marked as out
            // of date, because the texts have changed since the file was read.
            text->SetText(" ");
            blanked = true;
        }
    if (blanked)
        score->bLayoutDirty = true;
    // The blanks are committed as part of the load, before MVLoadPresent marks the score
    // unmodified, so a fresh example does not count as edited.
    score->CommitChange();
    window->view.UpdateScene();
    // The tab shows the example's name, the score has no file.
    char name[260];
    LFile::_GetFileNameFromPath(name, path);
    tabBar.SetTabTextWithDataTag(reinterpret_cast<unsigned long>(window), name);
    UpdateTabsSuperscript();
    // The null path together with kMVLoadStepPath clears the score's own path. The tab was named
    // above because MVLoadPresent cannot name one without a path.
    MVLoadPresent(*this, *window, nullptr,
                  kMVLoadStepPath | (front ? kMVLoadStepFront : 0u) | kMVLoadStepZoom | kMVLoadStepFocus);
}

// A sample that is not installed is left out without a word: a start
// without the data folder would otherwise greet the user with errors.
void MainDialog::OpenSampleScore(bool front)
{
    // Each loaded sample takes the focus, so the last one in this list that loads ends up in
    // front.
    for (const char* name : {kMVExampleStandard, kMVExampleTablature, kMVExamplePercussion}) {
        char path[260];
        if (MVLoadExamplePath(name, path) && LFile::TestFileExists(path))
            LoadExample(path, front);
    }
    // Saved once after the loop, not after each sample, and also when none was installed.
    SaveSession();
}

void MainDialog::OpenGuitarSampleScore(bool front)
{
    char path[260];
    if (MVLoadExamplePath(kMVExampleTablature, path) && LFile::TestFileExists(path))
        LoadExample(path, front);
}

void MainDialog::OpenDrumSampleScore(bool front)
{
    char path[260];
    if (MVLoadExamplePath(kMVExamplePercussion, path) && LFile::TestFileExists(path))
        LoadExample(path, front);
}

// Opens the sample that goes with a staff type, always bringing the window forward. Other types,
// and a sample that is not installed, do nothing.
void MainDialog::CmSampleFileLoad(MVStaffType type)
{
    const char* name = nullptr;
    switch (type) {
    case MVStaffTypeStandard:
        name = kMVExampleStandard;
        break;
    case MVStaffTypeTablature:
        name = kMVExampleTablature;
        break;
    case MVStaffTypePercussion:
        name = kMVExamplePercussion;
        break;
    default:
        return;
    }
    char path[260];
    if (MVLoadExamplePath(name, path) && LFile::TestFileExists(path))
        LoadExample(path, true);
}

// Does nothing when a score is open already. With the limit of 2, a stored count of 0, 1 or 2
// still opens the samples and 3 no longer does; a missing setting counts as 0.
void MainDialog::OpenStartupScore(bool front)
{
    if (pFocusedScoreWindow || LUserSettingGet<int>("Settings", "Runs", 0) > kMVLoadSampleRuns)
        return;
    OpenSampleScore(front);
}

// --- Auto-save recovery ---------------------------------------------------------------------

void MainDialog::LoadAutoSave(const char* autoSavePath, const char* scorePath)
{
    // The second path may be null or empty, for work that had no file of its own; the first one is
    // required.
    if (!autoSavePath || !*autoSavePath)
        return;
    const char* own = scorePath ? scorePath : "";
    // Decides both the fallback when the auto-save file cannot be read and the name on the tab.
    const bool scoreExists = own[0] && LFile::TestFileExists(own);

    LInputStreamFile stream;
    LSDFReader<LInputStreamFile> reader;
    if (!MVLoadOpenScoreFile(autoSavePath, stream, reader)) {
        char text[800];
        if (scoreExists) {
            std::snprintf(text, sizeof text,
                          "The auto-saved file '%s' cannot be opened. We'll try to open the original file '%s' "
                          "instead.",
                          autoSavePath, own);
            // The original is loaded first and the message follows, so the user reads it with the
            // score, if it opened, already behind it.
            Load(own);
        } else {
            std::snprintf(text, sizeof text, "The auto-saved file '%s' cannot be opened.", autoSavePath);
        }
        MVLoadAlert(pView, kLAlertError, "Error Loading Auto-Save File", text, "OK");
        return;
    }
    MVScoreWindow* window = NewScoreWindow();
    MVScore* score = window->GetScore();
    MVLoadScore(score, reader);
    reader.Close();
    stream.Close();

    // The recovered file becomes this view's auto-save file, so later auto-saves go on in the same
    // place.
    MVEditorView& view = window->view;
    if (view.szAutoSavePath[0] && LFile::TestFileExists(view.szAutoSavePath)) {
        // Called while the path still names the view's own earlier file. Were the path replaced
        // first, it would name the recovered file at this point.
        view.AutoSaveDelete();
        utf8strlcpy(view.szAutoSavePath, autoSavePath, sizeof view.szAutoSavePath);
        view.Save(autoSavePath, false, true);
    } else {
        utf8strlcpy(view.szAutoSavePath, autoSavePath, sizeof view.szAutoSavePath);
    }
    // Recovered work counts as changed until it is saved to its own file.
    utf8strlcpy(score->szFilePath, own, sizeof score->szFilePath);
    // The score gets the path of its real file, not of the auto-save file, so a normal save goes
    // to the original.
    score->CommitChange();
    view.UpdateScene();
    // Set after the commit and the scene update, so that neither can change it back. The user is
    // then still asked to save the recovered work.
    score->bUnmodified = false;

    char name[260];
    // Named after the original if it still exists, otherwise after the auto-save file.
    LFile::_GetFileNameFromPath(name, scoreExists ? own : autoSavePath);
    tabBar.SetTabTextWithDataTag(reinterpret_cast<unsigned long>(window), name);
    UpdateTabsSuperscript();
    // kMVLoadStepPath is left out on purpose: it would clear the path set above and mark the score
    // unmodified.
    MVLoadPresent(*this, *window, nullptr, kMVLoadStepFront | kMVLoadStepZoom | kMVLoadStepFocus);
}
