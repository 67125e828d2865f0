#pragma once

// Standard MIDI files: formats 0 and 1 read, format 1 written with a tempo
// track first. The file object is itself the song it loads or saves.
//
// The whole file is read into memory (capped) and parsed from there, so
// every delta, length and event is bounded by the bytes of its chunk: a
// truncated event ends its chunk and is dropped, never read past.

#include <cstdint>

#include "library/midi/LMidiSong.h"
#include "library/core/LProcess.h"
#include "library/core/LStream.h"
#include "library/core/LString.h"
#include "library/core/LVector.h"

// The parse state carried from event to event within one chunk. The live
// recorder keeps its own and feeds packets without a song.
struct LMidiEventData {
    LMidiEventData() { Reset(); }
    void Reset();

    uint8_t firstByte;
    uint8_t metaType;
    LStringLongTemplate<char> notice;
    LStringLongTemplate<char> name;
    LMidiTempoEvent tempo;
    // The list elements most recently appended to the song, so that
    // appending stays in constant time.
    LMidiTempoEvent* lastTempo;
    LMidiTimeSignatureEvent* lastTimeSignature;
    LMidiKeySignatureEvent* lastKeySignature;
    // Its status is the running status of the chunk.
    LMidiEvent channelEvent;
    // Set when the last call parsed a channel message.
    bool complete;
    // Where in the chunk a variable-length number ran past four bytes (the
    // chunk is damaged from there), or -1.
    int64_t longNumberAt;
    // Where in the chunk an event began that runs past the chunk's end
    // (the rest of the chunk is lost), or -1; what it was (null: a data
    // byte without a status, skipped) and the length it claimed (0 when
    // it has none).
    int64_t cutAt;
    const char* cutWhat;
    uint64_t cutClaimed;
    // The track a chunk fills, when the reader knows it: its name goes
    // there without a search of the song's tracks.
    LMidiTrack* target;
};

// The bytes of a file being written, with the first failure remembered.
class LMidiFileOutput {
public:
    void Put(uint8_t byte);
    void Put(const void* data, uint64_t n);
    void PutBE32(uint32_t value);
    void PutBE16(uint16_t value);
    // One to four bytes; values of 2^28 and more are written as 2^28 - 1.
    void PutVariable(uint32_t value);
    // Overwrites four bytes already written.
    void PatchBE32(uint64_t at, uint32_t value);

    uint64_t GetSize() const { return m_bytes.GetCount(); }
    const uint8_t* GetBytes() const { return m_bytes.GetItems(); }
    bool IsGood() const { return m_good; }
    void Fail() { m_good = false; }

private:
    LVector<uint8_t> m_bytes;
    bool m_good = true;
};

class LMidiFile : public LMidiSong {
public:
    // The largest file the reader takes in.
    static constexpr uint64_t kMaxFileBytes = 512ull << 20;

    LMidiFile();

    // The first chunk of the last format-1 file loaded held no notes and
    // named the song (the song's title); the first track took that name
    // for want of its own.
    bool bTitleChunk = false;
    bool bFirstTrackNamedByTitle = false;
    // Why the last load failed, in words for the user; empty after a load
    // that worked.
    char loadError[160] = {};
    // What a load that worked found damaged or missing (the first case, with
    // its track and byte), for the user; empty when the file was whole.
    char loadWarning[200] = {};

    LMidiSong& GetMidiSong() { return *this; }
    void SetMidiSong(const LMidiSong& song) { LMidiSong::operator=(song); }

    bool Load(const char* path);
    bool Load(LReadFile& file);
    LProcessResult ProcessLoad(LProcessInterface& process, const char* path);
    LProcessResult ProcessLoad(LProcessInterface& process, LReadFile& file);
    // The bytes of a whole file already in memory.
    bool LoadFromMemory(const uint8_t* data, uint64_t size);
    LProcessResult ProcessLoadFromMemory(LProcessInterface* process, const uint8_t* data, uint64_t size);

    // Replaces the file in one step: a save that fails at any point (a
    // full disk included) reports false and leaves the old file whole.
    bool Save(const char* path);
    // Every byte to the descriptor, or false.
    bool Save(LWriteFileRef& file);
    // The file's bytes; false for a song that no reader could take back (a
    // time division of 0 or one with the top bit set) or when memory ran
    // out.
    bool SaveToMemory(LMidiFileOutput& out);

    uint64_t WriteTempoData(LMidiFileOutput& out);
    uint64_t WriteTrackData(LMidiFileOutput& out);
    static uint64_t WriteMetaText(LMidiFileOutput& out, uint8_t type, const char* text);

    // Reads the delta at offset, adds it to tick (saturating) and parses the
    // event after it. Returns the next offset; length when the chunk ends
    // inside the pair.
    static uint64_t ReadNextPairInTrack(uint64_t offset, const uint8_t* buffer, uint64_t length, int32_t& tick,
                                        LMidiSong* song, int chunkIndex, int targetTrack, LMidiEventData& state);
    // Parses one event from its first byte. With a song, meta events change
    // it; without (the recorder), texts and tempo only fill the state.
    // Returns the next offset; length when the event runs past the end, in
    // which case nothing of it is kept.
    static uint64_t ReadNextEventInBuffer(uint64_t offset, const uint8_t* buffer, uint64_t length,
                                          LMidiEventData& state, int32_t tick, LMidiSong* song, int chunkIndex,
                                          int targetTrack);

    // Channel messages per channel (format 0), and channel plus meta events
    // (format 1) of one chunk: sizing hints only.
    static void PreparseForNumEvents(const uint8_t* buffer, uint64_t length, uint64_t counts[16]);
    static uint64_t PreparseTrackForNumEvents(const uint8_t* buffer, uint64_t length);

private:
    LProcessResult ProcessLoadFile(LProcessInterface* process, LReadFile& file);
};
