/*
 * Runs the GTK backend against a real display and checks its screen data, the path of its input
 * events and its place as the current backend. PGtkTestWindow puts GDK events in the queue, the
 * backend's run loop turns them into PEvents, and RecordingTarget notes what arrives. Only one
 * PGtkBackend can exist at a time, so each test creates its own and lets go of it before the next
 * one starts.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/drawing/PGC.h"
#include "platform/gtk/PGtkBackend.h"
#include "platform/gtk/PGtkTestSupport.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PWindow.h"

// Under Xvfb with one screen of 1440 x 900 (test.sh).

namespace {

// Keeps the type and window of each event in order of arrival. The windows are plain pointers for
// comparison and are not kept alive by this.
struct RecordingTarget : PRunLoopEventTarget {
    std::vector<std::pair<PEventType, PWindow*>> seen;
    // Copies the two values out instead of storing the event pointer, so nothing here depends on
    // how long the event lives.
    void DispatchEvent(PEvent* event) override { seen.emplace_back(event->GetType(), event->GetWindow()); }
};

} // namespace

TEST(PGtkBackendGuiTest, OpensTheDisplayWithItsScreenAndMakesMemorySurfaces)
{
    PRef<PGtkBackend> backend = PRef<PGtkBackend>::Adopt(PGtkBackend::Create());
    ASSERT_TRUE(backend);
    EXPECT_STREQ(backend->GetName(), "gtk");
    EXPECT_TRUE(PBackendHasCapability(backend.Get(), PCapability::OffscreenSurfaces));
    EXPECT_TRUE(PBackendHasCapability(backend.Get(), PCapability::Screens));
    EXPECT_TRUE(PBackendHasCapability(backend.Get(), PCapability::Display));
    EXPECT_TRUE(PBackendHasCapability(backend.Get(), PCapability::Clipboard));

    ASSERT_EQ(PBackendGetScreenCount(backend.Get()), 1u);
    const PScreen* screen = PBackendGetScreen(backend.Get(), 0);
    ASSERT_NE(screen, nullptr);
    const PRect frame = screen->GetFrame();
    EXPECT_EQ(frame.origin.x, 0);
    EXPECT_EQ(frame.origin.y, 0);
    EXPECT_EQ(frame.size.width, 1440);
    EXPECT_EQ(frame.size.height, 900);
    // No window manager reserves a part of the virtual screen.
    const PRect visible = screen->GetVisibleFrame();
    EXPECT_EQ(visible.size.width, 1440);
    EXPECT_EQ(visible.size.height, 900);
    EXPECT_EQ(screen->GetBackingScaleFactor(), 1);
    EXPECT_EQ(PBackendGetMainScreenScale(backend.Get()), 1);
    EXPECT_EQ(PBackendGetScreen(backend.Get(), 1), nullptr);
    // Read again, the same.
    backend->ReloadScreens();
    ASSERT_EQ(backend->GetScreenCount(), 1u);
    EXPECT_EQ(backend->GetScreen(0)->GetFrame().size.width, 1440);

    PRef<PGC> gc = PRef<PGC>::Adopt(PBackendCreateBitmapContext(backend.Get(), 16, 8));
    EXPECT_TRUE(gc);
    EXPECT_EQ(backend->GetSurfaceCount(), 1u);
    EXPECT_NE(PBackendGetGeneralPasteboard(backend.Get()), nullptr);
    PRunLoop* loop = PBackendGetRunLoop(backend.Get());
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->IsLoopThread());

    // One at a time; a new one once the first is gone.
    EXPECT_EQ(PGtkBackend::Create(), nullptr);
    // The old backend has to go first. In the assignment below, Create runs before the PRef drops
    // what it holds, so without this Reset it would still find the first backend and return null.
    backend.Reset();
    backend = PRef<PGtkBackend>::Adopt(PGtkBackend::Create());
    EXPECT_TRUE(backend);
}

TEST(PGtkBackendGuiTest, QueuedGdkEventsComeOutOfTheFunnelAsTheirEvents)
{
    PRef<PGtkBackend> backend = PRef<PGtkBackend>::Adopt(PGtkBackend::Create());
    ASSERT_TRUE(backend);
    PRunLoop* loop = backend->GetRunLoop();
    RecordingTarget target;
    loop->SetEventTarget(&target);
    // Mouse events are placed in their window's content: real windows.
    PRef<PWindow> windowA = PRef<PWindow>::Adopt(new PWindow(PRectMake(10, 10, 200, 100), PWindowStyleTitled, false, backend.Get()));
    PRef<PWindow> windowB = PRef<PWindow>::Adopt(new PWindow(PRectMake(10, 10, 200, 100), PWindowStyleTitled, false, backend.Get()));
    PWindow* const kA = windowA.Get();
    PWindow* const kB = windowB.Get();
    PGtkTestWindow ours(backend.Get(), kA);
    // Stands for a GDK window that no PWindow belongs to, so its events must never reach the
    // target.
    PGtkTestWindow foreign(backend.Get(), nullptr);

    using K = PGtkTestEventKind;
    ours.Put({K::ButtonPress, 1});
    foreign.Put({K::ButtonPress, 1}); // no P window: GTK's
    // The third value is the button held during the motion, which is why this is expected as a
    // drag and not as a plain move.
    ours.Put({K::Motion, 0, 1});
    ours.Put({K::ButtonRelease, 1});
    ours.Put({K::Delete}); // not input: GTK's
    // The last value marks the key as a modifier: it is expected as FlagsChanged, while the
    // ordinary key press after it comes out as KeyDown.
    ours.Put({K::KeyPress, 0, 0, true});
    ours.Put({K::KeyPress});
    ours.Put({K::Scroll});
    ours.Put({K::Leave});
    // Nine events go in and seven come out, in the same order: the foreign press and the delete
    // are missing.
    const std::vector<std::pair<PEventType, PWindow*>> expected = {
        {PEventType::LeftMouseDown, kA}, {PEventType::LeftMouseDragged, kA}, {PEventType::LeftMouseUp, kA},
        {PEventType::FlagsChanged, kA},  {PEventType::KeyDown, kA},          {PEventType::ScrollWheel, kA},
        {PEventType::MouseExited, kA}};
    // Events may need several turns to come through. The limit of 200 turns makes a lost event
    // fail the comparison below instead of hanging the test.
    for (int turn = 0; turn < 200 && target.seen.size() < expected.size(); ++turn)
        loop->RunOnce(10000);
    EXPECT_EQ(target.seen, expected);

    // The modal filter holds GDK's input like any other.
    PModalSession* session = loop->BeginModalSession(kB);
    target.seen.clear();
    ours.Put({K::ButtonPress, 3});
    ours.Put({K::Enter});
    // There is no arrival to wait for when nothing should come, so the loop gets a fixed 20 turns
    // in which a leaked event would show.
    for (int turn = 0; turn < 20; ++turn)
        loop->RunOnce(0);
    EXPECT_TRUE(target.seen.empty());
    loop->EndModalSession(session);
    // The same press as before, now delivered as RightMouseDown, shows that the session alone had
    // kept it back.
    ours.Put({K::ButtonPress, 3});
    for (int turn = 0; turn < 200 && target.seen.empty(); ++turn)
        loop->RunOnce(10000);
    EXPECT_EQ(target.seen, (std::vector<std::pair<PEventType, PWindow*>>{{PEventType::RightMouseDown, kA}}));
    // The target is a local and is destroyed before the backend, which was declared earlier.
    // Clearing it keeps the loop from holding a pointer to a dead object.
    loop->SetEventTarget(nullptr);
}

TEST(PGtkBackendGuiTest, TheInstalledGtkBackendsLoopIsTheMainLoop)
{
    PRef<PGtkBackend> backend = PRef<PGtkBackend>::Adopt(PGtkBackend::Create());
    ASSERT_TRUE(backend);
    // Declared after the backend, so it is destroyed first and the installation ends while the
    // backend still exists.
    PBackendInstallation installation(backend.Get());
    EXPECT_EQ(PBackendGetCurrent(), backend.Get());
    // The addresses are compared, so it must be the very same loop and not merely one that behaves
    // alike.
    EXPECT_EQ(&PRunLoopGetMain(), backend->GetRunLoop());
}
