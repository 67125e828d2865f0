/*
 * Checks how windows turn pixel sizes and positions into platform frames and back, and how these
 * are kept in the settings. A test calls Install with its screens and then makes its windows.
 * Positions are pixels counted down from the primary screen's top left, while platform frames are
 * points counted up from its bottom left, with the scale of the screen concerned between them.
 * TearDown destroys the windows before the run loop and the backend they work on.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "library/core/LSettings.h"
#include "mac/dialogs/LEmbeddedWindowScrollPart.h"
#include "mac/windows/LMacWindow.h"
#include "mac/windows/LScreenCoordinates.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"
#include "tests/support/ScratchHome.h"

namespace {

constexpr unsigned kTitledResizable = PWindowStyleTitled | PWindowStyleClosable | PWindowStyleResizable;

// Window objects on injected screens, with settings in a scratch home.
class LMacWindowGeometry : public ::testing::Test {
protected:
    // Has to run once in a test, before the first window is made. It is not part of SetUp, as the
    // screens differ from test to test.
    void Install(const std::vector<PScreenDescription>& screens)
    {
        m_backend = PRef<PBackend>::Adopt(new PNullBackend(screens.data(), screens.size()));
        m_install = new PBackendInstallation(m_backend.Get());
        m_loop = new PRunLoopInstallation(m_backend->GetRunLoop());
    }
    void SetUp() override
    {
        // Stops the test before it could store settings without a scratch home.
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        // The application object is shared by the whole process, so what an earlier test left in
        // it is dropped here, and again in TearDown.
        PApplication::Get().Reset();
    }
    void TearDown() override
    {
        for (LMacWindow* window : m_windows) {
            window->DestroyCommon();
            delete window;
        }
        // Both pointers are still null if a test did not call Install, and deleting null does
        // nothing.
        delete m_loop;
        delete m_install;
        PApplication::Get().Reset();
        m_scratch.Restore();
    }
    // The size is in pixels: 800 by 600 on a screen of scale 2 makes 400 by 300 points. The
    // fixture keeps the window and deletes it in TearDown, so a test must not.
    LMacWindow* MakeWindow(int w, int h, unsigned style = kTitledResizable)
    {
        auto* window = new LMacWindow;
        window->CreateCocoaWindow(w, h, style, false, nullptr);
        m_windows.push_back(window);
        return window;
    }
    // Tells a key that is absent, nullopt, from one that holds an empty text.
    static std::optional<std::string> Stored(const char* section, const char* name)
    {
        char buffer[260];
        if (!LUserSettingGetString(section, name, "", buffer))
            return std::nullopt;
        return std::string(buffer);
    }
    static void Position(const LMacWindow* window, int& x, int& y) { window->GetWindowPosition(x, y); }

    testsupport::ScratchHome m_scratch{"LMacWindowGeometryTest."};
    PRef<PBackend> m_backend;
    PBackendInstallation* m_install = nullptr;
    PRunLoopInstallation* m_loop = nullptr;
    std::vector<LMacWindow*> m_windows;
};

PScreenDescription Screen(PRect frame, PRect visible, double scale)
{
    return PScreenDescription{frame, visible, scale};
}

// The primary at scale 2 with a 25-point menu bar, a screen right of it.
std::vector<PScreenDescription> TwoScreens()
{
    // With y counted up, cutting the visible height from 900 to 875 takes the menu bar off the
    // top. The second screen stands on the same bottom line, so its top is 180 points above the
    // primary's.
    return {Screen(PRectMake(0, 0, 1440, 900), PRectMake(0, 0, 1440, 875), 2),
            Screen(PRectMake(1440, 0, 1920, 1080), PRectMake(1440, 0, 1920, 1080), 1)};
}

TEST_F(LMacWindowGeometry, SizesFollowTheBackingScale)
{
    Install(TwoScreens());
    LMacWindow* window = MakeWindow(800, 600);
    EXPECT_EQ(window->GetBackingScaleFactor(), 2);
    // Null gives 2 as well, the primary screen's scale.
    EXPECT_EQ(LMacWindow::GetBackingScaleFactor(nullptr), 2);
    EXPECT_EQ(window->GetCommandButtonWidthPixels(), 200);
    int w = 0, h = 0;
    window->GetClientSize(w, h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    window->GetWindowSize(w, h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 656); // the 28-point title bar is part of the frame
    LMacWindow::GetWindowSize(window->GetRootView(), w, h);
    EXPECT_EQ(h, 656);
    EXPECT_EQ(LMacWindow::GetTitleBarHeightPixels(window->GetRootView()), 56);
    EXPECT_EQ(LMacWindow::GetTitleBarHeightPixels(nullptr), 0);

    // On the second screen everything is at scale 1.
    window->MoveWindowPixels(3000, 100);
    // Pixel 3000 is 120 past the second screen's start at 2880, so the frame begins at point 1560,
    // wholly on that screen.
    EXPECT_EQ(window->GetBackingScaleFactor(), 1);
    EXPECT_EQ(window->GetCommandButtonWidthPixels(), 100);
    EXPECT_EQ(LMacWindow::GetTitleBarHeightPixels(window->GetRootView()), 28);
}

// A window object that a test turns into a panel inside its own window.
class LPanelWindow : public LMacWindow {
public:
    // Null makes it a window of its own again.
    void MakeEmbedded(LEmbeddedWindowScrollPart* part, bool scrolls)
    {
        // With a part set, the window's size comes from its root view, or from the part's scroll
        // view when scrolls is true.
        m_realWindow = part == nullptr;
        m_embeddedScrollPart = part;
        m_scrollVertical = scrolls;
    }
};

TEST_F(LMacWindowGeometry, PanelsMeasureTheirOwnViews)
{
    Install(TwoScreens());
    auto* panel = new LPanelWindow;
    panel->CreateCocoaWindow(600, 400, kTitledResizable, false, nullptr);
    m_windows.push_back(panel);
    PRef<LCustomCocoaScrollView> scrollView =
        PRef<LCustomCocoaScrollView>::Adopt(new LCustomCocoaScrollView(PRectMake(0, 0, 120.3, 80.2)));
    // A local that ends with the test, while the panel lives on until TearDown, so the panel has
    // to let go of it before the test returns.
    LEmbeddedWindowScrollPart part;
    part.SetScrollView(scrollView.Get());
    panel->MakeEmbedded(&part, false);
    panel->GetRootView()->SetFrameSize(PSizeMake(100.8, 50.3));
    int w = 0, h = 0;
    panel->GetWindowSize(w, h);
    // 100.8 * 2 = 201.6 becomes 201, and 50.3 * 2 = 100.6 becomes 100.
    EXPECT_EQ(w, 201); // bounds truncated
    EXPECT_EQ(h, 100);
    EXPECT_EQ(LMacWindow::GetTitleBarHeightPixels(panel->GetRootView()), 0);
    panel->MakeEmbedded(&part, true);
    panel->GetWindowSize(w, h);
    // 120.3 * 2 = 240.6 becomes 241, and 80.2 * 2 = 160.4 becomes 160.
    EXPECT_EQ(w, 241); // the scroll view, rounded
    EXPECT_EQ(h, 160);
    panel->MakeEmbedded(nullptr, false); // a real window again for the tear-down
}

TEST_F(LMacWindowGeometry, ClientSizesCountTheToolbarAndTheStatusBar)
{
    Install({Screen(PRectMake(0, 0, 1440, 900), PRectMake(0, 0, 1440, 900), 1.5)});
    LMacWindow* window = MakeWindow(600, 450); // 400 x 300 points
    // The toolbar's 38 points are 57 pixels at scale 1.5. They leave 300 - 38 = 262 points for the
    // view, which is 393 pixels.
    PRef<PToolbar> toolbar = PRef<PToolbar>::Adopt(new PToolbar(38));
    window->GetCocoaWindow()->SetToolbar(toolbar.Get());
    int w = 0, h = 0;
    window->GetClientSize(w, h);
    EXPECT_EQ(w, 600);
    EXPECT_EQ(h, 393 + 57); // 262 points rounded, and the band's 57 pixels
    EXPECT_EQ(LMacWindow::GetToolbarHeightPixels(window->GetRootView()), 57);
    window->GetClientSizeMinusToolbarMinusStatusBar(w, h);
    EXPECT_EQ(h, 393);
    PRef<PView> statusBar = PRef<PView>::Adopt(new PView(PRectMake(0, 242, 400, 20)));
    // The tag is what makes the window count this view as its status bar.
    statusBar->SetTag(800);
    window->GetRootView()->AddSubview(statusBar.Get());
    window->GetClientSizeMinusToolbarMinusStatusBar(w, h);
    // The bar counts as a flat 30 points, 45 pixels at this scale, although the view is only 20
    // points high.
    EXPECT_EQ(h, 393 - 45);
    window->GetClientSize(w, h);
    EXPECT_EQ(h, 450); // the status bar is client area
}

TEST_F(LMacWindowGeometry, MovesPutTheFrameWhereThePixelsSay)
{
    Install(TwoScreens());
    LMacWindow* window = MakeWindow(800, 600);
    PWindow* platform = window->GetCocoaWindow();
    int x = 0, y = 0;

    window->MoveWindowPixels(100, 200);
    EXPECT_EQ(platform->GetFrame().origin.x, 50);
    // Pixel 200 is 100 points below the primary's top at 900, so the frame's top edge is at 800.
    EXPECT_EQ(platform->GetFrame().origin.y + platform->GetFrame().size.height, 800);
    Position(window, x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 200);
    // The two-argument move leaves the placement state as it was, unlike the five-argument one
    // below.
    EXPECT_EQ(window->GetPlacement(), kLWindowNotPlaced);

    // Right of the primary, pixel x begins at 2880.
    window->MoveWindowPixels(2880, 0);
    EXPECT_EQ(platform->GetFrame().origin.x, 1440);
    EXPECT_EQ(platform->GetFrame().origin.y + platform->GetFrame().size.height, 900);
    Position(window, x, y);
    EXPECT_EQ(x, 2880);
    EXPECT_EQ(y, 0);

    // A point on no screen converts through the primary screen.
    window->MoveWindowPixels(-4000, -2000);
    EXPECT_EQ(platform->GetFrame().origin.x, -2000);
    // 2000 pixels above the primary's top are 1000 points, so the top edge is at 900 + 1000.
    EXPECT_EQ(platform->GetFrame().origin.y + platform->GetFrame().size.height, 1900);

    // The five-argument move places explicitly; the keep-on-screen flag
    // pulls the frame inside the screen that the conversion found.
    // (2700, 100, 400, 300) lies mostly on the second screen.
    window->MoveWindowPixels(2700, 100, 400, 300, true);
    EXPECT_EQ(window->GetPlacement(), kLWindowPlacedExplicitly);
    // Of the 400 pixels 180 lie on the primary and 220 on the second screen, whose scale 1 gives x
    // = 1440 + 2700 - 2880 = 1260. That is pulled right to the screen's edge at 1440. The top is
    // 900 - 100 = 800, so the origin is 300 lower, at 500.
    const PRect kept = platform->GetFrame();
    EXPECT_EQ(kept.origin.x, 1440);
    EXPECT_EQ(kept.origin.y, 500);
    EXPECT_EQ(kept.size.width, 400);
    window->MoveWindowPixelsDontRestrictToMainMonitor(2700, 100, 400, 300);
    // The same numbers without the limit keep x at 1260, so the frame lies across both screens.
    EXPECT_EQ(platform->GetFrame().origin.x, 1260);
    // Larger than the primary, mostly on it: limited to its frame.
    window->MoveWindowPixels(100, 100, 4000, 3000, true);
    // The limit is the screen's whole height of 900, menu bar included, and not the visible 875.
    const PRect limited = platform->GetFrame();
    EXPECT_EQ(limited.origin.x, 0);
    EXPECT_EQ(limited.origin.y, 0);
    EXPECT_EQ(limited.size.width, 1440);
    EXPECT_EQ(limited.size.height, 900);
}

TEST_F(LMacWindowGeometry, ClientPointsReachScreenPixelsAndPoints)
{
    Install(TwoScreens());
    LMacWindow* window = MakeWindow(800, 600);
    window->MoveWindowPixels(100, 200, 800, 656, false);
    LPoint p{10, 20};
    window->ClientToScreen(window->GetRootView(), &p);
    EXPECT_EQ(p.x, 110);
    // The window's top at 200, the title bar's 56 and the 20 asked for make 276 pixels.
    EXPECT_EQ(p.y, 200 + 56 + 20);
    // The same point as the platform's screen point: y up.
    const PPoint screen = window->ConvertToCocoaPointScreen(10, 20);
    EXPECT_DOUBLE_EQ(screen.x, 55);
    // 276 pixels are 138 points, so the platform's y is 900 - 138 = 762.
    EXPECT_DOUBLE_EQ(screen.y, 900 - (200 + 56 + 20) / 2.0);
    int x = 0, y = 0;
    window->ConvertFromCocoaPoint(window->GetRootView(), PPointMake(10.3, 20.2), x, y);
    // Rounded and not cut: 20.6 becomes 21, and 40.4 becomes 40.
    EXPECT_EQ(x, 21);
    EXPECT_EQ(y, 40);
    LPoint none{10, 20};
    window->ClientToScreen(nullptr, &none);
    EXPECT_EQ(none.x, 100); // a null view is the zero rectangle: the frame's bottom-left
}

TEST_F(LMacWindowGeometry, RestoreCases)
{
    Install(TwoScreens());
    // One stored state and the frame expected from it. Where a case leaves out a key, the size
    // falls back to the call's 1000 by 700 and the position to 200, 200.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> stored;
        bool maximisedByDefault;
        bool zoomed;
        int x, y, w, h; // pixels, when not zoomed
    };
    // The primary's visible frame is 0, 50 .. 2880, 1800 in pixels.
    const Case cases[] = {
        {"stored 0 is not maximised", {{"Maximized", "0"}, {"X", "300"}, {"Y", "400"}}, true, false, 300, 400,
         1000, 700},
        {"nothing stored, maximised by default", {}, true, true, 0, 0, 0, 0},
        {"any other first character maximises", {{"Maximized", "yes"}}, false, true, 0, 0, 0, 0},
        {"nothing stored", {}, false, false, 200, 200, 1000, 700},
        {"left of the screen: its left edge", {{"X", "-500"}, {"Width", "1200"}}, false, false, 0, 200, 1200, 700},
        {"above the visible frame: its top", {{"Y", "10"}}, false, false, 200, 50, 1000, 700},
        {"past the right edge", {{"X", "2500"}}, false, false, 1880, 200, 1000, 700},
        {"too small: the minimum", {{"Width", "10"}, {"Height", "abc"}}, false, false, 200, 200, 400, 300},
        // A frame kept from a monitor that is no longer connected: the
        // window opens whole on the screen it is on.
        {"a monitor that is gone",
         {{"X", "9000"}, {"Y", "-3000"}, {"Width", "5000"}, {"Height", "4000"}},
         false,
         false,
         0,
         50,
         2880,
         1750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Keys of the case before would otherwise still be there and take the place of a fallback.
        LUserSettingDeleteSection("Restored");
        for (const auto& [key, value] : c.stored)
            LUserSettingSetString("Restored", key, value);
        LMacWindow* window = MakeWindow(600, 400);
        window->WindowSizeSettingsRestore("Restored", 1000, 700, 400, 300, c.maximisedByDefault);
        PWindow* platform = window->GetCocoaWindow();
        EXPECT_EQ(platform->IsZoomed(), c.zoomed);
        // The frame of a zoomed window is not checked; those cases hold zeros for it.
        if (c.zoomed)
            continue;
        int x = 0, y = 0, w = 0, h = 0;
        Position(window, x, y);
        window->GetWindowSize(w, h);
        // X 2500 with width 1000 would end at 3500, so the window moves back to 2880 - 1000 =
        // 1880. For the monitor that is gone the size shrinks to the visible 2880 by 1750, which
        // leaves 0, 50 as the only place where it fits.
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(w, c.w);
        // The stored height "abc" is no usable number and ends at the minimum of 300.
        EXPECT_EQ(h, c.h);
        // Even a stored X of 9000, beyond both screens, leaves the window on the primary where it
        // was made.
        EXPECT_EQ(platform->GetScreen(), m_backend->GetScreen(0));
        EXPECT_FALSE(platform->IsVisible()); // not initialised: not shown
    }
}

TEST_F(LMacWindowGeometry, RestoreOnTheMonitorOfTheWindow)
{
    Install(TwoScreens());
    LUserSettingSetString("Second", "X", "100");
    LUserSettingSetString("Second", "Y", "-500");
    LMacWindow* window = MakeWindow(600, 400);
    // The window's place at the time of the restore picks the screen. The stored X of 100 would
    // lie on the primary, yet the window stays on the second screen.
    window->MoveWindowPixels(3000, 100);
    window->WindowSizeSettingsRestore("Second", 800, 600, 400, 300, false);
    int x = 0, y = 0;
    Position(window, x, y);
    EXPECT_EQ(x, 2880); // the second screen's left edge
    // The second screen's top is at 1080 points, 180 above the primary's 900, and its scale is 1.
    EXPECT_EQ(y, -180); // and its top
    EXPECT_EQ(window->GetCocoaWindow()->GetScreen(), m_backend->GetScreen(1));
}

TEST_F(LMacWindowGeometry, RestoreOfAWindowOnNoScreenLandsOnThePrimary)
{
    Install(TwoScreens());
    LUserSettingSetString("Lost", "X", "12000");
    LUserSettingSetString("Lost", "Y", "9000");
    LMacWindow* window = MakeWindow(600, 400);
    window->MoveWindowPixels(-20000, -20000);
    // The rest means something only if the move really left both screens.
    ASSERT_EQ(window->GetCocoaWindow()->GetScreen(), nullptr);
    window->WindowSizeSettingsRestore("Lost", 800, 600, 400, 300, false);
    int x = 0, y = 0;
    Position(window, x, y);
    // The default 800 by 600 is held inside the visible frame, so 12000 becomes 2080 and 9000
    // becomes 1200.
    EXPECT_EQ(x, 2880 - 800);
    EXPECT_EQ(y, 1800 - 600);
    EXPECT_EQ(window->GetCocoaWindow()->GetScreen(), m_backend->GetScreen(0));
}

TEST_F(LMacWindowGeometry, RestoreAddsTheToolbarAndStatusBar)
{
    Install(TwoScreens());
    LMacWindow* window = MakeWindow(600, 400);
    PRef<PToolbar> toolbar = PRef<PToolbar>::Adopt(new PToolbar(38));
    window->GetCocoaWindow()->SetToolbar(toolbar.Get());
    PRef<PView> statusBar = PRef<PView>::Adopt(new PView(PRectMake(0, 0, 10, 10)));
    statusBar->SetTag(800);
    window->GetRootView()->AddSubview(statusBar.Get());
    LUserSettingSetString("Bars", "Height", "500");
    window->WindowSizeSettingsRestore("Bars", 800, 600, 400, 300, false);
    int w = 0, h = 0;
    window->GetWindowSize(w, h);
    // The stored height leaves out both bars. At scale 2 the toolbar adds 38 * 2 = 76 and the
    // status bar a flat 30 * 2 = 60, whatever its view's height: 636 in all.
    EXPECT_EQ(h, 500 + 76 + 60);
}

TEST_F(LMacWindowGeometry, StoreWritesTheFiveKeys)
{
    Install(TwoScreens());
    LMacWindow* window = MakeWindow(600, 400);
    window->MoveWindowPixels(300, 400, 1000, 700, false);
    PRef<PView> statusBar = PRef<PView>::Adopt(new PView(PRectMake(0, 0, 10, 10)));
    statusBar->SetTag(800);
    window->GetRootView()->AddSubview(statusBar.Get());
    window->WindowSizeSettingsStore("Stored");
    EXPECT_EQ(Stored("Stored", "Maximized"), "0");
    EXPECT_EQ(Stored("Stored", "X"), "300");
    EXPECT_EQ(Stored("Stored", "Y"), "400");
    EXPECT_EQ(Stored("Stored", "Width"), "1000");
    // The frame's 700 less the status bar's 60, the reverse of what a restore adds.
    EXPECT_EQ(Stored("Stored", "Height"), "640");

    // What was stored comes back (without a status bar the height is kept).
    LMacWindow* again = MakeWindow(600, 400);
    // The last argument asks for a maximised window by default, but the stored "0" wins over it.
    again->WindowSizeSettingsRestore("Stored", 800, 600, 400, 300, true);
    int x = 0, y = 0, w = 0, h = 0;
    Position(again, x, y);
    again->GetWindowSize(w, h);
    EXPECT_FALSE(again->GetCocoaWindow()->IsZoomed());
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 400);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 640);

    // Zoomed and resizable: maximised; a window that cannot be resized never is.
    window->GetCocoaWindow()->Zoom();
    window->WindowSizeSettingsStore("Stored");
    EXPECT_EQ(Stored("Stored", "Maximized"), "1");
    LMacWindow* fixed = MakeWindow(600, 400, PWindowStyleTitled);
    fixed->GetCocoaWindow()->Zoom();
    // The style has no resizable bit, so the zoomed state is not stored as maximised.
    fixed->WindowSizeSettingsStore("Fixed");
    EXPECT_EQ(Stored("Fixed", "Maximized"), "0");

    // No root view: nothing stored.
    LMacWindow bare;
    // No platform window was created for this one, so the call returns without writing a key, not
    // even a position of 0.
    bare.WindowSizeSettingsStore("Bare");
    EXPECT_EQ(Stored("Bare", "X"), std::nullopt);
}

} // namespace
