/*
 * Checks how a window learns of devices that arrive and leave, using an in-memory source in place
 * of the system's devices. A change in the source reaches the window when the run loop turns, so
 * the tests change devices, turn the loop and compare a log. The window writes both its commands
 * and its device calls to that one log, which makes their order visible. Source and log belong to
 * the fixture and outlive the windows that use them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/core/LStringList.h"
#include "mac/windows/LAssociatedKeys.h"
#include "mac/devices/LDeviceNotify.h"
#include "tests/support/LMacWindowFixture.h"
#include "platform/sound/PDeviceMonitor.h"

namespace {

constexpr int kCmDevicesAdded = 7101;
constexpr int kCmDevicesRemoved = 7102;

// The first name gets no comma, so an empty list gives an empty text and is logged as "added []".
std::string Joined(const LStringListTemplate<char>& names)
{
    std::string text;
    for (uint64_t i = 0; i < names.GetCount(); ++i)
        text += (i ? "," : "") + std::string(names[i]);
    return text;
}

// Logs the commands and the device calls, in the order they arrive.
class LDeviceWindow : public LRecordingWindow {
public:
    // Keeps only the pointer, so the vector has to outlive the window.
    explicit LDeviceWindow(std::vector<std::string>* events) : m_events(events) {}
    void Command(int id, int extra) override
    {
        m_events->push_back("command " + std::to_string(id));
        LRecordingWindow::Command(id, extra);
    }
    void EvDevicesAdded(const LStringListTemplate<char>& names) override
    {
        m_events->push_back("added [" + Joined(names) + "]");
    }
    void EvDevicesRemoved(const LStringListTemplate<char>& names) override
    {
        m_events->push_back("removed [" + Joined(names) + "]");
    }
    // Sets the inherited flag directly, so a test can have a closing window without destroying it.
    void SetClosing(bool closing) { m_closing = closing; }
    unsigned GetArrivalIterator() const { return m_deviceArrivalIterator; }
    unsigned GetRemovalIterator() const { return m_deviceRemovalIterator; }
    bool HasPort() const { return m_deviceNotify != nullptr; }

private:
    std::vector<std::string>* m_events;
};

// A source whose changes cannot be watched.
class LUnwatchableSource : public PDeviceSource {
public:
    // Returning null is how this source says that it has no monitor to offer, which makes the
    // registration fail.
    PDeviceMonitor* CreateMonitor() override { return nullptr; }
};

class LDeviceNotifyTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        m_sourceInstall = new PDeviceSourceInstallation(source.Get());
    }
    void TearDown() override
    {
        // Reverses SetUp: the source is uninstalled while the base fixture still stands.
        delete m_sourceInstall;
        LMacWindowFixture::TearDown();
    }

    // A shown window that registered both directions.
    void Open(LDeviceWindow& window)
    {
        window.CreateCocoaWindow(400, 300, PWindowStyleTitled | PWindowStyleClosable, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterNone, true);
        Drain();
        // Drops what creating and showing the window logged. This comes before the registration,
        // so anything reported by registering itself would still be seen.
        log.clear();
        window.HandleDevicesAdded(kCmDevicesAdded);
        window.HandleDevicesRemoved(kCmDevicesRemoved);
    }
    // Makes several passes, so that work queued by one pass can still run in a later one.
    void Turn()
    {
        for (int i = 0; i < 4; ++i)
            Loop()->RunOnce(0);
    }
    // Swapping empties the log, so each comparison covers only what came since the last one.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }

    using Log = std::vector<std::string>;
    PRef<PMemoryDeviceSource> source = PRef<PMemoryDeviceSource>::Adopt(new PMemoryDeviceSource());
    PDeviceSourceInstallation* m_sourceInstall = nullptr;
    std::vector<std::string> log;
};

TEST_F(LDeviceNotifyTest, PresentDevicesAreSwallowedThenArrivalsAndRemovalsComeAsCommandThenNames)
{
    const uint64_t keyboard = source->AddDevice(PDeviceClass::USBDevice, "1-1", "Keyboard");
    source->AddDevice(PDeviceClass::FireWireUnit, "fw0.0", "Interface");
    LDeviceWindow window(&log);
    Open(window);
    PView* root = window.GetRootView();
    // The command ids are stored on the root view, which is also where the last test looks to see
    // that none was set.
    EXPECT_EQ(root->GetAssociatedNumber(kLHandleCommandWindowDevicesAdded), kCmDevicesAdded);
    EXPECT_EQ(root->GetAssociatedNumber(kLHandleCommandWindowDevicesRemoved), kCmDevicesRemoved);
    EXPECT_NE(window.GetArrivalIterator(), 0u);
    EXPECT_NE(window.GetRemovalIterator(), 0u);
    // Both devices were there before the window registered, so turning the loop must not report
    // them as arrivals.
    Turn();
    EXPECT_EQ(Take(), Log{});

    // One call per class that changed, each after its command; a device
    // without product name is known by its system name.
    source->AddDevice(PDeviceClass::USBDevice, "1-2", "USB Audio CODEC");
    source->AddDevice(PDeviceClass::USBDevice, "1-3", "");
    source->AddDevice(PDeviceClass::FireWireUnit, "fw1.0", "Deck");
    // Nothing is delivered from within AddDevice; the changes wait for the loop.
    EXPECT_EQ(Take(), Log{});
    Turn();
    EXPECT_EQ(Take(), (Log{"command 7101", "added [USB Audio CODEC,1-3]", "command 7101", "added [Deck]"}));

    // A device that was there before is reported when it leaves.
    EXPECT_TRUE(source->RemoveDevice(keyboard));
    Turn();
    EXPECT_EQ(Take(), (Log{"command 7102", "removed [Keyboard]"}));
    window.DestroyCommon();
}

TEST_F(LDeviceNotifyTest, ANamelessDeviceIsLeftOutButTheCommandAndCallStillHappen)
{
    LDeviceWindow window(&log);
    Open(window);
    // The system name is empty and the product name is a lone space, so no usable name is left.
    const uint64_t nameless = source->AddDevice(PDeviceClass::USBDevice, "", " ");
    Turn();
    EXPECT_EQ(Take(), (Log{"command 7101", "added []"}));
    source->RemoveDevice(nameless);
    Turn();
    EXPECT_EQ(Take(), (Log{"command 7102", "removed []"}));
    window.DestroyCommon();
}

TEST_F(LDeviceNotifyTest, AClosingWindowTakesTheDevicesWithoutReportingThem)
{
    LDeviceWindow window(&log);
    Open(window);
    window.SetClosing(true);
    source->AddDevice(PDeviceClass::USBDevice, "1-1", "Keyboard");
    Turn();
    EXPECT_EQ(Take(), Log{});
    // Consumed, not kept back: only what arrives later is reported.
    window.SetClosing(false);
    source->AddDevice(PDeviceClass::USBDevice, "1-2", "Mouse");
    Turn();
    // Had the closing window left the keyboard's notification unread, Keyboard would turn up here
    // beside Mouse.
    EXPECT_EQ(Take(), (Log{"command 7101", "added [Mouse]"}));
    window.DestroyCommon();
}

TEST_F(LDeviceNotifyTest, NoCallbackArrivesAfterTheUninstallNorAfterTheWindowIsDestroyed)
{
    LDeviceWindow window(&log);
    Open(window);
    // Open registered arrivals and removals, yet one monitor serves both.
    EXPECT_EQ(source->GetMonitorCount(), 1u);
    window.UninstallDeviceAddedAndRemoveEventHandler();
    EXPECT_FALSE(window.HasPort());
    EXPECT_EQ(window.GetArrivalIterator(), 0u);
    EXPECT_EQ(window.GetRemovalIterator(), 0u);
    EXPECT_EQ(source->GetMonitorCount(), 0u);
    const uint64_t keyboard = source->AddDevice(PDeviceClass::USBDevice, "1-1", "Keyboard");
    // Adding and then removing a device tries both directions after the uninstall.
    source->RemoveDevice(keyboard);
    Turn();
    EXPECT_EQ(Take(), Log{});
    // Uninstalling twice is harmless; registering again works.
    window.UninstallDeviceAddedAndRemoveEventHandler();
    // Registering with a command sets up the monitor by itself, so no port has to be made first.
    window.HandleDevicesAdded(kCmDevicesAdded);
    EXPECT_EQ(source->GetMonitorCount(), 1u);

    // Destroying the window uninstalls.
    window.DestroyCommon();
    EXPECT_EQ(source->GetMonitorCount(), 0u);
    source->AddDevice(PDeviceClass::USBDevice, "1-2", "Mouse");
    Turn();
    EXPECT_EQ(Take(), Log{});

    // A window object deleted without being destroyed is not called back.
    LDeviceWindow* dropped = new LDeviceWindow(&log);
    Open(*dropped);
    // Only the destructor runs here, without DestroyCommon, so it has to end the monitoring
    // itself; a later notification would otherwise reach a deleted window.
    delete dropped;
    EXPECT_EQ(source->GetMonitorCount(), 0u);
    source->AddDevice(PDeviceClass::USBDevice, "1-3", "Pedal");
    Turn();
    EXPECT_EQ(Take(), Log{});
}

TEST_F(LDeviceNotifyTest, WhatCannotBeRegisteredLeavesTheCommandUnset)
{
    LDeviceWindow window(&log);
    window.CreateCocoaWindow(400, 300, PWindowStyleTitled, false, nullptr);
    window.InitCommon(kLCocoaDialogCenterNone, true);
    Drain();
    log.clear();
    PView* root = window.GetRootView();
    // No class of that name; arrivals need a port made first.
    EXPECT_FALSE(window.HandleDevicesAdded(kLDeviceClassUSB));
    // Registering removals by class makes the port when there is none. That is why arrivals are
    // refused just above but accepted for FireWire further down.
    EXPECT_TRUE(window.HandleDevicesRemoved(kLDeviceClassUSB));
    EXPECT_FALSE(window.HandleDevicesRemoved("IOUSBDevice"));
    // The cast selects the overload that takes a class name.
    EXPECT_FALSE(window.HandleDevicesAdded(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(window.HandleDevicesAdded(kLDeviceClassFireWire));
    // Removes the port made above, so that the next block starts without one and has to ask the
    // unwatchable source.
    window.UninstallDeviceAddedAndRemoveEventHandler();

    // Where device changes cannot be watched nothing is registered.
    {
        PRef<PDeviceSource> unwatchable = PRef<PDeviceSource>::Adopt(new LUnwatchableSource());
        // Replaces the memory source only until the block ends, after which a port can be made
        // again.
        PDeviceSourceInstallation installed(unwatchable.Get());
        EXPECT_FALSE(window.CreateDeviceChangedNotifyPort());
        window.HandleDevicesAdded(kCmDevicesAdded);
        window.HandleDevicesRemoved(kCmDevicesRemoved);
        // Asks whether a value exists at all, which tells an unset command from one stored as 0.
        EXPECT_FALSE(root->HasAssociatedValue(kLHandleCommandWindowDevicesAdded));
        EXPECT_FALSE(root->HasAssociatedValue(kLHandleCommandWindowDevicesRemoved));
        EXPECT_FALSE(window.HasPort());
    }

    // Registered without a command: the changes are taken, not reported.
    EXPECT_TRUE(window.CreateDeviceChangedNotifyPort());
    // Accepted this time, unlike at the start of the test, because the port has just been made.
    EXPECT_TRUE(window.HandleDevicesAdded(kLDeviceClassUSB));
    source->AddDevice(PDeviceClass::USBDevice, "1-1", "Keyboard");
    Turn();
    EXPECT_EQ(Take(), Log{});
    window.DestroyCommon();
}

} // namespace
