// The floating and docked on-screen keyboards of the main window on GTK at
// scale 1.

#include "tests/app/mainwindow/MVMainDialogKeyboardGuiCases.h"

namespace {

using MVMainDialogKeyboardGui = keyboardgui::MVMainDialogKeyboardGui<1>;

TEST_F(MVMainDialogKeyboardGui, FloatedPlayedDockedFloatedAndClosed) { FloatPlayDockFloatClose(); }

TEST_F(MVMainDialogKeyboardGui, ThePartsKeyAndClosingWithEverythingOpen) { PartsKeyAndClosingWithEverythingOpen(); }

} // namespace
