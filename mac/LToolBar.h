#pragma once

#include <cstdint>

class LKeyToCommandMap;
class LMacWindow;
class PView;

// The window's platform toolbar as far as window geometry needs it.
class LToolBar {
public:
    struct ToolBarItem;

    LToolBar() = default;
    LToolBar(const LToolBar&) = delete;
    LToolBar& operator=(const LToolBar&) = delete;

    // Cut to 259 bytes.
    void SetToolBarName(const char* name);
    const char* GetToolBarName() const { return m_name; }
    // Gives the window a toolbar band holding the items and a help button
    // (its command 'ahlp'); the key map names the items' shortcuts. The
    // items are not copied: tables of the caller that outlive the window.
    void SetToolBarWithHelp(LMacWindow& window, const ToolBarItem* items, int count, const LKeyToCommandMap* keys,
                            int keyCount);
    const ToolBarItem* GetItems() const { return m_items; }
    int GetItemCount() const { return m_itemCount; }
    const LKeyToCommandMap* GetKeys() const { return m_keys; }
    int GetKeyCount() const { return m_keyCount; }
    bool HasHelpButton() const { return m_helpButton; }

    // The height in pixels of the toolbar band of the view's window: 0 for
    // a null view, a view that is not its window's content view, or a
    // window without a visible toolbar.
    static int GetToolBarHeight(PView* view);

    // An item of a window's toolbar table, as the ribbon reads it.
    struct ToolBarItem {
        uint8_t kind;
        int command;
        int16_t image; // |image| is the resource number; 0 for none
        const char* caption;
        const char* tooltip;

        bool IsGroupItem() const { return kind == 7 || kind == 8 || kind == 9 || kind == 14; }
        bool IsDropDownItem() const { return kind == 3 || kind == 8 || kind == 11 || kind == 17; }
        bool IsDropDownWholeItem() const { return kind == 9 || kind == 16 || kind == 18; }
    };

private:
    char m_name[260] = {};
    const ToolBarItem* m_items = nullptr;
    int m_itemCount = 0;
    const LKeyToCommandMap* m_keys = nullptr;
    int m_keyCount = 0;
    bool m_helpButton = false;
};
