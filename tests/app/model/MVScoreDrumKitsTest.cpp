#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/model/MVDrumKitMap.h"
#include "app/model/MVScore.h"
#include "tests/support/MVScoreFixture.h"

namespace {

std::vector<int32_t> Ids(const MVScore& score)
{
    std::vector<int32_t> ids;
    for (const MVDrumKitMap* map : score.drumKitMaps)
        ids.push_back(map->id);
    return ids;
}

std::vector<int> Keys(const LVector<signed char>& list)
{
    std::vector<int> keys;
    for (signed char k : list)
        keys.push_back(k);
    return keys;
}

MVDrumKitMap* LoadedMap(int32_t id)
{
    MVDrumKitMap* map = new MVDrumKitMap(mapDefaultDrumKit);
    map->id = id;
    return map;
}

// Keys of the pitches of a note, low to high as the note keeps them.
std::vector<uint32_t> PitchKeys(const MVBaseNote& note)
{
    std::vector<uint32_t> keys;
    for (const MVPitch* p : note.pitches)
        keys.push_back(MVNoteSemitone(p->step, p->accidental == MVAccidentalNone ? MVAccidentalNatural : p->accidental, 0));
    return keys;
}

struct Drum {
    uint32_t step;
    MVAccidentalType accidental;
};
// Keys of the default kit as steps (middle C is step 35, key 60).
constexpr Drum kSnare38{22, MVAccidentalNone};     // position 5
constexpr Drum kPedalHat44{25, MVAccidentalSharp}; // position -1
constexpr Drum kCrash49{28, MVAccidentalSharp};    // position 10
constexpr Drum kClap39{22, MVAccidentalSharp};     // not in the kit

// A percussion note in bar 0 whose pitches are attached one by one, in
// the given order, after the note is in its voice.
MVNote* DrumChord(MVScore& score, std::vector<Drum> drums)
{
    MVNote* note = mvtest::AddNote(score, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {});
    for (const Drum& d : drums)
        score.AttachPitch(MVScore::CreatePitch(d.step, d.accidental, kMVDefaultVelocity), note);
    return note;
}

std::unique_ptr<MVScore> DrumScore()
{
    return mvtest::ScoreBuilder().Part("Drums", {mvtest::Percussion()}).Bars(1).Build();
}

} // namespace

TEST(MVScoreDrumKits, UserIdsAreHandedOutInOrder)
{
    MVScore score;
    EXPECT_EQ(score.lastDrumKitMapId, 256u);
    EXPECT_TRUE(score.AttachCustomizedDrumKitMap(new MVDrumKitMap(mapDefaultDrumKit), false));
    EXPECT_TRUE(score.AttachCustomizedDrumKitMap(new MVDrumKitMap(mapDefaultDrumKit), false));
    EXPECT_EQ(Ids(score), (std::vector<int32_t>{257, 258}));

    // A loaded id raises the count; a lower one only takes its place.
    EXPECT_TRUE(score.AttachCustomizedDrumKitMap(LoadedMap(300), true));
    EXPECT_TRUE(score.AttachCustomizedDrumKitMap(LoadedMap(270), true));
    EXPECT_EQ(score.lastDrumKitMapId, 300u);
    EXPECT_TRUE(score.AttachCustomizedDrumKitMap(new MVDrumKitMap, false));
    EXPECT_EQ(Ids(score), (std::vector<int32_t>{257, 258, 270, 300, 301}));
}

TEST(MVScoreDrumKits, AttachRefusals)
{
    MVScore score;
    EXPECT_FALSE(score.AttachCustomizedDrumKitMap(nullptr, false));

    // Refused maps stay the caller's and unchanged.
    struct Case {
        int32_t id;
        bool loaded;
    };
    for (Case c : {Case{0, true}, Case{5, true}, Case{255, false}, Case{-2, true}, Case{INT32_MIN, true}}) {
        std::unique_ptr<MVDrumKitMap> map(LoadedMap(c.id));
        EXPECT_FALSE(score.AttachCustomizedDrumKitMap(map.get(), c.loaded)) << c.id;
        EXPECT_EQ(map->id, c.id);
    }
    EXPECT_TRUE(score.drumKitMaps.IsEmpty());
    EXPECT_EQ(score.lastDrumKitMapId, 256u);

    MVDrumKitMap* map = new MVDrumKitMap;
    ASSERT_TRUE(score.AttachCustomizedDrumKitMap(map, false));
    EXPECT_FALSE(score.AttachCustomizedDrumKitMap(map, false)) << "twice";
    EXPECT_FALSE(score.AttachCustomizedDrumKitMap(map, true)) << "twice, as loaded";
    std::unique_ptr<MVDrumKitMap> sameId(LoadedMap(257));
    EXPECT_FALSE(score.AttachCustomizedDrumKitMap(sameId.get(), true)) << "an id in use";
    EXPECT_EQ(Ids(score), std::vector<int32_t>{257});

    // No id is left past the largest a map can carry.
    std::unique_ptr<MVDrumKitMap> top(LoadedMap(INT32_MAX));
    ASSERT_TRUE(score.AttachCustomizedDrumKitMap(top.get(), true));
    top.release();
    std::unique_ptr<MVDrumKitMap> late(new MVDrumKitMap);
    EXPECT_FALSE(score.AttachCustomizedDrumKitMap(late.get(), false));
    EXPECT_EQ(late->id, -1);
}

TEST(MVScoreDrumKits, LoadedMapsGetTheirSharesOnce)
{
    MVScore score;
    // Built from raw entries, as a reader does: the copy constructor
    // already filled the shares, attaching must not add them again.
    MVDrumKitMap* map = LoadedMap(400);
    ASSERT_TRUE(score.AttachCustomizedDrumKitMap(map, true));
    EXPECT_EQ(Keys(map->GetSharedInstruments(5)), (std::vector<int>{37, 38, 40}));
    EXPECT_EQ(Keys(map->GetSharedInstruments(-1)), std::vector<int>{44});
}

TEST(MVScoreDrumKits, HostileEntriesAreMadeSafe)
{
    MVUnpitchedInstrument entry;
    std::memset(entry.name, 'x', sizeof entry.name); // no end in the array
    entry.noteheadGroup = 42;
    entry.soundKey = 200;
    entry.staffPosition = 5;

    MVDrumKitMap map;
    map.SetInstrument(60, entry);
    EXPECT_EQ(std::strlen(map.instruments[60].name), MVUnpitchedInstrument::kNameSize - 1);
    EXPECT_EQ(map.instruments[60].noteheadGroup, 0);
    EXPECT_EQ(map.instruments[60].soundKey, 255);
    map.SetInstrument(128, entry);
    map.SetInstrument(255, entry);
    for (unsigned k = 0; k < MVDrumKitMap::kKeyCount; ++k)
        EXPECT_EQ(map.instruments[k].IsEmpty(), k != 60) << k;

    // Entries written straight into a map are checked when the score takes it.
    auto score = DrumScore();
    MVDrumKitMap* loaded = LoadedMap(300);
    loaded->instruments[38] = entry;
    std::memset(loaded->name, 'y', sizeof loaded->name);
    loaded->instruments[38].noteheadGroup = -3;
    ASSERT_TRUE(score->AttachCustomizedDrumKitMap(loaded, true));
    EXPECT_EQ(std::strlen(loaded->name), MVDrumKitMap::kNameSize - 1);
    EXPECT_EQ(std::strlen(loaded->instruments[38].name), MVUnpitchedInstrument::kNameSize - 1);
    EXPECT_EQ(loaded->instruments[38].noteheadGroup, 0);
    EXPECT_EQ(loaded->instruments[38].soundKey, 255);
    // A sound key past 127 is no sound: the drum has no place on the stave.
    MVStave& stave = *score->staves[0];
    stave.drumKitMapId = 300;
    int32_t position = 7;
    EXPECT_FALSE(stave.MatchPercussionStavePositionFromSemitone(score.get(), 38, position));
    EXPECT_EQ(position, 0);
    EXPECT_TRUE(stave.MatchPercussionStavePositionFromSemitone(score.get(), 37, position));
    EXPECT_EQ(position, 5);
}

TEST(MVScoreDrumKits, UpdateDetachRenameAndUsers)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("Drums", {mvtest::Percussion(), mvtest::Standard(), mvtest::Percussion()})
                     .Bars(2)
                     .Build();
    MVDrumKitMap* first = new MVDrumKitMap(mapDefaultDrumKit);
    MVDrumKitMap* second = new MVDrumKitMap;
    ASSERT_TRUE(score->AttachCustomizedDrumKitMap(first, false));
    ASSERT_TRUE(score->AttachCustomizedDrumKitMap(second, false));
    score->staves[0]->drumKitMapId = 257;
    score->staves[2]->drumKitMapId = 257;

    LVector<unsigned> users;
    users.Add(99u); // appended to, not emptied
    score->GetStavesUsingCustomizedDrumKitMap(users, 257);
    ASSERT_EQ(users.GetCount(), 3u);
    EXPECT_EQ(users[1], 0u);
    EXPECT_EQ(users[2], 2u);

    // The replacement takes the old map's place; the staves using it are
    // laid out again, the others are not.
    score->CommitChange();
    for (uint32_t b = 0; b < score->barCount; ++b)
        for (uint32_t s = 0; s < score->staveCount; ++s)
            ASSERT_FALSE(score->GetCell(b, s)->voices[0].bChanged);
    MVDrumKitMap* replacement = new MVDrumKitMap(*first);
    replacement->id = 257;
    MVUnpitchedInstrument snare = replacement->instruments[38];
    snare.staffPosition = 3;
    replacement->SetInstrument(38, snare);
    EXPECT_EQ(score->UpdateCustomizedDrumKitMap(replacement), first);
    delete first;
    EXPECT_EQ(score->drumKitMaps[0], replacement);
    EXPECT_TRUE(score->bLayoutDirty);
    for (uint32_t b = 0; b < score->barCount; ++b) {
        EXPECT_TRUE(score->GetCell(b, 0)->voices[0].bChanged);
        EXPECT_FALSE(score->GetCell(b, 1)->voices[0].bChanged);
        EXPECT_TRUE(score->GetCell(b, 2)->voices[0].bChanged);
    }
    // Handing back the score's own map, or one of an unknown id, replaces
    // nothing.
    EXPECT_EQ(score->UpdateCustomizedDrumKitMap(replacement), nullptr);
    EXPECT_EQ(score->drumKitMaps[0], replacement);
    std::unique_ptr<MVDrumKitMap> stranger(LoadedMap(999));
    EXPECT_EQ(score->UpdateCustomizedDrumKitMap(stranger.get()), nullptr);
    EXPECT_EQ(score->UpdateCustomizedDrumKitMap(nullptr), nullptr);

    EXPECT_TRUE(score->RenameCustomizedDrumKitMap(258, "Brushes"));
    EXPECT_STREQ(second->name, "Brushes");
    EXPECT_TRUE(score->RenameCustomizedDrumKitMap(258, ""));
    EXPECT_STREQ(second->name, "Brushes");
    EXPECT_FALSE(score->RenameCustomizedDrumKitMap(259, "None"));

    EXPECT_EQ(score->DetachCustomizedDrumKitMap(259), nullptr);
    std::unique_ptr<MVDrumKitMap> detached(score->DetachCustomizedDrumKitMap(257));
    EXPECT_EQ(detached.get(), replacement);
    EXPECT_EQ(Ids(*score), std::vector<int32_t>{258});
    // Given back, it keeps its id, and no new map takes that id.
    ASSERT_TRUE(score->AttachCustomizedDrumKitMap(detached.release(), false));
    EXPECT_EQ(Ids(*score), (std::vector<int32_t>{257, 258}));
    ASSERT_TRUE(score->AttachCustomizedDrumKitMap(new MVDrumKitMap, false));
    EXPECT_EQ(Ids(*score), (std::vector<int32_t>{257, 258, 259}));
}

TEST(MVScoreDrumKits, PercussionPitchesRunByKitPosition)
{
    auto score = DrumScore();
    // Steps would give 38, 44, 49; the kit places 44 below 38.
    MVNote* note = DrumChord(*score, {kCrash49, kSnare38, kPedalHat44});
    EXPECT_EQ(PitchKeys(*note), (std::vector<uint32_t>{44, 38, 49}));

    // A key outside the kit has no place: steps decide against it.
    MVNote* mixed = mvtest::AddNote(*score, 0, 0, 1, 0.5f, MVNoteTypeQuarter, {});
    score->AttachPitch(MVScore::CreatePitch(kCrash49.step, kCrash49.accidental, kMVDefaultVelocity), mixed);
    score->AttachPitch(MVScore::CreatePitch(kClap39.step, kClap39.accidental, kMVDefaultVelocity), mixed);
    EXPECT_EQ(PitchKeys(*mixed), (std::vector<uint32_t>{39, 49}));

    // A new value goes to its kit place: the snare becomes a crash.
    MVPitch* snare = note->pitches[1];
    score->SetPitchValue(snare, kCrash49.step);
    snare->accidental = MVAccidentalSharp;
    score->SetPitchValue(snare, kCrash49.step);
    EXPECT_EQ(PitchKeys(*note), (std::vector<uint32_t>{44, 49, 49}));
    EXPECT_EQ(note->pitches[2], snare) << "equal places keep their order";
}

TEST(MVScoreDrumKits, PitchOrderFollowsTheStavesOwnKit)
{
    auto score = DrumScore();
    MVDrumKitMap* kit = new MVDrumKitMap(mapDefaultDrumKit);
    MVUnpitchedInstrument entry = kit->instruments[44];
    entry.staffPosition = 12;
    kit->SetInstrument(44, entry);
    ASSERT_TRUE(score->AttachCustomizedDrumKitMap(kit, false));
    score->staves[0]->drumKitMapId = static_cast<uint32_t>(kit->id);

    MVNote* note = DrumChord(*score, {kCrash49, kSnare38, kPedalHat44});
    EXPECT_EQ(PitchKeys(*note), (std::vector<uint32_t>{38, 49, 44}));

    // A stave whose map is gone falls back to the default kit.
    score->staves[0]->drumKitMapId = 999;
    MVNote* other = mvtest::AddNote(*score, 0, 0, 1, 0.5f, MVNoteTypeQuarter, {});
    for (const Drum& d : {kCrash49, kSnare38, kPedalHat44})
        score->AttachPitch(MVScore::CreatePitch(d.step, d.accidental, kMVDefaultVelocity), other);
    EXPECT_EQ(PitchKeys(*other), (std::vector<uint32_t>{44, 38, 49}));
}
