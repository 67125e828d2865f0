#pragma once

#include <cstdint>

#include "library/core/LVector.h"
#include "mac/controls/LButtonKinds.h"
#include "mac/controls/LOutlineView.h"
#include "mac/controls/LTextControls.h"

class LCocoaTreeViewCheckButton;
class LCocoaTreeViewManager;
class LCocoaTreeViewRowModel;

// The flag word of a tree view.
struct LTreeFlags {
    uint32_t nFlags = 0;
};
// Item labels can be edited in place.
constexpr uint32_t kLTreeFlagEditLabels = 8;
// Items show check boxes.
constexpr uint32_t kLTreeFlagCheckBoxes = 256;

// The identifier of a tree view's one column.
extern const char kLTreeViewColumnId[];
// The private pasteboard type of dragged tree rows.
extern const char kLTreeViewRowPasteboardType[];

// A dialog's receiver of finished label edits.
class LTreeViewLabelEditHandler {
public:
    virtual ~LTreeViewLabelEditHandler() = default;
    // The item's text is not changed: the handler decides.
    virtual void EvTVLabelEditFinish(int id, PTreeNode* item, const char* text) = 0;
    // Registers this handler with the tree view's manager.
    void TVLabelEditInit(LWindow& window, int id);
};

// Set on a tree manager to let rows be dragged out.
class LTreeViewDragHandler {
public:
    virtual ~LTreeViewDragHandler() = default;
};

// One tree item: a single cell that answers for any column.
class LCocoaTreeViewRowModel : public LCocoaOutlineViewRowModel,
                               public LCocoaOutlineViewRowDelegate,
                               public PKeyValueSource {
public:
    LCocoaTreeViewRowModel();

    LCocoaOutlineViewItemModel* GetItem() const { return m_item; }
    LCocoaOutlineViewItemModel* ItemForColumn(const char*) override { return m_item; }
    const char* TextForColumn(const char*) override { return m_item->GetText(); }
    // Any key answers the text, so the column's sort key sorts by it.
    PObject* ValueForKey(const char*) override { return m_item; }

    void SetText(const char* text) { m_item->SetText(text); }
    const char* GetText() const { return m_item->GetText(); }
    void SetImage(PImage* image) { m_item->SetImage(image); }
    void SetSelectedImage(PImage* image) { m_item->SetSelectedImage(image); }
    void SetData(uint64_t data) { m_item->SetData(data); }
    uint64_t GetData() const { return m_item->GetData(); }

    // What the row writes when dragged: the one private type, its value
    // the type string itself.
    static const char* const* WritableTypesForPasteboard(unsigned long& count);
    static const char* PasteboardPropertyListForType(const char* type) { return type; }

    // The check box made for the row, while there is one.
    LCocoaTreeViewCheckButton* GetCheckButton() const { return m_checkButton; }
    void SetCheckButton(LCocoaTreeViewCheckButton* button) { m_checkButton = button; }

protected:
    ~LCocoaTreeViewRowModel() override;

private:
    LCocoaOutlineViewItemModel* m_item;               // owned
    LCocoaTreeViewCheckButton* m_checkButton = nullptr; // not retained
};

// The check box in front of a tree item.
class LCocoaTreeViewCheckButton : public LCocoaButtonImpl {
public:
    LCocoaTreeViewCheckButton(PRect rect, LWindow* window);
    PTreeNode* GetNode() const { return m_node; }
    LCocoaTreeViewRowModel* GetRow() const;
    void SetRow(PTreeNode* node);
    LCocoaTreeViewManager* GetTreeViewManager() const { return m_manager; }
    void SetTreeViewManager(LCocoaTreeViewManager* manager) { m_manager = manager; }
    void HandleCheckboxClick();
    void Action() override { HandleCheckboxClick(); }
    // The layout pass that last placed the button over its row.
    uint64_t GetLayoutPass() const { return m_layoutPass; }
    void SetLayoutPass(uint64_t pass) { m_layoutPass = pass; }

protected:
    ~LCocoaTreeViewCheckButton() override;

private:
    PTreeNode* m_node = nullptr;              // retained: the row it belongs to
    LCocoaTreeViewManager* m_manager = nullptr; // not retained
    uint64_t m_layoutPass = 0;
};

// The one-line input laid over an item's text while its label is edited;
// it carries its row's node under kOutlineViewRowNode.
class LCocoaTreeViewLabelField : public LCocoaOutlineViewTextField {
public:
    LCocoaTreeViewLabelField(LWindow* window, LCocoaTreeViewManager* manager);
    PTreeNode* GetNode() const;
    void SetNode(PTreeNode* node);
    void ForgetManager() { m_manager = nullptr; }
    void TextDidChange() override;
    void TextDidEndEditing() override;
    // Escape ends the edit without reporting it: the label stays as it was.
    bool CancelEditing() override;

private:
    LCocoaTreeViewManager* m_manager; // not retained
    bool m_cancelled = false;
};

// The tree control: a one-column outline view that keeps its manager.
class LCocoaTreeViewImpl : public LCocoaOutlineViewImpl {
public:
    LCocoaTreeViewImpl(PRect rect, LWindow* window);

    void SetDefaultSettingsAndFlags(const LTreeFlags& flags);
    LCocoaTreeViewManager* GetManager() const { return m_manager; }
    // Retained; the former manager lets go of the view.
    void SetManager(LCocoaTreeViewManager* manager);

    void MouseDown(PEvent* event) override;
    void RightMouseDown(PEvent* event) override;
    void TextFieldReceivedFocus(PView* field) override;
    void SetEnabled(bool enabled) override;
    void LayoutCellViews() override;

protected:
    ~LCocoaTreeViewImpl() override;

private:
    LCocoaTreeViewManager* m_manager = nullptr; // one reference
};

// The data source and delegate of a tree view: items added first, last
// or after a sibling, check boxes, label editing and the selected images.
class LCocoaTreeViewManager : public LCocoaOutlineViewManager {
public:
    LCocoaTreeViewManager(LCocoaTreeViewImpl* treeView, LWindow* window);

    LCocoaTreeViewImpl* GetTreeView() const { return m_treeView; }
    // The view goes away or takes another manager: the cell views leave
    // it (removeViews) and no row is asked for again.
    void Detach(bool removeViews);

    // Items. A null parent is the top level.
    LCocoaTreeViewRowModel* CreateItem(const char* text, int image, uint64_t data) const;
    PTreeNode* AddItemFirst(const char* text, PTreeNode* parent, int image, uint64_t data);
    PTreeNode* AddItemLast(const char* text, PTreeNode* parent, int image, uint64_t data)
    {
        return AddItem(text, parent, nullptr, image, data);
    }
    PTreeNode* AddItem(const char* text, PTreeNode* parent, PTreeNode* after, int image, uint64_t data);
    // Whether the node is an item of this tree (the hidden root is not).
    bool ContainsNode(PTreeNode* node) const;
    static LCocoaTreeViewRowModel* TreeRowOf(PTreeNode* node);

    void SetText(const char* text, PTreeNode* item);
    // A 260-byte buffer; "" for none.
    char* GetText(char* buffer, PTreeNode* item) const;
    void SetImage(int image, PTreeNode* item);
    void SetSelectedImage(int image, PTreeNode* item);
    int ImageForItem(PTreeNode* item) const;
    void SetData(uint64_t data, PTreeNode* item);
    uint64_t DataForItem(PTreeNode* item) const;
    void DeleteItem(PTreeNode* item);
    PTreeNode* GetSelectedItem() const;
    void SelectItem(PTreeNode* item);
    int GetItemIndex(PTreeNode* item) const { return item ? IndexOfNode(item) : -1; }
    PTreeNode* GetItem(int row) const { return row < 0 ? nullptr : TreeNodeOfRow(row, nullptr); }
    PRect GetItemRect(PTreeNode* item) const;
    PTreeNode* FirstChildOfItem(PTreeNode* item) const;
    PTreeNode* NextSiblingOfItem(PTreeNode* item) const;
    PTreeNode* PreviousSiblingOfItem(PTreeNode* item) const;
    PTreeNode* GetRoot() const { return m_root->GetChildAt(0); }
    void ExpandTreeRoot() { ExpandItem(GetRoot()); }
    void ExpandAncestors(PTreeNode* item);
    void ExpandItem(PTreeNode* item);
    void CollapseItem(PTreeNode* item);
    void EnsureVisible(PTreeNode* item);
    // The first button in the row's cell (made when needed); the row
    // model's own state stays.
    void ChangeCheckState(int row, bool check);
    bool IsRowChecked(int row) const;
    LCocoaTreeViewCheckButton* CheckButtonOfRow(int row, bool make);

    // Label editing: the text field over the row's label, focused.
    bool BeginLabelEdit(int row);
    LCocoaTreeViewLabelField* GetLabelField() const { return m_labelField; }
    PRect LabelFrameOfRow(long row);

    // Data source and delegate.
    bool OutlineIsItemExpandable(POutlineView* view, PObject* item) override;
    void OutlineCellForColumn(POutlineView* view, PTableColumn* column, PObject* item, long row,
                              POutlineCell& cell) override;
    void OutlineSelectionDidChange(POutlineView* view) override;
    void HandleCheckboxClick();
    void HandleEndEditing(PView* field) override;
    void TextFieldReceivedFocus(PView* field) override {}
    // The row model when a tree drag handler is set, else null.
    PObject* PasteboardWriterForItem(PTreeNode* item);
    // Places the check boxes and the label field over the shown rows.
    void LayoutCellViews();

    LTreeViewLabelEditHandler* GetEditHandler() const { return m_editHandler; }
    void SetEditHandler(LTreeViewLabelEditHandler* handler) { m_editHandler = handler; }
    LTreeViewDragHandler* GetTvDragHandler() const { return m_dragHandler; }
    void SetTvDragHandler(LTreeViewDragHandler* handler) { m_dragHandler = handler; }
    const LVector<long>& GetSelectedIndexes() const { return m_selectedIndexes; }

protected:
    ~LCocoaTreeViewManager() override;

private:
    void DropCheckButton(uint64_t index, bool removeView);

    LCocoaTreeViewImpl* m_treeView; // not retained
    LTreeViewLabelEditHandler* m_editHandler = nullptr;
    LTreeViewDragHandler* m_dragHandler = nullptr;
    LVector<long> m_selectedIndexes;
    LVector<LCocoaTreeViewCheckButton*> m_checkButtons; // retained, subviews of the view
    LCocoaTreeViewLabelField* m_labelField = nullptr;    // retained, a subview while made
    uint64_t m_layoutPass = 0;
    // Fitting the column can show or hide a scroller, which lays the
    // cells out again: the inner pass leaves the width alone.
    bool m_fittingColumn = false;
};
