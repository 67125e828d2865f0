/*
 * Builds small trees of rectangle marks and checks what the scene nodes work out from them: cached
 * subtree bounds, drawing culled by a clip, hit tests by point and rectangle, and state colours.
 * Nodes are placed in absolute coordinates, while own rectangles and hierarchy bounds are relative
 * to the node. Drawing and point hits go through the cached bounds, so a test first changes the
 * tree, then calls UpdateHierarchyBounds on the root, and only then draws or picks. Expected
 * bounds come from hand-worked numbers or from a second, independent union of the same nodes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/editor/MVNodeEvents.h"
#include "app/scene/MVPickable.h"
#include "app/scene/MVSceneNode.h"
#include "tests/support/RecordingPainter.h"

namespace {

// A selectable node with a fixed own rectangle: drawn as that rectangle in
// its colour, hit inside it.
struct MVSceneNodeTestMark : MVPickable {
    explicit MVSceneNodeTestMark(LBoundingBox2T<float> r) : rect(r) {}
    // Reads the field afresh, so a test resizes a mark by assigning rect. The bounds cached above
    // it don't follow until Update and UpdateHierarchyBounds have run.
    LBoundingBox2T<float> GetBoundingRect() override { return rect; }
    MVPickableType GetPickableType() override { return kMVPickableTypeNoteHead; }
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override
    {
        painter.TransformReset(matrix);
        const LGuiColor c = GetColor();
        painter.FillRect(LGuiColorAlpha{c.red, c.green, c.blue, 255}, rect.left, rect.top, rect.GetWidth(),
                         rect.GetHeight());
    }
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override
    {
        // The hit test works on the box around the transformed corners, so left stays below right
        // even when the matrix mirrors. Edges count as inside, and a NaN coordinate fails the
        // comparisons and gives null.
        const LBoundingBox2T<float> b = MVTransformCorners(matrix, rect);
        return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom ? this : nullptr;
    }
    LBoundingBox2T<float> rect;
};

// root (0, 0) > system (10, 0) > marks a at (10, 0) and b at (14, 0), each
// 0..5 x 0..5 in own coordinates.
struct MVSceneNodeTestScene {
    MVSceneNodeTestScene()
    {
        root.AddNodeTop(system);
        system->SetPositionAbsolute(10, 0);
        system->AddNodeTop(a);
        system->AddNodeTop(b);
        // Local positions are offsets from the parent's absolute one, so system has to be placed
        // first: 4 under a parent at 10 puts b at 14.
        system->SetChildLocalPosition(a, 0, 0);
        system->SetChildLocalPosition(b, 4, 0);
        // Comes last so that the caches hold the finished layout; without it the scene would
        // neither draw nor be hit.
        root.UpdateHierarchyBounds();
    }
    MVRootSceneNode root;
    // These nodes are created by member initialisers, which run before the constructor body that
    // links them into the tree.
    MVSceneNode* system = new MVSceneNode;
    MVSceneNodeTestMark* a = new MVSceneNodeTestMark({0, 0, 5, 5});
    MVSceneNodeTestMark* b = new MVSceneNodeTestMark({0, 0, 5, 5});
};

TEST(MVSceneNode, HierarchyBoundsUniteTheSubtreeInOwnCoordinates)
{
    MVSceneNodeTestScene s;
    EXPECT_EQ(s.root.GetBoundingRect(), (LBoundingBox2T<float>{0, 0, 0, 0}));
    // a spans 10..15 and b 14..19. The root's own rectangle is empty; had it counted as a point at
    // the origin, left would be 0 and not 10.
    EXPECT_EQ(s.root.GetHierarchyBounds(), (LBoundingBox2T<float>{10, 0, 19, 5}));
    EXPECT_EQ(s.system->GetHierarchyBounds(), (LBoundingBox2T<float>{0, 0, 9, 5}));
    // Empty own rectangles add nothing; a stored root rectangle does.
    s.a->rect = {3, 3, 3, 9};
    s.root.SetBoundingRect({-2, -1, 1, 1});
    s.root.UpdateHierarchyBounds();
    // a's rectangle now has no width, so the bottom is b's 5 and not a's 9; left and top come from
    // the root's own rectangle.
    EXPECT_EQ(s.root.GetHierarchyBounds(), (LBoundingBox2T<float>{-2, -1, 19, 5}));
}

// A root keeps its children's bounds beside them: after every change below
// it, its bounds are those a plain node over the same children works out.
TEST(MVSceneNode, ARootsKeptChildBoundsFollowEveryChange)
{
    MVRootSceneNode root;
    // Works out the expected bounds without the root's kept values: it remeasures each child
    // directly and joins the results to the root's own rectangle.
    auto fresh = [&root] {
        // The same union, from the children as they stand now.
        LBoundingBox2T<float> u = root.GetBoundingRect();
        for (LSceneNode* c = root.GetFirstChild(); c; c = c->GetNextSibling()) {
            MVSceneNode* n = MVSceneNode::From(c);
            n->UpdateHierarchyBounds();
            LBoundingBox2T<float> r = n->GetHierarchyBounds();
            // An empty child must not count as a point at its position. Once the first page's mark
            // is empty, the left edge has to move from 0 to 12, where the second page starts.
            if (r.IsEmpty())
                continue;
            // Moves the box from the child's coordinates into the root's by the difference of
            // their absolute positions.
            r = {r.left + n->GetPositionX() - root.GetPositionX(), r.top + n->GetPositionY() - root.GetPositionY(),
                 r.right + n->GetPositionX() - root.GetPositionX(),
                 r.bottom + n->GetPositionY() - root.GetPositionY()};
            // The first box that isn't empty replaces an empty union; joining it by minimum and
            // maximum would pull in the origin.
            if (u.IsEmpty()) {
                u = r;
                continue;
            }
            u = {std::fmin(u.left, r.left), std::fmin(u.top, r.top), std::fmax(u.right, r.right),
                 std::fmax(u.bottom, r.bottom)};
        }
        return u;
    };
    // Pages side by side, each holding one mark.
    std::vector<MVSceneNode*> pages;
    std::vector<MVSceneNodeTestMark*> marks;
    for (int i = 0; i < 4; ++i) {
        MVSceneNode* page = new MVSceneNode;
        MVSceneNodeTestMark* mark = new MVSceneNodeTestMark({0, 0, 10, 20});
        root.AddNodeTop(page);
        // Pages start 12 apart and marks are 10 wide, so the last spans 36..46, which gives the 46
        // expected below.
        page->SetPositionAbsolute(12.0f * i, 0);
        page->AddNodeTop(mark);
        page->SetChildLocalPosition(mark, 0, 0);
        pages.push_back(page);
        marks.push_back(mark);
    }
    root.UpdateHierarchyBounds();
    ASSERT_EQ(root.GetHierarchyBounds(), (LBoundingBox2T<float>{0, 0, 46, 20}));
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps run in order on one tree and build on each other, so moving or removing one
    // changes what the later ones test.
    const std::vector<Step> steps = {
        {"the last page's mark shrinks from the right edge",
         [&] { marks[3]->rect = {0, 0, 4, 20}, marks[3]->Update(); }},
        {"an inner mark grows past the bottom", [&] { marks[1]->rect = {0, 0, 10, 31}, marks[1]->Update(); }},
        {"it shrinks back, and the top one with it",
         [&] {
             // Mark 1 alone had pushed the bottom to 31, so it must fall back to 20; a union that
             // only ever grew would fail here. Two children change before a single refresh.
             marks[1]->rect = {0, 2, 10, 20}, marks[1]->Update();
             marks[0]->rect = {0, 1, 10, 20}, marks[0]->Update();
         }},
        {"the first mark goes empty", [&] { marks[0]->rect = {0, 0, 0, 0}, marks[0]->Update(); }},
        {"a page moves left of all", [&] { pages[2]->TranslateSubtree(-40, 3); }},
        {"a page is added at the top", [&] {
             // Update isn't called in this step: adding and placing the nodes must be enough for
             // the root to take them in.
             MVSceneNode* page = new MVSceneNode;
             root.AddNodeTop(page);
             page->SetPositionAbsolute(100, 100);
             MVSceneNodeTestMark* mark = new MVSceneNodeTestMark({0, 0, 1, 1});
             page->AddNodeTop(mark);
             page->SetChildLocalPosition(mark, 0, 0);
         }},
        {"a page is added at the bottom", [&] {
             MVSceneNode* page = new MVSceneNode;
             // Goes in at the other end of the child list, so the bounds kept for the other
             // children must still match their own child.
             root.AddNodeBottom(page);
             page->SetPositionAbsolute(-100, -50);
             MVSceneNodeTestMark* mark = new MVSceneNodeTestMark({0, 0, 1, 1});
             page->AddNodeTop(mark);
             page->SetChildLocalPosition(mark, 0, 0);
         }},
        {"the page moved left is taken away", [&] { root.DeleteNode(pages[2]); }},
        {"the root's own rectangle is given", [&] { root.SetBoundingRect({-500, 0, 1, 1}); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // Must come before fresh(), which remeasures the children itself.
        root.UpdateHierarchyBounds();
        EXPECT_EQ(root.GetHierarchyBounds(), fresh());
    }
}

TEST(MVSceneNode, ALoneChildsChangeTakenInMatchesAWalk)
{
    // A bar's node: two marks side by side and a number above them, which
    // changes alone while the node's cache is kept.
    struct Case {
        // The number starts at 0..3 by -3..0 over marks spanning 0..11 by 0..5, so the bar begins
        // as {0, -3, 11, 5}. Shrunk inside the marks, it leaves {0, 0, 11, 5}; moved to x 20, it
        // gives {0, -3, 23, 5}.
        const char* what;
        LBoundingBox2T<float> number;
        float x;
    };
    const Case cases[] = {
        {"it grows past every edge", {-1, -6, 9, 2}, 0},
        {"it shrinks inside the marks", {1, 1, 2, 2}, 0},
        {"it shrinks from the top edge it made", {0, -1, 3, 0}, 0},
        {"it moves right past the marks", {0, -3, 3, 0}, 20},
        {"it goes empty", {0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MVRootSceneNode root;
        MVSceneNode* system = new MVSceneNode;
        MVSceneNode* bar = new MVSceneNode;
        root.AddNodeTop(system);
        system->AddNodeTop(bar);
        MVSceneNodeTestMark* number = new MVSceneNodeTestMark({0, -3, 3, 0});
        for (float x : {0.0f, 6.0f}) {
            MVSceneNodeTestMark* mark = new MVSceneNodeTestMark({0, 0, 5, 5});
            bar->AddNodeTop(mark);
            bar->SetChildLocalPosition(mark, x, 0);
        }
        bar->AddNodeTop(number);
        // Fills the bar's cache, which the child change then adjusts.
        root.UpdateHierarchyBounds();
        // Has to be taken before the number is touched, and handed to EndChildChange once the new
        // rectangle and position are set.
        const MVSceneNode::ChildChange change = bar->BeginChildChange(*number);
        number->rect = c.number;
        number->SetPositionAbsolute(c.x, 0);
        number->Update();
        bar->EndChildChange(change);
        root.UpdateHierarchyBounds();
        // Both results are copied here, because the full walk below overwrites the cached ones.
        const LBoundingBox2T<float> kept = bar->GetHierarchyBounds();
        const LBoundingBox2T<float> top = root.GetHierarchyBounds();
        // The same bounds walked from scratch.
        bar->Update();
        root.UpdateHierarchyBounds();
        EXPECT_EQ(kept, bar->GetHierarchyBounds());
        EXPECT_EQ(top, root.GetHierarchyBounds());
    }
}

TEST(MVSceneNode, DrawingCullsByTheClipAndDrawsParentsBeforeChildren)
{
    MVSceneNodeTestScene s;
    // Selecting a gives it a colour of its own, so the records show which mark was drawn.
    s.a->SetState(kMVPickableStateSelected);
    LMatrix<float> scale;
    // On the target a spans 20..30 and b 28..38, both 0..10 high. A clip from x 39 or y 10.5
    // therefore misses everything, while one that ends at 20 still touches a.
    scale.Scale(2, 2);
    const struct {
        LBoundingBox2T<float> clip;
        std::vector<std::string> expected;
    } cases[] = {
        // Everything: a, then b, each at its offset scaled.
        {{0, 0, 100, 100},
         {"TransformReset 2 0 0 2 20 0", "FillRect #0078ffff 0 0 5 5", "TransformReset 2 0 0 2 28 0",
          "FillRect #000000ff 0 0 5 5"}},
        // Touching a's left edge only (a spans 20..30 on the target).
        {{0, 0, 20, 100}, {"TransformReset 2 0 0 2 20 0", "FillRect #0078ffff 0 0 5 5"}},
        // Just right of a: only b.
        {{31, 0, 32, 1}, {"TransformReset 2 0 0 2 28 0", "FillRect #000000ff 0 0 5 5"}},
        // Beyond the whole scene, and below it.
        {{39, 0, 50, 50}, {}},
        {{0, 10.5f, 100, 100}, {}},
    };
    for (const auto& c : cases) {
        // A new painter for each case, as records pile up; the whole list is compared, so order
        // counts too.
        testsupport::RecordingPainter painter;
        s.root.Draw(painter, scale, c.clip);
        EXPECT_EQ(painter.records, c.expected) << c.clip.left << "," << c.clip.top;
    }
}

TEST(MVSceneNode, StaleOrEmptyBoundsHideTheSubtree)
{
    MVSceneNodeTestScene s;
    // Moved out of the cached bounds without a refresh: not drawn, not hit.
    s.system->SetChildLocalPosition(s.b, 50, 0);
    testsupport::RecordingPainter painter;
    // b now spans 60..65, inside this clip, but the root's cached bounds still end at 19 and the
    // whole tree is skipped.
    s.root.Draw(painter, LMatrix<float>(), {55, 0, 70, 5});
    EXPECT_TRUE(painter.records.empty());
    EXPECT_EQ(s.root.IntersectPoint(62, 2, LMatrix<float>()), nullptr);
    s.root.UpdateHierarchyBounds();
    EXPECT_EQ(s.root.IntersectPoint(62, 2, LMatrix<float>()), s.b);

    // A tree that was never measured draws nothing.
    MVRootSceneNode fresh;
    fresh.AddNodeTop(new MVSceneNodeTestMark({0, 0, 1, 1}));
    // The mark lies inside the clip, so only the missing measurement keeps it from being drawn.
    fresh.Draw(painter, LMatrix<float>(), {-10, -10, 10, 10});
    EXPECT_TRUE(painter.records.empty());
    EXPECT_EQ(fresh.IntersectPoint(0.5f, 0.5f, LMatrix<float>()), nullptr);
}

TEST(MVSceneNode, IntersectPointPicksTheTopmostAndNeverAContainer)
{
    MVSceneNodeTestScene s;
    LMatrix<float> shifted;
    // Puts a at 110..115 and b at 114..119, both 100..105 high. The point (114, 105) lies in both,
    // and b wins as the later sibling.
    shifted.Translate(100, 100);
    const struct {
        float x, y;
        MVPickable* expected;
    } cases[] = {
        {111, 102, s.a}, {116, 102, s.b},  // overlap: the later sibling
        {114, 105, s.b}, {110, 100, s.a}, {119, 105, s.b}, // inclusive edges
        {109.9f, 102, nullptr}, {119.1f, 102, nullptr}, {NAN, 102, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.root.IntersectPoint(c.x, c.y, shifted), c.expected) << c.x << "," << c.y;
    // A mirroring matrix still finds the marks.
    LMatrix<float> mirror;
    // Negates x, so a covers -15..-10 and b -19..-14; -11 lies in a alone.
    mirror.m[0] = -1;
    EXPECT_EQ(s.root.IntersectPoint(-11, 2, mirror), s.a);
}

TEST(MVSceneNode, IntersectRectCountsTouchingEdges)
{
    MVSceneNodeTestScene s;
    const struct {
        LBoundingBox2T<float> rect;
        bool expected;
    } cases[] = {
        {{19, 0, 30, 5}, true},   // b spans 14..19 in scene coordinates
        {{5, 5, 14, 9}, true},    // corner to corner
        {{19.5f, 0, 30, 5}, false},
        {{0, 5.5f, 30, 9}, false},
        {{15, 1, 16, 2}, true},   // inside
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.b->IntersectSceneRect(c.rect), c.expected) << c.rect.left << "," << c.rect.top;
        LMatrix<float> m;
        // Takes b's own 0..5 to 14..19, its place in the scene, so both calls must agree.
        m.Translate(14, 0);
        EXPECT_EQ(s.b->IntersectRect(c.rect, m), c.expected);
    }
}

TEST(MVPickable, ColoursFollowTheState)
{
    MVSceneNodeTestMark mark({0, 0, 1, 1});
    MVSceneNode plain;
    EXPECT_EQ(plain.GetColor().red, 0);
    // Components are 16 bits wide, with the value in the high byte: 0x7800 is the 78 in the
    // drawing records above. State 7 is none of the named ones and falls back to black.
    const struct {
        MVPickableState state;
        uint16_t r, g, b;
    } cases[] = {{kMVPickableStateNormal, 0, 0, 0},
                 {kMVPickableStateFocused, 0xFF00, 0x9B00, 0},
                 {kMVPickableStateSelected, 0, 0x7800, 0xFF00},
                 {MVPickableState(7), 0, 0, 0}};
    for (const auto& c : cases) {
        mark.SetState(c.state);
        const LGuiColor colour = mark.GetColor();
        EXPECT_EQ(colour.red, c.r);
        EXPECT_EQ(colour.green, c.g);
        EXPECT_EQ(colour.blue, c.b);
    }
    // The mark overrides only its bounds, type, drawing and point test, so these are the answers a
    // pickable gives by default, even with a note head's type.
    EXPECT_FALSE(mark.CanSelect());
    EXPECT_EQ(MVNodeClickOperation(mark), nullptr);
    EXPECT_EQ(mark.GetBarIndex(), -1);
    EXPECT_EQ(mark.GetCell(), nullptr);
}

} // namespace
