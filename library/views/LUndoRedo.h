#pragma once

#include <cstdint>

// One undoable step; owners link their items by next.
class LUndoRedoItem {
public:
    LUndoRedoItem() = default;
    LUndoRedoItem(const LUndoRedoItem&) = delete;
    LUndoRedoItem& operator=(const LUndoRedoItem&) = delete;
    virtual ~LUndoRedoItem() = default;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    // Into a buffer of at least 260 bytes.
    virtual void GetName(char* buffer) const = 0;

    LUndoRedoItem* next = nullptr;
};

// Items undone and redone together, newest first.
class LUndoRedoGroup : public LUndoRedoItem {
public:
    static constexpr uint64_t kNameBytes = 260;

    LUndoRedoGroup() { name[0] = 0; }
    ~LUndoRedoGroup() override;
    void Undo() override;
    void Redo() override;
    void GetName(char* buffer) const override;
    virtual void _AddItem() {}

    // Takes the item; it becomes the newest.
    void AddItem(LUndoRedoItem* item);
    uint64_t GetCount() const;
    LUndoRedoItem* GetNewest() const { return first; }

    char name[kNameBytes];
    LUndoRedoItem* first = nullptr;
};

// The history: the newest items may be undone, and are dropped when a new
// item comes.
class LUndoRedoStack : public LUndoRedoGroup {
public:
    void Undo() override;
    void Redo() override;
    void _AddItem() override;

    // The item at that position counted from the newest (0), or null.
    LUndoRedoItem* GetItemFromNewest(uint64_t position) const;
    // The newest item that is not undone, or null.
    LUndoRedoItem* GetNewestDone() const { return GetItemFromNewest(undoneCount); }

    uint64_t undoneCount = 0;
};
