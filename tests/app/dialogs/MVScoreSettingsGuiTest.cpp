// The score settings window on GTK at scale 1.

#include "tests/app/dialogs/MVScoreSettingsGuiCases.h"

namespace {

using MVScoreSettingsGui = scoresettingsgui::MVScoreSettingsGui<1>;

TEST_F(MVScoreSettingsGui, EveryTabAndAStaveHeightUndoneFromTheMainWindow)
{
    EveryTabAndAStaveHeightUndoneFromTheMainWindow();
}

} // namespace
