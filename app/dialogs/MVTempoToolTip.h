#pragma once

// The tooltip texts of the tempo toolbox's marks.

class MVDynamicTempo;

class MVTempoToolboxPanel {
public:
    // The mark's own text for "a tempo" and "tempo primo", the name of a
    // gradual change, null for any other type.
    static const char* GetTempoToolTip(const MVDynamicTempo& tempo);
};
