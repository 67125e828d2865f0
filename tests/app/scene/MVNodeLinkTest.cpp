#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/model/MVNodeLink.h"
#include "app/scene/MVSceneNode.h"

namespace {

int gMVNodeLinkTestDeleted = 0;

struct MVNodeLinkTestNode : MVSceneNode {
    ~MVNodeLinkTestNode() override { ++gMVNodeLinkTestDeleted; }
};

std::vector<LSceneNode*> Children(const LSceneNode& node)
{
    std::vector<LSceneNode*> out;
    for (LSceneNode* c = node.GetFirstChild(); c; c = c->GetNextSibling())
        out.push_back(c);
    return out;
}

void MarkClean(MVNodeLink& link, MVSceneNode* root)
{
    if (MVNodeLink::Item* item = link.Find(root))
        item->SetDirty(false);
}

} // namespace

TEST(MVNodeLink, AttachRecordsADirtyEntryAndHangsTheNode)
{
    MVRootSceneNode root;
    root.SetPositionAbsolute(10, 20);
    MVNodeLink link;
    EXPECT_EQ(link.Find(nullptr), nullptr);
    EXPECT_EQ(link.Find(&root), nullptr);

    MVSceneNode* a = new MVSceneNode;
    a->SetPositionAbsolute(1, 2);
    MVNodeLink::Item* item = link.Attach(a, &root, nullptr, false);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetKey(), &root);
    EXPECT_EQ(item->GetNode(), a);
    EXPECT_EQ(item->GetContainer(), &root) << "no container means the key";
    EXPECT_TRUE(item->IsDirty()) << "born dirty";
    EXPECT_EQ(a->GetNodeLink(), &link);
    EXPECT_FLOAT_EQ(a->GetPositionX(), 11) << "the container's position is added";
    EXPECT_EQ(link.Find(&root), item);

    // Bottom goes first in the child list, top last.
    MVNodeLink below, above;
    MVSceneNode* b = new MVSceneNode;
    MVSceneNode* c = new MVSceneNode;
    ASSERT_NE(below.Attach(b, &root, &root, false), nullptr);
    ASSERT_NE(above.Attach(c, &root, &root, true), nullptr);
    EXPECT_EQ(Children(root), (std::vector<LSceneNode*>{b, a, c}));

    // Refused: null node or key, and a node attached already.
    MVNodeLink other;
    MVSceneNode loose;
    EXPECT_EQ(other.Attach(nullptr, &root, nullptr, true), nullptr);
    EXPECT_EQ(other.Attach(&loose, nullptr, nullptr, true), nullptr);
    EXPECT_EQ(other.Attach(a, &root, &root, true), nullptr);
    EXPECT_EQ(other.GetCount(), 0u);
    EXPECT_EQ(Children(root).size(), 3u);
    EXPECT_EQ(a->GetNodeLink(), &link);
}

TEST(MVNodeLink, ClearRemovesTheNodesOfEveryRootAndOfLinksBelow)
{
    // Two scenes of the same objects: a bar (own node) with a cell below it.
    auto editor = std::make_unique<MVRootSceneNode>();
    auto preview = std::make_unique<MVRootSceneNode>();
    MVNodeLink bar, cell, other;
    for (MVRootSceneNode* root : {editor.get(), preview.get()}) {
        MVNodeLink::Item* b = bar.Attach(new MVNodeLinkTestNode, root, nullptr, false);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(cell.Attach(new MVNodeLinkTestNode, root, b->GetNode(), false), nullptr);
        ASSERT_NE(other.Attach(new MVNodeLinkTestNode, root, nullptr, false), nullptr);
    }
    EXPECT_EQ(bar.GetCount(), 2u);
    EXPECT_EQ(cell.GetCount(), 2u);
    EXPECT_NE(bar.Find(editor.get()), bar.Find(preview.get()));

    gMVNodeLinkTestDeleted = 0;
    cell.Clear();
    EXPECT_EQ(gMVNodeLinkTestDeleted, 2);
    EXPECT_TRUE(cell.IsEmpty());
    EXPECT_EQ(bar.Find(editor.get())->GetNode()->GetFirstChild(), nullptr);

    // The bar again with its cell in the editor only: clearing the bar
    // takes the cell's entries along, the unrelated link stays.
    ASSERT_NE(cell.Attach(new MVNodeLinkTestNode, editor.get(), bar.Find(editor.get())->GetNode(), false), nullptr);
    gMVNodeLinkTestDeleted = 0;
    bar.Clear();
    EXPECT_EQ(gMVNodeLinkTestDeleted, 3);
    EXPECT_TRUE(bar.IsEmpty());
    EXPECT_TRUE(cell.IsEmpty());
    EXPECT_EQ(other.GetCount(), 2u);
    EXPECT_EQ(Children(*editor).size(), 1u);
    EXPECT_EQ(Children(*preview).size(), 1u);
}

// One scene's node goes, with what hangs below it; the other scene's stays
// where it was, and a root without a node is no error.
TEST(MVNodeLink, ClearUnderTakesOnlyTheNodeOfThatRoot)
{
    MVRootSceneNode editor, preview, empty;
    MVNodeLink mark, below;
    for (MVRootSceneNode* root : {&editor, &preview}) {
        MVNodeLink::Item* item = mark.Attach(new MVNodeLinkTestNode, root, nullptr, false);
        ASSERT_NE(item, nullptr);
        ASSERT_NE(below.Attach(new MVNodeLinkTestNode, root, item->GetNode(), false), nullptr);
    }
    MVSceneNode* kept = mark.Find(&preview)->GetNode();
    MVSceneNode* keptBelow = below.Find(&preview)->GetNode();
    gMVNodeLinkTestDeleted = 0;
    mark.ClearUnder(&editor);
    EXPECT_EQ(gMVNodeLinkTestDeleted, 2) << "the node and the one below it";
    EXPECT_EQ(below.Find(&editor), nullptr);
    ASSERT_NE(below.Find(&preview), nullptr);
    EXPECT_EQ(below.Find(&preview)->GetNode(), keptBelow);
    EXPECT_EQ(Children(*kept), std::vector<LSceneNode*>{keptBelow});
    EXPECT_EQ(mark.Find(&editor), nullptr);
    ASSERT_NE(mark.Find(&preview), nullptr);
    EXPECT_EQ(mark.Find(&preview)->GetNode(), kept);
    EXPECT_EQ(mark.GetCount(), 1u);
    EXPECT_TRUE(Children(editor).empty());
    EXPECT_EQ(Children(preview), std::vector<LSceneNode*>{kept});

    mark.ClearUnder(&empty);
    mark.ClearUnder(nullptr);
    EXPECT_EQ(mark.GetCount(), 1u);
    ASSERT_NE(mark.Attach(new MVNodeLinkTestNode, &editor, nullptr, false), nullptr);
    EXPECT_EQ(mark.GetCount(), 2u);
}

TEST(MVNodeLink, DirtyReachesTheWholeSubtreeInEveryRoot)
{
    MVRootSceneNode editor, preview;
    MVNodeLink page, system, bar, unrelated;
    for (MVRootSceneNode* root : {&editor, &preview}) {
        MVSceneNode* p = page.Attach(new MVSceneNode, root, nullptr, false)->GetNode();
        MVSceneNode* s = system.Attach(new MVSceneNode, root, p, false)->GetNode();
        bar.Attach(new MVSceneNode, root, s, false);
        unrelated.Attach(new MVSceneNode, root, nullptr, false);
        for (MVNodeLink* link : {&page, &system, &bar, &unrelated})
            MarkClean(*link, root);
    }
    for (MVNodeLink* link : {&page, &system, &bar, &unrelated})
        EXPECT_FALSE(link->IsDirty());

    system.Dirty();
    EXPECT_FALSE(page.IsDirty()) << "nothing above";
    EXPECT_FALSE(unrelated.IsDirty());
    for (MVRootSceneNode* root : {&editor, &preview}) {
        EXPECT_TRUE(system.Find(root)->IsDirty());
        EXPECT_TRUE(bar.Find(root)->IsDirty());
    }
}

TEST(MVNodeLink, IsDirtyWithoutEntriesKeepsTheModelsRequest)
{
    MVNodeLink link;
    EXPECT_FALSE(link.IsDirty());
    link.Dirty();
    EXPECT_TRUE(link.IsDirty()) << "asked before any scene exists";
    link.Clear();
    EXPECT_FALSE(link.IsDirty());

    link.Dirty();
    MVRootSceneNode root;
    ASSERT_NE(link.Attach(new MVSceneNode, &root, nullptr, false), nullptr);
    EXPECT_TRUE(link.IsDirty()) << "the new entry";
    MarkClean(link, &root);
    EXPECT_FALSE(link.IsDirty()) << "the request was met by the new node";
}

TEST(MVNodeLink, DeletingNodesOrRootsNeverLeavesAnEntryBehind)
{
    auto root = std::make_unique<MVRootSceneNode>();
    auto preview = std::make_unique<MVRootSceneNode>();
    MVNodeLink parent, child;
    MVSceneNode* p = parent.Attach(new MVSceneNode, root.get(), nullptr, false)->GetNode();
    child.Attach(new MVSceneNode, root.get(), p, false);
    child.Attach(new MVSceneNode, preview.get(), nullptr, false);

    // Deleted by its container: only that entry goes.
    root->DeleteNode(p);
    EXPECT_TRUE(parent.IsEmpty());
    EXPECT_EQ(child.GetCount(), 1u);
    EXPECT_EQ(child.Find(root.get()), nullptr);

    // A root deleted first: the links are empty and clear nothing later.
    preview.reset();
    EXPECT_TRUE(child.IsEmpty());
    child.Clear();
    child.Dirty();

    // A link destroyed first takes its nodes out of the tree.
    {
        MVNodeLink gone;
        gone.Attach(new MVSceneNode, root.get(), nullptr, false);
        EXPECT_NE(root->GetFirstChild(), nullptr);
    }
    EXPECT_EQ(root->GetFirstChild(), nullptr);
}

TEST(MVNodeLink, LinksThatMeetThemselvesBelowStillEnd)
{
    // A node attached under another node of its own link, and two links
    // whose nodes hang under each other in two scenes.
    MVRootSceneNode a, b;
    MVNodeLink self, x, y;
    MVSceneNode* top = self.Attach(new MVSceneNode, &a, nullptr, false)->GetNode();
    ASSERT_NE(self.Attach(new MVSceneNode, &b, top, false), nullptr);
    MVSceneNode* xa = x.Attach(new MVSceneNode, &a, nullptr, false)->GetNode();
    MVSceneNode* yb = y.Attach(new MVSceneNode, &b, nullptr, false)->GetNode();
    ASSERT_NE(y.Attach(new MVSceneNode, &a, xa, false), nullptr);
    ASSERT_NE(x.Attach(new MVSceneNode, &b, yb, false), nullptr);
    for (MVRootSceneNode* root : {&a, &b})
        for (MVNodeLink* link : {&self, &x, &y})
            MarkClean(*link, root);

    self.Dirty();
    x.Dirty();
    EXPECT_TRUE(self.IsDirty());
    EXPECT_TRUE(y.Find(&a)->IsDirty());
    EXPECT_TRUE(y.Find(&b)->IsDirty());

    self.Clear();
    x.Clear();
    EXPECT_TRUE(self.IsEmpty());
    EXPECT_TRUE(x.IsEmpty());
    EXPECT_TRUE(y.IsEmpty());
    EXPECT_EQ(a.GetFirstChild(), nullptr);
    EXPECT_EQ(b.GetFirstChild(), nullptr);
}

TEST(MVNodeLink, EveryNodeFindsItsLinkWhileEntriesComeAndGo)
{
    // Entries of one link under four roots; the middle and the last go.
    MVRootSceneNode roots[4];
    MVNodeLink link;
    MVSceneNode* nodes[4];
    for (int i = 0; i < 4; ++i) {
        nodes[i] = link.Attach(new MVSceneNode, &roots[i], nullptr, false)->GetNode();
        EXPECT_EQ(link.Find(&roots[i])->GetKey(), &roots[i]);
    }
    roots[1].DeleteNode(nodes[1]);
    roots[0].DeleteNode(nodes[0]);
    EXPECT_EQ(link.GetCount(), 2u);
    for (int i : {2, 3}) {
        EXPECT_EQ(nodes[i]->GetNodeLink(), &link);
        EXPECT_EQ(link.Find(&roots[i])->GetNode(), nodes[i]);
        EXPECT_EQ(link.Find(&roots[i])->GetContainer(), &roots[i]);
    }
    EXPECT_EQ(link.Find(&roots[1]), nullptr);

    // A node taken out of its tree by someone else is no longer deleted by
    // the link, and can be attached again once cleared.
    MVSceneNode* taken = static_cast<MVSceneNode*>(roots[3].DetachNode(nodes[3]));
    ASSERT_EQ(taken, nodes[3]);
    EXPECT_EQ(link.Find(&roots[3])->GetContainer(), nullptr);
    link.Clear();
    EXPECT_EQ(taken->GetNodeLink(), nullptr);
    EXPECT_EQ(roots[2].GetFirstChild(), nullptr);
    MVNodeLink other;
    ASSERT_NE(other.Attach(taken, &roots[3], nullptr, false), nullptr);
    EXPECT_EQ(taken->GetNodeLink(), &other);
}

TEST(MVNodeLink, AnEntryWhoseRootIsGoneMatchesNoLaterRoot)
{
    // The node hangs in a tree of its own, so it outlives the root it was
    // made under; later roots may take that root's address.
    MVRootSceneNode holder;
    MVNodeLink link;
    MVSceneNode* node = new MVSceneNode;
    {
        auto root = std::make_unique<MVRootSceneNode>();
        MVNodeLink::Item* item = link.Attach(node, root.get(), &holder, false);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetKey(), root.get());
        EXPECT_TRUE(item->IsDirty());
        item->SetDirty(false);
        EXPECT_FALSE(item->IsDirty());
        EXPECT_EQ(item->GetKey(), root.get()) << "the dirty bit leaves the key alone";
    }
    EXPECT_EQ(link.Find(&holder), nullptr);
    for (int i = 0; i < 8; ++i) {
        auto later = std::make_unique<MVRootSceneNode>();
        EXPECT_EQ(link.Find(later.get()), nullptr);
    }
    ASSERT_EQ(link.GetCount(), 1u);
    EXPECT_EQ(node->GetNodeLink(), &link);

    // A new root gets entries of its own beside the orphan.
    MVRootSceneNode fresh;
    MVSceneNode* other = new MVSceneNode;
    MVNodeLink::Item* item = link.Attach(other, &fresh, nullptr, false);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(link.Find(&fresh), item);
    EXPECT_EQ(link.GetCount(), 2u);
}
