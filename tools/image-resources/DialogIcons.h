// The images on the dialogs' flat buttons: 32-pixel squares with the picture
// in the middle, so a button of that size shows it with its margin.
#pragma once

#include "tools/image-resources/RibbonIcons.h"

namespace imageresources {

const RibbonIcon* DialogIcons(int& count);

} // namespace imageresources
