#pragma once

#include "library/core/LDebugObject.h"
#include "library/core/LProcess.h"

class LImageBuffer;
class PImage;

// The bridge between image buffers and platform images. Every buffer made
// from a platform image is B8G8R8A8 of the image's size; its alpha is as
// the image stores it (premultiplied images give premultiplied buffers).
class LCGImageRefReader : public LDebugObject {
public:
    // A new platform image (the caller owns its reference) of the buffer's
    // pixels, rows top first: B8G8R8A8 with straight alpha (opaque when
    // noAlpha is set), B8G8R8 and B5G5R5X1 directly, B5G6R5, B5G5R5A1,
    // R8G8B8A8 and R8G8B8 through B8G8R8A8; null for other formats, an
    // empty buffer or a size the platform refuses.
    PImage* CreateImageRefFromImageBuffer(const LImageBuffer& buffer, bool noAlpha) const;
    // Buffers are kept upright, so this is the same operation.
    PImage* CreateImageRefFromImageBufferCorrectOrientation(const LImageBuffer& buffer,
                                                            bool noAlpha) const
    {
        return CreateImageRefFromImageBuffer(buffer, noAlpha);
    }
    // Frees a pixel copy that a platform image held.
    static void _ReleaseImageRefData(void* info, const void* data, unsigned long size);

    // 1 when asked to stop, 2 for a depth it cannot read.
    LProcessResult GetImageBufferFromImageRef(LProcessInterface& pi, LImageBuffer& buffer, PImage* image) const;
    bool GetImageBufferFromImageRef(LImageBuffer& buffer, PImage* image) const;
    // Draws the image at its own size into a B8G8R8A8 buffer of that size.
    bool PaintImageToBGRAImageBuffer(LImageBuffer& buffer, PImage* image) const;
};

// The direct path for B8G8R8A8 and B8G8R8; null for other formats.
PImage* CreateImageRefFromImageBufferUsingvImage(const LImageBuffer& buffer, bool noAlpha);
// 8-bit RGB images of 24 or 32 bits into a B8G8R8A8 buffer.
bool GetImageBufferFromRGBImageRefUsingvImage(LImageBuffer& buffer, PImage* image);
// A copy of stored bytes that already are B8G8R8A8 (32-bit little-endian,
// alpha first).
bool LImageBufferCopyFromImageRef(LImageBuffer& buffer, PImage* image);
// Any layout (CMYK among them) through the platform's conversion to
// premultiplied B8G8R8A8.
bool GetImageBufferFromImageRefUsingvImageConverter(LImageBuffer& buffer, PImage* image);
// A 32-bit image into a B8G8R8A8 buffer of its size, row by row.
LProcessResult CopyRGBAImageToBGRAImageBuffer(LProcessInterface& pi, LImageBuffer& buffer, PImage* image);
