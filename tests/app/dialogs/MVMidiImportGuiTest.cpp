// The MIDI import options from the main window on GTK at scale 1.

#include "tests/app/dialogs/MVMidiImportGuiCases.h"

namespace {

using MVMidiImportGui = midiimportgui::MVMidiImportGui<1>;

TEST_F(MVMidiImportGui, OpenAMidiFileAndConfirmTheOptions) { OpenAMidiFileAndConfirmTheOptions(); }

} // namespace
