/*
 * Keeps the fake output's record and supplies the clock reading and the waits behind timed MIDI
 * sending. Due times are absolute microseconds, so a late start shortens a wait instead of
 * shifting what follows. PMidiWaitUntil watches a stop descriptor for most of the wait and leaves
 * the last stretch to PMidiSleepUntil, which sleeps on the system clock and advances a manual one.
 */
#include "platform/sound/PMidiOutput.h"

#include <poll.h>

#include <cerrno>
#include <ctime>
#include <mutex>

#include "platform/core/PClock.h"

namespace {

// One lock serves every fake output; it is made on first use, so no static initialisation order
// matters.
std::mutex& PMidiFakeLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

bool PMidiFakeOutput::Send(const uint8_t* bytes, unsigned count, int64_t dueMicroseconds)
{
    if (!m_open || !bytes || count == 0 || count > 3)
        return false;
    Sent sent;
    sent.due = dueMicroseconds;
    sent.handedOver = PMidiNowMicroseconds();
    sent.count = count;
    for (unsigned i = 0; i < count; ++i)
        sent.bytes[i] = bytes[i];
    std::lock_guard<std::mutex> guard(PMidiFakeLock());
    m_sent.push_back(sent);
    return true;
}

std::vector<PMidiFakeOutput::Sent> PMidiFakeOutput::GetSent() const
{
    std::lock_guard<std::mutex> guard(PMidiFakeLock());
    return m_sent;
}

void PMidiFakeOutput::ClearSent()
{
    std::lock_guard<std::mutex> guard(PMidiFakeLock());
    m_sent.clear();
}

int64_t PMidiNowMicroseconds()
{
    const PClockTime t = PClockGetMonotonicTime();
    return t.seconds * 1000000 + t.microseconds;
}

bool PMidiWaitUntil(int64_t monotonicMicroseconds, int stopDescriptor)
{
    // Without a descriptor, or on a clock other than the system's, poll's real time would mean
    // nothing; true is then returned without a look at the descriptor.
    if (stopDescriptor < 0 || dynamic_cast<const PSystemClock*>(&PClockSource::Get()) == nullptr) {
        PMidiSleepUntil(monotonicMicroseconds);
        return true;
    }
    // Polled to the last two milliseconds, then slept to the microsecond.
    for (;;) {
        const int64_t left = monotonicMicroseconds - PMidiNowMicroseconds();
        if (left <= 2000)
            break;
        pollfd stop{stopDescriptor, POLLIN, 0};
        // With 10000 left this polls 9 ms. Above 2000 the timeout is at least 1 ms, so the loop
        // never spins; an interrupted poll just measures again.
        const int r = poll(&stop, 1, static_cast<int>((left - 1000) / 1000));
        if (r > 0)
            return false;
    }
    PMidiSleepUntil(monotonicMicroseconds);
    return true;
}

void PMidiSleepUntil(int64_t monotonicMicroseconds)
{
    const PClock& clock = PClockSource::Get();
    if (const PManualClock* manual = dynamic_cast<const PManualClock*>(&clock)) {
        const int64_t now = PMidiNowMicroseconds();
        if (monotonicMicroseconds > now)
            const_cast<PManualClock*>(manual)->Advance(monotonicMicroseconds - now);
        return;
    }
    if (dynamic_cast<const PSystemClock*>(&clock) == nullptr) {
        // Another clock of a test: nothing to wait on.
        return;
    }
    timespec due;
    due.tv_sec = static_cast<time_t>(monotonicMicroseconds / 1000000);
    due.tv_nsec = static_cast<long>((monotonicMicroseconds % 1000000) * 1000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
    }
}
