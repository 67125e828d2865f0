// Output devices from the sound system's PCM name hints: which are kept,
// index, identifier and name lookups, and playback on a chosen device.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "library/sound/LSoundPlayDeviceList.h"
#include "library/sound/LSoundPlayer.h"
#include "platform/sound/PAudioOutput.h"
#include "platform/core/PMainQueue.h"

namespace {

// A null ioid stands for a hint that serves both directions, so only "Input" rules a device out by
// direction; the two plughw rows differ in the outcome for that reason. The rest is decided by the
// name: "default", "null" and the empty string are refused, as are the hw, front, surround51, dmix
// and iec958 forms.
TEST(LSoundPlayDeviceTest, TheHintFilter)
{
    struct Case {
        const char* name;
        const char* ioid;
        bool listed;
    };
    const Case cases[] = {
        {"sysdefault:CARD=PCH", nullptr, true},
        {"plughw:CARD=PCH,DEV=3", "Output", true},
        {"pulse", nullptr, true},
        {"pipewire", nullptr, true},
        {"jack", nullptr, true},
        {"plughw:CARD=Mic,DEV=0", "Input", false},
        {"default", nullptr, false},
        {"null", nullptr, false},
        {"hw:CARD=PCH,DEV=0", nullptr, false},
        {"front:CARD=PCH,DEV=0", nullptr, false},
        {"surround51:CARD=PCH,DEV=0", nullptr, false},
        {"dmix:CARD=PCH,DEV=0", nullptr, false},
        {"iec958:CARD=PCH,DEV=0", nullptr, false},
        {"", nullptr, false},
        {nullptr, nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PAudioIsListedOutput(c.name, c.ioid), c.listed) << (c.name ? c.name : "(null)");
}

TEST(LSoundPlayDeviceTest, TheDefaultDeviceByNameAndIndex)
{
    char name[260] = "x";
    LSoundPlayDevice::GetListDeviceName(0, name);
    EXPECT_STREQ(name, "Default Playback Device");
    EXPECT_EQ(LSoundPlayDevice::GetListDeviceIndex("Default Playback Device"), 0);
    // An unknown or null name gives 0, the same answer as the default device's own name. A caller
    // that must tell "not found" from "default" cannot do so by this index, which is why the tests
    // below insist on an index above 0.
    EXPECT_EQ(LSoundPlayDevice::GetListDeviceIndex("no device of this name"), 0);
    EXPECT_EQ(LSoundPlayDevice::GetListDeviceIndex(nullptr), 0);
    EXPECT_EQ(LSoundPlayDevice::GetListDeviceIDAtIndex(0), 0);
    // The identifier lookup does mark a bad index, with -1.
    EXPECT_EQ(LSoundPlayDevice::GetListDeviceIDAtIndex(10000), -1);
    // The buffer still holds the default device's name here, so the empty string proves that an
    // index past the end clears it.
    LSoundPlayDevice::GetListDeviceName(10000, name);
    EXPECT_STREQ(name, "");
}

// A user configuration (in the test's own HOME) that adds one sound server
// PCM, a null device underneath.
class LSoundPlayDeviceConfigTest : public ::testing::Test {
protected:
    // HOME must belong to the test, since the stream truncates an existing .asoundrc and TearDown
    // deletes it. The temporary stream is closed at the end of its statement, so the file is
    // complete before the reload.
    void SetUp() override
    {
        const char* home = std::getenv("HOME");
        ASSERT_NE(home, nullptr);
        std::ofstream(std::string(home) + "/.asoundrc")
            << "pcm.pulse {\n  type null\n  hint { show on description \"Test Sound Server\" }\n}\n";
        PAudioReloadConfiguration();
    }
    void TearDown() override
    {
        // The file goes before the reload, so that the configuration read for later tests no
        // longer has the extra device.
        std::remove((std::string(std::getenv("HOME")) + "/.asoundrc").c_str());
        PAudioReloadConfiguration();
    }
};

TEST_F(LSoundPlayDeviceConfigTest, OneDeviceIsFoundByIdentifierAndNameInAnyCase)
{
    LSoundPlayDeviceList list;
    int position = 0, found = 0;
    for (LListIterator<LSoundPlayDeviceEntry> it(list.GetDevices().GetHead()); it.IsValid(); it.Next()) {
        // Positions count from 1, because index 0 is the default device and the first list entry
        // has index 1.
        ++position;
        if (std::string(it.Get()->uid) == "pulse") {
            found = position;
            EXPECT_STREQ(it.Get()->name, "Test Sound Server");
        }
    }
    ASSERT_GT(found, 0);
    EXPECT_EQ(LSoundPlayDevice::GetListDeviceIndex("PULSE"), found);
    EXPECT_EQ(LSoundPlayDevice::GetListDeviceIndex("test sound SERVER"), found);
    char name[260];
    LSoundPlayDevice::GetListDeviceName(found, name);
    // For a listed device the call gives the identifier, not the description "Test Sound Server"
    // that the entry carries as its name.
    EXPECT_STREQ(name, "pulse");
    EXPECT_EQ(LSoundPlayDevice::GetListDeviceIDAtIndex(found), found);
}

// Writes the constant 0.25 to both channels, half of the peak of 0.5 it declares. Its end at 4,410
// frames makes a tenth of a second at 44,100 Hz.
class QuietSine : public LSoundSourceBase {
public:
    QuietSine() : LSoundSourceBase(44100, 2, 0.5f) {}
    void Read(float* buffer, long long frames) override
    {
        for (long long i = 0; i < 2 * frames; ++i)
            buffer[i] = 0.25f;
        m_position += frames;
    }
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return 4410; }
    void Seek(long long frame) override { m_position = frame; }

private:
    long long m_position = 0;
};

class StopCounter : public LSoundPlayerNotify {
public:
    void spntfStop(long) override { ++stops; }
    int stops = 0;
};

TEST_F(LSoundPlayDeviceConfigTest, TheChosenDevicePlays)
{
    const int index = LSoundPlayDevice::GetListDeviceIndex("pulse");
    // Index 0 would mean that the name was not found, and the test would then play on the default
    // device.
    ASSERT_GT(index, 0);
    LSoundPlayer player;
    StopCounter counter;
    player.SetNotify(&counter, 0);
    LSoundPlayDevice device;
    device.index = index;
    player.SetDevice(device);
    LSoundSource source(new QuietSine);
    ASSERT_TRUE(player.Start(source));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The main queue must be drained while waiting, as sleeping alone runs nothing queued there.
    // Five seconds is ample for a tenth of a second of sound and keeps a lost stop from hanging
    // the test.
    while (counter.stops == 0 && std::chrono::steady_clock::now() < until) {
        PMainQueue::GetMain().Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(counter.stops, 1);
}

} // namespace
