#pragma once

// The image load driver: runs the library's own decoder of a codec on a
// stream (file or memory) from its current position into an image buffer.

#include "library/core/LProcess.h"
#include "library/images/LImageBuffer.h"
#include "library/images/LImageCodec.h"

template <class S>
struct LProcessImageLoad {
    S* stream = nullptr;
    LImageCodec codec;
    LImageBuffer* image = nullptr;
    // Out: the bits per pixel of the file.
    int bitsPerPixel = 0;
};

// 1 when asked to stop before it starts; else the decoder's result: 0
// done, 1 stopped, 2 failed (also for a codec without a decoder here).
// The target is replaced only when the decoding succeeded.
template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessImageLoad<S>& job);

// Whether the driver has a decoder of the codec that the file panels
// offer.
bool LImageLoadHasDecoder(LImageCodecID codec);
