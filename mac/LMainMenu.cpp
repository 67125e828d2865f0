/*
 * Keeps the main menu's items disabled while modal runs last, through one static count that all
 * runs share.
 */
#include "mac/LMainMenu.h"

#include "platform/PMenu.h"

LMainMenu* LMainMenu::theMainMenu = nullptr;
unsigned LMainMenu::uRefCount = 0;

void LCocoaMenuImpl::EnableItems(PMenu* menu, bool enabled)
{
    if (!menu)
        return;
    for (unsigned long i = 0; i < menu->GetItemCount(); ++i)
        menu->SetItemEnabled(i, enabled);
}

LMainMenu::LMainMenu(PMenu* menu) : m_menu(menu)
{
    if (m_menu)
        m_menu->Retain();
}

LMainMenu::~LMainMenu()
{
    if (theMainMenu == this)
        theMainMenu = nullptr;
    if (m_menu)
        m_menu->Release();
}

void LMainMenu::DisableMenus()
{
    if (!theMainMenu)
        return;
    // Two nested runs take the count through 1, 2, 1, 0: only the first step disables and only the
    // last enables.
    if (++uRefCount == 1)
        LCocoaMenuImpl::EnableItems(theMainMenu->m_menu, false);
}

void LMainMenu::EnableMenus()
{
    // An unmatched call ends here; decrementing an unsigned 0 would wrap.
    if (!theMainMenu || uRefCount == 0)
        return;
    if (--uRefCount == 0)
        LCocoaMenuImpl::EnableItems(theMainMenu->m_menu, true);
}
