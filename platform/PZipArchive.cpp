/*
 * Unpacks a zip archive into an existing folder through descriptors rather than joined paths.
 * PZipExtractAll makes two passes: the first checks the name and type of each entry, the second
 * creates folders and files and copies the data in chunks, counting bytes against the limit.
 * Failures go through PZipFail, which writes the reason and hands the result code back.
 * Descriptors and the archive are closed by small owner objects, so early returns need no cleanup
 * of their own. Two helpers make and remove a private folder to unpack into.
 */
#include "platform/PZipArchive.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace {

// Returns the result it was given so that callers can fail in one statement. The caller's buffer
// must hold 260 bytes; the name is cut at 200 so that message and name fit together.
PZipResult PZipFail(char* error, PZipResult result, const char* message, const char* name = nullptr)
{
    if (error) {
        if (name)
            std::snprintf(error, 260, "%s: %.200s", message, name);
        else
            std::snprintf(error, 260, "%s", message);
    }
    return result;
}

// Owns one descriptor, with -1 for none. Copying is forbidden because two owners would close the
// same number twice.
class PZipFD {
public:
    explicit PZipFD(int fd = -1) : m_fd(fd) {}
    PZipFD(const PZipFD&) = delete;
    PZipFD& operator=(const PZipFD&) = delete;
    ~PZipFD() { Reset(-1); }
    void Reset(int fd)
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = fd;
    }
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// The components of an entry name; false for a name that must not be
// written anywhere: empty, absolute, with a drive letter, "..", or a
// component longer than a file name may be.
bool PZipSplitName(const char* name, std::vector<std::string>& parts, bool& folder)
{
    parts.clear();
    const size_t length = std::strlen(name);
    if (length == 0 || length > 259 || name[0] == '/' || name[0] == '\\')
        return false;
    // Any name whose second character is a colon is refused, so "a:b" falls under this as well as
    // "C:\x".
    if (length >= 2 && name[1] == ':')
        return false;
    folder = name[length - 1] == '/' || name[length - 1] == '\\';
    std::string part;
    // Runs one step past the last character so that the terminating zero closes the final part.
    // Both slashes separate, and empty or "." parts drop out: "a//./b.txt" yields "a" and "b.txt".
    for (size_t i = 0; i <= length; ++i) {
        const char c = name[i];
        if (c == '/' || c == '\\' || c == '\0') {
            // Compares the whole component, so "a..b" is still allowed while "a/../b" is not.
            if (part == "..")
                return false;
            if (part.size() > 255)
                return false;
            if (!part.empty() && part != ".")
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // A name such as "./" passes the loop but leaves no part to create, and is refused here.
    return !parts.empty();
}

// Opens (making when missing) the folder of parts[0 .. count) below root,
// never following a link.
int PZipOpenFolder(int root, const std::vector<std::string>& parts, size_t count)
{
    // Works on a copy because the loop closes each descriptor it steps out of, and the caller
    // keeps root. With count 0 the copy itself is returned; the caller closes the result.
    int fd = dup(root);
    for (size_t i = 0; i < count && fd >= 0; ++i) {
        if (mkdirat(fd, parts[i].c_str(), 0700) != 0 && errno != EEXIST) {
            close(fd);
            return -1;
        }
        // Goes down one component at a time because O_NOFOLLOW covers only the last component of a
        // path. An existing plain file of that name passes the EEXIST test above but fails here.
        const int next = openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(fd);
        fd = next;
    }
    return fd;
}

bool PZipEntryIsLink(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    if (system != ZIP_OPSYS_UNIX)
        return false;
    // The high 16 bits carry the Unix mode: attributes 0xA1FF0000 give 0xA1FF, whose type bits
    // 0xA000 mark a symbolic link. Pipes, sockets and devices are refused too, while a mode
    // without type bits passes.
    const mode_t mode = static_cast<mode_t>(attributes >> 16);
    return (mode & S_IFMT) != 0 && (mode & S_IFMT) != S_IFREG && (mode & S_IFMT) != S_IFDIR;
}

} // namespace

PZipResult PZipExtractAll(const char* path, const char* folder, const PZipLimits& limits, PZipStopFunction stop,
                          void* context, char* error)
{
    // Cleared first, so a stopped extraction leaves an empty text.
    if (error)
        error[0] = '\0';
    if (!path || !folder)
        return PZipFail(error, PZipResult::Unreadable, "No archive");
    // Only a regular file is read, checked on the descriptor opened without
    // blocking: a pipe or device would hang the import.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0)
            close(fd);
        return PZipFail(error, PZipResult::Unreadable, "Cannot open the archive", path);
    }
    int code = 0;
    // On success the archive owns the descriptor.
    zip_t* archive = zip_fdopen(fd, ZIP_RDONLY, &code);
    if (!archive) {
        close(fd);
        return PZipFail(error, PZipResult::Unreadable, "Not a zip archive", path);
    }
    struct Closer {
        zip_t* archive;
        // Discarding closes the archive, and the descriptor it owns, without writing anything
        // back.
        ~Closer() { zip_discard(archive); }
    } closer{archive};

    PZipFD root(open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (root.Get() < 0)
        return PZipFail(error, PZipResult::WriteFailed, "Cannot open the folder", folder);
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0)
        return PZipFail(error, PZipResult::Unreadable, "Cannot read the archive", path);
    if (static_cast<uint64_t>(count) > limits.maxEntries)
        return PZipFail(error, PZipResult::TooLarge, "The archive holds too many entries");

    // Every name is checked before anything is written.
    std::vector<std::string> parts;
    bool isFolder = false;
    for (zip_int64_t i = 0; i < count; ++i) {
        // Both passes ask for the raw name, so the name that was checked is the one that gets
        // created.
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!name)
            return PZipFail(error, PZipResult::Unreadable, "Cannot read the archive", path);
        if (!PZipSplitName(name, parts, isFolder))
            return PZipFail(error, PZipResult::UnsafeEntry, "Unsafe entry name", name);
        if (PZipEntryIsLink(archive, static_cast<zip_uint64_t>(i)))
            return PZipFail(error, PZipResult::UnsafeEntry, "The archive holds a link", name);
    }

    // Summed over all entries, so many small files reach the limit just as one large file does.
    uint64_t total = 0;
    std::vector<char> buffer(64 * 1024);
    for (zip_int64_t i = 0; i < count; ++i) {
        // The fraction counts entries, not bytes: before the third of four entries it is 0.5. It
        // stays the same while an entry is being copied and does not reach 1.
        if (stop && stop(context, static_cast<double>(i) / static_cast<double>(count)))
            return PZipResult::Stopped;
        const zip_uint64_t index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
        if (!name || !PZipSplitName(name, parts, isFolder))
            return PZipFail(error, PZipResult::Unreadable, "Cannot read the archive", path);
        // For "a/b/c.txt" this makes and opens a and then b; for the folder "a/b/" it takes both
        // parts and the entry is finished. Parent folders need no entries of their own.
        PZipFD parent(PZipOpenFolder(root.Get(), parts, isFolder ? parts.size() : parts.size() - 1));
        if (parent.Get() < 0)
            return PZipFail(error, PZipResult::WriteFailed, "Cannot make the folder for", name);
        if (isFolder)
            continue;
        // O_EXCL makes an existing name an error, which is how a second entry of the same name is
        // noticed.
        PZipFD out(
            openat(parent.Get(), parts.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.Get() < 0) {
            if (errno == EEXIST)
                return PZipFail(error, PZipResult::UnsafeEntry, "The archive names a file twice", name);
            return PZipFail(error, PZipResult::WriteFailed, "Cannot write", name);
        }
        zip_file_t* entry = zip_fopen_index(archive, index, 0);
        if (!entry)
            return PZipFail(error, PZipResult::Unreadable, "Cannot read the entry", name);
        PZipResult result = PZipResult::Done;
        for (;;) {
            const zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
            if (n < 0) {
                result = PZipFail(error, PZipResult::Unreadable, "Cannot inflate the entry", name);
                break;
            }
            if (n == 0)
                break;
            // Counted before writing, so the chunk that crosses the limit never reaches the file;
            // a total equal to the limit still passes.
            total += static_cast<uint64_t>(n);
            if (total > limits.maxTotalBytes) {
                result = PZipFail(error, PZipResult::TooLarge, "The archive unpacks to too many bytes");
                break;
            }
            const char* p = buffer.data();
            zip_int64_t left = n;
            // write may take fewer bytes than offered, so it is repeated for the rest. Bytes left
            // over after the loop mean that it failed.
            while (left > 0) {
                const ssize_t written = write(out.Get(), p, static_cast<size_t>(left));
                if (written <= 0)
                    break;
                p += written;
                left -= written;
            }
            if (left > 0) {
                result = PZipFail(error, PZipResult::WriteFailed, "Cannot write", name);
                break;
            }
            if (stop && stop(context, static_cast<double>(i) / static_cast<double>(count))) {
                result = PZipResult::Stopped;
                break;
            }
        }
        // Failures inside the loop break instead of returning, so that the entry is closed here in
        // each case.
        zip_fclose(entry);
        if (result != PZipResult::Done)
            return result;
    }
    return PZipResult::Done;
}

bool PMakePrivateFolder(const char* parent, const char* prefix, char* out)
{
    if (!parent || !prefix || !out)
        return false;
    std::string pattern = parent;
    if (pattern.empty() || pattern.back() != '/')
        pattern += '/';
    pattern += prefix;
    pattern += "XXXXXX";
    // Leaves room for the terminating zero in the caller's 260 bytes. out is written only on
    // success.
    if (pattern.size() >= 260)
        return false;
    // mkdtemp makes the folder 0700 whatever the umask.
    if (!mkdtemp(pattern.data()))
        return false;
    std::memcpy(out, pattern.c_str(), pattern.size() + 1);
    return true;
}

bool PRemoveFolderTree(const char* path)
{
    if (!path || !path[0])
        return false;
    std::error_code ignored;
    // A path that does not exist counts as success, since nothing is left to remove.
    return std::filesystem::remove_all(path, ignored) != static_cast<std::uintmax_t>(-1) && !ignored;
}
