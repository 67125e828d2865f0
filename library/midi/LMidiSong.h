#pragma once

#include <climits>
#include <cstdint>

#include "library/core/LCountedPtr.h"
#include "library/core/LList.h"
#include "library/core/LVector.h"
#include "library/sound/LSoundTime.h"

// The in-memory MIDI song: tracks of timed channel events, the tempo,
// time-signature and key-signature lists, and the time base in ticks per
// quarter note. Ticks are signed 32-bit counts from the start of the song.

constexpr int64_t kMidiUserValueNone = INT_MIN;
constexpr uint32_t kMidiDefaultTempo = 500000;  // microseconds per quarter note: 120 BPM
constexpr int kMidiTextSize = 260;

// One channel event.
struct LMidiEvent {
    LMidiEvent* next = nullptr;  // only while the event sits in a list; never copied
    int32_t tick = 0;
    uint8_t marker = 0;  // non-zero: kept in its track, but neither played nor written
    uint8_t status = 0;  // 0x80 to 0xEF; the low four bits are the channel
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    int64_t userValue = kMidiUserValueNone;

    LMidiEvent() = default;
    LMidiEvent(int32_t t, uint8_t s, uint8_t d1, uint8_t d2) : tick(t), status(s), data1(d1), data2(d2) {}
    LMidiEvent(const LMidiEvent& other) { CopyFields(other); }
    LMidiEvent& operator=(const LMidiEvent& other)
    {
        CopyFields(other);
        return *this;
    }

    uint8_t GetChannel() const { return status & 0x0F; }
    uint8_t GetKind() const { return status & 0xF0; }
    bool IsNoteEvent() const { return status >= 0x80 && status <= 0x9F; }
    bool IsNoteOn() const { return GetKind() == 0x90 && data2 > 0; }
    bool IsNoteOff() const { return GetKind() == 0x80 || (GetKind() == 0x90 && data2 == 0); }
    bool IsController() const { return GetKind() == 0xB0; }
    bool IsProgramChange() const { return GetKind() == 0xC0; }
    // Equal in everything that is copied.
    bool SameAs(const LMidiEvent& other) const
    {
        return tick == other.tick && marker == other.marker && status == other.status && data1 == other.data1 &&
               data2 == other.data2 && userValue == other.userValue;
    }

private:
    void CopyFields(const LMidiEvent& other)
    {
        tick = other.tick;
        marker = other.marker;
        status = other.status;
        data1 = other.data1;
        data2 = other.data2;
        userValue = other.userValue;
    }
};

struct LMidiTempoEvent {
    LMidiTempoEvent* next = nullptr;
    int32_t tick = 0;
    uint32_t tempo = 0;  // microseconds per quarter note; 0 is never in force

    LMidiTempoEvent() = default;
    LMidiTempoEvent(int32_t t, uint32_t microseconds) : tick(t), tempo(microseconds) {}
    LMidiTempoEvent(const LMidiTempoEvent& other) : tick(other.tick), tempo(other.tempo) {}
    LMidiTempoEvent& operator=(const LMidiTempoEvent& other)
    {
        tick = other.tick;
        tempo = other.tempo;
        return *this;
    }

    void SetTempo(double bpm);
    double GetBPM() const;
};

// The four bytes of the file's time-signature meta event, in their order.
struct LMidiTimeSignatureEvent {
    LMidiTimeSignatureEvent* next = nullptr;
    int32_t tick = 0;
    uint8_t numerator = 4;
    uint8_t denominator = 2;  // a power of two: 2 is the quarter note
    uint8_t clocksPerClick = 24;
    uint8_t thirtySecondsPerQuarter = 8;

    LMidiTimeSignatureEvent() = default;
    LMidiTimeSignatureEvent(int32_t t, uint8_t n, uint8_t d, uint8_t c = 24, uint8_t b = 8)
        : tick(t), numerator(n), denominator(d), clocksPerClick(c), thirtySecondsPerQuarter(b)
    {
    }
    LMidiTimeSignatureEvent(const LMidiTimeSignatureEvent& other) { *this = other; }
    LMidiTimeSignatureEvent& operator=(const LMidiTimeSignatureEvent& other)
    {
        tick = other.tick;
        numerator = other.numerator;
        denominator = other.denominator;
        clocksPerClick = other.clocksPerClick;
        thirtySecondsPerQuarter = other.thirtySecondsPerQuarter;
        return *this;
    }
    bool SameValues(const LMidiTimeSignatureEvent& o) const
    {
        return numerator == o.numerator && denominator == o.denominator && clocksPerClick == o.clocksPerClick &&
               thirtySecondsPerQuarter == o.thirtySecondsPerQuarter;
    }
};

struct LMidiKeySignatureEvent {
    LMidiKeySignatureEvent* next = nullptr;
    int32_t tick = 0;
    int8_t sharpsOrFlats = 0;  // -7 to 7, negative: flats
    uint8_t mode = 0;          // 0 major, 1 minor

    LMidiKeySignatureEvent() = default;
    LMidiKeySignatureEvent(int32_t t, int8_t sf, uint8_t m) : tick(t), sharpsOrFlats(sf), mode(m) {}
    LMidiKeySignatureEvent(const LMidiKeySignatureEvent& other) { *this = other; }
    LMidiKeySignatureEvent& operator=(const LMidiKeySignatureEvent& other)
    {
        tick = other.tick;
        sharpsOrFlats = other.sharpsOrFlats;
        mode = other.mode;
        return *this;
    }
};

// One entry of the player's buffer.
struct LMidiPlayerBufferItem {
    uint32_t message = 0;  // MIDI: status | data1 << 8 | data2 << 16; tempo: microseconds; marker: 0
    int32_t tick = 0;
    uint8_t kind = 0;  // 1 MIDI item, 0 tempo item or time marker
    int64_t userValue = 0;
    uint8_t send = 0;  // the player sends exactly the items with 1
};

class LMidiTrack {
public:
    // The first block of a track that had none.
    static constexpr uint64_t kFirstCapacity = 16;
    static constexpr uint64_t kInjectedCapacity = 128;

    LMidiTrack();
    LMidiTrack(const LMidiTrack& other);
    LMidiTrack& operator=(const LMidiTrack& other);

    // Drops the event when memory runs out.
    void AppendEvent(const LMidiEvent& event);
    // When the capacity is smaller, a new empty array of that capacity.
    void SetEventsCapacity(uint64_t n);
    // A copy of event i; the empty event past the end.
    LMidiEvent GetEvent(uint64_t i) const;
    uint64_t GetCount() const { return count; }
    // Stable sort by tick with the fixed order at equal ticks; cursor 0.
    void Sort();
    void Clear();
    bool HasMidiNoteEvent() const;
    // Positions the cursor at t and inserts the controller state in force
    // there, taking out what the previous seek inserted.
    void Seek(int32_t t);
    // Removes event i; later events move down one place.
    void RemoveEvent(uint64_t i);

    // Clean-ups before a song becomes a score; the events are in tick order.
    void ClearRedundantNoteOn();
    void ClearRedundantNoteOff();
    void ClearRedundantProgramChange();
    void ClearRedundantControlChange();

    LMidiTrack* next = nullptr;
    LArray<LMidiEvent> events;
    LArray<LMidiEvent> injected;
    uint64_t count = 0;
    uint64_t injectedCount = 0;
    uint64_t capacity = 0;
    uint32_t cursor = 0;
    char name[kMidiTextSize] = {};

private:
    void CopyFrom(const LMidiTrack& other);
    // Drops the events whose flag is set, keeping the order of the rest.
    void RemoveFlagged(const uint8_t* flags);
};

// The order of a track at equal ticks: true when right goes before left.
bool LMidiEventRightFirst(const LMidiEvent& left, const LMidiEvent& right);
bool LArrayMergeSort(LMidiEvent* events, uint64_t n);

// Counted base the player holds; its operations are virtual so that the
// player converts time through the song it plays.
class LMidiSourceBase : public LCountedObject {
public:
    ~LMidiSourceBase() override = default;
    virtual uint64_t Read(LMidiPlayerBufferItem* items, uint64_t count, int64_t window) = 0;
    virtual int64_t GetPosition() = 0;
    virtual int64_t GetEnd() = 0;
    virtual void Seek(int64_t ms) = 0;
    virtual int32_t TicksToMilliSeconds(int32_t tick) = 0;
    virtual int32_t MilliSecondsToTicks(int64_t ms) = 0;
    virtual int64_t TicksToNanoSeconds(int32_t tick) = 0;
    virtual int32_t NanoSecondsToTicks(int64_t ns) = 0;
    virtual uint32_t GetTimeDivision() = 0;
};

class LMidiSong : public LMidiSourceBase {
public:
    explicit LMidiSong(uint64_t tracks = 0);
    LMidiSong(const LMidiSong& other);
    LMidiSong& operator=(const LMidiSong& other);
    ~LMidiSong() override;

    uint64_t Read(LMidiPlayerBufferItem* items, uint64_t count, int64_t window) override;
    int64_t GetPosition() override { return position; }
    int64_t GetEnd() override { return GetLength(); }
    void Seek(int64_t ms) override;
    int32_t TicksToMilliSeconds(int32_t tick) override;
    int32_t MilliSecondsToTicks(int64_t ms) override;
    int64_t TicksToNanoSeconds(int32_t tick) override;
    int32_t NanoSecondsToTicks(int64_t ns) override;
    uint32_t GetTimeDivision() override { return timeDivision; }

    // Frees tracks and meta lists and makes as many empty tracks again.
    void Clear();
    void ClearTrack();
    void SetNumTracks(uint64_t n);
    uint64_t GetNumTracks() const { return tracks.GetCount(); }
    // Track 0 is the last element of the list, track n - 1 the first.
    LMidiTrack* GetTrack(int i) const;
    // The copy becomes track 0.
    void AppendTrack(const LMidiTrack& track);
    void SetTrackSize(int track, uint64_t capacity);
    void SetTimeDivision(uint32_t division) { timeDivision = division; }

    // A tempo of 0 is not kept.
    void AppendTempo(const LMidiTempoEvent& event);
    // Sorts the three meta lists by tick, stably.
    void Sort();
    int32_t GetTicks() const;
    int32_t GetLength();
    double GetBPM(int32_t tick) const;
    LMidiKeySignatureEvent GetKeySignatureEvent(int32_t tick) const;
    // The same, resumed from where the last lookup through walk stopped,
    // so that ticks asked in rising order go through each list once (a
    // tick below the last one starts again from the head).
    template <typename Event>
    struct Walk {
        const Event* at = nullptr;
        int32_t asked = INT32_MIN;
    };
    double GetBPM(int32_t tick, Walk<LMidiTempoEvent>& walk) const;
    LMidiKeySignatureEvent GetKeySignatureEvent(int32_t tick, Walk<LMidiKeySignatureEvent>& walk) const;

    // The track clean-ups on every track, then the meta lists'.
    void ClearRedundantEvents();
    // A meter or key that repeats the one before it, or a second one at the
    // same tick, goes; 4/4 is put at tick 0 when the first meter is later.
    void ClearRedundantTimeSignatureEvents();
    void ClearRedundantKeySigEvents();

    void Rewind();
    int32_t GetPositionTick();
    LMidiTrack* FindTrackForNextMidiEvent();
    void SeekTicks(int32_t t);

    static LSoundTime MapTicksToSoundTime(int32_t tick, int32_t division, const LList<LMidiTempoEvent>& tempos);

    int64_t position = 0;
    LList<LMidiTrack> tracks;
    LList<LMidiTempoEvent> tempos;
    LList<LMidiTimeSignatureEvent> timeSignatures;
    LList<LMidiKeySignatureEvent> keySignatures;
    LMidiTempoEvent* tempoCursor = nullptr;  // the next tempo event Read emits
    int32_t format = 0;
    uint32_t timeDivision = 48;
    char notice[kMidiTextSize] = {};
    char name[kMidiTextSize] = {};

private:
    void CopyFrom(const LMidiSong& other);
};

int64_t MidiTicksToNanoSeconds(int32_t tick, uint32_t division, const LList<LMidiTempoEvent>& tempos);
int32_t NanoSecondsToMidiTicks(int64_t ns, uint32_t division, const LList<LMidiTempoEvent>& tempos);

// Scientific pitch names: note 60 is "C4", note 0 "C-1", black keys
// "C#4/Db4".
struct LMidiNoteName {
    uint8_t note;
    const char* name;
};
extern const LMidiNoteName MidiNoteTable[128];
// An empty text outside 0 to 127. The buffer holds at least 12 bytes.
void GetMidiNoteText(int note, char* buffer);
