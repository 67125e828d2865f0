// Zooming the focused score to a percentage of its physical size and to
// the view, and the pull tabs that show and hide the three areas.

#include <gtest/gtest.h>

#include <string>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/scene/MVSceneNode.h"
#include "library/core/LSettings.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/ScratchHome.h"

namespace {

std::string Setting(const char* name)
{
    char value[260];
    LUserSettingGetString("Settings", name, "", value);
    return value;
}

class MVMainDialogZoom : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
    }
    void TearDown() override
    {
        Stop();
        LMacWindowFixture::TearDown();
        m_scratch.Restore();
    }
    // The main window on a primary screen of the scale.
    void Start(double scale)
    {
        Stop();
        Uninstall();
        Install(scale);
        main = new MainDialog;
        ASSERT_TRUE(main->MainWindowInit());
        Drain();
    }
    void Stop()
    {
        if (!main)
            return;
        if (!main->IsMainWindowDestroyed())
            main->MainWindowDestroy();
        delete main;
        main = nullptr;
        Drain();
    }
    MVEditorView& NewScore()
    {
        main->CmNew(false, MVStaffTypeStandard, nullptr);
        Drain();
        return *main->pFocusedView;
    }
    // The score's extent on the view, in device pixels.
    static void Extent(MVEditorView& view, float& ex, float& ey)
    {
        const LBoundingBox2T<float> r = view.pRootNode->GetHierarchyBounds();
        const LPointTemplate<float> a = view.mTransform.TransformPoint(r.left, r.top);
        const LPointTemplate<float> b = view.mTransform.TransformPoint(r.right, r.bottom);
        ex = b.x - a.x;
        ey = b.y - a.y;
    }

    testsupport::ScratchHome m_scratch{"mvzoom"};
    MainDialog* main = nullptr;
};

TEST_F(MVMainDialogZoom, PercentOfThePhysicalSizeAtEachScale)
{
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        Start(scale);
        // Without a score: nothing, and no crash.
        main->Zoom(100);
        main->FitZoom();
        MVEditorView& view = NewScore();
        ASSERT_DOUBLE_EQ(view.GetBackingScaleFactor(), scale);
        main->Zoom(100);
        EXPECT_NEAR(view.GetScale(), 72 * scale / 25.4, 1e-4);
        main->Zoom(250);
        EXPECT_NEAR(view.GetScale(), 72 * scale / 25.4 * 2.5, 1e-3);
    }
}

// A tall page in a wide view: its width fills the view.
TEST_F(MVMainDialogZoom, FitToViewShowsTheWholePage)
{
    Start(1);
    MVEditorView& view = NewScore();
    ASSERT_GT(view.GetWidth(), view.GetHeight());
    main->Zoom(50);
    float ex = 0, ey = 0;
    Extent(view, ex, ey);
    ASSERT_GT(ey / ex, 1.0f);
    main->FitZoom();
    Extent(view, ex, ey);
    // A tall page in a wide view: its height fills the view, less a small
    // margin, and all of it is in sight.
    EXPECT_NEAR(ey, 0.96f * float(view.GetHeight()), 2.0f);
    EXPECT_LT(ex, float(view.GetWidth()));
    const LPointTemplate<float> corner = view.mTransform.TransformPoint(0, 0);
    EXPECT_GE(corner.y, 0.0f);
    EXPECT_LE(corner.y + ey, float(view.GetHeight()) + 1);
    // Again from far out: the same scale.
    const float fitted = view.GetScale();
    main->Zoom(20);
    main->Command(1301, 0);
    EXPECT_NEAR(view.GetScale(), fitted, fitted * 1e-4f);
}

TEST_F(MVMainDialogZoom, PullTabsShowAndHideTheAreasAndKeepTheirSettings)
{
    Start(1);
    // No score: the settings follow, the areas stay away.
    main->Command(1388, 0);
    for (const char* key : {"ShowNoteTools", "ShowToolboxGroup", "ShowPlayback"})
        EXPECT_EQ(Setting(key), "0") << key;
    main->Command(7001, 0);
    EXPECT_EQ(Setting("ShowNoteTools"), "1");
    EXPECT_FALSE(main->pNoteToolboxDrawer->bVisible);

    NewScore();
    struct Area {
        int command;
        bool* shown;
        LGUILayoutDrawerTemplate<LWindow>* cell;
        LPullTabBase* tab;
        const char* key;
    };
    const Area areas[] = {
        {7001, &main->bShowNoteTools, main->pNoteToolboxDrawer, &main->noteToolsPullTab, "ShowNoteTools"},
        {7002, &main->bShowToolboxGroup, main->pToolboxGroupDrawer, &main->toolboxPullTab, "ShowToolboxGroup"},
        {7003, &main->bShowPlayback, main->pPlaybackDrawer, &main->playbackPullTab, "ShowPlayback"},
    };
    for (const Area& a : areas) {
        SCOPED_TRACE(a.key);
        ASSERT_NE(a.cell, nullptr);
        const bool before = *a.shown;
        main->Command(a.command, 0);
        EXPECT_EQ(*a.shown, !before);
        EXPECT_EQ(Setting(a.key), before ? "0" : "1");
        EXPECT_EQ(a.cell->bVisible, !before);
        EXPECT_EQ(bool(a.tab->showingContent), !before);
    }
    // Hide all, then show all: each area follows, whatever it was.
    main->Command(1388, 0);
    for (const Area& a : areas) {
        EXPECT_FALSE(*a.shown) << a.key;
        EXPECT_EQ(Setting(a.key), "0") << a.key;
        EXPECT_FALSE(a.cell->bVisible) << a.key;
    }
    EXPECT_FALSE(main->_IsControlVisible(main->GetControlHandle(kMainDialogPlayId)));
    main->Command(1100, 0);
    for (const Area& a : areas) {
        EXPECT_TRUE(*a.shown) << a.key;
        EXPECT_EQ(Setting(a.key), "1") << a.key;
        EXPECT_TRUE(a.cell->bVisible) << a.key;
        EXPECT_TRUE(bool(a.tab->showingContent)) << a.key;
    }
    EXPECT_TRUE(main->_IsControlVisible(main->GetControlHandle(kMainDialogPlayId)));
}

TEST_F(MVMainDialogZoom, ThePlaybackTabSaysLessWhenNarrow)
{
    Start(1);
    const int limit = int(main->GetCharWidthPixels() * 24.5f + 0.5f);
    struct Case {
        int width;
        const char* shown;
        const char* hidden;
    };
    for (const Case c : {Case{limit - 1, "Playback", "Playback"}, Case{limit, "Hide Play Controls", "Show Play Controls"}}) {
        main->MoveControlPixels(kMainDialogPlaybackPullTabId, 0, 0, c.width, 20);
        main->UpdatePlaybackPullTabText();
        EXPECT_STREQ(main->playbackPullTab.labelShown, c.shown) << c.width;
        EXPECT_STREQ(main->playbackPullTab.labelHidden, c.hidden) << c.width;
    }
}

} // namespace
