/*
 * Checks what the views share: the handle table, messages, events, the base view's answers and a
 * one-shot timer. Handles are indexes into a table that answers an unknown or freed one with a
 * null view, not nullptr. Messages and events carry raw 64-bit data whose meaning follows from the
 * id; an accessor that does not fit the id sets status 3. Views pass scale, capture, focus and
 * commands up to the root, here one that records them. The handle table is a single instance
 * shared by the tests, so they compare with its present capacity and not with fixed numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/PClock.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/LViewTreeFixture.h"

namespace {

using Box = LBoundingBox2T<float>;

// Packs a buffer's address and size into a message. The buffer must outlive the handler call,
// which reads or writes through the address.
LViewMessage Query(uint32_t id, void* buffer, uint64_t size)
{
    return LViewMessage(id, uint64_t(buffer), size);
}

TEST(LHandleTable, HandleZeroFreedAndAboveTheHighestLeadToTheNullView)
{
    LViewHandleTable& table = LViewHandleTable::GetInstance();
    LView* null = table.GetNullView();
    ASSERT_TRUE(null);
    EXPECT_TRUE(LViewError::IsViewError(null));
    EXPECT_EQ(&LViewError::GetErrorInstance(), null);
    EXPECT_EQ(table.Lookup(LViewHandle()), null);
    EXPECT_EQ(table.Lookup(LViewHandle(table.GetHighestIndex() + 1)), null);
    EXPECT_EQ(table.Lookup(LViewHandle(~uint64_t(0))), null);
    // The null views answer nothing and tolerate everything.
    EXPECT_EQ(null->Message(kLViewMsgGetVisible), 0);
    EXPECT_EQ(null->EventHandler(LViewEvent(kLViewEventLButtonDown, 1, 1)), 0);
    LViewWindowNull& nullWindow = LViewWindowNull::GetErrorInstance();
    EXPECT_TRUE(LViewError::IsViewError(&nullWindow));
    // The null window is its own parent, so code that follows parent pointers up from the null
    // view does not meet nullptr.
    EXPECT_EQ(null->parent, &nullWindow);
    EXPECT_EQ(nullWindow.parent, &nullWindow);
    EXPECT_EQ(nullWindow.ScreenRectGet(), Box{});
    EXPECT_EQ(null->MapCharacterUnitsToPixelsX(4), 0);
    EXPECT_FALSE(null->MouseCapture(LViewHandle(3)));
    null->CommandSendToParent();
    null->InvalidateView();

    LTestViewRoot root;
    LTestLeafView& leaf = root.AddNewChildView<LTestLeafView>(7, LTestBox(0, 0, 10, 10));
    // Copied while the view exists: after ChildrenDestroyAll the reference dangles and only the
    // index may still be used.
    const LViewHandle h = leaf.handle;
    EXPECT_EQ(table.Lookup(h), &leaf);
    root.ChildrenDestroyAll();
    EXPECT_EQ(table.Lookup(h), null);
}

// Registers leaves until the next index reaches the capacity.
std::vector<std::unique_ptr<LTestLeafView>> FillTable(LTestViewRoot& root)
{
    // Leaves the table with no free slot. The caller must hold on to the returned views, because
    // deleting one frees its slot again.
    LViewHandleTable& table = LViewHandleTable::GetInstance();
    std::vector<std::unique_ptr<LTestLeafView>> views;
    while (table.GetNextIndex() < table.GetCapacity()) {
        views.push_back(std::make_unique<LTestLeafView>(root, 1));
        table.Register(*views.back());
        EXPECT_EQ(table.GetNextIndex(), table.GetHighestIndex() + 1);
    }
    // Slots that earlier views freed are taken too.
    uint64_t freed = 0;
    // The loop above watches only the next index, so gaps below it may remain. Index 0 belongs to
    // no view and is skipped; another index that leads to the null view is free, and registering
    // as many views as were counted fills the gaps.
    for (uint64_t i = 1; i <= table.GetHighestIndex(); ++i)
        freed += table.Lookup(LViewHandle(i)) == table.GetNullView();
    for (uint64_t i = 0; i < freed; ++i) {
        views.push_back(std::make_unique<LTestLeafView>(root, 1));
        table.Register(*views.back());
    }
    return views;
}

TEST(LHandleTable, AFullTableWithoutFreedSlotsDoublesItsCapacity)
{
    LTestViewRoot root;
    LViewHandleTable& table = LViewHandleTable::GetInstance();
    auto views = FillTable(root);
    const uint64_t capacity = table.GetCapacity();
    const uint64_t next = table.GetNextIndex();
    LTestLeafView extra(root, 2);
    // With capacity N and no gap, the next index is N too: the new view gets slot N, the capacity
    // becomes 2N and the next index N + 1.
    EXPECT_EQ(table.Register(extra).GetIndex(), next);
    EXPECT_EQ(table.GetCapacity(), capacity * 2);
    EXPECT_EQ(table.GetNextIndex(), next + 1);
    EXPECT_EQ(table.Lookup(extra.handle), &extra);
    // The old slots came along.
    EXPECT_EQ(table.Lookup(views.front()->handle), views.front().get());
    EXPECT_EQ(table.Lookup(LViewHandle(next + 1)), table.GetNullView());
}

TEST(LHandleTable, AFullTableReusesFreedSlotsFromTheSearchStartOn)
{
    LTestViewRoot root;
    LViewHandleTable& table = LViewHandleTable::GetInstance();
    auto views = FillTable(root);
    const uint64_t capacity = table.GetCapacity();
    const uint64_t highest = table.GetHighestIndex();
    // Free two slots in the middle, the later one first.
    std::vector<LTestLeafView*> later; // slots past the search start, in order
    // The search for a free slot runs upward from its start, so both slots to be freed are chosen
    // beyond it. With nine such views, a has list index 9 * 2 / 3 = 6 and b 9 / 3 = 3.
    for (auto& view : views)
        if (view->handle.GetIndex() > table.GetSearchStart())
            later.push_back(view.get());
    std::sort(later.begin(), later.end(),
              [](auto* x, auto* y) { return x->handle.GetIndex() < y->handle.GetIndex(); });
    ASSERT_GE(later.size(), 3u);
    LTestLeafView* a = later[later.size() * 2 / 3];
    LTestLeafView* b = later[later.size() / 3];
    const uint64_t slotA = a->handle.GetIndex(), slotB = b->handle.GetIndex();
    ASSERT_LT(slotB, slotA);
    table.Unregister(a->handle);
    table.Unregister(b->handle);
    // Deleting a view frees the slot its handle names. These two slots are about to get new
    // owners, so the old views must forget them or they would free slots that are no longer
    // theirs.
    a->handle = b->handle = LViewHandle();

    LTestLeafView first(root, 3), second(root, 4), third(root, 5);
    EXPECT_EQ(table.Register(first).GetIndex(), slotB);
    // The start moves to the slot just taken, and the next search goes on upward to slotA. Reuse
    // follows the index, not the order of freeing: slotA was freed first and is given out second.
    EXPECT_EQ(table.GetSearchStart(), slotB);
    EXPECT_EQ(table.Register(second).GetIndex(), slotA);
    EXPECT_EQ(table.GetCapacity(), capacity);
    EXPECT_EQ(table.GetHighestIndex(), highest);
    EXPECT_EQ(table.GetNextIndex(), highest + 1);
    // Nothing free any more: the table grows.
    EXPECT_EQ(table.Register(third).GetIndex(), highest + 1);
    EXPECT_EQ(table.GetCapacity(), capacity * 2);
}

TEST(LHandleTable, DeletingARegisteredViewFreesItsSlot)
{
    LTestViewRoot root;
    LViewHandleTable& table = LViewHandleTable::GetInstance();
    LViewHandle h;
    {
        // The view's destructor takes it out of the table, so at the end of the block only the
        // copied handle is left to ask with.
        LTestLeafView leaf(root, 1);
        h = table.Register(leaf);
        EXPECT_EQ(table.Lookup(h), &leaf);
    }
    EXPECT_EQ(table.Lookup(h), table.GetNullView());
}

// An id holds a payload type and a direction, order or query. Both must fit for a message to be
// valid, so each is changed alone and has to fail. A new message has status 2.
TEST(LViewMessage, IdsCarryTypeAndDirection)
{
    struct Case {
        uint32_t id, type, direction;
    } cases[] = {
        {kLViewMsgSetCursor, kLViewMessageNone, LViewMessage::kOrder},
        {kLViewMsgGetText, kLViewMessageText, 0},
        {kLViewMsgSetText, kLViewMessageText, LViewMessage::kOrder},
        {kLViewMsgGetPaintControlId, kLViewMessageInt, 0},
        {kLViewMsgGetBox, kLViewMessageRecord, 0},
        {kLViewMsgSetBox, kLViewMessageRecord, LViewMessage::kOrder},
        {kLViewMsgSetBackgroundColour, kLViewMessageColour, LViewMessage::kOrder},
        {kLViewMsgGetVisible, kLViewMessageBool, 0},
        {kLViewMsgSetVisible, kLViewMessageBool, LViewMessage::kOrder},
        {0x1c000001, kLViewMessageFloat, 0},
        {0x22000001, kLViewMessageValue, LViewMessage::kOrder},
        {0x24000001, kLViewMessageLongText, 0},
    };
    for (const Case& c : cases) {
        LViewMessage m(c.id, 0, 0);
        EXPECT_EQ(m.status, 2);
        EXPECT_TRUE(m.IsValidMessage(c.type, c.direction)) << std::hex << c.id;
        EXPECT_FALSE(m.IsValidMessage(c.type, c.direction ^ LViewMessage::kOrder)) << std::hex << c.id;
        EXPECT_FALSE(m.IsValidMessage(c.type ^ 0x04000000u, c.direction)) << std::hex << c.id;
    }
}

TEST(LViewMessage, AccessorsOfTheWrongTypeGiveNeutralValuesAndStatusThree)
{
    LGuiColor red{0xff00, 0, 0};
    LGuiColor colour{1, 2, 3};
    LViewMessage wrong(kLViewMsgSetVisible, uint64_t(&red), 0);
    // The id announces a Boolean, so the colour behind the pointer is not used: red would have
    // given green 0, but the three channels come back as 0xff00.
    wrong.ColorGet(colour);
    EXPECT_EQ(wrong.status, 3);
    EXPECT_EQ(colour.red, 0xff00);
    EXPECT_EQ(colour.green, 0xff00);
    EXPECT_EQ(colour.blue, 0xff00);
    LViewMessage right(kLViewMsgSetBackgroundColour, uint64_t(&red), 0);
    right.ColorGet(colour);
    EXPECT_EQ(right.status, 2);
    EXPECT_EQ(colour.red, 0xff00);
    EXPECT_EQ(colour.green, 0);
    LViewMessage none(kLViewMsgSetBackgroundColour, 0, 0);
    none.ColorGet(colour);
    EXPECT_EQ(colour.green, 0xff00);

    // The type is right, but this id is a query, whose data is a place for the answer and not a
    // value. The 1 is therefore not taken as true.
    LViewMessage boolWrong(kLViewMsgGetVisible, 1, 0);
    EXPECT_FALSE(boolWrong.BoolGet());
    EXPECT_EQ(boolWrong.status, 3);
    EXPECT_TRUE(LViewMessage(kLViewMsgSetVisible, 5, 0).BoolGet());
    EXPECT_FALSE(LViewMessage(kLViewMsgSetVisible, 0, 0).BoolGet());

    // A text query answered through an order id writes nothing.
    char buffer[kLViewMessageTextBytes];
    std::memset(buffer, 'x', sizeof buffer);
    LViewMessage textWrong(kLViewMsgSetText, uint64_t(buffer), sizeof buffer);
    textWrong.StringSet(LStringLongTemplate<char16_t>(u"abc"));
    EXPECT_EQ(textWrong.status, 3);
    EXPECT_EQ(buffer[0], 'x');
    LStringLongTemplate<char> text("kept");
    LViewMessage longWrong(kLViewMsgSetText, uint64_t("abc"), 0);
    // A short-text order does not count as a long-text one. The target is emptied, so its old
    // content cannot pass for an answer.
    longWrong.StringLongGet(text);
    EXPECT_EQ(longWrong.status, 3);
    EXPECT_STREQ(text.GetString(), "");
}

TEST(LViewMessage, TextsAreCutTo259BytesAndConvertedBetweenEncodings)
{
    const std::string longText(400, 'a');
    char buffer[kLViewMessageTextBytes + 8];
    std::memset(buffer, 'x', sizeof buffer);
    LViewMessage order(kLViewMsgSetText, uint64_t(longText.c_str()), 0);
    // The 400 characters are cut to 259 and a closing zero at index 259; index 260 is the first
    // byte that must stay untouched.
    order.StringGet(buffer);
    EXPECT_EQ(std::strlen(buffer), 259u);
    EXPECT_EQ(buffer[260], 'x');
    LViewMessage(kLViewMsgSetText, 0, 0).StringGet(buffer);
    EXPECT_STREQ(buffer, "");

    std::u16string wide(300, u'\u00e9'); // two bytes each in UTF-8
    LViewMessage query(kLViewMsgGetText, uint64_t(buffer), kLViewMessageTextBytes);
    query.StringSet(LStringLongTemplate<char16_t>(wide.c_str()));
    // In 259 bytes there is room for 129 characters of two bytes, so 258 are used and the last one
    // stays free rather than holding half a character.
    EXPECT_EQ(std::strlen(buffer), 258u); // whole characters only
    EXPECT_EQ(query.status, 2);

    LStringLongTemplate<char16_t> utf16;
    // An order carries a pointer to UTF-8 characters, while the query below carries the address of
    // a string object to fill. Both convert between that text and the encoding of the caller's
    // string.
    LViewMessage(0x26000001, uint64_t("gr\xc3\xbc\xc3\x9f"), 0).StringLongGet(utf16);
    EXPECT_EQ(std::u16string(utf16.GetString()), u"gr\u00fc\u00df");
    LStringLongTemplate<char> utf8;
    LViewMessage(0x24000001, uint64_t(&utf8), 0).StringLongSet(LStringLongTemplate<char16_t>(u"\u00fcber"));
    EXPECT_STREQ(utf8.GetString(), "\xc3\xbc" "ber");
    LViewMessage(0x26000001, 0, 0).StringLongGet(utf8);
    EXPECT_STREQ(utf8.GetString(), "");
}

TEST(LViewEvent, PointsComeFromPointAndRecordPayloadsOnly)
{
    int x = 9, y = 9;
    LViewEvent point(kLViewEventLButtonDown, uint64_t(int64_t(-5)), 12);
    point.GetPoint(x, y);
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, 12);
    EXPECT_EQ(point.status, 2);
    EXPECT_EQ(point.GetClass(), kLViewEventClassMouse);

    LViewEventWheelRecord record{3, 4, -120};
    // The data is the address of a record, not an x, so GetPoint has to follow it to find 3 and 4.
    LViewEvent wheel(kLViewEventWheel, uint64_t(&record), sizeof record);
    wheel.GetPoint(x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);

    LViewEvent key(kLViewEventKeyDown, 36, 0);
    EXPECT_EQ(key.GetClass(), kLViewEventClassKeyboard);
    key.GetPoint(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(key.status, 3);
    // A size also carries two plain numbers, but they are no point, so GetPoint marks the event
    // with status 3.
    LViewEvent size(kLViewEventSize, 100, 50);
    EXPECT_EQ(size.GetClass(), kLViewEventClassOther);
    size.GetPoint(x, y);
    EXPECT_EQ(size.status, 3);
}

class LViewBaseTest : public ::testing::Test {
protected:
    // The root must stand before the leaf: members are built in this order, and the leaf's
    // initialiser adds a child to the root.
    LTestViewRoot root;
    LTestLeafView& leaf = root.AddNewChildView<LTestLeafView>(5, LTestBox(10, 20, 40, 60));
};

TEST_F(LViewBaseTest, BoxQueriesCheckTheBufferSize)
{
    Box out{1, 1, 1, 1};
    // Four floats need 16 bytes. With less, or with a null address, the box query is refused with
    // 6 and the buffer is left as it was; the client box answers 5 to a short one.
    EXPECT_EQ(leaf.MessageHandler(Query(kLViewMsgGetBox, &out, 8)), 6);
    EXPECT_EQ(out, (Box{1, 1, 1, 1}));
    EXPECT_EQ(leaf.MessageHandler(Query(kLViewMsgGetBox, nullptr, 16)), 6);
    EXPECT_EQ(leaf.MessageHandler(Query(kLViewMsgGetClientBox, &out, 8)), 5);
    EXPECT_EQ(leaf.MessageHandler(Query(kLViewMsgGetBox, &out, 16)), 1);
    EXPECT_EQ(out, LTestBox(10, 20, 40, 60));
    out = Box{};
    EXPECT_EQ(leaf.MessageHandler(Query(kLViewMsgGetClientBox, &out, 16)), 1);
    EXPECT_EQ(out, LTestBox(10, 20, 40, 60));
    uint64_t h = 0;
    EXPECT_EQ(leaf.MessageHandler(Query(kLViewMsgGetHandle, &h, 4)), 6);
    EXPECT_EQ(leaf.MessageHandler(Query(kLViewMsgGetHandle, &h, 8)), 1);
    EXPECT_EQ(h, leaf.handle.GetIndex());
    bool visible = false, tip = true;
    EXPECT_EQ(leaf.MessageHandler(Query(kLViewMsgGetVisible, &visible, 1)), 1);
    EXPECT_TRUE(visible);
    // Naming the base class gets its own answer, past whatever the test leaf overrides.
    EXPECT_EQ(leaf.LView::MessageHandler(Query(kLViewMsgHasTooltip, &tip, 1)), 1);
    EXPECT_FALSE(tip);
    EXPECT_EQ(leaf.Message(0x18000999), 0);
}

TEST_F(LViewBaseTest, SettingTheBoxRepaintsTheOldAndTheNewArea)
{
    root.invalidated.clear();
    Box same = leaf.box;
    // The answer 1 means the order was carried out, not that something changed: setting the same
    // box repaints nothing.
    EXPECT_EQ(leaf.MessageHandler(Query(kLViewMsgSetBox, &same, 16)), 1);
    EXPECT_TRUE(root.invalidated.empty());

    Box moved = LTestBox(50, 20, 80, 60);
    EXPECT_EQ(leaf.MessageHandler(Query(kLViewMsgSetBox, &moved, 16)), 1);
    ASSERT_EQ(root.invalidated.size(), 2u);
    EXPECT_EQ(root.invalidated[0], LTestBox(10, 20, 40, 60));
    EXPECT_EQ(root.invalidated[1], moved);

    root.invalidated.clear();
    Box empty{};
    EXPECT_EQ(leaf.MessageHandler(Query(kLViewMsgSetBox, &empty, 16)), 1);
    ASSERT_EQ(root.invalidated.size(), 1u);
    // An empty new box has no area to paint, so only the place the view has left is repainted.
    EXPECT_EQ(root.invalidated[0], moved);
    EXPECT_EQ(leaf.box, empty);

    EXPECT_EQ(leaf.MessageHandler(Query(kLViewMsgSetBox, &moved, 8)), 6);
    EXPECT_EQ(leaf.MessageHandler(Query(kLViewMsgSetBox, nullptr, 16)), 6);
    // An order the view does not know gives 0, unlike the 6 for a known one with a bad buffer. The
    // box stays as it was in both cases.
    EXPECT_EQ(leaf.MessageHandler(Query(kLViewMsgGetBox | LViewMessage::kOrder | 0x10, &moved, 16)), 0);
    EXPECT_EQ(leaf.box, empty);
}

TEST_F(LViewBaseTest, VisibilityAndColoursByMessage)
{
    root.invalidated.clear();
    EXPECT_EQ(leaf.Message(kLViewMsgSetVisible, 1), 1);
    EXPECT_TRUE(root.invalidated.empty()); // unchanged
    EXPECT_EQ(leaf.Message(kLViewMsgSetVisible, 0), 1);
    EXPECT_FALSE(leaf.visible);
    EXPECT_EQ(root.invalidated.size(), 1u);

    root.invalidated.clear();
    LGuiColor blue{0, 0, 0xff00};
    EXPECT_EQ(leaf.Message(kLViewMsgSetBackgroundColour, uint64_t(&blue)), 1);
    EXPECT_EQ(leaf.backgroundColour.blue, 0xff00);
    EXPECT_EQ(leaf.backgroundColour.red, 0);
    EXPECT_EQ(root.invalidated.size(), 1u);
    EXPECT_EQ(leaf.Message(kLViewMsgSetBorderColour, uint64_t(&blue)), 1);
    EXPECT_EQ(leaf.borderColour.red, 0);
    EXPECT_EQ(root.invalidated.size(), 1u); // no repaint for the border
}

TEST_F(LViewBaseTest, ViewsAskTheirParentsAndCommandsRiseToTheRoot)
{
    EXPECT_EQ(leaf.MapCharacterUnitsToPixelsX(0.5f), 4);
    EXPECT_EQ(leaf.MapCharacterUnitsToPixelsY(1.5f), 26);
    // The leaf has no scale of its own; the answer comes from the root, which counts two pixels
    // for each logical point.
    EXPECT_EQ(leaf.GetPixelsFromLogicalPoints(3.0), 6.0f);
    root.box = LTestBox(0, 0, 500, 400);
    // The root's corner lies at (100, 200) on the screen, and the leaf's own (10, 20) is added to
    // it.
    EXPECT_EQ(leaf.ScreenRectGet(), LTestBox(110, 220, 140, 260));
    leaf.CommandSendToParent();
    leaf.CommandSendToParentWithData(42);
    ASSERT_EQ(root.commands.size(), 2u);
    EXPECT_EQ(root.commands[0], std::make_pair(5, 0L));
    EXPECT_EQ(root.commands[1], std::make_pair(5, 42L));

    // Invalidation in the view's own coordinates reaches the parent moved
    // by the view's corner.
    root.invalidated.clear();
    leaf.InvalidateRect(LTestBox(1, 2, 3, 4));
    ASSERT_EQ(root.invalidated.size(), 1u);
    EXPECT_EQ(root.invalidated[0], LTestBox(11, 22, 13, 24));
    // InvalidateView takes a box already in the parent's frame, so it arrives unshifted, unlike
    // the one given to InvalidateRect.
    leaf.InvalidateView(LTestBox(1, 2, 3, 4));
    EXPECT_EQ(root.invalidated.back(), LTestBox(1, 2, 3, 4));

    EXPECT_TRUE(leaf.MouseCapture(leaf.handle));
    EXPECT_TRUE(leaf.MouseIsCaptured(leaf.handle));
    EXPECT_TRUE(leaf.MouseRelease());
    EXPECT_FALSE(leaf.MouseIsCaptured(leaf.handle));
    leaf.KeyboardFocusSet(leaf.handle, true);
    EXPECT_EQ(root.keyboardFocus, leaf.handle);
}

TEST_F(LViewBaseTest, TheHostWindowIsFoundUpTheTreeAndNullWithoutOne)
{
    LViewContainer& box = root.AddNewChildView<LViewContainer>(8, LTestBox(0, 0, 100, 100));
    LTestLeafView& inner = box.AddNewChildView<LTestLeafView>(9, LTestBox(0, 0, 10, 10));
    EXPECT_EQ(inner.GetWindowPtr(), nullptr);
    EXPECT_EQ(inner.GetAdapter(), nullptr);
    // Only the address is compared, so an aligned block of bytes can take the window's place.
    // Nothing may be called through this pointer.
    alignas(8) static char fakeWindow[8];
    root.window = reinterpret_cast<LCocoaWindow*>(fakeWindow);
    EXPECT_EQ(inner.GetWindowPtr(), root.window);
    EXPECT_EQ(leaf.GetWindowPtr(), root.window);
    // Without an adapter the cursor message is still done.
    EXPECT_EQ(leaf.LView::MessageHandler(LViewMessage(kLViewMsgSetCursor, 0, 0)), 1);
    EXPECT_EQ(LViewError::GetErrorInstance().GetWindowPtr(), nullptr);
}

struct Ticker {
    int fired = 0;
    void tmntfTimer() { ++fired; }
};

TEST(LTimerCallBack, FiresOnceOnTheMainLoopAndStopsWhenRemoved)
{
    PManualClock clock;
    clock.SetMonotonicTime(1000, 0);
    PRef<PRunLoop> loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&clock));
    PRunLoopInstallation installation{loop.Get()};
    auto advanceMs = [&](int ms) {
        for (int i = 0; i < ms; ++i) {
            clock.Advance(1000);
            loop->RunOnce(0);
        }
    };
    Ticker ticker;
    {
        LTimerCallBack<Ticker> timer(ticker);
        EXPECT_FALSE(timer.IsInstalled());
        ASSERT_TRUE(timer.Install(0.010));
        advanceMs(9);
        EXPECT_EQ(ticker.fired, 0);
        // Re-arming moves the firing.
        EXPECT_TRUE(timer.SetNextFireTime(0.010));
        advanceMs(9);
        EXPECT_EQ(ticker.fired, 0);
        advanceMs(2);
        EXPECT_EQ(ticker.fired, 1);
        advanceMs(50);
        EXPECT_EQ(ticker.fired, 1); // no repeat interval
        // A timer that has fired can be installed again, and removing it before its 5 ms are up
        // cancels the firing.
        EXPECT_TRUE(timer.Install(0.005));
        timer.Remove();
        EXPECT_FALSE(timer.IsInstalled());
        advanceMs(20);
        EXPECT_EQ(ticker.fired, 1);
        // Still armed when the block ends, so the destructor has to cancel it; otherwise the loop
        // would call a timer that is gone.
        EXPECT_TRUE(timer.Install(0.005));
    }
    // Destroyed while installed: it never fires.
    advanceMs(20);
    EXPECT_EQ(ticker.fired, 1);
}

} // namespace
