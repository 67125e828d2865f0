#pragma once

#include <cstdint>
#include <cstdlib>

#include "library/core/LCompare.h"
#include "library/core/LDebugObject.h"

// Intrusive singly linked list. Elements carry their own link in a member
// named "next" and belong to the list: clearing it deletes them.
template <class T>
class LListIterator {
public:
    explicit LListIterator(T* first) : m_current(first) {}
    T* Get() const { return m_current; }
    T* operator*() const { return m_current; }
    bool IsValid() const { return m_current != nullptr; }
    void Next()
    {
        if (m_current)
            m_current = static_cast<T*>(m_current->next);
    }
    void Set(T* element) { m_current = element; }

private:
    T* m_current;
};

template <class T>
class LList;

// Holds the address of the link that points at the current element, so the
// element can be unlinked where it stands.
template <class T>
class LListDeleteIterator {
public:
    explicit LListDeleteIterator(LList<T>& list) : m_link(&list.m_head) {}
    T* Get() const { return *m_link; }
    bool IsValid() const { return *m_link != nullptr; }
    void Next()
    {
        if (*m_link)
            m_link = reinterpret_cast<T**>(&(*m_link)->next);
    }
    void Delete()
    {
        T* element = *m_link;
        if (!element)
            return;
        *m_link = static_cast<T*>(element->next);
        element->next = nullptr;
        delete element;
    }

private:
    T** m_link;
};

template <class T>
class LList : public LDebugObject {
public:
    LList() = default;
    LList(const LList&) = delete;
    LList& operator=(const LList&) = delete;
    ~LList() { Clear(); }

    void Clear()
    {
        while (m_head) {
            T* element = m_head;
            m_head = static_cast<T*>(element->next);
            element->next = nullptr;
            delete element;
        }
    }

    T* GetHead() const { return m_head; }
    bool IsEmpty() const { return m_head == nullptr; }
    uint64_t GetCount() const
    {
        uint64_t n = 0;
        for (T* e = m_head; e; e = static_cast<T*>(e->next))
            ++n;
        return n;
    }

    void AddHead(T* element)
    {
        element->next = m_head;
        m_head = element;
    }
    void AddTail(T* element)
    {
        element->next = nullptr;
        T** link = &m_head;
        while (*link)
            link = reinterpret_cast<T**>(&(*link)->next);
        *link = element;
    }

    // Unlinks the iterator's element and hands it to the caller; the
    // iterator moves on to the following element.
    T* Detach(LListIterator<T>& iterator)
    {
        T* element = iterator.Get();
        if (!element)
            return nullptr;
        T** link = &m_head;
        while (*link && *link != element)
            link = reinterpret_cast<T**>(&(*link)->next);
        if (!*link)
            return nullptr;
        iterator.Next();
        *link = static_cast<T*>(element->next);
        element->next = nullptr;
        return element;
    }

    // Inserts in the element type's own order and takes ownership. Only
    // element types that keep an order define it (see LCloud.h).
    void AddOrdered(T* element);

    // The first element whose own Match test accepts the key.
    template <class K>
    T* FindMatch(const K& key) const
    {
        for (T* e = m_head; e; e = static_cast<T*>(e->next))
            if (e->Match(key))
                return e;
        return nullptr;
    }

    // Sorts with the element type's LListArrayComparePtr<T*, T>.
    bool Sort()
    {
        const uint64_t n = GetCount();
        if (n < 2)
            return false;
        T** items = static_cast<T**>(std::malloc(n * sizeof(T*)));
        if (!items)
            return false;
        uint64_t i = 0;
        for (T* e = m_head; e; e = static_cast<T*>(e->next))
            items[i++] = e;
        std::qsort(items, n, sizeof(T*), &ComparePointers);
        Relink(items, n);
        std::free(items);
        return true;
    }

    // Sorts with a predicate "a comes before b": each element moves back
    // past the elements it comes before, one neighbour at a time, so
    // elements the predicate does not order keep their order. The result
    // is that of swapping the first adjacent pair out of order and
    // starting again at the head, without the walks back to the head.
    template <class Before>
    bool Sort(Before before)
    {
        const uint64_t n = GetCount();
        if (n < 2)
            return false;
        T** items = static_cast<T**>(std::malloc(n * sizeof(T*)));
        if (!items)
            return SortBySwaps(before);
        uint64_t i = 0;
        for (T* e = m_head; e; e = static_cast<T*>(e->next))
            items[i++] = e;
        bool swapped = false;
        for (i = 1; i < n; ++i)
            for (uint64_t k = i; k > 0 && before(items[k], items[k - 1]); --k) {
                T* t = items[k];
                items[k] = items[k - 1];
                items[k - 1] = t;
                swapped = true;
            }
        if (swapped)
            Relink(items, n);
        std::free(items);
        return swapped;
    }
    // The same with a comparison of the elements themselves. A list of
    // some element type may give it a quicker specialisation.
    bool Sort(bool (*before)(const T&, const T&))
    {
        return Sort([before](const T* a, const T* b) { return before(*a, *b); });
    }

private:
    friend class LListDeleteIterator<T>;

    // Without memory for a block of pointers: in place, from the head again
    // after every exchange.
    template <class Before>
    bool SortBySwaps(Before before)
    {
        bool swapped = false;
        for (;;) {
            T** link = &m_head;
            bool found = false;
            while (*link && (*link)->next) {
                T* a = *link;
                T* b = static_cast<T*>(a->next);
                if (before(b, a)) {
                    a->next = b->next;
                    b->next = a;
                    *link = b;
                    found = swapped = true;
                    break;
                }
                link = reinterpret_cast<T**>(&a->next);
            }
            if (!found)
                return swapped;
        }
    }
    static int ComparePointers(const void* a, const void* b)
    {
        return LListArrayComparePtr<T*, T>(*static_cast<T* const*>(a), *static_cast<T* const*>(b));
    }
    void Relink(T** items, uint64_t n)
    {
        m_head = items[0];
        for (uint64_t i = 0; i + 1 < n; ++i)
            items[i]->next = items[i + 1];
        items[n - 1]->next = nullptr;
    }

    T* m_head = nullptr;
};

// Clears the target, then appends a copy of every source element in order.
template <class T>
void LListCopy(LList<T>& target, const LList<T>& source)
{
    target.Clear();
    T* last = nullptr;
    for (T* e = source.GetHead(); e; e = static_cast<T*>(e->next)) {
        T* copy = new T(*e);
        copy->next = nullptr;
        if (last)
            last->next = copy;
        else
            target.AddHead(copy);
        last = copy;
    }
}
