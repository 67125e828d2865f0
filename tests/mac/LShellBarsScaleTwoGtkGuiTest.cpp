/*
 * Lays the bars out at backing scale 2, without any input, and checks their sizes in device pixels
 * and the size of the captured image. SetUp asks for the scale before the base fixture starts the
 * display, and skips the test if another scale is in force. The test then builds menu, toolbar and
 * status bar, places them, and adds the zoom control last. TearDown clears the menu and bundle id
 * that the whole process shares.
 */
#include "tests/support/LGtkWindowFixture.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "library/core/LFile.h"
#include "mac/menus/LCocoaMenu.h"
#include "mac/menus/LCocoaToolbar.h"
#include "mac/controls/LControls.h"
#include "mac/windows/LKey.h"
#include "mac/menus/LMainMenu.h"
#include "mac/controls/LStatusBar.h"
#include "mac/menus/LToolBar.h"
#include "platform/core/PBundle.h"
#include "platform/drawing/PImage.h"
#include "platform/menus/PMenuBar.h"

// The menu bar, toolbar and status bar at backing scale 2 (a process of
// its own: GDK reads the scale when it opens the display). With
// DUVEZIZ_SHOT_DIR set the test leaves a screenshot there.

namespace {

constexpr unsigned kStyle = PWindowStyleTitled | PWindowStyleClosable | PWindowStyleResizable;

const LMenuItem kMenu[] = {{-1, "File", 0}, {1001, "New", 0}, {-1, nullptr, 0}};
const LToolBar::ToolBarItem kTools[] = {
    {0, 1001, 330, "New", "New Score", "New"},
    {3, 1004, 328, "Save", "Save Score", "Save"},
    {10, 1200, 326, "Format", "Format new notes", "Format"},
};

class ShellWindow : public LRecordingWindow, public LToolBar, public LStatusBar {};

class LShellBarsScaleTwoGtkGuiTest : public LGtkPrivateServerFixture {
protected:
    void SetUp() override
    {
        setenv("GDK_SCALE", "2", 1);
        LGtkPrivateServerFixture::SetUp();
        // A skip or fatal failure in the base SetUp leaves only that function, so it is checked
        // here; going on would ask for the scale of a backend that may not have started.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (PBackendGetMainScreenScale(m_backend.Get()) != 2)
            GTEST_SKIP() << "GDK started at another scale in this process";
    }
    void TearDown() override
    {
        LMainMenu::DetachMenuBar();
        LMainMenu::SetMainMenu(nullptr, nullptr);
        PBundleUnregister(szBundleIdCurrent);
        szBundleIdCurrent[0] = 0;
        LGtkPrivateServerFixture::TearDown();
    }
    // The toolbar's and the zoom buttons' images come from the build's
    // resources folder.
    static void RegisterResources()
    {
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.bars");
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR));
    }
};

} // namespace

TEST_F(LShellBarsScaleTwoGtkGuiTest, TheBarsDoubleTheirPixels)
{
    RegisterResources();
    ShellWindow window;
    window.CreateCocoaWindow(1000, 600, kStyle, false, nullptr);
    window.GetCocoaWindow()->SetFrameOrigin(PPointMake(20, 60));
    window.InitCommon(kLCocoaDialogCenterNone, false);
    ASSERT_EQ(window.GetBackingScaleFactor(), 2);
    LMainMenu::AddApplicationMenuItems(window);
    LMainMenu::SetMenu(window, kMenu, 3, nullptr, 0);
    LMainMenu::AttachMenuBar(window);
    window.SetToolBarName("ScaleTwo");
    window.SetToolBarWithHelp(window, kTools, 3, nullptr, 0);
    window.StatusBarInit(window.GetRootView(), kLStatusBarId);
    window.StatusBarSetText("Ready", 0);
    int w = 0, h = 0;
    window.GetClientSizeMinusToolbarMinusStatusBar(w, h);
    const int band = LToolBar::GetToolBarHeight(window.GetRootView());
    EXPECT_GT(band, 0);
    // The client height leaves out both bars, so the status bar's 60 pixels are added back;
    // StatusBarLayout takes them off the bottom again.
    int top = band, height = h + LStatusBar::HeightPixels(2);
    LMainMenu::MenuBarLayout(window, top, w, height);
    // MenuBarLayout changes top in place, moving it down by the menu bar's height: 48 pixels, or
    // 24 points at this scale.
    EXPECT_EQ(top, band + 48);
    int bottom = top + height;
    window.StatusBarLayout(window.GetRootView(), w, bottom);
    const int edges[] = {400, -1};
    window.StatusBarSetParts(2, edges);
    // Goes into part 1, so the two parts have to be set before.
    window.StatusBarAddZoomControlAndPDL(window, 1, 1500, nullptr, -1, LKey());
    window.StatusBarSetZoomPosition(75, false);
    int x = 0, y = 0, bw = 0, bh = 0;
    window.GetControlPixels(kLStatusBarId, x, y, bw, bh);
    // 30 points doubled.
    EXPECT_EQ(bh, 60);
    LStatusBarZoomButton* in = window.GetZoomButton(true);
    ASSERT_NE(in, nullptr);
    // 18 points doubled.
    EXPECT_EQ(in->width, 36);
    window.ShowWindow(true);
    PWindow* platform = window.GetCocoaWindow();
    ASSERT_TRUE(Until([&] { return Mapped(platform) && PGtkTestGetDrawCount(platform) > 0; }));
    // Lets drawing that is still pending finish before the capture.
    for (int i = 0; i < 20; ++i)
        PRunLoopGetMain().RunOnce(10000);
    PImage* image = PGtkTestCaptureWindow(platform);
    ASSERT_NE(image, nullptr);
    // Device pixels: the window's 1000 pixels are 500 points.
    EXPECT_EQ(PImageGetWidth(image), 1000);
    EXPECT_EQ(platform->GetContentRect().size.width, 500);
    if (const char* dir = std::getenv("DUVEZIZ_SHOT_DIR"); dir && *dir)
        PImageWritePNGFile(image, (std::string(dir) + "/bars-scale-2.png").c_str());
    // The captured image belongs to the test and is released whether or not it was written to a
    // file.
    PImageRelease(image);
    window.DestroyCommon();
}
