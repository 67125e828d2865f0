/*
 * Tests signals, threads that can be asked to stop, threads that delete themselves, notifications
 * queued for the main thread, and the progress reports of a job that runs on a worker. Small
 * helper classes turn behaviour into data: they count runs and destructions, or log what arrives
 * and on which thread. Worker and test are kept in step by signals rather than sleeps, so an
 * expectation about a running thread holds whatever the scheduler does. Posted notifications reach
 * their receiver when the test drains the main queue, or when the runner under test does. That
 * queue is shared by the whole process, so the fixture drains it before and after each test that
 * uses it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "library/core/LProcess.h"
#include "library/core/LQueuedNotify.h"
#include "library/core/LThread.h"
#include "platform/core/PMainQueue.h"

namespace {

// Used where the event is bound to come: if it does not, the test hangs instead of passing by way
// of a time-out.
constexpr unsigned kForever = kLProcessWaitForever;

// A thread whose work is given as a function of the thread itself.
class FunctionThread : public LThread {
public:
    // Without a body the thread just counts its run. Several tests never start such a thread and
    // use it for its stop request and its wait methods alone.
    explicit FunctionThread(std::function<void(LThread&)> body = {}) : m_body(std::move(body)) {}
    // The wait has to happen in this destructor. Once it returns, m_body is destroyed and
    // ThreadFunction is no longer the override, while a running thread still needs both.
    ~FunctionThread() override { StopThreadAndWait(); }

    // Raised on the worker and read by the test's thread, hence atomic.
    std::atomic<int> runs{0};

protected:
    void ThreadFunction() override
    {
        ++runs;
        // Calling an empty std::function throws, and an exception that leaves a thread ends the
        // process, so the empty body is skipped.
        if (m_body)
            m_body(*this);
    }

private:
    std::function<void(LThread&)> m_body;
};

} // namespace

TEST(LSignalObject, StaysSetUntilResetAndOneResetClearsTwoSets)
{
    // A wait of 0 just looks at the state, and one of 5 really waits; both must report false as
    // long as nothing was set.
    LSignalObject signal;
    ASSERT_TRUE(signal.IsValid());
    EXPECT_FALSE(signal.IsSignaled());
    EXPECT_FALSE(signal.WaitSignal(0));
    EXPECT_FALSE(signal.WaitSignal(5));

    signal.Set();
    signal.Set();
    // Asked twice on purpose: looking at the signal must not use it up. After two calls of Set,
    // the single Reset below still has to clear it.
    EXPECT_TRUE(signal.IsSignaled());
    EXPECT_TRUE(signal.IsSignaled());
    EXPECT_TRUE(signal.GetRef().WaitSignal(kForever));
    signal.Reset();
    EXPECT_FALSE(signal.IsSignaled());
}

TEST(LSignalObject, SettingMoreOftenThanThePipeHoldsNeverBlocks)
{
    LSignalObject signal;
    // A Linux pipe holds 65536 bytes by default. At one byte for each Set, 70000 calls overrun it
    // by 4464, so a write end that blocks would hang here.
    for (int i = 0; i < 70000; ++i)
        signal.Set();
    EXPECT_TRUE(signal.IsSignaled());
    // One Reset has to empty the pipe however much it holds, not take out a single entry.
    signal.Reset();
    EXPECT_FALSE(signal.IsSignaled());
}

TEST(LSignalObject, ReadEndIsNonBlockingAndCloseOnExec)
{
    LSignalObject signal;
    const int fd = signal.GetRef().GetDescriptor();
    ASSERT_GE(fd, 0);
    // Close-on-exec keeps the descriptor out of programs that this process starts.
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    // With O_NONBLOCK, reading an empty pipe returns at once with an error, where a blocking read
    // would hang.
    EXPECT_TRUE(fcntl(fd, F_GETFL) & O_NONBLOCK);
}

TEST(LSignalObject, EveryWaiterSeesOneSet)
{
    // Some waiters may reach their wait before Set and others after it. Both kinds must wake,
    // because the signal stays set and nobody resets it. If a wait took the signal away, the
    // remaining threads would never end and join would hang.
    LSignalObject signal;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            if (signal.WaitSignal(kForever))
                ++woken;
        });
    signal.Set();
    for (std::thread& t : waiters)
        t.join();
    EXPECT_EQ(woken.load(), 4);
}

TEST(LSignalObject, DualWaitEndsOnEither)
{
    // Only b is ever set, so the wait started on a can end successfully only through its second
    // signal. The last call starts from a reference without a signal and must fail although b is
    // set.
    LSignalObject a, b;
    EXPECT_FALSE(a.GetRef().WaitSignalDual(b, 0));
    b.Set();
    EXPECT_TRUE(a.GetRef().WaitSignalDual(b, kForever));
    EXPECT_FALSE(LSignalObjectRef().WaitSignalDual(b, 0));
}

TEST(LSignalObjectGroup, HoldsAtMost256AndIsSetWhenAnyMemberIs)
{
    LSignalObjectGroup group;
    EXPECT_FALSE(group.IsSignaled());
    // An empty group has nothing that could ever set it, so even the endless wait must come back
    // at once with false.
    EXPECT_FALSE(group.WaitSignal(kForever));

    // The same signal may be added repeatedly and each addition takes a place: 255 times quiet and
    // once loud fill all 256. The next Add fails and leaves the count alone. Since loud sits in
    // the last place, the check also proves that the whole group is looked at.
    LSignalObject quiet, loud;
    for (unsigned i = 0; i < 255; ++i)
        ASSERT_TRUE(group.Add(quiet));
    ASSERT_TRUE(group.Add(loud));
    EXPECT_FALSE(group.Add(quiet));
    EXPECT_EQ(group.GetCount(), 256u);
    EXPECT_FALSE(group.IsSignaled());
    loud.Set();
    EXPECT_TRUE(group.IsSignaled());

    LSignalObjectGroup other;
    // A reference without a signal is refused and takes no place.
    EXPECT_FALSE(other.Add(LSignalObjectRef()));
    EXPECT_EQ(other.GetCount(), 0u);
}

TEST(LIsMainThread, TrueHereOnly)
{
    EXPECT_TRUE(LIsMainThread());
    // Starts as true, so that false at the end proves the worker ran and wrote its answer.
    std::atomic<bool> onWorker{true};
    std::thread worker([&] { onWorker = LIsMainThread(); });
    worker.join();
    EXPECT_FALSE(onWorker.load());
}

TEST(LThread, StartedAndFinishedSignals)
{
    // Holds the body back until the test sets it. Until then the thread cannot finish, which makes
    // the checks between Start and Set independent of timing.
    LSignalObject go;
    // The starting values -1 and true differ from the expected results, so a body that never ran
    // would be noticed.
    std::atomic<int> waited{-1};
    std::atomic<bool> onMain{true};
    FunctionThread thread([&](LThread& self) {
        onMain = LIsMainThread();
        waited = self.ProcessWaitSignalForever(go);
    });
    EXPECT_FALSE(thread.GetStartedSignal().IsSignaled());
    EXPECT_FALSE(thread.GetFinishedSignal().IsSignaled());
    EXPECT_FALSE(thread.IsRunning());

    ASSERT_TRUE(thread.Start(0));
    // No wait is needed here: the started signal must already be set when Start returns.
    EXPECT_TRUE(thread.GetStartedSignal().IsSignaled());
    EXPECT_FALSE(thread.GetFinishedSignal().IsSignaled());
    EXPECT_TRUE(thread.IsRunning());

    go.Set();
    // The body stores its results before the thread reports its end, so they can be read after
    // this wait.
    EXPECT_TRUE(thread.GetFinishedSignal().WaitSignal(kForever));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(waited.load(), LProcessWaitSignaled);
    EXPECT_FALSE(onMain.load());
    // Ending by itself must not look like a stop request.
    EXPECT_FALSE(thread.IsToStop());
}

TEST(LThread, StopRequestEndsEveryWaitAtOnce)
{
    // Is never set, so the stop request is the one thing that can end the waits on it.
    LSignalObject never;
    const std::vector<std::pair<const char*, std::function<int(LThread&)>>> waits = {
        {"ProcessWait", [](LThread& t) { return t.ProcessWait(kForever); }},
        {"ProcessWaitUntilStopped", [](LThread& t) { return t.ProcessWaitUntilStopped(); }},
        {"ProcessWaitSignalForever", [&](LThread& t) { return t.ProcessWaitSignalForever(never); }},
        {"ProcessWaitSignalObjectGroupForever",
         [&](LThread& t) {
             LSignalObjectGroup group;
             group.Add(never);
             return t.ProcessWaitSignalObjectGroupForever(group);
         }},
    };
    // Each wait gets a new thread, as a stop request has been left on the previous one. The thread
    // is declared after the variables its body writes to and is therefore destroyed, and waited
    // for, before them.
    for (const auto& entry : waits) {
        const char* name = entry.first;
        const std::function<int(LThread&)>& wait = entry.second;
        std::atomic<int> result{-1};
        std::atomic<bool> sawStop{false};
        FunctionThread thread([&](LThread& self) {
            result = wait(self);
            sawStop = self.IsToStop();
        });
        ASSERT_TRUE(thread.Start(0));
        // The request may come before or after the worker enters its wait. In either case the wait
        // has to end with the stop result.
        thread.StopThreadSoon();
        EXPECT_TRUE(thread.GetFinishedSignal().WaitSignal(kForever)) << name;
        EXPECT_EQ(result.load(), LProcessWaitStopRequested) << name;
        EXPECT_TRUE(sawStop.load()) << name;
    }
}

TEST(LThread, WaitResultsWhenTheStopRequestAndTheSignalMeet)
{
    // The column wait is what ProcessWait returns, and waitSignal is what the waits on a signal or
    // a group return. For a plain wait, running out of time is the normal end and counts as
    // signaled. For a wait on a signal it is a time-out, so the first row holds two different
    // values.
    struct Case {
        bool stop, signal;
        int wait, waitSignal;
    };
    const Case cases[] = {
        {false, false, LProcessWaitSignaled, LProcessWaitTimedOut},
        {false, true, LProcessWaitSignaled, LProcessWaitSignaled},
        {true, false, LProcessWaitStopRequested, LProcessWaitStopRequested},
        // Both at once: the stop request wins.
        {true, true, LProcessWaitStopRequested, LProcessWaitStopRequested},
    };
    for (const Case& c : cases) {
        // The thread is never started. Its waits are called from the test's thread and depend just
        // on the stop request, which can be made without a running thread.
        FunctionThread thread;
        LSignalObject signal;
        if (c.stop)
            thread.StopThreadSoon();
        if (c.signal)
            signal.Set();
        EXPECT_EQ(thread.IsToStop(), c.stop);
        EXPECT_EQ(thread.ProcessWait(0), c.wait) << c.stop << c.signal;
        // Asked with 0 and again with 5, so that the quick look and the real wait agree on which
        // of the two events wins.
        EXPECT_EQ(thread.ProcessWaitSignal(signal, 0), c.waitSignal) << c.stop << c.signal;
        EXPECT_EQ(thread.ProcessWaitSignal(signal, 5), c.waitSignal) << c.stop << c.signal;
        LSignalObjectGroup group;
        group.Add(signal);
        EXPECT_EQ(thread.ProcessWaitSignalObjectGroup(group, 0), c.waitSignal) << c.stop << c.signal;
        // The group wait must also watch for the stop request, but nothing of that may stay behind
        // in the caller's group.
        EXPECT_EQ(group.GetCount(), 1u);
    }
    // A wait on a signal without a pipe fails instead of hanging.
    FunctionThread thread;
    EXPECT_EQ(thread.ProcessWaitSignalForever(LSignalObjectRef()), LProcessWaitTimedOut);
}

TEST(LThread, FullGroupWaitStillWatchesTheStopRequest)
{
    LSignalObject member;
    LSignalObjectGroup group;
    // Fills the group to its last place, which leaves no room to add a stop signal as one more
    // member.
    for (unsigned i = 0; i < LSignalObjectGroup::kCapacity; ++i)
        ASSERT_TRUE(group.Add(member));

    // The last member set is not taken for a stop request...
    FunctionThread setMember;
    member.Set();
    EXPECT_EQ(setMember.ProcessWaitSignalObjectGroup(group, 0), LProcessWaitSignaled);
    // Cleared again so that the second half can end through the stop request alone.
    member.Reset();

    // ...and a stop request ends the wait although the group has no room.
    FunctionThread stopped;
    stopped.StopThreadSoon();
    EXPECT_EQ(stopped.ProcessWaitSignalObjectGroupForever(group), LProcessWaitStopRequested);
    EXPECT_EQ(group.GetCount(), LSignalObjectGroup::kCapacity);
}

TEST(LThread, SecondStartWhileRunningDoesNothingAndAnEndedThreadStartsAgain)
{
    LSignalObject go;
    FunctionThread thread([&](LThread& self) { self.ProcessWaitSignalForever(go); });
    ASSERT_TRUE(thread.Start(0));
    // The second Start reports success because the thread is running, but it must not run the body
    // again; the count of 1 below confirms that.
    EXPECT_TRUE(thread.Start(0));
    go.Set();
    ASSERT_TRUE(thread.GetFinishedSignal().WaitSignal(kForever));
    EXPECT_EQ(thread.runs.load(), 1);

    // Without this reset the second run would find go still set and could end before the next
    // check.
    go.Reset();
    ASSERT_TRUE(thread.Start(0));
    // A restart has to clear the finished signal of the first run, or a waiter would take the old
    // end for the new one.
    EXPECT_FALSE(thread.GetFinishedSignal().IsSignaled());
    go.Set();
    ASSERT_TRUE(thread.GetFinishedSignal().WaitSignal(kForever));
    EXPECT_EQ(thread.runs.load(), 2);
}

TEST(LThread, DestroyingStopsTheThreadAndWaitsForIt)
{
    // Lives outside the inner block, since it is written while the thread is being destroyed and
    // read afterwards. A destructor that did not wait could leave it false.
    std::atomic<bool> ended{false};
    {
        FunctionThread thread([&](LThread& self) {
            self.ProcessWaitUntilStopped();
            ended = true;
        });
        ASSERT_TRUE(thread.Start(0));
    }
    EXPECT_TRUE(ended.load());

    // A thread that never started is destroyed without waiting.
    FunctionThread idle;
    EXPECT_FALSE(idle.GetStartedSignal().IsSignaled());
}

namespace {

// Reports its own destruction. With untilStopped it lasts until a stop request, otherwise it ends
// at once. The counter and the optional signal belong to the test and have to outlive the thread.
class CountingDetachedThread : public LDetachedThread {
public:
    CountingDetachedThread(std::atomic<int>& destroyed, bool untilStopped, LSignalObject* gone = nullptr)
        : m_destroyed(destroyed), m_untilStopped(untilStopped), m_gone(gone)
    {
    }
    ~CountingDetachedThread() override
    {
        StopThreadAndWait();
        // Counted before the signal is set: a test that waits for gone reads the counter straight
        // afterwards and must find this thread included.
        ++m_destroyed;
        if (m_gone)
            m_gone->Set();
    }

protected:
    void ThreadFunction() override
    {
        if (m_untilStopped)
            ProcessWaitUntilStopped();
    }

private:
    std::atomic<int>& m_destroyed;
    bool m_untilStopped;
    LSignalObject* m_gone;
};

} // namespace

TEST(LDetachedThread, EndsAndDeletesItself)
{
    std::atomic<int> destroyed{0};
    LSignalObject gone;
    LDetachedThreadsOwner owner;
    // The test keeps no pointer and never deletes the object. After StartDetached the thread may
    // be gone at any moment, so it can be followed only through destroyed and gone.
    ASSERT_TRUE((new CountingDetachedThread(destroyed, false, &gone))->StartDetached(owner, 0));
    EXPECT_TRUE(gone.WaitSignal(kForever));
    EXPECT_EQ(destroyed.load(), 1);
}

TEST(LDetachedThread, StopThreadsSoonLetsThemEndByThemselves)
{
    std::atomic<int> destroyed{0};
    // One signal for each thread, as a single one would already be set by whichever thread ended
    // first.
    LSignalObject gone[2];
    LDetachedThreadsOwner owner;
    for (LSignalObject& g : gone)
        ASSERT_TRUE((new CountingDetachedThread(destroyed, true, &g))->StartDetached(owner, 0));
    // Both threads wait for a stop request, so none can have ended yet.
    EXPECT_EQ(destroyed.load(), 0);
    owner.StopThreadsSoon();
    for (LSignalObject& g : gone)
        EXPECT_TRUE(g.WaitSignal(kForever));
    EXPECT_EQ(destroyed.load(), 2);
}

TEST(LDetachedThread, StopThreadsNowReturnsWhenEveryThreadIsGone)
{
    std::atomic<int> destroyed{0};
    LDetachedThreadsOwner owner;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE((new CountingDetachedThread(destroyed, true))->StartDetached(owner, 0));
    // No gone signals are used here: once the call returns, the count must already be final.
    owner.StopThreadsNow();
    EXPECT_EQ(destroyed.load(), 3);
}

TEST(LDetachedThread, OwnerAndEndingThreadsNeverBothDeleteOne)
{
    // Threads that end at once race the owner's StopThreadsNow, which must
    // either delete a thread or wait for it to delete itself.
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> destroyed{0};
        {
            LDetachedThreadsOwner owner;
            // Even numbers wait for the stop and odd ones end at once, which gives 8 of each kind
            // per round. Repeating it 20 times varies which side gets to a thread first.
            for (int i = 0; i < 16; ++i)
                ASSERT_TRUE((new CountingDetachedThread(destroyed, i % 2 == 0))->StartDetached(owner, 0));
            owner.StopThreadsNow();
            EXPECT_EQ(destroyed.load(), 16);
        }
        // Checked again after the owner is destroyed: a higher count would mean that a thread was
        // deleted twice.
        EXPECT_EQ(destroyed.load(), 16);
    }
}

namespace {

// One received notification. The flag hasData tells a null pointer from data of length zero, which
// would both leave bytes empty.
struct Delivery {
    unsigned type;
    bool hasData;
    std::string bytes;
    unsigned long size;
    bool onMain;
};

class Receiver : public LQueuedNotifyDataHandler {
public:
    // Detaches from the queue while deliveries still exists and the override is still in place.
    ~Receiver() { QueuedNotifyDataHandlerDestroy(); }
    void EvQueuedNotifyData(unsigned int type, const void* data, unsigned long size) override
    {
        // Copies the bytes, because the tests look at them after the call. With null data the size
        // may still be any number, for example 42, so no string is built from it.
        deliveries.push_back({type, data != nullptr,
                              data ? std::string(static_cast<const char*>(data), size) : std::string(),
                              size, LIsMainThread()});
        // A null tearDownOnType means never. The comparison goes through a pointer so that every
        // type value, 0 included, can be chosen.
        if (tearDownOnType && type == *tearDownOnType)
            QueuedNotifyDataHandlerDestroy();
    }
    std::vector<Delivery> deliveries;
    const unsigned* tearDownOnType = nullptr;
};

// Starts and ends with an empty main queue.
class MainQueueFixture : public ::testing::Test {
protected:
    // A notification left by an earlier test would otherwise be delivered here and spoil the
    // counts that Drain returns.
    void SetUp() override { PMainQueue::GetMain().Drain(); }
    void TearDown() override { PMainQueue::GetMain().Drain(); }
    PMainQueue& queue = PMainQueue::GetMain();
};
using LQueuedNotify = MainQueueFixture;
using LProcessThreadReports = MainQueueFixture;

} // namespace

TEST_F(LQueuedNotify, DataIsCopiedWhenPostedAndNoDataCarriesTheSize)
{
    Receiver receiver;
    LQueuedNotifyDataSender sender(&receiver);
    char buffer[16];
    std::memcpy(buffer, "0123456789abcdef", 16);
    sender.PostNotify(3, buffer, 16);
    // Overwrites the source before anything is delivered. If the queue kept the pointer instead of
    // a copy, the receiver would see only x characters.
    std::memset(buffer, 'x', sizeof(buffer));
    sender.NotifyData(7);
    sender.PostNotify(7, nullptr, 42);
    sender.NotifyData(9, "", 0);

    EXPECT_EQ(queue.Drain(), 4u);
    ASSERT_EQ(receiver.deliveries.size(), 4u);
    const Delivery& copied = receiver.deliveries[0];
    EXPECT_EQ(copied.type, 3u);
    EXPECT_EQ(copied.bytes, "0123456789abcdef");
    EXPECT_TRUE(copied.onMain);
    struct Expected {
        unsigned type;
        bool hasData;
        unsigned long size;
    };
    // Deliveries 1 to 3 in the order they were posted: no data, no data but a size of 42, and data
    // that is present but empty.
    const Expected rest[] = {{7, false, 0}, {7, false, 42}, {9, true, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(receiver.deliveries[i + 1].type, rest[i].type) << i;
        EXPECT_EQ(receiver.deliveries[i + 1].hasData, rest[i].hasData) << i;
        EXPECT_EQ(receiver.deliveries[i + 1].size, rest[i].size) << i;
    }
}

TEST_F(LQueuedNotify, EachSendersPostsArriveInOrder)
{
    Receiver receiver;
    constexpr int kThreads = 3, kPosts = 200;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&receiver, t] {
            // Each sender is gone by the time the queue is drained, so a posted notification must
            // not depend on its sender.
            LQueuedNotifyDataSender sender(&receiver);
            for (int i = 0; i < kPosts; ++i)
                sender.PostNotify(t, &i, sizeof(i));
        });
    for (std::thread& t : posters)
        t.join();
    EXPECT_EQ(queue.Drain(), static_cast<uint64_t>(kThreads * kPosts));
    // The next number expected from each poster. Posts of different threads may mix freely, but
    // within one type the values must run 0, 1, 2 and so on. Ending at 200 for each type shows
    // that none is missing.
    std::vector<int> next(kThreads, 0);
    for (const Delivery& d : receiver.deliveries) {
        ASSERT_LT(d.type, static_cast<unsigned>(kThreads));
        int value;
        ASSERT_EQ(d.bytes.size(), sizeof(value));
        std::memcpy(&value, d.bytes.data(), sizeof(value));
        EXPECT_EQ(value, next[d.type]++);
        EXPECT_TRUE(d.onMain);
    }
    EXPECT_EQ(next, std::vector<int>(kThreads, kPosts));
}

TEST_F(LQueuedNotify, TeardownDropsWhatIsStillQueued)
{
    LQueuedNotifyDataSender sender;
    {
        Receiver receiver;
        sender.SetReceiver(&receiver);
        sender.NotifyData(1);
        sender.NotifyData(2);
        receiver.QueuedNotifyDataHandlerDestroy();
        // Zero shows that the two notifications were not run at all, rather than run and ignored.
        EXPECT_EQ(queue.Drain(), 0u);
        EXPECT_TRUE(receiver.deliveries.empty());
    }
    // The receiver is gone; its sender posts nothing.
    sender.NotifyData(3);
    EXPECT_TRUE(queue.IsEmpty());
}

TEST_F(LQueuedNotify, AReceiverMayTearItselfDownWhileReceiving)
{
    Receiver receiver;
    const unsigned last = 2;
    receiver.tearDownOnType = &last;
    LQueuedNotifyDataSender sender(&receiver);
    for (unsigned type = 1; type <= 4; ++type)
        sender.NotifyData(type);
    // Type 1 is delivered, type 2 is delivered and tears the receiver down inside its own call,
    // and types 3 and 4 are dropped although they were already queued.
    queue.Drain();
    ASSERT_EQ(receiver.deliveries.size(), 2u);
    EXPECT_EQ(receiver.deliveries[1].type, 2u);
}

TEST_F(LQueuedNotify, WakeDescriptorIsReadableWhileNotificationsWait)
{
    // The queue's descriptor is wrapped as a signal, so that the same check for readable input can
    // be used on it.
    const LSignalObjectRef wake(queue.GetWakeDescriptor());
    ASSERT_TRUE(wake.IsValid());
    EXPECT_FALSE(wake.IsSignaled());
    Receiver receiver;
    LQueuedNotifyDataSender sender(&receiver);
    sender.NotifyData(1);
    sender.NotifyData(2);
    EXPECT_TRUE(wake.IsSignaled());
    EXPECT_EQ(queue.GetCount(), 2u);
    queue.Drain();
    EXPECT_FALSE(wake.IsSignaled());
}

namespace {

// A job given as a function.
struct ScriptJob {
    std::function<LProcessResult(LProcessInterface&)> body;
};

// The overload for ScriptJob, through which LProcessThreadRun and LProcessThread reach the
// function stored in the job.
LProcessResult Process(LProcessInterface& process, ScriptJob& job)
{
    return job.body(process);
}

// The reports as the main thread sees them.
class ReportLog : public LProcessInterfaceVoid {
public:
    void SetError(const char* text) override { Add(std::string("error ") + text); }
    void SetStatus(const char* text, int line) override { Add("status " + std::to_string(line) + " " + text); }
    // std::to_string writes six decimals, so 0.25 is logged as 0.250000.
    void SetProgress(double fraction) override { Add("progress " + std::to_string(fraction)); }
    void SetProgressIndeterminateOn() override { Add("indeterminate on"); }
    void SetProgressIndeterminateOff() override { Add("indeterminate off"); }

    std::vector<std::string> log;
    bool allOnMain = true;

private:
    void Add(std::string entry)
    {
        // Once false it stays false, so a single report from a wrong thread is remembered to the
        // end.
        allOnMain = allOnMain && LIsMainThread();
        log.push_back(std::move(entry));
    }
};

// Stands in for a progress window: its waits run the main queue, the way
// a window's modal wait runs the event loop.
class MainLoopInterface : public ReportLog {
public:
    int ProcessWaitSignal(LSignalObjectRef signal, unsigned ms) override
    {
        PMainQueue& queue = PMainQueue::GetMain();
        for (;;) {
            queue.Drain();
            if (signal.IsSignaled()) {
                // What was posted before the signal is queued by now.
                queue.Drain();
                return LProcessWaitSignaled;
            }
            // Watches the signal and the queue together. Waiting for the signal alone would leave
            // reports undelivered until the job ends.
            pollfd entries[2] = {{signal.GetDescriptor(), POLLIN, 0},
                                 {queue.GetWakeDescriptor(), POLLIN, 0}};
            if (LSignalObjectPoll(entries, 2, ms) <= 0)
                return LProcessWaitTimedOut;
        }
    }
};

// The user asked to stop: every wait reports it at once.
class CancelledInterface : public ReportLog {
public:
    bool IsToStop() override
    {
        ++stopQuestions;
        return true;
    }
    int ProcessWaitSignal(LSignalObjectRef, unsigned) override { return LProcessWaitStopRequested; }
    int stopQuestions = 0;
};

} // namespace

TEST_F(LProcessThreadReports, RunnerBringsReportsInOrderToTheMainThread)
{
    const std::string longText(300, 'a');
    std::string wideText;
    // Each round adds one character of two bytes, 300 bytes in all. A limit of 259 bytes would
    // split the 130th character, so 129 whole ones, 258 bytes, are expected.
    for (int i = 0; i < 150; ++i)
        wideText += "\xC3\xA9";
    std::string cutWide;
    for (int i = 0; i < 129; ++i)
        cutWide += "\xC3\xA9";

    // Both results are tried to show that the runner hands on what the job returned, whatever it
    // was.
    for (LProcessResult jobResult : {LProcessResultDone, LProcessResultFailed}) {
        std::atomic<bool> jobOnMain{true};
        ScriptJob job{[&](LProcessInterface& process) {
            jobOnMain = LIsMainThread();
            process.SetStatus("Loading", 0);
            process.SetStatus(longText.c_str(), 1);
            process.SetStatus(wideText.c_str(), 1);
            process.SetProgress(0.25);
            process.SetProgressIndeterminateOn();
            process.SetProgressIndeterminateOff();
            process.SetErrorF("Cannot read %s", "bar 12");
            return jobResult;
        }};
        MainLoopInterface parent;
        EXPECT_EQ(LProcessThreadRun(parent, job), jobResult);
        EXPECT_FALSE(jobOnMain.load());
        EXPECT_TRUE(parent.allOnMain);
        EXPECT_EQ(parent.log, (std::vector<std::string>{
                                  "status 0 Loading",
                                  "status 1 " + longText.substr(0, 259),
                                  "status 1 " + cutWide,
                                  "progress 0.250000",
                                  "indeterminate on",
                                  "indeterminate off",
                                  "error Cannot read bar 12",
                              }));
        // Nothing may stay queued, since the parent could be gone before the next drain.
        EXPECT_TRUE(queue.IsEmpty());
    }
}

TEST_F(LProcessThreadReports, RunnerDeliversTheLastReportsAlsoWhenItsWaitDoesNot)
{
    // The parent's wait only waits; the report posted just before the job
    // ended still reaches it.
    ScriptJob job{[](LProcessInterface& process) {
        process.SetError("late");
        return LProcessResultFailed;
    }};
    ReportLog parent;
    EXPECT_EQ(LProcessThreadRun(parent, job), LProcessResultFailed);
    EXPECT_EQ(parent.log, (std::vector<std::string>{"error late"}));
}

TEST_F(LProcessThreadReports, RunnerStopsTheJobWhenTheUserStops)
{
    std::atomic<int> jobWait{-1};
    ScriptJob job{[&](LProcessInterface& process) {
        jobWait = process.ProcessWaitUntilStopped();
        process.SetStatus("after the stop", 0);
        return LProcessResultStopped;
    }};
    CancelledInterface parent;
    // The parent answers its first wait with a stop, so the runner has to pass the request on to
    // the job and wait for it to end.
    EXPECT_EQ(LProcessThreadRun(parent, job), LProcessResultStopped);
    EXPECT_EQ(jobWait.load(), LProcessWaitStopRequested);
    // Anything the job posted after the stop would show up now. The one status in the log is the
    // runner's own.
    queue.Drain();
    EXPECT_EQ(parent.log, (std::vector<std::string>{"status 0 Waiting for the process to stop"}));
}

TEST_F(LProcessThreadReports, ProcessThreadDropsReportsOnceAStopIsRequested)
{
    LSignalObject posted, proceed;
    ScriptJob job{[&](LProcessInterface& process) {
        process.SetStatus("first", 0);
        posted.Set();
        process.ProcessWaitSignalForever(proceed);
        process.SetStatus("second", 0);
        process.SetProgress(1.0);
        return LProcessResultDone;
    }};
    ReportLog parent;
    LProcessThread<ScriptJob> thread(parent, job);
    // The result counts as failed until the job has run and delivered another one.
    EXPECT_EQ(thread.GetResult(), LProcessResultFailed);
    ASSERT_TRUE(thread.Start(0));
    // The handshake makes the first report certain to be queued, and the job certain not to have
    // posted the second one yet.
    ASSERT_TRUE(posted.WaitSignal(kForever));
    EXPECT_EQ(queue.Drain(), 1u);

    proceed.Set();
    ASSERT_TRUE(thread.GetDoneSignal().WaitSignal(kForever));
    EXPECT_EQ(thread.GetResult(), LProcessResultDone);
    // Both later reports are in the queue before the stop is requested. That they never reach the
    // log shows that the request is honoured on delivery too, not just when posting.
    EXPECT_EQ(queue.GetCount(), 2u);
    thread.StopThreadSoon();
    queue.Drain();
    EXPECT_EQ(parent.log, (std::vector<std::string>{"status 0 first"}));
}

TEST_F(LProcessThreadReports, ReportsOfADestroyedProcessThreadAreDropped)
{
    ScriptJob job{[](LProcessInterface& process) {
        process.SetStatus("orphan", 0);
        return LProcessResultDone;
    }};
    ReportLog parent;
    {
        LProcessThread<ScriptJob> thread(parent, job);
        ASSERT_TRUE(thread.Start(0));
        // The job is done and its report is still queued when the thread object goes out of scope.
        // The parent lives on, so a wrong delivery would appear in its log.
        ASSERT_TRUE(thread.GetDoneSignal().WaitSignal(kForever));
    }
    EXPECT_EQ(queue.Drain(), 0u);
    EXPECT_TRUE(parent.log.empty());
}

TEST(LProcessThreadInterface, MalformedReportsAreIgnored)
{
    ReportLog target;
    const char unterminated[3] = {'a', 'b', 'c'};
    // DeliverReport is called directly, without a queue. The bad records are a text without
    // terminator, a missing text, 6 bytes where a StatusRecord is needed, half a double, no data
    // with a size of 8, and an unknown type.
    LProcessThreadInterface::DeliverReport(target, 0, unterminated, sizeof(unterminated));
    LProcessThreadInterface::DeliverReport(target, 0, nullptr, 0);
    LProcessThreadInterface::DeliverReport(target, 1, "short", 6);
    const double value = 0.5;
    LProcessThreadInterface::DeliverReport(target, 2, &value, 4);
    LProcessThreadInterface::DeliverReport(target, 2, nullptr, 8);
    LProcessThreadInterface::DeliverReport(target, 99, &value, sizeof(value));
    EXPECT_TRUE(target.log.empty());

    // A status record whose text fills all 260 bytes is read as 259.
    LProcessThreadInterface::StatusRecord record;
    std::memset(record.text, 'z', sizeof(record.text));
    record.line = 1;
    LProcessThreadInterface::DeliverReport(target, 1, &record, sizeof(record));
    EXPECT_EQ(target.log, (std::vector<std::string>{"status 1 " + std::string(259, 'z')}));
}
