#pragma once

// Inside the platform layer only: how its objects meet their Cairo
// backing. Nothing outside platform/ includes this header.

#include <cairo.h>

#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"

// A context over an image surface of the platform's pixel format; the
// owner object (an image, or null) is retained for the context's life.
PGC* PGCCreateForCairoSurface(cairo_surface_t* surface, PObject* owner);

// The surface a context draws into (not referenced for the caller); null
// without a context.
cairo_surface_t* PGCGetCairoSurface(PGC* gc);

class PPDFWriter;

// A context whose drawing goes into the writer's pages, in the page's own
// space; what the file cannot hold as vectors (patterns, shadings, drawing
// through Cairo) reaches it as pictures. The owner is retained.
PGC* PGCCreateForPDFWriter(PPDFWriter* writer, PObject* owner);
// The writer behind a PDF context; null for any other context.
PPDFWriter* PGCGetPDFWriter(const PGC* gc);
// A new page: the clip is the page's box again.
void PGCSetPDFPageBox(PGC* gc, PRect box);

inline cairo_surface_t* PImageGetCairoSurface(const PImage* image)
{
    return image ? static_cast<cairo_surface_t*>(image->GetBacking()) : nullptr;
}
