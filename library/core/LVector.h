#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "library/core/LDebugObject.h"
#include "library/core/LMemory.h"

// Growable array. Elements between count and capacity exist (constructed)
// but are not in use. Copies assign element by element. Small arrays of
// plain values come from the small-object pool: a score holds a pitch list
// per note, most of one pointer, and malloc would spend a 32-byte chunk on
// each.
template <class T>
class LVector : public LDebugObject {
public:
    LVector() = default;
    LVector(const LVector& other) { CopyFrom(other); }
    LVector(LVector&& other) noexcept
        : m_items(other.m_items), m_count(other.m_count), m_capacity(other.m_capacity)
    {
        other.m_items = nullptr;
        other.m_count = other.m_capacity = 0;
    }
    LVector& operator=(const LVector& other)
    {
        if (this != &other) {
            m_count = 0;
            CopyFrom(other);
        }
        return *this;
    }
    LVector& operator=(LVector&& other) noexcept
    {
        if (this != &other) {
            FreeArray(m_items, m_capacity);
            m_items = other.m_items;
            m_count = other.m_count;
            m_capacity = other.m_capacity;
            other.m_items = nullptr;
            other.m_count = other.m_capacity = 0;
        }
        return *this;
    }
    ~LVector() { FreeArray(m_items, m_capacity); }

    // A new array of n elements keeping the first min(count, n).
    void SetArrayCapacity(uint64_t n) { Reallocate(n, false); }

    // Drops the contents: a new zero-filled array of n elements, count 0.
    void SetArrayCapacityNoCopy(uint64_t n)
    {
        if (n == m_capacity)
            return;
        FreeArray(m_items, m_capacity);
        m_items = nullptr;
        m_count = 0;
        m_capacity = 0;
        if (n == 0)
            return;
        if (IsPooled(n)) {
            m_items = NewArray(n);
            if (m_items)
                std::memset(static_cast<void*>(m_items), 0, n * sizeof(T));
        } else {
            m_items = new (std::nothrow) T[n]();
        }
        if (m_items)
            m_capacity = n;
    }

    // Elements between the old and the new count keep what they hold.
    void SetSize(uint64_t n)
    {
        if (n == m_count)
            return;
        if (m_capacity < n) {
            SetArrayCapacity(n > 2 * m_capacity ? n : 2 * m_capacity);
            if (m_capacity < n)
                return;
        }
        m_count = n;
    }

    // As SetArrayCapacity, from the large-block allocator; when that fails
    // the vector ends empty.
    void SetArrayCapacityLarge(uint64_t n) { Reallocate(n, true); }

    void SetSizeLarge(uint64_t n)
    {
        if (n == m_count)
            return;
        if (m_capacity < n) {
            SetArrayCapacityLarge(n > 2 * m_capacity ? n : 2 * m_capacity);
            if (m_capacity < n)
                return;
        }
        m_count = n;
    }

    uint64_t GetCount() const { return m_count; }
    uint64_t GetCapacity() const { return m_capacity; }
    bool IsEmpty() const { return m_count == 0; }
    T* GetItems() { return m_items; }
    const T* GetItems() const { return m_items; }
    T& operator[](uint64_t i) { return m_items[i]; }
    const T& operator[](uint64_t i) const { return m_items[i]; }
    T* begin() { return m_items; }
    T* end() { return m_items + m_count; }
    const T* begin() const { return m_items; }
    const T* end() const { return m_items + m_count; }

    // For callers that fill in place.
    void SetCount(uint64_t n) { m_count = n <= m_capacity ? n : m_capacity; }

    // Appends, doubling the capacity when full; false only when memory ran
    // out.
    template <class V>
    bool Add(const V& value)
    {
        if (m_count == m_capacity) [[unlikely]] {
            if (!GrowForOneMore())
                return false;
        }
        m_items[m_count++] = value;
        return true;
    }

private:
    static constexpr bool kPoolable = std::is_trivial_v<T> && alignof(T) <= 8;
    static constexpr uint64_t kLargestPooledBytes = 64;
    static bool IsPooled(uint64_t n) { return kPoolable && n > 0 && n <= kLargestPooledBytes / sizeof(T); }
    // Plain values are left unset, as new[] leaves them.
    static T* NewArray(uint64_t n)
    {
        if (IsPooled(n))
            return static_cast<T*>(LMemorySmallNew(n * sizeof(T)));
        return new (std::nothrow) T[n];
    }
    static void FreeArray(T* items, uint64_t capacity)
    {
        if (!items)
            return;
        if (IsPooled(capacity))
            LMemorySmallDelete(items, capacity * sizeof(T));
        else
            delete[] items;
    }

    bool GrowForOneMore()
    {
        const uint64_t twice = 2 * m_capacity;
        Reallocate(m_count + 1 > twice ? m_count + 1 : twice, false);
        return m_capacity > m_count;
    }

    void Reallocate(uint64_t n, bool large)
    {
        if (n == m_capacity)
            return;
        T* items = nullptr;
        if (n > 0) {
            items = large && !IsPooled(n) ? LMemoryLargeArrayNew<T>(n) : NewArray(n);
            if (!items) {
                if (large) {
                    FreeArray(m_items, m_capacity);
                    m_items = nullptr;
                    m_count = m_capacity = 0;
                }
                return;
            }
        }
        const uint64_t keep = m_count < n ? m_count : n;
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (keep)
                std::memcpy(static_cast<void*>(items), m_items, keep * sizeof(T));
        } else {
            for (uint64_t i = 0; i < keep; ++i)
                items[i] = static_cast<T&&>(m_items[i]);
        }
        FreeArray(m_items, m_capacity);
        m_items = items;
        m_count = keep;
        m_capacity = n;
    }

    void CopyFrom(const LVector& other)
    {
        if (m_capacity < other.m_count)
            Reallocate(other.m_count, false);
        if (m_capacity < other.m_count)
            return;
        for (uint64_t i = 0; i < other.m_count; ++i)
            m_items[i] = other.m_items[i];
        m_count = other.m_count;
    }

    T* m_items = nullptr;
    uint64_t m_count = 0;
    uint64_t m_capacity = 0;
};

// Appends a value, doubling the capacity when full. Returns false only when
// memory ran out.
template <class T, class V>
bool LAddToVector(LVector<T>& vector, const V& value)
{
    return vector.Add(value);
}

// Bare owned heap array; its owner knows how many elements it asked for.
template <class T>
class LArray : public LDebugObject {
public:
    LArray() = default;
    LArray(const LArray&) = delete;
    LArray& operator=(const LArray&) = delete;
    ~LArray() { delete[] m_data; }

    // The old contents are not kept.
    T* SetArrayCapacity(uint64_t n)
    {
        delete[] m_data;
        m_data = n ? new (std::nothrow) T[n] : nullptr;
        return m_data;
    }
    T* SetArrayCapacityLarge(uint64_t n)
    {
        delete[] m_data;
        m_data = LMemoryLargeArrayNew<T>(n);
        return m_data;
    }
    void Free()
    {
        delete[] m_data;
        m_data = nullptr;
    }
    // Takes over a block allocated with new[] (or LMemoryLargeArrayNew),
    // freeing the old one; lets a growing owner copy its contents once.
    void Adopt(T* block)
    {
        if (block == m_data)
            return;
        delete[] m_data;
        m_data = block;
    }
    T* Get() { return m_data; }
    const T* Get() const { return m_data; }
    T& operator[](uint64_t i) { return m_data[i]; }
    const T& operator[](uint64_t i) const { return m_data[i]; }

protected:
    T* m_data = nullptr;
};

// A heap array with the count of valid elements, set by its user.
template <class T>
class LSizedArray : public LArray<T> {
public:
    T* SetArrayCapacity(uint64_t n)
    {
        m_size = 0;
        return LArray<T>::SetArrayCapacity(n);
    }
    T* SetArrayCapacityLarge(uint64_t n)
    {
        m_size = 0;
        return LArray<T>::SetArrayCapacityLarge(n);
    }
    uint64_t GetSize() const { return m_size; }
    void SetSize(uint64_t n) { m_size = n; }

private:
    uint64_t m_size = 0;
};
