// The shell's modal windows over the main window at GDK scale 2.
#include "tests/app/mainwindow/ShellDialogsGuiCases.h"

namespace {

using ShellDialogsScaleTwo = shellgui::ShellDialogsGui<2>;

// One test: the process has one GTK backend at a time.
TEST_F(ShellDialogsScaleTwo, ImportProgressAlertAndLowDiskSpaceByKeys)
{
    ImportStoppedByEscape();
    AlertAnsweredByKeys();
    LowDiskSpaceTryAgain();
}

} // namespace
