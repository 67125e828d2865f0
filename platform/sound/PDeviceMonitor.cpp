/*
 * Tells clients which USB devices, FireWire units and sound cards come and go, from udev or from a
 * list kept in memory. A monitor exposes a descriptor that turns readable on a change; the run
 * loop then calls HandleReadable, where Distribute sorts the changes into the matching iterators
 * and Deliver calls back those with something pending. Clients take the devices out with Next. The
 * two monitor classes supply the descriptor, the list of attached devices and the reading of
 * changes. The monitor's own state has no lock, while the memory source guards its lists and its
 * monitors' queues with a mutex.
 */
#include "platform/sound/PDeviceMonitor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libudev.h>
#include <map>
#include <new>
#include <unistd.h>


// Null names are allowed and become empty strings.
PDevice::PDevice(PDeviceClass deviceClass, const char* systemName, const char* productName)
    : m_class(deviceClass), m_systemName(systemName ? systemName : ""), m_productName(productName ? productName : "")
{
}

PDeviceIterator::PDeviceIterator(PDeviceMonitor* monitor, PDeviceClass deviceClass, PDeviceChange change,
                                 uint32_t id, Callback callback, void* context)
    : m_monitor(monitor), m_class(deviceClass), m_change(change), m_id(id), m_callback(callback),
      m_context(context)
{
}

// Hands out the oldest pending device, or null when there is none. The device is retained before
// the entry is popped, as the entry may hold the last reference; the caller has to release what it
// gets.
PDevice* PDeviceIterator::Next()
{
    if (m_pending.empty())
        return nullptr;
    PDevice* device = m_pending.front().Get();
    device->Retain();
    m_pending.pop_front();
    return device;
}

void PDeviceIterator::Push(PDevice* device)
{
    PRef<PDevice> held;
    held.Set(device);
    m_pending.push_back(std::move(held));
}

// Iterators are reference-counted and may outlive the monitor, so their pointers back to it are
// cleared.
PDeviceMonitor::~PDeviceMonitor()
{
    DetachFromRunLoop();
    for (const PRef<PDeviceIterator>& notification : m_notifications)
        notification->m_monitor = nullptr;
}

// Fails when already attached or when the loop gives no source. The source gets a plain pointer to
// this monitor, so DetachFromRunLoop must invalidate it before the monitor is gone.
bool PDeviceMonitor::AttachToRunLoop(PRunLoop& loop)
{
    if (m_watch)
        return false;
    m_watch = PRef<PDescriptorSource>::Adopt(loop.AddDescriptorSource(GetDescriptor(), &Readable, this));
    if (m_watch)
        m_loop.Set(&loop);
    return bool(m_watch);
}

// A second call does nothing. The destructors rely on this: a derived class detaches before it
// closes its descriptor, and the base class then calls it again.
void PDeviceMonitor::DetachFromRunLoop()
{
    if (!m_watch)
        return;
    m_watch->Invalidate();
    m_watch.Reset();
    m_loop.Reset();
}

namespace {

// Holds a reference, so the monitor lives until the task has run. If it was detached in the
// meantime, Deliver returns without calling anyone.
class PDeviceDeliveryTask : public PRunLoopTask {
public:
    explicit PDeviceDeliveryTask(PDeviceMonitor* monitor) { m_monitor.Set(monitor); }
    void Run() override { m_monitor->Deliver(); }

private:
    PRef<PDeviceMonitor> m_monitor;
};

} // namespace

namespace {

struct PDeviceChangeRecord {
    PDeviceChange change;
    PRef<PDevice> device;
};

// A device that could not be made (memory ran out) is left out.
void PDeviceCollect(PDevice* device, void* info)
{
    if (!device)
        return;
    PRef<PDevice> held;
    held.Set(device);
    static_cast<std::vector<PRef<PDevice>>*>(info)->push_back(std::move(held));
}

void PDeviceCollectChange(PDeviceChange change, PDevice* device, void* info)
{
    if (!device)
        return;
    PRef<PDevice> held;
    held.Set(device);
    static_cast<std::vector<PDeviceChangeRecord>*>(info)->push_back({change, std::move(held)});
}

// For listings made for their side effect, which is filling the udev monitor's table of known
// devices.
void PDeviceIgnore(PDevice*, void*) {}

} // namespace

PDeviceIterator* PDeviceMonitor::AddNotification(PDeviceClass deviceClass, PDeviceChange change,
                                                 Callback callback, void* context)
{
    // What changed before the registration belongs to the notifications
    // there were then; the new one starts from the devices attached now.
    if (Distribute() && m_loop && !m_deliveryPosted) {
        // Distribute has emptied the descriptor, so the loop may not wake for what it just pushed
        // to the older iterators; a posted task calls them instead. It is posted rather than run
        // here so that no callback happens inside this call.
        PRef<PRunLoopTask> task = PRef<PRunLoopTask>::Adopt(new (std::nothrow) PDeviceDeliveryTask(this));
        m_deliveryPosted = task && m_loop->Post(task.Get(), PRunLoopPostDelayed);
    }

    std::vector<PRef<PDevice>> present;
    // An arrival iterator starts filled with the devices present, while a removal iterator starts
    // empty. A failed listing returns before anything is registered.
    if (change == PDeviceChange::Arrival && !ListDevices(deviceClass, PDeviceCollect, &present))
        return nullptr;
    PDeviceIterator* iterator =
        new (std::nothrow) PDeviceIterator(this, deviceClass, change, m_nextId, callback, context);
    if (!iterator)
        return nullptr;
    // Ids stay non-zero when they wrap.
    m_nextId = m_nextId == UINT32_MAX ? 1 : m_nextId + 1;
    for (const PRef<PDevice>& device : present)
        iterator->Push(device.Get());
    PRef<PDeviceIterator> held;
    held.Set(iterator);
    m_notifications.push_back(std::move(held));
    return iterator;
}

// Ignores null and iterators of another monitor or already removed. The iterator is changed before
// the erase, because the list may hold its last reference. With its monitor pointer cleared, a
// Deliver in progress skips it.
void PDeviceMonitor::RemoveNotification(PDeviceIterator* iterator)
{
    if (!iterator || iterator->m_monitor != this)
        return;
    iterator->m_monitor = nullptr;
    iterator->m_pending.clear();
    for (auto it = m_notifications.begin(); it != m_notifications.end(); ++it) {
        if (it->Get() == iterator) {
            m_notifications.erase(it);
            break;
        }
    }
}

// Reads the waiting changes first and then gives each one to the iterators that match both its
// kind and its device class. The result is true when at least one iterator received something.
bool PDeviceMonitor::Distribute()
{
    std::vector<PDeviceChangeRecord> changes;
    ReadChanges(PDeviceCollectChange, &changes);
    bool pushed = false;
    for (const PDeviceChangeRecord& change : changes) {
        for (const PRef<PDeviceIterator>& notification : m_notifications) {
            if (notification->m_change == change.change && notification->m_class == change.device->GetClass()) {
                notification->Push(change.device.Get());
                pushed = true;
            }
        }
    }
    return pushed;
}

// Delivery does not depend on what Distribute returns, as devices may still be pending from an
// earlier turn.
void PDeviceMonitor::HandleReadable()
{
    Distribute();
    Deliver();
}

void PDeviceMonitor::Deliver()
{
    // Cleared before the callbacks, so that one which adds a notification can post a new delivery.
    m_deliveryPosted = false;
    if (!m_watch)
        return;
    // A callback may remove notifications or let go of the monitor itself.
    PRef<PDeviceMonitor> keep;
    keep.Set(this);
    // The callbacks run over a copy, since they may change the list. The test before each call
    // skips iterators that an earlier callback removed or emptied. An iterator left with pending
    // devices is called again at the next delivery.
    const std::vector<PRef<PDeviceIterator>> notifications = m_notifications;
    for (const PRef<PDeviceIterator>& notification : notifications)
        if (notification->m_monitor == this && !notification->m_pending.empty() && notification->m_callback)
            notification->m_callback(notification->m_context, notification.Get());
}

void PDeviceMonitor::Readable(PDescriptorSource*, int, void* context)
{
    static_cast<PDeviceMonitor*>(context)->HandleReadable();
}

// udev ------------------------------------------------------------------

namespace {

// Changes taken from the socket in one turn; the rest keeps the descriptor
// readable for the next, so that a flood cannot hold the loop.
constexpr int kUdevChangesPerTurn = 256;

// Maps a udev device to a class and returns false for nodes of no interest; deviceClass means
// something only when the result is true.
bool PUdevClassify(udev_device* device, PDeviceClass& deviceClass)
{
    const char* subsystem = udev_device_get_subsystem(device);
    if (!subsystem)
        return false;
    if (std::strcmp(subsystem, "usb") == 0) {
        const char* type = udev_device_get_devtype(device);
        deviceClass = PDeviceClass::USBDevice;
        return type && std::strcmp(type, "usb_device") == 0;
    }
    if (std::strcmp(subsystem, "firewire") == 0) {
        // The kernel names units "fw<node>.<index>"; a node has no index.
        const char* name = udev_device_get_sysname(device);
        deviceClass = PDeviceClass::FireWireUnit;
        // A name such as "fw1.0" is a unit and passes, "fw1" is a node and does not.
        return name && std::strchr(name, '.');
    }
    if (std::strcmp(subsystem, "sound") == 0) {
        // One change per card, not one for each of its control, PCM and
        // MIDI nodes.
        const char* name = udev_device_get_sysname(device);
        deviceClass = PDeviceClass::SoundCard;
        // "card0" passes, "controlC0" does not.
        return name && std::strncmp(name, "card", 4) == 0;
    }
    return false;
}

// May return null when the attribute is missing. The string belongs to the udev device, so it has
// to be used before that device is released.
const char* PUdevProductName(udev_device* device, PDeviceClass deviceClass)
{
    if (deviceClass == PDeviceClass::USBDevice)
        return udev_device_get_sysattr_value(device, "product");
    if (deviceClass == PDeviceClass::SoundCard)
        return udev_device_get_sysattr_value(device, "id");
    // A unit's directory may carry its own model name; else its node's.
    const char* name = udev_device_get_sysattr_value(device, "model_name");
    if (!name || !*name) {
        udev_device* node = udev_device_get_parent(device); // owned by the device
        name = node ? udev_device_get_sysattr_value(node, "model_name") : nullptr;
    }
    return name;
}

class PUdevMonitor : public PDeviceMonitor {
public:
    static PUdevMonitor* Create()
    {
        udev* context = udev_new();
        if (!context)
            return nullptr;
        // The "udev" source reports an event after udev has processed it, not straight from the
        // kernel.
        udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
        if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", "usb_device") < 0 ||
            udev_monitor_filter_add_match_subsystem_devtype(monitor, "firewire", nullptr) < 0 ||
            udev_monitor_filter_add_match_subsystem_devtype(monitor, "sound", nullptr) < 0 ||
            udev_monitor_enable_receiving(monitor) < 0 || udev_monitor_get_fd(monitor) < 0) {
            if (monitor)
                udev_monitor_unref(monitor);
            udev_unref(context);
            return nullptr;
        }
        // Reads return at once when nothing waits.
        const int fd = udev_monitor_get_fd(monitor);
        const int flags = fcntl(fd, F_GETFL);
        if (flags >= 0 && !(flags & O_NONBLOCK))
            fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        PUdevMonitor* result = new (std::nothrow) PUdevMonitor(context, monitor);
        // Until the constructor has taken them over, both udev handles have to be released by
        // hand.
        if (!result) {
            udev_monitor_unref(monitor);
            udev_unref(context);
            return nullptr;
        }
        // Names of the devices attached now, for their removals.
        result->ListDevices(PDeviceClass::USBDevice, PDeviceIgnore, nullptr);
        result->ListDevices(PDeviceClass::FireWireUnit, PDeviceIgnore, nullptr);
        result->ListDevices(PDeviceClass::SoundCard, PDeviceIgnore, nullptr);
        return result;
    }

protected:
    ~PUdevMonitor() override
    {
        // Detached first, because releasing the udev monitor closes the descriptor the loop
        // watches.
        DetachFromRunLoop();
        udev_monitor_unref(m_monitor);
        udev_unref(m_udev);
    }

    int GetDescriptor() const override { return udev_monitor_get_fd(m_monitor); }

    bool ListDevices(PDeviceClass deviceClass, DeviceSink sink, void* info) override
    {
        udev_enumerate* enumerate = udev_enumerate_new(m_udev);
        if (!enumerate)
            return false;
        // The subsystem match is wider than the class: "sound" also yields control and PCM nodes,
        // hence the classification of each entry below.
        const char* subsystem = deviceClass == PDeviceClass::USBDevice      ? "usb"
                                : deviceClass == PDeviceClass::SoundCard ? "sound"
                                                                         : "firewire";
        if (udev_enumerate_add_match_subsystem(enumerate, subsystem) < 0 ||
            udev_enumerate_scan_devices(enumerate) < 0) {
            udev_enumerate_unref(enumerate);
            return false;
        }
        udev_list_entry* entry;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
        {
            udev_device* device = udev_device_new_from_syspath(m_udev, udev_list_entry_get_name(entry));
            if (!device)
                continue; // gone since the scan
            PDeviceClass found;
            // The reference from Remember lasts until the sink returns, so a sink that wants the
            // device longer must retain it. It is null when memory ran out.
            if (PUdevClassify(device, found) && found == deviceClass)
                sink(Remember(device, found).Get(), info);
            udev_device_unref(device);
        }
        udev_enumerate_unref(enumerate);
        return true;
    }

    void ReadChanges(ChangeSink sink, void* info) override
    {
        // Ends early once nothing waits, which needs the non-blocking descriptor set up in Create.
        // Actions other than "add" and "remove" are read and dropped.
        for (int i = 0; i < kUdevChangesPerTurn; ++i) {
            udev_device* device = udev_monitor_receive_device(m_monitor);
            if (!device)
                break;
            const char* action = udev_device_get_action(device);
            PDeviceClass deviceClass;
            if (action && PUdevClassify(device, deviceClass)) {
                if (std::strcmp(action, "add") == 0)
                    sink(PDeviceChange::Arrival, Remember(device, deviceClass).Get(), info);
                else if (std::strcmp(action, "remove") == 0)
                    sink(PDeviceChange::Removal, Forget(device, deviceClass).Get(), info);
            }
            udev_device_unref(device);
        }
    }

private:
    PUdevMonitor(udev* context, udev_monitor* monitor) : m_udev(context), m_monitor(monitor) {}

    PRef<PDevice> Remember(udev_device* device, PDeviceClass deviceClass)
    {
        PRef<PDevice> made = PRef<PDevice>::Adopt(new (std::nothrow) PDevice(
            deviceClass, udev_device_get_sysname(device), PUdevProductName(device, deviceClass)));
        const char* path = udev_device_get_syspath(device);
        // A path seen before gets the newer device in place of the old one, so listing the same
        // device again adds no entry.
        if (made && path)
            m_known[path] = made;
        return made;
    }

    // A removed device's attributes are gone: its name is the one read while
    // it was attached.
    PRef<PDevice> Forget(udev_device* device, PDeviceClass deviceClass)
    {
        const char* path = udev_device_get_syspath(device);
        if (path) {
            auto it = m_known.find(path);
            if (it != m_known.end()) {
                // The reference is moved out before the erase, which would otherwise drop the
                // table's hold on the device.
                PRef<PDevice> known = std::move(it->second);
                m_known.erase(it);
                return known;
            }
        }
        // A device that was not in the table is still reported, with its system name and no
        // product name.
        return PRef<PDevice>::Adopt(new (std::nothrow) PDevice(deviceClass, udev_device_get_sysname(device), nullptr));
    }

    udev* m_udev;
    udev_monitor* m_monitor;
    std::map<std::string, PRef<PDevice>> m_known; // by system path
};

} // namespace

PDeviceMonitor* PUdevDeviceSource::CreateMonitor()
{
    return PUdevMonitor::Create();
}

// Memory source ---------------------------------------------------------

class PMemoryDeviceSource::Monitor : public PDeviceMonitor {
public:
    static Monitor* Create(PMemoryDeviceSource* source)
    {
        int fds[2];
        // The pipe only serves to wake the run loop; the changes travel in m_queued. Both ends are
        // non-blocking, so ReadChanges can read until it is empty and Queue cannot stall on a full
        // pipe while the source's lock is held.
        if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
            return nullptr;
        Monitor* monitor = new (std::nothrow) Monitor(source, fds);
        if (!monitor) {
            close(fds[0]);
            close(fds[1]);
        }
        return monitor;
    }

    // Under the source's lock.
    void Queue(PDeviceChange change, PDevice* device)
    {
        PRef<PDevice> held;
        held.Set(device);
        m_queued.push_back({change, std::move(held)});
        // A full pipe is readable already.
        const char byte = 1;
        // Retried only when a signal interrupted the write.
        while (write(m_pipe[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }

protected:
    ~Monitor() override
    {
        // The order matters: the loop stops watching, then the source forgets this monitor under
        // its lock so that Broadcast can no longer reach it, and the pipe is closed last. m_source
        // keeps the source and its lock alive throughout.
        DetachFromRunLoop();
        {
            std::lock_guard<std::mutex> guard(m_source->m_lock);
            auto& monitors = m_source->m_monitors;
            for (auto it = monitors.begin(); it != monitors.end(); ++it) {
                if (*it == this) {
                    monitors.erase(it);
                    break;
                }
            }
        }
        close(m_pipe[0]);
        close(m_pipe[1]);
    }

    int GetDescriptor() const override { return m_pipe[0]; }

    bool ListDevices(PDeviceClass deviceClass, DeviceSink sink, void* info) override
    {
        // Handed out after the lock is let go: a sink may do what it likes.
        std::vector<PRef<PDevice>> devices;
        {
            std::lock_guard<std::mutex> guard(m_source->m_lock);
            for (const Attached& attached : m_source->m_devices)
                if (attached.device->GetClass() == deviceClass)
                    devices.push_back(attached.device);
        }
        for (const PRef<PDevice>& device : devices)
            sink(device.Get(), info);
        return true;
    }

    void ReadChanges(ChangeSink sink, void* info) override
    {
        char bytes[64];
        // The pipe is emptied before the queue is taken. A change queued between the two steps
        // then costs at most a wake-up that finds nothing; the other way round, its byte could be
        // swallowed and the change left waiting.
        while (read(m_pipe[0], bytes, sizeof bytes) > 0) {
        }
        std::vector<PDeviceChangeRecord> changes;
        {
            std::lock_guard<std::mutex> guard(m_source->m_lock);
            // Swapping keeps the lock short, and the sinks run after it is released.
            changes.swap(m_queued);
        }
        for (const PDeviceChangeRecord& change : changes)
            sink(change.change, change.device.Get(), info);
    }

private:
    Monitor(PMemoryDeviceSource* source, const int fds[2])
    {
        m_source.Set(source);
        m_pipe[0] = fds[0];
        m_pipe[1] = fds[1];
    }

    PRef<PMemoryDeviceSource> m_source;
    int m_pipe[2];
    std::vector<PDeviceChangeRecord> m_queued; // under the source's lock
};

PMemoryDeviceSource::~PMemoryDeviceSource() = default;

uint64_t PMemoryDeviceSource::AddDevice(PDeviceClass deviceClass, const char* systemName, const char* productName)
{
    PRef<PDevice> device = PRef<PDevice>::Adopt(new (std::nothrow) PDevice(deviceClass, systemName, productName));
    // One lock spans the list and the broadcast, so that changes reach the monitors in the order
    // the list went through them.
    std::lock_guard<std::mutex> guard(m_lock);
    const uint64_t key = m_nextKey++;
    m_devices.push_back({key, device});
    Broadcast(PDeviceChange::Arrival, device.Get());
    return key;
}

bool PMemoryDeviceSource::RemoveDevice(uint64_t key)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_devices.begin(); it != m_devices.end(); ++it) {
        if (it->key == key) {
            // Keeps the device alive past the erase for the broadcast. An unknown or already
            // removed key falls through to false.
            PRef<PDevice> device = std::move(it->device);
            m_devices.erase(it);
            Broadcast(PDeviceChange::Removal, device.Get());
            return true;
        }
    }
    return false;
}

uint64_t PMemoryDeviceSource::GetMonitorCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_monitors.size();
}

// The caller must hold m_lock, which guards both the list of monitors and their queues; taking it
// again here would deadlock.
void PMemoryDeviceSource::Broadcast(PDeviceChange change, PDevice* device)
{
    for (Monitor* monitor : m_monitors)
        monitor->Queue(change, device);
}

PDeviceMonitor* PMemoryDeviceSource::CreateMonitor()
{
    Monitor* monitor = Monitor::Create(this);
    if (!monitor)
        return nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    // A plain pointer with no reference, so the list does not keep a monitor alive; the monitor's
    // destructor takes it out again.
    m_monitors.push_back(monitor);
    return monitor;
}

// The current source -------------------------------------------------------

namespace {

std::mutex gDeviceSourceLock;
PDeviceSource* gDeviceSource = nullptr; // one reference

} // namespace

// An installed source takes precedence. The udev source is made on the first call that finds none
// installed, and the language makes that initialization happen once even with several threads.
PDeviceSource& PDeviceSourceGetCurrent()
{
    {
        std::lock_guard<std::mutex> guard(gDeviceSourceLock);
        if (gDeviceSource)
            return *gDeviceSource;
    }
    // Made once and never destroyed, like the default run loop.
    static PDeviceSource* const system = new PUdevDeviceSource();
    return *system;
}

// Null goes back to the system source. The new source is retained for the global, and the
// reference the global held on the previous one passes to the caller, who has to release it.
PDeviceSource* PDeviceSourceInstall(PDeviceSource* source)
{
    if (source)
        source->Retain();
    std::lock_guard<std::mutex> guard(gDeviceSourceLock);
    PDeviceSource* previous = gDeviceSource;
    gDeviceSource = source;
    return previous;
}
