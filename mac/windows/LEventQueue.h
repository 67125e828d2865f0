#pragma once

#include "library/core/LThread.h"
#include "platform/core/PMainQueue.h"

class LThreadQueuedNotify;

// The post box of a thread notify on the main queue.
class LThreadQueuedNotifyImpl : public PMainQueueNotifier {
public:
    LThreadQueuedNotifyImpl(PMainQueue& queue, LThreadQueuedNotify* target);
    // Stops delivery (waiting for one in progress) and forgets the target.
    void DestroyNotify();

protected:
    void Deliver(uint32_t type, const void* data, uint64_t size) override;

private:
    LThreadQueuedNotify* m_target;
};

// Wakes its owner on the main thread: EvNotify runs there once per post,
// in posting order. Made and destroyed on the main thread; posts may come
// from any thread while the object lives.
class LThreadQueuedNotify {
public:
    LThreadQueuedNotify();
    LThreadQueuedNotify(const LThreadQueuedNotify&) = delete;
    LThreadQueuedNotify& operator=(const LThreadQueuedNotify&) = delete;
    // Pending wake-ups are dropped.
    virtual ~LThreadQueuedNotify();

    virtual void EvNotify() = 0;

    // On the main thread EvNotify runs at once; elsewhere it is queued.
    void PostQueueNotify();
    // Drops what is still queued; later posts do nothing. Derived classes
    // call it first in their destructors so that no wake-up reaches a half
    // destroyed object.
    void ThreadQueuedNotifyDestroy();

private:
    LThreadQueuedNotifyImpl* m_notifier; // one reference
};

// Hands every pending event of the main loop to its target once, with
// what waits on the main queue; input for other windows than a modal
// session's is dropped by the loop's filter. Main thread only.
void LMacDispatchEvents();
void LEventQueueProcessEvents();

using LEventQueueStopCallback = bool (*)(void* context);

// What the waits return.
constexpr int kLEventQueueSignaled = 0;
constexpr int kLEventQueueStopped = 1;
constexpr int kLEventQueueTimedOut = 2;

// Turns the main loop until the callback returns true (1) or, with
// useTimeout, until the milliseconds have passed on the loop's clock (2).
// A callback already true returns 1 without turning the loop. Main thread
// only: from any other thread the wait is refused at once with 2.
int LEventQueueRunUntilStopConditionOrTimeout(LEventQueueStopCallback stop, void* context, bool useTimeout,
                                              unsigned ms);
// The same, also ending with 0 when the signal is set; setting it wakes
// the loop.
int LEventQueueRunUntilSignalOrStopConditionOrTimeout(LSignalObjectRef signal, LEventQueueStopCallback stop,
                                                      void* context, bool useTimeout, unsigned ms);
