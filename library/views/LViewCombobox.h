/*
 * Declares a combo box, the floating window it opens, and the scroller and list inside that
 * window. The combo box owns the items and holds the window as a member; the list gets a plain
 * pointer to the items and reads them in place. Settings go down as messages and a choice comes
 * back up as a command, so the list knows nothing of the combo box. The window reaches it through
 * ownerCombobox.
 */
#pragma once

#include "library/core/LList.h"
#include "library/core/LStringList.h"
#include "library/views/LViewContainerScrollable.h"
#include "library/views/LViewEdit.h"
#include "library/views/LViewFloatingSurface.h"
#include "mac/windows/LMonitorInfo.h"

template <class P>
class LViewComboboxTemplate;

using LViewComboboxItems = LList<LStringListableTemplate<char>>;

// The drop-down list's own window: an edit over the combo box and the
// scrolled list next to it.
template <class P>
class LViewComboboxListBoxSurfaceTemplate : public LViewFloatingSurfaceModelessTemplate<P> {
public:
    using Base = LViewFloatingSurfaceModelessTemplate<P>;
    using Handle = typename Base::Handle;
    using Box = typename Base::Box;
    using View = typename Base::View;

    // The scroller treats the two ids after its own, 102 and 103, as its scroll bars, so other
    // children must not use them.
    enum : int {
        kListId = 100,
        kScrollerId = 101,
        kEditId = 110,
    };

    // Runs while the combo box is still being built, so it may store the address but not call the
    // combo box.
    explicit LViewComboboxListBoxSurfaceTemplate(LViewComboboxTemplate<P>& combobox) : ownerCombobox(&combobox) {}
    ~LViewComboboxListBoxSurfaceTemplate() override = default;

    void Command(int commandId, long extra) override;

    float editHeight = 0;
    bool opensAbove = false;
    Handle selectionListHandle;
    LViewComboboxTemplate<P>* ownerCombobox = nullptr;
    Handle createdListHandle;
};

// Holds the list and keeps it as wide as its client area.
template <class P>
class LViewPDLScrollerTemplate : public LViewContainerScrollableTemplate<P> {
public:
    using Base = LViewContainerScrollableTemplate<P>;
    using Container = typename Base::Container;
    using Box = typename Base::Box;

    LViewPDLScrollerTemplate(Container& parent, int id) : Base(parent, id) {}
    ~LViewPDLScrollerTemplate() override = default;

    void Command(int commandId, long extra) override;
    void Layout() override;
};

// The rows of the drop-down list: texts, and separators for empty texts.
template <class P>
class LViewPDLList : public LViewControlTemplate<P, LViewTemplate<P>> {
public:
    using Base = LViewControlTemplate<P, LViewTemplate<P>>;
    using Container = typename Base::Container;
    using Box = typename Base::Box;

    // The get message writes through a pointer in data; the two set messages carry the index or
    // the list's address in data itself.
    enum : uint32_t {
        kMsgGetSelectedIndex = 0x0c000401,
        kMsgSetSelectedIndex = 0x0e000409,
        kMsgSetItems = 0x12000860,
    };

    LViewPDLList(Container& parent, int id) : Base(parent, id) {}
    ~LViewPDLList() override = default;

    void Paint(LPaintContext& context) override;
    int MessageHandler(LViewMessage message) override;
    int EventHandler(LViewEvent event) override;
    // rowBox is moved down as rows are drawn. An override also has to set separatorHeight and draw
    // the heights that GetItemIndexUnderPoint adds up, or clicks land on the wrong row.
    virtual void PaintListItems(LPaintContext& context, Box& rowBox);

    int MouseDownHandle(int x, int y);
    int MouseUpHandle(int x, int y);
    int GetItemIndexUnderPoint(float y) const;

    LViewComboboxItems* items = nullptr;
    // Paint refreshes both heights, and hit testing uses the last painted values.
    float rowHeight = 1;
    float separatorHeight = 0;
    int selectedIndex = 0;
    int highlightedIndex = 0;
    LGuiColor highlightColour{LViewColour8(200, 200, 200)};
    LGuiColor separatorColour{LViewColour8(200, 200, 200)};
};

// A single-line edit that also keeps a list of texts; a click opens them
// in a drop-down list over it.
template <class P>
class LViewComboboxTemplate : public LViewEditTemplate<P> {
public:
    using Base = LViewEditTemplate<P>;
    using Container = typename Base::Container;
    using Handle = typename Base::Handle;
    using Box = typename Base::Box;

    enum : uint32_t {
        kMsgListOpen = 0x06000c99,
        kMsgListClose = 0x06000c9a,
        kMsgListClear = 0x06000c9b,
        kMsgAddItem = 0x0a000403,
        kMsgGetItemCount = 0x0c000403,
        kMsgSetList = 0x12000403,
        kMsgHasCreatedList = 0x18000c99,
    };

    LViewComboboxTemplate(Container& parent, int id);
    ~LViewComboboxTemplate() override;

    int MessageHandler(LViewMessage message) override;
    int EventHandler(LViewEvent event) override;
    // Called by ListOpen once the window is open. An override must set the window's list handles,
    // or a choice finds no list to read.
    virtual void PopulateContentList(const Box& listBox, const Box& surfaceSize, bool above);

    void ListOpen();
    Box GetListBoxSize();
    Box GetScrollerRectSize(const Box& listBox, const LRectangle& monitor);
    Box GetFloatingScrollerRect(const Box& surfaceSize, const LRectangle& monitor, bool& above);
    int ListSet(LViewMessage& message);

    // Declared before listSurface, so it is destroyed after the window whose list points to it.
    LViewComboboxItems items;
    LViewComboboxListBoxSurfaceTemplate<P> listSurface{*this};
    float rowHeight = 0;

private:
    void ListClose();
    void AddItem(const char* text);
};

using LViewCombobox = LViewComboboxTemplate<LPaintControlPrePaint>;
using LViewComboboxListBoxSurface = LViewComboboxListBoxSurfaceTemplate<LPaintControlPrePaint>;
using LViewPDLScroller = LViewPDLScrollerTemplate<LPaintControlPrePaint>;
using LViewPDLListPrePaint = LViewPDLList<LPaintControlPrePaint>;
