#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/model/MVScore.h"
#include "app/model/MVScoreLocation.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"

namespace {

void Relayout(MVScore& score)
{
    score.bLayoutDirty = true;
    score.CommitChange();
}

// Millimetres from the page's left edge to the start of the bar's body.
float BodyStart(const MVScore& score, const MVBar& bar)
{
    return (bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin + bar.systemX) * score.staveHeight +
           bar.system->ComputeLeft();
}

// A point in the middle of the bar's body, on the middle of the stave of
// the cell, on the page's own coordinates.
LPointTemplate<float> InCell(const MVScore& score, const MVCell& cell)
{
    const MVBar& bar = *cell.bar;
    return {BodyStart(score, bar) + 0.5f * (bar.bodyWidth + bar.extraWidth) * score.staveHeight,
            cell.pageY + 0.5f * score.staveHeight};
}

MVScoreLocation Locate(const MVScore& score, LPointTemplate<float> p, float split = 0.5f)
{
    MVScoreLocation location;
    score.ComputeLocation(p, location, split);
    return location;
}

// One stave, one bar to a system: several pages.
std::unique_ptr<MVScore> Pages(unsigned staves = 1)
{
    std::vector<mvtest::StaveSpec> specs(staves, mvtest::Standard());
    return mvtest::ScoreBuilder().Part("A", specs).Bars(40).Systems(1).Build();
}

// The first system of the page.
MVSystem* FirstOn(const MVScore& score, uint32_t page) { return score.systems[score.pages[page]->firstSystem]; }

class MVScoreLocationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mvtest::LoadGlyphs()); }
};

} // namespace

TEST_F(MVScoreLocationTest, StackedPagesFindPageSystemBarAndCell)
{
    auto score = Pages();
    ASSERT_EQ(score->pageAlignment, MVPageAlignmentVertical);
    ASSERT_GE(score->pageCount, 3u);
    for (uint32_t page : {0u, 1u, 2u}) {
        const MVSystem* system = FirstOn(*score, page);
        MVBar* bar = score->bars[system->firstBar + (system->barCount - 1)];
        MVCell* cell = bar->GetCell(0);
        LPointTemplate<float> p = InCell(*score, *cell);
        const float inPageY = p.y;
        p.y += page * 1.01f * score->pageHeight;
        const MVScoreLocation at = Locate(*score, p);
        EXPECT_EQ(at.page, score->pages[page]) << page;
        EXPECT_EQ(at.system, system) << page;
        EXPECT_EQ(at.bar, bar) << page;
        EXPECT_EQ(at.cell, cell) << page;
        EXPECT_FALSE(at.bBeyond);
        EXPECT_FLOAT_EQ(at.point.x, p.x);
        EXPECT_NEAR(at.point.y, inPageY, 1e-3f);
        EXPECT_EQ(score->ComputeLocationCell(p), cell);
    }
    // Every system of a page has its band, top and bottom stave line too.
    const MVPage* page1 = score->pages[1];
    for (uint32_t k = 0; k < page1->systemCount; ++k) {
        const MVSystem* system = score->systems[page1->firstSystem + k];
        MVCell* cell = score->bars[system->firstBar]->GetCell(0);
        for (float dy : {0.0f, 0.5f, 1.0f}) {
            LPointTemplate<float> p = InCell(*score, *cell);
            p.y = cell->pageY + dy * score->staveHeight + 1.01f * score->pageHeight;
            EXPECT_EQ(Locate(*score, p).system, system) << k << " " << dy;
            EXPECT_EQ(Locate(*score, p).cell, cell) << k << " " << dy;
        }
    }
    // y = 1.01 page heights + 5 is page 1 at y 5.
    const MVScoreLocation top = Locate(*score, {100, 1.01f * score->pageHeight + 5});
    EXPECT_EQ(top.page, score->pages[1]);
    EXPECT_NEAR(top.point.y, 5, 1e-3f);
    // In the gap between two pages, and before the first: no page.
    for (float y : {1.005f * score->pageHeight, -1.0f, -400.0f}) {
        const MVScoreLocation gap = Locate(*score, {100, y});
        EXPECT_EQ(gap.page, nullptr) << y;
        EXPECT_FALSE(gap.bBeyond) << y;
    }
    // Pages stacked: x past the page's width is outside it.
    EXPECT_EQ(Locate(*score, {score->pageWidth + 1, 50}).page, nullptr);
}

TEST_F(MVScoreLocationTest, SideBySidePages)
{
    auto score = Pages();
    score->pageAlignment = MVPageAlignmentHorizontal;
    Relayout(*score);
    ASSERT_GE(score->pageCount, 2u);
    const MVSystem* system = FirstOn(*score, 1);
    MVCell* cell = score->bars[system->firstBar]->GetCell(0);
    LPointTemplate<float> p = InCell(*score, *cell);
    const float inPageX = p.x;
    p.x += 1.01f * score->pageWidth;
    const MVScoreLocation at = Locate(*score, p);
    EXPECT_EQ(at.page, score->pages[1]);
    EXPECT_EQ(at.cell, cell);
    EXPECT_NEAR(at.point.x, inPageX, 1e-3f);
    EXPECT_FLOAT_EQ(at.point.y, p.y);
    // The same y on the stacked place of page 1 is below every page.
    const MVScoreLocation stacked = Locate(*score, {inPageX, p.y + 1.01f * score->pageHeight});
    EXPECT_EQ(stacked.page, nullptr);
    // An arrangement that is neither: beyond, nothing found.
    score->pageAlignment = static_cast<MVPageAlignmentType>(7);
    const MVScoreLocation odd = Locate(*score, p);
    EXPECT_TRUE(odd.bBeyond);
    EXPECT_EQ(odd.page, nullptr);
}

// The 0.4 stave-height margins at both ends of a bar body belong to no
// bar; the cell lookup still takes the bar there.
TEST_F(MVScoreLocationTest, BarBodyMargins)
{
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(4).Systems(4).Build();
    const float u = score->staveHeight;
    MVBar* bar = score->bars[1];
    MVCell* cell = bar->GetCell(0);
    const float y = cell->pageY + 0.5f * u;
    const float start = BodyStart(*score, *bar);
    const float end = start + (bar->bodyWidth + bar->extraWidth) * u;
    struct Case {
        float x;
        bool inBar;
    } cases[] = {
        {start + 0.1f * u, false}, {start + 0.39f * u, false}, {start + 0.41f * u, true},
        {end - 0.41f * u, true},   {end - 0.39f * u, false},   {end - 0.05f * u, false},
    };
    for (const Case& c : cases) {
        const MVScoreLocation at = Locate(*score, {c.x, y});
        EXPECT_EQ(at.system, bar->system) << c.x;
        EXPECT_EQ(at.bar, c.inBar ? bar : nullptr) << c.x;
        EXPECT_EQ(at.cell, c.inBar ? cell : nullptr) << c.x;
        EXPECT_EQ(score->ComputeLocationCell({c.x, y}), cell) << c.x;
    }
    // Left of the first bar, in the page margin: no bar and no cell.
    EXPECT_EQ(score->ComputeLocationCell({1, y}), nullptr);
}

TEST_F(MVScoreLocationTest, PointsBeyondTheLastPage)
{
    auto score = Pages();
    const uint32_t last = score->pageCount - 1;
    const float pitch = 1.01f * score->pageHeight;
    // Past the last page.
    const MVScoreLocation past = Locate(*score, {100, (last + 1) * pitch + 10});
    EXPECT_TRUE(past.bBeyond);
    EXPECT_EQ(past.page, nullptr);
    // Below the last system of the last page.
    const MVPage* page = score->pages[last];
    const MVSystem* lastSystem = score->systems[page->firstSystem + page->systemCount - 1];
    const float below = lastSystem->top + lastSystem->ComputeHeight(*score) + 3 * score->staveHeight;
    ASSERT_LT(below, score->pageHeight);
    const MVScoreLocation under = Locate(*score, {100, last * pitch + below});
    EXPECT_TRUE(under.bBeyond);
    EXPECT_EQ(under.page, page);
    EXPECT_EQ(under.system, nullptr);
    EXPECT_EQ(score->ComputeLocationCell({100, last * pitch + below}), nullptr);
    // Below the last system of an earlier page: on the page, not beyond.
    const MVPage* first = score->pages[0];
    const MVSystem* end0 = score->systems[first->firstSystem + first->systemCount - 1];
    const float foot = end0->top + end0->ComputeHeight(*score) + 3 * score->staveHeight;
    if (foot < score->pageHeight) {
        const MVScoreLocation room = Locate(*score, {100, foot});
        EXPECT_FALSE(room.bBeyond);
        EXPECT_EQ(room.page, first);
        EXPECT_EQ(room.system, nullptr);
    }
    // Hostile points find nothing and stop.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const MVScoreLocation far = Locate(*score, {100, 3e38f});
    EXPECT_TRUE(far.bBeyond);
    EXPECT_TRUE(Locate(*score, {100, inf}).bBeyond);
    for (LPointTemplate<float> p : {LPointTemplate<float>{nan, 10}, {10, nan}, {-inf, 10}, {10, -inf}}) {
        const MVScoreLocation at = Locate(*score, p);
        EXPECT_EQ(at.page, nullptr);
        EXPECT_EQ(at.cell, nullptr);
        EXPECT_EQ(score->ComputeLocationCell(p), nullptr);
    }
    // A score without staves leaves the location as it was.
    MVScore empty;
    MVScoreLocation kept;
    kept.bBeyond = true;
    empty.ComputeLocation({1, 1}, kept, 0.5f);
    EXPECT_TRUE(kept.bBeyond);
    EXPECT_EQ(empty.ComputeLocationCell({1, 1}), nullptr);
}

// Between two staves the split decides; a stave hidden in the system, or
// of a hidden part, takes no point.
TEST_F(MVScoreLocationTest, StaveChosenBySplitAndShownStavesOnly)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard(), mvtest::Standard()})
                     .Part("B", {mvtest::Standard()})
                     .Bars(2)
                     .Systems(2)
                     .Build();
    const float u = score->staveHeight;
    MVBar* bar = score->bars[0];
    MVCell* c0 = bar->GetCell(0);
    MVCell* c1 = bar->GetCell(1);
    MVCell* c2 = bar->GetCell(2);
    const float x = InCell(*score, *c0).x;
    const float mid0 = c0->pageY + 0.5f * u;
    const float mid1 = c1->pageY + 0.5f * u;
    const float half = 0.5f * (mid0 + mid1);
    struct Case {
        float y;
        float split;
        MVCell* expected;
    } cases[] = {
        {mid0, 0.5f, c0},
        {mid1, 0.5f, c1},
        {half - 0.01f, 0.5f, c0},
        {half + 0.01f, 0.5f, c1},
        // The split is where the gap is divided, as a share of it from
        // the stave above: a small split gives most of it to the stave
        // below, a large one to the stave above.
        {mid0 + 0.3f * (mid1 - mid0), 0.2f, c1},
        {mid0 + 0.7f * (mid1 - mid0), 0.8f, c0},
        {mid0 + 0.1f * (mid1 - mid0), 0.2f, c0},
        {mid0 + 0.9f * (mid1 - mid0), 0.8f, c1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Locate(*score, {x, c.y}, c.split).cell, c.expected) << c.y << " " << c.split;

    // Hidden in the system: its old place goes to the staves around it.
    bar->system->hidden[1] = true;
    for (float split : {0.5f, 0.2f, 0.8f}) {
        MVCell* got = Locate(*score, {x, mid1}, split).cell;
        EXPECT_TRUE(got == c0 || got == c2) << split;
    }
    MVCell* near = score->ComputeLocationCell({x, mid1});
    EXPECT_TRUE(near == c0 || near == c2);
    bar->system->hidden[1] = false;
    // A hidden part: its cells keep the place of the last layout they had.
    MVPart* b = score->parts.GetHead()->next;
    ASSERT_NE(b, nullptr);
    const float mid2 = c2->pageY + 0.5f * u;
    score->SetPartVisible(b, false);
    score->CommitChange();
    EXPECT_NE(Locate(*score, {x, mid2}).cell, c2);
    EXPECT_NE(score->ComputeLocationCell({x, mid2}), c2);
}

TEST_F(MVScoreLocationTest, FirstSystemOfAPage)
{
    auto score = Pages();
    ASSERT_GE(score->pageCount, 2u);
    EXPECT_TRUE(score->systems[0]->IsFirstInPage());
    EXPECT_FALSE(score->systems[1]->IsFirstInPage());
    EXPECT_TRUE(FirstOn(*score, 1)->IsFirstInPage());
    EXPECT_FALSE(score->systems[score->pages[1]->firstSystem + 1]->IsFirstInPage());
    MVSystem loose(score.get(), 1);
    EXPECT_FALSE(loose.IsFirstInPage());
}
