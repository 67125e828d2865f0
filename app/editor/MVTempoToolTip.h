#pragma once

// The tooltip texts of the tempo toolbox's marks, which the object
// information texts show too.

class MVDynamicTempo;

// The mark's own text for "A Tempo" and "Tempo Primo", the name of a
// gradual change, null for any other type.
const char* MVGetTempoToolTip(const MVDynamicTempo& tempo);
