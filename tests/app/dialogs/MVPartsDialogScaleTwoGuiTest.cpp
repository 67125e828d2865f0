// The parts and staves dialog in the real main window on GTK at scale 2.

#include "tests/app/dialogs/MVPartsDialogGuiCases.h"

namespace {

using MVPartsDialogScaleTwoGui = partsgui::PartsGui<2>;

TEST_F(MVPartsDialogScaleTwoGui, AltPOpensTheDialogAndItsEditsReachThePageAndTheUndo) { EditsReachThePageAndTheUndo(); }

TEST_F(MVPartsDialogScaleTwoGui, ATuningPresetAndADrumKitMapFromTheDialog) { ATuningPresetAndADrumKitMapFromTheDialog(); }

} // namespace
