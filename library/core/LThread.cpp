/*
 * Runs worker threads that can be stopped and waited for, on top of signals made from pipes.
 * Because a signal is a descriptor, one poll can watch a thread's stop request together with other
 * signals, and the timed and unlimited waits end up in LSignalObjectPoll. A thread goes through
 * CreateLocked, ThreadEntered, its ThreadFunction and ThreadLeaving, with its running flag guarded
 * by its lock. Detached threads add an owner whose list decides who deletes each object: the
 * thread itself, or the owner that is stopping it. The last part turns a job's reports into posted
 * records and replays them on another interface.
 */
#include "library/core/LThread.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include "library/core/LCharsets.h"
#include "platform/core/PClock.h"

namespace {

// Time-outs are measured on the machine's monotonic clock, never on an
// installed test clock: poll itself sleeps in real time.
int64_t LThreadMonotonicMicros()
{
    const PSystemClock clock;
    const PClockTime now = clock.GetMonotonicTime();
    return now.seconds * 1000000 + now.microseconds;
}

} // namespace

// On Linux the first thread's kernel id equals the process id, so no id has to be recorded at
// start-up.
bool LIsMainThread()
{
    return gettid() == getpid();
}

int LSignalObjectPoll(pollfd* entries, unsigned count, unsigned ms)
{
    if (!entries || count == 0)
        return -1;
    for (unsigned i = 0; i < count; ++i) {
        if (entries[i].fd < 0)
            return -1;
        entries[i].events = POLLIN;
        entries[i].revents = 0;
    }
    const bool forever = ms == kLProcessWaitForever;
    // The deadline is fixed once, so interruptions and early wake-ups do not lengthen the wait. It
    // is computed for an unlimited wait too, but not used there.
    const int64_t deadline = LThreadMonotonicMicros() + static_cast<int64_t>(ms) * 1000;
    for (;;) {
        int timeout = -1;
        if (!forever) {
            const int64_t remaining = deadline - LThreadMonotonicMicros();
            // Rounded up to whole milliseconds: 1500 microseconds left give 2, and 400 give 1.
            // Rounding down would turn the last fraction into a time-out of 0 and spin until the
            // deadline. With ms 0 the result is 0, so the descriptors are still polled once.
            const int64_t remainingMs = remaining > 0 ? (remaining + 999) / 1000 : 0;
            timeout = remainingMs > INT_MAX ? INT_MAX : static_cast<int>(remainingMs);
        }
        const int ready = poll(entries, count, timeout);
        if (ready > 0)
            return ready;
        if (ready == 0) {
            // A poll can end before the deadline, for instance when the time-out was cut to
            // INT_MAX, so the clock decides whether time is really up.
            if (!forever && LThreadMonotonicMicros() >= deadline)
                return 0;
            continue;
        }
        if (errno != EINTR && errno != EAGAIN)
            return -1;
    }
}

bool LSignalObjectRef::WaitSignal(unsigned ms) const
{
    pollfd entry{m_descriptor, POLLIN, 0};
    // Poll also counts a descriptor as ready for an error or a hang-up, so the POLLIN bit is
    // checked before the signal is taken as set.
    return LSignalObjectPoll(&entry, 1, ms) > 0 && (entry.revents & POLLIN);
}

bool LSignalObjectRef::IsSignaled() const
{
    return WaitSignal(0);
}

// Does not tell which of the two is set; a caller that needs to know asks each one. If either has
// no descriptor the result is false at once, even when the other is set.
bool LSignalObjectRef::WaitSignalDual(LSignalObjectRef other, unsigned ms) const
{
    pollfd entries[2] = {{m_descriptor, POLLIN, 0}, {other.m_descriptor, POLLIN, 0}};
    return LSignalObjectPoll(entries, 2, ms) > 0 &&
           ((entries[0].revents | entries[1].revents) & POLLIN);
}

void LSignalObjectRef::Reset() const
{
    if (m_descriptor < 0)
        return;
    unsigned char buffer[64];
    // Several Set calls leave several bytes, so reading goes on until the pipe is empty: 100 bytes
    // take reads of 64 and 36, and a third that fails with EAGAIN and ends the loop.
    for (;;) {
        const ssize_t n = read(m_descriptor, buffer, sizeof(buffer));
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        return;
    }
}

LSignalObject::LSignalObject()
{
    int ends[2];
    // Non-blocking matters at both ends: otherwise Reset would hang on the emptied pipe and Set on
    // a full one. On failure both members stay -1 and IsValid is false.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_read = ends[0];
        m_write = ends[1];
    }
}

LSignalObject::~LSignalObject()
{
    if (m_read >= 0)
        close(m_read);
    if (m_write >= 0)
        close(m_write);
}

void LSignalObject::Set()
{
    if (m_write < 0)
        return;
    const unsigned char byte = 1;
    // A full pipe (EAGAIN) is a set signal already.
    while (write(m_write, &byte, 1) < 0 && errno == EINTR) {
    }
}

bool LSignalObjectGroup::Add(LSignalObjectRef signal)
{
    if (m_count >= kCapacity || !signal.IsValid())
        return false;
    m_entries[m_count].fd = signal.GetDescriptor();
    m_entries[m_count].events = POLLIN;
    m_entries[m_count].revents = 0;
    ++m_count;
    return true;
}

bool LSignalObjectGroup::IsSignaled() const
{
    return WaitSignal(0);
}

bool LSignalObjectGroup::WaitSignal(unsigned ms) const
{
    if (m_count == 0)
        return false;
    // Polls a copy, since the poll writes into its entries and this method is const.
    pollfd entries[kCapacity];
    std::memcpy(entries, m_entries, m_count * sizeof(pollfd));
    if (LSignalObjectPoll(entries, m_count, ms) <= 0)
        return false;
    for (unsigned i = 0; i < m_count; ++i)
        if (entries[i].revents & POLLIN)
            return true;
    return false;
}

LLockObject::LLockObject()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Recursion is relied on: Start holds the thread's lock while CreateLocked calls SetPriority,
    // which locks again, and Destruct calls Unlink under the owner's lock.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

LLockObject::~LLockObject()
{
    pthread_mutex_destroy(&m_mutex);
}

LThread::LThread() = default;

LThread::LThread(const char*) {}

LThread::~LThread()
{
    StopThreadAndWait();
}

// Must not be called on the thread itself: the running flag is cleared only in ThreadLeaving, so
// the wait would not end. With no thread running it returns without waiting.
void LThread::StopThreadAndWait()
{
    m_stop.Set();
    for (;;) {
        // The flag is read under the lock that ThreadLeaving holds to its end, so seeing it false
        // means the thread has finished with the object's fields and signals.
        m_lock.Lock();
        const bool running = m_running;
        m_lock.Unlock();
        if (!running)
            break;
        m_finished.WaitSignal(kLProcessWaitForever);
    }
}

bool LThread::IsRunning()
{
    LLockObjectLocker lock(m_lock);
    return m_running;
}

bool LThread::Start(int priority)
{
    LLockObjectLocker lock(m_lock);
    // A thread that already runs counts as success, and the new priority is not applied to it.
    if (m_running)
        return true;
    return CreateLocked(priority, &LThread::RunThread) != LThreadNotCreated;
}

LThread::LThreadStartOutcome LThread::CreateLocked(int priority, void* (*routine)(void*))
{
    // Without its signals a thread could neither be stopped nor waited for.
    if (!m_stop.IsValid() || !m_finished.IsValid() || !m_started.IsValid())
        return LThreadNotCreated;
    // An ended thread detached itself; there is nothing to join.
    m_hasThread = false;
    // Reset before the thread exists; afterwards a reset could wipe out the new thread's own
    // started signal. A stop request left from before this point is dropped, so the object can be
    // started again.
    m_stop.Reset();
    m_finished.Reset();
    m_started.Reset();
    m_running = true;
    m_priority = priority;
    pthread_t thread;
    if (pthread_create(&thread, nullptr, routine, this) != 0) {
        m_running = false;
        return LThreadNotCreated;
    }
    m_thread = thread;
    m_hasThread = true;
    // Waiting with the lock held does not deadlock, because ThreadEntered takes no lock.
    // ThreadLeaving does, so even a thread whose work is already over cannot detach until the
    // caller releases the lock, and m_thread is still valid for SetPriority.
    const int waited = ProcessWaitSignalForever(m_started);
    SetPriority(priority);
    return waited == LProcessWaitSignaled ? LThreadStarted : LThreadStoppedBeforeStart;
}

void* LThread::RunThread(void* object)
{
    LThread* thread = static_cast<LThread*>(object);
    thread->ThreadEntered();
    thread->ThreadFunction();
    thread->ThreadLeaving();
    return nullptr;
}

void LThread::ThreadEntered()
{
    m_threadId.store(static_cast<int>(gettid()), std::memory_order_relaxed);
    m_started.Set();
}

void LThread::ThreadLeaving()
{
    m_lock.Lock();
    // Detached under the same lock that clears m_hasThread, so SetPriority cannot use the handle
    // of a thread that may be gone.
    pthread_detach(pthread_self());
    m_hasThread = false;
    m_running = false;
    m_threadId.store(-1, std::memory_order_relaxed);
    // Under the lock, so that no Start can come between the cleared running
    // flag and this, and a waiter that saw it may destroy the object once it
    // holds the lock.
    m_finished.Set();
    m_lock.Unlock();
}

void LThread::SetPriority(int priority)
{
    LLockObjectLocker lock(m_lock);
    if (!m_running || !m_hasThread)
        return;
    m_priority = priority;
    if (priority == kPriorityRealTime) {
        // The round-robin real-time policy at its lowest level; without the
        // right to it the thread keeps the ordinary policy.
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_RR);
        if (param.sched_priority >= 0 && pthread_setschedparam(m_thread, SCHED_RR, &param) == 0)
            return;
    }
    // Also reached when real-time scheduling was refused. On Linux both limits of SCHED_OTHER are
    // 0, so a request for 20, or a refused 91, is set as 0, while m_priority keeps the requested
    // value.
    const int low = sched_get_priority_min(SCHED_OTHER);
    const int high = sched_get_priority_max(SCHED_OTHER);
    sched_param param{};
    param.sched_priority = priority;
    if (low >= 0 && high >= low) {
        if (param.sched_priority < low)
            param.sched_priority = low;
        if (param.sched_priority > high)
            param.sched_priority = high;
    }
    pthread_setschedparam(m_thread, SCHED_OTHER, &param);
}

int LThread::GetPriority(pthread_t thread)
{
    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(thread, &policy, &param) != 0)
        return 20;
    // Either real-time policy maps to the one value that SetPriority understands as real-time, so
    // the result can be handed to Start to give a worker the caller's kind of scheduling.
    if (policy == SCHED_RR || policy == SCHED_FIFO)
        return kPriorityRealTime;
    return param.sched_priority;
}

bool LThread::IsToStop()
{
    return m_stop.IsSignaled();
}

int LThread::ProcessWait(unsigned ms)
{
    pollfd entry{m_stop.GetRef().GetDescriptor(), POLLIN, 0};
    const int ready = LSignalObjectPoll(&entry, 1, ms);
    // In this plain wait LProcessWaitSignaled means that the full time passed without a stop
    // request.
    if (ready == 0)
        return LProcessWaitSignaled;
    return ready > 0 && (entry.revents & POLLIN) ? LProcessWaitStopRequested : LProcessWaitTimedOut;
}

int LThread::ProcessWaitSignal(LSignalObjectRef signal, unsigned ms)
{
    pollfd entries[2] = {{m_stop.GetRef().GetDescriptor(), POLLIN, 0},
                         {signal.GetDescriptor(), POLLIN, 0}};
    // A signal without a descriptor makes the poll fail, which is reported as a time-out at once,
    // without waiting.
    if (LSignalObjectPoll(entries, 2, ms) <= 0)
        return LProcessWaitTimedOut;
    if (entries[0].revents & POLLIN)
        return LProcessWaitStopRequested;
    if (entries[1].revents & POLLIN)
        return LProcessWaitSignaled;
    return LProcessWaitTimedOut;
}

int LThread::ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms)
{
    // One entry more than a group can hold, so the stop request fits after 256 members, at index
    // 256.
    pollfd entries[LSignalObjectGroup::kCapacity + 1];
    const unsigned count = group.GetCount();
    for (unsigned i = 0; i < count; ++i)
        entries[i] = {group.Get(i).GetDescriptor(), POLLIN, 0};
    entries[count] = {m_stop.GetRef().GetDescriptor(), POLLIN, 0};
    if (LSignalObjectPoll(entries, count + 1, ms) <= 0)
        return LProcessWaitTimedOut;
    if (entries[count].revents & POLLIN)
        return LProcessWaitStopRequested;
    for (unsigned i = 0; i < count; ++i)
        if (entries[i].revents & POLLIN)
            return LProcessWaitSignaled;
    return LProcessWaitTimedOut;
}

LDetachedThread::~LDetachedThread()
{
    // When the thread deletes itself, ThreadLeaving has already cleared the running flag, so this
    // does not wait for itself.
    StopThreadAndWait();
}

bool LDetachedThread::StartDetached(LDetachedThreadsOwner& owner, int priority)
{
    LLockObject& lock = GetThreadLock();
    lock.Lock();
    if (IsRunning()) {
        lock.Unlock();
        return false;
    }
    m_owner = &owner;
    // Listed before creation, because the new thread may reach Destruct early and must find itself
    // there. The owner's lock is taken inside the thread's lock here; StopThreadsNow releases the
    // owner's lock before waiting on a thread, which keeps the two from blocking each other.
    owner.Add(this);
    // The thread cannot finish, and so not delete itself, while the lock is
    // held here.
    const LThreadStartOutcome outcome = CreateLocked(priority, &LDetachedThread::RunDetachedThread);
    if (outcome == LThreadNotCreated) {
        owner.Unlink(this);
        // The lock is a member of this object, so it is released before the deletion.
        lock.Unlock();
        delete this;
        return false;
    }
    // From here the thread may delete the object, so only the local outcome is used afterwards.
    lock.Unlock();
    return outcome == LThreadStarted;
}

void* LDetachedThread::RunDetachedThread(void* object)
{
    LDetachedThread* thread = static_cast<LDetachedThread*>(object);
    thread->ThreadEntered();
    thread->ThreadFunction();
    // Taken off the list before the finished signal, so that the owner either
    // waits for this thread to delete itself or deletes it, never both.
    LDetachedThreadsOwner* owner = thread->m_owner;
    const bool deleteItself = owner->Destruct(thread);
    // After this call the object may be deleted by StopThreadsNow if Destruct returned false,
    // which is why the owner and the decision are held in locals.
    thread->ThreadLeaving();
    if (deleteItself) {
        delete thread;
        // Comes after the deletion: the count keeps the owner's destructor waiting, so the owner
        // still exists here.
        owner->DestructDone();
    }
    return nullptr;
}

LDetachedThreadsOwner::~LDetachedThreadsOwner()
{
    StopThreadsNow();
    // The last DestructDone ran under the lock.
    m_lock.Lock();
    m_lock.Unlock();
}

void LDetachedThreadsOwner::Add(LDetachedThread* thread)
{
    LLockObjectLocker lock(m_lock);
    m_threads.AddHead(thread);
}

bool LDetachedThreadsOwner::Unlink(LDetachedThread* thread)
{
    LLockObjectLocker lock(m_lock);
    LListIterator<LDetachedThread> it(m_threads.GetHead());
    while (it.IsValid() && it.Get() != thread)
        it.Next();
    return it.IsValid() && m_threads.Detach(it) == thread;
}

bool LDetachedThreadsOwner::Destruct(LDetachedThread* thread)
{
    LLockObjectLocker lock(m_lock);
    if (!Unlink(thread))
        return false;
    // Only the step from 0 to 1 resets the signal and only the step back to 0 sets it: with two
    // threads ending together the count goes 1, 2, 1, 0, and the signal stays unset until the last
    // is gone.
    if (m_destructing++ == 0)
        m_noneDestructing.Reset();
    return true;
}

void LDetachedThreadsOwner::DestructDone()
{
    LLockObjectLocker lock(m_lock);
    if (m_destructing > 0 && --m_destructing == 0)
        m_noneDestructing.Set();
}

void LDetachedThreadsOwner::StopThreadsSoon()
{
    LLockObjectLocker lock(m_lock);
    for (LListIterator<LDetachedThread> it(m_threads.GetHead()); it.IsValid(); it.Next())
        it.Get()->StopThreadSoon();
}

void LDetachedThreadsOwner::StopThreadsNow()
{
    // All threads are asked first, so they wind down side by side and not one after another.
    StopThreadsSoon();
    for (;;) {
        m_lock.Lock();
        LListIterator<LDetachedThread> it(m_threads.GetHead());
        // Detaching under the lock settles ownership: a thread taken here gets false from Destruct
        // and leaves its deletion to this loop.
        LDetachedThread* thread = m_threads.Detach(it);
        m_lock.Unlock();
        if (!thread)
            break;
        // Waits before the delete, so that a subclass's members still exist while its
        // ThreadFunction runs.
        thread->StopThreadAndWait();
        delete thread;
    }
    for (;;) {
        m_lock.Lock();
        const bool none = m_destructing == 0;
        m_lock.Unlock();
        if (none)
            break;
        m_noneDestructing.WaitSignal(kLProcessWaitForever);
    }
}

void LProcessThreadInterface::SetError(const char* text)
{
    LProcessInterfaceNested::SetError(text);
    const char* error = text ? text : "";
    // The terminator is posted too, as DeliverReport drops a text without one: "abc" goes out as 4
    // bytes, and null as the single byte of an empty text.
    m_sender.NotifyData(kReportError, error, std::strlen(error) + 1);
}

void LProcessThreadInterface::SetStatus(const char* text, int line)
{
    GetParent().SetStatus(text, line);
    StatusRecord record;
    // Cleared first because the whole fixed-size record is posted, including the bytes after a
    // short text.
    std::memset(&record, 0, sizeof(record));
    utf8strlcpy(record.text, text ? text : "", sizeof(record.text));
    record.line = line;
    m_sender.NotifyData(kReportStatus, &record, sizeof(record));
}

void LProcessThreadInterface::SetProgress(double fraction)
{
    GetParent().SetProgress(fraction);
    m_sender.NotifyData(kReportProgress, &fraction, sizeof(fraction));
}

void LProcessThreadInterface::SetProgressIndeterminateOn()
{
    GetParent().SetProgressIndeterminateOn();
    m_sender.NotifyData(kReportIndeterminateOn);
}

void LProcessThreadInterface::SetProgressIndeterminateOff()
{
    GetParent().SetProgressIndeterminateOff();
    m_sender.NotifyData(kReportIndeterminateOff);
}

void LProcessThreadInterface::DeliverReport(LProcessInterface& target, unsigned type, const void* data,
                                            unsigned long size)
{
    switch (type) {
    case kReportError:
        // Only a text that ends within the posted bytes.
        if (data && size > 0 && std::memchr(data, 0, size))
            target.SetError(static_cast<const char*>(data));
        return;
    case kReportStatus: {
        if (!data || size != sizeof(StatusRecord))
            return;
        StatusRecord record;
        // Copied out because the posted bytes need not be aligned for the record; the terminator
        // is then forced, so the text ends within its 260 bytes whatever was posted.
        std::memcpy(&record, data, sizeof(record));
        record.text[sizeof(record.text) - 1] = 0;
        target.SetStatus(record.text, record.line);
        return;
    }
    case kReportProgress: {
        if (!data || size != sizeof(double))
            return;
        double fraction;
        std::memcpy(&fraction, data, sizeof(fraction));
        target.SetProgress(fraction);
        return;
    }
    case kReportIndeterminateOn:
        target.SetProgressIndeterminateOn();
        return;
    case kReportIndeterminateOff:
        target.SetProgressIndeterminateOff();
        return;
    default:
        return;
    }
}
