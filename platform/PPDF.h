#pragma once

#include "platform/PGC.h"
#include "platform/PGeometry.h"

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
