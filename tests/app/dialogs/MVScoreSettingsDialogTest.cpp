// The "Score Settings" window opened by the main window's command on the
// null backend: its tabs, the score it follows, the OK check and its size.

#include <gtest/gtest.h>

#include <string>

#include "app/dialogs/MVScoreSettingsDialog.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/model/MVBar.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"
#include "mac/dialogs/LAlert.h"
#include "mac/services/LHelpLinks.h"
#include "mac/drawing/LPaintTypes.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/drawing/PTextLayout.h"
#include "platform/controls/PTextView.h"
#include "tests/support/MVHeadlessMainDialog.h"
#include "tests/support/MVLayoutStateDump.h"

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
    // A press or a release in the middle of the view, through the window's
    // own mouse funnel.
    static void Mouse(PView* view, PEventType type)
    {
        ASSERT_NE(view, nullptr);
        PWindow* w = view->GetWindow();
        ASSERT_NE(w, nullptr);
        const PRect b = view->GetBounds();
        const PPoint p = view->ConvertPointToView(
            PPointMake(b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2), nullptr);
        PRef<PEvent> event = PRef<PEvent>::Adopt(new PMouseEvent(type, w, p));
        w->SendMouseEvent(event.Get());
    }
    static void Click(PView* view)
    {
        Mouse(view, PEventType::LeftMouseDown);
        Mouse(view, PEventType::LeftMouseUp);
    }
    // The layout and the three values the layout tab sets.
    static std::string State(const MVScore& score)
    {
        return mvtest::DumpLayoutState(score) + mvtest::DumpExactFloat(score.staveHeight) + " " +
               mvtest::DumpExactFloat(score.systemSpacingMM) + " " + mvtest::DumpExactFloat(score.staveSpacingMM);
    }
    static void Type(PWindow* w, const char* text)
    {
        for (const char* p = text; *p; ++p) {
            const char one[2] = {*p, 0};
            PRef<PEvent> event =
                PRef<PEvent>::Adopt(new PKeyEvent(PEventType::KeyDown, w, 0, 0, one, one, false));
            if (!w->PerformKeyEquivalent(event.Get()))
                w->KeyDown(event.Get());
        }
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

// A paper too small for the score is refused with an alert the user sees,
// shown by the program's own alert panel.
TEST_F(MVScoreSettingsDialogTest, APaperTooSmallForASystemIsRefusedWithAnAlert)
{
    static std::string caption, text, button;
    caption = text = button = "";
    LAlert::SetPresenter([](const LAlert& alert) {
        caption = alert.GetCaption();
        text = alert.GetText();
        button = alert.GetButtonText(0);
        return 1;
    });
    MVScoreWindow* a = Open();
    MVScore& score = *a->GetScore();
    // No A7 page holds a system of staves this tall.
    score.staveHeight = 70.0f;
    score.bLayoutDirty = true;
    score.CommitChange();
    a->view.UpdateScene();
    D* d = Settings();
    ASSERT_NE(d, nullptr);
    MVScoreLayoutPanel& layout = d->GetLayoutPanel();
    const int a7 = layout.PDLFindItemData(MVScoreLayoutPanel::kPaperListId, 8);
    ASSERT_GE(a7, 0);
    layout.PDLSetCurSel(MVScoreLayoutPanel::kPaperListId, a7);
    layout.Command(MVScoreLayoutPanel::kPaperListId, 0);
    LAlert::SetPresenter(nullptr);
    EXPECT_EQ(caption, "Page Height Limitation");
    EXPECT_EQ(text, "The system will not fit on the current page. Please select a different page size in Settings.");
    EXPECT_EQ(button, "OK");
    EXPECT_EQ(score.paperSize, 5);
    EXPECT_EQ(a->view.commandStack.count, 0u);
}

// The labels that carry a percentage show it whole on one line (a longer
// text wraps and the label keeps only its first word) at the window's own
// size, also at 100%.
TEST_F(MVScoreSettingsDialogTest, TheWatermarkPercentLabelsFitAtTheWidestValue)
{
    MVScoreWindow* a = Open();
    MVWatermarkOption& w = a->GetScore()->watermark;
    w.textOpacity = w.imageOpacity = w.imageSize = 100;
    D* d = Settings();
    ASSERT_NE(d, nullptr);
    SelectTab(*d, 2);
    MVScoreWatermarkPanel& panel = d->GetWatermarkPanel();
    panel.UpdateFromScore();
    for (int id : {MVScoreWatermarkPanel::kTextOpacityLabelId, MVScoreWatermarkPanel::kResizeLabelId,
                   MVScoreWatermarkPanel::kImageOpacityLabelId}) {
        auto* label = dynamic_cast<PTextField*>(panel.GetControlHandle(id));
        ASSERT_NE(label, nullptr);
        char shown[128] = {};
        panel.GetStaticText(id, shown);
        const std::string text = shown;
        SCOPED_TRACE(text);
        EXPECT_NE(text.find("(100%):"), std::string::npos);
        const double needed = PTextMeasureLine(label->GetFont(), text.c_str(), text.size()).width;
        EXPECT_LE(needed, label->GetTitleRect().size.width);
    }
}

// Where experimental features are offered the window is two character
// heights taller, for the layout panel's extra button.
TEST_F(MVScoreSettingsDialogTest, TheWindowIsTallerWhereExperimentsAreOffered)
{
    Open();
    int heights[2] = {0, 0};
    int step = 0;
    for (int offered = 0; offered < 2; ++offered) {
        LUnderConstructionFeatureForget();
        LUserSettingSetString("Software", "UCF", offered ? "1" : "0");
        LUserSettingDeleteSection("ScoreDialog");
        D* d = Settings();
        ASSERT_NE(d, nullptr);
        int w = 0;
        d->GetWindowSize(w, heights[offered]);
        const float ch = d->GetCharHeightPixels();
        step = LPaintRoundSize(44 * ch) - LPaintRoundSize(42 * ch);
        main->CmScoreSettings(); // closes
        Drain();
    }
    LUnderConstructionFeatureForget();
    EXPECT_GT(step, 0);
    EXPECT_EQ(heights[1] - heights[0], step);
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

// OK clicked, or the window closed, while a field still has the focus after
// a live change: the field is left first, so the change stays and is one
// entry that one Undo takes back. An OK that the watermark check refuses
// keeps the window, and the entry is made all the same.
TEST_F(MVScoreSettingsDialogTest, OkOrClosingWhileAFieldHasTheFocusKeepsItsChangeAsOneEntry)
{
    enum How { kOkClicked, kClosed, kOkRefused };
    struct Case {
        int field;
        const char* typed;
        How how;
    };
    const Case cases[] = {
        {MVScoreLayoutPanel::kStaffHeightId, "6.5", kOkClicked},
        {MVScoreLayoutPanel::kStaffHeightId, "6.5", kClosed},
        {MVScoreLayoutPanel::kStaffHeightId, "7", kOkRefused},
        {MVScoreLayoutPanel::kSystemSpacingId, "31", kOkClicked},
    };
    MVScoreWindow* a = Open();
    MVScore& score = *a->GetScore();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " then " + std::to_string(int(c.how)));
        a->view.commandStack.Reset();
        // An enabled text watermark without text fails the OK check.
        score.watermark.bShowText = c.how == kOkRefused;
        score.watermark.szText[0] = 0;
        const std::string before = State(score);
        D* d = Settings();
        ASSERT_NE(d, nullptr);
        d->GetCocoaWindow()->MakeKeyAndOrderFront();
        MVScoreLayoutPanel& layout = d->GetLayoutPanel();
        Click(layout.GetControlHandle(c.field + 1));
        auto* editor = dynamic_cast<PTextView*>(layout.GetInputTextView(c.field + 1));
        ASSERT_NE(editor, nullptr);
        editor->SelectAll();
        Type(d->GetCocoaWindow(), c.typed);
        // Live: the score changed, nothing on the stack yet.
        EXPECT_NE(State(score), before);
        EXPECT_EQ(a->view.commandStack.count, 0u);
        const std::string changed = State(score);

        if (c.how == kClosed) {
            d->GetCocoaWindow()->PerformClose();
        } else {
            // The press already leaves the field: the entry is there
            // before the click reaches OK.
            Mouse(d->GetControlHandle(kCmOk), PEventType::LeftMouseDown);
            EXPECT_EQ(a->view.commandStack.count, 1u);
            EXPECT_FALSE(main->bScoreDialogClosed);
            Mouse(d->GetControlHandle(kCmOk), PEventType::LeftMouseUp);
        }
        Drain();
        EXPECT_EQ(main->bScoreDialogClosed, c.how != kOkRefused);
        EXPECT_EQ(State(score), changed);
        ASSERT_EQ(a->view.commandStack.count, 1u);
        if (c.field == MVScoreLayoutPanel::kStaffHeightId) {
            EXPECT_STREQ(a->view.commandStack.GetCurrent()->GetName(), "Set Stave Height");
        }
        if (c.how == kOkRefused) {
            EXPECT_EQ(d->GetSelectedPanel(), &d->GetWatermarkPanel());
            main->CmScoreSettings(); // closes
            Drain();
            EXPECT_EQ(a->view.commandStack.count, 1u);
        }
        main->CmUndo();
        EXPECT_EQ(State(score), before);
    }
}

} // namespace
