/*
 * Keeps an ordered list of menu items behind a button and lets the user choose one. A mouse press
 * goes to OpenMenu, which gets an index from the installed tracker or from TrackMenu, turns it
 * back into an item, updates the selection, tells the delegate and runs the action. Entries of the
 * shown menu carry their index in the list as the tag, which is how a choice finds its way back.
 * The selection is a bare pointer into the list, so removing an item has to clear it.
 */
#include "platform/controls/PPopUpButton.h"
#include "platform/controls/PPopUpButtonPrivate.h"

#include <algorithm>
#include <cstring>

#include "platform/windows/PBackend.h"
#include "platform/drawing/PFont.h"
#include "platform/core/PHookPrivate.h"
#include "platform/drawing/PImage.h"
#include "platform/menus/PMenuWindow.h"
#include "platform/windows/PWindow.h"

PMenuItem::~PMenuItem()
{
    if (m_image)
        PImageRelease(m_image);
    if (m_font)
        PFontRelease(m_font);
}

void PMenuItem::SetImage(PImage* image)
{
    // Retain before release: if the same image is set again and this item holds its last
    // reference, the other order would destroy it.
    if (image)
        PImageRetain(image);
    if (m_image)
        PImageRelease(m_image);
    m_image = image;
}

void PMenuItem::SetTitleFont(PFont* font, double baselineOffset)
{
    // Same order as in SetImage. A null font clears the old one, and the offset is stored either
    // way.
    if (font)
        PFontRetain(font);
    if (m_font)
        PFontRelease(m_font);
    m_font = font;
    m_baselineOffset = baselineOffset;
}

namespace {

PHook<long, PPopUpButton>& Tracker()
{
    // Built on first use, so a tracker can be installed while other statics are still being
    // initialised. There is one for the whole class, not one per button.
    static PHook<long, PPopUpButton> tracker;
    return tracker;
}

} // namespace

void PPopUpButton::SetMenuTracker(MenuTracker tracker, void* context)
{
    Tracker().Set(tracker, context);
}

void PPopUpButtonSetMenuTracker(std::function<long(PPopUpButton*)> tracker)
{
    Tracker().Set(std::move(tracker));
}

PPopUpButton::PPopUpButton(PRect frame, bool pullsDown) : PButton(frame), m_pullsDown(pullsDown)
{
    SetAlignment(0);
}

PPopUpButton::~PPopUpButton()
{
    RemoveAllItems();
}

PMenuItem* PPopUpButton::ItemAtIndex(long index) const
{
    // Negative indexes give null too; ItemWithTag and OpenMenu rely on this when they pass on a
    // -1.
    return index >= 0 && index < GetNumberOfItems() ? m_items[(size_t)index] : nullptr;
}

long PPopUpButton::IndexOfItem(const PMenuItem* item) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == item)
            return (long)i;
    return -1;
}

long PPopUpButton::IndexOfItemWithTag(int tag) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->GetTag() == tag)
            return (long)i;
    return -1;
}

PMenuItem* PPopUpButton::ItemWithTag(int tag) const
{
    return ItemAtIndex(IndexOfItemWithTag(tag));
}

PMenuItem* PPopUpButton::AddMenuItem(const char* title)
{
    m_items.push_back(new PMenuItem(title));
    SetNeedsDisplay(true);
    return m_items.back();
}

PMenuItem* PPopUpButton::AddSeparatorItem()
{
    m_items.push_back(new PMenuItem("", true));
    return m_items.back();
}

PMenuItem* PPopUpButton::InsertItemWithTitle(const char* title, long index)
{
    const char* t = title ? title : "";
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (!m_items[i]->IsSeparatorItem() && strcmp(m_items[i]->GetTitle(), t) == 0) {
            // Removing an earlier item moves the target down by one. With A, B, C, inserting "A"
            // at 2 removes index 0, lowers the target to 1 and gives B, A, C, still just before C.
            if ((long)i < index)
                --index;
            RemoveItemAtIndex((long)i);
            break;
        }
    }
    return InsertMenuItem(t, index);
}

PMenuItem* PPopUpButton::InsertMenuItem(const char* title, long index)
{
    // With three items, -1 becomes 0 and 9 becomes 3, which appends.
    index = std::clamp(index, 0L, GetNumberOfItems());
    auto* item = new PMenuItem(title);
    m_items.insert(m_items.begin() + index, item);
    SetNeedsDisplay(true);
    return item;
}

PMenuItem* PPopUpButton::InsertSeparatorAtIndex(long index)
{
    index = std::clamp(index, 0L, GetNumberOfItems());
    auto* item = new PMenuItem("", true);
    m_items.insert(m_items.begin() + index, item);
    return item;
}

void PPopUpButton::RemoveItemAtIndex(long index)
{
    PMenuItem* item = ItemAtIndex(index);
    if (!item)
        return;
    // The selection holds no reference of its own, so it must go before the item is released.
    if (m_selected == item)
        m_selected = nullptr;
    m_items.erase(m_items.begin() + index);
    item->Release();
    SetNeedsDisplay(true);
}

void PPopUpButton::RemoveAllItems()
{
    m_selected = nullptr;
    for (PMenuItem* item : m_items)
        item->Release();
    m_items.clear();
}

void PPopUpButton::SelectItem(PMenuItem* item)
{
    // The lookup compares pointers only. Null is not found and so clears the selection.
    m_selected = IndexOfItem(item) >= 0 ? item : nullptr;
    SetNeedsDisplay(true);
}

void PPopUpButton::OpenMenu()
{
    // A delegate or tracker that opens the menu again while it is open gets no second one.
    if (m_menuOpen)
        return;
    Retain(); // the delegate or the action may remove the button
    m_menuOpen = true;
    if (m_delegate)
        m_delegate->MenuWillOpen(this);
    long chosen = Tracker().IsSet() ? Tracker().Call(this, -1) : TrackMenu();
    PMenuItem* item = ItemAtIndex(chosen);
    // A pull-down menu shows its first item as the button, not in the menu.
    const bool pick = item && !(m_pullsDown && chosen == 0) && !item->IsSeparatorItem() && item->IsEnabled();
    if (pick)
        m_selected = item;
    // The selection is already set here, so MenuDidClose sees the new one and finds the menu
    // marked closed.
    m_menuOpen = false;
    if (m_delegate)
        m_delegate->MenuDidClose(this);
    // The delegate may have removed the item in MenuDidClose. The search compares the pointer
    // without reading the item, so a released one does no harm, and then no action is sent.
    if (pick && IndexOfItem(item) >= 0)
        Action();
    SetNeedsDisplay(true);
    Release();
}

PMenu* PPopUpButton::CreateShownMenu() const
{
    auto* menu = new PMenu;
    // Without pull-down nothing is skipped, so menu positions equal item indexes; TrackMenu needs
    // that to highlight the selection.
    for (size_t i = m_pullsDown ? 1 : 0; i < m_items.size(); ++i) {
        const PMenuItem* item = m_items[i];
        // The position in the new menu, which can differ from i: in a pull-down, item 1 lands at
        // position 0 but keeps 1 as its tag.
        const unsigned long at = menu->GetItemCount();
        if (item->IsSeparatorItem()) {
            menu->AddSeparatorItem();
            continue;
        }
        menu->AddItem(item->GetTitle(), (int)i);
        menu->SetItemEnabled(at, item->IsEnabled());
        menu->SetItemState(at, item->GetState());
        menu->SetItemKeyEquivalent(at, item->GetKeyEquivalent(), item->GetKeyEquivalentModifierMask());
        menu->SetItemFont(at, item->GetTitleFont());
        menu->SetItemImage(at, item->GetImage());
    }
    return menu;
}

long PPopUpButton::TrackMenu()
{
    PWindow* window = GetWindow();
    if (!window || !PBackendHasCapability(window->GetBackend(), PCapability::Display))
        return -1;
    PRef<PMenu> menu = PRef<PMenu>::Adopt(CreateShownMenu());
    // Below the button and at least as wide; above it when there is no
    // room below.
    const PRect inWindow = ConvertRectToView(GetBounds(), nullptr);
    const PRect r = window->ConvertRectToScreen(inWindow);
    PMenuSession session(menu.Get(), window->GetBackend());
    if (!session.Open(PPointMake(r.origin.x, r.origin.y), r.origin.x + r.size.width, r.origin.y + r.size.height,
                      r.size.width))
        return -1;
    // A pop-up list starts at its selected item.
    if (!m_pullsDown && m_selected)
        session.GetView(0)->SetHighlightedItem(IndexOfItem(m_selected));
    const PMenuChoice choice = session.Run();
    // The tag is the index given in CreateShownMenu, so it needs no correction for the skipped
    // title entry.
    return choice.IsChosen() ? choice.tag : -1;
}

void PPopUpButton::MouseDown(PEvent*)
{
    if (IsEnabled())
        OpenMenu();
}

void PPopUpButton::DrawRect(PGC* gc, PRect)
{
    const PRect b = GetBounds();
    // Written as negated comparisons so that a NaN size also ends the drawing.
    if (!(b.size.width > 0) || !(b.size.height > 0))
        return;
    DrawBezel(gc, b);
    // The title left, a down arrow in the room at the right.
    const double arrow = 16;
    PFont* font = GetButtonFont();
    const double lineHeight = font ? PFontGetLineHeight(font) : 16;
    // For a button 100 wide the title gets 100 - 8 - 16 - 4 = 72, from 8 to 80, and the arrow is
    // centred at 88. Narrow buttons get a title width of 0, not a negative one.
    PRect title = PRectMake(b.origin.x + 8, b.origin.y + (b.size.height - lineHeight) / 2,
                            std::max(0.0, b.size.width - 8 - arrow - 4), lineHeight);
    DrawTitle(gc, title);
    const PColor c = IsEnabled() ? PColorControlText() : PColorDisabledControlText();
    const double cx = b.origin.x + b.size.width - 4 - arrow / 2;
    const double cy = b.origin.y + b.size.height / 2;
    PGCSetFillColor(gc, c.red, c.green, c.blue, c.alpha);
    PGCBeginPath(gc);
    PGCMoveToPoint(gc, cx - 4, cy - 2);
    PGCAddLineToPoint(gc, cx + 4, cy - 2);
    PGCAddLineToPoint(gc, cx, cy + 3);
    PGCClosePath(gc);
    PGCFillPath(gc);
}
