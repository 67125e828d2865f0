#pragma once

// Beat-based spacing of a run of bars: every note stands where its onset
// time puts it, so that notes starting together line up across voices and
// staves; room is then opened where grace notes, accidentals, arpeggios,
// slides, dots, flags or heads on the far side of the stem need it, and
// bars that became too narrow are widened. And the move of chord symbols
// to computed places.

#include <cstdint>

#include "app/commands/MVCommand.h"
#include "app/layout/MVAutoLayout.h"
#include "app/model/MVLinkedStaves.h"
#include "app/model/MVScoreElements.h"
#include "library/core/LList.h"
#include "library/core/LVector.h"

class MVBar;
class MVChord;
class MVScore;

class MVAutoLayoutBeatCommand : public MVFlipCommand {
public:
    MVAutoLayoutBeatCommand(MVScore& score, uint32_t firstBar, uint32_t barCount);
    ~MVAutoLayoutBeatCommand() override;
    const char* GetName() const override { return "Autolayout bar beats"; }
    // The first call computes the layout; later calls exchange the kept
    // layouts with the bars', without computing again.
    void Flip() override;

    // The passes; public so that one bar's beats can be looked at.
    // Spaces the whole range.
    void ComputeBeatLayout();
    // One bar's beats, its minimum width and the room the collision steps
    // added.
    void ComputeBeatLayout(MVBar& bar, MVAutoLayoutBeatBar& beatBar) const;
    // The beats of the bar spaced over width; false, with no beats, when
    // the bar gives no time grid (no usable beat unit or shortest note).
    bool ComputeBeatNoteLayout(MVBar& bar, float width, LList<MVAutoLayoutBeat>& beats) const;
    // Opens room in front of the first beat and between beats; added
    // grows by the room opened.
    static void AdjustBeatNotePosition(LList<MVAutoLayoutBeat>& beats, float& added);
    // The room a note needs after the start of the note before it.
    static float GetMinNoteGap(const MVAutoLayoutBeatNote& beatNote);
    // Spaces a stretched bar over its body and extra width.
    void RecomputeBeatNoteLayout(MVAutoLayoutBeatBar& beatBar) const;
    // Places every note at its x, plus its offset when withOffset.
    void SetBeatNotePosition(LList<MVAutoLayoutBeat>& beats, bool withOffset);

private:
    // The time grid of a bar: the shortest note t, the slot count and the
    // beat unit u, all score time; false when the bar has none.
    bool ComputeGrid(const MVBar& bar, float& shortest, float& slots, float& unit) const;
    uint32_t GetEndBar() const;

    MVScore* m_score;
    uint32_t m_firstBar;
    uint32_t m_barCount;
    // Owned: the layouts the bars do not have now; empty until the first
    // execution.
    LVector<MVAutoFormatBarData*> m_saved;
};

// Null for an empty range.
MVCommand* MVAutoLayoutBeatExecution(MVScore& score, uint32_t firstBar, uint32_t barCount);

// Chord symbols moved to given bindings; undo moves them back.
class MVLayoutChordsCommand : public MVFlipCommand {
public:
    using ChordBinding = MVPairListable<MVChord*, MVCellBinding>;

    // Takes the pairs out of list.
    MVLayoutChordsCommand(MVScore& score, LList<ChordBinding>& list);
    const char* GetName() const override { return "Layout chords"; }
    void Flip() override;

private:
    MVScore* m_score;
    // The bindings the chords do not have now.
    LList<ChordBinding> m_bindings;
};

// Takes the pairs out of list; null when it holds none.
MVCommand* MVLayoutChordsExecution(MVScore& score, LList<MVLayoutChordsCommand::ChordBinding>& list);
