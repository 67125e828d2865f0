/*
 * Builds menus, lays them out as views and checks the result by geometry, by pixels read back from
 * a bitmap and by the choice a session ends with. Pointer and key events are made by hand and
 * given to the PMenuSession, which opens a window for each submenu level and records one choice.
 * Where no session runs, an installed tracker stands in for the user and PopUp or OpenMenu turns
 * its answer into a choice. The application, the backend and the trackers are shared by the
 * process, so the fixture sets them up and takes them down around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/controls/PButton.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PKeyboard.h"
#include "platform/menus/PMenu.h"
#include "platform/menus/PMenuPrivate.h"
#include "platform/menus/PMenuView.h"
#include "platform/menus/PMenuViewPrivate.h"
#include "platform/menus/PMenuWindow.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/controls/PPopUpButton.h"
#include "platform/controls/PPopUpButtonPrivate.h"
#include "platform/drawing/PTextLayout.h"
#include "platform/windows/PWindow.h"

// Drawn menus on the null backend: the rows, the highlight, the pixels,
// the placement on the screen and the tracking of one showing.

namespace {

// Key codes as PKeyboard numbers them, not toolkit keycodes; Key puts them straight into an event.
constexpr unsigned kKeyReturn = 36, kKeyEscape = 53, kKeyLeft = 123, kKeyRight = 124, kKeyDown = 125,
                   kKeyUp = 126;

class PMenuViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears what an earlier test left in the application before a new backend is installed.
        PApplication::Get().Reset();
        const PScreenDescription screens[] = {
            {PRectMake(0, 0, 1440, 900), PRectMake(0, 0, 1440, 875), 1},
            {PRectMake(1440, 0, 1920, 1080), PRectMake(1440, 0, 1920, 1080), 2},
        };
        // The second screen lies to the right of the first and is larger. The first has a usable
        // height of 875 out of 900, so a test can tell which of the two rectangles was used for
        // placing a menu.
        m_backend = PRef<PBackend>::Adopt(new PNullBackend(screens, 2));
        // Held by pointer and not as a plain member so that TearDown can choose when the
        // installation ends.
        m_install = new PBackendInstallation(m_backend.Get());
    }
    void TearDown() override
    {
        // Trackers outlive the test that installed them, and their context may be a local of its
        // body, which is gone by now. Left in place, the next menu opened would call into it.
        PMenu::SetPopUpTracker(nullptr);
        PPopUpButton::SetMenuTracker(nullptr);
        // The installation goes first because it was made with a bare pointer to the backend,
        // which the next line lets go of.
        delete m_install;
        m_backend.Reset();
        PApplication::Get().Reset();
    }
    // Open, a separator, Close (disabled, Ctrl+W), Bold (checked), Recent
    // (a submenu of two), Quit (Ctrl+Q).
    static PRef<PMenu> FileMenu()
    {
        // Setters and views count rows by index, while a choice reports the tag. They agree here
        // except for Open, which is index 0 with tag 1; the separator takes index 1, so Close,
        // Bold, Recent and Quit have index and tag 2 to 5. The submenu's tags 41 and 42 cannot be
        // mistaken for a row of the outer menu.
        PRef<PMenu> menu = PRef<PMenu>::Adopt(new PMenu);
        menu->AddItem("Open", 1);
        menu->AddSeparatorItem();
        menu->AddItem("Close", 2);
        menu->SetItemEnabled(2, false);
        menu->SetItemKeyEquivalent(2, "w", PEventModifierFlagCommand);
        menu->AddItem("Bold", 3);
        menu->SetItemState(3, PButtonStateOn);
        menu->AddItem("Recent", 4);
        PRef<PMenu> recent = PRef<PMenu>::Adopt(new PMenu);
        recent->AddItem("First", 41);
        recent->AddItem("Second", 42);
        // The local reference ends with this function, so the outer menu has to keep its submenu
        // alive by itself.
        menu->SetItemSubmenu(4, recent.Get());
        menu->AddItem("Quit", 5);
        menu->SetItemKeyEquivalent(5, "q", PEventModifierFlagCommand);
        return menu;
    }
    static double TextWidth(const char* text)
    {
        // Measures in the system font at its standard size, the one used by items that have no
        // font of their own. The width tests hold only as long as view and helper agree on that
        // font.
        PFont* font = PFontCreateSystemFont(PFontGetSystemFontSize());
        const double w = PTextMeasureLine(font, text, strlen(text)).width;
        PFontRelease(font);
        return w;
    }
    static PGC* Draw(PMenuView* view)
    {
        // One bitmap pixel stands for one unit of the view. The view's transform makes the rows
        // run downwards, so a rectangle from GetItemRect can be used directly to look up pixels.
        // The flush comes before any pixel is read, and the caller releases the context that is
        // returned.
        const PSize size = view->GetFrame().size;
        PGC* gc = PGCCreateBitmapContext(nullptr, int(size.width), int(size.height), 0);
        PGCConcatCTM(gc, view->GetDrawingTransform(1));
        view->DisplayRectInContext(view->GetBounds(), gc);
        PGCFlush(gc);
        return gc;
    }
    // Shift 16 gives red, 8 green and 0 blue: of 0xFFFF0000, the channel at 16 is 255 and the one
    // at 0 is 0.
    static int Channel(uint32_t pixel, int shift) { return int((pixel >> shift) & 0xFF); }
    // The darkest pixel of a rectangle (view coordinates, y down), as the
    // sum of its channels.
    static int Darkest(PGC* gc, PRect r)
    {
        // Starts at pure white, 765. An empty rectangle therefore counts as white, failing a check
        // for something drawn but passing one for nothing drawn, so the widths given should not be
        // 0.
        int darkest = 3 * 255;
        for (int y = int(r.origin.y); y < int(r.origin.y + r.size.height); ++y)
            for (int x = int(r.origin.x); x < int(r.origin.x + r.size.width); ++x) {
                const uint32_t p = PGCBitmapContextGetPixel(gc, x, y);
                darkest = std::min(darkest, Channel(p, 16) + Channel(p, 8) + Channel(p, 0));
            }
        return darkest;
    }
    static void Send(PMenuSession& session, PEventType type, PPoint screen, unsigned long level = 0)
    {
        // Events carry window coordinates, so the window's origin is taken off the screen point.
        // The level names the window that receives the event; the point may lie outside it, as it
        // does when the pointer leaves the menus.
        PWindow* window = session.GetWindow(level);
        const PRect frame = window->GetFrame();
        PRef<PMouseEvent> event = PRef<PMouseEvent>::Adopt(
            new PMouseEvent(type, window, PPointMake(screen.x - frame.origin.x, screen.y - frame.origin.y)));
        session.HandleEvent(event.Get());
    }
    static void Key(PMenuSession& session, unsigned code)
    {
        // Keys go to the outermost window even while a submenu is open. Finding the innermost menu
        // is the session's work, and the key tests rely on it.
        PRef<PEvent> event = PRef<PEvent>::Adopt(new PEvent(PEventType::KeyDown, session.GetWindow(0)));
        event->SetKeyInfo("", 0, (uint16_t)code);
        session.HandleEvent(event.Get());
    }
    // The middle of an item's row on the screen.
    static PPoint ItemCentre(PMenuSession& session, unsigned long level, long item)
    {
        // The row is converted to window coordinates first, as null names no other view, and then
        // moved by the window's origin. Taking it from the live view keeps the tests right
        // wherever the session placed the window, but the level must be open.
        PMenuView* view = session.GetView(level);
        const PRect row = view->ConvertRectToView(view->GetItemRect(item), nullptr);
        const PRect frame = session.GetWindow(level)->GetFrame();
        return PPointMake(frame.origin.x + row.origin.x + row.size.width / 2,
                          frame.origin.y + row.origin.y + row.size.height / 2);
    }

    PRef<PBackend> m_backend;
    PBackendInstallation* m_install = nullptr;
};

} // namespace

TEST_F(PMenuViewTest, RowsStackBelowThePaddingAndTheWidthFitsTitlesKeysAndArrows)
{
    PRef<PMenu> menu = FileMenu();
    PRef<PMenuView> view = PRef<PMenuView>::Adopt(new PMenuView(menu.Get()));
    // Follows the expected top of the next row, so a gap or overlap between two rows shows at the
    // first row after it. After the loop it is the bottom of the last row, and one more padding
    // gives the view's height.
    double y = PMenuViewPadding;
    for (long i = 0; i < 6; ++i) {
        const PRect r = view->GetItemRect(i);
        EXPECT_EQ(r.origin.y, y) << i;
        EXPECT_EQ(r.size.height, i == 1 ? PMenuViewSeparatorHeight : PMenuViewItemHeight) << i;
        y += r.size.height;
    }
    EXPECT_EQ(view->GetFrame().size.height, y + PMenuViewPadding);
    const double keys = TextWidth("Ctrl+W");
    // The columns are shared by the rows, so the widest title and the widest key text add up
    // although they belong to different items: Recent has no key, and Ctrl+W belongs to Close. The
    // arrow column is there because Recent has a submenu.
    const double expected =
        std::ceil(PMenuViewMarkColumn + TextWidth("Recent") + PMenuViewKeyGap + keys + PMenuViewArrowColumn);
    EXPECT_EQ(view->GetFrame().size.width, expected);
    EXPECT_EQ(menu->GetWidth(), expected);
    EXPECT_TRUE(PRectIsNull(view->GetItemRect(6)) || view->GetItemRect(6).size.height == 0);

    // Hit testing: the rows, separators and disabled items included; not
    // the padding or beside the menu.
    EXPECT_EQ(view->ItemAtPoint(PPointMake(5, 2)), -1);
    // The top edge of a row belongs to that row. The 22, 4 and 9 in these points are written out
    // instead of taken from the constants, so they have to follow if the height of an item or a
    // separator changes.
    EXPECT_EQ(view->ItemAtPoint(PPointMake(5, PMenuViewPadding)), 0);
    EXPECT_EQ(view->ItemAtPoint(PPointMake(5, PMenuViewPadding + 22 + 4)), 1);
    EXPECT_EQ(view->ItemAtPoint(PPointMake(5, PMenuViewPadding + 22 + 9)), 2);
    EXPECT_EQ(view->ItemAtPoint(PPointMake(expected + 1, PMenuViewPadding + 1)), -1);
    EXPECT_EQ(view->ItemAtPoint(PPointMake(5, y + 1)), -1);
    // Hit testing and selecting are separate questions: the separator and the disabled Close are
    // found under the pointer but may not be chosen, while an item with a submenu counts as
    // selectable.
    EXPECT_FALSE(view->IsItemSelectable(1));
    EXPECT_FALSE(view->IsItemSelectable(2));
    EXPECT_TRUE(view->IsItemSelectable(4));

    // A wider width asked, or set on the menu, wins; a plain menu keeps
    // only the right padding; a larger font makes its row taller.
    PRef<PMenuView> wide = PRef<PMenuView>::Adopt(new PMenuView(menu.Get(), 300));
    EXPECT_EQ(wide->GetFrame().size.width, 300);
    PRef<PMenu> plain = PRef<PMenu>::Adopt(new PMenu);
    plain->AddItem("Cut", 1);
    plain->AddItem("Copy", 2);
    PFont* big = PFontCreateSystemFont(30);
    plain->SetItemFont(1, big);
    // Released before any view measures the menu, so the item must hold the font by itself.
    PFontRelease(big);
    PRef<PMenuView> small = PRef<PMenuView>::Adopt(new PMenuView(plain.Get()));
    EXPECT_GT(small->GetItemRect(1).size.height, PMenuViewItemHeight);
    EXPECT_EQ(small->GetItemRect(0).size.height, PMenuViewItemHeight);
    plain->SetWidth(250);
    EXPECT_EQ(plain->GetWidth(), 250);
    // The view took its size when it was made. Layout makes it read the menu again, here to pick
    // up the width just set.
    small->Layout();
    EXPECT_EQ(small->GetFrame().size.width, 250);
}

// One set of modifier bits: a key event's flags are a menu item's mask as
// they come, whatever else they carry.
static_assert(std::is_same_v<decltype(std::declval<PMenu&>().GetItemKeyEquivalentModifierMask(0)),
                             std::remove_cv_t<decltype(PEventModifierFlagCommand)>>);
// The same check for a single menu item, the kind a pop-up button hands out. The const of the flag
// is stripped so that only the integer types are compared; a narrower mask type would drop high
// flag bits without notice.
static_assert(std::is_same_v<decltype(std::declval<PMenuItem&>().GetKeyEquivalentModifierMask()),
                             std::remove_cv_t<decltype(PEventModifierFlagCommand)>>);

TEST_F(PMenuViewTest, KeyEquivalentsShowTheirModifiersFirst)
{
    // One modifier that belongs in the text, mixed with bits that a real key event may carry
    // beside it. The text must show just Ctrl.
    const uint64_t eventFlags = PEventModifierFlagCommand | PEventModifierFlagCapsLock | PEventModifierFlagNumericPad |
                                PEventModifierFlagFunction | 0x1;
    const struct {
        const char* key;
        uint64_t mask;
        const char* text;
    } cases[] = {
        {"s", eventFlags, "Ctrl+S"},
        {"s", PEventModifierFlagCommand, "Ctrl+S"},
        {"S", PEventModifierFlagCommand | PEventModifierFlagShift, "Ctrl+Shift+S"},
        {"x", PEventModifierFlagShift | PEventModifierFlagOption | PEventModifierFlagControl | PEventModifierFlagCommand,
         "Ctrl+Super+Alt+Shift+X"},
        {"\x08", PEventModifierFlagCommand, "Ctrl+Backspace"},
        {"\r", 0, "Return"},
        {"?", 0, "?"},
        {",", PEventModifierFlagCommand, "Ctrl+,"},
        // The function keys' private-use characters by their names.
        {"\xef\x9c\x86", 0, "F3"},
        {"\xef\x9c\x87", 0, "F4"},
        {"\xef\x9c\x84", PEventModifierFlagShift, "Shift+F1"},
        {"\xef\x9c\xa6", 0, "F35"},
        {"\xef\x9c\x80", PEventModifierFlagCommand, "Ctrl+Up"},
        {"\xef\x9c\xab", 0, "End"},
        {"\xef\x9c\xad", 0, "Page Down"},
        {"\xef\x9d\x86", 0, "Insert"},
        {"\xef\x9c\xaa", 0, "\xef\x9c\xaa"}, // a code without a key name stays as it is
        {"", PEventModifierFlagCommand, ""},
        {nullptr, 0, ""},
    };
    // The modifiers come out as Ctrl, Super, Alt, Shift whatever the order in the mask, and a
    // letter is shown as a capital without Shift being implied: "s" with Command alone is
    // "Ctrl+S". An empty or null key gives empty text even when a modifier is set.
    for (const auto& c : cases)
        EXPECT_EQ(PMenuCopyKeyEquivalentText(c.key, c.mask), c.text) << c.text;
    PRef<PMenu> menu = PRef<PMenu>::Adopt(new PMenu);
    menu->AddItem("Save", 1);
    menu->SetItemKeyEquivalent(0, "s", eventFlags);
    // The unwanted bits are left out of the text only; the menu stores the mask whole, so code
    // comparing masks has to do its own filtering.
    EXPECT_EQ(menu->GetItemKeyEquivalentModifierMask(0), eventFlags);
}

// Into a caller's buffer: cut before a character that does not fit whole,
// the whole length answered so that a cut shows.
TEST_F(PMenuViewTest, KeyEquivalentTextFillsABufferAndShowsACut)
{
    // The capacity counts the closing zero. "Ctrl+Shift+S" is 12 bytes, so 13 hold it and 12 lose
    // the S; an answer not smaller than the capacity means a cut. With the two-byte letter the
    // whole is 5 + 2 = 7 bytes, and a capacity of 7 leaves one byte for it, so the letter is
    // dropped whole.
    const struct {
        const char* key;
        uint64_t mask;
        size_t capacity;
        const char* text;
        size_t length;
    } cases[] = {
        {"s", PEventModifierFlagCommand | PEventModifierFlagShift, 64, "Ctrl+Shift+S", 12},
        {"s", PEventModifierFlagCommand | PEventModifierFlagShift, 13, "Ctrl+Shift+S", 12},
        {"s", PEventModifierFlagCommand | PEventModifierFlagShift, 12, "Ctrl+Shift+", 12},
        {"s", PEventModifierFlagCommand, 1, "", 6},
        {"\xC3\xA9", PEventModifierFlagCommand, 7, "Ctrl+", 7}, // half of the e-acute left out
        {"\xC3\xA9", PEventModifierFlagCommand, 8, "Ctrl+\xC3\xA9", 7},
        {nullptr, PEventModifierFlagCommand, 8, "", 0},
    };
    for (const auto& c : cases) {
        char buffer[PMenuKeyEquivalentTextCapacity + 1]; // one past the largest capacity
        // Filled with a known byte so that a write past the capacity shows at buffer[c.capacity].
        // That index must stay inside the array, so no capacity in the table may exceed
        // PMenuKeyEquivalentTextCapacity.
        memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(PMenuKeyEquivalentText(c.key, c.mask, buffer, c.capacity), c.length) << c.text;
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(buffer[c.capacity], 'x') << "wrote past the capacity for " << c.text;
    }
    // No room at all: only the length.
    char untouched = 'x';
    // A capacity of 0 leaves no room even for the closing zero, so nothing may be written. It and
    // a null buffer both serve to ask for the length, here the 6 bytes of "Ctrl+Q".
    EXPECT_EQ(PMenuKeyEquivalentText("q", PEventModifierFlagCommand, &untouched, 0), 6u);
    EXPECT_EQ(untouched, 'x');
    EXPECT_EQ(PMenuKeyEquivalentText("q", PEventModifierFlagCommand, nullptr, 10), 6u);
    // Every named key with every modifier fits the advertised capacity.
    char longest[PMenuKeyEquivalentTextCapacity];
    const uint64_t all =
        PEventModifierFlagCommand | PEventModifierFlagControl | PEventModifierFlagOption | PEventModifierFlagShift;
    // Strictly less, because the length leaves out the closing zero, which needs a byte of its
    // own.
    EXPECT_LT(PMenuKeyEquivalentText("\x08", all, longest, sizeof longest), sizeof longest);
}

TEST_F(PMenuViewTest, TheHighlightMovesOverEnabledItemsOnly)
{
    PRef<PMenu> menu = FileMenu();
    PRef<PMenuView> view = PRef<PMenuView>::Adopt(new PMenuView(menu.Get()));
    EXPECT_EQ(view->GetHighlightedItem(), -1);
    EXPECT_TRUE(view->MoveHighlight(1));
    EXPECT_EQ(view->GetHighlightedItem(), 0);
    EXPECT_TRUE(view->MoveHighlight(1)); // past the separator and the disabled Close
    EXPECT_EQ(view->GetHighlightedItem(), 3);
    // Over Recent, 4, to Quit, 5. The way back below takes three steps as well, 4, 3 and then 0,
    // passing over Close and the separator.
    EXPECT_TRUE(view->MoveHighlight(1));
    EXPECT_TRUE(view->MoveHighlight(1));
    EXPECT_EQ(view->GetHighlightedItem(), 5);
    EXPECT_FALSE(view->MoveHighlight(1)); // stays at the end
    EXPECT_EQ(view->GetHighlightedItem(), 5);
    EXPECT_TRUE(view->MoveHighlight(-1));
    EXPECT_TRUE(view->MoveHighlight(-1));
    EXPECT_TRUE(view->MoveHighlight(-1));
    EXPECT_EQ(view->GetHighlightedItem(), 0);
    EXPECT_FALSE(view->MoveHighlight(-1));
    view->SetHighlightedItem(1); // a separator cannot be lit
    // The highlight was on 0 before the call. Asking for a row that cannot be lit clears it
    // instead of leaving the old row lit, and the disabled Close does the same further down.
    EXPECT_EQ(view->GetHighlightedItem(), -1);
    EXPECT_TRUE(view->MoveHighlight(-1)); // from none to the last
    EXPECT_EQ(view->GetHighlightedItem(), 5);
    view->SetHighlightedItem(2);
    EXPECT_EQ(view->GetHighlightedItem(), -1);

    PRef<PMenu> dead = PRef<PMenu>::Adopt(new PMenu);
    dead->AddItem("Gone", 1);
    dead->SetItemEnabled(0, false);
    PRef<PMenuView> none = PRef<PMenuView>::Adopt(new PMenuView(dead.Get()));
    // With no row to land on, the search has to end by itself and report that nothing moved.
    EXPECT_FALSE(none->MoveHighlight(1));
    EXPECT_EQ(none->GetHighlightedItem(), -1);
}

TEST_F(PMenuViewTest, TheMenuDrawsTitlesGreyedItemsSeparatorsMarksKeysAndTheHighlight)
{
    PRef<PMenu> menu = FileMenu();
    PRef<PMenuView> view = PRef<PMenuView>::Adopt(new PMenuView(menu.Get()));
    // Set before drawing, since the highlight is part of the picture. Quit is used because the
    // checks on the other rows expect the plain background.
    view->SetHighlightedItem(5);
    PGC* gc = Draw(view.Get());
    const double width = view->GetFrame().size.width;
    auto row = [&](long i) { return view->GetItemRect(i); };
    // Takes a vertical strip of a row and leaves off 3 units at top and bottom, so that the rows
    // next to it do not get into the measurement.
    auto part = [](PRect r, double x, double w) { return PRectMake(x, r.origin.y + 3, w, r.size.height - 6); };
    // The background is light, the border grey.
    const uint32_t background = PGCBitmapContextGetPixel(gc, 40, 2);
    // The limits here are loose on purpose, because smoothed text and fonts differ between
    // machines. Darkest adds up three channels, so its limits are written as 3 times a grey level.
    EXPECT_GT(Channel(background, 16), 0xF0);
    EXPECT_LT(Darkest(gc, PRectMake(0, 10, 1, 1)), 3 * 0xC0);
    // A title in the text colour; a disabled one only grey.
    EXPECT_LT(Darkest(gc, part(row(0), PMenuViewMarkColumn, TextWidth("Open"))), 3 * 0x50);
    const int greyed = Darkest(gc, part(row(2), PMenuViewMarkColumn, TextWidth("Close")));
    // Bounded on both sides: darker than 0x70 would look enabled, and lighter than 0xE0 would mean
    // that the title was hardly drawn.
    EXPECT_GT(greyed, 3 * 0x70);
    EXPECT_LT(greyed, 3 * 0xE0);
    // The separator line across the middle of its row.
    const PRect sep = row(1);
    // Rounded down to the pixel row that the middle of the separator falls in. Three pixels higher
    // there must be background again, which tells a thin line from a filled row.
    const int line = int(std::floor(sep.origin.y + sep.size.height / 2));
    const uint32_t s = PGCBitmapContextGetPixel(gc, 40, line);
    EXPECT_LT(Channel(s, 16), 0xE0);
    EXPECT_GT(Channel(s, 16), 0xA0);
    EXPECT_GT(Channel(PGCBitmapContextGetPixel(gc, 40, line - 3), 16), 0xF0);
    // The check mark of Bold only.
    EXPECT_LT(Darkest(gc, part(row(3), 4, 14)), 3 * 0x60);
    // The same strip in a row without a mark must stay nearly white, so the dark pixels found in
    // Bold's row come from the mark and not from the background.
    EXPECT_GT(Darkest(gc, part(row(0), 4, 14)), 3 * 0xF0);
    // The submenu arrow of Recent at the right; none beside Open.
    EXPECT_LT(Darkest(gc, part(row(4), width - 15, 7)), 3 * 0x60);
    EXPECT_GT(Darkest(gc, part(row(0), width - 15, 7)), 3 * 0xF0);
    // The key equivalent of Close, greyed, in the key column.
    const double keyRight = width - PMenuViewArrowColumn;
    // Key texts end at the left edge of the arrow column, so the strip starts one text width
    // before it. The upper limit is enough here, as Close is disabled and its text is pale.
    EXPECT_LT(Darkest(gc, part(row(2), keyRight - TextWidth("Ctrl+W"), TextWidth("Ctrl+W"))), 3 * 0xE0);
    // The highlighted Quit: blue with white text.
    const uint32_t lit = PGCBitmapContextGetPixel(gc, 10, int(row(5).origin.y + 2));
    EXPECT_GT(Channel(lit, 0), 0xC0);
    EXPECT_LT(Channel(lit, 16), 0x40);
    // Searches the red channel, which is below 0x40 in the blue of the highlight. A high value can
    // therefore come only from the title's white.
    int whitest = 0;
    const PRect title = part(row(5), PMenuViewMarkColumn, TextWidth("Quit"));
    for (int y = int(title.origin.y); y < int(title.origin.y + title.size.height); ++y)
        for (int x = int(title.origin.x); x < int(title.origin.x + title.size.width); ++x)
            whitest = std::max(whitest, Channel(PGCBitmapContextGetPixel(gc, x, y), 16));
    EXPECT_GT(whitest, 0xE0);
    PGCRelease(gc);
}

TEST_F(PMenuViewTest, MenusStayOnTheScreenFlippingLeftOrUpAtItsEdges)
{
    // Screen coordinates run upwards, and the point given is the menu's top left corner: at (100,
    // 600) a menu 300 high covers 300 to 600.
    const PRect screen = PRectMake(0, 0, 1440, 875);
    const PSize size = PSizeMake(200, 300);
    // On the right, 1300 + 200 passes 1440, so the menu's right edge goes to the flipped edge:
    // 1300 gives 1100, and 1250 gives 1050. At the bottom, 200 - 300 is below 0, so the menu
    // stands on the flipped bottom, 200 or 224. If it does not fit there either, as 700 + 300
    // passes 875, it is kept 10 from the edge; the same margin gives 875 - 10 - 300 = 565 above
    // the screen.
    const struct {
        const char* what;
        PPoint at;
        double flippedRight, flippedBottom;
        PRect placed;
    } cases[] = {
        {"fits", {100, 600}, 100, 600, {100, 300, 200, 300}},
        {"right edge: ends at the point", {1300, 600}, 1300, 600, {1100, 300, 200, 300}},
        {"right edge: at the flipped edge", {1300, 600}, 1250, 600, {1050, 300, 200, 300}},
        {"left of the screen", {-50, 600}, -50, 600, {10, 300, 200, 300}},
        {"bottom edge: above the point", {100, 200}, 100, 200, {100, 200, 200, 300}},
        {"bottom edge: above a button", {100, 200}, 100, 224, {100, 224, 200, 300}},
        {"above the screen", {100, 1000}, 100, 1000, {100, 565, 200, 300}},
        {"no room either way", {100, 200}, 100, 700, {100, 10, 200, 300}},
        {"both edges", {1400, 50}, 1400, 50, {1200, 50, 200, 300}},
    };
    for (const auto& c : cases) {
        const PRect r = PMenuPlaceOnScreen(size, c.at, c.flippedRight, c.flippedBottom, screen);
        EXPECT_EQ(r.origin.x, c.placed.origin.x) << c.what;
        EXPECT_EQ(r.origin.y, c.placed.origin.y) << c.what;
        EXPECT_EQ(r.size.width, 200) << c.what;
    }
    // The screen that holds the point, else the nearest.
    EXPECT_EQ(PMenuScreenFrameAt(m_backend.Get(), PPointMake(1500, 100)).size.width, 1920);
    // A height of 875 and not 900: menus are placed in the usable part of the screen.
    EXPECT_EQ(PMenuScreenFrameAt(m_backend.Get(), PPointMake(100, 100)).size.height, 875);
    // The point at x = -300 is on neither screen, and the first one, starting at 0, is closer than
    // the one starting at 1440.
    EXPECT_EQ(PMenuScreenFrameAt(m_backend.Get(), PPointMake(-300, 100)).size.width, 1440);
}

TEST_F(PMenuViewTest, ASessionShowsAMenuWindowAndChoosesWithThePointer)
{
    PRef<PMenu> menu = FileMenu();
    PMenuSession session(menu.Get());
    ASSERT_TRUE(session.Open(PPointMake(300, 700), 300, 700, 0));
    // A session shows one menu once; a second Open while it is up is refused and must leave the
    // first window as it is.
    EXPECT_FALSE(session.Open(PPointMake(300, 700), 300, 700, 0));
    ASSERT_EQ(session.GetLevelCount(), 1u);
    PWindow* window = session.GetWindow(0);
    EXPECT_EQ(window->GetLevel(), PWindowLevelPopUpMenu);
    EXPECT_EQ(window->GetStyleMask(), (unsigned)PWindowStyleBorderless);
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(window->GetContentView(), session.GetView(0));
    const PRect frame = window->GetFrame();
    EXPECT_EQ(frame.origin.x, 300);
    // The window hangs down from the point, so its top, origin plus height in upward coordinates,
    // is at 700.
    EXPECT_EQ(frame.origin.y + frame.size.height, 700);
    EXPECT_EQ(frame.size.width, session.GetView(0)->GetFrame().size.width);

    // The release of the opening click chooses nothing.
    Send(session, PEventType::LeftMouseUp, ItemCentre(session, 0, 0));
    EXPECT_FALSE(session.IsDone());
    // Moving highlights; over Recent its submenu opens beside it, its
    // first row level with Recent.
    Send(session, PEventType::MouseMoved, ItemCentre(session, 0, 3));
    EXPECT_EQ(session.GetView(0)->GetHighlightedItem(), 3);
    Send(session, PEventType::MouseMoved, ItemCentre(session, 0, 2)); // disabled
    // Moving from Bold to the disabled Close clears the highlight instead of keeping Bold lit, as
    // it would otherwise seem to be the row under the pointer.
    EXPECT_EQ(session.GetView(0)->GetHighlightedItem(), -1);
    Send(session, PEventType::MouseMoved, ItemCentre(session, 0, 4));
    // Stops here if no submenu opened, as the lines below ask for the window and view of level 1.
    ASSERT_EQ(session.GetLevelCount(), 2u);
    const PRect sub = session.GetWindow(1)->GetFrame();
    // The submenu overlaps its parent by 2 units, so the pointer crosses no gap on its way over.
    EXPECT_EQ(sub.origin.x, frame.origin.x + frame.size.width - 2);
    EXPECT_EQ(ItemCentre(session, 1, 0).y, ItemCentre(session, 0, 4).y);
    // Into the submenu; off every menu the innermost loses its highlight
    // and the submenu stays.
    Send(session, PEventType::MouseMoved, ItemCentre(session, 1, 1), 1);
    EXPECT_EQ(session.GetView(1)->GetHighlightedItem(), 1);
    // The parent keeps Recent lit while the pointer is in the submenu, showing where that submenu
    // came from.
    EXPECT_EQ(session.GetView(0)->GetHighlightedItem(), 4);
    Send(session, PEventType::MouseMoved, PPointMake(1000, 100));
    EXPECT_EQ(session.GetView(1)->GetHighlightedItem(), -1);
    EXPECT_EQ(session.GetLevelCount(), 2u);
    // Back over another item of the menu closes the submenu.
    Send(session, PEventType::MouseMoved, ItemCentre(session, 0, 5));
    EXPECT_EQ(session.GetLevelCount(), 1u);
    // A click on Second of the submenu chooses it.
    Send(session, PEventType::MouseMoved, ItemCentre(session, 0, 4));
    // The press alone chooses nothing; it makes the release that follows count, unlike the stray
    // release at the start of this test.
    Send(session, PEventType::LeftMouseDown, ItemCentre(session, 1, 1), 1);
    EXPECT_FALSE(session.IsDone());
    Send(session, PEventType::LeftMouseUp, ItemCentre(session, 1, 1), 1);
    ASSERT_TRUE(session.IsDone());
    // The choice names the menu that holds the item, and the index counts in that menu: Second is
    // index 1 of the submenu. Code that looks the index up in the outer menu would find the
    // separator.
    EXPECT_EQ(session.GetChoice().menu, menu->GetItemSubmenu(4));
    EXPECT_EQ(session.GetChoice().index, 1);
    EXPECT_EQ(session.GetChoice().tag, 42);
}

TEST_F(PMenuViewTest, ASessionEndsOnReleaseAfterADragOrIsDismissedOutside)
{
    PRef<PMenu> menu = FileMenu();
    struct Step {
        PEventType type;
        long item; // -1 outside the menu
    };
    // A release counts once the session has seen a press or a drag before it. That lets a menu be
    // used with one long drag, or with a click to open and another to choose. A release on a row
    // that cannot be chosen, or on one that leads to a submenu, keeps the menu up, while a press
    // outside ends it at once.
    const struct {
        const char* what;
        std::vector<Step> steps;
        int tag; // 0: dismissed; -1: still open
    } cases[] = {
        {"drag from the opening press, release on Bold",
         {{PEventType::LeftMouseDragged, 3}, {PEventType::LeftMouseUp, 3}},
         3},
        {"right drag, release on Open", {{PEventType::RightMouseDragged, 0}, {PEventType::RightMouseUp, 0}}, 1},
        {"drag out and let go", {{PEventType::LeftMouseDragged, -1}, {PEventType::LeftMouseUp, -1}}, 0},
        {"press outside", {{PEventType::LeftMouseDown, -1}}, 0},
        {"right press outside", {{PEventType::RightMouseDown, -1}}, 0},
        {"release on a disabled item", {{PEventType::LeftMouseDown, 2}, {PEventType::LeftMouseUp, 2}}, -1},
        {"release on a separator", {{PEventType::LeftMouseDown, 1}, {PEventType::LeftMouseUp, 1}}, -1},
        {"release on a submenu item", {{PEventType::LeftMouseDown, 4}, {PEventType::LeftMouseUp, 4}}, -1},
        {"a click without a press first", {{PEventType::LeftMouseUp, 5}}, -1},
    };
    // A new session for each case, since a session that is done takes no further events and one
    // still open remembers its presses.
    for (const auto& c : cases) {
        PMenuSession session(menu.Get());
        ASSERT_TRUE(session.Open(PPointMake(300, 700), 300, 700, 0));
        for (const Step& step : c.steps)
            Send(session, step.type, step.item < 0 ? PPointMake(900, 200) : ItemCentre(session, 0, step.item));
        // The menu should still be up in these cases, so there is no choice to look at.
        if (c.tag < 0) {
            EXPECT_FALSE(session.IsDone()) << c.what;
            continue;
        }
        EXPECT_TRUE(session.IsDone()) << c.what;
        // Tag 0 is also what an unchosen result holds, so IsChosen is checked on its own.
        EXPECT_EQ(session.GetChoice().IsChosen(), c.tag != 0) << c.what;
        EXPECT_EQ(session.GetChoice().tag, c.tag) << c.what;
    }
}

TEST_F(PMenuViewTest, KeysMoveTheHighlightOpenSubmenusAndChoose)
{
    PRef<PMenu> menu = FileMenu();
    {
        PMenuSession session(menu.Get());
        ASSERT_TRUE(session.Open(PPointMake(300, 700), 300, 700, 0));
        Key(session, kKeyDown);
        Key(session, kKeyDown);
        Key(session, kKeyDown);
        // Three presses from no highlight go 0, 3, 4, since the separator and Close are passed
        // over.
        EXPECT_EQ(session.GetView(0)->GetHighlightedItem(), 4);
        Key(session, kKeyRight);
        ASSERT_EQ(session.GetLevelCount(), 2u);
        // Opening with a key lights the first row of the submenu, so the next key already has a
        // row to start from.
        EXPECT_EQ(session.GetView(1)->GetHighlightedItem(), 0);
        Key(session, kKeyDown);
        EXPECT_EQ(session.GetView(1)->GetHighlightedItem(), 1);
        Key(session, kKeyLeft);
        EXPECT_EQ(session.GetLevelCount(), 1u);
        // Left closes just the submenu and leaves Recent lit, so that Return can open it again.
        EXPECT_EQ(session.GetView(0)->GetHighlightedItem(), 4);
        Key(session, kKeyReturn); // on a submenu item: opens it
        ASSERT_EQ(session.GetLevelCount(), 2u);
        Key(session, kKeyReturn);
        ASSERT_TRUE(session.IsDone());
        // The second Return takes First, tag 41, without an arrow key in between, because the
        // first one opened the submenu with that row lit.
        EXPECT_EQ(session.GetChoice().tag, 41);
    }
    {
        PMenuSession session(menu.Get());
        ASSERT_TRUE(session.Open(PPointMake(300, 700), 300, 700, 0));
        Key(session, kKeyReturn); // nothing highlighted
        EXPECT_FALSE(session.IsDone());
        Key(session, kKeyUp);
        // Up from no highlight starts at the last item, Quit.
        EXPECT_EQ(session.GetView(0)->GetHighlightedItem(), 5);
        Key(session, kKeyEscape);
        EXPECT_TRUE(session.IsDone());
        EXPECT_FALSE(session.GetChoice().IsChosen());
        Key(session, kKeyReturn); // done: nothing more
        EXPECT_FALSE(session.GetChoice().IsChosen());
    }
}

TEST_F(PMenuViewTest, SubmenusOpenOnTheLeftAtTheRightEdgeOfTheScreen)
{
    PRef<PMenu> menu = FileMenu();
    PMenuSession session(menu.Get());
    const double width = menu->GetWidth();
    // Puts the menu's right edge at 1430, inside the 1440 of the screen, so the menu itself does
    // not flip. A submenu would start at 1428 on the right and not fit, which forces it to the
    // left.
    ASSERT_TRUE(session.Open(PPointMake(1430 - width, 100), 1430 - width, 100, 0));
    const PRect frame = session.GetWindow(0)->GetFrame();
    // Too low for the menu: it opened upwards from the point.
    EXPECT_EQ(frame.origin.y, 100);
    Send(session, PEventType::MouseMoved, ItemCentre(session, 0, 4));
    ASSERT_EQ(session.GetLevelCount(), 2u);
    const PRect sub = session.GetWindow(1)->GetFrame();
    // The 2 units of overlap are the same as on the right, here between the submenu's right edge
    // and the menu's left one.
    EXPECT_EQ(sub.origin.x + sub.size.width, frame.origin.x + 2);
}

TEST_F(PMenuViewTest, PopUpWithoutADisplayChoosesOnlyThroughATracker)
{
    PRef<PMenu> menu = FileMenu();
    PRef<PView> view = PRef<PView>::Adopt(new PView(PRectMake(0, 0, 50, 20)));
    // With neither a display nor a tracker, PopUp returns at once without a choice. It still
    // counts the call and notes the place, so code that opens menus can be tested without a user.
    EXPECT_FALSE(menu->PopUp(view.Get(), PPointMake(4, 5), false).IsChosen());
    EXPECT_EQ(menu->GetPopUpCount(), 1u);
    EXPECT_EQ(menu->GetLastPopUpLocation().y, 5);

    PMenu* recent = menu->GetItemSubmenu(4);
    PRef<PMenu> stranger = PRef<PMenu>::Adopt(new PMenu);
    stranger->AddItem("Else", 9);
    // The tracker's answer is checked and not simply passed on. An item of the menu or of its
    // submenu is accepted; a disabled item, a separator, an item that opens a submenu, an index
    // past the end, a foreign menu and null all count as no choice.
    const struct {
        PMenu* menu;
        long index;
        int tag; // 0: nothing chosen
    } cases[] = {{menu.Get(), 0, 1}, {recent, 1, 42}, {menu.Get(), 2, 0},     {menu.Get(), 1, 0},
                 {menu.Get(), 4, 0}, {menu.Get(), 6, 0}, {stranger.Get(), 0, 0}, {nullptr, 0, 0}};
    for (const auto& c : cases) {
        // The tag handed back is 0 in each case, so the 1 and the 42 expected below must have been
        // filled in by PopUp from the item itself.
        PMenuSetPopUpTracker([&](PMenu*) { return PMenuChoice{c.menu, c.index, 0}; });
        const PMenuChoice choice = menu->PopUp(nullptr, PPointMake(10, 10), true);
        EXPECT_EQ(choice.tag, c.tag) << c.index;
        EXPECT_EQ(choice.IsChosen(), c.tag != 0) << c.index;
    }
    // A menu never opens itself as a submenu.
    EXPECT_FALSE(recent->SetItemSubmenu(0, menu.Get()));
    // Both this and the line above would close a loop, directly or through Recent, and opening or
    // releasing such menus would have no end.
    EXPECT_FALSE(menu->SetItemSubmenu(0, menu.Get()));
    EXPECT_FALSE(menu->SetItemSubmenu(1, stranger.Get())); // a separator
    EXPECT_TRUE(menu->SetItemSubmenu(0, stranger.Get()));
    // Null takes a submenu away again, which counts as a success and not as a refusal.
    EXPECT_TRUE(menu->SetItemSubmenu(0, nullptr));
}

// The plain trackers get the context they were installed with, read before
// the call so that a tracker may install the next one; null takes them away.
TEST_F(PMenuViewTest, PlainTrackersChooseWithTheirContext)
{
    // The plain trackers are bare functions and capture nothing, so what they see has to go out
    // through the context pointer.
    struct Seen {
        PMenu* menu = nullptr;
        PPopUpButton* button = nullptr;
        int calls = 0;
    } seen;
    PRef<PMenu> menu = FileMenu();
    PMenu::SetPopUpTracker(
        [](PMenu* shown, void* context) {
            Seen* s = static_cast<Seen*>(context);
            s->menu = shown;
            ++s->calls;
            // The next menu: nothing chosen.
            PMenu::SetPopUpTracker([](PMenu*, void*) { return PMenuChoice{}; });
            return PMenuChoice{shown, 0, 0};
        },
        &seen);
    // The tracker answered with tag 0; the 1 is the tag of Open, looked up by PopUp.
    EXPECT_EQ(menu->PopUp(nullptr, PPointMake(1, 1), true).tag, 1);
    EXPECT_EQ(seen.menu, menu.Get());
    // This call reaches the tracker that the first one installed while it ran. It chooses nothing
    // and does not touch the count, which stays at 1.
    EXPECT_FALSE(menu->PopUp(nullptr, PPointMake(1, 1), true).IsChosen());
    EXPECT_EQ(seen.calls, 1);
    // A function object replaces the plain tracker, and a plain one it.
    PMenuSetPopUpTracker([](PMenu* shown) { return PMenuChoice{shown, 0, 0}; });
    EXPECT_EQ(menu->PopUp(nullptr, PPointMake(1, 1), true).tag, 1);
    PMenu::SetPopUpTracker(nullptr, &seen);
    // Taking the plain tracker away removes the function object as well: there is one place for
    // both kinds, and a context passed along with null has no effect.
    EXPECT_FALSE(menu->PopUp(nullptr, PPointMake(1, 1), true).IsChosen());
    EXPECT_EQ(seen.calls, 1);

    PRef<PPopUpButton> button = PRef<PPopUpButton>::Adopt(new PPopUpButton(PRectMake(0, 0, 120, 24), false));
    button->AddMenuItem("A");
    PMenuItem* b = button->AddMenuItem("B");
    PPopUpButton::SetMenuTracker(
        [](PPopUpButton* shown, void* context) {
            Seen* s = static_cast<Seen*>(context);
            s->button = shown;
            ++s->calls;
            PPopUpButton::SetMenuTracker(nullptr);
            // A pop-up button's tracker answers with the index of an entry, so 1 stands for B.
            return 1L;
        },
        &seen);
    button->OpenMenu();
    EXPECT_EQ(seen.button, button.Get());
    EXPECT_EQ(button->GetSelectedItem(), b);
    // Puts the selection on A first, so that an opening that chooses nothing can be told from one
    // that chose B again.
    button->SelectItem(button->ItemAtIndex(0));
    button->OpenMenu(); // the tracker took itself away: nothing chosen
    // Two in all: one call from the menu's tracker and one from the button's, as both count in the
    // same place.
    EXPECT_EQ(seen.calls, 2);
    EXPECT_EQ(button->GetSelectedItem(), button->ItemAtIndex(0));
    PPopUpButtonSetMenuTracker([](PPopUpButton*) { return 1L; });
    button->OpenMenu();
    EXPECT_EQ(button->GetSelectedItem(), b);
    PPopUpButtonSetMenuTracker(nullptr);
}

TEST_F(PMenuViewTest, ItemImagesShowBeforeTheTitlesWithinTheirRows)
{
    // Opaque red, so that an image pixel has a high red and a low blue channel, unlike the light
    // background, where both are high.
    std::vector<uint32_t> red(40 * 40, 0xFFFF0000);
    PImage* tall = PImageCreateWithPixels(40, 40, red.data(), 40 * 4);
    PImage* small = PImageCreateWithPixels(12, 12, red.data(), 12 * 4);
    ASSERT_TRUE(tall && small);
    PRef<PMenu> menu = PRef<PMenu>::Adopt(new PMenu);
    menu->AddItem("Plain", 1);
    menu->AddItem("Small", 2);
    menu->SetItemImage(1, small);
    PRef<PMenuView> view = PRef<PMenuView>::Adopt(new PMenuView(menu.Get()));
    const double titles = std::max(TextWidth("Plain"), TextWidth("Small"));
    // The image column is as wide as the image and is followed by its own gap. The menu has no
    // keys and no submenus, so it ends with the plain right padding instead of the arrow column.
    EXPECT_EQ(view->GetFrame().size.width,
              std::ceil(PMenuViewMarkColumn + 12 + PMenuViewImageGap + titles + PMenuViewRightPadding));
    PGC* gc = Draw(view.Get());
    const PRect row = view->GetItemRect(1);
    // The middle of the small image: 6 of its 12 units across, and 11 down in a row of 22.
    const uint32_t image = PGCBitmapContextGetPixel(gc, int(PMenuViewMarkColumn + 6), int(row.origin.y + 11));
    EXPECT_GT(Channel(image, 16), 0xE0);
    EXPECT_LT(Channel(image, 0), 0x20);
    // The titles of every row start after the image column.
    EXPECT_GT(Darkest(gc, PRectMake(PMenuViewMarkColumn, view->GetItemRect(0).origin.y + 3, 12, 16)), 3 * 0xF0);
    PGCRelease(gc);

    // A tall image is made smaller to fit its row.
    menu->SetItemImage(1, tall);
    // Lays the menu out again, as the image was exchanged after the view had measured its rows.
    view->Layout();
    gc = Draw(view.Get());
    // Uses the row measured with the small image. That holds because the tall image is shrunk to
    // the row and does not make it higher.
    const int top = int(row.origin.y + 2);
    EXPECT_GT(Channel(PGCBitmapContextGetPixel(gc, int(PMenuViewMarkColumn + 2), top), 16), 0xE0);
    // Blue is the channel that tells background from image. It is high at the very top of the row
    // and 19 units across, so the image was made smaller in height and in width.
    EXPECT_GT(Channel(PGCBitmapContextGetPixel(gc, int(PMenuViewMarkColumn + 2), top - 2), 0), 0xE0);
    EXPECT_GT(Channel(PGCBitmapContextGetPixel(gc, int(PMenuViewMarkColumn + 19), top + 5), 0), 0xE0);
    PGCRelease(gc);
    // The menu lets go of the image before the test gives up its own references.
    menu->SetItemImage(1, nullptr);
    PImageRelease(tall);
    PImageRelease(small);
}

TEST_F(PMenuViewTest, APullDownShowsTheEntriesAfterItsTitleWithTheirIndexesAsTags)
{
    // Both kinds of button run through the same checks, so that the two can differ only by the
    // entry left out at the front.
    for (bool pullsDown : {true, false}) {
        PRef<PPopUpButton> button = PRef<PPopUpButton>::Adopt(new PPopUpButton(PRectMake(0, 0, 120, 24), pullsDown));
        button->AddMenuItem("Title");
        PMenuItem* a = button->AddMenuItem("A");
        a->SetState(PButtonStateOn);
        a->SetKeyEquivalent("a");
        a->SetKeyEquivalentModifierMask(PEventModifierFlagCommand);
        button->AddSeparatorItem();
        button->AddMenuItem("B")->SetEnabled(false);
        PFont* font = PFontCreateSystemFont(20);
        button->AddMenuItem("C")->SetTitleFont(font, 0);
        PRef<PMenu> menu = PRef<PMenu>::Adopt(button->CreateShownMenu());
        // A pull-down uses entry 0 as its title and leaves it out of the shown menu, so positions
        // move up by one. The button has five entries, which gives 4 rows or 5.
        const unsigned long first = pullsDown ? 1 : 0;
        ASSERT_EQ(menu->GetItemCount(), 5 - first);
        EXPECT_STREQ(menu->GetItemTitle(1 - first), "A");
        // The tag is the index in the button, not the row in the shown menu. In a pull-down A is
        // row 0 with tag 1, so a choice leads back to the right entry without knowing about the
        // title.
        EXPECT_EQ(menu->GetItemTag(1 - first), 1);
        EXPECT_EQ(menu->GetItemState(1 - first), PButtonStateOn);
        EXPECT_STREQ(menu->GetItemKeyEquivalent(1 - first), "a");
        EXPECT_EQ(menu->GetItemKeyEquivalentModifierMask(1 - first), (unsigned)PEventModifierFlagCommand);
        EXPECT_TRUE(menu->IsSeparatorItem(2 - first));
        EXPECT_FALSE(menu->IsItemEnabled(3 - first));
        EXPECT_EQ(menu->GetItemTag(4 - first), 4);
        // The entry's font itself is handed on, not one that merely looks alike, and it is
        // released only after this comparison.
        EXPECT_EQ(menu->GetItemFont(4 - first), font);
        PFontRelease(font);
        // Without a display nothing is chosen and the selection stays.
        button->OpenMenu();
        EXPECT_EQ(button->GetSelectedItem(), nullptr);
    }
}
