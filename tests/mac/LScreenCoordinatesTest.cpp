/*
 * Checks the conversions between pixel rectangles, whose y runs down from the primary screen's
 * top-left corner, and point rectangles, whose y runs up from its bottom-left corner. Each test
 * first installs a made-up set of screens, then compares the converted rectangles, the screen
 * reported and the values of the monitor and toolbar helpers with numbers worked out by hand. The
 * helpers take no screen list as an argument, so the installation object has to stay alive for the
 * whole test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mac/windows/LMonitorInfo.h"
#include "mac/windows/LScreenCoordinates.h"
#include "mac/menus/LToolBar.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

namespace {

// A configuration of injected screens installed for one test.
class Screens {
public:
    explicit Screens(const std::vector<PScreenDescription>& screens)
        : m_backend(PRef<PBackend>::Adopt(new PNullBackend(screens.data(), screens.size()))),
          m_install(m_backend.Get())
    {
    }
    // The index follows the order of the descriptions, with 0 as the primary in these tests. Tests
    // compare the returned pointers by identity, so a lookup has to yield the backend's own screen
    // object and not an equal one.
    PScreen* operator[](unsigned long i) const { return m_backend->GetScreen(i); }

private:
    // Must stay declared before m_install: members are initialised in this order, and m_install is
    // built from m_backend.Get(). Destruction runs in reverse, so the installation ends while this
    // reference still holds the backend.
    PRef<PBackend> m_backend;
    PBackendInstallation m_install;
};

// Uses one rectangle for both the full and the visible frame. A test that needs the two to differ
// has to build its descriptions itself, as the monitor rectangle test does.
PScreenDescription Screen(double x, double y, double w, double h, double scale)
{
    return PScreenDescription{PRectMake(x, y, w, h), PRectMake(x, y, w, h), scale};
}

void ExpectRect(const PRect& r, double x, double y, double w, double h)
{
    EXPECT_DOUBLE_EQ(r.origin.x, x);
    EXPECT_DOUBLE_EQ(r.origin.y, y);
    EXPECT_DOUBLE_EQ(r.size.width, w);
    EXPECT_DOUBLE_EQ(r.size.height, h);
}

// The primary at scale 2 (1440 x 900 points is 2880 x 1800 pixels), a screen
// right of it, one below it and one left of it (sharing its origin).
std::vector<PScreenDescription> FourScreens()
{
    return {Screen(0, 0, 1440, 900, 2), Screen(1440, 0, 1920, 1080, 1), Screen(0, -1080, 1920, 1080, 1),
            Screen(-1280, 100, 1280, 800, 1)};
}

TEST(LScreenCoordinates, ScreensAreArrangedAroundThePrimary)
{
    Screens screens(FourScreens());
    EXPECT_EQ(LScreenGetPrimary(), screens[0]);
    EXPECT_EQ(LScreenGetArrangement(screens[0]), LScreenArrangement::Primary);
    EXPECT_EQ(LScreenGetArrangement(screens[1]), LScreenArrangement::RightOfPrimary);
    EXPECT_EQ(LScreenGetArrangement(screens[2]), LScreenArrangement::BelowPrimary);
    EXPECT_EQ(LScreenGetArrangement(screens[3]), LScreenArrangement::SharesPrimaryOrigin);
}

TEST(LScreenCoordinates, PixelRectanglesFindTheirScreen)
{
    Screens screens(FourScreens());
    struct Case {
        PRect pixels;
        unsigned long screen;
        PRect points;
    };
    const Case cases[] = {
        // Primary: halved and flipped against its 900 points.
        {PRectMake(200, 100, 400, 200), 0, PRectMake(100, 750, 200, 100)},
        // Right of the primary: pixel x starts at 2880 there.
        {PRectMake(2880, 0, 100, 50), 1, PRectMake(1440, 850, 100, 50)},
        {PRectMake(3000, 300, 100, 50), 1, PRectMake(1560, 550, 100, 50)},
        // Below the primary: pixel y starts at 1800 there.
        {PRectMake(100, 1800, 100, 50), 2, PRectMake(100, -50, 100, 50)},
        {PRectMake(100, 1900, 10, 10), 2, PRectMake(100, -110, 10, 10)},
        // Left of the primary: its own scale, the primary's origin.
        {PRectMake(-500, 200, 100, 100), 3, PRectMake(-500, 600, 100, 100)},
    };
    // For the pixel rectangle (3000, 300, 100, 50), x lies 120 pixels into the right screen,
    // giving 1440 + 120 = 1560. The y becomes 900 - 300 - 50 = 550, because a point rectangle's
    // origin is its bottom edge.
    for (const Case& c : cases) {
        PScreen* found = nullptr;
        const PRect points = LScreenRectPixelsToPoints(c.pixels, &found);
        SCOPED_TRACE(c.screen);
        EXPECT_EQ(found, screens[c.screen]);
        ExpectRect(points, c.points.origin.x, c.points.origin.y, c.points.size.width, c.points.size.height);
        // And back, on the screen given and on the screen of its origin.
        const PRect back = LScreenRectPointsToPixels(points, found);
        ExpectRect(back, c.pixels.origin.x, c.pixels.origin.y, c.pixels.size.width, c.pixels.size.height);
        // With no screen passed, the lookup goes by the origin of the point rectangle, so each
        // case must have its bottom-left corner inside the expected screen.
        const PRect found2 = LScreenRectPointsToPixels(points, nullptr);
        ExpectRect(found2, c.pixels.origin.x, c.pixels.origin.y, c.pixels.size.width, c.pixels.size.height);
    }
}

TEST(LScreenCoordinates, PointsToPixelsForEachKindOfScreen)
{
    Screens screens(FourScreens());
    // The visible frame of each screen as pixels.
    ExpectRect(LScreenRectPointsToPixels(screens[0]->GetFrame(), screens[0]), 0, 0, 2880, 1800);
    // The screen is 1080 points high against the primary's 900, with bottoms level, so its top
    // lies at 900 - 1080 = -180. Its left edge is 1440 points at the primary's scale, 2880 pixels.
    ExpectRect(LScreenRectPointsToPixels(screens[1]->GetFrame(), screens[1]), 2880, -180, 1920, 1080);
    ExpectRect(LScreenRectPointsToPixels(screens[2]->GetFrame(), screens[2]), 0, 1800, 1920, 1080);
    ExpectRect(LScreenRectPointsToPixels(screens[3]->GetFrame(), screens[3]), -1280, 0, 1280, 800);
    // Without a screen: the one that holds the origin, else the primary.
    ExpectRect(LScreenRectPointsToPixels(PRectMake(1500, 100, 10, 10), nullptr), 2940, 790, 10, 10);
    // The primary's scale applies to the size too: y is (900 - 5000 - 10) * 2 = -8220, and 10
    // points become 20 pixels.
    ExpectRect(LScreenRectPointsToPixels(PRectMake(5000, 5000, 10, 10), nullptr), 10000, -8220, 20, 20);
}

TEST(LScreenCoordinates, TheLargestIntersectionWinsStrictly)
{
    // The primary at scale 1 and a screen right of it at scale 2.
    Screens screens({Screen(0, 0, 1440, 900, 1), Screen(1440, 0, 1920, 1080, 2)});
    PScreen* found = nullptr;
    // 20 x 100 points on the primary against 90 x 50 on the right screen.
    PRect points = LScreenRectPixelsToPoints(PRectMake(1420, 100, 200, 100), &found);
    EXPECT_EQ(found, screens[1]);
    // x is 1440 + (1420 - 1440) / 2 = 1430 and y is 900 - 50 - 50 = 800. The areas compared are
    // 2000 and 4500 square points.
    ExpectRect(points, 1430, 800, 100, 50);
    // 40 x 100 against 80 x 50: a tie keeps the primary.
    points = LScreenRectPixelsToPoints(PRectMake(1400, 100, 200, 100), &found);
    EXPECT_EQ(found, screens[0]);
    // Both areas are 4000 square points. Letting a later screen win on equality would give (1420,
    // 800, 100, 50) here.
    ExpectRect(points, 1400, 700, 200, 100);
}

TEST(LScreenCoordinates, ARectangleOnNoScreenGoesThroughThePrimary)
{
    Screens screens(FourScreens());
    PScreen* found = nullptr;
    const PRect points = LScreenRectPixelsToPoints(PRectMake(-9000, -9000, 1, 1), &found);
    EXPECT_EQ(found, screens[0]);
    // y is 900 + 4500 - 0.5: the rectangle's height is subtracted to reach its bottom edge. The
    // single point below has no height and so lands on 5400.
    ExpectRect(points, -4500, 5399.5, 0.5, 0.5);
    PPoint topLeft;
    ASSERT_TRUE(LScreenPointPixelsToPoints(-9000, -9000, topLeft, &found));
    EXPECT_EQ(found, screens[0]);
    EXPECT_DOUBLE_EQ(topLeft.x, -4500);
    EXPECT_DOUBLE_EQ(topLeft.y, 5400);
}

TEST(LScreenCoordinates, OneScreenAlwaysAnswersWithIt)
{
    Screens screens({Screen(0, 0, 1440, 900, 1)});
    PScreen* found = nullptr;
    ExpectRect(LScreenRectPixelsToPoints(PRectMake(5000, 100, 10, 10), &found), 5000, 790, 10, 10);
    EXPECT_EQ(found, screens[0]);
}

TEST(LScreenCoordinates, NoScreensGiveZero)
{
    Screens screens({});
    // A non-null marker that is never dereferenced; it shows that the call itself writes null when
    // there is no screen.
    PScreen* found = reinterpret_cast<PScreen*>(1);
    ExpectRect(LScreenRectPixelsToPoints(PRectMake(10, 10, 10, 10), &found), 0, 0, 0, 0);
    EXPECT_EQ(found, nullptr);
    ExpectRect(LScreenRectPointsToPixels(PRectMake(10, 10, 10, 10), nullptr), 0, 0, 0, 0);
    // Starts away from zero so that the check below proves the output is cleared even though the
    // call returns false.
    PPoint point{5, 5};
    EXPECT_FALSE(LScreenPointPixelsToPoints(10, 10, point, nullptr));
    EXPECT_EQ(point.x, 0);
    LRectangle monitor{1, 2, 3, 4};
    LMonitorInfo::GetMonitorRect(nullptr, monitor);
    // The bitwise OR is zero only when all four edges are zero.
    EXPECT_EQ(monitor.left | monitor.top | monitor.right | monitor.bottom, 0);
    EXPECT_EQ(LScreenGetScale(nullptr), 1);
}

TEST(LScreenCoordinates, OtherScreensUseTheirOwnScaleAlignedOutwards)
{
    // Left of a scale-1 primary, at scale 2: half pixels become whole ones.
    Screens screens({Screen(0, 0, 1440, 900, 1), Screen(-1280, 0, 1280, 800, 2)});
    PScreen* found = nullptr;
    const PRect points = LScreenRectPixelsToPoints(PRectMake(-501, 201, 3, 3), &found);
    EXPECT_EQ(found, screens[1]);
    ExpectRect(points, -250.5, 798, 1.5, 1.5);
    // At scale 2 the grid step is half a point: the near edge 0.3 moves down to 0 and the far edge
    // 1.3 up to 1.5.
    ExpectRect(LScreenAlignRectOutwards(PRectMake(0.3, 0.3, 1, 1), 2), 0, 0, 1.5, 1.5);
}

TEST(LScreenCoordinates, MonitorRectIsTheVisibleFrameOfTheWindowsScreen)
{
    const std::vector<PScreenDescription> descriptions = {
        {PRectMake(0, 0, 1440, 900), PRectMake(0, 0, 1440, 875), 2},
        {PRectMake(1440, 0, 1920, 1080), PRectMake(1440, 40, 1920, 1040), 1},
    };
    Screens screens(descriptions);
    // The application object is shared through Get(), so it is reset before the windows are made
    // and again at the end, while the screens are still installed.
    PApplication::Get().Reset();
    struct Case {
        PRect content;
        LRectangle expected;
    };
    const Case cases[] = {
        {PRectMake(100, 100, 400, 300), {0, 50, 2880, 1800}},
        {PRectMake(2000, 100, 400, 300), {2880, -180, 4800, 860}},
        // A frame kept from a monitor that is gone: the primary's.
        {PRectMake(9000, 9000, 400, 300), {0, 50, 2880, 1800}},
    };
    // The first visible frame ends 25 points below the primary's top, hence top = 25 * 2 = 50. On
    // the second screen the edges are 900 - 1080 = -180 and 900 - 40 = 860.
    for (const Case& c : cases) {
        PRef<PWindow> window = PRef<PWindow>::Adopt(new PWindow(c.content, PWindowStyleTitled));
        PRef<PView> content = PRef<PView>::Adopt(new PView);
        window->SetContentView(content.Get());
        LRectangle r;
        LMonitorInfo::GetMonitorRect(content.Get(), r);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
        window->Close();
    }
    PApplication::Get().Reset();
}

TEST(LScreenCoordinates, ToolBarHeightIsTheBandAboveTheContentView)
{
    Screens screens({Screen(0, 0, 1440, 900, 2)});
    PApplication::Get().Reset();
    PRef<PWindow> window = PRef<PWindow>::Adopt(new PWindow(PRectMake(100, 100, 400, 300), PWindowStyleTitled));
    PRef<PView> content = PRef<PView>::Adopt(new PView);
    window->SetContentView(content.Get());
    PRef<PView> child = PRef<PView>::Adopt(new PView(PRectMake(0, 0, 10, 10)));
    content->AddSubview(child.Get());
    EXPECT_EQ(LToolBar::GetToolBarHeight(content.Get()), 0);
    // The half point matters: 38.5 * 2 is 77, while cutting to a whole number before scaling would
    // give 76.
    PRef<PToolbar> toolbar = PRef<PToolbar>::Adopt(new PToolbar(38.5));
    window->SetToolbar(toolbar.Get());
    EXPECT_EQ(LToolBar::GetToolBarHeight(content.Get()), 77);
    // The child sits in the same window, yet the band is reported for the content view and not for
    // a view inside it.
    EXPECT_EQ(LToolBar::GetToolBarHeight(child.Get()), 0);
    EXPECT_EQ(LToolBar::GetToolBarHeight(nullptr), 0);
    // The toolbar stays attached but hidden, so the height has to follow what is shown.
    window->ToggleToolbarShown();
    EXPECT_EQ(LToolBar::GetToolBarHeight(content.Get()), 0);
    window->Close();
    PApplication::Get().Reset();
}

} // namespace
