// A track's notes placed at their own start times: every start and end
// snaps to the grid the options give (to triplet positions where a beat's
// notes fall there), and the written values fill the time between those
// points exactly, so a length without a plain value never moves what comes
// after it. Overlapping notes become chords in voice 1, tied across.

#include <algorithm>
#include <cmath>

#include "app/interchange/MVMidiImport.h"

namespace {

// Positions count this many to the quarter note: 64ths (3) and triplet
// 64ths (2) both fall on it.
constexpr int64_t kMVMidiQuarter = 48;
// A triplet of quarters spans two beats.
constexpr int64_t kMVMidiTripletQuarterStep = 32;

} // namespace

struct MVMidiHeldNote {
    double rawOn = 0;
    double rawOff = 0;
    int64_t on = 0;
    int64_t off = 0;
    uint64_t event = 0;
    MVPitch* pitch = nullptr;
    bool live = true;
};

struct MVMidiBarSpan {
    uint32_t index = 0;
    int64_t start = 0;
    int64_t end = 0;
};

// A span written as a 3:2 triplet: its notes snap to step and are written
// half again as long as they sound, under one tuplet of unit.
struct MVMidiTripletSpan {
    int64_t start = 0;
    int64_t end = 0;
    int64_t step = 0;
    uint32_t unit = 0;
};

namespace {

// A note value in 256ths, from the whole note down to the 64th; dots only
// where each dot is at least a 64th, at most two.
struct MVMidiValue {
    uint32_t length;
    MVNoteType type;
    uint32_t dots;
};

constexpr MVMidiValue kMVMidiValues[] = {
    {448, MVNoteTypeWhole, 2},   {384, MVNoteTypeWhole, 1},         {256, MVNoteTypeWhole, 0},
    {224, MVNoteTypeHalf, 2},    {192, MVNoteTypeHalf, 1},          {128, MVNoteTypeHalf, 0},
    {112, MVNoteTypeQuarter, 2}, {96, MVNoteTypeQuarter, 1},        {64, MVNoteTypeQuarter, 0},
    {56, MVNoteTypeEighth, 2},   {48, MVNoteTypeEighth, 1},         {32, MVNoteTypeEighth, 0},
    {28, MVNoteTypeSixteenth, 2}, {24, MVNoteTypeSixteenth, 1},     {16, MVNoteTypeSixteenth, 0},
    {12, MVNoteTypeThirtySecond, 1}, {8, MVNoteTypeThirtySecond, 0}, {4, MVNoteTypeSixtyFourth, 0},
};

double MVMidiDistance(double at, int64_t base, int64_t step)
{
    const double into = (at - static_cast<double>(base)) / static_cast<double>(step);
    return std::fabs(into - std::round(into)) * static_cast<double>(step);
}

int64_t MVMidiSnap(double at, int64_t base, int64_t step)
{
    return base + static_cast<int64_t>(std::llround((at - static_cast<double>(base)) / static_cast<double>(step))) * step;
}

} // namespace

struct MVMidiImport::Placement {
    LVector<MVMidiHeldNote> notes;
    LVector<MVMidiBarSpan> bars;
    LVector<MVMidiTripletSpan> triplets;
    int64_t grid = 3;
    // The triplet step inside one beat; 0 when the grid has none.
    int64_t beatTripletStep = 0;

    // The bar holding position at (the last when beyond them all).
    uint64_t BarAt(double at) const
    {
        uint64_t low = 0, high = bars.GetCount();
        while (high - low > 1) {
            const uint64_t middle = (low + high) / 2;
            if (static_cast<double>(bars[middle].start) <= at)
                low = middle;
            else
                high = middle;
        }
        return low;
    }
    // The triplet span holding at, or -1.
    int64_t TripletAt(double at) const
    {
        uint64_t low = 0, high = triplets.GetCount();
        if (high == 0)
            return -1;
        while (high - low > 1) {
            const uint64_t middle = (low + high) / 2;
            if (static_cast<double>(triplets[middle].start) <= at)
                low = middle;
            else
                high = middle;
        }
        const MVMidiTripletSpan& t = triplets[low];
        return at >= static_cast<double>(t.start) && at < static_cast<double>(t.end) ? static_cast<int64_t>(low) : -1;
    }
    int64_t Snap(double at) const
    {
        const MVMidiBarSpan& bar = bars[BarAt(at)];
        const int64_t t = TripletAt(at);
        if (t >= 0) {
            const MVMidiTripletSpan& span = triplets[static_cast<uint64_t>(t)];
            return std::min(MVMidiSnap(at, span.start, span.step), span.end);
        }
        const int64_t snapped = MVMidiSnap(at, bar.start, grid);
        return bar.end > bar.start ? std::min(snapped, bar.end) : snapped;
    }
};

namespace {

// How far the starts in [from, to) lie from a grid starting at base.
double MVMidiGridCost(const double* starts, uint64_t count, int64_t base, int64_t step)
{
    double cost = 0;
    for (uint64_t k = 0; k < count; ++k)
        cost += MVMidiDistance(starts[k], base, step);
    return cost;
}

} // namespace

bool MVMidiFindNoteOffs(const LMidiTrack& track, LVector<uint64_t>& ends)
{
    ends.SetSize(track.count);
    if (ends.GetCount() != track.count)
        return false;
    uint64_t next[16][128];
    for (auto& channel : next)
        for (uint64_t& k : channel)
            k = track.count;
    for (uint64_t i = track.count; i-- > 0;) {
        const LMidiEvent& e = track.events[i];
        ends[i] = track.count;
        if (e.IsNoteOff())
            next[e.GetChannel()][MVMidiEventKey(e)] = i;
        else if (e.IsNoteOn())
            ends[i] = next[e.GetChannel()][MVMidiEventKey(e)];
    }
    return true;
}

bool MVMidiImport::CollectPlacement(LProcessInterface& process, const LMidiTrack& track, Placement& place)
{
    LVector<uint64_t> ends;
    if (!MVMidiFindNoteOffs(track, ends)) {
        Fail("track %llu: out of memory for its %llu events", static_cast<unsigned long long>(trackNumber),
             static_cast<unsigned long long>(track.count));
        return true;
    }
    if (track.count == 0 || division == 0)
        return true;
    const int64_t lastTick = track.events[track.count - 1].tick;
    const double scale = static_cast<double>(kMVMidiQuarter) / static_cast<double>(division);
    int64_t maxTick = 0;
    for (uint64_t i = 0; i < track.count; ++i) {
        if ((i & 1023) == 0 && process.IsToStop())
            return false;
        const LMidiEvent& e = track.events[i];
        if (!e.IsNoteOn() || e.tick < 0)
            continue;
        // A note whose note-off was lost ends at its track's last event.
        const int64_t off = ends[i] < track.count ? track.events[ends[i]].tick : lastTick;
        if (off <= e.tick && ends[i] >= track.count)
            continue;
        MVMidiHeldNote note;
        note.rawOn = static_cast<double>(e.tick) * scale;
        note.rawOff = static_cast<double>(off > e.tick ? off : e.tick) * scale;
        note.event = i;
        if (!place.notes.Add(note)) {
            bFailed = true;
            return true;
        }
        maxTick = std::max(maxTick, off);
    }
    if (place.notes.IsEmpty())
        return true;
    // The bars the notes reach, made as they are found, and the one after
    // where a note snaps onto the last bar line (an empty last bar is
    // trimmed after the import).
    const int64_t reach = maxTick + division;
    for (int64_t t = 0; t < reach && !bFailed;) {
        const int at = static_cast<int>(std::min<int64_t>(t, INT32_MAX));
        const uint32_t index = _GetBarIndexFromMidiTick(at);
        MVBar* bar = index == kMVIndexNone ? nullptr : score.GetBar(index);
        if (!bar) {
            bFailed = true;
            return true;
        }
        const int64_t start = _GetBarTickFromMidiTick(at);
        const int64_t end = BarEndTick(t, *bar);
        MVMidiBarSpan span;
        span.index = index;
        span.start = std::llround(static_cast<double>(start) * scale);
        span.end = std::llround(static_cast<double>(end) * scale);
        if (!place.bars.IsEmpty() && span.index == place.bars[place.bars.GetCount() - 1].index)
            break;
        if (!place.bars.Add(span)) {
            bFailed = true;
            return true;
        }
        if (end <= t || at == INT32_MAX)
            break;
        t = end;
    }
    if (place.bars.IsEmpty() || bFailed)
        return true;
    const int q = config.quantization < 0 ? 0 : (config.quantization > 5 ? 5 : config.quantization);
    place.grid = q == 0 ? 3 : (kMVMidiQuarter >> (q - 1));
    if (config.triplets)
        place.beatTripletStep = q == 0 ? 8 : (q == 1 ? 0 : place.grid * 2 / 3);
    std::sort(place.notes.GetItems(), place.notes.GetItems() + place.notes.GetCount(),
              [](const MVMidiHeldNote& a, const MVMidiHeldNote& b) { return a.rawOn < b.rawOn; });
    if (config.triplets)
        FindTriplets(place);
    for (MVMidiHeldNote& note : place.notes) {
        note.on = place.Snap(note.rawOn);
        note.off = place.Snap(note.rawOff);
        if (note.off <= note.on) {
            // Too short for the grid: one step of it.
            const int64_t t = place.TripletAt(static_cast<double>(note.on));
            note.off = note.on + (t >= 0 ? place.triplets[static_cast<uint64_t>(t)].step : place.grid);
        }
    }
    std::stable_sort(place.notes.GetItems(), place.notes.GetItems() + place.notes.GetCount(),
                     [](const MVMidiHeldNote& a, const MVMidiHeldNote& b) { return a.on < b.on; });
    // A key struck again while it sounds ends the earlier note there; two
    // at one start are one.
    int64_t sounding[16][128];
    for (auto& channel : sounding)
        for (int64_t& k : channel)
            k = -1;
    for (uint64_t k = 0; k < place.notes.GetCount(); ++k) {
        MVMidiHeldNote& note = place.notes[k];
        const LMidiEvent& e = track.events[note.event];
        int64_t& before = sounding[e.GetChannel()][MVMidiEventKey(e)];
        if (before >= 0) {
            MVMidiHeldNote& earlier = place.notes[static_cast<uint64_t>(before)];
            if (earlier.live && earlier.off > note.on) {
                if (earlier.on == note.on) {
                    note.off = std::max(note.off, earlier.off);
                    earlier.live = false;
                } else {
                    earlier.off = note.on;
                }
            }
        }
        before = static_cast<int64_t>(k);
    }
    return true;
}

void MVMidiImport::FindTriplets(Placement& place)
{
    LVector<double> starts;
    uint64_t next = 0;
    const uint64_t n = place.notes.GetCount();
    for (const MVMidiBarSpan& bar : place.bars) {
        // The starts in this bar, in order.
        starts.SetCount(0);
        while (next < n && place.notes[next].rawOn < static_cast<double>(bar.start) - 0.5)
            ++next;
        for (uint64_t k = next; k < n && place.notes[k].rawOn < static_cast<double>(bar.end) - 0.5; ++k)
            starts.Add(place.notes[k].rawOn);
        if (starts.IsEmpty())
            continue;
        const double* s = starts.GetItems();
        const uint64_t count = starts.GetCount();
        auto within = [&](int64_t from, int64_t to, uint64_t& first, uint64_t& past) {
            first = 0;
            while (first < count && s[first] < static_cast<double>(from) - 0.5)
                ++first;
            past = first;
            while (past < count && s[past] < static_cast<double>(to) - 0.5)
                ++past;
        };
        constexpr double kSame = 1e-6;
        // The cheaper of plain and triplet for one beat; adds the span when
        // triplets win.
        auto beat = [&](int64_t from, bool add) {
            uint64_t first = 0, past = 0;
            within(from, from + kMVMidiQuarter, first, past);
            const double plain = MVMidiGridCost(s + first, past - first, bar.start, place.grid);
            if (place.beatTripletStep == 0)
                return plain;
            const double triplet = MVMidiGridCost(s + first, past - first, from, place.beatTripletStep);
            if (triplet + kSame < plain) {
                if (add) {
                    MVMidiTripletSpan span;
                    span.start = from;
                    span.end = from + kMVMidiQuarter;
                    span.step = place.beatTripletStep;
                    span.unit = 32;
                    place.triplets.Add(span);
                }
                return triplet;
            }
            return plain;
        };
        int64_t at = bar.start;
        while (at + kMVMidiQuarter <= bar.end) {
            if (at + 2 * kMVMidiQuarter <= bar.end) {
                uint64_t first = 0, past = 0;
                within(at, at + 2 * kMVMidiQuarter, first, past);
                const double plain = MVMidiGridCost(s + first, past - first, bar.start, place.grid);
                const double quarters = MVMidiGridCost(s + first, past - first, at, kMVMidiTripletQuarterStep);
                const double beats = beat(at, false) + beat(at + kMVMidiQuarter, false);
                if (quarters + kSame < plain && quarters <= beats + kSame) {
                    MVMidiTripletSpan span;
                    span.start = at;
                    span.end = at + 2 * kMVMidiQuarter;
                    span.step = kMVMidiTripletQuarterStep;
                    span.unit = 64;
                    place.triplets.Add(span);
                    at += 2 * kMVMidiQuarter;
                    continue;
                }
            }
            beat(at, true);
            at += kMVMidiQuarter;
        }
    }
}

void MVMidiImport::WriteSpan(Placement& place, const LMidiTrack& track, unsigned stave, int64_t from, int64_t to,
                             const LVector<uint64_t>& sounding, uint64_t& barAt)
{
    const bool rest = sounding.IsEmpty();
    int64_t x = from;
    while (x < to && !bFailed) {
        while (barAt + 1 < place.bars.GetCount() && place.bars[barAt + 1].start <= x)
            ++barAt;
        const MVMidiBarSpan& bar = place.bars[barAt];
        int64_t y = to;
        if (bar.end > x && bar.end < y)
            y = bar.end;
        const int64_t t = place.TripletAt(static_cast<double>(x));
        if (t >= 0) {
            y = std::min(y, place.triplets[static_cast<uint64_t>(t)].end);
        } else {
            // Up to the next triplet span.
            uint64_t low = 0, high = place.triplets.GetCount();
            while (low < high) {
                const uint64_t middle = (low + high) / 2;
                if (place.triplets[middle].start <= x)
                    low = middle + 1;
                else
                    high = middle;
            }
            if (low < place.triplets.GetCount() && place.triplets[low].start < y)
                y = place.triplets[low].start;
        }
        MVCell* cell = score.GetCell(bar.index, stave);
        if (!cell) {
            bFailed = true;
            return;
        }
        // The written length in 256ths: a triplet's notes are written half
        // again as long as they sound.
        int64_t written = t >= 0 ? (y - x) * 2 : (y - x) * 4 / 3;
        auto make = [&](MVNoteType type, uint32_t dots) {
            MVNote* note = rest ? MVScore::CreateRest() : MVScore::CreateNote();
            if (!note) {
                bFailed = true;
                return;
            }
            note->noteType = type;
            note->dots = dots;
            _AttachNote(*note, cell->voices[0]);
            for (uint64_t k = 0; k < sounding.GetCount(); ++k) {
                MVMidiHeldNote& held = place.notes[sounding[k]];
                MVPitch* pitch = _SetPitchFromMidiEvent(track.events[held.event], *note);
                if (!pitch)
                    continue;
                if (held.pitch)
                    TieOn(held.pitch);
                held.pitch = pitch;
            }
            if (t >= 0) {
                if (!tripletFirst)
                    tripletFirst = note;
                tripletLast = note;
            }
        };
        // A whole rest fills its bar whatever the meter: only a rest of
        // the whole bar is one.
        if (rest && t < 0 && x == bar.start && y == bar.end)
            make(MVNoteTypeWhole, 0);
        else
            for (const MVMidiValue& value : kMVMidiValues) {
                if (rest && value.type == MVNoteTypeWhole)
                    continue;
                for (; written >= value.length && !bFailed; written -= value.length)
                    make(value.type, value.dots);
            }
        if (t >= 0 && y == place.triplets[static_cast<uint64_t>(t)].end)
            CloseTripletSpan(place.triplets[static_cast<uint64_t>(t)].unit);
        x = y;
    }
}

void MVMidiImport::CloseTripletSpan(uint32_t unit)
{
    MVNote* first = tripletFirst;
    MVNote* last = tripletLast;
    tripletFirst = tripletLast = nullptr;
    if (!first || !last || first == last)
        return;
    MVTuplet* parent = nullptr;
    if (!score.ComputeNewTuplet(first, last, parent))
        return;
    MVTuplet* tuplet = MVScore::CreateTuplet(unit);
    if (!tuplet)
        return;
    tuplet->actual = 3;
    tuplet->normal = 2;
    tuplet->flags &= ~MVTuplet::kPlacementSet;
    score.AttachTuplet(tuplet, first, last, parent);
    if (!tuplet->first)
        delete tuplet;
}

void MVMidiImport::TieOn(MVPitch* pitch)
{
    if (MVTie* tie = score.CreateTie())
        if (MVTie* old = score.SetPitchTie(pitch, tie))
            score.DestroyTie(old);
}

bool MVMidiImport::ConvertTrack(LProcessInterface& process, const LMidiTrack& track, unsigned stave)
{
    Placement place;
    if (!CollectPlacement(process, track, place))
        return false;
    if (bFailed || place.notes.IsEmpty() || place.bars.IsEmpty())
        return true;
    // Every start and end is a point; between two points the same notes
    // sound (a rest when none).
    LVector<int64_t> points;
    if (!points.Add(0)) {
        bFailed = true;
        return true;
    }
    for (const MVMidiHeldNote& note : place.notes)
        if (note.live && (!points.Add(note.on) || !points.Add(note.off))) {
            bFailed = true;
            return true;
        }
    std::sort(points.GetItems(), points.GetItems() + points.GetCount());
    points.SetCount(static_cast<uint64_t>(std::unique(points.GetItems(), points.GetItems() + points.GetCount()) -
                                          points.GetItems()));
    LVector<uint64_t> sounding;
    uint64_t nextOn = 0;
    uint64_t barAt = 0;
    tripletFirst = tripletLast = nullptr;
    for (uint64_t p = 0; p + 1 < points.GetCount() && !bFailed; ++p) {
        const int64_t a = points[p];
        const int64_t b = points[p + 1];
        if ((p & 255) == 0 && process.IsToStop())
            return false;
        // Notes that ended at a leave; notes that start at a join, lowest
        // key first.
        uint64_t kept = 0;
        for (uint64_t k = 0; k < sounding.GetCount(); ++k)
            if (place.notes[sounding[k]].off > a)
                sounding[kept++] = sounding[k];
        sounding.SetCount(kept);
        while (nextOn < place.notes.GetCount() && place.notes[nextOn].on <= a) {
            if (place.notes[nextOn].live && place.notes[nextOn].off > a)
                sounding.Add(nextOn);
            ++nextOn;
        }
        std::sort(sounding.GetItems(), sounding.GetItems() + sounding.GetCount(), [&](uint64_t x, uint64_t y) {
            return MVMidiEventKey(track.events[place.notes[x].event]) <
                   MVMidiEventKey(track.events[place.notes[y].event]);
        });
        WriteSpan(place, track, stave, a, b, sounding, barAt);
    }
    tripletFirst = tripletLast = nullptr;
    return true;
}
