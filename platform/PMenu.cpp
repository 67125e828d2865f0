/*
 * Keeps a list of titled items and a record of the last popup. PopUp shows nothing: it counts the
 * call and overwrites the record of the previous one.
 */
#include "platform/PMenu.h"

void PMenu::AddItem(const char* title, int tag)
{
    m_items.push_back(Item{title ? title : "", tag});
}

const char* PMenu::GetItemTitle(unsigned long index) const
{
    return index < m_items.size() ? m_items[index].title.c_str() : "";
}

int PMenu::GetItemTag(unsigned long index) const
{
    return index < m_items.size() ? m_items[index].tag : 0;
}

void PMenu::PopUp(PView* view, PPoint location, bool screenCoordinates)
{
    ++m_popUps;
    m_lastView = view;
    m_lastLocation = location;
    m_lastScreen = screenCoordinates;
}
