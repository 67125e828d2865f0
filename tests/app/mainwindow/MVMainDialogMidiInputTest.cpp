// MIDI step input in the main window on the memory input and a memory
// device source: injected packets become notes in the focused score, the
// tempo estimates lock and release the recorder's tempo, a lost keyboard
// ends input a second later, and a key stops playback.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"
#include "platform/core/PClock.h"
#include "platform/sound/PDeviceMonitor.h"
#include "platform/core/PMainQueue.h"
#include "platform/sound/PMidiOutput.h"
#include "tests/support/MVHeadlessMainDialog.h"
#include "tests/support/MVNoteList.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// Shared setup for the step input tests: one memory MIDI source, one fake sound card and a clock
// that moves only when a test advances it. A key press can so be given an exact time, and the
// waits for a lost or returned keyboard pass without sleeping.
class MVMainDialogMidiInputTest : public mvtest::HeadlessMainDialog<MainDialog> {
protected:
    MVMainDialogMidiInputTest() : HeadlessMainDialog("MVMainDialogMidiInputTest.") {}
    void SetUp() override
    {
        // One keyboard attached before the window starts, so that it opens
        // it as the machine's only MIDI source.
        PMidiInput::SetMemoryOnly(true);
        PMidiInput::SetMemorySourceCount(1);
        m_devices = new PMemoryDeviceSource;
        m_installDevices = new PDeviceSourceInstallation(m_devices);
        m_keyboardKey = m_devices->AddDevice(PDeviceClass::SoundCard, "card1", "Keys");
        // The time is set before the clock is installed and the window is built, so that whatever
        // the window stamps or schedules at start counts from a known moment.
        m_clock.SetMonotonicTime(100, 0);
        if (m_manualClock)
            m_installClock = new PClockInstallation(m_clock);
        HeadlessMainDialog::SetUp();
    }
    void TearDown() override
    {
        HeadlessMainDialog::TearDown();
        // The dialog is gone by now, so nothing still running needs the fake clock or devices. The
        // installation goes before the device source it was given, which is released rather than
        // deleted. In tests on the system's clock m_installClock is still null and the delete does
        // nothing.
        delete m_installClock;
        delete m_installDevices;
        m_devices->Release();
        PMidiInput::SetMemorySourceCount(0);
        PMidiInput::SetMemoryOnly(false);
    }
    // Puts the built score into a new focused window. The window first gets an ordinary empty
    // score, which is then deleted and replaced by hand, as pScore is a raw pointer; UpdateScene
    // has to follow so that the view shows the new score. The reference returned is to the score
    // the view now holds.
    MVScore& Open(const mvtest::ScoreBuilder& builder)
    {
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        main->SetFocusedScore(w);
        delete w->view.pScore;
        w->view.pScore = builder.Build().release();
        w->view.UpdateScene();
        return *w->view.pScore;
    }
    // Looks up the focused window on each call and does not check for null, so a score must have
    // been opened first.
    MVEditorView& View() { return main->GetFocusedScoreWindow()->view; }
    // The packet as arrived after ms more on the clock, then delivered.
    void Packet(int64_t ms, std::vector<uint8_t> bytes)
    {
        // Advance counts in microseconds. The clock moves before the injection, because InjectNow
        // stamps the packet with the current time.
        m_clock.Advance(ms * 1000);
        ASSERT_NE(main->midiRecorder.GetInput(), nullptr);
        ASSERT_TRUE(main->midiRecorder.GetInput()->InjectNow(bytes.data(), bytes.size()));
        Deliver();
    }
    void Deliver()
    {
        // The main queue is emptied first, so that anything its work leaves for the dialog's own
        // Drain is still handled in this call.
        PMainQueue::GetMain().Drain();
        Drain();
    }
    // The loop turned until timers due after ms have fired.
    void Pass(int64_t ms)
    {
        m_clock.Advance(ms * 1000);
        // Several turns without waiting, so that work started by a timer in one turn can finish in
        // a later one.
        for (int i = 0; i < 5; ++i)
            Loop()->RunOnce(0);
    }

    // Read once in SetUp, so a derived fixture has to change it in its constructor.
    bool m_manualClock = true;
    PMemoryDeviceSource* m_devices = nullptr;
    PDeviceSourceInstallation* m_installDevices = nullptr;
    PClockInstallation* m_installClock = nullptr;
    uint64_t m_keyboardKey = 0;
};

TEST_F(MVMainDialogMidiInputTest, TheOnlyKeyboardOpensAtStartAndItsPacketsEnterAChord)
{
    EXPECT_TRUE(main->bMidiInputEnabled);
    EXPECT_TRUE(main->midiRecorder.IsOpen());
    EXPECT_STREQ(main->StatusBarGetText(1), "Memory MIDI Input: Connected");
    char stored[260] = {};
    LUserSettingGetString("Settings", "szMidiInputDeviceName", "", stored);
    EXPECT_STREQ(stored, "Memory MIDI Input");

    // Reopened on the score's tempo, from now on the clock.
    Open(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(2));
    ASSERT_TRUE(main->OpenMidiDevice(0, main->GetMidiRecorderTempo()));
    // Three keys at 500 ms (960 ticks): running status within the packet,
    // the third key's message split over two packets.
    Packet(500, {0x90, 60, 100, 64, 100, 0x90, 67});
    // 60 and 64 are complete, the latter without a status byte of its own; 67 still lacks its
    // velocity and must not count as held until the next packet brings it.
    EXPECT_EQ(View().vecHeldNotes.GetCount(), 2u) << "the split message is not there yet";
    Packet(0, {100});
    EXPECT_EQ(View().vecHeldNotes.GetCount(), 3u);
    EXPECT_NE(View().caretMidiInput.Get(), nullptr) << "the first key shows the caret";
    // Released one by one; 64 by a note-on of velocity 0.
    Packet(250, {0x80, 60, 0});
    Packet(0, {0x90, 64, 0});
    EXPECT_FALSE(View().bWaitFirstNote) << "a key is still held";
    Packet(250, {0x80, 67, 0});
    EXPECT_TRUE(View().bWaitFirstNote) << "complete at the last release";
    EXPECT_TRUE(View().vecHeldNotes.IsEmpty());
    // The chord gets one length, from the first press to the last release: 250 + 250 ms is one
    // beat at 120, so 1.0000 for all three, although 60 and 64 were let go after half a beat.
    EXPECT_EQ(mvtest::NoteListText(*View().pScore), "0 0 0.0000 60 1.0000\n0 0 0.0000 64 1.0000\n"
                                                    "0 0 0.0000 67 1.0000\n");
    // Controllers go nowhere.
    Packet(100, {0xB0, 64, 127});
    EXPECT_TRUE(View().bWaitFirstNote);
}

TEST_F(MVMainDialogMidiInputTest, AgreeingEstimatesLockTheRecorderTempoAndADistantOneReleasesIt)
{
    Open(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(2));
    ASSERT_FALSE(main->bMidiInputTempoLocked);
    EXPECT_EQ(main->fMidiInputTempoEstimate[0], 5.0f);
    main->UpdateEstimatedMidiInputTempo(100);
    EXPECT_FALSE(main->bMidiInputTempoLocked) << "100 is far from 5";
    main->UpdateEstimatedMidiInputTempo(110);
    EXPECT_TRUE(main->bMidiInputTempoLocked);
    EXPECT_EQ(main->fMidiInputTempoEstimate[1], 110.0f);
    EXPECT_EQ(main->midiRecorder.GetBPM(), 110.0);
    EXPECT_TRUE(main->bMidiTempoMode) << "input follows the tempo now";
    EXPECT_EQ(main->GetMidiRecorderTempo(), 110.0f) << "the on-screen keyboard stamps at the same";
    // 500 ms at 110 beats a minute.
    ASSERT_TRUE(main->midiRecorder.Start());
    Packet(500, {0x90, 60, 100});
    // 500 ms at 110 beats a minute is 0.9167 of a beat, times 960 ticks gives 880. At the old
    // tempo of 120 it would be 960, so this shows that the lock reached the time stamps.
    EXPECT_EQ(View().nRefTick, 880);
    Packet(0, {0x80, 60, 0});

    main->UpdateEstimatedMidiInputTempo(120);
    EXPECT_TRUE(main->bMidiInputTempoLocked) << "within a fifth of 110";
    // 140 is 30 away from 110, more than its fifth of 22, and releases the lock. It is only 20
    // away from 120, whose fifth is 24, so the release also shows that the estimate of 120 did not
    // become the new reference.
    main->UpdateEstimatedMidiInputTempo(140);
    EXPECT_FALSE(main->bMidiInputTempoLocked);
    EXPECT_EQ(main->fMidiInputTempoEstimate[0], 140.0f);
    main->UpdateEstimatedMidiInputTempo(150);
    EXPECT_TRUE(main->bMidiInputTempoLocked) << "within a fifth of the last estimate locks at once";
    EXPECT_EQ(main->fMidiInputTempoEstimate[1], 150.0f);
    main->UpdateEstimatedMidiInputTempo(30);
    EXPECT_TRUE(main->bMidiInputTempoLocked) << "out of range, the last estimate in range";
    main->UpdateEstimatedMidiInputTempo(40);
    EXPECT_FALSE(main->bMidiInputTempoLocked) << "out of range twice";
}

TEST_F(MVMainDialogMidiInputTest, LosingTheOnlyKeyboardEndsInputASecondLater)
{
    Open(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(2));
    // A locked tempo and a held key are set up first, so that the checks after the loss can tell a
    // real reset from values that were never changed.
    main->UpdateEstimatedMidiInputTempo(100);
    main->UpdateEstimatedMidiInputTempo(110);
    ASSERT_TRUE(main->bMidiInputTempoLocked);
    Packet(100, {0x90, 60, 100});
    ASSERT_NE(View().caretMidiInput.Get(), nullptr);

    // The source disappears before the device is reported removed, so that a search for inputs
    // prompted by the removal finds none.
    PMidiInput::SetMemorySourceCount(0);
    ASSERT_TRUE(m_devices->RemoveDevice(m_keyboardKey));
    // Lets the loop notice the removal before the clock moves, so that the second counts from
    // here: 990 ms is still too early, 10 more complete it.
    Pass(0);
    Pass(990);
    EXPECT_TRUE(main->midiRecorder.IsOpen()) << "not before the second is up";
    EXPECT_STREQ(main->StatusBarGetText(1), "Memory MIDI Input: Connected");
    Pass(10);
    EXPECT_STREQ(main->StatusBarGetText(1), "No MIDI Device Selected");
    EXPECT_FALSE(main->midiRecorder.IsOpen());
    EXPECT_FALSE(main->bMidiInputEnabled);
    EXPECT_EQ(View().caretMidiInput.Get(), nullptr);
    EXPECT_TRUE(View().vecHeldNotes.IsEmpty());
    EXPECT_FALSE(main->bMidiInputTempoLocked);
    // Back to the starting value of 5, which is far from 100 or 110, so a first estimate like
    // those cannot lock the tempo by itself.
    EXPECT_EQ(main->fMidiInputTempoEstimate[0], 5.0f);
    EXPECT_EQ(main->fMidiInputTempoEstimate[1], 120.0f);

    // Plugged in again: opened three seconds after.
    PMidiInput::SetMemorySourceCount(1);
    m_devices->AddDevice(PDeviceClass::SoundCard, "card1", "Keys");
    Pass(0);
    Pass(2990);
    EXPECT_FALSE(main->bMidiInputEnabled);
    Pass(10);
    EXPECT_TRUE(main->bMidiInputEnabled);
    EXPECT_STREQ(main->StatusBarGetText(1), "Memory MIDI Input: Connected");
    EXPECT_EQ(main->fMidiInputTempoEstimate[0], 120.0f) << "both estimates at the input tempo";
}

TEST_F(MVMainDialogMidiInputTest, AnotherKeyboardLeftOverTakesOverFromTheLostOne)
{
    PMidiInput::SetMemorySourceCount(2);
    LUserSettingSetString("Settings", "szMidiInputDeviceName", "Memory MIDI Input 2");
    // The index counts from 0 among the sources present, so the second source gives 1. The count
    // has to be raised before the name can be found.
    EXPECT_EQ(main->GetUserMidiInputDeviceIndex(), 1);
    ASSERT_TRUE(main->EnableMidiInputDevice());
    EXPECT_STREQ(main->StatusBarGetText(1), "Memory MIDI Input 2: Connected");
    PMidiInput::SetMemorySourceCount(1);
    ASSERT_TRUE(m_devices->RemoveDevice(m_keyboardKey));
    Pass(0);
    Pass(1000);
    EXPECT_TRUE(main->bMidiInputEnabled);
    EXPECT_STREQ(main->StatusBarGetText(1), "Memory MIDI Input: Connected");
    LUserSettingSetString("Settings", "szMidiInputDeviceName", "Computer Keyboard");
    // The on-screen keyboard gives INT_MAX and an unknown name -1. Neither is a place in the list
    // of sources, so a caller has to tell them apart before using the result as an index.
    EXPECT_EQ(main->GetUserMidiInputDeviceIndex(), INT_MAX);
    LUserSettingSetString("Settings", "szMidiInputDeviceName", "Gone");
    EXPECT_EQ(main->GetUserMidiInputDeviceIndex(), -1);
}

// The manual clock is not installed here, so Packet and Pass would not move the time the window
// sees. The test injects its packet directly and really sleeps.
class MVMainDialogMidiInputPlayingTest : public MVMainDialogMidiInputTest {
protected:
    // The player runs on the system's clock, so the score plays for
    // seconds.
    MVMainDialogMidiInputPlayingTest() { m_manualClock = false; }
};

TEST_F(MVMainDialogMidiInputPlayingTest, AKeyPressedWhilePlayingStopsPlayback)
{
    mvtest::ScoreBuilder b;
    b.Part("Piano", {mvtest::Standard()}).Bars(4);
    // Four bars of whole notes keep the player busy well past the key press, so that the stop
    // comes from the key and not from the end of the song.
    for (unsigned bar = 0; bar < 4; ++bar)
        b.Note(bar, 0, 0, 0, MVNoteTypeWhole, {30});
    Open(b);
    main->player.SetOutput(new PMidiFakeOutput);
    main->CmPlay();
    ASSERT_NE(main->pPlayingScoreWindow, nullptr);
    // Only a note-on: the key is never released, which is why entry is still open at the end of
    // the test.
    const uint8_t on[] = {0x90, 62, 100};
    ASSERT_TRUE(main->midiRecorder.GetInput()->InjectNow(on, sizeof on));
    Deliver();
    EXPECT_EQ(main->pPlayingScoreWindow, nullptr);
    // The window lets go of the playing score at once, but the player reaches state 0 later. It is
    // polled every 10 ms for at most about 3 seconds, with Deliver on each turn so that notices
    // queued meanwhile are handled.
    for (int i = 0; i < 300 && main->player.GetState() != 0; ++i) {
        usleep(10000);
        Deliver();
    }
    EXPECT_EQ(main->player.GetState(), 0);
    EXPECT_FALSE(View().bWaitFirstNote) << "and the key starts entry";
}

} // namespace
