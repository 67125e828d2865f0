#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "library/graphics/LSceneNode.h"
#include "mac/drawing/LPaintContext.h"

namespace {

// A node with a fixed own rectangle that logs drawing and destruction and
// answers hit tests inside that rectangle.
struct LSceneNodeTestProbe : LSceneNode {
    LSceneNodeTestProbe(std::string n, std::vector<std::string>* l, LBoundingBox2T<float> r = {})
        : name(std::move(n)), log(l), rect(r)
    {
    }
    ~LSceneNodeTestProbe() override
    {
        // The parent must have unlinked this node already.
        bool linked = false;
        if (parent)
            for (LSceneNode* c = parent->GetFirstChild(); c; c = c->GetNextSibling())
                linked = linked || c == this;
        log->push_back("delete " + name + (linked ? " (still linked)" : ""));
    }
    void Draw(LPaintContext& context, const LMatrix<float>& m) override
    {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "draw %s at %g,%g", name.c_str(), m.m[12], m.m[13]);
        log->push_back(buffer);
        LSceneNode::Draw(context, m);
    }
    LSceneNode* HitTest(float x, float y) override
    {
        if (LSceneNode* hit = LSceneNode::HitTest(x, y))
            return hit;
        return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom && !rect.IsEmpty()
                   ? this
                   : nullptr;
    }
    LBoundingBox2T<float> GetBoundingRect() override { return rect; }
    // As a refresh of cached bounds leaves it.
    void ClearMarks() { ClearBoundsChanged(); }

    std::string name;
    std::vector<std::string>* log;
    LBoundingBox2T<float> rect;
    LSceneNode* parent = nullptr;
};

struct LSceneNodeTestView : LSceneViewRef {
    void UpdateNode(LSceneNode& node) override { updated.push_back(&node); }
    void Update(const LBoundingBox2T<int>&) override {}
    LMatrix<float> GetTransform() const override { return {}; }
    std::vector<LSceneNode*> updated;
};

struct LSceneNodeTestTree {
    LSceneNodeTestProbe* Add(LSceneNode& parent, const char* name, LBoundingBox2T<float> rect = {},
                             bool top = true)
    {
        auto* node = new LSceneNodeTestProbe(name, &log, rect);
        node->parent = &parent;
        if (top)
            parent.AddNodeTop(node);
        else
            parent.AddNodeBottom(node);
        return node;
    }
    std::vector<std::string> log;
    LPaintContext context;
};

TEST(LSceneNode, ANodeWithoutChildrenDrawsNothingHitsNothingAndIsEmpty)
{
    LSceneNodeTestTree t;
    LSceneNode node;
    node.Draw(t.context, LMatrix<float>());
    EXPECT_EQ(node.HitTest(0, 0), nullptr);
    EXPECT_EQ(node.GetBoundingRect(), (LBoundingBox2T<float>{0, 0, 0, 0}));
    EXPECT_EQ(node.GetFirstChild(), nullptr);
}

TEST(LSceneNode, ChildrenDrawBottomToTopWithTheirOffsetsThroughTheMatrix)
{
    LSceneNodeTestTree t;
    LSceneNode root;
    root.SetPositionAbsolute(10, 20);
    LSceneNodeTestProbe* b = t.Add(root, "b");
    b->SetPositionAbsolute(1, 2);
    // Adding moves the node by its parent's position, not its children.
    LSceneNodeTestProbe* grandchild = new LSceneNodeTestProbe("g", &t.log);
    grandchild->SetPositionAbsolute(4, 4);
    LSceneNodeTestProbe* c = new LSceneNodeTestProbe("c", &t.log);
    c->SetPositionAbsolute(1, 2);
    c->parent = &root;
    c->AddNodeTop(grandchild);
    grandchild->parent = c;
    grandchild->SetPositionAbsolute(5, 5);
    root.AddNodeTop(c);
    EXPECT_EQ(c->GetPositionX(), 11);
    EXPECT_EQ(c->GetPositionY(), 22);
    EXPECT_EQ(grandchild->GetPositionX(), 5);
    t.Add(root, "a", {}, false);
    root.SetChildLocalPosition(b, 3, -1);
    EXPECT_EQ(b->GetPositionX(), 13);
    EXPECT_EQ(b->GetPositionY(), 19);

    // Scale 2 in x, 3 in y, moved by (100, 200): the offset goes through
    // both rows before the translation.
    LMatrix<float> m;
    m.m[0] = 2;
    m.m[5] = 3;
    m.m[12] = 100;
    m.m[13] = 200;
    root.Draw(t.context, m);
    const std::vector<std::string> expected = {"draw a at 100,200", "draw b at 106,197", "draw c at 102,206",
                                               "draw g at 90,155"};
    EXPECT_EQ(t.log, expected);
}

TEST(LSceneNode, HitTestsGiveTheTopmostAnswerInChildCoordinates)
{
    LSceneNodeTestTree t;
    LSceneNode root;
    root.SetPositionAbsolute(100, 100);
    LSceneNodeTestProbe* lower = t.Add(root, "lower", {0, 0, 10, 10});
    LSceneNodeTestProbe* upper = t.Add(root, "upper", {0, 0, 10, 10});
    root.SetChildLocalPosition(lower, 0, 0);
    root.SetChildLocalPosition(upper, 5, 0);
    EXPECT_EQ(root.HitTest(2, 2), lower);
    EXPECT_EQ(root.HitTest(7, 2), upper);  // both answer: the later one wins
    EXPECT_EQ(root.HitTest(15, 2), upper);
    EXPECT_EQ(root.HitTest(16, 2), nullptr);
    // A tree of plain nodes never answers.
    LSceneNode plain;
    plain.AddNodeTop(new LSceneNode);
    EXPECT_EQ(plain.HitTest(0, 0), nullptr);
}

TEST(LSceneNode, BoundingRectUnitesTheChildrensNonEmptyRectanglesInOwnCoordinates)
{
    LSceneNodeTestTree t;
    LSceneNode root;
    root.SetPositionAbsolute(10, 10);
    t.Add(root, "flat", {-50, -50, 50, -50});
    t.Add(root, "thin", {-60, -60, -60, 60});
    EXPECT_EQ(root.GetBoundingRect(), (LBoundingBox2T<float>{0, 0, 0, 0}));

    LSceneNodeTestProbe* a = t.Add(root, "a", {0, 0, 2, 2});
    LSceneNodeTestProbe* b = t.Add(root, "b", {-1, 1, 1, 5});
    root.SetChildLocalPosition(a, 1, 1);
    root.SetChildLocalPosition(b, 10, 0);
    EXPECT_EQ(root.GetBoundingRect(), (LBoundingBox2T<float>{1, 1, 11, 5}));
    // NaN sides count as empty and do not spread.
    t.Add(root, "nan", {0, 0, NAN, 1});
    EXPECT_EQ(root.GetBoundingRect(), (LBoundingBox2T<float>{1, 1, 11, 5}));
}

TEST(LSceneNode, DeleteAndDetachActOnlyOnDirectChildren)
{
    LSceneNodeTestTree t;
    LSceneNodeTestView view;
    LSceneNode root;
    root.SetView(&view);
    LSceneNodeTestProbe* a = t.Add(root, "a");
    LSceneNodeTestProbe* b = t.Add(root, "b");
    LSceneNodeTestProbe* inner = t.Add(*b, "inner");
    view.updated.clear();

    // A grandchild is not a direct child: repainted, nothing freed.
    root.DeleteNode(inner);
    EXPECT_EQ(view.updated, std::vector<LSceneNode*>{inner});
    EXPECT_TRUE(t.log.empty());
    EXPECT_EQ(root.DetachNode(inner), nullptr);
    EXPECT_EQ(b->GetFirstChild(), inner);
    root.DeleteNode(nullptr);
    EXPECT_EQ(root.DetachNode(nullptr), nullptr);

    // Detaching keeps the subtree, view and position; the node can be added again.
    EXPECT_EQ(root.DetachNode(a), a);
    EXPECT_EQ(root.GetFirstChild(), b);
    EXPECT_EQ(b->GetNextSibling(), nullptr);
    EXPECT_EQ(a->GetView(), &view);
    b->AddNodeTop(a);
    a->parent = b;
    EXPECT_EQ(inner->GetNextSibling(), a);

    root.DeleteNode(b);
    EXPECT_EQ(root.GetFirstChild(), nullptr);
    const std::vector<std::string> expected = {"delete b", "delete inner", "delete a"};
    EXPECT_EQ(t.log, expected);
}

TEST(LSceneNode, DestructionDeletesChildrenFirstToLastEachUnlinkedFirst)
{
    LSceneNodeTestTree t;
    {
        LSceneNode root;
        t.Add(root, "1");
        t.Add(root, "2");
        t.Add(root, "0", {}, false);
    }
    const std::vector<std::string> expected = {"delete 0", "delete 1", "delete 2"};
    EXPECT_EQ(t.log, expected);
}

TEST(LSceneNode, TheViewSpreadsToEveryNodeAndHearsOfChanges)
{
    LSceneNodeTestTree t;
    LSceneNode root;
    LSceneNodeTestProbe* a = t.Add(root, "a");
    LSceneNodeTestProbe* inner = t.Add(*a, "inner");
    a->Update();  // no view: nothing to tell
    LSceneNodeTestView view;
    root.SetView(&view);
    EXPECT_EQ(inner->GetView(), &view);
    EXPECT_TRUE(view.updated.empty());

    // A subtree added later takes the view and is repainted once.
    LSceneNodeTestProbe* b = new LSceneNodeTestProbe("b", &t.log);
    LSceneNodeTestProbe* bInner = new LSceneNodeTestProbe("bInner", &t.log);
    b->AddNodeTop(bInner);
    root.AddNodeBottom(b);
    EXPECT_EQ(bInner->GetView(), &view);
    EXPECT_EQ(view.updated, std::vector<LSceneNode*>{b});
    inner->Update();
    EXPECT_EQ(view.updated.back(), inner);
    root.SetView(nullptr);
    EXPECT_EQ(bInner->GetView(), nullptr);
}

TEST(LSceneNode, AViewSetBelowHoldsUntilTheTreeIsGivenOneAgain)
{
    LSceneNodeTestTree t;
    LSceneNode root;
    LSceneNodeTestProbe* a = t.Add(root, "a");
    LSceneNodeTestProbe* inner = t.Add(*a, "inner");
    LSceneNodeTestView outer, own;
    root.SetView(&outer);
    a->SetView(&own);
    EXPECT_EQ(root.GetView(), &outer);
    EXPECT_EQ(inner->GetView(), &own);
    inner->SetView(nullptr);
    EXPECT_EQ(inner->GetView(), nullptr) << "no view, under a node that has one";
    inner->Update();
    EXPECT_TRUE(own.updated.empty());

    // A detached subtree keeps its views, an adopted one takes its parent's.
    EXPECT_EQ(root.DetachNode(a), a);
    root.SetView(nullptr);
    EXPECT_EQ(a->GetView(), &own);
    EXPECT_EQ(inner->GetView(), nullptr);
    root.SetView(&outer);
    root.AddNodeTop(a);
    EXPECT_EQ(inner->GetView(), &outer);
    a->SetView(&own);
    root.SetView(&outer);
    EXPECT_EQ(inner->GetView(), &outer) << "the whole tree, views set below included";
}

TEST(LSceneNode, ANodeAtTheAddressOfOneGoneSeesItsOwnView)
{
    // The same storage twice: the second root must not be answered with
    // what was looked up for the first.
    alignas(LSceneNode) unsigned char storage[sizeof(LSceneNode)];
    LSceneNodeTestView first, second;
    std::vector<std::string> log;
    LSceneNode* root = new (storage) LSceneNode;
    LSceneNodeTestProbe* child = new LSceneNodeTestProbe("child", &log);
    root->AddNodeTop(child);
    root->SetView(&first);
    EXPECT_EQ(child->GetView(), &first);
    root->~LSceneNode();
    root = new (storage) LSceneNode;
    child = new LSceneNodeTestProbe("child", &log);
    root->AddNodeTop(child);
    root->SetView(&second);
    EXPECT_EQ(child->GetView(), &second);
    child->Update();
    EXPECT_TRUE(first.updated.empty());
    EXPECT_EQ(second.updated, std::vector<LSceneNode*>{child});
    root->~LSceneNode();
}

TEST(LSceneNode, AddingRefusesNodesThatWouldBreakTheTree)
{
    LSceneNodeTestTree t;
    LSceneNode root;
    LSceneNodeTestProbe* a = t.Add(root, "a");
    LSceneNodeTestProbe* b = t.Add(root, "b");
    LSceneNodeTestProbe* inner = t.Add(*a, "inner");
    root.AddNodeTop(nullptr);
    root.AddNodeBottom(nullptr);
    root.AddNodeTop(&root);   // itself
    inner->AddNodeTop(&root); // an ancestor: a cycle
    a->AddNodeBottom(&root);
    root.AddNodeTop(b);       // already the last child
    root.AddNodeBottom(b);
    b->AddNodeTop(a);         // still linked before b
    EXPECT_EQ(root.GetFirstChild(), a);
    EXPECT_EQ(a->GetNextSibling(), b);
    EXPECT_EQ(b->GetNextSibling(), nullptr);
    EXPECT_EQ(b->GetFirstChild(), nullptr);
    EXPECT_EQ(inner->GetFirstChild(), nullptr);
    EXPECT_EQ(a->GetFirstChild(), inner);
    EXPECT_EQ(inner->GetNextSibling(), nullptr);
    root.SetChildLocalPosition(nullptr, 1, 1);
}

} // namespace

// A piece moved whole: every node below goes along, only the piece counts
// as changed, and a move to another parent keeps places, views and order
// of what it holds, refusing what would break the tree.
// Shapes around the walk's turns: more children than the walk takes at
// once, leaves among them, a deep chain, a wide fan, a lone child.
TEST(LSceneNode, AMovedPieceMovesEveryNodeBelowItOnceWhateverItsShape)
{
    struct Shape {
        const char* name;
        int children;
        int depth;
        int fan;
    };
    const Shape shapes[] = {{"lone leaf child", 1, 0, 0}, {"lone deep chain", 1, 40, 1}, {"fans", 3, 2, 5},
                            {"more children than lanes", 23, 3, 2}, {"leaves and chains", 17, 6, 1},
                            {"no children", 0, 0, 0}};
    for (const Shape& shape : shapes) {
        LSceneNode root;
        LSceneNode* piece = new LSceneNode;
        LSceneNode* beside = new LSceneNode;
        root.AddNodeBottom(piece);
        root.AddNodeBottom(beside);
        beside->SetPositionAbsolute(-3, -4);
        std::vector<LSceneNode*> below;
        int serial = 0;
        // Every third child a leaf; the others subtrees of the shape.
        auto grow = [&](auto& self, LSceneNode& parent, int depth) -> void {
            if (depth == 0)
                return;
            for (int f = 0; f < shape.fan; ++f) {
                LSceneNode* node = new LSceneNode;
                parent.AddNodeBottom(node);
                ++serial;
                node->SetPositionAbsolute(static_cast<float>(serial), static_cast<float>(2 * serial));
                below.push_back(node);
                self(self, *node, depth - 1);
            }
        };
        for (int c = 0; c < shape.children; ++c) {
            LSceneNode* child = new LSceneNode;
            piece->AddNodeBottom(child);
            ++serial;
            child->SetPositionAbsolute(static_cast<float>(serial), static_cast<float>(2 * serial));
            below.push_back(child);
            if (c % 3 != 2)
                grow(grow, *child, shape.depth);
        }
        std::vector<std::pair<float, float>> before;
        for (LSceneNode* n : below)
            before.emplace_back(n->GetPositionX(), n->GetPositionY());
        piece->TranslateSubtree(0.5f, -8);
        EXPECT_EQ(piece->GetPositionX(), 0.5f) << shape.name;
        EXPECT_EQ(piece->GetPositionY(), -8) << shape.name;
        for (size_t i = 0; i < below.size(); ++i) {
            EXPECT_EQ(below[i]->GetPositionX(), before[i].first + 0.5f) << shape.name << " node " << i;
            EXPECT_EQ(below[i]->GetPositionY(), before[i].second - 8) << shape.name << " node " << i;
        }
        EXPECT_EQ(beside->GetPositionX(), -3) << shape.name;
        EXPECT_EQ(beside->GetPositionY(), -4) << shape.name;
        EXPECT_EQ(root.GetPositionX(), 0) << shape.name;
    }
}

TEST(LSceneNode, PiecesAreMovedWholeAndCarriedToAnotherParentWhereTheyStand)
{
    LSceneNodeTestTree t;
    LSceneNodeTestView view;
    LSceneNode root;
    root.SetView(&view);
    LSceneNodeTestProbe* from = t.Add(root, "from");
    LSceneNodeTestProbe* to = t.Add(root, "to");
    to->SetPositionAbsolute(100, 0);
    LSceneNodeTestProbe* piece = t.Add(*from, "piece");
    LSceneNodeTestProbe* first = t.Add(*piece, "first");
    LSceneNodeTestProbe* second = t.Add(*piece, "second");
    LSceneNodeTestProbe* deep = t.Add(*first, "deep");
    first->SetPositionAbsolute(2, 3);
    deep->SetPositionAbsolute(4, 5);
    second->SetPositionAbsolute(6, 7);
    view.updated.clear();

    to->MoveNodeBottom(piece);
    piece->parent = to;
    EXPECT_EQ(piece->GetParent(), to);
    EXPECT_EQ(to->GetFirstChild(), piece);
    EXPECT_EQ(from->GetFirstChild(), nullptr);
    EXPECT_EQ(piece->GetPositionX(), 0);
    EXPECT_EQ(first->GetNextSibling(), second);
    EXPECT_EQ(deep->GetView(), &view);
    EXPECT_TRUE(view.updated.empty());

    for (LSceneNodeTestProbe* n : {from, to, piece, first, second, deep})
        n->ClearMarks();
    piece->TranslateSubtree(10, -1);
    EXPECT_EQ(piece->GetPositionX(), 10);
    EXPECT_EQ(first->GetPositionX(), 12);
    EXPECT_EQ(first->GetPositionY(), 2);
    EXPECT_EQ(deep->GetPositionX(), 14);
    EXPECT_EQ(deep->GetPositionY(), 4);
    EXPECT_EQ(second->GetPositionX(), 16);
    EXPECT_EQ(to->GetPositionX(), 100);
    // The piece's bounds are relative to it and stay; its parent's union moved.
    EXPECT_FALSE(piece->IsBoundsChanged());
    EXPECT_FALSE(first->IsBoundsChanged());
    EXPECT_FALSE(deep->IsBoundsChanged());
    EXPECT_TRUE(to->IsBoundsChanged());
    EXPECT_TRUE(view.updated.empty());

    // Into its own subtree, onto the parent it has, a root, nothing: refused.
    first->MoveNodeBottom(piece);
    to->MoveNodeBottom(piece);
    piece->MoveNodeBottom(&root);
    to->MoveNodeBottom(nullptr);
    EXPECT_EQ(piece->GetParent(), to);
    EXPECT_EQ(to->GetFirstChild(), piece);
    EXPECT_EQ(piece->GetNextSibling(), nullptr);
    EXPECT_EQ(root.GetParent(), nullptr);
}

// A piece moved later reads, draws and hits as one moved now, without a
// node below it being visited; the distance stays with it through further
// moves, and a change of the tree beneath it (a node added, taken out, or
// carried away) keeps every position read as it was.
TEST(LSceneNode, APieceMovedLaterReadsDrawsAndHitsAsOneMovedNow)
{
    LSceneNodeTestTree t;
    LSceneNode root;
    LSceneNodeTestProbe* piece = t.Add(root, "piece");
    LSceneNodeTestProbe* first = t.Add(*piece, "first", {0, 0, 2, 2});
    LSceneNodeTestProbe* deep = t.Add(*first, "deep", {0, 0, 1, 1});
    LSceneNodeTestProbe* other = t.Add(root, "other");
    first->SetPositionAbsolute(2, 3);
    deep->SetPositionAbsolute(4, 5);
    for (LSceneNodeTestProbe* n : {piece, first, deep})
        n->ClearMarks();

    piece->TranslateSubtreeLater(10, -1);
    piece->TranslateSubtreeLater(5, 2);
    EXPECT_EQ(piece->GetPositionX(), 15);
    EXPECT_EQ(piece->GetPositionY(), 1);
    EXPECT_EQ(first->GetPositionX(), 17);
    EXPECT_EQ(first->GetPositionY(), 4);
    EXPECT_EQ(deep->GetPositionX(), 19);
    EXPECT_EQ(deep->GetPositionY(), 6);
    EXPECT_EQ(other->GetPositionX(), 0);
    EXPECT_FALSE(piece->IsBoundsChanged());
    EXPECT_TRUE(root.IsBoundsChanged());
    EXPECT_FALSE(first->IsBoundsChanged());
    EXPECT_FALSE(deep->IsBoundsChanged());

    root.Draw(t.context, LMatrix<float>());
    const std::vector<std::string> drawn = {"draw piece at 15,1", "draw first at 17,4", "draw deep at 19,6",
                                            "draw other at 0,0"};
    EXPECT_EQ(t.log, drawn);
    EXPECT_EQ(root.HitTest(19.5f, 6.5f), deep);
    EXPECT_EQ(root.HitTest(18.5f, 5.5f), first);
    EXPECT_EQ(root.HitTest(4.5f, 5.5f), nullptr);

    // A node placed below is placed where asked.
    deep->SetPositionAbsolute(30, 40);
    EXPECT_EQ(deep->GetPositionX(), 30);
    EXPECT_EQ(deep->GetPositionY(), 40);
    deep->SetPositionAbsolute(19, 6);

    // Added, the new node takes the piece's place plus its own; those
    // below keep theirs.
    LSceneNodeTestProbe* added = t.Add(*first, "added");
    EXPECT_EQ(added->GetPositionX(), 17);
    EXPECT_EQ(first->GetPositionX(), 17);
    EXPECT_EQ(deep->GetPositionX(), 19);

    // Carried to another parent and taken out, it stands where it stood.
    piece->TranslateSubtreeLater(-7, 0);
    EXPECT_EQ(deep->GetPositionX(), 12);
    other->MoveNodeBottom(first);
    first->parent = other;
    EXPECT_EQ(first->GetPositionX(), 10);
    EXPECT_EQ(deep->GetPositionX(), 12);
    EXPECT_EQ(deep->GetPositionY(), 6);
    other->TranslateSubtreeLater(1, 1);
    LSceneNode* out = other->DetachNode(first);
    ASSERT_EQ(out, first);
    EXPECT_EQ(first->GetPositionX(), 11);
    EXPECT_EQ(deep->GetPositionX(), 13);
    EXPECT_EQ(deep->GetPositionY(), 7);
    first->parent = nullptr;
    delete first;
}
