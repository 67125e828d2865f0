// The metronome volume popup on the null backend: the stored decibels and
// the slider's positions both ways, the message to the main window, and the
// keys the popup keeps or passes on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mainwindow/MVPopupDialog.h"
#include "app/mainwindow/MainDialog.h"
#include "library/core/LSettings.h"
#include "mac/LKeyHandler.h"
#include "mac/LValueControls.h"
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
    LUserSettingSetString("Settings", "MetronomeMasterVolume", "50");
    MVMetronomeVolumePanel panel;
    panel.SetTarget(main);
    panel.Init(*main, 160, 30);
    auto* slider = dynamic_cast<LCocoaVolumeSliderImpl*>(panel.GetControlHandle(MVMetronomeVolumePanel::kSliderId));
    ASSERT_NE(slider, nullptr);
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

} // namespace
