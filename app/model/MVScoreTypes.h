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

// Note values: 0 whole ... 6 sixty-fourth; -1 is a double whole note.
enum MVNoteType : int32_t {
    MVNoteTypeDoubleWhole = -1,
    MVNoteTypeWhole = 0,
    MVNoteTypeHalf = 1,
    MVNoteTypeQuarter = 2,
    MVNoteTypeEighth = 3,
    MVNoteTypeSixteenth = 4,
    MVNoteTypeThirtySecond = 5,
    MVNoteTypeSixtyFourth = 6,
};

// Stems, beams, ties, slurs and tuplets: 0 up or above, 1 down or below.
enum MVOrientation : int32_t {
    MVOrientationUp = 0,
    MVOrientationDown = 1,
    MVOrientationAuto = 2,
};

enum MVAccidentalType : int32_t {
    MVAccidentalFlat = 0,
    MVAccidentalNatural = 1,
    MVAccidentalSharp = 2,
    // No written accidental: the key and the bar's earlier accidentals hold.
    MVAccidentalNone = 3,
    MVAccidentalDoubleSharp = 4,
    MVAccidentalDoubleFlat = 5,
};

enum MVGraceNoteType : int32_t {
    MVGraceAcciaccatura = 0,
    MVGraceAppoggiatura = 1,
};

enum MVOrnamentType : int32_t {
    MVOrnamentNone = 0,
    MVOrnamentTrillWave = 1,
    MVOrnamentTrill = 2,
    MVOrnamentUpperMordent = 3,
    MVOrnamentLowerMordent = 4,
    MVOrnamentTurn = 5,
    MVOrnamentInvertedTurn = 6,
};

// Notehead shapes; the drum kit maps name the rest of them.
enum MVNoteHeadGroup : int32_t {
    MVNoteHeadNormal = 0,
};

// 0 none, 1-4 left hand 1-4, 5 left hand T, 6-10 right hand p i m a c,
// 11-13 right-hand dots 1-3.
enum MVFingerPickingType : int32_t {
    MVFingerPickingNone = 0,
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
