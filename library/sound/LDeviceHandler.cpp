/*
 * Hands the window its command for added devices, then its command for removed ones.
 */
#include "library/sound/LDeviceHandler.h"

#include "mac/windows/LMacWindow.h"

void LDeviceHandler::HandleDeviceAddedOrRemoved(LWindow& window, int addedCommand, int removedCommand,
                                                const char*)
{
    window.HandleDevicesAdded(addedCommand);
    window.HandleDevicesRemoved(removedCommand);
}
