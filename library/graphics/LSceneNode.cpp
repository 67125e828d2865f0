#include "library/graphics/LSceneNode.h"

#include <atomic>
#include <cstdint>
#include <new>

#include "library/core/LVector.h"

namespace {

// The views recorded for nodes: the roots of shown trees and detached
// subtrees that keep theirs, so a handful at any time.
struct LSceneNodeViewEntry {
    const LSceneNode* node;
    LSceneViewRef* view;
};

struct LSceneNodeViewTable {
    LVector<LSceneNodeViewEntry> entries;
    std::atomic_flag lock = ATOMIC_FLAG_INIT;

    void Lock()
    {
        while (lock.test_and_set(std::memory_order_acquire)) {
        }
    }
    void Unlock() { lock.clear(std::memory_order_release); }
    // Index of the node's entry; the count when there is none.
    uint64_t IndexOf(const LSceneNode* node) const
    {
        uint64_t i = 0;
        while (i < entries.GetCount() && entries[i].node != node)
            ++i;
        return i;
    }
};

// Never destroyed: nodes may die in static destructors at exit.
LSceneNodeViewTable& LSceneNodeViews()
{
    alignas(LSceneNodeViewTable) static unsigned char storage[sizeof(LSceneNodeViewTable)];
    static LSceneNodeViewTable* table = new (storage) LSceneNodeViewTable;
    return *table;
}

// Bumped under the table's lock by every change of it: a thread's last
// answer stands while it is unchanged (a repaint request looks its view up).
std::atomic<uint64_t> g_lSceneNodeViewsChanged{0};
thread_local const LSceneNode* t_lSceneNodeViewNode = nullptr;
thread_local LSceneViewRef* t_lSceneNodeView = nullptr;
thread_local uint64_t t_lSceneNodeViewChanged = 0;

// False when memory ran out.
bool LSceneNodeRecordView(const LSceneNode* node, LSceneViewRef* view)
{
    LSceneNodeViewTable& table = LSceneNodeViews();
    table.Lock();
    const uint64_t i = table.IndexOf(node);
    bool done = true;
    if (i < table.entries.GetCount())
        table.entries[i].view = view;
    else
        done = table.entries.Add(LSceneNodeViewEntry{node, view});
    g_lSceneNodeViewsChanged.fetch_add(1, std::memory_order_release);
    table.Unlock();
    return done;
}

void LSceneNodeDropView(const LSceneNode* node)
{
    LSceneNodeViewTable& table = LSceneNodeViews();
    table.Lock();
    const uint64_t count = table.entries.GetCount();
    const uint64_t i = table.IndexOf(node);
    if (i < count) {
        table.entries[i] = table.entries[count - 1];
        table.entries.SetCount(count - 1);
    }
    g_lSceneNodeViewsChanged.fetch_add(1, std::memory_order_release);
    table.Unlock();
}

LSceneViewRef* LSceneNodeLookUpView(const LSceneNode* node)
{
    if (node == t_lSceneNodeViewNode &&
        t_lSceneNodeViewChanged == g_lSceneNodeViewsChanged.load(std::memory_order_acquire))
        return t_lSceneNodeView;
    LSceneNodeViewTable& table = LSceneNodeViews();
    table.Lock();
    const uint64_t i = table.IndexOf(node);
    LSceneViewRef* view = i < table.entries.GetCount() ? table.entries[i].view : nullptr;
    t_lSceneNodeViewChanged = g_lSceneNodeViewsChanged.load(std::memory_order_relaxed);
    t_lSceneNodeViewNode = node;
    t_lSceneNodeView = view;
    table.Unlock();
    return view;
}

// The distances kept for the nodes below a node, per thread as its trees
// are: an open table keyed by the node. Made when the first is kept and
// freed with the last, so that no thread leaves one behind.
class LSceneNodeShifts {
public:
    ~LSceneNodeShifts() { delete[] m_slots; }
    // Null when absent.
    LPointTemplate<float>* Find(const LSceneNode* node) const
    {
        if (!m_slots)
            return nullptr;
        for (uint64_t i = Home(node);; i = (i + 1) & m_mask) {
            if (m_slots[i].node == node)
                return &m_slots[i].d;
            if (!m_slots[i].node)
                return nullptr;
        }
    }
    // False without memory.
    bool Insert(const LSceneNode* node, LPointTemplate<float> d)
    {
        if ((m_count + 1) * 2 > m_mask + 1 && !Grow())
            return false;
        uint64_t i = Home(node);
        while (m_slots[i].node)
            i = (i + 1) & m_mask;
        m_slots[i] = {node, d};
        ++m_count;
        return true;
    }
    void Erase(const LSceneNode* node)
    {
        if (!m_slots)
            return;
        uint64_t i = Home(node);
        while (m_slots[i].node != node) {
            if (!m_slots[i].node)
                return;
            i = (i + 1) & m_mask;
        }
        // Later slots of the run move back into the gap they may fill.
        for (uint64_t j = (i + 1) & m_mask; m_slots[j].node; j = (j + 1) & m_mask) {
            const uint64_t home = Home(m_slots[j].node);
            if (((j - home) & m_mask) >= ((j - i) & m_mask)) {
                m_slots[i] = m_slots[j];
                i = j;
            }
        }
        m_slots[i] = {};
        --m_count;
    }

private:
    struct Slot {
        const LSceneNode* node = nullptr;
        LPointTemplate<float> d{0, 0};
    };
    uint64_t Home(const LSceneNode* node) const
    {
        return ((reinterpret_cast<uintptr_t>(node) >> 4) * 0x9E3779B97F4A7C15ull >> 20) & m_mask;
    }
    bool Grow()
    {
        const uint64_t size = m_slots ? (m_mask + 1) * 2 : 64;
        Slot* slots = new (std::nothrow) Slot[size];
        if (!slots)
            return false;
        Slot* old = m_slots;
        const uint64_t oldSize = old ? m_mask + 1 : 0;
        m_slots = slots;
        m_mask = size - 1;
        m_count = 0;
        for (uint64_t i = 0; i < oldSize; ++i)
            if (old[i].node)
                Insert(old[i].node, old[i].d);
        delete[] old;
        return true;
    }

    Slot* m_slots = nullptr;
    uint64_t m_mask = 0;
    uint64_t m_count = 0;
};

LSceneNodeShifts*& LSceneNodeLaterShifts()
{
    static thread_local LSceneNodeShifts* table = nullptr;
    return table;
}

} // namespace

LSceneNode::~LSceneNode()
{
    if (m_hasOwnView)
        LSceneNodeDropView(this);
    if (m_movedLater) {
        LSceneNodeShifts*& table = LSceneNodeLaterShifts();
        table->Erase(this);
        if (--s_laterCount == 0) {
            delete table;
            table = nullptr;
        }
    }
    while (LSceneNode* child = m_firstChild) {
        m_firstChild = child->m_next;
        child->m_next = nullptr;
        child->m_parent = nullptr;
        delete child;
    }
}

LPointTemplate<float> LSceneNode::GetOwnLaterShift() const
{
    if (!m_movedLater)
        return {0, 0};
    const LSceneNodeShifts* table = LSceneNodeLaterShifts();
    const LPointTemplate<float>* found = table ? table->Find(this) : nullptr;
    return found ? *found : LPointTemplate<float>{0, 0};
}

LPointTemplate<float> LSceneNode::GetLaterShift() const
{
    LPointTemplate<float> sum{0, 0};
    for (const LSceneNode* p = m_parent; p; p = p->m_parent)
        if (p->m_movedLater)
            sum = sum + p->GetOwnLaterShift();
    return sum;
}

LPointTemplate<float> LSceneNode::GetChildLaterShift() const
{
    if (s_laterCount == 0)
        return {0, 0};
    return GetLaterShift() + GetOwnLaterShift();
}

LMatrix<float> LSceneNode::GetChildMatrix(const LSceneNode& child, const LMatrix<float>& matrix) const
{
    const LPointTemplate<float> d = GetChildOffset(child);
    const float dx = d.x;
    const float dy = d.y;
    LMatrix<float> result = matrix;
    // Only the point-carrying components move.
    result.m[12] = dx * matrix.m[0] + dy * matrix.m[4] + matrix.m[12];
    result.m[13] = dx * matrix.m[1] + dy * matrix.m[5] + matrix.m[13];
    return result;
}

void LSceneNode::Draw(LPaintContext& context, const LMatrix<float>& matrix)
{
    for (LSceneNode* child = m_firstChild; child; child = child->m_next)
        child->Draw(context, GetChildMatrix(*child, matrix));
}

LSceneNode* LSceneNode::HitTest(float x, float y)
{
    LSceneNode* result = nullptr;
    for (LSceneNode* child = m_firstChild; child; child = child->m_next)
        if (LSceneNode* hit = child->HitTest(x - GetChildOffset(*child).x, y - GetChildOffset(*child).y))
            result = hit;
    return result;
}

LBoundingBox2T<float> LSceneNode::GetBoundingRect()
{
    LBoundingBox2T<float> result;
    for (LSceneNode* child = m_firstChild; child; child = child->m_next) {
        LBoundingBox2T<float> r = child->GetBoundingRect();
        if (r.IsEmpty())
            continue;
        // Into this node's coordinates, as every rectangle a node returns is.
        const LPointTemplate<float> d = GetChildOffset(*child);
        const float dx = d.x;
        const float dy = d.y;
        r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
        if (result.IsEmpty()) {
            result = r;
        } else {
            if (r.left < result.left)
                result.left = r.left;
            if (r.top < result.top)
                result.top = r.top;
            if (r.right > result.right)
                result.right = r.right;
            if (r.bottom > result.bottom)
                result.bottom = r.bottom;
        }
    }
    return result;
}

void LSceneNode::MarkBoundsChanged()
{
    m_boundsChanged = true;
    // Every node above a changed one is marked, so the walk can stop at
    // the first that already is.
    for (LSceneNode* p = m_parent; p && !p->m_childBoundsChanged; p = p->m_parent)
        p->m_childBoundsChanged = true;
}

void LSceneNode::MarkPlaceChanged()
{
    if (m_parent)
        m_parent->MarkBoundsChanged();
    else
        MarkBoundsChanged();
}

void LSceneNode::Update()
{
    MarkBoundsChanged();
    if (LSceneViewRef* view = GetView())
        view->UpdateNode(*this);
}

LSceneViewRef* LSceneNode::GetView() const
{
    for (const LSceneNode* node = this; node; node = node->m_parent)
        if (node->m_hasOwnView)
            return LSceneNodeLookUpView(node);
    return nullptr;
}

void LSceneNode::ForgetOwnViews()
{
    if (m_hasOwnView) {
        LSceneNodeDropView(this);
        m_hasOwnView = false;
    }
    for (LSceneNode* child = m_firstChild; child; child = child->m_next)
        child->ForgetOwnViews();
}

void LSceneNode::SetOwnView(LSceneViewRef* view)
{
    // Only where it differs from what the node would inherit.
    const LSceneViewRef* inherited = m_parent ? m_parent->GetView() : nullptr;
    if (view != inherited)
        m_hasOwnView = LSceneNodeRecordView(this, view);
}

void LSceneNode::SetPositionAbsolute(float x, float y)
{
    // Stored less the distances kept above, which the reads add back; one
    // kept here is for the nodes below and stays.
    if (s_laterCount != 0 && m_parent) {
        const LPointTemplate<float> d = GetLaterShift();
        x -= d.x;
        y -= d.y;
    }
    if (m_x == x && m_y == y)
        return;
    m_x = x;
    m_y = y;
    MarkBoundsChanged();
}

void LSceneNode::SetChildLocalPosition(LSceneNode* child, float x, float y)
{
    if (!child)
        return;
    child->SetPositionAbsolute(GetPositionX() + x, GetPositionY() + y);
}

void LSceneNode::SetView(LSceneViewRef* view)
{
    ForgetOwnViews();
    SetOwnView(view);
}

bool LSceneNode::CanAdopt(const LSceneNode* node) const
{
    if (!node || node == this || node->m_next || node->m_parent)
        return false;
    // Adopting a node whose subtree holds this one would close a cycle.
    for (const LSceneNode* p = m_parent; p; p = p->m_parent)
        if (p == node)
            return false;
    return true;
}

void LSceneNode::AdoptTail(LSceneNode* node)
{
    node->m_parent = this;
    node->ForgetOwnViews();
    // Placed from where this node is read, and those below it stand where
    // they stood: the distances kept above are taken back from them, kept
    // with the node for its own (a walk over this node's subtree saved).
    if (s_laterCount != 0) {
        const LPointTemplate<float> above = GetLaterShift();
        const LPointTemplate<float> into = above + GetOwnLaterShift();
        node->m_x += m_x + above.x;
        node->m_y += m_y + above.y;
        node->TranslateSubtreeLater(-into.x, -into.y);
    } else {
        node->m_x += m_x;
        node->m_y += m_y;
    }
    node->MarkBoundsChanged();
    if (LSceneViewRef* view = GetView())
        view->UpdateNode(*node);
}

void LSceneNode::AddNodeTop(LSceneNode* node)
{
    if (!CanAdopt(node))
        return;
    node->m_next = nullptr;
    if (!m_firstChild) {
        m_firstChild = node;
    } else {
        LSceneNode* last = m_firstChild;
        while (last->m_next)
            last = last->m_next;
        last->m_next = node;
    }
    AdoptTail(node);
}

void LSceneNode::AddNodeBottom(LSceneNode* node)
{
    if (!CanAdopt(node))
        return;
    node->m_next = m_firstChild;
    m_firstChild = node;
    AdoptTail(node);
}

bool LSceneNode::Unlink(LSceneNode* node)
{
    LSceneNode** link = &m_firstChild;
    while (*link && *link != node)
        link = &(*link)->m_next;
    if (!*link)
        return false;
    // The subtree leaves with the positions it has: the distances kept
    // above go with it.
    const LPointTemplate<float> kept = GetChildLaterShift();
    // The subtree keeps the view it was shown in.
    LSceneViewRef* view = node->m_hasOwnView ? nullptr : GetView();
    *link = node->m_next;
    node->m_next = nullptr;
    node->m_parent = nullptr;
    node->TranslateSubtreeLater(kept.x, kept.y);
    if (view)
        node->SetOwnView(view);
    MarkBoundsChanged();
    return true;
}

void LSceneNode::DeleteNode(LSceneNode* node)
{
    if (!node)
        return;
    // The area it covered is repainted whether or not it is a child.
    if (LSceneViewRef* view = node->GetView())
        view->UpdateNode(*node);
    if (Unlink(node))
        delete node;
}

LSceneNode* LSceneNode::DetachNode(LSceneNode* node)
{
    if (!node)
        return nullptr;
    if (LSceneViewRef* view = node->GetView())
        view->UpdateNode(*node);
    return Unlink(node) ? node : nullptr;
}

void LSceneNode::MoveNodeBottom(LSceneNode* node)
{
    if (!node || node == this || !node->m_parent || node->m_parent == this)
        return;
    for (const LSceneNode* p = m_parent; p; p = p->m_parent)
        if (p == node)
            return;
    LSceneNode* from = node->m_parent;
    // It stands where it stood: what the distances kept above differ by is
    // kept with it.
    const LPointTemplate<float> d = from->GetChildLaterShift() - GetChildLaterShift();
    LSceneNode** link = &from->m_firstChild;
    while (*link && *link != node)
        link = &(*link)->m_next;
    if (!*link)
        return;
    *link = node->m_next;
    from->MarkBoundsChanged();
    node->m_next = m_firstChild;
    m_firstChild = node;
    node->m_parent = this;
    node->TranslateSubtreeLater(d.x, d.y);
    node->MarkPlaceChanged();
}

void LSceneNode::TranslateSubtree(float dx, float dy)
{
    m_x += dx;
    m_y += dy;
    MarkPlaceChanged();
    ShiftBelow(dx, dy);
}

void LSceneNode::TranslateSubtreeLater(float dx, float dy)
{
    if (dx == 0 && dy == 0)
        return;
    m_x += dx;
    m_y += dy;
    MarkPlaceChanged();
    if (!m_firstChild)
        return;
    LSceneNodeShifts*& table = LSceneNodeLaterShifts();
    if (!m_movedLater) {
        if (!table)
            table = new (std::nothrow) LSceneNodeShifts;
        if (!table || !table->Insert(this, LPointTemplate<float>{dx, dy})) {
            // Without memory the nodes below are moved now.
            if (table && s_laterCount == 0) {
                delete table;
                table = nullptr;
            }
            ShiftBelow(dx, dy);
            return;
        }
        m_movedLater = true;
        ++s_laterCount;
        return;
    }
    if (LPointTemplate<float>* kept = table->Find(this))
        *kept = *kept + LPointTemplate<float>{dx, dy};
}

void LSceneNode::SettleOwnTranslation()
{
    if (!m_movedLater)
        return;
    const LPointTemplate<float> d = GetOwnLaterShift();
    LSceneNodeShifts*& table = LSceneNodeLaterShifts();
    table->Erase(this);
    m_movedLater = false;
    if (--s_laterCount == 0) {
        delete table;
        table = nullptr;
    }
    // The positions read do not change: no bounds are marked.
    ShiftBelow(d.x, d.y);
}

void LSceneNode::SettleTranslations()
{
    if (s_laterCount == 0)
        return;
    for (LSceneNode* p = this; p; p = p->m_parent)
        if (p->m_movedLater)
            p->SettleOwnTranslation();
}

void LSceneNode::ShiftBelow(float dx, float dy)
{
    if (dx == 0 && dy == 0)
        return;
    // The walk waits on each node's memory, one node after another: the
    // children's subtrees are walked side by side, a node of each in turn,
    // so that their fetches overlap. Each lane goes depth first without a
    // stack: down to the first child, else on to the next sibling of the
    // nearest ancestor below its subtree's top that has one.
    constexpr int kLanes = 8;
    LSceneNode* top[kLanes];
    LSceneNode* at[kLanes];
    LSceneNode* waiting = m_firstChild;
    int lanes = 0;
    for (; lanes < kLanes && waiting; ++lanes, waiting = waiting->m_next)
        top[lanes] = at[lanes] = waiting;
    while (lanes > 0) {
        for (int i = 0; i < lanes;) {
            LSceneNode* node = at[i];
            node->m_x += dx;
            node->m_y += dy;
            LSceneNode* next = node->m_firstChild;
            if (!next) {
                while (node != top[i] && !node->m_next)
                    node = node->m_parent;
                next = node != top[i] ? node->m_next : nullptr;
            }
            if (next) {
                at[i++] = next;
            } else if (waiting) {
                top[i] = at[i] = waiting;
                waiting = waiting->m_next;
                ++i;
            } else {
                // The last lane takes this one's place and its turn.
                --lanes;
                top[i] = top[lanes];
                at[i] = at[lanes];
            }
        }
    }
}
