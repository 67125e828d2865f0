#pragma once

// Shared steps of the scene update pass: every drawable object finds its
// node under the root through its link, creates it when missing, and
// recomputes position and content only while the entry is dirty.

#include <new>

#include "app/model/MVScore.h"
#include "app/scene/MVSceneNode.h"

// The node of a model parent under the root; the root itself when the
// parent has none there.
inline MVSceneNode* MVSceneContainer(const MVNodeLink& link, MVSceneNode* root)
{
    const MVNodeLink::Item* item = link.Find(root);
    return item && item->GetNode() ? item->GetNode() : root;
}

// Repaints the area a node and everything below it covered when their
// bounds were last cached, stretched by reach along x (where the nodes
// below are moving to): a container that moves as a whole is repainted
// without asking each node below for its rectangle. A node never bounded
// yet asks as usual.
void MVSceneRepaintHeld(MVSceneNode& node, float reach = 0);

// The entry under root, made with a new node from make when there is none.
// Nodes go at the bottom of their container unless top is set.
template <class Make>
MVNodeLink::Item* MVSceneEnsure(MVNodeLink& link, MVSceneNode* root, MVSceneNode* container, Make make,
                                bool top = false)
{
    if (MVNodeLink::Item* item = link.Find(root))
        return item;
    MVSceneNode* node = make();
    if (!node)
        return nullptr;
    MVNodeLink::Item* item = link.Attach(node, root, container, top);
    if (!item)
        delete node;
    return item;
}

// As MVSceneEnsure, for a node hung under its system's node: one left under
// another container (its bar moved to another system while the pieces stayed
// as many) is made again there, since the old system's node would take it
// along and hold its area in its bounds.
template <class Make>
MVNodeLink::Item* MVSceneEnsureIn(MVNodeLink& link, MVSceneNode* root, MVSceneNode* container, Make make,
                                  bool top = false)
{
    if (MVNodeLink::Item* item = link.Find(root)) {
        if (item->GetContainer() == container)
            return item;
        link.ClearUnder(root);
    }
    return MVSceneEnsure(link, root, container, make, top);
}

// The entry's node hung under container, where it stands now, when it hangs
// elsewhere (its model object moved to another parent).
inline void MVSceneCarry(MVNodeLink::Item* item, MVSceneNode* container)
{
    if (!item || !container || item->GetContainer() == container)
        return;
    MVSceneNode* node = item->GetNode();
    if (node->GetParent()) {
        container->MoveNodeBottom(node);
        return;
    }
    // Taken out of its tree by someone else: adopted as a new node.
    const float x = node->GetPositionX();
    const float y = node->GetPositionY();
    container->AddNodeBottom(node);
    node->SetPositionAbsolute(x, y);
}

// Millimetres: where the page lies in the arrangement of pages. A page
// that is not in the pool is taken as the first.
inline LPointTemplate<float> MVScenePageOffset(const MVScore& score, const MVPage* page)
{
    if (!page || page->index >= score.pageCapacity)
        return {};
    return score.ComputePagePosition(page->index);
}

inline bool MVSceneStaveShown(const MVStave* stave)
{
    return stave && stave->part && stave->part->visible;
}
