#pragma once

#include <cstdint>
#include <new>

#include "library/core/LVector.h"

// Takes the first element equal to value out of vector, keeping the order
// of the rest; false when there is none.
template <class T, class V>
bool MVVectorRemove(LVector<T>& vector, const V& value)
{
    for (uint64_t i = 0; i < vector.GetCount(); ++i)
        if (vector[i] == value) {
            for (uint64_t k = i + 1; k < vector.GetCount(); ++k)
                vector[k - 1] = vector[k];
            vector.SetCount(vector.GetCount() - 1);
            return true;
        }
    return false;
}

// Bare arrays whose count the caller holds (a bar's cells, a system's
// per-stave values, the score's staves and bars).

// A new block of count + n elements with items (or default values) at at;
// null when memory ran out or the result would be empty. The old block is
// left alone, so a caller can prepare every block before changing any.
template <class T>
T* MVArrayBuildInserted(const T* old, uint32_t count, uint32_t at, const T* items, uint32_t n)
{
    const uint64_t total = static_cast<uint64_t>(count) + n;
    if (total == 0 || total > 0xFFFFFFFFu)
        return nullptr;
    if (at > count)
        at = count;
    T* block = new (std::nothrow) T[total]();
    if (!block)
        return nullptr;
    for (uint32_t i = 0; i < at; ++i)
        block[i] = old[i];
    if (items)
        for (uint32_t i = 0; i < n; ++i)
            block[at + i] = items[i];
    for (uint32_t i = at; i < count; ++i)
        block[i + n] = old[i];
    return block;
}

// A new block without [at, at + n); null for an empty result or when
// memory ran out (failed tells the two apart).
template <class T>
T* MVArrayBuildRemoved(const T* old, uint32_t count, uint32_t at, uint32_t n, bool& failed)
{
    failed = false;
    if (at > count)
        at = count;
    if (n > count - at)
        n = count - at;
    const uint32_t total = count - n;
    if (total == 0)
        return nullptr;
    T* block = new (std::nothrow) T[total]();
    if (!block) {
        failed = true;
        return nullptr;
    }
    for (uint32_t i = 0; i < at; ++i)
        block[i] = old[i];
    for (uint32_t i = at + n; i < count; ++i)
        block[i - n] = old[i];
    return block;
}

// Inserts n items at at; returns the new count, the old one when memory
// ran out.
template <class T>
uint32_t MVArrayInsert(LArray<T>& array, uint32_t count, uint32_t at, const T* items, uint32_t n)
{
    if (n == 0)
        return count;
    T* block = MVArrayBuildInserted(array.Get(), count, at, items, n);
    if (!block)
        return count;
    array.Adopt(block);
    return count + n;
}

// Removes [at, at + n) (clamped to the array); returns the new count, the
// old one when memory ran out. An empty result is a null array.
template <class T>
uint32_t MVArrayRemove(LArray<T>& array, uint32_t count, uint32_t at, uint32_t n)
{
    if (at >= count || n == 0)
        return count;
    if (n > count - at)
        n = count - at;
    bool failed = false;
    T* block = MVArrayBuildRemoved(array.Get(), count, at, n, failed);
    if (failed)
        return count;
    if (block)
        array.Adopt(block);
    else
        array.Free();
    return count - n;
}

// Shifts the block [first, first + n) by delta places, clamped to stay in
// the array; the elements passed over move the other way. In place.
template <class T>
void MVArrayMove(LArray<T>& array, uint32_t count, uint32_t first, uint32_t n, int delta)
{
    if (delta == 0 || n == 0 || first >= count || n > count - first)
        return;
    T* items = array.Get();
    uint32_t lo = 0;
    uint32_t hi = 0;
    uint32_t mid = 0;
    if (delta < 0) {
        const uint32_t room = first;
        const uint32_t by = static_cast<uint32_t>(-static_cast<int64_t>(delta)) < room
                                ? static_cast<uint32_t>(-static_cast<int64_t>(delta))
                                : room;
        if (by == 0)
            return;
        lo = first - by;
        mid = first;
        hi = first + n;
    } else {
        const uint32_t room = count - (first + n);
        const uint32_t by = static_cast<uint32_t>(delta) < room ? static_cast<uint32_t>(delta) : room;
        if (by == 0)
            return;
        lo = first;
        mid = first + n;
        hi = first + n + by;
    }
    // Rotate [lo, hi) so that mid comes first: three reversals.
    auto reverse = [items](uint32_t a, uint32_t b) {
        while (a + 1 < b) {
            T t = items[a];
            items[a] = items[b - 1];
            items[b - 1] = t;
            ++a;
            --b;
        }
    };
    reverse(lo, mid);
    reverse(mid, hi);
    reverse(lo, hi);
}

// Stable sort by a predicate "a comes before b": a merge sort through a
// scratch block, so equal elements keep their order and every machine
// gives the same result. Without memory for the scratch block it falls
// back to an insertion sort, which is stable as well.
template <class T, class Before>
void MVArrayStableSort(T* items, uint64_t count, Before before)
{
    if (!items || count < 2)
        return;
    T* scratch = new (std::nothrow) T[count];
    if (!scratch) {
        for (uint64_t i = 1; i < count; ++i) {
            T item = items[i];
            uint64_t k = i;
            while (k > 0 && before(item, items[k - 1])) {
                items[k] = items[k - 1];
                --k;
            }
            items[k] = item;
        }
        return;
    }
    // Bottom-up: runs of width 1, 2, 4 ... merged from items into scratch
    // and back.
    T* from = items;
    T* to = scratch;
    for (uint64_t width = 1; width < count; width *= 2) {
        for (uint64_t lo = 0; lo < count; lo += 2 * width) {
            const uint64_t mid = lo + width < count ? lo + width : count;
            const uint64_t hi = lo + 2 * width < count ? lo + 2 * width : count;
            uint64_t a = lo;
            uint64_t b = mid;
            uint64_t out = lo;
            while (a < mid && b < hi)
                // Taking from the right run only when it is strictly
                // earlier keeps equal elements in order.
                to[out++] = before(from[b], from[a]) ? from[b++] : from[a++];
            while (a < mid)
                to[out++] = from[a++];
            while (b < hi)
                to[out++] = from[b++];
        }
        T* swap = from;
        from = to;
        to = swap;
    }
    if (from != items)
        for (uint64_t i = 0; i < count; ++i)
            items[i] = from[i];
    delete[] scratch;
}
