/*
 * Checks views, clip views, scroll views and windows without a display, on a null backend that the
 * fixture installs anew for each test. Views are built into small trees, then drawn into a bitmap
 * or scrolled, and the tests read back pixels, bounds origins and visible rectangles. The helper
 * views record the draws and wheel events that reach them. Views made with new are released once
 * their parent holds them, so the raw pointers stay good only as long as the parent does.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/core/PNotificationCenter.h"
#include "platform/windows/PRunLoop.h"
#include "platform/controls/PScrollView.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

namespace {

// Fills its bounds with one colour and logs the dirty rectangles.
class FillView : public PView {
public:
    FillView(PRect frame, double red, double green, double blue) : PView(frame), m_rgb{red, green, blue} {}
    void DrawRect(PGC* gc, PRect dirty) override
    {
        // One entry is added for each draw, so the size of the log is the number of draws and a
        // view that was skipped keeps an empty one.
        dirty_.push_back(dirty);
        PGCSetFillColor(gc, m_rgb[0], m_rgb[1], m_rgb[2], 1);
        PGCFillRect(gc, GetBounds());
    }
    std::vector<PRect> dirty_;

private:
    double m_rgb[3];
};

// Counts the wheel events that arrive, to show that a subview passed one on.
struct Wheel : PView {
    void ScrollWheel(PEvent*) override { ++count; }
    int count = 0;
};

// With precise set, dy is a distance in points; without it, dy counts wheel notches. The event has
// no window and a zero location, so the tests hand it straight to a view.
PRef<PMouseEvent> WheelEvent(double dy, bool precise)
{
    auto event = PRef<PMouseEvent>::Adopt(new PMouseEvent(PEventType::ScrollWheel, nullptr, PPoint{}));
    event->SetScrollingDeltas(0, dy, precise);
    return event;
}

// Two screens side by side, the left at scale 1 and the right, from x = 1440, at scale 2. A window
// moved across that edge changes its backing scale.
class PScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PApplication::Get().Reset();
        const PScreenDescription screens[] = {
            {PRectMake(0, 0, 1440, 900), PRectMake(0, 0, 1440, 900), 1},
            {PRectMake(1440, 0, 1920, 1080), PRectMake(1440, 0, 1920, 1080), 2},
        };
        m_backend = PRef<PBackend>::Adopt(new PNullBackend(screens, 2));
        m_install = new PBackendInstallation(m_backend.Get());
    }
    void TearDown() override
    {
        // The installation ends first, while m_backend still holds the backend it points to; that
        // reference goes only with the fixture itself.
        delete m_install;
        PApplication::Get().Reset();
    }
    PRef<PBackend> m_backend;
    PBackendInstallation* m_install = nullptr;
};

TEST_F(PScrollViewTest, DrawingWalksTheTreeInFlippedPointsAtTheScale)
{
    PRef<PWindow> window = PRef<PWindow>::Adopt(new PWindow(PRectMake(100, 100, 40, 30), 0));
    PRef<PView> content = PRef<PView>::Adopt(new FillView(PRect{}, 1, 1, 1));
    window->SetContentView(content.Get());
    auto* red = new FillView(PRectMake(10, 5, 10, 10), 1, 0, 0);
    content->AddSubview(red);
    // The superview keeps its own reference, so red can still be used below while content lives.
    red->Release();
    auto* hidden = new FillView(PRectMake(0, 0, 40, 30), 0, 0, 1);
    // This view covers the whole window and is added after the red one, so if hidden views were
    // drawn, every pixel checked below would be blue.
    hidden->SetHidden(true);
    content->AddSubview(hidden);
    hidden->Release();

    // 40 by 30 points at scale 2 make 80 by 60 pixels, and four bytes a pixel make rows of 320
    // bytes.
    PGC* gc = PGCCreateBitmapContext(nullptr, 80, 60, 320);
    PGCConcatCTM(gc, content->GetDrawingTransform(2));
    content->SetNeedsDisplay(true);
    content->DisplayIfNeeded(gc);
    // The red square sits 10 points right and 5 down: 20 and 10 pixels.
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 19, 9), 0xFFFFFFFFu);
    // The square covers pixels 20 to 39 across and 10 to 29 down. The four probes are its first
    // and last pixel and the nearest ones diagonally outside, so a shift of one pixel or a missing
    // flip shows.
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 20, 10), 0xFFFF0000u);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 39, 29), 0xFFFF0000u);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 40, 30), 0xFFFFFFFFu);
    EXPECT_FALSE(content->GetNeedsDisplay());
    ASSERT_EQ(red->dirty_.size(), 1u);
    EXPECT_TRUE(hidden->dirty_.empty());

    // Only what is marked draws again: the subview alone, in its rectangle.
    red->SetNeedsDisplayInRect(PRectMake(0, 0, 5, 5));
    content->DisplayIfNeeded(gc);
    ASSERT_EQ(red->dirty_.size(), 2u);
    EXPECT_EQ(red->dirty_[1].size.width, 5);
    // The content view still has its single entry from the first pass: marking a subview does not
    // make its parent draw again.
    EXPECT_EQ(static_cast<FillView*>(content.Get())->dirty_.size(), 1u);
    PGCRelease(gc);
}

TEST_F(PScrollViewTest, BoundsOriginMovesCoordinatesAndTheVisibleRect)
{
    PRef<PWindow> window = PRef<PWindow>::Adopt(new PWindow(PRectMake(0, 0, 200, 100), 0));
    PRef<PView> content = PRef<PView>::Adopt(new PView);
    window->SetContentView(content.Get());
    auto* clip = new PClipView(PRectMake(10, 10, 100, 50));
    content->AddSubview(clip);
    clip->Release();
    auto* document = new PView(PRectMake(0, 0, 300, 400));
    clip->AddSubview(document);
    document->Release();

    clip->ScrollToPoint(PPointMake(40, 500));
    // The document is 300 wide and the clip 100, so x may go up to 200 and 40 is kept as asked.
    EXPECT_EQ(clip->GetBounds().origin.x, 40);
    EXPECT_EQ(clip->GetBounds().origin.y, 350); // 400 - 50: the document's end
    // The clip's bounds origin (40, 350) is taken off and its frame origin (10, 10) added: 40 - 40
    // + 10 = 10 and 350 - 350 + 10 = 10. The conversion back runs the same steps in reverse.
    const PPoint p = document->ConvertPointToView(PPointMake(40, 350), content.Get());
    EXPECT_DOUBLE_EQ(p.x, 10);
    EXPECT_DOUBLE_EQ(p.y, 10);
    const PPoint back = document->ConvertPointFromView(PPointMake(10, 10), content.Get());
    EXPECT_DOUBLE_EQ(back.y, 350);
    const PRect visible = document->GetVisibleRect();
    EXPECT_DOUBLE_EQ(visible.origin.x, 40);
    EXPECT_DOUBLE_EQ(visible.origin.y, 350);
    EXPECT_DOUBLE_EQ(visible.size.width, 100);
    EXPECT_DOUBLE_EQ(visible.size.height, 50);

    // Outside a window, or hidden, nothing is visible.
    PRef<PView> loose = PRef<PView>::Adopt(new PView(PRectMake(0, 0, 10, 10)));
    EXPECT_EQ(loose->GetVisibleRect().size.width, 0);
    clip->SetHidden(true);
    EXPECT_EQ(document->GetVisibleRect().size.width, 0);
}

TEST_F(PScrollViewTest, TheVisiblePartOfAScrolledDocumentDeepInTheWindowIsTheClipsBounds)
{
    PRef<PWindow> window = PRef<PWindow>::Adopt(new PWindow(PRectMake(0, 0, 400, 300), PWindowStyleTitled));
    PRef<PView> content = PRef<PView>::Adopt(new PView);
    window->SetContentView(content.Get());
    PRef<PView> box = PRef<PView>::Adopt(new PView(PRectMake(20, 30, 300, 200)));
    content->AddSubview(box.Get());
    PRef<PScrollView> scroll = PRef<PScrollView>::Adopt(new PScrollView(PRectMake(5, 5, 200, 100)));
    box->AddSubview(scroll.Get());
    PRef<PView> document = PRef<PView>::Adopt(new PView(PRectMake(0, 0, 1000, 3000)));
    scroll->SetDocumentView(document.Get());
    // Both values are within the limits, 1000 - 200 = 800 across and 3000 - 100 = 2900 down, so
    // nothing is clamped and the visible origin must be exactly this point.
    scroll->GetContentView()->ScrollToPoint(PPointMake(70, 556));
    const PRect visible = document->GetVisibleRect();
    EXPECT_DOUBLE_EQ(visible.origin.x, 70);
    EXPECT_DOUBLE_EQ(visible.origin.y, 556);
    EXPECT_DOUBLE_EQ(visible.size.width, 200);
    EXPECT_DOUBLE_EQ(visible.size.height, 100);
    // Cut by the box's bottom edge: 200 - 5 leaves 95 - 5 = 90 of 100.
    scroll->SetFrameOrigin(PPointMake(5, 110));
    // The scroll view now starts at 110 in a box 200 high, so 200 - 110 = 90 points of it show.
    EXPECT_DOUBLE_EQ(document->GetVisibleRect().size.height, 90);
}

TEST_F(PScrollViewTest, AutohidingScrollersShowOnlyForALargerDocument)
{
    PRef<PScrollView> scroll = PRef<PScrollView>::Adopt(new PScrollView(PRectMake(0, 0, 200, 100)));
    scroll->SetHasVerticalScroller(true);
    scroll->SetHasHorizontalScroller(true);
    scroll->SetAutohidesScrollers(true);
    // Exactly the size of the scroll view, the largest document that needs neither scroller.
    auto* document = new PView(PRectMake(0, 0, 200, 100));
    scroll->SetDocumentView(document);
    document->Release();
    EXPECT_TRUE(scroll->GetVerticalScroller()->IsHidden());
    EXPECT_TRUE(scroll->GetHorizontalScroller()->IsHidden());
    EXPECT_EQ(scroll->GetContentSize().width, 200);

    // Taller: the vertical scroller takes its room, which makes the width
    // too small for the document in turn.
    document->SetFrameSize(PSizeMake(200, 300));
    EXPECT_FALSE(scroll->GetVerticalScroller()->IsHidden());
    EXPECT_FALSE(scroll->GetHorizontalScroller()->IsHidden());
    // Only the vertical scroller takes width. The document is still 200 wide, which no longer
    // fits, and that is why the horizontal one shows as well.
    EXPECT_EQ(scroll->GetContentSize().width, 200 - PScrollerWidth(0, PScrollerStyleLegacy));
    // Overlay scrollers take no room.
    scroll->SetScrollerStyle(PScrollerStyleOverlay);
    EXPECT_EQ(scroll->GetContentSize().width, 200);
    // With the full 200 points back, the document fits across again and only its height still
    // needs scrolling.
    EXPECT_TRUE(scroll->GetHorizontalScroller()->IsHidden());

    // The wheel scrolls, and shrinking the document pulls the position back.
    scroll->ScrollWheel(WheelEvent(-150, true).Get());
    // A negative delta moves down the document; 150 is within the limit of 300 - 100 = 200.
    EXPECT_EQ(scroll->GetContentView()->GetBounds().origin.y, 150);
    // Two notches up: a notch is pow(page, 2/3) points, as on the desktop.
    const double page = scroll->GetContentView()->GetBounds().size.height;
    scroll->ScrollWheel(WheelEvent(2, false).Get());
    // The page is 100 points high, so a notch is about 21.5 and two of them lead from 150 to about
    // 106.9. The tolerance leaves room for a position rounded to whole points.
    EXPECT_NEAR(scroll->GetContentView()->GetBounds().origin.y, 150 - 2 * std::pow(page, 2.0 / 3.0), 0.5);
    scroll->ScrollWheel(WheelEvent(-150, true).Get());
    PViewScrollPoint(document, PPointMake(0, 40));
    // The scroll before this one moved the position well past 40, so reaching 40 means scrolling
    // back up to a point given in the document's coordinates.
    EXPECT_EQ(scroll->GetContentView()->GetBounds().origin.y, 40);
    EXPECT_EQ(PViewGetEnclosingScrollView(document), scroll.Get());
    document->SetFrameSize(PSizeMake(200, 120));
    // A document of 120 in a page of 100 can scroll by 20 at most, so the position of 40 is pulled
    // back without any scroll call.
    EXPECT_EQ(scroll->GetContentView()->GetBounds().origin.y, 20);
}

TEST_F(PScrollViewTest, WheelGoesToTheNextResponderAndHooksFire)
{
    PRef<Wheel> outer = PRef<Wheel>::Adopt(new Wheel);
    auto* inner = new PView(PRectMake(0, 0, 10, 10));
    outer->AddSubview(inner);
    inner->Release();
    // A plain view does not handle the wheel itself, so the event moves on to its superview, which
    // counts it.
    inner->ScrollWheel(WheelEvent(1, true).Get());
    EXPECT_EQ(outer->count, 1);

    // A window moved to the screen of scale 2 tells the observers once.
    PRef<PWindow> window = PRef<PWindow>::Adopt(new PWindow(PRectMake(100, 100, 100, 100), 0));
    int posts = 0;
    const uint64_t token = PNotificationCenter::GetDefault().AddObserver(
        PWindowDidChangeBackingPropertiesNotification, window.Get(),
        [](void* context, const char*, PObject*) { ++*static_cast<int*>(context); }, &posts);
    // The first move takes the window from scale 1 to scale 2. The second stays on the right
    // screen, which spans 1440 to 3360, so it must neither post again nor overwrite the previous
    // factor of 1.
    window->SetFrame(PRectMake(2000, 100, 100, 100), false);
    window->SetFrame(PRectMake(2100, 100, 100, 100), false);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(window->GetPreviousBackingScaleFactor(), 1);
    EXPECT_EQ(window->GetBackingScaleFactor(), 2);
    // The observer holds the address of the local posts, so it has to go before that variable
    // does.
    PNotificationCenter::GetDefault().RemoveObserver(token);

    // A live resize is one while it lasts.
    struct Resized : PView {
        int ended = 0;
        bool during = false;
        void ViewDidEndLiveResize() override { ++ended; }
        // Asks while the frame is changing, the only time the flag can be seen from inside the
        // resize; by the time UserResized returns, the resize is over.
        void FrameDidChange() override { during = InLiveResize(); }
    };
    PRef<Resized> content = PRef<Resized>::Adopt(new Resized);
    window->SetContentView(content.Get());
    window->UserResized(PRectMake(2100, 100, 150, 120));
    // The last frame change saw a live resize under way, so the content is resized before the end
    // is announced, and the end is announced once.
    EXPECT_TRUE(content->during);
    EXPECT_EQ(content->ended, 1);
    EXPECT_FALSE(window->InLiveResize());
}

} // namespace
