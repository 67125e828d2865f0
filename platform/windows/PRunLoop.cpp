/*
 * Queues work, events, timers and watched descriptors and handles them in turns on the thread that
 * built the loop. A post from another thread goes through Enqueue, which links it under the lock
 * and calls Wake. RunOnce then ends its poll, marks the readable descriptors and hands over to
 * RunTurn. The task queue is the only list under the lock, so the others are to be touched on the
 * loop's thread alone. Callbacks may change these lists while a turn walks them, so events, timers
 * and sources work from retained snapshots and recheck each entry before calling it.
 */
#include "platform/windows/PRunLoop.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <unistd.h>
#include <vector>

#include "platform/core/PClock.h"
#include "platform/windows/PRunLoopPrivate.h"

bool PEventTypeIsUserInput(PEventType type)
{
    const int t = static_cast<int>(type);
    // FlagsChanged (12) and CursorUpdate (17) fall outside these ranges, so DispatchEvent lets
    // them through to any window during a modal session.
    return (t >= 1 && t <= 11) || t == 22 || t == 25 || t == 26 || t == 27;
}

void PEvent::SetKeyInfo(const char* characters, uint64_t modifierFlags, uint16_t keyCode)
{
    // A null pointer becomes the empty text, since a std::string must not be assigned from null.
    m_characters = characters ? characters : "";
    m_modifierFlags = modifierFlags;
    m_keyCode = keyCode;
}

// One entry of the stack that starts at m_sessions. That stack holds the session's reference, and
// EndModalSession or the loop's destructor releases it.
class PModalSession : public PObject {
public:
    explicit PModalSession(PWindow* window) : window(window) {}
    PModalSession* outer = nullptr;
    PWindow* window;
    // This value doubles as "no code yet": RunModalSession goes on taking turns while the code
    // equals it.
    int code = PModalResponseContinue;
};

// The state a waiting poster shares with the loop; either side may be the
// last to let go.
class PRunLoopWaiter : public PObject {
public:
    PRunLoopWaiter()
    {
        pthread_mutex_init(&lock, nullptr);
        pthread_condattr_t attributes;
        pthread_condattr_init(&attributes);
        // Wait computes its deadline on the monotonic clock, so the condition must use the same
        // one. A change of the wall clock then neither shortens nor stretches the wait.
        pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
        pthread_cond_init(&done, &attributes);
        pthread_condattr_destroy(&attributes);
    }
    // Sets the flag under the lock, so that a Wait between its test and its sleep cannot miss the
    // broadcast.
    void Finish()
    {
        pthread_mutex_lock(&lock);
        finished = true;
        pthread_cond_broadcast(&done);
        pthread_mutex_unlock(&lock);
    }
    bool Wait(unsigned ms)
    {
        timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += ms / 1000;
        deadline.tv_nsec += long(ms % 1000) * 1000000;
        // The nanoseconds must stay below one second or the timed wait rejects the deadline. With
        // 1500 ms from 10 s + 700000000 ns, the sums are 11 s and 1200000000 ns, which become 12 s
        // and 200000000 ns.
        if (deadline.tv_nsec >= 1000000000) {
            deadline.tv_nsec -= 1000000000;
            ++deadline.tv_sec;
        }
        pthread_mutex_lock(&lock);
        // The loop absorbs spurious wakeups. The result is the flag and not the wait's return
        // value, so work that finishes right at the deadline still counts as done.
        while (!finished)
            if (pthread_cond_timedwait(&done, &lock, &deadline) == ETIMEDOUT)
                break;
        const bool result = finished;
        pthread_mutex_unlock(&lock);
        return result;
    }

protected:
    ~PRunLoopWaiter() override
    {
        pthread_cond_destroy(&done);
        pthread_mutex_destroy(&lock);
    }

private:
    pthread_mutex_t lock;
    pthread_cond_t done;
    bool finished = false;
};

namespace {

// Flattens a clock time to microseconds and clamps at the ends of the range. The bounds stop one
// second short of the limit, which leaves room to add the microsecond part without overflow.
int64_t PRunLoopMicroseconds(PClockTime time)
{
    if (time.seconds > INT64_MAX / 1000000 - 1)
        return INT64_MAX;
    if (time.seconds < INT64_MIN / 1000000 + 1)
        return INT64_MIN;
    return time.seconds * 1000000 + time.microseconds;
}

} // namespace

PRunLoopBase::PRunLoopBase(const PClock* clock) : m_clock(clock), m_thread(pthread_self())
{
    pthread_mutex_init(&m_lock, nullptr);
}

PRunLoopBase::~PRunLoopBase()
{
    // Work that never ran is dropped; its waiters are let go.
    while (Task* entry = m_taskHead) {
        m_taskHead = entry->next;
        entry->task->Release();
        if (entry->waiter)
            entry->waiter->Release();
        delete entry;
    }
    while (Event* entry = m_eventHead) {
        m_eventHead = entry->next;
        entry->event->Release();
        delete entry;
    }
    // Unlink has to take the timer off m_timers, because this loop ends only when the list is
    // empty; the same goes for Invalidate and m_sources below.
    while (Timer* timer = m_timers)
        timer->Unlink();
    while (Source* source = m_sources)
        source->Invalidate();
    for (Monitor* monitor = m_monitors; monitor;) {
        // The next link is read first, since Release may destroy the monitor. A caller's handle
        // can outlive the loop, so its back pointer is cleared as well.
        Monitor* next = monitor->next;
        monitor->loop = nullptr;
        monitor->removed = true;
        monitor->Release();
        monitor = next;
    }
    while (PModalSession* session = m_sessions) {
        m_sessions = session->outer;
        session->Release();
    }
    pthread_mutex_destroy(&m_lock);
}

PNullRunLoop::PNullRunLoop(const PClock* clock) : PRunLoopBase(clock)
{
    // Both ends are non-blocking: EmptyWakePipe can read until nothing is left, and Wake never
    // stalls a poster on a full pipe. On failure both ends are -1, which the other methods test
    // for.
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_wake[0] = -1;
        m_wake[1] = -1;
    }
}

PNullRunLoop::~PNullRunLoop()
{
    if (m_wake[0] >= 0)
        close(m_wake[0]);
    if (m_wake[1] >= 0)
        close(m_wake[1]);
}

bool PRunLoopBase::IsLoopThread() const
{
    return pthread_equal(pthread_self(), m_thread) != 0;
}

const PClock& PRunLoopBase::GetClock() const
{
    return m_clock ? *m_clock : PClockSource::Get();
}

int64_t PRunLoopBase::GetMonotonicMicroseconds() const
{
    return PRunLoopMicroseconds(GetClock().GetMonotonicTime());
}

void PNullRunLoop::Wake()
{
    const unsigned char byte = 1;
    // Only an interrupted write is repeated. A full pipe also ends the loop, and nothing is lost
    // by it, because the bytes already there make poll return.
    if (m_wake[1] >= 0)
        while (write(m_wake[1], &byte, 1) < 0 && errno == EINTR) {
        }
}

void PNullRunLoop::EmptyWakePipe()
{
    unsigned char buffer[64];
    if (m_wake[0] < 0)
        return;
    // Reads until the pipe is dry, so that many posts cause one wakeup and not one for each byte.
    for (;;) {
        const ssize_t n = read(m_wake[0], buffer, sizeof(buffer));
        if (n > 0 || (n < 0 && errno == EINTR))
            continue;
        return;
    }
}

// Appends the entry at the tail, which keeps posting order, and takes the queue's reference to the
// task. Wake comes after the unlock, so the task is already visible when the loop's thread
// responds.
bool PRunLoopBase::Enqueue(PRunLoopTask* task, Task* entry)
{
    task->Retain();
    entry->task = task;
    pthread_mutex_lock(&m_lock);
    if (m_taskTail)
        m_taskTail->next = entry;
    else
        m_taskHead = entry;
    m_taskTail = entry;
    ++m_taskCount;
    pthread_mutex_unlock(&m_lock);
    Wake();
    return true;
}

bool PRunLoopBase::Post(PRunLoopTask* task, unsigned flags)
{
    if (!task)
        return false;
    if (IsLoopThread() && !(flags & PRunLoopPostDelayed)) {
        // The extra reference keeps the task alive if its own Run drops the last other one.
        PRef<PRunLoopTask> held;
        held.Set(task);
        task->Run();
        return true;
    }
    Task* entry = new (std::nothrow) Task;
    return entry && Enqueue(task, entry);
}

PRunLoopWaitResult PRunLoopBase::PostAndWait(PRunLoopTask* task, unsigned limitMilliseconds)
{
    if (!task)
        return PRunLoopWaitResult::Refused;
    // Queuing here would block the one thread able to run the work, so it runs directly and the
    // limit plays no part.
    if (IsLoopThread()) {
        PRef<PRunLoopTask> held;
        held.Set(task);
        task->Run();
        return PRunLoopWaitResult::Ran;
    }
    Task* entry = new (std::nothrow) Task;
    PRunLoopWaiter* waiter = new (std::nothrow) PRunLoopWaiter;
    if (!entry || !waiter) {
        delete entry;
        if (waiter)
            waiter->Release();
        return PRunLoopWaitResult::Refused;
    }
    // Two references are needed because after a timeout the poster leaves first, while the entry
    // still has to call Finish on the waiter later.
    waiter->Retain(); // the entry's reference
    entry->waiter = waiter;
    Enqueue(task, entry);
    const bool ran = waiter->Wait(limitMilliseconds);
    waiter->Release();
    return ran ? PRunLoopWaitResult::Ran : PRunLoopWaitResult::TimedOut;
}

uint64_t PRunLoopBase::GetPendingTaskCount() const
{
    // Posts come from any thread, so even reading the count takes the lock.
    pthread_mutex_lock(&m_lock);
    const uint64_t count = m_taskCount;
    pthread_mutex_unlock(&m_lock);
    return count;
}

// Runs up to limit tasks from the head and returns how many ran. Each entry is unlinked before its
// task runs, so a nested run started by the task carries on with the next one.
uint64_t PRunLoopBase::RunTasks(uint64_t limit)
{
    uint64_t ran = 0;
    for (; ran < limit; ++ran) {
        pthread_mutex_lock(&m_lock);
        Task* entry = m_taskHead;
        if (entry) {
            m_taskHead = entry->next;
            if (!m_taskHead)
                m_taskTail = nullptr;
            --m_taskCount;
        }
        pthread_mutex_unlock(&m_lock);
        if (!entry)
            break;
        // Run outside the lock, so that the work may post again.
        entry->task->Run();
        // The queue's reference goes before Finish, so a poster that gets Ran back knows the loop
        // no longer holds the task.
        entry->task->Release();
        if (entry->waiter) {
            entry->waiter->Finish();
            entry->waiter->Release();
        }
        delete entry;
    }
    return ran;
}

PTimer* PRunLoopBase::CreateTimer(PTimer::Callback callback, void* context)
{
    Timer* timer = new (std::nothrow) Timer(this, callback, context);
    if (!timer)
        return nullptr;
    timer->next = m_timers;
    m_timers = timer;
    return timer;
}

PDescriptorSource* PRunLoopBase::AddDescriptorSource(int descriptor, PDescriptorSource::Callback callback,
                                                     void* context)
{
    if (descriptor < 0)
        return nullptr;
    Source* source = new (std::nothrow) Source(this, descriptor, callback, context);
    if (!source)
        return nullptr;
    source->next = m_sources;
    m_sources = source;
    // Called once the source is linked, so an override already finds it in m_sources.
    SourceAdded(source);
    return source;
}

// Takes no lock and does not call Wake, unlike Enqueue, so it must be called on the loop's thread.
// The queue holds a reference until RunEvents has dispatched the event.
void PRunLoopBase::QueueEvent(PEvent* event)
{
    if (!event)
        return;
    Event* entry = new (std::nothrow) Event;
    if (!entry)
        return;
    event->Retain();
    entry->event = event;
    if (m_eventTail)
        m_eventTail->next = entry;
    else
        m_eventHead = entry;
    m_eventTail = entry;
    ++m_eventCount;
}

PObject* PRunLoopBase::AddEventMonitor(uint64_t mask, PEventMonitorHandler* handler)
{
    if (!handler)
        return nullptr;
    Monitor* monitor = new (std::nothrow) Monitor(this, mask, handler);
    if (!monitor)
        return nullptr;
    monitor->Retain(); // the chain's reference; the other is the caller's
    monitor->next = m_monitors;
    m_monitors = monitor;
    return monitor;
}

// Only compares the handle with the chain, so one that was already removed is ignored. The removed
// flag matters to a DispatchEvent in progress, whose snapshot still contains the monitor. The
// caller's own reference stays with the caller.
void PRunLoopBase::RemoveEventMonitor(PObject* handle)
{
    for (Monitor** link = &m_monitors; *link; link = &(*link)->next) {
        Monitor* monitor = *link;
        if (monitor == handle) {
            *link = monitor->next;
            monitor->removed = true;
            monitor->loop = nullptr;
            monitor->Release();
            return;
        }
    }
}

void PRunLoopBase::AddModalExemptWindow(PWindow* window)
{
    if (window && std::find(m_modalExempt.begin(), m_modalExempt.end(), window) == m_modalExempt.end())
        m_modalExempt.push_back(window);
}

void PRunLoopBase::RemoveModalExemptWindow(PWindow* window)
{
    m_modalExempt.erase(std::remove(m_modalExempt.begin(), m_modalExempt.end(), window), m_modalExempt.end());
}

// Returns true only if the event reached the target; the modal filter, a monitor that returns null
// or a missing target gives false.
bool PRunLoopBase::DispatchEvent(PEvent* event)
{
    const PModalSession* modal = m_sessions;
    if (modal && PEventTypeIsUserInput(event->GetType()) && event->GetWindow() != modal->window &&
        std::find(m_modalExempt.begin(), m_modalExempt.end(), event->GetWindow()) == m_modalExempt.end())
        return false;
    // The chain as it stands now; a monitor removed on the way is skipped.
    std::vector<PRef<Monitor>> chain;
    for (Monitor* monitor = m_monitors; monitor; monitor = monitor->next) {
        chain.emplace_back();
        chain.back().Set(monitor);
    }
    PRef<PEvent> current;
    current.Set(event);
    for (const PRef<Monitor>& monitor : chain) {
        // The mask is tested against the current event, not the first one. If a monitor replaces a
        // KeyDown with a KeyUp, later monitors need the KeyUp bit to see it.
        if (monitor->removed || !(monitor->mask & PEventMaskOf(current->GetType())))
            continue;
        PEvent* passed = monitor->handler->HandleEvent(current.Get());
        if (!passed)
            return false;
        current.Set(passed);
    }
    if (!m_target)
        return false;
    m_target->DispatchEvent(current.Get());
    return true;
}

// Each event is unlinked before dispatch, so a handler that runs a nested turn does not meet it
// again. The result leaves out events that were dropped on the way.
uint64_t PRunLoopBase::RunEvents(uint64_t limit)
{
    uint64_t reached = 0;
    for (uint64_t i = 0; i < limit && m_eventHead; ++i) {
        Event* entry = m_eventHead;
        m_eventHead = entry->next;
        if (!m_eventHead)
            m_eventTail = nullptr;
        --m_eventCount;
        if (DispatchEvent(entry->event))
            ++reached;
        entry->event->Release();
        delete entry;
    }
    return reached;
}

uint64_t PRunLoopBase::DispatchPendingEvents()
{
    // Without a real limit, events that handlers queue meanwhile are dispatched in the same call.
    return RunEvents(UINT64_MAX);
}

// Collects the due timers first and fires them from that list, because callbacks may unlink or
// rearm any timer. With now at 100 and timers ready at 80 and 50, the one at 50 fires first. If
// its callback rearms the other for 300, the armings differ and that one is skipped.
uint64_t PRunLoopBase::RunTimers(int64_t now)
{
    struct Due {
        PRef<Timer> timer;
        int64_t readyTime;
        uint64_t armings;
    };
    std::vector<Due> due;
    for (Timer* timer = m_timers; timer; timer = timer->next)
        if (timer->readyTime >= 0 && timer->readyTime <= now) {
            due.push_back(Due{PRef<Timer>(), timer->readyTime, timer->armings});
            due.back().timer.Set(timer);
        }
    std::stable_sort(due.begin(), due.end(),
                     [](const Due& a, const Due& b) { return a.readyTime < b.readyTime; });
    uint64_t fired = 0;
    for (Due& entry : due) {
        Timer* timer = entry.timer.Get();
        // Taken off the loop or armed anew by an earlier callback: not now.
        if (!timer->loop || timer->armings != entry.armings)
            continue;
        // Disarmed before the callback, so that a ready time set inside the callback survives.
        timer->readyTime = -1;
        ++fired;
        if (timer->callback)
            timer->callback(timer, timer->context);
    }
    return fired;
}

int64_t PRunLoopBase::NextReadyTime() const
{
    int64_t next = -1;
    for (const Timer* timer = m_timers; timer; timer = timer->next)
        if (timer->readyTime >= 0 && (next < 0 || timer->readyTime < next))
            next = timer->readyTime;
    return next;
}

uint64_t PRunLoopBase::RunSources()
{
    std::vector<PRef<Source>> ready;
    for (Source* source = m_sources; source; source = source->next)
        if (source->readable) {
            // The mark is cleared on collection; the next poll sets it again if the descriptor is
            // still readable.
            source->readable = false;
            ready.emplace_back();
            ready.back().Set(source);
        }
    uint64_t ran = 0;
    for (const PRef<Source>& source : ready) {
        // An earlier callback in this turn may have invalidated the source.
        if (!source->loop)
            continue;
        ++ran;
        if (source->callback)
            source->callback(source.Get(), source->descriptor, source->context);
    }
    return ran;
}

bool PRunLoopBase::HasReadyWork(int64_t now) const
{
    const int64_t nextTimer = NextReadyTime();
    return GetPendingTaskCount() > 0 || m_eventCount > 0 || (nextTimer >= 0 && nextTimer <= now);
}

uint64_t PRunLoopBase::RunTurn(int64_t now)
{
    // What this turn handles is what is ready now; the rest waits.
    const uint64_t taskLimit = GetPendingTaskCount();
    const uint64_t eventLimit = m_eventCount;
    uint64_t handled = RunTasks(taskLimit);
    handled += RunEvents(eventLimit);
    handled += RunTimers(now);
    handled += RunSources();
    return handled;
}

uint64_t PNullRunLoop::RunOnce(int64_t limitMicroseconds)
{
    const int64_t now = GetMonotonicMicroseconds();
    const int64_t nextTimer = NextReadyTime();

    // How long poll may sleep: not past the limit nor the next ready time.
    int timeout = 0;
    // The timeout stays 0 when something is ready, so poll only checks the descriptors. Past this
    // test a next timer lies in the future, which makes untilTimer positive.
    if (!HasReadyWork(now) && limitMicroseconds != 0) {
        int64_t wait = limitMicroseconds < 0 ? -1 : limitMicroseconds;
        if (nextTimer >= 0) {
            const int64_t untilTimer = nextTimer - now;
            if (wait < 0 || untilTimer < wait)
                wait = untilTimer;
        }
        if (wait < 0)
            timeout = -1;
        else {
            // Rounds up to whole milliseconds: 1500 microseconds give 2. Rounding down would end
            // the sleep before the timer is due and spin through empty turns.
            const int64_t ms = (wait + 999) / 1000;
            timeout = ms > INT_MAX ? INT_MAX : int(ms);
        }
    }

    std::vector<pollfd> entries;
    std::vector<Source*> polled;
    // The wake pipe always takes slot 0, so source i is found at entries[i + 1]. Poll skips a
    // negative descriptor, which keeps the layout valid without a pipe.
    entries.push_back(pollfd{m_wake[0], POLLIN, 0});
    for (Source* source = m_sources; source; source = source->next) {
        entries.push_back(pollfd{source->descriptor, POLLIN, 0});
        polled.push_back(source);
    }
    int result;
    do
        result = poll(entries.data(), entries.size(), timeout);
    while (result < 0 && errno == EINTR);
    // Must come before RunTurn counts the tasks. A post whose byte is drained here is already
    // queued and gets counted; a later one leaves its byte for the next poll.
    EmptyWakePipe();
    if (result > 0)
        for (size_t i = 0; i < polled.size(); ++i)
            if (entries[i + 1].revents & (POLLIN | POLLHUP | POLLERR))
                polled[i]->readable = true;

    // The clock is read again because poll may have slept until a timer came due.
    return RunTurn(GetMonotonicMicroseconds());
}

void PRunLoopBase::Run()
{
    bool stop = false;
    // The stop flag lives on this call's stack, and the outer run's flag is put back at the end.
    // Stop thus reaches the innermost run only, which still completes its current turn.
    bool* const outer = m_innermostStop;
    m_innermostStop = &stop;
    ++m_runDepth;
    while (!stop)
        RunOnce(-1);
    --m_runDepth;
    m_innermostStop = outer;
}

void PRunLoopBase::Stop()
{
    // Outside Run the pointer is null and the call has no effect; it is not remembered for a later
    // Run.
    if (m_innermostStop)
        *m_innermostStop = true;
}

PModalSession* PRunLoopBase::BeginModalSession(PWindow* window)
{
    PModalSession* session = new (std::nothrow) PModalSession(window);
    if (!session)
        return nullptr;
    session->outer = m_sessions;
    m_sessions = session;
    // The stack keeps the only reference, so the caller must not release the pointer.
    return session;
}

void PRunLoopBase::EndModalSession(PModalSession* session)
{
    for (PModalSession** link = &m_sessions; *link; link = &(*link)->outer)
        if (*link == session) {
            *link = session->outer;
            session->outer = nullptr;
            session->Release();
            return;
        }
}

int PRunLoopBase::RunModalSession(PModalSession* session)
{
    bool running = false;
    // The pointer is looked up before it is dereferenced, so a session that has already ended just
    // yields PModalResponseContinue.
    for (const PModalSession* s = m_sessions; s; s = s->outer)
        running = running || s == session;
    if (!running)
        return PModalResponseContinue;
    if (session->code != PModalResponseContinue)
        return session->code;
    PRef<PModalSession> held;
    // A handler in this turn may end the session; the reference keeps its code readable
    // afterwards.
    held.Set(session);
    RunOnce(0);
    return session->code;
}

// Only records the code. The session stays on the stack and goes on filtering input until
// EndModalSession.
void PRunLoopBase::StopModalSession(PModalSession* session, int code)
{
    for (PModalSession* s = m_sessions; s; s = s->outer)
        if (s == session) {
            s->code = code;
            return;
        }
}

PWindow* PRunLoopBase::GetModalWindow() const
{
    return m_sessions ? m_sessions->window : nullptr;
}

namespace {
std::atomic<PRunLoop*> gPRunLoopInstalled{nullptr};
}

PRunLoop& PRunLoopGetMain()
{
    // Acquire pairs with the exchange in PRunLoopInstallMain, so another thread sees the installed
    // loop fully built.
    if (PRunLoop* installed = gPRunLoopInstalled.load(std::memory_order_acquire))
        return *installed;
    // Never destroyed: timers and posts may reach it while the process ends.
    static PNullRunLoop* const fallback = new PNullRunLoop;
    return *fallback;
}

PRunLoop* PRunLoopInstallMain(PRunLoop* loop)
{
    // The slot owns one reference, and the exchange passes the old loop's reference to the caller.
    // Installing A and then B returns null and then A, which the caller has to release.
    if (loop)
        loop->Retain();
    return gPRunLoopInstalled.exchange(loop, std::memory_order_acq_rel);
}
