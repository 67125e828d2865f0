#pragma once

#include <cstdint>

#include "mac/controls/LOutlineView.h"
#include "platform/controls/PPopUpButton.h"

class LCocoaListViewManager;
class LCocoaListViewCellField;
class LCocoaListViewCellStepper;
class LCocoaListViewDraggingSession;
class LCocoaPullDownListImpl;
class LCocoaComboBoxImpl;
class LListViewCellPlace;
class LListViewDragHandler;
class LListViewDropDownHandler;
class LListViewExtColumnHandler;
class LListViewLabelEditHandler;
class PPopUpButton;
class PImageView;
struct LVDropDownCol;
struct LVExtCol;
template <class T>
class LStringLongTemplate;

// The flags of a list, one byte each; packed into one word, byte i in
// bits 8i to 8i + 7.
struct LListFlags {
    uint8_t bSortableHeader = 0;
    uint8_t bSecond = 1; // carried, not read
    uint8_t bThird = 0;  // carried, not read
    uint8_t bEditable = 0;
    uint8_t bSingleSelection = 0;
    uint8_t bSelectionRequired = 0;
    uint8_t bNoHorizontalScroller = 0;
    uint64_t Pack() const;
};

// One entry of a column description table; a null title ends the table.
struct LVColDynamicGlobal {
    const char* title;
    int32_t width;  // in character units
    uint64_t align; // 0 left, 1 right, 2 centre
    uint8_t stretch; // 1: the column shares the free width
};

// The buffers of the list's text reads.
constexpr unsigned kLListTextBytes = 260;

// The natural order of texts: runs of digits compare as numbers, letters
// without case.
int LStringCompareLogical(const char* a, const char* b);

// The base of a dialog's sorting of a list: the comparison of two cells
// of the sorted column, whose item data it gets beforehand.
class LListViewSorter {
public:
    LListViewSorter() = default;
    virtual ~LListViewSorter() = default;
    // Natural order, turned when the list sorts descending.
    virtual int LVCompareFunc(LListViewSorter* sorter, const char* a, const char* b);
    virtual void SortStarting() {}
    virtual void SortCompleted() {}

    // Binds the sorter to the list with the id (its header then sorts).
    void LVSorterInit(LWindow& window, int id);
    void LVSorterSort(int column);
    void LVSorterSort();
    void LVSorterSort(int column, bool ascending);

    LCocoaListViewManager* m_manager = nullptr; // not owned
    int32_t m_unused = 0;
    uint64_t m_data1 = 0;
    uint64_t m_data2 = 0;
};

// One row of a list: a cell per column that was ever given a value.
class LCocoaListViewRowModel : public LCocoaOutlineViewRowModel,
                               public LCocoaOutlineViewRowDelegate,
                               public PKeyValueSource {
public:
    explicit LCocoaListViewRowModel(unsigned long columnCount);

    LCocoaOutlineViewItemModel* GetOrCreateItem(const char* columnId);
    LCocoaOutlineViewItemModel* ItemForColumn(const char* columnId) override;
    const char* TextForColumn(const char* columnId) override;
    PImage* ImageForColumn(const char* columnId);
    uint64_t DataForColumn(const char* columnId);
    void SetText(const char* text, const char* columnId);
    void SetImage(PImage* image, const char* columnId);
    void SetData(uint64_t data, const char* columnId);
    unsigned long GetItemCount() const { return m_ids.GetCount(); }
    // The cell under the key, for sorting.
    PObject* ValueForKey(const char* key) override { return ItemForColumn(key); }
    // What a dragged row writes: the one private type, its value the type
    // string itself; the manager knows the rows (LListViewCells.cpp).
    static const char* const* WritableTypesForPasteboard(unsigned long& count);
    static const char* PasteboardPropertyListForType(const char* type) { return type; }

protected:
    ~LCocoaListViewRowModel() override;

private:
    LVector<char*> m_ids;                          // owned copies
    LVector<LCocoaOutlineViewItemModel*> m_items;  // retained
};

// The header of a list: right clicks as the list's.
class LCocoaListViewHeader : public PTableHeaderView {
public:
    LCocoaListViewHeader(PRect frame, LWindow* window) : PTableHeaderView(frame), m_window(window) {}
    LWindow* GetLlibWindow() const { return m_window; }
    void RightMouseDown(PEvent* event) override;

private:
    LWindow* m_window;
};

// The multi-column report list: a flat outline view with its manager.
class LCocoaListViewImpl : public LCocoaOutlineViewImpl {
public:
    LCocoaListViewImpl(PRect rect, LWindow* window);

    // The packed list flags.
    void SetDefaultSettingsAndFlags(uint64_t flags);
    void SetColumnEditable(long column, bool editable);
    // The row's frame in backing pixels (left, top, right, bottom); zero
    // for no row.
    void GetRowBounds(long row, int32_t bounds[4]);
    // The cell's frame in the list's points.
    void GetCellBounds(long row, long column, int32_t bounds[4]);

    LCocoaListViewManager* GetManager() const { return m_manager; }
    // Retained; null drops it and stops its queued work.
    void SetManager(LCocoaListViewManager* manager);
    const char* GetDefaultText() const { return m_defaultText.Get(); }
    void SetDefaultText(const char* text);

    // Drawn in the bottom-right corner of the visible part; null removes it.
    void SetBackgroundImage(PImage* image);
    void LayoutBackgroundImage();
    PImageView* GetBackgroundImageView() const { return m_backgroundImage; }
    void DrawBackgroundInClipRect(PGC* gc, PRect clip) override;

    void MouseDown(PEvent* event) override;
    void MouseUp(PEvent* event) override;
    void RightMouseDown(PEvent* event) override;
    bool BecomeFirstResponder() override;
    void TextFieldReceivedFocus(PView* field) override;
    bool ReportsOwnClicks() const override { return true; }
    void FrameDidChange() override;
    // Cell controls and row drags (LListViewCells.cpp).
    void MouseDragged(PEvent* event) override;
    void SetEnabled(bool enabled) override;
    void LayoutCellViews() override;
    // Edits the cell at the row and column position; false when it cannot.
    bool EditItem(long row, long position);
    void DraggingSessionMovedToPoint(LCocoaListViewDraggingSession* session, PPoint screen);

protected:
    ~LCocoaListViewImpl() override;

private:
    static void VisibleChanged(void* context, const char* name, PObject* object);

    LCocoaListViewManager* m_manager = nullptr; // one reference
    LOutlineText m_defaultText;
    PImageView* m_backgroundImage = nullptr; // a subview, one reference
    int m_clickCount = 0;
    bool m_tracking = false;
    // A press that may become a drag or start an edit.
    PPoint m_pressPoint{};
    long m_pressRow = -1;
    bool m_pressWasOnlySelection = false;
    bool m_dragged = false;
    LCocoaListViewDraggingSession* m_session = nullptr; // one reference while a drag runs
};

// The data source and delegate of one list: its columns, rows and sorting.
class LCocoaListViewManager : public LCocoaOutlineViewManager, public PPopUpMenuDelegate {
public:
    // The columns of the table, widths from the settings section when one
    // is given.
    LCocoaListViewManager(LCocoaListViewImpl* list, const LVColDynamicGlobal* columns, const char* section,
                          LWindow* window);

    LCocoaListViewImpl* GetListView() const { return m_list; }
    LCocoaListViewHeader* GetHeader() const { return m_header; }

    // Columns.
    void AdjustColumns(const LVColDynamicGlobal* columns);
    void ResizeColumns(int count, int stretchColumn, int minWidth);
    void RearrangeColumns(int count, const int* order);
    void SaveColumnWidths(const char* section);
    void LoadColumnWidths(const char* section);
    int DataColumnForView(PView* view) const;
    int GetColumnWidth(int column) const;
    void SetColumnWidth(double width, int column);
    void ShowHideColumn(int column, bool hide);
    bool IsColumnHidden(int column) const;
    void SetColumnHeaderTitle(const char* title, int column);
    void ShowHeader(bool show);
    PRect GetHeaderItemRect() const;
    // The platform column of a data column, or null.
    PTableColumn* ColumnOfData(int column) const;

    // Rows and cells.
    LCocoaListViewRowModel* CreateRow();
    LCocoaListViewRowModel* RowAtIndex(long row) const;
    // Appends a row: texts to columns 0, 1, ... (beyond the columns
    // dropped), the image (by index) on column 0, the data on every
    // column with a text. The parent and child arguments are not used.
    int AddRow(const char* const* texts, int count, const char* parentText = "", bool canHaveChildRows = false,
               bool expanded = false, int image = -1, bool alternate = false, bool hasData = false,
               uint64_t data = 0);
    int AddRow(const char* text) { return AddRow(&text, 1); }
    int InsertRow(const char* text, int index, bool canHaveChildRows, bool expanded, int image, bool alternate,
                  uint64_t data);
    void SetImageForRow(LCocoaListViewRowModel* row, const char* columnId, int image, bool alternate);
    void SetItemText(const char* text, long row, long column);
    char* GetItemText(char* buffer, long row, long column) const;
    void GetItemLongText(LStringLongTemplate<char>* text, long row, long column) const;
    // The live text of the cell's editor while it is edited.
    bool GetItemEditString(LStringLongTemplate<char>* text, long row, long column) const;
    void SetItemEditString(const char* text, long row, long column);
    void SetItemImage(int image, long row, long column, bool alternate);
    int GetItemImage(long row, long column, bool alternate) const;
    void SetItemData(uint64_t data, long row, long column);
    uint64_t GetItemData(long row, long column) const;
    int FindRowWithText(const char* text, long column, long startRow) const;
    // Columns ended by a negative value.
    int FindRowWithText(const char* text, const int* columns, long startRow, bool partial, bool ignoreCase) const;
    int FindRowWithTextPartialMatch(const char* text, long column, long startRow, bool ignoreCase) const;
    int FindRowWithData(uint64_t data, long column, long startRow) const;
    void DeleteRowWithText(const char* text);

    // Sorting.
    PSortDescriptor* SortDescriptorForColumn(const char* columnId, bool ascending); // the caller's reference
    void SortRowsUsingColumn(int column);
    void SortRowsUsingColumn(int column, bool ascending);
    int GetSortColumn() const;
    bool IsSortAscending() const;
    LListViewSorter* GetLvSorter() const { return m_sorter; }
    void SetLvSorter(LListViewSorter* sorter);
    // The comparison of two cells under the list's sort.
    int CompareCells(PObject* a, PObject* b);

    // Selection.
    void OutlineSelectionDidChange(POutlineView* view) override;
    // The selected rows' nodes in row order, each retained; empty when
    // nothing is selected.
    void CreateSelectedRowsArray(LVector<PTreeNode*>& nodes) const;
    void EndSelectedRowsIteration(const LVector<PTreeNode*>* snapshot);
    void DeleteRowUsingIterator(int index, const LVector<PTreeNode*>* snapshot);

    unsigned long GetColumnCount() const { return GetColumnIdCount(); }

    // Cell controls, the check-box column and row drags (LListViewCells.cpp).
    // The kind of the column's cells (LListColumnKind), 0 for plain text.
    uint32_t ColumnKind(PTableColumn* column) const;
    void SetColumnKind(PTableColumn* column, uint32_t kind);
    void SetExtColumns(const LVExtCol* columns);
    void SetDropDownColumns(const LVDropDownCol* columns);
    LListViewExtColumnHandler* GetExtendedColumnsHandler() const { return m_extColumnsHandler; }
    void SetExtendedColumnsHandler(LListViewExtColumnHandler* handler) { m_extColumnsHandler = handler; }
    LListViewDropDownHandler* GetDropDownColumnsHandler() const { return m_dropDownHandler; }
    void SetDropDownColumnsHandler(LListViewDropDownHandler* handler) { m_dropDownHandler = handler; }
    LListViewLabelEditHandler* GetEditHandler() const { return m_editHandler; }
    void SetEditHandler(LListViewLabelEditHandler* handler) { m_editHandler = handler; }
    LListViewDragHandler* GetLvDragHandler() const { return m_dragHandler; }
    void SetLvDragHandler(LListViewDragHandler* handler) { m_dragHandler = handler; }
    // Handlers bound to this manager learn when it goes; one that goes
    // first is forgotten.
    void NoteBoundHandler(LListViewDropDownHandler* handler);
    void NoteBoundHandler(LListViewDragHandler* handler);
    void ForgetHandler(const void* handler);
    LCocoaPullDownListImpl* GetOpenedPDL() const { return m_openedPDL; }
    LCocoaComboBoxImpl* GetOpenedComboBox() const { return m_openedComboBox; }
    // The cell's row (manager numbering) and data column; -1 for none.
    bool CellOfView(PView* view, int& row, int& column) const;
    void OutlineCellForColumn(POutlineView* view, PTableColumn* column, PObject* item, long row,
                              POutlineCell& cell) override;
    // Cell views over the shown rows, made when needed.
    void LayoutCellViews();
    PView* CellViewAt(long row, long position, bool make);
    void RemoveCellViews(bool removeViews);
    void DropCellView(uint64_t index);
    void MenuWillOpen(PPopUpButton* button) override;
    void MenuDidClose(PPopUpButton* button) override;
    void HandlePDLItemSelection(PView* sender);
    void ComboBoxWillPopUp(LCocoaComboBoxImpl* box);
    void ComboBoxWillDismiss(LCocoaComboBoxImpl* box);
    void HandleBeginEditing(PView* field) override;
    void HandleEditChanging(PView* field) override;
    void HandleEndEditing(PView* field) override;
    void TextFieldReceivedFocus(PView* field) override;
    void HandleCellClick(PView* sender);
    // Spin cells: the range of a data column's arrows; before a press the
    // list's edit ends and the arrows take the cell's value; a step is
    // reported as a changed text.
    void SetSpinRange(int column, double min, double max, double step);
    void StepperWillStep(LCocoaListViewCellStepper* stepper);
    void HandleCellStep(LCocoaListViewCellStepper* stepper);
    // Where the editor of a cell lies: beside a spin cell's arrows.
    PRect CellEditorFrame(long position, long row) const;
    void ShowExtControl(int row, int column, bool click);
    LCocoaListViewCellField* GetCellField(bool make);
    bool HasCheckboxColumn() const { return m_hasCheckboxColumn; }
    void SetHasCheckboxColumn(bool has);
    void ChangeCheckState(int row, bool check);
    bool IsRowChecked(int row) const;
    void ShowCheck(int row, bool show);
    void HandleCheckboxClick();
    // Drags: the row model writes the row, when a drag may start.
    PObject* PasteboardWriterForItem(PTreeNode* item);
    void DraggingSessionWillBegin(LCocoaListViewDraggingSession* session, PPoint screen,
                                  const LVector<PTreeNode*>& nodes);
    void DraggingSessionMovedToPoint(LCocoaListViewDraggingSession* session, PPoint screen);
    void DraggingSessionEnded(LCocoaListViewDraggingSession* session, PPoint screen, unsigned operation);
    void ResetDraggingSession();
    LCocoaListViewDraggingSession* GetDraggingSession() const { return m_draggingSession; }
    const LVector<PTreeNode*>& GetDraggedNodes() const { return m_draggedNodes; }
    // A screen point in window pixels, rounded; (0, 0) without a window.
    PPoint ScreenPointsToWindowPixels(PPoint screen) const;
    // The manager goes: handlers, drag and cell views let go of it.
    void ReleaseCells();

protected:
    ~LCocoaListViewManager() override;

private:
    void AddColumns(const LVColDynamicGlobal* columns, const char* section);
    PView* CellEditor(long row, long column) const;

    LCocoaListViewImpl* m_list; // not retained
    LCocoaListViewHeader* m_header = nullptr; // one reference
    LListViewLabelEditHandler* m_editHandler = nullptr;
    LListViewSorter* m_sorter = nullptr;
    LListViewDragHandler* m_dragHandler = nullptr;
    LListViewDropDownHandler* m_dropDownHandler = nullptr;
    LListViewExtColumnHandler* m_extColumnsHandler = nullptr;
    bool m_hasCheckboxColumn = false;
    LCocoaPullDownListImpl* m_openedPDL = nullptr;     // while its menu is open
    LCocoaComboBoxImpl* m_openedComboBox = nullptr;    // while its list is open
    LVector<PView*> m_cellViews;                       // retained, subviews of the list
    LCocoaListViewCellField* m_cellField = nullptr;    // retained, a subview once made
    uint64_t m_layoutPass = 0;
    LVector<PTableColumn*> m_kindColumns;              // retained; beside m_kinds
    LVector<uint32_t> m_kinds;
    struct SpinRange {
        double min = 0, max = 100, step = 1;
    };
    LVector<SpinRange> m_spinRanges;                   // beside m_kinds
    void SyncStepper(LCocoaListViewCellStepper* stepper);
    LVector<LListViewDropDownHandler*> m_boundHandlers;
    LVector<LListViewDragHandler*> m_boundDragHandlers;
    LVector<PTreeNode*> m_draggedNodes;                // retained
    LCocoaListViewDraggingSession* m_draggingSession = nullptr; // retained
    PSortComparator* m_comparator; // one reference; forgets the manager with it
};
