/*
 * Writes the open score windows to a chunked session file and reopens them from it. SaveSession
 * walks the windows into an MVSessionWriter, which fills a byte array, and puts that array on disk
 * in one go. LoadSession reads the bytes back, MVParseSession turns them into a list of entries,
 * and LoadSessionEntry asks the user about them one after another before the selected tab is
 * focused again. The writer must be finished before its bytes are used. The recent-files part at
 * the end also saves the session after it opens a file.
 */
#include "app/mainwindow/MVMainDialogSession.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "library/core/LFile.h"
#include "library/core/LFolder.h"
#include "library/core/LSandboxBookmarks.h"
#include "mac/dialogs/LAlert.h"
#include "platform/files/PTrash.h"

// --- The file ----------------------------------------------------------------------------

MVSessionWriter::MVSessionWriter(LSizedArray<unsigned char>& bytes) : m_stream(bytes)
{
    // m_ok latches the first failure: later steps test it before they write, so once it is false
    // nothing more is added.
    m_ok = m_writer.Open(m_stream, kMVSessionFileType, kMVSessionFileVersion);
}

bool MVSessionWriter::AddEntry(const char* scorePath, const char* autoSavePath)
{
    if (!m_ok)
        return false;
    // The container is written even when both paths are empty. Such an entry reads back as two
    // empty texts, and LoadSessionEntry does nothing for it.
    m_ok = m_writer.StartContainer(kMVSessionChunkEntry);
    if (m_ok && scorePath && *scorePath)
        m_ok = m_writer.WriteString(kMVSessionChunkScorePath, scorePath);
    if (m_ok && autoSavePath && *autoSavePath)
        m_ok = m_writer.WriteString(kMVSessionChunkAutoSavePath, autoSavePath);
    if (m_ok)
        m_ok = m_writer.EndContainer(kMVSessionChunkEntry);
    return m_ok;
}

bool MVSessionWriter::Finish(int32_t selected)
{
    if (m_ok)
        m_ok = m_writer.WriteInt(kMVSessionChunkSelected, selected);
    // Closing is done even after a failure, and its own result counts too: a file whose chunks all
    // went in still fails when Close does.
    const bool closed = m_writer.Close();
    m_stream.Close();
    m_ok = m_ok && closed;
    return m_ok;
}

bool MVParseSession(const void* data, uint64_t size, MVSessionContents& out)
{
    LInputStreamBuffer stream(data, size);
    LSDFReader<LInputStreamBuffer> reader;
    if (!reader.Open(stream, kMVSessionFileType))
        return false;
    for (LSDFReaderChunkIterator<LInputStreamBuffer> it(reader); it.IsValid(); it.StartNextChunk()) {
        if (it->GetID() == kMVSessionChunkSelected) {
            int32_t index = 0;
            // A chunk that cannot be read leaves nSelected as it was, so -1 stays if there was no
            // good one before.
            if (it->ReadInt(index))
                out.nSelected = index;
            continue;
        }
        if (it->GetID() != kMVSessionChunkEntry || !it->IsContainer()) {
            it->Skip();
            continue;
        }
        MVSessionEntry entry;
        bool refused = false;
        for (LSDFReaderChunkIterator<LInputStreamBuffer> sub(reader, it.GetChunk()); sub.IsValid();
             sub.StartNextChunk()) {
            // The read stands left of the || so that it still runs when an earlier path of this
            // entry was refused; the other way round, the chunk's bytes would be left unread.
            if (sub->GetID() == kMVSessionChunkScorePath)
                refused = !MVReadPathChunk(sub.GetChunk(), entry.szScorePath) || refused;
            else if (sub->GetID() == kMVSessionChunkAutoSavePath)
                refused = !MVReadPathChunk(sub.GetChunk(), entry.szAutoSavePath) || refused;
            else
                sub->Skip();
        }
        // A cut-short entry is as good as absent.
        if (!reader.IsHealthy())
            break;
        if (refused)
            continue;
        MVSessionEntry* kept = new (std::nothrow) MVSessionEntry(entry);
        // Out of memory ends the reading but not the load: the entries gathered so far are still
        // returned as a success.
        if (!kept)
            break;
        kept->next = nullptr;
        out.entries.AddTail(kept);
    }
    // The selected tab is written last, so a file cut short inside an entry comes back with
    // nSelected still -1, and LoadSession then picks no tab.
    return true;
}

bool MVSessionFilePath(char* path)
{
    // Emptied first, so that the caller finds an empty text when the folder cannot be had.
    path[0] = 0;
    char folder[260];
    return LFile::GetUserDataFolderAppSubFolder(kMVSessionFolder, folder) &&
           LFile::_MakeFilePath(path, folder, kMVSessionFileName, "");
}

bool MVSessionIsRegularFile(const char* path)
{
    struct stat st;
    return path && *path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Nothing here asks whether a window still uses one of the files, so call it only when no
// auto-save is wanted any more.
void MVSessionCleanup()
{
    char folder[260];
    if (!LFile::GetUserDataFolderAppSubFolder(kMVSessionFolder, folder))
        return;
    LFile::FolderIterator it;
    if (!it.Open(folder, "*.mvd"))
        return;
    // Open already stands on the first match, hence the test at the end of the loop.
    do {
        char path[260];
        if (!it.IsFolder() && it.GetFilePath(path))
            unlink(path);
    } while (it.Next());
}

// --- The main window's side ----------------------------------------------------------------

bool MainDialog::SaveSession(const char* path)
{
    if (!path || !*path)
        return false;
    LSizedArray<unsigned char> bytes;
    MVSessionWriter writer(bytes);
    for (MVScoreWindow* w = scoreWindowPanel.GetFirst(); w; w = w->pNext) {
        const MVScore* score = w->GetScore();
        const char* scorePath = score ? score->szFilePath : "";
        const char* autoSave = w->view.szAutoSavePath;
        char name[260];
        if (scorePath[0] && LFile::_GetFileFromPath(name, scorePath))
            LSandboxBookmarkManager::AddFilePathToSettings(scorePath, true, name);
        if (autoSave[0] && LFile::_GetFileFromPath(name, autoSave))
            LSandboxBookmarkManager::AddFilePathToSettings(autoSave, true, name);
        // The result can be ignored, since a failed entry also makes Finish return false and then
        // nothing is written to disk.
        writer.AddEntry(scorePath, autoSave);
    }
    if (!writer.Finish(tabBar.GetSelectedTabIndex()))
        return false;
    // In one step and private: a failed write keeps the last session whole.
    return LWriteFileAtomic(path, bytes.Get(), bytes.GetSize(), 0600);
}

namespace {

// The file name without its extension, for the questions.
void MVSessionDisplayName(char* out, const char* path)
{
    if (!LFile::_GetFileNameFromPath(out, path))
        std::snprintf(out, 260, "%s", path);
}

} // namespace

void MainDialog::LoadSessionEntry(const char* s, const char* a, MVSessionAnswers& answers)
{
    // 1. The auto-save file of a score edited when the program ended.
    if (a[0] && MVSessionIsRegularFile(a)) {
        char name[260];
        // A score that never had a file is asked about under the name of its auto-save file.
        MVSessionDisplayName(name, s[0] ? s : a);
        char text[700];
        std::snprintf(text, sizeof text, "An auto-save file for '%s' was found. Would you like to recover it?",
                      name);
        LAlert alert(pView, text, "Auto-Save File Found");
        alert.SetKind(kLAlertInformation);
        alert.SetButtonText(0, "Recover");
        alert.SetButtonText(1, "Discard");
        if (alert.Run() == 1) {
            // There is no sandbox here: every path may be opened, and a
            // score that never had a file comes back as an unsaved one.
            LoadAutoSave(a, s);
            return;
        }
        // Discarding puts the file in the trash and falls through to the score file's own
        // question, while recovering returns above, so the same score is not opened twice.
        if (LFile::TestFileExists(a))
            PMoveFileToTrash(a);
    }
    // 2. The score file that was open.
    if (!s[0] || LoadAlreadyLoaded(s, false) || !MVSessionIsRegularFile(s))
        return;
    // Only this second question is covered by the remembered answer; auto-save files are asked
    // about each time.
    if (answers.bSameForAll) {
        if (answers.bOpen)
            Load(s);
        return;
    }
    char text[700];
    std::snprintf(text, sizeof text, "The score file '%s' was not closed last time. Would you like to open it?", s);
    LAlertWithButtonTextAndCheckBox alert(pView, text, "Unclosed File");
    alert.SetKind(kLAlertInformation);
    alert.SetButtonText(0, "Open");
    alert.SetButtonText(1, "No");
    alert.SetCheckBox("Do the same action for other similar files", answers.bSameForAll);
    const int answer = alert.Run();
    // Kept whichever button was pressed: ticked together with "No", it leaves the remaining score
    // files closed without asking.
    answers.bSameForAll = alert.IsCheckBoxChecked();
    answers.bOpen = answer == 1;
    if (answers.bOpen)
        Load(s);
}

bool MainDialog::LoadSession(const char* path)
{
    if (!path || !*path || !LFile::TestFileExists(path))
        return false;
    LSizedArray<unsigned char> bytes;
    if (!MVReadSmallFile(path, kMVSessionMaxBytes, bytes))
        return false;
    MVSessionContents contents;
    if (!MVParseSession(bytes.Get(), bytes.GetSize(), contents))
        return false;
    // One record for the whole loop carries the answer from entry to entry and is gone when this
    // load ends.
    MVSessionAnswers answers;
    for (const MVSessionEntry* e = contents.entries.GetHead(); e; e = e->next)
        LoadSessionEntry(e->szScorePath, e->szAutoSavePath, answers);
    // The user may have declined some scores, so the saved index can lie past the tabs there are
    // now: 3 with two tabs open fails 3 < 2 and is skipped. Negative values are stopped before the
    // cast, which would make them huge.
    if (contents.nSelected >= 0 && uint64_t(contents.nSelected) < tabBar.GetTabs().GetCount())
        if (LTab* tab = tabBar.GetTabAtIndex(unsigned(contents.nSelected)))
            if (tab->dataTag)
                SetFocusedScore(reinterpret_cast<MVScoreWindow*>(tab->dataTag));
    return true;
}

bool MainDialog::LoadLastSession()
{
    char path[260];
    return MVSessionFilePath(path) && LoadSession(path);
}

bool MainDialog::SaveSession()
{
    char path[260];
    return MVSessionFilePath(path) && SaveSession(path);
}

// --- Recent files --------------------------------------------------------------------------

void MainDialog::MigrateRecentFiles()
{
    char first[260];
    if (LRecentFileList::RecentFileListGetEntry(0, first) && LFile::TestFileExists(first))
        return;
    MVLoadRecentFiles(recentFiles);
    if (recentFiles.IsEmpty())
        return;
    for (const MVRecentFile* r = recentFiles.GetHead(); r; r = r->next)
        if (r->szPath[0])
            RecentFileListAdd(r->szPath);
    // Emptied and saved, so that the next start finds nothing left to move.
    recentFiles.Clear();
    MVSaveRecentFiles(recentFiles);
}

void MainDialog::OpenRecentFile(int n)
{
    int i = 0;
    for (const MVRecentFile* r = recentFiles.GetHead(); r; r = r->next, ++i)
        if (i == n) {
            // Load gets a copy, so the path stays valid whatever loading does to the list; r is
            // not used again after it. An n outside the list opens nothing.
            char path[260];
            std::memcpy(path, r->szPath, sizeof path);
            Load(path);
            SaveSession();
            return;
        }
}
