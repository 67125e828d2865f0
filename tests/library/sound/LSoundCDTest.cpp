// Audio CDs on a memory drive whose volume is a scratch folder: the table
// of contents from the volume's file, else by READ TOC (with the drive's
// not-ready answers, busy media and damaged answers), the track list, the
// drive numbers, and a track's file copied into a sink.

#include "tests/library/sound/CDTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "library/sound/LSoundCD.h"
#include "library/sound/LSoundSource.h"

namespace {

using cdtest::CountingProcess;

class LSoundCDTest : public cdtest::CDDriveFixture {
protected:
    // Reads the disc of drive 0 without a lookup.
    LProcessResult ReadDisc(LCDDBInfo& info, CountingProcess& process)
    {
        info.Reset(0, false);
        return Process(process, info);
    }
};

// Keeps what it is given as interleaved stereo floats, so frame i is samples[2 * i] and samples[2
// * i + 1]. The tests hand a new one to an LSoundSink and do not delete it; their own pointer is
// only for looking at it while that sink lives.
class FramesSink : public LSoundSinkBase {
public:
    FramesSink() : LSoundSinkBase(44100, 2) {}
    void Write(const float* frames, long long count) override
    {
        samples.insert(samples.end(), frames, frames + 2 * count);
        m_framesWritten += count;
    }
    std::vector<float> samples;
};

TEST_F(LSoundCDTest, TheVolumeFileGivesTheTracksWithoutOpeningTheDrive)
{
    // Three audio tracks and a data track; 13,500 blocks is 180 seconds.
    cdtest::WriteText(Path(".TOC.plist"), cdtest::TOCPlist({150, 13650, 30000, 60000}, {false, false, false, true},
                                                           90000));
    LCDDBInfo info;
    CountingProcess process;
    ASSERT_EQ(ReadDisc(info, process), LProcessResultDone);
    EXPECT_EQ(m_drive->GetExclusiveCount(), 0);
    EXPECT_TRUE(m_drive->GetCalls().empty());
    ASSERT_EQ(info.m_trackCount, 4);
    ASSERT_EQ(info.m_tracks.GetCount(), 4u);
    const LCDDBInfo::LCDDBInfoTrack& first = info.m_tracks[0];
    EXPECT_STREQ(first.name, "Track 01");
    EXPECT_EQ(first.number, 1);
    // The file's starts include 150 blocks, which are taken off here. At 75 blocks a second (13650
    // - 150) / 75 gives 180 seconds, and the end is the last block inside the track, 13500 - 1.
    EXPECT_EQ(first.start, 0);
    EXPECT_EQ(first.seconds, 180u);
    EXPECT_EQ(first.end, 13499);
    EXPECT_EQ(first.audio, 1);
    EXPECT_EQ(first.defaultName, 1);
    EXPECT_EQ(info.m_tracks[1].start, 13500);
    EXPECT_EQ(info.m_tracks[2].seconds, 30000u / 75);
    EXPECT_EQ(info.m_tracks[3].audio, 0);
    EXPECT_STREQ(info.m_tracks[3].name, "Track 04");
    // The last track runs to the lead-out.
    EXPECT_EQ(info.m_tracks[3].end, 90000 - 150 - 1);
    EXPECT_EQ(info.m_defaultNames, 1);
    EXPECT_EQ(process.status, (std::vector<std::string>{"0:Loading Table of Contents", "1:Please Wait..."}));
}

TEST_F(LSoundCDTest, ADamagedVolumeFileMovesTheReadingToTheDrive)
{
    const std::string files[] = {
        "not a property list",
        // No sessions; an empty one; a session without its track array; a
        // track without its start.
        "<plist version=\"1.0\"><dict><key>Other</key><integer>1</integer></dict></plist>",
        "<plist version=\"1.0\"><dict><key>Sessions</key><array/></dict></plist>",
        "<plist version=\"1.0\"><dict><key>Sessions</key><array><dict><key>Leadout Block</key><integer>900</integer>"
        "</dict></array></dict></plist>",
        "<plist version=\"1.0\"><dict><key>Sessions</key><array><dict><key>Leadout Block</key><integer>900</integer>"
        "<key>Track Array</key><array><dict><key>Data</key><false/></dict></array></dict></array></dict></plist>",
    };
    // The drive's own starts count from 0, unlike those in the file, so 20000 comes back
    // unchanged.
    m_drive->SetTOC({0, 20000}, {0x10, 0x10}, 50000);
    for (const std::string& text : files) {
        SCOPED_TRACE(text);
        cdtest::WriteText(Path(".TOC.plist"), text);
        LCDDBInfo info;
        CountingProcess process;
        ASSERT_EQ(ReadDisc(info, process), LProcessResultDone);
        ASSERT_EQ(info.m_trackCount, 2);
        EXPECT_EQ(info.m_tracks[1].start, 20000);
        EXPECT_EQ(info.m_tracks[1].end, 49999);
    }
    // Each read opened the drive and gave it back.
    EXPECT_EQ(m_drive->GetExclusiveCount(), 5);
    EXPECT_EQ(m_drive->GetReleaseCount(), 5);
    EXPECT_FALSE(m_drive->HoldsExclusiveAccess());
}

TEST_F(LSoundCDTest, ReadTOCAsksForTheTableInBlocksAndMarksDataTracks)
{
    // ADR/control 0x14 is data; bit 5 does not count.
    m_drive->SetTOC({0, 15000, 30000, 45000}, {0x10, 0x12, 0x14, 0x34}, 60000);
    LCDDBInfo info;
    CountingProcess process;
    ASSERT_EQ(ReadDisc(info, process), LProcessResultDone);
    const std::vector<PMemoryOpticalDrive::Call> calls = m_drive->GetCalls();
    ASSERT_EQ(calls.size(), 1u);
    // READ TOC (0x43): byte 1 is 0 for block addresses instead of minutes and seconds, byte 6 asks
    // from track 1 on, and bytes 7 and 8 hold the answer size, 0x0800 = 2048, which has to agree
    // with the buffer length.
    EXPECT_EQ(calls[0].command, (std::vector<uint8_t>{0x43, 0, 0, 0, 0, 0, 1, 8, 0, 0}));
    EXPECT_EQ(calls[0].length, 2048u);
    EXPECT_EQ(calls[0].timeoutMs, 20000u);
    ASSERT_EQ(info.m_trackCount, 4);
    const uint8_t audio[] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(info.m_tracks[i].audio, audio[i]) << i;
        EXPECT_EQ(info.m_tracks[i].seconds, 200u) << i;
    }
}

TEST_F(LSoundCDTest, ADriveBecomingReadyForTwoSecondsStillAnswers)
{
    m_drive->SetTOC({0}, {0x10}, 7500);
    // Four refusals, each followed by a wait of 500 ms, make 2000 ms; the fifth command succeeds
    // and gets what is left of the 20 seconds, 18000 ms.
    m_drive->SetNotReadyCommands(4);
    LCDDBInfo info;
    CountingProcess process;
    ASSERT_EQ(ReadDisc(info, process), LProcessResultDone);
    EXPECT_EQ(process.waitedMs, 2000);
    const std::vector<PMemoryOpticalDrive::Call> calls = m_drive->GetCalls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[4].timeoutMs, 18000u);
    EXPECT_EQ(info.m_trackCount, 1);
    EXPECT_EQ(info.m_tracks[0].seconds, 100u);
}

TEST_F(LSoundCDTest, ADriveThatNeverGetsReadyFailsWhenTheTimeIsUsedUp)
{
    m_drive->SetTOC({0}, {0x10}, 7500);
    // More refusals than the 41 commands that fit in the time: one at the start and one after each
    // of the 40 waits.
    m_drive->SetNotReadyCommands(1000);
    LCDDBInfo info;
    CountingProcess process;
    EXPECT_EQ(ReadDisc(info, process), LProcessResultFailed);
    // 20 seconds in steps of 500 ms, then one last try with nothing left.
    EXPECT_EQ(process.waitedMs, 20000);
    const std::vector<PMemoryOpticalDrive::Call> calls = m_drive->GetCalls();
    ASSERT_EQ(calls.size(), 41u);
    EXPECT_EQ(calls.back().timeoutMs, 0u);
    EXPECT_FALSE(m_drive->HoldsExclusiveAccess());

    // A stop during the waits ends the read with 1.
    PRef<PMemoryOpticalDrive> other = AddDrive("PIONEER", "BD-RW BDR-XD07", "sr1", "");
    other->SetNotReadyCommands(1000);
    LCDDBInfo second;
    second.Reset(1, false);
    CountingProcess stopping;
    stopping.stopAfterWaits = 3;
    EXPECT_EQ(Process(stopping, second), LProcessResultStopped);
}

TEST_F(LSoundCDTest, ABusyMediumIsAskedForOnceAndThenEjected)
{
    m_drive->SetTOC({0}, {0x10}, 7500);
    // One busy answer: the program asks for the medium to be released, tries again and gets the
    // drive.
    m_drive->SetBusyCount(1);
    LCDDBInfo info;
    CountingProcess process;
    ASSERT_EQ(ReadDisc(info, process), LProcessResultDone);
    EXPECT_EQ(m_drive->GetMediaReleaseCount(), 1);
    EXPECT_EQ(m_drive->GetEjectCount(), 0);

    // Busy on the second try as well, so after the one request the disc is ejected. The counters
    // run on from the first read, hence 2 releases and 1 eject.
    m_drive->SetBusyCount(2);
    EXPECT_EQ(ReadDisc(info, process), LProcessResultFailed);
    EXPECT_EQ(m_drive->GetMediaReleaseCount(), 2);
    EXPECT_EQ(m_drive->GetEjectCount(), 1);

    // A device that cannot be opened at all is not ejected.
    m_drive->SetUnavailable(true);
    EXPECT_EQ(ReadDisc(info, process), LProcessResultFailed);
    EXPECT_EQ(m_drive->GetEjectCount(), 1);
}

TEST_F(LSoundCDTest, DamagedTOCAnswersFailOrStayInsideTheBuffer)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> answer;
        LProcessResult result;
        int tracks;
    };
    // A data length that claims far more descriptors than fit: the count
    // is held where the lead-out still lies in the 2,048 bytes.
    std::vector<uint8_t> huge(2048, 0);
    huge[0] = 0xFF;
    huge[1] = 0xFF;
    // Fills the 255 whole descriptors that fit after the four header bytes, (2048 - 4) / 8, each
    // with an audio control value and a start one block after the one before.
    for (size_t i = 4; i + 8 <= huge.size(); i += 8) {
        huge[i + 1] = 0x10;
        huge[i + 7] = static_cast<uint8_t>(i / 8);
    }
    // The first two bytes are a length that leaves itself out but counts the two track-number
    // bytes: 2 means no descriptor, 6 half of one, 10 exactly one. In the third case that one is
    // track 0xAA, the lead-out, so there are no tracks. The last claims (65535 - 2) / 8 = 8191
    // descriptors; 255 fit, and one has to serve as the lead-out, which leaves 254.
    const Case cases[] = {
        {"no descriptor at all", {0, 2, 1, 1}, LProcessResultFailed, 0},
        {"less than the lead-out", {0, 6, 1, 1, 0, 0x10, 1, 0}, LProcessResultFailed, 0},
        {"the lead-out alone", {0, 10, 1, 0, 0, 0x10, 0xAA, 0, 0, 0, 0x1D, 0x4C}, LProcessResultDone, 0},
        {"a length past the buffer", huge, LProcessResultDone, 254},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_drive->SetTOCResponse(c.answer);
        LCDDBInfo info;
        CountingProcess process;
        EXPECT_EQ(ReadDisc(info, process), c.result);
        if (c.result == LProcessResultDone) {
            EXPECT_EQ(info.m_trackCount, c.tracks);
        }
    }
}

TEST_F(LSoundCDTest, StartsRunningBackwardsGiveEmptyTracks)
{
    // From 40000 to 1000 is -39000 blocks, and the lead-out at 500 does the same to the second
    // track. The seconds have to be held at 0, since a negative value would become a huge one in
    // an unsigned field.
    m_drive->SetTOC({40000, 1000}, {0x10, 0x10}, 500);
    LCDDBInfo info;
    CountingProcess process;
    ASSERT_EQ(ReadDisc(info, process), LProcessResultDone);
    ASSERT_EQ(info.m_trackCount, 2);
    EXPECT_EQ(info.m_tracks[0].seconds, 0u);
    EXPECT_EQ(info.m_tracks[1].seconds, 0u);
}

TEST_F(LSoundCDTest, DrivesAreNamedAndFoundByTheirVolume)
{
    const std::string other = cdtest::MakeScratch("duveziz-cd2-");
    AddDrive("HL-DT-ST", "", "sr1", other);
    AddDrive(std::string(252, 'V').c_str(), "Product", "sr2", "");
    // The calls are given no size, so the buffer must have room for the longest name: 252 bytes
    // and a terminator here.
    char text[260];
    LMapDriveNumberToString(0, text);
    EXPECT_STREQ(text, "MATSHITA DVD-RAM UJ8E2");
    // No product: the vendor alone; a vendor past 251 bytes: no product.
    LMapDriveNumberToString(1, text);
    EXPECT_STREQ(text, "HL-DT-ST");
    LMapDriveNumberToString(2, text);
    EXPECT_EQ(std::string(text), std::string(252, 'V'));
    LMapDriveNumberToString(3, text);
    EXPECT_STREQ(text, "");
    LMapDriveNumberToString(kLCDNoDrive, text);
    EXPECT_STREQ(text, "");
    LMapDriveNumberToMountPoint(1, text);
    EXPECT_EQ(std::string(text), other);
    EXPECT_EQ(LCDGetDriveCount(), 3);

    // The folder itself, a file in it, a link to it; anything else is 255.
    cdtest::WriteText(other + "/1 Audio Track.aiff", "x");
    ASSERT_EQ(symlink(other.c_str(), (m_dir + "/link").c_str()), 0);
    EXPECT_EQ(LMapDriveMountPointToNumber(m_dir.c_str()), 0);
    EXPECT_EQ(LMapDriveMountPointToNumber((other + "/").c_str()), 1);
    EXPECT_EQ(LMapDriveMountPointToNumber((other + "/1 Audio Track.aiff").c_str()), 1);
    // The link lies inside drive 0's folder but leads to drive 1's, so the answer has to come from
    // where a path leads and not from how it is spelt.
    EXPECT_EQ(LMapDriveMountPointToNumber((m_dir + "/link").c_str()), 1);
    EXPECT_EQ(LMapDriveMountPointToNumber("/tmp"), kLCDNoDrive);
    EXPECT_EQ(LMapDriveMountPointToNumber("/no/such/folder"), kLCDNoDrive);
    EXPECT_EQ(LMapDriveMountPointToNumber(nullptr), kLCDNoDrive);
    cdtest::RemoveScratch(other);
}

TEST_F(LSoundCDTest, TrackFilesAreFoundByTheNumberTheirNameBeginsWith)
{
    // A number counts at the very start or after a leading "Track "; in "Audio 3.aiff" it does
    // not. 0 means no track number, as tracks count from 1. The last name's number does not fit an
    // int and must give 0 too.
    const struct {
        const char* name;
        int number;
    } names[] = {{"12 Audio Track.aiff", 12}, {"1 Audio Track.aiff", 1}, {"Track 7.wav", 7}, {"07 x", 7},
                 {"Audio 3.aiff", 0},         {".TOC.plist", 0},         {"", 0},           {"99999999999 x", 0}};
    for (const auto& n : names)
        EXPECT_EQ(LCDTrackNumberOfFileName(n.name), n.number) << n.name;
}

TEST_F(LSoundCDTest, ATrackIsCopiedFromItsFileOnTheVolume)
{
    // Track 12's file must not be taken for track 1.
    cdtest::WriteWav(Path("12 Audio Track.wav"), 3000, [](long long, int) { return -16384; });
    // A ramp up on the left and down on the right makes each frame differ from its neighbours, so
    // lost, repeated or shifted frames and swapped channels show. The highest value, 4409, fits 16
    // bits.
    cdtest::WriteWav(Path("1 Audio Track.wav"), 4410, [](long long i, int c) { return c == 0 ? int(i) : -int(i); });
    FramesSink* frames = new FramesSink;
    LSoundSink sink(frames);
    // Tracks are passed by index from 0, so 0 means the file that begins with 1 and 11 the one
    // that begins with 12.
    LCDROMRipTrack job(0, 0, sink);
    CountingProcess process;
    ASSERT_EQ(Process(process, job), LProcessResultDone);
    ASSERT_EQ(frames->GetFramesWritten(), 4410);
    for (long long i = 0; i < 4410; i += 97) {
        EXPECT_NEAR(frames->samples[2 * i], i / 32768.0, 1e-6) << i;
        EXPECT_NEAR(frames->samples[2 * i + 1], -i / 32768.0, 1e-6) << i;
    }
    EXPECT_EQ(process.status.front(), "0:Loading CD Track 1");

    // Track 12 is the other file; track 2 has none.
    FramesSink* twelve = new FramesSink;
    LSoundSink sinkTwelve(twelve);
    LCDROMRipTrack second(0, 11, sinkTwelve);
    ASSERT_EQ(Process(process, second), LProcessResultDone);
    EXPECT_EQ(twelve->GetFramesWritten(), 3000);
    EXPECT_NEAR(twelve->samples[10], -0.5, 1e-6);
    LCDROMRipTrack missing(0, 1, sinkTwelve);
    EXPECT_EQ(Process(process, missing), LProcessResultFailed);
    // A file the reader cannot open, and a drive without a volume.
    cdtest::WriteText(Path("3 Audio Track.wav"), "not audio");
    LCDROMRipTrack broken(0, 2, sinkTwelve);
    EXPECT_EQ(Process(process, broken), LProcessResultFailed);
    m_drive->SetMountPoint("");
    // The job that worked before fails now, because the volume is looked up when the job runs and
    // not when it is made.
    EXPECT_EQ(Process(process, job), LProcessResultFailed);
}

// Shared between the test and the thread the opener runs on, hence atomic. They are globals
// because the opener is a plain function and carries no state.
std::atomic<bool> gReleaseOpener{false};
std::atomic<int> gOpenerCalls{0};

// Holds until the flag is set, then gives 100 frames of silence without touching the path. The
// loop ends by itself after 500 * 10 ms = 5 seconds, so a flag that is not set cannot hang the
// run.
LSoundSource SlowOpener(const char*)
{
    ++gOpenerCalls;
    for (int i = 0; i < 500 && !gReleaseOpener; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return LSoundSource(new LSilenceSourceBase(44100, 2, 100));
}

// Sets the flag from inside the program's own waiting, which ties the moment the opener finishes
// to a number of waits instead of to the clock.
class ReleasingProcess : public CountingProcess {
public:
    int ProcessWaitSignal(LSignalObjectRef signal, unsigned ms) override
    {
        // The base class counts the wait first, so releaseAt = 300 lets go after the 300th wait
        // has ended, with its result already decided.
        const int result = CountingProcess::ProcessWaitSignal(signal, ms);
        if (waits >= releaseAt)
            gReleaseOpener = true;
        return result;
    }
    int releaseAt = 1 << 30;
};

TEST_F(LSoundCDTest, ATrackFileThatDoesNotOpenIn30SecondsFails)
{
    cdtest::WriteText(Path("1 Audio Track.aiff"), "x");
    LSoundSink sink(new FramesSink);
    // The opener is let go only after the last wait, so that the 300 waits
    // of 100 ms all pass without its signal.
    gReleaseOpener = false;
    gOpenerCalls = 0;
    ReleasingProcess process;
    // Waits are counted as 100 ms each but take no real time, so the 30 seconds pass at once.
    process.realWaitMs = 0;
    process.releaseAt = 300;
    LCDROMRipTrack job(0, 0, sink);
    job.m_opener = &SlowOpener;
    EXPECT_EQ(Process(process, job), LProcessResultFailed);
    EXPECT_EQ(process.waits, 300);
    EXPECT_EQ(process.waitedMs, 30000);
    EXPECT_EQ(gOpenerCalls, 1);

    // A stop while it opens: 1; an opener that answers in time: 0.
    gReleaseOpener = false;
    CountingProcess stopping;
    stopping.stopAfterWaits = 5;
    stopping.realWaitMs = 0;
    LCDROMRipTrack stopped(0, 0, sink);
    stopped.m_opener = &SlowOpener;
    std::thread release([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gReleaseOpener = true;
    });
    EXPECT_EQ(Process(stopping, stopped), LProcessResultStopped);
    // Joined before the flag is cleared again below, or its late store could release the next
    // opener too early.
    release.join();
    ReleasingProcess quick;
    quick.releaseAt = 2;
    gReleaseOpener = false;
    FramesSink* frames = new FramesSink;
    LSoundSink counted(frames);
    LCDROMRipTrack opened(0, 0, counted);
    opened.m_opener = &SlowOpener;
    EXPECT_EQ(Process(quick, opened), LProcessResultDone);
    EXPECT_EQ(frames->GetFramesWritten(), 100);
}

TEST_F(LSoundCDTest, WithoutADriveNothingIsRead)
{
    m_source->RemoveAll();
    LCDDBInfo info;
    CountingProcess process;
    EXPECT_EQ(ReadDisc(info, process), LProcessResultFailed);
    info.Reset(kLCDNoDrive, false);
    EXPECT_EQ(Process(process, info), LProcessResultFailed);
    LSoundSink sink(new FramesSink);
    LCDROMRipTrack job(0, 0, sink);
    EXPECT_EQ(Process(process, job), LProcessResultFailed);
    EXPECT_EQ(LCDGetDriveCount(), 0);
}

} // namespace

namespace {

TEST(POpticalDriveTest, TheSystemsDrivesAndTheirDesktopVolumes)
{
    // Whatever this machine has: each listed drive has a device name, and
    // the list ends where its count says.
    PRef<PUdevOpticalDriveSource> system = PRef<PUdevOpticalDriveSource>::Adopt(new PUdevOpticalDriveSource());
    const size_t count = system->GetDriveCount();
    for (size_t i = 0; i < count; ++i) {
        PRef<POpticalDrive> drive = system->CopyDriveAtIndex(i);
        ASSERT_TRUE(drive);
        EXPECT_NE(drive->GetBSDName()[0], 0);
    }
    // One past the end must give an empty reference; on a machine without drives the loop is
    // skipped and this checks index 0.
    EXPECT_FALSE(system->CopyDriveAtIndex(count));

    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Copied, because setenv can make the pointer from getenv invalid; after that, runtime is only
    // tested for null.
    const std::string saved = runtime ? runtime : "";
    setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    EXPECT_EQ(POpticalDriveDesktopVolumePath("sr0"), "/run/user/1000/gvfs/cdda:host=sr0");
    // The name becomes part of a path, so one with a slash, which could lead out of the folder,
    // gives no path at all.
    EXPECT_EQ(POpticalDriveDesktopVolumePath("../sr0"), "");
    EXPECT_EQ(POpticalDriveDesktopVolumePath(""), "");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(POpticalDriveDesktopVolumePath("sr0"), "");
    // If the variable was not set before, the unsetenv above has already put things back.
    if (runtime)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

} // namespace
