#pragma once

#include <cstdint>

#include "library/core/LString.h"
#include "library/core/LVector.h"

class LCocoaToolbarImpl;
class LKeyToCommandMap;
class LMacWindow;
class PView;

// A window's system toolbar: a band under the title bar built from a table
// of items, each sending its command to the window; the key table adds the
// shortcuts to the tooltips.
class LToolBar {
public:
    // One row of a toolbar table. The caption is the label under the
    // button; the name is the item's name in the known-item list (rows
    // without one are left out of it).
    struct ToolBarItem {
        uint8_t kind;
        int command;
        int16_t image; // |image| is the resource number; 0 for none
        const char* caption;
        const char* tooltip;
        const char* name = nullptr;

        bool IsGroupItem() const { return kind == 7 || kind == 8 || kind == 9 || kind == 14; }
        bool IsDropDownItem() const { return kind == 3 || kind == 8 || kind == 11 || kind == 17; }
        bool IsDropDownWholeItem() const { return kind == 9 || kind == 16 || kind == 18; }
        bool IsCheckItem() const { return kind == 10 || kind == 15 || kind == 17 || kind == 18; }
    };
    // A heap copy of a row; a tooltip with its shortcut is owned.
    struct Row {
        ToolBarItem item{};
        char* ownedTooltip = nullptr;
        const char* Tooltip() const { return ownedTooltip ? ownedTooltip : item.tooltip; }
    };

    LToolBar() = default;
    LToolBar(const LToolBar&) = delete;
    LToolBar& operator=(const LToolBar&) = delete;
    virtual ~LToolBar();

    // Cut to 259 bytes; the native identifier is new for every call.
    void SetToolBarName(const char* name);
    const char* GetToolBarName() const { return m_name; }
    const char* GetToolBarIdentifier() const { return m_identifier; }
    // Nothing for an empty table; else a new toolbar for the window with
    // the rows, a flexible space and a Help button ('ahlp').
    void SetToolBarWithHelp(LMacWindow& window, const ToolBarItem* items, int count, const LKeyToCommandMap* keys,
                            int keyCount);
    // The same without the two extra rows.
    void _SetToolBar(LMacWindow& window, const ToolBarItem* items, int count, const LKeyToCommandMap* keys,
                     int keyCount);
    void AddToolBarItems(const ToolBarItem* items, int count, const LKeyToCommandMap* keys, int keyCount);
    // Rebuilds the native items; when the stored known-item list differs
    // from the current one, from scratch. The list is then stored.
    void UpdateToolBar();
    void GetKnownItemList(LStringLongTemplate<char>& out) const;

    int GetItemCount() const { return int(m_rows.GetCount()); }
    const Row* GetRow(int index) const;
    bool HasHelpButton() const { return m_helpButton; }
    LCocoaToolbarImpl* GetNativeToolbar() const { return m_native; }
    LMacWindow* GetToolBarWindow() const { return m_window; }

    // The height in pixels of the toolbar band of the view's window: 0 for
    // a null view, a view that is not its window's content view, or a
    // window without a visible toolbar.
    static int GetToolBarHeight(PView* view);

private:
    void ClearRows();
    void Build(LMacWindow& window, const ToolBarItem* items, int count, const LKeyToCommandMap* keys, int keyCount,
               bool help);

    LMacWindow* m_window = nullptr;
    LVector<Row*> m_rows; // owned
    char m_name[260] = {};
    char m_identifier[260] = {};
    LCocoaToolbarImpl* m_native = nullptr; // owned
    bool m_helpButton = false;
};
