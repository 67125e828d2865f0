/*
 * Stores a menu as a vector of items addressed by index and runs it as a popup. Getters past the
 * end give an empty, zero, false or null value and setters there change nothing, while inserts
 * past the end append. Each item owns one reference to its submenu, font and image, which must be
 * given back by hand when the item goes, and a submenu points back to its parent without owning
 * it. PopUp records the request first, then lets an installed tracker choose, and only without one
 * opens a session on a display.
 */
#include "platform/menus/PMenu.h"
#include "platform/menus/PMenuPrivate.h"

#include "platform/windows/PBackend.h"
#include "platform/drawing/PFont.h"
#include "platform/core/PHookPrivate.h"
#include "platform/drawing/PImage.h"
#include "platform/menus/PMenuWindow.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

namespace {

// Both setters write this one hook, built on first use and shared by all menus, so the setter that
// ran last decides what PopUp calls.
PHook<PMenuChoice, PMenu>& Tracker()
{
    static PHook<PMenuChoice, PMenu> tracker;
    return tracker;
}

} // namespace

void PMenu::SetPopUpTracker(PopUpTracker tracker, void* context)
{
    Tracker().Set(tracker, context);
}

void PMenuSetPopUpTracker(std::function<PMenuChoice(PMenu*)> tracker)
{
    Tracker().Set(std::move(tracker));
}

PMenu::~PMenu()
{
    RemoveAllItems();
}

void PMenu::AddItem(const char* title, int tag)
{
    Item item;
    // A std::string cannot be built from a null pointer, so a null title is stored as an empty
    // one.
    item.title = title ? title : "";
    item.tag = tag;
    m_items.push_back(std::move(item));
}

void PMenu::AddSeparatorItem()
{
    Item item;
    item.separator = true;
    m_items.push_back(std::move(item));
}

void PMenu::RemoveAllItems()
{
    // An Item holds plain pointers and has no destructor of its own, so clearing the vector first
    // would lose these references.
    for (Item& item : m_items) {
        if (item.submenu) {
            // The same submenu may since have been attached to an item of another menu, which
            // moved its back pointer there; that link must survive.
            if (item.submenu->m_supermenu == this)
                item.submenu->m_supermenu = nullptr;
            item.submenu->Release();
        }
        if (item.font)
            PFontRelease(item.font);
        if (item.image)
            PImageRelease(item.image);
    }
    m_items.clear();
}

const char* PMenu::GetItemTitle(unsigned long index) const
{
    // The pointer leads into the stored item, so it holds only until that title or the list of
    // items changes.
    return index < m_items.size() ? m_items[index].title.c_str() : "";
}

int PMenu::GetItemTag(unsigned long index) const
{
    return index < m_items.size() ? m_items[index].tag : 0;
}

bool PMenu::IsItemEnabled(unsigned long index) const
{
    return index < m_items.size() && m_items[index].enabled;
}

void PMenu::SetItemEnabled(unsigned long index, bool enabled)
{
    if (index < m_items.size())
        m_items[index].enabled = enabled;
}

bool PMenu::IsSeparatorItem(unsigned long index) const
{
    return index < m_items.size() && m_items[index].separator;
}

int PMenu::GetItemState(unsigned long index) const
{
    return index < m_items.size() ? m_items[index].state : 0;
}

void PMenu::SetItemState(unsigned long index, int state)
{
    if (index < m_items.size())
        m_items[index].state = state;
}

const char* PMenu::GetItemKeyEquivalent(unsigned long index) const
{
    return index < m_items.size() ? m_items[index].key.c_str() : "";
}

uint64_t PMenu::GetItemKeyEquivalentModifierMask(unsigned long index) const
{
    return index < m_items.size() ? m_items[index].modifiers : 0;
}

void PMenu::SetItemKeyEquivalent(unsigned long index, const char* key, uint64_t modifierMask)
{
    if (index >= m_items.size())
        return;
    m_items[index].key = key ? key : "";
    m_items[index].modifiers = modifierMask;
}

PMenu* PMenu::GetItemSubmenu(unsigned long index) const
{
    return index < m_items.size() ? m_items[index].submenu : nullptr;
}

// Searches depth first, counting the menu itself as contained. The recursion ends because
// SetItemSubmenu refuses any link that would close a loop.
bool PMenu::Contains(const PMenu* menu) const
{
    if (menu == this)
        return true;
    for (const Item& item : m_items)
        if (item.submenu && item.submenu->Contains(menu))
            return true;
    return false;
}

bool PMenu::SetItemSubmenu(unsigned long index, PMenu* submenu)
{
    if (index >= m_items.size() || m_items[index].separator)
        return false;
    // A cycle would open submenus without end.
    if (submenu && submenu->Contains(this))
        return false;
    // The new submenu is retained before the old one is released: when both are the same object
    // and the item holds its last reference, the other order would destroy it.
    if (submenu) {
        submenu->Retain();
        submenu->m_supermenu = this;
    }
    if (PMenu* old = m_items[index].submenu) {
        // Setting the same submenu again must keep the back pointer written just above, hence the
        // second test.
        if (old->m_supermenu == this && old != submenu)
            old->m_supermenu = nullptr;
        old->Release();
    }
    m_items[index].submenu = submenu;
    return true;
}

PFont* PMenu::GetItemFont(unsigned long index) const
{
    return index < m_items.size() ? m_items[index].font : nullptr;
}

void PMenu::SetItemFont(unsigned long index, PFont* font)
{
    if (index >= m_items.size())
        return;
    // Retaining first keeps the font alive when the item is given the font it already has.
    if (font)
        PFontRetain(font);
    if (m_items[index].font)
        PFontRelease(m_items[index].font);
    m_items[index].font = font;
}

PImage* PMenu::GetItemImage(unsigned long index) const
{
    return index < m_items.size() ? m_items[index].image : nullptr;
}

void PMenu::SetItemImage(unsigned long index, PImage* image)
{
    if (index >= m_items.size())
        return;
    if (image)
        PImageRetain(image);
    if (m_items[index].image)
        PImageRelease(m_items[index].image);
    m_items[index].image = image;
}

double PMenu::GetWidth() const
{
    // The items are measured anew on each call, so the width follows changes to them. With a set
    // width of 200 and items needing 144 the result is 200.
    const double needed = PMenuMeasureSize(this).width;
    return needed > m_width ? needed : m_width;
}

PMenuChoice PMenu::PopUp(PView* view, PPoint location, bool screenCoordinates)
{
    // Recorded before any return below, so the count and the last location are kept even when
    // nothing can be shown.
    ++m_popUps;
    m_lastView = view;
    m_lastLocation = location;
    m_lastScreen = screenCoordinates;
    // Code run while the menu is up may drop the caller's reference, so one is held until PopUp
    // returns.
    PRef<PMenu> hold;
    hold.Set(this);
    // Asked before the backend is looked at, so a tracker works without a display. Its answer is
    // checked against this menu before it is passed on.
    if (Tracker().IsSet())
        return PMenuValidateChoice(this, Tracker().Call(this, PMenuChoice{}));
    PWindow* window = view ? view->GetWindow() : nullptr;
    PBackend* backend = window ? window->GetBackend() : PBackendGetCurrent();
    if (!PBackendHasCapability(backend, PCapability::Display))
        return PMenuChoice{};
    PPoint at = location;
    // View coordinates can be turned into screen points only through a window. Past the check
    // below the view cannot be null either, because the window was reached through it.
    if (!screenCoordinates) {
        if (!window)
            return PMenuChoice{};
        const PPoint inWindow = view->ConvertPointToView(location, nullptr);
        at = window->ConvertRectToScreen(PRectMake(inWindow.x, inWindow.y, 0, 0)).origin;
    }
    PMenuSession session(this, backend);
    if (!session.Open(at, at.x, at.y, 0))
        return PMenuChoice{};
    return session.Run();
}

// Inserts a default item and returns it for the caller to fill. An index past the end is clamped:
// 9 in a menu of 3 items becomes 3, which appends. The reference holds only until the vector
// changes again.
PMenu::Item& PMenu::MakeItem(unsigned long index)
{
    if (index > m_items.size())
        index = (unsigned long)m_items.size();
    return *m_items.insert(m_items.begin() + (long)index, Item{});
}

void PMenu::InsertItem(unsigned long index, const char* title, int tag)
{
    Item& item = MakeItem(index);
    item.title = title ? title : "";
    item.tag = tag;
}

void PMenu::InsertSeparatorItem(unsigned long index, int tag)
{
    Item& item = MakeItem(index);
    item.separator = true;
    item.tag = tag;
}

void PMenu::RemoveItem(unsigned long index)
{
    if (index >= m_items.size())
        return;
    // The item leaves the list before its references are released, so anything that runs on
    // release already sees the shortened menu.
    Item item = std::move(m_items[index]);
    m_items.erase(m_items.begin() + (long)index);
    if (item.submenu) {
        if (item.submenu->m_supermenu == this)
            item.submenu->m_supermenu = nullptr;
        item.submenu->Release();
    }
    if (item.font)
        PFontRelease(item.font);
    if (item.image)
        PImageRelease(item.image);
}

void PMenu::SetItemTitle(unsigned long index, const char* title)
{
    if (index < m_items.size())
        m_items[index].title = title ? title : "";
}

void PMenu::SetItemTag(unsigned long index, int tag)
{
    if (index < m_items.size())
        m_items[index].tag = tag;
}

bool PMenu::IsItemHidden(unsigned long index) const
{
    return index < m_items.size() && m_items[index].hidden;
}

void PMenu::SetItemHidden(unsigned long index, bool hidden)
{
    if (index < m_items.size())
        m_items[index].hidden = hidden;
}

const char* PMenu::GetItemToolTip(unsigned long index) const
{
    return index < m_items.size() ? m_items[index].toolTip.c_str() : "";
}

void PMenu::SetItemToolTip(unsigned long index, const char* text)
{
    if (index < m_items.size())
        m_items[index].toolTip = text ? text : "";
}

// Items are copied one by one, and submenus recursively. The popup record and the supermenu are
// left at their defaults; a copied submenu gets its supermenu when it is attached below.
PMenu* PMenu::Copy() const
{
    PMenu* copy = new PMenu;
    copy->m_title = m_title;
    copy->m_width = m_width;
    copy->m_ownerData = m_ownerData;
    for (const Item& item : m_items) {
        Item dup = item;
        // The plain copy still points at the original's submenu without a reference for it. Left
        // in place, SetItemSubmenu would release it as the old one.
        dup.submenu = nullptr;
        if (dup.font)
            PFontRetain(dup.font);
        if (dup.image)
            PImageRetain(dup.image);
        copy->m_items.push_back(std::move(dup));
        if (item.submenu) {
            PMenu* sub = item.submenu->Copy();
            copy->SetItemSubmenu(copy->m_items.size() - 1, sub);
            // SetItemSubmenu took its own reference, so the one Copy returned is given up and the
            // item is left as the owner.
            sub->Release();
        }
    }
    return copy;
}
