#pragma once

#include <cstdint>
#include <pthread.h>
#include <string>
#include <vector>

#include "platform/core/PObject.h"

class PClock;
class PWindow;

// Kinds of input and window events. The input kinds are the ones a modal
// session holds back from every window but its own.
enum class PEventType : int {
    LeftMouseDown = 1,
    LeftMouseUp = 2,
    RightMouseDown = 3,
    RightMouseUp = 4,
    MouseMoved = 5,
    LeftMouseDragged = 6,
    RightMouseDragged = 7,
    MouseEntered = 8,
    MouseExited = 9,
    KeyDown = 10,
    KeyUp = 11,
    FlagsChanged = 12,
    AppKitDefined = 13,
    SystemDefined = 14,
    ApplicationDefined = 15,
    Periodic = 16,
    CursorUpdate = 17,
    ScrollWheel = 22,
    OtherMouseDown = 25,
    OtherMouseUp = 26,
    OtherMouseDragged = 27,
};

// The mask bit of an event type, for event monitors.
constexpr uint64_t PEventMaskOf(PEventType type)
{
    return uint64_t(1) << static_cast<int>(type);
}
constexpr uint64_t PEventMaskAny = ~uint64_t(0);

// True for the mouse, key and scroll-wheel kinds.
bool PEventTypeIsUserInput(PEventType type);

// One event from the toolkit. The window is not retained: it names the
// window the event is for and is only compared.
class PEvent : public PObject {
public:
    PEvent(PEventType type, PWindow* window) : m_type(type), m_window(window) {}
    PEventType GetType() const { return m_type; }
    PWindow* GetWindow() const { return m_window; }

    // Key events: the characters typed (UTF-8), the modifier flags (the
    // device-independent ones at bit 16 and above) and the key code.
    void SetKeyInfo(const char* characters, uint64_t modifierFlags, uint16_t keyCode);
    const char* GetCharacters() const { return m_characters.c_str(); }
    uint64_t GetModifierFlags() const { return m_modifierFlags; }
    uint16_t GetKeyCode() const { return m_keyCode; }

private:
    PEventType m_type;
    PWindow* m_window;
    std::string m_characters;
    uint64_t m_modifierFlags = 0;
    uint16_t m_keyCode = 0;
};

// Work handed to the loop's thread. The loop holds one reference from the
// post until the work has run or was dropped.
class PRunLoopTask : public PObject {
public:
    virtual void Run() = 0;
};

// Receives the events that pass the modal filter and the monitors.
class PRunLoopEventTarget {
public:
    virtual ~PRunLoopEventTarget() = default;
    virtual void DispatchEvent(PEvent* event) = 0;
};

// One link of the event-monitor chain: returns the event to pass on (the
// same one or another, which must live until the call returns; the loop
// retains it then) or null to swallow it.
class PEventMonitorHandler {
public:
    virtual ~PEventMonitorHandler() = default;
    virtual PEvent* HandleEvent(PEvent* event) = 0;
};

// A timer that fires once at its ready time on the loop's thread. A timer
// fires again only after its ready time is set again.
class PTimer : public PObject {
public:
    using Callback = void (*)(PTimer* timer, void* context);

    // Monotonic microseconds; -1 disarms.
    virtual void SetReadyTime(int64_t monotonicMicroseconds) = 0;
    virtual int64_t GetReadyTime() const = 0;
    // Arms the timer to fire the delay from now on the loop's clock.
    virtual void SetDelay(int64_t microseconds) = 0;
    // Takes the timer off its loop for good: it never fires again.
    virtual void Invalidate() = 0;
    virtual bool IsValid() const = 0;
};

// A descriptor watched for readability; its callback runs on the loop's
// thread in every turn in which the descriptor is readable.
class PDescriptorSource : public PObject {
public:
    using Callback = void (*)(PDescriptorSource* source, int descriptor, void* context);
    virtual int GetDescriptor() const = 0;
    virtual void Invalidate() = 0;
};

// A modal session of a loop: begun and ended there; the pointer is good
// until the session ends.
class PModalSession;

// What a session's run returns while it goes on.
constexpr int PModalResponseContinue = -1002;
// What a modal run for a window returns when the window closed under it.
constexpr int PModalResponseAbort = -1001;

enum class PRunLoopWaitResult : int {
    Ran = 0,      // the work has run
    TimedOut = 1, // the limit passed first; the work still runs later
    Refused = 2,  // no work, or the loop is gone
};

// Post flags.
constexpr unsigned PRunLoopPostDelayed = 1; // never at once, even on the loop's thread

// The main event loop of one backend: posted work, timers on ready times,
// descriptor sources, the event funnel with its modal sessions and monitor
// chain, and nested runs. Posting may happen on any thread; everything
// else belongs to the loop's thread.
//
// A turn: the loop waits (up to the limit given) until work, an event, a
// timer or a descriptor is ready, then handles what was ready when the
// turn began, in this order: posted work, events, timers due by then in
// the order of their ready times, readable descriptors. What any of them
// posts, arms or queues waits for a later turn.
class PRunLoop : public PObject {
public:
    // Posting, from any thread. Without PRunLoopPostDelayed a post on the
    // loop's thread runs before Post returns; otherwise the work waits for
    // a later turn, in posting order. False when the work is null or could
    // not be queued.
    virtual bool Post(PRunLoopTask* task, unsigned flags) = 0;
    // Runs the work on the loop's thread and waits for it: at once on that
    // thread, otherwise queued, waiting at most limitMilliseconds of real
    // time (the caller's thread is blocked, so no manual clock applies).
    virtual PRunLoopWaitResult PostAndWait(PRunLoopTask* task, unsigned limitMilliseconds) = 0;

    // Timers and descriptor sources, on the loop's thread; the caller owns
    // the reference it gets. Null when out of memory or for a negative
    // descriptor.
    virtual PTimer* CreateTimer(PTimer::Callback callback, void* context) = 0;
    virtual PDescriptorSource* AddDescriptorSource(int descriptor, PDescriptorSource::Callback callback,
                                                   void* context) = 0;

    // The event funnel: every event from the toolkit enters here and waits
    // for a turn (or DispatchPendingEvents).
    virtual void QueueEvent(PEvent* event) = 0;
    // Handles every queued event now, in order, without waiting. Returns
    // how many reached the target.
    virtual uint64_t DispatchPendingEvents() = 0;
    virtual void SetEventTarget(PRunLoopEventTarget* target) = 0;
    // Monitors run newest first on the events of their mask, after the
    // modal filter and before the target. The handler is not owned; the
    // returned handle is null for a null handler.
    virtual PObject* AddEventMonitor(uint64_t mask, PEventMonitorHandler* handler) = 0;
    virtual void RemoveEventMonitor(PObject* monitor) = 0;

    // Modal sessions nest: while any runs, user input for any window but
    // the innermost session's is dropped. Ending a session that is not
    // innermost takes it out of the stack; the others stay.
    virtual PModalSession* BeginModalSession(PWindow* window) = 0;
    virtual void EndModalSession(PModalSession* session) = 0;
    // One turn without waiting; PModalResponseContinue until
    // StopModalSession gave the session a code.
    virtual int RunModalSession(PModalSession* session) = 0;
    virtual void StopModalSession(PModalSession* session, int code) = 0;
    // The innermost session's window; null without sessions.
    virtual PWindow* GetModalWindow() const = 0;

    // One turn waiting at most the given microseconds on the loop's clock
    // (0 never waits, negative waits without limit). Returns how many
    // tasks, events, timers and descriptors it handled.
    virtual uint64_t RunOnce(int64_t limitMicroseconds) = 0;
    // Turns until Stop; runs nest, and Stop ends the innermost.
    virtual void Run() = 0;
    virtual void Stop() = 0;
    virtual int GetRunDepth() const = 0;

    virtual bool IsLoopThread() const = 0;
    virtual int64_t GetMonotonicMicroseconds() const = 0;
};

// What every loop shares: the queue of posted work (any thread), the
// event funnel with its modal sessions and monitor chain, timers,
// descriptor sources and nested runs, and the turn that handles what is
// ready in the order above. A loop adds how it waits for a turn
// (RunOnce), how a post from another thread wakes it, and may follow the
// changes of its timers and descriptors. Its clock is the one given (not
// owned, outliving the loop) or else the process clock of PClockSource,
// read at each use, so that an installed manual clock drives its timers.
// Its thread is the one that made it.
class PRunLoopBase : public PRunLoop {
public:
    bool Post(PRunLoopTask* task, unsigned flags) override;
    PRunLoopWaitResult PostAndWait(PRunLoopTask* task, unsigned limitMilliseconds) override;
    PTimer* CreateTimer(PTimer::Callback callback, void* context) override;
    PDescriptorSource* AddDescriptorSource(int descriptor, PDescriptorSource::Callback callback,
                                           void* context) override;
    void QueueEvent(PEvent* event) override;
    uint64_t DispatchPendingEvents() override;
    void SetEventTarget(PRunLoopEventTarget* target) override { m_target = target; }
    PObject* AddEventMonitor(uint64_t mask, PEventMonitorHandler* handler) override;
    void RemoveEventMonitor(PObject* monitor) override;
    PModalSession* BeginModalSession(PWindow* window) override;
    void EndModalSession(PModalSession* session) override;
    int RunModalSession(PModalSession* session) override;
    void StopModalSession(PModalSession* session, int code) override;
    PWindow* GetModalWindow() const override;
    void Run() override;
    void Stop() override;
    int GetRunDepth() const override { return m_runDepth; }
    bool IsLoopThread() const override;
    int64_t GetMonotonicMicroseconds() const override;

    // Windows whose input passes the modal sessions too (a list opened
    // from a control of the modal window); compared, never dereferenced.
    void AddModalExemptWindow(PWindow* window);
    void RemoveModalExemptWindow(PWindow* window);

    // Counts for tests: what waits now.
    uint64_t GetPendingTaskCount() const;
    uint64_t GetPendingEventCount() const { return m_eventCount; }

    struct Task;
    struct Event;
    struct Monitor;
    struct Timer;
    struct Source;

protected:
    explicit PRunLoopBase(const PClock* clock);
    ~PRunLoopBase() override;

    // Ends the wait of the loop's thread; called on any thread after a post.
    virtual void Wake() = 0;
    // A timer was armed, disarmed or taken off; on the loop's thread.
    virtual void TimersChanged() {}
    // A descriptor source joined or left the loop; on the loop's thread.
    virtual void SourceAdded(Source*) {}
    virtual void SourceRemoved(Source*) {}

    // Whether a turn now would have work, events or a due timer (readable
    // descriptors aside), and the earliest ready time (-1 for none).
    bool HasReadyWork(int64_t now) const;
    // The clock the loop reads now.
    const PClock& GetClock() const;
    int64_t NextReadyTime() const;
    // One turn over what is ready now: the posted work and events waiting
    // at the call, the timers due at now, the descriptors marked readable.
    uint64_t RunTurn(int64_t now);

    Source* m_sources = nullptr;

private:
    bool Enqueue(PRunLoopTask* task, Task* waiter);
    bool DispatchEvent(PEvent* event);
    uint64_t RunTasks(uint64_t limit);
    uint64_t RunEvents(uint64_t limit);
    uint64_t RunTimers(int64_t now);
    uint64_t RunSources();

    const PClock* m_clock;
    pthread_t m_thread;
    mutable pthread_mutex_t m_lock; // guards the task queue only
    Task* m_taskHead = nullptr;
    Task* m_taskTail = nullptr;
    uint64_t m_taskCount = 0;

    Event* m_eventHead = nullptr;
    Event* m_eventTail = nullptr;
    uint64_t m_eventCount = 0;
    PRunLoopEventTarget* m_target = nullptr;
    Monitor* m_monitors = nullptr; // newest first
    Timer* m_timers = nullptr;
    PModalSession* m_sessions = nullptr; // innermost first
    std::vector<PWindow*> m_modalExempt;  // not retained
    int m_runDepth = 0;
    bool* m_innermostStop = nullptr; // the flag of the innermost Run
};

// A loop without display on poll(2): the null backend's.
class PNullRunLoop : public PRunLoopBase {
public:
    explicit PNullRunLoop(const PClock* clock = nullptr);
    uint64_t RunOnce(int64_t limitMicroseconds) override;

protected:
    ~PNullRunLoop() override;
    void Wake() override;

private:
    void EmptyWakePipe();

    int m_wake[2] = {-1, -1};
};

// The loop that timers and posted window work use: the installed one, or
// else a null loop on the process clock that is made on first use on the
// calling thread and never destroyed.
PRunLoop& PRunLoopGetMain();
// Installs a loop (retained) and returns the one installed before (one
// reference for the caller, null for none); null brings back the default.
PRunLoop* PRunLoopInstallMain(PRunLoop* loop);

// Installs a loop for the life of the object.
class PRunLoopInstallation {
public:
    explicit PRunLoopInstallation(PRunLoop* loop) : m_previous(PRunLoopInstallMain(loop)) {}
    PRunLoopInstallation(const PRunLoopInstallation&) = delete;
    PRunLoopInstallation& operator=(const PRunLoopInstallation&) = delete;
    ~PRunLoopInstallation()
    {
        PRunLoop* replaced = PRunLoopInstallMain(m_previous);
        if (replaced)
            replaced->Release();
        if (m_previous)
            m_previous->Release();
    }

private:
    PRunLoop* m_previous;
};
