/*
 * Checks drum kit maps, which hold one unpitched instrument per key, together with the lists of
 * keys that share a staff position. The built-in default map serves as reference data: its entries
 * are read directly, copied into new maps and compared with the General MIDI name table. Other
 * tests fill blank maps through SetInstrument and call UpdateShare before they read the shared
 * lists.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/model/MVDrumKitMap.h"

namespace {

// Widens the keys to int so that a list compares directly with a braced list of numbers and a
// failure prints numbers, not characters.
std::vector<int> Keys(const LVector<signed char>& list)
{
    std::vector<int> keys;
    for (signed char k : list)
        keys.push_back(k);
    return keys;
}

unsigned UsedEntries(const MVDrumKitMap& map)
{
    unsigned n = 0;
    for (const MVUnpitchedInstrument& entry : map.instruments)
        n += entry.IsEmpty() ? 0 : 1;
    return n;
}

} // namespace

TEST(MVDrumKitMap, DefaultMap)
{
    const MVDefaultDrumKitMap& map = MVDefaultDrumKitMap::GetInstance();
    // Compares addresses: the accessor and the global must be one object, not two equal maps.
    EXPECT_EQ(&map, &mapDefaultDrumKit);
    EXPECT_EQ(map.id, 0);
    EXPECT_STREQ(map.name, "Default Drum Kit Map");
    EXPECT_EQ(UsedEntries(map), 25u);

    const MVUnpitchedInstrument& snare = map.instruments[38];
    EXPECT_STREQ(snare.name, "Acoustic Snare");
    EXPECT_EQ(snare.soundKey, 38);
    EXPECT_EQ(snare.staffPosition, 5);
    EXPECT_EQ(snare.noteheadGroup, 0);
    EXPECT_TRUE(snare.bDefault);
    EXPECT_EQ(map.instruments[56].noteheadGroup, 3);
    EXPECT_EQ(map.instruments[39].soundKey, 255);

    EXPECT_EQ(Keys(map.GetSharedInstruments(5)), (std::vector<int>{37, 38, 40}));
    std::vector<int> defaults;
    // Keys 37, 38 and 40 share position 5, and the filter must leave exactly one default, 38.
    for (int k : Keys(map.GetSharedInstruments(5)))
        if (map.instruments[k].bDefault)
            defaults.push_back(k);
    EXPECT_EQ(defaults, std::vector<int>{38});
    EXPECT_EQ(Keys(map.GetSharedInstruments(-1)), std::vector<int>{44});
    // Positions 25 and -13 lie one step outside the range -12 to 24 and give an empty list.
    EXPECT_TRUE(map.GetSharedInstruments(25).IsEmpty());
    EXPECT_TRUE(map.GetSharedInstruments(-13).IsEmpty());
}

TEST(MVDrumKitMap, CopyAndCompare)
{
    const MVDrumKitMap& source = mapDefaultDrumKit;
    MVDrumKitMap copy(source);
    // Copying takes the entries and shared lists but not the identity: the id becomes -1 and the
    // name empty.
    EXPECT_EQ(copy.id, -1);
    EXPECT_STREQ(copy.name, "");
    for (unsigned k = 0; k < MVDrumKitMap::kKeyCount; ++k)
        EXPECT_TRUE(copy.instruments[k] == source.instruments[k]) << k;
    for (int p = -12; p <= 24; ++p)
        EXPECT_EQ(Keys(copy.GetSharedInstruments(p)), Keys(source.GetSharedInstruments(p))) << p;
    EXPECT_FALSE(copy.CompareIgnoreID(source));

    MVDrumKitMap named(source);
    // The id must be set before the name, because SetName has no effect on a map without a user
    // id. The comparison below then succeeds although 300 differs from 0.
    named.id = 300;
    named.SetName("Default Drum Kit Map");
    EXPECT_TRUE(named.CompareIgnoreID(source));
    MVUnpitchedInstrument changed = named.instruments[38];
    changed.bDefault = false;
    named.SetInstrument(38, changed);
    EXPECT_FALSE(named.CompareIgnoreID(source));

    // Keys past 127 change nothing.
    MVDrumKitMap empty;
    MVUnpitchedInstrument entry;
    std::strcpy(entry.name, "Gong");
    empty.SetInstrument(200, entry);
    EXPECT_EQ(UsedEntries(empty), 0u);
    empty.SetInstrument(127, entry);
    EXPECT_EQ(UsedEntries(empty), 1u);
}

TEST(MVDrumKitMap, SetNameOnlyOnUserMaps)
{
    MVDrumKitMap map;
    map.SetName("Kit");
    EXPECT_STREQ(map.name, "");
    map.id = 256;
    map.SetName("Kit");
    EXPECT_STREQ(map.name, "Kit");
    // An empty or null name leaves the earlier one in place.
    map.SetName("");
    map.SetName(nullptr);
    EXPECT_STREQ(map.name, "Kit");
    const std::string longName(400, 'x');
    map.SetName(longName.c_str());
    // A name that is too long is cut, with the last byte kept for the terminator.
    EXPECT_EQ(std::strlen(map.name), MVDrumKitMap::kNameSize - 1);
}

TEST(MVDrumKitMap, UpdateShareIgnoresFarPositions)
{
    MVDrumKitMap map;
    MVUnpitchedInstrument entry;
    std::strcpy(entry.name, "Far");
    entry.staffPosition = 25;
    map.SetInstrument(10, entry);
    entry.staffPosition = -12;
    map.SetInstrument(11, entry);
    // Key 12 keeps position -12 but loses its name, which makes it an empty entry, so only key 11
    // is listed there.
    entry.name[0] = '\0';
    map.SetInstrument(12, entry);
    map.UpdateShare();
    EXPECT_EQ(Keys(map.GetSharedInstruments(-12)), std::vector<int>{11});
    for (int p = -11; p <= 24; ++p)
        EXPECT_TRUE(map.GetSharedInstruments(p).IsEmpty()) << p;
}

TEST(MVDrumKitMap, GeneralMidiNames)
{
    EXPECT_STREQ(arGMUnpitchedInstrumentNames[0], "High Q");
    // The table starts at the first General MIDI key, so a key must be reduced by that offset to
    // give its index.
    EXPECT_STREQ(arGMUnpitchedInstrumentNames[38 - kMVGMUnpitchedFirstKey], "Acoustic Snare");
    EXPECT_STREQ(arGMUnpitchedInstrumentNames[87 - kMVGMUnpitchedFirstKey], "Open Surdo");
    for (unsigned i = 0; i < kMVGMUnpitchedInstrumentCount; ++i)
        ASSERT_NE(arGMUnpitchedInstrumentNames[i], nullptr) << i;
    // The default kit uses the General MIDI names.
    for (unsigned k = 35; k <= 64; ++k) {
        if (!mapDefaultDrumKit.instruments[k].IsEmpty()) {
            EXPECT_STREQ(mapDefaultDrumKit.instruments[k].name,
                         arGMUnpitchedInstrumentNames[k - kMVGMUnpitchedFirstKey])
                << k;
        }
    }
}
