/*
 * Steps through a score's notes and slots and looks up the nearest note of a voice in either
 * direction. The walk along one stave and voice follows the note list inside a bar, and when that
 * list runs out it takes the same stave and voice number in the neighbouring bar. Walks end by
 * setting their current note or bar to null, which is what their IsValid tests.
 */
#include "app/model/MVScoreIterator.h"

#include <cmath>

#include "app/model/MVScore.h"

void MVVoiceNoteIterator::Next()
{
    if (!voice || !note)
        return;
    // Must run before note moves on. Each length is rounded before it is added, so three notes of
    // 85.33 give 255, not 256; MVScoreNoteIteratorT adds up the same way.
    total += static_cast<uint32_t>(std::lround(MVComputeActualNoteTimeFloat(note)));
    note = static_cast<MVNote*>(note->next);
}

template <bool Const>
MVScoreCellIteratorT<Const>::MVScoreCellIteratorT(Score& s) : score(&s), staveCount(s.staveCount)
{
    // With no staves or no bars, bar stays null and the walk is over before bars[0] is read.
    if (staveCount == 0 || s.barCount == 0)
        return;
    bar = s.bars[0];
    SkipEmptyBars();
}

template <bool Const>
void MVScoreCellIteratorT<Const>::SkipEmptyBars()
{
    // With 2 staves, reaching staveIndex 2 in bar 0 moves to bar 1, stave 0; after the last bar,
    // bar becomes null.
    while (bar && staveIndex >= staveCount) {
        ++barIndex;
        staveIndex = 0;
        bar = barIndex < score->barCount ? score->bars[barIndex] : nullptr;
    }
}

namespace {

// The stave index of a cell, kMVIndexNone when the cell has none.
uint32_t MVScoreIteratorStaveOf(const MVCell& cell)
{
    // The stave's own index wins; otherwise the cell's position in its bar serves.
    if (cell.stave && cell.stave->index != kMVIndexNone)
        return cell.stave->index;
    if (const MVBar* bar = cell.bar)
        for (uint32_t i = 0; i < bar->cellCount; ++i)
            if (bar->cells[i] == &cell)
                return i;
    return kMVIndexNone;
}

template <class Score>
auto MVScoreIteratorVoiceAt(Score& score, uint32_t bar, uint32_t stave, uint32_t number)
    -> decltype(&score.GetCell(bar, stave)->voices[0])
{
    // The number is checked first because it indexes the voices array directly.
    auto* cell = number < MVCell::kVoiceCount ? score.GetCell(bar, stave) : nullptr;
    return cell ? &cell->voices[number] : nullptr;
}

} // namespace

template <bool Const>
void MVScoreNoteVoiceIteratorT<Const>::Reset(Note& n)
{
    note = &n;
    voice = n.voice;
    const MVCell* cell = voice ? voice->cell : nullptr;
    voiceNumber = voice ? voice->index : 0;
    staveIndex = cell ? MVScoreIteratorStaveOf(*cell) : kMVIndexNone;
    barIndex = cell && cell->bar ? cell->bar->index : kMVIndexNone;
    // A score that is already set is kept.
    if (!score && cell && cell->bar && cell->bar->system && cell->bar->system->page)
        score = cell->bar->system->page->score;
}

template <bool Const>
void MVScoreNoteVoiceIteratorT<Const>::Next()
{
    if (!note)
        return;
    if (note->next) {
        note = static_cast<Note*>(note->next);
        return;
    }
    // Cleared first, so that every return below without a new note ends the walk.
    note = nullptr;
    if (!score || voiceNumber >= MVCell::kVoiceCount || barIndex == kMVIndexNone)
        return;
    while (++barIndex < score->barCount) {
        voice = MVScoreIteratorVoiceAt(*score, barIndex, staveIndex, voiceNumber);
        // A missing cell ends the walk, while an empty voice is only stepped over.
        if (!voice)
            return;
        if ((note = voice->notes.GetHead()))
            return;
    }
}

template <bool Const>
void MVScoreNoteVoiceIteratorT<Const>::Prev()
{
    if (!note)
        return;
    // Looks for the predecessor from the head of the list, so a step back costs time in proportion
    // to the note's position.
    if (voice && voice->notes.GetHead() != note) {
        Note* previous = voice->notes.GetHead();
        while (previous && previous->next != note)
            previous = static_cast<Note*>(previous->next);
        note = previous;
        return;
    }
    note = nullptr;
    if (!score || voiceNumber >= MVCell::kVoiceCount || barIndex == kMVIndexNone)
        return;
    // From bar 2 this visits 1, then 0. When it runs out barIndex has wrapped round, but note is
    // null, so Next and Prev return at once.
    while (barIndex-- > 0) {
        voice = MVScoreIteratorVoiceAt(*score, barIndex, staveIndex, voiceNumber);
        if (!voice)
            return;
        if (Note* last = voice->notes.GetHead()) {
            while (last->next)
                last = static_cast<Note*>(last->next);
            note = last;
            return;
        }
    }
}

// The header declares these extern, so other files link to the bodies instantiated here.
template class MVScoreCellIteratorT<false>;
template class MVScoreCellIteratorT<true>;
template class MVScoreNoteVoiceIteratorT<false>;
template class MVScoreNoteVoiceIteratorT<true>;

MVNote* MVFindFirstNote(MVScore& score, uint32_t barIndex, uint32_t staveIndex, uint32_t voiceNumber)
{
    if (voiceNumber >= MVCell::kVoiceCount)
        return nullptr;
    for (uint32_t b = barIndex; b < score.barCount; ++b) {
        MVCell* cell = score.GetCell(b, staveIndex);
        if (cell && !cell->voices[voiceNumber].notes.IsEmpty())
            return cell->voices[voiceNumber].notes.GetHead();
    }
    return nullptr;
}

MVNote* MVFindBackwardFirstNote(MVScore& score, uint32_t barIndex, uint32_t staveIndex, uint32_t voiceNumber)
{
    if (voiceNumber >= MVCell::kVoiceCount || barIndex == 0 || barIndex >= score.barCount)
        return nullptr;
    // The given bar is left out: from bar 3 the search visits 2, 1 and 0, passing over missing
    // cells.
    for (uint32_t b = barIndex; b-- > 0;) {
        MVCell* cell = score.GetCell(b, staveIndex);
        MVNote* last = cell ? cell->voices[voiceNumber].notes.GetHead() : nullptr;
        if (last) {
            while (last->next)
                last = static_cast<MVNote*>(last->next);
            return last;
        }
    }
    return nullptr;
}
