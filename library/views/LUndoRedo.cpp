/*
 * Keeps undoable steps in a singly linked list, newest first, and runs them together as a group or
 * one at a time as a history. The history leaves undone steps in the list and counts them in
 * undoneCount. A new step needs _AddItem before AddItem: otherwise it would take an undone step's
 * place in that count.
 */
#include "library/views/LUndoRedo.h"

#include <cstring>

#include "library/core/LVector.h"

LUndoRedoGroup::~LUndoRedoGroup()
{
    while (LUndoRedoItem* item = first) {
        first = item->next;
        delete item;
    }
}

void LUndoRedoGroup::AddItem(LUndoRedoItem* item)
{
    if (!item)
        return;
    item->next = first;
    first = item;
}

uint64_t LUndoRedoGroup::GetCount() const
{
    uint64_t n = 0;
    for (const LUndoRedoItem* item = first; item; item = item->next)
        ++n;
    return n;
}

void LUndoRedoGroup::Undo()
{
    for (LUndoRedoItem* item = first; item; item = item->next)
        item->Undo();
}

void LUndoRedoGroup::Redo()
{
    // The links run only towards older items, so redoing oldest first needs this copy, read
    // backwards.
    LVector<LUndoRedoItem*> items;
    for (LUndoRedoItem* item = first; item; item = item->next)
        items.Add(item);
    for (uint64_t i = items.GetCount(); i > 0; --i)
        items[i - 1]->Redo();
}

void LUndoRedoGroup::GetName(char* buffer) const
{
    if (!buffer)
        return;
    std::strncpy(buffer, name, kNameBytes - 1);
    // strncpy writes no terminator when the name fills all 259 bytes.
    buffer[kNameBytes - 1] = 0;
}

LUndoRedoItem* LUndoRedoStack::GetItemFromNewest(uint64_t position) const
{
    LUndoRedoItem* item = first;
    for (; item && position > 0; --position)
        item = item->next;
    return item;
}

void LUndoRedoStack::Undo()
{
    if (undoneCount >= GetCount())
        return;
    if (LUndoRedoItem* item = GetItemFromNewest(undoneCount)) {
        item->Undo();
        ++undoneCount;
    }
}

void LUndoRedoStack::Redo()
{
    if (undoneCount == 0)
        return;
    // With two undone, the count drops to 1 and the item at position 1, undone last, is redone.
    --undoneCount;
    if (LUndoRedoItem* item = GetItemFromNewest(undoneCount))
        item->Redo();
}

void LUndoRedoStack::_AddItem()
{
    for (; undoneCount > 0 && first; --undoneCount) {
        LUndoRedoItem* item = first;
        first = item->next;
        delete item;
    }
    undoneCount = 0;
}
