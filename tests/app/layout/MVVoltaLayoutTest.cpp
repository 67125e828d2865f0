#include <gtest/gtest.h>

#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"

namespace {

constexpr unsigned kSet = MVVoltaBracket::kPassSet;

MVVoltaBracket* AttachBracket(MVScore& score, unsigned first, unsigned last)
{
    MVVoltaBracket* b = score.CreateVoltaBracket(kSet | 1u, false);
    b->startBar = score.GetBar(first);
    b->endBar = score.GetBar(last);
    b->startBar->voltaBracket = b;
    b->endBar->voltaBracket = b;
    score.bLayoutDirty = true;
    score.CommitChange();
    return b;
}

float FullWidth(const MVBar& bar)
{
    return bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.bodyWidth + bar.extraWidth + bar.repeatMargin;
}

float Header(const MVBar& bar)
{
    return bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin;
}

class MVVoltaLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mvtest::LoadGlyphs()); }
};

TEST_F(MVVoltaLayoutTest, BracketInOneSystemSitsOneStaveAboveTheTopStave)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("P", {mvtest::Standard(), mvtest::Standard()})
                     .Bars(4)
                     .Note(1, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                     .Build();
    MVVoltaBracket* b = AttachBracket(*score, 1, 2);
    ASSERT_EQ(b->points.GetCount(), 2u);
    EXPECT_TRUE(b->bSegmentsChanged);
    const MVSystem* system = score->GetBar(1)->system;
    const float t = system->GetTopStaveSpacing();
    const MVBar& first = *score->GetBar(1);
    const MVBar& last = *score->GetBar(2);
    EXPECT_EQ(b->points[0]->system, system);
    EXPECT_EQ(b->points[1]->system, system);
    EXPECT_FLOAT_EQ(b->points[0]->x, first.systemX + Header(first));
    EXPECT_FLOAT_EQ(b->points[1]->x, last.systemX + FullWidth(last) - 0.03f);
    EXPECT_FLOAT_EQ(b->points[0]->y, t - 1.0f);
    EXPECT_FLOAT_EQ(b->points[1]->y, t - 1.0f);

    // The records are reused by the next layout.
    MVVoltaPoint* kept = b->points[0];
    score->bLayoutDirty = true;
    score->CommitChange();
    EXPECT_EQ(b->points[0], kept);
}

TEST_F(MVVoltaLayoutTest, HighNoteWithItsStemUpRaisesTheBracket)
{
    auto score = mvtest::ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(3).Build();
    // Top line of the treble stave: F5, with the stem forced up.
    MVNote* note = mvtest::AddNote(*score, 1, 0, 0, 0.5f, MVNoteTypeQuarter, {45});
    ASSERT_NE(note, nullptr);
    note->bStemFixed = true;
    note->fixedStemOrientation = MVOrientationUp;
    MVVoltaBracket* b = AttachBracket(*score, 1, 1);
    ASSERT_EQ(note->GetStemOrientation(), MVOrientationUp);
    const float t = score->GetBar(1)->system->GetTopStaveSpacing();
    // The head on the top line, a stem of 0.875 and a gap of 0.25 over it.
    const float expected = t - 0.875f - 0.25f;
    EXPECT_FLOAT_EQ(b->points[0]->y, expected);
    EXPECT_FLOAT_EQ(b->points[1]->y, expected);
}

TEST_F(MVVoltaLayoutTest, BracketAcrossSystemsHasASegmentInEach)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("P", {mvtest::Standard()})
                     .Bars(6)
                     .Systems(2)
                     .Note(3, 0, 0, 0.5f, MVNoteTypeQuarter, {52})
                     .Build();
    score->GetBar(1)->endBarLine = MVBarLineDouble;
    score->GetBar(3)->endBarLine = MVBarLineEnd;
    score->GetBar(4)->endBarLine = MVBarLineEndRepeat;
    MVVoltaBracket* b = AttachBracket(*score, 1, 4);
    ASSERT_EQ(score->systemCount, 3u);
    ASSERT_EQ(b->points.GetCount(), 6u);
    MVSystem* const* systems = score->systems.Get();
    const float u = score->staveHeight;
    const MVVoltaPoint* const* p = b->points.GetItems();
    // System 0: from bar 1's body to the system's edge less the double bar line.
    EXPECT_EQ(p[0]->system, systems[0]);
    EXPECT_EQ(p[1]->system, systems[0]);
    EXPECT_FLOAT_EQ(p[1]->x, systems[0]->ComputeWidth() / u - 0.15f);
    // System 1, the middle one: from its first bar's header.
    EXPECT_EQ(p[2]->system, systems[1]);
    EXPECT_EQ(p[3]->system, systems[1]);
    EXPECT_FLOAT_EQ(p[2]->x, Header(*score->GetBar(2)) + 0.1f);
    EXPECT_FLOAT_EQ(p[3]->x, systems[1]->ComputeWidth() / u - 0.24f);
    // System 2: to bar 4's end less the end repeat.
    EXPECT_EQ(p[4]->system, systems[2]);
    EXPECT_EQ(p[5]->system, systems[2]);
    EXPECT_FLOAT_EQ(p[4]->x, Header(*score->GetBar(4)) + 0.1f);
    const MVBar& last = *score->GetBar(4);
    EXPECT_FLOAT_EQ(p[5]->x, last.systemX + FullWidth(last) - 0.3f);
    // Each segment has one height, its own: the high note of bar 3 lifts
    // only the middle one.
    for (unsigned s = 0; s < 3; ++s)
        EXPECT_FLOAT_EQ(p[2 * s]->y, p[2 * s + 1]->y);
    EXPECT_FLOAT_EQ(p[0]->y, systems[0]->GetTopStaveSpacing() - 1.0f);
    EXPECT_LT(p[2]->y, systems[1]->GetTopStaveSpacing() - 1.0f);
    EXPECT_FLOAT_EQ(p[4]->y, systems[2]->GetTopStaveSpacing() - 1.0f);

    // Shrunk to one system: the vector holds two points again.
    b->endBar->voltaBracket = nullptr;
    b->endBar = score->GetBar(1);
    score->bLayoutDirty = true;
    score->CommitChange();
    EXPECT_EQ(b->points.GetCount(), 2u);
    EXPECT_EQ(b->points.GetCapacity(), 2u);
}

TEST_F(MVVoltaLayoutTest, HiddenTopStaveGivesWayToTheNext)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Part("B", {mvtest::Standard()})
                     .Bars(2)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {60})
                     .Build();
    score->SetPartVisible(score->GetPart(0), false);
    MVVoltaBracket* b = AttachBracket(*score, 0, 1);
    const MVSystem* system = score->GetBar(0)->system;
    // The high note is on the hidden stave and does not count.
    EXPECT_FLOAT_EQ(b->points[0]->y, system->GetTopStaveSpacing() - 1.0f);
    EXPECT_FLOAT_EQ(score->ComputeVoltaBracketHeightInSystem(*system, 0, 1000), system->GetTopStaveSpacing() - 1.0f);
}

TEST_F(MVVoltaLayoutTest, ReversedAndDetachedBracketsAreSafe)
{
    auto score = mvtest::ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(4).Systems(2).Build();
    // Given end first: laid out in bar order, the bracket left as it is.
    MVVoltaBracket* reversed = AttachBracket(*score, 3, 0);
    EXPECT_EQ(reversed->startBar, score->GetBar(3));
    ASSERT_EQ(reversed->points.GetCount(), 4u);
    EXPECT_EQ(reversed->points[0]->system, score->GetBar(0)->system);

    MVVoltaBracket* loose = score->CreateVoltaBracket(1, true);
    score->ComputeVoltaBracketLayout(loose);
    score->ComputeVoltaBracketLayout(nullptr);
    EXPECT_TRUE(loose->points.IsEmpty());
    EXPECT_FALSE(loose->bSegmentsChanged);
}

} // namespace
