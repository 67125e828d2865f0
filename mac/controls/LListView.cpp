/*
 * Adds to an outline view what a list control needs: an ordering for row texts, storage for the
 * cells of a row, a background picture and placeholder text, and its own handling of clicks. Rows
 * and sorting belong to a manager, which the view retains and uses as its data source and through
 * which sorters act. MouseDown records the state before a press, and MouseUp uses it to end a drag
 * or start an in-place edit, then posts the click command. The picture follows scrolling through
 * observers that hold the view as a bare pointer, so the destructor removes them first.
 */
#include "mac/controls/LListView.h"
#include "mac/controls/LListViewCells.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "library/core/LSettings.h"
#include "library/core/LString.h"
#include "mac/controls/LControls.h"
#include "mac/windows/LMacWindow.h"
#include "mac/windows/LMacWindowManager.h"
#include "mac/controls/LScrollView.h"
#include "mac/controls/LTextControls.h"
#include "platform/controls/PButton.h"
#include "platform/windows/PDragging.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/core/PNotificationCenter.h"
#include "platform/controls/PScrollView.h"
#include "platform/controls/PTextField.h"
#include "platform/windows/PWindow.h"

namespace {

// The list's background picture, drawn see-through.
class LListBackgroundImageView : public PImageView {
public:
    using PImageView::PImageView;
    void DrawRect(PGC* gc, PRect) override
    {
        if (PImage* image = GetImage())
            PGCDrawImageFlipped(gc, GetBounds(), image, 0.6);
    }
};

} // namespace

uint64_t LListFlags::Pack() const
{
    // The position in this array fixes the byte each flag takes, and SetDefaultSettingsAndFlags
    // reads them back by the same numbers. The editable flag alone, at position 3, packs to 1 <<
    // 24.
    const uint8_t bytes[7] = {bSortableHeader, bSecond, bThird, bEditable, bSingleSelection, bSelectionRequired,
                              bNoHorizontalScroller};
    uint64_t packed = 0;
    for (int i = 0; i < 7; ++i)
        packed |= uint64_t(bytes[i]) << (8 * i);
    return packed;
}

int LStringCompareLogical(const char* a, const char* b)
{
    a = a ? a : "";
    b = b ? b : "";
    while (*a) {
        if (!*b)
            return 1;
        // Digit runs are compared as numbers, so "file9" comes before "file10": the letters match,
        // then 9 - 10 gives -1. If only one side starts with a digit, the two characters are
        // compared instead.
        size_t runA = 0, runB = 0;
        while (a[runA] >= '0' && a[runA] <= '9')
            ++runA;
        while (b[runB] >= '0' && b[runB] <= '9')
            ++runB;
        if (!runA || !runB) {
            const signed char ca = static_cast<signed char>(std::toupper(static_cast<signed char>(*a)));
            const signed char cb = static_cast<signed char>(std::toupper(static_cast<signed char>(*b)));
            if (ca > cb)
                return 1;
            if (ca < cb)
                return -1;
            ++a;
            ++b;
            continue;
        }
        const long na = std::strtol(a, nullptr, 10);
        const long nb = std::strtol(b, nullptr, 10);
        if (na != nb) {
            // The low 32 bits alone can mislead: 4294967296 against 0 gives a difference of 0, and
            // the test below then answers 1. Callers can rely on the sign of the result but not on
            // its size.
            const int32_t d = int32_t(uint32_t(na) - uint32_t(nb));
            // A difference that wraps keeps the sign of the comparison.
            if (d == 0 || (d < 0) != (na < nb))
                return na < nb ? -1 : 1;
            return d;
        }
        // Equal numbers at the end of both texts are told apart by length, so "007" sorts after
        // "7". With text still to come the runs are skipped, and "007a" equals "7a".
        if (!a[runA] && !b[runB])
            return runA == runB ? 0 : (runA > runB ? 1 : -1);
        a += runA;
        b += runB;
    }
    // The first text is used up, so it is smaller if the second goes on: "ab" comes before "abc".
    return *b ? -1 : 0;
}

// --- the sorter ---

int LListViewSorter::LVCompareFunc(LListViewSorter*, const char* a, const char* b)
{
    const int r = LStringCompareLogical(a, b);
    // Descending order is the same comparison with its sign turned; a sorter without a manager
    // compares ascending.
    return m_manager && !m_manager->IsSortAscending() ? -r : r;
}

void LListViewSorter::LVSorterInit(LWindow& window, int id)
{
    if (auto* list = window.ScrollableControlGetImplById<LCocoaListViewImpl>(id))
        if (LCocoaListViewManager* manager = list->GetManager())
            manager->SetLvSorter(this);
}

void LListViewSorter::LVSorterSort(int column)
{
    SortStarting();
    if (m_manager && column != -1)
        m_manager->SortRowsUsingColumn(column);
}

void LListViewSorter::LVSorterSort()
{
    SortStarting();
    if (m_manager)
        m_manager->SortRows();
}

void LListViewSorter::LVSorterSort(int column, bool ascending)
{
    SortStarting();
    if (m_manager && column != -1)
        m_manager->SortRowsUsingColumn(column, ascending);
}

// --- the row model ---

LCocoaListViewRowModel::LCocoaListViewRowModel(unsigned long columnCount)
{
    SetDelegate(this);
    // The count only reserves room. Cells are created when first written, and the two arrays grow
    // together, so that m_ids[i] names the column of m_items[i].
    m_ids.SetArrayCapacity(columnCount ? columnCount : 1);
    m_items.SetArrayCapacity(columnCount ? columnCount : 1);
}

LCocoaListViewRowModel::~LCocoaListViewRowModel()
{
    for (char* id : m_ids)
        delete[] id;
    for (LCocoaOutlineViewItemModel* item : m_items)
        item->Release();
}

LCocoaOutlineViewItemModel* LCocoaListViewRowModel::ItemForColumn(const char* columnId)
{
    for (uint64_t i = 0; columnId && i < m_ids.GetCount(); ++i)
        if (std::strcmp(m_ids[i], columnId) == 0)
            return m_items[i];
    return nullptr;
}

LCocoaOutlineViewItemModel* LCocoaListViewRowModel::GetOrCreateItem(const char* columnId)
{
    if (!columnId)
        return nullptr;
    if (LCocoaOutlineViewItemModel* item = ItemForColumn(columnId))
        return item;
    auto* item = new LCocoaOutlineViewItemModel;
    // Only the row's first cell shows images.
    item->SetCanShowImage(m_items.IsEmpty());
    // First means created first, not leftmost: the test on m_items above must run before the item
    // is added.
    m_ids.Add(LMacCopyText(columnId));
    m_items.Add(item);
    return item;
}

const char* LCocoaListViewRowModel::TextForColumn(const char* columnId)
{
    LCocoaOutlineViewItemModel* item = ItemForColumn(columnId);
    return item ? item->GetText() : nullptr;
}

PImage* LCocoaListViewRowModel::ImageForColumn(const char* columnId)
{
    LCocoaOutlineViewItemModel* item = ItemForColumn(columnId);
    return item ? item->GetImage() : nullptr;
}

uint64_t LCocoaListViewRowModel::DataForColumn(const char* columnId)
{
    LCocoaOutlineViewItemModel* item = ItemForColumn(columnId);
    return item ? item->GetData() : 0;
}

void LCocoaListViewRowModel::SetText(const char* text, const char* columnId)
{
    if (LCocoaOutlineViewItemModel* item = GetOrCreateItem(columnId))
        item->SetText(text ? text : "");
}

void LCocoaListViewRowModel::SetImage(PImage* image, const char* columnId)
{
    if (LCocoaOutlineViewItemModel* item = GetOrCreateItem(columnId)) {
        item->SetImage(image);
        // Lifts the limit GetOrCreateItem sets on later cells: a cell given a picture may show it
        // whatever its place in the row.
        item->SetCanShowImage(true);
    }
}

void LCocoaListViewRowModel::SetData(uint64_t data, const char* columnId)
{
    if (LCocoaOutlineViewItemModel* item = GetOrCreateItem(columnId))
        item->SetData(data);
}

// --- the header ---

namespace {

bool LListKindShowsControl(uint32_t kind)
{
    return kind == kLLVColumnPullDown || kind == kLLVColumnComboBox || kind == kLLVColumnClickable;
}

} // namespace


void LCocoaListViewHeader::RightMouseDown(PEvent* event)
{
    // A right click on the header is treated like one on the list, so the table's RightMouseDown
    // can send its command to the window.
    if (POutlineView* table = GetTableView())
        table->RightMouseDown(event);
    else
        PTableHeaderView::RightMouseDown(event);
}

// --- the list view ---

LCocoaListViewImpl::LCocoaListViewImpl(PRect rect, LWindow* window) : LCocoaOutlineViewImpl(rect, window) {}

LCocoaListViewImpl::~LCocoaListViewImpl()
{
    PNotificationCenter::GetDefault().RemoveObserversWithContext(this);
    // The drag handler keeps the source list in a static pointer, which must not outlive the view.
    if (LListViewDragHandler::draggedListview == this)
        LListViewDragHandler::DragSessionFinished();
    if (m_session)
        m_session->Release();
    // Detaches the manager from the view, including its queued work, before its reference is given
    // up.
    SetManager(nullptr);
    if (m_backgroundImage) {
        m_backgroundImage->RemoveFromSuperview();
        m_backgroundImage->Release();
    }
}

void LCocoaListViewImpl::SetDefaultSettingsAndFlags(uint64_t flags)
{
    // Byte i is flag i in the order of LListFlags::Pack, and any value but 0 counts as set.
    auto byte = [&](int i) { return ((flags >> (8 * i)) & 0xFF) != 0; };
    SetAllowsColumnSelection(false);
    SetAllowsColumnResizing(true);
    SetAllowsColumnReordering(false);
    SetColumnAutoresizingStyle(1);
    const PSize spacing = GetIntercellSpacing();
    // Widens the present spacing by 10, so a second call would widen it again.
    SetIntercellSpacing(PSizeMake(spacing.width + 10, spacing.height));
    // The flags say what is required, the view is told what is allowed, hence the negation.
    SetAllowsEmptySelection(!byte(5));
    SetAllowsMultipleSelection(!byte(4));
    SetSingleRowSelection(byte(4));
    SetEditable(byte(3));
    SetSortableHeader(byte(0));
    SetFocusRingType(1);
}

void LCocoaListViewImpl::SetColumnEditable(long column, bool editable)
{
    if (PTableColumn* c = GetColumnAt(column))
        c->SetEditable(editable);
}

void LCocoaListViewImpl::GetRowBounds(long row, int32_t bounds[4])
{
    bounds[0] = bounds[1] = bounds[2] = bounds[3] = 0;
    // A pending reload is carried out first, so that the row number refers to the rows as they are
    // now.
    if (m_manager)
        m_manager->ReloadAndRestoreSelectionsNow(true);
    const PRect r = RectOfRow(row);
    if (row < 0 || r.size.height <= 0)
        return;
    const double scale = LMacWindow::GetBackingScaleFactor(this);
    // Edges in pixels, not a size: at scale 2 a row at y 20 with height 17 gives 40 and 74.
    bounds[0] = int32_t(r.origin.x * scale);
    bounds[1] = int32_t(r.origin.y * scale);
    bounds[2] = int32_t((r.origin.x + r.size.width) * scale);
    bounds[3] = int32_t((r.origin.y + r.size.height) * scale);
}

void LCocoaListViewImpl::GetCellBounds(long row, long column, int32_t bounds[4])
{
    bounds[0] = bounds[1] = bounds[2] = bounds[3] = 0;
    if (m_manager)
        m_manager->ReloadAndRestoreSelectionsNow(true);
    if (row < 0 || row >= GetNumberOfRows())
        return;
    const PRect c = FrameOfCellAtColumn(column, row);
    bounds[0] = int32_t(c.origin.x);
    bounds[1] = int32_t(c.origin.y);
    bounds[2] = int32_t(c.origin.x + c.size.width);
    bounds[3] = int32_t(c.origin.y + c.size.height);
}

void LCocoaListViewImpl::SetManager(LCocoaListViewManager* manager)
{
    if (manager == m_manager)
        return;
    if (manager)
        manager->Retain();
    if (m_manager) {
        // Work queued for the old manager must not touch this view, nor
        // its click handler watch the mouse any more.
        m_manager->SetAsyncValid(false);
        m_manager->DestroyClickHandler();
        m_manager->RemoveCellViews(true);
        m_manager->ForgetOutlineView();
        if (GetDataSource() == m_manager)
            SetDataSource(nullptr);
        m_manager->Release();
    }
    m_manager = manager;
    if (m_manager)
        SetDataSource(m_manager);
    // Runs for a null manager too, so that old rows leave the view.
    ReloadData();
}

void LCocoaListViewImpl::SetDefaultText(const char* text)
{
    m_defaultText.Set(text);
    SetNeedsDisplay(true);
}

void LCocoaListViewImpl::VisibleChanged(void* context, const char*, PObject*)
{
    static_cast<LCocoaListViewImpl*>(context)->LayoutBackgroundImage();
}

void LCocoaListViewImpl::SetBackgroundImage(PImage* image)
{
    PNotificationCenter& centre = PNotificationCenter::GetDefault();
    if (m_backgroundImage) {
        centre.RemoveObserversWithContext(this);
        m_backgroundImage->RemoveFromSuperview();
        m_backgroundImage->Release();
        m_backgroundImage = nullptr;
    }
    if (!image)
        return;
    SetPostsBoundsChangedNotifications(true);
    centre.AddObserver(PViewFrameDidChangeNotification, this, &VisibleChanged, this);
    centre.AddObserver(PViewBoundsDidChangeNotification, this, &VisibleChanged, this);
    // Scrolling moves the bounds of the scroll view's content view, not those of the list, so that
    // view is watched as well.
    if (PScrollView* scroll = PViewGetEnclosingScrollView(this))
        centre.AddObserver(PViewBoundsDidChangeNotification, scroll->GetContentView(), &VisibleChanged, this);
    m_backgroundImage = new LListBackgroundImageView(PRectMake(0, 0, PImageGetWidth(image), PImageGetHeight(image)));
    m_backgroundImage->SetImage(image);
    AddSubview(m_backgroundImage);
    LayoutBackgroundImage();
    SetNeedsDisplay(true);
}

void LCocoaListViewImpl::LayoutBackgroundImage()
{
    if (!m_backgroundImage)
        return;
    PRect visible = GetBounds();
    if (PScrollView* scroll = PViewGetEnclosingScrollView(this))
        visible = scroll->GetDocumentVisibleRect();
    const PSize size = m_backgroundImage->GetFrame().size;
    // Places the picture in the far corner of the visible part. With 300 by 400 visible from (0,
    // 200), a picture of 100 by 80 goes to x 0 + 300 - 100 = 200 and y 200 + 400 - 80 = 520.
    m_backgroundImage->SetFrameOrigin(PPointMake(visible.origin.x + visible.size.width - size.width,
                                                 visible.origin.y + visible.size.height - size.height));
}

void LCocoaListViewImpl::FrameDidChange()
{
    LCocoaOutlineViewImpl::FrameDidChange();
    LayoutBackgroundImage();
}

void LCocoaListViewImpl::DrawBackgroundInClipRect(PGC* gc, PRect clip)
{
    LCocoaOutlineViewImpl::DrawBackgroundInClipRect(gc, clip);
    if (GetNumberOfRows() == 0 && m_defaultText.IsSet()) {
        PRect area = PRectMake(0, 0, GetFrame().size.width, GetFrame().size.height);
        if (PScrollView* scroll = PViewGetEnclosingScrollView(this)) {
            const PRect visible = scroll->GetDocumentVisibleRect();
            // The text stays centred while the list scrolls sideways, but keeps its place 20 below
            // the top of the document.
            area = PRectMake(visible.origin.x, 20, visible.size.width, visible.size.height);
        }
        PFont* font = PFontCreateLabelFont(PFontGetSystemFontSize() + 1);
        PTextLayout* layout = PTextLayoutCreate();
        PTextLayoutSetText(layout, m_defaultText.Get(), std::strlen(m_defaultText.Get()));
        PTextLayoutSetFont(layout, font);
        PColor grey;
        grey.red = grey.green = grey.blue = 0.33;
        PTextLayoutSetForegroundColor(layout, grey);
        PTextLayoutSetAlignment(layout, PTextAlignment::Center);
        PTextLayoutSetContainerSize(layout, PSizeMake(area.size.width, area.size.height));
        PTextLayoutDraw(layout, gc, area.origin);
        PTextLayoutRelease(layout);
        PFontRelease(font);
    }
    // The image lies over the rows.
    if (m_backgroundImage && (GetSubviews().empty() || GetSubviews().back() != m_backgroundImage)) {
        // Later row views would cover the picture, so it is added again as the last subview. The
        // test above keeps this from happening at each draw.
        m_backgroundImage->Retain();
        m_backgroundImage->RemoveFromSuperview();
        AddSubview(m_backgroundImage);
        m_backgroundImage->Release();
        LayoutBackgroundImage();
    }
}

void LCocoaListViewImpl::MouseDown(PEvent* event)
{
    LViewLoseEditControlFocus(this);
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    m_clickCount = mouse ? mouse->GetClickCount() : 0;
    m_tracking = true;
    m_dragged = false;
    m_pressPoint = mouse ? ConvertPointFromView(mouse->GetLocationInWindow(), nullptr) : PPointMake(-1, -1);
    m_pressRow = RowAtPoint(m_pressPoint);
    // Must be read before the base class handles the press and changes the selection. Otherwise
    // the click that selects a row would also open it for editing.
    m_pressWasOnlySelection = m_pressRow >= 0 && GetNumberOfSelectedRows() == 1 && IsRowSelected(m_pressRow);
    LCocoaOutlineViewImpl::MouseDown(event);
}

void LCocoaListViewImpl::MouseUp(PEvent* event)
{
    LCocoaOutlineViewImpl::MouseUp(event);
    if (!m_tracking)
        return;
    m_tracking = false;
    if (m_session) {
        // The drag ends where the button comes up.
        PRef<LCocoaListViewDraggingSession> session = PRef<LCocoaListViewDraggingSession>::Adopt(m_session);
        // The local reference now owns the session; with the member cleared, the destructor cannot
        // release it a second time if the view goes away during the callback.
        m_session = nullptr;
        auto* mouse = dynamic_cast<PMouseEvent*>(event);
        PWindow* window = GetWindow();
        PPoint screen{};
        if (mouse && window)
            screen = window->ConvertRectToScreen(
                PRectMake(mouse->GetLocationInWindow().x, mouse->GetLocationInWindow().y, 1, 1)).origin;
        if (m_manager) {
            // Held because the end of the drag may lead to another manager being set.
            PRef<LCocoaListViewManager> manager;
            manager.Set(m_manager);
            manager->DraggingSessionEnded(session.Get(), screen, PDragOperationMove);
        }
    } else if (m_manager && !m_dragged && m_clickCount == 1 && m_pressWasOnlySelection && IsEditable() &&
               IsEnabled()) {
        // A click on an editable cell of the one selected row edits it.
        auto* mouse = dynamic_cast<PMouseEvent*>(event);
        // The column comes from the press point, so the cell pressed is the one edited even if the
        // pointer moved slightly before release.
        const long position = ColumnAtPoint(m_pressPoint);
        PTableColumn* column = GetColumnAt(position);
        if (mouse && column && column->IsEditable() && IsRowSelected(m_pressRow) &&
            !(mouse->GetModifierFlags() & (PEventModifierFlagShift | PEventModifierFlagCommand)) &&
            !LListKindShowsControl(m_manager->ColumnKind(column)))
            EditItem(m_pressRow, position);
    }
    // The click is reported once the button is up.
    if (!m_manager)
        return;
    // -1 stands for no command, while 0 is a valid one. With both commands set, a double click
    // posts the single one at its first release and the double one at its second; a third click
    // posts none.
    int command = -1;
    if (m_clickCount == 1)
        command = m_manager->GetClickCommand();
    else if (m_clickCount == 2)
        command = m_manager->GetDoubleClickCommand();
    if (command >= 0)
        LViewPostCommandToWindow(this, command, GetLlibWindow());
}

void LCocoaListViewImpl::RightMouseDown(PEvent* event)
{
    // A command handled by the window replaces the default right-click handling.
    if (LViewSendCommandWithKey(this, keyCmdCtrlRightClick, GetLlibWindow()))
        return;
    LCocoaOutlineViewImpl::RightMouseDown(event);
}

bool LCocoaListViewImpl::BecomeFirstResponder()
{
    if (!POutlineView::BecomeFirstResponder())
        return false;
    // Sent only after the base class has accepted the focus.
    LViewSendCommandWithKey(this, keyCmdTextFocusSet, GetLlibWindow());
    return true;
}

void LCocoaListViewImpl::TextFieldReceivedFocus(PView* field)
{
    if (m_manager)
        m_manager->TextFieldReceivedFocus(field);
}
