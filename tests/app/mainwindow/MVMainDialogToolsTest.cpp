// Tool selection in the main window on the null backend: the ribbon item
// and image of each tool, the families' remembered tools and the checks.

#include <gtest/gtest.h>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVMainDialogTools.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "library/widgets/LTabbedToolBar.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/ScratchHome.h"

namespace {

TEST(MVMainDialogTools, TheRibbonItemOfEachTool)
{
    struct Case {
        unsigned tool;
        int item;
    };
    const Case cases[] = {
        {3, 4003},   {5, 4005},   {6, 4006},   {34, 4034},  {35, 4035},  {4, 4004},   {7, 4004},   {8, 4004},
        {10, 1073},  {22, 1073},  {0, 1074},   {11, 1074},  {23, 1074},  {37, 1077},  {44, 1077},  {50, 1077},
        {51, 1077},  {45, 1079},  {49, 1079},  {118, 1180}, {121, 1180}, {123, 1190}, {127, 1190}, {1, 1131},
        {24, 1131},  {25, 1131},  {52, 1137},  {56, 1137},  {58, 1123},  {64, 1123},  {66, 1123},  {80, 1123},
        {82, 1123},  {91, 1123},  {93, 1134},  {106, 1134}, {114, 0},    {129, 0},    {131, 0},    {133, 0},
        {144, 0},    {146, 0},    {164, 0},    {65, 4065},  {132, 4132}, {145, 4145}, {115, 4115}, {2, 4002},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetToolBarIDFromTool(MVToolID(c.tool)), c.item) << c.tool;
}

TEST(MVMainDialogTools, TheImagesOfTheFamilies)
{
    struct Case {
        unsigned tool;
        int image, guitar, drum;
    };
    const Case cases[] = {
        {0, 426, 468, 477},  {1, 438, 468, 477},  {24, 438, 468, 477}, {25, 439, 468, 477},  {10, 412, 466, 475},
        {14, 414, 468, 477}, {22, 418, 472, 481}, {11, 419, 468, 477}, {23, 425, 468, 477},  {37, 444, 468, 477},
        {38, 443, 468, 477}, {39, 428, 468, 477}, {40, 442, 468, 477}, {41, 429, 468, 477},  {42, 441, 468, 477},
        {43, 430, 468, 477}, {44, 440, 468, 477}, {45, 431, 468, 477}, {50, 436, 468, 477},  {51, 437, 468, 477},
        {52, 446, 468, 477}, {56, 450, 468, 477}, {118, 452, 468, 477}, {121, 455, 468, 477}, {123, 456, 468, 477},
        {127, 460, 468, 477}, {3, 414, 468, 477}, {99, 414, 468, 477},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetResourceFromToolId(MVToolID(c.tool)), c.image) << c.tool;
        EXPECT_EQ(GetGuitarNoteResourceFromToolId(MVToolID(c.tool)), c.guitar) << c.tool;
        EXPECT_EQ(GetDrumNoteResourceFromToolId(MVToolID(c.tool)), c.drum) << c.tool;
    }
}

class MVMainDialogToolsTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
        main = new MainDialog;
        ASSERT_TRUE(main->MainWindowInit());
        Drain();
    }
    void TearDown() override
    {
        if (!main->IsMainWindowDestroyed())
            main->MainWindowDestroy();
        delete main;
        LMacWindowFixture::TearDown();
        m_scratch.Restore();
    }
    MVScoreWindow* Open()
    {
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        return w;
    }
    int Image(int item) const
    {
        const LToolBarItemInternal* row = main->GetPrivate()->FindFirst(item);
        return row ? row->imageId : -1;
    }
    bool Checked(int item) const { return main->GetToolBarItemCheck(item); }

    testsupport::ScratchHome m_scratch{"MVMainDialogToolsTest."};
    MainDialog* main = nullptr;
};

TEST_F(MVMainDialogToolsTest, WithoutAScoreOnlyTheFamilysImageFollows)
{
    main->SetTool(MVToolID(18), 0);
    EXPECT_EQ(Image(1073), 416);
    EXPECT_EQ(Image(2026), 470);
    EXPECT_EQ(Image(2029), 479);
    EXPECT_EQ(main->nGroupTools[1], 18);
    EXPECT_FALSE(Checked(1073));
    EXPECT_EQ(main->nCheckedToolBarItem, 0);
    // The notes item now selects the remembered tool once a score is open.
    Open();
    main->Command(1073, 0);
    EXPECT_EQ(main->pFocusedView->nToolID, MVToolID(18));
    EXPECT_TRUE(Checked(1073));
}

TEST_F(MVMainDialogToolsTest, ARestAfterANoteMovesTheCheckFromAllThreeNoteItems)
{
    Open();
    main->SetTool(MVToolID(14), 0);
    for (int item : {1073, 2026, 2029})
        EXPECT_TRUE(Checked(item)) << item;
    main->SetTool(MVToolID(15), 0);
    for (int item : {1073, 2026, 2029})
        EXPECT_FALSE(Checked(item)) << item;
    EXPECT_TRUE(Checked(1074));
    EXPECT_EQ(Image(1074), 421);
    main->SetTool(kMVToolSelection, 0);
    EXPECT_FALSE(Checked(1074));
    EXPECT_TRUE(Checked(4003));
}

TEST_F(MVMainDialogToolsTest, TheLyricsToolOnAScoreWithoutNotesKeepsTheOldTool)
{
    MVScoreWindow* w = Open();
    ASSERT_EQ(w->GetScore()->CountNotes(1), 0u);
    main->SetTool(MVToolID(16), 0);
    main->SetToolBarItemCheck(4035, true);
    main->SetTool(MVToolID(35), 0);
    EXPECT_EQ(main->pFocusedView->nToolID, MVToolID(16));
    EXPECT_EQ(main->nToolID, MVToolID(16));
    EXPECT_FALSE(Checked(4035));
    EXPECT_TRUE(Checked(1073));
    EXPECT_STREQ(main->szInfoBarText,
                 "Please add notes to your score to use the lyrics tool. Lyrics are attached to notes.");
}

} // namespace
