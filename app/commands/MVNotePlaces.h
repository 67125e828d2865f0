#pragma once

// The places of a bar's notes, kept before a command re-spaces the bar:
// saved cell layouts go back note by note in voice order, so the notes
// must first be back at their places and in their order.

#include "app/model/MVBar.h"
#include "library/core/LVector.h"

struct MVNotePlace {
    MVNote* note = nullptr;
    float position = 0;
};

// Appends every note of the bar's cells at its place.
inline void MVSaveNotePlaces(const MVBar& bar, LVector<MVNotePlace>& places)
{
    for (uint32_t c = 0; c < bar.cellCount; ++c)
        if (const MVCell* cell = bar.GetCell(c))
            for (const MVVoice& voice : cell->voices)
                for (MVNote* n = voice.notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
                    places.Add(MVNotePlace{n, n->position});
}

// The notes still in a voice back at their places.
inline void MVRestoreNotePlaces(const LVector<MVNotePlace>& places)
{
    for (const MVNotePlace& place : places)
        if (place.note->voice)
            place.note->position = place.position;
}

// Every voice of the bar in the order of its places, to be laid out anew.
inline void MVSortBarVoices(MVBar& bar)
{
    for (uint32_t c = 0; c < bar.cellCount; ++c)
        if (MVCell* cell = bar.GetCell(c))
            for (MVVoice& voice : cell->voices) {
                voice.SortNotes();
                voice.MarkChanged();
            }
}
