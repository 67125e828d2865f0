#pragma once

class LMacWindow;
using LWindow = LMacWindow;

// Tells a window, by commands, when devices are plugged in or removed.
class LDeviceHandler {
public:
    // The interface name is not used: every USB, FireWire and sound-card
    // change counts.
    static void HandleDeviceAddedOrRemoved(LWindow& window, int addedCommand, int removedCommand,
                                           const char* interfaceName);
};
