/*
 * Checks how screens given in points, with y running upwards, become pixel rectangles with y
 * running downwards, and how a window's relayout fits its frame before laying out its controls.
 * The screen tests install a backend with made-up screens for one scope and ask for rectangles by
 * index, where 0 is the union and 1 is the first screen. The relayout test uses a real fixture
 * window and follows it from before its initialisation until after its destruction.
 */
#include "tests/support/LMacWindowFixture.h"

#include <vector>

#include "mac/windows/LMonitorInfo.h"
#include "mac/windows/LResizable.h"

namespace {

PScreenDescription Screen(double x, double y, double w, double h, double scale)
{
    return PScreenDescription{PRectMake(x, y, w, h), PRectMake(x, y, w, h), scale};
}

// Starts from sevens, so zeros in the result prove that an index without a screen was answered by
// clearing the rectangle.
LRectangle MonitorRect(int index)
{
    LRectangle r{7, 7, 7, 7};
    LMonitorInfo::GetMonitorRect(index, r);
    return r;
}

void ExpectRect(const LRectangle& r, int left, int top, int right, int bottom)
{
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

// Screens of one test, installed for its duration.
class ScreenSet {
public:
    explicit ScreenSet(const std::vector<PScreenDescription>& screens)
        : m_backend(PRef<PBackend>::Adopt(new PNullBackend(screens.data(), screens.size()))),
          m_install(m_backend.Get())
    {
    }

private:
    // Declared before the installation, so it is built first and destroyed last; the installation
    // never outlasts its backend.
    PRef<PBackend> m_backend;
    PBackendInstallation m_install;
};

} // namespace

TEST(LMonitorInfo, ScreensByIndex)
{
    {
        ScreenSet screens({Screen(0, 0, 1440, 900, 2)});
        ExpectRect(MonitorRect(0), 0, 0, 2880, 1800);
        ExpectRect(MonitorRect(1), 0, 0, 2880, 1800);
        ExpectRect(MonitorRect(2), 0, 0, 0, 0);
        ExpectRect(MonitorRect(-1), 0, 0, 0, 0);
    }
    {
        // Right of the primary, and below it.
        ScreenSet screens({Screen(0, 0, 1440, 900, 2), Screen(1440, 0, 1920, 1080, 1),
                           Screen(0, -768, 1024, 768, 1)});
        // Distances right of and below the primary use the primary's scale, and the 180 points
        // above it the screen's own: left 1440 * 2 = 2880, top (900 - 1080) * 1 = -180. The third
        // screen starts 900 points down, at 1800.
        ExpectRect(MonitorRect(2), 2880, -180, 4800, 900);
        ExpectRect(MonitorRect(3), 0, 1800, 1024, 2568);
        ExpectRect(MonitorRect(0), 0, -180, 4800, 2568);
        ExpectRect(MonitorRect(4), 0, 0, 0, 0);
    }
    {
        ScreenSet none({});
        ExpectRect(MonitorRect(0), 0, 0, 0, 0);
    }
}

TEST(LMonitorInfo, TheUnionLeavesMirroredScreensOut)
{
    // The third screen shows the second's picture at a finer scale.
    ScreenSet screens({Screen(0, 0, 1440, 900, 1), Screen(1440, 0, 1920, 1080, 1), Screen(1440, 0, 1920, 1080, 2)});
    ExpectRect(MonitorRect(3), 1440, -360, 5280, 1800);
    // The union covers the first two screens: right is 1440 + 1920 = 3360 and top is -180. With
    // the mirrored one it would reach 5280.
    ExpectRect(MonitorRect(0), 0, -180, 3360, 900);
}

namespace {

// Records the client sizes it is asked to lay out for, and whether the
// window's relayout flag was down meanwhile.
class RecordingResizable : public LResizable {
public:
    bool LayoutControls(int w, int h) override
    {
        sizes.push_back({w, h});
        // The flag is read during the call because it is up again afterwards. The member starts as
        // true, so false proves that a layout ran.
        flagDuringLayout = window && window->GetRelayoutFlag();
        return answer;
    }
    LMacWindow* window = nullptr;
    std::vector<std::pair<int, int>> sizes;
    bool flagDuringLayout = true;
    bool answer = true;
};

} // namespace

class LResizableRelayoutTest : public LMacWindowFixture {};

TEST_F(LResizableRelayoutTest, RelayoutFitsTheFrameAndLaysOutForTheClientSize)
{
    LRecordingWindow window;
    RecordingResizable resizable;
    resizable.window = &window;
    window.CreateCocoaWindow(600, 400, PWindowStyleTitled | PWindowStyleResizable, false, nullptr);

    // Still creating its controls: nothing happens.
    EXPECT_FALSE(resizable.RelayoutControls(window));
    EXPECT_TRUE(resizable.sizes.empty());

    window.InitCommon(kLCocoaDialogCenterScreen, true);
    Drain();
    PWindow* platform = window.GetCocoaWindow();
    // Hanging over the top of the primary's visible frame, off the pixel grid.
    platform->SetFrame(PRectMake(100.25, 700, 600, 400), false);
    // The frame's top is at 700 + 400 = 1100, so it has to come down by at least 225 to end at 875
    // or lower. The x of 100.25 moves to the whole pixel 101.
    EXPECT_TRUE(resizable.RelayoutControls(window));
    const PRect f = platform->GetFrame();
    EXPECT_LE(f.origin.y + f.size.height, 875);
    EXPECT_EQ(f.origin.x, 101);
    ASSERT_EQ(resizable.sizes.size(), 1u);
    int w = 0, h = 0;
    window.GetClientSize(w, h);
    EXPECT_EQ(resizable.sizes[0], std::make_pair(w, h));
    EXPECT_FALSE(resizable.flagDuringLayout);
    EXPECT_TRUE(window.GetRelayoutFlag());

    resizable.answer = false;
    // The answer of LayoutControls is passed back to the caller.
    EXPECT_FALSE(resizable.RelayoutControls(window));

    window.DestroyCommon();
    EXPECT_FALSE(resizable.RelayoutControls(window));
    // Two layouts ran, one for each answer; the calls before initialisation and after destruction
    // added none.
    EXPECT_EQ(resizable.sizes.size(), 2u);
}
