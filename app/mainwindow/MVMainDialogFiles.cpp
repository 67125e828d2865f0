// The main window's document commands: new blank scores, the open panel,
// saving and saving under a new name, and closing a score or every score
// with the question about unsaved changes.

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVMainDialogDocuments.h"
#include "app/mainwindow/MainDialog.h"
#include "app/mainwindow/MVMainDialogSession.h"
#include "app/model/MVBar.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "library/core/LCharsets.h"
#include "library/core/LFile.h"
#include "library/core/LSandboxBookmarks.h"
#include "library/core/LSettings.h"
#include "library/core/LStringList.h"
#include "app/mainwindow/MVFileTypeFilters.h"
#include "app/mainwindow/MVMainDialogMembers.h"
#include "mac/dialogs/LAlert.h"
#include "mac/dialogs/LFileLowDiskSpaceDialog.h"

namespace {

// With the score's tab name: a window of several scores asks of each.
constexpr const char* kMVFilesCloseQuestion = "Save score \"%s\" before closing?";
constexpr const char* kMVFilesCloseCaption = "Duveziz Music Notation Editor";
// What Export answers for an extension it does not write.
constexpr int kMVFilesExportUnknownFormat = int(0x80010001u);
// The open panel hands over at most this many files.
constexpr uint64_t kMVFilesOpenMax = 255;

// "DefaultFolder", else the user's documents.
void MVFilesDefaultFolder(char* folder)
{
    LUserSettingGetString("Settings", "DefaultFolder", "", folder);
    if (!folder[0])
        LFile::GetUserDocumentsFolder(folder);
}

void MVFilesStoreDefaultFolder(const char* path)
{
    char folder[260];
    if (LFile::_GetFolderFromPath(folder, path) && folder[0])
        LUserSettingSetString("Settings", "DefaultFolder", folder);
}

bool MVFilesExtensionIsNative(const char* path)
{
    char extension[260];
    LFile::_GetFileExtensionFromPath(extension, path);
    return strcasecmp(extension, ".mvd") == 0;
}

// The ribbon's tip that the score has no unsaved change, while the ribbon
// shows its second tab.
void MVFilesNothingToSave(MainDialog& main, int item)
{
    if (main.GetCurrentTab() != 1)
        return;
    std::snprintf(main.szRibbonTip, sizeof main.szRibbonTip, "%s", "There is nothing to save.");
    if (!main.GetRootView())
        return;
    main.TabbedToolBarBubbleTipRun(item, main.szRibbonTip, nullptr);
    main.TimerSet(9, 2000);
}

// Save at closing: a score without a native file gets a name in the native
// format only, since an export would count as saved and its edits would
// go with the window.
bool MVFilesSaveBeforeClosing(MainDialog& main)
{
    MVScoreWindow* window = main.pFocusedScoreWindow;
    if (window && window->GetScore() && !window->GetScore()->bUnmodified &&
        !MVFilesExtensionIsNative(window->GetScore()->szFilePath))
        return main.CmSaveAs(true);
    return main.CmSave();
}

void MVFilesUnknownFormat(PView* parent)
{
    LAlert alert(parent, "The specified file format is not recognized.", "Error in exporting file");
    alert.SetKind(kLAlertError);
    alert.Run();
}

// The alert of a chosen file that is not there.
void MVFilesReportMissing(PView* parent, const char* path)
{
    char text[600];
    std::snprintf(text, sizeof text, "The File %s is not valid. Please choose another file.", path);
    LAlert alert(parent, text, "File does not exist");
    alert.SetKind(kLAlertError);
    alert.Run();
}

// The single-file import panels: the chosen path, or false when the panel
// was cancelled.
bool MVFilesBrowseImport(MainDialog& main, char* path, const char* title, const char* filter, const char* extension)
{
    char folder[260];
    MVFilesDefaultFolder(folder);
    path[0] = 0;
    int64_t group = 0;
    return LFile::BrowseReadFilePath(main.pView, path, title, folder, filter, extension, "Import", &group) && path[0];
}

// The question before a modified score goes; false keeps it. A save that
// leaves the score modified (a failed or declined save) keeps it too, so
// its changes are never dropped unasked.
bool MVFilesMayClose(MainDialog& main, MVScoreWindow& window)
{
    MVScore* score = window.GetScore();
    if (!score || score->bUnmodified)
        return true;
    const char* name = "";
    for (LTab* tab = main.tabBar.GetTabs().GetHead(); tab; tab = tab->next)
        if (tab->dataTag == reinterpret_cast<unsigned long>(&window))
            name = tab->caption;
    char question[400];
    if (*name)
        std::snprintf(question, sizeof question, kMVFilesCloseQuestion, name);
    else
        std::snprintf(question, sizeof question, "Save score before closing?");
    LAlert alert(main.pView, question, kMVFilesCloseCaption);
    alert.SetKind(kLAlertInformation);
    alert.SetButtonText(0, "Save");
    alert.SetButtonText(1, "Cancel");
    alert.SetButtonText(2, "Don't Save");
    switch (alert.Run()) {
    case 1:
        return MVFilesSaveBeforeClosing(main) && score->bUnmodified;
    case 3:
        window.view.AutoSaveDelete();
        return true;
    default:
        return false;
    }
}

} // namespace

bool MVScoreIsImported(const MVScore& score)
{
    return score.szFilePath[0] && !MVFilesExtensionIsNative(score.szFilePath);
}

void MainDialog::CmNew(bool wizard, MVStaffType type, const LSizedArray<MVClefType>* clefs)
{
    MVScoreWindow* window = NewScoreWindow();
    MVScore& score = *window->GetScore();
    if (wizard) {
        // The wizard builds the score; a cancel or a template that could
        // not be made leaves no tab behind.
        if (!MVOpenNewScoreWizard(pView, &score)) {
            CloseScoreWindow(window);
            UpdateScoreWindow();
            return;
        }
        clefs = nullptr;
        // The tab goes by the title the wizard was given until the score
        // has a file.
        char name[260];
        if (LFile::PreprocessName(score.title.text.GetString(), name))
            if (LTab* tab = tabBar.GetTabWithDataTag(reinterpret_cast<unsigned long>(window))) {
                tabBar.SetTabText(*tab, name);
                UpdateTabsSuperscript();
            }
    } else {
        InitEmptyScore(score, type);
    }
    if (clefs) {
        const uint64_t n = clefs->Get() ? clefs->GetSize() : 0;
        MVPart* part = score.parts.GetHead();
        for (uint64_t i = 1; i < n && part; ++i)
            score.AttachStave(MVScore::CreateStave(MVStaffTypeStandard, 5), part, kMVIndexNone, nullptr, nullptr);
        for (uint64_t i = 0; i < n; ++i)
            if (MVCell* cell = score.GetCell(0, uint32_t(i)))
                score.SetClef(cell, (*clefs)[i], false, nullptr);
        score.CommitChange();
        // Untouched, it counts as unchanged like any other new score.
        score.bUnmodified = true;
    }
    window->view.UpdateScene();
    // The view has its size once its window is on screen: the page-width
    // zoom follows the focus.
    SetFocusedScore(window);
    if (pFocusedScoreWindow != window)
        return;
    MVZoomToPageWidth(window->view, score);
    UpdateScoreWindow();
    SaveSession();

    if (const MVStave* first = score.GetStave(0)) {
        int* counter = nullptr;
        const char* key = nullptr;
        switch (first->staffType) {
        case MVStaffTypeStandard:
            counter = &nStandardScoreOpen, key = "StandardScoreOpen";
            break;
        case MVStaffTypeTablature:
            counter = &nTablatureScoreOpen, key = "TablatureScoreOpen";
            break;
        case MVStaffTypePercussion:
            counter = &nDrumScoreOpen, key = "DrumScoreOpen";
            break;
        case MVStaffTypeNumbered:
            counter = &nNumberedScoreOpen, key = "NumberedScoreOpen";
            break;
        }
        if (counter) {
            ++*counter;
            char text[16];
            std::snprintf(text, sizeof text, "%d", *counter);
            LUserSettingSetString("Settings", key, text);
        }
        if (first->staffType == MVStaffTypeTablature && first->instrument != 24)
            score.GetStave(0)->instrument = 24;
    }
    char value[260];
    LUserSettingGetString("Settings", "AutoBeamMode", "", value);
    window->view.bAutoBeam = value[0] != '0';
}

bool MainDialog::CmOpen()
{
    char folder[260];
    MVFilesDefaultFolder(folder);
    LStringLongTemplate<char> filter;
    AppendFilter(filter, szFileTypeFilterOpenMusicXMLTest);
    AppendFilter(filter, szFileTypeFilterImage);
    AppendFilter(filter, szFileTypeFilterAllFiles);

    LStringListTemplate<char> paths;
    int64_t group = 0;
    if (!LFile::BrowseMultipleReadFiles(pView, paths, "Open Files", folder, filter.GetString(), "mvd;mid;musicxml", nullptr,
                                        &group))
        return false;
    bool loaded = false;
    const uint64_t count = paths.GetCount() < kMVFilesOpenMax ? paths.GetCount() : kMVFilesOpenMax;
    for (uint64_t i = 0; i < count; ++i) {
        const char* path = paths[i];
        if (!path || !*path)
            continue;
        if (LFile::TestFileExists(path)) {
            Load(path);
            loaded = true;
            MVFilesStoreDefaultFolder(path);
            SaveSession();
        } else {
            MVFilesReportMissing(pView, path);
        }
    }
    return loaded;
}

void MainDialog::CmImportMusicXML()
{
    char path[260];
    if (MVFilesBrowseImport(*this, path, "Import MusicXML", szFileTypeFilterMusicXMLImport, ".mxl;.musicxml")) {
        if (!LFile::TestFileExists(path)) {
            MVFilesReportMissing(pView, path);
            return;
        }
        LoadMusicXML(path, true);
        MVFilesStoreDefaultFolder(path);
    }
    SaveSession();
}

void MainDialog::CmImportImage()
{
    char path[260];
    if (MVFilesBrowseImport(*this, path, "Import from image", szFileTypeFilterImage, ".png")) {
        if (!LFile::TestFileExists(path)) {
            MVFilesReportMissing(pView, path);
            return;
        }
        LoadImageFile(path);
        MVFilesStoreDefaultFolder(path);
    }
    SaveSession();
}

void MainDialog::CmAddImage()
{
    if (!pFocusedScoreWindow) {
        ShowDialogOpenScore("Image");
        return;
    }
    // Only the interest is recorded until the experiment's page exists.
    MVCallLog::Add("LUnderConstructionFeatureAttempted addimage");
    HideToolBarItem(2188, true);
}

bool MainDialog::CmSave()
{
    MVScoreWindow* window = pFocusedScoreWindow;
    if (!window || !window->GetScore()) {
        ShowTipOpenScore("Save", 1);
        return true;
    }
    if (window->GetScore()->bUnmodified && !MVScoreIsImported(*window->GetScore())) {
        MVFilesNothingToSave(*this, 1004);
        return true;
    }
    // Never saved, or imported from another format: a name is asked for.
    if (!MVFilesExtensionIsNative(window->GetScore()->szFilePath))
        return CmSaveAs(false);
    return Save(window);
}

bool MainDialog::CmSaveAs(bool nativeOnly)
{
    MVScoreWindow* window = pFocusedScoreWindow;
    if (!window || !window->GetScore())
        return true;
    const MVScore& score = *window->GetScore();

    char folder[260];
    MVFilesDefaultFolder(folder);
    char name[260] = {};
    if (MVFilesExtensionIsNative(score.szFilePath))
        LFile::_GetFileNameFromPath(name, score.szFilePath);
    else if (!LFile::PreprocessName(score.title.text.GetString(), name))
        name[0] = 0;
    // The panel proposes the name of this path, in its folder.
    char path[260] = {};
    if (name[0] && !LFile::_MakeFilePath(path, folder, name, ".mvd"))
        path[0] = 0;

    LStringLongTemplate<char> outputs;
    const char* filter = szFileTypeFilter;
    if (!nativeOnly) {
        GetAllOutputFilter(outputs);
        filter = outputs.GetString();
    }
    if (!LFile::BrowseSaveFilePathOverwrite(pView, path, "Save As", folder, filter, "mvd"))
        return false;

    char extension[260];
    LFile::_GetFileExtensionFromPath(extension, path);
    if (nativeOnly && extension[0] && strcasecmp(extension, ".mvd") != 0) {
        MVFilesUnknownFormat(pView);
        return false;
    }
    MVFilesStoreDefaultFolder(path);
    LSandboxBookmarkManager::AddFilePathToSettings(path, false, "SaveFilePath");
    if (strcasecmp(extension, ".mvd") == 0)
        return SaveAs(window, path);

    if (extension[0]) {
        const int result = Export(path);
        if (result != kMVFilesExportUnknownFormat)
            return result >= 0;
        // Native data never goes out under another format's name.
        MVFilesUnknownFormat(pView);
        return false;
    }
    // A name without an extension: the panel's question was answered
    // "Proceed Without An Extension", and the panel confirmed overwriting
    // that very name.
    return SaveAs(window, path);
}

void MainDialog::CmSaveScore()
{
    MVScoreWindow* window = pFocusedScoreWindow;
    if (!window || !window->GetScore()) {
        ShowTipOpenScore("Save", 1);
        return;
    }
    if (!window->GetScore()->bUnmodified || MVScoreIsImported(*window->GetScore())) {
        CmSave();
        return;
    }
    MVFilesNothingToSave(*this, 2172);
}

bool MainDialog::Save(MVScoreWindow* window)
{
    if (!window || !window->GetScore())
        return false;
    char before[sizeof window->GetScore()->szFilePath];
    utf8strlcpy(before, window->GetScore()->szFilePath, sizeof before);
    const bool saved = window->view.Save();
    // Another place chosen at the disk-space question: the session ties
    // the score to that file after a crash.
    if (std::strcmp(before, window->GetScore()->szFilePath) != 0)
        SaveSession();
    if (!saved)
        return false;
    char name[260];
    LFile::_GetFileNameFromPath(name, window->GetScore()->szFilePath);
    if (LTab* tab = tabBar.GetTabWithDataTag(reinterpret_cast<unsigned long>(window)))
        tabBar.SetTabText(*tab, name);
    UpdateTabsSuperscript();
    EnableControls();
    return true;
}

bool MainDialog::SaveAs(MVScoreWindow* window, const char* path)
{
    if (!window || !window->GetScore())
        return false;
    MVScore& score = *window->GetScore();
    if (!path) {
        score.szFilePath[0] = 0;
        return Save(window);
    }
    // A path cut to fit would name another file; the score keeps its
    // canonical path, so that opening the file again finds this window.
    char file[260];
    if (!MVCanonicalFilePath(path, file))
        return false;
    char before[sizeof score.szFilePath];
    utf8strlcpy(before, score.szFilePath, sizeof before);
    utf8strlcpy(score.szFilePath, file, sizeof score.szFilePath);
    const bool saved = Save(window);
    // The session names the score's new file, so that the next start (and
    // the recovery after a crash) ties the score to it; a failed save
    // leaves the score holding that path too.
    if (std::strcmp(before, score.szFilePath) != 0)
        SaveSession();
    if (!saved)
        return false;
    if (score.szFilePath[0])
        RecentFileListAdd(score.szFilePath);
    return true;
}

bool MainDialog::TestFileOverwritable(PView* parent, const char* path)
{
    if (!path || !*path)
        return false;
    if (!LFile::TestFileExists(path))
        return true;
    char text[600];
    std::snprintf(text, sizeof text, "File \"%s\" already exists. Do you want to overwrite it?", path);
    LAlert alert(parent, text, "File Already Exists");
    alert.SetStyle(kLAlertStyleWarning);
    alert.SetButtonText(0, "Overwrite");
    alert.SetButtonText(1, "Cancel");
    return alert.Run() == 1;
}

void MainDialog::CmClose()
{
    MVScoreWindow* window = pFocusedScoreWindow;
    if (!window)
        return;
    if (!MVFilesMayClose(*this, *window))
        return;
    CloseScoreWindow(window);
    SaveSession();
}

bool MainDialog::CmCancel()
{
    // A window left unfocused is asked about too, so that no change goes
    // unasked at quitting.
    for (;;) {
        MVScoreWindow* window = pFocusedScoreWindow ? pFocusedScoreWindow : scoreWindowPanel.GetFirst();
        if (!window)
            break;
        if (window != pFocusedScoreWindow) {
            SetFocusedScore(window);
            if (window != pFocusedScoreWindow)
                continue; // it had no pages and was closed
        }
        if (!MVFilesMayClose(*this, *window))
            return false;
        CloseScoreWindow(window);
        if (pFocusedScoreWindow == window)
            return false;
    }
    MVSessionCleanup();
    SaveSession();
    return true;
}

bool MainDialog::ExtractSingleFilter(char* out, const char* list, size_t length, const char* ext)
{
    constexpr size_t kOut = 260;
    out[0] = 0;
    if (!list || !ext)
        return false;
    size_t at = 0;
    // Pairs that lie whole inside the first length bytes.
    while (at < length && list[at]) {
        const char* description = list + at;
        const size_t dl = strnlen(description, length - at);
        if (at + dl >= length)
            return false;
        at += dl + 1;
        if (at >= length || !list[at])
            return false;
        const char* pattern = list + at;
        const size_t pl = strnlen(pattern, length - at);
        if (at + pl >= length)
            return false;
        at += pl + 1;
        if (pl < 1 || strcasecmp(pattern + 1, ext) != 0)
            continue;
        // Description, zero, pattern, zero, zero; the description gives
        // way, the pattern gets what is left.
        size_t d = dl < kOut - 3 ? dl : kOut - 3;
        size_t p = pl;
        if (d + 1 + p + 2 > kOut)
            p = kOut - 2 - d - 1;
        std::memcpy(out, description, d);
        out[d] = 0;
        std::memcpy(out + d + 1, pattern, p);
        out[d + 1 + p] = 0;
        out[d + 1 + p + 1] = 0;
        return true;
    }
    return false;
}

int MainDialog::CheckDiskSpaceEnough(PView* parent, const char* path, unsigned long size, char* newPath)
{
    if (!path || !*path)
        return 0;
    char folder[260];
    if (!LFile::_GetFolderFromPath(folder, path))
        return 0;
    if (!folder[0])
        std::strcpy(folder, ".");
    int answer = 1;
    // A target moved to another volume is the caller's to use from then
    // on, also when room was made there by trying again.
    bool moved = false;
    for (;;) {
        const uint64_t room = pDriveFreeSpaceBytes ? pDriveFreeSpaceBytes(folder) : LFile::GetDriveFreeSpaceBytes(folder);
        if (room >= uint64_t(size))
            break;
        // Without a buffer for it, no other place can be offered.
        answer = newPath ? LFileLowDiskSpaceDialogOpen(parent, folder, nullptr, nullptr)
                         : LFileLowDiskSpaceNoRelocateDialogOpen(parent, folder, nullptr, nullptr);
        if (answer == 0)
            return 0;
        if (answer != 3 || !newPath)
            continue;
        char extension[260];
        LFile::_GetFileExtensionFromPath(extension, path);
        LStringLongTemplate<char> outputs;
        GetAllOutputFilter(outputs);
        char filter[260];
        if (!ExtractSingleFilter(filter, outputs.GetString(), outputs.GetLength() + 1, extension)) {
            // " " and "*" + the extension, each with its zero, and the end.
            std::memset(filter, 0, sizeof filter);
            filter[0] = ' ';
            filter[2] = '*';
            const size_t n = strnlen(extension, sizeof filter - 5);
            std::memcpy(filter + 3, extension, n);
        }
        char chosen[260];
        utf8strlcpy(chosen, path, sizeof chosen);
        const char* bare = extension[0] == '.' ? extension + 1 : extension;
        if (!LFile::BrowseSaveFilePath(parent, chosen, "Choose another target file", folder, filter, bare))
            return 0;
        std::memcpy(newPath, chosen, sizeof chosen);
        moved = true;
        if (!LFile::_GetFolderFromPath(folder, newPath))
            return 0;
        if (!folder[0])
            std::strcpy(folder, ".");
    }
    return moved ? 3 : answer;
}
