// The parts and staves dialog on the null backend, opened by the main
// window on a fixture score: every action as one undo step that the main
// window's Undo takes back, the name field's typing as one group, the tree
// and its selection following the score, and the page-space guard.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/commands/MVStaveCommands.h"
#include "app/dialogs/MVMidiImportDialog.h"
#include "app/dialogs/MVPartsDialog.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "app/scene/MVFrameNodes.h"
#include "mac/dialogs/LAlert.h"
#include "mac/windows/LKey.h"
#include "mac/controls/LTreeView.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PKeyboard.h"
#include "platform/menus/PMenu.h"
#include "platform/windows/PWindow.h"
#include "tests/support/MVHeadlessMainDialog.h"
#include "tests/support/MVMainDialogFixture.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using Dialog = MVPartsDialog;

// Rows of the every-staff-type fixture: Piano 0 (staves 1, 2), Guitar 3
// (4, 5 linked with 4), Drums 6 (7), Melody 8 (9).
enum : uint32_t { kPiano = 0, kPiano1, kPiano2, kGuitar, kGuitarStd, kGuitarTab, kDrums, kDrumStave, kMelody, kNumbered };

// Works the dialog through its commands, field notifications and key events, and compares the
// score, the undo stack and the tree. Alerts are answered from a script, so a refused action does
// not wait for a user.
class MVPartsDialogTest : public mvtest::HeadlessMainDialog<MainDialog> {
protected:
    MVPartsDialogTest() : HeadlessMainDialog("MVPartsDialogTest.") {}
    void SetUp() override
    {
        HeadlessMainDialog::SetUp();
        // The script is shared by the tests of the process, so one left by an earlier test is
        // replaced before the presenter can read it.
        mvtest::Alerts() = mvtest::AlertScript();
        LAlert::SetPresenter(mvtest::AnswerScriptedAlert);
        MVCallLog::pLog = &log;
    }
    void TearDown() override
    {
        // The log is a member of the fixture and the pointer to it is global, so it is cleared
        // while the fixture still exists.
        MVCallLog::pLog = nullptr;
        LAlert::SetPresenter(nullptr);
        HeadlessMainDialog::TearDown();
    }
    // Opens the score in a new tab and the dialog on it.
    Dialog& Open(std::unique_ptr<MVScore> score)
    {
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        main->SetFocusedScore(w);
        view = &w->view;
        // The new window's own score makes way for the given one, which the view owns from here
        // on.
        delete view->pScore;
        view->pScore = score.release();
        view->pScore->CommitChange();
        view->UpdateScene();
        // CmParts would close a dialog that is already open, so that one is moved to the new view
        // instead.
        if (main->bPartsDialogClosed)
            main->CmParts();
        else
            main->pPartsDialog->SetEditor(view);
        main->pPartsDialog->UpdateFromScore(true);
        return *main->pPartsDialog;
    }
    Dialog& OpenEvery() { return Open(mvtest::MakeEveryStaffTypeScore(2)); }
    Dialog& OpenSolo() { return Open(mvtest::ScoreBuilder().Part("Solo", {mvtest::Standard()}).Bars(2).Build()); }
    MVScore& Score() { return *view->pScore; }
    // Counts the commands in effect: the index of the last one plus one. An undo lowers it
    // although the command is kept for redo.
    int Steps() const { return view->commandStack.currentIndex + 1; }
    // The name of the last command in effect, or an empty string when everything is undone.
    std::string Label() const
    {
        const MVCommand* current = view->commandStack.GetCurrent();
        return current ? current->GetName() : "";
    }
    // A row past the end gives an empty string, so a wrong row count shows up as a failed
    // comparison and not as a crash.
    std::string TreeText(Dialog& d, uint32_t row)
    {
        char text[260];
        const Dialog::Row* r = d.GetRow(row);
        return r ? d.TVGetText(Dialog::kTreeId, r->item, text) : "";
    }
    std::vector<std::string> Tree(Dialog& d)
    {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < d.GetRowCount(); ++i)
            out.push_back(TreeText(d, i));
        return out;
    }
    // The address of the selected row's part or stave, used for identity alone: it tells whether
    // the same object is still selected after its row has moved. Null without a selection.
    const void* Selected(Dialog& d)
    {
        const int row = d.GetSelectedRow();
        return row >= 0 ? d.GetRow(uint32_t(row))->object : nullptr;
    }
    // The field editor takes the name field in the dialog's key window.
    void FocusName(Dialog& d)
    {
        // The window has to be key before the field takes the focus, as the field editor belongs
        // to the key window.
        d.GetCocoaWindow()->MakeKeyAndOrderFront();
        d.SetFocus(Dialog::kNameId);
    }
    // Sends one change notification per character with the text grown by one: "RH" arrives as "R",
    // then "RH". The field must have the focus for this to count as typing.
    void Type(Dialog& d, const std::string& text)
    {
        for (size_t n = 1; n <= text.size(); ++n) {
            d.SetText(Dialog::kNameId, text.substr(0, n).c_str());
            d.Command(Dialog::kCmNameChanged, 0);
        }
    }
    // Keys as the toolkit delivers them: down and up through the event
    // road of the dialog's window, key equivalents first.
    void Press(Dialog& d, unsigned code, const char* characters)
    {
        for (PEventType type : {PEventType::KeyDown, PEventType::KeyUp}) {
            // Adopt takes over the reference the new event starts with, so the event is freed at
            // the end of the turn. No modifiers are set.
            PRef<PKeyEvent> event = PRef<PKeyEvent>::Adopt(
                new PKeyEvent(type, d.GetCocoaWindow(), code, 0, characters, characters, false));
            PApplicationEventTarget()->DispatchEvent(event.Get());
        }
    }
    // What the field shows, which the tests compare with the name in the score.
    std::string NameText(Dialog& d)
    {
        char text[260] = {};
        d.GetText(Dialog::kNameId, text, sizeof text);
        return text;
    }
    MVEditorView* view = nullptr;
    // Receives the call log while a test runs; SetUp and TearDown connect and disconnect it.
    LStringListTemplate<char> log;
};

// --- Actions and their undo -------------------------------------------------

TEST_F(MVPartsDialogTest, EachActionIsOneStepThatTheMainWindowUndoes)
{
    // A null label stands for an action that must leave both the undo stack and the score as they
    // were.
    struct Case {
        const char* what;
        bool solo;
        int row; // -1: no selection
        std::function<void(Dialog&)> act;
        const char* label; // null: nothing happens
    };
    // Both helpers build the action for a table row and capture by value, because the functions
    // run long after the arguments are gone.
    const auto command = [](int id) { return [id](Dialog& d) { d.Command(id, 0); }; };
    // Selecting a list entry does not notify the dialog, so the matching command is sent after it,
    // as a user's choice would do.
    const auto pick = [](int list, int index, int id) {
        return [=](Dialog& d) {
            d.PDLSetCurSel(list, index);
            d.Command(id, 0);
        };
    };
    // The null labels mark the limits: no new stave without a selection, no linked stave for
    // percussion, numbered or part rows, no move past either end, and neither the only part nor
    // the only stave may go. Key entry 0 is the key the solo score already has, so choosing it
    // makes no command. Instruments are passed as kCmProgram plus the program number.
    const Case cases[] = {
        {"new standard part", false, -1, command(Dialog::kNewPartStandardId), "Append Part"},
        {"new tablature part", false, -1, command(Dialog::kNewPartTablatureId), "Append Part"},
        {"new percussion part", false, -1, command(Dialog::kNewPartPercussionId), "Append Part"},
        {"new stave before a stave", false, kPiano2, command(Dialog::kNewStaveStandardId), "Insert Stave"},
        {"new stave at the end of a part", false, kPiano, command(Dialog::kNewStaveTablatureId), "Insert Stave"},
        {"new stave without selection", false, -1, command(Dialog::kNewStaveStandardId), nullptr},
        {"linked standard", false, kPiano1, command(Dialog::kLinkedStandardId), "Insert linked stave"},
        {"linked tablature", false, kGuitarStd, command(Dialog::kLinkedTablatureId), "Insert linked stave"},
        {"linked on percussion", false, kDrumStave, command(Dialog::kLinkedStandardId), nullptr},
        {"linked on numbered", false, kNumbered, command(Dialog::kLinkedTablatureId), nullptr},
        {"linked on a part row", false, kPiano, command(Dialog::kLinkedStandardId), nullptr},
        {"first part up", false, kPiano, command(Dialog::kMoveUpId), nullptr},
        {"last part down", false, kMelody, command(Dialog::kMoveDownId), nullptr},
        {"first stave up", false, kPiano1, command(Dialog::kMoveUpId), nullptr},
        {"last stave down", false, kPiano2, command(Dialog::kMoveDownId), nullptr},
        {"part down", false, kPiano, command(Dialog::kMoveDownId), "Move Part"},
        {"stave up", false, kGuitarTab, command(Dialog::kMoveUpId), "Move Stave"},
        {"delete the only part", true, 0, command(Dialog::kDeleteId), nullptr},
        {"delete the only stave", true, 1, command(Dialog::kDeleteId), nullptr},
        {"delete a part", false, kDrums, command(Dialog::kDeleteId), "Delete Part"},
        {"delete a stave", false, kPiano1, command(Dialog::kDeleteId), "Delete Stave"},
        {"forward delete", false, kPiano2, [](Dialog& d) { d.EvKeyDown(LKey(LKeyValueOfCode(kLKeyCodeForwardDelete))); },
         "Delete Stave"},
        {"staff type", false, kPiano1, pick(Dialog::kStaffTypeId, 1, Dialog::kCmStaffType), "Set stave type and lines"},
        {"clef", false, kPiano1, pick(Dialog::kClefId, 2, Dialog::kCmChangeClef), "Set Clef"},
        {"key", true, 1, pick(Dialog::kKeyId, 2, Dialog::kCmChangeKey), "Set Key Signature"},
        {"key unchanged gives no command", true, 1, pick(Dialog::kKeyId, 0, Dialog::kCmChangeKey), nullptr},
        {"playback", false, kPiano1,
         [](Dialog& d) {
             // Like a click: the check mark changes first, then the command with the control's own
             // id reports it.
             d.SetCheck(Dialog::kPlaybackId, false);
             d.Command(Dialog::kPlaybackId, 0);
         },
         "Set Staff Playback"},
        {"instrument on a stave", false, kPiano2, command(Dialog::kCmProgram + 40), "Set Instrument"},
        {"instrument on a part", false, kPiano, command(Dialog::kCmProgram + 73), "Set Part Instrument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new score in a new tab for every case, so no case sees the edits or the undo stack of
        // another.
        Dialog& d = c.solo ? OpenSolo() : OpenEvery();
        if (c.row >= 0)
            d.SelectRow(uint32_t(c.row));
        // One id table serves all the dumps of a case, and its map is printed if the undo leaves a
        // difference.
        mvtest::ObjectIds ids;
        const std::string before = mvtest::DumpScore(Score(), ids);
        const int steps = Steps();
        c.act(d);
        if (!c.label) {
            EXPECT_EQ(Steps(), steps);
            EXPECT_EQ(mvtest::DumpScore(Score(), ids), before);
            // The tab is closed on this path too, or the refused cases would pile up windows.
            main->CloseScoreWindow(main->pFocusedScoreWindow);
            continue;
        }
        ASSERT_EQ(Steps(), steps + 1);
        EXPECT_EQ(Label(), c.label);
        // Guards the check after the undo: a command that changed nothing would pass that one
        // without proving anything.
        EXPECT_NE(mvtest::DumpScore(Score(), ids), before);
        main->CmUndo();
        EXPECT_EQ(Steps(), steps);
        EXPECT_EQ(mvtest::DumpScore(Score(), ids), before) << ids.Map();
        main->CloseScoreWindow(main->pFocusedScoreWindow);
    }
}

// Goes on from one edit to the next without an undo, so the row numbers further down include the
// stave inserted first.
TEST_F(MVPartsDialogTest, ActionsChangeWhatTheySayAndTheTreeFollows)
{
    Dialog& d = OpenEvery();
    d.SelectRow(kPiano2);
    d.Command(Dialog::kNewStavePercussionId, 0);
    // Before the selected stave, in its part; the tree shows it there.
    ASSERT_EQ(Score().GetPart(0)->staveCount, 3u);
    // The selected stave was number 1 of its part. The new one takes that place and pushes it to
    // 2, so the tree has it in row 2 and grows from 10 rows to 11.
    EXPECT_EQ(Score().GetPart(0)->staves[1]->staffType, MVStaffTypePercussion);
    EXPECT_EQ(d.GetRowCount(), 11u);
    EXPECT_EQ(TreeText(d, 2), "(unnamed staff)");

    d.SelectRow(kPiano);
    d.Command(Dialog::kCmProgram + 73, 0);
    // An instrument chosen on a part becomes a group with one command for each stave, three after
    // the insertion, and the group counts as a single undo step.
    const MVGroupCommand* group = dynamic_cast<const MVGroupCommand*>(view->commandStack.GetCurrent());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Score().GetPart(0)->staves[i]->instrument, 73);
    EXPECT_EQ(d.GetCurrentProgram(), 73);

    // The stave inserted into the part above has moved the guitar down by one, from row 4 to row
    // 5.
    d.SelectRow(kGuitarStd + 1);
    d.Command(Dialog::kLinkedTablatureId, 0);
    MVStave* guitar = Score().GetPart(1)->staves[0];
    EXPECT_EQ(Score().GetPart(1)->staveCount, 3u);
    // A stave lists its partners and not itself, so two links stand for three linked staves.
    EXPECT_EQ(guitar->linkedStaves.GetCount(), 2u);
    EXPECT_EQ(TreeText(d, kGuitarStd + 2), "(unnamed linked staff)");
    // The tree item carries its row number as user data, which has to be renumbered when rows are
    // inserted above it.
    EXPECT_EQ(d.TVGetUserData(Dialog::kTreeId, d.GetRow(kGuitarStd + 1)->item), kGuitarStd + 1);
}

// A part or a stave added to a score in D major that turns to B flat major
// carries those keys, drawn in the editor; the main window's Undo takes
// them out again.
TEST_F(MVPartsDialogTest, NewPartsAndStavesCarryTheKeysOfTheScore)
{
    // Key 2 from bar 0 and key 9 from bar 2, which gives 2, 2, 9, 9 over the four bars.
    Dialog& d = Open(mvtest::ScoreBuilder().Part("Solo", {mvtest::Standard()}).Bars(4).Key(0, 2).Key(2, 9).Build());
    // Reads the key from the stave's cell in each bar, as a new stave has to carry it in all its
    // bars and not just where the key changes.
    const auto keys = [&](uint32_t stave) {
        std::vector<int> out;
        for (uint32_t b = 0; b < Score().barCount; ++b)
            out.push_back(Score().GetCell(b, stave)->key);
        return out;
    };
    const std::vector<int> concert = {2, 2, 9, 9};
    d.Command(Dialog::kNewPartStandardId, 0);
    ASSERT_EQ(Score().staveCount, 2u);
    EXPECT_EQ(keys(1), concert);
    // Bars 0 and 2 are where a key begins. A node found under this editor's root shows that the
    // signature was drawn and not merely stored.
    for (uint32_t bar : {0u, 2u})
        EXPECT_NE(Score().GetCell(bar, 1)->keyLink.Find(view->pRootNode), nullptr) << bar;
    // Row 1 is the solo stave and the new one goes in before it, so stave 0 is now the new stave
    // and stave 1 the old.
    d.SelectRow(1);
    d.Command(Dialog::kNewStaveStandardId, 0);
    ASSERT_EQ(Score().staveCount, 3u);
    EXPECT_EQ(keys(0), concert);
    EXPECT_EQ(keys(1), concert);
    // Two undos for two steps: the stave goes first, then the part.
    main->CmUndo();
    main->CmUndo();
    ASSERT_EQ(Score().staveCount, 1u);
    EXPECT_EQ(keys(0), concert);
    // The added staves had a cell in every bar, and the undo has to take out all of them.
    for (uint32_t b = 0; b < Score().barCount; ++b)
        EXPECT_EQ(Score().bars[b]->cellCount, 1u);
}

// The same limits as for the commands, seen on the buttons. Up and down depend on the place among
// the parts, or among the staves of the part: row 2 is the last piano stave and can go up but not
// down.
TEST_F(MVPartsDialogTest, ButtonsFollowTheSelection)
{
    Dialog& d = OpenEvery();
    struct Case {
        uint32_t row;
        bool up, down, remove, linked, clef, instrument;
    } cases[] = {
        {kPiano, false, true, true, false, false, true},    {kPiano1, false, true, true, true, true, true},
        {kPiano2, true, false, true, true, true, true},     {kGuitarTab, true, false, true, true, false, true},
        {kDrumStave, false, false, false, false, false, false}, {kMelody, true, false, true, false, false, true},
        {kNumbered, false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        d.SelectRow(c.row);
        // The button states are worked out in this call, so it has to follow the selection before
        // they are read.
        d.EnableControls();
        EXPECT_EQ(d.IsControlEnabled(Dialog::kMoveUpId), c.up);
        EXPECT_EQ(d.IsControlEnabled(Dialog::kMoveDownId), c.down);
        EXPECT_EQ(d.IsControlEnabled(Dialog::kDeleteId), c.remove);
        EXPECT_EQ(d.IsControlEnabled(Dialog::kLinkedStandardId), c.linked);
        EXPECT_EQ(d.IsControlEnabled(Dialog::kClefId), c.clef);
        EXPECT_EQ(d.IsControlEnabled(Dialog::kInstrumentButtonId), c.instrument);
        // A new part needs no particular row and stays possible for all of them.
        EXPECT_TRUE(d.IsControlEnabled(Dialog::kNewPartStandardId));
    }
    main->CloseScoreWindow(main->pFocusedScoreWindow);
    // With a single part left there is nothing that may be deleted, even though a part row is
    // selected.
    Dialog& solo = OpenSolo();
    solo.SelectRow(0);
    solo.EnableControls();
    EXPECT_FALSE(solo.IsControlEnabled(Dialog::kDeleteId));
}

// --- Names --------------------------------------------------------------------

TEST_F(MVPartsDialogTest, TypingANameIsOneGroupClosedWhenTheFieldIsLeft)
{
    Dialog& d = OpenEvery();
    d.SelectRow(kPiano);
    FocusName(d);
    ASSERT_TRUE(d.IsNameFocused());
    // Sent by hand in place of the field's own notice. While the name has the focus the main
    // window must not take the letters as its shortcuts.
    d.Command(Dialog::kCmNameFocusSet, 0);
    EXPECT_TRUE(main->bKeyHandlingSuspended);
    const int steps = Steps();
    const std::string before = mvtest::DumpScore(Score());
    // The node's address serves as a mark: a rebuilt tree would have another node in this row.
    const PTreeNode* item = d.GetRow(kPiano)->item;
    Type(d, "Flute\\Fl.");
    // The tree was not rebuilt under the typing.
    EXPECT_EQ(d.GetRow(kPiano)->item, item);
    // Even a forced update must leave the tree's nodes alone while a name is being typed; the text
    // of the row still follows.
    d.UpdateFromScore(true);
    EXPECT_EQ(d.GetRow(kPiano)->item, item);
    EXPECT_EQ(TreeText(d, kPiano), "Flute\\Fl.");
    // The backslash divides the field's text into the full name and the short name.
    EXPECT_STREQ(Score().GetPart(0)->name.GetString(), "Flute");
    EXPECT_STREQ(Score().GetPart(0)->shortName.GetString(), "Fl.");
    // Leaving the field closes the group. The nine characters of "Flute\Fl." then count as one
    // step, and one undo brings back "Piano".
    d.Command(Dialog::kCmNameFocusLost, 0);
    EXPECT_FALSE(main->bKeyHandlingSuspended);
    EXPECT_EQ(view->commandStack.groupDepth, 0u);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Label(), "Change part/stave name");
    main->CmUndo();
    EXPECT_EQ(mvtest::DumpScore(Score()), before);
    EXPECT_EQ(TreeText(d, kPiano), "Piano");

    // A stave's name the same way; emptied, the tree shows the placeholder.
    d.SelectRow(kPiano1);
    FocusName(d);
    Type(d, "RH");
    EXPECT_STREQ(Score().GetStave(0)->name.GetString(), "RH");
    // Type sends nothing for an empty text, so the emptied field is reported by hand.
    d.SetText(Dialog::kNameId, "");
    d.Command(Dialog::kCmNameChanged, 0);
    EXPECT_EQ(TreeText(d, kPiano1), "(unnamed staff)");
    d.Command(Dialog::kCmNameFocusLost, 0);
    // The undo above went back to the starting count, so this second group is again one step more.
    EXPECT_EQ(Steps(), steps + 1);
    main->CmUndo();
    EXPECT_EQ(mvtest::DumpScore(Score()), before);
}

// Unlike Type, this sends key events through the application, so it covers the way from the
// keyboard through the field to the score.
TEST_F(MVPartsDialogTest, KeysTypedAfterF2OrAFocusReachTheNameField)
{
    Dialog& d = OpenEvery();
    d.SelectRow(kPiano);
    const int steps = Steps();
    const std::string before = mvtest::DumpScore(Score());
    // F2 on the tree takes the keyboard to the field; the letters typed then
    // are the part's name.
    d.GetCocoaWindow()->MakeKeyAndOrderFront();
    d.SetFocus(Dialog::kTreeId);
    Press(d, 120, "\xEF\x9C\x85");
    ASSERT_TRUE(d.IsNameFocused());
    Press(d, 7, "x");
    Press(d, 16, "y");
    // The last two characters are compared, so the check holds whether the letters replace the old
    // name or are added to it.
    EXPECT_EQ(NameText(d).substr(NameText(d).size() - 2), "xy") << NameText(d);
    const std::string name = Score().GetPart(0)->name.GetString();
    EXPECT_EQ(name.substr(name.size() - 2), "xy") << name;
    EXPECT_TRUE(main->bKeyHandlingSuspended);
    // Moving the focus is enough: the notice that ends the typing comes from the field itself
    // here, not from the test.
    d.SetFocus(Dialog::kTreeId);
    EXPECT_FALSE(main->bKeyHandlingSuspended);
    EXPECT_EQ(Steps(), steps + 1);
    main->CmUndo();
    EXPECT_EQ(mvtest::DumpScore(Score()), before);

    // A stave's field focused directly takes them the same way.
    d.SelectRow(kPiano1);
    FocusName(d);
    Press(d, 15, "R");
    Press(d, 4, "H");
    // This stave has no name, so the two letters are the whole text.
    EXPECT_EQ(NameText(d), "RH");
    EXPECT_STREQ(Score().GetStave(0)->name.GetString(), "RH");
}

TEST_F(MVPartsDialogTest, EveryWayOutOfTheFieldEndsTheTyping)
{
    // Closing the dialog, undo in the dialog, and a change of tab while
    // typing: the group is closed and keys reach the main window again.
    const std::function<void(Dialog&)> ways[] = {
        [this](Dialog&) { main->CmParts(); },
        [](Dialog& d) { d.EvKeyDown(LKey('Z' | kLKeyCommand)); },
        [this](Dialog&) {
            // Only the focus moves to another tab; the score being typed into stays open behind
            // it.
            MVScoreWindow* w = main->NewScoreWindow();
            MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
            main->SetFocusedScore(w);
        },
    };
    for (const auto& way : ways) {
        Dialog& d = OpenEvery();
        // The group to be checked is in the editor that was typed into, which is no longer the
        // focused one after a change of tab.
        MVEditorView* typed = view;
        d.SelectRow(kGuitar);
        FocusName(d);
        d.Command(Dialog::kCmNameFocusSet, 0);
        Type(d, "Lute");
        ASSERT_TRUE(d.IsNaming());
        way(d);
        EXPECT_EQ(typed->commandStack.groupDepth, 0u);
        EXPECT_FALSE(main->bKeyHandlingSuspended);
        // A later edit is a step of its own.
        const int steps = typed->commandStack.currentIndex;
        // Had the group stayed open, this command would have gone into it and the index would not
        // have moved.
        typed->DoCommand(new MVSetStaveNameCommand(typed->pScore, typed->pScore->GetStave(0), "x"));
        EXPECT_EQ(typed->commandStack.currentIndex, steps + 1);
        EXPECT_STREQ(typed->commandStack.GetCurrent()->GetName(), "Set Stave Name");
        // Closes all the tabs, the extra one of the third way included, so the next round starts
        // with a single score.
        while (main->pFocusedScoreWindow)
            main->CloseScoreWindow(main->pFocusedScoreWindow);
    }
    // Focus gained and lost without typing clears the flag too.
    Dialog& d = OpenEvery();
    d.Command(Dialog::kCmNameFocusSet, 0);
    EXPECT_TRUE(main->bKeyHandlingSuspended);
    d.Command(Dialog::kCmNameFocusLost, 0);
    EXPECT_FALSE(main->bKeyHandlingSuspended);
}

TEST_F(MVPartsDialogTest, NothingElseJoinsTheNameGroup)
{
    Dialog& d = OpenEvery();
    d.SelectRow(kPiano);
    FocusName(d);
    // Text the dialog itself puts into the focused field is no typing.
    d.EvTVLabelEditFinish(Dialog::kTreeId, d.GetRow(kGuitar)->item, "Lute");
    EXPECT_FALSE(d.IsNaming());
    EXPECT_EQ(Label(), "Set Part Name");
    // A button while typing: the typing is one step, the move another.
    d.SelectRow(kPiano);
    FocusName(d);
    Type(d, "Organ");
    ASSERT_TRUE(d.IsNaming());
    EXPECT_TRUE(main->bKeyHandlingSuspended);
    // Taken while the group is still open, with the typing already counted. If it is 2, the typing
    // is entry 1 and the move becomes entry 2, which is why steps - 1 is looked up below.
    const int steps = Steps();
    // The button does not take the focus away by itself here, so the command has to close the
    // group before it runs.
    d.Command(Dialog::kMoveDownId, 0);
    EXPECT_FALSE(d.IsNaming());
    EXPECT_EQ(view->commandStack.groupDepth, 0u);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Label(), "Move Part");
    EXPECT_STREQ(view->commandStack.GetEntry(uint32_t(steps - 1))->GetName(), "Change part/stave name");
}

TEST_F(MVPartsDialogTest, PlaceholdersAndLabelEditing)
{
    auto score = mvtest::ScoreBuilder().Part("   ", {mvtest::Standard()}).Part("Bass", {mvtest::Standard()}).Bars(1).Build();
    // Set before the score is opened, so the first tree already shows them.
    score->GetPart(0)->shortName = "Ab.";
    score->GetPart(1)->shortName = "B.";
    Dialog& d = Open(std::move(score));
    // A name of nothing but blanks counts as unnamed in the tree, even with a short name, while
    // the name field further down shows the stored text unaltered.
    EXPECT_EQ(Tree(d), (std::vector<std::string>{"(unnamed part)", "(unnamed staff)", "Bass\\B.", "(unnamed staff)"}));
    d.SelectRow(0);
    char prompt[64] = {};
    EXPECT_STREQ(d.GetText(Dialog::kNameId, prompt, sizeof prompt), "   \\Ab.");

    // In the tree: a stave and a part renamed, each its own step.
    const int steps = Steps();
    d.EvTVLabelEditFinish(Dialog::kTreeId, d.GetRow(1)->item, "Top");
    EXPECT_STREQ(Score().GetStave(0)->name.GetString(), "Top");
    EXPECT_EQ(Label(), "Set Stave Name");
    // Text typed in the tree is split at the backslash just like the text of the name field, and
    // sets both names in one step.
    d.EvTVLabelEditFinish(Dialog::kTreeId, d.GetRow(2)->item, "Cello\\Vc.");
    EXPECT_STREQ(Score().GetPart(1)->name.GetString(), "Cello");
    EXPECT_STREQ(Score().GetPart(1)->shortName.GetString(), "Vc.");
    EXPECT_EQ(Steps(), steps + 2);
    EXPECT_EQ(TreeText(d, 2), "Cello\\Vc.");
    // A finished edit without an item belongs to no row and is ignored.
    d.EvTVLabelEditFinish(Dialog::kTreeId, nullptr, "x");
    EXPECT_EQ(Steps(), steps + 2);
}

// A click on the label of an unnamed row opens the in-place editor on its
// placeholder; leaving it as it was must not make the placeholder a name.
TEST_F(MVPartsDialogTest, AnUntouchedPlaceholderLabelNamesNothing)
{
    // Four rows: a part with a blank name, its stave, a part with an empty name, its stave. Each
    // has a placeholder in the tree.
    auto score = mvtest::ScoreBuilder().Part("   ", {mvtest::Standard()}).Part("", {mvtest::Standard()}).Bars(1).Build();
    score->GetPart(0)->shortName = "Ab.";
    Dialog& d = Open(std::move(score));
    const int steps = Steps();
    for (uint32_t row : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(row);
        const std::string placeholder = TreeText(d, row);
        d.SelectRow(row);
        // Hands back the very text the label had when the editing began.
        d.EvTVLabelEditFinish(Dialog::kTreeId, d.GetRow(row)->item, placeholder.c_str());
        EXPECT_EQ(TreeText(d, row), placeholder);
    }
    EXPECT_STREQ(Score().GetPart(0)->name.GetString(), "   ");
    // Writing the placeholder as a name would have replaced the short name too, as the label's
    // text has no backslash part.
    EXPECT_STREQ(Score().GetPart(0)->shortName.GetString(), "Ab.");
    EXPECT_STREQ(Score().GetPart(1)->name.GetString(), "");
    EXPECT_STREQ(Score().GetStave(0)->name.GetString(), "");
    EXPECT_STREQ(Score().GetStave(1)->name.GetString(), "");
    EXPECT_EQ(Steps(), steps);

    // A name typed over the placeholder still takes.
    d.EvTVLabelEditFinish(Dialog::kTreeId, d.GetRow(2)->item, "Harp");
    EXPECT_STREQ(Score().GetPart(1)->name.GetString(), "Harp");
    EXPECT_EQ(Steps(), steps + 1);
}

// Escape in the tree's label editor takes the edit back: the dialog stays
// open and nothing is renamed.
TEST_F(MVPartsDialogTest, EscapeInALabelEditRenamesNothing)
{
    Dialog& d = OpenEvery();
    d.GetCocoaWindow()->MakeKeyAndOrderFront();
    const int steps = Steps();
    d.SelectRow(kGuitar);
    // The label editor is reached through the tree's own control, as the test needs its manager to
    // begin the edit and its field to see the edit end.
    auto* tree = d.ScrollableControlGetImplById<LCocoaTreeViewImpl>(Dialog::kTreeId);
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->GetManager()->BeginLabelEdit(int(kGuitar)));
    LCocoaTreeViewLabelField* field = tree->GetManager()->GetLabelField();
    // The characters of the event carry the letters; the key code is the same for all of them.
    for (const char* key : {"B", "a", "n", "j", "o"})
        Press(d, 0, key);
    // The same key closes the dialog when no label is being edited, so the label editor has to get
    // it first and keep it.
    Press(d, kLKeyCodeEscape, "\x1b");
    Drain();
    EXPECT_FALSE(field->IsBeingEdited());
    EXPECT_STREQ(Score().GetPart(1)->name.GetString(), "Guitar");
    EXPECT_EQ(TreeText(d, kGuitar), "Guitar");
    EXPECT_EQ(Steps(), steps);
    EXPECT_FALSE(main->bPartsDialogClosed);
    EXPECT_TRUE(d.IsWindowValid());
}

// --- Selection after undo ----------------------------------------------------

TEST_F(MVPartsDialogTest, UndoFromTheMainWindowKeepsTheSelection)
{
    Dialog& d = OpenEvery();
    // The same object, wherever it went.
    d.SelectRow(kGuitar);
    const void* guitar = Selected(d);
    // Runs through the editor and not the dialog, like an edit made in the main window. Stave 1 is
    // row 2, above the guitar, so the guitar's row goes from 3 to 2.
    view->DoCommand(MVDeleteStaveExecution(&Score(), Score().GetStave(1)));
    EXPECT_EQ(Selected(d), guitar);
    EXPECT_EQ(d.GetSelectedRow(), int(kGuitar) - 1);
    main->CmUndo();
    EXPECT_EQ(Selected(d), guitar);
    EXPECT_EQ(d.GetSelectedRow(), int(kGuitar));

    // Gone: the row at the same index.
    d.SelectRow(kPiano);
    // On a part row the new stave goes to the end of the part, which is row 3, just after the two
    // piano staves.
    d.Command(Dialog::kNewStaveStandardId, 0);
    d.SelectRow(kPiano2 + 1);
    // The selected stave is gone with the undo. Row 3 is the guitar part again and takes the
    // selection.
    main->CmUndo();
    EXPECT_EQ(d.GetSelectedRow(), int(kGuitar));
    EXPECT_EQ(Selected(d), guitar);

    // Past the end: the last row.
    d.Command(Dialog::kNewPartPercussionId, 0);
    // A new part brings two rows, its own and that of its stave, so 10 rows become 12.
    ASSERT_EQ(d.GetRowCount(), 12u);
    d.SelectRow(11);
    main->CmUndo();
    EXPECT_EQ(d.GetRowCount(), 10u);
    // Row 11 no longer exists, so the selection falls back to the last of the 10 rows.
    EXPECT_EQ(d.GetSelectedRow(), 9);

    // Redo from the dialog's own keys.
    d.EvKeyDown(LKey('Z' | kLKeyCommand | kLKeyShift));
    EXPECT_EQ(d.GetRowCount(), 12u);
}

TEST_F(MVPartsDialogTest, AStaleSelectionReachesNoFreedObject)
{
    Dialog& d = OpenEvery();
    d.SelectRow(kDrums);
    // The part goes without the dialog being told (the command is run
    // past the editor's notification) and its command is dropped.
    MVCommand* remove = MVDeletePartExecution(&Score(), Score().GetPart(2));
    // The dialog's rows still refer to the removed part from here until the update at the end of
    // the test.
    remove->Execute();
    delete remove;
    // The row's object must be looked for in the score and not read, as it may not exist any more.
    // Not found means no selection.
    EXPECT_EQ(d.GetSelectedRow(), -1);
    const int steps = Steps();
    // Each of these works on the selected row, so with a stale one they all have to do nothing.
    for (int id : {int(Dialog::kDeleteId), int(Dialog::kMoveUpId), int(Dialog::kNewStaveStandardId),
                   int(Dialog::kCmProgram + 5)})
        d.Command(id, 0);
    EXPECT_EQ(Steps(), steps);
    d.UpdateFromScore(true);
    // The drum part took two rows with it, its own and its stave's.
    EXPECT_EQ(d.GetRowCount(), 8u);
}

// --- Page space ----------------------------------------------------------------

TEST_F(MVPartsDialogTest, PageSpaceArithmetic)
{
    // One stave: the distance is the score's 3 stave heights; two: the
    // first system's spacing above the last stave (2 by default).
    struct Case {
        unsigned staves;
        float slack; // page height - margin - needed
        bool fits;
    } cases[] = {{1, 0.5f, true}, {1, 0.0f, true}, {1, -0.5f, false}, {2, 0.5f, true}, {2, -0.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.staves);
        SCOPED_TRACE(c.slack);
        std::vector<mvtest::StaveSpec> staves(c.staves, mvtest::Standard());
        Open(mvtest::ScoreBuilder().Part("P", staves).Bars(1).Build());
        MVScore& score = Score();
        // The sums below use 8 and 20 as plain numbers; these checks stop the test if the score's
        // defaults are different.
        ASSERT_FLOAT_EQ(score.staveHeight, 8.0f);
        ASSERT_FLOAT_EQ(score.bottomMargin, 20.0f);
        // A page or system may be drawn in several editors, so its node is looked up under this
        // editor's root.
        auto* page = static_cast<MVPageNode*>(score.pages[0]->link.Find(view->pRootNode)->GetNode());
        auto* system = score.systems[0]->link.Find(view->pRootNode)->GetNode();
        const LBoundingBox2T<float> rect = system->GetBoundingRect();
        const float top = system->GetPositionY() - page->GetPositionY();
        const float distance = c.staves == 1 ? 3.0f : 2.0f;
        // The lower edge of the system, the distance to the new stave and the new stave itself,
        // which is the + 1. With one stave that adds (3 + 1) * 8 = 32, with two (2 + 1) * 8 = 24.
        const float needed = top + (rect.bottom - rect.top) + (distance + 1) * 8.0f;
        // The page ends exactly where the new stave would for a slack of 0, which still fits; half
        // a unit less does not.
        page->SetPageSize(score.pageWidth, 20.0f + needed + c.slack);
        EXPECT_EQ(view->IsPageSpaceEnoughForNewStave(), c.fits);
        main->CloseScoreWindow(main->pFocusedScoreWindow);
    }
}

TEST_F(MVPartsDialogTest, AFullPageShowsTheAlertAndAddsNothing)
{
    for (int answer : {1, 2}) {
        SCOPED_TRACE(answer);
        Dialog& d = OpenEvery();
        auto* page = static_cast<MVPageNode*>(Score().pages[0]->link.Find(view->pRootNode)->GetNode());
        // Shrinks the page's node in the scene and leaves the score's settings alone, so the dumps
        // are not affected.
        page->SetPageSize(Score().pageWidth, 40.0f);
        d.SelectRow(kPiano1);
        const std::string before = mvtest::DumpScore(Score());
        const int steps = Steps();
        mvtest::Alerts() = mvtest::AlertScript();
        // One answer for each of the three commands below, all of which need room for another
        // stave.
        mvtest::Alerts().answers = {answer, answer, answer};
        d.Command(Dialog::kNewStaveStandardId, 0);
        d.Command(Dialog::kNewPartTablatureId, 0);
        d.Command(Dialog::kLinkedStandardId, 0);
        // Every command has to ask for itself; a list shorter than this would make the reads below
        // invalid.
        ASSERT_EQ(mvtest::Alerts().shown.size(), 3u);
        const mvtest::ShownAlert& shown = mvtest::Alerts().shown[0];
        EXPECT_EQ(shown.caption, "Not enough page space");
        EXPECT_EQ(shown.text,
                  "There is not enough space on the page to fit another score part. Please increase the page size.");
        EXPECT_EQ(shown.buttons, (std::vector<std::string>{"Page Settings", "Cancel"}));
        EXPECT_EQ(mvtest::DumpScore(Score()), before);
        EXPECT_EQ(Steps(), steps);
        // "Page Settings" opens the score settings.
        EXPECT_EQ(main->bScoreDialogClosed, answer != 1);
        main->CloseScoreWindow(main->pFocusedScoreWindow);
    }
}

// --- Window and popup -------------------------------------------------------------

PMenuChoice ChooseFromPopup(PMenu* menu, void* context)
{
    // Takes the place of the popup: it records the top-level titles, then those of one submenu
    // with "*" after a checked item, and returns a choice from that submenu.
    auto* seen = static_cast<std::vector<std::string>*>(context);
    for (unsigned long i = 0; i < menu->GetItemCount(); ++i)
        seen->push_back(menu->GetItemTitle(i));
    // Guitar(3) -> its second program.
    PMenu* guitar = menu->GetItemSubmenu(3);
    PMenuChoice choice;
    // Without a submenu the choice stays at its default and picks nothing.
    if (guitar) {
        for (unsigned long i = 0; i < guitar->GetItemCount(); ++i)
            seen->push_back(std::string(guitar->GetItemTitle(i)) + (guitar->GetItemState(i) == 1 ? "*" : ""));
        choice.menu = guitar;
        // Indices count from 0, so this is the second program of the family.
        choice.index = 1;
    }
    return choice;
}

TEST_F(MVPartsDialogTest, TheInstrumentPopupHasTheFamiliesAndChecksTheProgram)
{
    Dialog& d = OpenEvery();
    d.SelectRow(kGuitarStd);
    // Each family has eight programs, so Guitar, family 3, starts at 3 * 8 = 24.
    EXPECT_EQ(d.GetCurrentProgram(), 24);
    char text[260];
    EXPECT_STREQ(d.GetButtonText(Dialog::kInstrumentButtonId, text), "Acoustic Guitar(nylon)");
    std::vector<std::string> seen;
    PMenu::SetPopUpTracker(ChooseFromPopup, &seen);
    d.Command(Dialog::kCmInstrumentArrow, 0);
    PMenu::SetPopUpTracker(nullptr);
    // Makes sure there are 16 entries before the range below is built from them.
    ASSERT_GE(seen.size(), 16u);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 16),
              (std::vector<std::string>{"Piano", "Chromatic Percussion", "Organ", "Guitar", "Bass", "Strings",
                                        "Ensemble", "Brass", "Reed", "Pipe", "Synth Lead", "Synth Pad",
                                        "Synth Effects", "Ethnic", "Percussive", "Sound effects"}));
    // The 16 families and the eight guitar programs.
    ASSERT_EQ(seen.size(), 24u);
    EXPECT_EQ(seen[16], "Acoustic Guitar(nylon)*");
    // Row 4 is stave 2, and the second guitar program is 24 + 1 = 25. The choice made in the popup
    // has gone through as one undo step.
    EXPECT_EQ(Score().GetStave(2)->instrument, 25);
    EXPECT_EQ(Label(), "Set Instrument");
    EXPECT_STREQ(d.GetButtonText(Dialog::kInstrumentButtonId, text), arMidiInstrumentNames[25]);
    EXPECT_STREQ(arMidiInstrumentNames[3], "Honky - tonk Piano");
    EXPECT_STREQ(arMidiInstrumentNames[103], "FX 8 (sci - fi)");
    EXPECT_STREQ(arMidiInstrumentNames[109], "Bag pipe");
    EXPECT_STREQ(arMidiInstrumentNames[127], "Gunshot");
}

TEST_F(MVPartsDialogTest, TheWindowOpensOnceTogglesAndFollowsTheTab)
{
    Dialog& d = OpenEvery();
    EXPECT_TRUE(d.IsWindowValid());
    char caption[64];
    LMacWindow::GetCaption(d.GetRootView(), caption, sizeof caption);
    EXPECT_STREQ(caption, "Parts and Staves");
    // OK must not close this window; it stays open beside the score.
    EXPECT_FALSE(d.CmOk());
    int w = 0, h = 0;
    d.GetClientSize(w, h);
    // The size is set in character units, 93 by 29, and rounded to the nearest pixel.
    EXPECT_EQ(w, int(93 * d.GetCharWidthPixels() + 0.5f));
    EXPECT_EQ(h, int(29 * d.GetCharHeightPixels() + 0.5f));
    // The transposition group stays out of view with its switch off.
    EXPECT_FALSE(d._IsControlVisible(d.GetControlHandle(Dialog::kTranspositionGroupId)));

    // Another tab: the dialog shows that score.
    MVEditorView* first = view;
    Open(mvtest::ScoreBuilder().Part("Solo", {mvtest::Standard()}).Bars(1).Build());
    // The second tab gets the same dialog object, not a window of its own.
    EXPECT_EQ(main->pPartsDialog, &d);
    // Nothing but the focus changes here; the dialog has to move to the other score by itself and
    // show its 10 rows.
    main->SetFocusedScore(main->scoreWindowPanel.GetFirst());
    EXPECT_EQ(d.GetEditor(), first);
    EXPECT_EQ(d.GetRowCount(), 10u);

    main->CmParts();
    EXPECT_TRUE(main->bPartsDialogClosed);
    EXPECT_FALSE(d.IsWindowValid());
    // From here on the dialog is read through the main window's pointer, since reopening need not
    // give back the object behind d.
    main->CmParts();
    EXPECT_FALSE(main->bPartsDialogClosed);
    ASSERT_NE(main->pPartsDialog, nullptr);
    EXPECT_TRUE(main->pPartsDialog->IsWindowValid());
    EXPECT_EQ(main->pPartsDialog->GetRowCount(), 10u);
}

// Escape pressed while the dialog is the key window closes it, off the
// screen too; Forward Delete and F2 are left to its tree.
TEST_F(MVPartsDialogTest, EscapeInTheKeyDialogClosesIt)
{
    Dialog& d = OpenEvery();
    d.GetCocoaWindow()->MakeKeyWindow();
    // The main window's key handling depends on this state, so it is made sure of before any key
    // is sent.
    ASSERT_TRUE(main->IsPartsDialogKeyWindow());
    // False means the main window did not take the key, which leaves it to the dialog's tree; true
    // for Escape means it was used up here.
    EXPECT_FALSE(main->EvKeyDown(LKey(LKeyValueOfCode(kLKeyCodeForwardDelete))));
    EXPECT_TRUE(main->EvKeyDown(LKey(LKeyValueOfCode(kLKeyCodeEscape))));
    Drain();
    EXPECT_TRUE(main->bPartsDialogClosed);
    EXPECT_FALSE(d.IsWindowValid());
}

} // namespace
