#include <gtest/gtest.h>

#include <vector>

#include "mac/controls/LCocoaPaintControlImpl.h"
#include "mac/controls/LPaintControlScrollable.h"
#include "mac/controls/LScrollView.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PMouseEvent.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kId = 20;

// Content of a size set by the test; painting notes what it was given.
class Scrolled : public LPaintControlScrollable {
public:
    void PaintScrolled(LPaintContext& context, int& height, int& width, bool measureOnly) override
    {
        if (measureOnly) {
            ++measures;
            if (contentWidth >= 0) {
                width = contentWidth;
                height = contentHeight;
            }
            return;
        }
        painted.push_back({width, height, GetScrollOffsetX(), GetScrollOffsetY()});
        // The visible area's origin: where the content's top-left shows.
        PGCSetFillColor(context.graphicsContext, 0, 0, 1, 1);
        PGCFillRect(context.graphicsContext, PRectMake(0, 0, 4, 4));
    }
    int contentWidth = -1;
    int contentHeight = -1;
    int measures = 0;
    std::vector<std::vector<int>> painted;
};

class LScrollViewTest : public LMacWindowFixture {
protected:
    // A shown window on the screen of the scale, with a scrolling paint
    // control of 200 x 100 points at (10, 10).
    void Open(LRecordingWindow& window, Scrolled& control, bool secondScreen)
    {
        window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
        window.GetCocoaWindow()->SetFrameOrigin(PPointMake(secondScreen ? 1600 : 100, 100));
        window.InitCommon(kLCocoaDialogCenterNone, true);
        LPaintControlFlags flags;
        flags.horizontalScroller = 1;
        flags.verticalScroller = 1;
        scroll = dynamic_cast<LCustomCocoaScrollView*>(window.AddViewSurface(kId, flags));
        scroll->SetFrame(PRectMake(10, 10, 200, 100));
        control.Init(window, kId);
    }
    PClipView* Clip() const { return scroll->GetContentView(); }
    LCustomCocoaScrollView* scroll = nullptr;
};

TEST_F(LScrollViewTest, SmallContentFillsTheViewAndShowsNoScroller)
{
    LRecordingWindow window;
    Scrolled control;
    control.contentWidth = 100;
    control.contentHeight = 50;
    Open(window, control, false);
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(control.GetScrollView(), scroll);
    EXPECT_EQ(control.GetContentWidth(), 100);
    EXPECT_EQ(control.GetContentHeight(), 50);
    const PSize document = control.GetDocumentView()->GetFrame().size;
    EXPECT_EQ(document.width, 200);
    EXPECT_EQ(document.height, 100);
    EXPECT_FALSE(control.IsVScrollVisible());
    EXPECT_FALSE(control.IsHScrollVisible());
    EXPECT_TRUE(scroll->GetCornerView()->IsHidden());
    EXPECT_EQ(control.GetPageWidthPixels(), 200);

    // Measuring 0 in either dimension keeps what was there.
    control.contentWidth = 0;
    control.contentHeight = 900;
    control.Update();
    EXPECT_EQ(control.GetContentHeight(), 50);

    // Moving to a size beyond the content makes the content that size.
    control.contentWidth = 100;
    control.contentHeight = 50;
    window.MoveControlPixels(kId, 10, 10, 300, 150);
    EXPECT_EQ(control.GetContentWidth(), 300);
    EXPECT_EQ(control.GetContentHeight(), 150);
    EXPECT_EQ(control.GetWidth(), 300);
    EXPECT_EQ(scroll->GetFrame().size.width, 300);
    window.DestroyCommon();
}

TEST_F(LScrollViewTest, ScrollingAtScaleTwoWorksInPixelsAndPaintsTheVisiblePart)
{
    LRecordingWindow window;
    Scrolled control;
    control.contentWidth = 1000;
    control.contentHeight = 1000;
    Open(window, control, true);
    EXPECT_EQ(window.GetBackingScaleFactor(), 2);
    // 1000 pixels are 500 points: both scrollers and the corner show.
    EXPECT_TRUE(control.IsVScrollVisible());
    EXPECT_TRUE(control.IsHScrollVisible());
    EXPECT_FALSE(scroll->GetCornerView()->IsHidden());
    const PRect corner = scroll->GetCornerView()->GetFrame();
    EXPECT_EQ(corner.origin.x + corner.size.width, 200);
    EXPECT_EQ(corner.origin.y + corner.size.height, 100);
    EXPECT_EQ(control.GetWidthPixels(), 400 - LScrollerThicknessPixels(2));

    PViewScrollPoint(control.GetDocumentView(), PPointMake(30, 0));
    control.ScrollVerticallyToPixels(200);
    EXPECT_EQ(Clip()->GetBounds().origin.y, 100); // points
    EXPECT_EQ(Clip()->GetBounds().origin.x, 30);  // kept
    EXPECT_EQ(control.GetScrollOffsetY(), 200);
    EXPECT_EQ(control.GetScrollOffsetX(), 60);

    // Drawn: the painter sees the visible size less the scrollers, and its
    // origin is the visible area's top-left corner.
    PView* root = window.GetRootView();
    PGC* gc = PGCCreateBitmapContext(nullptr, 800, 600, 3200);
    PGCConcatCTM(gc, root->GetDrawingTransform(2));
    root->DisplayRectInContext(root->GetBounds(), gc);
    ASSERT_FALSE(control.painted.empty());
    const int thickness = LScrollerThicknessPixels(2);
    const std::vector<int>& last = control.painted.back();
    // The clip's width in pixels, less the scroller once more.
    EXPECT_EQ(last[0], int((200 - PScrollerWidth(0, PScrollerStyleLegacy)) * 2) - thickness);
    EXPECT_EQ(last[2], 60);
    EXPECT_EQ(last[3], 200);
    // The scroll view's frame begins at (10, 10) points: 20 pixels.
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 21, 21), 0xFF0000FFu);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 25, 25), 0u);
    PGCRelease(gc);
    window.DestroyCommon();
}

TEST_F(LScrollViewTest, ScrollingFollowsTheScrollersAndTheWheelSetting)
{
    LRecordingWindow window;
    Scrolled control;
    control.contentWidth = 100;
    control.contentHeight = 1000;
    Open(window, control, false);
    EXPECT_TRUE(control.IsVScrollVisible());
    EXPECT_FALSE(control.IsHScrollVisible());

    auto wheel = PRef<PMouseEvent>::Adopt(new PMouseEvent(PEventType::ScrollWheel, nullptr, PPoint{}));
    wheel->SetScrollingDeltas(0, -50, true);
    scroll->SetIgnoreScrollWheel(true);
    scroll->ScrollWheel(wheel.Get());
    EXPECT_EQ(Clip()->GetBounds().origin.y, 0);
    scroll->SetIgnoreScrollWheel(false);
    scroll->ScrollWheel(wheel.Get());
    EXPECT_EQ(Clip()->GetBounds().origin.y, 50);
    EXPECT_EQ(control.GetScrollOffsetY(), 50);

    // With both scrollers hidden the control is not told, but what shows
    // is still redrawn.
    scroll->SetHasVerticalScroller(false);
    scroll->SetHasHorizontalScroller(false);
    PView* document = control.GetDocumentView();
    document->ClearNeedsDisplay();
    Clip()->SetBoundsOrigin(PPointMake(0, 80));
    EXPECT_TRUE(document->GetNeedsDisplay());
    // The offsets the control keeps stayed at the last UpdateScroll.
    control.SetScrollOffsets(-1, -1);
    Clip()->SetBoundsOrigin(PPointMake(0, 95));
    EXPECT_EQ(control.LPaintControl::GetScrollOffsetY(), -1);
    window.DestroyCommon();
}

TEST_F(LScrollViewTest, EitherSideMayGoFirst)
{
    // The control first: scrolling afterwards tells no one.
    LRecordingWindow window;
    auto* control = new Scrolled;
    control->contentWidth = 100;
    control->contentHeight = 1000;
    Open(window, *control, false);
    LCustomCocoaScrollView* kept = scroll;
    delete control;
    EXPECT_EQ(kept->GetLlibScrollView(), nullptr);
    kept->GetContentView()->SetBoundsOrigin(PPointMake(0, 30));
    window.DestroyCommon();

    // The views first: the control finds them gone.
    LRecordingWindow second;
    Scrolled outliving;
    outliving.contentWidth = 100;
    outliving.contentHeight = 1000;
    Open(second, outliving, false);
    outliving.DestroyPaintControl();
    scroll->RemoveFromSuperview(); // its last owner
    EXPECT_EQ(outliving.GetScrollView(), nullptr);
    EXPECT_EQ(outliving.GetView(), nullptr);
    outliving.ScrollVerticallyToPixels(10);
    outliving.SetContentSize(500, 500);
    EXPECT_EQ(outliving.GetScrollOffsetY(), 0);
    second.DestroyCommon();
}

TEST_F(LScrollViewTest, InitAdoptsOnlyTheRightViewsAndViewSizeCountsTheToolbar)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
    window.InitCommon(kLCocoaDialogCenterNone, true);
    // A plain paint view under the id: the scrollable control stays inert.
    window.AddViewSurface(kId, LPaintControlFlags{});
    Scrolled control;
    control.contentWidth = 10;
    control.contentHeight = 10;
    control.Init(window, kId);
    EXPECT_EQ(control.GetScrollView(), nullptr);
    EXPECT_EQ(control.GetView(), nullptr);
    EXPECT_EQ(control.measures, 0);

    // Made over the whole root view, with a painted document of its own.
    LScrollView made;
    made.Init(window, -1, 0, 0);
    ASSERT_NE(made.GetScrollView(), nullptr);
    EXPECT_NE(dynamic_cast<LCocoaPaintControlImpl*>(made.GetDocumentView()), nullptr);
    EXPECT_EQ(made.GetScrollView()->GetLlibScrollView(), &made);
    made.GetScrollView()->SetFrame(PRectMake(0, 20, 100, 50));
    int x = -1, y = -1, w = -1, h = -1;
    made.GetViewSize(x, y, w, h);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(w, 100);
    PRef<PToolbar> toolbar = PRef<PToolbar>::Adopt(new PToolbar(40));
    window.GetCocoaWindow()->SetToolbar(toolbar.Get());
    made.GetViewSize(x, y, w, h);
    EXPECT_EQ(y, 20 + LMacWindow::GetToolbarHeightPixels(window.GetRootView()));
    EXPECT_GT(LMacWindow::GetToolbarHeightPixels(window.GetRootView()), 0);

    // Adopting a pair needs the scroll view under the root view.
    LScrollView adopted;
    adopted.Init(window, made.GetScrollView(), made.GetDocumentView());
    EXPECT_EQ(adopted.GetScrollView(), made.GetScrollView());
    LScrollView refused;
    refused.Init(window, made.GetScrollView(), window.GetRootView());
    EXPECT_EQ(refused.GetScrollView(), nullptr);
    window.DestroyCommon();
}

} // namespace
