/*
 * Checks how a window shares its content rectangle with a toolbar, first by the height left to the
 * content view, then by which view receives a press. The toolbar is changed both through the
 * window and directly, and the window has to follow either way. Both tests set up the backend
 * themselves, and close the window and reset the application while it is still installed.
 */
#include <gtest/gtest.h>

#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

namespace {

// Gathers the change bits of successive calls into one mask, so a test clears it and then asks
// whether a bit came up since.
struct ToolbarPeer : PWindowPeer {
    unsigned changes = 0;
    void WindowChanged(PWindow*, unsigned c) override { changes |= c; }
};

// A visible toolbar takes its band from the top of the content rectangle,
// whichever way it is shown, hidden, resized or replaced.
TEST(PWindowToolbar, TheContentViewGetsWhatTheBandLeaves)
{
    PApplication::Get().Reset();
    const PScreenDescription screen{PRectMake(0, 0, 1440, 900), PRectMake(0, 0, 1440, 900), 1};
    PRef<PBackend> backend = PRef<PBackend>::Adopt(new PNullBackend(&screen, 1));
    PBackendInstallation install(backend.Get());
    PRef<PWindow> window = PRef<PWindow>::Adopt(new PWindow(PRectMake(100, 100, 400, 300), PWindowStyleTitled));
    auto* peer = new ToolbarPeer;
    window->SetPeer(peer);
    PRef<PView> content = PRef<PView>::Adopt(new PView);
    window->SetContentView(content.Get());
    PRef<PToolbar> toolbar = PRef<PToolbar>::Adopt(new PToolbar(40));

    window->SetToolbar(toolbar.Get());
    // The band takes 40 of the 300 points from the content view, while the window's content
    // rectangle keeps its full height.
    EXPECT_EQ(content->GetFrame().size.height, 260);
    EXPECT_EQ(window->GetContentRect().size.height, 300);
    window->ToggleToolbarShown();
    EXPECT_EQ(content->GetFrame().size.height, 300);
    // Cleared so that the toolbar bit below can only come from SetVisible, which is called on the
    // toolbar and not on the window.
    peer->changes = 0;
    toolbar->SetVisible(true);
    EXPECT_EQ(content->GetFrame().size.height, 260);
    EXPECT_TRUE(peer->changes & PWindowChangeToolbar);
    toolbar->SetHeight(50);
    EXPECT_EQ(content->GetFrame().size.height, 250);
    window->SetFrame(PRectMake(100, 100, 400, 428), true);
    // The frame of 428 less a title bar of 28 leaves 400, and the band takes 50 of that.
    EXPECT_EQ(content->GetFrame().size.height, 350);
    // A band taller than the content leaves an empty view, never a negative one.
    toolbar->SetHeight(1000);
    EXPECT_EQ(content->GetFrame().size.height, 0);
    window->SetToolbar(nullptr);
    EXPECT_EQ(content->GetFrame().size.height, 400);
    // A toolbar no longer shown by the window changes nothing there.
    toolbar->SetHeight(20);
    EXPECT_EQ(content->GetFrame().size.height, 400);
    window->Close();
    PApplication::Get().Reset();
}

} // namespace

namespace {

// Counts the presses that reach it, which tells the band and the content apart when both are of
// this type.
struct Clicked : PView {
    int downs = 0;
    void MouseDown(PEvent*) override { ++downs; }
};

// The toolbar's view lies over the band, takes the presses there and goes
// with the band.
TEST(PWindowToolbar, TheBandViewCoversTheBandAndTakesItsPresses)
{
    PApplication::Get().Reset();
    const PScreenDescription screen{PRectMake(0, 0, 1440, 900), PRectMake(0, 0, 1440, 900), 1};
    PRef<PBackend> backend = PRef<PBackend>::Adopt(new PNullBackend(&screen, 1));
    PBackendInstallation install(backend.Get());
    PRef<PWindow> window = PRef<PWindow>::Adopt(new PWindow(PRectMake(100, 100, 400, 300), PWindowStyleTitled));
    PRef<Clicked> content = PRef<Clicked>::Adopt(new Clicked);
    window->SetContentView(content.Get());
    PRef<PToolbar> toolbar = PRef<PToolbar>::Adopt(new PToolbar(40));
    PRef<Clicked> band = PRef<Clicked>::Adopt(new Clicked);
    toolbar->SetView(band.Get());
    window->SetToolbar(toolbar.Get());
    EXPECT_EQ(band->GetWindow(), window.Get());
    // Here y counts up from the bottom of the content rectangle, so a band of 40 at the top of 300
    // starts at 260.
    EXPECT_EQ(band->GetFrame().origin.y, 260);
    EXPECT_EQ(band->GetFrame().size.height, 40);
    EXPECT_EQ(band->GetFrame().size.width, 400);
    EXPECT_EQ(window->GetToolbarView(), band.Get());
    // Sends the release as well, since the pressed view keeps the mouse until then and would
    // otherwise affect the next press.
    auto press = [&](double y) {
        PRef<PMouseEvent> down =
            PRef<PMouseEvent>::Adopt(new PMouseEvent(PEventType::LeftMouseDown, window.Get(), PPointMake(50, y)));
        window->SendMouseEvent(down.Get());
        PRef<PMouseEvent> up =
            PRef<PMouseEvent>::Adopt(new PMouseEvent(PEventType::LeftMouseUp, window.Get(), PPointMake(50, y)));
        window->SendMouseEvent(up.Get());
    };
    // The band spans 260 to 300, so 280 falls in it and 100 in the content below.
    press(280);
    press(100);
    EXPECT_EQ(band->downs, 1);
    EXPECT_EQ(content->downs, 1);
    // A hidden band neither shows nor takes presses.
    toolbar->SetVisible(false);
    EXPECT_EQ(window->GetToolbarView(), nullptr);
    // The same point as before, but the content view has grown back over the band's place and
    // takes the press, its second.
    press(280);
    EXPECT_EQ(band->downs, 1);
    EXPECT_EQ(content->downs, 2);
    window->SetToolbar(nullptr);
    // Taking the toolbar away also takes its view out of the window, even though it was hidden at
    // the time.
    EXPECT_EQ(band->GetWindow(), nullptr);
    window->Close();
    PApplication::Get().Reset();
}

} // namespace
