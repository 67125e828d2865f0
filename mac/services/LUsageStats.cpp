/*
 * Keeps two kinds of use data: text and numbers in the user settings, and a binary file of
 * id/count pairs that carries CmdCounts from one run to the next. The random pick parses the
 * settings file itself, because it has to enumerate the names in a section, and then asks the
 * settings for the value of the name it chose. The counter file is a 4-byte count followed by
 * 8-byte records, all little-endian. Loading takes a shared lock and saving an exclusive one, so a
 * reader doesn't see a half-written file from another run. The functions without a path find the
 * file in the temporary folder and drop the result of the work.
 */
#include "mac/services/LUsageStats.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "library/core/LString.h"
#include "library/core/LSystem.h"
#include "platform/files/PPreferences.h"
#include "platform/files/PReadFile.h"

LVector<CmdCount> CmdCounts;

void LAppUsageStatsFailed(const char* name, const char* reason)
{
    // Both keys are written on each call, null as empty text, so a reason from an earlier failure
    // never stays beside a new name.
    LUserSettingSetString("UsageStats", "LastFailed", name ? name : "");
    LUserSettingSetString("UsageStats", "LastFailedReason", reason ? reason : "");
}

int LReriruAppFirstRunActive10sCount()
{
    return LUserSettingGet<int>("Settings", "FirstRunActive10sec", 0);
}

namespace {

// The store's keys are read from its file as it is now; a store larger
// than this is not one of ours.
constexpr uint64_t kLUsageStoreLimit = 16u << 20;

// State handed through the parser's context pointer, used for two passes over the same bytes: one
// counts the candidates, the next copies the one numbered pick.
struct LUsageCandidates {
    const char* prefix;
    uint64_t prefixLength;
    const char* const* excluded;
    int pick; // -1 while counting
    int seen;
    char name[260];
};

bool LUsageIsExcluded(const char* const* excluded, const char* name, uint64_t length)
{
    for (; excluded && *excluded; ++excluded)
        if (std::strlen(*excluded) == length && std::memcmp(*excluded, name, length) == 0)
            return true;
    return false;
}

// With prefix "UsageStats/", the key "UsageStats/Open" yields "Open", while "UsageStats/Sub/Open"
// and a bare "UsageStats/" are skipped. Names of 260 bytes or more are skipped too, so a name
// always fits with its terminator.
void LUsageVisitKey(void* context, const char* key, size_t keyLength, const char*, size_t)
{
    auto& c = *static_cast<LUsageCandidates*>(context);
    if (keyLength <= c.prefixLength || std::memcmp(key, c.prefix, c.prefixLength) != 0)
        return;
    const char* name = key + c.prefixLength;
    const uint64_t length = keyLength - c.prefixLength;
    // Only the section's own names, not those of a deeper section.
    if (length >= sizeof c.name || std::memchr(name, '/', length) || LUsageIsExcluded(c.excluded, name, length))
        return;
    // While counting, pick is -1 and never matches, so nothing is copied.
    if (c.seen == c.pick) {
        std::memcpy(c.name, name, length);
        c.name[length] = 0;
    }
    ++c.seen;
}

} // namespace

bool LAppUsageStatsGetRandomEntry(char* out, int& count, const char* section, const char* const* excluded)
{
    out[0] = 0;
    count = 0;
    if (!section || !*section)
        return false;
    char path[4096];
    if (!PPreferencesGetFilePath(nullptr, kPPreferencesCurrentUser, path, sizeof path))
        return false;
    uint64_t size = 0;
    // O_NOFOLLOW refuses a symbolic link in place of the settings file.
    const int fd = POpenRegularFile(path, kLUsageStoreLimit, nullptr, &size, O_NOFOLLOW);
    if (fd < 0)
        return false;
    char* data = nullptr;
    uint64_t length = 0;
    const PReadFileError error = PReadToEnd(fd, size, kLUsageStoreLimit, length, [&](uint64_t wanted) -> void* {
        // A failed realloc leaves the old block alive and data still pointing to it; the error
        // path below frees it.
        char* larger = static_cast<char*>(std::realloc(data, wanted));
        if (!larger)
            return nullptr;
        data = larger;
        return data;
    });
    close(fd);
    if (error != PReadFileError::None) {
        std::free(data);
        return false;
    }
    LStringLongTemplate<char> prefix(section);
    prefix.Append("/");
    LUsageCandidates c{prefix.GetString(), prefix.GetLength(), excluded, -1, 0, {}};
    PPreferencesParseData(data, length, &LUsageVisitKey, &c);
    bool found = false;
    if (c.seen > 0) {
        // Seeded on the first pick only; later picks continue the same rand() sequence.
        static bool seeded = false;
        if (!seeded) {
            randomize();
            seeded = true;
        }
        // With 3 candidates and rand() giving 7, pick is 1 and the second pass copies the second
        // name. The count must restart at 0, and both passes must read the same buffer, or the
        // numbering would not match.
        c.pick = std::rand() % c.seen;
        c.seen = 0;
        PPreferencesParseData(data, length, &LUsageVisitKey, &c);
        if (c.name[0]) {
            std::memcpy(out, c.name, std::strlen(c.name) + 1);
            count = LUserSettingGet<int>(section, out, 0);
            found = true;
        }
    }
    std::free(data);
    return found;
}

// --- The command-use counter file ---

namespace {

// Byte by byte, so the file doesn't depend on the processor's byte order: 258 is stored as 2, 1,
// 0, 0.
void LOptionsCountPut(unsigned char* p, int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

int32_t LOptionsCountTake(const unsigned char* p)
{
    // Each byte is widened to unsigned first; a plain int shifted by 24 would run into its sign
    // bit.
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// Whole records or nothing; the count of bytes read, less on a short file.
uint64_t LOptionsCountReadFully(int fd, unsigned char* buffer, uint64_t size)
{
    uint64_t done = 0;
    while (done < size) {
        const int64_t n = PReadFileOnce(fd, buffer + done, size - done);
        if (n <= 0)
            break;
        done += uint64_t(n);
    }
    return done;
}

// A shared lock within a second; another run may be saving.
bool LOptionsCountLockShared(int fd)
{
    // 100 tries with 10 ms pauses make up the second. Only a busy lock or an interrupted call is
    // tried again.
    for (int i = 0; i < 100; ++i) {
        if (flock(fd, LOCK_SH | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        const timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return false;
}

} // namespace

// Every failure returns before counts is touched, so the caller's entries survive it. An empty but
// valid file, with a count of 0, returns true and also leaves them alone.
bool LOptionsCountLoadFromFile(const char* path, LVector<CmdCount>& counts)
{
    if (!path || !*path)
        return false;
    // Header and the most records ever read.
    constexpr uint64_t kLimit = 4 + 8 * uint64_t(kLOptionsCountMaxRecords);
    const int fd = POpenRegularFile(path, UINT64_MAX, nullptr, nullptr, O_NOFOLLOW);
    if (fd < 0)
        return false;
    if (!LOptionsCountLockShared(fd)) {
        close(fd);
        return false;
    }
    unsigned char head[4];
    if (LOptionsCountReadFully(fd, head, 4) != 4) {
        close(fd);
        return false;
    }
    const int32_t n = LOptionsCountTake(head);
    if (n != 0) {
        // The stored count is only a hint: -1 or 1000 both become 256, which bounds the read to
        // the stack buffer.
        const uint64_t wanted = n < 0 || n > kLOptionsCountMaxRecords ? kLOptionsCountMaxRecords : uint64_t(n);
        unsigned char records[kLimit - 4];
        // The division drops a torn last record: 20 bytes read give 2 records.
        const uint64_t got = LOptionsCountReadFully(fd, records, wanted * 8) / 8;
        const uint64_t before = counts.GetCount();
        if (got > before) {
            uint64_t capacity = counts.GetCapacity() * 2;
            if (capacity < got)
                capacity = got;
            if (counts.GetCapacity() < got)
                counts.SetArrayCapacity(capacity);
            counts.SetSize(got);
        }
        for (uint64_t i = 0; i < got && i < counts.GetCount(); ++i)
            counts[i] = CmdCount{LOptionsCountTake(records + 8 * i), LOptionsCountTake(records + 8 * i + 4)};
    }
    close(fd);
    return true;
}

bool LOptionsCountSaveToFile(const char* path, const LVector<CmdCount>& counts)
{
    // The bound keeps the count, and the size of the records in bytes, within a signed 32-bit
    // number.
    if (!path || !*path || counts.GetCount() > uint64_t(INT32_MAX / 8))
        return false;
    // No O_TRUNC here: the old content must stay until the checks and the lock below have
    // succeeded. O_NONBLOCK keeps a FIFO at this path from stalling the open.
    const int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0)
        return false;
    struct stat info;
    // Only a regular file owned by this user is accepted. The lock is tried once, so a save fails
    // at once while another run is loading or saving.
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
              flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Private also when an older run made it with other rights.
    ok = ok && fchmod(fd, 0600) == 0 && ftruncate(fd, 0) == 0;
    if (ok) {
        unsigned char head[4];
        LOptionsCountPut(head, int32_t(counts.GetCount()));
        ok = LFile::WriteAll(fd, head, 4);
        unsigned char record[8];
        for (uint64_t i = 0; ok && i < counts.GetCount(); ++i) {
            LOptionsCountPut(record, counts[i].id);
            LOptionsCountPut(record + 4, counts[i].count);
            ok = LFile::WriteAll(fd, record, 8);
        }
    }
    // Closing also releases the lock, so it comes after the last record.
    close(fd);
    return ok;
}

bool LOptionsCountGetFilePath(char* out)
{
    char folder[260];
    // Cleared first, so out is an empty string when there is no temporary folder.
    out[0] = 0;
    return LFile::GetTempFolder(folder) && LFile::_MakeFilePath(out, folder, "DuvezizCounts", ".txt");
}

void LOptionsCountLoad()
{
    char path[260];
    if (LOptionsCountGetFilePath(path))
        LOptionsCountLoadFromFile(path, CmdCounts);
}

void LOptionsCountSave()
{
    char path[260];
    if (LOptionsCountGetFilePath(path))
        LOptionsCountSaveToFile(path, CmdCounts);
}

void LOptionsCountRemove()
{
    char path[260];
    if (LOptionsCountGetFilePath(path))
        unlink(path);
}
