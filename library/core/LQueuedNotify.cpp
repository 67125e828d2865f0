/*
 * Carries notifications from senders to a receiver over the main queue, through a
 * reference-counted notifier that both sides share. The receiver holds one reference and each
 * aimed sender another, so the notifier outlives a receiver that is torn down first.
 */
#include "library/core/LQueuedNotify.h"

#include <new>

LQueuedNotifyDataHandlerImpl::LQueuedNotifyDataHandlerImpl(PMainQueue& queue,
                                                           LQueuedNotifyDataHandler* target)
    : PMainQueueNotifier(queue), m_target(target)
{
}

void LQueuedNotifyDataHandlerImpl::DestroyNotify()
{
    Stop();
    // Stop waited for any delivery, so nobody reads the target any more.
    m_target = nullptr;
}

void LQueuedNotifyDataHandlerImpl::Deliver(uint32_t type, const void* data, uint64_t size)
{
    if (m_target)
        m_target->EvQueuedNotifyData(type, data, size);
}

LQueuedNotifyDataHandler::LQueuedNotifyDataHandler()
    : m_notifier(new (std::nothrow) LQueuedNotifyDataHandlerImpl(PMainQueue::GetMain(), this))
{
}

LQueuedNotifyDataHandler::~LQueuedNotifyDataHandler()
{
    QueuedNotifyDataHandlerDestroy();
}

void LQueuedNotifyDataHandler::QueuedNotifyDataHandlerDestroy()
{
    LQueuedNotifyDataHandlerImpl* notifier = m_notifier;
    if (!notifier)
        return;
    // Cleared first, so a second call, such as the destructor's after an explicit teardown,
    // returns early and does not release twice.
    m_notifier = nullptr;
    notifier->DestroyNotify();
    notifier->Release();
}

void LQueuedNotifyDataSender::SetReceiver(LQueuedNotifyDataHandler* receiver)
{
    LQueuedNotifyDataHandlerImpl* notifier = receiver ? receiver->GetNotifier() : nullptr;
    // Retained before the old one is released: when both are the same notifier, its count cannot
    // reach zero in between.
    if (notifier)
        notifier->Retain();
    if (m_notifier)
        m_notifier->Release();
    m_notifier = notifier;
}

void LQueuedNotifyDataSender::PostNotify(unsigned int type, const void* data, unsigned long size)
{
    if (m_notifier)
        m_notifier->Post(type, data, size);
}
