// How loud each note plays (hairpins, accents, dynamics marks) and how the
// tempo moves (gradual tempo changes sampled into tempo points), cached
// per bar for one conversion.

#include <cmath>
#include <new>

#include "app/model/MVNoteTime.h"
#include "app/model/MVRangeMark.h"
#include "library/core/LMergeSort.h"
#include "app/playback/MVScoreToMidi.h"

namespace {

// Turns notated dynamics and tempo marks into numbers that note and tempo events can use. Hairpins
// are collected per stave and reduced to timed velocity points, whose unknown values are filled in
// by interpolation. A note's velocity then comes from the first source that answers: a hairpin
// covering it, an accent, a level mark at or before it in its bar, or the level carried over from
// earlier bars. PreprocessHairpin has to run first, or no hairpin answers. Tempo is resolved by
// walking forward from a bar with a tempo of its own and filling m_barCache on the way. A velocity
// of 255 means "no answer yet".
constexpr uint8_t kMVPlaybackUnknownVelocity = 255;

// The second range holds the extended levels. Mark types outside both ranges do not set a level,
// so the loops here that look for one skip them.
bool MVPlaybackIsLevelMark(int32_t type)
{
    return (type >= MVDynamicsPPP && type <= MVDynamicsFFF) || (type >= MVDynamicsPPPPPP && type <= MVDynamicsFFFFFF);
}

uint8_t MVPlaybackLevelVelocity(int32_t type)
{
    return static_cast<uint8_t>(MVGetDynamicVelocity(static_cast<MVDynamicsType>(type)));
}

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3, so a falling hairpin rounds as the
// mirror image of a rising one.
int64_t MVPlaybackRoundHalfAway(double x)
{
    return static_cast<int64_t>(x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5));
}

// The result stays within 1 to 127. Zero is left out because MIDI reads a note-on with velocity 0
// as a note-off, and the upper limit keeps results apart from the unknown marker 255.
uint8_t MVPlaybackClampVelocity(int64_t v)
{
    if (v > 127)
        return 127;
    return static_cast<uint8_t>(v < 2 ? 1 : v);
}

// Durations are summed as exact fractions and rounded once per voice, so tuplet notes do not pile
// up rounding errors. The longest voice decides; a cell without notes gives 0.
uint32_t MVPlaybackCellContentDuration(const MVCell& cell)
{
    uint32_t longest = 0;
    for (const MVVoice& voice : cell.voices) {
        double exact = 0;
        for (const MVBaseNote* n = voice.notes.GetHead(); n; n = n->next)
            exact += MVComputeNoteDurationExact(n);
        const uint32_t sum = static_cast<uint32_t>(std::llround(exact));
        if (sum > longest)
            longest = sum;
    }
    return longest;
}

uint32_t MVPlaybackBarIndexOf(const MVCell* cell)
{
    return cell && cell->bar ? cell->bar->index : kMVIndexNone;
}

// WalkTempoFrom treats a gradual change that is not listed here as a speeding-up one, so a new
// slowing type has to be added to this test.
bool MVPlaybackTempoSlows(int32_t type)
{
    return type == MVDynamicTempoRit || type == MVDynamicTempoRall || type == MVDynamicTempoPocoRit ||
           type == MVDynamicTempoPocoRall || type == MVDynamicTempoMoltoRit || type == MVDynamicTempoMoltoRall;
}

} // namespace

// --- Hairpins --------------------------------------------------------------

uint8_t MVTimedHairpin::GetOneMoreStepVelocity() const
{
    // With no hairpin attached, the step counts as upward.
    const bool cresc = !hairpin || hairpin->type == MVHairpinOpening;
    uint32_t t = startType;
    // The extended levels step from the nearest ordinary one: pppp and
    // softer as ppp, ffff and louder as fff.
    if (t >= MVDynamicsPPPPPP && t <= MVDynamicsPPPP)
        t = MVDynamicsPPP;
    else if (t >= MVDynamicsFFFF && t <= MVDynamicsFFFFFF)
        t = MVDynamicsFFF;
    if (t <= MVDynamicsFFF) {
        // Levels stop at both ends of the ordinary scale: an opening hairpin from 7 stays at 7,
        // and a closing one from 0 stays at 0.
        const int32_t next = cresc ? (t + 1 > 7 ? 7 : static_cast<int32_t>(t) + 1)
                                   : (t == 0 ? 0 : static_cast<int32_t>(t) - 1);
        return MVPlaybackLevelVelocity(next);
    }
    // Reached when startType holds no level, which is the case when BuildTimedHairpin found no
    // mark to start from.
    return MVPlaybackLevelVelocity(cresc ? MVDynamicsMF : MVDynamicsMP);
}

// Gives each unknown point a velocity, from left to right, so that points[i - 1] is known whenever
// point i is computed. This needs a known first point. Example: 60 at tick 0, an unknown point at
// the bar end 100, and 80 at tick 100 of the next cell. The span is 200, the slope 0.1, and the
// unknown point becomes 70.
void MVTimedHairpin::FinishInitialization()
{
    const uint64_t n = points.GetCount();
    if (n < 2 || !points[0].cell || points[0].velocity == kMVPlaybackUnknownVelocity)
        return;
    bool slopeFromKnown = false;
    double lastSlope = 0;
    for (uint64_t i = 1; i < n; ++i) {
        if (points[i].velocity != kMVPlaybackUnknownVelocity)
            continue;
        const MVVelocityPoint& previous = points[i - 1];
        // Ticks between neighbouring points. Point times restart in each cell, so across a cell
        // change the distance is counted from the start of the later cell.
        auto delta = [&](uint64_t k) -> int64_t {
            return points[k].cell == points[k - 1].cell ? static_cast<int64_t>(points[k].time) - points[k - 1].time
                                                        : static_cast<int64_t>(points[k].time);
        };
        const int64_t d = delta(i);
        int64_t span = d;
        uint64_t k = i + 1;
        // Looks ahead to the next known velocity while adding up the distance. If there is none,
        // span reaches to the last point.
        for (; k < n; ++k) {
            span += delta(k);
            if (points[k].velocity != kMVPlaybackUnknownVelocity)
                break;
        }
        double slope;
        int64_t goal;
        if (k < n) {
            goal = points[k].velocity;
            slope = span ? (static_cast<double>(goal) - previous.velocity) / static_cast<double>(span) : 0;
            slopeFromKnown = true;
            lastSlope = slope;
        } else if (slopeFromKnown) {
            // With no known point ahead, the slope of the last gap that led to one carries on. The
            // goal of -1 says that there is no target, so a zero span keeps the previous velocity.
            goal = -1;
            slope = lastSlope;
        } else {
            goal = GetOneMoreStepVelocity();
            slope = span ? (static_cast<double>(goal) - previous.velocity) / static_cast<double>(span) : 0;
        }
        // A span of no ticks has no slope: the point takes the goal.
        if (span == 0 && goal >= 0)
            points[i].velocity = MVPlaybackClampVelocity(goal);
        else
            points[i].velocity = MVPlaybackClampVelocity(previous.velocity + MVPlaybackRoundHalfAway(static_cast<double>(d) * slope));
    }
}

// Answers 255 when the hairpin does not cover the note, which sends the caller on to the next
// source. A note exactly on the hairpin's start is not covered, so it keeps the accent or level
// that applies there.
uint8_t MVTimedHairpin::GetNoteVelocity(const MVBaseNote& note, uint32_t a) const
{
    const MVCell* cell = note.GetCell();
    const uint64_t n = points.GetCount();
    if (!hairpin || !cell || n < 2 || !points[0].cell || points[0].cell->stave != cell->stave)
        return kMVPlaybackUnknownVelocity;
    const uint32_t bar = MVPlaybackBarIndexOf(cell);
    const uint32_t firstBar = MVPlaybackBarIndexOf(points[0].cell);
    const uint32_t lastBar = MVPlaybackBarIndexOf(points[n - 1].cell);
    if (bar < firstBar || (bar == firstBar && a <= points[0].time) || bar > lastBar)
        return kMVPlaybackUnknownVelocity;
    for (uint64_t i = 1; i < n; ++i) {
        const MVVelocityPoint& p = points[i];
        // Finds the first point of the note's own cell at or after the note; the point before it
        // is the other end of the interpolation.
        if (p.cell != cell || p.time < a)
            continue;
        const MVVelocityPoint& q = points[i - 1];
        if (p.velocity == kMVPlaybackUnknownVelocity || q.velocity == kMVPlaybackUnknownVelocity)
            return kMVPlaybackUnknownVelocity;
        const int64_t s = q.cell == cell ? q.time : 0;
        const int64_t span = static_cast<int64_t>(p.time) - s;
        if (span <= 0)
            return MVPlaybackClampVelocity(p.velocity);
        // Linear between the two points. With q at 60 on tick 0 and p at 80 on tick 200, a note at
        // 50 gets 60 + 5 = 65.
        const double v = q.velocity + MVPlaybackRoundHalfAway((static_cast<double>(a) - s) * (p.velocity - q.velocity) /
                                                      static_cast<double>(span));
        return MVPlaybackClampVelocity(static_cast<int64_t>(v));
    }
    return kMVPlaybackUnknownVelocity;
}

// Entries lie bar by bar, with m_staveCount entries to a bar. Marks are gathered on first use, and
// a null return means an index out of range or no cache, not a cell without marks.
MVCellDynamicsCache* MVScoreToMidi::CellDynamics(uint32_t bar, uint32_t stave)
{
    if (bar >= m_barCount || stave >= m_staveCount || !m_cellDynamics.Get())
        return nullptr;
    MVCellDynamicsCache& cache = m_cellDynamics[static_cast<uint64_t>(bar) * m_staveCount + stave];
    if (!cache.marksFilled) {
        // Set before the lookup so that a missing cell is also remembered and not looked up again.
        cache.marksFilled = true;
        if (const MVCell* cell = m_score.bars[bar]->GetCell(stave))
            MVCell::GetSortedBindingItems(cell->dynamics, cache.marks);
    }
    return &cache;
}

// Before the first bar the default applies. It also applies for an index out of range, because
// GetCellDynamics then leaves velocity untouched.
uint8_t MVScoreToMidi::VelocityAtEndOfBar(int64_t bar, uint32_t stave)
{
    if (bar < 0)
        return kMVDefaultVelocity;
    uint8_t velocity = kMVDefaultVelocity;
    GetCellDynamics(static_cast<uint32_t>(bar), stave, velocity);
    return velocity;
}

const LVector<MVTimedBindingItemRef<MVDynamics>>* MVScoreToMidi::GetCellDynamics(uint32_t bar, uint32_t stave,
                                                                                 uint8_t& velocity)
{
    MVCellDynamicsCache* target = CellDynamics(bar, stave);
    if (!target)
        return nullptr;
    int64_t j = bar;
    uint8_t answer = kMVPlaybackUnknownVelocity;
    // Searches backwards for the nearest bar whose end level is cached or that contains a level
    // mark. Marks are read from last to first, since the last one decides the end of the bar.
    // Hairpins play no part in this level.
    for (; j >= 0; --j) {
        MVCellDynamicsCache* c = CellDynamics(static_cast<uint32_t>(j), stave);
        if (c->endVelocity != kMVPlaybackUnknownVelocity) {
            answer = c->endVelocity;
            break;
        }
        for (uint64_t k = c->marks.GetCount(); k-- > 0;)
            if (MVPlaybackIsLevelMark(c->marks[k].item->type)) {
                answer = MVPlaybackLevelVelocity(c->marks[k].item->type);
                break;
            }
        if (answer != kMVPlaybackUnknownVelocity)
            break;
    }
    // No mark up to this bar: the default is stored from bar 0 on, so the search is not repeated.
    if (answer == kMVPlaybackUnknownVelocity) {
        answer = kMVDefaultVelocity;
        j = 0;
    }
    // Fills in the bars just searched. If the level was set in bar 2 and bar 5 is asked for, bars
    // 2 to 5 receive it, and a later query for bar 6 stops at bar 5.
    for (int64_t k = j; k <= bar; ++k)
        CellDynamics(static_cast<uint32_t>(k), stave)->endVelocity = answer;
    velocity = answer;
    return &target->marks;
}

// Accepts a level mark at tick 0 only. The marks are in time order, so the first later one ends
// the search. A bar past the last one gives null, which lets the caller pass b2 + 1 unchecked.
const MVDynamics* MVScoreToMidi::FindCellInitialExplicitDynamicMark(uint32_t bar, uint32_t stave)
{
    MVCellDynamicsCache* c = CellDynamics(bar, stave);
    if (!c)
        return nullptr;
    for (const MVTimedBindingItemRef<MVDynamics>& ref : c->marks) {
        if (ref.time != 0)
            break;
        if (MVPlaybackIsLevelMark(ref.item->type))
            return ref.item;
    }
    return nullptr;
}

void MVScoreToMidi::PreprocessHairpin()
{
    for (uint32_t b = 0; b < m_barCount; ++b) {
        const MVBar* bar = m_score.bars[b];
        for (uint32_t s = 0; s < m_staveCount && s < bar->cellCount; ++s) {
            const MVCell* cell = bar->GetCell(s);
            if (!cell)
                continue;
            for (const MVHairpin* h : cell->Marks().hairpins) {
                const MVHairpinPoint* start = h ? h->GetStart() : nullptr;
                const MVHairpinPoint* end = h ? h->GetEnd() : nullptr;
                // A hairpin is taken up only from the cell where it starts, so one that is also
                // listed in another cell is not added twice.
                if (!start || start->cell != cell || !end || !end->cell)
                    continue;
                MVTimedHairpin* timed = new (std::nothrow) MVTimedHairpin(h);
                // The list takes over the pointer once Add succeeds; after a failed Add it has to
                // be freed here.
                if (timed && !m_staveHairpins[s].Add(timed))
                    delete timed;
            }
        }
    }
    for (uint32_t s = 0; s < m_staveCount; ++s) {
        LVector<MVTimedHairpin*>& list = m_staveHairpins[s];
        LArrayMergeSort(list.GetItems(), list.GetCount(), [](MVTimedHairpin* const& left, MVTimedHairpin* const& right) {
            return MVGetBindingBarPosition(right->hairpin->GetStart()->binding) <
                   MVGetBindingBarPosition(left->hairpin->GetStart()->binding);
        });
        for (MVTimedHairpin* timed : list)
            BuildTimedHairpin(*timed, s);
    }
}

// Lays the points in time order: the start, then level marks inside the hairpin, bar ends of
// unknown velocity, and the end. When it returns early there are no points, and lookups pass over
// hairpins with fewer than two.
void MVScoreToMidi::BuildTimedHairpin(MVTimedHairpin& timed, uint32_t s)
{
    const MVHairpinPoint* startPoint = timed.hairpin->GetStart();
    const MVHairpinPoint* endPoint = timed.hairpin->GetEnd();
    const uint32_t t1 = MVGetTimePositionInCell(*startPoint->cell, startPoint->binding);
    const uint32_t t2 = MVGetTimePositionInCell(*endPoint->cell, endPoint->binding);
    const uint32_t b1 = MVPlaybackBarIndexOf(startPoint->cell);
    const uint32_t b2 = MVPlaybackBarIndexOf(endPoint->cell);
    if (b1 >= m_barCount || b2 >= m_barCount || b2 < b1)
        return;
    bool hasStart = false;
    bool ended = false;
    // The level in force when bar b1 begins, for a hairpin with no level mark at or before its
    // start in that bar.
    auto before = [&]() -> uint8_t { return b1 == 0 ? kMVDefaultVelocity : VelocityAtEndOfBar(static_cast<int64_t>(b1) - 1, s); };
    for (uint32_t b = b1; b <= b2 && !ended; ++b) {
        const MVCell* cell = m_score.bars[b]->GetCell(s);
        MVCellDynamicsCache* dyn = CellDynamics(b, s);
        if (!cell || !dyn)
            break;
        const uint32_t duration = GetBarDuration(*m_score.bars[b]);
        int64_t previousLevel = -1;
        for (const MVTimedBindingItemRef<MVDynamics>& ref : dyn->marks) {
            const int32_t type = ref.item->type;
            if (!MVPlaybackIsLevelMark(type))
                continue;
            // Marks up to the start set the starting level and do not become points; the latest
            // one wins.
            if (b == b1 && ref.time <= t1) {
                previousLevel = type;
                continue;
            }
            if (b == b2 && ref.time > t2)
                break;
            // The start point waits for the first mark inside the hairpin or the end of the first
            // bar, because the marks before it must be read first to know its velocity.
            if (!hasStart) {
                timed.AddPoint({startPoint->cell, t1, static_cast<uint8_t>(previousLevel >= 0 ? MVPlaybackLevelVelocity(static_cast<int32_t>(previousLevel)) : before())});
                hasStart = true;
            }
            timed.AddPoint({cell, ref.time, MVPlaybackLevelVelocity(type)});
            previousLevel = type;
            // A mark exactly at the end supplies the final velocity, so no further end point is
            // added after the loop.
            if (b == b2 && ref.time == t2) {
                ended = true;
                break;
            }
        }
        if (!hasStart) {
            uint8_t v = before();
            if (previousLevel >= 0) {
                v = MVPlaybackLevelVelocity(previousLevel);
                // This is the level from which GetOneMoreStepVelocity steps when no later mark
                // gives a goal.
                timed.startType = static_cast<uint32_t>(previousLevel);
            }
            timed.AddPoint({startPoint->cell, t1, v});
            hasStart = true;
        }
        if (b != b2 && timed.points[timed.points.GetCount() - 1].time < duration)
            timed.AddPoint({cell, duration, kMVPlaybackUnknownVelocity});
    }
    if (!ended && hasStart) {
        // A hairpin that reaches the end of the cell's notes aims at a level mark opening the next
        // bar. If that bar begins with f, the last point sits at the end of bar b2 with the
        // velocity of f. Content is compared rather than bar length, so a partly filled bar counts
        // too.
        const MVDynamics* next = t2 >= MVPlaybackCellContentDuration(*endPoint->cell)
                                     ? FindCellInitialExplicitDynamicMark(b2 + 1, s)
                                     : nullptr;
        if (next)
            timed.AddPoint({endPoint->cell, GetBarDuration(*m_score.bars[b2]), MVPlaybackLevelVelocity(next->type)});
        else
            timed.AddPoint({endPoint->cell, t2, kMVPlaybackUnknownVelocity});
    }
    timed.FinishInitialization();
}

uint8_t MVScoreToMidi::GetNoteVelocity(const MVBaseNote& note, uint32_t position)
{
    const MVCell* cell = note.GetCell();
    const uint32_t s = cell && cell->stave ? cell->stave->index : kMVIndexNone;
    const uint32_t bar = MVPlaybackBarIndexOf(cell);
    if (s >= m_staveCount || bar >= m_barCount)
        return kMVDefaultVelocity;
    // 1. Hairpins, one after the other along the stave.
    const LVector<MVTimedHairpin*>& hairpins = m_staveHairpins[s];
    uint64_t i = 0;
    while (i < hairpins.GetCount() && hairpins[i]->points.GetCount() < 2)
        ++i;
    while (i < hairpins.GetCount()) {
        const MVTimedHairpin& tried = *hairpins[i];
        const uint8_t v = tried.GetNoteVelocity(note, position);
        if (v != kMVPlaybackUnknownVelocity)
            return v;
        // After a miss, the next hairpin tried is the first one that starts where this one ends or
        // later. If one spans bars 1 to 3, another starting in bar 2 is passed over and one
        // starting in bar 4 is tried.
        const MVVelocityPoint& last = tried.points[tried.points.GetCount() - 1];
        uint64_t j = i + 1;
        for (; j < hairpins.GetCount(); ++j) {
            const MVTimedHairpin& c = *hairpins[j];
            if (c.points.GetCount() < 2)
                continue;
            const MVVelocityPoint& first = c.points[0];
            const uint32_t lb = MVPlaybackBarIndexOf(last.cell);
            const uint32_t fb = MVPlaybackBarIndexOf(first.cell);
            if (lb < fb || (lb == fb && last.time < first.time) || (last.cell == first.cell && last.time == first.time))
                break;
        }
        i = j;
    }
    // 2. Accents.
    if (note.articulations.GetHead()) {
        // Accent velocities are fixed and do not depend on the level in force. With both marks the
        // 120 stays, as the second test requires less than 97. Other articulations leave the
        // default, and the search moves on to the marks.
        uint32_t v = kMVDefaultVelocity;
        if (note.GetArticulationMark(MVAccentAccent))
            v = 120;
        if (note.GetArticulationMark(MVAccentStrong) && v < 97)
            v = 96;
        if (v != kMVDefaultVelocity)
            return static_cast<uint8_t>(v);
    }
    // 3. Dynamics marks of the cell, else the level in force before it.
    if (MVCellDynamicsCache* dyn = CellDynamics(bar, s)) {
        int64_t level = -1;
        for (const MVTimedBindingItemRef<MVDynamics>& ref : dyn->marks) {
            if (ref.time > position)
                break;
            if (MVPlaybackIsLevelMark(ref.item->type))
                level = ref.item->type;
        }
        if (level >= 0)
            return MVPlaybackLevelVelocity(static_cast<int32_t>(level));
    }
    // Bar 0 has nothing before it; later bars take the level at the end of the previous bar.
    return bar == 0 ? kMVDefaultVelocity : VelocityAtEndOfBar(static_cast<int64_t>(bar) - 1, s);
}

// --- Tempo cache -----------------------------------------------------------

bool MVScoreToMidi::BarTempoMarks(uint32_t bar, LVector<MVTimedBindingItemRef<MVDynamicTempo>>& out) const
{
    out.SetCount(0);
    if (bar >= m_barCount)
        return false;
    MVCell::GetSortedBindingItems(m_score.bars[bar]->dynamicTempos, out);
    return !out.IsEmpty();
}

void MVScoreToMidi::UpdateTempoCache(uint32_t barIndex)
{
    if (barIndex >= m_barCount || m_barCache[barIndex].tempoKnown)
        return;
    uint32_t from = barIndex;
    // Goes back to the nearest bar with a tempo of its own, or to bar 0, because the tempo of a
    // bar in between depends on the marks passed since then.
    while (from > 0 && !m_score.bars[from]->bTempoMark)
        --from;
    WalkTempoFrom(from);
}

void MVScoreToMidi::WalkTempoFrom(uint32_t from)
{
    const uint32_t step = tempoSampleStep ? tempoSampleStep : 2048;
    // current is the tempo in force and before the one it replaced; CalculateTargetTempo takes
    // both, so each change has to update the two together, before first.
    MVTempoData current{m_score.bars[from]->tempo, m_score.bars[from]->tempoBeatUnit};
    MVTempoData before = current;
    LVector<MVTimedBindingItemRef<MVDynamicTempo>> marks;
    LVector<MVTimedBindingItemRef<MVDynamicTempo>> later;
    uint32_t b = from;
    uint64_t firstMark = 0;
    bool resumed = false;  // the bar was entered by a change that ended in it
    while (b < m_barCount) {
        const MVBar& bar = *m_score.bars[b];
        MVBarCacheParams& cache = m_barCache[b];
        // A bar entered through a gradual change already has its tempo set. Without this test the
        // walk would stop at its tempoKnown flag, and firstMark would be reset.
        if (!resumed) {
            if (b > from && bar.bTempoMark) {
                current = {bar.tempo, bar.tempoBeatUnit};
                before = current;
            }
            // A second walk stops at the bars the first one filled.
            if (cache.tempoKnown)
                break;
            cache.tempoKnown = true;
            cache.tempo = current.tempo;
            cache.beatUnit = current.beatUnit;
            firstMark = 0;
        }
        resumed = false;
        BarTempoMarks(b, marks);
        uint32_t nextBar = b + 1;
        for (uint64_t i = firstMark; i < marks.GetCount(); ++i) {
            const MVDynamicTempo& mark = *marks[i].item;
            const uint32_t t = marks[i].time;
            // Types outside the gradual range take effect at once and need a single tempo point.
            if (mark.type < MVDynamicTempoRit || mark.type > MVDynamicTempoMoltoAccel) {
                const MVTempoData target = mark.CalculateTargetTempo(before, current);
                if (!target.tempo || !target.beatUnit)
                    break;
                cache.tempoPoints.Add(MVTempoPoint{target.tempo, target.beatUnit, t});
                before = current;
                current = target;
                continue;
            }
            // A gradual change: its span and end.
            MVTempoData target = mark.CalculateTargetTempo(before, current);
            target.beatUnit = current.beatUnit;
            uint64_t span = 0;
            uint32_t endBar = b;
            int64_t endMark = -1;
            if (i + 1 < marks.GetCount()) {
                span = marks[i + 1].time - t;
                endMark = static_cast<int64_t>(i + 1);
            } else {
                const uint32_t duration = GetBarDuration(bar);
                span = duration > t ? duration - t : 0;
                // With no later mark in this bar, the change runs to its end and on through at
                // most one more bar if it began at tick 0, otherwise two. With bars of 8192 ticks
                // and a mark at 4096, the span is 4096 + 2 * 8192 = 20480. A bar with its own
                // tempo or a tempo mark ends it sooner.
                const uint32_t limit = t == 0 ? b + 1 : b + 2;
                for (uint32_t j = b + 1; j <= limit && j < m_barCount; ++j) {
                    const MVBar& nb = *m_score.bars[j];
                    if (nb.bTempoMark) {
                        // Tempo times beat unit makes bars with different beat units comparable.
                        // The next bar's tempo becomes the target only if it lies in the direction
                        // of the mark; otherwise the mark's own target stays.
                        const uint64_t theirs = static_cast<uint64_t>(nb.tempo) * nb.tempoBeatUnit;
                        const uint64_t ours = static_cast<uint64_t>(current.tempo) * current.beatUnit;
                        if (MVPlaybackTempoSlows(mark.type) ? theirs < ours : theirs > ours)
                            target = {nb.tempo, nb.tempoBeatUnit};
                        endBar = j;
                        endMark = -2;  // ends at the start of a bar with its own tempo
                        break;
                    }
                    if (BarTempoMarks(j, later)) {
                        span += later[0].time;
                        endBar = j;
                        endMark = 0;
                        break;
                    }
                    span += GetBarDuration(nb);
                    endBar = j;
                }
            }
            // Samples every step from the mark on.
            const MVTempoData start = current;
            uint32_t inBar = b;
            uint64_t barStart = 0;  // elapsed ticks at the start of inBar
            uint64_t offsetInFirst = t;
            for (uint64_t elapsed = 0; elapsed < span; elapsed += step) {
                // The position within inBar. With t = 4096, bars of 8192 and steps of 2048, the
                // third sample has elapsed = 4096 and at = 8192, so it moves to tick 0 of the next
                // bar.
                uint64_t at = offsetInFirst + elapsed - barStart;
                bool stop = false;
                while (at >= GetBarDuration(*m_score.bars[inBar]) && GetBarDuration(*m_score.bars[inBar]) > 0) {
                    const uint32_t into = inBar + 1;
                    if (into >= m_barCount || into > endBar || m_score.bars[into]->bTempoMark) {
                        stop = true;
                        break;
                    }
                    const uint64_t length = GetBarDuration(*m_score.bars[inBar]);
                    MVBarCacheParams& entered = m_barCache[into];
                    // The tempo at the bar line is computed for its exact distance from the mark,
                    // since a sample need not fall on it.
                    const uint64_t elapsedAtStart = barStart + length - offsetInFirst;
                    entered.tempoKnown = true;
                    entered.tempo = MVDynamicTempo::CalculateTempo(start, target, static_cast<unsigned>(span),
                                                                   static_cast<unsigned>(elapsedAtStart));
                    entered.beatUnit = start.beatUnit;
                    entered.tempoPoints.SetCount(0);
                    m_barCache[inBar].endTempo = entered.tempo;
                    m_barCache[inBar].endBeatUnit = start.beatUnit;
                    barStart += length;
                    at -= length;
                    inBar = into;
                }
                if (stop)
                    break;
                const unsigned tempo = MVDynamicTempo::CalculateTempo(start, target, static_cast<unsigned>(span),
                                                                      static_cast<unsigned>(elapsed));
                m_barCache[inBar].tempoPoints.Add(MVTempoPoint{tempo, start.beatUnit, static_cast<uint32_t>(at)});
            }
            before = current;
            // The loop stops short of the full span, so the target itself is not sampled; it takes
            // over here as the tempo in force.
            current = target;
            if (endBar > b) {
                // Go on in the bar where the change ended.
                m_barCache[b].endTempo = m_barCache[b].endTempo ? m_barCache[b].endTempo : current.tempo;
                if (endMark == -2) {
                    nextBar = endBar;
                } else if (endMark >= 0) {
                    nextBar = endBar;
                    // The walk resumes at the mark that ended the change. Its bar had no earlier
                    // marks, hence index 0.
                    firstMark = static_cast<uint64_t>(endMark);
                    resumed = true;
                } else {
                    m_barCache[endBar].endTempo = current.tempo;
                    m_barCache[endBar].endBeatUnit = current.beatUnit;
                    nextBar = endBar + 1;
                }
                break;
            }
            // The change ended at the next mark of this bar, which the loop reads next.
        }
        if (!m_barCache[b].endTempo || nextBar == b + 1) {
            m_barCache[b].endTempo = current.tempo;
            m_barCache[b].endBeatUnit = current.beatUnit;
        }
        // The sampling may not have entered this bar, for instance when the ending mark sits at
        // tick 0. The bar then starts at the target tempo.
        if (resumed && nextBar < m_barCount && !m_barCache[nextBar].tempoKnown) {
            m_barCache[nextBar].tempoKnown = true;
            m_barCache[nextBar].tempo = current.tempo;
            m_barCache[nextBar].beatUnit = current.beatUnit;
        }
        b = nextBar;
    }
}
