#pragma once

#include <atomic>
#include <cstdint>

// A point in time: whole seconds and the microseconds within the second
// (always 0 to 999,999, also for times before the epoch).
struct PClockTime {
    int64_t seconds = 0;
    int32_t microseconds = 0;
};

// A source of the process's two clocks. The wall clock counts from
// 1970-01-01 UTC and may jump when the user sets the time; the monotonic
// clock only moves forward and is what intervals and time-outs measure.
class PClock {
public:
    virtual ~PClock() = default;
    virtual PClockTime GetWallTime() const = 0;
    virtual PClockTime GetMonotonicTime() const = 0;
};

// The machine's own clocks.
class PSystemClock : public PClock {
public:
    PClockTime GetWallTime() const override;
    PClockTime GetMonotonicTime() const override;
};

// A clock that stands still until it is set or advanced, so that tests
// never wait on real time. Readable from any thread.
class PManualClock : public PClock {
public:
    PManualClock() = default;
    PManualClock(const PManualClock&) = delete;
    PManualClock& operator=(const PManualClock&) = delete;

    void SetWallTime(int64_t seconds, int64_t microseconds);
    void SetMonotonicTime(int64_t seconds, int64_t microseconds);
    // Moves both clocks; a negative step moves them back.
    void Advance(int64_t microseconds);

    PClockTime GetWallTime() const override;
    PClockTime GetMonotonicTime() const override;

private:
    // Both in microseconds, saturated at the 64-bit range.
    std::atomic<int64_t> m_wall{0};
    std::atomic<int64_t> m_monotonic{0};
};

// The clock the whole process reads: the system clock until another one is
// installed. An installed clock is not owned and must outlive its
// installation.
class PClockSource {
public:
    // Returns the clock that was installed before (null for the system
    // clock); installing null brings the system clock back.
    static PClock* Install(PClock* clock);
    static void Uninstall() { Install(nullptr); }
    static const PClock& Get();

private:
    static std::atomic<PClock*> s_installed;
};

// Installs a clock for the life of the object and puts the previous one
// back afterwards.
class PClockInstallation {
public:
    explicit PClockInstallation(PClock& clock) : m_previous(PClockSource::Install(&clock)) {}
    PClockInstallation(const PClockInstallation&) = delete;
    PClockInstallation& operator=(const PClockInstallation&) = delete;
    ~PClockInstallation() { PClockSource::Install(m_previous); }

private:
    PClock* m_previous;
};

inline PClockTime PClockGetWallTime()
{
    return PClockSource::Get().GetWallTime();
}
inline PClockTime PClockGetMonotonicTime()
{
    return PClockSource::Get().GetMonotonicTime();
}
