#include "app/scene/MVPickableIterator.h"

#include <new>

#include "app/model/MVArrayUtil.h"

MVPickable* MVListableNodeLink::GetNode() const
{
    const MVNodeLink::Item* item = link ? link->Find(key) : nullptr;
    MVSceneNode* node = item ? item->GetNode() : nullptr;
    return node ? dynamic_cast<MVPickable*>(node) : nullptr;
}

namespace {

// What the score order reads of one entry.
struct MVPickableIteratorKey {
    MVListableNodeLink* entry = nullptr;
    int bar = -1;
    float offset = 0;
    bool live = false;
};

MVPickableIteratorKey MVPickableIteratorKeyOf(MVListableNodeLink& entry)
{
    MVPickableIteratorKey key;
    key.entry = &entry;
    if (const MVPickable* node = entry.GetNode()) {
        key.live = true;
        key.bar = node->GetBarIndex();
        key.offset = node->GetBarOffset();
    }
    return key;
}

// The score order of two live entries.
bool MVPickableIteratorBefore(int barA, float offsetA, int barB, float offsetB)
{
    if (barA != -1 && barB != -1 && barA != barB)
        return barA < barB;
    return offsetA < offsetB;
}

bool MVPickableIteratorKeyBefore(const MVPickableIteratorKey& a, const MVPickableIteratorKey& b)
{
    return MVPickableIteratorBefore(a.bar, a.offset, b.bar, b.offset);
}

// Sorts a run of live entries. When every entry has a bar and a number for
// an offset, the order is by (bar, offset) and any stable sort gives the
// one result; a node without a bar is ordered against each other node by
// offset alone, an order that need not be transitive, so such a run moves
// its entries one neighbour at a time, as the general sort does.
void MVPickableIteratorSortRun(MVPickableIteratorKey* keys, uint64_t count)
{
    bool ordered = true;
    for (uint64_t i = 0; i < count && ordered; ++i)
        ordered = keys[i].bar != -1 && keys[i].offset == keys[i].offset;
    if (ordered) {
        MVArrayStableSort(keys, count, MVPickableIteratorKeyBefore);
        return;
    }
    for (uint64_t i = 1; i < count; ++i)
        for (uint64_t k = i; k > 0 && MVPickableIteratorKeyBefore(keys[k], keys[k - 1]); --k) {
            const MVPickableIteratorKey t = keys[k];
            keys[k] = keys[k - 1];
            keys[k - 1] = t;
        }
}

} // namespace

bool MVListableNodeLinkLessThan(const MVListableNodeLink& a, const MVListableNodeLink& b)
{
    const MVPickable* nodeA = a.GetNode();
    const MVPickable* nodeB = b.GetNode();
    if (!nodeA || !nodeB)
        return false;
    return MVPickableIteratorBefore(nodeA->GetBarIndex(), nodeA->GetBarOffset(), nodeB->GetBarIndex(),
                                    nodeB->GetBarOffset());
}

template <>
bool LList<MVListableNodeLink>::Sort(bool (*before)(const MVListableNodeLink&, const MVListableNodeLink&))
{
    auto general = [before](const MVListableNodeLink* a, const MVListableNodeLink* b) { return before(*a, *b); };
    if (before != &MVListableNodeLinkLessThan)
        return Sort(general);
    const uint64_t n = GetCount();
    if (n < 2)
        return false;
    MVPickableIteratorKey* keys = new (std::nothrow) MVPickableIteratorKey[n];
    if (!keys)
        return Sort(general);
    uint64_t i = 0;
    for (MVListableNodeLink* e = m_head; e; e = e->next)
        keys[i++] = MVPickableIteratorKeyOf(*e);
    // An entry without a node is ordered against nothing, so nothing moves
    // past it: the runs between such entries sort on their own.
    for (i = 0; i < n;) {
        if (!keys[i].live) {
            ++i;
            continue;
        }
        uint64_t end = i;
        while (end < n && keys[end].live)
            ++end;
        MVPickableIteratorSortRun(keys + i, end - i);
        i = end;
    }
    bool moved = false;
    i = 0;
    for (MVListableNodeLink* e = m_head; e; e = e->next, ++i)
        if (keys[i].entry != e)
            moved = true;
    if (moved) {
        m_head = keys[0].entry;
        for (i = 0; i + 1 < n; ++i)
            keys[i].entry->next = keys[i + 1].entry;
        keys[n - 1].entry->next = nullptr;
    }
    delete[] keys;
    return moved;
}

MVPickableIterator::MVPickableIterator(LList<MVListableNodeLink>& list, MVPickableType type, bool sort)
    : m_current(nullptr), m_type(type)
{
    if (sort)
        list.Sort(MVListableNodeLinkLessThan);
    m_current = list.GetHead();
    SkipToMatch();
}

MVPickableIterator::MVPickableIterator(const LListIterator<MVListableNodeLink>& position, MVPickableType type)
    : m_current(position.Get()), m_type(type)
{
    SkipToMatch();
}

MVPickable* MVPickableIterator::GetNode() const
{
    MVPickable* node = m_current ? m_current->GetNode() : nullptr;
    return node && node->GetPickableType() == m_type ? node : nullptr;
}

void MVPickableIterator::Next()
{
    if (!m_current)
        return;
    m_current = m_current->next;
    SkipToMatch();
}

void MVPickableIterator::SkipToMatch()
{
    while (m_current && !GetNode())
        m_current = m_current->next;
}
