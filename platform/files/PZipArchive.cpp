/*
 * Reads zip archives through a libzip loaded at run time, unpacks single entries below a chosen
 * folder, and makes and clears away private working folders. PZipOpen wraps the libzip handle in a
 * PZipReader, which the count, info, locate and extract calls share until PZipClose frees both.
 * Extraction checks an entry's name, kind and declared size before it writes, and reaches the
 * entry's place one folder descriptor at a time. PMakeRunFolder puts the process id into a
 * folder's name, and PRemoveFoldersOfEndedRuns reads it back to find what ended processes left.
 */
#include "platform/files/PZipArchive.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <dirent.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace {

// libzip, opened on the first archive: it brings a cryptography library
// along, and a program that never meets an archive (a console tool asked
// for its usage) does not load them at its start.
struct PZipLibrary {
    bool loaded = false;
    decltype(&::zip_file_get_external_attributes) zip_file_get_external_attributes = nullptr;
    decltype(&::zip_fdopen) zip_fdopen = nullptr;
    decltype(&::zip_get_name) zip_get_name = nullptr;
    decltype(&::zip_stat_init) zip_stat_init = nullptr;
    decltype(&::zip_stat_index) zip_stat_index = nullptr;
    decltype(&::zip_fopen_index_encrypted) zip_fopen_index_encrypted = nullptr;
    decltype(&::zip_fopen_index) zip_fopen_index = nullptr;
    decltype(&::zip_error_code_zip) zip_error_code_zip = nullptr;
    decltype(&::zip_get_error) zip_get_error = nullptr;
    decltype(&::zip_error_clear) zip_error_clear = nullptr;
    decltype(&::zip_fclose) zip_fclose = nullptr;
    decltype(&::zip_fread) zip_fread = nullptr;
    decltype(&::zip_file_get_error) zip_file_get_error = nullptr;
    decltype(&::zip_discard) zip_discard = nullptr;
    decltype(&::zip_get_num_entries) zip_get_num_entries = nullptr;
    decltype(&::zip_name_locate) zip_name_locate = nullptr;
};

// F comes from the field, whose type decltype took from zip.h, so the cast gives the symbol the
// signature declared there. A null library is tested first, because dlsym can take a null handle
// as a request to search the whole program.
template <class F>
bool PZipLoadFunction(F& function, void* library, const char* name)
{
    function = library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
    return function != nullptr;
}

// Every function is set when loaded is; nothing is called before an
// archive opened, which needs loaded.
const PZipLibrary& PZipLib()
{
    // The lambda runs once, even when several threads arrive together. A failed load is kept as
    // well and not tried again. The library is not closed after a load, so the pointers stay
    // valid.
    static const PZipLibrary library = [] {
        PZipLibrary z;
        void* library = dlopen(DUVEZIZ_ZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
        bool ok = library != nullptr;
        // The call stands left of "&& ok" so that it runs even after an earlier lookup failed; the
        // other way round, the first miss would skip the rest.
        ok = PZipLoadFunction(z.zip_file_get_external_attributes, library, "zip_file_get_external_attributes") && ok;
        ok = PZipLoadFunction(z.zip_fdopen, library, "zip_fdopen") && ok;
        ok = PZipLoadFunction(z.zip_get_name, library, "zip_get_name") && ok;
        ok = PZipLoadFunction(z.zip_stat_init, library, "zip_stat_init") && ok;
        ok = PZipLoadFunction(z.zip_stat_index, library, "zip_stat_index") && ok;
        ok = PZipLoadFunction(z.zip_fopen_index_encrypted, library, "zip_fopen_index_encrypted") && ok;
        ok = PZipLoadFunction(z.zip_fopen_index, library, "zip_fopen_index") && ok;
        ok = PZipLoadFunction(z.zip_error_code_zip, library, "zip_error_code_zip") && ok;
        ok = PZipLoadFunction(z.zip_get_error, library, "zip_get_error") && ok;
        ok = PZipLoadFunction(z.zip_error_clear, library, "zip_error_clear") && ok;
        ok = PZipLoadFunction(z.zip_fclose, library, "zip_fclose") && ok;
        ok = PZipLoadFunction(z.zip_fread, library, "zip_fread") && ok;
        ok = PZipLoadFunction(z.zip_file_get_error, library, "zip_file_get_error") && ok;
        ok = PZipLoadFunction(z.zip_discard, library, "zip_discard") && ok;
        ok = PZipLoadFunction(z.zip_get_num_entries, library, "zip_get_num_entries") && ok;
        ok = PZipLoadFunction(z.zip_name_locate, library, "zip_name_locate") && ok;
        z.loaded = ok;
        return z;
    }();
    return library;
}


// Returns result unchanged, so that a caller can set the text and fail in one statement. A
// non-null error must have room for 260 bytes; the name is cut to 200 of them to leave space for
// the message.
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

// Owns one descriptor and closes it at the end of the scope, which covers the many early returns
// below. Copying is deleted because two owners would close the same number twice. A negative value
// means that nothing is held.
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
    if (length >= 2 && name[1] == ':')
        return false;
    folder = name[length - 1] == '/' || name[length - 1] == '\\';
    std::string part;
    // Runs up to and including the terminating null, which ends the last component. Both slashes
    // separate, and empty or "." components are dropped: "a//./b\c" gives a, b, c, while "a/../b"
    // is refused at "..".
    for (size_t i = 0; i <= length; ++i) {
        const char c = name[i];
        if (c == '/' || c == '\\' || c == '\0') {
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
    // A name such as "./" leaves no component and is refused, so PZipWriteEntry can rely on
    // parts.back() and parts.size() - 1.
    return !parts.empty();
}

// Opens (making when missing) the folder of parts[0 .. count) below root,
// never following a link.
int PZipOpenFolder(int root, const std::vector<std::string>& parts, size_t count)
{
    // Works on a copy, since the loop closes each level once the next is open and the caller's
    // root must stay usable. With a count of 0 the copy itself is returned. The caller owns the
    // result.
    int fd = dup(root);
    for (size_t i = 0; i < count && fd >= 0; ++i) {
        if (mkdirat(fd, parts[i].c_str(), 0700) != 0 && errno != EEXIST) {
            close(fd);
            return -1;
        }
        // EEXIST above says only that the name is taken, perhaps by a file or a link; this open
        // fails for both, and the -1 ends the loop.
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
    if (PZipLib().zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    if (system != ZIP_OPSYS_UNIX)
        return false;
    // Unix archivers keep the file mode in the upper 16 bits: 0xA1FF0000 gives 0xA1FF, whose type
    // bits 0xA000 mean a symbolic link. Devices, pipes and sockets count as links here too; a mode
    // without type bits passes as an ordinary entry.
    const mode_t mode = static_cast<mode_t>(attributes >> 16);
    return (mode & S_IFMT) != 0 && (mode & S_IFMT) != S_IFREG && (mode & S_IFMT) != S_IFDIR;
}

// Opens a regular file without blocking (a pipe or device would hang) and
// hands the descriptor to libzip.
zip_t* PZipOpenArchive(const char* path, char* error)
{
    if (!path) {
        PZipFail(error, PZipResult::Unreadable, "No archive");
        return nullptr;
    }
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0)
            close(fd);
        PZipFail(error, PZipResult::Unreadable, "Cannot open the archive", path);
        return nullptr;
    }
    int code = 0;
    // libzip turns every entry's date into local time while it opens the
    // archive, and the C library rereads its time-zone state each time
    // (when TZ is unset): archives are opened one at a time.
    static std::mutex opening;
    std::unique_lock<std::mutex> lock(opening);
    if (!PZipLib().loaded) {
        close(fd);
        PZipFail(error, PZipResult::Unreadable, "The zip library cannot be loaded to open", path);
        return nullptr;
    }
    // On success the archive owns the descriptor.
    zip_t* archive = PZipLib().zip_fdopen(fd, ZIP_RDONLY, &code);
    lock.unlock();
    if (!archive) {
        // After a failed zip_fdopen the descriptor still belongs to this function.
        close(fd);
        PZipFail(error, PZipResult::Unreadable, "Not a zip archive", path);
    }
    return archive;
}

// Writes one checked entry below the open root folder.
PZipResult PZipWriteEntry(zip_t* archive, zip_uint64_t index, int root, const char* password, bool replace,
                          const PZipLimits& limits, uint64_t& total, PZipStopFunction stop, void* context,
                          double fraction, char* error, std::vector<char>& buffer)
{
    std::vector<std::string> parts;
    bool isFolder = false;
    const char* name = PZipLib().zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    if (!name)
        return PZipFail(error, PZipResult::Unreadable, "Cannot read the archive");
    if (!PZipSplitName(name, parts, isFolder))
        return PZipFail(error, PZipResult::UnsafeEntry, "Unsafe entry name", name);
    if (PZipEntryIsLink(archive, index))
        return PZipFail(error, PZipResult::UnsafeEntry, "The archive holds a link", name);
    // Used twice: for the size check below and for the file's date at the end. With a limit of
    // 1000 and a total of 900, a declared size of 101 is refused. Should total already exceed the
    // limit, std::min makes the room left 0 instead of letting the unsigned subtraction wrap.
    zip_stat_t info;
    PZipLib().zip_stat_init(&info);
    if (PZipLib().zip_stat_index(archive, index, 0, &info) != 0)
        return PZipFail(error, PZipResult::Unreadable, "Cannot read the entry", name);
    // A declared size beyond the limit is refused before inflating; the
    // bytes are counted again as they come, since the size may lie.
    if ((info.valid & ZIP_STAT_SIZE) && info.size > limits.maxTotalBytes - std::min(total, limits.maxTotalBytes))
        return PZipFail(error, PZipResult::TooLarge, "The archive unpacks to too many bytes");
    // For "a/b/c.txt" this opens a/b and leaves c.txt to be created in it; for "a/b/" it makes the
    // whole path, and the entry is then complete.
    PZipFD parent(PZipOpenFolder(root, parts, isFolder ? parts.size() : parts.size() - 1));
    if (parent.Get() < 0)
        return PZipFail(error, PZipResult::WriteFailed, "Cannot make the folder for", name);
    if (isFolder)
        return PZipResult::Done;

    zip_file_t* entry =
        password ? PZipLib().zip_fopen_index_encrypted(archive, index, 0, password) : PZipLib().zip_fopen_index(archive, index, 0);
    if (!entry) {
        // The code is read before the clear, which resets the archive's error state so that a
        // later entry does not start with this one's.
        const int why = PZipLib().zip_error_code_zip(PZipLib().zip_get_error(archive));
        PZipLib().zip_error_clear(archive);
        if (why == ZIP_ER_NOPASSWD || why == ZIP_ER_WRONGPASSWD)
            return PZipFail(error, PZipResult::BadPassword, "Wrong password for", name);
        return PZipFail(error, PZipResult::Unreadable, "Cannot read the entry", name);
    }
    // Closes the entry on every return below. It is set up only after the null check, so
    // zip_fclose always gets an open entry.
    struct EntryCloser {
        zip_file_t* entry;
        ~EntryCloser() { PZipLib().zip_fclose(entry); }
    } entryCloser{entry};

    const char* leaf = parts.back().c_str();
    // O_EXCL makes the open fail with EEXIST when anything has the name, a link included. That is
    // how a repeated entry is noticed when replace is off.
    int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    PZipFD out(openat(parent.Get(), leaf, flags, 0600));
    if (out.Get() < 0 && errno == EEXIST && replace) {
        // Only a file (or a link, which goes itself) is replaced, never a
        // folder; the new file is made afresh, so nothing is followed.
        struct stat existing;
        if (fstatat(parent.Get(), leaf, &existing, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(existing.st_mode) &&
            unlinkat(parent.Get(), leaf, 0) == 0)
            out.Reset(openat(parent.Get(), leaf, flags, 0600));
    }
    if (out.Get() < 0) {
        if (errno == EEXIST)
            return PZipFail(error, PZipResult::UnsafeEntry, "The archive names a file twice", name);
        return PZipFail(error, PZipResult::WriteFailed, "Cannot write", name);
    }
    PZipResult result = PZipResult::Done;
    for (;;) {
        const zip_int64_t n = PZipLib().zip_fread(entry, buffer.data(), buffer.size());
        if (n < 0) {
            const int why = PZipLib().zip_error_code_zip(PZipLib().zip_file_get_error(entry));
            result = why == ZIP_ER_WRONGPASSWD || why == ZIP_ER_NOPASSWD
                         ? PZipFail(error, PZipResult::BadPassword, "Wrong password for", name)
                         : PZipFail(error, PZipResult::Unreadable, "Cannot inflate the entry", name);
            break;
        }
        if (n == 0)
            break;
        // total refers to the caller's counter, so it runs on from one entry to the next. It is
        // raised before the chunk is written: the chunk that passes the limit never reaches the
        // disk.
        total += static_cast<uint64_t>(n);
        if (total > limits.maxTotalBytes) {
            result = PZipFail(error, PZipResult::TooLarge, "The archive unpacks to too many bytes");
            break;
        }
        const char* p = buffer.data();
        zip_int64_t left = n;
        // write may take less than it was given: after 40000 of 65536 bytes, p moves on by 40000
        // and 25536 are left for the next round.
        while (left > 0) {
            const ssize_t written = write(out.Get(), p, static_cast<size_t>(left));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break;
            p += written;
            left -= written;
        }
        if (left > 0) {
            result = PZipFail(error, PZipResult::WriteFailed, "Cannot write", name);
            break;
        }
        // Asked after each chunk, so a stop takes effect within one buffer's worth of data; an
        // empty entry never asks. fraction stays the same for the whole entry.
        if (stop && stop(context, fraction)) {
            result = PZipResult::Stopped;
            break;
        }
    }
    // Set after the last write, since writing would move the date to now. A time of -1 means that
    // the date is not known.
    if (result == PZipResult::Done && (info.valid & ZIP_STAT_MTIME) && info.mtime != static_cast<time_t>(-1)) {
        const struct timespec times[2] = {{info.mtime, 0}, {info.mtime, 0}};
        futimens(out.Get(), times);
    }
    // A file cut short is not left behind. Folders made on the way to it stay.
    if (result != PZipResult::Done)
        unlinkat(parent.Get(), leaf, 0);
    return result;
}

} // namespace

// Made only after an archive opened, so the functions below test the reader for null but not the
// archive in it.
struct PZipReader {
    zip_t* archive = nullptr;
};

PZipReader* PZipOpen(const char* path, char* error)
{
    if (error)
        error[0] = '\0';
    zip_t* archive = PZipOpenArchive(path, error);
    if (!archive)
        return nullptr;
    PZipReader* reader = new PZipReader;
    reader->archive = archive;
    return reader;
}

void PZipClose(PZipReader* reader)
{
    if (!reader)
        return;
    // zip_discard closes the archive without writing to it, and with it the descriptor that
    // PZipOpenArchive handed over.
    PZipLib().zip_discard(reader->archive);
    delete reader;
}

int64_t PZipGetEntryCount(PZipReader* reader)
{
    // -1 tells a missing reader from an empty archive, which gives 0.
    return reader ? PZipLib().zip_get_num_entries(reader->archive, 0) : -1;
}

bool PZipGetEntryInfo(PZipReader* reader, uint64_t index, PZipEntryInfo& out)
{
    out = PZipEntryInfo{};
    // Zero would be a real date, the start of 1970, so -1 stands for an unknown one. It is set
    // before the first return and so holds on failure too.
    out.modified = static_cast<time_t>(-1);
    if (!reader)
        return false;
    zip_stat_t info;
    PZipLib().zip_stat_init(&info);
    if (PZipLib().zip_stat_index(reader->archive, index, ZIP_FL_ENC_RAW, &info) != 0 || !(info.valid & ZIP_STAT_NAME) ||
        !info.name)
        return false;
    const size_t length = std::strlen(info.name);
    // name takes 259 bytes and a null. A name of 300 bytes is shortened to 259 and nameCut is set;
    // folder is still judged by the last byte of the full name.
    out.nameCut = length > 259;
    std::memcpy(out.name, info.name, std::min<size_t>(length, 259));
    out.name[std::min<size_t>(length, 259)] = '\0';
    // An unknown size is reported as 0, just like that of an empty entry.
    out.size = (info.valid & ZIP_STAT_SIZE) ? info.size : 0;
    if (info.valid & ZIP_STAT_MTIME)
        out.modified = info.mtime;
    out.folder = length > 0 && (info.name[length - 1] == '/' || info.name[length - 1] == '\\');
    out.link = PZipEntryIsLink(reader->archive, index);
    out.encrypted = (info.valid & ZIP_STAT_ENCRYPTION_METHOD) && info.encryption_method != ZIP_EM_NONE;
    return true;
}

bool PZipLocateEntry(PZipReader* reader, const char* name, uint64_t& index)
{
    if (!reader || !name)
        return false;
    // Looks for the raw bytes as the archive stores them, the same form in which PZipGetEntryInfo
    // gives names. index is written only when the name is found.
    const zip_int64_t found = PZipLib().zip_name_locate(reader->archive, name, ZIP_FL_ENC_RAW);
    if (found < 0)
        return false;
    index = static_cast<uint64_t>(found);
    return true;
}

PZipResult PZipExtractEntry(PZipReader* reader, uint64_t index, const char* folder, const char* password,
                            bool replace, const PZipLimits& limits, uint64_t* total, PZipStopFunction stop,
                            void* context, char* error)
{
    if (error)
        error[0] = '\0';
    if (!reader || !folder)
        return PZipFail(error, PZipResult::Unreadable, "No archive");
    // folder itself may be a link, as it is the caller's choice; links are refused only for the
    // levels below it.
    PZipFD root(open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.Get() < 0)
        return PZipFail(error, PZipResult::WriteFailed, "Cannot open the folder", folder);
    // Stands in for a null total, and the limit then applies to this entry alone. A caller that
    // unpacks several entries passes the same counter each time to hold them to one limit
    // together.
    uint64_t ignored = 0;
    std::vector<char> buffer(64 * 1024);
    return PZipWriteEntry(reader->archive, index, root.Get(), password, replace, limits, total ? *total : ignored,
                          stop, context, 0, error, buffer);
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
    // out must hold 260 bytes: 259 characters and the null. mkdtemp then writes its letters over
    // the six X in place, so the length checked here is the final one.
    if (pattern.size() >= 260)
        return false;
    // mkdtemp makes the folder 0700 whatever the umask.
    if (!mkdtemp(pattern.data()))
        return false;
    std::memcpy(out, pattern.c_str(), pattern.size() + 1);
    return true;
}

bool PMakeRunFolder(const char* parent, const char* prefix, char* out)
{
    if (!prefix)
        return false;
    // For the prefix "run-" and process 4321 the folder becomes "run-4321-" and six characters
    // from mkdtemp. PRemoveFoldersOfEndedRuns parses this form, so the two must change together.
    const std::string named = std::string(prefix) + std::to_string(static_cast<long long>(getpid())) + "-";
    return PMakePrivateFolder(parent, named.c_str(), out);
}

int PRemoveFoldersOfEndedRuns(const char* parent, const char* prefix)
{
    // An empty prefix would let every name in parent through the first comparison.
    if (!parent || !prefix || !prefix[0])
        return 0;
    const size_t prefixLength = std::strlen(prefix);
    DIR* folder = opendir(parent);
    if (!folder)
        return 0;
    // Paths are gathered first and removed after closedir, so that the folder does not change
    // while it is being read.
    std::vector<std::string> ended;
    while (const dirent* entry = readdir(folder)) {
        const char* name = entry->d_name;
        if (std::strncmp(name, prefix, prefixLength) != 0)
            continue;
        // prefix, the decimal id, "-", six characters.
        const char* digits = name + prefixLength;
        char* end = nullptr;
        // strtoll reports an overflow through errno and leaves it alone on success, so an old
        // value must go first.
        errno = 0;
        const long long pid = std::strtoll(digits, &end, 10);
        // After "run-", "4321-aB3xYz" passes: digits, "-", then exactly six characters. Zero and
        // negative ids are refused because kill would take them as process groups, and this
        // process's own folders are skipped.
        if (end == digits || errno != 0 || *end != '-' || std::strlen(end + 1) != 6 || pid <= 0 ||
            pid > static_cast<long long>(INT32_MAX) || pid == static_cast<long long>(getpid()))
            continue;
        // Only a process that is gone: one of another user's answers EPERM.
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        std::string path = parent;
        if (path.empty() || path.back() != '/')
            path += '/';
        path += name;
        struct stat info;
        // A folder of ours, never a link or another user's.
        if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
            continue;
        ended.push_back(path);
    }
    closedir(folder);
    int removed = 0;
    // Only folders removed completely are counted.
    for (const std::string& path : ended)
        if (PRemoveFolderTree(path.c_str()))
            ++removed;
    return removed;
}

bool PRemoveFolderTree(const char* path)
{
    if (!path || !path[0])
        return false;
    std::error_code ignored;
    // remove_all reports a failure through its return value or the error code, so both are tested.
    // A link is removed itself and not followed. A path that does not exist counts as success,
    // with 0 entries removed.
    return std::filesystem::remove_all(path, ignored) != static_cast<std::uintmax_t>(-1) && !ignored;
}
