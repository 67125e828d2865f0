/*
 * Tells a window, by a command and a list of names, when USB, FireWire or sound devices come or
 * go. HandleDevicesAdded and HandleDevicesRemoved create the notification port on demand, register
 * the three classes and store the command on the root view. A change then reaches EvDeviceAdded or
 * EvDeviceRemoved, which share one delivery routine that reads the command back.
 * UninstallDeviceAddedAndRemoveEventHandler ends both directions at once, since they use the same
 * port.
 */
#include "mac/devices/LDeviceNotify.h"

#include <cstring>

#include "library/core/LStringList.h"
#include "library/core/LSystem.h"
#include "mac/windows/LAssociatedKeys.h"
#include "mac/windows/LMacWindow.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PView.h"

const char* const kLDeviceClassUSB = "IOUSBHostDevice";
const char* const kLDeviceClassFireWire = "IOFireWireUnit";
const char* const kLDeviceClassSound = "sound";

// On false, deviceClass is left as it was, so callers must test the result before using it.
bool LDeviceClassFromName(const char* name, PDeviceClass& deviceClass)
{
    if (!name)
        return false;
    if (std::strcmp(name, kLDeviceClassUSB) == 0) {
        deviceClass = PDeviceClass::USBDevice;
        return true;
    }
    if (std::strcmp(name, kLDeviceClassFireWire) == 0) {
        deviceClass = PDeviceClass::FireWireUnit;
        return true;
    }
    if (std::strcmp(name, kLDeviceClassSound) == 0) {
        deviceClass = PDeviceClass::SoundCard;
        return true;
    }
    return false;
}

LDeviceNotifyRegistration* LDeviceNotifyRegistration::Create()
{
    PDeviceMonitor* monitor = PDeviceSourceGetCurrent().CreateMonitor();
    if (!monitor)
        return nullptr;
    if (!monitor->AttachToRunLoop(PRunLoopGetMain())) {
        // No registration object owns the monitor yet, so its reference is given back here.
        monitor->Release();
        return nullptr;
    }
    return new LDeviceNotifyRegistration(monitor);
}

LDeviceNotifyRegistration::~LDeviceNotifyRegistration()
{
    // Detaching comes first so that no callback runs while the notifications are taken apart; the
    // monitor goes last because removing them needs it.
    m_monitor->DetachFromRunLoop();
    for (PDeviceIterator* notification : m_notifications) {
        m_monitor->RemoveNotification(notification);
        notification->Release();
    }
    m_monitor->Release();
}

PDeviceIterator* LDeviceNotifyRegistration::AddNotification(PDeviceClass deviceClass, PDeviceChange change,
                                                            PDeviceMonitor::Callback callback, void* context)
{
    PDeviceIterator* notification = m_monitor->AddNotification(deviceClass, change, callback, context);
    if (!notification)
        return nullptr;
    // A notification missing from the list would escape the destructor, so a failed Add undoes the
    // registration.
    if (!m_notifications.Add(notification)) {
        m_monitor->RemoveNotification(notification);
        notification->Release();
        return nullptr;
    }
    return notification;
}

namespace {

// Takes every device waiting in the notification; a window that counts
// gets the command of the direction, then the names.
void LDeviceNotifyDeliver(void* context, PDeviceIterator* iterator, const char* commandKey, bool added)
{
    LMacWindow* window = static_cast<LMacWindow*>(context);
    // The window is null when a registration is being armed; the devices are then taken without
    // being reported.
    const bool counts = window && window->IsWindowValid();
    LStringListTemplate<char> names;
    // The iterator is emptied even when no window counts, and each device taken is released.
    while (PDevice* device = iterator->Next()) {
        if (counts) {
            char name[260];
            LGetDeviceName(name, device);
            if (name[0])
                names.Add(name);
        }
        device->Release();
    }
    if (!counts)
        return;
    // Zero stands for no command, so until one is stored neither the command nor the names are
    // delivered.
    const int command = int(window->GetRootView()->GetAssociatedNumber(commandKey, 0));
    if (!command)
        return;
    window->SendCommand(command);
    if (added)
        window->EvDevicesAdded(names);
    else
        window->EvDevicesRemoved(names);
}

} // namespace

void LMacWindow::EvDeviceAdded(void* window, PDeviceIterator* iterator)
{
    LDeviceNotifyDeliver(window, iterator, kLHandleCommandWindowDevicesAdded, true);
}

void LMacWindow::EvDeviceRemoved(void* window, PDeviceIterator* iterator)
{
    LDeviceNotifyDeliver(window, iterator, kLHandleCommandWindowDevicesRemoved, false);
}

bool LMacWindow::CreateDeviceChangedNotifyPort()
{
    if (!m_deviceNotify)
        m_deviceNotify = LDeviceNotifyRegistration::Create();
    return m_deviceNotify != nullptr;
}

void LMacWindow::HandleDevicesAdded(int command)
{
    // The result is not needed here, since the overload by class name checks the port itself.
    CreateDeviceChangedNotifyPort();
    // MIDI keyboards come and go as sound cards as well.
    if (HandleDevicesAdded(kLDeviceClassUSB) && HandleDevicesAdded(kLDeviceClassFireWire) &&
        HandleDevicesAdded(kLDeviceClassSound) && m_rootView)
        m_rootView->SetAssociatedNumber(kLHandleCommandWindowDevicesAdded, command);
}

void LMacWindow::HandleDevicesRemoved(int command)
{
    CreateDeviceChangedNotifyPort();
    // The chain stops at the first class that fails, and the command is stored only when all three
    // are registered.
    if (HandleDevicesRemoved(kLDeviceClassUSB) && HandleDevicesRemoved(kLDeviceClassFireWire) &&
        HandleDevicesRemoved(kLDeviceClassSound) && m_rootView)
        m_rootView->SetAssociatedNumber(kLHandleCommandWindowDevicesRemoved, command);
}

bool LMacWindow::HandleDevicesAdded(const char* className)
{
    PDeviceClass deviceClass;
    if (!LDeviceClassFromName(className, deviceClass) || !m_deviceNotify)
        return false;
    // The window's bare address is the callback context, so the port has to be gone before the
    // window is.
    PDeviceIterator* arrivals =
        m_deviceNotify->AddNotification(deviceClass, PDeviceChange::Arrival, &EvDeviceAdded, this);
    if (!arrivals)
        return false;
    // Each class overwrites this id, so it names the latest one; the port, not this field, owns
    // the notifications.
    m_deviceArrivalIterator = arrivals->GetId();
    // Taking the devices attached now arms the notification for later
    // arrivals; they are not reported.
    EvDeviceAdded(nullptr, arrivals);
    return true;
}

bool LMacWindow::HandleDevicesRemoved(const char* className)
{
    PDeviceClass deviceClass;
    // The name is checked first, so an unknown class does not create a port.
    if (!LDeviceClassFromName(className, deviceClass) || !CreateDeviceChangedNotifyPort())
        return false;
    PDeviceIterator* removals =
        m_deviceNotify->AddNotification(deviceClass, PDeviceChange::Removal, &EvDeviceRemoved, this);
    if (!removals)
        return false;
    m_deviceRemovalIterator = removals->GetId();
    // Empties the iterator with a null window, as for arrivals, so nothing is reported yet.
    EvDeviceRemoved(nullptr, removals);
    return true;
}

void LMacWindow::UninstallDeviceAddedAndRemoveEventHandler()
{
    delete m_deviceNotify;
    // Cleared so that CreateDeviceChangedNotifyPort makes a new port next time and a second
    // uninstall does nothing.
    m_deviceNotify = nullptr;
    m_deviceArrivalIterator = 0;
    m_deviceRemovalIterator = 0;
}
