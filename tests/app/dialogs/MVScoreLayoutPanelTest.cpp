// The layout tab on a real editor view: live edits of the stave height and
// spacings that undo in one step, the paper list, the repetition lists, and
// the unit the lengths are shown in.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/dialogs/MVScoreSettings.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"
#include "library/core/LSystem.h"
#include "mac/dialogs/LAlertChoice.h"
#include "mac/services/LHelpLinks.h"
#include "mac/drawing/LImagePainter.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/files/PDesktop.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/MVEditorFixture.h"
#include "tests/support/RasterCompare.h"

namespace {

// Counts alerts since SetUp, which sets it back to 0. The caption beside it is that of the latest
// alert, so a test reads it only after checking the count.
int gAlerts = 0;
std::string gAlertCaption;
// Stands in for the alert dialog, so no test waits for an answer: each alert is counted and
// answered with 1. A null caption is stored as an empty string, because assigning null to a
// std::string is undefined.
int CountAlert(PView*, const char* caption, const char*, const char*, const char*, const char*, void*)
{
    ++gAlerts;
    gAlertCaption = caption ? caption : "";
    return 1;
}

// Runs the layout panel in a recording window against a real editor view. Tests drive the panel
// through its commands and timers, then read the score, the command stack or the painted view.
class MVScoreLayoutPanelTest : public mvtest::EditorFixture<MVEditorView> {
protected:
    MVScoreLayoutPanelTest() : EditorFixture("MVScoreLayoutPanelTest.") {}
    // The backend with its one screen is installed before the base fixture sets up, so whatever
    // the base creates already finds it.
    void SetUp() override
    {
        PApplication::Get().Reset();
        const PScreenDescription screens[] = {{PRectMake(0, 0, 1440, 900), PRectMake(0, 0, 1440, 875), 1}};
        m_backend = PRef<PBackend>::Adopt(new PNullBackend(screens, 1, &m_clock));
        m_backendInstall = std::make_unique<PBackendInstallation>(m_backend.Get());
        EditorFixture::SetUp();
        // An ASSERT that fails in the base SetUp only leaves that function, so the failure has to
        // be checked here before the rest relies on the view.
        if (HasFatalFailure())
            return;
        // The unit and the alert chooser are shared by the whole process. The old ones are kept
        // here so that TearDown can put them back for the next test.
        m_oldUnit = g_iLocaleMeasurementUnit;
        gAlerts = 0;
        m_oldChooser = LAlertSetChooser(CountAlert, nullptr);
        UseScore(NotesInBarsZeroAndTwoScore());
    }
    // Takes things down in the reverse order of their making. The panel goes before its host
    // window and before the base fixture, because it was given pointers to the main window and the
    // view. The installation goes before the backend it was built from.
    void TearDown() override
    {
        panel.reset();
        host.reset();
        LAlertSetChooser(m_oldChooser, nullptr);
        g_iLocaleMeasurementUnit = m_oldUnit;
        EditorFixture::TearDown();
        m_backendInstall.reset();
        m_backend.Reset();
        PApplication::Get().Reset();
    }
    // Called by each test rather than by SetUp, so that the unit, the settings and the score's
    // offsets can be in place before the panel is built. When opening a second time, reset the
    // panel first: the assignment to host destroys the old window.
    void Open()
    {
        host = std::make_unique<LRecordingWindow>();
        host->CreateCocoaWindow(600, 800, PWindowStyleTitled | PWindowStyleClosable, false, nullptr);
        host->InitCommon(kLCocoaDialogCenterScreen, true);
        panel = std::make_unique<MVScoreLayoutPanel>(&m_main, view.get());
        panel->Init(*host, 560, 760);
    }
    // Typing into a field between its focus commands.
    void Type(int field, int changed, const char* text)
    {
        // The text part of a field has the id after the field's own. Calls that take the value as
        // a number, such as GetUpDownEditValue, use the field's id itself.
        panel->SetText(field + 1, text);
        panel->Command(changed, 0);
    }
    std::string Label(int id)
    {
        // Zeroed, so a label that yields no text comes back as an empty string.
        char text[128] = {};
        panel->GetStaticText(id, text);
        return text;
    }
    std::string FieldText(int id)
    {
        char text[64] = {};
        panel->GetText(id + 1, text, sizeof text);
        return text;
    }
    // Looks the score up through the view at each call, so it follows the view if that gets
    // another score.
    MVScore& S() { return *view->pScore; }
    // The view painted into an image of its size; the caller releases it.
    PImage* Paint()
    {
        LImagePainterImageTarget target;
        {
            // The painter lives only in this block and is destroyed before the image is taken from
            // the target.
            LImagePainter image(&target);
            image.CreateContext(view->GetWidth(), view->GetHeight());
            LPaintContext& context = image.GetPaintContext();
            // The paint area is the whole view, so a comparison of two pictures covers every bar
            // on show and not just a part that changed.
            context.paintX = 0;
            context.paintY = 0;
            context.paintWidth = view->GetWidth();
            context.paintHeight = view->GetHeight();
            view->Prepaint(context);
        }
        PImage* picture = target.image;
        // Clearing the target's pointer leaves the caller as the image's one owner.
        target.image = nullptr;
        return picture;
    }
    // A distance is a factor of the stave height plus an offset in millimetres. With a factor of
    // 2, height 8 and offset 1.5 it is 17.5; at height 7 the offset has to become 3.5 to keep it.
    float AbsoluteSystem() { return S().systemSpacing * S().staveHeight + S().systemSpacingMM; }
    float AbsoluteStaff() { return S().staveSpacing * S().staveHeight + S().staveSpacingMM; }

    // Members are destroyed from the last to the first, so this order also lets the panel go
    // before its host and the installation before the backend.
    PRef<PBackend> m_backend;
    std::unique_ptr<PBackendInstallation> m_backendInstall;
    std::unique_ptr<LRecordingWindow> host;
    std::unique_ptr<MVScoreLayoutPanel> panel;
    int m_oldUnit = 0;
    LAlertChooser m_oldChooser = nullptr;
};

using P = MVScoreLayoutPanel;

// The experimental "Custom System Spacing" button shows only where the
// experimental features are offered, below the staff rows; a click counts
// as trying the feature.
TEST_F(MVScoreLayoutPanelTest, TheCustomSystemSpacingButtonOnlyWhereExperimentsAreOffered)
{
    // Answers any launch with success and starts nothing, so the click below opens no other
    // program.
    PDesktopSetLauncher([](const char* const*, void*) { return true; }, nullptr);
    for (const char* offered : {"0", "1"}) {
        SCOPED_TRACE(offered);
        // Forgets the remembered state first, so that this pass's UCF value decides whether the
        // button is there.
        LUnderConstructionFeatureForget();
        LUserSettingSetString("Software", "UCF", offered);
        // Emptied so that the name read after the click can only come from this pass.
        LUserSettingSetString("Software", "UCFAttempted", "");
        // The panel of the first pass must go before Open replaces the window it sits in.
        panel.reset();
        Open();
        PView* button = panel->GetControlHandle(MVScoreLayoutPanel::kCustomSpacingId);
        if (offered[0] == '0') {
            EXPECT_EQ(button, nullptr);
            continue;
        }
        ASSERT_NE(button, nullptr);
        const PView* spacing = panel->GetControlHandle(P::kStaffSpacingId);
        const PView* clef = panel->GetControlHandle(P::kClefListId);
        ASSERT_NE(spacing, nullptr);
        ASSERT_NE(clef, nullptr);
        EXPECT_GT(button->GetFrame().origin.y, spacing->GetFrame().origin.y);
        EXPECT_LT(button->GetFrame().origin.y, clef->GetFrame().origin.y);
        panel->Command(MVScoreLayoutPanel::kCustomSpacingId, 0);
        char attempted[260] = {};
        LUserSettingGetString("Software", "UCFAttempted", "", attempted);
        EXPECT_STREQ(attempted, "customsystemspacing");
    }
    // Both the remembered state and the launcher outlast the test, so they are cleared for the
    // tests that follow.
    LUnderConstructionFeatureForget();
    PDesktopSetLauncher(nullptr, nullptr);
}

// The focus commands frame an edit: changes between them act on the score at once, and leaving the
// field turns them into a single command. The offsets start at values other than zero so that the
// undo has something definite to restore.
TEST_F(MVScoreLayoutPanelTest, ATypedStaveHeightKeepsTheSpacingsAndUndoesInOneStep)
{
    g_iLocaleMeasurementUnit = 0;
    S().systemSpacingMM = 1.5f;
    S().staveSpacingMM = 0.5f;
    Open();
    const float system = AbsoluteSystem(), staff = AbsoluteStaff();
    const uint32_t entries = view->commandStack.count;

    panel->Command(P::kCmStaffHeightFocusSet, 0);
    EXPECT_TRUE(m_main.bKeyHandlingSuspended);
    // Two changes in one stay in the field, to show that the entry covers the whole stay and not
    // each keystroke.
    Type(P::kStaffHeightId, P::kCmStaffHeightChanged, "6.5");
    Type(P::kStaffHeightId, P::kCmStaffHeightChanged, "7");
    // Live: the score has the height, the absolute spacings stay, no entry yet.
    EXPECT_FLOAT_EQ(S().staveHeight, 7.0f);
    // The offsets take up the change of height, so the sums stay equal while their parts do not.
    // The tolerance allows for float rounding.
    EXPECT_NEAR(AbsoluteSystem(), system, 1e-3);
    EXPECT_NEAR(AbsoluteStaff(), staff, 1e-3);
    EXPECT_EQ(view->commandStack.count, entries);

    panel->Command(P::kCmStaffHeightFocusLost, 0);
    EXPECT_FALSE(m_main.bKeyHandlingSuspended);
    ASSERT_EQ(view->commandStack.count, entries + 1);
    EXPECT_STREQ(view->commandStack.GetCurrent()->GetName(), "Set Stave Height");

    view->Undo();
    // One undo has to bring back the height and both offsets, since the edit adjusts all three
    // together.
    EXPECT_FLOAT_EQ(S().staveHeight, 8.0f);
    EXPECT_FLOAT_EQ(S().systemSpacingMM, 1.5f);
    EXPECT_FLOAT_EQ(S().staveSpacingMM, 0.5f);
    view->Redo();
    EXPECT_FLOAT_EQ(S().staveHeight, 7.0f);

    // Focus in and out without a change leaves no entry.
    panel->Command(P::kCmStaffHeightFocusSet, 0);
    panel->Command(P::kCmStaffHeightFocusLost, 0);
    EXPECT_EQ(view->commandStack.count, entries + 1);
}

TEST_F(MVScoreLayoutPanelTest, AnUndoWhileAFieldHasTheFocusLeavesNoEntryOfTheField)
{
    // The height typed and left with Tab, the focus in the system spacing
    // field, then Undo from the main window: leaving the field without a
    // keystroke pushes nothing (it used to push a spacing entry whose undo
    // put back the undone offset).
    g_iLocaleMeasurementUnit = 0;
    S().systemSpacingMM = 1.5f;
    Open();
    panel->Command(P::kCmStaffHeightFocusSet, 0);
    Type(P::kStaffHeightId, P::kCmStaffHeightChanged, "6.5");
    panel->Command(P::kCmStaffHeightFocusLost, 0);
    panel->Command(P::kCmSystemSpacingFocusSet, 0);
    ASSERT_EQ(view->commandStack.count, 1u);
    view->Undo();
    EXPECT_FLOAT_EQ(S().systemSpacingMM, 1.5f);
    panel->Command(P::kCmSystemSpacingFocusLost, 0);
    EXPECT_EQ(view->commandStack.count, 1u);
    // A count of 1 with index -1 means the height entry is undone but still there to be redone. A
    // push on leaving the field would have moved the index.
    EXPECT_EQ(view->commandStack.currentIndex, -1);

    // Typed after the undo, the field's entry undoes to the undone state.
    view->Redo();
    view->Undo();
    panel->Command(P::kCmSystemSpacingFocusSet, 0);
    panel->UpdateFromScore(); // what the window does after the main window's undo
    Type(P::kSystemSpacingId, P::kCmSystemSpacingChanged, "30");
    panel->Command(P::kCmSystemSpacingFocusLost, 0);
    // The new entry takes the place of the undone height entry, so the count is 1 and not 2.
    ASSERT_EQ(view->commandStack.count, 1u);
    EXPECT_STREQ(view->commandStack.GetCurrent()->GetName(), "Set System Spacing");
    view->Undo();
    // The offset is the one from after the undo, not the one that had been adjusted to a height of
    // 6.5.
    EXPECT_FLOAT_EQ(S().systemSpacingMM, 1.5f);
    EXPECT_FLOAT_EQ(S().staveHeight, 8.0f);
}

TEST_F(MVScoreLayoutPanelTest, ASpacingFieldUndoesToTheOffsetItFound)
{
    g_iLocaleMeasurementUnit = 0;
    Open();
    panel->Command(P::kCmSystemSpacingFocusSet, 0);
    Type(P::kSystemSpacingId, P::kCmSystemSpacingChanged, "30");
    // The field takes the whole distance, so typing 30 sets the offset to 30 less the factor times
    // the stave height.
    EXPECT_NEAR(AbsoluteSystem(), 30.0f, 1e-3);
    panel->Command(P::kCmSystemSpacingFocusLost, 0);
    ASSERT_EQ(view->commandStack.count, 1u);
    view->Undo();
    EXPECT_FLOAT_EQ(S().systemSpacingMM, 0.0f);
}

TEST_F(MVScoreLayoutPanelTest, OutOfRangeSpacingsAreAnsweredAndNeverReachTheScore)
{
    g_iLocaleMeasurementUnit = 0;
    Open();
    struct Case {
        const char* typed;
        const char* tip;
        double field;
    };
    // Values outside the range are refused, not clamped: 1200 does not turn into 999. Text that is
    // no number gets the same answer as one that is too low.
    const Case cases[] = {
        {"1200", "Cannot be greater than 999.00mm", 0},
        {"-3", "Cannot be less than 0.00mm", 0},
        {"abc", "Cannot be less than 0.00mm", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(P::kSystemSpacingId, P::kCmSystemSpacingChanged, c.typed);
        EXPECT_FLOAT_EQ(S().systemSpacingMM, 0.0f);
        // A refused value starts a timer, and the tip and the corrected field come when it fires.
        // The test fires it by hand instead of waiting.
        EXPECT_TRUE(panel->HasTimer(P::kTimerSystemSpacing));
        panel->EvTimer(P::kTimerSystemSpacing);
        EXPECT_EQ(std::string(panel->GetTipText()), c.tip);
        EXPECT_DOUBLE_EQ(std::stod(FieldText(P::kSystemSpacingId)), c.field);
    }
    // A valid value hides the tip.
    Type(P::kSystemSpacingId, P::kCmSystemSpacingChanged, "20");
    EXPECT_STREQ(panel->GetTipText(), "");

    // Below the minimum of 1.00, so the score keeps 8 and the field goes back to it once the timer
    // has fired.
    Type(P::kStaffHeightId, P::kCmStaffHeightChanged, "0.5");
    EXPECT_FLOAT_EQ(S().staveHeight, 8.0f);
    panel->EvTimer(P::kTimerStaffHeight);
    EXPECT_STREQ(panel->GetTipText(), "Please enter a valid Stave height of at least 1.00mm");
    EXPECT_DOUBLE_EQ(std::stod(FieldText(P::kStaffHeightId)), 8.0);
}

TEST_F(MVScoreLayoutPanelTest, InchesAreShownInTheLabelsAndTheMinimum)
{
    g_iLocaleMeasurementUnit = 1;
    Open();
    EXPECT_EQ(Label(P::kStaffHeightLabelId), "Staff Height (in):");
    EXPECT_EQ(Label(P::kSystemSpacingLabelId), "System Spacing (in):");
    EXPECT_EQ(Label(P::kStaffSpacingLabelId), "Staff Spacing (in):");
    // The value is read back in millimetres from a field with hundredths of an inch. 8 mm is 0.315
    // in; shown as 0.32 it reads back as 8.128, hence the tolerance of 0.13.
    EXPECT_NEAR(panel->GetUpDownEditValue(P::kStaffHeightId), 8.0f, 0.13f);
    // 0.01 in is about 0.25 mm, below the minimum of 1 mm, which the tip gives as 0.04 in.
    Type(P::kStaffHeightId, P::kCmStaffHeightChanged, "0.01");
    panel->EvTimer(P::kTimerStaffHeight);
    EXPECT_STREQ(panel->GetTipText(), "Please enter a valid Stave height of at least 0.04in");
    // The system spacing is rounded up to hundredths of an inch.
    panel->SetUpDownEditValue(P::kSystemSpacingId, 25.5f);
    // 25.5 mm is 1.0039 in. Rounding to the nearest hundredth would give 1.00.
    EXPECT_DOUBLE_EQ(std::stod(FieldText(P::kSystemSpacingId)), 1.01);
}

TEST_F(MVScoreLayoutPanelTest, ListsMakeACommandOnlyForAChange)
{
    Open();
    // A header re-selects the score's paper and changes nothing.
    panel->PDLSetCurSel(P::kPaperListId, 0);
    panel->Command(P::kPaperListId, 0);
    EXPECT_EQ(view->commandStack.count, 0u);
    EXPECT_EQ(panel->PDLGetItemData(P::kPaperListId, panel->PDLGetCurSel(P::kPaperListId)), 5u);

    const int lists[] = {P::kClefListId, P::kKeyListId, P::kTimeListId, P::kPartLabelListId, P::kFullLabelListId,
                         P::kMeasureListId};
    for (int id : lists) {
        SCOPED_TRACE(id);
        const uint32_t before = view->commandStack.count;
        panel->Command(id, 0); // the same mode again
        EXPECT_EQ(view->commandStack.count, before);
        // Picks an entry that surely differs from the current one: the second if the first is
        // selected, otherwise the first.
        const int other = panel->PDLGetCurSel(id) == 0 ? 1 : 0;
        panel->PDLSetCurSel(id, other);
        panel->Command(id, 0);
        EXPECT_EQ(view->commandStack.count, before + 1);
    }
    // The entry counts alone would not show which values the score ended up with, so two of them
    // are read directly.
    EXPECT_EQ(S().clefRepetition, 0);
    EXPECT_EQ(S().measureNumberMode, 0);
}

// Width and height change together, so one undo must restore both. No alert may come, as a page
// 210 mm high still holds a system.
TEST_F(MVScoreLayoutPanelTest, LandscapeSwapsThePaperInsideOnePageSizeGroup)
{
    Open();
    EXPECT_TRUE(panel->IsPortrait());
    panel->Command(P::kLandscapeId, 0);
    EXPECT_FLOAT_EQ(S().pageWidth, 297.0f);
    EXPECT_FLOAT_EQ(S().pageHeight, 210.0f);
    ASSERT_EQ(view->commandStack.count, 1u);
    EXPECT_STREQ(view->commandStack.GetCurrent()->GetName(), "Set Page Size");
    view->Undo();
    EXPECT_FLOAT_EQ(S().pageWidth, 210.0f);
    EXPECT_FLOAT_EQ(S().pageHeight, 297.0f);
    EXPECT_EQ(gAlerts, 0);
}

TEST_F(MVScoreLayoutPanelTest, ThePageHeightAlertComesOnceForTheSamePaper)
{
    // A stave so tall that no A7 page holds a system.
    Open();
    // Set on the score directly and not through the panel, so the command stack stays empty for
    // the check below. The scene is then updated to lay the score out at this height.
    S().staveHeight = 35.0f;
    S().bLayoutDirty = true;
    S().CommitChange();
    view->UpdateScene();
    // Found by its item data, because the list also holds headers and an index would depend on
    // them.
    const int a7 = panel->PDLFindItemData(P::kPaperListId, 8);
    ASSERT_GE(a7, 0);
    panel->PDLSetCurSel(P::kPaperListId, a7);
    panel->Command(P::kPaperListId, 0);
    // Selected anew before each command, since a refused choice need not leave this paper
    // selected.
    panel->PDLSetCurSel(P::kPaperListId, a7);
    panel->Command(P::kPaperListId, 0);
    EXPECT_EQ(gAlerts, 2); // another paper than the score's: every time
    EXPECT_EQ(gAlertCaption, "Page Height Limitation");
    EXPECT_EQ(view->commandStack.count, 0u);
    // The score's own paper: once.
    S().paperSize = 8;
    // With the score's paper now the same as the chosen one, two tries add a single alert: 2 + 1 =
    // 3.
    for (int i = 0; i < 2; ++i) {
        panel->PDLSetCurSel(P::kPaperListId, a7);
        panel->Command(P::kPaperListId, 0);
    }
    EXPECT_EQ(gAlerts, 3);
}

TEST_F(MVScoreLayoutPanelTest, ALiveStaveHeightRedrawsEveryBarAsTheCommandDoes)
{
    // The whole first page in view: the first system's bars are the ones
    // a live edit used to leave drawn at the old height.
    g_iLocaleMeasurementUnit = 0;
    view->SetScale(1);
    view->ComputeTransformCentered();
    view->UpdateScene();
    Open();
    panel->Command(P::kCmStaffHeightFocusSet, 0);
    Type(P::kStaffHeightId, P::kCmStaffHeightChanged, "6");
    panel->Command(P::kCmStaffHeightFocusLost, 0);
    ASSERT_FLOAT_EQ(S().staveHeight, 6.0f);
    PImage* live = Paint();
    ASSERT_NE(live, nullptr);

    // Undo and redo rebuild the scene from the command.
    view->Undo();
    // The page at the old height, painted to prove that the height shows in the picture at all.
    // Without it, the equality below could hold for a view that draws no staves.
    PImage* before = Paint();
    view->Redo();
    PImage* redone = Paint();
    ASSERT_NE(redone, nullptr);
    EXPECT_GT(testsupport::DifferingPixels(live, before, 40), 0);
    // The scene left by the live edit must match, pixel for pixel, the one the command builds on
    // redo.
    EXPECT_EQ(testsupport::DifferingPixels(live, redone, 0), 0);
    PImageRelease(live);
    PImageRelease(before);
    PImageRelease(redone);
}

} // namespace
