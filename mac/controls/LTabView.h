#pragma once

#include <cstdint>

#include "platform/controls/PTabView.h"

class LMacWindow;

// What callers fill to make a tab view; nothing of it is read.
struct LTabControlFlags {
    int32_t nReserved = 0;
};

// A tab of the window system's tab views.
class LCocoaTabViewItemImpl : public PTabViewItem {
public:
    LCocoaTabViewItemImpl() = default;
};

// A tab view addressed by id: it tells its window of a change of the
// selected tab by commands (-1 sends none), each followed by the window's
// EnableControls.
class LCocoaTabViewImpl : public PTabView, private PTabViewDelegate {
public:
    // A tab view without a window; delegate itself, no commands.
    explicit LCocoaTabViewImpl(PRect frame = PRect{});
    LCocoaTabViewImpl(PRect frame, int id, LMacWindow* window);

    LMacWindow* GetLlibWindow() const { return m_window; }
    void SetLlibWindow(LMacWindow* window) { m_window = window; }
    int GetSelectingCmd() const { return m_selectingCmd; }
    void SetSelectingCmd(int command) { m_selectingCmd = command; }
    int GetSelectedCmd() const { return m_selectedCmd; }
    void SetSelectedCmd(int command) { m_selectedCmd = command; }

    // Labels are UTF-8 (null for none). A page leaves its superview,
    // becomes the tab's view, is hidden until its tab is selected and is
    // associated with the tab under kTabViewItemKey.
    void AddTab(const char* label) { InsertTab(label, nullptr, static_cast<int>(GetNumberOfTabViewItems())); }
    void AddTab(const char* label, PView* page)
    {
        InsertTab(label, page, static_cast<int>(GetNumberOfTabViewItems()));
    }
    void InsertTab(const char* label, int index) { InsertTab(label, nullptr, index); }
    void InsertTab(const char* label, PView* page, int index);
    void RemoveTab(int index);
    // -1 without tabs.
    int GetCurrentTab() const;
    // An index at or past the count selects the last tab; nothing without
    // tabs or for a negative index.
    void SelectTab(int index);
    // "" out of range.
    const char* GetTabLabel(int index) const;
    void SetTabLabel(int index, const char* label);
    int GetCount() const { return static_cast<int>(GetNumberOfTabViewItems()); }
    // Half of what the frame has above and below the content rectangle.
    int GetTabHeight() const;

protected:
    ~LCocoaTabViewImpl() override;

private:
    // The page's link back to its tab would keep both alive.
    static void UnlinkPage(PTabViewItem* item);
    void TabViewWillSelectItem(PTabView* tabView, PTabViewItem* item) override;
    void TabViewDidSelectItem(PTabView* tabView, PTabViewItem* item) override;

    LMacWindow* m_window = nullptr; // not retained
    int m_selectingCmd = -1;
    int m_selectedCmd = -1;
};
