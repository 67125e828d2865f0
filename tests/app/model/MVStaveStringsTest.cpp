/*
 * Checks how a stave turns a pitch number into a place on its lines: a string and fret on
 * tablature, a staff position on percussion. Both lookups write their second result through a
 * reference. For strings that argument is also the request going in, so its value before the call
 * matters; for percussion the returned bool alone tells a hit from a miss. Staves are built
 * without a score where the lookup needs none.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/model/MVScore.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// Replaces the stave's tuning with a new one, which the stave keeps; the caller has nothing to
// delete. Callers give the stave as many lines as there are pitches.
void Tune(MVStave& stave, std::vector<uint8_t> pitches, uint8_t lowestFret = 0)
{
    MVStringTuningProps props;
    props.SetTuning(static_cast<unsigned>(pitches.size()), pitches.data());
    props.lowestFret = lowestFret;
    stave.tuning.Assign(new MVStringTuningProps(props));
}

} // namespace

TEST(MVStaveStrings, StringAndFret)
{
    // The requested string goes in, -1 for none, and the chosen string comes out. Pitch 50 on the
    // guitar tuning is fret 0 on string 2 (50 - 50) or fret 5 on string 1 (50 - 45). With a lowest
    // fret of 2 the open string drops out and fret 5 wins. Below every string the fret goes
    // negative: 30 - 40 = -10.
    struct Case {
        const char* name;
        std::vector<uint8_t> tuning;
        uint8_t lowestFret;
        uint32_t semitone;
        int32_t requested;
        int32_t fret;
        int32_t string;
    };
    const std::vector<uint8_t> guitar = {40, 45, 50, 55, 59, 64};
    const Case cases[] = {
        {"open string beats fret 5", guitar, 0, 50, -1, 0, 2},
        {"requested string in range", guitar, 0, 50, 1, 5, 1},
        {"request past the lines", guitar, 0, 50, 6, 0, 2},
        {"request past the frets", guitar, 0, 90, 0, 26, 5},
        {"lowest usable fret", guitar, 2, 50, -1, 5, 1},
        {"below every string", guitar, 0, 30, -1, -10, 0},
        // Not rising: every string is tried; a tie keeps the higher string.
        {"re-entrant", {67, 60, 64, 69}, 0, 68, -1, 1, 0},
        {"tie", {64, 60, 64}, 0, 66, -1, 2, 2},
        {"huge semitone", guitar, 0, UINT32_MAX, -1, INT32_MAX, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MVStave* stave = MVScore::CreateStave(MVStaffTypeTablature, static_cast<unsigned>(c.tuning.size()));
        stave->Set(MVStaffTypeTablature, static_cast<unsigned>(c.tuning.size()));
        Tune(*stave, c.tuning, c.lowestFret);
        int32_t string = c.requested;
        EXPECT_EQ(stave->GetStringFretFromSemitone(c.semitone, string), c.fret);
        EXPECT_EQ(string, c.string);
        // The stave was never attached to a score, so the test has to delete it.
        delete stave;
    }
}

// Without a tuning, or with one that has no strings, the fret is 0. A requested string within the
// 6 lines is kept, and 6 itself, one past the last, comes back as -1.
TEST(MVStaveStrings, WithoutTuning)
{
    MVStave stave;
    stave.lineCount = 6;
    int32_t string = 3;
    EXPECT_EQ(stave.GetStringFretFromSemitone(50, string), 0);
    EXPECT_EQ(string, 3);
    string = 6;
    EXPECT_EQ(stave.GetStringFretFromSemitone(50, string), 0);
    EXPECT_EQ(string, -1);
    stave.tuning.Assign(new MVStringTuningProps);
    string = 1;
    EXPECT_EQ(stave.GetStringFretFromSemitone(50, string), 0);
}

TEST(MVStaveStrings, PercussionPositions)
{
    auto score = mvtest::ScoreBuilder().Part("Drums", {mvtest::Percussion()}).Bars(1).Build();
    MVStave* stave = score->GetStave(0);
    // Reset to 99 before a lookup that should miss, because a miss writes 0 and that must be seen
    // to happen. A hit can be negative, as 44 gives -1.
    int32_t position = 99;
    EXPECT_TRUE(stave->MatchPercussionStavePositionFromSemitone(score.get(), 38, position));
    EXPECT_EQ(position, 5);
    EXPECT_TRUE(stave->MatchPercussionStavePositionFromSemitone(score.get(), 44, position));
    EXPECT_EQ(position, -1);
    position = 99;
    EXPECT_FALSE(stave->MatchPercussionStavePositionFromSemitone(score.get(), 39, position));
    EXPECT_EQ(position, 0);
    position = 99;
    EXPECT_FALSE(stave->MatchPercussionStavePositionFromSemitone(score.get(), 128, position));
    EXPECT_EQ(position, 0);
    position = 99;
    EXPECT_FALSE(stave->MatchPercussionStavePositionFromSemitone(nullptr, 38, position));
    EXPECT_EQ(position, 0);

    // A user map by id; ids below 256 always mean the default map.
    auto* map = new MVDrumKitMap;
    map->id = 300;
    MVUnpitchedInstrument snare;
    std::snprintf(snare.name, sizeof snare.name, "%s", "Snare");
    snare.staffPosition = 12;
    snare.soundKey = 38;
    map->SetInstrument(38, snare);
    // The entry stored for 40 sounds key 200, so looking up 40 in this map must miss.
    snare.soundKey = 200;
    map->SetInstrument(40, snare);
    score->drumKitMaps.Add(map);

    stave->drumKitMapId = 300;
    EXPECT_TRUE(stave->MatchPercussionStavePositionFromSemitone(score.get(), 38, position));
    EXPECT_EQ(position, 12);
    EXPECT_FALSE(stave->MatchPercussionStavePositionFromSemitone(score.get(), 40, position));
    EXPECT_FALSE(stave->MatchPercussionStavePositionFromSemitone(score.get(), 36, position));

    // No map has the id 301, so the lookup falls back to the default map and gives 5 again, not
    // the 12 of the user map.
    stave->drumKitMapId = 301;
    EXPECT_TRUE(stave->MatchPercussionStavePositionFromSemitone(score.get(), 38, position));
    EXPECT_EQ(position, 5);
    map->id = 5;
    stave->drumKitMapId = 5;
    EXPECT_TRUE(stave->MatchPercussionStavePositionFromSemitone(score.get(), 38, position));
    EXPECT_EQ(position, 5);
}
