/*
 * Holds a block of UTF-8 text and edits, wraps and draws it, with byte offsets as the common
 * currency between text, layout, caret and selection. The text is cut into word blocks, the blocks
 * get sizes, and they are then placed in lines for a given width. Edits run as insert or remove
 * operations on the text, and undo items own those operations and replay them. An operation
 * reports the caret position through an interface that the editor itself implements. A change to
 * the text makes the offsets in the blocks and lines stale, so they have to be rebuilt in that
 * order.
 */
#pragma once

#include "library/core/LVector.h"
#include "library/views/LUndoRedo.h"
#include "library/views/LViewControlScrollable.h"
#include "mac/drawing/LTextLayout.h"

// A run of the text: a word, a run of blanks, a tab or a line break.
// Offsets and lengths are in bytes of the UTF-8 text.
struct LViewEditMultilineWordBlock {
    uint64_t start = 0;
    uint64_t length = 0;
    // With both flags false the block is a word or a run of blanks; the flags alone do not tell
    // which.
    bool lineBreak = false;
    bool tab = false;
    float width = 0;
    float height = 0;

    // No length is passed, so the text must end in a zero byte. For example "ab  c\n" gives a word
    // at 0 of length 2, blanks at 2 of length 2, a word at 4 of length 1 and a line break at 5.
    static void GetWordBlocksFromText(const char* text, LVector<LViewEditMultilineWordBlock>& list);
};

struct LViewEditMultilineBlockLayout {
    uint64_t start = 0;
    uint64_t length = 0;
    LBoundingBox2T<float> box{};
};

struct LViewEditMultilineLineLayout {
    LVector<LViewEditMultilineBlockLayout> blocks;
    LBoundingBox2T<float> box{};
    uint64_t start = 0;
    uint64_t length = 0;

    void AddLayoutBlock(const LViewEditMultilineBlockLayout& block);
    // The first byte after the line: a start of 10 and a length of 5 give 15, which is not part of
    // the line.
    uint64_t End() const { return start + length; }
};

struct LViewEditMultilineSelectionRect {
    LBoundingBox2T<float> box{};
    uint64_t line = 0;
};

// Told by a text operation where the caret belongs once it is done.
class LViewEditMultilineOperationComplete {
public:
    virtual ~LViewEditMultilineOperationComplete() = default;
    virtual void EvOperationComplete(unsigned long index) = 0;
};

// Puts bytes into the edit's text at an index and takes them out again.
class LViewEditMultilineOperationInsert {
public:
    LViewEditMultilineOperationInsert(LStringLongTemplate<char>* text, uint64_t index, const char* inserted,
                                      uint64_t length, LViewEditMultilineOperationComplete* complete);
    ~LViewEditMultilineOperationInsert();
    // A member-wise copy would share the raw inserted pointer between two objects, so copying is
    // ruled out.
    LViewEditMultilineOperationInsert(const LViewEditMultilineOperationInsert&) = delete;
    LViewEditMultilineOperationInsert& operator=(const LViewEditMultilineOperationInsert&) = delete;

    // False, the text untouched, when it cannot hold the bytes.
    bool Apply();
    // The index is fixed when the operation is made, so changes must be undone last first. Insert
    // 3 bytes at 5, then 2 bytes at 0: the first 3 now sit at 7, and taking them out at 5 works
    // only once the later 2 are gone.
    void Undo();

    LStringLongTemplate<char>* text;
    uint64_t index;
    char* inserted = nullptr;
    uint64_t length = 0;
    // Kept apart from length, so the buffer may be larger than the bytes in use; length has to
    // stay within it.
    uint64_t capacity = 0;
    LViewEditMultilineOperationComplete* complete;
};

// Takes bytes out of the edit's text and keeps them to put them back.
class LViewEditMultilineOperationRemove {
public:
    // Only records the range; the text stays as it is until Apply. The text and complete pointers
    // are borrowed and must outlive the operation.
    LViewEditMultilineOperationRemove(LStringLongTemplate<char>* text, uint64_t index, uint64_t count,
                                      LViewEditMultilineOperationComplete* complete)
        : text(text), index(index), count(count), complete(complete)
    {
    }

    bool Apply();
    void Undo();

    LStringLongTemplate<char>* text;
    uint64_t index;
    uint64_t count;
    // Undo needs these bytes: taking 6 bytes at 5 out of "hello world" leaves "hello", and "
    // world" must be kept to go back in at 5.
    LStringLongTemplate<char> removed;
    LViewEditMultilineOperationComplete* complete;
};

class LViewEditMultilineUndoRedoInsert : public LUndoRedoItem {
public:
    // Takes ownership: the operation must come from new and be deleted nowhere else, as the
    // destructor deletes it.
    explicit LViewEditMultilineUndoRedoInsert(LViewEditMultilineOperationInsert* operation) : operation(operation) {}
    ~LViewEditMultilineUndoRedoInsert() override { delete operation; }
    void Undo() override { operation->Undo(); }
    void Redo() override { operation->Apply(); }
    // No size is passed, so the buffer must already have room for the name.
    void GetName(char* buffer) const override;

    LViewEditMultilineOperationInsert* operation;
};

class LViewEditMultilineUndoRedoRemove : public LUndoRedoItem {
public:
    explicit LViewEditMultilineUndoRedoRemove(LViewEditMultilineOperationRemove* operation) : operation(operation) {}
    ~LViewEditMultilineUndoRedoRemove() override { delete operation; }
    void Undo() override { operation->Undo(); }
    void Redo() override { operation->Apply(); }
    void GetName(char* buffer) const override;

    LViewEditMultilineOperationRemove* operation;
};

// Byte steps over UTF-8 by the lead byte.
uint64_t LViewEditMultilineCharLength(unsigned char lead);
// In "aéb" the characters start at bytes 0, 1 and 3, so the step from 1 goes to 3 and the step
// back from 3 goes to 1.
uint64_t LViewEditMultilineNextIndex(const char* text, uint64_t length, uint64_t index);
uint64_t LViewEditMultilinePreviousIndex(const char* text, uint64_t index);

// The drawn multi-line text editor: UTF-8 text in word blocks, wrapped at
// the view's width, scrolled vertically to keep the caret in sight. All
// positions are on the content plane, all indexes byte offsets.
template <class P>
class LViewEditMultilineTemplate : public LViewControlScrollableTemplate<P>,
                                   public LViewEditMultilineOperationComplete {
public:
    using Base = LViewControlScrollableTemplate<P>;
    using Container = typename Base::Container;
    using Box = typename Base::Box;
    using Handle = typename Base::Handle;
    using WordBlock = LViewEditMultilineWordBlock;
    using BlockLayout = LViewEditMultilineBlockLayout;
    using LineLayout = LViewEditMultilineLineLayout;
    using SelectionRect = LViewEditMultilineSelectionRect;

    LViewEditMultilineTemplate(Container& parent, int id);
    ~LViewEditMultilineTemplate() override;

    void ViewInit() override;
    int MessageHandler(LViewMessage message) override;
    int EventHandler(LViewEvent event) override;
    void PaintContent(LPaintContext& context, const Box& area) override;
    void GetContentSizeRequested(float& width, float& height) override;
    // Wrapping decides the number of lines, so a height can only be given for a particular width.
    float GetContentHeightForWidth(float width) override;
    void EvContentSizeSet(float width, float height) override;
    // Undo items call their operation directly and know nothing of the editor, so this callback is
    // how it learns of the caret position after an undo or redo.
    void EvOperationComplete(unsigned long index) override;

    // Takes no width, as block sizes do not depend on wrapping. It has to come before
    // LayoutWordBlocks, which needs the sizes to place blocks in lines.
    void MeasureTextBlocks();
    bool LayoutWordBlocks(float width);
    const BlockLayout* GetLayoutBlockForIndex(uint64_t index) const;
    Box GetBoundsForCharacter(uint64_t index) const;
    uint64_t GetIndexAtPosition(float x, float y) const;
    uint64_t GetIndexAtPosition(const LineLayout& line, float x) const;
    void UpdateCaretRect();
    void UpdateSelectionRects();
    void InvalidateNonOverlappingRects(const LVector<SelectionRect>& old, const LVector<SelectionRect>& next);
    void ScrollToCaret();
    void DrawLayoutBlock(LPaintContext& context, const BlockLayout& block, const SelectionRect* selection);
    void tmntfTimer();
    void FocusLostLook();
    void FocusGainedLook();

    // Input.
    int EventHandleKeyboard(LViewEvent event) override;
    virtual int EventHandleKeyChar(LViewEvent event);
    // Changes the caller's event in place, so apply it once per event. With the view scrolled down
    // by 40, a click at y 10 lies at 50 on the content plane.
    void AdjustEventPositionScrolledNoParent(LViewEvent& event) const;
    void EvLButtonDown(float x, float y);
    int EvMouseMove(float x, float y);
    void EvDoubleClick(float x, float y);

    // Caret movement.
    void MoveCaret(uint64_t index, bool extend);
    void MoveCaretLeft(bool extend);
    void MoveCaretRight(bool extend);
    void MoveCaretUp(bool extend);
    void MoveCaretDown(bool extend);
    void MoveCaretPageUp(bool extend);
    void MoveCaretPageDown(bool extend);
    void MoveCaretHome(bool extend);
    void MoveCaretEnd(bool extend);
    void MoveCaretLeftWord(bool extend);
    void MoveCaretRightWord(bool extend);

    // Editing, each change an undoable item.
    void CmDelete();
    void CmBackspace();
    void CmDeleteWord();
    void CmBackspaceWord();
    void Copy();
    void Cut();
    void Paste();
    // Takes no length, so the text must be zero-terminated.
    void InsertText(uint64_t index, const char* utf8);
    void RemoveText(uint64_t index, uint64_t count);
    void AddUndoRedoItem(LUndoRedoItem* item);
    void Undo();
    void Redo();
    void ResumeLayout();

    // The word block holding the byte at index, or null.
    const WordBlock* GetWordBlockForIndex(uint64_t index) const;

    uint64_t GetLength() const { return text.GetLength(); }
    bool HasSelection() const { return selectionAnchor != selectionEnd; }
    // The anchor may lie after the end, as when selecting backwards: anchor 12 and end 5 give
    // lower 5 and upper 12, a range of 7 bytes. When both are equal, nothing is selected.
    uint64_t SelectionLower() const { return selectionAnchor < selectionEnd ? selectionAnchor : selectionEnd; }
    uint64_t SelectionUpper() const { return selectionAnchor < selectionEnd ? selectionEnd : selectionAnchor; }
    // The this-> is needed because the base class depends on P, and unqualified names are not
    // looked up there.
    float MarginX() const { return float(this->MapCharacterUnitsToPixelsX(2.0f)); }
    float MarginY() const { return float(this->MapCharacterUnitsToPixelsY(1.0f)); }

    LVector<WordBlock> wordBlocks;
    LVector<LineLayout> lines;
    Box contentBox{};
    float pageStep = 0;
    LVector<SelectionRect> selectionRects;
    LGuiColor selectionColour{LViewColour8(30, 144, 255)};
    LStringLongTemplate<char> text;
    LStringLongTemplate<char> defaultText;
    uint64_t caretIndex = 0;
    float preferredX = 0;
    uint64_t selectionAnchor = 0;
    uint64_t selectionEnd = 0;
    LTimerCallBack<LViewEditMultilineTemplate> blinkTimer{*this};
    bool caretShown = false;
    Box caretRect{};
    // Declared after text, so it is destroyed first, while the string that the operations point to
    // still exists.
    LUndoRedoStack undoStack;
    LUndoRedoGroup* currentUndoGroup = nullptr;
    uint32_t lastUndoTime = 0;
    bool layoutSuspended = false;
    uint64_t pendingCaret = 0;
    LPaintSurfaceAdvancedTextMeasurerSettings measurerSettings;

protected:
    // Width of the bytes from..to of the text.
    float MeasureBytes(const LPaintSurfaceAdvancedTextMeasurer& measurer, uint64_t from, uint64_t to) const;
    void InvalidateArea(const Box& area);
    void InvalidateSelectionRects();
};

using LViewEditMultiline = LViewEditMultilineTemplate<LPaintControlPrePaint>;
