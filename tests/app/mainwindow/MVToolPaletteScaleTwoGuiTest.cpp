// The tool palette in the main window on GTK at scale 2.

#include "tests/app/mainwindow/MVToolPaletteGuiCases.h"

namespace {

using MVToolPaletteScaleTwoGui = palettegui::MVToolPaletteGui<2>;

TEST_F(MVToolPaletteScaleTwoGui, EveryPanelBesideTheScore) { EveryPanelBesideTheScore(); }

TEST_F(MVToolPaletteScaleTwoGui, TheQuarterButtonEntersANoteAndCtrlZTakesItBack)
{
    TheQuarterButtonEntersANoteAndCtrlZTakesItBack();
}

TEST_F(MVToolPaletteScaleTwoGui, AChosenChordIsEnteredAndCtrlZTakesItBack) { AChosenChordIsEnteredAndCtrlZTakesItBack(); }

} // namespace
