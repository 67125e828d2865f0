// Every command family on one rich score, the marks page: done, undone,
// redone and left done or undone, each gives back the same score with the
// same objects, and nothing leaks or is freed twice.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "app/commands/MVAutoFormatCommands.h"
#include "app/commands/MVDurationCommands.h"
#include "app/commands/MVGraceNoteCommands.h"
#include "app/commands/MVNoteCommands.h"
#include "app/commands/MVPitchCommands.h"
#include "app/commands/MVVoiceCommands.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVCommandDriver.h"
#include "tests/support/MVToolFixtures.h"

namespace {

// The n-th note with pitches of voice 0 of a cell; null when there is none.
MVNote* NoteAt(MVScore& s, unsigned bar, unsigned stave, unsigned n = 0, bool rest = false)
{
    MVCell* cell = s.GetCell(bar, stave);
    if (!cell)
        return nullptr;
    // The count drops only on notes of the wanted kind, because the && skips n-- for the others.
    // With n = 1 the first match lowers it to 0 and the second match is returned.
    for (MVNote* note = cell->voices[0].notes.GetHead(); note; note = static_cast<MVNote*>(note->next))
        if (note->IsRest() == rest && n-- == 0)
            return note;
    return nullptr;
}

// There is no check here, unlike in the duration tests: a row only says how to make its command,
// and the round trip alone decides whether it passes.
struct Case {
    const char* name;
    std::function<MVCommand*(MVScore&)> make;
};

// Rows pick notes by bar and stave and use the result of NoteAt without a null check. The marks
// page must therefore keep a sounding note in voice 0 of every place named here, up to bar 8, and
// two of them in bar 0 of the top stave. Rows that pass barCount as the end work on the whole
// score.
const Case kCases[] = {
    {"delete a pitch", [](MVScore& s) { return MVDeletePitchExecution(&s, NoteAt(s, 0, 0)->pitches[0]); }},
    {"delete a note", [](MVScore& s) { return MVDeleteNoteExecution(s, *NoteAt(s, 1, 0)); }},
    {"delete a bass note", [](MVScore& s) { return MVDeleteNoteExecution(s, *NoteAt(s, 2, 1)); }},
    {"set a duration", [](MVScore& s) { return new MVSetDurationCommand(&s, NoteAt(s, 0, 0, 1), MVNoteTypeEighth); }},
    {"set dots", [](MVScore& s) { return new MVSetDotsCommand(&s, NoteAt(s, 1, 1), 1); }},
    {"shorten a note", [](MVScore& s) { return MVReduceDurationExecution(s, *NoteAt(s, 3, 0), false, 16, true); }},
    {"make a rest", [](MVScore& s) { return new MVSetRestCommand(&s, NoteAt(s, 4, 0)->pitches[0], true, true); }},
    {"fill with rests", [](MVScore& s) { return MVFillWithRestsCommandExecution(s, 0, s.barCount); }},
    {"another voice", [](MVScore& s) { return MVSetVoiceNoteExecution(&s, NoteAt(s, 2, 0)->pitches[0], 2); }},
    {"auto format", [](MVScore& s) { return MVAutoFormatExecution(s, 0, s.barCount, true); }},
    {"set an accidental",
     [](MVScore& s) { return MVSetAccidentalExecution(&s, NoteAt(s, 5, 0)->pitches[0], MVAccidentalSharp); }},
    {"set a pitch value",
     [](MVScore& s) { return new MVSetPitchValueCommand(&s, NoteAt(s, 6, 0)->pitches[0], 40, MVAccidentalFlat); }},
    {"transpose the score", [](MVScore& s) { return new MVTransposeCommand(&s, 3, 0, s.barCount, -1); }},
    {"a grace note of the next note",
     [](MVScore& s) { return MVSetGraceNoteExecution(&s, *NoteAt(s, 7, 0), MVGraceAcciaccatura); }},
    {"add a grace note", [](MVScore& s) { return new MVAddGraceNoteCommand(&s, NoteAt(s, 8, 0), 37, MVGraceAppoggiatura); }},
};

class MVEditCommands : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(MVEditCommands, OnTheMarksPage)
{
    // Both this and the fixture use ASSERT, so a failed load ends the test before a command is
    // built on a null score.
    ASSERT_TRUE(mvtest::LoadGlyphs());
    const Case& c = kCases[std::get<0>(GetParam())];
    SCOPED_TRACE(c.name);
    auto score = mvtest::MakeNamedFixture("marks");
    ASSERT_TRUE(score);
    MVCommand* command = c.make(*score);
    // The null stands for the missing check. The bool chooses whether the command is left done or
    // undone at the end, so its deletion is tried in both states.
    mvtest::ExpectCommandRoundTrip(*score, command, nullptr, std::get<1>(GetParam()));
}

// Range stops before its end, so the 15 rows run as 0 to 14, each with both values of Bool, which
// makes 30 tests.
INSTANTIATE_TEST_SUITE_P(All, MVEditCommands,
                         testing::Combine(testing::Range(0, static_cast<int>(std::size(kCases))), testing::Bool()));

} // namespace
