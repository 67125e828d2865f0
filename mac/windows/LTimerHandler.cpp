#include "mac/windows/LTimerHandler.h"

#include "platform/windows/PRunLoop.h"

LTimerHandlerBase::LTimerHandlerBase()
{
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) == 0) {
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&m_lock, &attributes);
        pthread_mutexattr_destroy(&attributes);
    } else {
        pthread_mutex_init(&m_lock, nullptr);
    }
}

LTimerHandlerBase::~LTimerHandlerBase()
{
    if (m_timers.GetHead())
        TimerDestroy();
    m_timers.Clear();
    pthread_mutex_destroy(&m_lock);
}

void LTimerHandlerBase::TimerSet(int id, unsigned int milliseconds)
{
    if (id < 0)
        return;
    const int64_t delay = int64_t(milliseconds) * 1000;
    pthread_mutex_lock(&m_lock);
    PTimer* none = nullptr;
    PTimer* timer = m_timers.GetValue(id, none);
    if (timer && timer->IsValid()) {
        timer->SetDelay(delay);
        pthread_mutex_unlock(&m_lock);
        return;
    }
    // A timer whose loop went away is replaced by one on the current loop.
    if (timer) {
        timer->Release();
        m_timers.Delete(id);
    }
    timer = PRunLoopGetMain().CreateTimer(&LTimerHandlerBase::TimerAction, this);
    if (timer) {
        timer->SetDelay(delay);
        m_timers.SetValue(id, timer);
    }
    pthread_mutex_unlock(&m_lock);
}

void LTimerHandlerBase::TimerReset(int id)
{
    if (id < 0)
        return;
    pthread_mutex_lock(&m_lock);
    PTimer* none = nullptr;
    if (PTimer* timer = m_timers.GetValue(id, none)) {
        timer->Invalidate();
        timer->Release();
        m_timers.Delete(id);
    }
    pthread_mutex_unlock(&m_lock);
}

void LTimerHandlerBase::TimerDestroy()
{
    pthread_mutex_lock(&m_lock);
    for (LMap<int, PTimer*>::Node* node = m_timers.GetHead(); node; node = node->next) {
        if (node->value) {
            node->value->Invalidate();
            node->value->Release();
        }
        node->value = nullptr;
    }
    m_timers.Clear();
    pthread_mutex_unlock(&m_lock);
}

bool LTimerHandlerBase::HasTimer(int id)
{
    pthread_mutex_lock(&m_lock);
    const bool has = m_timers.Contains(id);
    pthread_mutex_unlock(&m_lock);
    return has;
}

void LTimerHandlerBase::TimerAction(PTimer* timer, void* owner)
{
    if (owner)
        static_cast<LTimerHandlerBase*>(owner)->TimerAction(timer);
}

void LTimerHandlerBase::TimerAction(PTimer* timer)
{
    bool found = false;
    int id = 0;
    pthread_mutex_lock(&m_lock);
    for (const LMap<int, PTimer*>::Node* node = m_timers.GetHead(); node; node = node->next)
        if (node->value && node->value == timer) {
            found = true;
            id = node->key;
            break;
        }
    pthread_mutex_unlock(&m_lock);
    // Outside the lock, so that EvTimer may set, reset or destroy timers.
    if (found)
        EvTimer(id);
}
