#pragma once

#include <atomic>
#include <cstdint>
#include <poll.h>
#include <pthread.h>

#include "library/core/LList.h"
#include "library/core/LProcess.h"
#include "library/core/LQueuedNotify.h"

// True on the process's main thread.
bool LIsMainThread();

// Polls the entries for readability for up to ms milliseconds
// (kLProcessWaitForever: without limit), resuming after interruptions and
// measuring the time on the monotonic clock. The number of ready entries,
// 0 on time-out, -1 when the poll failed or an entry has no descriptor (a
// wait that could never end).
int LSignalObjectPoll(pollfd* entries, unsigned count, unsigned ms);

// The read end of a signal's pipe, passed by value to waits. The signal is
// set while the pipe holds bytes.
class LSignalObjectRef {
public:
    LSignalObjectRef() = default;
    explicit LSignalObjectRef(int readDescriptor) : m_descriptor(readDescriptor) {}

    // True when the signal is set within the time.
    bool WaitSignal(unsigned ms) const;
    bool IsSignaled() const;
    // True when either signal is set within the time.
    bool WaitSignalDual(LSignalObjectRef other, unsigned ms) const;
    // Empties the pipe.
    void Reset() const;

    int GetDescriptor() const { return m_descriptor; }
    bool IsValid() const { return m_descriptor >= 0; }

private:
    int m_descriptor = -1;
};

// A manual-reset event on a pipe (both ends non-blocking and close-on-exec):
// it stays set until it is reset, and every waiter sees it. Waits poll the
// read end, so it can be waited on together with other descriptors.
class LSignalObject {
public:
    LSignalObject();
    LSignalObject(const LSignalObject&) = delete;
    LSignalObject& operator=(const LSignalObject&) = delete;
    ~LSignalObject();

    // Writes one byte; setting a set signal keeps it set.
    void Set();
    void Reset() { GetRef().Reset(); }
    bool IsSignaled() const { return GetRef().IsSignaled(); }
    bool WaitSignal(unsigned ms) const { return GetRef().WaitSignal(ms); }

    LSignalObjectRef GetRef() const { return LSignalObjectRef(m_read); }
    operator LSignalObjectRef() const { return GetRef(); }
    // False when the pipe could not be made: then no wait on it ends set.
    bool IsValid() const { return m_read >= 0 && m_write >= 0; }

private:
    int m_read = -1;
    int m_write = -1;
};

// Up to 256 signals waited on together.
class LSignalObjectGroup {
public:
    static constexpr unsigned kCapacity = 256;

    LSignalObjectGroup() = default;

    // False when the group is full or the signal has no pipe.
    bool Add(LSignalObjectRef signal);
    void Clear() { m_count = 0; }
    unsigned GetCount() const { return m_count; }
    LSignalObjectRef Get(unsigned i) const
    {
        return i < m_count ? LSignalObjectRef(m_entries[i].fd) : LSignalObjectRef();
    }

    // True when any member is set now; false for an empty group.
    bool IsSignaled() const;
    // True when any member is set within the time; false at once for an
    // empty group.
    bool WaitSignal(unsigned ms) const;

private:
    pollfd m_entries[kCapacity];
    unsigned m_count = 0;
};

// A recursive mutex.
class LLockObject {
public:
    LLockObject();
    LLockObject(const LLockObject&) = delete;
    LLockObject& operator=(const LLockObject&) = delete;
    ~LLockObject();

    void Lock() { pthread_mutex_lock(&m_mutex); }
    void Unlock() { pthread_mutex_unlock(&m_mutex); }
    bool TryLock() { return pthread_mutex_trylock(&m_mutex) == 0; }

private:
    pthread_mutex_t m_mutex;
};

// Holds a lock for its scope.
class LLockObjectLocker {
public:
    explicit LLockObjectLocker(LLockObject& lock) : m_lock(lock) { m_lock.Lock(); }
    LLockObjectLocker(const LLockObjectLocker&) = delete;
    LLockObjectLocker& operator=(const LLockObjectLocker&) = delete;
    ~LLockObjectLocker() { m_lock.Unlock(); }

private:
    LLockObject& m_lock;
};

// A worker thread that is its own process interface: its stop request
// ends every wait at once. Three signals: the stop request, started (set by
// the new thread before ThreadFunction) and finished (set after it).
// The object must outlive its thread; the destructor stops and waits for
// it. A subclass whose ThreadFunction uses the subclass's own members calls
// StopThreadAndWait first in its destructor.
class LThread : public LProcessInterface {
public:
    // The priority that asks for real-time scheduling.
    static constexpr int kPriorityRealTime = 91;

    LThread();
    // The name is not kept.
    explicit LThread(const char* name);
    LThread(const LThread&) = delete;
    LThread& operator=(const LThread&) = delete;
    virtual ~LThread();

    // Runs ThreadFunction on a new thread and returns once it has started
    // (or a stop was requested meanwhile). Does nothing while the thread
    // runs. False when the thread could not be made.
    bool Start(int priority);
    // Sets the stop request; does not wait.
    void StopThreadSoon() { m_stop.Set(); }
    bool IsRunning();

    // 91 asks for real-time scheduling; any other value sets the ordinary
    // policy at that priority, clamped to what the system accepts.
    void SetPriority(int priority);
    // 91 for a thread under real-time scheduling, else its scheduling
    // priority; 20 when that cannot be read.
    static int GetPriority(pthread_t thread);

    LSignalObjectRef GetStopSignal() const { return m_stop; }
    LSignalObjectRef GetStartedSignal() const { return m_started; }
    LSignalObjectRef GetFinishedSignal() const { return m_finished; }

    // The stop signal is set now.
    bool IsToStop() override;
    // 1 when the stop request comes within the time, else 0 (2 when the wait
    // cannot be made).
    int ProcessWait(unsigned ms) override;
    // 1 when the stop request is set (also when the signal is set too), 0
    // when the signal is set, 2 on time-out.
    int ProcessWaitSignal(LSignalObjectRef signal, unsigned ms) override;
    // The same over the group's members and the stop request; the group is
    // left as it is, and the stop request is watched even for a full group.
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms) override;

protected:
    // The work, on the new thread.
    virtual void ThreadFunction() = 0;

    // Sets the stop request and, when the thread runs, waits until it has
    // finished.
    void StopThreadAndWait();

    enum LThreadStartOutcome {
        LThreadStarted,
        LThreadStoppedBeforeStart, // it runs, but the wait for its start was cut short
        LThreadNotCreated,
    };
    // Under the held thread lock: resets the signals, creates the thread on
    // the routine, waits for its start and sets its priority.
    LThreadStartOutcome CreateLocked(int priority, void* (*routine)(void*));
    // The first and last steps of every thread routine. After ThreadLeaving
    // the thread must not touch the object: its owner may destroy it.
    void ThreadEntered();
    void ThreadLeaving();

    LLockObject& GetThreadLock() { return m_lock; }

private:
    static void* RunThread(void* object);

    // Guards the thread fields below.
    LLockObject m_lock;
    pthread_t m_thread{};
    bool m_hasThread = false;
    bool m_running = false;
    int m_priority = 0;
    // The kernel's id of the running thread, -1 while none.
    std::atomic<int> m_threadId{-1};
    LSignalObject m_stop;
    LSignalObject m_finished;
    LSignalObject m_started;
};

class LDetachedThreadsOwner;

// A thread that belongs to an owner and deletes itself when it ends.
// Always made with new; StartDetached hands it over in every case.
class LDetachedThread : public LThread {
public:
    LDetachedThread() = default;
    explicit LDetachedThread(const char* name) : LThread(name) {}
    ~LDetachedThread() override;

    // Lists the thread with the owner, starts it and waits until it has
    // started, then sets the priority. False when the thread could not be
    // made (the object is then deleted at once), when it already runs, or
    // when a stop was requested before it started (it then runs on, ends
    // and deletes itself). After the call the caller must not touch it.
    bool StartDetached(LDetachedThreadsOwner& owner, int priority);

    // The owner's list link.
    LDetachedThread* next = nullptr;

private:
    friend class LDetachedThreadsOwner;
    static void* RunDetachedThread(void* object);

    LDetachedThreadsOwner* m_owner = nullptr;
};

// The owner of detached threads: stops them and, on destruction, waits for
// every one to be gone.
class LDetachedThreadsOwner {
public:
    LDetachedThreadsOwner() { m_noneDestructing.Set(); }
    LDetachedThreadsOwner(const LDetachedThreadsOwner&) = delete;
    LDetachedThreadsOwner& operator=(const LDetachedThreadsOwner&) = delete;
    ~LDetachedThreadsOwner();

    // Sets the stop request of every listed thread.
    void StopThreadsSoon();
    // Stops every listed thread, waits for each and deletes it; returns
    // when also the threads that were deleting themselves are gone.
    void StopThreadsNow();

private:
    friend class LDetachedThread;

    void Add(LDetachedThread* thread);
    // Unlinks the thread when it is listed; false when it is not.
    bool Unlink(LDetachedThread* thread);
    // Takes a listed thread for deleting itself; false when it is not listed
    // (then StopThreadsNow has it and deletes it).
    bool Destruct(LDetachedThread* thread);
    // The thread taken by Destruct is gone.
    void DestructDone();

    LLockObject m_lock;
    LList<LDetachedThread> m_threads;
    // Threads between Destruct and DestructDone; the signal is set while
    // there are none.
    uint64_t m_destructing = 0;
    LSignalObject m_noneDestructing;
};

// The interface a job sees on an LProcessThread: the stop request and the
// waits are the thread's; every report is given to the thread (which
// ignores it) and posted to the main thread.
class LProcessThreadInterface : public LProcessInterfaceNested {
public:
    // The posted status record: the text (at most 259 bytes, cut at a
    // character boundary) and the line.
    struct StatusRecord {
        char text[260];
        int32_t line;
    };
    static_assert(sizeof(StatusRecord) == 264);

    enum ReportType : unsigned {
        kReportError = 0,
        kReportStatus = 1,
        kReportProgress = 2,
        kReportIndeterminateOn = 3,
        kReportIndeterminateOff = 4,
    };

    LProcessThreadInterface(LThread& thread, LQueuedNotifyDataSender& sender)
        : LProcessInterfaceNested(thread), m_sender(sender)
    {
    }

    void SetError(const char* text) override;
    void SetStatus(const char* text, int line) override;
    void SetProgress(double fraction) override;
    void SetProgressIndeterminateOn() override;
    void SetProgressIndeterminateOff() override;

    // Replays one posted report on an interface; reports of unknown type
    // or with malformed data are ignored.
    static void DeliverReport(LProcessInterface& target, unsigned type, const void* data,
                              unsigned long size);

private:
    LQueuedNotifyDataSender& m_sender;
};

// Runs a job on a worker thread and brings its reports to the main thread,
// where they reach the parent interface in order until a stop is
// requested. The job's long operation is the function
// Process(LProcessInterface&, T&), found by argument-dependent lookup.
template <class T>
class LProcessThread : public LThread, public LQueuedNotifyDataHandler {
public:
    LProcessThread(LProcessInterface& parent, T& job) : m_parent(parent), m_job(job) {}
    ~LProcessThread() override
    {
        // The thread uses the members below until it ends.
        StopThreadAndWait();
        QueuedNotifyDataHandlerDestroy();
    }

    // Set once the job has run and its last report was posted.
    LSignalObjectRef GetDoneSignal() const { return m_done; }
    // 2 until the job has run.
    LProcessResult GetResult() const { return m_result.load(std::memory_order_acquire); }

    // Delivers now the reports still queued; on the main thread only.
    void DeliverPendingReports()
    {
        if (LQueuedNotifyDataHandlerImpl* notifier = GetNotifier())
            notifier->Flush();
    }

    void EvQueuedNotifyData(unsigned int type, const void* data, unsigned long size) override
    {
        if (IsToStop())
            return;
        LProcessThreadInterface::DeliverReport(m_parent, type, data, size);
    }

protected:
    void ThreadFunction() override
    {
        LQueuedNotifyDataSender sender(this);
        LProcessThreadInterface process(*this, sender);
        const LProcessResult result = Process(process, m_job);
        m_result.store(result, std::memory_order_release);
        // Nothing is posted after this point.
        sender.SetReceiver(nullptr);
        m_done.Set();
    }

private:
    LProcessInterface& m_parent;
    T& m_job;
    LSignalObject m_done;
    std::atomic<LProcessResult> m_result{LProcessResultFailed};
};

// A job run on a worker thread.
template <class T>
struct LProcessThreadData {
    explicit LProcessThreadData(T& job) : job(job) {}
    T& job;
};

// Runs the job on an LProcessThread at the calling thread's priority and
// waits for it through the caller's interface. On a stop request it stops
// the thread, shows "Waiting for the process to stop" and keeps asking the
// interface IsToStop until the thread has ended; the result is then 1.
// Otherwise the job's result (2 when the thread could not be made or the
// wait failed). On the main thread the job's last reports are delivered
// before it returns.
template <class T>
LProcessResult LProcessThreadRun(LProcessInterface& process, T& job)
{
    LProcessThread<T> thread(process, job);
    if (!thread.Start(LThread::GetPriority(pthread_self())))
        return LProcessResultFailed;
    const int waited = process.ProcessWaitSignalForever(thread.GetDoneSignal());
    if (waited == LProcessWaitStopRequested) {
        thread.StopThreadSoon();
        process.SetStatus("Waiting for the process to stop", 0);
        while (thread.IsRunning()) {
            process.IsToStop();
            thread.GetFinishedSignal().WaitSignal(10);
        }
        return LProcessResultStopped;
    }
    if (waited != LProcessWaitSignaled || !thread.GetDoneSignal().IsSignaled()) {
        thread.StopThreadSoon();
        return LProcessResultFailed;
    }
    if (LIsMainThread())
        thread.DeliverPendingReports();
    return thread.GetResult();
}
