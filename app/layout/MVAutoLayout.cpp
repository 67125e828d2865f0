/*
 * Places notes inside bars and works out how wide bars and systems need to be. The score-wide pass
 * walks the bars, tries a spacing shared by the voices, falls back to spacing each voice alone,
 * and gathers notes and positions in two parallel arrays that are applied in one call at the end.
 * Separate queries estimate minimum and spare widths, and another pass groups bars into systems
 * and shares out the room. Page measures are divided by staveHeight before they meet bar widths,
 * so that height has to be positive there.
 */
#include "app/layout/MVAutoLayout.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "app/layout/MVCellMarkPositions.h"
#include "app/model/MVLinkedStaves.h"
#include "app/model/MVScore.h"

// Automatic note spacing, minimum widths and the even distribution of bar
// widths over systems. Widths and positions in stave heights.

namespace {

// Room before the bar line and after each note.
constexpr float kMVAutoLayoutBarMargin = 0.4f;
constexpr float kMVAutoLayoutNoteGap = 0.425f;
constexpr float kMVAutoLayoutSixteenthGap = 0.57375f;
constexpr float kMVAutoLayoutEvenMinBody = 1.125f;
constexpr float kMVAutoLayoutMinBodyFloor = 5.2f;
constexpr float kMVAutoLayoutBodyExtra = 0.8f;
// A sixteenth, score time.
constexpr float kMVAutoLayoutSixteenth = 16.0f;
// The first capacity of the position arrays.
constexpr unsigned kMVAutoLayoutGrowth = 32;

// If a is not a number the comparison fails and b comes back, so the order of the arguments
// matters for bad input.
float MVAutoLayoutMax(float a, float b)
{
    return a > b ? a : b;
}

// The bar's nominal length, with the integer beat unit of the signature.
uint32_t MVAutoLayoutNominalLength(const MVBar& bar)
{
    // Divides before multiplying: 3/4 gives a quarter of the whole note times 3. A zero beat unit
    // yields 0 instead of a division by zero.
    const uint32_t unit = bar.timeSignature.beatUnit;
    return unit ? (kMVWholeNoteTime / unit) * bar.timeSignature.beats : 0;
}

// A voice of one whole rest and nothing else.
bool MVAutoLayoutLoneWholeRest(const MVVoice& voice)
{
    const MVNote* first = voice.notes.GetHead();
    return first && !first->next && first->noteType == MVNoteTypeWhole && first->IsRest();
}

// Calls f on every voice of the bar that holds notes, stave by stave,
// until f returns false.
template <class F>
void MVAutoLayoutForVoices(uint32_t staveCount, const MVBar& bar, F f)
{
    // Callbacks may dereference the head note unchecked, because empty voices are skipped here. A
    // false result ends the whole walk, not just the current stave.
    for (uint32_t s = 0; s < staveCount; ++s) {
        MVCell* cell = bar.GetCell(s);
        if (!cell)
            continue;
        for (MVVoice& voice : cell->voices)
            if (voice.notes.GetHead() && !f(voice))
                return;
    }
}

float MVAutoLayoutHeader(const MVBar& bar)
{
    return bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin;
}

// What a new system holds while the widths are distributed.
struct MVAutoLayoutEvenSystem {
    // The system covers the half-open range from first to first + count.
    uint32_t first = 0;
    uint32_t count = 0;
    // Headers of every bar examined, one left out included.
    float headers = 0;
};

} // namespace

// A null note is accepted and gets a nominal time of 0.
MVAutoFormatNote::MVAutoFormatNote(MVNote* n, int32_t v)
    : note(n), nominalTime(n ? static_cast<int32_t>(MVNominalNoteTime(n->noteType, n->dots)) : 0), value(v)
{
}

MVAutoFormatBarData::MVAutoFormatBarData(MVBar* b)
    : bar(b), bodyWidth(b ? b->bodyWidth : 0), extraWidth(b ? b->extraWidth : 0),
      endBarLine(b ? b->endBarLine : MVBarLineStandard)
{
}

void MVAutoFormatBarData::FreeLayout()
{
    // Clearing the pointer and the count makes a second call harmless.
    delete[] layouts;
    layouts = nullptr;
    layoutCount = 0;
}

void MVAutoFormatBarData::SaveLayout(const MVScore& score)
{
    // The earlier snapshot goes first, so a refusal or a failed allocation below leaves no layouts
    // rather than outdated ones.
    FreeLayout();
    if (!bar || !bar->system || score.staveCount == 0)
        return;
    layouts = new (std::nothrow) MVCellLayout[score.staveCount];
    if (!layouts)
        return;
    layoutCount = score.staveCount;
    // Entries are indexed by stave; a stave without a cell keeps its entry as constructed.
    for (uint32_t s = 0; s < layoutCount; ++s)
        if (const MVCell* cell = bar->GetCell(s))
            score.CaptureCellLayout(*cell, layouts[s]);
}

MVAutoLayoutBeatBar::~MVAutoLayoutBeatBar()
{
    // The inner note lists are emptied while the beats can still be reached; after beats.Clear()
    // there would be no way to them.
    for (MVAutoLayoutBeat* beat = beats.GetHead(); beat; beat = beat->next)
        beat->notes.Clear();
    beats.Clear();
}

bool MVScore::SetAutoLayoutNotePosition(MVNote& note, float x, LArray<MVNote*>& notes, LArray<float>& positions,
                                        unsigned& count, unsigned& capacity) const
{
    // Grows both arrays together so that one index and one capacity serve them both: 0 becomes 32,
    // then 64, 128 and so on. The old contents stay in place until both allocations have
    // succeeded, so a failure leaves the arrays and the count as they were.
    if (count >= capacity || !notes.Get() || !positions.Get()) {
        // Doubled: a score of many bars fills the arrays in linear time.
        if (capacity > UINT_MAX / 2)
            return false;
        const unsigned grown = capacity < kMVAutoLayoutGrowth ? kMVAutoLayoutGrowth : capacity * 2;
        MVNote** n = new (std::nothrow) MVNote*[grown];
        float* p = new (std::nothrow) float[grown];
        if (!n || !p) {
            // One of the two may have succeeded; deleting the null one does nothing.
            delete[] n;
            delete[] p;
            return false;
        }
        if (count > 0 && notes.Get() && positions.Get()) {
            // Has to come before Adopt, which replaces the pointers being copied from.
            std::memcpy(n, notes.Get(), count * sizeof(MVNote*));
            std::memcpy(p, positions.Get(), count * sizeof(float));
        }
        notes.Adopt(n);
        positions.Adopt(p);
        capacity = grown;
    }
    notes[count] = &note;
    positions[count] = x;
    ++count;
    return true;
}

void MVScore::ComputeAutoLayout(bool strict)
{
    LArray<MVNote*> notes;
    LArray<float> positions;
    unsigned count = 0, capacity = 0;
    for (uint32_t b = 0; b < barCount; ++b) {
        MVBar* bar = bars[b];
        // The arrays, count and capacity carry over from bar to bar, so later bars append behind
        // earlier ones and reuse the space already grown.
        if (bar)
            ComputeAutoLayout(bar, bar->bodyWidth + bar->extraWidth, notes, positions, count, capacity, strict);
    }
    SetNotePosition(notes, positions, count);
}

void MVScore::ComputeAutoLayout(MVBar* bar, float width, LArray<MVNote*>& notes, LArray<float>& positions,
                                unsigned& count, unsigned& capacity, bool strict) const
{
    if (!bar)
        return;
    const float a = width - kMVAutoLayoutBarMargin;
    // Also refuses a width that is no number.
    if (!(a > 0))
        return;
    // Remembers where this bar's entries begin, so the fallback pass starts from there and no note
    // is listed twice.
    const unsigned start = count;
    if (!ComputeAutoLayoutSynched(bar, a, notes, positions, count, capacity, strict)) {
        count = start;
        ComputeAutoLayoutEvenSpacing(bar, a, notes, positions, count, capacity);
    }
}

bool MVScore::ComputeAutoLayoutSynched(MVBar* bar, float a, LArray<MVNote*>& notes, LArray<float>& positions,
                                       unsigned& count, unsigned& capacity, bool strict) const
{
    // Time is measured in slots of the bar's shortest note. Without such a note there is nothing
    // to place, and returning true keeps the fallback from running.
    const float u = GetMinimumNoteTime(bar);
    if (!(u > 0))
        return true;
    // The widest lead space among the voices' first notes sets a common start, which keeps the
    // voices aligned from the first note on.
    float lead = 0;
    MVAutoLayoutForVoices(staveCount, *bar, [&lead](MVVoice& voice) {
        lead = MVAutoLayoutMax(lead, voice.notes.GetHead()->GetLeadSpace());
        return true;
    });
    const float e = lead + kMVAutoLayoutNoteGap;
    if (a < e)
        return false;
    float slots = std::round(GetMaxMeasureTime(*bar) / u);
    if (slots < 2)
        slots = 1;
    // Width of one slot. With a = 10, no lead space and 8 slots it is (10 - 0.425) / 8, about
    // 1.197. In strict mode a slot below 0.425 is refused and the bar goes to the even spacing.
    const float h = (a - e) / slots;
    if (strict && h < kMVAutoLayoutNoteGap)
        return false;
    MVAutoLayoutForVoices(staveCount, *bar, [&](MVVoice& voice) {
        MVNote* first = voice.notes.GetHead();
        // Centred between the common start and the right edge, since a lone whole rest marks no
        // particular beat.
        if (MVAutoLayoutLoneWholeRest(voice))
            return SetAutoLayoutNotePosition(*first, e + (a - e) * 0.5f, notes, positions, count, capacity);
        float x = e;
        for (MVNote* note = first; note; note = static_cast<MVNote*>(note->next)) {
            if (!SetAutoLayoutNotePosition(*note, x, notes, positions, count, capacity))
                return false;
            // The step depends on duration alone, so notes starting at the same time in different
            // voices get the same x.
            x += ComputeNoteDuration(note) / u * h;
        }
        return true;
    });
    return true;
}

void MVScore::ComputeAutoLayoutEvenSpacing(MVBar* bar, float a, LArray<MVNote*>& notes, LArray<float>& positions,
                                           unsigned& count, unsigned& capacity) const
{
    const float u = GetMinimumNoteTime(bar);
    if (!(u > 0) || staveCount == 0)
        return;
    MVAutoLayoutForVoices(staveCount, *bar, [&](MVVoice& voice) {
        MVNote* first = voice.notes.GetHead();
        if (MVAutoLayoutLoneWholeRest(voice))
            return SetAutoLayoutNotePosition(*first, a * 0.5f, notes, positions, count, capacity);
        // Sums what the notes of this voice need by themselves; only the remainder is divided by
        // time. Each voice is treated alone, so simultaneous notes of two voices may end up at
        // different positions.
        float room = 0;
        for (const MVNote* note = first; note; note = static_cast<const MVNote*>(note->next))
            room += note->GetNoteSpaceWithGap();
        // At least one slot, so the division below never meets zero.
        const float slots = MVAutoLayoutMax(1, std::ceil(GetTotalNoteTime(&voice) / u));
        // Negative when the notes need more than a; the steps below then shrink instead of
        // growing.
        const float free = (a - room) / slots;
        float x = kMVAutoLayoutBarMargin;
        for (MVNote* note = first; note; note = static_cast<MVNote*>(note->next)) {
            // Lead space is added before the note is placed, while dots and slide-out space are
            // added after it, as they lie to its right.
            x += note->GetLeadSpace();
            if (!SetAutoLayoutNotePosition(*note, x, notes, positions, count, capacity))
                return false;
            x += ComputeNoteDuration(note) / u * free + kMVAutoLayoutNoteGap + note->GetDotsSpace() +
                 note->GetSlideOutSpace();
        }
        return true;
    });
}

float MVScore::GetMaxMeasureTime(const MVBar& bar) const
{
    float longest = 0;
    MVAutoLayoutForVoices(staveCount, bar, [&](MVVoice& voice) {
        longest = MVAutoLayoutMax(longest, GetTotalNoteTime(&voice));
        return true;
    });
    // In strict mode a bar that is not full still counts with its nominal length, so its missing
    // time stays as empty room at the end.
    if (bStrictMode)
        longest = MVAutoLayoutMax(longest, static_cast<float>(MVAutoLayoutNominalLength(bar)));
    return longest;
}

float MVScore::GetMinimumBodyWidth(const MVBar& bar) const
{
    if (!bar.system)
        return kMVAutoLayoutMinBodyFloor;
    const float u = GetMinimumNoteTime(&bar);
    // Number of shortest notes in the nominal length. Sixteen sixteenths give 16 * 0.57375 + 0.8 =
    // 9.98; eight notes longer than a sixteenth give 8 * 0.425 + 0.8 = 4.2, which the floor lifts
    // to 5.2.
    const float n = u > 0 ? std::round(static_cast<float>(MVAutoLayoutNominalLength(bar)) / u) : 0;
    float w = MVAutoLayoutMax(1, n) * (u <= kMVAutoLayoutSixteenth ? kMVAutoLayoutSixteenthGap : kMVAutoLayoutNoteGap) +
              kMVAutoLayoutBodyExtra;
    if (staveHeight > 0) {
        // A body is not asked to be wider than its system can hold beside clef, key and time. The
        // floor is applied afterwards and wins over this cap.
        const float room = bar.system->ComputeWidth() / staveHeight - (bar.clefWidth + bar.keyWidth + bar.timeWidth);
        if (w > room)
            w = room;
    }
    return MVAutoLayoutMax(w, kMVAutoLayoutMinBodyFloor);
}

float MVScore::GetMinimumSystemWidth(const MVSystem& system) const
{
    float sum = 0;
    for (uint32_t i = 0; i < system.barCount; ++i) {
        // Added in 64 bits so that a large firstBar cannot wrap round to a valid index.
        const uint64_t b = static_cast<uint64_t>(system.firstBar) + i;
        const MVBar* bar = b < barCount ? bars[b] : nullptr;
        if (bar)
            sum += MVAutoLayoutHeader(*bar) + GetMinimumBodyWidth(*bar);
    }
    return sum;
}

float MVScore::GetNextSystemMinWidth(const MVSystem& system) const
{
    const uint64_t next = static_cast<uint64_t>(system.index) + 1;
    // With no following system the answer is 0.
    return next < systemCount && systems[next] ? GetMinimumSystemWidth(*systems[next]) : 0;
}

float MVScore::GetAvailableSystemWidth(const MVSystem& system) const
{
    if (!(staveHeight > 0))
        return 0;
    // Mode 1 reserves the full label, mode 2 the short one, any other mode none.
    const float label = system.partLabelMode == 1 ? fullLabelIndent : system.partLabelMode == 2 ? shortLabelIndent : 0;
    const float w = (pageWidth - (system.leftOffset + system.rightOffset) - label - braceIndent) / staveHeight;
    const float minimum = GetMinimumSystemWidth(system);
    return minimum >= w ? 0 : w - minimum;
}

void MVScore::ComputeEvenLayoutBarWidth(LArray<float>& widths, unsigned barsPerSystem) const
{
    if (barsPerSystem == 0)
        return;
    if (!widths.SetArrayCapacity(barCount) || !(staveHeight > 0))
        return;
    LArray<float> minima;
    if (barCount && !minima.SetArrayCapacity(barCount))
        return;
    const auto roomOf = [this](uint32_t j) {
        // Systems that do not exist yet use the score's own offsets, without label or brace.
        if (j < systemCount && systems[j]) {
            const MVSystem& system = *systems[j];
            const float label =
                system.partLabelMode == 1 ? fullLabelIndent : system.partLabelMode == 2 ? shortLabelIndent : 0;
            return pageWidth - (system.leftOffset + system.rightOffset) - (label + braceIndent);
        }
        return pageWidth - (systemLeftOffset + systemRightOffset);
    };
    const auto examine = [&](uint32_t b, bool opens) {
        MVBar* bar = bars[b];
        // Layout runs before the minimum and the header are read, as it is told whether the bar
        // opens a system. A bar pushed to the next system is examined again as its opener, which
        // overwrites its minimum.
        ComputeBarLayout(bar, b > 0 ? bars[b - 1] : nullptr, opens, true);
        minima[b] = MVAutoLayoutMax(kMVAutoLayoutEvenMinBody, ComputeMinBarBodyWidth(bar));
        return MVAutoLayoutHeader(*bar);
    };
    uint32_t j = 0, b = 0;
    while (b < barCount) {
        MVAutoLayoutEvenSystem sys;
        sys.first = b;
        const float room = roomOf(j) / staveHeight;
        float used = 0;
        bool finished = false;
        while (b < barCount) {
            const float header = examine(b, sys.count == 0);
            sys.headers += header;
            // The first bar is taken even when it is too wide; otherwise the outer loop would make
            // no progress.
            if (sys.count > 0 && used + minima[b] + header > room) {
                // Left out; opens the next system.
                finished = true;
                break;
            }
            used += minima[b] + header;
            ++sys.count;
            ++b;
            // After the increment, b is the following bar: a layout break on it closes the current
            // system.
            if (sys.count >= barsPerSystem || (b < barCount && bars[b]->layoutBreak != 0)) {
                finished = true;
                break;
            }
        }
        if (sys.count == 0)
            break;
        const float free = room - sys.headers;
        const uint32_t end = sys.first + sys.count;
        float share;
        if (finished) {
            // With free = 12 and minima 6, 2, 2 the share starts at 4. The first bar keeps 6, the
            // others get (12 - 6) / 2 = 3, and the next round changes nothing: 6, 3, 3.
            share = free / static_cast<float>(sys.count);
            // Bars needing more than their share keep their minimum and
            // leave the rest to the others.
            for (uint32_t round = 0; round <= sys.count; ++round) {
                float kept = 0;
                uint32_t below = 0;
                for (uint32_t k = sys.first; k < end; ++k) {
                    if (minima[k] >= share)
                        kept += minima[k];
                    else
                        ++below;
                }
                if (below == 0 || below == sys.count)
                    break;
                const float next = (free - kept) / static_cast<float>(below);
                if (next == share)
                    break;
                share = next;
            }
        } else {
            // The bars ran out before the system was full, so they are sized as if barsPerSystem
            // bars stood here and the line is not stretched. The share drops further if wide bars
            // leave less: free 12, four per system, minima 10 and 1 give min(3, 2) = 2.
            share = free / static_cast<float>(barsPerSystem);
            float kept = 0;
            uint32_t below = 0;
            for (uint32_t k = sys.first; k < end; ++k) {
                if (minima[k] < share)
                    ++below;
                else
                    kept += minima[k];
            }
            if (below > 0)
                share = std::fmin(share, (free - kept) / static_cast<float>(below));
        }
        for (uint32_t k = sys.first; k < end; ++k)
            widths[k] = MVAutoLayoutMax(share, minima[k]);
        ++j;
    }
}

float MVScore::ReduceBarWidth(MVBar* bar, float amount)
{
    if (!bar || !(amount >= 0))
        return 0;
    float result;
    // Extra width is used up before the body is touched. With 0.5 extra and an amount of 2, the
    // extra falls to 0 and the body loses 1.5.
    if (bar->extraWidth >= amount) {
        bar->extraWidth -= amount;
        result = bar->extraWidth;
    } else {
        const float rest = amount - bar->extraWidth;
        bar->extraWidth = 0;
        result = SetBarBodyWidth(bar, bar->bodyWidth - rest);
    }
    if (bar->system)
        bLayoutDirty = true;
    return result;
}

void MVScore::ComputeChordAutoLayout(MVBar& bar, LList<MVPairListable<MVChord*, MVCellBinding>>& out) const
{
    if (!bar.system || !bar.system->page || !(staveHeight > 0))
        return;
    const float pageTop = ComputePagePosition(bar.system->page->index).y;
    for (uint32_t s = 0; s < staveCount; ++s) {
        const MVCell* cell = bar.GetCell(s);
        if (!cell)
            continue;
        const float top = cell->pageY + pageTop;
        const MVStave* stave = cell->stave;
        const bool numbered = stave && stave->staffType == MVStaffTypeNumbered;
        for (MVChord* chord = cell->chords.GetHead(); chord; chord = static_cast<MVChord*>(chord->next)) {
            // Distance of the chord above the stave top in stave heights, never below 0.5.
            float g = 0.5f;
            if (const MVBaseNote* note = chord->binding.note) {
                bool any = false;
                float h = 0;
                for (const MVPitch* pitch : note->pitches) {
                    if (!pitch)
                        continue;
                    const float y = pitch->ComputePosition().y;
                    // Smaller y is higher on the page, so this finds the topmost pitch; the flag
                    // is needed because the initial 0 is no real position.
                    if (!any || y < h)
                        h = y;
                    any = true;
                }
                if (any) {
                    // An upward stem reaches above the top pitch, so its length counts too, except
                    // on numbered staves.
                    if (note->GetStemActualOrientation() == MVOrientationUp && !numbered)
                        h -= note->GetStemLength() * staveHeight;
                    // A top 0.6 stave heights above the stave gives 0.85; one only 0.1 above gives
                    // 0.35 and stays at 0.5.
                    if (h < top)
                        g = MVAutoLayoutMax(0.5f, (top - h) / staveHeight + 0.25f);
                }
            }
            // Works on a copy, so the chord's own binding is unchanged. The sign turns negative
            // because up is towards smaller y.
            MVCellBinding binding = chord->binding;
            binding.y = -g;
            if (auto* pair = new (std::nothrow) MVPairListable<MVChord*, MVCellBinding>(chord, binding))
                out.AddHead(pair);
        }
    }
}
