#pragma once

// Inside the platform layer only: what the fonts, the text layout and the
// drawing context share of Pango and Cairo. Nothing outside platform/
// includes this header.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>
#include <unordered_map>

#include "platform/drawing/PFont.h"
#include "platform/drawing/PGC.h"

// Text is shaped at a fixed size and scaled: glyph positions are whole
// Pango units (1/1024 pixel), so shaping at the real size would round away
// the widths of tiny fonts. Very long texts are shaped smaller so that a
// line stays inside Pango's integer range.
constexpr double PTextReferenceSize = 100.0;
double PTextReferenceSizeForLength(uint64_t bytes);

struct PTextCachedSize {
    double x = 0, width = 0, height = 0;  // at the reference size
    uint64_t lines = 0;
};

// Per thread: Pango's font maps are not to be shared between threads, so
// every thread shapes with a context of its own over its own font map.
struct PTextThreadState {
    PTextThreadState();
    ~PTextThreadState();
    PTextThreadState(const PTextThreadState&) = delete;
    PTextThreadState& operator=(const PTextThreadState&) = delete;

    PangoContext* context = nullptr;
    PangoLayout* scratch = nullptr;
    // Shapes texts whose size alone is asked for, and the face it has.
    PangoLayout* measure = nullptr;
    std::string measureFace;
    // For building outlines: a context over a tiny surface.
    cairo_surface_t* pathSurface = nullptr;
    cairo_t* pathContext = nullptr;
    // Sizes of laid-out texts, keyed by face, modes, container and text.
    std::unordered_map<std::string, PTextCachedSize> sizes;
};

PTextThreadState& PTextThread();

// Face metrics at the reference size (Pango's signs: positions above the
// baseline are positive).
struct PFontFaceMetrics {
    double ascent = 0, descent = 0;
    double underlinePosition = 0, underlineThickness = 0;
    double strikethroughPosition = 0, strikethroughThickness = 0;
};

// The font's face at the given size; the caller frees it.
PangoFontDescription* PFontCreateDescription(const PFont* font, double size);
// Names the face (not the size); equal for fonts that lay out alike.
const std::string& PFontGetFaceKey(const PFont* font);
PFontFaceMetrics PFontGetReferenceMetrics(const PFont* font);

// Runs draw on Cairo's context set to the drawing context's user space, its
// clip and anti-aliasing, with the context's global alpha; nothing when the
// current transform cannot be inverted. Cairo's state is restored after.
void PGCDrawWithCairo(PGC* gc, void (*draw)(cairo_t* cr, double alpha, void* info), void* info);
