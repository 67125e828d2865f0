// The audio-CD jobs in their progress windows (a drive of the test's own:
// there is no optical drive here), the track list's growth, and the device
// handler's commands from injected arrivals and removals.
#include "tests/support/LMacWindowFixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "library/sound/LDeviceHandler.h"
#include "library/sound/LSoundCD.h"
#include "mac/LCDProcessDialogs.h"
#include "platform/PButton.h"
#include "platform/PDeviceMonitor.h"

namespace {

// A disc of a few tracks; it can press Cancel in the dialog while it works.
class FakeDrive : public LCDDrive {
public:
    int GetTrackCount() override
    {
        PressCancel();
        return tracks;
    }
    long long GetTrackFrames(int) override { return frames; }
    bool ReadTrack(int, long long frame, float* buffer, long long n) override
    {
        PressCancel();
        for (long long i = 0; i < 2 * n; ++i)
            buffer[i] = 0.25f;
        return true;
    }
    void PressCancel()
    {
        if (!cancelIn)
            return;
        if (auto* button = dynamic_cast<PButton*>(cancelIn->GetControlHandle(kLProgressCancelId)))
            button->PerformClick();
    }
    int tracks = 12;
    long long frames = 588 * 100;
    LProgressDialog* cancelIn = nullptr;
};

class CountingSink : public LSoundSinkBase {
public:
    CountingSink() : LSoundSinkBase(44100, 2) {}
    void Write(const float*, long long frames) override { m_framesWritten += frames; }
};

class LCDProcessDialogsTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        Loop()->SetEventTarget(PApplicationEventTarget());
    }
    void TearDown() override
    {
        Loop()->SetEventTarget(nullptr);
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
    LVector<LCDDBInfo::LCDDBInfoTrack> tracks;
    LCDDBInfoTracksSetCapacity(tracks, 12);
    for (int i = 0; i < 12; ++i) {
        LCDDBInfo::LCDDBInfoTrack t;
        t.number = i + 1;
        std::snprintf(t.title, sizeof(t.title), "Song %d", i + 1);
        tracks.Add(t);
    }
    LCDDBInfoTracksSetCapacity(tracks, 15);
    EXPECT_EQ(tracks.GetCount(), 12u);
    EXPECT_STREQ(tracks[11].title, "Song 12");
    LCDDBInfoTracksSetCapacity(tracks, 10);
    ASSERT_EQ(tracks.GetCount(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(tracks[i].number, i + 1);
        EXPECT_EQ(std::string(tracks[i].title), "Song " + std::to_string(i + 1));
    }
    LCDDBInfoTracksSetCapacity(tracks, 0);
    EXPECT_EQ(tracks.GetCount(), 0u);
}

TEST_F(LCDProcessDialogsTest, JobsRunInTheirDialogsAndAStopLeavesOne)
{
    PView* owner = OpenOwner();
    FakeDrive drive;
    LCDDBInfo info(&drive);
    EXPECT_EQ(LCDReadTableOfContents(owner, info), LProcessResultDone);
    ASSERT_EQ(info.m_tracks.GetCount(), 12u);
    EXPECT_EQ(info.m_tracks[11].number, 12);

    // Cancel pressed while the table of contents is read.
    LCDDBInfoProcessDialog dialog("Reading Audio CD", &info);
    drive.cancelIn = &dialog;
    EXPECT_TRUE(dialog.Open(owner));
    EXPECT_EQ(dialog.GetResult(), LProcessResultStopped);

    // A track into a sink, then one stopped on the way.
    drive.cancelIn = nullptr;
    CountingSink* counting = new CountingSink;
    LSoundSink sink(counting);
    LCDROMRipTrack rip(&drive, 3, sink);
    EXPECT_EQ(LCDLoadTrack(owner, rip), LProcessResultDone);
    EXPECT_EQ(counting->GetFramesWritten(), drive.frames);
    LCDROMRipTrackProcessDialog ripping("Loading CD Track", &rip);
    drive.cancelIn = &ripping;
    EXPECT_TRUE(ripping.Open(owner));
    EXPECT_EQ(ripping.GetResult(), LProcessResultStopped);

    // Without a drive both fail (quietly here: the window would ask).
    LCDDBInfo none;
    LProcessDialogWithoutPopups<LCDDBInfo> quiet("Reading Audio CD", &none);
    EXPECT_TRUE(quiet.Open(owner));
    EXPECT_EQ(quiet.GetResult(), LProcessResultFailed);
    LCDROMRipTrack noDrive(nullptr, 1, sink);
    LProcessInterfaceVoid process;
    EXPECT_EQ(Process(process, noDrive), LProcessResultFailed);
}

class CommandWindow : public LRecordingWindow {
public:
    void Command(int id, int extra) override
    {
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
    Drain();
    window.commands.clear();
    LDeviceHandler::HandleDeviceAddedOrRemoved(window, 2052, 2053, "LDeviceInterfaceAudio");
    const uint64_t key = source->AddDevice(PDeviceClass::USBDevice, "1-4", "USB Audio CODEC");
    for (int i = 0; i < 4; ++i)
        Loop()->RunOnce(0);
    EXPECT_EQ(window.commands, std::vector<int>{2052});
    source->RemoveDevice(key);
    for (int i = 0; i < 4; ++i)
        Loop()->RunOnce(0);
    EXPECT_EQ(window.commands, (std::vector<int>{2052, 2053}));
    window.DestroyCommon();
}

} // namespace
