/*
 * Checks copying and pasting of text, RTF and private types against the pasteboard of an in-memory
 * backend, within one process. Copy tests call the library and then read the raw flavours back,
 * while paste tests put raw bytes on the board and let the library choose among them. Both ways
 * meet in the one general pasteboard, so a test that needs a known start clears it or makes a
 * fresh copy first. The last test queues mouse and key events to see when a clipboard monitor
 * tells its receiver about a change.
 */
#include "mac/windows/LClipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "library/core/LCFString.h"
#include "platform/windows/PPasteboard.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

class LClipboardTest : public LMacWindowFixture {
protected:
    // This is the board of the fixture's own backend, even while a test has another one installed.
    PPasteboard* Board() const { return m_backend->GetGeneralPasteboard(); }
    std::string Flavor(const char* type, PPasteboard::ItemID item = 1) const
    {
        size_t n = 0;
        const unsigned char* data = Board()->GetItemFlavorData(item, type, &n);
        return data ? std::string(reinterpret_cast<const char*>(data), n) : std::string("<none>");
    }
    // Items are numbered from 1. A failed assertion here leaves only this helper, and the calling
    // test runs on with the failure recorded.
    void Put(const char* type, const std::string& bytes, PPasteboard::ItemID item = 1)
    {
        ASSERT_TRUE(Board()->PutItemFlavor(item, type, bytes.data(), bytes.size()));
    }
};

// The bytes are in the machine's own order. The count is in units without the terminator, so "abc"
// gives 6 bytes, or 8 with its zero.
std::string U16(const char16_t* units, size_t count, bool terminated)
{
    std::string bytes(reinterpret_cast<const char*>(units), count * 2);
    if (terminated)
        bytes.append(2, '\0');
    return bytes;
}

// Good only for comparing ASCII: any other unit becomes one '?', so a surrogate pair would give
// two.
std::string Utf8Of(const LStringLongTemplate<char16_t>& s)
{
    std::string out;
    for (uint64_t i = 0; i < s.GetLength(); ++i)
        out += s.GetString()[i] < 0x80 ? char(s.GetString()[i]) : '?';
    return out;
}

TEST_F(LClipboardTest, CopiedTextPutsThreeFlavoursOnOneItem)
{
    LClipboardCopyText("abc");
    ASSERT_EQ(Board()->GetItemCount(), 1u);
    EXPECT_EQ(Board()->GetItemFlavorCount(1), 3u);
    EXPECT_STREQ(Board()->GetItemFlavorType(1, 0), kLClipboardTypeUTF8Text);
    EXPECT_STREQ(Board()->GetItemFlavorType(1, 1), kLClipboardTypeUTF16Text);
    EXPECT_STREQ(Board()->GetItemFlavorType(1, 2), kLClipboardTypeLegacyText);
    // The length of 4 takes in the terminating zero, which a copy puts on the board with the text.
    EXPECT_EQ(Flavor(kLClipboardTypeUTF8Text), std::string("abc", 4));
    EXPECT_EQ(Flavor(kLClipboardTypeUTF16Text), U16(u"abc", 3, true));
    EXPECT_EQ(Flavor(kLClipboardTypeLegacyText), std::string("abc", 4));

    // A second copy replaces the first.
    LClipboardCopyText("\xC3\xA9");
    EXPECT_EQ(Board()->GetItemCount(), 1u);
    // Two bytes for the letter and one for the zero. A flavour left over from "abc" would have 4.
    EXPECT_EQ(Flavor(kLClipboardTypeUTF8Text).size(), 3u);
    EXPECT_EQ(Flavor(kLClipboardTypeUTF16Text), U16(u"\u00E9", 1, true));

    // From UTF-16: the UTF-16 flavour comes first.
    LClipboardCopyText(u"x\u00E9");
    EXPECT_STREQ(Board()->GetItemFlavorType(1, 0), kLClipboardTypeUTF16Text);
    EXPECT_EQ(Flavor(kLClipboardTypeUTF16Text), U16(u"x\u00E9", 2, true));
    EXPECT_EQ(Flavor(kLClipboardTypeUTF8Text), std::string("x\xC3\xA9", 4));
    // The legacy flavour holds the same UTF-8 bytes, not a conversion to an older character set.
    EXPECT_EQ(Flavor(kLClipboardTypeLegacyText), std::string("x\xC3\xA9", 4));
}

TEST_F(LClipboardTest, PastePriorityTable)
{
    // Each row says which flavours are on the board and what a paste into each string width must
    // give. An empty wanted string also means that the paste must return false.
    struct Case {
        const char* name;
        const char* utf8;   // null: no such flavour
        const char* legacy;
        const char16_t* utf16;
        size_t utf16Units;
        bool utf16Terminated;
        const char* want8;
        const char* want16; // ASCII rendering of the UTF-16 result
    } cases[] = {
        {"all three: UTF-8 for 8-bit, UTF-16 for UTF-16", "u8", "legacy", u"u16", 3, true, "u8", "u16"},
        {"legacy before UTF-16 for 8-bit", nullptr, "legacy", u"u16", 3, true, "legacy", "u16"},
        {"UTF-8 before legacy for UTF-16", "u8", "legacy", nullptr, 0, false, "u8", "u8"},
        {"only legacy", nullptr, "old", nullptr, 0, false, "old", "old"},
        {"only UTF-16 without its zero", nullptr, nullptr, u"abc", 3, false, "abc", "abc"},
        {"nothing", nullptr, nullptr, nullptr, 0, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, flavours of the previous row would still be there and could win over the
        // ones under test.
        Board()->Clear();
        if (c.utf8)
            Put(kLClipboardTypeUTF8Text, c.utf8);
        if (c.legacy)
            Put(kLClipboardTypeLegacyText, c.legacy);
        if (c.utf16)
            Put(kLClipboardTypeUTF16Text, U16(c.utf16, c.utf16Units, c.utf16Terminated));
        const bool any = c.utf8 || c.legacy || c.utf16;
        EXPECT_EQ(LClipboardHasText(), any);
        // The old content must not survive a paste that finds nothing: in the last row both
        // strings have to end up empty.
        LStringLongTemplate<char> s8("stale");
        EXPECT_EQ(LClipboardPasteText(s8), *c.want8 != 0);
        EXPECT_STREQ(s8.GetString(), c.want8);
        EXPECT_EQ(s8.GetLength(), std::strlen(c.want8));
        LStringLongTemplate<char16_t> s16(u"stale");
        EXPECT_EQ(LClipboardPasteText(s16), *c.want16 != 0);
        EXPECT_EQ(Utf8Of(s16), c.want16);
    }

    // Bytes after a zero are no part of the text.
    Board()->Clear();
    // The explicit length puts all five bytes on the board, including the zero in the middle. The
    // text ends there, so both widths get 2 characters, with or without a conversion.
    Put(kLClipboardTypeUTF8Text, std::string("ab\0cd", 5));
    LStringLongTemplate<char> s8;
    EXPECT_TRUE(LClipboardPasteText(s8));
    EXPECT_EQ(s8.GetLength(), 2u);
    LStringLongTemplate<char16_t> s16;
    EXPECT_TRUE(LClipboardPasteText(s16));
    EXPECT_EQ(s16.GetLength(), 2u);
}

TEST_F(LClipboardTest, NonAsciiTextRoundTripsThroughEveryForm)
{
    LClipboardCopyText("caf\xC3\xA9 \xE2\x99\xAF");
    LStringLongTemplate<char16_t> s16;
    ASSERT_TRUE(LClipboardPasteText(s16));
    // The sharp sign is three bytes in UTF-8 but a single UTF-16 unit, so a paste that only
    // widened bytes would fail here.
    EXPECT_EQ(std::u16string(s16.GetString()), u"caf\u00E9 \u266F");

    Board()->Clear();
    // Put without a terminator, so the paste has to take the length from the flavour's size.
    Put(kLClipboardTypeUTF16Text, U16(u"\u266Fx", 2, false));
    LStringLongTemplate<char> s8;
    ASSERT_TRUE(LClipboardPasteText(s8));
    EXPECT_STREQ(s8.GetString(), "\xE2\x99\xAFx");
}

TEST_F(LClipboardTest, RtfAndItsPlainFormShareOneItem)
{
    LClipboardCopyRTF("{\\rtf1 hi}", "hi");
    ASSERT_EQ(Board()->GetItemCount(), 1u);
    // The RTF itself and the three text flavours that a plain copy makes.
    EXPECT_EQ(Board()->GetItemFlavorCount(1), 4u);
    EXPECT_TRUE(LClipboardHasRTF());
    LStringLongTemplate<char> rtf, text;
    EXPECT_TRUE(LClipboardPasteRTF(rtf));
    EXPECT_STREQ(rtf.GetString(), "{\\rtf1 hi}");
    EXPECT_TRUE(LClipboardPasteText(text));
    EXPECT_STREQ(text.GetString(), "hi");

    // A plain copy takes the RTF away too, and the failed RTF paste then empties its target.
    LClipboardCopyText("plain");
    LStringLongTemplate<char> kept("old text");
    EXPECT_FALSE(LClipboardHasRTF());
    EXPECT_FALSE(LClipboardPasteRTF(kept));
    EXPECT_TRUE(kept.IsEmpty());
}

TEST_F(LClipboardTest, CustomFormatsAreFoundOnAnyItem)
{
    // The zeros inside show that private data goes by its length and is not cut like text.
    const unsigned char bytes[] = {0, 1, 2, 0, 3};
    LClipboard copy;
    ASSERT_TRUE(copy.CopyCustomFormat(bytes, sizeof bytes, "DuvezizClipboardData"));
    // A null type is refused.
    EXPECT_FALSE(copy.RenderCustomFormat(bytes, 1, nullptr));
    // Another copy that put its private type on a second item.
    Put("DuvezizSelectedClipboardData", "second", 2);

    LSizedArray<unsigned char> out;
    ASSERT_TRUE(LClipboard::PasteCustomFormat(out, "DuvezizClipboardData"));
    ASSERT_EQ(out.GetSize(), sizeof bytes);
    EXPECT_EQ(std::memcmp(out.Get(), bytes, sizeof bytes), 0);
    ASSERT_TRUE(LClipboard::PasteCustomFormat(out, "DuvezizSelectedClipboardData"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Get()), out.GetSize()), "second");
    EXPECT_TRUE(LClipboard::HasCustomFormat("DuvezizSelectedClipboardData"));
    EXPECT_FALSE(LClipboard::HasCustomFormat("DuvezizClipboardStaffData"));
    EXPECT_FALSE(LClipboard::HasCustomFormat(nullptr));
    EXPECT_FALSE(LClipboard::PasteCustomFormat(out, "DuvezizClipboardStaffData"));

    // Rendering without a start adds to what is there; a started copy
    // clears once only.
    LClipboard more;
    // This object has not started a copy, so the type joins "DuvezizClipboardData" on item 1 and
    // makes two flavours.
    EXPECT_TRUE(more.RenderCustomFormat(bytes, 2, "DuvezizClipboardStaffData"));
    EXPECT_EQ(Board()->GetItemFlavorCount(1), 2u);
    // The first start clears both items and "A" is put on a new one. The second start on the same
    // object clears nothing, so "B" joins "A". Had it cleared again, one flavour would be left.
    more.StartCopyOperation();
    more.RenderCustomFormat(bytes, 2, "A");
    more.StartCopyOperation();
    more.RenderCustomFormat(bytes, 2, "B");
    EXPECT_EQ(Board()->GetItemCount(), 1u);
    EXPECT_EQ(Board()->GetItemFlavorCount(1), 2u);
}

TEST_F(LClipboardTest, FollowsTheInstalledBackendsClipboard)
{
    LClipboardCopyText("first");
    {
        PRef<PBackend> other = PRef<PBackend>::Adopt(new PNullBackend());
        // While this is installed, the clipboard functions use the other backend's board, which
        // starts empty. The end of the block brings the first backend back with its text
        // untouched.
        PBackendInstallation install(other.Get());
        LStringLongTemplate<char> s;
        EXPECT_FALSE(LClipboardPasteText(s));
        LClipboardCopyText("second");
        EXPECT_EQ(other->GetGeneralPasteboard()->GetItemCount(), 1u);
    }
    LStringLongTemplate<char> s;
    EXPECT_TRUE(LClipboardPasteText(s));
    EXPECT_STREQ(s.GetString(), "first");
}

class LCountingMainWindow : public LClipboardChangeReceiver {
public:
    void EvClipboardChanged() override { ++changes; }
    int changes = 0;
};

TEST_F(LClipboardTest, MonitorReportsEachChangeOnceNotEachPress)
{
    LCountingMainWindow window;
    {
        // The monitor lives only in this block, so that the end of the test can check that nothing
        // is reported once it is gone.
        LCocoaPasteBoard monitor;
        monitor.InitWithMainWindow(&window)->ScheduleEventMonitorHandle();
        ASSERT_TRUE(monitor.HasLocalEventMonitor());
        monitor.ScheduleEventMonitorHandle(); // installs no second one

        // Each event is dispatched at once, so the counter can be checked right after a press.
        auto press = [&](PEventType type) {
            PRef<PEvent> event = PRef<PEvent>::Adopt(new PEvent(type, nullptr));
            Loop()->QueueEvent(event.Get());
            Loop()->DispatchPendingEvents();
        };
        // The copy alone reports nothing. The first press after it notices the change, and the two
        // that follow find nothing new, so the count is 1.
        LClipboardCopyText("one");
        press(PEventType::LeftMouseDown);
        press(PEventType::LeftMouseDown);
        press(PEventType::RightMouseDown);
        EXPECT_EQ(window.changes, 1);
        LClipboardCopyText("two");
        press(PEventType::OtherMouseDown);
        press(PEventType::LeftMouseDown);
        EXPECT_EQ(window.changes, 2);
        // The key press must neither report the change nor use it up: the next mouse press still
        // has to find it.
        LClipboardCopyText("three");
        press(PEventType::KeyDown); // not a press of a button
        EXPECT_EQ(window.changes, 2);
        press(PEventType::LeftMouseDown);
        EXPECT_EQ(window.changes, 3);
    }
    // The monitor is gone with its object.
    LClipboardCopyText("four");
    PRef<PEvent> event = PRef<PEvent>::Adopt(new PEvent(PEventType::LeftMouseDown, nullptr));
    Loop()->QueueEvent(event.Get());
    Loop()->DispatchPendingEvents();
    EXPECT_EQ(window.changes, 3);
}

} // namespace
