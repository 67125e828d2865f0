// The CD track dialog on the null backend over memory drives: the choice of
// the CD (no drive, an empty drive, a folder that is no CD volume), what it
// shows of the disc, loading the tracks into cut lists, a swapped CD, the
// lookup box, and the settings it keeps.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "library/core/LSettings.h"
#include "library/sound/LCDRipperDlg.h"
#include "library/sound/LSoundCDLookup.h"
#include "mac/dialogs/LAlert.h"
#include "mac/controls/LButtonKinds.h"
#include "platform/controls/PButton.h"
#include "platform/files/PFilePanel.h"
#include "tests/app/dialogs/ModalScript.h"
#include "tests/library/sound/CDTestSupport.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/ModalWhenReady.h"

namespace {

using Dlg = LCDRipperDlg;

// The script of the CD dialog opened next. The disc is read under progress
// windows of their own before and while it is up, so the script waits for
// the CD dialog itself to be the modal window.
using RipperScript = mvtest::ModalWhenReady<Dlg>;

// One object serves all the tests. A test sets act to a lambda that captures its own locals by
// reference, so act must not outlive the test body, and TearDown clears it.
RipperScript gModal;

// What the alerts said, and the answers the test gives them in turn.
std::vector<std::string> gAlerts;
// Answers are button numbers counted from 1 and are used up from the front, so {1} presses "Try
// again" on the two-button question and {2} presses "Cancel".
std::vector<int> gAnswers;

// Stands in for the alert window: it notes the text and returns a button number at once, so no
// alert waits for a click.
int RecordAlert(const LAlert& alert)
{
    // The parts are joined with bars so that one comparison covers heading, message and buttons,
    // as in "Duveziz|No DVD/CD drives detected|OK".
    std::string text = std::string(alert.GetHeading()) + "|" + alert.GetMessage();
    // Stops at the first button without a text, so an alert with one button adds one part and no
    // empty ones.
    for (int i = 0; i < 3 && alert.GetButtonText(i)[0]; ++i)
        text += std::string("|") + alert.GetButtonText(i);
    gAlerts.push_back(text);
    // With no answer queued the second button is taken, which declines a "Try again" question and
    // keeps a test from looping through it.
    if (gAnswers.empty())
        return 2;
    const int answer = gAnswers.front();
    gAnswers.erase(gAnswers.begin());
    return answer;
}

// The folders the chooser answers with in turn (then Cancel), and where it
// was opened.
std::vector<std::string> gChoices;
// Holds one entry for each opening of the chooser, the cancelled ones included.
std::vector<std::string> gOpenedAt;
std::vector<std::string> gTitles;

// Takes the place of the user in the folder panel: a queued folder is handed to the panel as the
// chosen path, and an empty queue means Cancel.
PFilePanelResponse ChooseFolder(PFilePanel& panel, void*)
{
    // Noted before the answer is worked out, so an empty gOpenedAt proves that the chooser was
    // never opened.
    gOpenedAt.push_back(panel.GetDirectory());
    gTitles.push_back(panel.GetTitle());
    if (gChoices.empty())
        return PFilePanelCancel;
    // This has to be a copy, because the entry is erased on the next line while the panel is still
    // given a pointer to the text.
    const std::string folder = gChoices.front();
    gChoices.erase(gChoices.begin());
    const char* paths[] = {folder.c_str()};
    panel.UserChosePaths(paths, 1);
    return PFilePanelOK;
}

std::string Stored(const char* key)
{
    char text[260];
    return LUserSettingGetString("Settings", key, "<none>", text) ? text : "<none>";
}

std::string Cell(LDialog& d, int row, int column)
{
    char text[260];
    d.LVGetColumnString(Dlg::kTrackListId, row, column, text);
    return text;
}

// Gives each test a memory drive with a CD volume in a scratch folder. The drive is built but not
// yet attached to the source, so a test can also run without a drive, or change the disc before
// calling Attach.
class LCDRipperDlgTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        Loop()->SetEventTarget(PApplicationEventTarget());
        m_volume = cdtest::MakeScratch("duveziz-cddlg-");
        m_source = PRef<PMemoryOpticalDriveSource>::Adopt(new PMemoryOpticalDriveSource());
        // Made from the bare pointer of the source, so m_source has to stay alive until this
        // object is deleted in TearDown.
        m_install = new POpticalDriveSourceInstallation(m_source.Get());
        m_drive = PRef<PMemoryOpticalDrive>::Adopt(new PMemoryOpticalDrive("PLEXTOR", "PX-891SAF", "sr0"));
        m_drive->SetMountPoint(m_volume.c_str());
        // Three audio tracks of 185, 60 and 2 seconds, then data.
        cdtest::WriteText(m_volume + "/.TOC.plist", cdtest::TOCPlist({150, 150 + 13875, 150 + 18375, 150 + 18525},
                                                                     {false, false, false, true}, 150 + 30000));
        // Track t holds 441 * t frames at the constant level 1000 * t, so a loaded track can be
        // told by its length and its level: track 3 has 1323 frames of 3000. These lengths are
        // deliberately unrelated to the durations in the table of contents, which shows where each
        // value in the dialog and the cut lists comes from.
        for (int t = 1; t <= 3; ++t)
            cdtest::WriteWav(m_volume + "/" + std::to_string(t) + " Audio Track.wav", 441 * t,
                             [t](long long, int) { return 1000 * t; });
        LAlert::SetPresenter(&RecordAlert);
        PFilePanelSetNullResponder(&ChooseFolder, nullptr);
        // These lists are globals and would otherwise carry entries over from the test before.
        gAlerts.clear();
        gAnswers.clear();
        gChoices.clear();
        gOpenedAt.clear();
        gTitles.clear();
        // Nothing reaches the network: the lookup finds no server there.
        LCDLookupSetService("127.0.0.1", 9);
    }
    void TearDown() override
    {
        gModal.act = nullptr;
        LAlert::SetPresenter(nullptr);
        PFilePanelSetNullResponder(nullptr, nullptr);
        LCDLookupSetService(nullptr, 0);
        // The installation goes first and the reference to its source after it, the reverse of the
        // order in SetUp.
        delete m_install;
        m_source.Reset();
        cdtest::RemoveScratch(m_volume);
        Loop()->SetEventTarget(nullptr);
        LMacWindowFixture::TearDown();
    }
    // Plugs the drive in. It becomes drive 0, as no other drive is added.
    void Attach() { m_source->AddDrive(m_drive.Get()); }
    // Opens the dialog with the script waiting for it and returns the dialog's result: 1 after a
    // load that succeeded, 0 after Cancel or when no dialog came up. Whether one came up is told
    // by gModal.acted, since 0 covers both cases.
    int Run(LVector<LCutListAudio>& cutLists, LVector<LStringLongTemplate<char>>& names, char* drive = nullptr)
    {
        // Has to come before the call below, which returns only when the dialog is over.
        gModal.Post();
        const int result = OpenCDRipperDialog(nullptr, cutLists, names, drive);
        // A script whose dialog never came is dropped.
        gModal.posted = false;
        Drain();
        return result;
    }

    std::string m_volume;
    PRef<PMemoryOpticalDriveSource> m_source;
    POpticalDriveSourceInstallation* m_install = nullptr;
    PRef<PMemoryOpticalDrive> m_drive;
};

// Goes through the two early exits in turn, first with a source that has no drive and then with a
// drive that has no mount point. Each must give one alert and the result 0.
TEST_F(LCDRipperDlgTest, WithoutADriveOrADiscTheDialogNeverOpens)
{
    LVector<LCutListAudio> cutLists;
    LVector<LStringLongTemplate<char>> names;
    EXPECT_EQ(Run(cutLists, names), 0);
    EXPECT_FALSE(gModal.acted);
    EXPECT_EQ(gAlerts, std::vector<std::string>{"Duveziz|No DVD/CD drives detected|OK"});

    Attach();
    // An empty mount point is how the memory drive shows that it holds no disc.
    m_drive->SetMountPoint("");
    gAlerts.clear();
    EXPECT_EQ(Run(cutLists, names), 0);
    EXPECT_FALSE(gModal.acted);
    EXPECT_EQ(gAlerts, std::vector<std::string>{"Duveziz|The DVD/CD drive is empty|OK"});
    // Neither round got as far as the chooser.
    EXPECT_TRUE(gOpenedAt.empty());
}

TEST_F(LCDRipperDlgTest, AFolderThatIsNoCDVolumeMayBeChosenAgain)
{
    Attach();
    // The wrong folder, "Try again", the right one.
    gChoices = {"/tmp", m_volume};
    // One answer is enough: the second folder is accepted and raises no alert.
    gAnswers = {1};
    LVector<LCutListAudio> cutLists;
    LVector<LStringLongTemplate<char>> names;
    // No act is set, so the script does nothing of its own in the dialog and the result is 0,
    // although the dialog did open.
    EXPECT_EQ(Run(cutLists, names), 0);
    EXPECT_TRUE(gModal.acted);
    // The second chooser starts at the drive's mount point again and not at the rejected "/tmp".
    EXPECT_EQ(gOpenedAt, (std::vector<std::string>{m_volume, m_volume}));
    EXPECT_EQ(gTitles[0], "Select Audio CD");
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0],
              "Invalid Audio CD|Selected folder is not an Audio CD volume. Would you like to try again?|Try again|Cancel");

    // "Cancel" on the question, and Cancel in the chooser: no dialog.
    gChoices = {"/tmp"};
    gAnswers = {2};
    EXPECT_EQ(Run(cutLists, names), 0);
    EXPECT_FALSE(gModal.acted);
    // Both queues are empty by now, so this run ends in the chooser itself.
    EXPECT_EQ(Run(cutLists, names), 0);
    EXPECT_FALSE(gModal.acted);
}

TEST_F(LCDRipperDlgTest, TheDialogShowsTheDrivesAudioTracks)
{
    Attach();
    // Stored before the dialog opens, because the box takes its first state from this key.
    LUserSettingSetString("Settings", "bUseCDDB", "0");
    gChoices = {m_volume};
    gModal.act = [&](LDialog& d) {
        auto& dialog = dynamic_cast<Dlg&>(d);
        EXPECT_STREQ(d.GetStoredCaption(), "Load Audio CD Track(s)");
        EXPECT_EQ(mvtest::Static(d, Dlg::kDriveNameId), "PLEXTOR PX-891SAF");
        EXPECT_EQ(mvtest::Button(d, Dlg::kChangeCDId), "Change CD");
        EXPECT_EQ(mvtest::Button(d, kCmOk), "Load");
        EXPECT_EQ(mvtest::Button(d, Dlg::kLookupId), "Perform online track name lookups");
        EXPECT_FALSE(d.GetCheck(Dlg::kLookupId));
        EXPECT_EQ(dialog.GetCurrentDrive(), 0);
        // The data track gets no row.
        ASSERT_EQ(d.LVGetCount(Dlg::kTrackListId), 3);
        EXPECT_EQ(Cell(d, 0, Dlg::kColumnTrack), "1");
        EXPECT_EQ(Cell(d, 0, Dlg::kColumnName), "Track 01");
        // A second of CD audio is 75 sectors. Track 1 spans 13875 sectors, which is 185 seconds or
        // 3:05; track 2 spans 4500, which is 1:00; track 3 spans 150, which is 0:02.
        EXPECT_EQ(Cell(d, 0, Dlg::kColumnDuration), "3:05");
        EXPECT_EQ(Cell(d, 1, Dlg::kColumnDuration), "1:00");
        EXPECT_EQ(Cell(d, 2, Dlg::kColumnDuration), "0:02");
        // The disc information keeps the data track, so its count is one more than the number of
        // rows. A row index is therefore not checked against this count.
        EXPECT_EQ(dialog.GetInfo().m_tracks.GetCount(), 4u);
        PView* ok = d.GetControlHandle(kCmOk);
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(d.IsControlEnabled(kCmOk));
    };
    LVector<LCutListAudio> cutLists;
    LVector<LStringLongTemplate<char>> names;
    EXPECT_EQ(Run(cutLists, names), 0);
    EXPECT_TRUE(gModal.acted);
    // Cancel loads nothing and keeps the lookup setting; the drive is kept.
    EXPECT_EQ(cutLists.GetCount(), 0u);
    EXPECT_EQ(Stored("bUseCDDB"), "0");
    EXPECT_EQ(Stored("Drive"), "0");
}

TEST_F(LCDRipperDlgTest, LoadWithNoRowSelectedLoadsEveryTrack)
{
    Attach();
    gChoices = {m_volume};
    gModal.act = [&](LDialog& d) {
        // The empty setting means on; the lookup found nothing.
        EXPECT_TRUE(d.GetCheck(Dlg::kLookupId));
        EXPECT_EQ(Cell(d, 1, Dlg::kColumnName), "Track 02");
        EXPECT_TRUE(mvtest::PressOk(d));
    };
    LVector<LCutListAudio> cutLists;
    LVector<LStringLongTemplate<char>> names;
    // Filled beforehand so that the comparison after the run shows the name was really written.
    char drive[260] = "untouched";
    EXPECT_EQ(Run(cutLists, names, drive), 1);
    EXPECT_STREQ(drive, "PLEXTOR PX-891SAF");
    ASSERT_EQ(cutLists.GetCount(), 3u);
    ASSERT_EQ(names.GetCount(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cutLists[i].m_trackNumber, i + 1);
        EXPECT_EQ(cutLists[i].GetLength(), 441 * (i + 1));
        EXPECT_EQ(cutLists[i].m_rate, 44100);
        EXPECT_EQ(cutLists[i].m_channels, 2);
        EXPECT_EQ(std::string(names[i].GetString()), "Track 0" + std::to_string(i + 1));
    }
    // Reads the audio itself and not just the cut list's fields: track 3 has the constant sample
    // 3000, which as a float is 3000 / 32768, about 0.0916. The buffer has room for one frame of
    // two channels.
    LSoundSource third = cutLists[2].OpenSource();
    float frame[2];
    third->Read(frame, 1);
    EXPECT_NEAR(frame[0], 3000 / 32768.0, 1e-6);
    EXPECT_EQ(Stored("bUseCDDB"), "1");
}

TEST_F(LCDRipperDlgTest, ASelectedRowLoadsThatTrackAlone)
{
    Attach();
    gChoices = {m_volume};
    gModal.act = [&](LDialog& d) {
        // Rows count from 0, so row 1 is track 2, with 441 * 2 = 882 frames.
        d.LVSetCurSel(Dlg::kTrackListId, 1);
        EXPECT_TRUE(mvtest::PressOk(d));
    };
    LVector<LCutListAudio> cutLists;
    LVector<LStringLongTemplate<char>> names;
    EXPECT_EQ(Run(cutLists, names), 1);
    ASSERT_EQ(cutLists.GetCount(), 1u);
    EXPECT_EQ(cutLists[0].m_trackNumber, 2);
    EXPECT_EQ(cutLists[0].GetLength(), 882);
    EXPECT_EQ(std::string(names[0].GetString()), "Track 02");
}

TEST_F(LCDRipperDlgTest, ASwappedOrRemovedCDIsReportedAndTheListCleared)
{
    Attach();
    const std::string other = cdtest::MakeScratch("duveziz-cddlg2-");
    gChoices = {m_volume};
    gModal.act = [&](LDialog& d) {
        auto& dialog = dynamic_cast<Dlg&>(d);
        // Swaps the disc behind the open dialog by mounting a different, empty folder. Nothing
        // tells the dialog, so it has to notice when Load is pressed.
        m_drive->SetMountPoint(other.c_str());
        EXPECT_FALSE(mvtest::PressOk(d));
        EXPECT_EQ(gAlerts.back(),
                  "Duveziz|A different CD is in the drive. Please press Change CD to update the track list|OK");
        EXPECT_EQ(d.LVGetCount(Dlg::kTrackListId), 0);
        EXPECT_FALSE(d.IsControlEnabled(kCmOk));
        // The dialog forgets the drive along with the rows, so Load can't work on a list that
        // belongs to the earlier disc.
        EXPECT_EQ(dialog.GetCurrentDrive(), kLCDNoDrive);
        EXPECT_STREQ(dialog.GetMountPoint(), "");
        // Change CD picks the drive up again.
        gChoices = {other};
        // The click runs the whole choice before it returns, chooser included, so the results can
        // be checked straight after it.
        d.GetButton(Dlg::kChangeCDId)->PerformClick();
        EXPECT_EQ(dialog.GetCurrentDrive(), 0);
        EXPECT_EQ(std::string(dialog.GetMountPoint()), other);
        // An empty volume: no tracks, and Load stays off.
        EXPECT_EQ(d.LVGetCount(Dlg::kTrackListId), 0);
        // CmOk is called directly because Load is disabled for an empty list and a click would not
        // reach it.
        m_drive->SetMountPoint("");
        dialog.CmOk();
        EXPECT_EQ(gAlerts.back(), "Duveziz|The DVD/CD drive is empty|OK");
    };
    LVector<LCutListAudio> cutLists;
    LVector<LStringLongTemplate<char>> names;
    EXPECT_EQ(Run(cutLists, names), 0);
    EXPECT_TRUE(gModal.acted);
    // Change CD had set the drive to 0, but the failed load after it dropped the drive once more,
    // and having no drive is stored as 255.
    EXPECT_EQ(Stored("Drive"), "255");
    cdtest::RemoveScratch(other);
}

TEST_F(LCDRipperDlgTest, TickingTheLookupBoxReadsTheDiscAgain)
{
    // The disc by command: each read of it is one READ TOC.
    std::remove((m_volume + "/.TOC.plist").c_str());
    // With the plist gone the track table has to come from the drive, whose list of calls then
    // counts how often the disc was read.
    m_drive->SetTOC({0, 13875}, {0x10, 0x10}, 20000);
    Attach();
    LUserSettingSetString("Settings", "bUseCDDB", "0");
    gChoices = {m_volume};
    gModal.act = [&](LDialog& d) {
        EXPECT_EQ(m_drive->GetCalls().size(), 1u);
        PButton* box = d.GetButton(Dlg::kLookupId);
        // Ticking costs a second read, while clearing the box further down leaves the count at 2.
        box->PerformClick();
        EXPECT_TRUE(d.GetCheck(Dlg::kLookupId));
        EXPECT_EQ(m_drive->GetCalls().size(), 2u);
        // The click stores this key at once, without waiting for the dialog to close. It is a
        // different key from the "bUseCDDB" that was set before opening.
        EXPECT_EQ(Stored("UseFreeDB"), "1");
        EXPECT_EQ(d.LVGetCount(Dlg::kTrackListId), 2);
        box->PerformClick();
        EXPECT_EQ(m_drive->GetCalls().size(), 2u);
        EXPECT_EQ(Stored("UseFreeDB"), "0");
    };
    LVector<LCutListAudio> cutLists;
    LVector<LStringLongTemplate<char>> names;
    EXPECT_EQ(Run(cutLists, names), 0);
    EXPECT_TRUE(gModal.acted);
}

TEST_F(LCDRipperDlgTest, AFailedLoadKeepsTheDialogOpenWithTheTracksLoadedSoFar)
{
    Attach();
    // The table of contents still lists track 2, so its row appears and only the loading of it
    // fails.
    std::remove((m_volume + "/2 Audio Track.wav").c_str());
    gChoices = {m_volume};
    LVector<LCutListAudio> cutLists;
    LVector<LStringLongTemplate<char>> names;
    gModal.act = [&](LDialog& d) {
        EXPECT_FALSE(mvtest::PressOk(d));
        // Track 1 was loaded before track 2 failed, and track 3 was not added. Both lists stay the
        // same length, so an index still pairs a cut list with its name.
        EXPECT_EQ(cutLists.GetCount(), 1u);
        EXPECT_EQ(names.GetCount(), 1u);
    };
    // The result is 0 although the lists are not empty, so a caller has to go by the result and
    // not by the count.
    EXPECT_EQ(Run(cutLists, names), 0);
    EXPECT_TRUE(gModal.acted);
}

} // namespace
