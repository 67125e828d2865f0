/*
 * Drives the progress window through its waits, status lines, nesting and the ways it can end. A
 * job runs inside Open and calls IsToStop between steps; that question also turns the event loop,
 * so a key or a posted task takes effect there and not earlier. Dialogs opened with DirectOpen run
 * no job and have to be closed with DirectClose. An open modal interface holds one level of
 * LMainMenu::uRefCount, and most ends of a test check that the count is back where it started,
 * since a lost level would leave the menus disabled.
 */
#include "tests/support/LMacWindowFixture.h"

#include <functional>
#include <memory>
#include <string>

#include "mac/dialogs/LAlert.h"
#include "mac/menus/LMainMenu.h"
#include "mac/dialogs/LProgressDialog.h"
#include "mac/controls/LValueControls.h"
#include "platform/controls/PButton.h"
#include "platform/windows/PKeyboard.h"
#include "platform/menus/PMenu.h"
#include "platform/controls/PTextField.h"

// The progress window and its modal process interface on the null
// backend: the operation runs in the test's own stack, as it does in the
// program, and the user's input arrives through the event funnel.

namespace {

PView* Control(LMacWindow& window, int id)
{
    return window.GetControlHandle(id);
}

std::string Label(LMacWindow& window, int id)
{
    auto* field = dynamic_cast<PTextField*>(Control(window, id));
    return field ? field->GetStringValue() : "<none>";
}

// A key typed into the window, queued as the toolkit's events are.
void QueueKey(PWindow* window, unsigned code, const char* characters)
{
    PRef<PKeyEvent> event = PRef<PKeyEvent>::Adopt(
        new PKeyEvent(PEventType::KeyDown, window, code, 0, characters, characters, false));
    PRunLoopGetMain().QueueEvent(event.Get());
}

// Work posted to the loop; runs once when the loop turns.
class Task : public PRunLoopTask {
public:
    explicit Task(std::function<void()> work) : m_work(std::move(work)) {}
    void Run() override { m_work(); }

private:
    std::function<void()> m_work;
};

// Queued work does not run here but when the loop next turns, which in these tests happens inside
// a wait or an IsToStop call.
void Post(std::function<void()> work, unsigned flags = PRunLoopPostDelayed)
{
    PRef<Task> task = PRef<Task>::Adopt(new Task(std::move(work)));
    PRunLoopGetMain().Post(task.Get(), flags);
}

// A dialog whose work is the test's function.
class Dialog : public LProgressDialog {
public:
    explicit Dialog(std::function<bool(Dialog&)> work = nullptr) : LProgressDialog("Importing File"), m_work(work) {}
    ~Dialog() override {}
    // Without a function the work reports false. Tests that use DirectOpen leave it out, as they
    // drive the window themselves.
    bool MainFunction() override { return m_work ? m_work(*this) : false; }

private:
    std::function<bool(Dialog&)> m_work;
};

// A job that asks to stop once per step, for up to a number of steps.
struct CountingJob {
    int steps = 1000;
    int done = 0;
    std::function<void(LProcessInterface&, int)> onStep;
};

// The hook runs before the question, so a stop requested in step n is seen in the same step and
// done stays at n. Without a stop, done ends equal to steps.
LProcessResult Process(LProcessInterface& pi, CountingJob& job)
{
    for (job.done = 0; job.done < job.steps; ++job.done) {
        if (job.onStep)
            job.onStep(pi, job.done);
        if (pi.IsToStop())
            return LProcessResultStopped;
    }
    return LProcessResultDone;
}

struct FailingJob {};

LProcessResult Process(LProcessInterface& pi, FailingJob&)
{
    // The answer is dropped on purpose: the question turns the session once, and the job then
    // fails whether or not a stop was asked for.
    pi.IsToStop();
    return LProcessResultFailed;
}

class LProgressDialogTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        // Key events need a layout to be interpreted; fixed names keep the result independent of
        // the machine's own keyboard settings.
        PRef<PKeyboardLayout> layout =
            PRef<PKeyboardLayout>::Adopt(PKeyboardLayout::CreateFromNames("evdev", "pc105", "us", "", ""));
        ASSERT_TRUE(layout);
        PKeyboardSetCurrentLayout(layout.Get());
        PKeyboardSetCurrentModifierFlags(0);
        // Sends events taken from the loop to the application, which passes them to windows.
        // Without a target a queued key would not reach the dialog.
        Loop()->SetEventTarget(PApplicationEventTarget());
        m_menu = PRef<PMenu>::Adopt(new PMenu);
        m_menu->AddItem("File", 1);
        m_menu->AddItem("Edit", 2);
        m_mainMenu = new LMainMenu(m_menu.Get());
        LMainMenu::theMainMenu = m_mainMenu;
        // The count is static and outlives a test, so it is set to zero on the way in and again on
        // the way out.
        LMainMenu::uRefCount = 0;
    }
    void TearDown() override
    {
        // The static pointer is cleared before the menu is deleted, so nothing can reach a deleted
        // menu through it.
        LMainMenu::theMainMenu = nullptr;
        LMainMenu::uRefCount = 0;
        delete m_mainMenu;
        Loop()->SetEventTarget(nullptr);
        // m_owner is a member and would otherwise be destroyed only after the base class has torn
        // down what its window lives on.
        m_owner.DestroyCommon();
        LMacWindowFixture::TearDown();
    }
    // An owner window on screen, ready for dialogs.
    PView* OpenOwner()
    {
        m_owner.CreateCocoaWindow(800, 600, PWindowStyleTitled | PWindowStyleClosable, false, nullptr);
        m_owner.InitCommon(kLCocoaDialogCenterScreen, true);
        return m_owner.GetRootView();
    }
    // True only when both items are enabled, so a menu restored by half counts as disabled.
    bool MenuEnabled() const { return m_menu->IsItemEnabled(0) && m_menu->IsItemEnabled(1); }

    LDialog m_owner;
    PRef<PMenu> m_menu;
    LMainMenu* m_mainMenu = nullptr;
};

TEST_F(LProgressDialogTest, TheWindowIsLaidOutInCharacterUnitsOfTheScale)
{
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        // The scale is fixed when the backend is installed, so it is taken down and installed
        // again for each scale.
        Uninstall();
        Install(scale);
        Dialog dialog;
        ASSERT_TRUE(dialog.DirectOpen(nullptr));
        int w = 0, h = 0;
        dialog.GetClientSize(w, h);
        const int k = int(scale);
        EXPECT_EQ(w, 440 * k);
        // Twice 128 would be 256. The height at scale 2 is 255, so it is rounded after scaling and
        // cannot be had by doubling the result for scale 1.
        EXPECT_EQ(h, scale == 1 ? 128 : 255);
        int x, y, cw, ch;
        dialog.GetControlPixels(kLProgressStatusLine0Id, x, y, cw, ch);
        EXPECT_EQ(x, 90 * k);
        EXPECT_EQ(y, 16 * k);
        EXPECT_EQ(cw, 334 * k);
        EXPECT_EQ(ch, scale == 1 ? 21 : 42);
        dialog.GetControlPixels(kLProgressStatusLine1Id, x, y, cw, ch);
        // The second line starts where the first ends: 16 + 21 = 37, and at scale 2 32 + 42 = 74.
        EXPECT_EQ(y, 37 * k);
        dialog.GetControlPixels(kLProgressBarId, x, y, cw, ch);
        EXPECT_EQ(x, 90 * k);
        EXPECT_EQ(y, 68 * k);
        // The bar ends at 90 + 334 = 424, which leaves 16 to the window's right edge at 440, the
        // same margin as the icon has on the left.
        EXPECT_EQ(cw, 334 * k);
        EXPECT_EQ(ch, 6 * k);
        dialog.GetControlPixels(kLProgressIconId, x, y, cw, ch);
        EXPECT_EQ(x, 16 * k);
        EXPECT_EQ(cw, 64 * k);
        EXPECT_EQ(Label(dialog, kLProgressStatusLine0Id), "");
        EXPECT_NE(Control(dialog, kLProgressCancelId), nullptr);
        EXPECT_EQ(Control(dialog, kLProgressThirdLineId), nullptr);
        EXPECT_EQ(dialog.GetCocoaWindow()->GetLevel(), PWindowLevelModalPanel);
        EXPECT_FALSE(dialog.GetCocoaWindow()->GetStyleMask() & PWindowStyleClosable);
        EXPECT_STREQ(dialog.GetCocoaWindow()->GetTitle(), "Importing File");
        dialog.DirectClose(nullptr);
    }
}

TEST_F(LProgressDialogTest, WaitsStepTheSessionAndAStopEndsThemAtOnce)
{
    Dialog dialog;
    ASSERT_TRUE(dialog.DirectOpen(nullptr));
    int ran = 0;
    Post([&] { ++ran; });
    // A wait of zero still turns the loop once, so a job that passes 0 keeps the window alive.
    EXPECT_EQ(dialog.ProcessWait(0), 0);
    EXPECT_EQ(ran, 1); // one step of the session ran the posted work

    LSignalObject signal;
    signal.Set();
    // The waits share their result codes: 0 when the wait is fulfilled, 1 when a stop was asked
    // for, 2 when the time ran out before a signal was set.
    EXPECT_EQ(dialog.ProcessWaitSignal(signal, 0), 0);
    LSignalObjectGroup group;
    LSignalObject other;
    group.Add(other);
    EXPECT_EQ(dialog.ProcessWaitSignalObjectGroup(group, 0), 2);
    group.Add(signal);
    // One set member is enough: other is still unset, yet the group wait is fulfilled.
    EXPECT_EQ(dialog.ProcessWaitSignalObjectGroup(group, 0), 0);

    // From here a stop outranks everything else. The signal is still set, yet its wait gives 1,
    // and the endless group wait returns too. A stop that was looked at only after waiting would
    // let the posted work run and raise ran to 2.
    dialog.RequestStop();
    Post([&] { ++ran; });
    EXPECT_EQ(dialog.ProcessWait(0), 1);
    EXPECT_EQ(dialog.ProcessWaitSignal(signal, 0), 1);
    EXPECT_EQ(dialog.ProcessWaitSignalObjectGroup(group, kLProcessWaitForever), 1);
    EXPECT_TRUE(dialog.IsToStop());
    EXPECT_EQ(ran, 1); // nothing turned after the stop
    dialog.DirectClose(nullptr);
}

TEST_F(LProgressDialogTest, WaitsMeasureTheMonotonicClockNotTheWallClock)
{
    Dialog dialog;
    ASSERT_TRUE(dialog.DirectOpen(nullptr));
    // Every turn moves the monotonic clock 10 ms and the wall clock an hour.
    struct Ticker {
        // Shared by the posted tasks through a shared_ptr, because the last one may still be
        // queued when the test has finished with its wait.
        PManualClock* clock;
        int turns = 0;
        bool live = true;
    };
    auto ticker = std::make_shared<Ticker>();
    ticker->clock = &m_clock;
    struct Tick {
        static void Next(std::shared_ptr<Ticker> t)
        {
            Post([t] {
                // A task queued before live was cleared ends here without posting a successor,
                // which breaks the chain.
                if (!t->live)
                    return;
                ++t->turns;
                const PClockTime mono = t->clock->GetMonotonicTime();
                const PClockTime wall = t->clock->GetWallTime();
                t->clock->SetMonotonicTime(mono.seconds, mono.microseconds + 10000);
                t->clock->SetWallTime(wall.seconds + 3600, wall.microseconds);
                Next(t);
            });
        }
    };
    Tick::Next(ticker);
    // At 10 ms a turn, 100 ms take ten turns; eleven allows for one more turn around the end.
    // Measured by the wall clock, which jumps an hour a turn, the wait would be over after the
    // first.
    EXPECT_EQ(dialog.ProcessWait(100), 0);
    ticker->live = false;
    EXPECT_GE(ticker->turns, 10);
    EXPECT_LE(ticker->turns, 11);

    // A signal set by another turn ends its wait.
    LSignalObject signal;
    // The wait has no time limit, so it can end only if it turns the loop and lets this task run.
    Post([&] { signal.Set(); });
    EXPECT_EQ(dialog.ProcessWaitSignal(signal, kLProcessWaitForever), 0);
    dialog.DirectClose(nullptr);
}

TEST_F(LProgressDialogTest, StatusLinesAndTheBar)
{
    Dialog dialog;
    ASSERT_TRUE(dialog.DirectOpen(nullptr));
    dialog.SetStatus("Reading parts", 0);
    dialog.SetStatus("Bar 12", 1);
    dialog.SetStatus("ignored", 2);
    dialog.SetStatus("ignored", -1);
    EXPECT_EQ(Label(dialog, kLProgressStatusLine0Id), "Reading parts");
    EXPECT_EQ(Label(dialog, kLProgressStatusLine1Id), "Bar 12");
    auto* bar = dynamic_cast<LCocoaProgressBarImpl*>(Control(dialog, kLProgressBarId));
    ASSERT_NE(bar, nullptr);
    // Progress is given as a fraction while the bar counts to 100, so 0.5 becomes 50.
    dialog.SetProgress(0.5);
    EXPECT_DOUBLE_EQ(bar->GetDoubleValue(), 50);
    dialog.SetProgressIndeterminateOn();
    EXPECT_TRUE(bar->IsIndeterminate());
    dialog.SetProgressIndeterminateOff();
    EXPECT_FALSE(bar->IsIndeterminate());
    dialog.DirectClose(nullptr);
}

TEST_F(LProgressDialogTest, EscapeStopsTheJobAtItsNextQuestionAndCancelTwiceKeepsOneStop)
{
    PView* owner = OpenOwner();
    CountingJob job;
    int stoppedAt = -1;
    bool cancelDisabled = false;
    unsigned level = 0;
    job.onStep = [&](LProcessInterface& pi, int step) {
        // The interface handed to the job is the dialog itself, which makes the downcast valid.
        auto& dialog = static_cast<LProcessDialog<CountingJob>&>(pi);
        if (step == 0)
            level = LMainMenu::uRefCount;
        // The key is queued before this step's question. IsToStop then delivers it and reports the
        // stop at once, so the job ends with done at 5 and step 6 is not reached.
        if (step == 5)
            QueueKey(dialog.GetCocoaWindow(), 53, "\x1b");
        if (step == 6) {
            stoppedAt = step;
            cancelDisabled = !LMacWindow::IsControlEnabled(dialog.GetControlHandle(kLProgressCancelId));
            // A second Cancel finds the button disabled; the stop stays.
            dialog.Close(kCmCancel);
        }
    };
    LProcessDialog<CountingJob> dialog("Importing File", &job);
    // The result is Failed until a job has run, so a dialog that could not open does not look like
    // a success.
    EXPECT_EQ(dialog.GetResult(), LProcessResultFailed);
    EXPECT_TRUE(dialog.Open(owner));
    EXPECT_EQ(dialog.GetResult(), LProcessResultStopped);
    EXPECT_EQ(job.done, 5); // the question right after the key
    EXPECT_EQ(stoppedAt, -1);
    EXPECT_FALSE(cancelDisabled); // never reached
    EXPECT_EQ(level, 1u);
    EXPECT_EQ(LMainMenu::uRefCount, 0u);
    EXPECT_TRUE(MenuEnabled());
    EXPECT_EQ(dialog.GetRootView(), nullptr); // the window is gone
    EXPECT_TRUE(m_owner.GetCocoaWindow()->GetChildWindows().empty());

    // Cancel pressed twice by hand, on a window of the caller's.
    Dialog direct;
    ASSERT_TRUE(direct.DirectOpen(owner));
    auto* cancel = dynamic_cast<PButton*>(Control(direct, kLProgressCancelId));
    ASSERT_NE(cancel, nullptr);
    // A click asks for the stop and disables the button, but leaves the window to the caller, who
    // may still be using it.
    cancel->PerformClick();
    EXPECT_TRUE(direct.IsToStop());
    EXPECT_FALSE(LMacWindow::IsControlEnabled(cancel));
    EXPECT_NE(direct.GetRootView(), nullptr); // the window stays until the work ends
    // The button is disabled now, so this click changes nothing and the stop already made stays in
    // force.
    cancel->PerformClick();
    EXPECT_TRUE(direct.IsToStop());
    direct.DirectClose(owner);
    EXPECT_EQ(LMainMenu::uRefCount, 0u);
}

TEST_F(LProgressDialogTest, EveryWayOutGivesTheMenuLevelBackOnce)
{
    PView* owner = OpenOwner();
    // Each entry ends the run by another route, and the same checks follow for all of them.
    struct Case {
        const char* name;
        std::function<void(Dialog&)> end;
    } cases[] = {
        {"Escape", [](Dialog& d) {
             // A question is asked first, so the session has already turned once when the key
             // arrives.
             d.IsToStop();
             QueueKey(d.GetCocoaWindow(), 53, "\x1b");
         }},
        {"Cancel", [](Dialog& d) { static_cast<PButton*>(d.GetControlHandle(kLProgressCancelId))->PerformClick(); }},
        {"closed window", [](Dialog& d) { d.DestroyCommon(); }},
        {"stopped twice", [](Dialog& d) { d.ModalSessionStop(); d.ModalSessionStop(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned during = 0;
        Dialog dialog([&](Dialog& d) {
            during = LMainMenu::uRefCount;
            c.end(d);
            // The number of questions is bounded, so a stop that gets lost makes the work return
            // false and fails the check on Open instead of hanging the test.
            for (int i = 0; i < 100; ++i)
                if (d.IsToStop())
                    return true;
            return false;
        });
        EXPECT_TRUE(dialog.Open(owner));
        EXPECT_EQ(during, 1u);
        EXPECT_EQ(LMainMenu::uRefCount, 0u);
        EXPECT_TRUE(MenuEnabled());
        EXPECT_EQ(PApplication::Get().GetModalWindow(), nullptr);
    }
    // A job that fails.
    FailingJob failing;
    LProcessDialog<FailingJob> dialog("Exporting PDF", &failing);
    // Open tells that the job was run, not how it went: it returns true here, and the failure
    // shows in GetResult.
    EXPECT_TRUE(dialog.Open(owner));
    EXPECT_EQ(dialog.GetResult(), LProcessResultFailed);
    EXPECT_EQ(LMainMenu::uRefCount, 0u);
    // The level held by an outer run stays.
    LMainMenu::DisableMenus();
    // DisableMenus holds one level, so the count goes from 1 to 2 and back to 1. The menus stay
    // disabled until the outer level is given back by EnableMenus.
    Dialog inner([](Dialog& d) { return !d.IsToStop(); });
    EXPECT_TRUE(inner.Open(owner));
    EXPECT_EQ(LMainMenu::uRefCount, 1u);
    EXPECT_FALSE(MenuEnabled());
    LMainMenu::EnableMenus();
}

TEST_F(LProgressDialogTest, AParentLayingOutGetsNoWindowAndTheResultStaysFailed)
{
    PView* owner = OpenOwner();
    // With this flag off the owner counts as laying out, and both ways of opening refuse it as a
    // parent. No window is built, the job does not start and no menu level is taken.
    m_owner.SetRelayoutFlag(false);
    CountingJob job;
    LProcessDialog<CountingJob> dialog("Exporting PDF", &job);
    EXPECT_FALSE(dialog.Open(owner));
    EXPECT_EQ(dialog.GetResult(), LProcessResultFailed);
    EXPECT_EQ(dialog.GetRootView(), nullptr);
    EXPECT_EQ(job.done, 0);
    EXPECT_EQ(LMainMenu::uRefCount, 0u);
    Dialog direct;
    EXPECT_FALSE(direct.DirectOpen(owner));
    m_owner.SetRelayoutFlag(true);
}

TEST_F(LProgressDialogTest, ANullParentAttachesToTheOpenModalWindowElseStandsFree)
{
    // Free-standing: centred on the screen, owned by nothing.
    Dialog free;
    ASSERT_TRUE(free.DirectOpen(nullptr));
    EXPECT_EQ(free.GetOwnerWindow(), nullptr);
    const PRect f = free.GetCocoaWindow()->GetFrame();
    // A tolerance of 1 allows for a window edge rounded to a whole pixel.
    EXPECT_NEAR(f.origin.x + f.size.width / 2, 720, 1);

    // A second one while the first runs its session: it attaches there.
    Dialog nested;
    ASSERT_TRUE(nested.DirectOpen(nullptr));
    // The cast brings both sides to the same base class, so that one object is compared by one
    // address.
    EXPECT_EQ(nested.GetOwnerWindow(), static_cast<LWindow*>(&free));
    EXPECT_EQ(nested.GetCocoaWindow()->GetParentWindow(), free.GetCocoaWindow());
    // Both open windows hold a level of their own, and closing the inner one gives back just its
    // own.
    EXPECT_EQ(LMainMenu::uRefCount, 2u);
    nested.DirectClose(nullptr);
    EXPECT_TRUE(free.GetCocoaWindow()->GetChildWindows().empty());
    free.DirectClose(nullptr);
    EXPECT_EQ(LMainMenu::uRefCount, 0u);
}

TEST_F(LProgressDialogTest, TwoInterfacesOnOneWindowShareItsSession)
{
    OpenOwner();
    {
        // Destructors run in reverse order, so second goes first at the end of the block and ends
        // the session it still holds; first was stopped by hand before.
        LMacProcessInterfaceModal first(&m_owner), second(&m_owner);
        first.ModalSessionBegin();
        PModalSession* session = PApplication::Get().GetInnermostModalSession();
        ASSERT_NE(session, nullptr);
        second.ModalSessionBegin();
        EXPECT_EQ(PApplication::Get().GetInnermostModalSession(), session); // no second session
        EXPECT_FALSE(first.IsToStop());
        EXPECT_FALSE(second.IsToStop());
        EXPECT_EQ(LMainMenu::uRefCount, 2u);
        // Stopping one interface marks only that one as stopped. The session lasts until the last
        // interface using it lets go.
        first.ModalSessionStop();
        EXPECT_EQ(PApplication::Get().GetModalWindow(), m_owner.GetCocoaWindow()); // the other still runs it
        EXPECT_TRUE(first.IsToStop());
        EXPECT_FALSE(second.IsToStop());
    } // the second ends it with its destructor
    EXPECT_EQ(PApplication::Get().GetModalWindow(), nullptr);
    EXPECT_EQ(LMainMenu::uRefCount, 0u);

    // A window that cannot hold a session stops the work at once.
    LDialog closed;
    LMacProcessInterfaceModal orphan(&closed);
    orphan.ModalSessionBegin();
    EXPECT_TRUE(orphan.IsToStop());
    EXPECT_EQ(LMainMenu::uRefCount, 0u);
}

TEST_F(LProgressDialogTest, RunInterfaceClosesAtOnceOnCancel)
{
    PView* owner = OpenOwner();
    {
        // The constructor opens the window, so the caller checks IsOpen before starting work.
        LProcessDialogRunInterface run("Saving score...", owner);
        ASSERT_TRUE(run.IsOpen());
        EXPECT_FALSE(run.IsToStop());
        EXPECT_EQ(run.GetCocoaWindow()->GetParentWindow(), m_owner.GetCocoaWindow());
        // Here Cancel closes the window itself, unlike the dialogs above, whose window waits for
        // the work to end. The menu level goes back with the click, and the check after the block
        // shows that the destructor does not return it a second time.
        static_cast<PButton*>(run.GetControlHandle(kLProgressCancelId))->PerformClick();
        EXPECT_EQ(run.GetRootView(), nullptr);
        EXPECT_TRUE(run.IsToStop());
        EXPECT_EQ(LMainMenu::uRefCount, 0u);
    }
    EXPECT_EQ(LMainMenu::uRefCount, 0u);
    EXPECT_TRUE(m_owner.GetCocoaWindow()->GetChildWindows().empty());
}

TEST_F(LProgressDialogTest, AnErrorIsAContinueAlertOverTheWindowAndDoesNotStop)
{
    // Statics can be used without a capture, so the lambda below still converts to a plain
    // function pointer.
    static std::string heading, button;
    static int64_t style;
    LAlert::SetPresenter([](const LAlert& a) {
        heading = a.GetHeading();
        button = a.GetButtonText(0);
        style = a.GetStyle();
        return 1;
    });
    Dialog dialog;
    ASSERT_TRUE(dialog.DirectOpen(nullptr));
    dialog.SetError("The file is damaged.");
    EXPECT_EQ(heading, "Importing File");
    EXPECT_EQ(button, "Continue");
    EXPECT_EQ(style, kLAlertStyleCritical);
    EXPECT_FALSE(dialog.IsToStop());
    dialog.DirectClose(nullptr);
    // The presenter belongs to LAlert and not to this dialog, so it is reset before the next test.
    LAlert::SetPresenter(nullptr);
}

} // namespace
