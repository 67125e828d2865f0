#include "platform/core/PMainQueue.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

struct PMainQueueEntry {
    PMainQueueEntry* next;
    PMainQueueNotifier* notifier; // one reference
    uint32_t type;
    uint64_t size;
    bool hasData;
    // The copied bytes follow the entry.
    unsigned char* Bytes() { return reinterpret_cast<unsigned char*>(this + 1); }
    const unsigned char* Bytes() const { return reinterpret_cast<const unsigned char*>(this + 1); }
};

namespace {

void PMainQueueFreeEntry(PMainQueueEntry* entry)
{
    entry->notifier->Release();
    entry->~PMainQueueEntry();
    ::operator delete(static_cast<void*>(entry));
}

void PMainQueueInitRecursive(pthread_mutex_t& mutex)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void PMainQueueEmptyPipe(int fd)
{
    unsigned char buffer[64];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        return;
    }
}

void PMainQueueFillPipe(int fd)
{
    const unsigned char byte = 1;
    while (write(fd, &byte, 1) < 0 && errno == EINTR) {
    }
}

} // namespace

PMainQueueNotifier::PMainQueueNotifier(PMainQueue& queue) : m_queue(queue)
{
    PMainQueueInitRecursive(m_deliveryLock);
}

PMainQueueNotifier::~PMainQueueNotifier()
{
    pthread_mutex_destroy(&m_deliveryLock);
}

bool PMainQueueNotifier::Post(uint32_t type, const void* data, uint64_t size)
{
    if (IsStopped())
        return false;
    const uint64_t copied = data ? size : 0;
    if (copied > SIZE_MAX - sizeof(PMainQueueEntry))
        return false;
    void* memory = ::operator new(sizeof(PMainQueueEntry) + copied, std::nothrow);
    if (!memory)
        return false;
    PMainQueueEntry* entry = new (memory) PMainQueueEntry;
    entry->next = nullptr;
    entry->notifier = this;
    entry->type = type;
    entry->size = size;
    entry->hasData = data != nullptr;
    if (copied)
        std::memcpy(entry->Bytes(), data, copied);
    Retain();
    m_queue.Enqueue(entry);
    return true;
}

void PMainQueueNotifier::Stop()
{
    pthread_mutex_lock(&m_deliveryLock);
    m_stopped.store(true, std::memory_order_release);
    pthread_mutex_unlock(&m_deliveryLock);
}

uint64_t PMainQueueNotifier::Flush()
{
    return m_queue.DeliverEntries(m_queue.GetCount(), this);
}

bool PMainQueueNotifier::DeliverIfLive(const PMainQueueEntry& entry)
{
    pthread_mutex_lock(&m_deliveryLock);
    const bool live = !IsStopped();
    if (live)
        Deliver(entry.type, entry.hasData ? entry.Bytes() : nullptr, entry.size);
    pthread_mutex_unlock(&m_deliveryLock);
    return live;
}

PMainQueue::PMainQueue()
{
    pthread_mutex_init(&m_lock, nullptr);
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_wake[0] = -1;
        m_wake[1] = -1;
    }
}

PMainQueue::~PMainQueue()
{
    while (PMainQueueEntry* entry = Take(nullptr))
        PMainQueueFreeEntry(entry);
    if (m_wake[0] >= 0)
        close(m_wake[0]);
    if (m_wake[1] >= 0)
        close(m_wake[1]);
    pthread_mutex_destroy(&m_lock);
}

PMainQueue& PMainQueue::GetMain()
{
    // Never destroyed: workers may still post while the process exits.
    static PMainQueue* const mainQueue = new PMainQueue;
    return *mainQueue;
}

void PMainQueue::Enqueue(PMainQueueEntry* entry)
{
    pthread_mutex_lock(&m_lock);
    if (m_tail)
        m_tail->next = entry;
    else
        m_head = entry;
    m_tail = entry;
    if (m_count++ == 0 && m_wake[1] >= 0)
        PMainQueueFillPipe(m_wake[1]);
    pthread_mutex_unlock(&m_lock);
}

PMainQueueEntry* PMainQueue::Take(const PMainQueueNotifier* only)
{
    pthread_mutex_lock(&m_lock);
    PMainQueueEntry* previous = nullptr;
    PMainQueueEntry* entry = m_head;
    while (entry && only && entry->notifier != only) {
        previous = entry;
        entry = entry->next;
    }
    if (entry) {
        if (previous)
            previous->next = entry->next;
        else
            m_head = entry->next;
        if (m_tail == entry)
            m_tail = previous;
        entry->next = nullptr;
        if (--m_count == 0 && m_wake[0] >= 0)
            PMainQueueEmptyPipe(m_wake[0]);
    }
    pthread_mutex_unlock(&m_lock);
    return entry;
}

uint64_t PMainQueue::DeliverEntries(uint64_t limit, const PMainQueueNotifier* only)
{
    uint64_t delivered = 0;
    for (uint64_t i = 0; i < limit; ++i) {
        PMainQueueEntry* entry = Take(only);
        if (!entry)
            break;
        // Delivered outside the queue's lock, so that a receiver may post.
        if (entry->notifier->DeliverIfLive(*entry))
            ++delivered;
        PMainQueueFreeEntry(entry);
    }
    return delivered;
}

uint64_t PMainQueue::Drain()
{
    return DeliverEntries(GetCount(), nullptr);
}

bool PMainQueue::IsEmpty() const
{
    return GetCount() == 0;
}

uint64_t PMainQueue::GetCount() const
{
    pthread_mutex_lock(&m_lock);
    const uint64_t count = m_count;
    pthread_mutex_unlock(&m_lock);
    return count;
}
