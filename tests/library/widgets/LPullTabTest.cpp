/*
 * Checks a pull tab in three respects: the polygon that forms its hit shape, the pictures it
 * caches, and the command it sends when clicked. Shape tests need no window and compare point
 * lists for a fixed character cell. Painting tests attach a tab to a recording window, draw the
 * whole content once, and then read pixels from the tab's own cache rather than from the drawing.
 * That cache has one picture for hidden content and one for shown content, and a picture that
 * exists is reused, so the order of state changes and paints decides what a test sees.
 */
#include <gtest/gtest.h>

#include <vector>

#include "library/widgets/LPullTab.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PView.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
// Serves as the control's id and as the command the window receives from the tab.
constexpr int kTabId = 7003;

std::vector<int> Points(const LPullTabBase& tab, int w, int h)
{
    // Eight points are the most a shape has here. The returned count says how many were filled in,
    // six for a spanning tab.
    LPoint points[8];
    const int count = LPullTabGetRegion(tab, w, h, 8, 17, points);
    std::vector<int> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(points[i].x);
        out.push_back(points[i].y);
    }
    return out;
}

// The pixel of a buffer as 0xAARRGGBB.
uint32_t Pixel(const LImageBuffer& image, int x, int y)
{
    // Rows are GetWidthBytes apart, and a pixel's bytes lie in the order blue, green, red, alpha,
    // so p[3] becomes the top byte. The casts do the offset arithmetic in 64 bits.
    const unsigned char* p = image.GetData() + uint64_t(y) * image.GetWidthBytes() + uint64_t(x) * 4;
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

class LPullTabTest : public LMacWindowFixture {
protected:
    void Open(LPullTab& tab, int width, int height)
    {
        window.CreateCocoaWindow(800, 600, kTitled, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterNone, true);
        window.AddViewSurface(kTabId, LPaintControlFlags{});
        // The surface has to exist before the tab is attached to its id. The tab gets its size
        // from the move that follows, which the last check confirms.
        tab.Init(window, kTabId);
        tab.SetTabLabels("Hide Play Controls", "Show Play Controls");
        window.MoveControlPixels(kTabId, 0, 0, width, height);
        ASSERT_EQ(tab.GetWidth(), width);
    }
    void Paint(LPullTab& tab)
    {
        // The drawing itself is thrown away. The call is made for its side effect of filling the
        // tab's cached picture.
        PGC* gc = DrawContent(window);
        PGCRelease(gc);
    }
    LRecordingWindow window;
};

} // namespace

TEST(LPullTab, TheHitShapeHasSixPointsForASpanningTabAndEightOtherwise)
{
    LPullTab horizontal;
    LPullTabVertical vertical;
    struct Case {
        LPullTabBase* tab;
        LPullTabAlignmentType alignment;
        bool flip;
        bool shown;
        int w, h;
        std::vector<int> points;
    };
    // cw 8, ch 17: o = 172, u = 12, m = 40, n = 196, bar 5 hidden and 1
    // shown; vertically o = 145, s = 13, e = 43, m = 170, bar 2.
    const Case cases[] = {
        {&horizontal, kLPullTabAlignEnd, false, false, 400, 30,
         {0, 25, 164, 25, 176, 0, 348, 0, 360, 25, 400, 25, 400, 30, 0, 30}},
        {&horizontal, kLPullTabAlignSpan, false, false, 400, 30, {0, 25, 12, 0, 388, 0, 400, 25, 400, 30, 0, 30}},
        {&horizontal, kLPullTabAlignCentre, false, true, 400, 30,
         {0, 29, 102, 29, 114, 0, 286, 0, 298, 29, 400, 29, 400, 30, 0, 30}},
        {&horizontal, kLPullTabAlignStart, false, false, 400, 30,
         {0, 25, 40, 25, 52, 0, 224, 0, 236, 25, 400, 25, 400, 30, 0, 30}},
        {&vertical, kLPullTabAlignEnd, false, false, 30, 400,
         {0, 0, 2, 0, 2, 43, 30, 56, 30, 201, 2, 213, 2, 400, 0, 400}},
        {&vertical, kLPullTabAlignSpan, false, false, 30, 400, {0, 0, 2, 0, 30, 13, 30, 387, 2, 400, 0, 400}},
        {&vertical, kLPullTabAlignCentre, true, false, 30, 400,
         {30, 0, 28, 0, 28, 114, 2, 127, 2, 272, 28, 285, 28, 400, 30, 400}},
        {&vertical, kLPullTabAlignSpan, true, false, 30, 400, {0, 0, 2, 13, 30, 0, 30, 400, 2, 387, 0, 400}},
        {&vertical, kLPullTabAlignStart, false, true, 30, 400,
         {0, 0, 2, 0, 2, 187, 30, 199, 30, 344, 2, 357, 2, 400, 0, 400}},
    };
    // The two tabs are shared by all rows, so each row sets alignment, flip and shown state anew.
    for (const Case& c : cases) {
        c.tab->SetAlignment(c.alignment);
        c.tab->SetFlipToRight(c.flip);
        c.tab->SetShowingContent(c.shown);
        EXPECT_EQ(Points(*c.tab, c.w, c.h), c.points) << c.alignment << " " << c.flip << " " << int(c.tab->vertical);
    }
    // The last horizontal row left the alignment at Start, so End can only come from this call.
    horizontal.SetOmitBar(false);
    EXPECT_EQ(horizontal.alignment, kLPullTabAlignEnd);
    horizontal.SetOmitBar(true);
    EXPECT_EQ(horizontal.alignment, kLPullTabAlignSpan);
}

TEST(LPullTab, ATabWithoutAFormattingWindowPaintsNothing)
{
    LPullTab tab;
    LImageBuffer buffer;
    // Init was never called on this tab, so it has no window to take its formatting from, and the
    // buffer is left unallocated.
    tab.PaintTabOnImageBuffer(buffer, 40, 20);
    EXPECT_FALSE(buffer.IsValid());
    tab.PaintTabOnImageBufferVertical(buffer, 20, 40);
    EXPECT_FALSE(buffer.IsValid());
}

TEST_F(LPullTabTest, PaintingFillsTheBarAndShadesTheTabThatHoveringLightens)
{
    LPullTab tab;
    Open(tab, 400, 30);
    tab.SetTabRegion();
    Paint(tab);
    // A reference to the tab's member, not a copy: once hovering drops the picture, it refers to
    // the emptied buffer. The pixel needed for the later comparison is therefore kept by value in
    // top.
    const LImageBuffer& image = tab.imageHidden;
    ASSERT_TRUE(image.IsValid());
    EXPECT_FALSE(tab.imageShown.IsValid());
    EXPECT_EQ(image.GetWidthPixels(), 400);
    // The bar below the tab, and nothing beside the tab above it.
    EXPECT_EQ(Pixel(image, 20, 28), 0xFF4B4B4Bu);
    EXPECT_EQ(Pixel(image, 20, 5), 0u);
    // The gradient: from 90 at the top to 75 at the wide side.
    const uint32_t top = Pixel(image, 185, 3);
    EXPECT_EQ(top >> 24, 0xFFu);
    // The colour is a grey, so one channel stands for its brightness. Row 3 lies near the top and
    // must fall between 85 and 90.
    EXPECT_GE(top & 0xFF, 0x55u);
    EXPECT_LE(top & 0xFF, 0x5Au);
    // Hovering drops both pictures, and the new one is lighter.
    tab.EvMouseIn();
    EXPECT_FALSE(tab.imageHidden.IsValid());
    Paint(tab);
    ASSERT_TRUE(tab.imageHidden.IsValid());
    EXPECT_GT(Pixel(tab.imageHidden, 185, 3) & 0xFF, top & 0xFF);
    tab.EvMouseOut();
    EXPECT_EQ(tab.hover, 0);

    // The dark look of the main window.
    tab.SetDarkTabBackground(true);
    tab.SetBgDarkColor(LGuiColorRef(240 << 8, 240 << 8, 240 << 8));
    // Switching to shown content moves painting to the other picture, which does not exist yet, so
    // the new colours take effect. 240 is 0xF0 in each channel.
    tab.SetShowingContent(true);
    Paint(tab);
    ASSERT_TRUE(tab.imageShown.IsValid());
    EXPECT_EQ(Pixel(tab.imageShown, 185, 3), 0xFFF0F0F0u);
}

TEST_F(LPullTabTest, TheCachedPictureOutlivesLabelAndColourChangesButNotAResize)
{
    LPullTab tab;
    Open(tab, 400, 30);
    Paint(tab);
    ASSERT_TRUE(tab.imageHidden.IsValid());
    const uint32_t bar = Pixel(tab.imageHidden, 20, 28);
    tab.SetTabLabels("Hide Toolbox", "Show Toolbox");
    tab.SetDarkTabBackground(true);
    Paint(tab);
    // The dark setting is already on, but the existing picture is reused, so the bar keeps its old
    // colour.
    EXPECT_EQ(Pixel(tab.imageHidden, 20, 28), bar);
    window.MoveControlPixels(kTabId, 0, 0, 500, 30);
    Paint(tab);
    ASSERT_TRUE(tab.imageHidden.IsValid());
    EXPECT_EQ(tab.imageHidden.GetWidthPixels(), 500);
    // The new width forces a fresh picture, and the dark setting made earlier shows at last.
    EXPECT_EQ(Pixel(tab.imageHidden, 20, 28), 0xFF303030u);
}

TEST_F(LPullTabTest, AReleaseAnywhereAfterAPressSendsTheTabsCommandOnce)
{
    LPullTab tab;
    Open(tab, 400, 30);
    tab.EvLButtonDown(200, 10);
    EXPECT_TRUE(tab.IsCaptured());
    // The point lies outside the 400 by 30 tab. The capture taken on the press is what still
    // brings the release to it.
    tab.EvLButtonUp(-50, 300);
    EXPECT_FALSE(tab.IsCaptured());
    // The braces make a list with one element, so a second command would fail the comparison as
    // well as a missing one.
    EXPECT_EQ(window.commands, std::vector<int>{kTabId});
}

TEST_F(LPullTabTest, AVerticalTabPaintsItsBarOnTheEdgeItSitsOn)
{
    LPullTabVertical tab;
    Open(tab, 30, 400);
    tab.SetAlignment(kLPullTabAlignCentre);
    tab.SetTabRegion();
    Paint(tab);
    ASSERT_TRUE(tab.imageHidden.IsValid());
    // The bar and its edge line fill the two left columns.
    EXPECT_EQ(Pixel(tab.imageHidden, 0, 10) >> 24, 0xFFu);
    EXPECT_EQ(Pixel(tab.imageHidden, 1, 10) >> 24, 0xFFu);
    EXPECT_EQ(Pixel(tab.imageHidden, 29, 10), 0u);
    // Inside the tab beside its label, the gradient.
    EXPECT_EQ(Pixel(tab.imageHidden, 27, 140) >> 24, 0xFFu);
    tab.SetFlipToRight(true);
    // Dropped by hand so that the next paint cannot reuse the picture made before the flip.
    tab.imageHidden.Destroy();
    Paint(tab);
    ASSERT_TRUE(tab.imageHidden.IsValid());
    EXPECT_EQ(Pixel(tab.imageHidden, 28, 10) >> 24, 0xFFu);
    EXPECT_EQ(Pixel(tab.imageHidden, 29, 10) >> 24, 0xFFu);
    EXPECT_EQ(Pixel(tab.imageHidden, 0, 10), 0u);
}
