#pragma once

// MIDI output devices: the writable ports of the ALSA sequencer and a fake
// that records what it is given. The software synthesizer is an output of
// the MIDI player's own (PSynthRender through a sound player). Only this
// layer talks to ALSA or FluidSynth.

#include <atomic>
#include <cstdint>
#include <vector>

class PMidiOutput {
public:
    virtual ~PMidiOutput() = default;
    // False, with the reason logged, when the device cannot be opened.
    virtual bool Open() = 0;
    // Disposes of everything Open made.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // One channel message (1 to 3 bytes), due at a time of the process's
    // monotonic clock in microseconds (0: now).
    virtual bool Send(const uint8_t* bytes, unsigned count, int64_t dueMicroseconds) = 0;
    // How long before its due time the player hands an event over: the
    // sequencer queues events and plays them on time itself.
    virtual int64_t GetLeadMicroseconds() const { return 0; }
    // Takes back what was handed over ahead of its time and cuts what
    // sounds, for a stop that is heard at once; the player sends its
    // note-offs after it.
    virtual void Silence() {}
};

// A writable port of the ALSA sequencer.
struct PMidiPortInfo {
    int client = 0;
    int port = 0;
    char name[260] = {};
};

// The writable ports of the sequencer, sorted by (client, port), read
// afresh at every call: up to capacity of them into out (which may be null)
// and their number returned (0 when there is no sequencer).
unsigned PMidiListSequencerPorts(PMidiPortInfo* out, unsigned capacity);
// The caller owns the output; it opens nothing until Open.
PMidiOutput* PMidiCreateSequencerOutput(int client, int port);

// Records (due time, bytes) of every message; opens unless told not to.
class PMidiFakeOutput : public PMidiOutput {
public:
    struct Sent {
        int64_t due = 0;
        int64_t handedOver = 0;  // the monotonic clock when Send was called
        uint8_t bytes[3] = {};
        unsigned count = 0;
    };
    bool Open() override
    {
        m_open = m_canOpen;
        return m_open;
    }
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }
    bool Send(const uint8_t* bytes, unsigned count, int64_t dueMicroseconds) override;
    int64_t GetLeadMicroseconds() const override { return m_lead; }
    void Silence() override { ++m_silences; }
    int GetSilences() const { return m_silences; }

    void SetCanOpen(bool can) { m_canOpen = can; }
    void SetLeadMicroseconds(int64_t lead) { m_lead = lead; }
    // A copy, taken under the lock: the player's thread sends meanwhile.
    std::vector<Sent> GetSent() const;
    void ClearSent();

private:
    bool m_open = false;
    bool m_canOpen = true;
    int64_t m_lead = 0;
    std::atomic<int> m_silences{0};
    mutable std::vector<Sent> m_sent;
};

// The monotonic clock in microseconds.
int64_t PMidiNowMicroseconds();
// Sleeps until the monotonic clock reaches the time. On an installed manual
// clock it moves that clock forward to the time instead, so that tests of
// timed output never wait.
void PMidiSleepUntil(int64_t monotonicMicroseconds);
// Sleeps like PMidiSleepUntil, but returns false at once when the
// descriptor (a thread's stop request) becomes readable first.
bool PMidiWaitUntil(int64_t monotonicMicroseconds, int stopDescriptor);
