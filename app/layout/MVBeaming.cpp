/*
 * Turns note values and positions into beam records. ComputeBeaming drops the voice's old beams,
 * has ComputeBeamGroups cut the voice into ranges by time, and then lays out each range and each
 * run of grace notes. MVBeamingLayOut does the geometry for both kinds and leaves one beam height
 * per note, which the secondary beams reuse, so these heights and the notes must stay in step. The
 * slope depends on note distances, so the notes have to be placed before beaming. ResetVoice is
 * separate and renews the links between the two notes of a tremolo.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "app/model/MVScoreIterator.h"

// Beaming: groups the short notes of a voice by the time signature and the
// beam breaks, gives each group one sloped primary beam with the stems set
// to reach it, then adds the secondary beams and their partial hooks.

namespace {

// A beam group looks at no more notes than this; the per-note heights
// live in fixed arrays of this size.
constexpr uint32_t kMVBeamingMaxNotes = 64;

// Bits 0 to 30 are all set, so MVBeamingIsBroken also reports a break at each of those levels.
constexpr int32_t kMVBeamingPrimaryBreak = 2147483647;
constexpr int32_t kMVBeamingNeverBeamed = -1;
constexpr int32_t kMVBeamingFirstTwoNoteTremolo = MVTremolo::kFirstTwoNoteType;

// 20 degrees: the steepest beam.
constexpr float kMVBeamingMaxAngle = 0.34906584f;
// On staves that are not numbered, beam levels lie 0.125 + 0.0625 = 0.1875 apart.
constexpr float kMVBeamingThickness = 0.125f;
constexpr float kMVBeamingNumberedThickness = 0.09375f;
constexpr float kMVBeamingGap = 0.0625f;
constexpr float kMVBeamingGraceOffset = 0.1125f;
constexpr float kMVBeamingNumberedGraceOffset = 0.09375f;

// Score times stay far below this, so window arithmetic never wraps even
// for absurd tuplet spans.
constexpr uint64_t kMVBeamingTimeLimit = uint64_t(1) << 40;

// Bounds walks along links that a damaged score could turn into a loop.
constexpr uint32_t kMVBeamingChainLimit = 1u << 16;
bool MVBeamingIsNumbered(const MVBaseNote* note)
{
    const MVStave* stave = MVGetStave(note);
    return stave && stave->staffType == MVStaffTypeNumbered;
}

const MVNote* MVBeamingNext(const MVNote* note)
{
    return static_cast<const MVNote*>(note->next);
}

MVNote* MVBeamingNext(MVNote* note)
{
    return static_cast<MVNote*>(note->next);
}

// Adds up to the limit and stays there, so a time that has reached it cannot wrap back to a small
// value in later sums.
uint64_t MVBeamingAddTime(uint64_t a, uint64_t b)
{
    const uint64_t sum = a + b;
    return sum < kMVBeamingTimeLimit ? sum : kMVBeamingTimeLimit;
}

// Both notes of a pair can refer to the same tremolo; the one its note pointer names is the owner.
bool MVBeamingOwnsTremolo(const MVBaseNote& note)
{
    const MVTremolo* tremolo = note.Marks().tremolo;
    return tremolo && tremolo->type != 0 && tremolo->note == &note;
}

bool MVBeamingOwnsTwoNoteTremolo(const MVBaseNote& note)
{
    return MVBeamingOwnsTremolo(note) && note.Marks().tremolo->type >= kMVBeamingFirstTwoNoteTremolo;
}

// The outermost tuplet of the chain; a tuplet met twice (or its own
// parent) ends the walk.
const MVTuplet* MVBeamingTopTuplet(const MVTuplet* tuplet)
{
    // The array also bounds the walk: after 64 tuplets the one reached by then is returned. Null
    // gives null.
    const MVTuplet* seen[kMVBeamingMaxNotes];
    uint32_t count = 0;
    while (tuplet && count < kMVBeamingMaxNotes) {
        seen[count++] = tuplet;
        const MVTuplet* parent = tuplet->parent;
        if (!parent)
            return tuplet;
        for (uint32_t i = 0; i < count; ++i)
            if (seen[i] == parent)
                return tuplet;
        tuplet = parent;
    }
    return tuplet;
}

// Bit level of the beam break set: the secondary beam of that level is
// broken at the note.
bool MVBeamingIsBroken(const MVBaseNote* note, int32_t level)
{
    // Shifting a 32-bit value by a negative count or by more than 31 is undefined, so such levels
    // count as unbroken.
    if (!note || level < 0 || level > 31)
        return false;
    return (static_cast<uint32_t>(note->beamBreak) >> level) & 1u;
}

// The consecutive windows (cycled lengths) from time 0 of the bar.
class MVBeamingWindows {
public:
    // Keeps a reference, so the lengths must outlive this object and stay unchanged. They must
    // hold at least one value and their sum must not be 0, since both are divided by;
    // ComputeNoteGroups checks this first.
    explicit MVBeamingWindows(const LVector<uint32_t>& lengths) : m_lengths(lengths)
    {
        for (uint32_t length : lengths)
            m_cycle += length;
    }

    uint64_t End() const { return m_end; }
    // Lets a tuplet bring the window's end forward; the next window is then counted from there.
    void SetEnd(uint64_t end) { m_end = end; }

    // Moves on until the current window ends after time.
    void AdvancePast(uint64_t time)
    {
        // An end equal to time counts as passed, so a note starting there belongs to the next
        // window.
        if (m_end > time)
            return;
        // Whole cycles at once: the window index stays where it is.
        const uint64_t whole = (time - m_end) / m_cycle;
        m_end += whole * m_cycle;
        while (m_end <= time) {
            m_end += m_lengths[m_index];
            m_index = (m_index + 1) % m_lengths.GetCount();
        }
    }

private:
    const LVector<uint32_t>& m_lengths;
    uint64_t m_cycle = 0;
    uint64_t m_index = 0;
    uint64_t m_end = 0;
};

// The group being collected by the window walk.
class MVBeamingOpenGroup {
public:
    explicit MVBeamingOpenGroup(LVector<MVNoteRange>& out) : m_out(out) {}

    bool IsOpen() const { return m_count > 0; }
    void Join(MVNote* note, uint64_t time)
    {
        // The first note fixes where the range starts and when; the time is cut to what the 32-bit
        // field can hold.
        if (!m_count) {
            m_range.first = note;
            m_range.startTime = static_cast<uint32_t>(std::min<uint64_t>(time, UINT32_MAX));
        }
        m_range.last = note;
        ++m_count;
    }
    // A single note makes no beam and is dropped. Closing an empty group does nothing, so the walk
    // may close at each boundary without asking.
    void Close()
    {
        if (m_count >= 2 && m_out.Add(m_range))
            ++m_added;
        m_count = 0;
    }
    uint32_t Added() const { return m_added; }

private:
    LVector<MVNoteRange>& m_out;
    MVNoteRange m_range;
    uint32_t m_count = 0;
    uint32_t m_added = 0;
};

// Geometry of one beam group, shared by notes and grace notes.
struct MVBeamingGroup {
    // Entry k of each array belongs to the same note. The caller fills notes, stemRoom and count;
    // MVBeamingLayOut fills the rest. Heights grow downwards.
    MVBaseNote* notes[kMVBeamingMaxNotes] = {};
    float stemRoom[kMVBeamingMaxNotes] = {};
    // Distance from the first note of the group.
    float x[kMVBeamingMaxNotes] = {};
    // Height of the primary beam at the note.
    float y[kMVBeamingMaxNotes] = {};
    // Height of the head the stem is measured from; set only for notes that have a head.
    float p[kMVBeamingMaxNotes] = {};
    uint32_t count = 0;
};

// The head nearest the beam, which is pitches[0] for a down stem and the last pitch for an up
// stem. This relies on the pitches being ordered from low to high. A note without pitches gives
// null.
const MVPitch* MVBeamingStemPitch(const MVBaseNote* note, MVOrientation d)
{
    const uint64_t count = note->pitches.GetCount();
    if (!count)
        return nullptr;
    return d == MVOrientationDown ? note->pitches[0] : note->pitches[count - 1];
}

// Takes part in the slope, the stem room and the stems: a rest inside a
// group (from a tuplet) has no staff position to reach.
bool MVBeamingHasHead(const MVBaseNote* note)
{
    return note->pitches.GetCount() > 0 && !note->IsRest();
}

// Steps 3 to 9 of laying a group out: slope, stem room, the last end,
// the stems and the primary beam. The reference height v is given; with
// middleRule the last end may be pulled to v.
MVBeam* MVBeamingLayOut(const MVScore& score, MVBeamingGroup& g, MVVoice* voice, MVOrientation d, float v,
                        bool middleRule, float thickness)
{
    // The group must hold two notes or more; both callers see to it.
    const uint32_t n = g.count;
    const uint32_t last = n - 1;
    g.x[0] = 0;
    for (uint32_t k = 1; k < n; ++k)
        g.x[k] = score.ComputeNoteSpace(g.notes[0], g.notes[k]);

    float sum = 0;
    for (uint32_t k = 0; k + 1 < n; ++k) {
        const MVBaseNote* a = g.notes[k];
        const MVBaseNote* b = g.notes[k + 1];
        if (!MVBeamingHasHead(a) || !MVBeamingHasHead(b))
            continue;
        const float s = score.ComputeNoteSpace(a, b);
        // A rising line gives a positive angle, because heights grow downwards. Each angle is
        // weighted by the distance it covers.
        sum += std::atan2(score.ComputeNoteMiddle(a) - score.ComputeNoteMiddle(b), s) * s;
    }
    const float xLast = g.x[last];
    // Dividing by the note count as well flattens the beam. Two notes 2 apart that rise by 0.5
    // have an angle of 0.245, so the sum is 0.49; divided by 2 and again by 2 that leaves 0.1225,
    // and the beam rises by about 0.25, half of what the notes do. Notes at nearly the same place
    // give a level beam instead of a division by zero.
    float angle = std::fabs(xLast) < kMVTolerance ? 0.0f : sum / xLast / static_cast<float>(n);
    angle = std::max(-kMVBeamingMaxAngle, std::min(kMVBeamingMaxAngle, angle));
    const float m = std::tan(angle);

    // The line passes through the reference height at the first note; the shift below then moves
    // it as a whole, so the slope is kept.
    for (uint32_t k = 0; k < n; ++k)
        g.y[k] = v - m * g.x[k];

    const bool down = d == MVOrientationDown;
    // The largest move any stem needs to get its room, downwards for down stems and upwards for up
    // stems. A down stem with its head at 0.5, room 0.875 and the beam at 0.5 asks for 0.875.
    float shift = 0;
    for (uint32_t k = 0; k < n; ++k) {
        const MVBaseNote* note = g.notes[k];
        if (!MVBeamingHasHead(note))
            continue;
        const float l = g.stemRoom[k];
        const float p = MVPitchStaveHeightFromPosition(MVBeamingStemPitch(note, d));
        g.p[k] = p;
        if (down) {
            if (p + l > g.y[k])
                shift = std::max(shift, p + l - g.y[k]);
        } else if (p - l < g.y[k]) {
            shift = std::min(shift, p - l - g.y[k]);
        }
    }

    // The two ends move first, since the inner heights depend on whether the last end is then
    // pulled to v.
    g.y[0] += shift;
    g.y[last] += shift;
    const bool headSide = down ? g.y[last] < v : g.y[last] > v;
    if (middleRule && headSide) {
        // The last end stopped on the heads' side of v, so it is taken to v and the inner heights
        // are put on the new line. For down stems with v 0.5, ends at 0.7 and 0.4 become 0.7 and
        // 0.5, and a note halfway gets 0.6.
        g.y[last] = v;
        for (uint32_t k = 1; k < last; ++k)
            g.y[k] = std::fabs(xLast) < kMVTolerance ? g.y[0] : g.y[0] + (v - g.y[0]) * g.x[k] / xLast;
    } else {
        for (uint32_t k = 1; k < last; ++k)
            g.y[k] += shift;
    }

    for (uint32_t k = 0; k < n; ++k) {
        MVBaseNote* note = g.notes[k];
        if (!MVBeamingHasHead(note))
            continue;
        const float length = down ? g.y[k] - g.p[k] : g.p[k] - g.y[k];
        // The head lies beyond the beam, so the stem turns round and also crosses the beam's
        // thickness: a length of -0.3 with thickness 0.125 gives 0.425.
        if (length < 0) {
            note->stemLength = thickness - length;
            note->stemOrientation = down ? MVOrientationUp : MVOrientationDown;
        } else {
            note->stemLength = length;
            note->stemOrientation = d;
        }
    }

    // If memory runs out the stems set above remain, but no note points to a beam, and the null
    // result makes the callers leave out the secondary beams.
    MVBeam* beam = new (std::nothrow) MVBeam;
    if (!beam)
        return nullptr;
    beam->firstNote = g.notes[0];
    beam->lastNote = g.notes[last];
    beam->firstY = g.y[0];
    beam->lastY = g.y[last];
    beam->kind = MVBeamFull;
    beam->orientation = down ? 1 : 0;
    voice->beams.AddHead(beam);
    // Rests inside the group point to the beam too.
    for (uint32_t k = 0; k < n; ++k)
        g.notes[k]->beam = beam;
    return beam;
}

// The secondary beams of one level over notes (at most 64, left to
// right). pickLeft(previous, lone note, current) decides whether a lone
// note's hook points left.
template <class PickLeft>
bool MVBeamingSecondaryWalk(MVVoice* voice, MVBaseNote* const* notes, uint32_t count, const float* y, float offset,
                            int32_t level, MVOrientation orientation, PickLeft pickLeft)
{
    // Heights are indexed like the notes, so y needs count entries. The result tells whether any
    // beam was added.
    if (!voice || !y || count == 0)
        return false;
    bool created = false;
    auto add = [&](uint32_t a, uint32_t b, MVBeamKind kind) {
        MVBeam* beam = new (std::nothrow) MVBeam;
        if (!beam)
            return;
        beam->firstNote = notes[a];
        beam->lastNote = notes[b];
        // The same offset at both ends keeps the beam parallel to the primary one.
        beam->firstY = y[a] + offset;
        beam->lastY = y[b] + offset;
        beam->kind = kind;
        beam->orientation = orientation == MVOrientationDown ? 1 : 0;
        voice->beams.AddHead(beam);
        created = true;
    };

    const int64_t none = -1;
    // First and last index of the run of notes that take part at this level; none means that no
    // run is open.
    int64_t runStart = none;
    int64_t runEnd = none;
    // Closes the open run, giving a full beam for two notes or more and a hook for one. current is
    // the note that ended it. A hook is stored with the neighbour it points to, so both ends have
    // a known height.
    auto emit = [&](uint32_t current) {
        if (runStart == none)
            return;
        const uint32_t start = static_cast<uint32_t>(runStart);
        const uint32_t end = static_cast<uint32_t>(runEnd);
        runStart = runEnd = none;
        if (end > start) {
            add(start, end, MVBeamFull);
            return;
        }
        const uint32_t r = start;
        // The last note has no right neighbour, so it hooks left. In a dotted eighth and
        // sixteenth, the sixteenth is index 1 of 2 and gets a left hook from 0 to 1.
        if (r == count - 1) {
            if (r > 0)
                add(r - 1, r, MVBeamPartialLeft);
        } else if (MVBeamingIsBroken(notes[current], level)) {
            add(r, r + 1, MVBeamPartialRight);
        } else if (r > 0 && pickLeft(notes[r - 1], notes[r], notes[current])) {
            add(r - 1, r, MVBeamPartialLeft);
        } else {
            add(r, current > r ? current : r + 1, MVBeamPartialRight);
        }
    };

    for (uint32_t i = 0; i < count; ++i) {
        const MVBaseNote* note = notes[i];
        // Shorter notes have larger types. For eighth, sixteenth, sixteenth, eighth at the
        // sixteenth level, the run opens at 1, reaches 2 and is closed by note 3, giving one full
        // beam from 1 to 2.
        const bool takesPart = !note->IsRest() && note->noteType >= level;
        if (!takesPart) {
            emit(i);
            continue;
        }
        const bool opened = runStart == none;
        if (opened)
            runStart = runEnd = i;
        if (!MVBeamingIsBroken(note, level)) {
            runEnd = i;
            if (i == count - 1)
                emit(i);
            continue;
        }
        // A break on the note that opens the run has nothing before it to
        // cut; emitting there would give the note a second, doubled hook.
        if (!opened) {
            // The broken note ends the run before it and opens the next one.
            runEnd = i - 1;
            emit(i);
            runStart = runEnd = i;
        }
    }
    // A single broken note at the end.
    if (runStart != none && runStart > 0)
        add(static_cast<uint32_t>(runStart) - 1, static_cast<uint32_t>(runStart), MVBeamPartialLeft);
    return created;
}

// The grace notes from leftmost to rightmost through their host links;
// false when the chain does not get there through grace notes or holds
// more than 64.
bool MVBeamingCollectGraces(MVGraceNote* leftmost, MVGraceNote* rightmost, MVBaseNote** notes, uint32_t& count)
{
    count = 0;
    if (!leftmost || !rightmost)
        return false;
    MVBaseNote* g = leftmost;
    for (;;) {
        // The class has to be tested before the cast below, because a host may be an ordinary
        // note. This is also where a chain that misses rightmost ends.
        if (!g || g->GetNoteClassType() != MVNoteClassGraceNote || count >= kMVBeamingMaxNotes)
            return false;
        notes[count++] = g;
        if (g == rightmost)
            return true;
        g = static_cast<MVGraceNote*>(g)->host;
    }
}

// From thirty-seconds on, each further step of the note type makes the stem 0.125 longer, leaving
// room for more beams.
float MVBeamingGraceStemLength(const MVBaseNote* note)
{
    if (MVBeamingIsNumbered(note))
        return 0.25f;
    if (note->noteType >= MVNoteTypeThirtySecond)
        return (static_cast<float>(note->noteType) + 0.2f) * 0.125f;
    return 0.525f;
}

} // namespace

// Renews the partnerTremolo links of a voice in one pass from left to right, first dropping stale
// ones and then linking the owner of a two-note tremolo to the note it pairs with.
void MVScore::ResetVoice(MVVoice* voice)
{
    if (!voice)
        return;
    MVNote* previous = nullptr;
    for (MVNote* note = voice->notes.GetHead(); note; previous = note, note = MVBeamingNext(note)) {
        // A pair whose first note is gone, or no longer this one's
        // neighbour, leaves nothing to point at: its record may be freed.
        if (const MVTremolo* pair = note->Marks().partnerTremolo)
            if (!previous || previous->Marks().tremolo != pair || pair->note != previous)
                note->EditMarks()->partnerTremolo = nullptr;
        // Read after the edit above, so that a link just cleared is not taken for a tremolo.
        const MVNoteMarks& marks = note->Marks();
        int32_t type = 0;
        if (marks.tremolo && marks.tremolo->type != 0)
            type = marks.tremolo->type;
        else if (marks.partnerTremolo)
            type = marks.partnerTremolo->type;
        if (type < kMVBeamingFirstTwoNoteTremolo)
            continue;
        // A tremolo is set, so the note has its own record already.
        MVNoteMarks* own = note->EditMarks();
        // Partners linked in this pass are skipped, so a note met here was not claimed by the note
        // before it and its link is dropped.
        if (!MVBeamingOwnsTremolo(*note)) {
            own->partnerTremolo = nullptr;
            continue;
        }
        MVBaseNote* partner = MVTremolo::FindTwoNoteTremoloTarget(*note);
        // A neighbour with a tremolo of its own is not made a partner; it is handled when the loop
        // reaches it.
        if (partner && !MVBeamingOwnsTremolo(*partner)) {
            if (MVNoteMarks* partnerMarks = partner->EditMarks())
                partnerMarks->partnerTremolo = own->tremolo;
            // The partner is this voice's next note: skip it.
            note = static_cast<MVNote*>(partner);
        }
    }
}

// Rebuilds all beams of the voice from nothing. The old beams go first, together with the pointers
// to them on notes and grace notes, so a note that ends up in no group does not keep pointing to a
// removed beam.
void MVScore::ComputeBeaming(MVVoice* voice)
{
    if (!voice)
        return;
    voice->beams.Clear();
    for (MVNote* note = voice->notes.GetHead(); note; note = MVBeamingNext(note)) {
        note->beam = nullptr;
        uint32_t walked = 0;
        for (MVGraceNote* g = note->graceNotes; g && walked < kMVBeamingChainLimit; g = g->graceNotes, ++walked)
            g->beam = nullptr;
    }

    LVector<MVNoteRange> ranges;
    ComputeBeamGroups(voice, ranges);
    for (const MVNoteRange& range : ranges)
        if (range.first != range.last)
            CreateBeamGroup(range, voice);

    for (MVNote* note = voice->notes.GetHead(); note; note = MVBeamingNext(note))
        if (note->graceNotes && note->graceNotes->graceNotes)
            CreateBeamGrace(note, voice);
}

// Shortest time from first up to, but not including, last; a null last means to the end of the
// voice. Dots are ignored, rests count, and a valid two-note tremolo halves its notes. An empty
// stretch gives UINT32_MAX, which ComputeNoteGroups takes as nothing short enough to group.
uint32_t MVScore::ComputeMinimumNoteTime(const MVNote* first, const MVNote* last) const
{
    uint32_t minimum = UINT32_MAX;
    if (!first || first == last)
        return minimum;
    for (const MVNote* note = first; note && note != last; note = MVBeamingNext(note)) {
        uint32_t time = MVNominalNoteTime(note->noteType, 0);
        if (note->HasValidTwoNoteTremolo())
            time /= 2;
        minimum = std::min(minimum, time);
    }
    return minimum;
}

// Tries up to three passes over the voice, each inside the ranges of the one before, and keeps the
// finest grouping that succeeded.
void MVScore::ComputeBeamGroups(MVVoice* voice, LVector<MVNoteRange>& ranges)
{
    if (!voice)
        return;
    MVNote* head = voice->notes.GetHead();
    if (!head || !head->next)
        return;
    const MVBar* bar = voice->cell ? voice->cell->bar : nullptr;
    if (!bar)
        return;
    const uint32_t beats = bar->timeSignature.beats;
    const uint32_t unit = bar->timeSignature.beatUnit;
    // No beat to group by.
    if (unit == 0)
        return;
    // In 2/4 a group lasts one quarter, in 4/4 a half note, in 3/4 the whole bar and in 6/8 three
    // eighths. Divisibility by three is tested first, so 12/8 is grouped by three eighths and not
    // by two.
    uint32_t group = kMVWholeNoteTime / unit;
    if (beats % 3 == 0)
        group = 3 * kMVWholeNoteTime / unit;
    else if (beats % 4 == 0)
        group = 2 * kMVWholeNoteTime / unit;
    // A beat unit too fine for the time grid divides down to nothing.
    if (group == 0)
        return;

    MVNoteRange whole;
    whole.first = head;
    whole.last = head;
    while (whole.last->next)
        whole.last = MVBeamingNext(whole.last);

    LVector<uint32_t> lengths;
    lengths.Add(group);
    LVector<MVNoteRange> level1;
    // The last argument sets how short a note must be for the pass to run: the shortest time has
    // to be below twice its value, so below 64 here, below 32 in the second pass and below 16 in
    // the third.
    if (!ComputeNoteGroups(whole, level1, lengths, 32))
        return;

    // The later passes use half the length, so in 4/4 they group by quarters.
    if (beats % 4 == 0)
        lengths[0] = group / 2;

    LVector<MVNoteRange> level2;
    LVector<MVNoteRange> level3;
    for (const MVNoteRange& r1 : level1) {
        // ComputeNoteGroups appends, so the results of the range before have to be removed first.
        level2.SetCount(0);
        // False means either that no note is short enough or that the finer windows left no group
        // of two; in both cases the coarser range is kept whole.
        if (!ComputeNoteGroups(r1, level2, lengths, 16)) {
            ranges.Add(r1);
            continue;
        }
        for (const MVNoteRange& r2 : level2) {
            level3.SetCount(0);
            if (ComputeNoteGroups(r2, level3, lengths, 8)) {
                for (const MVNoteRange& r3 : level3)
                    ranges.Add(r3);
            } else {
                ranges.Add(r2);
            }
        }
    }
}

// Appends the beam groups of a range to out and returns whether there were any. Windows are
// counted from the start of the bar, not of the range, so a finer pass stays in line with the
// beats.
bool MVScore::ComputeNoteGroups(const MVNoteRange& range, LVector<MVNoteRange>& out,
                                const LVector<uint32_t>& groupLengths, uint32_t minimumTime)
{
    if (!range.first || groupLengths.IsEmpty())
        return false;
    // A window of no length would never be left.
    for (uint32_t length : groupLengths)
        if (length == 0)
            return false;
    // One past the range, as ComputeMinimumNoteTime leaves out its last argument.
    const MVNote* stop = range.last ? MVBeamingNext(range.last) : nullptr;
    if (uint64_t(ComputeMinimumNoteTime(range.first, stop)) >= 2 * uint64_t(minimumTime))
        return false;

    MVBeamingWindows windows(groupLengths);
    windows.AdvancePast(range.startTime);
    MVBeamingOpenGroup group(out);
    uint64_t t = range.startTime;
    // Index of the last note that owns a two-note tremolo; the second note
    // after it starts afresh.
    int64_t ownerIndex = -2;
    int64_t index = 0;

    for (MVNote* note = range.first; note; note = MVBeamingNext(note), ++index) {
        if (note->tuplet && note->beamBreak != kMVBeamingPrimaryBreak) {
            // The whole top-level tuplet at once.
            const MVTuplet* top = MVBeamingTopTuplet(note->tuplet);
            // The time the whole tuplet takes in the bar: normal 2 with unitTime 10 spans 20.
            // Widening before the multiplication keeps large values from overflowing 32 bits.
            const uint64_t span = std::min<uint64_t>(uint64_t(top->normal) * top->unitTime, kMVBeamingTimeLimit);
            const uint64_t end = MVBeamingAddTime(t, span);
            // A tuplet that runs over the window's end does not join the notes before it; one that
            // fits does.
            if (end > windows.End())
                group.Close();
            MVNote* member = note;
            float elapsed = 0;
            for (;;) {
                if (MVBeamingOwnsTwoNoteTremolo(*member))
                    ownerIndex = index;
                // Rests of short value join as well, which keeps a tuplet together;
                // CreateBeamGroup later trims them from the ends. A quarter or longer splits the
                // group.
                if (member->noteType >= MVNoteTypeEighth) {
                    // The elapsed time is a rounded sum of fractions, so it is held back to the
                    // tuplet's end.
                    const uint64_t at = std::min(end, MVBeamingAddTime(t, std::lround(elapsed)));
                    group.Join(member, at);
                } else {
                    group.Close();
                }
                elapsed += ComputeNoteDuration(member);
                // Three ways out, so a tuplet whose last note is not met cannot lead the walk past
                // the range or the voice.
                if (member == top->last || member == range.last || !member->next)
                    break;
                member = MVBeamingNext(member);
                ++index;
            }
            // When the tuplet ends inside the window or on its edge, the window is cut there, the
            // group closes and the next window starts at the tuplet's end. When it runs past the
            // window, the group stays open and may take in following notes.
            windows.SetEnd(std::min(windows.End(), end));
            if (end == windows.End())
                group.Close();
            windows.AdvancePast(end);
            // Continues from the computed end and not from the summed durations, so rounding does
            // not build up from tuplet to tuplet.
            t = end;
            note = member;
            if (note == range.last)
                break;
            continue;
        }

        const bool beamable = !note->IsRest() && note->noteType >= MVNoteTypeEighth &&
                              note->beamBreak != kMVBeamingNeverBeamed;
        uint64_t duration = MVNominalNoteTime(note->noteType, note->dots);
        if (note->HasValidTwoNoteTremolo())
            duration /= 2;
        const bool owner = MVBeamingOwnsTwoNoteTremolo(*note);
        // A forced note starts a new group: it has a primary break, it is the first note of a
        // two-note tremolo, or it is the first note after such a pair.
        const bool forced = note->beamBreak == kMVBeamingPrimaryBreak || owner || index == ownerIndex + 2;
        if (owner)
            ownerIndex = index;

        const uint64_t e = MVBeamingAddTime(t, duration);
        const uint64_t w = windows.End();
        // With a window of 4 and notes of 2, the first ends at 2 and joins; the second ends at 4,
        // joins and closes the group. A note ending past the window closes the group without
        // joining it.
        if (beamable && e <= w && !forced)
            group.Join(note, t);
        if (e == w || !beamable || e > w || forced)
            group.Close();
        // Joins after the close above, so the forced note becomes the first of its group. If it
        // ends with its window nothing could follow it there, and it is left out.
        if (beamable && forced && e < w)
            group.Join(note, t);
        if (e >= w)
            windows.AdvancePast(e);
        t = e;
        if (note == range.last)
            break;
    }
    group.Close();
    return group.Added() > 0;
}

// Beams one range. Only the first 64 notes are looked at; those after them stay without a beam.
void MVScore::CreateBeamGroup(const MVNoteRange& range, MVVoice* voice)
{
    if (!voice || !range.first)
        return;
    MVNote* notes[kMVBeamingMaxNotes];
    uint32_t count = 0;
    for (MVNote* note = range.first; note && count < kMVBeamingMaxNotes; note = MVBeamingNext(note)) {
        notes[count++] = note;
        if (note == range.last)
            break;
    }
    // Rests at either end are cut off, as a beam starts and ends on a sounding note; rests between
    // stay in the group. With fewer than two sounding notes there is no beam.
    int64_t firstIndex = -1;
    int64_t lastIndex = -1;
    for (uint32_t i = 0; i < count; ++i)
        if (!notes[i]->IsRest()) {
            if (firstIndex < 0)
                firstIndex = i;
            lastIndex = i;
        }
    if (firstIndex < 0 || firstIndex == lastIndex)
        return;

    MVNote* first = notes[firstIndex];
    MVNote* last = notes[lastIndex];
    const MVOrientation d = ComputeBeamOrientation(first, last);

    MVBeamingGroup g;
    for (int64_t i = firstIndex; i <= lastIndex; ++i) {
        g.notes[g.count] = notes[i];
        g.stemRoom[g.count] = MVComputeStemLength(notes[i], true);
        ++g.count;
    }

    const MVStave* stave = MVGetStave(first);
    // Height the beam starts from and the last end may be pulled to. The order of the tests
    // counts: a stave of more than six lines takes 0.5 before tablature is considered.
    float v = 0.5f;
    if (stave) {
        if (stave->bCollapsed)
            v = 0.05f;
        else if (stave->lineCount > 6)
            v = 0.5f;
        else if (stave->IsTablature())
            v = stave->GetStaveHeight() * 0.5f;
    }
    const bool numbered = stave && stave->staffType == MVStaffTypeNumbered;
    const float h = numbered ? kMVBeamingNumberedThickness : kMVBeamingThickness;

    if (!MVBeamingLayOut(*this, g, voice, d, v, true, h))
        return;

    // The trimmed range, not the original one: CreateSecondaryBeams counts from its first note,
    // and that has to be the note g.y[0] belongs to.
    MVNoteRange beamed;
    beamed.first = first;
    beamed.last = last;
    beamed.startTime = range.startTime;
    if (numbered) {
        // Numbered staves stack their beams downwards, and a level that drew nothing takes no
        // room, so the next one moves up into its place.
        float o = h + kMVBeamingGap;
        for (int32_t level = MVNoteTypeSixteenth; level <= MVNoteTypeSixtyFourth; ++level)
            if (CreateSecondaryBeams(beamed, voice, g.y, o, level, d))
                o += h + kMVBeamingGap;
    } else {
        float o = h + kMVBeamingGap;
        // Secondary beams lie between the primary beam and the heads. With down stems the heads
        // are above, hence the negative offset.
        if (d == MVOrientationDown)
            o = -o;
        // Here the distance follows from the level alone: 0.1875 for sixteenths, whether or not
        // other levels drew a beam.
        for (int32_t level = MVNoteTypeSixteenth; level <= MVNoteTypeSixtyFourth; ++level)
            CreateSecondaryBeams(beamed, voice, g.y, o * static_cast<float>(level - MVNoteTypeEighth), level, d);
    }
}

// Picks one stem direction for the whole group. A set direction, or the voice's number when
// several voices share the cell, comes first; otherwise the pitches decide.
MVOrientation MVScore::ComputeBeamOrientation(const MVNote* first, const MVNote* last) const
{
    if (!first || !last)
        return MVOrientationDown;
    const MVCell* cell = first->GetCell();
    uint32_t filled = 0;
    if (cell)
        for (const MVVoice& v : cell->voices)
            if (v.notes.GetHead())
                ++filled;
    const bool multiVoice = filled >= 2;

    const bool numbered = MVBeamingIsNumbered(first);
    MVOrientation start = numbered ? MVOrientationDown : first->GetBeamOrientation();
    if (!numbered && start == MVOrientationAuto && (multiVoice || bVoiceStemDirections)) {
        const MVVoice* voice = first->GetVoice();
        // Voices with an even index have their stems up, those with an odd index down.
        start = !voice ? MVOrientationAuto : voice->index % 2 == 0 ? MVOrientationUp : MVOrientationDown;
    }
    bool automatic = start == MVOrientationAuto;

    int64_t sum = 0;
    MVScoreNoteVoiceConstIterator it(*first, this);
    for (; it.IsValid(); it.Next()) {
        const MVNote* note = it.Get();
        for (const MVPitch* pitch : note->pitches)
            if (pitch && pitch->staffPosition != kMVStaffPositionUnset)
                sum += int64_t(pitch->staffPosition) - 4;
        // In a cell with one filled voice, a note whose own setting differs from the starting
        // direction hands the choice to the pitches.
        if (!multiVoice && note->GetBeamOrientation() != start)
            automatic = true;
        if (note == last)
            break;
    }
    if (!automatic)
        return start;
    return sum >= 0 ? MVOrientationDown : MVOrientationUp;
}

// Halfway between the outer heads as a stave height: positions 2 and 6 give 0.75 and 0.25, so 0.5.
// Rests and notes without pitches give 0, which is no real height, so MVBeamingLayOut leaves them
// out of the slope.
float MVScore::ComputeNoteMiddle(const MVBaseNote* note) const
{
    if (!note || note->IsRest())
        return 0;
    const uint64_t count = note->pitches.GetCount();
    if (!count)
        return 0;
    const float low = 1.0f - 0.125f * static_cast<float>(note->pitches[0]->staffPosition);
    const float high = 1.0f - 0.125f * static_cast<float>(note->pitches[count - 1]->staffPosition);
    return (low + high) * 0.5f;
}

// y must hold one height per note, starting with range.first.
bool MVScore::CreateSecondaryBeams(const MVNoteRange& range, MVVoice* voice, const float* y, float offset,
                                   int32_t level, MVOrientation orientation)
{
    if (!range.first)
        return false;
    MVBaseNote* notes[kMVBeamingMaxNotes];
    uint32_t count = 0;
    for (MVNote* note = range.first; note && count < kMVBeamingMaxNotes; note = MVBeamingNext(note)) {
        notes[count++] = note;
        if (note == range.last)
            break;
    }
    return MVBeamingSecondaryWalk(voice, notes, count, y, offset, level, orientation,
                                  [this](const MVBaseNote* t, const MVBaseNote* r, const MVBaseNote* n) {
                                      return AddLeftPairBeam(static_cast<const MVNote*>(t),
                                                             static_cast<const MVNote*>(r),
                                                             static_cast<const MVNote*>(n));
                                  });
}

// Tells whether a lone short note hooks to the left, towards previous.
bool MVScore::AddLeftPairBeam(const MVNote* previous, const MVNote* shortNote, const MVNote* next) const
{
    if (!previous || !shortNote)
        return false;
    if (shortNote->tuplet) {
        const MVCell* cell = shortNote->GetCell();
        const MVBar* bar = cell ? cell->bar : nullptr;
        if (!bar || bar->timeSignature.beatUnit == 0)
            return false;
        // Inside a tuplet the hook points left when the two notes together fill exactly one beat,
        // within the tolerance.
        const float beat = static_cast<float>(kMVWholeNoteTime / bar->timeSignature.beatUnit);
        return std::fabs(ComputeNoteDuration(previous) + ComputeNoteDuration(shortNote) - beat) < kMVTolerance;
    }
    // Otherwise it points to the longer neighbour: after a dotted eighth and before a plain
    // eighth, a sixteenth hooks left.
    return ComputeNoteDuration(previous) > ComputeNoteDuration(next);
}

void MVScore::CreateBeamGrace(MVNote* note, MVVoice* voice)
{
    if (!note || !note->graceNotes || !note->graceNotes->graceNotes)
        return;
    MVOrientation d = ComputeGraceStemOrientation(note);
    if (d == MVOrientationAuto)
        d = MVOrientationUp;
    LVector<MVGraceNotePair> pairs;
    CreateBeamGraceGroups(note, pairs);
    for (const MVGraceNotePair& pair : pairs)
        CreateGraceRangeBeam(pair.leftmost, pair.rightmost, voice, d);
}

// Follows the graceNotes links away from the main note, that is from right to left, so the first
// note of a run is its rightmost. A quarter or longer ends a run. Sixteenth, sixteenth, quarter,
// eighth in this order give one pair, and the lone eighth stays without a beam.
void MVScore::CreateBeamGraceGroups(MVNote* note, LVector<MVGraceNotePair>& pairs)
{
    if (!note)
        return;
    MVGraceNote* rightmost = nullptr;
    MVGraceNote* leftmost = nullptr;
    uint32_t runLength = 0;
    auto endRun = [&]() {
        if (runLength >= 2)
            pairs.Add(MVGraceNotePair{leftmost, rightmost});
        runLength = 0;
    };
    uint32_t walked = 0;
    for (MVGraceNote* g = note->graceNotes; g && walked < kMVBeamingChainLimit; g = g->graceNotes, ++walked) {
        if (g->noteType >= MVNoteTypeEighth) {
            if (!runLength)
                rightmost = g;
            leftmost = g;
            ++runLength;
        } else {
            endRun();
        }
    }
    // The end of the chain also ends a run.
    endRun();
}

void MVScore::CreateGraceRangeBeam(MVGraceNote* leftmost, MVGraceNote* rightmost, MVVoice* voice,
                                   MVOrientation orientation)
{
    if (!voice)
        return;
    MVBeamingGroup g;
    if (!MVBeamingCollectGraces(leftmost, rightmost, g.notes, g.count) || g.count < 2)
        return;
    const MVOrientation d = orientation == MVOrientationDown ? MVOrientationDown : MVOrientationUp;
    for (uint32_t k = 0; k < g.count; ++k)
        g.stemRoom[k] = MVBeamingGraceStemLength(g.notes[k]);

    const bool numbered = MVBeamingIsNumbered(leftmost);
    // Only a starting height. For up stems with the head at 0.5 and room 0.525 it is 1.025, and
    // the shift of -1.05 in MVBeamingLayOut brings the beam to -0.025, which is 0.525 above the
    // head. The middle rule is off for grace notes.
    float v = MVPitchStaveHeightFromPosition(MVBeamingStemPitch(leftmost, d));
    if (!numbered)
        v += g.stemRoom[0];
    const float h = numbered ? kMVBeamingNumberedThickness : kMVBeamingThickness;

    if (!MVBeamingLayOut(*this, g, voice, d, v, false, h))
        return;

    if (numbered) {
        float o = kMVBeamingNumberedGraceOffset;
        for (int32_t level = MVNoteTypeSixteenth; level <= MVNoteTypeSixtyFourth; ++level)
            if (CreateSecondaryGraceBeams(leftmost, rightmost, voice, g.y, o, level, d))
                o += kMVBeamingNumberedGraceOffset;
    } else {
        float o = kMVBeamingGraceOffset;
        // As with ordinary beams, the levels go from the primary beam towards the heads.
        if (d == MVOrientationDown)
            o = -o;
        for (int32_t level = MVNoteTypeSixteenth; level <= MVNoteTypeSixtyFourth; ++level)
            CreateSecondaryGraceBeams(leftmost, rightmost, voice, g.y, o * static_cast<float>(level - MVNoteTypeEighth),
                                      level, d);
    }
}

bool MVScore::CreateSecondaryGraceBeams(MVGraceNote* leftmost, MVGraceNote* rightmost, MVVoice* voice,
                                        const float* y, float offset, int32_t level, MVOrientation orientation)
{
    MVBaseNote* notes[kMVBeamingMaxNotes];
    uint32_t count = 0;
    // Collects the same chain as CreateGraceRangeBeam, so the notes match the heights in y.
    if (!MVBeamingCollectGraces(leftmost, rightmost, notes, count))
        return false;
    // A lone grace note hooks towards the side of the shorter neighbour.
    return MVBeamingSecondaryWalk(voice, notes, count, y, offset, level, orientation,
                                  [](const MVBaseNote* left, const MVBaseNote*, const MVBaseNote* right) {
                                      return left->noteType > right->noteType;
                                  });
}

// Gives both notes of a two-note tremolo the same stem direction. Nothing changes when the note
// does not own such a tremolo, has no partner, or the partner owns a tremolo itself.
void MVScore::CorrectStemOrientationForTwoNoteTremolo(MVBaseNote* note)
{
    if (!note || !MVBeamingOwnsTwoNoteTremolo(*note))
        return;
    MVBaseNote* partner = MVTremolo::FindTwoNoteTremoloTarget(*note);
    if (!partner || MVBeamingOwnsTremolo(*partner))
        return;
    MVOrientation d;
    if (note->GetNoteClassType() == MVNoteClassGraceNote)
        d = ComputeGraceStemOrientation(note);
    else
        d = ComputeBeamOrientation(static_cast<const MVNote*>(note), static_cast<const MVNote*>(partner));
    note->stemOrientation = d;
    partner->stemOrientation = d;
}
