/*
 * Answers questions about notes, marks, keys and clefs by walking a score's bars, cells and
 * voices. The tests for empty staves rest on two local helpers, one asking whether a single cell
 * is in use and one following a stave to the end of the score. The searches for a note around a
 * horizontal position share a walker that adds up note durations as it goes. Elements find their
 * score by climbing from cell to bar, system and page, and a missing link ends the climb with null
 * instead of a failure.
 */
#include "app/model/MVScoreQueries.h"

#include "app/model/MVScore.h"

namespace {

// With soundingOnly a note counts once one of its pitches has a velocity other than 0, so a note
// without pitches does not make the cell used. Without it the first note of either kind settles
// the answer.
bool MVScoreQueriesCellInUse(const MVCell& cell, bool soundingOnly, bool ignoreMarks)
{
    for (const MVVoice& v : cell.voices)
        for (const MVNote* n = v.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next)) {
            if (!soundingOnly)
                return true;
            for (const MVPitch* p : n->pitches)
                if (p->velocity != 0)
                    return true;
        }
    // Marks are judged even under soundingOnly; ignoreMarks alone leaves them out.
    return !ignoreMarks && cell.HasAttachment();
}

// Looks at notes alone, from firstBar to the end of the score: a cell with marks but no notes
// still counts as empty, and so does a bar that has no cell for the stave.
bool MVScoreQueriesStaveFrom(const MVScore& score, uint32_t firstBar, uint32_t stave)
{
    for (uint32_t b = firstBar; b < score.barCount; ++b) {
        const MVCell* cell = score.bars[b]->GetCell(stave);
        if (!cell)
            continue;
        for (const MVVoice& v : cell->voices)
            if (!v.notes.IsEmpty())
                return false;
    }
    return true;
}

// Fine-time end of every note of a voice walked in order.
template <class F>
void MVScoreQueriesWalkEnds(const MVVoice& voice, F visit)
{
    uint32_t end = 0;
    for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next)) {
        const int32_t d = MVComputeNoteDuration(n);
        // A negative duration adds nothing, so the unsigned sum cannot be pulled back: durations
        // 480, -1 and 240 give the ends 480, 480 and 720.
        end += d > 0 ? static_cast<uint32_t>(d) : 0;
        if (!visit(n, end))
            return;
    }
}

} // namespace

bool MVCell::HasAttachment() const
{
    const MVCellRangeMarks& marks = Marks();
    return !cellTexts.IsEmpty() || !dynamics.IsEmpty() || !chords.IsEmpty() || !marks.hairpins.IsEmpty() ||
           !marks.octaveMarks.IsEmpty() || !marks.pedalLines.IsEmpty() || !marks.guitarLines.IsEmpty() ||
           !marks.vibratos.IsEmpty();
}

// Takes from each voice the last note left of x that has a follower at or right of x, and returns
// the one that ends first; time receives that end. With candidates ending at 480 and 960 the first
// wins. A voice lying wholly before x offers no candidate, and if none does, the result is null
// and time is kMVIndexNone.
MVNote* MVCell::FindNoteBefore(float x, uint32_t& time) const
{
    MVNote* best = nullptr;
    uint32_t bestTime = kMVIndexNone;
    for (const MVVoice& voice : voices) {
        const MVNote* first = voice.notes.GetHead();
        // One voice that starts at or after x settles the whole search with null and time 0,
        // whatever the voices before it offered.
        if (first && first->position >= x - kMVTolerance) {
            time = 0;
            return nullptr;
        }
        const MVNote* previous = nullptr;
        uint32_t previousEnd = 0;
        MVScoreQueriesWalkEnds(voice, [&](const MVNote* n, uint32_t end) {
            if (previous && n->position >= x - kMVTolerance) {
                if (previousEnd < bestTime) {
                    best = const_cast<MVNote*>(previous);
                    bestTime = previousEnd;
                }
                return false;
            }
            previous = n;
            previousEnd = end;
            return true;
        });
    }
    time = bestTime;
    return best;
}

// From each voice comes the first note that stands at or right of x and also ends after time; the
// earliest end wins, and on a tie the earlier voice keeps its note.
MVNote* MVCell::FindNoteAfter(float x, uint32_t time) const
{
    MVNote* best = nullptr;
    uint32_t bestEnd = kMVIndexNone;
    for (const MVVoice& voice : voices)
        MVScoreQueriesWalkEnds(voice, [&](const MVNote* n, uint32_t end) {
            if (end > time && n->position >= x - kMVTolerance) {
                if (!best || end < bestEnd) {
                    best = const_cast<MVNote*>(n);
                    bestEnd = end;
                }
                return false;
            }
            return true;
        });
    return best;
}

bool MVBar::HasSameKeySignature(MVKeyType key) const
{
    const MVScore* score = system && system->page ? system->page->score : nullptr;
    for (uint32_t i = 0; i < cellCount; ++i) {
        const MVCell* cell = cells[i];
        if (!cell)
            continue;
        // The score's stave at this column is preferred; the cell's own link serves when the bar
        // is not yet tied to a score.
        const MVStave* stave = score && i < score->staveCount ? score->staves[i] : cell->stave;
        // Percussion staves are passed over, so their stored key cannot make the bar differ.
        if (stave && stave->staffType == MVStaffTypePercussion)
            continue;
        if (cell->key != key)
            return false;
    }
    return true;
}

// The cell's column is found by comparing pointers in its bar. A cell outside a bar, or in a bar
// without a valid index, counts as empty.
bool MVScore::IsEmptyStaffFromCell(const MVCell& cell) const
{
    const MVBar* bar = cell.bar;
    if (!bar || bar->index >= barCount)
        return true;
    for (uint32_t s = 0; s < bar->cellCount; ++s)
        if (bar->cells[s] == &cell)
            return MVScoreQueriesStaveFrom(*this, bar->index, s);
    return true;
}

bool MVScore::IsEmptyFromBar(const MVBar& bar) const
{
    if (bar.index >= barCount)
        return true;
    for (uint32_t s = 0; s < staveCount; ++s)
        if (!MVScoreQueriesStaveFrom(*this, bar.index, s))
            return false;
    return true;
}

bool MVCheckStaveEmptyStatus(const MVScore& score, uint32_t firstBar, uint32_t lastBar, bool* flags,
                             uint32_t firstStave, uint32_t staveCount, bool soundingOnly, bool ignoreMarks)
{
    if (staveCount == 0)
        return true;
    if (score.barCount == 0 || firstStave >= score.staveCount)
        return true;
    const uint32_t last = lastBar < score.barCount ? lastBar : score.barCount - 1;
    // Added in 64 bits, since firstStave plus a very large staveCount would wrap in 32 bits and
    // cut the range short.
    const uint64_t end = static_cast<uint64_t>(firstStave) + staveCount;
    const uint32_t staveEnd = end < score.staveCount ? static_cast<uint32_t>(end) : score.staveCount;
    for (uint32_t b = firstBar; b <= last; ++b) {
        const MVBar* bar = score.bars[b];
        bool anyOpen = false;
        for (uint32_t s = firstStave; s < staveEnd; ++s) {
            // A flag that is already false is not looked at again, but it still makes the final
            // result false.
            if (flags && !flags[s - firstStave])
                continue;
            const MVCell* cell = bar->GetCell(s);
            if (cell && MVScoreQueriesCellInUse(*cell, soundingOnly, ignoreMarks)) {
                if (!flags)
                    return false;
                flags[s - firstStave] = false;
            }
            anyOpen = anyOpen || (flags && flags[s - firstStave]);
        }
        // Once no flag in range is still true, later bars cannot change the outcome.
        if (flags && !anyOpen)
            break;
    }
    if (!flags)
        return true;
    for (uint32_t k = 0; k < staveCount; ++k)
        if (!flags[k])
            return false;
    return true;
}

MVCell* MVGetPreviousCell(const MVScore* score, const MVCell& cell)
{
    const MVBar* bar = cell.bar;
    // The bar must be the very one the score holds at that index, otherwise the index says nothing
    // about its neighbour. The first bar has no previous cell.
    if (!score || !bar || bar->index == 0 || bar->index >= score->barCount || score->bars[bar->index] != bar)
        return nullptr;
    for (uint32_t s = 0; s < bar->cellCount; ++s)
        if (bar->cells[s] == &cell)
            return score->bars[bar->index - 1]->GetCell(s);
    return nullptr;
}

uint32_t MVGetBackwardBar(const MVScore& score, uint32_t barIndex, uint32_t measures, int32_t& remainder)
{
    remainder = 0;
    if (barIndex >= score.barCount)
        return kMVIndexNone;
    if (measures == 0)
        return barIndex;
    int64_t left = measures;
    for (uint32_t b = barIndex; b-- > 0;) {
        // Asking for 3 measures back when the preceding bar is a rest of 4 leaves 3 - 4 = -1: that
        // rest is returned, and the measure meant lies 1 after its start.
        left -= score.bars[b]->GetMeasureCount();
        if (left <= 0) {
            remainder = static_cast<int32_t>(left);
            return b;
        }
    }
    return kMVIndexNone;
}

bool MVIsNoteOnSameStaff(const MVBaseNote& a, const MVBaseNote& b)
{
    const MVCell* ca = a.GetCell();
    const MVCell* cb = b.GetCell();
    if (!ca || !cb)
        return false;
    if (ca == cb)
        return true;
    // Compared by stave index, so notes in different bars can match.
    return ca->stave && cb->stave && ca->stave->index == cb->stave->index;
}

// Both must be real notes with equal dots, neither of a type ordered before the quarter, and on a
// standard stave their stems must point in opposite directions.
bool MVMayShareNoteHeadPosition(const MVBaseNote* a, const MVBaseNote* b)
{
    if (!a || !b || a == b || a->GetNoteClassType() != MVNoteClassNote || b->GetNoteClassType() != MVNoteClassNote)
        return false;
    const MVCell* cell = a->GetCell();
    if (!cell || cell != b->GetCell() || a->GetVoice() == b->GetVoice())
        return false;
    if (a->noteType < MVNoteTypeQuarter || b->noteType < MVNoteTypeQuarter || a->dots != b->dots)
        return false;
    const MVStave* stave = cell->stave;
    const bool numbered = stave && stave->staffType == MVStaffTypeNumbered;
    const MVOrientation sa = numbered ? MVOrientationDown : a->stemOrientation;
    const MVOrientation sb = numbered ? MVOrientationDown : b->stemOrientation;
    return sa != sb && stave && stave->staffType == MVStaffTypeStandard;
}

// Pitches of 60 and 64 average 62 and give treble. An average from 59 to 61, or a cell without
// counted pitches, takes the clef stored in the previous cell, and treble when there is no such
// cell.
MVClefType MVEstimateCellClef(const MVCell& cell, const MVScore* score, unsigned char unused)
{
    (void)unused;
    if (cell.clef == MVClefTablature || cell.clef == MVClefPercussion)
        return cell.clef;
    uint64_t sum = 0;
    uint64_t count = 0;
    for (const MVVoice& v : cell.voices)
        if (!v.notes.IsEmpty())
            sum += MVSumVoicePitchSemitones(v, count);
    if (count) {
        const double average = static_cast<double>(sum) / static_cast<double>(count);
        if (average > 61)
            return MVClefTreble;
        if (average < 59)
            return MVClefBass;
    }
    const MVCell* previous = MVGetPreviousCell(score, cell);
    return previous ? previous->clef : MVClefTreble;
}

MVScore* MVGetScore(const MVSystem* system)
{
    return system && system->page ? system->page->score : nullptr;
}

MVScore* MVGetScore(const MVBar* bar)
{
    return bar ? MVGetScore(bar->system) : nullptr;
}

MVScore* MVGetScore(const MVBaseNote* note)
{
    const MVCell* cell = note ? note->GetCell() : nullptr;
    return cell ? MVGetScore(cell->bar) : nullptr;
}

bool MVBarLineIsInsideSystem(const MVBar* bar)
{
    const MVScore* score = MVGetScore(bar);
    // A bar not yet numbered has no next bar.
    if (!score || bar->index >= score->barCount)
        return false;
    const MVBar* next = score->GetBar(bar->index + 1);
    return next && next->system == bar->system;
}

const MVStave* MVGetStave(const MVBaseNote* note)
{
    const MVCell* cell = note ? note->GetCell() : nullptr;
    return cell ? cell->stave : nullptr;
}
