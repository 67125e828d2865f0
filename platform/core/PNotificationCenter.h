#pragma once

#include <cstdint>

class PObject;

// Named notifications on the main thread: an observer gets the posts of
// one name, from one object or (null) from any.
using PNotificationCallback = void (*)(void* context, const char* name, PObject* object);

class PNotificationCenter {
public:
    // The default centre of the process.
    static PNotificationCenter& GetDefault();

    // Returns a token for RemoveObserver; 0 for a null callback or name.
    uint64_t AddObserver(const char* name, PObject* object, PNotificationCallback callback, void* context);
    void RemoveObserver(uint64_t token);
    // Every observation made with this context.
    void RemoveObserversWithContext(void* context);
    // Calls the matching observers in the order they were added; an
    // observer removed during the post is not called afterwards.
    void Post(const char* name, PObject* object);
    uint64_t GetObserverCount() const;

    PNotificationCenter();
    ~PNotificationCenter();
    PNotificationCenter(const PNotificationCenter&) = delete;
    PNotificationCenter& operator=(const PNotificationCenter&) = delete;

private:
    struct Entry;
    Entry* m_head = nullptr;
    uint64_t m_nextToken = 1;
    int m_posting = 0;
    void Sweep();
};
