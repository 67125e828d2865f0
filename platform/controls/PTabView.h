#pragma once

#include <vector>

#include "platform/controls/PTabViewItem.h"
#include "platform/windows/PView.h"

class PTabView;

// With tabs and the framed box, or neither (the pages fill the bounds and
// only the program changes the page).
enum PTabViewType : int {
    PTabViewTypeTopTabsBezelBorder = 0,
    PTabViewTypeNoTabsNoBorder = 1,
};

// Told of a tab view's selection changes, user or program made.
class PTabViewDelegate {
public:
    virtual ~PTabViewDelegate() = default;
    virtual bool TabViewShouldSelectItem(PTabView* tabView, PTabViewItem* item) { return true; }
    virtual void TabViewWillSelectItem(PTabView* tabView, PTabViewItem* item) {}
    virtual void TabViewDidSelectItem(PTabView* tabView, PTabViewItem* item) {}
    virtual void TabViewDidChangeNumberOfItems(PTabView* tabView) {}
};

// A row of tabs along the top of a framed box; the selected tab's page
// fills the box's content rectangle and the other pages are hidden. The
// first tab added to an empty view is selected without asking the
// delegate; removing the selected tab selects its neighbour.
class PTabView : public PView {
public:
    explicit PTabView(PRect frame = PRect{});

    // Sizes of the tab row.
    static constexpr double kTabHeight = 24;
    static constexpr double kTabTop = 6;
    static constexpr double kTabPadding = 12;

    PTabViewDelegate* GetDelegate() const { return m_delegate; }
    void SetDelegate(PTabViewDelegate* delegate) { m_delegate = delegate; }

    long GetNumberOfTabViewItems() const { return static_cast<long>(m_items.size()); }
    // Null out of range.
    PTabViewItem* GetTabViewItemAtIndex(long index) const;
    // -1 for an item of another view.
    long IndexOfTabViewItem(const PTabViewItem* item) const;
    // Retains the item; an index past the end appends. An item of another
    // tab view is refused.
    void InsertTabViewItem(PTabViewItem* item, long index);
    void AddTabViewItem(PTabViewItem* item) { InsertTabViewItem(item, GetNumberOfTabViewItems()); }
    void RemoveTabViewItem(PTabViewItem* item);

    PTabViewItem* GetSelectedTabViewItem() const { return m_selected; }
    // Asks the delegate, tells it before and after; nothing for the
    // selected item or one of another view.
    void SelectTabViewItem(PTabViewItem* item);
    void SelectTabViewItemAtIndex(long index) { SelectTabViewItem(GetTabViewItemAtIndex(index)); }

    PTabViewType GetTabViewType() const { return m_type; }
    void SetTabViewType(PTabViewType type);

    // The pages' rectangle in the bounds.
    PRect GetContentRect() const;
    // A tab's rectangle in the bounds; empty out of range.
    PRect GetTabRect(long index) const;
    // The tab under a point of the bounds, or -1.
    long IndexOfTabAtPoint(PPoint point) const;

    // Null draws the labels in the system font.
    PFont* GetFont() const { return m_font; }
    void SetFont(PFont* font);
    int GetControlSize() const { return m_controlSize; }
    void SetControlSize(int size) { m_controlSize = size; }

    bool RespondsToEnabled() const override { return true; }
    bool IsEnabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override;

    void DrawRect(PGC* gc, PRect dirty) override;
    // A press on a tab selects it.
    void MouseDown(PEvent* event) override;
    void FrameDidChange() override;

protected:
    ~PTabView() override;

private:
    friend class PTabViewItem;
    void PlacePage(PTabViewItem* item);
    // The label widths of the tabs in the label font.
    std::vector<double> TabWidths() const;
    PFont* CreateLabelFont() const;

    std::vector<PTabViewItem*> m_items; // retained
    PTabViewItem* m_selected = nullptr;
    PTabViewDelegate* m_delegate = nullptr;
    PFont* m_font = nullptr;
    int m_controlSize = 0;
    bool m_enabled = true;
    PTabViewType m_type = PTabViewTypeTopTabsBezelBorder;
};
