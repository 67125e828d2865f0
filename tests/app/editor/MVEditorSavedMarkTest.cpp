// The saved mark of a score (bUnmodified) under the tools' previews: what a
// tool shows under the pointer, takes back and shows again is no edit; a
// click that keeps it, an undo and a redo are.

#include <gtest/gtest.h>

#include <string>

#include "app/editor/MVEditorView.h"
#include "app/editor/MVPreviewsOut.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/tools/MVInsertPitchOperation.h"
#include "tests/support/MVEditorFixture.h"
#include "tests/support/MVScoreFixture.h"

namespace {

class MVEditorSavedMark : public mvtest::EditorFixture<MVEditorView> {
protected:
    MVEditorSavedMark() : EditorFixture("MVEditorSavedMarkTest.") {}
    void SetUp() override
    {
        EditorFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_main.bPlayNoteAtPlacement = false;
        UseScore(mvtest::ScoreBuilder()
                     .Part("Piano", {mvtest::Standard(), mvtest::Standard()})
                     .Bars(2)
                     .Systems(1)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                     .Build());
        // As a score just opened or saved.
        Score().bUnmodified = true;
    }
    MVScore& Score() { return *view->pScore; }
    MVCell& Cell(unsigned bar, unsigned stave) { return *Score().GetBar(bar)->GetCell(stave); }
    // Device point x stave heights into the body of a cell, v stave heights
    // below its top line.
    LPointTemplate<float> Over(unsigned bar, unsigned stave, float x, float v)
    {
        MVCell& cell = Cell(bar, stave);
        const MVBar& b = *cell.bar;
        const float h = Score().staveHeight;
        const float sx = cell.pageX + (b.clefWidth + b.keyWidth + b.timeWidth + b.repeatMargin + x) * h;
        return view->mTransform.TransformPoint(sx, cell.pageY + v * h);
    }
    void Move(LPointTemplate<float> p) { view->EvMouseMove(static_cast<int>(p.x), static_cast<int>(p.y)); }
    void Click(LPointTemplate<float> p)
    {
        view->EvLButtonDown(static_cast<int>(p.x), static_cast<int>(p.y));
        view->EvLButtonUp(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    const MVPitch* Preview()
    {
        MVOperation* op = view->pOperation;
        return op && op->GetOperationType() == kMVOperationInsertPitch
                   ? static_cast<MVInsertPitchOperation*>(op)->pPreviewPitch
                   : nullptr;
    }
    uint32_t Notes(unsigned bar) { return Cell(bar, 0).voices[0].notes.GetCount(); }
};

TEST_F(MVEditorSavedMark, HoverWithTheNoteAndRestToolsLeavesTheScoreUnmodified)
{
    const struct {
        const char* name;
        MVToolID tool;
    } cases[] = {
        {"quarter note", MVToolID(10 + 2 * MVNoteTypeQuarter)},
        {"half rest", MVToolID(11 + 2 * MVNoteTypeHalf)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Score().bUnmodified = true;
        m_main.SetTool(c.tool, 0);
        // Over the stave: the previewed note is in the bar.
        Move(Over(1, 0, 2.0f, 0.5f));
        ASSERT_NE(Preview(), nullptr);
        EXPECT_EQ(Notes(1), 1u);
        EXPECT_TRUE(Score().bUnmodified);
        // Elsewhere on the stave, then over the paper: taken back.
        Move(Over(1, 0, 1.0f, 1.0f));
        EXPECT_TRUE(Score().bUnmodified);
        Move(view->mTransform.TransformPoint(-50.f, -50.f));
        EXPECT_EQ(Preview(), nullptr);
        EXPECT_EQ(Notes(1), 0u);
        EXPECT_TRUE(Score().bUnmodified);
        // Back over the stave, then another tool takes the preview back.
        Move(Over(1, 0, 2.0f, 0.5f));
        m_main.SetTool(kMVToolSelection, 0);
        EXPECT_EQ(Notes(1), 0u);
        EXPECT_TRUE(Score().bUnmodified);
        EXPECT_EQ(view->commandStack.count, 0u);
    }
}

TEST_F(MVEditorSavedMark, APreviewTakenOutAndShownAgainLeavesTheMark)
{
    m_main.SetTool(MVToolID(10 + 2 * MVNoteTypeQuarter), 0);
    Move(Over(1, 0, 2.0f, 0.5f));
    ASSERT_NE(Preview(), nullptr);

    // An export's road takes it out and brings it back.
    { MVPreviewsOut out(view.get()); }
    ASSERT_NE(Preview(), nullptr);
    EXPECT_TRUE(Score().bUnmodified);

    // So does the auto-save, which writes the score without it.
    ASSERT_TRUE(view->Save((m_scratch.Root() + "/auto.mvd").c_str(), false, true));
    ASSERT_NE(Preview(), nullptr);
    EXPECT_TRUE(Score().bUnmodified);
}

TEST_F(MVEditorSavedMark, TheClickThatKeepsTheNoteAndTheHistoryStepsAreEdits)
{
    m_main.SetTool(MVToolID(10 + 2 * MVNoteTypeQuarter), 0);
    Move(Over(1, 0, 2.0f, 0.5f));
    Click(Over(1, 0, 2.0f, 0.5f));
    EXPECT_EQ(Notes(1), 1u);
    EXPECT_FALSE(Score().bUnmodified);

    Score().bUnmodified = true;
    view->Undo();
    EXPECT_FALSE(Score().bUnmodified);
    Score().bUnmodified = true;
    view->Redo();
    EXPECT_FALSE(Score().bUnmodified);
    Score().bUnmodified = true;
    view->Undo(1);
    EXPECT_FALSE(Score().bUnmodified);
}

} // namespace
