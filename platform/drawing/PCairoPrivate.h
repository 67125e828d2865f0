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

// The surface to draw an image from: the image itself, except on a PDF
// context that drew it on the page already, where it is a copy of it
// owned by the document (so each drawing has an object name of its own).
cairo_surface_t* PPDFImageForDrawing(const PGC* gc, cairo_surface_t* image);

inline cairo_surface_t* PImageGetCairoSurface(const PImage* image)
{
    return image ? static_cast<cairo_surface_t*>(image->GetBacking()) : nullptr;
}

// Shows the glyph of a font face whose units are user units at the user
// origin, in the fill colour and alpha, with the glyph standing for the
// UTF-8 text. Cairo's font stays set for the next glyph of the face.
void PGCShowUserGlyph(PGC* gc, cairo_font_face_t* face, unsigned long index, const char* text);
