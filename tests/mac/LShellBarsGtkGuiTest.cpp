/*
 * Sends real clicks and keys to a window and checks which command numbers it records. Open builds
 * the window and its bars, Layout places them, and At turns a point of a view into an xdotool
 * move. An open menu runs a loop of its own, so a Script timer does the work that has to happen
 * inside it. The main menu and the bundle id are shared by the whole process, which is why
 * TearDown resets them. Input arrives later than the xdotool call returns, so results are awaited
 * with Until.
 */
#include "tests/support/LGtkWindowFixture.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "library/core/LFile.h"
#include "mac/menus/LCocoaMenu.h"
#include "mac/menus/LCocoaToolbar.h"
#include "mac/controls/LControls.h"
#include "mac/windows/LKey.h"
#include "mac/windows/LKeyHandler.h"
#include "mac/menus/LMainMenu.h"
#include "mac/menus/LPopupMenu.h"
#include "mac/controls/LStatusBar.h"
#include "mac/menus/LToolBar.h"
#include "platform/core/PBundle.h"
#include "platform/drawing/PImage.h"
#include "platform/menus/PMenu.h"
#include "platform/menus/PMenuBar.h"
#include "platform/menus/PMenuView.h"
#include "platform/menus/PMenuViewPrivate.h"

// The menu bar, the toolbar and the status bar of a window on the GTK
// backend, on the X server of the process's own, driven with xdotool.
// With DUVEZIZ_SHOT_DIR set the tests leave screenshots there.

namespace {

constexpr unsigned kStyle = PWindowStyleTitled | PWindowStyleClosable | PWindowStyleResizable;
constexpr int kZoomCommand = 1500;

// An entry with -1 and a text starts a menu, and -1 without a text ends it. The 0 entry is a
// separator, which still takes up an item index: in File, New is 0, Open 1, the separator 2 and
// Save 3.
const LMenuItem kMenu[] = {
    {-1, "&File", 0}, {1001, "&New", 0},  {1002, "&Open...", 0}, {0, nullptr, 0}, {1004, "&Save", 0},
    {-1, nullptr, 0}, {-1, "&Edit", 0},   {1012, "Undo", 0},     {-1, nullptr, 0},
};
// The menu, the toolbar and EvKeyDown all use this table with a written-out length of 3, which has
// to follow any change here.
const LKeyToCommandMap kKeys[] = {
    {LKey('N' | kLKeyCommand), 1001}, {LKey('O' | kLKeyCommand), 1002}, {LKey('S' | kLKeyCommand), 1004}};
// The first number selects the button's behaviour, as the last test shows: 0 sends its command, 3
// has a second area for the drop-down command, 9 answers a click with the drop-down command, and
// 10 stays on after a click.
const LToolBar::ToolBarItem kTools[] = {
    {0, 1001, 330, "New", "New Score", "New"},       {0, 1002, 329, "Open", "Open Score", "Open"},
    {3, 1004, 328, "Save", "Save Score", "Save"},    {9, 1100, 327, "Export", "Export Score", "Export"},
    {10, 1200, 326, "Format", "Format new notes", "Format"},
};

class ShellWindow : public LRecordingWindow, public LKeyHandler, public LToolBar, public LStatusBar {
public:
    bool EvKeyDown(LKey key) override { return LKeyHandler::MapKeyToCommand(*this, key, kKeys, 3); }
};

// Steps run one by one from a timer of the main loop (so also inside the
// nested loop of a menu being tracked); a step that answers false is
// tried again later; a script that gets stuck presses Escape.
class Script {
public:
    // No step runs here; the first one waits for the loop to fire the timer. The steps capture
    // locals of the test by reference, so a Script has to be declared after those locals.
    explicit Script(std::vector<std::function<bool()>> steps) : m_steps(std::move(steps))
    {
        m_timer = PRunLoopGetMain().CreateTimer(Fire, this);
        m_timer->SetDelay(20000);
    }
    // The timer holds a bare pointer to this object, so it is stopped before the reference is
    // given up.
    ~Script()
    {
        m_timer->Invalidate();
        m_timer->Release();
    }
    // Also true for a stuck script, because Fire then moves m_next to the end. Tests check Stuck
    // as well to tell the two apart.
    bool Finished() const { return m_next == m_steps.size(); }
    bool Stuck() const { return m_stuck; }

private:
    static void Fire(PTimer* timer, void* context)
    {
        auto* script = static_cast<Script*>(context);
        if (script->m_next >= script->m_steps.size())
            return;
        // Success resets the count, so each step has its own allowance: 250 failed tries are borne
        // and the 251st gives up.
        if (script->m_steps[script->m_next]()) {
            ++script->m_next;
            script->m_tries = 0;
        } else if (++script->m_tries > 250) {
            script->m_stuck = true;
            script->m_next = script->m_steps.size();
            // Escape is there to close a menu still being tracked, so that a blocking call such as
            // ShowPopupMenu can return and the test fails instead of hanging.
            std::system("xdotool key Escape >/dev/null 2>&1");
        }
        if (script->m_next < script->m_steps.size())
            timer->SetDelay(20000);
    }
    std::vector<std::function<bool()>> m_steps;
    size_t m_next = 0;
    int m_tries = 0;
    bool m_stuck = false;
    PTimer* m_timer;
};

class LShellBarsGtkGuiTest : public LGtkScaleOneFixture {
protected:
    void TearDown() override
    {
        LMainMenu::DetachMenuBar();
        LMainMenu::SetMainMenu(nullptr, nullptr);
        // The id is the key for unregistering, so it is emptied only after this call.
        PBundleUnregister(szBundleIdCurrent);
        szBundleIdCurrent[0] = 0;
        LGtkScaleOneFixture::TearDown();
    }
    // The toolbar's and the zoom buttons' images come from the build's
    // resources folder.
    static void RegisterResources()
    {
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.bars");
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR));
    }
    // The native window comes before the bars that attach to it, and drop-down commands and the
    // disabled state are set once the toolbar has its items. The tests undo the two Init calls in
    // reverse, with DestroyKeyHandler before DestroyCommon.
    void Open(ShellWindow& window)
    {
        RegisterResources();
        window.CreateCocoaWindow(820, 420, kStyle, false, nullptr);
        window.GetCocoaWindow()->SetFrameOrigin(PPointMake(60, 300));
        window.InitCommon(kLCocoaDialogCenterNone, false);
        window.InitKeyHandler(window);
        LMainMenu::AddApplicationMenuItems(window);
        LMainMenu::SetMenu(window, kMenu, int(sizeof kMenu / sizeof kMenu[0]), kKeys, 3);
        LMainMenu::AttachMenuBar(window);
        window.SetToolBarName("ShellBars");
        window.SetToolBarWithHelp(window, kTools, 5, kKeys, 3);
        window.GetNativeToolbar()->SetDropDownCommand(1004, 2004);
        window.GetNativeToolbar()->SetDropDownCommand(1100, 2100);
        window.GetNativeToolbar()->EnableItem(1001, false);
        window.StatusBarInit(window.GetRootView(), kLStatusBarId);
        window.StatusBarSetText("Ready", 0);
        // Layout splits the status bar in two, so it has to come before the zoom control, which
        // goes into part 1.
        Layout(window);
        window.StatusBarAddZoomControlAndPDL(window, 1, kZoomCommand, nullptr, -1, LKey());
        window.StatusBarSetZoomPosition(95, false);
        window.ShowWindow(true);
        PWindow* platform = window.GetCocoaWindow();
        ASSERT_TRUE(Until([&] { return Mapped(platform) && PGtkTestGetDrawCount(platform) > 0; }));
    }
    static void Layout(ShellWindow& window)
    {
        int w = 0, h = 0;
        window.GetClientSizeMinusToolbarMinusStatusBar(w, h);
        // Control pixels count the toolbar band from the client area's top.
        int top = LToolBar::GetToolBarHeight(window.GetRootView());
        // The size read above leaves out the status bar, but StatusBarLayout takes the bar off the
        // bottom itself, so its height is added back first. MenuBarLayout then moves top below the
        // menu bar, and bottom is computed from the changed value.
        int height = h + LStatusBar::HeightPixels(window.GetBackingScaleFactor());
        LMainMenu::MenuBarLayout(window, top, w, height);
        int bottom = top + height;
        window.StatusBarLayout(window.GetRootView(), w, bottom);
        // Part 0 ends at 300; -1 lets the last part run to the right end of the bar.
        const int edges[] = {300, -1};
        window.StatusBarSetParts(2, edges);
    }
    static std::vector<int> Sent(const LRecordingWindow& window)
    {
        std::vector<int> out;
        for (int c : window.commands)
            if (c != kCmWindowReady)
                out.push_back(c);
        return out;
    }
    // A point of a view (its coordinates) as xdotool's, in the client area
    // of the window from its top-left corner.
    static std::string At(PView* view, PPoint p)
    {
        PWindow* window = view->GetWindow();
        const PPoint w = view->ConvertPointToView(p, nullptr);
        const double height = window->GetContentRect().size.height;
        return "mousemove --sync --window " + XId(window) + " " + std::to_string(int(w.x)) + " " +
               std::to_string(int(height - w.y));
    }
    // Gives a menu only once it is mapped and drawn, ready to be clicked or captured; until then
    // the null makes a script step try again.
    static PWindow* ShownMenu()
    {
        for (PWindow* w : PApplication::Get().GetWindows())
            if (w->IsVisible() && dynamic_cast<PMenuView*>(w->GetContentView()) && Mapped(w) &&
                PGtkTestGetDrawCount(w) > 0)
                return w;
        return nullptr;
    }
    // Looser than ShownMenu: a visible menu counts even before it is drawn, so a wait for false
    // does not end while a menu is still coming up.
    static bool AnyMenuShown()
    {
        for (PWindow* w : PApplication::Get().GetWindows())
            if (w->IsVisible() && dynamic_cast<PMenuView*>(w->GetContentView()))
                return true;
        return false;
    }
    static void Shot(const PWindow* window, const char* name)
    {
        const char* dir = std::getenv("DUVEZIZ_SHOT_DIR");
        if (!dir || !*dir)
            return;
        if (PImage* image = PGtkTestCaptureWindow(window)) {
            PImageWritePNGFile(image, (std::string(dir) + "/" + name + ".png").c_str());
            PImageRelease(image);
        }
    }
};

} // namespace

TEST_F(LShellBarsGtkGuiTest, TheMenuBarOpensItsMenusWithTheirShortcutsAndSendsTheChoice)
{
    ShellWindow window;
    Open(window);
    PMenuBar* bar = LMainMenu::GetMenuBarView();
    ASSERT_NE(bar, nullptr);
    // File is title 1 because Open adds the application's menu first.
    const PRect file = bar->GetTitleRect(1);
    ASSERT_GT(file.size.width, 0);
    std::vector<std::string> keys;
    Script script({
        [&] {
            PWindow* menu = ShownMenu();
            if (!menu)
                return false;
            PMenu* shown = static_cast<PMenuView*>(menu->GetContentView())->GetMenu();
            // If the click below fails, the step runs again and appends the same texts once more;
            // the indexes checked later still refer to the first pass.
            for (unsigned long i = 0; i < shown->GetItemCount(); ++i)
                keys.push_back(PMenuCopyKeyEquivalentText(shown->GetItemKeyEquivalent(i),
                                                      shown->GetItemKeyEquivalentModifierMask(i)));
            Shot(window.GetCocoaWindow(), "menubar-window");
            Shot(menu, "menubar-file-menu");
            // Row 1 is Open, command 1002. Its y is used as it is, without the flip done in At.
            const PRect row = static_cast<PMenuView*>(menu->GetContentView())->GetItemRect(1);
            return Xdotool("mousemove --sync --window " + XId(menu) + " 40 " +
                           std::to_string(int(row.origin.y + row.size.height / 2)) + " click 1") == 0;
        },
    });
    ASSERT_EQ(Xdotool(At(bar, PPointMake(file.origin.x + 10, file.size.height / 2)) + " click 1"), 0);
    // The script is finished as soon as the click is sent, so the menu's closing is awaited too.
    ASSERT_TRUE(Until([&] { return script.Finished() && !AnyMenuShown(); }));
    EXPECT_FALSE(script.Stuck());
    ASSERT_GE(keys.size(), 4u);
    EXPECT_EQ(keys[0], "Ctrl+N");
    EXPECT_EQ(keys[1], "Ctrl+O");
    EXPECT_EQ(keys[3], "Ctrl+S");
    EXPECT_TRUE(Until([&] { return Sent(window) == std::vector<int>{1002}; }));

    // Ctrl+O: the key map's command once, the menu item adding nothing.
    window.commands.clear();
    // The key press names no window and goes to the one that has the focus.
    ASSERT_TRUE(GiveFocus(window.GetCocoaWindow()));
    ASSERT_EQ(Xdotool("key ctrl+o"), 0);
    EXPECT_TRUE(Until([&] { return !Sent(window).empty(); }));
    // Until stops at the first command, so the loop runs twenty more times to let a second one
    // show up if the menu item sent it too.
    for (int i = 0; i < 20; ++i)
        PRunLoopGetMain().RunOnce(10000);
    EXPECT_EQ(Sent(window), std::vector<int>{1002});
    window.DestroyKeyHandler();
    window.DestroyCommon();
}

TEST_F(LShellBarsGtkGuiTest, APopupAtTheScreenEdgeOpensWholeTenPointsIn)
{
    ShellWindow window;
    Open(window);
    LPopupMenu menu;
    LCocoaMenuImpl::AddItem(menu.GetMenu(), 11, "Cut");
    LCocoaMenuImpl::AddItem(menu.GetMenu(), 12, "Copy");
    PRect shown{};
    Script script({
        [&] {
            PWindow* m = ShownMenu();
            if (!m)
                return false;
            shown = m->GetFrame();
            Shot(m, "popup-at-edge");
            return Xdotool("key Escape") == 0;
        },
    });
    // Returns only when the menu has closed, so the script has to be set up before this call.
    menu.ShowPopupMenu(window, nullptr, PPointMake(1438, 12), true);
    EXPECT_TRUE(script.Finished());
    EXPECT_FALSE(script.Stuck());
    // Asked for at x 1438, the menu must end at 1430 with its origin at y 10, so it is moved
    // inwards and not cut. The rectangle starts as zeros, so these checks also fail if the step
    // never saw a menu.
    EXPECT_EQ(shown.origin.x + shown.size.width, 1430);
    EXPECT_EQ(shown.origin.y, 10);
    EXPECT_TRUE(Sent(window).empty());
    window.DestroyKeyHandler();
    window.DestroyCommon();
}

TEST_F(LShellBarsGtkGuiTest, ToolbarButtonsOfEveryKindAndTheStatusBarsZoomIn)
{
    ShellWindow window;
    Open(window);
    LCocoaToolbarImpl* native = window.GetNativeToolbar();
    ASSERT_TRUE(native->IsToolbarVisible());
    Shot(window.GetCocoaWindow(), "toolbar-statusbar");
    // The x is measured inside the button. Button 1004 sends its own command at 20 and the
    // drop-down command 2004 at 50; 1100 sends 2100. Open disables 1001, so six clicks give five
    // commands.
    const struct {
        int command;
        double x;
    } clicks[] = {{1001, 20}, {1002, 20}, {1004, 20}, {1004, 50}, {1100, 20}, {1200, 20}};
    for (const auto& c : clicks) {
        LCocoaToolbarItemImpl* item = native->FindItem(c.command);
        ASSERT_NE(item, nullptr) << c.command;
        ASSERT_EQ(Xdotool(At(item, PPointMake(c.x, 20)) + " click 1"), 0);
    }
    const std::vector<int> expected{1002, 1004, 2004, 2100, 1200};
    EXPECT_TRUE(Until([&] { return Sent(window) == expected; })) << "the disabled New sends nothing";
    EXPECT_TRUE(native->FindItem(1200)->IsOn());
    Shot(window.GetCocoaWindow(), "toolbar-pressed");

    // A click on the drawn zoom-in button: 95 to 100.
    window.commands.clear();
    LStatusBarZoomButton* in = window.GetZoomButton(true);
    ASSERT_NE(in, nullptr);
    PView* barView = window.GetControlHandle(kLStatusBarId);
    ASSERT_NE(barView, nullptr);
    // The button's x and y are relative to the status bar, so the bar's view is the one handed to
    // At.
    ASSERT_EQ(Xdotool(At(barView, PPointMake(in->x + in->width / 2, in->y + in->height / 2)) + " click 1"), 0);
    EXPECT_TRUE(Until([&] { return window.StatusBarGetZoomPosition() == 100; }));
    EXPECT_EQ(Sent(window), std::vector<int>{kZoomCommand});
    EXPECT_STREQ(window.GetZoomText(), "100%");
    Shot(window.GetCocoaWindow(), "statusbar-zoomed");
    window.DestroyKeyHandler();
    window.DestroyCommon();
}
