/*
 * Stores the fill colour in the context; components are kept as given, without clamping.
 */
#include "platform/PGC.h"

void PGC::SetFillColor(double red, double green, double blue, double alpha)
{
    m_fill = Colour{red, green, blue, alpha};
}

void PGCSetFillColor(PGC* gc, double red, double green, double blue, double alpha)
{
    if (gc)
        gc->SetFillColor(red, green, blue, alpha);
}
