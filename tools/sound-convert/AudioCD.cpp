/*
 * Runs the optical-disc subcommand: it parses the arguments, settles on a drive number and passes
 * it to a listing, a track table or a copy into a WAV file. The library calls address drives by
 * number, so a folder given in place of a disc is installed as a drive source before the command
 * runs and removed after it. The table and the copy run as jobs through Process, which can see a
 * stop request through a flag that the signal handler sets. The exit status is 0 for success, 1
 * for failure, 2 for bad usage and 130 for a stopped job.
 */
#include "tools/sound-convert/AudioCD.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library/sound/LSoundCD.h"
#include "library/sound/LSoundFilePCM.h"
#include "platform/sound/POpticalDrive.h"

namespace {

// The handler does nothing but store here, which a signal handler may do with this type. Nothing
// clears the flag, so one request also stops any later job.
volatile std::sig_atomic_t gCDStop = 0;

void OnCDSignal(int)
{
    gCDStop = 1;
}

class CDConsoleProcess : public LProcessInterfaceVoid {
public:
    bool IsToStop() override { return gCDStop != 0; }
    // Once a stop is requested this answers 1 without waiting; otherwise the base class does the
    // wait.
    int ProcessWait(unsigned ms) override { return IsToStop() ? 1 : LProcessInterfaceVoid::ProcessWait(ms); }
    void SetProgress(double fraction) override
    {
        // Rounds to the nearest whole percent, so 0.426 gives 43. Text goes out only when that
        // number changes, and "\r" rewrites the same line, which is why CDLoad ends it with a
        // newline.
        const int percent = static_cast<int>(fraction * 100.0 + 0.5);
        if (percent != m_percent)
            std::fprintf(stderr, "\r%3d%%", percent);
        m_percent = percent;
    }
    // No real percentage is -1, so the first report prints even at 0%.
    int m_percent = -1;
};

int CDUsage(FILE* out = stderr, int status = 2)
{
    std::fprintf(out,
                 "usage: sound-convert cd list\n"
                 "       sound-convert cd tracks [--drive N] [--lookup] [--volume FOLDER]\n"
                 "       sound-convert cd load TRACK OUT [--drive N] [--volume FOLDER]\n"
                 "--volume reads FOLDER as the mounted volume of a disc (its \".TOC.plist\" and\n"
                 "track files \"1 ...\", \"2 ...\" or \"Track 1.wav\" ...) instead of a drive's.\n");
    return status;
}

// The whole text must be a number: "12x" stops at the x, and an empty text leaves end at its
// start. value is written even on false, so it counts only after true.
bool CDParseNumber(const char* text, long low, long high, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end && *end == 0 && end != text && value >= low && value <= high;
}

int CDList()
{
    const int count = LCDGetDriveCount();
    if (count == 0) {
        std::printf("no optical drives\n");
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        char name[260], mount[260];
        LMapDriveNumberToString(i, name);
        LMapDriveNumberToMountPoint(i, mount);
        std::printf("%d: %s (%s)\n", i, name[0] ? name : "unnamed drive", mount[0] ? mount : "no audio disc");
    }
    return 0;
}

int CDTracks(uint8_t drive, bool lookup)
{
    LCDDBInfo info;
    info.Reset(drive, lookup);
    CDConsoleProcess process;
    const LProcessResult result = Process(process, info);
    if (result == LProcessResultStopped)
        return 130;
    // Apart from a stop, the track list decides and not the job's result: if there are tracks, the
    // table is printed.
    if (info.m_tracks.GetCount() == 0) {
        std::fprintf(stderr, "sound-convert: no table of contents on drive %d\n", drive);
        return 1;
    }
    if (!info.m_defaultNames)
        std::printf("%s / %s / %s\n", info.m_artistCredit, info.m_title, info.m_date);
    for (uint64_t i = 0; i < info.m_tracks.GetCount(); ++i) {
        const LCDDBInfo::LCDDBInfoTrack& t = info.m_tracks[i];
        // A track of 245 seconds prints as 4:05.
        std::printf("%2d  %d:%.2d  %s  %s\n", t.number, static_cast<int>(t.seconds / 60),
                    static_cast<int>(t.seconds % 60), t.audio ? "audio" : "data ", t.name);
    }
    return 0;
}

int CDLoad(uint8_t drive, long track, const char* out)
{
    // Opened before the job starts, so an unwritable path fails without any copying.
    LSoundSink sink = LWaveFile::OpenSinkPCM(out, 44100, 2, 16);
    if (sink->HasFailed()) {
        std::fprintf(stderr, "sound-convert: cannot write %s\n", out);
        return 1;
    }
    CDConsoleProcess process;
    LProcessResult result;
    {
        // Tracks count from 1 on the command line and from 0 here. The enclosing block destroys
        // the job before the sink is let go below.
        LCDROMRipTrack job(drive, static_cast<uint8_t>(track - 1), sink);
        result = Process(process, job);
    }
    sink = LSoundSink();
    std::fprintf(stderr, "\n");
    if (result == LProcessResultStopped)
        return 130;
    if (result != LProcessResultDone) {
        std::fprintf(stderr, "sound-convert: track %ld cannot be loaded from drive %d\n", track, drive);
        return 1;
    }
    return 0;
}

} // namespace

int RunAudioCD(int argc, char** argv)
{
    if (argc < 3)
        return CDUsage();
    const char* command = argv[2];
    if (std::strcmp(command, "--help") == 0)
        return CDUsage(stdout, 0);
    long drive = 0, track = 0;
    bool lookup = false;
    const char* volume = nullptr;
    const char* paths[2] = {nullptr, nullptr};
    int pathCount = 0;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--drive") == 0) {
            // The bound is tested before i moves on to the value. The range keeps the later cast
            // to uint8_t lossless.
            if (i + 1 >= argc || !CDParseNumber(argv[++i], 0, 254, drive))
                return CDUsage();
        } else if (std::strcmp(argv[i], "--lookup") == 0) {
            lookup = true;
        } else if (std::strcmp(argv[i], "--volume") == 0) {
            if (i + 1 >= argc)
                return CDUsage();
            volume = argv[++i];
        } else if (argv[i][0] != '-' && pathCount < 2) {
            paths[pathCount++] = argv[i];
        } else {
            return CDUsage();
        }
    }
    // A folder standing for a disc: one drive of memory with it as volume.
    PRef<PMemoryOpticalDriveSource> folderSource;
    // Stays null without --volume, and deleting null does nothing.
    POpticalDriveSourceInstallation* installation = nullptr;
    if (volume) {
        folderSource = PRef<PMemoryOpticalDriveSource>::Adopt(new PMemoryOpticalDriveSource());
        PRef<PMemoryOpticalDrive> folderDrive =
            PRef<PMemoryOpticalDrive>::Adopt(new PMemoryOpticalDrive("Folder", volume, "folder"));
        folderDrive->SetMountPoint(volume);
        folderSource->AddDrive(folderDrive.Get());
        installation = new POpticalDriveSourceInstallation(folderSource.Get());
        // The folder is the only drive in its source, so this overrides any --drive value.
        drive = 0;
    }
    std::signal(SIGINT, OnCDSignal);
    std::signal(SIGTERM, OnCDSignal);
    int status;
    // The number is parsed only for "load" with two paths; a bad one falls through to the usage
    // text. All branches meet at one exit, so the installation is removed.
    if (std::strcmp(command, "list") == 0 && pathCount == 0)
        status = CDList();
    else if (std::strcmp(command, "tracks") == 0 && pathCount == 0)
        status = CDTracks(static_cast<uint8_t>(drive), lookup);
    else if (std::strcmp(command, "load") == 0 && pathCount == 2 && CDParseNumber(paths[0], 1, 255, track))
        status = CDLoad(static_cast<uint8_t>(drive), track, paths[1]);
    else
        status = CDUsage();
    // Must come before the return, while folderSource still holds the source that was installed.
    delete installation;
    return status;
}
