// The MIDI import options from the main window on GTK at scale 2.

#include "tests/app/dialogs/MVMidiImportGuiCases.h"

namespace {

using MVMidiImportScaleTwoGui = midiimportgui::MVMidiImportGui<2>;

TEST_F(MVMidiImportScaleTwoGui, OpenAMidiFileAndConfirmTheOptions) { OpenAMidiFileAndConfirmTheOptions(); }

} // namespace
