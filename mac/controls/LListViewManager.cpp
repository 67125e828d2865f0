#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "library/core/LSettings.h"
#include "library/core/LString.h"
#include "mac/controls/LControls.h"
#include "mac/controls/LListView.h"
#include "mac/windows/LMacWindow.h"
#include "mac/windows/LMacWindowManager.h"
#include "mac/controls/LScrollView.h"
#include "mac/controls/LTextControls.h"
#include "platform/controls/PScrollView.h"
#include "platform/controls/PTextField.h"
#include "platform/windows/PWindow.h"

namespace {

// Column identifiers and sort keys compare by their text; a missing one
// matches none.
bool LListManagerSameId(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

// Points per character unit and the room each column takes beside its
// width, when the columns are fitted.
constexpr double kLListPointsPerUnit = 8;
constexpr double kLListColumnAllowance = 12;
constexpr double kLListFixedStart = 20;

class LListManagerComparator : public PSortComparator {
public:
    explicit LListManagerComparator(LCocoaListViewManager* manager) : m_manager(manager) {}
    void Forget() { m_manager = nullptr; }
    int CompareValues(PObject* a, PObject* b) override { return m_manager ? m_manager->CompareCells(a, b) : 0; }

private:
    LCocoaListViewManager* m_manager;
};

bool LListManagerPrefix(const char* text, const char* prefix, bool ignoreCase)
{
    const size_t n = std::strlen(prefix);
    if (std::strlen(text) < n)
        return false;
    return ignoreCase ? strncasecmp(text, prefix, n) == 0 : std::strncmp(text, prefix, n) == 0;
}

bool LListManagerEquals(const char* text, const char* other, bool ignoreCase)
{
    return ignoreCase ? strcasecmp(text, other) == 0 : std::strcmp(text, other) == 0;
}

void LListManagerCopy(char* buffer, const char* text)
{
    LMacCopyLimited(buffer, kLListTextBytes, text);
}

// "%s_" of the title.
bool LListManagerColumnOfTitle(const char* identifier, const char* title)
{
    const size_t n = std::strlen(title);
    return std::strncmp(identifier, title, n) == 0 && identifier[n] == '_';
}

} // namespace

// --- creation and columns ---

LCocoaListViewManager::LCocoaListViewManager(LCocoaListViewImpl* list, const LVColDynamicGlobal* columns,
                                             const char* section, LWindow* window)
    : LCocoaOutlineViewManager(list, window), m_list(list), m_comparator(new LListManagerComparator(this))
{
    if (m_list) {
        const PRect frame = m_list->GetHeaderView() ? m_list->GetHeaderView()->GetFrame() : PRect{};
        m_header = new LCocoaListViewHeader(frame, window);
        m_list->SetHeaderView(m_header);
    }
    AddColumns(columns, section);
}

LCocoaListViewManager::~LCocoaListViewManager()
{
    ReleaseCells();
    static_cast<LListManagerComparator*>(m_comparator)->Forget();
    m_comparator->Release();
    if (m_header)
        m_header->Release();
}

void LCocoaListViewManager::AddColumns(const LVColDynamicGlobal* columns, const char* section)
{
    if (!m_list || !columns)
        return;
    LMacWindowManager* delegate = m_window ? m_window->GetWindowManager() : nullptr;
    const double charWidth = delegate ? delegate->GetCharWidthPoints() : (m_window ? m_window->GetCharWidthPoints() : 8);
    for (int i = int(GetColumnIdCount()); columns->title; ++columns, ++i) {
        char id[600];
        std::snprintf(id, sizeof id, "%s_%d", columns->title, i);
        if (!GetColumn0Id())
            SetColumn0Id(id);
        auto* column = new PTableColumn(id);
        SetAlignment(id, columns->align);
        auto* cell = new LCocoaOutlineViewHeaderCell(columns->title, column, m_list);
        cell->SetAlignment(columns->align == 1 ? PTextAlignment::Right
                                               : (columns->align == 2 ? PTextAlignment::Center : PTextAlignment::Left));
        column->SetHeaderCell(cell);
        cell->Release();
        const double minimum = std::max(0.0, double(columns->width) * charWidth);
        double width = minimum;
        if (section) {
            char key[32], stored[kLListTextBytes];
            std::snprintf(key, sizeof key, "ColumnWidth%d", i + 1);
            if (_LSettingGetString(kPPreferencesCurrentUser, section, key, "", stored) && stored[0]) {
                char* end = nullptr;
                const double value = std::strtod(stored, &end);
                if (end != stored && value > 0 && value < 1.0e5)
                    width = value;
            }
        }
        column->SetMinWidth(minimum);
        column->SetWidth(width);
        column->SetResizingMask(PTableColumnUserResizingMask |
                                (columns->stretch == 1 ? PTableColumnAutoresizingMask : 0));
        PSortDescriptor* prototype = SortDescriptorForColumn(id, true);
        column->SetSortDescriptorPrototype(prototype);
        if (GetColumnIdCount() == 0) {
            LVector<PSortDescriptor*> current;
            current.Add(prototype);
            SetSortDescriptorArray(current);
        }
        prototype->Release();
        column->SetEditable(m_list->IsEditable() && GetColumnIdCount() == 0);
        m_list->AddTableColumn(column);
        column->Release();
        AddColumnId(id);
    }
}

PTableColumn* LCocoaListViewManager::ColumnOfData(int column) const
{
    const char* id = column >= 0 ? GetColumnId(unsigned(column)) : nullptr;
    return id && m_list ? m_list->GetColumnAt(m_list->ColumnWithIdentifier(id)) : nullptr;
}

void LCocoaListViewManager::AdjustColumns(const LVColDynamicGlobal* columns)
{
    if (!m_list || !columns)
        return;
    auto find = [&](const char* title) -> PTableColumn* {
        for (long i = 0; i < m_list->GetColumnCount(); ++i)
            if (LListManagerColumnOfTitle(m_list->GetColumnAt(i)->GetIdentifier(), title))
                return m_list->GetColumnAt(i);
        return nullptr;
    };
    double fixed = kLListFixedStart;
    int stretching = 0;
    for (const LVColDynamicGlobal* e = columns; e->title; ++e) {
        PTableColumn* column = find(e->title);
        if (!column)
            continue;
        column->SetMinWidth(std::max(0.0, kLListPointsPerUnit * e->width - kLListColumnAllowance));
        if (e->stretch == 1)
            ++stretching;
        else
            fixed += std::max(column->GetWidth(), column->GetMinWidth()) + kLListColumnAllowance;
    }
    if (stretching > 0) {
        PScrollView* scroll = PViewGetEnclosingScrollView(m_list);
        PView* document = scroll ? scroll->GetDocumentView() : nullptr;
        const double available = document ? document->GetFrame().size.width : 0;
        const double share = (available - fixed) / stretching - kLListColumnAllowance;
        for (const LVColDynamicGlobal* e = columns; e->title; ++e)
            if (e->stretch == 1)
                if (PTableColumn* column = find(e->title))
                    column->SetWidth(std::max(column->GetMinWidth(), share));
    }
    ReloadAndRestoreSelections();
}

void LCocoaListViewManager::ResizeColumns(int count, int stretchColumn, int minWidth)
{
    if (!m_list || !m_window)
        return;
    PScrollView* scroll = PViewGetEnclosingScrollView(m_list);
    double remaining = scroll ? scroll->GetContentView()->GetFrame().size.width : 0;
    for (long i = 0; i < count && i < m_list->GetColumnCount(); ++i)
        if (i != stretchColumn)
            remaining -= m_list->GetColumnAt(i)->GetWidth() + kLListColumnAllowance;
    if (PTableColumn* column = m_list->GetColumnAt(stretchColumn)) {
        const double scale = m_window->GetBackingScaleFactor();
        column->SetWidth(std::max(remaining, double(minWidth) / (scale > 0 ? scale : 1)) - kLListColumnAllowance);
    }
    ReloadAndRestoreSelections();
}

void LCocoaListViewManager::RearrangeColumns(int count, const int* order)
{
    if (!m_list || !m_window || !order)
        return;
    for (int i = 0; i < count && unsigned(i) < GetColumnIdCount(); ++i) {
        const char* id = order[i] >= 0 ? GetColumnId(unsigned(order[i])) : nullptr;
        const long from = id ? m_list->ColumnWithIdentifier(id) : -1;
        if (from >= 0)
            m_list->MoveColumn(from, i);
    }
    ReloadAndRestoreSelections();
}

void LCocoaListViewManager::SaveColumnWidths(const char* section)
{
    if (!m_list || !section)
        return;
    int number = 0;
    for (long i = 0; i < m_list->GetColumnCount(); ++i) {
        PTableColumn* column = m_list->GetColumnAt(i);
        if (column->IsHidden())
            continue;
        char key[32], value[64];
        std::snprintf(key, sizeof key, "ColumnWidth%d", ++number);
        std::snprintf(value, sizeof value, "%.16f", column->GetWidth());
        _LSettingSetString(kPPreferencesCurrentUser, section, key, value);
    }
}

void LCocoaListViewManager::LoadColumnWidths(const char* section)
{
    if (!m_list || !section)
        return;
    int number = 0;
    for (long i = 0; i < m_list->GetColumnCount(); ++i) {
        PTableColumn* column = m_list->GetColumnAt(i);
        if (column->IsHidden())
            continue;
        char key[32], stored[kLListTextBytes];
        std::snprintf(key, sizeof key, "ColumnWidth%d", ++number);
        double width = column->GetMinWidth();
        if (_LSettingGetString(kPPreferencesCurrentUser, section, key, "", stored) && stored[0]) {
            char* end = nullptr;
            const double value = std::strtod(stored, &end);
            if (end != stored && value > 0 && value < 1.0e5)
                width = value;
        }
        column->SetWidth(width);
    }
    ReloadAndRestoreSelections();
}

int LCocoaListViewManager::DataColumnForView(PView* view) const
{
    if (!view || !m_list || view == m_list || !view->IsDescendantOf(m_list))
        return -1;
    const PRect r = view->ConvertRectToView(view->GetBounds(), m_list);
    const long column = m_list->ColumnAtPoint(PPointMake(r.origin.x + r.size.width / 2, r.origin.y));
    PTableColumn* c = m_list->GetColumnAt(column);
    for (unsigned long i = 0; c && i < GetColumnIdCount(); ++i)
        if (LListManagerSameId(c->GetIdentifier(), GetColumnId(i)))
            return int(i);
    return -1;
}

int LCocoaListViewManager::GetColumnWidth(int column) const
{
    PTableColumn* c = ColumnOfData(column);
    return c ? int(c->GetWidth()) : 0;
}

void LCocoaListViewManager::SetColumnWidth(double width, int column)
{
    if (PTableColumn* c = ColumnOfData(column))
        c->SetWidth(width);
}

void LCocoaListViewManager::ShowHideColumn(int column, bool hide)
{
    if (PTableColumn* c = ColumnOfData(column)) {
        c->SetHidden(hide);
        ReloadAndRestoreSelections();
    }
}

bool LCocoaListViewManager::IsColumnHidden(int column) const
{
    PTableColumn* c = ColumnOfData(column);
    return c && c->IsHidden();
}

void LCocoaListViewManager::SetColumnHeaderTitle(const char* title, int column)
{
    PTableColumn* c = ColumnOfData(column);
    if (!c || !c->GetHeaderCell())
        return;
    c->GetHeaderCell()->SetTitle(title);
    if (m_list && m_list->GetHeaderView())
        m_list->GetHeaderView()->SetNeedsDisplay(true);
}

void LCocoaListViewManager::ShowHeader(bool show)
{
    if (m_list)
        m_list->SetHeaderView(show ? m_header : nullptr);
}

PRect LCocoaListViewManager::GetHeaderItemRect() const
{
    return m_list && m_list->GetHeaderView() ? m_list->GetHeaderView()->GetFrame() : PRect{};
}

// --- rows and cells ---

LCocoaListViewRowModel* LCocoaListViewManager::CreateRow()
{
    return new LCocoaListViewRowModel(GetColumnIdCount());
}

LCocoaListViewRowModel* LCocoaListViewManager::RowAtIndex(long row) const
{
    return dynamic_cast<LCocoaListViewRowModel*>(RowModelOf(TreeNodeOfRow(row, nullptr)));
}

int LCocoaListViewManager::AddRow(const char* const* texts, int count, const char*, bool, bool, int image, bool,
                                  bool hasData, uint64_t data)
{
    LCocoaListViewRowModel* row = CreateRow();
    const int n = std::min<int>(count, int(GetColumnIdCount()));
    for (int i = 0; i < n; ++i) {
        row->SetText(texts[i] ? texts[i] : "", GetColumnId(unsigned(i)));
        if (hasData)
            row->SetData(data, GetColumnId(unsigned(i)));
    }
    if (image >= 0 && unsigned(image) < GetImageCount() && GetColumnIdCount() > 0)
        row->SetImage(GetImageAt(unsigned(image)), GetColumnId(0));
    AssignRow(row, "", -1);
    row->Release();
    QueueReloadAndRestoreSelections(nullptr);
    return RowCount() - 1;
}

int LCocoaListViewManager::InsertRow(const char* text, int index, bool canHaveChildRows, bool expanded, int image,
                                     bool alternate, uint64_t data)
{
    if (index < 0)
        return -1;
    if (index >= RowCount())
        return AddRow(&text, 1, "", canHaveChildRows, expanded, image, alternate, true, data);
    LCocoaListViewRowModel* row = CreateRow();
    if (GetColumnIdCount() > 0) {
        row->SetText(text ? text : "", GetColumnId(0));
        row->SetData(data, GetColumnId(0));
        if (image >= 0 && unsigned(image) < GetImageCount())
            row->SetImage(GetImageAt(unsigned(image)), GetColumnId(0));
    }
    LVector<PTreeNode*> selected;
    const bool snapshot = !IsReloadQueued();
    if (snapshot)
        CollectSelectedNodes(selected);
    AssignRow(row, "", index);
    row->Release();
    QueueReloadAndRestoreSelections(snapshot ? &selected : nullptr);
    return index;
}

void LCocoaListViewManager::SetImageForRow(LCocoaListViewRowModel* row, const char* columnId, int image, bool)
{
    if (row && columnId && image >= 0 && unsigned(image) < GetImageCount())
        row->SetImage(GetImageAt(unsigned(image)), columnId);
}

PView* LCocoaListViewManager::CellEditor(long row, long column) const
{
    if (!m_list || row < 0 || row >= RowCount() || column < 0 || unsigned(column) >= GetColumnIdCount())
        return nullptr;
    PWindow* window = m_list->GetWindow();
    PView* responder = window ? window->GetFirstResponder() : nullptr;
    if (!responder || responder == m_list || !responder->IsDescendantOf(m_list))
        return nullptr;
    // The editor lies over the cell.
    const long position = m_list->ColumnWithIdentifier(GetColumnId(unsigned(column)));
    const PRect cell = m_list->FrameOfCellAtColumn(position, row);
    const PRect r = responder->ConvertRectToView(responder->GetBounds(), m_list);
    const PPoint centre = PPointMake(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
    if (centre.x < cell.origin.x || centre.y < cell.origin.y || centre.x >= cell.origin.x + cell.size.width ||
        centre.y >= cell.origin.y + cell.size.height)
        return nullptr;
    if (auto* editor = dynamic_cast<LCocoaTextInputFieldEditor*>(responder))
        return editor->GetParentView();
    return dynamic_cast<PTextField*>(responder);
}

bool LCocoaListViewManager::GetItemEditString(LStringLongTemplate<char>* text, long row, long column) const
{
    auto* field = dynamic_cast<PTextField*>(CellEditor(row, column));
    if (!field)
        return false;
    if (text)
        *text = field->GetStringValue();
    return true;
}

void LCocoaListViewManager::SetItemEditString(const char* text, long row, long column)
{
    if (auto* field = dynamic_cast<PTextField*>(CellEditor(row, column)))
        field->SetStringValue(text ? text : "");
}

void LCocoaListViewManager::SetItemText(const char* text, long row, long column)
{
    if (row < 0 || row >= RowCount() || column < 0 || unsigned(column) >= GetColumnIdCount())
        return;
    LCocoaListViewRowModel* model = RowAtIndex(row);
    if (!model)
        return;
    const char* id = GetColumnId(unsigned(column));
    model->SetText(text, id);
    // Every cell written this way carries the row's data.
    if (LCocoaOutlineViewItemModel* first = model->ItemForColumn(GetColumnId(0)))
        model->SetData(first->GetData(), id);
    if (CellEditor(row, column))
        SetItemEditString(text, row, column);
    // A control over the cell (a pull-down's title, a spin cell's value)
    // shows the new text too.
    if (m_list) {
        const long shown = m_list->RowForItem(model->GetTreeNode());
        const long position = m_list->ColumnWithIdentifier(id);
        if (shown >= 0 && position >= 0)
            CellViewAt(shown, position, false);
    }
    ReloadCellPreservingFocus(row, m_list ? m_list->ColumnWithIdentifier(id) : column);
}

char* LCocoaListViewManager::GetItemText(char* buffer, long row, long column) const
{
    if (!buffer)
        return buffer;
    buffer[0] = 0;
    if (row < 0 || column < 0 || unsigned(column) >= GetColumnIdCount())
        return buffer;
    LStringLongTemplate<char> live;
    if (GetItemEditString(&live, row, column)) {
        LListManagerCopy(buffer, live.GetBuffer() ? live.GetBuffer() : "");
        return buffer;
    }
    LCocoaListViewRowModel* model = RowAtIndex(row);
    const char* text = model ? model->TextForColumn(GetColumnId(unsigned(column))) : nullptr;
    LListManagerCopy(buffer, text ? text : "");
    return buffer;
}

void LCocoaListViewManager::GetItemLongText(LStringLongTemplate<char>* text, long row, long column) const
{
    if (!text)
        return;
    *text = "";
    if (row < 0 || column < 0 || unsigned(column) >= GetColumnIdCount())
        return;
    if (GetItemEditString(text, row, column))
        return;
    LCocoaListViewRowModel* model = RowAtIndex(row);
    const char* stored = model ? model->TextForColumn(GetColumnId(unsigned(column))) : nullptr;
    if (stored)
        *text = stored;
}

void LCocoaListViewManager::SetItemImage(int image, long row, long column, bool)
{
    if (image < 0 || unsigned(image) >= GetImageCount() || column < 0 || unsigned(column) >= GetColumnIdCount())
        return;
    LCocoaListViewRowModel* model = row >= 0 && row < RowCount() ? RowAtIndex(row) : nullptr;
    if (!model)
        return;
    const char* id = GetColumnId(unsigned(column));
    model->SetImage(GetImageAt(unsigned(image)), id);
    ReloadCellPreservingFocus(row, m_list ? m_list->ColumnWithIdentifier(id) : column);
}

int LCocoaListViewManager::GetItemImage(long row, long column, bool) const
{
    if (column < 0 || unsigned(column) >= GetColumnIdCount())
        return -1;
    LCocoaListViewRowModel* model = row >= 0 ? RowAtIndex(row) : nullptr;
    PImage* image = model ? model->ImageForColumn(GetColumnId(unsigned(column))) : nullptr;
    return image ? IndexOfImage(image) : -1;
}

void LCocoaListViewManager::SetItemData(uint64_t data, long row, long column)
{
    if (column < 0 || unsigned(column) >= GetColumnIdCount() || row < 0 || row >= RowCount())
        return;
    if (LCocoaListViewRowModel* model = RowAtIndex(row))
        model->SetData(data, GetColumnId(unsigned(column)));
}

uint64_t LCocoaListViewManager::GetItemData(long row, long column) const
{
    if (column < 0 || unsigned(column) >= GetColumnIdCount() || row < 0)
        return 0;
    LCocoaListViewRowModel* model = RowAtIndex(row);
    return model ? model->DataForColumn(GetColumnId(unsigned(column))) : 0;
}

int LCocoaListViewManager::FindRowWithText(const char* text, long column, long startRow) const
{
    if (!text || startRow < -1 || column < 0 || unsigned(column) >= GetColumnIdCount())
        return -1;
    const char* id = GetColumnId(unsigned(column));
    const int count = RowCount();
    for (long row = std::max(0L, startRow); row < count; ++row) {
        LCocoaListViewRowModel* model = RowAtIndex(row);
        const char* cell = model ? model->TextForColumn(id) : nullptr;
        if (cell && std::strcmp(cell, text) == 0)
            return int(row);
    }
    return -1;
}

int LCocoaListViewManager::FindRowWithText(const char* text, const int* columns, long startRow, bool partial,
                                           bool ignoreCase) const
{
    if (!text || !columns || startRow < 0)
        return -1;
    const int count = RowCount();
    for (long row = startRow; row < count; ++row) {
        LCocoaListViewRowModel* model = RowAtIndex(row);
        for (const int* c = columns; model && *c >= 0; ++c) {
            if (unsigned(*c) >= GetColumnIdCount())
                continue;
            const char* cell = model->TextForColumn(GetColumnId(unsigned(*c)));
            if (cell && (partial ? LListManagerPrefix(cell, text, ignoreCase) : LListManagerEquals(cell, text, ignoreCase)))
                return int(row);
        }
    }
    return -1;
}

int LCocoaListViewManager::FindRowWithTextPartialMatch(const char* text, long column, long startRow,
                                                       bool ignoreCase) const
{
    if (column < 0)
        return -1;
    const int columns[2] = {int(column), -1};
    return FindRowWithText(text, columns, startRow, true, ignoreCase);
}

int LCocoaListViewManager::FindRowWithData(uint64_t data, long column, long startRow) const
{
    if (startRow < 0 || column < 0 || unsigned(column) >= GetColumnIdCount())
        return -1;
    const char* id = GetColumnId(unsigned(column));
    const int count = RowCount();
    for (long row = startRow; row < count; ++row) {
        LCocoaListViewRowModel* model = RowAtIndex(row);
        LCocoaOutlineViewItemModel* item = model ? model->ItemForColumn(id) : nullptr;
        if (item && item->GetData() == data)
            return int(row);
    }
    return -1;
}

void LCocoaListViewManager::DeleteRowWithText(const char* text)
{
    const int row = FindRowWithText(text, 0, 0);
    if (row >= 0)
        DeleteRow(row);
}

// --- sorting ---

PSortDescriptor* LCocoaListViewManager::SortDescriptorForColumn(const char* columnId, bool ascending)
{
    return new PSortDescriptor(columnId, ascending, m_comparator);
}

int LCocoaListViewManager::CompareCells(PObject* a, PObject* b)
{
    auto* ca = dynamic_cast<LCocoaOutlineViewItemModel*>(a);
    auto* cb = dynamic_cast<LCocoaOutlineViewItemModel*>(b);
    const char* ta = ca && ca->GetText() ? ca->GetText() : "";
    const char* tb = cb && cb->GetText() ? cb->GetText() : "";
    if (!m_sorter)
        return PStringCompareNumericCaseInsensitive(ta, tb);
    if (m_sortDescriptors.IsEmpty())
        return 0;
    m_sorter->m_data1 = ca ? ca->GetData() : 0;
    m_sorter->m_data2 = cb ? cb->GetData() : 0;
    const int r = m_sorter->LVCompareFunc(m_sorter, ta, tb);
    const int sign = r > 0 ? 1 : (r < 0 ? -1 : 0);
    // The descriptor turns a descending answer once more.
    return IsSortAscending() ? sign : -sign;
}

void LCocoaListViewManager::SortRowsUsingColumn(int column)
{
    PTableColumn* c = ColumnOfData(column);
    if (!c || !m_list || !c->GetSortDescriptorPrototype())
        return;
    PSortDescriptor* copy = new PSortDescriptor(c->GetSortDescriptorPrototype()->GetKey(),
                                                c->GetSortDescriptorPrototype()->IsAscending(), m_comparator);
    m_list->SetSortDescriptors({copy});
    copy->Release();
}

void LCocoaListViewManager::SortRowsUsingColumn(int column, bool ascending)
{
    PTableColumn* c = ColumnOfData(column);
    if (!c || !m_list)
        return;
    PSortDescriptor* prototype = SortDescriptorForColumn(c->GetIdentifier(), ascending);
    c->SetSortDescriptorPrototype(prototype);
    const bool wasIgnoring = IsIgnoringSelectionChanges();
    SetIgnoringSelectionChanges(true);
    m_list->SetSortDescriptors({prototype});
    SetIgnoringSelectionChanges(wasIgnoring);
    prototype->Release();
}

int LCocoaListViewManager::GetSortColumn() const
{
    if (!m_list || m_list->GetSortDescriptors().empty())
        return 0;
    const char* key = m_list->GetSortDescriptors().front()->GetKey();
    for (unsigned long i = 0; i < GetColumnIdCount(); ++i)
        if (LListManagerSameId(key, GetColumnId(i)))
            return int(i);
    return int(GetColumnIdCount());
}

bool LCocoaListViewManager::IsSortAscending() const
{
    return m_list && !m_list->GetSortDescriptors().empty() && m_list->GetSortDescriptors().front()->IsAscending();
}

void LCocoaListViewManager::SetLvSorter(LListViewSorter* sorter)
{
    m_sorter = sorter;
    if (sorter)
        sorter->m_manager = this;
    if (m_list)
        m_list->SetSortableHeader(true);
}

// --- selection ---

void LCocoaListViewManager::OutlineSelectionDidChange(POutlineView* view)
{
    LCocoaOutlineViewManager::OutlineSelectionDidChange(view);
    if (m_list)
        m_list->LayoutBackgroundImage();
}

void LCocoaListViewManager::CreateSelectedRowsArray(LVector<PTreeNode*>& nodes) const
{
    CollectSelectedNodes(nodes);
    for (PTreeNode* node : nodes)
        node->Retain();
}

void LCocoaListViewManager::EndSelectedRowsIteration(const LVector<PTreeNode*>* snapshot)
{
    if (!GetReceivedSelectionChange())
        return;
    SetReceivedSelectionChange(false);
    if (!snapshot || snapshot->IsEmpty())
        return;
    LVector<PTreeNode*> now;
    CollectSelectedNodes(now);
    // A selection emptied by deleting every selected row is not reported.
    if (now.IsEmpty())
        return;
    bool same = now.GetCount() == snapshot->GetCount();
    for (uint64_t i = 0; same && i < now.GetCount(); ++i)
        same = now[i] == (*snapshot)[i];
    if (!same && GetSelectionChangeCommand() >= 0)
        LViewSendCommandToWindow(m_list, GetSelectionChangeCommand(), m_window);
}

void LCocoaListViewManager::DeleteRowUsingIterator(int index, const LVector<PTreeNode*>* snapshot)
{
    if (!m_list || index < 0)
        return;
    EndRowEditing();
    ReloadAndRestoreSelectionsNow(true);
    PTreeNode* node = nullptr;
    if (snapshot) {
        if (uint64_t(index) >= snapshot->GetCount())
            return;
        node = (*snapshot)[uint64_t(index)];
    } else
        node = m_root->GetChildAt(size_t(index));
    if (!node || !RowModelOf(node) || node->GetParentNode() != m_root)
        return;
    const bool wasIgnoring = IsIgnoringSelectionChanges();
    if (snapshot)
        SetIgnoringSelectionChanges(true);
    const int row = IndexOfNode(node);
    // The other selected rows keep their nodes: those below move up.
    if (row >= 0)
        m_list->RemoveRows({long(row)});
    node->Retain();
    m_root->RemoveChild(node);
    ReloadAndRestoreSelections();
    node->Release();
    SetIgnoringSelectionChanges(wasIgnoring);
}
