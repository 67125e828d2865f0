#pragma once

// Inside the platform layer only: how its objects meet their Cairo
// backing. Nothing outside platform/ includes this header.

#include <cairo.h>

#include "platform/PGC.h"
#include "platform/PImage.h"

// A context over an image surface of the platform's pixel format; the
// owner object (an image, or null) is retained for the context's life.
PGC* PGCCreateForCairoSurface(cairo_surface_t* surface, PObject* owner);

inline cairo_surface_t* PImageGetCairoSurface(const PImage* image)
{
    return image ? static_cast<cairo_surface_t*>(image->GetBacking()) : nullptr;
}
