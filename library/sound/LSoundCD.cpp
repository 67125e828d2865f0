#include "library/sound/LSoundCD.h"

#include <cstdio>
#include <new>

void LCDDBInfoTracksSetCapacity(LVector<LCDDBInfo::LCDDBInfoTrack>& tracks, unsigned long n)
{
    if (n == tracks.GetCapacity())
        return;
    tracks.SetArrayCapacity(n);
}

LProcessResult Process(LProcessInterface& process, LCDDBInfo& job)
{
    process.SetStatus("Reading the CD's table of contents", 0);
    process.SetProgress(0.0);
    if (!job.m_drive) {
        process.SetError("No audio CD drive was found.");
        return LProcessResultFailed;
    }
    const int count = job.m_drive->GetTrackCount();
    if (count < 0) {
        process.SetError("The disc in the drive cannot be read.");
        return LProcessResultFailed;
    }
    LCDDBInfoTracksSetCapacity(job.m_tracks, 0);
    LCDDBInfoTracksSetCapacity(job.m_tracks, static_cast<unsigned long>(count));
    for (int i = 0; i < count; ++i) {
        if (process.IsToStop())
            return LProcessResultStopped;
        LCDDBInfo::LCDDBInfoTrack track;
        track.number = i + 1;
        std::snprintf(track.title, sizeof(track.title), "Track %d", i + 1);
        if (!job.m_tracks.Add(track))
            return LProcessResultFailed;
        process.SetProgress(static_cast<double>(i + 1) / count);
    }
    return LProcessResultDone;
}

LProcessResult Process(LProcessInterface& process, LCDROMRipTrack& job)
{
    process.SetStatus("Loading CD track", 0);
    process.SetProgress(0.0);
    if (!job.m_drive) {
        process.SetError("No audio CD drive was found.");
        return LProcessResultFailed;
    }
    const long long total = job.m_drive->GetTrackFrames(job.m_track);
    if (total < 0 || job.m_sink->HasFailed())
        return LProcessResultFailed;
    // A CD sector holds 588 stereo frames.
    constexpr long long kPiece = 588 * 8;
    float* buffer = new (std::nothrow) float[kPiece * 2];
    if (!buffer)
        return LProcessResultFailed;
    LProcessResult result = LProcessResultDone;
    for (long long at = 0; at < total; at += kPiece) {
        if (process.IsToStop()) {
            result = LProcessResultStopped;
            break;
        }
        const long long n = total - at < kPiece ? total - at : kPiece;
        if (!job.m_drive->ReadTrack(job.m_track, at, buffer, n)) {
            result = LProcessResultFailed;
            break;
        }
        job.m_sink->Write(buffer, n);
        if (job.m_sink->HasFailed()) {
            result = LProcessResultFailed;
            break;
        }
        process.SetProgress(static_cast<double>(at + n) / total);
    }
    delete[] buffer;
    return result;
}
