/*
 * Shows a platform menu at a point and delivers the choice before returning. ShowPopupMenu picks
 * the window and view, keeps the menu on the screen, blocks in PMenu::PopUp, then passes the
 * chosen item to LCocoaMenuImpl::HandleItemClick. The receiver, a paint control or the window, is
 * shared static state in LCocoaMenuImpl, so it must be set before the menu opens.
 */
#include "mac/menus/LPopupMenu.h"

#include "mac/menus/LCocoaMenu.h"
#include "mac/windows/LMacWindow.h"
#include "mac/controls/LPaintControl.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/menus/PMenu.h"
#include "platform/menus/PMenuView.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

namespace {
constexpr double kLPopupScreenMargin = 10;
}

LPopupMenu::LPopupMenu() : m_menu(new PMenu) {}

LPopupMenu::LPopupMenu(PMenu* menu) : m_menu(menu ? menu : new PMenu)
{
    // A new PMenu already carries the reference the destructor releases; a given one needs its
    // own.
    if (menu)
        menu->Retain();
}

LPopupMenu::~LPopupMenu()
{
    m_menu->Release();
}

void LPopupMenu::PaintControlParentSet(LPaintControl* control)
{
    LCocoaMenuImpl::SetCurrentPopupMenuPaintControl(control);
}

LPaintControl* LPopupMenu::GetPaintControlParent()
{
    return LCocoaMenuImpl::CurrentPopupMenuPaintControl();
}

LMacWindow* LPopupMenu::GetCurrentPopupMenuWindow()
{
    return LCocoaMenuImpl::CurrentPopupMenuWindow();
}

// For a 1920 by 1080 screen at 0,0 and a 200 by 300 menu, (1800, 200) becomes (1710, 310): 2000
// passes the right limit of 1910, and -100 lies under the bottom limit of 10.
PPoint LPopupMenu::ClampToScreen(PPoint point, PSize menu, PRect screen)
{
    const double left = screen.origin.x, right = screen.origin.x + screen.size.width;
    const double bottom = screen.origin.y, top = screen.origin.y + screen.size.height;
    if (point.x < left + kLPopupScreenMargin)
        point.x = left + kLPopupScreenMargin;
    else if (point.x + menu.width >= right - kLPopupScreenMargin)
        point.x = right - kLPopupScreenMargin - menu.width;
    if (point.y - menu.height < bottom + kLPopupScreenMargin)
        point.y = bottom + kLPopupScreenMargin + menu.height;
    else if (point.y >= top - kLPopupScreenMargin)
        point.y = top - kLPopupScreenMargin;
    return point;
}

void LPopupMenu::ShowPopupMenu(LMacWindow& window, PView* view, PPoint point, bool screenCoordinates)
{
    // The routing holds one popup at a time.
    if (s_tracking)
        return;
    PView* root = window.GetRootView();
    PWindow* platform = root ? root->GetWindow() : nullptr;
    if (!platform)
        return;
    // Asked for while a right click ends in another window of the
    // application: the menu opens over that window.
    PEvent* const current = PApplication::Get().GetCurrentEvent();
    PWindow* const clicked = current && current->GetType() == PEventType::RightMouseUp ? current->GetWindow() : nullptr;
    if (clicked && clicked != platform && clicked->GetContentView()) {
        platform = clicked;
        view = clicked->GetContentView();
    } else if (!view) {
        view = root;
    }
    if (!view)
        return;
    // PopUp does not return until the menu closes, so these references keep the window and view
    // alive meanwhile.
    PRef<PWindow> hold;
    hold.Set(platform);
    PRef<PView> holdView;
    holdView.Set(view);
    // Held inside the screen; a point that needs no move stays as given.
    if (PScreen* screen = platform->GetScreen()) {
        PPoint onScreen = point;
        if (!screenCoordinates) {
            // A null target gives window coordinates; the empty rectangle then carries the point
            // to the screen.
            const PPoint inWindow = view->ConvertPointToView(point, nullptr);
            onScreen = platform->ConvertRectToScreen(PRectMake(inWindow.x, inWindow.y, 0, 0)).origin;
        }
        const PPoint held = ClampToScreen(onScreen, PMenuMeasureSize(m_menu), screen->GetFrame());
        if (held.x != onScreen.x || held.y != onScreen.y) {
            point = held;
            screenCoordinates = true;
        }
    }
    LPaintControl* const control = LCocoaMenuImpl::CurrentPopupMenuPaintControl();
    // A paint control takes the command ahead of the window, so the window is recorded only
    // without one.
    if (!control)
        LCocoaMenuImpl::SetCurrentPopupMenuWindow(&window);
    // A menu window showing another menu keeps its place.
    if (platform->GetLevel() != PWindowLevelPopUpMenu)
        platform->MakeKeyAndOrderFront();
    s_tracking = true;
    // Keeps the menu alive even if this LPopupMenu is destroyed while it is up.
    PRef<PMenu> holdMenu;
    holdMenu.Set(m_menu);
    const PMenuChoice choice = m_menu->PopUp(view, point, screenCoordinates);
    // Cleared before the command runs, so that the command can show a popup of its own.
    s_tracking = false;
    if (choice.IsChosen())
        LCocoaMenuImpl::HandleItemClick(choice.menu, (unsigned long)choice.index, false);
    // Comes after HandleItemClick, which still needs the window to send to.
    LCocoaMenuImpl::SetCurrentPopupMenuWindow(nullptr);
}
