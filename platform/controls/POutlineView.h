#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/drawing/PGC.h"
#include "platform/core/PItems.h"
#include "platform/drawing/PTextLayout.h"
#include "platform/windows/PView.h"

class PFont;
class PImage;
class POutlineView;
class PTableColumn;

// Objects whose values a sort descriptor can read by key.
class PKeyValueSource {
public:
    virtual ~PKeyValueSource() = default;
    // Not retained; null when there is nothing under the key.
    virtual PObject* ValueForKey(const char* key) = 0;
};

// The comparison of two values of a sort descriptor: < 0 puts a first.
class PSortComparator : public PObject {
public:
    virtual int CompareValues(PObject* a, PObject* b) = 0;
};

// Text of either value when it is a PStringValue, else "".
class PStringValue {
public:
    virtual ~PStringValue() = default;
    virtual const char* GetStringValue() const = 0;
};

// Case-insensitive comparison in which runs of digits compare as numbers.
int PStringCompareNumericCaseInsensitive(const char* a, const char* b);

// How rows are ordered: the values under the key, compared by the
// comparator (retained; null compares texts numerically and ignoring
// case), in either direction.
class PSortDescriptor : public PObject {
public:
    PSortDescriptor(const char* key, bool ascending, PSortComparator* comparator);
    const char* GetKey() const { return m_key.c_str(); }
    bool IsAscending() const { return m_ascending; }
    PSortComparator* GetComparator() const { return m_comparator; }
    // A new descriptor of the other direction (the caller's reference).
    PSortDescriptor* CreateReversed() const;
    // The order of two objects that hold values under the key.
    int CompareObjects(PObject* a, PObject* b) const;

protected:
    ~PSortDescriptor() override;

private:
    std::string m_key;
    bool m_ascending;
    PSortComparator* m_comparator;
};

// A node of a tree of represented objects: it retains its object and its
// children; the parent link is weak.
class PTreeNode : public PObject {
public:
    explicit PTreeNode(PObject* representedObject);
    PObject* GetRepresentedObject() const { return m_object; }
    PTreeNode* GetParentNode() const { return m_parent; }
    PItems<PTreeNode*> GetChildNodes() const { return m_children; }
    size_t GetChildCount() const { return m_children.size(); }
    PTreeNode* GetChildAt(size_t index) const { return index < m_children.size() ? m_children[index] : nullptr; }
    bool IsLeaf() const { return m_children.empty(); }
    // Inserts at the index (appends past the end); the node leaves its
    // former parent first.
    void InsertChild(PTreeNode* node, size_t index);
    void AppendChild(PTreeNode* node) { InsertChild(node, m_children.size()); }
    void RemoveChild(PTreeNode* node);
    void RemoveAllChildren();
    // The positions from the root down to this node, as many as fit into
    // path; answers the node's depth (the length of the whole path).
    size_t GetIndexPath(size_t* path, size_t capacity) const;
    // A stable sort of the children by the descriptors in turn, and of
    // their children when recursive.
    void SortWithSortDescriptors(PItems<PSortDescriptor*> descriptors, bool recursively);

protected:
    ~PTreeNode() override;

private:
    PObject* m_object;
    PTreeNode* m_parent = nullptr;
    std::vector<PTreeNode*> m_children;
};

// Bits of a column's resizing mask.
constexpr unsigned PTableColumnAutoresizingMask = 1;
constexpr unsigned PTableColumnUserResizingMask = 2;

// The header of one column: its title and how it draws.
class PTableHeaderCell : public PObject {
public:
    explicit PTableHeaderCell(const char* title = "");
    const char* GetTitle() const { return m_title.c_str(); }
    void SetTitle(const char* title) { m_title = title ? title : ""; }
    PTextAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(PTextAlignment alignment) { m_alignment = alignment; }
    // Retained; null draws in the system font.
    PFont* GetFont() const { return m_font; }
    void SetFont(PFont* font);

    // The title's part of the cell's frame.
    virtual PRect TitleRectForBounds(PRect bounds) const;
    // Background and separator, then the interior.
    virtual void DrawWithFrame(PGC* gc, PRect frame, POutlineView* table, PTableColumn* column);
    // The title, then the sort indicator of the column that sorts.
    virtual void DrawInterior(PGC* gc, PRect frame, POutlineView* table, PTableColumn* column);
    virtual void DrawSortIndicator(PGC* gc, PRect frame, POutlineView* table, bool ascending, int priority);
    // The indicator's place at the cell's right end.
    static PRect SortIndicatorRect(PRect frame);

protected:
    ~PTableHeaderCell() override;
    void DrawTitle(PGC* gc, PRect rect) const;

private:
    std::string m_title;
    PTextAlignment m_alignment = PTextAlignment::Left;
    PFont* m_font = nullptr;
};

// One column of a table: identifier, width limits, its header cell and
// its sort descriptor prototype (both retained).
class PTableColumn : public PObject {
public:
    explicit PTableColumn(const char* identifier);
    const char* GetIdentifier() const { return m_identifier.c_str(); }
    double GetWidth() const { return m_width; }
    // Kept between the limits.
    void SetWidth(double width);
    double GetMinWidth() const { return m_minWidth; }
    void SetMinWidth(double width);
    double GetMaxWidth() const { return m_maxWidth; }
    void SetMaxWidth(double width);
    unsigned GetResizingMask() const { return m_resizingMask; }
    void SetResizingMask(unsigned mask) { m_resizingMask = mask; }
    bool IsHidden() const { return m_hidden; }
    void SetHidden(bool hidden);
    bool IsEditable() const { return m_editable; }
    void SetEditable(bool editable) { m_editable = editable; }
    PTableHeaderCell* GetHeaderCell() const { return m_headerCell; }
    void SetHeaderCell(PTableHeaderCell* cell);
    PSortDescriptor* GetSortDescriptorPrototype() const { return m_prototype; }
    void SetSortDescriptorPrototype(PSortDescriptor* descriptor);
    POutlineView* GetTableView() const { return m_table; }
    void SetTableView(POutlineView* table) { m_table = table; }

protected:
    ~PTableColumn() override;

private:
    std::string m_identifier;
    double m_width = 100;
    double m_minWidth = 10;
    double m_maxWidth = 1.0e6;
    unsigned m_resizingMask = PTableColumnAutoresizingMask | PTableColumnUserResizingMask;
    bool m_hidden = false;
    bool m_editable = true;
    PTableHeaderCell* m_headerCell;
    PSortDescriptor* m_prototype = nullptr;
    POutlineView* m_table = nullptr; // weak
};

// The band of column headers above a table's rows. A click sorts by the
// column (when it has a prototype), a drag at a column's right edge
// resizes it.
class PTableHeaderView : public PView {
public:
    explicit PTableHeaderView(PRect frame = PRect{});
    POutlineView* GetTableView() const { return m_table; }
    void SetTableView(POutlineView* table) { m_table = table; }
    // The column (its index in the table) under a point of the header;
    // -1 for none.
    long ColumnAtPoint(PPoint point) const;
    PRect HeaderRectOfColumn(long column) const;
    void DrawRect(PGC* gc, PRect dirty) override;
    void MouseDown(PEvent* event) override;
    void MouseDragged(PEvent* event) override;
    void MouseUp(PEvent* event) override;

private:
    POutlineView* m_table = nullptr; // weak
    long m_pressedColumn = -1;
    long m_resizingColumn = -1;
    double m_resizeStartX = 0;
    double m_resizeStartWidth = 0;
};

// What a cell shows.
struct POutlineCell {
    const char* GetText() const { return m_text.c_str(); }
    uint64_t GetTextLength() const { return m_text.size(); }
    void SetText(const char* text) { m_text = text ? text : ""; }
    PImage* image = nullptr; // not retained
    bool hasTextColor = false;
    PColor textColor{};
    PTextAlignment alignment = PTextAlignment::Left;
    // Room kept at the cell's left for views laid over it (check boxes).
    double leadingInset = 0;

private:
    std::string m_text;
};

// The data source and delegate of an outline view. Items are the data
// source's objects; null is the hidden root.
class POutlineViewDataSource {
public:
    virtual ~POutlineViewDataSource() = default;
    virtual long OutlineNumberOfChildren(POutlineView* view, PObject* item) = 0;
    virtual PObject* OutlineChild(POutlineView* view, long index, PObject* item) = 0;
    virtual bool OutlineIsItemExpandable(POutlineView* view, PObject* item) = 0;
    virtual void OutlineCellForColumn(POutlineView* view, PTableColumn* column, PObject* item, long row,
                                      POutlineCell& cell)
    {
    }
    // A row background of its own; false for none.
    virtual bool OutlineRowBackground(POutlineView* view, PObject* item, PColor& colour) { return false; }
    virtual void OutlineSelectionDidChange(POutlineView* view) {}
    virtual void OutlineSortDescriptorsDidChange(POutlineView* view) {}
    virtual void OutlineItemDidExpand(POutlineView* view, PObject* item) {}
    virtual void OutlineItemDidCollapse(POutlineView* view, PObject* item) {}
};

// A table of rows and columns whose rows are the shown items of a tree
// (the children of expanded items follow their parent, indented): a flat
// list when no item expands. It sits as the document view of a scroll
// view; its header view, when it has one, stays at the top of the
// visible part and the rows start below it.
class POutlineView : public PView {
public:
    explicit POutlineView(PRect frame = PRect{});

    POutlineViewDataSource* GetDataSource() const { return m_dataSource; }
    // Not retained.
    void SetDataSource(POutlineViewDataSource* source) { m_dataSource = source; }

    // Columns (retained), in their order on screen.
    void AddTableColumn(PTableColumn* column);
    void RemoveTableColumn(PTableColumn* column);
    void MoveColumn(long from, long to);
    long GetColumnCount() const { return long(m_columns.size()); }
    PTableColumn* GetColumnAt(long index) const;
    long ColumnWithIdentifier(const char* identifier) const;
    // The column under a point of the view; -1 for none.
    long ColumnAtPoint(PPoint point) const;
    // The column's span (its width and the spacing) over the rows.
    PRect RectOfColumn(long column) const;
    // Where the column's cell of the row lies.
    PRect FrameOfCellAtColumn(long column, long row) const;
    // The column that shows the tree's indentation and triangles.
    long GetOutlineColumn() const { return 0; }

    PTableHeaderView* GetHeaderView() const { return m_header; }
    // Retained as a subview; null shows no header.
    void SetHeaderView(PTableHeaderView* header);
    double GetHeaderHeight() const;
    // A click on the column's header.
    virtual void HeaderClicked(long column);

    // Rows.
    void ReloadData();
    long GetNumberOfRows() const { return long(m_rows.size()); }
    PObject* ItemAtRowShown(long row) const;
    long RowForItem(PObject* item) const;
    long LevelForRow(long row) const;
    PRect RectOfRow(long row) const;
    long RowAtPoint(PPoint point) const;
    double GetRowHeight() const { return m_rowHeight; }
    void SetRowHeight(double height);
    PSize GetIntercellSpacing() const { return m_intercell; }
    void SetIntercellSpacing(PSize spacing);
    // Takes the rows out of the shown rows at once (a slide-up in the
    // platform's terms); the data source has changed or changes next.
    void RemoveRows(PItems<long> rows);

    // Expansion (kept by item).
    bool IsItemExpanded(PObject* item) const;
    void ExpandItem(PObject* item);
    void CollapseItem(PObject* item);
    double GetIndentationPerLevel() const { return m_indentation; }

    // Selection: sorted row indexes.
    PItems<long> GetSelectedRowIndexes() const { return m_selection; }
    long GetSelectedRow() const { return m_selection.empty() ? -1 : m_selection.front(); }
    long GetNumberOfSelectedRows() const { return long(m_selection.size()); }
    bool IsRowSelected(long row) const;
    // Rows out of range are left out; a change tells the data source.
    void SelectRowIndexes(PItems<long> rows, bool extend);
    void DeselectRow(long row);
    void DeselectAll();
    void SelectAll();
    bool GetAllowsEmptySelection() const { return m_allowsEmpty; }
    void SetAllowsEmptySelection(bool allows) { m_allowsEmpty = allows; }
    bool GetAllowsMultipleSelection() const { return m_allowsMultiple; }
    void SetAllowsMultipleSelection(bool allows) { m_allowsMultiple = allows; }
    bool GetAllowsColumnSelection() const { return m_allowsColumnSelection; }
    void SetAllowsColumnSelection(bool allows) { m_allowsColumnSelection = allows; }
    bool GetAllowsColumnResizing() const { return m_allowsColumnResizing; }
    void SetAllowsColumnResizing(bool allows) { m_allowsColumnResizing = allows; }
    bool GetAllowsColumnReordering() const { return m_allowsColumnReordering; }
    void SetAllowsColumnReordering(bool allows) { m_allowsColumnReordering = allows; }
    // 0 none, 1 uniform: a change of the visible width spreads over the
    // columns that resize automatically.
    int GetColumnAutoresizingStyle() const { return m_autoresizing; }
    void SetColumnAutoresizingStyle(int style) { m_autoresizing = style; }
    int GetFocusRingType() const { return m_focusRing; }
    void SetFocusRingType(int type) { m_focusRing = type; }
    bool GetAllowsTypeSelect() const { return m_typeSelect; }
    void SetAllowsTypeSelect(bool allows) { m_typeSelect = allows; }

    // Sort descriptors (retained); a change tells the data source.
    PItems<PSortDescriptor*> GetSortDescriptors() const { return m_sortDescriptors; }
    void SetSortDescriptors(PItems<PSortDescriptor*> descriptors);

    // Update batches: counted for tests.
    void BeginUpdatesPlatform() { ++m_platformBegins; }
    void EndUpdatesPlatform() { ++m_platformEnds; }
    uint64_t GetPlatformBeginCount() const { return m_platformBegins; }
    uint64_t GetPlatformEndCount() const { return m_platformEnds; }

    // Scrolling.
    void ScrollRowToVisible(long row);
    // Lays the view out for its rows and columns, and the header for the
    // visible part.
    void Tile();

    bool RespondsToEnabled() const override { return true; }
    bool IsEnabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override;
    bool AcceptsFirstResponder() const override { return true; }
    bool BecomeFirstResponder() override;
    bool ResignFirstResponder() override;
    bool IsFirstResponder() const;

    void DrawRect(PGC* gc, PRect dirty) override;
    // The view's background below the rows.
    virtual void DrawBackgroundInClipRect(PGC* gc, PRect clip);
    void MouseDown(PEvent* event) override;
    void MouseDragged(PEvent* event) override;
    void MouseUp(PEvent* event) override;
    // Arrows, Home, End, Page Up and Down, Command-A, type select; Left
    // and Right collapse and expand. True when taken.
    virtual bool HandleKeyDown(PEvent* event);
    void FrameDidChange() override;

    // Disclosure triangle of the row, empty for none.
    PRect DisclosureRectOfRow(long row) const;
    // Subclasses place the views they lay over the rows; called whenever
    // the rows or their geometry change.
    virtual void LayoutCellViews() {}

protected:
    ~POutlineView() override;
    // Selection from a press: the platform's row tracking.
    void TrackPress(long row, uint64_t modifiers);

private:
    struct Row {
        PObject* item; // retained
        long level;
    };
    void AddRows(PObject* parent, long level, std::vector<Row>& rows);
    void ReleaseRows();
    // Whether any shown row is expandable or indented.
    void UpdateIsTree();
    void SetSelection(std::vector<long> rows, bool notify);
    void DrawRow(PGC* gc, long row);
    void ObserveClipView();
    static void ClipChanged(void* context, const char* name, PObject* object);
    void SpreadWidth(double delta);
    double ColumnsWidth() const;
    void SetExpanded(PObject* item, bool expanded);
    bool TypeSelect(const char* characters);

    POutlineViewDataSource* m_dataSource = nullptr;
    std::vector<PTableColumn*> m_columns;
    PTableHeaderView* m_header = nullptr; // a subview
    std::vector<Row> m_rows;
    std::vector<PObject*> m_expanded; // retained
    std::vector<long> m_selection;
    std::vector<PSortDescriptor*> m_sortDescriptors;
    double m_rowHeight = 17;
    PSize m_intercell{3, 2};
    double m_indentation = 16;
    bool m_allowsEmpty = true;
    bool m_allowsMultiple = false;
    bool m_allowsColumnSelection = true;
    bool m_allowsColumnResizing = true;
    bool m_allowsColumnReordering = true;
    int m_autoresizing = 0;
    int m_focusRing = 0;
    bool m_typeSelect = true;
    bool m_enabled = true;
    long m_anchor = -1;
    long m_cursor = -1;
    long m_pressRow = -1;
    uint64_t m_platformBegins = 0;
    uint64_t m_platformEnds = 0;
    PView* m_observedClip = nullptr; // weak
    uint64_t m_clipBoundsObserver = 0;
    uint64_t m_clipFrameObserver = 0;
    double m_lastClipWidth = -1;
    bool m_tiling = false;
    bool m_isTree = false;
};
