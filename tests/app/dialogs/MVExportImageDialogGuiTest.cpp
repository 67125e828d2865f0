// The image options dialog from an image export in the main window on GTK
// at scale 1.

#include "tests/app/dialogs/MVExportImageDialogGuiCases.h"

namespace {

using MVExportImageDialogGui = exportimagegui::MVExportImageDialogGui<1>;

TEST_F(MVExportImageDialogGui, ChooseAResolutionAndExport) { ChooseAResolutionAndExport(); }

} // namespace
