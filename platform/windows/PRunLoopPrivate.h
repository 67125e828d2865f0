/*
 * Holds the list nodes a run loop keeps for its tasks, events, monitors, timers and sources,
 * chained through their next fields. Timers and sources carry a plain pointer back to the loop,
 * and a null one marks them as taken off. Timer changes reach the loop through TimersChanged, the
 * removal of a source through SourceRemoved.
 */
#pragma once

// The records of PRunLoopBase, shared by the loops built on it.

#include <cstdint>

#include "platform/windows/PRunLoop.h"

class PRunLoopWaiter;

struct PRunLoopBase::Task {
    Task* next = nullptr;
    PRunLoopTask* task = nullptr;     // one reference
    PRunLoopWaiter* waiter = nullptr; // one reference, or null
};

struct PRunLoopBase::Event {
    Event* next = nullptr;
    PEvent* event = nullptr; // one reference
};

// Monitors, timers and sources are not kept alive by the loop: their
// owners hold them, and the last release takes them off the loop.
struct PRunLoopBase::Monitor : public PObject {
    Monitor(PRunLoopBase* loop, uint64_t mask, PEventMonitorHandler* handler)
        : loop(loop), mask(mask), handler(handler)
    {
    }
    PRunLoopBase* loop;
    Monitor* next = nullptr;
    uint64_t mask;
    PEventMonitorHandler* handler;
    bool removed = false;
};

struct PRunLoopBase::Timer : public PTimer {
    Timer(PRunLoopBase* loop, Callback callback, void* context)
        : loop(loop), callback(callback), context(context)
    {
    }
    void SetReadyTime(int64_t time) override
    {
        // Any negative time disarms the timer and is stored as -1, so a single value stands for no
        // time set.
        readyTime = time < 0 ? -1 : time;
        // Counts every setting, even one to the same time, so two armings with equal times can be
        // told apart.
        ++armings;
        if (loop)
            loop->TimersChanged();
    }
    int64_t GetReadyTime() const override { return readyTime; }
    void SetDelay(int64_t microseconds) override
    {
        if (!loop)
            return;
        const int64_t now = loop->GetMonotonicMicroseconds();
        const int64_t delay = microseconds < 0 ? 0 : microseconds;
        // Saturates instead of overflowing: at 5000000 a delay of 800000 gives 5800000, while a
        // sum past INT64_MAX becomes INT64_MAX. A negative delay counts as zero.
        SetReadyTime(now > INT64_MAX - delay ? INT64_MAX : now + delay);
    }
    void Invalidate() override
    {
        readyTime = -1;
        Unlink();
    }
    bool IsValid() const override { return loop != nullptr; }
    void Unlink()
    {
        if (!loop)
            return;
        for (Timer** link = &loop->m_timers; *link; link = &(*link)->next)
            if (*link == this) {
                *link = next;
                break;
            }
        // The link to the loop is cut before the loop is told, so TimersChanged meets a list
        // without this timer, and a second Unlink returns at once.
        PRunLoopBase* const was = loop;
        loop = nullptr;
        next = nullptr;
        was->TimersChanged();
    }
    ~Timer() override { Unlink(); }

    PRunLoopBase* loop;
    Timer* next = nullptr;
    Callback callback;
    void* context;
    int64_t readyTime = -1;
    uint64_t armings = 0;
};

struct PRunLoopBase::Source : public PDescriptorSource {
    Source(PRunLoopBase* loop, int descriptor, Callback callback, void* context)
        : loop(loop), descriptor(descriptor), callback(callback), context(context)
    {
    }
    int GetDescriptor() const override { return descriptor; }
    void Invalidate() override
    {
        if (!loop)
            return;
        // Told before the unlinking, while the source is still on the loop's list.
        loop->SourceRemoved(this);
        for (Source** link = &loop->m_sources; *link; link = &(*link)->next)
            if (*link == this) {
                *link = next;
                break;
            }
        loop = nullptr;
        next = nullptr;
    }
    ~Source() override { Invalidate(); }

    PRunLoopBase* loop;
    Source* next = nullptr;
    int descriptor;
    Callback callback;
    void* context;
    bool readable = false;
    void* tag = nullptr; // the waiting loop's own handle of the descriptor
};
