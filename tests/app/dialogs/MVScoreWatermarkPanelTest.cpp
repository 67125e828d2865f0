// The watermark tab on a real editor view: each change one command with the
// whole group, the size in points over millimetres, and the OK check.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/MVScoreSettingsWatermark.h"
#include "app/model/MVScore.h"
#include "mac/controls/LControlFont.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/files/PFilePanelPrivate.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PImage.h"
#include "platform/drawing/PImageCodecs.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/MVScreenEditorFixture.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

using P = MVScoreWatermarkPanel;

// The tests set values in the controls of a watermark panel and then send the command a user's
// action would send, because a changed control alone does not alter the score. Results are read
// from the score's watermark group, from the number of commands on the view's stack, and from the
// panel's fields, labels and tip. The set-up builds the score first, then the window, then the
// panel that reads both, and the command count starts at 0.
class MVScoreWatermarkPanelTest : public mvtest::ScreenEditorFixture<MVEditorView> {
protected:
    MVScoreWatermarkPanelTest() : ScreenEditorFixture("MVScoreWatermarkPanelTest.") {}
    void SetUp() override
    {
        // A fatal failure in the base set-up returns only from that function, so it has to be
        // tested here before the view is used.
        ScreenEditorFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The score must be in place before W() is used, since W() reaches through the view's
        // score. Writing the option directly adds no command, and doing so before Init lets the
        // panel start with the text enabled.
        UseScore(NotesInBarsZeroAndTwoScore());
        W().bShowText = true;
        std::snprintf(W().szText, sizeof W().szText, "%s", "DRAFT");
        host = std::make_unique<LRecordingWindow>();
        host->CreateCocoaWindow(600, 700, PWindowStyleTitled | PWindowStyleClosable, false, nullptr);
        host->InitCommon(kLCocoaDialogCenterScreen, true);
        panel = std::make_unique<P>(&m_main, view.get());
        panel->Init(*host, 560, 660);
    }
    void TearDown() override
    {
        // The panel was given the window and the view, so it goes first, then the window, then the
        // base fixture with the view.
        panel.reset();
        host.reset();
        ScreenEditorFixture::TearDown();
    }
    // Looks the score up on each call, so a test sees the group as the last command left it.
    MVWatermarkOption& W() { return view->pScore->watermark; }
    std::string Text(int id)
    {
        // Zeroed, so that a control which writes nothing reads as an empty string.
        char text[260] = {};
        panel->GetText(id, text, sizeof text);
        return text;
    }
    std::string Label(int id)
    {
        char text[128] = {};
        panel->GetStaticText(id, text);
        return text;
    }

    // Members are destroyed in reverse order, so the panel would go before its window even without
    // TearDown.
    std::unique_ptr<LRecordingWindow> host;
    std::unique_ptr<P> panel;
};

TEST_F(MVScoreWatermarkPanelTest, APointSizeIsStoredInMillimetresAndShownBack)
{
    // The typed text belongs to the id after kSizeId, while UDSetInt below takes kSizeId itself.
    panel->SetText(P::kSizeId + 1, "12");
    panel->Command(P::kCmSizeChanged, 0);
    ASSERT_EQ(view->commandStack.count, 1u);
    // 12 points are 12 / 72 = 1/6 inch, which times 25.4 gives about 4.2333 mm.
    EXPECT_NEAR(W().font.size, 12.0 / 72.0 * 25.4, 1e-5);
    EXPECT_STREQ(W().szText, "DRAFT"); // the rest of the group kept
    // Puts 40 in the control without a command, so the score still holds 4.2333 mm. The 12 read
    // back must therefore come from the score and not from what was typed earlier.
    panel->UDSetInt(P::kSizeId, 40);
    panel->UpdateFromScore();
    EXPECT_EQ(Text(P::kSizeId + 1), "12");

    // Out of range: no command, the tip and the score's size after 700 ms.
    panel->SetText(P::kSizeId + 1, "1");
    panel->Command(P::kCmSizeChanged, 0);
    EXPECT_EQ(view->commandStack.count, 1u);
    EXPECT_TRUE(panel->HasTimer(P::kTimerSize));
    // Called directly, so the test need not wait. The HasTimer check before it shows that the
    // refused value did start the timer.
    panel->EvTimer(P::kTimerSize);
    EXPECT_STREQ(panel->GetTipText(), "Please enter values from 2 to 200");
    EXPECT_EQ(Text(P::kSizeId + 1), "12");
}

TEST_F(MVScoreWatermarkPanelTest, DiagonalDisablesTheTextAlignment)
{
    // An id without a control counts as disabled. The first check, made before the change, shows
    // that the left button exists and starts enabled.
    auto enabled = [&](int id) { return panel->GetControlHandle(id) && panel->IsControlEnabled(id); };
    EXPECT_TRUE(enabled(P::kTextLeftId));
    // One choice is cleared and the other set before the command, so the panel finds exactly one
    // of the two on.
    panel->SetCheck(P::kHorizontalId, false);
    panel->SetCheck(P::kDiagonalId, true);
    panel->Command(P::kDiagonalId, 0);
    EXPECT_TRUE(W().bDiagonal);
    ASSERT_EQ(view->commandStack.count, 1u);
    // The three alignment buttons have consecutive ids from kTextLeftId.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(enabled(P::kTextLeftId + i));
    EXPECT_FALSE(enabled(P::kTextAlignLabelId));
    // Only the alignment is switched off; the rest of the text group stays usable.
    EXPECT_TRUE(enabled(P::kTextOpacityId));
}

TEST_F(MVScoreWatermarkPanelTest, AnEmptiedTextIsNotAppliedAndOkReportsIt)
{
    panel->Command(P::kCmTextFocusSet, 0);
    panel->SetText(P::kTextId, "");
    panel->Command(P::kCmTextFocusLost, 0);
    EXPECT_STREQ(W().szText, "DRAFT");
    EXPECT_EQ(view->commandStack.count, 0u);
    // The check reads the field, not the score.
    EXPECT_FALSE(panel->IsValidSettings(false));
    // With false the check gives only its verdict, with true it also sets the tip. The false call
    // has to come first, while the tip is still empty.
    EXPECT_STREQ(panel->GetTipText(), "");
    EXPECT_FALSE(panel->IsValidSettings(true));
    EXPECT_STREQ(panel->GetTipText(), "Text watermark enabled but no text is set");

    // The same command now goes through and the count rises from 0 to 1, so the refused empty text
    // did not block later edits.
    panel->SetText(P::kTextId, "COPY");
    panel->Command(P::kCmTextFocusLost, 0);
    EXPECT_STREQ(W().szText, "COPY");
    EXPECT_EQ(view->commandStack.count, 1u);
}

TEST_F(MVScoreWatermarkPanelTest, OpacityMovesOnlyTheLabelAndReleasingAtTheOldValueMakesNoCommand)
{
    // The last step needs this to differ from 55, since releasing at the score's own value makes
    // no command.
    const int old = W().textOpacity;
    panel->TBSetPosition(P::kTextOpacityId, 55);
    // While the slider moves only the label follows, so a whole drag ends up as one command, made
    // on release.
    panel->Command(P::kCmTextOpacityMoving, 0);
    EXPECT_EQ(Label(P::kTextOpacityLabelId), "Opacity (55%):");
    EXPECT_EQ(W().textOpacity, old);
    // No command results here, yet the label must still return from 55 to the old value.
    panel->TBSetPosition(P::kTextOpacityId, old);
    panel->Command(P::kCmTextOpacityReleased, 0);
    EXPECT_EQ(view->commandStack.count, 0u);
    EXPECT_EQ(Label(P::kTextOpacityLabelId), "Opacity (" + std::to_string(old) + "%):");
    panel->TBSetPosition(P::kTextOpacityId, 55);
    panel->Command(P::kCmTextOpacityReleased, 0);
    EXPECT_EQ(W().textOpacity, 55);
    EXPECT_EQ(view->commandStack.count, 1u);
}

TEST_F(MVScoreWatermarkPanelTest, TheSameFamilyAgainStillMakesACommand)
{
    // No other family is picked first. Unlike the opacity, the font is applied without being
    // compared with the old value.
    panel->Command(P::kCmFontChosen, 0);
    EXPECT_EQ(view->commandStack.count, 1u);
}

TEST_F(MVScoreWatermarkPanelTest, AnEnabledImageWithoutPathFailsTheOkCheck)
{
    panel->SetCheck(P::kImageEnableId, true);
    EXPECT_FALSE(panel->IsValidSettings(true));
    EXPECT_STREQ(panel->GetTipText(), "Image watermark is enabled but no image is selected");
}

// The style buttons show their captions in their own style.
TEST_F(MVScoreWatermarkPanelTest, TheStyleButtonsDrawTheirCaptionsInTheirStyle)
{
    PFont* fonts[3] = {};
    for (int i = 0; i < 3; ++i) {
        // Bold, italic and the third style have consecutive ids. The cast gives null for a missing
        // control as well as for one of another type.
        auto* button = dynamic_cast<LFontBearingView*>(panel->GetControlHandle(P::kBoldId + i));
        ASSERT_NE(button, nullptr) << i;
        fonts[i] = button->GetControlFont();
        ASSERT_NE(fonts[i], nullptr) << i;
    }
    EXPECT_TRUE(PFontGetSymbolicTraits(fonts[0]) & PFontBoldTrait);
    EXPECT_FALSE(PFontGetSymbolicTraits(fonts[0]) & PFontItalicTrait);
    EXPECT_TRUE(PFontGetSymbolicTraits(fonts[1]) & PFontItalicTrait);
    // The third style is neither of the two font traits, so its font must carry neither.
    EXPECT_FALSE(PFontGetSymbolicTraits(fonts[2]) & (PFontBoldTrait | PFontItalicTrait));
}

// A path wider than its field is shown shortened, the file name kept; the
// score keeps the whole path and a short one shows as it is.
TEST_F(MVScoreWatermarkPanelTest, ALongImagePathIsShownShortenedToTheField)
{
    std::string deep = "/home/user";
    // Starts at 10 characters and adds 26 a turn: 192 is still under 200, so it stops at 218. With
    // "/mark.png" the path has 227, which fits the 260 bytes of Text().
    while (deep.size() < 200)
        deep += "/a folder with a long name";
    const struct {
        std::string path;
        bool shortened;
    } cases[] = {{deep + "/mark.png", true}, {"/tmp/mark.png", false}};
    for (const auto& c : cases) {
        std::snprintf(W().szImagePath, sizeof W().szImagePath, "%s", c.path.c_str());
        W().bShowImage = true;
        panel->UpdateFromScore();
        const std::string shown = Text(P::kImagePathId);
        // Showing the path must not write the shortened form back. This also fails if the score's
        // buffer had cut the path.
        EXPECT_EQ(W().szImagePath, c.path);
        if (!c.shortened) {
            EXPECT_EQ(shown, c.path);
            continue;
        }
        EXPECT_LT(shown.size(), c.path.size());
        EXPECT_FALSE(shown.empty());
        // The last eight characters are exactly "mark.png".
        EXPECT_EQ(shown.substr(shown.size() - 8), "mark.png") << shown;
        // The test creates no such file, so the check passes on the path alone.
        EXPECT_TRUE(panel->IsValidSettings(false));
    }
}

// Browse offers the reader's formats, all of them first; a PNG and a JPEG
// made by the convert tool are offered, chosen, applied and read.
TEST_F(MVScoreWatermarkPanelTest, BrowseOffersTheFormatsTheReaderOpensAndAppliesTheChoice)
{
    testsupport::ScratchFolder folder("watermark-images-");
    ASSERT_FALSE(folder.Path().empty());
    panel->SetCheck(P::kImageEnableId, true);
    // Runs on over both rounds: 1 after the PNG, 2 after the JPEG.
    size_t commands = 0;
    for (const char* name : {"mark.png", "mark.jpeg"}) {
        const std::string path = folder / name;
        ASSERT_EQ(testsupport::RunProgram({"convert", "-size", "8x6", "xc:blue", path}).status, 0);
        std::string title;
        std::vector<std::string> groups, offered;
        // Answers the file panel in place of a user: it notes the title and the types, picks the
        // file and confirms.
        PFilePanelSetNullResponder([&](PFilePanel& p) {
            title = p.GetTitle();
            for (size_t g = 0; g < p.GetTypeGroupCount(); ++g)
                groups.push_back(p.GetTypeGroupName(g));
            for (size_t i = 0; i < p.GetTypeGroupTypeCount(0); ++i)
                offered.push_back(p.GetTypeGroupType(0, i));
            PFilePanelChoosePaths(p, {path});
            return PFilePanelOK;
        });
        panel->Command(P::kBrowseId, 0);
        // The responder holds references to locals of this round, so it is removed before they go
        // out of scope.
        PFilePanelSetNullResponder(nullptr);
        EXPECT_EQ(title, "Select Watermark Image");
        ASSERT_FALSE(groups.empty());
        EXPECT_EQ(groups[0], "All images");
        EXPECT_NE(std::find(groups.begin(), groups.end(), "Portable Network Graphics (*.png)"), groups.end());
        // The types are listed without the dot, so "mark.jpeg" is looked up as "jpeg".
        const std::string extension = std::strrchr(name, '.') + 1;
        EXPECT_NE(std::find(offered.begin(), offered.end(), extension), offered.end()) << extension;
        EXPECT_EQ(W().szImagePath, path);
        EXPECT_EQ(view->commandStack.count, ++commands);
        EXPECT_EQ(Text(P::kImagePathId).empty(), false);
        // Opens the path from the score, as the field may show a shortened one.
        PImage* image = PImageCreateFromFile(W().szImagePath);
        ASSERT_NE(image, nullptr) << name;
        PImageRelease(image);
    }
}

} // namespace
