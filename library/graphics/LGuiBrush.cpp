/*
 * Passes a brush's colour to a drawing context, and supplies print defaults that permit printing
 * but draw nothing.
 */
#include "library/graphics/LGuiBrush.h"

#include "platform/drawing/PGC.h"

void LGuiBrush::Apply(PGC* context) const
{
    // 1/255 in single precision, then widened: 0x80 gives 0.501960814,
    // not the double 128/255.
    const float scale = 0.003921569f;
    // Only the channels are shifted: red 0x80FF counts as 0x80, while alpha already has 8 bits.
    PGCSetFillColor(context, static_cast<double>((m_colour.red >> 8) * scale),
                    static_cast<double>((m_colour.green >> 8) * scale),
                    static_cast<double>((m_colour.blue >> 8) * scale),
                    static_cast<double>(m_colour.alpha * scale));
}

// Apply saves no earlier colour, so its fill colour stays set after this.
void LGuiBrush::Restore(PGC*) const {}

bool LPrintFunction::Print(LPrintSurface&)
{
    return false;
}

bool LPrintFunction::CanPrint(PView*, PPrintInfo*)
{
    return true;
}

bool LPrintFunction::CanPrint(PView*, LPrintSettings&)
{
    return true;
}
