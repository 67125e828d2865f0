// The main window on a GTK desktop at scale 2.

#include "tests/app/mainwindow/MVMainDialogDesktopGuiCases.h"

namespace {

// The window of 1200 x 800 points takes 2400 x 1600 pixels.
const bool kScreen = [] {
    // The assignment runs while the namespace's constants are initialised, before main starts the
    // tests, so the geometry is set before any fixture's SetUp. The window then leaves 2880 - 2400
    // = 480 pixels free across and 1800 - 1600 = 200 down.
    LGtkPrivateServerFixture::ScreenGeometry() = "2880x1800x24";
    return true;
}();
using MVMainDialogDesktopScaleTwo = desktopgui::MVMainDialogDesktopGui<2>;

// The alias is also the suite's name, so a filter on it picks the scale 2 runs alone.
TEST_F(MVMainDialogDesktopScaleTwo, TitleMarksUnsavedChanges) { TitleMarksUnsavedChanges(); }

TEST_F(MVMainDialogDesktopScaleTwo, RecentFilesNewestFirst) { RecentFilesNewestFirst(); }

TEST_F(MVMainDialogDesktopScaleTwo, OneNotchScrollsATenthOfThePage) { OneNotchScrollsATenthOfThePage(); }

// At factor 2, 100 % is 144 / 25.4, about 5.67 in the view's scale.
TEST_F(MVMainDialogDesktopScaleTwo, ZoomStepsByAFixedFactorAndFitsThePage) { ZoomStepsByAFixedFactorAndFitsThePage(); }

TEST_F(MVMainDialogDesktopScaleTwo, AnImportedScoreIsSavedWithCtrlS) { AnImportedScoreIsSavedWithCtrlS(); }

TEST_F(MVMainDialogDesktopScaleTwo, AnExportKeepsTheWholeTitle) { AnExportKeepsTheWholeTitle(); }

TEST_F(MVMainDialogDesktopScaleTwo, ProceedingWithoutAnExtensionKeepsTheName) { ProceedingWithoutAnExtensionKeepsTheName(); }

TEST_F(MVMainDialogDesktopScaleTwo, HintsNameTheLinuxKeys) { HintsNameTheLinuxKeys(); }

TEST_F(MVMainDialogDesktopScaleTwo, TheStatusBarFollowsADraggedNote) { TheStatusBarFollowsADraggedNote(); }

TEST_F(MVMainDialogDesktopScaleTwo, TheLyricHintGoesWithItsTool) { TheLyricHintGoesWithItsTool(); }

TEST_F(MVMainDialogDesktopScaleTwo, PicturesAtTheScreensScale) { PicturesAtTheScreensScale(); }

TEST_F(MVMainDialogDesktopScaleTwo, TooltipsShowAtThePointer) { TooltipsShowAtThePointer(); }

TEST_F(MVMainDialogDesktopScaleTwo, TheWheelScrollsSidewaysAndZoomsWithCtrl) { TheWheelScrollsSidewaysAndZoomsWithCtrl(); }

// The cases match those of scale 1 name for name, so a case added to one list needs a line in the
// other to run at both scales.
TEST_F(MVMainDialogDesktopScaleTwo, TheMarkGoesWhenUndoReturnsToTheSavedState) { TheMarkGoesWhenUndoReturnsToTheSavedState(); }

} // namespace
