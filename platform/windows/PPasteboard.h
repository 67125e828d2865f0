#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/PObject.h"

// A pasteboard: items, each with flavours of named types and their bytes,
// and a change count that moves on whenever the pasteboard is emptied, so
// that a watcher can tell new content from the content it saw last.
//
// This is the memory backend: the content lives in the object and goes
// with it; a toolkit's pasteboard overrides the virtual calls. Types match by their exact name. Every call tolerates a null
// pasteboard (the free functions below) and gives its empty result.
class PPasteboard : public PObject {
public:
    // Item identifiers are the caller's; 0 names no item.
    using ItemID = uintptr_t;
    // The most bytes one flavour may hold; more is refused whole.
    static constexpr size_t kMaxFlavorLength = size_t{1} << 30;

    explicit PPasteboard(const char* name);

    const char* GetName() const { return m_name.c_str(); }

    // Takes every item away; the change count moves on.
    virtual void Clear();
    // Puts a flavour of the type on the item, which is made behind the
    // others when it is new. False, with nothing changed, for item 0, an
    // empty or missing type, a type the item already has, data missing
    // for a length, or a length over kMaxFlavorLength.
    virtual bool PutItemFlavor(ItemID item, const char* type, const void* data, size_t length);

    virtual size_t GetItemCount() const { return m_items.size(); }
    // The item at a 1-based index; 0 past the end.
    virtual ItemID GetItemIdentifier(size_t index) const;
    // The flavours of the item in the order they were put; 0 for an
    // unknown item.
    virtual size_t GetItemFlavorCount(ItemID item) const;
    // The type of the item's flavour at a 0-based index; null past the end.
    // Valid until the pasteboard changes.
    virtual const char* GetItemFlavorType(ItemID item, size_t index) const;
    // The bytes of the item's flavour of the type; null (length 0) when the
    // item has none. Valid until the pasteboard changes.
    virtual const unsigned char* GetItemFlavorData(ItemID item, const char* type, size_t* length) const;
    // The first item, from index 1 on, that has a flavour of the type; 0
    // when none has.
    virtual ItemID FindItemWithFlavor(const char* type) const;

    virtual uint64_t GetChangeCount() const { return m_changeCount; }

    // Brings the content up to date with the system's copy of it (a
    // toolkit pasteboard reads the owner's offer here); the memory one has
    // nothing to fetch.
    virtual void Synchronize() {}
    // Where the source of a drag is to write the files it promised: an
    // existing folder. False for a missing or empty path.
    virtual bool SetPasteLocation(const char* folder);
    // The empty text before one was set.
    const char* GetPasteLocation() const { return m_pasteLocation.c_str(); }

protected:
    ~PPasteboard() override = default;

private:
    struct Flavor {
        std::string type;
        std::vector<unsigned char> data;
    };
    struct Item {
        ItemID id = 0;
        std::vector<Flavor> flavors;
    };
    const Item* FindItem(ItemID item) const;

    std::string m_name;
    std::vector<Item> m_items;
    uint64_t m_changeCount = 0;
    std::string m_pasteLocation;
};

// The calls the layers above use; a null pasteboard holds nothing.
void PPasteboardClear(PPasteboard* pasteboard);
bool PPasteboardPutItemFlavor(PPasteboard* pasteboard, PPasteboard::ItemID item, const char* type, const void* data,
                              size_t length);
size_t PPasteboardGetItemCount(const PPasteboard* pasteboard);
// Whether some item has a flavour of the type.
bool PPasteboardHasFlavor(const PPasteboard* pasteboard, const char* type);
// The bytes of the first flavour of the type, items searched from index 1
// on; null (length 0) when there is none.
const unsigned char* PPasteboardGetFlavorData(const PPasteboard* pasteboard, const char* type, size_t* length);
uint64_t PPasteboardGetChangeCount(const PPasteboard* pasteboard);
