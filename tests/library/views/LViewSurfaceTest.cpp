/*
 * Puts a surface, the root of a view tree, into a native window control and checks what crosses
 * between the two. Window events pass through the surface's paint adapter to the view under the
 * pointer, the one holding the capture or the one with the focus; commands and repaint areas
 * travel back out. A native size change sets the surface's box, and a box set by message resizes
 * the native control. Tests with a window call Open first and end by destroying the surface, then
 * the window.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/core/LCharsets.h"
#include "library/views/LViewControl.h"
#include "library/views/LViewEdit.h"
#include "library/views/LViewEditMultiline.h"
#include "library/views/LViewSurface.h"
#include "mac/controls/LCocoaPaintControlImpl.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PMouseEvent.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LViewTreeFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kControlId = 1;

// A surface that counts its layouts.
class TestSurface : public LViewSurface {
public:
    void Layout() override { ++layouts; }
    int layouts = 0;
};

// A leaf that also records the focus messages it hears.
class FocusLeaf : public LTestLeafView {
public:
    using LTestLeafView::LTestLeafView;
    // Logs the two focus messages and answers them with 1; other messages go on to the base leaf.
    int MessageHandler(LViewMessage message) override
    {
        if (message.id == kLViewMsgFocusLost || message.id == kLViewMsgFocusGained) {
            focusLog.push_back(message.id == kLViewMsgFocusLost ? "lost" : "gained");
            return 1;
        }
        return LTestLeafView::MessageHandler(message);
    }
    std::vector<std::string> focusLog;
};

// As a vector of x, y, width and height, so that one EXPECT_EQ compares the four and prints them
// on failure.
std::vector<double> Rect(PRect r)
{
    return {r.origin.x, r.origin.y, r.size.width, r.size.height};
}

class LViewSurfaceTest : public LMacWindowFixture {
protected:
    // A shown window whose surface's control sits at (10, 20) points, 200 x
    // 100, with one leaf at (20, 10)-(60, 30).
    void Open(LRecordingWindow& window, TestSurface& surface)
    {
        window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
        window.GetCocoaWindow()->SetFrameOrigin(PPointMake(100, 100));
        window.InitCommon(kLCocoaDialogCenterNone, true);
        view = window.AddViewSurface(kControlId, LPaintControlFlags{});
        surface.hostWindow = &window;
        surface.controlId = kControlId;
        // The surface gets its window and control id before it is initialised and given a child.
        // The move comes last: the size callback it causes then finds an attached surface and sets
        // its box to 200 x 100.
        surface.GetPaintAdapter().Init(window, kControlId);
        surface.ViewInit();
        leaf = &surface.AddNewChildView<FocusLeaf>(7, LTestBox(20, 10, 60, 30));
        window.MoveControlPixels(kControlId, 10, 20, 200, 100);
    }
    // Takes a point inside the control, converts it to window coordinates and sends the event
    // through the window, so the window's own routing has to find the control.
    void Mouse(LRecordingWindow& window, PEventType type, double x, double y)
    {
        const PPoint p = view->ConvertPointToView(PPointMake(x, y), nullptr);
        PRef<PMouseEvent> event = PRef<PMouseEvent>::Adopt(new PMouseEvent(type, window.GetCocoaWindow(), p));
        window.GetCocoaWindow()->SendMouseEvent(event.Get());
    }
    // Calls the control's key handler directly, past the window's dispatch. The result tells
    // whether the tree took the key.
    bool Key(LRecordingWindow& window, const char* text)
    {
        PRef<PKeyEvent> event = PRef<PKeyEvent>::Adopt(
            new PKeyEvent(PEventType::KeyDown, window.GetCocoaWindow(), 0, 0, text, text, false));
        return static_cast<LCocoaPaintControlImpl*>(view)->HandleKeyDown(event.Get());
    }
    // Both are set by Open and only borrowed. The surface's tree holds the leaf, so that pointer
    // is no longer valid after ViewDestroy.
    PView* view = nullptr;
    FocusLeaf* leaf = nullptr;
};

TEST_F(LViewSurfaceTest, TheNativeSizeSetsTheBoxLaysOutAndRepaintsAndTheTreeFindsItsWindow)
{
    LRecordingWindow window;
    TestSurface surface;
    Open(window, surface);
    EXPECT_EQ(window.GetCocoaWindow()->GetFirstResponder(), view);
    view->ClearNeedsDisplay();
    // Open has already caused layouts, so the test counts from here.
    const int before = surface.layouts;
    window.MoveControlPixels(kControlId, 10, 20, 300, 120);
    EXPECT_EQ(surface.box, LTestBox(0, 0, 300, 120));
    EXPECT_EQ(surface.layouts, before + 1);
    EXPECT_TRUE(view->GetNeedsDisplay());
    EXPECT_GE(view->GetDirtyRect().size.width, 300);
    EXPECT_GE(view->GetDirtyRect().size.height, 120);

    EXPECT_EQ(leaf->GetWindowPtr(), &window);
    EXPECT_EQ(leaf->GetAdapter(), &surface.GetPaintAdapter());
    int id = -1;
    EXPECT_EQ(surface.Message(kLViewMsgGetPaintControlId, uint64_t(&id), sizeof(id)), 1);
    EXPECT_EQ(id, kControlId);
    // Adding 0.5 before the cut to int rounds to the nearest pixel: a character width of 7 would
    // give 17.5 + 0.5, so 18.
    EXPECT_EQ(leaf->MapCharacterUnitsToPixelsX(2.5f), int(2.5f * window.GetCharWidthPixels() + 0.5f));
    EXPECT_EQ(leaf->MapCharacterUnitsToPixelsY(2.0f), int(2.0f * window.GetCharHeightPixels() + 0.5f));
    EXPECT_GT(leaf->MapCharacterUnitsToPixelsY(2.0f), 0);
    EXPECT_EQ(leaf->GetPixelsFromLogicalPoints(3.4), 3.0f);

    // A box set by message moves the native control.
    const LViewSurface::Box moved = LTestBox(0, 0, 150, 80);
    EXPECT_EQ(surface.Message(kLViewMsgSetBox, uint64_t(&moved), sizeof(moved)), 1);
    EXPECT_EQ(view->GetFrame().size.width, 150);
    EXPECT_EQ(view->GetFrame().size.height, 80);

    // The screen box: the window's content at (100, 100) plus the control's
    // place.
    const LViewSurface::Box screen = surface.ScreenRectGet();
    EXPECT_EQ(screen.right - screen.left, 150);
    EXPECT_EQ(screen.bottom - screen.top, 80);
    EXPECT_NE(screen.left, 0);

    surface.ViewDestroy();
    window.DestroyCommon();
}

TEST_F(LViewSurfaceTest, InvalidatedBoxesGrowByOnePixelEachSide)
{
    LRecordingWindow window;
    TestSurface surface;
    Open(window, surface);
    view->ClearNeedsDisplay();
    surface.InvalidateRect(LTestBox(10, 10, 20, 20));
    // The 10 x 10 box becomes 12 x 12 with its corner still at (10, 10). The dirty area is cleared
    // before each call, so it shows the effect of that call alone.
    EXPECT_EQ(Rect(view->GetDirtyRect()), (std::vector<double>{10, 10, 12, 12}));
    view->ClearNeedsDisplay();
    // Here a scroll just repaints the box it is given, 4 x 4 grown to 6 x 6; the distance of 40
    // does not enter into the area.
    surface.ViewScroll(kLViewScrollVertical, 40, LTestBox(0, 0, 4, 4));
    EXPECT_EQ(Rect(view->GetDirtyRect()), (std::vector<double>{0, 0, 6, 6}));
    view->ClearNeedsDisplay();
    surface.InvalidateView();
    // The whole box, one pixel further right and down.
    EXPECT_EQ(Rect(view->GetDirtyRect()), (std::vector<double>{0, 0, 201, 101}));
    surface.ViewDestroy();
    window.DestroyCommon();
}

TEST_F(LViewSurfaceTest, MouseAndCommandsTravelBetweenTheWindowAndTheTree)
{
    LRecordingWindow window;
    TestSurface surface;
    Open(window, surface);
    // The mouse layer reads the point one unit higher.
    Mouse(window, PEventType::LeftMouseDown, 25, 16);
    Mouse(window, PEventType::LeftMouseUp, 25, 16);
    ASSERT_GE(leaf->events.size(), 2u);
    // Counted from the leaf's corner at (20, 10): 25 - 20 = 5 across and 16 - 1 - 10 = 5 down.
    EXPECT_EQ(leaf->events[0], (LTestLeafView::Event{kLViewEventLButtonDown, 5, 5}));
    EXPECT_EQ(leaf->events.back(), (LTestLeafView::Event{kLViewEventLButtonUp, 5, 5}));
    // A click outside the leaf reaches nothing.
    leaf->events.clear();
    Mouse(window, PEventType::LeftMouseDown, 150, 80);
    Mouse(window, PEventType::LeftMouseUp, 150, 80);
    EXPECT_TRUE(leaf->events.empty());

    // Under a capture the leaf hears presses anywhere, and a second capture
    // is refused.
    EXPECT_TRUE(surface.MouseCapture(leaf->handle));
    EXPECT_TRUE(surface.GetPaintAdapter().IsCaptured());
    EXPECT_FALSE(surface.MouseCapture(surface.handle));
    EXPECT_EQ(surface.capturedChild, leaf->handle);
    surface.GetPaintAdapter().EvLButtonDown(150, 80);
    ASSERT_EQ(leaf->events.size(), 1u);
    // The adapter is called directly, so y is not shifted this time: 150 - 20 = 130 and 80 - 10 =
    // 70, far outside the leaf's 40 x 20.
    EXPECT_EQ(leaf->events[0], (LTestLeafView::Event{kLViewEventLButtonDown, 130, 70}));
    EXPECT_TRUE(surface.MouseRelease());
    EXPECT_FALSE(surface.GetPaintAdapter().IsCaptured());
    EXPECT_FALSE(surface.MouseRelease());

    // Wheel records carry the delta; the horizontal one is turned round.
    std::vector<int> deltas;
    // A wheel event's data is a pointer to a record, so the delta is copied out during the
    // callback, while the record is sure to exist.
    leaf->onEvent = [&](LViewEvent& event) {
        if (event.id == kLViewEventWheel || event.id == kLViewEventHWheel)
            deltas.push_back(reinterpret_cast<const LViewEventWheelRecord*>(event.data)->delta);
    };
    surface.GetPaintAdapter().EvMouseWheel(30, 15, 3);
    surface.GetPaintAdapter().EvMouseHWheel(30, 15, 3);
    EXPECT_EQ(deltas, (std::vector<int>{3, -3}));

    window.commands.clear();
    leaf->CommandSendToParent();
    leaf->CommandSendToParentWithData(5);
    surface.CommandSendToParent();
    // The window's log keeps ids only, so the leaf's plain command and the one with data 5 look
    // alike. The surface's own command carries its control id.
    EXPECT_EQ(window.commands, (std::vector<int>{7, 7, kControlId}));
    surface.ViewDestroy();
    window.DestroyCommon();
}

TEST_F(LViewSurfaceTest, KeysGoToTheFocusedViewAndFocusLossIsToldOnce)
{
    LRecordingWindow window;
    TestSurface surface;
    Open(window, surface);
    // Nobody has the focus: the key is not taken.
    EXPECT_FALSE(surface.GetPaintAdapter().EvKeyDown(LKey('a')));
    leaf->KeyboardFocusSet(leaf->handle, true);
    EXPECT_EQ(surface.keyboardFocus, leaf->handle);
    EXPECT_TRUE(Key(window, "a"));
    ASSERT_FALSE(leaf->events.empty());
    EXPECT_EQ(leaf->events[0].id, kLViewEventKeyDown);
    leaf->events.clear();
    // Typed text arrives whole, one character event per character.
    std::vector<uint64_t> typed;
    leaf->onEvent = [&](LViewEvent& e) { typed.push_back(e.data); };
    // Five bytes of UTF-8 make three events, and the data of each is a code point, not a byte.
    EXPECT_TRUE(surface.GetPaintAdapter().EvChar("\xc3\xa9t\xc3\xa9"));
    leaf->onEvent = nullptr;
    ASSERT_EQ(leaf->events.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(leaf->events[i].id, kLViewEventChar);
    EXPECT_EQ(typed, (std::vector<uint64_t>{0xe9, 't', 0xe9}));

    // Focus lost: told once, the handle stays; a click changes nothing until
    // the focus is set anew.
    surface.GetPaintAdapter().EvFocusLost();
    EXPECT_EQ(surface.keyboardFocus, leaf->handle);
    Mouse(window, PEventType::LeftMouseDown, 25, 15);
    Mouse(window, PEventType::LeftMouseUp, 25, 15);
    EXPECT_EQ(leaf->focusLog, (std::vector<std::string>{"gained", "lost"}));
    leaf->KeyboardFocusSet(leaf->handle, true);
    // Because the handle was kept, the leaf is both the old and the new holder. Setting the focus
    // therefore tells it "lost" first and then "gained".
    EXPECT_EQ(leaf->focusLog, (std::vector<std::string>{"gained", "lost", "lost", "gained"}));
    // Clearing the focus leaves no view with it.
    surface.KeyboardFocusSet(leaf->handle, false);
    EXPECT_TRUE(surface.keyboardFocus.IsNull());
    EXPECT_FALSE(surface.GetPaintAdapter().EvKeyDown(LKey('a')));
    surface.ViewDestroy();
    window.DestroyCommon();
}

TEST_F(LViewSurfaceTest, TextCommittedByTheInputMethodReachesTheFocusedEditWhole)
{
    LRecordingWindow window;
    TestSurface surface;
    Open(window, surface);
    LViewEdit& edit = surface.AddNewChildView<LViewEdit>(8, LTestBox(10, 40, 190, 64));
    LViewEditMultiline& multiline = surface.AddNewChildView<LViewEditMultiline>(9, LTestBox(10, 70, 190, 98));
    // CJK, an emoji and a CJK extension-B character: the last two lie
    // beyond U+FFFF.
    const std::string committed = "\xe6\x97\xa5\xf0\x9f\x98\x80\xf0\xa0\x80\x8b";
    // The edits give up their text in different ways: one holds UTF-16 that is converted here, the
    // other fills a string whose address comes in a message. Lambdas without captures turn into
    // plain function pointers, so one loop serves both.
    struct Case {
        LViewTemplate<LPaintControlPrePaint>* view;
        std::string (*text)(LViewTemplate<LPaintControlPrePaint>&);
    } cases[] = {
        {&edit, [](LViewTemplate<LPaintControlPrePaint>& v) {
             LStringLongTemplate<char> out;
             LCopyFromUnicode(out, static_cast<LViewEdit&>(v).editText.GetString());
             return std::string(out.GetString());
         }},
        {&multiline, [](LViewTemplate<LPaintControlPrePaint>& v) {
             LStringLongTemplate<char> out;
             v.Message(0x24000401, uint64_t(&out), 0);
             return std::string(out.GetString());
         }},
    };
    for (const Case& c : cases) {
        c.view->KeyboardFocusSet(c.view->handle, true);
        EXPECT_TRUE(surface.GetPaintAdapter().EvChar(committed.c_str()));
        EXPECT_TRUE(surface.GetPaintAdapter().EvChar("!"));
        EXPECT_EQ(c.text(*c.view), committed + "!");
        // Text that breaks off stops there; nothing after it is read.
        EXPECT_TRUE(surface.GetPaintAdapter().EvChar("a\xf0\x9f\x98"));
        // The literal is split because "\xffb" would be read as one hex escape.
        EXPECT_FALSE(surface.GetPaintAdapter().EvChar("\xff" "b"));
        EXPECT_FALSE(surface.GetPaintAdapter().EvChar(""));
        EXPECT_EQ(c.text(*c.view), committed + "!a");
    }
    // The single-line edit's caret stands after the last character: each
    // character beyond U+FFFF took two units.
    EXPECT_EQ(edit.caretIndex, 7u);
    surface.ViewDestroy();
    window.DestroyCommon();
}

TEST_F(LViewSurfaceTest, PaintingFillsTheBackgroundThenPaintsTheChildren)
{
    LRecordingWindow window;
    TestSurface surface;
    Open(window, surface);
    std::vector<int> painted;
    leaf->log = &painted;
    const LGuiColor red{0xff00, 0, 0};
    EXPECT_EQ(surface.Message(kLViewMsgSetBackgroundColour, uint64_t(&red), sizeof(red)), 1);
    PGC* gc = DrawContent(window);
    EXPECT_EQ(painted, std::vector<int>{7});
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 10, 20), 0xFFFF0000u);
    // The control covers x 10 to 209 and y 20 to 119, so this is its last pixel and the next check
    // lies just outside it.
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 209, 119), 0xFFFF0000u);
    EXPECT_NE(PGCBitmapContextGetPixel(gc, 210, 120), 0xFFFF0000u);
    PGCRelease(gc);
    surface.ViewDestroy();
    window.DestroyCommon();
}

TEST_F(LViewSurfaceTest, AButtonClickedInTheWindowCommandsTheWindowWithItsId)
{
    LRecordingWindow window;
    TestSurface surface;
    Open(window, surface);
    auto& button = surface.AddNewChildView<LViewButtonWithText>(42, LTestBox(100, 50, 180, 80));
    window.commands.clear();
    // After the one-unit shift the press lands at y 60, inside the button's 50 to 80. The press
    // captures the mouse; by the end of the release the capture is gone and exactly one command
    // has been sent.
    Mouse(window, PEventType::LeftMouseDown, 120, 61);
    EXPECT_TRUE(button.pressed);
    EXPECT_TRUE(surface.GetPaintAdapter().IsCaptured());
    Mouse(window, PEventType::LeftMouseUp, 120, 61);
    EXPECT_FALSE(surface.GetPaintAdapter().IsCaptured());
    EXPECT_FALSE(surface.captureFlag);
    EXPECT_EQ(window.commands, std::vector<int>{42});
    EXPECT_EQ(surface.keyboardFocus, button.handle);
    // Return on the focused button clicks it again.
    EXPECT_TRUE(surface.GetPaintAdapter().EvKeyDown(LKey(0x24000000u)));
    EXPECT_EQ(window.commands, (std::vector<int>{42, 42}));
    surface.ViewDestroy();
    window.DestroyCommon();
}

// Neither the host window nor the adapter is set here. Calls that need a window do nothing or
// answer with zero, an empty box or nullptr, so a tree can be built and taken down unattached.
TEST_F(LViewSurfaceTest, WithoutAHostWindowTheSurfaceSwallowsAndAnswersZero)
{
    TestSurface surface;
    LTestLeafView& child = surface.AddNewChildView<LTestLeafView>(3, LTestBox(0, 0, 10, 10));
    child.CommandSendToParent();
    child.CommandSendToParentWithData(9);
    EXPECT_EQ(child.MapCharacterUnitsToPixelsX(4), 0);
    EXPECT_EQ(child.MapCharacterUnitsToPixelsY(4), 0);
    EXPECT_EQ(child.GetPixelsFromLogicalPoints(4), 0.0f);
    EXPECT_EQ(surface.ScreenRectGet(), LViewSurface::Box{});
    EXPECT_EQ(child.GetWindowPtr(), nullptr);
    surface.TooltipRunSystem("tip", 1, 2);
    surface.BubbleTipRunSystem("tip", 1, 2);
    surface.InvalidateRect(LTestBox(0, 0, 5, 5));
    // A size callback works unattached too.
    EXPECT_EQ(surface.EventHandler(LViewEvent(kLViewEventSize, 300, 120)), 1);
    EXPECT_EQ(surface.box, LTestBox(0, 0, 300, 120));
    EXPECT_EQ(surface.layouts, 1);
    surface.ViewDestroy();
    EXPECT_EQ(surface.GetFirstChild(), nullptr);
}

} // namespace
