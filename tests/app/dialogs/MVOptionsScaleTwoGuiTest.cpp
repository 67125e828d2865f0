// The options sheet and the key macro editor in the real main window on
// GTK at scale 2.

#include "tests/app/dialogs/MVOptionsGuiCases.h"

namespace {

using MVOptionsScaleTwoGui = optionsgui::OptionsGui<2>;

TEST_F(MVOptionsScaleTwoGui, EachPageOfTheSheetShows) { EachPageShows(); }

TEST_F(MVOptionsScaleTwoGui, AMacroBoundToAKeyRunsWhenPressed) { AMacroBoundToAKeyRuns(); }

} // namespace
