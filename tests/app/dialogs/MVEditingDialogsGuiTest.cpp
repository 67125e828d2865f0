// The editing dialogs from their callers in the main window on GTK at scale 1.

#include "tests/app/dialogs/MVEditingDialogsGuiCases.h"

namespace {

using MVEditingDialogsGui = editinggui::MVEditingDialogsGui<1>;

TEST_F(MVEditingDialogsGui, EachDialogFromItsCaller) { EachDialogFromItsCaller(); }
TEST_F(MVEditingDialogsGui, TuningFromTheTablatureStave) { TuningFromTheTablatureStave(); }
TEST_F(MVEditingDialogsGui, TupletFromItsContext) { TupletFromItsContext(); }
TEST_F(MVEditingDialogsGui, BendOnEveryPreset) { BendOnEveryPreset(); }
TEST_F(MVEditingDialogsGui, ColoursFromTheMainWindow) { ColoursFromTheMainWindow(); }
TEST_F(MVEditingDialogsGui, ChordFontAndNameFromTheirCallers) { ChordFontAndNameFromTheirCallers(); }

} // namespace
