// The main window's selection and measure commands on the null backend:
// inserting, appending, deleting and moving measures, forced breaks,
// select all, delete, the selection tool, the transposition's tip, and a
// bar selection left stale by an undo.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVMainDialogDispatch.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVScore.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/MVHeadlessMainDialog.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

// Records the prompts and tips instead of showing them.
class PromptRecordingMainDialog : public MainDialog {
public:
    // The three prompts only leave a line in the list, so a test can compare which ones came up
    // and in what order without a dialog opening.
    void ShowDialogOpenScore(const char* tool) override { prompts.push_back(std::string("open score ") + tool); }
    void ShowEditButtonInfo(int command) override { prompts.push_back("edit tip " + std::to_string(command)); }
    void ShowMeasureButtonInfo() override { prompts.push_back("measure tip"); }
    void CmStop() override
    {
        // Unlike the prompts, stopping is noted and then carried out by the base class, so the
        // window's state stays as in real use.
        prompts.push_back("stop");
        MainDialog::CmStop();
    }
    std::vector<std::string> prompts;
};

// Opens built scores in a window without a display and sets the bar selection by hand. Commands go
// through Command() by number or directly through the Cm methods, and the tests then read the
// score, the selection and the undo stack.
class MVMainDialogMeasuresTest : public mvtest::HeadlessMainDialog<PromptRecordingMainDialog> {
protected:
    MVMainDialogMeasuresTest() : HeadlessMainDialog("MVMainDialogMeasuresTest.") {}
    // A focused score window showing the built score.
    MVEditorView& Open(const mvtest::ScoreBuilder& builder)
    {
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        // The tab is found by the window's address, which serves as its data tag.
        main->tabBar.SetTabTextWithDataTag(reinterpret_cast<unsigned long>(w), "A");
        main->SetFocusedScore(w);
        MVEditorView& view = w->view;
        // The view owns its score: the empty one is deleted and the built one released to it. A
        // pointer to the score has to be taken after Open() returns, and UpdateScene() must follow
        // so that the scene is laid out from the new score.
        delete view.pScore;
        view.pScore = builder.Build().release();
        view.UpdateScene();
        return view;
    }
    MVEditorView& Open(unsigned bars, unsigned barsPerSystem = 0)
    {
        mvtest::ScoreBuilder builder;
        builder.Part("Piano", {mvtest::Standard()}).Bars(bars);
        // Zero leaves the builder's own division into systems.
        if (barsPerSystem)
            builder.Systems(barsPerSystem);
        return Open(builder);
    }
    static void SelectBars(MVEditorView& view, int first, unsigned count)
    {
        // Stave -1 stands for all staves. The fields are written without any check against the
        // score, which lets a test set up a range that reaches past its bars; a count of 0 leaves
        // just a current bar.
        view.nBarSelectionStave = -1;
        view.nBarSelectionStart = first;
        view.nBarSelectionCount = count;
    }
    static std::vector<MVBar*> Bars(const MVScore& score)
    {
        // Holds the pointers, not copies of the bars, so comparing two lists shows whether undo
        // brought back the very same objects in the same order.
        std::vector<MVBar*> out;
        for (uint32_t i = 0; i < score.barCount; ++i)
            out.push_back(score.bars[i]);
        return out;
    }
};

TEST_F(MVMainDialogMeasuresTest, InsertingBeforeAFirstBarThatStartsWithARepeatIsOneUndoStepRestoringBoth)
{
    MVEditorView& view = Open(3);
    MVScore& score = *view.pScore;
    MVBar* oldFirst = score.bars[0];
    oldFirst->startBarLine = MVBarLineBeginRepeat;
    const std::vector<MVBar*> before = Bars(score);
    // The undo entries are compared with this count, so a test does not depend on what opening the
    // score left on the stack.
    const uint32_t entries = view.commandStack.count;
    SelectBars(view, 0, 1);

    main->Command(1015, 0);
    ASSERT_EQ(score.barCount, 4u);
    EXPECT_EQ(score.bars[1], oldFirst);
    // The repeat now stands between the new bar and the old first one.
    EXPECT_EQ(score.bars[0]->endBarLine, MVBarLineBeginRepeat);
    EXPECT_EQ(oldFirst->startBarLine, MVBarLineStandard);
    EXPECT_EQ(view.commandStack.count, entries + 1);
    // The selection stays on the bar it was on, which the insertion pushed from index 0 to 1.
    EXPECT_EQ(view.nBarSelectionStart, 1);
    EXPECT_EQ(view.nBarSelectionCount, 1u);

    // One undo has to take back both the new bar and the moved repeat; were they two steps, the
    // repeat or the bar would be left over.
    main->Command(1012, 0);
    EXPECT_EQ(Bars(score), before);
    EXPECT_EQ(oldFirst->startBarLine, MVBarLineBeginRepeat);
}

TEST_F(MVMainDialogMeasuresTest, InsertingBeforeTheLastBarLeavesTheFinalBarLineOnIt)
{
    MVEditorView& view = Open(1);
    MVScore& score = *view.pScore;
    // The only bar is first and last at once, so the new one goes in front and must not take over
    // the final bar line.
    MVBar* last = score.bars[0];
    last->endBarLine = MVBarLineEnd;
    SelectBars(view, 0, 1);
    main->Command(1015, 0);
    ASSERT_EQ(score.barCount, 2u);
    EXPECT_EQ(score.bars[1], last);
    EXPECT_EQ(score.bars[0]->endBarLine, MVBarLineStandard);
    EXPECT_EQ(last->endBarLine, MVBarLineEnd);
}

TEST_F(MVMainDialogMeasuresTest, InsertingAfterPutsTheBarBehindAndTheSelectionMovesOn)
{
    MVEditorView& view = Open(4);
    MVScore& score = *view.pScore;
    const std::vector<MVBar*> before = Bars(score);
    // Bars 1 and 2 are selected. The new bar goes behind the first of them, to index 2, and pushes
    // the second to index 3; the selection then starts at 2 and still counts two bars.
    SelectBars(view, 1, 2);
    main->Command(1341, 0);
    ASSERT_EQ(score.barCount, 5u);
    EXPECT_EQ(score.bars[1], before[1]);
    EXPECT_EQ(score.bars[3], before[2]);
    // The new bar is known by not being among the earlier pointers.
    EXPECT_EQ(std::find(before.begin(), before.end(), score.bars[2]), before.end());
    EXPECT_EQ(view.nBarSelectionStart, 2);
    EXPECT_EQ(view.nBarSelectionCount, 2u);
    EXPECT_EQ(view.nBarSelectionStave, -1);
}

TEST_F(MVMainDialogMeasuresTest, WithoutABarOrAScoreTheMeasureCommandsPromptOrDoNothing)
{
    // No score: the commands with a prompt ask for one, the rest stay quiet.
    for (int id : {1015, 1341, 1016, 1017, 4003, 1342, 1066, 1067, 1281, 1282, 2042, 1018})
        main->Command(id, 0);
    // Of the twelve commands only 1015, 1341, 1016, 1017 and 2042 ask for a score, in that order;
    // the other seven leave no line.
    EXPECT_EQ(main->prompts,
              (std::vector<std::string>{"open score Insert Measure", "open score Insert Measure",
                                        "open score Append Measure", "open score Delete", "open score Select"}));
    EXPECT_FALSE(main->GetToolBarItemCheck(4003));

    MVEditorView& view = Open(3);
    const std::vector<MVBar*> before = Bars(*view.pScore);
    const uint32_t entries = view.commandStack.count;
    main->prompts.clear();
    for (int id : {1015, 1341, 1342, 1066, 1067, 1281, 1282, 1017})
        main->Command(id, 0);
    // With a score but no selected bar, both inserting commands show the measure tip and 1017 its
    // edit tip. Deleting, moving and breaking measures stay silent, and no command leaves an undo
    // step.
    EXPECT_EQ(main->prompts, (std::vector<std::string>{"measure tip", "measure tip", "edit tip 1017"}));
    EXPECT_EQ(Bars(*view.pScore), before);
    EXPECT_EQ(view.commandStack.count, entries);
}

TEST_F(MVMainDialogMeasuresTest, DeletingARangeIsOneCommandAndACurrentBarAloneDeletesOne)
{
    MVEditorView& view = Open(6);
    MVScore& score = *view.pScore;
    const std::vector<MVBar*> before = Bars(score);
    const uint32_t entries = view.commandStack.count;
    SelectBars(view, 2, 3);
    main->Command(1342, 0);
    // Start 2 with count 3 takes out bars 2, 3 and 4, so 0, 1 and 5 remain.
    EXPECT_EQ(Bars(score), (std::vector<MVBar*>{before[0], before[1], before[5]}));
    EXPECT_EQ(view.commandStack.count, entries + 1);
    EXPECT_EQ(view.nBarSelectionStart, -1);
    main->Command(1012, 0);
    EXPECT_EQ(Bars(score), before);

    // A count of 0 leaves only bar 4 as the current one, and that single bar is deleted. It has to
    // be set anew, as the first deletion cleared the selection.
    SelectBars(view, 4, 0);
    main->Command(1342, 0);
    EXPECT_EQ(Bars(score), (std::vector<MVBar*>{before[0], before[1], before[2], before[3], before[5]}));
}

TEST_F(MVMainDialogMeasuresTest, AStaleSelectionAfterUndoNeverReachesPastTheBars)
{
    MVEditorView& view = Open(4);
    MVScore& score = *view.pScore;
    // Two bars are appended and undone again, so index 5, valid with six bars, lies past the end
    // of the four that are left.
    main->Command(1016, 0);
    main->Command(1016, 0);
    ASSERT_EQ(score.barCount, 6u);
    main->Command(1012, 0);
    main->Command(1012, 0);
    ASSERT_EQ(score.barCount, 4u);
    const std::vector<MVBar*> before = Bars(score);
    const uint32_t entries = view.commandStack.count;

    // The range started on a bar that is gone: nothing is built.
    for (int id : {1015, 1341, 1342, 1066, 1067, 1281, 1282, 1017}) {
        // Set before every command, so each one meets the stale range and not what the command
        // before it left.
        SelectBars(view, 5, 1);
        main->Command(id, 0);
        EXPECT_EQ(Bars(score), before) << id;
        EXPECT_EQ(view.commandStack.count, entries) << id;
    }
    // A range reaching past the end is cut back to the bars still there.
    SelectBars(view, 2, 4);
    // Start 2 and count 4 would cover bars 2 to 5, but only 2 and 3 exist, so these two go and 0
    // and 1 stay.
    main->Command(1342, 0);
    EXPECT_EQ(Bars(score), (std::vector<MVBar*>{before[0], before[1]}));
    main->Command(1012, 0);
    SelectBars(view, 3, 3);
    main->Command(1341, 0);
    ASSERT_EQ(score.barCount, 5u);
    // The range from 3 was cut to the one bar there. The new bar goes in behind it at index 4 and
    // is selected alone.
    EXPECT_EQ(view.nBarSelectionStart, 4);
    EXPECT_EQ(view.nBarSelectionCount, 1u);
}

TEST_F(MVMainDialogMeasuresTest, MovingMeasureFiveToTheNextSystemLeavesItSelectedAlone)
{
    MVEditorView& view = Open(12, 4);
    MVScore& score = *view.pScore;
    MVBar* five = score.bars[4];
    const uint32_t entries = view.commandStack.count;
    // With four bars to a system, index 4 opens the second one. Three bars on one stave are
    // selected, yet afterwards only the first is, on all staves. Its index stays 4, since the move
    // changes the systems and not the order of the bars.
    SelectBars(view, 4, 3);
    view.nBarSelectionStave = 0;
    main->Command(1067, 0);
    EXPECT_EQ(view.commandStack.count, entries + 1);
    EXPECT_STREQ(view.commandStack.GetCurrent()->GetName(), "Move Measure");
    EXPECT_EQ(view.nBarSelectionStart, static_cast<int>(five->index));
    EXPECT_EQ(view.nBarSelectionStart, 4);
    EXPECT_EQ(view.nBarSelectionCount, 1u);
    EXPECT_EQ(view.nBarSelectionStave, -1);
}

TEST_F(MVMainDialogMeasuresTest, ForcedBreaksAskForANewSystemOrPageAtTheFirstSelectedBar)
{
    MVEditorView& view = Open(4);
    MVScore& score = *view.pScore;
    SelectBars(view, 1, 2);
    main->Command(1281, 0);
    // Only the first bar of the range gets the break; the second selected bar keeps 0.
    EXPECT_EQ(score.bars[1]->layoutBreak, 1);
    EXPECT_EQ(score.bars[2]->layoutBreak, 0);
    EXPECT_STREQ(view.commandStack.GetCurrent()->GetName(), "SetBarLayoutControl");
    SelectBars(view, 2, 1);
    main->Command(1282, 0);
    EXPECT_EQ(score.bars[2]->layoutBreak, 3);
    // Takes back the later break alone, which shows that the two were separate steps.
    main->Command(1012, 0);
    EXPECT_EQ(score.bars[2]->layoutBreak, 0);
    EXPECT_EQ(score.bars[1]->layoutBreak, 1);
}

TEST_F(MVMainDialogMeasuresTest, SelectAllTakesEveryBarOnAllStavesWithTheSelectionTool)
{
    mvtest::ScoreBuilder builder;
    builder.Part("Piano", {mvtest::Standard(), mvtest::Standard()}).Bars(7);
    MVEditorView& view = Open(builder);
    // Starts from another tool and from one bar on one stave, so the tool, the range and the stave
    // all have to change for the checks to pass.
    main->SetTool(MVToolID(10), 0);
    SelectBars(view, 3, 1);
    view.nBarSelectionStave = 1;
    main->Command(2042, 0);
    EXPECT_EQ(view.nBarSelectionStart, 0);
    EXPECT_EQ(view.nBarSelectionCount, 7u);
    EXPECT_EQ(view.nBarSelectionStave, -1);
    EXPECT_EQ(main->nToolID, kMVToolSelection);
    EXPECT_FALSE(view.vecBarSelectionRects.IsEmpty());
}

TEST_F(MVMainDialogMeasuresTest, EscapeAndTheCursorToolReturnToTheSelectionTool)
{
    Open(2);
    for (int id : {4003, 1018}) {
        // Set again in each round, so the second command cannot pass on the first one's result.
        main->SetTool(MVToolID(10), 0);
        main->Command(id, 0);
        EXPECT_EQ(main->nToolID, kMVToolSelection) << id;
    }
}

TEST_F(MVMainDialogMeasuresTest, TransposingAScoreWithoutStandardOrTablatureStavesShowsTheTip)
{
    mvtest::ScoreBuilder builder;
    builder.Part("Drums", {mvtest::Percussion()}).Bars(2);
    Open(builder);
    // Emptied beforehand, so the text compared below can only come from this command.
    main->szRibbonTip[0] = 0;
    main->Command(1051, 0);
    EXPECT_STREQ(main->szRibbonTip, "Add a new standard or tablature score to start using the Transpose tool.");
}

// Cut and Copy reach the window through their shortcuts while the items
// are grey: without a score the open-score prompt, with nothing to copy
// (an empty stave's bars) the edit tip and no step; a stave's notes are
// copied, and cut in one step.
TEST_F(MVMainDialogMeasuresTest, CutAndCopyPromptWhenThereIsNothingToCopy)
{
    main->Command(1009, 0);
    main->Command(1010, 0);
    EXPECT_EQ(main->prompts, (std::vector<std::string>{"open score Cut", "open score Copy"}));
    main->prompts.clear();

    // The one note is on stave 0, so the same bar serves as the empty source on stave 1 and as the
    // full one on stave 0.
    MVEditorView& view = Open(mvtest::ScoreBuilder()
                                  .Part("Piano", {mvtest::Standard(), mvtest::Standard()})
                                  .Bars(2)
                                  .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35}));
    // Starts the stack at 0, so the counts below are the steps made by cutting alone.
    view.commandStack.Reset();
    view.nBarSelectionStave = 1;
    view.nBarSelectionStart = 0;
    view.nBarSelectionCount = 1;
    main->Command(1009, 0);
    main->Command(1010, 0);
    EXPECT_EQ(main->prompts, (std::vector<std::string>{"edit tip 1009", "edit tip 1010"}));
    EXPECT_EQ(view.commandStack.count, 0u);
    main->prompts.clear();

    view.nBarSelectionStave = 0;
    main->Command(1009, 0);
    EXPECT_EQ(main->prompts, std::vector<std::string>{});
    EXPECT_EQ(view.commandStack.count, 1u);
    EXPECT_EQ(view.pScore->GetCell(0, 0)->voices[0].notes.GetCount(), 0u);
}

} // namespace

// Undo and Redo: without a score the open-score prompt, with nothing to
// take back the button's tip, else the step, and playback stops (it plays
// the score as it was).
TEST_F(MVMainDialogMeasuresTest, UndoAndRedoPromptWithNothingToDoAndStopPlaybackOtherwise)
{
    // Called while no score is open yet, so both must stop at the prompt before they reach an undo
    // stack.
    main->CmUndo();
    main->CmRedo();
    EXPECT_EQ(main->prompts, (std::vector<std::string>{"open score Undo", "open score Redo"}));
    main->prompts.clear();

    MVEditorView& view = Open(2);
    main->CmUndo();
    main->CmRedo();
    EXPECT_EQ(main->prompts, (std::vector<std::string>{"edit tip 1012", "edit tip 1013"}));
    main->prompts.clear();

    main->CmAppendBar();
    ASSERT_EQ(view.pScore->barCount, 3u);
    // Drops whatever appending recorded, so the two stops expected at the end belong to the undo
    // and the redo, one each.
    main->prompts.clear();
    main->CmUndo();
    EXPECT_EQ(view.pScore->barCount, 2u);
    main->CmRedo();
    EXPECT_EQ(view.pScore->barCount, 3u);
    EXPECT_EQ(main->prompts, (std::vector<std::string>{"stop", "stop"}));
}
