#pragma once

#include <cstdint>

#include "platform/core/PObject.h"

// A raster image: 32-bit pixels, premultiplied, one word 0xAARRGGBB per
// pixel, rows from the top. Every call tolerates a missing image.

class PImage;
class PGC;

// Sides must be 1 to PImageMaxSide and the whole at most PImageMaxPixels;
// anything else, or a failed allocation, gives null.
constexpr int PImageMaxSide = 32767;
constexpr uint64_t PImageMaxPixels = 256u * 1024u * 1024u;

// Transparent black.
PImage* PImageCreate(int width, int height);
// Copies the pixels; bytesPerRow of at least width x 4.
PImage* PImageCreateWithPixels(int width, int height, const uint32_t* pixels,
                               uint64_t bytesPerRow);
// The caller's pixels become the image's without a copy: they must stay
// unchanged while the image lives, and release(info) is called once when it
// goes (also when the call fails and answers null).
using PImagePixelsRelease = void (*)(void* info);
PImage* PImageCreateWithPixelsNoCopy(int width, int height, uint32_t* pixels, uint64_t bytesPerRow,
                                     PImagePixelsRelease release, void* info);
// Fills the rows top first, each of width premultiplied words, without a
// copy of the whole picture; null for a refused size or without a writer.
using PImageRowWriter = void (*)(void* context, int y, uint32_t* row, int width);
PImage* PImageCreateWithRowWriter(int width, int height, PImageRowWriter writer, void* context);
// A copy of the rectangle of the image (pixels, from the top-left); null
// unless the rectangle lies inside the image and is not empty.
PImage* PImageCreateWithImageInRect(const PImage* image, int x, int y, int width, int height);
// A PNG file only, read as PImageCreateFromFile reads one (PImageCodecs.cpp).
PImage* PImageCreateFromPNGFile(const char* path);
bool PImageWritePNGFile(const PImage* image, const char* path);

PImage* PImageRetain(PImage* image);
void PImageRelease(const PImage* image);

int PImageGetWidth(const PImage* image);
int PImageGetHeight(const PImage* image);
// 0 outside the image or without one.
uint32_t PImageGetPixel(const PImage* image, int x, int y);
// Copies the rows into the buffer; false when it does not fit.
bool PImageCopyPixels(const PImage* image, uint32_t* pixels, uint64_t bytesPerRow);

// A bitmap context drawing into the image itself, as a bitmap context of
// the image's size does (y up, origin at the bottom-left corner).
PGC* PImageCreateContext(PImage* image);

class PImage : public PObject {
public:
    // For the platform layer: the backing raster.
    void* GetBacking() const { return m_backing; }
    static PImage* Wrap(void* backing);

protected:
    ~PImage() override;

private:
    explicit PImage(void* backing) : m_backing(backing) {}
    void* m_backing;
};
