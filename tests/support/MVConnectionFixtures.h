#pragma once

#include <cstdint>
#include <vector>

#include "app/model/MVScore.h"

namespace mvtest {

// The index-th note of a voice of a cell; null past the end.
inline MVNote* NoteAt(MVScore& score, unsigned bar, unsigned stave, unsigned voice, unsigned index)
{
    MVCell* cell = score.GetCell(bar, stave);
    MVNote* n = cell ? cell->voices[voice % MVCell::kVoiceCount].notes.GetHead() : nullptr;
    while (n && index--)
        n = static_cast<MVNote*>(n->next);
    return n;
}

// A new tie given to the pitch.
inline MVTie* GiveTestTie(MVScore& score, MVPitch* pitch)
{
    MVTie* tie = score.CreateTie();
    score.SetPitchTie(pitch, tie);
    return tie;
}

// A new slur of the score from a to b; null when the score's list is full.
inline MVSlur* AttachTestSlur(MVScore& score, MVBaseNote* a, MVBaseNote* b)
{
    MVSlur* slur = new MVSlur;
    if (!score.slurs.Add(slur)) {
        delete slur;
        return nullptr;
    }
    score.AttachSlur(slur, a, b);
    return slur;
}

// The notes of the first voice of the first stave, bar after bar.
inline std::vector<MVNote*> FirstVoiceNotes(MVScore& score)
{
    std::vector<MVNote*> out;
    for (uint32_t b = 0; b < score.barCount; ++b)
        for (MVNote* n = score.bars[b]->cells[0]->voices[0].notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
            out.push_back(n);
    return out;
}

// A tuplet of actual in the time of normal over first to last, attached
// under parent.
inline MVTuplet* AttachTestTuplet(MVScore& score, MVNote* first, MVNote* last, MVTuplet* parent,
                                  uint32_t actual = 3, uint32_t normal = 2)
{
    MVTuplet* t = MVScore::CreateTuplet(32);
    t->actual = actual;
    t->normal = normal;
    score.AttachTuplet(t, first, last, parent);
    return t;
}

} // namespace mvtest
