// The parts and staves dialog in the real main window on GTK at scale 1.

#include "tests/app/dialogs/MVPartsDialogGuiCases.h"

namespace {

using MVPartsDialogGui = partsgui::PartsGui<1>;

TEST_F(MVPartsDialogGui, AltPOpensTheDialogAndItsEditsReachThePageAndTheUndo) { EditsReachThePageAndTheUndo(); }

TEST_F(MVPartsDialogGui, ATuningPresetAndADrumKitMapFromTheDialog) { ATuningPresetAndADrumKitMapFromTheDialog(); }

} // namespace
