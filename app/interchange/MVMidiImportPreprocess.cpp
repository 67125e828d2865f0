// Preprocessing of a loaded song: the tracks that become staves (chosen,
// split into a high and a low half, or regrouped by channel), cleaned of
// redundant events, with note starts and lengths snapped to a grid.

#include <cstdio>
#include <new>

#include "app/interchange/MVMidiImport.h"
#include "library/core/LCharsets.h"

namespace {

// The first event after i that ends the note i starts: a note-off of its
// key on any channel; count when there is none.
uint64_t MVMidiFindNoteOffAnyChannel(const LMidiTrack& track, uint64_t i)
{
    const int key = MVMidiEventKey(track.events[i]);
    for (uint64_t k = i + 1; k < track.count; ++k)
        if (track.events[k].IsNoteOff() && MVMidiEventKey(track.events[k]) == key)
            return k;
    return track.count;
}

// A track of the song's meta data and texts without any track.
LMidiSong MVMidiEmptyCopy(const LMidiSong& song)
{
    LMidiSong copy(0);
    LListCopy(copy.tempos, song.tempos);
    LListCopy(copy.timeSignatures, song.timeSignatures);
    LListCopy(copy.keySignatures, song.keySignatures);
    copy.tempoCursor = copy.tempos.GetHead();
    copy.format = song.format;
    copy.timeDivision = song.timeDivision;
    std::snprintf(copy.notice, sizeof(copy.notice), "%s", song.notice);
    std::snprintf(copy.name, sizeof(copy.name), "%s", song.name);
    return copy;
}

// Rounds to the nearest multiple of grid, a remainder of half a grid up.
int64_t MVMidiRoundToGrid(int64_t value, int64_t grid)
{
    int64_t r = value % grid;
    if (r < 0)
        r += grid;
    const int64_t down = value - r;
    return r >= grid / 2 ? down + grid : down;
}

int MVMidiClampTick(int64_t tick)
{
    if (tick > INT32_MAX)
        return INT32_MAX;
    if (tick < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(tick);
}

int64_t MVMidiDistance(int64_t a, int64_t b)
{
    return a > b ? a - b : b - a;
}

// "name High" or "name Low", the name cut so that the suffix always fits.
void MVMidiHalfName(char (&out)[kMidiTextSize], const char* name, const char* suffix)
{
    char stem[kMidiTextSize - 8];
    utf8strlcpy(stem, name, sizeof(stem));
    std::snprintf(out, sizeof(out), "%s%s", stem, suffix);
}

} // namespace

void MVMidiImportConfig::SetDefaultTracks(const LMidiSong& song)
{
    tracks.SetCount(0);
    // The tracks in number order at once: looking each up walks the list.
    LSizedArray<const LMidiTrack*> inOrder;
    MVMidiImport::_ReverseMidiTrackList(song.tracks, inOrder);
    const uint64_t n = inOrder.GetSize();
    for (uint64_t i = 0; i < n; ++i) {
        const LMidiTrack* track = inOrder[i];
        MVMidiImportTrack entry;
        entry.track = static_cast<int32_t>(i);
        entry.import = track && track->HasMidiNoteEvent();
        if (track && track->count > 0 && track->events[0].GetChannel() == 9)
            entry.clef = MVMidiImportClefPercussion;
        if (!tracks.Add(entry))
            return;
    }
}

LMidiSong MVMidiImport::_PreprocessMidi(const LMidiSong& song, MVMidiImportConfig& config,
                                        LProcessInterface& process)
{
    process.SetStatus("Preprocessing MIDI file", 1);
    process.SetProgress(0);
    LMidiSong working = MVMidiEmptyCopy(song);
    if (config.channelsAsStaves) {
        working = _RearrangeTracksByChannel(song, true);
    } else {
        // The k-th imported track becomes working track k; appending puts a
        // copy in front of the numbers, so the last one goes first.
        LSizedArray<const LMidiTrack*> inOrder;
        _ReverseMidiTrackList(song.tracks, inOrder);
        const uint64_t have = inOrder.GetSize();
        LVector<MVMidiImportTrack> imported;
        for (const MVMidiImportTrack& entry : config.tracks)
            if (entry.import && entry.track >= 0 && static_cast<uint64_t>(entry.track) < have)
                imported.Add(entry);
        // Each copy goes in front of the list, so the first imported ends
        // up last, as track 0.
        uint64_t copied = 0;
        for (const MVMidiImportTrack& entry : imported) {
            LMidiTrack* copy = new (std::nothrow) LMidiTrack(*inOrder[static_cast<uint64_t>(entry.track)]);
            if (!copy)
                break;
            working.tracks.AddHead(copy);
            ++copied;
        }
        if (imported.IsEmpty() || copied != imported.GetCount()) {
            config.tracks.SetCount(0);
            return working;
        }
        working.ClearRedundantEvents();
        config.tracks = imported;
        process.SetProgress(0.1);
        unsigned splits = 0;
        for (uint64_t k = 0; k < imported.GetCount(); ++k) {
            const int split = imported[k].split;
            if (split == kMVMidiSplitNone || split < kMVMidiSplitAuto)
                continue;
            if (_SplitTrackByPitch(working, static_cast<unsigned>(k) + splits, split))
                ++splits;
        }
        config.tracks.SetCount(0);
        for (const MVMidiImportTrack& entry : imported) {
            config.tracks.Add(entry);
            if (entry.split != kMVMidiSplitNone && entry.split >= kMVMidiSplitAuto)
                config.tracks.Add(entry);
        }
        // A split that could not be made (no memory) leaves one entry too
        // many for the tracks; the entries follow the tracks.
        if (config.tracks.GetCount() > working.GetNumTracks())
            config.tracks.SetCount(working.GetNumTracks());
    }
    process.SetProgress(0.2);
    _QuantizeMidi(working, config);
    process.SetProgress(0.3);
    return working;
}

LMidiSong MVMidiImport::_RearrangeTracksByChannel(const LMidiSong& song, bool name)
{
    LMidiSong copy = MVMidiEmptyCopy(song);
    LMidiTrack channels[16];
    LSizedArray<const LMidiTrack*> inOrder;
    _ReverseMidiTrackList(song.tracks, inOrder);
    const uint64_t n = inOrder.GetSize();
    for (uint64_t i = 0; i < n; ++i) {
        const LMidiTrack* track = inOrder[i];
        if (!track)
            continue;
        for (uint64_t e = 0; e < track->count; ++e)
            channels[track->events[e].GetChannel()].AppendEvent(track->events[e]);
    }
    // Channel 0 becomes track 0: the last appended.
    for (int c = 15; c >= 0; --c) {
        LMidiTrack& track = channels[c];
        if (!track.HasMidiNoteEvent())
            continue;
        track.Sort();
        if (name)
            std::snprintf(track.name, sizeof(track.name), "Channel#%d", c + 1);
        copy.AppendTrack(track);
    }
    return copy;
}

bool MVMidiImport::_SplitTrackByPitch(LMidiSong& song, unsigned n, int split)
{
    LMidiTrack* source = split == kMVMidiSplitNone ? nullptr : song.GetTrack(static_cast<int>(n));
    if (!source)
        return false;
    LMidiTrack* high = new (std::nothrow) LMidiTrack;
    LMidiTrack* low = new (std::nothrow) LMidiTrack;
    if (!high || !low) {
        delete high;
        delete low;
        return false;
    }
    high->SetEventsCapacity(source->count);
    low->SetEventsCapacity(source->count);
    MVMidiHalfName(high->name, source->name, " High");
    MVMidiHalfName(low->name, source->name, " Low");
    if (split >= 1) {
        for (uint64_t i = 0; i < source->count; ++i) {
            const LMidiEvent& event = source->events[i];
            if (!event.IsNoteEvent()) {
                high->AppendEvent(event);
                low->AppendEvent(event);
            } else {
                (MVMidiEventKey(event) < split ? low : high)->AppendEvent(event);
            }
        }
    } else {
        LVector<MVMidiNoteEventIndexPair> sounding;
        for (uint64_t i = 0; i < source->count; ++i) {
            const LMidiEvent& event = source->events[i];
            if (!event.IsNoteEvent()) {
                high->AppendEvent(event);
                low->AppendEvent(event);
                continue;
            }
            if (!event.IsNoteOn())
                continue;
            const uint64_t off = MVMidiFindNoteOffAnyChannel(*source, i);
            if (off >= source->count)
                continue;
            sounding.SetCount(0);
            _FindNotesBetweenTicks(sounding, *source, event.tick, source->events[off].tick);
            double reference = 60.0;
            if (sounding.GetCount() > 1) {
                double sum = 0;
                for (const MVMidiNoteEventIndexPair& pair : sounding)
                    sum += MVMidiEventKey(source->events[pair.on]);
                reference = sum / static_cast<double>(sounding.GetCount());
            }
            LMidiTrack* half = MVMidiEventKey(event) < reference ? low : high;
            half->AppendEvent(event);
            half->AppendEvent(source->events[off]);
        }
    }
    high->Sort();
    low->Sort();
    // In list order (highest number first) the low half stands before the
    // high half, where the source stood.
    LMidiTrack* previous = nullptr;
    for (LMidiTrack* t = song.tracks.GetHead(); t && t != source; t = t->next)
        previous = t;
    LListIterator<LMidiTrack> at(source);
    song.tracks.Detach(at);
    if (previous) {
        high->next = previous->next;
        low->next = high;
        previous->next = low;
    } else {
        song.tracks.AddHead(high);
        song.tracks.AddHead(low);
    }
    delete source;
    return true;
}

void MVMidiImport::_FindNotesBetweenTicks(LVector<MVMidiNoteEventIndexPair>& notes, const LMidiTrack& track, int from,
                                          int to)
{
    if (notes.GetCapacity() < 5)
        notes.SetArrayCapacity(5);
    for (uint64_t i = 0; i < track.count; ++i) {
        const LMidiEvent& event = track.events[i];
        if (!event.IsNoteOn())
            continue;
        if (event.tick >= to)
            return;
        const uint64_t off = MVMidiFindNoteOffAnyChannel(track, i);
        if (off >= track.count || track.events[off].tick < from)
            continue;
        MVMidiNoteEventIndexPair pair;
        pair.on = static_cast<int64_t>(i);
        pair.off = static_cast<int64_t>(off);
        if (!notes.Add(pair))
            return;
    }
}

void MVMidiImport::_QuantizeMidi(LMidiSong& song, const MVMidiImportConfig& config)
{
    if (config.quantization <= 0 || config.quantization > 5)
        return;
    const int grid = static_cast<int>(song.timeDivision >> (config.quantization - 1));
    if (grid <= 1)
        return;
    int tripletGrid = 0;
    if (config.triplets) {
        if (grid * 2 == 4)
            return;
        tripletGrid = (2 * grid) / 3;
    }
    for (LMidiTrack* track = song.tracks.GetHead(); track; track = track->next) {
        int64_t open[128];
        for (int64_t& entry : open)
            entry = -1;
        for (uint64_t i = 0; i < track->count; ++i) {
            LMidiEvent& event = track->events[i];
            const int key = MVMidiEventKey(event);
            if (event.IsNoteOn()) {
                open[key] = static_cast<int64_t>(i);
                continue;
            }
            if (!event.IsNoteOff() || open[key] < 0)
                continue;
            LMidiEvent& on = track->events[open[key]];
            int start = on.tick, end = event.tick;
            _AlignTicks(start, end, grid);
            if (tripletGrid >= 2) {
                // A triplet group starts on any line of the regular grid:
                // its lines are counted from an even line and from an odd
                // one. Its onset lies on the regular grid too, so the
                // triplet lines win when they are no farther at either end
                // and nearer at one.
                const int64_t regularStart = MVMidiDistance(start, on.tick);
                const int64_t regularEnd = MVMidiDistance(end, event.tick);
                int64_t best = regularStart + regularEnd;
                for (const int shift : {0, grid}) {
                    if (static_cast<int64_t>(on.tick) - shift < INT32_MIN)
                        continue;
                    int tripletStart = on.tick - shift, tripletEnd = event.tick - shift;
                    // A note too short for a triplet line keeps the grid's
                    // own shortest value.
                    if (MVMidiRoundToGrid(tripletEnd, tripletGrid) <= MVMidiRoundToGrid(tripletStart, tripletGrid))
                        continue;
                    _AlignTicks(tripletStart, tripletEnd, tripletGrid);
                    const int64_t nearStart = MVMidiDistance(static_cast<int64_t>(tripletStart) + shift, on.tick);
                    const int64_t nearEnd = MVMidiDistance(static_cast<int64_t>(tripletEnd) + shift, event.tick);
                    if (nearStart <= regularStart && nearEnd <= regularEnd && nearStart + nearEnd < best) {
                        best = nearStart + nearEnd;
                        start = MVMidiClampTick(static_cast<int64_t>(tripletStart) + shift);
                        end = MVMidiClampTick(static_cast<int64_t>(tripletEnd) + shift);
                    }
                }
            }
            on.tick = start;
            event.tick = end;
            open[key] = -1;
        }
        track->Sort();
    }
}

void MVMidiImport::_AlignTicks(int& start, int& end, int grid)
{
    if (grid < 2)
        return;
    // Both ends go to their nearest grid line, so that a note ends where
    // the next begins and no rounding of lengths adds up along a track.
    const int64_t first = MVMidiRoundToGrid(start, grid);
    int64_t last = first;
    if (end != start) {
        last = MVMidiRoundToGrid(end, grid);
        if (last <= first)
            last = first + grid;
    }
    start = MVMidiClampTick(first);
    end = MVMidiClampTick(last);
}
