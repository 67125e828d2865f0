// The score settings window on GTK at scale 2.

#include "tests/app/dialogs/MVScoreSettingsGuiCases.h"

namespace {

// 1440 x 900 points at scale 2, as at scale 1: the window fits as it would
// on such a screen.
const bool kLargeScreen = [] {
    LGtkPrivateServerFixture::ScreenGeometry() = "2880x1800x24";
    return true;
}();

using MVScoreSettingsScaleTwoGui = scoresettingsgui::MVScoreSettingsGui<2>;

TEST_F(MVScoreSettingsScaleTwoGui, EveryTabAndAStaveHeightUndoneFromTheMainWindow)
{
    EveryTabAndAStaveHeightUndoneFromTheMainWindow();
}

} // namespace
