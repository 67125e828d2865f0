// The options sheet and the key macro editor in the real main window on
// GTK at scale 1.

#include "tests/app/dialogs/MVOptionsGuiCases.h"

namespace {

using MVOptionsGui = optionsgui::OptionsGui<1>;

TEST_F(MVOptionsGui, EachPageOfTheSheetShows) { EachPageShows(); }

TEST_F(MVOptionsGui, AMacroBoundToAKeyRunsWhenPressed) { AMacroBoundToAKeyRuns(); }

} // namespace
