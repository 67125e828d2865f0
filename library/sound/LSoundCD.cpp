/*
 * Finds optical drives, reads a disc's table of contents and copies one track into a sink.
 * ProcessReadCDInfo fills the table from the mounted volume's .TOC.plist, or, if that fails, by a
 * command to the drive through LSCSI; InitTracks turns it into named tracks, which a lookup may
 * follow. A rip does not use the table: it picks the track's file on the mounted volume and opens
 * it on a separate thread, so that the wait can be stopped. Both sources leave the table in the
 * same layout, the tracks followed by one lead-out entry.
 */
#include "library/sound/LSoundCD.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "library/core/LCFString.h"
#include "library/core/LFile.h"
#include "library/core/LFolder.h"
#include "library/sound/LAudioToolBoxFile.h"
#include "library/sound/LSoundJoin.h"
#include "platform/core/PPlist.h"

namespace {

// The first track of a disc starts two seconds in; the volume's file
// counts blocks from there.
constexpr int32_t kCDPregapBlocks = 150;
// Bytes 7 and 8 of the table command state this size too, 0x08 0x00 for 2048, so the two must
// change together.
constexpr unsigned kCDTOCBufferSize = 2048;
// This is also the budget for a drive that is not ready yet: at 500 ms a wait it allows 40 waits.
constexpr unsigned kCDTOCTimeoutMs = 20000;
constexpr unsigned kCDNotReadyWaitMs = 500;
constexpr unsigned kCDOpenPollMs = 100;
constexpr unsigned kCDOpenLimitMs = 30000;

// The buffer at out must have 260 bytes. Longer text is cut, and null gives an empty string.
void CDCopyText(char* out, const char* text)
{
    std::snprintf(out, 260, "%s", text ? text : "");
}

uint32_t CDBigEndian32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// The blocks from one start to the next; a table whose starts run backwards
// gives 0 rather than a length of billions.
uint32_t CDBlocksBetween(int32_t start, int32_t next)
{
    // Subtracted in 64 bits, since the distance between two signed 32-bit starts can exceed 32
    // bits. From 0 to 18000 gives 18000; from 18000 to 0 gives 0.
    const int64_t blocks = static_cast<int64_t>(next) - start;
    return blocks > 0 ? static_cast<uint32_t>(blocks) : 0u;
}

bool CDDictionaryNumber(const PDictionary* dictionary, const char* key, int64_t& value)
{
    // A missing key and a value of another type both end as null here.
    const PNumber* number = dynamic_cast<const PNumber*>(PDictionaryGetValue(dictionary, key));
    if (!number)
        return false;
    double real;
    if (PNumberGetInteger(number, &value))
        return true;
    // The test is written as a negation so that a NaN fails it too. Inside the range the cast to
    // an integer is defined, and it drops the fraction.
    if (!PNumberGetReal(number, &real) || !(real > -2147483648.0 && real < 2147483648.0))
        return false;
    value = static_cast<int64_t>(real);
    return true;
}

// A block address of the volume's file, less the two-second offset, as the
// table's signed field holds it.
bool CDVolumeBlock(const PDictionary* dictionary, const char* key, int32_t& block)
{
    int64_t value;
    // With the value between 0 and INT32_MAX, the result lies between -150 and INT32_MAX - 150 and
    // fits the signed field. A first track at block 150 becomes 0.
    if (!CDDictionaryNumber(dictionary, key, value) || value < 0 || value > INT32_MAX)
        return false;
    block = static_cast<int32_t>(value - kCDPregapBlocks);
    return true;
}

LSoundSource CDOpenWithSystemReader(const char* path)
{
    return LAudioToolBoxFile::OpenSource(path);
}

} // namespace

void LCDDBInfo::Reset(uint8_t drive, bool lookup)
{
    m_drive = drive;
    m_lookup = lookup ? 1 : 0;
    m_title[0] = m_artist[0] = m_artistCredit[0] = m_extra[0] = m_date[0] = m_extra2[0] = 0;
    m_trackCount = 0;
    m_defaultNames = 1;
    LCDDBInfoTracksSetCapacity(m_tracks, 0);
}

// An equal capacity returns without touching the tracks already held. That is why InitTracks goes
// through 0 before it sets the new count.
void LCDDBInfoTracksSetCapacity(LVector<LCDDBInfo::LCDDBInfoTrack>& tracks, unsigned long n)
{
    if (n == tracks.GetCapacity())
        return;
    tracks.SetArrayCapacity(n);
}

PRef<POpticalDrive> LSCSI::CopyDeviceByIndex(int n)
{
    // kLCDNoDrive itself is no index, so it gives an empty reference like any number out of range.
    if (n < 0 || n >= kLCDNoDrive)
        return PRef<POpticalDrive>();
    return POpticalDriveSourceGetCurrent().CopyDriveAtIndex(static_cast<size_t>(n));
}

void LSCSI::GetDeviceName(const POpticalDrive* device, char* text)
{
    text[0] = 0;
    if (!device)
        return;
    const char* vendor = device->GetVendor();
    const char* product = device->GetProduct();
    // The product is added only when there is one and the vendor leaves room for part of it;
    // otherwise the vendor stands alone.
    if (std::strlen(vendor) <= 251 && *product)
        std::snprintf(text, 260, "%s %s", vendor, product);
    else
        CDCopyText(text, vendor);
    // Never a name cut inside a character.
    size_t length = std::strlen(text);
    // A length of 259 fills the buffer, so the text may have been cut. Trailing UTF-8 continuation
    // bytes go first, then their lead byte: a name ending in the first two bytes of a three-byte
    // character shrinks to 257.
    if (length == 259) {
        while (length > 0 && (static_cast<unsigned char>(text[length - 1]) & 0xC0) == 0x80)
            --length;
        if (length > 0 && static_cast<unsigned char>(text[length - 1]) >= 0xC0)
            --length;
        text[length] = 0;
    }
}

void LSCSI::GetDeviceBSDName(const POpticalDrive* device, char* text)
{
    CDCopyText(text, device ? device->GetBSDName() : "");
}

void LSCSI::GetDeviceMountPoint(const POpticalDrive* device, char* path)
{
    path[0] = 0;
    if (device)
        device->GetMountPoint(path, 260);
}

LProcessResult LSCSI::OpenCDROMDrive(LProcessInterface& process, int n)
{
    // This returns before Close, so a drive opened earlier stays open when no drive is asked for.
    if (n == kLCDNoDrive)
        return LProcessResultFailed;
    Close();
    m_device = CopyDeviceByIndex(n);
    char name[260];
    GetDeviceName(m_device.Get(), name);
    if (!m_device || !name[0])
        return LProcessResultFailed;
    // The chosen drive takes the commands: on this system the device that
    // is listed is the one that is opened.
    if (process.IsToStop())
        return LProcessResultStopped;
    // m_service is set only after every check has passed. After a failure m_device may be filled,
    // but ProcessSCSIExecuteCommand tests m_service and refuses.
    if (!m_device->GetBSDName()[0])
        return LProcessResultFailed;
    m_service = m_device;
    return LProcessResultDone;
}

// Takes exclusive access on the first command and returns at once on later ones, until Close.
bool LSCSI::OpenSCSITask()
{
    if (m_task)
        return true;
    if (!m_service)
        return false;
    PExclusiveAccess access = m_service->ObtainExclusiveAccess();
    // When the drive is busy, its media is acquired and released once before the second try. If it
    // is still busy, the disc is ejected and the call fails, so a failure here can leave the drive
    // without its disc.
    if (access == PExclusiveAccess::Busy) {
        m_service->AcquireAndReleaseMedia();
        access = m_service->ObtainExclusiveAccess();
        if (access == PExclusiveAccess::Busy) {
            m_service->EjectMedia();
            return false;
        }
    }
    if (access != PExclusiveAccess::Granted)
        return false;
    // Close gives the access back only when this is set.
    m_exclusive = true;
    m_task = true;
    return true;
}

void LSCSI::Close()
{
    m_task = false;
    // The access is released while m_service still refers to the drive, so the references are
    // dropped last. A second call finds nothing to release.
    if (m_exclusive && m_service)
        m_service->ReleaseExclusiveAccess();
    m_exclusive = false;
    m_service.Reset();
    m_device.Reset();
}

// Sends one command and repeats it while the drive reports that it is becoming ready. A stop is
// noticed in the waits between tries, not during a command.
LProcessResult ProcessSCSIExecuteCommand(LProcessInterface& process, LSCSI& scsi, const uint8_t* command,
                                         int commandLength, void* buffer, unsigned length, unsigned timeoutMs,
                                         bool write)
{
    if (!scsi.m_service || !command || commandLength <= 0)
        return LProcessResultFailed;
    if (!scsi.OpenSCSITask())
        return LProcessResultFailed;
    for (;;) {
        const PSCSICommandResult result =
            scsi.m_service->Execute(command, static_cast<size_t>(commandLength), static_cast<uint8_t*>(buffer),
                                    length, write, timeoutMs);
        // Copied before the result is judged, so m_sense shows the last reply on failure as well.
        std::memcpy(scsi.m_sense, result.sense, sizeof scsi.m_sense);
        if (result.response != PSCSIServiceResponse::TaskComplete)
            return LProcessResultFailed;
        if (result.status == kPSCSIStatusGood)
            return LProcessResultDone;
        // In fixed-format sense data the low four bits of byte 2 are the sense key, where 2 is not
        // ready, and byte 12 is the additional code, where 4 is a unit not ready. Other check
        // conditions fail at once.
        const bool becomingReady = result.status == kPSCSIStatusCheckCondition && (result.sense[2] & 0x0F) == 2 &&
                                   result.sense[12] == 4;
        if (!becomingReady || timeoutMs == 0)
            return LProcessResultFailed;
        if (process.ProcessWait(kCDNotReadyWaitMs) == 1)
            return LProcessResultStopped;
        // Only the waits are charged, not the time the commands take. From 20000 the budget
        // reaches 0 after 40 waits, and the next not-ready reply then fails.
        timeoutMs = timeoutMs > kCDNotReadyWaitMs ? timeoutMs - kCDNotReadyWaitMs : 0;
    }
}

// The table must have room for the tracks and one more entry, the lead-out. On failure count and
// table are left as they were.
LProcessResult ProcessSCSICDGetTOC(LProcessInterface& process, LSCSI& scsi, int& count, TOCTrackInfo* table)
{
    // 0x43 is READ TOC. Byte 1 is 0, so addresses come as block numbers rather than minutes and
    // seconds; byte 6 asks for the tracks from 1 on.
    const uint8_t command[10] = {0x43, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00};
    static_assert(((kCDTOCBufferSize >> 8) & 0xFF) == 0x08, "the allocation length in the command");
    uint8_t buffer[kCDTOCBufferSize];
    std::memset(buffer, 0, sizeof buffer);
    const LProcessResult result =
        ProcessSCSIExecuteCommand(process, scsi, command, sizeof command, buffer, sizeof buffer, kCDTOCTimeoutMs, false);
    if (result != LProcessResultDone)
        return result;
    // The data length counts from byte 2: two header bytes and the
    // descriptors, the lead-out's among them.
    const int dataLength = (buffer[0] << 8) | buffer[1];
    if (dataLength < 10)
        return LProcessResultFailed;
    // The 10 bytes taken off are two header bytes and the lead-out's descriptor. For 12 tracks the
    // length is 2 + 13 * 8 = 106, and (106 - 10) / 8 = 12.
    int tracks = (dataLength - 10) / 8;
    // The lead-out's descriptor must lie in the buffer too.
    constexpr int kDescriptors = (kCDTOCBufferSize - 4) / 8;
    // The buffer holds (2048 - 4) / 8 = 255 descriptors, which leaves 254 for tracks whatever
    // length the drive reports.
    if (tracks > kDescriptors - 1)
        tracks = kDescriptors - 1;
    if (tracks > kLCDMaxTracks)
        tracks = kLCDMaxTracks;
    // The loop includes index tracks, the entry that ends the last track.
    for (int i = 0; i <= tracks; ++i) {
        const uint8_t* descriptor = buffer + 4 + 8 * i;
        table[i].start = static_cast<int32_t>(CDBigEndian32(descriptor + 4));
        table[i].audio = (descriptor[1] & ~0x20) == 0x14 ? 0 : 1;
        table[i].length = 0;
    }
    // A second pass, because a length needs the start of the entry after it.
    for (int i = 0; i < tracks; ++i)
        table[i].length = CDBlocksBetween(table[i].start, table[i + 1].start);
    count = tracks;
    return LProcessResultDone;
}

LProcessResult ProcessReadTOCFromPlistFile(LProcessInterface& process, LCDDBInfo& info, TOCTrackInfo* table)
{
    // Set to 0 first, so that every failure below leaves no track count behind.
    info.m_trackCount = 0;
    char mount[260], path[260];
    LMapDriveNumberToMountPoint(info.m_drive, mount);
    if (!mount[0] || !LFile::_MakeFilePath(path, mount, ".TOC.plist", nullptr))
        return LProcessResultFailed;
    if (!LFile::TestFileExists(path))
        return LProcessResultFailed;
    LCFDictionary file;
    if (!file.CreateFromFullPath(path))
        return LProcessResultFailed;
    const PArray* sessions = dynamic_cast<const PArray*>(PDictionaryGetValue(file.Get(), "Sessions"));
    if (PArrayGetCount(sessions) == 0)
        return LProcessResultFailed;
    // Only the first session is read, and its own lead-out ends the last track.
    const PDictionary* session = dynamic_cast<const PDictionary*>(PArrayGetValueAtIndex(sessions, 0));
    const PArray* tracks = dynamic_cast<const PArray*>(PDictionaryGetValue(session, "Track Array"));
    if (!tracks)
        return LProcessResultFailed;
    int32_t leadOut;
    if (!CDVolumeBlock(session, "Leadout Block", leadOut))
        return LProcessResultFailed;
    size_t count = PArrayGetCount(tracks);
    if (count > kLCDMaxTracks)
        count = kLCDMaxTracks;
    for (size_t i = 0; i < count; ++i) {
        const PDictionary* track = dynamic_cast<const PDictionary*>(PArrayGetValueAtIndex(tracks, i));
        int32_t start; // the packed field takes no reference
        // One track without a usable start fails the whole file, and ProcessReadCDInfo then asks
        // the drive.
        if (!track || !CDVolumeBlock(track, "Start Block", start))
            return LProcessResultFailed;
        table[i].start = start;
        const PBoolean* data = dynamic_cast<const PBoolean*>(PDictionaryGetValue(track, "Data"));
        // A track without a "Data" entry counts as audio.
        table[i].audio = data && data->GetValue() ? 0 : 1;
    }
    for (size_t i = 0; i < count; ++i)
        table[i].length = CDBlocksBetween(table[i].start, i + 1 < count ? table[i + 1].start : leadOut);
    // The lead-out goes behind the last track, so the table needs count + 1 entries.
    table[count].start = leadOut;
    table[count].length = 0;
    table[count].audio = 0;
    info.m_trackCount = static_cast<uint8_t>(count);
    (void)process;
    return LProcessResultDone;
}

LProcessResult ProcessReadCDInfo(LProcessInterface& process, LCDDBInfo& info, TOCTrackInfo* table)
{
    // The file is tried first because it needs no exclusive access to the drive.
    if (ProcessReadTOCFromPlistFile(process, info, table) == LProcessResultDone)
        return LProcessResultDone;
    LSCSI scsi;
    const LProcessResult opened = scsi.OpenCDROMDrive(process, info.m_drive);
    // A stop is passed on as it is; other failures to open become a plain failure.
    if (opened == LProcessResultStopped)
        return opened;
    if (opened != LProcessResultDone)
        return LProcessResultFailed;
    int count = 0;
    const LProcessResult result = ProcessSCSICDGetTOC(process, scsi, count, table);
    // The drive is given back before the result is looked at, so a failed read releases it too.
    scsi.Close();
    if (result == LProcessResultDone)
        info.m_trackCount = static_cast<uint8_t>(count);
    return result;
}

void InitTracks(LCDDBInfo& info, const TOCTrackInfo* table)
{
    LCDDBInfoTracksSetCapacity(info.m_tracks, 0);
    LCDDBInfoTracksSetCapacity(info.m_tracks, info.m_trackCount);
    for (int i = 0; i < info.m_trackCount; ++i) {
        LCDDBInfo::LCDDBInfoTrack track;
        // The numbers have at least two digits, as in "Track 01".
        std::snprintf(track.name, sizeof track.name, "Track %.2d", i + 1);
        track.seconds = table[i].length / kLCDBlocksPerSecond;
        track.start = table[i].start;
        // The end is the last block inside the track: start 0 and length 18000 give 17999, and a
        // length of 0 gives the block before the start. The 64-bit sum is held to INT32_MAX below.
        const int64_t end = static_cast<int64_t>(table[i].start) + table[i].length - 1;
        track.end = end > INT32_MAX ? INT32_MAX : static_cast<int32_t>(end);
        track.number = i + 1;
        track.audio = table[i].audio;
        track.defaultName = 1;
        // A failed Add ends the list early, so m_tracks can hold fewer entries than m_trackCount
        // says.
        if (!info.m_tracks.Add(track))
            break;
    }
}

int LCDGetDriveCount()
{
    const size_t count = POpticalDriveSourceGetCurrent().GetDriveCount();
    // Held to kLCDNoDrive so that every index below the count is a drive number and not the "no
    // drive" value.
    return count > kLCDNoDrive ? kLCDNoDrive : static_cast<int>(count);
}

void LMapDriveNumberToMountPoint(int n, char* path)
{
    PRef<POpticalDrive> device = LSCSI::CopyDeviceByIndex(n);
    LSCSI::GetDeviceMountPoint(device.Get(), path);
}

void LMapDriveNumberToString(int n, char* text)
{
    PRef<POpticalDrive> device = LSCSI::CopyDeviceByIndex(n);
    LSCSI::GetDeviceName(device.Get(), text);
}

uint8_t LMapDriveMountPointToNumber(const char* path)
{
    if (!path || !path[0])
        return kLCDNoDrive;
    struct stat wanted;
    if (stat(path, &wanted) != 0)
        return kLCDNoDrive;
    char folder[260];
    // A regular file stands for the folder that holds it, so the path of a track directly on the
    // volume finds its drive too.
    if (S_ISREG(wanted.st_mode)) {
        if (!LFile::_GetFolderFromPath(folder, path) || stat(folder, &wanted) != 0)
            return kLCDNoDrive;
    }
    POpticalDriveSource& drives = POpticalDriveSourceGetCurrent();
    const size_t count = drives.GetDriveCount();
    for (size_t i = 0; i < count && i < kLCDNoDrive; ++i) {
        PRef<POpticalDrive> drive = drives.CopyDriveAtIndex(i);
        char mount[260];
        struct stat info;
        // Device and inode are compared rather than the texts, so a link or another spelling of
        // the mount point still matches.
        if (drive && drive->GetMountPoint(mount, sizeof mount) && stat(mount, &info) == 0 &&
            info.st_dev == wanted.st_dev && info.st_ino == wanted.st_ino)
            return static_cast<uint8_t>(i);
    }
    return kLCDNoDrive;
}

// Reads the number at the front of a name, with or without "Track " before it: "Track 07.aiff"
// gives 7, "12 Song.aiff" gives 12, "Intro.aiff" gives 0. Since 0 means no number, it matches no
// track in the rip.
int LCDTrackNumberOfFileName(const char* name)
{
    if (!name)
        return 0;
    if (std::strncmp(name, "Track ", 6) == 0)
        name += 6;
    int number = 0;
    for (; *name >= '0' && *name <= '9'; ++name) {
        number = number * 10 + (*name - '0');
        // Checked at each digit, which also keeps a long run of digits from overflowing the int.
        if (number > 999)
            return 0;
    }
    return number;
}

LOpenSourceThread::LOpenSourceThread(const char* path, LCDTrackOpener opener)
    : m_opener(opener ? opener : &CDOpenWithSystemReader)
{
    CDCopyText(m_path, path);
}

LOpenSourceThread::~LOpenSourceThread()
{
    // The thread uses this object's path, lock, signal and source, so it must have ended before
    // they are destroyed.
    StopThreadAndWait();
}

void LOpenSourceThread::ThreadFunction()
{
    // The slow opening runs outside the lock, which covers only the handover. The signal is set
    // after the source is stored, so whoever sees it finds the source in place.
    LSoundSource source = m_opener(m_path);
    {
        LLockObjectLocker hold(m_lock);
        m_source = source;
    }
    m_signal.Set();
}

LSoundSource LOpenSourceThread::GetSource()
{
    LLockObjectLocker hold(m_lock);
    return m_source;
}

LProcessResult Process(LProcessInterface& process, LCDDBInfo& job)
{
    process.SetStatus("Loading Table of Contents", 0);
    process.SetStatus("Please Wait...", 1);
    TOCTrackInfo table[kLCDTOCEntries];
    std::memset(table, 0, sizeof table);
    const LProcessResult result = ProcessReadCDInfo(process, job, table);
    if (result != LProcessResultDone)
        return result;
    // The tracks get their default names before any lookup, so a job without one is complete here.
    InitTracks(job, table);
    if (job.m_lookup != 1)
        return LProcessResultDone;
    // The lookup by hashed ID goes first; the one by table of contents runs only if it does not
    // succeed, and its result is then the job's.
    if (ProcessPerformMusicBrainzLookupHashingID(process, job, table) == LProcessResultDone)
        return LProcessResultDone;
    return ProcessPerformMusicBrainzLookupTOCID(process, job, table);
}

LProcessResult Process(LProcessInterface& process, LCDROMRipTrack& job)
{
    // m_track counts from 0, the names on the disc from 1.
    const int number = job.m_track + 1;
    char text[260];
    std::snprintf(text, sizeof text, "Loading CD Track %d", number);
    process.SetStatus(text, 0);
    process.SetStatus("Getting Track Information...", 1);
    process.SetProgress(0.0);
    if (process.IsToStop())
        return LProcessResultStopped;

    char mount[260];
    LMapDriveNumberToMountPoint(job.m_drive, mount);
    if (!mount[0])
        return LProcessResultFailed;
    // Of the entries that carry the number, the first by name, so that the
    // choice does not hang on the folder's own order.
    char chosen[260] = {0};
    LFile::FolderIterator entries;
    for (bool more = entries.Open(mount, "*"); more; more = entries.Next()) {
        const char* name = entries.GetFileName();
        // With "1 Intro.aiff" and "01 Intro.aiff" both giving 1, the second is taken, since "0"
        // sorts before "1".
        if (LCDTrackNumberOfFileName(name) == number && (!chosen[0] || std::strcmp(name, chosen) < 0))
            CDCopyText(chosen, name);
    }
    char path[260];
    if (!chosen[0] || !LFile::_MakeFilePath(path, mount, chosen, nullptr))
        return LProcessResultFailed;

    LOpenSourceThread opener(path, job.m_opener);
    if (!opener.Start(20))
        return LProcessResultFailed;
    // 300 polls of 100 ms make the 30 seconds. Returning from inside the loop destroys opener,
    // which waits for its thread, so a stop can take as long as the opening still needs.
    for (unsigned waited = 0; waited < kCDOpenLimitMs; waited += kCDOpenPollMs) {
        const int wait = process.ProcessWaitSignal(opener.m_signal, kCDOpenPollMs);
        if (wait == 1 || process.IsToStop())
            return LProcessResultStopped;
        // A wait of 0 means the signal came. The second test catches one set just after the wait
        // ran out, which saves another round.
        if (wait != 0 && !opener.m_signal.IsSignaled())
            continue;
        LSoundSource source = opener.GetSource();
        // The opener signals after a failed opening too, so the error is checked before the copy
        // starts.
        if (source->GetError() != 0)
            return LProcessResultFailed;
        source->Seek(0);
        std::snprintf(text, sizeof text, "Track %d", number);
        LPRSourceToSink copy(text, source, job.m_sink);
        LProcessThreadData<LPRSourceToSink> worker(copy);
        if (process.IsToStop())
            return LProcessResultStopped;
        return Process<LPRSourceToSink>(process, worker);
    }
    // The destructor asks the opener to stop and waits for it.
    return LProcessResultFailed;
}
