#pragma once

#include <cstdint>
#include <sys/types.h>

#include "library/core/LDebugObject.h"
#include "library/core/LProcess.h"

class PView;
template <class T>
class LStringListTemplate;

// The options of LFile::BrowseFolder.
struct LBrowseFolderFlags {
    // The user may create a new folder in the panel.
    bool newFolder = true;
};

// The library's file-system functions.
//
// Paths are zero-terminated UTF-8 texts; every output is a caller buffer
// of 260 bytes that receives at most 259 bytes, cut at a character
// boundary. A function that had to cut a path says so (false) and no file
// operation ever acts on a cut path. Taking paths apart counts '/' and '\'
// as separators; building them inserts '/'.
//
// Folders map to the XDG folders:
//   user data      $XDG_DATA_HOME (default ~/.local/share)
//   app data       <user data>/Duveziz, private (0700), as is all below it
//   app config     $XDG_CONFIG_HOME/Duveziz (default ~/.config/Duveziz)
//   temporary      $XDG_CACHE_HOME/Duveziz (default ~/.cache/Duveziz)
//   music ...      the XDG user folders of $XDG_CONFIG_HOME/user-dirs.dirs,
//                  else ~/Music, ~/Pictures, ~/Documents
// Folders that hold our own data are created 0700; the user's own folders
// (music, pictures, documents) with 0777 less the umask.
//
// The bundle is the folder of the running executable. Its resources (the
// shipped data) are the folder "data" beside the executable when there is
// one (a build tree or a self-contained install), else /usr/share/duveziz.
class LFile {
public:
    class FolderIterator;
    class FolderIteratorAllFiles;

    // The special folder kinds of GetUserSpecialFolder.
    enum SpecialFolder {
        kApplicationSupport,
        kCaches,
        kConfiguration,
        kMusic,
        kPictures,
        kDocuments,
    };

    // --- Path text (no file-system access) ---

    // folder + '/' (unless folder is empty or ends with a separator) + name
    // + ext. out may be the folder's buffer. False when it was cut.
    static bool _MakeFilePath(char* out, const char* folder, const char* name, const char* ext);
    // The first of folder/name.ext, folder/name_0.ext, name_1 ... that names
    // no entry (a dangling link counts as taken). False, with out empty,
    // when the path would be cut or no free name was found.
    static bool MakeUniqueOrderedFilePath(char* out, const char* folder, const char* name,
                                          const char* ext);
    // Replaces the extension of the last component by ext (which carries
    // its dot), or appends it. False when cut.
    static bool _ApplyNewFileExtension(char* out, const char* path, const char* ext);
    // The text before the last separator; "/" for a file in the root;
    // empty when there is no separator.
    static bool _GetFolderFromPath(char* out, const char* path);
    // The text up to the first separator from the third character on
    // (//server/share gives //server, /Users/x gives /Users).
    static bool _GetBaseFolderFromPath(char* out, const char* path);
    // The last component; returns its length.
    static uint64_t _GetFileFromPath(char* out, const char* path);
    // Extension (dot included) and name of the last component. A dot in
    // the component's first position does not start an extension, so
    // name + extension always give the component.
    static bool _GetFileExtensionFromPath(char* out, const char* path);
    static bool _GetFileNameFromPath(char* out, const char* path);
    // name + ext when name is absolute (leading separator, or ':' in its
    // first component); otherwise name taken against base, leading ./ and
    // ../ resolved. False when cut.
    static bool MakeAbsoluteFilePath(char* out, const char* base, const char* name,
                                     const char* ext);
    // A name fit for a file: no control characters, ':', '\' or '/', no
    // leading dots; false when nothing is left.
    static bool PreprocessName(const char* in, char* out);
    // Puts '\' before every '"', '`', '$' and '\', the characters a shell
    // reads specially between double quotes, so that the result between
    // double quotes is one literal argument; an escape pair is never split
    // by the cut. False when cut.
    static bool EscapeFilePath(const char* in, char* out);
    // Shortens text to n characters for display, "..." in the middle.
    static void CompactFilePath(char* out, const char* in, uint64_t n);
    // Whole-name wildcard match, '?' one character, '*' any run; case
    // sensitive.
    static bool IsMatch(const char* pattern, const char* name);
    // ".", ".." and the "__MACOSX" metadata folders of archives.
    static bool IsDotFolderOrMetadata(const char* name);

    // --- Tests and sizes ---

    // True when the path names something reachable (links followed).
    static bool TestFileExists(const char* path);
    // The same test: true for any existing path, folder or not.
    static bool TestFolderExists(const char* path);
    // True only when another holder has the file exclusively locked.
    static bool TestFileShareWriteBlocked(const char* path);
    // 0 when the file cannot be examined.
    static uint64_t GetFileSizeBytes64(const char* path);
    // Space available to the user on the path's volume ("/" when the path
    // is not an existing folder); 0 when unknown.
    static uint64_t GetDriveFreeSpaceBytes(const char* path);
    static uint64_t GetDriveFreeSpaceKB64(const char* path);

    // --- Creating, copying, moving ---

    // Creates the folder and its missing parents with mode (less the
    // umask). True when the path is a folder afterwards.
    static bool CreateFolderTree(const char* path, mode_t mode = 0777);
    // Copies a file (a link as a link) with its data, permissions, times
    // and extended attributes, through a temporary file beside the target
    // that then replaces it in one step: the target is never half-written.
    static bool CopyFile(const char* from, const char* to);
    // Renames; across file systems copies and deletes the source only when
    // the copy succeeded.
    static bool MoveFile(const char* from, const char* to);
    // Every byte to the descriptor, through short writes and signals;
    // false on an error.
    static bool WriteAll(int fd, const void* data, uint64_t count);

    // --- Folders ---
    // Each fills a 260-byte buffer with an existing folder, creating it when
    // missing; false with out empty when that cannot be done.

    // The XDG folder of a kind; fallback is the home-relative default used
    // when the environment names none.
    static bool GetUserSpecialFolder(char* out, SpecialFolder kind, const char* fallback);
    static bool GetUserDataFolder(char* out);
    static bool GetUserDataFolderApp(char* out);
    static bool GetUserDataFolderApp(char* out, const char* unused);
    static bool GetUserDataFolderAppSubFolder(const char* name, char* out);
    static bool GetUserConfigFolderApp(char* out);
    static bool GetSharedDataFolderApp(char* out);
    static bool GetSharedDataFolderAppSubFolder(const char* name, char* out);
    static bool GetTempFolder(char* out);
    static bool GetUserMusicFolder(char* out);
    static bool GetUserPicturesFolder(char* out);
    static bool GetUserDocumentsFolder(char* out);
    // The home folder of the user database entry; empty when none. Never
    // created.
    static bool GetUserFolderNonSandboxed(char* out);
    // The "help" folder of the bundle's resources; never created.
    static bool GetHelpFolder(char* out);
    static bool GetProgramFolderApp(char* out);

    // --- Sandbox paths ---
    // Without a sandbox the container is the home folder ($HOME).

    // True when the path lies in the home folder (whole components).
    static bool IsPathInSandbox(const char* path);
    // The real path outside the home folder that path reaches through a
    // link; false with out empty when there is none.
    static bool MakeNonSandboxedFilePath(char* out, const char* path);

    // --- Folder trees (LFolder.cpp) ---
    // None of these follows a symbolic link: a link is removed itself.

    // Deletes the folder and everything in it; false for an empty path or
    // when the folder stays.
    static bool DeleteFolderTreeAlways(const char* path);
    // DeleteFolderContents, then the folder: its result when not 0, else 0
    // when the folder was removed, else 2.
    static LProcessResult DeleteFolderTree(LProcessInterface& pi, const char* path, uint64_t age);
    // Deletes the files not changed within the last age seconds (0: all
    // not dated in the future), in subfolders too, and the subfolders that
    // become empty. 0 done, 1 stopped, 2 when the folder is missing.
    static LProcessResult DeleteFolderContents(LProcessInterface& pi, const char* path,
                                               uint64_t age);
    // Deletes the folder's entries that are not folders, then the folder;
    // true when the folder was removed.
    static bool DeleteFolderAndFiles(const char* path);
    // Gives the path itself (not what is below it) the widest mode the
    // user's umask allows; a link is left alone.
    static bool SetFolderSecurityAllAccess(const char* path);

    // --- File dialogs (LFileDialogs.cpp) ---
    // Modal panels over the view's window. The filter is a type list of
    // LFileDialogs.h; groups are 1-based. Every chosen path is registered
    // with the sandbox bookmark manager. Cancel returns false and changes
    // none of the caller's buffers; so does a chosen path that does not
    // fit 259 bytes.

    // One existing file; on OK folder (unless it is path's own buffer)
    // becomes the file's folder and group the chosen group. A group of 1
    // or more on entry is preselected, else the default extension's.
    static bool BrowseReadFilePath(PView* view, char* path, const char* title, char* folder, const char* filter,
                                   const char* defaultExtension, const char* prompt, int64_t* group,
                                   const char* unused = nullptr);
    static bool BrowseMultipleReadFiles(PView* view, LStringListTemplate<char>& paths, const char* title,
                                        char* folder, const char* filter, const char* defaultExtension,
                                        const char* prompt, int64_t* group);
    // Several files, and folders when allowed; paths receives them in
    // order, folder the first one's folder.
    static bool BrowseMultipleRead(PView* view, LStringListTemplate<char>& paths, const char* title, char* folder,
                                   const char* filter, const char* defaultExtension, const char* prompt,
                                   int64_t* group, bool allowFolders);
    // One folder; starts in startFolder, else in path, else in Documents.
    static bool BrowseFolder(PView* view, char* path, const char* title, const LBrowseFolderFlags* flags,
                             const char* prompt, const char* startFolder);
    // A name to save under, proposed as path's name (or "Untitled") with
    // the default extension; a name without it is questioned. True when
    // a name was accepted and its folder exists; group gets the chosen
    // group (0 without a pop-up).
    static bool BrowseSaveFilePathOverwrite(PView* view, char* path, const char* title, char* folder,
                                            const char* filter, const char* defaultExtension, int64_t* group);
    static bool BrowseSaveFilePathOverwrite(PView* view, char* path, const char* title, char* folder,
                                            const char* filter, const char* defaultExtension);
    static bool BrowseSaveFilePath(PView* view, char* path, const char* title, char* folder, const char* filter,
                                   const char* defaultExtension);
    // Empties the user's trash (the XDG trash folder of the user data
    // folder: its "files" and "info"); true when it is empty afterwards.
    static bool RecycleBinEmpty(PView* view);
};

// The bundle's folders and executable, into buffers of size bytes (260
// unless told); false with an empty text when unknown or too long.
bool LGetBundleFolder(char* out, uint64_t size = 260);
bool LGetBundleExeFile(char* out, uint64_t size = 260);
bool LGetBundleResourcesFolder(char* out, uint64_t size = 260);
// The resources folder of the loaded bundle whose identifier is
// szBundleIdCurrent (registered with PBundleRegister).
bool LGetLangBundleResourcesFolder(char* out, uint64_t size = 260);
// That folder + "/resources".
bool LGetInstalledApplicationLXAResourcesFolder(char* out);

// The identifier of the language bundle the application runs with; filled
// at start-up from what the launcher hands over.
extern char szBundleIdCurrent[260];

// A fresh empty file "0XXXXXX" in the temporary folder, mode 0600; the path
// is empty when it could not be made. The file is left for the caller.
class LFileTempPath : public LDebugObject {
public:
    LFileTempPath();
    const char* GetPath() const { return m_path; }
    operator const char*() const { return m_path; }
    bool IsValid() const { return m_path[0] != 0; }

private:
    char m_path[260];
};

// An exclusive lock file beside a document: the document's path with the
// extension ".lck".
class LLockFile : public LDebugObject {
public:
    LLockFile();
    LLockFile(const LLockFile&) = delete;
    LLockFile& operator=(const LLockFile&) = delete;
    ~LLockFile();

    // Releases a lock held before, then takes the lock file of path. False
    // only when another holder has it; any other failure counts as success
    // without a lock, so documents on read-only volumes still open.
    bool Lock(const char* path);
    // Closes and deletes a held lock file.
    void Unlock();
    bool IsLocked() const { return m_fd != -1; }
    const char* GetPath() const { return m_path; }

private:
    int m_fd;
    char m_path[260];
};

// The reader of the user folders file ("user-dirs.dirs"): the value of key
// (KEY="$HOME/Music" or KEY="/abs/path", backslash escapes allowed, $HOME
// standing for home) into a 260-byte buffer; false (empty) when the key is
// not there or its value is no absolute path that fits. The text form
// reads the bytes as a file of them is read: at most 64 KiB, up to the
// first zero byte.
bool LFileParseUserDirs(char* out, const char* data, uint64_t size, const char* key, const char* home);
bool LFileReadUserDirs(char* out, const char* file, const char* key, const char* home);
