#include <cstdarg>

#include "library/core/LString.h"
#include "mac/controls/LListView.h"
#include "mac/windows/LMacWindow.h"
#include "mac/controls/LScrollView.h"

namespace {

// Texts a row takes from the arguments at once.
constexpr int kLListRowTexts = 10;

LCocoaListViewManager* LListManagerOf(LCocoaListViewImpl* list)
{
    return list ? list->GetManager() : nullptr;
}

} // namespace

// --- creation ---

void LMacWindow::AddList(int id)
{
    AddList(id, LListFlags{});
}

void LMacWindow::AddList(int id, const LListFlags& flags)
{
    if (!m_rootView)
        return;
    const PRect rect = PRectMake(0, 0, 500, 30);
    auto* scroll = new LCustomCocoaScrollView(rect, id);
    scroll->SetHasVerticalScroller(true);
    scroll->SetHasHorizontalScroller(!flags.bNoHorizontalScroller);
    auto* list = new LCocoaListViewImpl(rect, this);
    list->SetID(id);
    list->SetDefaultSettingsAndFlags(flags.Pack());
    list->SetScrollView(scroll);
    scroll->SetSubView(list);
    list->Release();
    m_rootView->AddSubview(scroll);
    scroll->Release();
}

void LMacWindow::AddList(int id, const LListFlags& flags, int x, int y, int width, int height)
{
    if (!m_rootView)
        return;
    const double scale = GetBackingScaleFactor();
    auto* scroll = new LCustomCocoaScrollView(LAlignRectToPixels(PRectMake(x, y, width, height), scale), id);
    scroll->SetHasVerticalScroller(true);
    scroll->SetHasHorizontalScroller(true);
    auto* list = new LCocoaListViewImpl(LAlignRectToPixels(PRectMake(0, 0, width, height), scale), this);
    list->SetID(id);
    list->SetDefaultSettingsAndFlags(flags.Pack());
    list->SetScrollView(scroll);
    scroll->SetSubView(list);
    list->Release();
    m_rootView->AddSubview(scroll);
    scroll->Release();
}

void LMacWindow::LVInit(int id, const LVColDynamicGlobal* columns, const char* section)
{
    auto* list = ScrollableControlGetImplById<LCocoaListViewImpl>(id);
    if (!list)
        return;
    auto* manager = new LCocoaListViewManager(list, columns, section, this);
    manager->AdjustColumns(columns);
    list->SetManager(manager);
    manager->Release();
}

void LMacWindow::LVDestroy(int id)
{
    auto* list = ScrollableControlGetImplById<LCocoaListViewImpl>(id);
    if (LCocoaListViewManager* manager = LListManagerOf(list)) {
        manager->DestroyClickHandler();
        list->SetManager(nullptr);
    }
}

void LMacWindow::LVAdjustColumns(int id, const LVColDynamicGlobal* columns)
{
    if (LCocoaListViewManager* manager = LListManagerOf(ScrollableControlGetImplById<LCocoaListViewImpl>(id)))
        manager->AdjustColumns(columns);
}

void LMacWindow::LVSetImages(int id, const unsigned* resources)
{
    if (LCocoaListViewManager* manager = LListManagerOf(ScrollableControlGetImplById<LCocoaListViewImpl>(id)))
        manager->SetImages(resources);
}

void LMacWindow::LVClear(int id)
{
    if (LCocoaListViewManager* manager = LListManagerOf(ScrollableControlGetImplById<LCocoaListViewImpl>(id)))
        manager->DeleteAllRows();
}

// --- rows ---

int LMacWindow::LVAddRow(int id, ...)
{
    LCocoaListViewManager* manager = LListManagerOf(ScrollableControlGetImplById<LCocoaListViewImpl>(id));
    if (!manager)
        return -1;
    va_list args;
    va_start(args, id);
    const char* texts[kLListRowTexts];
    int count = 0;
    while (count < kLListRowTexts) {
        const char* text = va_arg(args, const char*);
        if (!text)
            break;
        texts[count++] = text;
    }
    if (count == 0) {
        va_end(args);
        return -1;
    }
    const int row = manager->AddRow(texts, count);
    // Any further texts go to the columns after the first ten.
    if (count == kLListRowTexts && row >= 0)
        for (int column = kLListRowTexts;; ++column) {
            const char* text = va_arg(args, const char*);
            if (!text)
                break;
            manager->SetItemText(text, row, column);
        }
    va_end(args);
    return row;
}

int LMacWindow::LVInsertRow(int id, int index, ...)
{
    LCocoaListViewManager* manager = LListManagerOf(ScrollableControlGetImplById<LCocoaListViewImpl>(id));
    if (!manager)
        return -1;
    va_list args;
    va_start(args, index);
    const char* first = va_arg(args, const char*);
    if (!first) {
        va_end(args);
        return -1;
    }
    const int row = manager->InsertRow(first, index, false, false, 0, false, uint64_t(int64_t(index)));
    for (int column = 1; row >= 0; ++column) {
        const char* text = va_arg(args, const char*);
        if (!text)
            break;
        manager->SetItemText(text, row, column);
    }
    va_end(args);
    return row;
}

int LMacWindow::LVAddString(int id, const char* text, int image, unsigned long data, int)
{
    LCocoaListViewManager* manager = LListManagerOf(ScrollableControlGetImplById<LCocoaListViewImpl>(id));
    if (!manager)
        return -1;
    return manager->AddRow(&text, 1, "", false, false, image, false, true, data);
}

void LMacWindow::LVSetColumnString(int id, int row, int column, const char* text)
{
    if (LCocoaListViewManager* manager = LListManagerOf(ScrollableControlGetImplById<LCocoaListViewImpl>(id)))
        manager->SetItemText(text, row, column);
}

char* LMacWindow::LVGetString(int id, int row, char* buffer) const
{
    if (buffer)
        buffer[0] = 0;
    if (LCocoaListViewManager* manager = LListManagerOf(ScrollableControlGetImplById<LCocoaListViewImpl>(id)))
        manager->GetItemText(buffer, row, 0);
    return buffer;
}

char* LMacWindow::LVGetColumnString(int id, int row, int column, char* buffer) const
{
    if (buffer)
        buffer[0] = 0;
    LCocoaListViewManager* manager = LListManagerOf(ScrollableControlGetImplById<LCocoaListViewImpl>(id));
    if (!manager)
        return nullptr;
    return manager->GetItemText(buffer, row, column);
}

void LMacWindow::LVGetColumnString(int id, int row, int column, LStringLongTemplate<char>& text) const
{
    text = "";
    if (LCocoaListViewManager* manager = LListManagerOf(ScrollableControlGetImplById<LCocoaListViewImpl>(id)))
        manager->GetItemLongText(&text, row, column);
}

unsigned long LMacWindow::LVGetItemData(int id, int row) const
{
    LCocoaListViewManager* manager = LListManagerOf(ScrollableControlGetImplById<LCocoaListViewImpl>(id));
    return manager ? manager->GetItemData(row, 0) : 0;
}

int LMacWindow::LVFindItemData(int id, unsigned long data) const
{
    LCocoaListViewManager* manager = LListManagerOf(ScrollableControlGetImplById<LCocoaListViewImpl>(id));
    return manager ? manager->FindRowWithData(data, 0, 0) : -1;
}

int LMacWindow::LVGetCount(int id) const
{
    LCocoaListViewManager* manager = LListManagerOf(ScrollableControlGetImplById<LCocoaListViewImpl>(id));
    return manager ? manager->RowCount() : 0;
}

void LMacWindow::LVDeleteItem(int id, int row)
{
    if (LCocoaListViewManager* manager = LListManagerOf(ScrollableControlGetImplById<LCocoaListViewImpl>(id)))
        manager->DeleteRow(row);
}

// --- selection ---

int LMacWindow::LVGetFirstSel(int id) const
{
    auto* list = ScrollableControlGetImplById<LCocoaListViewImpl>(id);
    LCocoaListViewManager* manager = LListManagerOf(list);
    if (!manager || manager->RowCount() == 0)
        return -1;
    return list->FirstSelectedRow();
}

int LMacWindow::LVGetSelCount(int id) const
{
    auto* list = ScrollableControlGetImplById<LCocoaListViewImpl>(id);
    LCocoaListViewManager* manager = LListManagerOf(list);
    if (!manager || manager->RowCount() == 0)
        return 0;
    return int(list->GetNumberOfSelectedRows());
}

void LMacWindow::LVSetCurSel(int id, int row)
{
    auto* list = ScrollableControlGetImplById<LCocoaListViewImpl>(id);
    LCocoaListViewManager* manager = LListManagerOf(list);
    if (!manager)
        return;
    list->RunBlockEvenIfSuspended([&] {
        // Rows added in this same turn become rows of the table first.
        manager->ReloadAndRestoreSelectionsNow();
        if (row == -1)
            list->DeselectAll();
        else
            list->SelectRowIndexes({long(row)}, false);
    });
    if (row >= 0 && row < manager->RowCount())
        list->ScrollRowToVisible(row);
}

void LMacWindow::LVSelectAll(int id)
{
    auto* list = ScrollableControlGetImplById<LCocoaListViewImpl>(id);
    LCocoaListViewManager* manager = LListManagerOf(list);
    if (!manager)
        return;
    list->RunBlockEvenIfSuspended([&] {
        manager->ReloadAndRestoreSelectionsNow();
        list->SelectAll();
    });
}

void LMacWindow::LVSelectNone(int id)
{
    auto* list = ScrollableControlGetImplById<LCocoaListViewImpl>(id);
    LCocoaListViewManager* manager = LListManagerOf(list);
    if (!manager)
        return;
    list->RunBlockEvenIfSuspended([&] {
        manager->ReloadAndRestoreSelectionsNow();
        list->DeselectAll();
    });
}

void LMacWindow::LVShowColumn(int id, int column, bool show)
{
    if (LCocoaListViewManager* manager = LListManagerOf(ScrollableControlGetImplById<LCocoaListViewImpl>(id)))
        manager->ShowHideColumn(column, !show);
}

void LMacWindow::LVSetColumnName(int id, unsigned long column, const char* title)
{
    if (LCocoaListViewManager* manager = LListManagerOf(ScrollableControlGetImplById<LCocoaListViewImpl>(id)))
        if (column <= 0x7FFFFFFF)
            manager->SetColumnHeaderTitle(title, int(column));
}

void LMacWindow::HandleLVSelChange(int id, int command)
{
    if (LCocoaListViewManager* manager = LListManagerOf(ScrollableControlGetImplById<LCocoaListViewImpl>(id)))
        manager->SetSelectionChangeCommand(command);
}

void LMacWindow::HandleLVDoubleClick(int id, int command)
{
    if (LCocoaListViewManager* manager = LListManagerOf(ScrollableControlGetImplById<LCocoaListViewImpl>(id)))
        manager->SetDoubleClickCommand(command);
}

// --- iterators ---

LMacWindow::LVIterator::LVIterator(const LMacWindow& window, int id)
    : m_list(window.ScrollableControlGetImplById<LCocoaListViewImpl>(id))
{
}

bool LMacWindow::LVIterator::IsValid() const
{
    LCocoaListViewManager* manager = LListManagerOf(m_list);
    return manager && manager->RowCount() > 0 && m_index >= 0;
}

LMacWindow::LVSelectedIterator::LVSelectedIterator(const LMacWindow& window, int id) : LVIterator(window, id)
{
    if (LCocoaListViewManager* manager = LListManagerOf(m_list)) {
        auto* nodes = new LVector<PTreeNode*>;
        manager->CreateSelectedRowsArray(*nodes);
        if (nodes->IsEmpty())
            delete nodes;
        else
            m_selected = nodes;
    }
    if (m_list)
        m_list->Retain();
}

LMacWindow::LVSelectedIterator::~LVSelectedIterator()
{
    if (LCocoaListViewManager* manager = LListManagerOf(m_list))
        manager->EndSelectedRowsIteration(m_selected);
    if (m_selected) {
        for (PTreeNode* node : *m_selected)
            node->Release();
        delete m_selected;
    }
    if (m_list)
        m_list->Release();
}

bool LMacWindow::LVSelectedIterator::IsValid() const
{
    return LVIterator::IsValid() && m_selected && !m_selected->IsEmpty() && uint64_t(m_index) < m_selected->GetCount();
}

void LMacWindow::LVSelectedIterator::Next()
{
    if (m_index >= 0 && m_selected && uint64_t(m_index) + 1 < m_selected->GetCount())
        ++m_index;
    else
        m_index = -1;
}

int LMacWindow::LVSelectedIterator::GetListViewID() const
{
    LCocoaListViewManager* manager = LListManagerOf(m_list);
    if (m_index < 0 || !manager || !m_selected || uint64_t(m_index) >= m_selected->GetCount())
        return -1;
    if (manager->GetListView())
        manager->ReloadAndRestoreSelectionsNow(true);
    return int(m_list->RowForItem((*m_selected)[uint64_t(m_index)]));
}

void LMacWindow::LVSelectedIterator::DeleteRow()
{
    if (LCocoaListViewManager* manager = LListManagerOf(m_list))
        manager->DeleteRowUsingIterator(m_index, m_selected);
    Next();
}
