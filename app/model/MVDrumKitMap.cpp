/*
 * Holds the built-in percussion kit and the operations on drum kit maps. A map stores its
 * instruments by key and, apart from them, lists of the keys that share a stave position.
 * UpdateShare derives those lists from the entries, and changing an entry does not touch them. The
 * default map therefore fills its entries first and builds its lists afterwards.
 */
#include "app/model/MVDrumKitMap.h"

#include <cstring>

namespace {

// Cuts the name to size - 1 bytes and always ends it. The size must be at least 1, since size - 1
// would wrap round for 0.
void MVDrumKitMapCopyName(char* to, const char* from, unsigned size)
{
    const size_t n = strnlen(from, size - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

struct MVDrumKitMapDefaultRow {
    uint8_t key;
    const char* name;
    int8_t position;
    int32_t notehead;
    // Rows may share a position: keys 37, 38 and 40 all stand at 5, and only 38 has this set.
    bool bDefault;
};

// Keys without a row stay empty in the default map. The positions run from -1 to 11, within the
// shared range, so each row ends up in a list.
const MVDrumKitMapDefaultRow kMVDrumKitMapDefaultKit[] = {
    {35, "Acoustic Bass Drum", 1, 0, true},
    {36, "Bass Drum 1", 1, 0, false},
    {37, "Side Stick", 5, 1, false},
    {38, "Acoustic Snare", 5, 0, true},
    {40, "Electric Snare", 5, 0, false},
    {41, "Low Floor Tom", 3, 0, false},
    {42, "Closed Hi Hat", 9, 1, true},
    {43, "High Floor Tom", 3, 0, true},
    {44, "Pedal Hi - Hat", -1, 1, true},
    {45, "Low Tom", 6, 0, true},
    {46, "Open Hi - Hat", 7, 1, false},
    {47, "Low - Mid Tom", 7, 0, true},
    {48, "Hi Mid Tom", 8, 0, false},
    {49, "Crash Cymbal 1", 10, 1, true},
    {50, "High Tom", 8, 0, false},
    {51, "Ride Cymbal 1", 8, 1, true},
    {52, "Chinese Cymbal", 11, 1, false},
    {53, "Ride Bell", 8, 2, false},
    {54, "Tambourine", 6, 2, false},
    {55, "Splash Cymbal", 11, 1, false},
    {56, "Cowbell", 7, 3, false},
    {57, "Crash Cymbal 2", 11, 1, true},
    {59, "Ride Cymbal 2", 6, 1, false},
    {63, "Open Hi Conga", 4, 1, false},
    {64, "Low Conga", 2, 1, false},
};

} // namespace

// The names follow the keys without a gap: index 8 is key 27 + 8 = 35, the Acoustic Bass Drum.
// Leaving one out would shift all the names after it.
const char* const arGMUnpitchedInstrumentNames[kMVGMUnpitchedInstrumentCount] = {
    "High Q",          "Slap",          "Scratch Push",   "Scratch Pull",   "Sticks",
    "Square Click",    "Metronome Click", "Metronome Bell", "Acoustic Bass Drum", "Bass Drum 1",
    "Side Stick",      "Acoustic Snare", "Hand Clap",     "Electric Snare", "Low Floor Tom",
    "Closed Hi Hat",   "High Floor Tom", "Pedal Hi - Hat", "Low Tom",       "Open Hi - Hat",
    "Low - Mid Tom",   "Hi Mid Tom",    "Crash Cymbal 1", "High Tom",       "Ride Cymbal 1",
    "Chinese Cymbal",  "Ride Bell",     "Tambourine",     "Splash Cymbal",  "Cowbell",
    "Crash Cymbal 2",  "Vibraslap",     "Ride Cymbal 2",  "Hi Bongo",       "Low Bongo",
    "Mute Hi Conga",   "Open Hi Conga", "Low Conga",      "High Timbale",   "Low Timbale",
    "High Agogo",      "Low Agogo",     "Cabasa",         "Maracas",        "Short Whistle",
    "Long Whistle",    "Short Guiro",   "Long Guiro",     "Claves",         "Hi Wood Block",
    "Low Wood Block",  "Mute Cuica",    "Open Cuica",     "Mute Triangle",  "Open Triangle",
    "Shaker",          "Jingle Bell",   "Belltree",       "Castanets",      "Mute Surdo",
    "Open Surdo",
};

bool MVUnpitchedInstrument::operator==(const MVUnpitchedInstrument& other) const
{
    // Names are compared up to their end, so bytes left behind the terminator do not make entries
    // differ.
    return soundKey == other.soundKey && std::strncmp(name, other.name, kNameSize) == 0 &&
           noteheadGroup == other.noteheadGroup && bDefault == other.bDefault &&
           staffPosition == other.staffPosition;
}

MVDrumKitMap::MVDrumKitMap(const MVDrumKitMap& other)
{
    for (unsigned k = 0; k < kKeyCount; ++k)
        instruments[k] = other.instruments[k];
    // The new map's lists start out empty, so building them from the copied entries gives each key
    // once, whatever state the source's lists were in.
    UpdateShare();
}

void MVDrumKitMap::UpdateShare()
{
    // Keys are visited in rising order, so a list built once is sorted by key. A second call on
    // the same map would enter each key again.
    for (unsigned k = 0; k < kKeyCount; ++k) {
        const MVUnpitchedInstrument& entry = instruments[k];
        if (entry.IsEmpty())
            continue;
        const int position = entry.staffPosition;
        if (position < kLowestSharedPosition || position > kHighestSharedPosition)
            continue;
        // The lists start at position -12, so position -1 goes to index 11. Keys stay below 128
        // and fit a signed char.
        shared[position - kLowestSharedPosition].Add(static_cast<signed char>(k));
    }
}

const LVector<signed char>& MVDrumKitMap::GetSharedInstruments(int position) const
{
    // Static, because the function returns a reference that must outlive the call.
    static const LVector<signed char> kNone;
    if (position < kLowestSharedPosition || position > kHighestSharedPosition)
        return kNone;
    return shared[position - kLowestSharedPosition];
}

void MVDrumKitMap::SetName(const char* newName)
{
    // This also refuses the -1 of an unattached map, so a map needs its user id before it can be
    // renamed.
    if (id <= 255 || !newName || newName[0] == '\0')
        return;
    MVDrumKitMapCopyName(name, newName, kNameSize);
}

namespace {

constexpr int32_t kMVHighestNoteheadGroup = 8;
constexpr uint8_t kMVNoSoundKey = 255;

// The stave position is left as it is: both UpdateShare and GetSharedInstruments check its range
// themselves.
void MVDrumKitMapSanitize(MVUnpitchedInstrument& entry)
{
    entry.name[MVUnpitchedInstrument::kNameSize - 1] = '\0';
    if (entry.noteheadGroup < 0 || entry.noteheadGroup > kMVHighestNoteheadGroup)
        entry.noteheadGroup = 0;
    if (entry.soundKey >= MVDrumKitMap::kKeyCount)
        entry.soundKey = kMVNoSoundKey;
}

} // namespace

void MVDrumKitMap::SetInstrument(unsigned char key, const MVUnpitchedInstrument& instrument)
{
    if (key >= kKeyCount)
        return;
    // The entry is cleaned after the copy, so the caller's instrument stays unchanged.
    instruments[key] = instrument;
    MVDrumKitMapSanitize(instruments[key]);
}

void MVDrumKitMap::SanitizeEntries()
{
    name[kNameSize - 1] = '\0';
    for (MVUnpitchedInstrument& entry : instruments)
        MVDrumKitMapSanitize(entry);
}

bool MVDrumKitMap::CompareIgnoreID(const MVDrumKitMap& other) const
{
    if (std::strncmp(name, other.name, kNameSize) != 0)
        return false;
    for (unsigned k = 0; k < kKeyCount; ++k)
        if (instruments[k] != other.instruments[k])
            return false;
    return true;
}

MVDefaultDrumKitMap::MVDefaultDrumKitMap()
{
    id = 0;
    // Written directly, because SetName refuses a map with id 0.
    MVDrumKitMapCopyName(name, "Default Drum Kit Map", kNameSize);
    Init();
    // Has to follow Init: empty entries are skipped, so before it there would be nothing to list.
    UpdateShare();
}

void MVDefaultDrumKitMap::Init()
{
    for (const MVDrumKitMapDefaultRow& row : kMVDrumKitMapDefaultKit) {
        MVUnpitchedInstrument& entry = instruments[row.key];
        MVDrumKitMapCopyName(entry.name, row.name, MVUnpitchedInstrument::kNameSize);
        entry.staffPosition = row.position;
        entry.noteheadGroup = row.notehead;
        entry.soundKey = row.key;
        entry.bDefault = row.bDefault;
    }
}

const MVDefaultDrumKitMap& MVDefaultDrumKitMap::GetInstance()
{
    // Built on first use, so that no static initialiser can reach it early.
    static const MVDefaultDrumKitMap map;
    return map;
}

// This reference is itself set by a static initialiser. One in another source file may run earlier
// and should call GetInstance instead.
const MVDefaultDrumKitMap& mapDefaultDrumKit = MVDefaultDrumKitMap::GetInstance();
