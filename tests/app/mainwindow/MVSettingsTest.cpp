/*
 * Two threads walk one table of switch functions side by side, and a question counter read before
 * and after shows how many lookups their calls caused. Later rounds on the main thread then show
 * that settled answers stay off and add no lookups.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/dialogs/MVSettings.h"
#include "app/mainwindow/MainDialog.h"
#include "mac/services/LLicenseTerms.h"

// Every feature switch answers off and asks the split test once in the
// process, also when its first two calls race. The first calls happen in
// this one test, so nothing else may call a switch before it.

namespace {

using Switch = bool (*)();

// List each switch once: if a duplicate replaced a missing one, the size check would still pass,
// but the question count would come out one short.
const Switch kSwitches[] = {
    MVSettings::IsSVarSelectChangeOn,      MVSettings::IsSVarArticulationMenuOn,
    MVSettings::IsSVarKeyPitchChangeOn,    MVSettings::IsSVarDrumChangeOn,
    MVSettings::IsSVarResetImageBtnOn,     MVSettings::IsSVarFretUpDown,
    MVSettings::IsSVarFretboardStringOn,   MVSettings::IsSVarSaveExportOn,
    MVSettings::IsSVarDateAcctSaveNameOn,  MVSettings::IsSVarOpenRecentOn,
    MVSettings::IsSVarVoiceColorOn,        MVSettings::IsSVarExportSubmenuOn,
    MVSettings::IsSVarPreviewMaxLinesOn,   MVSettings::IsSVarHandbellTbxOn,
    MVSettings::IsSVarGuitarViewStyleOn,   MVSettings::IsSVarPlusNewBlank,
    MVSettings::IsSVarPullTabMainDlgOn,    MVSettings::IsSVarTempoMarkVisibleOn,
    MVSettings::IsSVarPageNumberModeOn,    MVSettings::IsSVarTransposeInstOn,
    MVSettings::IsSVarShiftSlideOn,        MVSettings::IsSVarThemeSampleOn,
    MVSettings::IsSVarThemeBlankSampleOn,  MVSettings::IsSVarTransparentBgOn,
    MVSettings::IsSVarDockedKeyboardOn,    MVSettings::IsSvarOnlineAudioToMidiOn,
    MVSettings::IsSvarOnlineImageImportOpenItem,
    MainDialog::IsSVarTemplateBtnOn,       MainDialog::IsSVarNoSignatureOn,
    MainDialog::IsSVarPasteShortcutOn,     MainDialog::IsSVarMeasureNumberOn,
    MainDialog::IsSVarObjectSelect,        MainDialog::IsSVarSnareTemplateOn,
    MainDialog::IsSVarSnareMenuOn,         MainDialog::IsSVarKeyInsertPitchOn,
};

TEST(MVSettingsTest, EverySwitchIsOffAndAsksOncePerProcessEvenWhenTwoThreadsRace)
{
    constexpr size_t count = sizeof kSwitches / sizeof kSwitches[0];
    static_assert(count == MVSettings::kSwitchCount + kMVMainDialogSwitchCount);
    // Only the growth from here on is compared, so questions asked earlier for other reasons do
    // not matter.
    const unsigned long before = LSVariantAppQuestionCount();

    // Two threads make every first call at once.
    std::atomic<int> ready{0};
    std::atomic<int> onSeen{0};
    auto run = [&] {
        ready.fetch_add(1);
        // Whichever thread arrives first spins here until the other has added itself; otherwise
        // one could finish the table before the other starts, and nothing would race.
        while (ready.load() < 2) {
        }
        for (Switch s : kSwitches)
            if (s())
                onSeen.fetch_add(1);
    };
    std::thread a(run), b(run);
    // Both threads use this function's locals by reference, so they must end before the totals are
    // read.
    a.join();
    b.join();
    EXPECT_EQ(onSeen.load(), 0);
    // With 35 switches the threads make 70 calls, yet the counter may grow by 35 only.
    EXPECT_EQ(LSVariantAppQuestionCount() - before, count);

    for (int round = 0; round < 3; ++round)
        for (Switch s : kSwitches)
            EXPECT_FALSE(s());
    EXPECT_EQ(LSVariantAppQuestionCount() - before, count);
}

} // namespace
