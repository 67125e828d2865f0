// The player's device list in a pull-down list, and the SoundFont the
// synthesizer takes from the settings.

#include <gtest/gtest.h>

#include <string>

#include "library/core/LSettings.h"
#include "mac/devices/LMidiPlayer.h"
#include "platform/sound/PMidiOutput.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr int kList = 30;

class LMidiPlayDeviceTest : public LMacWindowFixture {};

TEST_F(LMidiPlayDeviceTest, TheListHoldsThePortsThenTheSynthesizerAndSelectsTheFirst)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(400, 300, PWindowStyleTitled, false, nullptr);
    window.InitCommon(kLCocoaDialogCenterNone, true);
    window.AddPullDownList(kList, 10, 10, 200, 24);
    window.PDLAddString(kList, "stale entry");
    window.PDLSetCurSel(kList, 0);

    LMidiPlayDevice::PDLFill(window, kList);
    const uint32_t ports = LMidiPlayDevice::GetPortCount();
    ASSERT_EQ(window.PDLGetCount(kList), static_cast<int>(ports) + 1);
    EXPECT_EQ(window.PDLGetCurSel(kList), 0);
    for (uint32_t i = 0; i <= ports; ++i) {
        char shown[260] = {};
        char named[260] = {};
        window.PDLGetText(kList, static_cast<int>(i), shown);
        LMidiPlayDevice::GetName(i, named);
        // An entry's position is the device index.
        EXPECT_STREQ(shown, named) << i;
    }
    char last[260] = {};
    window.PDLGetText(kList, static_cast<int>(ports), last);
    EXPECT_STREQ(last, "Software Synthesizer");
    // Both names of the synthesizer, and a device gone, select it.
    EXPECT_EQ(LMidiPlayDevice::FindByName("Software Synthesizer"), ports);
    EXPECT_EQ(LMidiPlayDevice::FindByName("Apple DLS Synth"), ports);
    EXPECT_EQ(LMidiPlayDevice::FindByName("a port unplugged"), ports);
}

TEST(LMidiPlayerSoundFont, TheSettingNamesTheSoundFontAndEmptyMeansTheDefault)
{
    LUserSettingSetString(kMidiSoundFontSection, kMidiSoundFontKey, "");
    {
        LMidiPlayer player;
        EXPECT_STREQ(player.GetSoundFont(), kMidiDefaultSoundFont);
    }
    LUserSettingSetString(kMidiSoundFontSection, kMidiSoundFontKey, "/nonexistent/chosen.sf2");
    {
        LMidiPlayer player;
        EXPECT_STREQ(player.GetSoundFont(), "/nonexistent/chosen.sf2");
        // Missing: the synthesizer cannot open, and says so.
        EXPECT_FALSE(player.Open(1000));
        // A path given by the caller wins over the setting.
        player.SetSoundFont("/nonexistent/given.sf2");
        EXPECT_STREQ(player.GetSoundFont(), "/nonexistent/given.sf2");
        // An empty or null path goes back to the setting, read anew.
        player.SetSoundFont("");
        EXPECT_STREQ(player.GetSoundFont(), "/nonexistent/chosen.sf2");
        LUserSettingDeleteItem(kMidiSoundFontSection, kMidiSoundFontKey);
        player.SetSoundFont("/nonexistent/given.sf2");
        player.SetSoundFont(nullptr);
        EXPECT_STREQ(player.GetSoundFont(), kMidiDefaultSoundFont);
    }
    LUserSettingDeleteItem(kMidiSoundFontSection, kMidiSoundFontKey);
}

} // namespace
