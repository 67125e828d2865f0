/*
 * Checks a pitch from creation to sound: its marks and their ownership, its place in a chord,
 * turning it into a rest and back, and how it is named, heard and spelled. Steps count the white
 * notes, with 35 as middle C, while semitones count the keys, with 60 as middle C. What a step
 * sounds like depends on its own accidental, then on earlier ones in the same voice and bar, then
 * on the key. The later tests run that rule both ways, from step to semitone and from semitone to
 * step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/MVScore.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// Returns the steps in stored order, unsorted, so that the comparisons also check the order of the
// chord.
std::vector<uint32_t> MVPitchTestSteps(const MVBaseNote& note)
{
    std::vector<uint32_t> out;
    for (const MVPitch* p : note.pitches)
        out.push_back(p->step);
    return out;
}

std::string MVPitchTestName(uint32_t semitone, bool sharp)
{
    // The buffer starts zeroed, so it reads as an empty string if nothing is written to it.
    char buffer[260] = {};
    MVSemitoneScientificPitchNotation(buffer, semitone, sharp);
    return buffer;
}

} // namespace

TEST(MVPitch, MarksAreMadeOnFirstEditAndGoWithThePitch)
{
    MVPitch* plain = MVScore::CreatePitch(35, MVAccidentalNone, kMVDefaultVelocity);
    MVPitch* pitch = MVScore::CreatePitch(35, MVAccidentalNone, kMVDefaultVelocity);
    MVPitchMarks* marks = pitch->EditMarks();
    ASSERT_NE(marks, nullptr);
    // A second edit must return the same marks. A new set would lose what the first caller stored.
    EXPECT_EQ(pitch->EditMarks(), marks);
    EXPECT_EQ(&pitch->Marks(), marks);

    // The tie and the bend are the pitch's; the connections are not.
    MVGlissando glissando;
    MVShiftSlide shiftSlide;
    MVStringArticulation stringArticulation;
    marks->tie = new MVTie;
    marks->bend = new MVBend;
    marks->glissando = &glissando;
    marks->shiftSlide = &shiftSlide;
    marks->stringArticulation = &stringArticulation;

    // A pitch that was never edited still returns marks to read, with null in each field, so
    // readers need no null check. They must be another object than the edited pitch's, or one
    // pitch's marks would show up on the other.
    const MVPitchMarks& none = plain->Marks();
    EXPECT_NE(&none, marks);
    EXPECT_EQ(none.tie, nullptr);
    EXPECT_EQ(none.glissando, nullptr);
    EXPECT_EQ(none.shiftSlide, nullptr);
    EXPECT_EQ(none.stringArticulation, nullptr);
    EXPECT_EQ(none.bend, nullptr);
    delete pitch;
    delete plain;
}

TEST(MVPitch, CreateClampsBadValues)
{
    // The first three fields go in, and the last three are what the pitch must hold. Steps stop at
    // 75 and velocities at 127, while an accidental outside the known values becomes 3, which
    // means none, and is not moved to the nearest one: both 9 and -1 give 3.
    struct Case {
        uint32_t step;
        int accidental;
        uint32_t velocity;
        uint32_t wantStep;
        int wantAccidental;
        uint32_t wantVelocity;
    } cases[] = {
        {35, 2, 78, 35, 2, 78},
        {200, 0, 300, 75, 0, 127},
        {0, 9, 0, 0, 3, 0},
        {74, -1, 127, 74, 3, 127},
    };
    for (const Case& c : cases) {
        MVPitch* p = MVScore::CreatePitch(c.step, static_cast<MVAccidentalType>(c.accidental), c.velocity);
        EXPECT_EQ(p->step, c.wantStep);
        EXPECT_EQ(p->accidental, c.wantAccidental);
        EXPECT_EQ(p->velocity, c.wantVelocity);
        EXPECT_EQ(p->staffPosition, 2147483647);
        EXPECT_EQ(p->tabPosition, -1);
        EXPECT_EQ(p->preferredAccidental, MVAccidentalNone);
        delete p;
    }
    MVScore score;
    // A null pitch is accepted and ignored.
    score.SetPitchValue(nullptr, 3);
    MVPitch* p = MVScore::CreatePitch(35, MVAccidentalNone, 78);
    // Changing the step works for a pitch that is on no note, and has the same upper limit as
    // creation: 1000 becomes 75.
    score.SetPitchValue(p, 1000);
    EXPECT_EQ(p->step, 75u);
    delete p;
}

TEST(MVPitch, AttachKeepsChordSortedLowToHigh)
{
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard(), mvtest::Tablature(6)}).Bars(1).Build();
    MVNote* note = mvtest::AddNote(*score, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {39, 35, 42, 37});
    EXPECT_EQ(MVPitchTestSteps(*note), (std::vector<uint32_t>{35, 37, 39, 42}));
    // Equal steps keep the order they came in.
    MVPitch* twin = MVScore::CreatePitch(37, MVAccidentalSharp, 78);
    // The commit clears the dirty flags, so the ones checked below can only come from AttachPitch.
    score->CommitChange();
    EXPECT_EQ(score->AttachPitch(twin, note), note->voice);
    // The chord is 35, 37, 39, 42 and the new 37 goes in behind the one already there, at index 2.
    EXPECT_EQ(note->pitches[2], twin);
    EXPECT_TRUE(note->voice->bChanged);
    EXPECT_TRUE(score->bLayoutDirty);
    // A pitch on a note already is not attached to a second one.
    MVNote* other = MVScore::CreateNote();
    EXPECT_EQ(score->AttachPitch(twin, other), nullptr);
    // The empty chord is the real proof of the refusal. AttachPitch returns the note's voice, and
    // this note was never put in one.
    EXPECT_TRUE(other->pitches.IsEmpty());
    delete other;

    // A changed step also moves the pitch within its chord: at 30 the twin goes from index 2 to
    // the front.
    score->SetPitchValue(twin, 30);
    EXPECT_EQ(MVPitchTestSteps(*note), (std::vector<uint32_t>{30, 35, 37, 39, 42}));
    // The pitch has to leave its note before it can be destroyed, and detaching hands it back with
    // its note pointer cleared.
    score->DetachPitch(twin);
    EXPECT_EQ(twin->note, nullptr);
    EXPECT_EQ(note->pitches.GetCount(), 4u);
    score->DestroyPitch(twin);

    // On tablature the string order decides.
    MVNote* tab = mvtest::AddNote(*score, 0, 1, 0, 0.5f, MVNoteTypeQuarter, {});
    MVPitch* high = MVScore::CreatePitch(40, MVAccidentalNone, 78);
    MVPitch* low = MVScore::CreatePitch(30, MVAccidentalNone, 78);
    // The strings are set before attaching, because the place in the chord is chosen at that
    // moment. Step 40 at position 2 comes before step 30 at position 8, the reverse of the order
    // by step.
    high->tabPosition = 2;
    low->tabPosition = 8;
    score->AttachPitch(low, tab);
    score->AttachPitch(high, tab);
    EXPECT_EQ(tab->pitches[0], high);
}

TEST(MVPitch, DestroyRefusesAPitchOnANote)
{
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(1).Build();
    MVNote* note = mvtest::AddNote(*score, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {35});
    // The call does nothing while the pitch is on a note, so the chord never holds a freed pitch.
    score->DestroyPitch(note->pitches[0]);
    ASSERT_EQ(note->pitches.GetCount(), 1u);
    EXPECT_EQ(note->pitches[0]->step, 35u);
}

TEST(MVPitch, SetRestSavesAndRestoresTheChord)
{
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(1).Build();
    MVNote* note = mvtest::AddNote(*score, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {35, 37, 39});
    MVPitch* keep = note->pitches[1];
    LVector<MVPitch*> saved;
    // The chosen pitch stays as the rest's placeholder with velocity 0, and the other pitches move
    // into the saved list, which the caller must keep to get the chord back.
    score->SetRest(keep, saved, true);
    ASSERT_EQ(note->pitches.GetCount(), 1u);
    EXPECT_EQ(note->pitches[0], keep);
    EXPECT_EQ(keep->velocity, 0u);
    EXPECT_TRUE(note->IsRest());
    EXPECT_FALSE(keep->IsDisplayAccidental());
    ASSERT_EQ(saved.GetCount(), 2u);
    score->CommitChange();
    // The commit above cleared the dirty flag, so a repeated call that does nothing leaves it
    // clear.
    score->SetRest(keep, saved, true);
    EXPECT_FALSE(score->bLayoutDirty) << "already a rest";

    // Going back restores the velocity of 78, returns the saved pitches to their sorted places and
    // empties the list, so no pitch is held twice.
    score->SetRest(keep, saved, false);
    EXPECT_EQ(keep->velocity, 78u);
    EXPECT_EQ(MVPitchTestSteps(*note), (std::vector<uint32_t>{35, 37, 39}));
    EXPECT_TRUE(saved.IsEmpty());

    MVNote* copy = MVScore::CreateNote();
    // The target note comes first. The pitches are copied rather than shared, so deleting the copy
    // leaves the original chord whole.
    score->AddPitch(copy, note);
    EXPECT_EQ(MVPitchTestSteps(*copy), (std::vector<uint32_t>{35, 37, 39}));
    EXPECT_NE(copy->pitches[0], note->pitches[0]);
    delete copy;
}

TEST(MVPitch, SemitonesAndNames)
{
    // Each row gives a step, an accidental, an octave shift and the semitone. Step 38 is F at 65,
    // so a sharp gives 66, a double sharp 67 and a double flat 63. Results are held within 0 to
    // 127: step 0 with a flat would be -1 and gives 0, and step 74 with a double sharp would be
    // 129 and gives 127.
    struct Case {
        uint32_t step;
        int accidental;
        int shift;
        uint32_t semitone;
    } cases[] = {
        {35, 3, 0, 60}, {35, 0, 0, 59}, {0, 0, 0, 0},   {35, 3, 1, 72},
        {38, 2, 0, 66}, {38, 4, 0, 67}, {38, 5, 0, 63}, {74, 4, 0, 127},
        {74, 3, 5, 127}, {35, 3, -9, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MVNoteSemitone(c.step, static_cast<MVAccidentalType>(c.accidental), c.shift), c.semitone)
            << c.step << "/" << c.accidental << "/" << c.shift;
    // One semitone has two names, and the flag chooses between the sharp and the flat one. It
    // makes no difference to a white key.
    EXPECT_EQ(MVPitchTestName(61, true), "C#4");
    EXPECT_EQ(MVPitchTestName(61, false), "Db4");
    EXPECT_EQ(MVPitchTestName(60, false), "C4");
    EXPECT_EQ(MVPitchTestName(21, true), "A0");
    EXPECT_EQ(MVPitchTestName(70, false), "Bb4");
    // A null buffer must be accepted without a write.
    MVSemitoneScientificPitchNotation(nullptr, 60, true);

    EXPECT_EQ(MVKeyAccidentalCount(static_cast<MVKeyType>(15)), 0u);
    // The flat keys begin at 8 with one flat, so key 10 has three. Value 15 counts as having none.
    EXPECT_EQ(MVKeyAccidentalCount(static_cast<MVKeyType>(10)), 3u);
    // The answer depends on the note's letter: 38 is an F, which G major raises, and 35 is a C,
    // which it leaves alone.
    EXPECT_TRUE(MVNoteIsAccidental(static_cast<MVKeyType>(1), 38));
    EXPECT_FALSE(MVNoteIsAccidental(static_cast<MVKeyType>(1), 35));
    EXPECT_TRUE(MVNoteIsAccidental(static_cast<MVKeyType>(9), 41)) << "B flat in B-flat major";
    EXPECT_TRUE(MVNoteIsAccidental(static_cast<MVKeyType>(9), 37)) << "E flat in B-flat major";
    EXPECT_FALSE(MVNoteIsAccidental(static_cast<MVKeyType>(9), 40));
    EXPECT_STREQ(arKeyName[9], "Bb Major/G Minor");
    EXPECT_STREQ(arAccidentalName[3], "Default");
}

TEST(MVPitch, KeyAndBarAccidentalsGiveTheSound)
{
    // G major: F sounds F sharp until a natural in the same voice and bar.
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Bars(2)
                     .Key(0, 1)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {38})
                     .Note(0, 0, 0, 1.0f, MVNoteTypeQuarter, {{38, MVAccidentalNatural}})
                     .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {38})
                     .Note(0, 0, 1, 1.6f, MVNoteTypeQuarter, {38})
                     .Note(1, 0, 0, 0.5f, MVNoteTypeQuarter, {38})
                     .Build();
    const MVVoice& voice = score->GetCell(0, 0)->voices[0];
    const MVNote* first = voice.notes.GetHead();
    const MVNote* natural = static_cast<const MVNote*>(first->next);
    const MVNote* after = static_cast<const MVNote*>(natural->next);
    EXPECT_EQ(MVComputePitchSemitone(first->pitches[0], 0), 66u);
    EXPECT_EQ(MVComputePitchSemitone(natural->pitches[0], 0), 65u);
    EXPECT_EQ(MVComputePitchSemitone(after->pitches[0], 0), 65u) << "carries within the bar";
    // The octave shift is applied after the accidentals are worked out: 65 less 12 is 53.
    EXPECT_EQ(MVComputePitchSemitone(after->pitches[0], -1), 53u);
    // This note comes at 1.6, later than the natural at 1.0, and still sounds F sharp because
    // accidentals are tracked for each voice separately.
    EXPECT_EQ(MVComputePitchSemitone(score->GetCell(0, 0)->voices[1].notes.GetHead()->pitches[0], 0), 66u)
        << "another voice keeps the key";
    EXPECT_EQ(MVComputePitchSemitone(score->GetCell(1, 0)->voices[0].notes.GetHead()->pitches[0], 0), 66u)
        << "the next bar starts from the key";

    // A grace note in front of the last note counts before it.
    MVNote* last = const_cast<MVNote*>(after);
    mvtest::AddGraceNote(*score, last, {{38, MVAccidentalSharp}});
    EXPECT_EQ(MVComputePitchSemitone(after->pitches[0], 0), 66u);

    MVPitch loose;
    // A pitch on no note has no voice or key to work from and gives 0, as a null pitch does.
    EXPECT_EQ(MVComputePitchSemitone(&loose, 0), 0u);
    EXPECT_EQ(MVComputePitchSemitone(nullptr, 0), 0u);

    MVAccidentalType spelled = MVAccidentalNone;
    // The spelling names the full accidental even where the key already supplies it: 66 in G major
    // comes back as F with a sharp, not as F with none.
    EXPECT_EQ(MVComputePitchNoteValue(first->pitches[0], 66, spelled), 38u);
    EXPECT_EQ(spelled, MVAccidentalSharp);
    EXPECT_EQ(MVComputePitchNoteValue(first->pitches[0], 67, spelled), 39u);
    EXPECT_EQ(spelled, MVAccidentalNatural);
    // With a flat key the same semitone 66 is spelled as G flat, one step higher.
    score->GetCell(0, 0)->key = static_cast<MVKeyType>(8);
    EXPECT_EQ(MVComputePitchNoteValue(first->pitches[0], 66, spelled), 39u);
    EXPECT_EQ(spelled, MVAccidentalFlat);
    EXPECT_EQ(MVComputePitchNoteValue(&loose, 66, spelled), 0u);
}

TEST(MVPitch, VoiceSemitoneSumWalksTheVoiceOnce)
{
    // G major; F sharp by the key, then a natural that carries, a chord with
    // two Fs, a rest, and a grace note whose sharp the note after it takes.
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Bars(1)
                     .Key(0, 1)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeEighth, {38})
                     .Note(0, 0, 0, 1.0f, MVNoteTypeEighth, {{38, MVAccidentalNatural}})
                     .Rest(0, 0, 0, 1.5f, MVNoteTypeEighth)
                     .Note(0, 0, 0, 2.0f, MVNoteTypeEighth, {38, {41, MVAccidentalFlat}, 45})
                     .Note(0, 0, 0, 2.5f, MVNoteTypeEighth, {38})
                     .Rest(0, 0, 1, 0.5f, MVNoteTypeWhole)
                     .Build();
    MVVoice& voice = score->GetCell(0, 0)->voices[0];
    MVNote* last = voice.notes.GetHead();
    // The grace note has to go in front of the last note, so the walk stops there.
    while (last->next)
        last = static_cast<MVNote*>(last->next);
    mvtest::AddGraceNote(*score, last, {{38, MVAccidentalSharp}});

    // The slow way, one call for each pitch, gives the reference that the single walk has to
    // match.
    uint64_t each = 0;
    uint64_t pitches = 0;
    // A rest holds a placeholder pitch, left out.
    for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next)) {
        if (n->IsRest())
            continue;
        for (const MVPitch* p : n->pitches) {
            each += MVComputePitchSemitone(p, 0);
            ++pitches;
        }
    }
    // The count starts at 2 to show that the function adds to it and does not reset it. With six
    // sounding pitches it ends at 8.
    uint64_t count = 2;
    // The grace note affects the accidentals but is not summed itself, since the loop above goes
    // through the voice's own notes only.
    EXPECT_EQ(MVSumVoicePitchSemitones(voice, count), each);
    EXPECT_EQ(count, 2 + pitches);
    // F sharp by the key, F, then the chord's F (natural carried), B flat
    // and the F an octave up (sharp: the natural was on the lower F), then
    // F sharp after the grace note's sharp.
    EXPECT_EQ(each, 66u + 65u + 65u + 70u + 78u + 66u);

    count = 0;
    EXPECT_EQ(MVSumVoicePitchSemitones(score->GetCell(0, 0)->voices[1], count), 0u) << "rests only";
    EXPECT_EQ(MVSumVoicePitchSemitones(score->GetCell(0, 0)->voices[2], count), 0u) << "empty";
    // Neither the voice of rests nor the empty voice may add to the count, or an average taken
    // from it would be wrong.
    EXPECT_EQ(count, 0u);
}

TEST(MVPitch, ComputeSemitonePitchSpellsAgainstTheState)
{
    // A row holds the key, the semitone and the preferred accidental, then the expected step and
    // accidental. In C major 61 becomes C sharp by default and D flat when a flat is preferred. A
    // preference of 1 turns the key's default round: D flat in C major, and A sharp instead of B
    // flat in key 8. Where the key already gives the sound, as for 66 in G major, the accidental
    // is 3, for none.
    struct Case {
        int key;
        uint32_t semitone;
        int preferred;
        uint32_t step;
        int accidental;
    } cases[] = {
        {0, 61, 3, 35, 2}, {0, 61, 1, 36, 0}, {0, 61, 0, 36, 0}, {0, 60, 3, 35, 3}, {1, 66, 3, 38, 3},
        {1, 65, 3, 38, 1}, {8, 70, 3, 41, 3}, {8, 70, 1, 40, 2}, {0, 127, 2, 74, 3},
    };
    for (const Case& c : cases) {
        // A fresh state for each row keeps one spelling from changing the next.
        MVAccidentalState state(static_cast<MVKeyType>(c.key));
        uint32_t step = 0;
        MVAccidentalType accidental = MVAccidentalNone;
        ASSERT_TRUE(state.ComputeSemitonePitch(c.semitone, step, accidental, static_cast<MVAccidentalType>(c.preferred),
                                               false));
        EXPECT_EQ(step, c.step) << c.key << "/" << c.semitone;
        EXPECT_EQ(accidental, c.accidental) << c.key << "/" << c.semitone;
    }
    MVAccidentalState state(MVKeyC);
    uint32_t step = 0;
    MVAccidentalType accidental = MVAccidentalNone;
    // With the last argument true the chosen accidental is recorded in the state, so the second C
    // sharp needs no sign of its own.
    state.ComputeSemitonePitch(61, step, accidental, MVAccidentalNone, true);
    EXPECT_EQ(accidental, MVAccidentalSharp);
    state.ComputeSemitonePitch(61, step, accidental, MVAccidentalNone, true);
    EXPECT_EQ(accidental, MVAccidentalNone) << "the state has the sharp now";
    step = 9;
    // 128 is above the highest semitone. The call fails and leaves the step at the 9 it was given.
    EXPECT_FALSE(state.ComputeSemitonePitch(128, step, accidental, MVAccidentalNone, true));
    EXPECT_EQ(step, 9u);
    // An unknown key is treated as C major, and a step far out of range reads as natural.
    MVAccidentalState odd(static_cast<MVKeyType>(40));
    EXPECT_EQ(odd.key, MVKeyC);
    EXPECT_EQ(odd.Get(500), MVAccidentalNatural);
}

TEST(MVPitch, ComputeAccidentalsTable)
{
    // Voice: [P] then Q1 on P's old step and Q2 on its new step; the key
    // is C major. P moves from E (37) to F (38).
    struct Case {
        const char* name;
        int pAccidental;
        int q1Accidental;
        int q2Accidental;
        int requested;
        bool simplify;
        int result;
        bool oldPair;
        int oldAccidental;
        bool newPair;
        int newAccidental;
    } cases[] = {
        {"natural F needs nothing", 3, 3, 3, 1, false, 3, false, 0, false, 0},
        {"sharp F keeps the next F natural", 3, 3, 3, 2, false, 2, false, 0, true, 1},
        {"a flat E left behind goes to the next E", 0, 3, 3, 1, false, 3, true, 0, false, 0},
        {"a redundant flat on the next E is simplified", 0, 1, 3, 1, true, 3, true, 3, false, 0},
        {"without simplify it stays", 0, 1, 3, 1, false, 3, false, 0, false, 0},
        {"the next F repeating the sharp is simplified", 3, 3, 2, 2, true, 2, false, 0, true, 3},
        {"none requested is returned at once", 2, 3, 3, 3, true, 3, false, 0, false, 0},
    };
    for (const Case& c : cases) {
        auto score = mvtest::ScoreBuilder()
                         .Part("A", {mvtest::Standard()})
                         .Bars(1)
                         .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {{37, static_cast<MVAccidentalType>(c.pAccidental)}})
                         .Note(0, 0, 0, 1.0f, MVNoteTypeQuarter, {{37, static_cast<MVAccidentalType>(c.q1Accidental)}})
                         .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {{38, static_cast<MVAccidentalType>(c.q2Accidental)}})
                         .Build();
        MVNote* p = score->GetCell(0, 0)->voices[0].notes.GetHead();
        MVNote* q1 = static_cast<MVNote*>(p->next);
        MVNote* q2 = static_cast<MVNote*>(q1->next);
        // The related pitches must start out null: the row that returns at once expects both to be
        // null.
        MVAccidentalRelatedPitches related;
        EXPECT_EQ(MVComputeAccidentals(p->pitches[0], 38, static_cast<MVAccidentalType>(c.requested), related,
                                       c.simplify),
                  c.result)
            << c.name;
        EXPECT_EQ(related.oldStepPitch, c.oldPair ? q1->pitches[0] : nullptr) << c.name;
        // The accidental is compared only when a pitch was reported, since it means nothing
        // without one.
        if (c.oldPair) {
            EXPECT_EQ(related.oldStepAccidental, c.oldAccidental) << c.name;
        }
        EXPECT_EQ(related.newStepPitch, c.newPair ? q2->pitches[0] : nullptr) << c.name;
        if (c.newPair) {
            EXPECT_EQ(related.newStepAccidental, c.newAccidental) << c.name;
        }
    }

    // A sharp F earlier in the bar makes a requested sharp redundant; on a
    // percussion stave the request comes back unchanged.
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard(), mvtest::Percussion()})
                     .Bars(1)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {{38, MVAccidentalSharp}})
                     .Note(0, 0, 0, 1.0f, MVNoteTypeQuarter, {37})
                     .Note(0, 1, 0, 1.0f, MVNoteTypeQuarter, {37})
                     .Build();
    MVNote* moved = static_cast<MVNote*>(score->GetCell(0, 0)->voices[0].notes.GetHead()->next);
    MVAccidentalRelatedPitches related;
    // The earlier F sharp already covers step 38 for the rest of the bar, so the requested sharp
    // is reduced to none.
    EXPECT_EQ(MVComputeAccidentals(moved->pitches[0], 38, MVAccidentalSharp, related, false), MVAccidentalNone);
    MVPitch* drum = score->GetCell(0, 1)->voices[0].notes.GetHead()->pitches[0];
    // On percussion no accidental is worked out or shown, so the sharp comes back as it was asked
    // for.
    EXPECT_EQ(MVComputeAccidentals(drum, 38, MVAccidentalSharp, related, false), MVAccidentalSharp);
    EXPECT_FALSE(drum->IsDisplayAccidental());
    EXPECT_TRUE(moved->pitches[0]->IsDisplayAccidental());
    // Without a pitch there is no context to check against, and the request is returned as it
    // came.
    EXPECT_EQ(MVComputeAccidentals(nullptr, 38, MVAccidentalFlat, related, false), MVAccidentalFlat);
}
