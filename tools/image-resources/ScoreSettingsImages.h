// The score settings window's pictures: the orientation and page
// arrangement buttons 560 to 563, the alignment buttons 568 to 573 (button
// side), and the illustrations of the page, the stave height and the two
// spacings 564 to 567 (kScoreSettingsPictureSide).
#pragma once

#include "tools/image-resources/RibbonIcons.h"

namespace imageresources {

constexpr int kScoreSettingsPictureSide = 48;
const RibbonIcon* ScoreSettingsButtons(int& count);
const RibbonIcon* ScoreSettingsPictures(int& count);

} // namespace imageresources
