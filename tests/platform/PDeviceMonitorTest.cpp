/*
 * Drives device notifications through a memory source, a monitor and a run loop, then tries the
 * udev source on the running system. A change made at the source waits until the loop turns; then
 * the callback of each matching notification runs and pulls the devices from its iterator. The
 * monitor has to be attached to the loop for this. An arrival notification starts out holding the
 * devices already present, so tests that care only about later changes drain it first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "platform/core/PClock.h"
#include "platform/sound/PDeviceMonitor.h"
#include "platform/windows/PRunLoop.h"

namespace {

// What one notification's callback saw, turn by turn.
struct Recorder {
    std::vector<std::vector<std::string>> calls; // system:product per device
    // When false the callback takes nothing, and its devices stay waiting in the iterator.
    bool drain = true;
    // Runs last, after the call has been recorded, so it may remove notifications or drop the
    // monitor.
    std::function<void(PDeviceIterator*)> after;

    // Static, to fit a plain function pointer with a context. The context is the Recorder itself,
    // which therefore has to live as long as callbacks can come.
    static void Callback(void* context, PDeviceIterator* iterator)
    {
        Recorder* self = static_cast<Recorder*>(context);
        std::vector<std::string> devices;
        while (self->drain) {
            PDevice* device = iterator->Next();
            if (!device)
                break;
            devices.push_back(std::string(device->GetSystemName()) + ":" + device->GetProductName());
            // Next hands over a reference, so the device is released once its names have been
            // copied.
            device->Release();
        }
        // Recorded even when no device was taken, so the number of entries is the number of
        // callbacks.
        self->calls.push_back(devices);
        if (self->after)
            self->after(iterator);
    }
};

// Empties an iterator outside of a callback and keeps only the system names. Used to take away the
// devices present at registration.
std::vector<std::string> Drain(PDeviceIterator* iterator)
{
    std::vector<std::string> names;
    while (PDevice* device = iterator->Next()) {
        names.push_back(device->GetSystemName());
        device->Release();
    }
    return names;
}

using Calls = std::vector<std::vector<std::string>>;
using Names = std::vector<std::string>;

class PDeviceMonitorTest : public ::testing::Test {
protected:
    // Declared in order of dependence: the loop is built on the clock's address, and the monitor
    // comes from the source. Members are destroyed in reverse, so the clock outlives the loop.
    PManualClock clock;
    PRef<PRunLoop> loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&clock));
    PRef<PMemoryDeviceSource> source = PRef<PMemoryDeviceSource>::Adopt(new PMemoryDeviceSource());
    PRef<PDeviceMonitor> monitor = PRef<PDeviceMonitor>::Adopt(source->CreateMonitor());

    PRef<PDeviceIterator> Add(PDeviceClass deviceClass, PDeviceChange change, Recorder& recorder)
    {
        // AddNotification returns a reference that belongs to the caller; Adopt takes it over
        // without adding another.
        return PRef<PDeviceIterator>::Adopt(
            monitor->AddNotification(deviceClass, change, &Recorder::Callback, &recorder));
    }
};

TEST_F(PDeviceMonitorTest, ArrivalsStartWithThePresentDevicesThenEachChangeReachesItsClassAndDirection)
{
    source->AddDevice(PDeviceClass::USBDevice, "1-1", "Keyboard");
    source->AddDevice(PDeviceClass::FireWireUnit, "fw0.0", "Interface");
    ASSERT_TRUE(monitor);
    ASSERT_TRUE(monitor->AttachToRunLoop(*loop.Get()));
    // A second attach is refused while the monitor is attached.
    EXPECT_FALSE(monitor->AttachToRunLoop(*loop.Get()));

    Recorder usbIn, usbOut, fireWireIn;
    PRef<PDeviceIterator> usbArrivals = Add(PDeviceClass::USBDevice, PDeviceChange::Arrival, usbIn);
    PRef<PDeviceIterator> usbRemovals = Add(PDeviceClass::USBDevice, PDeviceChange::Removal, usbOut);
    PRef<PDeviceIterator> fireWireArrivals = Add(PDeviceClass::FireWireUnit, PDeviceChange::Arrival, fireWireIn);
    ASSERT_TRUE(usbArrivals && usbRemovals && fireWireArrivals);
    EXPECT_NE(usbArrivals->GetId(), 0u);
    EXPECT_NE(usbArrivals->GetId(), usbRemovals->GetId());
    EXPECT_EQ(Drain(usbArrivals.Get()), (Names{"1-1"}));
    // Removals have no starting set, unlike arrivals: the keyboard is present but has not left.
    EXPECT_EQ(usbRemovals->GetPendingCount(), 0u);
    EXPECT_EQ(Drain(fireWireArrivals.Get()), (Names{"fw0.0"}));
    // The devices present were drained: nothing is ready.
    EXPECT_EQ(loop->RunOnce(0), 0u);

    const uint64_t mic = source->AddDevice(PDeviceClass::USBDevice, "1-2", "Microphone");
    const uint64_t pad = source->AddDevice(PDeviceClass::USBDevice, "1-3", "");
    // Nothing is reported before the loop turns.
    EXPECT_TRUE(usbIn.calls.empty());
    // The result does not count changes: two devices were added, RunOnce gives 1, and a single
    // callback receives both in the order they were added.
    EXPECT_EQ(loop->RunOnce(0), 1u);
    EXPECT_EQ(usbIn.calls, (Calls{{"1-2:Microphone", "1-3:"}}));
    EXPECT_TRUE(usbOut.calls.empty());
    EXPECT_TRUE(fireWireIn.calls.empty());

    EXPECT_TRUE(source->RemoveDevice(mic));
    // A key works for one removal. The second try returns false and queues nothing, so the
    // callback below lists the microphone once.
    EXPECT_FALSE(source->RemoveDevice(mic));
    EXPECT_TRUE(source->RemoveDevice(pad));
    EXPECT_EQ(loop->RunOnce(0), 1u);
    // Devices reported as removed still carry their names, although the source no longer has them.
    EXPECT_EQ(usbOut.calls, (Calls{{"1-2:Microphone", "1-3:"}}));
    EXPECT_EQ(usbIn.calls.size(), 1u);

    // A removed notification hears nothing more; the others still do.
    monitor->RemoveNotification(usbArrivals.Get());
    EXPECT_FALSE(usbArrivals->IsRegistered());
    source->AddDevice(PDeviceClass::USBDevice, "1-4", "Mouse");
    source->AddDevice(PDeviceClass::FireWireUnit, "fw1.0", "Recorder");
    // The mouse has no listener left, as the USB arrivals were just removed; only the FireWire
    // arrival is delivered.
    EXPECT_EQ(loop->RunOnce(0), 1u);
    EXPECT_EQ(usbIn.calls.size(), 1u);
    EXPECT_EQ(usbArrivals->GetPendingCount(), 0u);
    EXPECT_EQ(fireWireIn.calls, (Calls{{"fw1.0:Recorder"}}));

    // Once detached the descriptor is no longer watched.
    monitor->DetachFromRunLoop();
    EXPECT_FALSE(monitor->IsAttached());
    source->AddDevice(PDeviceClass::FireWireUnit, "fw2.0", "Mixer");
    EXPECT_EQ(loop->RunOnce(0), 0u);
    EXPECT_EQ(fireWireIn.calls.size(), 1u);
}

TEST_F(PDeviceMonitorTest, AnUndrainedNotificationIsCalledAgainWithWhatStillWaits)
{
    ASSERT_TRUE(monitor->AttachToRunLoop(*loop.Get()));
    // Added before the notification exists, so it enters the iterator as a present device, while
    // the next one enters as a change.
    source->AddDevice(PDeviceClass::USBDevice, "1-1", "Present");
    Recorder recorder;
    recorder.drain = false;
    PRef<PDeviceIterator> arrivals = Add(PDeviceClass::USBDevice, PDeviceChange::Arrival, recorder);
    source->AddDevice(PDeviceClass::USBDevice, "1-2", "Later");
    EXPECT_EQ(loop->RunOnce(0), 1u);
    EXPECT_EQ(recorder.calls.size(), 1u);
    // The callback ran but took nothing, so the present device and the later one both still wait.
    EXPECT_EQ(arrivals->GetPendingCount(), 2u);
    recorder.drain = true;
    source->AddDevice(PDeviceClass::USBDevice, "1-3", "Last");
    EXPECT_EQ(loop->RunOnce(0), 1u);
    // The empty first entry is the undrained turn. The second call gets the two devices left over
    // and then the new one, oldest first.
    EXPECT_EQ(recorder.calls, (Calls{{}, {"1-1:Present", "1-2:Later", "1-3:Last"}}));
}

TEST_F(PDeviceMonitorTest, AChangeBeforeARegistrationGoesOnlyToTheNotificationsThereWereThen)
{
    ASSERT_TRUE(monitor->AttachToRunLoop(*loop.Get()));
    Recorder earlyOut, lateIn, lateOut;
    PRef<PDeviceIterator> early = Add(PDeviceClass::USBDevice, PDeviceChange::Removal, earlyOut);
    const uint64_t key = source->AddDevice(PDeviceClass::USBDevice, "1-1", "Keyboard");
    // Attached when the arrivals are registered: present, not arrived.
    PRef<PDeviceIterator> arrivals = Add(PDeviceClass::USBDevice, PDeviceChange::Arrival, lateIn);
    EXPECT_EQ(Drain(arrivals.Get()), (Names{"1-1"}));
    source->RemoveDevice(key);
    PRef<PDeviceIterator> late = Add(PDeviceClass::USBDevice, PDeviceChange::Removal, lateOut);
    // Registered after the device had left, so the removal is not for this notification, even
    // though it has not been delivered to anyone yet.
    EXPECT_EQ(late->GetPendingCount(), 0u);
    // The registration took the removal off the descriptor; it still
    // arrives on the next turn.
    EXPECT_EQ(loop->RunOnce(0), 1u);
    EXPECT_EQ(earlyOut.calls, (Calls{{"1-1:Keyboard"}}));
    // The only arrival was already present at the registration and was drained by hand, so no
    // callback was due.
    EXPECT_TRUE(lateIn.calls.empty());
    EXPECT_TRUE(lateOut.calls.empty());
    // The removal is delivered once; no second turn finds it again.
    EXPECT_EQ(loop->RunOnce(0), 0u);
}

TEST_F(PDeviceMonitorTest, ACallbackMayLetGoOfItsNotificationsAndTheMonitor)
{
    ASSERT_TRUE(monitor->AttachToRunLoop(*loop.Get()));
    Recorder first, second;
    // Both notifications ask for the same class and direction, so the one change below would be
    // due to both.
    PRef<PDeviceIterator> a = Add(PDeviceClass::USBDevice, PDeviceChange::Arrival, first);
    PRef<PDeviceIterator> b = Add(PDeviceClass::USBDevice, PDeviceChange::Arrival, second);
    Drain(a.Get());
    Drain(b.Get());
    // The first callback removes both notifications and drops the last
    // reference to the monitor: the second is never called.
    first.after = [&](PDeviceIterator*) {
        // The test's own references keep both iterators alive, so the one passed to the running
        // callback stays valid after its notification is removed.
        monitor->RemoveNotification(a.Get());
        monitor->RemoveNotification(b.Get());
        monitor.Reset();
    };
    source->AddDevice(PDeviceClass::USBDevice, "1-1", "Keyboard");
    EXPECT_EQ(source->GetMonitorCount(), 1u);
    EXPECT_EQ(loop->RunOnce(0), 1u);
    EXPECT_EQ(first.calls, (Calls{{"1-1:Keyboard"}}));
    EXPECT_TRUE(second.calls.empty());
    // The count fell from 1 to 0 within the turn, so nothing in the loop kept the monitor alive
    // after the callback dropped it.
    EXPECT_EQ(source->GetMonitorCount(), 0u);
    EXPECT_FALSE(b->IsRegistered());
    source->AddDevice(PDeviceClass::USBDevice, "1-2", "Mouse");
    EXPECT_EQ(loop->RunOnce(0), 0u);
}

TEST_F(PDeviceMonitorTest, ChangesFromAnotherThreadWakeTheLoop)
{
    ASSERT_TRUE(monitor->AttachToRunLoop(*loop.Get()));
    Recorder recorder;
    PRef<PDeviceIterator> arrivals = Add(PDeviceClass::FireWireUnit, PDeviceChange::Arrival, recorder);
    // The device may be added before the wait begins or during it; the change has to end the wait
    // in both cases. The thread never touches the recorder, which is filled by the callback inside
    // RunOnce.
    std::thread plug([&] { source->AddDevice(PDeviceClass::FireWireUnit, "fw0.1", "Deck"); });
    // No limit: only the change can end this wait.
    EXPECT_EQ(loop->RunOnce(-1), 1u);
    plug.join();
    EXPECT_EQ(recorder.calls, (Calls{{"fw0.1:Deck"}}));
}

TEST_F(PDeviceMonitorTest, InstalledSourceIsTheCurrentOneUntilTheInstallationEnds)
{
    PDeviceSource* system = &PDeviceSourceGetCurrent();
    // With nothing installed the udev source is the current one.
    EXPECT_NE(dynamic_cast<PUdevDeviceSource*>(system), nullptr);
    {
        PDeviceSourceInstallation installed(source.Get());
        EXPECT_EQ(&PDeviceSourceGetCurrent(), source.Get());
    }
    EXPECT_EQ(&PDeviceSourceGetCurrent(), system);
}

// The system's source needs udev: it lists the attached devices and
// watches its socket without any hardware of either class.
TEST(PUdevDeviceSource, OpensListsAndWatchesWithoutErrors)
{
    struct stat st;
    if (stat("/run/udev", &st) != 0)
        GTEST_SKIP() << "udev is not running here (no /run/udev), as in many containers";
    PManualClock clock;
    PRef<PRunLoop> loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&clock));
    PRef<PUdevDeviceSource> source = PRef<PUdevDeviceSource>::Adopt(new PUdevDeviceSource());
    PRef<PDeviceMonitor> monitor = PRef<PDeviceMonitor>::Adopt(source->CreateMonitor());
    ASSERT_TRUE(monitor);
    ASSERT_TRUE(monitor->AttachToRunLoop(*loop.Get()));
    Recorder recorder;
    // Each pairing of class and direction is registered in turn, and its reference is dropped at
    // the end of the round.
    for (PDeviceClass deviceClass : {PDeviceClass::USBDevice, PDeviceClass::FireWireUnit}) {
        for (PDeviceChange change : {PDeviceChange::Arrival, PDeviceChange::Removal}) {
            PRef<PDeviceIterator> notification = PRef<PDeviceIterator>::Adopt(
                monitor->AddNotification(deviceClass, change, &Recorder::Callback, &recorder));
            ASSERT_TRUE(notification);
            // Which devices exist depends on the machine, so only their fields are checked, and
            // finding none passes too.
            while (PDevice* device = notification->Next()) {
                EXPECT_EQ(device->GetClass(), deviceClass);
                EXPECT_STRNE(device->GetSystemName(), "");
                device->Release();
            }
        }
    }
    // The result is left unchecked, since a real device may come or go while the test runs.
    loop->RunOnce(0);
    monitor->DetachFromRunLoop();
}

} // namespace
