#pragma once

// The library's own Photoshop document encoder (version 1, 8 bits per
// channel, RGB with alpha): a layered writer that reserves every layer
// before writing any, because the layer table holds each channel's length
// ahead of the data, and the flat writer that stores one image as a
// one-layer document. Results are 0 done, 1 stopped, 2 failed; built for
// the file and memory output streams.

#include <cstdint>

#include "library/core/LProcess.h"
#include "library/core/LVector.h"
#include "library/images/LImageBuffer.h"

struct LCODEC_PSD_Header {
    char signature[4] = {'8', 'B', 'P', 'S'};
    uint16_t version = 1;
    uint8_t reserved[6] = {};
    uint16_t channels = 4;
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint16_t depth = 8;
    uint16_t colourMode = 3;
};

struct LReservedPSDLayer {
    // Red, green, blue, alpha: the bytes each channel's data will take.
    int64_t lengths[4] = {};
    int width = 0;
    int height = 0;
    // UTF-8, at most 255 bytes so that its length byte holds it.
    char name[260] = {};
};

template <class S>
struct LProcessPSDSave {
    const LImageBuffer* image = nullptr;
    S* stream = nullptr;
};

template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessPSDSave<S>& job);

template <class S>
class LLayeredPSDSave {
public:
    // Version 1 documents are at most this many pixels on a side.
    static constexpr int kMaxSide = 30000;

    explicit LLayeredPSDSave(S* stream) : m_stream(stream) {}
    LLayeredPSDSave(const LLayeredPSDSave&) = delete;
    LLayeredPSDSave& operator=(const LLayeredPSDSave&) = delete;

    // Before the first WriteLayer.
    void SetCanvasSize(int width, int height)
    {
        m_canvasWidth = width;
        m_canvasHeight = height;
    }

    // Measures a layer and appends its record; a null name is "Layer N"
    // with N the layers reserved so far. Refused once writing has begun.
    LProcessResult ReserveLayer(LProcessInterface& pi, const LImageBuffer& image, const char* name);
    // The next reserved layer's data; before the first also the header and
    // the layer table. The image must be the one reserved.
    LProcessResult WriteLayer(LProcessInterface& pi, const LImageBuffer& image);
    // The merged image of the canvas size, once every layer is written;
    // this closes the document.
    LProcessResult WriteFinalRender(LProcessInterface& pi, const LImageBuffer& image);

    LProcessResult WriteHeaderInfo(LProcessInterface& pi);
    LProcessResult HeaderSave(const LCODEC_PSD_Header& header);
    // Splits the image into its red, green, blue and alpha planes (each
    // width x height bytes, in that order) and encodes each into the same
    // offset of encoded; a plane that does not pack is copied raw, its
    // length then width x height.
    LProcessResult PopulateChannels(LProcessInterface& pi, const LImageBuffer& image, LArray<unsigned char>& planes,
                                    LArray<unsigned char>& encoded, int64_t& red, int64_t& green, int64_t& blue,
                                    int64_t& alpha);
    // PackBits rows after a table of their byte counts, within (width - 2)
    // x height bytes of packed data; 2 when that budget does not hold them
    // or the plane is narrower than 5.
    static LProcessResult CompressChannel(LProcessInterface& pi, const unsigned char* plane, int width, int height,
                                          unsigned char* out, int64_t& length);

    uint64_t GetReservedCount() const { return m_layers.GetCount(); }

private:
    S* m_stream;
    LVector<LReservedPSDLayer> m_layers;
    int m_written = 0;
    bool m_headerWritten = false;
    bool m_finalised = false;
    int m_canvasWidth = -1;
    int m_canvasHeight = -1;
};
