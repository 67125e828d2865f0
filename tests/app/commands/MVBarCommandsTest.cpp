// Bar structure over every kind of stave (a tablature linked with its
// standard stave, percussion, numbered): appending, splitting and joining,
// resizing, moving to the neighbouring system and the bar-level settings,
// done, undone and redone with the very same objects, deleted done or
// undone.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/MVBarCommands.h"
#include "app/layout/MVCellMarkPositions.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "tests/support/MVCommandDriver.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using mvtest::AddNote;

// The kind of mark follows from the type's enumeration, so one helper serves hairpins, guitar
// lines and vibratos. Each x counts within its own cell, not from the first bar.
template <class Type>
auto* AddRangeMark(MVScore& s, Type type, unsigned stave, unsigned bar0, float x0, unsigned bar1, float x1)
{
    auto* mark = s.CreateRangeMark(type);
    mark->GetStart()->binding.x = x0;
    mark->GetEnd()->binding.x = x1;
    s.AttachRangeMark(mark, s.GetCell(bar0, stave), s.GetCell(bar1, stave));
    return mark;
}

// Adds up all the parts of a bar's width, because a repeat marker's x is measured from the start
// of the whole bar, not of its body.
float Total(const MVBar& bar)
{
    return bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.bodyWidth + bar.extraWidth + bar.repeatMargin;
}

// The every-kind fixture over four bars; bar 1 (body 4, the one that is
// split) holds on every stave quarters at 0.5, 1.5 and 2.5, and on stave 0
// a hairpin from the split point 1.5 to 3, one from 2 to 3.5, a guitar
// line from 2 to 3, a free and a note-bound dynamic, a chord, a text, a
// tempo change, a Fine marker and the end of a volta bracket over bars 0
// and 1.
std::unique_ptr<MVScore> MakeScore()
{
    auto score = mvtest::MakeEveryStaffTypeScore(4);
    MVScore& s = *score;
    // One step per stave, as the six staves are of different kinds.
    const unsigned steps[6] = {37, 28, 37, 37, 38, 35};
    for (unsigned stave = 0; stave < 6; ++stave)
        for (float x : {0.5f, 1.5f, 2.5f})
            AddNote(s, 1, stave, 0, x, MVNoteTypeQuarter, {{steps[stave]}});
    AddNote(s, 0, 0, 0, 0.5f, MVNoteTypeWhole, {{40}});
    // These two notes give staves 2 and 3 something that a join of bars 1 and 2 has to bring over.
    AddNote(s, 2, 2, 0, 0.5f, MVNoteTypeHalf, {{37}});
    AddNote(s, 2, 3, 0, 0.5f, MVNoteTypeHalf, {{37}});
    AddRangeMark(s, MVHairpinOpening, 0, 1, 1.5f, 1, 3.0f);
    AddRangeMark(s, MVHairpinClosing, 0, 1, 2.0f, 1, 3.5f);
    AddRangeMark(s, MVGuitarLinePalmMute, 0, 1, 2.0f, 1, 3.0f);
    MVCell* cell = s.GetCell(1, 0);
    // A join puts the marks that come back at the head of their list: the
    // note-bound one first, then the free one.
    MVDynamics* bound = MVScore::CreateDynamics(MVDynamicsF);
    // The second note stands at 1.5, exactly where the tests split, so this dynamic has no x of
    // its own to go by and must follow its note.
    bound->binding.note = cell->voices[0].notes.GetHead()->next;
    s.MoveDynamics(bound, cell, 0);
    MVDynamics* free = MVScore::CreateDynamics(MVDynamicsP);
    free->binding.x = 2.0f;
    s.MoveDynamics(free, cell, 0);
    MVCellText* text = MVScore::CreateCellText();
    text->text = "dolce";
    text->binding.x = 2.25f;
    s.AttachCellText(text, cell);
    MVDynamicTempo* rit = MVScore::CreateDynamicTempo(MVDynamicTempoRit, nullptr);
    rit->binding.x = 2.0f;
    s.AttachDynamicTempo(rit, cell);
    MVVoltaBracket* volta = s.CreateVoltaBracket(1, false);
    // The bracket names its first and last bar, and each bar it covers points back at it. Both
    // directions are set by hand and must agree.
    volta->startBar = s.bars[0];
    volta->endBar = s.bars[1];
    s.bars[0]->voltaBracket = volta;
    s.bars[1]->voltaBracket = volta;
    s.bars[1]->endBarLine = MVBarLineEndRepeat;
    s.bars[1]->repeatMark = MVBarRepeatFine;
    s.bLayoutDirty = true;
    s.CommitChange();
    // The widths are fixed after the commit, so the positions checked below rest on known numbers
    // and not on what the layout chose.
    s.SetBarBodyWidth(s.bars[1], 4.0f);
    s.bars[1]->extraWidth = 0;
    // The marker stands 0.4 before the bar's right edge, so a split at 1.5 leaves it in the second
    // half.
    s.bars[1]->repeatMarkX = Total(*s.bars[1]) - 0.4f;
    return score;
}

// Counts the notes of all voices in the cell.
unsigned NoteCount(const MVCell& cell)
{
    unsigned n = 0;
    for (const MVVoice& v : cell.voices)
        n += static_cast<unsigned>(v.notes.GetCount());
    return n;
}

// The name also becomes the test's name, so it must be unique and made of letters, digits and
// underscores.
struct Case {
    const char* name;
    std::function<MVCommand*(MVScore&)> make;
    std::function<void(MVScore&)> check;
};

// Captures the layout of each cell of the bar as it is now. The array comes from new[] and goes
// into the resize command; the test does not delete it.
MVCellLayout* Layouts(MVScore& s, unsigned bar)
{
    MVBar* b = s.bars[bar];
    MVCellLayout* layouts = new MVCellLayout[b->cellCount];
    for (uint32_t c = 0; c < b->cellCount; ++c)
        s.CaptureCellLayout(*b->cells[c], layouts[c]);
    return layouts;
}

const Case kCases[] = {
    {"AppendMeasure", [](MVScore& s) { return new MVAppendBarCommand(&s, 3.0f, false); },
     [](MVScore& s) {
         // The fixture has four bars, so the new one has index 4 and is compared with bar 3, whose
         // clefs it carries on.
         ASSERT_EQ(s.barCount, 5u);
         EXPECT_EQ(s.bars[4]->timeSignature.beats, 3u);
         for (unsigned stave = 0; stave < 6; ++stave)
             EXPECT_EQ(s.GetCell(4, stave)->clef, s.GetCell(3, stave)->clef) << stave;
     }},
    {"SplitAtANote", [](MVScore& s) { return MVInsertBarLineExecution(&s, s.bars[1], MVBarLineDouble, 1.5f); },
     [](MVScore& s) {
         ASSERT_EQ(s.barCount, 5u);
         for (unsigned stave = 0; stave < 6; ++stave) {
             // Of the quarters at 0.5, 1.5 and 2.5 just the first lies before the split at 1.5.
             // The one exactly on it belongs to the new bar.
             EXPECT_EQ(NoteCount(*s.GetCell(1, stave)), 1u) << stave;
             EXPECT_EQ(NoteCount(*s.GetCell(2, stave)), 2u) << stave;
         }
     }},
    {"SplitPastTheEnd", [](MVScore& s) { return MVInsertBarLineExecution(&s, s.bars[1], MVBarLineStandard, 9.0f); },
     [](MVScore& s) { EXPECT_EQ(s.barCount, 5u); }},
    {"DeleteBarLine", [](MVScore& s) { return MVDeleteBarLineExecution(&s, s.bars[1]); },
     [](MVScore& s) {
         ASSERT_EQ(s.barCount, 3u);
         // Three quarters of bar 1 and the one half note of bar 2 make four.
         EXPECT_EQ(NoteCount(*s.GetCell(1, 2)), 4u);
         EXPECT_EQ(NoteCount(*s.GetCell(1, 3)), 4u);
     }},
    {"ResizeTwoBars",
     [](MVScore& s) {
         // Bar 1 comes with captured cell layouts and bar 2 with none, so both forms are tried.
         // The last number is the marker position of the second bar, which the check reads back.
         return new MVResizeBarCommand(&s, s.bars[1], 6.0f, Layouts(s, 1), s.bars[2], 2.0f, nullptr, 1.0f, 0.5f);
     },
     [](MVScore& s) { EXPECT_FLOAT_EQ(s.bars[2]->repeatMarkX, 0.5f); }},
    {"SetBodyWidth", [](MVScore& s) { return new MVSetBarBodyWidthCommand(&s, s.bars[2], 7.0f); },
     [](MVScore& s) { EXPECT_FLOAT_EQ(s.bars[2]->bodyWidth, 7.0f); }},
    {"SetEndBarLine", [](MVScore& s) { return new MVSetBarLineTypeCommand(&s, s.bars[0], MVBarLineDouble, false); },
     [](MVScore& s) { EXPECT_EQ(s.bars[0]->endBarLine, MVBarLineDouble); }},
    {"SetStartBarLine",
     [](MVScore& s) { return new MVSetBarLineTypeCommand(&s, s.bars[2], MVBarLineBeginRepeat, true); },
     [](MVScore& s) { EXPECT_EQ(s.bars[2]->startBarLine, MVBarLineBeginRepeat); }},
    {"SetRepeatMarker", [](MVScore& s) { return new MVSetBarLineRepeatCommand(&s, s.bars[2], MVBarRepeatSegno, 0.4f); },
     [](MVScore& s) {
         EXPECT_EQ(s.bars[2]->repeatMark, MVBarRepeatSegno);
         EXPECT_FLOAT_EQ(s.bars[2]->repeatMarkX, 0.4f);
     }},
    {"SetPageBreak", [](MVScore& s) { return new MVSetBarLayoutControlCommand(&s, s.bars[2], 3); },
     [](MVScore& s) { EXPECT_EQ(s.bars[2]->layoutBreak, 3); }},
};

// The plain TEST cases below share the suite name but not this fixture, as they derive from
// ::testing::Test itself.
class BarCommands : public ::testing::TestWithParam<Case> {};

TEST_P(BarCommands, DoneUndoneRedone)
{
    // Each ending needs a score of its own, because a command deleted while done has other objects
    // to clean up than one deleted while undone.
    for (bool endUndone : {false, true}) {
        SCOPED_TRACE(endUndone ? "left undone" : "left done");
        auto score = MakeScore();
        mvtest::ExpectCommandRoundTrip(*score, GetParam().make(*score), GetParam().check, endUndone);
    }
}

// The test names come from the table in place of running numbers, so a failure names its case.
INSTANTIATE_TEST_SUITE_P(All, BarCommands, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(BarCommands, Names)
{
    auto score = MakeScore();
    MVScore* s = score.get();
    // None of these commands is executed, so the loop also covers deleting a command that has not
    // run. The score is declared first and therefore outlives them.
    const std::pair<std::unique_ptr<MVCommand>, const char*> names[] = {
        {std::unique_ptr<MVCommand>(new MVAppendBarCommand(s, 1, false)), "Append Measure"},
        {std::unique_ptr<MVCommand>(MVInsertBarLineExecution(s, s->bars[0], MVBarLineStandard, 1)), "Insert Bar Line"},
        {std::unique_ptr<MVCommand>(MVDeleteBarLineExecution(s, s->bars[0])), "Delete Bar Line"},
        {std::unique_ptr<MVCommand>(new MVResizeBarCommand(s, s->bars[0], 1, nullptr, s->bars[1], 1, nullptr, 0, 0)),
         "Resize Measure"},
        {std::unique_ptr<MVCommand>(new MVMoveBarCommand(s, s->bars[1], true)), "Move Measure"},
        {std::unique_ptr<MVCommand>(new MVSetBarBodyWidthCommand(s, s->bars[0], 1)), "Set bar body width"},
        {std::unique_ptr<MVCommand>(new MVSetBarLineTypeCommand(s, s->bars[0], MVBarLineEnd, false)),
         "Set Bar Line Type"},
        {std::unique_ptr<MVCommand>(new MVSetBarLineRepeatCommand(s, s->bars[0], MVBarRepeatCoda, 1)),
         "Set Bar Line Repeat"},
        {std::unique_ptr<MVCommand>(new MVSetBarLayoutControlCommand(s, s->bars[0], 1)), "SetBarLayoutControl"},
    };
    for (const auto& [command, name] : names) {
        // Two of the commands come from functions that can return null, so this is checked before
        // the name is asked for.
        ASSERT_NE(command, nullptr) << name;
        EXPECT_STREQ(command->GetName(), name);
    }
}

TEST(BarCommands, AppendToAnEmptyScoreAndMoveTheEndBarLine)
{
    auto score = mvtest::ScoreBuilder().Part("Solo", {mvtest::Standard()}).Build();
    MVScore& s = *score;
    mvtest::CommandDriver driver(s);
    // The first bar of a score gets the end line even though the flag is false.
    ASSERT_TRUE(driver.Do(new MVAppendBarCommand(&s, 4.0f, false)));
    ASSERT_EQ(s.barCount, 1u);
    EXPECT_EQ(s.bars[0]->endBarLine, MVBarLineEnd);
    // With true the end line moves to the new bar and the bar before it gets a plain one. One undo
    // has to take back both changes.
    ASSERT_TRUE(driver.Do(new MVAppendBarCommand(&s, 4.0f, true)));
    ASSERT_EQ(s.barCount, 2u);
    EXPECT_EQ(s.bars[0]->endBarLine, MVBarLineStandard);
    EXPECT_EQ(s.bars[1]->endBarLine, MVBarLineEnd);
    ASSERT_TRUE(driver.Undo());
    ASSERT_EQ(s.barCount, 1u);
    EXPECT_EQ(s.bars[0]->endBarLine, MVBarLineEnd);
    ASSERT_TRUE(driver.Undo());
    EXPECT_EQ(s.barCount, 0u);
}

// A note exactly at the split moves; a hairpin starting there stays with
// its end moved; guitar lines stay; the marks after the split and the one
// bound to a moved note go with it; the signatures of the special staves
// come along; the volta bracket now ends at the new bar.
TEST(BarCommands, SplitMovesWhatStandsAtOrAfterThePosition)
{
    auto score = MakeScore();
    MVScore& s = *score;
    MVBar* bar = s.bars[1];
    MVCell* cell = bar->cells[0];
    // The objects are looked up before the split and followed through it, since the split moves
    // the same objects into other cells and does not make copies.
    MVNote* atSplit = static_cast<MVNote*>(cell->voices[0].notes.GetHead()->next);
    // The first hairpin starts on the split position 1.5, the second after it at 2.
    MVHairpin* fromSplit = cell->Marks().hairpins[0];
    MVHairpin* after = cell->Marks().hairpins[1];
    MVGuitarLine* guitar = cell->Marks().guitarLines[0];
    MVVoltaBracket* volta = bar->voltaBracket;
    const float markerX = bar->repeatMarkX;
    mvtest::CommandDriver driver(s);
    ASSERT_TRUE(driver.Do(MVInsertBarLineExecution(&s, bar, MVBarLineDouble, 1.5f)));
    ASSERT_EQ(s.barCount, 5u);
    MVBar* added = s.bars[2];
    MVCell* next = added->cells[0];

    EXPECT_EQ(atSplit->voice, &next->voices[0]);
    // Positions in the new bar count from the split, so 1.5 becomes 1.5 - 1.5 = 0.
    EXPECT_FLOAT_EQ(atSplit->position, 0.0f);
    EXPECT_EQ(fromSplit->GetStart()->cell, cell);
    EXPECT_FLOAT_EQ(fromSplit->GetStart()->binding.x, 1.5f);
    EXPECT_EQ(fromSplit->GetEnd()->cell, next);
    // The end moves from 3 to 3 - 1.5 = 1.5 in the new bar. That it equals the start's x is
    // chance, as the two count in different cells.
    EXPECT_FLOAT_EQ(fromSplit->GetEnd()->binding.x, 1.5f);
    EXPECT_EQ(after->GetStart()->cell, next);
    // The whole hairpin lies behind the split, so its start goes from 2 to 2 - 1.5 = 0.5.
    EXPECT_FLOAT_EQ(after->GetStart()->binding.x, 0.5f);
    EXPECT_EQ(after->GetEnd()->cell, next);
    // The guitar line runs from 2 to 3, wholly behind the split, and still keeps both ends in the
    // first half.
    EXPECT_EQ(guitar->GetStart()->cell, cell);
    EXPECT_EQ(guitar->GetEnd()->cell, cell);
    // Both dynamics leave: the free one because it stands at 2, the bound one because its note has
    // moved.
    EXPECT_TRUE(cell->dynamics.IsEmpty());
    EXPECT_EQ(next->dynamics.GetCount(), 2u);
    EXPECT_EQ(next->cellTexts.GetCount(), 1u);
    ASSERT_EQ(added->dynamicTempos.GetCount(), 1u);
    // The tempo change is kept in the bar's list, not the cell's, but shifts in the same way from
    // 2 to 0.5.
    EXPECT_FLOAT_EQ(added->dynamicTempos.GetHead()->binding.x, 0.5f);
    EXPECT_TRUE(bar->dynamicTempos.IsEmpty());
    for (unsigned stave = 0; stave < 6; ++stave) {
        EXPECT_EQ(added->cells[stave]->clef, bar->cells[stave]->clef) << stave;
        EXPECT_EQ(added->cells[stave]->key, bar->cells[stave]->key) << stave;
    }
    EXPECT_EQ(volta->startBar, s.bars[0]);
    EXPECT_EQ(volta->endBar, added);
    EXPECT_EQ(added->voltaBracket, volta);
    // The requested line comes between the halves, while the old end line and the Fine marker move
    // on to the new bar, so the outer right edge looks as before.
    EXPECT_EQ(bar->endBarLine, MVBarLineDouble);
    EXPECT_EQ(added->endBarLine, MVBarLineEndRepeat);
    EXPECT_EQ(bar->repeatMark, MVBarRepeatNone);
    EXPECT_EQ(added->repeatMark, MVBarRepeatFine);
    // The marker keeps its place on the page: its old x less the width of the first half. Total
    // must be read after the split, when that half has its new width.
    EXPECT_FLOAT_EQ(added->repeatMarkX, markerX - Total(*bar));

    ASSERT_TRUE(driver.Undo());
    // The bracket must name the old bar again, since the added one has left the score.
    EXPECT_EQ(volta->endBar, bar);
    EXPECT_EQ(bar->voltaBracket, volta);
    EXPECT_EQ(bar->repeatMark, MVBarRepeatFine);
    EXPECT_FLOAT_EQ(bar->repeatMarkX, markerX);
}

// Body widths of the halves: the rest of the body, at least 0.8, goes to
// the new bar; a split past the body's end makes the first bar as wide as
// the split position.
TEST(BarCommands, SplitWidths)
{
    struct Width {
        float position;
        float first;
        float added;
    };
    // The body is 6 wide. At 5.6 just 0.4 would remain, so the new bar gets 0.8 and the first 6 -
    // 0.8 = 5.2. At 2 the halves are 2 and 4. At 7 the first bar grows to 7 and the new one gets
    // the least width, 0.8.
    for (const Width& w : {Width{5.6f, 5.2f, 0.8f}, Width{2.0f, 2.0f, 4.0f}, Width{7.0f, 7.0f, 0.8f}}) {
        SCOPED_TRACE(w.position);
        auto score = mvtest::ScoreBuilder().Part("Solo", {mvtest::Standard()}).Bars(3).Build();
        MVScore& s = *score;
        s.bars[1]->bodyWidth = 6.0f;
        s.bars[1]->extraWidth = 0;
        // The command runs without the driver, so the widths are read as Execute leaves them. It
        // is declared after the score and so is deleted before it.
        std::unique_ptr<MVCommand> split(MVInsertBarLineExecution(&s, s.bars[1], MVBarLineStandard, w.position));
        split->Execute();
        EXPECT_FLOAT_EQ(s.bars[1]->bodyWidth, w.first);
        EXPECT_FLOAT_EQ(s.bars[2]->bodyWidth, w.added);
    }
}

// Splitting and joining again gives back bar-line types, markers and
// marker positions of both bars.
TEST(BarCommands, SplitThenJoinRestoresBarLinesAndMarkers)
{
    auto score = MakeScore();
    MVScore& s = *score;
    MVBar* bar = s.bars[1];
    const float markerX = bar->repeatMarkX;
    mvtest::CommandDriver driver(s);
    ASSERT_TRUE(driver.Do(MVInsertBarLineExecution(&s, bar, MVBarLineDouble, 1.5f)));
    MVBar* added = s.bars[2];
    const float addedX = added->repeatMarkX;
    // The first half gets a marker of its own, so the join has to replace it with the one of the
    // removed bar and undo has to bring it back.
    ASSERT_TRUE(driver.Do(new MVSetBarLineRepeatCommand(&s, bar, MVBarRepeatSegno, 0.4f)));
    ASSERT_TRUE(driver.Do(MVDeleteBarLineExecution(&s, bar)));
    ASSERT_EQ(s.barCount, 4u);
    // The joined bar takes end line and marker from its second half; the Double line that stood
    // between them goes.
    EXPECT_EQ(bar->endBarLine, MVBarLineEndRepeat);
    EXPECT_EQ(bar->repeatMark, MVBarRepeatFine);
    // The join adds the first half's width to the marker's x again, so it ends where it was before
    // the split.
    EXPECT_FLOAT_EQ(bar->repeatMarkX, markerX);
    EXPECT_EQ(NoteCount(*bar->cells[0]), 3u);

    // This takes back the join alone. The split and the Segno marker are still done, so the score
    // has five bars.
    ASSERT_TRUE(driver.Undo());
    ASSERT_EQ(s.barCount, 5u);
    // The removed bar must come back as the same object, or pointers held by earlier commands
    // would no longer fit.
    EXPECT_EQ(s.bars[2], added);
    EXPECT_EQ(bar->endBarLine, MVBarLineDouble);
    EXPECT_EQ(added->endBarLine, MVBarLineEndRepeat);
    EXPECT_EQ(bar->repeatMark, MVBarRepeatSegno);
    EXPECT_FLOAT_EQ(bar->repeatMarkX, 0.4f);
    EXPECT_EQ(added->repeatMark, MVBarRepeatFine);
    EXPECT_FLOAT_EQ(added->repeatMarkX, addedX);
}

TEST(BarCommands, LayoutControlTable)
{
    struct Row {
        int32_t current;
        int32_t requested;
        int32_t result;
    };
    // Asking for the current value clears it, as in 3, 3 to 0. The values 2 and 3 add up to 4, and
    // asking 4 for one of them leaves the other. A request of 1 replaces what is there, 0 clears
    // it, and requests out of range, such as 7 or -1, change nothing.
    const Row rows[] = {{3, 3, 0}, {1, 1, 0}, {2, 3, 4}, {4, 3, 2}, {0, 3, 3}, {1, 3, 3}, {3, 2, 4},
                        {4, 2, 3}, {0, 2, 2}, {0, 1, 1}, {3, 1, 1}, {2, 0, 0}, {2, 7, 2}, {1, -1, 1}};
    for (const Row& r : rows)
        EXPECT_EQ(MVSetBarLayoutControlCommand::Combine(r.current, r.requested), r.result)
            << r.current << " asked " << r.requested;

    auto score = MakeScore();
    MVScore& s = *score;
    mvtest::CommandDriver driver(s);
    ASSERT_TRUE(driver.Do(new MVSetBarLayoutControlCommand(&s, s.bars[2], 3)));
    ASSERT_TRUE(driver.Do(new MVSetBarLayoutControlCommand(&s, s.bars[2], 3)));
    // The second command with the same request switches the setting off.
    EXPECT_EQ(s.bars[2]->layoutBreak, 0);
    // Set directly, so that the next command starts from 2 and combines it with 3 to 4. Undo must
    // return to 2, the value before the command, and not to 0.
    s.bars[2]->layoutBreak = 2;
    ASSERT_TRUE(driver.Do(new MVSetBarLayoutControlCommand(&s, s.bars[2], 3)));
    EXPECT_EQ(s.bars[2]->layoutBreak, 4);
    ASSERT_TRUE(driver.Undo());
    EXPECT_EQ(s.bars[2]->layoutBreak, 2);
}

// Eight wide bars that the layout breaks into systems by width.
std::unique_ptr<MVScore> MakeSystemsScore()
{
    auto score = mvtest::ScoreBuilder().Part("Guitar", {mvtest::Standard(24), mvtest::Tablature(6, 24)})
                     .Link(0, 1)
                     .Bars(8)
                     .Build();
    MVScore& s = *score;
    for (unsigned b = 0; b < 8; ++b) {
        // The two staves are linked, so both get the same notes.
        for (unsigned stave : {0u, 1u})
            for (float x : {0.5f, 2.0f, 3.5f})
                AddNote(s, b, stave, 0, x, MVNoteTypeQuarter, {{37}});
        // At this width the eight bars do not fit into one system, which the tests below depend
        // on.
        s.bars[b]->bodyWidth = 9.0f;
    }
    // The layout has to run once here, since the tests read the systems and each bar's system
    // pointer straight away.
    s.bLayoutDirty = true;
    s.CommitChange();
    return score;
}

// The last bar of the first system goes down into the second, the first
// bar of the second up into the first.
TEST(BarCommands, MoveBarDoneUndoneRedone)
{
    auto score = MakeSystemsScore();
    MVScore& s = *score;
    // With a single system the bar after its last one would not exist, and the index below would
    // run past the score.
    ASSERT_GE(s.systemCount, 2u);
    const MVSystem* first = s.systems[0];
    MVBar* last = s.bars[first->firstBar + first->barCount - 1];
    ASSERT_NE(last->system, s.bars[last->index + 1]->system);
    // Each pass ends undone, so the second one starts from the same systems, and the bar after
    // last still opens the second system.
    for (bool down : {true, false}) {
        SCOPED_TRACE(down ? "down" : "up");
        MVBar* bar = down ? last : s.bars[last->index + 1];
        // A move can change the widths of bars other than the moved one, so the bodies of all bars
        // are compared. The comparison is exact, so undo has to put back the stored widths and not
        // work them out again.
        auto bodies = [&s]() {
            std::vector<float> w;
            for (uint32_t b = 0; b < s.barCount; ++b)
                w.push_back(s.bars[b]->bodyWidth);
            return w;
        };
        const std::vector<float> before = bodies();
        const uint32_t from = bar->system->index;
        mvtest::ExpectCommandRoundTrip(
            s, new MVMoveBarCommand(&s, bar, down),
            [bar, from, down](MVScore&) { EXPECT_EQ(bar->system->index, down ? from + 1 : from - 1); }, true);
        EXPECT_EQ(bar->system->index, from);
        EXPECT_EQ(bodies(), before);
    }
}

// Nothing happens, and nothing breaks, for a bar with a layout control or
// for the score's first bar moved up.
TEST(BarCommands, MovesThatDoNothing)
{
    auto score = MakeSystemsScore();
    MVScore& s = *score;
    const MVSystem* first = s.systems[0];
    MVBar* last = s.bars[first->firstBar + first->barCount - 1];
    MVBar* opening = s.bars[last->index + 1];
    // With a layout control the bar may not be pulled up, even though there is a system above it.
    // The commit lets the layout settle before the first dump, so later differences could come
    // from the move alone.
    opening->layoutBreak = 1;
    s.bLayoutDirty = true;
    s.CommitChange();
    struct Move {
        MVBar* bar;
        bool down;
    };
    // The score's first bar has no system above it to go to.
    for (const Move& m : {Move{opening, false}, Move{s.bars[0], false}}) {
        mvtest::ObjectIds ids;
        const std::string before = mvtest::DumpScore(s, ids);
        mvtest::CommandDriver driver(s);
        // The driver accepts the command although nothing moves, so it can also be undone, and
        // that undo must change nothing either.
        ASSERT_TRUE(driver.Do(new MVMoveBarCommand(&s, m.bar, m.down)));
        EXPECT_EQ(before, mvtest::DumpScore(s, ids));
        ASSERT_TRUE(driver.Undo());
        EXPECT_EQ(before, mvtest::DumpScore(s, ids));
    }
}

// A simile of the bar a join removes leaves the score with it and comes
// back with it.
TEST(BarCommands, JoinTakesTheSecondBarsSimileAlong)
{
    for (bool endUndone : {false, true}) {
        auto score = MakeScore();
        MVScore& s = *score;
        MVSimile* simile = MVScore::CreateSimileMark(MVSimileRepeatOneBar, 0);
        s.AttachSimileMark(simile, s.GetCell(2, 2));
        // Makes sure that the simile is really in bar 2, the one the join removes; otherwise the
        // checks below would pass without testing anything.
        ASSERT_EQ(simile->cell, s.GetCell(2, 2));
        s.bLayoutDirty = true;
        s.CommitChange();
        mvtest::ExpectCommandRoundTrip(s, MVDeleteBarLineExecution(&s, s.bars[1]),
                                       [](MVScore& done) {
                                           EXPECT_TRUE(done.similes.IsEmpty());
                                           // Besides the score's list, no cell of that stave may
                                           // still point at the simile.
                                           for (uint32_t b = 0; b < done.barCount; ++b)
                                               EXPECT_EQ(done.GetCell(b, 2)->simile, nullptr) << b;
                                       },
                                       endUndone);
    }
}

TEST(BarCommands, NothingWithoutBarOrScore)
{
    // The two functions answer null for input they cannot work with: no score or bar, an unknown
    // line type, or the last bar, which has no bar after it to join.
    EXPECT_EQ(MVInsertBarLineExecution(nullptr, nullptr, MVBarLineStandard, 1), nullptr);
    auto score = MakeScore();
    MVScore& s = *score;
    EXPECT_EQ(MVInsertBarLineExecution(&s, s.bars[0], static_cast<MVBarLineType>(9), 1), nullptr);
    EXPECT_EQ(MVDeleteBarLineExecution(&s, s.bars[s.barCount - 1]), nullptr);
    const std::string before = mvtest::DumpScore(s);
    // The constructors, unlike those functions, take a missing score or bar, and then Execute and
    // Undo must leave the score as it is.
    MVSetBarLineTypeCommand type(nullptr, s.bars[0], MVBarLineEnd, false);
    type.Execute();
    MVSetBarLineTypeCommand outOfRange(&s, s.bars[0], static_cast<MVBarLineType>(40), false);
    outOfRange.Execute();
    MVSetBarLayoutControlCommand control(&s, nullptr, 3);
    control.Execute();
    control.Undo();
    MVMoveBarCommand move(&s, nullptr, true);
    move.Execute();
    move.Undo();
    // One comparison at the end covers all the calls above, so each of them has to have left the
    // score unchanged.
    EXPECT_EQ(before, mvtest::DumpScore(s));
}

// A split leaves guitar lines, vibratos and handbell marks in the first
// half; a join must still take the second bar's in, or they would go with
// the bar it removes.
TEST(BarCommands, JoinKeepsTheSecondBarsGuitarLinesAndBells)
{
    auto score = MakeScore();
    MVScore& s = *score;
    // The guitar line lies wholly in bar 2, so the join has to move both of its ends.
    MVGuitarLine* line = AddRangeMark(s, MVGuitarLinePalmMute, 0, 2, 0.5f, 2, 1.5f);
    // The vibrato starts in bar 2 and ends in bar 3, so just its start is in the bar that goes
    // away.
    MVVibrato* vibrato = AddRangeMark(s, MVVibratoWave, 1, 2, 0.5f, 3, 1.0f);
    MVHandbellMark* bell = MVScore::CreateHandbellMark(MVHandbellRing);
    bell->binding.x = 1.0f;
    s.AttachHandbellMark(bell, s.GetCell(2, 0));
    s.bLayoutDirty = true;
    s.CommitChange();
    // The join keeps bar 1 and removes bar 2, so this cell is still valid when the check runs.
    MVCell* first = s.GetCell(1, 0);
    mvtest::ExpectCommandRoundTrip(s, MVDeleteBarLineExecution(&s, s.bars[1]),
                                   [&](MVScore&) {
                                       EXPECT_EQ(line->GetStart()->cell, first);
                                       EXPECT_EQ(line->GetEnd()->cell, first);
                                       EXPECT_EQ(vibrato->GetStart()->cell, s.GetCell(1, 1));
                                       EXPECT_EQ(bell->cell, first);
                                   },
                                   false);
}
} // namespace
