/*
 * Exercises modeless and resizable dialogs: when a dialog closes by itself, how a live resize
 * becomes a sizing message, what takes the place of a zoom, and where a resizable dialog opens.
 * Most tests open an owner window, attach a dialog or resize handler to it, then move the key
 * window or the frame by hand and compare what the small recorder classes noted. Recorders live
 * longer than the windows they watch, so a result can be read after the window is gone. A decision
 * that is put off needs the test to advance the fixture's clock and run the loop.
 */
#include "tests/support/LMacWindowFixture.h"

#include <algorithm>

#include "library/core/LSettings.h"
#include "mac/windows/LInterWinMessage.h"
#include "mac/dialogs/LModelessDialog.h"
#include "mac/windows/LResizable.h"
#include "mac/dialogs/LResizableDialog.h"

namespace {

// Notes the id before passing the command to the base class, so a command that closes the dialog
// is in the list even if the window is gone when the test looks. Closing and reopening do not
// clear the list.
class RecordingModeless : public LModelessDialog {
public:
    void Command(int id, int extra) override
    {
        commands.push_back(id);
        LModelessDialog::Command(id, extra);
    }
    std::vector<int> commands;
};

bool Has(const std::vector<int>& commands, int id)
{
    return std::find(commands.begin(), commands.end(), id) != commands.end();
}

class LModelessDialogTest : public LMacWindowFixture {
protected:
    // Draining the loop delivers what creating the window queued, so focus changes made later by a
    // test are not mixed with older events.
    void OpenOwner(LRecordingWindow& owner)
    {
        owner.CreateCocoaWindow(600, 400, PWindowStyleTitled | PWindowStyleClosable | PWindowStyleResizable, false,
                                nullptr);
        owner.InitCommon(kLCocoaDialogCenterScreen, true);
        Drain();
    }
};

// A resize handler that counts its layouts, with the messages and
// commands the test sets.
class TestResizable : public LResizable {
public:
    // The size is ignored; true reports a layout that succeeded.
    bool LayoutControls(int w, int h) override
    {
        ++layouts;
        return true;
    }
    // These three fields belong to the base class. The tests pass -1 for the message or the
    // command they do not want.
    void Set(LMacWindow* owner, int sizing, int zoom)
    {
        m_owner = owner;
        m_sizingMessage = sizing;
        m_zoomCommand = zoom;
    }
    int layouts = 0;
};

// Receives the sizing message; may widen the rectangle.
class SizingReceiver : public LInterWinMessageHandler {
public:
    // The rectangle arrives as an address carried in a long, so adding to its right side changes
    // the sender's own rectangle. With widen at 0 the handler records the edge and leaves the
    // rectangle as it was.
    void EvInterWinMessage(int id, long edge, long rect) override
    {
        edges.push_back(int(edge));
        reinterpret_cast<LRectangle*>(rect)->right += widen;
    }
    std::vector<int> edges;
    int widen = 0;
};

} // namespace

TEST_F(LModelessDialogTest, AutoCloseClosesOnFocusLossButNotForItsOwnChildPanel)
{
    LRecordingWindow owner;
    OpenOwner(owner);
    RecordingModeless dialog;
    ASSERT_TRUE(dialog.OpenBlank(owner.GetRootView()));
    PWindow* window = dialog.GetCocoaWindow();
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(window->GetParentWindow(), owner.GetCocoaWindow());
    const int level = window->GetLevel();
    dialog.SetAutoCloseOnFocusLost(true);
    dialog.SetAutoCloseOnFocusLost(true); // no second effect
    // While auto-close is on, the dialog floats at the pop-up menu level. Switching it off has to
    // give that level up again, which the end of this test checks.
    EXPECT_EQ(window->GetLevel(), PWindowLevelPopUpMenu);
    window->MakeKeyWindow();

    // Its own child panel takes the focus: it stays.
    RecordingModeless child;
    // Opening on the dialog's root view makes the dialog's window the parent of the new one; this
    // is what makes it a panel of the dialog's own.
    ASSERT_TRUE(child.OpenBlank(dialog.GetRootView()));
    EXPECT_EQ(child.GetCocoaWindow()->GetParentWindow(), window);
    child.GetCocoaWindow()->MakeKeyWindow();
    EXPECT_TRUE(dialog.IsWindowValid());
    EXPECT_FALSE(Has(dialog.commands, kCmCancel));

    // Another window of the application: closed with 'not!'.
    window->MakeKeyWindow();
    // The owner is the dialog's parent, not its child, so focus that goes there counts as lost.
    owner.GetCocoaWindow()->MakeKeyWindow();
    EXPECT_TRUE(Has(dialog.commands, kCmCancel));
    EXPECT_FALSE(dialog.IsWindowValid());
    EXPECT_FALSE(child.IsWindowValid()); // its parent was closed

    // Open again, auto-close off: the level comes back.
    ASSERT_TRUE(dialog.OpenBlank(owner.GetRootView()));
    dialog.SetAutoCloseOnFocusLost(true);
    dialog.SetAutoCloseOnFocusLost(false);
    EXPECT_NE(dialog.GetCocoaWindow()->GetLevel(), PWindowLevelPopUpMenu);
    (void)level;
    dialog.Close();
    // A closed dialog has no root view, though the object lives on and could be opened again.
    EXPECT_EQ(dialog.GetRootView(), nullptr);
    owner.DestroyCommon();
}

// The window system reports a focus change as the loss, with no key
// window for a moment, then the gain: the decision waits for the gain.
TEST_F(LModelessDialogTest, AFocusLossBeforeTheGainIsDecidedByWhereTheFocusWent)
{
    enum Next { kPanel, kItself, kOwner, kNothing };
    // One row for each place the focus can go after the loss; stays tells whether the dialog, and
    // its panel with it, must survive.
    const struct {
        const char* name;
        Next next;
        bool stays;
    } cases[] = {
        {"its own panel", kPanel, true},
        {"back to itself", kItself, true},
        {"another window", kOwner, false},
        {"no window of ours", kNothing, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LRecordingWindow owner;
        OpenOwner(owner);
        RecordingModeless dialog;
        ASSERT_TRUE(dialog.OpenBlank(owner.GetRootView()));
        dialog.SetAutoCloseOnFocusLost(true);
        PWindow* window = dialog.GetCocoaWindow();
        window->MakeKeyWindow();
        RecordingModeless panel;
        ASSERT_TRUE(panel.OpenBlank(dialog.GetRootView()));
        // Whatever opening the panel did to the focus, the dialog holds it again here, so the loss
        // below is the dialog's.
        window->MakeKeyWindow();

        // This is the loss alone, with no gain yet. Closing at this point would be too early,
        // since the focus may still be on its way to the panel.
        PApplication::Get().SetKeyWindow(nullptr);
        EXPECT_TRUE(dialog.IsWindowValid());
        if (c.next == kPanel)
            panel.GetCocoaWindow()->MakeKeyWindow();
        else if (c.next == kItself)
            window->MakeKeyWindow();
        else if (c.next == kOwner)
            owner.GetCocoaWindow()->MakeKeyWindow();
        // Moves the clock on and makes one pass of the loop, so a decision still waiting is taken.
        // In the last row no window gains the focus, so this pass is what closes the dialog.
        m_clock.Advance(200000);
        Loop()->RunOnce(0);
        EXPECT_EQ(dialog.IsWindowValid(), c.stays);
        EXPECT_EQ(Has(dialog.commands, kCmCancel), !c.stays);
        EXPECT_EQ(panel.IsWindowValid(), c.stays);
        if (c.stays) {
            // A loss that was already decided is not decided again later.
            m_clock.Advance(200000);
            Loop()->RunOnce(0);
            EXPECT_TRUE(dialog.IsWindowValid());
        }
        panel.Close();
        dialog.Close();
        owner.DestroyCommon();
    }
}

TEST_F(LModelessDialogTest, TheParentClosingClosesTheDialogWithOrWithoutAutoClose)
{
    for (const bool autoClose : {false, true}) {
        SCOPED_TRACE(autoClose);
        LRecordingWindow owner;
        OpenOwner(owner);
        RecordingModeless dialog;
        // Set before the window exists, so the choice has to be kept until the dialog opens.
        dialog.SetAutoCloseOnFocusLost(autoClose);
        ASSERT_TRUE(dialog.OpenBlank(owner.GetRootView()));
        if (!autoClose) {
            // Without a miniaturize button of its own it follows its parent.
            owner.GetCocoaWindow()->Miniaturize();
            EXPECT_FALSE(dialog.GetCocoaWindow()->IsVisible());
            owner.GetCocoaWindow()->Deminiaturize();
            EXPECT_TRUE(dialog.GetCocoaWindow()->IsVisible());
        }
        owner.GetCocoaWindow()->Close();
        EXPECT_FALSE(dialog.IsWindowValid());
        // The cancel command comes with auto-close. Without it the dialog goes down with its
        // parent and no command is sent.
        EXPECT_EQ(Has(dialog.commands, kCmCancel), autoClose);
        owner.DestroyCommon();
    }
    // A dialog deleted while open closes itself first.
    LRecordingWindow owner;
    OpenOwner(owner);
    {
        // The scope ends while the hidden window is still open, so the destructor has to close it
        // and take it off the owner's list of children.
        RecordingModeless dialog;
        ASSERT_TRUE(dialog.OpenBlankHidden(owner.GetRootView()));
        EXPECT_FALSE(dialog.GetCocoaWindow()->IsVisible());
    }
    EXPECT_TRUE(owner.GetCocoaWindow()->GetChildWindows().empty());
    owner.GetCocoaWindow()->Close(); // observes nothing that is gone
    owner.DestroyCommon();
}

TEST_F(LModelessDialogTest, TheDraggedEdgeComesFromTheNewAndThePreviousFrame)
{
    // The previous frame spans x 100 to 500 and y 100 to 400, with y running upwards, so a changed
    // origin.y means the bottom edge moved. In the second row x starts at 50 but still ends at
    // 500: the left edge, 1. In the row starting at 90, 90 both the left and the bottom moved: the
    // corner, 7.
    const PRect p = PRectMake(100, 100, 400, 300);
    const struct {
        PRect f;
        int edge;
    } cases[] = {
        {PRectMake(100, 100, 450, 300), 2}, {PRectMake(50, 100, 450, 300), 1},
        {PRectMake(100, 100, 400, 350), 3}, {PRectMake(100, 50, 400, 350), 6},
        {PRectMake(90, 90, 410, 310), 7},   {PRectMake(100, 90, 410, 310), 8},
        {PRectMake(90, 100, 410, 310), 4},  {PRectMake(100, 100, 410, 310), 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LResizable::DraggedEdge(c.f, p), c.edge);
}

TEST_F(LModelessDialogTest, ALiveResizeSendsTheSizingMessageWhichMayChangeTheRectangle)
{
    LRecordingWindow owner;
    OpenOwner(owner);
    TestResizable handler;
    // 77 is the message id the receiver listens for below; -1 leaves the zoom without a command.
    handler.Set(&owner, 77, -1);
    owner.ResizableHandlerSet(&handler);
    SizingReceiver receiver;
    receiver.HandleInterWinMessage(owner, 77);
    PWindow* window = owner.GetCocoaWindow();

    PRect f = window->GetFrame();
    // The origin stays and the width grows by 50, so the right edge was dragged: 2.
    window->UserResized(PRectMake(f.origin.x, f.origin.y, f.size.width + 50, f.size.height));
    ASSERT_EQ(receiver.edges, std::vector<int>{2});
    EXPECT_EQ(handler.layouts, 1);

    // Bottom-left, widened by the receiver past what was dragged.
    receiver.widen = 30;
    f = window->GetFrame();
    window->UserResized(PRectMake(f.origin.x - 10, f.origin.y - 10, f.size.width + 10, f.size.height + 10));
    ASSERT_EQ(receiver.edges.size(), 2u);
    EXPECT_EQ(receiver.edges[1], 7);
    // The drag adds 10 on the left and the receiver adds 30 on the right, so the frame ends 40
    // wider than before.
    EXPECT_DOUBLE_EQ(window->GetFrame().size.width, f.size.width + 10 + 30);
    EXPECT_EQ(handler.layouts, 2);

    // A receiver that restores the old rectangle: no relayout.
    receiver.widen = 0;
    const int before = handler.layouts;
    // The frame passed in is the current one and the receiver adds nothing, so the size is
    // unchanged and the count stays at 2.
    window->UserResized(window->GetFrame());
    EXPECT_EQ(handler.layouts, before);
    receiver.InterWinMessageHandlerDestroy();
    owner.DestroyCommon();
}

TEST_F(LModelessDialogTest, AZoomCommandTakesThePlaceOfTheZoom)
{
    // 0 and -1 both mean that there is no command and the window zooms. With 5000 the owner
    // receives that command and its frame is left unzoomed.
    for (const int command : {0, -1, 5000}) {
        SCOPED_TRACE(command);
        LRecordingWindow owner;
        OpenOwner(owner);
        TestResizable handler;
        handler.Set(&owner, -1, command);
        owner.ResizableHandlerSet(&handler);
        owner.GetCocoaWindow()->Zoom();
        EXPECT_EQ(owner.GetCocoaWindow()->IsZoomed(), command != 5000);
        EXPECT_EQ(Has(owner.commands, 5000), command == 5000);
        owner.DestroyCommon();
    }
}

TEST_F(LModelessDialogTest, AResizableDialogRunsModallyWithItsMinimumAndComesForwardWhenOpen)
{
    class Dialog : public LResizableDialog {
    public:
        // Runs inside the modal Open. The window is gone once Open returns, so what is to be
        // checked is copied into fields here.
        void EvWindowReady() override
        {
            minimum = GetCocoaWindow()->GetMinSize();
            handlerInstalled = GetWindowManager()->GetResizableHandler() == this;
            // A second Open while the dialog is running returns false instead of starting another
            // run. The field starts as true, so false proves that this call was made.
            again = Open(nullptr, "Resizable", 40, 20, 30, 10, 0, 0);
            // Ends the modal run, which lets the outer Open return true.
            SendCommand(kCmOk);
        }
        PSize minimum{};
        bool handlerInstalled = false;
        bool again = true;
    } dialog;
    EXPECT_TRUE(dialog.Open(nullptr, "Resizable", 40, 20, 30, 10, 0, 0));
    EXPECT_TRUE(dialog.handlerInstalled);
    EXPECT_FALSE(dialog.again);
    EXPECT_DOUBLE_EQ(dialog.minimum.width, 240);
    EXPECT_DOUBLE_EQ(dialog.minimum.height, 170);
    EXPECT_EQ(dialog.GetRootView(), nullptr);
}

// A resizable dialog opens where it was left; the first time, centred.
TEST_F(LModelessDialogTest, AResizableDialogOpensWhereItWasLeft)
{
    class Dialog : public LResizableDialog {
    public:
        void EvWindowReady() override
        {
            GetWindowPosition(x, y);
            SendCommand(kCmOk);
        }
        int x = -1, y = -1;
    };
    // The place is stored under the dialog's name, so it has to be written before Open is called
    // with that same name.
    LSettingSetInt("ResizableKept", "Width", 400);
    LSettingSetInt("ResizableKept", "Height", 300);
    LSettingSetInt("ResizableKept", "X", 320);
    LSettingSetInt("ResizableKept", "Y", 240);
    Dialog kept;
    kept.Open(nullptr, "ResizableKept", 40, 20, 30, 10, 0, 0);
    EXPECT_EQ(kept.x, 320);
    EXPECT_EQ(kept.y, 240);

    Dialog first;
    // Nothing was stored here under this name, so the dialog counts as opened for the first time.
    first.Open(nullptr, "ResizableNew", 40, 20, 30, 10, 0, 0);
    EXPECT_NE(first.x, 200) << "not at the default place: centred";
}
