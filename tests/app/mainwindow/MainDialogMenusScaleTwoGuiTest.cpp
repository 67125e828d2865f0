// The main window's ribbon and menu bar on GTK at scale 2.

#include "tests/app/mainwindow/MainDialogMenusGuiCases.h"

namespace {

using MainDialogMenusScaleTwo = maindialoggui::MainDialogMenusGui<2>;

TEST_F(MainDialogMenusScaleTwo, EachRibbonTabDraws) { EachRibbonTab(); }

TEST_F(MainDialogMenusScaleTwo, TheDrawnBarShowsTheModelsMenus) { TheBarShowsTheModel(); }

TEST_F(MainDialogMenusScaleTwo, EachTopLevelMenuOpensByAClick) { EachTopLevelMenuOpensByAClick(); }

TEST_F(MainDialogMenusScaleTwo, NarrowedUntilTheStripTurnsNarrow) { NarrowedUntilTheStripTurnsNarrow(); }

} // namespace
