#pragma once

#include <cstdint>

#include "app/model/MVScoreTypes.h"

class MVBaseNote;
class MVCell;
class MVPitch;

// The lowest and highest semitone an instrument plays.
struct MVInstrumentRange {
    uint8_t low;
    uint8_t high;
};

// By General MIDI program 0-127.
extern const MVInstrumentRange arInstrumentRange[128];

// The shift between the tonics of two keys: up (0-11) and down (-11-0)
// receive both ways, the result is the nearer one (-5 to +6). Keys outside
// 0-14 count as C major.
int MVKeySignatureDiffSemitones(MVKeyType from, MVKeyType to, int& up, int& down);

// A chord symbol's name moved by semitones: its root and its bass after
// "/" (a letter A-G with #, b, or the sharp and flat signs), spelled with
// flats in the flat keys (8-14), sharps in the sharp keys (1-7), and in C
// as C# Eb F# Ab Bb; the rest of the name stays. False, out untouched,
// for a name that does not begin with a root or does not fit in size.
bool MVTransposeChordName(const char* name, int semitones, MVKeyType key, char* out, unsigned size);

// The octave shift of the octave mark over the note; 0 when the note is
// not laid out in a score.
int MVGetTransposingOctaves(const MVBaseNote* note);

// The pitch sounds on the tablature string position / 2 (position is
// twice the string) and no other pitch of its chord is on that string.
bool MVIsPitchValidOnTabStavePosition(MVPitch* pitch, int position);
// Another pitch of the pitch's chord is on the string of the position.
bool MVIsTabStringHeldInChord(const MVPitch* pitch, int position);

// The nearest note of another voice of the cell whose heads may stand in
// the note's column when the note moves by dx (and takes step, when below
// 75); null when none lies closer than maxDistance.
MVBaseNote* MVFindSharingNote(const MVCell& cell, const MVBaseNote& note, float dx, uint32_t step,
                              float maxDistance);

// The clef's shift of the stave, in diatonic steps, for the range and
// spelling rules of transposition; 0 for clefs without one.
int MVTransposeClefOffset(MVClefType clef);
