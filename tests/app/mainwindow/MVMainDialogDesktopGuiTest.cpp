// The main window on a GTK desktop at scale 1.

#include "tests/app/mainwindow/MVMainDialogDesktopGuiCases.h"

namespace {

using MVMainDialogDesktopScaleOne = desktopgui::MVMainDialogDesktopGui<1>;

// The test and the member it calls can share a name because TEST_F joins suite and test name into
// the name of the class it generates. That joining needs a plain identifier, so the template with
// scale 1 goes by an alias.
TEST_F(MVMainDialogDesktopScaleOne, TitleMarksUnsavedChanges) { TitleMarksUnsavedChanges(); }

TEST_F(MVMainDialogDesktopScaleOne, RecentFilesNewestFirst) { RecentFilesNewestFirst(); }

TEST_F(MVMainDialogDesktopScaleOne, OneNotchScrollsATenthOfThePage) { OneNotchScrollsATenthOfThePage(); }

TEST_F(MVMainDialogDesktopScaleOne, ZoomStepsByAFixedFactorAndFitsThePage) { ZoomStepsByAFixedFactorAndFitsThePage(); }

TEST_F(MVMainDialogDesktopScaleOne, AnImportedScoreIsSavedWithCtrlS) { AnImportedScoreIsSavedWithCtrlS(); }

TEST_F(MVMainDialogDesktopScaleOne, AnExportKeepsTheWholeTitle) { AnExportKeepsTheWholeTitle(); }

TEST_F(MVMainDialogDesktopScaleOne, ProceedingWithoutAnExtensionKeepsTheName) { ProceedingWithoutAnExtensionKeepsTheName(); }

TEST_F(MVMainDialogDesktopScaleOne, HintsNameTheLinuxKeys) { HintsNameTheLinuxKeys(); }

TEST_F(MVMainDialogDesktopScaleOne, TheStatusBarFollowsADraggedNote) { TheStatusBarFollowsADraggedNote(); }

TEST_F(MVMainDialogDesktopScaleOne, TheLyricHintGoesWithItsTool) { TheLyricHintGoesWithItsTool(); }

TEST_F(MVMainDialogDesktopScaleOne, PicturesAtTheScreensScale) { PicturesAtTheScreensScale(); }

TEST_F(MVMainDialogDesktopScaleOne, TooltipsShowAtThePointer) { TooltipsShowAtThePointer(); }

TEST_F(MVMainDialogDesktopScaleOne, TheWheelScrollsSidewaysAndZoomsWithCtrl) { TheWheelScrollsSidewaysAndZoomsWithCtrl(); }

// GoogleTest runs a case at this scale only through a TEST_F line such as this one; a member of
// the fixture is not registered by itself.
TEST_F(MVMainDialogDesktopScaleOne, TheMarkGoesWhenUndoReturnsToTheSavedState) { TheMarkGoesWhenUndoReturnsToTheSavedState(); }

} // namespace
