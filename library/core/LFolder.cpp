#include "library/core/LFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library/core/LProcess.h"
#include "library/core/LString.h"
#include "platform/core/PClock.h"

namespace {

// Deeper trees are left standing rather than risking the stack and the
// process's descriptors on them.
constexpr int kLFolderDepthLimit = 200;

bool LFolderIsDot(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Opens a folder without following a link in its last component (a
// trailing slash would make the system follow it, so it goes first).
int LFolderOpen(const char* path)
{
    if (!path || !*path)
        return -1;
    LStringLongTemplate<char> copy(path);
    char* p = copy.GetBuffer();
    if (!p)
        return -1;
    uint64_t n = copy.GetLength();
    while (n > 1 && p[n - 1] == '/')
        p[--n] = 0;
    return open(p, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// rmdir of the path as given to LFolderOpen.
bool LFolderRemove(const char* path)
{
    LStringLongTemplate<char> copy(path);
    char* p = copy.GetBuffer();
    if (!p)
        return false;
    uint64_t n = copy.GetLength();
    while (n > 1 && p[n - 1] == '/')
        p[--n] = 0;
    return rmdir(p) == 0;
}

// Entry type without following links: DT_DIR, DT_LNK, DT_REG ...;
// DT_UNKNOWN when it cannot be read.
unsigned char LFolderEntryType(DIR* dir, const struct dirent* entry)
{
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type;
    struct stat st;
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return DT_UNKNOWN;
    return S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
}

// A subfolder of an open folder, never through a link.
int LFolderOpenAt(DIR* dir, const char* name)
{
    return openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Deletes everything in the folder fd (which it takes over).
void LFolderDeleteAllAt(int fd, int depth)
{
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return;
    }
    while (const struct dirent* entry = readdir(dir)) {
        if (LFolderIsDot(entry->d_name))
            continue;
        if (LFolderEntryType(dir, entry) != DT_DIR) {
            unlinkat(dirfd(dir), entry->d_name, 0);
            continue;
        }
        if (depth >= kLFolderDepthLimit)
            continue;
        const int sub = LFolderOpenAt(dir, entry->d_name);
        if (sub >= 0) {
            LFolderDeleteAllAt(sub, depth + 1);
            unlinkat(dirfd(dir), entry->d_name, AT_REMOVEDIR);
        } else if (errno == ELOOP || errno == ENOTDIR) {
            // It became a link or a file since it was read: remove that.
            unlinkat(dirfd(dir), entry->d_name, 0);
        }
    }
    closedir(dir);
}

LProcessResult LFolderDeleteContentsAt(LProcessInterface& pi, int fd, int64_t cutoff, int depth)
{
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return LProcessResultFailed;
    }
    pi.SetStatus("Please wait...", 0);
    if (pi.IsToStop()) {
        closedir(dir);
        return LProcessResultStopped;
    }
    uint64_t count = 0;
    while (const struct dirent* entry = readdir(dir))
        if (!LFolderIsDot(entry->d_name))
            ++count;
    if (count == 0) {
        closedir(dir);
        return LProcessResultDone;
    }
    rewinddir(dir);
    const double step = 1.0 / static_cast<double>(count);
    uint64_t index = 0;
    while (const struct dirent* entry = readdir(dir)) {
        if (LFolderIsDot(entry->d_name))
            continue;
        if (pi.IsToStop()) {
            closedir(dir);
            return LProcessResultStopped;
        }
        struct stat st;
        // An entry whose time cannot be read is kept.
        if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                if (st.st_mtim.tv_sec <= cutoff)
                    unlinkat(dirfd(dir), entry->d_name, 0);
            } else if (depth < kLFolderDepthLimit) {
                const int sub = LFolderOpenAt(dir, entry->d_name);
                if (sub >= 0) {
                    LProcessInterfaceSubProcess subProcess(pi, static_cast<double>(index) * step,
                                                           step);
                    const LProcessResult result =
                        LFolderDeleteContentsAt(subProcess, sub, cutoff, depth + 1);
                    if (result == LProcessResultStopped) {
                        closedir(dir);
                        return LProcessResultStopped;
                    }
                    // A folder that kept recent entries stays.
                    if (result == LProcessResultDone)
                        unlinkat(dirfd(dir), entry->d_name, AT_REMOVEDIR);
                }
            }
        }
        ++index;
        pi.SetProgress(index >= count ? 1.0 : static_cast<double>(index) * step);
    }
    closedir(dir);
    return LProcessResultDone;
}

// The process's umask, read without changing it.
mode_t LFolderUmask()
{
    FILE* f = std::fopen("/proc/self/status", "re");
    if (!f)
        return 022;
    char line[256];
    mode_t mask = 022;
    while (std::fgets(line, sizeof(line), f)) {
        unsigned value = 0;
        if (std::sscanf(line, "Umask: %o", &value) == 1) {
            mask = static_cast<mode_t>(value & 0777);
            break;
        }
    }
    std::fclose(f);
    return mask;
}

} // namespace

// --- Iteration ---

LFile::FolderIterator::FolderIterator() : m_dir(nullptr), m_type(DT_UNKNOWN)
{
    m_name[0] = 0;
    m_folder[0] = 0;
    m_pattern[0] = 0;
}

LFile::FolderIterator::~FolderIterator()
{
    Close();
}

void LFile::FolderIterator::Close()
{
    if (m_dir)
        closedir(m_dir);
    m_dir = nullptr;
    m_name[0] = 0;
    m_type = DT_UNKNOWN;
}

bool LFile::FolderIterator::Open(const char* path)
{
    struct stat st;
    if (path && *path && stat(path, &st) == 0 && S_ISREG(st.st_mode)) {
        // Only '/' separates here: a '\' is part of a name on this system.
        const char* slash = std::strrchr(path, '/');
        char folder[260];
        if (!slash) {
            std::strcpy(folder, ".");
        } else {
            const uint64_t n = slash == path ? 1 : static_cast<uint64_t>(slash - path);
            if (n > 259) {
                Close();
                return false;
            }
            std::memcpy(folder, path, n);
            folder[n] = 0;
        }
        return Open(folder, slash ? slash + 1 : path);
    }
    return Open(path, "*");
}

bool LFile::FolderIterator::Open(const char* folder, const char* pattern)
{
    Close();
    if (!folder || !*folder || !pattern || std::strlen(folder) > 259 || std::strlen(pattern) > 259)
        return false;
    std::strcpy(m_folder, folder);
    std::strcpy(m_pattern, pattern);
    m_dir = opendir(m_folder);
    if (!m_dir)
        return false;
    return Next();
}

bool LFile::FolderIterator::Next()
{
    while (_GetNextFile())
        if (_Matches(m_name))
            return true;
    return false;
}

bool LFile::FolderIterator::_GetNextFile()
{
    if (!m_dir)
        return false;
    const struct dirent* entry = readdir(m_dir);
    if (!entry || std::strlen(entry->d_name) > 259) {
        Close();
        return false;
    }
    std::strcpy(m_name, entry->d_name);
    m_type = LFolderEntryType(m_dir, entry);
    return true;
}

bool LFile::FolderIterator::_Matches(const char* name)
{
    if (IsDotFolderOrMetadata(name))
        return false;
    char lowerPattern[260];
    char lowerName[260];
    std::strcpy(lowerPattern, m_pattern);
    std::strcpy(lowerName, name);
    return IsMatch(strlwr(lowerPattern), strlwr(lowerName));
}

bool LFile::FolderIterator::GetFilePath(char* out) const
{
    if (!m_dir)
        return false;
    return _MakeFilePath(out, m_folder, m_name, "");
}

bool LFile::FolderIterator::IsFolder() const
{
    return m_dir && m_type == DT_DIR;
}

// --- Deleting ---

bool LFile::DeleteFolderTreeAlways(const char* path)
{
    if (!path || !*path)
        return false;
    const int fd = LFolderOpen(path);
    if (fd < 0) {
        // A link is removed, never followed.
        struct stat st;
        LStringLongTemplate<char> copy(path);
        char* p = copy.GetBuffer();
        uint64_t n = copy.GetLength();
        while (p && n > 1 && p[n - 1] == '/')
            p[--n] = 0;
        return p && lstat(p, &st) == 0 && S_ISLNK(st.st_mode) && unlink(p) == 0;
    }
    LFolderDeleteAllAt(fd, 0);
    return LFolderRemove(path);
}

LProcessResult LFile::DeleteFolderTree(LProcessInterface& pi, const char* path, uint64_t age)
{
    const LProcessResult result = DeleteFolderContents(pi, path, age);
    if (result != LProcessResultDone)
        return result;
    return LFolderRemove(path) ? LProcessResultDone : LProcessResultFailed;
}

LProcessResult LFile::DeleteFolderContents(LProcessInterface& pi, const char* path, uint64_t age)
{
    const int fd = LFolderOpen(path);
    if (fd < 0)
        return LProcessResultFailed;
    const int64_t now = PClockGetWallTime().seconds;
    const uint64_t limit = static_cast<uint64_t>(INT64_MAX / 2);
    const int64_t cutoff = now - static_cast<int64_t>(age < limit ? age : limit);
    return LFolderDeleteContentsAt(pi, fd, cutoff, 0);
}

bool LFile::DeleteFolderAndFiles(const char* path)
{
    const int fd = LFolderOpen(path);
    if (fd < 0)
        return false;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    while (const struct dirent* entry = readdir(dir)) {
        if (LFolderIsDot(entry->d_name))
            continue;
        if (LFolderEntryType(dir, entry) != DT_DIR)
            unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
    return LFolderRemove(path);
}

bool LFile::SetFolderSecurityAllAccess(const char* path)
{
    struct stat st;
    if (!path || !*path || lstat(path, &st) != 0 || S_ISLNK(st.st_mode))
        return false;
    const mode_t mode = (S_ISDIR(st.st_mode) ? 0777 : 0666) & ~LFolderUmask();
    return fchmodat(AT_FDCWD, path, mode, AT_SYMLINK_NOFOLLOW) == 0;
}
