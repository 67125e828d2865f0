#pragma once

// The library's own decoders of Truevision TGA files (colour-mapped, true
// colour and greyscale, plain or run-length encoded, either origin) and of
// wireless bitmaps (WBMP type 0). Like the raster decoders they read one
// file from the stream's current position and return 0 done, 1 stopped, 2
// failed; built for the file and memory input streams.

#include <cstdint>

#include "library/core/LProcess.h"
#include "library/images/LImageBuffer.h"
#include "library/images/LImageTGASave.h"

template <class S>
struct LProcessTGALoad {
    // How ReadPixel reads one pixel.
    enum PixelKind { kIndex = 1, kGrey = 2, kGreyAlpha = 3, kRGB15 = 4, kBGR = 5, kBGRA = 6 };

    S* stream = nullptr;
    LImageBuffer* image = nullptr;
    int bitsPerPixel = 0;

    LProcessResult HeaderLoad(LCODEC_TGA_Header& header);
    // 0, or 2 for a short read, an index not below count or an unknown kind.
    LProcessResult ReadPixel(int kind, const uint32_t* palette, int count, uint32_t& pixel);
};

template <class S>
struct LProcessWBMPLoad {
    S* stream = nullptr;
    LImageBuffer* image = nullptr;
    int bitsPerPixel = 0;

    LProcessResult ReadMultiByteInteger(unsigned int& value);
};

template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessTGALoad<S>& job);
template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessWBMPLoad<S>& job);
