#include "mac/LPopupMenu.h"

#include "mac/LMacWindow.h"
#include "mac/LPaintControl.h"
#include "platform/PApplication.h"
#include "platform/PMenu.h"
#include "platform/PRunLoop.h"
#include "platform/PView.h"
#include "platform/PWindow.h"

LPopupMenu::LPopupMenu() : m_menu(new PMenu) {}

LPopupMenu::~LPopupMenu()
{
    m_menu->Release();
}

void LPopupMenu::ShowPopupMenu(LMacWindow& window, PView* view, PPoint point, bool screenCoordinates)
{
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
    PRef<PWindow> hold;
    hold.Set(platform);
    LPaintControl* const control = s_paintControlParent;
    if (!control)
        s_currentWindow = &window;
    // A menu window showing another menu keeps its place.
    if (platform->GetLevel() != PWindowLevelPopUpMenu)
        platform->MakeKeyAndOrderFront();
    const PMenuChoice choice = m_menu->PopUp(view, point, screenCoordinates);
    // Items without a command of their own carry -1 and send nothing.
    if (choice.IsChosen() && choice.tag != -1) {
        if (control) {
            control->PaintControlCommand(choice.tag, 0);
        } else if (s_currentWindow) {
            LMacWindow::DeliverCommand(s_currentWindow, choice.tag, 0);
            s_currentWindow->EnableControls();
        }
    }
    s_currentWindow = nullptr;
}
