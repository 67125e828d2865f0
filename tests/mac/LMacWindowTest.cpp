/*
 * Drives LMacWindow through creation, initialisation, showing, embedding and destruction, and
 * checks what the window and its platform objects report at each stage. Most tests create an
 * LRecordingWindow, call CreateCocoaWindow or EmbedIn, act on it and end with DestroyCommon,
 * children before the window that hosts them. Where the sequence of events matters, the window,
 * its hooks and the two helper structs append to one shared string log, so a single vector
 * comparison proves the order. Positions are checked against a primary screen 1440 points wide
 * with a second screen to its right.
 */
#include "tests/support/LMacWindowFixture.h"

#include <cmath>

#include "mac/windows/LAssociatedKeys.h"
#include "mac/dialogs/LEmbeddedWindowScrollPart.h"
#include "mac/windows/LInterWinMessage.h"
#include "mac/controls/LPaintControl.h"
#include "mac/windows/LViewCommands.h"
#include "platform/controls/PTabViewItem.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable | PWindowStyleMiniaturizable;

class LMacWindowTest : public LMacWindowFixture {};

// A node of the safe-delete list that notes what the window still had
// when the list was emptied.
struct DeleteProbe {
    // Borrowed from the test, like the window and root; all three must outlive the list entry,
    // because the destructor reads them.
    std::vector<std::string>* log;
    LMacWindow* window;
    PView* root;
    // Being destroyed is the event under test: the entry is written at the moment the list deletes
    // the node, so it captures whether the view was still bound and the parent still set at that
    // point.
    ~DeleteProbe()
    {
        log->push_back(std::string("safe-delete bound=") +
                       (LCocoaWindow::GetThisProperty(root) == window ? "yes" : "no") +
                       " parent=" + (window->GetParent() ? "yes" : "no"));
    }
};

// Passed to the notification centre as a raw context pointer, so it has to stay alive until its
// observer token is removed.
struct DestroyObserver {
    std::vector<std::string>* log;
    LMacWindow* window;
    static void Callback(void* context, const char*, PObject* object)
    {
        // The object can be cast to PView because the observer is registered for the root view,
        // which is also the object the binding is looked up on.
        auto* self = static_cast<DestroyObserver*>(context);
        self->log->push_back(std::string("destroy-notification bound=") +
                             (LCocoaWindow::GetThisProperty(static_cast<PView*>(object)) == self->window ? "yes"
                                                                                                          : "no"));
    }
};

} // namespace

TEST_F(LMacWindowTest, InitialisationRunsInItsFixedOrderAndTheReadyCommandArrivesFromTheLoop)
{
    std::vector<std::string> log;
    LRecordingWindow window(&log);
    window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
    // Off centre first, so that centring shows.
    window.GetCocoaWindow()->SetFrameOrigin(PPointMake(5, 5));
    // The hook runs inside EnableControls, which makes the state halfway through InitCommon
    // observable. The count is already 1 during the first call, so the two extra entries are
    // written once: one pending task shows the ready command was posted earlier, and the placement
    // shows centring came before the first update of the controls.
    window.onEnable = [](LRecordingWindow& w) {
        auto* loop = static_cast<PNullRunLoop*>(&PRunLoopGetMain());
        if (w.enableCount == 1) {
            w.Record(loop->GetPendingTaskCount() == 1 ? "ready-posted" : "nothing-posted");
            w.Record(w.GetPlacement() == kLWindowCentredOnScreen ? "centred" : "not-centred");
        }
        w.Record(w.IsWindowVisible() ? "EnableControls visible" : "EnableControls hidden");
    };
    window.InitCommon(kLCocoaDialogCenterScreen, true);
    // Logged by the test after InitCommon returns, so "shown" closes the sequence and is not an
    // event of the window.
    log.push_back(window.IsWindowVisible() ? "shown" : "hidden");
    EXPECT_TRUE(window.IsInitialised());
    // Shown last; becoming key brings the controls up to date once more.
    EXPECT_EQ(log, (std::vector<std::string>{"InitDialog", "ready-posted", "centred", "EnableControls hidden",
                                             "EnableControls visible", "EvActivate", "shown"}));

    // Centred in the visible frame of the primary screen.
    const PRect frame = window.GetCocoaWindow()->GetFrame();
    // The middle of a screen 1440 points wide is 720. The half point of tolerance leaves room for
    // an origin rounded to a whole pixel.
    EXPECT_NEAR(frame.origin.x + frame.size.width / 2, 720, 0.5);
    EXPECT_NEAR(frame.origin.y + frame.size.height / 2, 437.5, 0.5);
    // The mask tests one bit more than the expected value holds: 0x80 is included on the left and
    // absent on the right, so the check also requires that bit to be clear.
    EXPECT_EQ(window.GetCocoaWindow()->GetCollectionBehavior() &
                  (PWindowCollectionMoveToActiveSpace | PWindowCollectionManaged | 0x100 | 0x80),
              unsigned(PWindowCollectionMoveToActiveSpace | PWindowCollectionManaged | 0x100));

    log.clear();
    // Without the hook the window logs the plain name "EnableControls"; left in place, it would
    // add the visibility wording and the comparison below would fail.
    window.onEnable = nullptr;
    // Running the loop delivers the command posted during InitCommon, which in turn brings the
    // controls up to date again.
    Drain();
    EXPECT_EQ(log, (std::vector<std::string>{"EvWindowReady", "EnableControls"}));
    window.DestroyCommon();
}

TEST_F(LMacWindowTest, APlacedWindowIsNotCentredAgain)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(200, 100, kTitled, false, nullptr);
    // With no centring asked for and showing turned off, InitCommon must leave both the placement
    // and the visibility as creation left them.
    window.InitCommon(kLCocoaDialogCenterNone, false);
    EXPECT_FALSE(window.IsWindowVisible());
    EXPECT_EQ(window.GetPlacement(), kLWindowNotPlaced);
    window.DestroyCommon();
}

TEST_F(LMacWindowTest, DestructionRunsItsStepsInOrder)
{
    std::vector<std::string> log;
    LRecordingWindow parent;
    parent.CreateCocoaWindow(600, 400, kTitled, false, nullptr);
    auto* parentImpl = static_cast<LCocoaWindowImpl*>(parent.GetCocoaWindow());
    // Set by hand to give DestroyCommon something to undo; the parent is expected to be enabled
    // again at the end.
    parentImpl->SetEnabled(false); // a modal child disables its parent

    LRecordingWindow window(&log);
    window.CreateCocoaWindow(300, 200, kTitled, false, parent.GetRootView());
    window.SetParent(&parent);
    window.InitCommon(kLCocoaDialogCenterParent, true);
    PView* root = window.GetRootView();
    // DestroyCommon makes the window let go of its root view and platform window. The extra
    // references keep both alive so that their state can be read afterwards; the one on the root
    // is given back by the Release near the end.
    root->Retain();
    PRef<PWindow> platform;
    platform.Set(window.GetCocoaWindow());
    PRef<PView> field = PRef<PView>::Adopt(new LEditingView);
    root->AddSubview(field.Get());
    // Gives the window an active editing field, so the null first responder checked later is a
    // real change and not the initial state.
    ASSERT_TRUE(platform->MakeFirstResponder(field.Get()));
    // A parent remembered at hide time.
    static_cast<LCocoaWindowImpl*>(platform.Get())->SetParentOnHide(parent.GetCocoaWindow());

    // Ownership passes to the window's list, which deletes the probe during DestroyCommon; the
    // test must not delete it.
    window.DeleteChildWindowSafe(new DeleteProbe{&log, &window, root});
    DestroyObserver observer{&log, &window};
    // Registered for this root view, and removed by token right after destruction because the
    // observer lives on the stack.
    const uint64_t token = PNotificationCenter::GetDefault().AddObserver(kLMacWindowDestroyNotification, root,
                                                                         DestroyObserver::Callback, &observer);
    // Drops the entries left by InitCommon, so the log holds the destruction sequence alone.
    log.clear();
    window.DestroyCommon();
    PNotificationCenter::GetDefault().RemoveObserver(token);

    // The order matters to code that reacts to destruction: both the notification and the deletion
    // of listed objects still find the window from its view, and the listed objects still see the
    // parent. The bindings are cut after that, as the null checks below show.
    EXPECT_EQ(log, (std::vector<std::string>{"DestroyDialog", "destroy-notification bound=yes",
                                             "safe-delete bound=yes parent=yes"}));
    EXPECT_FALSE(window.IsInitialised());
    EXPECT_EQ(platform->GetFirstResponder(), nullptr); // editing ended
    EXPECT_EQ(LCocoaWindow::GetThisProperty(root), nullptr);
    EXPECT_EQ(static_cast<LCocoaViewBase*>(root)->GetLlibWindow(), nullptr);
    EXPECT_EQ(root->GetAssociatedPointer(kAssociatedParentLWindowKey), nullptr);
    EXPECT_EQ(static_cast<LCocoaWindowImpl*>(platform.Get())->GetParentOnHide(), nullptr);
    EXPECT_TRUE(platform->IsClosed());
    EXPECT_EQ(platform->GetContentView(), nullptr);
    EXPECT_EQ(window.GetRootView(), nullptr);
    EXPECT_EQ(window.GetCocoaWindow(), nullptr);
    EXPECT_EQ(window.GetWindowManager(), nullptr);
    // The closing flag is reset too, so a destroyed window does not keep reporting that it is
    // closing.
    EXPECT_FALSE(window.IsClosing());
    EXPECT_TRUE(parentImpl->IsEnabled());
    root->Release();
    parent.DestroyCommon();
}

TEST_F(LMacWindowTest, ASizeOfZeroMakesOnePixelCentredInTheVisibleFrame)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(0, 0, kTitled, false, nullptr);
    // The content rectangle is read instead of the frame, because the requested size applies to
    // the content and a titled frame is larger.
    const PRect content = window.GetCocoaWindow()->GetContentRect();
    EXPECT_DOUBLE_EQ(content.size.width, 1);
    EXPECT_DOUBLE_EQ(content.size.height, 1);
    // Half the one-pixel width is added to get the centre. The exact origin would be 719.5;
    // rounded either way the centre lands on 719.5 or 720.5, both within the tolerance.
    EXPECT_NEAR(content.origin.x + 0.5, 720, 0.5);
    EXPECT_NEAR(content.origin.y + 0.5, 437.5, 0.5);
    EXPECT_EQ(content.origin.x, std::round(content.origin.x)); // on whole pixels
    EXPECT_TRUE(window.IsRealWindow());
    // The binding from view to window object exists as soon as the window is created, without
    // InitCommon.
    EXPECT_EQ(LCocoaWindow::GetThisProperty(window.GetRootView()), &window);
    EXPECT_NE(dynamic_cast<LCocoaWindowImpl*>(window.GetCocoaWindow()), nullptr);
    EXPECT_EQ(window.GetCocoaWindow()->GetDelegate(), window.GetWindowManager());
    window.DestroyCommon();

    // A panel on the screen of its parent view, at that screen's scale.
    LRecordingWindow host;
    host.CreateCocoaWindow(200, 200, kTitled, false, nullptr);
    // An x of 2000 lies beyond the 1440 points of the primary screen, which puts the host on the
    // second one.
    host.GetCocoaWindow()->SetFrameOrigin(PPointMake(2000, 300));
    LRecordingWindow panel;
    panel.CreateCocoaWindow(400, 200, PWindowStyleTitled, true, host.GetRootView());
    EXPECT_NE(dynamic_cast<LCocoaPanelImpl*>(panel.GetCocoaWindow()), nullptr);
    const PRect onSecond = panel.GetCocoaWindow()->GetContentRect();
    // The size passed in is in pixels: 400 at a scale of 2 becomes 200 points.
    EXPECT_DOUBLE_EQ(onSecond.size.width, 200);
    // The second screen begins at 1440 and its middle is 960 further on, at 2400; taking off half
    // the panel's 200 points gives 2300.
    EXPECT_DOUBLE_EQ(onSecond.origin.x, 1440 + 960 - 100);
    EXPECT_EQ(LCocoaWindow::GetParentHandle(panel.GetRootView()), host.GetRootView());
    panel.DestroyCommon();
    host.DestroyCommon();
}

TEST_F(LMacWindowTest, TheCharacterCellFollowsTheMainScreenScaleUntilMeasured)
{
    Uninstall();
    // Installed again with a main screen scale of 2, which makes pixel and point values differ:
    // the 8 by 17 point cell becomes 16 by 34 pixels before any window exists.
    Install(2);
    LRecordingWindow window;
    EXPECT_FLOAT_EQ(window.GetCharWidthPixels(), 16);
    EXPECT_FLOAT_EQ(window.GetCharHeightPixels(), 34);
    EXPECT_FLOAT_EQ(window.GetCharWidthPoints(), 8);
    EXPECT_FLOAT_EQ(window.GetCharHeightPoints(), 17);

    // The delegate measures the system font: whole points, pixels times
    // the window's scale.
    window.CreateCocoaWindow(100, 100, kTitled, false, nullptr);
    const PSize cell = LMacCharacterSize();
    EXPECT_FLOAT_EQ(window.GetCharWidthPoints(), float(std::round(cell.width)));
    // The height is rounded to whole points first and then doubled. Rounding after the
    // multiplication could give an odd number of pixels and a different result.
    EXPECT_FLOAT_EQ(window.GetCharHeightPixels(), float(std::round(cell.height) * 2));
    window.DestroyCommon();
}

TEST_F(LMacWindowTest, AHiddenChildWindowIsAttachedAgainAboveItsParentWhenShown)
{
    LRecordingWindow parent;
    parent.CreateCocoaWindow(600, 400, kTitled, false, nullptr);
    parent.ShowWindow(true);
    LRecordingWindow child;
    child.CreateCocoaWindow(200, 100, kTitled, true, parent.GetRootView());
    parent.GetCocoaWindow()->AddChildWindow(child.GetCocoaWindow());
    child.ShowWindow(true);

    // Hiding stores the current parent in the panel, since the platform link may be gone by the
    // time it is shown again.
    child.ShowWindow(false);
    auto* panel = static_cast<LCocoaPanelImpl*>(child.GetCocoaWindow());
    EXPECT_FALSE(panel->IsVisible());
    EXPECT_EQ(panel->GetParentOnHide(), parent.GetCocoaWindow());
    // Something else comes to the front meanwhile; the child's link is lost.
    parent.GetCocoaWindow()->RemoveChildWindow(panel);
    parent.GetCocoaWindow()->OrderFront();

    child.ShowWindow(true);
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_EQ(panel->GetParentWindow(), parent.GetCocoaWindow());
    // The remembered parent is used up by showing; a pointer left behind could outlive the parent
    // window.
    EXPECT_EQ(panel->GetParentOnHide(), nullptr);
    const std::vector<PWindow*> order = PApplication::Get().GetOrderedWindows();
    // Guards the index below. The list runs from front to back, so position 0 is the topmost
    // window.
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], panel);
    child.DestroyCommon();
    parent.DestroyCommon();
}

TEST_F(LMacWindowTest, ReallyVisibleIsTrueUntilOcclusionHasOnceReportedTheWindow)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(200, 100, kTitled, false, nullptr);
    PView* root = window.GetRootView();
    EXPECT_TRUE(LMacWindow::IsWindowReallyVisible(root)); // never seen: assume visible
    // The same unshown window gives the opposite answer here: the plain query reports the actual
    // state, while the other one assumes visibility until there is an occlusion report.
    EXPECT_FALSE(LMacWindow::IsWindowVisible(root));
    window.ShowWindow(true);
    EXPECT_TRUE(LMacWindow::IsWindowReallyVisible(root));
    // The window has been shown by now, so a cleared state counts as covered and is no longer read
    // as "not yet known".
    window.GetCocoaWindow()->SetOcclusionState(0); // covered
    EXPECT_FALSE(LMacWindow::IsWindowReallyVisible(root));
    window.GetCocoaWindow()->SetOcclusionState(PWindowOcclusionVisible);
    EXPECT_TRUE(LMacWindow::IsWindowReallyVisible(root));
    window.GetCocoaWindow()->Miniaturize();
    EXPECT_FALSE(LMacWindow::IsWindowReallyVisible(root));
    // A view below the content view asks the plain visibility.
    PRef<PView> child = PRef<PView>::Adopt(new PView);
    root->AddSubview(child.Get());
    // False because the window was miniaturised above, which the plain visibility of a subview
    // takes into account.
    EXPECT_FALSE(LMacWindow::IsWindowReallyVisible(child.Get()));
    window.DestroyCommon();
}

TEST_F(LMacWindowTest, ClosingAnEmbeddedWindowEndsTheModalSessionOfItsDialog)
{
    LRecordingWindow dialog;
    dialog.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
    LEmbeddedWindowScrollPart part;
    LRecordingWindow embedded;
    embedded.EmbedIn(dialog, &part, false);
    EXPECT_TRUE(embedded.IsEmbedded());
    EXPECT_EQ(embedded.GetRealParent(), &dialog);
    // The session belongs to the outer dialog, not to the embedded window; this is what Close has
    // to find through the real parent.
    PModalSession* session = PApplication::Get().BeginModalSession(dialog.GetCocoaWindow());
    dialog.SetModal(true);
    embedded.Close(kCmOk);
    // The code given to Close comes back as the result of the session, and the dialog's modal flag
    // is dropped along the way.
    EXPECT_EQ(Loop()->RunModalSession(session), kCmOk);
    EXPECT_FALSE(dialog.IsModal());
    EXPECT_TRUE(embedded.IsClosing()); // the modal runner destroys it
    PApplication::Get().EndModalSession(session);
    // The embedded window goes first, because its view lives inside the dialog.
    embedded.DestroyCommon();
    dialog.DestroyCommon();
}

TEST_F(LMacWindowTest, EmbeddedVisibilityFollowsTheOuterView)
{
    LRecordingWindow host;
    host.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
    host.ShowWindow(true);
    PRef<LCustomCocoaScrollView> scroll =
        PRef<LCustomCocoaScrollView>::Adopt(new LCustomCocoaScrollView(PRectMake(0, 0, 100, 100)));
    PRef<PView> document = PRef<PView>::Adopt(new LEditingView(PRectMake(0, 0, 100, 100)));
    scroll->SetSubView(document.Get()); // its enabled state is the scroll view's
    host.GetRootView()->AddSubview(scroll.Get());
    LEmbeddedWindowScrollPart part;
    part.SetScrollView(scroll.Get());

    LRecordingWindow plain;
    // The last argument chooses which view stands for the window: with false its own root view is
    // shown and hidden, with true, further down, the scroll view of the part.
    plain.EmbedIn(host, &part, false);
    EXPECT_TRUE(plain.IsWindowVisible());
    plain.ShowWindow(false);
    EXPECT_TRUE(plain.GetRootView()->IsHidden());
    EXPECT_FALSE(plain.IsWindowVisible());
    plain.ShowWindow(true);
    EXPECT_TRUE(plain.IsWindowVisible());
    EXPECT_TRUE(plain.GetRootView()->GetNeedsDisplay());

    // On a tab page: visible while the nearest tab is selected.
    PRef<PView> page = PRef<PView>::Adopt(new PView);
    PRef<PView> group = PRef<PView>::Adopt(new PView);
    host.GetRootView()->AddSubview(page.Get());
    page->AddSubview(group.Get());
    // Places the root two levels below the page that carries the tab item, so the search has to
    // climb past a view without one.
    group->AddSubview(plain.GetRootView());
    PRef<PTabViewItem> tab = PRef<PTabViewItem>::Adopt(new PTabViewItem);
    page->SetAssociatedObject(kTabViewItemKey, tab.Get());
    // A new tab item is not selected, and that alone makes the window invisible although none of
    // its views is hidden.
    EXPECT_FALSE(plain.IsWindowVisible());
    tab->SetTabState(PTabStateSelected);
    EXPECT_TRUE(plain.IsWindowVisible());
    // Moves the root back under the host, so the tab no longer has a say in the checks that
    // follow.
    host.GetRootView()->AddSubview(plain.GetRootView());

    // A scrolling one shows and hides its scroll view, and is enabled
    // with it.
    LRecordingWindow scrolling;
    scrolling.EmbedIn(host, &part, true);
    scrolling.ShowWindow(false);
    EXPECT_TRUE(scroll->IsHidden());
    EXPECT_FALSE(scrolling.IsWindowVisible());
    scrolling.ShowWindow(true);
    EXPECT_TRUE(scrolling.IsWindowEnabled());
    scroll->SetEnabled(false);
    EXPECT_FALSE(scrolling.IsWindowEnabled());
    // The content of an embedded window is enabled only with its host view.
    static_cast<LCocoaWindowContentView*>(plain.GetRootView())->SetParentEmbeddedWindow(true);
    host.GetRootView()->SetEnabled(false);
    EXPECT_FALSE(plain.GetRootView()->IsEnabled());
    host.GetRootView()->SetEnabled(true);
    EXPECT_TRUE(plain.GetRootView()->IsEnabled());

    scrolling.DestroyCommon();
    plain.DestroyCommon();
    host.DestroyCommon();
}

TEST_F(LMacWindowTest, CaptionParentsButtonsAndRedraw)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
    window.SetCaption("Mixer \xc3\xa9");
    EXPECT_STREQ(window.GetStoredCaption(), "Mixer \xc3\xa9");
    char buffer[260];
    LMacWindow::GetCaption(window.GetRootView(), buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Mixer \xc3\xa9");
    char small[8];
    LMacWindow::GetCaption(window.GetRootView(), small, sizeof small);
    // The caption needs 8 bytes, six for "Mixer " and two for the last character, plus a
    // terminator. Seven bytes of text fit, which would split that character, so it is left out
    // whole.
    EXPECT_STREQ(small, "Mixer "); // never half a character
    // The buffer still holds the caption from the call before, so the empty result shows that a
    // null view clears it.
    LMacWindow::GetCaption(nullptr, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");

    LRecordingWindow untitled;
    untitled.CreateCocoaWindow(100, 100, PWindowStyleBorderless, true, nullptr);
    // A borderless window has no title bar, and the caption is not stored either.
    untitled.SetCaption("ignored");
    EXPECT_STREQ(untitled.GetStoredCaption(), "");

    // Parents: the stored one first, else the nearest bound or routing
    // ancestor.
    untitled.SetParent(&window);
    EXPECT_EQ(untitled.GetParent(), &window);
    EXPECT_EQ(LCocoaWindow::GetParentHandle(untitled.GetRootView()), window.GetRootView());
    // Combines a view with the routing interface and agrees to route, which is enough to be found
    // as a parent without being bound to a window object.
    struct Router : PView, LCommandRoutingView {
        bool CanRouteCommands() const override { return true; }
    };
    PRef<Router> router = PRef<Router>::Adopt(new Router);
    PRef<PView> leaf = PRef<PView>::Adopt(new PView);
    window.GetRootView()->AddSubview(router.Get());
    router->AddSubview(leaf.Get());
    EXPECT_EQ(LCocoaWindow::GetParentHandle(leaf.Get()), router.Get());
    // The search starts above the view it is given: the router does not return itself but the
    // bound root view.
    EXPECT_EQ(LCocoaWindow::GetParentHandle(router.Get()), window.GetRootView());

    window.HideSystemButtons();
    EXPECT_EQ(window.GetCocoaWindow()->GetStyleMask() & (PWindowStyleClosable | PWindowStyleMiniaturizable), 0u);
    EXPECT_FALSE(window.GetCocoaWindow()->IsZoomButtonEnabled());
    // Brings back one of the two style bits that HideSystemButtons cleared, independently of the
    // other.
    window.SetWindowCloseButton(true);
    EXPECT_TRUE(window.GetCocoaWindow()->GetStyleMask() & PWindowStyleClosable);

    // Empties the dirty area left by earlier calls, so the rectangle read below comes from
    // RedrawRegion alone.
    window.GetRootView()->ClearNeedsDisplay();
    window.RedrawRegion(20, 40, 10, 10);
    EXPECT_EQ(window.GetRootView()->GetDirtyRect().origin.y, 40);

    // Focus without staying on top.
    auto* panel = static_cast<LCocoaPanelImpl*>(untitled.GetCocoaWindow());
    panel->SetLevel(PWindowLevelFloating);
    panel->SetTopMost(true);
    window.GetCocoaWindow()->SetLevel(PWindowLevelFloating);
    LMacWindow::SetWindowFocusNoTop(untitled.GetRootView());
    // Called last so that this window ends up as the key window; the panel before it has lost both
    // its level and its topmost flag.
    LMacWindow::SetWindowFocusNoTop(window.GetRootView());
    EXPECT_EQ(panel->GetLevel(), 0);
    EXPECT_FALSE(panel->IsTopMost());
    EXPECT_EQ(window.GetCocoaWindow()->GetLevel(), 0);
    EXPECT_TRUE(window.GetCocoaWindow()->IsKeyWindow());

    untitled.DestroyCommon();
    window.DestroyCommon();
}

TEST_F(LMacWindowTest, AWindowObjectDeletedWithoutDestructionIsNoLongerFoundFromItsView)
{
    PRef<PView> root;
    {
        // The inner scope ends the window's life without DestroyCommon, so its destructor has to
        // cut the binding. The reference in root keeps the view alive beyond it; a stale binding
        // would then point to a dead object.
        LRecordingWindow window;
        window.CreateCocoaWindow(100, 100, kTitled, false, nullptr);
        root.Set(window.GetRootView());
        window.DeleteChildWindowSafe(new int(5));
    }
    EXPECT_EQ(LCocoaWindow::GetThisProperty(root.Get()), nullptr);
}
