// The clef, key, repeat and marker tools: a hover preview on one cell at a
// time, taken back when the pointer leaves, kept by a click; and the click
// on an existing clef, time signature or final bar line.

#include <gtest/gtest.h>

#include <vector>

#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorPresenter.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVSystem.h"
#include "app/tools/MVCellPropertyOperations.h"
#include "mac/dialogs/LAlert.h"
#include "tests/support/MVEditorFixture.h"

namespace {

// The alert hook is a plain function and can't reach the fixture, so its answer and its records
// are globals. SetUp resets the count and the answer; the heading keeps the last alert's text.
int g_alerts = 0;
int g_answer = 1;
std::string g_heading;

// Takes the place of the alert window: it answers at once, so a click that raises a question
// returns without waiting for a user.
int AnswerAlert(const LAlert& alert)
{
    ++g_alerts;
    g_heading = alert.GetHeading();
    return g_answer;
}

// The key dialog answered with preset choices.
class KeyAnswers : public MVEditorPresenter {
public:
    bool RequestName(MVRequestName&) override { return false; }
    int Alert(const MVEditorAlert&) override { return -1; }
    bool EditBend(MVBendInfo&) override { return false; }
    // The call is counted even when it is then cancelled, and a cancel leaves the dialog
    // untouched. The single-staff box is flipped, not set, so the outcome depends on the state in
    // which the tool opened the dialog.
    bool Present(MVTransposeKeyDialog& dialog) override
    {
        ++shown;
        if (!confirm)
            return false;
        dialog.changeNotation = changeNotation;
        dialog.semitones = semitones;
        if (toggleSingleStaff)
            dialog.singleStaff = !dialog.singleStaff;
        return true;
    }
    // The time-signature dialog tool: its preset is kept, 5/8 chosen.
    bool Present(MVTimeSignatureDialog& dialog) override
    {
        // The presets are noted before the cancel check, so they can be read whatever the answer.
        // Only the beats can be chosen by a test; the unit is fixed at 8.
        presetBeats = dialog.beats;
        presetUnit = dialog.beatUnit;
        if (!confirm)
            return false;
        dialog.beats = beats;
        dialog.beatUnit = 8;
        return true;
    }
    uint32_t presetBeats = 0, presetUnit = 0, beats = 5;
    // Counts the key dialog only; the time signature dialog leaves it alone.
    int shown = 0;
    bool confirm = true;
    bool changeNotation = true;
    int semitones = 0;
    bool toggleSingleStaff = false;
};

// Drives the tools through the view's own mouse handlers, with both alerts and dialogs answered in
// code. Tests aim at cells by bar and stave and compare flat lists of clefs, keys or pitches taken
// before and after.
class MVCellPropertyOperations : public mvtest::EditorFixture<MVEditorView> {
protected:
    MVCellPropertyOperations() : EditorFixture("MVCellPropertyOperationsTest.") {}
    void SetUp() override
    {
        EditorFixture::SetUp();
        // These are globals and would otherwise carry over from the test before.
        g_alerts = 0;
        g_answer = 1;
        LAlert::SetPresenter(AnswerAlert);
        // The view gets the address of the fixture's member, so a test can change the answers at
        // any time before the dialog is opened.
        view->pPresenter = &answers;
    }
    void TearDown() override
    {
        // The alert hook is global too and is removed before the view goes, so that it does not
        // stay in force for other tests.
        LAlert::SetPresenter(nullptr);
        EditorFixture::TearDown();
    }

    // The device point over the middle of a cell's body.
    LPointTemplate<float> Over(unsigned bar, unsigned stave)
    {
        // Goes from the page origin past the bar's headers to half its body width, and half a
        // stave height down. The widths are read from the current layout, so a preview that
        // changes them is taken into account.
        MVScore& score = *view->pScore;
        MVCell* cell = score.GetCell(bar, stave);
        MVBar* b = cell->bar;
        const LPointTemplate<float> origin = score.ComputePagePosition(b->system->page->index);
        const float u = score.staveHeight;
        const float headers = b->clefWidth + b->keyWidth + b->timeWidth + b->repeatMargin;
        const LPointTemplate<float> at{origin.x + b->pageX + (headers + b->bodyWidth * 0.5f) * u,
                                       origin.y + cell->pageY + 0.5f * u};
        // Confirms that the score's own hit test finds the cell at this point; otherwise a test
        // could hover a neighbour and fail for the wrong reason. It can't be an ASSERT, because
        // the function returns a value.
        EXPECT_EQ(score.ComputeLocationCell(at), cell) << bar << " " << stave;
        return view->mTransform.TransformPoint(at);
    }
    void Hover(unsigned bar, unsigned stave)
    {
        const LPointTemplate<float> p = Over(bar, stave);
        view->EvMouseMove(int(p.x), int(p.y));
    }
    // The tests count on the view's top left corner lying outside every cell.
    void HoverOff() { view->EvMouseMove(1, 1); }
    // The move comes first so that the tool has its cell before the button goes down. All three
    // events use the one point computed beforehand.
    void Click(unsigned bar, unsigned stave)
    {
        const LPointTemplate<float> p = Over(bar, stave);
        view->EvMouseMove(int(p.x), int(p.y));
        view->EvLButtonDown(int(p.x), int(p.y));
        view->EvLButtonUp(int(p.x), int(p.y));
    }
    // The list runs bar by bar and stave by stave within a bar, so a cell's index is bar *
    // staveCount + stave: with two staves, bar 1 on stave 1 is entry 3.
    std::vector<int> Clefs()
    {
        std::vector<int> out;
        for (uint32_t b = 0; b < view->pScore->barCount; ++b)
            for (uint32_t s = 0; s < view->pScore->staveCount; ++s)
                out.push_back(view->pScore->GetCell(b, s)->clef);
        return out;
    }
    std::vector<int> Keys()
    {
        std::vector<int> out;
        for (uint32_t b = 0; b < view->pScore->barCount; ++b)
            for (uint32_t s = 0; s < view->pScore->staveCount; ++s)
                out.push_back(view->pScore->GetCell(b, s)->key);
        return out;
    }
    // Reads only the first voice of stave 0, which is where TwoStaves puts its notes.
    std::vector<unsigned> Steps()
    {
        std::vector<unsigned> out;
        for (uint32_t b = 0; b < view->pScore->barCount; ++b)
            for (const MVNote* n = view->pScore->GetCell(b, 0)->voices[0].notes.GetHead(); n;
                 n = static_cast<const MVNote*>(n->next))
                for (const MVPitch* p : n->pitches)
                    out.push_back(p->step);
        return out;
    }
    // An empty stack gives an empty text and not a null pointer, so the string comparisons can
    // take the result directly.
    const char* TopName()
    {
        MVCommand* c = view->commandStack.GetCurrent();
        return c ? c->GetName() : "";
    }

    KeyAnswers answers;
};

// Four bars on one system. If notes are asked for they are only in bar 1 of stave 0, which leaves
// stave 1 empty for the cases that must not raise a question.
std::unique_ptr<MVScore> TwoStaves(bool notes)
{
    mvtest::ScoreBuilder b;
    b.Part("Piano", {mvtest::Standard(), mvtest::Standard()}).Bars(4).Systems(1);
    if (notes) {
        b.Note(1, 0, 0, 0.5f, MVNoteTypeHalf, {35});
        b.Note(1, 0, 0, 2.5f, MVNoteTypeHalf, {39});
    }
    return b.Build();
}

TEST_F(MVCellPropertyOperations, EachHoveredCellPreviewsAloneAndLeavingTakesItBack)
{
    UseScore(TwoStaves(false), 1600, 700);
    const std::vector<int> before = Clefs();
    view->SetTool(59, 0); // bass clef
    ASSERT_NE(view->pOperation, nullptr);
    EXPECT_EQ(view->pOperation->GetOperationType(), kMVOperationSetCellProperty);
    for (unsigned bar = 0; bar < 3; ++bar) {
        // The pointer goes straight from one bar to the next without leaving the cells, so the
        // earlier preview has to be withdrawn as the new one starts.
        Hover(bar, 1);
        std::vector<int> expected = before;
        expected[bar * 2 + 1] = MVClefBass;
        // A clef holds until the next one, so only the cells from here on
        // change; the cells before stay as they were.
        for (unsigned later = bar + 1; later < 4; ++later)
            expected[later * 2 + 1] = view->pScore->GetCell(later, 1)->clef;
        // Later cells on stave 1 were copied from the score, so this comparison pins down the
        // hovered cell, the cells before it and the whole of stave 0.
        EXPECT_EQ(Clefs(), expected) << bar;
        for (unsigned earlier = 0; earlier < bar; ++earlier)
            EXPECT_EQ(view->pScore->GetCell(earlier, 1)->clef, before[earlier * 2 + 1]) << bar;
    }
    HoverOff();
    EXPECT_EQ(Clefs(), before);
    Hover(2, 0);
    EXPECT_EQ(view->pScore->GetCell(2, 0)->clef, MVClefBass);
    const LPointTemplate<float> p = Over(2, 0);
    // A right click ends the preview as leaving does: the clefs are restored, no command is
    // recorded and no question is asked.
    view->EvRButtonDown(int(p.x), int(p.y));
    view->EvRButtonUp(int(p.x), int(p.y));
    EXPECT_EQ(Clefs(), before);
    EXPECT_FALSE(view->commandStack.CanUndo());
    EXPECT_EQ(g_alerts, 0);
}

TEST_F(MVCellPropertyOperations, ClefQuestionKeepsPitchOrStaffPositions)
{
    struct Case {
        int answer;
        bool keepPitch;
    };
    // Answer 1 keeps the pitches, so the steps stay equal. Answer 2 keeps the notes at their
    // places on the staff, so the steps must differ under the new clef.
    for (const Case c : {Case{1, true}, Case{2, false}}) {
        UseScore(TwoStaves(true), 1600, 700);
        // The stack is emptied for each case, because the index check below expects the clef
        // change to be its first entry.
        view->commandStack.Reset();
        g_alerts = 0;
        g_answer = c.answer;
        const std::vector<unsigned> steps = Steps();
        view->SetTool(59, 0);
        Click(1, 0);
        EXPECT_EQ(g_alerts, 1);
        EXPECT_EQ(g_heading, "Changing clef");
        EXPECT_EQ(view->pScore->GetCell(1, 0)->clef, MVClefBass);
        EXPECT_EQ(Steps() == steps, c.keepPitch) << c.answer;
        EXPECT_EQ(view->pOperation, nullptr); // back to the selection tool
        ASSERT_TRUE(view->commandStack.CanUndo());
        // Index 0 means a single command, so the clef and any changed pitches go back together
        // with one undo.
        EXPECT_EQ(view->commandStack.currentIndex, 0);
        view->Undo();
        EXPECT_EQ(view->pScore->GetCell(1, 0)->clef, MVClefTreble);
        EXPECT_EQ(Steps(), steps);
    }
}

TEST_F(MVCellPropertyOperations, NoClefQuestionOnAnEmptyStaveOrForTablatureAndPercussion)
{
    UseScore(TwoStaves(true), 1600, 700);
    view->SetTool(59, 0);
    Click(1, 1); // stave 1 holds no notes
    EXPECT_EQ(view->pScore->GetCell(1, 1)->clef, MVClefBass);
    // These clefs raise no question even on the cell that does hold notes. The tool is set again
    // on each pass because a click that sets a clef returns to the selection tool.
    for (MVToolID tool : {63, 64}) { // tablature, percussion
        view->SetTool(tool, 0);
        Click(1, 0);
    }
    EXPECT_EQ(g_alerts, 0);
}

TEST_F(MVCellPropertyOperations, KeyOnOneCellOrTheWholeBar)
{
    struct Case {
        bool notes;
        bool singleOnly;
        bool toggle;
        unsigned changedStaves;
    };
    // The box can only be flipped where there are notes, since the dialog is not shown otherwise.
    // In the third row the mode is off and the flip turns it on, so one cell changes; in the
    // fourth it goes from on to off and the whole bar changes.
    const Case cases[] = {
        {false, true, false, 1},  // single-staff mode: one cell
        {false, false, false, 2}, // several staves: the bar
        {true, false, true, 1},   // the dialog's box switches to one cell
        {true, true, true, 2},    // and back to the bar
    };
    for (const Case& c : cases) {
        UseScore(TwoStaves(c.notes), 1600, 700);
        view->commandStack.Reset();
        view->bKeySingleStaffOnly = c.singleOnly;
        answers.toggleSingleStaff = c.toggle;
        answers.shown = 0;
        view->SetTool(68, 0); // two sharps
        Hover(1, 0);
        // The hover runs before the dialog and shows the scope set by the mode. Where the dialog
        // flips that scope, the preview and the final result differ, so the preview is not
        // compared.
        if (!c.toggle) {
            EXPECT_EQ(view->pScore->GetCell(1, 1)->key, c.changedStaves == 2 ? 2 : 0);
        }
        Click(1, 0);
        EXPECT_EQ(answers.shown, c.notes ? 1 : 0);
        EXPECT_EQ(view->pScore->GetCell(1, 0)->key, 2);
        EXPECT_EQ(view->pScore->GetCell(1, 1)->key, c.changedStaves == 2 ? 2 : 0)
            << c.singleOnly << c.toggle;
        // The key holds from the clicked bar onwards, so the bar before it keeps 0. Changing two
        // staves still makes only one command.
        EXPECT_EQ(view->pScore->GetCell(0, 0)->key, 0);
        EXPECT_EQ(view->commandStack.currentIndex, 0);
    }
}

TEST_F(MVCellPropertyOperations, KeyOnAOneStaveScoreChangesOneCellAndACancelledDialogNothing)
{
    mvtest::ScoreBuilder b;
    b.Part("Flute", {mvtest::Standard()}).Bars(3).Systems(1).Note(1, 0, 0, 0.5f, MVNoteTypeHalf, {35});
    UseScore(b.Build(), 1600, 700);
    view->bKeySingleStaffOnly = false;
    const std::vector<int> before = Keys();
    // The note in bar 1 brings up the dialog, and refusing it must leave both the keys and the
    // command stack as they were.
    answers.confirm = false;
    view->SetTool(75, 0);
    Click(1, 0);
    EXPECT_EQ(Keys(), before);
    EXPECT_FALSE(view->commandStack.CanUndo());
    answers.confirm = true;
    // Selected afresh after the refused click, so the second attempt starts from a newly set tool.
    // The single-staff mode is off, yet with one stave the change still covers just this cell and
    // those after it.
    view->SetTool(75, 0);
    Click(1, 0);
    EXPECT_EQ(view->pScore->GetCell(1, 0)->key, 9);
    EXPECT_EQ(view->pScore->GetCell(0, 0)->key, 0);
}

TEST_F(MVCellPropertyOperations, BeginRepeatOpensTheFirstBarElseClosesThePreviousOne)
{
    UseScore(TwoStaves(false), 1600, 700);
    view->SetTool(93, 0);
    // Bar 0 has no bar before it, so the repeat goes on its own start line. For bar 2 it goes on
    // the end line of bar 1, and bar 2's own end line must not take it.
    Click(0, 0);
    EXPECT_EQ(view->pScore->GetBar(0)->startBarLine, MVBarLineBeginRepeat);
    view->SetTool(93, 0);
    Click(2, 1);
    EXPECT_EQ(view->pScore->GetBar(1)->endBarLine, MVBarLineBeginRepeat);
    EXPECT_NE(view->pScore->GetBar(2)->endBarLine, MVBarLineBeginRepeat);
    view->SetTool(94, 0); // end repeat: the hovered bar's own line
    Click(3, 0);
    EXPECT_EQ(view->pScore->GetBar(3)->endBarLine, MVBarLineEndRepeat);
    // The index counts from 0, so three clicks have made three commands.
    EXPECT_EQ(view->commandStack.currentIndex, 2);
}

TEST_F(MVCellPropertyOperations, SegnoSitsAtTheStartOtherMarkersAtTheEnd)
{
    UseScore(TwoStaves(false), 1600, 700);
    view->SetTool(98, 0); // Segno
    Click(1, 0);
    EXPECT_EQ(view->pScore->GetBar(1)->repeatMark, MVBarRepeatSegno);
    // The mark's x is in stave heights from the bar's left edge, headers included.
    EXPECT_FLOAT_EQ(view->pScore->GetBar(1)->repeatMarkX, 0.4f);
    view->SetTool(97, 0); // Coda
    Click(2, 0);
    const MVBar* bar = view->pScore->GetBar(2);
    EXPECT_EQ(bar->repeatMark, MVBarRepeatCoda);
    // The sum is the bar's full width, and the mark sits 0.4 inside its right end: a bar 5.0 wide
    // puts it at 4.6.
    EXPECT_FLOAT_EQ(bar->repeatMarkX, bar->clefWidth + bar->keyWidth + bar->timeWidth + bar->bodyWidth +
                                          bar->extraWidth + bar->repeatMargin - 0.4f);
    EXPECT_STREQ(TopName(), "Set Bar Line Repeat");
}

TEST_F(MVCellPropertyOperations, TimeSignatureToolPreviewsTheBarAndAClickKeepsIt)
{
    UseScore(TwoStaves(false), 1600, 700);
    view->SetTool(83, 0); // 3/4
    Hover(2, 0);
    EXPECT_EQ(view->pScore->GetBar(2)->timeSignature.beats, 3u);
    HoverOff();
    EXPECT_EQ(view->pScore->GetBar(2)->timeSignature.beats, 4u);
    // The time signature belongs to the bar, so a click on stave 1 sets it just as one on stave 0
    // would. The withdrawn preview left no command, which is why this one is at index 0.
    Click(1, 1);
    EXPECT_EQ(view->pScore->GetBar(1)->timeSignature.beats, 3u);
    EXPECT_EQ(view->commandStack.currentIndex, 0);
}

TEST_F(MVCellPropertyOperations, TimeSignatureDialogToolSetsTheChosenSignatureOrNoTool)
{
    UseScore(TwoStaves(false), 1600, 700);
    // The dialog opens while the tool is being set, not at the click. The chosen 5/8 is then
    // carried by the same kind of operation that the fixed signatures use.
    view->SetTool(kMVToolTimeSignatureDialog, 0);
    EXPECT_EQ(answers.presetBeats, 6u);
    EXPECT_EQ(answers.presetUnit, 4u);
    ASSERT_NE(view->pOperation, nullptr);
    EXPECT_EQ(view->pOperation->GetOperationType(), kMVOperationSetCellProperty);
    Click(1, 0);
    const MVTimeSignature chosen{MVTimeNumbers, 5, 8};
    EXPECT_TRUE(view->pScore->GetBar(1)->timeSignature == chosen);
    EXPECT_EQ(view->commandStack.currentIndex, 0);
    // Cancelled, or answered with a signature no bar can have: no tool.
    for (const uint32_t beats : {5u, 0u}) {
        // A 5 stands for the cancelled dialog, while 0 is confirmed but has no beats. Both end
        // with no operation and the selection tool, and the index stays at the one command made
        // before.
        answers.confirm = beats != 5;
        answers.beats = beats;
        view->SetTool(kMVToolTimeSignatureDialog, 0);
        EXPECT_EQ(view->pOperation, nullptr) << beats;
        EXPECT_EQ(view->nToolID, kMVToolSelection) << beats;
    }
    EXPECT_EQ(view->commandStack.currentIndex, 0);
}

TEST_F(MVCellPropertyOperations, ClicksOnClefTimeAndFinalBarLineOpenTheirMenus)
{
    UseScore(TwoStaves(false), 1600, 700);
    MVScore& score = *view->pScore;
    MVCell* cell = score.GetCell(0, 1);
    // The operations are built and run by hand here, without a tool or a mouse position; releasing
    // the button finishes them and opens the menu.
    MVChangeCellPropertyOperation<MVClefType> clef(cell->clef, cell);
    clef.Init(view.get());
    EXPECT_EQ(clef.GetOperationType(), kMVOperationChangeCellProperty);
    EXPECT_EQ(clef.EvLButtonUp(), MVOperationFinished);
    EXPECT_NE(view->pRadialMenu, nullptr);
    // Closed each time so that the next check sees a menu opened by its own operation, and so that
    // the last one can expect none.
    view->CloseRadialMenu();
    MVChangeCellPropertyOperation<MVBarLineType> line(MVBarLineStandard, score.GetCell(3, 0));
    line.Init(view.get());
    EXPECT_EQ(line.EvLButtonUp(), MVOperationFinished);
    EXPECT_NE(view->pRadialMenu, nullptr);
    view->CloseRadialMenu();
    // Without a cell the operation still finishes, but no menu is opened.
    MVChangeCellPropertyOperation<MVClefType> none(MVClefTreble, nullptr);
    none.Init(view.get());
    EXPECT_EQ(none.EvLButtonUp(), MVOperationFinished);
    EXPECT_EQ(view->pRadialMenu, nullptr);
    // Opening the menus changes nothing in the score by itself, so there is nothing to undo.
    EXPECT_FALSE(view->commandStack.CanUndo());
}

} // namespace
