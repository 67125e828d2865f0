// Files that a drag's source only promises: a private folder receives
// them, a progress dialog waits until they are complete, and they are
// moved where the user chose without replacing anything there.
#include "mac/windows/LDragDrop.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "library/core/LFile.h"
#include "library/core/LProgram.h"
#include "library/core/LSettings.h"
#include "mac/dialogs/LAlertChoice.h"
#include "platform/windows/PDragging.h"
#include "platform/windows/PPasteboard.h"
#include "platform/core/PURL.h"

namespace {

// One record serves the whole process, because one drag can be asked for its files more than once.
// The sequence number decides whether the folder, the cached paths and the cancel answer still
// belong to the drag at hand.
struct LPromiseState {
    uint64_t dragInfoCached = 0; // the sequence number of the drag; 0 none
    // Where the files of the last finished job ended up, after any move.
    LStringListTemplate<char> lslPathsCached;
    char szPromisedFilesFolder[260] = {};
    // Set when the user cancels the question or the job is stopped. Later calls for the same drag
    // then return 2 without asking again.
    bool bPasteCanceled = false;
};

LPromiseState& LPromise()
{
    // Created on first use and never deleted, so it stays usable while static objects are being
    // destroyed.
    static LPromiseState* state = new LPromiseState;
    return *state;
}

// Null until a runner is installed; LProcessDialogRun reports failure until then.
LProcessDialogRunner gLProcessDialogRunner = nullptr;
LFolderChooser gLFolderChooser = nullptr;
void* gLFolderChooserContext = nullptr;

// Deletes the folder and what it holds, never following a link: a link
// inside is removed, not what it points at.
void LPromiseDeleteTree(int parent, const char* name, int depth)
{
    // Each level keeps one directory open, so the limit bounds both the recursion and the
    // descriptors. Folders nested deeper stay, and their parents stay with them because they are
    // not empty.
    if (depth > 16)
        return;
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // The open also fails on a plain file or a link, and then the name itself is removed. For a
    // missing name the removal fails as well, which is ignored.
    if (fd < 0) {
        unlinkat(parent, name, 0);
        return;
    }
    // On success the stream owns the descriptor and closedir() closes it; only on failure must it
    // be closed by hand.
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return;
    }
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // Removal is tried first, so files and links go without being opened. Only the errors that
        // a directory gives lead to a descent. Names are resolved against the open directory, not
        // against a path that could change meanwhile.
        if (unlinkat(dirfd(dir), entry->d_name, 0) != 0 && (errno == EISDIR || errno == EPERM))
            LPromiseDeleteTree(dirfd(dir), entry->d_name, depth + 1);
    }
    closedir(dir);
    unlinkat(parent, name, AT_REMOVEDIR);
}

void LPromiseDeleteFolder(const char* folder)
{
    if (folder && *folder)
        LPromiseDeleteTree(AT_FDCWD, folder, 0);
}

// Forgets the remembered promise and its folder. The folder is left on
// disk: what it holds may be files the user took.
void LPromiseForget()
{
    // The cached paths and the cancel flag may stay: the zero number makes the next
    // LMacPasteBoardGetPromisedFilePaths call clear them.
    LPromiseState& s = LPromise();
    s.dragInfoCached = 0;
    s.szPromisedFilesFolder[0] = 0;
}

const char* LPromiseBaseName(const char* path)
{
    // The result points into the given path: "/a/b.txt" gives "b.txt", and a path without a slash
    // comes back whole. A trailing slash gives an empty name, which LPromiseNameIsSafe refuses.
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool LPromiseNameIsSafe(const char* name)
{
    // A separator or ".." would let the target lie outside the chosen folder.
    return name && *name && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 &&
           !std::strchr(name, '/');
}

// The next free name for the file in the folder.
bool LPromiseUniquePath(char* out, const char* folder, const char* name)
{
    char stem[260];
    std::snprintf(stem, sizeof stem, "%s", name);
    const char* ext = "";
    char extension[260] = {};
    char* dot = std::strrchr(stem, '.');
    // The split is at the last dot: "photo.tar.gz" becomes "photo.tar" and ".gz". A name whose
    // only dot comes first, such as ".profile", stays whole as the stem.
    if (dot && dot != stem) {
        // The extension must be copied out before the dot is overwritten, since both lie in the
        // same buffer.
        std::snprintf(extension, sizeof extension, "%s", dot);
        *dot = 0;
        ext = extension;
    }
    return LFile::MakeUniqueOrderedFilePath(out, folder, stem, ext);
}

// Copies a regular file into a new file (never an existing one); the
// source goes when the copy is complete. EEXIST when the target is taken.
int LPromiseCopyAcross(const char* source, const char* target)
{
    // Without O_NONBLOCK the open could hang on a named pipe. The type is then checked on the
    // opened file, so a swap after an earlier check by path makes no difference.
    const int in = open(source, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return errno;
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        return EINVAL;
    }
    // O_EXCL makes the check for an existing file and the creation one step. The mask passes on
    // the permission bits but no set-user-ID or similar bits.
    const int out = open(target, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        // Saved first, because close() may change errno.
        const int error = errno;
        close(in);
        return error;
    }
    char buffer[65536];
    int error = 0;
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0)
            break;
        // A write may take less than it was given. If 40000 of 65536 bytes go out, the next round
        // starts at offset 40000 with 25536 left.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                // A write of zero bytes counts as an error, or the loop might never end.
                error = w < 0 ? errno : EIO;
                break;
            }
            done += w;
        }
        if (error)
            break;
    }
    // The data must be on disk before the source, the only other copy, is deleted.
    if (!error && fsync(out) != 0)
        error = errno;
    // Closing can still report a failed write, but an earlier error is kept.
    if (close(out) != 0 && !error)
        error = errno;
    close(in);
    if (error) {
        // A partial target is removed and the source is left as it was, so the caller can report
        // the failure without losing data.
        unlink(target);
        return error;
    }
    unlink(source);
    return 0;
}

// Moves without ever replacing the target: 0, or the error (EEXIST when
// the name is taken).
int LPromiseMoveNoReplace(const char* source, const char* target)
{
    // The kernel tests and renames in one step; a separate test for the name would leave a gap in
    // which another file could take it.
    if (renameat2(AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
        return 0;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // A file system without the flag: a hard link fails on a taken name.
        if (link(source, target) == 0) {
            // Both names now mean the same file, so dropping the old one completes the move.
            unlink(source);
            return 0;
        }
        error = errno;
    }
    // A rename or link cannot cross file systems (EXDEV), and some file systems refuse hard links
    // (EPERM). Copying covers both.
    if (error == EXDEV || error == EPERM)
        return LPromiseCopyAcross(source, target);
    return error;
}

} // namespace

bool LPromisedFileMoveInto(LProcessInterface& process, const char* source, const char* folder, const char* name,
                           char* newPath)
{
    // Emptied first, so that every false return leaves an empty string.
    newPath[0] = 0;
    if (!source || !folder || !*folder || !LPromiseNameIsSafe(name)) {
        process.SetErrorF("Failed to move \"%s\" to \"%s\"", source ? source : "", folder ? folder : "");
        return false;
    }
    // Only a regular file moves: a link put in its place is refused.
    struct stat st;
    if (lstat(source, &st) != 0 || !S_ISREG(st.st_mode)) {
        process.SetErrorF("Failed to move \"%s\" to \"%s\"", source, folder);
        return false;
    }
    char target[260];
    if (!LFile::_MakeFilePath(target, folder, name, "")) {
        process.SetErrorF("Failed to move \"%s\" to \"%s\"", source, folder);
        return false;
    }
    // A unique name can be taken between its choice and the move, so a taken name leads to another
    // try. The limit keeps this from going on forever.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int error = LPromiseMoveNoReplace(source, target);
        if (error == 0) {
            std::snprintf(newPath, 260, "%s", target);
            return true;
        }
        // A different name helps only when the name was the problem.
        if (error != EEXIST)
            break;
        char unique[260];
        // Built from the original name and not from the last target, so that repeated tries do not
        // pile up suffixes.
        if (!LPromiseUniquePath(unique, folder, name))
            break;
        process.SetErrorF("\"%s\" already exists in the target folder. It will be renamed to \"%s\"", name, unique);
        std::snprintf(target, sizeof target, "%s", unique);
    }
    process.SetErrorF("Failed to move \"%s\" to \"%s\"", source, folder);
    return false;
}

// --- The job ------------------------------------------------------------------------------------

LMacPasteBoardGetPromisedFilePathsData::LMacPasteBoardGetPromisedFilePathsData(LStringListTemplate<char>&,
                                                                               const char* folder,
                                                                               unsigned long count,
                                                                               const char* destination)
    : m_count(count)
{
    std::snprintf(m_folder, sizeof m_folder, "%s", folder ? folder : "");
    // An empty destination tells Process to leave the files in the receiving folder.
    if (destination && *destination)
        std::snprintf(m_destination, sizeof m_destination, "%s", destination);
}

void LMacPasteBoardGetPromisedFilePathsData::ClearFiles()
{
    while (m_files) {
        // Read before the node is deleted. The list ends up null, so a second call, such as the
        // destructor's, does nothing.
        LPromisedFileNode* next = m_files->next;
        delete m_files;
        m_files = next;
    }
}

uint64_t LMacPasteBoardGetPromisedFilePathsData::GetFileCount() const
{
    uint64_t n = 0;
    for (const LPromisedFileNode* f = m_files; f; f = f->next)
        ++n;
    return n;
}

namespace {

// One look at the receiving folder; true when a file came or grew. Only
// regular files that nobody holds exclusively count: the source writes
// under an exclusive lock.
bool LPromiseScan(LProcessInterface& process, LMacPasteBoardGetPromisedFilePathsData& job, LPromisedFileNode*& files)
{
    // Files are only added to the list or raised in size here; one that vanishes from the folder
    // stays listed.
    bool changed = false;
    const int fd = open(job.GetFolder(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const int file = openat(dirfd(dir), entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (file < 0)
            continue;
        struct stat st;
        // The shared lock cannot be had while a writer holds the exclusive one. LOCK_NB makes the
        // scan skip such a file instead of waiting, and the next pass tries again. Closing the
        // file releases the lock.
        const bool counted = fstat(file, &st) == 0 && S_ISREG(st.st_mode) && flock(file, LOCK_SH | LOCK_NB) == 0;
        close(file);
        if (!counted)
            continue;
        char path[260];
        if (!LFile::_MakeFilePath(path, job.GetFolder(), entry->d_name, ""))
            continue;
        const uint64_t size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
        LPromisedFileNode* known = files;
        while (known && std::strcmp(known->path, path) != 0)
            known = known->next;
        if (known) {
            // A file seen with 100 bytes, then 250, then 250 again counts as changed in the first
            // two passes and as settled in the third.
            if (size > known->size) {
                known->size = size;
                changed = true;
            }
            continue;
        }
        auto* node = new LPromisedFileNode;
        std::snprintf(node->path, sizeof node->path, "%s", path);
        node->size = size;
        node->next = files;
        files = node;
        process.SetStatus(entry->d_name, 1);
        changed = true;
    }
    closedir(dir);
    return changed;
}

} // namespace

LProcessResult Process(LProcessInterface& process, LMacPasteBoardGetPromisedFilePathsData& job)
{
    job.ClearFiles();
    process.SetStatus("Waiting for files to be copied...", 0);
    while (!process.IsToStop()) {
        const bool changed = LPromiseScan(process, job, job.m_files);
        const uint64_t found = job.GetFileCount();
        // One pass without change is needed after the last file appeared. With two promised files
        // both found in pass 1, that pass still counts as changed, so pass 2 is the earliest to
        // finish. The test for found > 0 keeps an expected count of 0 from finishing on an empty
        // folder.
        if (found >= job.GetExpectedCount() && found > 0 && !changed) {
            if (job.GetDestination()[0]) {
                process.SetStatus("Moving files...", 0);
                for (LPromisedFileNode* f = job.m_files; f; f = f->next) {
                    char name[260];
                    // Copied, because the path it comes from is overwritten after a successful
                    // move while the name is still needed for the status.
                    std::snprintf(name, sizeof name, "%s", LPromiseBaseName(f->path));
                    char moved[260];
                    // After a failed move the node keeps its old path, so the file is still
                    // delivered from the receiving folder.
                    if (LPromisedFileMoveInto(process, f->path, job.GetDestination(), name, moved))
                        std::snprintf(f->path, sizeof f->path, "%s", moved);
                    process.SetStatus(name, 1);
                }
                // This removes only an empty folder, so files that could not be moved keep it in
                // place.
                rmdir(job.GetFolder());
            }
            return LProcessResultDone;
        }
        // The newest file may still be growing, so it is left out: 3 found of 4 expected shows
        // 0.5.
        if (found > 1 && job.GetExpectedCount() > 0)
            process.SetProgress(static_cast<double>(found - 1) / static_cast<double>(job.GetExpectedCount()));
        process.ProcessWait(1000);
    }
    // A stop is noticed only between passes, so a move phase once begun runs to its end. Here the
    // list is emptied along with the folder, leaving no paths to deleted files.
    job.ClearFiles();
    LPromiseDeleteFolder(job.GetFolder());
    return LProcessResultStopped;
}

// The previous runner is returned so that a caller can put it back; null uninstalls.
LProcessDialogRunner LProcessDialogSetRunner(LProcessDialogRunner runner)
{
    LProcessDialogRunner previous = gLProcessDialogRunner;
    gLProcessDialogRunner = runner;
    return previous;
}

LProcessResult LProcessDialogRun(PView* view, const char* title, LProcessResult (*run)(LProcessInterface&, void*),
                                 void* context)
{
    if (!gLProcessDialogRunner || !run)
        return LProcessResultFailed;
    return gLProcessDialogRunner(view, title, run, context);
}

// Only the previous chooser is returned, not its context, so a caller who wants to restore both
// must keep the context itself.
LFolderChooser LDragDropSetFolderChooser(LFolderChooser chooser, void* context)
{
    LFolderChooser previous = gLFolderChooser;
    gLFolderChooser = chooser;
    gLFolderChooserContext = context;
    return previous;
}

// --- Getting the promised paths -------------------------------------------------------------------

const char* LMacPasteBoardGetPromisedFilesFolder() { return LPromise().szPromisedFilesFolder; }

void LMacPasteBoardResetPromise()
{
    LPromiseState& s = LPromise();
    // Must come before LPromiseForget, which empties the folder path.
    LPromiseDeleteFolder(s.szPromisedFilesFolder);
    LPromiseForget();
    s.lslPathsCached.Clear();
    s.bPasteCanceled = false;
}

// First the promised items are counted, then the source is given a folder once per drag, and then
// the data is requested. After that the call either returns the promised path at once or asks the
// user and runs the waiting job.
int LMacPasteBoardGetPromisedFilePaths(PDraggingInfo* info, PView* view, bool copyFiles,
                                       LStringListTemplate<char>& paths)
{
    LPromiseState& s = LPromise();
    if (s.dragInfoCached == 0) {
        s.szPromisedFilesFolder[0] = 0;
        s.lslPathsCached.Clear();
        s.bPasteCanceled = false;
    }
    paths.Clear();
    if (!info) {
        s.szPromisedFilesFolder[0] = 0;
        return 2;
    }
    PPasteboard* pasteboard = info->GetDraggingPasteboard();
    if (pasteboard)
        pasteboard->Synchronize();
    const size_t items = pasteboard ? pasteboard->GetItemCount() : 0;
    if (items == 0) {
        LPromiseForget();
        return 2;
    }
    unsigned long promised = 0;
    // Items are numbered from 1, their flavors from 0.
    for (size_t index = 1; index <= items; ++index) {
        const PPasteboard::ItemID item = pasteboard->GetItemIdentifier(index);
        const size_t flavors = pasteboard->GetItemFlavorCount(item);
        for (size_t i = 0; i < flavors; ++i) {
            const char* type = pasteboard->GetItemFlavorType(item, i);
            if (type && std::strcmp(type, kLDragTypePromiseItem) == 0) {
                // An item counts once however many flavors it has; the total becomes the number of
                // files the job waits for.
                ++promised;
                break;
            }
        }
    }
    if (promised == 0) {
        LPromiseForget();
        return 2;
    }

    if (info->GetDraggingSequenceNumber() != s.dragInfoCached) {
        // A fresh folder of our own for every drag: the source writes only
        // where nobody else can put or swap a file.
        s.szPromisedFilesFolder[0] = 0;
        char temp[260];
        char pattern[260];
        // mkdtemp() creates the folder and replaces the X characters in the pattern with its real
        // name.
        if (LFile::GetTempFolder(temp) && LFile::_MakeFilePath(pattern, temp, "0XXXXXX", "") && mkdtemp(pattern)) {
            if (chmod(pattern, 0700) == 0)
                std::snprintf(s.szPromisedFilesFolder, sizeof s.szPromisedFilesFolder, "%s", pattern);
            else
                rmdir(pattern);
        }
        // The location has to be set before the promised data is requested below, since that
        // request makes the source deliver.
        if (!pasteboard->SetPasteLocation(s.szPromisedFilesFolder))
            return 2;
        // Stored only once the location was accepted, so a failed attempt starts again with a new
        // folder on the next call.
        s.dragInfoCached = info->GetDraggingSequenceNumber();
        s.lslPathsCached.Clear();
        s.bPasteCanceled = false;
    } else if (s.bPasteCanceled) {
        return 2;
    }

    size_t length = 0;
    // When files are to be copied, only the presence of this data matters; its content is used
    // just for the path returned below.
    const unsigned char* bytes =
        pasteboard->GetItemFlavorData(pasteboard->GetItemIdentifier(1), kPPasteboardTypePromisedFileURL, &length);
    if (!bytes) {
        LPromiseForget();
        return 2;
    }

    if (!copyFiles) {
        LStringLongTemplate<char> text;
        // Data that is empty or too long leaves the text empty, which ends in the failure return
        // below.
        if (length > 0 && length <= 16384)
            text.Append(reinterpret_cast<const char*>(bytes), length);
        PRef<PURL> url = text.IsEmpty() ? PRef<PURL>() : PURLCreateWithString(text.GetString());
        const char* path = url ? PURLGetPath(url.Get()) : "";
        // 259 characters plus the closing zero fill the 260-byte path buffers used here.
        if (!*path || std::strlen(path) > 259) {
            LPromiseForget();
            return 2;
        }
        paths.Add(path);
        return 0;
    }

    // A repeated request for the same drag gets the earlier result without a dialog, but only
    // while every file is still there. If one of three is gone, the user is asked again.
    if (s.lslPathsCached.GetCount() > 0) {
        bool all = true;
        for (uint64_t i = 0; i < s.lslPathsCached.GetCount() && all; ++i)
            all = LFile::TestFileExists(s.lslPathsCached[i]);
        if (all) {
            for (uint64_t i = 0; i < s.lslPathsCached.GetCount(); ++i)
                paths.Add(s.lslPathsCached[i]);
            return 0;
        }
        paths.Clear();
    }

    char destination[260] = {};
    // Repeats only when the user backs out of the folder chooser; each other answer leaves the
    // loop or the function.
    for (;;) {
        char text[520];
        std::snprintf(text, sizeof text,
                      "The source application will copy the files to this folder:\r\n\"%s\"\r\n\r\nClick \"Copy\" to "
                      "proceed. You may optionally choose to move them to a different folder. Click \"Move to "
                      "folder\" to select the location for this.",
                      s.szPromisedFilesFolder);
        const int answer =
            LAlertChoose(view, "Source Application Destination Folder", text, "Copy", "Cancel", "Move to folder...");
        if (answer == 1)
            break;
        if (answer == 3) {
            char start[260];
            // The folder chosen last time is offered first, with the receiving folder as the
            // default.
            LUserSettingGetString("Settings", "PasteboardPromisedFilesDestinationFolder", s.szPromisedFilesFolder,
                                  start);
            char chosen[260] = {};
            if (gLFolderChooser &&
                gLFolderChooser(view, "Select Destination Folder", start, chosen, gLFolderChooserContext) &&
                chosen[0]) {
                LUserSettingSetString("Settings", "PasteboardPromisedFilesDestinationFolder", chosen);
                std::snprintf(destination, sizeof destination, "%s", chosen);
                break;
            }
            continue;
        }
        // Any answer other than 1 or 3 counts as cancel. The sequence number stays stored, so the
        // flag still applies when this drag asks again.
        LPromiseDeleteFolder(s.szPromisedFilesFolder);
        s.bPasteCanceled = true;
        return 1;
    }

    LStringListTemplate<char> unused;
    LMacPasteBoardGetPromisedFilePathsData job(unused, s.szPromisedFilesFolder, promised, destination);
    paths.Clear();
    // Cleared before the job runs, so a stopped or failed job leaves no old paths to be reused.
    s.lslPathsCached.Clear();
    const LProcessResult result = ProcessRunAsDialog(view, "Getting Files From Source Application", job);
    if (result == LProcessResultStopped)
        s.bPasteCanceled = true;
    if (result == LProcessResultDone) {
        // The list is newest first, so the paths come in the reverse of the order in which the
        // files were found.
        for (const LPromisedFileNode* f = job.GetFiles(); f; f = f->next) {
            paths.Add(f->path);
            s.lslPathsCached.Add(f->path);
        }
        const int show = LAlertChoose(view, "Successful Copy From Source Application",
                                      "Copying of files finished successfully. Would you like to see them in Finder?",
                                      "Show in Finder", "Cancel", nullptr);
        if (show == 1)
            LRevealInFinder(destination[0] ? destination : s.szPromisedFilesFolder);
    }
    // The result codes of the job match this function's own: 0 done, 1 stopped, 2 failed.
    return static_cast<int>(result);
}
