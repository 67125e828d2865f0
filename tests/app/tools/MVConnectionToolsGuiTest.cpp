// The slur and hairpin tools in the main window on a real X server, driven
// by xdotool: a slur from the first note to the third shows on screen as
// the headless painter draws it, a clicked slur is selected, a hairpin
// drawn with two clicks is reshaped by its end handle, a right click ends
// the tool, and undoing everything saves the first bytes again.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "app/scene/MVTieSlurNodes.h"
#include "app/tools/MVCellBindings.h"
#include "app/tools/MVConnectionOperations.h"
#include "app/tools/MVRangeMarkOperations.h"
#include "mac/drawing/LImagePainter.h"
#include "platform/drawing/PImage.h"
#include "tests/support/MVMainWindowGui.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

using mvtest::ReadAll;

class MVConnectionToolsGui : public mvtest::MainWindowGui {
protected:
    MVConnectionToolsGui() : MainWindowGui("MVConnectionToolsGui") {}
    MVEditorView& Open()
    {
        MVScoreWindow* w = main->NewScoreWindow();
        delete w->view.pScore;
        w->view.pScore = mvtest::ScoreBuilder()
                             .Part("Voice", {mvtest::Standard()})
                             .Bars(3)
                             .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                             .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {37})
                             .Note(0, 0, 0, 2.5f, MVNoteTypeQuarter, {36})
                             .Note(1, 0, 0, 0.5f, MVNoteTypeQuarter, {38})
                             .Build()
                             .release();
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        EXPECT_TRUE(Until([&] { return w->view.GetWidth() > 0; }));
        Settle();
        return w->view;
    }
    // A page point of the view to the screen.
    void Screen(MVEditorView& view, const LPointTemplate<float>& page, int& sx, int& sy)
    {
        const LPointTemplate<float> p = view.mTransform.TransformPoint(page);
        int vx = 0, vy = 0;
        main->_GetControlAbsoluteScreenPositionPixels(view.GetView(), vx, vy);
        sx = vx + int(std::lround(p.x));
        sy = vy + int(std::lround(p.y));
    }
    LPointTemplate<float> Head(MVEditorView& view, unsigned bar, unsigned i)
    {
        MVNote* n = view.pScore->GetCell(bar, 0)->voices[0].notes.GetHead();
        for (unsigned k = 0; n && k < i; ++k)
            n = static_cast<MVNote*>(n->next);
        MVSceneNode* node = n->pitches[0]->links[MVPitch::kNoteHeadLink].Find(view.pRootNode)->GetNode();
        const LBoundingBox2T<float> r = node->GetBoundingRect();
        return {(r.left + r.right) / 2 + node->GetPositionX(), (r.top + r.bottom) / 2 + node->GetPositionY()};
    }
    void MoveTo(int x, int y)
    {
        ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)), 0);
        Settle();
    }
    void Click(int x, int y, int button = 1)
    {
        MoveTo(x, y);
        ASSERT_EQ(Xdotool("click " + std::to_string(button)), 0);
        Settle();
    }
    // The view's part of a screenshot beside the headless picture: the
    // count of pixels that differ by more than a shade.
    long ScreenAgainstHeadless(MVEditorView& view, const char* name)
    {
        Shot(name);
        const std::string headless = m_shots + "/" + name + "-headless.png";
        Headless(view, headless);
        int vx = 0, vy = 0;
        main->_GetControlAbsoluteScreenPositionPixels(view.GetView(), vx, vy);
        const std::string crop = m_shots + "/" + name + "-view.png";
        const std::string command = "convert '" + m_shots + "/" + name + ".png' -crop " +
                                    std::to_string(view.GetWidth()) + "x" + std::to_string(view.GetHeight()) + "+" +
                                    std::to_string(vx) + "+" + std::to_string(vy) + " +repage '" + crop + "'";
        if (std::system(command.c_str()) != 0)
            return -1;
        const testsupport::ProgramRun compare = testsupport::RunProgram(
            {"compare", "-metric", "AE", "-fuzz", "12%", crop, headless, m_shots + "/" + name + "-difference.png"});
        return std::atol(compare.output.c_str());
    }
};

TEST_F(MVConnectionToolsGui, ASlurAndAHairpinDrawnReshapedAndUndoneToTheFirstBytes)
{
    MVEditorView& view = Open();
    MVScore& s = *view.pScore;
    const std::string first = m_scratch.Root() + "/first.mvd";
    const std::string last = m_scratch.Root() + "/last.mvd";
    ASSERT_TRUE(view.Save(first.c_str(), false, false));

    // The slur tool: the first note, then the third.
    main->SetTool(1, 0);
    Settle();
    ASSERT_NE(dynamic_cast<MVCreateSlurOperation*>(view.pOperation), nullptr);
    int x = 0, y = 0;
    Screen(view, Head(view, 0, 0), x, y);
    Click(x, y);
    Screen(view, Head(view, 0, 2), x, y);
    MoveTo(x - 3, y);
    Click(x, y);
    ASSERT_EQ(s.slurs.GetCount(), 1u);
    MVSlur* slur = s.slurs[0];
    EXPECT_EQ(slur->start, s.GetCell(0, 0)->voices[0].notes.GetHead());
    EXPECT_STREQ(view.commandStack.GetCurrent()->GetName(), "Create Slur");

    // A right click ends the tool.
    Click(x + 40, y + 60, 3);
    EXPECT_EQ(view.pOperation, nullptr);
    EXPECT_EQ(view.nToolID, kMVToolSelection);
    view.Deselect(false);
    view.UpdateScene();
    Settle();
    const long differing = ScreenAgainstHeadless(view, "slur");
    EXPECT_GE(differing, 0);
    EXPECT_LT(differing, view.GetWidth() * view.GetHeight() / 100) << "the screen shows the engraved slur";

    // A click on the slur's curve selects it, also at the first zoom,
    // where the curve's own tolerance is a fraction of a pixel.
    ASSERT_FALSE(slur->links.IsEmpty());
    auto* piece = dynamic_cast<MVSlurCurveNode*>(view.GetLiveNode(slur->links[0]));
    ASSERT_NE(piece, nullptr);
    const LPointTemplate<float>* c = piece->GetCurve();
    for (float t : {0.25f, 0.4f, 0.5f, 0.6f, 0.75f}) {
        const float u = 1 - t;
        const float w[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
        LPointTemplate<float> on{piece->GetPositionX(), piece->GetPositionY()};
        for (int i = 0; i < 4; ++i)
            on = {on.x + w[i] * c[i].x, on.y + w[i] * c[i].y};
        Screen(view, on, x, y);
        Click(x, y);
        EXPECT_TRUE(view.IsSelected(slur->links[0])) << "clicked at " << x << "," << y << " (t " << t << ")";
        EXPECT_EQ(piece->GetState(), kMVPickableStateSelected);
        if (t != 0.75f)
            Click(x + 40, y + 80);
    }
    Shot("slur-selected");
    Click(x + 40, y + 80);

    // The hairpin, nearer: a stave unit spans some twenty pixels.
    const LPointTemplate<float> centre = Head(view, 1, 0);
    view.Zoom(20.0f / (s.staveHeight * view.GetScale()), centre.x, centre.y);
    Settle();
    ASSERT_GT(s.staveHeight * view.GetScale(), 12.0f);

    // The hairpin tool: two clicks below the stave.
    main->SetTool(50, 0);
    Settle();
    MVCell* cell = s.GetCell(1, 0);
    MVCellBinding a;
    a.x = 0.6f;
    a.y = 1.75f;
    MVCellBinding b = a;
    b.x = 2.0f;
    Screen(view, _ComputeAbsolutionPositionFromCellBinding(a, s, cell), x, y);
    Click(x, y);
    {
        auto* create = dynamic_cast<MVCreateRangeMarkOperation<MVHairpinType, MVHairpin>*>(view.pOperation);
        ASSERT_NE(create, nullptr);
        EXPECT_NE(create->pMark, nullptr) << "drawing after the first click";
    }
    Screen(view, _ComputeAbsolutionPositionFromCellBinding(b, s, cell), x, y);
    MoveTo(x - 5, y);
    Click(x, y);
    ASSERT_EQ(s.hairpins.GetCount(), 1u);
    {
        auto* create = dynamic_cast<MVCreateRangeMarkOperation<MVHairpinType, MVHairpin>*>(view.pOperation);
        ASSERT_NE(create, nullptr);
        EXPECT_EQ(create->pMark, nullptr) << "recorded at the second click";
    }
    MVHairpin* hairpin = s.hairpins[0];
    ASSERT_EQ(hairpin->GetStart()->cell, cell);
    const float end = MVGetBindingBarPosition(hairpin->GetEnd()->binding) + hairpin->GetEnd()->binding.xOffset;
    EXPECT_NEAR(end, 2.0f, 0.1f);
    Shot("hairpin");
    Click(x + 40, y + 60, 3);
    EXPECT_EQ(view.pOperation, nullptr);

    // Clicked where its lines meet, the hairpin shows its handles; its
    // end point dragged to the right lengthens it.
    Screen(view, _ComputeAbsolutionPositionFromCellBinding(hairpin->GetStart()->binding, s, cell), x, y);
    Click(x, y);
    auto* move = dynamic_cast<MVMoveRangeMarkOperation<MVHairpin>*>(view.pOperation);
    ASSERT_NE(move, nullptr) << "the hairpin's node starts its move";
    Screen(view, move->endLine[0], x, y);
    MoveTo(x, y);
    EXPECT_EQ(move->nHitHandle, 4);
    Shot("hairpin-handles");
    ASSERT_EQ(Xdotool("mousedown 1"), 0);
    Settle();
    const int step = int(std::lround(0.8f * s.staveHeight * view.GetScale()));
    MoveTo(x + step / 2, y);
    MoveTo(x + step, y);
    ASSERT_EQ(Xdotool("mouseup 1"), 0);
    Settle();
    const float dragged = MVGetBindingBarPosition(hairpin->GetEnd()->binding) + hairpin->GetEnd()->binding.xOffset;
    EXPECT_NEAR(dragged - end, 0.8f, 0.1f);
    EXPECT_STREQ(view.commandStack.GetCurrent()->GetName(), "Move Hairpin");
    Shot("hairpin-dragged");

    // Undo to the start: the first bytes again.
    ASSERT_EQ(Xdotool("key ctrl+z"), 0);
    Settle();
    ASSERT_EQ(Xdotool("key ctrl+z"), 0);
    Settle();
    ASSERT_EQ(Xdotool("key ctrl+z"), 0);
    Settle();
    EXPECT_FALSE(view.commandStack.CanUndo());
    EXPECT_EQ(cell->Marks().hairpins.GetCount(), 0u);
    EXPECT_EQ(s.GetCell(0, 0)->voices[0].notes.GetHead()->Marks().slurs.GetCount(), 0u);
    ASSERT_TRUE(view.Save(last.c_str(), false, false));
    EXPECT_EQ(ReadAll(first), ReadAll(last));
    Shot("undone");
}

} // namespace
