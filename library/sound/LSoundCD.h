#pragma once

#include <cstdint>

#include "library/core/LProcess.h"
#include "library/core/LVector.h"
#include "library/sound/LSoundSource.h"

// The audio-CD jobs that run in progress dialogs: reading a disc's table
// of contents and loading one track into a sink. The reading goes through
// an optical drive; without one both jobs fail with a message.

class LCDDrive {
public:
    virtual ~LCDDrive() = default;
    // The number of audio tracks; -1 when no disc can be read.
    virtual int GetTrackCount() = 0;
    // Frames of the track (44,100 Hz stereo); -1 when there is none.
    virtual long long GetTrackFrames(int track) = 0;
    // Reads the next frames of the track from frame; false on a read error.
    virtual bool ReadTrack(int track, long long frame, float* buffer, long long frames) = 0;
};

class LCDDBInfo {
public:
    struct LCDDBInfoTrack {
        int32_t number = 0;
        char title[260] = {0};
        char artist[260] = {0};
        char extra[16] = {0};
    };

    LCDDBInfo() = default;
    explicit LCDDBInfo(LCDDrive* drive) : m_drive(drive) {}

    LCDDrive* m_drive = nullptr; // not owned
    bool m_lookup = false;       // the online track-name lookup
    LVector<LCDDBInfoTrack> m_tracks;
};
static_assert(sizeof(LCDDBInfo::LCDDBInfoTrack) == 540, "a track record is 540 bytes");

class LCDROMRipTrack {
public:
    LCDROMRipTrack(LCDDrive* drive, int track, LSoundSink& sink) : m_drive(drive), m_track(track), m_sink(sink) {}

    LCDDrive* m_drive; // not owned
    int m_track;
    LSoundSink m_sink;
};

// Sets the capacity of the track list: the first min(count, n) records
// stay, the count becomes that minimum, 0 empties it.
void LCDDBInfoTracksSetCapacity(LVector<LCDDBInfo::LCDDBInfoTrack>& tracks, unsigned long n);

LProcessResult Process(LProcessInterface& process, LCDDBInfo& job);
LProcessResult Process(LProcessInterface& process, LCDROMRipTrack& job);
