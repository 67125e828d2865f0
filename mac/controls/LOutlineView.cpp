#include "mac/controls/LOutlineView.h"

#include <cstdio>
#include <cstring>

#include "mac/controls/LControls.h"
#include "mac/windows/LDragDrop.h"
#include "mac/drawing/LGuiImage.h"
#include "mac/windows/LMacWindow.h"
#include "mac/controls/LScrollView.h"
#include "platform/windows/PDragging.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/controls/PScrollView.h"
#include "platform/windows/PWindow.h"

const char keyCmdTVFocusSet[] = "keyCmdTVFocusSet";
const char kOutlineViewRowNode[] = "kOutlineViewRowNode";

void LOutlineText::Set(const char* text)
{
    char* copy = text ? LMacCopyText(text) : nullptr;
    delete[] m_text;
    m_text = copy;
}

namespace {

void LOutlineSwapImage(PImage*& slot, PImage* image)
{
    if (image)
        PImageRetain(image);
    if (slot)
        PImageRelease(slot);
    slot = image;
}

// The platform's text alignments: 0 left, 1 right, 2 centre.
PTextAlignment LOutlineAlignmentOf(uint64_t value)
{
    switch (value) {
    case 1:
        return PTextAlignment::Right;
    case 2:
        return PTextAlignment::Center;
    case 4:
        return PTextAlignment::Natural;
    default:
        return PTextAlignment::Left;
    }
}

// Walks the shown rows below a parent in pre-order with one counter; the
// test's node, or null.
PTreeNode* LOutlineWalk(PTreeNode* parent, long& counter, long wanted, LOutlineNodeTest* test, long fromRow,
                        long& found)
{
    for (PTreeNode* child : parent->GetChildNodes()) {
        ++counter;
        if (test) {
            if (test->Matches(child) && counter >= fromRow) {
                found = counter;
                return child;
            }
        } else if (counter == wanted)
            return child;
        LCocoaOutlineViewRowModel* model = LCocoaOutlineViewManager::RowModelOf(child);
        if (!child->IsLeaf() && model && model->IsExpanded())
            if (PTreeNode* node = LOutlineWalk(child, counter, wanted, test, fromRow, found))
                return node;
    }
    return nullptr;
}

PTreeNode* LOutlineFindText(PTreeNode* parent, const char* text, const char* columnId)
{
    for (PTreeNode* child : parent->GetChildNodes()) {
        LCocoaOutlineViewRowModel* model = LCocoaOutlineViewManager::RowModelOf(child);
        const char* t = model ? model->GetColumnText(columnId) : nullptr;
        if (t && std::strcmp(t, text) == 0)
            return child;
        if (PTreeNode* node = LOutlineFindText(child, text, columnId))
            return node;
    }
    return nullptr;
}

class LOutlineIdentityTest : public LOutlineNodeTest {
public:
    explicit LOutlineIdentityTest(PTreeNode* node) : m_node(node) {}
    bool Matches(PTreeNode* node) override { return node == m_node; }

private:
    PTreeNode* m_node;
};

// The queued reload, run when the main queue turns.
class LOutlineReloadTask : public PRunLoopTask {
public:
    LOutlineReloadTask(LCocoaOutlineViewManager* manager, PView* contentView)
        : m_manager(manager), m_contentView(contentView)
    {
        m_manager->Retain();
        if (m_contentView)
            m_contentView->Retain();
    }
    void Run() override;

protected:
    ~LOutlineReloadTask() override
    {
        m_manager->Release();
        if (m_contentView)
            m_contentView->Release();
    }

private:
    LCocoaOutlineViewManager* m_manager;
    PView* m_contentView;
};

void LOutlineReloadTask::Run()
{
    if (!m_manager->IsReloadQueued() || !m_manager->IsAsyncValid() || !m_manager->GetOutlineView())
        return;
    m_manager->ReloadAndRestoreSelectionsNow(true);
    LMacWindow* window = m_contentView ? LCocoaWindow::GetThisProperty(m_contentView) : nullptr;
    if (window && m_contentView->IsInHierarchy() && window->IsWindowValid() && !window->IsClosing())
        window->EnableControls();
}

} // namespace

// --- item and row models ---

LCocoaOutlineViewItemModel::~LCocoaOutlineViewItemModel()
{
    LOutlineSwapImage(m_image, nullptr);
    LOutlineSwapImage(m_selectedImage, nullptr);
}

void LCocoaOutlineViewItemModel::SetImage(PImage* image)
{
    LOutlineSwapImage(m_image, image);
}

void LCocoaOutlineViewItemModel::SetSelectedImage(PImage* image)
{
    LOutlineSwapImage(m_selectedImage, image);
}

void LCocoaOutlineViewRowModel::SetTextColor(const PColor* colour)
{
    m_hasTextColor = colour != nullptr;
    if (colour)
        m_textColor = *colour;
}

void LCocoaOutlineViewRowModel::SetBackgroundColor(const PColor* colour)
{
    m_hasBackgroundColor = colour != nullptr;
    if (colour)
        m_backgroundColor = *colour;
}

// --- header cell ---

LCocoaOutlineViewHeaderCell::LCocoaOutlineViewHeaderCell(const char* title, PTableColumn* column,
                                                         POutlineView* outlineView)
    : PTableHeaderCell(title), m_column(column), m_outlineView(outlineView)
{
    PFont* font = PFontCreateLabelFont(PFontGetSystemFontSize() - 2);
    SetFont(font);
    PFontRelease(font);
}

PRect LCocoaOutlineViewHeaderCell::TitleRectForBounds(PRect bounds) const
{
    PRect r = PTableHeaderCell::TitleRectForBounds(bounds);
    if (GetAlignment() == PTextAlignment::Right)
        r.origin.x -= 20;
    else if (GetAlignment() == PTextAlignment::Left)
        r.origin.x += 10;
    return r;
}

void LCocoaOutlineViewHeaderCell::DrawSortIndicator(PGC* gc, PRect frame, POutlineView* table, bool ascending,
                                                    int priority)
{
    auto* view = dynamic_cast<LCocoaOutlineViewImpl*>(m_outlineView);
    if (view && view->GetSortableHeader())
        PTableHeaderCell::DrawSortIndicator(gc, frame, table, ascending, priority);
}

// --- the view ---

LCocoaOutlineViewImpl::LCocoaOutlineViewImpl(PRect rect, LWindow* window) : POutlineView(rect), m_window(window) {}

LCocoaOutlineViewManager* LCocoaOutlineViewImpl::GetOutlineManager() const
{
    return dynamic_cast<LCocoaOutlineViewManager*>(GetDataSource());
}

void LCocoaOutlineViewImpl::BeginUpdates()
{
    if (m_beginUpdates++ == 0)
        BeginUpdatesPlatform();
}

void LCocoaOutlineViewImpl::EndUpdates()
{
    if (m_beginUpdates == 0) {
        EndUpdatesPlatform();
        return;
    }
    if (--m_beginUpdates == 0)
        EndUpdatesPlatform();
}

void LCocoaOutlineViewImpl::ScrollByOneRow(bool down)
{
    PScrollView* scroll = PViewGetEnclosingScrollView(this);
    if (!scroll)
        return;
    const PRect visible = scroll->GetDocumentVisibleRect();
    const double step = GetRowHeight() + GetIntercellSpacing().height;
    PViewScrollPoint(this, PPointMake(visible.origin.x, visible.origin.y + (down ? step : -step)));
}

void LCocoaOutlineViewImpl::ScrollToRow(int row)
{
    PViewScrollPoint(this, PPointMake(0, double(row) * (GetRowHeight() + GetIntercellSpacing().height)));
}

PTreeNode* LCocoaOutlineViewImpl::ItemAtRow(long row) const
{
    LCocoaOutlineViewManager* manager = GetOutlineManager();
    return manager ? manager->TreeNodeOfRow(row, nullptr) : nullptr;
}

bool LCocoaOutlineViewImpl::HandleKeyDown(PEvent* event)
{
    if (event && (event->GetModifierFlags() & PEventModifierFlagsDeviceIndependent)) {
        SetAllowsTypeSelect(false);
        const bool taken = POutlineView::HandleKeyDown(event);
        SetAllowsTypeSelect(true);
        return taken;
    }
    return POutlineView::HandleKeyDown(event);
}

bool LCocoaOutlineViewImpl::BecomeFirstResponder()
{
    if (!POutlineView::BecomeFirstResponder())
        return false;
    LViewSendCommandWithKey(this, keyCmdTVFocusSet, m_window);
    return true;
}

void LCocoaOutlineViewImpl::SetEnabled(bool enabled)
{
    POutlineView::SetEnabled(enabled);
    LCocoaOutlineViewManager* manager = GetOutlineManager();
    if (manager && m_editable && GetNumberOfRows() > 0)
        manager->ReloadAndRestoreSelections();
}

unsigned LCocoaOutlineViewImpl::DraggingEntered(PDraggingInfo* info)
{
    LCocoaOutlineViewManager* manager = GetOutlineManager();
    return manager ? manager->DraggingEntered(info) : PDragOperationNone;
}

unsigned LCocoaOutlineViewImpl::DraggingUpdated(PDraggingInfo* info)
{
    LCocoaOutlineViewManager* manager = GetOutlineManager();
    return manager ? manager->DraggingUpdated(info) : PDragOperationNone;
}

void LCocoaOutlineViewImpl::DraggingExited(PDraggingInfo* info)
{
    if (LCocoaOutlineViewManager* manager = GetOutlineManager())
        manager->DraggingExited(info);
}

void LCocoaOutlineViewImpl::DraggingEnded(PDraggingInfo* info)
{
    if (LCocoaOutlineViewManager* manager = GetOutlineManager())
        manager->DraggingEnded(info);
}

bool LCocoaOutlineViewImpl::PrepareForDragOperation(PDraggingInfo* info)
{
    LCocoaOutlineViewManager* manager = GetOutlineManager();
    return manager && manager->PrepareForDragOperation(info);
}

bool LCocoaOutlineViewImpl::PerformDragOperation(PDraggingInfo* info)
{
    LCocoaOutlineViewManager* manager = GetOutlineManager();
    return manager && manager->PerformDragOperation(info);
}

// --- the manager ---

LCocoaOutlineViewManager::LCocoaOutlineViewManager(LCocoaOutlineViewImpl* outlineView, LWindow* window)
    : m_window(window), m_outlineView(outlineView)
{
    auto* model = new LCocoaOutlineViewRowModel;
    model->SetCanHaveChildRows(true);
    m_root = new PTreeNode(model);
    model->SetTreeNode(m_root);
    model->Release();
    m_alignKeys.SetArrayCapacity(1);
}

LCocoaOutlineViewManager::~LCocoaOutlineViewManager()
{
    DestroyClickHandler();
    SetQueuedSelection(nullptr);
    m_root->Release();
    for (char* id : m_columnIds)
        delete[] id;
    for (char* key : m_alignKeys)
        delete[] key;
    for (PImage* image : m_images)
        PImageRelease(image);
    for (PSortDescriptor* d : m_sortDescriptors)
        d->Release();
}

LCocoaOutlineViewRowModel* LCocoaOutlineViewManager::RowModelOf(PTreeNode* node)
{
    return node ? dynamic_cast<LCocoaOutlineViewRowModel*>(node->GetRepresentedObject()) : nullptr;
}

long LCocoaOutlineViewManager::OutlineNumberOfChildren(POutlineView*, PObject* item)
{
    auto* node = item ? dynamic_cast<PTreeNode*>(item) : m_root;
    return node ? long(node->GetChildCount()) : 0;
}

PObject* LCocoaOutlineViewManager::OutlineChild(POutlineView*, long index, PObject* item)
{
    auto* node = item ? dynamic_cast<PTreeNode*>(item) : m_root;
    return node && index >= 0 ? node->GetChildAt(size_t(index)) : nullptr;
}

bool LCocoaOutlineViewManager::OutlineIsItemExpandable(POutlineView*, PObject* item)
{
    LCocoaOutlineViewRowModel* model = RowModelOf(dynamic_cast<PTreeNode*>(item));
    return model && model->GetCanHaveChildRows();
}

void LCocoaOutlineViewManager::OutlineCellForColumn(POutlineView* view, PTableColumn* column, PObject* item,
                                                    long row, POutlineCell& cell)
{
    LCocoaOutlineViewRowModel* model = RowModelOf(dynamic_cast<PTreeNode*>(item));
    if (!model || !column)
        return;
    const char* id = column->GetIdentifier();
    cell.alignment = LOutlineAlignmentOf(GetAlignment(id));
    if (const PColor* colour = model->GetTextColor()) {
        cell.hasTextColor = true;
        cell.textColor = *colour;
    }
    LCocoaOutlineViewItemModel* cellItem = model->GetColumnItem(id);
    if (!cellItem)
        return;
    cell.SetText(cellItem->GetText());
    // No image column while the image list is empty.
    if (cellItem->GetCanShowImage() && !m_images.IsEmpty()) {
        const bool selected = view && view->IsRowSelected(row);
        cell.image = selected && cellItem->GetSelectedImage() ? cellItem->GetSelectedImage() : cellItem->GetImage();
    }
}

bool LCocoaOutlineViewManager::OutlineRowBackground(POutlineView*, PObject* item, PColor& colour)
{
    LCocoaOutlineViewRowModel* model = RowModelOf(dynamic_cast<PTreeNode*>(item));
    const PColor* background = model ? model->GetBackgroundColor() : nullptr;
    if (!background)
        return false;
    colour = *background;
    return true;
}

void LCocoaOutlineViewManager::OutlineSelectionDidChange(POutlineView*)
{
    if (m_ignoreSelectionChange) {
        m_receivedSelectionChange = true;
        return;
    }
    if (m_selectionChangeCommand >= 0)
        LViewSendCommandToWindow(m_outlineView, m_selectionChangeCommand, m_window);
}

void LCocoaOutlineViewManager::OutlineSortDescriptorsDidChange(POutlineView* view)
{
    if (!m_outlineView || view != m_outlineView || !m_outlineView->GetSortableHeader() ||
        m_outlineView->GetSortDescriptors().empty())
        return;
    EndRowEditing();
    PSortDescriptor* first = m_outlineView->GetSortDescriptors().front();
    LVector<PSortDescriptor*> next;
    for (uint64_t i = 1; i < m_sortDescriptors.GetCount(); ++i)
        next.Add(m_sortDescriptors[i]);
    next.Add(first);
    SetSortDescriptorArray(next);
    LVector<PTreeNode*> selected;
    CollectSelectedNodes(selected);
    m_root->SortWithSortDescriptors({first}, true);
    if (!selected.IsEmpty())
        ReloadAndRestoreGivenSelections(&selected);
    else
        m_outlineView->ReloadData();
}

void LCocoaOutlineViewManager::OutlineItemDidExpand(POutlineView*, PObject* item)
{
    if (LCocoaOutlineViewRowModel* model = RowModelOf(dynamic_cast<PTreeNode*>(item)))
        model->SetExpanded(true);
    EndRowEditing();
}

void LCocoaOutlineViewManager::OutlineItemDidCollapse(POutlineView*, PObject* item)
{
    if (LCocoaOutlineViewRowModel* model = RowModelOf(dynamic_cast<PTreeNode*>(item)))
        model->SetExpanded(false);
    EndRowEditing();
}

int LCocoaOutlineViewManager::RowCount() const
{
    if (m_outlineView && m_outlineView->IsHierarchical())
        return RowCountOfTree(m_root);
    return int(m_root->GetChildCount());
}

int LCocoaOutlineViewManager::RowCountOfTree(PTreeNode* node)
{
    int count = 0;
    for (PTreeNode* child : node ? node->GetChildNodes() : PItems<PTreeNode*>{})
        count += 1 + RowCountOfTree(child);
    return count;
}

PTreeNode* LCocoaOutlineViewManager::TreeNodeOfRow(long row, PTreeNode* parent) const
{
    if (row < 0)
        return nullptr;
    long counter = -1, found = -1;
    return LOutlineWalk(parent ? parent : m_root, counter, row, nullptr, 0, found);
}

PTreeNode* LCocoaOutlineViewManager::TreeNodeOfRowColumnID(const char* text, const char* columnId,
                                                           PTreeNode* parent) const
{
    PTreeNode* from = parent ? parent : m_root;
    if (!text || !columnId)
        return from;
    PTreeNode* node = LOutlineFindText(from, text, columnId);
    return node ? node : from;
}

int LCocoaOutlineViewManager::SearchForTreeNode(PTreeNode* parent, int fromRow, LOutlineNodeTest& test) const
{
    long counter = -1, found = -1;
    LOutlineWalk(parent ? parent : m_root, counter, -1, &test, fromRow, found);
    return int(found);
}

int LCocoaOutlineViewManager::IndexOfNode(PTreeNode* node) const
{
    if (!node)
        return -1;
    LOutlineIdentityTest test(node);
    return SearchForTreeNode(m_root, 0, test);
}

void LCocoaOutlineViewManager::IndexPathOfRow(long row, LVector<uint64_t>& path) const
{
    path.SetCount(0);
    PTreeNode* node = TreeNodeOfRow(row, nullptr);
    if (!node)
        return;
    LVector<size_t> indexes;
    indexes.SetSize(node->GetIndexPath(nullptr, 0));
    node->GetIndexPath(indexes.GetItems(), indexes.GetCount());
    for (size_t index : indexes)
        path.Add(uint64_t(index));
}

PTreeNode* LCocoaOutlineViewManager::AssignRow(LCocoaOutlineViewRowModel* row, const char* parentText, long index)
{
    if (!row)
        return nullptr;
    auto* node = new PTreeNode(row);
    row->SetTreeNode(node);
    PTreeNode* parent = m_root;
    if (parentText && *parentText)
        parent = TreeNodeOfRowColumnID(parentText, m_column0Id.Get(), m_root);
    parent->InsertChild(node, index < 0 ? parent->GetChildCount() : size_t(index));
    node->Release();
    return node;
}

void LCocoaOutlineViewManager::DeleteAllRows()
{
    EndRowEditing();
    m_root->RemoveAllChildren();
    if (m_outlineView)
        m_outlineView->ReloadData();
}

void LCocoaOutlineViewManager::DeleteRow(long row)
{
    if (row < 0 || !m_outlineView)
        return;
    EndRowEditing();
    // The table's rows must be the tree's before one is taken out.
    ReloadAndRestoreSelectionsNow(true);
    m_outlineView->DeselectRow(row);
    LVector<PTreeNode*> others;
    CollectSelectedNodes(others);
    PTreeNode* node = TreeNodeOfRow(row, nullptr);
    if (!node || !RowModelOf(node) || !node->GetParentNode())
        return;
    m_outlineView->RemoveRows({row});
    node->GetParentNode()->RemoveChild(node);
    ReloadAndRestoreGivenSelections(&others);
}

void LCocoaOutlineViewManager::SortRows()
{
    if (!m_outlineView)
        return;
    m_outlineView->SetSortDescriptors({});
    m_outlineView->SetSortDescriptors(m_sortDescriptors);
}

void LCocoaOutlineViewManager::SetSortDescriptorArray(const LVector<PSortDescriptor*>& descriptors)
{
    for (PSortDescriptor* d : descriptors)
        d->Retain();
    for (PSortDescriptor* d : m_sortDescriptors)
        d->Release();
    m_sortDescriptors = descriptors;
}

void LCocoaOutlineViewManager::SetImages(const unsigned* resources)
{
    for (const unsigned* r = resources; r && *r; ++r) {
        char name[16];
        std::snprintf(name, sizeof name, "%u", *r);
        LGuiCocoaImage image;
        if (!image.LoadFromResource(name) || !image.GetImage())
            continue;
        PImageRetain(image.GetImage());
        m_images.Add(image.GetImage());
    }
}

void LCocoaOutlineViewManager::SetImageList(PImage* const* images, unsigned long count)
{
    for (PImage* image : m_images)
        PImageRelease(image);
    m_images.SetCount(0);
    for (unsigned long i = 0; images && i < count; ++i)
        if (images[i]) {
            PImageRetain(images[i]);
            m_images.Add(images[i]);
        }
}

void LCocoaOutlineViewManager::SetIcons(const LGuiIcon* const* icons, unsigned long count)
{
    for (unsigned long i = 0; icons && i < count; ++i) {
        PImage* image = icons[i] ? icons[i]->GetImage() : nullptr;
        if (image && IndexOfImage(image) < 0) {
            PImageRetain(image);
            m_images.Add(image);
        }
    }
}

int LCocoaOutlineViewManager::SetIcon(const LGuiIcon* icon)
{
    PImage* image = icon ? icon->GetImage() : nullptr;
    if (!image)
        return -1;
    PImageRetain(image);
    m_images.Add(image);
    return int(m_images.GetCount() - 1);
}

int LCocoaOutlineViewManager::IndexOfImage(PImage* image) const
{
    for (uint64_t i = 0; image && i < m_images.GetCount(); ++i)
        if (m_images[i] == image)
            return int(i);
    return -1;
}

void LCocoaOutlineViewManager::EndRowEditing()
{
    PWindow* window = m_outlineView ? m_outlineView->GetWindow() : nullptr;
    PView* responder = window ? window->GetFirstResponder() : nullptr;
    if (m_outlineView && m_outlineView->IsEditable() && responder && responder != m_outlineView &&
        responder->IsDescendantOf(m_outlineView))
        window->MakeFirstResponder(nullptr);
}

void LCocoaOutlineViewManager::EndRowEditing(long row)
{
    if (!m_outlineView || row < 0 || row >= m_outlineView->GetNumberOfRows())
        return;
    PWindow* window = m_outlineView->GetWindow();
    PView* responder = window ? window->GetFirstResponder() : nullptr;
    if (!m_outlineView->IsEditable() || !responder || responder == m_outlineView ||
        !responder->IsDescendantOf(m_outlineView))
        return;
    const PRect r = m_outlineView->RectOfRow(row);
    const PRect f = responder->ConvertRectToView(responder->GetBounds(), m_outlineView);
    if (f.origin.y >= r.origin.y && f.origin.y < r.origin.y + r.size.height)
        window->MakeFirstResponder(nullptr);
}

void LCocoaOutlineViewManager::ReloadCellPreservingFocus(long row, long column)
{
    if (!m_outlineView)
        return;
    const PRect cell = m_outlineView->FrameOfCellAtColumn(column, row);
    if (cell.size.width > 0)
        m_outlineView->SetNeedsDisplayInRect(cell);
}

void LCocoaOutlineViewManager::CollectSelectedNodes(LVector<PTreeNode*>& nodes) const
{
    nodes.SetCount(0);
    if (!m_outlineView)
        return;
    // The rows as the table shows them: the tree may have changed since.
    for (long row : m_outlineView->GetSelectedRowIndexes())
        if (auto* node = dynamic_cast<PTreeNode*>(m_outlineView->ItemAtRowShown(row)))
            nodes.Add(node);
}

void LCocoaOutlineViewManager::ReloadAndRestoreGivenSelections(const LVector<PTreeNode*>* nodes)
{
    if (!m_outlineView)
        return;
    const bool wasIgnoring = m_ignoreSelectionChange;
    m_ignoreSelectionChange = true;
    // The nodes stay alive across the reload.
    LVector<PTreeNode*> keep;
    if (nodes)
        keep = *nodes;
    else
        CollectSelectedNodes(keep);
    for (PTreeNode* node : keep)
        node->Retain();
    EndRowEditing();
    m_outlineView->ReloadData();
    LVector<long> rows;
    for (PTreeNode* node : keep) {
        const long row = m_outlineView->RowForItem(node);
        if (row >= 0)
            rows.Add(row);
        node->Release();
    }
    if (!rows.IsEmpty())
        m_outlineView->SelectRowIndexes(rows, true);
    m_ignoreSelectionChange = wasIgnoring;
    m_outlineView->SetNeedsDisplay(true);
}

void LCocoaOutlineViewManager::SetQueuedSelection(const LVector<PTreeNode*>* nodes)
{
    for (PTreeNode* node : m_queuedSelection)
        node->Release();
    m_queuedSelection.SetCount(0);
    m_hasQueuedSelection = nodes != nullptr;
    if (nodes) {
        m_queuedSelection = *nodes;
        for (PTreeNode* node : m_queuedSelection)
            node->Retain();
    }
}

void LCocoaOutlineViewManager::QueueReloadAndRestoreSelections(const LVector<PTreeNode*>* nodes)
{
    if (nodes)
        SetQueuedSelection(nodes);
    if (m_reloadQueued)
        return;
    m_reloadQueued = true;
    PView* content = m_window ? m_window->GetRootView() : nullptr;
    auto* task = new LOutlineReloadTask(this, content);
    PRunLoopGetMain().Post(task, PRunLoopPostDelayed);
    task->Release();
}

void LCocoaOutlineViewManager::ReloadAndRestoreSelectionsNow(bool onlyWhenQueued)
{
    if (onlyWhenQueued && !m_reloadQueued)
        return;
    m_reloadQueued = false;
    if (m_hasQueuedSelection) {
        LVector<PTreeNode*> nodes = m_queuedSelection;
        for (PTreeNode* node : nodes)
            node->Retain();
        SetQueuedSelection(nullptr);
        ReloadAndRestoreGivenSelections(&nodes);
        for (PTreeNode* node : nodes)
            node->Release();
    } else
        ReloadAndRestoreGivenSelections(nullptr);
}

void LCocoaOutlineViewManager::SetClickCommand(int command)
{
    CreateClickHandler();
    if (m_clickHandler)
        m_clickHandler->SetClickCommand(command);
}

void LCocoaOutlineViewManager::SetDoubleClickCommand(int command)
{
    CreateClickHandler();
    if (m_clickHandler)
        m_clickHandler->SetDoubleClickCommand(command);
}

void LCocoaOutlineViewManager::SetRightClickCommand(int command)
{
    CreateClickHandler();
    if (m_clickHandler)
        m_clickHandler->SetRightClickCommand(command);
}

int LCocoaOutlineViewManager::GetClickCommand() const
{
    return m_clickHandler ? m_clickHandler->GetClickCommand() : -1;
}

int LCocoaOutlineViewManager::GetDoubleClickCommand() const
{
    return m_clickHandler ? m_clickHandler->GetDoubleClickCommand() : -1;
}

int LCocoaOutlineViewManager::GetRightClickCommand() const
{
    return m_clickHandler ? m_clickHandler->GetRightClickCommand() : -1;
}

void LCocoaOutlineViewManager::CreateClickHandler()
{
    if (!m_window || m_clickHandler || !m_outlineView)
        return;
    m_clickHandler = new LCocoaListControlClickHandler(m_outlineView->GetTag(), m_window);
}

void LCocoaOutlineViewManager::DestroyClickHandler()
{
    if (!m_clickHandler)
        return;
    m_clickHandler->Invalidate();
    m_clickHandler->Release();
    m_clickHandler = nullptr;
}

uint64_t LCocoaOutlineViewManager::GetAlignment(const char* columnId) const
{
    for (uint64_t i = 0; columnId && i < m_alignKeys.GetCount(); ++i)
        if (std::strcmp(m_alignKeys[i], columnId) == 0)
            return m_alignValues[i];
    return 0;
}

void LCocoaOutlineViewManager::SetAlignment(const char* columnId, uint64_t alignment)
{
    if (!columnId)
        return;
    for (uint64_t i = 0; i < m_alignKeys.GetCount(); ++i)
        if (std::strcmp(m_alignKeys[i], columnId) == 0) {
            m_alignValues[i] = alignment;
            return;
        }
    m_alignKeys.Add(LMacCopyText(columnId));
    m_alignValues.Add(alignment);
}

void LCocoaOutlineViewManager::AddColumnId(const char* id)
{
    m_columnIds.Add(LMacCopyText(id));
}

bool LCocoaOutlineViewManager::AcceptsDrag(PDraggingInfo* info) const
{
    return m_dropTarget && info && (info->HasLocalSource() || m_dropTarget->GetOwnFormat() == kLDragFormatFiles);
}

unsigned LCocoaOutlineViewManager::DraggingEntered(PDraggingInfo* info)
{
    if (!AcceptsDrag(info))
        return PDragOperationNone;
    return m_dropTarget->EvDraggingEntered(info, m_outlineView) ? PDragOperationCopy : PDragOperationNone;
}

unsigned LCocoaOutlineViewManager::DraggingUpdated(PDraggingInfo* info)
{
    if (!AcceptsDrag(info))
        return PDragOperationNone;
    m_dropTarget->EvDragMove(m_dropTarget->GetWindowMousePosition(info));
    return PDragOperationCopy;
}

void LCocoaOutlineViewManager::DraggingExited(PDraggingInfo* info)
{
    if (!AcceptsDrag(info))
        return;
    m_dropTarget->EvDragLeave();
    m_dropTarget->EvDraggingEnded();
}

void LCocoaOutlineViewManager::DraggingEnded(PDraggingInfo* info)
{
    if (AcceptsDrag(info))
        m_dropTarget->EvDraggingEnded();
}

bool LCocoaOutlineViewManager::PrepareForDragOperation(PDraggingInfo* info)
{
    return AcceptsDrag(info);
}

bool LCocoaOutlineViewManager::PerformDragOperation(PDraggingInfo* info)
{
    return AcceptsDrag(info) && m_dropTarget->EvPerformDragOperation(info, m_outlineView);
}

// --- the click handler ---

LCocoaListControlClickHandler::LCocoaListControlClickHandler(int controlId, LWindow* window) : m_window(window)
{
    PView* root = window ? window->GetRootView() : nullptr;
    auto* control = dynamic_cast<LCustomCocoaScrollView*>(LMacWindow::GetControlHandle(root, controlId));
    if (!control)
        return;
    m_control = control;
    m_control->Retain();
    m_clip = control->GetContentView();
    m_clip->Retain();
    CreateEventMonitor();
}

LCocoaListControlClickHandler::~LCocoaListControlClickHandler()
{
    Invalidate();
}

void LCocoaListControlClickHandler::CreateEventMonitor()
{
    if (m_monitor || !m_control)
        return;
    m_monitor = PRunLoopGetMain().AddEventMonitor(
        PEventMaskOf(PEventType::LeftMouseDown) | PEventMaskOf(PEventType::RightMouseDown), this);
}

void LCocoaListControlClickHandler::Invalidate()
{
    m_window = nullptr;
    if (m_monitor) {
        PRunLoopGetMain().RemoveEventMonitor(m_monitor);
        m_monitor->Release();
        m_monitor = nullptr;
    }
    if (m_control) {
        m_control->Release();
        m_control = nullptr;
    }
    if (m_clip) {
        m_clip->Release();
        m_clip = nullptr;
    }
}

PEvent* LCocoaListControlClickHandler::HandleEvent(PEvent* event)
{
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    if (!mouse || !m_control || !m_window)
        return event;
    PWindow* window = m_control->GetWindow();
    if (!window || !window->IsKeyWindow() || mouse->GetWindow() != window)
        return event;
    const PPoint inClip = m_clip->ConvertPointFromView(mouse->GetLocationInWindow(), nullptr);
    const PRect bounds = m_clip->GetBounds();
    if (inClip.x < bounds.origin.x || inClip.y < bounds.origin.y || inClip.x >= bounds.origin.x + bounds.size.width ||
        inClip.y >= bounds.origin.y + bounds.size.height)
        return event;
    if (!m_window->IsWindowValid() || !m_window->IsWindowVisible())
        return event;
    if (!m_control->IsEnabled() || m_control->IsHiddenOrHasHiddenAncestor())
        return event;
    PView* document = m_control->GetDocumentView();
    auto* outline = dynamic_cast<POutlineView*>(document);
    if (outline && outline->GetHeaderView()) {
        PTableHeaderView* header = outline->GetHeaderView();
        const PPoint inHeader = header->ConvertPointFromView(mouse->GetLocationInWindow(), nullptr);
        const PRect hb = header->GetBounds();
        if (inHeader.x >= hb.origin.x && inHeader.y >= hb.origin.y && inHeader.x < hb.origin.x + hb.size.width &&
            inHeader.y < hb.origin.y + hb.size.height)
            return event;
    }
    int command = -1;
    if (mouse->GetType() == PEventType::RightMouseDown)
        command = m_rightClickCommand;
    else if (!(outline && dynamic_cast<LCocoaOutlineViewImpl*>(outline) &&
                 static_cast<LCocoaOutlineViewImpl*>(outline)->ReportsOwnClicks())) {
        if (mouse->GetClickCount() == 1)
            command = m_clickCommand;
        else if (mouse->GetClickCount() == 2)
            command = m_doubleClickCommand;
    }
    if (command >= 0)
        LViewPostCommandToWindow(document, command, m_window);
    return event;
}

LCocoaOutlineViewTextField::LCocoaOutlineViewTextField(LWindow* window) : LCocoaTextInputBase(PRect{}, window)
{
    SetInput();
    SetLineBreakMode(PLineBreakMode::Clipping);
    PFont* font = PFontCreateLabelFont(PFontGetSystemFontSize() - 1);
    SetFont(font);
    PFontRelease(font);
}

void LCocoaOutlineViewTextField::DrawRect(PGC* gc, PRect)
{
    // The field editor draws the text while the cell is edited.
    DrawField(gc, GetDrawingFont(), !IsBeingEdited());
    const PRect b = GetBounds();
    PGCSetStrokeColor(gc, 0.45, 0.45, 0.45, 1);
    PGCSetLineWidth(gc, 1);
    PGCStrokeRect(gc, PRectMake(b.origin.x + 0.5, b.origin.y + 0.5, b.size.width - 1, b.size.height - 1));
}
