#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/windows/PApplication.h"
#include "platform/windows/PCursor.h"
#include "platform/gtk/PGtkBackend.h"
#include "platform/gtk/PGtkTestSupport.h"
#include "platform/drawing/PImage.h"
#include "platform/core/PNotificationCenter.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PWindow.h"

// A GtkWindow per P window, under Xvfb with one screen of 1440 x 900 and
// no window manager.

namespace {

class Task : public PRunLoopTask {
public:
    explicit Task(std::function<void()> f) : m_f(std::move(f)) {}
    void Run() override { m_f(); }

private:
    std::function<void()> m_f;
};

struct Delegate : PWindowDelegate {
    int shouldClose = 0;
    int willClose = 0;
    bool WindowShouldClose(PWindow*) override
    {
        ++shouldClose;
        return true;
    }
    void WindowWillClose(PWindow*) override { ++willClose; }
};

class PGtkWindowGuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PApplication::Get().Reset();
        backend = PRef<PGtkBackend>::Adopt(PGtkBackend::Create());
        ASSERT_TRUE(backend);
        installation = new PBackendInstallation(backend.Get());
    }
    void TearDown() override
    {
        delete installation;
        PApplication::Get().Reset();
    }
    // Turns the main loop until the condition holds, a bounded number of
    // times.
    // By the clock: a turn ends at every event, and under load a count of
    // turns ran out before the window was mapped and configured.
    bool Until(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= end)
                return condition();
            PRunLoopGetMain().RunOnce(10000);
        }
        return true;
    }
    PGtkTestWindowState StateOf(const PWindow* window)
    {
        PGtkTestWindowState state;
        EXPECT_TRUE(PGtkTestGetWindowState(window, &state));
        return state;
    }

    PRef<PGtkBackend> backend;
    PBackendInstallation* installation = nullptr;
};

} // namespace

TEST_F(PGtkWindowGuiTest, AWindowOpensTakesAPostedCommandAndATimerAndClosesByItsCloseBox)
{
    PRunLoop& loop = PRunLoopGetMain();
    ASSERT_EQ(&loop, backend->GetRunLoop());
    Delegate delegate;
    PRef<PWindow> window = PRef<PWindow>::Adopt(
        new PWindow(PRectMake(100, 200, 400, 300), PWindowStyleTitled | PWindowStyleClosable | PWindowStyleResizable));
    window->SetDelegate(&delegate);
    window->SetTitle("Score");
    window->MakeKeyAndOrderFront();

    bool command = false;
    int fired = 0;
    PRef<PRunLoopTask> task = PRef<PRunLoopTask>::Adopt(new Task([&] { command = true; }));
    ASSERT_TRUE(loop.Post(task.Get(), PRunLoopPostDelayed));
    PRef<PTimer> timer =
        PRef<PTimer>::Adopt(loop.CreateTimer([](PTimer*, void* c) { ++*static_cast<int*>(c); }, &fired));
    timer->SetDelay(5000);
    // Mapped comes before the first allocation: under load the content can
    // still have GTK's default size here, and the X server's own configure
    // would then land after the one this test sends below.
    EXPECT_TRUE(Until([&] {
        const PGtkTestWindowState s = StateOf(window.Get());
        return command && fired == 1 && s.mapped && s.width == 400 && s.height == 300;
    }));

    PGtkTestWindowState state = StateOf(window.Get());
    EXPECT_EQ(state.title, "Score");
    EXPECT_TRUE(state.decorated);
    EXPECT_FALSE(state.keepAbove);
    // The content rectangle, y down from the top of the 900-point screen.
    EXPECT_EQ(state.x, 100);
    EXPECT_EQ(state.y, 900 - (200 + 300));
    EXPECT_EQ(state.width, 400);
    EXPECT_EQ(state.height, 300);

    window->SetTitle("Score 2");
    window->SetLevel(PWindowLevelFloating);
    state = StateOf(window.Get());
    EXPECT_EQ(state.title, "Score 2");
    EXPECT_TRUE(state.keepAbove);
    window->SetLevel(PWindowLevelNormal);
    EXPECT_FALSE(StateOf(window.Get()).keepAbove);

    // A child window is transient for its parent while it is a child.
    PRef<PWindow> palette = PRef<PWindow>::Adopt(
        new PWindow(PRectMake(600, 300, 120, 200), PWindowStyleTitled | PWindowStyleUtility, true));
    window->AddChildWindow(palette.Get());
    EXPECT_EQ(StateOf(palette.Get()).transientFor, window.Get());
    window->RemoveChildWindow(palette.Get());
    EXPECT_EQ(StateOf(palette.Get()).transientFor, nullptr);

    // The window system moves and resizes it: the P window follows.
    PGtkTestPutWindowEvent(window.Get(), {PGtkTestEventKind::Configure, 0, 0, false, 150, 100, 500, 350});
    EXPECT_TRUE(Until([&] { return window->GetContentRect().origin.x == 150; }));
    const PRect content = window->GetContentRect();
    EXPECT_EQ(content.origin.y, 900 - (100 + 350));
    EXPECT_EQ(content.size.width, 500);
    EXPECT_EQ(content.size.height, 350);

    // The close box asks the P window, which closes and hides its GtkWindow.
    PGtkTestPutWindowEvent(window.Get(), {PGtkTestEventKind::Delete});
    EXPECT_TRUE(Until([&] { return window->IsClosed(); }));
    EXPECT_EQ(delegate.shouldClose, 1);
    EXPECT_EQ(delegate.willClose, 1);
    EXPECT_FALSE(StateOf(window.Get()).mapped);
}

TEST_F(PGtkWindowGuiTest, FocusFromTheWindowSystemMakesTheKeyWindow)
{
    PRef<PWindow> window = PRef<PWindow>::Adopt(new PWindow(PRectMake(10, 10, 200, 100), PWindowStyleTitled));
    window->OrderFront();
    EXPECT_FALSE(window->IsKeyWindow());
    PGtkTestPutWindowEvent(window.Get(), {PGtkTestEventKind::FocusIn});
    EXPECT_TRUE(Until([&] { return window->IsKeyWindow(); }));
    PGtkTestPutWindowEvent(window.Get(), {PGtkTestEventKind::FocusOut});
    EXPECT_TRUE(Until([&] { return !window->IsKeyWindow(); }));
}

// The focus leaving every window of the application makes it inactive;
// moving between two of its windows does not.
TEST_F(PGtkWindowGuiTest, TheApplicationResignsWithoutTheFocusAndBecomesActiveWithIt)
{
    std::vector<std::string> seen;
    auto record = [](void* context, const char* name, PObject*) {
        static_cast<std::vector<std::string>*>(context)->push_back(name);
    };
    PNotificationCenter& center = PNotificationCenter::GetDefault();
    const uint64_t resign = center.AddObserver(PApplicationDidResignActiveNotification, nullptr, record, &seen);
    const uint64_t become = center.AddObserver(PApplicationDidBecomeActiveNotification, nullptr, record, &seen);
    PRef<PWindow> a = PRef<PWindow>::Adopt(new PWindow(PRectMake(10, 10, 200, 100), PWindowStyleTitled));
    PRef<PWindow> b = PRef<PWindow>::Adopt(new PWindow(PRectMake(300, 10, 200, 100), PWindowStyleTitled));
    a->OrderFront();
    b->OrderFront();
    PGtkTestPutWindowEvent(a.Get(), {PGtkTestEventKind::FocusIn});
    EXPECT_TRUE(Until([&] { return a->IsKeyWindow(); }));
    PGtkTestPutWindowEvent(a.Get(), {PGtkTestEventKind::FocusOut});
    PGtkTestPutWindowEvent(b.Get(), {PGtkTestEventKind::FocusIn});
    EXPECT_TRUE(Until([&] { return b->IsKeyWindow(); }));
    // Well past the moment the application waits for the focus to return.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(400))
        PRunLoopGetMain().RunOnce(10000);
    EXPECT_TRUE(PApplication::Get().IsActive());
    EXPECT_TRUE(seen.empty());

    PGtkTestPutWindowEvent(b.Get(), {PGtkTestEventKind::FocusOut});
    EXPECT_TRUE(Until([&] { return !PApplication::Get().IsActive(); }));
    EXPECT_EQ(PApplication::Get().GetKeyWindow(), nullptr);
    PGtkTestPutWindowEvent(a.Get(), {PGtkTestEventKind::FocusIn});
    EXPECT_TRUE(Until([&] { return PApplication::Get().IsActive() && a->IsKeyWindow(); }));
    EXPECT_EQ(seen, (std::vector<std::string>{PApplicationDidResignActiveNotification,
                                              PApplicationDidBecomeActiveNotification}));
    center.RemoveObserver(resign);
    center.RemoveObserver(become);
}

TEST_F(PGtkWindowGuiTest, EventsLeftForAWindowThatWentAreNotTakenForIt)
{
    PRef<PWindow> window = PRef<PWindow>::Adopt(new PWindow(PRectMake(10, 10, 200, 100), PWindowStyleTitled));
    window->OrderFront();
    PGtkTestPutWindowEvent(window.Get(), {PGtkTestEventKind::Motion});
    PGtkTestPutWindowEvent(window.Get(), {PGtkTestEventKind::ButtonPress, 1});
    window.Reset(); // the P window and its GtkWindow go; GDK keeps the events
    struct Counting : PRunLoopEventTarget {
        int seen = 0;
        void DispatchEvent(PEvent*) override { ++seen; }
    } target;
    PRunLoopGetMain().SetEventTarget(&target);
    for (int turn = 0; turn < 20; ++turn)
        PRunLoopGetMain().RunOnce(1000);
    PRunLoopGetMain().SetEventTarget(nullptr);
    EXPECT_EQ(target.seen, 0);
}

TEST_F(PGtkWindowGuiTest, TheCurrentCursorIsShownOverTheWindows)
{
    PRef<PWindow> window = PRef<PWindow>::Adopt(new PWindow(PRectMake(100, 200, 300, 200), PWindowStyleTitled));
    window->MakeKeyAndOrderFront();
    ASSERT_TRUE(Until([&] { return StateOf(window.Get()).mapped; }));
    auto shown = [&] {
        PGtkTestCursor cursor;
        EXPECT_TRUE(PGtkTestGetWindowCursor(window.Get(), &cursor));
        return cursor;
    };

    PCursorSetCurrent(backend.Get(), PCursorGetIBeam());
    const PGtkTestCursor beam = shown();
    EXPECT_TRUE(beam.set);
    EXPECT_FALSE(beam.blank);
    PCursorSetCurrent(backend.Get(), PCursorGetPointingHand());
    EXPECT_TRUE(shown().set);
    EXPECT_NE(shown().identity, beam.identity);

    PCursorHide(backend.Get());
    EXPECT_TRUE(shown().blank);
    PCursorUnhide(backend.Get());
    EXPECT_TRUE(shown().set);
    EXPECT_FALSE(shown().blank);

    // A picture cursor is one of its own.
    PImage* picture = PImageCreate(16, 24);
    ASSERT_NE(picture, nullptr);
    PCursor* image = PCursorCreate(picture, PPointMake(3, 4));
    PImageRelease(picture);
    const PGtkTestCursor hand = shown();
    PCursorSetCurrent(backend.Get(), image);
    const PGtkTestCursor drawn = shown();
    EXPECT_TRUE(drawn.set);
    EXPECT_FALSE(drawn.blank);
    EXPECT_NE(drawn.identity, hand.identity);

    // The arrow is the window's default.
    PCursorSetCurrent(backend.Get(), PCursorGetArrow());
    EXPECT_FALSE(shown().set);
    image->Release();
    PCursorForgetBackend(backend.Get());
}
