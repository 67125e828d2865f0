#pragma once

#include "platform/drawing/PGeometry.h"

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
    // Wraps an existing menu (retained).
    explicit LPopupMenu(PMenu* menu);
    LPopupMenu(const LPopupMenu&) = delete;
    LPopupMenu& operator=(const LPopupMenu&) = delete;
    ~LPopupMenu();

    PMenu* GetMenu() const { return m_menu; }
    // The point is in the view's coordinates or, with screenCoordinates,
    // in screen points; a null view means the window's root view. Nothing
    // shows for a window without a platform window, nor while another
    // popup menu is up (its choice must not reach this window). While a
    // right click ends in another window, the menu shows over that
    // window's content view instead. The menu is held 10 points inside
    // its screen. Returns when the menu closes, after the chosen item's
    // command.
    void ShowPopupMenu(LMacWindow& window, PView* view, PPoint point, bool screenCoordinates);

    // The paint control that shows the next popup menu (null clears it).
    static void PaintControlParentSet(LPaintControl* control);
    static LPaintControl* GetPaintControlParent();
    // The window that receives the chosen command while a menu is up
    // without a paint control; null otherwise.
    static LMacWindow* GetCurrentPopupMenuWindow();
    static bool IsTracking() { return s_tracking; }

    // Where a menu of the size goes for the point (screen points, y up,
    // the menu hanging down from it) on a screen of the frame: held 10
    // points inside every edge.
    static PPoint ClampToScreen(PPoint point, PSize menu, PRect screen);

private:
    PMenu* m_menu; // one reference
    static inline bool s_tracking = false;
};
