/*
 * Turns item tables into heap rows and keeps a native toolbar built from them. Build starts
 * afresh, AddToolBarItems copies rows and puts shortcuts into their tooltips, and UpdateToolBar
 * creates the native items. The native toolbar gets a pointer to this object through SetItems, so
 * it is deleted before the rows are. The list of item names is kept in the user settings to notice
 * a changed table.
 */
#include "mac/menus/LToolBar.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "mac/menus/LCocoaToolbar.h"
#include "mac/windows/LKey.h"
#include "mac/windows/LMacWindow.h"
#include "mac/drawing/LPaintTypes.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

namespace {

// Every toolbar object gets an identifier of its own.
unsigned long gLToolBarSerial = 0;

const LToolBar::ToolBarItem kLToolBarHelpRows[] = {
    {5, 0, 0, nullptr, nullptr},
    {0, kCmHelp, 302, "Help", "Display the manual", "Help"},
};
const LKeyToCommandMap kLToolBarHelpKeys[] = {{LKey('/' | kLKeyCommand | kLKeyShift), kCmHelp}};

} // namespace

LToolBar::~LToolBar()
{
    delete m_native;
    m_native = nullptr;
    ClearRows();
}

void LToolBar::ClearRows()
{
    for (Row* row : m_rows) {
        delete[] row->ownedTooltip;
        delete row;
    }
    m_rows.SetCount(0);
}

int LToolBar::GetToolBarHeight(PView* view)
{
    PWindow* window = view ? view->GetWindow() : nullptr;
    if (!window || window->GetContentView() != view)
        return 0;
    const PToolbar* toolbar = window->GetToolbar();
    if (!toolbar || !toolbar->IsVisible())
        return 0;
    // The band is what the content rectangle holds above the content view.
    const double band = window->GetContentRect().size.height - view->GetFrame().size.height;
    // A content rectangle of 700 over a view of 648 at scale 2 gives (700 - 648) * 2 = 104 pixels.
    return LPaintTruncate(band * window->GetBackingScaleFactor());
}

void LToolBar::SetToolBarName(const char* name)
{
    LMacCopyLimited(m_name, sizeof m_name, name);
    char identifier[600];
    // Process id and serial set apart equal names: "main" in process 4321 may give
    // duveziz.main_4321-1.
    std::snprintf(identifier, sizeof identifier, "%s.%s_%d-%lu", szBundleIdCurrent[0] ? szBundleIdCurrent : "duveziz",
                  m_name, int(getpid()), ++gLToolBarSerial);
    LMacCopyLimited(m_identifier, sizeof m_identifier, identifier);
}

const LToolBar::Row* LToolBar::GetRow(int index) const
{
    // The sign is tested first, since -1 cast to uint64_t would be a huge index.
    return index >= 0 && uint64_t(index) < m_rows.GetCount() ? m_rows[uint64_t(index)] : nullptr;
}

void LToolBar::AddToolBarItems(const ToolBarItem* items, int count, const LKeyToCommandMap* keys, int keyCount)
{
    if (!items || count <= 0)
        return;
    const uint64_t needed = m_rows.GetCount() + uint64_t(count);
    // Grows to at least twice the capacity: from 8 full rows, adding 2 gives 16 and adding 20
    // gives 28.
    if (needed > m_rows.GetCapacity())
        m_rows.SetArrayCapacity(needed > 2 * m_rows.GetCapacity() ? needed : 2 * m_rows.GetCapacity());
    for (int i = 0; i < count; ++i) {
        Row* row = new Row;
        // Copies the pointers, not the texts: the table's strings must outlive the row. Only
        // ownedTooltip belongs to it.
        row->item = items[i];
        unsigned long keyIndex = 0;
        const char* tooltip = items[i].tooltip;
        if (keys && keyCount > 0 && tooltip && *tooltip &&
            FindKey(keys, (unsigned long)keyCount, items[i].command, keyIndex)) {
            LStringLongTemplate<char> description;
            keys[keyIndex].key.GetDescription(description);
            if (description.GetLength() > 0) {
                // The 4 covers the space, two brackets and the end byte: a 4-character tooltip and
                // a 6-character description need 14.
                const size_t size = std::strlen(tooltip) + description.GetLength() + 4;
                row->ownedTooltip = new char[size];
                std::snprintf(row->ownedTooltip, size, "%s (%s)", tooltip, description.GetString());
            }
        }
        m_rows.Add(row);
    }
    if (m_native)
        m_native->SetItems(this);
}

void LToolBar::GetKnownItemList(LStringLongTemplate<char>& out) const
{
    out = "";
    for (const Row* row : m_rows) {
        // Rows of kind 2 and rows without a name do not count, so changing them leaves the list
        // equal.
        if (row->item.kind == 2 || !row->item.name || !*row->item.name)
            continue;
        if (out.GetLength() > 0)
            out.Append(" ");
        out.Append(row->item.name);
    }
}

void LToolBar::Build(LMacWindow& window, const ToolBarItem* items, int count, const LKeyToCommandMap* keys,
                     int keyCount, bool help)
{
    // An empty table leaves the present toolbar as it is.
    if (!items || count <= 0)
        return;
    m_window = &window;
    delete m_native;
    m_native = nullptr;
    ClearRows();
    // A name set beforehand, or an earlier build, has already given an identifier, and it is kept.
    if (!m_identifier[0])
        SetToolBarName(m_name);
    m_native = new LCocoaToolbarImpl(window, m_identifier);
    m_native->SetItems(this);
    AddToolBarItems(items, count, keys, keyCount);
    // The counts 2 and 1 must match the two help arrays.
    if (help)
        AddToolBarItems(kLToolBarHelpRows, 2, kLToolBarHelpKeys, 1);
    m_helpButton = help;
    UpdateToolBar();
}

void LToolBar::SetToolBarWithHelp(LMacWindow& window, const ToolBarItem* items, int count,
                                  const LKeyToCommandMap* keys, int keyCount)
{
    Build(window, items, count, keys, keyCount, true);
}

void LToolBar::_SetToolBar(LMacWindow& window, const ToolBarItem* items, int count, const LKeyToCommandMap* keys,
                           int keyCount)
{
    Build(window, items, count, keys, keyCount, false);
}

void LToolBar::UpdateToolBar()
{
    if (!m_native)
        return;
    LStringLongTemplate<char> known;
    GetKnownItemList(known);
    LStringLongTemplate<char> stored;
    // Read before the new list is stored below, or the two would always match. A difference makes
    // ResetItems run before CreateItems.
    LUserSettingGetString("ToolBar", m_name, "", stored);
    if (!(stored == known))
        m_native->ResetItems();
    LUserSettingSetString("ToolBar", m_name, known.GetString());
    m_native->CreateItems();
}
