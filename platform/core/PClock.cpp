#include "platform/core/PClock.h"

#include <ctime>

namespace {

constexpr int64_t kPClockMicrosPerSecond = 1000000;

PClockTime PClockFromTimespec(const timespec& ts)
{
    PClockTime t;
    t.seconds = static_cast<int64_t>(ts.tv_sec);
    t.microseconds = static_cast<int32_t>(ts.tv_nsec / 1000);
    return t;
}

PClockTime PClockRead(clockid_t id)
{
    timespec ts{};
    if (clock_gettime(id, &ts) != 0)
        return PClockTime{};
    return PClockFromTimespec(ts);
}

// seconds x 10^6 + microseconds, saturated instead of overflowing.
int64_t PClockToMicros(int64_t seconds, int64_t microseconds)
{
    int64_t total = 0;
    if (__builtin_mul_overflow(seconds, kPClockMicrosPerSecond, &total))
        return seconds < 0 ? INT64_MIN : INT64_MAX;
    if (__builtin_add_overflow(total, microseconds, &total))
        return microseconds < 0 ? INT64_MIN : INT64_MAX;
    return total;
}

PClockTime PClockFromMicros(int64_t micros)
{
    PClockTime t;
    t.seconds = micros / kPClockMicrosPerSecond;
    int64_t rest = micros % kPClockMicrosPerSecond;
    if (rest < 0) {
        rest += kPClockMicrosPerSecond;
        --t.seconds;
    }
    t.microseconds = static_cast<int32_t>(rest);
    return t;
}

void PClockAdvanceSaturated(std::atomic<int64_t>& value, int64_t step)
{
    int64_t current = value.load(std::memory_order_relaxed);
    int64_t next;
    do {
        if (__builtin_add_overflow(current, step, &next))
            next = step < 0 ? INT64_MIN : INT64_MAX;
    } while (!value.compare_exchange_weak(current, next, std::memory_order_relaxed));
}

} // namespace

PClockTime PSystemClock::GetWallTime() const
{
    return PClockRead(CLOCK_REALTIME);
}

PClockTime PSystemClock::GetMonotonicTime() const
{
    return PClockRead(CLOCK_MONOTONIC);
}

void PManualClock::SetWallTime(int64_t seconds, int64_t microseconds)
{
    m_wall.store(PClockToMicros(seconds, microseconds), std::memory_order_relaxed);
}

void PManualClock::SetMonotonicTime(int64_t seconds, int64_t microseconds)
{
    m_monotonic.store(PClockToMicros(seconds, microseconds), std::memory_order_relaxed);
}

void PManualClock::Advance(int64_t microseconds)
{
    PClockAdvanceSaturated(m_wall, microseconds);
    PClockAdvanceSaturated(m_monotonic, microseconds);
}

PClockTime PManualClock::GetWallTime() const
{
    return PClockFromMicros(m_wall.load(std::memory_order_relaxed));
}

PClockTime PManualClock::GetMonotonicTime() const
{
    return PClockFromMicros(m_monotonic.load(std::memory_order_relaxed));
}

std::atomic<PClock*> PClockSource::s_installed{nullptr};

PClock* PClockSource::Install(PClock* clock)
{
    return s_installed.exchange(clock, std::memory_order_acq_rel);
}

const PClock& PClockSource::Get()
{
    // Never destroyed, so that code running at exit can still read the time.
    static const PSystemClock* const systemClock = new PSystemClock;
    const PClock* installed = s_installed.load(std::memory_order_acquire);
    return installed ? *installed : *systemClock;
}
