// The "Score Settings" window opened by the main window's command on the
// null backend: its tabs, the score it follows, the OK check and its size.

#include <gtest/gtest.h>

#include <string>

#include "app/dialogs/MVScoreSettingsDialog.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/model/MVBar.h"
#include "app/model/MVScore.h"
#include "tests/support/MVHeadlessMainDialog.h"

namespace {

using D = MVScoreSettingsDialog;

class MVScoreSettingsDialogTest : public mvtest::HeadlessMainDialog<> {
protected:
    MVScoreSettingsDialogTest() : HeadlessMainDialog("MVScoreSettingsDialogTest.") {}
    MVScoreWindow* Open()
    {
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        return w;
    }
    D* Settings()
    {
        main->CmScoreSettings();
        Drain();
        return dynamic_cast<D*>(main->pScoreDialog);
    }
    static std::string Text(LMacWindow& w, int id)
    {
        char text[260] = {};
        w.GetText(id, text, sizeof text);
        return text;
    }
    static void SelectTab(D& d, unsigned index)
    {
        d.GetTabBar().SelectTabAtIndex(index);
        d.Command(D::kCmSelectTab, 0);
    }
};

TEST_F(MVScoreSettingsDialogTest, ItOpensOnLayoutAndFollowsTheFocusedScoreInEveryTab)
{
    MVScoreWindow* a = Open();
    D* d = Settings();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(main->bScoreDialogClosed);
    char caption[64] = {};
    LMacWindow::GetCaption(d->GetRootView(), caption, sizeof caption);
    EXPECT_STREQ(caption, "Score Settings");
    EXPECT_EQ(d->GetSelectedPanel(), &d->GetLayoutPanel());
    EXPECT_TRUE(d->GetLayoutPanel().IsWindowVisible());
    EXPECT_FALSE(d->GetWatermarkPanel().IsWindowVisible());
    EXPECT_EQ(d->GetEditor(), &a->view);

    MVScoreWindow* b = Open();
    EXPECT_EQ(d->GetEditor(), &b->view);
    main->SetFocusedScore(a);
    b->GetScore()->bShowPitchNames = true;
    std::snprintf(b->GetScore()->watermark.szText, 260, "%s", "B's mark");
    main->SetFocusedScore(b);
    EXPECT_EQ(d->GetEditor(), &b->view);
    // The hidden tabs too.
    EXPECT_TRUE(d->GetNotationPanel().GetCheck(MVScoreNotationPanel::kNoteNamesId));
    EXPECT_EQ(Text(d->GetWatermarkPanel(), MVScoreWatermarkPanel::kTextId), "B's mark");
    main->SetFocusedScore(a);
    EXPECT_FALSE(d->GetNotationPanel().GetCheck(MVScoreNotationPanel::kNoteNamesId));
}

TEST_F(MVScoreSettingsDialogTest, ATabSwitchRefreshesItsPanelAndHidesEveryTip)
{
    MVScoreWindow* a = Open();
    D* d = Settings();
    ASSERT_NE(d, nullptr);
    MVScoreLayoutPanel& layout = d->GetLayoutPanel();
    layout.SetText(MVScoreLayoutPanel::kSystemSpacingId + 1, "5000");
    layout.Command(MVScoreLayoutPanel::kCmSystemSpacingChanged, 0);
    layout.EvTimer(MVScoreLayoutPanel::kTimerSystemSpacing);
    EXPECT_STRNE(layout.GetTipText(), "");
    a->GetScore()->GetBar(0)->tempo = 70;
    SelectTab(*d, 1);
    EXPECT_STREQ(layout.GetTipText(), "");
    EXPECT_EQ(d->GetSelectedPanel(), &d->GetNotationPanel());
    EXPECT_TRUE(d->GetNotationPanel().IsWindowVisible());
    EXPECT_FALSE(layout.IsWindowVisible());
    EXPECT_EQ(Text(d->GetNotationPanel(), MVScoreNotationPanel::kBpmId + 1), "70");
    // The selected tab again does nothing.
    a->GetScore()->GetBar(0)->tempo = 80;
    d->Command(D::kCmSelectTab, 0);
    EXPECT_EQ(Text(d->GetNotationPanel(), MVScoreNotationPanel::kBpmId + 1), "70");
}

TEST_F(MVScoreSettingsDialogTest, OkWithAnEmptyWatermarkTextStaysOnWatermark)
{
    MVScoreWindow* a = Open();
    a->GetScore()->watermark.bShowText = true;
    D* d = Settings();
    ASSERT_NE(d, nullptr);
    d->GetWatermarkPanel().UpdateFromScore();
    EXPECT_FALSE(d->CmOk());
    EXPECT_EQ(d->GetSelectedPanel(), &d->GetWatermarkPanel());
    EXPECT_TRUE(d->GetWatermarkPanel().IsWindowVisible());
    EXPECT_STREQ(d->GetWatermarkPanel().GetTipText(), "Text watermark enabled but no text is set");
    d->GetWatermarkPanel().SetText(MVScoreWatermarkPanel::kTextId, "DRAFT");
    EXPECT_TRUE(d->CmOk());
}

TEST_F(MVScoreSettingsDialogTest, ClosingAndOpeningAgainKeepsTheSize)
{
    Open();
    D* d = Settings();
    ASSERT_NE(d, nullptr);
    int w0 = 0, h0 = 0;
    d->GetWindowSize(w0, h0);
    d->SizeDialogPixels(w0 + 120, h0 + 80);
    int w1 = 0, h1 = 0;
    d->GetWindowSize(w1, h1);
    EXPECT_GT(w1, w0);
    main->CmScoreSettings(); // closes
    Drain();
    EXPECT_TRUE(main->bScoreDialogClosed);
    d = Settings();
    ASSERT_NE(d, nullptr);
    int w2 = 0, h2 = 0;
    d->GetWindowSize(w2, h2);
    EXPECT_EQ(w2, w1);
    EXPECT_EQ(h2, h1);
    // Opened and closed twice: the old windows go without a leak.
    main->CmScoreSettings();
    Drain();
    d = Settings();
    ASSERT_NE(d, nullptr);
}

TEST_F(MVScoreSettingsDialogTest, UndoShowsTheScoresHeightAndEscapeClosesTheWindow)
{
    MVScoreWindow* a = Open();
    D* d = Settings();
    ASSERT_NE(d, nullptr);
    MVScoreLayoutPanel& layout = d->GetLayoutPanel();
    layout.Command(MVScoreLayoutPanel::kCmStaffHeightFocusSet, 0);
    layout.SetText(MVScoreLayoutPanel::kStaffHeightId + 1, "6");
    layout.Command(MVScoreLayoutPanel::kCmStaffHeightChanged, 0);
    layout.Command(MVScoreLayoutPanel::kCmStaffHeightFocusLost, 0);
    ASSERT_EQ(a->view.commandStack.count, 1u);
    main->CmUndo();
    EXPECT_FLOAT_EQ(a->GetScore()->staveHeight, 8.0f);
    EXPECT_FLOAT_EQ(layout.GetUpDownEditValue(MVScoreLayoutPanel::kStaffHeightId), 8.0f);
    main->CmRedo();
    EXPECT_FLOAT_EQ(layout.GetUpDownEditValue(MVScoreLayoutPanel::kStaffHeightId), 6.0f);

    // Escape in the key settings window takes it off the screen, not only
    // marks it closed.
    d->GetCocoaWindow()->MakeKeyWindow();
    ASSERT_TRUE(main->IsScoreDialogKeyWindow());
    EXPECT_TRUE(main->EvKeyDown(LKey(LKeyValueOfCode(kLKeyCodeEscape))));
    Drain();
    EXPECT_TRUE(main->bScoreDialogClosed);
    EXPECT_EQ(d->GetRootView(), nullptr);
    // Opened again, it comes back.
    d = Settings();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(main->bScoreDialogClosed);
}

} // namespace
