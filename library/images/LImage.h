#pragma once

#include "library/core/LVector.h"
#include "library/images/LImageBuffer.h"

class LImageEncodeSettings;

class LPaintContext;
class LProcessInterface;

// Image resources and the operations on image buffers that the widgets
// share.
class LImage {
public:
    // The encodings of images in memory and of resources (the folder and
    // file extension).
    enum Encoding : int {
        kEncodingJPEG = 0,
        kEncodingBMP = 1,
        kEncodingPCX = 3,
        kEncodingPNG = 4,
        kEncodingPNM = 5,
        kEncodingPBM = 6,
        kEncodingPGM = 7,
        kEncodingPPM = 8,
        kEncodingPSD = 9,
        kEncodingRAS = 10,
        kEncodingTGA = 12,
        kEncodingTIFF = 13,
        kEncodingWBMP = 14,
    };
    // Images larger than this on a side are refused.
    static constexpr int kMaxResourceSide = 8192;

    // Image resource number N of the program's resources as straight
    // B8G8R8A8 pixels; false, the buffer unchanged, when it is missing, not
    // of a known encoding or cannot be held.
    // Decodes size bytes with the codec of the encoding: the library's own
    // decoders, or the platform's for JPEG, PNG and TIFF (those as
    // straight B8G8R8A8). The bits per pixel of the data, 0 on failure,
    // which leaves the buffer as it was.
    static int Load(LImageBuffer& buffer, const void* data, unsigned long size, Encoding encoding);
    // Loads a file, the codec chosen by its extension; a file of the
    // library's formats is opened with a shared lock waited for up to ms.
    // The bits per pixel of the file, 0 on failure (buffer unchanged).
    static int Load(LProcessInterface& pi, LImageBuffer& buffer, const char* path, unsigned int ms);

    // Encodes the image into out with the save driver's encoder of the
    // encoding; 0 on success, else 2 (out then holds nothing usable).
    static int Save(const LImageBuffer& buffer, LSizedArray<unsigned char>& out, Encoding encoding,
                    const LImageEncodeSettings& settings);

    static bool LoadResource(LImageBuffer& buffer, int64_t number, int encoding);
    // The source scaled into a new B8G8R8A8 buffer of width × height by
    // averaging the source pixels each target pixel covers (weighted by
    // their alpha); false, the destination unchanged, for an empty or
    // unsupported source or a size that is not positive.
    static bool Resize(const LImageBuffer& source, LImageBuffer& destination, int width, int height);
    // The image at its own size with its top-left corner at (x, y).
    static void AlphaDraw(LPaintContext& context, const LImageBuffer& image, int x, int y, float opacity);
};
