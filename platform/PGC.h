#pragma once

#include "platform/PObject.h"

// A platform drawing context. It keeps its own graphics state; the
// backend mirrors that state into the real drawing target.
class PGC : public PObject {
public:
    struct Colour {
        double red = 0, green = 0, blue = 0, alpha = 1;
    };

    void SetFillColor(double red, double green, double blue, double alpha);
    Colour GetFillColor() const { return m_fill; }

private:
    Colour m_fill;
};

// Calls on a missing context do nothing.
void PGCSetFillColor(PGC* gc, double red, double green, double blue, double alpha);
