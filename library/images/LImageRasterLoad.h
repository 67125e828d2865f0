#pragma once

// The library's own decoders of Windows bitmaps (BMP and the bare DIB),
// PC Paintbrush (PCX), the portable anymaps (P1-P6) and Sun raster files.
// Each reads one file from the stream's current position, checks its
// header, allocates the image and fills it; 0 done, 1 stopped, 2 failed
// (the image is then not to be used). Every size and count is bounded by
// the bytes really there before anything is allocated. Built for the file
// and the memory input streams, with the same behaviour.

#include <cstdint>

#include "library/core/LProcess.h"
#include "library/images/LImageBuffer.h"
#include "library/images/LImageRasterSave.h"

// The image of a decoder: the format at that size and resolution (pixels
// per metre) with the default stride, its pixels undefined; false (the
// buffer empty) for sides below 1 or a store that cannot be had.
bool LImageLoadAllocate(LImageBuffer& image, pixelformat_t format, int width, int height, int resolutionX = 0,
                        int resolutionY = 0);
// Stores one row of pixels (top row 0) through the writing iterator.
void LImageLoadPutRow(LImageBuffer& image, int row, const LPixelColour* pixels);
// "Decoding <name> image".
void LImageLoadSetDecodingStatus(LProcessInterface& pi, const char* name);

template <class S>
struct LProcessDIBLoad {
    S* stream = nullptr;
    LImageBuffer* image = nullptr;
    // A BMP file: the 14-byte file header comes first, and its data offset
    // is where the pixels start.
    bool fileHeader = false;
    // Out: the file's bits per pixel.
    int bitsPerPixel = 0;

    LProcessResult HeaderLoad(LCODEC_DIB_Header& header);
};

template <class S>
struct LProcessPCXLoad {
    S* stream = nullptr;
    LImageBuffer* image = nullptr;
    int bitsPerPixel = 0;

    LProcessResult HeaderLoad(LCODEC_PCX_Header& header);
};

// The variants P1 to P6 as 0 to 5.
using LPNM_FileType = int;

template <class S>
struct LProcessPNMLoad {
    S* stream = nullptr;
    LImageBuffer* image = nullptr;
    int bitsPerPixel = 0;

    bool ReadFileType(LPNM_FileType& type);
    bool SkipWhitespaceOrComment();
    bool ReadNumberASCII(int& value);
    bool SkipSingleWhitespace();

    LProcessResult ReadPixelsPBMASCII(LProcessInterface& pi, LImageBuffer& image);
    LProcessResult ReadPixelsPBMRaw(LProcessInterface& pi, LImageBuffer& image);
    LProcessResult ReadPixelsPGMASCII(LProcessInterface& pi, LImageBuffer& image, int maximum);
    LProcessResult ReadPixelsPPMASCII(LProcessInterface& pi, LImageBuffer& image, int maximum);
    LProcessResult ReadPixelsPGMRaw8bpp(LProcessInterface& pi, LImageBuffer& image, int maximum);
    LProcessResult ReadPixelsPGMRaw16bpp(LProcessInterface& pi, LImageBuffer& image, int maximum);
    LProcessResult ReadPixelsPPMRaw24bpp(LProcessInterface& pi, LImageBuffer& image, int maximum);
    LProcessResult ReadPixelsPPMRaw48bpp(LProcessInterface& pi, LImageBuffer& image, int maximum);

    // The byte looked at and left unread. It is kept here rather than
    // given back to the stream, which would drop the file buffer on every
    // look and make a text anymap cost a refill per byte.
    int peeked = -1;

    bool GetByte(unsigned char& byte);
    bool PeekByte(unsigned char& byte);
    uint64_t GetBytes(unsigned char* data, uint64_t n);
    LProcessResult ReadPixelsRaw(LProcessInterface& pi, LImageBuffer& image, int maximum, int samples, int bytes);
    LProcessResult ReadPixelsASCII(LProcessInterface& pi, LImageBuffer& image, int maximum, int samples);
};

template <class S>
struct LProcessRASLoad {
    S* stream = nullptr;
    LImageBuffer* image = nullptr;
    int bitsPerPixel = 0;
    // A run of the byte-encoded form that did not fit its line.
    unsigned long carriedRepeats = 0;
    unsigned char carriedValue = 0;

    LProcessResult HeaderLoad(LCODEC_RAS_Header& header);
    bool ReadScanLineData(int type, unsigned char* line, unsigned long length);
    bool ReadLineRLEData(unsigned char* line, unsigned long length);
};

template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessDIBLoad<S>& job);
template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessPCXLoad<S>& job);
template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessPNMLoad<S>& job);
template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessRASLoad<S>& job);
