// The drum kit window from its command in the main window on GTK at scale 1.

#include "tests/app/dialogs/MVDrumKitDialogGuiCases.h"

namespace {

using MVDrumKitDialogGui = drumgui::MVDrumKitDialogGui<1>;

TEST_F(MVDrumKitDialogGui, OpenedFromTheCommandAndCancelled) { OpenedFromTheCommandAndCancelled(); }

} // namespace
