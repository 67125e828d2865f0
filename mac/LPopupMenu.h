#pragma once

#include "platform/PGeometry.h"

class LMacWindow;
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

private:
    PMenu* m_menu; // one reference
};
