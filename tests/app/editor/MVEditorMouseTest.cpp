/*
 * Feeds scripted operations and synthetic mouse, wheel and modifier-key input to an editor view
 * and checks the tool, transform, selection and pitches that result. The scripted operation writes
 * its calls into a log owned by the test, so the order of starting, deferring, finishing and
 * deletion can be compared as one list. Tool changes are read from the list kept by the fixture's
 * main window. Log and list are cleared midway where a comparison should cover only what follows.
 * Panning shows as a moved origin of the transform, zooming as a changed distance between two
 * mapped points.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVPart.h"
#include "app/model/MVScoreLocation.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "app/scene/MVSceneNode.h"
#include "app/tools/MVOperation.h"
#include "platform/core/PClock.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/MVEditorFixture.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

using mvtest::RecordingView;

// Records what the view calls and answers with scripted states.
class ScriptedOperation : public MVOperation {
public:
    // The log is held by reference and written to even from the destructor, so the vector must
    // outlive the operation. The tests therefore end with the view holding none of these
    // operations.
    explicit ScriptedOperation(std::vector<std::string>& log, const char* name, bool resumable = true)
        : m_log(log), m_name(name), m_resumable(resumable)
    {
    }
    // Logging the deletion makes ownership visible: the tests never delete an operation, so a
    // "delete" entry shows when the view let go of it.
    ~ScriptedOperation() override { m_log.push_back(m_name + " delete"); }
    int GetOperationType() override { return 23; }
    bool IsResumable() override { return m_resumable; }
    MVOperationState Start() override
    {
        m_log.push_back(m_name + " start");
        return startState;
    }
    void Cancel() override { m_log.push_back(m_name + " cancel"); }
    void Defer() override { m_log.push_back(m_name + " defer"); }
    void Finish() override { m_log.push_back(m_name + " finish"); }
    MVOperationState EvRButtonUp() override { return rightUpState; }
    MVOperationState EvLButtonDown(bool& handled) override
    {
        handled = false;
        return MVOperationContinue;
    }
    // Both states are set after construction and before the operation is handed to the view; left
    // alone, they keep the operation running.
    MVOperationState startState = MVOperationContinue;
    MVOperationState rightUpState = MVOperationContinue;

private:
    std::vector<std::string>& m_log;
    std::string m_name;
    bool m_resumable;
};

class MVEditorMouse : public mvtest::EditorFixture<RecordingView> {
protected:
    MVEditorMouse() : EditorFixture("MVEditorMouseTest.") {}
    void SetUp() override
    {
        EditorFixture::SetUp();
        // A fatal failure in the base set-up only returns from that function, so without this
        // check the score would be loaded into a fixture that is only half built.
        if (HasFatalFailure())
            return;
        UseScore(NotesInBarsZeroAndTwoScore());
    }
};


TEST_F(MVEditorMouse, OperationsStartDeferResumeFinishAndCancel)
{
    std::vector<std::string> log;
    auto* a = new ScriptedOperation(log, "a");
    view->StartOperationDeferring(a);
    EXPECT_EQ(view->pOperation, a);
    EXPECT_EQ(a->pView, view.get());

    // A resumable operation waits for the new one and comes back after it
    // finishes, started afresh.
    auto* b = new ScriptedOperation(log, "b", false);
    // Set by hand so that the check below proves that starting an operation clears it.
    view->bVoiceOverride = true;
    view->StartOperationDeferring(b);
    EXPECT_EQ(view->pDeferredOperation, a);
    EXPECT_EQ(view->pOperation, b);
    EXPECT_FALSE(view->bVoiceOverride);

    // Nothing is put aside for an operation that cannot wait.
    view->StartOperationDeferring(new ScriptedOperation(log, "c"));
    // b was built as not resumable, so c is refused: the log below shows it deleted without ever
    // being started.
    EXPECT_EQ(view->pOperation, b);

    view->CheckOperation(MVOperationFinished);
    EXPECT_EQ(view->pOperation, a);
    EXPECT_EQ(view->pDeferredOperation, nullptr);
    // With a coming back there is no fall back to the selection tool, so no tool change is
    // recorded.
    EXPECT_TRUE(m_main.tools.empty());
    const std::vector<std::string> expected{"a start", "a defer", "b start", "c delete",
                                            "b finish", "b delete", "a start"};
    EXPECT_EQ(log, expected);

    // A cancel drops the waiting operation too, and the selection tool
    // comes back.
    view->StartOperationDeferring(new ScriptedOperation(log, "d"));
    // a is waiting behind d at this point. Clearing the log drops the entries made while d
    // started, so the next list holds only the effects of the cancel.
    log.clear();
    view->CheckOperation(MVOperationCancelled);
    EXPECT_EQ(view->pOperation, nullptr);
    EXPECT_EQ(view->pDeferredOperation, nullptr);
    // Only the running operation is told of the cancel; the waiting one is deleted without a call
    // of its own.
    const std::vector<std::string> cancelled{"d cancel", "d delete", "a delete"};
    EXPECT_EQ(log, cancelled);
    ASSERT_FALSE(m_main.tools.empty());
    EXPECT_EQ(m_main.tools.back(), kMVToolSelection);

    // An operation done at once is finished at its start.
    log.clear();
    auto* e = new ScriptedOperation(log, "e");
    e->startState = MVOperationFinished;
    view->StartOperation(e);
    EXPECT_EQ(view->pOperation, nullptr);
    const std::vector<std::string> atOnce{"e start", "e finish", "e delete"};
    EXPECT_EQ(log, atOnce);
}

TEST_F(MVEditorMouse, RightClicksCancelToolsOrSelectTheBarUnderThePointer)
{
    // A tool that gives up on a right click: no bar is selected.
    std::vector<std::string> log;
    auto* tool = new ScriptedOperation(log, "tool");
    tool->rightUpState = MVOperationCancelled;
    view->StartOperation(tool);
    MVNodeLink* far = Head(NoteAt(2, 0));
    const LPointTemplate<float> p = Centre(far);
    view->EvRButtonUp(int(p.x), int(p.y) + 60);
    EXPECT_EQ(view->pOperation, nullptr);
    EXPECT_EQ(m_main.tools.back(), kMVToolSelection);
    EXPECT_FALSE(view->HasBarSelection());

    // Empty stave space in a bar after the range selects that bar; inside
    // the range the range stays.
    MVScoreLocation where;
    // The view's transform maps score to view coordinates, so its inverse takes the pointer
    // position back to the score for the hit test.
    LMatrix<float> inverse = view->mTransform;
    ASSERT_TRUE(inverse.Invert());
    const int x = int(p.x);
    const int y = int(p.y) + 3;
    view->pScore->ComputeLocation(inverse.TransformPoint(float(x), float(y)), where, 0.5f);
    // These checks make sure that the chosen point really hits a cell of bar 2; the expectations
    // below depend on it, and the last one reads the cell.
    ASSERT_NE(where.cell, nullptr);
    ASSERT_EQ(MVCellBarIndex(where.cell), 2);
    view->ResetFocus();
    // Three bars from bar 0 are bars 0, 1 and 2, so the click in bar 2 falls inside the range.
    view->SetBarSelection(0, 3, static_cast<unsigned>(-1));
    view->bTrackFocus = false;
    view->EvRButtonUp(x, y);
    EXPECT_EQ(view->nBarSelectionStart, 0);
    EXPECT_EQ(view->nBarSelectionCount, 3u);
    // Two bars from bar 0 end at bar 1, so the same click now lies outside and replaces the range
    // with bar 2 alone, on the stave that was hit.
    view->SetBarSelection(0, 2, static_cast<unsigned>(-1));
    view->EvRButtonUp(x, y);
    EXPECT_EQ(view->nBarSelectionStart, 2);
    EXPECT_EQ(view->nBarSelectionCount, 1u);
    EXPECT_EQ(view->nBarSelectionStave, MVCellStaveIndex(where.cell));
}

TEST_F(MVEditorMouse, MiddleAndEmptyLeftDragsPanAndRestoreTheTool)
{
    m_main.SetTool(6, 0);
    const LMatrix<float> before = view->mTransform;
    view->EvMButtonDown(400, 300);
    EXPECT_TRUE(view->bPanning);
    EXPECT_EQ(view->nToolID, 5u);
    view->EvMouseMove(400, 260);
    EXPECT_NE(view->mTransform.TransformPoint(0.f, 0.f).y, before.TransformPoint(0.f, 0.f).y);
    view->EvMButtonUp(400, 260);
    EXPECT_FALSE(view->bPanning);
    EXPECT_EQ(view->nToolID, 6u);
    // Giving the tool back must also start its operation again; the restored id alone would leave
    // a tool that does nothing.
    ASSERT_NE(view->pOperation, nullptr);
    EXPECT_EQ(view->pOperation->GetOperationType(), kMVOperationZoom);
    EXPECT_EQ(view->nToolBeforePanning, int(kMVToolSelection));

    // A left click on nothing while a tool other than selection is current
    // and no operation takes the click pans; with the selection tool it
    // arms the box instead.
    m_main.SetTool(kMVToolSelection, 0);
    // Writing the id directly, without SetTool, leaves no operation running that could take the
    // click.
    view->nToolID = 114;
    m_main.tools.clear();
    view->EvLButtonDown(2, 2);
    if (!view->HasBarSelection()) {
        EXPECT_TRUE(view->bPanning);
        view->EvLButtonUp(2, 2);
        EXPECT_FALSE(view->bPanning);
        // The chord tool comes back; without its record it cannot run and
        // the selection tool follows.
        EXPECT_EQ(m_main.tools, (std::vector<MVToolID>{5, 114, kMVToolSelection}));
        EXPECT_EQ(view->nToolID, kMVToolSelection);
        view->EvLButtonDown(2, 2);
        EXPECT_FALSE(view->bPanning);
        EXPECT_TRUE(view->bSelectionBoxArmed);
        view->EvLButtonUp(2, 2);
        EXPECT_FALSE(view->bSelectionBoxArmed);
    } else {
        ADD_FAILURE() << "the corner of the view lies on a bar";
    }
}

TEST_F(MVEditorMouse, TheZoomToolZoomsOnEveryWheelEventOthersScroll)
{
    view->ResetCursorPosition(400, 300);
    // The distance between the images of (1, 0) and (0, 0) is the horizontal scale; any scrolling
    // moves both points alike and cancels out.
    const float scale = view->mTransform.TransformPoint(1.f, 0.f).x - view->mTransform.TransformPoint(0.f, 0.f).x;
    m_main.SetTool(6, 0);
    view->EvMouseWheel(400, 300, 120);
    const float zoomed = view->mTransform.TransformPoint(1.f, 0.f).x - view->mTransform.TransformPoint(0.f, 0.f).x;
    EXPECT_GT(zoomed, scale);
    m_main.SetTool(kMVToolSelection, 0);
    view->EvMouseWheel(400, 300, 120);
    const float same = view->mTransform.TransformPoint(1.f, 0.f).x - view->mTransform.TransformPoint(0.f, 0.f).x;
    EXPECT_FLOAT_EQ(same, zoomed);
}

TEST_F(MVEditorMouse, PartNamesSplitAtTheLastBackslashAndLoseOuterSpaces)
{
    struct Case {
        const char* text;
        const char* name;
        const char* abbreviation;
    } cases[] = {
        {"Violin\\ Vln. ", "Violin", "Vln."},
        {"A\\B\\C", "A\\B", "C"},
        {"  Flute ", "Flute", ""},
    };
    MVPart* part = view->pScore->GetPart(0);
    ASSERT_NE(part, nullptr);
    for (const Case& c : cases) {
        view->SetPartName(part, c.text);
        EXPECT_STREQ(part->name.GetString(), c.name) << c.text;
        EXPECT_STREQ(part->shortName.GetString(), c.abbreviation) << c.text;
    }
    // Each case was applied to the same part as a step of its own, so one undo goes from "Flute"
    // back to the second case. The null text after it leaves that name alone.
    view->Undo();
    EXPECT_STREQ(part->name.GetString(), "A\\B");
    view->SetPartName(part, nullptr);
    EXPECT_STREQ(part->name.GetString(), "A\\B");
}

} // namespace

namespace {

TEST_F(MVEditorMouse, OptionWheelMovesTheOneSelectedPitchByDeltaOverEight)
{
    MVNote* note = NoteAt(0, 0);
    MVPitch* pitch = note->pitches[0];
    view->Select(Head(note));
    const uint32_t step = pitch->step;

    // Without Option the wheel scrolls and the pitch stays.
    view->EvMouseWheel(400, 300, 16);
    EXPECT_EQ(pitch->step, step);

    PKeyboardSetCurrentModifierFlags(PEventModifierFlagOption);
    const LPointTemplate<float> origin = view->mTransform.TransformPoint(0.f, 0.f);
    view->EvMouseWheel(400, 300, 16);
    EXPECT_EQ(pitch->step, step + 2);
    // The origin has not moved, so the wheel event was used up by the pitch and did not scroll as
    // well.
    EXPECT_EQ(view->mTransform.TransformPoint(0.f, 0.f).y, origin.y);
    view->EvMouseWheel(400, 300, -40);
    // -40 / 8 is -5, counted from the step + 2 reached before, which gives step - 3.
    EXPECT_EQ(pitch->step, step - 3);
    // Down to step 0, whose semitone is 0: no change.
    view->EvMouseWheel(400, 300, -4000);
    EXPECT_EQ(pitch->step, step - 3);
    view->Undo();
    // The undo takes back the move by -5, which shows that the refused move to step 0 left no undo
    // entry.
    EXPECT_EQ(pitch->step, step + 2);

    // Two selected pitches: the wheel scrolls.
    view->Select(Head(NoteAt(0, 2)));
    view->EvMouseWheel(400, 300, 16);
    EXPECT_EQ(pitch->step, step + 2);
    // The modifier flags are set outside the view, so leaving Option on could change how later
    // tests in the same process behave.
    PKeyboardSetCurrentModifierFlags(0);
}

} // namespace
