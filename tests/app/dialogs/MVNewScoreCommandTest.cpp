// New... through the main window: the wizard's score in a new tab, or no
// tab at all.

#include "app/dialogs/MVScoreWizard.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "mac/controls/LButtonKinds.h"
#include "tests/support/MVMainDialogFixture.h"

namespace {

class MVNewScoreCommandTest : public mvtest::MVMainDialogFixture {
protected:
    void TearDown() override
    {
        // The hook is global. Left in place, it would drive the wizard of a later test.
        MVSetScoreWizardHook(nullptr);
        mvtest::MVMainDialogFixture::TearDown();
    }
};

TEST_F(MVNewScoreCommandTest, FinishGivesTheScoreInANewTabAndCancelLeavesNoTab)
{
    const size_t before = Tabs().size();
    // The hook cancels the wizard from inside its run, so the tab count must stay what it was.
    MVSetScoreWizardHook([](LWizard& w, MVScoreWizardData&) { w.Command(kCmCancel, 0); });
    main->CmNew(true, MVStaffTypeStandard, nullptr);
    Drain();
    EXPECT_EQ(Tabs().size(), before);

    MVSetScoreWizardHook([](LWizard& w, MVScoreWizardData&) {
        w.Command(kCmWizardNext, 0);
        // The cast picks out the signature page. If another page is current the step does nothing,
        // and the check for three beats below is left to show it. The title step works in the same
        // way.
        if (auto* sig = dynamic_cast<MVSignaturePage*>(w.GetCurrentPage()))
            sig->GetButton(kMVSigFirstRadioId + 1)->PerformClick();
        w.Command(kCmWizardNext, 0);
        if (auto* info = dynamic_cast<MVScoreInfoPage*>(w.GetCurrentPage()))
            info->SetText(kMVInfoTitleId, "T");
        w.Command(kCmWizardFinish, 0);
    });
    main->CmNew(true, MVStaffTypeStandard, nullptr);
    Drain();
    // The count is relative to the start; ASSERT guards the score access that follows.
    ASSERT_EQ(Tabs().size(), before + 1);
    MVScore* score = Focused();
    ASSERT_TRUE(score);
    EXPECT_EQ(score->GetPartCount(), 1u);
    EXPECT_EQ(score->staveCount, 1u);
    ASSERT_EQ(score->barCount, 1u);
    EXPECT_EQ(score->bars[0]->timeSignature.beats, 3u);
    EXPECT_STREQ(score->GetScoreText(MVTextTypeTitle)->text.GetString(), "T");
    // The score was made by the wizard and not read from a file, so it has no path yet.
    EXPECT_STREQ(score->szFilePath, "");
}

} // namespace
