/*
 * Checks how commands travel to a window: sent at once, posted for a later turn of the loop,
 * passed to a parent, or climbing from a control through its superviews. It also covers closing by
 * OK and Cancel, waiting for a window to close, and where popup menus appear. Sent commands show
 * up in the window's commands or log straight away, posted ones only after Drain, so the place of
 * each Drain is part of what is tested.
 */
#include "tests/support/LMacWindowFixture.h"

#include <thread>

#include "mac/windows/LAssociatedKeys.h"
#include "mac/windows/LInterWinMessage.h"
#include "mac/controls/LPaintControl.h"
#include "mac/menus/LPopupMenu.h"
#include "platform/menus/PMenu.h"
#include "mac/windows/LViewCommands.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;

class LViewCommandsTest : public LMacWindowFixture {
protected:
    void Open(LRecordingWindow& window)
    {
        window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterScreen, true);
        Drain(); // the ready command
        window.commands.clear();
    }
};

// Ignores what it receives; the tests need only the message record that it attaches to a window.
struct Handler : LInterWinMessageHandler {
    void EvInterWinMessage(int, long, long) override {}
};

// Keeps each command as a pair of id and extra value, so a test can tell that both arrived
// unchanged.
struct RecordingPaintControl : LPaintControl {
    std::vector<std::pair<int, int>> commands;
    void PaintControlCommand(int id, int extra) override { commands.emplace_back(id, extra); }
    void Paint(LPaintContext&) override {}
};

} // namespace

TEST_F(LViewCommandsTest, OkEndsEditingBeforeCmOkAndClosesTheWindow)
{
    std::vector<std::string> log;
    LRecordingWindow window(&log);
    Open(window);
    PRef<PView> field = PRef<PView>::Adopt(new LEditingView);
    window.GetRootView()->AddSubview(field.Get());
    // The field has to be first responder, or there would be no editing for OK to end and the log
    // would prove nothing.
    ASSERT_TRUE(window.GetCocoaWindow()->MakeFirstResponder(field.Get()));
    log.clear();
    window.SendCommand(kCmOk);
    EXPECT_EQ(log, (std::vector<std::string>{"CmOk", "DestroyDialog"})); // not "CmOk editing"
    EXPECT_EQ(window.GetRootView(), nullptr);           // closed and destroyed
}

TEST_F(LViewCommandsTest, ARefusedCancelLeavesTheWindowOpenAndBringsTheControlsUpToDate)
{
    std::vector<std::string> log;
    LRecordingWindow window(&log);
    Open(window);
    // Makes the recording window's cancel handler refuse, so the command is delivered but the
    // window must not close.
    window.cancelResult = false;
    log.clear();
    window.SendCommand(kCmCancel);
    // Once per command: the delivery's, not the handler's as well.
    EXPECT_EQ(log, (std::vector<std::string>{"CmCancel", "EnableControls"}));
    EXPECT_TRUE(window.IsWindowValid());
    // A posted one the same, and a command called directly still brings
    // the controls up to date itself.
    log.clear();
    window.PostCommand(1234);
    Drain();
    EXPECT_EQ(log, (std::vector<std::string>{"EnableControls"}));
    log.clear();
    window.Command(1234, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"EnableControls"}));

    // Help returns before the controls are brought up to date.
    log.clear();
    window.Command(kCmHelp, 0);
    EXPECT_TRUE(log.empty());
    window.cancelResult = true;
    window.SendCommand(kCmCancel);
    EXPECT_FALSE(window.IsWindowValid());
}

TEST_F(LViewCommandsTest, TheToolbarCommandTogglesTheToolbar)
{
    LRecordingWindow window;
    Open(window);
    PRef<PToolbar> toolbar = PRef<PToolbar>::Adopt(new PToolbar);
    window.GetCocoaWindow()->SetToolbar(toolbar.Get());
    window.SendCommand(kCmToggleToolbar);
    EXPECT_FALSE(toolbar->IsVisible());
    window.SendCommand(kCmToggleToolbar);
    EXPECT_TRUE(toolbar->IsVisible());
    window.DestroyCommon();
}

TEST_F(LViewCommandsTest, APostedCommandArrivesOnALaterTurnAndIsDroppedForAClosedWindow)
{
    LRecordingWindow window;
    Open(window);
    window.PostCommand(1234);
    EXPECT_TRUE(window.commands.empty());
    // From a worker too, in posting order.
    std::thread worker([&window] {
        window.PostCommand(1237);
        window.PostParentCommand(1); // no parent: nothing
    });
    // Joining before Drain settles the order: 1234 was queued before the worker started, and 1237
    // is queued before the loop runs.
    worker.join();
    Drain();
    EXPECT_EQ(window.commands, (std::vector<int>{1234, 1237}));

    window.commands.clear();
    window.PostCommand(1235);
    window.PostCommand(1236);
    // Both posts are still waiting when the window closes, so they must be dropped on arrival;
    // only the cancel, sent directly, is recorded.
    window.SendCommand(kCmCancel); // closes before the loop turns
    Drain();
    EXPECT_TRUE(window.commands.size() == 1 && window.commands[0] == kCmCancel);

    // Nothing is posted for a window that never had a view.
    LRecordingWindow bare;
    bare.PostCommand(1);
    EXPECT_EQ(Loop()->GetPendingTaskCount(), 0u);
}

TEST_F(LViewCommandsTest, ControlCommandsClimbToTheFirstWindowViewWithAMessageRecord)
{
    LRecordingWindow window;
    Open(window);
    Handler handler;
    // Puts a message record on the window's root view. The climb from the button passes the plain
    // views inner and outer and delivers to the window there.
    handler.HandleInterWinMessage(window, 1);
    PRef<PView> outer = PRef<PView>::Adopt(new PView);
    PRef<PView> inner = PRef<PView>::Adopt(new PView);
    PRef<PView> button = PRef<PView>::Adopt(new PView);
    button->SetTag(77);
    window.GetRootView()->AddSubview(outer.Get());
    outer->AddSubview(inner.Get());
    inner->AddSubview(button.Get());

    // Given no id, the post takes the sender's tag, 77, as the command.
    LViewPostCommand(button.Get(), button.Get());
    LViewPostCommandWithId(inner.Get(), button.Get(), 0, 5); // id 0: nothing
    Drain();
    EXPECT_EQ(window.commands, std::vector<int>{77});

    // A view marked as a window view without a record stops the climb.
    window.commands.clear();
    // Now outer counts as a window view, so the climb from inner ends there, and without a record
    // of its own the command is dropped instead of going on to the root view.
    LViewSetIsWindowView(outer.Get(), true);
    EXPECT_TRUE(LViewIsWindowView(outer.Get()));
    LViewPostCommandWithId(inner.Get(), button.Get(), 78, 0);
    Drain();
    EXPECT_TRUE(window.commands.empty());

    // No record on the root view: nothing reaches the window either.
    handler.InterWinMessageHandlerDestroy();
    // With outer plain again the climb gets as far as the root view, so it is the missing record
    // there that stops command 79.
    LViewSetIsWindowView(outer.Get(), false);
    LViewPostCommandDelayedWithId(button.Get(), button.Get(), 79, 0);
    Drain();
    EXPECT_TRUE(window.commands.empty());
    window.DestroyCommon();
}

TEST_F(LViewCommandsTest, APostToAPaintControlsViewReachesTheControl)
{
    LRecordingWindow window;
    Open(window);
    PRef<PView> view = PRef<PView>::Adopt(new PView);
    window.GetRootView()->AddSubview(view.Get());
    RecordingPaintControl control;
    control.BindView(view.Get());
    // The control is named explicitly, so the command goes to it with its extra value and not to
    // the window whose root view is passed.
    LViewPostCommandToPaintControl(window.GetRootView(), 42, 7, &control);
    Drain();
    EXPECT_EQ(control.commands, (std::vector<std::pair<int, int>>{{42, 7}}));
    EXPECT_TRUE(window.commands.empty());
    window.DestroyCommon();
}

TEST_F(LViewCommandsTest, MessageIdMinusOneIsACommandToTheViewsWindow)
{
    LRecordingWindow window;
    Open(window);
    EXPECT_TRUE(LCocoaWindow::SendInterWinMessage(window.GetRootView(), -1, 501, 3));
    EXPECT_EQ(window.commands, std::vector<int>{501});
    EXPECT_TRUE(LIOSEventHandler::Post(&window, -1, 502, 0, false));
    EXPECT_EQ(window.commands.size(), 1u); // posted: not yet
    Drain();
    EXPECT_EQ(window.commands, (std::vector<int>{501, 502}));
    EXPECT_FALSE(LCocoaWindow::SendInterWinMessage(nullptr, -1, 1, 0));
    window.DestroyCommon();
    // Unbound: refused.
    EXPECT_FALSE(LIOSEventHandler::Send(&window, -1, 503, 0));
}

// The clock is moved by hand, so something must advance it while Wait runs the loop. The ticker
// does so by 10000 microseconds a turn and posts itself again, until the timer at 200000 closes
// the window and ends the wait.
TEST_F(LViewCommandsTest, WaitReturnsWhenTheWindowClosesOnTheLoopsClock)
{
    LRecordingWindow window;
    Open(window);
    struct Closer {
        static void Fire(PTimer*, void* context) { static_cast<LMacWindow*>(context)->Close(); }
    };
    PRef<PTimer> timer = PRef<PTimer>::Adopt(Loop()->CreateTimer(Closer::Fire, &window));
    timer->SetDelay(200000);
    // Each turn moves the clock on by 10 ms and keeps the loop busy.
    struct Ticker : PRunLoopTask {
        PManualClock* clock;
        int turns = 0;
        void Run() override
        {
            clock->Advance(10000);
            if (++turns < 1000)
                PRunLoopGetMain().Post(this, PRunLoopPostDelayed);
        }
    };
    PRef<Ticker> ticker = PRef<Ticker>::Adopt(new Ticker);
    ticker->clock = &m_clock;
    Loop()->Post(ticker.Get(), PRunLoopPostDelayed);
    const int64_t start = Loop()->GetMonotonicMicroseconds();
    EXPECT_FALSE(window.Wait(1000));
    const int64_t waited = Loop()->GetMonotonicMicroseconds() - start;
    EXPECT_GE(waited, 200000);
    // Leaves room for two turns of the ticker beyond the timer's delay.
    EXPECT_LE(waited, 220000);
    // The next run then counts past the limit and does not post itself again, so Drain can come to
    // an end.
    ticker->turns = 1000; // stop ticking
    Drain();
}

TEST_F(LViewCommandsTest, PopupMenusArePlacedAtThePointerBelowAControlOrAtAWindowPoint)
{
    LRecordingWindow window;
    Open(window);
    LPopupMenu menu;
    PMenu* platform = menu.GetMenu();
    platform->AddItem("Cut", 1);
    // A fixed width makes the right-aligned places predictable: a menu ending at x 500 starts at
    // 500 - 120 = 380.
    platform->SetWidth(120);
    PApplication::Get().SetMouseLocation(PPointMake(500, 400));

    window.DisplayPopupMenu(menu, false);
    EXPECT_EQ(platform->GetLastPopUpLocation().x, 500);
    EXPECT_TRUE(platform->GetLastPopUpInScreenCoordinates());
    window.DisplayPopupMenu(menu, true); // ends at the pointer
    EXPECT_EQ(platform->GetLastPopUpLocation().x, 380);
    EXPECT_EQ(platform->GetLastPopUpLocation().y, 400);

    PRef<PView> button = PRef<PView>::Adopt(new PView(PRectMake(10, 10, 80, 24)));
    button->SetTag(5);
    window.GetRootView()->AddSubview(button.Get());
    // An int picks the control with that tag, whereas the bool above chose the alignment at the
    // pointer; the argument's type decides. The place is given in the button's own coordinates, so
    // y 24 is its lower edge.
    window.DisplayPopupMenu(menu, 5);
    EXPECT_EQ(platform->GetLastPopUpView(), button.Get());
    EXPECT_EQ(platform->GetLastPopUpLocation().y, 24);
    EXPECT_FALSE(platform->GetLastPopUpInScreenCoordinates());
    const uint64_t shown = platform->GetPopUpCount();
    window.DisplayPopupMenu(menu, 6); // no such control
    EXPECT_EQ(platform->GetPopUpCount(), shown);

    // The expected place comes from the window's own conversion to the screen, so the check holds
    // wherever the window stands.
    const PPoint left = window.ConvertToCocoaPointScreen(30, 40);
    window.DisplayPopupMenuAtPointLeftAlign(menu, LPoint{30, 40});
    EXPECT_EQ(platform->GetLastPopUpLocation().x, left.x);
    window.DisplayPopupMenuAtPointRightAlign(menu, LPoint{30, 40});
    EXPECT_EQ(platform->GetLastPopUpLocation().x, left.x - 120);
    EXPECT_EQ(platform->GetLastPopUpLocation().y, left.y);
    window.DestroyCommon();
}

TEST_F(LViewCommandsTest, ParentCommandsReachTheParentWindow)
{
    LRecordingWindow parent;
    Open(parent);
    LRecordingWindow child;
    // The parent is given only by its root view, and both ways of reaching it must find the window
    // from there.
    child.CreateCocoaWindow(100, 100, kTitled, true, parent.GetRootView());
    child.SendParentCommand(55);
    child.PostParentCommand(56);
    EXPECT_EQ(parent.commands, std::vector<int>{55});
    Drain();
    EXPECT_EQ(parent.commands, (std::vector<int>{55, 56}));
    EXPECT_TRUE(child.commands.empty());

    // A parent destroyed first: nothing reaches it, nothing dangles.
    child.SetParent(&parent);
    // Destroying the parent clears the child's pointer to it, so the later send and post find no
    // parent and do nothing.
    parent.DestroyCommon();
    EXPECT_EQ(child.GetParent(), nullptr);
    child.SendParentCommand(57);
    child.PostParentCommand(58);
    Drain();
    EXPECT_EQ(parent.commands, (std::vector<int>{55, 56}));
    child.DestroyCommon();
}
