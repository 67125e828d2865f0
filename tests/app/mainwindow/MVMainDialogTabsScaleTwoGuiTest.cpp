// The main window's score tabs on GTK at scale 2.

#include "tests/app/mainwindow/MVMainDialogTabsGuiCases.h"

namespace {

using MVMainDialogTabsScaleTwo = tabsgui::MVMainDialogTabsGui<2>;

TEST_F(MVMainDialogTabsScaleTwo, ShiftTabAndShiftAltTabWalkTheTabs) { KeysWalkTheTabs(); }

TEST_F(MVMainDialogTabsScaleTwo, ATabsCloseButtonClosesASavedScoreWithoutAQuestion) { TheCloseButtonClosesASavedScore(); }

} // namespace
