/*
 * Takes down a cell's pitches and chord symbols in one list and writes them back after the inverse
 * change. The entries point at the live objects, which therefore have to outlast the list.
 */
#include "app/commands/MVSavedPitches.h"

#include "app/model/MVBar.h"
#include "app/model/MVNote.h"

void MVSavePitches(MVCell* cell, LVector<MVSavedPitch>& out)
{
    for (uint32_t v = 0; v < MVCell::kVoiceCount; ++v)
        for (MVBaseNote* note = cell->voices[v].notes.GetHead(); note; note = note->next)
            for (MVBaseNote* n = note; n; n = n->graceNotes)
                for (MVPitch* pitch : n->pitches)
                    if (pitch)
                        out.Add(MVSavedPitch{pitch, pitch->step, pitch->accidental, pitch->preferredAccidental});
    // Chord entries leave pitch null; the restore tells the two kinds apart by chord.
    for (MVChord* chord = cell->chords.GetHead(); chord; chord = static_cast<MVChord*>(chord->next)) {
        MVSavedPitch saved;
        saved.chord = chord;
        saved.chordInfo = chord->chordInfo;
        out.Add(saved);
    }
}

void MVRestorePitches(LVector<MVSavedPitch>& saved)
{
    for (const MVSavedPitch& s : saved) {
        if (s.chord) {
            s.chord->chordInfo = s.chordInfo;
            MVNodeLink::PlacedScope placed;
            s.chord->link.Dirty();
            if (MVCell* cell = s.chord->GetCell(); cell && cell->bar)
                cell->bar->MarkSceneChanged();
            continue;
        }
        if (!s.pitch)
            continue;
        // Only the fields are written for a pitch; marking its voice is left to the caller, as
        // MVTransposeCommand does.
        s.pitch->step = s.step;
        s.pitch->accidental = s.accidental;
        s.pitch->preferredAccidental = s.preferred;
    }
    saved.SetCount(0);
}
