#pragma once

#include <cstdint>

#include "library/core/LVector.h"

// Drum kit maps: for every MIDI key of a percussion stave, which unpitched
// instrument it is, where it sits on the stave and which notehead it takes.

// One entry of a map; an entry with an empty name is empty.
class MVUnpitchedInstrument {
public:
    static constexpr unsigned kNameSize = 260;

    bool operator==(const MVUnpitchedInstrument& other) const;
    bool operator!=(const MVUnpitchedInstrument& other) const { return !(*this == other); }
    bool IsEmpty() const { return name[0] == '\0'; }

    // Half-line steps from the bottom line (-1 below it).
    int8_t staffPosition = 0;
    char name[kNameSize] = {};
    // 0 normal, 1 cross, 2 diamond, 3 triangle up, 4 triangle down, 5 plus,
    // 6 circled, 7 slashed forward, 8 slashed backward.
    int32_t noteheadGroup = 0;
    // The key played; 255 for none.
    uint8_t soundKey = 255;
    // Entered by default at this stave position among those sharing it.
    bool bDefault = false;
};

// id 0 is the default map, 256 and up a user map of a score, -1 a map not
// yet attached.
class MVDrumKitMap {
public:
    static constexpr unsigned kNameSize = 260;
    static constexpr unsigned kKeyCount = 128;
    static constexpr int kLowestSharedPosition = -12;
    static constexpr int kHighestSharedPosition = 24;
    static constexpr unsigned kSharedCount = kHighestSharedPosition - kLowestSharedPosition + 1;

    MVDrumKitMap() = default;
    // The entries only: the copy is unattached and unnamed.
    MVDrumKitMap(const MVDrumKitMap& other);
    MVDrumKitMap& operator=(const MVDrumKitMap&) = delete;
    virtual ~MVDrumKitMap() = default;

    // Appends the key of every used entry to the list of its stave
    // position; the lists are not emptied first.
    void UpdateShare();
    // The keys at a stave position; an empty list outside -12 to 24.
    const LVector<signed char>& GetSharedInstruments(int position) const;
    // Renames a user map; an empty or null name changes nothing.
    void SetName(const char* newName);
    // Nothing for keys of 128 and above.
    void SetInstrument(unsigned char key, const MVUnpitchedInstrument& instrument);
    // Names and entries equal; the id plays no part.
    bool CompareIgnoreID(const MVDrumKitMap& other) const;
    // Entries from outside (a reader, a dialog) may carry anything: names
    // are ended within their arrays, unknown notehead groups become normal
    // and sound keys past 127 none.
    void SanitizeEntries();

    int32_t id = -1;
    char name[kNameSize] = {};
    MVUnpitchedInstrument instruments[kKeyCount];
    LVector<signed char> shared[kSharedCount];
};

// A map built into the program: unattached and empty until filled.
class MVBuiltInDrumKitMap : public MVDrumKitMap {
public:
    MVBuiltInDrumKitMap() = default;
};

// The General MIDI kit, id 0.
class MVDefaultDrumKitMap : public MVBuiltInDrumKitMap {
public:
    MVDefaultDrumKitMap();
    void Init();

    // The one default map of the process.
    static const MVDefaultDrumKitMap& GetInstance();
};

// The default map, for staves without a map of their own.
extern const MVDefaultDrumKitMap& mapDefaultDrumKit;

// General MIDI percussion names of keys 27 to 87 (index key - 27).
constexpr unsigned kMVGMUnpitchedFirstKey = 27;
constexpr unsigned kMVGMUnpitchedInstrumentCount = 61;
extern const char* const arGMUnpitchedInstrumentNames[kMVGMUnpitchedInstrumentCount];
