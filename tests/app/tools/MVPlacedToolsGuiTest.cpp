// The tuplet and dynamics tools in the main window on GTK, driven with
// xdotool: three quarter notes clicked first to last show a "3"; two
// clicks of the dynamics tool leave two marks; the right button ends the
// tool. The screenshots stay in the build tree under tests/MVPlacedToolsGui/
// to be looked at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVTuplet.h"
#include "app/scene/MVTupletNode.h"
#include "app/tools/MVCellBindings.h"
#include "tests/support/MVMainWindowGui.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

class MVPlacedToolsGui : public mvtest::MainWindowGui {
protected:
    MVPlacedToolsGui() : MainWindowGui("MVPlacedToolsGui") {}
    MVScoreWindow* Open()
    {
        MVScoreWindow* w = main->NewScoreWindow();
        delete w->view.pScore;
        w->view.pScore = mvtest::ScoreBuilder()
                             .Part("Piano", {mvtest::Standard()})
                             .Bars(3)
                             .Note(0, 0, 0, 0.65f, MVNoteTypeQuarter, {35})
                             .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {37})
                             .Note(0, 0, 0, 2.4f, MVNoteTypeQuarter, {39})
                             .Note(0, 0, 0, 3.3f, MVNoteTypeQuarter, {36})
                             .Build()
                             .release();
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        EXPECT_TRUE(Until([&] { return w->view.GetWidth() > 0; }));
        // The window's cells settle at their sizes before the view centres.
        Settle();
        // Near enough to see the marks on the screenshots.
        w->view.SetScale(4);
        w->view.ComputeTransformCentered();
        w->view.ScrollShowBar(*w->view.pScore->bars[0]);
        w->view.Update(LBoundingBox2T<int>(0, 0, w->view.GetWidth(), w->view.GetHeight()));
        Settle();
        return w;
    }
    // The note's head, or a point y stave heights below its stave's top.
    void NotePoint(MVEditorView& view, MVNote* note, int& sx, int& sy, bool head = true, float y = 0)
    {
        MVCellBinding b;
        b.note = note;
        b.y = head ? MVPitchStaveHeightFromPosition(note->pitches[0]) : y;
        const LPointTemplate<float> page = _ComputeAbsolutionPositionFromCellBinding(b, *view.pScore, note->GetCell());
        ScreenPoint(view, page.x, page.y, sx, sy);
    }
    void ClickAt(int sx, int sy, int button = 1)
    {
        ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(sx) + " " + std::to_string(sy)), 0);
        Settle();
        ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(sx + 1) + " " + std::to_string(sy)), 0);
        Settle();
        ASSERT_EQ(Xdotool("click " + std::to_string(button)), 0);
        Settle();
    }
    MVNote* Note(MVEditorView& view, unsigned i)
    {
        MVNote* n = view.pScore->GetCell(0, 0)->voices[0].notes.GetHead();
        for (unsigned k = 0; n && k < i; ++k)
            n = static_cast<MVNote*>(n->next);
        return n;
    }
};

TEST_F(MVPlacedToolsGui, ThreeQuartersUnderTheTupletToolShowAThree)
{
    MVScoreWindow* w = Open();
    MVEditorView& view = w->view;
    main->SetTool(25, 0);
    Settle();
    ASSERT_NE(view.pOperation, nullptr);
    int x = 0, y = 0;
    NotePoint(view, Note(view, 0), x, y);
    ClickAt(x, y);
    NotePoint(view, Note(view, 2), x, y);
    ClickAt(x, y);
    Shot("triplet");
    MVTuplet* t = Note(view, 0)->tuplet;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->actual, 3u);
    EXPECT_EQ(t->normal, 2u);
    EXPECT_EQ(t->last, Note(view, 2));
    ASSERT_FALSE(t->links.IsEmpty());
    auto* node = dynamic_cast<MVTupletNode*>(view.GetLiveNode(t->links[0]));
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->GetText(), "3");
    // The right button ends the tool.
    ClickAt(x + 40, y - 60, 3);
    EXPECT_EQ(view.pOperation, nullptr);
    Shot("ended");
}

TEST_F(MVPlacedToolsGui, TwoClicksOfTheDynamicsToolLeaveTwoMarks)
{
    MVScoreWindow* w = Open();
    MVEditorView& view = w->view;
    main->SetTool(37, 0);
    Settle();
    ASSERT_NE(view.pOperation, nullptr);
    int x = 0, y = 0;
    NotePoint(view, Note(view, 0), x, y, false, 1.9f);
    ClickAt(x, y);
    NotePoint(view, Note(view, 2), x, y, false, 1.9f);
    ClickAt(x, y);
    Shot("two-marks-and-preview");
    ClickAt(x + 30, y - 80, 3);
    EXPECT_EQ(view.pOperation, nullptr);
    Settle();
    Shot("two-marks");
    unsigned marks = 0;
    for (const MVDynamics* d = view.pScore->GetCell(0, 0)->dynamics.GetHead(); d;
         d = static_cast<const MVDynamics*>(d->next))
        ++marks;
    EXPECT_EQ(marks, 2u);
    ASSERT_NE(view.commandStack.GetCurrent(), nullptr);
    EXPECT_STREQ(view.commandStack.GetCurrent()->GetName(), "Create Dynamics");
}

} // namespace
