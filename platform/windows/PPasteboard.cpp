/*
 * Keeps a pasteboard as a list of items, each with an id and typed byte strings, behind functions
 * that accept a null pasteboard. Data goes in flavour by flavour and comes out by item and type,
 * or by type alone from the first item that has it. Item id 0 means no item, which lets a failed
 * lookup pass straight into the next call. Clearing moves the change count on; putting a flavour
 * leaves it alone.
 */
#include "platform/windows/PPasteboard.h"

#include <sys/stat.h>

#include <utility>

PPasteboard::PPasteboard(const char* name) : m_name(name ? name : "") {}

// The folder must exist at the time of the call; a refused one leaves the earlier location in
// place.
bool PPasteboard::SetPasteLocation(const char* folder)
{
    if (!folder || !*folder)
        return false;
    struct stat st;
    if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    m_pasteLocation = folder;
    return true;
}

void PPasteboard::Clear()
{
    m_items.clear();
    ++m_changeCount;
}

const PPasteboard::Item* PPasteboard::FindItem(ItemID item) const
{
    if (item == 0)
        return nullptr;
    for (const Item& i : m_items)
        if (i.id == item)
            return &i;
    return nullptr;
}

// The checks come before an item is made, so a refusal changes nothing. A type the item already
// has is refused, not replaced; null data is accepted with length 0.
bool PPasteboard::PutItemFlavor(ItemID item, const char* type, const void* data, size_t length)
{
    if (item == 0 || !type || !*type || (length && !data) || length > kMaxFlavorLength)
        return false;
    Item* target = const_cast<Item*>(FindItem(item));
    if (target)
        for (const Flavor& f : target->flavors)
            if (f.type == type)
                return false;
    Flavor flavor;
    flavor.type = type;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    flavor.data.assign(bytes, bytes + length);
    if (!target) {
        Item made;
        made.id = item;
        made.flavors.push_back(std::move(flavor));
        m_items.push_back(std::move(made));
    } else {
        target->flavors.push_back(std::move(flavor));
    }
    return true;
}

// Positions count from 1 here, while flavour indices count from 0: index 1 gives the first item,
// and 0 or one past the end gives 0.
PPasteboard::ItemID PPasteboard::GetItemIdentifier(size_t index) const
{
    return index >= 1 && index <= m_items.size() ? m_items[index - 1].id : 0;
}

size_t PPasteboard::GetItemFlavorCount(ItemID item) const
{
    const Item* i = FindItem(item);
    return i ? i->flavors.size() : 0;
}

const char* PPasteboard::GetItemFlavorType(ItemID item, size_t index) const
{
    const Item* i = FindItem(item);
    return i && index < i->flavors.size() ? i->flavors[index].type.c_str() : nullptr;
}

// The bytes stay the pasteboard's, so the pointer must not be used after Clear. Null means the
// flavour is missing; an empty one gives a pointer and length 0.
const unsigned char* PPasteboard::GetItemFlavorData(ItemID item, const char* type, size_t* length) const
{
    if (length)
        *length = 0;
    const Item* i = FindItem(item);
    if (!i || !type)
        return nullptr;
    for (const Flavor& f : i->flavors) {
        if (f.type != type)
            continue;
        if (length)
            *length = f.data.size();
        // An empty flavour is still there: a pointer to no bytes.
        static const unsigned char kNoBytes = 0;
        return f.data.empty() ? &kNoBytes : f.data.data();
    }
    return nullptr;
}

PPasteboard::ItemID PPasteboard::FindItemWithFlavor(const char* type) const
{
    if (!type || !*type)
        return 0;
    for (const Item& i : m_items)
        for (const Flavor& f : i.flavors)
            if (f.type == type)
                return i.id;
    return 0;
}

void PPasteboardClear(PPasteboard* pasteboard)
{
    if (pasteboard)
        pasteboard->Clear();
}

bool PPasteboardPutItemFlavor(PPasteboard* pasteboard, PPasteboard::ItemID item, const char* type, const void* data,
                              size_t length)
{
    return pasteboard && pasteboard->PutItemFlavor(item, type, data, length);
}

size_t PPasteboardGetItemCount(const PPasteboard* pasteboard) { return pasteboard ? pasteboard->GetItemCount() : 0; }

bool PPasteboardHasFlavor(const PPasteboard* pasteboard, const char* type)
{
    return pasteboard && pasteboard->FindItemWithFlavor(type) != 0;
}

const unsigned char* PPasteboardGetFlavorData(const PPasteboard* pasteboard, const char* type, size_t* length)
{
    if (length)
        *length = 0;
    if (!pasteboard)
        return nullptr;
    // With no matching item the lookup gives id 0, for which GetItemFlavorData returns null and
    // leaves the length at 0.
    return pasteboard->GetItemFlavorData(pasteboard->FindItemWithFlavor(type), type, length);
}

uint64_t PPasteboardGetChangeCount(const PPasteboard* pasteboard)
{
    return pasteboard ? pasteboard->GetChangeCount() : 0;
}
