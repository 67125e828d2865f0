#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// The smaller of the room left under the data-size limit and the available
// memory; all bits set when the limit cannot be read.
uint64_t LMemoryGetFreeHeapSize();
// Free plus reclaimable memory; 0 when unknown.
uint64_t LMemoryGetAvailableVirtualMemorySize();
// Free memory; 0 when unknown.
uint64_t LMemoryGetLargestFreeRegionSize();

// Large blocks are refused early when memory is short, so that loading a
// large file fails with a message instead of exhausting the process.
// Returns null on refusal or exhaustion; free with delete[].
template <class T>
T* LMemoryLargeArrayNew(uint64_t n)
{
    if (n == 0)
        return nullptr;
    if (n > SIZE_MAX / sizeof(T))
        return nullptr;
    const uint64_t bytes = n * sizeof(T);
    if (bytes > 1000000 && LMemoryGetFreeHeapSize() / 2 < bytes)
        return nullptr;
    return new (std::nothrow) T[n];
}
