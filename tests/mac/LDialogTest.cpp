/*
 * Runs LDialog and its alerts in process on the window fixture and checks the layout, sizes and
 * results that come out. A modal open does not return until its run ends, so each modal test that
 * gets as far as the ready event hangs its steps on that event, from where it reads the live
 * window and then ends the run. ScriptedDialog writes its callbacks into a log held by the test,
 * which shows the order they came in. State that outlives a test body, such as the main menu
 * pointer and the alert presenter, is put back by the test that set it.
 */
#include "tests/support/LMacWindowFixture.h"

#include <functional>

#include "mac/dialogs/LAlert.h"
#include "mac/dialogs/LDialog.h"
#include "mac/windows/LKey.h"
#include "mac/menus/LMainMenu.h"
#include "platform/windows/PKeyboard.h"
#include "platform/menus/PMenu.h"

namespace {

// A cell of a fixed minimum size that remembers where it was laid out.
struct FixedCell : LGUILayoutCellTemplate<LWindow> {
    FixedCell(int w, int h, PRect* placed = nullptr) : placed(placed)
    {
        // Minimums are in pixels: on a screen with two pixels to the point, a width of 700 gives a
        // client width of 700, not 1400.
        attributes.minWidth = w;
        attributes.minHeight = h;
    }
    LGUILayoutCellTemplate<LWindow>* Duplicate() const override { return nullptr; }
    void Layout(LWindow&, int x, int y, int w, int h) override
    {
        if (placed)
            *placed = PRectMake(x, y, w, h);
    }
    PRect* placed;
};

// A dialog whose ready command does what the test asks.
class ScriptedDialog : public LDialog {
public:
    // The log is borrowed and must outlive the dialog. Two dialogs may share one, as the nested
    // run does.
    explicit ScriptedDialog(std::vector<std::string>* log) : m_log(log) {}
    // Closing here comes before the window is reported ready, so the open call returns without a
    // modal run.
    void InitDialog() override
    {
        m_log->push_back("InitDialog");
        if (closeInInit)
            Close(kCmCancel);
    }
    // Called with the modal run already going. With onReady empty nothing here ends the run, and
    // the open call would not come back.
    void EvWindowReady() override
    {
        m_log->push_back("EvWindowReady");
        if (onReady)
            onReady(*this);
    }
    // The log entry is how the "escape key" case tells that the key went through the cancel
    // command rather than a plain close.
    bool CmCancel() override
    {
        m_log->push_back("CmCancel");
        return true;
    }
    std::vector<std::string>* m_log;
    bool closeInInit = false;
    std::function<void(ScriptedDialog&)> onReady;
};

// The y given is the top edge, counted downward from the top of the view: 563 in a view 600 high
// lies near the bottom.
void ExpectRect(PRect r, double x, double y, double w, double h)
{
    EXPECT_DOUBLE_EQ(r.origin.x, x);
    EXPECT_DOUBLE_EQ(r.origin.y, y);
    EXPECT_DOUBLE_EQ(r.size.width, w);
    EXPECT_DOUBLE_EQ(r.size.height, h);
}

// The id is stored as the view's tag, which is how the layout finds the button. The height of 20
// differs from the laid out 21, so a button that was passed over would show. After the Release the
// view lives by its place in the root view, so the returned pointer is good only while the window
// keeps it.
PView* AddButton(LMacWindow& window, int id, double width)
{
    auto* view = new PView(PRectMake(0, 0, width, 20));
    view->SetTag(id);
    window.GetRootView()->AddSubview(view);
    view->Release();
    return view;
}

class LDialogTest : public LMacWindowFixture {};

} // namespace

TEST_F(LDialogTest, TheButtonRowPutsOkRightmostAndCancelLeftOfIt)
{
    std::vector<std::string> log;
    ScriptedDialog dialog(&log);
    dialog.CreateCocoaWindow(800, 600, PWindowStyleTitled, false, nullptr);
    // A fixed character cell keeps the expected numbers independent of the fonts installed.
    dialog.SetCharacterCell(8, 17, 8, 17);
    PView* ok = AddButton(dialog, kLDialogOkId, 70);
    PView* cancel = AddButton(dialog, kLDialogCancelId, 70);
    PView* help = AddButton(dialog, kLDialogHelpId, 10);
    PView* separator = AddButton(dialog, kLDialogSeparatorId, 10);

    // Both buttons were measured at 70, below the row's minimum, and are widened to 96.
    dialog.LayoutOkCancelHelp(0, 0, 800, 600);
    // rowTop = 600 - 16 - 21; OK at 784 - 96, Cancel at 688 - 10 - 96.
    ExpectRect(ok->GetFrame(), 688, 563, 96, 21);
    ExpectRect(cancel->GetFrame(), 582, 563, 96, 21);
    // Help ignores its measured 10 and becomes a square of the row height at the left margin of
    // 16. The separator spans 800 - 2 * 16 = 768 and starts 17 above the row, at 563 - 17 = 546.
    ExpectRect(help->GetFrame(), 16, 563, 21, 21);
    ExpectRect(separator->GetFrame(), 16, 546, 768, 2);

    // Wider than the minimum: the measured width stands. The special row
    // puts the extra control left of Cancel and a taller separator.
    PView* extra = AddButton(dialog, 1234, 50);
    ok->SetFrameSize(PSizeMake(120, 20));
    dialog.LayoutOkCancelHelpSpecial(1234, 0, 0, 800, 600);
    // Everything shifts with the wider OK: 784 - 120 = 664, then Cancel at 664 - 10 - 96 = 558,
    // then the extra control at 558 - 10 - 50 = 498. The extra control keeps its 50, as the
    // minimum width is not applied to it.
    ExpectRect(ok->GetFrame(), 664, 563, 120, 21);
    ExpectRect(cancel->GetFrame(), 558, 563, 96, 21);
    ExpectRect(extra->GetFrame(), 498, 563, 50, 21);
    // From 546 the height of 17 reaches exactly to the row's top at 563.
    ExpectRect(separator->GetFrame(), 16, 546, 768, 17);
    dialog.DestroyCommon();
}

TEST_F(LDialogTest, GeneratedDataSizesTheWindowByTheTableOrTheScaledSize)
{
    // Installed again with two pixels to the point, so that a mix-up of points and pixels changes
    // the result. The 300 by 200 asked for becomes 600 by 400 in client pixels.
    Uninstall();
    Install(2);
    const LDialogGenData gen("Settings", 300, 200, nullptr, false);
    {
        std::vector<std::string> log;
        ScriptedDialog dialog(&log);
        ASSERT_TRUE(dialog.CreateFromLXA(gen));
        int w = 0, h = 0;
        dialog.GetClientSize(w, h);
        EXPECT_EQ(w, 600);
        EXPECT_EQ(h, 400);
        EXPECT_TRUE(dialog.IsLxaGenerated());
        EXPECT_EQ(dialog.GetCocoaWindow()->GetStyleMask() & PWindowStyleClosable, 0u);
        EXPECT_STREQ(dialog.GetStoredCaption(), "Settings");
        dialog.DestroyCommon();
    }
    {
        // ch = 34: the table's 300 + 32 + 42 stays below the 400 asked.
        std::vector<std::string> log;
        ScriptedDialog dialog(&log);
        // The width goes the other way from the height: the cell's 700 exceeds the scaled 2 * 300
        // = 600, so the table decides it. Each axis takes the larger value on its own.
        dialog.GetRootTable().AddCell(new FixedCell(700, 300));
        dialog.GetRootTable().EndRow();
        ASSERT_TRUE(dialog.CreateFromLXA(gen));
        int w = 0, h = 0;
        dialog.GetClientSize(w, h);
        EXPECT_EQ(w, 700);
        EXPECT_EQ(h, 400);
        // Open again while the window is up: re-shown, nothing rebuilt.
        PWindow* window = dialog.GetCocoaWindow();
        ASSERT_TRUE(dialog.CreateFromLXA(LDialogGenData("Other", 10, 10, nullptr, true)));
        EXPECT_EQ(dialog.GetCocoaWindow(), window);
        EXPECT_TRUE(window->IsVisible());
        // The second call's caption is dropped along with its size.
        EXPECT_STREQ(dialog.GetStoredCaption(), "Settings");
        dialog.DestroyCommon();
    }
}

TEST_F(LDialogTest, AModalRunIsTrueOnlyForOk)
{
    // Each end function runs inside the modal loop and has to finish it, or the test hangs. The
    // result is what the open call must then return.
    struct Case {
        const char* name;
        std::function<void(ScriptedDialog&)> end;
        bool result;
    } cases[] = {
        {"ok", [](ScriptedDialog& d) { d.SendCommand(kCmOk); }, true},
        // Escape reaches the delegate's cancel action.
        {"escape", [](ScriptedDialog& d) { d.GetWindowManager()->Cancel(); }, false},
        // Escape typed with nothing in the dialog taking it: the window's
        // cancel action. Command-Escape is no cancel.
        {"escape key",
         [](ScriptedDialog& d) {
             PWindow* window = d.GetCocoaWindow();
             // The chord goes first because the plain Escape after it ends the dialog. KeyDown
             // returns false for a key that nothing took.
             PRef<PKeyEvent> chord = PRef<PKeyEvent>::Adopt(new PKeyEvent(
                 PEventType::KeyDown, window, kLKeyCodeEscape, PEventModifierFlagCommand, "\x1b", "\x1b", false));
             EXPECT_FALSE(window->KeyDown(chord.Get()));
             EXPECT_TRUE(d.IsWindowValid());
             PRef<PKeyEvent> escape = PRef<PKeyEvent>::Adopt(
                 new PKeyEvent(PEventType::KeyDown, window, kLKeyCodeEscape, 0, "\x1b", "\x1b", false));
             EXPECT_TRUE(window->KeyDown(escape.Get()));
             EXPECT_EQ(d.m_log->back(), "CmCancel");
             if (d.IsWindowValid())
                 d.Close(kCmOk); // not cancelled: the run must end all the same
         },
         false},
        {"zero", [](ScriptedDialog& d) { d.Close(0); }, false},
        // Its platform window closed under the run: the run ends.
        {"window closed", [](ScriptedDialog& d) { d.GetCocoaWindow()->Close(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        ScriptedDialog dialog(&log);
        PWindow* seen = nullptr;
        int level = 0;
        // The window and its level are read before the case's end function runs, since the window
        // may be closed by the time that returns. The captures by reference hold because the run
        // finishes within the same pass of the loop.
        dialog.onReady = [&](ScriptedDialog& d) {
            seen = d.GetCocoaWindow();
            level = seen->GetLevel();
            EXPECT_EQ(PApplication::Get().GetModalWindow(), seen);
            c.end(d);
        };
        // A row is added so that the HasRows check after the run proves the table was emptied.
        dialog.GetRootTable().AddCell(new FixedCell(10, 10));
        dialog.GetRootTable().EndRow();
        EXPECT_EQ(dialog.OpenBlankNonResizable(nullptr, 150, 100), c.result);
        EXPECT_EQ(level, PWindowLevelModalPanel);
        EXPECT_EQ(dialog.GetRootView(), nullptr); // the window is gone
        EXPECT_EQ(PApplication::Get().GetModalWindow(), nullptr);
        EXPECT_FALSE(dialog.GetRootTable().HasRows());
        EXPECT_EQ(log.front(), "InitDialog");
    }
}

TEST_F(LDialogTest, ADialogClosedWhileInitialisingNeverEntersTheLoop)
{
    std::vector<std::string> log;
    ScriptedDialog dialog(&log);
    dialog.closeInInit = true;
    EXPECT_FALSE(dialog.OpenBlankNonResizable(nullptr, 20, 10));
    // The single entry shows that neither the ready event nor CmCancel ran: Close with the cancel
    // id does not go through the cancel command.
    EXPECT_EQ(log, std::vector<std::string>{"InitDialog"});
    EXPECT_EQ(dialog.GetRootView(), nullptr);
}

TEST_F(LDialogTest, NestedModalsKeepTheMainMenuDisabledUntilTheOuterEnds)
{
    PRef<PMenu> menu = PRef<PMenu>::Adopt(new PMenu);
    menu->AddItem("File", 1);
    menu->AddItem("Edit", 2);
    LMainMenu mainMenu(menu.Get());
    // The global points at a local object, so it has to be cleared before this function returns.
    LMainMenu::theMainMenu = &mainMenu;

    LRecordingWindow owner;
    owner.CreateCocoaWindow(400, 300, PWindowStyleTitled, false, nullptr);
    owner.InitCommon(kLCocoaDialogCenterScreen, true);
    Drain();

    std::vector<std::string> log;
    ScriptedDialog outer(&log), inner(&log);
    std::vector<bool> enabled;
    inner.onReady = [&](ScriptedDialog& d) {
        enabled.push_back(menu->IsItemEnabled(0));
        // The count has one entry for each modal dialog running, here the outer and the inner.
        EXPECT_EQ(LMainMenu::uRefCount, 2u);
        // A child of the outer dialog's window while it runs.
        EXPECT_EQ(d.GetCocoaWindow()->GetParentWindow(), outer.GetCocoaWindow());
        d.SendCommand(kCmOk);
    };
    bool innerResult = false;
    outer.onReady = [&](ScriptedDialog& d) {
        enabled.push_back(menu->IsItemEnabled(1));
        innerResult = inner.OpenBlankNonResizable(d.GetRootView(), 10, 10);
        // The reading that matters: the inner run has ended and the count fell from 2 to 1, yet
        // the menu must stay disabled until it reaches 0.
        enabled.push_back(menu->IsItemEnabled(1));
        // The outer run ends with the opposite result from the inner one, so a result leaking from
        // one run to the other would show.
        d.SendCommand(kCmCancel);
    };
    EXPECT_FALSE(outer.OpenBlankNonResizable(owner.GetRootView(), 20, 10));
    EXPECT_TRUE(innerResult);
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(menu->IsItemEnabled(0));
    EXPECT_TRUE(menu->IsItemEnabled(1));
    EXPECT_EQ(LMainMenu::uRefCount, 0u);
    EXPECT_TRUE(owner.GetCocoaWindow()->GetChildWindows().empty());
    LMainMenu::theMainMenu = nullptr;
    owner.DestroyCommon();
}

TEST_F(LDialogTest, SizesInPixelsKeepTheTopLeftCornerAndCountZeroAsOne)
{
    Uninstall();
    Install(2);
    std::vector<std::string> log;
    ScriptedDialog dialog(&log);
    dialog.CreateCocoaWindow(600, 400, PWindowStyleTitled, false, nullptr);
    PWindow* window = dialog.GetCocoaWindow();
    const PRect before = window->GetFrame();
    const int t = LMacWindow::GetTitleBarHeightPixels(dialog.GetRootView());
    dialog.SizeDialogPixelsMac(0, 0, false);
    const PRect after = window->GetFrame();
    // Zero pixels count as one, which is half a point at this scale. The height adds the title
    // bar's t pixels before halving.
    EXPECT_DOUBLE_EQ(after.size.width, 0.5);
    EXPECT_DOUBLE_EQ(after.size.height, (1 + t) / 2.0);
    EXPECT_DOUBLE_EQ(after.origin.x, before.origin.x);
    // Screen coordinates grow upward, so the top edge is origin.y plus the height. To keep it in
    // place while the window shrinks, origin.y has to rise by the height lost.
    EXPECT_DOUBLE_EQ(after.origin.y + after.size.height, before.origin.y + before.size.height);

    dialog.MinimumSizeSet(200, 100);
    // The minimum is converted from pixels to points, 200 / 2 and 100 / 2, with no title bar
    // added.
    EXPECT_DOUBLE_EQ(window->GetMinSize().width, 100);
    EXPECT_DOUBLE_EQ(window->GetMinSize().height, 50);
    dialog.DestroyCommon();
}

TEST_F(LDialogTest, BlankOpenersSizeInCharactersOrInUnitsOfTwoPoints)
{
    Uninstall();
    Install(2);
    std::vector<std::string> log;
    ScriptedDialog dialog(&log);
    int w = 0, h = 0;
    // The size is read during the run because the window is gone afterwards. The callback stays
    // set and serves both opens.
    dialog.onReady = [&](ScriptedDialog& d) {
        d.GetClientSize(w, h);
        d.SendCommand(kCmOk);
    };
    // Integer arguments pick the overload in units of two points: 150 * 2 points * 2 pixels = 600,
    // and 100 * 2 * 2 = 400. The float arguments further down pick the one in characters.
    EXPECT_TRUE(dialog.OpenBlankNonResizable(nullptr, 150, 100));
    EXPECT_EQ(w, 600);
    EXPECT_EQ(h, 400);
    // Character units, of the cell the first run measured.
    const float cw = dialog.GetCharWidthPixels(), ch = dialog.GetCharHeightPixels();
    EXPECT_TRUE(dialog.OpenBlankNonResizable(nullptr, 10.0f, 4.5f));
    EXPECT_EQ(w, int(10 * cw + 0.5f));
    // Adding 0.5 before the cut rounds to the nearest pixel: a cell 17 high would give int(76.5 +
    // 0.5) = 77.
    EXPECT_EQ(h, int(4.5f * ch + 0.5f));
}

namespace {
// The presenter is a plain function without a context argument, so what it saw is kept in a
// global.
struct ShownAlert {
    int kind = 0;
    std::string text, caption, button;
} gShown;
int RecordAlert(const LAlert& alert)
{
    gShown = {alert.GetKind(), alert.GetText(), alert.GetCaption(), alert.GetButtonText(0)};
    return 7; // out of range: the first button
}
} // namespace

TEST_F(LDialogTest, MessageBoxesHandTheirAlertToTheShell)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(200, 100, PWindowStyleTitled, false, nullptr);
    LAlert::SetPresenter(RecordAlert);
    window.PopupBoxError("Disk full");
    EXPECT_EQ(gShown.kind, kLAlertError);
    // No caption was passed, so the default one appears. The next call passes its own.
    EXPECT_EQ(gShown.caption, "Duveziz");
    EXPECT_EQ(gShown.text, "Disk full");
    EXPECT_EQ(gShown.button, "OK");
    window.PopupBoxInfo("Saved", "Export");
    EXPECT_EQ(gShown.kind, kLAlertInformation);
    EXPECT_EQ(gShown.caption, "Export");
    LAlert alert(nullptr, "x", "y");
    // Run counts buttons from 1, while GetButtonText counts from 0.
    EXPECT_EQ(alert.Run(), 1);
    // The presenter is shared by the whole process and would otherwise catch alerts of later
    // tests.
    LAlert::SetPresenter(nullptr);
    window.DestroyCommon();
}

TEST_F(LDialogTest, CentringOnTheParentKeepsTheDialogInsideTheVisibleFrame)
{
    LRecordingWindow parent;
    parent.CreateCocoaWindow(400, 300, PWindowStyleTitled, false, nullptr);
    parent.GetCocoaWindow()->SetFrame(PRectMake(1000, 300, 400, 300), true);
    struct {
        int width;
        double x;
    } cases[] = {
        {300, 1440 - 300}, // would pass the right edge
        {1600, 0},         // wider than the screen: its left edge
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        LRecordingWindow dialog;
        dialog.CreateCocoaWindow(c.width, 200, PWindowStyleTitled, false, nullptr);
        dialog.SetParent(&parent);
        parent.GetCocoaWindow()->SetFrame(PRectMake(1300, 300, 400, 300), true);
        // The parent's centre is at 1300 + 200 = 1500. A dialog 300 wide would start at 1350 and
        // end at 1650, past 1440, so it moves back to 1140. For one 1600 wide, lining up the right
        // edge would give -160, and the left edge at 0 wins.
        dialog.CenterToParent();
        EXPECT_EQ(dialog.GetPlacement(), kLWindowCentredOnParent);
        EXPECT_DOUBLE_EQ(dialog.GetCocoaWindow()->GetFrame().origin.x, c.x);
        dialog.DestroyCommon();
    }
    parent.DestroyCommon();
}
