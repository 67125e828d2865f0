/*
 * Calls the single steps behind the layout directly and checks each against hand-worked numbers:
 * pool growth, stave spacing, system geometry, part labels, the title block, page positions,
 * measure numbers and the hiding of empty staves. The tests set fields on a score or system, call
 * one function and read the fields or the result. Spacings and stave offsets are in stave heights,
 * while heights, indents and page positions are in millimetres. The geometry functions read
 * spacings stored earlier by UpdateSystemStaveSpacing, so a change of visibility does not reach
 * those spacings until that function runs again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/model/MVScore.h"
#include "app/model/MVTextMeasure.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// Staves 0 and 1 belong to part A and stave 2 to part B. The two staves of A are what gives the
// score a brace indent.
std::unique_ptr<MVScore> ThreeStaves(unsigned bars = 2)
{
    return mvtest::ScoreBuilder()
        .Part("A", {mvtest::Standard(), mvtest::Tablature(6)})
        .Part("B", {mvtest::Standard()})
        .Bars(bars)
        .Build();
}

} // namespace

// Asking for an index makes the pool grow in steps of ten until the index fits, and raises the
// count to index + 1 if it was lower. Index 2 gives a count of 3 and a capacity of 10; index 12
// needs a capacity of 20.
TEST(MVSystemLayout, PoolsGrowByTenAndCountWhatIsUsed)
{
    MVScore score;
    // Set before the first allocation, because all ten new systems take their left offset from the
    // score when the pool grows, not when they are first used.
    score.systemLeftOffset = 11;
    MVSystem* third = score.AllocateSystem(2);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(score.systemCount, 3u);
    EXPECT_EQ(score.systemCapacity, 10u);
    for (uint32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(score.systems[i]->index, i);
        EXPECT_EQ(score.systems[i]->firstBar, kMVIndexNone);
        EXPECT_FLOAT_EQ(score.systems[i]->leftOffset, 11);
    }
    EXPECT_EQ(score.AllocateSystem(1), score.systems[1]);
    EXPECT_EQ(score.systemCount, 3u) << "an index in use does not shrink the count";
    ASSERT_NE(score.AllocateSystem(12), nullptr);
    EXPECT_EQ(score.systemCapacity, 20u);
    // Callers may hold a system pointer across growth, as the same object stays at the same index.
    EXPECT_EQ(score.systems[2], third) << "growing keeps the objects";

    MVPage* page = score.AllocatePage(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->score, &score);
    EXPECT_EQ(score.pageCount, 1u);
    EXPECT_EQ(score.pageCapacity, 10u);
    EXPECT_EQ(score.AllocatePage(10)->index, 10u);
    EXPECT_EQ(score.pageCount, 11u);
    EXPECT_EQ(score.AllocatePage(3), score.pages[3]);
    EXPECT_EQ(score.pageCount, 11u);

    // An index from a damaged file: refused rather than allocated for ever.
    EXPECT_EQ(score.AllocateSystem(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(score.AllocatePage(0xFFFFFFFFu), nullptr);
    // A refused index must leave the pool as it was.
    EXPECT_EQ(score.systemCapacity, 20u);
}

// The per-stave arrays are rebuilt when their length differs from the score's stave count. With an
// equal count they are left alone, so a repeated AllocateSystem does not lose the user's spacing
// and hidden flags.
TEST(MVSystemLayout, StaveArraysFollowTheStaveCount)
{
    auto score = ThreeStaves();
    MVSystem* system = score->AllocateSystem(0);
    ASSERT_EQ(system->perStaveCount, 3u);
    system->extraSpacingMM[2] = 4;
    system->hidden[2] = true;
    EXPECT_EQ(score->AllocateSystem(0), system);
    EXPECT_TRUE(system->hidden[2]) << "same stave count: kept";

    // A pool object past the count with a stale stave count gets new,
    // zeroed arrays when it is used again.
    MVSystem* spare = score->systems[5];
    // Created when the pool grew but never asked for by index, so it has no stave arrays yet.
    ASSERT_EQ(spare->perStaveCount, 0u);
    ASSERT_EQ(score->AllocateSystem(5), spare);
    EXPECT_EQ(spare->perStaveCount, 3u);
    EXPECT_FALSE(spare->hidden[2]);
    EXPECT_FLOAT_EQ(spare->extraSpacingMM[2], 0);
}

// The first visible stave starts from 3 stave heights and the others from 2. A stave's extra
// millimetres are divided by the stave height and added, and the score's staveSpacingMM goes to
// the staves after the first. In the second case that gives 3 + 8/8 = 4, then 2 + 4/8 + 4/8 = 3,
// then 2 + 4/8 = 2.5.
TEST(MVSystemLayout, StaveSpacings)
{
    struct Case {
        const char* name;
        // If stave 0 is hidden, stave 1 becomes the top one and takes over both the base of 3 and
        // the extra of stave 0: 3 + 8/8 = 4, and its own 4 mm do not count.
        std::vector<bool> hidden;
        std::vector<float> extra;
        // With a stave height of 0 the millimetres cannot be converted, so they are left out and
        // the plain 3, 2, 2 remain.
        float staveHeight, staveSpacingMM;
        std::vector<float> expected;
    } cases[] = {
        {"defaults", {false, false, false}, {0, 0, 0}, 8, 0, {3, 2, 2}},
        {"extra millimetres", {false, false, false}, {8, 4, 0}, 8, 4, {4, 3, 2.5f}},
        {"first hidden: the top spacing moves down", {true, false, false}, {8, 4, 0}, 8, 0, {4, 4, 2}},
        {"never below 0", {false, false, false}, {-80, -80, 0}, 8, 0, {0, 0, 2}},
        {"stave height 0", {false, false, false}, {8, 4, 0}, 0, 4, {3, 2, 2}},
    };
    for (const Case& c : cases) {
        auto score = ThreeStaves();
        score->staveHeight = c.staveHeight;
        score->staveSpacingMM = c.staveSpacingMM;
        MVSystem* system = score->systems[0];
        for (uint32_t i = 0; i < 3; ++i) {
            system->hidden[i] = c.hidden[i];
            system->extraSpacingMM[i] = c.extra[i];
        }
        score->UpdateSystemStaveSpacing(system);
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(system->staveSpacing[i], c.expected[i]) << c.name << " stave " << i;
    }
    auto score = ThreeStaves();
    score->SetPartVisible(score->GetPart(0), false);
    score->UpdateSystemStaveSpacing(score->systems[0]);
    EXPECT_FLOAT_EQ(score->systems[0]->staveSpacing[2], 3) << "the first stave of a visible part";
    // A null system is accepted and the call simply returns.
    score->UpdateSystemStaveSpacing(nullptr);
}

TEST(MVSystemLayout, Geometry)
{
    // Staves: standard (1), six-string tablature (1.875), standard (1);
    // spacings 3, 2, 2.
    auto score = ThreeStaves();
    MVSystem* system = score->systems[0];
    // Turns the label indent off, so that the left edge is just the 14 mm offset plus the brace.
    system->partLabelMode = 0;
    EXPECT_FLOAT_EQ(system->ComputeHeight(*score), (3 + 1 + 2 + 1.875f + 2 + 1) * 8);
    EXPECT_FLOAT_EQ(system->ComputeStaveOffset(0), 3);
    EXPECT_FLOAT_EQ(system->ComputeStaveOffset(1), 3 + 1 + 2);
    EXPECT_FLOAT_EQ(system->ComputeStaveOffset(2), 3 + 1 + 2 + 1.875f + 2);
    // An index past the last stave answers 0.
    EXPECT_FLOAT_EQ(system->ComputeStaveOffset(3), 0);
    EXPECT_FLOAT_EQ(system->GetTopStaveSpacing(), 3);
    EXPECT_FLOAT_EQ(system->ComputeLeft(), 14 + score->braceIndent);
    EXPECT_FLOAT_EQ(system->ComputeWidth(), 210 - 28 - score->braceIndent);

    // A hidden stave adds neither its height nor the spacing above it, so 10.875 stave heights
    // shrink to 7. Its own offset falls on the bottom of stave 0, at 3 + 1 = 4.
    system->hidden[1] = true;
    EXPECT_FLOAT_EQ(system->ComputeHeight(*score), (3 + 1 + 2 + 1) * 8);
    EXPECT_FLOAT_EQ(system->ComputeStaveOffset(1), 3 + 1) << "hidden: the bottom of the stave above";
    EXPECT_FLOAT_EQ(system->ComputeStaveOffset(2), 3 + 1 + 2);
    // The system spacing is already in millimetres and is added after the factor of 8: 56 + 5 =
    // 61.
    score->systemSpacingMM = 5;
    EXPECT_FLOAT_EQ(system->ComputeHeight(*score), (3 + 1 + 2 + 1) * 8 + 5);
    // The spacings are not updated after this change, so stave 2, now the first one counted, still
    // answers its stored 2. After UpdateSystemStaveSpacing it would be 3, as the spacing test
    // shows.
    score->SetPartVisible(score->GetPart(0), false);
    EXPECT_FLOAT_EQ(system->GetTopStaveSpacing(), 2) << "the first counted stave";
    system->hidden[2] = true;
    EXPECT_FLOAT_EQ(system->GetTopStaveSpacing(), 0);

    // An empty system without page answers 0.
    MVSystem loose(score.get(), 3);
    EXPECT_FLOAT_EQ(loose.ComputeWidth(), 0);
    EXPECT_FLOAT_EQ(loose.ComputeLeft(), 0);
    EXPECT_FLOAT_EQ(loose.ComputeStaveOffset(0), 0);
    EXPECT_FLOAT_EQ(loose.GetTopStaveSpacing(), 0);
    // With no staves at all, the height is just the 5 mm of system spacing set above.
    MVSystem none(score.get(), 0);
    EXPECT_FLOAT_EQ(none.ComputeHeight(*score), 5);
    // Without bars there is nothing to judge emptiness by, so no stave gets hidden.
    loose.EmptyStaffHide(true);
    EXPECT_FALSE(loose.hidden[1]);
}

// The first argument says whether the system opens a page, the second whether it is on the first
// page. Repetition 0 labels the first system of the score, 1 the first system of each page and 2
// all systems; the other values tried give no labels.
TEST(MVSystemLayout, PartLabelModes)
{
    // Columns: first system of the score, first of a later page, others
    // on the first page, others.
    struct Case {
        // full decides which labelled systems get mode 1 instead of 2. Under repetition 0 it has
        // no effect. Under repetition 1 a nonzero value such as 7 acts like 1, but under
        // repetition 2 a value such as 3 or -1 switches the labels off altogether, even on the
        // first system.
        int32_t repetition, full;
        int32_t modes[4];
    } cases[] = {
        {0, 0, {1, 0, 0, 0}}, {0, 2, {1, 0, 0, 0}}, {1, 0, {1, 2, 0, 0}}, {1, 1, {1, 1, 0, 0}},
        {1, 7, {1, 1, 0, 0}}, {2, 0, {1, 2, 2, 2}}, {2, 1, {1, 1, 2, 2}}, {2, 2, {1, 1, 1, 1}},
        {2, 3, {0, 0, 0, 0}}, {2, -1, {0, 0, 0, 0}}, {3, 0, {0, 0, 0, 0}}, {-1, 0, {0, 0, 0, 0}},
    };
    MVScore score;
    for (const Case& c : cases) {
        score.partLabelRepetition = c.repetition;
        score.fullLabelRepetition = c.full;
        EXPECT_EQ(score.ComputePartLabelMode(true, true), c.modes[0]) << c.repetition << "/" << c.full;
        EXPECT_EQ(score.ComputePartLabelMode(true, false), c.modes[1]) << c.repetition << "/" << c.full;
        EXPECT_EQ(score.ComputePartLabelMode(false, true), c.modes[2]) << c.repetition << "/" << c.full;
        EXPECT_EQ(score.ComputePartLabelMode(false, false), c.modes[3]) << c.repetition << "/" << c.full;
    }
    score.fullLabelIndent = 7;
    score.shortLabelIndent = 3;
    EXPECT_FLOAT_EQ(score.GetPartLabelIndent(1), 7);
    EXPECT_FLOAT_EQ(score.GetPartLabelIndent(2), 3);
    EXPECT_FLOAT_EQ(score.GetPartLabelIndent(0), 0);
    EXPECT_FLOAT_EQ(score.GetPartLabelIndent(5), 0);
}

// ComputePartLayout measures each label whose width is marked as changed, multiplies by the stave
// height of 8 and takes the widest plus 0.1 mm as the indent. A part without a short name counts
// with its full label in the short indent as well, so here the cello decides both.
TEST(MVSystemLayout, PartLabelIndents)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("Violoncello", {mvtest::Standard()})
                     .Part("Piano", {mvtest::Standard(), mvtest::Standard()})
                     .Part("", {mvtest::Standard()})
                     .Build();
    score->GetPart(1)->shortName = "Pno.";
    // The short name was assigned directly, so each part is marked by hand to have its label
    // measured.
    for (MVPart* p = score->parts.GetHead(); p; p = p->next)
        p->labelWidthChanged = true;
    score->ComputePartLayout();
    const float cello = MVMeasureStringFloat("Violoncello", score->partLabelFont, true, true).width * 8;
    const float pno = MVMeasureStringFloat("Pno.", score->partLabelFont, true, true).width * 8;
    ASSERT_GT(cello, pno);
    EXPECT_FLOAT_EQ(score->GetPart(0)->labelWidth, cello);
    EXPECT_FLOAT_EQ(score->GetPart(0)->shortLabelWidth, cello) << "no abbreviation: the full label";
    EXPECT_FLOAT_EQ(score->GetPart(1)->shortLabelWidth, pno);
    EXPECT_FLOAT_EQ(score->GetPart(2)->labelWidth, 0);
    EXPECT_FALSE(score->GetPart(0)->labelWidthChanged);
    EXPECT_FLOAT_EQ(score->fullLabelIndent, cello + 0.1f);
    EXPECT_FLOAT_EQ(score->shortLabelIndent, cello + 0.1f) << "the cello's abbreviation is its label";
    EXPECT_FLOAT_EQ(score->braceIndent, 0.35f);

    // Cached widths are not measured again; the indents are capped at
    // half the room between the offsets, never below 0.
    score->GetPart(0)->labelWidth = 500;
    score->ComputePartLayout();
    EXPECT_FLOAT_EQ(score->fullLabelIndent, (210 - 28) * 0.5f);
    // 10 - 28 is negative, so there is no room between the offsets and both the label and the
    // brace indent become 0.
    score->pageWidth = 10;
    score->ComputePartLayout();
    EXPECT_FLOAT_EQ(score->fullLabelIndent, 0);
    EXPECT_FLOAT_EQ(score->braceIndent, 0);
}

// The title is never set, yet it gets the size of the text "Untitled Score", whereas an empty
// lyricist text measures 0.
TEST(MVSystemLayout, TitleBlock)
{
    MVScore score;
    score.composerText.SetText("Composer");
    score.ComputePlaceholderTextLayout();
    const MVStringSize title = MVMeasureStringFloat("Untitled Score", score.title.font, true, true);
    EXPECT_FLOAT_EQ(score.title.width, title.width + 0.0001f);
    EXPECT_FLOAT_EQ(score.title.height, title.height);
    EXPECT_GT(score.composerText.height, 0);
    EXPECT_FLOAT_EQ(score.lyricistText.width, 0) << "empty";

    struct Case {
        float t, composer, lyricist, copyright, expected;
    } cases[] = {
        {0, 0, 0, 9, 0}, {0, 4, 0, 0, 4 + 15}, {0, 2, 5, 0, 5 + 15}, {10, 0, 0, 9, 10 + 15}, {10, 3, 6, 0, 10 + 15 + 1 + 6},
        {0.00005f, 0.00005f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        score.title.height = c.t;
        score.composerText.height = c.composer;
        score.lyricistText.height = c.lyricist;
        score.copyrightText.height = c.copyright;
        EXPECT_FLOAT_EQ(score.GetTopPlaceholderTextAreaHeight(), c.expected) << c.t << " " << c.composer;
    }
}

TEST(MVSystemLayout, PagePositions)
{
    MVScore score;
    score.pageAlignment = MVPageAlignmentVertical;
    // Pages are set apart by one per cent of their size, so page 2 starts at 2 x 297 x 1.01 =
    // 599.94 mm.
    EXPECT_FLOAT_EQ(score.ComputePagePosition(2).y, 2 * 297 * 1.01f);
    EXPECT_FLOAT_EQ(score.ComputePagePosition(2).x, 0);
    score.pageAlignment = MVPageAlignmentHorizontal;
    EXPECT_FLOAT_EQ(score.ComputePagePosition(3).x, 3 * 210 * 1.01f);
    // A value outside the enumeration puts all pages at the origin instead of failing.
    score.pageAlignment = static_cast<MVPageAlignmentType>(9);
    EXPECT_TRUE(score.ComputePagePosition(3) == (LPointTemplate<float>{0, 0}));
}

// Numbers run on from the bar before the given index, and each bar advances the count by its
// multi-rest count, where 0 counts as 1. Bar 1 has number 2 and rests for four measures, so bar 2
// gets 6. The return value is the bar count, whatever the start index.
TEST(MVSystemLayout, MeasureNumbers)
{
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(5).MultiRest(1, 4).Build();
    auto numbers = [&] {
        std::vector<int32_t> n;
        for (uint32_t b = 0; b < score->barCount; ++b)
            n.push_back(score->bars[b]->measureNumber);
        return n;
    };
    EXPECT_EQ(score->ComputeMeasureNumber(0), 5u);
    EXPECT_EQ(numbers(), (std::vector<int32_t>{1, 2, 6, 7, 8})) << "four measures, then a count of 0 as 1";

    // -1 stands for a bar without a number. Starting at bar 3, the unnumbered bar 2 is taken as
    // its index plus one, 3, so bar 3 gets 4; the long rest in bar 1 is not looked at.
    for (uint32_t b = 0; b < 5; ++b)
        score->bars[b]->measureNumber = -1;
    score->ComputeMeasureNumber(3);
    EXPECT_EQ(numbers(), (std::vector<int32_t>{-1, -1, -1, 4, 5})) << "an unnumbered bar counts by index";
    // Now bar 2 has a number to continue from, and the bars before the start index stay untouched.
    score->bars[2]->measureNumber = 20;
    score->ComputeMeasureNumber(3);
    EXPECT_EQ(numbers(), (std::vector<int32_t>{-1, -1, 20, 21, 22}));
    // A start index past the last bar changes no number.
    EXPECT_EQ(score->ComputeMeasureNumber(9), 5u);
    EXPECT_EQ(numbers(), (std::vector<int32_t>{-1, -1, 20, 21, 22}));

    // Rests too long for the count stop at the largest number.
    score->bars[0]->multiRestCount = 0xFFFFFFFFu;
    score->ComputeMeasureNumber(0);
    EXPECT_EQ(numbers(), (std::vector<int32_t>{1, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}));
}

// Hides the staves that have no notes in any bar of the system. If that would hide them all, stave
// 0 stays visible so that the system does not vanish.
TEST(MVSystemLayout, EmptyStaffHide)
{
    auto score = ThreeStaves(2);
    MVSystem* system = score->systems[0];
    // Both bars must share this system, because the note added below goes into bar 1 and is meant
    // to count for it.
    ASSERT_EQ(system->barCount, 2u);
    system->EmptyStaffHide(true);
    EXPECT_EQ((std::vector<bool>{system->hidden[0], system->hidden[1], system->hidden[2]}),
              (std::vector<bool>{false, true, true}))
        << "an empty system keeps its first stave";

    // The note is in stave 2, so stave 0 loses its exception and is hidden like stave 1.
    mvtest::AddNote(*score, 1, 2, 0, 0.5f, MVNoteTypeQuarter, {35});
    system->EmptyStaffHide(true);
    EXPECT_EQ((std::vector<bool>{system->hidden[0], system->hidden[1], system->hidden[2]}),
              (std::vector<bool>{true, true, false}));
    // Passing false clears the hidden flags of all staves, with or without notes.
    system->EmptyStaffHide(false);
    EXPECT_EQ((std::vector<bool>{system->hidden[0], system->hidden[1], system->hidden[2]}),
              (std::vector<bool>{false, false, false}));
}
