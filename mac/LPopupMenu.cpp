#include "mac/LPopupMenu.h"

#include "platform/PMenu.h"

LPopupMenu::LPopupMenu() : m_menu(new PMenu) {}

LPopupMenu::~LPopupMenu()
{
    m_menu->Release();
}

void LPopupMenu::ShowPopupMenu(LMacWindow& window, PView* view, PPoint point, bool screenCoordinates)
{
    m_menu->PopUp(view, point, screenCoordinates);
}
