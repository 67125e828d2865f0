#pragma once

// The two questions of a staff paste, shared by the paste onto one stave
// and the paste onto linked staves.

#include <cstdint>

#include "library/core/LVector.h"

class MVBar;
class MVScore;
class PView;

// With more copied than selected bars, asks how many to paste; false when
// the user cancelled. The new bar count and the replaced count.
bool MVAskStaffPasteCounts(PView* parent, uint32_t selected, uint32_t copied, uint32_t first, uint32_t barCount,
                           uint32_t& newCount, uint32_t& replaced);

// At the first of the count bars whose copied clef (at the copied stave)
// differs from the score's clef at the target stave (from first on), asks
// once whether to overwrite the target clef and whether the pitches keep
// sounding. Without a difference, overwrite and keep-pitch are true.
void MVAskPasteClef(PView* parent, const MVScore& score, const LVector<MVBar*>& copied, uint32_t copiedStave,
                    uint32_t targetStave, uint32_t first, uint32_t count, bool& overwrite, bool& keepPitch);
