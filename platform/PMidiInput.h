#pragma once

// MIDI input from the system's sequencer: a client with one writable,
// subscribable port of its own, to which readable ports of other clients
// (keyboards, players) are connected. A reader thread turns each arriving
// event back into its MIDI bytes and hands them to the receiver.
//
// Where the sequencer cannot be opened (no sound hardware, a container)
// a memory input stands in: it lists one source and delivers what a test
// or the on-screen keyboard injects, on the injecting thread.

#include <cstddef>
#include <cstdint>

#include "platform/PObject.h"

class PMidiInputReceiver {
public:
    // On the reader thread (the injecting thread for the memory input).
    // ms: the input's own clock (GetTimeMs) when the bytes arrived.
    virtual void MidiInputBytes(const uint8_t* bytes, size_t count, double ms) = 0;

protected:
    ~PMidiInputReceiver() = default;
};

class PMidiInput : public PObject {
public:
    // The sequencer client when it opens, else the memory input; never null
    // unless memory ran out. forceMemory skips the sequencer.
    static PMidiInput* Create(const char* clientName, const char* portName, bool forceMemory = false);

    // False for the memory input.
    virtual bool IsSystem() const = 0;
    // The own port's address, for tools that connect to it; -1 without.
    virtual int GetClient() const = 0;
    virtual int GetPort() const = 0;

    // The readable ports, listed afresh on each call of GetSourceCount.
    virtual int GetSourceCount() = 0;
    // Writes the name into out (size bytes, always terminated); false for
    // an index out of range.
    virtual bool GetSourceName(int index, char* out, size_t size) = 0;
    // Subscribes the own port to the source; false when it does not exist
    // or the sequencer refuses.
    virtual bool Connect(int index) = 0;
    // Connects the source at the given client and port address directly.
    virtual bool ConnectAddress(int client, int port) = 0;

    // Starts delivery to the receiver (not owned); false when running
    // already or the reader could not start.
    virtual bool Start(PMidiInputReceiver* receiver) = 0;
    // No call reaches the receiver after Stop returns.
    virtual void Stop() = 0;

    // Milliseconds on the input's clock.
    virtual double GetTimeMs() const = 0;

    // Memory input only: delivers the bytes as arrived at ms; false while
    // not started or on the sequencer.
    virtual bool Inject(const uint8_t* bytes, size_t count, double ms)
    {
        (void)bytes;
        (void)count;
        (void)ms;
        return false;
    }
};
