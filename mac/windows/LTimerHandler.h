#pragma once

#include <pthread.h>

#include "library/core/LDebugObject.h"
#include "library/core/LMap.h"

class PTimer;
class LMacWindow;
using LWindow = LMacWindow;

// Mix-in of owners of one-shot timers keyed by ids of their own: the main
// event loop calls EvTimer(id) on the main thread once per TimerSet. An
// owner that wants a period sets the timer again from EvTimer.
class LTimerHandlerBase {
public:
    LTimerHandlerBase();
    LTimerHandlerBase(const LTimerHandlerBase&) = delete;
    LTimerHandlerBase& operator=(const LTimerHandlerBase&) = delete;
    virtual ~LTimerHandlerBase();

    // Arms the timer of the id to fire once, that many milliseconds from
    // now; setting it again before it fires moves the time. Negative ids do
    // nothing.
    void TimerSet(int id, unsigned int milliseconds);
    // Stops and forgets the timer of the id.
    void TimerReset(int id);
    // Stops and forgets every timer of this owner.
    void TimerDestroy();

    virtual void EvTimer(int id) = 0;

    // The loop's callback, with the owner as context.
    static void TimerAction(PTimer* timer, void* owner);
    void TimerAction(PTimer* timer);

    // Whether the id has a timer, fired or not.
    bool HasTimer(int id);

private:
    pthread_mutex_t m_lock; // recursive
    LDebugObject m_debug;
    LMap<int, PTimer*> m_timers; // one reference each
};

// The variant windows derive from.
class LTimerHandler : public LTimerHandlerBase {
public:
    using LTimerHandlerBase::TimerDestroy;
    void TimerDestroy(LWindow&) { TimerDestroy(); }
};
