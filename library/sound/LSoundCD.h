#pragma once

#include <cstdint>

#include "library/core/LProcess.h"
#include "library/core/LThread.h"
#include "library/core/LVector.h"
#include "library/sound/LSoundSource.h"
#include "platform/sound/POpticalDrive.h"

// Audio CDs: the machine's optical drives by number, a disc's table of
// contents (from the volume's ".TOC.plist", else by READ TOC), its track
// list, and one track's audio copied into a sink from the track's file on
// the mounted volume.

constexpr uint8_t kLCDNoDrive = 255;
// Up to 255 tracks and the lead-out entry after the last.
constexpr int kLCDTOCEntries = 256;
constexpr int kLCDMaxTracks = 255;
constexpr int kLCDBlocksPerSecond = 75;

#pragma pack(push, 1)
struct TOCTrackInfo {
    int32_t start;   // logical block address
    uint32_t length; // blocks
    uint8_t audio;   // 1 audio, 0 data
};
#pragma pack(pop)
static_assert(sizeof(TOCTrackInfo) == 9, "a table entry is 9 bytes");

class LCDDBInfo {
public:
    struct LCDDBInfoTrack {
        uint32_t seconds = 0;
        char name[260] = {0};
        int32_t number = 0;
        int32_t start = 0;
        int32_t end = 0;
        char text[260] = {0};
        uint8_t audio = 0;
        uint8_t defaultName = 0;
    };

    LCDDBInfo() = default;
    LCDDBInfo(const LCDDBInfo&) = delete;
    LCDDBInfo& operator=(const LCDDBInfo&) = delete;

    // Empty texts, no tracks, the generated names.
    void Reset(uint8_t drive, bool lookup);

    uint8_t m_drive = 0;
    uint8_t m_lookup = 0;
    char m_title[260] = {0};
    char m_artist[260] = {0};
    char m_artistCredit[260] = {0};
    char m_extra[260] = {0};
    char m_date[260] = {0};
    uint8_t m_trackCount = 0;
    char m_extra2[260] = {0};
    uint8_t m_defaultNames = 1;
    LVector<LCDDBInfoTrack> m_tracks;
};
static_assert(sizeof(LCDDBInfo::LCDDBInfoTrack) == 540, "a track record is 540 bytes");

// Opens a track's file into a sound source; the system's audio-file reader
// unless a test gives its own.
using LCDTrackOpener = LSoundSource (*)(const char* path);

class LCDROMRipTrack {
public:
    LCDROMRipTrack(uint8_t drive, uint8_t track, LSoundSink& sink) : m_drive(drive), m_track(track), m_sink(sink) {}

    uint8_t m_drive;
    uint8_t m_track; // from 0
    LSoundSink m_sink;
    LCDTrackOpener m_opener = nullptr;
};

// Sets the capacity of the track list: the first min(count, n) records
// stay, the count becomes that minimum, 0 empties it.
void LCDDBInfoTracksSetCapacity(LVector<LCDDBInfo::LCDDBInfoTrack>& tracks, unsigned long n);

// An open drive for MMC commands.
class LSCSI {
public:
    LSCSI() = default;
    LSCSI(const LSCSI&) = delete;
    LSCSI& operator=(const LSCSI&) = delete;
    ~LSCSI() { Close(); }

    // The n-th drive, retained; null for 255 or past the end.
    static PRef<POpticalDrive> CopyDeviceByIndex(int n);
    // Texts of 260 bytes; empty without a device.
    static void GetDeviceName(const POpticalDrive* device, char* text);
    static void GetDeviceBSDName(const POpticalDrive* device, char* text);
    static void GetDeviceMountPoint(const POpticalDrive* device, char* path);

    LProcessResult OpenCDROMDrive(LProcessInterface& process, int n);
    bool OpenSCSITask();
    void Close();

    PRef<POpticalDrive> m_device;
    uint8_t m_sense[kPSCSISenseSize] = {0};
    LSignalObject m_signal;
    // The device that takes the commands, and how far it was opened.
    PRef<POpticalDrive> m_service;
    bool m_exclusive = false;
    bool m_task = false;
};

void LMapDriveNumberToMountPoint(int n, char* path);
void LMapDriveNumberToString(int n, char* text);
// The drive whose mount point is the path's folder; 255 when none.
uint8_t LMapDriveMountPointToNumber(const char* path);
// The number of drives attached now.
int LCDGetDriveCount();

LProcessResult ProcessSCSIExecuteCommand(LProcessInterface& process, LSCSI& scsi, const uint8_t* command,
                                         int commandLength, void* buffer, unsigned length, unsigned timeoutMs,
                                         bool write);
LProcessResult ProcessSCSICDGetTOC(LProcessInterface& process, LSCSI& scsi, int& count, TOCTrackInfo* table);
LProcessResult ProcessReadTOCFromPlistFile(LProcessInterface& process, LCDDBInfo& info, TOCTrackInfo* table);
LProcessResult ProcessReadCDInfo(LProcessInterface& process, LCDDBInfo& info, TOCTrackInfo* table);
void InitTracks(LCDDBInfo& info, const TOCTrackInfo* table);

// The track number a volume's file name begins with ("12 Audio Track.aiff";
// the desktop's own volume writes "Track 12.wav"); 0 when there is none.
int LCDTrackNumberOfFileName(const char* name);

// Opens a track file on its own thread and signals when done.
class LOpenSourceThread : public LThread {
public:
    LOpenSourceThread(const char* path, LCDTrackOpener opener);
    ~LOpenSourceThread() override;

    // The opened source once the signal is set.
    LSoundSource GetSource();

    LSignalObject m_signal;

protected:
    void ThreadFunction() override;

private:
    char m_path[260];
    LCDTrackOpener m_opener;
    LLockObject m_lock; // guards the source between the two threads
    LSoundSource m_source;
};

LProcessResult Process(LProcessInterface& process, LCDDBInfo& job);
LProcessResult Process(LProcessInterface& process, LCDROMRipTrack& job);

// The online lookups (LSoundCDLookup.cpp).
LProcessResult ProcessPerformMusicBrainzLookupHashingID(LProcessInterface& process, LCDDBInfo& info,
                                                        const TOCTrackInfo* table);
LProcessResult ProcessPerformMusicBrainzLookupTOCID(LProcessInterface& process, LCDDBInfo& info,
                                                    const TOCTrackInfo* table);
