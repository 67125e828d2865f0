/*
 * Drives a run loop one turn at a time and checks both the effects of its work and the count
 * RunOnce returns. Work arrives as posted tasks, queued events, readable descriptors and due
 * timers, and the callbacks write to locals that the test compares after the turn. The fixture
 * gives each test a fresh loop on a manual clock, so its timers come due when the test advances
 * that clock; only the last test adds a loop on real time. The test's own thread is the loop's
 * thread. Worker threads exist to post or write from outside, and are joined before their results
 * are read.
 */
#pragma once

// The behaviour every run loop shares, as value-parameterised tests over a
// factory of loops: a test file instantiates PRunLoopTest with the loops it
// runs them on.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "library/views/LView.h"
#include "platform/core/PClock.h"
#include "platform/windows/PRunLoop.h"

namespace {

class FunctionTask : public PRunLoopTask {
public:
    explicit FunctionTask(std::function<void()> f) : m_f(std::move(f)) {}
    void Run() override { m_f(); }

private:
    std::function<void()> m_f;
};

// Adopt takes over the reference the new task starts with, so the caller's PRef is the sole owner.
// Callers that pass a temporary's Get() to Post drop that reference at the end of the statement,
// and the queued task then lives on the loop's own reference.
PRef<PRunLoopTask> MakeTask(std::function<void()> f)
{
    return PRef<PRunLoopTask>::Adopt(new FunctionTask(std::move(f)));
}

// Window identities only: the loop compares them and never looks inside.
int gWindowA, gWindowB, gWindowC;
// Addresses of separate globals are distinct and never null, so a match with one window cannot be
// mistaken for another or for the nullptr that means no modal window. They must not be
// dereferenced as a PWindow.
PWindow* const kA = reinterpret_cast<PWindow*>(&gWindowA);
PWindow* const kB = reinterpret_cast<PWindow*>(&gWindowB);
PWindow* const kC = reinterpret_cast<PWindow*>(&gWindowC);

// Copies the type and window out of each event instead of keeping the event, so the record stays
// valid after the event is released. The record is made before onEvent runs, so it is complete
// even if that callback posts more work.
struct RecordingTarget : PRunLoopEventTarget {
    std::vector<std::pair<PEventType, PWindow*>> seen;
    std::function<void(PEvent*)> onEvent;
    void DispatchEvent(PEvent* event) override
    {
        seen.emplace_back(event->GetType(), event->GetWindow());
        if (onEvent)
            onEvent(event);
    }
};

// Only puts the event in the queue; it reaches the target in a later RunOnce or
// DispatchPendingEvents. The local reference ends on return, so the loop has to hold its own while
// the event waits.
void Queue(PRunLoop& loop, PEventType type, PWindow* window)
{
    PRef<PEvent> event = PRef<PEvent>::Adopt(new PEvent(type, window));
    loop.QueueEvent(event.Get());
}

// Makes a loop on the clock given; one for each kind of loop.
struct PRunLoopFactory {
    // Becomes part of the test's name, so it must be unique among the loops of one instantiation
    // and use only letters, digits and underscores, as GoogleTest requires.
    const char* name;
    // Returns a reference the caller must adopt. A null clock selects the process clock; any other
    // clock has to outlive the loop.
    PRunLoop* (*make)(const PClock* clock);
};

// Test names and messages show the loop's name, not its bytes.
inline void PrintTo(const PRunLoopFactory& factory, std::ostream* out)
{
    *out << factory.name;
}

inline std::string PRunLoopFactoryName(const ::testing::TestParamInfo<PRunLoopFactory>& info)
{
    return info.param.name;
}

class PRunLoopTest : public ::testing::TestWithParam<PRunLoopFactory> {
protected:
    // Must stay declared before loop: the loop is built with this clock's address, and members are
    // destroyed in reverse order, so the clock outlasts it.
    PManualClock clock;
    PRef<PRunLoop> loop = PRef<PRunLoop>::Adopt(GetParam().make(&clock));
};

// A post from another thread only queues. That is why order is still empty after the join, and why
// the vector needs no lock: every push happens on this thread inside RunOnce.
TEST_P(PRunLoopTest, ThousandPostsFromAWorkerArriveInOrderInOneTurn)
{
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 0; i < 1000; ++i)
            EXPECT_TRUE(loop->Post(MakeTask([&order, i] { order.push_back(i); }).Get(), 0));
    });
    worker.join();
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(loop->RunOnce(0), 1000u);
    ASSERT_EQ(order.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(order[i], i);
    EXPECT_FALSE(loop->Post(nullptr, 0));
}

TEST_P(PRunLoopTest, MainThreadPostRunsAtOnceUnlessDelayedThenAfterTheCurrentEvent)
{
    RecordingTarget target;
    loop->SetEventTarget(&target);
    std::vector<const char*> log;
    // The delayed task is posted first on purpose. If the flag were ignored, it would run at once
    // and be logged ahead of the other. The turn counts as 1, the event alone: a task run inside
    // Post adds nothing to it.
    target.onEvent = [&](PEvent*) {
        loop->Post(MakeTask([&] { log.push_back("delayed"); }).Get(), PRunLoopPostDelayed);
        loop->Post(MakeTask([&] { log.push_back("at once"); }).Get(), 0);
        log.push_back("event end");
    };
    Queue(*loop.Get(), PEventType::KeyDown, kA);
    EXPECT_EQ(loop->RunOnce(0), 1u);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_STREQ(log[0], "at once");
    EXPECT_STREQ(log[1], "event end");
    // The delayed work waits for the next turn, not the rest of this one.
    EXPECT_EQ(loop->RunOnce(0), 1u);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_STREQ(log[2], "delayed");

    // Work that posts delayed work: each in a turn of its own.
    int depth = 0;
    // Each run posts a copy of itself until depth reaches 3, so the turns leave depth at 1, 2 and
    // 3 and the fourth finds nothing. The copies refer back to this variable, which must therefore
    // outlive the last turn.
    std::function<void()> again = [&] {
        if (++depth < 3)
            loop->Post(MakeTask(again).Get(), PRunLoopPostDelayed);
    };
    loop->Post(MakeTask(again).Get(), PRunLoopPostDelayed);
    for (int turn = 1; turn <= 3; ++turn) {
        EXPECT_EQ(loop->RunOnce(0), 1u);
        EXPECT_EQ(depth, turn);
    }
    EXPECT_EQ(loop->RunOnce(0), 0u);
}

TEST_P(PRunLoopTest, PostAndWaitFromAWorkerReturnsAfterTheLoopRanIt)
{
    bool ran = false;
    PRunLoopWaitResult result = PRunLoopWaitResult::Refused;
    // The task runs on this thread inside RunOnce, so ran needs no lock. The worker writes result,
    // which may be read only after the join.
    std::thread worker([&] { result = loop->PostAndWait(MakeTask([&] { ran = true; }).Get(), 60000); });
    // The post wakes a loop that waits without limit.
    while (!ran)
        loop->RunOnce(-1);
    worker.join();
    EXPECT_EQ(result, PRunLoopWaitResult::Ran);

    // On the loop's own thread it runs before returning.
    bool here = false;
    EXPECT_EQ(loop->PostAndWait(MakeTask([&] { here = true; }).Get(), 0), PRunLoopWaitResult::Ran);
    EXPECT_TRUE(here);
}

TEST_P(PRunLoopTest, PostAndWaitGivesUpAtItsLimitAndTheWorkStillRuns)
{
    bool ran = false;
    PRunLoopWaitResult result = PRunLoopWaitResult::Ran;
    // With a limit of 0 and nobody turning the loop, the wait must time out. The task stays queued
    // and still writes to ran, so that local has to live until the turn below.
    std::thread worker([&] { result = loop->PostAndWait(MakeTask([&] { ran = true; }).Get(), 0); });
    worker.join();
    EXPECT_EQ(result, PRunLoopWaitResult::TimedOut);
    EXPECT_FALSE(ran);
    loop->RunOnce(0);
    EXPECT_TRUE(ran);
}

TEST_P(PRunLoopTest, WorkLeftWhenTheLoopGoesIsDroppedAndReleased)
{
    int runs = 0;
    PRef<PRunLoopTask> task = MakeTask([&] { ++runs; });
    std::thread worker([&] { loop->Post(task.Get(), 0); });
    worker.join();
    // One reference is held here and one by the loop's queue. Dropping the loop must release the
    // second without running the task, which brings the count back to 1.
    EXPECT_EQ(task->GetRetainCount(), 2);
    loop.Reset();
    EXPECT_EQ(task->GetRetainCount(), 1);
    EXPECT_EQ(runs, 0);
}

TEST_P(PRunLoopTest, ADescriptorWriteWakesTheLoop)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    struct Context {
        int calls = 0;
        char byte = 0;
    } context;
    // The lambda captures nothing, so it converts to a plain function pointer, and its state
    // travels through the context pointer. It reads the byte it was called for, which leaves the
    // pipe empty again.
    PRef<PDescriptorSource> source = PRef<PDescriptorSource>::Adopt(loop->AddDescriptorSource(
        fds[0],
        [](PDescriptorSource*, int fd, void* c) {
            Context* context = static_cast<Context*>(c);
            ++context->calls;
            ASSERT_EQ(read(fd, &context->byte, 1), 1);
        },
        &context));
    ASSERT_TRUE(source);
    EXPECT_EQ(loop->RunOnce(0), 0u);
    std::thread writer([&] { ASSERT_EQ(write(fds[1], "x", 1), 1); });
    // No timer and no limit: only the write can end this wait.
    EXPECT_EQ(loop->RunOnce(-1), 1u);
    writer.join();
    EXPECT_EQ(context.calls, 1);
    EXPECT_EQ(context.byte, 'x');

    // An invalidated source is no longer watched.
    source->Invalidate();
    // This byte is never read, so the descriptor stays readable. A count of 0 therefore shows that
    // the source is off the loop, not that there was nothing to report.
    ASSERT_EQ(write(fds[1], "y", 1), 1);
    EXPECT_EQ(loop->RunOnce(0), 0u);
    EXPECT_EQ(context.calls, 1);
    EXPECT_EQ(loop->AddDescriptorSource(-1, nullptr, nullptr), nullptr);
    close(fds[0]);
    close(fds[1]);
}

TEST_P(PRunLoopTest, NestedModalSessionsFilterOtherWindowsInputUntilTheOuterEnds)
{
    RecordingTarget target;
    loop->SetEventTarget(&target);
    // Queues one event of the type for each of the three windows and returns those that got
    // theirs, in order of delivery. Clearing the record first keeps earlier calls out of the
    // answer.
    auto deliveredTo = [&](PEventType type) {
        target.seen.clear();
        for (PWindow* window : {kA, kB, kC})
            Queue(*loop.Get(), type, window);
        loop->DispatchPendingEvents();
        std::vector<PWindow*> windows;
        for (const auto& seen : target.seen)
            windows.push_back(seen.second);
        return windows;
    };
    using W = std::vector<PWindow*>;

    PModalSession* outer = loop->BeginModalSession(kA);
    EXPECT_EQ(loop->GetModalWindow(), kA);
    EXPECT_EQ(deliveredTo(PEventType::LeftMouseDown), (W{kA}));
    PModalSession* inner = loop->BeginModalSession(kB);
    EXPECT_EQ(loop->GetModalWindow(), kB);
    // Mouse, keys and the wheel reach only the innermost session's window.
    for (PEventType type : {PEventType::LeftMouseDown, PEventType::KeyDown, PEventType::ScrollWheel,
                            PEventType::OtherMouseDragged, PEventType::MouseExited})
        EXPECT_EQ(deliveredTo(type), (W{kB})) << static_cast<int>(type);
    // Other kinds pass to every window.
    EXPECT_EQ(deliveredTo(PEventType::ApplicationDefined), (W{kA, kB, kC}));
    // The parentheses around W{...} are needed: without them the macro would take the commas
    // inside the braces as separators between its own arguments.
    EXPECT_EQ(deliveredTo(PEventType::CursorUpdate), (W{kA, kB, kC}));

    loop->EndModalSession(inner);
    EXPECT_EQ(loop->GetModalWindow(), kA);
    EXPECT_EQ(deliveredTo(PEventType::KeyUp), (W{kA}));
    loop->EndModalSession(outer);
    EXPECT_EQ(loop->GetModalWindow(), nullptr);
    EXPECT_EQ(deliveredTo(PEventType::KeyUp), (W{kA, kB, kC}));
}

TEST_P(PRunLoopTest, ModalSessionsEndOutOfOrderAndRunUntilStopped)
{
    PModalSession* outer = loop->BeginModalSession(kA);
    PModalSession* inner = loop->BeginModalSession(kB);
    // The outer one ends first: the inner one still filters.
    loop->EndModalSession(outer);
    EXPECT_EQ(loop->GetModalWindow(), kB);

    int turns = 0;
    // Delayed, because a plain post on this thread would run at once and leave nothing for
    // RunModalSession to do.
    loop->Post(MakeTask([&] { ++turns; }).Get(), PRunLoopPostDelayed);
    EXPECT_EQ(loop->RunModalSession(inner), PModalResponseContinue);
    EXPECT_EQ(turns, 1);
    // The stop comes from inside the session's own turn. That same call then returns the code 7
    // instead of PModalResponseContinue. The session keeps its window modal until EndModalSession.
    loop->Post(MakeTask([&] { loop->StopModalSession(inner, 7); }).Get(), PRunLoopPostDelayed);
    EXPECT_EQ(loop->RunModalSession(inner), 7);
    loop->EndModalSession(inner);
    EXPECT_EQ(loop->GetModalWindow(), nullptr);
}

// The return value decides the event's fate: null swallows it, the same event passes it on, and
// another event takes its place. The replacement is a bare pointer, so the test has to keep that
// event alive.
struct Monitor : PEventMonitorHandler {
    const char* name;
    std::vector<const char*>* log;
    PEvent* replacement = nullptr;
    bool swallow = false;
    Monitor(const char* name, std::vector<const char*>* log) : name(name), log(log) {}
    PEvent* HandleEvent(PEvent* event) override
    {
        log->push_back(name);
        if (swallow)
            return nullptr;
        return replacement ? replacement : event;
    }
};

TEST_P(PRunLoopTest, EventMonitorsRunNewestFirstOnTheirMaskAndMaySwallowOrReplace)
{
    RecordingTarget target;
    loop->SetEventTarget(&target);
    std::vector<const char*> log;
    Monitor keys("keys", &log), all("all", &log);
    PRef<PObject> keyMonitor = PRef<PObject>::Adopt(
        loop->AddEventMonitor(PEventMaskOf(PEventType::KeyDown) | PEventMaskOf(PEventType::KeyUp), &keys));
    PRef<PObject> allMonitor = PRef<PObject>::Adopt(loop->AddEventMonitor(PEventMaskAny, &all));

    // The monitor added last is asked first. KeyDown matches both masks and logs "all", "keys";
    // LeftMouseDown matches only the second monitor and logs "all".
    Queue(*loop.Get(), PEventType::KeyDown, kA);
    Queue(*loop.Get(), PEventType::LeftMouseDown, kA);
    EXPECT_EQ(loop->DispatchPendingEvents(), 2u);
    EXPECT_EQ(log, (std::vector<const char*>{"all", "keys", "all"}));

    // A replacement goes on down the chain and to the target.
    PRef<PEvent> replacement = PRef<PEvent>::Adopt(new PEvent(PEventType::KeyUp, kB));
    all.replacement = replacement.Get();
    log.clear();
    target.seen.clear();
    // The queued mouse event is outside the mask of keys, yet keys is asked, because the mask is
    // matched against the KeyUp that replaced it.
    Queue(*loop.Get(), PEventType::LeftMouseDown, kA);
    EXPECT_EQ(loop->DispatchPendingEvents(), 1u);
    EXPECT_EQ(log, (std::vector<const char*>{"all", "keys"}));
    ASSERT_EQ(target.seen.size(), 1u);
    EXPECT_EQ(target.seen[0].first, PEventType::KeyUp);
    EXPECT_EQ(target.seen[0].second, kB);

    // A swallowed event goes no further; a removed monitor is not asked.
    all.replacement = nullptr;
    keys.swallow = true;
    log.clear();
    target.seen.clear();
    Queue(*loop.Get(), PEventType::KeyDown, kA);
    // A swallowed event is not counted, so the result is 0 although the queue was emptied.
    EXPECT_EQ(loop->DispatchPendingEvents(), 0u);
    EXPECT_TRUE(target.seen.empty());
    loop->RemoveEventMonitor(allMonitor.Get());
    log.clear();
    Queue(*loop.Get(), PEventType::KeyDown, kA);
    loop->DispatchPendingEvents();
    EXPECT_EQ(log, (std::vector<const char*>{"keys"}));
    EXPECT_EQ(loop->AddEventMonitor(PEventMaskAny, nullptr), nullptr);
}

TEST_P(PRunLoopTest, TimersFireOnceAtTheirReadyTimeOnTheInjectedClock)
{
    std::vector<int> fired;
    struct Context {
        std::vector<int>* fired;
        int id;
    };
    Context c1{&fired, 1}, c2{&fired, 2};
    auto callback = [](PTimer*, void* c) {
        Context* context = static_cast<Context*>(c);
        context->fired->push_back(context->id);
    };
    PRef<PTimer> t1 = PRef<PTimer>::Adopt(loop->CreateTimer(callback, &c1));
    PRef<PTimer> t2 = PRef<PTimer>::Adopt(loop->CreateTimer(callback, &c2));
    // Set before the delays, since a ready time is the clock's reading plus the delay in
    // microseconds: 100 s and 20000 give 100020000.
    clock.SetMonotonicTime(100, 0);
    t1->SetDelay(30000);
    t2->SetDelay(20000);
    EXPECT_EQ(t2->GetReadyTime(), 100020000);
    // One microsecond short of the first ready time, so nothing fires. The next step brings the
    // clock to 100039999, past both 100020000 and 100030000.
    clock.Advance(19999);
    EXPECT_EQ(loop->RunOnce(0), 0u);
    clock.Advance(20000);
    // Both due: the earlier ready time first, each once.
    EXPECT_EQ(loop->RunOnce(0), 2u);
    EXPECT_EQ(fired, (std::vector<int>{2, 1}));
    // A timer that has fired is no longer armed and reports -1, which is why the long advance
    // below fires nothing.
    EXPECT_EQ(t1->GetReadyTime(), -1);
    clock.Advance(1000000);
    EXPECT_EQ(loop->RunOnce(0), 0u);

    // A fired timer can be armed again. Invalidating it before its time comes takes it off the
    // loop, so reaching that time has no effect.
    t1->SetDelay(5000);
    t1->Invalidate();
    clock.Advance(5000);
    EXPECT_EQ(loop->RunOnce(0), 0u);
    EXPECT_FALSE(t1->IsValid());
}

// An object's one-shot timer is installed until it fires; its callback
// may install it again.
struct OneShotTicker {
    int fired = 0;
    int reinstall = 0;
    // Starts as true so that the check for false passes only if the callback really ran and stored
    // what it saw.
    bool installedInCallback = true;
    LTimerCallBack<OneShotTicker>* timer = nullptr;
    void tmntfTimer()
    {
        ++fired;
        // Read before any reinstall, so it shows the state left by the firing itself.
        installedInCallback = timer->IsInstalled();
        if (reinstall > 0 && reinstall--)
            timer->Install(0.005);
    }
};

TEST_P(PRunLoopTest, AOneShotTimerCallBackIsNotInstalledOnceItFired)
{
    // The timer below is given the ticker but no loop, so the loop under test is installed first,
    // for as long as this object lives.
    PRunLoopInstallation installation{loop.Get()};
    clock.SetMonotonicTime(100, 0);
    OneShotTicker ticker;
    LTimerCallBack<OneShotTicker> timer(ticker);
    // Must be set before the first turn, because the callback goes through this pointer.
    ticker.timer = &timer;
    EXPECT_FALSE(timer.IsInstalled());
    ASSERT_TRUE(timer.Install(0.010));
    EXPECT_TRUE(timer.IsInstalled());
    clock.Advance(10000);
    loop->RunOnce(0);
    EXPECT_EQ(ticker.fired, 1);
    EXPECT_FALSE(ticker.installedInCallback);
    EXPECT_FALSE(timer.IsInstalled());

    // Installed again from its own callback: installed until that firing.
    ticker.reinstall = 1;
    ASSERT_TRUE(timer.Install(0.005));
    clock.Advance(5000);
    loop->RunOnce(0);
    EXPECT_EQ(ticker.fired, 2);
    EXPECT_TRUE(timer.IsInstalled());
    clock.Advance(5000);
    loop->RunOnce(0);
    EXPECT_EQ(ticker.fired, 3);
    EXPECT_FALSE(timer.IsInstalled());
    clock.Advance(50000);
    loop->RunOnce(0);
    EXPECT_EQ(ticker.fired, 3);
}

TEST_P(PRunLoopTest, TimerCallbacksMayReArmAndTakeOffOtherTimers)
{
    struct Context {
        PRunLoop* loop;
        PTimer* other = nullptr;
        int calls = 0;
    } context{loop.Get()};
    // Fails the test if it ever fires, since the first timer has to take it off while both are due
    // in the same turn.
    PRef<PTimer> other = PRef<PTimer>::Adopt(loop->CreateTimer([](PTimer*, void*) { FAIL(); }, nullptr));
    context.other = other.Get();
    PRef<PTimer> timer = PRef<PTimer>::Adopt(loop->CreateTimer(
        [](PTimer* timer, void* c) {
            Context* context = static_cast<Context*>(c);
            ++context->calls;
            if (context->other)
                context->other->Invalidate();
            context->other = nullptr;
            timer->SetDelay(0); // at the next turn, not in this one
        },
        &context));
    // Both timers get the same ready time. This one is armed first and must fire first, or the
    // other's callback would run.
    timer->SetDelay(0);
    other->SetDelay(0);
    clock.Advance(1);
    EXPECT_EQ(loop->RunOnce(0), 1u);
    EXPECT_EQ(context.calls, 1);
    // The clock has not moved since the last turn, so this firing comes from the zero delay set in
    // the callback.
    EXPECT_EQ(loop->RunOnce(0), 1u);
    EXPECT_EQ(context.calls, 2);
    // A timer released by its owner is gone from the loop.
    timer.Reset();
    EXPECT_EQ(loop->RunOnce(0), 0u);
}

TEST_P(PRunLoopTest, RunsNestAndStopEndsTheInnermost)
{
    std::vector<int> depths;
    // Both tasks must be delayed. Posted plainly, the outer would run here at depth 0, and the
    // inner would call Stop before the nested Run had begun. As written, the first Stop ends the
    // run at depth 2, control returns to the outer task at depth 1, and the second Stop ends that
    // run.
    loop->Post(MakeTask([&] {
                   depths.push_back(loop->GetRunDepth());
                   loop->Post(MakeTask([&] {
                                  depths.push_back(loop->GetRunDepth());
                                  loop->Stop();
                              }).Get(),
                              PRunLoopPostDelayed);
                   loop->Run();
                   depths.push_back(loop->GetRunDepth());
                   loop->Stop();
               }).Get(),
               PRunLoopPostDelayed);
    loop->Run();
    EXPECT_EQ(depths, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(loop->GetRunDepth(), 0);
}


TEST_P(PRunLoopTest, OnTheProcessClockATimerEndsAWaitWithoutLimitAndALimitEndsAnEmptyWait)
{
    // The fixture's manual clock never moves by itself, so real waiting needs a second loop on the
    // process clock.
    PRef<PRunLoop> real = PRef<PRunLoop>::Adopt(GetParam().make(nullptr));
    int fired = 0;
    PRef<PTimer> timer = PRef<PTimer>::Adopt(
        real->CreateTimer([](PTimer*, void* c) { ++*static_cast<int*>(c); }, &fired));
    timer->SetDelay(2000);
    // Nothing else is ready: only the timer's ready time can end this wait.
    while (fired == 0)
        real->RunOnce(-1);
    EXPECT_EQ(fired, 1);
    // The timer has fired and nothing is left to wake the loop, so the wait must last its full
    // 3000 microseconds. Only the lower bound is checked, because a busy machine may return later.
    const int64_t before = real->GetMonotonicMicroseconds();
    EXPECT_EQ(real->RunOnce(3000), 0u);
    EXPECT_GE(real->GetMonotonicMicroseconds() - before, 3000);
    EXPECT_EQ(fired, 1);
}

} // namespace
