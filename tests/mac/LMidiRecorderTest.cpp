// The MIDI recorder on the memory input: the bytes of each arrival are
// parsed on the input's thread and reach the listener queued, in order,
// stamped in ticks at the recorder's tempo.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mac/devices/LMidiRecorder.h"
#include "platform/core/PClock.h"
#include "platform/core/PMainQueue.h"

namespace {

// Turns each notification into one line of text, so that a test checks values, count and order in
// a single comparison. An event at 500 ms reads "event 0 960 91 64 80 @500": device, tick, status
// in hexadecimal, two data bytes, milliseconds.
struct Recording : LMidiRecorderNotify {
    void mrntfRecord() override { log.push_back("record"); }
    void mrntfTime(long, LSoundTime time) override { log.push_back("time " + std::to_string(time.ms)); }
    void mrntfEvent(long device, LMidiEvent event, LSoundTime time) override
    {
        char text[80];
        std::snprintf(text, sizeof text, "event %ld %d %02X %d %d @%lld", device, event.tick, event.status,
                      event.data1, event.data2, static_cast<long long>(time.ms));
        log.push_back(text);
    }
    std::vector<std::string> log;
};

class LMidiRecorderMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The source count is static state that outlives the fixture, so it is set before Open(0)
        // looks for a source and put back to 0 in TearDown.
        PMidiInput::SetMemorySourceCount(1);
        m_recorder.SetNotify(&m_notify);
        ASSERT_TRUE(m_recorder.Open(0));
        ASSERT_TRUE(m_recorder.Start());
        ASSERT_FALSE(m_recorder.GetInput()->IsSystem());
        // Start has queued its "record" notification; delivering and clearing it here lets the
        // tests' expected logs begin with their own events.
        PMainQueue::GetMain().Drain();
        m_notify.log.clear();
    }
    void Inject(std::vector<uint8_t> bytes, double ms)
    {
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE(m_recorder.GetInput()->Inject(bytes.data(), bytes.size(), ms));
    }
    void TearDown() override { PMidiInput::SetMemorySourceCount(0); }
    // Runs the queued notifications on the calling thread and empties the log by the swap, so each
    // call returns only what came since the last one.
    std::vector<std::string> Drained()
    {
        PMainQueue::GetMain().Drain();
        std::vector<std::string> out;
        out.swap(m_notify.log);
        return out;
    }

    // Start stamps at 0 ms on it.
    PManualClock m_clock;
    // Members are destroyed in reverse order: the recorder goes first, while its listener and the
    // installed clock still exist.
    PClockInstallation m_clockInstall{m_clock};
    Recording m_notify;
    LMidiRecorder m_recorder{true};
};

TEST_F(LMidiRecorderMemory, ArrivalsAreStampedByTheMonotonicClockFromStart)
{
    m_clock.Advance(500000);
    const uint8_t on[] = {0x91, 64, 80};
    // InjectNow is given no time, so the stamp can only come from the clock, which was advanced by
    // 500000 microseconds.
    ASSERT_TRUE(m_recorder.GetInput()->InjectNow(on, sizeof on));
    EXPECT_EQ(Drained(), (std::vector<std::string>{"event 0 960 91 64 80 @500", "time 500"}));
}

TEST_F(LMidiRecorderMemory, WhatAClosedRecorderQueuedNeverReachesTheListener)
{
    Inject({0x90, 60, 100}, 10);
    m_recorder.Close();
    EXPECT_TRUE(Drained().empty());
    // Opened again, the new session's events flow.
    ASSERT_TRUE(m_recorder.Open(0));
    ASSERT_TRUE(m_recorder.Start());
    Inject({0x90, 61, 100}, 20);
    const std::vector<std::string> log = Drained();
    // The record notification of the second Start, then the event and its time; the note 60 of the
    // closed session would add to these.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "record");
}

TEST_F(LMidiRecorderMemory, ANoteOnAndOffInOnePacketArriveInOrderEachWithItsTime)
{
    Inject({0x90, 60, 100, 0x80, 60, 0}, 500);
    EXPECT_EQ(Drained(), (std::vector<std::string>{"event 0 960 90 60 100 @500", "time 500",
                                                    "event 0 960 80 60 0 @500", "time 500"}))
        << "at 120 beats per minute 500 ms are 960 ticks";
}

TEST_F(LMidiRecorderMemory, MessagesSplitOverPacketsRunningStatusAndSystemBytes)
{
    // The status and key arrive at 0 ms, but the note is stamped 250, the time of the packet that
    // completes it.
    Inject({0x90, 60}, 0);
    EXPECT_TRUE(Drained().empty()) << "nothing before the last byte";
    Inject({100}, 250);
    // Running status across packets, a clock byte inside a message, a
    // system-exclusive message and a song position skipped whole.
    Inject({62, 0xF8, 90}, 250);
    Inject({0xF0, 1, 2, 3, 0xF7, 64, 1}, 250); // running status is gone after F0
    Inject({0xF2, 1, 2, 0x80, 60, 0}, 250);
    // The earlier events are still queued here and keep their 480 ticks: ticks are fixed on
    // arrival, not on delivery. At 60 beats per minute 1000 ms are one beat, 960 ticks.
    m_recorder.SetBPM(60);
    Inject({0x80, 62, 0}, 1000);
    EXPECT_EQ(Drained(), (std::vector<std::string>{"event 0 480 90 60 100 @250", "time 250",
                                                    "event 0 480 90 62 90 @250", "time 250",
                                                    "event 0 480 80 60 0 @250", "time 250",
                                                    "event 0 960 80 62 0 @1000", "time 1000"}));
}

TEST_F(LMidiRecorderMemory, AFloodThatTheMainThreadDoesNotDrainIsBounded)
{
    for (int i = 0; i < LMidiRecorder::kMaxPendingEvents + 100; ++i)
        Inject({0x90, 60, 100}, i);
    EXPECT_EQ(m_recorder.GetDroppedCount(), 100u);
    // Each event logs two lines, "event" and "time", so the bound counts events, not lines.
    EXPECT_EQ(Drained().size(), 2u * LMidiRecorder::kMaxPendingEvents);
    Inject({0x80, 60, 0}, 9000);
    EXPECT_EQ(Drained().size(), 2u) << "room again once drained";
}

TEST(LMidiRecorder, ClosedOrWithoutTheSourceNothingFlows)
{
    PMidiInput::SetMemorySourceCount(1);
    LMidiRecorder recorder(true);
    Recording notify;
    recorder.SetNotify(&notify);
    EXPECT_FALSE(recorder.Start()) << "not open";
    EXPECT_FALSE(recorder.Open(1)) << "the memory input has one source";
    EXPECT_FALSE(recorder.IsOpen());
    ASSERT_TRUE(recorder.Open(0));
    ASSERT_TRUE(recorder.Start());
    PMidiInput* input = recorder.GetInput();
    // Keeps the input alive past Close, so that the pointer can still be used below.
    input->Retain();
    recorder.Close();
    const uint8_t bytes[] = {0x90, 60, 100};
    EXPECT_FALSE(input->Inject(bytes, sizeof bytes, 10)) << "a closed recorder takes nothing";
    input->Release();
    PMainQueue::GetMain().Drain();
    EXPECT_TRUE(notify.log.empty()) << "not even the record notification of the closed session";

    PMidiInput::SetMemorySourceCount(0);
    EXPECT_FALSE(recorder.Open(0)) << "no source at all";
    EXPECT_FALSE(recorder.IsOpen());
}

TEST(LMidiRecordDevice, TheSourcesAreListed)
{
    // Leaves the system's own devices out of the count, which would otherwise depend on the
    // machine.
    PMidiInput::SetMemoryOnly(true);
    EXPECT_EQ(LMidiRecordDevice::GetDeviceCount(), 0) << "no keyboard attached";
    PMidiInput::SetMemorySourceCount(2);
    const int count = LMidiRecordDevice::GetDeviceCount();
    EXPECT_EQ(count, 2);
    char name[260] = "unchanged";
    // The count is one past the last index, so the buffer must stay as it was.
    LMidiRecordDevice::GetDeviceName(count, name);
    EXPECT_STREQ(name, "unchanged");
    LMidiRecordDevice::GetDeviceName(1, name);
    // Indices start at 0, the numbers in the names at 1.
    EXPECT_STREQ(name, "Memory MIDI Input 2");
    PMidiInput::SetMemorySourceCount(0);
    PMidiInput::SetMemoryOnly(false);
}

} // namespace
