#pragma once

#include <cstdint>
#include <new>

#include "library/core/LStream.h"
#include "library/core/LVector.h"
#include "library/sound/LSoundSource.h"

// What the sources of the formats the program decodes itself share: their
// large buffers and the descriptor they take over from an opened file.

// A large block refused early when it reaches the threshold and exceeds
// half of the free heap; null then (and on exhaustion).
template <class T>
T* LSoundLargeArrayNew(uint64_t n, uint64_t threshold)
{
    if (n == 0 || n > UINT64_MAX / sizeof(T))
        return nullptr;
    const uint64_t bytes = n * sizeof(T);
    if (bytes >= threshold && LMemoryGetFreeHeapSize() / 2 < bytes)
        return nullptr;
    return new (std::nothrow) T[n];
}

// Takes the descriptor of an open file over: the file is left closed.
int LSoundTakeFileOver(LReadFile& file);
