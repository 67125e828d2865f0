// Page and layout settings over every kind of stave: done, undone and
// redone with the very same objects, deleted done or undone, and each done
// score laid out as a whole layout would lay it out.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/MVPageCommands.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVCommandDriver.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using mvtest::AddNote;

// Binds the mark to its note first and then places it in the cell. The returned pointer lets a
// test compare or inspect the mark later. No layout runs here, so a caller has to call
// CommitChange before it relies on positions.
MVDynamics* AddDynamics(MVScore& s, unsigned bar, unsigned stave, MVNote* note, float x, float offset)
{
    MVDynamics* d = MVScore::CreateDynamics(MVDynamicsMF);
    d->binding.note = note;
    d->binding.x = x;
    d->binding.xOffset = offset;
    s.MoveDynamics(d, s.GetCell(bar, stave), 0);
    return d;
}

// The every-kind fixture (the guitar's standard stave linked with its
// tablature, drums, a numbered stave) over six bars, two to a system:
// notes on every stave in bars 0, 1 and 4, bars 2 and 3 empty; a dynamics
// mark on the first note, a cell text in bar 1 and a tempo change in bar
// 4.
std::unique_ptr<MVScore> MakeScore()
{
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // stand in a function that returns the score.
    EXPECT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::MakeEveryStaffTypeScore(6, 2);
    MVScore& s = *score;
    // With two bars to a system, leaving out 2 and 3 makes systems[1] wholly empty, while
    // systems[0] and systems[2] have notes on every stave. The hiding and bar width cases depend
    // on this split.
    for (unsigned bar : {0u, 1u, 4u}) {
        AddNote(s, bar, 0, 0, 1, MVNoteTypeQuarter, {{40}, {44}});
        AddNote(s, bar, 0, 0, 3, MVNoteTypeQuarter, {{42, MVAccidentalSharp}});
        AddNote(s, bar, 1, 0, 1, MVNoteTypeHalf, {{28}});
        AddNote(s, bar, 2, 0, 1, MVNoteTypeQuarter, {{37}});
        AddNote(s, bar, 3, 0, 1, MVNoteTypeQuarter, {{37}});
        AddNote(s, bar, 4, 0, 1, MVNoteTypeQuarter, {{38}});
        AddNote(s, bar, 5, 0, 1, MVNoteTypeQuarter, {{35}});
    }
    // An offset of 0.5 keeps this mark on the page. The MoveOffPageMarks case expects it untouched
    // while the marks around it are pulled back.
    AddDynamics(s, 0, 0, s.GetCell(0, 0)->voices[0].notes.GetHead(), 0, 0.5f);
    MVCellText* text = MVScore::CreateCellText();
    text->text = "dolce";
    text->binding.x = 2.5f;
    s.AttachCellText(text, s.GetCell(1, 2));
    MVDynamicTempo* tempo = MVScore::CreateDynamicTempo(MVDynamicTempoCustom, nullptr);
    tempo->binding.x = 1.5f;
    s.AttachDynamicTempo(tempo, s.GetCell(4, 0));
    // The part labels measured, as a loaded score has them.
    s.bPartsDirty = true;
    s.CommitChange();
    return score;
}

// The score as a whole layout lays it out: what an edit's layout leaves
// must not depend on what the last layout had.
void ExpectWholeLayout(MVScore& s)
{
    mvtest::ObjectIds ids;
    // Taken before the flags are set, so this text holds what the last edit's own layout left.
    // Both dumps share ids, whose map is printed when they differ.
    const std::string incremental = mvtest::DumpScore(s, ids);
    s.bLayoutWhole = true;
    s.bLayoutDirty = true;
    s.CommitChange();
    EXPECT_EQ(incremental, mvtest::DumpScore(s, ids)) << ids.Map();
}

// One width per bar in bar order, in stave heights. Copies taken before and after an undo can be
// compared exactly.
std::vector<float> BodyWidths(const MVScore& s)
{
    std::vector<float> out;
    for (uint32_t b = 0; b < s.barCount; ++b)
        out.push_back(s.bars[b]->bodyWidth);
    return out;
}

// Flattens the positions by bar, cell, voice and list order, so a note that changed its place in a
// voice shows up as well as one that moved.
std::vector<float> NotePositions(const MVScore& s)
{
    std::vector<float> out;
    for (uint32_t b = 0; b < s.barCount; ++b)
        for (uint32_t c = 0; c < s.bars[b]->cellCount; ++c)
            for (const MVVoice& v : s.bars[b]->cells[c]->voices)
                for (const MVNote* n = v.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
                    out.push_back(n->position);
    return out;
}

// Bar 3, stave 0: sixteen sixteenths a stave height apart, a bar that the
// layout can squeeze only so far.
void AddCrowdedBar(MVScore& s, unsigned bar)
{
    // Positions run from 0.5 to 15.5 and pitches cycle from 35 to 41, starting again at 35 for i =
    // 7. The notes span 15 stave heights, so a body narrower than 15 can only mean that the layout
    // squeezed them together.
    for (int i = 0; i < 16; ++i)
        AddNote(s, bar, 0, 0, 0.5f + i, MVNoteTypeSixteenth, {{35u + i % 7}});
    s.CommitChange();
}

// One row of the parameterised test. The score is built anew for each run, so the row holds
// functions that take a score instead of pointers into one.
struct Case {
    const char* name;
    // Gives a new command that has not been executed yet; the round trip does that.
    std::function<MVCommand*(MVScore&)> make;
    // Looks at the done state and is called before the forced whole layout, so it sees what the
    // command's own layout produced.
    std::function<void(MVScore&)> check;
    // Runs on the score before the command is made.
    std::function<void(MVScore&)> prepare = {};
};

// Head of voice 0 in the cell. Ask for bars 0, 1 or 4 of the MakeScore fixture, since 2 and 3 have
// no notes to return.
MVNote* FirstNote(MVScore& s, unsigned bar, unsigned stave)
{
    return s.GetCell(bar, stave)->voices[0].notes.GetHead();
}

// The name becomes part of the gtest name, so it must be unique and made of letters, digits or
// underscores.
const Case kCases[] = {
    {"PageSize", [](MVScore& s) { return new MVSetPageSizeCommand(&s, kLPaperSizeCustom, 150, 200); },
     [](MVScore& s) {
         EXPECT_EQ(s.pageWidth, 150);
         EXPECT_EQ(s.pageHeight, 200);
         EXPECT_EQ(s.paperSize, kLPaperSizeCustom);
     }},
    {"PageSizeSqueezingABar", [](MVScore& s) { return new MVSetPageSizeCommand(&s, kLPaperSizeCustom, 90, 297); },
     [](MVScore& s) { EXPECT_LT(s.bars[3]->bodyWidth, 15); }, [](MVScore& s) { AddCrowdedBar(s, 3); }},
    {"PagesSideBySide",
     [](MVScore& s) { return new MVSetPageAlignmentCommand(&s, MVPageAlignmentHorizontal); },
     [](MVScore& s) { EXPECT_EQ(s.pageAlignment, MVPageAlignmentHorizontal); }},
    {"StaveHeight", [](MVScore& s) { return new MVSetStaveHeightCommand(&s, 6); },
     [](MVScore& s) { EXPECT_EQ(s.staveHeight, 6); }},
    {"LargerStaveHeightSqueezingABar", [](MVScore& s) { return new MVSetStaveHeightCommand(&s, 16); },
     [](MVScore& s) {
         EXPECT_EQ(s.staveHeight, 16);
         // Bar widths count in stave heights. Going from 8 to 16 halves the room a system offers
         // in that measure, and the sixteen notes no longer fit at their full spacing.
         EXPECT_LT(s.bars[3]->bodyWidth, 15);
     },
     [](MVScore& s) { AddCrowdedBar(s, 3); }},
    {"SystemSpacing", [](MVScore& s) { return new MVSetSystemSpacingCommand(&s, 12); },
     [](MVScore& s) { EXPECT_EQ(s.systemSpacingMM, 12); }},
    {"StaveSpacing", [](MVScore& s) { return new MVSetStaveSpacingGlobalCommand(&s, 4); },
     [](MVScore& s) { EXPECT_EQ(s.staveSpacingMM, 4); }},
    {"StaveExtraSpace", [](MVScore& s) { return new MVSetStaveExtraSpaceCommand(&s, s.systems[1], 3, 7); },
     [](MVScore& s) {
         EXPECT_EQ(s.systems[1]->extraSpacingMM[3], 7);
         // The same stave in another system must stay as it was: the extra space belongs to one
         // system, not to the stave throughout the score.
         EXPECT_EQ(s.systems[0]->extraSpacingMM[3], 0);
     }},
    {"SystemMargins", [](MVScore& s) { return new MVCellSpacingCommand(&s, s.GetCell(2, 4), 30, 5); },
     [](MVScore& s) {
         // The command is given a cell in bar 2, yet the margins land on the whole system that
         // holds the bar, which is systems[1] at two bars to a system.
         EXPECT_EQ(s.systems[1]->leftOffset, 30);
         EXPECT_EQ(s.systems[1]->rightOffset, 5);
         EXPECT_EQ(s.systems[0]->leftOffset, s.systemLeftOffset);
     }},
    {"MeasureNumbersEveryMeasure", [](MVScore& s) { return new MVSetMeasureNumberDisplayModeCommand(&s, 2); },
     [](MVScore& s) {
         EXPECT_EQ(s.measureNumberMode, 2);
         // Bar 1 stands second in its system, so a number here shows that numbering is not limited
         // to the bars that open a system.
         EXPECT_TRUE(s.bars[1]->showMeasureNumber);
     }},
    {"PageNumbersOnOddPages", [](MVScore& s) { return new MVSetPageNumberModeCommand(&s, 1); },
     [](MVScore& s) { EXPECT_EQ(s.pageNumberMode, 1); }},
    {"PartLabelRepetition", [](MVScore& s) { return new MVSetPartLabelRepetitionCommand(&s, 3); },
     [](MVScore& s) { EXPECT_EQ(s.partLabelRepetition, 3); }},
    {"FullLabelRepetition", [](MVScore& s) { return new MVSetPartFullLabelRepetitionCommand(&s, 2); },
     [](MVScore& s) { EXPECT_EQ(s.fullLabelRepetition, 2); }},
    {"ClefRepetition", [](MVScore& s) { return new MVSetClefRepetitionCommand(&s, 0); },
     [](MVScore& s) {
         EXPECT_EQ(s.clefRepetition, 0);
         // Bar 2 opens the second system, where a repeated clef would stand.
         EXPECT_FALSE(s.bars[2]->showClef);
     }},
    {"KeyRepetition", [](MVScore& s) { return new MVSetKeyRepetitionCommand(&s, 3); },
     [](MVScore& s) { EXPECT_EQ(s.keyRepetition, 3); }},
    {"TimeRepetition", [](MVScore& s) { return new MVSetTimeRepetitionCommand(&s, 2); },
     [](MVScore& s) {
         EXPECT_EQ(s.timeRepetition, 2);
         // Bar 4 opens the third system and has no time change of its own in this fixture, so a
         // time signature here is a repeated one.
         EXPECT_TRUE(s.bars[4]->showTime);
     }},
    {"HideEveryEmptyStave",
     [](MVScore& s) { return new MVHideEmptyStaveCommand(&s, 0, 3, true, kMVIndexNone); },
     [](MVScore& s) {
         // Bars 2 and 3 are empty on every stave: the first stays.
         const MVSystem& empty = *s.systems[1];
         EXPECT_FALSE(empty.hidden[0]);
         for (uint32_t i = 1; i < 6; ++i)
             EXPECT_TRUE(empty.hidden[i]) << i;
         // The command covers systems 0 to 2, but bars 0 and 1 have notes on stave 4, so that
         // stave must stay visible in the first system.
         EXPECT_FALSE(s.systems[0]->hidden[4]);
     }},
    {"HideOneStaveKeepsOneTheUserHid",
     [](MVScore& s) { return new MVHideEmptyStaveCommand(&s, 0, 3, true, 4); },
     [](MVScore& s) {
         // Naming a stave hides it whether or not it is empty: stave 4 has notes in bars 0, 1 and
         // 4 and still disappears from all three systems.
         for (uint32_t j = 0; j < 3; ++j)
             EXPECT_TRUE(s.systems[j]->hidden[4]) << j;
         EXPECT_TRUE(s.systems[2]->hidden[5]);
     },
     [](MVScore& s) {
         // Hidden before: undo must give it back hidden.
         s.systems[2]->hidden[5] = true;
         // The hidden flag was written directly, with no command to ask for a layout, so both
         // flags are set by hand before the commit.
         s.bLayoutWhole = true;
         s.bLayoutDirty = true;
         s.CommitChange();
     }},
    {"ShowStavesAgain", [](MVScore& s) { return new MVHideEmptyStaveCommand(&s, 1, 1, false, kMVIndexNone); },
     [](MVScore& s) {
         for (uint32_t i = 0; i < 6; ++i)
             EXPECT_FALSE(s.systems[1]->hidden[i]) << i;
     },
     [](MVScore& s) {
         // Hides the staves directly, so the command under test has something to show again and
         // its undo has hidden staves to bring back.
         s.systems[1]->EmptyStaffHide(true);
         s.bLayoutWhole = true;
         s.bLayoutDirty = true;
         s.CommitChange();
     }},
    {"MoveMeasureNumber", [](MVScore& s) { return new MVMoveMeasureNumberCommand(&s, s.bars[2], 0.5f, -1); },
     [](MVScore& s) {
         EXPECT_EQ(s.bars[2]->measureNumberX, 0.5f);
         EXPECT_EQ(s.bars[2]->measureNumberY, -1);
     }},
    {"LayoutNotes",
     [](MVScore& s) {
         // Notes and positions pair up by index: 2.5 goes to stave 0 of bar 0, 0.75 to stave 3 of
         // bar 0 and 1.25 to stave 4 of bar 1. One command thus spans several cells.
         MVNote* notes[] = {FirstNote(s, 0, 0), FirstNote(s, 0, 3), FirstNote(s, 1, 4)};
         const float positions[] = {2.5f, 0.75f, 1.25f};
         return new MVLayoutNotesCommand(&s, notes, 3, positions);
     },
     [](MVScore& s) {
         // The first note passed the second and the voice is in order again.
         EXPECT_EQ(s.GetCell(0, 0)->voices[0].notes.GetHead()->position, 2.5f);
         EXPECT_EQ(FirstNote(s, 0, 3)->position, 0.75f);
         EXPECT_EQ(FirstNote(s, 1, 4)->position, 1.25f);
     }},
    {"TidyBarWidths", [](MVScore& s) { return new MVAutoLayoutCommand(&s, 2); },
     [](MVScore& s) {
         // The two empty bars of one system share it evenly.
         EXPECT_FLOAT_EQ(s.bars[2]->bodyWidth, s.bars[3]->bodyWidth);
         EXPECT_GT(s.bars[2]->bodyWidth, 4);
     }},
    {"FreeFlow", [](MVScore& s) { return MVFreeFlowExecution(s); },
     [](MVScore& s) {
         for (uint32_t b = 0; b < s.barCount; ++b)
             EXPECT_EQ(s.bars[b]->layoutBreak, 0) << b;
         // Six bars at two to a system start out as three systems. Once the breaks are gone the
         // bars flow together into fewer.
         EXPECT_LT(s.systemCount, 3u);
     },
     [](MVScore& s) {
         // Puts a break on the last bar too, so the check has to find it cleared and the undo has
         // to bring it back.
         s.bars[5]->layoutBreak = 3;
         s.bLayoutDirty = true;
         s.CommitChange();
     }},
    {"Rescale", [](MVScore& s) { return MVRescaleScoreCheckViableExecution(s); },
     [](MVScore& s) { EXPECT_LT(s.staveHeight, 8); },
     [](MVScore& s) {
         // Both steps are needed to get a command at all: the function returns null while every
         // bar fits. The crowded bar can be squeezed only to a limit, and a page 60 wide lies
         // below that limit.
         AddCrowdedBar(s, 3);
         s.SetPageSize(kLPaperSizeCustom, 60, 297);
         s.CommitChange();
     }},
    {"MoveOffPageMarks", [](MVScore& s) { return MVMoveOffPageAttachmentsExecution(s); },
     [](MVScore& s) {
         EXPECT_EQ(s.GetCell(1, 0)->dynamics.GetHead()->binding.xOffset, 0);
         EXPECT_EQ(s.bars[4]->dynamicTempos.GetHead()->binding.xOffset, 0);
         EXPECT_EQ(s.GetCell(1, 2)->cellTexts.GetHead()->binding.xOffset, 0);
         // Only the offset is dropped. The place the text is bound to, x = 2.5 from the fixture,
         // must survive.
         EXPECT_EQ(s.GetCell(1, 2)->cellTexts.GetHead()->binding.x, 2.5f);
         const MVChord* chord = s.GetCell(4, 3)->chords.GetHead();
         EXPECT_EQ(chord->binding.xOffset, 0);
         // Going back onto the page must not detach the chord from its note.
         EXPECT_EQ(chord->binding.note, FirstNote(s, 4, 3));
         // On the page: left where it is.
         EXPECT_EQ(s.GetCell(0, 0)->dynamics.GetHead()->binding.xOffset, 0.5f);
     },
     [](MVScore& s) {
         // The offsets leave the page on both sides. At a stave height of 8, 40 to the right is
         // 320 page units and the tempo's -30 is 240 to the left.
         AddDynamics(s, 1, 0, FirstNote(s, 1, 0), 0, 40);
         s.bars[4]->dynamicTempos.GetHead()->binding.xOffset = -30;
         s.GetCell(1, 2)->cellTexts.GetHead()->binding.xOffset = 25;
         MVChord* chord = s.CreateChord(MVChordInfo());
         chord->binding.note = FirstNote(s, 4, 3);
         chord->binding.xOffset = 30;
         s.MoveChord(chord, s.GetCell(4, 3), 0);
         s.CommitChange();
     }},
};

class PageCommands : public ::testing::TestWithParam<Case> {};

TEST_P(PageCommands, DoneUndoneRedone)
{
    // Runs the whole trip twice, since a command may be deleted while done or while undone and may
    // own different objects in each state. Each pass needs a fresh score and a fresh command.
    for (bool endUndone : {false, true}) {
        SCOPED_TRACE(endUndone ? "deleted undone" : "deleted done");
        auto score = MakeScore();
        // Most rows leave this empty, and calling an empty std::function throws.
        if (GetParam().prepare)
            GetParam().prepare(*score);
        const auto check = GetParam().check;
        // The command is made after prepare has run, because some of them look at the score's
        // current state when they are created and others would be null without it.
        mvtest::ExpectCommandRoundTrip(*score, GetParam().make(*score),
                                       [check](MVScore& s) {
                                           check(s);
                                           ExpectWholeLayout(s);
                                       },
                                       endUndone, [](MVScore& s, bool) { ExpectWholeLayout(s); });
    }
}

// Names each instance after its row instead of its index, so adding a row in the middle does not
// rename the others.
INSTANTIATE_TEST_SUITE_P(All, PageCommands, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The squeezed widest bar of a score whose stave 0 of bar 1 is crowded,
// laid out one bar to a system: clef, key, time and body, stave heights.
std::unique_ptr<MVScore> MakeCrowdedScore()
{
    EXPECT_TRUE(mvtest::LoadGlyphs());
    // With one bar to a system, the crowded bar has a system's full width to itself, and its needs
    // can be compared directly with that width.
    auto score = mvtest::MakeEveryStaffTypeScore(4, 1);
    AddNote(*score, 0, 2, 0, 1, MVNoteTypeHalf, {{30}});
    score->bPartsDirty = true;
    AddCrowdedBar(*score, 1);
    return score;
}

// Total width in stave heights, without the extraWidth that the layout hands out to fill a system.
// Multiply by the stave height to compare it with page units.
float BarNeeds(const MVBar& bar)
{
    return bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin + bar.bodyWidth;
}

TEST(PageCommands, PageSizeGroupRescalesByTheWidestBar)
{
    // The narrowest bar 1 can be: on a page far too small for it.
    auto probe = MakeCrowdedScore();
    // Set directly on the score rather than through the group, so nothing rescales the staves and
    // the body is squeezed as far as it will go.
    probe->SetPageSize(kLPaperSizeCustom, 60, 297);
    probe->CommitChange();
    const float needs = BarNeeds(*probe->bars[1]);

    auto score = MakeCrowdedScore();
    MVScore& s = *score;
    const MVSystem& system = *s.bars[1]->system;
    // The part of the page width that is not available to bars. It is added back below to turn a
    // wanted system width into a page width.
    const float margins = s.pageWidth - system.ComputeWidth();
    // A page that gives the bar 1/1.25 of the room it needs.
    const float width = needs * s.staveHeight / 1.25f + margins;
    // The old state has to be recorded before the group is made, because making the group already
    // changes the score.
    const std::vector<float> widths = BodyWidths(s);
    const std::vector<float> places = NotePositions(s);
    mvtest::ObjectIds ids;
    const std::string before = mvtest::DumpScore(s, ids);

    MVGroupCommand* group = MVSetPageSizeGroup(s, kLPaperSizeCustom, width, 297);
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->GetName(), "Set Page Size");
    // Page size, free flow, rescale, in that order: whether a bar is too wide can only be judged
    // with the new page in force.
    ASSERT_EQ(group->GetCount(), 3u);
    EXPECT_STREQ(group->GetMember(0)->GetName(), "Set Page Size");
    EXPECT_STREQ(group->GetMember(1)->GetName(), "Free Flow Score");
    EXPECT_STREQ(group->GetMember(2)->GetName(), "Rescale Score");
    // 8 / 1.25 = 6.4, with a tolerance because the ratio comes back through several float steps.
    EXPECT_NEAR(s.staveHeight, 8 / 1.25f, 1e-3);
    EXPECT_EQ(s.pageWidth, width);

    mvtest::CommandDriver driver(s);
    // Made already: the stack records it.
    ASSERT_TRUE(driver.stack.Add(group));
    const std::string done = mvtest::DumpScore(s, ids);
    ASSERT_TRUE(driver.Undo());
    // Exact comparison on purpose: undo must bring back the stored widths and positions, not
    // recompute values close to them.
    EXPECT_EQ(BodyWidths(s), widths);
    EXPECT_EQ(NotePositions(s), places);
    EXPECT_EQ(before, mvtest::DumpScore(s, ids)) << ids.Map();
    ASSERT_TRUE(driver.Redo());
    EXPECT_EQ(done, mvtest::DumpScore(s, ids)) << ids.Map();
    // Lays the redone score out from scratch between redo and undo, so the last undo also proves
    // that the group does not depend on the layout it left behind.
    ExpectWholeLayout(s);
    ASSERT_TRUE(driver.Undo());
    EXPECT_EQ(before, mvtest::DumpScore(s, ids)) << ids.Map();
}

TEST(PageCommands, PageSizeGroupWithoutRescaleWhenEveryBarFits)
{
    auto score = MakeScore();
    // No command stack takes this group, so the test owns it. Declared after the score, it is
    // destroyed first, while the score its members refer to still exists.
    std::unique_ptr<MVGroupCommand> group(MVSetPageSizeGroup(*score, 9, 176, 250));
    ASSERT_NE(group, nullptr);
    // With every bar fitting, the rescale check yields null and the group ends after the free
    // flow.
    ASSERT_EQ(group->GetCount(), 2u);
    EXPECT_STREQ(group->GetMember(1)->GetName(), "Free Flow Score");
    EXPECT_EQ(score->staveHeight, 8);
    EXPECT_EQ(MVRescaleScoreCheckViableExecution(*score), nullptr);
}

TEST(PageCommands, RescaleDividesByTheRatioOfTheWidestBar)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::MakeEveryStaffTypeScore(4, 2);
    MVScore& s = *score;
    MVBar& bar = *s.bars[2];
    // Needs 1.25 times its system's room; bar 3, in the same system, less.
    const float room = bar.system->ComputeWidth() / s.staveHeight;
    // Clef, key, time and repeat margin count towards the bar's needs. With a room of 20 and 5
    // taken by those, the body becomes 25 - 5 = 20 and the total is 1.25 times the room.
    bar.bodyWidth = room * 1.25f - (bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin);
    // Written directly and not laid out, so the check sees exactly these widths. The two bars
    // share a system, and the result must follow the widest one, 1.25, not the later 1.1 or their
    // sum.
    s.bars[3]->bodyWidth = room * 1.1f;
    std::unique_ptr<MVCommand> command(MVRescaleScoreCheckViableExecution(s));
    ASSERT_NE(command, nullptr);
    EXPECT_NEAR(static_cast<MVRescaleScoreCommand*>(command.get())->GetStaveHeight(), 8 / 1.25f, 1e-4);
    command->Execute();
    EXPECT_NEAR(s.staveHeight, 6.4f, 1e-4);
    EXPECT_TRUE(s.bPartsDirty);
    command->Undo();
    // Compared exactly: the old height must be restored as it was, not worked out again as 6.4 *
    // 1.25.
    EXPECT_EQ(s.staveHeight, 8);
    // A bar a hundred times too wide (damage) is not scaled down to dust.
    bar.bodyWidth = room * 100;
    EXPECT_EQ(MVRescaleScoreCheckViableExecution(s), nullptr);
}

TEST(PageCommands, HidingEveryEmptyStaveOfAOneStaveScoreDoesNothing)
{
    auto score = mvtest::ScoreBuilder().Part("Flute", {mvtest::Standard()}).Bars(3).Systems(1).Build();
    mvtest::CommandDriver driver(*score);
    const std::string before = mvtest::DumpScore(*score);
    // All three bars are empty, yet each system keeps its first stave, so the request has nothing
    // left to hide.
    ASSERT_TRUE(driver.Do(new MVHideEmptyStaveCommand(score.get(), 0, 3, true, kMVIndexNone)));
    EXPECT_EQ(before, mvtest::DumpScore(*score));
    EXPECT_FALSE(score->systems[0]->hidden[0]);
    // The one-stave form is the user's own choice.
    ASSERT_TRUE(driver.Do(new MVHideEmptyStaveCommand(score.get(), 1, 1, true, 0)));
    EXPECT_TRUE(score->systems[1]->hidden[0]);
    EXPECT_FALSE(score->systems[0]->hidden[0]);
}

// A dynamics mark 3 stave heights right of a note near the end of a bar
// whose body ends at the page edge.
TEST(PageCommands, DynamicsBeyondThePageGoBackOntoTheirNote)
{
    auto score = MakeScore();
    MVScore& s = *score;
    // A right margin of 0 lets the system reach the page edge, which the end check below relies
    // on. The driver is a temporary and goes away with this statement; the command is done by then
    // and its margins stay.
    ASSERT_TRUE(mvtest::CommandDriver(s).Do(new MVCellSpacingCommand(&s, s.GetCell(0, 0), 14, 0)));
    MVBar& bar = *s.bars[1];
    ASSERT_EQ(bar.system, s.systems[0]);
    // The body takes the system's rest.
    s.SetBarBodyWidth(&bar, bar.bodyWidth + bar.extraWidth);
    s.CommitChange();
    ASSERT_NEAR(bar.extraWidth, 0, 1e-4);
    // pageX is in page units while the bar's needs are in stave heights, hence the multiplication.
    const float end = bar.pageX + BarNeeds(bar) * s.staveHeight;
    ASSERT_NEAR(end, s.pageWidth, 1e-3);
    // The note sits one stave height before the end of the body. An offset of 3 puts a mark about
    // two stave heights past the page edge, and 0.5 leaves it about half a stave height inside.
    MVNote* note = AddNote(s, 1, 1, 1, bar.bodyWidth - 1, MVNoteTypeQuarter, {{30}});
    MVDynamics* far = AddDynamics(s, 1, 1, note, 0, 3);
    MVDynamics* near = AddDynamics(s, 1, 1, note, 0, 0.5f);
    s.CommitChange();

    // The marks to move are collected when the command is made, as the checks before Do show, so
    // the layout must have been committed first.
    auto* command = new MVMoveOffPageAttachmentsCommand(&s);
    ASSERT_TRUE(command->IsViable());
    ASSERT_EQ(command->GetDynamics().GetCount(), 1u);
    EXPECT_EQ(command->GetDynamics()[0].mark, far);
    EXPECT_TRUE(command->GetTempoChanges().IsEmpty());
    EXPECT_TRUE(command->GetCellTexts().IsEmpty());
    mvtest::CommandDriver driver(s);
    ASSERT_TRUE(driver.Do(command));
    EXPECT_EQ(far->binding.xOffset, 0);
    // Only the offset goes back to 0. The mark stays bound to the same note through do and undo.
    EXPECT_EQ(far->binding.note, note);
    EXPECT_EQ(near->binding.xOffset, 0.5f);
    ASSERT_TRUE(driver.Undo());
    EXPECT_EQ(far->binding.xOffset, 3);
    EXPECT_EQ(far->binding.note, note);
    ASSERT_TRUE(driver.Redo());
    EXPECT_EQ(far->binding.xOffset, 0);
}

// Pages side by side: every page is measured from its own left edge, so
// marks on later pages are beyond their page only when they really are.
TEST(PageCommands, OffPageCheckMeasuresFromTheMarksOwnPage)
{
    auto score = MakeScore();
    MVScore& s = *score;
    // A page only 120 high cannot hold all three systems, which spreads them over several pages.
    s.SetPageSize(kLPaperSizeCustom, 210, 120);
    s.SetPageAlignment(MVPageAlignmentHorizontal);
    s.CommitChange();
    ASSERT_GE(s.pageCount, 3u);
    const MVBar& last = *s.bars[4];
    // Makes sure the bar really lies on a later page; on the first page the test would prove
    // nothing.
    ASSERT_GT(last.system->page->index, 0u);
    // The marks in bar 4 lie far to the right of the first page's edge. Measured from there they
    // would count as off the page, but nothing is to be moved and the result is null.
    EXPECT_EQ(MVMoveOffPageAttachmentsExecution(s), nullptr);

    // 40 stave heights at 8 are 320 units, more than the 210 of a whole page, so this mark is
    // beyond its page wherever its note stands.
    MVDynamics* beyond = AddDynamics(s, 4, 2, FirstNote(s, 4, 2), 0, 40);
    s.CommitChange();
    // Inspected but not executed, so the test keeps ownership.
    std::unique_ptr<MVMoveOffPageAttachmentsCommand> command(new MVMoveOffPageAttachmentsCommand(&s));
    ASSERT_EQ(command->GetDynamics().GetCount(), 1u);
    EXPECT_EQ(command->GetDynamics()[0].mark, beyond);
    EXPECT_EQ(command->GetTempoChanges().GetCount(), 0u);
    EXPECT_EQ(command->GetCellTexts().GetCount(), 0u);
}

TEST(PageCommands, Names)
{
    auto score = MakeScore();
    MVScore* s = score.get();
    // The commands are only constructed, not executed, so one score can serve them all.
    std::unique_ptr<MVCommand> commands[] = {
        std::make_unique<MVSetPageSizeCommand>(s, 5, 210, 297),
        std::make_unique<MVSetPageAlignmentCommand>(s, MVPageAlignmentVertical),
        std::make_unique<MVSetStaveHeightCommand>(s, 8),
        std::make_unique<MVSetSystemSpacingCommand>(s, 0),
        std::make_unique<MVSetStaveSpacingGlobalCommand>(s, 0),
        std::make_unique<MVSetStaveExtraSpaceCommand>(s, s->systems[0], 0, 0),
        std::make_unique<MVCellSpacingCommand>(s, s->GetCell(0, 0), 14, 14),
        std::make_unique<MVSetMeasureNumberDisplayModeCommand>(s, 1),
        std::make_unique<MVSetPageNumberModeCommand>(s, 3),
        std::make_unique<MVSetPartLabelRepetitionCommand>(s, 2),
        std::make_unique<MVSetPartFullLabelRepetitionCommand>(s, 0),
        std::make_unique<MVSetClefRepetitionCommand>(s, 2),
        std::make_unique<MVSetKeyRepetitionCommand>(s, 2),
        std::make_unique<MVSetTimeRepetitionCommand>(s, 0),
        std::make_unique<MVHideEmptyStaveCommand>(s, 0, 1, true, kMVIndexNone),
        std::make_unique<MVMoveMeasureNumberCommand>(s, s->bars[0], 0, 0),
        std::make_unique<MVLayoutNotesCommand>(s, nullptr, 0, nullptr),
        std::make_unique<MVAutoLayoutCommand>(s, 2),
        std::unique_ptr<MVCommand>(MVFreeFlowExecution(*s)),
        std::make_unique<MVRescaleScoreCommand>(s),
        std::make_unique<MVMoveOffPageAttachmentsCommand>(s),
    };
    // Paired with the commands by index and compared letter for letter, so an entry must be added
    // at the same place in both lists.
    const char* names[] = {"Set Page Size",
                           "Set Page Arrangement",
                           "Set Stave Height",
                           "Set System Spacing",
                           "Set global staff sapcing",
                           "Set Stave Extra Space",
                           "Cell Spacing",
                           "Set measure number display mode",
                           "Set page number mode",
                           "Set Part Label Repetition",
                           "Set Part Full Label Repetition",
                           "Set Clef Repetition",
                           "Set Key Signature Repetition",
                           "Set Time Signature Repetition",
                           "Hide empty stave",
                           "Move measure number",
                           "Layout Notes",
                           "Tidy Bar Width",
                           "Free Flow Score",
                           "Rescale Score",
                           "Move attachments on page"};
    // Catches a missing entry at compile time. Two swapped entries are found only by the
    // comparison in the loop.
    static_assert(std::size(names) == std::size(commands));
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_STREQ(commands[i]->GetName(), names[i]);
}

// Values the score cannot take change nothing, done or undone.
TEST(PageCommands, RefusedValuesChangeNothing)
{
    auto score = MakeScore();
    MVScore* s = score.get();
    // Every ordered comparison with NaN is false, so a check written as "refuse if below the
    // minimum" would let it through. Hence a NaN row for many of the float settings.
    const float nan = std::nanf("");
    const float inf = INFINITY;
    MVNote* note = FirstNote(*s, 0, 0);
    const float badPosition[] = {nan};
    // Several rows sit just past a limit. Stave 6 follows the last of the six staves, 0 to 5.
    // Hiding from system 3 starts after the last of three systems, and its count of 0xffffffff
    // makes first plus count wrap to 2 in 32 bits.
    std::unique_ptr<MVCommand> commands[] = {
        std::make_unique<MVSetPageSizeCommand>(s, kLPaperSizeCustom, 0, 297),
        std::make_unique<MVSetPageSizeCommand>(s, kLPaperSizeCustom, 210, nan),
        std::make_unique<MVSetPageSizeCommand>(s, kLPaperSizeCustom, 1e9f, 297),
        std::make_unique<MVSetPageSizeCommand>(s, 99, 210, 297),
        std::make_unique<MVSetPageSizeCommand>(s, -1, 210, 297),
        std::make_unique<MVSetPageAlignmentCommand>(s, static_cast<MVPageAlignmentType>(2)),
        std::make_unique<MVSetPageAlignmentCommand>(s, static_cast<MVPageAlignmentType>(-1)),
        std::make_unique<MVSetStaveHeightCommand>(s, 0),
        std::make_unique<MVSetStaveHeightCommand>(s, -8),
        std::make_unique<MVSetStaveHeightCommand>(s, nan),
        std::make_unique<MVSetStaveHeightCommand>(s, inf),
        std::make_unique<MVSetStaveHeightCommand>(s, 0.01f),
        std::make_unique<MVSetSystemSpacingCommand>(s, nan),
        std::make_unique<MVSetStaveSpacingGlobalCommand>(s, -inf),
        std::make_unique<MVSetStaveExtraSpaceCommand>(s, s->systems[0], 6, 5),
        std::make_unique<MVSetStaveExtraSpaceCommand>(s, s->systems[0], kMVIndexNone, 5),
        std::make_unique<MVSetStaveExtraSpaceCommand>(s, s->systems[0], 0, nan),
        std::make_unique<MVSetStaveExtraSpaceCommand>(s, nullptr, 0, 5),
        std::make_unique<MVCellSpacingCommand>(s, s->GetCell(0, 0), nan, 14),
        std::make_unique<MVCellSpacingCommand>(s, nullptr, 10, 10),
        std::make_unique<MVSetMeasureNumberDisplayModeCommand>(s, 3),
        std::make_unique<MVSetMeasureNumberDisplayModeCommand>(s, -1),
        std::make_unique<MVSetPageNumberModeCommand>(s, 4),
        std::make_unique<MVSetPartLabelRepetitionCommand>(s, 4),
        std::make_unique<MVSetPartFullLabelRepetitionCommand>(s, -1),
        std::make_unique<MVSetClefRepetitionCommand>(s, 1000),
        std::make_unique<MVSetKeyRepetitionCommand>(s, -2),
        std::make_unique<MVSetTimeRepetitionCommand>(s, 4),
        std::make_unique<MVHideEmptyStaveCommand>(s, 0, 3, true, 6),
        std::make_unique<MVHideEmptyStaveCommand>(s, 3, 0xffffffffu, true, kMVIndexNone),
        std::make_unique<MVMoveMeasureNumberCommand>(s, nullptr, 1, 1),
        std::make_unique<MVMoveMeasureNumberCommand>(s, s->bars[0], nan, 1),
        std::make_unique<MVLayoutNotesCommand>(s, &note, 1, badPosition),
        std::make_unique<MVAutoLayoutCommand>(s, 0),
    };
    mvtest::CommandDriver driver(*s);
    const std::string before = mvtest::DumpScore(*s);
    // All commands run on the same score and are compared with the one dump taken before the loop.
    // The traced index tells which row failed first; later rows may then fail only because of it.
    for (size_t i = 0; i < std::size(commands); ++i) {
        SCOPED_TRACE(i);
        commands[i]->Execute();
        // Commits before each comparison, so a change that was merely marked for layout also shows
        // up in the dump.
        s->CommitChange();
        EXPECT_EQ(before, mvtest::DumpScore(*s));
        // Undo after a refused Execute must not write back a value that was never saved.
        commands[i]->Undo();
        s->CommitChange();
        EXPECT_EQ(before, mvtest::DumpScore(*s));
    }
    // The group applies its members while it is being made, so the size has to be refused before
    // the first one runs. The last dump confirms that nothing was left behind.
    EXPECT_EQ(MVSetPageSizeGroup(*s, kLPaperSizeCustom, -5, 297), nullptr);
    EXPECT_EQ(MVSetPageSizeGroup(*s, kLPaperSizeCustom, 210, inf), nullptr);
    EXPECT_EQ(before, mvtest::DumpScore(*s));
}

} // namespace
