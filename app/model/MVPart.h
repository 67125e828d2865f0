#pragma once

#include <cstdint>

#include "app/model/MVScoreTypes.h"
#include "app/model/MVStringTuning.h"
#include "library/core/LPtr.h"
#include "library/core/LString.h"
#include "library/core/LVector.h"

class MVDrumKitMap;
class MVPart;
class MVScore;

// One stave of a part. Staves are created detached (no part, index -1) and
// attached to a part by the score.
class MVStave {
public:
    MVStave() = default;
    MVStave(const MVStave&) = delete;
    MVStave& operator=(const MVStave&) = delete;

    // Applies a staff type with its line count and line distance; a type
    // outside 0-3 changes nothing.
    void Set(MVStaffType type, unsigned requestedLines);

    // In stave heights: 0.1 collapsed, the string span of a tablature of
    // two or more lines, 1.0 otherwise.
    float GetStaveHeight() const;

    // Offset below the top line of a staff position in half-line steps up
    // from the bottom line.
    float GetStaveHeightFromPosition(int position) const;

    bool IsTablature() const { return staffType == MVStaffTypeTablature; }

    // The fret that plays semitone on string (in), or on the string chosen
    // for it (out: -1 when the request lies past the lines, 0 when no
    // string can play it).
    int32_t GetStringFretFromSemitone(uint32_t semitone, int32_t& string) const;
    // The staff position of a drum sound in the stave's drum kit map;
    // position 0 and false when the map has no playable entry for it.
    bool MatchPercussionStavePositionFromSemitone(const MVScore* score, uint32_t semitone,
                                                  int32_t& position) const;
    // The staff positions (string x 2) of the strings, top one first, that
    // can play the semitone.
    void GetTabSemitoneStrings(uint32_t semitone, LVector<int>& positions) const;
    // The stave's user map in the score, else the default map.
    const MVDrumKitMap& GetDrumKitMap(const MVScore& score) const;

    LStringLongTemplate<char> name;
    MVPart* part = nullptr;
    uint32_t index = kMVIndexNone;
    uint8_t instrument = 0;
    uint32_t lineCount = 5;
    MVStaffType staffType = MVStaffTypeStandard;
    float lineDistance = 1.0f;
    char tuningName[260] = {};
    LPtr<MVStringTuningProps> tuning;
    uint32_t drumKitMapId = kMVIndexNone;
    bool bCollapsed = false;
    bool bPlayback = true;
    // Puts other at the front of linkedStaves, so that the latest linked
    // comes first (the caller links both ways); false for the stave itself,
    // a stave already there, or no memory.
    bool AddLinkedStave(MVStave& other);
    // Takes other out of linkedStaves; returns the place it had, or
    // kMVIndexNone (and nothing changed) when it was not there.
    uint32_t RemoveLinkedStave(const MVStave& other);
    // Not owned: the staves showing the same music.
    LVector<MVStave*> linkedStaves;
    int32_t transposeOctaves = 0;
    bool bTransposeUp = true;
    int32_t transposeKey = 0;
};

// An instrument: a run of consecutive staves of the score.
class MVPart {
public:
    MVPart() = default;
    MVPart(const MVPart&) = delete;
    MVPart& operator=(const MVPart&) = delete;

    // The staves' place in this part; kMVIndexNone when not in it.
    uint32_t FindStave(const MVStave* stave) const;

    MVPart* next = nullptr;
    int32_t serial = 0;
    // Not owned: the score destroys staves.
    LArray<MVStave*> staves;
    uint32_t staveCount = 0;
    LStringLongTemplate<char> name;
    LStringLongTemplate<char> shortName;
    float labelWidth = 0;
    float shortLabelWidth = 0;
    bool labelWidthChanged = false;
    bool visible = true;
};
