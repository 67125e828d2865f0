// The pitch commands over one fixture: accidentals and their columns, new
// steps with the later pitches they change, transposition of the score and
// of a range, and pitch names. Each one executes, undoes and redoes to the
// same objects and frees what it holds, done or undone.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "app/commands/MVPitchCommands.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVCommandDriver.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// Steps count letter names, not semitones: E4 to F4 is 37 to 38, and kC4 - 1 is B3. Sounding
// heights come from Semitone(), which gives 66 for F#4 although kF4 is 38.
constexpr uint32_t kC4 = 35;
constexpr uint32_t kE4 = 37;
constexpr uint32_t kF4 = 38;
constexpr uint32_t kG4 = 39;

// The raw pointers lead to notes inside the score, so they are good as long as score lives.
// Returning a Fixture by value keeps them valid, because moving the unique_ptr leaves the MVScore
// where it is.
struct Fixture {
    std::unique_ptr<MVScore> score;
    // Stave 0, bar 0 (C major): a chord C#4 E4 G#4, then F#4, F4 (sounding
    // F#), G4.
    MVNote* chord = nullptr;
    MVNote* fSharp = nullptr;
    MVNote* f = nullptr;
    MVNote* g = nullptr;
    // Stave 1 (bass), bar 0 and stave 0, bar 1 (D major).
    MVNote* bass = nullptr;
    MVNote* later = nullptr;
    // On stave 4, a percussion stave: transposing all staves has to pass it by.
    MVNote* drum = nullptr;
};

// Builds a new score on each call, so a case may change it freely. The cases lean on the exact
// steps, positions and accidentals set here.
Fixture MakeFixture()
{
    Fixture f;
    f.score = mvtest::MakeEveryStaffTypeScore(4, 2);
    MVScore& s = *f.score;
    // A sharp holds for later notes on the same step in the bar. The chord's G#4 therefore makes
    // the plain G4 at 3.5 sound 68, not 67, just as the F# at 1.5 makes the plain F4 at 2.5 sound
    // 66.
    f.chord = mvtest::AddNote(s, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {{kC4, MVAccidentalSharp}, kE4, {kG4, MVAccidentalSharp}});
    f.fSharp = mvtest::AddNote(s, 0, 0, 0, 1.5f, MVNoteTypeQuarter, {{kF4, MVAccidentalSharp}});
    f.f = mvtest::AddNote(s, 0, 0, 0, 2.5f, MVNoteTypeQuarter, {kF4});
    f.g = mvtest::AddNote(s, 0, 0, 0, 3.5f, MVNoteTypeQuarter, {kG4});
    f.bass = mvtest::AddNote(s, 0, 1, 0, 0.5f, MVNoteTypeHalf, {28});
    f.later = mvtest::AddNote(s, 1, 0, 0, 0.5f, MVNoteTypeHalf, {kE4});
    f.drum = mvtest::AddNote(s, 0, 4, 0, 0.5f, MVNoteTypeQuarter, {30});
    s.CommitChange();
    return f;
}

// What the canonical dump leaves out and these commands change.
std::string PitchExtras(const MVScore& s)
{
    // Bars, cells, voices, notes and pitches are walked in a fixed order, so two equal states give
    // the same text. Grace notes are not visited; the fixture has none.
    std::ostringstream o;
    o << "names=" << s.bShowPitchNames << "\n";
    for (uint32_t b = 0; b < s.barCount; ++b)
        for (uint32_t c = 0; c < s.bars[b]->cellCount; ++c)
            for (const MVVoice& v : s.bars[b]->cells[c]->voices)
                for (const MVNote* n = v.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
                    for (const MVPitch* p : n->pitches)
                        o << b << "/" << c << " " << p->step << " offset=" << mvtest::DumpFloat(p->accidentalOffset)
                          << " preferred=" << p->preferredAccidental << " name=" << p->bShowName << "\n";
    return o.str();
}

// The states a test compares are dumped with one shared ObjectIds, so that objects are told apart
// the same way in each dump. A command that starts to change another field needs it covered by one
// of the two parts, or a faulty undo of it goes unnoticed.
std::string State(const MVScore& s, mvtest::ObjectIds& ids) { return mvtest::DumpScore(s, ids) + PitchExtras(s); }

// The height a pitch sounds at, with accidentals still in force from earlier in the bar counted
// in: the fixture's f has no accidental of its own, yet gives 66.
uint32_t Semitone(const MVNote* note, uint64_t i = 0) { return MVComputePitchSemitone(note->pitches[i], 0); }

// One row of the table below. setup, done and undone may be null and are then skipped; make is
// called without a test and must return a command.
struct Case {
    const char* name;
    // Before the state the command must come back to.
    std::function<void(Fixture&)> setup;
    // Makes the command; a tool's change is made here and the command only
    // recorded (recorded = true).
    std::function<MVCommand*(Fixture&)> make;
    std::function<void(Fixture&)> done;
    std::function<void(Fixture&)> undone;
    bool recorded = false;
};

// Runs one case on a new fixture: dump, do, undo, redo, comparing whole states, while done and
// undone check chosen values. With endUndone the command is left undone when the driver goes,
// otherwise done, so its destructor meets both states.
void ExpectCommand(const Case& c, bool endUndone)
{
    SCOPED_TRACE(std::string(c.name) + (endUndone ? " (ends undone)" : " (ends done)"));
    Fixture f = MakeFixture();
    MVScore& s = *f.score;
    if (c.setup) {
        // The setup belongs to the starting state, so it is committed before that state is dumped.
        c.setup(f);
        s.CommitChange();
    }
    {
        mvtest::CommandDriver driver(s);
        mvtest::ObjectIds ids;
        // Dumped ahead of make, because a recorded case changes the score inside make. Taken
        // later, it would already hold the new value and the comparison with after would fail.
        const std::string before = State(s, ids);
        MVCommand* command = c.make(f);
        ASSERT_NE(command, nullptr);
        if (c.recorded) {
            // The change is already in the score, so the command is added to the stack without
            // being executed, and the commit and scene update are done by hand.
            ASSERT_TRUE(driver.stack.Add(command));
            s.CommitChange();
            s.UpdateScene(&driver.root);
        } else {
            ASSERT_TRUE(driver.Do(command));
        }
        const std::string after = State(s, ids);
        // Keeps a command that does nothing from passing: its undo and redo would match trivially.
        EXPECT_NE(before, after);
        if (c.done)
            c.done(f);
        ASSERT_TRUE(driver.Undo());
        EXPECT_EQ(before, State(s, ids)) << ids.Map();
        if (c.undone)
            c.undone(f);
        ASSERT_TRUE(driver.Redo());
        EXPECT_EQ(after, State(s, ids)) << ids.Map();
        if (endUndone) {
            ASSERT_TRUE(driver.Undo());
        }
    }
}

} // namespace

TEST(MVPitchCommands, ExecuteUndoRedo)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    const Case cases[] = {
        {"a flat between two sharps moves the chord's accidentals apart",
         // A column the tool had set comes back on undo.
         [](Fixture& f) { f.chord->pitches[0]->accidentalOffset = 0.25f; },
         [](Fixture& f) {
             // pitches[1] is the E4, so all three notes of the chord now carry an accidental and
             // need columns of their own.
             return MVSetAccidentalExecution(f.score.get(), f.chord->pitches[1], MVAccidentalFlat);
         },
         [](Fixture& f) {
             const MVPitch* cSharp = f.chord->pitches[0];
             const MVPitch* eFlat = f.chord->pitches[1];
             EXPECT_EQ(eFlat->accidental, MVAccidentalFlat);
             EXPECT_EQ(eFlat->preferredAccidental, MVAccidentalFlat);
             // The expected order is G#4 at 0, then C#4, then Eb4 furthest out. C#4 moves although
             // only the E was edited, so undo has to bring back the offsets of the whole chord,
             // 0.25 included.
             EXPECT_EQ(f.chord->pitches[2]->accidentalOffset, 0.0f) << "the highest keeps its place";
             EXPECT_GT(cSharp->accidentalOffset, 0.0f);
             EXPECT_GT(eFlat->accidentalOffset, cSharp->accidentalOffset);
         },
         [](Fixture& f) {
             EXPECT_EQ(f.chord->pitches[1]->accidental, MVAccidentalNone);
             EXPECT_EQ(f.chord->pitches[0]->accidentalOffset, 0.25f);
         }},
        {"an accidental dragged by the tool", nullptr,
         [](Fixture& f) -> MVCommand* {
             MVPitch* p = f.chord->pitches[0];
             // Read before the new offset is written: by the time the command is made the pitch
             // holds 1.5, so the value to undo to must be passed in.
             const float old = p->accidentalOffset;
             p->accidentalOffset = 1.5f;
             return new MVMoveAccidentalCommand(f.score.get(), p, old);
         },
         [](Fixture& f) { EXPECT_EQ(f.chord->pitches[0]->accidentalOffset, 1.5f); },
         [](Fixture& f) { EXPECT_EQ(f.chord->pitches[0]->accidentalOffset, 0.0f); }, true},
        {"leaving the F# makes the later F need its sharp", nullptr,
         [](Fixture& f) -> MVCommand* {
             // Later notes must keep their sound when an earlier one changes. The F at 2.5 sounds
             // 66 only through this F#, so it gets a sharp of its own once the F# has gone.
             return new MVSetPitchValueCommand(f.score.get(), f.fSharp->pitches[0], kG4, MVAccidentalNatural);
         },
         [](Fixture& f) {
             EXPECT_EQ(f.fSharp->pitches[0]->step, kG4);
             EXPECT_EQ(f.fSharp->pitches[0]->accidental, MVAccidentalNatural) << "the chord's G# holds";
             EXPECT_EQ(f.f->pitches[0]->accidental, MVAccidentalSharp);
             EXPECT_EQ(Semitone(f.f), 66u);
             // The natural G now stands between the chord's G# and the
             // later G, which spells its sharp.
             EXPECT_EQ(f.g->pitches[0]->accidental, MVAccidentalSharp);
             EXPECT_EQ(Semitone(f.g), 68u);
         },
         [](Fixture& f) {
             EXPECT_EQ(f.fSharp->pitches[0]->step, kF4);
             EXPECT_EQ(f.f->pitches[0]->accidental, MVAccidentalNone);
             EXPECT_EQ(f.g->pitches[0]->accidental, MVAccidentalNone);
         }},
        {"a new F# before an explicit one makes that one redundant", nullptr,
         [](Fixture& f) -> MVCommand* {
             // The chord's E becomes the first F# of the bar.
             return new MVSetPitchValueCommand(f.score.get(), f.chord->pitches[1], kF4, MVAccidentalSharp);
         },
         [](Fixture& f) {
             EXPECT_EQ(f.chord->pitches[1]->step, kF4);
             EXPECT_EQ(f.chord->pitches[1]->accidental, MVAccidentalSharp);
             // The chord's new F# at 0.5 now holds for the bar, so the sign at 1.5 is dropped
             // while the note still sounds 66. The plain F after it is unaffected.
             EXPECT_EQ(f.fSharp->pitches[0]->accidental, MVAccidentalNone);
             EXPECT_EQ(Semitone(f.fSharp), 66u);
             EXPECT_EQ(f.f->pitches[0]->accidental, MVAccidentalNone);
         },
         [](Fixture& f) { EXPECT_EQ(f.fSharp->pitches[0]->accidental, MVAccidentalSharp); }},
        {"a sharp before an explicit one makes that one redundant",
         [](Fixture& f) {
             // Swaps where the sign stands: fSharp, despite its name, starts as a plain F sounding
             // 65, and the sharp first appears on the F after it.
             f.fSharp->pitches[0]->accidental = MVAccidentalNone;
             f.f->pitches[0]->accidental = MVAccidentalSharp;
         },
         [](Fixture& f) -> MVCommand* {
             return new MVSetPitchValueCommand(f.score.get(), f.fSharp->pitches[0], kF4, MVAccidentalSharp);
         },
         [](Fixture& f) {
             EXPECT_EQ(f.fSharp->pitches[0]->accidental, MVAccidentalSharp);
             EXPECT_EQ(f.f->pitches[0]->accidental, MVAccidentalNone);
             EXPECT_EQ(Semitone(f.f), 66u);
         },
         [](Fixture& f) {
             EXPECT_EQ(f.fSharp->pitches[0]->accidental, MVAccidentalNone);
             EXPECT_EQ(f.f->pitches[0]->accidental, MVAccidentalSharp);
             EXPECT_EQ(Semitone(f.fSharp), 65u);
         }},
        {"the whole score up a whole tone", nullptr,
         [](Fixture& f) -> MVCommand* { return new MVTransposeCommand(f.score.get(), 2, -1, 0, -1); },
         [](Fixture& f) {
             // The command's arguments are semitones, first bar, number of bars and stave; -1 as
             // first bar takes every bar and -1 as stave takes all staves. Here 68 + 2 gives 70.
             EXPECT_EQ(Semitone(f.g), 70u) << "G, sharp from the chord, up a tone";
             EXPECT_EQ(Semitone(f.bass), MVNoteSemitone(28, MVAccidentalNone, 0) + 2);
             EXPECT_EQ(f.drum->pitches[0]->step, 30u) << "percussion stays";
         },
         [](Fixture& f) { EXPECT_EQ(Semitone(f.g), 68u); }},
        {"one stave of a range", nullptr,
         [](Fixture& f) -> MVCommand* { return new MVTransposeCommand(f.score.get(), -3, 0, 1, 0); },
         [](Fixture& f) {
             // Three semitones down from 68. The range is one bar from bar 0, so the note in bar 1
             // lies outside it.
             EXPECT_EQ(Semitone(f.g), 65u);
             EXPECT_EQ(Semitone(f.bass), MVNoteSemitone(28, MVAccidentalNone, 0)) << "other stave";
             EXPECT_EQ(f.later->pitches[0]->step, kE4) << "bar past the range";
         },
         nullptr},
        // Shifting back would spell B#3 as C4 and Gb4 as F#4 in D major;
        // read from a file, the pitches hold no spelling preference.
        {"spellings the way back would not choose",
         [](Fixture& f) {
             // Both notes come after later in bar 1, which is why the checks reach them through
             // its next pointer. B#3 sounds 60 and Gb4 sounds 66, so two semitones up they must
             // give 62 and 68.
             for (MVNote* n :
                  {mvtest::AddNote(*f.score, 1, 0, 0, 2.5f, MVNoteTypeQuarter, {{kC4 - 1, MVAccidentalSharp}}),
                   mvtest::AddNote(*f.score, 1, 0, 0, 3.5f, MVNoteTypeQuarter, {{kG4, MVAccidentalFlat}})})
                 n->pitches[0]->preferredAccidental = MVAccidentalNone;
         },
         [](Fixture& f) -> MVCommand* { return new MVTransposeCommand(f.score.get(), 2, 1, 1, 0); },
         [](Fixture& f) {
             const MVNote* bSharp = static_cast<const MVNote*>(f.later->next);
             EXPECT_EQ(Semitone(bSharp), 62u);
             EXPECT_EQ(Semitone(static_cast<const MVNote*>(bSharp->next)), 68u);
         },
         [](Fixture& f) {
             const MVNote* bSharp = static_cast<const MVNote*>(f.later->next);
             // Undo has to put back the stored step and accidental. Transposing down by two would
             // restore the sound, 60, but not the B#.
             EXPECT_EQ(bSharp->pitches[0]->step, kC4 - 1);
             EXPECT_EQ(bSharp->pitches[0]->accidental, MVAccidentalSharp);
         }},
        {"one stave, every bar", nullptr,
         [](Fixture& f) -> MVCommand* { return new MVTransposeCommand(f.score.get(), 1, -1, 0, 0); },
         [](Fixture& f) {
             // The sounding G#4 goes from 68 to 69. With -1 as first bar the count of 0 is no
             // limit, so the note in bar 1 moves too, while the bass stave stays.
             EXPECT_EQ(Semitone(f.g), 69u);
             EXPECT_EQ(Semitone(f.later), MVNoteSemitone(kE4, MVAccidentalNone, 0) + 1);
             EXPECT_EQ(Semitone(f.bass), MVNoteSemitone(28, MVAccidentalNone, 0));
         },
         nullptr},
        {"a pitch's name", nullptr,
         [](Fixture& f) -> MVCommand* {
             return new MVDisplayPitchNameCommand(f.score.get(), f.g->pitches[0], true);
         },
         [](Fixture& f) { EXPECT_TRUE(f.g->pitches[0]->bShowName); },
         [](Fixture& f) { EXPECT_FALSE(f.g->pitches[0]->bShowName); }},
        {"the default name display", nullptr,
         [](Fixture& f) -> MVCommand* { return new MVDefaultPitchNameDisplayCommand(f.score.get(), true); },
         [](Fixture& f) { EXPECT_TRUE(f.score->bShowPitchNames); },
         [](Fixture& f) { EXPECT_FALSE(f.score->bShowPitchNames); }},
    };
    // Each case runs twice, each time on its own fixture, once for each state the command can be
    // freed in.
    for (const Case& c : cases) {
        ExpectCommand(c, false);
        ExpectCommand(c, true);
    }
}

// Covers what the table cannot: names, requests that yield no command, undo without a preceding
// execute, and arguments out of range. All blocks share one fixture, so each must leave the score
// as the next expects it.
TEST(MVPitchCommands, LabelsAndRefusals)
{
    Fixture f = MakeFixture();
    MVScore* s = f.score.get();
    MVPitch* p = f.g->pitches[0];
    // These commands are made but not executed, so the score stays as built. The array is declared
    // after the fixture and is therefore destroyed first, while the score they point to still
    // exists.
    const std::pair<std::unique_ptr<MVCommand>, const char*> labels[] = {
        {std::unique_ptr<MVCommand>(MVSetAccidentalExecution(s, p, MVAccidentalSharp)), "Set Accidental"},
        {std::unique_ptr<MVCommand>(MVAutoPlaceAccidentalExecution(*s, *f.g)), "Auto Place Accidentals"},
        {std::make_unique<MVMoveAccidentalCommand>(s, p, 0.0f), "Move Accidental"},
        {std::make_unique<MVSetPitchValueCommand>(s, p, kE4, MVAccidentalNone), "Set Pitch Value"},
        {std::make_unique<MVTransposeCommand>(s, 1, -1, 0, -1), "Transpose"},
        {std::make_unique<MVDisplayPitchNameCommand>(s, p, true), "Display pitch name"},
        {std::make_unique<MVDefaultPitchNameDisplayCommand>(s, true), "Set default note name display"},
    };
    for (const auto& [command, label] : labels) {
        ASSERT_NE(command, nullptr) << label;
        EXPECT_STREQ(command->GetName(), label);
    }

    // A refusal is a null result, not a command that does nothing. It covers values outside the
    // accidental types, a null pitch and a pitch that belongs to no note.
    EXPECT_EQ(MVSetAccidentalExecution(s, p, static_cast<MVAccidentalType>(6)), nullptr);
    EXPECT_EQ(MVSetAccidentalExecution(s, p, static_cast<MVAccidentalType>(-1)), nullptr);
    EXPECT_EQ(MVSetAccidentalExecution(s, nullptr, MVAccidentalFlat), nullptr);
    // No note takes this pitch over, so the unique_ptr has to free it.
    std::unique_ptr<MVPitch> loose(MVScore::CreatePitch(kE4, MVAccidentalNone, kMVDefaultVelocity));
    EXPECT_EQ(MVSetAccidentalExecution(s, loose.get(), MVAccidentalFlat), nullptr);

    // A placement never done takes nothing back.
    f.chord->pitches[0]->accidentalOffset = 0.5f;
    mvtest::ObjectIds ids;
    // Holds the hand-set offset of 0.5 and is the reference for the rest of the test, down to the
    // last comparison.
    const std::string before = State(*s, ids);
    std::unique_ptr<MVAutoPlaceAccidentalCommand> placement(MVAutoPlaceAccidentalExecution(*s, *f.chord));
    // Undo comes before any Execute here and must write nothing. The same command is then executed
    // and undone, which has to bring back 0.5 and not the offset the placement worked out.
    placement->Undo();
    EXPECT_EQ(before, State(*s, ids));
    placement->Execute();
    EXPECT_NE(f.chord->pitches[0]->accidentalOffset, 0.5f);
    placement->Undo();
    EXPECT_EQ(before, State(*s, ids));

    // A step past the written range is the highest written step, an unknown
    // accidental none.
    {
        mvtest::CommandDriver driver(*s);
        ASSERT_TRUE(driver.Do(new MVSetPitchValueCommand(s, p, 900, static_cast<MVAccidentalType>(77))));
        EXPECT_EQ(p->step, kMVHighestPitchStep);
        EXPECT_EQ(p->accidental, MVAccidentalNone);
        ASSERT_TRUE(driver.Undo());
        EXPECT_EQ(p->step, kG4);
    }
    // A range that reaches past the last bar stops there.
    {
        // Both commands are accepted yet change nothing. The first covers bar 3 alone, the last of
        // four, which has no notes; the second names stave 99, which does not exist. The state
        // must therefore still equal the reference without an undo.
        mvtest::CommandDriver driver(*s);
        ASSERT_TRUE(driver.Do(new MVTransposeCommand(s, 2, 3, 1000, 0)));
        ASSERT_TRUE(driver.Do(new MVTransposeCommand(s, 2, 0, 2, 99)));
        EXPECT_EQ(before, State(*s, ids));
    }
}
