// The tempo dialog, the voice-and-guitar score and the drum kit's name
// request in the real main window on GTK at scale 1.

#include "tests/app/mainwindow/MVMainDialogTempoGuiCases.h"

namespace {

using MVMainDialogTempoGui = tempogui::TempoGui<1>;

TEST_F(MVMainDialogTempoGui, TempoFromTheScoreMenuIsTypedAndDrawn) { TempoIsTypedAndDrawn(); }

TEST_F(MVMainDialogTempoGui, CtrlShiftTMakesTheVoiceAndGuitarScore) { CtrlShiftTMakesTheVoiceAndGuitarScore(); }

TEST_F(MVMainDialogTempoGui, ADuplicateDrumKitNameIsAskedAgain) { ADuplicateNameIsAskedAgain(); }

} // namespace
