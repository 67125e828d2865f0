/*
 * Runs a tree control as an outline view over nodes whose represented objects are row models with
 * text, images, data and check state. The manager adds nodes below a root that is not itself a row
 * and reloads the view; clicks, selection changes and layout come back from the view to the
 * manager. Check boxes and the one shared label editor are subviews laid over the rows, so
 * LayoutCellViews has to place them again when rows move. The view holds a reference to its
 * manager, the manager a plain pointer back, and Detach clears that pointer together with the
 * boxes and the editor.
 */
#include "mac/controls/LTreeView.h"

#include <algorithm>
#include <cstring>

#include "mac/controls/LControls.h"
#include "mac/windows/LMacWindow.h"
#include "mac/controls/LScrollView.h"
#include "platform/drawing/PFont.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/controls/PScrollView.h"
#include "platform/windows/PWindow.h"

const char kLTreeViewColumnId[] = "TVCOLUMN";
const char kLTreeViewRowPasteboardType[] = "reriru.duveziz.LCocoaTreeViewRowModel";

namespace {

// A column wide enough for the indentation of the deepest item added.
constexpr double kLTreeViewMinColumnWidth = 200;
constexpr double kLTreeViewIndentPerLevel = 16;
// The check box, and how far it pushes the cell's content.
constexpr double kLTreeViewCheckWidth = 14;
constexpr double kLTreeViewCheckHeight = 16;
constexpr double kLTreeViewCheckInset = 20;
constexpr unsigned long kLTreeViewTextBytes = 260;

// Searches depth first and does not count the parent itself. It may visit the whole tree, whereas
// LTreeIsBelow only walks up but has to read the node.
bool LTreeContains(PTreeNode* parent, PTreeNode* wanted)
{
    // Pointers are only compared: a stale handle is never read.
    for (PTreeNode* child : parent->GetChildNodes())
        if (child == wanted || LTreeContains(child, wanted))
            return true;
    return false;
}

// Whether the node hangs below the root: parent links are cleared when a
// parent lets go, so the walk never meets a freed node.
bool LTreeIsBelow(PTreeNode* node, PTreeNode* root)
{
    for (PTreeNode* p = node ? node->GetParentNode() : nullptr; p; p = p->GetParentNode())
        if (p == root)
            return true;
    return false;
}

// Counts the steps up to the root: a child of the root has depth 1, its child 2.
long LTreeDepth(PTreeNode* node, PTreeNode* root)
{
    long depth = 0;
    for (PTreeNode* p = node; p && p != root; p = p->GetParentNode())
        ++depth;
    return depth;
}

// At most size - 1 bytes, never cutting a character in two.
void LTreeCopyText(char* buffer, unsigned long size, const char* text)
{
    LMacCopyLimited(buffer, size, text);
}

// Finds the node among its parent's children and steps from there. A null node, a node without a
// parent and a step past either end give null.
PTreeNode* LTreeSibling(PTreeNode* node, long step)
{
    PTreeNode* parent = node ? node->GetParentNode() : nullptr;
    if (!parent)
        return nullptr;
    const auto& siblings = parent->GetChildNodes();
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i] == node) {
            const long next = long(i) + step;
            return next >= 0 && next < long(siblings.size()) ? siblings[size_t(next)] : nullptr;
        }
    return nullptr;
}

} // namespace

// --- the edit handler ---

void LTreeViewLabelEditHandler::TVLabelEditInit(LWindow& window, int id)
{
    auto* view = window.ScrollableControlGetImplById<LCocoaTreeViewImpl>(id);
    if (LCocoaTreeViewManager* manager = view ? view->GetManager() : nullptr)
        manager->SetEditHandler(this);
}

// --- the row model ---

LCocoaTreeViewRowModel::LCocoaTreeViewRowModel() : m_item(new LCocoaOutlineViewItemModel)
{
    SetDelegate(this);
    SetCanHaveChildRows(true);
}

LCocoaTreeViewRowModel::~LCocoaTreeViewRowModel()
{
    m_item->Release();
}

const char* const* LCocoaTreeViewRowModel::WritableTypesForPasteboard(unsigned long& count)
{
    static const char* const types[] = {kLTreeViewRowPasteboardType};
    count = 1;
    return types;
}

// --- the check box ---

LCocoaTreeViewCheckButton::LCocoaTreeViewCheckButton(PRect rect, LWindow* window) : LCocoaButtonImpl(rect, window)
{
    SetTypeCheckBox();
    SetText("");
}

LCocoaTreeViewCheckButton::~LCocoaTreeViewCheckButton()
{
    SetRow(nullptr);
}

LCocoaTreeViewRowModel* LCocoaTreeViewCheckButton::GetRow() const
{
    return LCocoaTreeViewManager::TreeRowOf(m_node);
}

// Box and row model point at each other. The old link is undone while m_node still names the old
// node, since GetRow goes through it, and only if that row still points to this box. The new node
// is retained first, so releasing the old one cannot free it.
void LCocoaTreeViewCheckButton::SetRow(PTreeNode* node)
{
    if (node == m_node)
        return;
    if (node)
        node->Retain();
    if (LCocoaTreeViewRowModel* old = GetRow(); old && old->GetCheckButton() == this)
        old->SetCheckButton(nullptr);
    if (m_node)
        m_node->Release();
    m_node = node;
    if (LCocoaTreeViewRowModel* row = GetRow())
        row->SetCheckButton(this);
}

// The model is updated before the manager sends the window its command, so a handler that reads
// the row finds the new state.
void LCocoaTreeViewCheckButton::HandleCheckboxClick()
{
    if (LCocoaTreeViewRowModel* row = GetRow())
        row->SetCheckboxState(GetState() == PButtonStateOn);
    if (m_manager)
        m_manager->HandleCheckboxClick();
}

// --- the label field ---

LCocoaTreeViewLabelField::LCocoaTreeViewLabelField(LWindow* window, LCocoaTreeViewManager* manager)
    : LCocoaOutlineViewTextField(window), m_manager(manager)
{
}

PTreeNode* LCocoaTreeViewLabelField::GetNode() const
{
    return dynamic_cast<PTreeNode*>(LAssociatedData::GetDataDirectWithKey(const_cast<LCocoaTreeViewLabelField*>(this),
                                                                          kOutlineViewRowNode));
}

void LCocoaTreeViewLabelField::SetNode(PTreeNode* node)
{
    LAssociatedData::SetDataDirectForObjectWithKey(node, this, kOutlineViewRowNode);
}

void LCocoaTreeViewLabelField::TextDidChange()
{
    if (m_manager)
        m_manager->HandleEditChanging(this);
}

bool LCocoaTreeViewLabelField::CancelEditing()
{
    PWindow* window = GetWindow();
    if (!window || !IsBeingEdited())
        return false;
    // Giving up first responder ends the edit and runs TextDidEndEditing, where the flag keeps the
    // typed text from reaching the handler.
    m_cancelled = true;
    window->MakeFirstResponder(nullptr);
    m_cancelled = false;
    return true;
}

void LCocoaTreeViewLabelField::TextDidEndEditing()
{
    // The edit handler may detach the manager, which releases this field, so both are held here.
    // The node is cleared only afterwards, because HandleEndEditing still looks it up.
    PRef<PView> keep;
    keep.Set(this);
    if (m_manager && !m_cancelled) {
        PRef<LCocoaTreeViewManager> manager;
        manager.Set(m_manager);
        manager->HandleEndEditing(this);
    }
    // The field stays for the next edit, out of the way.
    SetHidden(true);
    SetNode(nullptr);
    if (PView* super = GetSuperview())
        super->SetNeedsDisplay(true);
}

// --- the view ---

LCocoaTreeViewImpl::LCocoaTreeViewImpl(PRect rect, LWindow* window) : LCocoaOutlineViewImpl(rect, window) {}

LCocoaTreeViewImpl::~LCocoaTreeViewImpl()
{
    if (m_manager) {
        // The subviews are not taken out one by one here, because the view that holds them is
        // going away itself.
        m_manager->Detach(false);
        m_manager->Release();
        m_manager = nullptr;
    }
}

void LCocoaTreeViewImpl::SetDefaultSettingsAndFlags(const LTreeFlags& flags)
{
    SetAllowsColumnSelection(false);
    SetAllowsColumnResizing(true);
    SetColumnAutoresizingStyle(1);
    SetEditable((flags.nFlags & kLTreeFlagEditLabels) != 0);
    SetHierarchical(true);
    SetHasCheckboxes((flags.nFlags & kLTreeFlagCheckBoxes) != 0);
    SetFocusRingType(0);
}

// The new manager is retained and in place before the old one detaches, so calls made meanwhile
// reach the new one. A manager makes itself the data source when constructed, hence the test
// before setting it; the old one clears the source only if it is still its own.
void LCocoaTreeViewImpl::SetManager(LCocoaTreeViewManager* manager)
{
    if (manager == m_manager)
        return;
    if (manager)
        manager->Retain();
    LCocoaTreeViewManager* old = m_manager;
    m_manager = manager;
    if (old) {
        old->Detach(true);
        old->Release();
    }
    if (m_manager && GetDataSource() != m_manager)
        SetDataSource(m_manager);
    ReloadData();
}

// The selection is read before the base class handles the click, because that may change it: a
// first click selects the row, and a later single click on its label edits. An event that is not a
// mouse event gets the point -1, -1 and starts no edit.
void LCocoaTreeViewImpl::MouseDown(PEvent* event)
{
    LViewLoseEditControlFocus(this);
    PRef<PView> keep;
    keep.Set(this);
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    const PPoint p = mouse ? ConvertPointFromView(mouse->GetLocationInWindow(), nullptr) : PPointMake(-1, -1);
    const long row = RowAtPoint(p);
    // A click on the label of the one selected row edits it.
    const bool wasSelected = row >= 0 && GetNumberOfSelectedRows() == 1 && IsRowSelected(row);
    LCocoaOutlineViewImpl::MouseDown(event);
    if (!m_manager || !mouse || !IsEditable() || !IsEnabled() || !wasSelected || mouse->GetClickCount() != 1 ||
        mouse->GetModifierFlags() & (PEventModifierFlagShift | PEventModifierFlagCommand))
        return;
    // Only x is compared, since the row already settles y. A row without a label frame has width
    // 0, so no click can hit it.
    const PRect label = m_manager->LabelFrameOfRow(row);
    if (IsRowSelected(row) && p.x >= label.origin.x && p.x < label.origin.x + label.size.width)
        m_manager->BeginLabelEdit(int(row));
}

void LCocoaTreeViewImpl::RightMouseDown(PEvent* event)
{
    if (LViewSendCommandWithKey(this, keyCmdCtrlRightClick, GetLlibWindow()))
        return;
    LCocoaOutlineViewImpl::RightMouseDown(event);
}

void LCocoaTreeViewImpl::TextFieldReceivedFocus(PView* field)
{
    if (m_manager)
        m_manager->TextFieldReceivedFocus(field);
}

void LCocoaTreeViewImpl::SetEnabled(bool enabled)
{
    LCocoaOutlineViewImpl::SetEnabled(enabled);
    // The check boxes are separate controls and take over the enabled state during layout.
    LayoutCellViews();
}

void LCocoaTreeViewImpl::LayoutCellViews()
{
    if (m_manager)
        m_manager->LayoutCellViews();
}

// --- the manager ---

LCocoaTreeViewManager::LCocoaTreeViewManager(LCocoaTreeViewImpl* treeView, LWindow* window)
    : LCocoaOutlineViewManager(treeView, window), m_treeView(treeView)
{
    SetColumn0Id(kLTreeViewColumnId);
    // One descriptor serves both the sort array and the column's prototype, so the two agree on
    // key and direction.
    PRef<PSortDescriptor> descriptor = PRef<PSortDescriptor>::Adopt(new PSortDescriptor(kLTreeViewColumnId, true, nullptr));
    LVector<PSortDescriptor*> descriptors;
    descriptors.Add(descriptor.Get());
    SetSortDescriptorArray(descriptors);
    AddColumnId(kLTreeViewColumnId);
    if (!m_treeView)
        return;
    m_treeView->SetDataSource(this);
    // A manager made again takes over the one column.
    for (long c = m_treeView->GetColumnCount() - 1; c >= 0; --c)
        m_treeView->RemoveTableColumn(m_treeView->GetColumnAt(c));
    PRef<PTableColumn> column = PRef<PTableColumn>::Adopt(new PTableColumn(kLTreeViewColumnId));
    column->SetMinWidth(kLTreeViewMinColumnWidth);
    column->SetWidth(kLTreeViewMinColumnWidth);
    column->SetResizingMask(PTableColumnAutoresizingMask);
    column->SetSortDescriptorPrototype(descriptor.Get());
    m_treeView->AddTableColumn(column.Get());
}

LCocoaTreeViewManager::~LCocoaTreeViewManager()
{
    Detach(false);
}

// Can run more than once, since each part is nulled or emptied as it goes. The field forgets the
// manager before it leaves its superview, so an edit ended by that does not call back here. The
// data source is cleared only while it is this manager, as a new one may already have taken over.
void LCocoaTreeViewManager::Detach(bool removeViews)
{
    if (m_labelField) {
        m_labelField->ForgetManager();
        if (removeViews)
            m_labelField->RemoveFromSuperview();
        m_labelField->Release();
        m_labelField = nullptr;
    }
    while (!m_checkButtons.IsEmpty())
        DropCheckButton(m_checkButtons.GetCount() - 1, removeViews);
    if (m_treeView) {
        if (removeViews && m_treeView->GetDataSource() == this) {
            m_treeView->SetDataSource(nullptr);
            m_treeView->ReloadData();
        }
        DestroyClickHandler();
    }
    m_treeView = nullptr;
    ForgetOutlineView();
}

// Closes the gap in the list first, then unlinks the box from manager and row, and last gives up
// the list's reference. Later entries move down by one, so a loop that drops boxes has to run from
// the end.
void LCocoaTreeViewManager::DropCheckButton(uint64_t index, bool removeView)
{
    LCocoaTreeViewCheckButton* button = m_checkButtons[index];
    for (uint64_t i = index + 1; i < m_checkButtons.GetCount(); ++i)
        m_checkButtons[i - 1] = m_checkButtons[i];
    m_checkButtons.SetCount(m_checkButtons.GetCount() - 1);
    button->SetTreeViewManager(nullptr);
    button->SetRow(nullptr);
    if (removeView)
        button->RemoveFromSuperview();
    button->Release();
}

// Gives null for a null node and for a node whose object has another type, so callers can pass
// items on unchecked and test the result.
LCocoaTreeViewRowModel* LCocoaTreeViewManager::TreeRowOf(PTreeNode* node)
{
    return node ? dynamic_cast<LCocoaTreeViewRowModel*>(node->GetRepresentedObject()) : nullptr;
}

bool LCocoaTreeViewManager::ContainsNode(PTreeNode* node) const
{
    return node && LTreeContains(m_root, node);
}

// The caller gets one reference and gives it up once a node holds the row. An image index out of
// range leaves the row without an image.
LCocoaTreeViewRowModel* LCocoaTreeViewManager::CreateItem(const char* text, int image, uint64_t data) const
{
    auto* row = new LCocoaTreeViewRowModel;
    row->SetText(text ? text : "");
    row->GetItem()->SetCanShowImage(true);
    row->SetData(data);
    if (image >= 0 && uint64_t(image) < m_images.GetCount())
        row->SetImage(m_images[uint64_t(image)]);
    return row;
}

// The returned node is borrowed: after the release here the parent's reference keeps it, so it may
// be gone once it is removed from the tree.
PTreeNode* LCocoaTreeViewManager::AddItemFirst(const char* text, PTreeNode* parent, int image, uint64_t data)
{
    PTreeNode* under = parent ? parent : m_root;
    LCocoaTreeViewRowModel* row = CreateItem(text, image, data);
    auto* node = new PTreeNode(row);
    row->SetTreeNode(node);
    row->Release();
    under->InsertChild(node, 0);
    node->Release();
    ReloadAndRestoreSelections();
    EnsureVisible(node);
    return node;
}

PTreeNode* LCocoaTreeViewManager::AddItem(const char* text, PTreeNode* parent, PTreeNode* after, int image,
                                          uint64_t data)
{
    PTreeNode* under = parent ? parent : m_root;
    LCocoaTreeViewRowModel* row = CreateItem(text, image, data);
    auto* node = new PTreeNode(row);
    row->SetTreeNode(node);
    row->Release();
    // Right after the sibling when it is a child but not the last one;
    // appended in every other case.
    const auto& children = under->GetChildNodes();
    // With children A, B, C and after = B the index becomes 2, between B and C. With after = C the
    // loop ends without a match and the index stays 3, which is the same as appending.
    size_t index = children.size();
    for (size_t i = 0; after && i + 1 < children.size(); ++i)
        if (children[i] == after) {
            index = i + 1;
            break;
        }
    under->InsertChild(node, index);
    node->Release();
    if (PTableColumn* column = m_treeView ? m_treeView->GetColumnAt(0) : nullptr) {
        // The node has to be in the tree already, because the depth comes from its parent links.
        // Depth 3 gives (3 - 1) * 16 + 200 = 232. The minimum is only ever raised here.
        const double width =
            double(LTreeDepth(node, m_root) - 1) * kLTreeViewIndentPerLevel + kLTreeViewMinColumnWidth;
        if (width > column->GetMinWidth())
            column->SetMinWidth(width);
    }
    ReloadAndRestoreSelections();
    EnsureVisible(node);
    return node;
}

void LCocoaTreeViewManager::SetText(const char* text, PTreeNode* item)
{
    LCocoaTreeViewRowModel* row = TreeRowOf(item);
    if (!row)
        return;
    // The model takes the text even when the item has no row at the moment; only a shown row needs
    // its cell reloaded.
    row->SetText(text ? text : "");
    const int shown = IndexOfNode(item);
    if (shown >= 0)
        ReloadCellPreservingFocus(shown, 0);
}

// The buffer must hold kLTreeViewTextBytes, 260 bytes. An item without a row model gives an empty
// string.
char* LCocoaTreeViewManager::GetText(char* buffer, PTreeNode* item) const
{
    LCocoaTreeViewRowModel* row = TreeRowOf(item);
    LTreeCopyText(buffer, kLTreeViewTextBytes, row ? row->GetText() : "");
    return buffer;
}

void LCocoaTreeViewManager::SetImage(int image, PTreeNode* item)
{
    LCocoaTreeViewRowModel* row = TreeRowOf(item);
    if (!row || image < 0 || uint64_t(image) >= m_images.GetCount())
        return;
    row->SetImage(m_images[uint64_t(image)]);
    const int shown = IndexOfNode(item);
    if (shown >= 0)
        ReloadCellPreservingFocus(shown, 0);
}

void LCocoaTreeViewManager::SetSelectedImage(int image, PTreeNode* item)
{
    LCocoaTreeViewRowModel* row = TreeRowOf(item);
    if (!row || image < 0 || uint64_t(image) >= m_images.GetCount())
        return;
    row->SetSelectedImage(m_images[uint64_t(image)]);
    const int shown = IndexOfNode(item);
    if (shown >= 0)
        ReloadCellPreservingFocus(shown, 0);
}

// A missing image and an unknown item also give 0, so 0 does not prove that the first image is
// set.
int LCocoaTreeViewManager::ImageForItem(PTreeNode* item) const
{
    LCocoaTreeViewRowModel* row = TreeRowOf(item);
    const int index = row ? IndexOfImage(row->GetItem()->GetImage()) : -1;
    return index < 0 ? 0 : index;
}

void LCocoaTreeViewManager::SetData(uint64_t data, PTreeNode* item)
{
    if (LCocoaTreeViewRowModel* row = TreeRowOf(item))
        row->SetData(data);
}

uint64_t LCocoaTreeViewManager::DataForItem(PTreeNode* item) const
{
    LCocoaTreeViewRowModel* row = TreeRowOf(item);
    return row ? row->GetData() : 0;
}

// Only unlinks the node from its parent; its check box goes at the next LayoutCellViews, which
// finds the node no longer below the root.
void LCocoaTreeViewManager::DeleteItem(PTreeNode* item)
{
    if (item && item->GetParentNode())
        item->GetParentNode()->RemoveChild(item);
}

PTreeNode* LCocoaTreeViewManager::GetSelectedItem() const
{
    return m_treeView ? TreeNodeOfRow(m_treeView->FirstSelectedRow(), nullptr) : nullptr;
}

void LCocoaTreeViewManager::SelectItem(PTreeNode* item)
{
    if (!m_treeView)
        return;
    if (!item) {
        m_treeView->DeselectAll();
        return;
    }
    // An item below a collapsed parent has no row, so its ancestors are opened before the row is
    // looked up.
    ExpandAncestors(item);
    const long row = m_treeView->RowForItem(item);
    if (row < 0)
        return;
    // One change from the old selection to the item.
    m_treeView->SelectRowIndexes({row}, false);
    m_treeView->ScrollRowToVisible(row);
}

PRect LCocoaTreeViewManager::GetItemRect(PTreeNode* item) const
{
    const int row = GetItemIndex(item);
    if (!m_treeView || row < 0)
        return PRect{};
    // The result is scaled by the backing factor and its y is turned to run up. A row at y 40, 20
    // high, with a scale of 2 becomes 80 and 40, and its y is -(80 + 40) = -120, the bottom edge.
    const double scale = LMacWindow::GetBackingScaleFactor(m_treeView);
    PRect r = m_treeView->RectOfRow(row);
    r.origin.x *= scale;
    r.origin.y *= scale;
    r.size.width *= scale;
    r.size.height *= scale;
    r.origin.y = -(r.origin.y + r.size.height);
    return r;
}

PTreeNode* LCocoaTreeViewManager::FirstChildOfItem(PTreeNode* item) const
{
    return (item ? item : m_root)->GetChildAt(0);
}

PTreeNode* LCocoaTreeViewManager::NextSiblingOfItem(PTreeNode* item) const
{
    return LTreeSibling(item, 1);
}

PTreeNode* LCocoaTreeViewManager::PreviousSiblingOfItem(PTreeNode* item) const
{
    return LTreeSibling(item, -1);
}

void LCocoaTreeViewManager::ExpandAncestors(PTreeNode* item)
{
    // Collected from the item upwards and opened from the outermost down, so each parent is open
    // before its child's turn. The root is left out.
    LVector<PTreeNode*> ancestors;
    for (PTreeNode* p = item ? item->GetParentNode() : nullptr; p && p != m_root; p = p->GetParentNode())
        ancestors.Add(p);
    for (uint64_t i = ancestors.GetCount(); i > 0; --i)
        ExpandItem(ancestors[i - 1]);
}

void LCocoaTreeViewManager::ExpandItem(PTreeNode* item)
{
    if (m_treeView && item)
        m_treeView->ExpandItem(item);
}

void LCocoaTreeViewManager::CollapseItem(PTreeNode* item)
{
    if (m_treeView && item)
        m_treeView->CollapseItem(item);
}

void LCocoaTreeViewManager::EnsureVisible(PTreeNode* item)
{
    if (!m_treeView || !item)
        return;
    ExpandAncestors(item);
    const long row = m_treeView->RowForItem(item);
    if (row >= 0)
        m_treeView->ScrollRowToVisible(row);
}

// Finds the box through the row's model. With make set and check boxes switched on, a missing one
// is created from the model's state; otherwise null comes back. The list keeps the creating
// reference, which DropCheckButton releases.
LCocoaTreeViewCheckButton* LCocoaTreeViewManager::CheckButtonOfRow(int row, bool make)
{
    if (!m_treeView || row < 0)
        return nullptr;
    auto* node = dynamic_cast<PTreeNode*>(m_treeView->ItemAtRowShown(row));
    LCocoaTreeViewRowModel* model = TreeRowOf(node);
    if (!model)
        return nullptr;
    if (model->GetCheckButton() || !make || !m_treeView->GetHasCheckboxes())
        return model->GetCheckButton();
    auto* button = new LCocoaTreeViewCheckButton(PRectMake(0, 0, kLTreeViewCheckWidth, kLTreeViewCheckHeight),
                                                 GetLlibWindow());
    button->SetRow(node);
    button->SetTreeViewManager(this);
    button->SetState(model->GetCheckboxState() ? PButtonStateOn : PButtonStateOff);
    button->SetHidden(!model->GetShowCheckBox());
    const PRect cell = m_treeView->FrameOfCellAtColumn(0, row);
    button->SetFrameOrigin(cell.origin);
    m_treeView->AddSubview(button);
    m_checkButtons.Add(button);
    return button;
}

void LCocoaTreeViewManager::ChangeCheckState(int row, bool check)
{
    if (LCocoaTreeViewCheckButton* button = CheckButtonOfRow(row, true))
        button->SetState(check ? PButtonStateOn : PButtonStateOff);
}

// Reads the state from the box and makes none; a row without a box counts as unchecked.
bool LCocoaTreeViewManager::IsRowChecked(int row) const
{
    auto* node = m_treeView && row >= 0 ? dynamic_cast<PTreeNode*>(m_treeView->ItemAtRowShown(row)) : nullptr;
    LCocoaTreeViewRowModel* model = TreeRowOf(node);
    LCocoaTreeViewCheckButton* button = model ? model->GetCheckButton() : nullptr;
    return button && button->GetState() == PButtonStateOn;
}

PRect LCocoaTreeViewManager::LabelFrameOfRow(long row)
{
    if (!m_treeView)
        return PRect{};
    PObject* item = m_treeView->ItemAtRowShown(row);
    PTableColumn* column = m_treeView->GetColumnAt(0);
    PRect frame = m_treeView->FrameOfCellAtColumn(0, row);
    if (!item || !column || frame.size.height <= 0)
        return PRect{};
    POutlineCell cell;
    // Asks for the cell as it is drawn, so the check box inset is included. A cell at x 20, 200
    // wide, with an inset of 20 and an image gives in = 49: the label starts at 69 and is 151
    // wide. In a narrow cell the width stops at 0.
    OutlineCellForColumn(m_treeView, column, item, row, cell);
    // Over the text as the rows draw it; the field keeps 2 points inside.
    const double in = cell.leadingInset + (cell.image ? 29 : 0);
    frame.origin.x += in;
    frame.size.width = std::max(0.0, frame.size.width - in);
    return frame;
}

bool LCocoaTreeViewManager::BeginLabelEdit(int row)
{
    if (!m_treeView || !m_treeView->IsEditable() || !m_treeView->IsEnabled() || !m_treeView->GetWindow())
        return false;
    auto* node = dynamic_cast<PTreeNode*>(m_treeView->ItemAtRowShown(row));
    LCocoaTreeViewRowModel* model = TreeRowOf(node);
    if (!model)
        return false;
    if (!m_labelField) {
        m_labelField = new LCocoaTreeViewLabelField(GetLlibWindow(), this);
        m_labelField->SetHidden(true);
        m_treeView->AddSubview(m_labelField);
    }
    // The running edit has to end before the setup below: TextDidEndEditing reports it, then hides
    // the field and clears its node, which would undo that setup if it came later.
    if (m_labelField->IsBeingEdited())
        m_labelField->GetWindow()->MakeFirstResponder(nullptr);
    m_labelField->SetNode(node);
    m_labelField->LCocoaTextField::SetText(model->GetText());
    m_labelField->SetFrame(LabelFrameOfRow(row));
    m_labelField->SetHidden(false);
    // If editing cannot start, the field goes back to its state between edits, hidden and without
    // a node.
    if (!m_labelField->BeginEditing()) {
        m_labelField->SetHidden(true);
        m_labelField->SetNode(nullptr);
        return false;
    }
    m_treeView->TextFieldReceivedFocus(m_labelField);
    return true;
}

bool LCocoaTreeViewManager::OutlineIsItemExpandable(POutlineView*, PObject* item)
{
    auto* node = dynamic_cast<PTreeNode*>(item);
    return node && !node->IsLeaf();
}

void LCocoaTreeViewManager::OutlineCellForColumn(POutlineView* view, PTableColumn* column, PObject* item, long row,
                                                 POutlineCell& cell)
{
    // The base class fills the cell first, so the inset has to be set after it. LabelFrameOfRow
    // gets its inset through here too.
    LCocoaOutlineViewManager::OutlineCellForColumn(view, column, item, row, cell);
    if (m_treeView && m_treeView->GetHasCheckboxes() && column && view && column == view->GetColumnAt(0))
        cell.leadingInset = kLTreeViewCheckInset;
}

// Holds itself because the base class call may run code that detaches this manager; the view is
// tested afterwards for the same reason. With rows 2 and 3 selected before and 3 and 5 now, row 2
// is reloaded to lose its selected look, then 3 and 5.
void LCocoaTreeViewManager::OutlineSelectionDidChange(POutlineView* view)
{
    PRef<LCocoaTreeViewManager> keep;
    keep.Set(this);
    LCocoaOutlineViewManager::OutlineSelectionDidChange(view);
    if (!m_treeView)
        return;
    // Each row shows the image of its new state.
    LVector<long> now;
    for (long row : m_treeView->GetSelectedRowIndexes())
        now.Add(row);
    for (long row : m_selectedIndexes) {
        bool still = false;
        for (long r : now)
            still = still || r == row;
        if (!still)
            ReloadCellPreservingFocus(row, 0);
    }
    for (long row : now)
        ReloadCellPreservingFocus(row, 0);
    m_selectedIndexes = now;
}

void LCocoaTreeViewManager::HandleCheckboxClick()
{
    // A negative command means that none is to be sent.
    if (m_treeView && GetCheckStateChangeCommand() >= 0)
        LViewSendCommandToWindow(m_treeView, GetCheckStateChangeCommand(), GetLlibWindow());
}

void LCocoaTreeViewManager::HandleEndEditing(PView* field)
{
    if (!m_editHandler || !m_treeView)
        return;
    auto* text = dynamic_cast<LCocoaTextField*>(field);
    auto* node = dynamic_cast<PTreeNode*>(LAssociatedData::GetDataDirectWithKey(field, kOutlineViewRowNode));
    // An item that has lost its row during the edit is not reported. The row does not take the
    // typed text here; the handler gets it and can call SetText.
    if (!text || !node || IndexOfNode(node) < 0)
        return;
    // The handler may change the field or the tree.
    LOutlineText edited;
    edited.Set(text->GetText());
    PRef<PTreeNode> keep;
    keep.Set(node);
    m_editHandler->EvTVLabelEditFinish(m_treeView->GetTag(), node, edited.GetOrEmpty());
}

PObject* LCocoaTreeViewManager::PasteboardWriterForItem(PTreeNode* item)
{
    // Without a drag handler no writer is returned, so the row offers nothing to drag.
    return m_dragHandler ? TreeRowOf(item) : nullptr;
}

void LCocoaTreeViewManager::LayoutCellViews()
{
    if (!m_treeView)
        return;
    // The one column fills the visible width, never below its minimum.
    PTableColumn* column = m_treeView->GetColumnAt(0);
    if (PView* clip = dynamic_cast<PClipView*>(m_treeView->GetSuperview()); clip && column && !m_fittingColumn) {
        // With the minimum at 200, a clip view 300 wide and a spacing of 3 give 297, and one 150
        // wide gives 200. Setting the width may lead back into this method; m_fittingColumn keeps
        // that second run from setting it again.
        const double fit = std::max(column->GetMinWidth(), clip->GetFrame().size.width -
                                                                m_treeView->GetIntercellSpacing().width);
        if (fit != column->GetWidth()) {
            m_fittingColumn = true;
            column->SetWidth(fit);
            m_fittingColumn = false;
        }
    }
    // Taken after the column is fitted, so a layout nested in that step has an older number. Each
    // box placed below is stamped with this one; a box with another number was not reached.
    const uint64_t pass = ++m_layoutPass;
    if (m_treeView->GetHasCheckboxes())
        for (long row = 0; row < m_treeView->GetNumberOfRows(); ++row) {
            LCocoaTreeViewCheckButton* button = CheckButtonOfRow(int(row), true);
            LCocoaTreeViewRowModel* model = button ? button->GetRow() : nullptr;
            if (!model)
                continue;
            const PRect cell = m_treeView->FrameOfCellAtColumn(0, row);
            button->SetFrame(PRectMake(cell.origin.x, cell.origin.y, kLTreeViewCheckWidth, kLTreeViewCheckHeight));
            button->SetHidden(!model->GetShowCheckBox());
            button->SetEnabled(m_treeView->IsEnabled());
            button->SetLayoutPass(pass);
        }
    // Boxes of rows no longer shown hide; those of removed items go.
    for (uint64_t i = m_checkButtons.GetCount(); i > 0; --i) {
        // The loop runs backwards because dropping a box shifts the entries after it. A removed
        // item can still be asked for its parents, as the box holds a reference to its node.
        LCocoaTreeViewCheckButton* button = m_checkButtons[i - 1];
        if (button->GetLayoutPass() == pass)
            continue;
        if (!LTreeIsBelow(button->GetNode(), m_root))
            DropCheckButton(i - 1, true);
        else
            button->SetHidden(true);
    }
    if (m_labelField && !m_labelField->IsHidden()) {
        // An edit in progress follows its row; if the item has no row now, the field keeps its
        // last frame.
        const long row = m_treeView->RowForItem(m_labelField->GetNode());
        if (row >= 0)
            m_labelField->SetFrame(LabelFrameOfRow(row));
    }
}
