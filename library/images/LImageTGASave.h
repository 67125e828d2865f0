#pragma once

// The library's own Truevision TGA encoder, which picks the smallest of the
// colour-mapped, true-colour and greyscale forms and run-length encodes it
// when that is smaller, and the wireless bitmap (WBMP type 0) encoder with
// its randomised dither. Like the raster encoders they return 0 done, 1
// stopped, 2 failed, and are built for the file and memory output streams.

#include <cstdint>

#include "library/core/LProcess.h"
#include "library/core/LVector.h"
#include "library/images/LImageBuffer.h"

struct LCODEC_TGA_Header {
    uint8_t idLength = 0;
    uint8_t colourMapType = 0;
    uint8_t imageType = 0;
    uint16_t colourMapFirst = 0;
    uint16_t colourMapLength = 0;
    uint8_t colourMapEntrySize = 0;
    uint16_t xOrigin = 0;
    uint16_t yOrigin = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t pixelDepth = 0;
    uint8_t descriptor = 0;
};

template <class S>
struct LProcessTGASave {
    enum ImageType { kColourMapped = 1, kTrueColour = 2, kGreyscale = 3 };
    // GetPalette's answer for more than 256 distinct values.
    static constexpr unsigned long kNoPalette = 0xFFFFFFFFul;

    const LImageBuffer* image = nullptr;
    S* stream = nullptr;
    // The entries that GetPalette found, for the data makers' index search.
    unsigned long paletteCount = 0;

    LProcessResult HeaderSave(const LCODEC_TGA_Header& header);
    LProcessResult WritePalette(LArray<unsigned int>& palette, unsigned long count, bool alpha);
    // The distinct pixel values, sorted ascending, into palette (256
    // entries): their count, kNoPalette for more than 256, 0 for an empty
    // image. grey stays true while every pixel's blue, green and red are
    // equal; alpha is set by a pixel whose alpha is below 255.
    static unsigned long GetPalette(const LImageBuffer& image, LArray<unsigned int>& palette, bool& alpha,
                                    bool& grey);
    // Data for the image type, length bytes of out; 0, 1 stopped, 2 for an
    // unknown type.
    LProcessResult GetImageDataUncompressed(LProcessInterface& pi, const LImageBuffer& image, ImageType type,
                                            const LArray<unsigned int>& palette, bool alpha,
                                            LArray<unsigned char>& out, unsigned long& length);
    // Run-length packets row by row; 2 as soon as they would reach the
    // capacity of out, 1 stopped.
    LProcessResult GetImageDataRunLengthEncoded(LProcessInterface& pi, const LImageBuffer& image, ImageType type,
                                                const LArray<unsigned int>& palette, bool alpha,
                                                LArray<unsigned char>& out, unsigned long capacity,
                                                unsigned long& length);
    // The length of the packet that starts at pixels (n of them, 1-128),
    // and whether it is a run.
    static int GetPixelsInPacket(bool& run, const LPixelColour* pixels, int n);
};

template <class S>
struct LProcessWBMPSave {
    const LImageBuffer* image = nullptr;
    S* stream = nullptr;

    LProcessResult WriteMultiByteInteger(unsigned int value);
};

template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessTGASave<S>& job);
template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessWBMPSave<S>& job);
