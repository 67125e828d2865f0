#pragma once

#include "platform/PGeometry.h"

class LMacWindow;
class LPaintControl;
class PMenu;
class PView;

// A popup menu for a window: its platform menu, shown at a point.
class LPopupMenu {
public:
    LPopupMenu();
    LPopupMenu(const LPopupMenu&) = delete;
    LPopupMenu& operator=(const LPopupMenu&) = delete;
    ~LPopupMenu();

    PMenu* GetMenu() const { return m_menu; }
    // The point is in the view's coordinates or, with screenCoordinates,
    // in screen points; returns when the menu closes.
    void ShowPopupMenu(LMacWindow& window, PView* view, PPoint point, bool screenCoordinates);

    // The paint control that shows the next popup menu (null clears it);
    // one for the menu class, read while the menu is up.
    static void PaintControlParentSet(LPaintControl* control) { s_paintControlParent = control; }
    static LPaintControl* GetPaintControlParent() { return s_paintControlParent; }

private:
    PMenu* m_menu; // one reference
    static inline LPaintControl* s_paintControlParent = nullptr;
};
