#pragma once

// The caret that shows where MIDI step input continues: a vertical line in
// score units, drawn at a fixed device width whatever the zoom, hidden in
// every other phase of its blinking.

#include "library/graphics/LGeometry.h"
#include "library/graphics/LGuiBrush.h"

class LPaintContext;

class MVMidiInputCaret {
public:
    MVMidiInputCaret() = default;
    MVMidiInputCaret(const MVMidiInputCaret&) = delete;
    MVMidiInputCaret& operator=(const MVMidiInputCaret&) = delete;

    // Top of the line and its length, in score units.
    void Move(float x, float y, float height)
    {
        fX = x;
        fY = y;
        fHeight = height;
    }
    // Nothing in the hidden phase. Resets the context's transform.
    void Draw(LPaintContext& context, const LMatrix<float>& transform) const;

    float fX = 0;
    float fY = 0;
    float fHeight = 0;
    // The blinking's hidden phase.
    bool bHidden = false;
    LGuiSolidBrush brush{LGuiColorAlpha{0, 0, 0, 255}};
};
