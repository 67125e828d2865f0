// The transcriber's settings sheet, headless: what its two pages read and
// write, the track bars' scale, and a cancelled sheet writing nothing.
#include "app/transcriber/MVMTSettingsPages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "library/core/LSettings.h"
#include "platform/controls/PColorPanel.h"
#include "tests/app/dialogs/ModalScript.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

using General = MVMTSettingsGeneralPage;
using Display = MVMTSettingsDisplayPage;

std::string Setting(const char* section, const char* key)
{
    if (!LUserSettingTestExists(section, key))
        return "(none)";
    char text[260];
    LUserSettingGetString(section, key, "", text);
    return text;
}

template <class T>
T& Page(LPropertySheet& sheet, int index)
{
    auto* page = dynamic_cast<T*>(sheet.GetTabView()->GetPageAtIndex(index));
    EXPECT_NE(page, nullptr);
    return *page;
}

// Picks the colour in the panel that the page opens next, then closes it.
void PickInNextColourPanel(PColor colour)
{
    PRef<PRunLoopTask> task = PRef<PRunLoopTask>::Adopt(new mvtest::ModalTask([colour] {
        PColorPanel* panel = PColorPanel::GetShared();
        panel->SetColor(colour);
        panel->UserClickedCloseBox();
    }));
    PRunLoopGetMain().Post(task.Get(), PRunLoopPostDelayed);
}

class MVMTSettingsPagesTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        ASSERT_TRUE(home.Made());
        home.UseOwnXdgFolders();
    }
    void TearDown() override
    {
        home.Restore();
        LMacWindowFixture::TearDown();
    }
    // The sheet with both pages shown; the script runs inside its modal
    // run, then whatever is left open is cancelled. What the dialog answered.
    bool Run(std::function<void(LPropertySheet&, General&, Display&)> script)
    {
        bool acted = false;
        mvtest::ActOnNextModal<LPropertySheet>(
            [&](LPropertySheet& s) {
                EXPECT_EQ(s.GetTabView()->GetCurrentTab(), 0);
                s.GetTabView()->SelectTab(1);
                s.GetTabView()->SelectTab(0);
                script(s, Page<General>(s, 0), Page<Display>(s, 1));
            },
            &acted);
        const bool ok = OpenMTSettingsDialog(nullptr, 40, 30);
        EXPECT_TRUE(acted);
        return ok;
    }

    testsupport::ScratchHome home{"MVMTSettingsPagesTest."};
};

TEST_F(MVMTSettingsPagesTest, WithNothingStoredTheDefaultsShowAndOkWritesThemAll)
{
    EXPECT_TRUE(Run([](LPropertySheet& s, General& g, Display& d) {
        EXPECT_STREQ(s.GetSheetCaption(), "Duveziz Settings");
        EXPECT_STREQ(s.GetTabView()->GetTabLabel(0), "General");
        EXPECT_STREQ(s.GetTabView()->GetTabLabel(1), "Display");
        EXPECT_EQ(g.PDLGetCurSel(General::kDeviceListId), 0);
        EXPECT_EQ(g.TBGetPosition(General::kRewindId), 5);
        EXPECT_EQ(g.TBGetPosition(General::kFastForwardId), 5);
        EXPECT_TRUE(g.GetCheck(General::kUseCDDBId));
        EXPECT_TRUE(g.GetCheck(General::kFormatWarningId));
        EXPECT_TRUE(d.GetCheck(Display::kHorizontalId));
        EXPECT_FALSE(d.GetCheck(Display::kVerticalId));
        EXPECT_TRUE(d.GetCheck(Display::kShowWaveId));
        EXPECT_TRUE(d.GetCheck(Display::kShowTimeAxisId));
        EXPECT_FALSE(d.GetCheck(Display::kShowNotesId));
        EXPECT_FALSE(d.GetCheck(Display::kShowNoteLinesId));
        EXPECT_FALSE(d.GetCheck(Display::kHighlightId));
        s.Command(kCmOk, 0);
    }));
    const std::pair<const char*, const char*> written[] = {
        {"SoundOutDevice", "Default Playback Device"},
        {"bUseCDDB", "1"},
        {"bShowFormatWarning", "1"},
        {"iOrientation", "0"},
        {"bShowNotes", "0"},
        {"bShowWaveWindow", "1"},
        {"bShowTimeAxis", "1"},
        {"bShowNoteLines", "0"},
        {"bHighlightNoteTFFT", "0"},
        {"TranscriberBGColor", "0"},
        {"TranscriberFGColor", "16777215"},
    };
    for (const auto& [key, value] : written)
        EXPECT_EQ(Setting("Settings", key), value) << key;
    EXPECT_EQ(Setting("settings", "RewindSpeed"), "500");
    EXPECT_EQ(Setting("settings", "FastForwardSpeed"), "500");
}

TEST_F(MVMTSettingsPagesTest, StoredValuesAreReadAndTheControlsWrittenBack)
{
    LUserSettingSetString("Settings", "SoundOutDevice", "[Default Sound Out]");
    LUserSettingSetString("settings", "RewindSpeed", "250");
    LUserSettingSetString("settings", "FastForwardSpeed", "900");
    LUserSettingSetString("Settings", "bUseCDDB", "0");
    LUserSettingSetString("Settings", "bShowFormatWarning", "0 no");
    LUserSettingSetString("Settings", "iOrientation", "1");
    LUserSettingSetString("Settings", "bShowNotes", "1");
    LUserSettingSetString("Settings", "bShowWaveWindow", "0");
    LUserSettingSetString("Settings", "bShowTimeAxis", "yes");
    LUserSettingSetString("Settings", "bShowNoteLines", "x");
    LUserSettingSetString("Settings", "bHighlightNoteTFFT", "");
    LUserSettingSetString("Settings", "TranscriberBGColor", "4660");
    EXPECT_TRUE(Run([](LPropertySheet& s, General& g, Display& d) {
        EXPECT_EQ(g.PDLGetCurSel(General::kDeviceListId), 0);
        EXPECT_EQ(g.TBGetPosition(General::kRewindId), 2);
        EXPECT_EQ(g.TBGetPosition(General::kFastForwardId), 9);
        EXPECT_FALSE(g.GetCheck(General::kUseCDDBId));
        EXPECT_FALSE(g.GetCheck(General::kFormatWarningId));
        EXPECT_FALSE(d.GetCheck(Display::kHorizontalId));
        EXPECT_TRUE(d.GetCheck(Display::kVerticalId));
        EXPECT_TRUE(d.GetCheck(Display::kShowNotesId));
        EXPECT_FALSE(d.GetCheck(Display::kShowWaveId));
        EXPECT_TRUE(d.GetCheck(Display::kShowTimeAxisId));
        EXPECT_TRUE(d.GetCheck(Display::kShowNoteLinesId));
        EXPECT_FALSE(d.GetCheck(Display::kHighlightId));
        EXPECT_EQ(d.backgroundColour.GetBlueGreenRed(), 4660u);
        // The track bars run 1 to 10 in hundreds.
        g.TBSetPosition(General::kFastForwardId, 10);
        g.TBSetPosition(General::kRewindId, 1);
        s.Command(kCmOk, 0);
    }));
    EXPECT_EQ(Setting("settings", "FastForwardSpeed"), "1000");
    EXPECT_EQ(Setting("settings", "RewindSpeed"), "100");
    EXPECT_EQ(Setting("Settings", "SoundOutDevice"), "Default Playback Device");
    EXPECT_EQ(Setting("Settings", "bShowFormatWarning"), "0");
    EXPECT_EQ(Setting("Settings", "iOrientation"), "1");
    EXPECT_EQ(Setting("Settings", "bShowTimeAxis"), "1");
    EXPECT_EQ(Setting("Settings", "bShowNoteLines"), "1");
    EXPECT_EQ(Setting("Settings", "TranscriberBGColor"), "4660");
}

TEST_F(MVMTSettingsPagesTest, AChosenColourIsStoredOnlyWhenTheSheetIsConfirmed)
{
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        LUserSettingSetString("Settings", "TranscriberBGColor", "4660");
        LUserSettingSetString("Settings", "TranscriberFGColor", "255");
        const bool ok = Run([confirm](LPropertySheet& s, General&, Display& d) {
            PickInNextColourPanel(PColor{0, 0, 1, 1});
            d.Command(Display::kBackgroundColourId, 0);
            EXPECT_EQ(d.backgroundColour.GetBlueGreenRed(), 0xFF0000u);
            EXPECT_EQ(d.foregroundColour.GetBlueGreenRed(), 255u);
            if (confirm)
                s.Command(kCmOk, 0);
            else
                s.Close(kCmCancel);
        });
        EXPECT_EQ(ok, confirm);
        EXPECT_EQ(Setting("Settings", "TranscriberBGColor"), confirm ? "16711680" : "4660");
        EXPECT_EQ(Setting("Settings", "TranscriberFGColor"), "255");
    }
}

TEST_F(MVMTSettingsPagesTest, CancelWritesNothing)
{
    EXPECT_FALSE(Run([](LPropertySheet& s, General& g, Display& d) {
        g.TBSetPosition(General::kRewindId, 10);
        d.SetCheck(Display::kShowNotesId, true);
        s.Close(kCmCancel);
    }));
    for (const char* key : {"SoundOutDevice", "bUseCDDB", "bShowFormatWarning", "iOrientation", "bShowNotes",
                            "bShowWaveWindow", "bShowTimeAxis", "bShowNoteLines", "bHighlightNoteTFFT",
                            "TranscriberBGColor", "TranscriberFGColor"})
        EXPECT_EQ(Setting("Settings", key), "(none)") << key;
    EXPECT_EQ(Setting("settings", "RewindSpeed"), "(none)");
    EXPECT_EQ(Setting("settings", "FastForwardSpeed"), "(none)");
}

} // namespace
