// The text windows from their callers in the main window on GTK at scale 2.

#include "tests/app/dialogs/MVTextDialogsGuiCases.h"

namespace {

using MVTextDialogsScaleTwoGui = textgui::MVTextDialogsGui<2>;

TEST_F(MVTextDialogsScaleTwoGui, EachTextWindowFromItsCaller) { EachTextWindowFromItsCaller(); }

} // namespace
