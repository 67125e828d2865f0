#pragma once

#include <atomic>
#include <cstdint>

// Base of the platform layer's objects: intrusive reference counting.
// A new object starts with one reference, owned by its creator.
class PObject {
public:
    PObject() = default;
    PObject(const PObject&) = delete;
    PObject& operator=(const PObject&) = delete;

    void Retain() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int32_t GetRetainCount() const { return m_refs.load(std::memory_order_relaxed); }

protected:
    virtual ~PObject() = default;

private:
    std::atomic<int32_t> m_refs{1};
};

// Holds one reference. Adopt takes over the creator's reference; Set
// retains.
template <class T>
class PRef {
public:
    PRef() = default;
    PRef(const PRef& other) : m_object(other.m_object)
    {
        if (m_object)
            m_object->Retain();
    }
    PRef(PRef&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
    ~PRef()
    {
        if (m_object)
            m_object->Release();
    }
    PRef& operator=(const PRef& other)
    {
        Set(other.m_object);
        return *this;
    }
    PRef& operator=(PRef&& other) noexcept
    {
        if (this != &other) {
            if (m_object)
                m_object->Release();
            m_object = other.m_object;
            other.m_object = nullptr;
        }
        return *this;
    }

    static PRef Adopt(T* object)
    {
        PRef r;
        r.m_object = object;
        return r;
    }
    void Set(T* object)
    {
        if (object)
            object->Retain();
        if (m_object)
            m_object->Release();
        m_object = object;
    }
    void Reset() { Set(nullptr); }
    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};
