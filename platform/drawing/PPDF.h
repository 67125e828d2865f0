#pragma once

#include <cstdint>

#include "platform/drawing/PGC.h"
#include "platform/drawing/PGeometry.h"

// A drawing context that writes a PDF document. Its device space is the
// page's own: origin at the bottom-left corner, y up, one unit per point,
// as a bitmap context's is, so the same flip puts a top-left origin on
// both. Everything drawn between PGCBeginPage and PGCEndPage makes one
// page.
//
// The document is written to a temporary file beside the path and renamed
// over it only by a close without error: a document that fails, or that is
// released without being closed, leaves whatever file was at the path.

struct PPDFMetadata {
    // UTF-8; null, empty or malformed texts are left out.
    const char* title = nullptr;
    const char* creator = nullptr;
};

// The media box's size is the default page size (its origin is not used).
// Null when the size is not positive and finite, or the temporary file
// cannot be made (no such folder, no permission).
PGC* PGCPDFContextCreate(const char* path, PRect mediaBox, const PPDFMetadata* metadata);
bool PGCIsPDFContext(const PGC* gc);  // false
// Begins a page of the box's size (the default size when null or not
// usable). Nothing while a page is open, after the close, or for a
// context that is not a PDF context.
void PGCBeginPage(PGC* gc, const PRect* mediaBox);
// Nothing without an open page.
void PGCEndPage(PGC* gc);
// Ends the open page, finishes the document and puts the file in place.
// True when every byte was written and the file renamed over the path;
// later calls answer the same. Drawing afterwards does nothing.
bool PGCPDFContextClose(PGC* gc);

// Outlines that recur through a document (the notation's glyphs) go into
// it once, as glyphs of a font of the document's own, and each use refers
// to them. Keys are the caller's, below PPDFMaxGlyphs.
constexpr uint32_t PPDFMaxGlyphs = 4096;
// Outlines reach at most this far from their origin, in user units.
constexpr double PPDFMaxGlyphExtent = 100;
// True when the key has an outline in the document.
bool PGCPDFHasGlyph(const PGC* gc, uint32_t key);
// Gives the key its outline, in the user units a fill at the origin would
// draw it in, filled by the even-odd or the non-zero rule; the first
// outline given for a key stays. False for a context that is not a PDF
// context, a closed document, a key out of range, an empty outline or
// one that reaches beyond PPDFMaxGlyphExtent.
bool PGCPDFDefineGlyph(PGC* gc, uint32_t key, const PPath* outline, bool evenOdd);
// Fills the key's outline with the fill colour and alpha under the current
// transform, as filling the outline would. False, drawing nothing, without
// an outline for the key, while a pattern fills, without an open page, or
// under a transform that would carry a glyph beyond PGCMaxCoordinate.
bool PGCPDFShowGlyph(PGC* gc, uint32_t key);
