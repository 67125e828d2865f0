#pragma once

#include <string>
#include <vector>

#include "platform/windows/PView.h"

class PMenu;

// Row metrics of a drawn menu, in points.
constexpr double PMenuViewPadding = 4;          // above the first and below the last row
constexpr double PMenuViewItemHeight = 22;      // the least height of an item row
constexpr double PMenuViewSeparatorHeight = 9;
constexpr double PMenuViewMarkColumn = 22;      // the check-mark room left of the titles
constexpr double PMenuViewImageGap = 4;         // from the item images to the titles
constexpr double PMenuViewKeyGap = 24;          // from the widest title to the key column
constexpr double PMenuViewArrowColumn = 24;     // the submenu arrow at the right
constexpr double PMenuViewRightPadding = 14;    // right of the titles when no item opens a submenu

// The size a menu's items need when drawn.
PSize PMenuMeasureSize(const PMenu* menu);
// The text a key equivalent shows with its PEventModifierFlag bits, as
// "Ctrl+Shift+S"; empty without a key. Written with its terminator into
// the buffer, cut before a character that does not fit whole; answers the
// length of the whole text, so that a result of capacity or more means cut.
constexpr size_t PMenuKeyEquivalentTextCapacity = 64; // enough for any named key
size_t PMenuKeyEquivalentText(const char* key, uint64_t modifierMask, char* buffer, size_t capacity);

// The view of one menu level: its items in rows (titles, greyed disabled
// items, separators, check marks, images, key equivalents, submenu arrows)
// and the highlighted item. Its frame size is the size the items need, at
// least the menu's own width and the width asked. Flipped.
class PMenuView : public PView {
public:
    // The menu is retained.
    explicit PMenuView(PMenu* menu, double minimumWidth = 0);

    PMenu* GetMenu() const { return m_menu; }
    // Measures the items again (after the menu changed) and sizes the view.
    void Layout();
    // An item's row in the view's coordinates; empty past the end.
    PRect GetItemRect(long index) const;
    // The item whose row holds the point (view coordinates), separators and
    // disabled items included; -1 in the padding and outside.
    long ItemAtPoint(PPoint point) const;
    // Enabled items that are not separators can be highlighted and chosen.
    bool IsItemSelectable(long index) const;

    // -1 for none. An item that cannot be highlighted leaves none.
    long GetHighlightedItem() const { return m_highlighted; }
    void SetHighlightedItem(long index);
    // Moves the highlight to the next (step > 0) or previous selectable item,
    // from none to the first or the last; stays at the end. False when it
    // did not move.
    bool MoveHighlight(int step);

    void DrawRect(PGC* gc, PRect dirty) override;

protected:
    ~PMenuView() override;

private:
    PMenu* m_menu; // one reference
    double m_minimumWidth;
    std::vector<PRect> m_rows;
    double m_keyColumn = 0; // the right edge of the key texts
    double m_titleLeft = PMenuViewMarkColumn;
    long m_highlighted = -1;
};
