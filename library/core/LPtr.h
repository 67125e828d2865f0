/*
 * Holds one heap object and deletes it on destruction or replacement; copying is disabled, so two
 * holders cannot delete the same object.
 */
#pragma once

#include "library/core/LDebugObject.h"

// Owning pointer.
template <class T>
class LPtr : public LDebugObject {
public:
    LPtr() = default;
    explicit LPtr(T* object) : m_object(object) {}
    LPtr(const LPtr&) = delete;
    LPtr& operator=(const LPtr&) = delete;
    ~LPtr() { delete m_object; }

    void Assign(T* object)
    {
        // Assigning the pointer already held must do nothing, or the delete below would leave the
        // member pointing at freed memory.
        if (object == m_object)
            return;
        delete m_object;
        m_object = object;
    }
    // Gives up ownership without deleting.
    T* Detach()
    {
        T* object = m_object;
        m_object = nullptr;
        return object;
    }
    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};
