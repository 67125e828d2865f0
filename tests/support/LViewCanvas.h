#pragma once

#include <algorithm>
#include <cstdint>

#include "library/views/LViewControl.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGC.h"

// A white bitmap that drawn views paint into as they would in their
// surface: y downwards, one pixel a unit.
class LTestViewCanvas {
public:
    LTestViewCanvas(int width, int height)
        : gc(PGCCreateBitmapContext(nullptr, width, height, uint64_t(width) * 4))
    {
        PGCConcatCTM(gc, PAffineTransformMake(1, 0, 0, -1, 0, height));
        context.graphicsContext = gc;
        context.baseTransform = PGCGetCTM(gc);
        context.paintWidth = width;
        context.paintHeight = height;
        LPaintSurface::FillRect(context, LGuiSolidBrush(LViewColour8(255, 255, 255)), 0, 0, float(width),
                                float(height));
    }
    ~LTestViewCanvas() { PGCRelease(gc); }
    LTestViewCanvas(const LTestViewCanvas&) = delete;
    LTestViewCanvas& operator=(const LTestViewCanvas&) = delete;

    // 0xAARRGGBB.
    uint32_t At(int x, int y) const { return PGCBitmapContextGetPixel(gc, x, y); }
    // How many pixels of the area have exactly the colour.
    int Count(uint32_t colour, int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += At(x, y) == colour;
        return n;
    }
    // The darkest blue level of the area.
    int Darkest(int x0, int y0, int x1, int y1) const
    {
        int level = 255;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                level = std::min(level, int(At(x, y) & 0xFF));
        return level;
    }

    PGC* gc;
    LPaintContext context;
};
