#include "app/model/MVNodeLink.h"

#include <atomic>
#include <new>

#include "app/scene/MVSceneNode.h"
#include "library/core/LThread.h"
#include "library/core/LVector.h"

namespace {

bool MVNodeLinkIsChild(const LSceneNode& parent, const LSceneNode* node)
{
    for (const LSceneNode* child = parent.GetFirstChild(); child; child = child->GetNextSibling())
        if (child == node)
            return true;
    return false;
}

// Clears the link of every child that has one: whole, or with a key only
// its entry under that key, which is the child itself. Either removes the
// child (and only entry nodes), so the siblings already passed stay valid.
void MVNodeLinkClearChildren(MVSceneNode& node, const MVSceneNode* key)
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
        if (key)
            link->ClearUnder(key);
        LSceneNode* at = passed ? passed->GetNextSibling() : node.GetFirstChild();
        // A link holding a newer node under the key than this child lets
        // the child stay: the whole link goes then, as without a key.
        if (!key || at == child)
            link->Clear();
        child = passed ? passed->GetNextSibling() : node.GetFirstChild();
    }
}

// An entry's word: the number of its key above the dirty bit; 0 outside
// any link.
constexpr uint32_t kMVNodeLinkDirtyBit = 1;
constexpr uint32_t kMVNodeLinkLargestKey = 0x7FFFFFFF;

// The scene roots entries were made under, each with the number its
// entries keep. Few roots live at once (an editor, a print preview), so
// a list serves. A number is not given again while numbers last, so the
// entries of a root that is gone match no later root.
struct MVNodeLinkKey {
    const MVSceneNode* root;
    uint32_t number;
};

LVector<MVNodeLinkKey>& MVNodeLinkKeys()
{
    // Never destroyed: roots may outlive static destruction.
    static LVector<MVNodeLinkKey>* keys = new LVector<MVNodeLinkKey>;
    return *keys;
}

// The keys are shared by every thread that builds scenes.
LLockObject& MVNodeLinkKeysLock()
{
    static LLockObject* lock = new LLockObject;
    return *lock;
}

uint32_t g_mvNodeLinkNextKey = 1;
// Counts the numbers given up. Each thread keeps the last root it asked
// for, good while the count stands: a scene update asks for the same root
// at every link it looks at, and a lock there costs more than the walk.
std::atomic<uint64_t> g_mvNodeLinkKeysForgotten{0};
thread_local const MVSceneNode* t_mvNodeLinkCachedRoot = nullptr;
thread_local uint32_t t_mvNodeLinkCachedNumber = 0;
thread_local uint64_t t_mvNodeLinkCachedForgotten = 0;

// The key's number looked up under the lock, and kept as the thread's last.
__attribute__((noinline)) uint32_t MVNodeLinkKeyNumberLocked(const MVSceneNode* key)
{
    LLockObjectLocker locker(MVNodeLinkKeysLock());
    for (const MVNodeLinkKey& entry : MVNodeLinkKeys())
        if (entry.root == key) {
            // Read under the lock, which every change of the count holds.
            t_mvNodeLinkCachedForgotten = g_mvNodeLinkKeysForgotten.load(std::memory_order_relaxed);
            t_mvNodeLinkCachedRoot = key;
            t_mvNodeLinkCachedNumber = entry.number;
            return entry.number;
        }
    return 0;
}

// The key's number; 0 for a root no entry was made under.
inline uint32_t MVNodeLinkKeyNumber(const MVSceneNode* key)
{
    if (key == t_mvNodeLinkCachedRoot &&
        t_mvNodeLinkCachedForgotten == g_mvNodeLinkKeysForgotten.load(std::memory_order_acquire))
        return t_mvNodeLinkCachedNumber;
    return MVNodeLinkKeyNumberLocked(key);
}

bool MVNodeLinkNumberInUse(uint32_t number)
{
    for (const MVNodeLinkKey& entry : MVNodeLinkKeys())
        if (entry.number == number)
            return true;
    return false;
}

// The key's number, given it on first use; 0 without memory for it.
uint32_t MVNodeLinkRegisterKey(const MVSceneNode* key)
{
    LLockObjectLocker locker(MVNodeLinkKeysLock());
    if (const uint32_t number = MVNodeLinkKeyNumber(key))
        return number;
    // After two thousand million roots the numbers start again, past the
    // ones still held.
    while (MVNodeLinkNumberInUse(g_mvNodeLinkNextKey))
        g_mvNodeLinkNextKey = g_mvNodeLinkNextKey >= kMVNodeLinkLargestKey ? 1 : g_mvNodeLinkNextKey + 1;
    const uint32_t number = g_mvNodeLinkNextKey;
    if (!MVNodeLinkKeys().Add(MVNodeLinkKey{key, number}))
        return 0;
    g_mvNodeLinkNextKey = number >= kMVNodeLinkLargestKey ? 1 : number + 1;
    return number;
}

} // namespace

uint64_t MVNodeLink::Tick()
{
    return ++s_clock;
}

uint64_t MVNodeLink::Now()
{
    return s_clock;
}

uint64_t MVNodeLink::GetLastUnplacedDirty()
{
    return s_unplacedDirty;
}

MVNodeLink::PlacedScope::PlacedScope()
{
    ++s_placedDepth;
}

MVNodeLink::PlacedScope::~PlacedScope()
{
    --s_placedDepth;
}

MVSceneNode* MVNodeLink::Item::GetNode() const
{
    return static_cast<MVSceneNode*>(const_cast<Item*>(this));
}

MVSceneNode* MVNodeLink::Item::GetContainer() const
{
    return MVSceneNode::From(GetNode()->GetParent());
}

uint32_t MVNodeLink::Item::GetWord() const
{
    return GetNode()->GetFamilyWord();
}

void MVNodeLink::Item::SetWord(uint32_t word)
{
    GetNode()->SetFamilyWord(word);
}

MVSceneNode* MVNodeLink::Item::GetKey() const
{
    const uint32_t number = GetWord() >> 1;
    if (!number)
        return nullptr;
    LLockObjectLocker locker(MVNodeLinkKeysLock());
    for (const MVNodeLinkKey& entry : MVNodeLinkKeys())
        if (entry.number == number)
            return const_cast<MVSceneNode*>(entry.root);
    return nullptr;
}

bool MVNodeLink::Item::IsDirty() const
{
    return (GetWord() & kMVNodeLinkDirtyBit) != 0;
}

void MVNodeLink::Item::SetDirty(bool dirty)
{
    const uint32_t word = GetWord();
    SetWord(dirty ? (word | kMVNodeLinkDirtyBit) : (word & ~kMVNodeLinkDirtyBit));
}

MVNodeLink* MVNodeLink::Item::GetLink() const
{
    uintptr_t word = m_next;
    while (word && !(word & kLinkTag))
        word = reinterpret_cast<const Item*>(word)->m_next;
    return reinterpret_cast<MVNodeLink*>(word & ~kLinkTag);
}

MVNodeLink::Item* MVNodeLink::Find(const MVSceneNode* key) const
{
    if (!key || !Head())
        return nullptr;
    const uint32_t number = MVNodeLinkKeyNumber(key);
    if (!number)
        return nullptr;
    for (Item* item = Head(); item; item = item->GetNext())
        if ((item->GetWord() >> 1) == number)
            return item;
    return nullptr;
}

MVNodeLink::Item* MVNodeLink::Attach(MVSceneNode* node, MVSceneNode* key, MVSceneNode* container, bool top)
{
    if (!node || !key || node->GetNodeLink())
        return nullptr;
    const uint32_t number = MVNodeLinkRegisterKey(key);
    if (!number)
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
    item->SetWord(number << 1 | kMVNodeLinkDirtyBit);
    item->m_next = head ? reinterpret_cast<uintptr_t>(head) : EndTag();
    SetHead(item);
    SetFlag(kDirtyAsked, false);
    return item;
}

void MVNodeLink::Drop(Item* item, const MVSceneNode* key)
{
    MVSceneNode* node = item->GetNode();
    LSceneNode* container = node->GetParent();
    // Out of the tree first, so that nothing cleared below can take
    // the node with it while its children are still being cleared.
    const bool owned = container && container->DetachNode(node) == node;
    MVNodeLinkClearChildren(*node, key);
    if (owned)
        delete node;
}

void MVNodeLink::Clear()
{
    // The head is read again each time: clearing the nodes below may drop
    // other entries of this link.
    while (Item* item = Head()) {
        SetHead(item->GetNext());
        item->m_next = 0;
        item->SetWord(0);
        Drop(item, nullptr);
    }
    SetFlag(kDirtyAsked, false);
}

void MVNodeLink::ClearUnder(const MVSceneNode* key)
{
    Item* item = Find(key);
    if (!item)
        return;
    Forget(item->GetNode());
    Drop(item, key);
    if (!Head())
        SetFlag(kDirtyAsked, false);
}

void MVNodeLink::DirtyEntries()
{
    if (HasFlag(kDirtying))
        return;
    if (s_placedDepth == 0)
        s_unplacedDirty = Tick();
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

void MVNodeLink::DirtyOwn()
{
    if (s_placedDepth == 0)
        s_unplacedDirty = Tick();
    if (!Head()) {
        SetFlag(kDirtyAsked, true);
        return;
    }
    for (Item* item = Head(); item; item = item->GetNext())
        item->SetDirty(true);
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
        item->SetWord(0);
        return;
    }
}

void MVNodeLink::ForgetKey(const MVSceneNode* key)
{
    LLockObjectLocker locker(MVNodeLinkKeysLock());
    LVector<MVNodeLinkKey>& keys = MVNodeLinkKeys();
    for (uint64_t i = 0; i < keys.GetCount(); ++i) {
        if (keys[i].root != key)
            continue;
        keys[i] = keys[keys.GetCount() - 1];
        keys.SetCount(keys.GetCount() - 1);
        g_mvNodeLinkKeysForgotten.fetch_add(1, std::memory_order_release);
        return;
    }
}
