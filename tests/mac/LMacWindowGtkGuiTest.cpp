/*
 * Opens window objects on real GtkWindows and checks them from both sides: what the window object
 * logs or reports, and what GTK and the X server then show. Mapping, posted commands, timers and
 * the close box need turns of the event loop, so the tests wait with Until for the state they
 * expect before checking details. Where a test looks at a platform window after it has closed, it
 * holds it in a PRef. Captions and the transient parent are also read back from the server through
 * xprop, if that program is installed.
 */
#include "tests/support/LGtkWindowFixture.h"

#include <algorithm>
#include <cmath>

#include "mac/windows/LTimerHandler.h"
#include "tests/support/PrivateXServer.h"

// Window objects whose platform windows are GtkWindows, on the display
// xvfb-run gives (one screen of 1440 x 900), without a window manager.

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable | PWindowStyleMiniaturizable;

class LMacWindowGtkGuiTest : public LGtkWindowFixture {};

// Appends the id of every tick, so the vector shows both which timer fired and how often.
class TimedWindow : public LRecordingWindow, public LTimerHandler {
public:
    using LRecordingWindow::LRecordingWindow;
    void EvTimer(int id) override { timers.push_back(id); }
    std::vector<int> timers;
};

bool Has(const std::vector<std::string>& log, const std::string& entry)
{
    return std::find(log.begin(), log.end(), entry) != log.end();
}

// A property of an X window as xprop prints it; empty when xprop is
// missing or fails.
std::string XProperty(unsigned long window, const char* property)
{
    // xprop reads over a connection of its own, so this process's requests must have reached the
    // server before it starts.
    PGtkTestSync();
    return CommandOutput("xprop -id " + std::to_string(window) + " " + property + " 2>/dev/null");
}

} // namespace

TEST_F(LMacWindowGtkGuiTest, AWindowOpensTakesAPostedCommandAndATimerAndCloses)
{
    std::vector<std::string> log;
    TimedWindow window(&log);
    window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
    // Holds the platform window past Close, so that IsClosed and Mapped can still be asked of it
    // below.
    PRef<PWindow> platform;
    platform.Set(window.GetCocoaWindow());
    window.InitCommon(kLCocoaDialogCenterScreen, true);
    ASSERT_TRUE(Until([&] { return Mapped(platform.Get()); }));
    // The ready command comes from the loop.
    EXPECT_TRUE(Until([&] { return Has(log, "EvWindowReady"); }));

    constexpr int kCommand = 4242;
    window.PostCommand(kCommand);
    // Checked before the loop turns again: PostCommand queues the command and does not call the
    // handler itself.
    EXPECT_TRUE(std::find(window.commands.begin(), window.commands.end(), kCommand) == window.commands.end());
    EXPECT_TRUE(Until([&] {
        return std::find(window.commands.begin(), window.commands.end(), kCommand) != window.commands.end();
    }));

    window.TimerSet(7, 20);
    EXPECT_TRUE(Until([&] { return !window.timers.empty(); }));
    // Comparing the whole vector makes a second tick or a different id fail, not just a missing
    // one.
    EXPECT_EQ(window.timers, std::vector<int>{7});

    window.Close();
    EXPECT_FALSE(window.IsWindowValid());
    EXPECT_TRUE(platform->IsClosed());
    EXPECT_TRUE(Until([&] { return !Mapped(platform.Get()); }));
    // Fired once per setting: nothing more after the window is gone.
    window.TimerDestroy();
    EXPECT_EQ(window.timers, std::vector<int>{7});
}

TEST_F(LMacWindowGtkGuiTest, ASizeOfZeroGivesOnePixelCentredInTheVisibleFrame)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(0, 0, kTitled, false, nullptr);
    PWindow* platform = window.GetCocoaWindow();
    ASSERT_TRUE(platform);
    const PRect content = platform->GetContentRect();
    EXPECT_DOUBLE_EQ(content.size.width, 1);
    EXPECT_DOUBLE_EQ(content.size.height, 1);
    const PRect visible = m_backend->GetScreen(0)->GetVisibleFrame();
    // The centre of a one-point width is its origin plus 0.5. The tolerance leaves room for an
    // origin rounded to a whole point: in a visible frame 1440 wide from 0 the centre is 720, so
    // origins from 719 to 720 pass.
    EXPECT_NEAR(content.origin.x + 0.5, visible.origin.x + visible.size.width / 2, 0.5);
    EXPECT_NEAR(content.origin.y + 0.5, visible.origin.y + visible.size.height / 2, 0.5);

    // The GtkWindow is given the same: one pixel where the content is.
    window.ShowWindow(true);
    ASSERT_TRUE(Until([&] { return Mapped(platform); }));
    int x, y, width, height;
    // The content rectangle has y up and GDK has y down, so the expected position must be
    // converted before it can be compared.
    m_backend->PointsToGdk(content, &x, &y, &width, &height);
    // GDK learns the size from the server's report after mapping.
    EXPECT_TRUE(Until([&] {
        const PGtkTestWindowState now = StateOf(platform);
        return now.width == 1 && now.height == 1;
    }));
    // Read again after the wait, so that a size that never arrived is reported with its actual
    // numbers.
    const PGtkTestWindowState state = StateOf(platform);
    EXPECT_EQ(state.width, 1);
    EXPECT_EQ(state.height, 1);
    EXPECT_EQ(state.x, x);
    EXPECT_EQ(state.y, y);
    window.DestroyCommon();
}

TEST_F(LMacWindowGtkGuiTest, TheCaptionIsTheWindowManagersNameOfTheXWindow)
{
    if (!HasProgram("xprop"))
        GTEST_SKIP() << "xprop is not installed";
    LRecordingWindow window;
    window.CreateCocoaWindow(300, 200, kTitled, false, nullptr);
    window.ShowWindow(true);
    const unsigned long xid = PGtkTestGetXWindow(window.GetCocoaWindow());
    ASSERT_NE(xid, 0u);
    // The two escaped bytes are one accented letter in UTF-8; they must come back from the
    // property unchanged.
    window.SetCaption("Mixer \xc3\xa9");
    EXPECT_NE(XProperty(xid, "_NET_WM_NAME").find("= \"Mixer \xc3\xa9\""), std::string::npos);
    window.SetCaption("Score 2");
    EXPECT_NE(XProperty(xid, "_NET_WM_NAME").find("= \"Score 2\""), std::string::npos);
    // The plain WM_NAME is compared for the ASCII caption, whose text does not depend on the
    // property's encoding.
    EXPECT_NE(XProperty(xid, "WM_NAME").find("\"Score 2\""), std::string::npos);
    window.DestroyCommon();
}

TEST_F(LMacWindowGtkGuiTest, AHiddenChildShownAgainIsTransientForItsParentAndAboveIt)
{
    LRecordingWindow parent;
    parent.CreateCocoaWindow(600, 400, kTitled, false, nullptr);
    parent.ShowWindow(true);
    LRecordingWindow child;
    child.CreateCocoaWindow(200, 100, kTitled, true, parent.GetRootView());
    PWindow* const parentWindow = parent.GetCocoaWindow();
    PWindow* const childWindow = child.GetCocoaWindow();
    // The link is made by hand here, so that the test can take it away again while the child is
    // hidden.
    parentWindow->AddChildWindow(childWindow);
    child.ShowWindow(true);
    ASSERT_TRUE(Until([&] { return Mapped(childWindow); }));
    EXPECT_EQ(StateOf(childWindow).transientFor, parentWindow);

    child.ShowWindow(false);
    EXPECT_TRUE(Until([&] { return !Mapped(childWindow); }));
    // The link is lost while hidden; the parent comes to the front.
    parentWindow->RemoveChildWindow(childWindow);
    EXPECT_EQ(StateOf(childWindow).transientFor, nullptr);
    parentWindow->OrderFront();

    child.ShowWindow(true);
    ASSERT_TRUE(Until([&] { return Mapped(childWindow); }));
    // Nothing in the test has added the child again since RemoveChildWindow: showing it must
    // restore the link from the parent it was created with.
    EXPECT_EQ(StateOf(childWindow).transientFor, parentWindow);
    const std::vector<PWindow*> order = PApplication::Get().GetOrderedWindows();
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], childWindow);
    if (HasProgram("xprop")) {
        char parentId[32];
        // xprop prints window ids in hexadecimal with a 0x prefix, so the parent's id is written
        // the same way for the search.
        std::snprintf(parentId, sizeof parentId, "0x%lx", PGtkTestGetXWindow(parentWindow));
        EXPECT_NE(XProperty(PGtkTestGetXWindow(childWindow), "WM_TRANSIENT_FOR").find(parentId), std::string::npos);
    }
    child.DestroyCommon();
    parent.DestroyCommon();
}

TEST_F(LMacWindowGtkGuiTest, TheCloseBoxAsksCancelFirstAndARefusalKeepsTheWindowOpen)
{
    std::vector<std::string> log;
    LRecordingWindow window(&log);
    window.CreateCocoaWindow(300, 200, kTitled, false, nullptr);
    PRef<PWindow> platform;
    platform.Set(window.GetCocoaWindow());
    window.InitCommon(kLCocoaDialogCenterScreen, true);
    ASSERT_TRUE(Until([&] { return Mapped(platform.Get()) && Has(log, "EvWindowReady"); }));

    window.cancelResult = false;
    // Emptied so that the exact comparison below proves a refused close calls no other logged
    // handler after CmCancel.
    log.clear();
    PGtkTestPutWindowEvent(platform.Get(), PGtkTestEvent{PGtkTestEventKind::Delete});
    ASSERT_TRUE(Until([&] { return Has(log, "CmCancel"); }));
    EXPECT_EQ(log, std::vector<std::string>{"CmCancel"});
    EXPECT_FALSE(platform->IsClosed());
    EXPECT_TRUE(window.IsWindowValid());
    EXPECT_TRUE(Mapped(platform.Get()));

    window.cancelResult = true;
    log.clear();
    PGtkTestPutWindowEvent(platform.Get(), PGtkTestEvent{PGtkTestEventKind::Delete});
    ASSERT_TRUE(Until([&] { return !window.IsWindowValid(); }));
    ASSERT_FALSE(log.empty());
    // An accepted close may log more as the window goes down, so just the first entry is fixed:
    // the question comes before any teardown.
    EXPECT_EQ(log.front(), "CmCancel");
    EXPECT_TRUE(Until([&] { return !Mapped(platform.Get()); }));
}

TEST_F(LMacWindowGtkGuiTest, EnablingTheContentViewAgainKeepsAChildDisabledBeforeDisabled)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(300, 200, kTitled, false, nullptr);
    window.ShowWindow(true);
    ASSERT_TRUE(Until([&] { return Mapped(window.GetCocoaWindow()); }));
    PView* root = window.GetRootView();
    PRef<LEditingView> on = PRef<LEditingView>::Adopt(new LEditingView(PRectMake(10, 10, 100, 20)));
    PRef<LEditingView> off = PRef<LEditingView>::Adopt(new LEditingView(PRectMake(10, 40, 100, 20)));
    // Set before the view joins the tree: this is the earlier state that disabling and enabling
    // the root must preserve.
    off->enabled = false;
    root->AddSubview(on.Get());
    root->AddSubview(off.Get());

    root->SetEnabled(false);
    EXPECT_FALSE(root->IsEnabled());
    EXPECT_FALSE(on->enabled);
    EXPECT_FALSE(off->enabled);
    root->SetEnabled(true);
    EXPECT_TRUE(root->IsEnabled());
    EXPECT_TRUE(on->enabled);
    EXPECT_FALSE(off->enabled);
    // Twice over: the list of the first round does not linger.
    off->enabled = true;
    // This time both children start enabled. If the first round's record of disabled views were
    // still in use, off would stay disabled after the second SetEnabled(true).
    root->SetEnabled(false);
    root->SetEnabled(true);
    EXPECT_TRUE(on->enabled);
    EXPECT_TRUE(off->enabled);
    window.DestroyCommon();
}
