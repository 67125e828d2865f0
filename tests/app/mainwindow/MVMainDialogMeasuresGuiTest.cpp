// The measure keys in the real main window on GTK, typed with xdotool on an
// X server of the test's own: Ctrl+B appends a measure, Ctrl+A highlights
// every bar. With DUVEZIZ_SHOT_DIR set the steps leave screenshots there.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "library/core/LFile.h"
#include "platform/core/PBundle.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PWindow.h"
#include "tests/support/LGtkWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/ScratchHome.h"

namespace {

class MVMainDialogMeasuresGui : public LGtkScaleOneFixture {
protected:
    void SetUp() override
    {
        LGtkScaleOneFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.measures");
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR));
        main = new MainDialog;
        ASSERT_TRUE(main->MainWindowInit());
        ASSERT_TRUE(GiveFocus(main->GetCocoaWindow()));
        main->MoveWindowPixels(0, 0, 1280, 800, true);
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        // Large enough that the highlight is plain on a screenshot.
        main->Zoom(300);
        Settle();
        ASSERT_TRUE(GiveFocus(main->GetCocoaWindow()));
        // The score takes the keyboard, as when the window becomes key.
        main->Command(1133, 0);
        Settle();
        ASSERT_NE(main->pFocusedView, nullptr);
    }
    void TearDown() override
    {
        if (main) {
            if (!main->IsMainWindowDestroyed())
                main->MainWindowDestroy();
            delete main;
        }
        PBundleUnregister(szBundleIdCurrent);
        szBundleIdCurrent[0] = 0;
        m_scratch.Restore();
        LGtkScaleOneFixture::TearDown();
    }
    static void Settle()
    {
        for (int i = 0; i < 30; ++i)
            PRunLoopGetMain().RunOnce(10000);
    }
    // The window as drawn; also written to DUVEZIZ_SHOT_DIR when set.
    PImage* Shot(const std::string& name)
    {
        Settle();
        PImage* image = PGtkTestCaptureWindow(main->GetCocoaWindow());
        const char* dir = std::getenv("DUVEZIZ_SHOT_DIR");
        if (image && dir && *dir)
            PImageWritePNGFile(image, (std::string(dir) + "/measures-" + name + ".png").c_str());
        return image;
    }
    static long DifferentPixels(const PImage* a, const PImage* b)
    {
        const int width = std::min(PImageGetWidth(a), PImageGetWidth(b));
        const int height = std::min(PImageGetHeight(a), PImageGetHeight(b));
        long count = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                count += PImageGetPixel(a, x, y) != PImageGetPixel(b, x, y);
        return count;
    }

    testsupport::ScratchHome m_scratch{"MVMainDialogMeasuresGui."};
    MainDialog* main = nullptr;
};

TEST_F(MVMainDialogMeasuresGui, CtrlBAppendsAMeasureAndCtrlAHighlightsEveryBar)
{
    MVScore* score = main->pFocusedView->pScore;
    ASSERT_NE(score, nullptr);
    const uint32_t bars = score->barCount;
    PImage* before = Shot("before");
    ASSERT_NE(before, nullptr);

    ASSERT_EQ(Xdotool("key --clearmodifiers ctrl+b"), 0);
    EXPECT_TRUE(Until([&] { return score->barCount == bars + 1; })) << "Ctrl+B appended nothing";
    PImage* appended = Shot("appended");
    ASSERT_NE(appended, nullptr);
    EXPECT_GT(DifferentPixels(before, appended), 100) << "the new measure was not drawn";

    MVEditorView& view = *main->pFocusedView;
    ASSERT_EQ(Xdotool("key --clearmodifiers ctrl+a"), 0);
    EXPECT_TRUE(Until([&] { return view.nBarSelectionStart == 0 && view.nBarSelectionCount == score->barCount; }))
        << "Ctrl+A selected no bars";
    EXPECT_EQ(view.nBarSelectionStave, -1);
    PImage* selected = Shot("all-selected");
    ASSERT_NE(selected, nullptr);
    // The highlight covers the staves of every bar: far more than a line.
    EXPECT_GT(DifferentPixels(appended, selected), 5000) << "no highlight was drawn";

    PImageRelease(before);
    PImageRelease(appended);
    PImageRelease(selected);
}

} // namespace
