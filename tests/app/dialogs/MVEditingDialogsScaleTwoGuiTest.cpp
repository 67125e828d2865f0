// The editing dialogs from their callers in the main window on GTK at scale 2.

#include "tests/app/dialogs/MVEditingDialogsGuiCases.h"

namespace {

using MVEditingDialogsScaleTwoGui = editinggui::MVEditingDialogsGui<2>;

TEST_F(MVEditingDialogsScaleTwoGui, EachDialogFromItsCaller) { EachDialogFromItsCaller(); }
TEST_F(MVEditingDialogsScaleTwoGui, TuningFromTheTablatureStave) { TuningFromTheTablatureStave(); }
TEST_F(MVEditingDialogsScaleTwoGui, TupletFromItsContext) { TupletFromItsContext(); }
TEST_F(MVEditingDialogsScaleTwoGui, BendOnEveryPreset) { BendOnEveryPreset(); }
TEST_F(MVEditingDialogsScaleTwoGui, ColoursFromTheMainWindow) { ColoursFromTheMainWindow(); }
TEST_F(MVEditingDialogsScaleTwoGui, ChordFontAndNameFromTheirCallers) { ChordFontAndNameFromTheirCallers(); }

} // namespace
