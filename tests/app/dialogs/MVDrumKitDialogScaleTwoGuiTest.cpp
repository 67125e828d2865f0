// The drum kit window from its command in the main window on GTK at scale 2.

#include "tests/app/dialogs/MVDrumKitDialogGuiCases.h"

namespace {

using MVDrumKitDialogScaleTwoGui = drumgui::MVDrumKitDialogGui<2>;

TEST_F(MVDrumKitDialogScaleTwoGui, OpenedFromTheCommandAndCancelled) { OpenedFromTheCommandAndCancelled(); }

} // namespace
