// Fitting the file's systems to our spacing: the file's own system and page
// breaks stay, the bars of a system that is too wide at our spacing being
// pressed together towards the least widths their notes allow (the note
// gap, accidentals, grace notes and dots, and room for syllables and
// dynamics); only where a system does not fit even then do its bars flow
// on with the next ones, broken by the layout's own line breaking, instead
// of leaving a short system before the break. Then every system's leftover
// room is shared by its bars, whose notes spread into it.

#include <algorithm>
#include <cmath>

#include "app/interchange/MVMusicXMLToScore.h"
#include "app/layout/MVPathManager.h"
#include "app/model/MVNoteTime.h"
#include "app/model/MVSystem.h"
#include "app/model/MVTextMeasure.h"
#include "app/scene/MVCellMarkNodes.h"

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

// The least spacing: the gap after every note, and the body's margins
// before the first note and after the last one's gap.
constexpr float kMVMusicXMLLeastNoteGap = 0.425f;
constexpr float kMVMusicXMLLeastMargin = 0.2f;
// The space kept between two syllables.
constexpr float kMVMusicXMLLeastSyllableGap = 0.25f;
// The least body of a bar, and of one that holds a whole-bar rest.
constexpr float kMVMusicXMLLeastBar = 0.8f;
constexpr float kMVMusicXMLLeastRestBar = 1.4f;
// Stave heights kept free in a pressed system, so that it keeps its bars
// when laid out again.
constexpr float kMVMusicXMLPressSlack = 0.02f;

// The least distance from one place of a bar to a later one.
struct MVMusicXMLLeastStep {
    uint32_t from;
    uint32_t to;
    float distance;
};

// One bar pressed together: the places of its notes as they stand, then
// the body's end; where each would stand at the least spacing; and where
// each goes when the bar takes a share of the way from the one to the
// other.
class MVMusicXMLBarPress {
public:
    bool Read(const MVBar& bar, const MVMusicXMLMarkSpan* spans, uint64_t spanCount)
    {
        m_x.SetCount(0);
        m_steps.SetCount(0);
        for (uint32_t c = 0; c < bar.cellCount; ++c)
            if (const MVCell* cell = bar.cells[c])
                for (const MVVoice& voice : cell->voices) {
                    if (IsMiddleRest(voice))
                        continue;
                    for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
                        if (n->position < bar.bodyWidth && !m_x.Add(n->position))
                            return false;
                }
        std::sort(m_x.begin(), m_x.end());
        uint64_t count = 0;
        for (uint64_t k = 0; k < m_x.GetCount(); ++k)
            if (count == 0 || m_x[k] - m_x[count - 1] > 1e-3f)
                m_x[count++] = m_x[k];
        m_x.SetCount(count);
        const uint32_t end = static_cast<uint32_t>(count);
        if (!m_x.Add(std::max(bar.bodyWidth, count ? m_x[count - 1] : 0.0f)))
            return false;
        // The notes of a voice keep their leads, dots and the gap after
        // each; the voices of a bar stand side by side as they were.
        for (uint32_t c = 0; c < bar.cellCount; ++c)
            if (const MVCell* cell = bar.cells[c])
                for (const MVVoice& voice : cell->voices) {
                    if (IsMiddleRest(voice))
                        continue;
                    uint32_t from = kMVIndexNone;
                    float trail = kMVMusicXMLLeastMargin;
                    for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next)) {
                        if (!(n->position < bar.bodyWidth))
                            break;
                        const uint32_t at = Place(n->position);
                        if (at != from && !Step(from, at, trail + MVMusicXMLLeftRoom(*n)))
                            return false;
                        from = at;
                        trail = MVMusicXMLRightRoom(*n) + kMVMusicXMLLeastNoteGap;
                    }
                    if (from != kMVIndexNone && !Step(from, end, trail + kMVMusicXMLLeastMargin))
                        return false;
                }
        // Syllables and dynamics of one row keep apart, and clear of the
        // barlines, where the next bar's first ones begin.
        for (uint64_t k = 0; k < spanCount; ++k) {
            const MVMusicXMLMarkSpan& a = spans[k];
            const uint32_t at = Place(a.x);
            const bool firstOfRow = k == 0 || spans[k - 1].stave != a.stave || spans[k - 1].row != a.row;
            const bool lastOfRow = k + 1 == spanCount || spans[k + 1].stave != a.stave || spans[k + 1].row != a.row;
            if (firstOfRow && !Step(kMVIndexNone, at, -a.left + 0.5f * kMVMusicXMLLeastSyllableGap))
                return false;
            if (lastOfRow) {
                if (!Step(at, end, a.right + 0.5f * kMVMusicXMLLeastSyllableGap))
                    return false;
            } else {
                const MVMusicXMLMarkSpan& b = spans[k + 1];
                const uint32_t next = Place(b.x);
                if (next > at && !Step(at, next, a.right - b.left + kMVMusicXMLLeastSyllableGap))
                    return false;
            }
        }
        // The least places, from the first on: each as far left as every
        // step into it allows.
        // The least body the layout squeezes a bar to, and room for a
        // centred whole-bar rest.
        bool middle = false;
        for (uint32_t c = 0; c < bar.cellCount && !middle; ++c)
            if (const MVCell* cell = bar.cells[c])
                for (const MVVoice& voice : cell->voices)
                    middle = middle || IsMiddleRest(voice);
        if (!Step(kMVIndexNone, end, middle ? kMVMusicXMLLeastRestBar : kMVMusicXMLLeastBar))
            return false;
        std::sort(m_steps.begin(), m_steps.end(),
                  [](const MVMusicXMLLeastStep& a, const MVMusicXMLLeastStep& b) { return a.to < b.to; });
        m_least.SetCount(0);
        uint64_t step = 0;
        for (uint32_t j = 0; j <= end; ++j) {
            float at = j > 0 ? m_least[j - 1] : 0.0f;
            for (; step < m_steps.GetCount() && m_steps[step].to == j; ++step) {
                const MVMusicXMLLeastStep& e = m_steps[step];
                at = std::max(at, (e.from == kMVIndexNone ? 0.0f : m_least[e.from]) + e.distance);
            }
            if (!m_least.Add(at))
                return false;
        }
        return true;
    }

    float Natural() const { return m_x[m_x.GetCount() - 1]; }
    float Least() const { return m_least[m_least.GetCount() - 1]; }

    // Where a place of the bar goes at the share t of the way from the
    // least spacing (0) to the present one (1).
    float Map(float t, float x) const
    {
        const uint64_t n = m_x.GetCount();
        auto at = [&](uint64_t k) { return m_least[k] + t * (m_x[k] - m_least[k]); };
        if (x <= m_x[0])
            return m_x[0] > 0 ? x * at(0) / m_x[0] : at(0);
        for (uint64_t k = 1; k < n; ++k)
            if (x <= m_x[k]) {
                const float span = m_x[k] - m_x[k - 1];
                const float f = span > 0 ? (x - m_x[k - 1]) / span : 0.0f;
                return at(k - 1) + f * (at(k) - at(k - 1));
            }
        return at(n - 1) + (x - m_x[n - 1]);
    }

    static bool IsMiddleRest(const MVVoice& voice)
    {
        const MVNote* head = voice.notes.GetHead();
        return head && !head->next && head->IsRest() && head->noteType == MVNoteTypeWhole;
    }

private:
    // Only forward: a note placed left of the one before it in its voice
    // asks for nothing.
    bool Step(uint32_t from, uint32_t to, float distance)
    {
        if (!(distance > 0) || (from != kMVIndexNone && to <= from))
            return true;
        return m_steps.Add(MVMusicXMLLeastStep{from, to, distance});
    }

    // The nearest of the note places.
    uint32_t Place(float x) const
    {
        const uint64_t n = m_x.GetCount() - 1;
        uint64_t low = 0, high = n;
        while (low < high) {
            const uint64_t middle = low + (high - low) / 2;
            if (m_x[middle] < x)
                low = middle + 1;
            else
                high = middle;
        }
        if (low >= n)
            return n > 0 ? static_cast<uint32_t>(n - 1) : 0;
        if (low > 0 && x - m_x[low - 1] < m_x[low] - x)
            --low;
        return static_cast<uint32_t>(low);
    }

    LVector<float> m_x;
    LVector<float> m_least;
    LVector<MVMusicXMLLeastStep> m_steps;
};

// The width a bar's header takes in the middle of a system.
float MVMusicXMLMidSystemHeader(const MVScore& s, MVBar& bar, const MVBar* previous)
{
    const bool flags[] = {bar.showClef, bar.showKey, bar.showTime, bar.showStartRepeat, bar.showMeasureNumber};
    const float kept[] = {bar.clefWidth, bar.keyWidth, bar.timeWidth, bar.repeatMargin, bar.extraWidth};
    s.ComputeBarLayout(&bar, previous, false, false);
    const float width = bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin;
    bar.showClef = flags[0];
    bar.showKey = flags[1];
    bar.showTime = flags[2];
    bar.showStartRepeat = flags[3];
    bar.showMeasureNumber = flags[4];
    bar.clefWidth = kept[0];
    bar.keyWidth = kept[1];
    bar.timeWidth = kept[2];
    bar.repeatMargin = kept[3];
    bar.extraWidth = kept[4];
    return width;
}

} // namespace

bool MVMusicXMLToScore::PressFileSystems(MVScore& s)
{
    const float mm = s.staveHeight;
    if (!(mm > 0) || s.barCount == 0)
        return false;
    // Only a file that breaks its systems or pages itself says which bars
    // make a system.
    bool breaks = false;
    for (uint32_t b = 1; b < s.barCount && !breaks; ++b)
        breaks = s.bars[b]->layoutBreak != 0;
    if (!breaks)
        return false;
    LVector<MVMusicXMLMarkSpan> spans;
    if (!MVMusicXMLCollectMarkSpans(s, loadedLyrics, loadedDynamics, lyricFont, spans))
        return false;
    // Where each bar's spans begin.
    LVector<uint64_t> spanStart;
    for (uint32_t b = 0, k = 0; b <= s.barCount; ++b) {
        while (k < spans.GetCount() && spans[k].bar < b)
            ++k;
        if (!spanStart.Add(k))
            return false;
    }
    LVector<MVNote*> notes;
    LVector<float> positions;
    LVector<MVBar*> bars;
    LVector<float> widths;
    MVMusicXMLBarPress press;
    bool pressed = false;
    for (uint32_t from = 0; from < s.barCount;) {
        uint32_t to = from + 1;
        while (to < s.barCount && s.bars[to]->layoutBreak == 0)
            ++to;
        const uint32_t first = from;
        from = to;
        const MVSystem* system = s.bars[first]->system;
        if (!system || system->firstBar != first || s.bars[to - 1]->system == system)
            continue;
        // The file's system as our spacing has it and at the least
        // spacing, against the room of the system it opens.
        float natural = 0, least = 0;
        for (uint32_t b = first; b < to; ++b) {
            MVBar& bar = *s.bars[b];
            const float header = b == first ? bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin
                                            : MVMusicXMLMidSystemHeader(s, bar, s.bars[b - 1]);
            if (!press.Read(bar, spans.begin() + spanStart[b], spanStart[b + 1] - spanStart[b]))
                return pressed;
            natural += header + press.Natural();
            least += header + press.Least();
        }
        const float room = system->ComputeWidth() / mm - kMVMusicXMLPressSlack;
        if (!(least <= room) || !(natural > room) || !(natural > least))
            continue;
        const float t = (room - least) / (natural - least);
        for (uint32_t b = first; b < to; ++b) {
            MVBar* bar = s.bars[b];
            if (!press.Read(*bar, spans.begin() + spanStart[b], spanStart[b + 1] - spanStart[b]))
                return pressed;
            const float body = press.Map(t, press.Natural());
            for (uint32_t c = 0; c < bar->cellCount; ++c)
                if (MVCell* cell = bar->cells[c])
                    for (MVVoice& voice : cell->voices) {
                        const bool middle = MVMusicXMLBarPress::IsMiddleRest(voice);
                        for (MVNote* n = voice.notes.GetHead(); n; n = static_cast<MVNote*>(n->next)) {
                            const float x = middle && bar->bodyWidth > 0 ? n->position * body / bar->bodyWidth
                                                                         : press.Map(t, n->position);
                            if (!notes.Add(n) || !positions.Add(x))
                                return pressed;
                        }
                    }
            if (!bars.Add(bar) || !widths.Add(body))
                return pressed;
        }
        pressed = true;
    }
    const uint32_t count = static_cast<uint32_t>(notes.GetCount());
    if (count > 0) {
        LArray<MVNote*> noteArray;
        LArray<float> positionArray;
        MVNote** a = noteArray.SetArrayCapacityLarge(count);
        float* p = positionArray.SetArrayCapacityLarge(count);
        if (!a || !p)
            return false;
        for (uint32_t k = 0; k < count; ++k) {
            a[k] = notes[k];
            p[k] = positions[k];
        }
        s.SetNotePosition(noteArray, positionArray, count);
    }
    // Never below what the bar's contents need.
    for (uint64_t k = 0; k < bars.GetCount(); ++k) {
        bars[k]->extraWidth = 0;
        bars[k]->bodyWidth = 0;
        s.SetBarBodyWidth(bars[k], widths[k]);
        bars[k]->MarkChanged();
    }
    if (pressed)
        s.bLayoutDirty = true;
    return pressed;
}

void MVMusicXMLToScore::KeepFittingBreaks(MVScore& s)
{
    // A system of the file that is too wide at our spacing is pressed
    // together as far as its notes and marks allow.
    if (PressFileSystems(s))
        s.CommitChange();
    // One that does not fit even then gives up the break after it: its
    // bars flow on.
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
