/*
 * Spaces the notes of a run of bars by their durations, widens bars where notes need more room,
 * and exchanges the position data of chords. The first flip of the beat layout works in two
 * passes: one builds a list of beats for each bar and raises its width to the need, then the score
 * is committed, and the second places the notes in the width the bar was given. The beats carry
 * the result of the first pass to the second and are freed at the end. Later flips compute nothing
 * and swap the stored layouts with the current ones. The chord command swaps in the same way from
 * its first run on.
 */
#include "app/commands/MVBeatLayoutCommands.h"

#include <cmath>
#include <new>
#include <utility>

#include "app/layout/MVCellMarkPositions.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVNoteTime.h"
#include "app/model/MVScore.h"

// Widths and positions in stave heights from the start of the bar body,
// times in score time.

namespace {

// Room before the first note and after the last.
constexpr float kMVBeatMargin = 0.4f;
// The smallest last bar of a score.
constexpr float kMVBeatLastBarFloor = 5.2f;
// Room after a note, and for a flag or a head on the far side of the stem.
constexpr float kMVBeatNoteGap = 0.425f;
constexpr float kMVBeatHeadRoom = 0.325f;
// Onsets closer than this start together.
constexpr float kMVBeatSameTime = 1e-4f;
// The largest beat unit a signature can mean: a 256th.
constexpr uint32_t kMVBeatLargestUnit = kMVWholeNoteTime;

float MVBeatMax(float a, float b)
{
    return a > b ? a : b;
}

// True for a voice holding a single whole rest and nothing else. Such a rest is centred in the bar
// and takes no part in the spacing.
bool MVBeatLoneBarRest(const MVVoice& voice)
{
    const MVNote* first = voice.notes.GetHead();
    return first && !first->next && first->IsRest() && first->noteType == MVNoteTypeWhole;
}

// A flagged value: eighth or shorter without a beam.
bool MVBeatHasFlag(const MVNote& note)
{
    // The range test needs the note types to be numbered in order from eighth to sixty-fourth.
    return !note.beam && note.noteType >= MVNoteTypeEighth && note.noteType <= MVNoteTypeSixtyFourth;
}

// The beat at onset, inserted in time order when there is none; null when
// memory ran out.
MVAutoLayoutBeat* MVBeatAt(LList<MVAutoLayoutBeat>& beats, float onset)
{
    MVAutoLayoutBeat* before = nullptr;
    for (MVAutoLayoutBeat* beat = beats.GetHead(); beat; beat = beat->next) {
        // Onsets are sums of float durations divided by the beat time, so two voices can reach the
        // same moment with slightly different values; an exact comparison would split one beat in
        // two.
        if (std::fabs(beat->time - onset) <= kMVBeatSameTime)
            return beat;
        // The list is sorted by time, so the first later beat ends the search and before marks the
        // place to insert.
        if (beat->time > onset)
            break;
        before = beat;
    }
    auto* beat = new (std::nothrow) MVAutoLayoutBeat(onset);
    if (!beat)
        return nullptr;
    if (!before) {
        beats.AddHead(beat);
    } else {
        beat->next = before->next;
        before->next = beat;
    }
    return beat;
}

// Matches by note as well as by time, since notes of several voices and staves share a beat. Null
// when the note was given no entry at that onset.
MVAutoLayoutBeatNote* MVBeatNoteOf(const LList<MVAutoLayoutBeat>& beats, float onset, const MVNote* note)
{
    for (MVAutoLayoutBeat* beat = beats.GetHead(); beat; beat = beat->next) {
        if (std::fabs(beat->time - onset) > kMVBeatSameTime)
            continue;
        for (MVAutoLayoutBeatNote* n = beat->notes.GetHead(); n; n = n->next)
            if (n->note == note)
                return n;
    }
    return nullptr;
}

// Every note of the beats from beat on moves by r.
void MVBeatShiftFrom(MVAutoLayoutBeat* beat, float r)
{
    for (; beat; beat = beat->next)
        for (MVAutoLayoutBeatNote* n = beat->notes.GetHead(); n; n = n->next) {
            // x and offset grow together, so x less offset remains the position on the plain grid.
            // The second pass relies on this when it replaces x and adds the offset again.
            n->x += r;
            n->offset += r;
        }
}

void MVBeatFreeBars(LVector<MVAutoLayoutBeatBar*>& bars)
{
    for (MVAutoLayoutBeatBar* bar : bars)
        delete bar;
    bars.SetSize(0);
}

} // namespace

// --- Beat layout command --------------------------------------------------------------------

MVAutoLayoutBeatCommand::MVAutoLayoutBeatCommand(MVScore& score, uint32_t firstBar, uint32_t barCount)
    : m_score(&score), m_firstBar(firstBar), m_barCount(barCount)
{
}

// Null for an empty run, a start past the last bar or when memory ran out. A run reaching past the
// end is accepted, because GetEndBar cuts it short.
MVCommand* MVAutoLayoutBeatExecution(MVScore& score, uint32_t firstBar, uint32_t barCount)
{
    if (barCount == 0 || firstBar >= score.barCount)
        return nullptr;
    return new (std::nothrow) MVAutoLayoutBeatCommand(score, firstBar, barCount);
}

MVAutoLayoutBeatCommand::~MVAutoLayoutBeatCommand()
{
    for (MVAutoFormatBarData* saved : m_saved)
        delete saved;
}

uint32_t MVAutoLayoutBeatCommand::GetEndBar() const
{
    const uint32_t count = m_score->barCount;
    if (m_firstBar >= count)
        return m_firstBar;
    // Compares by subtraction, as m_firstBar + m_barCount could wrap around. With 10 bars, first 8
    // and count 5, 5 is more than the 2 left, so the end is 10.
    return m_barCount > count - m_firstBar ? count : m_firstBar + m_barCount;
}

// The current layout is captured before anything changes, then the held one is restored or, with
// none held, a new one is computed. What was captured becomes the held state, which makes undo and
// redo the same step.
void MVAutoLayoutBeatCommand::Flip()
{
    const uint32_t end = GetEndBar();
    LVector<MVAutoFormatBarData*> now;
    for (uint32_t b = m_firstBar; b < end; ++b) {
        auto* data = new (std::nothrow) MVAutoFormatBarData(m_score->bars[b]);
        if (!data || !now.Add(data)) {
            // Deleting null does nothing, so this branch serves a failed allocation and a failed
            // Add alike.
            delete data;
            continue;
        }
        data->SaveLayout(*m_score);
    }
    if (!m_saved.IsEmpty()) {
        for (MVAutoFormatBarData* saved : m_saved) {
            MVBar* bar = saved->bar;
            if (!bar)
                continue;
            for (uint32_t s = 0; s < saved->layoutCount && s < bar->cellCount; ++s)
                if (MVCell* cell = bar->GetCell(s))
                    m_score->RestoreCellLayout(*cell, saved->layouts[s]);
            bar->bodyWidth = saved->bodyWidth;
            m_score->bLayoutDirty = true;
        }
    } else {
        ComputeBeatLayout();
    }
    for (MVAutoFormatBarData* saved : m_saved)
        delete saved;
    // The old snapshots have been applied and deleted by now; the command owns the new ones until
    // the next flip or its destructor.
    m_saved = std::move(now);
}

void MVAutoLayoutBeatCommand::ComputeBeatLayout()
{
    const uint32_t end = GetEndBar();
    if (m_firstBar >= end)
        return;
    MVScore& score = *m_score;
    // The score's last bar starts from its smallest width, so that it
    // takes only the room its system leaves it.
    if (end == score.barCount) {
        MVBar* last = score.bars[end - 1];
        last->bodyWidth = MVBeatMax(kMVBeatLastBarFloor, score.ComputeMinBarBodyWidth(last));
        score.bLayoutDirty = true;
        score.CommitChange();
    }
    LVector<MVAutoLayoutBeatBar*> beatBars;
    for (uint32_t b = m_firstBar; b < end; ++b) {
        MVBar* bar = score.bars[b];
        auto* beatBar = new (std::nothrow) MVAutoLayoutBeatBar(bar);
        if (!beatBar || !beatBars.Add(beatBar)) {
            delete beatBar;
            continue;
        }
        ComputeBeatLayout(*bar, *beatBar);
        // Widths are only raised here, so a bar already wider than its notes need keeps its width.
        const float needed = beatBar->minWidth + beatBar->addedRoom;
        if (bar->bodyWidth < needed) {
            bar->bodyWidth = needed;
            score.bLayoutDirty = true;
        }
    }
    // The systems and the extra width of each system's last bar.
    score.bLayoutDirty = true;
    // Must come between the two passes: the loop below reads bodyWidth, extraWidth and system,
    // which depend on the widths set above.
    score.CommitChange();
    for (MVAutoLayoutBeatBar* beatBar : beatBars) {
        MVBar* bar = beatBar->bar;
        const float b = bar->bodyWidth;
        const float e = bar->extraWidth;
        // True when the bar got more than its notes need. With a minimum of 6, added room of 1, a
        // body of 7 and 2 extra, 9 is more than 7, so the notes are spread again over the full 9.
        const bool stretched = b + e > beatBar->minWidth + beatBar->addedRoom;
        if (stretched)
            RecomputeBeatNoteLayout(*beatBar);
        SetBeatNotePosition(beatBar->beats, stretched);
        const bool lastInSystem =
            bar->index + 1 >= score.barCount || score.bars[bar->index + 1]->system != bar->system;
        if (lastInSystem && bar->system) {
            // The extra width becomes part of the body and is then zeroed, or it would count
            // twice: 7 and 2 become 9 and 0.
            bar->bodyWidth = b + e;
            bar->extraWidth = 0;
        }
        // Whatever else the bar holds stays inside it.
        score.SetBarBodyWidth(bar, bar->bodyWidth);
        score.bLayoutDirty = true;
    }
    MVBeatFreeBars(beatBars);
}

void MVAutoLayoutBeatCommand::ComputeBeatLayout(MVBar& bar, MVAutoLayoutBeatBar& beatBar) const
{
    const float m = m_score->ComputeMinBarBodyWidth(&bar);
    float added = 0;
    // When no grid can be formed or memory runs out, the beat list is empty and the added room
    // stays 0, so the bar gets its minimum width and no note is placed from beats.
    if (ComputeBeatNoteLayout(bar, m - kMVBeatMargin, beatBar.beats))
        AdjustBeatNotePosition(beatBar.beats, added);
    beatBar.minWidth = m;
    beatBar.addedRoom = added;
}

bool MVAutoLayoutBeatCommand::ComputeGrid(const MVBar& bar, float& shortest, float& slots, float& unit) const
{
    // A beat unit of 0 or finer than the score's time cannot divide the
    // bar; neither can a shortest time of 0.
    const uint32_t beatUnit = bar.timeSignature.beatUnit;
    if (beatUnit == 0 || beatUnit > kMVBeatLargestUnit)
        return false;
    const float t = m_score->GetMinimumNoteTime(&bar);
    // Written as a negation so that NaN is refused along with 0 and negative times.
    if (!(t > 0) || !std::isfinite(t))
        return false;
    const float total = m_score->GetMaxMeasureTime(bar);
    // The number of shortest notes that fill the bar: a whole note's time with an eighth as the
    // shortest gives 8 slots. The test below raises 0 or NaN to one slot, since callers divide by
    // it.
    float s = std::round(total / t);
    if (!(s >= 2))
        s = 1;
    shortest = t;
    slots = s;
    // The time of one beat, which turns score time into beats: for a beat unit of 4 it is a
    // quarter of a whole note's time.
    unit = static_cast<float>(kMVWholeNoteTime) / static_cast<float>(beatUnit);
    return true;
}

bool MVAutoLayoutBeatCommand::ComputeBeatNoteLayout(MVBar& bar, float width, LList<MVAutoLayoutBeat>& beats) const
{
    float t = 0, slots = 1, unit = 0;
    if (!ComputeGrid(bar, t, slots, unit))
        return false;
    const float slot = width / slots;
    for (uint32_t s = 0; s < m_score->staveCount; ++s) {
        MVCell* cell = bar.GetCell(s);
        if (!cell)
            continue;
        for (MVVoice& voice : cell->voices) {
            if (!voice.notes.GetHead())
                continue;
            const bool lone = MVBeatLoneBarRest(voice);
            float x = kMVBeatMargin;
            float gap = 0;
            float time = 0;
            MVNote* previous = nullptr;
            for (MVNote* note = voice.notes.GetHead(); note; note = static_cast<MVNote*>(note->next)) {
                MVAutoLayoutBeat* beat = MVBeatAt(beats, time / unit);
                auto* beatNote = beat ? new (std::nothrow) MVAutoLayoutBeatNote(note) : nullptr;
                if (!beatNote) {
                    // A half-built list would place some notes and leave others, so it is dropped
                    // whole.
                    beats.Clear();
                    return false;
                }
                beatNote->previous = previous;
                // The grid distance from the previous note of the same voice, 0 for the first.
                // AdjustBeatNotePosition compares it with the room the pair needs.
                beatNote->gap = gap;
                if (lone) {
                    beatNote->kind = MVAutoLayoutBeatNote::kLoneBarRest;
                    beatNote->x = width * 0.5f;
                } else {
                    beatNote->x = x;
                }
                beat->notes.AddTail(beatNote);
                const float d = m_score->ComputeNoteDuration(note);
                // A note takes width in proportion to its time: with an eighth as the shortest
                // note and slots 0.5 wide, a quarter advances x by 1.0.
                const float increment = d / t * slot;
                x += increment;
                gap = increment;
                time += d;
                previous = note;
            }
        }
    }
    return true;
}

// Moves notes right where the grid leaves too little room and sums the moves in added, by which
// the bar must grow. The first beat moves by its largest lead space; a later beat takes everything
// after it along, so notes that start together stay aligned.
void MVAutoLayoutBeatCommand::AdjustBeatNotePosition(LList<MVAutoLayoutBeat>& beats, float& added)
{
    MVAutoLayoutBeat* first = beats.GetHead();
    if (!first)
        return;
    float r = 0;
    for (MVAutoLayoutBeatNote* n = first->notes.GetHead(); n; n = n->next) {
        if (n->kind == MVAutoLayoutBeatNote::kLoneBarRest)
            n->offset = 0;
        else if (n->note)
            r = MVBeatMax(r, n->note->GetLeadSpace());
    }
    if (r > 0) {
        for (MVAutoLayoutBeatNote* n = first->notes.GetHead(); n; n = n->next) {
            // A lone whole rest stays centred. It starts at time 0 and so sits in the first beat,
            // which is why the shifts of later beats need no such check.
            if (n->kind == MVAutoLayoutBeatNote::kLoneBarRest) {
                n->offset = 0;
                continue;
            }
            n->x += r;
            n->offset += r;
        }
        MVBeatShiftFrom(first->next, r);
        added += r;
    }
    for (MVAutoLayoutBeat* beat = first->next; beat; beat = beat->next)
        for (MVAutoLayoutBeatNote* n = beat->notes.GetHead(); n; n = n->next) {
            const float room = GetMinNoteGap(*n) - n->gap;
            if (!(room > 0))
                continue;
            // The move widens the gap of the whole beat, so the next note adds just what is still
            // missing. With gaps of 0.8 and needs of 1.0 and 1.2, the first note adds 0.2 and the
            // second another 0.2, not 0.4.
            for (MVAutoLayoutBeatNote* other = beat->notes.GetHead(); other; other = other->next)
                other->gap += room;
            MVBeatShiftFrom(beat, room);
            added += room;
        }
}

float MVAutoLayoutBeatCommand::GetMinNoteGap(const MVAutoLayoutBeatNote& beatNote)
{
    const MVNote* note = beatNote.note;
    if (!note)
        return 0;
    // In front of the heads: grace notes, a slide in, an arpeggio and
    // accidentals.
    float room = note->GetLeadSpace();
    if (!note->IsRest() && note->HasBacksidePitch())
        room += kMVBeatHeadRoom;
    if (const MVNote* previous = beatNote.previous) {
        // A plain note after an undotted, flagged eighth without slides needs 0.425 + 0.325 =
        // 0.75. A flag and a far-side head on the previous note share one head room.
        room += previous->GetDotsSpace() + previous->GetSlideOutSpace() + kMVBeatNoteGap;
        if (!previous->IsRest() && (MVBeatHasFlag(*previous) || previous->HasBacksidePitch()))
            room += kMVBeatHeadRoom;
    }
    return room;
}

void MVAutoLayoutBeatCommand::RecomputeBeatNoteLayout(MVAutoLayoutBeatBar& beatBar) const
{
    MVBar& bar = *beatBar.bar;
    float t = 0, slots = 1, unit = 0;
    if (!ComputeGrid(bar, t, slots, unit))
        return;
    const float room = bar.bodyWidth + bar.extraWidth;
    // The room already added comes back through the offsets, so it is taken out before dividing,
    // as are both margins. A room of 9 with 1 added leaves 9 - 1.8 = 7.2, or 0.9 for each of 8
    // slots. The floor of 0 keeps notes from running backwards.
    const float slot = MVBeatMax(0, room - (beatBar.addedRoom + 2 * kMVBeatMargin)) / slots;
    for (uint32_t s = 0; s < m_score->staveCount; ++s) {
        MVCell* cell = bar.GetCell(s);
        if (!cell)
            continue;
        for (MVVoice& voice : cell->voices) {
            float x = kMVBeatMargin;
            float time = 0;
            for (MVNote* note = voice.notes.GetHead(); note; note = static_cast<MVNote*>(note->next)) {
                // The time is summed just as in the first pass, so the onset finds the beat made
                // there. A note without an entry is skipped but still advances x and time.
                if (MVAutoLayoutBeatNote* beatNote = MVBeatNoteOf(beatBar.beats, time / unit, note)) {
                    if (beatNote->kind == MVAutoLayoutBeatNote::kLoneBarRest) {
                        beatNote->x = room * 0.5f;
                        beatNote->offset = 0;
                    } else {
                        // Replaces the shifted position by the bare grid position; the offset is
                        // kept for SetBeatNotePosition to add.
                        beatNote->x = x;
                    }
                }
                const float d = m_score->ComputeNoteDuration(note);
                x += d / t * slot;
                time += d;
            }
        }
    }
}

void MVAutoLayoutBeatCommand::SetBeatNotePosition(LList<MVAutoLayoutBeat>& beats, bool withOffset)
{
    for (MVAutoLayoutBeat* beat = beats.GetHead(); beat; beat = beat->next)
        for (MVAutoLayoutBeatNote* n = beat->notes.GetHead(); n; n = n->next)
            m_score->SetNotePosition(n->note, withOffset ? n->x + n->offset : n->x);
}

// --- Chord layout command -------------------------------------------------------------------

MVLayoutChordsCommand::MVLayoutChordsCommand(MVScore& score, LList<ChordBinding>& list) : m_score(&score)
{
    // Moves the pairs out of the caller's list, which ends up empty. Detaching is what ends the
    // loop, and adding at the head reverses their order.
    while (ChordBinding* pair = list.GetHead()) {
        LListIterator<ChordBinding> it(pair);
        list.Detach(it);
        m_bindings.AddHead(pair);
    }
}

MVCommand* MVLayoutChordsExecution(MVScore& score, LList<MVLayoutChordsCommand::ChordBinding>& list)
{
    if (list.IsEmpty())
        return nullptr;
    // If the allocation fails the constructor does not run, so the caller's list is still full.
    return new (std::nothrow) MVLayoutChordsCommand(score, list);
}

void MVLayoutChordsCommand::Flip()
{
    for (ChordBinding* pair = m_bindings.GetHead(); pair; pair = pair->next) {
        MVChord* chord = pair->first;
        if (!chord)
            continue;
        // A copy is needed because the next line overwrites the held binding with the chord's
        // current one. Of the held values, x, y, xOffset and note go into the chord; its other
        // binding fields are left alone.
        const MVCellBinding held = pair->second;
        pair->second = chord->binding;
        chord->binding.x = held.x;
        chord->binding.y = held.y;
        chord->binding.xOffset = held.xOffset;
        chord->binding.note = held.note;
        MVCommandDirtyInBar(chord->link, chord->GetCell() ? chord->GetCell()->bar : nullptr);
    }
}
