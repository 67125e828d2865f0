// The tempo dialog, the voice-and-guitar score and the drum kit's name
// request in the real main window on GTK at scale 2.

#include "tests/app/mainwindow/MVMainDialogTempoGuiCases.h"

namespace {

using MVMainDialogTempoScaleTwoGui = tempogui::TempoGui<2>;

TEST_F(MVMainDialogTempoScaleTwoGui, TempoFromTheScoreMenuIsTypedAndDrawn) { TempoIsTypedAndDrawn(); }

TEST_F(MVMainDialogTempoScaleTwoGui, CtrlShiftTMakesTheVoiceAndGuitarScore) { CtrlShiftTMakesTheVoiceAndGuitarScore(); }

TEST_F(MVMainDialogTempoScaleTwoGui, ADuplicateDrumKitNameIsAskedAgain) { ADuplicateNameIsAskedAgain(); }

} // namespace
