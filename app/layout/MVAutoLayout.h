#pragma once

#include <cstdint>

#include "app/model/MVScoreTypes.h"
#include "library/core/LList.h"
#include "library/core/LVector.h"

class MVBar;
struct MVCellLayout;
class MVNote;
class MVScore;

// The records the formatting commands keep of notes and bars, so that an
// automatic re-spacing can be put back exactly.

// A note with its nominal duration and a value of the caller's (how much
// of it has been placed already).
struct MVAutoFormatNote {
    L_SMALL_OBJECT_ALLOCATION

    MVAutoFormatNote() = default;
    MVAutoFormatNote(MVNote* n, int32_t value);

    MVAutoFormatNote* next = nullptr;
    MVNote* note = nullptr;
    int32_t nominalTime = 0;
    int32_t value = 0;
};

// A bar with its body width, end bar line and one captured cell layout per
// stave, so that its spacing can be restored.
struct MVAutoFormatBarData {
    L_SMALL_OBJECT_ALLOCATION

    explicit MVAutoFormatBarData(MVBar* b);
    MVAutoFormatBarData(const MVAutoFormatBarData&) = delete;
    MVAutoFormatBarData& operator=(const MVAutoFormatBarData&) = delete;
    ~MVAutoFormatBarData() { FreeLayout(); }

    // Captures every cell of a laid-out bar, freeing an earlier capture;
    // a bar without a system keeps none.
    void SaveLayout(const MVScore& score);
    void FreeLayout();

    MVAutoFormatBarData* next = nullptr;
    MVBar* bar = nullptr;
    float bodyWidth = 0;
    // The system's room the layout gave the bar: a layout that converges on
    // the old systems keeps it.
    float extraWidth = 0;
    MVBarLineType endBarLine = MVBarLineStandard;
    // One per stave; layoutCount of them.
    MVCellLayout* layouts = nullptr;
    uint32_t layoutCount = 0;
};

// One beat of a bar and the notes that start on it.
struct MVAutoLayoutBeatNote {
    L_SMALL_OBJECT_ALLOCATION

    // The kinds of beat note.
    static constexpr int32_t kPlain = 0;
    static constexpr int32_t kLoneBarRest = 1;

    explicit MVAutoLayoutBeatNote(MVNote* n) : note(n) {}

    MVAutoLayoutBeatNote* next = nullptr;
    MVNote* note = nullptr;
    // The note before it in its voice; null for the first.
    MVNote* previous = nullptr;
    // Stave heights: the room the previous note's value gives it, its
    // place, and what the collision steps added to it.
    float gap = 0;
    float x = 0;
    float offset = 0;
    int32_t kind = kPlain;
};

struct MVAutoLayoutBeat {
    L_SMALL_OBJECT_ALLOCATION

    explicit MVAutoLayoutBeat(float t) : time(t) {}

    MVAutoLayoutBeat* next = nullptr;
    float time = 0;
    LList<MVAutoLayoutBeatNote> notes;
};

struct MVAutoLayoutBeatBar {
    L_SMALL_OBJECT_ALLOCATION

    explicit MVAutoLayoutBeatBar(MVBar* b) : bar(b) {}
    MVAutoLayoutBeatBar(const MVAutoLayoutBeatBar&) = delete;
    MVAutoLayoutBeatBar& operator=(const MVAutoLayoutBeatBar&) = delete;
    ~MVAutoLayoutBeatBar();

    MVAutoLayoutBeatBar* next = nullptr;
    MVBar* bar = nullptr;
    LList<MVAutoLayoutBeat> beats;
    // Stave heights: the bar needs minWidth + addedRoom.
    float minWidth = 0;
    float addedRoom = 0;
};
