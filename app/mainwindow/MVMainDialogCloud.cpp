// The main window's cloud commands: the focused score saved and uploaded
// to Dropbox or Google Drive, and a score downloaded from them and opened.
// The clients live on the command's stack; the browsers are the network
// library's.

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/editor/MVEditorView.h"
#include "app/editor/MVUsageStats.h"
#include "app/mainwindow/MVFileTypeFilters.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "library/net/LCloudExplorer.h"
#include "library/net/LDropBox.h"
#include "library/net/LGoogleDrive.h"
#include "mac/dialogs/LAlert.h"
#include "mac/dialogs/LProgressDialog.h"
#include "mac/services/LUsageStats.h"

namespace {

// A progress window the command works under itself.
class MVCloudProgress : public LProgressDialog {
public:
    using LProgressDialog::LProgressDialog;
    bool MainFunction() override { return false; }
};

// The extension is compared with its dot and without regard to case: "Song.MVD" passes, "Song.mid"
// does not.
bool MVCloudIsNative(const char* path)
{
    char extension[260];
    LFile::_GetFileExtensionFromPath(extension, path);
    return strcasecmp(extension, ".mvd") == 0;
}

// The sign-in test, and when the service does not know the user the
// browser sign-in and a second test. The result is 0 only when the
// service accepted the sign-in.
int MVCloudAuthorize(LCloud& cloud, LProcessInterface& progress, bool nestedProgress, LCloudAuthResult& auth)
{
    // Set before the test, so that a test that ends without an answer reads as failed and not as a
    // refusal, which would open the browser sign-in.
    auth = LCloudAuthTestFailed;
    int result;
    if (nestedProgress) {
        LProcessInterfaceSubProcess share(progress, 0, 0.1);
        result = cloud.TestAuthorizationStatus(share, auth, LCloudAuthScopeAppFiles);
    } else {
        result = cloud.TestAuthorizationStatus(progress, auth, LCloudAuthScopeAppFiles);
    }
    // Only a plain refusal leads to the browser sign-in. A test that failed, or that the user
    // stopped, falls through with its own result.
    if (auth == LCloudAuthNotAuthorized && result != LProcessResultStopped) {
        if (nestedProgress) {
            LProcessInterfaceSubProcess share(progress, 0.1, 0.9);
            result = cloud.AuthorizeApplication(share, LCloudAuthScopeAppFiles);
        } else {
            result = cloud.AuthorizeApplication(progress, LCloudAuthScopeAppFiles);
        }
        // A sign-in that did not complete is not tested again: the service
        // would only refuse the same token once more.
        if (result == LProcessResultDone)
            result = cloud.TestAuthorizationStatus(progress, auth, LCloudAuthScopeAppFiles);
    }
    // A test can run to its end and still answer no. Folding that answer into the result lets
    // callers look at the result alone.
    if (result == LProcessResultDone && auth != LCloudAuthAuthorized)
        result = LProcessResultFailed;
    return result;
}

// The sign-in under a progress window of that title. On failure onFailure
// hears whether the user stopped it, and the test's answer, while the
// window is still up; true when the service accepted the sign-in.
template <class OnFailure>
bool MVCloudConnect(LCloud& cloud, PView* view, const char* title, bool nestedProgress, OnFailure onFailure)
{
    MVCloudProgress progress(title);
    progress.DirectOpen(view);
    progress.SetStatus("Connecting...", 0);
    LCloudAuthResult auth = LCloudAuthTestFailed;
    const int result = MVCloudAuthorize(cloud, progress, nestedProgress, auth);
    // A stop may show in the result or only in the window's flag, when the call failed some other
    // way after the user asked to stop. Either one counts as stopped.
    if (result != LProcessResultDone)
        onFailure(result == LProcessResultStopped || progress.IsStopRequested(), auth);
    progress.DirectClose(view);
    return result == LProcessResultDone;
}

} // namespace

void MainDialog::CmSaveToDropBox()
{
    LDropBox cloud;
    // The token has to be in place before SaveToCloud, whose first request is the sign-in test.
    cloud.SetAccessTokenFromRegistry();
    SaveToCloud(cloud);
}

void MainDialog::CmDownloadFromDropBox()
{
    LDropBox cloud;
    cloud.SetAccessTokenFromRegistry();
    DownloadFromCloud(cloud);
}

void MainDialog::CmSaveToGoogleDrive()
{
    LGoogleDrive cloud;
    SaveToCloud(cloud);
}

void MainDialog::CmDownloadFromGoogleDrive()
{
    LGoogleDrive cloud;
    DownloadFromCloud(cloud);
}

// What gets uploaded is the file on disk, not the score in memory, so the score is saved first.
// Then come the sign-in, the choice of a remote place and the transfer; a step that fails or is
// cancelled ends the command.
void MainDialog::SaveToCloud(LCloud& cloud)
{
    MVScoreWindow* window = pFocusedScoreWindow;
    if (!pFocusedView || !window || !window->GetScore()) {
        ShowTipOpenScore("Save", 1);
        return;
    }
    const bool native = MVCloudIsNative(window->GetScore()->szFilePath);
    // A changed native score is saved in place. A score under another extension goes through Save
    // As even when unchanged, since only .mvd files are uploaded: an untouched "Song.mid" still
    // asks for a new file.
    if (!window->GetScore()->bUnmodified || !native) {
        const bool saved = native ? CmSave() : CmSaveAs(true);
        if (!saved)
            return;
    }
    // The save may have closed or replaced the tab.
    window = pFocusedScoreWindow;
    // The path is copied because the steps below run dialogs, and the upload should not depend on
    // the window or its score staying as they are.
    char local[260];
    local[0] = 0;
    if (window && window->GetScore())
        std::snprintf(local, sizeof local, "%s", window->GetScore()->szFilePath);
    // Checked again although the save reported success: the tab in focus may now be another one,
    // or none, which leaves the path empty and ends here too.
    if (!MVCloudIsNative(local) || !LFile::TestFileExists(local)) {
        LAlert alert(pView, "Cannot upload resulting from missing the source file possibly because you have not saved it properly",
                     "Project File Missing");
        alert.SetKind(kLAlertError);
        alert.SetButtonText(0, "OK");
        alert.Run();
        return;
    }

    // The alert is for a service that gave no usable answer. A stop by the user and a refused
    // sign-in end the command without a message.
    const bool connected = MVCloudConnect(cloud, pView, "Saving Score", true, [&](bool stopped, LCloudAuthResult auth) {
        if (!stopped && auth == LCloudAuthTestFailed)
            LAlert::DisplayOkError(pView,
                                   "Duveziz is unable to connect with your cloud service right now. Please try "
                                   "again later. You may need to log out of your cloud account first.",
                                   "Upload Failed");
    });
    if (!connected)
        return;

    LMacWindow::SetWindowFocusNoTop(pView);
    // The list of types ends with a null pointer.
    static const char* const kTypes[] = {".mvd", nullptr};
    char remote[kLCloudPathSize] = {};
    char name[260];
    LFile::_GetFileFromPath(name, local);
    LCloudExplorerUpload browser(cloud, "Choose a location to upload to", "/");
    browser.ppszFileTypes = kTypes;
    browser.pszResultPath = remote;
    browser.pszFileName = name;
    // The browser writes its choice into remote, which starts out empty; a browser that closes
    // with it still empty counts as cancelled.
    if (!browser.Open(pView, "Settings") || !remote[0])
        return;

    int result;
    {
        // Scoped so that the progress object is gone before the alerts about the result open.
        LProcessDialogRunInterface progress("Saving score...", pView);
        result = cloud.UploadFile(progress, remote, local, nullptr, true, nullptr);
    }
    if (result != LProcessResultDone) {
        LAlert::DisplayOkInfo(pView, "Upload to cloud service failed", "Upload Failed");
        LAppUsageStatsFailed("CloudUp", "");
        return;
    }
    LAlert::DisplayOkInfo(pView, "Your score was successfully uploaded", "Upload completed");
    LAppUsageStatsSuccess("CloudUp");
}

// Runs sign-in, choice of a remote score, choice of a local path, transfer and load, in that
// order. The existing local file is not touched until the transfer has succeeded.
void MainDialog::DownloadFromCloud(LCloud& cloud)
{
    // A failed connection shows no alert here; it is only counted, with a stop told apart from a
    // refusal.
    const bool connected = MVCloudConnect(cloud, pView, "Downloading...", false, [](bool stopped, LCloudAuthResult) {
        LAppUsageStatsFailed("CloudDn", stopped ? "User canceled" : "Couldn't authorize");
    });
    if (!connected)
        return;

    LCloudExplorerDownload browser(cloud, "Choose a score to download", "/");
    browser.bMultiSelect = true;
    if (!browser.Open(pView, "Settings"))
        return;

    const LCloudFile* chosen = nullptr;
    LCloudExplorerDownloadFileIterator it(browser);
    // Several files may be selected, but the first native one is taken and the rest are ignored:
    // from a.pdf, b.mvd and c.mvd, b.mvd is loaded. The pointer kept in chosen was reached through
    // the browser, so the browser has to stay in scope until the transfer has used it.
    for (; it.nIndex >= 0 && uint64_t(it.nIndex) < browser.nSelectedCount && !chosen; ++it.nIndex) {
        it.IterateToSelected();
        if (!it.pCurrent)
            break;
        if (MVCloudIsNative(it.pCurrent->szPath))
            chosen = it.pCurrent;
    }
    if (!chosen) {
        LAlert alert(pView, "The selected item is not a Duveziz file. No new score loaded.", "Download Error");
        alert.SetKind(kLAlertError);
        alert.SetButtonText(0, "OK");
        alert.Run();
        return;
    }

    char folder[260];
    if (!LUserSettingGetString("Settings", "DefaultFolder", "", folder))
        folder[0] = 0;
    // An unset or empty setting falls back to the documents folder.
    if (!folder[0])
        LFile::GetUserDocumentsFolder(folder);
    char name[260];
    // A remote name that cannot be turned into a local one is replaced by a plain default, so the
    // save dialog still has a name to suggest.
    if (!LFile::PreprocessName(chosen->szName, name))
        std::snprintf(name, sizeof name, "%s", "Filename");
    char path[260];
    if (!LFile::_MakeFilePath(path, folder, name, ""))
        path[0] = 0;
    if (!LFile::BrowseSaveFilePathOverwrite(pView, path, "Choose a location to save the score", folder,
                                            szFileTypeFilter, "mvd"))
        return;

    // Downloaded beside the target and put in its place only when whole, so
    // that a failed transfer leaves the file the user chose to replace.
    char target[260], partName[260], part[260];
    LFile::_GetFolderFromPath(target, path);
    LFile::_GetFileFromPath(name, path);
    // "Song.mvd" gives ".Song.mvd.download". The length check catches a name that the buffer would
    // cut; then no transfer starts and the result stays failed.
    const bool partNamed = std::snprintf(partName, sizeof partName, ".%s.download", name) < int(sizeof partName) &&
                           LFile::MakeUniqueOrderedFilePath(part, target, partName, "");
    int result = LProcessResultFailed;
    if (partNamed) {
        LProcessDialogRunInterface progress("Downloading...", pView);
        result = cloud.DownloadFile(progress, chosen->szPath, part, 0, nullptr);
    }
    // The move happens only after a complete transfer, and a move that fails makes the whole
    // download count as failed.
    if (result == LProcessResultDone && !LFile::MoveFile(part, path))
        result = LProcessResultFailed;
    // Clears away what a failed transfer or move left beside the target.
    if (partNamed)
        std::remove(part);
    if (result != LProcessResultDone) {
        LAlert::DisplayOkError(pView, "Download Failed", "Download Error");
        LAppUsageStatsFailed("CloudDn", "Score file download failed");
        return;
    }
    Load(path);
    char loadedFolder[260];
    // The folder is remembered only once a download has come through; the next download reads it
    // back as its starting folder.
    if (LFile::_GetFolderFromPath(loadedFolder, path) && loadedFolder[0])
        LUserSettingSetString("Settings", "DefaultFolder", loadedFolder);
    SaveSession();
}
