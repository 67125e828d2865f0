/*
 * Attaches hairpins, octave marks and pedal lines to cells and checks how the layout splits,
 * turns, limits and restores them. A mark has a start and an end, each bound to a cell and an x
 * within it, and the layout adds a pair of points for every system break in between. The number of
 * bars in a system therefore decides how many points a test expects. Most tests go through one
 * helper that attaches a mark and commits, so its points are ready when the helper returns.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/layout/MVCellMarkPositions.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "tests/support/MVScoreFixture.h"

namespace {

constexpr float kTol = 1e-5f;

std::unique_ptr<MVScore> Score(unsigned bars, unsigned perSystem)
{
    return mvtest::ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(bars).Systems(perSystem).Build();
}

// T can't be deduced and is named by the caller, while Type follows from the argument. The x
// positions are set before attaching, and the commit then creates any break points. The ends may
// be given in either order, which the test of turned marks relies on.
template <class T, class Type>
T* Add(MVScore& score, Type type, unsigned bar0, float x0, unsigned bar1, float x1)
{
    T* mark = score.CreateRangeMark(type);
    mark->GetStart()->binding.x = x0;
    mark->GetEnd()->binding.x = x1;
    score.AttachRangeMark(mark, score.GetCell(bar0, 0), score.GetCell(bar1, 0));
    score.CommitChange();
    return mark;
}

// Lists the openings in the order of the points, two for each piece, so a whole hairpin can be
// compared at once.
std::vector<float> Openings(const MVHairpin& h)
{
    std::vector<float> out;
    for (const MVHairpinPoint* p : h.points)
        out.push_back(p->opening);
    return out;
}

TEST(MVRangeMarkLayout, HairpinInOneSystemKeepsItsTwoPoints)
{
    auto score = Score(4, 2);
    MVHairpin* h = Add<MVHairpin>(*score, MVHairpinOpening, 0, 0.5f, 1, 1.0f);
    ASSERT_EQ(h->points.GetCount(), 2u);
    EXPECT_EQ(Openings(*h), (std::vector<float>{0, 0.175f}));
}

TEST(MVRangeMarkLayout, HairpinOverASystemBreakHasTwoPieces)
{
    auto score = Score(4, 2);
    MVHairpin* h = Add<MVHairpin>(*score, MVHairpinOpening, 0, 0.5f, 3, 1.0f);
    ASSERT_EQ(h->points.GetCount(), 4u);
    const MVBar* last = score->bars[1];
    EXPECT_EQ(h->points[1]->cell, score->GetCell(1, 0));
    // The first piece ends 0.4 before the end of the last bar in its system, counted over the body
    // and the extra width.
    EXPECT_NEAR(h->points[1]->binding.x, last->bodyWidth + last->extraWidth - 0.4f, kTol);
    EXPECT_EQ(h->points[2]->cell, score->GetCell(2, 0));
    EXPECT_EQ(h->points[2]->binding.x, 0.0f);
    EXPECT_EQ(h->points[3]->cell, score->GetCell(3, 0));
    // At a break the hairpin is half open on both sides: 0.175 / 2 = 0.0875.
    EXPECT_EQ(Openings(*h), (std::vector<float>{0, 0.0875f, 0.0875f, 0.175f}));
}

TEST(MVRangeMarkLayout, HairpinsOverThreeSystemsKeepWideningOrNarrowing)
{
    auto score = Score(3, 1);
    MVHairpin* cresc = Add<MVHairpin>(*score, MVHairpinOpening, 0, 0.5f, 2, 1.0f);
    MVHairpin* dim = Add<MVHairpin>(*score, MVHairpinClosing, 0, 0.5f, 2, 1.0f);
    // Read in pairs. The middle piece goes from half to full and the last starts at half again, so
    // every piece is seen to widen and none runs level.
    EXPECT_EQ(Openings(*cresc), (std::vector<float>{0, 0.0875f, 0.0875f, 0.175f, 0.0875f, 0.175f}));
    // The same pattern backwards: full to half, full to half, then half to nothing.
    EXPECT_EQ(Openings(*dim), (std::vector<float>{0.175f, 0.0875f, 0.175f, 0.0875f, 0.0875f, 0}));
    EXPECT_TRUE(cresc->bSegmentsChanged) << "the scene rebuilds the pieces";

    // Three systems become one: the four break points go.
    mvtest::LayOutSystems(*score, 3);
    // The points for breaks that no longer exist are removed, and the last point gets the full
    // opening again.
    EXPECT_EQ(cresc->points.GetCount(), 2u);
    EXPECT_EQ(Openings(*cresc), (std::vector<float>{0, 0.175f}));
}

// Turning swaps the positions, first by bar and, within one cell, by x. The kind of the mark must
// survive this.
TEST(MVRangeMarkLayout, MarksDrawnRightToLeftAreTurned)
{
    auto score = Score(4, 2);
    MVOctaveMark* octave = Add<MVOctaveMark>(*score, MVOctaveMark8va, 3, 1.0f, 0, 0.5f);
    EXPECT_EQ(octave->GetStart()->cell, score->GetCell(0, 0));
    EXPECT_EQ(octave->GetEnd()->cell, score->GetCell(3, 0));
    EXPECT_EQ(octave->points.GetCount(), 4u);

    MVHairpin* h = Add<MVHairpin>(*score, MVHairpinOpening, 1, 2.0f, 1, 0.5f);
    EXPECT_EQ(h->GetStart()->binding.x, 0.5f);
    EXPECT_EQ(h->GetEnd()->binding.x, 2.0f);
    // Had the openings moved along with the points, the list would read 0.175, 0 and the hairpin
    // would close.
    EXPECT_EQ(Openings(*h), (std::vector<float>{0, 0.175f})) << "still a cresc.";
}

TEST(MVRangeMarkLayout, UnchangedMarksKeepTheirPiecesAcrossLayouts)
{
    auto score = Score(4, 2);
    MVPedalLine* pedal = Add<MVPedalLine>(*score, MVPedalLineWithLine, 0, 0.5f, 3, 1.0f);
    // Holds the addresses of the points. Equal lists afterwards mean the same objects were kept,
    // not new ones with the same values.
    const std::vector<const MVBindingPosition*> before(pedal->points.begin(), pedal->points.end());
    pedal->bSegmentsChanged = false;
    // Forces a full layout although nothing has moved.
    score->bLayoutDirty = true;
    score->CommitChange();
    EXPECT_FALSE(pedal->bSegmentsChanged);
    EXPECT_EQ(std::vector<const MVBindingPosition*>(pedal->points.begin(), pedal->points.end()), before);
}

TEST(MVRangeMarkLayout, SqueezedBarsPullMarksIn)
{
    auto score = Score(2, 2);
    MVHairpin* h = Add<MVHairpin>(*score, MVHairpinOpening, 0, 1.0f, 0, 3.0f);
    // Limits the mark to 1.2 in this cell: the end at 3.0 is pulled in to it, while the start at
    // 1.0 already lies inside.
    score->ConstrainRangeMarkPosition(h, score->GetCell(0, 0), 1.2f);
    EXPECT_EQ(h->GetEnd()->binding.x, 1.2f);
    EXPECT_EQ(h->GetStart()->binding.x, 1.0f) << "the start fits";
    // The start is shifted through its offset and its bound position is kept: 1.2 - 1.0 - 0.325 =
    // -0.125, which draws it at 0.875.
    EXPECT_NEAR(h->GetStart()->binding.xOffset, 1.2f - 1.0f - 0.325f, kTol) << "0.325 before the end";

    // Through the bar: the body width the marks' ends need.
    MVPedalLine* pedal = Add<MVPedalLine>(*score, MVPedalLineWithLine, 1, 0.5f, 1, 5.0f);
    // The mark's end at 5.0 needs 0.4 behind it, so the bar asks for at least 5.4. Squeezed to
    // 2.0, the same margin puts the end at 1.6.
    EXPECT_GE(score->ComputeBarBodyWidth(score->bars[1]), 5.4f - kTol);
    score->ConstrainBarWidth(score->bars[1], 2.0f);
    EXPECT_EQ(pedal->GetEnd()->binding.x, 1.6f);
}

TEST(MVRangeMarkLayout, CellLayoutsAndRelativePositionsCarryRangeMarks)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("P", {mvtest::Standard()})
                     .Bars(2)
                     .Systems(2)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {{35, MVAccidentalNone}})
                     .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {{35, MVAccidentalNone}})
                     .Build();
    MVPedalLine* pedal = Add<MVPedalLine>(*score, MVPedalLineWithLine, 0, 1.0f, 1, 1.0f);
    MVCell* cell = score->GetCell(0, 0);
    MVCellLayout layout;
    score->CaptureCellLayout(*cell, layout);
    ASSERT_EQ(layout.pedalLines.GetCount(), 1u);
    EXPECT_EQ(layout.pedalLines[0].startX, 1.0f);
    // An end that lies in a different cell is recorded as zero here and as a null pointer in the
    // relative layout below.
    EXPECT_EQ(layout.pedalLines[0].endX, 0.0f) << "the end lies in another cell";
    // Moved away so that the restore has something to undo.
    pedal->GetStart()->binding.x = 3.0f;
    score->RestoreCellLayout(*cell, layout);
    EXPECT_EQ(pedal->GetStart()->binding.x, 1.0f);

    // Halfway between the notes stays halfway when they spread.
    MVCellMarkRelativeLayout relative;
    cell->CaptureCellMarkRelativeLayout(relative);
    ASSERT_EQ(relative.pedalLines.GetCount(), 1u);
    ASSERT_NE(relative.pedalLines[0].start, nullptr);
    EXPECT_EQ(relative.pedalLines[0].end, nullptr);
    // The notes go from 0.5 and 1.5 to 1.0 and 3.0 by direct writes. The mark at 1.0 was halfway
    // between them, and halfway is now 2.0.
    cell->voices[0].notes.GetHead()->position = 1.0f;
    static_cast<MVNote*>(cell->voices[0].notes.GetHead()->next)->position = 3.0f;
    score->LayoutAllCellMarksByRelativePosition(relative, 4.0f);
    EXPECT_NEAR(pedal->GetStart()->binding.x, 2.0f, kTol);
}

} // namespace
