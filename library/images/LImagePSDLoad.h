#pragma once

// The library's own decoder of the merged image of Photoshop documents
// (version 1): greyscale, RGB and CMYK of 8 or 16 bits a sample, with one
// extra channel read as alpha, and indexed colour; raw or PackBits. Like
// the raster decoders it reads one file from the stream's current position
// and returns 0 done, 1 stopped, 2 failed; built for the file and memory
// input streams.

#include <cstdint>

#include "library/core/LProcess.h"
#include "library/images/LImageBuffer.h"
#include "library/images/LImagePSDSave.h"

template <pixelformat_t F>
struct LPalette;

template <>
struct LPalette<kLPFB8G8R8> {
    struct Entry {
        uint8_t blue, green, red;
    };
    Entry entries[256] = {};
};

// PackBits samples, one after the other across rows and channels.
template <class S>
struct LPSDDecoder {
    S* stream = nullptr;
    // 1 for 16-bit samples.
    int wide = 0;
    // Above 0 literal bytes still to read; below 0 repeats still to give,
    // negated; 0 a packet header next.
    long count = 0;
    unsigned char repeated = 0;

    bool Get(unsigned char& byte);
    // One sample: its most significant byte.
    bool GetComponent(unsigned char& byte);
};

template <class S>
struct LProcessPSDLoad {
    S* stream = nullptr;
    LImageBuffer* image = nullptr;
    int bitsPerPixel = 0;

    LProcessResult HeaderLoad(LCODEC_PSD_Header& header);
    LProcessResult ReadPalette(LPalette<kLPFB8G8R8>& palette);
    LProcessResult SkipDataSection();
    static pixelformat_t GetPixelFormat(int mode, int depth, int channels);
};

template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessPSDLoad<S>& job);
