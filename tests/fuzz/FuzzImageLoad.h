#pragma once

// What the image decoders' fuzz targets share: one load through the load
// driver, and a checksum of the pixels that came back.

#include <cstdint>

#include "library/images/LImageLoad.h"

template <class S>
LProcessResult FuzzDecodeImage(S& stream, LImageCodecID codec, LImageBuffer& image, int& bits)
{
    LProcessImageLoad<S> job;
    job.stream = &stream;
    job.codec = LImageCodec(codec);
    job.image = &image;
    LProcessInterfaceVoid quiet;
    const LProcessResult result = Process(quiet, job);
    bits = job.bitsPerPixel;
    return result;
}

inline uint32_t FuzzImageChecksum(const LImageBuffer& image)
{
    LImageConstIterator it(image, kLImageScanTopDown);
    uint32_t sum = 0;
    LPixelColour chunk[64];
    for (int n; (n = it.Get(chunk, 64)) > 0;)
        for (int i = 0; i < n; ++i)
            sum = sum * 31 + chunk[i];
    return sum;
}
