#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>

#include "platform/core/PObject.h"

class PMainQueue;
struct PMainQueueEntry;

// A post box on a main queue. Any thread may post to it; what is posted is
// delivered to Deliver, in posting order, on the thread that drains the
// queue, until Stop. Every waiting notification holds a reference to its
// box, so a box lives until its last notification is gone.
class PMainQueueNotifier : public PObject {
public:
    explicit PMainQueueNotifier(PMainQueue& queue);

    // Copies size bytes of data for delivery. Without data nothing is copied
    // and size is delivered as it stands with a null pointer, so it can
    // carry a number. False when the box was stopped or memory ran out.
    bool Post(uint32_t type, const void* data, uint64_t size);

    // Nothing is delivered once Stop has returned, including what is still
    // queued; a delivery running on another thread is waited for. May be
    // called from inside Deliver.
    void Stop();
    bool IsStopped() const { return m_stopped.load(std::memory_order_acquire); }

    // Delivers now what was posted to this box and still waits, in order.
    // Only on the thread that drains the queue. Returns the count delivered.
    uint64_t Flush();

protected:
    ~PMainQueueNotifier() override;

    // On the draining thread; data is valid for the call only.
    virtual void Deliver(uint32_t type, const void* data, uint64_t size) = 0;

private:
    friend class PMainQueue;
    bool DeliverIfLive(const PMainQueueEntry& entry);

    PMainQueue& m_queue;
    // Held during a delivery, so that Stop can wait for it.
    pthread_mutex_t m_deliveryLock;
    std::atomic<bool> m_stopped{false};
};

// A first-in first-out queue of notifications for one thread, which drains
// it explicitly: the main loop, or a test.
class PMainQueue {
public:
    PMainQueue();
    PMainQueue(const PMainQueue&) = delete;
    PMainQueue& operator=(const PMainQueue&) = delete;
    // Drops what still waits. Its notifiers must be gone first.
    ~PMainQueue();

    // The queue of the process's main thread; never destroyed.
    static PMainQueue& GetMain();

    // Delivers the notifications that wait when it is called, in posting
    // order (those posted meanwhile wait for the next call). Returns how
    // many reached a box that was not stopped.
    uint64_t Drain();
    bool IsEmpty() const;
    uint64_t GetCount() const;

    // A descriptor that is readable while notifications wait, for a loop
    // that sleeps in poll(); -1 when it could not be made.
    int GetWakeDescriptor() const { return m_wake[0]; }

private:
    friend class PMainQueueNotifier;
    void Enqueue(PMainQueueEntry* entry);
    // The first waiting entry, of the given box only when one is given.
    PMainQueueEntry* Take(const PMainQueueNotifier* only);
    uint64_t DeliverEntries(uint64_t limit, const PMainQueueNotifier* only);

    mutable pthread_mutex_t m_lock;
    PMainQueueEntry* m_head = nullptr;
    PMainQueueEntry* m_tail = nullptr;
    uint64_t m_count = 0;
    int m_wake[2] = {-1, -1};
};
