// The main window's ribbon and menu bar on GTK at scale 1.

#include "tests/app/mainwindow/MainDialogMenusGuiCases.h"

namespace {

using MainDialogMenusGui = maindialoggui::MainDialogMenusGui<1>;

TEST_F(MainDialogMenusGui, EachRibbonTabDraws) { EachRibbonTab(); }

TEST_F(MainDialogMenusGui, TheDrawnBarShowsTheModelsMenus) { TheBarShowsTheModel(); }

TEST_F(MainDialogMenusGui, EachTopLevelMenuOpensByAClick) { EachTopLevelMenuOpensByAClick(); }

TEST_F(MainDialogMenusGui, NarrowedUntilTheStripTurnsNarrow) { NarrowedUntilTheStripTurnsNarrow(); }

} // namespace
