// The score settings window on GTK at scale 2.

#include "tests/app/dialogs/MVScoreSettingsGuiCases.h"

namespace {

using MVScoreSettingsScaleTwoGui = scoresettingsgui::MVScoreSettingsGui<2>;

TEST_F(MVScoreSettingsScaleTwoGui, EveryTabAndAStaveHeightUndoneFromTheMainWindow)
{
    EveryTabAndAStaveHeightUndoneFromTheMainWindow();
}

} // namespace
