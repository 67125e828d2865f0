/*
 * Implements a pull-down list on a platform pop-up button whose menu starts with a title item,
 * tagged -1. The real entries follow and carry their index as their tag, so separators can lie
 * between them without counting. Methods that take an index find the entry by its tag, and
 * inserting or deleting renumbers the tags behind the change. Selecting moves the check mark and
 * copies the entry's title to the button. A choice by the user goes through HandleSelection to the
 * status bar and the window, while the menu delegate sends commands when the menu opens and
 * closes.
 */
#include <cstring>

#include "mac/controls/LControls.h"
#include "mac/drawing/LGuiImage.h"
#include "mac/windows/LKey.h"
#include "mac/windows/LMacWindow.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PTextLayout.h"

const char keyCmdPDLDropDown[] = "keyCmdPDLDropDown";
const char keyCmdPDLDropDownClosed[] = "keyCmdPDLDropDownClosed";

namespace {

constexpr double kLMenuFontSize = 13;

// The width in points of the first length bytes of the text. The font stays the caller's to
// release.
double LPullDownTextWidth(PFont* font, const char* text, uint64_t length)
{
    PTextLayout* layout = PTextLayoutCreate();
    PTextLayoutSetText(layout, text, length);
    PTextLayoutSetFont(layout, font);
    const double width = PTextLayoutGetUsedRect(layout).size.width;
    PTextLayoutRelease(layout);
    return width;
}

} // namespace

// The menu delegate.

void LCocoaPullDownListMenuDelegate::MenuWillOpen(PPopUpButton* button)
{
    // Held while open: a command sent from here may delete the item.
    if (m_selectedItem)
        m_selectedItem->Release();
    // Remembered so that MenuDidClose can tell whether the choice changed. An item left from an
    // opening without a close has been released just above.
    m_selectedItem = button->GetSelectedItem();
    if (m_selectedItem)
        m_selectedItem->Retain();
    LViewSendCommandWithKey(m_pdl, keyCmdPDLDropDown, m_window);
    m_menuOpen = true;
}

void LCocoaPullDownListMenuDelegate::MenuDidClose(PPopUpButton* button)
{
    m_menuOpen = false;
    PMenuItem* chosen = button->GetSelectedItem();
    // When the choice changed, the check mark moves from the old entry to the new one; with an
    // unchanged choice the marks are left alone.
    if (chosen != m_selectedItem) {
        if (m_selectedItem)
            m_selectedItem->SetState(PButtonStateOff);
        if (chosen)
            chosen->SetState(PButtonStateOn);
    }
    if (m_selectedItem)
        m_selectedItem->Release();
    m_selectedItem = nullptr;
    LViewSendCommandWithKey(m_pdl, keyCmdPDLDropDownClosed, m_window);
}

// The control.

LCocoaPullDownListImpl::LCocoaPullDownListImpl(PRect frame, LMacWindow* window)
    : PPopUpButton(frame, true), m_window(window)
{
    SetAutoenablesItems(false);
}

LCocoaPullDownListImpl::~LCocoaPullDownListImpl()
{
    // The button lets go of the delegate before the reference is released, so it is not left with
    // a pointer to a deleted object.
    SetMenuDelegate(nullptr);
    if (m_menuDelegate)
        m_menuDelegate->Release();
}

void LCocoaPullDownListImpl::SetID(int id)
{
    SetTag(id);
}

void LCocoaPullDownListImpl::SetPullDownMenuDelegate(LCocoaPullDownListMenuDelegate* delegate)
{
    // The new delegate is retained before the old one is released, so that setting the same
    // delegate again does not delete it.
    if (delegate)
        delegate->Retain();
    if (m_menuDelegate)
        m_menuDelegate->Release();
    m_menuDelegate = delegate;
    SetMenuDelegate(delegate);
}

PMenuItem* LCocoaPullDownListImpl::EntryWithIndex(int index) const
{
    if (index < 0)
        return nullptr;
    // Position 0 is the title item, so the search starts at 1. With title, A, separator, B the
    // tags are -1, 0, none, 1, and index 1 finds B at position 3. Negative indexes are refused
    // above, so tag -1 cannot match.
    for (long i = 1; i < GetNumberOfItems(); ++i) {
        PMenuItem* item = ItemAtIndex(i);
        if (!item->IsSeparatorItem() && item->GetTag() == index)
            return item;
    }
    return nullptr;
}

void LCocoaPullDownListImpl::Renumber(long fromPosition, int delta)
{
    // Takes a menu position, not an index. Separators and items with negative tags are left as
    // they are.
    for (long i = fromPosition; i < GetNumberOfItems(); ++i) {
        PMenuItem* item = ItemAtIndex(i);
        if (!item->IsSeparatorItem() && item->GetTag() >= 0)
            item->SetTag(item->GetTag() + delta);
    }
}

int LCocoaPullDownListImpl::AddItem(const char* text)
{
    if (!text || !*text)
        return -1;
    // The first entry also brings the title item into being, which the other methods expect at
    // position 0.
    if (GetNumberOfItems() == 0)
        AddMenuItem("")->SetTag(-1);
    // The selection is noted before the toolkit adds the item and set again afterwards, so that
    // adding does not change what is chosen.
    const int chosen = GetSelectedItem();
    PMenuItem* item = AddMenuItem(text);
    if (chosen >= 0)
        SelectAtIndex(chosen);
    // The count already includes the new entry, so its index is one less: the third entry gets tag
    // 2.
    const int n = GetItemCount();
    item->SetTag(n - 1);
    item->SetRepresentedData(0);
    return n - 1;
}

int LCocoaPullDownListImpl::AddItemWithData(const char* text, uint64_t data)
{
    const int index = AddItem(text);
    if (index >= 0)
        SetItemDataAtIndex(data, index);
    return index;
}

int LCocoaPullDownListImpl::AddItemWithImageWithData(const char* text, const LGuiImage* image, uint64_t data)
{
    const int index = AddItemWithData(text, data);
    if (index >= 0 && image)
        if (PMenuItem* item = EntryWithIndex(index))
            item->SetImage(image->GetImage());
    return index;
}

int LCocoaPullDownListImpl::AddItemWithFont(const char* text, const char* family)
{
    const int index = AddItem(text);
    if (index < 0)
        return -1;
    // Without a family, or when the font cannot be made, the entry is still added and keeps the
    // menu's usual font.
    PFont* font = family ? PFontCreateWithFamily(family, kLMenuFontSize, 0, false, 0) : nullptr;
    if (font) {
        if (PMenuItem* item = EntryWithIndex(index))
            item->SetTitleFont(font, 0);
        PFontRelease(font);
    }
    return index;
}

int LCocoaPullDownListImpl::InsertItemAtIndex(const char* text, int index)
{
    // An index that no entry has, negative or past the end, appends instead, and the index
    // returned is then the one AddItem gives.
    PMenuItem* at = EntryWithIndex(index);
    if (!at)
        return AddItem(text);
    if (!text || !*text)
        return -1;
    // The chosen entry itself stays chosen, under its new index.
    PMenuItem* chosen = GetSelectedItem() >= 0 ? PPopUpButton::GetSelectedItem() : nullptr;
    // With A and B tagged 0 and 1, inserting X at index 1 puts it at B's position 2 with tag 1;
    // renumbering from position 3 then turns B into 2.
    const long position = IndexOfItem(at);
    // Inserted directly: an entry of the same title stays where it is.
    PMenuItem* item = InsertMenuItem(text, position);
    item->SetTag(index);
    item->SetRepresentedData(0);
    Renumber(position + 1, 1);
    if (chosen)
        SelectAtIndex(chosen->GetTag());
    return index;
}

void LCocoaPullDownListImpl::AddItemSeparator()
{
    AddSeparatorItem();
}

void LCocoaPullDownListImpl::InsertItemSeparatorAtIndex(int index)
{
    PMenuItem* at = EntryWithIndex(index);
    if (!at)
        return;
    // The separator goes below the entry with this index. No tag changes, as separators have no
    // index.
    InsertSeparatorAtIndex(IndexOfItem(at) + 1);
}

void LCocoaPullDownListImpl::ClearSeparators()
{
    // Runs backwards, so that a removal does not shift items that are still to be checked.
    for (long i = GetNumberOfItems() - 1; i >= 0; --i)
        if (ItemAtIndex(i)->IsSeparatorItem())
            RemoveItemAtIndex(i);
}

void LCocoaPullDownListImpl::DeleteItemAtIndex(int index)
{
    PMenuItem* item = EntryWithIndex(index);
    if (!item)
        return;
    const long position = IndexOfItem(item);
    const int chosen = GetSelectedItem();
    RemoveItemAtIndex(position);
    // Only the title item can be left here, so there is nothing to renumber or select.
    if (GetNumberOfItems() < 2) {
        UpdateTitle();
        return;
    }
    if (index != chosen)
        SelectAtIndex(chosen);
    // Runs after the reselection above, which still needs the old tags. With A, B, C and C chosen,
    // deleting index 1 selects tag 2, which is C, and then renumbers C to 1. The items behind have
    // moved up, so position now holds the first of them.
    Renumber(position, -1);
    // When nothing is chosen any more, the entry before the deleted one is selected, or the new
    // first entry if index 0 was deleted.
    if (GetSelectedItem() < 0 && GetItemCount() > 0)
        SelectAtIndex(index > 0 ? index - 1 : 0);
    UpdateTitle();
}

void LCocoaPullDownListImpl::DeleteAllItems()
{
    RemoveAllItems();
    UpdateTitle();
}

int LCocoaPullDownListImpl::FindItem(const char* text) const
{
    if (!text)
        return -1;
    for (long i = 0; i < GetNumberOfItems(); ++i) {
        PMenuItem* item = ItemAtIndex(i);
        // The title item is skipped, since its text is not an entry. The first match wins when
        // titles repeat.
        if (!item->IsSeparatorItem() && item->GetTag() != -1 && strcmp(item->GetTitle(), text) == 0)
            return item->GetTag();
    }
    return -1;
}

int LCocoaPullDownListImpl::FindItemWithData(uint64_t data) const
{
    for (long i = 0; i < GetNumberOfItems(); ++i) {
        PMenuItem* item = ItemAtIndex(i);
        if (!item->IsSeparatorItem() && item->GetTag() != -1 && item->GetRepresentedData() == data)
            return item->GetTag();
    }
    return -1;
}

void LCocoaPullDownListImpl::SetItemDataAtIndex(uint64_t data, int index)
{
    if (PMenuItem* item = EntryWithIndex(index))
        item->SetRepresentedData(data);
}

uint64_t LCocoaPullDownListImpl::GetItemDataAtIndex(int index) const
{
    PMenuItem* item = EntryWithIndex(index);
    return item ? item->GetRepresentedData() : 0;
}

void LCocoaPullDownListImpl::SetItemKeyAtIndex(const LKey& key, int index)
{
    PMenuItem* item = EntryWithIndex(index);
    if (!item)
        return;
    char character[8] = {};
    // The character is lower case because shift is passed in the mask below; the platform would
    // read a capital letter as including shift.
    key.GetCharUTF8Lower(character);
    item->SetKeyEquivalent(character);
    const unsigned value = key.GetValue();
    uint64_t mask = 0;
    if (value & kLKeyCommand)
        mask |= PEventModifierFlagCommand;
    if (value & kLKeyShift)
        mask |= PEventModifierFlagShift;
    if (value & kLKeyOption)
        mask |= PEventModifierFlagOption;
    if (value & kLKeyControl)
        mask |= PEventModifierFlagControl;
    item->SetKeyEquivalentModifierMask(mask);
}

const char* LCocoaPullDownListImpl::GetItemTitleAtIndex(int index) const
{
    PMenuItem* item = EntryWithIndex(index);
    return item ? item->GetTitle() : "";
}

int LCocoaPullDownListImpl::GetItemCount() const
{
    int count = 0;
    for (long i = 1; i < GetNumberOfItems(); ++i)
        if (!ItemAtIndex(i)->IsSeparatorItem())
            ++count;
    return count;
}

int LCocoaPullDownListImpl::GetSelectedItem() const
{
    PMenuItem* item = PPopUpButton::GetSelectedItem();
    // The title item has tag -1, so its being selected looks the same to callers as no selection.
    return item ? item->GetTag() : -1;
}

void LCocoaPullDownListImpl::SelectAtIndex(int index)
{
    // The old mark is cleared before the selection moves, because afterwards the old item can no
    // longer be reached this way. An index without an entry clears the selection and empties the
    // title.
    if (PMenuItem* old = PPopUpButton::GetSelectedItem())
        old->SetState(PButtonStateOff);
    SelectItem(index == -1 ? nullptr : EntryWithIndex(index));
    UpdateTitle();
    if (PMenuItem* now = PPopUpButton::GetSelectedItem())
        now->SetState(PButtonStateOn);
}

void LCocoaPullDownListImpl::SelectWithTitle(const char* text)
{
    const int index = FindItem(text);
    // An unknown title selects the first entry rather than none.
    SelectAtIndex(index >= 0 ? index : 0);
}

void LCocoaPullDownListImpl::UpdateTitle()
{
    PMenuItem* item = PPopUpButton::GetSelectedItem();
    // A pull-down button does not show the chosen entry by itself, so the title has to be copied
    // after each change.
    SetTitle(item ? item->GetTitle() : "");
    SetNeedsDisplay(true);
}

LStringLongTemplate<char> LCocoaPullDownListImpl::GetSelectedItemTitle() const
{
    PMenuItem* item = PPopUpButton::GetSelectedItem();
    if (!item)
        return LStringLongTemplate<char>("");
    const char* title = item->GetTitle();
    // A frame 100 points wide leaves 70 for the text. When nothing is left, the title is returned
    // uncut.
    const double available = GetFrame().size.width - 30;
    PFont* font = PFontCreateSystemFont(kLMenuFontSize);
    uint64_t length = strlen(title);
    LStringLongTemplate<char> result(title);
    // An empty title has no width and does not get in here, so length is at least 1 at the first
    // decrement below.
    if (available > 0 && LPullDownTextWidth(font, title, length) > available) {
        LStringLongTemplate<char> candidate;
        do {
            // Back over one whole UTF-8 character.
            do
                --length;
            while (length > 0 && (static_cast<unsigned char>(title[length]) & 0xC0) == 0x80);
            candidate = LStringLongTemplate<char>(title, 0, length);
            // The dots are measured together with the text, so the result fits as a whole. If not
            // even one character fits, the dots alone remain.
            candidate.Append("...");
        } while (length > 0 && LPullDownTextWidth(font, candidate.GetString(), strlen(candidate.GetString())) >
                                   available);
        result = candidate;
    }
    PFontRelease(font);
    return result;
}

void LCocoaPullDownListImpl::EnableItemAtIndex(int index, bool enable)
{
    if (PMenuItem* item = EntryWithIndex(index))
        item->SetEnabled(enable);
}

void LCocoaPullDownListImpl::EnableAllItems(bool enable)
{
    for (long i = 0; i < GetNumberOfItems(); ++i)
        ItemAtIndex(i)->SetEnabled(enable);
}

bool LCocoaPullDownListImpl::IsItemAtIndexEnabled(int index) const
{
    PMenuItem* item = EntryWithIndex(index);
    return item && item->IsEnabled();
}

void LCocoaPullDownListImpl::HandleSelection()
{
    UpdateTitle();
    if (!m_window)
        return;
    // The status bar hears of the choice before the window does. The window gets a command only if
    // a positive one has been set, and without a window neither is told.
    if (PView* root = m_window->GetRootView())
        if (auto* bar = dynamic_cast<LPullDownListStatusTarget*>(root->GetAssociatedObject(kAssociatedStatusBarKey)))
            bar->EvPullDownListMenuItemSelected(this);
    if (m_selectionChangeCommand > 0)
        LViewSendCommandToWindow(this, m_selectionChangeCommand, m_window);
}

bool LCocoaPullDownListImpl::ResignFirstResponder()
{
    LViewSendCommandWithKey(this, keyCmdTextFocusLost, m_window);
    return PPopUpButton::ResignFirstResponder();
}

void LCocoaPullDownListImpl::DrawRect(PGC* gc, PRect dirty)
{
    const PRect visible = GetVisibleRect();
    // Written as negations so that a NaN size also counts as empty.
    if (!(visible.size.width > 0) || !(visible.size.height > 0))
        return;
    PPopUpButton::DrawRect(gc, dirty);
}

void LCocoaPullDownListImpl::MouseDown(PEvent* event)
{
    // Focus is taken from an edit control before the button handles the click, so the edit control
    // is finished before the menu opens.
    LViewLoseEditControlFocus(this);
    PPopUpButton::MouseDown(event);
}
