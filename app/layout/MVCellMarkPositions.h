#pragma once

// Cell mark positions: snapshots of a cell's bar positions, restored
// exactly on undo, and positions of free marks relative to the notes
// around them, applied again once the notes have been re-spaced. Bar
// positions are stave heights from the start of the bar's body.

#include "app/model/MVScoreElements.h"
#include "library/core/LVector.h"

class MVNote;

// Where a range mark's points stand in one cell: zero for a point that is
// not in the cell.
struct MVRangeMarkLayout {
    // The mark the positions were taken from; never read through.
    const void* mark = nullptr;
    float startX = 0;
    float startXOffset = 0;
    float endX = 0;
    float endXOffset = 0;
};

// Everything placed in one cell, in list order. Each position list has
// beside it the notes or marks it was taken from, so that a list whose
// order changed since gets its positions back on the right items; they
// are compared, never read through.
struct MVCellLayout {
    static constexpr unsigned kVoiceCount = 4;

    LVector<float> notes[kVoiceCount];
    LVector<const void*> noteItems[kVoiceCount];
    LVector<float> cellTexts;
    LVector<const void*> cellTextItems;
    LVector<float> dynamics;
    LVector<const void*> dynamicsItems;
    LVector<float> chords;
    LVector<const void*> chordItems;
    // Only in the cell of the first stave: the bar's tempo marks.
    LVector<float> tempoMarks;
    LVector<const void*> tempoMarkItems;
    // The range marks registered in the cell.
    LVector<MVRangeMarkLayout> hairpins;
    LVector<MVRangeMarkLayout> octaveMarks;
    LVector<MVRangeMarkLayout> pedalLines;
    LVector<MVRangeMarkLayout> guitarLines;
    LVector<MVRangeMarkLayout> vibratos;
};

// A place between two notes of a cell. The notes are not owned and must
// outlive the record: it is applied right after the notes were re-spaced.
struct MVRelativePosition {
    MVNote* before = nullptr;
    MVNote* after = nullptr;
    // The place as a fraction of the way from before to after.
    float ratioToAfter = 0.5f;
    // The same towards the note that follows before in its own voice.
    float ratioToNext = 0.5f;
};

struct MVCellMarkRelativePosition {
    MVRelativePosition position;
    MVCellMark* mark = nullptr;
};

// A range mark's start and end relative to their notes; either may be
// missing (a point in another cell, or one bound to a note).
template <class T>
struct MVRangeMarkRelativePosition {
    MVRangeMarkRelativePosition() = default;
    MVRangeMarkRelativePosition(const MVRangeMarkRelativePosition& other) { *this = other; }
    MVRangeMarkRelativePosition& operator=(const MVRangeMarkRelativePosition& other)
    {
        if (this != &other) {
            mark = other.mark;
            Copy(start, other.start);
            Copy(end, other.end);
        }
        return *this;
    }
    ~MVRangeMarkRelativePosition()
    {
        delete start;
        delete end;
    }

    T* mark = nullptr;
    MVRelativePosition* start = nullptr;
    MVRelativePosition* end = nullptr;

private:
    static void Copy(MVRelativePosition*& to, const MVRelativePosition* from)
    {
        if (!from) {
            delete to;
            to = nullptr;
        } else if (to) {
            *to = *from;
        } else {
            to = new (std::nothrow) MVRelativePosition(*from);
        }
    }
};

struct MVCellMarkRelativeLayout {
    LVector<MVCellMarkRelativePosition> cellTexts;
    LVector<MVCellMarkRelativePosition> dynamics;
    LVector<MVCellMarkRelativePosition> chords;
    LVector<MVCellMarkRelativePosition> tempoMarks;
    LVector<MVRangeMarkRelativePosition<MVHairpin>> hairpins;
    LVector<MVRangeMarkRelativePosition<MVOctaveMark>> octaveMarks;
    LVector<MVRangeMarkRelativePosition<MVPedalLine>> pedalLines;
    LVector<MVRangeMarkRelativePosition<MVGuitarLine>> guitarLines;
    LVector<MVRangeMarkRelativePosition<MVVibrato>> vibratos;
};
