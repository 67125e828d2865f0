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

// A named tuning of the preset store.
struct MVStringTuningPreset {
    MVStringTuningPreset* next = nullptr;
    char name[260] = {};
    MVStringTuningProps tuning;
};

// The built-in tunings a stave gets when it becomes tablature, and the
// process-wide store of named presets: the built-in list in its fixed
// order and the user's own, sorted by name; names are unique across both.
// The user list lives in memory only.
class MVStringTuningPresets {
public:
    static MVStringTuningPresets& GetInstance();
    MVStringTuningPresets();
    ~MVStringTuningPresets();
    MVStringTuningPresets(const MVStringTuningPresets&) = delete;
    MVStringTuningPresets& operator=(const MVStringTuningPresets&) = delete;

    // The built-in preset of the name (builtIn set), else the user one;
    // null for a null or empty name.
    const MVStringTuningPreset* FindPreset(const char* name, bool& builtIn) const;
    // False for a null or empty name or a tuning of 0 or more than 12
    // strings; a name in use sets exists and replaces nothing.
    bool AddPreset(const char* name, const MVStringTuningProps& tuning, bool& exists);
    // Only a user preset, and a non-empty name (cut to 259 bytes).
    bool RenamePreset(const MVStringTuningPreset* preset, const char* name);
    // Only a user preset; false when there is none of the name.
    bool DeletePreset(const char* name);
    const MVStringTuningPreset* GetBuiltInPresets() const { return m_builtIn; }
    const MVStringTuningPreset* GetUserPresets() const { return m_user; }

    // Guitar strings: the standard six up to 6 strings, the eight-string
    // set up to 8, and fourths above that.
    static MVStringTuningProps GetInitialTuning(uint8_t instrument, uint8_t count);

    // Fills the tuning, allocating it when null; count 0 is 1, above 12 is
    // 12.
    static void MakeDefaultTuning(uint8_t instrument, uint8_t count, LPtr<MVStringTuningProps>& tuning);

private:
    MVStringTuningPreset* FindUser(const char* name) const;
    void SortUser();

    // Owned lists, linked through next.
    MVStringTuningPreset* m_builtIn = nullptr;
    MVStringTuningPreset* m_user = nullptr;
};
