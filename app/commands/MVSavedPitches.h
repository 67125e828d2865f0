#pragma once

#include "app/model/MVPitch.h"
#include "app/model/MVScoreElements.h"
#include "library/core/LVector.h"

class MVCell;

// The written pitches of a passage, put back exactly where a change there
// and its inverse would not give them back (steps clamped at the range,
// accidentals respelled away).
struct MVSavedPitch {
    MVPitch* pitch = nullptr;
    uint32_t step = 0;
    MVAccidentalType accidental = MVAccidentalNone;
    MVAccidentalType preferred = MVAccidentalNone;
    // A chord symbol's name and chart instead of a pitch.
    MVChord* chord = nullptr;
    MVChordInfo chordInfo;
};

// Appends every pitch of the cell's notes and grace notes, and its chord
// symbols.
void MVSavePitches(MVCell* cell, LVector<MVSavedPitch>& out);
// Puts the saved spellings back and empties the list.
void MVRestorePitches(LVector<MVSavedPitch>& saved);
