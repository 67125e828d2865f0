/*
 * Calls the status bar's methods directly on a test window and checks part widths, texts, zoom
 * steps and the progress bar. Open creates the window and a bar with a single part; AddZoom splits
 * it in two and puts the zoom controls into the second. Presses and pull-down choices are made by
 * calling the window's handlers, so no real input is involved. Zoom changes are followed in two
 * ways, through the position read back and through the commands the window has recorded.
 */
#include <gtest/gtest.h>

#include <vector>

#include <cstring>

#include "library/core/LFile.h"
#include "platform/core/PBundle.h"

#include "mac/controls/LControls.h"
#include "mac/controls/LStatusBar.h"
#include "mac/controls/LValueControls.h"
#include "tests/support/LMacWindowFixture.h"

// The status bar's parts, texts, progress bar and zoom controls.

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kZoomCommand = 1500;
constexpr int kFitCommand = 1501;

class BarWindow : public LRecordingWindow, public LStatusBar {};

class LStatusBarTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.bars");
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR));
    }
    void TearDown() override
    {
        PBundleUnregister(szBundleIdCurrent);
        szBundleIdCurrent[0] = 0;
        LMacWindowFixture::TearDown();
    }
    // The default width of 1200 is what the expected part widths rest on: an edge at 500 leaves
    // 700 for the second part.
    void Open(BarWindow& window, int width = 1200)
    {
        window.CreateCocoaWindow(width, 600, kTitled, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterNone, true);
        window.StatusBarInit(window.GetRootView(), kLStatusBarId);
    }
    // The zoom controls go into part 1, so the parts are set first. Passing a fit command gives
    // the pull-down its Fit to View entry.
    static void AddZoom(BarWindow& window)
    {
        const int edges[] = {500, -1};
        window.StatusBarSetParts(2, edges);
        window.StatusBarAddZoomControlAndPDL(window, 1, kZoomCommand, nullptr, kFitCommand, LKey());
    }
    static int Zooms(const LRecordingWindow& window)
    {
        int n = 0;
        for (int c : window.commands)
            n += c == kZoomCommand;
        return n;
    }
};

} // namespace

TEST_F(LStatusBarTest, TextsAndPartsByRightEdges)
{
    BarWindow window;
    Open(window);
    EXPECT_EQ(window.StatusBarGetPartCount(), 1);
    // Parts run from 0 to 7, so index 8 is ignored and the count stays 1. A null text is accepted
    // as well.
    window.StatusBarSetText("eight", 8);
    window.StatusBarSetText(nullptr, 0);
    EXPECT_EQ(window.StatusBarGetPartCount(), 1);
    // Setting a text past the last part adds the parts up to it: index 3 makes four.
    window.StatusBarSetText("three", 3);
    EXPECT_EQ(window.StatusBarGetPartCount(), 4);
    EXPECT_STREQ(window.StatusBarGetText(3), "three");

    const int edges[] = {500, -1};
    window.StatusBarSetParts(2, edges);
    EXPECT_EQ(window.StatusBarGetPartCount(), 2);
    EXPECT_EQ(window.StatusBarGetPartWidth(0), 500);
    EXPECT_EQ(window.StatusBarGetPartWidth(1), 700);
    // An edge left of the parts before it gives an empty part; only eight
    // edges count.
    const int many[] = {300, 200, 400, 500, 600, 700, 800, 900, 1000, 1100, 1150, 1200};
    window.StatusBarSetParts(12, many);
    EXPECT_EQ(window.StatusBarGetPartCount(), 8);
    // The edge at 200 lies left of 300, so part 1 has width 0. Part 2 is measured from 300, not
    // from 200: 400 - 300 = 100.
    EXPECT_EQ(window.StatusBarGetPartWidth(1), 0);
    EXPECT_EQ(window.StatusBarGetPartWidth(2), 100);

    // A text cut to 259 bytes keeps whole characters.
    std::string text(258, 'x');
    text += "\xc3\xa9";
    window.StatusBarSetText(text.c_str(), 0);
    EXPECT_EQ(std::string(window.StatusBarGetText(0)), std::string(258, 'x'));
    window.DestroyCommon();
}

TEST_F(LStatusBarTest, TheBarIsThirtyPointsHigh)
{
    EXPECT_EQ(LStatusBar::HeightPixels(1), 30);
    EXPECT_EQ(LStatusBar::HeightPixels(2), 60);
    BarWindow window;
    Open(window);
    int height = 600;
    // The height is changed in place: the bar takes its 30 off the bottom, 600 becomes 570, and
    // 570 is also the bar's own y.
    window.StatusBarLayout(window.GetRootView(), 1200, height);
    EXPECT_EQ(height, 570);
    int x = 0, y = 0, w = 0, h = 0;
    window.GetControlPixels(kLStatusBarId, x, y, w, h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{0, 570, 1200, 30}));
    window.DestroyCommon();
}

TEST_F(LStatusBarTest, ZoomStepsByTensAndStaysInItsRange)
{
    BarWindow window;
    Open(window);
    AddZoom(window);
    EXPECT_EQ(window.PDLGetCount(kLStatusBarZoomPullDownId), 6); // five and Fit to View (separators are no entries)
    // Steps go to the next multiple of ten, so 95 gives 100 or 90 while 90 goes down to 80. The
    // ends are 5 and 100: 7 goes down to 5, and 5 and 100 stay where they are.
    const struct {
        int from;
        bool in;
        int to;
    } cases[] = {
        {95, true, 100}, {95, false, 90}, {90, false, 80}, {100, true, 100}, {5, false, 5}, {7, false, 5},
    };
    for (const auto& c : cases) {
        window.StatusBarSetZoomPosition(c.from, false);
        const int before = Zooms(window);
        c.in ? window.CmZoomIn() : window.CmZoomOut();
        EXPECT_EQ(window.StatusBarGetZoomPosition(), c.to) << c.from << (c.in ? " in" : " out");
        // One command is sent for each step, even at an end where the position does not change.
        EXPECT_EQ(Zooms(window), before + 1);
    }
    // The second argument marks the value as automatic, which adds the suffix to the text.
    window.StatusBarSetZoomPosition(64, true);
    EXPECT_STREQ(window.GetZoomText(), "64% (Auto)");
    // One current-value entry after a separator, replaced each time.
    EXPECT_EQ(window.PDLGetCount(kLStatusBarZoomPullDownId), 7);
    char text[260];
    window.PDLGetText(kLStatusBarZoomPullDownId, text);
    EXPECT_STREQ(text, "64% (Auto)");

    // A press on the drawn zoom-in button steps 95 to 100; not while the
    // zoom controls are disabled.
    window.StatusBarSetZoomPosition(95, false);
    LStatusBarZoomButton* in = window.GetZoomButton(true);
    ASSERT_NE(in, nullptr);
    EXPECT_GT(in->width, 0);
    // The step happens on the press, not on the release; the release only ends the pressed state.
    // The 2 puts the point just inside the button.
    window.OnPainterLButtonDown(in->x + 2, in->y + 2);
    EXPECT_TRUE(in->pressed);
    EXPECT_EQ(window.StatusBarGetZoomPosition(), 100);
    window.OnPainterLButtonUp(in->x + 2, in->y + 2);
    EXPECT_FALSE(in->pressed);
    {
        // The button's image shows in the bar: dark ink on the grey.
        PGC* gc = DrawContent(window);
        int bx = 0, by = 0, bw = 0, bh = 0;
        window.GetControlPixels(kLStatusBarId, bx, by, bw, bh);
        int dark = 0;
        for (int py = 0; py < in->height; ++py)
            for (int px = 0; px < in->width; ++px)
                dark += (PGCBitmapContextGetPixel(gc, bx + in->x + px, by + in->y + py) & 0xFF) < 0x80;
        EXPECT_GT(dark, 10);
        PGCRelease(gc);
    }
    window.StatusBarEnableZoomControl(false);
    EXPECT_FALSE(in->enabled);
    // Disabling stops the button but not this call, so the position can still be set to 95 and has
    // to stay there after the press.
    window.StatusBarSetZoomPosition(95, false);
    window.OnPainterLButtonDown(in->x + 2, in->y + 2);
    EXPECT_EQ(window.StatusBarGetZoomPosition(), 95);
    window.DestroyCommon();
}

TEST_F(LStatusBarTest, ThePullDownMovesTheSliderOrSendsTheFitCommand)
{
    BarWindow window;
    Open(window);
    AddZoom(window);
    window.StatusBarSetZoomPosition(64, false);
    // Selects an entry and then calls the selection handler by hand, as a choice by the user
    // would.
    auto choose = [&](int index) {
        window.PDLSetCurSel(kLStatusBarZoomPullDownId, index);
        window.EvPullDownListMenuItemSelected(window.GetControlHandle(kLStatusBarZoomPullDownId));
    };
    choose(1); // 75%
    EXPECT_EQ(window.StatusBarGetZoomPosition(), 75);
    // The current-value entry is the last one. Its index is kept, because the entry is replaced in
    // the same place when the zoom changes to 40.
    const int current = window.PDLGetCount(kLStatusBarZoomPullDownId) - 1;
    window.StatusBarSetZoomPosition(40, false);
    // Moves the slider away from 40, so that the 40 read below comes from the choice and not from
    // the call above.
    window.TBSetPosition(kLStatusBarZoomSliderId, 90);
    choose(current); // the current-value entry: 40%
    EXPECT_EQ(window.StatusBarGetZoomPosition(), 40);
    window.commands.clear();
    choose(5); // Fit to View
    // The whole list is compared, so Fit to View must not send the zoom command as well.
    EXPECT_EQ(window.commands, std::vector<int>{kFitCommand});
    window.DestroyCommon();
}

TEST_F(LStatusBarTest, FullProgressHidesTheBar)
{
    BarWindow window;
    Open(window);
    const int edges[] = {500, -1};
    window.StatusBarSetParts(2, edges);
    window.StatusBarAddProgress(1);
    PView* bar = window.GetControlHandle(kLStatusBarProgressId);
    ASSERT_NE(bar, nullptr);
    window.StatusBarSetProgress(0.99);
    EXPECT_FALSE(bar->IsHidden());
    window.StatusBarSetProgress(1.0);
    EXPECT_TRUE(bar->IsHidden());
    // Hiding is not final: a value below 1 shows the bar again.
    window.StatusBarSetProgress(0.5);
    EXPECT_FALSE(bar->IsHidden());
    int x = 0, y = 0, w = 0, h = 0;
    window.GetControlPixels(kLStatusBarProgressId, x, y, w, h);
    // Part 1 starts at 500 and the progress bar sits 10 pixels inside it. Its width comes to 673
    // of the part's 700.
    EXPECT_EQ(x, 510);
    EXPECT_EQ(w, 700 - 20 - 7);
    EXPECT_EQ(h, 6);
    window.DestroyCommon();
}
