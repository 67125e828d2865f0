#include "tests/support/LMacWindowFixture.h"

#include <cstring>

#include "mac/controls/LControls.h"
#include "mac/dialogs/LEmbeddedWindowScrollPart.h"
#include "mac/menus/LToolBar.h"
#include "mac/windows/LViewCommands.h"
#include "platform/windows/PMouseEvent.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;

class LControlsTest : public LMacWindowFixture {
protected:
    template <class T>
    T* Add(PView* parent, int id, PRect frame = PRectMake(0, 0, 50, 20))
    {
        T* view = new T(frame);
        view->SetTag(id);
        parent->AddSubview(view);
        view->Release();
        return view;
    }
};

// A text input that records the edit actions and keys it gets.
class RecordingInput : public LCocoaTextInputImpl, public LEditActionTarget, public LKeyEventTarget {
public:
    using LCocoaTextInputImpl::LCocoaTextInputImpl;
    bool RespondsToEditAction(LEditAction) const override { return true; }
    bool PerformEditAction(LEditAction action) override
    {
        static const char* const kNames[] = {"cut", "copy", "paste", "selectAll", "undo", "redo"};
        log.push_back(kNames[int(action)]);
        return true;
    }
    void KeyDown(PEvent* event) override { log.push_back(std::string("keyDown ") + event->GetCharacters()); }
    std::vector<std::string> log;
};

PRef<PEvent> KeyEvent(PWindow* window, const char* chars, uint64_t flags, uint16_t keyCode = 0)
{
    PRef<PEvent> event = PRef<PEvent>::Adopt(new PEvent(PEventType::KeyDown, window));
    event->SetKeyInfo(chars, flags, keyCode);
    return event;
}

} // namespace

TEST_F(LControlsTest, LookupTakesDirectSubviewsThenContainersThenSiblingsAndTheFirstMatchWins)
{
    PRef<PView> host = PRef<PView>::Adopt(new PView(PRectMake(0, 0, 500, 500)));
    auto* root = new LCocoaWindowContentView(PRectMake(0, 0, 400, 400), nullptr);
    host->AddSubview(root);
    root->Release();

    // A radio group before a direct subview with the same id: the group's
    // button comes first in subview order.
    auto* group = Add<LCocoaRadioButtonGroupImpl>(root, 100);
    auto* grouped = Add<LCocoaButtonImpl>(group, 5);
    auto* direct5 = Add<LCocoaButtonImpl>(root, 5);
    // A direct subview before a group with the same id wins.
    auto* direct7 = Add<LCocoaButtonImpl>(root, 7);
    auto* laterGroup = Add<LCocoaRadioButtonGroupImpl>(root, 101);
    Add<LCocoaButtonImpl>(laterGroup, 7);
    // The text field of an up-down field N is N + 1.
    auto* upDown = Add<LCocoaInputUpDownImpl>(root, 20);
    auto* upDownText = Add<LCocoaTextInputImpl>(upDown, 21);
    // Deeper nesting is not searched; a sibling of the root view is.
    auto* plain = Add<PView>(root, 30);
    Add<PView>(plain, 31);
    auto* sibling = Add<PView>(host.Get(), 40);

    EXPECT_EQ(LMacWindow::GetControlHandle(root, 5), grouped);
    EXPECT_NE(LMacWindow::GetControlHandle(root, 5), direct5);
    EXPECT_EQ(LMacWindow::GetControlHandle(root, 7), direct7);
    EXPECT_EQ(LMacWindow::GetControlHandle(root, 20), upDown);
    EXPECT_EQ(LMacWindow::GetControlHandle(root, 21), upDownText);
    EXPECT_EQ(LMacWindow::GetControlHandle(root, 31), nullptr);
    EXPECT_EQ(LMacWindow::GetControlHandle(root, 40), sibling);
    EXPECT_EQ(LMacWindow::GetControlHandle(root, 99), nullptr);
    EXPECT_EQ(LMacWindow::GetControlHandle(nullptr, 5), nullptr);
}

TEST_F(LControlsTest, ScrolledControlsAreFoundThroughTheirScrollView)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
    auto* scroll = Add<LCustomCocoaScrollView>(window.GetRootView(), 50);
    PRef<LCocoaEditViewImpl> edit = PRef<LCocoaEditViewImpl>::Adopt(new LCocoaEditViewImpl);
    scroll->SetDocumentView(edit.Get());
    Add<LCocoaButtonImpl>(window.GetRootView(), 51);

    EXPECT_EQ(window.GetControlHandle(50), scroll);
    EXPECT_EQ(window.ControlGetRealControlHandle(50), edit.Get());
    EXPECT_EQ(window.ControlGetRealControlHandle(51), window.GetControlHandle(51));
    EXPECT_EQ(window.ControlGetRealControlHandle(52), nullptr);
    EXPECT_EQ(window.ScrollableControlGetImplById<LCocoaEditViewImpl>(50), edit.Get());
    EXPECT_EQ(window.ScrollableControlGetImplById<LCocoaEditViewImpl>(51), nullptr);
    window.DestroyCommon();
}

TEST_F(LControlsTest, PlacementWidensEachKindOfControlSoThatItsBezelFillsTheRectangle)
{
    Uninstall();
    Install(2);
    LRecordingWindow window;
    window.CreateCocoaWindow(800, 600, kTitled, false, nullptr);
    ASSERT_EQ(window.GetBackingScaleFactor(), 2);
    PView* root = window.GetRootView();

    auto button = [&](int type, bool custom = false, int bezel = kLButtonBezelRounded) -> PView* {
        auto* b = new LCocoaButtonImpl(PRect{}, type);
        b->SetCustomDraw(custom);
        b->SetBezelStyle(bezel);
        return b;
    };
    auto scrollBar = []() -> PView* { return new LCocoaScrollBarImpl; };
    const int slider = int(window.GetCharHeightPixels() * 0.5 + 0.5);
    struct Case {
        const char* name;
        PView* view;
        int x, y, w, h;        // asked for
        int ex, ey, ew, eh;    // frame in pixels
    } cases[] = {
        {"push button", button(LCocoaButtonImpl::kTypePushButton), 10, 20, 100, 20, -2, 18, 124, 26},
        {"check box", button(LCocoaButtonImpl::kTypeCheckBox), 10, 20, 100, 20, 6, 18, 108, 26},
        {"check button", button(LCocoaButtonImpl::kTypeCheckButton), 10, 20, 100, 20, 6, 18, 108, 26},
        {"cool button", button(LCocoaButtonImpl::kTypeCoolButton), 10, 20, 100, 20, 6, 16, 108, 28},
        {"radio button", button(LCocoaButtonImpl::kTypeRadioButton), 10, 20, 100, 20, 10, 20, 100, 20},
        {"custom-drawn", button(LCocoaButtonImpl::kTypePushButton, true), 10, 20, 100, 20, 10, 20, 100, 20},
        {"bezel 6", button(LCocoaButtonImpl::kTypePushButton, false, 6), 10, 20, 100, 20, 10, 20, 100, 20},
        {"combo box", new LCocoaComboBoxImpl, 10, 20, 100, 20, 10, 20, 106, 26},
        {"pull-down", new LCocoaPullDownListImpl, 10, 20, 100, 20, 4, 20, 112, 26},
        {"volume slider", new LCocoaVolumeSliderImpl, 10, 20, 100, 20, 10, 20 + slider, 100, 20},
        {"tab view", new LCocoaTabViewImpl, 10, 20, 100, 20, -4, 8, 128, 52},
        {"group", new LCocoaGroupImpl, 10, 20, 100, 20, 4, 20, 112, 20},
        {"horizontal scroll bar", scrollBar(), 10, 20, 100, 40, 10, 15, 100, 40},
        {"thin horizontal scroll bar", scrollBar(), 10, 20, 100, 20, 10, 20, 100, 20},
        {"vertical scroll bar", scrollBar(), 10, 20, 40, 100, 5, 20, 40, 100},
        {"plain view", new PView, 10, 20, 100, 20, 10, 20, 100, 20},
    };
    int id = 1000;
    for (Case& c : cases) {
        c.view->SetTag(++id);
        root->AddSubview(c.view);
        c.view->Release();
        window.MoveControlPixels(id, c.x, c.y, c.w, c.h);
        const PRect f = c.view->GetFrame();
        EXPECT_EQ((std::vector<double>{f.origin.x * 2, f.origin.y * 2, f.size.width * 2, f.size.height * 2}),
                  (std::vector<double>{double(c.ex), double(c.ey), double(c.ew), double(c.eh)}))
            << c.name;
    }
    // The push button in points.
    const PRect push = window.GetControlHandle(1001)->GetFrame();
    EXPECT_EQ((std::vector<double>{push.origin.x, push.origin.y, push.size.width, push.size.height}),
              (std::vector<double>{-1, 9, 62, 13}));
    window.MoveControlPixels(9999, 1, 2, 3, 4); // a missing id does nothing
    window.DestroyCommon();
}

TEST_F(LControlsTest, AScrollViewWithItsLibraryObjectIsMovedByThatObject)
{
    struct Mover : LScrollView {
        std::vector<int> moved;
        void MoveScrollViewPixels(int x, int y, int w, int h) override { moved = {x, y, w, h}; }
    } mover;
    LRecordingWindow window;
    window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
    auto* scroll = Add<LCustomCocoaScrollView>(window.GetRootView(), 60, PRectMake(1, 2, 3, 4));
    scroll->SetLlibScrollView(&mover);
    window.MoveControlPixels(60, 10, 20, 30, 40);
    EXPECT_EQ(mover.moved, (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(scroll->GetFrame().origin.x, 1);
    window.DestroyCommon();
}

TEST_F(LControlsTest, TheToolbarBandIsSubtractedWhenPlacingAndAddedWhenReading)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
    PRef<PToolbar> toolbar = PRef<PToolbar>::Adopt(new PToolbar(40));
    window.GetCocoaWindow()->SetToolbar(toolbar.Get());
    ASSERT_EQ(LToolBar::GetToolBarHeight(window.GetRootView()), 40);
    auto* view = Add<PView>(window.GetRootView(), 70);

    window.MoveControlPixels(70, 30, 50, 80, 20);
    EXPECT_EQ(view->GetFrame().origin.y, 10);
    int x = -1, y = -1, w = -1, h = -1;
    window.GetControlPixels(70, x, y, w, h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{30, 50, 80, 20}));

    // Moving the origin only follows the same rule.
    window.MoveControlPixels(70, 5, 45);
    EXPECT_EQ(view->GetFrame().origin.y, 5);
    EXPECT_EQ(view->GetFrame().size.width, 80);

    // A missing control reads as the toolbar height and no size.
    window.GetControlPixels(71, x, y, w, h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{0, 40, 0, 0}));

    // Sizes are truncated, positions rounded.
    view->SetFrame(PRectMake(10.6, 20.4, 30.9, 10.9));
    toolbar->SetVisible(false);
    window.GetControlPixels(70, x, y, w, h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{11, 20, 30, 10}));
    window.DestroyCommon();
}

TEST_F(LControlsTest, AnUnflippedControlIsMeasuredFromItsTopLeftCorner)
{
    struct Unflipped : PView {
        using PView::PView;
        bool IsFlipped() const override { return false; }
    };
    LRecordingWindow window;
    window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
    auto* outer = Add<Unflipped>(window.GetRootView(), 80, PRectMake(10, 20, 100, 50));
    int x = 0, y = 0, w = 0, h = 0;
    window._GetControlGeometryPixels(outer, x, y, w, h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{10, 20, 100, 50}));
    window.DestroyCommon();
}

TEST_F(LControlsTest, EnablingInsideADisabledPanelOrWindowIsRefusedAndDisablingAlwaysWorks)
{
    LRecordingWindow host;
    host.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
    LEmbeddedWindowScrollPart part;
    LRecordingWindow panel;
    panel.EmbedIn(host, &part, false);
    ASSERT_TRUE(panel.IsEmbedded());
    auto* button = Add<LCocoaButtonImpl>(panel.GetRootView(), 90);
    button->SetEnabled(false);

    // The panel's root view switched off, as the panel's EnableWindow does.
    panel.EnableControl(panel.GetRootView(), false);
    panel.EnableControl(90, true);
    EXPECT_FALSE(button->IsEnabled());
    panel.EnableControl(panel.GetRootView(), true);
    panel.EnableControl(90, true);
    EXPECT_TRUE(button->IsEnabled());
    panel.EnableControl(panel.GetRootView(), false);
    EXPECT_FALSE(button->IsEnabled());
    panel.EnableControl(panel.GetRootView(), true);
    panel.EnableControl(90, false);
    EXPECT_FALSE(button->IsEnabled());

    // A scrolling panel follows its scroll view.
    PRef<LCustomCocoaScrollView> scroll = PRef<LCustomCocoaScrollView>::Adopt(new LCustomCocoaScrollView);
    PRef<LEnabledView> document = PRef<LEnabledView>::Adopt(new LEnabledView);
    scroll->SetDocumentView(document.Get());
    host.GetRootView()->AddSubview(scroll.Get());
    LEmbeddedWindowScrollPart scrollPart;
    scrollPart.SetScrollView(scroll.Get());
    LRecordingWindow scrolling;
    scrolling.EmbedIn(host, &scrollPart, true);
    auto* inScrolling = Add<LCocoaButtonImpl>(scrolling.GetRootView(), 93);
    inScrolling->SetEnabled(false);
    document->SetEnabled(false);
    scrolling.EnableControl(93, true);
    EXPECT_FALSE(inScrolling->IsEnabled());
    document->SetEnabled(true);
    scrolling.EnableControl(93, true);
    EXPECT_TRUE(inScrolling->IsEnabled());

    // A disabled platform window refuses too.
    auto* hostButton = Add<LCocoaButtonImpl>(host.GetRootView(), 94);
    static_cast<LCocoaWindowImpl*>(host.GetCocoaWindow())->SetEnabled(false);
    host.EnableControl(94, false);
    host.EnableControl(94, true);
    EXPECT_FALSE(hostButton->IsEnabled());
    static_cast<LCocoaWindowImpl*>(host.GetCocoaWindow())->SetEnabled(true);
    host.EnableControl(94, true);
    EXPECT_TRUE(hostButton->IsEnabled());

    // Views without an enabled state count as enabled and are left alone.
    Add<PView>(host.GetRootView(), 91);
    host.EnableControl(91, false);
    EXPECT_TRUE(host.IsControlEnabled(91));
    EXPECT_TRUE(host.IsControlEnabled(92));
    scrolling.DestroyCommon();
    panel.DestroyCommon();
    host.DestroyCommon();
}

TEST_F(LControlsTest, ShowingARadioButtonShowsItsGroupAndVisibilityLooksAtAncestors)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
    PView* root = window.GetRootView();
    auto* group = Add<LCocoaRadioButtonGroupImpl>(root, 100);
    auto* radio = new LCocoaButtonImpl(PRect{}, LCocoaButtonImpl::kTypeRadioButton);
    radio->SetTag(101);
    radio->SetRadioButtonGroup(group);
    group->AddSubview(radio);
    radio->Release();
    auto* child = Add<PView>(radio, 0);

    group->SetHidden(true);
    radio->SetHidden(true);
    EXPECT_FALSE(window._IsControlVisible(radio));
    const uint64_t childRequests = child->GetDisplayRequestCount();
    window.ShowControl(101, true);
    EXPECT_FALSE(radio->IsHidden());
    EXPECT_FALSE(group->IsHidden());
    EXPECT_TRUE(window._IsControlVisible(radio));
    EXPECT_GT(child->GetDisplayRequestCount(), childRequests); // the whole subtree redraws

    // Hiding leaves the group; a hidden ancestor hides the control.
    window.ShowControl(101, false);
    EXPECT_TRUE(radio->IsHidden());
    EXPECT_FALSE(group->IsHidden());
    window.ShowControl(101, true);
    group->SetHidden(true);
    EXPECT_FALSE(window._IsControlVisible(radio));
    PRef<PView> loose = PRef<PView>::Adopt(new PView);
    EXPECT_FALSE(window._IsControlVisible(loose.Get()));
    EXPECT_FALSE(window._IsControlVisible(nullptr));
    window.ShowControl(555, true); // missing: nothing
    window.DestroyCommon();
}

TEST_F(LControlsTest, FocusGoesToTheControlExceptThatACoolButtonTakesReturn)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
    window.InitCommon(kLCocoaDialogCenterNone, true);
    PView* root = window.GetRootView();
    auto* input = Add<LCocoaTextInputImpl>(root, 110);
    auto* cool = new LCocoaButtonImpl(PRect{}, LCocoaButtonImpl::kTypeCoolButton);
    cool->SetTag(111);
    root->AddSubview(cool);
    cool->Release();
    auto* scroll = Add<LCustomCocoaScrollView>(root, 112);
    PRef<LCocoaEditViewImpl> edit = PRef<LCocoaEditViewImpl>::Adopt(new LCocoaEditViewImpl);
    scroll->SetDocumentView(edit.Get());
    PWindow* platform = window.GetCocoaWindow();

    window.SetFocus(111);
    EXPECT_STREQ(cool->GetKeyEquivalent(), "\r");
    EXPECT_NE(platform->GetFirstResponder(), cool);

    window.SetFocus(110);
    EXPECT_EQ(platform->GetFirstResponder(), input);
    EXPECT_TRUE(window._IsControlFocus(input));
    EXPECT_EQ(LMacWindow::GetFocus(), platform->IsKeyWindow() ? input : nullptr);

    // While the field editor edits the input, the input has the focus.
    auto* editor = Add<LCocoaTextView>(root, 0);
    editor->SetDelegate(input);
    platform->MakeFirstResponder(editor);
    EXPECT_TRUE(window.IsControlFocus(110));
    editor->SetDelegate(nullptr);
    EXPECT_FALSE(window.IsControlFocus(110));

    platform->MakeFirstResponder(edit.Get());
    EXPECT_TRUE(window.IsControlFocus(112));
    // A plain view that never takes the focus is never the focus.
    auto* plain = Add<PView>(root, 113);
    EXPECT_FALSE(window.IsControlFocus(113));
    EXPECT_FALSE(window._IsControlFocus(plain));
    window.SetFocus(999); // missing: nothing
    EXPECT_EQ(platform->GetFirstResponder(), edit.Get());
    window.DestroyCommon();
}

TEST_F(LControlsTest, ASentCommandReachesTheWindowAndANegativeOneOnlyRefreshesAVisibleWindow)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
    window.InitCommon(kLCocoaDialogCenterNone, true);
    Drain();
    auto* button = Add<LCocoaButtonImpl>(window.GetRootView(), 120);
    static const char kCmdClicked = 0;

    window.enableCount = 0;
    window.commands.clear();
    EXPECT_TRUE(LViewSendCommandToWindow(button, 500, &window));
    EXPECT_EQ(window.commands, std::vector<int>{500});
    EXPECT_EQ(window.enableCount, 1); // the send's, the default handler leaving it out

    window.enableCount = 0;
    EXPECT_FALSE(LViewSendCommandToWindow(button, -1, &window));
    EXPECT_EQ(window.enableCount, 1);
    EXPECT_EQ(window.commands, std::vector<int>{500});

    // Registered commands per key; none registered is -1.
    EXPECT_EQ(LViewGetCommandId(button, &kCmdClicked), -1);
    EXPECT_FALSE(LViewSendCommandWithKey(button, &kCmdClicked, &window));
    LViewSetCommandIdForKey(button, 501, &kCmdClicked);
    EXPECT_EQ(LViewGetCommandId(button, &kCmdClicked), 501);
    EXPECT_TRUE(LViewSendCommandWithKey(button, &kCmdClicked, &window));
    EXPECT_EQ(window.commands.back(), 501);

    // Hidden: a negative command does nothing at all.
    window.ShowWindow(false);
    window.enableCount = 0;
    EXPECT_FALSE(LViewSendCommandToWindow(button, -1, &window));
    EXPECT_EQ(window.enableCount, 0);
    EXPECT_TRUE(LViewSendCommandToWindow(button, 502, &window));
    EXPECT_EQ(window.commands.back(), 502);
    EXPECT_EQ(window.enableCount, 0);

    // No window object, or a view outside any window: nothing.
    EXPECT_FALSE(LViewSendCommandToWindow(button, 503, nullptr));
    PRef<PView> loose = PRef<PView>::Adopt(new PView);
    EXPECT_FALSE(LViewSendCommandToWindow(loose.Get(), 503, &window));
    EXPECT_EQ(window.commands.back(), 502);

    // Posting needs a valid window and a command.
    EXPECT_FALSE(LViewPostCommandToWindow(button, -1, &window));
    EXPECT_TRUE(LViewPostCommandToWindow(button, 504, &window));
    Drain();
    EXPECT_EQ(window.commands.back(), 504);
    window.DestroyCommon();
    EXPECT_FALSE(LViewPostCommandToWindow(button, 505, &window));
}

TEST_F(LControlsTest, ACommandThatDestroysItsWindowEndsTheSendSafely)
{
    struct Closing : LRecordingWindow {
        void Command(int id, int extra) override
        {
            commands.push_back(id);
            if (id == 1)
                DestroyCommon();
            if (id == 2)
                delete this;
        }
    };
    auto* window = new Closing;
    window->CreateCocoaWindow(400, 300, kTitled, false, nullptr);
    window->InitCommon(kLCocoaDialogCenterNone, true);
    Drain();
    PRef<PView> button = PRef<PView>::Adopt(new PView);
    window->GetRootView()->AddSubview(button.Get());
    window->enableCount = 0;
    EXPECT_TRUE(LViewSendCommandToWindow(button.Get(), 1, window));
    EXPECT_EQ(window->enableCount, 0);
    // Gone from its hierarchy: no more commands.
    EXPECT_FALSE(LViewSendCommandToWindow(button.Get(), 3, window));
    EXPECT_EQ(window->commands, (std::vector<int>{kCmWindowReady, 1}));
    delete window;

    window = new Closing;
    window->CreateCocoaWindow(400, 300, kTitled, false, nullptr);
    window->InitCommon(kLCocoaDialogCenterNone, true);
    Drain();
    window->GetRootView()->AddSubview(button.Get());
    EXPECT_TRUE(LViewSendCommandToWindow(button.Get(), 2, window)); // deleted inside
}

TEST_F(LControlsTest, TheCommonKeyEquivalentsNeedExactlyTheirModifiers)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
    window.InitCommon(kLCocoaDialogCenterNone, true);
    Drain();
    PWindow* platform = window.GetCocoaWindow();
    auto* input = Add<RecordingInput>(window.GetRootView(), 130);
    auto* other = Add<RecordingInput>(window.GetRootView(), 131);
    ASSERT_TRUE(platform->MakeFirstResponder(input));

    struct Case {
        const char* chars;
        uint64_t flags;
        uint16_t keyCode;
        bool handled;
        const char* action; // what the input saw at once, or ""
    } cases[] = {
        {"c", PEventModifierFlagCommand, 8, true, "copy"},
        {"x", PEventModifierFlagCommand, 7, true, "cut"},
        {"v", PEventModifierFlagCommand, 9, true, "paste"},
        {"a", PEventModifierFlagCommand, 0, true, "selectAll"},
        {"z", PEventModifierFlagCommand, 6, true, "undo"},
        {"Z", PEventModifierFlagCommand | PEventModifierFlagShift, 6, true, "redo"},
        // Caps Lock is a modifier bit too: not copy.
        {"c", PEventModifierFlagCommand | PEventModifierFlagCapsLock, 8, false, ""},
        {"c", PEventModifierFlagCommand | PEventModifierFlagOption, 8, false, ""},
        {"z", PEventModifierFlagCommand | PEventModifierFlagShift, 6, false, ""},
        {"\x1b", 0, 53, false, ""},
    };
    for (const Case& c : cases) {
        input->log.clear();
        PRef<PEvent> event = KeyEvent(platform, c.chars, c.flags, c.keyCode);
        EXPECT_EQ(LViewPerformKeyEquivalentCommon(input, event.Get()), c.handled) << c.chars << " " << c.flags;
        EXPECT_EQ(input->log, *c.action ? std::vector<std::string>{c.action} : std::vector<std::string>{})
            << c.chars << " " << c.flags;
    }
    EXPECT_EQ(Loop()->GetPendingTaskCount(), 0u);

    // Only the first responder handles them.
    PRef<PEvent> copy = KeyEvent(platform, "c", PEventModifierFlagCommand, 8);
    EXPECT_FALSE(LViewPerformKeyEquivalentCommon(other, copy.Get()));
    EXPECT_TRUE(other->log.empty());

    // A plain key goes back to the view from the loop, while it still has
    // the focus.
    input->log.clear();
    PRef<PEvent> plain = KeyEvent(platform, "q", 0, 12);
    EXPECT_TRUE(LViewPerformKeyEquivalentCommon(input, plain.Get()));
    EXPECT_TRUE(input->log.empty());
    Drain();
    EXPECT_EQ(input->log, std::vector<std::string>{"keyDown q"});
    input->log.clear();
    EXPECT_TRUE(LViewPerformKeyEquivalentCommon(input, plain.Get()));
    platform->MakeFirstResponder(other);
    Drain();
    EXPECT_TRUE(input->log.empty());
    EXPECT_TRUE(other->log.empty());
    window.DestroyCommon();
}

TEST_F(LControlsTest, EndingTextEditingWorksOncePerEvent)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
    window.InitCommon(kLCocoaDialogCenterNone, true);
    Drain();
    PWindow* platform = window.GetCocoaWindow();
    auto* editor = Add<LCocoaTextView>(window.GetRootView(), 140);
    auto* button = Add<LCocoaButtonImpl>(window.GetRootView(), 141);

    ASSERT_TRUE(platform->MakeFirstResponder(editor));
    LViewLoseEditControlFocus(button);
    EXPECT_EQ(platform->GetFirstResponder(), nullptr);
    ASSERT_TRUE(platform->MakeFirstResponder(editor));
    LViewLoseEditControlFocus(button);
    EXPECT_EQ(platform->GetFirstResponder(), editor); // same event: done already
    Drain();
    LViewLoseEditControlFocus(button);
    EXPECT_EQ(platform->GetFirstResponder(), nullptr);
    Drain();
    // A focused control that does not edit text keeps the focus.
    ASSERT_TRUE(platform->MakeFirstResponder(button));
    LViewLoseEditControlFocus(button);
    EXPECT_EQ(platform->GetFirstResponder(), button);
    Drain();
    window.DestroyCommon();
}

TEST_F(LControlsTest, AssociatedDataLivesOnTheObjectUnderItsKey)
{
    static const char kOther = 0;
    PRef<PView> view = PRef<PView>::Adopt(new PView);
    EXPECT_EQ(LAssociatedData::GetDataForObject(view.Get()), 0);
    LAssociatedData::SetDataForObject(42, view.Get());
    LAssociatedData::SetDataForObjectWithKey(-7, view.Get(), &kOther);
    EXPECT_EQ(LAssociatedData::GetDataForObject(view.Get()), 42);
    EXPECT_EQ(LAssociatedData::GetDataForObjectWithKey(view.Get(), &kOther), -7);
    LAssociatedData::SetDataForObject(43, view.Get());
    EXPECT_EQ(LAssociatedData::GetDataForObject(view.Get()), 43);

    // Direct values are the objects themselves, retained.
    PObject* object = new LAssociatedData(5);
    LAssociatedData::SetDataDirectForObjectWithKey(object, view.Get(), &kOther);
    EXPECT_EQ(object->GetRetainCount(), 2);
    EXPECT_EQ(LAssociatedData::GetDataDirectWithKey(view.Get(), &kOther), object);
    object->Release();

    // A null object takes nothing and gives nothing.
    LAssociatedData::SetDataForObject(1, nullptr);
    LAssociatedData::SetDataDirectForObjectWithKey(view.Get(), nullptr, &kOther);
    EXPECT_EQ(LAssociatedData::GetDataForObject(nullptr), 0);
    EXPECT_EQ(LAssociatedData::GetDataDirectWithKey(nullptr, &kOther), nullptr);
}

TEST_F(LControlsTest, TheDefaultControlProtocolSetsFramesAndForwardsEditModes)
{
    struct Editable : PView, LWindowSpecific {
        std::vector<std::string> calls;
        void SetLWindowRect(PRect rect) override
        {
            calls.push_back("rect");
            SetFrame(rect);
        }
        bool StartLWindowEditMode() override
        {
            calls.push_back("start");
            return true;
        }
    };
    PRef<Editable> outer = PRef<Editable>::Adopt(new Editable);
    PRef<PView> inner = PRef<PView>::Adopt(new PView(PRectMake(1, 2, 3, 4)));
    outer->AddSubview(inner.Get());

    LViewSetLWindowOrigin(inner.Get(), PPointMake(10, 20));
    LViewSetLWindowSize(inner.Get(), PSizeMake(30, 40));
    EXPECT_EQ(inner->GetFrame().origin.x, 10);
    EXPECT_EQ(inner->GetFrame().size.height, 40);
    LViewStartLWindowEditMode(inner.Get());
    LViewFinishLWindowEditMode(inner.Get()); // nobody takes it
    LViewSetLWindowSize(outer.Get(), PSizeMake(5, 6));
    EXPECT_EQ(outer->calls, (std::vector<std::string>{"start", "rect"}));

    char text[4] = "abc";
    LViewGetLWindowText(inner.Get(), text, sizeof(text));
    EXPECT_STREQ(text, "");
    EXPECT_STREQ(LViewGetLWindowText(inner.Get()), "");
    EXPECT_EQ(LViewGetLWindowControlHandle(inner.Get(), 1), nullptr);

    EXPECT_EQ(LViewGetControlContainer(inner.Get()), inner.Get());
    LViewSetControlContainer(inner.Get(), outer.Get());
    EXPECT_EQ(LViewGetControlContainer(inner.Get()), outer.Get());
    LViewSetControlContainer(inner.Get(), nullptr); // the container holds the view: no cycle left
}

TEST_F(LControlsTest, TheScreenPositionOfAControlIsInScreenPixels)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
    window.GetCocoaWindow()->SetFrameOrigin(PPointMake(100, 200));
    auto* view = Add<PView>(window.GetRootView(), 150, PRectMake(10, 20, 30, 40));
    int x = 0, y = 0;
    window._GetControlAbsoluteScreenPositionPixels(view, x, y);
    // The content's top edge is 200 + 300 points up a 900-point screen.
    EXPECT_EQ((std::vector<int>{x, y}), (std::vector<int>{110, 900 - 500 + 20}));
    window.DestroyCommon();
}
