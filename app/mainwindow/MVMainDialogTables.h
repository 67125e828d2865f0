#pragma once

#include "library/widgets/LTabbedToolBar.h"

// The ribbon's tabs: Score, Edit, Notation, Drums, Guitar and Help, ended
// by a row of zeros.
const LTabbedToolBarTab* MVMainDialogRibbonTabs();

#include "mac/menus/LCocoaMenu.h"

// The menu bar's rows (390), built on the first call; a table that did
// not come out whole gives no rows.
const LMenuItem* MVMainDialogMenuRows(int& count);
// 1 once the rows were built: they are built once per process.
int MVMainDialogMenuBuildCount();
