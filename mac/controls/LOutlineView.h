#pragma once

#include <cstdint>

#include "library/core/LVector.h"
#include "platform/drawing/PGC.h"
#include "platform/controls/POutlineView.h"
#include "platform/windows/PRunLoop.h"
#include "mac/controls/LTextControls.h"

class LMacWindow;
class LCocoaListControlClickHandler;
class LCocoaOutlineViewManager;
class LDragSource;
class LDropTarget;
class LGuiIcon;
class PImage;
class PScrollView;
class LCustomCocoaScrollView;
using LWindow = LMacWindow;

// The command key under which a row-based view reports taking the focus.
extern const char keyCmdTVFocusSet[];
// The key under which an editable cell's text field carries its row's node.
extern const char kOutlineViewRowNode[];

// A text owned by its holder: a new[] copy, null for none.
class LOutlineText {
public:
    LOutlineText() = default;
    LOutlineText(const LOutlineText&) = delete;
    LOutlineText& operator=(const LOutlineText&) = delete;
    ~LOutlineText() { delete[] m_text; }
    const char* Get() const { return m_text; }
    // "" for none.
    const char* GetOrEmpty() const { return m_text ? m_text : ""; }
    void Set(const char* text);
    bool IsSet() const { return m_text != nullptr; }

private:
    char* m_text = nullptr;
};

// The content of one cell.
class LCocoaOutlineViewItemModel : public PObject, public PStringValue {
public:
    bool GetCanShowImage() const { return m_canShowImage; }
    void SetCanShowImage(bool can) { m_canShowImage = can; }
    // Null while none was set.
    const char* GetText() const { return m_text.Get(); }
    void SetText(const char* text) { m_text.Set(text); }
    PImage* GetImage() const { return m_image; }
    void SetImage(PImage* image);
    PImage* GetSelectedImage() const { return m_selectedImage; }
    void SetSelectedImage(PImage* image);
    uint64_t GetData() const { return m_data; }
    void SetData(uint64_t data) { m_data = data; }
    const char* GetStringValue() const override { return m_text.GetOrEmpty(); }

protected:
    ~LCocoaOutlineViewItemModel() override;

private:
    bool m_canShowImage = false;
    LOutlineText m_text;
    PImage* m_image = nullptr;         // retained
    PImage* m_selectedImage = nullptr; // retained
    uint64_t m_data = 0;
};

// What a row model asks of its delegate.
class LCocoaOutlineViewRowDelegate {
public:
    virtual ~LCocoaOutlineViewRowDelegate() = default;
    virtual LCocoaOutlineViewItemModel* ItemForColumn(const char* columnId) = 0;
    virtual const char* TextForColumn(const char* columnId) = 0;
};

// One row of an outline view: its node, flags and colours.
class LCocoaOutlineViewRowModel : public PObject {
public:
    bool GetCanHaveChildRows() const { return m_canHaveChildRows; }
    void SetCanHaveChildRows(bool can) { m_canHaveChildRows = can; }
    bool IsExpanded() const { return m_expanded; }
    void SetExpanded(bool expanded) { m_expanded = expanded; }
    bool GetCheckboxState() const { return m_checkboxState; }
    void SetCheckboxState(bool state) { m_checkboxState = state; }
    bool GetShowCheckBox() const { return m_showCheckBox; }
    void SetShowCheckBox(bool show) { m_showCheckBox = show; }
    PTreeNode* GetTreeNode() const { return m_treeNode; }
    void SetTreeNode(PTreeNode* node) { m_treeNode = node; }
    LCocoaOutlineViewRowDelegate* GetDelegate() const { return m_delegate; }
    void SetDelegate(LCocoaOutlineViewRowDelegate* delegate) { m_delegate = delegate; }
    // Null while none was set.
    const PColor* GetTextColor() const { return m_hasTextColor ? &m_textColor : nullptr; }
    void SetTextColor(const PColor* colour);
    const PColor* GetBackgroundColor() const { return m_hasBackgroundColor ? &m_backgroundColor : nullptr; }
    void SetBackgroundColor(const PColor* colour);

    LCocoaOutlineViewItemModel* GetColumnItem(const char* columnId) const
    {
        return m_delegate ? m_delegate->ItemForColumn(columnId) : nullptr;
    }
    const char* GetColumnText(const char* columnId) const
    {
        return m_delegate ? m_delegate->TextForColumn(columnId) : nullptr;
    }

private:
    bool m_canHaveChildRows = false;
    bool m_expanded = false;
    bool m_checkboxState = false;
    bool m_showCheckBox = true;
    PTreeNode* m_treeNode = nullptr;                  // not retained
    LCocoaOutlineViewRowDelegate* m_delegate = nullptr; // not retained
    bool m_hasTextColor = false;
    PColor m_textColor{};
    bool m_hasBackgroundColor = false;
    PColor m_backgroundColor{};
};

// The header cell of a row-based view: a smaller label font, titles kept
// off the edges, and the sort indicator only where the view sorts.
class LCocoaOutlineViewHeaderCell : public PTableHeaderCell {
public:
    LCocoaOutlineViewHeaderCell(const char* title, PTableColumn* column, POutlineView* outlineView);
    PTableColumn* GetTableColumn() const { return m_column; }
    POutlineView* GetOutlineView() const { return m_outlineView; }
    PRect TitleRectForBounds(PRect bounds) const override;
    void DrawSortIndicator(PGC* gc, PRect frame, POutlineView* table, bool ascending, int priority) override;

private:
    PTableColumn* m_column;       // not retained
    POutlineView* m_outlineView;  // not retained
};

// The one-line input laid over a cell while it is edited: the rows' font,
// the text clipped, a thin frame.
class LCocoaOutlineViewTextField : public LCocoaTextInputBase {
public:
    explicit LCocoaOutlineViewTextField(LWindow* window);
    void DrawRect(PGC* gc, PRect dirty) override;
};

// The row-based view of lists and trees: a platform outline view that
// carries the control id as its tag and knows its window and scroll view.
class LCocoaOutlineViewImpl : public POutlineView {
public:
    LCocoaOutlineViewImpl(PRect rect, LWindow* window);

    LWindow* GetLlibWindow() const { return m_window; }
    void SetID(int id) { SetTag(id); }
    LCocoaOutlineViewManager* GetOutlineManager() const;

    // Nested update batches: only the outermost reaches the platform.
    void BeginUpdates();
    void EndUpdates();
    bool IsRedrawSuspended() const { return m_beginUpdates != 0; }
    uint64_t GetBeginUpdatesCount() const { return m_beginUpdates; }
    // Runs the work at once, outside the platform's batch while suspended.
    template <class F>
    void RunBlockEvenIfSuspended(F&& work)
    {
        if (!IsRedrawSuspended()) {
            work();
            return;
        }
        EndUpdatesPlatform();
        work();
        BeginUpdatesPlatform();
    }

    int FirstSelectedRow() const { return int(GetSelectedRow()); }
    void ScrollByOneRow(bool down);
    void ScrollToRow(int row);
    // The manager's own row mapping.
    PTreeNode* ItemAtRow(long row) const;
    bool CanDragRowsWithIndexes() const { return GetNumberOfSelectedRows() > 0; }
    virtual void TextFieldReceivedFocus(PView* field) {}
    // Lists report their own left clicks.
    virtual bool ReportsOwnClicks() const { return false; }

    bool HandleKeyDown(PEvent* event) override;
    bool BecomeFirstResponder() override;
    void SetEnabled(bool enabled) override;
    // Drops go to the manager.
    unsigned DraggingEntered(PDraggingInfo* info) override;
    unsigned DraggingUpdated(PDraggingInfo* info) override;
    void DraggingExited(PDraggingInfo* info) override;
    void DraggingEnded(PDraggingInfo* info) override;
    bool PrepareForDragOperation(PDraggingInfo* info) override;
    bool PerformDragOperation(PDraggingInfo* info) override;

    LCustomCocoaScrollView* GetScrollView() const { return m_scrollView; }
    void SetScrollView(LCustomCocoaScrollView* view) { m_scrollView = view; }
    bool IsEditable() const { return m_editable; }
    void SetEditable(bool editable) { m_editable = editable; }
    bool GetSingleRowSelection() const { return m_singleRowSelection; }
    void SetSingleRowSelection(bool single) { m_singleRowSelection = single; }
    bool GetSortableHeader() const { return m_sortableHeader; }
    void SetSortableHeader(bool sortable) { m_sortableHeader = sortable; }
    bool IsHierarchical() const { return m_hierarchical; }
    void SetHierarchical(bool hierarchical) { m_hierarchical = hierarchical; }
    bool GetHasCheckboxes() const { return m_hasCheckboxes; }
    void SetHasCheckboxes(bool has) { m_hasCheckboxes = has; }

private:
    LWindow* m_window;
    uint64_t m_beginUpdates = 0;
    bool m_editable = false;
    bool m_singleRowSelection = false;
    bool m_sortableHeader = false;
    bool m_hierarchical = false;
    bool m_hasCheckboxes = false;
    LCustomCocoaScrollView* m_scrollView = nullptr; // not retained
};

// Answers for a row walk: true stops at the node.
class LOutlineNodeTest {
public:
    virtual ~LOutlineNodeTest() = default;
    virtual bool Matches(PTreeNode* node) = 0;
};

// The data source and delegate of a row-based view: the tree of row
// nodes under a hidden root, row numbering, reloads that keep the
// selection, the image list and the commands the view reports.
class LCocoaOutlineViewManager : public PObject, public POutlineViewDataSource {
public:
    LCocoaOutlineViewManager(LCocoaOutlineViewImpl* outlineView, LWindow* window);

    LWindow* GetLlibWindow() const { return m_window; }
    LCocoaOutlineViewImpl* GetOutlineView() const { return m_outlineView; }
    void ForgetOutlineView() { m_outlineView = nullptr; }
    PTreeNode* GetRootNode() const { return m_root; }

    // Data source.
    long OutlineNumberOfChildren(POutlineView* view, PObject* item) override;
    PObject* OutlineChild(POutlineView* view, long index, PObject* item) override;
    bool OutlineIsItemExpandable(POutlineView* view, PObject* item) override;
    void OutlineCellForColumn(POutlineView* view, PTableColumn* column, PObject* item, long row,
                              POutlineCell& cell) override;
    bool OutlineRowBackground(POutlineView* view, PObject* item, PColor& colour) override;
    void OutlineSelectionDidChange(POutlineView* view) override;
    void OutlineSortDescriptorsDidChange(POutlineView* view) override;
    void OutlineItemDidExpand(POutlineView* view, PObject* item) override;
    void OutlineItemDidCollapse(POutlineView* view, PObject* item) override;

    // Rows.
    static LCocoaOutlineViewRowModel* RowModelOf(PTreeNode* node);
    int RowCount() const;
    static int RowCountOfTree(PTreeNode* node);
    // Null parent: the root.
    PTreeNode* TreeNodeOfRow(long row, PTreeNode* parent) const;
    // The first node below the parent, at any depth, whose text in the
    // column equals the text; the parent when none does.
    PTreeNode* TreeNodeOfRowColumnID(const char* text, const char* columnId, PTreeNode* parent) const;
    int SearchForTreeNode(PTreeNode* parent, int fromRow, LOutlineNodeTest& test) const;
    int IndexOfNode(PTreeNode* node) const;
    // The positions from the root down to the row's node; empty for none.
    void IndexPathOfRow(long row, LVector<uint64_t>& path) const;
    bool IsRowValid(long row) const { return row >= 0 && TreeNodeOfRow(row, nullptr) != nullptr; }
    // Makes the row's node and puts it under the row whose first-column
    // text is the parent text (the root for none), at the index or last.
    PTreeNode* AssignRow(LCocoaOutlineViewRowModel* row, const char* parentText, long index);
    void DeleteAllRows();
    void DeleteRow(long row);
    void SortRows();

    // The image list (retained images).
    void SetImages(const unsigned* resources);
    void SetImageList(PImage* const* images, unsigned long count);
    void SetIcons(const LGuiIcon* const* icons, unsigned long count);
    int SetIcon(const LGuiIcon* icon);
    unsigned long GetImageCount() const { return m_images.GetCount(); }
    PImage* GetImageAt(unsigned long index) const { return index < m_images.GetCount() ? m_images[index] : nullptr; }
    int IndexOfImage(PImage* image) const;

    // Editing.
    void EndRowEditing();
    void EndRowEditing(long row);
    void ReloadCellPreservingFocus(long row, long column);

    // Reloads.
    void ReloadAndRestoreSelections() { ReloadAndRestoreGivenSelections(nullptr); }
    void ReloadAndRestoreGivenSelections(const LVector<PTreeNode*>* nodes);
    void QueueReloadAndRestoreSelections(const LVector<PTreeNode*>* nodes);
    void ReloadAndRestoreSelectionsNow() { ReloadAndRestoreSelectionsNow(false); }
    void ReloadAndRestoreSelectionsNow(bool onlyWhenQueued);
    bool IsReloadQueued() const { return m_reloadQueued; }
    // The nodes of the selected rows, in row order.
    void CollectSelectedNodes(LVector<PTreeNode*>& nodes) const;

    // Commands.
    int GetSelectionChangeCommand() const { return m_selectionChangeCommand; }
    void SetSelectionChangeCommand(int command) { m_selectionChangeCommand = command; }
    int GetCheckStateChangeCommand() const { return m_checkStateChangeCommand; }
    void SetCheckStateChangeCommand(int command) { m_checkStateChangeCommand = command; }
    int GetDragStartCommand() const { return m_dragStartCommand; }
    void SetDragStartCommand(int command) { m_dragStartCommand = command; }
    void SetClickCommand(int command);
    void SetDoubleClickCommand(int command);
    void SetRightClickCommand(int command);
    int GetClickCommand() const;
    int GetDoubleClickCommand() const;
    int GetRightClickCommand() const;
    void CreateClickHandler();
    void DestroyClickHandler();
    LCocoaListControlClickHandler* GetClickHandler() const { return m_clickHandler; }

    // Editing notifications and focus; the list and tree managers take them.
    virtual void HandleBeginEditing(PView* field) {}
    virtual void HandleEndEditing(PView* field) {}
    virtual void HandleEditChanging(PView* field) {}
    virtual void TextFieldReceivedFocus(PView* field) {}

    // Dragging hooks: the drag source and drop target serve the view.
    LDragSource* GetDragSource() const { return m_dragSource; }
    void SetDragSource(LDragSource* source) { m_dragSource = source; }
    LDropTarget* GetDropTarget() const { return m_dropTarget; }
    void SetDropTarget(LDropTarget* target) { m_dropTarget = target; }
    // Drops are taken only with a drop target, and from outside the
    // application only when it takes files. Operations are PDragOperation
    // bits.
    bool AcceptsDrag(PDraggingInfo* info) const;
    unsigned DraggingEntered(PDraggingInfo* info);
    unsigned DraggingUpdated(PDraggingInfo* info);
    void DraggingExited(PDraggingInfo* info);
    void DraggingEnded(PDraggingInfo* info);
    bool PrepareForDragOperation(PDraggingInfo* info);
    bool PerformDragOperation(PDraggingInfo* info);

    bool IsAsyncValid() const { return m_asyncValid; }
    void SetAsyncValid(bool valid) { m_asyncValid = valid; }
    bool IsIgnoringSelectionChanges() const { return m_ignoreSelectionChange; }
    void SetIgnoringSelectionChanges(bool ignore) { m_ignoreSelectionChange = ignore; }
    bool GetReceivedSelectionChange() const { return m_receivedSelectionChange; }
    void SetReceivedSelectionChange(bool received) { m_receivedSelectionChange = received; }

    // Column identifiers (owned copies) and their alignments.
    unsigned long GetColumnIdCount() const { return m_columnIds.GetCount(); }
    const char* GetColumnId(unsigned long index) const
    {
        return index < m_columnIds.GetCount() ? m_columnIds[index] : nullptr;
    }
    const char* GetColumn0Id() const { return m_column0Id.Get(); }
    // The alignment stored for the column, 0 (left) when none.
    uint64_t GetAlignment(const char* columnId) const;
    void SetAlignment(const char* columnId, uint64_t alignment);
    const LVector<PSortDescriptor*>& GetSortDescriptorArray() const { return m_sortDescriptors; }

protected:
    ~LCocoaOutlineViewManager() override;
    void AddColumnId(const char* id);
    void SetColumn0Id(const char* id) { m_column0Id.Set(id); }
    void SetSortDescriptorArray(const LVector<PSortDescriptor*>& descriptors);
    // Keeps the node until the next reload.
    void SetQueuedSelection(const LVector<PTreeNode*>* nodes);

    LWindow* m_window;
    LCocoaOutlineViewImpl* m_outlineView; // not retained
    PTreeNode* m_root;
    LVector<char*> m_columnIds;          // owned copies
    LVector<PImage*> m_images;           // retained
    LVector<PSortDescriptor*> m_sortDescriptors; // retained
    LOutlineText m_column0Id;
    LVector<char*> m_alignKeys;          // owned copies
    LVector<uint64_t> m_alignValues;
    bool m_ignoreSelectionChange = false;
    bool m_receivedSelectionChange = false;
    LCocoaListControlClickHandler* m_clickHandler = nullptr; // one reference
    LDragSource* m_dragSource = nullptr;
    LDropTarget* m_dropTarget = nullptr;
    bool m_reloadQueued = false;
    LVector<PTreeNode*> m_queuedSelection; // retained
    bool m_hasQueuedSelection = false;
    bool m_asyncValid = true;
    int m_selectionChangeCommand = -1;
    int m_checkStateChangeCommand = -1;
    int m_dragStartCommand = -1;
};

// Reports presses on a scrolled list, outline or tree control as commands
// through a local event monitor.
class LCocoaListControlClickHandler : public PObject, public PEventMonitorHandler {
public:
    LCocoaListControlClickHandler(int controlId, LWindow* window);
    void CreateEventMonitor();
    void Invalidate();
    PEvent* HandleEvent(PEvent* event) override;
    bool HasMonitor() const { return m_monitor != nullptr; }

    int GetClickCommand() const { return m_clickCommand; }
    void SetClickCommand(int command) { m_clickCommand = command; }
    int GetDoubleClickCommand() const { return m_doubleClickCommand; }
    void SetDoubleClickCommand(int command) { m_doubleClickCommand = command; }
    int GetRightClickCommand() const { return m_rightClickCommand; }
    void SetRightClickCommand(int command) { m_rightClickCommand = command; }

protected:
    ~LCocoaListControlClickHandler() override;

private:
    LCustomCocoaScrollView* m_control = nullptr; // retained while monitoring
    PView* m_clip = nullptr;                     // retained while monitoring
    LWindow* m_window;
    PObject* m_monitor = nullptr;
    int m_clickCommand = -1;
    int m_doubleClickCommand = -1;
    int m_rightClickCommand = -1;
};
