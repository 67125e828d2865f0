/*
 * Puts a colour swatch and a colour picker into a recording window and checks their pixels, click
 * reports and cursor. Mouse input goes straight to the control's Ev methods, while painting is
 * read back from a bitmap context. A click on the picker does not return until the colour panel
 * has closed, so a test queues its answer on the main run loop before it clicks. Each test gets
 * its view from Open and ends with DestroyCommon.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "library/widgets/LColorSwatch.h"
#include "mac/drawing/LGuiCursor.h"
#include "platform/controls/PColorPanel.h"
#include "platform/windows/PCursor.h"
#include "platform/drawing/PGC.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kId = 20;

class Step : public PRunLoopTask {
public:
    explicit Step(std::function<void()> work) : m_work(std::move(work)) {}
    void Run() override { m_work(); }

private:
    std::function<void()> m_work;
};

// Keeps the view and point of each report, so a test can check how many clicks came through as
// well as where they landed.
struct Clicks : LColorSwatchClickHandler {
    void EvColorSwatchClicked(PView* view, int x, int y) override { points.push_back({view, x, y}); }
    struct Click {
        PView* view;
        int x, y;
    };
    std::vector<Click> points;
};

struct Changes : LColorPickerChangeListener {
    void EvColorPickerChanged(PView* view) override { views.push_back(view); }
    std::vector<PView*> views;
};

class LColorSwatchTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        Loop()->SetEventTarget(PApplicationEventTarget());
    }
    void TearDown() override
    {
        Loop()->SetEventTarget(nullptr);
        // The panel is reached through GetShared, and the picker test leaves green in it;
        // releasing it here keeps that colour out of a later test.
        PColorPanel::ReleaseShared();
        LMacWindowFixture::TearDown();
    }
    // The control's view at (10, 10) points, 20 x 20.
    PView* Open(LRecordingWindow& window, LColorSwatch& swatch)
    {
        window.CreateCocoaWindow(200, 100, kTitled, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterNone, true);
        // Init is given the window and an id rather than a view, so the paint control is added
        // under that id first.
        PView* view = window.AddPaintControl(kId);
        swatch.Init(window, kId);
        view->SetFrame(PRectMake(10, 10, 20, 20));
        Drain();
        return view;
    }
    // Call this before the click that opens the panel: the click blocks, and the queued work runs
    // from the loop while it is still in progress. Work that captures test locals by reference has
    // to run before the test body ends.
    void During(std::function<void()> work)
    {
        PRef<Step> step = PRef<Step>::Adopt(new Step(std::move(work)));
        PRunLoopGetMain().Post(step.Get(), PRunLoopPostDelayed);
    }
    static void Click(LColorSwatch& swatch, int x, int y)
    {
        swatch.EvLButtonDown(x, y);
        swatch.EvLButtonUp(x, y);
    }
    static uint32_t Pixel(PGC* gc, int x, int y) { return PGCBitmapContextGetPixel(gc, x, y); }
};

} // namespace

TEST_F(LColorSwatchTest, PaintsTheColourInsideATwoPixelLightGreyBorder)
{
    PRect outer{}, inner{};
    // One-point strokes are centred on half points. In a 20-point control the outer one at 0.5
    // fills pixel 0 and the inner one at 1.5 fills pixel 1, giving sizes of 20 - 1 = 19 and 20 - 3
    // = 17.
    LColorSwatch::GetBorderRects(20, 20, outer, inner);
    EXPECT_DOUBLE_EQ(outer.origin.x, 0.5);
    EXPECT_DOUBLE_EQ(outer.size.width, 19);
    EXPECT_DOUBLE_EQ(inner.origin.y, 1.5);
    EXPECT_DOUBLE_EQ(inner.size.height, 17);
    // A control narrower than its border still strokes inside itself.
    LColorSwatch::GetBorderRects(1, 2, outer, inner);
    EXPECT_DOUBLE_EQ(outer.size.width, 0);
    EXPECT_DOUBLE_EQ(inner.origin.x, 0.5);

    LRecordingWindow window;
    LColorSwatch swatch(LGuiColor{0xFF00, 0, 0});
    PView* view = Open(window, swatch);
    EXPECT_EQ(swatch.GetBorderColor().red, 0xAA00);
    PGC* gc = DrawContent(window);
    // The view starts at 10, so 10 and 11 are border, 12 to 27 are colour, and 28 and 29 are
    // border again. The 16-bit channel 0xAA00 shows up as its high byte, 0xAA.
    EXPECT_EQ(Pixel(gc, 10, 10), 0xFFAAAAAAu);
    EXPECT_EQ(Pixel(gc, 11, 28), 0xFFAAAAAAu);
    EXPECT_EQ(Pixel(gc, 12, 12), 0xFFFF0000u);
    EXPECT_EQ(Pixel(gc, 27, 27), 0xFFFF0000u);
    EXPECT_EQ(Pixel(gc, 29, 29), 0xFFAAAAAAu);
    PGCRelease(gc);

    // Disabled: the control background, fully opaque, the border kept.
    view->SetEnabled(false);
    gc = DrawContent(window);
    EXPECT_EQ(Pixel(gc, 15, 15), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(gc, 10, 10), 0xFFAAAAAAu);
    PGCRelease(gc);
    window.DestroyCommon();
}

TEST_F(LColorSwatchTest, AClickIsReportedOnlyWhenReleasedInsideUnderCapture)
{
    LRecordingWindow window;
    LColorSwatch swatch(LGuiColor{});
    PView* view = Open(window, swatch);
    Click(swatch, 5, 6); // no handler yet
    Clicks clicks;
    swatch.SetClickHandler(&clicks);
    Click(swatch, 5, 6);
    swatch.EvLButtonUp(5, 6); // not captured any more
    swatch.EvLButtonDown(5, 6);
    // The view is 20 wide, so x = 20 is the first column outside it. The release still ends the
    // capture but reports nothing.
    swatch.EvLButtonUp(20, 6); // released outside
    EXPECT_FALSE(swatch.IsCaptured());
    Click(swatch, 0, 19);
    // Two of the five tries count: the first full click after the handler was set, and the one at
    // (0, 19), which lies on the last row still inside.
    ASSERT_EQ(clicks.points.size(), 2u);
    EXPECT_EQ(clicks.points[0].view, view);
    EXPECT_EQ(clicks.points[0].x, 5);
    EXPECT_EQ(clicks.points[1].y, 19);

    swatch.EvMouseMove(3, 3);
    EXPECT_EQ(PCursorGetCurrent(LGuiCursor::GetBackend()), PCursorGetPointingHand());
    swatch.EvMouseOut();
    EXPECT_EQ(PCursorGetCurrent(LGuiCursor::GetBackend()), PCursorGetArrow());
    window.DestroyCommon();
}

TEST_F(LColorSwatchTest, APickerTakesTheChosenColourAndTellsItsListener)
{
    LRecordingWindow window;
    LColorPickerControl picker(LGuiColor{0x8000, 0x8000, 0x8000});
    PView* view = Open(window, picker);
    // The picker is its own click handler, so it opens the panel under the same press and release
    // rules as the plain swatch.
    EXPECT_EQ(picker.GetClickHandler(), &picker);
    Changes changes;
    picker.SetChangeListener(&changes);

    // Closed unchanged: nothing chosen.
    bool opened = false;
    During([&] {
        opened = true;
        PColorPanel* panel = PColorPanel::GetShared();
        // The panel starts from the picker's colour, taken at 8 bits: the high byte of 0x8000 is
        // 128, hence 128 / 255.
        EXPECT_NEAR(panel->GetColor().red, 128 / 255.0, 1e-6);
        panel->PerformClose();
    });
    Click(picker, 4, 4);
    EXPECT_TRUE(opened);
    EXPECT_EQ(picker.GetColor().red, 0x8000);
    EXPECT_TRUE(changes.views.empty());

    During([&] {
        PColorPanel* panel = PColorPanel::GetShared();
        panel->SetColor(PColor{0, 1, 0, 1});
        panel->PerformClose();
    });
    Click(picker, 4, 4);
    // Comparing the high bytes leaves the low byte of each 16-bit channel open, so the check does
    // not depend on how the panel's fractions are widened.
    EXPECT_EQ(picker.GetColor().red >> 8, 0);
    EXPECT_EQ(picker.GetColor().green >> 8, 255);
    EXPECT_EQ(changes.views, std::vector<PView*>{view});
    PGC* gc = DrawContent(window);
    EXPECT_EQ(Pixel(gc, 15, 15), 0xFF00FF00u);
    PGCRelease(gc);

    // Disabled, or pressed inside and released outside: nothing opens.
    opened = false;
    During([&] { opened = true; });
    picker.EvLButtonDown(4, 4);
    picker.EvLButtonUp(4, 40);
    view->SetEnabled(false);
    Click(picker, 4, 4);
    // Runs the step queued above while the local it captured by reference still exists.
    Drain();
    EXPECT_EQ(changes.views.size(), 1u);
    EXPECT_EQ(PApplication::Get().GetModalWindow(), nullptr);
    window.DestroyCommon();
}
