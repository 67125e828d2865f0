/*
 * Builds small scores by hand, runs MVScore::UpdateScene against a root node and checks the
 * resulting tree: which node hangs under which, where it sits, and when it is created, refreshed
 * or removed. The model objects keep MVNodeLink entries, one per root, and the helpers below look
 * nodes up through those entries. A typical test sets layout fields, updates, changes the model,
 * marks entries dirty or reports a scene change, updates again and compares. Drawing and picking
 * need UpdateHierarchyBounds after the last change to the tree. The later tests cover damaged
 * models, either order of destruction, and stacking order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/model/MVScore.h"
#include "app/scene/MVFrameNodes.h"
#include "app/scene/MVPickable.h"
#include "app/scene/MVSceneNode.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/RecordingPainter.h"

// Systems and pages are given by hand (the layout fields the scene reads
// are set directly), so every expectation follows from those fields.

namespace {

// Replaces the pages by count pages numbered as the layout numbers them
// and puts system j on page pageOfSystem[j] (the last one for the rest).
void MVScoreSceneTestPages(MVScore& score, unsigned count, std::vector<unsigned> pageOfSystem = {})
{
    // The array holds plain owning pointers, so the old pages are deleted before the array is
    // resized and refilled. From here until the second loop the systems still point at deleted
    // pages.
    for (uint32_t i = 0; i < score.pageCapacity; ++i)
        delete score.pages[i];
    score.pages.SetArrayCapacity(count);
    score.pageCount = score.pageCapacity = count;
    for (unsigned i = 0; i < count; ++i) {
        score.pages[i] = new MVPage(&score);
        score.pages[i]->index = i;
    }
    // Gives the systems live pages again. With count 3 and {0, 2}, system 0 goes to page 0 and
    // system 1 to page 2; an entry of 7 would be cut down to page 2. With count 0 the subtraction
    // wraps around, but the test of count comes first and the page becomes null.
    for (uint32_t j = 0; j < score.systemCount; ++j) {
        const unsigned p = j < pageOfSystem.size() ? pageOfSystem[j] : count - 1;
        score.systems[j]->page = count ? score.pages[p < count ? p : count - 1] : nullptr;
        score.systems[j]->index = j;
    }
}

// Two standard staves, four bars, two per system, the systems on one page.
std::unique_ptr<MVScore> MVScoreSceneTestScore()
{
    // With these numbers bars 0 and 1 belong to system 0 and bars 2 and 3 to system 1, which the
    // tests below rely on when they pick bars by index.
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard(), mvtest::Standard()}).Bars(4).Systems(2).Build();
    MVScoreSceneTestPages(*score, 1);
    return score;
}

// Null when the link has no entry for this root, so a test can tell a node that is absent from one
// that is merely misplaced.
MVSceneNode* NodeOf(const MVNodeLink& link, const MVSceneNode* root)
{
    const MVNodeLink::Item* item = link.Find(root);
    return item ? item->GetNode() : nullptr;
}

// The node that the entry records as the parent. Tests compare it with the real child list as
// well, since the two are kept separately and could disagree.
MVSceneNode* ContainerOf(const MVNodeLink& link, const MVSceneNode* root)
{
    const MVNodeLink::Item* item = link.Find(root);
    return item ? item->GetContainer() : nullptr;
}

// Looks at direct children only; a grandchild does not count. A null child gives false because the
// walk stops at the end of the list before comparing, so a node that was not built fails the
// expectation and does not crash the test.
bool IsChildOf(const LSceneNode* child, const LSceneNode* parent)
{
    if (!parent)
        return false;
    for (const LSceneNode* c = parent->GetFirstChild(); c; c = c->GetNextSibling())
        if (c == child)
            return true;
    return false;
}

struct Position {
    float x, y;
};

// Positions are in the coordinates of the root, not relative to the parent: a cell below a bar
// below a system still reports its place in the whole scene. A missing node gives -1e9 for both
// values, which no expected position comes near.
Position PositionOf(const MVNodeLink& link, const MVSceneNode* root)
{
    const MVSceneNode* node = NodeOf(link, root);
    return node ? Position{node->GetPositionX(), node->GetPositionY()} : Position{-1e9f, -1e9f};
}

// A selectable 5 x 5 square that logs its id when drawn.
struct MVScoreSceneTestMark : MVPickable {
    explicit MVScoreSceneTestMark(float markId) : id(markId) {}
    LBoundingBox2T<float> GetBoundingRect() override { return {0, 0, 5, 5}; }
    MVPickableType GetPickableType() override { return kMVPickableTypeNoteHead; }
    void EvDraw(MVPainter& painter, const LMatrix<float>&) override
    {
        // The id is passed as the left edge, so the record itself names the mark: id 2 becomes
        // "FillRect #abcdefff 2 0 5 5". The colour channels are 16 bits wide and the record shows
        // their high bytes, 0xab00 as ab.
        painter.FillRect(LGuiColorAlpha{0xab00, 0xcd00, 0xef00, 255}, id, 0, 5, 5);
    }
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override
    {
        // Tests the box after the matrix has been applied, with the edges included, so a point
        // exactly on the border counts as a hit.
        const LBoundingBox2T<float> b = MVTransformCorners(matrix, GetBoundingRect());
        return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom ? this : nullptr;
    }
    float id;
};

} // namespace

TEST(MVScoreScene, ContainersHoldTheirContents)
{
    auto score = MVScoreSceneTestScore();
    for (uint32_t b = 0; b < score->barCount; ++b) {
        score->bars[b]->showMeasureNumber = false;
        score->bars[b]->layoutBreak = 0;
    }
    // After the loop has switched both optional parts off, bar 1 is the one bar that should get a
    // measure number and a layout control; the counts below are 1 for it and 0 for the others.
    score->bars[1]->showMeasureNumber = true;
    score->bars[1]->layoutBreak = 1;
    MVRootSceneNode root;
    score->UpdateScene(&root);

    MVSceneNode* page = NodeOf(score->pages[0]->link, &root);
    ASSERT_NE(dynamic_cast<MVPageNode*>(page), nullptr);
    EXPECT_EQ(ContainerOf(score->pages[0]->link, &root), &root);
    EXPECT_TRUE(IsChildOf(page, &root));
    // The cast of the title gives the braced list a single element type, which the range loop
    // needs to deduce it.
    for (MVText* text : {static_cast<MVText*>(&score->title), &score->composerText, &score->lyricistText,
                         &score->copyrightText}) {
        EXPECT_NE(dynamic_cast<MVTextNode*>(NodeOf(text->link, &root)), nullptr);
        EXPECT_TRUE(IsChildOf(NodeOf(text->link, &root), page));
    }
    for (uint32_t j = 0; j < score->systemCount; ++j) {
        EXPECT_NE(dynamic_cast<MVSystemNode*>(NodeOf(score->systems[j]->link, &root)), nullptr);
        EXPECT_TRUE(IsChildOf(NodeOf(score->systems[j]->link, &root), page));
    }
    for (uint32_t b = 0; b < score->barCount; ++b) {
        const MVBar* bar = score->bars[b];
        MVSceneNode* system = NodeOf(bar->system->link, &root);
        MVSceneNode* own = NodeOf(bar->links[MVBar::kLinkOwn], &root);
        EXPECT_TRUE(IsChildOf(own, system)) << b;
        for (uint32_t s = 0; s < score->staveCount; ++s) {
            EXPECT_NE(dynamic_cast<MVRootSceneNode*>(NodeOf(bar->cells[s]->link, &root)), nullptr);
            EXPECT_TRUE(IsChildOf(NodeOf(bar->cells[s]->link, &root), own)) << b << "," << s;
        }
        // GetCount is the number of roots the link has a node for. With one root it is 1 or 0, so
        // a duplicate node for the same root would show up here too.
        EXPECT_EQ(bar->links[MVBar::kLinkMeasureNumber].GetCount(), b == 1 ? 1u : 0u);
        EXPECT_EQ(bar->links[MVBar::kLinkLayoutControl].GetCount(), b == 1 ? 1u : 0u);
    }
    const MVBar* bar = score->bars[1];
    EXPECT_NE(dynamic_cast<MVMeasureNumberNode*>(NodeOf(bar->links[MVBar::kLinkMeasureNumber], &root)), nullptr);
    EXPECT_TRUE(IsChildOf(NodeOf(bar->links[MVBar::kLinkMeasureNumber], &root), NodeOf(bar->links[MVBar::kLinkOwn], &root)));
    EXPECT_NE(dynamic_cast<MVLayoutControlNode*>(NodeOf(bar->links[MVBar::kLinkLayoutControl], &root)), nullptr);
    // The layout control hangs under the system, while the measure number hangs under the bar's
    // own node. Code that moves or removes a bar's node therefore has to treat the control
    // separately.
    EXPECT_TRUE(IsChildOf(NodeOf(bar->links[MVBar::kLinkLayoutControl], &root), NodeOf(bar->system->link, &root)));

    // Every entry was refreshed once and is clean.
    EXPECT_FALSE(score->pages[0]->link.IsDirty());
    EXPECT_FALSE(score->systems[1]->link.IsDirty());
    EXPECT_FALSE(score->bars[3]->links[MVBar::kLinkOwn].IsDirty());
    EXPECT_FALSE(score->GetCell(3, 1)->link.IsDirty());

    // A hidden part's cells get no nodes.
    score->GetPart(0)->visible = false;
    // A fresh root is used so that the lookup shows what a first pass builds with the part hidden,
    // without nodes left from the earlier pass. The bar's own node does not depend on the
    // visibility of the part and is still made.
    MVRootSceneNode other;
    score->UpdateScene(&other);
    EXPECT_EQ(score->GetCell(0, 0)->link.Find(&other), nullptr);
    EXPECT_NE(score->bars[0]->links[MVBar::kLinkOwn].Find(&other), nullptr);
}

TEST(MVScoreScene, PositionsStartFromThePageOffset)
{
    // The alignment is kept as an int so that 7, which is neither of the two named arrangements,
    // can be tried; it shifts nothing and the pages lie on one another at the origin.
    const struct {
        int alignment;
        float x, y;
    } cases[] = {
        {MVPageAlignmentVertical, 0, 599.94f},     // A4, index 2: 2 x 297 x 1.01
        {MVPageAlignmentHorizontal, 424.2f, 0},   // 2 x 210 x 1.01
        {7, 0, 0},
    };
    for (const auto& c : cases) {
        auto score = MVScoreSceneTestScore();
        // System 1, the one examined, goes on page 2, so a page offset counted once instead of
        // twice, or taken from the system's index, gives a wrong number. Page 1 stays without
        // systems.
        MVScoreSceneTestPages(*score, 3, {0, 2});
        score->pageAlignment = static_cast<MVPageAlignmentType>(c.alignment);
        MVSystem* system = score->systems[1];
        system->top = 40;
        // Bar 3 is the second bar of system 1 and so depends on the offset of page 2. Its cell,
        // number and control are all checked against the same offset.
        MVBar* bar = score->bars[3];
        bar->systemX = 2.5f;
        bar->layoutBreak = 2;
        bar->showMeasureNumber = true;
        bar->measureNumberX = 0.5f;
        bar->measureNumberY = -0.25f;
        MVCell* cell = bar->cells[1];
        cell->pageX = 30;
        cell->pageY = 70;
        MVRootSceneNode root;
        score->UpdateScene(&root);

        SCOPED_TRACE(c.alignment);
        const Position page = PositionOf(score->pages[2]->link, &root);
        EXPECT_FLOAT_EQ(page.x, c.x);
        EXPECT_FLOAT_EQ(page.y, c.y);
        const Position first = PositionOf(score->pages[0]->link, &root);
        EXPECT_FLOAT_EQ(first.x, 0);
        EXPECT_FLOAT_EQ(first.y, 0);

        // Two units meet here. The system's top and the cell's pageX and pageY are added as they
        // are, while systemX and the measure number's offsets are in stave heights and are
        // multiplied by u.
        const float u = score->staveHeight;
        const float left = system->ComputeLeft();
        const Position s = PositionOf(system->link, &root);
        EXPECT_FLOAT_EQ(s.x, c.x + left);
        EXPECT_FLOAT_EQ(s.y, c.y + 40);
        const Position b = PositionOf(bar->links[MVBar::kLinkOwn], &root);
        EXPECT_FLOAT_EQ(b.x, c.x + left + 2.5f * u);
        EXPECT_FLOAT_EQ(b.y, c.y + 40);
        const Position control = PositionOf(bar->links[MVBar::kLinkLayoutControl], &root);
        EXPECT_FLOAT_EQ(control.x, b.x);
        EXPECT_FLOAT_EQ(control.y, b.y);
        const Position number = PositionOf(bar->links[MVBar::kLinkMeasureNumber], &root);
        const float t = system->GetTopStaveSpacing();
        EXPECT_FLOAT_EQ(number.x, b.x + 0.5f * u);
        // The number stands above the top stave: down by the space over that stave, up by the font
        // size and a gap of 0.25, then moved by measureNumberY, all in stave heights. With a space
        // of 3 and a font size of 1 that is 3 - 1.25 - 0.25 = 1.5 stave heights below the bar's
        // top.
        EXPECT_FLOAT_EQ(number.y, b.y + (t - (score->measureNumberFont.size + 0.25f)) * u - 0.25f * u);
        // The cell takes its place from pageX and pageY plus the page offset; the bar's systemX
        // has no part in it. In the horizontal case that is 424.2 + 30 = 454.2.
        const Position cellAt = PositionOf(cell->link, &root);
        EXPECT_FLOAT_EQ(cellAt.x, c.x + 30);
        EXPECT_FLOAT_EQ(cellAt.y, c.y + 70);
    }
}

TEST(MVScoreScene, TextsNeedAPageAndMakeRoomForATitle)
{
    // The middle height lies below the 0.0001 limit and has to behave like no title at all; 9 is
    // an ordinary title.
    for (const float titleHeight : {0.0f, 0.00005f, 9.0f}) {
        auto score = MVScoreSceneTestScore();
        score->title.width = 80;
        score->title.height = titleHeight;
        score->composerText.width = 40;
        score->composerText.height = 5;
        score->lyricistText.width = 30;
        score->lyricistText.height = 5;
        score->copyrightText.width = 60;
        score->copyrightText.height = 4;
        MVRootSceneNode root;
        score->UpdateScene(&root);

        SCOPED_TRACE(titleHeight);
        const float spacing = score->titleSpacing;
        // The space the title takes from the lines beneath it: its height plus 1, so 9 gives 10,
        // while 0 and 0.00005 give 0. The composer and the lyricist are both moved down by it, the
        // title itself is not.
        const float below = titleHeight >= 0.0001f ? titleHeight + 1 : 0;
        const Position title = PositionOf(score->title.link, &root);
        EXPECT_FLOAT_EQ(title.x, (210 - 80) / 2.0f);
        EXPECT_FLOAT_EQ(title.y, spacing);
        const Position composer = PositionOf(score->composerText.link, &root);
        EXPECT_FLOAT_EQ(composer.x, 210 - (40 + score->systemRightOffset));
        EXPECT_FLOAT_EQ(composer.y, spacing + below);
        const Position lyricist = PositionOf(score->lyricistText.link, &root);
        EXPECT_FLOAT_EQ(lyricist.x, score->systemLeftOffset);
        EXPECT_FLOAT_EQ(lyricist.y, spacing + below);
        const Position copyright = PositionOf(score->copyrightText.link, &root);
        EXPECT_FLOAT_EQ(copyright.x, (210 - 60) / 2.0f);
        EXPECT_FLOAT_EQ(copyright.y, 297 - (4 + 12.7f));
        // Bounds are in the node's own coordinates and start at 0, 0; the position is not included
        // in them.
        EXPECT_EQ(NodeOf(score->composerText.link, &root)->GetBoundingRect(), (LBoundingBox2T<float>{0, 0, 40, 5}));
    }

    // No page: no text nodes, and those there were go.
    auto score = MVScoreSceneTestScore();
    MVRootSceneNode root;
    score->UpdateScene(&root);
    ASSERT_EQ(score->title.link.GetCount(), 1u);
    // The page object stays in the pool and only the count in use drops, so the texts must go by
    // the count and not by whether a page object exists.
    score->pageCount = 0;
    score->UpdateScene(&root);
    for (MVText* text : {static_cast<MVText*>(&score->title), &score->composerText, &score->lyricistText,
                         &score->copyrightText})
        EXPECT_TRUE(text->link.IsEmpty());
}

TEST(MVScoreScene, OnlyDirtyEntriesAreRefreshed)
{
    auto score = MVScoreSceneTestScore();
    MVRootSceneNode root;
    score->UpdateScene(&root);
    const float u = score->staveHeight;
    const float left = score->systems[0]->ComputeLeft();
    MVSceneNode* bar0 = NodeOf(score->bars[0]->links[MVBar::kLinkOwn], &root);
    // Taken before the model is changed, because the later checks compare with where the cells
    // were first placed.
    const float cell0 = PositionOf(score->GetCell(0, 0)->link, &root).x;
    const float cell2 = PositionOf(score->GetCell(2, 0)->link, &root).x;
    const float systemTop = PositionOf(score->systems[0]->link, &root).y;

    // Moved in the model only: the clean nodes stay where they were.
    for (MVBar* bar : {score->bars[0], score->bars[2]}) {
        bar->systemX = 3;
        bar->cells[0]->pageX = 50;
    }
    score->systems[0]->top = 25;
    // Nothing has been marked, so this pass must leave the moved bars and cells where the first
    // pass put them. Writing to the model is not enough to move a node.
    score->UpdateScene(&root);
    EXPECT_FLOAT_EQ(PositionOf(score->bars[0]->links[MVBar::kLinkOwn], &root).x, left);
    EXPECT_FLOAT_EQ(PositionOf(score->GetCell(0, 0)->link, &root).x, cell0);

    // A dirty bar refreshes itself and its cells, nothing else; the node
    // itself is kept.
    score->bars[0]->links[MVBar::kLinkOwn].Dirty();
    score->UpdateScene(&root);
    EXPECT_EQ(NodeOf(score->bars[0]->links[MVBar::kLinkOwn], &root), bar0);
    EXPECT_FLOAT_EQ(PositionOf(score->bars[0]->links[MVBar::kLinkOwn], &root).x, left + 3 * u);
    // The bar reads the new top of 25 from the model and not from the system's node. Until the
    // system is refreshed as well, the two nodes therefore show different tops.
    EXPECT_FLOAT_EQ(PositionOf(score->bars[0]->links[MVBar::kLinkOwn], &root).y, 25);
    EXPECT_FLOAT_EQ(PositionOf(score->GetCell(0, 0)->link, &root).x, 50);
    EXPECT_FLOAT_EQ(PositionOf(score->systems[0]->link, &root).y, systemTop) << "the system was clean";
    // A Dirty outside a layout walks every bar: a clean bar whose place in
    // the model moved is carried there as a piece, its cell with it, not
    // refreshed (the cell keeps its place relative to the bar).
    EXPECT_FLOAT_EQ(PositionOf(score->bars[2]->links[MVBar::kLinkOwn], &root).x, left + 3 * u);
    // The cell's pageX of 50 is not used here: the cell is still clean and only travels with its
    // bar, by the same 3 stave heights. The 50 takes effect further down, once the cell itself is
    // dirty.
    EXPECT_FLOAT_EQ(PositionOf(score->GetCell(2, 0)->link, &root).x, cell2 + 3 * u);

    // A dirty page reaches everything on it.
    score->pages[0]->link.Dirty();
    // The marks are passed down by Dirty itself, before any update has run: from the page to its
    // cells and to the texts.
    EXPECT_TRUE(score->GetCell(2, 0)->link.IsDirty());
    EXPECT_TRUE(score->title.link.IsDirty());
    score->UpdateScene(&root);
    EXPECT_FLOAT_EQ(PositionOf(score->systems[0]->link, &root).y, 25);
    EXPECT_FLOAT_EQ(PositionOf(score->bars[2]->links[MVBar::kLinkOwn], &root).x, left + 3 * u);
    EXPECT_FLOAT_EQ(PositionOf(score->GetCell(2, 0)->link, &root).x, 50);
}

TEST(MVScoreScene, ASecondRootGetsItsOwnNodesAndDetachingEmptiesBoth)
{
    auto score = MVScoreSceneTestScore();
    score->bars[2]->showMeasureNumber = true;
    // Both roots are fed from one model, so each link ends up with two entries that are looked up,
    // marked and refreshed separately.
    MVRootSceneNode editor, preview;
    score->UpdateScene(&editor);
    score->UpdateScene(&preview);
    MVBar* bar = score->bars[2];
    for (const MVNodeLink* link : {&score->pages[0]->link, &score->systems[1]->link, &bar->links[MVBar::kLinkOwn],
                                   &bar->links[MVBar::kLinkMeasureNumber], &bar->cells[1]->link})
        EXPECT_EQ(link->GetCount(), 2u);
    EXPECT_NE(NodeOf(bar->cells[1]->link, &editor), NodeOf(bar->cells[1]->link, &preview));

    // The preview's pass leaves the editor's nodes alone.
    MVSceneNode* editorCell = NodeOf(bar->cells[1]->link, &editor);
    // Kept because pageX belongs to the model and is shared. Only the state of the editor's entry
    // keeps its node where it was after the value changes.
    const float editorX = editorCell->GetPositionX();
    bar->cells[1]->pageX = 12;
    // Marks the preview's entry alone and leaves the editor's clean. MarkSceneChanged then reports
    // the change before the update, since the flag was set directly on the entry.
    bar->cells[1]->link.Find(&preview)->SetDirty(true);
    bar->MarkSceneChanged();
    score->UpdateScene(&preview);
    EXPECT_FLOAT_EQ(PositionOf(bar->cells[1]->link, &preview).x, 12);
    EXPECT_FLOAT_EQ(editorCell->GetPositionX(), editorX);

    bar->DetachFromScene();
    for (const MVNodeLink* link : {&bar->links[MVBar::kLinkOwn], &bar->links[MVBar::kLinkMeasureNumber],
                                   &bar->cells[0]->link, &bar->cells[1]->link})
        EXPECT_TRUE(link->IsEmpty());
    // Detaching works on one bar across both roots. Its neighbour in the same system keeps its two
    // nodes.
    EXPECT_EQ(score->bars[3]->links[MVBar::kLinkOwn].GetCount(), 2u);

    // The next pass rebuilds the bar in both scenes.
    score->UpdateScene(&editor);
    score->UpdateScene(&preview);
    EXPECT_EQ(bar->links[MVBar::kLinkOwn].GetCount(), 2u);
    EXPECT_EQ(bar->cells[1]->link.GetCount(), 2u);
    // The editor's cell was built anew and so reads the current pageX of 12, the value it had not
    // picked up while its old node was kept.
    EXPECT_FLOAT_EQ(PositionOf(bar->cells[1]->link, &editor).x, 12);
}

TEST(MVScoreScene, OptionalNodesGoWhenTheirFlagIsOff)
{
    auto score = MVScoreSceneTestScore();
    MVBar* bar = score->bars[0];
    bar->showMeasureNumber = true;
    bar->layoutBreak = 3;
    // Offsets that differ from 0 are set so that the later check for 0 proves they were cleared.
    // Switching the number off loses its manual offset; switching it on again does not bring it
    // back.
    bar->measureNumberX = 1;
    bar->measureNumberY = 2;
    MVRootSceneNode root;
    score->UpdateScene(&root);
    ASSERT_FALSE(bar->links[MVBar::kLinkMeasureNumber].IsEmpty());
    ASSERT_FALSE(bar->links[MVBar::kLinkLayoutControl].IsEmpty());

    bar->showMeasureNumber = false;
    bar->layoutBreak = 0;
    bar->MarkSceneChanged();
    score->UpdateScene(&root);
    EXPECT_TRUE(bar->links[MVBar::kLinkMeasureNumber].IsEmpty());
    EXPECT_TRUE(bar->links[MVBar::kLinkLayoutControl].IsEmpty());
    EXPECT_EQ(bar->measureNumberX, 0);
    EXPECT_EQ(bar->measureNumberY, 0);
    // New nodes are put in front of their siblings, so the stave visited last, stave 1, is the
    // first child. A leftover measure number would change what stands here or be caught by the
    // empty link above.
    EXPECT_EQ(NodeOf(bar->links[MVBar::kLinkOwn], &root)->GetFirstChild(), NodeOf(bar->cells[1]->link, &root))
        << "only the cells are left below the bar";
}

TEST(MVScoreScene, ASystemMovesUnderItsPageOnceThePageHasANode)
{
    auto score = MVScoreSceneTestScore();
    score->pageCount = 0; // the page is in the pool but not in use
    MVRootSceneNode root;
    score->UpdateScene(&root);
    // Without a node for its page the system falls back to the root as its container, so it is
    // still shown.
    EXPECT_EQ(ContainerOf(score->systems[0]->link, &root), &root);
    EXPECT_TRUE(score->title.link.IsEmpty());

    score->pageCount = 1;
    // Only system 0 is marked. Its node is moved from the root to the new page node in this pass,
    // and the check that it is no longer a child of the root makes sure it is not listed twice.
    score->systems[0]->link.Dirty();
    score->UpdateScene(&root);
    MVSceneNode* page = NodeOf(score->pages[0]->link, &root);
    EXPECT_EQ(ContainerOf(score->systems[0]->link, &root), page);
    EXPECT_TRUE(IsChildOf(NodeOf(score->systems[0]->link, &root), page));
    EXPECT_FALSE(IsChildOf(NodeOf(score->systems[0]->link, &root), &root));
    EXPECT_EQ(ContainerOf(score->systems[1]->link, &root), &root) << "clean: stays until dirtied";
}

TEST(MVScoreScene, BrokenModelsNeverOverrun)
{
    // Each entry damages one field through a lambda without captures, which converts to the plain
    // function pointer. The damage is done after building and before the first update, so the
    // whole pass runs on the broken model.
    const struct {
        const char* name;
        void (*breakIt)(MVScore&);
    } cases[] = {
        {"line count 0", [](MVScore& s) { s.staves[0]->lineCount = 0; }},
        {"line count huge", [](MVScore& s) { s.staves[1]->lineCount = 1u << 30; }},
        {"staff type out of range", [](MVScore& s) { s.staves[0]->staffType = static_cast<MVStaffType>(99); }},
        {"fewer cells than staves", [](MVScore& s) { s.bars[1]->cellCount = 1; }},
        {"no cells", [](MVScore& s) { s.bars[2]->cellCount = 0; }},
        {"short per-stave arrays", [](MVScore& s) {
             MVSystem* system = s.systems[0];
             // The count is lowered together with the three arrays, so it still tells their true
             // length. The score has two staves, which leaves stave 1 without an entry in any of
             // them.
             system->perStaveCount = 1;
             system->staveSpacing.SetArrayCapacity(1)[0] = 3;
             system->extraSpacingMM.SetArrayCapacity(1)[0] = 0;
             system->hidden.SetArrayCapacity(1)[0] = false;
         }},
        {"no per-stave arrays", [](MVScore& s) {
             s.systems[1]->perStaveCount = 0;
             s.systems[1]->staveSpacing.Free();
             s.systems[1]->extraSpacingMM.Free();
             s.systems[1]->hidden.Free();
         }},
        {"page index past the pool", [](MVScore& s) { s.pages[0]->index = 5; }},
        {"page index unset", [](MVScore& s) { s.pages[0]->index = kMVIndexNone; }},
        {"page count past the pool", [](MVScore& s) { s.pageCount = 9; }},
        {"system count past the pool", [](MVScore& s) { s.systemCount = 9; }},
        {"system without page", [](MVScore& s) { s.systems[1]->page = nullptr; }},
        {"bar without system", [](MVScore& s) { s.bars[3]->system = nullptr; }},
        {"cell without stave", [](MVScore& s) { s.bars[0]->cells[1]->stave = nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto score = MVScoreSceneTestScore();
        // One bar from either system, so the code for numbers and layout controls also runs
        // against a broken system, page or cell.
        for (MVBar* bar : {score->bars[0], score->bars[3]}) {
            bar->showMeasureNumber = true;
            bar->layoutBreak = 1;
        }
        c.breakIt(*score);
        MVRootSceneNode root;
        score->UpdateScene(&root);
        // The first pass builds the nodes; marking the page sends the second pass through the
        // refresh of existing nodes, with the model still broken.
        score->pages[0]->link.Dirty();
        score->UpdateScene(&root);
        // Bounds come before the drawing, and the clip box reaches a million units each way so
        // that the nodes' own drawing code is really entered and not clipped off.
        root.UpdateHierarchyBounds();
        testsupport::RecordingPainter painter;
        root.Draw(painter, LMatrix<float>(), {-1e6f, -1e6f, 1e6f, 1e6f});
        // Whatever is shown sits on the first page's place.
        const Position page = PositionOf(score->pages[0]->link, &root);
        EXPECT_FLOAT_EQ(page.x, 0);
        EXPECT_FLOAT_EQ(page.y, 0);
        // The counts go back to the true sizes of the pools before the score is destroyed at the
        // end of the loop body. The root was declared later and is destroyed before the score.
        score->bars[1]->cellCount = 2;
        score->bars[2]->cellCount = 2;
        score->pageCount = 1;
        score->systemCount = 2;
    }

    // Objects whose parents are missing get no nodes.
    auto score = MVScoreSceneTestScore();
    score->bars[3]->system = nullptr;
    score->systems[1]->page = nullptr;
    score->bars[0]->cells[1]->stave = nullptr;
    MVRootSceneNode root;
    score->UpdateScene(&root);
    EXPECT_TRUE(score->bars[3]->links[MVBar::kLinkOwn].IsEmpty());
    EXPECT_TRUE(score->systems[1]->link.IsEmpty());
    EXPECT_TRUE(score->bars[0]->cells[1]->link.IsEmpty());
    // Bar 2 belongs to system 1, which has no page here and therefore no node. A missing node only
    // changes the bar's container; bar 3 above, with no system pointer at all, gets nothing.
    EXPECT_EQ(ContainerOf(score->bars[2]->links[MVBar::kLinkOwn], &root), &root)
        << "a system without a node: the bar hangs under the root";
    // The pointers are put back so that the last update differs from a normal one in its null root
    // only.
    score->bars[3]->system = score->systems[1];
    score->systems[1]->page = score->pages[0];
    score->bars[0]->cells[1]->stave = score->staves[1];

    // A null root builds nothing.
    score->UpdateScene(nullptr);
    // Still the single entry of the earlier root: the null root neither adds an entry nor removes
    // one.
    EXPECT_EQ(score->pages[0]->link.GetCount(), 1u);
}

TEST(MVScoreScene, AScoreDestroyedBeforeItsSceneLeavesNoEntry)
{
    // Declared outside the inner block so that it outlives the first score. It is used again at
    // the end, which shows that the departed score left it in working order.
    MVRootSceneNode root;
    {
        auto score = MVScoreSceneTestScore();
        score->bars[0]->showMeasureNumber = true;
        score->UpdateScene(&root);
        ASSERT_NE(root.GetFirstChild(), nullptr);
    }
    EXPECT_EQ(root.GetFirstChild(), nullptr) << "the links took their nodes along";

    // And the other way round: the scene goes first.
    auto score = MVScoreSceneTestScore();
    {
        // The scene ends before the score, so the links have to lose their entries when a root
        // goes. Otherwise the next lookup or update would reach a deleted node.
        MVRootSceneNode scene;
        score->UpdateScene(&scene);
    }
    EXPECT_TRUE(score->pages[0]->link.IsEmpty());
    EXPECT_TRUE(score->GetCell(3, 1)->link.IsEmpty());
    score->UpdateScene(&root);
    EXPECT_EQ(score->GetCell(3, 1)->link.GetCount(), 1u);
}

TEST(MVScoreScene, TheObjectVisitedFirstLiesOnTopAtEveryLevel)
{
    // All cells at the same place, each of three holding a mark: nodes go
    // to the bottom of their container, so the earlier bar and, within it,
    // the earlier stave are drawn last and picked first.
    auto score = MVScoreSceneTestScore();
    for (uint32_t b = 0; b < score->barCount; ++b)
        for (MVCell* cell : {score->bars[b]->cells[0], score->bars[b]->cells[1]}) {
            // With the same place for every cell, position cannot decide what is drawn or picked
            // first; only the order in the tree is left.
            cell->pageX = 100;
            cell->pageY = 150;
        }
    MVRootSceneNode root;
    score->UpdateScene(&root);
    // Declared after the root, so the links go before it at the end of the test. The plain
    // pointers in nodes serve only to name the marks in the comparisons.
    MVNodeLink marks[3];
    // Listed from bottom to top: bar 1, then stave 1 of bar 0, then stave 0 of bar 0. If the rule
    // holds, the marks are drawn in index order and mark 2 is picked first.
    const MVCell* cells[3] = {score->GetCell(1, 0), score->GetCell(0, 1), score->GetCell(0, 0)};
    MVScoreSceneTestMark* nodes[3];
    for (int i = 0; i < 3; ++i) {
        nodes[i] = new MVScoreSceneTestMark(static_cast<float>(i));
        ASSERT_NE(marks[i].Attach(nodes[i], &root, NodeOf(cells[i]->link, &root), true), nullptr);
        nodes[i]->SetPositionAbsolute(100, 150);
    }
    root.UpdateHierarchyBounds();

    testsupport::RecordingPainter painter;
    root.Draw(painter, LMatrix<float>(), {101, 151, 102, 152});
    EXPECT_EQ(painter.With("FillRect #abcdefff"),
              (std::vector<std::string>{"FillRect #abcdefff 0 0 5 5", "FillRect #abcdefff 1 0 5 5",
                                        "FillRect #abcdefff 2 0 5 5"}));
    // The point lies inside all three squares, which reach from 100, 150 to 105, 155, so the
    // answer depends on their order alone.
    EXPECT_EQ(root.IntersectPoint(102, 152, LMatrix<float>()), nodes[2]);
    // Takes the top mark out of the scene, and the bounds are rebuilt before the next pick.
    // nodes[2] is not used after this.
    marks[2].Clear();
    root.UpdateHierarchyBounds();
    EXPECT_EQ(root.IntersectPoint(102, 152, LMatrix<float>()), nodes[1]) << "the earlier bar beats the later";

    // A clip that misses the cells draws none of the marks.
    testsupport::RecordingPainter away;
    // The marks end at y 155 and the clip begins at 250, so they must be skipped by their bounds
    // before their drawing code runs.
    root.Draw(away, LMatrix<float>(), {101, 250, 102, 260});
    EXPECT_TRUE(away.With("FillRect #abcdefff").empty());
}
