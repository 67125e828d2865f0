#pragma once

#include "platform/core/PMainQueue.h"

class LQueuedNotifyDataHandler;

// The notifier of a receiver: its post box on the main queue.
class LQueuedNotifyDataHandlerImpl : public PMainQueueNotifier {
public:
    LQueuedNotifyDataHandlerImpl(PMainQueue& queue, LQueuedNotifyDataHandler* target);

    // Stops delivery (waiting for one in progress) and forgets the target.
    void DestroyNotify();

protected:
    void Deliver(uint32_t type, const void* data, uint64_t size) override;

private:
    LQueuedNotifyDataHandler* m_target;
};

// Mix-in receiver of notifications posted from any thread: each arrives as
// EvQueuedNotifyData on the thread that drains the main queue, with a copy
// of the posted bytes, in posting order.
class LQueuedNotifyDataHandler {
public:
    LQueuedNotifyDataHandler();
    LQueuedNotifyDataHandler(const LQueuedNotifyDataHandler&) = delete;
    LQueuedNotifyDataHandler& operator=(const LQueuedNotifyDataHandler&) = delete;

    // data is null when none was posted, and then size is the posted value.
    virtual void EvQueuedNotifyData(unsigned int type, const void* data, unsigned long size) = 0;

    // No notification reaches the receiver afterwards, not even one already
    // queued; senders aimed at it do nothing from then on.
    void QueuedNotifyDataHandlerDestroy();

    // Null after teardown, or when the notifier could not be made.
    LQueuedNotifyDataHandlerImpl* GetNotifier() const { return m_notifier; }

protected:
    ~LQueuedNotifyDataHandler();

private:
    LQueuedNotifyDataHandlerImpl* m_notifier; // one reference
};

// Posts notifications to one receiver from any thread. The sender keeps
// the receiver's notifier alive, not the receiver, so posting after the
// receiver's teardown is safe and does nothing. One sender is used by one
// thread at a time.
class LQueuedNotifyDataSender {
public:
    LQueuedNotifyDataSender() = default;
    explicit LQueuedNotifyDataSender(LQueuedNotifyDataHandler* receiver) { SetReceiver(receiver); }
    LQueuedNotifyDataSender(const LQueuedNotifyDataSender&) = delete;
    LQueuedNotifyDataSender& operator=(const LQueuedNotifyDataSender&) = delete;
    ~LQueuedNotifyDataSender() { SetReceiver(nullptr); }

    // Null cuts the sender off: nothing is posted afterwards.
    void SetReceiver(LQueuedNotifyDataHandler* receiver);
    bool IsAimed() const { return m_notifier != nullptr; }

    // The data are copied before the call returns.
    void PostNotify(unsigned int type, const void* data, unsigned long size);
    void NotifyData(unsigned int type, const void* data, unsigned long size) { PostNotify(type, data, size); }
    void NotifyData(unsigned int type) { PostNotify(type, nullptr, 0); }

private:
    LQueuedNotifyDataHandlerImpl* m_notifier = nullptr; // one reference
};
