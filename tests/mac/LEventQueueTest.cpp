/*
 * Checks how work from other threads reaches the main thread and how a wait on the event queue
 * ends. The fixture installs a null run loop on a manual clock as the main loop, so time moves
 * only when a test advances it. Worker threads post wake-ups, signals or data; turning the loop,
 * by dispatching or by waiting, delivers them to the handlers. A wait ends through its stop
 * condition, a signal or the timeout, and the return value tells which.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "mac/windows/LEventQueue.h"
#include "platform/core/PClock.h"
#include "platform/windows/PRunLoop.h"

namespace {

class NothingTask : public PRunLoopTask {
public:
    void Run() override {}
};

// A null loop on a manual clock installed as the main loop, with an empty
// main queue before and after.
class LEventQueueTest : public ::testing::Test {
public:
    void SetUp() override { PMainQueue::GetMain().Drain(); }
    void TearDown() override { PMainQueue::GetMain().Drain(); }

    // Keeps the next turn from sleeping.
    void PostNothing() { loop->Post(PRef<PRunLoopTask>::Adopt(new NothingTask).Get(), PRunLoopPostDelayed); }

    // The order of these members matters: the loop holds a pointer to the clock and the
    // installation refers to the loop, and members are destroyed in reverse order.
    PManualClock clock;
    PRef<PNullRunLoop> loop = PRef<PNullRunLoop>::Adopt(new PNullRunLoop(&clock));
    PRunLoopInstallation installation{loop.Get()};
};

class Wakeable : public LThreadQueuedNotify {
public:
    // The teardown is done here, while the object is still a whole Wakeable, so that no pending
    // wake-up can call EvNotify on a partly destroyed one.
    ~Wakeable() override { ThreadQueuedNotifyDestroy(); }
    void EvNotify() override
    {
        ++count;
        // Stays false once a call has come on another thread, even if later ones are on the main
        // thread.
        onMain = onMain && LIsMainThread();
    }
    std::atomic<int> count{0};
    bool onMain = true;
};

} // namespace

TEST_F(LEventQueueTest, ThreadNotifyRunsAtOnceOnTheMainThreadAndIsQueuedFromAWorker)
{
    Wakeable wakeable;
    wakeable.PostQueueNotify();
    EXPECT_EQ(wakeable.count, 1);

    std::thread([&] {
        for (int i = 0; i < 3; ++i)
            wakeable.PostQueueNotify();
    }).join();
    // The worker is finished, yet the count is unchanged: its posts only wait in the queue.
    // Dispatching adds all three, 1 + 3 = 4, so wake-ups are not merged into one.
    EXPECT_EQ(wakeable.count, 1);
    LMacDispatchEvents();
    EXPECT_EQ(wakeable.count, 4);
    EXPECT_TRUE(wakeable.onMain);
}

TEST_F(LEventQueueTest, ThreadNotifyTeardownDropsPendingWakeUps)
{
    auto* wakeable = new Wakeable;
    std::thread([&] { wakeable->PostQueueNotify(); }).join();
    EXPECT_FALSE(PMainQueue::GetMain().IsEmpty());
    // The destructor calls this a second time, so the teardown has to bear being repeated.
    wakeable->ThreadQueuedNotifyDestroy();
    wakeable->PostQueueNotify(); // after teardown: nothing
    EXPECT_EQ(wakeable->count, 0);
    delete wakeable;
    LMacDispatchEvents(); // the dropped wake-up reaches nobody
}

TEST_F(LEventQueueTest, AConditionAlreadyTrueReturnsOneWithoutTurningTheLoop)
{
    PostNothing();
    auto yes = [](void*) { return true; };
    EXPECT_EQ(LEventQueueRunUntilStopConditionOrTimeout(yes, nullptr, true, 1000), kLEventQueueStopped);
    LSignalObject signal;
    signal.Set();
    // Both the signal and the condition are already true here; the condition is the one reported.
    EXPECT_EQ(LEventQueueRunUntilSignalOrStopConditionOrTimeout(signal, yes, nullptr, false, 0),
              kLEventQueueStopped);
    // The task posted at the start is still pending, which shows that neither call turned the
    // loop.
    EXPECT_EQ(loop->GetPendingTaskCount(), 1u);
}

TEST_F(LEventQueueTest, TheTimeoutIsMeasuredOnTheLoopsClock)
{
    struct Round {
        LEventQueueTest* test;
        int calls = 0;
    } round{this};
    // Each check moves the clock 100 ms and keeps the loop busy.
    auto step = [](void* context) {
        Round& r = *static_cast<Round*>(context);
        ++r.calls;
        r.test->clock.Advance(100000);
        r.test->PostNothing();
        return false;
    };
    PostNothing();
    // Ten checks of 100 ms add up to the 1000 ms limit, so the time that passes in the first check
    // counts as well.
    EXPECT_EQ(LEventQueueRunUntilStopConditionOrTimeout(step, &round, true, 1000), kLEventQueueTimedOut);
    EXPECT_EQ(round.calls, 10); // the first check and nine rounds of 100 ms
}

TEST_F(LEventQueueTest, AWorkersWakeUpEndsAWaitWithoutLimit)
{
    Wakeable wakeable;
    auto woken = [](void* context) { return static_cast<Wakeable*>(context)->count > 0; };
    std::thread worker([&] { wakeable.PostQueueNotify(); });
    // With false as the third argument the 0 is no timeout: the wait goes on until the condition
    // holds, whether the worker posts before or after it starts.
    EXPECT_EQ(LEventQueueRunUntilStopConditionOrTimeout(woken, &wakeable, false, 0), kLEventQueueStopped);
    worker.join();
    EXPECT_EQ(wakeable.count, 1);
}

TEST_F(LEventQueueTest, ASignalSetByAWorkerEndsTheWaitWithZero)
{
    LSignalObject signal;
    ASSERT_TRUE(signal.IsValid());
    auto never = [](void*) { return false; };
    std::thread worker([&] { signal.Set(); });
    EXPECT_EQ(LEventQueueRunUntilSignalOrStopConditionOrTimeout(signal, never, nullptr, false, 0),
              kLEventQueueSignaled);
    worker.join();
}

TEST_F(LEventQueueTest, DispatchHandsQueuedEventsToTheTarget)
{
    struct Target : PRunLoopEventTarget {
        void DispatchEvent(PEvent*) override { ++count; }
        int count = 0;
    } target;
    loop->SetEventTarget(&target);
    for (int i = 0; i < 3; ++i)
        loop->QueueEvent(PRef<PEvent>::Adopt(new PEvent(PEventType::KeyDown, nullptr)).Get());
    LEventQueueProcessEvents();
    EXPECT_EQ(target.count, 3);
    EXPECT_EQ(loop->GetPendingEventCount(), 0u);
    // The target is a local of this test, so the loop must let go of it before the test returns.
    loop->SetEventTarget(nullptr);
}

namespace {

class Collector : public LQueuedNotifyDataHandler {
public:
    ~Collector() { QueuedNotifyDataHandlerDestroy(); }
    void EvQueuedNotifyData(unsigned int type, const void* data, unsigned long size) override
    {
        last = type;
        hadData = data != nullptr;
        length = size;
        // Data longer than the 16 bytes is not copied, but its size is still recorded.
        if (data && size <= sizeof(bytes))
            std::memcpy(bytes, data, size);
    }
    std::atomic<unsigned> last{0};
    bool hadData = false;
    unsigned long length = 0;
    char bytes[16] = {};
};

} // namespace

TEST_F(LEventQueueTest, AWorkersNotificationArrivesThroughTheWaitWithTheBytesAsPosted)
{
    Collector collector;
    std::thread worker([&] {
        LQueuedNotifyDataSender sender(&collector);
        char buffer[16];
        std::memcpy(buffer, "fedcba9876543210", 16);
        sender.PostNotify(5, buffer, 16);
        // Wiping the buffer right after the post shows that the bytes were taken over at that
        // moment; a kept pointer would deliver zeros.
        std::memset(buffer, 0, sizeof(buffer));
    });
    auto arrived = [](void* context) { return static_cast<Collector*>(context)->last == 5; };
    EXPECT_EQ(LEventQueueRunUntilStopConditionOrTimeout(arrived, &collector, false, 0), kLEventQueueStopped);
    worker.join();
    EXPECT_TRUE(collector.hadData);
    ASSERT_EQ(collector.length, 16u);
    EXPECT_EQ(std::string(collector.bytes, 16), "fedcba9876543210");
}
