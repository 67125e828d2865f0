// The main window's score tabs on GTK at scale 1.

#include "tests/app/mainwindow/MVMainDialogTabsGuiCases.h"

namespace {

using MVMainDialogTabsScaleOne = tabsgui::MVMainDialogTabsGui<1>;

TEST_F(MVMainDialogTabsScaleOne, ShiftTabAndShiftAltTabWalkTheTabs) { KeysWalkTheTabs(); }

TEST_F(MVMainDialogTabsScaleOne, ATabsCloseButtonClosesASavedScoreWithoutAQuestion) { TheCloseButtonClosesASavedScore(); }

} // namespace
