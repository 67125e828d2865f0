/*
 * Checks an image selection list inside a window without a real pointer or keyboard: layout,
 * selection, scrolling, type-ahead, hover tips, painting and the window's calls by control id.
 * Open builds the window and the list, Fill adds items, and input then goes in either as mouse
 * events sent through the window or as direct calls of the list's handlers. Results are read from
 * the list, from the commands the window recorded and from painted pixels. Timed behaviour depends
 * on a clock the test moves by hand, and takes effect only when the loop is run afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mac/drawing/LGuiImage.h"
#include "mac/controls/LImageSelectionList.h"
#include "mac/windows/LKey.h"
#include "mac/windows/LMacWindow.h"
#include "mac/windows/LMouse.h"
#include "mac/controls/LScrollView.h"
#include "mac/controls/LTooltip.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PMouseEvent.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kId = 40;
constexpr int kSelChange = 7001;
constexpr int kDoubleClick = 7002;

// A picture of one colour.
void Solid(LGuiJPG& image, uint32_t argb)
{
    // A local class can't capture argb, so the colour travels through the context pointer. That
    // pointer refers to Solid's own parameter and is valid only until Solid returns.
    struct Fill {
        static void Row(void* context, int, uint32_t* row, int width)
        {
            for (int x = 0; x < width; ++x)
                row[x] = *static_cast<uint32_t*>(context);
        }
    };
    PImage* picture = PImageCreateWithRowWriter(8, 6, &Fill::Row, &argb);
    image.AssignAndRetain(picture);
    // Drops the creator's reference; the image keeps the picture by the one it took.
    PImageRelease(picture);
}

// Drops the alpha byte, so that painted pixels are compared by colour alone.
uint32_t Rgb(uint32_t pixel)
{
    return pixel & 0xFFFFFF;
}

class LImageSelectionListTest : public LMacWindowFixture {
protected:
    // A shown window with a list of the size (points at scale 1) at
    // (10, 10).
    LImageSelectionList* Open(LRecordingWindow& window, int width, int height, uint64_t flags = 0)
    {
        window.CreateCocoaWindow(900, 700, kTitled, false, nullptr);
        window.GetCocoaWindow()->SetFrameOrigin(PPointMake(100, 100));
        window.InitCommon(kLCocoaDialogCenterNone, true);
        // A fixed character cell keeps text sizes, and with them the layout, from depending on the
        // fonts of the machine.
        window.SetCharacterCell(8, 17, 8, 17);
        Drain();
        LImageSelectionListFlags listFlags;
        listFlags.value = flags;
        window.AddImageSelectionList(kId, listFlags);
        window.MoveControlPixels(kId, 10, 10, width, height);
        window.ISLInit(kId);
        window.HandleISLSelChange(kId, kSelChange);
        // Commands from setting up are forgotten, so a test can compare the whole record with what
        // its own input caused.
        window.commands.clear();
        return LImageSelectionList::Find(window, kId);
    }
    // Items with 80 x 60 images in cells 100 pixels wide.
    void Fill(LRecordingWindow& window, const std::vector<std::string>& captions, int cellWidth = 100)
    {
        LGuiJPG image;
        Solid(image, 0xFF20C020);
        // Item data is 100 plus the index, which tells it apart from the index and from the 0
        // given for a missing item. The last argument, -1, puts the item in no group.
        for (size_t i = 0; i < captions.size(); ++i)
            window.ISLAddWithBitmap(kId, captions[i].c_str(), image, 100 + i, 80, 60, -1);
        // The spacing comes after the items and is given in pixels; a height of 0 leaves the row
        // height to the list.
        window.ISLSetIconSpacing(kId, cellWidth, 0);
        window.commands.clear();
    }
    static std::vector<std::string> Numbered(int n)
    {
        std::vector<std::string> captions;
        for (int i = 0; i < n; ++i)
            captions.push_back("Item " + std::to_string(i));
        return captions;
    }
    // A press or release at a point of the list's visible area.
    void Mouse(LRecordingWindow& window, PEventType type, int x, int y, int clicks = 1)
    {
        PView* scroll = window.GetControlHandle(kId);
        const PPoint p = scroll->ConvertPointToView(PPointMake(x + 0.5, y + 0.5), nullptr);
        PRef<PMouseEvent> event =
            PRef<PMouseEvent>::Adopt(new PMouseEvent(type, window.GetCocoaWindow(), p, 0, clicks));
        window.GetCocoaWindow()->SendMouseEvent(event.Get());
    }
    void Click(LRecordingWindow& window, int x, int y)
    {
        Mouse(window, PEventType::LeftMouseDown, x, y);
        Mouse(window, PEventType::LeftMouseUp, x, y);
    }
    // The centre of an item's image, in visible-area pixels.
    static void Centre(LImageSelectionList* list, int item, int& x, int& y)
    {
        const LRectangle& r = list->GetItem(item)->imageRect;
        x = (r.left + r.right) / 2;
        y = (r.top + r.bottom) / 2 - list->GetScrollOffsetY();
    }
    static LKey Key(unsigned code) { return LKey(LKeyValueOfCode(code)); }
};

TEST_F(LImageSelectionListTest, ArrowKeysMoveOnTheGrid)
{
    LRecordingWindow window;
    LImageSelectionList* list = Open(window, 430, 500);
    ASSERT_NE(list, nullptr);
    Fill(window, Numbered(10));
    int columns = 0, rows = 0;
    // Four cells of 100 fit into 430, and ten items then fill rows of 4, 4 and 2.
    list->GetNumberOfColumnsAndRows(columns, rows, -1);
    EXPECT_EQ(columns, 4);
    EXPECT_EQ(rows, 3);

    // Without a selection any arrow selects item 0.
    EXPECT_TRUE(list->EvKeyDown(Key(kLKeyCodeUp)));
    EXPECT_EQ(window.ISLGetCurSel(kId), 0);
    EXPECT_EQ(window.commands, std::vector<int>{kSelChange});

    // Start item, key and the item expected afterwards, on a grid of four columns: item 6 is in
    // column 2 of row 1, and item 9 is the last one in row 2.
    struct Case {
        int from;
        unsigned key;
        int to;
    } cases[] = {
        {6, kLKeyCodeDown, 9},  // column 2 of row 2 does not exist: the last item
        {9, kLKeyCodeDown, 9},  // beyond the last row
        {7, kLKeyCodeRight, 7}, // the last column stays
        {2, kLKeyCodeUp, 2},    // the first row stays
        {5, kLKeyCodeLeft, 4},
        {1, kLKeyCodeDown, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        window.ISLSetCurSel(kId, c.from);
        // Setting the start item is not part of the case, so anything it recorded is dropped
        // before the key.
        window.commands.clear();
        // The key counts as handled even when the selection can't move; otherwise it would go on
        // to the window. A command is sent only for a real change.
        EXPECT_TRUE(list->EvKeyDown(Key(c.key)));
        EXPECT_EQ(window.ISLGetCurSel(kId), c.to);
        EXPECT_EQ(window.commands.size(), c.to == c.from ? 0u : 1u);
        EXPECT_EQ(list->GetSelectionCount(), 1);
    }
    // With a modifier the key is not the list's.
    EXPECT_FALSE(list->EvKeyDown(LKey(LKeyValueOfCode(kLKeyCodeDown) | kLKeyCommand)));
    window.DestroyCommon();
}

TEST_F(LImageSelectionListTest, ManyItemsMoveOnAGridOfAtMost124Rows)
{
    LRecordingWindow window;
    LImageSelectionList* list = Open(window, 150, 300);
    Fill(window, Numbered(250));
    int columns = 0, rows = 0;
    // Two columns would need 125 rows for 250 items, one more than the limit, so the grid for the
    // keys gets three. The row count reported is the limit itself, not the 84 rows that three
    // columns would fill.
    list->GetNumberOfColumnsAndRows(columns, rows, -1);
    EXPECT_EQ(columns, 3);
    EXPECT_EQ(rows, 124);
    // Painted one column wide: 250 rows.
    EXPECT_EQ(list->GetContentHeight(), 250 * list->GetCellHeight());
    window.ISLSetCurSel(kId, 0);
    // The key follows the grid of three columns and not the single painted one, so Down goes from
    // item 0 to item 3.
    list->EvKeyDown(Key(kLKeyCodeDown));
    EXPECT_EQ(window.ISLGetCurSel(kId), 3);
    // Scrolled so that the item shows.
    list->EvKeyDown(Key(kLKeyCodeEnd));
    EXPECT_EQ(list->GetScrollOffsetY(), list->GetContentHeight() - list->GetPageHeightPixels());
    // End only scrolled and left the selection on item 3. Up therefore returns to item 0, and the
    // list scrolls back from the bottom to show it.
    list->EvKeyDown(Key(kLKeyCodeUp));
    EXPECT_EQ(window.ISLGetCurSel(kId), 0);
    EXPECT_EQ(list->GetScrollOffsetY(), list->GetItem(0)->cellRect.top < 0 ? 0 : list->GetItem(0)->cellRect.top);
    const int before = list->GetScrollOffsetY();
    list->EvKeyDown(Key(kLKeyCodePageDown));
    EXPECT_EQ(list->GetScrollOffsetY(), before + list->GetPageHeightPixels());
    list->EvKeyDown(Key(kLKeyCodePageUp));
    // The second page up has less than a page left to go and stops at the top.
    list->EvKeyDown(Key(kLKeyCodePageUp));
    EXPECT_EQ(list->GetScrollOffsetY(), 0);
    list->EvKeyDown(Key(kLKeyCodePageDown));
    list->EvKeyDown(Key(kLKeyCodeHome));
    EXPECT_EQ(list->GetScrollOffsetY(), 0);
    window.DestroyCommon();
}

// A wheel notch over the page moves by pow(page, 2/3) pixels at scale 1,
// as the desktop's scrolled views do; half a notch half as far; none
// outside the page.
TEST_F(LImageSelectionListTest, AWheelNotchMovesByTheDesktopsStep)
{
    LRecordingWindow window;
    LImageSelectionList* list = Open(window, 150, 300);
    Fill(window, Numbered(250));
    const int page = list->GetPageHeightPixels();
    // Enough content below the page is needed, or the end of the list would cut a step short and
    // the distances would not match.
    ASSERT_GT(list->GetContentHeight(), page * 4);
    // A page of 300 pixels, for example, gives 44.8, rounded to 45.
    const long notch = std::lround(std::pow(double(page), 2.0 / 3.0));
    const int inside = page / 2;
    list->EvMouseWheel(20, inside, -LMouseHandler::kWheelNotchDelta);
    EXPECT_EQ(list->GetScrollOffsetY(), notch);
    list->EvMouseWheel(20, inside, -LMouseHandler::kWheelNotchDelta / 2);
    // Half a notch may be rounded either way, hence the tolerance of one pixel.
    EXPECT_NEAR(list->GetScrollOffsetY(), notch + notch / 2, 1);
    // The pointer is below the page here, so the offset has to stay as it was.
    list->EvMouseWheel(20, page + 5, -LMouseHandler::kWheelNotchDelta);
    EXPECT_NEAR(list->GetScrollOffsetY(), notch + notch / 2, 1);
    // Three notches up are more than the one and a half scrolled down, so the offset has to stop
    // at 0.
    for (int i = 0; i < 3; ++i)
        list->EvMouseWheel(20, inside, LMouseHandler::kWheelNotchDelta);
    EXPECT_EQ(list->GetScrollOffsetY(), 0);
    window.DestroyCommon();
}

TEST_F(LImageSelectionListTest, TypeAheadSearchesCaptionsUntilASecondsPause)
{
    LRecordingWindow window;
    LImageSelectionList* list = Open(window, 430, 500);
    Fill(window, {"Cello", "Alto", "march", "Mango", "Clarinet"});
    // Letter case is ignored: M finds "march", the first caption that begins with it. A keeps that
    // item because "march" also begins with MA, and only N moves on to "Mango".
    EXPECT_TRUE(list->EvKeyDown(LKey('M')));
    EXPECT_EQ(window.ISLGetCurSel(kId), 2);
    EXPECT_TRUE(list->EvKeyDown(LKey('A')));
    EXPECT_STREQ(list->GetTypeAheadText(), "MA"); // keys carry capitals
    EXPECT_EQ(window.ISLGetCurSel(kId), 2);
    EXPECT_TRUE(list->EvKeyDown(LKey('N')));
    EXPECT_EQ(window.ISLGetCurSel(kId), 3);

    // The clock counts in microseconds. After 999 milliseconds the typed text is still there, and
    // 2 more take it past the second.
    m_clock.Advance(999 * 1000);
    Loop()->RunOnce(0);
    EXPECT_STREQ(list->GetTypeAheadText(), "MAN");
    m_clock.Advance(2 * 1000);
    Loop()->RunOnce(0);
    EXPECT_STREQ(list->GetTypeAheadText(), "");
    // Had the old text been kept, the search would be for MANC and find nothing. The search starts
    // at the first item, since Cello is chosen although Clarinet comes next after the selected
    // Mango.
    EXPECT_TRUE(list->EvKeyDown(LKey('C')));
    EXPECT_EQ(window.ISLGetCurSel(kId), 0);

    // Searching by text from the program.
    EXPECT_EQ(list->SetCurrentSelection("CLARINET", true), 4);
    // Here the whole caption has to match, unlike in type-ahead. A failed search returns -1 and
    // leaves the selection alone.
    EXPECT_EQ(list->SetCurrentSelection("Clar", true), -1);
    EXPECT_EQ(window.ISLGetCurSel(kId), 4);
    window.DestroyCommon();
}

TEST_F(LImageSelectionListTest, ClicksSelectAndEmptySpaceClears)
{
    LRecordingWindow window;
    LImageSelectionList* list = Open(window, 430, 500);
    Fill(window, Numbered(10));
    int x = 0, y = 0;
    Centre(list, 5, x, y);
    Click(window, x, y);
    EXPECT_EQ(window.ISLGetCurSel(kId), 5);
    EXPECT_EQ(window.commands, std::vector<int>{kSelChange});
    // The click also moves the keyboard focus to the list's document view, which the key event
    // below relies on.
    EXPECT_TRUE(window.GetCocoaWindow()->GetFirstResponder() == list->GetDocumentView());
    // Keys reach the list through its view.
    PRef<PKeyEvent> down = PRef<PKeyEvent>::Adopt(
        new PKeyEvent(PEventType::KeyDown, window.GetCocoaWindow(), kLKeyCodeDown, 0, "", "", false));
    // Down from item 5 in a grid of four columns gives item 9, checked after the next key has been
    // refused.
    EXPECT_TRUE(window.GetCocoaWindow()->KeyDown(down.Get()));
    // Keys the list does not take go on to the window's handling.
    EXPECT_FALSE(list->EvKeyDown(LKey(LKeyValueOfCode(kLKeyCodeEscape))));
    EXPECT_EQ(window.ISLGetCurSel(kId), 9);
    window.ISLSetCurSel(kId, 5);

    // The gap above a cell belongs to no item.
    const LRectangle cell = list->GetItem(5)->cellRect;
    // The image starts 4 pixels below the top of its cell at scale 1.
    EXPECT_EQ(list->GetItem(5)->imageRect.top - cell.top, 4);
    EXPECT_EQ(list->GetItemAtPoint(x, cell.top - 1), -1);
    // The bottom edge is exclusive: the pixel row at cell.bottom is already outside the cell.
    EXPECT_EQ(list->GetItemAtPoint(x, cell.bottom), -1);
    Click(window, x, cell.top - 2);
    EXPECT_EQ(window.ISLGetCurSel(kId), -1);
    EXPECT_EQ(list->GetSelectionCount(), 0);

    // Right clicks: an unselected item is selected, a selected one kept,
    // empty space clears.
    Mouse(window, PEventType::RightMouseDown, x, y);
    Mouse(window, PEventType::RightMouseUp, x, y);
    EXPECT_EQ(window.ISLGetCurSel(kId), 5);
    Mouse(window, PEventType::RightMouseDown, x, y);
    EXPECT_EQ(window.ISLGetCurSel(kId), 5);
    // This point is right of the four columns, which end at 400.
    Mouse(window, PEventType::RightMouseDown, 425, 495);
    EXPECT_EQ(window.ISLGetCurSel(kId), -1);

    // A double click posts its command once one is set.
    window.HandleISLDoubleClick(kId, kDoubleClick);
    Click(window, x, y);
    // A double click arrives as a complete first click, followed by a press and a release with a
    // click count of 2.
    Mouse(window, PEventType::LeftMouseDown, x, y, 2);
    Mouse(window, PEventType::LeftMouseUp, x, y, 2);
    // The record is emptied after the mouse events and before the loop runs. That the command
    // still turns up shows it is posted for a later turn and not sent during the press.
    window.commands.clear();
    Drain();
    EXPECT_EQ(window.commands, std::vector<int>{kDoubleClick});
    window.DestroyCommon();
}

TEST_F(LImageSelectionListTest, ShiftClickOnTheSelectedItemUnselectsOnRelease)
{
    LRecordingWindow window;
    LImageSelectionList* list = Open(window, 430, 500);
    Fill(window, Numbered(4));
    int x = 0, y = 0;
    Centre(list, 1, x, y);
    Click(window, x, y);
    // The modifier state belongs to the process and not to the event, so it has to be set before
    // the press and put back to 0 after the release, or later clicks would count as shifted.
    PKeyboardSetCurrentModifierFlags(PEventModifierFlagShift);
    Mouse(window, PEventType::LeftMouseDown, x, y);
    // The press leaves the item selected; unselecting has to wait for the release.
    EXPECT_TRUE(list->IsItemSelected(1));
    Mouse(window, PEventType::LeftMouseUp, x, y);
    PKeyboardSetCurrentModifierFlags(0);
    EXPECT_FALSE(list->IsItemSelected(1));
    EXPECT_EQ(window.ISLGetCurSel(kId), -1);
    window.DestroyCommon();
}

TEST_F(LImageSelectionListTest, MultipleSelectionByModifiersAndRubberBand)
{
    LRecordingWindow window;
    LImageSelectionList* list = Open(window, 430, 500, LImageSelectionListFlags::kMultipleSelection);
    Fill(window, Numbered(10));
    int x = 0, y = 0;
    Centre(list, 2, x, y);
    Click(window, x, y);
    PKeyboardSetCurrentModifierFlags(PEventModifierFlagCommand);
    Centre(list, 6, x, y);
    Click(window, x, y);
    Centre(list, 1, x, y);
    Click(window, x, y);
    // Command clicks add to the selection: items 2, 6 and 1 are selected now, in the order of the
    // clicks. The current selection is the lowest index, not the latest click.
    EXPECT_EQ(list->GetSelectionCount(), 3);
    EXPECT_EQ(window.ISLGetCurSel(kId), 1); // the first selected
    Click(window, x, y); // toggled off on the release
    EXPECT_EQ(window.ISLGetCurSel(kId), 2);
    PKeyboardSetCurrentModifierFlags(0);

    // A band from empty space over items 0, 1, 4 and 5 toggles them.
    const LRectangle a = list->GetItem(0)->cellRect, b = list->GetItem(5)->cellRect;
    window.commands.clear();
    // The event and the application's button state are separate, so a drag has to set both:
    // pressed before the press, and cleared before the release.
    PApplication::Get().SetPressedMouseButtons(1);
    // Three pixels above the first cell is empty space. A press there without a modifier drops
    // items 2 and 6 and begins the band.
    Mouse(window, PEventType::LeftMouseDown, a.left + 1, a.top - 3);
    EXPECT_EQ(list->GetSelectionCount(), 0); // the press cleared the selection
    // The band only has to touch a cell: 5 pixels into item 5 is enough. Item 2 lies in the column
    // to the right of it and stays out.
    Mouse(window, PEventType::LeftMouseDragged, b.left + 5, b.top + 5);
    EXPECT_TRUE(list->IsBandActive());
    EXPECT_TRUE(list->GetItem(4)->inBand);
    EXPECT_FALSE(list->GetItem(2)->inBand);
    PApplication::Get().SetPressedMouseButtons(0);
    Mouse(window, PEventType::LeftMouseUp, b.left + 5, b.top + 5);
    EXPECT_FALSE(list->IsBandActive());
    // The release turns the band's items into the selection. They were unselected after the press,
    // so toggling selects them.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(list->IsItemSelected(i), i == 0 || i == 1 || i == 4 || i == 5) << i;
    EXPECT_EQ(window.ISLGetCurSel(kId), 0);
    int changes = 0;
    for (int c : window.commands)
        changes += c == kSelChange;
    EXPECT_EQ(changes, 2); // the press's clearing, then the band
    // Dragged below the page, the band scrolls the list while the button
    // is held.
    window.ISLClear(kId);
    Fill(window, Numbered(20));
    window.MoveControlPixels(kId, 10, 10, 330, 150);
    PApplication::Get().SetPressedMouseButtons(1);
    // The narrower list is 150 pixels high, and the drag ends at 170, which is 20 pixels below the
    // page.
    Mouse(window, PEventType::LeftMouseDown, 1, 2);
    Mouse(window, PEventType::LeftMouseDragged, 50, 170);
    EXPECT_TRUE(list->IsBandActive());
    int sx = 0, sy = 0;
    window._GetControlAbsoluteScreenPositionPixels(window.GetControlHandle(kId), sx, sy);
    // No further drag event follows. The scrolling has to come from the loop after 40 milliseconds
    // have passed, so the pointer's place on the screen is set on the application as well.
    PApplication::Get().SetMouseLocation(window.ConvertToCocoaPointScreen(sx + 50, sy + 170));
    m_clock.Advance(40 * 1000);
    Loop()->RunOnce(0);
    EXPECT_GT(list->GetScrollOffsetY(), 0);
    // In three columns item 6 opens the third row, and the band has grown down to it as the
    // content scrolled.
    EXPECT_TRUE(list->GetItem(6)->inBand);
    PApplication::Get().SetPressedMouseButtons(0);
    Mouse(window, PEventType::LeftMouseUp, 50, 170);
    EXPECT_TRUE(list->IsItemSelected(6));
    // The release also has to end the mouse capture that the drag needed.
    EXPECT_FALSE(list->IsCaptured());

    // A move without the button forgets a band.
    Mouse(window, PEventType::MouseMoved, 5, 5);
    EXPECT_FALSE(list->IsBandActive());
    window.DestroyCommon();
}

TEST_F(LImageSelectionListTest, ContentHeightAllowsForTheScrollerItMakes)
{
    const int thickness = LScrollerThicknessPixels(1);
    // The rows expected follow from whether a scroller takes its thickness from the width. At 400
    // plus half a thickness, four columns fit without a scroller, but beside one less than 400 is
    // left and only three fit. 20 items then need 7 rows instead of 5.
    struct Case {
        int items;
        int width;
        int height;
        int rows;
    } cases[] = {
        {7, 330, 600, 3},                       // three columns
        {20, 400 + thickness / 2, 150, 7},      // taller either way: three columns beside the scroller
        {20, 400 + thickness / 2, 5 * 110, 5},  // four columns fit the page: no scroller
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        LRecordingWindow window;
        LImageSelectionList* list = Open(window, c.width, c.height);
        Fill(window, Numbered(c.items));
        // The third case counts on five rows fitting into 550 pixels, which holds only up to this
        // cell height.
        ASSERT_LE(list->GetCellHeight(), 110);
        EXPECT_EQ(list->GetContentHeight(), std::max(c.rows * list->GetCellHeight(), 1));
        window.DestroyCommon();
    }
}

TEST_F(LImageSelectionListTest, LongCaptionsShowTheirWholeTextAsHoverTip)
{
    LRecordingWindow window;
    LImageSelectionList* list = Open(window, 430, 500);
    Fill(window, {"Short", "A caption long enough to need two lines", "A caption so very long that it needs "
                                                                       "three lines or more in its cell"});
    EXPECT_FALSE(list->GetItem(0)->captionMayBeCut);
    // The mark is set for a caption of two lines too, so it stands for a possible cut and not for
    // a certain one.
    EXPECT_TRUE(list->GetItem(1)->captionMayBeCut);
    EXPECT_TRUE(list->GetItem(2)->captionMayBeCut);
    // A caption that needs more lines gets no more than the common caption height, so rows stay
    // equally high.
    EXPECT_EQ(list->GetItem(2)->captionRect.bottom - list->GetItem(2)->captionRect.top, list->GetCaptionHeight());

    auto hover = [&](int item) {
        const LRectangle& r = list->GetItem(item)->captionRect;
        list->EvMouseHover(r.left + 1, r.top + 1);
    };
    hover(0);
    // The tip object may not exist before the first tip is needed, so a missing one counts as not
    // shown.
    EXPECT_TRUE(window.GetBubbleTip().tip == nullptr || !window.GetBubbleTip().tip->IsShown());
    hover(2);
    ASSERT_NE(window.GetBubbleTip().tip, nullptr);
    EXPECT_TRUE(window.GetBubbleTip().tip->IsShown());
    list->EvMouseHover(425, 495);
    // Leaving the caption hides the tip but keeps the object, so the pointer can still be used
    // here.
    EXPECT_FALSE(window.GetBubbleTip().tip->IsShown());
    window.DestroyCommon();
}

TEST_F(LImageSelectionListTest, PaintsSelectionAndSharedImages)
{
    LRecordingWindow window;
    LImageSelectionList* list = Open(window, 430, 500);
    LGuiJPG green, red;
    Solid(green, 0xFF20C020);
    Solid(red, 0xFFD02020);
    list->SetIconWidth(80);
    list->SetImageHeight(60);
    // The same picture is added twice to get two entries with indices of their own. Only this lets
    // a later replacement change one entry and leave the other.
    const int own = list->AddImage(green), shared = list->AddImage(green);
    // Items 2 and 5 share one image.
    for (int i = 0; i < 6; ++i)
        window.ISLAdd(kId, "Key", i == 2 || i == 5 ? shared : own, i, -1);
    window.ISLSetIconSpacing(kId, 100, 0);
    window.ISLSetCurSel(kId, 0);

    PGC* gc = DrawContent(window);
    const LRectangle image0 = list->GetItem(0)->imageRect, caption0 = list->GetItem(0)->captionRect;
    // The list is at (10, 10) in the window, hence the 10 added to its coordinates. Two pixels
    // left of the image lies the selection's frame, while the image itself keeps its colour.
    EXPECT_EQ(Rgb(PGCBitmapContextGetPixel(gc, 10 + image0.left - 2, 10 + image0.top + 10)), 0x3875D7u);
    EXPECT_EQ(Rgb(PGCBitmapContextGetPixel(gc, 10 + image0.left + 10, 10 + image0.top + 10)), 0x20C020u);
    // The caption's highlight is centred in the cell.
    const int captionLeft = caption0.left + 4 + (100 - 12 - (caption0.right - caption0.left)) / 2;
    EXPECT_EQ(Rgb(PGCBitmapContextGetPixel(gc, 10 + captionLeft + 1, 10 + (caption0.top + caption0.bottom) / 2)),
              0x3875D7u);
    const LRectangle image1 = list->GetItem(1)->imageRect;
    // Item 1 is not selected, so the same place beside its image shows the white background.
    EXPECT_EQ(Rgb(PGCBitmapContextGetPixel(gc, 10 + image1.left - 2, 10 + image1.top + 10)), 0xFFFFFFu);
    PGCRelease(gc);

    // The replacement goes to the shared entry and not to the item, so item 5 changes along with
    // item 2. The list holds the very picture of red and not a copy.
    window.ISLReplaceImage(kId, 2, red);
    EXPECT_EQ(list->GetImage(list->GetImageIndex(5)), red.GetImage());
    gc = DrawContent(window);
    for (int item : {2, 5}) {
        const LRectangle r = list->GetItem(item)->imageRect;
        EXPECT_EQ(Rgb(PGCBitmapContextGetPixel(gc, 10 + r.left + 10, 10 + r.top + 10)), 0xD02020u) << item;
    }
    // Item 3 uses the other entry, which was made from the same green picture and must not change.
    const LRectangle r3 = list->GetItem(3)->imageRect;
    EXPECT_EQ(Rgb(PGCBitmapContextGetPixel(gc, 10 + r3.left + 10, 10 + r3.top + 10)), 0x20C020u);
    PGCRelease(gc);
    window.DestroyCommon();
}

TEST_F(LImageSelectionListTest, OperationsWithoutAListAndTheListsEnd)
{
    LRecordingWindow window;
    LImageSelectionList* list = Open(window, 430, 500);
    Fill(window, Numbered(3));
    EXPECT_EQ(window.ISLGetItemData(kId, 1), 101u);
    EXPECT_EQ(window.ISLGetItemData(kId, 3), 0u);
    // A refused item returns -1 and leaves the count as it was.
    EXPECT_EQ(window.ISLAdd(kId, "X", 0, 5, 12), -1); // no such group
    EXPECT_EQ(list->GetItemCount(), 3);
    const std::string longCaption(400, 'x');
    EXPECT_EQ(window.ISLAdd(kId, longCaption.c_str(), -1, 9, -1), 3);
    // Captions are cut to 259 characters; the item is still added.
    EXPECT_EQ(std::string(list->GetItem(3)->caption).size(), 259u);
    // With four items, index 7 is out of range and results in no selection.
    window.ISLSetCurSel(kId, 7);
    EXPECT_EQ(window.ISLGetCurSel(kId), -1);
    // Absurd spacings lay out and navigate without harm.
    for (int cell : {-200, 0, 2147483647}) {
        window.ISLSetIconSpacing(kId, cell, cell);
        window.ISLSetCurSel(kId, 0);
        EXPECT_TRUE(list->EvKeyDown(Key(kLKeyCodeDown)));
        EXPECT_TRUE(list->EvKeyDown(Key(kLKeyCodeRight)));
        EXPECT_GE(window.ISLGetCurSel(kId), 0);
        EXPECT_GE(list->GetCellWidth(), 0);
    }
    window.ISLSetIconSpacing(kId, 100, 0);
    window.ISLSetCurSel(kId, 1);
    window.commands.clear();
    window.ISLClear(kId);
    EXPECT_EQ(window.ISLGetCurSel(kId), -1);
    EXPECT_EQ(list->GetItemCount(), 0);
    // Clearing drops the selection without sending a change command.
    EXPECT_TRUE(window.commands.empty());

    // Id 99 has had no list at all, and kId loses its list in the second round. Both have to give
    // the same answers, and the calls without a result have to do nothing.
    for (int id : {99, kId}) {
        if (id == kId)
            window.ISLDestroy(kId);
        EXPECT_EQ(LImageSelectionList::Find(window, id), nullptr);
        EXPECT_EQ(window.ISLAdd(id, "X", 0, 5, -1), -1);
        EXPECT_EQ(window.ISLGetItemData(id, 0), 0u);
        EXPECT_EQ(window.ISLGetCurSel(id), -1);
        window.ISLSetCurSel(id, 0);
        window.ISLClear(id);
        window.HandleISLDoubleClick(id, 5);
    }
    // A second list goes with its window.
    window.AddImageSelectionList(kId + 1, 10, 300, 200, 100);
    window.ISLInit(kId + 1);
    window.ISLAdd(kId + 1, "Left", -1, 1, -1);
    EXPECT_NE(LImageSelectionList::Find(window, kId + 1), nullptr);
    int x = 0, y = 0, w = 0, h = 0;
    window.GetControlPixels(kId + 1, x, y, w, h);
    EXPECT_EQ(w, 200);
    window.DestroyCommon();
}

} // namespace

namespace {

// Creation takes points, while sizes and item rectangles are in backing pixels. At scale 2 a list
// of 200 x 100 points is therefore 400 x 200 pixels.
TEST_F(LImageSelectionListTest, SizesAreBackingPixels)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(600, 400, kTitled, false, nullptr);
    window.GetCocoaWindow()->SetFrameOrigin(PPointMake(1600, 100)); // the screen at scale 2
    window.InitCommon(kLCocoaDialogCenterNone, true);
    ASSERT_EQ(window.GetBackingScaleFactor(), 2);
    window.AddImageSelectionList(kId, 10, 10, 200, 100);
    window.ISLInit(kId);
    int x = 0, y = 0, w = 0, h = 0;
    window.GetControlPixels(kId, x, y, w, h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 200);
    LImageSelectionList* list = LImageSelectionList::Find(window, kId);
    LGuiJPG image;
    Solid(image, 0xFF000000);
    window.ISLAddWithBitmap(kId, "One", image, 1, 80, 60, -1);
    // Without a set spacing the cell is the icon plus a margin: 20 pixels at scale 2 and 10 at
    // scale 1, as the width of 50 for an icon of 40 shows below.
    EXPECT_EQ(list->GetCellWidth(), 80 + 20);
    EXPECT_EQ(list->GetCellHeight(), 60 + list->GetCaptionHeight() + 32);
    const LRectangle& r = list->GetItem(0)->imageRect;
    EXPECT_EQ(r.top - list->GetItem(0)->cellRect.top, 8);

    // A move to another scale rescales the sizes.
    list->EvDisplayScaleFactorChanged(1);
    EXPECT_EQ(list->GetIconWidth(), 40);
    EXPECT_EQ(list->GetImageHeight(), 30);
    EXPECT_EQ(list->GetCellWidth(), 50);
    window.DestroyCommon();
}

} // namespace
