// The tool palette's images: the note toolbox's tools, the symbol panels'
// clefs, dynamics, keys, times, lines, glissandi and handbell marks, as
// 32-pixel squares drawn from the shared glyph outlines.
#pragma once

#include "tools/image-resources/RibbonIcons.h"

namespace imageresources {

const RibbonIcon* PaletteIcons(int& count);

} // namespace imageresources
