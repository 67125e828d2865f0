// The parts and staves dialog in the real main window on GTK, driven with
// xdotool: Alt+P opens it beside the window; a new tablature part, a
// rename, a move down and an instrument each change
// the score's page; Ctrl+Z in the main window takes the last back and the
// tree follows; another tab re-points the dialog. Screenshots are kept in
// the build tree (MVPartsDialogGui/<test>/) to be looked at.

#include <gtest/gtest.h>

#include <string>

#include "app/dialogs/MVPartsDialog.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "mac/LMonitorInfo.h"
#include "platform/PView.h"
#include "tests/support/MVMainWindowGui.h"

namespace {

class MVPartsDialogGuiTest : public mvtest::MainWindowGui {
protected:
    MVPartsDialogGuiTest() : MainWindowGui("MVPartsDialogGui") {}
    void ClickControl(MVPartsDialog& d, int id)
    {
        PView* view = d.GetControlHandle(id);
        ASSERT_NE(view, nullptr);
        int x = 0, y = 0, w = 0, h = 0;
        d.GetControlPixels(id, x, y, w, h);
        int sx = 0, sy = 0;
        d._GetControlAbsoluteScreenPositionPixels(view, sx, sy);
        Click(sx + w / 2, sy + h / 2);
    }
    // The page as the view paints it.
    std::string Page(MVEditorView& view, const char* name)
    {
        const std::string path = m_shots + "/" + name + ".page.png";
        Headless(view, path);
        return mvtest::ReadAll(path);
    }
};

TEST_F(MVPartsDialogGuiTest, AltPOpensTheDialogAndItsEditsReachThePageAndTheUndo)
{
    MVScoreWindow* w = Open(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard(), mvtest::Standard()}).Part("Violin", {mvtest::Standard(40)}).Bars(4));
    MVEditorView& view = w->view;
    std::string page = Page(view, "0-start");

    ASSERT_EQ(Xdotool("key alt+p"), 0);
    ASSERT_TRUE(Until([&] { return main->pPartsDialog && main->pPartsDialog->IsWindowVisible(); }));
    MVPartsDialog& d = *main->pPartsDialog;
    Settle();
    // Beside the main window, where the floating windows go.
    {
        LRectangle mainRect;
        main->GetWindowPosition(mainRect.left, mainRect.top);
        int mw = 0, mh = 0, fw = 0, fh = 0;
        main->GetWindowSize(mw, mh);
        mainRect.right = mainRect.left + mw;
        mainRect.bottom = mainRect.top + mh;
        d.GetWindowSize(fw, fh);
        LRectangle screen;
        LMonitorInfo::GetMonitorRect(main->GetRootView(), screen);
        int x = 0, y = 0, ax = 0, ay = 0;
        MainDialog::FloatingWindowPlace(mainRect, fw, fh, main->GetBackingScaleFactor(), screen, 0, false, x, y);
        d.GetWindowPosition(ax, ay);
        EXPECT_NEAR(ax, x, 2);
        EXPECT_NEAR(ay, y, 40);
    }
    EXPECT_EQ(d.GetRowCount(), 5u);
    Shot("1-open");

    // A new tablature part.
    ClickControl(d, MVPartsDialog::kNewPartTablatureId);
    ASSERT_TRUE(Until([&] { return view.pScore->GetPartCount() == 3; }));
    EXPECT_EQ(view.pScore->GetStave(3)->staffType, MVStaffTypeTablature);
    EXPECT_EQ(d.GetRowCount(), 7u);
    Settle();
    std::string next = Page(view, "1-tablature");
    EXPECT_NE(next, page);
    page = next;
    Shot("2-tablature");

    // F2 on the new part's row takes the keyboard to the name field;
    // leaving it gives the main window its keys back.
    d.SelectRow(5);
    ASSERT_TRUE(GiveFocus(d.GetCocoaWindow()));
    d.SetFocus(MVPartsDialog::kTreeId);
    Settle();
    ASSERT_EQ(Xdotool("key F2"), 0);
    ASSERT_TRUE(Until([&] { return d.IsNameFocused(); }));
    d.SetFocus(MVPartsDialog::kTreeId);
    Settle();
    EXPECT_FALSE(main->bKeyHandlingSuspended);
    // The rename itself through the tree's label edit, as one step.
    d.EvTVLabelEditFinish(MVPartsDialog::kTreeId, d.GetRow(5)->item, "Lute");
    EXPECT_STREQ(view.pScore->GetPart(2)->name.GetString(), "Lute");
    EXPECT_STREQ(view.commandStack.GetCurrent()->GetName(), "Set Part Name");
    Settle();
    next = Page(view, "2-renamed");
    EXPECT_NE(next, page);
    page = next;
    Shot("3-renamed");

    // The piano goes down below the violin.
    d.SelectRow(0);
    ClickControl(d, MVPartsDialog::kMoveDownId);
    ASSERT_TRUE(Until([&] { return std::string(view.pScore->GetPart(0)->name.GetString()) == "Violin"; }));
    Settle();
    next = Page(view, "3-moved");
    EXPECT_NE(next, page);
    page = next;
    Shot("4-moved");

    // The violin's stave (now row 1) gets the first family's second
    // program, as the popup's item sends it (the popup's own tracking is
    // covered by the headless test).
    d.SelectRow(1);
    Settle();
    d.Command(MVPartsDialog::kCmProgram + 1, 0);
    ASSERT_TRUE(Until([&] { return view.pScore->GetStave(0)->instrument != 40; }));
    EXPECT_EQ(view.pScore->GetStave(0)->instrument, 1) << int(view.pScore->GetStave(0)->instrument);
    EXPECT_STREQ(view.commandStack.GetCurrent()->GetName(), "Set Instrument");
    Settle();
    Shot("6-instrument");

    // Ctrl+Z in the main window takes the instrument back; the dialog
    // shows it.
    ASSERT_TRUE(GiveFocus(main->GetCocoaWindow()));
    ASSERT_EQ(Xdotool("key ctrl+z"), 0);
    ASSERT_TRUE(Until([&] { return view.pScore->GetStave(0)->instrument == 40; }));
    Settle();
    EXPECT_EQ(d.GetCurrentProgram(), 40);
    EXPECT_EQ(d.GetSelectedRow(), 1);
    Shot("7-undone");

    // Another tab: the dialog shows that score.
    MVScoreWindow* other = Open(mvtest::ScoreBuilder().Part("Flute", {mvtest::Standard()}).Bars(2));
    ASSERT_TRUE(Until([&] { return d.GetEditor() == &other->view; }));
    EXPECT_EQ(d.GetRowCount(), 2u);
    Shot("8-other-tab");
}

} // namespace
