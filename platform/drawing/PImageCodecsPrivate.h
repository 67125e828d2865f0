#pragma once

// Inside the platform layer only: the decoders with what an image source
// reports besides the raster.

#include <cstdint>
#include <vector>

#include "platform/drawing/PImageIO.h"

struct PImageCodecsStored {
    // The pixels as the file stores them after decoding (straight RGBA,
    // RGB, CMYK); empty when the raster is all there is.
    std::vector<unsigned char> bytes;
    PImageLayout layout;
    bool hasDPI = false;
    double dpiWidth = 0, dpiHeight = 0;
};

// PImageCreateFromData, also filling stored when it is given.
PImage* PImageCodecsDecode(const void* data, uint64_t size, PImageCodecsStored* stored);

// Drawing into an image makes its stored pixels stale: they are dropped.
void PImageForgetStoredPixels(PImage* image);
