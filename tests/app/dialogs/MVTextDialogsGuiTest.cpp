// The text windows from their callers in the main window on GTK at scale 1.

#include "tests/app/dialogs/MVTextDialogsGuiCases.h"

namespace {

using MVTextDialogsGui = textgui::MVTextDialogsGui<1>;

TEST_F(MVTextDialogsGui, EachTextWindowFromItsCaller) { EachTextWindowFromItsCaller(); }

} // namespace
