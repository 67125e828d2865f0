#include <gtest/gtest.h>

#include "platform/PApplication.h"
#include "platform/PBackend.h"
#include "platform/PView.h"
#include "platform/PWindow.h"

namespace {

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
    EXPECT_EQ(content->GetFrame().size.height, 260);
    EXPECT_EQ(window->GetContentRect().size.height, 300);
    window->ToggleToolbarShown();
    EXPECT_EQ(content->GetFrame().size.height, 300);
    peer->changes = 0;
    toolbar->SetVisible(true);
    EXPECT_EQ(content->GetFrame().size.height, 260);
    EXPECT_TRUE(peer->changes & PWindowChangeToolbar);
    toolbar->SetHeight(50);
    EXPECT_EQ(content->GetFrame().size.height, 250);
    window->SetFrame(PRectMake(100, 100, 400, 428), true);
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
