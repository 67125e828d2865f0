/*
 * Keeps key/value tables in one file per application and host, and reads that file again on each
 * access. Lookups build the path, load the file and search the parsed table without a lock.
 * Changes go through PPreferencesChange, which makes the folders, takes the lock, loads, lets a
 * callback edit the table, and writes the result back only if something changed. The only state
 * kept between calls is the current application name, guarded by a mutex, and the host part of the
 * file name. The last two functions run the same parser and formatter on memory alone.
 */
#include "platform/files/PPreferences.h"

#include "platform/files/PReplaceFile.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/PReadFile.h"
#include "platform/files/PReadFilePrivate.h"

// File format. The first line is the signature "DuvezizPreferences 1".
// Then one entry per key, in key order:
//
//   <key length> <value length> LF <key bytes><value bytes> LF
//
// Lengths are decimal byte counts, so keys and values may hold any bytes
// (line ends too) and any length. Reading stops at the first entry that is
// malformed or runs past the end of the file, keeping the entries before
// it; a file without the signature holds nothing. A later entry of the
// same key wins; an entry with an empty key is skipped.

namespace {

constexpr char kPPreferencesSignature[] = "DuvezizPreferences 1\n";
constexpr uint64_t kPPreferencesFileLimit = 256ull << 20;
constexpr auto kPPreferencesLockWait = std::chrono::seconds(10);
constexpr size_t kPPreferencesIdentifierLimit = 200;

using PPreferencesTable = std::map<std::string, std::string>;

// Built on first use, so that callers from other static constructors find
// them ready.
std::mutex& PPreferencesApplicationLock()
{
    static std::mutex lock;
    return lock;
}
std::string& PPreferencesApplicationName()
{
    static std::string name = "Duveziz";
    return name;
}

bool PPreferencesIsIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '.' || c == '-' || c == '_';
}

// Accepts 1 to 200 characters; the 201st makes it fail. As '/' is not an allowed character, an
// identifier cannot add a folder level to the path built from it.
bool PPreferencesIsIdentifier(const char* text)
{
    if (!text || !*text || *text == '.')
        return false;
    size_t n = 0;
    for (; text[n]; ++n)
        if (n >= kPPreferencesIdentifierLimit || !PPreferencesIsIdentifierChar(text[n]))
            return false;
    return true;
}

// An invalid explicit name gives an empty string, which PPreferencesPath turns into failure
// instead of falling back to the current application. For null the name is copied while the lock
// is held, so a later change of the name does not affect the caller's copy.
std::string PPreferencesApplication(const char* application)
{
    if (application)
        return PPreferencesIsIdentifier(application) ? std::string(application) : std::string();
    std::lock_guard<std::mutex> guard(PPreferencesApplicationLock());
    return PPreferencesApplicationName();
}

// The first line of a small identifier file, when it is a usable name part.
std::string PPreferencesReadIdentifierFile(const char* path)
{
    const int fd = POpenRegularFile(path, UINT64_MAX);
    if (fd < 0)
        return std::string();
    char buffer[128];
    // One byte is kept back, so at most 127 are read. The text is not zero-terminated; the loop
    // below is bounded by n.
    const int64_t n = PReadFileOnce(fd, buffer, sizeof(buffer) - 1);
    close(fd);
    if (n <= 0)
        return std::string();
    std::string id;
    for (int64_t i = 0; i < n && buffer[i] != '\n'; ++i) {
        // A dot is refused here although identifiers may hold one: the host part then has no dots,
        // and in "my.app.host.prefs" the last two dots still mark where it begins and ends.
        if (!PPreferencesIsIdentifierChar(buffer[i]) || buffer[i] == '.')
            return std::string();
        id.push_back(buffer[i]);
    }
    return id.size() <= 64 ? id : std::string();
}

const std::string& PPreferencesHost()
{
    // Worked out once, on first use, and kept for the life of the process, so the store's path
    // does not move if the host name changes meanwhile. C++ makes this initialization safe when
    // several threads arrive together.
    static const std::string host = [] {
        std::string id = PPreferencesReadIdentifierFile("/etc/machine-id");
        if (id.empty())
            id = PPreferencesReadIdentifierFile("/var/lib/dbus/machine-id");
        if (id.empty()) {
            // The zeroed buffer and the size less one guarantee a terminator even if gethostname
            // cuts a long name. Unsuitable characters become '_', so "box.lan" gives "box_lan",
            // and the name is cut at 64 characters.
            char name[256] = {};
            if (gethostname(name, sizeof(name) - 1) == 0)
                for (const char* p = name; *p && id.size() < 64; ++p)
                    id.push_back(PPreferencesIsIdentifierChar(*p) && *p != '.' ? *p : '_');
        }
        return id.empty() ? std::string("localhost") : id;
    }();
    return host;
}

// Keeps a lone "/", so the root folder does not turn into an empty path: "/a//" becomes "/a", "/"
// stays.
void PPreferencesStripSlashes(std::string& path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
}

bool PPreferencesHomeFolder(std::string& out)
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        out = home;
    } else {
        // Without an absolute HOME the user database decides. The strings found there live in the
        // local buffer, so the folder is copied into out before returning.
        struct passwd entry;
        struct passwd* found = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) != 0 || !found ||
            !found->pw_dir || found->pw_dir[0] != '/')
            return false;
        out = found->pw_dir;
    }
    PPreferencesStripSlashes(out);
    return true;
}

bool PPreferencesFolder(std::string& out)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        out = config;
        PPreferencesStripSlashes(out);
    } else {
        if (!PPreferencesHomeFolder(out))
            return false;
        out += "/.config";
    }
    // The root already ends in a slash; adding another would give "//Duveziz".
    if (out != "/")
        out += '/';
    out += "Duveziz";
    return true;
}

bool PPreferencesPath(const char* application, PPreferencesUser user, std::string& folder,
                      std::string& path)
{
    if (user != kPPreferencesCurrentUser)
        return false;
    const std::string app = PPreferencesApplication(application);
    if (app.empty() || !PPreferencesFolder(folder))
        return false;
    path = folder + "/" + app + "." + PPreferencesHost() + ".prefs";
    return true;
}

// Creates the missing folders of the path, each 0700 (less the umask).
bool PPreferencesMakeFolders(const std::string& folder)
{
    // Tries each prefix that ends before a slash or at the end of the path: for "/a/b" these are
    // "/a" and "/a/b". EEXIST is no failure, so existing folders and ones that another process
    // makes at the same moment are both accepted.
    for (size_t end = 1; end <= folder.size(); ++end) {
        if (end < folder.size() && folder[end] != '/')
            continue;
        const std::string part = folder.substr(0, end);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST also comes back for a plain file of that name, so the final path is checked to be a
    // folder.
    struct stat info;
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Missing and failed must stay apart: a missing file is an empty store that a change may create,
// while a failed read has to stop the change before it overwrites contents it could not see.
enum class PPreferencesReadResult { kRead, kMissing, kFailed };

PPreferencesReadResult PPreferencesReadFile(const std::string& path, std::string& bytes)
{
    switch (PReadWholeFile(path.c_str(), kPPreferencesFileLimit, bytes)) {
    case PReadFileError::None:
        return PPreferencesReadResult::kRead;
    case PReadFileError::Missing:
        return PPreferencesReadResult::kMissing;
    default:
        return PPreferencesReadResult::kFailed;
    }
}

// A decimal length of at most rest; false when malformed or larger.
bool PPreferencesParseLength(std::string_view bytes, size_t& position, uint64_t rest,
                             uint64_t& value)
{
    value = 0;
    const size_t start = position;
    while (position < bytes.size() && bytes[position] >= '0' && bytes[position] <= '9') {
        // Comparing with rest after each digit stops a long run of digits before the 64-bit value
        // can overflow. With rest 50, "512" fails at its second digit, when the value is 51.
        value = value * 10 + static_cast<uint64_t>(bytes[position] - '0');
        if (value > rest)
            return false;
        ++position;
    }
    // At least one digit is needed, and at most 20, which also bounds leading zeros.
    return position > start && position - start <= 20;
}

void PPreferencesParse(std::string_view bytes, PPreferencesTable& table)
{
    table.clear();
    const size_t signature = sizeof(kPPreferencesSignature) - 1;
    if (bytes.substr(0, signature) != std::string_view(kPPreferencesSignature, signature))
        return;
    size_t position = signature;
    while (position < bytes.size()) {
        uint64_t keyLength = 0;
        uint64_t valueLength = 0;
        // Each separator is consumed by the position++ in its own test, after the bounds check to
        // its left, so the order of these conditions matters.
        if (!PPreferencesParseLength(bytes, position, bytes.size(), keyLength) ||
            position >= bytes.size() || bytes[position++] != ' ' ||
            !PPreferencesParseLength(bytes, position, bytes.size(), valueLength) ||
            position >= bytes.size() || bytes[position++] != '\n')
            return;
        // The sums are tested by subtraction, since adding two lengths from the file could wrap.
        // For "1 5", LF, "ahello", LF, rest is 7; taking off 1 and 5 leaves 1, the closing line
        // end at offset 6.
        const uint64_t rest = bytes.size() - position;
        if (keyLength > rest || valueLength > rest - keyLength || rest - keyLength - valueLength < 1)
            return;
        if (bytes[position + keyLength + valueLength] != '\n')
            return;
        if (keyLength)
            table[std::string(bytes.substr(position, keyLength))] =
                std::string(bytes.substr(position + keyLength, valueLength));
        position += keyLength + valueLength + 1;
    }
}

std::string PPreferencesFormat(const PPreferencesTable& table)
{
    std::string out = kPPreferencesSignature;
    // The map is sorted by key, so equal tables give equal bytes. Key "a" with value "hello" is
    // written as "1 5", LF, "ahello", LF.
    for (const auto& [key, value] : table) {
        out += std::to_string(key.size());
        out += ' ';
        out += std::to_string(value.size());
        out += '\n';
        out += key;
        out += value;
        out += '\n';
    }
    return out;
}

// Returns true for a missing file, with an empty table; false is only for a file that could not be
// read.
bool PPreferencesLoad(const std::string& path, PPreferencesTable& table)
{
    std::string bytes;
    const PPreferencesReadResult result = PPreferencesReadFile(path, bytes);
    table.clear();
    if (result == PPreferencesReadResult::kFailed)
        return false;
    PPreferencesParse(bytes, table);
    return true;
}

// The file is private: a new one is made 0600 (see PReplaceFile for the
// rest: a link is followed, an old file keeps its mode, a killed save
// leaves nothing).
bool PPreferencesWriteAtomic(const std::string& path, const std::string& bytes)
{
    PReplaceFile file;
    return file.Open(path.c_str(), 0600) && file.Write(bytes.data(), bytes.size()) && file.Commit();
}

// The exclusive lock of a store, on a file of its own that is never
// replaced, so that every writer locks the same file.
class PPreferencesLock {
public:
    explicit PPreferencesLock(const std::string& path)
    {
        const std::string lockPath = path + ".lock";
        // O_NOFOLLOW makes the open fail on a symbolic link, O_NONBLOCK keeps it from hanging on a
        // FIFO, and O_CLOEXEC stops a program started by exec from inheriting the descriptor and
        // with it the lock.
        m_fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (m_fd < 0)
            return;
        struct stat info;
        if (fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode) || !Wait()) {
            close(m_fd);
            m_fd = -1;
        }
    }
    PPreferencesLock(const PPreferencesLock&) = delete;
    PPreferencesLock& operator=(const PPreferencesLock&) = delete;
    ~PPreferencesLock()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool IsHeld() const { return m_fd >= 0; }

private:
    // Short pauses: a holder keeps the lock only for one small rewrite.
    bool Wait()
    {
        // The steady clock keeps the limit right when the system time is changed. The deadline is
        // tested after a failed attempt, so the lock is tried at least once.
        const auto deadline = std::chrono::steady_clock::now() + kPPreferencesLockWait;
        long pause = 1000000;
        for (;;) {
            if (flock(m_fd, LOCK_EX | LOCK_NB) == 0)
                return true;
            if (errno != EWOULDBLOCK && errno != EINTR)
                return false;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            struct timespec step = {0, pause};
            nanosleep(&step, nullptr);
            // The pause doubles from 1 ms through 2, 4, 8 and 16 to 32 ms, then stays there.
            if (pause < 32000000)
                pause *= 2;
        }
    }

    // -1 when the lock is not held. Otherwise closing this descriptor is what releases the lock.
    int m_fd = -1;
};

// One read-modify-write of a store under its lock. change returns whether
// it changed the table, or fails (-1) to leave the file alone.
template <class F>
bool PPreferencesChange(const char* application, PPreferencesUser user, F change)
{
    std::string folder;
    std::string path;
    if (!PPreferencesPath(application, user, folder, path) || !PPreferencesMakeFolders(folder))
        return false;
    // Must come after the folders exist, as the lock file lies in the same folder, and before the
    // load: a table read without the lock could miss another writer's change and then overwrite
    // it. The lock lasts until the function returns, past the write.
    PPreferencesLock lock(path);
    if (!lock.IsHeld())
        return false;
    PPreferencesTable table;
    if (!PPreferencesLoad(path, table))
        return false;
    const int changed = change(table);
    if (changed < 0)
        return false;
    // 0 from the callback means the file already holds what was asked for, so the call succeeds
    // without a write.
    return changed == 0 || PPreferencesWriteAtomic(path, PPreferencesFormat(table));
}

bool PPreferencesReadTable(const char* application, PPreferencesUser user, PPreferencesTable& table)
{
    std::string folder;
    std::string path;
    return PPreferencesPath(application, user, folder, path) && PPreferencesLoad(path, table);
}

bool PPreferencesIsKey(const char* key)
{
    return key && *key;
}

char PPreferencesLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool PPreferencesHasPrefixNoCase(const std::string& key, const char* prefix, size_t length)
{
    if (key.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (PPreferencesLower(key[i]) != PPreferencesLower(prefix[i]))
            return false;
    return true;
}

} // namespace

bool PPreferencesSetCurrentApplication(const char* identifier)
{
    if (!PPreferencesIsIdentifier(identifier))
        return false;
    std::lock_guard<std::mutex> guard(PPreferencesApplicationLock());
    PPreferencesApplicationName() = identifier;
    return true;
}

bool PPreferencesGetCurrentApplication(char* out, size_t size)
{
    if (!out || size == 0)
        return false;
    const std::string app = PPreferencesApplication(nullptr);
    // The terminator needs room too: "Duveziz" takes a buffer of 8 bytes.
    if (app.size() >= size) {
        out[0] = 0;
        return false;
    }
    std::memcpy(out, app.c_str(), app.size() + 1);
    return true;
}

bool PPreferencesGetFilePath(const char* application, PPreferencesUser user, char* out, size_t size)
{
    if (!out || size == 0)
        return false;
    out[0] = 0;
    std::string folder;
    std::string path;
    if (!PPreferencesPath(application, user, folder, path) || path.size() >= size)
        return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

char* PPreferencesCopyValue(const char* application, PPreferencesUser user, const char* key,
                            size_t* length)
{
    if (length)
        *length = 0;
    PPreferencesTable table;
    if (!PPreferencesIsKey(key) || !PPreferencesReadTable(application, user, table))
        return nullptr;
    const auto found = table.find(key);
    if (found == table.end())
        return nullptr;
    // The extra byte makes the block non-empty even for an empty value, so a stored empty value
    // returns a pointer and null is left for a missing one. Values may contain zero bytes, so
    // callers who need them whole must use the length.
    char* copy = static_cast<char*>(std::malloc(found->second.size() + 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy, found->second.data(), found->second.size());
    copy[found->second.size()] = 0;
    if (length)
        *length = found->second.size();
    return copy;
}

void PPreferencesFreeValue(char* value)
{
    std::free(value);
}

bool PPreferencesHasValue(const char* application, PPreferencesUser user, const char* key)
{
    PPreferencesTable table;
    return PPreferencesIsKey(key) && PPreferencesReadTable(application, user, table) && table.count(key) != 0;
}

bool PPreferencesSetValue(const char* application, PPreferencesUser user, const char* key,
                          const char* value, size_t length)
{
    if (!PPreferencesIsKey(key) || (!value && length))
        return false;
    const std::string text = value ? std::string(value, length) : std::string();
    return PPreferencesChange(application, user, [&](PPreferencesTable& table) {
        auto found = table.find(key);
        // Storing the value already there skips the rewrite.
        if (found != table.end() && found->second == text)
            return 0;
        table[key] = text;
        return 1;
    });
}

bool PPreferencesAddValue(const char* application, PPreferencesUser user, const char* key,
                          const char* value, size_t length)
{
    if (!PPreferencesIsKey(key) || (!value && length))
        return false;
    return PPreferencesChange(application, user, [&](PPreferencesTable& table) {
        if (table.count(key))
            return 0;
        table[key] = value ? std::string(value, length) : std::string();
        return 1;
    });
}

bool PPreferencesRemoveValue(const char* application, PPreferencesUser user, const char* key)
{
    if (!PPreferencesIsKey(key))
        return true;
    return PPreferencesChange(application, user,
                              [&](PPreferencesTable& table) { return table.erase(key) ? 1 : 0; });
}

long PPreferencesRemoveValuesWithPrefix(const char* application, PPreferencesUser user,
                                        const char* prefix)
{
    if (!prefix || !*prefix)
        return 0;
    const size_t length = std::strlen(prefix);
    long removed = 0;
    const bool ok = PPreferencesChange(application, user, [&](PPreferencesTable& table) {
        // Walks the whole table, because keys that differ only in case are not neighbours in the
        // map's byte order: for prefix "win", "WINDOW" and "window" may have other keys between
        // them. erase returns the next iterator, as the erased one is no longer valid.
        for (auto it = table.begin(); it != table.end();) {
            if (PPreferencesHasPrefixNoCase(it->first, prefix, length)) {
                it = table.erase(it);
                ++removed;
            } else {
                ++it;
            }
        }
        return removed ? 1 : 0;
    });
    // Keys are counted before the file is written, so the count is reported only if the write
    // succeeded.
    return ok ? removed : -1;
}

void PPreferencesParseData(const char* data, size_t size, PPreferencesEntryFunction entry,
                           void* context)
{
    if (!entry || (!data && size))
        return;
    PPreferencesTable table;
    PPreferencesParse(std::string_view(data, size), table);
    // The pointers passed to entry belong to this local table and end with the call; entry must
    // copy what it wants to keep.
    for (const auto& [key, value] : table)
        entry(context, key.data(), key.size(), value.data(), value.size());
}

char* PPreferencesCopyRewrittenData(const char* data, size_t size, size_t* outSize)
{
    if (outSize)
        *outSize = 0;
    PPreferencesTable table;
    // Null data with a size above 0 is treated as an empty store, so the result is the signature
    // line alone.
    if (data || !size)
        PPreferencesParse(std::string_view(data, size), table);
    const std::string bytes = PPreferencesFormat(table);
    char* copy = static_cast<char*>(std::malloc(bytes.size() + 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy, bytes.data(), bytes.size());
    copy[bytes.size()] = 0;
    if (outSize)
        *outSize = bytes.size();
    return copy;
}
