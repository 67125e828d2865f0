#include "app/model/MVNodeLink.h"

#include <new>

#include "app/scene/MVSceneNode.h"

namespace {

bool MVNodeLinkIsChild(const LSceneNode& parent, const LSceneNode* node)
{
    for (const LSceneNode* child = parent.GetFirstChild(); child; child = child->GetNextSibling())
        if (child == node)
            return true;
    return false;
}

// Clears the link of every child that has one. Each such Clear removes the
// child (and only entry nodes), so the siblings already passed stay valid.
void MVNodeLinkClearChildren(MVSceneNode& node)
{
    LSceneNode* passed = nullptr;
    LSceneNode* child = node.GetFirstChild();
    while (child) {
        MVSceneNode* scene = MVSceneNode::From(child);
        MVNodeLink* link = scene ? scene->GetNodeLink() : nullptr;
        if (!link) {
            passed = child;
            child = child->GetNextSibling();
            continue;
        }
        link->Clear();
        child = passed ? passed->GetNextSibling() : node.GetFirstChild();
    }
}

// The model and its scenes live on the main thread.
uint64_t g_mvNodeLinkClock = 0;
uint64_t g_mvNodeLinkUnplacedDirty = 0;
uint32_t g_mvNodeLinkPlacedDepth = 0;

} // namespace

uint64_t MVNodeLink::Tick()
{
    return ++g_mvNodeLinkClock;
}

uint64_t MVNodeLink::Now()
{
    return g_mvNodeLinkClock;
}

uint64_t MVNodeLink::GetLastUnplacedDirty()
{
    return g_mvNodeLinkUnplacedDirty;
}

MVNodeLink::PlacedScope::PlacedScope()
{
    ++g_mvNodeLinkPlacedDepth;
}

MVNodeLink::PlacedScope::~PlacedScope()
{
    --g_mvNodeLinkPlacedDepth;
}

MVSceneNode* MVNodeLink::Item::GetNode() const
{
    return static_cast<MVSceneNode*>(const_cast<Item*>(this));
}

MVSceneNode* MVNodeLink::Item::GetContainer() const
{
    return MVSceneNode::From(GetNode()->GetParent());
}

MVNodeLink* MVNodeLink::Item::GetLink() const
{
    uintptr_t word = m_next;
    while (word && !(word & kLinkTag))
        word = reinterpret_cast<const Item*>(word)->m_next;
    return reinterpret_cast<MVNodeLink*>(word & ~kLinkTag);
}

MVNodeLink::~MVNodeLink()
{
    Clear();
}

MVNodeLink::Item* MVNodeLink::Find(const MVSceneNode* key) const
{
    if (!key)
        return nullptr;
    for (Item* item = Head(); item; item = item->GetNext())
        if (item->GetKey() == key)
            return item;
    return nullptr;
}

MVNodeLink::Item* MVNodeLink::Attach(MVSceneNode* node, MVSceneNode* key, MVSceneNode* container, bool top)
{
    if (!node || !key || node->GetNodeLink())
        return nullptr;
    MVSceneNode* parent = container ? container : key;
    // A node that is already a child would pass the check below unadopted.
    if (MVNodeLinkIsChild(*parent, node))
        return nullptr;
    if (top)
        parent->AddNodeTop(node);
    else
        parent->AddNodeBottom(node);
    if (!MVNodeLinkIsChild(*parent, node))
        return nullptr;
    Item* item = node;
    Item* head = Head();
    item->m_key = reinterpret_cast<uintptr_t>(key) | Item::kDirtyBit;
    item->m_next = head ? reinterpret_cast<uintptr_t>(head) : EndTag();
    SetHead(item);
    SetFlag(kDirtyAsked, false);
    return item;
}

void MVNodeLink::Clear()
{
    // The head is read again each time: clearing the nodes below may drop
    // other entries of this link.
    while (Item* item = Head()) {
        SetHead(item->GetNext());
        item->m_next = 0;
        item->m_key = 0;
        MVSceneNode* node = item->GetNode();
        LSceneNode* container = node->GetParent();
        // Out of the tree first, so that nothing cleared below can take
        // the node with it while its children are still being cleared.
        const bool owned = container && container->DetachNode(node) == node;
        MVNodeLinkClearChildren(*node);
        if (owned)
            delete node;
    }
    SetFlag(kDirtyAsked, false);
}

void MVNodeLink::Dirty()
{
    if (HasFlag(kDirtying))
        return;
    if (g_mvNodeLinkPlacedDepth == 0)
        g_mvNodeLinkUnplacedDirty = Tick();
    if (!Head()) {
        SetFlag(kDirtyAsked, true);
        return;
    }
    SetFlag(kDirtying, true);
    for (Item* item = Head(); item; item = item->GetNext()) {
        for (LSceneNode* child = item->GetNode()->GetFirstChild(); child; child = child->GetNextSibling())
            if (MVSceneNode* scene = MVSceneNode::From(child))
                if (MVNodeLink* link = scene->GetNodeLink())
                    link->Dirty();
        item->SetDirty(true);
    }
    SetFlag(kDirtying, false);
}

bool MVNodeLink::IsDirty() const
{
    if (!Head())
        return HasFlag(kDirtyAsked);
    for (const Item* item = Head(); item; item = item->GetNext())
        if (item->IsDirty())
            return true;
    return false;
}

uint32_t MVNodeLink::GetCount() const
{
    uint32_t count = 0;
    for (const Item* item = Head(); item; item = item->GetNext())
        ++count;
    return count;
}

bool MVNodeLink::Holds(const MVSceneNode* node) const
{
    for (const Item* item = Head(); item; item = item->GetNext())
        if (item->GetNode() == node)
            return true;
    return false;
}

void MVNodeLink::Forget(const MVSceneNode* node)
{
    Item* previous = nullptr;
    for (Item* item = Head(); item; previous = item, item = item->GetNext()) {
        if (item->GetNode() != node)
            continue;
        if (previous)
            previous->m_next = item->m_next;
        else
            SetHead(item->GetNext());
        item->m_next = 0;
        item->m_key = 0;
        return;
    }
}
