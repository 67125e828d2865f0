// The small dialogs from their callers in the main window on GTK at scale 2.

#include "tests/app/dialogs/MVSmallDialogsGuiCases.h"

namespace {

using MVSmallDialogsScaleTwoGui = smallgui::MVSmallDialogsGui<2>;

TEST_F(MVSmallDialogsScaleTwoGui, StaffPasteFromCtrlVAndTheEditorsDialogs) { StaffPasteFromCtrlVAndTheEditorsDialogs(); }

} // namespace
