/*
 * Drives a paint control from both ends: changes to its view and window go in, and what comes out
 * is read from recorded callbacks and painted pixels. Open builds the chain of window, view and
 * control, and TestControl overrides the event methods to log what arrives and answer as the test
 * wants. Painting is checked by drawing the window's content into a bitmap and reading single
 * pixels at window coordinates. Positions are in points and the control works in device pixels, so
 * the same frame gives other numbers once the window sits on the screen of scale 2. Each test ends
 * by tearing its window down with DestroyCommon.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mac/controls/LCocoaPaintControlImpl.h"
#include "mac/controls/LControls.h"
#include "mac/menus/LPopupMenu.h"
#include "mac/controls/LPaintControl.h"
#include "mac/windows/LTimerHandler.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PKeyboard.h"
#include "platform/menus/PMenu.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kId = 10;

// Fills what it is asked to paint and notes what reached it.
class TestControl : public LPaintControl {
public:
    void Paint(LPaintContext& context) override
    {
        ++paints;
        // These copies outlive the call, so a test can look at the context's values after the
        // drawing is over.
        alpha = context.alpha;
        base = context.baseTransform;
        rect = PRectMake(context.paintX, context.paintY, context.paintWidth, context.paintHeight);
        PGCSetFillColor(context.graphicsContext, 1, 0, 0, 1);
        // Fills the whole control and not just the dirty rectangle, so a pixel left clear inside
        // the view's frame can be put down to a clip.
        PGCFillRect(context.graphicsContext, PRectMake(0, 0, GetWidth(), GetHeight()));
        // Left pushed on purpose: the paint entry clears it.
        TransformStackPush(context);
        TransformTranslate(context, 5, 5);
    }
    void EvSize() override { ++sizes; }
    void EvShow(bool show) override { shows.push_back(show); }
    void EvDisplayScaleFactorChanged(double scale) override { scales.push_back(scale); }
    void EvMouseMove(int x, int y) override { ++moves; }
    bool EvKeyDown(LKey key) override
    {
        // Noted before the answer is given, so a declined key shows in the list too.
        keys.push_back("down");
        return takeKeys;
    }
    bool EvKeyRepeat(LKey key) override
    {
        keys.push_back("repeat");
        return true;
    }
    bool EvKeyUp(LKey key) override
    {
        keys.push_back("up");
        return true;
    }
    bool EvChar(const char* text) override
    {
        keys.push_back(std::string("char ") + text);
        return true;
    }
    // One list for all key and text callbacks, because their order relative to each other is what
    // the key test compares.
    std::vector<std::string> keys;
    // The answer EvKeyDown gives. While it is false the view offers the same key again as text
    // through EvChar.
    bool takeKeys = false;
    int paints = 0;
    int sizes = 0;
    int moves = 0;
    float alpha = 0;
    PAffineTransform base;
    PRect rect{};
    std::vector<bool> shows;
    std::vector<double> scales;
};

// A timer owner whose ticks do nothing: the test asks just whether its timer is still set.
struct Timers : LTimerHandlerBase {
    void EvTimer(int) override {}
};

class LPaintControlTest : public LMacWindowFixture {
protected:
    // A shown window with the control's view placed at (20, 10) points,
    // 50 x 40, and the control attached.
    void Open(LRecordingWindow& window, TestControl& control)
    {
        window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
        // This origin lies on the screen of scale 1, so right after Open points and pixels are
        // equal. Tests move the window to x = 1600 to reach scale 2.
        window.GetCocoaWindow()->SetFrameOrigin(PPointMake(100, 100));
        // Needed before any drawing: until the window is initialised its views paint nothing.
        window.InitCommon(kLCocoaDialogCenterNone, true);
        view = window.AddViewSurface(kId, LPaintControlFlags{});
        // The control finds its view by the id that AddViewSurface was given, so the view has to
        // exist first.
        control.Init(window, kId);
        // Set after Init, so the control takes its size from a frame change that arrives while it
        // is attached.
        view->SetFrame(PRectMake(20, 10, 50, 40));
    }
    // The caller owns the returned context and has to release it.
    static PGC* Draw(LMacWindow& window) { return DrawContent(window); }
    // Null until Open has run. The test holds no reference of its own and does not release it.
    PView* view = nullptr;
};

TEST_F(LPaintControlTest, PaintsInDevicePixelsFromTheTopLeftOfItsView)
{
    LRecordingWindow window;
    TestControl control;
    Open(window, control);
    EXPECT_EQ(LPaintControl::GetThisProperty(view), &control);
    EXPECT_EQ(control.GetWidth(), 50);
    EXPECT_EQ(control.GetHeight(), 40);

    // On the screen of scale 2 the frame's change gives 100 x 80 pixels.
    window.GetCocoaWindow()->SetFrameOrigin(PPointMake(1600, 100));
    EXPECT_EQ(control.scales, std::vector<double>{2});
    // 41 points at scale 2 make 82 pixels. The width stays 50 points and is now reported as 100.
    view->SetFrameSize(PSizeMake(50, 41));
    EXPECT_EQ(control.GetWidth(), 100);
    EXPECT_EQ(control.GetHeight(), 82);

    PGC* gc = Draw(window);
    EXPECT_EQ(control.paints, 1);
    EXPECT_EQ(control.rect.size.width, 100); // the dirty rectangle, in pixels
    EXPECT_EQ(control.alpha, 1.0f);
    // One unit is one device pixel, y downwards: the base transform says so.
    EXPECT_DOUBLE_EQ(control.base.a, 1);
    EXPECT_DOUBLE_EQ(control.base.d, -1);
    // The view's origin (20, 10) is pixel (40, 20) at scale 2. With 100 x 82 pixels the last one
    // painted is (40 + 99, 20 + 81) = (139, 101), so the four checks sit just inside and just
    // outside two opposite corners.
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 39, 19), 0u);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 40, 20), 0xFFFF0000u);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 139, 101), 0xFFFF0000u);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 140, 102), 0u);
    // The transform the painter left pushed is gone, and so is the 1/s.
    EXPECT_EQ(PGCGetGStateDepth(gc), 0);
    PGCRelease(gc);
    window.DestroyCommon();
}

TEST_F(LPaintControlTest, ADisabledViewPaintsAtHalfOpacityUnlessTold)
{
    LRecordingWindow window;
    TestControl control;
    Open(window, control);
    view->SetEnabled(false);
    EXPECT_FALSE(control.IsEnabled());
    PGC* gc = Draw(window);
    EXPECT_EQ(control.alpha, 0.5f);
    // The painter still fills with opaque red; the halving comes from the context. 255 x 0.5 =
    // 127.5, which rounds to 128 or 0x80.
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 30, 20) >> 24, 0x80u);
    PGCRelease(gc);

    // The view stays disabled, so the change in opacity can come from this setting alone.
    control.SetDimWhenDisabled(false);
    gc = Draw(window);
    EXPECT_EQ(control.alpha, 1.0f);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 30, 20), 0xFFFF0000u);
    PGCRelease(gc);
    window.DestroyCommon();
}

TEST_F(LPaintControlTest, PolygonAndRoundedClipsRestrictThePainting)
{
    LRecordingWindow window;
    TestControl control;
    Open(window, control);
    // Opaque to begin with, so that a change made by SetPolygonRegion can be seen.
    view->SetOpaque(true);
    const LPoint line[] = {{0, 0}, {50, 40}};
    control.SetPolygonRegion(line, 2);
    EXPECT_TRUE(view->IsOpaque()); // two points change nothing
    EXPECT_FALSE(view->HasAssociatedValue(kPaintControlPolygonKey));

    // The upper-left half of the control, cut along its diagonal.
    const LPoint triangle[] = {{0, 0}, {50, 0}, {0, 40}};
    control.SetPolygonRegion(triangle, 3);
    // A clipped view leaves part of its frame unpainted, so it may no longer claim to be opaque.
    EXPECT_FALSE(view->IsOpaque());
    PGC* gc = Draw(window);
    // Window pixel (22, 12) is (2, 2) in the control: 2/50 + 2/40 = 0.09, below 1 and so inside
    // the triangle. Pixel (67, 47) is (47, 37), which gives 0.94 + 0.925 and lies beyond the
    // diagonal.
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 22, 12), 0xFFFF0000u);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 67, 47), 0u);
    PGCRelease(gc);

    // The polygon lives with the view under this key. It has to go, or it would cut the next
    // picture as well as the rounded corners.
    view->RemoveAssociatedValue(kPaintControlPolygonKey);
    control.SetClipCornerRadius(8);
    gc = Draw(window);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 20, 10), 0u);       // the corner is cut
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 21, 30), 0xFFFF0000u); // the edge is not
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 45, 30), 0xFFFF0000u);
    PGCRelease(gc);
    window.DestroyCommon();
}

TEST_F(LPaintControlTest, PaintRequestsWithoutAreaOrAttachmentOrReadyWindowAreIgnored)
{
    LRecordingWindow window;
    TestControl control;
    // Ten pixels of four bytes make the row length of 40.
    PGC* gc = PGCCreateBitmapContext(nullptr, 10, 10, 40);
    control.EvPaint(gc, PRectMake(0, 0, 10, 10)); // not attached
    EXPECT_EQ(control.paints, 0);

    window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
    PView* surface = window.AddViewSurface(kId, LPaintControlFlags{});
    // Attached before the window is initialised and before the view has a frame, so each missing
    // condition can be added on its own below.
    control.Init(window, kId);
    EXPECT_EQ(control.GetWidth(), 0);
    control.EvPaint(gc, PRectMake(0, 0, 10, 10)); // no area yet
    EXPECT_EQ(control.paints, 0);
    surface->SetFrame(PRectMake(0, 0, 10, 10));
    // The window is not initialised yet: its views draw nothing.
    static_cast<LCocoaPaintControlImpl*>(surface)->DrawRect(gc, PRectMake(0, 0, 10, 10));
    EXPECT_EQ(control.paints, 0);
    // The one thing that changes between the two DrawRect calls, so it is what lets the second one
    // through.
    window.InitCommon(kLCocoaDialogCenterNone, true);
    static_cast<LCocoaPaintControlImpl*>(surface)->DrawRect(gc, PRectMake(0, 0, 10, 10));
    EXPECT_EQ(control.paints, 1);
    PGCRelease(gc);

    // A view of another kind leaves the control detached.
    TestControl other;
    PView* plain = new PView(PRectMake(0, 0, 5, 5));
    // The tag matches the id passed to Init below, so the view's kind is the reason for the
    // refusal and not a failed search.
    plain->SetTag(11);
    window.GetRootView()->AddSubview(plain);
    plain->Release();
    other.Init(window, 11);
    EXPECT_EQ(other.GetView(), nullptr);
    EXPECT_EQ(other.GetParentWindow(), nullptr);
    window.DestroyCommon();
}

TEST_F(LPaintControlTest, ScaleChangesReachTheControlOnlyWhenTheRoundedScaleDiffers)
{
    LRecordingWindow window;
    TestControl control;
    Open(window, control);
    PWindow* platform = window.GetCocoaWindow();
    platform->SetFrameOrigin(PPointMake(1600, 100));
    platform->SetFrameOrigin(PPointMake(1700, 100)); // 2 to 2: no notification at all
    EXPECT_EQ(control.scales, std::vector<double>{2});
    EXPECT_EQ(control.GetBackingScaleFactor(), 2);
    EXPECT_GT(view->GetDisplayRequestCount(), 0u);

    // The arguments are the old and the new scale, and both are rounded before they are compared:
    // 2.4 becomes 2, so nothing has changed.
    control.BackingScaleChanged(2, 2.4); // rounds to the same
    EXPECT_EQ(control.scales.size(), 1u);
    // A scale of 0 from the toolkit counts as 1.
    control.BackingScaleChanged(2, 0);
    EXPECT_EQ(control.scales, (std::vector<double>{2, 1}));
    // With 0 counted as 1, both calls are a change from 1 to 1, and the list keeps its two
    // entries.
    control.BackingScaleChanged(1, 0);
    control.BackingScaleChanged(0, 1);
    EXPECT_EQ(control.scales.size(), 2u);
    // The window still stands on the screen of scale 2, so this value comes from the last change
    // the control was told of and not from the window.
    EXPECT_EQ(control.GetBackingScaleFactor(), 1);
    EXPECT_EQ(LPaintControlSaneScale(0), 1);
    EXPECT_EQ(LPaintControlSaneScale(-3), 1);

    // Detached, the control hears nothing more.
    control.DestroyPaintControl();
    // A real change for the window, from scale 2 back to 1, which the detached control must not
    // hear of.
    platform->SetFrameOrigin(PPointMake(100, 100));
    EXPECT_EQ(control.scales.size(), 2u);
    window.DestroyCommon();
}

TEST_F(LPaintControlTest, CharacterUnitsRedrawAndTeardown)
{
    LRecordingWindow window;
    TestControl control;
    Open(window, control);
    // A cell of odd width, so that half a unit falls between two pixels.
    window.SetCharacterCell(15, 16, 15, 16);
    EXPECT_EQ(control.MapCharacterUnitsToPixelsX(0.5f), 8); // 7.5 + 0.5
    EXPECT_EQ(control.MapCharacterUnitsToPixelsY(1.0f), 16);

    // Clears what opening the window left dirty; otherwise the dirty rectangle would be more than
    // the 10 x 10 asked for next.
    view->ClearNeedsDisplay();
    control.Update(4, 4, 10, 10);
    EXPECT_EQ(view->GetDirtyRect().size.width, 10);
    control.UpdateNow();
    EXPECT_EQ(view->GetImmediateDisplayCount(), 1u);
    control.Scroll(0, 12);
    EXPECT_EQ(view->GetLastScrollDelta().height, 12);

    view->SetHidden(true);
    view->SetHidden(false);
    EXPECT_EQ(control.shows, (std::vector<bool>{false, true}));

    // The default cursor covers the bounds; without one there is no rectangle.
    LViewSetDefaultCursor(view, true);
    // Fatal on failure, because the next line reads rectangle 0.
    ASSERT_EQ(view->GetCursorRectCount(), 1ul);
    EXPECT_EQ(view->GetCursorRect(0).size.width, 50);
    view->RemoveAssociatedValue(kDefaultCursorKey);
    // Removing the key is not the whole step: the rectangles are built again here, and this time
    // no default cursor is found.
    view->ResetCursorRects();
    EXPECT_EQ(view->GetCursorRectCount(), 0ul);

    // A timer owner stored with the view goes with the control.
    Timers timers;
    timers.TimerSet(1, 100);
    // The owner is a local of this test, so the view can point to it but not own it. Its timer has
    // to be stopped before the test returns.
    view->SetAssociatedPointer(kTimerHandlerKey, &timers);
    control.SetCapture();
    EXPECT_TRUE(control.IsCaptured());

    control.DestroyPaintControl();
    // A second teardown is allowed and changes nothing; the checks below hold after both calls.
    control.DestroyPaintControl();
    EXPECT_FALSE(timers.HasTimer(1));
    EXPECT_FALSE(control.IsCaptured());
    EXPECT_EQ(LPaintControl::GetThisProperty(view), nullptr);
    // Without a window there is no character cell to measure by, and the result is 0 instead of
    // the 15 the cell above would give.
    EXPECT_EQ(control.MapCharacterUnitsToPixelsX(1.0f), 0);
    // Taken after the teardown, since the steps before it raised the count too. The three calls
    // below must leave it where it is.
    const uint64_t requests = view->GetDisplayRequestCount();
    control.Update();
    control.UpdateNow();
    control.Scroll(1, 1);
    EXPECT_EQ(view->GetDisplayRequestCount(), requests);
    EXPECT_EQ(view->GetImmediateDisplayCount(), 1u);
    window.DestroyCommon();
}

TEST_F(LPaintControlTest, APopupMenuShowsWithTheControlAsItsOwnerWhileUp)
{
    LRecordingWindow window;
    TestControl control;
    LPopupMenu menu;
    control.DisplayPopupMenuLeft(menu); // not attached: nothing
    EXPECT_EQ(menu.GetMenu()->GetPopUpCount(), 0u);
    Open(window, control);
    control.DisplayPopupMenuLeft(menu);
    EXPECT_EQ(menu.GetMenu()->GetPopUpCount(), 1u);
    EXPECT_TRUE(menu.GetMenu()->GetLastPopUpInScreenCoordinates());
    // The owner is set just for the time the menu is up, so it is null again once the call has
    // returned.
    EXPECT_EQ(LPopupMenu::GetPaintControlParent(), nullptr);
    window.DestroyCommon();
}

TEST_F(LPaintControlTest, TheWindowDetachesItsControlsWhenDestroyed)
{
    LRecordingWindow window;
    TestControl control;
    Open(window, control);
    // The control is still attached and DestroyPaintControl is not called: the window's own
    // teardown clears both pointers.
    window.DestroyCommon();
    EXPECT_EQ(control.GetView(), nullptr);
    EXPECT_EQ(control.GetParentWindow(), nullptr);
}

TEST_F(LPaintControlTest, MovesOutsideArriveOnlyUnderCaptureAndButtonsMapByNumber)
{
    LRecordingWindow window;
    TestControl control;
    Open(window, control);
    LPaintControlMouseHandler& handler = control.GetMouseHandler();
    // The control is 50 x 40, so x runs from 0 to 49 and y from 0 to 39. (0, 39) is the last row
    // inside, and x = 50 is one past the end.
    EXPECT_TRUE(handler.EvMouseMove(0, 39));
    EXPECT_FALSE(handler.EvMouseMove(50, 0));
    EXPECT_FALSE(handler.EvMouseMove(-1, 5));
    control.SetCapture();
    EXPECT_TRUE(handler.EvMouseMove(-400, -300));
    LPaintControl::ReleaseCapture();
    // The first move and the captured one. The two refused moves did not reach EvMouseMove.
    EXPECT_EQ(control.moves, 2);

    struct Case {
        // A mask with one bit for each button held down.
        unsigned pressed;
        // A button number, which is not the position of its bit: 1 tests bit value 1, 2 tests 4
        // and 3 tests 2. Numbers 0 and 4 name no button and give false even with all three bits
        // set.
        unsigned button;
        bool expected;
    };
    const Case cases[] = {{1, 1, true}, {4, 2, true}, {2, 2, false}, {2, 3, true},
                          {4, 3, false}, {7, 0, false}, {7, 4, false}};
    for (const Case& c : cases) {
        PApplication::Get().SetPressedMouseButtons(c.pressed);
        EXPECT_EQ(control.IsMouseButtonPressed(c.button), c.expected) << c.pressed << " " << c.button;
    }
    // The application object is shared by the whole test program, so the buttons must not stay
    // pressed for later tests.
    PApplication::Get().SetPressedMouseButtons(0);
    window.DestroyCommon();
}

TEST_F(LPaintControlTest, KeysOnItsViewReachTheControlAndDeclinedOnesComeAsText)
{
    LRecordingWindow window;
    TestControl control;
    Open(window, control);
    auto* paintView = static_cast<LCocoaPaintControlImpl*>(view);
    PWindow* platform = window.GetCocoaWindow();
    // Adopt takes over the reference that new created. The temporary lives to the end of the full
    // expression, so the pointer from Get stays valid during the call it is passed to.
    auto key = [&](PEventType type, uint64_t flags, bool repeat) {
        return PRef<PKeyEvent>::Adopt(new PKeyEvent(type, platform, 0, flags, "a", "a", repeat));
    };
    EXPECT_TRUE(paintView->HandleKeyDown(key(PEventType::KeyDown, 0, false).Get()));
    EXPECT_TRUE(paintView->HandleKeyDown(key(PEventType::KeyDown, 0, true).Get()));
    // With Command held the control still sees "down", but after it declines no text follows and
    // the view reports the key as not handled.
    EXPECT_FALSE(paintView->HandleKeyDown(key(PEventType::KeyDown, PEventModifierFlagCommand, false).Get()));
    EXPECT_TRUE(paintView->HandleKeyUp(key(PEventType::KeyUp, 0, false).Get()));
    control.takeKeys = true;
    EXPECT_TRUE(paintView->HandleKeyDown(key(PEventType::KeyDown, 0, false).Get()));
    // In order: a declined key and its text, the repeat, the Command key without text, the
    // release, and the accepted key, which brings no text either.
    EXPECT_EQ(control.keys, (std::vector<std::string>{"down", "char a", "repeat", "down", "up", "down"}));
    // A disabled view takes no keys.
    paintView->SetEnabled(false);
    EXPECT_FALSE(paintView->HandleKeyDown(key(PEventType::KeyDown, 0, false).Get()));
    window.DestroyCommon();
}

} // namespace
