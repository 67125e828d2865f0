#pragma once

#include <cstdint>

#include "library/core/LList.h"
#include "library/core/LMemory.h"

// Merges the sorted runs [left, mid) and [mid, end) of items into out.
// An element of the right run goes first only when rightFirst(left, right)
// holds, so equal elements keep their order.
template <class T, class RightFirst>
void LArrayMerge(const T* items, uint64_t left, uint64_t mid, uint64_t end, T* out, RightFirst& rightFirst)
{
    uint64_t i = left;
    uint64_t j = mid;
    uint64_t k = left;
    while (i < mid && j < end) {
        if (rightFirst(items[i], items[j]))
            out[k++] = items[j++];
        else
            out[k++] = items[i++];
    }
    while (i < mid)
        out[k++] = items[i++];
    while (j < end)
        out[k++] = items[j++];
}

// Bottom-up merge sort: runs of width 1, 2, 4, ... merged pairwise from the
// start through a temporary array of n elements. Stable. False (and the
// items untouched) when the temporary array cannot be had.
template <class T, class RightFirst>
bool LArrayMergeSort(T* items, uint64_t n, RightFirst rightFirst)
{
    if (n < 2)
        return true;
    T* scratch = LMemoryLargeArrayNew<T>(n);
    if (!scratch)
        return false;
    T* from = items;
    T* to = scratch;
    for (uint64_t width = 1; width < n; width *= 2) {
        for (uint64_t start = 0; start < n; start += 2 * width) {
            const uint64_t mid = start + width < n ? start + width : n;
            const uint64_t end = start + 2 * width < n ? start + 2 * width : n;
            LArrayMerge(from, start, mid, end, to, rightFirst);
        }
        T* t = from;
        from = to;
        to = t;
        if (width > n / 2)
            break;
    }
    if (from != items)
        for (uint64_t i = 0; i < n; ++i)
            items[i] = from[i];
    delete[] scratch;
    return true;
}

// Stable sort of a list by a three-way comparison (negative: a before b).
// False when there was nothing to do or no memory for the pointer block.
template <class T, class Compare>
bool LListMergeSort(LList<T>& list, Compare compare)
{
    const uint64_t n = list.GetCount();
    if (n < 2)
        return false;
    T** items = LMemoryLargeArrayNew<T*>(n);
    if (!items)
        return false;
    uint64_t i = 0;
    for (T* e = list.GetHead(); e; e = static_cast<T*>(e->next))
        items[i++] = e;
    const bool sorted = LArrayMergeSort(items, n, [&compare](T* left, T* right) { return compare(*left, *right) > 0; });
    if (sorted) {
        // Unlink every element from the head, then put them back in order.
        for (LListIterator<T> it(list.GetHead()); it.IsValid();)
            list.Detach(it);
        for (uint64_t k = n; k > 0; --k)
            list.AddHead(items[k - 1]);
    }
    delete[] items;
    return sorted;
}
