#include "mac/LMacWindow.h"

void LMacWindow::UninstallDeviceAddedAndRemoveEventHandler()
{
    // No notification port is ever made here: nothing to uninstall.
}
