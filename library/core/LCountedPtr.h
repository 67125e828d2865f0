#pragma once

#include <atomic>
#include <cstdint>

// Base of objects shared between threads by reference count. Only the
// count is shared: it changes with atomic adds, the object itself is not
// locked.
class LCountedObject {
public:
    LCountedObject() = default;
    // A copy is a new object with a count of its own.
    LCountedObject(const LCountedObject&) {}
    LCountedObject& operator=(const LCountedObject&) { return *this; }
    virtual ~LCountedObject() = default;

    void AddReference() { m_references.fetch_add(1, std::memory_order_seq_cst); }
    // True when this was the last reference; the caller deletes.
    bool ReleaseReference() { return m_references.fetch_sub(1, std::memory_order_seq_cst) == 1; }
    int32_t GetReferenceCount() const { return m_references.load(); }

private:
    std::atomic<int32_t> m_references{0};
};

// Holder of one reference to a counted object.
template <class T>
class LCountedPtr {
public:
    LCountedPtr() = default;
    explicit LCountedPtr(T* object) : m_object(object)
    {
        if (m_object)
            m_object->AddReference();
    }
    LCountedPtr(const LCountedPtr& other) : LCountedPtr(other.m_object) {}
    LCountedPtr& operator=(const LCountedPtr& other)
    {
        if (other.m_object)
            other.m_object->AddReference();
        reset();
        m_object = other.m_object;
        return *this;
    }
    ~LCountedPtr() { reset(); }

    // Drops this holder's reference; the last one deletes the object.
    void reset()
    {
        T* object = m_object;
        m_object = nullptr;
        if (object && object->ReleaseReference())
            delete object;
    }
    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};
