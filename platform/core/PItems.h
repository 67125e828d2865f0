#pragma once

#include <concepts>
#include <cstddef>

// A read-only run of items that a platform object holds or that a caller
// hands in: a pointer and a count, so that neither side has to name the
// other's container. A run handed out stays valid until its object
// changes; a run handed in is read during the call only.
template <class T>
class PItems {
public:
    using value_type = T;
    using iterator = const T*;
    using const_iterator = const T*;

    constexpr PItems() = default;
    constexpr explicit PItems(const T* items, size_t count) : m_items(count ? items : nullptr), m_count(items ? count : 0)
    {
    }
    // One item, as in SelectRowIndexes({row}, false).
    constexpr PItems(const T& one) : m_items(&one), m_count(1) {}
    // Any contiguous container: the platform's own (data, size) or the
    // core library's (GetItems, GetCount).
    template <class C>
        requires requires(const C& c) {
            { c.data() } -> std::convertible_to<const T*>;
            c.size();
        }
    constexpr PItems(const C& c) : PItems(c.data(), static_cast<size_t>(c.size()))
    {
    }
    template <class C>
        requires requires(const C& c) {
            { c.GetItems() } -> std::convertible_to<const T*>;
            c.GetCount();
        }
    constexpr PItems(const C& c) : PItems(c.GetItems(), static_cast<size_t>(c.GetCount()))
    {
    }

    constexpr const T* begin() const { return m_items; }
    constexpr const T* end() const { return m_items + m_count; }
    constexpr const T* data() const { return m_items; }
    constexpr size_t size() const { return m_count; }
    constexpr bool empty() const { return m_count == 0; }
    // Only on a run that is not empty.
    constexpr const T& front() const { return m_items[0]; }
    constexpr const T& back() const { return m_items[m_count - 1]; }
    constexpr const T& operator[](size_t i) const { return m_items[i]; }

    // Equal item by item to another run or container.
    template <class C>
        requires requires(const C& c) { PItems(c); }
    friend constexpr bool operator==(const PItems& a, const C& b)
    {
        const PItems other(b);
        if (a.m_count != other.m_count)
            return false;
        for (size_t i = 0; i < a.m_count; ++i)
            if (!(a.m_items[i] == other.m_items[i]))
                return false;
        return true;
    }

private:
    const T* m_items = nullptr;
    size_t m_count = 0;
};
