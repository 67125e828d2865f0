// The main window's ribbon icons: 32-pixel squares, the size the ribbon
// draws an item's bitmap at on a screen of scale 1.
#pragma once

#include "tools/image-resources/Pen.h"

namespace imageresources {

constexpr int kRibbonIconSide = 32;

struct RibbonIcon {
    int number;
    void (*draw)(Pen&);
};

// Every icon the ribbon tables name, each number once.
const RibbonIcon* RibbonIcons(int& count);

} // namespace imageresources
