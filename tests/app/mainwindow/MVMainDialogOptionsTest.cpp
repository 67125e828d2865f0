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
#include "platform/PMidiInput.h"
#include "tests/app/dialogs/ModalScript.h"
#include "tests/support/MVMainDialogFixture.h"

namespace {

class TwoPorts : public MVOptionsDevices {
public:
    int GetOutputCount() override { return 0; }
    bool GetOutput(int, char*, char*) override { return false; }
    int GetMidiDestinationCount() override { return 2; }
    bool GetMidiDestinationName(int i, char* name) override
    {
        if (i < 0 || i > 1)
            return false;
        snprintf(name, 260, "Port %d", i + 1);
        return true;
    }
    int GetMidiSourceCount() override { return 0; }
    bool GetMidiSourceName(int, char*) override { return false; }
};

class MVMainDialogOptionsTest : public mvtest::MVMainDialogFixture {
protected:
    void SetUp() override
    {
        MVMainDialogFixture::SetUp();
        MVSetOptionsDevices(&m_devices);
    }
    void TearDown() override
    {
        MVSetOptionsDevices(nullptr);
        MVMainDialogFixture::TearDown();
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
        audio->PDLSetCurSel(MVAudioDevicePage::kMidiListId, 1);
        s.Command(kCmOk, 0);
    });
    EXPECT_TRUE(main->CmAudioOptions(kMVOptionsPageGeneral));
    EXPECT_EQ(LGuiColorRef(w->view.clrBackground).GetBlueGreenRed(), green.GetBlueGreenRed());
    EXPECT_EQ(main->midiPlayer.nDevice, 1);

    // Cancel keeps the colour.
    mvtest::ActOnNextModal<LPropertySheet>([&](LPropertySheet& s) {
        auto* general = dynamic_cast<MVGeneralPage*>(s.GetTabView()->GetPageAtIndex(kMVOptionsPageGeneral));
        general->Command(MVGeneralPage::kBackgroundResetId, 0);
        s.Close(kCmCancel);
    });
    EXPECT_FALSE(main->CmAudioOptions(kMVOptionsPageGeneral));
    EXPECT_EQ(LGuiColorRef(w->view.clrBackground).GetBlueGreenRed(), green.GetBlueGreenRed());
}

} // namespace

namespace {

TEST_F(MVMainDialogOptionsTest, NoneAsMidiInputClosesTheDeviceAndTheCaret)
{
    Open();
    LUserSettingSetString("Settings", "szMidiInputDeviceName", "Some Keyboard");
    PMidiInput::SetMemoryOnly(true);
    ASSERT_TRUE(main->midiRecorder.OpenPort());
    mvtest::ActOnNextModal<LPropertySheet>([&](LPropertySheet& s) {
        auto* midi = dynamic_cast<MVMidiDevicePage*>(s.GetTabView()->GetPageAtIndex(kMVOptionsPageMidiInput));
        ASSERT_NE(midi, nullptr);
        // No sources: "Computer Keyboard", then "None".
        midi->PDLSetCurSel(MVMidiDevicePage::kDeviceListId, 1);
        s.Command(kCmOk, 0);
    });
    EXPECT_TRUE(main->CmAudioOptions(kMVOptionsPageMidiInput));
    EXPECT_FALSE(main->midiRecorder.IsOpen());
    PMidiInput::SetMemoryOnly(false);
    EXPECT_FALSE(main->bKeyboardShown);
    char stored[260];
    LUserSettingGetString("Settings", "szMidiInputDeviceName", "x", stored);
    EXPECT_STREQ(stored, "");
}

TEST_F(MVMainDialogOptionsTest, TheSoundingMetronomeIsAskedAboutFirst)
{
    Open();
    main->bMidiInputEnabled = true;
    main->bMidiInputMetronomeSounding = true;
    // Cancel: no sheet.
    Answer({2});
    EXPECT_FALSE(main->CmAudioOptions(kMVOptionsPageGeneral));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].caption, "Please stop the metronome first");
    EXPECT_EQ(Shown()[0].buttons, (std::vector<std::string>{"Stop Metronome", "Cancel"}));
    EXPECT_TRUE(main->bMidiInputMetronomeSounding);
    // Stop Metronome: step input ends, then the sheet opens.
    Answer({1});
    bool opened = false;
    mvtest::ActOnNextModal<LPropertySheet>([](LPropertySheet&) {}, &opened);
    main->CmAudioOptions(kMVOptionsPageGeneral);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(main->bMidiInputMetronomeSounding);
    EXPECT_FALSE(main->bMidiInputEnabled);
}

} // namespace
