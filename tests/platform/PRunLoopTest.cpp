/*
 * Runs the shared run loop tests against two implementations, a null loop and a GTK loop, by
 * handing each one's factory to the parameterized suite. A separate test takes the loop that the
 * null backend owns, checks its time and thread answers, and swaps it in as the main loop for one
 * scope.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/windows/PBackend.h"
#include "platform/core/PClock.h"
#include "platform/gtk/PGtkRunLoop.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/PRunLoopTests.h"

namespace {

// The GTK loop needs GLib only, no display: it runs headless here, and
// again with a display open among the gui tests.
INSTANTIATE_TEST_SUITE_P(Loops, PRunLoopTest,
                         ::testing::Values(PRunLoopFactory{"Null",
                                                           [](const PClock* clock) -> PRunLoop* {
                                                               return new PNullRunLoop(clock);
                                                           }},
                                           PRunLoopFactory{"Gtk",
                                                           [](const PClock* clock) -> PRunLoop* {
                                                               return new PGtkRunLoop(clock);
                                                           }}),
                         PRunLoopFactoryName);

TEST(PRunLoopBackendTest, TheNullBackendsLoopReadsItsClockAndTheMainLoopCanBeInstalled)
{
    PManualClock clock;
    PScreenDescription screen{PRectMake(0, 0, 800, 600), PRectMake(0, 0, 800, 600), 1};
    PRef<PNullBackend> backend = PRef<PNullBackend>::Adopt(new PNullBackend(&screen, 1, &clock));
    PRunLoop* loop = PBackendGetRunLoop(backend.Get());
    ASSERT_NE(loop, nullptr);
    // Five seconds and 250 microseconds read back as 5 * 1000000 + 250 = 5000250, which shows that
    // the loop reads the manual clock and not the system's.
    clock.SetMonotonicTime(5, 250);
    EXPECT_EQ(loop->GetMonotonicMicroseconds(), 5000250);
    EXPECT_TRUE(loop->IsLoopThread());
    EXPECT_EQ(PBackendGetRunLoop(nullptr), nullptr);

    // The address is kept so that the end of the scope must bring back this very loop, not just
    // some loop.
    PRunLoop* before = &PRunLoopGetMain();
    {
        PRunLoopInstallation installation(loop);
        EXPECT_EQ(&PRunLoopGetMain(), loop);
    }
    EXPECT_EQ(&PRunLoopGetMain(), before);
    // Starts as true so that only an answer from the worker can make it false; the join comes
    // before the read, so the two threads never touch it at once.
    bool other = true;
    std::thread worker([&] { other = loop->IsLoopThread(); });
    worker.join();
    EXPECT_FALSE(other);
}

} // namespace
