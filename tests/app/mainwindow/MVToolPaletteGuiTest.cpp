// The tool palette in the main window on GTK at scale 1.

#include "tests/app/mainwindow/MVToolPaletteGuiCases.h"

namespace {

using MVToolPaletteGui = palettegui::MVToolPaletteGui<1>;

TEST_F(MVToolPaletteGui, EveryPanelBesideTheScore) { EveryPanelBesideTheScore(); }

TEST_F(MVToolPaletteGui, TheQuarterButtonEntersANoteAndCtrlZTakesItBack)
{
    TheQuarterButtonEntersANoteAndCtrlZTakesItBack();
}

TEST_F(MVToolPaletteGui, AChosenChordIsEnteredAndCtrlZTakesItBack) { AChosenChordIsEnteredAndCtrlZTakesItBack(); }

} // namespace
