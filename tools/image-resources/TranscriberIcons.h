// The music transcriber's pictures: the note window's letters and sharp
// sign, the piano roll's placeholder and the transport buttons with their
// greyed forms.
#pragma once

#include "tools/image-resources/RibbonIcons.h"

namespace imageresources {

// The transport buttons: 32-pixel squares like the playback strip's.
const RibbonIcon* TranscriberTransportIcons(int& count);

// Pictures of their own sizes.
struct SizedImage {
    int number;
    int width;
    int height;
    void (*draw)(Pen&);
};

// The letters A to G (40 pixels square, white on clear, room left at the
// top right for the sharp), the sharp sign that goes at (27, 4) over
// them, and the placeholder shown while nothing is loaded.
const SizedImage* TranscriberImages(int& count);

} // namespace imageresources
