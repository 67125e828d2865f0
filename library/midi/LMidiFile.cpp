/*
 * Reads standard MIDI files of format 0 and 1 into a song and writes a song back as format 1. The
 * loader walks a track chunk twice as pairs of delta time and event: first with no song, to count
 * events for the track's capacity, then with the song, to store them. An LMidiEventData kept for
 * the whole walk carries running status, the tails of the song's lists and the first damage met.
 * Channel messages come back to the loader in that state, while meta events go straight into the
 * song. Saving builds the bytes in memory, a tempo and meter chunk first, and patches a chunk's
 * length once its end is known.
 */
#include "library/midi/LMidiFile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "library/core/LCharsets.h"
#include "platform/files/PReadFile.h"

namespace {

// Needs four readable bytes at p. The bytes are widened to unsigned before the shift, as a first
// byte of 0x80 or more would not fit a signed int when shifted by 24.
uint32_t MidiBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Needs two readable bytes: 01 E0 gives 480.
uint16_t MidiBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// A variable-length quantity within [offset, length), at most the
// standard's four bytes. False when the chunk ends before its last byte or
// a fourth byte still asks for more: a longer number is damage, and a value
// clamped from it would put every later event at a wrong time.
bool MidiReadVariable(const uint8_t* buffer, uint64_t length, uint64_t& offset, uint32_t& value)
{
    // Gathered apart from value, so that a failed read leaves the caller's number as it was;
    // offset has moved past the bytes read even then.
    uint32_t v = 0;
    for (int n = 0; n < 4 && offset < length; ++n) {
        const uint8_t b = buffer[offset++];
        // Seven bits per byte, the highest group first: 81 48 gives (1 << 7) | 0x48 = 200.
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
            value = v;
            return true;
        }
    }
    return false;
}

// The same within a track: a number longer than four bytes is marked in
// the state, so that the load refuses the file instead of losing the rest
// of the track without a word.
bool MidiReadVariable(const uint8_t* buffer, uint64_t length, uint64_t& offset, uint32_t& value,
                      LMidiEventData& state)
{
    const uint64_t start = offset;
    if (MidiReadVariable(buffer, length, offset, value))
        return true;
    // Four bytes read with more of the chunk left means the number itself is too long. When the
    // chunk ends at or before the fourth byte, the number is merely cut off, and the caller notes
    // that instead. The first such place is kept.
    if (offset - start == 4 && offset < length && state.longNumberAt < 0)
        state.longNumberAt = static_cast<int64_t>(start);
    return false;
}

// Program change (0xC0) and channel pressure (0xD0) carry one data byte, so the message is two
// bytes long with its status; the other channel messages carry two.
bool MidiIsTwoByteStatus(uint8_t status) { return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0; }

// The text of a meta event: up to its length or its first zero byte, at
// most 259 characters.
LStringLongTemplate<char> MidiMetaText(const uint8_t* data, uint32_t n)
{
    char text[260];
    uint32_t i = 0;
    // The index is tested against n before the byte is read, since the text may end exactly at the
    // end of the buffer.
    for (; i < n && i < 259 && data[i]; ++i)
        text[i] = static_cast<char>(data[i]);
    text[i] = 0;
    return LStringLongTemplate<char>(text);
}

// The target must hold 260 bytes. strncpy writes no closing zero when the text has 259 characters
// or more, so it is set by hand.
void MidiCopyText(char* target, const char* text)
{
    std::strncpy(target, text, 259);
    target[259] = 0;
}

// Appends without searching for the tail. A null last means the walk has stored no element of this
// kind yet, so AddTail puts it behind what earlier chunks left. Otherwise last must be the list's
// real tail: its next pointer is overwritten, and elements behind it would be lost.
template <class T>
void MidiAppendAfter(LList<T>& list, T*& last, T* element)
{
    element->next = nullptr;
    if (last)
        last->next = element;
    else
        list.AddTail(element);
    last = element;
}

} // namespace

// --- parse state ---

void LMidiEventData::Reset()
{
    firstByte = 0;
    metaType = 0;
    notice = LStringLongTemplate<char>();
    name = LStringLongTemplate<char>();
    tempo = LMidiTempoEvent();
    // These point into the lists of one song; kept for another song, they would link new events
    // onto elements that are not its own.
    lastTempo = nullptr;
    lastTimeSignature = nullptr;
    lastKeySignature = nullptr;
    // Running status lives in this event's status byte, so it is forgotten here too.
    channelEvent = LMidiEvent();
    complete = false;
    // -1 means nothing found, as 0 is a valid offset within a chunk.
    longNumberAt = -1;
    cutAt = -1;
    cutWhat = nullptr;
    cutClaimed = 0;
    target = nullptr;
}

// --- output bytes ---

void LMidiFileOutput::Put(uint8_t byte)
{
    // After the first failed add later bytes are dropped, so a caller can go on writing and ask
    // IsGood once at the end.
    if (m_good && !m_bytes.Add(byte))
        m_good = false;
}

void LMidiFileOutput::Put(const void* data, uint64_t n)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (uint64_t i = 0; i < n && m_good; ++i)
        Put(p[i]);
}

void LMidiFileOutput::PutBE32(uint32_t value)
{
    Put(static_cast<uint8_t>(value >> 24));
    Put(static_cast<uint8_t>(value >> 16));
    Put(static_cast<uint8_t>(value >> 8));
    Put(static_cast<uint8_t>(value));
}

void LMidiFileOutput::PutBE16(uint16_t value)
{
    Put(static_cast<uint8_t>(value >> 8));
    Put(static_cast<uint8_t>(value));
}

// Splits the value into groups of seven bits from the low end and writes them in reverse, with the
// top bit set on all but the last: 200 gives the groups 48, 01 and the bytes 81 48.
void LMidiFileOutput::PutVariable(uint32_t value)
{
    // Four groups hold 28 bits; a larger value would need a fifth and run past the array.
    if (value > 0x0FFFFFFF)
        value = 0x0FFFFFFF;
    uint8_t groups[4];
    int n = 0;
    // The body runs before the test, so that 0 still gives one byte.
    do {
        groups[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value);
    while (n > 1)
        Put(static_cast<uint8_t>(groups[--n] | 0x80));
    Put(groups[0]);
}

// Overwrites four bytes already written, for a length that is known only after the data behind it.
// A position outside the output is ignored.
void LMidiFileOutput::PatchBE32(uint64_t at, uint32_t value)
{
    if (!m_good || at + 4 > m_bytes.GetCount())
        return;
    m_bytes[at] = static_cast<uint8_t>(value >> 24);
    m_bytes[at + 1] = static_cast<uint8_t>(value >> 16);
    m_bytes[at + 2] = static_cast<uint8_t>(value >> 8);
    m_bytes[at + 3] = static_cast<uint8_t>(value);
}

// --- events ---

LMidiFile::LMidiFile() : LMidiSong(1) {}

// Reads one event, without its delta time, and returns the offset behind it, or length when the
// event is cut off. From an offset inside the chunk the result is at least one byte further on, so
// the callers' loops end. state.complete is set for channel messages alone. With a null song
// nothing is stored outside the state, which is how the counting passes use it.
uint64_t LMidiFile::ReadNextEventInBuffer(uint64_t offset, const uint8_t* buffer, uint64_t length,
                                          LMidiEventData& state, int32_t tick, LMidiSong* song, int chunkIndex,
                                          int targetTrack)
{
    state.complete = false;
    if (offset >= length)
        return length;
    const uint8_t first = buffer[offset];
    state.firstByte = first;
    // The event runs past its chunk: noted once, nothing of it kept.
    auto cut = [&](const char* what, uint64_t claimed) {
        // Damage later in the chunk does not replace the first, which is the one the warning
        // names.
        if (state.cutAt < 0) {
            state.cutAt = static_cast<int64_t>(offset);
            state.cutWhat = what;
            state.cutClaimed = claimed;
        }
        // Where the next event would start is unknown after a cut, so the chunk's end is returned
        // and the caller's loop stops.
        return length;
    };

    if (first < 0xF0) {
        uint8_t status = first;
        uint64_t at = offset + 1;
        if (first < 0x80) {
            // Running status: this byte is the first data byte.
            status = state.channelEvent.status;
            // The byte just read belongs to the data: after 90 3C 40, an event starting with 3C
            // takes status 90 and has 3C as data1.
            at = offset;
            if (status < 0x80) {
                // A data byte with no status before it: skipped, and told.
                if (state.cutAt < 0) {
                    state.cutAt = static_cast<int64_t>(offset);
                    // A null cutWhat makes noteCut report a skipped byte. Unlike after a cut,
                    // reading goes on behind it.
                    state.cutWhat = nullptr;
                    state.cutClaimed = 0;
                }
                return offset + 1;
            }
        }
        const uint64_t need = MidiIsTwoByteStatus(status) ? 1 : 2;
        // at is no larger than length here, so the subtraction cannot wrap; with no byte left it
        // gives 0, which is less than need.
        if (length - at < need)
            return cut("channel message", 0);
        LMidiEvent& event = state.channelEvent;
        event.tick = tick;
        event.marker = 0;
        event.status = status;
        // Data bytes are seven bits; a set top bit is a damaged file, kept
        // out of the song so that it never reaches a device or a file.
        event.data1 = buffer[at] & 0x7F;
        // The event is reused from message to message, so a one-byte message sets data2 to 0
        // instead of keeping the previous one's.
        event.data2 = need == 2 ? buffer[at + 1] & 0x7F : 0;
        event.userValue = INT_MIN;
        state.complete = true;
        return at + need;
    }

    // Both forms give their length in front, so they can be stepped over without looking inside.
    // Their bytes are not stored in the song.
    if (first == 0xF0 || first == 0xF7) {
        uint64_t at = offset + 1;
        uint32_t n = 0;
        if (!MidiReadVariable(buffer, length, at, n, state))
            return cut("system-exclusive event", 0);
        // n is at least 1 whenever this holds, so a claimed count of 0 is free to mean that the
        // length itself could not be read.
        if (n > length - at)
            return cut("system-exclusive event", n);
        return at + n;
    }

    if (first != 0xFF) {
        // Other system messages: this byte and the next.
        return length - offset < 2 ? cut("system message", 0) : offset + 2;
    }

    if (length - offset < 2)
        return cut("meta event", 0);
    const uint8_t type = buffer[offset + 1];
    uint64_t at = offset + 2;
    uint32_t n = 0;
    if (!MidiReadVariable(buffer, length, at, n, state))
        return cut("meta event", 0);
    // Checked before the switch, so the cases need to compare n just with the bytes they read
    // themselves.
    if (n > length - at)
        return cut("meta event", n);
    const uint8_t* data = buffer + at;
    state.metaType = type;
    switch (type) {
    case 2:
        // A later notice replaces an earlier one, in the state and in the song.
        state.notice = MidiMetaText(data, n);
        if (song)
            MidiCopyText(song->notice, state.notice);
        break;
    case 3:
        state.name = MidiMetaText(data, n);
        if (song) {
            // Format 1 hands its track over in state.target, which spares a lookup by number;
            // format 0 leaves it null and names track 0.
            if (LMidiTrack* track = state.target ? state.target : song->GetTrack(targetTrack))
                MidiCopyText(track->name, state.name);
            // The song is named by the first nonempty name in the first chunk; later names reach
            // the track alone.
            if (chunkIndex == 0 && !song->name[0])
                MidiCopyText(song->name, state.name);
        }
        break;
    case 0x51:
        // A shorter event is ignored. In a longer one the first three bytes count, and the rest is
        // stepped over by the return below.
        if (n >= 3) {
            state.tempo.tick = tick;
            // Microseconds per quarter note in 24 bits: 07 A1 20 gives 500000, which is 120 beats
            // per minute.
            state.tempo.tempo = (uint32_t(data[0]) << 16) | (uint32_t(data[1]) << 8) | data[2];
            // A tempo of 0 would stop time; it is not kept, as by the song.
            if (song && state.tempo.tempo != 0) {
                LMidiTempoEvent* e = new (std::nothrow) LMidiTempoEvent(state.tempo);
                if (e) {
                    MidiAppendAfter(song->tempos, state.lastTempo, e);
                    if (!song->tempoCursor)
                        song->tempoCursor = song->tempos.GetHead();
                }
            }
        }
        break;
    case 0x58:
        if (n >= 4 && song) {
            LMidiTimeSignatureEvent* e = new (std::nothrow) LMidiTimeSignatureEvent();
            if (e) {
                e->tick = tick;
                e->numerator = data[0];
                // Kept as the file has it, a power of two: the bytes 06 03 mean 6/8, since 2 to
                // the power 3 is 8. WriteTempoData writes the same byte back.
                e->denominator = data[1];
                e->clocksPerClick = data[2];
                e->thirtySecondsPerQuarter = data[3];
                MidiAppendAfter(song->timeSignatures, state.lastTimeSignature, e);
            }
        }
        break;
    case 0x59:
        if (n >= 2 && song) {
            LMidiKeySignatureEvent* e = new (std::nothrow) LMidiKeySignatureEvent();
            if (e) {
                e->tick = tick;
                // A signed byte: 0xFD becomes -3, which stands for three flats.
                e->sharpsOrFlats = static_cast<int8_t>(data[0]);
                e->mode = data[1];
                MidiAppendAfter(song->keySignatures, state.lastKeySignature, e);
            }
        }
        break;
    // Other types are stepped over by their length. This includes the end-of-track event: a walk
    // ends at the chunk's length, not at that event.
    default:
        break;
    }
    return at + n;
}

// Adds the delta time to tick, then reads the event at the new tick. The caller keeps tick and
// state from call to call, as both the time and the running status build on the pair before.
uint64_t LMidiFile::ReadNextPairInTrack(uint64_t offset, const uint8_t* buffer, uint64_t length, int32_t& tick,
                                        LMidiSong* song, int chunkIndex, int targetTrack, LMidiEventData& state)
{
    state.complete = false;
    uint32_t delta = 0;
    const uint64_t start = offset;
    if (!MidiReadVariable(buffer, length, offset, delta, state)) {
        // A number that is too long is already marked in the state and fails the load, so it is
        // not noted as a cut as well.
        if (state.longNumberAt < 0 && state.cutAt < 0) {
            state.cutAt = static_cast<int64_t>(start);
            state.cutWhat = "delta time";
            state.cutClaimed = 0;
        }
        return length;
    }
    // Added in 64 bits and held at the largest tick: 2147483000 plus 1000 gives 2147483647 instead
    // of wrapping to a negative time.
    const int64_t sum = int64_t(tick) + delta;
    tick = sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
    return ReadNextEventInBuffer(offset, buffer, length, state, tick, song, chunkIndex, targetTrack);
}

// Counts the channel messages by the low four bits of their status, the channel. Format 0 takes
// the sizes of its tracks from this before storing anything.
void LMidiFile::PreparseForNumEvents(const uint8_t* buffer, uint64_t length, uint64_t counts[16])
{
    for (int i = 0; i < 16; ++i)
        counts[i] = 0;
    LMidiEventData state;
    int32_t tick = 0;
    uint64_t offset = 0;
    while (offset < length) {
        offset = ReadNextPairInTrack(offset, buffer, length, tick, nullptr, 0, 0, state);
        if (state.complete)
            ++counts[state.channelEvent.status & 0x0F];
    }
}

// Gives a capacity, not an exact size: meta events are counted too, though they are not appended
// to the track, so the result is never below the number of channel messages.
uint64_t LMidiFile::PreparseTrackForNumEvents(const uint8_t* buffer, uint64_t length)
{
    LMidiEventData state;
    int32_t tick = 0;
    uint64_t offset = 0;
    uint64_t n = 0;
    while (offset < length) {
        offset = ReadNextPairInTrack(offset, buffer, length, tick, nullptr, 0, 0, state);
        if (state.complete || state.firstByte == 0xFF)
            ++n;
    }
    return n;
}

// --- loading ---

bool LMidiFile::Load(const char* path)
{
    LReadFile file;
    if (!path || !file.Open(path)) {
        std::snprintf(loadError, sizeof loadError, "the file cannot be opened");
        return false;
    }
    return Load(file);
}

bool LMidiFile::Load(LReadFile& file)
{
    // Without a process nothing can ask for a stop, so the result is either done or failed.
    return ProcessLoadFile(nullptr, file) == LProcessResultDone;
}

LProcessResult LMidiFile::ProcessLoad(LProcessInterface& process, const char* path)
{
    LReadFile file;
    if (!path || !file.Open(path))
        return LProcessResultFailed;
    return ProcessLoad(process, file);
}

LProcessResult LMidiFile::ProcessLoad(LProcessInterface& process, LReadFile& file)
{
    return ProcessLoadFile(&process, file);
}

// Reads the whole file into one buffer and parses that. A file refused before parsing leaves the
// present song untouched, because Clear is first called in ProcessLoadFromMemory.
LProcessResult LMidiFile::ProcessLoadFile(LProcessInterface* process, LReadFile& file)
{
    loadError[0] = 0;
    // Refused by its size before any byte is read: reading up to the cap
    // first would cost half a gigabyte for nothing.
    if (!file.IsOpen()) {
        std::snprintf(loadError, sizeof loadError, "the file cannot be read");
        return LProcessResultFailed;
    }
    if (file.GetSize64() > kMaxFileBytes) {
        std::snprintf(loadError, sizeof loadError, "the file is larger than %llu MB",
                      static_cast<unsigned long long>(kMaxFileBytes >> 20));
        return LProcessResultFailed;
    }
    uint8_t* bytes = nullptr;
    uint64_t length = 0;
    const PReadFileError error =
        PReadToEnd(file.GetFD(), file.GetSize64(), kMaxFileBytes, length, [&bytes](uint64_t capacity) -> void* {
            // A size of 0 is raised to 1, since realloc with 0 may free the block and return null,
            // which would look like a lack of memory.
            void* grown = std::realloc(bytes, capacity ? capacity : 1);
            if (!grown) {
                // A failed realloc leaves the old block allocated. It is freed here and the
                // pointer set to null, so that the free at the end does nothing.
                std::free(bytes);
                bytes = nullptr;
            } else {
                bytes = static_cast<uint8_t*>(grown);
            }
            return grown;
        });
    LProcessResult result = LProcessResultFailed;
    if (error == PReadFileError::None)
        result = ProcessLoadFromMemory(process, bytes, length);
    else
        std::snprintf(loadError, sizeof loadError, "the file cannot be read");
    // The song holds copies of what was read and no pointer into this buffer, so it can go after
    // success as well.
    std::free(bytes);
    return result;
}

bool LMidiFile::LoadFromMemory(const uint8_t* data, uint64_t size)
{
    return ProcessLoadFromMemory(nullptr, data, size) == LProcessResultDone;
}

// Replaces the song, which is emptied even when the data is then refused. After a failure or a
// stop midway, the song may hold part of the file.
LProcessResult LMidiFile::ProcessLoadFromMemory(LProcessInterface* process, const uint8_t* data, uint64_t size)
{
    Clear();
    loadError[0] = 0;
    // The value is passed with formats that have no place for it too; snprintf ignores surplus
    // arguments.
    auto fail = [this](const char* format, unsigned long long value = 0) {
        std::snprintf(loadError, sizeof loadError, format, value);
        return LProcessResultFailed;
    };
    // A header takes 14 bytes: four of tag, four of length and six of content. The size is tested
    // first, so the reads below stay inside the data.
    if (!data || size < 14 || std::memcmp(data, "MThd", 4) != 0 || MidiBE32(data + 4) != 6)
        return fail("the file does not start with a standard MIDI file header");
    const uint16_t format = MidiBE16(data + 8);
    const uint16_t announced = MidiBE16(data + 10);
    const uint16_t division = MidiBE16(data + 12);
    // SMPTE timing is not read; a division of 0 would make every time 0.
    if (format > 1)
        return fail("MIDI file format %llu is not read (formats 0 and 1 are)", format);
    if (division & 0x8000)
        return fail("SMPTE time division is not read");
    if (division == 0)
        return fail("the time division is 0");
    // A number longer than the standard's four bytes: the file's offset.
    auto longNumber = [&fail](uint64_t chunkStart, const LMidiEventData& state) {
        // The state counts from the start of the chunk's data, the message from the start of the
        // file: place 5 in a first chunk, whose data starts at byte 22, is byte 27.
        return fail("a variable-length number of more than 4 bytes at byte %llu",
                    static_cast<unsigned long long>(chunkStart + static_cast<uint64_t>(state.longNumberAt)));
    };
    SetTimeDivision(division);
    this->format = format;
    uint64_t offset = 14;
    loadWarning[0] = 0;
    // The first damage found: where an event ran past its chunk.
    auto noteCut = [this](uint64_t chunkNumber, uint64_t chunkStart, const LMidiEventData& state) {
        // loadWarning has room for one message, and the first damaged chunk keeps it.
        if (state.cutAt < 0 || loadWarning[0])
            return;
        const unsigned long long at = chunkStart + static_cast<uint64_t>(state.cutAt);
        if (!state.cutWhat)
            std::snprintf(loadWarning, sizeof loadWarning,
                          "track %llu: the data byte at byte %llu has no status before it and was skipped",
                          static_cast<unsigned long long>(chunkNumber), at);
        else if (state.cutClaimed)
            std::snprintf(loadWarning, sizeof loadWarning,
                          "track %llu: the %s at byte %llu says %llu bytes, more than its track holds; the rest of "
                          "the track is lost",
                          static_cast<unsigned long long>(chunkNumber), state.cutWhat, at,
                          static_cast<unsigned long long>(state.cutClaimed));
        else
            std::snprintf(loadWarning, sizeof loadWarning, "track %llu: the %s at byte %llu is cut off by the end of its track",
                          static_cast<unsigned long long>(chunkNumber), state.cutWhat, at);
    };
    // Damage that leaves no note at all is a refusal, not an empty score.
    auto finish = [this]() {
        if (!loadWarning[0])
            return LProcessResultDone;
        // Looks at the tracks as they stand, so format 1 must bring their number to the final
        // count before calling this.
        for (const LMidiTrack* t = tracks.GetHead(); t; t = t->next)
            if (t->HasMidiNoteEvent())
                return LProcessResultDone;
        // The warning becomes the error and is then emptied, so that a refused file does not show
        // both.
        utf8strlcpy(loadError, loadWarning, sizeof loadError);
        loadWarning[0] = 0;
        return LProcessResultFailed;
    };

    if (format == 0) {
        SetNumTracks(1);
        if (size - offset < 8 || std::memcmp(data + offset, "MTrk", 4) != 0)
            return fail("no track chunk at byte %llu", offset);
        const uint64_t length = MidiBE32(data + offset + 4);
        offset += 8;
        if (length > size - offset)
            return fail("the track chunk at byte %llu runs past the end of the file", offset - 8);
        const uint8_t* chunk = data + offset;
        uint64_t counts[16];
        // The chunk is read once ahead of the loop because its channels are mixed, and the size of
        // a track made midway must cover the messages still to come.
        PreparseForNumEvents(chunk, length, counts);
        SetTrackSize(0, counts[0]);
        // The tracks by channel, so that no event walks the list.
        LMidiTrack* byChannel[16] = {GetTrack(0)};
        LMidiEventData state;
        int32_t tick = 0;
        uint64_t at = 0;
        while (at < length) {
            if (process) {
                if (process->IsToStop())
                    return LProcessResultStopped;
                process->SetProgress(double(at) / double(length));
            }
            at = ReadNextPairInTrack(at, chunk, length, tick, this, 0, 0, state);
            if (state.longNumberAt >= 0)
                return longNumber(offset, state);
            // Meta events have been put into the song by the reader already; just channel messages
            // need sorting into tracks.
            if (!state.complete)
                continue;
            const int channel = state.channelEvent.status & 0x0F;
            if (!byChannel[channel]) {
                // Track number and channel are the same here. With one track present, a first
                // message on channel 5 makes tracks 1 to 5, and the pointers 0 to 5 are then
                // looked up again.
                if (static_cast<uint64_t>(channel) >= GetNumTracks()) {
                    SetNumTracks(channel + 1);
                    SetTrackSize(channel, counts[channel]);
                }
                for (int c = 0; c <= channel; ++c)
                    byChannel[c] = GetTrack(c);
            }
            if (LMidiTrack* track = byChannel[channel])
                track->AppendEvent(state.channelEvent);
            if (process && process->IsToStop())
                return LProcessResultStopped;
        }
        // Called once after the walk, as the state has kept the first damage; the messages number
        // chunks from 1.
        noteCut(1, offset, state);
        return finish();
    }

    // Format 1: track k is filled by the k-th chunk that has channel
    // messages; a chunk without any (a conductor track) yields none. The
    // tracks are made as chunks need them, so that a header announcing
    // many chunks costs nothing before they are there.
    uint64_t k = 0;
    // After a chunk this equals k when the chunk filled its track, or k + 1 when it did not. In
    // the second case the next chunk reuses the empty track: with a conductor chunk first, the
    // second chunk fills track 0.
    uint64_t made = 0;
    SetNumTracks(0);
    bTitleChunk = false;
    bFirstTrackNamedByTitle = false;
    uint32_t i = 0;
    for (; i < announced; ++i) {
        if (process)
            process->SetProgress(double(i) / double(announced));
        // A file that ends exactly between two chunks is still loaded, with a warning after the
        // loop. Anything else found here that is not a whole track chunk fails the load.
        if (offset == size)
            break;
        if (size - offset < 8 || std::memcmp(data + offset, "MTrk", 4) != 0)
            return fail("no track chunk at byte %llu", offset);
        const uint64_t length = MidiBE32(data + offset + 4);
        offset += 8;
        if (length > size - offset)
            return fail("the track chunk at byte %llu runs past the end of the file", offset - 8);
        const uint8_t* chunk = data + offset;
        const uint64_t chunkStart = offset;
        // The next chunk is found by the stated length alone, so damaged events in this one do not
        // shift it.
        offset += length;

        // Track k is the list's head (tracks are numbered from the tail):
        // no walk of the list per chunk.
        if (made <= k) {
            LMidiTrack* added = new (std::nothrow) LMidiTrack;
            if (!added)
                return fail("out of memory for track %llu", k + 1);
            tracks.AddHead(added);
            ++made;
        }
        LMidiTrack* target = tracks.GetHead();
        const uint64_t n = PreparseTrackForNumEvents(chunk, length);
        // A reused track may already have room enough from the chunk before.
        if (target->capacity < n)
            target->SetEventsCapacity(n);
        LMidiEventData state;
        state.target = target;
        int32_t tick = 0;
        uint64_t at = 0;
        while (at < length) {
            at = ReadNextPairInTrack(at, chunk, length, tick, this, static_cast<int>(i), static_cast<int>(k), state);
            if (state.longNumberAt >= 0)
                return longNumber(chunkStart, state);
            if (state.complete)
                target->AppendEvent(state.channelEvent);
        }
        noteCut(i + 1, chunkStart, state);
        // A first chunk with a name but no notes is a title chunk. If it has no channel messages
        // either, its track is reused, and the title stays on it until another name is read.
        if (i == 0 && name[0] && !target->HasMidiNoteEvent()) {
            bTitleChunk = true;
            bFirstTrackNamedByTitle = target->count == 0 && !std::strcmp(target->name, name);
        } else if (i == 1 && bFirstTrackNamedByTitle && k == 0) {
            // The second chunk has now been read into that same track. The flag stays set if the
            // track still bears the title, because the chunk brought no name or the same one.
            bFirstTrackNamedByTitle = !std::strcmp(target->name, name);
        }
        if (target->count > 0)
            ++k;
        if (process && process->IsToStop()) {
            // Takes away the track made for a chunk that did not fill it.
            SetNumTracks(k);
            return LProcessResultStopped;
        }
    }
    // Must come before finish, which searches the remaining tracks for notes.
    SetNumTracks(k);
    if (i < announced) {
        if (i == 0)
            return fail("the file says %llu tracks and holds none", announced);
        char missing[120];
        std::snprintf(missing, sizeof missing, "the file says %u tracks and holds %u", static_cast<unsigned>(announced),
                      static_cast<unsigned>(i));
        // Damage inside a chunk was met earlier and keeps its place. The message is set before
        // finish, so a file with missing chunks and no note is refused with it.
        if (!loadWarning[0])
            utf8strlcpy(loadWarning, missing, sizeof loadWarning);
    }
    return finish();
}

// --- saving ---

bool LMidiFile::Save(const char* path)
{
    if (!path || !*path)
        return false;
    LMidiFileOutput out;
    // The bytes are complete before the path is touched, so a song that cannot be written leaves
    // an existing file as it is.
    if (!SaveToMemory(out))
        return false;
    return LWriteFileAtomic(path, out.GetBytes(), out.GetSize(), 0666);
}

bool LMidiFile::Save(LWriteFileRef& file)
{
    LMidiFileOutput out;
    if (!file.IsOpen() || !SaveToMemory(out))
        return false;
    return file.Write(out.GetBytes(), out.GetSize()) == out.GetSize();
}

bool LMidiFile::SaveToMemory(LMidiFileOutput& out)
{
    const uint32_t division = GetTimeDivision();
    // The division has 15 bits; the top one would mark SMPTE timing, which the loader refuses.
    if (division == 0 || division > 0x7FFF)
        return false;
    out.Put("MThd", 4);
    out.PutBE32(6);
    // Format 1 whatever was loaded, since tempo and meter get a chunk of their own in front of the
    // tracks.
    out.PutBE16(1);
    const uint64_t tracks = GetNumTracks();
    // The header counts chunks in 16 bits, and the one for tempo and meter is among them.
    if (tracks + 1 > 0xFFFF)
        return false;
    out.PutBE16(static_cast<uint16_t>(tracks + 1));
    out.PutBE16(static_cast<uint16_t>(division));
    WriteTempoData(out);
    WriteTrackData(out);
    // The writers' byte counts are not looked at: a failure in any of them shows here.
    return out.IsGood();
}

// Writes nothing for an empty text. The delta time is 0, so the callers put these texts in front
// of a chunk's timed events, where they fall on tick 0.
uint64_t LMidiFile::WriteMetaText(LMidiFileOutput& out, uint8_t type, const char* text)
{
    if (!text || !*text)
        return 0;
    const uint64_t before = out.GetSize();
    uint32_t n = 0;
    while (n < 259 && text[n])
        ++n;
    out.Put(0);
    out.Put(0xFF);
    out.Put(type);
    out.PutVariable(n);
    out.Put(text, n);
    return out.GetSize() - before;
}

namespace {

// The delta from the last written tick; an event out of order is written
// at the same time as the one before it. A delta beyond the four bytes of
// a variable-length quantity is carried by empty text events, so that the
// event still lands on its tick.
void MidiPutDelta(LMidiFileOutput& out, int32_t tick, int32_t& last)
{
    // last is not moved back, so the events after it keep their time: ticks 480, 240, 960 are
    // written as deltas 480, 0, 480.
    if (tick <= last) {
        out.Put(0);
        return;
    }
    uint32_t delta = static_cast<uint32_t>(int64_t(tick) - last);
    last = tick;
    constexpr uint32_t kLargest = 0x0FFFFFFF;
    // A delta of 300000000 is written as 268435455, an empty text event, then 31564545. The event
    // between is needed because a delta time must be followed by one.
    while (delta > kLargest) {
        out.PutVariable(kLargest);
        const uint8_t empty[3] = {0xFF, 0x01, 0x00};
        out.Put(empty, sizeof empty);
        delta -= kLargest;
    }
    out.PutVariable(delta);
}

// The elements of a meta list in tick order, equal ticks as listed: lists
// filled from several chunks are not in order.
template <class T>
bool MidiSortedByTick(const LList<T>& list, LVector<const T*>& sorted)
{
    // Sorts pointers and leaves the song's list in its own order. False means memory ran out.
    for (const T* e = list.GetHead(); e; e = static_cast<const T*>(e->next))
        if (!sorted.Add(e))
            return false;
    std::stable_sort(sorted.begin(), sorted.end(), [](const T* a, const T* b) { return a->tick < b->tick; });
    return true;
}

// Closes the chunk whose tag stands at start: adds the end-of-track event at delta 0, then fills
// in the length left as 0. It must come after the chunk's last event.
void MidiEndChunk(LMidiFileOutput& out, uint64_t start)
{
    out.Put(0);
    out.Put(0xFF);
    out.Put(0x2F);
    out.Put(0);
    // The tag and the length field, eight bytes, are not part of the length: a chunk with nothing
    // but its end event takes 12 bytes and says 4.
    const uint64_t body = out.GetSize() - start - 8;
    out.PatchBE32(start + 4, static_cast<uint32_t>(body));
}

} // namespace

uint64_t LMidiFile::WriteTempoData(LMidiFileOutput& out)
{
    const uint64_t start = out.GetSize();
    out.Put("MTrk", 4);
    out.PutBE32(0);
    WriteMetaText(out, 2, notice);
    WriteMetaText(out, 3, name);
    LVector<const LMidiTempoEvent*> tempoList;
    LVector<const LMidiTimeSignatureEvent*> meterList;
    if (!MidiSortedByTick(tempos, tempoList) || !MidiSortedByTick(timeSignatures, meterList)) {
        // SaveToMemory does not read the returned 0, so the output itself is marked as failed.
        out.Fail();
        return 0;
    }
    uint64_t t = 0;
    uint64_t m = 0;
    int32_t last = 0;
    while (t < tempoList.GetCount() || m < meterList.GetCount()) {
        const LMidiTempoEvent* tempo = t < tempoList.GetCount() ? tempoList[t] : nullptr;
        const LMidiTimeSignatureEvent* meter = m < meterList.GetCount() ? meterList[m] : nullptr;
        // Merges the two sorted lists; at equal ticks the time signature goes first. In the other
        // branch tempo is not null, as the loop runs only while one of the lists has an element
        // left.
        if (meter && (!tempo || meter->tick <= tempo->tick)) {
            MidiPutDelta(out, meter->tick, last);
            const uint8_t bytes[7] = {0xFF, 0x58, 0x04, meter->numerator, meter->denominator, meter->clocksPerClick,
                                      meter->thirtySecondsPerQuarter};
            out.Put(bytes, sizeof bytes);
            ++m;
        } else {
            MidiPutDelta(out, tempo->tick, last);
            // Three bytes hold the tempo. Without the limit a value of 0x1000000 would lose its
            // top bit and be written as 0.
            const uint32_t us = tempo->tempo > 0xFFFFFF ? 0xFFFFFF : tempo->tempo;
            const uint8_t bytes[6] = {0xFF, 0x51, 0x03, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)};
            out.Put(bytes, sizeof bytes);
            ++t;
        }
    }
    MidiEndChunk(out, start);
    return out.GetSize() - start;
}

uint64_t LMidiFile::WriteTrackData(LMidiFileOutput& out)
{
    const uint64_t before = out.GetSize();
    const int n = static_cast<int>(GetNumTracks());
    for (int i = n - 1; i >= 0; --i) {
        const LMidiTrack* track = GetTrack(i);
        if (!track)
            continue;
        const uint64_t start = out.GetSize();
        out.Put("MTrk", 4);
        out.PutBE32(0);
        WriteMetaText(out, 3, track->name);
        int32_t last = 0;
        // Stops at the first failed write, as the remaining events would be dropped anyway.
        for (uint64_t e = 0; e < track->count && out.IsGood(); ++e) {
            const LMidiEvent& event = track->events[e];
            // Only channel messages are events of a track; anything else
            // would turn the bytes after it into a different file.
            if (event.marker != 0 || event.status < 0x80 || event.status >= 0xF0)
                continue;
            // Reached by channel messages alone, so a skipped event does not move last and the
            // next delta still counts from the last one written.
            MidiPutDelta(out, event.tick, last);
            // The status is written for each message, without running status, so no event depends
            // on the one before it.
            out.Put(event.status);
            // A data byte with its top bit set would be read back as a status.
            out.Put(event.data1 & 0x7F);
            if (!MidiIsTwoByteStatus(event.status))
                out.Put(event.data2 & 0x7F);
        }
        MidiEndChunk(out, start);
    }
    return out.GetSize() - before;
}
