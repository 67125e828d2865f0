// The shell's modal windows over the main window at GDK scale 1.
#include "tests/app/mainwindow/ShellDialogsGuiCases.h"

namespace {

using ShellDialogsScaleOne = shellgui::ShellDialogsGui<1>;

// One test: the process has one GTK backend at a time.
TEST_F(ShellDialogsScaleOne, ImportProgressAlertAndLowDiskSpaceByKeys)
{
    ImportStoppedByEscape();
    AlertAnsweredByKeys();
    LowDiskSpaceTryAgain();
}

} // namespace
