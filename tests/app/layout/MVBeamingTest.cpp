/*
 * Checks which notes are joined by beams, how secondary beams and hooks are placed, and how slope,
 * stem direction and stem length follow from the pitches. Short item lists are turned into a
 * one-bar score, whose build already lays out the bar and creates the beams. Tests that then
 * change notes, tuplets, tremolos or the time signature run the layout again through Relayout
 * before they look at the result. Groupings are compared as text made of note indices, while
 * positions are compared with the spacing the score itself reports. A larger y lies lower on the
 * stave, so a beam above a head has the smaller value.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/MVScore.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// G4 in the treble clef: staff position 2.
constexpr unsigned kStepG4 = 39;

// One entry of a bar written in short form. The step is the pitch and has no effect for a rest,
// since MakeBar passes it on for notes only.
struct Item {
    MVNoteType type;
    unsigned dots = 0;
    bool rest = false;
    unsigned step = kStepG4;
};

Item N(MVNoteType type, unsigned dots = 0) { return {type, dots, false, kStepG4}; }
Item R(MVNoteType type) { return {type, 0, true, kStepG4}; }
Item P(MVNoteType type, unsigned step) { return {type, 0, false, step}; }

std::vector<Item> Repeat(Item item, unsigned count) { return std::vector<Item>(count, item); }

std::vector<Item> Concat(std::vector<Item> a, const std::vector<Item>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One bar of one standard stave holding the items in voice 0.
std::unique_ptr<MVScore> MakeBar(unsigned beats, unsigned unit, const std::vector<Item>& items,
                                 mvtest::StaveSpec stave = mvtest::Standard())
{
    mvtest::ScoreBuilder builder;
    builder.Part("P", {stave}).Bars(1).Time(0, MVTimeNumbers, beats, unit);
    // The starting positions only need to rise from item to item. When a note sounds follows from
    // the durations before it and not from this x, and the items need not fill the bar.
    float x = 0.5f;
    for (const Item& item : items) {
        if (item.rest)
            builder.Rest(0, 0, 0, x, item.type);
        else
            builder.Note(0, 0, 0, x, item.type, {item.step}, item.dots);
        x += 0.4f;
    }
    return builder.Build();
}

MVVoice& Voice(MVScore& score, unsigned voice = 0) { return score.GetCell(0, 0)->voices[voice]; }

// Rests are part of the list, so the indices in the expected texts count them: in a bar whose
// third item is a rest, the next note is number 3.
std::vector<MVNote*> Notes(MVVoice& voice)
{
    std::vector<MVNote*> notes;
    for (MVNote* n = voice.notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
        notes.push_back(n);
    return notes;
}

// Tests write straight into notes and bars, which does not tell the score that anything changed.
// The voice and the score therefore have to be marked before CommitChange, which then builds the
// beams anew.
void Relayout(MVScore& score, MVVoice& voice)
{
    voice.MarkChanged();
    score.bLayoutDirty = true;
    score.CommitChange();
}

int IndexOf(const std::vector<MVNote*>& notes, const MVBaseNote* note)
{
    for (size_t i = 0; i < notes.size(); ++i)
        if (notes[i] == note)
            return static_cast<int>(i);
    return -1;
}

// The primary beams as "first-last" note indices, left to right.
std::string PrimaryBeams(MVVoice& voice)
{
    const std::vector<MVNote*> notes = Notes(voice);
    std::string text;
    const MVBeam* previous = nullptr;
    for (const MVNote* n : notes) {
        // A beam is written when it differs from that of the note before. An unbeamed note resets
        // the comparison, so a beam interrupted by such a note would be written twice and fail the
        // test.
        if (n->beam && n->beam != previous) {
            if (!text.empty())
                text += " ";
            text += std::to_string(IndexOf(notes, n->beam->firstNote)) + "-" +
                    std::to_string(IndexOf(notes, n->beam->lastNote));
        }
        previous = n->beam;
    }
    return text;
}

// Notes point only at their primary beam. A secondary beam starts at a note whose link leads to
// another beam, which is how the two kinds are told apart.
bool IsPrimary(const MVBeam* beam)
{
    return beam->firstNote && beam->firstNote->beam == beam;
}

// The secondary beams as "first-last:kind", sorted by first note.
std::string SecondaryBeams(MVVoice& voice)
{
    // The list order of the beams is not relied on, so they are sorted by first note, then last
    // note, then text. The factor 100 keeps the keys apart because no test here has more than 96
    // notes. The kind is printed as its number: 2 is a full beam, 1 a hook pointing left and 0 a
    // hook pointing right.
    const std::vector<MVNote*> notes = Notes(voice);
    std::vector<std::pair<int, std::string>> items;
    for (const MVBeam* b = voice.beams.GetHead(); b; b = b->next)
        if (!IsPrimary(b))
            items.push_back({IndexOf(notes, b->firstNote) * 100 + IndexOf(notes, b->lastNote),
                             std::to_string(IndexOf(notes, b->firstNote)) + "-" +
                                 std::to_string(IndexOf(notes, b->lastNote)) + ":" + std::to_string(b->kind)});
    std::sort(items.begin(), items.end());
    std::string text;
    for (const auto& item : items)
        text += (text.empty() ? "" : " ") + item.second;
    return text;
}

// Each break pairs a note index with the value for its beamBreak: the largest positive value
// starts a new primary beam at that note, -1 keeps the note out of beams, and -16 or -32 splits
// only the secondary beams from that note value on.
struct GroupCase {
    const char* name;
    unsigned beats;
    unsigned unit;
    std::vector<Item> items;
    std::vector<std::pair<unsigned, int32_t>> breaks;
    const char* primary;
};

TEST(MVBeamingTest, GroupsFollowTheTimeSignatureAndTheBreaks)
{
    const MVNoteType e = MVNoteTypeEighth;
    const MVNoteType s = MVNoteTypeSixteenth;
    // An eighth lasts 32 units here, so a half bar of 4/4 ends at 128. In the row with the
    // crossing note, the dotted eighth runs from 96 to 144 and belongs to neither side. The
    // sixteenth in the second half makes that half split at 192, so notes 4 and 5 are joined and
    // note 6, starting at 192, stays alone.
    const std::vector<GroupCase> cases = {
        {"eighths in 4/4 by half bars", 4, 4, Repeat(N(e), 8), {}, "0-3 4-7"},
        {"sixteenths in 4/4 by quarters", 4, 4, Repeat(N(s), 16), {}, "0-3 4-7 8-11 12-15"},
        {"sixteenths split only their half", 4, 4,
         Concat({N(e), N(e), N(s), N(s), N(e)}, Repeat(N(e), 4)), {}, "0-1 2-4 5-8"},
        {"eighths in 3/4 by the bar", 3, 4, Repeat(N(e), 6), {}, "0-5"},
        {"eighths in 6/8 by dotted quarters", 6, 8, Repeat(N(e), 6), {}, "0-2 3-5"},
        {"eighths in 2/4 by the beat", 2, 4, Repeat(N(e), 4), {}, "0-1 2-3"},
        {"a rest ends a group", 4, 4, Concat({N(e), N(e), R(e), N(e)}, Repeat(N(e), 4)), {}, "0-1 4-7"},
        {"a lone eighth between rests", 4, 4,
         {R(MVNoteTypeQuarter), N(e), R(e), R(MVNoteTypeHalf)}, {}, ""},
        {"a note crossing the window is left out", 4, 4,
         {N(e), N(e), N(e), N(e, 1), N(s), N(e), N(e)}, {}, "0-2 4-5"},
        {"primary break", 4, 4, Repeat(N(e), 8), {{2, 2147483647}}, "0-1 2-3 4-7"},
        {"never beamed", 4, 4, Repeat(N(e), 8), {{1, -1}}, "2-3 4-7"},
        {"a secondary break keeps the primary beam", 4, 4, Repeat(N(s), 4), {{2, -16}}, "0-3"},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto score = MakeBar(c.beats, c.unit, c.items);
        MVVoice& voice = Voice(*score);
        const std::vector<MVNote*> notes = Notes(voice);
        ASSERT_EQ(notes.size(), c.items.size());
        // Rows without breaks check the beams made while the score was built; the others need
        // another layout after the notes are changed.
        if (!c.breaks.empty()) {
            for (const auto& b : c.breaks)
                notes[b.first]->beamBreak = b.second;
            Relayout(*score, voice);
        }
        EXPECT_EQ(PrimaryBeams(voice), c.primary);
        // Every note of a primary beam points at it, none outside.
        for (const MVBeam* b = voice.beams.GetHead(); b; b = b->next)
            if (IsPrimary(b)) {
                EXPECT_EQ(b->kind, MVBeamFull);
                EXPECT_EQ(b->lastNote->beam, b);
            }
    }
}

// All rows use 3/4, where these notes form one primary beam over the whole bar, so differences can
// only appear in the secondary beams.
TEST(MVBeamingTest, SecondaryBeamsAndPartialHooks)
{
    const MVNoteType e = MVNoteTypeEighth;
    const MVNoteType s = MVNoteTypeSixteenth;
    struct Case {
        const char* name;
        std::vector<Item> items;
        std::vector<std::pair<unsigned, int32_t>> breaks;
        const char* primary;
        const char* secondary;
    };
    // A run of two or more short notes gets a full beam, a single one a hook. The sixteenth at the
    // end has no right neighbour, so its hook points back. With the 32nd break the sixteenth beam
    // still spans 0-3 while the 32nd beam falls apart into 0-1 and 2-3.
    const std::vector<Case> cases = {
        // The dotted eighth lasts longer than the eighth after the
        // sixteenth: the hook points back to it.
        {"after a dotted eighth", {N(e, 1), N(s), N(e), N(e), N(e)}, {}, "0-4", "0-1:1"},
        {"after an eighth", {N(e), N(s), N(e), N(e), N(e)}, {}, "0-4", "1-2:0"},
        {"a sixteenth at the end", {N(e), N(e), N(e), N(e), N(e), N(s)}, {}, "0-5", "4-5:1"},
        {"a break at a sixteenth", Repeat(N(s), 4), {{2, -16}}, "0-3", "0-1:2 2-3:2"},
        {"a 32nd break leaves the sixteenth beam", Repeat(N(MVNoteTypeThirtySecond), 4), {{2, -32}}, "0-3",
         "0-1:2 0-3:2 2-3:2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto score = MakeBar(3, 4, c.items);
        MVVoice& voice = Voice(*score);
        const std::vector<MVNote*> notes = Notes(voice);
        for (const auto& b : c.breaks)
            notes[b.first]->beamBreak = b.second;
        Relayout(*score, voice);
        EXPECT_EQ(PrimaryBeams(voice), c.primary);
        EXPECT_EQ(SecondaryBeams(voice), c.secondary);
    }
}

// A group of 32nds has a primary beam and two more, at one and two steps from it. With stems down
// the beams lie below the heads, so the steps go up and are negative; with stems up they are
// positive.
TEST(MVBeamingTest, SecondaryBeamsStackTowardsTheHeads)
{
    struct Case {
        const char* name;
        mvtest::StaveSpec stave;
        float first;
        float second;
    };
    // On a numbered stave the lines stack downward under the digits, by
    // the thinner beam and the gap.
    for (const Case& c : {Case{"standard", mvtest::Standard(), 0.1875f, 0.375f},
                          Case{"numbered", mvtest::Numbered(), 0.15625f, 0.3125f}}) {
        SCOPED_TRACE(c.name);
        auto score = MakeBar(4, 4, Repeat(N(MVNoteTypeThirtySecond), 8), c.stave);
        MVVoice& voice = Voice(*score);
        const MVBeam* primary = Notes(voice)[0]->beam;
        ASSERT_NE(primary, nullptr);
        // A numbered stave stacks downward whatever the orientation says, so the sign must not be
        // taken from the beam there.
        const float sign = primary->orientation == 1 && c.stave.type != MVStaffTypeNumbered ? -1.0f : 1.0f;
        std::vector<float> offsets;
        for (const MVBeam* b = voice.beams.GetHead(); b; b = b->next)
            if (b != primary && b->firstNote == primary->firstNote)
                offsets.push_back(b->firstY - primary->firstY);
        // Sorted by distance, since the order in which the beams were created is not part of the
        // check.
        std::sort(offsets.begin(), offsets.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        ASSERT_EQ(offsets.size(), 2u);
        EXPECT_NEAR(offsets[0], sign * c.first, 1e-5f);
        EXPECT_NEAR(offsets[1], sign * c.second, 1e-5f);
    }
}

// A tuplet that crosses the border of a group must not be cut. The group takes it whole, and the
// note before it is left without a partner.
TEST(MVBeamingTest, TripletIsTakenWholeAcrossTheWindow)
{
    // 2/4 groups by the quarter; the triplet runs from 32 to 96.
    const MVNoteType e = MVNoteTypeEighth;
    // The rest makes the bar come out even once the triplet is set: 32 for the first note, 64 for
    // the three in the triplet and 32 for the rest fill the 128 of a 2/4 bar.
    auto score = MakeBar(2, 4, {N(e), N(e), N(e), N(e), R(MVNoteTypeEighth)});
    MVVoice& voice = Voice(*score);
    std::vector<MVNote*> notes = Notes(voice);
    EXPECT_EQ(PrimaryBeams(voice), "0-1 2-3");

    auto* tuplet = new MVTuplet;
    tuplet->first = notes[1];
    tuplet->last = notes[3];
    tuplet->unitTime = 32;
    voice.tuplets.AddHead(tuplet);
    // Both directions are needed: the tuplet names its first and last note, and each note names
    // its tuplet. The list takes the tuplet over.
    for (int i = 1; i <= 3; ++i)
        notes[i]->tuplet = tuplet;
    Relayout(*score, voice);
    EXPECT_EQ(PrimaryBeams(voice), "1-3");

    // A nested tuplet counts by its outermost one.
    auto* inner = new MVTuplet;
    inner->first = notes[1];
    inner->last = notes[2];
    inner->parent = tuplet;
    inner->unitTime = 16;
    voice.tuplets.AddHead(inner);
    // A note points at its innermost tuplet; the outer one is reached only through the parent
    // link. The result must stay 1-3 although notes 1 and 2 now name a tuplet that ends earlier.
    notes[1]->tuplet = inner;
    notes[2]->tuplet = inner;
    Relayout(*score, voice);
    EXPECT_EQ(PrimaryBeams(voice), "1-3");
}

// The two notes of a tremolo are beamed as a pair of their own, cut off from their neighbours. The
// tremolo is stored on the first note only, and the layout links the following note as its
// partner.
TEST(MVBeamingTest, TwoNoteTremoloPairStandsApart)
{
    auto score = MakeBar(4, 4, Repeat(N(MVNoteTypeEighth), 8));
    MVVoice& voice = Voice(*score);
    std::vector<MVNote*> notes = Notes(voice);
    auto* tremolo = new MVTremolo;
    tremolo->type = MVTremoloTwoNoteEighth;
    tremolo->note = notes[2];
    notes[2]->EditMarks()->tremolo = tremolo;
    // A stale link elsewhere goes away.
    notes[6]->EditMarks()->partnerTremolo = tremolo;
    Relayout(*score, voice);

    EXPECT_EQ(notes[3]->Marks().partnerTremolo, tremolo);
    EXPECT_EQ(notes[6]->Marks().partnerTremolo, nullptr);
    // The pair sounds in the time of one eighth: 64 to 96.
    EXPECT_EQ(PrimaryBeams(voice), "0-1 2-3 5-7");
}

TEST(MVBeamingTest, TremoloPairStemsFollowThePair)
{
    // C4 alone would stem up; with E5 the pair leans down.
    auto score = MakeBar(4, 4, {P(MVNoteTypeQuarter, 35), P(MVNoteTypeQuarter, 51)});
    MVVoice& voice = Voice(*score);
    std::vector<MVNote*> notes = Notes(voice);
    auto* tremolo = new MVTremolo;
    tremolo->type = MVTremoloTwoNote16th;
    tremolo->note = notes[0];
    notes[0]->EditMarks()->tremolo = tremolo;
    Relayout(*score, voice);
    // Makes sure the first note is a low one, so that its stem turning down can only come from the
    // pair.
    ASSERT_EQ(notes[0]->pitches[0]->staffPosition, -2);
    score->CorrectStemOrientationForTwoNoteTremolo(notes[0]);
    EXPECT_EQ(notes[0]->stemOrientation, MVOrientationDown);
    EXPECT_EQ(notes[1]->stemOrientation, MVOrientationDown);

    // The partner starting a tremolo of its own cancels the pair.
    auto* own = new MVTremolo;
    own->type = MVTremoloTwoNoteEighth;
    own->note = notes[1];
    notes[1]->EditMarks()->tremolo = own;
    // Both stems are put up again by hand, so the check below would notice if the pair still
    // turned them down.
    notes[0]->stemOrientation = MVOrientationUp;
    notes[1]->stemOrientation = MVOrientationUp;
    score->CorrectStemOrientationForTwoNoteTremolo(notes[0]);
    EXPECT_EQ(notes[0]->stemOrientation, MVOrientationUp);
}

TEST(MVBeamingTest, OrientationByPitchVoiceAndSetting)
{
    const MVNoteType e = MVNoteTypeEighth;
    // Low notes: stems up, the beam above the heads.
    auto low = MakeBar(4, 4, {P(e, 37), P(e, 39)});
    const MVBeam* beam = Notes(Voice(*low))[0]->beam;
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->orientation, 0);
    std::vector<MVNote*> lowNotes = Notes(Voice(*low));
    for (const MVNote* n : lowNotes)
        EXPECT_EQ(n->stemOrientation, MVOrientationUp);
    // The beam has to lie above both heads, which means a smaller y at either end.
    EXPECT_LT(beam->firstY, MVPitchStaveHeightFromPosition(lowNotes[0]->pitches[0]));
    EXPECT_LT(beam->lastY, MVPitchStaveHeightFromPosition(lowNotes[1]->pitches[0]));

    // High notes: down; the user's setting wins.
    auto high = MakeBar(4, 4, {P(e, 47), P(e, 49)});
    MVVoice& voice = Voice(*high);
    EXPECT_EQ(Notes(voice)[0]->beam->orientation, 1);
    // The setting is written to each note of the group, so the test does not depend on which of
    // them is asked.
    for (MVNote* n : Notes(voice))
        n->beamOrientation = MVOrientationUp;
    Relayout(*high, voice);
    EXPECT_EQ(Notes(voice)[0]->beam->orientation, 0);

    // With a second voice in the cell, voice 1 stems up whatever the pitch.
    for (MVNote* n : Notes(voice))
        n->beamOrientation = MVOrientationAuto;
    // Voices count from 0 in the code, so this is the second voice. The user setting was reset
    // just before, and the high pitches alone would turn the stems down.
    mvtest::AddNote(*high, 0, 0, 1, 0.5f, MVNoteTypeHalf, {35});
    Relayout(*high, voice);
    EXPECT_EQ(Notes(voice)[0]->beam->orientation, 0);
}

// Slope tests measure the spacing the bar layout gives.
float Space(const MVScore& score, const MVNote* a, const MVNote* b) { return score.ComputeNoteSpace(a, b); }

// The two notes are joined by a line whose angle is halved and then limited to 20 degrees, which
// is 0.34906584 in radians.
TEST(MVBeamingTest, SlopeIsHalfTheMeanAngleAndAtMostTwentyDegrees)
{
    const MVNoteType e = MVNoteTypeEighth;
    struct Case {
        const char* name;
        unsigned low;
        unsigned high;
        bool clamped;
    };
    for (const Case& c : {Case{"gentle", 37, 39, false}, Case{"steep", 37, 51, true}}) {
        SCOPED_TRACE(c.name);
        auto score = MakeBar(4, 4, {P(e, c.low), P(e, c.high)});
        std::vector<MVNote*> notes = Notes(Voice(*score));
        const MVBeam* beam = notes[0]->beam;
        ASSERT_NE(beam, nullptr);
        const float x = Space(*score, notes[0], notes[1]);
        ASSERT_GT(x, 0.1f);
        // One staff step is 0.125 high. The gentle pair rises 2 steps or 0.25, the steep one 14
        // steps or 1.75.
        const float rise = 0.125f * static_cast<float>(c.high - c.low);
        float angle = std::atan2(rise, x) / 2;
        // The spacing comes from the layout, so this confirms that each case really falls on the
        // side of the limit it is meant to test.
        ASSERT_EQ(angle > 0.34906584f, c.clamped);
        if (c.clamped)
            angle = 0.34906584f;
        // First minus last, because a beam that rises to the right ends at a smaller y.
        EXPECT_NEAR((beam->firstY - beam->lastY) / x, std::tan(angle), 1e-4f);
    }
}

TEST(MVBeamingTest, StemsDownLastEndNotAboveTheMiddleLine)
{
    // Two high eighths (positions 12 and 14): the rising beam would end
    // above the middle line.
    auto score = MakeBar(4, 4, {P(MVNoteTypeEighth, 49), P(MVNoteTypeEighth, 51)});
    std::vector<MVNote*> notes = Notes(Voice(*score));
    const MVBeam* beam = notes[0]->beam;
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->orientation, 1);
    const float x = Space(*score, notes[0], notes[1]);
    // Where the last end would lie without the limit. For a spacing of 1, half the angle of 0.25
    // has a tangent of about 0.123, which puts the end near 0.377, above the middle line at 0.5.
    const float unclamped = 0.5f - std::tan(std::atan2(0.25f, x) / 2) * x;
    ASSERT_LT(unclamped, 0.5f);
    EXPECT_FLOAT_EQ(beam->firstY, 0.5f);
    EXPECT_FLOAT_EQ(beam->lastY, 0.5f);
    // The stem has to follow the limited end of the beam, so its length is measured from 0.5 and
    // not from the slanted line.
    EXPECT_FLOAT_EQ(notes[1]->stemLength, 0.5f - MVPitchStaveHeightFromPosition(notes[1]->pitches[0]));
    EXPECT_EQ(notes[1]->stemOrientation, MVOrientationDown);
}

// The pitches jump up and down, so the inner heads do not lie along the beam. The beam has to be
// placed so that even the note closest to it keeps its least stem length.
TEST(MVBeamingTest, StemsReachTheBeamWithRoomToSpare)
{
    const MVNoteType e = MVNoteTypeEighth;
    auto score = MakeBar(4, 4, {P(e, 30), P(e, 44), P(e, 33), P(e, 40)});
    std::vector<MVNote*> notes = Notes(Voice(*score));
    const MVBeam* beam = notes[0]->beam;
    ASSERT_NE(beam, nullptr);
    const bool down = beam->orientation == 1;
    const float xLast = Space(*score, notes[0], notes[3]);
    for (MVNote* n : notes) {
        SCOPED_TRACE(IndexOf(notes, n));
        const float x = Space(*score, notes[0], n);
        // The beam is a straight line between its two ends, so its height at an inner note follows
        // from that note's share of the total spacing.
        const float y = beam->firstY + (beam->lastY - beam->firstY) * x / xLast;
        const float p = MVPitchStaveHeightFromPosition(n->pitches[0]);
        EXPECT_EQ(n->stemOrientation, down ? MVOrientationDown : MVOrientationUp);
        EXPECT_NEAR(n->stemLength, down ? y - p : p - y, 1e-4f);
        // The small amount on the left keeps rounding from failing a stem that has exactly the
        // least length.
        EXPECT_GE(n->stemLength + 1e-4f, MVComputeStemLength(n, true));
    }
}

TEST(MVBeamingTest, NegativeStemIsReversed)
{
    // Two high notes with a low one placed left of the first: the beam
    // rises, its last end is pulled down to the middle line, and the line
    // through the ends passes above the low note's head.
    const MVNoteType e = MVNoteTypeEighth;
    auto score = MakeBar(4, 4, {P(e, 49), P(e, 37), P(e, 51)});
    MVVoice& voice = Voice(*score);
    std::vector<MVNote*> notes = Notes(voice);
    notes[0]->position = 5.0f;
    notes[1]->position = 0.5f;
    notes[2]->position = 5.4f;
    // The beams from the build are removed and the links to them cleared, so that no note refers
    // to a beam that is gone. The group is then created directly, using the positions set above.
    voice.beams.Clear();
    for (MVNote* n : notes)
        n->beam = nullptr;
    score->CreateBeamGroup({notes[0], notes[2], 0}, &voice);
    const MVBeam* beam = notes[0]->beam;
    ASSERT_NE(beam, nullptr);
    ASSERT_EQ(beam->orientation, 1);
    ASSERT_FLOAT_EQ(beam->lastY, 0.5f);
    // The low note lies to the left of the first, so its share is negative: (0.5 - 5.0) / (5.4 -
    // 5.0) = -11.25. The line of the beam is extended that far beyond its start.
    const float x = Space(*score, notes[0], notes[1]) / Space(*score, notes[0], notes[2]);
    const float y = beam->firstY + (beam->lastY - beam->firstY) * x;
    const float p = MVPitchStaveHeightFromPosition(notes[1]->pitches[0]);
    // Confirms that the line really passes above the head; otherwise an ordinary downward stem
    // would be right.
    ASSERT_LT(y - p, 0);
    EXPECT_EQ(notes[1]->stemOrientation, MVOrientationUp);
    // The reversed stem covers the distance to the beam and 0.125 more. With the beam 0.5 above
    // the head it would be 0.625 long.
    EXPECT_NEAR(notes[1]->stemLength, 0.125f - (y - p), 1e-4f);
    EXPECT_EQ(notes[0]->stemOrientation, MVOrientationDown);
}

// The group stops after 64 notes, and the 32 that remain in the bar get no beam at all rather than
// a second group.
TEST(MVBeamingTest, AGroupJoinsAtMostSixtyFourNotes)
{
    auto score = MakeBar(3, 2, Repeat(N(MVNoteTypeSixtyFourth), 96));
    MVVoice& voice = Voice(*score);
    std::vector<MVNote*> notes = Notes(voice);
    ASSERT_EQ(notes.size(), 96u);
    EXPECT_EQ(PrimaryBeams(voice), "0-63");
    for (size_t i = 64; i < notes.size(); ++i)
        EXPECT_EQ(notes[i]->beam, nullptr);
    // The sixteenth, thirty-second and sixty-fourth beams span the same 64.
    EXPECT_EQ(SecondaryBeams(voice), "0-63:2 0-63:2 0-63:2");
}

// The grace notes form a group apart from the note they belong to. Their secondary beams lie
// closer together than those of ordinary notes: 0.1125 a step instead of 0.1875.
TEST(MVBeamingTest, GraceNotesAreBeamedAmongThemselves)
{
    auto score = MakeBar(4, 4, {N(MVNoteTypeQuarter)});
    MVVoice& voice = Voice(*score);
    MVNote* host = Notes(voice)[0];
    // Added right to left: eighth, 32nd, 16th reads 16th, 32nd, eighth.
    MVGraceNote* right = mvtest::AddGraceNote(*score, host, {40}, MVNoteTypeEighth);
    MVGraceNote* middle = mvtest::AddGraceNote(*score, host, {41}, MVNoteTypeThirtySecond);
    MVGraceNote* left = mvtest::AddGraceNote(*score, host, {42}, MVNoteTypeSixteenth);
    Relayout(*score, voice);

    const MVBeam* primary = left->beam;
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->firstNote, left);
    EXPECT_EQ(primary->lastNote, right);
    EXPECT_EQ(middle->beam, primary);
    EXPECT_EQ(right->beam, primary);
    EXPECT_EQ(host->beam, nullptr);
    EXPECT_EQ(primary->orientation, 0);

    // The lone 32nd hooks left: its left neighbour is the shorter one.
    std::vector<const MVBeam*> secondary;
    for (const MVBeam* b = voice.beams.GetHead(); b; b = b->next)
        if (b != primary)
            secondary.push_back(b);
    ASSERT_EQ(secondary.size(), 2u);
    // The two secondary beams may come in either order, so each is recognised by its kind and the
    // flags make sure both were found.
    bool sixteenth = false, hook = false;
    for (const MVBeam* b : secondary) {
        if (b->kind == MVBeamFull && b->firstNote == left && b->lastNote == middle) {
            sixteenth = true;
            EXPECT_NEAR(b->firstY - primary->firstY, 0.1125f, 1e-5f);
        }
        // A hook also names two notes: pointing left, it ends at the note that carries it and
        // starts at the neighbour it points to.
        if (b->kind == MVBeamPartialLeft && b->firstNote == left && b->lastNote == middle) {
            hook = true;
            EXPECT_NEAR(b->firstY - primary->firstY, 0.225f, 1e-5f);
        }
    }
    EXPECT_TRUE(sixteenth);
    EXPECT_TRUE(hook);

    // A quarter grace note splits the run: a single eighth is left.
    left->noteType = MVNoteTypeQuarter;
    Relayout(*score, voice);
    EXPECT_EQ(middle->beam, right->beam);
    EXPECT_NE(middle->beam, nullptr);
    EXPECT_EQ(left->beam, nullptr);
}

// Much of this test lies in coming to an end at all: several layouts run on values that could
// divide by zero, overflow or loop, and only some of them are followed by a check.
TEST(MVBeamingTest, DamagedInputNeverHangsOrCrashes)
{
    const MVNoteType e = MVNoteTypeEighth;
    {
        // Beat unit 0 and beats 0.
        auto score = MakeBar(4, 4, Repeat(N(e), 8));
        MVVoice& voice = Voice(*score);
        score->bars[0]->timeSignature.beatUnit = 0;
        Relayout(*score, voice);
        EXPECT_EQ(voice.beams.GetHead(), nullptr);
        score->bars[0]->timeSignature.beatUnit = 4;
        score->bars[0]->timeSignature.beats = 0;
        Relayout(*score, voice);
        // With beats still 0, a very large beat unit is tried as well, since it makes the length
        // of one beat vanishingly small.
        score->bars[0]->timeSignature.beatUnit = 1024;
        Relayout(*score, voice);
        EXPECT_EQ(voice.beams.GetHead(), nullptr);
    }
    {
        // Tuplets without a span, and a parent loop.
        auto score = MakeBar(4, 4, Repeat(N(e), 8));
        MVVoice& voice = Voice(*score);
        std::vector<MVNote*> notes = Notes(voice);
        auto* a = new MVTuplet;
        auto* b = new MVTuplet;
        a->first = notes[0];
        a->last = notes[2];
        a->normal = 0;
        b->first = notes[0];
        b->last = notes[5];
        b->unitTime = 0;
        // Each tuplet is the other's parent, so a plain walk to the outermost one would never
        // finish.
        a->parent = b;
        b->parent = a;
        voice.tuplets.AddHead(a);
        voice.tuplets.AddHead(b);
        for (int i = 0; i <= 2; ++i)
            notes[i]->tuplet = a;
        for (int i = 3; i <= 5; ++i)
            notes[i]->tuplet = b;
        Relayout(*score, voice);
        // The shortest loop, a tuplet that is its own parent. The values that follow fit into 32
        // bits themselves, but twice either of them does not.
        b->parent = b;
        b->unitTime = 4000000000u;
        b->normal = 4000000000u;
        Relayout(*score, voice);
        score->bars[0]->timeSignature.beatUnit = 0;
        // Called directly, with the beat unit at 0 and the looped tuplets still in place, because
        // the normal layout might stop before reaching this step.
        score->CreateSecondaryBeams({notes[0], notes[7], 0}, &voice, nullptr, 0, 4, MVOrientationUp);
        EXPECT_FALSE(score->AddLeftPairBeam(notes[0], notes[1], notes[2]));
    }
    {
        // A break on the note that opens a run hooks it once.
        auto score = MakeBar(4, 4, {N(e), N(MVNoteTypeSixteenth), N(MVNoteTypeSixteenth), N(e)});
        MVVoice& voice = Voice(*score);
        // The break sits on the first of the two sixteenths, where no beam is open yet. The run
        // must stay one full beam from 1 to 2, with no extra hook for the same notes.
        Notes(voice)[1]->beamBreak = -16;
        Relayout(*score, voice);
        EXPECT_EQ(SecondaryBeams(voice), "1-2:2");
    }
}

} // namespace
