/*
 * Replaces a file in one step: Open makes a temporary beside the resolved target, Write appends to
 * it, and Commit flushes, closes and renames it. The descriptor and the temporary's name are the
 * shared state; Discard clears both and serves as cleanup for Open, a failed Commit and the
 * destructor. A failed write is remembered and makes the later commit fail.
 */
#include "platform/PReplaceFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Empty when the path names something other than a file, or a link that
// leads nowhere.
std::string PReplaceFileTarget(const char* path, bool& exists, mode_t& mode)
{
    std::string target = path;
    struct stat info;
    // Looks at the path without following a link, so that a link can be told from a file and
    // resolved below.
    exists = lstat(path, &info) == 0;
    if (exists && S_ISLNK(info.st_mode)) {
        char* resolved = realpath(path, nullptr);
        if (!resolved)
            return std::string();
        target = resolved;
        std::free(resolved);
        exists = stat(target.c_str(), &info) == 0;
    }
    if (exists && !S_ISREG(info.st_mode))
        return std::string();
    mode = exists ? (info.st_mode & 07777) : 0;
    return target;
}

int PReplaceFileCreateTemporary(const std::string& target, bool exists, mode_t mode, std::string& name)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device source;
    for (int attempt = 0; attempt < 64; ++attempt) {
        name = target + ".";
        for (int i = 0; i < 6; ++i)
            name += kLetters[source() % 36];
        name += ".tmp";
        // O_EXCL refuses an existing name, which leads to another random one. A replacement stays
        // private at 0600 until fchmod gives it the old mode.
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd >= 0) {
            if (exists && fchmod(fd, mode) != 0) {
                close(fd);
                unlink(name.c_str());
                break;
            }
            return fd;
        }
        if (errno != EEXIST && errno != EINTR)
            break;
    }
    name.clear();
    return -1;
}

} // namespace

PReplaceFile::~PReplaceFile()
{
    Discard();
}

// Can be called at any time and repeatedly: a closed descriptor is -1 and a name no longer owned
// is empty.
void PReplaceFile::Discard()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    if (!m_temporary.empty())
        unlink(m_temporary.c_str());
    m_temporary.clear();
}

bool PReplaceFile::Open(const char* path)
{
    // Opening again drops an uncommitted file and its failure mark.
    Discard();
    m_failed = false;
    if (!path || !*path)
        return false;
    bool exists = false;
    mode_t mode = 0;
    m_target = PReplaceFileTarget(path, exists, mode);
    if (m_target.empty())
        return false;
    m_fd = PReplaceFileCreateTemporary(m_target, exists, mode, m_temporary);
    return m_fd >= 0;
}

bool PReplaceFile::Write(const void* data, size_t size)
{
    if (m_fd < 0 || m_failed)
        return false;
    const char* p = static_cast<const char*>(data);
    // The system may accept fewer bytes than offered, so p and size move on by what was taken. A
    // size of 0 succeeds without writing.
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
    // close can report a late write error, so it counts. The descriptor is given up either way.
    if (close(m_fd) != 0)
        ok = false;
    m_fd = -1;
    ok = ok && rename(m_temporary.c_str(), m_target.c_str()) == 0;
    if (!ok) {
        Discard();
        return false;
    }
    // The temporary's name no longer exists after the rename; clearing it keeps the destructor
    // from unlinking it.
    m_temporary.clear();
    const size_t slash = m_target.rfind('/');
    const std::string folder =
        slash == 0 ? "/" : (slash == std::string::npos ? "." : m_target.substr(0, slash));
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Makes the rename itself durable. The new file is already visible, so a failure here doesn't
    // change the answer.
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}
