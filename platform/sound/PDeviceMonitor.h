#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/PObject.h"
#include "platform/windows/PRunLoop.h"

// The classes of devices whose arrivals and removals are watched.
enum class PDeviceClass : int {
    USBDevice = 1,    // "usb" devices of type "usb_device"
    FireWireUnit = 2, // the units of "firewire" nodes
    SoundCard = 3,    // the "sound" cards ("card0"): MIDI keyboards among them
};

enum class PDeviceChange : int {
    Arrival = 1,
    Removal = 2,
};

// One device as its source saw it while it was attached: the texts stay
// readable after the device has gone.
class PDevice : public PObject {
public:
    PDevice(PDeviceClass deviceClass, const char* systemName, const char* productName);
    PDeviceClass GetClass() const { return m_class; }
    // The system's own name of the device ("1-2.4", "fw1.0").
    const char* GetSystemName() const { return m_systemName.c_str(); }
    // The name the device gives itself; empty when it gives none.
    const char* GetProductName() const { return m_productName.c_str(); }

private:
    PDeviceClass m_class;
    std::string m_systemName;
    std::string m_productName;
};

class PDeviceMonitor;

// The devices of one notification that wait to be taken, oldest first.
class PDeviceIterator : public PObject {
public:
    // The next device (one reference for the caller); null when none waits.
    PDevice* Next();
    uint64_t GetPendingCount() const { return m_pending.size(); }
    PDeviceClass GetClass() const { return m_class; }
    PDeviceChange GetChange() const { return m_change; }
    // Non-zero, and unique among the notifications of its monitor.
    uint32_t GetId() const { return m_id; }
    // False once taken off its monitor.
    bool IsRegistered() const { return m_monitor != nullptr; }

private:
    friend class PDeviceMonitor;
    using Callback = void (*)(void* context, PDeviceIterator* iterator);
    PDeviceIterator(PDeviceMonitor* monitor, PDeviceClass deviceClass, PDeviceChange change, uint32_t id,
                    Callback callback, void* context);
    void Push(PDevice* device);

    PDeviceMonitor* m_monitor; // null once removed
    PDeviceClass m_class;
    PDeviceChange m_change;
    uint32_t m_id;
    Callback m_callback;
    void* m_context;
    std::deque<PRef<PDevice>> m_pending;
};

// One port of device notifications: it watches its source's descriptor on
// a run loop and hands every arrival and removal to the notifications of
// that class and change. Loop thread only.
class PDeviceMonitor : public PObject {
public:
    using Callback = void (*)(void* context, PDeviceIterator* iterator);

    // Watches the descriptor on the loop; false when already watching or the
    // loop refuses the descriptor.
    bool AttachToRunLoop(PRunLoop& loop);
    void DetachFromRunLoop();
    bool IsAttached() const { return m_watch.Get() != nullptr; }

    // A notification (one reference for the caller) whose callback runs in
    // each turn that leaves devices waiting in it. An arrival notification
    // starts with the devices attached now, so that taking them once arms
    // it for later arrivals only; a removal notification starts empty. Null
    // when the devices cannot be listed.
    PDeviceIterator* AddNotification(PDeviceClass deviceClass, PDeviceChange change, Callback callback,
                                     void* context);
    // Its callback never runs again; what waited in it is dropped.
    void RemoveNotification(PDeviceIterator* iterator);

    // Reads what the source has to report and runs the callbacks: what the
    // loop does when the descriptor is readable.
    void HandleReadable();
    // Runs the callbacks of the notifications in which devices wait.
    void Deliver();

protected:
    // Take one device of a listing, or one change with its device; the
    // device is borrowed for the call.
    using DeviceSink = void (*)(PDevice* device, void* info);
    using ChangeSink = void (*)(PDeviceChange change, PDevice* device, void* info);

    PDeviceMonitor() = default;
    ~PDeviceMonitor() override;

    virtual int GetDescriptor() const = 0;
    // Hands the devices of the class attached now to the sink; false when
    // they cannot be listed.
    virtual bool ListDevices(PDeviceClass deviceClass, DeviceSink sink, void* info) = 0;
    // Empties the descriptor and hands what changed since the last call to
    // the sink, oldest first.
    virtual void ReadChanges(ChangeSink sink, void* info) = 0;

private:
    static void Readable(PDescriptorSource* source, int descriptor, void* context);
    // Hands what the source has to the notifications registered now; true
    // when any of them got a device.
    bool Distribute();

    PRef<PDescriptorSource> m_watch;
    PRef<PRunLoop> m_loop; // while attached
    bool m_deliveryPosted = false;
    std::vector<PRef<PDeviceIterator>> m_notifications;
    uint32_t m_nextId = 1;
};

// Where monitors come from: the system's devices, or a memory source.
class PDeviceSource : public PObject {
public:
    // A new monitor (one reference for the caller); null when this source's
    // device changes cannot be watched.
    virtual PDeviceMonitor* CreateMonitor() = 0;
};

// The system's USB and FireWire devices through udev: arrivals and removals
// as udev announces them once it has handled them.
class PUdevDeviceSource : public PDeviceSource {
public:
    PDeviceMonitor* CreateMonitor() override;
};

// Devices attached and removed by hand. Every change wakes the monitors'
// descriptors, so that it arrives on a later turn of their loops like the
// system's. Any thread may change the devices.
class PMemoryDeviceSource : public PDeviceSource {
public:
    // Attaches a device and returns its non-zero key.
    uint64_t AddDevice(PDeviceClass deviceClass, const char* systemName, const char* productName);
    // False when no device of that key is attached.
    bool RemoveDevice(uint64_t key);
    uint64_t GetMonitorCount() const;

    PDeviceMonitor* CreateMonitor() override;

    class Monitor;
    struct Attached {
        uint64_t key;
        PRef<PDevice> device;
    };

protected:
    ~PMemoryDeviceSource() override;

private:
    friend class Monitor;
    void Broadcast(PDeviceChange change, PDevice* device);

    mutable std::mutex m_lock;
    std::vector<Attached> m_devices;
    std::vector<Monitor*> m_monitors;
    uint64_t m_nextKey = 1;
};

// The source window code watches: the installed one, or else the system's.
PDeviceSource& PDeviceSourceGetCurrent();
// Installs a source (retained) and returns the one installed before (one
// reference for the caller, null for none); null brings back the system's.
PDeviceSource* PDeviceSourceInstall(PDeviceSource* source);

// Installs a source for the life of the object.
class PDeviceSourceInstallation {
public:
    explicit PDeviceSourceInstallation(PDeviceSource* source) : m_previous(PDeviceSourceInstall(source)) {}
    PDeviceSourceInstallation(const PDeviceSourceInstallation&) = delete;
    PDeviceSourceInstallation& operator=(const PDeviceSourceInstallation&) = delete;
    ~PDeviceSourceInstallation()
    {
        PDeviceSource* replaced = PDeviceSourceInstall(m_previous);
        if (replaced)
            replaced->Release();
        if (m_previous)
            m_previous->Release();
    }

private:
    PDeviceSource* m_previous;
};
