/*
 * Blocks in real alert runs and answers them from inside: Expect posts a Drive to the run loop,
 * the following _Run or Display call turns that loop, and the Drive's steps then work on whatever
 * window is modal and normally end the run. Findings travel out through locals captured by
 * reference and are judged after the run has returned. A Drive whose window is still open after
 * its steps posts a Watchdog, which can cancel the run and flag the Drive, and Driven checks that
 * flag. Two tests install a presenter in place of the panel and post nothing. The presenter and
 * the main menu's pointer and count are global, so they have to be put back between tests.
 */
#include "tests/support/LMacWindowFixture.h"

#include <functional>
#include <string>
#include <vector>

#include "mac/dialogs/LAlert.h"
#include "mac/dialogs/LAlertPanel.h"
#include "mac/menus/LMainMenu.h"
#include "platform/controls/PButton.h"
#include "platform/windows/PKeyboard.h"
#include "platform/menus/PMenu.h"
#include "platform/controls/PTextField.h"

// Alerts shown for real on the null backend: the panel's controls are
// driven through their own entry points from work posted to the modal run.

namespace {

// Looked up afresh on each call, so during a nested alert it gives the inner window, and after
// that one ends the outer window again. It is null once no run is under way.
PWindow* AlertWindow()
{
    return PApplication::Get().GetModalWindow();
}

// Null both when no alert is up and when the panel was built without that control. The check box
// test uses the second case to see that no box was made.
PView* Control(int id)
{
    PWindow* window = AlertWindow();
    PView* root = window ? window->GetContentView() : nullptr;
    return root ? root->FindViewWithTag(id) : nullptr;
}

// The cast also gives null for a control of another kind. Click tolerates that, but steps that
// read a title straight from the result need the button to exist. The check box counts as a button
// here.
PButton* Button(int id)
{
    return dynamic_cast<PButton*>(Control(id));
}

// The marker keeps a missing field apart from an empty one, so a comparison with the wanted text
// fails with a readable value.
std::string Label(int id)
{
    auto* field = dynamic_cast<PTextField*>(Control(id));
    return field ? field->GetStringValue() : "<none>";
}

// A missing button is passed over, which leaves the run going; the Watchdog then ends it and the
// Drive shows it as left running.
void Click(int id)
{
    if (PButton* button = Button(id))
        button->PerformClick();
}

// A key typed into the alert window, through the funnel the toolkit's
// events take (key equivalents first).
void Type(unsigned code, const char* characters)
{
    PWindow* window = AlertWindow();
    if (!window)
        return;
    PRef<PKeyEvent> event = PRef<PKeyEvent>::Adopt(
        new PKeyEvent(PEventType::KeyDown, window, code, 0, characters, characters, false));
    // Sent to the application's event target and not to a button, so Return and Escape have to
    // find their button by its key equivalent.
    PApplicationEventTarget()->DispatchEvent(event.Get());
}

// Declared ahead because the two classes need each other: Watchdog holds a Drive, and Drive::Run
// creates a Watchdog. For the same reason Watchdog's bodies follow the definition of Drive.
class Drive;

// Stops the alert's run when it still goes on a turn after the steps, so
// that a fault fails the test instead of hanging it.
class Watchdog : public PRunLoopTask {
public:
    Watchdog(PWindow* window, Drive* drive);
    void Run() override;

private:
    // Holding a reference keeps the comparison in Run sound: the address cannot pass to a later
    // alert's window while this task still waits.
    PRef<PWindow> m_window;
    // Keeps the Drive in being until its leftRunning flag may have to be set.
    PRef<Drive> m_drive;
};

// Runs the steps once the alert's modal run is under way.
class Drive : public PRunLoopTask {
public:
    explicit Drive(std::function<void()> steps) : m_steps(std::move(steps)) {}
    void Run() override
    {
        ran = true;
        // Taken before the steps, since they may close this window or run a nested alert. The
        // check afterwards must concern the window this Drive was started in.
        PWindow* window = AlertWindow();
        m_steps();
        // A window that is still open at this point is no failure yet: a click can ask the run to
        // stop while the window waits for the run to unwind. It only earns a second look on a
        // later turn.
        if (window && !window->IsClosed()) {
            PRef<Watchdog> watchdog = PRef<Watchdog>::Adopt(new Watchdog(window, this));
            PRunLoopGetMain().Post(watchdog.Get(), PRunLoopPostDelayed);
        }
    }
    // Stays false when the run ends before the posted work gets its turn.
    bool ran = false;
    bool leftRunning = false;

private:
    std::function<void()> m_steps;
};

Watchdog::Watchdog(PWindow* window, Drive* drive)
{
    m_window.Set(window);
    m_drive.Set(drive);
}

void Watchdog::Run()
{
    // If the run has ended or another alert is now modal, there is nothing to stop. Without this
    // test the stop below would hit a run that belongs to someone else, such as the next case's
    // alert.
    if (AlertWindow() != m_window.Get() || m_window->IsClosed())
        return;
    m_drive->leftRunning = true;
    // Makes the blocked call return, so that the test reaches its checks and fails there on the
    // flag.
    PApplication::Get().StopModalWithCode(kCmCancel);
}

class LAlertTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        // A fixed US layout keeps the typed keys independent of the keyboard settings of the
        // machine.
        PRef<PKeyboardLayout> layout =
            PRef<PKeyboardLayout>::Adopt(PKeyboardLayout::CreateFromNames("evdev", "pc105", "us", "", ""));
        ASSERT_TRUE(layout);
        PKeyboardSetCurrentLayout(layout.Get());
        // The modifier state is global, and a flag left set by an earlier test could keep a key
        // equivalent from matching.
        PKeyboardSetCurrentModifierFlags(0);
    }
    void TearDown() override
    {
        // The tests store the address of a local LMainMenu here, which no longer exists at this
        // point. The count is cleared with it, so that a test that failed halfway does not pass
        // its level on to the next.
        LMainMenu::theMainMenu = nullptr;
        LMainMenu::uRefCount = 0;
        LMacWindowFixture::TearDown();
    }
    // Posts the steps for the next modal run; the caller checks the result.
    PRef<Drive> Expect(std::function<void()> steps)
    {
        // This must happen before the blocking call, which is what turns the loop. The returned
        // reference keeps the flags readable after the run.
        PRef<Drive> drive = PRef<Drive>::Adopt(new Drive(std::move(steps)));
        EXPECT_TRUE(Loop()->Post(drive.Get(), PRunLoopPostDelayed));
        return drive;
    }
    // Call it after the run has returned; before that neither flag is settled.
    static void Driven(const PRef<Drive>& drive)
    {
        EXPECT_TRUE(drive->ran);
        EXPECT_FALSE(drive->leftRunning);
    }
};

} // namespace

TEST_F(LAlertTest, EveryWayOfEndingMapsToOneTwoOrThree)
{
    // Three of these endings press no button by themselves: Escape, the close box and a closed
    // window. They give 2, the same as the Cancel button, so callers can treat them alike.
    const struct {
        const char* name;
        std::function<void()> end;
        int answer;
    } cases[] = {
        {"first button", [] { Click(kLAlertFirstButtonId); }, 1},
        {"second button", [] { Click(kLAlertSecondButtonId); }, 2},
        {"third button", [] { Click(kLAlertThirdButtonId); }, 3},
        {"Return", [] { Type(36, "\r"); }, 1},
        {"Escape", [] { Type(53, "\x1b"); }, 2},
        {"the close box", [] { AlertWindow()->UserClickedCloseBox(); }, 2},
        {"the window closed under the run", [] { AlertWindow()->Close(); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LAlert alert(nullptr, "Save the changes?", "Unsaved score");
        alert.SetButtonText(0, "Save");
        alert.SetButtonText(1, "Cancel");
        alert.SetButtonText(2, "Don't Save");
        PRef<Drive> drive = Expect(c.end);
        EXPECT_EQ(alert._Run(), c.answer);
        EXPECT_TRUE(drive->ran);
        // A modal window left behind would be the one the next case's steps act on.
        EXPECT_EQ(AlertWindow(), nullptr);
    }
}

TEST_F(LAlertTest, ThePanelShowsTheTextsOverTheParentWithTheButtonsRightAligned)
{
    LRecordingWindow parent;
    parent.CreateCocoaWindow(800, 600, PWindowStyleTitled, false, nullptr);
    parent.InitCommon(kLCocoaDialogCenterNone, true);
    parent.GetCocoaWindow()->SetFrame(PRectMake(100, 100, 800, 600), true);
    PWindow* parentWindow = parent.GetCocoaWindow();

    // Filled during the run and judged after it, because the controls can be reached only while
    // the alert is modal.
    struct Seen {
        int level = -1;
        PWindow* parentWindow = nullptr;
        PRect frame{}, content{}, first{}, second{}, third{}, heading{}, message{}, box{}, icon{};
        std::string headingText, messageText, boxText, titles[3];
        std::string returnKey, escapeKey, windowTitle;
    } seen;
    LAlertWithButtonTextAndCheckBox alert(parent.GetRootView(), "The file was changed by another program.",
                                          "Reload the score?");
    alert.SetButtonText(0, "Reload");
    alert.SetButtonText(1, "Cancel");
    alert.SetButtonText(2, "Keep Mine");
    alert.SetCheckBox("Do the same action for other similar files", false);
    PRef<Drive> drive = Expect([&] {
        PWindow* window = AlertWindow();
        seen.level = window->GetLevel();
        seen.windowTitle = window->GetTitle();
        seen.parentWindow = window->GetParentWindow();
        seen.frame = window->GetFrame();
        seen.content = window->GetContentView()->GetFrame();
        seen.first = Control(kLAlertFirstButtonId)->GetFrame();
        seen.second = Control(kLAlertSecondButtonId)->GetFrame();
        seen.third = Control(kLAlertThirdButtonId)->GetFrame();
        seen.heading = Control(kLAlertHeadingId)->GetFrame();
        seen.message = Control(kLAlertMessageId)->GetFrame();
        seen.box = Control(kLAlertCheckBoxId)->GetFrame();
        seen.icon = Control(kLAlertIconId)->GetFrame();
        seen.headingText = Label(kLAlertHeadingId);
        seen.messageText = Label(kLAlertMessageId);
        seen.boxText = Button(kLAlertCheckBoxId)->GetButtonTitle();
        seen.titles[0] = Button(kLAlertFirstButtonId)->GetButtonTitle();
        seen.titles[1] = Button(kLAlertSecondButtonId)->GetButtonTitle();
        seen.titles[2] = Button(kLAlertThirdButtonId)->GetButtonTitle();
        seen.returnKey = Button(kLAlertFirstButtonId)->GetKeyEquivalent();
        seen.escapeKey = Button(kLAlertSecondButtonId)->GetKeyEquivalent();
        Click(kLAlertFirstButtonId);
    });
    EXPECT_EQ(alert._Run(), 1);
    Driven(drive);

    EXPECT_EQ(seen.level, PWindowLevelModalPanel);
    EXPECT_EQ(seen.parentWindow, parentWindow);
    EXPECT_TRUE(parentWindow->GetChildWindows().empty()); // detached again
    // Centred on the parent.
    const PRect p = parentWindow->GetFrame();
    // For the frame set above, the centre is x = 100 + 800 / 2 = 500 and y = 100 + 600 / 2 = 400.
    // One unit of slack allows for an odd panel size placed at a whole coordinate.
    EXPECT_NEAR(seen.frame.origin.x + seen.frame.size.width / 2, p.origin.x + p.size.width / 2, 1);
    EXPECT_NEAR(seen.frame.origin.y + seen.frame.size.height / 2, p.origin.y + p.size.height / 2, 1);

    EXPECT_EQ(seen.headingText, "Reload the score?");
    // The window system's title bar says it too.
    EXPECT_EQ(seen.windowTitle, "Reload the score?");
    EXPECT_EQ(seen.messageText, "The file was changed by another program.");
    EXPECT_EQ(seen.boxText, "Do the same action for other similar files");
    EXPECT_EQ(seen.titles[0], "Reload");
    EXPECT_EQ(seen.titles[1], "Cancel");
    EXPECT_EQ(seen.titles[2], "Keep Mine");
    EXPECT_EQ(seen.returnKey, "\r");
    EXPECT_EQ(seen.escapeKey, "\x1b");

    // Top to bottom: heading, message, check box, buttons; the icon beside
    // the texts; the buttons on one row from the right edge leftwards.
    auto bottom = [](PRect r) { return r.origin.y + r.size.height; };
    auto right = [](PRect r) { return r.origin.x + r.size.width; };
    // Here y grows downwards, so the bottom of one control may reach the top of the next but not
    // pass it. The buttons are held to a stricter rule below: they need a real gap between them.
    EXPECT_LE(bottom(seen.heading), seen.message.origin.y);
    EXPECT_LE(bottom(seen.message), seen.box.origin.y);
    EXPECT_LE(bottom(seen.box), seen.first.origin.y);
    EXPECT_LE(right(seen.icon), seen.heading.origin.x);
    EXPECT_EQ(seen.first.origin.y, seen.second.origin.y);
    EXPECT_EQ(seen.first.origin.y, seen.third.origin.y);
    EXPECT_LT(right(seen.second), seen.first.origin.x);
    EXPECT_LT(right(seen.third), seen.second.origin.x);
    // The margin is measured from the right edge of the content: in a content 420 wide the first
    // button would end at about 400.
    EXPECT_NEAR(seen.content.size.width - right(seen.first), 20, 1);
    EXPECT_LE(bottom(seen.first), seen.content.size.height);
    // The row is laid out leftwards, so the third button is the one to run off the panel if it
    // were too narrow.
    EXPECT_GE(seen.third.origin.x, 0);
    parent.DestroyCommon();
}

TEST_F(LAlertTest, AnAlertOverAnEmbeddedWindowAttachesToTheRealWindow)
{
    LRecordingWindow host;
    host.CreateCocoaWindow(600, 400, PWindowStyleTitled, false, nullptr);
    host.InitCommon(kLCocoaDialogCenterScreen, true);
    LEmbeddedWindowScrollPart part;
    LRecordingWindow embedded;
    embedded.EmbedIn(host, &part, false);
    // The view belongs to the embedded window, yet the answer has to be the host, whose window is
    // the one the alert can be attached to. A null view gives no parent.
    EXPECT_EQ(LAlertParentWindow(embedded.GetRootView()), &host);
    EXPECT_EQ(LAlertParentWindow(nullptr), nullptr);

    PWindow* attachedTo = nullptr;
    PRef<Drive> drive = Expect([&] {
        // Read during the run, as the alert is detached from its parent once it ends.
        attachedTo = AlertWindow()->GetParentWindow();
        Click(kLAlertSecondButtonId);
    });
    EXPECT_FALSE(LAlertWithButtonText::DisplayOkCancel(embedded.GetRootView(), "Remove the part?", "Remove",
                                                       "Remove", "Cancel"));
    Driven(drive);
    EXPECT_EQ(attachedTo, host.GetCocoaWindow());
    // The embedded window goes first because it lives inside the host.
    embedded.DestroyCommon();
    host.DestroyCommon();
}

TEST_F(LAlertTest, TheCheckBoxStateIsWrittenBackAndResetWithoutABox)
{
    // In "switched on" the box starts false, one click makes it true, and true is read back. In
    // "no box" the state starts true, but the empty text means no box is built and the result is
    // false.
    const struct {
        const char* name;
        const char* box;
        bool before;
        bool click;
        bool after;
    } cases[] = {
        {"left on", "Apply to all", true, false, true},
        {"left off", "Apply to all", false, false, false},
        {"switched on", "Apply to all", false, true, true},
        {"switched off", "Apply to all", true, true, false},
        {"no box", "", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LAlertWithButtonTextAndCheckBox alert(nullptr, "Open the file?", "Open");
        alert.SetButtonText(0, "Open");
        alert.SetButtonText(1, "No");
        alert.SetCheckBox(c.box, c.before);
        // Starts as true so that the "no box" case can pass only if the steps really looked for
        // the control.
        bool hasBox = true;
        PRef<Drive> drive = Expect([&] {
            hasBox = Control(kLAlertCheckBoxId) != nullptr;
            if (c.click)
                Click(kLAlertCheckBoxId);
            // Ending with the second button shows that the state is written back on a refusal too,
            // not just when the first button is chosen.
            Click(kLAlertSecondButtonId);
        });
        EXPECT_EQ(alert._Run(), 2);
        Driven(drive);
        EXPECT_EQ(hasBox, *c.box != 0);
        EXPECT_EQ(alert.IsCheckBoxChecked(), c.after);
    }
}

TEST_F(LAlertTest, HeadingAndButtonsAreCutTo259BytesTheMessageIsKeptWhole)
{
    const std::string longText(300, 'w');
    const std::string message(5000, 'm');
    LAlert alert(nullptr, message.c_str(), longText.c_str());
    alert.SetButtonText(0, longText.c_str());
    alert.SetButtonText(1, longText.c_str());
    alert.SetButtonText(2, longText.c_str());
    alert.SetCheckBox(longText.c_str(), false);
    EXPECT_EQ(std::string(alert.GetHeading()), longText.substr(0, 259));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::string(alert.GetButtonText(i)), longText.substr(0, 259));
    EXPECT_EQ(std::string(alert.GetCheckBoxText()), longText.substr(0, 259));
    EXPECT_EQ(std::string(alert.GetMessage()), message);
    // A cut never splits a character: 258 bytes and then a two-byte one.
    const std::string accented = std::string(258, 'a') + "\xC3\xA9";
    // The text is 260 bytes long. A plain cut at 259 would keep the first byte of the last
    // character without its second, so the whole character goes and 258 bytes remain.
    alert.SetButtonText(0, accented.c_str());
    EXPECT_EQ(std::string(alert.GetButtonText(0)), std::string(258, 'a'));

    std::string shownMessage, shownHeading;
    PRect frame{};
    PRect screen = PRectMake(0, 0, 1440, 875);
    PRef<Drive> drive = Expect([&] {
        shownMessage = Label(kLAlertMessageId);
        shownHeading = Label(kLAlertHeadingId);
        frame = AlertWindow()->GetFrame();
        Click(kLAlertThirdButtonId);
    });
    EXPECT_EQ(alert._Run(), 3);
    Driven(drive);
    EXPECT_EQ(shownMessage, message);
    EXPECT_EQ(shownHeading, longText.substr(0, 259));
    // However long the texts, the panel stays on the screen.
    EXPECT_GE(frame.origin.x, screen.origin.x);
    EXPECT_GE(frame.origin.y, screen.origin.y);
    // Comparing with the size alone is enough because the screen rectangle starts at 0, 0.
    EXPECT_LE(frame.origin.x + frame.size.width, screen.size.width);
    EXPECT_LE(frame.origin.y + frame.size.height, screen.size.height);
}

TEST_F(LAlertTest, TheDisplayFunctionsSetButtonsAndStyle)
{
    struct Shown {
        std::string heading, message, buttons[3];
        int64_t style;
    };
    // Static storage lets the presenter lambda use these without a capture. They outlive the test,
    // hence the clear before use.
    static std::vector<Shown> shown;
    static int answer;
    shown.clear();
    LAlert::SetPresenter([](const LAlert& a) {
        // The texts are copied into strings, since the alert's own buffers need not outlive the
        // call.
        shown.push_back({a.GetHeading(), a.GetMessage(), {a.GetButtonText(0), a.GetButtonText(1), a.GetButtonText(2)},
                         a.GetStyle()});
        return answer;
    });
    answer = 1;
    LAlert::DisplayOkInfo(nullptr, "Saved.", "Export");
    LAlert::DisplayOkError(nullptr, "Disk full.", "Export");
    PopupBoxError(nullptr, "Out of memory.");
    EXPECT_TRUE(LAlertWithButtonText::DisplayOkCancel(nullptr, "m", "h", "Go", "Stop"));
    answer = 2;
    EXPECT_FALSE(LAlertWithButtonText::DisplayYesNo(nullptr, "m", "h", "Yes", "No"));
    EXPECT_FALSE(LAlertDisplayTopMostDialog(nullptr, "Did it crash?", "Abnormal Termination Detected", "It Crashed",
                                            "Something Else"));
    answer = 3;
    // The answer is a button position and not an index into the arguments. The row reads Yes,
    // Cancel, No, so 3 stands for "Use it", the second label passed.
    EXPECT_EQ(LAlertWithButtonText::DisplayYesNoCancel(nullptr, "m", "h", "Repeat Selection", "Use it", "Cancel"), 3);
    // Removed before the assertion below, which leaves the test when it fails; a presenter still
    // installed would stand in for the panel in later tests.
    LAlert::SetPresenter(nullptr);

    // Fatal on purpose of the loop that follows: it indexes the seven expected rows by the number
    // of alerts shown, and an eighth would read past the end.
    ASSERT_EQ(shown.size(), 7u);
    const struct {
        const char* heading;
        const char* buttons[3];
        int64_t style;
    } expected[] = {
        {"Export", {"OK", "", ""}, kLAlertStyleInformational},
        {"Export", {"OK", "", ""}, kLAlertStyleCritical},
        {"Duveziz", {"OK", "", ""}, kLAlertStyleCritical},
        {"h", {"Go", "Stop", ""}, kLAlertStyleInformational},
        {"h", {"Yes", "No", ""}, kLAlertStyleInformational},
        {"Abnormal Termination Detected", {"It Crashed", "Something Else", ""}, kLAlertStyleInformational},
        // Yes, then Cancel, then No.
        {"h", {"Repeat Selection", "Cancel", "Use it"}, kLAlertStyleInformational},
    };
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].heading, expected[i].heading);
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(shown[i].buttons[b], expected[i].buttons[b]);
        EXPECT_EQ(shown[i].style, expected[i].style);
    }
}

TEST_F(LAlertTest, YesNoCancelShownForRealAnswersByPosition)
{
    // The labels are passed as Yes, No, Cancel but shown as Yes, Cancel, No. A caller therefore
    // gets 2 for Cancel and 3 for No, and must not read 2 as a No.
    const struct {
        int id;
        int answer;
    } cases[] = {{kLAlertFirstButtonId, 1}, {kLAlertSecondButtonId, 2}, {kLAlertThirdButtonId, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        std::string titles[3];
        PRef<Drive> drive = Expect([&] {
            titles[0] = Button(kLAlertFirstButtonId)->GetButtonTitle();
            titles[1] = Button(kLAlertSecondButtonId)->GetButtonTitle();
            titles[2] = Button(kLAlertThirdButtonId)->GetButtonTitle();
            Click(c.id);
        });
        EXPECT_EQ(LAlertWithButtonText::DisplayYesNoCancel(nullptr, "Save first?", "Save", "Yes", "No", "Cancel"),
                  c.answer);
        Driven(drive);
        EXPECT_EQ(titles[0], "Yes");
        EXPECT_EQ(titles[1], "Cancel");
        EXPECT_EQ(titles[2], "No");
    }
}

TEST_F(LAlertTest, NestedAlertsGiveTheMenuBackOnlyWhenTheOutermostLevelEnds)
{
    PRef<PMenu> menu = PRef<PMenu>::Adopt(new PMenu);
    menu->AddItem("File", 1);
    menu->AddItem("Edit", 2);
    LMainMenu mainMenu(menu.Get());
    LMainMenu::theMainMenu = &mainMenu;
    auto enabled = [&] { return menu->IsItemEnabled(0) && menu->IsItemEnabled(1); };
    // Not the plain opposite of enabled: with one item on and the other off both are false, so a
    // menu changed halfway fails either check.
    auto disabled = [&] { return !menu->IsItemEnabled(0) && !menu->IsItemEnabled(1); };

    // A plain alert disables the menu for its run only.
    unsigned during = 0;
    bool disabledDuring = false;
    PRef<Drive> plain = Expect([&] {
        during = LMainMenu::uRefCount;
        disabledDuring = disabled();
        Click(kLAlertFirstButtonId);
    });
    LAlert::DisplayOkInfo(nullptr, "Done.", "Export");
    Driven(plain);
    EXPECT_EQ(during, 1u);
    EXPECT_TRUE(disabledDuring);
    EXPECT_TRUE(enabled());
    EXPECT_EQ(LMainMenu::uRefCount, 0u);

    // A progress dialog holds a level; an alert raises another, which
    // raises a third.
    LMainMenu::DisableMenus();
    // The count goes 1 for the dialog, 2 for the error alert, 3 for the nested one, then back to 2
    // and 1 as they end. The menu stays disabled until EnableMenus takes the last level away.
    unsigned outerCount = 0, innerCount = 0, afterInner = 0;
    bool disabledAfterInner = false;
    int innerAnswer = 0;
    PRef<Drive> outer = Expect([&] {
        outerCount = LMainMenu::uRefCount;
        // Posted from within the outer steps, which then block in nested._Run, so it is the nested
        // run that executes it.
        PRef<Drive> inner = Expect([&] {
            innerCount = LMainMenu::uRefCount;
            Click(kLAlertThirdButtonId);
        });
        LAlert nested(nullptr, "Really?", "Stop");
        nested.SetButtonText(1, "No");
        nested.SetButtonText(2, "Later");
        innerAnswer = nested._Run();
        Driven(inner);
        afterInner = LMainMenu::uRefCount;
        disabledAfterInner = disabled();
        // The outer alert is modal again by now, so this click reaches its button and ends the
        // outer run.
        Click(kLAlertFirstButtonId);
    });
    LAlert::DisplayOkError(nullptr, "The operation failed.", "Progress");
    Driven(outer);
    EXPECT_EQ(outerCount, 2u);
    EXPECT_EQ(innerCount, 3u);
    EXPECT_EQ(innerAnswer, 3);
    EXPECT_EQ(afterInner, 2u);
    EXPECT_TRUE(disabledAfterInner);
    EXPECT_EQ(LMainMenu::uRefCount, 1u);
    EXPECT_TRUE(disabled());
    LMainMenu::EnableMenus();
    EXPECT_TRUE(enabled());
}

TEST_F(LAlertTest, ThePresenterStandsInForThePanel)
{
    static bool checked;
    static unsigned level;
    LAlert::SetPresenter([](const LAlert& a) {
        level = LMainMenu::uRefCount;
        // The alert arrives as a const reference, yet its check box state can be set: this is how
        // a presenter hands back the box along with the answer.
        a.SetCheckBoxChecked(checked);
        return 9;
    });
    PRef<PMenu> menu = PRef<PMenu>::Adopt(new PMenu);
    menu->AddItem("File", 1);
    LMainMenu mainMenu(menu.Get());
    LMainMenu::theMainMenu = &mainMenu;

    checked = true;
    LAlert alert(nullptr, "m", "h");
    alert.SetCheckBox("Remember", false);
    EXPECT_EQ(alert.Run(), 1); // an answer out of range is the first button
    EXPECT_TRUE(alert.IsCheckBoxChecked());
    // The menu level is raised around the presenter just as it is around the real panel, and given
    // back afterwards.
    EXPECT_EQ(level, 1u);
    EXPECT_EQ(LMainMenu::uRefCount, 0u);
    EXPECT_TRUE(menu->IsItemEnabled(0));
    // The presenter still sets the box to true in this second run, so the false read below shows
    // that the empty text overrides what it reports.
    alert.SetCheckBox("", true);
    alert.Run();
    EXPECT_FALSE(alert.IsCheckBoxChecked()); // no box shown, none checked
    LAlert::SetPresenter(nullptr);
}
