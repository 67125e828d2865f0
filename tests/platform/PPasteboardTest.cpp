/*
 * Exercises the pasteboard as a list of items, each holding typed byte blocks in the order they
 * were put. Data goes in under an item identifier and a type name and comes back with its exact
 * length. Clearing empties the list and raises the change count, while putting leaves that count
 * alone. The last test goes through the free functions, which accept a null pasteboard, and
 * through null backends, which hand out a pasteboard the caller doesn't release.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows/PBackend.h"
#include "platform/windows/PPasteboard.h"

namespace {

PRef<PPasteboard> Make() { return PRef<PPasteboard>::Adopt(new PPasteboard("clipboard")); }

std::string Data(const PPasteboard* p, PPasteboard::ItemID item, const char* type)
{
    size_t length = 99;
    const unsigned char* bytes = p->GetItemFlavorData(item, type, &length);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), length) : "<none>";
}

TEST(PPasteboard, ItemsKeepTheirFlavorsInOrderAndClearEmptiesThem)
{
    PRef<PPasteboard> p = Make();
    EXPECT_STREQ(p->GetName(), "clipboard");
    EXPECT_EQ(p->GetChangeCount(), 0u);
    p->Clear();
    EXPECT_EQ(p->GetChangeCount(), 1u);

    // Three flavours on one item, as a text copy puts them; one more on a
    // second item.
    ASSERT_TRUE(p->PutItemFlavor(1, "public.utf8-plain-text", "abc", 4));
    // Three two-byte units and a two-byte terminator make 8 bytes. The length has to be given, as
    // a string function would stop at the first zero byte.
    ASSERT_TRUE(p->PutItemFlavor(1, "public.utf16-plain-text", "a\0b\0c\0\0\0", 8));
    ASSERT_TRUE(p->PutItemFlavor(1, "DuvezizClipboardStaffData", "abc", 4));
    ASSERT_TRUE(p->PutItemFlavor(2, "DuvezizClipboardData", "\x01\x00\xFF", 3));
    EXPECT_EQ(p->GetItemCount(), 2u);
    // Positions count from 1. Out of range gives 0, which can't be mistaken for an item because
    // putting on item 0 is refused. Flavours within an item count from 0 instead.
    EXPECT_EQ(p->GetItemIdentifier(1), 1u);
    EXPECT_EQ(p->GetItemIdentifier(2), 2u);
    EXPECT_EQ(p->GetItemIdentifier(0), 0u);
    EXPECT_EQ(p->GetItemIdentifier(3), 0u);
    ASSERT_EQ(p->GetItemFlavorCount(1), 3u);
    EXPECT_STREQ(p->GetItemFlavorType(1, 0), "public.utf8-plain-text");
    EXPECT_STREQ(p->GetItemFlavorType(1, 2), "DuvezizClipboardStaffData");
    EXPECT_EQ(p->GetItemFlavorType(1, 3), nullptr);
    EXPECT_EQ(Data(p.Get(), 1, "public.utf16-plain-text"), std::string("a\0b\0c\0\0\0", 8));
    EXPECT_EQ(Data(p.Get(), 1, "DuvezizClipboardData"), "<none>");

    // A type is found on whichever item holds it, searched from item 1.
    EXPECT_EQ(p->FindItemWithFlavor("DuvezizClipboardData"), 2u);
    size_t length = 0;
    const unsigned char* bytes = PPasteboardGetFlavorData(p.Get(), "DuvezizClipboardData", &length);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), length), std::string("\x01\x00\xFF", 3));
    EXPECT_TRUE(PPasteboardHasFlavor(p.Get(), "public.utf8-plain-text"));
    EXPECT_FALSE(PPasteboardHasFlavor(p.Get(), "public.utf8"));  // exact names only

    PPasteboardClear(p.Get());
    EXPECT_EQ(p->GetChangeCount(), 2u);
    EXPECT_EQ(p->GetItemCount(), 0u);
    EXPECT_FALSE(PPasteboardHasFlavor(p.Get(), "DuvezizClipboardData"));
    EXPECT_EQ(p->GetItemFlavorCount(1), 0u);
}

TEST(PPasteboard, RefusesWhatItCannotHoldAndChangesNothing)
{
    PRef<PPasteboard> p = Make();
    ASSERT_TRUE(p->PutItemFlavor(1, "T", "x", 1));
    // Each row breaks one rule and is otherwise acceptable, so a refusal points to that rule. The
    // loop then checks that the first flavour is still the only one and unchanged.
    const struct {
        const char* name;
        PPasteboard::ItemID item;
        const char* type;
        const void* data;
        size_t length;
    } rows[] = {
        {"item 0", 0, "U", "y", 1},
        {"no type", 1, nullptr, "y", 1},
        {"empty type", 1, "", "y", 1},
        {"a type the item has", 1, "T", "y", 1},
        {"a length without data", 1, "U", nullptr, 4},
        {"an absurd length", 1, "U", "y", PPasteboard::kMaxFlavorLength + 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(p->PutItemFlavor(row.item, row.type, row.data, row.length));
        EXPECT_EQ(p->GetItemCount(), 1u);
        EXPECT_EQ(p->GetItemFlavorCount(1), 1u);
        EXPECT_EQ(Data(p.Get(), 1, "T"), "x");
    }
    // An empty flavour is there, with no bytes.
    ASSERT_TRUE(p->PutItemFlavor(1, "Empty", nullptr, 0));
    // Starts at 7 to show that the call writes the 0. The pointer isn't null even without bytes,
    // which is how a caller tells empty from missing.
    size_t length = 7;
    EXPECT_NE(p->GetItemFlavorData(1, "Empty", &length), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(p->GetChangeCount(), 0u);  // putting is no change of owner
}

TEST(PPasteboard, NullPasteboardAndBackends)
{
    PPasteboard* none = nullptr;
    PPasteboardClear(none);
    EXPECT_FALSE(PPasteboardPutItemFlavor(none, 1, "T", "x", 1));
    EXPECT_EQ(PPasteboardGetItemCount(none), 0u);
    EXPECT_FALSE(PPasteboardHasFlavor(none, "T"));
    // A failed lookup has to reset the length too, so a caller that ignores the null pointer
    // doesn't go on with a stale size.
    size_t length = 5;
    EXPECT_EQ(PPasteboardGetFlavorData(none, "T", &length), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(PPasteboardGetChangeCount(none), 0u);
    EXPECT_EQ(PBackendGetGeneralPasteboard(nullptr), nullptr);

    // Each null backend has a pasteboard of its own.
    PRef<PNullBackend> a = PRef<PNullBackend>::Adopt(new PNullBackend);
    PRef<PNullBackend> b = PRef<PNullBackend>::Adopt(new PNullBackend(nullptr, 0));
    EXPECT_TRUE(PBackendHasCapability(a.Get(), PCapability::Clipboard));
    PPasteboard* pa = PBackendGetGeneralPasteboard(a.Get());
    PPasteboard* pb = PBackendGetGeneralPasteboard(b.Get());
    ASSERT_NE(pa, nullptr);
    ASSERT_NE(pb, nullptr);
    EXPECT_NE(pa, pb);
    // Putting on one and looking at both shows that they share no contents, beyond being different
    // objects.
    ASSERT_TRUE(PPasteboardPutItemFlavor(pa, 1, "T", "x", 1));
    EXPECT_TRUE(PPasteboardHasFlavor(pa, "T"));
    EXPECT_FALSE(PPasteboardHasFlavor(pb, "T"));
}

}  // namespace
