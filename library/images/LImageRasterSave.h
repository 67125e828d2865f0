#pragma once

// The library's own encoders of Windows bitmaps (BMP and the bare DIB),
// PC Paintbrush (PCX), the portable anymaps (P1-P6) and Sun raster files.
// Each writes one whole file from the stream's current position and returns
// 0 done, 1 stopped (the file is then incomplete), 2 failed. They are
// built for the file and the memory output streams.

#include <cstdint>

#include "library/core/LProcess.h"
#include "library/core/LVector.h"
#include "library/images/LImageBuffer.h"
#include "library/images/LImageEncodeSettings.h"

struct LCODEC_BMP_Header {
    uint16_t signature = 0x4D42;
    uint32_t fileSize = 0;
    uint32_t reserved = 0;
    uint32_t dataOffset = 0;
};

struct LCODEC_DIB_Header {
    uint32_t headerSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 1;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    int32_t resolutionX = 0;
    int32_t resolutionY = 0;
    uint32_t coloursUsed = 0;
    uint32_t coloursImportant = 0;
    // The 124-byte form only.
    uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
    uint32_t colourSpace = 0;
};

struct LCODEC_PCX_Header {
    uint8_t manufacturer = 10;
    uint8_t version = 5;
    uint8_t encoding = 1;
    uint8_t bitsPerPixel = 8;
    uint16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    uint16_t dpiX = 0, dpiY = 0;
    uint8_t palette16[48] = {};
    uint8_t reserved = 0;
    uint8_t planes = 3;
    uint16_t bytesPerLine = 0;
    uint16_t paletteInfo = 1;
    uint8_t filler[58] = {};
};

struct LCODEC_RAS_Header {
    uint32_t magic = 0x59A66A95;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 24;
    uint32_t length = 0;
    uint32_t type = 1;
    uint32_t mapType = 0;
    uint32_t mapLength = 0;
};

template <class S>
struct LProcessBMPSave {
    const LImageBuffer* image = nullptr;
    const LCODEC_BMP_EncodeSettings* settings = nullptr;
    S* stream = nullptr;

    LProcessResult HeaderSave(LCODEC_BMP_Header& header);
};

template <class S>
struct LProcessDIBSave {
    const LImageBuffer* image = nullptr;
    // 0 (32 bits with alpha), 1 or 2 (both 24 bits).
    pixelformat_t pixelFormat = kLPFB8G8R8A8;
    S* stream = nullptr;
    // Out: palette entries written; these forms have none.
    unsigned long paletteEntries = 0;

    LProcessResult HeaderSave(LCODEC_DIB_Header& header);
};

template <class S>
struct LProcessPCXSave {
    const LImageBuffer* image = nullptr;
    S* stream = nullptr;

    LProcessResult HeaderSave(const LCODEC_PCX_Header& header);
};

template <class S>
struct LProcessPNMSave {
    const LImageBuffer* image = nullptr;
    const LCODEC_PNM_EncodeSettings* settings = nullptr;
    S* stream = nullptr;
};

template <class S>
struct LProcessRASSave {
    const LImageBuffer* image = nullptr;
    S* stream = nullptr;

    LProcessResult HeaderSave(const LCODEC_RAS_Header& header);
};

template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessBMPSave<S>& job);
template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessDIBSave<S>& job);
template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessPCXSave<S>& job);
template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessPNMSave<S>& job);
template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessRASSave<S>& job);

// One PCX plane line: runs of equal values (at most 63) collected as they
// come, written out by WriteRow.
class LPCXRLEEncoder {
public:
    // A buffer of size bytes, the encoder emptied; false without memory.
    bool Init(unsigned long size);
    void AppendValue(unsigned char value);
    // Emits the pending run: a lone value below 0xC0 as itself, any other
    // run as 0xC0 + length and the value.
    void EncodeRun();
    // Emits the pending run, pads an odd line with a 0 byte, writes the
    // line and empties the encoder; 0 or 2.
    template <class S>
    LProcessResult WriteRow(S& stream);

    unsigned long GetEncodedSize() const { return m_used; }

private:
    void Put(unsigned char byte);

    LArray<unsigned char> m_buffer;
    unsigned long m_size = 0;
    unsigned long m_used = 0;
    unsigned long m_values = 0;
    unsigned char m_runValue = 0;
    int m_runLength = 0;
    bool m_overflow = false;
};

// Copies every pixel of the source into a new buffer of the pixel format
// (default stride) through the pixel iterators; false, the target empty,
// when it cannot be allocated.
bool LImageConvertWithIterators(LImageBuffer& target, const LImageBuffer& source, pixelformat_t format);
