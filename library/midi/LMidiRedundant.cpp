// Removal of events that would only clutter a score made from a song.
#include <cstring>

#include "library/core/LMemory.h"
#include "library/midi/LMidiSong.h"

namespace {

inline unsigned MidiKey(const LMidiEvent& e)
{
    return e.data1 > 127 ? 127 : e.data1;
}

// Flags of one pass over a track: one byte per event, freed with the pass.
// Without memory the pass removes nothing.
class LMidiRemovalFlags {
public:
    explicit LMidiRemovalFlags(uint64_t n) : m_flags(LMemoryLargeArrayNew<uint8_t>(n))
    {
        if (m_flags)
            std::memset(m_flags, 0, n);
    }
    ~LMidiRemovalFlags() { delete[] m_flags; }
    LMidiRemovalFlags(const LMidiRemovalFlags&) = delete;
    LMidiRemovalFlags& operator=(const LMidiRemovalFlags&) = delete;
    uint8_t* Get() const { return m_flags; }

private:
    uint8_t* m_flags;
};

// Marks of (channel, number) pairs seen within one tick: a pair is marked
// when its stamp equals the current group's, so a new tick clears all of
// them at once.
class LMidiTickMarks {
public:
    LMidiTickMarks() { std::memset(m_stamps, 0, sizeof m_stamps); }
    void NextTick() { ++m_group; }
    bool Test(unsigned channel, unsigned number) const { return m_stamps[channel * 128 + number] == m_group; }
    void Set(unsigned channel, unsigned number) { m_stamps[channel * 128 + number] = m_group; }

private:
    uint64_t m_stamps[16 * 128];
    uint64_t m_group = 1;
};

}  // namespace

void LMidiTrack::RemoveFlagged(const uint8_t* flags)
{
    uint64_t kept = 0;
    uint32_t newCursor = 0;
    for (uint64_t i = 0; i < count; ++i) {
        if (i < cursor && !flags[i])
            ++newCursor;
        if (flags[i])
            continue;
        if (kept != i)
            events[kept] = events[i];
        ++kept;
    }
    count = kept;
    cursor = newCursor;
}

void LMidiTrack::ClearRedundantNoteOn()
{
    // A note-on followed at the same tick by another note event of its
    // channel and key sounds for no time: only the last event stays.
    LMidiRemovalFlags remove(count);
    if (count < 2 || !remove.Get())
        return;
    LMidiTickMarks later;
    bool any = false;
    for (uint64_t i = count; i-- > 0;) {
        const LMidiEvent& e = events[i];
        if (i + 1 < count && events[i + 1].tick != e.tick)
            later.NextTick();
        if (!e.IsNoteEvent())
            continue;
        if (e.IsNoteOn() && later.Test(e.GetChannel(), MidiKey(e)))
            remove.Get()[i] = any = true;
        later.Set(e.GetChannel(), MidiKey(e));
    }
    if (any)
        RemoveFlagged(remove.Get());
}

void LMidiTrack::ClearRedundantNoteOff()
{
    // A note-off stays only when the last note event of its channel and key
    // before it is a sounding note-on. The track's last event is left alone.
    LMidiRemovalFlags remove(count);
    if (count < 2 || !remove.Get())
        return;
    enum : uint8_t { kNone, kOn, kOff };
    uint8_t last[16][128];
    std::memset(last, kNone, sizeof last);
    bool any = false;
    for (uint64_t i = 0; i + 1 < count; ++i) {
        const LMidiEvent& e = events[i];
        if (!e.IsNoteEvent())
            continue;
        uint8_t& before = last[e.GetChannel()][MidiKey(e)];
        if (e.IsNoteOff()) {
            if (before != kOn)
                remove.Get()[i] = any = true;
            before = kOff;
        } else {
            before = kOn;
        }
    }
    if (any)
        RemoveFlagged(remove.Get());
}

void LMidiTrack::ClearRedundantProgramChange()
{
    // A program change that repeats the program already in force on its
    // channel; a return to an earlier program is a change and stays. The
    // track's last event is left alone.
    LMidiRemovalFlags remove(count);
    if (count < 2 || !remove.Get())
        return;
    int program[16];
    for (int& p : program)
        p = -1;
    bool any = false;
    for (uint64_t i = 0; i + 1 < count; ++i) {
        const LMidiEvent& e = events[i];
        if (!e.IsProgramChange())
            continue;
        if (i > 0 && program[e.GetChannel()] == e.data1)
            remove.Get()[i] = any = true;
        program[e.GetChannel()] = e.data1;
    }
    if (any)
        RemoveFlagged(remove.Get());
}

void LMidiTrack::ClearRedundantControlChange()
{
    LMidiRemovalFlags remove(count);
    if (count < 2 || !remove.Get())
        return;
    int64_t lastNoteOn[16];
    bool hasNotes[16] = {};
    for (int64_t& t : lastNoteOn)
        t = 0;
    for (uint64_t i = 0; i < count; ++i)
        if (events[i].IsNoteOn()) {
            lastNoteOn[events[i].GetChannel()] = events[i].tick;
            hasNotes[events[i].GetChannel()] = true;
        }
    // A controller of a channel that plays nothing after tick 0 is clutter;
    // after a channel's last note it stays, since it may end what the notes
    // began (the final pedal release). Of two for one controller at one tick
    // the first stays. The track's last event is left alone.
    LMidiTickMarks earlier;
    bool any = false;
    for (uint64_t i = 0; i + 1 < count; ++i) {
        const LMidiEvent& e = events[i];
        if (i > 0 && events[i - 1].tick != e.tick)
            earlier.NextTick();
        if (!e.IsController())
            continue;
        const unsigned channel = e.GetChannel();
        const unsigned number = MidiKey(e);
        if (!hasNotes[channel] && e.tick > lastNoteOn[channel])
            remove.Get()[i] = any = true;
        else if (earlier.Test(channel, number))
            remove.Get()[i] = any = true;
        earlier.Set(channel, number);
    }
    if (any)
        RemoveFlagged(remove.Get());
}

void LMidiSong::ClearRedundantEvents()
{
    for (LMidiTrack* t = tracks.GetHead(); t; t = t->next) {
        t->ClearRedundantNoteOn();
        t->ClearRedundantNoteOff();
        t->ClearRedundantProgramChange();
        t->ClearRedundantControlChange();
    }
    ClearRedundantTimeSignatureEvents();
    ClearRedundantKeySigEvents();
}

void LMidiSong::ClearRedundantTimeSignatureEvents()
{
    if (timeSignatures.IsEmpty())
        return;
    if (timeSignatures.GetHead()->tick != 0)
        timeSignatures.AddHead(new LMidiTimeSignatureEvent(0, 4, 2, 24, 8));
    const LMidiTimeSignatureEvent* kept = timeSignatures.GetHead();
    LListDeleteIterator<LMidiTimeSignatureEvent> it(timeSignatures);
    it.Next();
    while (it.IsValid()) {
        const LMidiTimeSignatureEvent* e = it.Get();
        if (e->tick == kept->tick || e->SameValues(*kept)) {
            it.Delete();
        } else {
            kept = e;
            it.Next();
        }
    }
}

void LMidiSong::ClearRedundantKeySigEvents()
{
    const LMidiKeySignatureEvent* kept = keySignatures.GetHead();
    if (!kept)
        return;
    LListDeleteIterator<LMidiKeySignatureEvent> it(keySignatures);
    it.Next();
    while (it.IsValid()) {
        const LMidiKeySignatureEvent* e = it.Get();
        if (e->tick == kept->tick || (e->sharpsOrFlats == kept->sharpsOrFlats && e->mode == kept->mode)) {
            it.Delete();
        } else {
            kept = e;
            it.Next();
        }
    }
}
