#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "app/model/MVBar.h"
#include "app/model/MVNoteTime.h"

class MVScore;

// Small value-type walks over the grid of bars x staves x voices x notes x
// pitches, in grid order: bars, then staves, then voices 0-3, then notes
// by position, then pitches low to high. Grace notes are not visited. An
// iterator owns nothing; changing the list it walks invalidates it.

// The notes of one voice; total is the current note's start in the bar.
class MVVoiceNoteIterator {
public:
    MVVoiceNoteIterator() = default;
    explicit MVVoiceNoteIterator(MVVoice* v) : voice(v), note(v ? v->notes.GetHead() : nullptr) {}
    MVNote* Get() const { return note; }
    bool IsValid() const { return note != nullptr; }
    void Next();

    MVVoice* voice = nullptr;
    MVNote* note = nullptr;
    uint32_t total = 0;
};

class MVNotePitchIterator {
public:
    MVNotePitchIterator() = default;
    explicit MVNotePitchIterator(MVNote* n) : note(n) {}
    MVPitch* Get() const { return IsValid() ? note->pitches[index] : nullptr; }
    bool IsValid() const { return note && index < note->pitches.GetCount(); }
    void Next() { ++index; }

    MVNote* note = nullptr;
    uint64_t index = 0;
};

class MVCellVoiceIterator {
public:
    MVCellVoiceIterator() = default;
    explicit MVCellVoiceIterator(MVCell* c) : cell(c) {}
    MVVoice* Get() const { return IsValid() ? &cell->voices[voiceNumber] : nullptr; }
    bool IsValid() const { return cell && voiceNumber < MVCell::kVoiceCount; }
    void Next() { ++voiceNumber; }

    MVCell* cell = nullptr;
    uint32_t voiceNumber = 0;
};

// Every inner element of every element of an outer walk, skipping outer
// elements whose inner range is empty.
template <class Outer, class Inner, class OuterIterator, class InnerIterator>
class MVTwoStepIterator {
public:
    MVTwoStepIterator() = default;
    explicit MVTwoStepIterator(Outer* outer) : m_outer(outer)
    {
        if (m_outer.IsValid())
            m_inner = InnerIterator(m_outer.Get());
        SkipEmpty();
    }
    Inner* Get() const { return m_inner.Get(); }
    bool IsValid() const { return m_outer.IsValid() && m_inner.IsValid(); }
    void Next()
    {
        if (!m_outer.IsValid())
            return;
        m_inner.Next();
        SkipEmpty();
    }

private:
    void SkipEmpty()
    {
        while (m_outer.IsValid() && !m_inner.IsValid()) {
            m_outer.Next();
            if (m_outer.IsValid())
                m_inner = InnerIterator(m_outer.Get());
        }
    }

    OuterIterator m_outer;
    InnerIterator m_inner;
};

using MVVoicePitchIterator = MVTwoStepIterator<MVVoice, MVPitch, MVVoiceNoteIterator, MVNotePitchIterator>;
using MVCellNoteIterator = MVTwoStepIterator<MVCell, MVNote, MVCellVoiceIterator, MVVoiceNoteIterator>;
using MVCellPitchIterator = MVTwoStepIterator<MVCell, MVPitch, MVCellVoiceIterator, MVVoicePitchIterator>;

// The (bar, stave) slots of a score: stave indices below the score's stave
// count, a missing cell standing as null. Const selects the pointer kinds.
template <bool Const>
class MVScoreCellIteratorT {
public:
    using Score = std::conditional_t<Const, const MVScore, MVScore>;
    using Bar = std::conditional_t<Const, const MVBar, MVBar>;
    using Cell = std::conditional_t<Const, const MVCell, MVCell>;

    MVScoreCellIteratorT() = default;
    explicit MVScoreCellIteratorT(Score& s);
    // Null for a missing cell; check IsValid for the end.
    Cell* Get() const { return bar && staveIndex < bar->cellCount ? bar->cells[staveIndex] : nullptr; }
    bool IsValid() const { return bar != nullptr; }
    void Next()
    {
        if (!bar)
            return;
        ++staveIndex;
        SkipEmptyBars();
    }
    // Past the last stave of a bar, on to stave 0 of the next bar.
    void SkipEmptyBars();

    Score* score = nullptr;
    uint32_t barIndex = 0;
    Bar* bar = nullptr;
    uint32_t staveIndex = 0;
    uint32_t staveCount = 0;
};

using MVScoreCellIterator = MVScoreCellIteratorT<false>;
class MVScoreBarConstIterator;
class MVBarCellConstIterator;
template <class Outer, class Inner, class OuterIterator, class InnerIterator>
class MVTwoStepConstIterator;
// Declared here as the specialisation the grid walk uses.
template <>
class MVTwoStepConstIterator<MVScore, MVCell, MVScoreBarConstIterator, MVBarCellConstIterator>
    : public MVScoreCellIteratorT<true> {
public:
    using MVScoreCellIteratorT<true>::MVScoreCellIteratorT;
};
using MVScoreCellConstIterator =
    MVTwoStepConstIterator<MVScore, MVCell, MVScoreBarConstIterator, MVBarCellConstIterator>;

// Every voice of every present cell.
template <bool Const>
class MVScoreVoiceIteratorT {
public:
    using Score = std::conditional_t<Const, const MVScore, MVScore>;
    using Cell = std::conditional_t<Const, const MVCell, MVCell>;
    using Voice = std::conditional_t<Const, const MVVoice, MVVoice>;

    MVScoreVoiceIteratorT() = default;
    explicit MVScoreVoiceIteratorT(Score& s) : cells(s), cell(cells.Get()) { SkipEmptyCells(); }
    Voice* Get() const { return IsValid() ? &cell->voices[voiceNumber] : nullptr; }
    bool IsValid() const { return cells.IsValid() && cell && voiceNumber < MVCell::kVoiceCount; }
    void Next()
    {
        if (!cells.IsValid())
            return;
        ++voiceNumber;
        SkipEmptyCells();
    }
    // While the cell is missing or its voices are done, the next slot.
    void SkipEmptyCells()
    {
        while (cells.IsValid() && (!cell || voiceNumber >= MVCell::kVoiceCount)) {
            cells.Next();
            cell = cells.Get();
            voiceNumber = 0;
        }
    }

    std::conditional_t<Const, MVScoreCellConstIterator, MVScoreCellIterator> cells;
    Cell* cell = nullptr;
    uint32_t voiceNumber = 0;
};

using MVScoreVoiceIterator = MVScoreVoiceIteratorT<false>;
using MVScoreVoiceConstIterator = MVScoreVoiceIteratorT<true>;

// Every note of the score in grid order; total is the current note's start
// in its bar.
template <bool Const>
class MVScoreNoteIteratorT {
public:
    using Score = std::conditional_t<Const, const MVScore, MVScore>;
    using Note = std::conditional_t<Const, const MVNote, MVNote>;

    MVScoreNoteIteratorT() = default;
    explicit MVScoreNoteIteratorT(Score& s) { Reset(s); }
    void Reset(Score& s)
    {
        voices = decltype(voices)(s);
        StartVoice();
        SkipEmptyVoices();
    }
    Note* Get() const { return note; }
    bool IsValid() const { return note != nullptr; }
    // On to the current note's next, then past empty voices.
    void Next()
    {
        if (!note)
            return;
        total += static_cast<uint32_t>(std::lround(MVComputeActualNoteTimeFloat(note)));
        note = static_cast<Note*>(note->next);
        SkipEmptyVoices();
    }
    // With no current note, on to the first note of the next voice with
    // notes.
    void SkipEmptyVoices()
    {
        while (!note && voices.IsValid()) {
            voices.Next();
            StartVoice();
        }
    }

    MVScoreVoiceIteratorT<Const> voices;
    Note* note = nullptr;
    uint32_t total = 0;

private:
    void StartVoice()
    {
        note = voices.IsValid() ? voices.Get()->notes.GetHead() : nullptr;
        total = 0;
    }
};

using MVScoreNoteIterator = MVScoreNoteIteratorT<false>;
using MVScoreNoteConstIterator = MVScoreNoteIteratorT<true>;

// The notes of one stave and voice number across bar lines.
template <bool Const>
class MVScoreNoteVoiceIteratorT {
public:
    using Score = std::conditional_t<Const, const MVScore, MVScore>;
    using Note = std::conditional_t<Const, const MVNote, MVNote>;
    using Voice = std::conditional_t<Const, const MVVoice, MVVoice>;

    MVScoreNoteVoiceIteratorT() = default;
    // Without a score it is found through the note's bar, system and page.
    MVScoreNoteVoiceIteratorT(Note& n, Score* s) : score(s) { Reset(n); }
    void Reset(Note& n);
    Note* Get() const { return note; }
    bool IsValid() const { return note != nullptr; }
    void Next();
    void Prev();

    uint32_t barIndex = kMVIndexNone;
    uint32_t staveIndex = kMVIndexNone;
    uint32_t voiceNumber = 0;
    Voice* voice = nullptr;
    Note* note = nullptr;
    Score* score = nullptr;
};

using MVScoreNoteVoiceIterator = MVScoreNoteVoiceIteratorT<false>;
using MVScoreNoteVoiceConstIterator = MVScoreNoteVoiceIteratorT<true>;

// Defined with the score's walks.
extern template class MVScoreCellIteratorT<false>;
extern template class MVScoreCellIteratorT<true>;
extern template class MVScoreNoteVoiceIteratorT<false>;
extern template class MVScoreNoteVoiceIteratorT<true>;

// The first note of the voice in the bar or the first later bar where it
// has notes.
MVNote* MVFindFirstNote(MVScore& score, uint32_t barIndex, uint32_t staveIndex, uint32_t voiceNumber);
// The last note of the voice in the nearest earlier bar where it has notes.
MVNote* MVFindBackwardFirstNote(MVScore& score, uint32_t barIndex, uint32_t staveIndex, uint32_t voiceNumber);
