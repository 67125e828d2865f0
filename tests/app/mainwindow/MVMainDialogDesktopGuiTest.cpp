// The main window on a GTK desktop at scale 1.

#include "tests/app/mainwindow/MVMainDialogDesktopGuiCases.h"

namespace {

using MVMainDialogDesktopScaleOne = desktopgui::MVMainDialogDesktopGui<1>;

TEST_F(MVMainDialogDesktopScaleOne, TitleMarksUnsavedChanges) { TitleMarksUnsavedChanges(); }

TEST_F(MVMainDialogDesktopScaleOne, RecentFilesNewestFirst) { RecentFilesNewestFirst(); }

TEST_F(MVMainDialogDesktopScaleOne, OneNotchScrollsATenthOfThePage) { OneNotchScrollsATenthOfThePage(); }

TEST_F(MVMainDialogDesktopScaleOne, ZoomStepsByAFixedFactorAndFitsThePage) { ZoomStepsByAFixedFactorAndFitsThePage(); }

} // namespace
