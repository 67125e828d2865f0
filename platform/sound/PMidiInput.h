#pragma once

// MIDI input from the system's sequencer: a client with one writable,
// subscribable port of its own, to which readable ports of other clients
// (keyboards, players) are connected. A reader thread turns each arriving
// event back into its MIDI bytes and hands them to the receiver.
//
// Where the sequencer cannot be opened (no sound hardware, a container)
// a memory input stands in: it lists the sources a test attaches (none
// otherwise) and delivers what the test injects, on the injecting thread.

#include <cstddef>
#include <cstdint>

#include "platform/core/PObject.h"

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
    // Ends every subscription Connect made; nothing arrives from them after.
    virtual void Disconnect() = 0;

    // Starts delivery to the receiver (not owned); false when running
    // already or the reader could not start.
    virtual bool Start(PMidiInputReceiver* receiver) = 0;
    // No call reaches the receiver after Stop returns.
    virtual void Stop() = 0;

    // Milliseconds on the input's monotonic clock: the system's for the
    // sequencer, the process's (PClock, which a test may set) for the
    // memory input.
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
    // Inject, stamped with the clock's time now.
    bool InjectNow(const uint8_t* bytes, size_t count) { return Inject(bytes, count, GetTimeMs()); }

    // Process-wide switches for machines without keyboards (tests): Create
    // makes the memory input whatever it is asked, and the memory input
    // lists count sources (0 at start).
    static void SetMemoryOnly(bool memoryOnly);
    static bool IsMemoryOnly();
    static void SetMemorySourceCount(int count);
    static int GetMemorySourceCount();
    // The memory source of that index is listed but refuses connections,
    // as one another program holds; -1 (the start) for none.
    static void SetMemoryRefusedSource(int index);
};
