// Fitting the file's systems to our spacing: the file's own system and page
// breaks stay where its systems still fit; where one no longer does, its
// bars flow on with the next ones, broken by the layout's own line
// breaking, instead of leaving a short system before the break. Then every system's leftover room is shared
// by its bars, whose notes spread into it.

#include <algorithm>
#include <cmath>

#include "app/interchange/MVMusicXMLToScore.h"
#include "app/model/MVNoteTime.h"
#include "app/model/MVSystem.h"

namespace {

// A system holding less than this share of its width, made by a spill,
// gives up the break after it.
constexpr float kMVMusicXMLShortSystem = 0.6f;
// Stave heights of the leftover room kept back, so that every system keeps
// its bars when laid out again.
constexpr float kMVMusicXMLRoomKept = 0.01f;
// Layouts tried at most while breaks are given up one after another.
constexpr uint32_t kMVMusicXMLMostReflows = 256;

float MVMusicXMLBarDrawnWidth(const MVBar& bar)
{
    return bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin + bar.bodyWidth;
}

// Whether the system ending at bar end - 1 was opened by the line breaking
// (not by a break, not as the first) and holds one bar or little.
bool MVMusicXMLShortSpill(const MVScore& s, uint32_t end)
{
    const MVBar* last = end > 0 && end <= s.barCount ? s.bars[end - 1] : nullptr;
    const MVSystem* system = last ? last->system : nullptr;
    if (!system || system->firstBar >= s.barCount || system->firstBar == 0 ||
        s.bars[system->firstBar]->layoutBreak != 0)
        return false;
    if (system->firstBar + 1 >= end)
        return true;
    float used = 0;
    for (uint32_t b = system->firstBar; b < end; ++b)
        used += MVMusicXMLBarDrawnWidth(*s.bars[b]);
    return used * s.staveHeight < kMVMusicXMLShortSystem * system->ComputeWidth();
}

// The distinct places of the bar's notes, ascending, then the body's end,
// each with the time it stands for (score time from the bar's start: the
// latest onset of the notes there, never earlier than a place before).
struct MVMusicXMLBarPlaces {
    LVector<float> x;
    LVector<float> time;

    bool Read(const MVBar& bar)
    {
        x.SetCount(0);
        time.SetCount(0);
        m_all.SetCount(0);
        float end = static_cast<float>(MVBarLength(bar));
        for (uint32_t c = 0; c < bar.cellCount; ++c)
            if (const MVCell* cell = bar.cells[c])
                for (const MVVoice& voice : cell->voices) {
                    float onset = 0;
                    for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next)) {
                        if (n->position < bar.bodyWidth && !m_all.Add(Place{n->position, onset}))
                            return false;
                        onset += MVComputeActualNoteTimeFloat(n);
                    }
                    end = std::max(end, onset);
                }
        // Sorted by place: a bar of a thousand parts holds thousands of
        // notes. Places are never NaN (the test above), and the merge
        // below takes the largest time of equal places, so the order among
        // equal places does not matter.
        std::sort(m_all.begin(), m_all.end(), [](const Place& a, const Place& b) { return a.x < b.x; });
        for (const Place& place : m_all) {
            const uint64_t count = x.GetCount();
            if (count > 0 && place.x - x[count - 1] <= 1e-3f) {
                time[count - 1] = std::max(time[count - 1], place.time);
                continue;
            }
            // A copy: the vector may move as it grows.
            const float at = count > 0 ? std::max(time[count - 1], place.time) : place.time;
            if (!x.Add(place.x) || !time.Add(at))
                return false;
        }
        const uint64_t count = x.GetCount();
        return x.Add(bar.bodyWidth) && time.Add(std::max(end, count ? time[count - 1] : 0.0f));
    }

    // What the stretch from place k to the next takes of the room: its
    // time, or (byLength) its length.
    float Weight(uint64_t k, bool byLength) const
    {
        return byLength ? x[k + 1] - x[k] : time[k + 1] - time[k];
    }

    float Total(bool byLength) const
    {
        float sum = 0;
        for (uint64_t k = 0; k + 1 < x.GetCount(); ++k)
            sum += Weight(k, byLength);
        return sum;
    }

    // Readies Stretched for stretches that grow by share times their
    // weight: the shift before each stretch, summed in order.
    bool Spread(float share, bool byLength)
    {
        m_share = share;
        m_byLength = byLength;
        m_shift.SetCount(0);
        float shift = 0;
        for (uint64_t k = 0; k + 1 < x.GetCount(); ++k) {
            if (!m_shift.Add(shift))
                return false;
            shift += share * Weight(k, byLength);
        }
        m_total = shift;
        return true;
    }

    // Where a place goes once spread. The stretch it falls in is found by
    // halving: the places ascend, so "the place is at or before the
    // stretch's start, or before its end" holds from some stretch on (a
    // bar of a thousand parts has many places and many notes).
    float Stretched(float at) const
    {
        const uint64_t stretches = x.GetCount() > 0 ? x.GetCount() - 1 : 0;
        uint64_t low = 0, high = stretches;
        while (low < high) {
            const uint64_t k = low + (high - low) / 2;
            if (at <= x[k] + 1e-3f || at < x[k + 1] - 1e-3f)
                high = k;
            else
                low = k + 1;
        }
        if (low == stretches)
            return at + m_total;
        if (at <= x[low] + 1e-3f)
            return at + m_shift[low];
        const float grow = m_share * Weight(low, m_byLength);
        return at + m_shift[low] + grow * (at - x[low]) / (x[low + 1] - x[low]);
    }

private:
    struct Place {
        float x;
        float time;
    };
    LVector<Place> m_all;
    LVector<float> m_shift;
    float m_share = 0;
    float m_total = 0;
    bool m_byLength = false;
};

} // namespace

void MVMusicXMLToScore::KeepFittingBreaks(MVScore& s)
{
    // A system of the file that our spacing lays out in more than one
    // system gives up the break after it: its bars flow on.
    bool dropped = false;
    uint32_t start = 0;
    for (uint32_t b = 1; b < s.barCount; ++b) {
        MVBar* bar = s.bars[b];
        if (bar->layoutBreak == 0)
            continue;
        const MVSystem* first = s.bars[start]->system;
        const uint32_t from = start;
        start = b;
        if (!first || s.bars[b - 1]->system == first || s.bars[from]->system->firstBar != from)
            continue;
        bar->layoutBreak = 0;
        bar->MarkChanged();
        dropped = true;
    }
    if (dropped) {
        s.bLayoutDirty = true;
        s.CommitChange();
    }
    // The bars that flowed on may leave a short system before the next
    // break kept: that break goes too.
    for (uint32_t round = 0; round < kMVMusicXMLMostReflows; ++round) {
        bool again = false;
        // A break given up changes the systems up to the next break kept:
        // that one is looked at again after the next layout.
        bool stale = false;
        for (uint32_t b = 1; b < s.barCount; ++b) {
            MVBar* bar = s.bars[b];
            if (bar->layoutBreak == 0)
                continue;
            if (stale) {
                stale = false;
                continue;
            }
            if (!MVMusicXMLShortSpill(s, b))
                continue;
            bar->layoutBreak = 0;
            bar->MarkChanged();
            again = true;
            stale = true;
        }
        if (!again)
            return;
        s.bLayoutDirty = true;
        s.CommitChange();
    }
}

void MVMusicXMLToScore::SpreadSystems(MVScore& s)
{
    LVector<MVNote*> notes;
    LVector<float> positions;
    LVector<MVBar*> bars;
    LVector<float> widths;
    MVMusicXMLBarPlaces places;
    for (uint32_t j = 0; j < s.systemCount; ++j) {
        const MVSystem* system = s.systems[j];
        if (!system || system->barCount == 0 || system->firstBar >= s.barCount)
            continue;
        const uint32_t end = std::min(s.barCount, system->firstBar + system->barCount);
        const float room = s.bars[end - 1]->extraWidth - kMVMusicXMLRoomKept;
        if (!(room > 0.05f))
            continue;
        // The room goes to the stretches between notes by the time they
        // last, as the spacing gave it: equal values keep equal room across
        // the system and notes at one time stay together. Bars without
        // time (no notes) share it by their lengths.
        float total = 0;
        bool byLength = false;
        for (int pass = 0; pass < 2 && !(total > 0.01f); ++pass) {
            byLength = pass == 1;
            for (uint32_t b = system->firstBar; b < end; ++b) {
                if (!places.Read(*s.bars[b]))
                    return;
                total += places.Total(byLength);
            }
        }
        if (!(total > 0.01f))
            continue;
        const float share = room / total;
        for (uint32_t b = system->firstBar; b < end; ++b) {
            MVBar* bar = s.bars[b];
            if (!places.Read(*bar) || !places.Spread(share, byLength))
                return;
            const float grown = bar->bodyWidth + share * places.Total(byLength);
            for (uint32_t c = 0; c < bar->cellCount; ++c) {
                MVCell* cell = bar->cells[c];
                if (!cell)
                    continue;
                for (MVVoice& voice : cell->voices) {
                    MVNote* head = voice.notes.GetHead();
                    // A lone whole-bar rest stays in the middle.
                    const bool middle = head && !head->next && head->IsRest() && head->noteType == MVNoteTypeWhole;
                    for (MVNote* n = head; n; n = static_cast<MVNote*>(n->next)) {
                        const float x = middle ? n->position + 0.5f * (grown - bar->bodyWidth)
                                               : places.Stretched(n->position);
                        if (!notes.Add(n) || !positions.Add(x))
                            return;
                    }
                }
            }
            if (!bars.Add(bar) || !widths.Add(grown))
                return;
        }
    }
    const uint32_t count = static_cast<uint32_t>(notes.GetCount());
    if (count > 0) {
        LArray<MVNote*> noteArray;
        LArray<float> positionArray;
        MVNote** a = noteArray.SetArrayCapacityLarge(count);
        float* p = positionArray.SetArrayCapacityLarge(count);
        if (!a || !p)
            return;
        for (uint32_t k = 0; k < count; ++k) {
            a[k] = notes[k];
            p[k] = positions[k];
        }
        s.SetNotePosition(noteArray, positionArray, count);
    }
    // The bodies take the room: the last bars keep none of it.
    for (uint64_t k = 0; k < bars.GetCount(); ++k) {
        bars[k]->extraWidth = 0;
        s.SetBarBodyWidth(bars[k], widths[k]);
    }
}
