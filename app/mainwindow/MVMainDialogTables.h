#pragma once

#include "library/widgets/LTabbedToolBar.h"

// The ribbon's tabs: Score, Edit, Notation, Drums, Guitar and Help, ended
// by a row of zeros.
const LTabbedToolBarTab* MVMainDialogRibbonTabs();
