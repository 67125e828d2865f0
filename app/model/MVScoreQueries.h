#pragma once

#include <cstdint>

#include "app/model/MVScoreTypes.h"

class MVBar;
class MVBaseNote;
class MVCell;
class MVScore;
class MVStave;
class MVSystem;

// The score that holds a laid-out element, through its system and page;
// null when a link is missing (a bar not laid out yet).
MVScore* MVGetScore(const MVSystem* system);
MVScore* MVGetScore(const MVBar* bar);
MVScore* MVGetScore(const MVBaseNote* note);
// The stave of a note's cell; null without one.
const MVStave* MVGetStave(const MVBaseNote* note);
// The bar's next bar stands in the same system, so its end line can be
// dragged; false for the last bar of a system and without the chain of
// system, page and score.
bool MVBarLineIsInsideSystem(const MVBar* bar);

// Emptiness and navigation over cells and bars, used by tools, playback
// and the layout.

// No cell of the staves [firstStave, firstStave + staveCount) holds notes
// (with soundingOnly: a sounding pitch) or, unless ignoreMarks, marks in
// the bars [firstBar, lastBar]. With flags (one per stave, set by the
// caller) each stave found in use gets false and the result says whether
// all stayed true.
bool MVCheckStaveEmptyStatus(const MVScore& score, uint32_t firstBar, uint32_t lastBar, bool* flags,
                             uint32_t firstStave, uint32_t staveCount, bool soundingOnly, bool ignoreMarks);
// The cell of the same stave in the previous bar.
MVCell* MVGetPreviousCell(const MVScore* score, const MVCell& cell);
// The bar holding the measure that lies measures before the bar (a
// multi-measure rest counts its measures); remainder is 0 or how far
// inside a rest it lies, as zero or less. kMVIndexNone when there are too
// few measures or the bar index is past the end.
uint32_t MVGetBackwardBar(const MVScore& score, uint32_t barIndex, uint32_t measures, int32_t& remainder);
bool MVIsNoteOnSameStaff(const MVBaseNote& a, const MVBaseNote& b);
// Different notes of one cell in different voices that may share a
// notehead column.
bool MVMayShareNoteHeadPosition(const MVBaseNote* a, const MVBaseNote* b);
// Treble above an average of 61, bass below 59, else the previous cell's.
MVClefType MVEstimateCellClef(const MVCell& cell, const MVScore* score, unsigned char unused);
