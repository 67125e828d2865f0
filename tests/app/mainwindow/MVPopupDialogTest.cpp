// The metronome volume popup on the null backend: the stored decibels and
// the slider's positions both ways, the message to the main window, and the
// keys the popup keeps or passes on.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/mainwindow/MVPopupDialog.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "mac/windows/LKeyHandler.h"
#include "mac/controls/LValueControls.h"
#include "platform/core/PBundle.h"
#include "platform/controls/PButton.h"
#include "platform/windows/PView.h"
#include "tests/support/MVHeadlessMainDialog.h"

namespace {

class RecordingMainDialog : public MainDialog {
public:
    void EvInterWinMessage(int id, long data1, long data2) override
    {
        messages.push_back(id);
        MainDialog::EvInterWinMessage(id, data1, data2);
    }
    std::vector<int> messages;
};

class RecordingKeys : public LKeyHandler {
public:
    bool EvKeyDown(LKey key) override
    {
        log.push_back("down " + std::to_string(key.GetValue()));
        return true;
    }
    bool EvKeyUp(LKey key) override
    {
        log.push_back("up " + std::to_string(key.GetValue()));
        return false;
    }
    bool EvChar(const char* text) override
    {
        log.push_back(std::string("char ") + text);
        return true;
    }
    std::vector<std::string> log;
};

class MVPopupDialogTest : public mvtest::HeadlessMainDialog<RecordingMainDialog> {
protected:
    MVPopupDialogTest() : HeadlessMainDialog("MVPopupDialogTest.") {}
    std::string Stored()
    {
        char value[260] = {};
        LUserSettingGetString("Settings", "MetronomeMasterVolume", "", value);
        return value;
    }
};

TEST(MVMetronomeVolume, StoredDecibelsAndSliderPositions)
{
    const std::pair<int, int> shown[] = {{-127, 0}, {-200, 0}, {-126, 0}, {-48, 0}, {-3, 75},
                                         {0, 80},   {12, 100}, {50, 100}, {500, 100}};
    for (auto [stored, slider] : shown)
        EXPECT_EQ(MVMetronomeVolumePanel::SliderFromStored(stored), slider) << stored;
    // The bottom stores silence; a level of 1 is still -48 dB, so silence.
    const std::pair<int, int> kept[] = {{0, -127}, {1, -127}, {2, -47}, {50, -18}, {75, -3}, {100, 12}, {150, 12}};
    for (auto [slider, stored] : kept)
        EXPECT_EQ(MVMetronomeVolumePanel::StoredFromSlider(slider), stored) << slider;
}

TEST_F(MVPopupDialogTest, TheSliderStoresEveryMoveAndTellsTheWindow)
{
    // The program's drawn resources, for the slider's icons.
    std::strcpy(szBundleIdCurrent, "org.duveziz.test.popup");
    ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR));
    LUserSettingSetString("Settings", "MetronomeMasterVolume", "50");
    MVMetronomeVolumePanel panel;
    panel.SetTarget(main);
    panel.Init(*main, 160, 30);
    auto* slider = dynamic_cast<LCocoaVolumeSliderImpl*>(panel.GetControlHandle(MVMetronomeVolumePanel::kSliderId));
    ASSERT_NE(slider, nullptr);
    // The quiet and loud icons at its ends.
    ASSERT_NE(slider->GetMinimumIconView(), nullptr);
    ASSERT_NE(slider->GetMaximumIconView(), nullptr);
    EXPECT_NE(slider->GetMinimumIconView()->GetImage(), nullptr);
    EXPECT_NE(slider->GetMaximumIconView()->GetImage(), nullptr);
    EXPECT_EQ(slider->GetLevel(), 100) << "50 dB shows as the top, 12 dB";
    main->messages.clear();
    for (auto [level, stored] : {std::pair<int, const char*>{0, "-127"}, {100, "12"}, {1, "-127"}, {75, "-3"}}) {
        slider->SetLevel(level);
        panel.Command(MVMetronomeVolumePanel::kSliderId, 0);
        EXPECT_EQ(Stored(), stored) << level;
    }
    EXPECT_EQ(main->messages, (std::vector<int>{9, 9, 9, 9}));
    panel.Destroy();
    // What was stored last is what a new panel shows.
    MVMetronomeVolumePanel again;
    again.Init(*main, 160, 30);
    slider = dynamic_cast<LCocoaVolumeSliderImpl*>(again.GetControlHandle(MVMetronomeVolumePanel::kSliderId));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetLevel(), 75) << "-3 was stored last";
    again.Destroy();
    PBundleUnregister(szBundleIdCurrent);
    szBundleIdCurrent[0] = 0;
}

TEST_F(MVPopupDialogTest, EscapeAndReturnAreThePopupsOthersGoToTheKeyHandler)
{
    RecordingKeys keys;
    MVPopupDialog popup(main, &keys);
    const LKey escape(LKeyValueOfCode(kLKeyCodeEscape)), ret(LKeyValueOfCode(kLKeyCodeReturn)), a('A');
    EXPECT_TRUE(popup.EvKeyDown(escape));
    EXPECT_TRUE(popup.EvKeyDown(ret));
    EXPECT_TRUE(keys.log.empty());
    EXPECT_TRUE(popup.EvKeyDown(a));
    EXPECT_FALSE(popup.EvKeyUp(a));
    EXPECT_TRUE(popup.EvChar("a"));
    EXPECT_EQ(keys.log, (std::vector<std::string>{"down " + std::to_string(a.GetValue()),
                                                  "up " + std::to_string(a.GetValue()), "char a"}));
    // Escape with a modifier is no cancel: it goes on too.
    EXPECT_TRUE(popup.EvKeyDown(LKey(LKeyValueOfCode(kLKeyCodeEscape, kLKeyShift))));
    EXPECT_EQ(keys.log.size(), 4u);

    MVPopupDialog alone(main, nullptr);
    EXPECT_FALSE(alone.EvKeyDown(a));
    EXPECT_FALSE(alone.EvKeyUp(a));
    EXPECT_FALSE(alone.EvChar("a"));
    EXPECT_TRUE(alone.EvKeyDown(escape));
    EXPECT_FALSE(alone.GetResult()) << "only OK and Cancel set the result";
    EXPECT_TRUE(alone.CmCancel());
    EXPECT_TRUE(alone.GetResult());
}

// The opener standing in for the popup's loop: what it was asked to show.
struct PopupOpened {
    MVPopupDialog* popup;
    MVPopupDialog* current;
    int x, y, w, h;
};
std::vector<PopupOpened> gOpened;
MainDialog* gMain = nullptr;
int gReenter = 0;

bool RecordOpen(MVPopupDialog& popup, LMacWindow*, int x, int y, int w, int h)
{
    gOpened.push_back({&popup, gMain->pMetronomePopup, x, y, w, h});
    // A second command while this one is up.
    if (gReenter > 0) {
        --gReenter;
        gMain->Command(2049, 0);
    }
    return false;
}

TEST_F(MVPopupDialogTest, TheMainWindowsCommandsOpenOnePopupUnderTheirButton)
{
    gOpened.clear();
    gMain = main;
    gReenter = 0;
    const MVPopupDialogOpener before = MVSetPopupDialogOpener(RecordOpen);
    // Without a score only the tip.
    main->Command(2046, 0);
    EXPECT_TRUE(gOpened.empty());

    MVScoreWindow* w = main->NewScoreWindow();
    MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
    w->view.UpdateScene();
    main->SetFocusedScore(w);
    main->MoveWindowPixels(0, 0, 1400, 860, true);
    main->LayoutControls(0, 0, 1400, 860);
    PView* button = main->GetControlHandle(2046);
    ASSERT_NE(button, nullptr);
    main->Command(2046, 0);
    ASSERT_EQ(gOpened.size(), 1u);
    // 20 u by 1.8 v, under the button's left edge.
    EXPECT_EQ(gOpened[0].w, 160);
    EXPECT_EQ(gOpened[0].h, 31);
    EXPECT_EQ(gOpened[0].current, gOpened[0].popup) << "the open popup is the window's";
    int bx = 0, by = 0;
    main->_GetControlAbsoluteScreenPositionPixels(button, bx, by);
    int gx = 0, gy = 0, gw = 0, gh = 0;
    main->_GetControlGeometryPixels(button, gx, gy, gw, gh);
    if (main->_IsControlVisible(button)) {
        EXPECT_EQ(gOpened[0].y, by + gh);
        EXPECT_LE(gOpened[0].x, bx);
    }
    EXPECT_EQ(main->pMetronomePopup, nullptr) << "closed once Open returned";

    // One at a time: a second command while one is up closes it and opens
    // its own; each is freed after its own loop returned.
    gOpened.clear();
    gReenter = 1;
    main->Command(2046, 0);
    ASSERT_EQ(gOpened.size(), 2u);
    EXPECT_NE(gOpened[0].popup, gOpened[1].popup);
    EXPECT_EQ(gOpened[1].current, gOpened[1].popup);
    EXPECT_EQ(main->pMetronomePopup, nullptr);
    Drain();
    MVSetPopupDialogOpener(before);
}

} // namespace
