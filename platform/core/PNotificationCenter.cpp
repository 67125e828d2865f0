#include "platform/core/PNotificationCenter.h"

#include <cstring>
#include <string>

struct PNotificationCenter::Entry {
    Entry* next = nullptr;
    uint64_t token = 0;
    std::string name;
    PObject* object = nullptr;
    PNotificationCallback callback = nullptr;
    void* context = nullptr;
    bool removed = false;
};

PNotificationCenter& PNotificationCenter::GetDefault()
{
    static PNotificationCenter* center = new PNotificationCenter;
    return *center;
}

PNotificationCenter::PNotificationCenter() = default;

PNotificationCenter::~PNotificationCenter()
{
    while (m_head) {
        Entry* next = m_head->next;
        delete m_head;
        m_head = next;
    }
}

uint64_t PNotificationCenter::AddObserver(const char* name, PObject* object, PNotificationCallback callback,
                                          void* context)
{
    if (!name || !callback)
        return 0;
    Entry* entry = new Entry;
    entry->token = m_nextToken++;
    entry->name = name;
    entry->object = object;
    entry->callback = callback;
    entry->context = context;
    // Appended, so that posts reach observers in the order they were added.
    Entry** link = &m_head;
    while (*link)
        link = &(*link)->next;
    *link = entry;
    return entry->token;
}

void PNotificationCenter::RemoveObserver(uint64_t token)
{
    for (Entry* e = m_head; e; e = e->next)
        if (e->token == token)
            e->removed = true;
    Sweep();
}

void PNotificationCenter::RemoveObserversWithContext(void* context)
{
    for (Entry* e = m_head; e; e = e->next)
        if (e->context == context)
            e->removed = true;
    Sweep();
}

void PNotificationCenter::Post(const char* name, PObject* object)
{
    if (!name)
        return;
    ++m_posting;
    // Observers added during the post are not called by it.
    Entry* last = m_head;
    while (last && last->next)
        last = last->next;
    for (Entry* e = m_head; e; e = e->next) {
        if (!e->removed && e->name == name && (!e->object || e->object == object))
            e->callback(e->context, name, object);
        if (e == last)
            break;
    }
    --m_posting;
    Sweep();
}

uint64_t PNotificationCenter::GetObserverCount() const
{
    uint64_t n = 0;
    for (Entry* e = m_head; e; e = e->next)
        if (!e->removed)
            ++n;
    return n;
}

void PNotificationCenter::Sweep()
{
    if (m_posting)
        return;
    Entry** link = &m_head;
    while (*link) {
        if ((*link)->removed) {
            Entry* dead = *link;
            *link = dead->next;
            delete dead;
        } else {
            link = &(*link)->next;
        }
    }
}
