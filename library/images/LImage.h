#pragma once

#include "library/images/LImageBuffer.h"

class LPaintContext;

// Image resources and the operations on image buffers that the widgets
// share.
class LImage {
public:
    // The encodings of resources: the folder and file extension.
    static constexpr int kEncodingPNG = 4;
    // Images larger than this on a side are refused.
    static constexpr int kMaxResourceSide = 8192;

    // Image resource number N of the program's resources as straight
    // B8G8R8A8 pixels; false, the buffer unchanged, when it is missing, not
    // of a known encoding or cannot be held.
    static bool LoadResource(LImageBuffer& buffer, int64_t number, int encoding);
    // The source scaled into a new B8G8R8A8 buffer of width × height by
    // averaging the source pixels each target pixel covers (weighted by
    // their alpha); false, the destination unchanged, for an empty or
    // unsupported source or a size that is not positive.
    static bool Resize(const LImageBuffer& source, LImageBuffer& destination, int width, int height);
    // The image at its own size with its top-left corner at (x, y).
    static void AlphaDraw(LPaintContext& context, const LImageBuffer& image, int x, int y, float opacity);
};
