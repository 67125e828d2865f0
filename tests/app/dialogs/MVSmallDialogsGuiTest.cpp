// The small dialogs from their callers in the main window on GTK at scale 1.

#include "tests/app/dialogs/MVSmallDialogsGuiCases.h"

namespace {

using MVSmallDialogsGui = smallgui::MVSmallDialogsGui<1>;

TEST_F(MVSmallDialogsGui, StaffPasteFromCtrlVAndTheEditorsDialogs) { StaffPasteFromCtrlVAndTheEditorsDialogs(); }

} // namespace
