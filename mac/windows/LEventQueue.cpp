#include "mac/windows/LEventQueue.h"

#include <new>

#include "platform/windows/PRunLoop.h"

LThreadQueuedNotifyImpl::LThreadQueuedNotifyImpl(PMainQueue& queue, LThreadQueuedNotify* target)
    : PMainQueueNotifier(queue), m_target(target)
{
}

void LThreadQueuedNotifyImpl::DestroyNotify()
{
    Stop();
    m_target = nullptr;
}

void LThreadQueuedNotifyImpl::Deliver(uint32_t, const void*, uint64_t)
{
    if (m_target)
        m_target->EvNotify();
}

LThreadQueuedNotify::LThreadQueuedNotify()
    : m_notifier(new (std::nothrow) LThreadQueuedNotifyImpl(PMainQueue::GetMain(), this))
{
}

LThreadQueuedNotify::~LThreadQueuedNotify()
{
    ThreadQueuedNotifyDestroy();
}

void LThreadQueuedNotify::ThreadQueuedNotifyDestroy()
{
    LThreadQueuedNotifyImpl* notifier = m_notifier;
    if (!notifier)
        return;
    m_notifier = nullptr;
    notifier->DestroyNotify();
    notifier->Release();
}

void LThreadQueuedNotify::PostQueueNotify()
{
    LThreadQueuedNotifyImpl* notifier = m_notifier;
    if (!notifier)
        return;
    if (LIsMainThread())
        EvNotify();
    else
        notifier->Post(0, nullptr, 0);
}

void LMacDispatchEvents()
{
    PRunLoop& loop = PRunLoopGetMain();
    if (!loop.IsLoopThread())
        return;
    PMainQueue::GetMain().Drain();
    loop.DispatchPendingEvents();
}

void LEventQueueProcessEvents()
{
    LMacDispatchEvents();
}

namespace {

void IgnoreReadable(PDescriptorSource*, int, void*) {}

// A descriptor source for the life of a wait: its readiness ends the
// loop's sleep, and what it signals is handled by the wait itself.
class LEventQueueWakeSource {
public:
    LEventQueueWakeSource(PRunLoop& loop, int descriptor)
        : m_source(descriptor >= 0 ? loop.AddDescriptorSource(descriptor, IgnoreReadable, nullptr) : nullptr)
    {
    }
    LEventQueueWakeSource(const LEventQueueWakeSource&) = delete;
    LEventQueueWakeSource& operator=(const LEventQueueWakeSource&) = delete;
    ~LEventQueueWakeSource()
    {
        if (m_source) {
            m_source->Invalidate();
            m_source->Release();
        }
    }

private:
    PDescriptorSource* m_source;
};

int RunUntil(const LSignalObjectRef* signal, LEventQueueStopCallback stop, void* context, bool useTimeout,
             unsigned ms)
{
    PRunLoop& loop = PRunLoopGetMain();
    if (!loop.IsLoopThread())
        return kLEventQueueTimedOut;
    const int64_t start = loop.GetMonotonicMicroseconds();
    if (stop && stop(context))
        return kLEventQueueStopped;

    // Posts to the main queue and the signal wake the sleeping loop.
    LEventQueueWakeSource queueSource(loop, PMainQueue::GetMain().GetWakeDescriptor());
    LEventQueueWakeSource signalSource(loop, signal ? signal->GetDescriptor() : -1);
    const int64_t limit = int64_t(ms) * 1000;
    do {
        if (signal && signal->IsSignaled())
            return kLEventQueueSignaled;
        int64_t wait = -1;
        if (useTimeout) {
            wait = limit - (loop.GetMonotonicMicroseconds() - start);
            if (wait < 0)
                wait = 0;
        }
        loop.RunOnce(wait);
        LMacDispatchEvents();
        // Whole milliseconds, as the limit is given.
        if (useTimeout && (loop.GetMonotonicMicroseconds() - start) / 1000 >= int64_t(ms))
            return kLEventQueueTimedOut;
    } while (!(stop && stop(context)));
    return kLEventQueueStopped;
}

} // namespace

int LEventQueueRunUntilStopConditionOrTimeout(LEventQueueStopCallback stop, void* context, bool useTimeout,
                                              unsigned ms)
{
    return RunUntil(nullptr, stop, context, useTimeout, ms);
}

int LEventQueueRunUntilSignalOrStopConditionOrTimeout(LSignalObjectRef signal, LEventQueueStopCallback stop,
                                                      void* context, bool useTimeout, unsigned ms)
{
    return RunUntil(&signal, stop, context, useTimeout, ms);
}
