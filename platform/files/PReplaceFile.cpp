#include "platform/files/PReplaceFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr char kPReplaceFileLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kPReplaceFileRandomLength = 6;
constexpr char kPReplaceFileSuffix[] = ".tmp";

// Empty when the path names a folder, something other than a file (unless
// any entry may be replaced), or a link that leads nowhere. exists says
// whether a rename is needed; keep whether the old file's mode stays.
std::string PReplaceFileTarget(const char* path, bool followLink, bool& exists, bool& keep,
                               mode_t& mode)
{
    std::string target = path;
    struct stat info;
    exists = lstat(path, &info) == 0;
    keep = false;
    if (exists && S_ISLNK(info.st_mode) && followLink) {
        char* resolved = realpath(path, nullptr);
        if (!resolved)
            return std::string();
        target = resolved;
        std::free(resolved);
        exists = stat(target.c_str(), &info) == 0;
    }
    if (exists && S_ISDIR(info.st_mode))
        return std::string();
    if (exists && S_ISREG(info.st_mode)) {
        keep = true;
        mode = info.st_mode & 07777;
    }
    else if (exists && followLink)
        return std::string();
    return target;
}

void PReplaceFileSplit(const std::string& target, std::string& folder, std::string& name)
{
    const size_t slash = target.rfind('/');
    folder = slash == 0 ? "/" : (slash == std::string::npos ? "." : target.substr(0, slash));
    name = slash == std::string::npos ? target : target.substr(slash + 1);
}

std::string PReplaceFileTemporaryName(const std::string& name)
{
    unsigned char random[kPReplaceFileRandomLength];
    if (getrandom(random, sizeof(random), GRND_NONBLOCK) != static_cast<ssize_t>(sizeof(random))) {
        // O_EXCL and EEXIST keep names unique; the letters only spread them.
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned long long mix = static_cast<unsigned long long>(now.tv_nsec) * 2654435761u ^
                                 static_cast<unsigned long long>(getpid());
        for (unsigned char& r : random) {
            r = static_cast<unsigned char>(mix);
            mix = mix * 6364136223846793005ull + 1442695040888963407ull;
        }
    }
    std::string out = ".";
    out += name;
    out += '.';
    for (unsigned char r : random)
        out += kPReplaceFileLetters[r % (sizeof(kPReplaceFileLetters) - 1)];
    out += kPReplaceFileSuffix;
    return out;
}

// Exactly ".NAME." then the random letters then ".tmp": a temporary of
// "NAME.x" or "xNAME" never matches.
bool PReplaceFileIsTemporaryOf(const char* entry, const std::string& name)
{
    const size_t length = std::strlen(entry);
    const size_t suffix = sizeof(kPReplaceFileSuffix) - 1;
    if (length != 1 + name.size() + 1 + kPReplaceFileRandomLength + suffix)
        return false;
    if (entry[0] != '.' || name.compare(0, name.size(), entry + 1, name.size()) != 0 ||
        entry[1 + name.size()] != '.')
        return false;
    const char* random = entry + 2 + name.size();
    for (size_t i = 0; i < kPReplaceFileRandomLength; ++i)
        if (!random[i] || !std::strchr(kPReplaceFileLetters, random[i]))
            return false;
    return std::memcmp(random + kPReplaceFileRandomLength, kPReplaceFileSuffix, suffix) == 0;
}

bool PReplaceFileSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The rename itself is made durable with its folder.
void PReplaceFileSyncFolder(const std::string& folder)
{
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

} // namespace

void PReplaceFileRemoveStale(const char* folder, const char* name)
{
    if (!folder || !name || !*name)
        return;
    DIR* dir = opendir(folder);
    if (!dir)
        return;
    const std::string own = name;
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        if ((entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) ||
            !PReplaceFileIsTemporaryOf(entry->d_name, own))
            continue;
        const int fd =
            openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Every writer holds its temporary locked until it is renamed or
        // removed, and a lock goes with its process: one we can take is a
        // killed writer's. A name that no longer leads to what we locked is
        // someone else's now.
        struct stat held;
        struct stat now;
        if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(dirFd, entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            PReplaceFileSameFile(held, now))
            unlinkat(dirFd, entry->d_name, 0);
        close(fd);
    }
    closedir(dir);
}

PReplaceFile::~PReplaceFile()
{
    Discard();
}

void PReplaceFile::Discard()
{
    // The name goes before the descriptor, so that the lock covers it.
    if (!m_temporary.empty())
        unlink(m_temporary.c_str());
    m_temporary.clear();
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
}

bool PReplaceFile::Open(const char* path, mode_t mode, unsigned options)
{
    Discard();
    m_failed = false;
    if (!path || !*path)
        return false;
    bool keep = false;
    mode_t oldMode = 0;
    m_target = PReplaceFileTarget(path, !(options & kReplaceLink), m_exists, keep, oldMode);
    if (m_target.empty())
        return false;
    PReplaceFileSplit(m_target, m_folder, m_name);
    if (m_name.empty())
        return false;
    PReplaceFileRemoveStale(m_folder.c_str(), m_name.c_str());
    // An old file's bits are set on the open descriptor; until then the
    // temporary is ours alone.
    const mode_t createMode = keep ? 0600 : mode;
    const bool opened = ((options & kNamedTemporary) == 0 && OpenUnnamed(createMode)) ||
                        (m_fd < 0 && !m_failed && OpenNamed(createMode));
    m_failed = false;
    if (!opened)
        return false;
    if (keep && fchmod(m_fd, oldMode) != 0) {
        Discard();
        return false;
    }
    return true;
}

// False with m_failed set when the folder refuses for a reason that a named
// temporary would meet too.
bool PReplaceFile::OpenUnnamed(mode_t mode)
{
    int fd;
    do
        fd = open(m_folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_failed = errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL;
        return false;
    }
    // Named later through /proc; without it the file could never be put
    // in place.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (access(self.c_str(), F_OK) != 0) {
        close(fd);
        return false;
    }
    // Held from before the file has a name (see PReplaceFileRemoveStale).
    flock(fd, LOCK_EX | LOCK_NB);
    m_fd = fd;
    return true;
}

bool PReplaceFile::OpenNamed(mode_t mode)
{
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::string name = m_folder + "/" + PReplaceFileTemporaryName(m_name);
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno != EEXIST && errno != EINTR)
                return false;
            continue;
        }
        // Between the create and the lock a clean-up may have taken the
        // file; it is then its to remove, and a new name is tried. Where
        // the file system has no locks, no clean-up can take one either.
        const bool taken = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        struct stat own;
        struct stat now;
        if (taken || fstat(fd, &own) != 0 ||
            lstat(name.c_str(), &now) != 0 || !PReplaceFileSameFile(own, now)) {
            close(fd);
            continue;
        }
        m_fd = fd;
        m_temporary = name;
        return true;
    }
    return false;
}

bool PReplaceFile::Write(const void* data, size_t size)
{
    if (m_fd < 0 || m_failed)
        return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(m_fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = true;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool PReplaceFile::Commit()
{
    if (m_fd < 0)
        return false;
    bool ok = !m_failed && fsync(m_fd) == 0;
    if (ok && m_temporary.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        // A new file takes its place directly; over an old one the file
        // needs a name of its own to be renamed from.
        bool placed = false;
        if (!m_exists) {
            placed = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, m_target.c_str(), AT_SYMLINK_FOLLOW) == 0;
            ok = placed || errno == EEXIST;
        }
        for (int attempt = 0; ok && !placed && m_temporary.empty() && attempt < 64; ++attempt) {
            const std::string name = m_folder + "/" + PReplaceFileTemporaryName(m_name);
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                m_temporary = name;
            else
                ok = errno == EEXIST;
        }
        if (placed) {
            close(m_fd);
            m_fd = -1;
            PReplaceFileSyncFolder(m_folder);
            return true;
        }
        ok = ok && !m_temporary.empty();
    }
    ok = ok && rename(m_temporary.c_str(), m_target.c_str()) == 0;
    if (!ok) {
        Discard();
        return false;
    }
    m_temporary.clear();
    // Closed only now: until the rename, the lock says the temporary's
    // writer lives. The bytes are flushed already.
    close(m_fd);
    m_fd = -1;
    PReplaceFileSyncFolder(m_folder);
    return true;
}

bool PReplaceFileWithLink(const char* path, const char* text, const struct timespec* times)
{
    if (!path || !*path || !text)
        return false;
    std::string folder;
    std::string name;
    PReplaceFileSplit(path, folder, name);
    if (name.empty())
        return false;
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::string temporary = folder + "/" + PReplaceFileTemporaryName(name);
        if (symlink(text, temporary.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (times)
            utimensat(AT_FDCWD, temporary.c_str(), times, AT_SYMLINK_NOFOLLOW);
        if (rename(temporary.c_str(), path) != 0) {
            unlink(temporary.c_str());
            return false;
        }
        PReplaceFileSyncFolder(folder);
        return true;
    }
    return false;
}
