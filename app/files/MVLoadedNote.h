#pragma once

// The notes of a score file as read: one entry per child of the notes
// chunk, in file order. An entry's position is the note index that later
// chunks store; its note is null for a child that was no note record.

#include <cstdint>

#include "library/core/LVector.h"

class MVBaseNote;

struct MVLoadedNote {
    uint32_t staveIndex = UINT32_MAX;
    uint32_t barIndex = UINT32_MAX;
    uint32_t voice = 0;
    // Not owned: the score owns it once attached; an entry that could not
    // be placed keeps it until the load frees what it left over.
    MVBaseNote* note = nullptr;
};

// The note a stored index names; null for -1, an index past the entries
// or an entry without a note. Indices are unsigned: every negative one
// fails.
inline MVBaseNote* MVResolveLoadedNote(const LVector<MVLoadedNote>& loaded, uint32_t index)
{
    return index < loaded.GetCount() ? loaded[index].note : nullptr;
}
