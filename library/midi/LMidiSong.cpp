/*
 * Holds a song as tracks of channel events beside separate lists of tempos, time signatures and
 * key signatures, converts between ticks and time, and plays it. Conversions walk the tempo list
 * from its head, and lookups stop at the first later element, so the lists and tracks must be in
 * tick order: LMidiSong::Sort orders the lists, LMidiTrack::Sort one track. Playback merges the
 * tracks through a cursor in each and one in the tempo list; Seek places these cursors and Read
 * moves them on. A change to a list or an event array has to keep its cursor pointing at something
 * that exists.
 */
#include "library/midi/LMidiSong.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "library/core/LMergeSort.h"

namespace {

// Converting a double outside the integer's range is undefined in C++, so both ends are clamped
// first and NaN, the one value unequal to itself, becomes 0.
int32_t SaturateInt32(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

int64_t SaturateInt64(double v)
{
    if (!(v == v))
        return 0;
    // As a double this constant rounds up to 2^63, which no longer fits an int64_t, so the test
    // has to be >= and not >.
    if (v >= 9223372036854775807.0)
        return INT64_MAX;
    if (v <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64_t>(v);
}

// A tempo of 0 would stop time (and divide by zero going back): such an
// event is passed over wherever tempos are walked.
const LMidiTempoEvent* NextInForce(const LMidiTempoEvent* e)
{
    while (e && e->tempo == 0)
        e = e->next;
    return e;
}

// Copies the full kMidiTextSize bytes whatever the text's length, so both buffers must be that
// large. The last byte is forced to zero, which ends the text even if the source had no
// terminator.
void CopyText(char* to, const char* from)
{
    std::memcpy(to, from, kMidiTextSize);
    to[kMidiTextSize - 1] = 0;
}

// Comparing instead of subtracting keeps the sign right for ticks far apart, where a 32-bit
// difference would overflow.
template <class T>
int CompareTicks(const T& a, const T& b)
{
    return a.tick < b.tick ? -1 : (a.tick > b.tick ? 1 : 0);
}

}  // namespace

// ---- tempo event

void LMidiTempoEvent::SetTempo(double bpm)
{
    if (std::fabs(bpm) <= DBL_EPSILON) {
        tempo = 0;
        return;
    }
    // The tempo is stored as microseconds per quarter note: 120 BPM gives 500000, and 130 BPM
    // gives 461538 with the fraction cut off. A negative or NaN bpm ends as 0, which the tempo
    // walks pass over; a bpm too small for 32 bits ends as UINT32_MAX.
    const double t = 60000000.0 / bpm;
    tempo = t >= 4294967295.0 || !(t > 0.0) ? (t > 0.0 ? UINT32_MAX : 0) : static_cast<uint32_t>(t);
}

double LMidiTempoEvent::GetBPM() const
{
    return tempo ? 60000000.0 / tempo : 0.0;
}

// ---- track

// A new track holds no arrays: a file of many tracks costs its events, not
// its track count. The events grow from a small block as they come.
LMidiTrack::LMidiTrack() = default;

LMidiTrack::LMidiTrack(const LMidiTrack& other)
{
    CopyFrom(other);
}

LMidiTrack& LMidiTrack::operator=(const LMidiTrack& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

// Makes this track a deep copy. If memory for the events runs out, the track is left with no
// events and a cursor of 0, and no error is reported.
void LMidiTrack::CopyFrom(const LMidiTrack& other)
{
    CopyText(name, other.name);
    cursor = other.cursor;
    // The copy takes what the events need, not the source's spare room.
    count = other.count;
    // One spare slot matches AppendEvent, which grows the array as soon as count + 1 reaches the
    // capacity.
    capacity = count ? count + 1 : 0;
    if (capacity && !events.SetArrayCapacityLarge(capacity)) {
        capacity = 0;
        count = 0;
        cursor = 0;
    }
    if (!capacity)
        events.Free();
    for (uint64_t i = 0; i < count; ++i)
        events[i] = other.events[i];
    // The record of what the last seek put in goes with the events, since the next Seek on the
    // copy uses it to take those events out again.
    injectedCount = 0;
    if (other.injected.Get() && !injected.Get())
        injected.SetArrayCapacity(kInjectedCapacity);
    if (injected.Get() && other.injected.Get()) {
        for (uint64_t i = 0; i < kInjectedCapacity; ++i)
            injected[i] = other.injected[i];
        injectedCount = other.injectedCount;
    }
}

// Adds at the end without regard to tick order; a caller that appends out of order must sort
// afterwards. When memory runs out the event is dropped silently, and an unchanged count is the
// only sign of it.
void LMidiTrack::AppendEvent(const LMidiEvent& event)
{
    // Growth happens one slot early: with a capacity of 8, the append that finds 7 events moves to
    // 16. Doubling keeps the average cost of an append constant.
    if (count + 1 >= capacity) {
        // A track whose first allocation failed starts again at the
        // initial size.
        const uint64_t grown = capacity ? 2 * capacity : kFirstCapacity;
        // Doubling that wraps around would give a smaller block than the events need.
        if (grown <= capacity)
            return;
        LMidiEvent* block = LMemoryLargeArrayNew<LMidiEvent>(grown);
        if (!block)
            return;
        for (uint64_t i = 0; i < count; ++i)
            block[i] = events[i];
        events.Adopt(block);
        capacity = grown;
    }
    events[count++] = event;
}

// Meant for use before filling: when the array has to grow, the events already in it are
// discarded. With enough capacity nothing changes and the events stay. After a failed allocation
// the capacity is 0, and AppendEvent starts again from its first size.
void LMidiTrack::SetEventsCapacity(uint64_t n)
{
    if (capacity >= n)
        return;
    capacity = events.SetArrayCapacityLarge(n) ? n : 0;
    count = 0;
    cursor = 0;
}

LMidiEvent LMidiTrack::GetEvent(uint64_t i) const
{
    if (i >= count)
        return LMidiEvent();
    return events[i];
}

// Sorting moves events to other indexes, so the old cursor would mean nothing and goes back to 0.
void LMidiTrack::Sort()
{
    LArrayMergeSort(events.Get(), count);
    cursor = 0;
}

void LMidiTrack::Clear()
{
    count = 0;
    cursor = 0;
}

bool LMidiTrack::HasMidiNoteEvent() const
{
    for (uint64_t i = 0; i < count; ++i)
        if (events[i].IsNoteEvent())
            return true;
    return false;
}

void LMidiTrack::RemoveEvent(uint64_t i)
{
    if (i >= count)
        return;
    for (uint64_t k = i + 1; k < count; ++k)
        events[k - 1] = events[k];
    --count;
    // Keeps the cursor on the same event: with the cursor at 5, removing event 2 moves it to 4. If
    // the event at the cursor itself is removed, the cursor stays and now indexes the one that
    // followed.
    if (cursor > i)
        --cursor;
}

// Prepares playback from tick t. Copies of the controllers in force at t are put into the track at
// t, so that a pedal pressed earlier is heard as pressed. For example, a sustain event at tick 100
// is repeated at 480 by a seek to 480. The track must be sorted, as the scan stops at the first
// event after t.
void LMidiTrack::Seek(int32_t t)
{
    // What the previous seek put in goes out first, so that the cursor
    // below indexes the events as they now stand.
    for (uint64_t k = 0; k < injectedCount && injected.Get(); ++k)
        for (uint64_t i = 0; i < count; ++i)
            if (events[i].SameAs(injected[k])) {
                RemoveEvent(i);
                // One match per injected event is enough; going on would also remove identical
                // events that belong to the song.
                break;
            }
    injectedCount = 0;

    // The last controller of each kind at or before t, per channel: a
    // track of several channels keeps the state of each.
    enum { kSustain, kModulation, kPortamento, kPan, kExpression, kKinds };
    int64_t last[kKinds][16];
    for (auto& kind : last)
        for (int64_t& index : kind)
            index = -1;
    uint64_t i = 0;
    for (; i < count && events[i].tick <= t; ++i) {
        const LMidiEvent& e = events[i];
        if (!e.IsController())
            continue;
        int kind = -1;
        switch (e.data1) {
        case 64: kind = kSustain; break;
        case 1:
        case 33: kind = kModulation; break;
        case 10: kind = kPan; break;
        case 11: kind = kExpression; break;
        case 65: kind = kPortamento; break;
        default: break;
        }
        if (kind >= 0)
            last[kind][e.GetChannel()] = static_cast<int64_t>(i);
    }

    // The copies are collected before any is added, because appending may move the array and
    // sorting changes the indexes held in last.
    LMidiEvent found[kKinds * 16];
    uint64_t n = 0;
    for (auto& kind : last)
        for (int64_t index : kind)
            if (index >= 0) {
                found[n] = events[index];
                found[n].tick = t;
                ++n;
            }
    if (n && !injected.Get())
        injected.SetArrayCapacity(kInjectedCapacity);
    for (uint64_t k = 0; k < n && injected.Get() && injectedCount < kInjectedCapacity; ++k) {
        const uint64_t before = count;
        AppendEvent(found[k]);
        // An unchanged count means the append failed, and an event that is not in the track must
        // not be recorded as injected.
        if (count == before)
            break;
        injected[injectedCount++] = found[k];
    }
    if (injectedCount)
        Sort();

    // Stops at the first event at t or later, so the injected controllers are still ahead of the
    // cursor and get played.
    cursor = 0;
    while (cursor < count && events[cursor].tick < t)
        ++cursor;
}

// True when right must come before left. Within one tick, events that are not notes precede notes,
// so that programs and controllers take effect before a note sounds; program changes precede
// controllers, and remaining ties go by channel. Equal events give false, which leaves the left
// one in front.
bool LMidiEventRightFirst(const LMidiEvent& left, const LMidiEvent& right)
{
    if (left.tick != right.tick)
        return right.tick < left.tick;
    const bool leftNote = left.IsNoteEvent();
    const bool rightNote = right.IsNoteEvent();
    if (leftNote != rightNote)
        return !rightNote;
    if (right.IsProgramChange() && left.IsController())
        return true;
    if (left.IsProgramChange())
        return false;
    return right.GetChannel() < left.GetChannel();
}

bool LArrayMergeSort(LMidiEvent* events, uint64_t n)
{
    return LArrayMergeSort(events, n, &LMidiEventRightFirst);
}

// ---- song

LMidiSong::LMidiSong(uint64_t n)
{
    SetNumTracks(n);
}

LMidiSong::LMidiSong(const LMidiSong& other) : LMidiSourceBase(other)
{
    CopyFrom(other);
}

LMidiSong& LMidiSong::operator=(const LMidiSong& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

LMidiSong::~LMidiSong() = default;

void LMidiSong::CopyFrom(const LMidiSong& other)
{
    LListCopy(tracks, other.tracks);
    LListCopy(tempos, other.tempos);
    LListCopy(timeSignatures, other.timeSignatures);
    LListCopy(keySignatures, other.keySignatures);
    // The cursor has to point into this song's own list; the source's cursor refers to elements
    // that the source owns.
    tempoCursor = tempos.GetHead();
    timeDivision = other.timeDivision;
    CopyText(notice, other.notice);
    CopyText(name, other.name);
    position = other.position;
    format = other.format;
}

// Empties the song but keeps its number of tracks, each replaced by a new one. Names, time
// division, format and position stay as they were.
void LMidiSong::Clear()
{
    const uint64_t n = tracks.GetCount();
    tracks.Clear();
    tempos.Clear();
    timeSignatures.Clear();
    keySignatures.Clear();
    SetNumTracks(n);
    tempoCursor = tempos.GetHead();
}

void LMidiSong::ClearTrack()
{
    const uint64_t n = tracks.GetCount();
    tracks.Clear();
    SetNumTracks(n);
}

// Adds and removes at the head of the list, where the highest track index lives, so the tracks
// that remain keep their indexes.
void LMidiSong::SetNumTracks(uint64_t n)
{
    uint64_t have = tracks.GetCount();
    while (have < n) {
        tracks.AddHead(new LMidiTrack);
        ++have;
    }
    while (have > n) {
        LListDeleteIterator<LMidiTrack> it(tracks);
        it.Delete();
        --have;
    }
}

LMidiTrack* LMidiSong::GetTrack(int i) const
{
    const uint64_t n = tracks.GetCount();
    if (i < 0 || static_cast<uint64_t>(i) >= n)
        return nullptr;
    // Index 0 is the tail of the list: with 3 tracks, track 0 is two steps from the head and track
    // 2 is the head itself.
    uint64_t skip = n - 1 - static_cast<uint64_t>(i);
    LMidiTrack* t = tracks.GetHead();
    while (skip--)
        t = t->next;
    return t;
}

void LMidiSong::AppendTrack(const LMidiTrack& track)
{
    // The tail is index 0, so the added copy becomes track 0 and the tracks already there move up
    // by one.
    tracks.AddTail(new LMidiTrack(track));
}

void LMidiSong::SetTrackSize(int track, uint64_t capacity)
{
    if (LMidiTrack* t = GetTrack(track))
        t->SetEventsCapacity(capacity);
}

void LMidiSong::AppendTempo(const LMidiTempoEvent& event)
{
    if (event.tempo == 0)
        return;
    tempos.AddTail(new LMidiTempoEvent(event));
    if (!tempoCursor)
        tempoCursor = tempos.GetHead();
}

void LMidiSong::Sort()
{
    LListMergeSort(tempos, &CompareTicks<LMidiTempoEvent>);
    LListMergeSort(timeSignatures, &CompareTicks<LMidiTimeSignatureEvent>);
    LListMergeSort(keySignatures, &CompareTicks<LMidiKeySignatureEvent>);
    // Sorting can put another element first, so playback of tempos starts again from the new head.
    tempoCursor = tempos.GetHead();
}

// The tick of the last event anywhere in the song, or 0 for an empty one. Only the last element of
// each track and list is looked at, which is right only when they are sorted.
int32_t LMidiSong::GetTicks() const
{
    int32_t ticks = 0;
    for (const LMidiTrack* t = tracks.GetHead(); t; t = t->next)
        if (t->count && t->events[t->count - 1].tick > ticks)
            ticks = t->events[t->count - 1].tick;
    auto lastOf = [&ticks](auto* e) {
        while (e && e->next)
            e = e->next;
        if (e && e->tick > ticks)
            ticks = e->tick;
    };
    lastOf(tempos.GetHead());
    lastOf(timeSignatures.GetHead());
    lastOf(keySignatures.GetHead());
    return ticks;
}

int32_t LMidiSong::GetLength()
{
    return TicksToMilliSeconds(GetTicks());
}

double LMidiSong::GetBPM(int32_t tick) const
{
    uint32_t tempo = kMidiDefaultTempo;
    for (const LMidiTempoEvent* e = NextInForce(tempos.GetHead()); e && e->tick <= tick; e = NextInForce(e->next))
        tempo = e->tempo;
    return 60000000.0 / tempo;
}

LMidiKeySignatureEvent LMidiSong::GetKeySignatureEvent(int32_t tick) const
{
    LMidiKeySignatureEvent found;
    for (const LMidiKeySignatureEvent* e = keySignatures.GetHead(); e && e->tick <= tick; e = e->next)
        found = *e;
    return found;
}

// The same answer as the plain lookup, but the walk remembers the last tempo passed, so a series
// of rising ticks goes through the list once. A smaller tick than the last one asked starts over
// from the head. The walk points into the list and must not outlive its elements.
double LMidiSong::GetBPM(int32_t tick, Walk<LMidiTempoEvent>& walk) const
{
    if (tick < walk.asked)
        walk = Walk<LMidiTempoEvent>();
    walk.asked = tick;
    const LMidiTempoEvent* e = NextInForce(walk.at ? walk.at->next : tempos.GetHead());
    for (; e && e->tick <= tick; e = NextInForce(e->next))
        walk.at = e;
    return 60000000.0 / (walk.at ? walk.at->tempo : kMidiDefaultTempo);
}

LMidiKeySignatureEvent LMidiSong::GetKeySignatureEvent(int32_t tick, Walk<LMidiKeySignatureEvent>& walk) const
{
    if (tick < walk.asked)
        walk = Walk<LMidiKeySignatureEvent>();
    walk.asked = tick;
    const LMidiKeySignatureEvent* e = walk.at ? walk.at->next : keySignatures.GetHead();
    for (; e && e->tick <= tick; e = e->next)
        walk.at = e;
    // Before the first key signature there is nothing to point at, and a default event is
    // returned.
    return walk.at ? *walk.at : LMidiKeySignatureEvent();
}

// ---- time

int64_t MidiTicksToNanoSeconds(int32_t t, uint32_t d, const LList<LMidiTempoEvent>& tempos)
{
    if (d == 0)
        return 0;
    int64_t tempo = kMidiDefaultTempo;
    int64_t begin = 0;
    double sum = 0.0;
    for (const LMidiTempoEvent* e = NextInForce(tempos.GetHead()); e && e->tick <= t; e = NextInForce(e->next)) {
        sum += static_cast<double>(tempo * 1000) / d * static_cast<double>(e->tick - begin);
        tempo = e->tempo;
        begin = e->tick;
    }
    return SaturateInt64(static_cast<double>(tempo * 1000) / d * static_cast<double>(t - begin) + 0.5 + sum);
}

// The inverse walk: whole tempo stretches are subtracted while they fit into the time left, and
// the remainder is converted at the tempo then in force. With the tempos 500000 up to tick 480 and
// 250000 after it, 750000000 ns leaves 250000000 past tick 480, which is 480 ticks more, so 960.
int32_t NanoSecondsToMidiTicks(int64_t ns, uint32_t d, const LList<LMidiTempoEvent>& tempos)
{
    if (d == 0)
        return 0;
    double x = static_cast<double>(ns);
    int64_t tempo = kMidiDefaultTempo;
    int64_t begin = 0;
    for (const LMidiTempoEvent* e = NextInForce(tempos.GetHead()); e; e = NextInForce(e->next)) {
        const double segment = static_cast<double>(tempo * 1000) / d * static_cast<double>(e->tick - begin);
        if (segment > x)
            break;
        x -= segment;
        tempo = e->tempo;
        begin = e->tick;
    }
    // The sum is formed in double and clamped again, since begin plus an already clamped remainder
    // can exceed 32 bits.
    return SaturateInt32(static_cast<double>(begin) +
                         static_cast<double>(SaturateInt32(x * d / static_cast<double>(tempo * 1000) + 0.5)));
}

LSoundTime LMidiSong::MapTicksToSoundTime(int32_t t, int32_t d, const LList<LMidiTempoEvent>& tempos)
{
    if (d == 0)
        return LSoundTime(0);
    // Tempo divided by d * 1000 is milliseconds per tick: 500000 at 500 ticks per quarter gives 1.
    // Unlike the nanosecond conversion, the result is cut and not rounded.
    const double scale = d * 1000.0;
    double tempo = kMidiDefaultTempo;
    int64_t begin = 0;
    double sum = 0.0;
    for (const LMidiTempoEvent* e = NextInForce(tempos.GetHead()); e && e->tick <= t; e = NextInForce(e->next)) {
        sum += tempo / scale * static_cast<double>(e->tick - begin);
        tempo = e->tempo;
        begin = e->tick;
    }
    return LSoundTime(SaturateInt64(tempo / scale * static_cast<double>(t - begin) + sum));
}

int64_t LMidiSong::TicksToNanoSeconds(int32_t tick)
{
    return MidiTicksToNanoSeconds(tick, timeDivision, tempos);
}

int32_t LMidiSong::NanoSecondsToTicks(int64_t ns)
{
    return NanoSecondsToMidiTicks(ns, timeDivision, tempos);
}

int32_t LMidiSong::TicksToMilliSeconds(int32_t tick)
{
    const int64_t ms = TicksToNanoSeconds(tick) / 1000000;
    return ms > INT32_MAX ? INT32_MAX : (ms < INT32_MIN ? INT32_MIN : static_cast<int32_t>(ms));
}

int32_t LMidiSong::MilliSecondsToTicks(int64_t ms)
{
    // Beyond this limit the multiplication by 1000000 would overflow, so such times go to the ends
    // of the range.
    const int64_t limit = INT64_MAX / 1000000;
    return NanoSecondsToTicks(ms > limit ? INT64_MAX : (ms < -limit ? INT64_MIN : ms * 1000000));
}

// ---- player

void LMidiSong::Rewind()
{
    for (LMidiTrack* t = tracks.GetHead(); t; t = t->next)
        t->cursor = 0;
    tempoCursor = tempos.GetHead();
    position = 0;
}

// Finds the track whose cursor stands at the earliest playable event, or null when all are used
// up. It moves cursors past events that are not played, so it changes state even when the caller
// only asks. At equal ticks the track nearer the head of the list wins.
LMidiTrack* LMidiSong::FindTrackForNextMidiEvent()
{
    LMidiTrack* best = nullptr;
    int32_t bestTick = 0;
    for (LMidiTrack* t = tracks.GetHead(); t; t = t->next) {
        // Marked events and channel volume are never played.
        while (t->cursor < t->count) {
            const LMidiEvent& e = t->events[t->cursor];
            if (e.marker == 0 && !(e.IsController() && e.data1 == 7))
                break;
            ++t->cursor;
        }
        if (t->cursor >= t->count)
            continue;
        const int32_t tick = t->events[t->cursor].tick;
        if (!best || tick < bestTick) {
            best = t;
            bestTick = tick;
        }
    }
    return best;
}

int32_t LMidiSong::GetPositionTick()
{
    while (tempoCursor && tempoCursor->tempo == 0)
        tempoCursor = tempoCursor->next;
    LMidiTrack* t = FindTrackForNextMidiEvent();
    if (!t && !tempoCursor)
        return GetTicks();
    const int32_t eventTick = t ? t->events[t->cursor].tick : INT32_MAX;
    const int32_t tempoTick = tempoCursor ? tempoCursor->tick : INT32_MAX;
    return eventTick < tempoTick ? eventTick : tempoTick;
}

// Fills items with the tempos and events due from the current position to window milliseconds
// later, in tick order, and returns how many were filled. If room is left, a closing item at the
// end tick follows and the position moves on.
uint64_t LMidiSong::Read(LMidiPlayerBufferItem* items, uint64_t count, int64_t window)
{
    if (count == 0 || !items)
        return 0;
    const int32_t startTick = MilliSecondsToTicks(position);
    const int32_t nextTick = GetPositionTick();
    const int64_t nextMs = TicksToMilliSeconds(nextTick);
    const int64_t endMs = position + window;
    const int32_t endTick = MilliSecondsToTicks(endMs);

    uint64_t slot = 0;
    if (nextTick <= GetTicks() && endMs >= nextMs) {
        while (slot < count) {
            while (tempoCursor && tempoCursor->tempo == 0)
                tempoCursor = tempoCursor->next;
            LMidiTrack* track = FindTrackForNextMidiEvent();
            const LMidiEvent* event = track ? &track->events[track->cursor] : nullptr;
            LMidiPlayerBufferItem& item = items[slot];
            // At equal ticks the tempo goes first, so that the event is already timed by it.
            if (tempoCursor && (!event || tempoCursor->tick <= event->tick)) {
                if (tempoCursor->tick > endTick)
                    break;
                item = LMidiPlayerBufferItem();
                item.message = tempoCursor->tempo;
                // After a seek the tempo in force may lie before the position; it is given the
                // start tick so that no item is placed in the past.
                item.tick = tempoCursor->tick > startTick ? tempoCursor->tick : startTick;
                tempoCursor = tempoCursor->next;
            } else if (event) {
                if (event->tick > endTick)
                    break;
                item = LMidiPlayerBufferItem();
                // Packs the message with the status in the lowest byte: 0x90, 60, 100 becomes
                // 0x643C90.
                item.message = event->status | static_cast<uint32_t>(event->data1) << 8 |
                               static_cast<uint32_t>(event->data2) << 16;
                item.tick = event->tick > startTick ? event->tick : startTick;
                item.kind = 1;
                item.send = 1;
                item.userValue = event->userValue;
                ++track->cursor;
            } else {
                // Nothing left: the window still passes, so that the player
                // reaches the end.
                break;
            }
            ++slot;
        }
        // With the buffer full, more may be due in this window, so the position stays and the next
        // call goes on from the cursors. This also guarantees that the closing item below has a
        // slot.
        if (slot == count)
            return slot;
    }
    position = endMs;
    items[slot] = LMidiPlayerBufferItem();
    items[slot].tick = endTick;
    return slot + 1;
}

void LMidiSong::Seek(int64_t ms)
{
    position = ms > 0 ? ms : 0;
    SeekTicks(MilliSecondsToTicks(position));
}

// Sets the cursors but not the position; Seek stores the position before it calls this.
void LMidiSong::SeekTicks(int32_t t)
{
    for (LMidiTrack* track = tracks.GetHead(); track; track = track->next)
        track->Seek(t);
    // The tempo in force at t is emitted again; before the first change the
    // whole list is still to come.
    tempoCursor = tempos.GetHead();
    for (LMidiTempoEvent* e = tempos.GetHead(); e && e->tick <= t; e = e->next)
        tempoCursor = e;
}

// ---- note names

const LMidiNoteName MidiNoteTable[128] = {
#define L_OCTAVE(n, o)                                                                                               \
    {n + 0, "C" o}, {n + 1, "C#" o "/Db" o}, {n + 2, "D" o}, {n + 3, "D#" o "/Eb" o}, {n + 4, "E" o}, {n + 5, "F" o}, \
        {n + 6, "F#" o "/Gb" o}, {n + 7, "G" o}, {n + 8, "G#" o "/Ab" o}, {n + 9, "A" o}, {n + 10, "A#" o "/Bb" o},  \
        {n + 11, "B" o}
    L_OCTAVE(0, "-1"), L_OCTAVE(12, "0"), L_OCTAVE(24, "1"), L_OCTAVE(36, "2"), L_OCTAVE(48, "3"),
    L_OCTAVE(60, "4"), L_OCTAVE(72, "5"), L_OCTAVE(84, "6"), L_OCTAVE(96, "7"), L_OCTAVE(108, "8"),
    {120, "C9"}, {121, "C#9/Db9"}, {122, "D9"}, {123, "D#9/Eb9"}, {124, "E9"}, {125, "F9"}, {126, "F#9/Gb9"},
    {127, "G9"},
#undef L_OCTAVE
};

void GetMidiNoteText(int note, char* buffer)
{
    if (!buffer)
        return;
    if (note < 0 || note > 127) {
        buffer[0] = 0;
        return;
    }
    // The buffer must hold at least 10 bytes: the longest names, such as "C#-1/Db-1", have 9
    // characters and a terminator. Note 61 gives "C#4/Db4".
    std::strcpy(buffer, MidiNoteTable[note].name);
}
