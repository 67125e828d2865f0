/*
 * Drives a window's manager by calling the platform window as the user or the system would: close
 * box, full screen, resizing, occlusion, key state and application activation. The results are
 * read from the recording window's log and commands, from the platform window's state and from a
 * resize handler that counts its calls. Full-screen transitions and the actions put off until they
 * end need Drain, so checks placed before a Drain look at the state in between. Open clears the
 * commands that opening produced, but not the log, which tests clear themselves where earlier
 * entries would matter.
 */
#include "tests/support/LMacWindowFixture.h"

#include <cmath>

#include "mac/windows/LAssociatedKeys.h"
#include "mac/windows/LResizable.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable | PWindowStyleMiniaturizable |
                             PWindowStyleResizable;

// Counts the two kinds of call separately: relayouts come from full screen and scale changes,
// resizes from a change of the window's frame by the user.
struct RecordingResizable : LResizable {
    int relayouts = 0;
    int resizes = 0;
    PRect previous{};
    bool LayoutControls(int, int) override { return true; }
    bool RelayoutControls(LMacWindow&) override
    {
        ++relayouts;
        return true;
    }
    void EvWindowDidResize(PWindow*, PRect before) override
    {
        ++resizes;
        previous = before;
    }
};

class LMacWindowManagerTest : public LMacWindowFixture {
protected:
    void Open(LRecordingWindow& window, unsigned style = kTitled, bool panel = false)
    {
        window.CreateCocoaWindow(400, 300, style, panel, nullptr);
        window.InitCommon(kLCocoaDialogCenterScreen, true);
        Drain();
        // Opening may send commands of its own; without this the exact command lists in the tests
        // would include them.
        window.commands.clear();
    }
    // Full screen on, with its transition ended.
    void EnterFullScreen(LRecordingWindow& window)
    {
        window.GetCocoaWindow()->ToggleFullScreen();
        Drain();
        // A failed ASSERT in a helper returns from the helper alone, so the calling test carries
        // on after it.
        ASSERT_TRUE(window.GetWindowManager()->IsWindowInFullScreen());
    }
};

} // namespace

TEST_F(LMacWindowManagerTest, FullScreenRunsExactlyOnePendingActionAfterLeaving)
{
    std::vector<std::string> log;
    LRecordingWindow window(&log);
    Open(window);
    LMacWindowManager* manager = window.GetWindowManager();
    PWindow* platform = window.GetCocoaWindow();
    // The manager gets the address of this local, which is destroyed before the window declared
    // above it, so the test calls DestroyCommon while both still exist.
    RecordingResizable resizable;
    manager->SetResizableHandler(&resizable);
    EXPECT_EQ(manager->WindowWillUseFullScreenPresentationOptions(platform, 0), 1030u);

    EnterFullScreen(window);
    EXPECT_EQ(resizable.relayouts, 1); // scheduled when full screen began

    // Hiding starts leaving full screen and hides only when it has ended;
    // a second request meanwhile changes nothing.
    window.ShowWindow(false);
    // The request has only started the exit: the window stays visible until the transition is
    // over.
    EXPECT_TRUE(manager->IsWindowTogglingFullScreen());
    EXPECT_TRUE(platform->IsVisible());
    window.ShowWindow(false);
    window.RedrawWindow(); // deferred too, but hiding comes first
    // Ends the transition without turning the loop, which makes the step between the end of full
    // screen and the hiding visible to the checks below.
    platform->FinishFullScreenTransition();
    EXPECT_FALSE(manager->IsWindowTogglingFullScreen());
    EXPECT_FALSE(manager->IsWindowInFullScreen());
    EXPECT_TRUE(platform->IsVisible()); // on the next turn
    Drain();
    EXPECT_FALSE(platform->IsVisible());

    // The stored frame and then the redraw, one exit each.
    window.ShowWindow(true);
    EnterFullScreen(window);
    // A second toggle begins the exit, so the frame set next arrives in mid-transition and has to
    // be stored rather than applied.
    platform->ToggleFullScreen();
    const PRect target = PRectMake(100, 100, 500, 400);
    manager->SetWindowFrameOnExitingFullScreen(target);
    Drain();
    EXPECT_EQ(platform->GetFrame().origin.x, 100);
    EXPECT_EQ(platform->GetFrame().size.height, 400);

    EnterFullScreen(window);
    platform->ToggleFullScreen();
    // Cleared first, so that a set flag below can be told from one left over from entering full
    // screen.
    window.GetRootView()->ClearNeedsDisplay();
    window.RedrawWindow();
    EXPECT_FALSE(window.GetRootView()->GetNeedsDisplay()); // not while leaving
    Drain();
    EXPECT_TRUE(window.GetRootView()->GetNeedsDisplay());
    window.DestroyCommon();
}

TEST_F(LMacWindowManagerTest, TheCloseBoxAsksCmCancelAndAFullScreenWindowClosesAfterLeaving)
{
    std::vector<std::string> log;
    LRecordingWindow window(&log);
    Open(window);
    PRef<PWindow> platform;
    platform.Set(window.GetCocoaWindow());
    window.cancelResult = false;
    log.clear();
    platform->UserClickedCloseBox();
    EXPECT_EQ(log.front(), "CmCancel");
    EXPECT_TRUE(window.IsWindowValid());
    EXPECT_FALSE(platform->IsClosed());

    window.cancelResult = true;
    EnterFullScreen(window);
    platform->UserClickedCloseBox();
    // With cancelResult true the close is accepted, yet the window object stays valid until Drain
    // has ended the transition.
    EXPECT_TRUE(window.IsWindowValid()); // leaving full screen first
    Drain();
    EXPECT_FALSE(window.IsWindowValid());
    EXPECT_TRUE(platform->IsClosed());
}

TEST_F(LMacWindowManagerTest, DestroyingAFullScreenWindowClosesItWhenFullScreenHasEnded)
{
    LRecordingWindow window;
    Open(window);
    PRef<PWindow> platform;
    platform.Set(window.GetCocoaWindow());
    EnterFullScreen(window);
    window.DestroyCommon(); // the manager lives on until the close
    EXPECT_FALSE(platform->IsClosed());
    Drain();
    EXPECT_TRUE(platform->IsClosed());
    // The delegate is detached by the time the close is done, so the platform window, still held
    // here, no longer points at a manager.
    EXPECT_EQ(platform->GetDelegate(), nullptr);
}

TEST_F(LMacWindowManagerTest, ReenablingTheContentViewKeepsEarlierDisabledControlsDisabled)
{
    LRecordingWindow window;
    Open(window);
    PView* root = window.GetRootView();
    PRef<LEditingView> a = PRef<LEditingView>::Adopt(new LEditingView);
    PRef<LEditingView> b = PRef<LEditingView>::Adopt(new LEditingView);
    root->AddSubview(a.Get());
    root->AddSubview(b.Get());
    b->SetEnabled(false);
    root->SetEnabled(false);
    EXPECT_FALSE(root->IsEnabled());
    EXPECT_FALSE(a->IsEnabled());
    // Had this second call made a new record, a would count as disabled beforehand and would stay
    // disabled at the next SetEnabled(true).
    root->SetEnabled(false); // unchanged: nothing recorded anew
    root->SetEnabled(true);
    EXPECT_TRUE(a->IsEnabled());
    EXPECT_FALSE(b->IsEnabled());
    window.DestroyCommon();
}

TEST_F(LMacWindowManagerTest, ABackingChangeActsOnlyWhenTheIntegerPartOfTheScaleChanges)
{
    LRecordingWindow window;
    Open(window);
    LMacWindowManager* manager = window.GetWindowManager();
    PWindow* platform = window.GetCocoaWindow();
    RecordingResizable resizable;
    manager->SetResizableHandler(&resizable);
    PView* root = window.GetRootView();
    PRef<PView> a = PRef<PView>::Adopt(new PView);
    PRef<PView> a1 = PRef<PView>::Adopt(new PView);
    PRef<PView> b = PRef<PView>::Adopt(new PView);
    root->AddSubview(a.Get());
    a->AddSubview(a1.Get());
    root->AddSubview(b.Get());
    std::vector<PObject*> order;
    // Captures nothing, so it converts to a plain function pointer; the vector travels through the
    // context argument instead.
    auto note = [](void* context, const char*, PObject* object) {
        static_cast<std::vector<PObject*>*>(context)->push_back(object);
    };
    const uint64_t token =
        PNotificationCenter::GetDefault().AddObserver(PViewFrameDidChangeNotification, nullptr, note, &order);

    // 1.5 to 1 and (below) 2 to 2: the same integer part.
    manager->WindowDidChangeBackingProperties(platform, 1.5);
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(resizable.relayouts, 0);

    // Onto the screen at scale 2.
    platform->SetFrameOrigin(PPointMake(1600, 100));
    // Depth first: a, then its child a1, then its sibling b. The root is not in the list, although
    // the observer is not tied to one sender.
    EXPECT_EQ(order, (std::vector<PObject*>{a.Get(), a1.Get(), b.Get()}));
    EXPECT_EQ(resizable.relayouts, 1);
    // The character width in points stays the base; the pixel width is that value times the new
    // scale of 2.
    EXPECT_FLOAT_EQ(window.GetCharWidthPixels(), 2 * window.GetCharWidthPoints());
    order.clear();
    manager->WindowDidChangeBackingProperties(platform, 2.0);
    EXPECT_TRUE(order.empty());
    PNotificationCenter::GetDefault().RemoveObserver(token);
    window.DestroyCommon();
}

TEST_F(LMacWindowManagerTest, EscapeSendsCancelOnlyWhenTheWindowClosesByEscape)
{
    std::vector<std::string> log;
    LRecordingWindow window(&log);
    Open(window);
    PRef<PEvent> key = PRef<PEvent>::Adopt(new PEvent(PEventType::KeyDown, window.GetCocoaWindow()));
    key->SetKeyInfo("\x1b", 0, 0x35);
    PApplication::Get().SetCurrentEvent(key.Get());
    // Closing by Escape has not been switched on yet, so the same key event that closes the window
    // later sends no command here.
    window.GetWindowManager()->Cancel();
    EXPECT_TRUE(window.commands.empty());
    window.GetWindowManager()->SetCloseWindowByEsc(true);

    // A key handler that takes Escape keeps the window open.
    struct EscapeTaker : LCocoaViewBase {
        explicit EscapeTaker(LMacWindow* w) : LCocoaViewBase(PRect{}, w) {}
        bool HasKeyHandler() const override { return true; }
        // The key code sits in the top byte of the value: 0x35 with no modifiers arrives as
        // 0x35000000. Keeping it in key lets the test see that the handler was really asked.
        bool KeyHandlerKeyDown(uint32_t k) override { return (key = k) == 0x35000000; }
        uint32_t key = 0;
    };
    PRef<EscapeTaker> taker = PRef<EscapeTaker>::Adopt(new EscapeTaker(&window));
    // Keeps the original content view alive while the taker replaces it, so that it can be put
    // back.
    PRef<PView> root;
    root.Set(window.GetRootView());
    window.GetCocoaWindow()->SetContentView(taker.Get());
    window.GetWindowManager()->Cancel();
    EXPECT_EQ(taker->key, 0x35000000u);
    EXPECT_TRUE(window.commands.empty());
    window.GetCocoaWindow()->SetContentView(root.Get());
    // Goes through the delegate this time, the path of the platform window's own cancel, and must
    // end in the same command.
    window.GetCocoaWindow()->GetDelegate()->WindowCancel(window.GetCocoaWindow());
    PApplication::Get().SetCurrentEvent(nullptr);
    EXPECT_EQ(window.commands, std::vector<int>{kCmCancel});
    EXPECT_FALSE(window.IsWindowValid());
}

TEST_F(LMacWindowManagerTest, KeyStateReachesTheWindowAndItsRegisteredCommands)
{
    std::vector<std::string> log;
    LRecordingWindow window(&log);
    Open(window);
    LRecordingWindow other;
    Open(other);
    // The commands are attached to the root view as numbers: 1133 is sent when the window becomes
    // key, 1134 when it loses that state.
    window.GetRootView()->SetAssociatedNumber(kLHandleCommandActiveWindow, 1133);
    window.GetRootView()->SetAssociatedNumber(kLHandleCommandDeactiveWindow, 1134);
    PRef<PToolbar> toolbar = PRef<PToolbar>::Adopt(new PToolbar);
    window.GetCocoaWindow()->SetToolbar(toolbar.Get());
    log.clear();
    window.GetCocoaWindow()->MakeKeyWindow();
    EXPECT_EQ(window.commands, std::vector<int>{1133});
    // EnableControls runs on both sides of EvActivate, and the exact list fixes that order.
    EXPECT_EQ(log, (std::vector<std::string>{"EnableControls", "EvActivate", "EnableControls"}));
    EXPECT_EQ(toolbar->GetValidationCount(), 1u);
    EXPECT_EQ(LMacWindow::GetActiveWindow(), window.GetRootView());
    EXPECT_TRUE(window.IsWindowEnabled());
    window.commands.clear();
    other.GetCocoaWindow()->MakeKeyWindow();
    EXPECT_EQ(window.commands, std::vector<int>{1134});
    EXPECT_FALSE(window.IsWindowEnabled());

    // Application activation commands.
    window.GetWindowManager()->HandleAppActivation(900);
    window.GetWindowManager()->HandleAppDeactivation(901);
    window.commands.clear();
    PApplication::Get().SetActive(false);
    PApplication::Get().SetActive(true);
    // Deactivation happens first in the test, hence 901 before 900.
    EXPECT_EQ(window.commands, (std::vector<int>{901, 900}));

    // Miniaturising.
    log.clear();
    window.GetCocoaWindow()->Miniaturize();
    window.GetCocoaWindow()->Deminiaturize();
    // Just the ends of the log are fixed, so other handlers may run between hiding and showing.
    EXPECT_EQ(log.front(), "EvHide");
    EXPECT_EQ(log.back(), "EvShow");
    other.DestroyCommon();
    window.DestroyCommon();
}

TEST_F(LMacWindowManagerTest, ALiveResizeWithAToolbarStaysWithinTheMonitor)
{
    LRecordingWindow window;
    Open(window);
    RecordingResizable resizable;
    window.GetWindowManager()->SetResizableHandler(&resizable);
    PWindow* platform = window.GetCocoaWindow();
    const PRect before = platform->GetFrame();
    platform->UserResized(PRectMake(0, 0, 500, 2000));
    EXPECT_EQ(platform->GetFrame().size.height, 2000); // no toolbar: no limit
    EXPECT_EQ(resizable.resizes, 1);
    EXPECT_EQ(resizable.previous.size.height, before.size.height);
    PRef<PToolbar> toolbar = PRef<PToolbar>::Adopt(new PToolbar);
    platform->SetToolbar(toolbar.Get());
    // The same kind of resize as before, now with a toolbar: the requested 3000 is cut to the
    // height of the visible frame, where 2000 had passed untouched without one.
    platform->UserResized(PRectMake(0, 0, 500, 3000));
    EXPECT_EQ(platform->GetFrame().size.height, 875); // the visible frame
    window.DestroyCommon();
}

TEST_F(LMacWindowManagerTest, OcclusionRedrawsAVisibleWindow)
{
    LRecordingWindow window;
    Open(window);
    PView* root = window.GetRootView();
    PRef<PView> child = PRef<PView>::Adopt(new PView);
    root->AddSubview(child.Get());
    // Starts from an occluded state so that the next call is a real change to visible; the cleared
    // flags then show that the redraw reaches the child as well as the root.
    window.GetCocoaWindow()->SetOcclusionState(0);
    root->ClearNeedsDisplay();
    child->ClearNeedsDisplay();
    window.GetCocoaWindow()->SetOcclusionState(PWindowOcclusionVisible);
    EXPECT_TRUE(root->GetNeedsDisplay());
    EXPECT_TRUE(child->GetNeedsDisplay());
    window.DestroyCommon();
}

// A text editor of the window system's own: records the keys it is given.
class LPanelKeysView : public LCocoaViewBase {
public:
    explicit LPanelKeysView(LMacWindow* window) : LCocoaViewBase(PRectMake(10, 40, 100, 20), window) {}
    bool AcceptsFirstResponder() const override { return true; }
    bool IsTextEditingView() const override { return true; }
    // Records the characters before answering, so a key it declines is still seen to have been
    // offered.
    bool HandleKeyDown(PEvent* event) override
    {
        seen += event->GetCharacters();
        return take;
    }
    std::string seen;
    bool take = true;
};

TEST_F(LMacWindowManagerTest, PanelLevelsFocusRulesAndKeyEquivalents)
{
    LRecordingWindow window;
    Open(window, PWindowStyleTitled, true);
    // Valid because Open was called with panel set to true; the plain window at the end of the
    // test is cast to the other class.
    auto* panel = static_cast<LCocoaPanelImpl*>(window.GetCocoaWindow());

    // Auto-close on focus loss: the pop-up level, and back; a remembered
    // level of 0 gives the floating level.
    panel->SetAutoCloseOnFocusLost(true);
    EXPECT_EQ(panel->GetLevel(), 101);
    EXPECT_TRUE(panel->WorksWhenModal());
    panel->SetAutoCloseOnFocusLost(false);
    EXPECT_EQ(panel->GetLevel(), 3);
    EXPECT_FALSE(panel->WorksWhenModal());

    // Floating follows the application's activation.
    panel->SetFloatingPanel(true);
    EXPECT_TRUE(panel->IsFloatingPanel());
    // The panel gives up floating while the application is inactive and takes it back on
    // activation. After SetFloatingPanel(false) the same round trip must not bring it back.
    PApplication::Get().SetActive(false);
    EXPECT_FALSE(panel->IsFloatingPanel());
    PApplication::Get().SetActive(true);
    EXPECT_TRUE(panel->IsFloatingPanel());
    panel->SetFloatingPanel(false);
    PApplication::Get().SetActive(false);
    PApplication::Get().SetActive(true);
    EXPECT_FALSE(panel->IsFloatingPanel());

    // Becoming key.
    EXPECT_TRUE(panel->CanBecomeKeyWindow());
    panel->SetEnabled(false);
    EXPECT_FALSE(panel->CanBecomeKeyWindow());
    // The style changes while the panel is still disabled, so the refusal holds for a borderless
    // panel too; enabling it then is enough to allow the key state without a title.
    panel->SetStyleMask(PWindowStyleBorderless);
    EXPECT_FALSE(panel->CanBecomeKeyWindow());
    panel->SetEnabled(true);
    EXPECT_TRUE(panel->CanBecomeKeyWindow()); // untitled panels follow enabled
    panel->SetStyleMask(PWindowStyleTitled);

    // A plain space goes to the delegate; with a modifier it does not.
    PRef<PEvent> space = PRef<PEvent>::Adopt(new PEvent(PEventType::KeyDown, panel));
    space->SetKeyInfo(" ", 0, 49);
    EXPECT_TRUE(panel->PerformKeyEquivalent(space.Get()));
    space->SetKeyInfo(" ", 1u << 17, 49);
    EXPECT_FALSE(panel->PerformKeyEquivalent(space.Get()));
    // Swallowed while text is edited in the panel.
    PRef<PView> field = PRef<PView>::Adopt(new LEditingView);
    window.GetRootView()->AddSubview(field.Get());
    panel->MakeFirstResponder(field.Get());
    // The same event with a modifier that was refused a moment ago is now reported as handled,
    // because the first responder edits text.
    EXPECT_TRUE(panel->PerformKeyEquivalent(space.Get()));
    // The edited text gets every key first, plain letters among them (they
    // were swallowed before reaching it, so nothing could be typed into a
    // panel's field), and what it declines stays in the panel.
    PRef<LPanelKeysView> editor = PRef<LPanelKeysView>::Adopt(new LPanelKeysView(&window));
    window.GetRootView()->AddSubview(editor.Get());
    panel->MakeFirstResponder(editor.Get());
    for (const auto& [characters, flags] : {std::make_pair("a", uint64_t{0}), std::make_pair("A", uint64_t{1} << 17),
                                           std::make_pair("c", uint64_t(PEventModifierFlagControl))}) {
        PRef<PEvent> key = PRef<PEvent>::Adopt(new PEvent(PEventType::KeyDown, panel));
        key->SetKeyInfo(characters, flags, 0);
        // The editor takes a and A but declines c, and PerformKeyEquivalent must return true for
        // all three.
        editor->take = characters[0] != 'c';
        EXPECT_TRUE(panel->PerformKeyEquivalent(key.Get())) << characters;
    }
    // One entry for each key also shows that no key was offered twice, the declined one included.
    EXPECT_EQ(editor->seen, "aAc");

    // A panel works while its parent window runs modally.
    LRecordingWindow modal;
    Open(modal);
    modal.GetCocoaWindow()->AddChildWindow(panel);
    PModalSession* session = PApplication::Get().BeginModalSession(modal.GetCocoaWindow());
    // Auto-close is off again, which gave false earlier, so the answer can come just from the
    // parent's modal session; it turns false once that session ends.
    EXPECT_TRUE(panel->WorksWhenModal());
    PApplication::Get().EndModalSession(session);
    EXPECT_FALSE(panel->WorksWhenModal());
    modal.DestroyCommon();
    window.DestroyCommon();

    // A disabled window refuses the key state.
    LRecordingWindow plain;
    Open(plain);
    auto* impl = static_cast<LCocoaWindowImpl*>(plain.GetCocoaWindow());
    // Disabling the platform window must refuse both the key and the main state, and the window
    // object must report it as disabled too.
    impl->SetEnabled(false);
    EXPECT_FALSE(impl->CanBecomeKeyWindow());
    EXPECT_FALSE(impl->CanBecomeMainWindow());
    EXPECT_FALSE(plain.IsWindowEnabled());
    plain.DestroyCommon();
}
