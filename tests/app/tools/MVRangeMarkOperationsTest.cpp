// The range-mark tools driven through the view: two clicks draw a mark,
// the move's handles reshape it, the delete takes its linked copies, and
// each ends in one undo step.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/commands/MVCommand.h"
#include "app/editor/MVNodeEvents.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVSystem.h"
#include "app/scene/MVRangeMarkNodes.h"
#include "app/tools/MVCellBindings.h"
#include "app/tools/MVRangeMarkOperations.h"
#include "platform/windows/PKeyboard.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVEditorFixture.h"

namespace {

// Drives the range-mark tools and their move and delete operations with simulated mouse events,
// then checks the marks, the undo stack and the view's current operation. At and PointDevice turn
// a bar position or a page point into a device pixel, move the mouse there and remember the pixel
// in m_x and m_y; Click presses and releases at that remembered pixel, so a move must come first.
// SetUp gives each fixture test a new four-stave score, which the linked-stave test replaces with
// its own. Drawing takes two clicks, while reshaping is a press on a handle, a move and a release.
class MVRangeMarkTools : public mvtest::EditorFixture<MVEditorView> {
protected:
    MVRangeMarkTools() : EditorFixture("MVRangeMarkOperationsTest.") {}
    void SetUp() override
    {
        EditorFixture::SetUp();
        // An ASSERT that fails in the base SetUp leaves only that function, so without this check
        // UseScore would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        UseScore(Builder().Build());
    }
    void TearDown() override
    {
        // The modifier flags are set through a free function and not held by the fixture, so they
        // are cleared here to keep one test's keys from reaching the next.
        PKeyboardSetCurrentModifierFlags(0);
        EditorFixture::TearDown();
    }
    static mvtest::ScoreBuilder Builder()
    {
        // Staves are numbered across the parts: 0 and 1 are the piano, 2 the tablature and 3 the
        // percussion. Only stave 0 has notes, at 0.5, 1.5 and 2.5 in bar 0 and at 0.5 in bar 1.
        // The builder is returned unbuilt so that a test can still add a link between staves.
        mvtest::ScoreBuilder b;
        b.Part("Piano", {mvtest::Standard(), mvtest::Standard()})
            .Part("Guitar", {mvtest::Tablature()})
            .Part("Drums", {mvtest::Percussion()})
            .Bars(3)
            .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
            .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {37})
            .Note(0, 0, 0, 2.5f, MVNoteTypeQuarter, {36})
            .Note(1, 0, 0, 0.5f, MVNoteTypeQuarter, {38});
        return b;
    }
    MVCell* Cell(unsigned bar, unsigned stave) { return view->pScore->GetCell(bar, stave); }
    // The pointer at bar position x, y stave units below the top line.
    void At(unsigned bar, unsigned stave, float x, float y)
    {
        // No note is set in the binding, so x is taken as a position in the bar of the given cell.
        MVCellBinding b;
        b.x = x;
        b.y = y;
        const LPointTemplate<float> page = _ComputeAbsolutionPositionFromCellBinding(b, *view->pScore, Cell(bar, stave));
        const LPointTemplate<float> p = view->mTransform.TransformPoint(page);
        // Rounding to whole pixels shifts the point slightly, which is why positions that come
        // from clicks are compared with a tolerance of 0.05.
        m_x = static_cast<int>(std::lround(p.x));
        m_y = static_cast<int>(std::lround(p.y));
        view->EvMouseMove(m_x, m_y);
    }
    // For points already in page coordinates, such as the handle positions in a move operation's
    // endLine.
    void PointDevice(const LPointTemplate<float>& page)
    {
        const LPointTemplate<float> p = view->mTransform.TransformPoint(page);
        m_x = static_cast<int>(std::lround(p.x));
        m_y = static_cast<int>(std::lround(p.y));
        view->EvMouseMove(m_x, m_y);
    }
    void Click()
    {
        view->EvLButtonDown(m_x, m_y);
        view->EvLButtonUp(m_x, m_y);
    }
    void ClickAt(unsigned bar, unsigned stave, float x, float y)
    {
        At(bar, stave, x, y);
        Click();
    }
    template <class Mark>
    static float BoundX(const Mark& m, bool end)
    {
        // The position is relative to the bar of the bound's own cell. For a mark that crosses a
        // bar line the start can therefore have the larger number, and the cell has to be checked
        // as well.
        const auto* p = end ? m.GetEnd() : m.GetStart();
        return MVGetBindingBarPosition(p->binding) + p->binding.xOffset;
    }
    int m_x = 0;
    int m_y = 0;
};

TEST_F(MVRangeMarkTools, TwoClicksDrawAHairpinThatRunsLeftToRight)
{
    view->SetTool(50, 0);
    ASSERT_NE(view->pOperation, nullptr);
    EXPECT_EQ(view->pOperation->GetOperationType(), kMVOperationCreateHairpin);
    EXPECT_TRUE(view->pOperation->IsResumable());

    // The same place twice: nothing.
    ClickAt(0, 0, 1.0f, 1.5f);
    // After the first click the tool is in the middle of a mark, so it is not resumable and focus
    // tracking is off until the second click.
    EXPECT_FALSE(view->pOperation->IsResumable()) << "drawing";
    EXPECT_FALSE(view->bTrackFocus);
    Click();
    EXPECT_TRUE(view->pScore->hairpins.IsEmpty());
    EXPECT_EQ(view->commandStack.GetCurrent(), nullptr);
    EXPECT_TRUE(view->bTrackFocus);

    // Right to left, across a bar line, ending over another stave.
    ClickAt(1, 0, 1.0f, 1.5f);
    // The pointer passes over bar 0 on the first stave before it goes down to stave 1. From then
    // on only its x counts: the end stays in the stave 0 cell last visited and takes 1.6 from the
    // pointer.
    At(0, 0, 1.1f, 1.5f);
    At(0, 1, 1.6f, 1.5f);
    Click();
    ASSERT_EQ(view->pScore->hairpins.GetCount(), 1u);
    // The first click was in bar 1 and the second in bar 0, so the bounds have been swapped: the
    // start is at 1.6 in bar 0 and the end at 1.0 in bar 1.
    const MVHairpin& h = *view->pScore->hairpins[0];
    EXPECT_EQ(h.GetStart()->cell, Cell(0, 0)) << "the end stays on the first stave";
    EXPECT_EQ(h.GetEnd()->cell, Cell(1, 0));
    EXPECT_NEAR(BoundX(h, false), 1.6f, 0.05f) << "the pointer's x in the last cell of the stave";
    EXPECT_NEAR(BoundX(h, true), 1.0f, 0.05f);
    EXPECT_FLOAT_EQ(h.GetStart()->binding.y, h.GetEnd()->binding.y);
    ASSERT_NE(view->commandStack.GetCurrent(), nullptr);
    EXPECT_STREQ(view->commandStack.GetCurrent()->GetName(), "Create Hairpin");
    EXPECT_TRUE(view->pOperation->IsResumable()) << "waiting for the next";

    // The cell's own mark list is checked here, as it has to follow undo and redo together with
    // the score's list.
    view->Undo();
    EXPECT_EQ(Cell(0, 0)->Marks().hairpins.GetCount(), 0u);
    view->Redo();
    EXPECT_EQ(Cell(0, 0)->Marks().hairpins.GetCount(), 1u);
}

TEST_F(MVRangeMarkTools, OctaveAndPedalToolsRefuseTablatureAndPercussion)
{
    // Tools 118 and 123 place nothing on staves 2 and 3, while 50, 146 and 148 do place a mark on
    // the tablature or percussion stave they are tried on.
    struct Case {
        MVToolID tool;
        unsigned stave;
        bool placeable;
    } cases[] = {{118, 0, true},  {118, 2, false}, {118, 3, false}, {123, 2, false}, {123, 3, false},
                 {123, 1, true},  {50, 2, true},   {146, 3, true},  {148, 2, true}};
    for (const Case& c : cases) {
        view->SetTool(c.tool, 0);
        ASSERT_NE(view->pOperation, nullptr) << c.tool;
        ClickAt(0, c.stave, 0.5f, -1.0f);
        ClickAt(0, c.stave, 2.5f, -1.0f);
        uint64_t marks = 0;
        const MVCellRangeMarks& m = Cell(0, c.stave)->Marks();
        // All five lists are added up, so a mark of the wrong kind would also be noticed.
        marks = m.hairpins.GetCount() + m.octaveMarks.GetCount() + m.pedalLines.GetCount() +
                m.guitarLines.GetCount() + m.vibratos.GetCount();
        EXPECT_EQ(marks, c.placeable ? 1u : 0u) << "tool " << c.tool << " stave " << c.stave;
        // The tool is put away before the undo, and the undo runs only when a mark was made. Each
        // case thus starts with an empty cell, though several cases share a stave.
        view->SetTool(kMVToolSelection, 0);
        if (marks)
            view->Undo();
    }
}

TEST_F(MVRangeMarkTools, TheEndPointStopsShortOfTheStartAndMovesTheWholeMarkUpAndDown)
{
    view->SetTool(50, 0);
    ClickAt(0, 0, 0.6f, 1.5f);
    ClickAt(0, 0, 2.4f, 1.5f);
    view->SetTool(kMVToolSelection, 0);
    ASSERT_EQ(view->pScore->hairpins.GetCount(), 1u);
    MVHairpin* h = view->pScore->hairpins[0];
    // Drawn at the stave's dynamic line, under the notes, wherever the
    // clicks were.
    const float line = h->GetStart()->binding.y;
    EXPECT_GT(line, 1.35f - 1e-4f);
    EXPECT_FLOAT_EQ(h->GetEnd()->binding.y, line);

    // The links tie a mark to its nodes in the scene; the first one leads to the node the view
    // shows for this hairpin.
    MVHairpinNode* node = dynamic_cast<MVHairpinNode*>(Node(h->links[0]));
    ASSERT_NE(node, nullptr);
    // These two operations are only inspected and never started, so the test owns and frees them.
    // The move started below is handed to the view and not deleted here.
    std::unique_ptr<MVOperation> fromNode(MVNodeClickOperation(*node));
    ASSERT_NE(fromNode, nullptr);
    EXPECT_EQ(fromNode->GetOperationType(), kMVOperationMoveHairpin);
    std::unique_ptr<MVOperation> deleteOp(MVNodeDeleteOperation(*node));
    ASSERT_NE(deleteOp, nullptr);
    EXPECT_EQ(deleteOp->GetOperationType(), kMVOperationDeleteHairpin);

    auto* move = new MVMoveRangeMarkOperation<MVHairpin>(h, true, true);
    view->StartOperation(move);
    ASSERT_EQ(view->pOperation, move);
    EXPECT_EQ(node->GetState(), kMVPickableStateSelected);
    const float startX = BoundX(*h, false);

    // The first endLine point answers as handle 4 and the second as handle 3, which the snapping
    // test uses. The handle under the pointer is found on the mouse move, before the press.
    PointDevice(move->endLine[0]);
    EXPECT_EQ(move->nHitHandle, 4);
    view->EvLButtonDown(m_x, m_y);
    EXPECT_EQ(move->nDragMode, 4);
    At(0, 0, 0.2f, 0.5f);
    // The pointer goes to 0.2, left of the start at about 0.6, yet the end halts 0.325 to the
    // right of the start, at about 0.925. The vertical move to 0.5 is not held back and applies to
    // both bounds.
    EXPECT_NEAR(BoundX(*h, true) - startX, 0.325f, 1e-3f) << "stops short of the start";
    EXPECT_FLOAT_EQ(h->GetStart()->binding.y, 0.5f) << "the whole mark moved up";
    EXPECT_FLOAT_EQ(h->GetEnd()->binding.y, 0.5f);
    view->EvLButtonUp(m_x, m_y);
    ASSERT_NE(view->commandStack.GetCurrent(), nullptr);
    EXPECT_STREQ(view->commandStack.GetCurrent()->GetName(), "Move Hairpin");
    EXPECT_EQ(view->pOperation, move) << "stays for further drags";

    // A press away from every handle ends it.
    At(2, 0, 1.0f, 4.0f);
    Click();
    EXPECT_NE(view->pOperation, move);
    EXPECT_EQ(node->GetState(), kMVPickableStateNormal);

    // A single undo restores both the end's x and the height, since the whole drag was recorded as
    // one step at the release.
    view->Undo();
    EXPECT_NEAR(BoundX(*h, true), 2.4f, 0.05f);
    EXPECT_FLOAT_EQ(h->GetStart()->binding.y, line);
}

TEST_F(MVRangeMarkTools, AnOctaveAnchorSnapsToANoteAHairpinKeepsItsOffset)
{
    view->SetTool(118, 0);
    ClickAt(0, 0, 0.5f, -1.0f);
    ClickAt(0, 0, 1.9f, -1.0f);
    view->SetTool(50, 0);
    ClickAt(0, 1, 0.5f, 1.5f);
    ClickAt(0, 1, 1.9f, 1.5f);
    view->SetTool(kMVToolSelection, 0);
    ASSERT_EQ(view->pScore->octaveMarks.GetCount(), 1u);
    ASSERT_EQ(view->pScore->hairpins.GetCount(), 1u);
    MVOctaveMark* octave = view->pScore->octaveMarks[0];
    MVHairpin* hairpin = view->pScore->hairpins[0];

    // The factory chooses the settings by the kind of mark: an octave mark gets no free horizontal
    // offset, a hairpin does. The cast relies on it returning the operation for the same mark
    // type.
    auto* move = static_cast<MVMoveRangeMarkOperation<MVOctaveMark>*>(MVMakeMoveRangeMarkOperation(octave));
    ASSERT_FALSE(move->bFreeHorizontalOffset);
    view->StartOperation(move);
    PointDevice(move->endLine[1]);
    ASSERT_EQ(move->nHitHandle, 3);
    view->EvLButtonDown(m_x, m_y);
    // The pointer is released at 2.45, close to the third note at 2.5. The end binds to that note
    // with a zero offset instead of keeping the 0.05 difference.
    At(0, 0, 2.45f, -1.0f);
    view->EvLButtonUp(m_x, m_y);
    EXPECT_EQ(octave->GetEnd()->binding.note.Get(), mvtest::NoteAt(*view->pScore, 0, 0, 0, 2));
    EXPECT_FLOAT_EQ(octave->GetEnd()->binding.xOffset, 0.0f) << "on the note";
    // The move stays active after a release, so it is ended before the hairpin's move starts.
    view->CancelOperation();

    // The hairpin's end is free: the anchor moves under the point.
    const float before = BoundX(*hairpin, true);
    auto* free = static_cast<MVMoveRangeMarkOperation<MVHairpin>*>(MVMakeMoveRangeMarkOperation(hairpin));
    ASSERT_TRUE(free->bFreeHorizontalOffset);
    view->StartOperation(free);
    PointDevice(free->endLine[1]);
    ASSERT_EQ(free->nHitHandle, 3);
    view->EvLButtonDown(m_x, m_y);
    At(0, 1, 2.45f, 1.5f);
    view->EvLButtonUp(m_x, m_y);
    EXPECT_NEAR(BoundX(*hairpin, true), before, 1e-4f) << "keeps its offset";
}

TEST_F(MVRangeMarkTools, ANewPedalLineCutsAnOverlappedOneInOneStepAHairpinNever)
{
    view->SetTool(123, 0);
    // This line runs from 0.5 in bar 0 to 2.0 in bar 1; the next one, from 1.5 to 2.5 in bar 0,
    // lies wholly inside it.
    ClickAt(0, 0, 0.5f, 2.0f);
    ClickAt(1, 0, 2.0f, 2.0f);
    ASSERT_EQ(view->pScore->pedalLines.GetCount(), 1u);
    MVPedalLine* old = view->pScore->pedalLines[0];
    const float oldEnd = BoundX(*old, true);
    MVCell* oldEndCell = old->GetEnd()->cell;

    ClickAt(0, 0, 1.5f, 2.0f);
    ClickAt(0, 0, 2.5f, 2.0f);
    // The cut may move the end into another cell or only shift it within the same one, so either
    // change passes. The old mark is altered in place, and its pointer is used again after the
    // undo.
    EXPECT_TRUE(old->GetEnd()->cell != oldEndCell || std::fabs(BoundX(*old, true) - oldEnd) > 0.01f)
        << "the old line was cut";
    view->Undo();
    EXPECT_EQ(old->GetEnd()->cell, oldEndCell) << "one undo gives the old line back";
    EXPECT_NEAR(BoundX(*old, true), oldEnd, 1e-4f);

    view->SetTool(50, 0);
    // The hairpins repeat the same overlap on stave 1, so a cut would show as the first one no
    // longer ending in bar 1.
    ClickAt(0, 1, 0.5f, 1.5f);
    ClickAt(1, 1, 2.0f, 1.5f);
    ClickAt(0, 1, 1.5f, 1.5f);
    ClickAt(0, 1, 2.5f, 1.5f);
    ASSERT_EQ(view->pScore->hairpins.GetCount(), 2u);
    EXPECT_EQ(view->pScore->hairpins[0]->GetEnd()->cell, Cell(1, 1)) << "hairpins are never cut";
}

TEST_F(MVRangeMarkTools, OnLinkedStavesOneUndoTakesEveryCopyAndAHiddenStaveIsShown)
{
    UseScore(Builder().Link(0, 1).Build());
    MVSystem* system = Cell(0, 0)->bar->system;
    // The count is checked first because hidden is indexed by stave below.
    ASSERT_TRUE(system && system->perStaveCount > 1);
    system->hidden[1] = true;
    // The stave is hidden by writing the flag directly, without a command, so the layout has to be
    // marked dirty and committed before the scene is updated. This also leaves the undo stack
    // without a step for the hiding.
    view->pScore->bLayoutDirty = true;
    view->pScore->CommitChange();
    view->UpdateScene();

    view->SetTool(50, 0);
    ClickAt(0, 0, 0.5f, 1.5f);
    ClickAt(0, 0, 2.5f, 1.5f);
    EXPECT_FALSE(system->hidden[1]) << "the linked stave is shown";
    ASSERT_EQ(Cell(0, 1)->Marks().hairpins.GetCount(), 1u) << "the copy";
    const MVHairpin* copy = Cell(0, 1)->Marks().hairpins[0];
    EXPECT_NEAR(BoundX(*copy, false), 0.5f, 0.05f);
    EXPECT_FLOAT_EQ(copy->GetStart()->binding.y, Cell(0, 0)->Marks().hairpins[0]->GetStart()->binding.y);
    // The mark, its copy and the showing of the stave are grouped, which lets the one undo below
    // take back all three.
    EXPECT_NE(dynamic_cast<MVGroupCommand*>(view->commandStack.GetCurrent()), nullptr);

    view->Undo();
    EXPECT_EQ(Cell(0, 0)->Marks().hairpins.GetCount(), 0u);
    EXPECT_EQ(Cell(0, 1)->Marks().hairpins.GetCount(), 0u);
    EXPECT_TRUE(system->hidden[1]) << "and hidden again";
    view->Redo();
    ASSERT_EQ(Cell(0, 0)->Marks().hairpins.GetCount(), 1u);

    // Deleting through the node takes the copy in the same step.
    view->SetTool(kMVToolSelection, 0);
    // The mark is fetched again after the redo, and its node is looked up from it.
    MVHairpin* mark = Cell(0, 0)->Marks().hairpins[0];
    MVPickable* node = Node(mark->links[0]);
    ASSERT_NE(node, nullptr);
    // The delete does its work as it starts and needs no mouse input, so no operation is left in
    // the view afterwards.
    view->StartOperation(MVNodeDeleteOperation(*node));
    EXPECT_EQ(view->pOperation, nullptr);
    EXPECT_EQ(Cell(0, 0)->Marks().hairpins.GetCount(), 0u);
    EXPECT_EQ(Cell(0, 1)->Marks().hairpins.GetCount(), 0u);
    view->Undo();
    EXPECT_EQ(Cell(0, 0)->Marks().hairpins.GetCount(), 1u);
    EXPECT_EQ(Cell(0, 1)->Marks().hairpins.GetCount(), 1u);
}

TEST_F(MVRangeMarkTools, CancelWhileDrawingDiscardsTheMark)
{
    view->SetTool(146, 0);
    ClickAt(0, 0, 0.5f, -1.0f);
    At(0, 0, 2.0f, -1.0f);
    // While it is being drawn the mark is already in the score's list, though no command exists
    // yet. The cancel must therefore remove it from both the score and the cell, as an undo could
    // not.
    ASSERT_EQ(view->pScore->guitarLines.GetCount(), 1u);
    view->EvRButtonDown(m_x, m_y);
    view->EvRButtonUp(m_x, m_y);
    EXPECT_EQ(view->pOperation, nullptr);
    EXPECT_TRUE(view->pScore->guitarLines.IsEmpty());
    EXPECT_EQ(Cell(0, 0)->Marks().guitarLines.GetCount(), 0u);
    EXPECT_TRUE(view->bTrackFocus);
    EXPECT_EQ(view->commandStack.GetCurrent(), nullptr);
}

TEST(MVRangeMarkOperation, MissingMarksAndViewsEndAtOnce)
{
    MVDeleteRangeMarkOperation<MVHairpin> none(nullptr);
    EXPECT_EQ(none.Start(), MVOperationCancelled);
    MVMoveRangeMarkOperation<MVPedalLine> move(nullptr, false, false);
    EXPECT_EQ(move.Start(), MVOperationCancelled);
    // A pedal line's move reports the general type, whereas a hairpin's move reports
    // kMVOperationMoveHairpin.
    EXPECT_EQ(move.GetOperationType(), kMVOperationMoveRangeMark);
    // An index outside a tool's range gives a null operation.
    EXPECT_EQ(MVCreatePedalLineTool(5), nullptr);
    EXPECT_EQ(MVCreateHairpinTool(-1), nullptr);
}

} // namespace
