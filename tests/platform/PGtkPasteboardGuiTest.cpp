/*
 * Puts one item with several flavors on the pasteboard, reads it back through selection requests,
 * then lets a foreign owner replace it. Along the way it checks that the change count stays put
 * for the pasteboard's own offer and rises once for the foreign one.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/gtk/PGtkBackend.h"
#include "platform/gtk/PGtkPasteboardPrivate.h"

// Under Xvfb (test.sh): the CLIPBOARD selection of the virtual display.

namespace {

// The marker keeps a refused target apart from one that answered with no bytes.
std::string Request(const char* target)
{
    std::string bytes;
    return PGtkPasteboardTestRequest(target, &bytes) ? bytes : std::string("<none>");
}

// Builds the string from the reported length, so zeros inside or at the end of the data count in
// comparisons.
std::string Flavor(const PPasteboard* board, const char* type)
{
    size_t n = 0;
    const unsigned char* data = PPasteboardGetFlavorData(board, type, &n);
    return data ? std::string(reinterpret_cast<const char*>(data), n) : std::string("<none>");
}

} // namespace

TEST(PGtkPasteboardGuiTest, TextAndPrivateTypesAreOfferedOnTheClipboardSelection)
{
    // Declared before the board, so it is destroyed after it.
    PRef<PGtkBackend> backend = PRef<PGtkBackend>::Adopt(PGtkBackend::Create());
    ASSERT_TRUE(backend);
    PRef<PPasteboard> board = PRef<PPasteboard>::Adopt(PGtkPasteboard::Create());
    ASSERT_TRUE(board);

    board->Clear();
    const std::string utf8("h\xC3\xA9llo", 7); // with its zero
    const char16_t units[] = u"h\u00E9llo";
    const unsigned char score[] = {0, 1, 2, 0xFF};
    ASSERT_TRUE(board->PutItemFlavor(1, "public.utf8-plain-text", utf8.data(), utf8.size()));
    ASSERT_TRUE(board->PutItemFlavor(1, "public.utf16-plain-text", units, sizeof units));
    ASSERT_TRUE(board->PutItemFlavor(1, "com.apple.traditional-mac-plain-text", utf8.data(), utf8.size()));
    ASSERT_TRUE(board->PutItemFlavor(1, "DuvezizClipboardData", score, sizeof score));
    EXPECT_TRUE(static_cast<PGtkPasteboard*>(board.Get())->IsOwner());

    // Read back through a second request on the selection.
    EXPECT_EQ(Request("UTF8_STRING"), "h\xC3\xA9llo");
    EXPECT_EQ(Request("text/plain;charset=utf-8"), "h\xC3\xA9llo");
    // STRING is Latin-1, so the two bytes C3 A9 come back as the single byte E9.
    EXPECT_EQ(Request("STRING"), "h\xE9llo");
    // units takes 12 bytes with its terminator; the request must give the 10 bytes of the five
    // characters, without the zero.
    EXPECT_EQ(Request("text/plain;charset=utf-16"), std::string(reinterpret_cast<const char*>(units), 10));
    // Private data passes through unchanged, including its leading zero byte.
    EXPECT_EQ(Request("DuvezizClipboardData"), std::string(reinterpret_cast<const char*>(score), sizeof score));
    EXPECT_EQ(Request("DuvezizClipboardStaffData"), "<none>");

    // Our own offer is not read back as a change.
    const uint64_t count = board->GetChangeCount();
    board->Synchronize();
    EXPECT_EQ(board->GetChangeCount(), count);

    // Another client takes the selection: its text is ours to paste after
    // one change.
    PGtkPasteboardTestSetForeignText("from elsewhere \xE2\x99\xAF");
    EXPECT_FALSE(static_cast<PGtkPasteboard*>(board.Get())->IsOwner());
    // Ownership is already lost above; this call takes in the foreign text and moves the count.
    board->Synchronize();
    EXPECT_EQ(board->GetChangeCount(), count + 1);
    // 15 ASCII bytes, three for the sharp sign and a terminator make 19, so pasted text carries a
    // closing zero that the selection's text lacks.
    EXPECT_EQ(Flavor(board.Get(), "public.utf8-plain-text"), std::string("from elsewhere \xE2\x99\xAF", 19));
    EXPECT_EQ(Flavor(board.Get(), "DuvezizClipboardData"), "<none>");
    // Nothing has changed hands since, so a repeated call must not count the same offer twice.
    board->Synchronize();
    EXPECT_EQ(board->GetChangeCount(), count + 1);
}
