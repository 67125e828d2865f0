/*
 * Checks what a dialog does with keys and commands: first by calling its event handler directly
 * with no window, then in a modal run above a real parent window. TestDialog overrides the
 * dialog's hooks so that they write to a log, and its flags decide whether it agrees to close.
 * ViewInit must come first, because it runs InitDialog, which creates the views the tests then
 * use. EditLeaf stands in for an edit field and says whether it wants Return or the arrows, which
 * decides who gets the key.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "library/views/LViewControl.h"
#include "library/views/LViewDialog.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LViewTreeFixture.h"

namespace {

// Turns a colour into one integer so that two can be compared with EXPECT_EQ. The channel order
// does not matter, because both sides go through this function.
uint32_t Rgb(const LGuiColor& c)
{
    return LGuiColorRef(c).GetBlueGreenRed();
}

// The macOS virtual key code sits in the top byte and the modifiers below it: Shift+Tab is Tab's
// 0x30 with the bit 0x00020000 added.
constexpr unsigned kReturn = 0x24000000u;
constexpr unsigned kEscape = 0x35000000u;
constexpr unsigned kTab = 0x30000000u;
constexpr unsigned kShiftTab = 0x30020000u;

// A focusable leaf that asks for the keys it is told to.
class EditLeaf : public LTestLeafView {
public:
    // Without focusable set here the dialog would pass over this view when it looks for its first
    // focus.
    EditLeaf(LViewContainer& owner, int viewId) : LTestLeafView(owner, viewId) { focusable = true; }
    int MessageHandler(LViewMessage message) override
    {
        // The question carries the address of a bool in message.data. The answer is written
        // through it, while the returned 1 only says that the question was understood.
        auto answer = [&](bool value) {
            *reinterpret_cast<bool*>(message.data) = value;
            return 1;
        };
        switch (message.id) {
        case kLViewMsgWantsReturn:
            return answer(wantsReturn);
        case kLViewMsgWantsTab:
            // Tab is refused in every case, so it stays with the dialog for moving the focus.
            return answer(false);
        case kLViewMsgWantsArrows:
            return answer(wantsArrows);
        default:
            return LTestLeafView::MessageHandler(message);
        }
    }
    bool wantsReturn = false;
    bool wantsArrows = false;
};

// Records the calls the dialog makes to its hooks. withViews, leadingLeaf and onInit are read
// inside InitDialog and so must be set before the dialog opens; okResult and cancelResult are read
// at the moment of the command and may change later.
class TestDialog : public LViewDialog {
public:
    void InitDialog() override
    {
        log.push_back("InitDialog");
        if (withViews) {
            // A view that cannot take the focus comes first in list order.
            if (leadingLeaf)
                AddNewChildView<LTestLeafView>(5, LTestBox(0, 0, 10, 10));
            edit = &AddNewChildView<EditLeaf>(6, LTestBox(10, 10, 100, 30));
            help = &AddOkCancelHelp("Send");
        }
        // Runs last, so a script already finds edit and help filled in.
        if (onInit)
            onInit(*this);
    }
    // Places nothing, which is why the buttons still have empty boxes after opening.
    void LayoutControls() override { log.push_back("LayoutControls"); }
    void CmHelp() override { log.push_back("CmHelp"); }
    // The returned value is the consent: true lets the dialog close with kCmOk, false keeps it
    // open. CmCancel works the same way for kCmCancel.
    bool CmOk() override
    {
        log.push_back("CmOk");
        return okResult;
    }
    bool CmCancel() override
    {
        log.push_back("CmCancel");
        return cancelResult;
    }
    // Notes the result, then passes it on, so the override observes the closing without replacing
    // it.
    void Close(int result) override
    {
        closes.push_back(result);
        LViewDialog::Close(result);
    }
    int Key(unsigned value, uint32_t eventId = kLViewEventKeyDown)
    {
        return EventHandler(LViewEvent(eventId, value, 0));
    }
    // The focus is kept as a handle, not a pointer. With nothing focused the lookup gives an error
    // view, so tests ask IsViewError instead of comparing with null.
    LView* Focus() { return handleTable->Lookup(keyboardFocus); }
    LView* Child(int childId) { return FindChild(childId); }

    bool withViews = true;
    bool leadingLeaf = true;
    bool okResult = true;
    bool cancelResult = true;
    std::vector<std::string> log;
    std::vector<int> closes;
    EditLeaf* edit = nullptr;
    LViewButtonWithText* help = nullptr;
    std::function<void(TestDialog&)> onInit;
};

// Runs the script on the first turn of the modal loop.
struct LoopScript {
    // run is declared before timer, so the function is in place before the timer exists and is
    // destroyed after it.
    explicit LoopScript(std::function<void()> run) : run(std::move(run)), timer(*this) {}
    void tmntfTimer() { run(); }
    std::function<void()> run;
    LTimerCallBack<LoopScript> timer;
};

class LViewDialogTest : public LMacWindowFixture {};

} // namespace

TEST_F(LViewDialogTest, OpeningCreatesTheViewsFocusesTheFirstFocusableAndLaysOut)
{
    TestDialog dialog;
    dialog.ViewInit();
    EXPECT_EQ(dialog.log, (std::vector<std::string>{"InitDialog", "LayoutControls"}));
    // Leaf 5 is first in the list but cannot take the focus, so it lands on view 6.
    EXPECT_EQ(dialog.Focus(), dialog.edit);

    // The three standard buttons, in this order, the OK one in the accent
    // colours, all unplaced.
    std::vector<int> ids;
    for (LView* child = dialog.GetFirstChild(); child; child = child->next)
        ids.push_back(child->id);
    EXPECT_EQ(ids, (std::vector<int>{5, 6, kCmOk, kCmCancel, kCmHelp}));
    // Child returns a plain LView, so these casts are unchecked and rely on the two ids belonging
    // to buttons.
    auto* ok = static_cast<LViewButtonWithText*>(dialog.Child(kCmOk));
    auto* cancel = static_cast<LViewButtonWithText*>(dialog.Child(kCmCancel));
    EXPECT_EQ(dialog.help, dialog.Child(kCmHelp));
    EXPECT_STREQ(ok->text, "Send");
    EXPECT_STREQ(cancel->text, "Cancel");
    EXPECT_STREQ(dialog.help->text, "Help");
    EXPECT_EQ(Rgb(ok->backgroundColour), Rgb(LViewColour8(67, 112, 203)));
    EXPECT_EQ(Rgb(ok->borderColour), Rgb(LViewColour8(67, 112, 203)));
    EXPECT_EQ(Rgb(ok->hoverBackgroundColour), Rgb(LViewColour8(86, 138, 238)));
    EXPECT_EQ(Rgb(ok->pressedBackgroundColour), Rgb(LViewColour8(52, 99, 194)));
    EXPECT_EQ(Rgb(ok->textColour), Rgb(LViewColour8(255, 255, 255)));
    EXPECT_NE(Rgb(cancel->backgroundColour), Rgb(ok->backgroundColour));
    EXPECT_TRUE(ok->box.IsEmpty());

    // A caption longer than a record holds is cut.
    TestDialog other;
    // Must be set before ViewInit. InitDialog then adds no views, and the focus lookup finds
    // nothing.
    other.withViews = false;
    other.ViewInit();
    EXPECT_TRUE(LViewError::IsViewError(other.Focus()));
    const std::string longText(400, 'x');
    // 259 characters plus the terminating zero fill 260.
    EXPECT_EQ(std::string(other.AddOkButton(longText.c_str()).text).size(), 259u);
    other.ViewDestroy();
    dialog.ViewDestroy();
}

TEST_F(LViewDialogTest, ReturnAndEscapeCloseUnlessRefusedOrTakenByTheFocusedView)
{
    // agrees sets both results, since a case presses only one key. editEvents counts the events
    // that reached the edit: 0 when the dialog took the key, 1 when it was handed on.
    struct Case {
        const char* name;
        unsigned key;
        bool wantsReturn;
        bool agrees;
        std::vector<std::string> log;
        std::vector<int> closes;
        size_t editEvents;
    } cases[] = {
        {"return on an edit", kReturn, false, true, {"CmOk"}, {kCmOk}, 0},
        {"return refused", kReturn, false, false, {"CmOk"}, {}, 0},
        {"return wanted by the edit", kReturn, true, true, {}, {}, 1},
        {"escape", kEscape, false, true, {"CmCancel"}, {kCmCancel}, 0},
        // Escape never asks the focused view.
        {"escape while the edit wants return", kEscape, true, true, {"CmCancel"}, {kCmCancel}, 0},
        {"escape refused", kEscape, false, false, {"CmCancel"}, {}, 0},
        // Other modifiers do not match: the key goes to the focus.
        {"command return", kReturn | 0x10000u, false, true, {}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDialog dialog;
        dialog.ViewInit();
        // Opening has already logged InitDialog and LayoutControls, which are not part of the
        // expected lists.
        dialog.log.clear();
        dialog.edit->wantsReturn = c.wantsReturn;
        dialog.okResult = dialog.cancelResult = c.agrees;
        EXPECT_EQ(dialog.Key(c.key), 1);
        // Key-up events of the dialog keys are taken and do nothing.
        if (!c.wantsReturn && c.key != (kReturn | 0x10000u)) {
            // Left out for every case with wantsReturn, including the Escape one, and for the
            // modified Return.
            EXPECT_EQ(dialog.Key(c.key, kLViewEventKeyUp), 1);
        }
        EXPECT_EQ(dialog.log, c.log);
        EXPECT_EQ(dialog.closes, c.closes);
        // A refused or forwarded key must leave closeResult at -1.
        EXPECT_EQ(dialog.closeResult, c.closes.empty() ? -1 : c.closes[0]);
        EXPECT_EQ(dialog.edit->events.size(), c.editEvents);
        dialog.ViewDestroy();
    }
}

TEST_F(LViewDialogTest, ReturnOnAFocusedButtonClicksItAndTheCommandsReachTheirHandlers)
{
    TestDialog dialog;
    dialog.ViewInit();
    dialog.log.clear();
    // With Help focused, Return means that button and not OK: CmHelp is logged and nothing closes.
    dialog.KeyboardFocusSet(dialog.help->handle, true);
    EXPECT_EQ(dialog.Key(kReturn), 1);
    EXPECT_EQ(dialog.log, std::vector<std::string>{"CmHelp"});
    EXPECT_TRUE(dialog.closes.empty());

    dialog.log.clear();
    // No handler belongs to 12, so it leaves no trace in the log.
    dialog.Command(12, 0);
    dialog.Command(kCmCancel, 0);
    // CmOk is still called and logged but refuses, so closes keeps only the earlier kCmCancel.
    dialog.okResult = false;
    dialog.Command(kCmOk, 0);
    EXPECT_EQ(dialog.log, (std::vector<std::string>{"CmCancel", "CmOk"}));
    EXPECT_EQ(dialog.closes, std::vector<int>{kCmCancel});
    dialog.ViewDestroy();
}

TEST_F(LViewDialogTest, TabAndArrowsMoveTheFocusUnlessTheViewWantsThem)
{
    TestDialog dialog;
    // Leaves out view 5, so the edit is the first child and the focus starts there.
    dialog.leadingLeaf = false;
    dialog.ViewInit();
    dialog.edit->control = true;
    LView* ok = dialog.Child(kCmOk);
    LView* cancel = dialog.Child(kCmCancel);
    EXPECT_EQ(dialog.Key(kTab), 1);
    EXPECT_EQ(dialog.Focus(), ok);
    // The release is taken but moves nothing; otherwise one press of Tab would go two views on.
    EXPECT_EQ(dialog.Key(kTab, kLViewEventKeyUp), 1);
    EXPECT_EQ(dialog.Focus(), ok);
    EXPECT_EQ(dialog.Key(kShiftTab), 1);
    EXPECT_EQ(dialog.Focus(), dialog.edit);
    // The edit takes the arrows itself; once it does not, right moves on.
    dialog.edit->wantsArrows = true;
    // The top bytes 0x7b to 0x7e are left, right, down and up. Down and right go forward, up and
    // left go back: edit, OK, Cancel, OK, edit.
    EXPECT_EQ(dialog.Key(0x7c000000u), 1);
    EXPECT_EQ(dialog.Focus(), dialog.edit);
    EXPECT_EQ(dialog.edit->events.size(), 1u);
    dialog.edit->wantsArrows = false;
    EXPECT_EQ(dialog.Key(0x7d000000u), 1);
    EXPECT_EQ(dialog.Focus(), ok);
    EXPECT_EQ(dialog.Key(0x7c000000u), 1);
    EXPECT_EQ(dialog.Focus(), cancel);
    EXPECT_EQ(dialog.Key(0x7e000000u), 1);
    EXPECT_EQ(dialog.Focus(), ok);
    EXPECT_EQ(dialog.Key(0x7b000000u), 1);
    EXPECT_EQ(dialog.Focus(), dialog.edit);
    // Tab past the last view comes round to the first.
    dialog.KeyboardFocusSet(dialog.help->handle, true);
    EXPECT_EQ(dialog.Key(kTab), 1);
    EXPECT_EQ(dialog.Focus()->id, 6);
    dialog.ViewDestroy();
}

TEST_F(LViewDialogTest, AModalRunEndsWithTheResultOfTheKeyThatClosedIt)
{
    LRecordingWindow parent;
    parent.CreateCocoaWindow(800, 600, PWindowStyleTitled | PWindowStyleClosable, false, nullptr);
    parent.InitCommon(kLCocoaDialogCenterScreen, true);
    Drain();
    for (unsigned key : {kReturn, kEscape}) {
        TestDialog dialog;
        dialog.closeResult = -1;
        std::vector<std::string> seen;
        // Runs while ViewFloatingOpen is still waiting, so host is read here and not before. An
        // ASSERT that fails in it leaves only this function, not the test.
        LoopScript script([&] {
            LViewFloatingAdapter* host = dialog.host;
            ASSERT_NE(host, nullptr);
            EXPECT_EQ(dialog.hostWindow, host);
            EXPECT_TRUE(host->IsModal());
            int w = 0, h = 0;
            host->GetClientSize(w, h);
            // The 40 by 10 given to ViewFloatingOpen are not pixels: the client area must come out
            // larger than 160 by 40.
            EXPECT_GT(w, 40 * 4);
            EXPECT_GT(h, 10 * 4);
            PView* control = host->GetControlHandle(LViewFloatingAdapter::kControlId);
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(host->GetCocoaWindow()->GetFirstResponder(), control);
            EXPECT_EQ(dialog.box, LTestBox(0, 0, float(w), float(h)));
            EXPECT_EQ(Rgb(dialog.backgroundColour), Rgb(LViewColour8(255, 255, 255)));
            // A typed character reaches the focused edit as a character.
            EXPECT_TRUE(host->EvChar("q"));
            EXPECT_EQ(dialog.edit->events.back().id, kLViewEventChar);
            // The key through the paint control, as the window delivers it.
            EXPECT_TRUE(dialog.GetPaintAdapter().EvKeyDown(LKey(key)));
        });
        // Installed from InitDialog because ViewFloatingOpen returns only after the dialog has
        // closed; the script has to be waiting by then.
        dialog.onInit = [&](TestDialog&) { script.timer.Install(0); };
        dialog.ViewFloatingOpen(parent.GetRootView(), 40, 10);
        EXPECT_EQ(dialog.closeResult, key == kReturn ? kCmOk : kCmCancel);
        // The host object is still there after the run, but it has lost its root view and the
        // dialog its children, so edit and help must not be used from here on.
        ASSERT_NE(dialog.host, nullptr);
        EXPECT_EQ(dialog.host->GetRootView(), nullptr);
        EXPECT_EQ(dialog.hostWindow, nullptr);
        EXPECT_EQ(dialog.GetFirstChild(), nullptr);
        EXPECT_EQ(dialog.log.front(), "InitDialog");
    }
    parent.DestroyCommon();
}
