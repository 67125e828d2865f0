// The parts dialog's images, 32-pixel squares: the tree's part (580),
// stave (581) and stave with linked staves (592), and the Move Up (593),
// Move Down (594), Delete (595) and drum kit map (596) buttons.
#pragma once

#include "tools/image-resources/RibbonIcons.h"

namespace imageresources {

const RibbonIcon* PartsIcons(int& count);

} // namespace imageresources
