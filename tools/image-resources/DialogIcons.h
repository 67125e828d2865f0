// The images on the dialogs' flat buttons: 32-pixel squares filled nearly
// to the edge, since the buttons fit them inside their bezel.
#pragma once

#include "tools/image-resources/RibbonIcons.h"

namespace imageresources {

const RibbonIcon* DialogIcons(int& count);

} // namespace imageresources
