// The audio-CD jobs in their progress windows (a memory drive whose volume
// is a scratch folder: there is no optical drive here), the track list's
// growth, and the device handler's commands from injected arrivals and
// removals.
#include "tests/support/LMacWindowFixture.h"
#include "tests/library/sound/CDTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

#include "library/sound/LDeviceHandler.h"
#include "library/sound/LSoundCD.h"
#include "mac/devices/LCDProcessDialogs.h"
#include "platform/controls/PButton.h"
#include "platform/sound/PDeviceMonitor.h"
#include "platform/sound/POpticalDrive.h"
#include "tests/app/dialogs/ModalScript.h"

namespace {

// The samples are dropped and only the frames are added up, so a test can tell how much a job
// delivered without keeping any audio.
class CountingSink : public LSoundSinkBase {
public:
    CountingSink() : LSoundSinkBase(44100, 2) {}
    void Write(const float*, long long frames) override { m_framesWritten += frames; }
};

class LCDProcessDialogsTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last. The event target and the owner
        // window are added and removed between the two.
        LMacWindowFixture::SetUp();
        Loop()->SetEventTarget(PApplicationEventTarget());
    }
    void TearDown() override
    {
        Loop()->SetEventTarget(nullptr);
        // This also runs for tests that never call OpenOwner, so DestroyCommon must cope with a
        // window that was not created.
        m_owner.DestroyCommon();
        LMacWindowFixture::TearDown();
    }
    PView* OpenOwner()
    {
        m_owner.CreateCocoaWindow(800, 600, PWindowStyleTitled | PWindowStyleClosable, false, nullptr);
        m_owner.InitCommon(kLCocoaDialogCenterScreen, true);
        return m_owner.GetRootView();
    }
    LDialog m_owner;
};

TEST_F(LCDProcessDialogsTest, TheTrackListKeepsWhatFitsItsNewCapacity)
{
    // Capacity and count are separate here. Growing from 12 to 15 leaves the count at 12,
    // shrinking to 10 drops tracks 11 and 12 and keeps the first ten in order, and 0 empties the
    // list.
    LVector<LCDDBInfo::LCDDBInfoTrack> tracks;
    LCDDBInfoTracksSetCapacity(tracks, 12);
    for (int i = 0; i < 12; ++i) {
        LCDDBInfo::LCDDBInfoTrack t;
        t.number = i + 1;
        std::snprintf(t.name, sizeof(t.name), "Song %d", i + 1);
        tracks.Add(t);
    }
    LCDDBInfoTracksSetCapacity(tracks, 15);
    EXPECT_EQ(tracks.GetCount(), 12u);
    EXPECT_STREQ(tracks[11].name, "Song 12");
    LCDDBInfoTracksSetCapacity(tracks, 10);
    ASSERT_EQ(tracks.GetCount(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(tracks[i].number, i + 1);
        EXPECT_EQ(std::string(tracks[i].name), "Song " + std::to_string(i + 1));
    }
    LCDDBInfoTracksSetCapacity(tracks, 0);
    EXPECT_EQ(tracks.GetCount(), 0u);
}

TEST_F(LCDProcessDialogsTest, JobsRunInTheirDialogsAndAStopLeavesOne)
{
    const std::string volume = cdtest::MakeScratch("duveziz-cdpd-");
    PRef<PMemoryOpticalDriveSource> source = PRef<PMemoryOpticalDriveSource>::Adopt(new PMemoryOpticalDriveSource());
    // Declared after the source, so it is undone first and the source outlives its own
    // installation.
    POpticalDriveSourceInstallation install(source.Get());
    PRef<PMemoryOpticalDrive> drive = PRef<PMemoryOpticalDrive>::Adopt(new PMemoryOpticalDrive("TSST", "SN-208", "sr0"));
    drive->SetMountPoint(volume.c_str());
    source->AddDrive(drive.Get());
    // The starts run 150, 7650 and so on up to 82650. The last argument of TOCPlist, 90150, is
    // where a thirteenth track would begin and so closes the twelfth.
    std::vector<int> starts;
    for (int i = 0; i < 12; ++i)
        starts.push_back(150 + 7500 * i);
    cdtest::WriteText(volume + "/.TOC.plist", cdtest::TOCPlist(starts, {}, 150 + 7500 * 12));
    cdtest::WriteWav(volume + "/4 Audio Track.wav", 5880, [](long long, int) { return 8192; });

    PView* owner = OpenOwner();
    LCDDBInfo info;
    info.Reset(0, false);
    EXPECT_EQ(LCDReadTableOfContents(owner, info), LProcessResultDone);
    ASSERT_EQ(info.m_tracks.GetCount(), 12u);
    EXPECT_EQ(info.m_tracks[11].number, 12);

    // Cancel pressed while the drive is not ready yet.
    cdtest::WriteText(volume + "/.TOC.plist", "damaged");
    // The count is high so that the job is still waiting when the press comes. If it ended first,
    // the result would not be Stopped.
    drive->SetNotReadyCommands(1000);
    LCDDBInfoProcessDialog dialog("Reading Audio CD", &info);
    // This has to be set up before Open, which does not return until the dialog's modal run is
    // over.
    mvtest::ActOnNextModal<LProgressDialog>([](LProgressDialog& d) {
        if (auto* button = dynamic_cast<PButton*>(d.GetControlHandle(kLProgressCancelId)))
            button->PerformClick();
    });
    // Open reports only that the dialog ran. How the job ended is in GetResult, so true goes
    // together with Stopped here and with Failed further down.
    EXPECT_TRUE(dialog.Open(owner));
    EXPECT_EQ(dialog.GetResult(), LProcessResultStopped);

    // A track into a sink.
    CountingSink* counting = new CountingSink;
    LSoundSink sink(counting);
    // The track index counts from zero: 3 picks "4 Audio Track.wav", whose 5880 frames are what
    // the sink must have received.
    LCDROMRipTrack rip(0, 3, sink);
    EXPECT_EQ(LCDLoadTrack(owner, rip), LProcessResultDone);
    EXPECT_EQ(counting->GetFramesWritten(), 5880);

    // Without a drive both fail (quietly here: the window would ask).
    source->RemoveAll();
    LCDDBInfo none;
    LProcessDialogWithoutPopups<LCDDBInfo> quiet("Reading Audio CD", &none);
    EXPECT_TRUE(quiet.Open(owner));
    EXPECT_EQ(quiet.GetResult(), LProcessResultFailed);
    // The same rip object that succeeded above now fails, which shows that the drive is looked for
    // when the job runs. Process is called directly, with no dialog around it.
    LProcessInterfaceVoid process;
    EXPECT_EQ(Process(process, rip), LProcessResultFailed);
    cdtest::RemoveScratch(volume);
}

class CommandWindow : public LRecordingWindow {
public:
    void Command(int id, int extra) override
    {
        // The id is noted before the base class handles the command, so the list keeps the order
        // of arrival.
        commands.push_back(id);
        LRecordingWindow::Command(id, extra);
    }
    std::vector<int> commands;
};

TEST_F(LCDProcessDialogsTest, AnArrivalAndARemovalPostTheirCommands)
{
    PRef<PMemoryDeviceSource> source = PRef<PMemoryDeviceSource>::Adopt(new PMemoryDeviceSource());
    PDeviceSourceInstallation install(source.Get());
    CommandWindow window;
    window.CreateCocoaWindow(400, 300, PWindowStyleTitled | PWindowStyleClosable, false, nullptr);
    window.InitCommon(kLCocoaDialogCenterNone, true);
    // Opening the window may bring commands of its own. They are drained and cleared so that the
    // exact comparisons below see only the device commands.
    Drain();
    window.commands.clear();
    // 2052 is the command for an arrival and 2053 the one for a removal.
    LDeviceHandler::HandleDeviceAddedOrRemoved(window, 2052, 2053, "LDeviceInterfaceAudio");
    const uint64_t key = source->AddDevice(PDeviceClass::USBDevice, "1-4", "USB Audio CODEC");
    // The command is posted and not sent on the spot, so the loop has to turn before it shows up.
    // Four turns that do not wait leave room for the steps in between.
    for (int i = 0; i < 4; ++i)
        Loop()->RunOnce(0);
    EXPECT_EQ(window.commands, std::vector<int>{2052});
    source->RemoveDevice(key);
    for (int i = 0; i < 4; ++i)
        Loop()->RunOnce(0);
    // The list was not cleared after the arrival, so this also proves that 2052 was not posted a
    // second time.
    EXPECT_EQ(window.commands, (std::vector<int>{2052, 2053}));
    window.DestroyCommon();
}

} // namespace
