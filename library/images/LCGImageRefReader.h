#pragma once

#include "library/core/LDebugObject.h"

class LImageBuffer;
class PImage;

// The bridge between image buffers and platform images.
class LCGImageRefReader : public LDebugObject {
public:
    // A new platform image (the caller owns its reference) of the buffer's
    // pixels, rows top first, for the formats B8G8R8A8 (straight alpha;
    // opaque when noAlpha is set), B8G8R8 and B5G5R5X1; null for other
    // formats, an empty buffer or a size the platform refuses.
    PImage* CreateImageRefFromImageBuffer(const LImageBuffer& buffer, bool noAlpha) const;
    // Buffers are kept upright, so this is the same operation.
    PImage* CreateImageRefFromImageBufferCorrectOrientation(const LImageBuffer& buffer,
                                                            bool noAlpha) const
    {
        return CreateImageRefFromImageBuffer(buffer, noAlpha);
    }
};
