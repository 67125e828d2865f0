/*
 * Builds small scores, lays them out and compares the systems, pages and positions with numbers
 * worked out by hand. Most tests fix the bar widths and breaks through LayOutFlat, which ends in
 * Relayout, and then read the result back from the score's systems, pages, bars and cells. Body
 * widths, extra widths and positions within a system are in stave heights, while offsets, indents
 * and page coordinates are in millimetres, so a factor of 8 joins the two. Systems and pages are
 * pooled objects that outlive a layout, so several tests lay out the same score again to see what
 * is kept, reset or released.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/model/MVScore.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// The tests write fields of the score directly, so the dirty flag is set by hand before the commit
// that runs the layout.
void Relayout(MVScore& score)
{
    score.bLayoutDirty = true;
    score.CommitChange();
}

// No clef, key or time signature at system starts, so that a bar's width
// is its body width; then bodies (stave heights) and breaks per bar.
void LayOutFlat(MVScore& score, const std::vector<float>& bodies, const std::vector<int>& breaks = {})
{
    score.clefRepetition = 3;
    score.keyRepetition = 3;
    score.timeRepetition = 3;
    // Bars past the end of bodies keep their width and break. A bar without an entry in breaks is
    // set to 0, so a second call on the same score also clears the breaks of the first.
    for (uint32_t b = 0; b < score.barCount && b < bodies.size(); ++b) {
        score.bars[b]->bodyWidth = bodies[b];
        score.bars[b]->layoutBreak = b < breaks.size() ? breaks[b] : 0;
    }
    Relayout(score);
}

std::unique_ptr<MVScore> OneStave(unsigned bars)
{
    return mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(bars).Build();
}

// Index of the first bar of each system in use. The loop ends at systemCount because the pool
// holds further objects that belong to no line.
std::vector<uint32_t> SystemStarts(const MVScore& score)
{
    std::vector<uint32_t> starts;
    for (uint32_t j = 0; j < score.systemCount; ++j)
        starts.push_back(score.systems[j]->firstBar);
    return starts;
}

// Page index of each system in use, parallel to SystemStarts. It reads through the page pointer,
// so a layout must have run and given each counted system a page.
std::vector<uint32_t> SystemPages(const MVScore& score)
{
    std::vector<uint32_t> pages;
    for (uint32_t j = 0; j < score.systemCount; ++j)
        pages.push_back(score.systems[j]->page->index);
    return pages;
}

// Room of a system on an A4 page with the default offsets: 182 mm, 22.75
// stave heights of 8 mm.
constexpr float kRoom = 22.75f;

} // namespace

// Bars are taken onto a line while the sum of their widths stays within 22.75 stave heights. With
// three bars of 10, two make 20 and a third would make 30, so bar 2 opens the next system. The two
// cases around the limit pin the tolerance: 11.375 twice is exactly 22.75, and the small excess is
// divided by 8 to turn millimetres into stave heights.
TEST(MVScoreLayout, BreaksLinesAndPages)
{
    struct Case {
        const char* name;
        std::vector<float> bodies;
        // A break acts before the bar that carries it: {0, 0, 1} makes bar 2 the start of the
        // second system. 1 starts a system, 3 and 4 start a page as well. On a bar that has to
        // open a system anyway, the break adds no second, empty system.
        std::vector<int> breaks;
        std::vector<uint32_t> starts;
        std::vector<uint32_t> pages;
    } cases[] = {
        {"all on one line", {4, 4, 4, 4}, {}, {0}, {0}},
        {"full system", {10, 10, 10}, {}, {0, 2}, {0, 0}},
        {"over by less than 0.0001 mm joins", {11.375f, 11.375f + 0.00005f / 8}, {}, {0}, {0}},
        {"over by 0.0002 mm does not", {11.375f, 11.375f + 0.0002f / 8}, {}, {0, 1}, {0, 0}},
        {"system break", {4, 4, 4}, {0, 0, 1}, {0, 2}, {0, 0}},
        {"page break 3", {4, 4, 4}, {0, 3, 0}, {0, 1}, {0, 1}},
        {"page break 4", {4, 4, 4}, {0, 0, 4}, {0, 2}, {0, 1}},
        {"wider than a system: alone", {4, 30, 4}, {}, {0, 1, 2}, {0, 0, 0}},
        {"break on a bar that opens a system anyway", {20, 20, 2}, {0, 1, 0}, {0, 1}, {0, 0}},
        {"page break on a bar that opens a system anyway", {20, 20}, {0, 3}, {0, 1}, {0, 1}},
    };
    for (const Case& c : cases) {
        auto score = OneStave(static_cast<unsigned>(c.bodies.size()));
        LayOutFlat(*score, c.bodies, c.breaks);
        EXPECT_EQ(SystemStarts(*score), c.starts) << c.name;
        EXPECT_EQ(SystemPages(*score), c.pages) << c.name;
        // Page indexes rise without gaps, so the last system's page plus one is the page count.
        EXPECT_EQ(score->pageCount, c.pages.back() + 1) << c.name;
        for (uint32_t b = 0; b < score->barCount; ++b)
            ASSERT_NE(score->bars[b]->system, nullptr) << c.name;
    }
}

// The bars are 10, 10, 4 and 5 wide. The first system leaves 22.75 - 20 = 2.75 and the second
// 22.75 - 9 = 13.75, and each remainder lands on the last bar of its line as extraWidth, with the
// body widths unchanged.
TEST(MVScoreLayout, LeftoverWidthGoesToTheLastBarOfEverySystem)
{
    auto score = OneStave(4);
    LayOutFlat(*score, {10, 10, 4, 5});
    ASSERT_EQ(SystemStarts(*score), (std::vector<uint32_t>{0, 2}));
    const MVBar* const* bars = score->bars.Get();
    EXPECT_FLOAT_EQ(bars[0]->extraWidth, 0);
    EXPECT_FLOAT_EQ(bars[1]->extraWidth, kRoom - 20) << "full system";
    EXPECT_FLOAT_EQ(bars[2]->extraWidth, 0);
    EXPECT_FLOAT_EQ(bars[3]->extraWidth, kRoom - 9) << "the last system too";
    // systemX is the sum of the widths before the bar in its own system, in stave heights, and
    // starts again at 0 on a new line.
    EXPECT_FLOAT_EQ(bars[1]->systemX, 10);
    EXPECT_FLOAT_EQ(bars[3]->systemX, 4);

    // Page coordinates: bars from the music start, cells at their stave.
    const MVSystem* second = score->systems[1];
    // The left offset of 14 mm is where the music starts. Bar 3 stands 4 stave heights further on,
    // at 14 + 32 = 46 mm.
    EXPECT_FLOAT_EQ(bars[2]->pageX, 14);
    EXPECT_FLOAT_EQ(bars[3]->pageX, 14 + 4 * 8);
    EXPECT_FLOAT_EQ(bars[3]->pageY, second->top);
    EXPECT_FLOAT_EQ(bars[3]->cells[0]->pageX, bars[3]->pageX);
    // A bar's pageY is the top of its system, but a cell's is the top of its stave, which lies
    // below the 3 stave heights of top spacing, so 24 mm lower.
    EXPECT_FLOAT_EQ(bars[3]->cells[0]->pageY, second->top + 3 * 8);
    EXPECT_FLOAT_EQ(second->top, score->systems[0]->top + 4 * 8) << "one stave and the spacing above it";
    EXPECT_FLOAT_EQ(score->systems[0]->top, score->GetTopPlaceholderTextAreaHeight());
}

TEST(MVScoreLayout, OpensPagesByHalfSpacingAndHeight)
{
    // One stave: h = (3 + 1) x 8 = 32 mm, halfSpacing = 12 mm. The first
    // page also holds the title block.
    auto score = OneStave(5);
    // Two bars of 20 exceed the room of 22.75, so each of the five bars gets a system of its own
    // and the pages can be counted in systems.
    LayOutFlat(*score, {20, 20, 20, 20, 20});
    // Later pages hold two systems when the title block is 20 to 52 mm.
    const float title = score->GetTopPlaceholderTextAreaHeight();
    // The title height is measured from the font, and the expected pages below hold just within
    // this range, so the test stops here if the font gives another size.
    ASSERT_GE(title, 20);
    ASSERT_LT(title, 52);
    struct Case {
        const char* name;
        // The second system's top on page 1 is title + 32, and the 44 after it is its own height
        // of 32 plus the half spacing of 12. The two heights differ by 0.02 mm, which is enough to
        // push the second system to page 2 and shift those after it.
        float pageHeight;
        std::vector<uint32_t> pages;
    } cases[] = {
        {"two fit on page 1 with 0.01 mm to spare", 20 + title + 32 + 44 + 0.01f, {0, 0, 1, 1, 2}},
        {"0.01 mm short", 20 + title + 32 + 44 - 0.01f, {0, 1, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        score->pageHeight = c.pageHeight;
        Relayout(*score);
        EXPECT_EQ(SystemPages(*score), c.pages) << c.name;
        for (uint32_t j = 0; j < score->systemCount; ++j) {
            const MVSystem* s = score->systems[j];
            // A system that opens a page starts below the title block on page 0 and at 0 on later
            // pages; any other stands one system height of 32 mm below its predecessor.
            const bool opens = j == 0 || s->page != score->systems[j - 1]->page;
            if (opens)
                EXPECT_FLOAT_EQ(s->top, s->page->index == 0 ? title : 0) << c.name << " " << j;
            else
                EXPECT_FLOAT_EQ(s->top, score->systems[j - 1]->top + 32) << c.name << " " << j;
        }
        // Page 1 begins with system 2 when two systems fit on page 0, and with system 1 when just
        // one does.
        EXPECT_EQ(score->pages[1]->firstSystem, c.pages[1] == 1 ? 1u : 2u) << c.name;
    }
}

// The label indent is taken from the room of a system, so it moves the music to the right and
// shrinks the leftover width. Mode 1 stands for full labels, 2 for short ones and 0 for none.
TEST(MVScoreLayout, PartLabelsTakeRoomByMode)
{
    auto score = mvtest::ScoreBuilder().Part("Violin", {mvtest::Standard()}).Bars(4).Build();
    score->GetPart(0)->shortName = "Vn.";
    // The short name was written straight into the part after the score was built, so the flag
    // makes the next commit work out the label indents again.
    score->bPartsDirty = true;
    // A break on each bar after the first gives one bar per system, so bar j and system j belong
    // together in the loop below.
    LayOutFlat(*score, {4, 4, 4, 4}, {0, 1, 1, 1});
    ASSERT_GT(score->fullLabelIndent, score->shortLabelIndent);
    ASSERT_GT(score->shortLabelIndent, 0);
    ASSERT_EQ(score->systemCount, 4u);
    EXPECT_EQ(score->systems[0]->partLabelMode, 1);
    for (uint32_t j = 1; j < 4; ++j) {
        const MVSystem* s = score->systems[j];
        EXPECT_EQ(s->partLabelMode, 2);
        EXPECT_FLOAT_EQ(score->bars[j]->pageX, 14 + score->shortLabelIndent);
        // The indent is in millimetres, so it is subtracted from the 182 mm before the division by
        // 8; the bar's own 4 stave heights then come off.
        EXPECT_FLOAT_EQ(score->bars[j]->extraWidth, (182 - score->shortLabelIndent) / 8 - 4);
    }
    EXPECT_FLOAT_EQ(score->bars[0]->extraWidth, (182 - score->fullLabelIndent) / 8 - 4);

    // With repetition 0 the later systems lose their labels. Their indent must vanish too, which
    // gives bar 1 the full room again: 22.75 - 4 = 18.75.
    score->partLabelRepetition = 0;
    Relayout(*score);
    EXPECT_EQ(score->systems[1]->partLabelMode, 0);
    EXPECT_FLOAT_EQ(score->bars[1]->extraWidth, kRoom - 4) << "no labels, no indent";
}

// The layout writes the limited offsets back into the system. The right offset is limited first,
// to the page width less 24 mm: 200 becomes 186. The left one then gets what remains, 210 - 186 -
// 24 = 0. With a right offset of 10, a left offset of 190 becomes 176. Three stave heights of
// music remain in both cases.
TEST(MVScoreLayout, ClampsTheOffsets)
{
    struct Case {
        const char* name;
        float left, right;
        float expectLeft, expectRight;
    } cases[] = {
        {"kept", 20, 30, 20, 30},
        {"right leaves three stave heights", 14, 200, 0, 210 - 24},
        {"left leaves three stave heights", 190, 10, 210 - 10 - 24, 10},
    };
    for (const Case& c : cases) {
        // Offsets stay with the system object, so each case needs a fresh score.
        auto score = OneStave(2);
        score->systems[0]->leftOffset = c.left;
        score->systems[0]->rightOffset = c.right;
        LayOutFlat(*score, {1, 1});
        const MVSystem* s = score->systems[0];
        EXPECT_FLOAT_EQ(s->leftOffset, c.expectLeft) << c.name;
        EXPECT_FLOAT_EQ(s->rightOffset, c.expectRight) << c.name;
        EXPECT_FLOAT_EQ(s->ComputeWidth(), 210 - c.expectLeft - c.expectRight) << c.name;
    }
}

// A bar wider than its system is cut down by changing bodyWidth itself: 30 becomes 22.75 and
// nothing is left over as extraWidth. The old width is not kept in that field, so a test that
// wants it again has to set it again. Bar 0 is alone on its line too, but it fits and stays at 4.
TEST(MVScoreLayout, SqueezesAOneBarSystem)
{
    auto score = OneStave(3);
    LayOutFlat(*score, {4, 30, 4});
    MVBar* wide = score->bars[1];
    ASSERT_EQ(wide->system->barCount, 1u);
    EXPECT_FLOAT_EQ(wide->bodyWidth, kRoom) << "an empty bar squeezes to the system";
    EXPECT_FLOAT_EQ(wide->extraWidth, 0);
    EXPECT_FLOAT_EQ(score->bars[0]->bodyWidth, 4) << "a bar that fits keeps its width";
}

// Offsets, extra spacings and hidden flags are stored on the pooled system, found by its index and
// not by its bars. A system that drops out of use and returns must therefore come back as the same
// object with those settings.
TEST(MVScoreLayout, PooledSystemsKeepTheUsersSettings)
{
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard(), mvtest::Standard()}).Bars(3).Build();
    LayOutFlat(*score, {20, 20, 20});
    ASSERT_EQ(score->systemCount, 3u);
    MVSystem* third = score->systems[2];
    third->leftOffset = 30;
    third->rightOffset = 20;
    third->extraSpacingMM[0] = 8;
    third->extraSpacingMM[1] = 4;
    third->hidden[1] = true;
    // The bars move: the first two now share a system; the pool's third
    // object comes back when a third system is needed again.
    LayOutFlat(*score, {10, 10, 20});
    EXPECT_EQ(score->systemCount, 2u);
    LayOutFlat(*score, {20, 20, 20});
    ASSERT_EQ(score->systems[2], third);
    EXPECT_FLOAT_EQ(third->leftOffset, 30);
    EXPECT_FLOAT_EQ(third->rightOffset, 20);
    EXPECT_TRUE(third->hidden[1]);
    // The extra spacing is in millimetres and staveSpacing in stave heights: 8 mm adds 1 to the 3
    // above the top stave, 4 mm adds 0.5 to the 2 above the next.
    EXPECT_FLOAT_EQ(third->staveSpacing[0], 1 + 3) << "8 mm of extra top spacing";
    EXPECT_FLOAT_EQ(third->staveSpacing[1], 0.5f + 2);
    EXPECT_FLOAT_EQ(score->bars[2]->pageX, 30 + 0.35f) << "with the brace indent";
}

// When the layout needs fewer systems and pages, the counts fall and the scene links of the
// released objects are cleaned, while the objects themselves stay in the pool.
TEST(MVScoreLayout, ReleasesSystemsAndPagesNoLongerUsed)
{
    auto score = OneStave(3);
    LayOutFlat(*score, {4, 4, 4}, {0, 3, 3});
    ASSERT_EQ(score->systemCount, 3u);
    ASSERT_EQ(score->pageCount, 3u);
    for (uint32_t j = 0; j < 3; ++j)
        EXPECT_TRUE(score->systems[j]->link.IsDirty()) << "a system the layout opens is dirty";
    MVSystem* last = score->systems[2];
    MVPage* lastPage = score->pages[2];
    // Dirtied by hand, so that the clean link checked further down must come from the release of
    // the page.
    lastPage->link.Dirty();

    // Copied before detaching, because the score's own bar array shrinks. Detached bars still
    // exist, and the test destroys them at the end through these pointers.
    std::vector<MVBar*> removed(score->bars.Get(), score->bars.Get() + 3);
    ASSERT_TRUE(score->DetachBars(removed[2], 1));
    // No flag is set here: detaching the bars has to mark the layout as out of date by itself.
    score->CommitChange();
    EXPECT_EQ(score->systemCount, 2u);
    EXPECT_EQ(score->pageCount, 2u);
    EXPECT_FALSE(last->link.IsDirty());
    EXPECT_FALSE(lastPage->link.IsDirty());
    EXPECT_EQ(score->systemCapacity, 10u) << "the pool keeps its objects";

    ASSERT_TRUE(score->DetachBars(score->bars[0], 2));
    score->CommitChange();
    EXPECT_EQ(score->systemCount, 0u);
    EXPECT_EQ(score->pageCount, 0u);
    // Still readable with a count of 0, since the pool's capacity does not shrink.
    EXPECT_FALSE(score->systems[0]->link.IsDirty());
    EXPECT_FALSE(score->pages[0]->link.IsDirty());
    for (MVBar* bar : removed)
        EXPECT_TRUE(score->DestroyBar(bar));
}

TEST(MVScoreLayout, BarsMovingToAnotherSystemKeepTheirLinks)
{
    auto score = OneStave(2);
    LayOutFlat(*score, {4, 4});
    for (uint32_t b = 0; b < 2; ++b) {
        // Detaching leaves the link clean, so a dirty link after the next layout was marked by
        // that layout.
        score->bars[b]->DetachFromScene();
        EXPECT_FALSE(score->bars[b]->links[0].IsDirty());
    }
    LayOutFlat(*score, {4, 4}, {0, 1});
    EXPECT_TRUE(score->bars[0]->links[0].IsDirty()) << "stays: rebuilt";
    // Its nodes are carried, not thrown away; opening the second system
    // gives it a header, so it is marked to be drawn again.
    EXPECT_TRUE(score->bars[1]->links[0].IsDirty()) << "moved and opening a system: marked";
}

// Hiding the middle stave closes the gap for the staves below it, but the hidden stave's cells
// keep the page position they had before.
TEST(MVScoreLayout, HiddenStaveKeepsItsCellsPlace)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard(), mvtest::Standard(), mvtest::Standard()})
                     .Bars(2)
                     .Build();
    LayOutFlat(*score, {4, 4});
    const MVCell* hiddenCell = score->GetCell(1, 1);
    const float oldX = hiddenCell->pageX;
    const float oldY = hiddenCell->pageY;
    const float top = score->systems[0]->top;
    EXPECT_FLOAT_EQ(oldY, top + (3 + 1 + 2) * 8);
    EXPECT_FLOAT_EQ(score->GetCell(1, 2)->pageY, top + (3 + 1 + 2 + 1 + 2) * 8);

    score->systems[0]->hidden[1] = true;
    // The new offset moves the visible cells sideways, so a hidden cell that was still being
    // placed would show a different pageX.
    score->systems[0]->leftOffset = 40;
    // As the operations on a system do: its scene is out of date.
    score->systems[0]->link.Dirty();
    Relayout(*score);
    EXPECT_FLOAT_EQ(hiddenCell->pageX, oldX);
    EXPECT_FLOAT_EQ(hiddenCell->pageY, oldY);
    EXPECT_FLOAT_EQ(score->GetCell(1, 0)->pageX, score->bars[1]->pageX);
    EXPECT_FLOAT_EQ(score->GetCell(1, 2)->pageY, top + (3 + 1 + 2) * 8) << "the stave below moves up";
    // The hidden stave drops out with its height and its spacing: 7 stave heights, or 56 mm, where
    // three visible staves took 10.
    EXPECT_FLOAT_EQ(score->systems[0]->ComputeHeight(*score), (3 + 1 + 2 + 1) * 8);
}

TEST(MVScoreLayout, NotePassClearsChangedVoicesOfVisibleParts)
{
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Part("B", {mvtest::Standard()})
                     .Bars(1)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                     .Note(0, 1, 0, 0.5f, MVNoteTypeQuarter, {35})
                     .Build();
    // The build leaves the voice clean, so the flags seen later come from MarkChanged below.
    EXPECT_FALSE(score->GetCell(0, 0)->voices[0].bChanged);
    score->SetPartVisible(score->GetPart(1), false);
    score->GetCell(0, 0)->voices[0].MarkChanged();
    score->GetCell(0, 1)->voices[0].MarkChanged();
    Relayout(*score);
    EXPECT_FALSE(score->GetCell(0, 0)->voices[0].bChanged);
    EXPECT_TRUE(score->GetCell(0, 1)->voices[0].bChanged) << "a hidden part waits until it is shown";
}

// Degenerate scores and settings still give a layout: every bar placed,
// every position finite.
TEST(MVScoreLayout, DegenerateInputGivesAFiniteLayout)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    struct Case {
        const char* name;
        std::vector<mvtest::StaveSpec> staves;
        float pageWidth, pageHeight, staveHeight;
        bool hidePart;
    } cases[] = {
        {"stave of no lines", {{MVStaffTypeStandard, 0, 0}, {MVStaffTypeTablature, 0, 0}}, 210, 297, 8, false},
        {"stave of one line", {{MVStaffTypePercussion, 1, 0}, {MVStaffTypeTablature, 1, 0}}, 210, 297, 8, false},
        {"no visible part", {mvtest::Standard()}, 210, 297, 8, true},
        {"zero page", {mvtest::Standard()}, 0, 0, 8, false},
        {"negative page", {mvtest::Standard()}, -50, -80, 8, false},
        {"stave height 0", {mvtest::Standard(), mvtest::Standard()}, 210, 297, 0, false},
        {"negative stave height", {mvtest::Standard()}, 210, 297, -8, false},
    };
    for (const Case& c : cases) {
        auto score = mvtest::ScoreBuilder()
                         .Part("A", c.staves)
                         .Bars(6)
                         .Note(0, 0, 0, 0.5f, MVNoteTypeEighth, {35})
                         .Note(0, 0, 0, 1.0f, MVNoteTypeEighth, {37})
                         .Build();
        // The sizes are set after the build, so the score already has a normal layout when the odd
        // values arrive.
        score->pageWidth = c.pageWidth;
        score->pageHeight = c.pageHeight;
        score->staveHeight = c.staveHeight;
        score->bPartsDirty = true;
        if (c.hidePart)
            score->SetPartVisible(score->GetPart(0), false);
        score->GetCell(0, 0)->voices[0].MarkChanged();
        // Laid out twice because a layout changes its own input, such as limited offsets and
        // squeezed widths; the second run starts from what the first one wrote.
        Relayout(*score);
        Relayout(*score);
        ASSERT_GT(score->systemCount, 0u) << c.name;
        // Each system holds at least one bar, so there can never be more systems than bars, even
        // when no bar fits the page.
        EXPECT_LE(score->systemCount, score->barCount) << c.name;
        for (uint32_t b = 0; b < score->barCount; ++b) {
            const MVBar* bar = score->bars[b];
            ASSERT_NE(bar->system, nullptr) << c.name;
            for (float v : {bar->pageX, bar->pageY, bar->systemX, bar->extraWidth, bar->bodyWidth})
                EXPECT_TRUE(std::isfinite(v)) << c.name << " bar " << b;
            for (uint32_t s = 0; s < bar->cellCount; ++s)
                EXPECT_TRUE(std::isfinite(bar->cells[s]->pageX) && std::isfinite(bar->cells[s]->pageY))
                    << c.name << " bar " << b;
        }
        for (uint32_t j = 0; j < score->systemCount; ++j) {
            const MVSystem* s = score->systems[j];
            for (float v : {s->top, s->leftOffset, s->rightOffset, s->ComputeWidth(), s->ComputeHeight(*score)})
                EXPECT_TRUE(std::isfinite(v)) << c.name << " system " << j;
            for (uint32_t i = 0; i < s->perStaveCount; ++i)
                EXPECT_TRUE(std::isfinite(s->staveSpacing[i])) << c.name;
        }
    }
}

// Without bars there are no systems and no pages. Bars without staves still need a place: both go
// into one system, whose height is 0 because no stave adds to it.
TEST(MVScoreLayout, ScoreWithoutStavesOrBars)
{
    MVScore empty;
    Relayout(empty);
    EXPECT_EQ(empty.systemCount, 0u);
    EXPECT_EQ(empty.pageCount, 0u);

    MVScore noStaves;
    MVBar* bars[] = {noStaves.CreateBar(4.0f), noStaves.CreateBar(4.0f)};
    ASSERT_TRUE(noStaves.AttachBars(bars, 2, 0));
    Relayout(noStaves);
    ASSERT_EQ(noStaves.systemCount, 1u);
    EXPECT_EQ(noStaves.systems[0]->barCount, 2u);
    EXPECT_FLOAT_EQ(noStaves.systems[0]->ComputeHeight(noStaves), 0);
}
