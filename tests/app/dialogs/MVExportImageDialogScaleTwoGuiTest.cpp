// The image options dialog from an image export in the main window on GTK
// at scale 2.

#include "tests/app/dialogs/MVExportImageDialogGuiCases.h"

namespace {

using MVExportImageDialogScaleTwoGui = exportimagegui::MVExportImageDialogGui<2>;

TEST_F(MVExportImageDialogScaleTwoGui, ChooseAResolutionAndExport) { ChooseAResolutionAndExport(); }

} // namespace
