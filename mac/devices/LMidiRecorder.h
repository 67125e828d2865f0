#pragma once

// MIDI input from one source of the system's sequencer: the bytes that
// arrive on the input's reader thread are parsed into events there,
// stamped in ticks at the current tempo and queued to the main thread,
// where the listener receives them.

#include <atomic>
#include <cstdint>

#include "library/core/LQueuedNotify.h"
#include "library/midi/LMidiFile.h"
#include "library/midi/LMidiSong.h"
#include "library/sound/LSoundTime.h"
#include "platform/sound/PMidiInput.h"

class LMacWindow;
using LWindow = LMacWindow;

// Every call arrives on the main thread.
class LMidiRecorderNotify {
public:
    virtual ~LMidiRecorderNotify() = default;
    virtual void mrntfRecord() {}
    virtual void mrntfStop() {}
    virtual void mrntfTime(long device, LSoundTime time)
    {
        (void)device;
        (void)time;
    }
    virtual void mrntfEvent(long device, LMidiEvent event, LSoundTime time) = 0;
};

// The notification kinds.
enum : unsigned {
    kMidiRecorderNotifyTime = 1,
    kMidiRecorderNotifyEvent = 2,
    kMidiRecorderNotifyRecord = 3,
    kMidiRecorderNotifyStop = 4,
};

class LMidiRecorder : public LQueuedNotifyDataHandler, private PMidiInputReceiver {
public:
    // Events waiting for the main thread at most; later ones are dropped
    // until it catches up, so a flood cannot grow the queue without end.
    static constexpr int kMaxPendingEvents = 4096;

    // memoryOnly: the memory input even where the sequencer exists.
    explicit LMidiRecorder(bool memoryOnly = false);
    ~LMidiRecorder();
    LMidiRecorder(const LMidiRecorder&) = delete;
    LMidiRecorder& operator=(const LMidiRecorder&) = delete;

    void SetNotify(LMidiRecorderNotify* notify) { pNotify = notify; }
    LMidiRecorderNotify* GetNotify() const { return pNotify; }
    void SetBPM(double bpm) { fTempo.store(bpm > 0 ? bpm : 120.0); }
    double GetBPM() const { return fTempo.load(); }

    // The client with its port, and the source of that index; false when
    // there is no such source.
    bool Open(unsigned index);
    // The client and port only, for a player that connects itself.
    bool OpenPort();
    bool IsOpen() const { return pInput != nullptr; }
    // Disconnects the source, joins the reader and releases the client and
    // port; no notification of the closed session follows, not even one
    // already queued.
    bool Close();
    // Connects the source and begins delivery; false without a source
    // (unless opened by OpenPort) or when the connection fails.
    bool Start();

    // The input the recorder opened, or null.
    PMidiInput* GetInput() const { return pInput; }
    // Events dropped because the main thread fell behind.
    uint64_t GetDroppedCount() const { return nDropped.load(); }

    void EvQueuedNotifyData(unsigned int type, const void* data, unsigned long size) override;

    // Parses the bytes of one arrival (a packet); on the input's thread.
    void MidiProcess(const uint8_t* bytes, size_t count, double ms);

    long nDeviceIndex = 0;

private:
    void MidiInputBytes(const uint8_t* bytes, size_t count, double ms) override;
    bool OpenInput();
    void ResetParse();

    LQueuedNotifyDataSender sender;
    std::atomic<double> fTempo{120.0};
    PMidiInput* pInput = nullptr; // one reference
    bool bMemoryOnly = false;
    bool bPortOnly = false;
    LMidiRecorderNotify* pNotify = nullptr; // not owned
    LMidiEventData parseState;
    double fStartMs = 0;
    int nTicksPerQuarter = 960;
    // A channel message whose last bytes have not arrived yet.
    uint8_t abPartial[3] = {};
    unsigned nPartial = 0;
    bool bInSysEx = false;
    unsigned nSkipData = 0; // data bytes of a system common message still to skip
    std::atomic<int> nPending{0};
    std::atomic<uint64_t> nDropped{0};
    std::atomic<uint32_t> nGeneration{0};
};

// The sources of the system's sequencer (the memory input's one where
// there is none).
class LMidiRecordDevice {
public:
    static int GetDeviceCount();
    // out: 260 bytes; unchanged when the name cannot be read.
    static void GetDeviceName(int index, char* out);
    // Fills the pull-down list control and selects entry 0.
    static void PDLFill(LWindow& window, int id, bool clear);
};
