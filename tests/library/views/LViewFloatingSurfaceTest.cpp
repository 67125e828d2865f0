/*
 * Opens a floating list from an owner view and checks where its window appears, how it holds the
 * mouse and what closes it. The list gets its own host window, a child of the owner's window, and
 * captures the mouse so that presses elsewhere reach it and close it. After closing, the host
 * waits in the owner window's safe-delete list, which the tests empty themselves. A last test
 * sends typed text through the adapter of a drawn dialog.
 */
#include <gtest/gtest.h>

#include <vector>

#include "library/views/LViewFloatingSurface.h"
#include "platform/windows/PMouseEvent.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LViewTreeFixture.h"

namespace {

constexpr int kOwnerSurfaceId = 3;

// A drop-down list stand-in: one leaf filling it.
class TestList : public LViewFloatingSurfaceModeless {
public:
    // Runs on each opening, because closing removes the list's children. The item pointer is
    // therefore valid only while the list is open.
    void ViewInit() override { item = &AddNewChildView<LTestLeafView>(9, LTestBox(0, 0, 100, 60)); }
    LTestLeafView* item = nullptr;
};

// A drawn dialog with nothing to show for Help.
class TestDialogSurface : public LViewFloatingSurface {
public:
    void CmHelp() override {}
};

// OpenOwner is left to the tests, since some need no window; TearDown runs in either case.
class LViewFloatingSurfaceTest : public LMacWindowFixture {
protected:
    // The owner: a leaf at (20, 30)-(120, 50) of a surface whose control
    // sits at (0, 0) of a shown window.
    void OpenOwner()
    {
        window.CreateCocoaWindow(600, 400, PWindowStyleTitled | PWindowStyleClosable, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterScreen, true);
        Drain();
        window.AddViewSurface(kOwnerSurfaceId, LPaintControlFlags{});
        // The surface is wired to the window by hand, and its id must match the one given to
        // AddViewSurface, or the two would not find each other.
        surface.hostWindow = &window;
        surface.controlId = kOwnerSurfaceId;
        surface.GetPaintAdapter().Init(window, kOwnerSurfaceId);
        window.MoveControlPixels(kOwnerSurfaceId, 0, 0, 600, 400);
        owner = &surface.AddNewChildView<LTestLeafView>(4, LTestBox(20, 30, 120, 50));
    }
    void TearDown() override
    {
        // The list goes first: its host window is a child of the window destroyed below, and its
        // owner is a view of the surface.
        list.ViewFloatingDestroy();
        surface.ViewDestroy();
        window.DestroyCommon();
        LMacWindowFixture::TearDown();
    }
    LRecordingWindow window;
    LViewSurface surface;
    LTestLeafView* owner = nullptr;
    TestList list;
};

} // namespace

TEST_F(LViewFloatingSurfaceTest, OpensAChildWindowBelowItsOwnerHoldingTheMouse)
{
    OpenOwner();
    // The box is relative to the owner's top left corner. The owner is 50 - 30 = 20 high, so a top
    // of 20 puts the list directly under it.
    list.ViewFloatingInit(owner->handle, LTestBox(0, 20, 100, 80));
    LViewFloatingAdapterModeless* host = list.host;
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(list.owner, owner->handle);
    EXPECT_EQ(list.hostWindow, host);
    EXPECT_EQ(list.controlId, 1);
    ASSERT_NE(list.item, nullptr);
    PWindow* own = host->GetCocoaWindow();
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->IsVisible());
    EXPECT_EQ(own->GetParentWindow(), window.GetCocoaWindow());
    EXPECT_EQ(own->GetStyleMask() & PWindowStyleTitled, 0u);

    // The screen box: the owner's screen corner plus the box.
    const LViewSurface::Box ownerScreen = owner->ScreenRectGet();
    const LViewSurface::Box at = host->GetScreenBox();
    EXPECT_EQ(at.left, ownerScreen.left);
    EXPECT_EQ(at.top, ownerScreen.top + 20);
    EXPECT_EQ(at.GetWidth(), 100);
    EXPECT_EQ(at.GetHeight(), 60);
    int x = 0, y = 0, w = 0, h = 0;
    host->GetWindowPosition(x, y);
    host->GetClientSize(w, h);
    EXPECT_EQ(x, int(at.left));
    EXPECT_EQ(y, int(at.top));
    EXPECT_EQ(w, 100);
    // Inside its own window the list starts at (0, 0); the offset from the owner is held by the
    // window's position alone.
    EXPECT_EQ(list.box, LTestBox(0, 0, 100, 60));

    // It holds the capture; a child's release leaves it with the list.
    EXPECT_TRUE(list.captureFlag);
    EXPECT_EQ(list.capturedChild, list.handle);
    EXPECT_TRUE(list.GetPaintAdapter().IsCaptured());
    EXPECT_TRUE(list.MouseCapture(list.item->handle));
    EXPECT_EQ(list.capturedChild, list.item->handle);
    EXPECT_TRUE(list.MouseRelease());
    EXPECT_EQ(list.capturedChild, list.handle);
    EXPECT_TRUE(list.GetPaintAdapter().IsCaptured());

    // A click inside, edges included, reaches the list.
    list.GetPaintAdapter().EvLButtonDown(100, 60);
    // The list is 100 x 60, so (100, 60) is its far corner and still counts as inside. Were that
    // edge outside, this press would close the list.
    ASSERT_EQ(list.item->events.size(), 1u);
    EXPECT_EQ(list.item->events[0].id, kLViewEventLButtonDown);
    EXPECT_TRUE(list.IsOpen());

    // Commands with extra 1 or 2 stay; any other tells the owner.
    list.Command(9, 1);
    list.Command(9, 2);
    EXPECT_TRUE(owner->events.empty());
    list.Command(9, 0);
    ASSERT_EQ(owner->events.size(), 1u);
    EXPECT_EQ(owner->events[0].id, kLViewEventFloatingCommand);
}

TEST_F(LViewFloatingSurfaceTest, AnOutsideClickOrAFocusLossClosesItOnceAndItOpensAgain)
{
    OpenOwner();
    // The second pass opens the same list object again, so state left over from the first closing
    // would show up here.
    for (bool byClick : {true, false}) {
        SCOPED_TRACE(byClick ? "click" : "focus");
        list.ViewFloatingInit(owner->handle, LTestBox(0, 20, 100, 80));
        ASSERT_TRUE(list.IsOpen());
        PWindow* own = list.host->GetCocoaWindow();
        ASSERT_NE(own, nullptr);
        // Keeps the native window alive past the closing, so its visibility can still be asked
        // below.
        PRef<PWindow> hold;
        hold.Set(own);
        // Event data is unsigned, so -5 is widened to 64 bits as a signed value first; the
        // receiver can then read it back as a negative x, left of the list.
        if (byClick) {
            // Under the capture a press outside arrives in the list's pixels.
            EXPECT_EQ(list.EventHandler(LViewEvent(kLViewEventLButtonDown, uint64_t(int64_t(-5)), 10)), 1);
        } else {
            // The item is given the focus first, so that the loss reported next happens to a list
            // that really had it.
            list.KeyboardFocusSet(list.item->handle, true);
            list.GetPaintAdapter().EvFocusLost();
        }
        EXPECT_FALSE(list.IsOpen());
        EXPECT_FALSE(list.captureFlag);
        EXPECT_FALSE(list.GetPaintAdapter().IsCaptured());
        EXPECT_EQ(list.hostWindow, nullptr);
        EXPECT_EQ(list.GetFirstChild(), nullptr);
        EXPECT_FALSE(own->IsVisible());
        // Closing again changes nothing.
        list.ViewFloatingDestroy();
        EXPECT_FALSE(list.IsOpen());
        // The host waits in the owner window's safe-delete list.
        window.DeleteSafeList();
    }
}

// Covers the whole route from the event queue, where the test above calls the list's handler
// directly.
TEST_F(LViewFloatingSurfaceTest, APressInTheOwnerWindowReachesTheOpenListAndClosesIt)
{
    OpenOwner();
    list.ViewFloatingInit(owner->handle, LTestBox(0, 20, 100, 80));
    ASSERT_TRUE(list.IsOpen());
    // A press far from the list, in the owner's window, through the
    // application's event funnel (window points, y upwards).
    PRef<PMouseEvent> down = PRef<PMouseEvent>::Adopt(
        new PMouseEvent(PEventType::LeftMouseDown, window.GetCocoaWindow(), PPointMake(500, 50)));
    Loop()->QueueEvent(down.Get());
    Loop()->DispatchPendingEvents();
    EXPECT_FALSE(list.IsOpen());
    // The press only closes the list; nothing of it is passed on to the owner.
    EXPECT_TRUE(owner->events.empty());
    window.DeleteSafeList();
}

// The lone root has no window to attach a child to. Opening must then stop before the capture is
// taken, leaving the list as if never opened.
TEST_F(LViewFloatingSurfaceTest, AnOwnerOutsideAnyWindowOpensNothing)
{
    LTestViewRoot root;
    LTestLeafView& lonely = root.AddNewChildView<LTestLeafView>(1, LTestBox(0, 0, 10, 10));
    list.ViewFloatingInit(lonely.handle, LTestBox(0, 0, 50, 50));
    EXPECT_FALSE(list.IsOpen());
    EXPECT_FALSE(list.captureFlag);
    EXPECT_EQ(list.hostWindow, nullptr);
    root.ViewDestroy();
}

TEST_F(LViewFloatingSurfaceTest, TextTypedIntoADrawnDialogArrivesWhole)
{
    TestDialogSurface dialog;
    LTestLeafView& field = dialog.AddNewChildView<LTestLeafView>(2, LTestBox(0, 0, 50, 20));
    // Typed characters go to the focused view, so without this the field would receive none.
    field.KeyboardFocusSet(field.handle, true);
    std::vector<uint64_t> typed;
    field.onEvent = [&](LViewEvent& e) { typed.push_back(e.data); };
    LViewFloatingAdapter host(dialog);
    // Seven bytes of UTF-8 become three events, one for each code point: one byte for a, four for
    // U+1F600 and two for U+00E9. Sending bytes or UTF-16 halves would give more entries.
    EXPECT_TRUE(host.EvChar("a\xf0\x9f\x98\x80\xc3\xa9"));
    EXPECT_EQ(typed, (std::vector<uint64_t>{'a', 0x1f600, 0xe9}));
    dialog.ViewDestroy();
}
