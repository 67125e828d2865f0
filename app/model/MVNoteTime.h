#pragma once

#include <cstdint>

#include "app/model/MVScoreTypes.h"
#include "library/core/LVector.h"

class MVBar;
class MVBaseNote;
class MVNote;
class MVPitch;
class MVVoice;

// Score time counts 256 units to the whole note; fine time 8,192, so that
// tuplet durations add up exactly.
constexpr uint32_t kMVWholeNoteTime = 256;
constexpr uint32_t kMVFineTimePerUnit = 32;
// A voice this close to its bar length counts as full (rounding of
// tuplet notes).
constexpr uint32_t kMVFullVoiceSlack = 3;

// Indexed by type, then type + 8 for the dotted form; 7 and 15 are empty.
extern const char* const arNoteTypeName[16];

// Type and dots alone. Types past 8 last 0; a double whole note 512.
uint32_t MVNominalNoteTime(MVNoteType type, uint32_t dots);
// (256 / denominator) x numerator; 0 for a denominator of 0.
uint32_t MVBarLength(const MVBar& bar);
// The note is a rest of type 0 that fills its bar whatever the signature.
bool MVIsWholeBarRest(const MVBaseNote& note);

// Score time with the bar length for a whole-bar rest; 0 for null.
float MVComputeActualNoteTimeFloat(const MVBaseNote* note);
// Actual time in fine time, rounded half away from zero; 0 for null.
int32_t MVComputeNoteDuration(const MVBaseNote* note);
// Actual time in fine time before rounding, the tuplet ratios taken in
// double precision: a run of tuplet notes summed with it and rounded at
// each onset ends on its exact tick (three triplet quarters make 4,096).
double MVComputeNoteDurationExact(const MVBaseNote* note);
// The note value nearest below t with up to 3 dots; false for t < 4.
bool MVNoteTypeFromTime(uint32_t time, MVNoteType& type, uint32_t& dots);
// t is exactly one note value with 0-3 dots.
bool MVTimeHasMatchingNoteType(uint32_t time);
// Splits t into note values, shortest first. Rests take no dots: a dotted
// fit becomes its plain value and further rests.
void MVGetNoteType(uint32_t time, LVector<MVNoteType>& types, LVector<uint32_t>& dots, bool rest);
void MVGetRestNoteType(uint32_t time, LVector<MVNoteType>& types);

// One note of a run that automatic formatting shortens: its nominal time
// and what is left of it after the overlap.
struct MVAutoFormatNoteData {
    // Records the note's value, place and voice, and its pitches when
    // asked, so that it can be put back.
    void Save(MVNote* n, bool withPitches);
    // Copies the note's pitch pointers.
    void SavePitch();

    MVNote* note = nullptr;
    MVNoteType noteType = MVNoteTypeQuarter;
    uint32_t dots = 0;
    float barPosition = 0;
    MVVoice* voice = nullptr;
    int32_t nominalTime = 0;
    int32_t remainingTime = 0;
    LVector<MVPitch*> pitches;
};
