// The new-score wizard's pictures: the time signatures 597 to 604 and the
// key signatures 605 to 619, squares of kWizardImageSide pixels drawn from
// the shared glyph outlines and scaled down by the controls that show them.
#pragma once

#include "tools/image-resources/RibbonIcons.h"

namespace imageresources {

constexpr int kWizardImageSide = 88;
const RibbonIcon* WizardImages(int& count);

} // namespace imageresources
