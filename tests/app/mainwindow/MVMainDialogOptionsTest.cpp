// The options command of the main window: the page each command opens,
// and what OK changes in the open score's view and the MIDI player.

#include <gtest/gtest.h>

#include <string>

#include "app/dialogs/MVOptionsDevices.h"
#include "app/dialogs/MVOptionsPages.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"
#include "mac/devices/LMidiRecorder.h"
#include "platform/sound/PMidiInput.h"
#include "tests/app/dialogs/ModalScript.h"
#include "tests/support/MVMainDialogFixture.h"

namespace {

// A fixed device list for the options sheet: no audio outputs and two MIDI outputs, so the results
// don't depend on the machine. MIDI sources are passed through from the recorder, so the sheet's
// list and the device opened later share the same indexes.
class TwoPorts : public MVOptionsDevices {
public:
    int GetOutputCount() override { return 0; }
    bool GetOutput(int, char*, char*) override { return false; }
    int GetMidiDestinationCount() override { return 2; }
    bool GetMidiDestinationName(int i, char* name) override
    {
        if (i < 0 || i > 1)
            return false;
        // Names count from one and indexes from zero: "Port 2" is index 1. The limit of 260
        // matches the name buffers used in the tests below.
        snprintf(name, 260, "Port %d", i + 1);
        return true;
    }
    // The sources the recorder sees: the memory input's.
    int GetMidiSourceCount() override { return LMidiRecordDevice::GetDeviceCount(); }
    bool GetMidiSourceName(int i, char* name) override
    {
        if (i < 0 || i >= GetMidiSourceCount())
            return false;
        // Leaves an empty name rather than old buffer contents should the recorder write nothing.
        name[0] = 0;
        LMidiRecordDevice::GetDeviceName(i, name);
        return true;
    }
};

// Runs the options sheet on replaced devices and memory MIDI sources. The number of sources has to
// be set before UseDevice or ChooseMidiInput, since both work by position in that list.
class MVMainDialogOptionsTest : public mvtest::MVMainDialogFixture {
protected:
    void SetUp() override
    {
        MVMainDialogFixture::SetUp();
        MVSetOptionsDevices(&m_devices);
        PMidiInput::SetMemoryOnly(true);
    }
    void TearDown() override
    {
        // The main window's teardown goes first, while the memory input and the device list it may
        // use are still in place.
        MVMainDialogFixture::TearDown();
        // These settings are static and would carry over into later tests: no source refused, no
        // memory sources, and memory-only mode off.
        PMidiInput::SetMemoryRefusedSource(-1);
        PMidiInput::SetMemorySourceCount(0);
        PMidiInput::SetMemoryOnly(false);
        // Drops the pointer to m_devices before that member is destroyed with the fixture.
        MVSetOptionsDevices(nullptr);
    }
    // Step input on the memory source of that index, as the start opens it.
    void UseDevice(int index)
    {
        ASSERT_TRUE(main->OpenMidiDevice(index, 120));
        char name[260] = {};
        LMidiRecordDevice::GetDeviceName(index, name);
        // The input is remembered by name, not by index, so this setting is what names the
        // previous device when a new one fails to open.
        LUserSettingSetString("Settings", "szMidiInputDeviceName", name);
        main->bMidiInputEnabled = true;
    }
    // OK on the MIDI Input page with its entry chosen: the sources, then
    // "Computer Keyboard", then "None".
    bool ChooseMidiInput(int entry)
    {
        // The script has to be in place before the command below, which runs the sheet modally and
        // returns only when it has closed.
        mvtest::ActOnNextModal<LPropertySheet>([&](LPropertySheet& s) {
            auto* midi = dynamic_cast<MVMidiDevicePage*>(s.GetTabView()->GetPageAtIndex(kMVOptionsPageMidiInput));
            ASSERT_NE(midi, nullptr);
            // The entry's meaning shifts with the number of sources: with three, entry 2 is the
            // last source and 4 is "None"; with one, entry 2 is already "None".
            midi->PDLSetCurSel(MVMidiDevicePage::kDeviceListId, entry);
            s.Command(kCmOk, 0);
        });
        return main->CmAudioOptions(kMVOptionsPageMidiInput);
    }
    static std::string StoredInput()
    {
        // The default "?" tells a setting that is missing from one stored as an empty name.
        char stored[260];
        LUserSettingGetString("Settings", "szMidiInputDeviceName", "?", stored);
        return stored;
    }
    MVScoreWindow* Open()
    {
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        return w;
    }
    TwoPorts m_devices;
};

TEST_F(MVMainDialogOptionsTest, EachCommandOpensItsPage)
{
    const struct {
        int command;
        int page;
    } cases[] = {{1125, kMVOptionsPageGeneral}, {2044, kMVOptionsPageMidiInput}, {2048, kMVOptionsPageMetronome}};
    for (const auto& c : cases) {
        // Starts at a value no page has, so a script that never ran cannot pass as the first page.
        int page = -1;
        bool acted = false;
        mvtest::ActOnNextModal<LPropertySheet>([&](LPropertySheet& s) { page = s.GetTabView()->GetCurrentTab(); },
                                               &acted);
        main->Command(c.command, 0);
        EXPECT_TRUE(acted) << c.command;
        EXPECT_EQ(page, c.page) << c.command;
    }
}

TEST_F(MVMainDialogOptionsTest, OkGivesTheViewItsColourAndThePlayerItsPort)
{
    MVScoreWindow* w = Open();
    LGuiColorRef green(LGuiColor8(0, 200, 0));
    mvtest::ActOnNextModal<LPropertySheet>([&](LPropertySheet& s) {
        auto* general = dynamic_cast<MVGeneralPage*>(s.GetTabView()->GetPageAtIndex(kMVOptionsPageGeneral));
        ASSERT_NE(general, nullptr);
        general->GetBackgroundSwatch().SetColor(green);
        s.GetTabView()->SelectTab(kMVOptionsPageAudio);
        auto* audio = dynamic_cast<MVAudioDevicePage*>(s.GetTabView()->GetPageAtIndex(kMVOptionsPageAudio));
        ASSERT_NE(audio, nullptr);
        // Entry 1 is "Port 2" of the replaced device list, which the player must then report as
        // device index 1.
        audio->PDLSetCurSel(MVAudioDevicePage::kMidiListId, 1);
        s.Command(kCmOk, 0);
    });
    EXPECT_TRUE(main->CmAudioOptions(kMVOptionsPageGeneral));
    EXPECT_EQ(LGuiColorRef(w->view.clrBackground).GetBlueGreenRed(), green.GetBlueGreenRed());
    EXPECT_EQ(main->player.GetDeviceIndex(), 1u);

    // Cancel keeps the colour.
    mvtest::ActOnNextModal<LPropertySheet>([&](LPropertySheet& s) {
        auto* general = dynamic_cast<MVGeneralPage*>(s.GetTabView()->GetPageAtIndex(kMVOptionsPageGeneral));
        // The reset changes only the page's swatch; as the sheet is cancelled, the view must still
        // have the green from before.
        general->Command(MVGeneralPage::kBackgroundResetId, 0);
        s.Close(kCmCancel);
    });
    EXPECT_FALSE(main->CmAudioOptions(kMVOptionsPageGeneral));
    EXPECT_EQ(LGuiColorRef(w->view.clrBackground).GetBlueGreenRed(), green.GetBlueGreenRed());
}

} // namespace

namespace {

TEST_F(MVMainDialogOptionsTest, TheChosenMidiInputOpensByItsIndex)
{
    Open();
    PMidiInput::SetMemorySourceCount(3);
    // The first source is already open, so the choice below has to replace it rather than open a
    // device from nothing.
    UseDevice(0);
    EXPECT_TRUE(ChooseMidiInput(2));
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(main->midiRecorder.IsOpen());
    EXPECT_EQ(main->nMidiInputDevice, 2);
    // The window's index and the recorder's own must agree after the change.
    EXPECT_EQ(main->midiRecorder.nDeviceIndex, 2);
    EXPECT_TRUE(main->bMidiInputEnabled);
    EXPECT_EQ(StoredInput(), "Memory MIDI Input 3");
    EXPECT_STREQ(main->szStatusText1, "Memory MIDI Input 3: Connected");
}

TEST_F(MVMainDialogOptionsTest, AMidiInputThatDoesNotOpenIsToldAndThePreviousReturns)
{
    const char* const text =
        "Cannot open selected MIDI input device. Please check if the device is being used by another application.";
    // Both cases choose a source that refuses to open; they differ in whether there is a device to
    // go back to.
    const struct {
        const char* name;
        bool previousDevice; // else step input on with no device of the list
        bool open;           // afterwards
        int device;
        const char* stored;
    } cases[] = {
        {"the previous device opens again", true, true, 0, "Memory MIDI Input"},
        {"without a previous device input ends", false, false, -1, "Memory MIDI Input 3"},
    };
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The messages add up over the cases, so they are cleared for the count of one below to
        // hold.
        Shown().clear();
        PMidiInput::SetMemorySourceCount(3);
        // Only the third source refuses; the first can still be opened, before the choice and
        // again after it fails.
        PMidiInput::SetMemoryRefusedSource(2);
        if (c.previousDevice) {
            UseDevice(0);
        } else {
            // Step input is left on with no open device and a stored name that matches none of the
            // three sources, so there is nothing to return to.
            main->midiRecorder.Close();
            LUserSettingSetString("Settings", "szMidiInputDeviceName", "Unplugged Keyboard");
            main->bMidiInputEnabled = true;
        }
        // OK still counts as accepted when the device fails; the failure shows only in the message
        // and the input's state.
        EXPECT_TRUE(ChooseMidiInput(2));
        ASSERT_EQ(Shown().size(), 1u);
        EXPECT_EQ(Shown()[0].caption, "Failed to Open MIDI Device");
        EXPECT_EQ(Shown()[0].text, text);
        EXPECT_EQ(main->midiRecorder.IsOpen(), c.open);
        EXPECT_EQ(main->bMidiInputEnabled, c.open);
        // The index is compared only for an open device; the -1 in the second case is a filler.
        if (c.open) {
            EXPECT_EQ(main->midiRecorder.nDeviceIndex, c.device);
        }
        // After a return to the previous device its name is stored again, while without one the
        // name of the refused choice stays.
        EXPECT_EQ(StoredInput(), c.stored);
    }
    // With no device open the device the list names is opened afresh, and
    // one that cannot be is told the same.
    main->midiRecorder.Close();
    main->bMidiInputEnabled = false;
    PMidiInput::SetMemorySourceCount(1);
    PMidiInput::SetMemoryRefusedSource(0);
    Shown().clear();
    EXPECT_TRUE(ChooseMidiInput(0));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].caption, "Failed to Open MIDI Device");
    EXPECT_FALSE(main->bMidiInputEnabled);
    // With the refusal lifted, the same entry is chosen again and must now open: an unchanged
    // choice is not skipped while no device is open.
    PMidiInput::SetMemoryRefusedSource(-1);
    Shown().clear();
    EXPECT_TRUE(ChooseMidiInput(0));
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(main->bMidiInputEnabled);
    EXPECT_TRUE(main->midiRecorder.IsOpen());
}

TEST_F(MVMainDialogOptionsTest, NoneAsMidiInputClosesTheDeviceAndTheCaret)
{
    MVScoreWindow* w = Open();
    // With a single source the list is the source, "Computer Keyboard" and "None", so entry 2
    // below is "None".
    PMidiInput::SetMemorySourceCount(1);
    UseDevice(0);
    // A played note puts the caret up.
    main->AddMidiInputEvent(LMidiEvent(0, 0x90, 60, 100));
    // The note-off (0x80) that ends the note-on (0x90) for key 60.
    main->AddMidiInputEvent(LMidiEvent(900, 0x80, 60, 0));
    // The caret has to be up here, or its absence after the choice would prove nothing.
    ASSERT_TRUE(w->view.caretMidiInput.Get());
    EXPECT_TRUE(ChooseMidiInput(2));
    EXPECT_FALSE(main->midiRecorder.IsOpen());
    EXPECT_FALSE(w->view.caretMidiInput.Get());
    EXPECT_FALSE(main->bMidiInputEnabled);
    EXPECT_FALSE(main->bKeyboardShown);
    EXPECT_EQ(StoredInput(), "");
    EXPECT_STREQ(main->szStatusText1, "No MIDI Device Selected");
}

TEST_F(MVMainDialogOptionsTest, TheSoundingMetronomeIsAskedAboutFirst)
{
    Open();
    main->bMidiInputEnabled = true;
    // The flags are set directly, so no metronome has to run for the question to be asked.
    main->bMidiInputMetronomeSounding = true;
    // The stored output is index 1 while the player is still on 0, so the player's index tells
    // whether the command got past the question.
    LUserSettingSetString("Settings", "szMidiOutputDevice", "Port 2");
    // Cancel: no sheet, and the player keeps its output.
    Answer({2});
    // Answers are button numbers counted from one: 2 is "Cancel", and 1 further down is "Stop
    // Metronome".
    EXPECT_FALSE(main->CmAudioOptions(kMVOptionsPageGeneral));
    EXPECT_EQ(main->player.GetDeviceIndex(), 0u);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].caption, "Please stop the metronome first");
    EXPECT_EQ(Shown()[0].buttons, (std::vector<std::string>{"Stop Metronome", "Cancel"}));
    EXPECT_TRUE(main->bMidiInputMetronomeSounding);
    // Stop Metronome: step input ends, then the sheet opens.
    Answer({1});
    bool opened = false;
    // The script does nothing with the sheet and only notes that it opened.
    mvtest::ActOnNextModal<LPropertySheet>([](LPropertySheet&) {}, &opened);
    main->CmAudioOptions(kMVOptionsPageGeneral);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(main->bMidiInputMetronomeSounding);
    EXPECT_FALSE(main->bMidiInputEnabled);
    EXPECT_EQ(main->player.GetDeviceIndex(), 1u) << "the sheet's output, however it closed";
}

TEST_F(MVMainDialogOptionsTest, ANewMainWindowPlaysOnTheStoredMidiOutput)
{
    // An empty name or one that matches no port falls back to the first output, index 0.
    const struct {
        const char* stored;
        int device;
    } cases[] = {{"Port 2", 1}, {"Port 1", 0}, {"", 0}, {"Unplugged Port", 0}};
    for (const auto& c : cases) {
        // Stored before the window is made, because the fixture's own window already exists and a
        // new one has to pick the setting up as it starts.
        LUserSettingSetString("Settings", "szMidiOutputDevice", c.stored);
        std::unique_ptr<MainDialog> other = MakeMain();
        EXPECT_EQ(other->player.GetDeviceIndex(), unsigned(c.device)) << c.stored;
    }
}

} // namespace
