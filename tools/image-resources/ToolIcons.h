// The images that follow the chosen tool on the ribbon's family items
// (notes, rests, dynamics, accents, relationships, voltas, octave and pedal
// lines, the tablature and drum notes), the playback strip's icons and the
// menu images: 32-pixel squares but the menu's, drawn from the shared glyph
// outlines in the score's own proportions.
#pragma once

#include "tools/image-resources/RibbonIcons.h"

namespace imageresources {

const RibbonIcon* ToolIcons(int& count);
const RibbonIcon* PlaybackIcons(int& count);

// The menu's images, 16 pixels square.
constexpr int kMenuIconSide = 16;
const RibbonIcon* MenuIcons(int& count);

} // namespace imageresources
