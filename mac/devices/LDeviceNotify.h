#pragma once

#include <cstdint>

#include "library/core/LVector.h"
#include "platform/sound/PDeviceMonitor.h"

// The device classes a window can watch, by the names it registers them
// under.
extern const char* const kLDeviceClassUSB;      // "IOUSBHostDevice"
extern const char* const kLDeviceClassFireWire; // "IOFireWireUnit"
extern const char* const kLDeviceClassSound;    // "sound"

// The class of a class name; false for a name that matches no class.
bool LDeviceClassFromName(const char* name, PDeviceClass& deviceClass);

// A window's notification port: a monitor of the current device source,
// watched on the main loop, with every notification registered on it. Two
// classes are registered per direction; the port holds all of them, so
// that the uninstall releases every one.
class LDeviceNotifyRegistration {
public:
    // Null when the device changes cannot be watched.
    static LDeviceNotifyRegistration* Create();
    LDeviceNotifyRegistration(const LDeviceNotifyRegistration&) = delete;
    LDeviceNotifyRegistration& operator=(const LDeviceNotifyRegistration&) = delete;
    // Stops watching and releases the notifications: no callback follows.
    ~LDeviceNotifyRegistration();

    // A notification owned by the port; null when it cannot be registered.
    PDeviceIterator* AddNotification(PDeviceClass deviceClass, PDeviceChange change,
                                     PDeviceMonitor::Callback callback, void* context);
    uint64_t GetNotificationCount() const { return m_notifications.GetCount(); }

private:
    explicit LDeviceNotifyRegistration(PDeviceMonitor* monitor) : m_monitor(monitor) {}

    PDeviceMonitor* m_monitor;                 // one reference
    LVector<PDeviceIterator*> m_notifications; // one reference each
};
