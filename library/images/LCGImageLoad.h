#pragma once

// The decode job of every file the platform's image decoders read (PNG,
// JPEG, TIFF ...), over an input stream (file or memory), and the same job
// on a worker thread.

#include <cstdint>

#include "library/core/LProcess.h"
#include "library/core/LThread.h"
#include "library/images/LImageBuffer.h"
#include "library/images/LImageCodec.h"

template <class S>
struct LProcessCGImageLoad {
    S* stream = nullptr;
    LImageCodec codec;
    LImageBuffer* image = nullptr;
    // Out: the bits per pixel of the decoded image.
    int bitsPerPixel = 0;
};

// The data provider's read: count bytes at offset from the stream's start,
// the stream's position left at that offset; the bytes read.
template <class S>
uint64_t GetBytesAtOffsetCallback(void* stream, void* buffer, int64_t offset, uint64_t count);

// Decodes the first image of the stream into the target (B8G8R8A8 with the
// alpha as the file stores it) and records the file's resolution in it:
// 0 done, 1 stopped, 2 no decodable image.
template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessCGImageLoad<S>& job);

// The same on a worker thread while the caller waits; a stop request asks
// the worker to stop and shows "Waiting for the process to stop" until it
// has, then gives 1.
template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessThreadData<LProcessCGImageLoad<S>>& data);
