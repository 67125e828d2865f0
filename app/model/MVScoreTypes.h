#pragma once

#include <cstdint>

// Value types and enumerations shared by the score model, the layout, the
// scene and the commands.

// Marks an element that is not attached; as a range argument, every element.
constexpr uint32_t kMVIndexNone = 0xFFFFFFFFu;

// Values below 1e-4 apart are the same place or width.
constexpr float kMVTolerance = 0.0001f;

enum MVStaffType : int32_t {
    MVStaffTypeStandard = 0,
    MVStaffTypeTablature = 1,
    MVStaffTypePercussion = 2,
    MVStaffTypeNumbered = 3,
};

enum MVClefType : int32_t {
    MVClefTreble = 0,
    MVClefBass = 1,
    MVClefAlto = 2,
    MVClefTenor = 3,
    MVClefTreble8vb = 4,
    MVClefTablature = 5,
    MVClefPercussion = 6,
    MVClefNumbered = 7,
    MVClefSmallTablature = 8,
};

// 0 C major / A minor, 1-7 one to seven sharps, 8-14 one to seven flats.
enum MVKeyType : int32_t {
    MVKeyC = 0,
    MVKeyLastSharp = 7,
    MVKeyLastFlat = 14,
};

enum MVBarLineType : int32_t {
    MVBarLineStandard = 0,
    MVBarLineDouble = 1,
    MVBarLineEnd = 2,
    MVBarLineBeginRepeat = 3,
    MVBarLineEndRepeat = 4,
    MVBarLineDoubleRepeat = 5,
};

enum MVBarLineRepeat : int32_t {
    MVBarRepeatNone = 0,
    MVBarRepeatCoda = 1,
    MVBarRepeatSegno = 2,
    MVBarRepeatDalSegno = 3,
    MVBarRepeatDaCapo = 4,
    MVBarRepeatDalSegnoAlCoda = 5,
    MVBarRepeatDaCapoAlCoda = 6,
    MVBarRepeatFine = 7,
    MVBarRepeatDalSegnoAlFine = 8,
    MVBarRepeatDaCapoAlFine = 9,
    MVBarRepeatToCoda = 10,
};

enum MVTextType : int32_t {
    MVTextTypeTitle = 0,
    MVTextTypeComposer = 1,
    MVTextTypeLyricist = 2,
    MVTextTypeCopyright = 3,
};

enum MVPageAlignmentType : int32_t {
    MVPageAlignmentHorizontal = 0,
    MVPageAlignmentVertical = 1,
};

enum MVTimeSignatureForm : int32_t {
    MVTimeCommon = 0,
    MVTimeCut = 1,
    MVTimeNumbers = 2,
    MVTimeFree = 3,
    MVTimeNone = 4,
};

struct MVTimeSignature {
    int32_t form = MVTimeNumbers;
    uint32_t beats = 4;
    uint32_t beatUnit = 4;

    bool operator==(const MVTimeSignature& other) const
    {
        return form == other.form && beats == other.beats && beatUnit == other.beatUnit;
    }
};
