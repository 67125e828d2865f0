/*
 * Four ways for a window to show a popup menu: each works out an origin from the mouse, a control
 * or a given point and hands it to LPopupMenu::ShowPopupMenu.
 */
#include "mac/windows/LMacWindow.h"
#include "mac/menus/LPopupMenu.h"
#include "platform/windows/PApplication.h"
#include "platform/menus/PMenu.h"
#include "platform/windows/PView.h"

void LMacWindow::DisplayPopupMenu(LPopupMenu& menu, bool rightAlign)
{
    PPoint point = PApplication::Get().GetMouseLocation();
    // The origin is the menu's left edge: mouse x 500 and width 120 give 380, so the menu ends at
    // the mouse.
    if (rightAlign)
        point.x -= menu.GetMenu()->GetWidth();
    menu.ShowPopupMenu(*this, m_rootView, point, true);
}

void LMacWindow::DisplayPopupMenu(LPopupMenu& menu, int controlId)
{
    PView* control = m_rootView ? m_rootView->FindViewWithTag(controlId) : nullptr;
    if (!control)
        return;
    // The point is in the control's own coordinates, hence the false.
    menu.ShowPopupMenu(*this, control, PPointMake(0, control->GetBounds().size.height), false);
}

void LMacWindow::DisplayPopupMenuAtPointLeftAlign(LPopupMenu& menu, const LPoint& point)
{
    menu.ShowPopupMenu(*this, m_rootView, ConvertToCocoaPointScreen(point.x, point.y), true);
}

void LMacWindow::DisplayPopupMenuAtPointRightAlign(LPopupMenu& menu, const LPoint& point)
{
    PPoint location = ConvertToCocoaPointScreen(point.x, point.y);
    location.x -= menu.GetMenu()->GetWidth();
    menu.ShowPopupMenu(*this, m_rootView, location, true);
}
