#pragma once

#include <cstdint>

#include "library/core/LPtr.h"

// The tuning of a tablature stave: the open-string pitches (MIDI note
// numbers) of 1-12 strings, stored from firstString within 12 places.
class MVStringTuningProps {
public:
    static constexpr uint8_t kMaxStrings = 12;

    // Equal strings and fret range; the instrument plays no part.
    bool operator==(const MVStringTuningProps& other) const;
    bool operator!=(const MVStringTuningProps& other) const { return !(*this == other); }

    // count 0 changes nothing; more than 12 strings become 12. Without
    // pitches the strings kept keep theirs and each added string is a
    // fourth above the one before (at most 127).
    void SetTuning(unsigned count, const uint8_t* newPitches);

    // The open pitch of string i (0 first); 0 outside the strings.
    uint8_t GetStringPitch(unsigned i) const;

    void UpdateRising();

    uint8_t instrument = 0;
    uint8_t setting = 0;
    uint8_t stringCount = 0;
    uint8_t highestFret = 21;
    uint8_t lowestFret = 0;
    uint8_t pitches[kMaxStrings] = {};
    bool bRising = false;
    uint8_t firstString = 0;
};

// The built-in tunings a stave gets when it becomes tablature.
class MVStringTuningPresets {
public:
    // Guitar strings: the standard six up to 6 strings, the eight-string
    // set up to 8, and fourths above that.
    static MVStringTuningProps GetInitialTuning(uint8_t instrument, uint8_t count);

    // Fills the tuning, allocating it when null; count 0 is 1, above 12 is
    // 12.
    static void MakeDefaultTuning(uint8_t instrument, uint8_t count, LPtr<MVStringTuningProps>& tuning);
};
