#pragma once

#include "platform/PGeometry.h"

class LMacWindow;
class LPaintControl;
class PMenu;
class PView;

// A popup menu for a window: its platform menu, shown at a point. The
// chosen item's command reaches the paint control set for the showing, or
// else the window that showed it, before the showing returns.
class LPopupMenu {
public:
    LPopupMenu();
    LPopupMenu(const LPopupMenu&) = delete;
    LPopupMenu& operator=(const LPopupMenu&) = delete;
    ~LPopupMenu();

    PMenu* GetMenu() const { return m_menu; }
    // The point is in the view's coordinates or, with screenCoordinates,
    // in screen points; a null view means the window's root view. Nothing
    // shows for a window without a platform window. While a right click
    // ends in another window, the menu shows over that window's content
    // view instead. Returns when the menu closes, after the chosen item's
    // command.
    void ShowPopupMenu(LMacWindow& window, PView* view, PPoint point, bool screenCoordinates);

    // The paint control that shows the next popup menu (null clears it);
    // one for the menu class, read while the menu is up.
    static void PaintControlParentSet(LPaintControl* control) { s_paintControlParent = control; }
    static LPaintControl* GetPaintControlParent() { return s_paintControlParent; }
    // The window that receives the chosen command while a menu is up
    // without a paint control; null otherwise.
    static LMacWindow* GetCurrentPopupMenuWindow() { return s_currentWindow; }

private:
    PMenu* m_menu; // one reference
    static inline LPaintControl* s_paintControlParent = nullptr;
    static inline LMacWindow* s_currentWindow = nullptr;
};
