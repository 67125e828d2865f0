/*
 * Keeps decoded audio as numbered items in one folder: samples in .aud, peak bytes in .grf, a
 * description in .audinfo, and a .lck file whose lock tells other processes that the item is in
 * use. The global manager gives out numbers, counts references and, when the last one goes,
 * deletes the item unless it describes an original file that is unchanged. LSoundCacheSink writes
 * an item through LSoundCachePeakWriter, and LSoundCacheSource reads it back. LSoundCacheInit sets
 * the folder and has to come before items are made; LSoundCacheDestroy trims the folder by free
 * space and age.
 */
#include "library/sound/LSoundCache.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library/core/LFile.h"
#include "library/core/LFolder.h"
#include "library/core/LSDF.h"
#include "library/core/LSettings.h"
#include "library/core/LStream.h"
#include "library/sound/LSoundJoin.h"

LSoundCache gLSoundCache;

namespace {

constexpr uint32_t kInfoLockMs = 3000;
constexpr uint64_t kInfoMaxBytes = 65536;
constexpr uint64_t kItemAddReserve = 104857600;

// The decimal number a file name starts with; values above 65,535 count
// as 65,534; -1 when the name starts with no digit.
long ItemNumberFromName(const char* name)
{
    if (!name || name[0] < '0' || name[0] > '9')
        return -1;
    unsigned long value = 0;
    for (const char* p = name; *p >= '0' && *p <= '9'; ++p) {
        // The limit is tested after each digit, so a long run of digits cannot overflow:
        // "70000.aud" stops at its fifth digit. Reading ends at the first other character, so
        // "12.aud" gives 12.
        value = value * 10 + static_cast<unsigned long>(*p - '0');
        if (value > 65535)
            return kLSoundCacheItemInvalid;
    }
    return static_cast<long>(value);
}

// The whole information file under a shared lock, into out (at most 64 KiB).
bool LoadInfoFile(const char* path, LSizedArray<unsigned char>& out)
{
    if (!path || !path[0])
        return false;
    LReadFile file;
    if (!file.Open(path, kInfoLockMs))
        return false;
    const uint64_t size = file.GetSize64();
    // The size is checked before memory is set aside, so an empty or oversized file costs nothing.
    if (size == 0 || size > kInfoMaxBytes || !out.SetArrayCapacity(size))
        return false;
    if (file.Read(out.Get(), size) != size)
        return false;
    out.SetSize(size);
    return true;
}

bool WriteAll(int fd, const void* data, uint64_t n)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // write may take fewer bytes than asked, so the rest is sent in further rounds. An interrupted
    // call is repeated; a result of 0 counts as failure, which keeps the loop from running
    // forever.
    while (n > 0) {
        const ssize_t put = write(fd, bytes, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        bytes += put;
        n -= static_cast<uint64_t>(put);
    }
    return true;
}

uint64_t DefaultFreeSpace(const char* path)
{
    return LFile::GetDriveFreeSpaceBytes(path);
}

} // namespace

unsigned char LSoundCachePeakByteUpper(float peak)
{
    if (peak == 0.0f)
        return 0;
    if (peak >= 1.0f)
        return 255;
    // Scales to 0 to 255 and cuts the fraction: 0.5 gives 127. A peak that is small but not zero,
    // such as 0.001, is raised to 1, so 0 stands for true silence.
    const int value = static_cast<int>(peak * 255.0f);
    return static_cast<unsigned char>(value <= 1 ? 1 : value);
}

unsigned char LSoundCachePeakByteLower(float peak)
{
    if (peak == 0.0f)
        return 0;
    if (peak <= -1.0f)
        return 255;
    // The mirror of the upper byte, with the sign dropped: -0.25 gives 63.
    const int value = static_cast<int>(peak * -255.0f);
    return static_cast<unsigned char>(value <= 1 ? 1 : value);
}

// --- The manager ---

LSoundCache::LSoundCache() : m_freeSpace(&DefaultFreeSpace)
{
    m_folder[0] = 0;
    // The three tables have 65536 entries, so every unsigned short is a valid index and lookups
    // need no range check.
    m_refs = new unsigned short[65536]();
    m_onDisk = new unsigned char[65536]();
    m_lockFD = new int[65536];
    // Descriptor 0 is a valid one, so "no lock held" has to be -1 and the zeroed allocation used
    // for the other tables would not do.
    for (int i = 0; i < 65536; ++i)
        m_lockFD[i] = -1;
}

LSoundCache::~LSoundCache()
{
    // Closing a descriptor releases its lock; the .lck files themselves stay in the folder.
    for (int i = 0; i < 65536; ++i)
        if (m_lockFD[i] >= 0)
            close(m_lockFD[i]);
    delete[] m_refs;
    delete[] m_onDisk;
    delete[] m_lockFD;
}

void LSoundCache::SetFreeSpaceFunction(FreeSpaceFunction function)
{
    m_freeSpace = function ? function : &DefaultFreeSpace;
}

uint64_t LSoundCache::GetFreeSpaceBytes(const char* path) const
{
    return m_freeSpace(path);
}

void LSoundCache::WorkingFolderSet(const char* folder)
{
    LLockObjectLocker lock(m_lock);
    if (!folder)
        folder = "";
    if (std::strncmp(folder, m_folder, 259) == 0)
        return;
    LSoundCopyText(m_folder, folder, sizeof(m_folder));
    // The old folder's items are no longer ours to hold.
    for (int i = 0; i < 65536; ++i) {
        m_refs[i] = 0;
        if (m_lockFD[i] >= 0) {
            close(m_lockFD[i]);
            m_lockFD[i] = -1;
        }
    }
    // The new folder is read when a number is next asked for. Until then m_onDisk still describes
    // the old one.
    m_rescan = true;
}

bool LSoundCache::GetFilePath(unsigned short item, char* path, const char* extension) const
{
    // The "none" item succeeds with an empty path, which is why callers test path[0] as well as
    // the result. Item 12 with ".aud" becomes 12.aud in the working folder.
    path[0] = 0;
    if (item == kLSoundCacheItemNone)
        return true;
    char name[16];
    std::snprintf(name, sizeof(name), "%u", static_cast<unsigned>(item));
    return LFile::_MakeFilePath(path, m_folder, name, extension);
}

bool LSoundCache::Scan(LProcessInterface* process)
{
    LLockObjectLocker lock(m_lock);
    std::memset(m_onDisk, 0, 65536);
    // Items allocated here but not yet written stay taken.
    for (int i = 0; i < 65536; ++i)
        if (m_refs[i] || m_lockFD[i] >= 0)
            m_onDisk[i] = 1;
    LFile::FolderIterator it;
    if (m_folder[0] && it.Open(m_folder, "*.aud")) {
        do {
            // Stopping here leaves m_rescan as it was, so a scan that was due is still due.
            if (process && process->IsToStop())
                return false;
            const long n = ItemNumberFromName(it.GetFileName());
            if (n >= 0)
                m_onDisk[n] = 1;
        } while (it.Next());
    }
    m_rescan = false;
    return true;
}

unsigned short LSoundCache::ItemNumberGetNextAvailable()
{
    // Callers such as ItemCreateNewAndIncRef already hold m_lock, so the lock must allow its own
    // thread to enter again.
    LLockObjectLocker lock(m_lock);
    if (m_rescan)
        Scan(nullptr);
    // The lowest free number wins. A number is free when it has neither a reference here nor a
    // mark in m_onDisk.
    for (unsigned n = 0; n < kLSoundCacheItemInvalid; ++n)
        if (m_refs[n] == 0 && !m_onDisk[n])
            return static_cast<unsigned short>(n);
    return kLSoundCacheItemInvalid;
}

unsigned short LSoundCache::ItemCreateNewAndIncRef()
{
    LLockObjectLocker lock(m_lock);
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (;;) {
            const unsigned short n = ItemNumberGetNextAvailable();
            if (n == kLSoundCacheItemInvalid)
                break;
            // Marked before the lock is tried. If another process holds the number or its .aud
            // file exists, the next search passes over it; without the mark this loop would get
            // the same number again and again.
            m_onDisk[n] = 1;
            // Another instance may have taken the number since our scan.
            if (!LockItem(n))
                continue;
            char path[260];
            if (GetFilePath(n, path, ".aud") && LFile::TestFileExists(path)) {
                UnlockItem(n);
                continue;
            }
            m_refs[n] = 1;
            return n;
        }
        if (attempt == 0) {
            // When no number is left, items nobody uses are deleted, which clears their marks, and
            // the search gets one more round.
            ItemsDeleteInvalid();
            DeleteCachedFiles();
        }
    }
    return kLSoundCacheItemInvalid;
}

void LSoundCache::IncRef(unsigned short item)
{
    if (item >= kLSoundCacheItemInvalid)
        return;
    LLockObjectLocker lock(m_lock);
    // The first reference takes the lock that shows other processes the item is in use; later ones
    // are merely counted.
    if (m_refs[item] == 0 && m_folder[0])
        LockItem(item);
    if (m_refs[item] < kLSoundCacheItemInvalid)
        m_refs[item]++;
}

void LSoundCache::DecRef(unsigned short item)
{
    if (item == kLSoundCacheItemInvalid)
        return;
    LLockObjectLocker lock(m_lock);
    if (!m_folder[0])
        return;
    if (m_refs[item] > 1) {
        // IncRef stops counting at kLSoundCacheItemInvalid, so the true number is unknown from
        // there. Such a count is never lowered, and the item stays held until the folder changes.
        if (m_refs[item] < kLSoundCacheItemInvalid)
            m_refs[item]--;
        return;
    }
    m_refs[item] = 0;
    if (item == kLSoundCacheItemNone)
        return;
    // The lock has to go before a possible delete, because CacheItemDelete leaves the .lck file
    // alone while this process holds it.
    UnlockItem(item);
    char path[260];
    LSoundCacheItemOriginalFileDetails details;
    // Items made from a file that still has the recorded time and size are kept for later use. All
    // others end with their last reference.
    if (GetFilePath(item, path, ".audinfo") && LSoundCacheItemHasValidOriginalFileDetails(path, details))
        return;
    CacheItemDelete(item);
}

void LSoundCache::CacheItemDelete(unsigned short item)
{
    LLockObjectLocker lock(m_lock);
    static const char* const kExtensions[] = {".aud", ".grf", ".audinfo"};
    char path[260];
    for (const char* extension : kExtensions)
        if (GetFilePath(item, path, extension) && path[0])
            unlink(path);
    if (m_lockFD[item] < 0 && GetFilePath(item, path, ".lck") && path[0])
        unlink(path);
    m_onDisk[item] = 0;
}

bool LSoundCache::LockItem(unsigned short item)
{
    // The lock lasts as long as the descriptor in m_lockFD stays open, so the system drops it even
    // when the process dies, and a .lck file left behind blocks nobody.
    if (m_lockFD[item] >= 0)
        return true;
    char path[260];
    if (!GetFilePath(item, path, ".lck") || !path[0])
        return false;
    for (int tries = 0; tries < 4; ++tries) {
        const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return true; // a folder we cannot write: nobody to guard against
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            return false;
        }
        // The file may have been deleted by its last holder between our
        // open and our lock: then lock the new one.
        struct stat held, named;
        if (fstat(fd, &held) == 0 && stat(path, &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev) {
            m_lockFD[item] = fd;
            return true;
        }
        close(fd);
    }
    return false;
}

void LSoundCache::UnlockItem(unsigned short item)
{
    if (m_lockFD[item] < 0)
        return;
    close(m_lockFD[item]);
    m_lockFD[item] = -1;
}

bool LSoundCache::HeldElsewhere(unsigned short item)
{
    // Our own lock must be ruled out first: flock treats a second open of the same file as a
    // stranger, even within one process, and would report it as held.
    if (m_lockFD[item] >= 0)
        return false;
    char path[260];
    if (!GetFilePath(item, path, ".lck") || !path[0])
        return false;
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // The lock is tried without waiting, and a success is given back at once by the close.
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
}

bool LSoundCache::DeleteIfUnused(unsigned short item)
{
    if (HeldElsewhere(item))
        return false;
    CacheItemDelete(item);
    return true;
}

void LSoundCache::ItemsDeleteInvalid()
{
    LLockObjectLocker lock(m_lock);
    if (!m_folder[0])
        return;
    LFile::FolderIterator it;
    // An item is found through its .audinfo file, which the sink writes as it closes. An item
    // being written for the first time therefore has none yet and is not taken for a broken one.
    if (!it.Open(m_folder, "*.audinfo"))
        return;
    do {
        const long n = ItemNumberFromName(it.GetFileName());
        if (n < 0 || n >= kLSoundCacheItemInvalid)
            continue;
        if (!LSoundCacheItemIsValid(static_cast<unsigned short>(n)))
            DeleteIfUnused(static_cast<unsigned short>(n));
    } while (it.Next());
}

void LSoundCache::ItemsDelete(long before)
{
    LLockObjectLocker lock(m_lock);
    if (!m_folder[0])
        return;
    LFile::FolderIterator it;
    if (!it.Open(m_folder, "*.audinfo"))
        return;
    do {
        const long n = ItemNumberFromName(it.GetFileName());
        if (n < 0 || n >= kLSoundCacheItemInvalid || m_refs[n] != 0)
            continue;
        char path[260];
        long time = 0;
        // An item whose information file gives no access time is kept, whatever its age.
        if (it.GetFilePath(path) && LSoundCacheItemLastAccessTimeGet(path, time) && time <= before)
            DeleteIfUnused(static_cast<unsigned short>(n));
    } while (it.Next());
}

void LSoundCache::DeleteCachedFiles()
{
    LLockObjectLocker lock(m_lock);
    if (!m_folder[0])
        return;
    static const char* const kPatterns[] = {"*.aud", "*.grf", "*.audinfo", "*.lck"};
    // Goes file by file and not item by item, so leftovers without an .audinfo file are removed
    // too. Files of items referenced or locked here, or locked by another process, stay.
    for (const char* pattern : kPatterns) {
        LFile::FolderIterator it;
        if (!it.Open(m_folder, pattern))
            continue;
        do {
            const long n = ItemNumberFromName(it.GetFileName());
            if (n < 0 || n == kLSoundCacheItemInvalid || m_refs[n] != 0 || m_lockFD[n] >= 0)
                continue;
            if (HeldElsewhere(static_cast<unsigned short>(n)))
                continue;
            char path[260];
            if (!it.GetFilePath(path))
                continue;
            struct stat info;
            // lstat looks at a link itself. chmod would follow it, so the test for a regular file
            // keeps the mode of a link's target unchanged.
            if (lstat(path, &info) != 0)
                continue;
            // A read-only file is made writable before it goes.
            if (S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0)
                chmod(path, (info.st_mode & 07777) | S_IWUSR);
            unlink(path);
            m_onDisk[n] = 0;
        } while (it.Next());
    }
}

unsigned short LSoundCache::GetRefCount(unsigned short item)
{
    LLockObjectLocker lock(m_lock);
    return m_refs[item];
}

bool LSoundCache::IsOnDisk(unsigned short item)
{
    LLockObjectLocker lock(m_lock);
    return m_onDisk[item] != 0;
}

// --- Free functions ---

void LSoundCacheInit()
{
    char folder[260];
    if (LFile::GetUserDataFolderAppSubFolder("soundcache", folder))
        gLSoundCache.WorkingFolderSet(folder);
}

void LSoundCacheDestroy()
{
    LSoundCacheCleanup(2);
}

void LSoundCacheCleanup(int mode)
{
    gLSoundCache.ItemsDeleteInvalid();
    const char* folder = gLSoundCache.GetWorkingFolder();
    // Broken items are deleted in every mode; trimming by space and age is for mode 2 alone.
    if (!folder[0] || mode != 2)
        return;
    const uint64_t freeKB = gLSoundCache.GetFreeSpaceBytes(folder) / 1024;
    const int days = LUserSettingGet<int>("Cache", "RetentionDays", 28);
    // Below 2,048,000 KB free, or with a retention of 0 days or less, every unused file goes.
    // Otherwise the age allowed grows with the space: one day below 10,240,000 KB, at most 14 days
    // below 102,400,000 KB, and the full setting above that. With 50,000,000 KB free, a setting of
    // 28 days counts as 14.
    if (days <= 0 || freeKB <= 2047999) {
        gLSoundCache.DeleteCachedFiles();
        return;
    }
    long age;
    if (freeKB < 10240000)
        age = 1;
    else if (freeKB <= 102399999)
        age = days < 14 ? days : 14;
    else
        age = days;
    gLSoundCache.ItemsDelete(static_cast<long>(std::time(nullptr)) - age * 86400L);
}

bool LSoundCacheItemIsValid(unsigned short item)
{
    static const char* const kExtensions[] = {".aud", ".grf", ".audinfo"};
    char path[260];
    // All three files must exist. The "none" item gives an empty path and so is never valid.
    for (const char* extension : kExtensions)
        if (!gLSoundCache.GetFilePath(item, path, extension) || !path[0] || !LFile::TestFileExists(path))
            return false;
    return true;
}

bool LSoundCacheItemAudioInfoGet(const char* path, int& rate, unsigned char& channels)
{
    rate = 0;
    channels = 0;
    LSizedArray<unsigned char> bytes;
    if (!LoadInfoFile(path, bytes))
        return false;
    LInputStreamBuffer stream(bytes.Get(), bytes.GetSize());
    LSDFReader<LInputStreamBuffer> reader;
    if (!reader.Open(stream, kLSoundCacheInfoFileType))
        return false;
    for (LSDFReaderChunkIterator<LInputStreamBuffer> it(reader); it.IsValid(); it.StartNextChunk()) {
        int32_t value = 0;
        if (it->GetID() == 16 && it->ReadInt(value))
            rate = value;
        else if (it->GetID() == 17 && it->ReadInt(value))
            channels = static_cast<unsigned char>(value & 0xFF);
        else
            it->Skip();
    }
    if (rate < 0)
        rate = 0;
    // Both values are needed to read the samples. The channel count keeps its low 8 bits, so a
    // stored 256 becomes 0 and is refused.
    return rate != 0 && channels != 0;
}

bool LSoundCacheItemLastAccessTimeGet(const char* path, long& time)
{
    time = 0;
    LSizedArray<unsigned char> bytes;
    if (!LoadInfoFile(path, bytes))
        return false;
    LInputStreamBuffer stream(bytes.Get(), bytes.GetSize());
    LSDFReader<LInputStreamBuffer> reader;
    if (!reader.Open(stream, kLSoundCacheInfoFileType))
        return false;
    bool found = false;
    for (LSDFReaderChunkIterator<LInputStreamBuffer> it(reader); it.IsValid(); it.StartNextChunk()) {
        // The time may be stored in 64 bits (87) or 32 bits (84); if both are present, the later
        // chunk wins. An unreadable 84 counts as time 0, the oldest there is.
        if (it->GetID() == 87) {
            int64_t value = 0;
            if (it->ReadInt64(value)) {
                time = static_cast<long>(value);
                found = true;
            }
        } else if (it->GetID() == 84) {
            int32_t value = 0;
            time = it->ReadInt(value) ? value : 0;
            found = true;
        } else {
            it->Skip();
        }
    }
    return found;
}

bool LSoundCacheItemHasValidOriginalFileDetails(const char* path, LSoundCacheItemOriginalFileDetails& details)
{
    LSizedArray<unsigned char> bytes;
    if (!LoadInfoFile(path, bytes))
        return false;
    LInputStreamBuffer stream(bytes.Get(), bytes.GetSize());
    LSDFReader<LInputStreamBuffer> reader;
    if (!reader.Open(stream, kLSoundCacheInfoFileType))
        return false;
    for (LSDFReaderChunkIterator<LInputStreamBuffer> it(reader); it.IsValid(); it.StartNextChunk()) {
        if (it->GetID() != 80 || !it->IsContainer()) {
            it->Skip();
            continue;
        }
        // Cleared for each container, so fields missing from this one cannot be filled by values
        // from the one before.
        details = LSoundCacheItemOriginalFileDetails();
        for (LSDFReaderChunkIterator<LInputStreamBuffer> in(reader, it.GetChunk()); in.IsValid();
             in.StartNextChunk()) {
            int32_t v32 = 0;
            int64_t v64 = 0;
            LStringLongTemplate<char> text;
            switch (in->GetID()) {
            case 81:
                if (in->ReadString(text))
                    LSoundCopyText(details.path, text.GetString(), sizeof(details.path));
                break;
            case 82:
                if (in->ReadInt(v32))
                    details.time = v32;
                break;
            case 86:
                if (in->ReadInt64(v64))
                    details.time = static_cast<long>(v64);
                break;
            case 83:
                if (in->ReadInt64(v64))
                    details.size = static_cast<unsigned long long>(v64);
                break;
            case 85:
                if (in->ReadInt(v32))
                    details.extra = v32;
                break;
            default:
                in->Skip();
            }
        }
        if (!details.path[0])
            continue;
        long time = 0;
        unsigned long long size = 0;
        LSoundCacheFileModifiedTimeAndSizeGet(details.path, time, size);
        // Both must be equal: an original that was edited or replaced no longer vouches for the
        // item. The first container that matches ends the search, and details then describes that
        // file.
        if (time == details.time && size == details.size)
            return true;
    }
    return false;
}

bool LSoundCacheFileModifiedTimeAndSizeGet(const char* path, long& time, unsigned long long& size)
{
    // A file that cannot be examined gives 0 for both and still returns true, so callers judge by
    // the values.
    time = 0;
    size = 0;
    struct stat info;
    if (path && stat(path, &info) == 0) {
        time = static_cast<long>(info.st_mtime);
        size = static_cast<unsigned long long>(info.st_size);
    }
    return true;
}

bool LSoundCacheItemAudioInfoWrite(const char* path, int rate, unsigned char channels)
{
    if (!path || !path[0])
        return false;
    // The content is built in memory first, so a failure while encoding leaves the file on disk
    // untouched.
    LSizedArray<unsigned char> bytes;
    LOutputStreamByteArray stream(bytes);
    LSDFWriter<LOutputStreamByteArray> writer;
    if (!writer.Open(stream, kLSoundCacheInfoFileType, 1) || !writer.WriteInt(16, rate) ||
        !writer.WriteInt(17, channels) || !writer.Close())
        return false;
    const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The file is opened without O_TRUNC and emptied once the exclusive lock is held. Emptying it
    // at the open would pull the content from under a reader that holds a shared lock.
    bool ok = flocktimed(fd, LOCK_EX | LOCK_NB, kInfoLockMs) == 0 && ftruncate(fd, 0) == 0 &&
              WriteAll(fd, bytes.Get(), bytes.GetSize());
    if (close(fd) != 0)
        ok = false;
    return ok;
}

LProcessResult LSoundCacheItemAdd(LProcessInterface& process, LSoundSource& source, LSoundCacheItemHandle item,
                                  long long& frames)
{
    frames = 0;
    const long long end = source->GetEndSample();
    // Four bytes per sample and 100 MiB in reserve: one minute of stereo at 44100 Hz needs
    // 21,168,000 + 104,857,600 = 126,025,600 bytes free. A source without a known end is checked
    // against the reserve alone.
    const uint64_t needed =
        (end > 0 ? static_cast<uint64_t>(end) * source->GetChannels() * 4 : 0) + kItemAddReserve;
    if (gLSoundCache.GetFreeSpaceBytes(gLSoundCache.GetWorkingFolder()) < needed)
        return LProcessResultFailed;
    // Declared outside the block because the sink writes to it from its destructor, when the block
    // ends.
    bool failed = false;
    LProcessResult result = LProcessResultFailed;
    {
        LSoundCacheSink* raw = new (std::nothrow) LSoundCacheSink(source->GetSampleRate(), source->GetChannels(),
                                                                  item, frames);
        if (!raw)
            return LProcessResultFailed;
        raw->SetFailureOut(&failed);
        LSoundSink sink(raw);
        if (sink->HasFailed())
            return LProcessResultFailed;
        LPRSourceToSink job("Process Audio", source, sink, false, true);
        // Gives up the local handle so that the job holds the sink, which then closes as the job
        // is destroyed and before failed is read.
        sink.Close();
        result = Process(process, job);
    }
    // The sink closed with the job; a write or its information file that
    // failed then fails the item.
    if (failed && result == LProcessResultDone)
        result = LProcessResultFailed;
    return result;
}

// --- Shared writer of n.aud and n.grf ---

LSoundCachePeakWriter::LSoundCachePeakWriter(unsigned short item, unsigned char channels) : m_channels(channels)
{
    m_upper = new (std::nothrow) float[channels ? channels : 1]();
    m_lower = new (std::nothrow) float[channels ? channels : 1]();
    char path[260];
    if (gLSoundCache.GetFilePath(item, path, ".aud") && path[0])
        m_audFD = LOpenLocked(path, O_RDWR | O_CREAT | O_TRUNC, 0600, LOCK_SH);
    if (gLSoundCache.GetFilePath(item, path, ".grf") && path[0])
        m_grfFD = LOpenLocked(path, O_RDWR | O_CREAT | O_TRUNC, 0600, LOCK_SH);
}

LSoundCachePeakWriter::~LSoundCachePeakWriter()
{
    Close();
    delete[] m_upper;
    delete[] m_lower;
}

void LSoundCachePeakWriter::Close()
{
    if (m_audFD >= 0)
        close(m_audFD);
    if (m_grfFD >= 0)
        close(m_grfFD);
    m_audFD = m_grfFD = -1;
}

bool LSoundCachePeakWriter::PutRecord()
{
    // One upper and one lower byte per channel, so a stereo record is 4 bytes: left upper, left
    // lower, right upper, right lower. A full buffer is written out first to make room.
    const unsigned size = 2u * m_channels;
    if (m_recordBytes + size > sizeof(m_records) && !FlushRecords())
        return false;
    if (size > sizeof(m_records))
        return false;
    for (unsigned c = 0; c < m_channels; ++c) {
        m_records[m_recordBytes++] = LSoundCachePeakByteUpper(m_upper[c]);
        m_records[m_recordBytes++] = LSoundCachePeakByteLower(m_lower[c]);
        // The next block starts from zero, so an upper peak is never negative and a lower peak
        // never positive.
        m_upper[c] = 0.0f;
        m_lower[c] = 0.0f;
    }
    return true;
}

bool LSoundCachePeakWriter::FlushRecords()
{
    if (m_recordBytes == 0)
        return true;
    const bool ok = m_grfFD >= 0 && WriteAll(m_grfFD, m_records, m_recordBytes);
    // Emptied even after a failed write, so that the next record has room; the failure is told by
    // the result.
    m_recordBytes = 0;
    return ok;
}

bool LSoundCachePeakWriter::Write(const float* frames, long long count, bool cutListRule)
{
    if (!IsOpen() || count <= 0 || !frames)
        return IsOpen();
    // The samples go to the .aud file as they are, four bytes each with the channels interleaved.
    // The loop below then derives the peaks from the same frames.
    bool ok = WriteAll(m_audFD, frames, static_cast<uint64_t>(count) * m_channels * 4);
    long long done = 0;
    while (done < count) {
        // A piece ends at the block's border or at the end of the input, whichever comes first. A
        // block may thus be filled by several calls, with m_blockFrames and the running peaks
        // carried between them.
        long long piece = kLSoundCacheFramesPerPeak - m_blockFrames;
        if (piece > count - done)
            piece = count - done;
        const float* p = frames + done * m_channels;
        for (long long f = 0; f < piece; ++f)
            for (unsigned c = 0; c < m_channels; ++c, ++p) {
                if (*p > m_upper[c])
                    m_upper[c] = *p;
                if (*p < m_lower[c])
                    m_lower[c] = *p;
            }
        done += piece;
        m_blockFrames += piece;
        if (m_blockFrames >= kLSoundCacheFramesPerPeak) {
            if (!PutRecord())
                ok = false;
            m_blockFrames = cutListRule ? 0 : m_blockFrames - kLSoundCacheFramesPerPeak;
        }
    }
    if (!FlushRecords())
        ok = false;
    return ok;
}

bool LSoundCachePeakWriter::Finish()
{
    if (!IsOpen())
        return false;
    bool ok = true;
    // The last block is rarely full; it gets its record here, so that every frame is covered by a
    // peak.
    if (m_blockFrames != 0)
        ok = PutRecord();
    m_blockFrames = 0;
    return FlushRecords() && ok;
}

bool LSoundCachePeakWriter::Seek(long long frame)
{
    if (!IsOpen())
        return false;
    // Waiting records belong to the old position and must be written before the file is moved.
    FlushRecords();
    if (frame >= 0) {
        lseek(m_audFD, static_cast<off_t>(frame * m_channels * 4), SEEK_SET);
        // Whole blocks before the frame give the record's place, at two bytes per channel. The
        // remainder goes into m_blockFrames, so later blocks end on the same borders as before. A
        // negative frame moves neither file.
        lseek(m_grfFD, static_cast<off_t>(m_channels * (frame / kLSoundCacheFramesPerPeak) * 2), SEEK_SET);
    }
    for (unsigned c = 0; c < m_channels; ++c)
        m_upper[c] = m_lower[c] = 0.0f;
    m_blockFrames = frame >= 0 ? frame % kLSoundCacheFramesPerPeak : 0;
    return true;
}

// --- Cache sink ---

LSoundSink LSoundCacheSink::OpenSink(int rate, unsigned char channels, LSoundCacheItemHandle item,
                                     long long& frames)
{
    return LSoundSink(new (std::nothrow) LSoundCacheSink(rate, channels, item, frames));
}

LSoundCacheSink::LSoundCacheSink(int rate, unsigned char channels, LSoundCacheItemHandle item, long long& frames)
    : LSoundSinkBase(rate, channels, -1), m_writer(item, channels ? channels : 1), m_item(item), m_framesOut(frames)
{
    // Held for the sink's life and given back at the end of the destructor, so the item cannot be
    // deleted while it is written.
    gLSoundCache.IncRef(item);
    if (!m_writer.IsOpen() || channels == 0 || item >= kLSoundCacheItemInvalid)
        SetFailed();
}

LSoundCacheSink::~LSoundCacheSink()
{
    if (!m_writer.Finish())
        SetFailed();
    // The caller's frame count is set here, so it is final once the sink is gone.
    m_framesOut = m_framesWritten;
    char path[260];
    if (!gLSoundCache.GetFilePath(m_item, path, ".audinfo") ||
        !LSoundCacheItemAudioInfoWrite(path, GetSampleRate(), GetChannels()))
        SetFailed();
    m_writer.Close();
    if (m_failureOut)
        *m_failureOut = HasFailed();
    // Must come last. The information file written above names no original file, so if this is the
    // last reference the item is deleted; whoever wants to keep it needs a reference of their own.
    gLSoundCache.DecRef(m_item);
}

void LSoundCacheSink::Write(const float* frames, long long count)
{
    if (count <= 0)
        return;
    m_framesWritten += count;
    // A full disk must not leave a truncated item that looks complete.
    if (!m_writer.Write(frames, count, false))
        SetFailed();
}

// --- Cache source ---

long long LSoundCacheReadFrames(int fd, float* buffer, long long frames, long long frameSize)
{
    unsigned char* bytes = reinterpret_cast<unsigned char*>(buffer);
    const uint64_t want = static_cast<uint64_t>(frames * frameSize);
    uint64_t got = 0;
    // read may return less than asked, so it is repeated until the request is met, the file ends
    // or an error occurs.
    while (got < want) {
        const ssize_t n = read(fd, bytes + got, want - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<uint64_t>(n);
    }
    const long long whole = static_cast<long long>(got) / frameSize;
    // A partial frame at a file's end is dropped.
    if (static_cast<uint64_t>(whole * frameSize) != got)
        lseek(fd, -static_cast<off_t>(got - whole * frameSize), SEEK_CUR);
    return whole;
}

LSoundSource LSoundCacheSource::OpenSource(const char* path)
{
    char info[260];
    int rate = 0;
    unsigned char channels = 0;
    // The information file's path is the audio path with "info" added, so 12.aud leads to
    // 12.audinfo. A path too long for the buffer or unusable information gives an error source,
    // not a null one.
    if (!path || std::snprintf(info, sizeof(info), "%sinfo", path) >= static_cast<int>(sizeof(info)) ||
        !LSoundCacheItemAudioInfoGet(info, rate, channels))
        return LSoundSource(new LSoundSourceError(kLSoundErrorCacheInfo));
    return LSoundSource(new LSoundCacheSource(rate, channels, path));
}

LSoundCacheSource::LSoundCacheSource(int rate, unsigned char channels, const char* path)
    : LSoundSourceBase(rate, channels, kLSoundPeakUnknown), m_frameSize(static_cast<long long>(GetChannels()) * 4)
{
    m_fd = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    struct stat info;
    if (m_fd < 0 || fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
        SetError(kLSoundErrorCannotOpen);
        return;
    }
    m_end = static_cast<long long>(info.st_size) / m_frameSize;
}

LSoundCacheSource::~LSoundCacheSource()
{
    if (m_fd >= 0)
        close(m_fd);
}

void LSoundCacheSource::Read(float* buffer, long long frames)
{
    const unsigned ch = GetChannels();
    long long done = 0;
    while (done < frames) {
        float* out = buffer + done * ch;
        const long long remaining = frames - done;
        // A negative m_offset is the silence still due before frame 0. After Seek(-100), a read of
        // 256 frames gives 100 silent ones and then goes on at the file's start, where Seek left
        // the file.
        if (m_offset < 0) {
            long long n = -m_offset < remaining ? -m_offset : remaining;
            LSoundClear(out, n, ch);
            m_offset += n;
            m_position += n;
            done += n;
            continue;
        }
        if (m_fd < 0) {
            LSoundClear(out, remaining, ch);
            return;
        }
        if (m_position >= m_end) {
            LSoundClear(out, remaining, ch);
            m_offset += remaining;
            m_position += remaining;
            return;
        }
        long long n = m_end - m_position < remaining ? m_end - m_position : remaining;
        const long long got = LSoundCacheReadFrames(m_fd, out, n, m_frameSize);
        if (got < n) {
            // The file shrank under us: the rest is silence.
            m_end = m_position + got;
        }
        m_position += got;
        done += got;
    }
}

void LSoundCacheSource::Seek(long long frame)
{
    m_position = frame;
    if (m_fd < 0) {
        m_offset = frame < 0 ? frame : 0;
        return;
    }
    // The file position is kept within the file, and m_offset holds how far the frame lies outside
    // it: with m_end at 1000, Seek(1200) stands at the end with an offset of 200, and Seek(-50) at
    // the start with -50.
    if (frame >= 0 && frame <= m_end) {
        lseek(m_fd, static_cast<off_t>(frame * m_frameSize), SEEK_SET);
        m_offset = 0;
    } else if (frame > m_end) {
        lseek(m_fd, static_cast<off_t>(m_end * m_frameSize), SEEK_SET);
        m_offset = frame - m_end;
    } else {
        lseek(m_fd, 0, SEEK_SET);
        m_offset = frame;
    }
}
