// MIDI input: the memory input's sources and injection, and, where the
// system has a sequencer, events of another client arriving as bytes and
// a released input leaving no port behind.

#include <gtest/gtest.h>

#include <alsa/asoundlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/core/PClock.h"
#include "platform/sound/PMidiInput.h"
#include "platform/sound/PMidiOutput.h"

namespace {

// Receiver that keeps the bytes of all calls in one run and one stamp per call, so message
// boundaries are not recorded. The mutex guards both vectors, which lets bytes arrive on one
// thread while a test waits on another.
struct Collect : PMidiInputReceiver {
    void MidiInputBytes(const uint8_t* bytes, size_t count, double ms) override
    {
        std::lock_guard<std::mutex> hold(lock);
        received.insert(received.end(), bytes, bytes + count);
        stamps.push_back(ms);
        arrived.notify_all();
    }
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> hold(lock);
        // The predicate is checked before sleeping, so bytes that came in before the call count
        // too. It tests for at least count because one delivery can add several bytes. After five
        // seconds without enough of them the result is false, and the test fails instead of
        // hanging.
        return arrived.wait_for(hold, std::chrono::seconds(5), [&] { return received.size() >= count; });
    }
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<uint8_t> received;
    std::vector<double> stamps;
};

TEST(PMidiInput, TheMemoryInputListsWhatIsAttachedAndStampsByTheProcessClock)
{
    PManualClock clock;
    PClockInstallation installed(clock);
    // Seconds and microseconds: 7 s and 250000 us make 7 * 1000 + 250 = 7250.0 ms, the stamp
    // expected below.
    clock.SetMonotonicTime(7, 250000);
    PMidiInput* input = PMidiInput::Create("c", "p", true);
    ASSERT_NE(input, nullptr);
    EXPECT_FALSE(input->IsSystem());
    EXPECT_EQ(input->GetSourceCount(), 0);
    EXPECT_FALSE(input->Connect(0));
    // The count is static and set after Create, yet the existing input must see it. With two
    // sources, index 1 is the last valid one and 2 is refused.
    PMidiInput::SetMemorySourceCount(2);
    char name[8];
    ASSERT_TRUE(input->GetSourceName(1, name, sizeof name));
    EXPECT_STREQ(name, "Memory ") << "cut to the buffer, terminated";
    EXPECT_TRUE(input->Connect(1));
    EXPECT_FALSE(input->GetSourceName(2, name, sizeof name));

    Collect collect;
    const uint8_t bytes[] = {0x90, 60, 100};
    EXPECT_FALSE(input->InjectNow(bytes, sizeof bytes)) << "not started";
    ASSERT_TRUE(input->Start(&collect));
    EXPECT_FALSE(input->Start(&collect)) << "running already";
    ASSERT_TRUE(input->InjectNow(bytes, sizeof bytes));
    // Read without the lock or a wait: the bytes must have been delivered by the time InjectNow
    // returns.
    EXPECT_EQ(collect.received, (std::vector<uint8_t>{0x90, 60, 100}));
    EXPECT_EQ(collect.stamps, (std::vector<double>{7250.0}));
    input->Stop();
    EXPECT_FALSE(input->InjectNow(bytes, sizeof bytes));
    input->Release();
    // The count belongs to the class and outlasts the released input, so it is put back to zero
    // for later tests.
    PMidiInput::SetMemorySourceCount(0);
}

// Needs /dev/snd/seq; skipped where the sequencer cannot be opened.
TEST(PMidiInput, SequencerEventsArriveAsBytesAndAReleasedInputLeavesNoPort)
{
    PMidiInput* input = PMidiInput::Create("duveziz test input", "test in");
    ASSERT_NE(input, nullptr);
    if (!input->IsSystem()) {
        // GTEST_SKIP returns from the test, so the input has to be released first.
        input->Release();
        GTEST_SKIP() << "no sequencer on this machine";
    }
    snd_seq_t* sender = nullptr;
    ASSERT_GE(snd_seq_open(&sender, "default", SND_SEQ_OPEN_DUPLEX, 0), 0);
    snd_seq_set_client_name(sender, "duveziz test keyboard");
    const int port = snd_seq_create_simple_port(sender, "keys", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC);
    ASSERT_GE(port, 0);
    const int senderClient = snd_seq_client_id(sender);
    ASSERT_TRUE(input->ConnectAddress(senderClient, port));

    Collect collect;
    ASSERT_TRUE(input->Start(&collect));
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    snd_seq_ev_set_source(&event, port);
    // The event goes to whoever subscribes to the port, so ConnectAddress must come before
    // sending. Direct delivery bypasses the queues, so no queue has to be started.
    snd_seq_ev_set_subs(&event);
    snd_seq_ev_set_direct(&event);
    snd_seq_ev_set_noteon(&event, 0, 60, 100);
    ASSERT_GE(snd_seq_event_output_direct(sender, &event), 0);
    snd_seq_ev_set_noteoff(&event, 0, 60, 0);
    ASSERT_GE(snd_seq_event_output_direct(sender, &event), 0);
    ASSERT_TRUE(collect.WaitFor(6));
    {
        std::lock_guard<std::mutex> hold(collect.lock);
        EXPECT_EQ(collect.received, (std::vector<uint8_t>{0x90, 60, 100, 0x80, 60, 0}))
            << "each with its status byte";
    }
    // Both numbers are taken before Release, since they are needed after the input is gone.
    const int inputClient = input->GetClient();
    const int inputPort = input->GetPort();
    // The recorder's own port is no playback device.
    PMidiPortInfo ports[64];
    const unsigned count = PMidiListSequencerPorts(ports, 64);
    // The second bound keeps reads inside the array should the count exceed 64.
    for (unsigned i = 0; i < count && i < 64; ++i)
        EXPECT_FALSE(ports[i].client == inputClient && ports[i].port == inputPort) << ports[i].name;
    input->Release();
    snd_seq_port_info_t* info = nullptr;
    snd_seq_port_info_alloca(&info);
    // The query goes through the sender's handle, which therefore stays open until the end; a
    // negative result means no such port exists.
    EXPECT_LT(snd_seq_get_any_port_info(sender, inputClient, inputPort, info), 0) << "the port is gone";
    snd_seq_close(sender);
}

} // namespace
