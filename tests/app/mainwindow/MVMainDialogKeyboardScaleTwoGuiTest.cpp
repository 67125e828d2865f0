// The floating and docked on-screen keyboards of the main window on GTK at
// scale 2.

#include "tests/app/mainwindow/MVMainDialogKeyboardGuiCases.h"

namespace {

using MVMainDialogKeyboardScaleTwoGui = keyboardgui::MVMainDialogKeyboardGui<2>;

TEST_F(MVMainDialogKeyboardScaleTwoGui, FloatedPlayedDockedFloatedAndClosed) { FloatPlayDockFloatClose(); }

TEST_F(MVMainDialogKeyboardScaleTwoGui, ThePartsKeyAndClosingWithEverythingOpen)
{
    PartsKeyAndClosingWithEverythingOpen();
}

} // namespace
