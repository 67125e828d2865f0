// The playback strip's tempo button images: the beat unit as a note, plain
// (655 to 661, whole to sixty-fourth) and dotted (662 to 668), 32-pixel
// squares drawn from the shared glyph outlines.
#pragma once

#include "tools/image-resources/RibbonIcons.h"

namespace imageresources {

const RibbonIcon* TempoIcons(int& count);

} // namespace imageresources
