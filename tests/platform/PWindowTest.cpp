/*
 * Checks windows, views and the application object against a null backend, so screens, scales and
 * loop turns are fixed by the test. The fixture installs the backend and its run loop, and each
 * test then makes its own windows and calls them as a program or a user would. What a window does
 * in reply is read from its getters and, where order matters, from the list of delegate calls a
 * Recorder keeps. Work that ends on a later turn, such as a full screen transition, moves on when
 * the test runs the main loop once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/core/PNotificationCenter.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

namespace {

// Logs callbacks by a short name, in the order they arrive, so one comparison checks both which
// came and in what sequence. The tests declare it before the window it is set on, so it is
// destroyed after that window.
struct Recorder : PWindowDelegate {
    std::vector<std::string> calls;
    // The answer to the close box; a test flips it between two clicks to see a refusal and then a
    // consent.
    bool shouldClose = true;
    double oldScale = 0;
    void WindowDidBecomeKey(PWindow*) override { calls.push_back("becomeKey"); }
    void WindowDidResignKey(PWindow*) override { calls.push_back("resignKey"); }
    bool WindowShouldClose(PWindow*) override
    {
        calls.push_back("shouldClose");
        return shouldClose;
    }
    void WindowWillClose(PWindow*) override { calls.push_back("willClose"); }
    void WindowDidResize(PWindow*) override { calls.push_back("didResize"); }
    void WindowDidMove(PWindow*) override { calls.push_back("didMove"); }
    void WindowDidChangeBackingProperties(PWindow*, double old) override
    {
        calls.push_back("backing");
        oldScale = old;
    }
    // Lets the width through and caps the height at 500, so a proposal of 600 x 800 comes back as
    // 600 x 500.
    PSize WindowWillResize(PWindow*, PSize proposed) override
    {
        calls.push_back("willResize");
        return PSizeMake(proposed.width, proposed.height > 500 ? 500 : proposed.height);
    }
    void WindowWillEnterFullScreen(PWindow*) override { calls.push_back("willEnter"); }
    void WindowDidEnterFullScreen(PWindow*) override { calls.push_back("didEnter"); }
    void WindowWillExitFullScreen(PWindow*) override { calls.push_back("willExit"); }
    void WindowDidExitFullScreen(PWindow*) override { calls.push_back("didExit"); }
};

// Two screens side by side: 1440 x 900 at scale 1, then 1920 x 1080 at 2.
class PWindowTest : public ::testing::Test {
protected:
    // The application is reset first so that no state of an earlier test remains. The backend must
    // exist before it is installed, and the loop installed last is the one the backend supplies.
    void SetUp() override
    {
        PApplication::Get().Reset();
        const PScreenDescription screens[] = {
            {PRectMake(0, 0, 1440, 900), PRectMake(0, 0, 1440, 875), 1},
            {PRectMake(1440, 0, 1920, 1080), PRectMake(1440, 0, 1920, 1080), 2},
        };
        m_backend = PRef<PBackend>::Adopt(new PNullBackend(screens, 2));
        m_install = new PBackendInstallation(m_backend.Get());
        m_loop = new PRunLoopInstallation(m_backend->GetRunLoop());
    }
    // Undoes the installations in reverse order. Windows held by a test's locals are already
    // released here, while m_backend still holds its reference until the fixture itself is
    // destroyed.
    void TearDown() override
    {
        delete m_loop;
        delete m_install;
        PApplication::Get().Reset();
    }
    // The rectangle is the content's, not the frame's: with the default style a height of 300
    // gives a frame 328 high. Adopt takes over the reference that new created, so the window
    // starts with a single owner.
    PRef<PWindow> MakeWindow(PRect content, unsigned style = PWindowStyleTitled | PWindowStyleClosable)
    {
        return PRef<PWindow>::Adopt(new PWindow(content, style));
    }
    PRef<PBackend> m_backend;
    PBackendInstallation* m_install = nullptr;
    PRunLoopInstallation* m_loop = nullptr;
};

TEST_F(PWindowTest, ViewConversionsFollowFlippedFramesIntoWindowCoordinates)
{
    PRef<PWindow> window = MakeWindow(PRectMake(100, 100, 400, 300));
    PRef<PView> content = PRef<PView>::Adopt(new PView);
    window->SetContentView(content.Get());
    EXPECT_EQ(window->GetFrame().size.height, 328); // title bar inside the frame
    EXPECT_EQ(content->GetFrame().size.height, 300);

    PRef<PView> child = PRef<PView>::Adopt(new PView(PRectMake(10, 20, 100, 50)));
    PRef<PView> grandchild = PRef<PView>::Adopt(new PView(PRectMake(5, 5, 10, 10)));
    content->AddSubview(child.Get());
    child->AddSubview(grandchild.Get());
    EXPECT_EQ(grandchild->GetWindow(), window.Get());

    // The grandchild's top-left corner is 25 points below the content's top.
    const PPoint w = grandchild->ConvertPointToView(PPointMake(0, 0), nullptr);
    // A null view stands for window coordinates, where y runs up from the bottom. So x is 10 + 5 =
    // 15 and y is 300 - (20 + 5) = 275.
    EXPECT_DOUBLE_EQ(w.x, 15);
    EXPECT_DOUBLE_EQ(w.y, 275);
    const PPoint back = grandchild->ConvertPointFromView(w, nullptr);
    EXPECT_DOUBLE_EQ(back.x, 0);
    EXPECT_DOUBLE_EQ(back.y, 0);
    const PPoint inContent = grandchild->ConvertPointToView(PPointMake(1, 2), content.Get());
    // Between two flipped views nothing is turned over, the offsets just add up: 10 + 5 + 1 = 16
    // and 20 + 5 + 2 = 27.
    EXPECT_DOUBLE_EQ(inContent.x, 16);
    EXPECT_DOUBLE_EQ(inContent.y, 27);
    const PRect r = child->ConvertRectToView(child->GetBounds(), nullptr);
    // The origin of a converted rectangle is its lower edge in the window, not its top one: 300 -
    // 20 - 50 = 230.
    EXPECT_DOUBLE_EQ(r.origin.y, 230);
    EXPECT_DOUBLE_EQ(r.size.height, 50);

    // The search begins with the receiver itself, and a view without a tag of its own answers to
    // 0.
    EXPECT_EQ(content->FindViewWithTag(0), content.Get());
    grandchild->SetTag(7);
    EXPECT_EQ(content->FindViewWithTag(7), grandchild.Get());
    // Only the child is hidden; the grandchild learns of it by way of its superview.
    child->SetHidden(true);
    EXPECT_TRUE(grandchild->IsHiddenOrHasHiddenAncestor());
    // The whole subtree leaves the window, though the grandchild stays inside the child. The
    // test's own references keep both alive.
    child->RemoveFromSuperview();
    EXPECT_EQ(grandchild->GetWindow(), nullptr);
}

TEST_F(PWindowTest, AssociatedValuesRetainObjectsAndReplaceByKey)
{
    // The address is the key, not the value, so two zeros are still two keys. Being static, they
    // keep their addresses.
    static const char keyA = 0, keyB = 0;
    PRef<PView> view = PRef<PView>::Adopt(new PView);
    PRef<PView> value = PRef<PView>::Adopt(new PView);
    view->SetAssociatedObject(&keyA, value.Get());
    // One reference is the test's and one belongs to the association.
    EXPECT_EQ(value->GetRetainCount(), 2);
    EXPECT_EQ(view->GetAssociatedObject(&keyA), value.Get());
    view->SetAssociatedNumber(&keyA, 42); // replaces, releasing the object
    EXPECT_EQ(value->GetRetainCount(), 1);
    EXPECT_EQ(view->GetAssociatedNumber(&keyA), 42);
    // Nothing is stored under keyB yet, so the given default comes back.
    EXPECT_EQ(view->GetAssociatedNumber(&keyB, -1), -1);
    int target = 0;
    view->SetAssociatedPointer(&keyB, &target);
    EXPECT_EQ(view->GetAssociatedPointer(&keyB), &target);
    // A raw pointer is kept as a kind of its own and is not handed out as an object, which would
    // invite a retain on an int.
    EXPECT_EQ(view->GetAssociatedObject(&keyB), nullptr);
    // Storing null removes the entry instead of keeping a null value.
    view->SetAssociatedPointer(&keyB, nullptr);
    EXPECT_FALSE(view->HasAssociatedValue(&keyB));
}

TEST_F(PWindowTest, ScreenAndBackingScaleFollowTheFrame)
{
    Recorder delegate;
    PRef<PWindow> window = MakeWindow(PRectMake(100, 100, 400, 300));
    window->SetDelegate(&delegate);
    EXPECT_EQ(window->GetBackingScaleFactor(), 1);
    EXPECT_EQ(window->GetScreen(), m_backend->GetScreen(0));

    // The size equals the present frame, 300 of content and 28 of title bar, so the window moves
    // without a resize. At x = 2000 it lies wholly on the second screen, which spans 1440 to 3360.
    window->SetFrame(PRectMake(2000, 100, 400, 328), true);
    EXPECT_EQ(window->GetScreen(), m_backend->GetScreen(1));
    EXPECT_EQ(window->GetBackingScaleFactor(), 2);
    // The change of scale is reported before the move, and there is no didResize.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"backing", "didMove"}));
    EXPECT_EQ(delegate.oldScale, 1);

    window->SetFrame(PRectMake(-5000, 100, 400, 328), true);
    EXPECT_EQ(window->GetScreen(), nullptr);
    EXPECT_EQ(window->GetBackingScaleFactor(), 1); // the main screen's

    // Aligned on scale 2: to the nearest half point, or outwards.
    window->SetFrame(PRectMake(2000, 100, 400, 328), true);
    // The edges are rounded, not the width. The left edge 0.3 goes to 0.5 and the right edge 10.4
    // to 10.5, which leaves 10. Outwards, the left goes down to 0 and the right up to 10.5, which
    // leaves 10.5.
    const PRect nearest = window->BackingAlignedRect(PRectMake(0.3, 0.2, 10.1, 10.1), PAlignAllEdgesNearest);
    EXPECT_DOUBLE_EQ(nearest.origin.x, 0.5);
    EXPECT_DOUBLE_EQ(nearest.size.width, 10);
    const PRect outward = window->BackingAlignedRect(PRectMake(0.3, 0.2, 10.1, 10.1), PAlignAllEdgesOutward);
    EXPECT_DOUBLE_EQ(outward.origin.x, 0);
    EXPECT_DOUBLE_EQ(outward.size.width, 10.5);
}

TEST_F(PWindowTest, LiveResizeAsksTheDelegateAndKeepsTheTopEdge)
{
    Recorder delegate;
    PRef<PWindow> window = MakeWindow(PRectMake(100, 100, 400, 300));
    window->SetDelegate(&delegate);
    // The proposed frame has its top edge at 0 + 800. The delegate cuts the height to 500, so the
    // bottom must rise to 800 - 500 = 300 for the top to stay in place.
    window->UserResized(PRectMake(100, 0, 600, 800));
    EXPECT_EQ(delegate.calls[0], "willResize");
    EXPECT_DOUBLE_EQ(window->GetFrame().size.height, 500);
    EXPECT_DOUBLE_EQ(window->GetFrame().origin.y, 300);
}

TEST_F(PWindowTest, CloseBoxAsksTheDelegateFirst)
{
    Recorder delegate;
    PRef<PWindow> window = MakeWindow(PRectMake(100, 100, 400, 300));
    window->SetDelegate(&delegate);
    // The window has to be key for its close to report resignKey at the end.
    window->MakeKeyAndOrderFront();
    delegate.shouldClose = false;
    window->UserClickedCloseBox();
    EXPECT_FALSE(window->IsClosed());
    delegate.shouldClose = true;
    window->UserClickedCloseBox();
    EXPECT_TRUE(window->IsClosed());
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"becomeKey", "shouldClose", "shouldClose", "willClose", "resignKey"}));
    // The application drops a window from its list at the close, even while the test still holds a
    // reference.
    EXPECT_TRUE(PApplication::Get().GetWindows().empty());
}

TEST_F(PWindowTest, FullScreenTransitionsEndOnALaterTurnAndIgnoreRequestsMeanwhile)
{
    Recorder delegate;
    PRef<PWindow> window = MakeWindow(PRectMake(100, 100, 400, 300));
    window->SetDelegate(&delegate);
    window->ToggleFullScreen();
    window->ToggleFullScreen(); // during the transition: ignored
    EXPECT_TRUE(window->IsInFullScreenTransition());
    // The style bit changes at the end of the transition, not at the request, so code that needs
    // to know about one under way has to ask IsInFullScreenTransition.
    EXPECT_FALSE(window->GetStyleMask() & PWindowStyleFullScreen);
    PRunLoopGetMain().RunOnce(0);
    EXPECT_TRUE(window->GetStyleMask() & PWindowStyleFullScreen);
    EXPECT_DOUBLE_EQ(window->GetFrame().size.width, 1440);
    window->ToggleFullScreen();
    PRunLoopGetMain().RunOnce(0);
    EXPECT_FALSE(window->GetStyleMask() & PWindowStyleFullScreen);
    // Leaving brings back the frame from before, 400 wide.
    EXPECT_DOUBLE_EQ(window->GetFrame().size.width, 400);
    std::vector<std::string> transitions;
    // Other callbacks, such as those for the changed frame, may lie between the transition's own,
    // so the list is filtered before it is compared.
    for (const std::string& c : delegate.calls)
        if (c.find("Enter") != std::string::npos || c.find("Exit") != std::string::npos)
            transitions.push_back(c);
    EXPECT_EQ(transitions, (std::vector<std::string>{"willEnter", "didEnter", "willExit", "didExit"}));
}

// Texts and lists come out as plain types: empty texts, never null ones,
// and runs that follow the object's changes.
TEST_F(PWindowTest, TitlesTipsDraggedTypesAndListsComeOutPlain)
{
    PRef<PWindow> window = MakeWindow(PRectMake(100, 100, 400, 300));
    ASSERT_NE(window->GetTitle(), nullptr);
    EXPECT_STREQ(window->GetTitle(), "");
    window->SetTitle("Score");
    EXPECT_STREQ(window->GetTitle(), "Score");
    window->SetTitle(nullptr);
    EXPECT_STREQ(window->GetTitle(), "");

    PRef<PView> view = PRef<PView>::Adopt(new PView(PRectMake(0, 0, 50, 20)));
    ASSERT_NE(view->GetToolTip(), nullptr);
    EXPECT_STREQ(view->GetToolTip(), "");
    view->SetToolTip("Save");
    EXPECT_STREQ(view->GetToolTip(), "Save");
    view->SetToolTip(nullptr);
    EXPECT_STREQ(view->GetToolTip(), "");

    // The null in the middle is skipped and leaves no gap: three entries give two types, and index
    // 2 is past the end and yields null.
    const char* const types[] = {"public.file-url", nullptr, "public.png"};
    view->RegisterForDraggedTypes(types, 3);
    ASSERT_EQ(view->GetRegisteredDraggedTypeCount(), 2u);
    EXPECT_STREQ(view->GetRegisteredDraggedType(0), "public.file-url");
    EXPECT_STREQ(view->GetRegisteredDraggedType(1), "public.png");
    EXPECT_EQ(view->GetRegisteredDraggedType(2), nullptr);
    view->RegisterForDraggedTypes(types + 2, 1); // replaces
    ASSERT_EQ(view->GetRegisteredDraggedTypeCount(), 1u);
    EXPECT_STREQ(view->GetRegisteredDraggedType(0), "public.png");
    // A null list counts as empty whatever count comes with it, and clears the earlier types.
    view->RegisterForDraggedTypes(nullptr, 4);
    EXPECT_EQ(view->GetRegisteredDraggedTypeCount(), 0u);

    PRef<PView> a = PRef<PView>::Adopt(new PView(PRectMake(0, 0, 5, 5)));
    PRef<PView> b = PRef<PView>::Adopt(new PView(PRectMake(0, 0, 5, 5)));
    EXPECT_TRUE(view->GetSubviews().empty());
    view->AddSubview(a.Get());
    view->AddSubview(b.Get());
    EXPECT_EQ(view->GetSubviews(), (std::vector<PView*>{a.Get(), b.Get()}));
    a->RemoveFromSuperview();
    EXPECT_EQ(view->GetSubviews(), (std::vector<PView*>{b.Get()}));

    PRef<PWindow> child = MakeWindow(PRectMake(150, 150, 100, 100));
    window->AddChildWindow(child.Get());
    EXPECT_EQ(window->GetChildWindows(), (std::vector<PWindow*>{child.Get()}));
    // Kept in a local so that begin and end belong to the same list.
    const PItems<PWindow*> windows = PApplication::Get().GetWindows();
    EXPECT_NE(std::find(windows.begin(), windows.end(), child.Get()), windows.end());
    window->RemoveChildWindow(child.Get());
    EXPECT_TRUE(window->GetChildWindows().empty());
}

TEST_F(PWindowTest, ChildWindowsStayAboveTheirParent)
{
    PRef<PWindow> parent = MakeWindow(PRectMake(100, 100, 400, 300));
    PRef<PWindow> child = MakeWindow(PRectMake(150, 150, 100, 100));
    PRef<PWindow> other = MakeWindow(PRectMake(300, 300, 100, 100));
    child->OrderFront();
    parent->AddChildWindow(child.Get());
    other->OrderFront();
    // At this point other is in front of both. Raising the parent must lift its child as well,
    // giving child, parent, other from front to back.
    parent->OrderFront();
    const std::vector<PWindow*> order = PApplication::Get().GetOrderedWindows();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], child.Get());
    EXPECT_EQ(order[1], parent.Get());
    // A window that became its own ancestor would make any walk up the parents endless. Both calls
    // leave the existing link as it was.
    parent->AddChildWindow(parent.Get()); // refused
    child->AddChildWindow(parent.Get());  // a cycle: refused
    EXPECT_EQ(parent->GetParentWindow(), nullptr);
    parent->RemoveChildWindow(child.Get());
    EXPECT_EQ(child->GetParentWindow(), nullptr);
}

// The key window closes: its parent takes the key state when it can, else
// the frontmost open window that can; hidden, miniaturised and borderless
// ones are passed over.
TEST_F(PWindowTest, ClosingTheKeyWindowMakesAnotherOpenWindowKeyTheParentFirst)
{
    Recorder parentDelegate;
    PRef<PWindow> parent = MakeWindow(PRectMake(100, 100, 400, 300));
    PRef<PWindow> other = MakeWindow(PRectMake(300, 300, 200, 200));
    PRef<PWindow> hidden = MakeWindow(PRectMake(50, 50, 100, 100));
    PRef<PWindow> small = MakeWindow(PRectMake(60, 60, 100, 100));
    PRef<PWindow> borderless = MakeWindow(PRectMake(70, 70, 100, 100), PWindowStyleBorderless);
    PRef<PWindow> child = MakeWindow(PRectMake(150, 150, 100, 100));
    parent->SetDelegate(&parentDelegate);
    // The order of these calls sets the stacking. Before the close, borderless is in front of
    // other, and other in front of parent, so the parent can win only by being the child's parent.
    small->OrderFront();
    parent->OrderFront();
    other->OrderFront(); // in front of the parent
    parent->AddChildWindow(child.Get());
    child->MakeKeyAndOrderFront();
    borderless->OrderFront();
    parentDelegate.calls.clear();

    child->Close();
    EXPECT_TRUE(parent->IsKeyWindow());
    EXPECT_EQ(parentDelegate.calls, std::vector<std::string>{"becomeKey"});

    // Closing a window that is not key moves nothing.
    hidden->Close();
    EXPECT_TRUE(parent->IsKeyWindow());

    // Without a parent: the frontmost window that can take the key state.
    small->Miniaturize();
    // Borderless is still frontmost but cannot be key, and small is miniaturised, so other is next
    // in line. Once that closes too, no candidate remains and the key window is null.
    parent->Close();
    EXPECT_TRUE(other->IsKeyWindow());
    other->Close();
    EXPECT_EQ(PApplication::Get().GetKeyWindow(), nullptr);
    small->Deminiaturize();
    small->MakeKeyWindow();
    small->Close();
    EXPECT_EQ(PApplication::Get().GetKeyWindow(), nullptr);
}

TEST_F(PWindowTest, ActivationPostsWillThenDid)
{
    std::vector<std::string> seen;
    // Captures nothing; the list to write to arrives through the context pointer given to
    // AddObserver.
    auto record = [](void* context, const char* name, PObject*) {
        static_cast<std::vector<std::string>*>(context)->push_back(name);
    };
    PNotificationCenter& center = PNotificationCenter::GetDefault();
    const uint64_t a = center.AddObserver(PApplicationWillResignActiveNotification, nullptr, record, &seen);
    const uint64_t b = center.AddObserver(PApplicationDidResignActiveNotification, nullptr, record, &seen);
    PApplication::Get().SetActive(false);
    // The application is already inactive, so this second call posts nothing and each name is seen
    // once.
    PApplication::Get().SetActive(false);
    // The default center outlives this test while seen does not, so the observers go before the
    // list does. Reactivating comes after that and is not recorded.
    center.RemoveObserver(a);
    center.RemoveObserver(b);
    PApplication::Get().SetActive(true);
    EXPECT_EQ(seen, (std::vector<std::string>{PApplicationWillResignActiveNotification,
                                              PApplicationDidResignActiveNotification}));
}

} // namespace
